#pragma once

#include "engine/core/PropertyData.h"

namespace tov {

// A truth value, "true" or "false" as text.
class CPropertyDataBool : public detail::CPropertyDataValue<CPropertyDataBool, bool, PROPERTY_DATA_BOOL> {
public:
    static constexpr const char16_t* kTypeName = u"bool";
    static constexpr const char16_t* kClassName = u"CPropertyDataBool";
    using CPropertyDataValue::CPropertyDataValue;

    core::CString toString() const override;
    // True exactly for the whole text "true" (case-sensitive); every other text gives false.
    void fromString(const core::CString& text) override;
    // out becomes target when t is exactly 1, else this value; true when out changed.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;

protected:
    ~CPropertyDataBool() override = default;
};

namespace detail {

// The number kinds' interpolation, on 32-bit arithmetic for integers (wrapping) and floats:
// start + (target - start) x t, the step truncated toward zero for an integer; eased, the value of
// curve easing with the start and the difference as floats, truncated toward zero for an integer
// (the start for an unknown curve). Both give true.
template <class Derived, class T, int32_t TypeId>
class CPropertyDataNumber : public CPropertyDataValue<Derived, T, TypeId> {
    using Base = CPropertyDataValue<Derived, T, TypeId>;

public:
    using Base::Base;

    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;
    bool interpolateEased(const IPropertyData* target, IPropertyData* out, float t, int32_t easing,
                          float extra1, float extra2) const override;

protected:
    ~CPropertyDataNumber() override = default;
};

} // namespace detail

// A 32-bit signed integer in decimal text.
class CPropertyDataInt : public detail::CPropertyDataNumber<CPropertyDataInt, int32_t, PROPERTY_DATA_INT> {
public:
    static constexpr const char16_t* kTypeName = u"int";
    static constexpr const char16_t* kClassName = u"CPropertyDataInt";
    using CPropertyDataNumber::CPropertyDataNumber;

    core::CString toString() const override;
    // White space, an optional sign and decimal digits up to the first other character; no digits
    // give 0, and numbers beyond the 32-bit range give its nearest end.
    void fromString(const core::CString& text) override;

protected:
    ~CPropertyDataInt() override = default;
};

// A 32-bit float in the engine's float text (six decimals at most, "2" for 2.0).
class CPropertyDataFloat
    : public detail::CPropertyDataNumber<CPropertyDataFloat, float, PROPERTY_DATA_FLOAT> {
public:
    static constexpr const char16_t* kTypeName = u"float";
    static constexpr const char16_t* kClassName = u"CPropertyDataFloat";
    using CPropertyDataNumber::CPropertyDataNumber;

    core::CString toString() const override;
    // The engine's float reader; text that does not start a number gives 0.
    void fromString(const core::CString& text) override;

protected:
    ~CPropertyDataFloat() override = default;
};

// A narrow string; its text form is the string itself.
class CPropertyDataString
    : public detail::CPropertyDataValue<CPropertyDataString, core::CString, PROPERTY_DATA_STRING> {
public:
    static constexpr const char16_t* kTypeName = u"string";
    static constexpr const char16_t* kClassName = u"CPropertyDataString";
    using CPropertyDataValue::CPropertyDataValue;

    core::CString toString() const override { return m_value; }
    // The string widened, each byte sign-extended.
    core::CStringW toStringW() const override;
    void fromString(const core::CString& text) override { m_value = text; }
    // Each character keeps its low byte.
    void fromStringW(const core::CStringW& text) override;
    // At t >= 1 out becomes a copy of target and the result is true; else out stays and it is false.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override {
        return takeTargetWhenReached(target, out, t);
    }

protected:
    ~CPropertyDataString() override = default;
};

// A wide string; its text form is the string itself.
class CPropertyDataStringW
    : public detail::CPropertyDataValue<CPropertyDataStringW, core::CStringW, PROPERTY_DATA_STRINGW> {
public:
    static constexpr const char16_t* kTypeName = u"stringw";
    static constexpr const char16_t* kClassName = u"CPropertyDataStringW";
    using CPropertyDataValue::CPropertyDataValue;

    // Each character keeps its low byte.
    core::CString toString() const override;
    core::CStringW toStringW() const override { return m_value; }
    // The text widened, each byte sign-extended.
    void fromString(const core::CString& text) override;
    void fromStringW(const core::CStringW& text) override { m_value = text; }
    // At t >= 1 out becomes a copy of target and the result is true; else out stays and it is false.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override {
        return takeTargetWhenReached(target, out, t);
    }

protected:
    ~CPropertyDataStringW() override = default;
};

extern template class detail::CPropertyDataNumber<CPropertyDataInt, int32_t, PROPERTY_DATA_INT>;
extern template class detail::CPropertyDataNumber<CPropertyDataFloat, float, PROPERTY_DATA_FLOAT>;

} // namespace tov
