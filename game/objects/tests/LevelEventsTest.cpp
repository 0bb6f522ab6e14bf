// The boss and field events: bosses fire at the fields and strike the units, fields grow, break
// and finish, bosses die and change their weather, monkeys appear and a dam opens a road. The
// level has 47 road points; objects stand on the points the commands name.

#include "game/objects/UniversalObjectNode.h"

#include "engine/core/Random.h"
#include "game/level/GraphMov.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/PlaySceneSupport.h"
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
using tov::test::stageLines;
using tov::test::stageXml;
using tov::test::takeShown;
using Calls = std::vector<std::string>;

// Points count from 0, so 47 is the smallest road that still has point 46, the highest place used
// below.
constexpr uint32_t kRoadPoints = 47;

// A level object named name on road point place, holding parts.
SSceneNodeDesc objectAt(const std::string& name, int32_t place, std::vector<SSceneNodeDesc> parts = {}) {
    // The object is given only coordinates, never its place number; it has to find the place
    // itself from where it stands.
    const CVector3d point = SLevelObjectWorld::roadPoint(place);
    return objectDesc(name, std::move(parts), point.x, point.y);
}

// A field's stages: it grows in "water_stage" (its first unless start says otherwise), burns in
// "start_fire_stage" and lies broken in "fire_broken_stage".
std::string fieldXml(const std::string& name, int start = 1) {
    // next_stage counts stages from 1: finishing "water_stage" leads to stage 2, "grown", and
    // finishing "start_fire_stage" leads to stage 4, "fire_broken_stage". Reordering the stages
    // would break these links and the start values 2 and 4 that tests pass in.
    return objectXml(name,
                     stageXml("water_stage", keyXml("worker_count", "1") + keyXml("next_stage", "2")) +
                         stageXml("grown") + stageXml("start_fire_stage", keyXml("next_stage", "4")) +
                         stageXml("fire_broken_stage"),
                     keyXml("start_stage", std::to_string(start)));
}

// A boss named name whose one stage works for a long time.
std::string bossXml(const std::string& name, const std::string& keys = "") {
    // The long work_time keeps the stage from ending by itself, so any stage line in the log comes
    // from the event under test. keys go to the object, not to the stage.
    return objectXml(name, stageXml("default_stage", keyXml("work_time", "100000")), keys);
}

// The objects of a 47-point level, each on its place.
struct SEventWorld {
    // The roads are laid before any object is set up, since an object's place depends on the
    // points being there.
    explicit SEventWorld(const std::string& objects) : world(configXml(objects)) {
        world.useRoads(kRoadPoints);
    }

    // Sets up a configured object and confirms that it recognised the point it stands on. A null
    // object is recorded as a failure but still returned, as EXPECT does not end the test.
    CProbedLevelObject* at(const std::string& name, int32_t place, std::vector<SSceneNodeDesc> parts = {}) {
        CProbedLevelObject* object = world.setUp(objectAt(name, place, std::move(parts)));
        EXPECT_NE(object, nullptr) << name;
        if (object != nullptr) {
            EXPECT_EQ(object->getPlace(), place) << name;
        }
        return object;
    }

    SLevelObjectWorld world;
};

