/*
 * Reverses byte order with shifts and masks, and passes sleeps to the host.
 */
#include "engine/platform/OsUtils.h"

#include "engine/platform/host/HostSleep.h"

#include <cstring>

namespace tov {
namespace os {

uint16_t byteswap16(uint16_t value) {
    // The shifts work on int, so 0x1234 gives 0x123412 and the cast cuts it to 0x3412.
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t byteswap32(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

float byteswapFloat(uint32_t word) {
    const uint32_t swapped = byteswap32(word);
    float value = 0.0f;
    // Copies the bits; a pointer cast would break the aliasing rules.
    std::memcpy(&value, &swapped, sizeof value);
    return value;
}

void sleep(uint32_t ms) {
    host::getSleep().sleep(ms);
}

} // namespace os
} // namespace tov
