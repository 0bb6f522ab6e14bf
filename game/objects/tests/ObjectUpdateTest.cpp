// The universal level object between a stage's start and its finish: the per-frame timing with
// its speed-ups, bars, health, frame animations, resource counter and stage-time delay, the
// readiness marker, the bubble, the focus animations, the units and their marks, the interruption
// and the stage commands by name.

#include "game/objects/UniversalObjectNode.h"

#include "engine/gui/SpriteNode.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/SoundSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using game::CUniversalObjectNode;
using tov::core::CName;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::test::CFakeWorker;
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

// A probe that is visible or not.
SSceneNodeDesc frameDesc(const std::string& name, bool visible) {
    // Visible is always written out, so a frame that starts hidden differs from a probe that
    // leaves the property to its default.
    SSceneNodeDesc frame = probeDesc(name);
    frame.properties.push_back({"bool", "Visible", visible ? "true" : "false"});
    return frame;
}

// Updates object in frames of ms until its stage is no longer named name, at most limit frames;
// the number of frames it took (limit + 1 when it never left the stage).
int framesToLeave(CUniversalObjectNode* object, const char* name, uint32_t ms, int limit) {
    // Counting starts at 1 and the name is read after each update, so the result includes the
    // frame that left the stage. With 3000 ms of work exceeded on the fourth update of 1000 ms,
    // the result is 4. A result of limit + 1 cannot be mistaken for leaving on the last permitted
    // frame.
    for (int frame = 1; frame <= limit; ++frame) {
        object->update(ms);
        if (object->getStageName() != name) {
            return frame;
        }
    }
    return limit + 1;
}

// Each SpeedUp unit adds half the normal speed, so a 100 ms frame counts as 150 ms with one unit
// and 200 ms with two. The skill multiplies the frame by its factor, but only when the factor is
// above 1, a human controller exists and a unit is at the object.
TEST(ObjectUpdateTest, SpeedUpUnitsAndTheSpeedSkillMakeTheWorkRunFaster) {
    struct Case {
        const char* label;
        bool speedUp;
        int units;
        float factor;
        bool controller;
        int workTime;
        float perFrame;
        int frames;
    };
    // Frames of 100 ms; a stage finishes on the first frame whose work exceeds its work time.
    const Case cases[] = {
        {"one SpeedUp unit", true, 1, 1.0f, true, 10000, 150, 67},
        {"two SpeedUp units", true, 2, 1.0f, true, 10000, 200, 51},
        {"the speed skill", false, 1, 1.8f, true, 9000, 180, 51},
        {"the speed skill without a controller", false, 1, 1.8f, false, 9000, 100, 91},
        {"the speed skill with no unit at the object", false, 0, 1.8f, true, 9000, 100, 91},
        {"a slow factor counts not", false, 1, 0.5f, true, 9000, 100, 91},
    };
    for (const Case& c : cases) {
        // Both SpeedUp rows share a stage for two workers and differ only in how many arrive. The
        // remaining rows use a plain single-worker stage, so any gain there has to come from the
        // skill factor.
        const std::string workers =
            c.speedUp ? "<worker_count Value=\"2\" SpeedUp=\"true\"/>" : keyXml("worker_count", "1");
        SLevelObjectWorld world(configXml(
            objectXml("field", stageXml("grow", workers + keyXml("work_time", std::to_string(c.workTime)) +
                                                    keyXml("next_stage", "2")) +
                                   stageXml("grown"))));
        CProbedLevelObject* field = world.setUp(objectDesc("field"));
        ASSERT_NE(field, nullptr) << c.label;
        world.humans.workSpeedFactor = c.factor;
        for (int i = 0; i < c.units; ++i) {
            // Each pass hands over a new worker, and it is the number of arrived units, not the
            // stage's worker_count, that sets the speed: one of two expected units gives 150 ms a
            // frame.
            field->startStage(world.worker());
        }
        if (c.units == 0) {
            // Started by a command or a timer.
            field->startStage(nullptr);
        }
        // The controller is removed only after the units have started, so the start itself runs
        // with it present and just the updates have to cope with a null one.
        if (!c.controller) {
            world.scene.humanController = nullptr;
        }
        field->update(100);
        EXPECT_FLOAT_EQ(field->getWorkElapsed(), c.perFrame) << c.label;
        // The description carries the elapsed work as a whole number next to the float in the
        // object, so the two have to move together on every frame.
        EXPECT_EQ(field->getObjectDesc().elapsedWorkTime, static_cast<int32_t>(c.perFrame)) << c.label;
        // The leading 1 stands for the update made above. At 150 ms a frame, 66 frames give 9900
        // ms and the 67th passes 10000. At 200 ms, 50 frames give exactly 10000, which is not yet
        // more than the work time, so the 51st is needed.
        EXPECT_EQ(1 + framesToLeave(field, "grow", 100, 200), c.frames) << c.label;
    }
}