TEST(LevelEventsTest, ABossFiresAtARandomUnbrokenField) {
    SEventWorld level(fieldXml("pump_field") + fieldXml("tr_field") + fieldXml("m_field") + fieldXml("farm") +
                      bossXml("golem"));
    CProbedLevelObject* pump = level.at("pump_field", 5);
    CProbedLevelObject* trees = level.at("tr_field", 6);
    CProbedLevelObject* meadow = level.at("m_field", 17);
    // The broken field and the farm are decoys. If either were counted as a target, the draw would
    // no longer be one of three and the expected indexes would drift.
    level.at("pump_field", 8)->setStage(tov::core::CString("fire_broken_stage"));
    level.at("farm", 9);
    CProbedLevelObject* golem = level.at("golem", 20, {flightDesc("bullet", "work"), probeDesc("blast")});
    ASSERT_TRUE(pump && trees && meadow && golem);
    // A pivot on one target only shows that the aim allows for it. Point 17 is at (700, 100), so
    // at scale 2 the aim is ((1400 - 10) / 2, (200 - 20) / 2) = (695, 90), and from the golem at
    // (0, 200) that is (695, -110).
    meadow->setPivotPoint(tov::core::CVector2d(10, 20));
    level.world.setLetterboxScale(2.0f);

    // The oracle repeats the number sequence that the code under test draws from, which lets the
    // test predict each target. The seed is put in the trace so that a failing run can be
    // repeated.
    const tov::test::SSeededRandom random(20261227);
    SCOPED_TRACE("random seed " + std::to_string(random.seed));
    // The order matters: the drawn number is an index into the fields as they were set up, with
    // the broken one and the farm left out.
    const std::vector<CProbedLevelObject*> candidates = {pump, trees, meadow};
    // From the golem on point 20 (0, 200), in window units (the letterbox doubles the field) then
    // divided back: the target's PivotPoint and the 90 that aim lower at the trees count in window
    // units.
    const std::vector<CVector3d> aims = {{500, -200, 300}, {600, -155, 300}, {695, -110, 300}};
    const std::vector<std::string> aimTexts = {"500;-200;300", "600;-155;300", "695;-110;300"};
    std::vector<int> hits(3, 0);
    for (int shot = 0; shot < 12; ++shot) {
        golem->attackObject();
        // One number is taken for each shot, after the attack, to stay in step with the game. An
        // attack that drew twice, or not at all, would shift every later prediction.
        const uint32_t index = random.oracle->next() % 3;
        ++hits[index];
        EXPECT_EQ(golem->getAttackTarget(), candidates[index]) << "shot " << shot;
        EXPECT_EQ(flightEnd(partOf(golem, "bullet"), "work"), aimTexts[index]) << "shot " << shot;
        // The flight's end and the blast's position must agree, so that the explosion shows where
        // the bullet lands.
        EXPECT_EQ(partOf(golem, "blast")->getPosition(), aims[index]) << "shot " << shot;
        EXPECT_EQ(takeShown(partOf(golem, "bullet")), "work") << "shot " << shot;
        EXPECT_EQ(takeShown(partOf(golem, "blast")), "work") << "shot " << shot;
    }
    // Guards the test itself: were one field never drawn in the twelve shots, its aim would have
    // gone unchecked.
    EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int n) { return n > 0; })) << "every field drawn";
}

TEST(LevelEventsTest, WithEveryFieldBrokenOnlyTheBadSantaAimsAtPlace45AndTheStatueNeverBreaks) {
    // aims says whether the bullet flies at all, and targetKept whether the boss remembers what it
    // aimed at. They differ for the statue, which is shot at but not kept as a target.
    struct Case {
        const char* boss;
        const char* atPlace45;
        bool aims;
        bool targetKept;
    };
    // The golem ignores place 45 even with a statue there, and the santa does nothing when the
    // place is empty. With an object there he fires, and he keeps the field as his target but not
    // the statue.
    const Case cases[] = {
        {"golem", "45_level_statue", false, false},
        {"45_level_bad_santa", nullptr, false, false},
        {"45_level_bad_santa", "45_level_statue", true, false},
        {"45_level_bad_santa", "pump_field", true, true},
    };
    for (const Case& c : cases) {
        tov::test::SCueDeviceWorld sounds({"Magma_Golem_Fire"});
        // Both fields start at stage 4, already broken, so the ordinary choice among unbroken
        // fields finds nothing. The statue starts at its first stage, which shows that being
        // unbroken does not make it a target for the golem.
        SEventWorld level(fieldXml("pump_field", 4) + fieldXml("tr_field", 4) + fieldXml("45_level_statue") +
                          bossXml(c.boss));
        level.at("tr_field", 7);
        CProbedLevelObject* boss = level.at(c.boss, 30, {flightDesc("bullet", "work"), probeDesc("blast")});
        CProbedLevelObject* target = c.atPlace45 != nullptr ? level.at(c.atPlace45, 45) : nullptr;
        if (target != nullptr && std::string(c.atPlace45) == "pump_field") {
            target->setStage(tov::core::CString("fire_broken_stage"));
        }
        ASSERT_NE(boss, nullptr) << c.boss;
        level.world.setLetterboxScale(1.0f);
        boss->attackObject();
        EXPECT_EQ(takeShown(partOf(boss, "bullet")), c.aims ? "work" : "") << c.boss;
        // Place 45 is at (500, 400) and the boss on place 30 at (0, 300), which leaves (500, 100).
        // "5;5;0" is the end the flight was described with, untouched when no shot is aimed.
        EXPECT_EQ(flightEnd(partOf(boss, "bullet"), "work"), c.aims ? "500;100;300" : "5;5;0") << c.boss;
        EXPECT_EQ(boss->getAttackTarget(), c.targetKept ? target : nullptr) << c.boss;

        // Capture starts after the attack, so only what breakObject logs is counted. Without a
        // kept target it must do nothing: no sound and no finished stage.
        tov::test::CLogCapture log;
        boss->breakObject();
        EXPECT_EQ(sounds.playingCount("Magma_Golem_Fire"), c.targetKept ? 1 : 0) << c.boss;
        EXPECT_EQ(stageLines(log).size(), c.targetKept ? 1u : 0u) << c.boss;
    }
}

