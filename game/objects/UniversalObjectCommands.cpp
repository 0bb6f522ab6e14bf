// The stage commands of the universal level object: the dispatch of a stage's command text to
// its operation; the construction, altar and crystal commands and the one-line commands.

#include "game/objects/UniversalObjectNode.h"

#include "engine/scene/SceneNode.h"
#include "game/level/Units.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/shell/SoundCueNames.h"
#include "game/story/AwardStats.h"

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;

namespace {

// Levels below this one lock the buttons of a finished building where they stand.
constexpr int32_t FIRST_UPGRADE_LEVEL = 3;
// The depth the construction effect plays at.
constexpr float BUILDING_READY_DEPTH = 330.0f;

// A build stage, the stage its building starts in and what else its construction does: the
// delivery building the scene records it as, a worker of its own, the tower flag it sets.
struct SConstruction {
    // Both stage names are compared or set whole, so they must equal names in the stage data
    // exactly; a build stage with no entry here ends without a new stage.
    const char* buildStage;
    const char* builtStage;
    // Null when the scene keeps no record of the building. removeBuilding calls the same setters
    // with null to take the record back.
    void (IGamePlayScene::*record)(CUniversalObjectNode* object);
    bool addsWorker;
    // A pointer to the flag's member in AwardStats, null for what is not a tower. An entry that
    // has one also adds to the count of all towers.
    bool AwardStats::*towerFlag;
};

// In the order the stage name is compared.
const SConstruction kConstructions[] = {
    {"lumbercamp_build", "lumbercamp_stage1", &IGamePlayScene::setLumberCamp, false, nullptr},
    {"mill_build", "mill_stage1", &IGamePlayScene::setMill, false, nullptr},
    {"mine_build", "mine_stage1", &IGamePlayScene::setMine, false, nullptr},
    {"farm_build", "farm_stage1", nullptr, true, nullptr},
    {"sun_build", "sun_tower_default", nullptr, false, &AwardStats::sun_tower},
    {"wind_build", "wind_tower_default", nullptr, false, &AwardStats::wind_tower},
    {"lightning_build", "lightning_tower_default", nullptr, false, &AwardStats::lightning_tower},
};

// The skill buttons of an altar, in the order each part's name is tested.
const char* const kAltarButtons[] = {"button_speed_up", "button_freeze_up", "button_damage_up"};

// A skill's work stage and the button that comes back once it has run out.
struct SSkillEnd {
    const char* workStage;
    const char* button;
};
// These pairs mirror the work stages and buttons that executeBubbleCommand uses to start a skill.
// A name changed in only one of the two tables would leave the button hidden after the skill.
const SSkillEnd kAltarSkillEnds[] = {{"speed_up_work", "button_speed_up"},
                                     {"freeze_up_work", "button_freeze_up"},
                                     {"damage_up_work", "button_damage_up"}};

// Ties a command text from the stage data to the method that runs it. Several texts may share a
// method.
struct SStageCommandEntry {
    const char* name;
    CUniversalObjectNode::StageCommand command;
};

// In the order the names are matched; "fireball_blast" breaks as "break_object" does.
const SStageCommandEntry kStageCommands[] = {
    {"build_place_press", &CUniversalObjectNode::buildPlacePress},
    {"end_construction", &CUniversalObjectNode::endConstruction},
    {"altar_ready", &CUniversalObjectNode::altarReady},
    {"altar_finish", &CUniversalObjectNode::altarFinish},
    {"crystal_ready", &CUniversalObjectNode::crystalReady},
    {"crystal_finish", &CUniversalObjectNode::crystalFinish},
    {"attack_object", &CUniversalObjectNode::attackObject},
    {"break_object", &CUniversalObjectNode::breakObject},
    {"attack_object_dark", &CUniversalObjectNode::attackObjectDark},
    {"dark_boss_next", &CUniversalObjectNode::darkBossNext},
    {"break_weather_object", &CUniversalObjectNode::breakWeatherObject},
    {"attack_object_ogre", &CUniversalObjectNode::attackObjectOgre},
    {"pause_finish", &CUniversalObjectNode::pauseFinish},
    {"overground", &CUniversalObjectNode::overground},
    {"weather_active", &CUniversalObjectNode::weatherActive},
    {"boss_timer_start", &CUniversalObjectNode::bossTimerStart},
    {"boss_timer_stop", &CUniversalObjectNode::bossTimerStop},
    {"slow_effect_start", &CUniversalObjectNode::slowEffectStart},
    {"slow_effect_stop", &CUniversalObjectNode::slowEffectStop},
    {"kill_green_boss", &CUniversalObjectNode::killGreenBoss},
    {"grow_field", &CUniversalObjectNode::growField},
    {"snow_factory_work", &CUniversalObjectNode::snowFactoryWork},
    {"snowball_start", &CUniversalObjectNode::snowballStart},
    {"break_snow_field", &CUniversalObjectNode::breakSnowField},
    {"ready_snow_field", &CUniversalObjectNode::readySnowField},
    {"fireball_start", &CUniversalObjectNode::fireballStart},
    {"fireball_blast", &CUniversalObjectNode::breakObject},
    {"gorgul_death", &CUniversalObjectNode::gorgulDeath},
    {"monkey_start", &CUniversalObjectNode::monkeyStart},
    {"uncle_kill", &CUniversalObjectNode::uncleKill},
    {"stone_dam_finish", &CUniversalObjectNode::stoneDamFinish},
};

} // namespace

