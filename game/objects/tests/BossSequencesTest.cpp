// The two scripted boss levels: the factory that hits the snow boss while the boss rolls its
// snowball along a fixed path, and the bad santa whose lights the gorgul deaths put out.

#include "game/objects/UniversalObjectNode.h"

#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::test::configXml;
using tov::test::CProbedLevelObject;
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

// Rolls along the whole path: 23 steps on the first segment (it starts 5 along), then 25, 15, 18,
// 26 and 19.
constexpr int kRollsToTheEnd = 126;
// The rolls that bring the ball onto its third segment, where a cloud can stop it.
constexpr int kRollsToTheThirdSegment = 48;

// Takes the object's coordinates from the road point numbered place, so the world must use the
// same roads for the object to stand on that place.
SSceneNodeDesc objectAt(const std::string& name, int32_t place, std::vector<SSceneNodeDesc> parts = {}) {
    const CVector3d point = SLevelObjectWorld::roadPoint(place);
    return objectDesc(name, std::move(parts), point.x, point.y);
}

// The snow boss stands still in "default_stage", rolls its snowball in "rolling" and dies in
// "boss_death" or "snowball_death". Its parts are probes.
const std::string kSnowBoss =
    objectXml("43_level_snow_boss", stageXml("default_stage", keyXml("work_time", "100000")) +
                                        stageXml("rolling", keyXml("specific_mid_function", "snowball_roll") +
                                                                keyXml("next_stage", "1")) +
                                        stageXml("boss_death") + stageXml("snowball_death"));
// The factory's three work steps.
const std::string kFactory =
    objectXml("43_level_factory", stageXml("first", keyXml("next_stage", "2")) +
                                      stageXml("second", keyXml("next_stage", "3")) + stageXml("third"));
// The place a cloud stops the ball from: "ready" while it can.
const std::string kCloudPlace =
    objectXml("snow_trap", stageXml("ready", keyXml("next_stage", "3")) +
                               stageXml("default", keyXml("next_stage", "1")) + stageXml("spent"));

// One probe for each name that bossShown reads; a part added here has to be added there too, or
// its states go unchecked.
std::vector<SSceneNodeDesc> bossParts() {
    std::vector<SSceneNodeDesc> parts = {probeDesc("image"), probeDesc("ball")};
    for (const char* name :
         {"red1", "red2", "red3", "dust1", "dust2", "dust3", "dust11", "dust22", "dust33"}) {
        parts.push_back(probeDesc(name));
    }
    return parts;
}

std::vector<SSceneNodeDesc> factoryParts() {
    return {SSceneNodeDesc("TextNode", "text"), probeDesc("dust"), probeDesc("red"), probeDesc("termo")};
}

// The level-43 objects on a level of 47 points: the boss on point 10, the factory on 16, the
// cloud place on 28.
struct SSnowLevel {
    // The dictionary text is set before the factory is set up, because the factory's text already
    // has to read "Left: 3" with no further call. The object pointers are checked by the tests,
    // not here.
    SSnowLevel() : world(configXml(kSnowBoss + kFactory + kCloudPlace)) {
        world.useRoads(47);
        world.scene.levelNumber = 43;
        tov::getEngineServices()->getDictionary()->setText("43_factory_current",
                                                           tov::core::CStringW(u"Left: #p"));
        boss = world.setUp(objectAt("43_level_snow_boss", 10, bossParts()));
        factory = world.setUp(objectAt("43_level_factory", 16, factoryParts()));
        trap = world.setUp(objectAt("snow_trap", 28));
    }
    // The dictionary belongs to the engine services, which outlive this level, so the text is
    // cleared to keep it out of later tests.
    ~SSnowLevel() { tov::getEngineServices()->getDictionary()->clear(); }

    std::u16string factoryText() const {
        return tov::test::units(tov::castTo<tov::scene::CTextNode>(partOf(factory, "text"))->getText());
    }
    // The states the boss's probes were asked for, "part:states" separated by spaces.
    std::string bossShown() const {
        // Reading takes the states away, so each call reports only what was played since the one
        // before; some tests call it just to drop earlier states. The order of the result is that
        // of this name list, not the order of playing.
        std::string shown;
        for (const char* name : {"image", "ball", "red1", "red2", "red3", "dust1", "dust2", "dust3", "dust11",
                                 "dust22", "dust33"}) {
            const std::string states = takeShown(partOf(boss, name));
            if (!states.empty()) {
                shown += (shown.empty() ? "" : " ") + std::string(name) + ":" + states;
            }
        }
        return shown;
    }
    int32_t inventory(const char* name) const { return world.scene.getInventoryCount(CString(name)); }
    // Starts the ball and rolls it count times.
    void roll(int count) {
        for (int i = 0; i < count; ++i) {
            // The "rolling" stage names snowball_roll as its mid function, so while the boss is in
            // that stage each call moves the ball one step. The two roll constants count these
            // calls.
            boss->runMidStageFunction(100);
        }
    }

