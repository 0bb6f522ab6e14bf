#pragma once

#include <cstdint>

namespace tov {
namespace video {

// Pixel words in image memory are little-endian and need not be aligned; these read and write
// them byte by byte, so neither the host's byte order nor alignment matters.

// The little-endian 16-bit word at p.
inline uint32_t readPixel16(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
// Writes the low 16 bits of value at p, little-endian.
inline void writePixel16(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}
// The three bytes at p as 0xRRGGBB: red first in memory.
inline uint32_t readPixel24(const uint8_t* p) {
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}
// Writes the low 24 bits of value (0xRRGGBB) at p, red first.
inline void writePixel24(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value >> 16);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value);
}
// The little-endian 32-bit word at p.
inline uint32_t readPixel32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Writes value at p, little-endian.
inline void writePixel32(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

// A pixel of Bytes bytes (2, 3 or 4) as a value.
template <int Bytes> uint32_t readPixelValue(const uint8_t* p) {
    static_assert(Bytes >= 2 && Bytes <= 4, "pixels of 2, 3 or 4 bytes");
    return Bytes == 2 ? readPixel16(p) : Bytes == 3 ? readPixel24(p) : readPixel32(p);
}
// Writes a pixel of Bytes bytes (1 to 4); one byte takes the value's low byte.
template <int Bytes> void writePixelValue(uint8_t* p, uint32_t value) {
    static_assert(Bytes >= 1 && Bytes <= 4, "pixels of 1 to 4 bytes");
    if constexpr (Bytes == 1) {
        p[0] = uint8_t(value);
    } else if constexpr (Bytes == 2) {
        writePixel16(p, value);
    } else if constexpr (Bytes == 3) {
        writePixel24(p, value);
    } else {
        writePixel32(p, value);
    }
}

// Converts count pixels of InBytes bytes into pixels of OutBytes bytes, value by value through op.
template <int InBytes, int OutBytes, class Op>
void convertPixelRow(const void* in, int32_t count, void* out, Op op) {
    const uint8_t* source = static_cast<const uint8_t*>(in);
    uint8_t* target = static_cast<uint8_t*>(out);
    for (int32_t i = 0; i < count; ++i) {
        writePixelValue<OutBytes>(target, op(readPixelValue<InBytes>(source)));
        source += InBytes;
        target += OutBytes;
    }
}

} // namespace video
} // namespace tov
