#include "game/units/WorkerNode.h"

namespace game {

TOV_GAME_CLASS_NAME(CWorkerNode, u"GWorkerNode")

CWorkerNode::CWorkerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager)
    : GPeopleNode(params, parent, sceneManager) {}

} // namespace game
