#pragma once

#include "engine/core/Color.h"
#include "engine/core/MathTypes.h"
#include "engine/core/PropertyData.h"

namespace tov {

// The text of the vector, rectangle and float-colour kinds is their components as float text
// joined by ";" ("10;20.5;0"). Reading skips every character other than '-' and the digits before
// each component (so any separator works and ".5" reads as 5); components the text lacks are 0.

// A plane vector; equality is exact.
class CPropertyDataVector2d
    : public detail::CPropertyDataValue<CPropertyDataVector2d, core::CVector2d, PROPERTY_DATA_VECTOR2D> {
public:
    static constexpr const char16_t* kTypeName = u"vector2d";
    static constexpr const char16_t* kClassName = u"CPropertyDataVector2d";
    using CPropertyDataValue::CPropertyDataValue;

    core::CString toString() const override { return m_value.toString(); }
    void fromString(const core::CString& text) override;
    void fromStringW(const core::CStringW& text) override;
    // start + (target - start) x t; true.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;
    // Each component along curve easing, x first; false and out unchanged for an unknown curve.
    bool interpolateEased(const IPropertyData* target, IPropertyData* out, float t, int32_t easing,
                          float extra1, float extra2) const override;

protected:
    ~CPropertyDataVector2d() override = default;
};

// A space vector; equal when each of the other's components lies within 1e-6 of this one's.
class CPropertyDataVector3d
    : public detail::CPropertyDataValue<CPropertyDataVector3d, core::CVector3d, PROPERTY_DATA_VECTOR3D> {
public:
    static constexpr const char16_t* kTypeName = u"vector3d";
    static constexpr const char16_t* kClassName = u"CPropertyDataVector3d";
    using CPropertyDataValue::CPropertyDataValue;

    core::CString toString() const override { return m_value.toString(); }
    void fromString(const core::CString& text) override;
    void fromStringW(const core::CStringW& text) override;
    // start + (target - start) x t; true.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;
    // Each component along curve easing, x first; false and out unchanged for an unknown curve.
    bool interpolateEased(const IPropertyData* target, IPropertyData* out, float t, int32_t easing,
                          float extra1, float extra2) const override;

protected:
    ~CPropertyDataVector3d() override = default;
};

// A float rectangle x1, y1, x2, y2 (upper-left and lower-right corners); equality is exact.
class CPropertyDataRect
    : public detail::CPropertyDataValue<CPropertyDataRect, core::CRect<float>, PROPERTY_DATA_RECT> {
public:
    static constexpr const char16_t* kTypeName = u"rect";
    static constexpr const char16_t* kClassName = u"CPropertyDataRect";
    using CPropertyDataValue::CPropertyDataValue;

    core::CString toString() const override;
    void fromString(const core::CString& text) override;
    void fromStringW(const core::CStringW& text) override;
    // Each component start + (target - start) x t; true. The easing is ignored.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;

    static bool valuesEqual(const core::CRect<float>& a, const core::CRect<float>& b);

protected:
    ~CPropertyDataRect() override = default;
};

// A 32-bit ARGB colour, as text eight lower-case hexadecimal digits, alpha first ("ff0000ff").
class CPropertyDataColor
    : public detail::CPropertyDataValue<CPropertyDataColor, video::CColor, PROPERTY_DATA_COLOR> {
public:
    static constexpr const char16_t* kTypeName = u"color";
    static constexpr const char16_t* kClassName = u"CPropertyDataColor";
    using CPropertyDataValue::CPropertyDataValue;

    core::CString toString() const override { return m_value.toString(); }
    // Hexadecimal digits up to the first other character (no "0x" or "#"); more than eight
    // significant digits give 0xffffffff.
    void fromString(const core::CString& text) override;
    // Per channel start x (1 - t) + target x t, truncated, low eight bits kept; true. The easing is
    // ignored.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;

    static bool valuesEqual(const video::CColor& a, const video::CColor& b) { return a.color == b.color; }

protected:
    ~CPropertyDataColor() override = default;
};

// A colour of four floats r, g, b, a; equality is exact.
class CPropertyDataColorf
    : public detail::CPropertyDataValue<CPropertyDataColorf, video::CColorF, PROPERTY_DATA_COLORF> {
public:
    static constexpr const char16_t* kTypeName = u"colorf";
    static constexpr const char16_t* kClassName = u"CPropertyDataColorf";
    using CPropertyDataValue::CPropertyDataValue;

    core::CString toString() const override;
    void fromString(const core::CString& text) override;
    void fromStringW(const core::CStringW& text) override;
    // Each component start x (1 - t) + target x t; true. The easing is ignored.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;

    static bool valuesEqual(const video::CColorF& a, const video::CColorF& b);

protected:
    ~CPropertyDataColorf() override = default;
};

} // namespace tov
