#pragma once

#include "engine/core/Name.h"

#include <cstdint>

namespace tov {
namespace content {

class CContentManager;

// The identity every node and content object is built with: the content manager that made it
// (not owned, no reference; null outside a content manager) and its interned wide content name.
class CCreationParams {
public:
    // No owner and the empty name (id -1).
    CCreationParams() = default;
    // Stores owner and interns name in the wide name table.
    CCreationParams(CContentManager* owner, const core::CStringW& name)
        : m_owner(owner), m_nameId(core::CNameTableW::getInstance().findOrAdd(name)) {}

    CContentManager* getOwner() const { return m_owner; }
    int32_t getNameId() const { return m_nameId; }
    // The content name; the empty wide string when the id is not in the table.
    const core::CStringW& getName() const { return core::CNameTableW::getInstance().getString(m_nameId); }

private:
    CContentManager* m_owner = nullptr;
    int32_t m_nameId = -1;
};

} // namespace content
} // namespace tov
