/*
 * Runs a worker's trip: walk to a target object, work there, carry the cargo to a building or
 * home, then hide. Each update first looks for an enemy in reach and then runs the step for the
 * current state. The normal course is to-object, working, done, returning, home, and fleeing cuts
 * across it and ends in the same return step. The return step is shared by delivery and
 * homecoming, and the delivering flag tells which of the two an arrival is. The scene must be
 * bound before the bar, the speed and the routes mean anything.
 */
#include "game/units/WorkerNode.h"

#include "engine/audio/SoundCue.h"
#include "engine/core/Logger.h"
#include "engine/gui/SpriteNode.h"
#include "game/level/PlayScene.h"
#include "game/level/ResourceAmounts.h"
#include "game/objects/LevelParts.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/shell/SoundCueNames.h"

namespace game {

using tov::core::CString;
using tov::core::CVector3d;

TOV_GAME_CLASS_NAME(CWorkerNode, u"GWorkerNode")

CWorkerNode::CWorkerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                         tov::scene::CSceneManager* sceneManager)
    : GPeopleNode(params, parent, sceneManager) {
    setCanBeHit(false);
    tov::core::getLogger()->log("worker Node constructor", tov::core::LOG_INFO);
}

CWorkerNode::~CWorkerNode() {
    tov::core::getLogger()->log(">>>>>>>>>>> REMOVE WORKER", tov::core::LOG_INFO);
}

void CWorkerNode::bindToScene(IGamePlayScene* scene) {
    m_scene = scene;
    if (const tov::scene::CBaseNode* workerTemplate =
            scene != nullptr ? scene->getWorkerTemplate() : nullptr) {
        // The clone has to come first: "timing" and its "full" bar are looked up among the
        // children it creates.
        workerTemplate->cloneChildrenAndStatesTo(this);
    }
    tov::scene::CBaseNode* full = findDirectChild(findDirectChild(this, TOV_NAME("timing")), "full");
    if (full != nullptr) {
        // Keeps the unscaled bar size, because updateWorking overwrites the sprite's bounds and
        // computes every width from this copy.
        m_fullBounds = full->getBoundsRef();
    }
    m_fullBar = tov::castTo<tov::scene::CSpriteNode>(full);
    m_baseSpeed = 6.0f;
    m_speedBonus = 0.0f;
    m_skillBonus = 0.0f;
    setSpeed(6.0f);
}

void CWorkerNode::setWorkTime(int32_t durationMs) {
    m_workDuration = durationMs;
    m_workElapsed = 0;
}

void CWorkerNode::setCargo(int32_t food, int32_t wood, int32_t gold) {
    m_food = food;
    m_wood = wood;
    m_gold = gold;
}

void CWorkerNode::setHomeOffset(const CVector3d& offset) {
    m_homeOffset = offset;
    setTargetOffset(offset);
}

// Bonuses add up in one sum and the speed is recomputed from the base: 6.0 with bonuses 1.0 and
// 0.5 gives 7.5. Removing the same amounts leads back to 6.0.
void CWorkerNode::addSpeedBonus(float amount) {
    m_speedBonus += amount;
    setSpeed(m_baseSpeed + m_speedBonus);
}

void CWorkerNode::removeSpeedBonus(float amount) {
    m_speedBonus -= amount;
    setSpeed(m_baseSpeed + m_speedBonus);
}

// Counts the amount twice, in the skill sum and in the speed sum, so that takeBackSkillBonus can
// later remove just the skill share and leave other speed bonuses in place.
void CWorkerNode::addSkillBonus(float amount) {
    m_skillBonus += amount;
    addSpeedBonus(amount);
}

void CWorkerNode::takeBackSkillBonus() {
    const float carried = m_skillBonus;
    m_skillBonus = 0.0f;
    removeSpeedBonus(carried);
}

void CWorkerNode::showChild(const char* name, bool visible) {
    showChild(tov::core::CName(name), visible);
}

void CWorkerNode::showChild(tov::core::CName name, bool visible) {
    setVisibleIfAny(findDirectChild(this, name), visible);
}

// Resets the work clock to -1, which means no timed work, and drops the target. Callers that still
// need the target must use it before this call.
void CWorkerNode::stopWork() {
    m_selfTimed = false;
    stopActionSound();
    m_workDuration = -1;
    m_workElapsed = 0;
    showChild(TOV_NAME("timing"), false);
    playState(findDirectChild(this, TOV_NAME("dust")), "stop");
    m_targetObject = nullptr;
}

void CWorkerNode::goHome() {
    goToPoint(getHomePoint(), m_scene != nullptr ? m_scene->getGraph() : nullptr, m_homeOffset);
}