// Compares whole names, so "attack_object" standing before "attack_object_dark" in the table does
// not catch it. An unknown name gives null, which the caller must test.
CUniversalObjectNode::StageCommand CUniversalObjectNode::findStageCommand(const tov::core::CString& name) {
    for (const SStageCommandEntry& entry : kStageCommands) {
        if (name == entry.name) {
            return entry.command;
        }
    }
    return nullptr;
}

// A stage can name two commands, one for its start and one for its finish, and the flag picks
// between them. The stage is not read again once the command is called, so a command may change
// the stage. A text that matches no command is ignored.
void CUniversalObjectNode::runStageCommand(bool finish) {
    const StageDesc* stage = getCurrentStage();
    if (stage == nullptr) {
        return;
    }
    if (StageCommand command =
            findStageCommand(finish ? stage->specificFunction : stage->startSpecificFunction)) {
        (this->*command)();
    }
}

// One effect node in the interface serves the whole scene: it is moved to this object and
// replayed, so a later call takes it away from the earlier place. Only x and y come from the
// object; the depth is fixed.
void CUniversalObjectNode::placeBuildingReadyAnim() const {
    if (CBaseNode* effect = findInterfacePart(m_scene, "building_ready_anim")) {
        CVector3d position = getPosition();
        position.z = BUILDING_READY_DEPTH;
        effect->setPosition(position);
        playState(effect, "work");
    }
}

// Takes the button out of the object's parts and lists it in m_bubbleButtons, through which
// upgradeBuilding changes its state and removeBuilding hands it back to the parts. The caller
// works out the position for the layer, since the button's old one was relative to its former
// parent.
void CUniversalObjectNode::moveToSceneLayer(CBaseNode* button, const CVector3d& position) {
    // Without the layer the button stays where it is, listed all the same.
    if (tov::scene::CSceneNode* layer = m_scene->getLevelSceneNode()) {
        button->setParent(layer);
        button->setPosition(position);
    }
    if (tov::scene::CControlNode* control = tov::castTo<tov::scene::CControlNode>(button)) {
        m_bubbleButtons.push_back(control);
    }
}

// Skill buttons are looked up in the scene layer because altarReady has moved them there, out of
// the object's own parts.
void CUniversalObjectNode::setSceneLayerPartVisible(const char* name, bool visible) const {
    setVisibleIfAny(findSceneLayerPart(m_scene, name), visible);
}

void CUniversalObjectNode::buildPlacePress() {
    playState(findInterfacePart(m_scene, "active_panel"), "open");
    playSoundCue(getSoundCueNames().Panel);
    m_scene->setFocusedObject(this);
    m_scene->updateBuildButtons();
}

// Deals with the buttons first, then matches the build stage. For example, "sun_build" becomes
// "sun_tower_default", sets sun_tower and adds one each to all_towers and building_ready.
void CUniversalObjectNode::endConstruction() {
    // Collected first and moved afterwards: moving a child during the loop would shorten the list
    // it walks by index, and the next child would be skipped.
    tov::core::CArray<CBaseNode*> buttons;
    for (uint32_t i = 0; i < m_partsRoot->getChildCount(); ++i) {
        CBaseNode* child = m_partsRoot->getChild(i);
        if (child->getName().getString().find("button") == -1) {
            continue;
        }
        // On these levels the button stays among the parts and out of m_bubbleButtons. The number
        // added is its index among all children, so the fifth child becomes "lock_upgr_button4".
        if (m_scene->getLevelNumber() < FIRST_UPGRADE_LEVEL) {
            CString locked("lock_upgr_button");
            locked.appendInt(static_cast<int32_t>(i));
            child->setName(CName(locked));
        } else {
            buttons.push_back(child);
        }
    }
    for (CBaseNode* button : buttons) {
        // The like buttons of different buildings are told apart by their place.
        CString name = button->getName().getString();
        // The place goes at the end, so "button_remove" at place 12 becomes "button_remove12" and
        // upgradeBuilding still finds "remove" in it.
        name.appendInt(m_place);
        button->setName(CName(name));
        moveToSceneLayer(button, getPosition() + button->getPosition());
    }

    const CString stageName = getStageName();
    AwardStats* stats = m_scene->getLevelStats();
    for (const SConstruction& construction : kConstructions) {
        if (stageName != construction.buildStage) {
            continue;
        }
        setStage(CString(construction.builtStage));
        if (construction.record != nullptr) {
            (m_scene->*construction.record)(this);
        }
        if (construction.addsWorker) {
            addFarmWorker();
        }
        if (construction.towerFlag != nullptr && stats != nullptr) {
            stats->*construction.towerFlag = true;
            ++stats->all_towers;
        }
        break;
    }
    // Counted for any stage that ends here, even one that matched no entry.
    if (stats != nullptr) {
        ++stats->building_ready;
    }
    placeBuildingReadyAnim();
}

