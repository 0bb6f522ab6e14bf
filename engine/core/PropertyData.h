#pragma once

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/Map.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Name.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {

namespace content {
class CContentManager;
} // namespace content
namespace io {
class IXmlReader;
class IXmlWriter;
} // namespace io

// Type ids of the property kinds; 0 is the interface itself.
enum EPropertyDataType : int32_t {
    PROPERTY_DATA_NONE = 0,
    PROPERTY_DATA_INT = 1,
    PROPERTY_DATA_BOOL = 2,
    PROPERTY_DATA_FLOAT = 3,
    PROPERTY_DATA_COLOR = 4,
    PROPERTY_DATA_COLORF = 5,
    PROPERTY_DATA_VECTOR2D = 6,
    PROPERTY_DATA_VECTOR3D = 7,
    PROPERTY_DATA_RECT = 8,
    PROPERTY_DATA_STRING = 9,
    PROPERTY_DATA_STRINGW = 10,
    PROPERTY_DATA_STRINGW_ARRAY = 11,
    PROPERTY_DATA_PROPERTIES = 12,
    PROPERTY_DATA_ATLAS_TEXTURE = 13,
    PROPERTY_DATA_FONT = 14,
    PROPERTY_DATA_SOUND = 15,
};

// One typed value of the property system: reference counted (count 1 when made), with a kind (type
// id and type name), narrow and wide text forms, equality and interpolation toward another value of
// its kind. Operations that take a second or third value do nothing and give false when one of them
// is not of this value's kind.
class IPropertyData : public IReferenceCounted {
public:
    // The interface's type id, 0 (for castTo).
    static constexpr int32_t getStaticTypeId() { return PROPERTY_DATA_NONE; }

    // The kind's name in files and in the factory ("none" for the interface); static storage.
    virtual const core::CStringW& getTypeName() const;
    // The class's name ("IPropertyData" for the interface); static storage.
    virtual const core::CStringW& getClassName() const;
    // The kind's type id (EPropertyDataType).
    virtual int32_t getTypeId() const;
    // True for the kind's own id and for 0.
    virtual bool isKindOf(int32_t typeId) const;
    // A new value (count 1, the caller's) equal to this one.
    virtual IPropertyData* clone() const = 0;
    // The wide text form; the interface's widens toString.
    virtual core::CStringW toStringW() const;
    // The narrow text form.
    virtual core::CString toString() const = 0;
    // Sets the value from narrow text; text that does not parse gives the kind's parse result.
    virtual void fromString(const core::CString& text) = 0;
    // Sets the value from wide text; the interface's narrows the text and calls fromString.
    virtual void fromStringW(const core::CStringW& text);
    // True when other is of this kind and holds an equal value.
    virtual bool equals(const IPropertyData* other) const = 0;
    // Interpolation along easing curve easing (0 to 30); the two further floats are read by no kind.
    // The interface's ignores the easing and calls interpolate.
    virtual bool interpolateEased(const IPropertyData* target, IPropertyData* out, float t, int32_t easing,
                                  float extra1, float extra2) const;
    // Writes into out the value a fraction t (not clamped) of the way from this value toward target;
    // true when the caller should apply out.
    virtual bool interpolate(const IPropertyData* target, IPropertyData* out, float t) const = 0;
    // Called once per pair of consecutive key values before an animation runs; the interface's does
    // nothing.
    virtual void prepareInterpolation(const IPropertyData* target);
    // Reads the value from the element the reader stands on: the interface's takes its "Value"
    // attribute (empty when absent) through fromStringW and does not move the reader. Nothing for a
    // null reader.
    virtual void loadFromXml(io::IXmlReader* reader);
    // Writes the value as one element named by the type name: the interface's writes an empty element
    // with the attributes "Name" (name widened) and "Value" (toStringW). Nothing for a null writer.
    virtual void saveToXml(io::IXmlWriter* writer, const core::CString& name) const;

protected:
    ~IPropertyData() override = default;
};

// Holds one reference to a property value, or nothing.
class CPropertyDataPtr {
public:
    CPropertyDataPtr() = default;
    // Takes over the caller's reference to value (none is added); null gives an empty holder.
    explicit CPropertyDataPtr(IPropertyData* value) : m_value(value) {}
    // Adds a reference to the other's value.
    CPropertyDataPtr(const CPropertyDataPtr& other);
    // Releases the held value.
    ~CPropertyDataPtr();
    // Adds a reference to the other's value, then releases the old one; the same value is a no-op.
    CPropertyDataPtr& operator=(const CPropertyDataPtr& other);

    // The held value (no reference added), or null.
    IPropertyData* get() const { return m_value; }
    // The held value; the holder must not be empty.
    IPropertyData* operator->() const { return m_value; }
    // True when no value is held.
    bool empty() const { return m_value == nullptr; }

    // A holder of a copy of the held value, or an empty holder.
    CPropertyDataPtr clone() const;
    // The held value's text forms; empty for an empty holder.
    core::CString toString() const;
    core::CStringW toStringW() const;
    // Forwarded to the held value; false without doing anything when this, target or out is empty.
    bool interpolate(const CPropertyDataPtr& target, const CPropertyDataPtr& out, float t) const;
    bool interpolateEased(const CPropertyDataPtr& target, const CPropertyDataPtr& out, float t,
                          int32_t easing, float extra1, float extra2) const;
    // Forwarded to the held value; false without doing anything when this or target is empty.
    bool prepareInterpolation(const CPropertyDataPtr& target) const;

private:
    IPropertyData* m_value = nullptr;
};

// Makes a new value of one kind with its default (count 1, the caller's). owner is the content
// manager of the property set being read (may be null).
using PropertyDataCreator = IPropertyData* (*)(content::CContentManager* owner);

// The registry of property kinds by type name: reference counted; the engine services own it.
class CPropertyDataFactory : public IReferenceCounted {
public:
    // Registers the engine's kinds.
    CPropertyDataFactory();

    // Registers creator under the exact type name; a name already registered keeps its first creator,
    // and a null creator is ignored.
    void registerType(const core::CStringW& typeName, PropertyDataCreator creator);
    // A new value (count 1, the caller's) of the kind registered under exactly typeName; null when
    // none is (names are case-sensitive).
    IPropertyData* create(const core::CStringW& typeName, content::CContentManager* owner);

protected:
    ~CPropertyDataFactory() override = default;

private:
    core::CMap<core::CStringW, PropertyDataCreator> m_creators;
};

// Typed reads of a holder: the held value when it is of that kind, else the kind's default (false,
// 0, colour 0, zero vector). No value is converted into another kind.
bool getPropertyBool(const CPropertyDataPtr& value);
int32_t getPropertyInt(const CPropertyDataPtr& value);
float getPropertyFloat(const CPropertyDataPtr& value);
video::CColor getPropertyColor(const CPropertyDataPtr& value);
core::CVector2d getPropertyVector2d(const CPropertyDataPtr& value);
core::CVector3d getPropertyVector3d(const CPropertyDataPtr& value);
// A copy of the strings of a "stringwArray" value; an empty list for any other kind or an empty
// holder.
core::CArray<core::CStringW> getPropertyStringWArray(const CPropertyDataPtr& value);
// The narrow text form of a value of any kind; empty for an empty holder.
core::CString getPropertyText(const CPropertyDataPtr& value);
// getPropertyText interned as a name (the empty name for empty text).
core::CName getPropertyName(const CPropertyDataPtr& value);

// A holder of a new value of the matching kind holding a copy of the argument. Texts and names
// give a "string" value (a name its text), wide texts a "stringw" value, a list of wide strings a
// "stringwArray" value.
CPropertyDataPtr makePropertyData(bool value);
CPropertyDataPtr makePropertyData(int32_t value);
CPropertyDataPtr makePropertyData(float value);
CPropertyDataPtr makePropertyData(const video::CColor& value);
CPropertyDataPtr makePropertyData(const core::CVector2d& value);
CPropertyDataPtr makePropertyData(const core::CVector3d& value);
CPropertyDataPtr makePropertyData(const core::CString& value);
CPropertyDataPtr makePropertyData(const char* value);
CPropertyDataPtr makePropertyData(const core::CStringW& value);
CPropertyDataPtr makePropertyData(const char16_t* value);
CPropertyDataPtr makePropertyData(const core::CName& value);
CPropertyDataPtr makePropertyData(const core::CArray<core::CStringW>& value);

namespace detail {

// The part every plain-value kind shares: the kind's identity, the value and its copy. Derived
// names the kind with kTypeName and kClassName and may replace valuesEqual.
template <class Derived, class T, int32_t TypeId> class CPropertyDataValue : public IPropertyData {
public:
    using ValueType = T;

    static constexpr int32_t getStaticTypeId() { return TypeId; }

    CPropertyDataValue() = default;
    explicit CPropertyDataValue(const T& value) : m_value(value) {}

    const core::CStringW& getTypeName() const override {
        static const core::CStringW s_name(Derived::kTypeName);
        return s_name;
    }
    const core::CStringW& getClassName() const override {
        static const core::CStringW s_name(Derived::kClassName);
        return s_name;
    }
    int32_t getTypeId() const override { return TypeId; }
    bool isKindOf(int32_t typeId) const override { return typeId == TypeId || typeId == PROPERTY_DATA_NONE; }
    IPropertyData* clone() const override { return new Derived(m_value); }
    bool equals(const IPropertyData* other) const override {
        const Derived* same = castTo<const Derived>(other);
        return same != nullptr && Derived::valuesEqual(m_value, same->m_value);
    }

    // The value held, and its replacement by a copy of value.
    const T& getValue() const { return m_value; }
    void setValue(const T& value) { m_value = value; }

    // The kind's equality of two values; a kind replaces it where == is not its rule.
    static bool valuesEqual(const T& a, const T& b) { return a == b; }

protected:
    ~CPropertyDataValue() override = default;

    // target and out as this kind; false when either is null or of another kind.
    static bool castOperands(const IPropertyData* target, IPropertyData* out, const Derived*& typedTarget,
                             Derived*& typedOut) {
        typedTarget = castTo<const Derived>(target);
        typedOut = castTo<Derived>(out);
        return typedTarget != nullptr && typedOut != nullptr;
    }

    // The rule of kinds without in-between values: at t >= 1 out takes a copy of target's value and
    // the result is true; below 1 (or for a t that is not a number) nothing changes and it is false.
    static bool takeTargetWhenReached(const IPropertyData* target, IPropertyData* out, float t) {
        const Derived* typedTarget;
        Derived* typedOut;
        if (!castOperands(target, out, typedTarget, typedOut) || !(t >= 1.0f)) {
            return false;
        }
        typedOut->m_value = typedTarget->m_value;
        return true;
    }

    T m_value = T();
};

} // namespace detail

} // namespace tov