// The work time is split evenly between the steps from one child to the next: five children have
// four steps, so 8000 ms gives 2000 ms a step. A step is taken when the work exceeds its mark, so
// child 1 appears in frame 21 (2100 ms), not in frame 20.
TEST(ObjectUpdateTest, FrameAnimationsStepThroughTheirChildrenOverTheWorkTime) {
    struct Case {
        const char* label;
        std::vector<SSceneNodeDesc> parts;
        const char* anims;
        std::vector<int> shownAt;
    };
    std::vector<SSceneNodeDesc> grow = {frameDesc("f0", true), frameDesc("f1", false), frameDesc("f2", false),
                                        frameDesc("f3", false), frameDesc("f4", false)};
    // A copy of the same five frames with the first one hidden too. With no visible child there is
    // no current frame to step on from, so the animation stays as it is while the stage still
    // finishes on time.
    std::vector<SSceneNodeDesc> none = grow;
    none[0] = frameDesc("f0", false);
    const Case cases[] = {
        // Frames of 100 ms over 8000 ms: child 1 from 2100 ms, 2 from 4100, 3 from 6100; child 4
        // only in the frame that finishes the stage.
        {"five frames",
         {SSceneNodeDesc("BaseNode", "grow", {}, grow)},
         "<common_anim A=\"grow\"/>",
         {21, 41, 61, 81}},
        {"no frame shown", {SSceneNodeDesc("BaseNode", "grow", {}, none)}, "<common_anim A=\"grow\"/>", {}},
        {"a missing part is passed over",
         {SSceneNodeDesc("BaseNode", "grow", {}, grow)},
         "<common_anim A=\"gone\" B=\"grow\"/>",
         {21, 41, 61, 81}},
        {"one frame ends the animations",
         {SSceneNodeDesc("BaseNode", "single", {}, {frameDesc("only", true)}),
          SSceneNodeDesc("BaseNode", "grow", {}, grow)},
         "<common_anim A=\"single\" B=\"grow\"/>",
         {}},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(
            objectXml("crop", stageXml("grow", keyXml("worker_count", "1") + keyXml("work_time", "8000") +
                                                   c.anims + keyXml("next_stage", "2")) +
                                  stageXml("ripe"))));
        CProbedLevelObject* crop = world.setUp(objectDesc("crop", c.parts));
        ASSERT_NE(crop, nullptr) << c.label;
        crop->startStage(world.worker());
        // The part is looked up once and the pointer is kept across all the updates, including the
        // one that changes the stage. In the row with two animations this is the second part,
        // which must stay on child 0 because the single-frame part ahead of it ends the stepping.
        const CBaseNode* frames = partOf(crop, "grow");
        std::vector<int> changes;
        // Child 0 is the one shown at the start, so it is not recorded as a change.
        int last = 0;
        // 81 frames of 100 ms make 8100 ms, the first total above the work time of 8000, so the
        // loop ends exactly on the frame that finishes the stage.
        for (int frame = 1; frame <= 81; ++frame) {
            crop->update(100);
            int shown = -1;
            for (uint32_t i = 0; i < frames->getChildCount(); ++i) {
                // Keeps the highest visible index and leaves -1 when every child is hidden. The
                // check below skips -1, so the row without a visible frame yields an empty list
                // instead of a change.
                shown = frames->getChild(i)->isVisible() ? static_cast<int>(i) : shown;
            }
            if (shown != last && shown != -1) {
                changes.push_back(frame);
                last = shown;
            }
        }
        EXPECT_EQ(changes, c.shownAt) << c.label;
        // Checked for every row: animations that are missing, hidden or cut short must not hold up
        // the stage itself.
        EXPECT_EQ(crop->getStageName(), "ripe") << c.label;
    }
}

