#pragma once

#include "engine/platform/host/d3d/D3DAdapterProfile.h"
#include "engine/platform/host/d3d/D3DDeviceCore.h"
#include "engine/platform/host/d3d/Direct3D9.h"

#include <cstdint>
#include <vector>

namespace tov {
namespace test {

// A pre-transformed vertex: screen position, depth, colour and one pair of coordinates.
struct SScreenVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    uint32_t color = 0xFFFFFFFFu;
    float u = 0.0f;
    float v = 0.0f;
};
constexpr uint32_t kScreenVertexFvf =
    host::d3d::D3DFVF_XYZRHW | host::d3d::D3DFVF_DIFFUSE | host::d3d::D3DFVF_TEX1;

// Present parameters of a windowed device with a back buffer of the size and format, a discarding
// swap chain and an automatic depth buffer of depthFormat (D3DFMT_UNKNOWN: none).
host::d3d::SPresentParameters windowedPresentParameters(uint32_t width, uint32_t height, uint32_t format,
                                                        uint32_t depthFormat);

// A windowed stand-in device of the given back-buffer size and format with raster threads,
// culling off, lighting off and a depth buffer (D24S8), inside a scene after construction.
class CD3DTestDevice {
public:
    CD3DTestDevice(uint32_t width, uint32_t height, uint32_t threads = 1,
                   uint32_t format = host::d3d::D3DFMT_A8R8G8B8,
                   const host::d3d::SAdapterProfile& profile = host::d3d::getDefaultAdapterProfile(),
                   host::d3d::IPresenter* presenter = nullptr);
    ~CD3DTestDevice();
    CD3DTestDevice(const CD3DTestDevice&) = delete;
    CD3DTestDevice& operator=(const CD3DTestDevice&) = delete;

    host::d3d::IDirect3DDevice9* device() const { return m_device; }
    host::d3d::IDirect3D9* direct3D() const { return m_d3d; }
    host::d3d::CDeviceCore& core() const { return *m_device->getHostCore(); }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }

    // The current render target's pixels as 0xAARRGGBB colours, row by row (through
    // GetRenderTargetData), or its raw 16-bit words with raw16.
    std::vector<uint32_t> readTarget(bool raw16 = false);
    // A screen-aligned quad over the pixels x0 .. x1 - 1, y0 .. y1 - 1 (edges half a pixel before
    // the centres), two triangles through 16-bit indices.
    void quad(float x0, float y0, float x1, float y1, uint32_t color = 0xFFFFFFFFu, float u0 = 0.0f,
              float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f, float z = 0.0f);
    // A triangle list of screen vertices.
    void triangles(const std::vector<SScreenVertex>& vertices);
    // A managed texture of the given texels (0xAARRGGBB, row by row) written through a lock in
    // format; the caller owns the reference.
    host::d3d::IDirect3DTexture9* makeTexture(uint32_t width, uint32_t height,
                                              const std::vector<uint32_t>& texels,
                                              uint32_t format = host::d3d::D3DFMT_A8R8G8B8);
    // Binds texture to stage 0 with stage 0 modulating texture and diffuse (colour and alpha).
    void useTexture(host::d3d::IDirect3DTexture9* texture, uint32_t filter = host::d3d::D3DTEXF_POINT);
    // Blending off or on with the two factors.
    void blend(bool on, uint32_t src = host::d3d::D3DBLEND_SRCALPHA,
               uint32_t dest = host::d3d::D3DBLEND_INVSRCALPHA);
    // Clears the target to color and the depth to 1.
    void clear(uint32_t color);

private:
    host::d3d::IDirect3D9* m_d3d = nullptr;
    host::d3d::IDirect3DDevice9* m_device = nullptr;
    uint32_t m_width;
    uint32_t m_height;
};

} // namespace test
} // namespace tov
