// The universal level object's stage machine: requests by the player and by clouds, payment and
// refund, the start of a stage's work and its finish with income, links and the next stage.

#include "game/objects/UniversalObjectNode.h"

#include "engine/core/Logger.h"
#include "engine/core/Numbers.h"
#include "engine/gui/SpriteNode.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelObjectives.h"
#include "game/level/Units.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"
#include "game/shell/SoundCueNames.h"
#include "game/story/AwardStats.h"

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;

namespace {

// The build stages whose cancellation reopens their kind's build panel, in the order tested.
struct SBuildStage {
    // Looked for anywhere in the current stage's name, so a stage called "mill_build_2" matches
    // "mill_build" as well.
    const char* stage;
    // Handed to showBuildPanel; "farm" also makes cancelStage lower the scene's count of farm
    // builds.
    const char* kind;
};
const SBuildStage kBuildStages[] = {{"lumbercamp_build", "lumbercamp"},
                                    {"mill_build", "mill"},
                                    {"mine_build", "mine"},
                                    {"farm_build", "farm"}};

// The prefix carries its own trailing space, since the stage name is appended directly.
void logStageLine(const char* what, const CString& stageName) {
    tov::core::getLogger()->log(CString(what) + stageName, tov::core::LOG_INFO);
}

} // namespace

// Handles a press on the object. Every path returns false, so the outcome shows in the side
// effects: a refusal mark, a unit sent out, or a stage finished at once.
bool CUniversalObjectNode::activate() {
    StageDesc* stage = getCurrentStage();
    if (stage == nullptr || stage->notPress) {
        return false;
    }
    // Focus is taken before the tests below, so an object that refuses the press is focused too.
    m_scene->setFocusedObject(this);
    // A stage that waits for weather does not react to a press; attachWeather starts it when a
    // fitting cloud arrives.
    if (stage->weather != WEATHER_NONE) {
        return false;
    }
    // Without a human controller no unit can come: the press is refused.
    IHumanController* humans = getHumanController();
    if (humans == nullptr || !humans->isPathFromHomeFree(m_place, true)) {
        showRefusalMark();
        return false;
    }
    // Costs are tested only for the first unit; later ones join what was paid.
    bool pay = m_assignedCount == 0;
    // Having exactly the cost is enough: with 10 wood in store a cost of 10 passes and 11 is
    // refused. Nothing is spent here; payStageCost does that.
    if (pay && (m_scene->getFood() < stage->cost.food || m_scene->getWood() < stage->cost.wood ||
                m_scene->getGold() < stage->cost.gold)) {
        showRefusalMark();
        return false;
    }
    if (!stage->needObject.empty()) {
        // Both objects are held against the same needObjectCount. They are tested here and taken
        // from the inventory in finishCurrentStage.
        if (m_scene->getInventoryCount(stage->needObject) < stage->needObjectCount ||
            (!stage->needObject2.empty() &&
             m_scene->getInventoryCount(stage->needObject2) < stage->needObjectCount)) {
            showRefusalMark();
            return false;
        }
    }
    const int32_t needed = stage->workerCount + stage->warriorCount;
    // With no units to wait for, the stage finishes directly and startStage is skipped, so its
    // start animations, start dialog and start command do not run.
    if (needed == 0) {
        finishStage(nullptr);
    } else if (m_assignedCount < needed) {
        if (stage->speedUp) {
            pay = false;
        }
        if (stage->workerCount != 0) {
            humans->sendNearestWorker(this, pay);
            changeWorkerCount(true, CVector3d());
        } else {
            // Tested before changeWorkerCount, so a press refused for lack of warriors leaves the
            // assignment as it was.
            if (humans->getWarriorCount() == 0) {
                showRefusalMark();
                return false;
            }
            changeWorkerCount(true, CVector3d());
            humans->sendNearestWarrior(this, pay);
        }
        showBubble(true);
    }
    return false;
}

