// The worker's day on a small level: home at road point 0, level objects at points 1 to 3, the
// mill at point 3; its work timers, deliveries, obstacles, flight and recall.
#include "game/units/WorkerNode.h"
#include "engine/scene/BaseNode.h"
#include "game/objects/LevelParts.h"
#include "game/units/HumanControllerNode.h"

#include "tests/support/LevelFakes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/UnitSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using game::CHumanControllerNode;
using game::CUniversalObjectNode;
using game::CWorkerNode;
using game::findDirectChild;
using tov::core::CVector3d;
using tov::test::CLogCapture;
using tov::test::keyXml;
using tov::test::objectDesc;
using tov::test::objectXml;
using tov::test::stageXml;

namespace {

// Two stages, so that finishing "grow" leads on to "ripe". The stage costs 5 food, the amount
// refunded when a worker is scared off, and yields 7, the amount later found in the cargo.
std::string workStage(const std::string& workers, const std::string& workTime) {
    return stageXml("grow", keyXml("worker_count", workers) + keyXml("work_time", workTime) +
                                keyXml("food", "5") + "<income Food=\"7\"/>") +
           stageXml("ripe");
}

// The level: "field" (one worker, 600 ms), "pair" (two workers), "solo" (the worker times -3000
// ms itself), "rock" (dangerous, its first part over the whole level) and "mill".
const std::string kObjects = tov::test::configXml(
    objectXml("field", workStage("1", "600")) + objectXml("pair", workStage("2", "600")) +
    objectXml("solo", workStage("1", "-3000")) +
    objectXml("rock", stageXml("sit"), keyXml("danger", "true")) +
    objectXml("mill", stageXml("stage1_work")));

// A started level with one target object, an optional mill and worker 0. The pointers are borrowed
// from the world. Objects and mill are set up before startLevel; without a mill the scene is told
// of none and the mill pointer stays null.
struct SWorkerLevel {
    explicit SWorkerLevel(const char* object = "field", bool withMill = true) {
        target = world.objects.setUp(objectDesc(object, {}, 200, 100));
        if (withMill) {
            mill = world.objects.setUp(objectDesc("mill", {}, 300, 100));
            world.objects.scene.setMill(mill);
        }
        CLogCapture quiet;
        humans = world.startLevel();
        worker = humans->getWorker(0);
    }

