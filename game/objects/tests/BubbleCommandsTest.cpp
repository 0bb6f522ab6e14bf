// The level object's bubble commands and deliveries: what a delivery counts for, the upgrade with
// its refusals, the removal of a building, and the skills of altars and crystals with the damage
// skill's strikes and the weather skills' towers and warrior skins.

#include "game/objects/UniversalObjectNode.h"

#include "engine/gui/TextNode.h"
#include "engine/scene/SceneNode.h"
#include "game/objects/WeatherTowerNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using game::CUniversalObjectNode;
using tov::core::CName;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::test::configXml;
using tov::test::CProbedLevelObject;
using tov::test::CStateProbe;
using tov::test::keyXml;
using tov::test::objectDesc;
using tov::test::objectXml;
using tov::test::partDesc;
using tov::test::partOf;
using tov::test::probeDesc;
using tov::test::SLevelObjectWorld;
using tov::test::SSceneNodeDesc;
using tov::test::stageLines;
using tov::test::stageXml;
using tov::test::takeShown;
using Calls = std::vector<std::string>;

// The cues the bubble commands play.
const std::vector<std::string> kBubbleCues = {"Building_Ready", "Destroy_building", "Skill_Work",
                                              "Tower_Attack_Lightning"};

// A stage whose upgrade costs 10 food, 20 wood and 30 gold.
std::string upgradableStage(const std::string& name) {
    // The costs fix the numbers the tests below rely on: a stock of exactly 10, 20 and 30 covers
    // them, and one unit less of any of the three does not.
    return stageXml(name, keyXml("upgrade_food", "10") + keyXml("upgrade_wood", "20") +
                              keyXml("upgrade_gold", "30"));
}

// The parts of a finished building: its level marks, its delivery effect with its text, and its
// upgrade and remove buttons.
std::vector<SSceneNodeDesc> buildingParts() {
    // The upgrade writes its text into the child "text", so the effect needs a real text node
    // below it and not just a state probe.
    SSceneNodeDesc effect = probeDesc("addResource");
    effect.children.push_back(SSceneNodeDesc("TextNode", "text"));
    // "num2" starts hidden and "num1" visible, so a test can tell an upgrade that swapped the
    // marks from one that left them alone.
    SSceneNodeDesc second = probeDesc("num2");
    second.properties.push_back({"bool", "Visible", "false"});
    return {probeDesc("num1"), second, effect, partDesc("ButtonProbe", "upgrade_button", 10, 20),
            partDesc("ButtonProbe", "remove_button", 30, 20)};
}

// The interface parts: the construction effect and four of the damage skill's strikes.
void addBubbleInterface(SLevelObjectWorld& world, uint32_t strikes = 6) {
    // The strikes are direct children in index order, because the damage tests fetch them with
    // getChild(i) and pair strike i with enemy i.
    SSceneNodeDesc lightning("BaseNode", "lightning");
    for (uint32_t i = 0; i < strikes; ++i) {
        lightning.children.push_back(probeDesc("strike" + std::to_string(i)));
    }
    world.setInterface(SSceneNodeDesc("BaseNode", "ui", {}, {probeDesc("building_ready_anim"), lightning}));
}

// A building of config name at point 1 in stage, with its bubble buttons on the scene layer.
CProbedLevelObject* finishedBuilding(SLevelObjectWorld& world, const char* name, const char* stage) {
    // A failed load gives null, which is passed on so that the calling test can report it with its
    // own ASSERT.
    CProbedLevelObject* building = world.setUp(objectDesc(name, buildingParts()));
    if (building != nullptr) {
        building->setStage(stage);
        // When this helper is done the buttons hang on the scene layer under their own name plus
        // the point number, so "upgrade_button" of a building at point 1 is looked up as
        // "upgrade_button1".
        building->endConstruction();
    }
    // Drops the scene calls recorded while the building was set up. The next takeCalls of a test
    // then lists just what its command did.
    world.takeCalls();
    return building;
}

// A node of another type reads as "no text node" and not as an empty string, since the farm test
// expects a real text node whose text is still empty.
std::string textOf(const CBaseNode* node) {
    const tov::scene::CTextNode* text = tov::castTo<const tov::scene::CTextNode>(node);
    return text != nullptr ? tov::test::utf8(tov::test::units(text->getText())) : "no text node";
}