// Both commands are run through a stage's specific_function, not by a direct call, and both must
// have the same effect. The golem's first stage aims and its second one strikes.
TEST(LevelEventsTest, BreakingStopsTheFieldsWorkAndCloudBurnsItAndPlaysTheFire) {
    for (const char* command : {"break_object", "fireball_blast"}) {
        tov::test::SCueDeviceWorld sounds({"Magma_Golem_Fire"});
        SEventWorld level(fieldXml("pump_field") +
                          objectXml("golem", stageXml("aim", keyXml("specific_function", "attack_object") +
                                                                 keyXml("next_stage", "2")) +
                                                 stageXml("throw", keyXml("specific_function", command) +
                                                                       keyXml("next_stage", "1"))));
        CProbedLevelObject* field = level.at("pump_field", 12);
        CProbedLevelObject* golem = level.at("golem", 3);
        ASSERT_TRUE(field && golem) << command;
        // Gives the field something to lose: a worker at a running stage and a held cloud. Without
        // them the later checks for no work, no units and no weather would pass even if breaking
        // did nothing.
        field->startStage(level.world.worker());
        field->holdCloud(level.world.cloud(game::WEATHER_RAIN));
        // Finishing "aim" runs attack_object and moves the golem on to "throw". The level has a
        // single field, so the random choice can only fall on it.
        golem->finishStage(nullptr);
        ASSERT_EQ(golem->getAttackTarget(), field) << command;
        level.world.takeCalls();

        tov::test::CLogCapture log;
        golem->finishStage(nullptr);
        // The golem's own line comes first because its command runs while "throw" is being
        // finished. The field is then put through "start_fire_stage", whose next_stage 4 brings it
        // to "fire_broken_stage".
        EXPECT_EQ(stageLines(log), (Calls{"INF: FINISH throw", "INF: FINISH start_fire_stage"})) << command;
        EXPECT_EQ(field->getStageName(), "fire_broken_stage") << command;
        EXPECT_FALSE(field->isWorking()) << command;
        EXPECT_EQ(field->getUnitCount(), 0u) << command;
        EXPECT_FALSE(field->hasAttachedWeather()) << command;
        const Calls calls = level.world.takeCalls();
        // Each call is searched for separately, so this requires that they happen but leaves their
        // order and any further calls open.
        for (const char* call : {"releaseWorkersOf object true", "removeWeatherNode cloud", "playSound 0"}) {
            EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << command << ": " << call;
        }
        // The target is dropped once it is broken, so a second strike needs a new attack_object
        // first.
        EXPECT_EQ(golem->getAttackTarget(), nullptr) << command;
        EXPECT_EQ(sounds.playingCount("Magma_Golem_Fire"), 1) << command;
    }
}

TEST(LevelEventsTest, TheDarkStrikeHitsEveryWarriorAndScaresTheWorkers) {
    SEventWorld level(bossXml("dark_boss"));
    CProbedLevelObject* boss = level.at("dark_boss", 10);
    ASSERT_NE(boss, nullptr);
    tov::test::SCallLog hits;
    std::vector<tov::test::CFakeWarrior*> warriors = {level.world.warrior(), level.world.warrior()};
    for (tov::test::CFakeWarrior* warrior : warriors) {
        // Both warriors write to one log, so two entries prove that the strike went on past the
        // first warrior.
        warrior->shareLog(hits);
        level.world.humans.warriors.push_back(warrior);
    }
    level.world.takeCalls();
    boss->attackObjectDark();
    EXPECT_EQ(hits.calls, (Calls{"takeHit 1000", "takeHit 1000"}));
    EXPECT_EQ(level.world.takeCalls(), Calls{"scareAllWorkers"});

    // Without the human controller the strike is skipped as a whole: the workers are not scared
    // either, although that call goes to the level and not to the warriors.
    level.world.scene.humanController = nullptr;
    hits.calls.clear();
    boss->attackObjectDark();
    EXPECT_EQ(hits.calls, Calls{}) << "a level without the player's units";
    EXPECT_EQ(level.world.takeCalls(), Calls{});
}

