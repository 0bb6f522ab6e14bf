#include "game/units/EnemyControllerNode.h"

namespace game {

using namespace tov;

TOV_GAME_CLASS_NAME(CEnemyControllerNode, u"CEnemyControllerNode")

CEnemyControllerNode::CEnemyControllerNode(const content::CCreationParams& params, scene::CBaseNode* parent,
                                           scene::CSceneManager* sceneManager)
    : scene::CControlNode(params, parent, sceneManager) {}

CEnemyControllerNode::~CEnemyControllerNode() {
    while (m_enemies.size() != 0) {
        CNewEnemyNode* enemy = m_enemies.back();
        m_enemies.erase(m_enemies.size() - 1);
        enemy->detachFromParent();
        enemy->release();
    }
}

void CEnemyControllerNode::initLevel(IGamePlayScene* scene) {
    m_scene = scene;
}

bool CEnemyControllerNode::run(uint32_t elapsed) {
    return update(elapsed);
}

bool CEnemyControllerNode::update(uint32_t elapsedMs) {
    for (uint32_t i = m_enemies.size(); i-- > 0;) {
        m_enemies[i]->update(elapsedMs);
    }
    return true;
}

CNewEnemyNode* CEnemyControllerNode::getEnemy(uint32_t index) const {
    return index < m_enemies.size() ? m_enemies[index] : nullptr;
}

void CEnemyControllerNode::spawnEnemy(const core::CString& kind, int32_t point) {
    ++m_spawnCounter;
    // The list keeps the creation reference; the controller holds its own as the parent.
    CNewEnemyNode* enemy =
        new CNewEnemyNode(content::CCreationParams(nullptr, core::CStringW()), this, getSceneManager());
    enemy->setUpByKind(m_scene, kind, point);
    core::CString name("enemy");
    name.appendInt(m_spawnCounter);
    enemy->setName(core::CName(name));
    m_enemies.push_back(enemy);
}

void CEnemyControllerNode::spawnAtPoint(int32_t) {}

void CEnemyControllerNode::spawnAtAllPoints() {}

void CEnemyControllerNode::showEnemyArrows() {}

} // namespace game