// The delay and the work are two separate counts. The update that ends the delay only starts the
// stage: none of its time goes into the work, which begins at zero on the next update.
TEST(ObjectUpdateTest, AStageTimeStartsTheStageByItselfWithItsWorkFromZero) {
    SLevelObjectWorld world(configXml(
        objectXml("geyser", stageXml("wait", keyXml("stage_time", "3000") + keyXml("work_time", "2000") +
                                                 keyXml("next_stage", "2") + "<common_anim A=\"steam\"/>") +
                                stageXml("burst"))));
    CProbedLevelObject* geyser =
        world.setUp(objectDesc("geyser", {SSceneNodeDesc("BaseNode", "steam", {},
                                                         {frameDesc("s0", true), frameDesc("s1", false)})}));
    ASSERT_NE(geyser, nullptr);
    EXPECT_TRUE(geyser->isWaitingStageTime());
    // The capture begins after the set-up, so the list compared at the end holds just the stage
    // lines written from here on.
    tov::test::CLogCapture log;
    for (int i = 0; i < 3; ++i) {
        geyser->update(1000);
    }
    EXPECT_TRUE(geyser->isWaitingStageTime()) << "3000 ms are not more than the stage time";
    EXPECT_FALSE(partOf(geyser, "steam")->getChild(1)->isVisible()) << "no frames while it waits";
    // The fourth update brings the wait to 4000 ms, the first total above 3000, and starts the
    // stage with no unit involved.
    geyser->update(1000);
    EXPECT_FALSE(geyser->isWaitingStageTime());
    EXPECT_EQ(geyser->getWorkElapsed(), 0.0f);
    EXPECT_TRUE(geyser->isStageStarted());
    // Two frames give 2000 ms, which only equals the work time, so the third frame finishes the
    // stage. Had the starting update counted as work, the answer would be 2.
    EXPECT_EQ(framesToLeave(geyser, "wait", 1000, 10), 3) << "2000 ms of work counted from the start";
    EXPECT_EQ(stageLines(log), (std::vector<std::string>{"INF: START wait", "INF: FINISH wait"}));
}

// The call depends on both the object's name and the level: level 18 is the lowest that qualifies,
// level 17 just misses, and another name gets nothing even in level 30.
TEST(ObjectUpdateTest, ALairFromLevel18OnCallsOneEnemyOnceItsWorkReached5000Ms) {
    struct Case {
        int32_t level;
        const char* name;
        int calls;
    };
    const Case cases[] = {{18, "lair", 1}, {17, "lair", 0}, {30, "den", 0}};
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml(
            c.name, stageXml("burn", keyXml("worker_count", "1") + keyXml("work_time", "20000") +
                                         "<common_resource_counter Type=\"food\" StepTimer=\"1000\"/>"))));
        // The level number and the stock are set before the object is built, so the set-up already
        // sees them.
        world.scene.levelNumber = c.level;
        world.scene.food = 100;
        CProbedLevelObject* lair = world.setUp(objectDesc(c.name));
        ASSERT_NE(lair, nullptr) << c.level;
        lair->startStage(world.worker());
        // Throws away the calls recorded by the set-up and the start, leaving only those made by
        // the updates.
        world.takeCalls();
        Calls spawns;
        for (int i = 0; i < 12; ++i) {
            lair->update(1000);
            // The record is emptied every frame, so the index tells in which update a call was
            // made. Five updates of 1000 ms reach 5000 ms, hence the expected "at 5", and the
            // seven later updates must add no second call.
            for (const std::string& call : world.takeCalls()) {
                // Searching backwards from position 0 can match only at the start of the text,
                // which makes this a prefix test.
                if (call.rfind("spawn", 0) == 0) {
                    spawns.push_back(call + " at " + std::to_string(i + 1));
                }
            }
        }
        EXPECT_EQ(spawns, c.calls == 0 ? Calls{} : Calls{"spawnAtPoint 1 at 5"})
            << c.name << " in level " << c.level;
        // Twelve updates of 1000 ms with a step of 1000 ms take twelve food from 100, which leaves
        // 88. The spawn therefore neither skips a step nor costs an extra one.
        EXPECT_EQ(world.scene.food, 88) << "one food a step, level " << c.level;
    }
}

// Running out is judged against the work that is left. With 2 food the work stops at 1500 of 3000
// ms and can be resumed. With 3 food only 1000 ms remain when the stock is empty, and the stage is
// finished rather than interrupted.
TEST(ObjectUpdateTest, AResourceCounterStopsTheWorkWhenItsResourceRunsOutEarly) {
    struct Case {
        int32_t food;
        bool finished;
        float workDone;
    };
    // Work 3000 ms in steps of 500 ms, one food a step.
    const Case cases[] = {
        {2, false, 1500}, // out of food with 1500 ms left: interrupted
        {3, true, 0},     // out of food with 1000 ms left: the fourth step finishes the stage
        {4, true, 0},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml(
            "oven", stageXml("bake", keyXml("worker_count", "1") + keyXml("work_time", "3000") +
                                         keyXml("next_stage", "2") +
                                         "<common_resource_counter Type=\"food\" StepTimer=\"500\"/>") +
                        stageXml("baked"))));
        world.scene.food = c.food;
        CProbedLevelObject* oven = world.setUp(objectDesc("oven"));
        ASSERT_NE(oven, nullptr) << c.food;
        oven->startStage(world.worker());
        // Eight frames would give 4000 ms, more than the stage needs. Stopping as soon as the
        // object no longer works keeps the state as the interruption or the finish left it.
        for (int i = 0; i < 8 && oven->isWorking(); ++i) {
            oven->update(500);
        }
        EXPECT_EQ(oven->getStageName() == "baked", c.finished) << c.food << " food";
        // The work done matters only for an interrupted stage, so the zeros in the finished rows
        // are not compared with anything.
        if (!c.finished) {
            EXPECT_EQ(oven->getWorkElapsed(), c.workDone) << "the work done stays, " << c.food << " food";
            EXPECT_EQ(oven->getUnitCount(), 0u);
        }
    }
}