TEST(LevelEventsTest, TheDarkBossGoesRoundItsFourWeathers) {
    struct Case {
        const char* configured;
        std::vector<std::string> markers;
        int32_t last;
    };
    // The circle is sun, lightning, rain, wind and back to sun. Each row enters it at a different
    // point, and four steps lead back to the start, so last equals the configured type. "none" is
    // outside the circle: it never changes and shows no marker.
    const Case cases[] = {
        {"wind", {"sun", "lightning", "rain", "wind"}, game::WARRIOR_WIND},
        {"lightning", {"rain", "wind", "sun", "lightning"}, game::WARRIOR_LIGHTNING},
        {"none", {"", "", "", ""}, game::WARRIOR_NONE},
    };
    for (const Case& c : cases) {
        SEventWorld level(bossXml("dark_boss", keyXml("warrior_type", c.configured)));
        CProbedLevelObject* boss = level.at("dark_boss", 10, {probeDesc("marker")});
        ASSERT_NE(boss, nullptr) << c.configured;
        for (const std::string& marker : c.markers) {
            boss->darkBossNext();
            EXPECT_EQ(takeShown(partOf(boss, "marker")), marker) << c.configured;
        }
        // The current weather is kept in the object's description, which darkBossNext overwrites.
        // That is why each case builds its own level.
        EXPECT_EQ(boss->getObjectDesc().warriorType, c.last) << c.configured;
    }
}

TEST(LevelEventsTest, BossTimersAndTheBossWarriors) {
    SEventWorld level(objectXml("timer_boss", stageXml("wait") + stageXml("stage_work")));
    // The timer's frames are the children of "timer_anim", and their order is what counts:
    // starting the timer hides those from index 1 on.
    CProbedLevelObject* boss = level.at(
        "timer_boss", 10,
        {SSceneNodeDesc("BaseNode", "timer_anim", {}, {probeDesc("t0"), probeDesc("t1"), probeDesc("t2")})});
    ASSERT_NE(boss, nullptr);
    CBaseNode* timer = partOf(boss, "timer_anim");
    tov::test::CLogCapture log;
    boss->bossTimerStart();
    EXPECT_TRUE(timer->getChild(0)->isVisible()) << "the first frame is left as it is";
    EXPECT_FALSE(timer->getChild(1)->isVisible());
    EXPECT_FALSE(timer->getChild(2)->isVisible());
    EXPECT_EQ(boss->getStageName(), "stage_work");
    EXPECT_EQ(stageLines(log), Calls{"INF: START stage_work"});

    // The two enemies made with 11 as third argument are the ones the stopped timer sends to
    // attack; the one made with 0 must stay idle. The extra argument of the last enemy makes no
    // difference.
    tov::test::CFakeEnemyNode* ogre = level.world.enemyAt(0, 0, 0);
    tov::test::CFakeEnemyNode* bossWarrior = level.world.enemyAt(0, 0, 11);
    tov::test::CFakeEnemyNode* second = level.world.enemyAt(0, 0, 11, 5);
    boss->bossTimerStop();
    EXPECT_EQ(ogre->calls(), Calls{});
    EXPECT_EQ(bossWarrior->calls(), Calls{"attackTarget"});
    EXPECT_EQ(second->calls(), Calls{"attackTarget"});
    level.world.scene.enemyController = nullptr;
    boss->bossTimerStop();
    // The log still holds the single entry from the first stop, so the second stop reached nobody.
    EXPECT_EQ(bossWarrior->calls(), Calls{"attackTarget"}) << "no enemies in the level";
}

TEST(LevelEventsTest, OnlyTheFirstGreenBossDiesAndTheUncleAtPlace46) {
    // None of the three stages names a next one, so finishing "death" leaves the object with no
    // stage at all, index -1, and does not go on to "uncle_boss_death".
    const std::string death = stageXml("alive") + stageXml("death") + stageXml("uncle_boss_death");
    SEventWorld level(objectXml("30_level_body", death) + objectXml("uncle", death) + bossXml("caller"));
    CProbedLevelObject* first = level.at("30_level_body", 11);
    // It has the same name as the first body, to show that the search ends at the first match and
    // leaves this one alive.
    CProbedLevelObject* second = level.at("30_level_body", 12);
    CProbedLevelObject* caller = level.at("caller", 13);
    ASSERT_TRUE(first && second && caller);
    {
        tov::test::CLogCapture log;
        caller->killGreenBoss();
        EXPECT_EQ(stageLines(log), Calls{"INF: FINISH death"});
    }
    EXPECT_EQ(first->getStageIndex(), -1) << "its last stage ended its life";
    EXPECT_EQ(second->getStageName(), "alive");
    {
        tov::test::CLogCapture log;
        caller->uncleKill();
        EXPECT_EQ(stageLines(log), Calls{}) << "nobody on place 46";
    }
    // The uncle is set up only now, after a call that found the place empty, so the lookup must be
    // made anew at each call and not remembered.
    CProbedLevelObject* uncle = level.at("uncle", 46);
    ASSERT_NE(uncle, nullptr);
    tov::test::CLogCapture log;
    caller->uncleKill();
    EXPECT_EQ(stageLines(log), Calls{"INF: FINISH uncle_boss_death"});
}