    SLevelObjectWorld world;
    CProbedLevelObject* boss = nullptr;
    CProbedLevelObject* factory = nullptr;
    CProbedLevelObject* trap = nullptr;
};

// Runs the factory's three steps in turn and follows both sides of each hit: the count shown on
// the factory, and the boss's pictures, hit counter and work time. The third hit is the deadly
// one: the text becomes empty instead of "Left: 0", the image plays no further move and the boss
// finishes "boss_death".
TEST(BossSequencesTest, EachFactoryStepHitsTheSnowBossAndCountsDown) {
    SSnowLevel level;
    ASSERT_TRUE(level.boss && level.factory && level.trap);
    EXPECT_EQ(level.factoryText(), u"Left: 3");
    struct Step {
        const char* stage;
        const char16_t* text;
        const char* bossShown;
    };
    const Step steps[] = {
        {"first", u"Left: 2", "image:move1 red1:start dust1:work dust11:work"},
        {"second", u"Left: 1", "image:move2 red2:start dust2:work dust22:work"},
        {"third", u"", "red3:start dust3:work dust33:work"},
    };
    int32_t made = 0;
    for (const Step& step : steps) {
        // Both stages are set by hand, so a step does not depend on how the one before left the
        // factory or the boss. The boss stands in "default_stage" because a hit sets its work time
        // to 1 there, but not while it rolls.
        level.factory->setStage(CString(step.stage));
        level.boss->setStage(CString("default_stage"));
        // Opened after the stages are set, so that only the lines logged from snowFactoryWork
        // onward are compared.
        tov::test::CLogCapture log;
        level.factory->snowFactoryWork();
        EXPECT_EQ(level.factoryText(), step.text) << step.stage;
        EXPECT_EQ(level.bossShown(), step.bossShown) << step.stage;
        // The count is raised inside this check, once per pass, and the checks below rely on the
        // new value: 1, 2, then 3.
        EXPECT_EQ(level.inventory("factory_success"), ++made) << step.stage;
        EXPECT_EQ(level.boss->getObjectDesc().scriptCounter, made) << step.stage;
        const bool dies = made == 3;
        EXPECT_EQ(level.boss->getWorkElapsed(), dies ? 0.0f : 1.0f) << step.stage;
        EXPECT_EQ(stageLines(log), dies ? Calls{"INF: FINISH boss_death"} : Calls{}) << step.stage;
    }
    // "boss_death" has no next stage, so finishing it leaves the boss without a stage, index -1.
    EXPECT_EQ(level.boss->getStageIndex(), -1) << "the boss's life ended";

    tov::test::CLogCapture log;
    level.boss->hitSnowBoss();
    EXPECT_EQ(stageLines(log), Calls{"INF: FINISH boss_death"}) << "a fourth hit finishes the death again";
    EXPECT_EQ(level.bossShown(), "");
}

// Covers two ways a hit differs from the usual one: a rolling boss shows the hit but keeps its
// work time at 0, and a factory with no boss in its level does nothing at all.
TEST(BossSequencesTest, AHitOnTheSnowBossWhileItRollsLeavesItsWork) {
    SSnowLevel level;
    ASSERT_NE(level.boss, nullptr);
    level.boss->setStage(CString("rolling"));
    level.boss->hitSnowBoss();
    EXPECT_EQ(level.boss->getWorkElapsed(), 0.0f);
    EXPECT_EQ(level.bossShown(), "image:move1 red1:start dust1:work dust11:work");

    // The boss is in this configuration but is never set up, so the factory has no object to hit.
    SLevelObjectWorld world(configXml(kFactory + kSnowBoss));
    world.useRoads(47);
    CProbedLevelObject* factory = world.setUp(objectAt("43_level_factory", 16, factoryParts()));
    ASSERT_NE(factory, nullptr);
    // Drops the calls recorded during set-up, so the check below sees only those of
    // snowFactoryWork.
    world.takeCalls();
    factory->snowFactoryWork();
    EXPECT_EQ(world.takeCalls(), Calls{}) << "no snow boss: no hit and nothing made";
}

