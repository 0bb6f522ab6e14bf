/*
 * Finds a descriptor by a linear scan from the front of an object's property list and passes the
 * value to its setter. Lists are extended by appending, so an entry copied from a base comes
 * before a later one of the same name and is the one found. A missing name ends as index -1, then
 * a null descriptor, then no call.
 */
#include "engine/core/PropertyDescriptor.h"

namespace tov {

const PropertyList& IObjectWithProperties::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& IObjectWithProperties::getStaticPropertyList() {
    static const PropertyList s_list;
    return s_list;
}

void IObjectWithProperties::setPropertyByName(IObjectWithProperties* object, const core::CString& name,
                                              const CPropertyDataPtr& value) {
    if (object == nullptr) {
        return;
    }
    if (const CPropertyDescriptor* descriptor = findProperty(object->getPropertyList(), name)) {
        descriptor->set(object, value);
    }
}

void appendPropertyList(PropertyList& derived, const PropertyList& base) {
    // By index and count read first: derived may be base itself.
    const uint32_t count = base.size();
    // A list of 3 entries appended to itself ends with 6; testing size() each round would never
    // finish.
    for (uint32_t i = 0; i < count; ++i) {
        derived.push_back(base[i]);
    }
}

int32_t findPropertyIndex(const PropertyList& list, const core::CString& name) {
    for (uint32_t i = 0; i < list.size(); ++i) {
        if (list[i].getName() == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

const CPropertyDescriptor* findProperty(const PropertyList& list, const core::CString& name) {
    const int32_t index = findPropertyIndex(list, name);
    return index < 0 ? nullptr : &list[static_cast<uint32_t>(index)];
}

} // namespace tov
