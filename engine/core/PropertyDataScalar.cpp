#include "engine/core/PropertyDataScalar.h"

#include "engine/core/MathTypes.h"
#include "engine/core/Numbers.h"
#include "engine/scene/Easing.h"

#include <cstdint>
#include <limits>

namespace tov {

namespace {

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
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : static_cast<int64_t>(std::numeric_limits<int32_t>::max());
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// Wrapping 32-bit sum and difference: the kinds' arithmetic, without signed overflow.
int32_t wrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrappingSubtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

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
    const bool chosen = t == 1.0f ? typedTarget->m_value : m_value;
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

bool CPropertyDataInt::interpolate(const IPropertyData* target, IPropertyData* out, float t) const {
    const CPropertyDataInt* typedTarget;
    CPropertyDataInt* typedOut;
    if (!castOperands(target, out, typedTarget, typedOut)) {
        return false;
    }
    const float step = static_cast<float>(wrappingSubtract(typedTarget->m_value, m_value)) * t;
    typedOut->m_value = wrappingAdd(m_value, core::truncateToInt(step));
    return true;
}

bool CPropertyDataInt::interpolateEased(const IPropertyData* target, IPropertyData* out, float t,
                                        int32_t easing, float, float) const {
    const CPropertyDataInt* typedTarget;
    CPropertyDataInt* typedOut;
    if (!castOperands(target, out, typedTarget, typedOut)) {
        return false;
    }
    const float change = static_cast<float>(wrappingSubtract(typedTarget->m_value, m_value));
    typedOut->m_value =
        core::truncateToInt(scene::applyEasing(easing, t, static_cast<float>(m_value), change));
    return true;
}

core::CString CPropertyDataFloat::toString() const {
    return core::CString(static_cast<double>(m_value));
}

void CPropertyDataFloat::fromString(const core::CString& text) {
    core::parseFloat(text.c_str(), m_value);
}

bool CPropertyDataFloat::interpolate(const IPropertyData* target, IPropertyData* out, float t) const {
    const CPropertyDataFloat* typedTarget;
    CPropertyDataFloat* typedOut;
    if (!castOperands(target, out, typedTarget, typedOut)) {
        return false;
    }
    typedOut->m_value = m_value + (typedTarget->m_value - m_value) * t;
    return true;
}

bool CPropertyDataFloat::interpolateEased(const IPropertyData* target, IPropertyData* out, float t,
                                          int32_t easing, float, float) const {
    const CPropertyDataFloat* typedTarget;
    CPropertyDataFloat* typedOut;
    if (!castOperands(target, out, typedTarget, typedOut)) {
        return false;
    }
    typedOut->m_value = scene::applyEasing(easing, t, m_value, typedTarget->m_value - m_value);
    return true;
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
