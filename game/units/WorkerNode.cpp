#include "game/units/WorkerNode.h"

namespace game {

TOV_GAME_CLASS_NAME(CWorkerNode, u"GWorkerNode")

CWorkerNode::CWorkerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager)
    : GPeopleNode(params, parent, sceneManager) {}

void CWorkerNode::setWorkTime(int32_t durationMs) {
    m_workDuration = durationMs;
    m_workElapsed = 0;
}

void CWorkerNode::setCargo(int32_t food, int32_t wood, int32_t gold) {
    m_food = food;
    m_wood = wood;
    m_gold = gold;
}

void CWorkerNode::stopWork() {}

} // namespace game