// The multiplier comes from the name of the current stage: a name containing "stage1" counts 3,
// else one containing "stage2" counts 5, and anything else 1.
TEST(BubbleCommandsTest, ADeliveryCountsByTheBuildingsLevel) {
    struct Case {
        const char* stage;
        int32_t multiplier;
    };
    // "stage2_and_stage1" holds both marks and gives 3, so "stage1" is looked for first. "Stage1"
    // gives 1 because the match is case-sensitive.
    const Case cases[] = {
        {"mill_stage1", 3},
        {"mill_stage2", 5},
        {"stage2_and_stage1", 3},
        {"mill", 1},
        {"mill_build", 1},
        {"Stage1", 1},
        {"", 1},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml("mill", stageXml(c.stage))));
        // No setStage is needed: an object starts in the first stage of its config, and here that
        // is the only one.
        CProbedLevelObject* mill = world.setUp(objectDesc("mill", {probeDesc("addResource")}));
        ASSERT_NE(mill, nullptr) << c.stage;
        EXPECT_EQ(mill->getDeliveryMultiplier(), c.multiplier) << "\"" << c.stage << "\"";
        mill->playAddResource();
        EXPECT_EQ(takeShown(partOf(mill, "addResource")), "add") << c.stage;
    }
    SLevelObjectWorld world;
    // "nothing" has no entry in the config, so this object has no current stage and no
    // "addResource" part. The multiplier falls back to 1, and playAddResource has to get by
    // without its part.
    CProbedLevelObject* inert = world.setUp(objectDesc("nothing"));
    ASSERT_NE(inert, nullptr);
    EXPECT_EQ(inert->getDeliveryMultiplier(), 1) << "without a current stage";
    inert->playAddResource();
}

// Follows one paid upgrade from the button's command to its results: stage, log line, spent stock,
// cue, level marks, buttons, effect and delivery text.
TEST(BubbleCommandsTest, AnUpgradeSpendsItsCostsAndMakesTheStageEndingIn2Current) {
    tov::test::SCueDeviceWorld sounds(kBubbleCues);
    SLevelObjectWorld world(
        configXml(objectXml("mill", upgradableStage("mill_stage1") + stageXml("mill_stage2"))));
    addBubbleInterface(world);
    // Food and gold match their costs exactly, which shows that an equal stock is enough. Wood has
    // 5 to spare, so 25 - 20 = 5 is left for the check further down.
    world.scene.food = 10;
    world.scene.wood = 25;
    world.scene.gold = 30;
    CProbedLevelObject* mill = finishedBuilding(world, "mill", "mill_stage1");
    ASSERT_NE(mill, nullptr);
    // Clears what the effect showed while the building was being finished, otherwise the "work"
    // expected below could come from that earlier step.
    takeShown(world.interfacePart("building_ready_anim"));
    CBaseNode* upgrade = world.sceneLayer->findChildByName(CName("upgrade_button1"), 1);
    CBaseNode* remove = world.sceneLayer->findChildByName(CName("remove_button1"), 1);
    ASSERT_TRUE(upgrade != nullptr && remove != nullptr);

    tov::test::CLogCapture log;
    mill->executeBubbleCommand("upgrade_button1");
    EXPECT_EQ(mill->getStageName(), "mill_stage2");
    // A stage set by the command logs no START or FINISH: this line tells an onlooker.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"INF: UPGRADE mill_stage2"});
    // The order counts as well: the bubble closes first, then food, wood and gold are spent, one
    // call for each.
    EXPECT_EQ(world.takeCalls(),
              (Calls{"hideBuildingBubble", "spendFood 10", "spendWood 20", "spendGold 30"}));
    EXPECT_EQ(world.scene.getResources().wood, 5);
    EXPECT_EQ(sounds.playingCount("Building_Ready"), 1);
    EXPECT_FALSE(partOf(mill, "num1")->isVisible());
    EXPECT_TRUE(partOf(mill, "num2")->isVisible());
    EXPECT_EQ(takeShown(upgrade), "invisible");
    EXPECT_EQ(takeShown(remove), "close");
    CBaseNode* effect = world.interfacePart("building_ready_anim");
    EXPECT_EQ(takeShown(effect), "work");
    // The effect is moved to the building's own place, x 100 and y 0, at depth 330. A removal uses
    // the same spot.
    EXPECT_EQ(effect->getPosition(), CVector3d(100, 0, 330));
    // The text names the new multiplier: "mill_stage2" contains "stage2", so a delivery now counts
    // 5 and the text reads "+5".
    EXPECT_EQ(textOf(partOf(mill, "addResource")->findChildByName(CName("text"), 1)), "+5");
    EXPECT_EQ(mill->getDeliveryMultiplier(), 5);
    // Only the farm's upgrade is expected to count a ready worker, so a mill must leave the number
    // at 0.
    EXPECT_EQ(world.stats.workers_ready, 0);
}

