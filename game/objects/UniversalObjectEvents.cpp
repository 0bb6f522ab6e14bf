// The universal level object's boss and field events: bosses fire at the player's fields and
// strike the units, fields grow and break, bosses die, enemies appear and a dam opens a road.
// Objects are found by their configuration name or by the road point they stand on.

#include "game/objects/UniversalObjectNode.h"

#include "engine/core/Random.h"
#include "engine/platform/EngineServices.h"
#include "game/level/GraphMov.h"
#include "game/level/Units.h"
#include "game/objects/LevelParts.h"
#include "game/shell/SoundCueNames.h"

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;

namespace {

// The fields a boss fires at, by configuration name.
const char* const kFieldNames[] = {"pump_field", "tr_field", "m_field"};
// Where the fire flies, in depth.
constexpr float FIRE_DEPTH = 300.0f;
// The fire aims this much lower at a tree field, to hit its trees.
constexpr float TREE_FIELD_AIM_Y = 90.0f;
// The bad santa's target when no field is left.
constexpr int32_t SANTA_TARGET_PLACE = 45;
// The enemy kind that waits for the boss timer.
constexpr int32_t ENEMY_BOSS_WARRIOR = 11;
// What a strike of the dark boss does to every warrior.
constexpr int32_t DARK_STRIKE_HIT = 1000;
// Monkeys appear while fewer enemies than this are in play, at these road points in order.
constexpr uint32_t MONKEY_ENEMY_LIMIT = 5;
const int32_t kMonkeyPoints[] = {41, 40, 38, 30, 32};
constexpr int32_t UNCLE_PLACE = 46;
// The dam's object turns dangerous, and the road between the two points opens.
constexpr int32_t STONE_DAM_PLACE = 24;
constexpr int32_t STONE_DAM_ROAD_FROM = 32;
constexpr int32_t STONE_DAM_ROAD_TO = 33;

// The dark boss's weather order, warrior kinds: each is followed by the next, with the state its
// marker plays.
struct SDarkBossWeather {
    int32_t before;
    int32_t after;
    const char* marker;
};
const SDarkBossWeather kDarkBossWeathers[] = {
    {WARRIOR_WIND, WARRIOR_SUN, "sun"},
    {WARRIOR_SUN, WARRIOR_LIGHTNING, "lightning"},
    {WARRIOR_LIGHTNING, WARRIOR_RAIN, "rain"},
    {WARRIOR_RAIN, WARRIOR_WIND, "wind"},
};

bool isField(const CString& name) {
    for (const char* field : kFieldNames) {
        if (name == field) {
            return true;
        }
    }
    return false;
}

} // namespace

void CUniversalObjectNode::attackObject() {
    tov::core::CArray<CUniversalObjectNode*> candidates;
    for (uint32_t i = 0; i < m_scene->getLevelObjectCount(); ++i) {
        CUniversalObjectNode* object = levelObjectAt(m_scene, i);
        if (object != nullptr && isField(object->getConfigName()) &&
            object->getStageName().find("broken") == -1) {
            candidates.push_back(object);
        }
    }
    m_attackTarget = nullptr;
    if (!candidates.empty()) {
        m_attackTarget = candidates[tov::getEngineServices()->getRandom()->next() % candidates.size()];
    } else if (m_desc.name == "45_level_bad_santa") {
        m_attackTarget = m_scene->getObjectByPlace(SANTA_TARGET_PLACE);
    }
    if (m_attackTarget == nullptr) {
        return;
    }

    const tov::core::CVector2d& pivot = m_attackTarget->getPivotPoint();
    CVector3d aim =
        m_attackTarget->getAbsolutePosition() + CVector3d(pivot.x, pivot.y, 0.0f) - getAbsolutePosition();
    if (m_attackTarget->getConfigName() == "tr_field") {
        aim.y += TREE_FIELD_AIM_Y;
    }
    const CVector3d scale = getSceneScale(this);
    aim = CVector3d(aim.x / scale.x, aim.y / scale.y, FIRE_DEPTH);

    CBaseNode* bullet = findPart("bullet");
    setFlightEnd(findStateAnimator(bullet, "work"), aim);
    playState(bullet, "work");
    if (CBaseNode* blast = findPart("blast")) {
        blast->setPosition(aim);
        playState(blast, "work");
    }
    // The statue takes the shot but never breaks.
    if (m_attackTarget->getConfigName() == "45_level_statue") {
        m_attackTarget = nullptr;
    }
}

void CUniversalObjectNode::breakObject() {
    CUniversalObjectNode* target = m_attackTarget;
    if (target == nullptr) {
        return;
    }
    target->interruptWork();
    target->removeAttachedWeather();
    target->showBubble(false);
    target->setStage(CString("start_fire_stage"));
    target->finishStage(nullptr);
    target->setStage(CString("fire_broken_stage"));
    m_attackTarget = nullptr;
    playSoundCue(CName("Magma_Golem_Fire"));
}