// With units present, health falls by the frame's milliseconds from the HP_timer value. The work
// time of 100000 is far out of reach, so only the loss of health can end the fight stage here.
TEST(ObjectUpdateTest, HealthRunsOutWhileUnitsAreThereAndEndsInTheDeathStage) {
    SLevelObjectWorld world(configXml(objectXml(
        "golem",
        stageXml("fight", keyXml("warrior_count", "1") + keyXml("work_time", "100000")) + stageXml("death"),
        keyXml("HP_timer", "1000"))));
    CProbedLevelObject* golem = world.setUp(objectDesc(
        "golem", {SSceneNodeDesc("ControlNode", "HP_timing", {{"string", "TemplateName", "bar"}})}));
    ASSERT_NE(golem, nullptr);
    ASSERT_NE(golem->getHealthBar(), nullptr);
    golem->startStage(world.warrior());
    golem->update(250);
    EXPECT_EQ(golem->getHealth(), 750.0f);
    // The bar is 80 wide when full. Health of 750 out of 1000 leaves three quarters of that, which
    // is 60, while the height stays at 10.
    EXPECT_EQ(golem->getHealthBar()->getBoundsRef(), CVector3d(60, 10, 0));

    tov::test::CLogCapture log;
    // 250 + 750 ms use up exactly 1000, and reaching zero is enough: unlike the work time, health
    // does not have to be passed by a further frame.
    golem->update(750);
    // The death stage is finished without a START line, and the fight stage it replaces writes no
    // FINISH line.
    EXPECT_EQ(stageLines(log), (std::vector<std::string>{"INF: FINISH death"}));
    EXPECT_EQ(golem->getStageIndex(), -1) << "the death stage ends the object";

    // Without units at the object the health stays.
    SLevelObjectWorld quiet(configXml(
        objectXml("golem", stageXml("fight", keyXml("stage_time", "1") + keyXml("work_time", "100000")),
                  keyXml("HP_timer", "1000"))));
    // The same golem, but its stage starts by a delay of 1 ms instead of a unit, so the stage can
    // run with nobody at the object.
    CProbedLevelObject* alone = quiet.setUp(objectDesc(
        "golem", {SSceneNodeDesc("ControlNode", "HP_timing", {{"string", "TemplateName", "bar"}})}));
    ASSERT_NE(alone, nullptr);
    // The first update only ends the delay and the second one does the work. Both are needed to
    // show that health stays at 1000 even while the stage is running.
    alone->update(5000);
    alone->update(5000);
    EXPECT_EQ(alone->getHealth(), 1000.0f);
}

// The bar's width is its full 80 times the share of work done: 1000 of 4000 ms gives 20. A work
// time of 0 has no share to compute, so the bar must keep its full width instead of being resized.
TEST(ObjectUpdateTest, TheWorkBarGrowsWithTheWorkWhileTheWorkTimeIsAboveZero) {
    struct Case {
        const char* workTime;
        float width;
    };
    const Case cases[] = {{"4000", 20}, {"0", 80}};
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(
            objectXml("hut", stageXml("build", keyXml("worker_count", "1") + keyXml("work_time", c.workTime) +
                                                   keyXml("next_stage", "1")))));
        CProbedLevelObject* hut = world.setUp(objectDesc(
            "hut", {SSceneNodeDesc("ControlNode", "timing", {{"string", "TemplateName", "bar"}})}));
        ASSERT_NE(hut, nullptr) << c.workTime;
        hut->startStage(world.worker());
        hut->update(1000);
        EXPECT_EQ(hut->getTimingBar()->getBoundsRef(), CVector3d(c.width, 10, 0)) << c.workTime;
    }
}

