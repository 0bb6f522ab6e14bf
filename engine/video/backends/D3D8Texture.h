#pragma once

#include "engine/platform/host/d3d/Direct3D8.h"
#include "engine/video/backends/D3DTexture.h"

#include <cstdint>

namespace tov {
namespace video {

class CD3D8Driver;

// What the shared texture code calls on the Direct3D 8 face.
struct SD3D8TextureFace {
    using Device = host::d3d::IDirect3DDevice8;
    using TextureObject = host::d3d::IDirect3DTexture8;
    using Surface = host::d3d::IDirect3DSurface8;

    static constexpr uint32_t kDriverType = DRIVER_DIRECT3D8;
    // R5G6B5 levels are not filtered ("Unsupported mipmap format, cannot copy.").
    static constexpr bool kFilters565 = false;
    static constexpr const char* kCreateFailed = "Could not create DIRECT3D8 Texture.";
    static constexpr const char* kUploadLockFailed = "Could not lock D3D8 Texture.";
    static constexpr const char* kUploadUnlockFailed = "Could not unlock D3D8 Texture.";
    static constexpr const char* kLockFailed = "Could not lock DIRECT3D8 Texture.";

    static host::d3d::TResult createTexture(Device* device, uint32_t width, uint32_t height, uint32_t levels,
                                            uint32_t usage, uint32_t format, uint32_t pool,
                                            TextureObject** texture) {
        return device->createTexture(width, height, levels, usage, format, pool, texture);
    }
    // The image surface a render target of desc is read through.
    static host::d3d::TResult createCopySurface(Device* device, const host::d3d::SSurfaceDesc& desc,
                                                Surface** surface) {
        return device->createImageSurface(desc.width, desc.height, desc.format, surface);
    }
    static host::d3d::TResult copyRenderTarget(Device* device, Surface* renderTarget, Surface* copy) {
        return device->copyRects(renderTarget, nullptr, 0, copy, nullptr);
    }
};

// A texture of the Direct3D 8 driver (driver type 1). Reference counted (count 1 for the
// creator's caller).
class CD3D8Texture final : public CD3DTexture<SD3D8TextureFace> {
public:
    // A texture holding image (one reference held; null: none), made on driver's device.
    CD3D8Texture(CSoftwareImage* image, CD3D8Driver* driver);
    // A render target of size, always in the back buffer's format (X8R8G8B8 counted as A8R8G8B8).
    CD3D8Texture(const core::CSize& size, CD3D8Driver* driver);

protected:
    ~CD3D8Texture() override = default;

    // Without the back buffer "Could not create RenderTarget texture: could not get BackBuffer."
    // at WRN; a refusal "Could not create render target texture" at INF.
    bool createRenderTargetTexture() override;
};

} // namespace video
} // namespace tov
