#pragma once

#include "engine/core/Name.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"

#include <cstdint>

namespace tov {
namespace scene {

// The direct child of parent named name when it is of kind T, borrowed; null when parent is null
// or has no such child.
template <class T> T* findPart(const CBaseNode* parent, core::CName name) {
    return parent != nullptr ? castTo<T>(parent->findChildByName(name, 1)) : nullptr;
}

// Holds findPart's result in slot with a reference of its own, releasing the part held before.
template <class T> void holdPart(T*& slot, const CBaseNode* parent, core::CName name) {
    assignReference(slot, findPart<T>(parent, name));
}

// Offers event to part (may be null) in phase, holding the part across the delivery, whose
// handlers may apply templates that let it go; whether the part took it.
bool dispatchToPart(CBaseNode* part, int32_t phase, CEvent* event);

} // namespace scene
} // namespace tov