// The text follows the stage the factory lands on: 3 left on "first", 2 left on "second". On
// "first" there is no earlier step, so the stage stays and no part plays. Going back to "first"
// puts all three parts on "default", while going back to "second" plays "work1" on the dust and
// the termo and leaves the red part alone.
TEST(BossSequencesTest, AHitTakesTheFactoryBackOneStep) {
    struct Case {
        const char* stage;
        const char* after;
        const char16_t* text;
        const char* dust;
        const char* red;
        const char* termo;
    };
    const Case cases[] = {
        {"first", "first", u"Left: 3", "", "", ""},
        {"second", "first", u"Left: 3", "default", "default", "default"},
        {"third", "second", u"Left: 2", "work1", "", "work1"},
    };
    for (const Case& c : cases) {
        // A new level for each case, so no probe carries states over from the case before.
        SSnowLevel level;
        ASSERT_NE(level.factory, nullptr) << c.stage;
        level.factory->setStage(CString(c.stage));
        level.factory->takeScriptedHit(0);
        EXPECT_EQ(level.factory->getStageName(), c.after) << c.stage;
        EXPECT_EQ(level.factoryText(), c.text) << c.stage;
        EXPECT_EQ(takeShown(partOf(level.factory, "dust")), c.dust) << c.stage;
        EXPECT_EQ(takeShown(partOf(level.factory, "red")), c.red) << c.stage;
        EXPECT_EQ(takeShown(partOf(level.factory, "termo")), c.termo) << c.stage;
    }
}

// Follows one whole roll, with the ball's position at the start, the stage just before the end and
// everything the last step changes. Reaching the end undoes exactly one hit, on the boss, in the
// inventory and on the factory alike.
TEST(BossSequencesTest, TheSnowballRollsThePathToItsEndWhereTheBossRecoversAHit) {
    SSnowLevel level;
    ASSERT_TRUE(level.boss && level.factory && level.trap);
    // The state after two factory steps, built by hand: the factory on its third stage, two hits
    // on the boss and a success count of 2.
    level.factory->setStage(CString("third"));
    level.boss->hitSnowBoss();
    level.boss->hitSnowBoss();
    level.world.scene.inventory["factory_success"] = 2;
    // Drops the states played by the two hits, so that later checks show only what the roll
    // causes.
    level.bossShown();
    level.boss->setStage(CString("rolling"));
    {
        tov::test::CLogCapture log;
        // The cloud place stands in "default" after set-up. The next_stage numbers count from 1,
        // so its next stage 1 is "ready", the first one listed.
        level.boss->snowballStart();
        EXPECT_EQ(stageLines(log), Calls{"INF: FINISH default"}) << "the cloud place is made ready";
    }
    EXPECT_EQ(level.trap->getStageName(), "ready");
    const CVector3d start = partOf(level.boss, "ball")->getPosition();
    EXPECT_NEAR(start.x, 139.165f, 1e-3f) << "one unit from the first point toward the second";
    EXPECT_NEAR(start.y, 259.551f, 1e-3f);
    EXPECT_EQ(start.z, 300.0f);
    level.roll(1);
    // The two expected points lie 9 apart (7.512 in x and 4.956 in y), which is the way from 1 to
    // 10 along the segment.
    const CVector3d second = partOf(level.boss, "ball")->getPosition();
    EXPECT_NEAR(second.x, 131.653f, 1e-3f) << "10 along the first segment";
    EXPECT_NEAR(second.y, 264.507f, 1e-3f);

    // With the roll above this makes 125 of the 126, so the next single roll is the one that
    // reaches the end.
    level.roll(kRollsToTheEnd - 2);
    EXPECT_EQ(level.boss->getStageName(), "rolling") << "not before the last point";
    EXPECT_EQ(level.bossShown(), "");
    tov::test::CLogCapture log;
    level.roll(1);
    // Two objects change stage on the last step: the boss goes from "rolling" to its stage 1,
    // "default_stage", and the cloud place from "ready" to its stage 3, "spent".
    EXPECT_EQ(stageLines(log), (Calls{"INF: FINISH rolling", "INF: FINISH ready"}));
    EXPECT_EQ(level.boss->getStageName(), "default_stage");
    EXPECT_EQ(level.trap->getStageName(), "spent");
    // The boss had two hits, so it is the second that is taken back: the parts numbered 2 and 22
    // play, and those of the first hit stay as they are.
    EXPECT_EQ(level.bossShown(), "image:move_back2 ball:finish red2:finish dust2:default dust22:default");
    EXPECT_EQ(level.boss->getObjectDesc().scriptCounter, 1) << "one hit recovered";
    EXPECT_EQ(level.inventory("factory_success"), 1);
    EXPECT_EQ(level.factory->getStageName(), "second") << "the factory went one step back";
    EXPECT_EQ(level.factoryText(), u"Left: 2");

    // Rolling again without a new start: the ball is past its last point.
    const CVector3d end = partOf(level.boss, "ball")->getPosition();
    // Only the stage is set again, without snowballStart. The ball must stay put, and the end must
    // not count a second time, which would recover another hit.
    level.boss->setStage(CString("rolling"));
    level.roll(3);
    EXPECT_EQ(partOf(level.boss, "ball")->getPosition(), end);
    EXPECT_EQ(level.boss->getStageName(), "rolling");
    EXPECT_EQ(level.bossShown(), "");
}

