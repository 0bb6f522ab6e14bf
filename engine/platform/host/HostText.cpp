/*
 * Converts text between UTF-16 and UTF-8 and turns UTF-16 paths into UTF-8 ones with forward
 * slashes. Neither direction reports failure: malformed input becomes U+FFFD and conversion goes
 * on, so a damaged string does not survive a round trip. The path conversion builds on the UTF-16
 * to UTF-8 one, and no state is kept between calls.
 */
#include "engine/platform/host/HostText.h"

namespace tov {
namespace host {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point up to 0x10FFFF that is no surrogate; the caller replaces lone surrogates
// first.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// A null text gives an empty string. A negative count means text ends at its first zero unit;
// otherwise exactly count units are read, zeros included.
std::string toUtf8(const char16_t* text, ptrdiff_t count) {
    std::string out;
    if (!text) {
        return out;
    }
    if (count < 0) {
        count = 0;
        while (text[count]) {
            ++count;
        }
    }
    out.reserve(static_cast<size_t>(count));
    for (ptrdiff_t i = 0; i < count; ++i) {
        char32_t c = text[i];
        // The bound on i + 1 keeps a high surrogate at the very end from reading past count; it is
        // replaced instead.
        if (isHighSurrogate(c) && i + 1 < count && isLowSurrogate(text[i + 1])) {
            c = joinSurrogates(c, text[i + 1]);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

core::CStringW fromUtf8(const char* text, size_t count) {
    std::u16string units;
    units.reserve(count);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < count) {
        const unsigned char lead = p[i];
        size_t extra = 0;
        char32_t c = 0;
        // The smallest value that needs this sequence length; anything below it is an overlong
        // form, so C0 80 is refused rather than read as zero.
        char32_t minimum = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, minimum = 0x10000;
        } else {
            units += static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k <= extra; ++k) {
            if (i + k >= count || (p[i + k] & 0xC0) != 0x80) {
                break;
            }
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (k <= extra || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            units += static_cast<char16_t>(kReplacement);
            // k counts the lead and the continuation bytes accepted, so the byte that broke the
            // sequence is read again as a new lead: E2 82 41 gives one U+FFFD, then "A".
            i += k;
            continue;
        }
        i += k;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            c -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (c >> 10));
            units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    core::CStringW result;
    result.assign(units.c_str(), static_cast<int32_t>(units.size()));
    return result;
}

std::string toHostPath(const core::CStringW& path) {
    std::string out = toUtf8(path.c_str(), path.length());
    // Replacing bytes is sound because UTF-8 multibyte sequences hold only bytes from 0x80 up,
    // never a backslash.
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

} // namespace host
} // namespace tov
