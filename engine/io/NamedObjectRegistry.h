#pragma once

#include "engine/core/EventHandler.h"
#include "engine/core/Map.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

namespace tov {

// Reference-counted objects published under narrow names (exact, case-sensitive). The registry
// holds one reference to each object; it handles no events. The engine services own one.
class CNamedObjectRegistry : public IEventHandler {
public:
    CNamedObjectRegistry() = default;

    // Publishes object under name with one reference; null, or a name already taken, changes
    // nothing (the first object stays and the new one gains no reference).
    void registerObject(const core::CString& name, IReferenceCounted* object);
    // The object published under name (no reference added), or null.
    IReferenceCounted* findObject(const core::CString& name);

protected:
    // Releases every object once, in name order.
    ~CNamedObjectRegistry() override;

private:
    core::CMap<core::CString, IReferenceCounted*> m_objects;
};

} // namespace tov
