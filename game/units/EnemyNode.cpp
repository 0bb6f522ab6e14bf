#include "game/units/EnemyNode.h"

#include "game/objects/LevelParts.h"

namespace game {

namespace {

const int32_t kBirdman = 4;

} // namespace

TOV_GAME_CLASS_NAME(CNewEnemyNode, u"GEnemyNode")

CNewEnemyNode::CNewEnemyNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                             tov::scene::CSceneManager* sceneManager)
    : GPeopleNode(params, parent, sceneManager) {}

void CNewEnemyNode::setUpByKind(IGamePlayScene* scene, const tov::core::CString&, int32_t spawnPoint) {
    m_scene = scene;
    m_spawnPoint = spawnPoint;
}

tov::scene::CBaseNode* CNewEnemyNode::findPart(const char* name) const {
    return findDirectChild(getTemplateRoot(), name);
}

void CNewEnemyNode::attackTarget() {}

bool CNewEnemyNode::takeHit(int32_t, int32_t) {
    return m_state == 5;
}

bool CNewEnemyNode::isPointInZone(const tov::core::CVector3d& point, bool ignoreFrozen) {
    if (m_state == 4 || m_state == 5 || !isVisible() || (m_frozen && !ignoreFrozen)) {
        return false;
    }
    tov::scene::CBaseNode* zone = findPart("zone");
    return zone != nullptr && zone->containsPoint(point);
}

void CNewEnemyNode::pauseForScare() {
    if (m_state != 0 && m_state != 1) {
        return;
    }
    m_scarePause = 1;
    setAnimationPrefix(tov::core::CString("fight_"));
    playMoveAnimation();
}

bool CNewEnemyNode::setWarriorMark(bool on) {
    if (m_kind == kBirdman) {
        return false;
    }
    tov::scene::CBaseNode* marked = findPart("g1");
    if (!on) {
        setVisibleIfAny(marked, false);
        playState(findPart("n1"), "open");
        return false;
    }
    if (marked != nullptr && marked->isVisible()) {
        return false;
    }
    playState(marked, "open");
    setVisibleIfAny(findPart("n1"), false);
    return true;
}

} // namespace game
