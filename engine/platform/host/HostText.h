#pragma once

#include "engine/core/Strings.h"

#include <cstddef>
#include <string>

namespace tov {
namespace host {

// The first and the second half of a UTF-16 surrogate pair.
inline bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
// The character of a surrogate pair.
inline char32_t joinSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// UTF-8 of count UTF-16 units (count -1: up to the terminator). A lone surrogate becomes U+FFFD.
std::string toUtf8(const char16_t* text, ptrdiff_t count = -1);

// UTF-16 of a UTF-8 text; a malformed sequence becomes U+FFFD.
core::CStringW fromUtf8(const char* text, size_t count);

// The host's form of an engine path: UTF-8, with "\" as "/".
std::string toHostPath(const core::CStringW& path);

} // namespace host
} // namespace tov
