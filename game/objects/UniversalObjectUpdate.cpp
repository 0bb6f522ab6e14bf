// The universal level object between the start and the finish of a stage: the per-frame update,
// the focus animations, the bubble and its highlight, the units that come and go with their
// marks, and the interruption of the work.

#include "game/objects/UniversalObjectNode.h"

#include "engine/gui/SpriteNode.h"
#include "game/level/Units.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;

namespace {

// How long before its end a stage with a resource counter is let finish although the resource
// ran out, ms.
constexpr float COUNTER_GRACE_MS = 1000.0f;
// A lair from this level on calls its enemy once its work reached LAIR_CALL_MS.
constexpr int32_t FIRST_LAIR_CALL_LEVEL = 18;
// Compared with m_workElapsed, so a higher work speed brings the call forward.
constexpr float LAIR_CALL_MS = 5000.0f;

// Scales the bar's width by fraction and refreshes its quad.
void scaleBar(tov::scene::CSpriteNode* bar, const CVector3d& fullSize, float fraction) {
    // The width comes from the stored full size, not from the bar's current bounds, so repeated
    // calls do not compound the scaling.
    bar->setBounds(CVector3d(fullSize.x * fraction, fullSize.y, fullSize.z));
    bar->callUpdateAbsoluteTransform();
}

} // namespace

// Runs one frame of the current stage. A helper that returns false has already finished or
// interrupted the work, so the method leaves at once and does not read the stage description
// again.
void CUniversalObjectNode::update(uint32_t elapsedMs) {
    const StageDesc* stage = getCurrentStage();
    if (stage == nullptr) {
        return;
    }
    const float dt = static_cast<float>(elapsedMs);
    IHumanController* humans = getHumanController();
    // A stage that waits for a clear road finishes once the path is free, even if no work is
    // running here.
    if (stage->clearRoad && humans != nullptr && humans->isPathFromHomeFree(m_place, false)) {
        finishStage(nullptr);
        return;
    }
    // Comes before the test for running work, so the marker also follows the stocks while the
    // object is idle.
    updateReadinessMarker(*stage);
    if (!m_working || stage->workTime < 0) {
        return;
    }

    // A 20 ms frame at work speed 1.5 and factor 2 adds 60 ms of work with units at the object,
    // but 30 ms without them. A factor of 1 or less changes nothing.
    const float factor = humans != nullptr ? humans->getWorkSpeedFactor() : 1.0f;
    // The speed skill speeds up only the work of units at the object.
    m_workElapsed += !m_units.empty() && factor > 1.0f ? dt * m_workSpeed * factor : dt * m_workSpeed;
    m_desc.elapsedWorkTime = tov::core::truncateToInt(m_workElapsed);
    if (!updateBars(*stage, dt)) {
        return;
    }
    // The cloud's effect runs on plain frame time, so the work speed does not shorten it.
    if (m_weatherCloud != nullptr) {
        m_weatherCloud->tickEffect(dt);
    }
    updateFrameAnimations(*stage);
    if (stage->resourceCounterStep != 0 && !updateResourceCounter(*stage, dt)) {
        return;
    }
    // During the wait m_workElapsed is measured against stageTime instead of workTime. It is
    // cleared before startStage so that the wait does not count as work, and the return keeps the
    // wait away from the finish test and the micro timer below.
    if (m_waitingStageTime) {
        if (m_workElapsed > static_cast<float>(stage->stageTime)) {
            m_workElapsed = 0.0f;
            m_waitingStageTime = false;
            startStage(nullptr);
        }
        return;
    }
    if (m_workElapsed > static_cast<float>(stage->workTime)) {
        finishStage(nullptr);
        // Finishing can change the current stage, so it is fetched again before the micro work
        // reads it.
        if ((stage = getCurrentStage()) == nullptr) {
            return;
        }
    }
    // The micro timer counts plain frame time and restarts from zero, dropping any excess. A
    // microWorkTime below 1 turns it off.
    if (stage->microWorkTime >= 1) {
        m_microElapsed += dt;
        if (m_microElapsed > static_cast<float>(stage->microWorkTime)) {
            runMidStageFunction(elapsedMs);
            m_microElapsed = 0.0f;
        }
    }
}

void CUniversalObjectNode::updateReadinessMarker(const StageDesc& stage) {
    CBaseNode* marker = findPart(TOV_NAME("marker"));
    if (marker == nullptr) {
        return;
    }
    // Both objects are checked against the same count, and an empty second name is skipped. With
    // neither objects nor a cost to check, the marker keeps its visibility.
    if (stage.needObjectCount != 0) {
        const bool held = m_scene->getInventoryCount(stage.needObject) >= stage.needObjectCount &&
                          (stage.needObject2.empty() ||
                           m_scene->getInventoryCount(stage.needObject2) >= stage.needObjectCount);
        marker->setVisible(held);
    }
    // The cost decides over the needed objects; the first resource short of its cost hides it.
    if (stage.cost.food + stage.cost.wood + stage.cost.gold != 0) {
        const int32_t costs[] = {stage.cost.food, stage.cost.wood, stage.cost.gold};
        const int32_t stocks[] = {m_scene->getFood(), m_scene->getWood(), m_scene->getGold()};
        for (uint32_t i = 0; i < 3; ++i) {
            if (costs[i] > 0) {
                marker->setVisible(stocks[i] >= costs[i]);
                if (stocks[i] < costs[i]) {
                    // With costs of 10 food, 5 wood and 1 gold and stocks of 12, 3 and 8, food
                    // shows the marker and wood hides it. Without the break, gold would show it
                    // again.
                    break;
                }
            }
        }
    }
}