// Nothing may change before all three costs are known to be covered. A check made while spending
// would already have taken the food when the gold turned out short.
TEST(BubbleCommandsTest, AnUpgradeTheStockDoesNotCoverIsRefusedSilently) {
    struct Case {
        const char* label;
        int32_t food;
        int32_t wood;
        int32_t gold;
    };
    // Each row is one unit short in a single resource and exact in the other two, so each of the
    // three comparisons is tested on its own.
    const Case cases[] = {{"food short", 9, 20, 30}, {"wood short", 10, 19, 30}, {"gold short", 10, 20, 29}};
    for (const Case& c : cases) {
        tov::test::SCueDeviceWorld sounds(kBubbleCues);
        SLevelObjectWorld world(
            configXml(objectXml("mill", upgradableStage("mill_stage1") + stageXml("mill_stage2"))));
        world.scene.food = c.food;
        world.scene.wood = c.wood;
        world.scene.gold = c.gold;
        CProbedLevelObject* mill = finishedBuilding(world, "mill", "mill_stage1");
        ASSERT_NE(mill, nullptr) << c.label;
        tov::test::CLogCapture log;
        mill->executeBubbleCommand("upgrade_button1");
        EXPECT_EQ(mill->getStageName(), "mill_stage1") << c.label;
        EXPECT_EQ(log.lines(), std::vector<std::string>{}) << c.label;
        EXPECT_EQ(world.takeCalls(), Calls{}) << "the bubble stays open, " << c.label;
        EXPECT_EQ(sounds.playingCount("Building_Ready"), 0) << c.label;
        EXPECT_TRUE(partOf(mill, "num1")->isVisible()) << c.label;
    }
}

// A farm delivers no goods, so its upgrade raises the worker count and leaves the delivery text
// alone. Its stages carry no cost keys, and the upgrade goes through without any stock being set.
TEST(BubbleCommandsTest, AFarmsUpgradeAddsAWorkerInsteadOfTheDeliveryText) {
    for (bool humans : {true, false}) {
        SLevelObjectWorld world(
            configXml(objectXml("farm", stageXml("farm_stage1") + stageXml("farm_stage2"))));
        CProbedLevelObject* farm = finishedBuilding(world, "farm", "farm_stage1");
        ASSERT_NE(farm, nullptr);
        // The controller goes away only after the building is finished, so just the upgrade itself
        // has to cope with a null one.
        if (!humans) {
            world.scene.humanController = nullptr;
        }
        farm->executeBubbleCommand("upgrade_button1");
        EXPECT_EQ(farm->getStageName(), "farm_stage2") << "humans " << humans;
        const Calls calls = world.takeCalls();
        // Counts this one call instead of comparing the whole list, because the other calls of the
        // upgrade are not what this test is about.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "addWorker 1"), humans ? 1 : 0)
            << "humans " << humans;
        // The statistics count the worker even when there is no controller to add one to the
        // level.
        EXPECT_EQ(world.stats.workers_ready, 1) << "humans " << humans;
        EXPECT_EQ(textOf(partOf(farm, "addResource")->findChildByName(CName("text"), 1)), "")
            << "humans " << humans;
    }
}

