// The universal level object's stage machine: the press and its refusals, payment and refund,
// clouds taking a stage, the start of the work and the finish with its income, sounds, links,
// objectives, award counters and the next stage or the end of the object's life.

#include "game/objects/UniversalObjectNode.h"

#include "engine/audio/SoundCue.h"
#include "engine/gui/SpriteNode.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelObjectives.h"
#include "game/objects/WeatherNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using game::CUniversalObjectNode;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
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

// A stage with a positive work_time is timed by the object itself, which getWorkTime reports as
// -1. The stage counts as started with the first arrival but as working only once worker_count
// units stand there. Both waiting styles run through the same steps.
TEST(StageMachineTest, UnitsOfATimedStageWaitUntilAllHaveArrived) {
    struct Case {
        const char* wait;
        Calls waiting;
    };
    // The wait value "static" is a special word: the unit gets an empty direction and stays turned
    // as it is. Another value, here "wait_", is used as an animation prefix and turns the unit
    // towards the object at (100, 0, 0).
    const Case cases[] = {
        {"static", {"setAnimationPrefix static", "setDirection ", "playMoveAnimation"}},
        {"wait_", {"setAnimationPrefix wait_", "faceTowards (100, 0, 0)", "playMoveAnimation"}},
    };
    const Calls working = {"setAnimationPrefix work_", "faceTowards (100, 0, 0)", "playMoveAnimation"};
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml(
            "pair", stageXml("dig", keyXml("worker_count", "2") + keyXml("work_time", "6000") +
                                        keyXml("worker_wait_animation", c.wait) +
                                        keyXml("worker_animation", "work_") + keyXml("next_stage", "2")) +
                        stageXml("dug"))));
        CProbedLevelObject* pair = world.setUp(objectDesc("pair"));
        ASSERT_NE(pair, nullptr) << c.wait;
        EXPECT_EQ(pair->getWorkTime(), -1) << "the object times the work, " << c.wait;

        CFakeWorker* first = world.worker();
        CFakeWorker* second = world.worker();
        tov::test::CLogCapture log;
        pair->startStage(first);
        EXPECT_EQ(first->calls(), c.waiting) << c.wait;
        EXPECT_FALSE(pair->isWorking()) << c.wait;
        EXPECT_TRUE(pair->isStageStarted()) << c.wait;

        // The second arrival fills the count of 2, so this one call also puts the first worker to
        // work. The second worker skips the waiting animation altogether, which is why its list
        // holds the working calls alone.
        pair->startStage(second);
        // A fake worker's call list grows until it is cleared, and nothing clears it here. The
        // expected list is therefore the three waiting calls followed by the three working ones.
        Calls firstAll = c.waiting;
        firstAll.insert(firstAll.end(), working.begin(), working.end());
        EXPECT_EQ(first->calls(), firstAll) << c.wait;
        EXPECT_EQ(second->calls(), working) << c.wait;
        EXPECT_TRUE(pair->isWorking()) << c.wait;
        EXPECT_EQ(pair->getUnitCount(), 2u) << c.wait;

        // The finish needs the elapsed time to be greater than the work time. After 6000 ms the
        // comparison 6000 > 6000 fails and the stage stays; one more millisecond makes 6001 and
        // ends it.
        pair->update(6000);
        EXPECT_EQ(pair->getStageName(), "dig") << "6000 ms are not more than the work time, " << c.wait;
        pair->update(1);
        EXPECT_EQ(pair->getStageName(), "dug") << c.wait;
        EXPECT_EQ(stageLines(log),
                  (std::vector<std::string>{"INF: START dig", "INF: START dig", "INF: FINISH dig"}))
            << c.wait;
    }
}

// A negative work_time marks a per-unit stage: getWorkTime hands -4000 to the worker, and update
// leaves the object's own elapsed time at 0. The stage ends when finishStage is called with the
// worker that is done, so one unit's finish does not depend on the object's clock.
TEST(StageMachineTest, APerUnitStageEndsForTheWorkerThatCarriesTheIncomeHome) {
    SLevelObjectWorld world(configXml(objectXml(
        "tree",
        stageXml("grown", keyXml("worker_count", "1") + keyXml("work_time", "-4000") +
                              "<income Wood=\"4\" Food=\"1\"/><income_object Value=\"log\" Count=\"2\"/>" +
                              keyXml("next_stage", "1")))));
    CProbedLevelObject* tree = world.setUp(objectDesc("tree", {probeDesc("g1"), probeDesc("n1")}));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getWorkTime(), -4000) << "the worker times its own 4000 ms";

    // The press comes before the start so that one unit is on the assigned count and the mark "g1"
    // is open. Without it the checks after the finish, a count of 0 and a hidden mark, would prove
    // nothing.
    tree->activate();
    CFakeWorker* worker = world.worker();
    tree->startStage(worker);
    EXPECT_TRUE(tree->isWorking());
    tree->update(10000);
    EXPECT_EQ(tree->getWorkElapsed(), 0.0f) << "the object does not time a per-unit stage";
    EXPECT_EQ(tree->getStageIndex(), 1);
    // Both call lists are emptied, the world's and the worker's, so that the comparisons below see
    // the calls of the finish and none of the press or the start.
    world.takeCalls();
    worker->log().calls.clear();

    // The cargo arguments run food, wood, gold: Wood 4 and Food 1 arrive as "1 4 0" although the
    // XML names wood first. The income object goes straight into the inventory and is not carried.
    // As next_stage is 1 and stages count from 1, the object returns to the stage it was in.
    tree->finishStage(worker);
    EXPECT_EQ(worker->calls(), (Calls{"setCargo 1 4 0"})) << "only its cargo: it goes home by itself";
    EXPECT_EQ(world.scene.getInventoryCount("log"), 2);
    EXPECT_EQ(tree->getUnitCount(), 0u);
    EXPECT_EQ(tree->getAssignedCount(), 0) << "the finished unit is counted off";
    EXPECT_FALSE(partOf(tree, "g1")->isVisible());
    EXPECT_EQ(tree->getStageName(), "grown") << "the stage comes round again";
    EXPECT_EQ(world.takeCalls(), (Calls{"addInventoryObject log 2", "playSound 2",
                                        "showObjectBubble (100, 0, 0) true", "refreshObjectBubble"}));

    // A warrior or no unit at all gets no cargo, the income object still comes.
    tree->finishStage(nullptr);
    EXPECT_EQ(world.scene.getInventoryCount("log"), 4);
}