TEST(LevelEventsTest, WateredFieldsGrowAndAPumpFieldYieldsItsGrowSuccessOnce) {
    // The names decide who grows: "pump_field" and "tr_field_cat" do, "m_field" does not. The
    // "tr_field" starts at stage 2, already grown, and must stay there.
    SEventWorld level(fieldXml("pump_field") + fieldXml("tr_field_cat") + fieldXml("m_field") +
                      fieldXml("tr_field", 2) + bossXml("rain_altar"));
    CProbedLevelObject* pump = level.at("pump_field", 5, {probeDesc("grow_success_task")});
    CProbedLevelObject* trees = level.at("tr_field_cat", 6, {probeDesc("grow_success_task")});
    CProbedLevelObject* meadow = level.at("m_field", 7);
    CProbedLevelObject* grown = level.at("tr_field", 8);
    CProbedLevelObject* altar = level.at("rain_altar", 9);
    ASSERT_TRUE(pump && trees && meadow && grown && altar);
    // The second round waters the same fields again. The pump field grows once more but has
    // already lost its "grow_success_task" part, so the inventory count stays at 1.
    for (int round = 0; round < 2; ++round) {
        pump->setStage(tov::core::CString("water_stage"));
        trees->setStage(tov::core::CString("water_stage"));
        altar->growField();
        EXPECT_EQ(pump->getStageName(), "grown") << "round " << round;
        EXPECT_EQ(trees->getStageName(), "grown") << "round " << round;
        EXPECT_EQ(meadow->getStageName(), "water_stage") << "not a field that grows: round " << round;
        EXPECT_EQ(grown->getStageName(), "grown") << "round " << round;
        EXPECT_EQ(level.world.scene.getInventoryCount(tov::core::CString("grow_success")), 1)
            << "round " << round;
        EXPECT_EQ(partOf(pump, "grow_success_task"), nullptr) << "round " << round;
        EXPECT_NE(partOf(trees, "grow_success_task"), nullptr) << "only pump fields yield";
    }
}

TEST(LevelEventsTest, ASnowFieldLinkedByItsMarkerBreaksOrFinishes) {
    const std::string snowField =
        objectXml("snow_field", stageXml("ready", keyXml("next_stage", "2")) + stageXml("melted") +
                                    stageXml("simple_broken_stage", keyXml("next_stage", "1")) +
                                    stageXml("auto_broken_stage"));
    SEventWorld level(snowField + bossXml("snow_boss"));
    CProbedLevelObject* field = level.at("snow_field", 14);
    // The marker's last value names the linked place. The field stands on 14 and is found with
    // 14.7, so the fraction is dropped; rounding would look on place 15.
    CProbedLevelObject* boss = level.at("snow_boss", 20, {probeDesc("linked_object", 0, 0, 14.7f)});
    CProbedLevelObject* unlinked = level.at("snow_boss", 21);
    ASSERT_TRUE(field && boss && unlinked);
    tov::test::CLogCapture log;
    boss->breakSnowField();
    EXPECT_EQ(stageLines(log), Calls{"INF: FINISH simple_broken_stage"});
    // Finishing "simple_broken_stage" alone would lead to stage 1, "ready", by its next_stage.
    // Ending in "auto_broken_stage" shows that breakSnowField sets that stage itself.
    EXPECT_EQ(field->getStageName(), "auto_broken_stage");
    // Puts the field back, as readySnowField is expected to finish "ready" and so reach stage 2,
    // "melted".
    field->setStage(tov::core::CString("ready"));
    boss->readySnowField();
    EXPECT_EQ(field->getStageName(), "melted");
    unlinked->breakSnowField();
    unlinked->readySnowField();
    EXPECT_EQ(field->getStageName(), "melted") << "without the marker";
}

