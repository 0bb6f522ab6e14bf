// What stops the walkers at a level object: a dangerous object's first part stops everyone, its
// enemy zone the enemies; teleports and second ports stop the enemies whatever the danger. Also
// the weather cloud attached to the object, which enemies and breaking fire end.

#include "game/objects/UniversalObjectNode.h"

#include "game/level/PlayScene.h"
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

bool CUniversalObjectNode::isTeleport() const {
    return m_desc.name == "teleport";
}

bool CUniversalObjectNode::isBlockingSpiritAt(const CVector3d& position) {
    return isTeleport() && (containsAt(findPart(TOV_NAME("image")), position) ||
                            containsAt(findPart(TOV_NAME("second")), position));
}

bool CUniversalObjectNode::isBlockingAt(const CVector3d& position, bool forEnemy) {
    if (forEnemy) {
        if (isBlockingSpiritAt(position) || containsAt(findPart(TOV_NAME("second_port")), position)) {
            return true;
        }
    }
    if (!m_desc.danger) {
        return false;
    }
    if (forEnemy) {
        CBaseNode* const zone = findPart(TOV_NAME("enemy_zone"));
        if (zone != nullptr && (containsAt(zone, position) ||
                                containsAt(findDirectChild(this, TOV_NAME("enemy_zone")), position))) {
            return true;
        }
    }
    return m_partsRoot != nullptr && m_partsRoot->getChildCount() > 0 &&
           containsAt(m_partsRoot->getChild(0), position);
}

tov::core::SPlaneBox CUniversalObjectNode::getBlockingBox(uint32_t channel) {
    tov::core::SPlaneBox box;
    // The object for its direct children, its parts root for the parts, each part for its place.
    watch(channel);
    if (m_partsRoot == nullptr) {
        return box;
    }
    m_partsRoot->watch(channel);
    const auto addPart = [&](CBaseNode* part) {
        if (part != nullptr) {
            part->watch(channel);
            box.add(part->getHitBox());
        }
    };
    if (isTeleport()) {
        addPart(findPart(TOV_NAME("image")));
        addPart(findPart(TOV_NAME("second")));
    }
    addPart(findPart(TOV_NAME("second_port")));
    addPart(findPart(TOV_NAME("enemy_zone")));
    addPart(findDirectChild(this, TOV_NAME("enemy_zone")));
    if (m_partsRoot->getChildCount() > 0) {
        addPart(m_partsRoot->getChild(0));
    }
    return box;
}

CUniversalObjectNode*
IGamePlayScene::findBlockingObject(const CVector3d&,
                                   const std::function<bool(CUniversalObjectNode*)>& accept) const {
    for (uint32_t i = 0; i < getLevelObjectCount(); ++i) {
        CUniversalObjectNode* object = dynamic_cast<CUniversalObjectNode*>(getLevelObject(i));
        if (object != nullptr && accept(object)) {
            return object;
        }
    }
    return nullptr;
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