// With SpeedUp the worker_count is an upper figure for helpers and not a number to wait for. The
// speed is 1 plus 0.5 for each unit present: 1.5 with one worker and 2.0 with two.
TEST(StageMachineTest, EachSpeedUpUnitAddsHalfToTheWorkSpeedAndTheFirstStartsTheWork) {
    // The sound device is declared before the level world and is therefore destroyed after it, so
    // cues held by level objects still have their device while the level is torn down. The other
    // tests with sound keep the same order.
    tov::test::SCueDeviceWorld sounds({"saw"});
    SLevelObjectWorld world(configXml(
        objectXml("log", stageXml("cut", "<worker_count Value=\"2\" SpeedUp=\"true\"/>" +
                                             keyXml("work_time", "5000") + keyXml("sound", "saw")))));
    CProbedLevelObject* log = world.setUp(objectDesc("log"));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->getWorkTime(), -1);

    log->startStage(world.worker());
    EXPECT_TRUE(log->isWorking()) << "SpeedUp units never wait";
    EXPECT_EQ(log->getWorkSpeed(), 1.5f);
    tov::audio::CSoundCue* saw = log->getWorkSound();
    ASSERT_NE(saw, nullptr);
    EXPECT_EQ(sounds.playingCount("saw"), 1);

    // The second start must raise the speed and leave the running cue alone. The same pointer and
    // a playing count of 1 show that the sound was neither restarted nor doubled.
    log->startStage(world.worker());
    EXPECT_EQ(log->getWorkSpeed(), 2.0f);
    EXPECT_EQ(log->getWorkSound(), saw) << "the second unit changes nothing else";
    EXPECT_EQ(sounds.playingCount("saw"), 1);
}

// With no worker_count and no warrior_count there is nobody to wait for, so the press runs the
// finish at once and no START line is logged. The return value of activate says nothing about
// success; callers have to look at the stage.
TEST(StageMachineTest, AStageWithoutUnitsFinishesOnThePress) {
    SLevelObjectWorld world(
        configXml(objectXml("chest", stageXml("shut", keyXml("next_stage", "2")) + stageXml("open"))));
    CProbedLevelObject* chest = world.setUp(objectDesc("chest"));
    ASSERT_NE(chest, nullptr);
    tov::test::CLogCapture log;
    EXPECT_FALSE(chest->activate()) << "a press always answers false";
    EXPECT_EQ(stageLines(log), (std::vector<std::string>{"INF: FINISH shut"}));
    EXPECT_EQ(chest->getStageName(), "open");
    EXPECT_EQ(chest->getAssignedCount(), 0);
    const Calls calls = world.takeCalls();
    // The press first takes the focus and then asks whether the road from home is free, even for a
    // stage that sends nobody. A change to this order shows up in the two checks here.
    EXPECT_EQ(calls.front(), "setFocusedObject object");
    EXPECT_EQ(calls[1], "isPathFromHomeFree 1 true");
}

// A refused press must leave no trace besides the mark "n1": no unit is assigned, none is sent and
// "g1" stays closed. An accepted press does the opposite. Each row spoils one condition of a world
// that would otherwise accept the press.
TEST(StageMachineTest, APressThatTheRoadTheStockOrTheInventoryRefusesOpensTheRefusalMark) {
    const std::string objects =
        objectXml("site", stageXml("farm_build",
                                   keyXml("worker_count", "1") + keyXml("food", "5") + keyXml("wood", "3"))) +
        objectXml("gate", stageXml("lock", keyXml("worker_count", "1") +
                                               "<need_object Value=\"key\" Count=\"2\" Value1=\"seal\"/>")) +
        objectXml("post", stageXml("guard", keyXml("warrior_count", "1")));
    struct Case {
        const char* label;
        const char* name;
        void (*arrange)(SLevelObjectWorld&);
        bool refused;
    };
    const Case cases[] = {
        {"a blocked road", "site", [](SLevelObjectWorld& w) { w.humans.pathFromHomeFree = false; }, true},
        {"no human controller", "site", [](SLevelObjectWorld& w) { w.scene.humanController = nullptr; },
         true},
        {"food short", "site", [](SLevelObjectWorld& w) { w.scene.food = 4; }, true},
        {"wood short", "site", [](SLevelObjectWorld& w) { w.scene.wood = 2; }, true},
        {"the stock covers it", "site", [](SLevelObjectWorld&) {}, false},
        {"one key short", "gate",
         [](SLevelObjectWorld& w) {
             // A need_object with Value and Value1 asks for Count pieces of both objects, not of
             // the two together. Here 1 key and 2 seals make three pieces but still fail, since 2
             // keys are wanted.
             w.scene.inventory = {{"key", 1}, {"seal", 2}};
         },
         true},
        {"the seal short", "gate",
         [](SLevelObjectWorld& w) {
             w.scene.inventory = {{"key", 2}, {"seal", 1}};
         },
         true},
        {"both held", "gate",
         [](SLevelObjectWorld& w) {
             w.scene.inventory = {{"key", 2}, {"seal", 2}};
         },
         false},
        {"no warrior", "post", [](SLevelObjectWorld&) {}, true},
        {"a warrior", "post", [](SLevelObjectWorld& w) { w.humans.warriorCount = 1; }, false},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objects));
        // The stock equals the cost of the "site" stage exactly, 5 food and 3 wood. The row that
        // changes nothing thus proves that an equal stock is enough, and the rows with 4 food or 2
        // wood miss it by one.
        world.scene.food = 5;
        world.scene.wood = 3;
        CProbedLevelObject* pressed = world.setUp(objectDesc(c.name, {probeDesc("g1"), probeDesc("n1")}));
        ASSERT_NE(pressed, nullptr) << c.label;
        // The world is spoiled after setUp, so the object is built under normal conditions and
        // only the press meets the obstacle. The calls of the setup are dropped right after, which
        // keeps them out of the scan for sends and spends.
        c.arrange(world);
        world.takeCalls();
        EXPECT_FALSE(pressed->activate()) << c.label;
        // The two marks exclude each other: "n1" plays "open" on a refusal and "g1" on a granted
        // request. takeShown gives an empty string when the part was told nothing.
        EXPECT_EQ(takeShown(partOf(pressed, "n1")), c.refused ? "open" : "") << c.label;
        EXPECT_EQ(takeShown(partOf(pressed, "g1")), c.refused ? "" : "open") << c.label;
        EXPECT_EQ(pressed->getAssignedCount(), c.refused ? 0 : 1) << c.label;
        EXPECT_EQ(partOf(pressed, "n1")->isVisible(), c.refused) << c.label;
        bool sent = false;
        bool spent = false;
        for (const std::string& call : world.takeCalls()) {
            // The comparison rfind(prefix, 0) == 0 tests whether the call begins with the prefix.
            // It covers sendNearestWorker and sendNearestWarrior alike, so the warrior rows need
            // no branch of their own.
            sent = sent || call.rfind("sendNearest", 0) == 0;
            spent = spent || call.rfind("spend", 0) == 0;
        }
        EXPECT_EQ(sent, !c.refused) << c.label;
        EXPECT_FALSE(spent) << c.label << ": the press itself pays nothing";
    }
}