// With a hit counter of 0 there is nothing to take back. The boss still leaves "rolling" and the
// ball finishes, but the success count of 1 and the factory's third stage stay, even though both
// were set as if steps had been made.
TEST(BossSequencesTest, AnUnhitBossRecoversNothingAtThePathsEnd) {
    SSnowLevel level;
    ASSERT_TRUE(level.boss && level.factory);
    level.factory->setStage(CString("third"));
    level.world.scene.inventory["factory_success"] = 1;
    level.boss->setStage(CString("rolling"));
    level.boss->snowballStart();
    level.roll(kRollsToTheEnd);
    EXPECT_EQ(level.boss->getStageName(), "default_stage");
    EXPECT_EQ(level.bossShown(), "ball:finish");
    EXPECT_EQ(level.inventory("factory_success"), 1);
    EXPECT_EQ(level.factory->getStageName(), "third");
}

// The ball is stopped only when both conditions hold, a cloud held by the place and the place in
// "ready"; the other two cases drop one condition each. Where it is stopped, the boss goes to
// "snowball_death" and one snowball success is counted.
TEST(BossSequencesTest, ACloudAtTheReadyPlaceStopsTheBallOnItsThirdSegment) {
    struct Case {
        const char* label;
        bool cloud;
        const char* trapStage;
        int32_t successes;
    };
    const Case cases[] = {
        {"a cloud at the ready place", true, "ready", 1},
        {"no cloud", false, "ready", 0},
        {"the place not ready", true, "spent", 0},
    };
    for (const Case& c : cases) {
        SSnowLevel level;
        ASSERT_TRUE(level.boss && level.trap) << c.label;
        level.boss->setStage(CString("rolling"));
        level.boss->snowballStart();
        // Has to come after snowballStart, which itself makes the place ready and would otherwise
        // overwrite the "spent" of the last case.
        level.trap->setStage(CString(c.trapStage));
        if (c.cloud) {
            level.trap->holdCloud(level.world.cloud(game::WEATHER_SNOW));
        }
        // 48 is 23 plus 25, the rolls of the first two segments. Nothing may be counted up to
        // here, even with the cloud waiting; the single roll below is the first that can be
        // stopped.
        level.roll(kRollsToTheThirdSegment);
        EXPECT_EQ(level.inventory("snowball_success"), 0) << "before the third segment: " << c.label;
        tov::test::CLogCapture log;
        level.roll(1);
        EXPECT_EQ(level.inventory("snowball_success"), c.successes) << c.label;
        EXPECT_EQ(level.boss->getStageName(), c.successes > 0 ? "snowball_death" : "rolling") << c.label;
        EXPECT_EQ(stageLines(log), c.successes > 0 ? Calls{"INF: START snowball_death"} : Calls{}) << c.label;
    }
}

