#include "game/units/EnemyNode.h"

namespace game {

TOV_GAME_CLASS_NAME(CNewEnemyNode, u"GEnemyNode")

CNewEnemyNode::CNewEnemyNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                             tov::scene::CSceneManager* sceneManager)
    : GPeopleNode(params, parent, sceneManager) {}

void CNewEnemyNode::setUpByKind(IGamePlayScene* scene, const tov::core::CString&, int32_t spawnPoint) {
    m_scene = scene;
    m_spawnPoint = spawnPoint;
}

void CNewEnemyNode::attackTarget() {}

bool CNewEnemyNode::takeHit(int32_t, int32_t) {
    return m_state == 5;
}

} // namespace game
