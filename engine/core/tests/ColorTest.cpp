/*
 * Tests the packed colour CColor, one 32-bit value with alpha in the top byte and then red, green
 * and blue, and its float counterpart CColorF. The cases cover building, blending, multiplying,
 * converting between the two and the hex text. Results are compared exactly, because the
 * arithmetic truncates and a switch to rounding would shift channels by one.
 */
#include "engine/core/Color.h"

#include "engine/core/Numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using tov::video::CColor;
using tov::video::CColorF;

TEST(Color, ChannelConstructorPlacesTheLowByteOfEachChannel) {
    struct Case {
        const char* name;
        uint32_t alpha, red, green, blue;
        uint32_t expected;
    };
    // A channel above 255 must not spill into its neighbour: 0x1FF, 0x100 and 0x2AB leave 0xFF,
    // 0x00 and 0xAB.
    const Case cases[] = {
        {"opaque red", 255, 255, 0, 0, 0xFFFF0000u},
        {"each channel in its byte", 0x12, 0x34, 0x56, 0x78, 0x12345678u},
        {"high bits dropped", 0x1FF, 0x100, 0x2AB, 0xCD, 0xFF00ABCDu},
        {"transparent black", 0, 0, 0, 0, 0u},
    };
    for (const Case& c : cases) {
        const CColor color(c.alpha, c.red, c.green, c.blue);
        EXPECT_EQ(color.color, c.expected) << c.name;
        EXPECT_EQ(color.getAlpha(), c.alpha & 0xFF) << c.name;
        EXPECT_EQ(color.getRed(), c.red & 0xFF) << c.name;
        EXPECT_EQ(color.getGreen(), c.green & 0xFF) << c.name;
        EXPECT_EQ(color.getBlue(), c.blue & 0xFF) << c.name;
    }
}

TEST(Color, InterpolationTruncatesTowardZeroAndKeepsTheLowByte) {
    struct Case {
        const char* name;
        uint32_t self;
        uint32_t other;
        float d;
        uint32_t expected;
    };
    // Each channel is self * d + other * (1 - d), and d is not clamped. At d = 0.25 a pair of 0xFF
    // and 0x00 gives 63.75, so 0x3F, and the reverse pair gives 191.25, so 0xBF. At d = 2 the
    // value 0x80 becomes 256, whose low byte is 0.
    const Case cases[] = {
        {"d = 1 gives this colour", 0x80FF1020u, 0x00000000u, 1.0f, 0x80FF1020u},
        {"d = 0 gives the other", 0x80FF1020u, 0x11223344u, 0.0f, 0x11223344u},
        {"halfway 127.5 truncates", 0xFFFFFFFFu, 0x00000000u, 0.5f, 0x7F7F7F7Fu},
        {"254.745 truncates", 0x000000FFu, 0x00000000u, 0.999f, 0x000000FEu},
        {"per channel", 0xFF00FF00u, 0x00FF00FFu, 0.25f, 0x3FBF3FBFu},
        {"256 wraps to 0", 0x80808080u, 0x00000000u, 2.0f, 0x00000000u},
        {"-0.5 truncates to 0", 0x01010101u, 0x00000000u, -0.5f, 0x00000000u},
        {"-1 keeps its low byte", 0x01010101u, 0x00000000u, -1.0f, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CColor(c.self).getInterpolated(CColor(c.other), c.d).color, c.expected) << c.name;
    }
}

TEST(Color, ModulateTruncatesTheScaledProduct) {
    struct Case {
        const char* name;
        uint32_t a;
        uint32_t b;
        uint32_t expected;
    };
    // In the per-channel row 200 x 100 / 255 = 78.43 gives 0x4E and 100 x 75 / 255 = 29.41 gives
    // 0x1D.
    const Case cases[] = {
        {"white keeps the other", 0xFFFFFFFFu, 0x12345678u, 0x12345678u},
        {"black gives black", 0x00000000u, 0xFFFFFFFFu, 0x00000000u},
        {"128 x 128 / 255 = 64.25", 0x80808080u, 0x80808080u, 0x40404040u},
        {"per channel", 0xFFC86401u, 0x80644BFFu, 0x804E1D01u}, // 200x100, 100x75, 1x255
        {"254 x 254 / 255 = 253.0039", 0xFEFEFEFEu, 0xFEFEFEFEu, 0xFDFDFDFDu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CColor(c.a).modulate(CColor(c.b)).color, c.expected) << c.name;
        EXPECT_EQ(CColor(c.b).modulate(CColor(c.a)).color, c.expected) << c.name << " (swapped)";
    }
    // Against exact integer division over every pair of channel values.
    for (uint32_t x = 0; x < 256; ++x) {
        // Products that divide evenly are the delicate ones: 255 x 7 must give 7, and a float
        // result a hair below it would truncate to 6. One channel is enough to cover the formula.
        for (uint32_t y = 0; y < 256; ++y) {
            ASSERT_EQ(CColor(0, 0, 0, x).modulate(CColor(0, 0, 0, y)).getBlue(), x * y / 255)
                << x << " x " << y;
        }
    }
}