// Gives up the current job and heads home. The cargo is kept, so whatever the worker carries is
// still handed in on arrival, at the home rate.
void CWorkerNode::fleeHome() {
    if (CUniversalObjectNode* target = m_targetObject) {
        // The offset still names the worker's place at the object here; goHome below sets out with
        // the home offset instead.
        target->changeWorkerCount(false, getTargetOffset());
        // Only a working worker has gone through startStage, so one still on its way has nothing
        // to release.
        if (m_state == STATE_WORKING) {
            target->releaseWorker(this);
        }
        target->cancelStage();
        m_targetObject = nullptr;
    }
    m_state = STATE_FLEEING;
    // Without this, a worker caught on its way to a building would count its arrival at home as a
    // delivery there.
    m_delivering = false;
    setAnimationPrefix(CString());
    stopWork();
    goHome();
}

void CWorkerNode::fleeFromEnemies() {
    IEnemyController* enemies = m_scene != nullptr ? m_scene->getEnemyController() : nullptr;
    // A worker already fleeing or at home is left alone; otherwise the sound and the flight would
    // start again on each tick spent inside the zone.
    if (enemies == nullptr || m_state == STATE_FLEEING || m_state == STATE_HOME) {
        return;
    }
    const CVector3d position = getAbsolutePosition();
    const int32_t found = enemies->findEnemyInZone(
        position, [&](IEnemy* enemy) { return enemy->isPointInZone(position, false); });
    if (found < 0) {
        return;
    }
    showChild(TOV_NAME("health"), true);
    playSoundCue(getSoundCueNames().Scary);
    fleeHome();
    // Read again: the object may have changed the level meanwhile.
    if (IEnemy* scary = enemies->getEnemy(static_cast<uint32_t>(found))) {
        scary->pauseForScare();
    }
}

// Starts the same flight as fleeFromEnemies, but on demand: no zone is searched and no enemy is
// paused.
void CWorkerNode::scare() {
    if (m_state == STATE_FLEEING || m_state == STATE_HOME) {
        return;
    }
    playSoundCue(getSoundCueNames().Scary);
    showChild(TOV_NAME("health"), true);
    fleeHome();
}

// Sends the worker home when any carried kind has lost its building. With food 5 and no mill it
// turns back even if its wood could still be delivered, and the whole cargo then counts at the
// home rate.
void CWorkerNode::recallIfUndeliverable() {
    if (m_scene == nullptr) {
        return;
    }
    const bool undeliverable = (m_food != 0 && m_scene->getMill() == nullptr) ||
                               (m_wood != 0 && m_scene->getLumberCamp() == nullptr) ||
                               (m_gold != 0 && m_scene->getMine() == nullptr);
    if (undeliverable) {
        m_delivering = false;
        goHome();
    }
}

bool CWorkerNode::update(uint32_t elapsedMs) {
    fleeFromEnemies();
    switch (m_state) {
    case STATE_TO_OBJECT:
        return updateToObject();
    case STATE_WORKING:
        return updateWorking(elapsedMs);
    case STATE_DONE:
        return updateDone(elapsedMs);
    case STATE_RETURNING:
    case STATE_FLEEING:
        return updateReturning();
    default:
        return true;
    }
}

bool CWorkerNode::updateToObject() {
    if (CUniversalObjectNode* obstacle = findObstacle(m_scene, m_ignoredObject)) {
        // Remembering the obstacle keeps it from being reported again on the next tick, so the
        // walk can go on; arrival clears it.
        m_ignoredObject = obstacle;
        if (IHumanController* humans = m_scene->getHumanController()) {
            humans->dropUnreachableRequests();
        }
        return false;
    }
    if (GPeopleNode::update(0)) {
        return true;
    }
    m_ignoredObject = nullptr;
    m_state = STATE_WORKING;
    CUniversalObjectNode* target = m_targetObject;
    if (target != nullptr) {
        target->startStage(this);
    }
    m_workDuration = target != nullptr ? target->getWorkTime() : -1;
    // The sign carries a mode. A time of -3000 becomes 3000 and the worker ends the job itself;
    // 3000 runs the bar but leaves the ending to others; -1 means no timer and a hidden bar.
    if (m_workDuration < 0 && m_workDuration != -1) {
        m_workDuration = -m_workDuration;
        m_selfTimed = true;
    }
    m_workElapsed = 0;
    showChild(TOV_NAME("timing"), m_workDuration != -1);
    return true;
}

