#include "game/units/WarriorNode.h"

#include "engine/gui/SpriteNode.h"
#include "game/level/PlayScene.h"
#include "game/objects/LevelParts.h"

namespace game {

using tov::core::CString;
using tov::core::CVector3d;

TOV_GAME_CLASS_NAME(CWarriorNode, u"CWarriorNode")

CWarriorNode::CWarriorNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                           tov::scene::CSceneManager* sceneManager)
    : GPeopleNode(params, parent, sceneManager) {}

bool CWarriorNode::update(uint32_t elapsedMs) {
    return GPeopleNode::update(elapsedMs);
}

void CWarriorNode::bindToScene(IGamePlayScene* scene) {
    m_scene = scene;
    m_fullBar = findBarSprite(findDirectChild(getTemplateRoot(), "timing"));
    if (m_fullBar != nullptr) {
        m_fullBounds = m_fullBar->getBoundsRef();
    }
    m_walkSpeed = 1.5f;
    m_runSpeed = 5.0f;
    m_state = STATE_PATROLLING;
    useWalkSpeed();
    setAnimationPrefix(CString());
    playMoveAnimation();
    walkPath(getHomePoint(), 1, scene != nullptr ? scene->getGraph() : nullptr, CVector3d());
    m_maxHealth = 100;
    m_health = 100;
    m_damage = 10;
    m_attackPeriod = 500;
    m_chaseToggle = true;
}

bool CWarriorNode::takeHit(int32_t) {
    return false;
}

void CWarriorNode::setTargetEnemy(CNewEnemyNode* enemy) {
    m_targetEnemy = enemy;
    m_chaseToggle = true;
}

void CWarriorNode::setHomeOffset(const CVector3d& offset) {
    m_homeOffset = offset;
    setTargetOffset(offset);
}

void CWarriorNode::setTimer(int32_t durationMs) {
    m_timerDuration = durationMs;
    m_timerElapsed = 0;
}

void CWarriorNode::returnHome() {
    m_state = STATE_RETURNING;
    setAnimationPrefix(CString());
    playMoveAnimation();
    goToPoint(getHomePoint(), m_scene != nullptr ? m_scene->getGraph() : nullptr, CVector3d());
    useWalkSpeed();
}

void CWarriorNode::setWeatherSkin(int32_t kind) {
    m_weatherType = kind;
    if (kind == 0) {
        m_skinTimer = 0;
    } else if (kind >= 1 && kind <= 5) {
        m_skinTimer = 1;
        if (m_scene != nullptr) {
            m_scene->setWeatherWarriorUsed(kind);
        }
    }
}

} // namespace game
