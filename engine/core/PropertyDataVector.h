#pragma once

#include "engine/core/Color.h"
#include "engine/core/MathTypes.h"
#include "engine/core/PropertyData.h"

namespace tov {

namespace detail {

// The kinds whose value is a small record of floats (vectors, rectangle, float colour). Their text is
// the components as float text joined by ";" ("10;20.5;0"); reading skips every character other than
// '-' and the digits before each component (so any separator works and ".5" reads as 5), on the
// text's own width, and components the text lacks are 0. Equality is exact per component.
template <class Derived, class T, int32_t TypeId, bool HonoursEasing>
class CPropertyDataRecord : public CPropertyDataValue<Derived, T, TypeId> {
    using Base = CPropertyDataValue<Derived, T, TypeId>;

public:
    using Base::Base;

    core::CString toString() const override;
    void fromString(const core::CString& text) override;
    void fromStringW(const core::CStringW& text) override;
    // Each component start + (target - start) x t; true.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;
    // With HonoursEasing, each component along curve easing in text order (false and out unchanged
    // for an unknown curve); otherwise the interface's rule (the easing is ignored).
    bool interpolateEased(const IPropertyData* target, IPropertyData* out, float t, int32_t easing,
                          float extra1, float extra2) const override;

    static bool valuesEqual(const T& a, const T& b);

protected:
    ~CPropertyDataRecord() override = default;
};

} // namespace detail

// A plane vector x, y.
class CPropertyDataVector2d : public detail::CPropertyDataRecord<CPropertyDataVector2d, core::CVector2d,
                                                                 PROPERTY_DATA_VECTOR2D, true> {
public:
    static constexpr const char16_t* kTypeName = u"vector2d";
    static constexpr const char16_t* kClassName = u"CPropertyDataVector2d";
    using CPropertyDataRecord::CPropertyDataRecord;

protected:
    ~CPropertyDataVector2d() override = default;
};

// A space vector x, y, z; equal when each of the other's components lies within 1e-6 of this one's.
class CPropertyDataVector3d : public detail::CPropertyDataRecord<CPropertyDataVector3d, core::CVector3d,
                                                                 PROPERTY_DATA_VECTOR3D, true> {
public:
    static constexpr const char16_t* kTypeName = u"vector3d";
    static constexpr const char16_t* kClassName = u"CPropertyDataVector3d";
    using CPropertyDataRecord::CPropertyDataRecord;

    static bool valuesEqual(const core::CVector3d& a, const core::CVector3d& b) { return a == b; }

protected:
    ~CPropertyDataVector3d() override = default;
};

// A float rectangle x1, y1, x2, y2 (upper-left and lower-right corners).
class CPropertyDataRect
    : public detail::CPropertyDataRecord<CPropertyDataRect, core::CRect<float>, PROPERTY_DATA_RECT, false> {
public:
    static constexpr const char16_t* kTypeName = u"rect";
    static constexpr const char16_t* kClassName = u"CPropertyDataRect";
    using CPropertyDataRecord::CPropertyDataRecord;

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

// A colour of four floats r, g, b, a.
class CPropertyDataColorf
    : public detail::CPropertyDataRecord<CPropertyDataColorf, video::CColorF, PROPERTY_DATA_COLORF, false> {
public:
    static constexpr const char16_t* kTypeName = u"colorf";
    static constexpr const char16_t* kClassName = u"CPropertyDataColorf";
    using CPropertyDataRecord::CPropertyDataRecord;

    // Each component start x (1 - t) + target x t; true. The easing is ignored.
    bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const override;

protected:
    ~CPropertyDataColorf() override = default;
};

extern template class detail::CPropertyDataRecord<CPropertyDataVector2d, core::CVector2d,
                                                  PROPERTY_DATA_VECTOR2D, true>;
extern template class detail::CPropertyDataRecord<CPropertyDataVector3d, core::CVector3d,
                                                  PROPERTY_DATA_VECTOR3D, true>;
extern template class detail::CPropertyDataRecord<CPropertyDataRect, core::CRect<float>, PROPERTY_DATA_RECT,
                                                  false>;
extern template class detail::CPropertyDataRecord<CPropertyDataColorf, video::CColorF, PROPERTY_DATA_COLORF,
                                                  false>;

} // namespace tov
