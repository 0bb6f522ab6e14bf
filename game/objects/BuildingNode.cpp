#include "game/objects/BuildingNode.h"

namespace game {

TOV_GAME_CLASS_NAME(GBuildingNode, u"GBuildingNode")

GBuildingNode::GBuildingNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                             tov::scene::CSceneManager* sceneManager)
    : tov::scene::CControlNode(params, parent, sceneManager) {}

bool GBuildingNode::run(uint32_t) {
    return true;
}

} // namespace game