// The costs are spent before the new stage is looked up, so an unknown stage still costs the full
// price. The upgrade then runs on with its cue, effect and level marks, and the log line is what
// tells that the stage did not change.
TEST(BubbleCommandsTest, AnUpgradeToAStageTheObjectLacksSpendsTheCostsKeepsTheStageAndSaysSo) {
    struct Case {
        const char* stage;
        const char* missing;
    };
    // The wanted name is the current one with its last character replaced by "2": "hut_stage1"
    // asks for "hut_stage2". An empty name has nothing to replace, which leaves just "2".
    const Case cases[] = {{"hut_stage1", "hut_stage2"}, {"", "2"}};
    for (const Case& c : cases) {
        tov::test::SCueDeviceWorld sounds(kBubbleCues);
        SLevelObjectWorld world(
            configXml(objectXml("hut", upgradableStage(c.stage) + stageXml("hut_stage3"))));
        addBubbleInterface(world);
        world.scene.food = world.scene.wood = world.scene.gold = 100;
        CProbedLevelObject* hut = finishedBuilding(world, "hut", c.stage);
        ASSERT_NE(hut, nullptr) << c.stage;
        takeShown(world.interfacePart("building_ready_anim"));

        tov::test::CLogCapture log;
        hut->executeBubbleCommand("upgrade_button1");
        const std::vector<std::string> lines = log.lines();
        EXPECT_EQ(lines,
                  (std::vector<std::string>{
                      std::string("ERR: CUniversalObjectNode hut has no upgraded stage ") + c.missing}))
            << c.stage;
        // Stage numbers start at 1, as the "next_stage" key of the corn field below also shows, so
        // 1 is the first stage, the one the hut was in before the command.
        EXPECT_EQ(hut->getStageIndex(), 1) << c.stage;
        EXPECT_EQ(world.takeCalls(),
                  (Calls{"hideBuildingBubble", "spendFood 10", "spendWood 20", "spendGold 30"}))
            << c.stage;
        EXPECT_EQ(sounds.playingCount("Building_Ready"), 1) << c.stage;
        EXPECT_EQ(takeShown(world.interfacePart("building_ready_anim")), "work") << c.stage;
        EXPECT_TRUE(partOf(hut, "num2")->isVisible()) << c.stage;
    }
}

// Commands are found by searching the text for known words in a fixed order, so where a word
// stands in the text does not matter. A change of that order shows up here.
TEST(BubbleCommandsTest, TheFirstCommandTheTextContainsRuns) {
    struct Case {
        const char* command;
        const char* stage;
    };
    // Both rows with "upgrade" and "remove" upgrade, so "upgrade" is tried first. "remove" in turn
    // wins over "speed_up", "speed_up" over "grow_up" and "rain_up" over "lightning_up". A capital
    // letter or an empty text matches nothing and keeps the stage.
    const Case cases[] = {
        {"remove_upgrade1", "mill_stage2"},
        {"upgrade_remove1", "mill_stage2"},
        {"remove_speed_up1", "default"},
        {"speed_up_grow_up", "speed_up_work"},
        {"lightning_up_rain_up", "rain_up_work"},
        {"Upgrade_button1", "mill_stage1"},
        {"", "mill_stage1"},
    };
    for (const Case& c : cases) {
        // The config holds the target stage of each expected command and also that of the losing
        // "lightning_up", so a wrong choice there would show as a wrong stage name.
        SLevelObjectWorld world(
            configXml(objectXml("mill", stageXml("mill_stage1") + stageXml("mill_stage2") +
                                            stageXml("default") + stageXml("speed_up_work") +
                                            stageXml("rain_up_work") + stageXml("lightning_up_work"))));
        CProbedLevelObject* mill = finishedBuilding(world, "mill", "mill_stage1");
        ASSERT_NE(mill, nullptr) << c.command;
        mill->executeBubbleCommand(c.command);
        EXPECT_EQ(mill->getStageName(), c.stage) << "\"" << c.command << "\"";
    }
}