// Runs when a farm is built and again when it is upgraded, so a farm taken through both counts
// twice in workers_ready.
void CUniversalObjectNode::addFarmWorker() {
    // Without a human controller no worker can come; the award still counts the farm.
    if (IHumanController* humans = getHumanController()) {
        humans->addWorker(m_place);
    }
    if (AwardStats* stats = m_scene->getLevelStats()) {
        ++stats->workers_ready;
    }
}

// Moves the altar's skill button to the scene layer, puts this altar in its default stage, then
// finishes the other altars that are still at stage index 1.
void CUniversalObjectNode::altarReady() {
    for (uint32_t i = 0; i < m_partsRoot->getChildCount(); ++i) {
        CBaseNode* child = m_partsRoot->getChild(i);
        const CString name = child->getName().getString();
        bool skill = false;
        for (const char* button : kAltarButtons) {
            skill = skill || name.find(button) != -1;
        }
        if (skill) {
            const tov::core::CVector2d& pivot = getPivotPoint();
            // The pivot is subtracted as well, unlike in endConstruction. An object at (500, 300)
            // with a button at (10, -40) and a pivot of (60, 80) puts the button at (450, 180).
            moveToSceneLayer(child, getPosition() + child->getPosition() - CVector3d(pivot.x, pivot.y, 0.0f));
            // Only the first skill button is moved. Stopping here also keeps the loop from going
            // on over a child list that the move has changed.
            break;
        }
    }
    setStage(CString("default_stage"));
    // The list may change under the finishes: each step reads it again.
    for (uint32_t i = 0; i < m_scene->getLevelObjectCount(); ++i) {
        CUniversalObjectNode* altar = levelObjectAt(m_scene, i);
        // This altar is left out because its stage was just set; altars at another stage index
        // keep their stage.
        if (altar != nullptr && altar != this && altar->getConfigName() == "all_level_altar" &&
            altar->getStageIndex() == 1) {
            altar->finishStage(nullptr);
        }
    }
}

// Undoes what executeBubbleCommand did when the skill began: "freeze_up_work" shows
// "button_freeze_up" again. The stage name has to be read before the default stage replaces it. In
// any other stage no button is shown, but the altar still returns to its default stage.
void CUniversalObjectNode::altarFinish() {
    const CString stageName = getStageName();
    for (const SSkillEnd& end : kAltarSkillEnds) {
        if (stageName == end.workStage) {
            setSceneLayerPartVisible(end.button, true);
            break;
        }
    }
    setStage(CString("default_stage"));
}

// Registers the crystal under the name in its description and leaves its stage alone.
void CUniversalObjectNode::crystalReady() {
    m_scene->addArtefact(m_desc.name);
}

// Of the crystal's work stages only the growing skill gets its button back here; the others just
// return to the default stage.
void CUniversalObjectNode::crystalFinish() {
    if (getStageName() == "grow_up_work") {
        setSceneLayerPartVisible("button_grow_up", true);
    }
    setStage(CString("default_stage"));
}

void CUniversalObjectNode::breakWeatherObject() {
    m_scene->cancelActiveWeathers();
}

void CUniversalObjectNode::attackObjectOgre() {
    if (IEnemyController* enemies = m_scene->getEnemyController()) {
        enemies->spawnAtAllPoints();
    }
}

void CUniversalObjectNode::pauseFinish() {
    m_scene->startFinishPause();
}

// The z of the "under" child is not used as a depth here but as the number of the place that
// covers the object, cut to a whole number: 12.0 matches place 12. The loop does not stop at a
// match, so one place can uncover several objects.
void CUniversalObjectNode::overground() {
    for (uint32_t i = 0; i < m_scene->getLevelObjectCount(); ++i) {
        CUniversalObjectNode* object = levelObjectAt(m_scene, i);
        const CBaseNode* under = object != nullptr ? findDirectChild(object, "under") : nullptr;
        if (under != nullptr && tov::core::truncateToInt(under->getPosition().z) == m_place) {
            object->setPartsHittable(true);
        }
    }
}

// Unlocks the towers of the whole level, wherever this object stands; empty slots are skipped.
void CUniversalObjectNode::weatherActive() {
    for (uint32_t i = 0; i < m_scene->getWeatherTowerCount(); ++i) {
        if (GWeatherTowerNode* tower = m_scene->getWeatherTower(i)) {
            tower->setLocked(false);
        }
    }
}

// The effect is held by the human controller, not by this object, so the stop command may come
// from a different object than the start.
void CUniversalObjectNode::slowEffectStart() {
    if (IHumanController* humans = getHumanController()) {
        humans->setSlowEffect(true);
    }
}

void CUniversalObjectNode::slowEffectStop() {
    if (IHumanController* humans = getHumanController()) {
        humans->setSlowEffect(false);
    }
}

} // namespace game