// Charges the current stage and adds the sum to m_paidCost, from which cancelStage refunds.
// finishCurrentStage sets m_workElapsed back to zero, which lets the following stage be charged.
void CUniversalObjectNode::payStageCost() {
    const StageDesc* stage = getCurrentStage();
    // Work done means the stage was paid before it was interrupted.
    if (stage == nullptr || m_workElapsed != 0.0f) {
        return;
    }
    m_scene->spendFood(stage->cost.food);
    m_scene->spendWood(stage->cost.wood);
    m_scene->spendGold(stage->cost.gold);
    // The sum is clamped instead of wrapping round, so a huge total cannot turn into a negative
    // refund. Two payments of 5 food leave 10 to give back.
    m_paidCost.food = tov::core::addSaturated(m_paidCost.food, stage->cost.food);
    m_paidCost.wood = tov::core::addSaturated(m_paidCost.wood, stage->cost.wood);
    m_paidCost.gold = tov::core::addSaturated(m_paidCost.gold, stage->cost.gold);
}

// Gives back what was paid and, for a build stage, returns the object to its unbuilt state.
// SpeedUp stages are left alone and refund nothing.
void CUniversalObjectNode::cancelStage() {
    const StageDesc* stage = getCurrentStage();
    if (stage == nullptr || stage->speedUp) {
        return;
    }
    // Each withdrawn unit cancels: only the first refund gives back what the stage was paid.
    const SResourceAmounts refund = m_paidCost;
    m_paidCost = SResourceAmounts();
    m_scene->addFood(refund.food);
    m_scene->addWood(refund.wood);
    m_scene->addGold(refund.gold);
    for (const SBuildStage& build : kBuildStages) {
        // The first match ends the search, so at most one panel is reopened.
        if (stage->name.find(build.stage) != -1) {
            if (CString(build.kind) == "farm") {
                m_scene->setFarmBuildCount(m_scene->getFarmBuildCount() - 1);
            }
            m_scene->showBuildPanel(CString(build.kind), false);
            break;
        }
    }
    // Wider than the table above: a stage named "tower_build" reopens no panel but still goes back
    // to "default". This has to follow the refund, because changing the stage in setStage clears
    // m_paidCost.
    if (stage->name.find("build") != -1) {
        setStage(CString("default"));
    }
    showBubble(true);
}

// The hit area is the first child of the parts root alone. An object without parts, or whose first
// part is not a sprite, is never hit.
bool CUniversalObjectNode::isFirstPartHitAt(const CVector3d& point) {
    tov::scene::CSpriteNode* first = m_partsRoot != nullptr && m_partsRoot->getChildCount() > 0
                                         ? tov::castTo<tov::scene::CSpriteNode>(m_partsRoot->getChild(0))
                                         : nullptr;
    return first != nullptr && first->hitTest(point);
}

// Answers whether the cloud would suit the current stage at this point, without attaching it or
// changing anything.
bool CUniversalObjectNode::acceptsWeather(GWeatherNode* cloud, const CVector3d& point) {
    const StageDesc* stage = getCurrentStage();
    if (stage == nullptr || cloud == nullptr) {
        return false;
    }
    // An "under" child that cannot be hit blocks the cloud; an object without such a child is not
    // held back by this test.
    const CBaseNode* under = findDirectChild(this, "under");
    if (under != nullptr && !under->getCanBeHit()) {
        return false;
    }
    return isFirstPartHitAt(point) && cloud->getWeatherType() == stage->weather;
}

// Takes the cloud and starts the stage in one go. An object holds one cloud at a time, so a second
// is refused until finishCurrentStage removes the first.
bool CUniversalObjectNode::attachWeather(GWeatherNode* cloud, const CVector3d& point) {
    const StageDesc* stage = getCurrentStage();
    if (stage == nullptr || cloud == nullptr || m_weatherCloud != nullptr ||
        cloud->getWeatherType() != stage->weather || !isFirstPartHitAt(point)) {
        return false;
    }
    // Set before startStage, which reads m_weatherCloud to start the effect and place the cloud.
    m_weatherCloud = cloud;
    startStage(nullptr);
    return true;
}

