#include "engine/video/backends/D3D9Texture.h"

#include "engine/core/Logger.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/PixelMemory.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"
#include "engine/video/backends/D3D9Driver.h"

#include <algorithm>
#include <cstdio>

namespace tov {
namespace video {

using namespace host::d3d;

namespace {

// The Direct3D format an image texture of an engine format asks for: as a render target's, but
// A4R4G4B4 is kept and every format beyond the images' is A1R5G5B5.
uint32_t toImageTextureFormat(uint32_t colorFormat) {
    if (colorFormat == COLOR_FORMAT_A4R4G4B4) {
        return D3DFMT_A4R4G4B4;
    }
    return colorFormat <= COLOR_FORMAT_A8R8G8B8 ? toD3D9Format(colorFormat) : uint32_t(D3DFMT_A1R5G5B5);
}

// Bytes per texel of the formats the images and render targets use; 0 for the others.
int32_t getTexelBytes(uint32_t format) {
    return isRasterColorFormat(format) ? int32_t(getFormatBytes(format)) : 0;
}

int32_t roundUpToPowerOfTwo(int32_t value) {
    int32_t result = 1;
    while (result < value && result < (1 << 30)) {
        result <<= 1;
    }
    return result;
}

// The lower texel (x, y) reads the upper texels (2x, 2y) to (2x + 1, 2y + 1), each kept inside
// the upper level: a level of one row or column reads its edge twice.
struct SBlock {
    const uint8_t* rows[2];
    int32_t columns[2];
};

SBlock blockOf(const uint8_t* upper, int32_t upperPitch, int32_t upperWidth, int32_t upperHeight, int32_t x,
               int32_t y) {
    SBlock block;
    for (int32_t i = 0; i < 2; ++i) {
        block.rows[i] = upper + size_t(std::min(2 * y + i, upperHeight - 1)) * size_t(upperPitch);
        block.columns[i] = std::min(2 * x + i, upperWidth - 1);
    }
    return block;
}

} // namespace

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

uint32_t fromD3D9Format(uint32_t format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return COLOR_FORMAT_R8G8B8;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
        return COLOR_FORMAT_A8R8G8B8;
    case D3DFMT_R5G6B5:
        return COLOR_FORMAT_R5G6B5;
    case D3DFMT_A4R4G4B4:
        return COLOR_FORMAT_A4R4G4B4;
    case D3DFMT_R16F:
        return COLOR_FORMAT_R16F;
    case D3DFMT_G16R16F:
        return COLOR_FORMAT_G16R16F;
    case D3DFMT_A16B16G16R16F:
        return COLOR_FORMAT_A16B16G16R16F;
    case D3DFMT_R32F:
        return COLOR_FORMAT_R32F;
    case D3DFMT_G32R32F:
        return COLOR_FORMAT_G32R32F;
    case D3DFMT_A32B32G32R32F:
        return COLOR_FORMAT_A32B32G32R32F;
    default:
        return COLOR_FORMAT_A1R5G5B5;
    }
}

namespace {

// One channel of a texel: its shift and its width in bits.
struct SChannel {
    uint32_t shift;
    uint32_t bits;
};

// The box filter over texels of bytes bytes: each channel widened to 8 bits by a left shift,
// the four averaged with truncation and packed back.
void filterBlocks(const uint8_t* upper, int32_t upperPitch, int32_t upperWidth, int32_t upperHeight,
                  uint8_t* lower, int32_t lowerPitch, int32_t lowerWidth, int32_t lowerHeight, uint32_t bytes,
                  const SChannel* channels, uint32_t channelCount) {
    for (int32_t y = 0; y < lowerHeight; ++y) {
        uint8_t* row = lower + size_t(y) * size_t(lowerPitch);
        for (int32_t x = 0; x < lowerWidth; ++x) {
            const SBlock block = blockOf(upper, upperPitch, upperWidth, upperHeight, x, y);
            uint32_t sums[4] = {0, 0, 0, 0};
            for (const uint8_t* source : block.rows) {
                for (int32_t column : block.columns) {
                    const uint8_t* at = source + bytes * size_t(column);
                    const uint32_t texel = bytes == 4 ? readPixel32(at) : readPixel16(at);
                    for (uint32_t c = 0; c < channelCount; ++c) {
                        const uint32_t mask = (1u << channels[c].bits) - 1;
                        sums[c] += ((texel >> channels[c].shift) & mask) << (8 - channels[c].bits);
                    }
                }
            }
            uint32_t result = 0;
            for (uint32_t c = 0; c < channelCount; ++c) {
                result |= ((sums[c] / 4) >> (8 - channels[c].bits)) << channels[c].shift;
            }
            if (bytes == 4) {
                writePixel32(row + 4 * size_t(x), result);
            } else {
                writePixel16(row + 2 * size_t(x), result);
            }
        }
    }
}

} // namespace

void boxFilter32(const uint8_t* upper, int32_t upperPitch, int32_t upperWidth, int32_t upperHeight,
                 uint8_t* lower, int32_t lowerPitch, int32_t lowerWidth, int32_t lowerHeight) {
    static const SChannel argb8888[] = {{24, 8}, {16, 8}, {8, 8}, {0, 8}};
    filterBlocks(upper, upperPitch, upperWidth, upperHeight, lower, lowerPitch, lowerWidth, lowerHeight, 4,
                 argb8888, 4);
}

void boxFilter16(const uint8_t* upper, int32_t upperPitch, int32_t upperWidth, int32_t upperHeight,
                 uint8_t* lower, int32_t lowerPitch, int32_t lowerWidth, int32_t lowerHeight, bool alphaBit) {
    static const SChannel rgb565[] = {{11, 5}, {5, 6}, {0, 5}};
    static const SChannel argb1555[] = {{15, 1}, {10, 5}, {5, 5}, {0, 5}};
    filterBlocks(upper, upperPitch, upperWidth, upperHeight, lower, lowerPitch, lowerWidth, lowerHeight, 2,
                 alphaBit ? argb1555 : rgb565, alphaBit ? 4 : 3);
}

CD3D9Texture::CD3D9Texture(CSoftwareImage* image, CD3D9Driver* driver) : m_driver(driver) {
    m_device = driver->getDevice();
    if (m_device) {
        m_device->addRef();
    }
    driver->onTextureCreated(this);
    const bool mipMaps = driver->getTextureFlag(TEXTURE_CREATE_MIP_MAPS);
    if (image) {
        image->addRef();
        m_sourceImage = image;
        if (!createImageTexture(image)) {
            core::getLogger()->log("Could not create DIRECT3D9 Texture.", core::LOG_WARNING);
        } else if (upload() && mipMaps) {
            fillMipLevels();
            m_hasMipMaps = true;
        }
    }
    if (driver->getTextureFlag(TEXTURE_DROP_SOURCE_IMAGE)) {
        dropSourceImage();
    }
}

CD3D9Texture::CD3D9Texture(const core::CSize& size, uint32_t format, CD3D9Driver* driver)
    : m_driver(driver), m_sourceSize(size), m_renderTarget(true) {
    m_device = driver->getDevice();
    if (m_device) {
        m_device->addRef();
    }
    driver->onTextureCreated(this);
    m_size = fitSize(size);
    if (format == COLOR_FORMAT_UNKNOWN) {
        m_colorFormat = driver->getBackBufferFormat();
        m_deviceFormat = driver->getBackBufferDeviceFormat();
    } else {
        m_colorFormat = format;
        m_deviceFormat = toD3D9Format(format);
    }
    computePitch();
    createRenderTargetTexture();
}

CD3D9Texture::~CD3D9Texture() {
    if (m_driver) {
        m_driver->onTextureDestroyed(this);
    }
    releaseContent(m_sourceImage);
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

uint32_t CD3D9Texture::getDriverType() const {
    return DRIVER_DIRECT3D9;
}

core::CSize CD3D9Texture::fitSize(const core::CSize& requested) const {
    core::CSize size(std::max(requested.width, 0), std::max(requested.height, 0));
    if (!m_driver) {
        return size;
    }
    if (!m_driver->hasFeature(FEATURE_TEXTURE_NON_POWER_OF_TWO)) {
        size.width = roundUpToPowerOfTwo(size.width);
        size.height = roundUpToPowerOfTwo(size.height);
    }
    if (!m_driver->hasFeature(FEATURE_TEXTURE_NON_SQUARE)) {
        size.width = size.height = std::max(size.width, size.height);
    }
    const int32_t limit = int32_t(std::min<uint32_t>(m_driver->getCaps().maxTextureWidth, 1u << 30));
    if (limit > 0) {
        size.width = std::min(size.width, limit);
        size.height = std::min(size.height, limit);
    }
    return size;
}

void CD3D9Texture::computePitch() {
    m_pitch = m_size.width * getTexelBytes(m_deviceFormat);
}

bool CD3D9Texture::createImageTexture(CSoftwareImage* image) {
    m_sourceSize = image->getSize();
    m_size = fitSize(m_sourceSize);
    if (!m_device) {
        return false;
    }
    const uint32_t levels = m_driver->getTextureFlag(TEXTURE_CREATE_MIP_MAPS) ? 0 : 1;
    uint32_t format = toImageTextureFormat(m_driver->chooseTextureFormat(image->getColorFormat()));
    TResult result = m_device->createTexture(uint32_t(m_size.width), uint32_t(m_size.height), levels, 0,
                                             format, D3DPOOL_MANAGED, &m_texture, nullptr);
    if (failed(result)) {
        // One step down for devices without the wide formats.
        const uint32_t fallback = format == D3DFMT_A8R8G8B8 ? D3DFMT_A1R5G5B5
                                  : format == D3DFMT_R8G8B8 ? D3DFMT_R5G6B5
                                                            : D3DFMT_UNKNOWN;
        if (fallback == D3DFMT_UNKNOWN) {
            return false;
        }
        format = fallback;
        result = m_device->createTexture(uint32_t(m_size.width), uint32_t(m_size.height), levels, 0, format,
                                         D3DPOOL_MANAGED, &m_texture, nullptr);
        if (failed(result)) {
            m_texture = nullptr;
            return false;
        }
    }
    m_deviceFormat = format;
    m_colorFormat = fromD3D9Format(format);
    computePitch();
    return true;
}

bool CD3D9Texture::upload() {
    if (!m_texture || !m_sourceImage) {
        return false;
    }
    SSurfaceDesc desc;
    m_texture->getLevelDesc(0, &desc);
    SLockedRect locked;
    if (failed(m_texture->lockRect(0, &locked, nullptr, 0))) {
        core::getLogger()->log("Could not lock D3D9 Texture.", core::LOG_ERROR);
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
        core::getLogger()->log("Could not unlock D3D9 Texture.", core::LOG_ERROR);
        return false;
    }
    return true;
}

void CD3D9Texture::fillMipLevels() {
    bool more = true;
    for (uint32_t level = 1; more && generateMipLevel(level, more); ++level) {
    }
}

bool CD3D9Texture::generateMipLevel(uint32_t level, bool& more) {
    more = false;
    IDirect3DSurface9* upper = nullptr;
    IDirect3DSurface9* lower = nullptr;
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
        if (upperDesc.format != lowerDesc.format) {
            core::getLogger()->log("Cannot copy mip maps with different formats.", core::LOG_WARNING);
        } else if (upperDesc.format == D3DFMT_A8R8G8B8) {
            boxFilter32(upperBits, upperLock.pitch, uw, uh, lowerBits, lowerLock.pitch, lw, lh);
        } else if (upperDesc.format == D3DFMT_R5G6B5 || upperDesc.format == D3DFMT_A1R5G5B5) {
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

void CD3D9Texture::regenerateMipMaps() {
    if (m_hasMipMaps && m_texture) {
        fillMipLevels();
    }
}

void CD3D9Texture::dropSourceImage() {
    releaseContent(m_sourceImage);
}

void* CD3D9Texture::lock(bool readOnly) {
    if (!m_texture) {
        return nullptr;
    }
    SLockedRect locked;
    if (!m_renderTarget) {
        if (failed(m_texture->lockRect(0, &locked, nullptr, readOnly ? D3DLOCK_READONLY : 0u))) {
            core::getLogger()->log("Could not lock DIRECT3D9 Texture.", core::LOG_ERROR);
            return nullptr;
        }
        m_pitch = locked.pitch;
        return locked.bits;
    }
    SSurfaceDesc desc;
    IDirect3DSurface9* surface = nullptr;
    bool ready = succeeded(m_texture->getLevelDesc(0, &desc));
    if (ready && !m_copySurface) {
        ready = succeeded(m_device->createOffscreenPlainSurface(desc.width, desc.height, desc.format,
                                                                D3DPOOL_SYSTEMMEM, &m_copySurface, nullptr));
    }
    ready = ready && succeeded(m_texture->getSurfaceLevel(0, &surface));
    ready = ready && succeeded(m_device->getRenderTargetData(surface, m_copySurface));
    if (surface) {
        surface->release();
    }
    ready = ready && succeeded(m_copySurface->lockRect(&locked, nullptr, readOnly ? D3DLOCK_READONLY : 0u));
    if (!ready) {
        core::getLogger()->log("Could not lock DIRECT3D9 Texture.", core::LOG_ERROR);
        return nullptr;
    }
    m_pitch = locked.pitch;
    return locked.bits;
}

void CD3D9Texture::unlock() {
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

IDirect3DSurface9* CD3D9Texture::getRenderTargetSurface() const {
    if (!m_renderTarget || !m_texture) {
        return nullptr;
    }
    IDirect3DSurface9* surface = nullptr;
    if (failed(m_texture->getSurfaceLevel(0, &surface))) {
        return nullptr;
    }
    surface->release();
    return surface;
}

bool CD3D9Texture::createRenderTargetTexture() {
    if (!m_device) {
        return false;
    }
    const TResult result =
        m_device->createTexture(uint32_t(m_size.width), uint32_t(m_size.height), 1, D3DUSAGE_RENDERTARGET,
                                m_deviceFormat, D3DPOOL_DEFAULT, &m_texture, nullptr);
    if (succeeded(result)) {
        return true;
    }
    m_texture = nullptr;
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

void CD3D9Texture::releaseDeviceResources() {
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

void CD3D9Texture::restoreDeviceResources() {
    if (m_renderTarget && m_awaitsRestore) {
        m_awaitsRestore = false;
        createRenderTargetTexture();
    }
}

} // namespace video
} // namespace tov
