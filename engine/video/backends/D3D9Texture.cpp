/*
 * Creates Direct3D 9 textures, either from an engine image or as an empty render target, on the
 * device that the driver hands to the shared texture base. For a render target the constructor
 * first settles the size and the format pair, and then createRenderTargetTexture makes the device
 * object from those members. That method needs nothing but the members, so it can run again with
 * the same settings once the device object has been released.
 */
#include "engine/video/backends/D3D9Texture.h"

#include "engine/core/Logger.h"
#include "engine/video/backends/D3D9Driver.h"

namespace tov {
namespace video {

using namespace host::d3d;

uint32_t toD3D9Format(uint32_t colorFormat) {
    switch (colorFormat) {
    case COLOR_FORMAT_A1R5G5B5:
        return D3DFMT_A1R5G5B5;
    case COLOR_FORMAT_R5G6B5:
        return D3DFMT_R5G6B5;
    case COLOR_FORMAT_R8G8B8:
        return D3DFMT_R8G8B8;
    case COLOR_FORMAT_A8R8G8B8:
        return D3DFMT_A8R8G8B8;
    case COLOR_FORMAT_R16F:
        return D3DFMT_R16F;
    case COLOR_FORMAT_G16R16F:
        return D3DFMT_G16R16F;
    case COLOR_FORMAT_A16B16G16R16F:
        return D3DFMT_A16B16G16R16F;
    case COLOR_FORMAT_R32F:
        return D3DFMT_R32F;
    case COLOR_FORMAT_G32R32F:
        return D3DFMT_G32R32F;
    case COLOR_FORMAT_A32B32G32R32F:
        return D3DFMT_A32B32G32R32F;
    default:
        return D3DFMT_UNKNOWN;
    }
}

CD3D9Texture::CD3D9Texture(CSoftwareImage* image, CD3D9Driver* driver)
    : CD3DTexture(driver, driver->getDevice()) {
    makeFromImage(image);
}

CD3D9Texture::CD3D9Texture(const core::CSize& size, uint32_t format, CD3D9Driver* driver)
    : CD3DTexture(driver, driver->getDevice()) {
    m_renderTarget = true;
    m_sourceSize = size;
    m_size = fitSize(size);
    // The back buffer's two formats are taken as a ready pair, without going through toD3D9Format.
    if (format == COLOR_FORMAT_UNKNOWN) {
        m_colorFormat = driver->getBackBufferFormat();
        m_deviceFormat = driver->getBackBufferDeviceFormat();
    } else {
        m_colorFormat = format;
        m_deviceFormat = toD3D9Format(format);
    }
    computePitch();
    // Comes last because it reads m_size and m_deviceFormat set above.
    createRenderTargetTexture();
}

bool CD3D9Texture::createRenderTargetTexture() {
    if (!m_device) {
        return false;
    }
    // One level only, in the default pool, where Direct3D requires render targets to live; such a
    // texture must be released before the device can be reset.
    const TResult result =
        m_device->createTexture(uint32_t(m_size.width), uint32_t(m_size.height), 1, D3DUSAGE_RENDERTARGET,
                                m_deviceFormat, D3DPOOL_DEFAULT, &m_texture, nullptr);
    if (succeeded(result)) {
        return true;
    }
    m_texture = nullptr;
    // This general text stays for any failure code other than the three told apart below.
    const char* text = "Could not create render target texture";
    if (result == D3DERR_INVALIDCALL) {
        text = "Could not create render target texture: Invalid Call";
    } else if (result == D3DERR_OUTOFVIDEOMEMORY) {
        text = "Could not create render target texture: Out of Video Memory";
    } else if (result == E_OUTOFMEMORY) {
        text = "Could not create render target texture: Out of Memory";
    }
    core::getLogger()->log(text, core::LOG_INFO);
    return false;
}

} // namespace video
} // namespace tov