void CUniversalObjectNode::attackObjectDark() {
    IHumanController* humans = getHumanController();
    if (humans == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < humans->getWarriorCount(); ++i) {
        if (IWarrior* warrior = humans->getWarrior(i)) {
            warrior->takeHit(DARK_STRIKE_HIT);
        }
    }
    humans->scareAllWorkers();
}

CUniversalObjectNode* CUniversalObjectNode::findLevelObject(const char* configName) const {
    for (uint32_t i = 0; i < m_scene->getLevelObjectCount(); ++i) {
        CUniversalObjectNode* object = levelObjectAt(m_scene, i);
        if (object != nullptr && object->getConfigName() == configName) {
            return object;
        }
    }
    return nullptr;
}

void CUniversalObjectNode::killGreenBoss() {
    // Later bodies of the name are left alone.
    if (CUniversalObjectNode* body = findLevelObject("30_level_body")) {
        body->setStage(CString("death"));
        body->finishStage(nullptr);
    }
}

void CUniversalObjectNode::darkBossNext() {
    for (const SDarkBossWeather& weather : kDarkBossWeathers) {
        if (m_desc.warriorType == weather.before) {
            m_desc.warriorType = weather.after;
            playOnPart("marker", weather.marker);
            return;
        }
    }
}

void CUniversalObjectNode::bossTimerStart() {
    if (CBaseNode* timer = findPart("timer_anim")) {
        for (uint32_t i = 1; i < timer->getChildCount(); ++i) {
            timer->getChild(i)->setVisible(false);
        }
    }
    setStage(CString("stage_work"));
    startStage(nullptr);
}

void CUniversalObjectNode::bossTimerStop() {
    IEnemyController* enemies = m_scene->getEnemyController();
    if (enemies == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < enemies->getEnemyCount(); ++i) {
        IEnemy* enemy = enemies->getEnemy(i);
        if (enemy != nullptr && enemy->getKind() == ENEMY_BOSS_WARRIOR) {
            enemy->attackTarget();
        }
    }
}

void CUniversalObjectNode::growField() {
    for (uint32_t i = 0; i < m_scene->getLevelObjectCount(); ++i) {
        CUniversalObjectNode* object = levelObjectAt(m_scene, i);
        if (object == nullptr) {
            continue;
        }
        const CString name = object->getConfigName();
        const bool pump = name.find("pump_field") != -1;
        if ((!pump && name.find("tr_field") == -1) || object->getStageName() != "water_stage") {
            continue;
        }
        object->finishStage(nullptr);
        // The task part goes with its first yield, so each pump field yields once.
        if (CBaseNode* task = pump ? findDirectChild(object, "grow_success_task") : nullptr) {
            m_scene->addInventoryObject(CString("grow_success"), 1);
            object->removeChild(task);
        }
    }
}

CUniversalObjectNode* CUniversalObjectNode::findLinkedObject() const {
    const CBaseNode* marker = findPart("linked_object");
    return marker != nullptr ? m_scene->getObjectByPlace(tov::core::truncateToInt(marker->getPosition().z))
                             : nullptr;
}

void CUniversalObjectNode::breakSnowField() {
    if (CUniversalObjectNode* field = findLinkedObject()) {
        field->setStage(CString("simple_broken_stage"));
        field->finishStage(nullptr);
        field->setStage(CString("auto_broken_stage"));
    }
}

void CUniversalObjectNode::readySnowField() {
    if (CUniversalObjectNode* field = findLinkedObject()) {
        field->finishStage(nullptr);
    }
}

void CUniversalObjectNode::monkeyStart() {
    const CString artefact("artef_full");
    if (m_scene->getInventoryCount(artefact) == 0) {
        m_scene->addInventoryObject(artefact, 1);
    }
    IEnemyController* enemies = m_scene->getEnemyController();
    if (enemies == nullptr || enemies->getEnemyCount() >= MONKEY_ENEMY_LIMIT) {
        return;
    }
    const GGraphMov* graph = m_scene->getGraph();
    for (int32_t point : kMonkeyPoints) {
        if (graph != nullptr && graph->getPoint(point) != nullptr) {
            enemies->spawnEnemy(CString("monkey"), point);
        }
    }
}

void CUniversalObjectNode::uncleKill() {
    if (CUniversalObjectNode* uncle = m_scene->getObjectByPlace(UNCLE_PLACE)) {
        uncle->setStage(CString("uncle_boss_death"));
        uncle->finishStage(nullptr);
    }
}

void CUniversalObjectNode::stoneDamFinish() {
    if (CUniversalObjectNode* dam = m_scene->getObjectByPlace(STONE_DAM_PLACE)) {
        dam->setDanger(true);
    }
    GGraphMov* graph = m_scene->getGraph();
    if (graph != nullptr && graph->getPoint(STONE_DAM_ROAD_FROM) != nullptr &&
        graph->getPoint(STONE_DAM_ROAD_TO) != nullptr) {
        graph->linkPoints(STONE_DAM_ROAD_FROM, STONE_DAM_ROAD_TO);
    }
}

} // namespace game
