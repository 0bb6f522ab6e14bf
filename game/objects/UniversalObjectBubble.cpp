// The universal level object's bubble commands: the upgrade and the removal of a finished
// building and the skills of the altars and crystals.

#include "game/objects/UniversalObjectNode.h"

#include "engine/core/Logger.h"
#include "engine/gui/TextNode.h"
#include "game/level/Units.h"
#include "game/level/WeatherNames.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/shell/SoundCueNames.h"

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;

namespace {

// What the damage skill deals to every enemy, and how many of them its lightning strikes show.
constexpr int32_t DAMAGE_SKILL_HIT = 100000;
constexpr uint32_t DAMAGE_SKILL_STRIKES = 4;
constexpr float DAMAGE_SKILL_STRIKE_DEPTH = 1500.0f;
// The charge rate of a tower whose weather skill was used.
constexpr int32_t WEATHER_SKILL_CHARGE_RATE = 2;

void speedUpWorkers(IGamePlayScene* scene) {
    if (IHumanController* humans = scene->getHumanController()) {
        humans->setSpeedSkill(true);
    }
}

void growWateredFields(IGamePlayScene* scene) {
    // The list may change under the finishes: each step reads it again.
    for (uint32_t i = 0; i < scene->getLevelObjectCount(); ++i) {
        CUniversalObjectNode* field = levelObjectAt(scene, i);
        if (field != nullptr && field->getConfigName().find("field") != -1 &&
            field->getStageName() == "water_stage") {
            field->finishStage(nullptr);
        }
    }
}

void strikeAllEnemies(IGamePlayScene* scene) {
    IEnemyController* enemies = scene->getEnemyController();
    if (enemies == nullptr) {
        return;
    }
    CBaseNode* strikes = findInterfacePart(scene, "lightning");
    for (uint32_t i = 0; i < enemies->getEnemyCount(); ++i) {
        IEnemy* enemy = enemies->getEnemy(i);
        if (enemy == nullptr) {
            continue;
        }
        enemy->takeHit(DAMAGE_SKILL_HIT, 0);
        const CBaseNode* body = dynamic_cast<const CBaseNode*>(enemy);
        if (i < DAMAGE_SKILL_STRIKES && body != nullptr && strikes != nullptr &&
            i < strikes->getChildCount()) {
            CBaseNode* strike = strikes->getChild(i);
            CVector3d position = body->getPosition();
            position.z = DAMAGE_SKILL_STRIKE_DEPTH;
            strike->setPosition(position);
            playState(strike, "work");
        }
    }
}

void freezeEnemies(IGamePlayScene* scene) {
    scene->setFreezeSkill(true);
}

// The weather skill of a tower kind: the tower, when the level has one, charges faster and every
// warrior takes the weather's skin.
template <GWeatherTowerNode* (IGamePlayScene::*Tower)() const, int32_t WarriorSkin>
void weatherSkill(IGamePlayScene* scene) {
    if (GWeatherTowerNode* tower = (scene->*Tower)()) {
        tower->setLevel(WEATHER_SKILL_CHARGE_RATE);
    }
    if (IHumanController* humans = scene->getHumanController()) {
        humans->setWarriorsWeather(WarriorSkin);
    }
}

// A skill: the text the command contains, its cue (null: none), the scene-layer button hidden
// while it runs, its work stage and its effect once the stage started.
struct SSkill {
    const char* substring;
    const char* cue;
    const char* button;
    const char* workStage;
    void (*effect)(IGamePlayScene* scene);
};

// In the order the command is tested.
const SSkill kSkills[] = {
    {"speed_up", "Skill_Work", "button_speed_up", "speed_up_work", &speedUpWorkers},
    {"grow_up", nullptr, "button_grow_up", "grow_up_work", &growWateredFields},
    {"damage_up", "Tower_Attack_Lightning", "button_damage_up", "damage_up_work", &strikeAllEnemies},
    {"freeze_up", "Skill_Work", "button_freeze_up", "freeze_up_work", &freezeEnemies},
    {"rain_up", nullptr, "button_rain_up", "rain_up_work",
     &weatherSkill<&IGamePlayScene::getRainTower, WARRIOR_RAIN>},
    {"sun_up", nullptr, "button_sun_up", "sun_up_work",
     &weatherSkill<&IGamePlayScene::getSunTower, WARRIOR_SUN>},
    {"wind_up", nullptr, "button_wind_up", "wind_up_work",
     &weatherSkill<&IGamePlayScene::getWindTower, WARRIOR_WIND>},
    {"lightning_up", nullptr, "button_lightning_up", "lightning_up_work",
     &weatherSkill<&IGamePlayScene::getLightningTower, WARRIOR_LIGHTNING>},
};

// The delivery buildings a removed building stops serving as, by a text its stage name contains,
// in the order tested.
struct SDeliveryBuilding {
    const char* kind;
    void (IGamePlayScene::*record)(CUniversalObjectNode* object);
};
const SDeliveryBuilding kDeliveryBuildings[] = {{"mill", &IGamePlayScene::setMill},
                                                {"mine", &IGamePlayScene::setMine},
                                                {"lumbercamp", &IGamePlayScene::setLumberCamp}};

} // namespace

