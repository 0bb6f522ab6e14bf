#pragma once

#include "engine/core/Name.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"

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

} // namespace scene
} // namespace tov
