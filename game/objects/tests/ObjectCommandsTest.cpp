// The level object's stage commands of construction, altars and crystals and the one-line
// commands: the bubble buttons a finished building or a ready altar puts on the scene layer, the
// built stages with their award counts, the skill buttons that come back, the objects under others
// and the level-wide switches.

#include "game/objects/UniversalObjectNode.h"

#include "engine/scene/SceneNode.h"
#include "game/objects/WeatherTowerNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/SoundSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using game::CUniversalObjectNode;
using tov::core::CName;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::test::childNames;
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

// The interface parts the commands play on: the construction effect and the build panel.
void addCommandInterface(SLevelObjectWorld& world) {
    // endConstruction plays "work" on the first probe and buildPlacePress opens the second. Being
    // probes, they record what they were told, and takeShown reads it back.
    world.setInterface(
        SSceneNodeDesc("BaseNode", "ui", {}, {probeDesc("building_ready_anim"), probeDesc("active_panel")}));
}

// A probe on the scene layer, invisible until a command shows it; borrowed.
CStateProbe* hiddenLayerPart(SLevelObjectWorld& world, const char* name) {
    // The scene layer is the parent, so the pointer is good only as long as the world lives.
    CStateProbe* part = CStateProbe::create(world.sceneLayer.get(), name);
    // Hidden from the start, so a visible part later can only be the work of the command under
    // test.
    part->setVisible(false);
    return part;
}

// Levels 2 and 3 are the two sides of the limit. Up to level 2 the buttons stay in the building
// under a lock name; from level 3 on they leave it and become bubble buttons of the scene layer.
TEST(ObjectCommandsTest, TheButtonsOfAFinishedBuildingLockInTheFirstTwoLevelsAndMoveOnToTheSceneLayerLater) {
    struct Case {
        int32_t level;
        bool moved;
    };
    const Case cases[] = {{1, false}, {2, false}, {3, true}, {45, true}};
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml("farm", stageXml("farm_stage1"))));
        world.scene.levelNumber = c.level;
        // The wall between the two buttons tells a child index from a count of buttons: the locked
        // names end in 0 and 2, not 0 and 1. The layer's number is set before this set-up.
        CProbedLevelObject* farm = world.setUp(
            objectDesc("farm", {partDesc("ButtonProbe", "upgrade_button", 10, 20), probeDesc("wall", 1, 1),
                                partDesc("ButtonProbe", "remove_button", 30, 40, 5)}));
        ASSERT_NE(farm, nullptr) << c.level;
        ASSERT_EQ(farm->getPlace(), 1) << c.level;
        CBaseNode* upgrade = partOf(farm, "upgrade_button");
        CBaseNode* remove = partOf(farm, "remove_button");

        farm->endConstruction();
        // A locked button is only renamed. Its parent and its local position stay, nothing reaches
        // the scene layer and no bubble button is recorded.
        if (!c.moved) {
            EXPECT_EQ(childNames(farm->getPartsRoot()), "lock_upgr_button0 wall lock_upgr_button2")
                << "named by their child index, level " << c.level;
            EXPECT_EQ(upgrade->getParent(), farm) << c.level;
            EXPECT_EQ(upgrade->getPosition(), CVector3d(10, 20, 0)) << c.level;
            EXPECT_FALSE(farm->hasBubbleButtons()) << c.level;
            EXPECT_EQ(world.sceneLayer->getChildCount(), 0u) << c.level;
            continue;
        }
        EXPECT_EQ(childNames(farm->getPartsRoot()), "wall") << c.level;
        EXPECT_EQ(childNames(world.sceneLayer.get()), "upgrade_button1 remove_button1")
            << "named after the place, level " << c.level;
        // The new parent does not carry the building's offset, so it is added to the position: 100
        // + 10 = 110 and 100 + 30 = 130, with the building at y 0. The depth of 5 is kept.
        EXPECT_EQ(upgrade->getPosition(), CVector3d(110, 20, 0)) << c.level;
        EXPECT_EQ(remove->getPosition(), CVector3d(130, 40, 5)) << c.level;
        // The building remembers its buttons by their new names, in child order. The names carry
        // the place, 1 here, so the buttons of several buildings can share one layer.
        ASSERT_EQ(farm->getBubbleButtonCount(), 2u) << c.level;
        EXPECT_EQ(farm->getBubbleButton(0), "upgrade_button1") << c.level;
        EXPECT_EQ(farm->getBubbleButton(1), "remove_button1") << c.level;
    }
}

