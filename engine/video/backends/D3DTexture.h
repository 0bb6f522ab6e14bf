#pragma once

#include "engine/core/Logger.h"
#include "engine/core/MathTypes.h"
#include "engine/platform/host/d3d/D3DTypes.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"
#include "engine/video/backends/D3DDriverBase.h"

#include <cstdint>
#include <cstdio>

namespace tov {
namespace video {

// What the textures of both Direct3D drivers keep: sizes, formats, the source image, the flags,
// and the registration with their driver. Reference counted (count 1 for the creator's caller).
class CD3DTextureBase : public IDeviceTexture {
public:
    core::CSize getSourceSize() const override { return m_sourceSize; }
    core::CSize getSize() const override { return m_size; }
    uint32_t getDriverType() const override { return m_driverType; }
    uint32_t getColorFormat() const override { return m_colorFormat; }
    uint32_t getPitch() const override { return m_pitch; }
    bool hasMipMaps() const override { return m_hasMipMaps; }
    bool isRenderTarget() const override { return m_renderTarget; }
    CSoftwareImage* getSourceImage() const override { return m_sourceImage; }
    void dropSourceImage() override;

    // A render target lets go of its device texture before a reset, and makes it again, empty,
    // after one; image textures are not touched.
    virtual void releaseDeviceResources() = 0;
    virtual void restoreDeviceResources() = 0;
    // The driver has gone; the texture keeps only its device.
    void detachDriver() { m_driver = nullptr; }

protected:
    // A texture of driver (registered with it, not counted), driverType its owner's type.
    CD3DTextureBase(CD3DDriverBase* driver, uint32_t driverType);
    // Leaves the driver and releases the source image.
    ~CD3DTextureBase() override;

    // The texture's size from the requested one: powers of two and square as the device needs,
    // cut to its largest texture side.
    core::CSize fitSize(const core::CSize& requested) const;
    // The pitch of the size in the device format.
    void computePitch();

