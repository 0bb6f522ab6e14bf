#pragma once

#include <cstdint>

namespace tov {
namespace video {

// The smallest power of two not below value (1 for value <= 1), at most 2^30 so that it never
// overflows.
inline int32_t roundUpToPowerOfTwo(int32_t value) {
    int32_t result = 1;
    while (result < value && result < (1 << 30)) {
        result <<= 1;
    }
    return result;
}

} // namespace video
} // namespace tov
