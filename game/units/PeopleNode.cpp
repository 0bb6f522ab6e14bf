#include "game/units/PeopleNode.h"

namespace game {

TOV_GAME_CLASS_NAME(GPeopleNode, u"GPeopleNode")

GPeopleNode::GPeopleNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager)
    : tov::scene::CControlNode(params, parent, sceneManager) {}

bool GPeopleNode::run(uint32_t) {
    return true;
}

} // namespace game
