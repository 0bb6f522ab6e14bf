/*
 * Converts text both ways between UTF-16 and UTF-8, turns a wide path into a host path, and
 * compares the results with tables. Neither direction fails on malformed input: the bad part
 * becomes U+FFFD and the text after it is kept. The tests share no state and can run in any order.
 */
#include "engine/platform/host/HostText.h"

#include <gtest/gtest.h>

#include <string>

using tov::host::fromUtf8;
using tov::host::toHostPath;
using tov::host::toUtf8;

TEST(HostText, Utf16ToUtf8) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"\u00e9", "\xC3\xA9"},
        {u"\u263a", "\xE2\x98\xBA"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},         // lone high surrogate
        {std::u16string(1, char16_t(0xDC00)) + u"x", "\xEF\xBF\xBDx"}, // lone low surrogate
        {std::u16string(1, char16_t(0xFFE9)), "\xEF\xBF\xA9"},
    };
    for (const Case& c : cases) {
        // Once with an explicit length and once up to the terminator; both must agree, also for
        // the empty string.
        EXPECT_EQ(toUtf8(c.in.c_str(), static_cast<ptrdiff_t>(c.in.size())), c.out);
        EXPECT_EQ(toUtf8(c.in.c_str()), c.out);
    }
    EXPECT_EQ(toUtf8(nullptr), "");
}

TEST(HostText, Utf8ToUtf16RoundTripsAndReplacesMalformedSequences) {
    struct Case {
        std::string in;
        std::u16string out;
    };
    // A broken sequence gives one replacement however many bytes it has: the three of the encoded
    // surrogate become a single U+FFFD.
    const std::u16string bad(1, char16_t(0xFFFD));
    const Case cases[] = {
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00e9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xC3", bad},         // truncated
        {"\xC0\xAF", bad},     // overlong
        {"\xED\xA0\x80", bad}, // encoded surrogate
        {"\xFF"
         "a",
         bad + u"a"}, // invalid lead byte
        {"\xE2\x98"
         "a",
         bad + u"a"}, // truncated before an ASCII byte
    };
    for (const Case& c : cases) {
        const tov::core::CStringW wide = fromUtf8(c.in.data(), c.in.size());
        EXPECT_EQ(std::u16string(wide.c_str(), wide.length()), c.out) << c.in;
    }
}

TEST(HostText, HostPathsUseSlashes) {
    // Only the backslash changes; the slash already there stays, and the accented letter becomes
    // its two UTF-8 bytes.
    EXPECT_EQ(toHostPath(tov::core::CStringW(u"BriskoEntertainment\\BriskoNorth/x\u00e9")),
              "BriskoEntertainment/BriskoNorth/x\xC3\xA9");
}
