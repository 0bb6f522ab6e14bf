/*
 * Number parsing, number formatting and saturating arithmetic are held to exact results. Most
 * parser tests run one text through the narrow and the wide overload and require the same value
 * and the same count of characters read. Float results are mostly compared by their bits, because
 * the expected values include the rounding of each intermediate step. Fixed tables cover the
 * limits, while seeded random texts compare the float parser with a reference computation and
 * check that the parsers stay within their input.
 */
#include "engine/core/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using tov::core::CStringW;

namespace {

// Converts one char to one char16_t without decoding, so an offset in the wide text means the same
// position as in the narrow one.
std::u16string widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}
// Takes the length from the string object instead of stopping at a terminator, so a wrong stored
// length shows up as a mismatch.
std::u16string text(const CStringW& s) {
    return std::u16string(s.c_str(), s.length());
}

uint32_t bitsOf(float value) {
    // Copying the bytes is the well-defined way to see a float's representation; reading it
    // through a cast pointer would break the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Values compared bit for bit, so -0 differs from 0 and the rounding of every step shows.
::testing::AssertionResult sameFloat(float actual, float expected) {
    // Unlike ==, this test also accepts a NaN when both sides hold the same bits.
    if (bitsOf(actual) == bitsOf(expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << std::hexfloat << "got " << actual << " (0x" << std::hex << bitsOf(actual) << "), expected "
           << expected << " (0x" << bitsOf(expected) << ")";
}

const float kInfinity = std::numeric_limits<float>::infinity();

// The same text through the narrow and the wide twin: value and end offset must agree.
struct IntCase {
    std::string text;
    int32_t value;
    // Characters consumed from the start of the text, a leading sign included.
    ptrdiff_t end;
};

// Serves both the full float parser and the reader of the integer part.
struct FloatCase {
    std::string text;
    float value;
    ptrdiff_t end;
};

struct HexCase {
    std::string text;
    uint32_t value;
    ptrdiff_t end;
};

} // namespace

TEST(Numbers, ParseIntClampsAndReportsTheEnd) {
    // The magnitude is clamped to 2147483647 on both sides of zero, so "-2147483648" gives
    // -2147483647. Digits beyond the limit are still consumed: "214748364700" ends at 12
    // characters less the none left over.
    const IntCase cases[] = {
        {"42abc", 42, 2},
        {"+7", 7, 2},
        {"-", 0, 1},
        {"-12;3", -12, 3},
        {"", 0, 0},
        {"abc", 0, 0},
        {"007", 7, 3},
        {"2147483647", 2147483647, 10},
        {"2147483648", 2147483647, 10},
        {"21474836470", 2147483647, 11},
        {"214748364700", 2147483647, 11},
        {"9999999999", 2147483647, 10},
        {"-2147483648", -2147483647, 11},
        {"--1", 0, 1},
        {"+-1", 0, 1},
        {" 1", 0, 0},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const char* end = nullptr;
        EXPECT_EQ(tov::core::parseInt(c.text.c_str(), &end), c.value);
        EXPECT_EQ(end - c.text.c_str(), c.end);
        // The end position is optional, and leaving it out must not change the value.
        EXPECT_EQ(tov::core::parseInt(c.text.c_str()), c.value) << "without an end position";
        const std::u16string wide = widen(c.text);
        const char16_t* wideEnd = nullptr;
        EXPECT_EQ(tov::core::parseInt(wide.c_str(), &wideEnd), c.value);
        EXPECT_EQ(wideEnd - wide.c_str(), c.end);
    }
}

TEST(Numbers, ParseFloatFollowsTheSinglePrecisionSteps) {
    // A leading '+' is refused, yet one is accepted in an exponent, and a bare "1e" consumes the
    // 'e'. For "12345678901", the first ten digits become 1234567936 as a float; times ten is
    // 12345679360, halfway between two floats, and the tie goes to 12345679872 although
    // 12345678848 is nearer the text. A zero mantissa stays zero under "e400", where zero times
    // infinity would be NaN. Once the value is infinite, no further digit is read, so the extra
    // '5' leaves the end at 40.
    const FloatCase cases[] = {
        {"3.25", 3.25f, 4},
        {".5", 0.5f, 2},
        {"-0", -0.0f, 2},
        {"+1", 0.0f, 0},
        {"1e3", 1000.0f, 3},
        {"2.5E-1", 0.25f, 6},
        {"1e", 1.0f, 2},
        {"1e+2", 100.0f, 4},
        {"4294967295", 4294967296.0f, 10},
        {"123456789.0", 123456792.0f, 11},
        // Digits past the integer register round at each step, away from the nearest float.
        {"12345678901", 12345679872.0f, 11},
        {"60430591129", 60430589952.0f, 11},
        {"1;2;3", 1.0f, 1},
        {"-12.75;", -12.75f, 6},
        {"-", -0.0f, 1},
        {"", 0.0f, 0},
        {"abc", 0.0f, 0},
        {".", 0.0f, 1},
        {"5.", 5.0f, 2},
        {"1.e2", 100.0f, 4},
        {"0.1", 0.1f, 3},
        {"1e39", kInfinity, 4},
        {"-1e39", -kInfinity, 5},
        {"1e-50", 0.0f, 5},
        {"0e400", 0.0f, 5},
        {"-0e400", -0.0f, 6},
        {"1" + std::string(39, '0'), kInfinity, 40},
        {"1" + std::string(39, '0') + "5", kInfinity, 40},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        // Starts at a value no case expects, so a parser that leaves the result unwritten for ""
        // or "abc" fails.
        float value = 7.0f;
        const char* end = tov::core::parseFloat(c.text.c_str(), value);
        EXPECT_TRUE(sameFloat(value, c.value));
        EXPECT_EQ(end - c.text.c_str(), c.end);
        const std::u16string wide = widen(c.text);
        float wideValue = 7.0f;
        const char16_t* wideEnd = tov::core::parseFloat(wide.c_str(), wideValue);
        EXPECT_TRUE(sameFloat(wideValue, c.value));
        EXPECT_EQ(wideEnd - wide.c_str(), c.end);
    }
}

TEST(Numbers, ParseFloatReadsLongFractionsWithoutAddingPastSixteenDigits) {
    const std::string sixteen = "0.1234567890123456";
    // Four more digits must move the end from 18 to 22 while the value keeps the same bits.
    const std::string twenty = sixteen + "7890";
    float expected = 0.0f;
    float value = 0.0f;
    ASSERT_EQ(tov::core::parseFloat(sixteen.c_str(), expected) - sixteen.c_str(), 18);
    EXPECT_EQ(tov::core::parseFloat(twenty.c_str(), value) - twenty.c_str(), 22) << "every digit consumed";
    EXPECT_TRUE(sameFloat(value, expected));

    // Three hundred fraction digits would need a scale of 10^300, far outside float range, so the
    // result must stay finite and near 3. The end is 302, just before the ';'.
    const std::string many = "2." + std::string(300, '9') + ";";
    EXPECT_EQ(tov::core::parseFloat(many.c_str(), value) - many.c_str(), 302);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_NEAR(value, 3.0f, 1e-6f);
}

TEST(Numbers, ParseFloatMatchesAReferenceComputation) {
    // 10^-n as the single-precision constants nearest to it.
    const float scale[] = {0.0f, 1e-1f, 1e-2f, 1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f};
    const uint32_t seed = 1102;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Produces the digit text and its integer value together. With at most eight digits the value
    // is at most 99999999, which fits 32 bits; a count of zero gives an empty text and 0.
    auto digits = [&random](uint32_t count, uint32_t& value) {
        std::string out;
        value = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t d = random() % 10;
            out += static_cast<char>('0' + d);
            value = value * 10 + d;
        }
        return out;
    };
    for (int round = 0; round < 5000; ++round) {
        const bool negative = random() % 2 == 0;
        uint32_t whole = 0;
        uint32_t fraction = 0;
        const std::string wholeText = digits(random() % 9, whole);
        const uint32_t fractionDigits = random() % 9;
        const std::string fractionText = digits(fractionDigits, fraction);
        const bool exponentPresent = random() % 4 == 0;
        // The cast comes before the subtraction, which would wrap below zero in unsigned
        // arithmetic. The range is -10 to 10, and a number is drawn even when the exponent goes
        // unused.
        const int32_t exponent = static_cast<int32_t>(random() % 21) - 10;
        // Both digit runs can be empty, leaving "." or "-.", which must parse as a zero with the
        // matching sign.
        std::string input = (negative ? "-" : "") + wholeText + "." + fractionText;
        if (exponentPresent) {
            input += "e" + std::to_string(exponent);
        }

        // Whole part (at most 8 digits) fits the integer register; each step rounds to float.
        float expected = static_cast<float>(whole);
        // For "12.5e2" the fraction is 5 * 0.1f = 0.5, the sum 12.5 and the scaled result 1250.
        // Without fraction digits the scale is 0 and nothing is added.
        const float scaled = static_cast<float>(fraction) * scale[fractionDigits];
        expected = expected + scaled;
        if (exponentPresent && expected != 0.0f) {
            const float power = static_cast<float>(std::pow(10.0, exponent));
            expected = power * expected;
        }
        // The sign is applied last, so a negative zero input gives -0, which the bit comparison
        // tells apart from 0.
        if (negative) {
            expected = -expected;
        }

        float value = 0.0f;
        const char* end = tov::core::parseFloat(input.c_str(), value);
        ASSERT_EQ(end - input.c_str(), static_cast<ptrdiff_t>(input.size())) << input;
        ASSERT_TRUE(sameFloat(value, expected)) << input;
        // And the steps stay close to the correctly rounded value.
        const double exact = std::strtod(input.c_str(), nullptr);
        // The distance from the rounded magnitude to the next float above it; the limit below
        // allows four such steps.
        const double ulp = std::nextafter(std::fabs(static_cast<float>(exact)), kInfinity) -
                           std::fabs(static_cast<float>(exact));
        ASSERT_LE(std::fabs(value - exact), 4.0 * ulp + 1e-45) << input;
    }
}

TEST(Numbers, IntegerPartReader) {
    // This reader takes digits alone. "98765432109" shows the stepwise rounding: 987654321 becomes
    // 987654336, the next digit gives 9876543488, and ten times that is a tie which goes up to
    // 98765438976. An empty text gives 0 with the end at the start, and digits after the value
    // turns infinite stay unread.
    const FloatCase cases[] = {
        {"123", 123.0f, 3},
        {"", 0.0f, 0},
        {"007x", 7.0f, 3},
        {"429496719", 429496704.0f, 9},
        {"4294967295", 4294967296.0f, 10},
        {"98765432109", 98765438976.0f, 11},
        {"952403358683", 952403361792.0f, 12},
        {"1" + std::string(39, '0'), kInfinity, 40},
        {"1" + std::string(39, '0') + "123", kInfinity, 40},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const char* end = nullptr;
        const float value = tov::core::readIntegerPart(c.text.c_str(), &end);
        EXPECT_EQ(end - c.text.c_str(), c.end);
        EXPECT_TRUE(sameFloat(value, c.value));
        const std::u16string wide = widen(c.text);
        const char16_t* wideEnd = nullptr;
        EXPECT_TRUE(sameFloat(tov::core::readIntegerPart(wide.c_str(), &wideEnd), value));
        EXPECT_EQ(wideEnd - wide.c_str(), c.end);
    }
    // The largest finite run: every float step rounds, so only nearness to 1e38 is certain.
    const std::string large = "1" + std::string(38, '0');
    const char* end = nullptr;
    const float value = tov::core::readIntegerPart(large.c_str(), &end);
    EXPECT_EQ(end - large.c_str(), 39);
    EXPECT_TRUE(std::isfinite(value));
    // The tolerance is about a hundred float steps at this size.
    EXPECT_NEAR(value, 1e38f, 1e33f);
}

TEST(Numbers, ParseHexHoldsEightSignificantDigits) {
    // Leading zeros are consumed without counting towards the eight digits, so "0FFFFFFFF" ends at
    // 9. A ninth significant digit turns the result into 0xFFFFFFFF and stays unread, which is why
    // "123456789" ends at 8. There is no "0x" prefix: "0x10" reads the zero and stops at the 'x'.
    const HexCase cases[] = {
        {"ff00FF", 0x00FF00FFu, 6},
        {"123456789", 0xFFFFFFFFu, 8},
        {"FFFFFFFF", 0xFFFFFFFFu, 8},
        {"0FFFFFFFF", 0xFFFFFFFFu, 9},
        {"000000001", 1u, 9},
        {"1g", 1u, 1},
        {"xyz", 0u, 0},
        {"", 0u, 0},
        {"deadBEEF;", 0xDEADBEEFu, 8},
        {"0x10", 0u, 1},
        {"10000000A", 0xFFFFFFFFu, 8},
    };
    for (const HexCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const char* end = nullptr;
        EXPECT_EQ(tov::core::parseHex(c.text.c_str(), &end), c.value);
        EXPECT_EQ(end - c.text.c_str(), c.end);
        const std::u16string wide = widen(c.text);
        const char16_t* wideEnd = nullptr;
        EXPECT_EQ(tov::core::parseHex(wide.c_str(), &wideEnd), c.value);
        EXPECT_EQ(wideEnd - wide.c_str(), c.end);
    }
}

TEST(Numbers, WideParsersDoNotReadTheLowByteAlone) {
    // Each first character looks like, or has the low byte of, a digit, '.' or 'A', and is none of them.
    const std::u16string lookalikes[] = {u"\u0135", u"\uFF15", u"\u0141", u"\uFF21", u"\u012E5"};
    for (const std::u16string& t : lookalikes) {
        SCOPED_TRACE(std::to_string(static_cast<unsigned>(t[0])));
        const char16_t* end = nullptr;
        EXPECT_EQ(tov::core::parseInt(t.c_str(), &end), 0);
        EXPECT_EQ(end, t.c_str());
        EXPECT_EQ(tov::core::parseHex(t.c_str(), &end), 0u);
        EXPECT_EQ(end, t.c_str());
        float value = 1.0f;
        EXPECT_EQ(tov::core::parseFloat(t.c_str(), value), t.c_str());
        EXPECT_TRUE(sameFloat(value, 0.0f));
    }
    float value = 0.0f;
    // U+0165 has the low byte of 'e', so a parser that narrowed characters would read 2e3 and
    // return 2000.
    const std::u16string exponent = u"2\u0165"
                                    u"3";
    EXPECT_EQ(tov::core::parseFloat(exponent.c_str(), value) - exponent.c_str(), 1);
    EXPECT_TRUE(sameFloat(value, 2.0f));
}

TEST(Numbers, NullTextsGiveZeroAndLeaveTheEndAlone) {
    const char sentinel[] = "x";
    const char* end = sentinel;
    // The cast selects the overload, as a plain nullptr would fit the narrow and the wide version
    // equally.
    EXPECT_EQ(tov::core::parseInt(static_cast<const char*>(nullptr), &end), 0);
    EXPECT_EQ(end, sentinel);
    EXPECT_EQ(tov::core::parseHex(static_cast<const char*>(nullptr), &end), 0u);
    EXPECT_EQ(end, sentinel);
    float value = 5.0f;
    EXPECT_EQ(tov::core::parseFloat(static_cast<const char*>(nullptr), value), nullptr);
    EXPECT_TRUE(sameFloat(value, 0.0f)) << "the out value is cleared first";

    const char16_t wideSentinel[] = u"x";
    const char16_t* wideEnd = wideSentinel;
    EXPECT_EQ(tov::core::parseInt(static_cast<const char16_t*>(nullptr), &wideEnd), 0);
    EXPECT_EQ(tov::core::parseHex(static_cast<const char16_t*>(nullptr), &wideEnd), 0u);
    EXPECT_EQ(wideEnd, wideSentinel);
    // Set again because the narrow call has already cleared it, and a zero left over would hide a
    // wide version that writes nothing.
    value = 5.0f;
    EXPECT_EQ(tov::core::parseFloat(static_cast<const char16_t*>(nullptr), value), nullptr);
    EXPECT_TRUE(sameFloat(value, 0.0f));
}

TEST(Numbers, ParsersStayInsideAnyText) {
    const uint32_t seed = 77;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const char alphabet[] = "0123456789+-.eE;xaF \xE9";
    // Leaves out the terminating zero, which would otherwise cut some texts short.
    const uint32_t alphabetSize = sizeof alphabet - 1;
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        for (uint32_t n = random() % 25; n > 0; --n) {
            input += alphabet[random() % alphabetSize];
        }
        // About one text in eight gets a run of up to 59 nines, long enough to reach the integer
        // limits and float infinity.
        if (random() % 8 == 0) {
            input += std::string(random() % 60, '9');
        }
        const std::u16string wide = widen(input);
        const char* first = input.c_str();
        // Points at the terminator, the furthest position an end may have.
        const char* last = first + input.size();
        const char16_t* wideFirst = wide.c_str();
        SCOPED_TRACE("\"" + input + "\"");

        const char* end = nullptr;
        const char16_t* wideEnd = nullptr;
        const int32_t integer = tov::core::parseInt(first, &end);
        ASSERT_TRUE(end >= first && end <= last);
        ASSERT_EQ(tov::core::parseInt(wideFirst, &wideEnd), integer);
        ASSERT_EQ(wideEnd - wideFirst, end - first);

        const uint32_t hex = tov::core::parseHex(first, &end);
        ASSERT_TRUE(end >= first && end <= last);
        ASSERT_EQ(tov::core::parseHex(wideFirst, &wideEnd), hex);
        ASSERT_EQ(wideEnd - wideFirst, end - first);

        float value = 0.0f;
        float wideValue = 0.0f;
        end = tov::core::parseFloat(first, value);
        ASSERT_TRUE(end >= first && end <= last);
        // Infinity is an acceptable result here, but NaN is not, whatever mix of zeros and huge
        // exponents turns up.
        ASSERT_FALSE(std::isnan(value));
        wideEnd = tov::core::parseFloat(wideFirst, wideValue);
        ASSERT_TRUE(sameFloat(wideValue, value));
        ASSERT_EQ(wideEnd - wideFirst, end - first);
    }
}