// Returns false only when the health ran out and the stage was finished, which tells update to
// stop.
bool CUniversalObjectNode::updateBars(const StageDesc& stage, float dt) {
    // A bar changes only while its divisor is above 0.
    if (m_timingBar != nullptr && stage.workTime > 0) {
        scaleBar(m_timingBar, m_timingBarSize, m_workElapsed / static_cast<float>(stage.workTime));
    }
    // Health is a time budget that drains by frame time, and only while units are at the object.
    if (m_healthBar != nullptr && m_desc.hasHpTimer && !m_units.empty()) {
        m_health -= dt;
        if (m_health <= 0.0f) {
            // The death stage must be set first, because finishStage then acts on it instead of
            // the stage that was running.
            setStage(CString("death"));
            finishStage(nullptr);
            return false;
        }
        if (m_desc.hpTimer > 0) {
            scaleBar(m_healthBar, m_healthBarSize, m_health / static_cast<float>(m_desc.hpTimer));
        }
    }
    return true;
}

void CUniversalObjectNode::updateFrameAnimations(const StageDesc& stage) {
    for (uint32_t a = 0; a < stage.commonAnims.size(); ++a) {
        if (m_waitingStageTime) {
            return;
        }
        CBaseNode* part = a < stage.commonAnimNames.size() ? findPart(stage.commonAnimNames[a])
                                                           : findPart(stage.commonAnims[a].c_str());
        if (part == nullptr) {
            continue;
        }
        const int32_t frames = static_cast<int32_t>(part->getChildCount());
        // At least two frames are needed, which also keeps the divisor below above zero.
        if (frames <= 1) {
            return;
        }
        // Spreads the frame changes over the work time: 5 frames and 1000 ms give a step of 250
        // ms. Frame 0 gives way to frame 1 between 250 and 500 ms, frame 1 to frame 2 between 500
        // and 750 ms.
        const float step = static_cast<float>(stage.workTime) / static_cast<float>(frames - 1);
        int32_t shown = -1;
        // The visible child is the only record of the current frame; if several are visible, the
        // last one counts.
        for (int32_t i = 0; i < frames; ++i) {
            if (part->getChild(static_cast<uint32_t>(i))->isVisible()) {
                shown = i;
            }
        }
        if (shown == -1 || shown == frames - 1) {
            return;
        }
        if (static_cast<float>(shown + 1) * step < m_workElapsed &&
            m_workElapsed < static_cast<float>(shown + 2) * step) {
            part->getChild(static_cast<uint32_t>(shown))->setVisible(false);
            part->getChild(static_cast<uint32_t>(shown + 1))->setVisible(true);
        }
    }
}

// Charges the stage's resource at every counter step. Returns false once the work was interrupted
// or the stage finished, and update must then stop. The counter follows the work speed but not the
// speed skill.
bool CUniversalObjectNode::updateResourceCounter(const StageDesc& stage, float dt) {
    m_counterElapsed += dt * m_workSpeed;
    const float workTime = static_cast<float>(stage.workTime);
    // With a work time of 10000 ms, an empty stock interrupts the work at 8500 ms but no longer at
    // 9200 ms.
    if (m_scene->getResource(stage.resourceCounterType) == 0 && workTime > m_workElapsed + COUNTER_GRACE_MS) {
        interruptWork();
        return false;
    }
    if (m_counterElapsed < static_cast<float>(stage.resourceCounterStep)) {
        return true;
    }
    m_counterElapsed = 0.0f;
    IEnemyController* enemies = m_scene->getEnemyController();
    // scriptCounter goes from 0 to 1 with the call, so later steps do not repeat it. The test is
    // reached only when a counter step is complete.
    if (enemies != nullptr && m_scene->getLevelNumber() >= FIRST_LAIR_CALL_LEVEL &&
        m_desc.scriptCounter == 0 && m_desc.name == "lair" && m_workElapsed >= LAIR_CALL_MS) {
        enemies->spawnAtPoint(m_place);
        m_desc.scriptCounter = 1;
    }
    m_scene->spendResource(stage.resourceCounterType, stage.hasResourceCounter);
    // A step completed within the last 1000 ms finishes the stage right after its payment, without
    // waiting for the full work time.
    if (workTime <= m_workElapsed + COUNTER_GRACE_MS) {
        finishStage(nullptr);
        return false;
    }
    return true;
}