// The name of the build stage decides the built stage, the call to the scene and the counters. The
// last two rows are near misses, a name that is not in the table and a known one with a suffix:
// they keep their stage and count only as a finished building.
TEST(ObjectCommandsTest, EachBuildStageBecomesItsBuiltStageWithItsOwnCounts) {
    struct Case {
        const char* build;
        const char* built;
        Calls calls;
        int32_t workers;
        int32_t towers;
        // A pointer to the one award flag that the case should set, or null when no tower is
        // built.
        bool game::AwardStats::*flag;
    };
    const Case cases[] = {
        {"lumbercamp_build", "lumbercamp_stage1", {"setLumberCamp object"}, 0, 0, nullptr},
        {"mill_build", "mill_stage1", {"setMill object"}, 0, 0, nullptr},
        {"mine_build", "mine_stage1", {"setMine object"}, 0, 0, nullptr},
        {"farm_build", "farm_stage1", {"addWorker 2"}, 1, 0, nullptr},
        {"sun_build", "sun_tower_default", {}, 0, 1, &game::AwardStats::sun_tower},
        {"wind_build", "wind_tower_default", {}, 0, 1, &game::AwardStats::wind_tower},
        {"lightning_build", "lightning_tower_default", {}, 0, 1, &game::AwardStats::lightning_tower},
        {"watchtower_build", "watchtower_build", {}, 0, 0, nullptr},
        {"farm_build_2", "farm_build_2", {}, 0, 0, nullptr},
    };
    std::string stages;
    // Each world gets the stages of the whole table, so a wrong choice would find its stage and
    // show up as a wrong name.
    for (const Case& c : cases) {
        stages += stageXml(c.build) + stageXml(c.built);
    }
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml("site", stages)));
        addCommandInterface(world);
        CProbedLevelObject* site = world.setUp(objectDesc("site", {}, 200, 100));
        ASSERT_NE(site, nullptr) << c.build;
        // The object starts in the first stage of the config, so each case is moved to its build
        // stage by name. The calls recorded up to then are dropped afterwards.
        site->setStage(c.build);
        world.takeCalls();

        site->endConstruction();
        EXPECT_EQ(site->getStageName(), c.built) << c.build;
        // The worker's number follows the site: at (200, 100) it is 2, while the site of the next
        // test, at the default position, gives 1.
        EXPECT_EQ(world.takeCalls(), c.calls) << c.build;
        EXPECT_EQ(world.stats.workers_ready, c.workers) << c.build;
        EXPECT_EQ(world.stats.all_towers, c.towers) << c.build;
        for (bool game::AwardStats::*flag : {&game::AwardStats::sun_tower, &game::AwardStats::wind_tower,
                                             &game::AwardStats::lightning_tower}) {
            // All three flags are checked each time, so setting a second one fails too. For a null
            // flag none compares equal, and all three must be false.
            EXPECT_EQ(world.stats.*flag, flag == c.flag) << c.build;
        }
        EXPECT_EQ(world.stats.building_ready, 1) << "whatever the stage, " << c.build;
        CBaseNode* effect = world.interfacePart("building_ready_anim");
        EXPECT_EQ(takeShown(effect), "work") << c.build;
        // The one shared effect is moved to the site that was finished, with a depth of its own,
        // 330, in place of the site's.
        EXPECT_EQ(effect->getPosition(), CVector3d(200, 100, 330)) << c.build;
    }
}

// Here the construction runs as the stage's own function, through finishStage, instead of being
// called directly. The command changes the stage while the finish is still in progress, and the
// object must end up in the built stage, not one further on or back at the start.
TEST(ObjectCommandsTest, AFinishedBuildStageRunsTheConstructionAndStaysInTheBuiltStage) {
    for (bool humans : {true, false}) {
        SLevelObjectWorld world(configXml(
            objectXml("site", stageXml("farm_build", keyXml("specific_function", "end_construction") +
                                                         keyXml("next_stage", "2")) +
                                  stageXml("farm_stage1", keyXml("next_stage", "0")))));
        CProbedLevelObject* site = world.setUp(objectDesc("site"));
        ASSERT_NE(site, nullptr);
        if (!humans) {
            // The controller is removed after the set-up. The building must then still finish and
            // count its worker; only the call that adds the worker is left out.
            world.scene.humanController = nullptr;
        }
        world.takeCalls();

        site->finishStage(nullptr);
        EXPECT_EQ(site->getStageName(), "farm_stage1") << "humans " << humans;
        const Calls calls = world.takeCalls();
        // Counted, not compared as a whole list, because finishing a stage may record other calls
        // as well. The point is that the worker is added exactly once.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "addWorker 1"), humans ? 1 : 0)
            << "humans " << humans;
        EXPECT_EQ(world.stats.workers_ready, 1) << "humans " << humans;
    }
}