// The second argument of a send tells whether that unit is to pay. It is true for the first unit
// of a normal stage and false for later ones, because the cost belongs to the stage and not to
// each unit.
TEST(StageMachineTest, LaterPressesRequestMoreUnitsWithoutTestingOrPayingTheCostAgain) {
    SLevelObjectWorld world(configXml(
        objectXml("field", stageXml("plough", keyXml("worker_count", "2") + keyXml("food", "5"))) +
        objectXml("fast",
                  stageXml("run", "<worker_count Value=\"2\" SpeedUp=\"true\"/>" + keyXml("food", "5"))) +
        objectXml("camp", stageXml("guard", keyXml("warrior_count", "1")))));
    world.scene.food = 5;
    world.humans.warriorCount = 1;
    CProbedLevelObject* field = world.setUp(objectDesc("field", {probeDesc("g1"), probeDesc("g2")}));
    CProbedLevelObject* fast = world.setUp(objectDesc("fast", {}, 200, 100));
    CProbedLevelObject* camp = world.setUp(objectDesc("camp", {}, 300, 100));
    ASSERT_NE(camp, nullptr);
    world.takeCalls();

    field->activate();
    // The stock is emptied between the presses. If the second press tested the cost again it would
    // be refused at 0 food against a cost of 5; instead it requests the second worker.
    world.scene.food = 0;
    field->activate();
    // The third press meets an assigned count of 2 out of 2. It sends nobody and leaves the count
    // as it is, so repeated presses cannot call more units than the stage has room for.
    field->activate();
    EXPECT_EQ(field->getAssignedCount(), 2);
    EXPECT_EQ(takeShown(partOf(field, "g1")), "open");
    EXPECT_EQ(takeShown(partOf(field, "g2")), "open");
    Calls sends;
    // Presses also record the focus and the road test. Keeping the calls that begin with "send"
    // leaves just the requests and their order to compare.
    for (const std::string& call : world.takeCalls()) {
        if (call.rfind("send", 0) == 0) {
            sends.push_back(call);
        }
    }
    EXPECT_EQ(sends, (Calls{"sendNearestWorker object true", "sendNearestWorker object false"}))
        << "the first unit pays; a third press asks for nobody";

    // The stock is filled again to the 5 food that the "fast" stage lists, so a short stock cannot
    // influence its press. The "camp" stage lists no cost, and its warrior still gets true as the
    // first unit of a normal stage.
    world.scene.food = 5;
    fast->activate();
    camp->activate();
    const Calls calls = world.takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "sendNearestWorker object false"), calls.end())
        << "a SpeedUp stage is never paid by its units";
    EXPECT_NE(std::find(calls.begin(), calls.end(), "sendNearestWarrior object true"), calls.end());
}

// Two kinds of stage ignore a press at different depths. With not_press the call returns before
// the focus is taken. A weather stage takes the focus and then stops, even with a worker_count of
// 1, and shows no refusal mark because nothing was refused.
TEST(StageMachineTest, AStageThePlayerMayNotPressOrThatWantsWeatherSendsNobody) {
    SLevelObjectWorld world(configXml(
        objectXml("statue", stageXml("stand", keyXml("not_press", "true"))) +
        objectXml("well", stageXml("dry", keyXml("weather", "rain") + keyXml("worker_count", "1")))));
    CProbedLevelObject* statue = world.setUp(objectDesc("statue", {probeDesc("n1")}));
    CProbedLevelObject* well = world.setUp(objectDesc("well", {probeDesc("n1")}, 200, 100));
    ASSERT_NE(well, nullptr);
    world.takeCalls();
    EXPECT_FALSE(statue->activate());
    EXPECT_EQ(world.takeCalls(), Calls{}) << "not even the focus";
    EXPECT_FALSE(well->activate());
    EXPECT_EQ(world.takeCalls(), (Calls{"setFocusedObject object"}));
    EXPECT_EQ(takeShown(partOf(well, "n1")), "");
}

// Elapsed work serves as the sign that a stage has been paid. While it is 0, payStageCost spends
// food, wood and gold in that order; once it is above 0 the call does nothing.
TEST(StageMachineTest, TheCostIsPaidOnlyBeforeAnyWorkWasDone) {
    SLevelObjectWorld world(configXml(
        objectXml("mill", stageXml("mill_build", keyXml("worker_count", "1") + keyXml("work_time", "3000") +
                                                     keyXml("food", "1") + keyXml("wood", "2") +
                                                     keyXml("gold", "3")))));
    CProbedLevelObject* mill = world.setUp(objectDesc("mill"));
    ASSERT_NE(mill, nullptr);
    world.takeCalls();
    mill->payStageCost();
    EXPECT_EQ(world.takeCalls(), (Calls{"spendFood 1", "spendWood 2", "spendGold 3"}));

    mill->startStage(world.worker());
    mill->update(1000);
    // Interrupting keeps the 1000 ms already worked instead of resetting them. This lets the work
    // be resumed later, and it is also what stops the next payStageCost from charging the same
    // stage twice.
    mill->interruptWork();
    EXPECT_EQ(mill->getWorkElapsed(), 1000.0f);
    world.takeCalls();
    mill->payStageCost();
    EXPECT_EQ(world.takeCalls(), Calls{}) << "work done means the stage was paid";
}

// Cancelling gives back the recorded payment, then updates the build panel, then plays the sound
// and shows the bubble. The stages named with "_build" fall back to the stage "default", while
// "repair" stays current. Four of the build names open a panel again; "sun_build" has none.
TEST(StageMachineTest, ACancelledStageIsRefundedAndABuildStageGoesBackToDefault) {
    struct Case {
        const char* stageName;
        Calls panel;
        const char* after;
    };
    const Case cases[] = {
        {"farm_build", {"setFarmBuildCount 2", "showBuildPanel farm false"}, "default"},
        {"lumbercamp_build", {"showBuildPanel lumbercamp false"}, "default"},
        {"mill_build", {"showBuildPanel mill false"}, "default"},
        {"mine_build", {"showBuildPanel mine false"}, "default"},
        {"sun_build", {}, "default"},
        {"repair", {}, "repair"},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml(
            "place",
            stageXml("default") + stageXml(c.stageName, keyXml("worker_count", "1") + keyXml("food", "5") +
                                                            keyXml("wood", "3") + keyXml("gold", "1")),
            keyXml("start_stage", "2"))));
        world.scene.farmBuildCount = 3;
        CProbedLevelObject* place = world.setUp(objectDesc("place"));
        ASSERT_NE(place, nullptr) << c.stageName;
        // The payment has to come first, since the refund follows what was paid and not what the
        // stage lists. Without this call the expected amounts 5, 3 and 1 would all be 0.
        place->payStageCost();
        world.takeCalls();
        place->cancelStage();
        Calls expected = {"addFood 5", "addWood 3", "addGold 1"};
        expected.insert(expected.end(), c.panel.begin(), c.panel.end());
        expected.push_back("playSound 2");
        expected.push_back("showObjectBubble (100, 0, 0) true");
        EXPECT_EQ(world.takeCalls(), expected) << c.stageName;
        EXPECT_EQ(place->getStageName(), c.after) << c.stageName;
        // Only a stage that stayed current can be cancelled a second time with the same meaning,
        // so this part runs for "repair" alone. The three refund calls are still made, with
        // amounts of 0, because the first cancel used up the record.
        if (std::string(c.after) == c.stageName) {
            place->cancelStage();
            const Calls again = world.takeCalls();
            EXPECT_EQ(Calls(again.begin(), again.begin() + 3), (Calls{"addFood 0", "addWood 0", "addGold 0"}))
                << c.stageName << ": a second cancel has nothing left to refund";
        }
    }

    SLevelObjectWorld world(
        configXml(objectXml("fast", stageXml("farm_build", "<worker_count Value=\"1\" SpeedUp=\"true\"/>" +
                                                               keyXml("food", "5")))));
    CProbedLevelObject* fast = world.setUp(objectDesc("fast"));
    ASSERT_NE(fast, nullptr);
    world.takeCalls();
    // For a SpeedUp stage the cancel makes no calls at all, not even refunds of 0, and the stage
    // stays "farm_build" in spite of its name. The rule about SpeedUp is therefore applied before
    // the one about build stages.
    fast->cancelStage();
    EXPECT_EQ(world.takeCalls(), Calls{}) << "a SpeedUp stage was not paid, so nothing comes back";
    EXPECT_EQ(fast->getStageName(), "farm_build");
}

