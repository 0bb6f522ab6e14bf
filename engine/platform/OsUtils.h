#pragma once

#include <cstdint>

namespace tov {
namespace os {

// The value with its two bytes swapped.
uint16_t byteswap16(uint16_t value);
// The value with its four bytes in reverse order.
uint32_t byteswap32(uint32_t value);
// The word with its four bytes in reverse order, read as a 32-bit float.
float byteswapFloat(uint32_t word);
// Suspends the calling thread for ms milliseconds, through the host sleep (tests replace it).
void sleep(uint32_t ms);

} // namespace os
} // namespace tov
