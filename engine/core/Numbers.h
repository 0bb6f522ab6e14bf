#pragma once

#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {
namespace core {

// The engine's own number readers: locale-free, plain decimal (or hexadecimal) forms only, in
// a narrow and a wide twin with the same rules. Each reports where it stopped, so callers can
// step over a separator (as in "1;2;3") and read on, or compare the end with the text's end.

// Reads an optional '-' or '+' and decimal digits. A value past 2147483647 is held there and
// reading stops after the digit that passed it ("-2147483648" gives -2147483647). end, when
// given, receives the first character not consumed; a null text gives 0 and leaves end alone.
int32_t parseInt(const char* text, const char** end = nullptr);
int32_t parseInt(const char16_t* text, const char16_t** end = nullptr);

// Reads a run of decimal digits as a float, each digit past the integer register's reach
// added in single precision; stops after the digit that overflows to infinity. end as above;
// text must not be null.
float readIntegerPart(const char* text, const char** end = nullptr);
float readIntegerPart(const char16_t* text, const char16_t** end = nullptr);

// Reads [-]digits[.digits][(e|E)[-|+]digits] in single precision ('+' in front is refused).
// out is set to 0 first in every case and then to the value; returns the first character not
// consumed, or null for a null text. Fraction digits past the sixteenth are read but add nothing.
const char* parseFloat(const char* text, float& out);
const char16_t* parseFloat(const char16_t* text, float& out);

// Reads hexadecimal digits (0-9, A-F, a-f; no prefix). A ninth significant digit is not
// consumed and gives 0xFFFFFFFF. end as for parseInt; a null text gives 0.
uint32_t parseHex(const char* text, const char** end = nullptr);
uint32_t parseHex(const char16_t* text, const char16_t** end = nullptr);

// Clock text "mm:ss" of a time in milliseconds; minutes wrap at 60.
CStringW formatMinutesSeconds(uint32_t milliseconds);
// Clock text "hh:mm:ss" of a time in milliseconds; hours do not wrap (at least two digits).
CStringW formatHoursMinutesSeconds(uint32_t milliseconds);
// Decimal text with separator between groups of three digits ("1,234,567"); values from -999
// to 999, or a separator of 0, give the plain decimal text.
CStringW formatDigitGroups(int32_t value, char16_t separator);

// a + b held at INT32_MIN or INT32_MAX where the sum passes them (signed overflow is undefined).
int32_t addSaturated(int32_t a, int32_t b);
// a x b held at INT32_MIN or INT32_MAX where the product passes them.
int32_t multiplySaturated(int32_t a, int32_t b);

} // namespace core
} // namespace tov