// The press does three things: it opens the panel, sounds its cue and tells the scene which site
// is meant.
TEST(ObjectCommandsTest, ABuildPlacePressOpensTheBuildPanelForTheSite) {
    tov::test::SCueDeviceWorld sounds({"Panel"});
    SLevelObjectWorld world(configXml(objectXml("site", stageXml("default"))));
    addCommandInterface(world);
    CProbedLevelObject* site = world.setUp(objectDesc("site"));
    ASSERT_NE(site, nullptr);
    world.takeCalls();
    site->buildPlacePress();
    EXPECT_EQ(takeShown(world.interfacePart("active_panel")), "open");
    EXPECT_EQ(sounds.playingCount("Panel"), 1);
    // The order matters: the site is in focus before the build buttons are updated, so the update
    // can already go by the new site.
    EXPECT_EQ(world.takeCalls(), (Calls{"setFocusedObject object", "updateBuildButtons"}));
}

// The altar goes through its parts in child order and stops at the first skill button, whichever
// skill it is. The name needs only to contain the button's name, as "big_button_speed_up_2" shows.
// "button_grow_up" does not count as a skill button here.
TEST(ObjectCommandsTest, AReadyAltarMovesOnlyItsFirstSkillButton) {
    struct Case {
        const char* label;
        std::vector<std::string> parts;
        // The name expected on the scene layer; an empty string means that nothing moves.
        const char* moved;
    };
    const Case cases[] = {
        {"freeze first", {"button_freeze_up", "button_speed_up"}, "button_freeze_up"},
        {"speed first", {"button_speed_up", "button_freeze_up"}, "button_speed_up"},
        {"damage after a wall", {"wall", "button_damage_up", "button_speed_up"}, "button_damage_up"},
        {"a name containing it", {"big_button_speed_up_2"}, "big_button_speed_up_2"},
        {"no skill button", {"wall", "button_grow_up"}, ""},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml("altar", stageXml("ready") + stageXml("default_stage"))));
        std::vector<SSceneNodeDesc> parts;
        for (const std::string& name : c.parts) {
            parts.push_back(partDesc("ButtonProbe", name, 10, 20, 4));
        }
        SSceneNodeDesc desc = objectDesc("altar", parts);
        // The pivot is subtracted when the button moves: 100 + 10 - 5 = 105 and 0 + 20 - 7 = 13.
        // Without a pivot in the description this half of the sum would go untested.
        desc.properties.push_back({"vector2d", "PivotPoint", "5;7"});
        CProbedLevelObject* altar = world.setUp(desc);
        ASSERT_NE(altar, nullptr) << c.label;

        altar->altarReady();
        // The whole layer is compared, so a second skill button that moved along would fail here.
        EXPECT_EQ(childNames(world.sceneLayer.get()), c.moved) << c.label;
        const bool moved = *c.moved != '\0';
        ASSERT_EQ(altar->getBubbleButtonCount(), moved ? 1u : 0u) << c.label;
        if (moved) {
            // Unlike the buttons of a building, this one gets no place number. The finish commands
            // look for it on the layer by its plain name.
            EXPECT_EQ(altar->getBubbleButton(0), c.moved) << "it keeps its name, " << c.label;
            EXPECT_EQ(world.sceneLayer->getChild(0)->getPosition(), CVector3d(105, 13, 4)) << c.label;
        }
        // The altar starts in "ready", the first stage of its config, so this shows a real change
        // of stage. It happens even when there was no button to move.
        EXPECT_EQ(altar->getStageName(), "default_stage") << c.label;
    }
}

