/*
 * Reads numbers from text, writes times and grouped integers as text, and does 32-bit sums and
 * products that hold at the ends of the range. The readers are templates over the character type,
 * and the public char and char16_t overloads only forward to them, so both widths keep the same
 * rules. parseFloat is built from the other readers: readDigits runs once for the whole part and
 * once for the fraction, and readInt takes the exponent. The text must end with a zero character,
 * and no state is kept between calls.
 */
#include "engine/core/Numbers.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tov {
namespace core {

namespace {

// Past this the integer register could overflow on the next digit.
constexpr uint32_t kIntegerRegisterLimit = 429496719u;
// Passed as maxDigits when only a non-digit or an overflow should end the run.
constexpr uint32_t kUnlimitedDigits = 0xFFFFFFFFu;
// The scale table's reach: fraction digits beyond it are consumed and add nothing.
constexpr uint32_t kMaxFractionDigits = 16;

// 10^-n for n fraction digits; the entry for no digits is 0.
const float kFractionScale[kMaxFractionDigits + 1] = {0.0f,   1e-1f,  1e-2f,  1e-3f,  1e-4f,  1e-5f,
                                                      1e-6f,  1e-7f,  1e-8f,  1e-9f,  1e-10f, 1e-11f,
                                                      1e-12f, 1e-13f, 1e-14f, 1e-15f, 1e-16f};

// The terminating zero is not a digit, so the reading loops stop at the end of the text without
// knowing its length.
template <class C> bool isDigit(C ch) {
    return ch >= C('0') && ch <= C('9');
}

// -1 stands for anything else, the terminator included, and ends the loop in readHex. 'b' gives 1
// + 10 = 11.
template <class C> int32_t hexDigitValue(C ch) {
    if (ch >= C('0') && ch <= C('9')) {
        return static_cast<int32_t>(ch - C('0'));
    }
    if (ch >= C('A') && ch <= C('F')) {
        return static_cast<int32_t>(ch - C('A')) + 10;
    }
    if (ch >= C('a') && ch <= C('f')) {
        return static_cast<int32_t>(ch - C('a')) + 10;
    }
    return -1;
}

// A sign with no digits after it is still consumed and gives 0.
template <class C> int32_t readInt(const C* text, const C** end) {
    if (!text) {
        return 0;
    }
    const C* p = text;
    const bool negative = *p == C('-');
    if (negative || *p == C('+')) {
        ++p;
    }
    int32_t value = 0;
    while (isDigit(*p)) {
        // Worked out in 64 bits, because a value near 2147483647 times 10 does not fit int32_t.
        const int64_t next = static_cast<int64_t>(value) * 10 + (*p - C('0'));
        ++p;
        // p is already past this digit, but later ones stay unread: "99999999999" stops with end
        // at its eleventh character.
        if (next > std::numeric_limits<int32_t>::max()) {
            value = std::numeric_limits<int32_t>::max();
            break;
        }
        value = static_cast<int32_t>(next);
    }
    if (end) {
        *end = p;
    }
    // value lies between 0 and 2147483647, so the negation cannot overflow.
    return negative ? -value : value;
}

// Reads at most maxDigits digits. Every float step is its own statement so that each product
// and sum is rounded to single precision.
template <class C> float readDigits(const C* text, const C** end, uint32_t maxDigits) {
    const C* p = text;
    uint32_t consumed = 0;
    uint32_t whole = 0;
    // The limit is tested before each step, so the largest result is 429496718 * 10 + 9 =
    // 4294967189, which still fits. Digits left over go to the float loop below.
    while (consumed < maxDigits && isDigit(*p) && whole < kIntegerRegisterLimit) {
        whole = whole * 10 + static_cast<uint32_t>(*p - C('0'));
        ++p;
        ++consumed;
    }
    // Up to here the number is exact; this rounds it once, so 16777217 becomes 16777216.
    float value = static_cast<float>(whole);
    while (consumed < maxDigits && isDigit(*p)) {
        const float shifted = value * 10.0f;
        value = shifted + static_cast<float>(*p - C('0'));
        ++p;
        ++consumed;
        // Only infinity is greater than the largest float, and further digits could not change it.
        if (value > std::numeric_limits<float>::max()) {
            break;
        }
    }
    if (end) {
        *end = p;
    }
    return value;
}

// For "-12.5e2" the whole part gives 12, the fraction adds 5 * 0.1, the power of 100 makes it
// 1250, and the sign is applied last.
template <class C> const C* readFloat(const C* text, float& out) {
    out = 0.0f;
    if (!text) {
        return nullptr;
    }
    const C* p = text;
    const bool negative = *p == C('-');
    if (negative) {
        ++p;
    }
    // readDigits copies its start pointer first, so p can be both the input and the place for the
    // end. With no digits here, as in ".5", the value is 0 and p does not move.
    float value = readDigits(p, &p, kUnlimitedDigits);
    if (*p == C('.')) {
        ++p;
        const C* fractionEnd = p;
        const float fraction = readDigits(p, &fractionEnd, kMaxFractionDigits);
        // readDigits was held to kMaxFractionDigits, so the distance is between 0 and 16 and stays
        // inside the 17 entries of the table.
        const float scaled = fraction * kFractionScale[fractionEnd - p];
        value = value + scaled;
        p = fractionEnd;
        // The remaining digits are stepped over so that an exponent behind them is still found.
        while (isDigit(*p)) {
            ++p;
        }
    }
    if (*p == C('e') || *p == C('E')) {
        ++p;
        // An 'e' with no number behind it is consumed too; the exponent is then 0 and the power 1.
        const int32_t exponent = readInt(p, &p);
        const float power = static_cast<float>(std::pow(10.0, exponent));
        // A zero stays zero: an overflowing power would otherwise make it NaN.
        if (value != 0.0f) {
            value = power * value;
        }
    }
    if (negative) {
        value = -value;
    }
    out = value;
    return p;
}

template <class C> uint32_t readHex(const C* text, const C** end) {
    if (!text) {
        return 0;
    }
    const C* p = text;
    uint32_t value = 0;
    for (int32_t digit = hexDigitValue(*p); digit >= 0; digit = hexDigitValue(*p)) {
        // One more digit would push the top four bits out of value. Leading zeros do no harm:
        // "00000000A" has nine digits and gives 10.
        if (value > 0x0FFFFFFFu) {
            value = 0xFFFFFFFFu;
            break;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
        ++p;
    }
    if (end) {
        *end = p;
    }
    return value;
}

// A clock part of at least two digits.
void appendClockPart(CStringW& text, uint32_t part) {
    if (part < 10) {
        text += u"0";
    }
    text.appendUInt(part);
}

// The remainder by 60 drops whole hours: 3725000 ms gives 62 % 60 = 2 and 3725 % 60 = 5, so
// "02:05". Parts of a second are cut off, not rounded.
void appendMinutesSeconds(CStringW& text, uint32_t milliseconds) {
    appendClockPart(text, (milliseconds / 60000) % 60);
    text += u":";
    appendClockPart(text, (milliseconds / 1000) % 60);
}

} // namespace

int32_t parseInt(const char* text, const char** end) {
    return readInt(text, end);
}
int32_t parseInt(const char16_t* text, const char16_t** end) {
    return readInt(text, end);
}

float readIntegerPart(const char* text, const char** end) {
    return readDigits(text, end, kUnlimitedDigits);
}
float readIntegerPart(const char16_t* text, const char16_t** end) {
    return readDigits(text, end, kUnlimitedDigits);
}

const char* parseFloat(const char* text, float& out) {
    return readFloat(text, out);
}
const char16_t* parseFloat(const char16_t* text, float& out) {
    return readFloat(text, out);
}

uint32_t parseHex(const char* text, const char** end) {
    return readHex(text, end);
}
uint32_t parseHex(const char16_t* text, const char16_t** end) {
    return readHex(text, end);
}

CStringW formatMinutesSeconds(uint32_t milliseconds) {
    CStringW text;
    appendMinutesSeconds(text, milliseconds);
    return text;
}

CStringW formatHoursMinutesSeconds(uint32_t milliseconds) {
    CStringW text;
    // The largest uint32_t time gives 1193 here, so the text can be longer than "hh:mm:ss".
    appendClockPart(text, milliseconds / 3600000);
    text += u":";
    appendMinutesSeconds(text, milliseconds);
    return text;
}

CStringW formatDigitGroups(int32_t value, char16_t separator) {
    if (separator == 0 || (value >= -999 && value <= 999)) {
        return CStringW(value);
    }
    // Grouping works on the finished text, so INT32_MIN needs no negation, which would overflow.
    const CString decimal(value);
    const char* digits = decimal.c_str();
    CStringW text;
    if (*digits == '-') {
        text.appendChar(u'-');
        ++digits;
    }
    // Digits only: counting the sign as well would shift the groups.
    const uint32_t count = decimal.length() - static_cast<uint32_t>(digits - decimal.c_str());
    for (uint32_t i = 0; i < count; ++i) {
        // A separator goes before a digit when the digits from it to the end are a multiple of
        // three: for 1234567 at i = 1 and i = 4. The test for 0 keeps 123456 from starting with a
        // separator.
        if (i != 0 && (count - i) % 3 == 0) {
            text.appendChar(separator);
        }
        text.appendChar(static_cast<char16_t>(digits[i]));
    }
    return text;
}

namespace {

int32_t clampToInt32(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

} // namespace

int32_t addSaturated(int32_t a, int32_t b) {
    // One operand is widened before the addition, so 2147483647 + 1 is formed as 2147483648 and
    // then held at 2147483647.
    return clampToInt32(static_cast<int64_t>(a) + b);
}

int32_t multiplySaturated(int32_t a, int32_t b) {
    // Both factors fit 32 bits, so the product fits 64.
    return clampToInt32(static_cast<int64_t>(a) * b);
}

} // namespace core
} // namespace tov