// A removal puts the building back to "default", returns its buttons and gives up its role as a
// delivery target before the workers are recalled.
TEST(BubbleCommandsTest, ARemovedBuildingTakesBackItsButtonsAndLeavesItsDeliveryRole) {
    struct Case {
        const char* stage;
        Calls calls;
    };
    // The object is called "building" in every row, so the role follows from the stage name:
    // "mill", "mine" or "lumbercamp" clears the scene's pointer and changes that build panel.
    // Farms and towers have no such pointer. The recall comes last, when the pointer is already
    // null.
    const Case cases[] = {
        {"mill_stage1",
         {"hideBuildingBubble", "setMill null", "showBuildPanel mill false", "recallUndeliverableWorkers"}},
        {"mine_stage2",
         {"hideBuildingBubble", "setMine null", "showBuildPanel mine false", "recallUndeliverableWorkers"}},
        {"lumbercamp_stage1",
         {"hideBuildingBubble", "setLumberCamp null", "showBuildPanel lumbercamp false",
          "recallUndeliverableWorkers"}},
        {"farm_stage1", {"hideBuildingBubble", "recallUndeliverableWorkers"}},
        {"sun_tower_default", {"hideBuildingBubble", "recallUndeliverableWorkers"}},
    };
    for (const Case& c : cases) {
        tov::test::SCueDeviceWorld sounds(kBubbleCues);
        SLevelObjectWorld world(configXml(objectXml("building", stageXml("default") + stageXml(c.stage))));
        addBubbleInterface(world);
        CProbedLevelObject* building = finishedBuilding(world, "building", c.stage);
        ASSERT_NE(building, nullptr) << c.stage;
        // Makes sure the two buttons were there to begin with, since the checks for none after the
        // removal would otherwise prove nothing.
        ASSERT_EQ(building->getBubbleButtonCount(), 2u) << c.stage;
        takeShown(world.interfacePart("building_ready_anim"));

        tov::test::CLogCapture log;
        building->executeBubbleCommand("remove_button1");
        EXPECT_EQ(world.takeCalls(), c.calls) << c.stage;
        EXPECT_EQ(building->getStageName(), "default") << c.stage;
        // A stage set by the command logs no START or FINISH: this line tells an onlooker.
        EXPECT_EQ(log.lines(), std::vector<std::string>{"INF: REMOVE default"}) << c.stage;
        EXPECT_FALSE(building->hasBubbleButtons()) << c.stage;
        EXPECT_EQ(world.sceneLayer->getChildCount(), 0u) << c.stage;
        // Without a template the object itself holds its parts: the buttons come back to it as they were.
        CBaseNode* upgrade = partOf(building, "upgrade_button1");
        ASSERT_NE(upgrade, nullptr) << c.stage;
        EXPECT_EQ(upgrade->getParent(), building) << c.stage;
        // The part was described at 10, 20 and the building stands at x 100, so the button is
        // expected at 100 + 10 = 110.
        EXPECT_EQ(upgrade->getPosition(), CVector3d(110, 20, 0)) << c.stage;
        // The object itself ends in its state "building". The next test hangs a template change on
        // that state.
        EXPECT_EQ(building->shown.back(), "building") << c.stage;
        EXPECT_EQ(sounds.playingCount("Destroy_building"), 1) << c.stage;
        CBaseNode* effect = world.interfacePart("building_ready_anim");
        EXPECT_EQ(takeShown(effect), "work") << c.stage;
        EXPECT_EQ(effect->getPosition(), CVector3d(100, 0, 330)) << c.stage;
    }
}