// Payments add up in a record that belongs to the current stage. Cancelling pays the record out
// and clears it, and moving to a different stage clears it too. Each row sets up payments, does
// something in between and then cancels twice.
TEST(StageMachineTest, ACancelRefundsWhatThePaymentsGaveOnceAndNothingOnceTheStageMovedOn) {
    struct Case {
        const char* label;
        std::function<void(CProbedLevelObject*)> between;
        int payments;
        const char* first;
    };
    const Case cases[] = {
        {"one payment", [](CProbedLevelObject*) {}, 1, "addFood 5"},
        {"two requests that paid", [](CProbedLevelObject*) {}, 2, "addFood 10"},
        {"nothing paid", [](CProbedLevelObject*) {}, 0, "addFood 0"},
        {"another stage made current", [](CProbedLevelObject* o) { o->setStage("rest"); }, 1, "addFood 0"},
        {"the same stage made current", [](CProbedLevelObject* o) { o->setStage("dig"); }, 1, "addFood 5"},
        {"the stage finished", [](CProbedLevelObject* o) { o->finishStage(nullptr); }, 1, "addFood 0"},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(objectXml(
            "pit",
            stageXml("dig", keyXml("worker_count", "1") + keyXml("food", "5") + keyXml("next_stage", "2")) +
                stageXml("rest", keyXml("worker_count", "1") + keyXml("food", "7")))));
        CProbedLevelObject* pit = world.setUp(objectDesc("pit"));
        ASSERT_NE(pit, nullptr) << c.label;
        for (int i = 0; i < c.payments; ++i) {
            pit->payStageCost();
        }
        c.between(pit);
        world.takeCalls();
        pit->cancelStage();
        const Calls first = world.takeCalls();
        ASSERT_FALSE(first.empty()) << c.label;
        EXPECT_EQ(first[0], c.first) << c.label;
        pit->cancelStage();
        const Calls second = world.takeCalls();
        ASSERT_FALSE(second.empty()) << c.label;
        EXPECT_EQ(second[0], "addFood 0") << c.label << ": refunded once";
    }
}

// A level object whose first part is a 32 x 32 picture at its Position (100, 0), and a frame for it.
struct SWeatherWorld {
    // The "image" part is inserted ahead of the caller's parts so that it stays the first one. The
    // objects XML has to define an object called "dry", since that name is used whatever stages
    // the test gives it.
    explicit SWeatherWorld(const std::string& objects, std::vector<SSceneNodeDesc> parts = {})
        : world(configXml(objects)) {
        parts.insert(parts.begin(), SSceneNodeDesc("SpriteNode", "image"));
        const char* name = "dry";
        object = world.setUp(objectDesc(name, std::move(parts)));
        if (object != nullptr) {
            // The picture gets its size from the frame, and the absolute transform is updated
            // afterwards. Both are needed before a point can be tested against the picture: it
            // then covers x from 100 to 132 and y from 0 to 32.
            tov::castTo<tov::scene::CSpriteNode>(partOf(object, "image"))->setAtlasTexture(frame.get());
            object->callUpdateAbsoluteTransform();
        }
    }

    // Members are initialised in the order of their declaration. The texture must come before the
    // frame that is made from it, and both stand before the world so that they outlive the nodes
    // that use them.
    CRefHolder<tov::test::CRecordingTexture> texture = tov::test::newTexture(32, 32);
    CRefHolder<tov::scene::SAtlasTexture> frame{
        tov::test::makeFrame(texture.get(), tov::core::CRect<float>(0, 0, 32, 32))};
    SLevelObjectWorld world;
    CProbedLevelObject* object = nullptr;
};

// A weather stage needs a cloud of its own kind dropped on the picture. acceptsWeather answers the
// question without side effects, and attachWeather applies the same tests before it takes the
// cloud and starts the work.
TEST(StageMachineTest, ACloudOfTheStagesWeatherDroppedOnThePictureWorksTheStage) {
    const std::string dry = objectXml(
        "dry", stageXml("dry", keyXml("weather", "rain") + keyXml("work_time", "3000") +
                                   keyXml("weather_offset", "10;20;0") + keyXml("next_stage", "2")) +
                   stageXml("wet"));
    SWeatherWorld weather(dry);
    CProbedLevelObject* field = weather.object;
    ASSERT_NE(field, nullptr);
    game::GWeatherNode* sun = weather.world.cloud(game::WEATHER_SUN);
    game::GWeatherNode* rain = weather.world.cloud(game::WEATHER_RAIN);
    const CVector3d onPicture(110, 10, 0);

    EXPECT_FALSE(field->acceptsWeather(sun, onPicture));
    EXPECT_FALSE(field->attachWeather(sun, onPicture));
    // The picture ends at x = 132, so 140 misses it while 110 lies inside. Both methods have to
    // refuse the miss, otherwise a cloud could be taken where the query had said no.
    EXPECT_FALSE(field->acceptsWeather(rain, CVector3d(140, 10, 0))) << "beside the picture";
    EXPECT_FALSE(field->attachWeather(rain, CVector3d(140, 10, 0)));
    EXPECT_TRUE(field->acceptsWeather(rain, onPicture));
    EXPECT_FALSE(field->isStageStarted()) << "asking takes nothing";

    rain->setSelectable(false);
    EXPECT_TRUE(field->attachWeather(rain, onPicture));
    EXPECT_EQ(field->getWeatherCloud(), rain);
    EXPECT_TRUE(field->isWorking());
    // The cloud's effect lasts as long as the stage's work time, so both end together. The cloud
    // is also moved away from the drop point: the object at (100, 0) plus the offset (10, 20)
    // gives (110, 20).
    EXPECT_EQ(rain->getEffectTotal(), 3000.0f);
    EXPECT_EQ(rain->getPosition().x, 110.0f) << "the object's absolute position and the weather offset";
    EXPECT_EQ(rain->getPosition().y, 20.0f);
    EXPECT_EQ(weather.world.stats.rain_ready, 1);
    EXPECT_EQ(weather.world.stats.rain_on_level_ready, 1);
    // This second cloud has the right kind and the right place. It is refused because the stage
    // already holds one, and the first cloud stays attached.
    EXPECT_FALSE(field->attachWeather(weather.world.cloud(game::WEATHER_RAIN), onPicture))
        << "one cloud at a time";

    weather.world.takeCalls();
    // With 3001 ms the elapsed time exceeds the 3000 of the stage. The finish lets go of the cloud
    // before the next stage can be used, so getWeatherCloud is null and the scene is told to
    // remove the node.
    field->update(3001);
    EXPECT_EQ(field->getStageName(), "wet");
    EXPECT_EQ(field->getWeatherCloud(), nullptr);
    EXPECT_TRUE(rain->isActive()) << "the effect ended";
    const Calls calls = weather.world.takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "removeWeatherNode cloud"), calls.end());

    SWeatherWorld sunny(
        objectXml("dry", stageXml("dark", keyXml("weather", "sun") + keyXml("work_time", "100"))));
    ASSERT_NE(sunny.object, nullptr);
    // The award counters are kept per kind of weather. A sun cloud raises sun_ready and leaves
    // rain_ready at 0, which a shared counter would not do.
    EXPECT_TRUE(sunny.object->attachWeather(sunny.world.cloud(game::WEATHER_SUN), onPicture));
    EXPECT_EQ(sunny.world.stats.sun_ready, 1);
    EXPECT_EQ(sunny.world.stats.rain_ready, 0);
}