// Four objects cover the ways to be passed over: the runner itself, an altar already in its second
// stage and an object of another name. Only the waiting altar may be finished.
TEST(ObjectCommandsTest, AReadyAltarFinishesTheOtherLevelAltarsInTheirFirstStageButNeverItself) {
    SLevelObjectWorld world(
        configXml(objectXml("all_level_altar", stageXml("default_stage", keyXml("next_stage", "2")) +
                                                   stageXml("ready", keyXml("next_stage", "1"))) +
                  objectXml("altar", stageXml("default_stage"))));
    CProbedLevelObject* runner = world.setUp(objectDesc("all_level_altar", {}, 100, 0));
    CProbedLevelObject* waiting = world.setUp(objectDesc("all_level_altar", {}, 200, 100));
    CProbedLevelObject* ready = world.setUp(objectDesc("all_level_altar", {}, 300, 100));
    CProbedLevelObject* other = world.setUp(objectDesc("altar", {}, 0, 0));
    ASSERT_TRUE(runner != nullptr && waiting != nullptr && ready != nullptr && other != nullptr);
    // Both start in their first stage and are moved on by name. If the ready one were finished by
    // mistake, its next_stage would take it back to the first stage.
    runner->setStage("ready");
    ready->setStage("ready");

    // The capture starts after the set-up and the stage changes, so it holds only what altarReady
    // causes.
    tov::test::CLogCapture log;
    runner->altarReady();
    EXPECT_EQ(stageLines(log), (std::vector<std::string>{"INF: FINISH default_stage"}))
        << "only the other altar in its first stage";
    // altarReady brings the runner back to its first stage, number 1, which makes it look like an
    // altar to finish. Had it finished itself, next_stage would have put it in "ready" again, at
    // 2.
    EXPECT_EQ(runner->getStageIndex(), 1) << "in its first stage itself, it is not finished";
    EXPECT_EQ(waiting->getStageName(), "ready");
    EXPECT_EQ(ready->getStageName(), "ready");
    EXPECT_EQ(other->getStageName(), "default_stage");
}

// The name of the running stage tells which button comes back. The altar's command knows speed,
// freeze and damage, the crystal's knows grow, and neither shows a button that belongs to the
// other.
TEST(ObjectCommandsTest, ASkillThatRanOutShowsItsButtonAgainAndReturnsToTheDefaultStage) {
    struct Case {
        const char* command;
        const char* stage;
        // Null when the command does not handle the skill. The return to the default stage is
        // expected all the same.
        const char* shown;
    };
    const Case cases[] = {
        {"altar_finish", "speed_up_work", "button_speed_up"},
        {"altar_finish", "freeze_up_work", "button_freeze_up"},
        {"altar_finish", "damage_up_work", "button_damage_up"},
        {"altar_finish", "grow_up_work", nullptr},
        {"altar_finish", "rain_up_work", nullptr},
        {"crystal_finish", "grow_up_work", "button_grow_up"},
        {"crystal_finish", "speed_up_work", nullptr},
    };
    const char* const buttons[] = {"button_speed_up", "button_freeze_up", "button_damage_up",
                                   "button_grow_up"};
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml(
            "altar", stageXml("default_stage") + stageXml("speed_up_work") + stageXml("freeze_up_work") +
                         stageXml("damage_up_work") + stageXml("grow_up_work") + stageXml("rain_up_work"))));
        // All four buttons are on the layer in each case, so the check covers both the button that
        // must appear and the three that must stay hidden.
        for (const char* button : buttons) {
            hiddenLayerPart(world, button);
        }
        CProbedLevelObject* altar = world.setUp(objectDesc("altar"));
        ASSERT_NE(altar, nullptr) << c.command << " " << c.stage;
        // The command is then looked up by the name that a config would use, so the test covers
        // the name's link to its method as well as the method.
        altar->setStage(c.stage);

        (altar->*CUniversalObjectNode::findStageCommand(c.command))();
        for (const char* button : buttons) {
            const bool shown = c.shown != nullptr && std::string(button) == c.shown;
            EXPECT_EQ(world.sceneLayer->findChildByName(CName(button), 1)->isVisible(), shown)
                << c.command << " on " << c.stage << ": " << button;
        }
        EXPECT_EQ(altar->getStageName(), "default_stage") << c.command << " on " << c.stage;
    }
}

// The artefact takes the object's own name, so the config's "crystal_green" is also the key it is
// counted under.
TEST(ObjectCommandsTest, AReadyCrystalBecomesAnArtefactOfThePlayer) {
    SLevelObjectWorld world(configXml(objectXml("crystal_green", stageXml("grown"))));
    CProbedLevelObject* crystal = world.setUp(objectDesc("crystal_green"));
    ASSERT_NE(crystal, nullptr);
    // Drops the calls of the set-up, so the list below holds just the one from the command.
    world.takeCalls();
    crystal->crystalReady();
    EXPECT_EQ(world.takeCalls(), (Calls{"addArtefact crystal_green"}));
    EXPECT_EQ(world.scene.countArtefacts("crystal_green"), 1);
}

