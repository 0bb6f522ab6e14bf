/*
 * Gives two building node classes their mostly empty overrides, so that calls made on them are
 * answered without effect. Of the object node's methods here, only the constructor, attachToScene
 * and setSpeedUp change its state.
 */
#include "game/objects/ObjectBuildingNodes.h"

#include "engine/core/Logger.h"

namespace game {

TOV_GAME_CLASS_NAME(GObjectNode, u"GObjectNode")

GObjectNode::GObjectNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager)
    : GBuildingNode(params, parent, sceneManager), GBuildingWork(100, 10000) {
    m_amount = 1;
    tov::core::getLogger()->log(tov::core::CString("obj node constructor"), tov::core::LOG_INFO);
}

bool GObjectNode::update(uint32_t) {
    return true;
}

bool GObjectNode::upgrade() {
    return true;
}

void GObjectNode::setLevel(int32_t) {}

void GObjectNode::attachToScene(IGamePlayScene* scene) {
    // The constructor starts at 100 as well; setting it again makes a repeated attach begin from
    // the same state.
    m_workState = 100;
    m_scene = scene;
}

void GObjectNode::setHighlighted(bool) {}

void GObjectNode::setSpeedUp(uint32_t speedUp) {
    m_speedUp = speedUp;
    setSlowProductionPeriod(speedUp);
}

void GObjectNode::showArrow() {}

TOV_GAME_CLASS_NAME(GTowerNode, u"GTowerNode")

GTowerNode::GTowerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                       tov::scene::CSceneManager* sceneManager)
    : GBuildingNode(params, parent, sceneManager) {}

bool GTowerNode::update(uint32_t) {
    return true;
}

} // namespace game