// When an object has a part called "under", that part's hit flag has to be on before a cloud is
// accepted. Turning on the picture's own flag does not help. The point (110, 10) lies on the
// picture in all three checks, so the position is not what changes the answer.
TEST(StageMachineTest, AnUnhittableUnderPartKeepsTheCloudOff) {
    SWeatherWorld weather(objectXml("dry", stageXml("dry", keyXml("weather", "wind"))),
                          {SSceneNodeDesc("BaseNode", "under")});
    ASSERT_NE(weather.object, nullptr);
    game::GWeatherNode* wind = weather.world.cloud(game::WEATHER_WIND);
    CBaseNode* picture = partOf(weather.object, "image");
    CBaseNode* under = partOf(weather.object, "under");
    EXPECT_FALSE(weather.object->acceptsWeather(wind, CVector3d(110, 10, 0)));
    picture->setCanBeHit(true);
    EXPECT_FALSE(weather.object->acceptsWeather(wind, CVector3d(110, 10, 0))) << "the under part decides";
    under->setCanBeHit(true);
    EXPECT_TRUE(weather.object->acceptsWeather(wind, CVector3d(110, 10, 0)));
}

// A worker that is a node with a "dust" part.
CRefHolder<tov::test::CFakeWorkerNode> dustyWorker() {
    CRefHolder<tov::test::CFakeWorkerNode> worker(
        new tov::test::CFakeWorkerNode(CCreationParams(), nullptr, nullptr));
    tov::test::CStateProbe::create(worker.get(), "dust");
    return worker;
}

// A single worker fills the count, so one startStage call runs the whole start: the "hit" part is
// hidden, "timing" is shown, then sound, animations, dialog and danger take effect. The attributes
// of start_anim are read in pairs of a target and an animation.
TEST(StageMachineTest, TheStartPlaysTheStagesSoundAnimationsDialogAndDanger) {
    tov::test::SCueDeviceWorld sounds({"hammer", "idle"});
    SLevelObjectWorld world(configXml(objectXml(
        "forge",
        stageXml("heat",
                 keyXml("worker_count", "1") + keyXml("work_time", "3000") +
                     keyXml("worker_animation", "work_") + keyXml("sound", "hammer") +
                     "<start_anim A=\"fire\" B=\"burn\" C=\"this\" D=\"glow\" E=\"button_x\" F=\"open\"/>" +
                     "<start_dialog Left=\"Smith\" Right=\"Boy\" String=\"forge_start\"/>" +
                     keyXml("start_danger", "true")),
        keyXml("sound", "idle"))));
    CProbedLevelObject* forge = world.setUp(objectDesc(
        "forge", {probeDesc("hit"), probeDesc("fire"),
                  SSceneNodeDesc("ControlNode", "timing",
                                 {{"string", "TemplateName", "bar"}, {"bool", "Visible", "false"}})}));
    ASSERT_NE(forge, nullptr);
    // Bubble buttons live in the scene layer under the target's name plus a place number, so
    // "button_x" would mean "button_x1". The probe exists so that a start animation reaching it by
    // mistake would be noticed.
    tov::test::CStateProbe::create(world.sceneLayer.get(), "button_x1");
    partOf(forge, "hit")->setVisible(true);
    CRefHolder<tov::test::CFakeWorkerNode> worker = dustyWorker();
    world.takeCalls();

    tov::test::CLogCapture log;
    forge->startStage(worker.get());
    EXPECT_EQ(stageLines(log), (std::vector<std::string>{"INF: START heat"}));
    EXPECT_FALSE(partOf(forge, "hit")->isVisible());
    EXPECT_TRUE(partOf(forge, "timing")->isVisible());
    // The worker's "dust" part plays "work" when the stage's worker animation is "work_". The
    // second world below uses the default prefix "_work", and there the dust is told nothing.
    EXPECT_EQ(takeShown(worker->findChildByName(CName("dust"), 1)), "work");
    EXPECT_EQ(takeShown(partOf(forge, "fire")), "burn");
    // The target name "this" means the object itself and not one of its parts. Its animation is
    // therefore recorded on the forge.
    EXPECT_EQ(forge->shown, (std::vector<std::string>{"glow"}));
    EXPECT_EQ(takeShown(world.sceneLayer->findChildByName(CName("button_x1"), 1)), "")
        << "start animations reach no bubble button";
    // The dialog is shown before the danger changes the blocked points. The danger also turns
    // isBlocking on, and the finish of such a stage has to turn it off again.
    EXPECT_EQ(world.takeCalls(), (Calls{"showDialog forge_start Smith Boy", "updateBlockedPoints"}));
    EXPECT_TRUE(forge->isBlocking());
    EXPECT_EQ(sounds.playingCount("hammer"), 1);
    ASSERT_NE(forge->getWorkSound(), nullptr);
    EXPECT_EQ(forge->getWorkSound()->getName(), CName("hammer"));

    // Another prefix leaves the dust alone.
    SLevelObjectWorld plain(configXml(objectXml("forge", stageXml("heat", keyXml("worker_count", "1")))));
    CProbedLevelObject* other = plain.setUp(objectDesc("forge"));
    ASSERT_NE(other, nullptr);
    CRefHolder<tov::test::CFakeWorkerNode> clean = dustyWorker();
    other->startStage(clean.get());
    EXPECT_EQ(takeShown(clean->findChildByName(CName("dust"), 1)), "");
    EXPECT_EQ(clean->calls().front(), "setAnimationPrefix _work") << "the configuration's default prefix";
}

