#pragma once

#include <cstdint>

namespace tov {
namespace core {

// The little-endian 16-bit and 32-bit numbers at bytes.
inline uint16_t readLittleEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}
inline uint32_t readLittleEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Writes the low 16, 32 or 64 bits of value at bytes, little-endian. Safe in a signal handler.
inline void writeLittleEndian16(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}
inline void writeLittleEndian32(uint8_t* bytes, uint32_t value) {
    writeLittleEndian16(bytes, value);
    writeLittleEndian16(bytes + 2, value >> 16);
}
inline void writeLittleEndian64(uint8_t* bytes, uint64_t value) {
    writeLittleEndian32(bytes, static_cast<uint32_t>(value));
    writeLittleEndian32(bytes + 4, static_cast<uint32_t>(value >> 32));
}

} // namespace core
} // namespace tov
