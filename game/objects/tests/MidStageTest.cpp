// What a working stage repeats at its micro steps: towers shoot the nearest enemy, bosses strike
// the warrior that fights them, a walker crosses the level.

#include "game/objects/UniversalObjectNode.h"

#include "engine/platform/EngineServices.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::test::CFakeEnemyNode;
using tov::test::configXml;
using tov::test::CProbedLevelObject;
using tov::test::flightDesc;
using tov::test::flightEnd;
using tov::test::keyXml;
using tov::test::objectDesc;
using tov::test::objectXml;
using tov::test::partOf;
using tov::test::probeDesc;
using tov::test::SLevelObjectWorld;
using tov::test::SSceneNodeDesc;
using tov::test::stageXml;
using tov::test::takeShown;
using Calls = std::vector<std::string>;

// An object whose one stage named stageName repeats function every 100 ms over a long work.
std::string repeatingXml(const std::string& name, const std::string& stageName, const std::string& function,
                         const std::string& keys = "") {
    // The work time is a thousand micro steps long (100000 / 100), so the stage does not run out
    // while a test plays a few steps. The extra keys go beside the stage, at the level of the
    // object, which is how the boss test hands over its warrior type.
    return configXml(
        objectXml(name,
                  stageXml(stageName, keyXml("work_time", "100000") + keyXml("micro_work_time", "100") +
                                          keyXml("specific_mid_function", function)),
                  keys));
}

// A tower at (100, 0) whose template holds parts (the flying "bullet" and the "blast1" probe).
struct STowerWorld {
    // The parts are taken by value and moved into the template description. The defaults give a
    // bullet whose "fire" state has a flight and a blast probe. A test that needs a broken chain
    // passes its own list.
    explicit STowerWorld(const std::string& stageName,
                         std::vector<SSceneNodeDesc> parts = {flightDesc("bullet", "fire"),
                                                              probeDesc("blast1")})
        : world(repeatingXml("tower", stageName, "tower_attack")) {
        // The template has to be in the world before the set-up, because the tower's description
        // refers to it by name.
        world.addTemplate(SSceneNodeDesc("BaseNode", "towerParts", {}, std::move(parts)));
        SSceneNodeDesc desc = objectDesc("tower");
        desc.properties.push_back({"string", "TemplateName", "towerParts"});
        tower = world.setUp(desc);
        // The letterbox doubles the field: shots and distances are in field units.
        world.setLetterboxScale(2.0f);
        // Set-up may give no tower, and a constructor cannot use ASSERT, so each test checks the
        // pointer itself. Taking what the parts showed here empties their record, so a later
        // takeShown reports the shot alone.
        if (tower != nullptr) {
            // What the template's parts were told when it was applied.
            takeShown(templatePart("bullet"));
            takeShown(templatePart("blast1"));
        }
    }

    // Gives null when the tower has no template or the template has no such part; takeShown and
    // flightEnd then answer "none", which the tests compare with. The tower itself must not be
    // null.
    CBaseNode* templatePart(const char* name) const {
        return tower->getTemplateRoot() != nullptr
                   ? tower->getTemplateRoot()->findChildByName(tov::core::CName(name), 1)
                   : nullptr;
    }

    // The world is declared first, so it is built before the constructor's body sets the tower.
    // The tower is a plain pointer that nothing here deletes.
    SLevelObjectWorld world;
    CProbedLevelObject* tower = nullptr;
};