// The level-45 objects: the bad santa on point 46 with its two lights and its "boss" probe, the
// gorguls on points 43 and 34 and another on 12.
struct SSantaLevel {
    // The santa's stages count from 1, so the next stage 3 of "start_monkey_stage" is "monkeys".
    // It starts in "casting", which has no next stage.
    SSantaLevel()
        : world(configXml(
              objectXml("45_level_bad_santa", stageXml("casting") +
                                                  stageXml("start_monkey_stage", keyXml("next_stage", "3")) +
                                                  stageXml("monkeys")) +
              objectXml("gorgul", stageXml("alive")))) {
        world.useRoads(47);
        santa = world.setUp(objectAt("45_level_bad_santa", 46,
                                     {probeDesc("light1"), probeDesc("light2"), probeDesc("boss")}));
        // The order matters: the death lists in the tests name the gorguls by their index here, 0
        // for place 43, 1 for 34 and 2 for 12.
        for (int32_t place : {43, 34, 12}) {
            gorguls.push_back(world.setUp(objectAt("gorgul", place)));
        }
    }

    SLevelObjectWorld world;
    CProbedLevelObject* santa = nullptr;
    std::vector<CProbedLevelObject*> gorguls;
};

// The counter works as a set of two bits: the gorgul on place 34 gives 1 and puts out light2, the
// one on 43 gives 2 and puts out light1. A second death on the same place changes nothing, so {0,
// 0} stays at 2, and both places give 3 in either order. The gorgul on place 12 has no effect.
TEST(BossSequencesTest, GorgulDeathsPutOutTheBadSantasLights) {
    struct Case {
        std::vector<int> deaths;
        int32_t counter;
        bool light1;
        bool light2;
    };
    // Gorgul 0 stands on place 43, 1 on 34, 2 on 12.
    const Case cases[] = {
        {{0}, 2, false, true},     {{0, 0}, 2, false, true},  {{1}, 1, true, false}, {{1, 1}, 1, true, false},
        {{0, 1}, 3, false, false}, {{1, 0}, 3, false, false}, {{2}, 0, true, true},
    };
    for (const Case& c : cases) {
        SSantaLevel level;
        ASSERT_NE(level.santa, nullptr);
        std::string label;
        tov::test::CLogCapture log;
        for (int gorgul : c.deaths) {
            // The label collects the places of the deaths in order, such as "43 34 ", to tell the
            // cases apart when a check fails.
            label += std::to_string(level.gorguls[static_cast<size_t>(gorgul)]->getPlace()) + " ";
            level.gorguls[static_cast<size_t>(gorgul)]->gorgulDeath();
        }
        EXPECT_EQ(level.santa->getObjectDesc().scriptCounter, c.counter) << label;
        EXPECT_EQ(partOf(level.santa, "light1")->isVisible(), c.light1) << label;
        EXPECT_EQ(partOf(level.santa, "light2")->isVisible(), c.light2) << label;
        // Only the full value 3 moves the santa on. It finishes "start_monkey_stage" although it
        // was casting, and so ends up in "monkeys".
        EXPECT_EQ(stageLines(log), c.counter == 3 ? Calls{"INF: FINISH start_monkey_stage"} : Calls{})
            << label;
        EXPECT_EQ(level.santa->getStageName(), c.counter == 3 ? "monkeys" : "casting") << label;
    }
}

// Only a light that is still lit plays "work" when the cast starts, and the boss part plays
// "magic" as long as at least one is lit. At counter 3 both are out and no part plays.
TEST(BossSequencesTest, TheBadSantaCastsWithTheLightsStillLit) {
    struct Case {
        int32_t counter;
        const char* light1;
        const char* light2;
        const char* boss;
    };
    const Case cases[] = {
        {0, "work", "work", "magic"}, {1, "work", "", "magic"}, {2, "", "work", "magic"}, {3, "", "", ""}};
    for (const Case& c : cases) {
        SSantaLevel level;
        ASSERT_NE(level.santa, nullptr);
        // The counter is built from its bits through hits that name a place: 34 gives 1 and 43
        // gives 2, so case 3 takes both branches and case 0 neither.
        if (c.counter == 1 || c.counter == 3) {
            level.santa->takeScriptedHit(34);
        }
        if (c.counter == 2 || c.counter == 3) {
            level.santa->takeScriptedHit(43);
        }
        // Makes sure the hits gave the counter the case is about; otherwise the checks on the
        // parts would test another state.
        ASSERT_EQ(level.santa->getObjectDesc().scriptCounter, c.counter);
        level.santa->fireballStart();
        EXPECT_EQ(takeShown(partOf(level.santa, "light1")), c.light1) << c.counter;
        EXPECT_EQ(takeShown(partOf(level.santa, "light2")), c.light2) << c.counter;
        EXPECT_EQ(takeShown(partOf(level.santa, "boss")), c.boss) << c.counter;
    }
}

} // namespace
