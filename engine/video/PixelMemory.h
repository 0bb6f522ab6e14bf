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

} // namespace video
} // namespace tov