// The marker starts hidden and no unit is sent, so a visible marker can come only from the idle
// object's update.
TEST(ObjectUpdateTest, TheReadinessMarkerShowsWhetherTheStockAndTheInventoryCoverTheStage) {
    struct Case {
        const char* label;
        std::string keys;
        int32_t food, wood, gold;
        std::map<std::string, int32_t> inventory;
        bool visible;
    };
    // One Count applies to every value in the element: two keys and two seals are needed, so
    // holding a single seal falls short.
    const std::string needs = "<need_object Value=\"key\" Count=\"2\" Value1=\"seal\"/>";
    // When a stage has both a resource cost and needed objects, the cost alone decides: one wood
    // shows the marker although the inventory is empty. A stage with neither keeps it hidden.
    const Case cases[] = {
        {"both needs held", needs, 0, 0, 0, {{"key", 2}, {"seal", 2}}, true},
        {"the seal short", needs, 0, 0, 0, {{"key", 2}, {"seal", 1}}, false},
        {"the key short", needs, 0, 0, 0, {{"key", 1}, {"seal", 2}}, false},
        {"the stock covers it", keyXml("food", "3") + keyXml("gold", "2"), 3, 0, 2, {}, true},
        {"food short", keyXml("food", "3") + keyXml("gold", "2"), 2, 0, 2, {}, false},
        {"gold short", keyXml("food", "3") + keyXml("gold", "2"), 3, 0, 1, {}, false},
        {"the cost decides over the needs", needs + keyXml("wood", "1"), 0, 1, 0, {}, true},
        {"nothing to cover", "", 0, 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml("shrine", stageXml("pray", c.keys))));
        world.scene.food = c.food;
        world.scene.wood = c.wood;
        world.scene.gold = c.gold;
        world.scene.inventory = c.inventory;
        CProbedLevelObject* shrine = world.setUp(objectDesc("shrine", {frameDesc("marker", false)}));
        ASSERT_NE(shrine, nullptr) << c.label;
        shrine->update(10);
        EXPECT_EQ(partOf(shrine, "marker")->isVisible(), c.visible) << c.label;
    }
}

// The stage has no units and no work time, so a single update that finds the road free is enough
// to finish it. Without a human controller there is nothing to ask, and the stage stays even
// though the path is marked free.
TEST(ObjectUpdateTest, AClearRoadStageFinishesOnceTheRoadFromHomeIsFree) {
    struct Case {
        const char* label;
        bool free;
        bool controller;
        bool finished;
    };
    const Case cases[] = {
        {"free", true, true, true}, {"blocked", false, true, false}, {"no controller", true, false, false}};
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(
            objectXml("rocks", stageXml("block", keyXml("clear_road", "true") + keyXml("next_stage", "2")) +
                                   stageXml("gone"))));
        world.humans.pathFromHomeFree = c.free;
        if (!c.controller) {
            world.scene.humanController = nullptr;
        }
        CProbedLevelObject* rocks = world.setUp(objectDesc("rocks"));
        ASSERT_NE(rocks, nullptr) << c.label;
        rocks->update(10);
        EXPECT_EQ(rocks->getStageName() == "gone", c.finished) << c.label;
    }
}

// Time gathers over the frames until it exceeds micro_work_time: 100 and 200 ms stay below 250,
// and 300 ms runs the command. Six working frames therefore give two runs.
TEST(ObjectUpdateTest, TheMidStageCommandRunsEachTimeItsPeriodIsExceeded) {
    SLevelObjectWorld world(configXml(
        objectXml("tower", stageXml("shoot", keyXml("worker_count", "1") + keyXml("work_time", "100000") +
                                                 keyXml("micro_work_time", "250")))));
    CProbedLevelObject* tower = world.setUp(objectDesc("tower"));
    ASSERT_NE(tower, nullptr);
    tower->update(100);
    EXPECT_TRUE(tower->midStageSteps.empty()) << "idle: no work, no steps";
    tower->startStage(world.worker());
    for (int i = 0; i < 6; ++i) {
        tower->update(100);
    }
    // Each entry is the length of the frame that ran the command, 100 ms, not the 300 ms gathered
    // up to then.
    EXPECT_EQ(tower->midStageSteps, (std::vector<uint32_t>{100, 100})) << "after 300 ms, then 300 ms more";
}

// Cue 0 goes with hiding, cue 3 with the default stage of an object named building, and cue 2 with
// any other shown case here; both names have to match for cue 3. The bubble's position is the
// object's own plus bubble_offset: (100, 0, 0) plus 10;20;0 gives (110, 20, 0).
TEST(ObjectUpdateTest, TheBubblePlaysItsCueAndShowsTheHighlightBeforeAnyWork) {
    struct Case {
        const char* label;
        const char* objectName;
        const char* stageName;
        bool show;
        Calls calls;
    };
    const Case cases[] = {
        {"hidden", "building", "default", false, {"playSound 0", "showObjectBubble (110, 20, 0) false"}},
        {"a building's default stage",
         "building",
         "default",
         true,
         {"playSound 3", "showObjectBubble (110, 20, 0) true"}},
        {"another object's default stage",
         "hut",
         "default",
         true,
         {"playSound 2", "showObjectBubble (110, 20, 0) true"}},
        {"a building's other stage",
         "building",
         "farm",
         true,
         {"playSound 2", "showObjectBubble (110, 20, 0) true"}},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(
            configXml(objectXml(c.objectName, stageXml(c.stageName, keyXml("bubble_offset", "10;20;0")))));
        CProbedLevelObject* shown = world.setUp(objectDesc(c.objectName, {frameDesc("hit", false)}));
        ASSERT_NE(shown, nullptr) << c.label;
        world.takeCalls();
        shown->showBubble(c.show);
        // The comparison covers the order as well: the cue comes before the bubble call.
        EXPECT_EQ(world.takeCalls(), c.calls) << c.label;
        EXPECT_EQ(partOf(shown, "hit")->isVisible(), c.show) << c.label;
    }

    // An object without a stage only hides the bubble.
    SLevelObjectWorld world(configXml(""));
    // The configuration has no entry for this name, so the object has no stage. Asking it to show
    // its bubble then gives the same cue as hiding.
    CProbedLevelObject* stranger = world.setUp(objectDesc("stranger"));
    ASSERT_NE(stranger, nullptr);
    world.takeCalls();
    stranger->showBubble(true);
    EXPECT_EQ(world.takeCalls(), (Calls{"hideObjectBubble", "playSound 0"}));
}