// Makes the named stage current without starting or finishing it; callers follow with startStage
// or finishStage where they need that. An empty or unknown name leaves the current stage in place,
// and of two stages with the same name the first wins.
void CUniversalObjectNode::setStage(const CString& name) {
    if (name.empty()) {
        return;
    }
    for (uint32_t i = 0; i < m_desc.stages.size(); ++i) {
        if (m_desc.stages[i].name == name) {
            // Stage numbers count from one, so index 0 is stage 1. Choosing the stage that is
            // already current keeps its payment refundable; moving to another one drops it.
            if (m_desc.startStage != static_cast<int32_t>(i) + 1) {
                m_paidCost = SResourceAmounts();
            }
            m_desc.startStage = static_cast<int32_t>(i) + 1;
            return;
        }
    }
}

// Gives a single unit its working time, or a negative number when the unit is not to time itself.
// A workTime of 10 yields 10 for one worker but -1 for two.
int32_t CUniversalObjectNode::getWorkTime() const {
    const StageDesc* stage = getCurrentStage();
    if (stage == nullptr) {
        return -1;
    }
    // A timed stage of several units ends for all at once, by the object's own timing.
    if (stage->workTime >= 0 && stage->workerCount + stage->warriorCount > 1) {
        return -1;
    }
    return stage->workTime;
}

CString CUniversalObjectNode::getWorkerAnimation() const {
    const StageDesc* stage = getCurrentStage();
    return stage != nullptr ? stage->workerAnimation : CString();
}

// Called with a unit when one joins the work, and with null when a cloud or a script starts the
// stage. Units gather until the stage has its full number: with two workers and one warrior the
// first two arrivals wait, and the third sets all three working.
void CUniversalObjectNode::startStage(IWalker* unit) {
    // Set even while units are still waiting for the rest; m_working below marks the moment the
    // work really runs.
    m_stageStarted = true;
    StageDesc* stage = getCurrentStage();
    if (stage == nullptr) {
        return;
    }
    logStageLine("START ", stage->name);
    setPartVisible("hit", false);

    if (unit != nullptr) {
        m_units.push_back(unit);
        const int32_t needed = stage->workerCount + stage->warriorCount;
        if (static_cast<int32_t>(m_units.size()) < needed && !stage->speedUp) {
            unit->setAnimationPrefix(stage->workerWaitAnimation);
            // The "static" wait animation has no facing, so the direction is cleared; with any
            // other the unit looks at the object.
            if (stage->workerWaitAnimation == "static") {
                unit->setDirection(CString());
            } else {
                unit->faceTowards(getPosition());
            }
            unit->playMoveAnimation();
            return;
        }
        // Goes over the whole list, since units that arrived earlier still play their wait
        // animation.
        for (IWalker* worker : m_units) {
            worker->setAnimationPrefix(stage->workerAnimation);
            worker->faceTowards(getPosition());
            if (stage->workerAnimation == "work_") {
                // The dust belongs to the unit's own node, not to this object's parts. IWalker is
                // an interface, hence the cast to reach the node.
                playState(findDirectChild(dynamic_cast<CBaseNode*>(worker), "dust"), "work");
            }
            worker->playMoveAnimation();
            if (m_timingBar != nullptr) {
                setPartVisible("timing", true);
            }
        }
        // The first unit counts as well: from the 1.0 that finishCurrentStage restores, one unit
        // gives 1.5 and two give 2.0.
        if (stage->speedUp && stage->workTime > 0) {
            m_workSpeed += 0.5f;
        }
    }
    // A further SpeedUp unit only speeds up what runs.
    if (m_units.size() > 1 && stage->speedUp) {
        return;
    }
    m_working = true;

    if (m_weatherCloud != nullptr) {
        // The effect is given the stage's work time as its length.
        m_weatherCloud->startEffect(static_cast<float>(stage->workTime));
        const CVector3d absolute = getAbsolutePosition();
        const CVector3d managerScale = getSceneScale(this);
        const tov::core::CVector2d& pivot = getPivotPoint();
        // The offset is added unscaled while the pivot follows the scene's scale: absolute x 100,
        // offset 20, pivot 30 and scale 0.5 place the cloud at 135.
        m_weatherCloud->setScreenPosition(
            tov::core::truncateToInt(absolute.x + stage->weatherOffset.x + pivot.x * managerScale.x),
            tov::core::truncateToInt(absolute.y + stage->weatherOffset.y + pivot.y * managerScale.y));
        // Weather is counted when the stage starts, not when it finishes. Rain raises two
        // counters, sun one, and other kinds none.
        if (AwardStats* stats = m_scene->getLevelStats()) {
            if (m_weatherCloud->getWeatherType() == WEATHER_SUN) {
                ++stats->sun_ready;
            } else if (m_weatherCloud->getWeatherType() == WEATHER_RAIN) {
                ++stats->rain_ready;
                ++stats->rain_on_level_ready;
            }
        }
    }

    // The sound held so far is released before the stage's own is taken; finishCurrentStage swaps
    // back to the object's general sound.
    stopWorkSound();
    holdWorkSound(stage->sound);
    applyStagePairs(stage->startAnims, false);
    if (!stage->startDialog.String.empty()) {
        m_scene->showDialog(stage->startDialog.String, stage->startDialog.Left, stage->startDialog.Right);
    }
    // The flag must be set before the blocked points are updated, so that the update can take it
    // into account.
    if (stage->startDanger) {
        m_desc.danger = true;
        m_scene->updateBlockedPoints();
    }
    // Kept last because a command may switch the stage, and nothing after it reads the old one.
    if (!stage->startSpecificFunction.empty()) {
        runStageCommand(false);
    }
}