// One timed finish with two workers goes through every consequence in order: needs are taken,
// incomes given, workers paid and released, the dialog shown, the danger ended and the bubble
// refreshed. The exact call lists guard that order.
TEST(StageMachineTest, TheFinishPaysTheWorkersSoundsTheEndAndHandsOnTheObjectives) {
    tov::test::SCueDeviceWorld sounds({"hammer", "idle", "done"});
    SLevelObjectWorld world(configXml(objectXml(
        "forge",
        stageXml("heat", keyXml("worker_count", "2") + keyXml("work_time", "3000") +
                             keyXml("sound", "hammer") + keyXml("end_stage_sound", "done") +
                             "<income Food=\"1\" Wood=\"2\" Gold=\"3\"/>" +
                             "<need_object Value=\"ore\" Count=\"1\" Value1=\"coal\"/>" +
                             "<income_object Value=\"sword\" Count=\"3\"/>" +
                             "<income_object_hide Value=\"secret\" Count=\"2\"/>" +
                             "<finish_anim A=\"fire\" B=\"out\" C=\"upgrade_button\" D=\"show\"/>" +
                             "<finish_dialog Left=\"Smith\" Right=\"Boy\" String=\"forge_end\"/>" +
                             "<add_objective A=\"forge\" B=\"none\"/>" + keyXml("start_danger", "true") +
                             keyXml("hit_node", "glow") + keyXml("next_stage", "2")) +
            stageXml("cool"),
        keyXml("sound", "idle"))));
    // The objective starts out invisible and so sits in the hidden list. The stage's add_objective
    // names the key "forge", and the finish must move the entry to the shown list, leaving the
    // hidden one empty.
    CRefHolder<tov::io::CXmlReader> objectives(tov::test::readerOf(
        "<Objectives><Objective Type=\"Obj_universal\" Object=\"forge\" Count=\"1\" Invisible=\"1\" "
        "InfoStr=\"Sharp\"/></Objectives>"));
    ASSERT_TRUE(world.graph->getObjectives()->load(objectives.get()));
    // The inventory holds just what need_object asks for, one ore and one coal. The finish removes
    // one of each, which a press alone does not do.
    world.scene.inventory = {{"ore", 1}, {"coal", 1}};
    CProbedLevelObject* forge =
        world.setUp(objectDesc("forge", {probeDesc("fire"), probeDesc("glow"), probeDesc("marker"),
                                         probeDesc("n1"), probeDesc("income_object_hide", 0, 0, 4.9f)}));
    ASSERT_NE(forge, nullptr);
    tov::test::CStateProbe::create(world.sceneLayer.get(), "upgrade_button1");
    CFakeWorker* first = world.worker();
    CFakeWorker* second = world.worker();
    forge->startStage(first);
    forge->startStage(second);
    EXPECT_EQ(sounds.playingCount("hammer"), 1);
    // The calls of the start are cleared from both workers, so the lists compared below begin with
    // the finish.
    first->log().calls.clear();
    second->log().calls.clear();
    world.takeCalls();

    tov::test::CLogCapture log;
    forge->update(3001);
    EXPECT_EQ(stageLines(log), (std::vector<std::string>{"INF: FINISH heat"}));
    // Each worker receives the full income of 1, 2 and 3; it is not divided between them. The
    // times 0 and 100 are set in order of arrival, so the second worker gets a value 100 higher
    // than the first.
    EXPECT_EQ(first->calls(),
              (Calls{"setWorkTime 0", "setState 3", "setCargo 1 2 3", "playStaticAnimation ", "stopWork"}));
    EXPECT_EQ(second->calls(),
              (Calls{"setWorkTime 100", "setState 3", "setCargo 1 2 3", "playStaticAnimation ", "stopWork"}));
    // Both needed objects leave the inventory before an income enters it. The part
    // "income_object_hide" adds an object of its own name, and its value 4.9 gives a count of 4:
    // the fraction is cut off, not rounded.
    EXPECT_EQ(world.takeCalls(),
              (Calls{"removeInventoryObject ore 1", "removeInventoryObject coal 1",
                     "addInventoryObject secret 2", "addInventoryObject sword 3",
                     "addInventoryObject income_object_hide 4", "releaseWorkersOf object true",
                     "showDialog forge_end Smith Boy", "updateBlockedPoints", "refreshObjectBubble"}));
    EXPECT_EQ(forge->getUnitCount(), 0u);
    EXPECT_FALSE(forge->isWorking());
    EXPECT_EQ(forge->getWorkElapsed(), 0.0f);
    EXPECT_FALSE(forge->isBlocking()) << "the end danger";
    EXPECT_FALSE(partOf(forge, "marker")->isVisible());
    EXPECT_FALSE(partOf(forge, "n1")->isVisible());
    EXPECT_FALSE(partOf(forge, "glow")->isVisible()) << "the hit node";
    EXPECT_EQ(takeShown(partOf(forge, "fire")), "out");
    // A finish animation does reach a bubble button, unlike a start animation. The target
    // "upgrade_button" is completed with the place number 1 to find the node in the scene layer.
    EXPECT_EQ(takeShown(world.sceneLayer->findChildByName(CName("upgrade_button1"), 1)), "show")
        << "the bubble button of the object's place";
    // Three sounds change at the finish: the stage's "hammer" stops, the object's own "idle" takes
    // its place and "done" is played beside it. getWorkSound must return the idle cue, as the end
    // sound is not kept there.
    EXPECT_EQ(sounds.playingCount("hammer"), 0);
    EXPECT_EQ(sounds.playingCount("idle"), 1) << "the idle sound loops in its place";
    EXPECT_EQ(sounds.playingCount("done"), 1);
    ASSERT_NE(forge->getWorkSound(), nullptr);
    EXPECT_EQ(forge->getWorkSound()->getName(), CName("idle"));
    const game::GLevelObjectives* goals = world.graph->getObjectives();
    ASSERT_EQ(goals->getShown().size(), 1u);
    EXPECT_EQ(goals->getShown()[0]->getKey(), "forge");
    EXPECT_TRUE(goals->getHidden().empty());
    EXPECT_EQ(forge->getStageName(), "cool");
}

// In a per-unit stage each worker ends on its own, so the sound belongs to the group. It may
// change to the idle sound only when the last unit has been counted off.
TEST(StageMachineTest, APerUnitFinishKeepsTheWorkSoundWhileOtherUnitsWork) {
    tov::test::SCueDeviceWorld sounds({"chop", "idle"});
    SLevelObjectWorld world(
        configXml(objectXml("grove",
                            stageXml("trees", keyXml("worker_count", "2") + keyXml("work_time", "-2000") +
                                                  keyXml("sound", "chop") + keyXml("next_stage", "1")),
                            keyXml("sound", "idle"))));
    CProbedLevelObject* grove = world.setUp(objectDesc("grove"));
    ASSERT_NE(grove, nullptr);
    CFakeWorker* first = world.worker();
    CFakeWorker* second = world.worker();
    grove->startStage(first);
    grove->startStage(second);
    tov::audio::CSoundCue* chop = grove->getWorkSound();
    ASSERT_NE(chop, nullptr);

    // One of two units remains after this call. The cue must be the same object still playing,
    // which rules out a stop followed by a new start.
    grove->finishStage(first);
    EXPECT_EQ(grove->getWorkSound(), chop) << "the other worker still chops";
    EXPECT_EQ(sounds.playingCount("chop"), 1);
    EXPECT_EQ(sounds.playingCount("idle"), 0);

    grove->finishStage(second);
    EXPECT_EQ(sounds.playingCount("chop"), 0);
    EXPECT_EQ(sounds.playingCount("idle"), 1);
    ASSERT_NE(grove->getWorkSound(), nullptr);
    EXPECT_EQ(grove->getWorkSound()->getName(), CName("idle"));
}

