#pragma once

#include "engine/platform/host/d3d/D3DTypes.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/PixelMemory.h"

#include <algorithm>
#include <cstdint>

namespace tov {
namespace host {
namespace d3d {

// Pixel arithmetic shared by every drawing path of the rasteriser, so that a specialised loop
// and the general one give the same bits. Colours are 0xAARRGGBB words with 8-bit channels.

// x / 255 rounded to nearest, exact for 0 <= x <= 65535 + 255.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// The same division in the two 16-bit lanes of a word (0x00XX00YY layout), each lane at most
// 65025 before the call.
inline uint32_t div255Lanes(uint32_t x) {
    x += 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

inline uint32_t channel(uint32_t color, int shift) {
    return (color >> shift) & 0xFFu;
}
inline uint32_t packColor(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The colour with its red and blue channels exchanged.
inline uint32_t swapRedBlue(uint32_t color) {
    return (color & 0xFF00FF00u) | ((color >> 16) & 0xFFu) | ((color & 0xFFu) << 16);
}

// Widens an n-bit channel to 8 bits by repeating its top bits (0x1F gives 0xFF).
inline uint32_t widen5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
inline uint32_t widen6(uint32_t v) {
    return (v << 2) | (v >> 4);
}
inline uint32_t widen4(uint32_t v) {
    return v * 0x11u;
}

// The pixel at p of a surface in format as a colour; formats without alpha read alpha 255.
inline uint32_t readColor(const uint8_t* p, uint32_t format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return video::readPixel32(p);
    case D3DFMT_X8R8G8B8:
        return video::readPixel32(p) | 0xFF000000u;
    case D3DFMT_A8B8G8R8:
        return swapRedBlue(video::readPixel32(p));
    case D3DFMT_R8G8B8:
        return video::readPixel24(p) | 0xFF000000u;
    case D3DFMT_R5G6B5: {
        const uint32_t v = video::readPixel16(p);
        return packColor(255, widen5(v >> 11), widen6((v >> 5) & 0x3F), widen5(v & 0x1F));
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const uint32_t v = video::readPixel16(p);
        const uint32_t a = (format == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 255 : 0;
        return packColor(a, widen5((v >> 10) & 0x1F), widen5((v >> 5) & 0x1F), widen5(v & 0x1F));
    }
    case D3DFMT_A4R4G4B4: {
        const uint32_t v = video::readPixel16(p);
        return packColor(widen4(v >> 12), widen4((v >> 8) & 0xF), widen4((v >> 4) & 0xF), widen4(v & 0xF));
    }
    default:
        return 0;
    }
}

// count pixels from p in format as colours at out, each as readColor reads it.
inline void readColorRow(const uint8_t* p, uint32_t format, int32_t count, uint32_t* out) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        for (int32_t i = 0; i < count; ++i) {
            out[i] = video::readPixel32(p + 4 * i);
        }
        break;
    case D3DFMT_X8R8G8B8:
        for (int32_t i = 0; i < count; ++i) {
            out[i] = video::readPixel32(p + 4 * i) | 0xFF000000u;
        }
        break;
    default: {
        const uint32_t bytes = getFormatBytes(format);
        for (int32_t i = 0; i < count; ++i) {
            out[i] = readColor(p + size_t(i) * bytes, format);
        }
        break;
    }
    }
}

// Stores color at p in format: 16-bit formats keep each channel's top bits; X formats store
// alpha as set bits.
inline void writeColor(uint8_t* p, uint32_t format, uint32_t color) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        video::writePixel32(p, color);
        break;
    case D3DFMT_X8R8G8B8:
        video::writePixel32(p, color | 0xFF000000u);
        break;
    case D3DFMT_A8B8G8R8:
        video::writePixel32(p, swapRedBlue(color));
        break;
    case D3DFMT_R8G8B8:
        video::writePixel24(p, color & 0xFFFFFFu);
        break;
    case D3DFMT_R5G6B5:
        video::writePixel16(p, video::convertPixelA8R8G8B8ToR5G6B5(color));
        break;
    case D3DFMT_X1R5G5B5:
        video::writePixel16(p, video::convertPixelA8R8G8B8ToA1R5G5B5Opaque(color));
        break;
    case D3DFMT_A1R5G5B5:
        video::writePixel16(p, video::convertPixelA8R8G8B8ToA1R5G5B5(color));
        break;
    case D3DFMT_A4R4G4B4:
        video::writePixel16(p, video::convertPixelA8R8G8B8ToA4R4G4B4(color));
        break;
    default:
        break;
    }
}

// Per-channel products rounded as div255 does: the texture-stage modulate.
inline uint32_t modulateColor(uint32_t a, uint32_t b) {
    return packColor(div255(channel(a, 24) * channel(b, 24)), div255(channel(a, 16) * channel(b, 16)),
                     div255(channel(a, 8) * channel(b, 8)), div255(channel(a, 0) * channel(b, 0)));
}

// (a x f + b x (255 - f)) / 255 per channel, for one weight f.
inline uint32_t lerpColor(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 255 - f;
    const uint32_t rb = div255Lanes((a & 0x00FF00FFu) * f + (b & 0x00FF00FFu) * g);
    const uint32_t ag = div255Lanes(((a >> 8) & 0x00FF00FFu) * f + ((b >> 8) & 0x00FF00FFu) * g);
    return rb | (ag << 8);
}

// (a x (256 - f) + b x f) / 256 per channel, f in 0..256: one step of bilinear filtering.
inline uint32_t lerpTexels(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

// The comparison of the depth and alpha tests: value against reference.
inline bool compare(uint32_t func, uint32_t value, uint32_t reference) {
    switch (func) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return value < reference;
    case D3DCMP_EQUAL:
        return value == reference;
    case D3DCMP_LESSEQUAL:
        return value <= reference;
    case D3DCMP_GREATER:
        return value > reference;
    case D3DCMP_NOTEQUAL:
        return value != reference;
    case D3DCMP_GREATEREQUAL:
        return value >= reference;
    default:
        return true;
    }
}

// floor(a / b) for b > 0.
inline int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
// ceil(a / b) for b > 0.
inline int64_t ceilDiv(int64_t a, int64_t b) {
    return -floorDiv(-a, b);
}

} // namespace d3d
} // namespace host
} // namespace tov