// Seen from the tower at (100, 0), the far enemy is 100 away, the dying and the hidden one 1 each,
// and the last two 50 each: (30, 40) and (-30, -40) both have the length 50. The two closest must
// be passed over, and of the equal pair the one added later wins, so the comparison has to accept
// an equal distance.
TEST(MidStageTest, ATowerShootsTheNearestLivingVisibleEnemyAndATieGoesToTheLaterOne) {
    STowerWorld shooter("lightning_tower_default");
    ASSERT_NE(shooter.tower, nullptr);
    CFakeEnemyNode* far = shooter.world.enemyAt(200, 0);
    CFakeEnemyNode* dying = shooter.world.enemyAt(101, 0, 0, 5);
    CFakeEnemyNode* hidden = shooter.world.enemyAt(100, 1);
    hidden->setVisible(false);
    CFakeEnemyNode* first = shooter.world.enemyAt(130, 40);
    CFakeEnemyNode* later = shooter.world.enemyAt(70, -40);

    tov::test::CLogCapture log;
    shooter.tower->runMidStageFunction(100);
    // The lines follow the order in which the enemies were added. Neither distance of 1 shows up,
    // so the dying and the hidden enemy are dropped before they are measured against the others.
    // The numbers stay 100 and 50 although the letterbox scale is 2.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INF: ---- 100", "INF: ---- 50", "INF: ---- 50"}));
    for (CFakeEnemyNode* missed : {far, dying, hidden, first}) {
        EXPECT_EQ(missed->calls(), Calls{});
    }
    EXPECT_EQ(later->calls(), Calls{"takeHit 40 200"});
    // The end of the flight is relative to the tower: 70 - 100 = -30 and -40 - 0 = -40. Screen
    // units would have given doubled values here.
    EXPECT_EQ(flightEnd(shooter.templatePart("bullet"), "fire"), "-30;-40;1000")
        << "from the tower to its target";
    EXPECT_EQ(takeShown(shooter.templatePart("bullet")), "fire");
    EXPECT_EQ(takeShown(shooter.templatePart("blast1")), "start");
}

// Two of the unreachable enemies come before the near one and one comes after it, so a wrong
// winner shows up whether it is met first or last. 3e9 is above the largest 32-bit int,
// 2147483647, and the squares of 1e20 and 1e30 do not even fit a float.
TEST(MidStageTest, AnEnemyBeyondAnyDistanceIsNeverTheNearest) {
    STowerWorld shooter("lightning_tower_default");
    ASSERT_NE(shooter.tower, nullptr);
    // Field lengths whose conversion to int would wrap round to the smallest int and win.
    CFakeEnemyNode* beyond = shooter.world.enemyAt(3e9f, 0);
    CFakeEnemyNode* farther = shooter.world.enemyAt(-1e30f, 1e30f);
    CFakeEnemyNode* near = shooter.world.enemyAt(130, 40);
    CFakeEnemyNode* last = shooter.world.enemyAt(1e20f, 0);
    tov::test::CLogCapture log;
    shooter.tower->runMidStageFunction(100);
    // A single line means that none of the three huge distances was taken as the nearest, not even
    // for a moment before the near enemy was reached.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"INF: ---- 50"});
    EXPECT_EQ(near->calls(), Calls{"takeHit 40 200"});
    for (CFakeEnemyNode* missed : {beyond, farther, last}) {
        EXPECT_EQ(missed->calls(), Calls{});
    }
}

// Both enemies are close enough to be shot, so only their state keeps them from becoming the
// target. Without a target the step must end before it touches the bullet or the interval.
TEST(MidStageTest, DyingOrInvisibleEnemiesLeaveTheTargetAndTheMicroTimeAlone) {
    STowerWorld shooter("wind_tower_default");
    ASSERT_NE(shooter.tower, nullptr);
    CFakeEnemyNode* dying = shooter.world.enemyAt(120, 0, 0, 5);
    CFakeEnemyNode* hidden = shooter.world.enemyAt(140, 0);
    hidden->setVisible(false);
    shooter.tower->runMidStageFunction(100);
    EXPECT_EQ(dying->calls(), Calls{});
    EXPECT_EQ(hidden->calls(), Calls{});
    // A wind tower that shoots sets this to 2400. The configured 100 shows that the tower will
    // look again at its next short step instead of waiting out a full reload.
    EXPECT_EQ(shooter.tower->getObjectDesc().stages[0].microWorkTime, 100);
    EXPECT_EQ(takeShown(shooter.templatePart("bullet")), "") << "no shot";

    // The check above has already emptied the bullet's record, so the empty answer after this
    // second run belongs to the run without a controller.
    shooter.world.scene.enemyController = nullptr;
    shooter.tower->runMidStageFunction(100);
    EXPECT_EQ(takeShown(shooter.templatePart("bullet")), "") << "a level without enemies";
}

