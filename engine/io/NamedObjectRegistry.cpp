/*
 * Keeps one counted reference per published name: registering takes it, destruction gives it back,
 * and lookups only borrow the pointer.
 */
#include "engine/io/NamedObjectRegistry.h"

namespace tov {

CNamedObjectRegistry::~CNamedObjectRegistry() {
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        it.getNode()->getValue()->release();
    }
    m_objects.clear();
}

void CNamedObjectRegistry::registerObject(const core::CString& name, IReferenceCounted* object) {
    if (object == nullptr) {
        return;
    }
    // insert tells whether the name was new; counting only then matches the destructor's single
    // release per entry.
    if (m_objects.insert(name, object).second) {
        object->addRef();
    }
}

IReferenceCounted* CNamedObjectRegistry::findObject(const core::CString& name) {
    auto found = m_objects.find(name);
    return found == m_objects.end() ? nullptr : found.getNode()->getValue();
}

} // namespace tov