    // Not counted; null once the driver has gone.
    CD3DDriverBase* m_driver;
    uint32_t m_driverType;
    CSoftwareImage* m_sourceImage = nullptr;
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

// A texture of a Direct3D driver over the face TFace: an image uploaded into the managed pool,
// with its mip levels box-filtered when the driver makes mip maps, or an empty render target in
// the default pool (made by the face's texture class). It exists even when the device made no
// texture for it (it then locks nothing). TFace gives the face's Device, TextureObject and Surface
// interfaces, its driver type, its log texts and its calls for textures and render-target copies.
template <class TFace> class CD3DTexture : public CD3DTextureBase {
public:
    using Device = typename TFace::Device;
    using TextureObject = typename TFace::TextureObject;
    using Surface = typename TFace::Surface;

    // Level 0's texels; a render target is copied into a system-memory surface first. Null, with
    // the face's lock line at ERR, when it cannot be locked.
    void* lock(bool readOnly) override;
    void unlock() override;
    // Filters the levels again from level 0 when the texture has mip maps.
    void regenerateMipMaps() override;

    // The device texture (not counted); null when the device made none.
    TextureObject* getD3DTexture() const { return m_texture; }
    // Level 0 of a render target (not counted: the texture keeps it alive); null otherwise.
    Surface* getRenderTargetSurface() const;
    void releaseDeviceResources() override;
    void restoreDeviceResources() override;

protected:
    // A texture of driver on device (one reference held; may be null).
    CD3DTexture(CD3DDriverBase* driver, Device* device);
    // Releases the device texture, the copy surface and the device.
    ~CD3DTexture() override;

    // The image texture: holds image (null: none), makes and fills the device texture and its mip
    // levels, and drops the image again under texture flag 16.
    void makeFromImage(CSoftwareImage* image);
    // The face's render target of m_size in m_deviceFormat; false when the device made none.
    virtual bool createRenderTargetTexture() = 0;

    Device* m_device = nullptr;
    TextureObject* m_texture = nullptr;
    Surface* m_copySurface = nullptr;

private:
    bool createImageTexture(CSoftwareImage* image);
    bool upload();
    // Fills the levels from 1 on, each from the one above, while that one is larger than 3 texels.
    void fillMipLevels();
    // Fills level from level - 1; more tells whether the next level follows.
    bool generateMipLevel(uint32_t level, bool& more);
};

// The Direct3D format an image texture of an engine format asks for: 1 A4R4G4B4, 2 R5G6B5, 3
// R8G8B8, 4 A8R8G8B8, any other A1R5G5B5.
uint32_t toD3DImageFormat(uint32_t colorFormat);
// The engine format of a Direct3D format: R8G8B8 3; A8R8G8B8, X8R8G8B8 and A8B8G8R8 4; R5G6B5 2;
// A4R4G4B4 1; the floating-point formats 5 to 10; any other 0.
uint32_t fromD3DFormat(uint32_t format);
// Bytes per texel of the formats the images and render targets use; 0 for the others.
int32_t getD3DTexelBytes(uint32_t format);

// Fills a lower mip level of lowerWidth x lowerHeight texels from the 2 x 2 blocks of the upper
// level, each channel the truncated mean of four. Reads stay inside the upper level's
// upperWidth x upperHeight texels. Pitches in bytes. 32-bit A8R8G8B8 texels:
void boxFilter32(const uint8_t* upper, int32_t upperPitch, int32_t upperWidth, int32_t upperHeight,
                 uint8_t* lower, int32_t lowerPitch, int32_t lowerWidth, int32_t lowerHeight);
// 16-bit texels, A1R5G5B5 when alphaBit (the alpha bit stays only where all four have it), else
// R5G6B5:
void boxFilter16(const uint8_t* upper, int32_t upperPitch, int32_t upperWidth, int32_t upperHeight,
                 uint8_t* lower, int32_t lowerPitch, int32_t lowerWidth, int32_t lowerHeight, bool alphaBit);

template <class TFace>
CD3DTexture<TFace>::CD3DTexture(CD3DDriverBase* driver, Device* device)
    : CD3DTextureBase(driver, TFace::kDriverType), m_device(device) {
    if (m_device) {
        m_device->addRef();
    }
}

template <class TFace> CD3DTexture<TFace>::~CD3DTexture() {
    if (m_texture) {
        m_texture->release();
    }
    if (m_copySurface) {
        m_copySurface->release();
    }
    if (m_device) {
        m_device->release();
    }
}

template <class TFace> void CD3DTexture<TFace>::makeFromImage(CSoftwareImage* image) {
    const bool mipMaps = m_driver->getTextureFlag(TEXTURE_CREATE_MIP_MAPS);
    if (image) {
        image->addRef();
        m_sourceImage = image;
        if (!createImageTexture(image)) {
            core::getLogger()->log(TFace::kCreateFailed, core::LOG_WARNING);
        } else if (upload() && mipMaps) {
            fillMipLevels();
            m_hasMipMaps = true;
        }
    }
    if (m_driver->getTextureFlag(TEXTURE_DROP_SOURCE_IMAGE)) {
        dropSourceImage();
    }
}

template <class TFace> bool CD3DTexture<TFace>::createImageTexture(CSoftwareImage* image) {
    using namespace host::d3d;
    m_sourceSize = image->getSize();
    m_size = fitSize(m_sourceSize);
    if (!m_device) {
        return false;
    }
    const uint32_t levels = m_driver->getTextureFlag(TEXTURE_CREATE_MIP_MAPS) ? 0 : 1;
    uint32_t format = toD3DImageFormat(m_driver->chooseTextureFormat(image->getColorFormat()));
    TResult result = TFace::createTexture(m_device, uint32_t(m_size.width), uint32_t(m_size.height), levels,
                                          0, format, D3DPOOL_MANAGED, &m_texture);
    if (failed(result)) {
        // One step down for devices without the wide formats.
        const uint32_t fallback = format == D3DFMT_A8R8G8B8 ? D3DFMT_A1R5G5B5
                                  : format == D3DFMT_R8G8B8 ? D3DFMT_R5G6B5
                                                            : D3DFMT_UNKNOWN;
        m_texture = nullptr;
        if (fallback == D3DFMT_UNKNOWN) {
            return false;
        }
        format = fallback;
        result = TFace::createTexture(m_device, uint32_t(m_size.width), uint32_t(m_size.height), levels, 0,
                                      format, D3DPOOL_MANAGED, &m_texture);
        if (failed(result)) {
            m_texture = nullptr;
            return false;
        }
    }
    m_deviceFormat = format;
    m_colorFormat = fromD3DFormat(format);
    computePitch();
    return true;
}

template <class TFace> bool CD3DTexture<TFace>::upload() {
    using namespace host::d3d;
    if (!m_texture || !m_sourceImage) {
        return false;
    }
    SSurfaceDesc desc;
    m_texture->getLevelDesc(0, &desc);
    SLockedRect locked;
    if (failed(m_texture->lockRect(0, &locked, nullptr, 0))) {
        core::getLogger()->log(TFace::kUploadLockFailed, core::LOG_ERROR);
        return false;
    }
    m_pitch = locked.pitch;
    const core::CSize& imageSize = m_sourceImage->getSize();
    const int32_t width = int32_t(desc.width);
    const int32_t height = int32_t(desc.height);
    if (imageSize.width == width && imageSize.height == height) {
        m_sourceImage->copyToBuffer(locked.bits, width, height, m_colorFormat, locked.pitch);
    } else {
        // The image fills the whole texture, so coordinates in image pixels address all of it.
        char text[96];
        std::snprintf(text, sizeof text, "Image scaled to fit its texture: %dx%d", imageSize.width,
                      imageSize.height);
        core::getLogger()->log(text, core::LOG_WARNING);
        m_sourceImage->copyToScaled(locked.bits, width, height, m_colorFormat, locked.pitch);
    }
    if (failed(m_texture->unlockRect(0))) {
        core::getLogger()->log(TFace::kUploadUnlockFailed, core::LOG_ERROR);
        return false;
    }
    return true;
}

template <class TFace> void CD3DTexture<TFace>::fillMipLevels() {
    bool more = true;
    for (uint32_t level = 1; more && generateMipLevel(level, more); ++level) {
    }
}

template <class TFace> bool CD3DTexture<TFace>::generateMipLevel(uint32_t level, bool& more) {
    using namespace host::d3d;
    more = false;
    Surface* upper = nullptr;
    Surface* lower = nullptr;
    if (failed(m_texture->getSurfaceLevel(level - 1, &upper))) {
        core::getLogger()->log("Could not get upper surface level for mip map generation", core::LOG_WARNING);
        return false;
    }
    if (failed(m_texture->getSurfaceLevel(level, &lower))) {
        core::getLogger()->log("Could not get lower surface level for mip map generation", core::LOG_WARNING);
        upper->release();
        return false;
    }
    SSurfaceDesc upperDesc;
    SSurfaceDesc lowerDesc;
    upper->getDesc(&upperDesc);
    lower->getDesc(&lowerDesc);
    SLockedRect upperLock;
    SLockedRect lowerLock;
    bool result = false;
    if (failed(upper->lockRect(&upperLock, nullptr, 0))) {
        core::getLogger()->log("Could not lock upper texture for mip map generation", core::LOG_WARNING);
    } else if (failed(lower->lockRect(&lowerLock, nullptr, 0))) {
        core::getLogger()->log("Could not lock lower texture for mip map generation", core::LOG_WARNING);
        upper->unlockRect();
    } else {
        const uint8_t* upperBits = static_cast<const uint8_t*>(upperLock.bits);
        uint8_t* lowerBits = static_cast<uint8_t*>(lowerLock.bits);
        const int32_t uw = int32_t(upperDesc.width);
        const int32_t uh = int32_t(upperDesc.height);
        const int32_t lw = int32_t(lowerDesc.width);
        const int32_t lh = int32_t(lowerDesc.height);
        const bool filtered16 =
            upperDesc.format == D3DFMT_A1R5G5B5 || (TFace::kFilters565 && upperDesc.format == D3DFMT_R5G6B5);
        if (upperDesc.format != lowerDesc.format) {
            core::getLogger()->log("Cannot copy mip maps with different formats.", core::LOG_WARNING);
        } else if (upperDesc.format == D3DFMT_A8R8G8B8) {
            boxFilter32(upperBits, upperLock.pitch, uw, uh, lowerBits, lowerLock.pitch, lw, lh);
        } else if (filtered16) {
            boxFilter16(upperBits, upperLock.pitch, uw, uh, lowerBits, lowerLock.pitch, lw, lh,
                        m_colorFormat == COLOR_FORMAT_A1R5G5B5);
        } else {
            core::getLogger()->log("Unsupported mipmap format, cannot copy.", core::LOG_WARNING);
        }
        const bool upperUnlocked = succeeded(upper->unlockRect());
        const bool lowerUnlocked = succeeded(lower->unlockRect());
        result = upperUnlocked && lowerUnlocked;
        // A level follows while the upper one is larger than 3 texels, so the chain ends at 1 x 1.
        more = result && (uw > 3 || uh > 3);
    }
    upper->release();
    lower->release();
    return result;
}

template <class TFace> void CD3DTexture<TFace>::regenerateMipMaps() {
    if (m_hasMipMaps && m_texture) {
        fillMipLevels();
    }
}

template <class TFace> void* CD3DTexture<TFace>::lock(bool readOnly) {
    using namespace host::d3d;
    if (!m_texture) {
        return nullptr;
    }
    SLockedRect locked;
    if (!m_renderTarget) {
        if (failed(m_texture->lockRect(0, &locked, nullptr, readOnly ? D3DLOCK_READONLY : 0u))) {
            core::getLogger()->log(TFace::kLockFailed, core::LOG_ERROR);
            return nullptr;
        }
        m_pitch = locked.pitch;
        return locked.bits;
    }
    SSurfaceDesc desc;
    Surface* surface = nullptr;
    bool ready = succeeded(m_texture->getLevelDesc(0, &desc));
    if (ready && !m_copySurface) {
        ready = succeeded(TFace::createCopySurface(m_device, desc, &m_copySurface));
    }
    ready = ready && succeeded(m_texture->getSurfaceLevel(0, &surface));
    ready = ready && succeeded(TFace::copyRenderTarget(m_device, surface, m_copySurface));
    if (surface) {
        surface->release();
    }
    ready = ready && succeeded(m_copySurface->lockRect(&locked, nullptr, readOnly ? D3DLOCK_READONLY : 0u));
    if (!ready) {
        core::getLogger()->log(TFace::kLockFailed, core::LOG_ERROR);
        return nullptr;
    }
    m_pitch = locked.pitch;
    return locked.bits;
}

template <class TFace> void CD3DTexture<TFace>::unlock() {
    if (!m_texture) {
        return;
    }
    if (m_renderTarget) {
        if (m_copySurface) {
            m_copySurface->unlockRect();
        }
    } else {
        m_texture->unlockRect(0);
    }
}

template <class TFace> typename TFace::Surface* CD3DTexture<TFace>::getRenderTargetSurface() const {
    if (!m_renderTarget || !m_texture) {
        return nullptr;
    }
    Surface* surface = nullptr;
    if (host::d3d::failed(m_texture->getSurfaceLevel(0, &surface))) {
        return nullptr;
    }
    surface->release();
    return surface;
}

template <class TFace> void CD3DTexture<TFace>::releaseDeviceResources() {
    if (!m_renderTarget) {
        return;
    }
    if (m_copySurface) {
        m_copySurface->release();
        m_copySurface = nullptr;
    }
    if (m_texture) {
        m_texture->release();
        m_texture = nullptr;
        m_awaitsRestore = true;
    }
}

template <class TFace> void CD3DTexture<TFace>::restoreDeviceResources() {
    if (m_renderTarget && m_awaitsRestore) {
        m_awaitsRestore = false;
        createRenderTargetTexture();
    }
}

} // namespace video
} // namespace tov
