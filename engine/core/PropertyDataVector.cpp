/*
 * Gives vectors, rectangles and colours their text form, comparison and interpolation. Records of
 * floats are split into a plain array, handled component by component in shared helpers and joined
 * again, so the record template needs no knowledge of their fields. The packed colour does not use
 * these helpers: it reads hexadecimal text and leaves blending to its own class. The float colour
 * shares the text and comparison code but blends with its own weights. Interpolation starts from
 * this value and writes to out only after castOperands has accepted both operands.
 */
#include "engine/core/PropertyDataVector.h"

#include "engine/core/Numbers.h"
#include "engine/scene/Easing.h"

#include <cstdint>

namespace tov {

namespace {

// How a record of floats lines up as its components, in text order.
template <class T> struct SComponents;

// split and join must keep the same order and touch exactly kCount floats: the helpers size their
// arrays by kCount, and text, comparison and easing all rely on the order. Another record type
// needs a specialisation of its own.
template <> struct SComponents<core::CVector2d> {
    static constexpr uint32_t kCount = 2;
    static void split(const core::CVector2d& v, float* c) {
        c[0] = v.x;
        c[1] = v.y;
    }
    static core::CVector2d join(const float* c) { return core::CVector2d(c[0], c[1]); }
};

template <> struct SComponents<core::CVector3d> {
    static constexpr uint32_t kCount = 3;
    static void split(const core::CVector3d& v, float* c) {
        c[0] = v.x;
        c[1] = v.y;
        c[2] = v.z;
    }
    static core::CVector3d join(const float* c) { return core::CVector3d(c[0], c[1], c[2]); }
};

// The corner x1, y1 comes before x2, y2, which fixes the order of the four numbers in text.
template <> struct SComponents<core::CRect<float>> {
    static constexpr uint32_t kCount = 4;
    static void split(const core::CRect<float>& r, float* c) {
        c[0] = r.x1;
        c[1] = r.y1;
        c[2] = r.x2;
        c[3] = r.y2;
    }
    static core::CRect<float> join(const float* c) { return core::CRect<float>(c[0], c[1], c[2], c[3]); }
};

template <> struct SComponents<video::CColorF> {
    static constexpr uint32_t kCount = 4;
    static void split(const video::CColorF& color, float* c) {
        c[0] = color.r;
        c[1] = color.g;
        c[2] = color.b;
        c[3] = color.a;
    }
    // Sets the fields by name, so the result does not hang on the parameter order of a
    // constructor.
    static video::CColorF join(const float* c) {
        video::CColorF color;
        color.r = c[0];
        color.g = c[1];
        color.b = c[2];
        color.a = c[3];
        return color;
    }
};

// Char is deduced from the argument, so narrow and wide text share this body without a conversion
// first. The array starts uninitialised and join reads all of it, so readFloatComponents has to
// set every component, even for short text.
template <class T, class Char> T readRecord(const Char* text) {
    float c[SComponents<T>::kCount];
    core::readFloatComponents(text, c, SComponents<T>::kCount);
    return SComponents<T>::join(c);
}

template <class T> core::CString formatRecord(const T& record) {
    float c[SComponents<T>::kCount];
    SComponents<T>::split(record, c);
    return core::formatFloatComponents(c, SComponents<T>::kCount);
}

// Compares exactly, without a tolerance: 0.0 equals -0.0, and a record with a NaN component
// differs even from itself.
template <class T> bool equalRecords(const T& a, const T& b) {
    float ca[SComponents<T>::kCount];
    float cb[SComponents<T>::kCount];
    SComponents<T>::split(a, ca);
    SComponents<T>::split(b, cb);
    for (uint32_t i = 0; i < SComponents<T>::kCount; ++i) {
        if (!(ca[i] == cb[i])) {
            return false;
        }
    }
    return true;
}

// Each component through function (t, start component, target component - start component).
template <class T> T easeRecord(scene::EasingFunction function, const T& start, const T& target, float t) {
    float cs[SComponents<T>::kCount];
    float ct[SComponents<T>::kCount];
    SComponents<T>::split(start, cs);
    SComponents<T>::split(target, ct);
    for (uint32_t i = 0; i < SComponents<T>::kCount; ++i) {
        // The start component is read as an argument before its slot takes the result, so one
        // array serves for both. With t = 0.25, start 4 and target 12 the function gets (0.25, 4,
        // 8), and a linear curve gives 6.
        cs[i] = function(t, cs[i], ct[i] - cs[i]);
    }
    return SComponents<T>::join(cs);
}

} // namespace

namespace detail {

template <class Derived, class T, int32_t TypeId, bool HonoursEasing>
core::CString CPropertyDataRecord<Derived, T, TypeId, HonoursEasing>::toString() const {
    return formatRecord(this->m_value);
}

template <class Derived, class T, int32_t TypeId, bool HonoursEasing>
void CPropertyDataRecord<Derived, T, TypeId, HonoursEasing>::fromString(const core::CString& text) {
    this->m_value = readRecord<T>(text.c_str());
}

template <class Derived, class T, int32_t TypeId, bool HonoursEasing>
void CPropertyDataRecord<Derived, T, TypeId, HonoursEasing>::fromStringW(const core::CStringW& text) {
    this->m_value = readRecord<T>(text.c_str());
}

template <class Derived, class T, int32_t TypeId, bool HonoursEasing>
bool CPropertyDataRecord<Derived, T, TypeId, HonoursEasing>::interpolate(const IPropertyData* target,
                                                                         IPropertyData* out, float t) const {
    const Derived* typedTarget;
    Derived* typedOut;
    if (!Base::castOperands(target, out, typedTarget, typedOut)) {
        return false;
    }
    // The whole record is computed before setValue runs, so out may be this value or target
    // itself.
    typedOut->setValue(easeRecord(scene::easeLinear, this->m_value, typedTarget->getValue(), t));
    return true;
}

template <class Derived, class T, int32_t TypeId, bool HonoursEasing>
bool CPropertyDataRecord<Derived, T, TypeId, HonoursEasing>::interpolateEased(const IPropertyData* target,
                                                                              IPropertyData* out, float t,
                                                                              int32_t easing, float extra1,
                                                                              float extra2) const {
    // Decided at compile time by the kind's flag. Without easing the call is qualified with
    // IPropertyData, which bypasses virtual dispatch and so cannot come back to this override.
    if constexpr (!HonoursEasing) {
        return IPropertyData::interpolateEased(target, out, t, easing, extra1, extra2);
    } else {
        const Derived* typedTarget;
        Derived* typedOut;
        const scene::EasingFunction function = scene::getEasingFunction(easing);
        // A null function, like a failed cast, gives false and leaves out as it was; the number
        // kinds differ here, as they write a value whatever the curve. extra1 and extra2 play no
        // part in this branch.
        if (!Base::castOperands(target, out, typedTarget, typedOut) || function == nullptr) {
            return false;
        }
        typedOut->setValue(easeRecord(function, this->m_value, typedTarget->getValue(), t));
        return true;
    }
}

template <class Derived, class T, int32_t TypeId, bool HonoursEasing>
bool CPropertyDataRecord<Derived, T, TypeId, HonoursEasing>::valuesEqual(const T& a, const T& b) {
    return equalRecords(a, b);
}

} // namespace detail

// The member bodies exist in this source only, so each record kind has to be instantiated here.
// The last argument is HonoursEasing: true for the two vectors, false for the rectangle and the
// float colour.
template class detail::CPropertyDataRecord<CPropertyDataVector2d, core::CVector2d, PROPERTY_DATA_VECTOR2D,
                                           true>;
template class detail::CPropertyDataRecord<CPropertyDataVector3d, core::CVector3d, PROPERTY_DATA_VECTOR3D,
                                           true>;
template class detail::CPropertyDataRecord<CPropertyDataRect, core::CRect<float>, PROPERTY_DATA_RECT, false>;
// The linear interpolate instantiated here is replaced for this kind by the weighted one defined
// below.
template class detail::CPropertyDataRecord<CPropertyDataColorf, video::CColorF, PROPERTY_DATA_COLORF, false>;

void CPropertyDataColor::fromString(const core::CString& text) {
    // The text is parsed as one hexadecimal number holding the whole colour, not as a list of
    // components like the records above.
    m_value = video::CColor(core::parseHex(text.c_str()));
}

// Gives true whenever both operands are of this kind, even if out already held the resulting
// colour.
bool CPropertyDataColor::interpolate(const IPropertyData* target, IPropertyData* out, float t) const {
    const CPropertyDataColor* typedTarget;
    CPropertyDataColor* typedOut;
    if (!castOperands(target, out, typedTarget, typedOut)) {
        return false;
    }
    // The colour's blend weighs itself by its factor: target x t + start x (1 - t).
    typedOut->m_value = typedTarget->m_value.getInterpolated(m_value, t);
    return true;
}

bool CPropertyDataColorf::interpolate(const IPropertyData* target, IPropertyData* out, float t) const {
    const CPropertyDataColorf* typedTarget;
    CPropertyDataColorf* typedOut;
    if (!castOperands(target, out, typedTarget, typedOut)) {
        return false;
    }
    // Weights both ends instead of adding a scaled difference, so at t = 1 the start's weight is
    // exactly 0 and finite components land on the target without rounding.
    const float keep = 1.0f - t;
    float cs[4];
    float ct[4];
    SComponents<video::CColorF>::split(m_value, cs);
    SComponents<video::CColorF>::split(typedTarget->m_value, ct);
    for (uint32_t i = 0; i < 4; ++i) {
        // Alpha is blended like the other three. A component going from 0.2 to 0.6 at t = 0.25
        // becomes 0.2 x 0.75 + 0.6 x 0.25 = 0.3.
        cs[i] = cs[i] * keep + ct[i] * t;
    }
    typedOut->m_value = SComponents<video::CColorF>::join(cs);
    return true;
}

} // namespace tov