void CUniversalObjectNode::executeBubbleCommand(const CString& command) {
    if (command.find("upgrade") != -1) {
        upgradeBuilding();
        return;
    }
    if (command.find("remove") != -1) {
        removeBuilding();
        return;
    }
    for (const SSkill& skill : kSkills) {
        if (command.find(skill.substring) == -1) {
            continue;
        }
        if (skill.cue != nullptr) {
            playSoundCue(CName(skill.cue));
        }
        m_scene->hideBuildingBubble();
        setSceneLayerPartVisible(skill.button, false);
        setStage(CString(skill.workStage));
        startStage(nullptr);
        skill.effect(m_scene);
        return;
    }
}

void CUniversalObjectNode::upgradeBuilding() {
    const StageDesc* stage = getCurrentStage();
    const SResourceAmounts cost = stage != nullptr ? stage->upgradeCost : SResourceAmounts();
    if (m_scene->getResource(RESOURCE_FOOD) < cost.food || m_scene->getResource(RESOURCE_WOOD) < cost.wood ||
        m_scene->getResource(RESOURCE_GOLD) < cost.gold) {
        return;
    }
    m_scene->hideBuildingBubble();
    // The first built stage is named with "stage1", its upgrade the same with "stage2"; an empty
    // name gives "2".
    const CString current = getStageName();
    CString upgraded = current.substr(0, static_cast<int32_t>(current.length()) - 1);
    upgraded += "2";
    m_scene->spendFood(cost.food);
    m_scene->spendWood(cost.wood);
    m_scene->spendGold(cost.gold);
    playSoundCue(getSoundCueNames().Building_Ready);
    setStage(upgraded);
    if (getStageName() != upgraded) {
        // The costs are spent all the same: a fault in the data must show.
        tov::core::getLogger()->log(CString("CUniversalObjectNode ") + m_desc.name +
                                        " has no upgraded stage " + upgraded,
                                    tov::core::LOG_ERROR);
    } else {
        // A stage set by a command logs no START or FINISH: this line shows the upgrade.
        tov::core::getLogger()->log(CString("UPGRADE ") + upgraded, tov::core::LOG_INFO);
    }
    setPartVisible("num1", false);
    setPartVisible("num2", true);
    for (tov::scene::CControlNode* button : m_bubbleButtons) {
        playState(button, button->getName().getString().find("remove") != -1 ? "close" : "invisible");
    }
    placeBuildingReadyAnim();
    if (upgraded.find("farm") != -1) {
        addFarmWorker();
    } else if (tov::scene::CTextNode* text =
                   tov::castTo<tov::scene::CTextNode>(findDirectChild(findPart("addResource"), "text"))) {
        text->setText(tov::core::CStringW(u"+5"));
    }
}

void CUniversalObjectNode::removeBuilding() {
    for (tov::scene::CControlNode* button : m_bubbleButtons) {
        button->setParent(m_partsRoot);
    }
    playSoundCue(CName("Destroy_building"));
    m_scene->hideBuildingBubble();
    detachTemplateRoot();
    applyState(CName("building"), nullptr, CName());
    // The buttons went with the old parts, which the object lets go now.
    m_bubbleButtons.clear();
    bindPartsRoot();
    bindBars();

    const CString stageName = getStageName();
    for (const SDeliveryBuilding& building : kDeliveryBuildings) {
        if (stageName.find(building.kind) != -1) {
            (m_scene->*building.record)(nullptr);
            m_scene->showBuildPanel(CString(building.kind), false);
            break;
        }
    }
    setStage(CString("default"));
    // As with an upgrade, no START or FINISH shows the site given back: this line does.
    tov::core::getLogger()->log(CString("REMOVE ") + getStageName(), tov::core::LOG_INFO);
    if (IHumanController* humans = getHumanController()) {
        humans->recallUndeliverableWorkers();
    }
    placeBuildingReadyAnim();
}

} // namespace game
