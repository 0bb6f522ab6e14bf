// The universal level object's mid-stage functions: what a working stage repeats at every micro
// step. Towers shoot the nearest enemy, bosses strike the warrior that fights them, a walker
// crosses the level and the snow boss's snowball rolls.

#include "game/objects/UniversalObjectNode.h"

#include "engine/core/Logger.h"
#include "engine/scene/Animator.h"
#include "game/level/Units.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"
#include "game/shell/SoundCueNames.h"

#include <cmath>

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;

namespace {

// The enemy state of one that is dying.
constexpr int32_t ENEMY_DYING = 5;
// Farther than any enemy can be: the search starts from it.
constexpr int32_t NO_TARGET_DISTANCE = 16777215;
// Where the bullet flies, in depth.
constexpr float BULLET_DEPTH = 1000.0f;

// A tower's shot by the weather its stage names, in the order the names are tried.
struct STowerShot {
    const char* weather;
    int32_t damage;
    int32_t blastDelayMs;
    const char* cue;
    int32_t microWorkTime;
};
// The sun tower has no cue of its own: it plays the wind's.
const STowerShot kTowerShots[] = {
    {"lightning", 40, 200, "Tower_Attack_Lightning", 500},
    {"wind", 75, 200, "Tower_Attack_Wind", 2400},
    {"sun", 15, 200, "Tower_Attack_Wind", 700},
};

// A boss's strike on the first unit: its hit, and the hit of a warrior whose weather skin is not
// the boss's warrior kind.
struct SBossStrike {
    const char* name;
    int32_t hit;
    int32_t otherHit;
};
const SBossStrike kBossStrikes[] = {
    {"golem_boss_attack", 25, 25},
    {"ogre_boss_attack", 60, 60},
    {"dark_boss_attack", 20, 1000},
    {"sham_tower_attack", 0, 1000},
};

// The difference of two absolute positions in the play field's units (without the letterbox
// scale), at depth.
CVector3d fieldOffset(const CVector3d& to, const CVector3d& from, const CVector3d& scale, float depth) {
    return CVector3d((to.x - from.x) / scale.x, (to.y - from.y) / scale.y, depth);
}

} // namespace

void CUniversalObjectNode::runMidStageFunction(uint32_t elapsedMs) {
    const StageDesc* stage = getCurrentStage();
    if (stage == nullptr) {
        return;
    }
    const CString& name = stage->specificMidFunction;
    if (name == "tower_attack") {
        towerAttack();
    } else if (name == "people_update") {
        peopleUpdate(elapsedMs, true);
    } else if (name == "people_update_reverse") {
        peopleUpdate(elapsedMs, false);
    } else if (name == "snowball_roll") {
        snowballRoll();
    } else {
        for (const SBossStrike& strike : kBossStrikes) {
            if (name == strike.name) {
                hitFirstWarrior(strike.hit, strike.otherHit);
                return;
            }
        }
    }
}

void CUniversalObjectNode::hitFirstWarrior(int32_t hit, int32_t otherHit) {
    IWarrior* warrior = m_units.empty() ? nullptr : dynamic_cast<IWarrior*>(m_units[0]);
    if (warrior != nullptr) {
        warrior->takeHit(warrior->getWeatherType() == m_desc.warriorType ? hit : otherHit);
    }
}

void CUniversalObjectNode::towerAttack() {
    IEnemyController* enemies = m_scene != nullptr ? m_scene->getEnemyController() : nullptr;
    if (enemies == nullptr) {
        return;
    }
    const CVector3d scale = getSceneScale(this);
    const CVector3d self = getAbsolutePosition();
    int32_t best = NO_TARGET_DISTANCE;
    IEnemy* target = nullptr;
    CBaseNode* targetNode = nullptr;
    for (uint32_t i = 0; i < enemies->getEnemyCount(); ++i) {
        IEnemy* enemy = enemies->getEnemy(i);
        // Only an enemy on the play field can be aimed at.
        CBaseNode* node = dynamic_cast<CBaseNode*>(enemy);
        if (node == nullptr || enemy->getState() == ENEMY_DYING || !node->isVisible()) {
            continue;
        }
        const CVector3d offset = fieldOffset(node->getAbsolutePosition(), self, scale, 0.0f);
        const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        // Checked before the conversion: a length beyond the int range (or NaN) has no int, and
        // never beats the first best anyway.
        if (!(length <= static_cast<float>(NO_TARGET_DISTANCE))) {
            continue;
        }
        const int32_t distance = static_cast<int32_t>(length);
        // A tie goes to the later enemy.
        if (distance <= best) {
            CString line("---- ");
            line.appendInt(distance);
            tov::core::getLogger()->log(line, tov::core::LOG_INFO);
            target = enemy;
            targetNode = node;
            best = distance;
        }
    }
    if (target == nullptr) {
        return;
    }

    StageDesc* stage = getCurrentStage();
    for (const STowerShot& shot : kTowerShots) {
        if (stage != nullptr && stage->name.find(shot.weather) != -1) {
            target->takeHit(shot.damage, shot.blastDelayMs);
            playSoundCue(CName(shot.cue));
            stage->microWorkTime = shot.microWorkTime;
            break;
        }
    }

    const CBaseNode* templateRoot = getTemplateRoot();
    CBaseNode* bullet = findDirectChild(templateRoot, "bullet");
    tov::scene::CAnimator* fire = findStateAnimator(bullet, "fire");
    if (fire != nullptr) {
        fire->stop(false);
    }
    setFlightEnd(fire, fieldOffset(targetNode->getAbsolutePosition(), self, scale, BULLET_DEPTH));
    playState(bullet, "fire");
    playState(findDirectChild(templateRoot, "blast1"), "start");
    if (m_weatherCloud != nullptr) {
        playState(findDirectChild(m_weatherCloud->getTemplateRoot(), "image"), "blast");
    }
}

void CUniversalObjectNode::peopleUpdate(uint32_t elapsedMs, bool toHome) {
    if (m_peopleWalker == nullptr) {
        return;
    }
    CBaseNode* picture = findPart("people");
    if (picture != nullptr && picture->isVisible()) {
        picture->setVisible(false);
        m_people->setTintColor(tov::video::CColor(0xFFFFFFFFu));
        m_peopleWalker->setAnimationPrefix(CString("run_"));
        // The home point is the human controller's: without one the walker stays.
        if (IHumanController* humans = getHumanController()) {
            const int32_t home = humans->getHomePoint();
            m_peopleWalker->walkPath(toHome ? m_place : home, toHome ? home : m_place, m_scene->getGraph(),
                                     CVector3d());
        }
        return;
    }
    if (!m_peopleWalker->update(elapsedMs)) {
        m_people->setVisible(false);
        finishStage(nullptr);
    }
}

} // namespace game