bool CWorkerNode::updateWorking(uint32_t elapsedMs) {
    if (m_workDuration == -1) {
        return false;
    }
    IHumanController* humans = m_scene != nullptr ? m_scene->getHumanController() : nullptr;
    const float factor = humans != nullptr ? humans->getWorkSpeedFactor() : 1.0f;
    // The speed factor stretches the tick: 16 ms at factor 1.5 adds 24. The sum is cut to a whole
    // number, so 15 ms adds 22, not 22.5.
    m_workElapsed =
        tov::core::truncateToInt(static_cast<float>(elapsedMs) * factor + static_cast<float>(m_workElapsed));
    if (m_fullBar != nullptr && m_workDuration != 0) {
        // The bar grows with the work done: 500 of 2000 shows a quarter of the full width. The
        // check above keeps a duration of 0 out of the division.
        const float fraction = static_cast<float>(m_workElapsed) / static_cast<float>(m_workDuration);
        m_fullBar->setBounds(CVector3d(m_fullBounds.x * fraction, m_fullBounds.y, m_fullBounds.z));
        m_fullBar->callUpdateAbsoluteTransform();
    }
    if (m_workElapsed >= m_workDuration && m_selfTimed) {
        m_state = STATE_DONE;
        setWorkTime(0);
        playStaticAnimation(CString());
        // The finish hands out the cargo and may clear the target.
        if (CUniversalObjectNode* target = m_targetObject) {
            target->finishStage(this);
        }
        // Must follow finishStage, since it clears the target and the timer.
        stopWork();
        return false;
    }
    return true;
}

// Heads for the first building that matches a carried kind, in the order food, wood, gold. Kinds
// without a building are skipped, but a blocked path to the first match ends the search with
// false, and the caller then goes home. The caller must make sure the scene is not null.
bool CWorkerNode::goDeliver() {
    struct SDelivery {
        int32_t amount;
        CUniversalObjectNode* building;
    };
    const SDelivery deliveries[] = {
        {m_food, m_scene->getMill()},
        {m_wood, m_scene->getLumberCamp()},
        {m_gold, m_scene->getMine()},
    };
    for (const SDelivery& delivery : deliveries) {
        if (delivery.amount == 0 || delivery.building == nullptr) {
            continue;
        }
        IHumanController* humans = m_scene->getHumanController();
        const int32_t place = delivery.building->getPlace();
        if (humans == nullptr || !humans->isPathFromHomeFree(place, false)) {
            return false;
        }
        goToPoint(place, m_scene->getGraph(), CVector3d());
        m_delivering = true;
        return true;
    }
    return false;
}

bool CWorkerNode::updateDone(uint32_t elapsedMs) {
    m_workElapsed += static_cast<int32_t>(elapsedMs);
    // After stopWork the duration is -1, so the wait is over on the first tick unless a new work
    // time has been set since.
    if (m_workElapsed < m_workDuration) {
        return true;
    }
    m_state = STATE_RETURNING;
    if (!isCargoEmpty()) {
        setAnimationPrefix(CString("cargo_"));
        if (m_scene != nullptr && goDeliver()) {
            return true;
        }
        goHome();
        return false;
    }
    setAnimationPrefix(CString());
    goHome();
    return false;
}

// Arrival is handled once the base update returns false. A delivering worker arrives twice: first
// at the building, where the cargo is handed in and cleared, then at home, where the amounts are 0
// and it is hidden.
bool CWorkerNode::updateReturning() {
    if (GPeopleNode::update(0)) {
        return true;
    }
    m_ignoredObject = nullptr;
    const int32_t food = m_food;
    const int32_t wood = m_wood;
    const int32_t gold = m_gold;
    if (!m_delivering) {
        m_state = STATE_HOME;
        playStaticAnimation(CString());
        // Brought home, the cargo counts without a building's multiplier.
        if (m_scene != nullptr) {
            m_scene->deliverResource(RESOURCE_FOOD, food, false);
            m_scene->deliverResource(RESOURCE_WOOD, wood, false);
            m_scene->deliverResource(RESOURCE_GOLD, gold, false);
        }
        setCargo(0, 0, 0);
        setVisible(false);
        showChild(TOV_NAME("health"), false);
        return false;
    }
    if (m_scene != nullptr) {
        // All three kinds are handed in at this one stop, so food 3 and wood 2 brought to the mill
        // both count with the building flag.
        m_scene->deliverResource(RESOURCE_FOOD, food, true);
        m_scene->deliverResource(RESOURCE_WOOD, wood, true);
        m_scene->deliverResource(RESOURCE_GOLD, gold, true);
    }
    const SoundCueNames& cues = getSoundCueNames();
    if (food != 0) {
        playSoundCue(cues.Press_Mill);
    } else if (wood != 0) {
        playSoundCue(cues.Press_Lumbercamp);
    } else if (gold != 0) {
        playSoundCue(cues.Press_Mine);
    }
    setAnimationPrefix(CString());
    goHome();
    setCargo(0, 0, 0);
    m_state = STATE_RETURNING;
    // Clearing the flag makes the next arrival the homecoming; left set, the worker would turn
    // round at home again and never reach the home state.
    m_delivering = false;
    return false;
}

} // namespace game
