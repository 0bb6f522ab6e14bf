#include "game/units/WarriorNode.h"

namespace game {

TOV_GAME_CLASS_NAME(CWarriorNode, u"CWarriorNode")

CWarriorNode::CWarriorNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                           tov::scene::CSceneManager* sceneManager)
    : GPeopleNode(params, parent, sceneManager) {}

bool CWarriorNode::takeHit(int32_t) {
    return false;
}

} // namespace game