// Wraps finishCurrentStage in a guard against endless recursion. While stage 2 is finishing, a
// link back that finishes stage 2 again is ignored, but finishing stage 3 of the same object goes
// through.
void CUniversalObjectNode::finishStage(IWalker* unit) {
    // Read before the work, because finishing changes m_desc.startStage and the guard needs the
    // old number.
    const int32_t number = m_desc.startStage;
    StageDesc* stage = getCurrentStage();
    // A link that leads back here while this stage finishes would finish it forever.
    if (stage != nullptr && m_finishingStages.indexOf(number) != -1) {
        return;
    }
    m_stageStarted = false;
    if (stage == nullptr) {
        return;
    }
    m_finishingStages.push_back(number);
    finishCurrentStage(unit, *stage);
    // Nested finishes add and remove their entries in pairs, so the last entry here is the one
    // pushed above.
    m_finishingStages.erase(m_finishingStages.size() - 1);
}

// Closes the stage in a fixed order: reset the work state, pay income, run links and the command,
// count awards, then advance. The unit is the one whose work ended, or null when a script, link or
// press finishes the stage.
void CUniversalObjectNode::finishCurrentStage(IWalker* unit, StageDesc& stage) {
    logStageLine("FINISH ", stage.name);
    m_desc.danger = stage.endDanger;
    m_working = false;
    m_workSpeed = 1.0f;
    m_workElapsed = 0.0f;
    // The payment is used up: units withdrawn later get nothing back.
    m_paidCost = SResourceAmounts();

    // Units of a per-unit stage that still work keep the work sound until the last has finished.
    const bool othersWork = stage.workTime < 0 && m_units.size() > 1;
    // The finishing unit is still in m_units here, as payStageIncome removes it later. A size of 2
    // therefore means one other is at work, and 1 means this was the last.
    if (!othersWork) {
        stopWorkSound();
        holdWorkSound(m_desc.sound);
    }
    if (!stage.endStageSound.empty()) {
        playSoundCue(CName(stage.endStageSound));
    }
    if (m_timingBar != nullptr) {
        setPartVisible("timing", false);
    }
    removeAttachedWeather();
    setPartVisible("marker", false);
    if (!stage.needObject.empty()) {
        m_scene->removeInventoryObject(stage.needObject, stage.needObjectCount);
        m_scene->removeInventoryObject(stage.needObject2, stage.needObjectCount);
    }
    payStageIncome(unit, stage);
    applyStagePairs(stage.finishAnims, true);
    if (!stage.finishDialog.String.empty()) {
        m_scene->showDialog(stage.finishDialog.String, stage.finishDialog.Left, stage.finishDialog.Right);
    }
    if (GLevelObjectives* objectives =
            m_scene->getGraph() != nullptr ? m_scene->getGraph()->getObjectives() : nullptr) {
        for (const CString& key : stage.addObjectives) {
            objectives->activateObjective(key, false);
        }
    }
    // Runs while this stage is still current and guarded, so linked objects can lead back here
    // without finishing it twice.
    finishLinkedObjects(stage);
    runStageCommand(true);

    // The command may have made another stage current, or ended the object: what follows reads
    // the stage as it left it.
    countStageAwards();
    const StageDesc* current = getCurrentStage();
    if (current == nullptr) {
        return;
    }
    if (!current->hitNode.empty()) {
        setPartVisible(current->hitNode.c_str(), false);
    }
    // Passes the stage found after the command, so its next stage applies and not that of the
    // stage that began finishing.
    enterNextStage(*current);
}