// The stage's name selects the weather. A stage with no weather of its own, such as "stone_tower",
// still fires the bullet but deals no hit, plays no cue and keeps its interval.
TEST(MidStageTest, TheStagesWeatherGivesTheHitTheCueAndTheNextMicroTime) {
    struct Case {
        const char* stage;
        const char* hit;
        const char* cue;
        // The interval expected after the shot. It replaces the configured 100 in the object's own
        // description, so it governs the steps that follow.
        int32_t microWorkTime;
    };
    const Case cases[] = {
        {"lightning_tower_default", "takeHit 40 200", "Tower_Attack_Lightning", 500},
        {"wind_tower_default", "takeHit 75 200", "Tower_Attack_Wind", 2400},
        // The sun tower has the wind's cue.
        {"sun_tower_default", "takeHit 15 200", "Tower_Attack_Wind", 700},
        {"stone_tower", nullptr, nullptr, 100},
    };
    for (const Case& c : cases) {
        // A new sound device for each case keeps the playing counts from adding up across the
        // table. It is declared before the tower and so outlives it.
        tov::test::SCueDeviceWorld sounds({"Tower_Attack_Lightning", "Tower_Attack_Wind"});
        STowerWorld shooter(c.stage);
        ASSERT_NE(shooter.tower, nullptr) << c.stage;
        CFakeEnemyNode* enemy = shooter.world.enemyAt(100, 50);
        shooter.tower->startStage(nullptr);
        // The configured 100 ms first, then the weather's own interval.
        for (int frame = 0; frame < 3; ++frame) {
            // The frames add up to 60, 120 and 180 ms. The step of 100 ms falls due once, in the
            // second frame. The third frame is too early for another, even for the stone tower,
            // which keeps its 100 ms interval.
            shooter.tower->update(60);
        }
        EXPECT_EQ(shooter.tower->midStageSteps.size(), 1u) << c.stage;
        EXPECT_EQ(enemy->calls(), c.hit != nullptr ? Calls{c.hit} : Calls{}) << c.stage;
        EXPECT_EQ(shooter.tower->getObjectDesc().stages[0].microWorkTime, c.microWorkTime) << c.stage;
        for (const char* cue : {"Tower_Attack_Lightning", "Tower_Attack_Wind"}) {
            // Both cues are counted in each case, so a cue of the wrong weather fails as surely as
            // a silent one.
            EXPECT_EQ(sounds.playingCount(cue), c.cue != nullptr && std::string(c.cue) == cue ? 1 : 0)
                << c.stage << " " << cue;
        }
        EXPECT_EQ(takeShown(shooter.templatePart("bullet")), "fire") << "every weather shoots: " << c.stage;
    }
}

