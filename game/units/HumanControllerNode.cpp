#include "game/units/HumanControllerNode.h"

namespace game {

TOV_GAME_CLASS_NAME(CHumanControllerNode, u"CHumanControllerNode")

CHumanControllerNode::CHumanControllerNode(const tov::content::CCreationParams& params,
                                           tov::scene::CBaseNode* parent,
                                           tov::scene::CSceneManager* sceneManager)
    : tov::scene::CControlNode(params, parent, sceneManager) {}

bool CHumanControllerNode::run(uint32_t) {
    return true;
}

} // namespace game