// The sign of workTime selects the mode. Below zero each unit finishes alone, carries the income
// as cargo and leaves the list; from zero up all units finish together and are sent away with the
// income.
void CUniversalObjectNode::payStageIncome(IWalker* unit, const StageDesc& stage) {
    if (stage.workTime < 0) {
        // A null unit or one that is not a worker gets no cargo, yet the income object below is
        // still added.
        if (IWorker* worker = dynamic_cast<IWorker*>(unit)) {
            worker->setCargo(stage.income.food, stage.income.wood, stage.income.gold);
        }
        const int32_t index = unit != nullptr ? m_units.indexOf(unit) : -1;
        if (index != -1) {
            m_units.erase(static_cast<uint32_t>(index));
        }
        m_scene->addInventoryObject(stage.incomeObject, stage.incomeObjectCount);
        return;
    }
    // Without workers a timed stage hands out nothing here, neither resources nor income objects.
    if (stage.workerCount == 0) {
        return;
    }
    // A snapshot, so changes to m_units during the send-off cannot disturb the list being walked.
    const tov::core::CArray<IWalker*> units = m_units;
    sendWorkersAway(units, &stage.income);
    m_scene->addInventoryObject(stage.incomeObjectHide, stage.incomeObjectHideCount);
    m_scene->addInventoryObject(stage.incomeObject, stage.incomeObjectCount);
    // The part's depth serves as a count: a z of 3 adds three objects.
    if (const CBaseNode* hidden = findPart("income_object_hide")) {
        m_scene->addInventoryObject(CString("income_object_hide"),
                                    tov::core::truncateToInt(hidden->getPosition().z));
    }
    m_units.clear();
    interruptWork();
    setPartVisible("n1", false);
}

// Switches linked objects to the given stage and finishes it at once. A match by place ends the
// search, while a match by configuration name goes on to further objects of that name.
void CUniversalObjectNode::finishLinkedObjects(const StageDesc& stage) {
    if (stage.linkedObject.empty() && !stage.linkedPlacePos) {
        return;
    }
    // The marker part's depth holds the road point of the linked object, so a z of 28 means place
    // 28.
    const CBaseNode* marker = findPart("linked_object");
    const int32_t target = marker != nullptr ? tov::core::truncateToInt(marker->getPosition().z) : -1;
    // Copies: a linked finish may run commands of this object.
    const CString linkedName = stage.linkedObject;
    const CString linkedStage = stage.linkedStageName;
    // The count is read again on each pass, as a linked finish may change the level's objects.
    for (uint32_t i = 0; i < m_scene->getLevelObjectCount(); ++i) {
        CUniversalObjectNode* object = levelObjectAt(m_scene, i);
        if (object == nullptr) {
            continue;
        }
        const bool byPlace = object->getPlace() == target;
        if (byPlace || object->getConfigName() == linkedName) {
            // An empty stage name changes nothing in setStage, so the object then finishes
            // whatever stage it is in.
            object->setStage(linkedStage);
            object->finishStage(nullptr);
            if (byPlace) {
                return;
            }
        }
    }
}