// The hit does not depend on the picture: whatever is lacking in the template, the enemy takes the
// sun tower's 15. Each row breaks the chain from bullet to state to animation to keys at another
// link.
TEST(MidStageTest, WithoutTheKeyFrameChainTheBulletStillFlies) {
    struct Case {
        const char* label;
        std::vector<SSceneNodeDesc> parts;
        // What the bullet shows after the shot. It is told to fire even when it has no such state,
        // and "none" stands for a template without a bullet.
        const char* bulletShown;
    };
    const Case cases[] = {
        {"no bullet", {probeDesc("blast1")}, "none"},
        {"no fire state", {probeDesc("bullet"), probeDesc("blast1")}, "fire"},
        {"a state without animations", {flightDesc("bullet", "fire", 0), probeDesc("blast1")}, "fire"},
        {"one key only", {flightDesc("bullet", "fire", 1), probeDesc("blast1")}, "fire"},
        {"another state flies", {flightDesc("bullet", "work"), probeDesc("blast1")}, "fire"},
        {"no blast", {flightDesc("bullet", "fire")}, "fire"},
    };
    for (const Case& c : cases) {
        STowerWorld shooter("sun_tower_default", c.parts);
        ASSERT_NE(shooter.tower, nullptr) << c.label;
        CFakeEnemyNode* enemy = shooter.world.enemyAt(100, 50);
        shooter.tower->runMidStageFunction(100);
        EXPECT_EQ(enemy->calls(), Calls{"takeHit 15 200"}) << c.label;
        EXPECT_EQ(takeShown(shooter.templatePart("bullet")), c.bulletShown) << c.label;
        const bool blast = shooter.templatePart("blast1") != nullptr;
        EXPECT_EQ(takeShown(shooter.templatePart("blast1")), blast ? "start" : "none") << c.label;
        // The "work" flight keeps the end it was built with, 5;5;0. The other rows have no flight
        // in that state, hence "none".
        EXPECT_EQ(flightEnd(shooter.templatePart("bullet"), "work"),
                  std::string(c.label) == "another state flies" ? "5;5;0" : "none")
            << "only the fire state's flight is changed: " << c.label;
    }
}

// A boss strikes the unit that came to it first, and only if that unit is a warrior. The golem's
// 25 is the same for both skins listed, while the dark boss and the sham tower deal 1000 to a
// warrior whose skin is not the boss's own kind, and 20 or 0 to one whose skin is. The last row
// shows that function names are case-sensitive.
TEST(MidStageTest, BossesStrikeTheFirstUnitWhenItIsAWarrior) {
    struct Case {
        const char* function;
        int32_t skin;
        // Puts a worker in the first position, so the warrior who joins later is not struck, and
        // neither does the strike pass on to him.
        bool workerFirst;
        Calls hits;
    };
    // The boss fights rain warriors (warrior kind 2).
    const Case cases[] = {
        {"golem_boss_attack", 0, false, {"takeHit 25"}},
        {"golem_boss_attack", 2, false, {"takeHit 25"}},
        {"ogre_boss_attack", 4, false, {"takeHit 60"}},
        {"dark_boss_attack", 2, false, {"takeHit 20"}},
        {"dark_boss_attack", 1, false, {"takeHit 1000"}},
        {"sham_tower_attack", 2, false, {"takeHit 0"}},
        {"sham_tower_attack", 0, false, {"takeHit 1000"}},
        {"golem_boss_attack", 2, true, {}},
        {"dark_boss_attack", 1, true, {}},
        {"Golem_boss_attack", 2, false, {}},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(repeatingXml("boss", "fight", c.function, keyXml("warrior_type", "rain")));
        CProbedLevelObject* boss = world.setUp(objectDesc("boss"));
        ASSERT_NE(boss, nullptr) << c.function;
        tov::test::CFakeWarrior* warrior = world.warrior();
        warrior->weatherType = c.skin;
        if (c.workerFirst) {
            boss->startStage(world.worker());
        }
        // This step runs before the warrior has joined. He exists in the world already, so being
        // there is not enough: he has to have started the stage at this boss.
        boss->runMidStageFunction(100);
        EXPECT_EQ(warrior->calls(), Calls{}) << "nobody at the boss yet: " << c.function;
        boss->startStage(warrior);
        // Joining the stage may leave calls of its own in the warrior's record. They are dropped
        // so that the comparison sees the strike alone.
        warrior->log().calls.clear();
        boss->runMidStageFunction(100);
        EXPECT_EQ(warrior->calls(), c.hits)
            << c.function << " skin " << c.skin << (c.workerFirst ? " behind a worker" : "");
    }
}

