// What stops the walkers at a level object: a dangerous object's first part stops everyone, its
// enemy zone the enemies; teleports and second ports stop the enemies whatever the danger. Also
// the weather cloud attached to the object, which enemies and breaking fire end.

#include "game/objects/UniversalObjectNode.h"

#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"

namespace game {

using tov::core::CVector3d;
using tov::scene::CBaseNode;

namespace {

bool containsAt(CBaseNode* part, const CVector3d& position) {
    return part != nullptr && part->containsPoint(position);
}

} // namespace

bool CUniversalObjectNode::isBlockingSpiritAt(const CVector3d& position) {
    return m_desc.name == "teleport" &&
           (containsAt(findPart("image"), position) || containsAt(findPart("second"), position));
}

bool CUniversalObjectNode::isBlockingAt(const CVector3d& position, bool forEnemy) {
    if (forEnemy) {
        if (isBlockingSpiritAt(position) || containsAt(findPart("second_port"), position)) {
            return true;
        }
    }
    if (!m_desc.danger) {
        return false;
    }
    if (forEnemy && findPart("enemy_zone") != nullptr &&
        (containsAt(findPart("enemy_zone"), position) ||
         containsAt(findDirectChild(this, "enemy_zone"), position))) {
        return true;
    }
    return m_partsRoot != nullptr && m_partsRoot->getChildCount() > 0 &&
           containsAt(m_partsRoot->getChild(0), position);
}

void CUniversalObjectNode::removeAttachedWeather() {
    // Cleared first: removing the cloud may come back to the object.
    GWeatherNode* cloud = m_weatherCloud;
    if (cloud == nullptr) {
        return;
    }
    m_weatherCloud = nullptr;
    cloud->endEffect();
    m_scene->removeWeatherNode(cloud);
}

} // namespace game