// A number from 1 to the count of stages picks that stage. With 0 the name decides, and an empty
// or unknown name keeps the current stage. Other numbers, such as -1 or 4 for an object with three
// stages, end its life.
TEST(StageMachineTest, TheNextStageIsTheNumberOrTheNameAndAnyOtherNumberEndsTheLife) {
    struct Case {
        const char* next;
        const char* nextName;
        const char* after;
    };
    const Case cases[] = {
        {"2", "", "second"}, {"0", "third", "third"}, {"0", "", "first"}, {"0", "nowhere", "first"},
        {"-1", "", ""},      {"-2", "", ""},          {"4", "", ""},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(
            configXml(objectXml("hut", stageXml("first", std::string("<next_stage Value=\"") + c.next +
                                                             "\" Name=\"" + c.nextName + "\"/>") +
                                           stageXml("second") + stageXml("third"))));
        CProbedLevelObject* hut = world.setUp(objectDesc("hut"));
        ASSERT_NE(hut, nullptr) << c.next << " " << c.nextName;
        hut->finishStage(nullptr);
        EXPECT_EQ(hut->getStageName(), c.after) << c.next << " " << c.nextName;
        const bool ended = std::string(c.after).empty();
        // The end of life is visible as a stage index of -1 and an empty stage name. The object is
        // then entered once in the scene's artefacts, while an object that goes on must not be.
        EXPECT_EQ(hut->getStageIndex() == -1, ended) << c.next << " " << c.nextName;
        EXPECT_EQ(world.scene.countArtefacts("hut"), ended ? 1 : 0) << c.next << " " << c.nextName;
    }
}

// Ending the life hides the object unless last_stage says Visible 1. In both cases it stops
// blocking, its parts can no longer be hit and its award counter rises. The stage gives no
// next_stage at all, which ends the life, whereas an explicit 0 would keep the stage.
TEST(StageMachineTest, TheEndOfLifeHidesAnObjectUnlessItsLastStageStaysVisible) {
    struct Case {
        const char* name;
        const char* visible;
        bool shown;
        int32_t treasures;
        int32_t dams;
    };
    const Case cases[] = {
        {"artef_box", "0", false, 1, 0},
        {"box", "1", true, 1, 0},
        {"dam_tree", "0", false, 0, 1},
        {"38_level_dam", "1", true, 0, 1},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(
            objectXml(c.name, stageXml("closed", std::string("<last_stage Visible=\"") + c.visible + "\"/>"),
                      keyXml("danger", "true"))));
        CProbedLevelObject* box = world.setUp(objectDesc(c.name, {probeDesc("lid"), probeDesc("gem")}));
        ASSERT_NE(box, nullptr) << c.name;
        world.takeCalls();
        box->finishStage(nullptr);
        EXPECT_EQ(box->isVisible(), c.shown) << c.name;
        EXPECT_EQ(world.stats.treasure_ready, c.treasures) << c.name;
        EXPECT_EQ(world.stats.dam_ready, c.dams) << c.name;
        EXPECT_FALSE(box->isBlocking()) << c.name;
        EXPECT_FALSE(partOf(box, "lid")->getCanBeHit()) << c.name;
        EXPECT_FALSE(partOf(box, "gem")->getCanBeHit()) << c.name;
        EXPECT_EQ(box->getStageIndex(), -1) << c.name;
        EXPECT_EQ(world.takeCalls(),
                  (Calls{"updateBlockedPoints", std::string("addArtefact ") + c.name, "refreshObjectBubble"}))
            << c.name;
        // Nothing is left to start or finish.
        box->finishStage(nullptr);
        box->startStage(nullptr);
        EXPECT_TRUE(box->isStageStarted()) << c.name;
        EXPECT_EQ(world.takeCalls(), Calls{}) << c.name;
    }
}

// Which counter rises depends on the object's name and on the stage being finished. Every object
// gets the same four stages, and start_stage selects the one to finish, so a row differs from the
// others only in those two values.
TEST(StageMachineTest, FinishedStagesRaiseTheAwardCountersOfTheirObject) {
    struct Case {
        const char* name;
        const char* startStage;
        int32_t wood;
        int32_t food;
        int32_t market;
        int32_t lairs;
        int32_t aborigens;
    };
    const Case cases[] = {
        {"tr_field", "2", 1, 0, 0, 0, 0},        {"tr_field", "4", 0, 0, 0, 0, 0},
        {"tr_field_cat", "1", 1, 0, 0, 0, 0},    {"pump_field", "3", 0, 1, 0, 0, 0},
        {"pump_field", "4", 0, 0, 0, 0, 0},      {"old_vendor", "1", 0, 0, 6, 0, 0},
        {"miner", "4", 0, 0, 6, 0, 0},           {"lair", "4", 0, 0, 0, 1, 0},
        {"aborigen_people", "4", 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Stages 1 to 3 lead on; the fourth ends the object.
        std::string stages;
        for (int i = 1; i <= 4; ++i) {
            stages += stageXml("s" + std::to_string(i),
                               keyXml("food", "1") + keyXml("wood", "2") + keyXml("gold", "3") +
                                   keyXml("next_stage", i < 4 ? std::to_string(i + 1) : "-1"));
        }
        SLevelObjectWorld world(configXml(objectXml(c.name, stages, keyXml("start_stage", c.startStage))));
        CProbedLevelObject* finished = world.setUp(objectDesc(c.name));
        ASSERT_NE(finished, nullptr) << c.name << " " << c.startStage;
        finished->finishStage(nullptr);
        EXPECT_EQ(world.stats.wood_ready, c.wood) << c.name << " at stage " << c.startStage;
        EXPECT_EQ(world.stats.wood_on_level, c.wood) << c.name << " at stage " << c.startStage;
        EXPECT_EQ(world.stats.food_field_ready, c.food) << c.name << " at stage " << c.startStage;
        EXPECT_EQ(world.stats.market_ogre, c.market) << c.name << " at stage " << c.startStage;
        EXPECT_EQ(world.stats.lair_ready, c.lairs) << c.name << " at stage " << c.startStage;
        EXPECT_EQ(world.stats.aborigen_ready, c.aborigens) << c.name << " at stage " << c.startStage;
    }
}

// A link moves its target to StageName and finishes that stage. A closed door is set to "open",
// whose next stage is 3, and so ends up "opened" within the lever's own finish.
TEST(StageMachineTest, ALinkByPlaceEndsTheVisitAndLinksByNameFinishEveryObjectOfTheName) {
    struct Case {
        const char* label;
        std::vector<SSceneNodeDesc> leverParts;
        std::vector<const char*> doors;
    };
    const Case cases[] = {
        {"by the place 2", {probeDesc("linked_object", 0, 0, 2.6f)}, {"opened", "opened", "closed"}},
        {"by name", {}, {"opened", "opened", "opened"}},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(
            objectXml("lever", stageXml("pull", "<linked_object Value=\"door\" StageName=\"open\"/>" +
                                                    keyXml("next_stage", "1"))) +
            objectXml("door", stageXml("closed") + stageXml("open", keyXml("next_stage", "3")) +
                                  stageXml("opened"))));
        CProbedLevelObject* lever = world.setUp(objectDesc("lever", c.leverParts, 0, 0));
        std::vector<CProbedLevelObject*> doors = {world.setUp(objectDesc("door", {}, 100, 0)),
                                                  world.setUp(objectDesc("door", {}, 200, 100)),
                                                  world.setUp(objectDesc("door", {}, 300, 100))};
        ASSERT_NE(lever, nullptr) << c.label;
        tov::test::CLogCapture log;
        lever->finishStage(nullptr);
        for (size_t i = 0; i < doors.size(); ++i) {
            ASSERT_NE(doors[i], nullptr) << c.label;
            EXPECT_EQ(doors[i]->getStageName(), c.doors[i]) << c.label << ", door " << i;
        }
        // The lever writes its FINISH line before it follows the link, so the lines of the doors
        // come after it. Later tests read nested finishes from this order.
        EXPECT_EQ(stageLines(log).front(), "INF: FINISH pull") << c.label;
    }
}