// A removal swaps the whole set of parts, so each pointer the object keeps into the old set has to
// be dropped and looked up again in the new one.
TEST(BubbleCommandsTest, ARemovedBuildingLetsItsTemplatePartsGoAndFindsItsPartsAgain) {
    struct Case {
        const char* label;
        const char* templateAfter;
        std::vector<std::string> parts;
        bool timingBar;
    };
    // With "site" the parts come from the new template. A template without children counts like
    // none at all: the object itself becomes the root of its parts and there is no timing bar.
    const Case cases[] = {
        {"the site's template", "site", {"ground", "timing"}, true},
        {"a template without parts", "empty", {}, false},
        {"no template", nullptr, {}, false},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml("mill", stageXml("default") + stageXml("mill_stage1"))));
        std::vector<SSceneNodeDesc> millParts = buildingParts();
        millParts.push_back(partDesc("ControlNode", "timing", 0, 0, 0, {{"string", "TemplateName", "bar"}}));
        world.addTemplate(SSceneNodeDesc("BaseNode", "mill_built", {}, millParts));
        world.addTemplate(
            SSceneNodeDesc("BaseNode", "site", {},
                           {probeDesc("ground"), partDesc("ControlNode", "timing", 0, 0, 0,
                                                          {{"string", "TemplateName", "bar"}})}));
        world.addTemplate(SSceneNodeDesc("BaseNode", "empty"));
        SSceneNodeDesc desc = objectDesc("mill");
        desc.properties.push_back({"string", "TemplateName", "mill_built"});
        // Without this state nothing puts a new template on, yet the old one must still go, as the
        // checks on oldRoot demand in each case.
        if (c.templateAfter != nullptr) {
            // As a level's building site does, the state puts the site's template on.
            desc.states.push_back(
                {"building", "",
                 std::string(R"(<StartAnimator Type="SetProps"><string Name="TemplateName" Value=")") +
                     c.templateAfter + R"("/></StartAnimator>)"});
        }
        CProbedLevelObject* mill = dynamic_cast<CProbedLevelObject*>(world.load(desc));
        ASSERT_NE(mill, nullptr) << c.label;
        mill->setUp(&world.scene);
        world.scene.levelObjects.push_back(mill);
        ASSERT_EQ(mill->getPartsRoot(), mill->getTemplateRoot()) << c.label;
        ASSERT_NE(mill->getTimingBar(), nullptr) << c.label;
        mill->setStage("mill_stage1");
        mill->endConstruction();
        // This extra reference keeps the old root alive after the removal so it can be examined.
        // The holder takes over the reference added here without adding another, which is why the
        // count expected below is 1.
        tov::core::CRefHolder<CBaseNode> oldRoot(
            tov::IReferenceCounted::addRefIfNotNull(static_cast<CBaseNode*>(mill->getTemplateRoot())));

        mill->executeBubbleCommand("remove_button1");
        EXPECT_EQ(world.sceneLayer->getChildCount(), 0u) << c.label;
        EXPECT_EQ(oldRoot->getParent(), nullptr) << c.label;
        // The buttons must return from the scene layer before the old parts are let go, or they
        // would not be found under this root.
        EXPECT_NE(oldRoot->findChildByName(CName("upgrade_button1"), 1), nullptr)
            << "the buttons went back with the old parts, " << c.label;
        // A higher count would mean that something still holds the old root after the object has
        // let it go.
        EXPECT_EQ(oldRoot->getReferenceCount(), 1) << "nothing but the test holds the old parts, " << c.label;
        if (c.parts.empty()) {
            EXPECT_EQ(mill->getPartsRoot(), mill) << c.label;
        } else {
            EXPECT_EQ(mill->getPartsRoot(), mill->getTemplateRoot()) << c.label;
            EXPECT_EQ(tov::test::childNames(mill->getPartsRoot()), "ground timing") << c.label;
        }
        EXPECT_EQ(mill->getTimingBar() != nullptr, c.timingBar) << "the bar is found again, " << c.label;
        // The object works on with its new parts.
        mill->update(100);
        mill->showBubble(true);
        mill->endConstruction();
    }
}

// The hit and the strike effect have separate limits: all six enemies are hit, while no more than
// four strikes are shown, even with six at hand.
TEST(BubbleCommandsTest, TheDamageSkillHitsEveryEnemyAndStrikesTheFirstFour) {
    tov::test::SCueDeviceWorld sounds(kBubbleCues);
    SLevelObjectWorld world(
        configXml(objectXml("altar", stageXml("default_stage") + stageXml("damage_up_work"))));
    addBubbleInterface(world, 6);
    // Skill buttons are found on the scene layer by the same text as the command, with no point
    // number added.
    CBaseNode* button = CStateProbe::create(world.sceneLayer.get(), "button_damage_up");
    CProbedLevelObject* altar = world.setUp(objectDesc("altar"));
    ASSERT_NE(altar, nullptr);
    std::vector<tov::test::CFakeEnemyNode*> enemies;
    for (int i = 0; i < 6; ++i) {
        // Position and index grow together, so each strike can be matched to its enemy: number 3
        // stands at 30, 15 and strike 3 must land there.
        enemies.push_back(world.enemyAt(10.0f * i, 5.0f * i, i));
    }
    world.takeCalls();

    tov::test::CLogCapture log;
    altar->executeBubbleCommand("button_damage_up");
    // A skill starts its stage the regular way and so logs START, unlike the upgrade and removal
    // commands, which write lines of their own.
    EXPECT_EQ(stageLines(log), (std::vector<std::string>{"INF: START damage_up_work"}));
    EXPECT_EQ(altar->getStageName(), "damage_up_work");
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(world.takeCalls(), (Calls{"hideBuildingBubble"}));
    EXPECT_EQ(sounds.playingCount("Tower_Attack_Lightning"), 1);
    CBaseNode* strikes = world.interfacePart("lightning");
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(enemies[i]->calls(), (Calls{"takeHit 100000 0"})) << "enemy " << i;
        CBaseNode* strike = strikes->getChild(i);
        if (i < 4) {
            EXPECT_EQ(takeShown(strike), "work") << "strike " << i;
            // The strike takes x and y from the enemy and gets the fixed depth 1500.
            EXPECT_EQ(strike->getPosition(), CVector3d(10.0f * i, 5.0f * i, 1500)) << "strike " << i;
        } else {
            EXPECT_EQ(takeShown(strike), "") << "strike " << i;
        }
    }
}