// Two conditions act separately: a single-unit stage hides the whole bubble once its unit is
// assigned, while work already done removes only the highlight and leaves the bubble open.
TEST(ObjectUpdateTest, TheBubbleStaysHiddenForAOneUnitStageOnItsWayAndForACloudAtWork) {
    SLevelObjectWorld world(configXml(
        objectXml("box", stageXml("open", keyXml("worker_count", "1") + keyXml("hit_node", "lid")),
                  keyXml("hit_ready", "true")) +
        objectXml("pair", stageXml("dig", keyXml("worker_count", "2") + keyXml("work_time", "1000")))));
    CProbedLevelObject* box = world.setUp(objectDesc("box", {frameDesc("lid", false)}));
    CProbedLevelObject* pair = world.setUp(objectDesc("pair", {frameDesc("hit", false)}, 200, 100));
    ASSERT_NE(pair, nullptr);
    box->showBubble(true);
    EXPECT_TRUE(partOf(box, "lid")->isVisible()) << "a hit-ready object highlights its hit node";
    // Assigns the one unit the stage takes without starting the stage, which is the state of a
    // unit still on its way.
    box->changeWorkerCount(true, CVector3d());
    world.takeCalls();
    box->showBubble(true);
    EXPECT_EQ(world.takeCalls(), (Calls{"playSound 2", "hideObjectBubble"}));

    pair->changeWorkerCount(true, CVector3d());
    pair->startStage(world.worker());
    pair->startStage(world.worker());
    // 10 ms out of 1000 is enough to make the work done non-zero without coming near the end of
    // the stage.
    pair->update(10);
    world.takeCalls();
    pair->showBubble(true);
    EXPECT_FALSE(partOf(pair, "hit")->isVisible()) << "no highlight once work was done";
    EXPECT_EQ(world.takeCalls(), (Calls{"playSound 2", "showObjectBubble (200, 100, 0) true"}));
}

// The attributes are read in pairs, a target and the animation to play on it. A target may be a
// child part, the word "this" for the object itself, or a bubble button.
TEST(ObjectUpdateTest, FocusAnimationsReachThePartsTheObjectAndItsBubbleButtons) {
    SLevelObjectWorld world(configXml(objectXml(
        "mill", stageXml("mill_stage1",
                         "<micro_start_anim A=\"wheel\" B=\"spin\" C=\"this\" D=\"lit\" E=\"upgrade_button\" "
                         "F=\"show\"/><micro_finish_anim A=\"wheel\" B=\"halt\" C=\"this\" D=\"dim\"/>"))));
    CProbedLevelObject* mill = world.setUp(objectDesc("mill", {probeDesc("wheel")}));
    ASSERT_NE(mill, nullptr);
    // The button is a child of the scene layer, not of the object, and its name has a 1 that the
    // configured "upgrade_button" lacks, so it cannot be found among the object's own parts.
    CBaseNode* button = tov::test::CStateProbe::create(world.sceneLayer.get(), "upgrade_button1");
    mill->onFocusGained(true);
    mill->onFocusLost(false);
    EXPECT_EQ(takeShown(partOf(mill, "wheel")), "spin halt");
    EXPECT_EQ(mill->shown, (std::vector<std::string>{"lit", "dim"}));
    // The list for losing the focus names no button, so the button keeps just the animation from
    // gaining it.
    EXPECT_EQ(takeShown(button), "show");
}