void CUniversalObjectNode::showBubble(bool show) {
    const StageDesc* stage = getCurrentStage();
    if (stage == nullptr) {
        if (m_scene != nullptr) {
            m_scene->hideObjectBubble();
            m_scene->playSound(0);
        }
        return;
    }
    int32_t cue = 0;
    if (show) {
        // A building in a stage whose name contains "default" gets cue 3, other objects cue 2, and
        // hiding the bubble cue 0.
        cue = stage->name.find("default") != -1 && m_desc.name == "building" ? 3 : 2;
    }
    m_scene->playSound(cue);

    CBaseNode* highlight = m_desc.hitReady
                               ? (stage->hitNode.empty() ? nullptr : findPart(stage->hitNode.c_str()))
                               : findPart(TOV_NAME("hit"));
    // The highlight shows only before any work has been done on the stage; later calls hide it
    // even when show is true.
    setVisibleIfAny(highlight, show && m_workElapsed == 0.0f);

    const CVector3d position = getPosition() + stage->bubbleOffset;
    // A one-unit stage on its way, or a cloud at work, needs no bubble.
    if ((m_assignedCount > 0 && stage->workerCount == 1) || m_weatherCloud != nullptr) {
        m_scene->hideObjectBubble();
        return;
    }
    m_scene->showObjectBubble(m_desc, position, show);
}

void CUniversalObjectNode::onFocusGained(bool) {
    if (const StageDesc* stage = getCurrentStage()) {
        applyStagePairs(stage->microStartAnims, true);
    }
}

void CUniversalObjectNode::onFocusLost(bool) {
    if (const StageDesc* stage = getCurrentStage()) {
        applyStagePairs(stage->microFinishAnims, true);
    }
}

// Takes the unit off the list if it is there. When no units remain, the work is interrupted, which
// also happens for a null unit if the list is already empty.
void CUniversalObjectNode::releaseWorker(IWalker* unit) {
    const int32_t index = unit != nullptr ? m_units.indexOf(unit) : -1;
    if (index != -1) {
        freeStandPlaces(unit->getTargetOffset());
        m_units.erase(static_cast<uint32_t>(index));
    }
    const StageDesc* stage = getCurrentStage();
    const bool speedUp = stage != nullptr && stage->speedUp;
    if (m_units.empty()) {
        if (speedUp) {
            m_workSpeed = 1.0f;
        }
        interruptWork();
    } else if (speedUp) {
        m_workSpeed -= 0.5f;
    }
}

// Keeps m_assignedCount in step with the marks "g1", "g2" and so on. The offset is used only on
// removal, to free the stand place.
void CUniversalObjectNode::changeWorkerCount(bool add, const CVector3d& offset) {
    if (add) {
        ++m_assignedCount;
        CString mark("g");
        mark.appendInt(m_assignedCount);
        if (CBaseNode* part = findPart(mark.c_str())) {
            playState(part, "open");
            setPartVisible(TOV_NAME("n1"), false);
        }
        return;
    }
    // Nothing is assigned, so the count stays at zero and "n1" plays instead.
    if (m_assignedCount <= 0) {
        playOnPart(TOV_NAME("n1"), "open");
        return;
    }
    CString mark("g");
    mark.appendInt(m_assignedCount);
    // The mark is hidden before the count drops because its name holds the old count: with two
    // assigned, "g2" goes and "g1" stays.
    setPartVisible(mark.c_str(), false);
    --m_assignedCount;
    freeStandPlaces(offset);
    // Runs after the count dropped, since showBubble suppresses the bubble of a one-unit stage
    // while a unit is assigned.
    showBubble(true);
}

void CUniversalObjectNode::hideWorkerMarks() {
    for (const char* mark : {"g1", "g2", "g3"}) {
        setPartVisible(mark, false);
    }
}

void CUniversalObjectNode::showRefusalMark() {
    if (m_assignedCount == 0) {
        playOnPart(TOV_NAME("n1"), "open");
    }
}

// Stops the work and empties the object of units. It does not itself reset m_workElapsed or
// m_assignedCount.
void CUniversalObjectNode::interruptWork() {
    hideWorkerMarks();
    m_working = false;
    m_workSpeed = 1.0f;
    stopWorkSound();
    holdWorkSound(m_desc.sound);
    // A copy is handed over, so changes to m_units during the call do not disturb the list being
    // worked through.
    const tov::core::CArray<IWalker*> units = m_units;
    sendWorkersAway(units, nullptr);
    for (SStandPlace& place : m_standPlaces) {
        place.free = true;
    }
    if (IHumanController* humans = getHumanController()) {
        humans->releaseWorkersOf(this, true);
    }
    m_units.clear();
    if (StageDesc* stage = getCurrentStage()) {
        applyStagePairs(stage->startAnims, true, "stop");
    }
}

} // namespace game