TEST(BubbleCommandsTest, TheDamageSkillWithoutEnemiesOrStrikesChangesOnlyTheStageAndTheButton) {
    struct Case {
        const char* label;
        bool controller;
        uint32_t strikes;
    };
    // The first row has strikes but no controller to list enemies, so no strike may play. The
    // second has three enemies for two strikes, so the search for a third strike must end quietly.
    const Case cases[] = {{"no enemy controller", false, 4}, {"fewer strikes than enemies", true, 2}};
    for (const Case& c : cases) {
        SLevelObjectWorld world(
            configXml(objectXml("altar", stageXml("default_stage") + stageXml("damage_up_work"))));
        addBubbleInterface(world, c.strikes);
        CBaseNode* button = CStateProbe::create(world.sceneLayer.get(), "button_damage_up");
        CProbedLevelObject* altar = world.setUp(objectDesc("altar"));
        ASSERT_NE(altar, nullptr) << c.label;
        tov::test::CFakeEnemyNode* first = world.enemyAt(1, 2);
        tov::test::CFakeEnemyNode* third = world.enemyAt(3, 4);
        world.enemyAt(5, 6);
        // The enemies are placed before the controller is taken away, so they exist in both cases
        // and the first row can show that they are left alone.
        if (!c.controller) {
            world.scene.enemyController = nullptr;
        }
        altar->executeBubbleCommand("button_damage_up");
        EXPECT_EQ(altar->getStageName(), "damage_up_work") << c.label;
        EXPECT_FALSE(button->isVisible()) << c.label;
        EXPECT_EQ(first->calls().size(), c.controller ? 1u : 0u) << c.label;
        EXPECT_EQ(third->calls().size(), c.controller ? 1u : 0u) << c.label;
        CBaseNode* strikes = world.interfacePart("lightning");
        for (uint32_t i = 0; i < c.strikes; ++i) {
            EXPECT_EQ(takeShown(strikes->getChild(i)), c.controller ? "work" : "")
                << c.label << ", strike " << i;
        }
    }
}

TEST(BubbleCommandsTest, TheSpeedFreezeAndGrowSkillsRunTheirWorkStageAndTheirEffect) {
    struct Case {
        const char* command;
        const char* cue;
        const char* button;
        const char* stage;
        Calls calls;
    };
    // Growing plays no cue and switches no scene skill on. It changes the fields directly, and so
    // the blocked points and the open bubble have to be refreshed afterwards.
    const Case cases[] = {
        {"button_speed_up",
         "Skill_Work",
         "button_speed_up",
         "speed_up_work",
         {"hideBuildingBubble", "setSpeedSkill true"}},
        {"button_freeze_up",
         "Skill_Work",
         "button_freeze_up",
         "freeze_up_work",
         {"hideBuildingBubble", "setFreezeSkill true"}},
        {"button_grow_up",
         nullptr,
         "button_grow_up",
         "grow_up_work",
         {"hideBuildingBubble", "updateBlockedPoints", "refreshObjectBubble"}},
    };
    for (const Case& c : cases) {
        tov::test::SCueDeviceWorld sounds(kBubbleCues);
        // Growing follows a field's "next_stage": 2 is the second stage, so "water_stage" leads to
        // "grown". The tree has a "water_stage" too but is no field, which shows that the stage
        // name alone is not enough.
        SLevelObjectWorld world(configXml(
            objectXml("altar", stageXml("default_stage") + stageXml("speed_up_work") +
                                   stageXml("freeze_up_work") + stageXml("grow_up_work")) +
            objectXml("corn_field", stageXml("water_stage", keyXml("next_stage", "2")) + stageXml("grown")) +
            objectXml("tree", stageXml("water_stage"))));
        CBaseNode* button = CStateProbe::create(world.sceneLayer.get(), c.button);
        CProbedLevelObject* altar = world.setUp(objectDesc("altar", {}, 0, 0));
        CProbedLevelObject* watered = world.setUp(objectDesc("corn_field", {}, 100, 0));
        CProbedLevelObject* dry = world.setUp(objectDesc("corn_field", {}, 200, 100));
        CProbedLevelObject* tree = world.setUp(objectDesc("tree", {}, 300, 100));
        ASSERT_TRUE(altar != nullptr && watered != nullptr && dry != nullptr && tree != nullptr) << c.command;
        // This field is already past watering, so growing must not touch it.
        dry->setStage("grown");
        world.takeCalls();

        altar->executeBubbleCommand(c.command);
        EXPECT_EQ(altar->getStageName(), c.stage) << c.command;
        EXPECT_TRUE(altar->isWorking()) << "the work stage started, " << c.command;
        EXPECT_FALSE(button->isVisible()) << c.command;
        EXPECT_EQ(world.takeCalls(), c.calls) << c.command;
        EXPECT_EQ(sounds.playingCount("Skill_Work"), c.cue != nullptr ? 1 : 0) << c.command;
        const bool grows = std::string(c.command) == "button_grow_up";
        EXPECT_EQ(watered->getStageName(), grows ? "grown" : "water_stage") << c.command;
        EXPECT_EQ(dry->getStageName(), "grown") << c.command;
        EXPECT_EQ(tree->getStageName(), "water_stage") << "no field, " << c.command;
    }
}