// A finish that reaches the same object and stage again through links has to be ignored, or the
// recursion would not end. The guard is tied to the stage: when a link moves the object to another
// stage, that stage's nested finish runs in full.
TEST(StageMachineTest, AFinishThatComesBackThroughLinksEndsOnceANestedFinishOfAnotherStageRuns) {
    struct Case {
        const char* label;
        std::string objects;
        std::vector<std::string> lines;
        const char* after;
    };
    const Case cases[] = {
        {"a link to itself",
         objectXml("loop", stageXml("turn", "<linked_object Value=\"loop\"/>" + keyXml("next_stage", "2")) +
                               stageXml("rest")),
         {"INF: FINISH turn"},
         "rest"},
        {"a cycle of two",
         objectXml("loop", stageXml("ping", "<linked_object Value=\"pong\"/>" + keyXml("next_stage", "2")) +
                               stageXml("rest")) +
             objectXml("pong",
                       stageXml("pong", "<linked_object Value=\"loop\"/>" + keyXml("next_stage", "1"))),
         {"INF: FINISH ping", "INF: FINISH pong"},
         "rest"},
        {"a link to another stage of itself",
         objectXml(
             "loop",
             stageXml("a", "<linked_object Value=\"loop\" StageName=\"b\"/>" + keyXml("next_stage", "3")) +
                 stageXml("b", keyXml("next_stage", "3")) + stageXml("c", keyXml("next_stage", "3"))),
         {"INF: FINISH a", "INF: FINISH b"},
         "c"},
    };
    for (const Case& c : cases) {
        SLevelObjectWorld world(configXml(c.objects));
        CProbedLevelObject* loop = world.setUp(objectDesc("loop", {}, 0, 0));
        if (c.objects.find("pong") != std::string::npos) {
            world.setUp(objectDesc("pong"));
        }
        ASSERT_NE(loop, nullptr) << c.label;
        tov::test::CLogCapture log;
        loop->finishStage(nullptr);
        EXPECT_EQ(stageLines(log), c.lines) << c.label;
        EXPECT_EQ(loop->getStageName(), c.after) << c.label;
        // A later finish of the same stage runs as any other.
        tov::test::CLogCapture again;
        // The mark that a stage is finishing has to be removed when the finish returns. If it
        // stayed set, this call would be taken for a repeat and would log nothing.
        loop->finishStage(nullptr);
        EXPECT_FALSE(stageLines(again).empty()) << c.label;
    }
}

// After following its links a finish has to check that the object still has a stage. The steps
// behind the links, hiding the hit node and going to next_stage, need one.
TEST(StageMachineTest, AFinishWhoseLinkEndedTheObjectStopsThere) {
    // The nested finish of "last" ends the object's life while "first" still finishes.
    SLevelObjectWorld world(configXml(
        objectXml("loop", stageXml("first", "<linked_object Value=\"loop\" StageName=\"last\"/>" +
                                                keyXml("next_stage", "1") + keyXml("hit_node", "glow")) +
                              stageXml("last"))));
    CProbedLevelObject* loop = world.setUp(objectDesc("loop", {probeDesc("glow")}));
    ASSERT_NE(loop, nullptr);
    tov::test::CLogCapture log;
    loop->finishStage(nullptr);
    EXPECT_EQ(stageLines(log), (std::vector<std::string>{"INF: FINISH first", "INF: FINISH last"}));
    // The outer stage names next_stage 1, so carrying on would bring the ended object back to life
    // at its first stage. The index of -1 shows that the nested end stands.
    EXPECT_EQ(loop->getStageIndex(), -1);
    EXPECT_EQ(world.scene.countArtefacts("loop"), 1) << "the life ends once";
    EXPECT_TRUE(partOf(loop, "glow")->isVisible()) << "no stage is left whose hit node to hide";
}

// Names are compared exactly and in order. Two stages are called "b" and the first, number 2, is
// taken. "B" and the empty name match nothing and leave the index at 2.
TEST(StageMachineTest, SetStageTakesTheFirstStageOfTheNameAndKeepsTheStageForAnUnknownName) {
    SLevelObjectWorld world(configXml(
        objectXml("twin", stageXml("a") + stageXml("b") + stageXml("b", keyXml("work_time", "7")))));
    CProbedLevelObject* twin = world.setUp(objectDesc("twin"));
    ASSERT_NE(twin, nullptr);
    twin->setStage("b");
    EXPECT_EQ(twin->getStageIndex(), 2);
    twin->setStage("B");
    twin->setStage("");
    EXPECT_EQ(twin->getStageIndex(), 2);
    // The stage gives no worker animation, so the configuration's default prefix "_work" is
    // returned.
    EXPECT_EQ(twin->getWorkerAnimation(), "_work");

    // Without a stage the queries give their empty answers.
    CProbedLevelObject* stranger = world.setUp(objectDesc("stranger"));
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(stranger->getWorkTime(), -1);
    EXPECT_EQ(stranger->getWorkerAnimation(), "");
    EXPECT_FALSE(stranger->activate());
    EXPECT_FALSE(stranger->attachWeather(world.cloud(game::WEATHER_RAIN), CVector3d()));
}

} // namespace
