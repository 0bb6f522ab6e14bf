#pragma once

#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/backends/D3DTexture.h"

#include <cstdint>

namespace tov {
namespace video {

class CD3D9Driver;

// What the shared texture code calls on the Direct3D 9 face.
struct SD3D9TextureFace {
    using Device = host::d3d::IDirect3DDevice9;
    using TextureObject = host::d3d::IDirect3DTexture9;
    using Surface = host::d3d::IDirect3DSurface9;

    static constexpr uint32_t kDriverType = DRIVER_DIRECT3D9;
    // R5G6B5 levels are box-filtered like A1R5G5B5 ones.
    static constexpr bool kFilters565 = true;
    static constexpr const char* kCreateFailed = "Could not create DIRECT3D9 Texture.";
    static constexpr const char* kUploadLockFailed = "Could not lock D3D9 Texture.";
    static constexpr const char* kUploadUnlockFailed = "Could not unlock D3D9 Texture.";
    static constexpr const char* kLockFailed = "Could not lock DIRECT3D9 Texture.";

    static host::d3d::TResult createTexture(Device* device, uint32_t width, uint32_t height, uint32_t levels,
                                            uint32_t usage, uint32_t format, uint32_t pool,
                                            TextureObject** texture) {
        return device->createTexture(width, height, levels, usage, format, pool, texture, nullptr);
    }
    // The system-memory surface a render target of desc is read through.
    static host::d3d::TResult createCopySurface(Device* device, const host::d3d::SSurfaceDesc& desc,
                                                Surface** surface) {
        return device->createOffscreenPlainSurface(desc.width, desc.height, desc.format,
                                                   host::d3d::D3DPOOL_SYSTEMMEM, surface, nullptr);
    }
    static host::d3d::TResult copyRenderTarget(Device* device, Surface* renderTarget, Surface* copy) {
        return device->getRenderTargetData(renderTarget, copy);
    }
};

// A texture of the Direct3D 9 driver (driver type 2). Reference counted (count 1 for the
// creator's caller).
class CD3D9Texture final : public CD3DTexture<SD3D9TextureFace> {
public:
    // A texture holding image (one reference held; null: none), made on driver's device.
    CD3D9Texture(CSoftwareImage* image, CD3D9Driver* driver);
    // A render target of size in format (COLOR_FORMAT_UNKNOWN: the back buffer's).
    CD3D9Texture(const core::CSize& size, uint32_t format, CD3D9Driver* driver);

protected:
    ~CD3D9Texture() override = default;

    // In the texture's format; a refusal logs at INF what the device said.
    bool createRenderTargetTexture() override;
};

// The Direct3D format of an engine format for a render target: 0 A1R5G5B5, 2 R5G6B5, 3 R8G8B8, 4
// A8R8G8B8, 5 to 10 the floating-point formats; D3DFMT_UNKNOWN for any other value.
uint32_t toD3D9Format(uint32_t colorFormat);

} // namespace video
} // namespace tov