TEST(ColorF, FromColorScalesEachByteByOne255th) {
    const CColorF f(CColor(0xFF8040C0u));
    // The expected values repeat the multiplication by 1/255, since dividing by 255 can differ in
    // the last bit and the comparison is exact.
    EXPECT_EQ(f.a, 255.0f * (1.0f / 255.0f));
    EXPECT_EQ(f.r, 128.0f * (1.0f / 255.0f));
    EXPECT_EQ(f.g, 64.0f * (1.0f / 255.0f));
    EXPECT_EQ(f.b, 192.0f * (1.0f / 255.0f));
    EXPECT_EQ(CColorF(CColor(0u)).a, 0.0f);
}

TEST(ColorF, RoundTripKeepsEveryChannelValue) {
    // toArgb truncates, so a byte whose scaled value came back slightly under a whole number would
    // lose one. Every byte value is tried in each channel alone, then in a mixed colour.
    for (uint32_t v = 0; v < 256; ++v) {
        const CColor channels[] = {CColor(v, 0, 0, 0), CColor(0, v, 0, 0), CColor(0, 0, v, 0),
                                   CColor(0, 0, 0, v), CColor(v, 255 - v, v / 2, 255)};
        for (const CColor& c : channels) {
            ASSERT_EQ(CColorF(c).toArgb().color, c.color) << std::hex << c.color;
        }
    }
}

TEST(ColorF, ToArgbTruncatesAndKeepsTheLowByte) {
    struct Case {
        const char* name;
        float r, g, b, a;
        uint32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fields run r, g, b, a while the expected value starts with alpha. Moderate overshoot
    // wraps: 1.5 x 255 = 382.5 truncates to 382, or 0x17E, and leaves 0x7E. Values beyond the
    // integer range, and NaN, need handling before the cast, which C++ leaves undefined for them.
    const Case cases[] = {
        {"opaque white", 1, 1, 1, 1, 0xFFFFFFFFu},
        {"0.999 truncates to 254", 0.999f, 0, 0, 1, 0xFFFE0000u},
        {"channel order", 0.2f, 0.4f, 0.6f, 0.8f, 0xCC336699u},
        {"1.5 keeps the low byte of 382", 1.5f, 0, 0, 1.5f, 0x7E7E0000u},
        {"-0.5 gives -127, low byte 0x81", -0.5f, 0, 0, 0, 0x00810000u},
        {"huge and NaN stay defined", 1e30f, -1e30f, nan, 0, 0x00FF0000u},
    };
    for (const Case& c : cases) {
        CColorF f;
        f.r = c.r;
        f.g = c.g;
        f.b = c.b;
        f.a = c.a;
        EXPECT_EQ(f.toArgb().color, c.expected) << c.name;
    }
}

TEST(ColorF, ArithmeticIsChannelByChannel) {
    const CColorF red(CColor(0xFFFF0000u));
    const CColorF blue(CColor(0x800000FFu));
    const CColorF sum = red + blue;
    // Differences and sums are not clamped to 0..1: rate.r is about -2 here and sum.a about 1.5.
    const CColorF rate = (blue - red) / 0.5f;
    const CColorF half = red * 0.5f;
    EXPECT_EQ(sum.r, red.r + blue.r);
    EXPECT_EQ(sum.b, red.b + blue.b);
    EXPECT_EQ(sum.a, red.a + blue.a);
    EXPECT_EQ(rate.r, (blue.r - red.r) / 0.5f);
    EXPECT_EQ(rate.g, 0.0f);
    EXPECT_EQ(rate.b, (blue.b - red.b) / 0.5f);
    EXPECT_EQ(rate.a, (blue.a - red.a) / 0.5f);
    EXPECT_EQ(half.r, red.r * 0.5f);
    EXPECT_EQ(half.a, red.a * 0.5f);
    EXPECT_EQ(half.b, 0.0f);
}

TEST(Color, TextIsEightLowerCaseHexDigitsReadBackByParseHex) {
    struct Case {
        uint32_t color;
        const char* text;
    };
    const Case cases[] = {
        {0xFFFF0000u, "ffff0000"},
        {0x00000000u, "00000000"},
        {0x0000ABCDu, "0000abcd"},
        {0xFF0000FFu, "ff0000ff"},
    };
    for (const Case& c : cases) {
        const tov::core::CString text = CColor(c.color).toString();
        EXPECT_STREQ(text.c_str(), c.text);
        // The text has to survive values above the signed 32-bit range, such as 0xFFFF0000, so the
        // parser must yield all 32 bits.
        EXPECT_EQ(tov::core::parseHex(text.c_str()), c.color) << c.text;
    }
    EXPECT_STREQ(CColor(255, 255, 0, 0).toString().c_str(), "ffff0000");
}