// Runs after the stage's command and before the next stage is entered, so it sees the number the
// command left.
void CUniversalObjectNode::countStageAwards() {
    AwardStats* stats = m_scene->getLevelStats();
    if (stats == nullptr) {
        return;
    }
    const CString& name = m_desc.name;
    const int32_t number = m_desc.startStage;
    // Fields score for their first three stages; finishing stage 4 of "tr_field" adds nothing.
    const bool early = number >= 1 && number <= 3;
    if ((name == "tr_field" || name == "tr_field_cat") && early) {
        ++stats->wood_ready;
        ++stats->wood_on_level;
    } else if (name == "pump_field" && early) {
        ++stats->food_field_ready;
    } else if (name.find("vendor") != -1 || name.find("miner") != -1) {
        if (const StageDesc* stage = getCurrentStage()) {
            // The three costs are summed into one figure: 5 food, 2 wood and 10 gold add 17.
            stats->market_ogre += stage->cost.food + stage->cost.wood + stage->cost.gold;
        }
    }
}

// A positive nextStage is a stage number counted from one, and zero means go by nextStageName.
// With four stages, 4 is entered and 5 ends the object.
void CUniversalObjectNode::enterNextStage(const StageDesc& stage) {
    const int32_t next = stage.nextStage;
    // Every number outside the stages, -1 and any other negative one, ends the object's life.
    if (next < 0 || next > static_cast<int32_t>(m_desc.stages.size())) {
        endLife(stage);
        return;
    }
    // With zero and an empty or unknown name setStage does nothing, so the same stage stays
    // current and can be worked again.
    const auto makeNextCurrent = [this, &stage, next]() {
        if (next != 0) {
            m_desc.startStage = next;
        } else {
            setStage(stage.nextStageName);
        }
    };
    // Here units finish one by one, so a single unit is given back while others may still be at
    // work.
    if (stage.warriorCount == 0 && stage.workTime < 0) {
        changeWorkerCount(false, CVector3d());
        if (!stage.hitNode.empty()) {
            setPartVisible(stage.hitNode.c_str(), false);
        }
        makeNextCurrent();
        const StageDesc* entered = getCurrentStage();
        // Stand places are rebuilt here on request of the entered stage; the path further down
        // rebuilds them without asking.
        if (entered != nullptr && entered->clearWorkersPosition) {
            rebuildStandPlaces();
        }
        m_scene->refreshObjectBubble();
        return;
    }
    if (stage.warriorCount == 0) {
        hideWorkerMarks();
    }
    makeNextCurrent();
    const StageDesc* entered = getCurrentStage();
    // Such a stage runs on its own clock: it counts as working at once, with no unit needed to
    // start it.
    if (entered != nullptr && entered->stageTime > 0) {
        m_working = true;
        m_waitingStageTime = true;
    }
    // Follows the stage change and the danger flag set in finishCurrentStage, so the update works
    // from the new state.
    m_scene->updateBlockedPoints();
    rebuildStandPlaces();
    m_scene->refreshObjectBubble();
}

// Retires the object: awards are counted, its parts stop taking hits and no stage stays current.
void CUniversalObjectNode::endLife(const StageDesc& lastStage) {
    m_desc.danger = false;
    const CString& name = m_desc.name;
    if (AwardStats* stats = m_scene->getLevelStats()) {
        if (name == "dam" || name == "dam_tree" || name == "dam_snow" || name == "swamp" ||
            name == "38_level_dam") {
            ++stats->dam_ready;
        } else if (name == "lair") {
            ++stats->lair_ready;
        } else if (name == "aborigen_people") {
            ++stats->aborigen_ready;
        }
        // Tested apart from the names above and by substring, so any name containing "box" counts
        // as treasure.
        if (name.find("box") != -1) {
            ++stats->treasure_ready;
        }
    }
    m_scene->updateBlockedPoints();
    // A stage with lastStageVisible leaves its picture on the level, though it can no longer be
    // hit.
    if (!lastStage.lastStageVisible) {
        setVisible(false);
    }
    setPartsHittable(false);
    // Lies outside the stage numbers, which start at one. It is set before the bubble is
    // refreshed, so the refresh meets an object already ended.
    m_desc.startStage = -1;
    m_scene->addArtefact(m_desc.name);
    m_scene->refreshObjectBubble();
}

} // namespace game