TEST(LevelEventsTest, MonkeysAppearAtTheirFivePointsWhileFewerThanFiveEnemiesPlay) {
    struct Case {
        int enemies;
        uint32_t roadPoints;
        int32_t artefacts;
        Calls spawns;
    };
    const Calls five = {"spawnEnemy monkey 41", "spawnEnemy monkey 40", "spawnEnemy monkey 38",
                        "spawnEnemy monkey 30", "spawnEnemy monkey 32"};
    // The limit is tested on both sides: four enemies let all five monkeys in, so the count is not
    // checked again between spawns, and five let in none. With 40 points the last one is 39, so
    // the monkeys for 41 and 40 are left out and the others still come.
    const Case cases[] = {
        {4, kRoadPoints, 0, five},
        {5, kRoadPoints, 0, {}},
        {0, kRoadPoints, 2, five},
        {0, 40, 0, {"spawnEnemy monkey 38", "spawnEnemy monkey 30", "spawnEnemy monkey 32"}},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(bossXml("monkey_king")));
        world.useRoads(c.roadPoints);
        CProbedLevelObject* king = world.setUp(objectDesc("monkey_king"));
        ASSERT_NE(king, nullptr) << c.enemies;
        for (int i = 0; i < c.enemies; ++i) {
            world.enemyAt(0, 0);
        }
        if (c.artefacts > 0) {
            // Written straight into the inventory, so it leaves no entry in the call log.
            world.scene.inventory["artef_full"] = c.artefacts;
        }
        world.takeCalls();
        king->monkeyStart();
        // The artefact is added only when the player has none, and before any monkey. It does not
        // depend on the spawns: with five enemies in play it is still given.
        Calls expected = c.artefacts == 0 ? Calls{"addInventoryObject artef_full 1"} : Calls{};
        expected.insert(expected.end(), c.spawns.begin(), c.spawns.end());
        EXPECT_EQ(world.takeCalls(), expected) << c.enemies << " enemies, " << c.roadPoints << " points";
        EXPECT_EQ(world.scene.getInventoryCount(tov::core::CString("artef_full")), std::max(c.artefacts, 1));
    }
    SLevelObjectWorld world(configXml(bossXml("monkey_king")));
    world.useRoads(kRoadPoints);
    CProbedLevelObject* king = world.setUp(objectDesc("monkey_king"));
    ASSERT_NE(king, nullptr);
    // The missing controller stops only the spawning; the artefact must still arrive.
    world.scene.enemyController = nullptr;
    world.takeCalls();
    king->monkeyStart();
    EXPECT_EQ(world.takeCalls(), Calls{"addInventoryObject artef_full 1"}) << "a level without enemies";
}

TEST(LevelEventsTest, TheStoneDamMakesPlace24DangerousAndOpensTheRoadFrom32To33) {
    struct Case {
        uint32_t roadPoints;
        bool dam;
        bool linked;
    };
    // The road is opened even with no object on place 24. With 33 points the last is 32, so the
    // far end is missing, and with 32 points both ends are; the call must then finish without a
    // link.
    const Case cases[] = {
        {kRoadPoints, true, true}, {kRoadPoints, false, true}, {33, true, false}, {32, true, false}};
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(bossXml("stone_dam") + bossXml("rocks")));
        world.useRoads(c.roadPoints);
        CProbedLevelObject* rocks = c.dam ? world.setUp(objectAt("rocks", 24)) : nullptr;
        CProbedLevelObject* dam = world.setUp(objectAt("stone_dam", 5));
        ASSERT_NE(dam, nullptr) << c.roadPoints;
        dam->stoneDamFinish();
        if (rocks != nullptr) {
            // Expected in the short levels too: marking place 24 as dangerous does not depend on
            // the road being opened.
            EXPECT_TRUE(rocks->isBlocking()) << c.roadPoints;
        }
        game::GLevelPoint* from = world.graph->getPoint(32);
        game::GLevelPoint* to = world.graph->getPoint(33);
        // The link must be entered at both points, or walkers could pass in one direction only.
        // The null checks come first because getPoint gives null for a point the level lacks.
        const bool linked = from != nullptr && to != nullptr && from->getNeighbours().indexOf(to) != -1 &&
                            to->getNeighbours().indexOf(from) != -1;
        EXPECT_EQ(linked, c.linked) << c.roadPoints << " points" << (c.dam ? "" : ", no dam");
    }
}

} // namespace
