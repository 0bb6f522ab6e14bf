/*
 * Holds what textures on the Direct3D drivers share: format conversion, box filters for building a
 * smaller level from a larger one, and a base class that fits sizes to the device. Both public
 * filters only choose a channel layout and pass it to filterBlocks, which takes its source texels
 * from blockOf. The base class reports its creation and destruction to the driver and asks it for
 * features and limits.
 */
#include "engine/video/backends/D3DTexture.h"

#include "engine/video/ColorConverter.h"
#include "engine/video/PixelMemory.h"
#include "engine/video/backends/TextureSizes.h"

#include <algorithm>

namespace tov {
namespace video {

using namespace host::d3d;

namespace {

// The lower texel (x, y) reads the upper texels (2x, 2y) to (2x + 1, 2y + 1), each kept inside
// the upper level: a level of one row or column reads its edge twice.
struct SBlock {
    const uint8_t* rows[2];
    int32_t columns[2];
};

// The upper level must have at least one row and column, or the clamp would give index -1. With an
// upper width of 5, lower column 1 reads columns 2 and 3, and a lower width of 2 never reaches
// column 4. The row offset is multiplied as size_t so that large levels do not overflow 32 bits.
SBlock blockOf(const uint8_t* upper, int32_t upperPitch, int32_t upperWidth, int32_t upperHeight, int32_t x,
               int32_t y) {
    SBlock block;
    for (int32_t i = 0; i < 2; ++i) {
        block.rows[i] = upper + size_t(std::min(2 * y + i, upperHeight - 1)) * size_t(upperPitch);
        block.columns[i] = std::min(2 * x + i, upperWidth - 1);
    }
    return block;
}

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
                // Truncation rounds down: 5-bit values 31, 31, 30 and 30 widen to 248, 248, 240
                // and 240, average 244 and pack back to 30. A 1-bit alpha survives only if all
                // four texels have it: three give 384 / 4 = 96, which shifts to 0, while four give
                // 128, which shifts to 1.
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

uint32_t toD3DImageFormat(uint32_t colorFormat) {
    switch (colorFormat) {
    case COLOR_FORMAT_A4R4G4B4:
        return D3DFMT_A4R4G4B4;
    case COLOR_FORMAT_R5G6B5:
        return D3DFMT_R5G6B5;
    case COLOR_FORMAT_R8G8B8:
        return D3DFMT_R8G8B8;
    case COLOR_FORMAT_A8R8G8B8:
        return D3DFMT_A8R8G8B8;
    default:
        return D3DFMT_A1R5G5B5;
    }
}

// Not an exact inverse of toD3DImageFormat: several 32-bit layouts share one engine format, and
// unlisted formats become COLOR_FORMAT_A1R5G5B5.
uint32_t fromD3DFormat(uint32_t format) {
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

int32_t getD3DTexelBytes(uint32_t format) {
    return isRasterColorFormat(format) ? int32_t(getFormatBytes(format)) : 0;
}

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

CD3DTextureBase::CD3DTextureBase(CD3DDriverBase* driver, uint32_t driverType)
    : m_driver(driver), m_driverType(driverType) {
    // The driver must not be null here, although later methods test for it. Only the base part of
    // the object exists during this call, so the driver cannot reach a derived class's overrides
    // yet.
    driver->onTextureCreated(this);
}

CD3DTextureBase::~CD3DTextureBase() {
    if (m_driver) {
        // The derived part is already destroyed at this point, so the driver can use the pointer
        // only as a base object.
        m_driver->onTextureDestroyed(this);
    }
    releaseContent(m_sourceImage);
}

void CD3DTextureBase::dropSourceImage() {
    releaseContent(m_sourceImage);
}

// The order of the steps matters. Without either feature, 300 by 100 is rounded to 512 by 128,
// then squared to 512 by 512; a limit of 256 finally makes it 256 by 256. Negative sizes become 0
// first, and without a driver nothing more is adjusted.
core::CSize CD3DTextureBase::fitSize(const core::CSize& requested) const {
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
    // The cap at 2^30 keeps a huge unsigned limit from turning negative in the conversion. A limit
    // of 0 means no clamping, and the width limit is applied to both sides.
    const int32_t limit = int32_t(std::min<uint32_t>(m_driver->getCaps().maxTextureWidth, 1u << 30));
    if (limit > 0) {
        size.width = std::min(size.width, limit);
        size.height = std::min(size.height, limit);
    }
    return size;
}

void CD3DTextureBase::computePitch() {
    // Needs the size and the device format to be set beforehand. A width of 256 at 4 bytes per
    // texel gives 1024, and a format without a raster texel size gives 0.
    m_pitch = m_size.width * getD3DTexelBytes(m_deviceFormat);
}

} // namespace video
} // namespace tov
