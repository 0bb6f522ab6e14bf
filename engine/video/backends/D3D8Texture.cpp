/*
 * Makes the Direct3D 8 driver's textures, either filled from an image or as an empty render
 * target. Both constructors take the device from the driver and lean on the shared base; creating
 * a render target is done here because its format comes from the back buffer. A failure does not
 * stop construction, it leaves an object without a device texture.
 */
#include "engine/video/backends/D3D8Texture.h"

#include "engine/core/Logger.h"
#include "engine/video/backends/D3D8Driver.h"

namespace tov {
namespace video {

using namespace host::d3d;

CD3D8Texture::CD3D8Texture(CSoftwareImage* image, CD3D8Driver* driver)
    : CD3DTexture(driver, driver->getDevice()) {
    makeFromImage(image);
}

CD3D8Texture::CD3D8Texture(const core::CSize& size, CD3D8Driver* driver)
    : CD3DTexture(driver, driver->getDevice()) {
    m_renderTarget = true;
    m_sourceSize = size;
    m_size = fitSize(size);
    // Comes last because it reads the fitted m_size.
    createRenderTargetTexture();
}

bool CD3D8Texture::createRenderTargetTexture() {
    if (!m_device) {
        return false;
    }
    IDirect3DSurface8* backBuffer = nullptr;
    if (failed(m_device->getBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) || !backBuffer) {
        core::getLogger()->log("Could not create RenderTarget texture: could not get BackBuffer.",
                               core::LOG_WARNING);
        return false;
    }
    SSurfaceDesc desc;
    const bool described = succeeded(backBuffer->getDesc(&desc));
    // Held back buffers would make every later reset fail.
    backBuffer->release();
    if (!described) {
        core::getLogger()->log("Could not create RenderTarget texture: could not get BackBuffer.",
                               core::LOG_WARNING);
        return false;
    }
    // An R5G6B5 back buffer gives an R5G6B5 target; only X8R8G8B8 is swapped, for the layout of
    // equal width with alpha.
    m_deviceFormat = desc.format == D3DFMT_X8R8G8B8 ? uint32_t(D3DFMT_A8R8G8B8) : desc.format;
    m_colorFormat = fromD3DFormat(m_deviceFormat);
    computePitch();
    // Direct3D requires the default pool for render targets, and such textures must be released
    // before a device reset.
    if (succeeded(m_device->createTexture(uint32_t(m_size.width), uint32_t(m_size.height), 1,
                                          D3DUSAGE_RENDERTARGET, m_deviceFormat, D3DPOOL_DEFAULT,
                                          &m_texture))) {
        return true;
    }
    m_texture = nullptr;
    core::getLogger()->log("Could not create render target texture", core::LOG_INFO);
    return false;
}

} // namespace video
} // namespace tov