TEST(Numbers, ClockTexts) {
    struct Case {
        uint32_t milliseconds;
        const char16_t* minutesSeconds;
        const char16_t* hoursMinutesSeconds;
    };
    // Milliseconds are cut off, not rounded: 59999 shows 59 seconds. The short form drops whole
    // hours, so 3600000 shows "00:00". Hours grow past two digits when needed: 4294967295 ms is
    // 4294967 s, which is 1193 hours and 167 seconds, or 2:47.
    const Case cases[] = {
        {0, u"00:00", u"00:00:00"},
        {59999, u"00:59", u"00:00:59"},
        {65000, u"01:05", u"00:01:05"},
        {599999, u"09:59", u"00:09:59"},
        {600000, u"10:00", u"00:10:00"},
        {3599999, u"59:59", u"00:59:59"},
        {3600000, u"00:00", u"01:00:00"},
        {36000000, u"00:00", u"10:00:00"},
        {4294967295u, u"02:47", u"1193:02:47"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.milliseconds) + " ms");
        EXPECT_EQ(text(tov::core::formatMinutesSeconds(c.milliseconds)), c.minutesSeconds);
        EXPECT_EQ(text(tov::core::formatHoursMinutesSeconds(c.milliseconds)), c.hoursMinutesSeconds);
    }
}

