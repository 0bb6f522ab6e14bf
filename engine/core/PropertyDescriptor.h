#pragma once

#include "engine/core/Array.h"
#include "engine/core/PropertyData.h"
#include "engine/core/Strings.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace tov {

class IObjectWithProperties;

// Applies a value to an object; a value of another kind or an empty holder applies the kind's
// default. Never fails and reports nothing.
using PropertySetter = void (*)(IObjectWithProperties* object, const CPropertyDataPtr& value);
// A holder of a new value (count 1) made from the object's current state.
using PropertyGetter = CPropertyDataPtr (*)(IObjectWithProperties* object);

// One entry of a class's property list: the narrow name (compared exactly) and the accessors,
// which must be called with an object of the class that published the entry (or a derived one).
class CPropertyDescriptor {
public:
    CPropertyDescriptor() = default;
    CPropertyDescriptor(const core::CString& name, PropertySetter setter, PropertyGetter getter)
        : m_name(name), m_setter(setter), m_getter(getter) {}

    const core::CString& getName() const { return m_name; }
    PropertySetter getSetter() const { return m_setter; }
    PropertyGetter getGetter() const { return m_getter; }

    // Calls the setter with object and value.
    void set(IObjectWithProperties* object, const CPropertyDataPtr& value) const { m_setter(object, value); }
    // Calls the getter with object: a new value of the entry's kind.
    CPropertyDataPtr get(IObjectWithProperties* object) const { return m_getter(object); }

private:
    core::CString m_name;
    PropertySetter m_setter = nullptr;
    PropertyGetter m_getter = nullptr;
};

// A class's static list of property descriptors, in the order of its entries.
using PropertyList = core::CArray<CPropertyDescriptor>;

// Objects that publish a property list. Each class's list is built once, on first use, and
// lives until process exit; a derived class's list starts with a copy of its base's.
class IObjectWithProperties {
public:
    // The list of the object's class; the interface's own list is empty.
    virtual const PropertyList& getPropertyList() const;
    // The interface's empty list, the start of every class's list.
    static const PropertyList& getStaticPropertyList();
    // Gives value to the setter of the first entry of object's list named exactly name; nothing
    // for a null object or a name the list lacks.
    static void setPropertyByName(IObjectWithProperties* object, const core::CString& name,
                                  const CPropertyDataPtr& value);

protected:
    virtual ~IObjectWithProperties() = default;
};

// Appends a copy of every descriptor of base, in order, to derived.
void appendPropertyList(PropertyList& derived, const PropertyList& base);

// The index of the first descriptor named exactly name (same length, same characters,
// case-sensitive), or -1.
int32_t findPropertyIndex(const PropertyList& list, const core::CString& name);
// The first descriptor named exactly name, or null; the list keeps it.
const CPropertyDescriptor* findProperty(const PropertyList& list, const core::CString& name);

namespace detail {

// How a setter reads a holder for a field of type T: the kind's typed read, which gives the
// kind's default for a value of another kind.
template <class T> struct SPropertyRead;
template <> struct SPropertyRead<bool> {
    static bool read(const CPropertyDataPtr& value) { return getPropertyBool(value); }
};
template <> struct SPropertyRead<int32_t> {
    static int32_t read(const CPropertyDataPtr& value) { return getPropertyInt(value); }
};
template <> struct SPropertyRead<float> {
    static float read(const CPropertyDataPtr& value) { return getPropertyFloat(value); }
};
template <> struct SPropertyRead<video::CColor> {
    static video::CColor read(const CPropertyDataPtr& value) { return getPropertyColor(value); }
};
template <> struct SPropertyRead<core::CVector2d> {
    static core::CVector2d read(const CPropertyDataPtr& value) { return getPropertyVector2d(value); }
};
template <> struct SPropertyRead<core::CVector3d> {
    static core::CVector3d read(const CPropertyDataPtr& value) { return getPropertyVector3d(value); }
};
// Texts take the text form of a value of any kind.
template <> struct SPropertyRead<core::CString> {
    static core::CString read(const CPropertyDataPtr& value) { return getPropertyText(value); }
};
// Wide texts take the wide text form of a value of any kind.
template <> struct SPropertyRead<core::CStringW> {
    static core::CStringW read(const CPropertyDataPtr& value) { return value.toStringW(); }
};
// Names take the text of a value of any kind.
template <> struct SPropertyRead<core::CName> {
    static core::CName read(const CPropertyDataPtr& value) { return getPropertyName(value); }
};

// Lists of wide strings take the strings of a "stringwArray" value only.
template <> struct SPropertyRead<core::CArray<core::CStringW>> {
    static core::CArray<core::CStringW> read(const CPropertyDataPtr& value) {
        return getPropertyStringWArray(value);
    }
};

template <class Object, auto Getter>
using PropertyFieldType = std::decay_t<decltype((std::declval<const Object&>().*Getter)())>;

template <class Object, auto Getter, auto Setter>
void setPropertyThrough(IObjectWithProperties* object, const CPropertyDataPtr& value) {
    (static_cast<Object*>(object)->*Setter)(SPropertyRead<PropertyFieldType<Object, Getter>>::read(value));
}

template <class Object, auto Getter> CPropertyDataPtr getPropertyThrough(IObjectWithProperties* object) {
    return makePropertyData((static_cast<const Object*>(object)->*Getter)());
}

} // namespace detail

// A descriptor named name whose getter makes a value of Getter's result and whose setter passes
// the typed read of the value to Setter. Object must derive from IObjectWithProperties without a
// virtual base on the way.
template <class Object, auto Getter, auto Setter>
CPropertyDescriptor makePropertyDescriptor(const char* name) {
    return CPropertyDescriptor(core::CString(name), &detail::setPropertyThrough<Object, Getter, Setter>,
                               &detail::getPropertyThrough<Object, Getter>);
}

} // namespace tov