    // One tick of the controller and of the target object, ms.
    void step(uint32_t ms = 30) {
        // The tests drive the target themselves: its stage timer needs its own update beside the
        // controller's tick.
        world.tick(ms);
        target->update(ms);
    }
    // Steps until the worker's state is state (at most limit); whether it got there.
    bool stepUntil(int32_t state, uint32_t ms = 30, int limit = 3000) {
        // The state is checked before each step, so a worker already in the wanted state takes no
        // step at all. The limit turns a worker that never arrives into a false answer and not an
        // endless loop.
        for (int i = 0; i < limit && worker->getState() != state; ++i) {
            step(ms);
        }
        return worker->getState() == state;
    }
    // Needed beside stepUntil because the state number stays 4 both on the way to the mill and
    // from there to home; isDelivering is what tells the two legs apart.
    bool stepWhileDelivering(int limit = 3000) {
        for (int i = 0; i < limit && worker->isDelivering(); ++i) {
            step();
        }
        return !worker->isDelivering();
    }
    // Searches the shared log without emptying it, so a test calls takeCalls first when earlier
    // calls must not count.
    bool calledWith(const std::string& call) {
        const std::vector<std::string>& calls = world.objects.log.calls;
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    bool partVisible(const char* name) const { return findDirectChild(worker, name)->isVisible(); }

    tov::test::SUnitWorld world{kObjects};
    CUniversalObjectNode* target = nullptr;
    CUniversalObjectNode* mill = nullptr;
    CHumanControllerNode* humans = nullptr;
    CWorkerNode* worker = nullptr;
};

// Counts exact matches of the played file name, so the cue is given without its folder and ending.
size_t countPlayed(const tov::test::SCueDeviceWorld& sounds, const std::string& cue) {
    const std::vector<std::string>& played = *sounds.driver->played;
    return static_cast<size_t>(std::count(played.begin(), played.end(), "sounds/" + cue + ".wav"));
}

} // namespace

TEST(WorkerNodeTest, AWorkerWorksAtTheObjectCarriesTheCargoToTheMillAndGoesHome) {
    // Declared before the level so that the sound device outlives it.
    tov::test::SCueDeviceWorld sounds({"Press_Mill"});
    SWorkerLevel level;
    CLogCapture quiet;
    level.humans->sendNearestWorker(level.target, false);
    // The states are plain numbers here: 1 is walking to the object, 2 working, 3 work finished, 4
    // walking with or after the cargo, 5 fleeing and 0 idle at home.
    EXPECT_EQ(level.worker->getState(), 1);
    EXPECT_TRUE(level.worker->isVisible());

    ASSERT_TRUE(level.stepUntil(2));
    EXPECT_TRUE(level.partVisible("timing"));
    EXPECT_EQ(level.worker->getWorkDuration(), 600);
    level.step(30);
    const tov::scene::CBaseNode* full = findDirectChild(findDirectChild(level.worker, "timing"), "full");
    // The bar is 80 wide and grows with the time worked: 30 of 600 ms gives 4, and after 120 ms
    // more, 150 of 600 gives 20.
    EXPECT_EQ(full->getBoundsRef(), CVector3d(80.0f * 30 / 600, 10, 0));
    level.step(120);
    EXPECT_EQ(full->getBoundsRef(), CVector3d(80.0f * 150 / 600, 10, 0));

    // The object ends the stage and hands out its cargo.
    ASSERT_TRUE(level.stepUntil(3));
    EXPECT_EQ(level.worker->getCargoFood(), 7);
    EXPECT_FALSE(level.partVisible("timing"));
    // State 3 lasts until the next step, which picks the destination: the mill at point 3, since
    // the cargo holds food and a mill stands.
    level.step();
    EXPECT_EQ(level.worker->getState(), 4);
    EXPECT_TRUE(level.worker->isDelivering());
    EXPECT_EQ(level.worker->getAnimationPrefix(), tov::core::CString("cargo_"));
    EXPECT_EQ(level.worker->getDestinationPoint(), 3);

    level.world.objects.takeCalls();
    ASSERT_TRUE(level.stepWhileDelivering());
    // The last word of the call tells the mill (true) from home (false), and the number before it
    // is the food.
    EXPECT_TRUE(level.calledWith("deliverResource 0 7 true"));
    EXPECT_EQ(countPlayed(sounds, "Press_Mill"), 1u);
    EXPECT_EQ(level.worker->getState(), 4);
    EXPECT_EQ(level.worker->getDestinationPoint(), 0);
    EXPECT_TRUE(level.worker->isCargoEmpty());

    ASSERT_TRUE(level.stepUntil(0));
    EXPECT_FALSE(level.worker->isVisible());
    EXPECT_FALSE(level.partVisible("health"));
    // The arrival at home reports too, now with 0 food, because the mill has emptied the cargo;
    // the 7 is not counted twice.
    EXPECT_TRUE(level.calledWith("deliverResource 0 0 false"));
}

TEST(WorkerNodeTest, FoodCarriedInALevelWithoutAMillGoesHomeAndCountsThere) {
    SWorkerLevel level("field", false);
    CLogCapture quiet;
    level.humans->sendNearestWorker(level.target, false);
    ASSERT_TRUE(level.stepUntil(3));
    level.step();
    EXPECT_EQ(level.worker->getState(), 4);
    // With no mill the worker goes to state 4 without the delivering flag and heads straight for
    // point 0, where the same 7 food is credited with false.
    EXPECT_FALSE(level.worker->isDelivering());
    EXPECT_EQ(level.worker->getDestinationPoint(), 0);
    level.world.objects.takeCalls();
    ASSERT_TRUE(level.stepUntil(0));
    EXPECT_TRUE(level.calledWith("deliverResource 0 7 false"));
    EXPECT_FALSE(level.calledWith("deliverResource 0 7 true"));
}

TEST(WorkerNodeTest, AStageOfSeveralUnitsShowsNoBarAndTheWorkerWaits) {
    SWorkerLevel level("pair");
    CLogCapture quiet;
    level.humans->sendNearestWorker(level.target, false);
    ASSERT_TRUE(level.stepUntil(2));
    // A stage for two workers gives this one no duration of its own: -1, and therefore no bar.
    EXPECT_EQ(level.worker->getWorkDuration(), -1);
    EXPECT_FALSE(level.partVisible("timing"));
    for (int i = 0; i < 100; ++i) {
        // The worker alone is updated, for 3000 ms in all, five times the stage's 600. It must not
        // end the work by itself; its update keeps answering false.
        EXPECT_FALSE(level.worker->update(30)) << i;
    }
    EXPECT_EQ(level.worker->getState(), 2);
}

// The sign selects who keeps the time: -3000 becomes a duration of 3000 ms that the worker counts
// down itself.
TEST(WorkerNodeTest, ANegativeWorkTimeIsTheWorkersOwnTimerShortenedByTheSpeedSkill) {
    struct Case {
        bool skill;
        int ticks;
    };
    // 100 ms ticks: 3000 ms of work, or 180 ms of work per tick during the skill.
    const Case cases[] = {{false, 30}, {true, 17}};
    for (const Case& c : cases) {
        SWorkerLevel level("solo");
        CLogCapture quiet;
        level.humans->sendNearestWorker(level.target, false);
        ASSERT_TRUE(level.stepUntil(2)) << c.skill;
        EXPECT_EQ(level.worker->getWorkDuration(), 3000) << c.skill;
        EXPECT_TRUE(level.worker->isSelfTimed()) << c.skill;
        EXPECT_TRUE(level.partVisible("timing")) << c.skill;
        // Switched on after the arrival, so the skill covers the work from its first tick.
        if (c.skill) {
            level.humans->setSpeedSkill(true);
        }
        int ticks = 0;
        // The cap of 100 ticks ends the loop if the work never finishes; the count then fails the
        // expectation below.
        while (level.worker->getState() == 2 && ticks < 100) {
            level.step(100);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks) << c.skill;
        EXPECT_EQ(level.worker->getState(), 3) << c.skill;
        EXPECT_EQ(level.worker->getCargoFood(), 7) << c.skill;
    }
}

TEST(WorkerNodeTest, AnObstacleOnTheWayIsReportedOnceAndTheWorkerWalksOn) {
    SWorkerLevel level;
    CUniversalObjectNode* rock =
        level.world.objects.setUp(objectDesc("rock",
                                             {tov::test::partDesc("SpriteNode", "image", -1000, -1000, 0,
                                                                  {{"vector3d", "Bounds", "5000;5000;0"}})},
                                             100, 0));
    // A precondition of the test: a rock that did not block would let the worker pass without any
    // report.
    ASSERT_TRUE(rock->isBlocking());
    rock->callUpdateAbsoluteTransform();
    // The rock's transform is updated first because the image's absolute position is built on its
    // parent's.
    tov::test::partOf(rock, "image")->callUpdateAbsoluteTransform();
    CLogCapture quiet;
    level.humans->sendNearestWorker(level.target, false);
    std::vector<bool> answers;
    // The worker is updated directly and not through step(), as the test needs the answer of each
    // update. That is also why its absolute transform is refreshed by hand before each one.
    while (level.worker->getState() == 1 && answers.size() < 1000) {
        level.worker->callUpdateAbsoluteTransform();
        answers.push_back(level.worker->update(30));
        if (answers.size() == 1) {
            EXPECT_EQ(level.worker->getIgnoredObject(), rock);
            EXPECT_EQ(level.worker->getState(), 1);
            EXPECT_EQ(level.worker->getTargetObject(), level.target) << "the target can still be reached";
        }
    }
    ASSERT_GT(answers.size(), 2u);
    EXPECT_FALSE(answers[0]);
    // One false in the whole walk, the first answer. The rock covers the whole way, so remembering
    // it as ignored is what keeps it from being reported at each step.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), false), 1);
    EXPECT_EQ(level.worker->getState(), 2);
    // Reaching the object ends the walk and clears the remembered obstacle.
    EXPECT_EQ(level.worker->getIgnoredObject(), nullptr);
}

TEST(WorkerNodeTest, ScaredWorkersGiveUpTheirObjectAndFleeHomeWhileIdleAndFleeingOnesStay) {
    struct Case {
        const char* name;
        bool byEnemy;
    };
    const Case cases[] = {{"scareAllWorkers", false}, {"an enemy's zone", true}};
    for (const Case& c : cases) {
        tov::test::SCueDeviceWorld sounds({"Scary"});
        SWorkerLevel level;
        tov::test::CFakeEnemy enemy;
        // The fake enemy writes to the same log as the objects, so calledWith can also find its
        // "pauseForScare".
        enemy.shareLog(level.world.objects.log);
        CLogCapture quiet;
        level.humans->addWorker(1);
        CWorkerNode* idle = level.humans->getWorker(1);
        // The second worker has to be idle before the scare, to show that a worker at home is left
        // alone.
        ASSERT_TRUE(level.world.tickUntilState(idle, 0)) << c.name;
        level.humans->sendNearestWorker(level.target, true);
        level.step();
        ASSERT_EQ(level.worker->getState(), 1) << c.name;
        level.world.objects.takeCalls();

        // The scare is repeated while the worker already flees. The second round must change
        // nothing, hence one "Scary" sound and not two.
        for (int twice = 0; twice < 2; ++twice) {
            if (c.byEnemy) {
                enemy.inZone = true;
                level.world.objects.enemies.enemies = {&enemy};
                level.step();
            } else {
                level.humans->scareAllWorkers();
            }
        }
        EXPECT_EQ(countPlayed(sounds, "Scary"), 1u) << c.name;
        EXPECT_EQ(level.worker->getState(), 5) << c.name;
        EXPECT_TRUE(level.partVisible("health")) << c.name;
        EXPECT_EQ(level.worker->getTargetObject(), nullptr) << c.name;
        EXPECT_EQ(level.worker->getDestinationPoint(), 0) << c.name;
        EXPECT_TRUE(level.calledWith("addFood 5")) << c.name << ": the stage refunded";
        // The pause belongs to the enemy that did the scaring, so it is absent when the controller
        // scares the workers.
        EXPECT_EQ(level.calledWith("pauseForScare"), c.byEnemy) << c.name;
        EXPECT_EQ(idle->getState(), 0) << c.name;
        EXPECT_FALSE(findDirectChild(idle, "health")->isVisible()) << c.name;

        enemy.inZone = false;
        ASSERT_TRUE(level.stepUntil(0)) << c.name;
        EXPECT_FALSE(level.partVisible("health")) << c.name;
        // The enemy is declared after the level and so is destroyed before it; its address must
        // not stay in the level's list.
        level.world.objects.enemies.enemies.clear();
    }
}

TEST(WorkerNodeTest, ACarrierWhoseMillIsGoneIsRecalledHomeWithItsCargo) {
    SWorkerLevel level;
    CLogCapture quiet;
    level.humans->sendNearestWorker(level.target, false);
    ASSERT_TRUE(level.stepUntil(3));
    level.step();
    ASSERT_TRUE(level.worker->isDelivering());
    level.step();

    // Still delivering while the mill stands.
    level.humans->recallUndeliverableWorkers();
    EXPECT_TRUE(level.worker->isDelivering());
    level.world.objects.scene.setMill(nullptr);
    level.humans->recallUndeliverableWorkers();
    EXPECT_FALSE(level.worker->isDelivering());
    EXPECT_EQ(level.worker->getDestinationPoint(), 0);
    // The recall changes the destination and keeps the cargo, so the 7 food is credited at home,
    // with false for no mill.
    EXPECT_EQ(level.worker->getCargoFood(), 7);
    level.world.objects.takeCalls();
    ASSERT_TRUE(level.stepUntil(0));
    EXPECT_TRUE(level.calledWith("deliverResource 0 7 false"));
}