// One function drives three phases: the first step sets out, the steps during the walk pass their
// time on to the walker, and the step that finds him standing still finishes the stage.
TEST(MidStageTest, TheWalkerRunsBetweenTheObjectAndHomeAndItsArrivalFinishesTheStage) {
    struct Case {
        const char* function;
        bool controller;
        // The expected walk, from and to: place 3 is the object and 0 is home, and the reverse
        // function swaps them. Null means that no walk is asked for, as without a human
        // controller.
        const char* walk;
    };
    const Case cases[] = {
        {"people_update", true, "walkPath 3 0 graph (0, 0, 0)"},
        {"people_update_reverse", true, "walkPath 0 3 graph (0, 0, 0)"},
        {"people_update", false, nullptr},
    };
    // Set-up makes the walker through the engine's factory.
    tov::test::registerFakePeopleNode(tov::getEngineServices()->getNodeFactory());
    for (const Case& c : cases) {
        // Stage numbers in next_stage count from 1, so 2 leads from "run" to "gone".
        SLevelObjectWorld world(configXml(objectXml(
            "aborigen_people",
            stageXml("run", keyXml("clear_road", "true") + keyXml("micro_work_time", "100") +
                                keyXml("specific_mid_function", c.function) + keyXml("next_stage", "2")) +
                stageXml("gone"))));
        CProbedLevelObject* camp =
            world.setUp(objectDesc("aborigen_people", {probeDesc("people")}, 300, 100));
        ASSERT_NE(camp, nullptr) << c.function;
        ASSERT_EQ(camp->getPlace(), 3) << c.function;
        world.humans.homePoint = 0;
        // The controller is removed only after the set-up, so the walker exists in this case too
        // and just the walk itself falls away.
        if (!c.controller) {
            world.scene.humanController = nullptr;
        }
        auto* walker = dynamic_cast<tov::test::CFakePeopleNode*>(camp->getPeople());
        ASSERT_NE(walker, nullptr) << c.function;
        walker->log().calls.clear();

        // Setting out hides the object's own "people" part and leaves the walker untinted. The run
        // animation is chosen before the walk is requested.
        camp->runMidStageFunction(40);
        EXPECT_FALSE(partOf(camp, "people")->isVisible()) << c.function;
        EXPECT_EQ(walker->getTintColor().color, 0xFFFFFFFFu) << c.function;
        Calls setOut = {"setAnimationPrefix run_"};
        if (c.walk != nullptr) {
            setOut.push_back(c.walk);
        }
        EXPECT_EQ(walker->calls(), setOut) << c.function;
        walker->log().calls.clear();

        // The fake walker does not move by itself, so the test plays the walk through this flag.
        // That also lets the case without a controller pass through the same phases.
        walker->walking = true;
        camp->runMidStageFunction(50);
        EXPECT_EQ(walker->calls(), Calls{"update 50"}) << c.function;
        EXPECT_EQ(camp->getStageName(), "run") << c.function;
        EXPECT_TRUE(walker->isVisible()) << c.function;

        walker->walking = false;
        tov::test::CLogCapture log;
        // The walker has arrived: he is hidden and the stage ends once, long before its work time
        // would have done it.
        camp->runMidStageFunction(70);
        EXPECT_FALSE(walker->isVisible()) << c.function;
        EXPECT_EQ(camp->getStageName(), "gone") << c.function;
        EXPECT_EQ(tov::test::stageLines(log), Calls{"INF: FINISH run"}) << c.function;
    }

    // This object has a "people" part but no walker. The function must then leave the part visible
    // and the stage running, not treat the lack of a walker as an arrival.
    SLevelObjectWorld world(repeatingXml("hut", "run", "people_update"));
    CProbedLevelObject* hut = world.setUp(objectDesc("hut", {probeDesc("people")}));
    ASSERT_NE(hut, nullptr);
    hut->runMidStageFunction(40);
    EXPECT_TRUE(partOf(hut, "people")->isVisible()) << "no walker: nothing sets out";
    EXPECT_EQ(hut->getStageName(), "run");
}

} // namespace
