// What stops the walkers at a level object: a dangerous object's first part, the picture the
// walkers' positions are tested against.

#include "game/objects/UniversalObjectNode.h"

namespace game {

bool CUniversalObjectNode::isBlockingSpiritAt(const tov::core::CVector3d&) {
    return false;
}

bool CUniversalObjectNode::isBlockingAt(const tov::core::CVector3d& position, bool) {
    return m_desc.danger && m_partsRoot != nullptr && m_partsRoot->getChildCount() > 0 &&
           m_partsRoot->getChild(0)->containsPoint(position);
}

} // namespace game