// Releasing one of two units only lowers the speed: with SpeedUp from 2.0 to 1.5, otherwise it
// stays 1.0. Releasing the last one resets the speed to 1.0 and interrupts the work, keeping what
// was done.
TEST(ObjectUpdateTest, ReleasedUnitsFreeTheirPlacesAndTheLastInterruptsTheWork) {
    struct Case {
        const char* label;
        const char* workers;
        float speedAfterFirst;
    };
    const Case cases[] = {
        {"SpeedUp", "<worker_count Value=\"2\" SpeedUp=\"true\"/>", 1.5f},
        {"plain", "<worker_count Value=\"2\"/>", 1.0f},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(
            configXml(objectXml("log", stageXml("cut", c.workers + keyXml("work_time", "10000")))));
        CProbedLevelObject* log =
            world.setUp(objectDesc("log", {probeDesc("p1", -5, 0), probeDesc("p2", 5, 0)}));
        ASSERT_NE(log, nullptr) << c.label;
        // Both places are taken and each worker is put on its own, so the place freed later can be
        // told from the one still occupied.
        const CVector3d firstPlace = log->takeFreeStandPlace();
        const CVector3d secondPlace = log->takeFreeStandPlace();
        CFakeWorker* first = world.worker(firstPlace);
        CFakeWorker* second = world.worker(secondPlace);
        log->startStage(first);
        log->startStage(second);
        log->update(1000);
        world.takeCalls();

        log->releaseWorker(first);
        EXPECT_EQ(log->getWorkSpeed(), c.speedAfterFirst) << c.label;
        EXPECT_TRUE(log->isWorking()) << c.label;
        // Asking for a place also takes it, so this check occupies the first place again. The
        // second is still held by its worker and must not be offered.
        EXPECT_EQ(log->takeFreeStandPlace(), firstPlace) << c.label << ": its place is free again";
        EXPECT_EQ(world.takeCalls(), Calls{}) << c.label;

        second->log().calls.clear();
        log->releaseWorker(second);
        EXPECT_EQ(log->getWorkSpeed(), 1.0f) << c.label;
        EXPECT_FALSE(log->isWorking()) << c.label;
        EXPECT_GT(log->getWorkElapsed(), 0.0f) << c.label << ": the work done stays";
        // An interruption sends away the units still listed at the object. The released unit
        // therefore has to leave the list before the interruption runs, or it would receive those
        // calls as well.
        EXPECT_EQ(second->calls(), Calls{}) << c.label << ": a released unit is no longer sent away";
        EXPECT_EQ(world.takeCalls(), (Calls{"releaseWorkersOf object true"})) << c.label;
    }
}

// Marks g1 and g2 open as units are assigned, and n1 opens only when a unit is taken away while
// none is assigned. The stage takes three units but has just two marks, so the third is counted
// without one.
TEST(ObjectUpdateTest, TheUnitCountOpensAMarkPerUnitAndTheRefusalMarkWithoutUnits) {
    SLevelObjectWorld world(configXml(objectXml("camp", stageXml("guard", keyXml("warrior_count", "3")))));
    CProbedLevelObject* camp = world.setUp(
        objectDesc("camp", {probeDesc("g1"), probeDesc("g2"), probeDesc("n1"), probeDesc("p1", 10, 0)}));
    ASSERT_NE(camp, nullptr);
    world.takeCalls();
    // The count is already 0 and must not become negative; the refusal mark is the only visible
    // effect.
    camp->changeWorkerCount(false, CVector3d());
    EXPECT_EQ(camp->getAssignedCount(), 0);
    EXPECT_EQ(takeShown(partOf(camp, "n1")), "open");
    EXPECT_EQ(world.takeCalls(), Calls{}) << "no bubble either";

    camp->changeWorkerCount(true, CVector3d());
    camp->changeWorkerCount(true, CVector3d());
    camp->changeWorkerCount(true, CVector3d());
    EXPECT_EQ(camp->getAssignedCount(), 3);
    EXPECT_EQ(takeShown(partOf(camp, "g1")), "open");
    EXPECT_EQ(takeShown(partOf(camp, "g2")), "open");
    EXPECT_FALSE(partOf(camp, "n1")->isVisible());
    camp->showRefusalMark();
    // Reading the record above emptied it, so an empty result here means that the mark was not
    // opened a second time.
    EXPECT_EQ(takeShown(partOf(camp, "n1")), "") << "units are on their way";

    const CVector3d taken = camp->takeFreeStandPlace();
    // The first removal passes a zero vector, which is not the place that was taken, and the
    // second passes the taken one and so frees it. The count drops from 3 to 1 either way.
    camp->changeWorkerCount(false, CVector3d());
    camp->changeWorkerCount(false, taken);
    EXPECT_EQ(camp->getAssignedCount(), 1);
    EXPECT_FALSE(partOf(camp, "g2")->isVisible());
    EXPECT_EQ(camp->takeFreeStandPlace(), taken);
    // The record was last emptied before the three units were assigned, so front is the first call
    // made since then.
    EXPECT_EQ(world.takeCalls().front(), "playSound 2") << "the bubble shows again";
    camp->hideWorkerMarks();
    EXPECT_FALSE(partOf(camp, "g1")->isVisible());
}

