#include "game/objects/UniversalObjectNode.h"

namespace game {

TOV_GAME_CLASS_NAME(CUniversalObjectNode, u"CUniversalObjectNode")

CUniversalObjectNode::CUniversalObjectNode(const tov::content::CCreationParams& params,
                                           tov::scene::CBaseNode* parent,
                                           tov::scene::CSceneManager* sceneManager)
    : tov::scene::CControlNode(params, parent, sceneManager) {}

bool CUniversalObjectNode::run(uint32_t) {
    return true;
}

} // namespace game
