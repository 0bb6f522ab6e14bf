/*
 * Converts truth values, integers, floats and strings to and from text and computes values between
 * two numbers or truth values. A number's interpolation runs in one template for both types:
 * castOperands checks target and out, overloads chosen by the value's type do the arithmetic, and
 * the result goes to out through setValue. When the cast fails the methods give false before
 * writing anything. Integer text goes through a local reader that clamps, while integer arithmetic
 * between values wraps.
 */
#include "engine/core/PropertyDataScalar.h"

#include "engine/core/MathTypes.h"
#include "engine/core/Numbers.h"
#include "engine/scene/Easing.h"

#include <cstdint>
#include <limits>

namespace tov {

namespace {

// Compares with literal characters, so the result does not depend on the locale, and a negative
// char or the terminator simply counts as no space.
bool isStandardSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// The standard decimal conversion, held at the ends of the 32-bit range where the number leaves it.
int32_t readDecimal(const char* text) {
    while (isStandardSpace(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // The negative side reaches one further, 2147483648 against 2147483647; the minimum is widened
    // to 64 bits before the minus because its positive counterpart does not fit in 32.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : static_cast<int64_t>(std::numeric_limits<int32_t>::max());
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        // Clamping after each digit keeps the next multiplication far inside 64 bits however long
        // the text is. "3000000000" ends at 2147483647, and further digits leave it there.
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// The number kinds' arithmetic: integers wrap (no signed overflow), and a float step becomes an
// integer by truncation.
int32_t numberDifference(int32_t a, int32_t b) {
    // Unsigned subtraction wraps modulo 2^32 where the signed one would be undefined: 2147483647 -
    // (-1) gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

float numberDifference(float a, float b) {
    return a - b;
}

int32_t numberSum(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

float numberSum(float a, float b) {
    return a + b;
}

// Has no general body, so only the two types specialised below can be used.
template <class T> T numberFromFloat(float value);

template <> int32_t numberFromFloat<int32_t>(float value) {
    return core::truncateToInt(value);
}

template <> float numberFromFloat<float>(float value) {
    return value;
}

} // namespace

namespace detail {

template <class Derived, class T, int32_t TypeId>
bool CPropertyDataNumber<Derived, T, TypeId>::interpolate(const IPropertyData* target, IPropertyData* out,
                                                          float t) const {
    const Derived* typedTarget;
    Derived* typedOut;
    if (!Base::castOperands(target, out, typedTarget, typedOut)) {
        return false;
    }
    // Only the step is truncated, so integers lag towards the start in both directions: from 10 to
    // 15 at t = 0.5 the step 2.5 becomes 2 and gives 12, from 10 to 5 it becomes -2 and gives 8.
    const float step = static_cast<float>(numberDifference(typedTarget->getValue(), this->m_value)) * t;
    typedOut->setValue(numberSum(this->m_value, numberFromFloat<T>(step)));
    return true;
}

template <class Derived, class T, int32_t TypeId>
bool CPropertyDataNumber<Derived, T, TypeId>::interpolateEased(const IPropertyData* target,
                                                               IPropertyData* out, float t, int32_t easing,
                                                               float, float) const {
    const Derived* typedTarget;
    Derived* typedOut;
    if (!Base::castOperands(target, out, typedTarget, typedOut)) {
        return false;
    }
    const float change = static_cast<float>(numberDifference(typedTarget->getValue(), this->m_value));
    // The curve receives the start and returns the finished value, so nothing is added here and
    // truncation hits the whole value. From -10 to -5, a curve value of -7.5 becomes -7, while
    // interpolate at t = 0.5 gives -8.
    typedOut->setValue(
        numberFromFloat<T>(scene::applyEasing(easing, t, static_cast<float>(this->m_value), change)));
    return true;
}

} // namespace detail

// The template bodies above are visible in this source only and the header declares these two
// instantiations extern, so another number kind needs a line in both places.
template class detail::CPropertyDataNumber<CPropertyDataInt, int32_t, PROPERTY_DATA_INT>;
template class detail::CPropertyDataNumber<CPropertyDataFloat, float, PROPERTY_DATA_FLOAT>;

core::CString CPropertyDataBool::toString() const {
    return core::CString(m_value ? "true" : "false");
}

void CPropertyDataBool::fromString(const core::CString& text) {
    m_value = text == "true";
}

bool CPropertyDataBool::interpolate(const IPropertyData* target, IPropertyData* out, float t) const {
    const CPropertyDataBool* typedTarget;
    CPropertyDataBool* typedOut;
    if (!castOperands(target, out, typedTarget, typedOut)) {
        return false;
    }
    // An exact comparison: 0.99 and 1.5 both keep the start, unlike the string kinds, which switch
    // from 1 upwards.
    const bool chosen = t == 1.0f ? typedTarget->m_value : m_value;
    // Has to be compared before the assignment, which overwrites the old value.
    const bool changed = typedOut->m_value != chosen;
    typedOut->m_value = chosen;
    return changed;
}

core::CString CPropertyDataInt::toString() const {
    return core::CString(m_value);
}

void CPropertyDataInt::fromString(const core::CString& text) {
    m_value = readDecimal(text.c_str());
}

core::CString CPropertyDataFloat::toString() const {
    return core::CString(static_cast<double>(m_value));
}

void CPropertyDataFloat::fromString(const core::CString& text) {
    core::parseFloat(text.c_str(), m_value);
}

core::CStringW CPropertyDataString::toStringW() const {
    return core::CStringW(m_value);
}

void CPropertyDataString::fromStringW(const core::CStringW& text) {
    m_value = text;
}

core::CString CPropertyDataStringW::toString() const {
    return core::CString(m_value);
}

void CPropertyDataStringW::fromString(const core::CString& text) {
    m_value = text;
}

} // namespace tov
