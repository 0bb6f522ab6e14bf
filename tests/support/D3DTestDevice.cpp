#include "tests/support/D3DTestDevice.h"

#include "engine/platform/host/d3d/RasterPixels.h"
#include "engine/video/PixelMemory.h"

#include <gtest/gtest.h>

using namespace tov::host::d3d;

namespace tov {
namespace test {

SPresentParameters windowedPresentParameters(uint32_t width, uint32_t height, uint32_t format,
                                             uint32_t depthFormat) {
    SPresentParameters params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    params.backBufferFormat = format;
    params.backBufferCount = 1;
    params.windowed = true;
    params.swapEffect = D3DSWAPEFFECT_DISCARD;
    params.enableAutoDepthStencil = depthFormat != D3DFMT_UNKNOWN;
    params.autoDepthStencilFormat = depthFormat;
    // Presents do not wait for the vertical blank, so tests are not slowed to a display's rate.
    params.presentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return params;
}

CD3DTestDevice::CD3DTestDevice(uint32_t width, uint32_t height, uint32_t threads, uint32_t format,
                               const SAdapterProfile& profile, IPresenter* presenter)
    : m_width(width), m_height(height) {
    // The thread count given here replaces the one in the profile, which is why a copy is changed.
    SAdapterProfile used = profile;
    used.rasterThreads = threads;
    m_d3d = createDirect3D9(used, presenter);
    SPresentParameters params = windowedPresentParameters(width, height, format, D3DFMT_D24S8);
    EXPECT_EQ(D3D_OK, m_d3d->createDevice(0, D3DDEVTYPE_HAL, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                          &m_device));
    // A failed expectation does not stop the test, so the state calls are skipped without a
    // device. The destructor allows for this too, but the drawing and reading methods need a
    // device.
    if (!m_device) {
        return;
    }
    m_device->setFvf(kScreenVertexFvf);
    m_device->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->setRenderState(D3DRS_LIGHTING, 0);
    // The depth buffer exists but is not tested against, so the z of a quad has no effect until a
    // test turns this state on.
    m_device->setRenderState(D3DRS_ZENABLE, 0);
    // Stage 0 passes the vertex colour and alpha through without a texture. useTexture replaces
    // these operations with a modulation.
    m_device->setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->setTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->setTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->setTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    m_device->beginScene();
}

CD3DTestDevice::~CD3DTestDevice() {
    if (m_device) {
        // The scene is closed before its device goes, and the device before the object that
        // created it.
        m_device->endScene();
        m_device->release();
    }
    m_d3d->release();
}

std::vector<uint32_t> CD3DTestDevice::readTarget(bool raw16) {
    IDirect3DSurface9* target = nullptr;
    m_device->getRenderTarget(0, &target);
    SSurfaceDesc desc;
    target->getDesc(&desc);
    // A render target in video memory cannot normally be locked, so its pixels are fetched into a
    // system-memory surface, which must match it in size and format.
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(D3D_OK, m_device->createOffscreenPlainSurface(desc.width, desc.height, desc.format,
                                                            D3DPOOL_SYSTEMMEM, &copy, nullptr));
    EXPECT_EQ(D3D_OK, m_device->getRenderTargetData(target, copy));
    SLockedRect locked;
    copy->lockRect(&locked, nullptr, D3DLOCK_READONLY);
    std::vector<uint32_t> pixels;
    const uint32_t bytes = getFormatBytes(desc.format);
    for (uint32_t y = 0; y < desc.height; ++y) {
        // Rows are stepped by the pitch, which may be larger than width times bytes per pixel.
        const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
        for (uint32_t x = 0; x < desc.width; ++x) {
            // The raw path reads two bytes per pixel and so needs a target in a 16-bit format. The
            // other path converts from the target's own format.
            pixels.push_back(raw16 ? video::readPixel16(row + 2 * x)
                                   : readColor(row + x * bytes, desc.format));
        }
    }
    copy->unlockRect();
    copy->release();
    // getRenderTarget added a reference, which is given back here.
    target->release();
    return pixels;
}

void CD3DTestDevice::quad(float x0, float y0, float x1, float y1, uint32_t color, float u0, float v0,
                          float u1, float v1, float z) {
    // Direct3D 9 puts pixel centres at whole coordinates. A quad from 0 to 8 thus spans -0.5 to
    // 7.5 and covers the centres 0 to 7, eight pixels. With u from 0 to 1, pixel 0 samples at 0.5
    // / 8 = 0.0625, the middle of the first texel of an 8-wide texture.
    const SScreenVertex corners[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1.0f, color, u0, v0},
                                      {x1 - 0.5f, y0 - 0.5f, z, 1.0f, color, u1, v0},
                                      {x1 - 0.5f, y1 - 0.5f, z, 1.0f, color, u1, v1},
                                      {x0 - 0.5f, y1 - 0.5f, z, 1.0f, color, u0, v1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(D3D_OK, m_device->drawIndexedPrimitiveUp(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16,
                                                       corners, sizeof(SScreenVertex)));
}

void CD3DTestDevice::triangles(const std::vector<SScreenVertex>& vertices) {
    // Vertices beyond the last full three are not drawn: seven give two triangles.
    EXPECT_EQ(D3D_OK, m_device->drawPrimitiveUp(D3DPT_TRIANGLELIST, uint32_t(vertices.size() / 3),
                                                vertices.data(), sizeof(SScreenVertex)));
}

IDirect3DTexture9* CD3DTestDevice::makeTexture(uint32_t width, uint32_t height,
                                               const std::vector<uint32_t>& texels, uint32_t format) {
    IDirect3DTexture9* texture = nullptr;
    // One level only, in the managed pool, whose textures can be locked directly.
    EXPECT_EQ(D3D_OK,
              m_device->createTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr));
    SLockedRect locked;
    EXPECT_EQ(D3D_OK, texture->lockRect(0, &locked, nullptr, 0));
    const uint32_t bytes = getFormatBytes(format);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
        for (uint32_t x = 0; x < width; ++x) {
            // texels must hold width * height entries. In a texture 4 wide, the texel at x 1, y 2
            // is entry 9.
            writeColor(row + x * bytes, format, texels[y * width + x]);
        }
    }
    texture->unlockRect(0);
    return texture;
}

void CD3DTestDevice::useTexture(IDirect3DTexture9* texture, uint32_t filter) {
    m_device->setTexture(0, texture);
    // Modulation multiplies texture by vertex colour, so a white quad shows the texels unchanged.
    m_device->setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->setTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->setTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_device->setTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_device->setTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_device->setTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    m_device->setSamplerState(0, D3DSAMP_MAGFILTER, filter);
    m_device->setSamplerState(0, D3DSAMP_MINFILTER, filter);
}

void CD3DTestDevice::blend(bool on, uint32_t src, uint32_t dest) {
    // The factors are set even when blending is off, and then have no effect. With the default
    // factors, a source alpha of 0x80 mixes about half source with half target.
    m_device->setRenderState(D3DRS_ALPHABLENDENABLE, on ? 1 : 0);
    m_device->setRenderState(D3DRS_SRCBLEND, src);
    m_device->setRenderState(D3DRS_DESTBLEND, dest);
}

void CD3DTestDevice::clear(uint32_t color) {
    // No rectangles means the whole target. The stencil bits stay as they are, since their flag is
    // not given.
    EXPECT_EQ(D3D_OK, m_device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0));
}

} // namespace test
} // namespace tov