// The warriors change their skin whether or not the scene has a matching tower. The tower part of
// the skill is simply left out when the scene's pointer is null.
TEST(BubbleCommandsTest, AWeatherSkillReskinsTheWarriorsAndSpeedsUpItsTowerWhenThereIsOne) {
    struct Case {
        const char* command;
        const char* stage;
        game::GWeatherTowerNode* tov::test::CFakePlayScene::*tower;
        int32_t skin;
    };
    // The skin numbers are not the tower's weather types: rain is type 1 but skin 2, and sun is
    // type 3 but skin 1. One must not be passed for the other.
    const Case cases[] = {
        {"button_rain_up", "rain_up_work", &tov::test::CFakePlayScene::rainTower, 2},
        {"button_sun_up", "sun_up_work", &tov::test::CFakePlayScene::sunTower, 1},
        {"button_wind_up", "wind_up_work", &tov::test::CFakePlayScene::windTower, 3},
        {"button_lightning_up", "lightning_up_work", &tov::test::CFakePlayScene::lightningTower, 4},
    };
    for (const Case& c : cases) {
        for (bool withTower : {true, false}) {
            SLevelObjectWorld world(configXml(objectXml(
                "crystal", stageXml("default_stage") + stageXml("rain_up_work") + stageXml("sun_up_work") +
                               stageXml("wind_up_work") + stageXml("lightning_up_work"))));
            const std::string buttonName = std::string(c.command);
            CBaseNode* button = CStateProbe::create(world.sceneLayer.get(), buttonName.c_str());
            CProbedLevelObject* crystal = world.setUp(objectDesc("crystal"));
            ASSERT_NE(crystal, nullptr) << c.command;
            // The tower is loaded but not attached to a scene, so it keeps its starting charge
            // rate of 1 until the skill changes it.
            game::GWeatherTowerNode* tower =
                tov::castTo<game::GWeatherTowerNode>(world.load(partDesc("GWeatherTowerNode", "tower")));
            ASSERT_NE(tower, nullptr) << c.command;
            if (withTower) {
                // The pointer to member picks the one scene field this command should read. The
                // other three stay as they were, so a command that read the wrong tower would
                // leave this one at rate 1.
                world.scene.*c.tower = tower;
            }
            world.takeCalls();

            crystal->executeBubbleCommand(c.command);
            EXPECT_EQ(crystal->getStageName(), c.stage) << c.command << ", tower " << withTower;
            EXPECT_FALSE(button->isVisible()) << c.command << ", tower " << withTower;
            EXPECT_EQ(world.takeCalls(),
                      (Calls{"hideBuildingBubble", "setWarriorsWeather " + std::to_string(c.skin)}))
                << c.command << ", tower " << withTower;
            // The rate multiplies the charge gathered per update, so at 2 a cloud that needs 5000
            // is full after 2500 ms when the level's time factor is 1. A tower the scene does not
            // point to keeps rate 1.
            EXPECT_EQ(tower->getChargeRate(), withTower ? 2 : 1) << c.command << ", tower " << withTower;
        }
    }
}

} // namespace