// Interrupting undoes what the start set up (units, marks, places, stage sound and start
// animations) but keeps the elapsed work, so that a later start can carry on from it.
TEST(ObjectUpdateTest, AnInterruptionKeepsTheWorkSendsTheUnitsAwayAndStopsTheStartAnimations) {
    // Declared before the level world and therefore destroyed after it, so the sound device
    // outlives the objects that play on it.
    tov::test::SCueDeviceWorld sounds({"saw", "idle"});
    SLevelObjectWorld world(configXml(objectXml(
        "mill",
        stageXml("mill_build", keyXml("worker_count", "2") + keyXml("work_time", "5000") +
                                   keyXml("sound", "saw") +
                                   "<start_anim A=\"wheel\" B=\"spin\" C=\"this\" D=\"lit\" E=\"button_a\" "
                                   "F=\"go\"/>"),
        keyXml("sound", "idle"))));
    CProbedLevelObject* mill =
        world.setUp(objectDesc("mill", {probeDesc("wheel"), probeDesc("g1"), probeDesc("p1", 5)}));
    ASSERT_NE(mill, nullptr);
    CBaseNode* button = tov::test::CStateProbe::create(world.sceneLayer.get(), "button_a1");
    mill->changeWorkerCount(true, CVector3d());
    CFakeWorker* first = world.worker();
    // The warrior is started between the two workers on purpose: it takes index 1 in the unit
    // list, which leaves the second worker with index 2.
    tov::test::CFakeWarrior* guard = world.warrior();
    CFakeWorker* second = world.worker();
    mill->takeFreeStandPlace();
    mill->startStage(first);
    mill->startStage(guard);
    mill->startStage(second);
    mill->update(2000);
    // Empties the records of the start, so that what is read after the interruption comes from the
    // interruption alone.
    takeShown(partOf(mill, "wheel"));
    mill->shown.clear();
    first->log().calls.clear();
    second->log().calls.clear();
    guard->log().calls.clear();
    world.takeCalls();

    mill->interruptWork();
    EXPECT_FALSE(mill->isWorking());
    EXPECT_EQ(mill->getWorkElapsed(), 2000.0f);
    EXPECT_EQ(mill->getUnitCount(), 0u);
    EXPECT_FALSE(partOf(mill, "g1")->isVisible());
    // Workers leave one after another, 100 ms apart by their index: index 0 gives 0 and index 2
    // gives 200. The warrior at index 1 uses up its slot although nothing is sent to it.
    EXPECT_EQ(first->calls(), (Calls{"setWorkTime 0", "setState 3", "playStaticAnimation ", "stopWork"}));
    EXPECT_EQ(second->calls(), (Calls{"setWorkTime 200", "setState 3", "playStaticAnimation ", "stopWork"}))
        << "timed by its place among all the units";
    EXPECT_EQ(guard->calls(), Calls{}) << "warriors are not sent";
    EXPECT_EQ(world.takeCalls(), (Calls{"releaseWorkersOf object true"}));
    EXPECT_EQ(takeShown(partOf(mill, "wheel")), "stop");
    EXPECT_EQ(mill->shown, (std::vector<std::string>{"stop"}));
    // The button's record was not emptied after the start, so a lone "stop" also shows that the
    // configured "go" was not played on it.
    EXPECT_EQ(takeShown(button), "stop");
    EXPECT_EQ(mill->takeFreeStandPlace(), CVector3d(5, 0, -1)) << "every place is free";
    // The stage has its own sound and the object another; after the interruption the stage's is
    // silent and exactly one instance of the object's is playing.
    EXPECT_EQ(sounds.playingCount("saw"), 0);
    EXPECT_EQ(sounds.playingCount("idle"), 1);

    // The units come back and the work goes on where it stopped.
    mill->startStage(world.worker());
    mill->startStage(world.worker());
    // The kept 2000 ms plus three frames make exactly 5000, which does not exceed the work time,
    // so the fourth frame finishes the stage. Starting again from zero would take six.
    EXPECT_EQ(framesToLeave(mill, "mill_build", 1000, 10), 4);
}

// The lookup is static and needs no world or object. It returns a pointer to a member function, or
// null for an unknown name, so a caller has to check the result before using it.
TEST(ObjectUpdateTest, StageCommandsAreFoundByTheirExactNames) {
    using Command = CUniversalObjectNode::StageCommand;
    struct Case {
        const char* name;
        Command command;
    };
    // Two names may share one command: fireball_blast leads to breakObject just as break_object
    // does. The last rows differ by capitals or a trailing space, or are unknown or empty, and all
    // of them must give null.
    const Case cases[] = {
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
        {"Build_Place_Press", nullptr},
        {"end_construction ", nullptr},
        {"tower_attack", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // The quotes around the name in the message make a trailing space or an empty name visible
        // when a row fails.
        EXPECT_TRUE(CUniversalObjectNode::findStageCommand(c.name) == c.command) << "\"" << c.name << "\"";
    }
}

} // namespace