// Each command is run with and without the two controllers. Those that work through a controller
// must do nothing when it is gone, while the other two act on the scene in both cases.
TEST(ObjectCommandsTest, OneLineCommandsSwitchTheLevelsVictoryCheckWeathersWorkerSpeedAndSpawns) {
    struct Case {
        const char* command;
        Calls calls;
        // The step needs the human controller or the enemy controller.
        bool needsHumans;
        bool needsEnemies;
    };
    const Case cases[] = {
        {"pause_finish", {"startFinishPause"}, false, false},
        {"break_weather_object", {"cancelActiveWeathers"}, false, false},
        {"slow_effect_start", {"setSlowEffect true"}, true, false},
        {"slow_effect_stop", {"setSlowEffect false"}, true, false},
        {"attack_object_ogre", {"spawnAtAllPoints"}, false, true},
    };
    for (const Case& c : cases) {
        for (bool controllers : {true, false}) {
            SLevelObjectWorld world(configXml(objectXml("totem", stageXml("idle"))));
            CProbedLevelObject* totem = world.setUp(objectDesc("totem"));
            ASSERT_NE(totem, nullptr) << c.command;
            // Taken away after the set-up, so the object is built the same way in both runs and
            // only the command meets the null controllers.
            if (!controllers) {
                world.scene.humanController = nullptr;
                world.scene.enemyController = nullptr;
            }
            world.takeCalls();
            (totem->*CUniversalObjectNode::findStageCommand(c.command))();
            // With both controllers gone, needing either of them is enough for the command to be
            // skipped.
            const bool skipped = !controllers && (c.needsHumans || c.needsEnemies);
            EXPECT_EQ(world.takeCalls(), skipped ? Calls{} : c.calls)
                << c.command << ", controllers " << controllers;
            // Only the finish pause blocks the level's finish. The check runs for the other
            // commands too, so one that switched it off by accident would fail.
            EXPECT_EQ(world.scene.isFinishAllowed(), std::string(c.command) != "pause_finish")
                << c.command << ", controllers " << controllers;
        }
    }
}

// Two towers are used, because a single one could not tell unlocking the whole list from unlocking
// its first entry.
TEST(ObjectCommandsTest, WeatherActiveUnlocksEveryWeatherTower) {
    SLevelObjectWorld world(configXml(objectXml("totem", stageXml("idle"))));
    CProbedLevelObject* totem = world.setUp(objectDesc("totem"));
    ASSERT_NE(totem, nullptr);
    std::vector<game::GWeatherTowerNode*> towers;
    for (const char* name : {"altar_rain", "altar_sun"}) {
        towers.push_back(
            tov::castTo<game::GWeatherTowerNode>(world.load(partDesc("GWeatherTowerNode", name))));
        ASSERT_NE(towers.back(), nullptr) << name;
        // Locked by hand, so that the unlocked state at the end is the command's doing and not how
        // a tower is loaded.
        towers.back()->setLocked(true);
        // The command reaches the towers through this list of the scene, not through the totem, so
        // each has to be entered in it.
        world.scene.weatherTowers.push_back(towers.back());
    }
    totem->weatherActive();
    for (const game::GWeatherTowerNode* tower : towers) {
        EXPECT_FALSE(tower->isLocked()) << tower->getName().getString().c_str();
    }
}

// The depth of the part named "under" holds the place of the object above. It is cut to a whole
// number before the comparison: 1.9 becomes 1 and matches, 0.9 becomes 0 and does not. Rounding
// would turn both results round.
TEST(ObjectCommandsTest, OvergroundLetsThePlayerPressTheObjectsWhoseUnderMarkIsItsPlace) {
    struct Case {
        const char* label;
        float marker;
        bool hittable;
    };
    const Case cases[] = {
        {"marked with its place", 1, true},
        {"marked with its place and a fraction", 1.9f, true},
        {"marked with another place", 2, false},
        {"marked just below its place", 0.9f, false},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(
            configXml(objectXml("bridge", stageXml("built")) + objectXml("cave", stageXml("shut"))));
        // The bridge's position gives it place 1, and that is the number the markers are measured
        // against.
        CProbedLevelObject* bridge = world.setUp(objectDesc("bridge", {}, 100, 0));
        CProbedLevelObject* cave = world.setUp(
            objectDesc("cave", {probeDesc("image"), probeDesc("under", 0, 0, c.marker)}, 200, 100));
        ASSERT_TRUE(bridge != nullptr && cave != nullptr) << c.label;
        ASSERT_EQ(bridge->getPlace(), 1) << c.label;
        // Both parts must start out unhittable, or the matching cases would pass without the
        // command doing anything.
        for (const char* part : {"image", "under"}) {
            EXPECT_FALSE(partOf(cave, part)->getCanBeHit()) << "set-up hides it, " << c.label;
        }
        bridge->overground();
        // The mark opens the whole object: the "image" part follows it as well as the marker part
        // itself.
        for (const char* part : {"image", "under"}) {
            EXPECT_EQ(partOf(cave, part)->getCanBeHit(), c.hittable) << c.label << ": " << part;
        }
    }
}

} // namespace
