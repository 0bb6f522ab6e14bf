#pragma once

#include "engine/core/MathTypes.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/DeviceTexture.h"

#include <cstdint>

namespace tov {
namespace video {

class CD3D9Driver;
class CSoftwareImage;

// A texture of the Direct3D 9 driver: an image uploaded into the managed pool, with its mip
// levels box-filtered when the driver makes mip maps, or an empty render target in the default
// pool. It exists even when the device made no texture for it (it then locks nothing). Reference
// counted (count 1 for the creator's caller).
class CD3D9Texture : public IDeviceTexture {
public:
    // A texture holding image (one reference held; null: none), made on driver's device.
    CD3D9Texture(CSoftwareImage* image, CD3D9Driver* driver);
    // A render target of size in format (COLOR_FORMAT_UNKNOWN: the back buffer's).
    CD3D9Texture(const core::CSize& size, uint32_t format, CD3D9Driver* driver);

    // Level 0's texels; a render target is copied into a system-memory surface first. Null, with
    // "Could not lock DIRECT3D9 Texture." at ERR, when it cannot be locked.
    void* lock(bool readOnly) override;
    void unlock() override;
    core::CSize getSourceSize() const override { return m_sourceSize; }
    core::CSize getSize() const override { return m_size; }
    uint32_t getDriverType() const override;
    uint32_t getColorFormat() const override { return m_colorFormat; }
    uint32_t getPitch() const override { return m_pitch; }
    bool hasMipMaps() const override { return m_hasMipMaps; }
    // Filters the levels again from level 0 when the texture has mip maps.
    void regenerateMipMaps() override;
    bool isRenderTarget() const override { return m_renderTarget; }
    CSoftwareImage* getSourceImage() const override { return m_sourceImage; }
    void dropSourceImage() override;

    // The device texture (not counted); null when the device made none.
    host::d3d::IDirect3DTexture9* getD3DTexture() const { return m_texture; }
    // Level 0 of a render target (not counted: the texture keeps it alive); null otherwise.
    host::d3d::IDirect3DSurface9* getRenderTargetSurface() const;
    // A render target lets go of its device texture before a reset, and makes it again, empty,
    // after one; image textures are not touched.
    void releaseDeviceResources();
    void restoreDeviceResources();
    // The driver has gone; the texture keeps only its device.
    void detachDriver() { m_driver = nullptr; }

protected:
    // Releases the source image, the device texture, the copy surface and the device.
    ~CD3D9Texture() override;

private:
    // The texture's size from the requested one: powers of two and square as the device needs,
    // cut to its largest texture side.
    core::CSize fitSize(const core::CSize& requested) const;
    bool createImageTexture(CSoftwareImage* image);
    bool createRenderTargetTexture();
    bool upload();
    // Fills the levels from 1 on, each from the one above, while that one is larger than 3 texels.
    void fillMipLevels();
    // Fills level from level - 1; more tells whether the next level follows.
    bool generateMipLevel(uint32_t level, bool& more);
    void computePitch();

    CSoftwareImage* m_sourceImage = nullptr;
    host::d3d::IDirect3DDevice9* m_device = nullptr;
    host::d3d::IDirect3DTexture9* m_texture = nullptr;
    host::d3d::IDirect3DSurface9* m_copySurface = nullptr;
    // Not counted; null once the driver has gone.
    CD3D9Driver* m_driver;
    core::CSize m_size;
    core::CSize m_sourceSize;
    int32_t m_pitch = 0;
    uint32_t m_colorFormat = 0;
    uint32_t m_deviceFormat = host::d3d::D3DFMT_UNKNOWN;
    bool m_hasMipMaps = false;
    bool m_renderTarget = false;
    // A render target whose device texture a reset took.
    bool m_awaitsRestore = false;
};

// The Direct3D format of an engine format for a render target: 0 A1R5G5B5, 2 R5G6B5, 3 R8G8B8, 4
// A8R8G8B8, 5 to 10 the floating-point formats; D3DFMT_UNKNOWN for any other value.
uint32_t toD3D9Format(uint32_t colorFormat);
// The engine format of a Direct3D format: R8G8B8 3; A8R8G8B8, X8R8G8B8 and A8B8G8R8 4; R5G6B5 2;
// A4R4G4B4 1; the floating-point formats 5 to 10; any other 0.
uint32_t fromD3D9Format(uint32_t format);

// Fills a lower mip level of lowerWidth x lowerHeight texels from the 2 x 2 blocks of the upper
// level, each channel the truncated mean of four. Reads stay inside the upper level's
// upperWidth x upperHeight texels. Pitches in bytes. 32-bit A8R8G8B8 texels:
void boxFilter32(const uint8_t* upper, int32_t upperPitch, int32_t upperWidth, int32_t upperHeight,
                 uint8_t* lower, int32_t lowerPitch, int32_t lowerWidth, int32_t lowerHeight);
// 16-bit texels, A1R5G5B5 when alphaBit, else R5G6B5:
void boxFilter16(const uint8_t* upper, int32_t upperPitch, int32_t upperWidth, int32_t upperHeight,
                 uint8_t* lower, int32_t lowerPitch, int32_t lowerWidth, int32_t lowerHeight, bool alphaBit);

} // namespace video
} // namespace tov