TEST(Numbers, DigitGroups) {
    struct Case {
        int32_t value;
        char16_t separator;
        const char16_t* expected;
    };
    // A separator of 0 turns grouping off. No separator may follow the sign directly, as -999 and
    // -12345 show, and INT32_MIN matters because its magnitude does not fit a signed 32-bit
    // integer.
    const Case cases[] = {
        {1234567, u',', u"1,234,567"},
        {999, u',', u"999"},
        {-999, u',', u"-999"},
        {0, u',', u"0"},
        {1000, u',', u"1,000"},
        {-1000, u',', u"-1,000"},
        {100000, u'.', u"100.000"},
        {-12345, u'\u2009', u"-12\u2009345"},
        {1234567, 0, u"1234567"},
        {-1234567, 0, u"-1234567"},
        {INT32_MIN, u',', u"-2,147,483,648"},
        {INT32_MAX, u' ', u"2 147 483 647"},
    };
    for (const Case& c : cases) {
        // The separator is printed as its character code, 44 for a comma.
        SCOPED_TRACE(std::to_string(c.value) + " with " + std::to_string(c.separator));
        EXPECT_EQ(text(tov::core::formatDigitGroups(c.value, c.separator)), c.expected);
    }
}

TEST(Numbers, SaturatedSumsHoldAtTheLimits) {
    struct Case {
        int32_t a;
        int32_t b;
        int32_t expected;
    };
    // Opposite limits add up to -1 without clamping, and INT32_MAX - 1 plus 1 reaches the limit
    // exactly.
    const Case cases[] = {
        {2, 3, 5},
        {-2, -3, -5},
        {INT32_MAX, 1, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, -1, INT32_MIN},
        {INT32_MIN, INT32_MIN, INT32_MIN},
        {INT32_MAX, INT32_MIN, -1},
        {INT32_MAX - 1, 1, INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tov::core::addSaturated(c.a, c.b), c.expected) << c.a << " + " << c.b;
        // Swapping the operands must not change the result, so a check that looks at the sign of
        // one operand alone would fail.
        EXPECT_EQ(tov::core::addSaturated(c.b, c.a), c.expected) << c.b << " + " << c.a;
    }
}

TEST(Numbers, SaturatedProductsHoldAtTheLimits) {
    struct Case {
        int32_t a;
        int32_t b;
        int32_t expected;
    };
    // INT32_MAX / 5 + 1 is 429496730, and five times that is 2147483650, just 3 above the limit.
    // INT32_MIN times -1 is one above INT32_MAX and clamps to it. The product of -65536 and 65536
    // is -2^32, whose low 32 bits are zero, so a wrapped result would be 0 instead of INT32_MIN.
    const Case cases[] = {
        {4, 5, 20},
        {-4, 5, -20},
        {0, INT32_MIN, 0},
        {INT32_MAX, 1, INT32_MAX},
        {INT32_MAX / 5 + 1, 5, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, -1, INT32_MAX},
        {INT32_MIN, 2, INT32_MIN},
        {-65536, 65536, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tov::core::multiplySaturated(c.a, c.b), c.expected) << c.a << " x " << c.b;
        EXPECT_EQ(tov::core::multiplySaturated(c.b, c.a), c.expected) << c.b << " x " << c.a;
    }
}
