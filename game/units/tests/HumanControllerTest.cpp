// The human controller: the level start, the warrior limit, sending and queueing, withdrawals,
// the road test from home, and the workers' speed skill and slow effect.
#include "engine/gui/ButtonNode.h"
#include "engine/scene/SceneNode.h"
#include "game/level/GraphMov.h"
#include "game/objects/LevelParts.h"
#include "game/units/HumanControllerNode.h"
#include "game/units/WarriorNode.h"
#include "game/units/WorkerNode.h"

#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/UnitSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using game::CHumanControllerNode;
using game::CUniversalObjectNode;
using game::CWorkerNode;
using tov::core::CName;
using tov::core::CVector3d;
using tov::test::CLogCapture;
using tov::test::keyXml;
using tov::test::objectDesc;
using tov::test::objectXml;
using tov::test::stageXml;
using tov::test::SUnitWorld;

namespace {

// A one-worker stage of 600 ms costing 5 food, and a stage after it.
const std::string kFieldStages =
    stageXml("grow", keyXml("worker_count", "1") + keyXml("work_time", "600") + keyXml("food", "5")) +
    stageXml("ripe");

// Gives every named object the same stages, so each costs 5 food and needs one worker for 600 ms.
std::string fieldsXml(const std::vector<std::string>& names) {
    std::string objects;
    for (const std::string& name : names) {
        objects += objectXml(name, kFieldStages);
    }
    return tov::test::configXml(objects);
}

// Compares whole lines; a line that merely contains the text does not count.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

// Checks the state right after the start, before any tick: worker 0 exists, is idle and hidden,
// and cannot be hit.
TEST(HumanControllerTest, TheLevelStartsWithOneHiddenWorkerAtHomeAndTheButtonInTheLevel) {
    SUnitWorld world;
    // Made before startLevel, because the worker's constructor message is logged while the level
    // starts.
    CLogCapture log;
    CHumanControllerNode* humans = world.startLevel(5);
    EXPECT_TRUE(contains(log.lines(), "INF: worker Node constructor"));
    EXPECT_EQ(humans->getHomePoint(), 0);
    ASSERT_EQ(humans->getWorkerCount(), 1u);
    CWorkerNode* worker = humans->getWorker(0);
    EXPECT_EQ(worker->getState(), 0);
    EXPECT_FALSE(worker->isVisible());
    EXPECT_FALSE(worker->getCanBeHit());
    // The door at (5, 5) of a controller at (10, 20), from home point 0 at (0, 0).
    EXPECT_EQ(worker->getHomeOffset(), CVector3d(15, 25, 0));
    EXPECT_EQ(worker->getPosition(), CVector3d(15, 25, 0));
    // The path offset is the controller's position alone, without the door's (5, 5) that the home
    // offset adds.
    EXPECT_EQ(worker->getPathOffset(), CVector3d(10, 20, 0));
    EXPECT_FLOAT_EQ(worker->getSpeed(), 6.0f);
    EXPECT_EQ(worker->getParent(), humans);
    EXPECT_NE(game::findDirectChild(worker, "timing"), nullptr) << "made from the worker template";

    tov::scene::CButtonNode* button = humans->getAddWarriorButton();
    ASSERT_NE(button, nullptr);
    // The button hangs in the scene layer and not under the controller. The cast brings both sides
    // of the comparison to the same pointer type.
    EXPECT_EQ(button->getParent(), static_cast<tov::scene::CBaseNode*>(world.objects.sceneLayer.get()));
    EXPECT_EQ(button->getPosition(), CVector3d(40, 60, 400));
    EXPECT_TRUE(button->isVisible());
}

// The controller is put together by hand here, because it needs a name that startLevel would not
// give it.
TEST(HumanControllerTest, AHomePointOutsideTheRoadsIsReportedOnceAndMakesNoUnits) {
    SUnitWorld world;
    world.humans.set(new CHumanControllerNode(tov::content::CCreationParams(), world.objects.level.get(),
                                              world.objects.manager.get()));
    // The home point is taken from the controller's name, so the name has to be set before
    // initLevel runs. 17 lies beyond the level's road points.
    world.humans->setName(CName("17"));
    world.objects.scene.humanController = world.humans.get();
    CLogCapture log;
    world.humans->initLevel(&world.objects.scene);
    // Without a valid home both calls do nothing, and they do not repeat the error either: the
    // comparison below covers the complete log.
    world.humans->addWorker(1);
    world.humans->addWarrior();
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"ERR: Human controller: point 17 is not a road point of the level"});
    EXPECT_EQ(world.humans->getWorkerCount(), 0u);
    EXPECT_EQ(world.humans->getWarriorCount(), 0u);
}

// The limit acts through the button's visibility, and the picture changes at levels of its own.
TEST(HumanControllerTest, TheLevelSetsTheWarriorLimitAndItsPicture) {
    struct Case {
        int32_t level;
        // Warriors after which the button hides; 0: hidden from the start.
        uint32_t hiddenAfter;
        const char* picture;
    };
    // Limit and picture do not move together: levels 20 and 30 share picture 2 with limits 2 and
    // 3, while 30 and 35 share limit 3 with different pictures.
    const Case cases[] = {{2, 0, "1"}, {5, 1, "1"}, {20, 2, "2"}, {30, 3, "2"}, {35, 3, "3"}};
    for (const Case& c : cases) {
        SUnitWorld world;
        CLogCapture quiet;
        CHumanControllerNode* humans = world.startLevel(c.level);
        const tov::scene::CBaseNode* image = game::findDirectChild(humans->getTemplateRoot(), "image");
        // Goes through all three pictures, so one left visible beside the right one fails too.
        for (const char* picture : {"1", "2", "3"}) {
            EXPECT_EQ(game::findDirectChild(image, picture)->isVisible(), std::string(picture) == c.picture)
                << "level " << c.level << " picture " << picture;
        }
        tov::scene::CButtonNode* button = humans->getAddWarriorButton();
        ASSERT_NE(button, nullptr);
        // The first round adds nobody and checks the button as the level start left it.
        for (uint32_t warriors = 0; warriors <= 3; ++warriors) {
            if (warriors > 0) {
                humans->addWarrior();
            }
            // With a limit of 2 the button is shown at 0 and 1 warriors and hidden at 2 and 3.
            const bool shown = c.hiddenAfter != 0 && warriors < c.hiddenAfter;
            EXPECT_EQ(button->isVisible(), shown) << "level " << c.level << " after " << warriors;
        }
        // The third warrior exists at every level, even where the button was hidden from the
        // start: addWarrior itself does not enforce the limit. Names count from 0.
        EXPECT_EQ(humans->getWarrior(2)->getName(), CName("warrior2")) << "level " << c.level;
    }
}

// Both workers wait at home, so their routes to the field are equally long and only their order in
// the list can decide.
TEST(HumanControllerTest, OfTwoIdleWorkersAtTheSameRoadDistanceTheEarlierIsSent) {
    SUnitWorld world(fieldsXml({"field"}));
    CUniversalObjectNode* field = world.objects.setUp(objectDesc("field", {}, 300, 100));
    CLogCapture quiet;
    CHumanControllerNode* humans = world.startLevel();
    humans->addWorker(1);
    // Makes sure the added worker is idle as well; otherwise the first would win merely by being
    // the only one free.
    ASSERT_TRUE(world.tickUntilState(humans->getWorker(1), 0));
    EXPECT_TRUE(humans->sendNearestWorker(field, false));
    EXPECT_EQ(humans->getWorker(0)->getState(), 1);
    EXPECT_EQ(humans->getWorker(0)->getTargetObject(), field);
    EXPECT_TRUE(humans->getWorker(0)->isVisible());
    EXPECT_EQ(humans->getWorker(0)->getDestinationPoint(), 3);
    EXPECT_EQ(humans->getWorker(1)->getState(), 0);
    EXPECT_EQ(humans->getPendingWorkerCount(), 0u);
}

// Covers the waiting list from both ends: withdrawing one request takes the newest entry of that
// object, while a free worker takes the oldest entry of all.
TEST(HumanControllerTest, RequestsNoWorkerCanTakeAreServedInOrderAsWorkersComeFree) {
    SUnitWorld world(fieldsXml({"a", "b", "c"}));
    CUniversalObjectNode* a = world.objects.setUp(objectDesc("a", {}, 300, 100));
    CUniversalObjectNode* b = world.objects.setUp(objectDesc("b", {}, 200, 100));
    CUniversalObjectNode* c = world.objects.setUp(objectDesc("c", {}, 100, 0));
    CLogCapture quiet;
    CHumanControllerNode* humans = world.startLevel();
    // Takes the only worker there is, so the three requests after it have to wait, in the order a,
    // b, a.
    humans->sendNearestWorker(c, false);
    humans->sendNearestWorker(a, true);
    humans->sendNearestWorker(b, false);
    humans->sendNearestWorker(a, false);
    ASSERT_EQ(humans->getPendingWorkerCount(), 3u);

    // Withdrawn one at a time, the newest entry goes first and its stage, paid with the first
    // request, is refunded.
    world.objects.takeCalls();
    // With false just one request is withdrawn: a, b, a becomes a, b, and the older entry for a
    // keeps its place at the front.
    humans->releaseWorkersOf(a, false);
    ASSERT_EQ(humans->getPendingWorkerCount(), 2u);
    EXPECT_EQ(humans->getPendingWorker(0), a);
    EXPECT_EQ(humans->getPendingWorker(1), b);
    EXPECT_TRUE(contains(world.objects.takeCalls(), "addFood 5"));
    // Restores the order a, b, a that the loop below expects.
    humans->sendNearestWorker(a, false);

    // Each new worker takes the oldest waiting request.
    for (CUniversalObjectNode* expected : {a, b, a}) {
        humans->addWorker(1);
        // New workers are appended, so the newest has the highest index.
        CWorkerNode* newest = humans->getWorker(humans->getWorkerCount() - 1);
        EXPECT_EQ(newest->getTargetObject(), expected) << humans->getWorkerCount();
        EXPECT_EQ(newest->getState(), 1);
    }
    EXPECT_EQ(humans->getPendingWorkerCount(), 0u);
}

// The points form one straight chain from home, so the route to point n has n + 1 points: 999 for
// point 998, which is allowed, and 1000 for point 999, which is not.
TEST(HumanControllerTest, AWorkerIsSentOnlyAlongARouteOfFewerThan1000Points) {
    struct Case {
        int32_t place;
        bool sent;
    };
    const Case cases[] = {{998, true}, {999, false}, {1000, false}};
    for (const Case& c : cases) {
        SUnitWorld world(fieldsXml({"far"}));
        std::vector<CVector3d> points;
        std::vector<tov::test::RoadEdge> edges;
        // Runs up to and including 1000, because the last case needs a road point with that
        // number.
        for (int32_t i = 0; i <= 1000; ++i) {
            points.emplace_back(static_cast<float>(10 * i), 0.0f, 1.0f);
            if (i > 0) {
                edges.emplace_back(i - 1, i);
            }
        }
        world.setRoads(points, edges);
        // Points are 10 apart, so x = 10 * place puts the object exactly on its point, which the
        // assertion below confirms.
        CUniversalObjectNode* far = world.objects.setUp(objectDesc("far", {}, 10.0f * c.place, 0));
        ASSERT_EQ(far->getPlace(), c.place);
        CLogCapture quiet;
        CHumanControllerNode* humans = world.startLevel();
        humans->sendNearestWorker(far, false);
        EXPECT_EQ(humans->getWorker(0)->getState(), c.sent ? 1 : 0) << c.place;
        // A request refused for its distance is not lost; it goes to the waiting list.
        EXPECT_EQ(humans->getPendingWorkerCount(), c.sent ? 0u : 1u) << c.place;
    }
}

// Each case blocks at most one point and asks for the way from home to another. Home itself counts
// as part of the way, the target does not.
TEST(HumanControllerTest, TheRoadFromHomeStopsAtTheFirstBlockedPointBeforeTheTarget) {
    struct Case {
        const char* name;
        int32_t blocked;
        bool spawn;
        int32_t to;
        bool free;
        const char* arrow;
    };
    // Point 2 carries a level object, point 1 none.
    const Case cases[] = {
        {"an object on the way is marked", 2, false, 3, false, "micro_work"},
        {"the target point is not tested", 2, false, 2, true, ""},
        {"the home point is", 0, false, 3, false, ""},
        {"a spawn point without an object blocks unmarked", 1, true, 3, false, ""},
        {"nothing blocked", -1, false, 3, true, ""},
    };
    for (const Case& c : cases) {
        SUnitWorld world(tov::test::configXml(objectXml("rock", stageXml("sit"))));
        CUniversalObjectNode* rock = world.objects.setUp(objectDesc("rock", {}, 200, 100));
        ASSERT_EQ(rock->getPlace(), 2);
        // Moved off its road point after it was placed, so that the mark's position shows whether
        // it follows the object at (210, 90) or the point at (200, 100).
        rock->setPosition(CVector3d(210, 90, 0));
        CLogCapture quiet;
        CHumanControllerNode* humans = world.startLevel();
        // -1 means that no point is blocked in this case.
        if (c.blocked >= 0) {
            game::GLevelPoint* point = world.objects.graph->getPoint(c.blocked);
            // A point has two separate flags, one for spawns and one for objects; either of them
            // blocks the road.
            c.spawn ? point->setSpawnBlocked(true) : point->setObjectBlocked(true);
        }
        // Discards whatever the arrow showed before, so the check below sees only what this call
        // causes.
        tov::test::takeShown(world.arrowTop());
        EXPECT_EQ(humans->isPathFromHomeFree(c.to, true), c.free) << c.name;
        EXPECT_EQ(tov::test::takeShown(world.arrowTop()), c.arrow) << c.name;
        if (std::string(c.arrow).empty()) {
            // Still at the origin: a block without an object to mark must not move the arrow.
            EXPECT_EQ(world.arrowTop()->getPosition(), CVector3d()) << c.name;
        } else {
            EXPECT_EQ(world.arrowTop()->getPosition(), CVector3d(210, 90, 0)) << c.name;
        }
        // Without the mark nothing moves.
        EXPECT_EQ(humans->findPathBlocker(0, c.to, false), c.free) << c.name;
        EXPECT_EQ(tov::test::takeShown(world.arrowTop()), "") << c.name;
    }
}

// Separates two kinds of failure: a road point that cannot be reached gives a warning, a number
// that is no road point gives an error.
TEST(HumanControllerTest, APointNoRoadReachesOrNoRoadPointIsOutOfReach) {
    SUnitWorld world;
    // Point 4 has no road.
    world.setRoads({{0, 0, 1}, {100, 0, 1}, {200, 100, 1}, {300, 100, 1}, {900, 600, 1}},
                   {{0, 1}, {1, 2}, {2, 3}});
    CLogCapture quiet;
    CHumanControllerNode* humans = world.startLevel();
    // Empties the messages of the level start; the second capture then holds only those of the
    // road tests.
    quiet.take();
    CLogCapture log;
    struct Case {
        int32_t to;
        bool free;
    };
    // Point 4 is asked for twice but may be reported only once. Home, point 0, counts as reachable
    // from itself.
    const Case cases[] = {{4, false}, {4, false}, {17, false}, {-1, false}, {0, true}, {3, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(humans->isPathFromHomeFree(c.to, true), c.free) << c.to;
    }
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"WRN: Human controller: no road leads from point 0 to point 4",
                                        "ERR: Human controller: point 17 is not a road point of the level",
                                        "ERR: Human controller: point -1 is not a road point of the level"}))
        << "each point said once";
}

// Starts the skill once and lets time alone end it; speed, work factor, aura and sound must all
// follow.
TEST(HumanControllerTest, TheSpeedSkillRaisesEveryWorkersSpeedAndEndsAfter10000Ms) {
    // Declared before the world and therefore destroyed after it, so the sound device outlives the
    // units.
    tov::test::SCueDeviceWorld sounds({"Skill_Stop"});
    SUnitWorld world;
    // Declared outside the block because the block ends the quiet capture before the next one
    // starts, leaving exactly one line to compare.
    CHumanControllerNode* humans;
    {
        CLogCapture quiet;
        humans = world.startLevel();
    }
    CLogCapture log;
    humans->setSpeedSkill(true);
    // The logged value is the new speed: the base of 6 plus a bonus of 2.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"INF: SPEEEEEED = 8"});
    EXPECT_FLOAT_EQ(humans->getWorkSpeedFactor(), 1.8f);
    EXPECT_TRUE(game::findDirectChild(humans->getWorker(0), "aura")->isVisible());
    // Nine ticks reach 9000 ms, so the skill must still be running and the stop sound silent; the
    // next tick reaches 10000.
    world.tick(1000, 9);
    EXPECT_NE(humans->getSkillTimer(), 0.0f) << "9000 ms gathered";
    EXPECT_EQ(sounds.playingCount("Skill_Stop"), 0);
    world.tick(1000);
    // Compared exactly, as the timer is set back to 0 when the skill ends.
    EXPECT_EQ(humans->getSkillTimer(), 0.0f);
    EXPECT_EQ(sounds.playingCount("Skill_Stop"), 1);
    EXPECT_FLOAT_EQ(humans->getWorkSpeedFactor(), 1.0f);
    EXPECT_FLOAT_EQ(humans->getWorker(0)->getSpeed(), 6.0f);
    EXPECT_FALSE(game::findDirectChild(humans->getWorker(0), "aura")->isVisible());
}

// Worker 0 gets the change when the effect starts, the added one when it is made. Ending the
// effect must bring both back to 6.
TEST(HumanControllerTest, AWorkerMadeDuringTheSkillOrTheSlowEffectLosesExactlyWhatItGot) {
    struct Case {
        const char* name;
        bool skill;
        float during;
    };
    // From the base speed of 6 the skill adds 2, giving 8, and the slow effect takes off 2.5,
    // giving 3.5.
    const Case cases[] = {{"the speed skill", true, 8.0f}, {"the slow effect", false, 3.5f}};
    for (const Case& c : cases) {
        SUnitWorld world;
        CLogCapture quiet;
        CHumanControllerNode* humans = world.startLevel();
        c.skill ? humans->setSpeedSkill(true) : humans->setSlowEffect(true);
        humans->addWorker(2);
        CWorkerNode* made = humans->getWorker(1);
        EXPECT_FLOAT_EQ(made->getSpeed(), c.during) << c.name;
        EXPECT_TRUE(game::findDirectChild(made, c.skill ? "aura" : "aura_slow")->isVisible()) << c.name;
        c.skill ? humans->setSpeedSkill(false) : humans->setSlowEffect(false);
        for (uint32_t i = 0; i < humans->getWorkerCount(); ++i) {
            EXPECT_FLOAT_EQ(humans->getWorker(i)->getSpeed(), 6.0f) << c.name << " worker " << i;
        }
    }
}

// A single off has to undo everything the two starts did, so the skill must take back its whole
// sum and not just one bonus.
TEST(HumanControllerTest, OnOnOffOfTheSkillOrTheSlowEffectLeavesEveryWorkerAtItsBaseSpeed) {
    for (const bool skill : {true, false}) {
        SUnitWorld world;
        CLogCapture quiet;
        CHumanControllerNode* humans = world.startLevel();
        humans->addWorker(3);
        const auto set = [&](bool on) { skill ? humans->setSpeedSkill(on) : humans->setSlowEffect(on); };
        set(true);
        set(true);
        // The skill's second start adds its bonus again; the slow effect's changes nothing.
        EXPECT_FLOAT_EQ(humans->getWorker(1)->getSpeed(), skill ? 10.0f : 3.5f) << skill;
        set(false);
        for (uint32_t i = 0; i < humans->getWorkerCount(); ++i) {
            EXPECT_FLOAT_EQ(humans->getWorker(i)->getSpeed(), 6.0f) << skill << " worker " << i;
        }
    }
}

// Needs one worker at work and another still walking to the same object, so the two are sent one
// after the other.
TEST(HumanControllerTest, WithdrawingAnObjectTurnsBackTheWorkersOnTheirWayButNotThoseAtWork) {
    SUnitWorld world(fieldsXml({"near"}));
    CUniversalObjectNode* near = world.objects.setUp(objectDesc("near", {}, 100, 0));
    CLogCapture quiet;
    CHumanControllerNode* humans = world.startLevel();
    humans->addWorker(3);
    CWorkerNode* working = humans->getWorker(0);
    CWorkerNode* walking = humans->getWorker(1);
    ASSERT_TRUE(world.tickUntilState(walking, 0));
    // The first request pays the stage's 5 food; the second joins what was paid.
    humans->sendNearestWorker(near, true);
    // Worker 0 has to be at work before the second request goes out; otherwise both would be on
    // their way and both would be turned back.
    ASSERT_TRUE(world.tickUntilState(working, 2));
    humans->sendNearestWorker(near, false);
    ASSERT_EQ(walking->getState(), 1);

    // Drops the calls recorded so far, so the count below covers the withdrawal alone.
    world.objects.takeCalls();
    // With true all of the object's requests are withdrawn, but a worker already in state 2 keeps
    // its target.
    humans->releaseWorkersOf(near, true);
    EXPECT_EQ(working->getState(), 2);
    EXPECT_EQ(working->getTargetObject(), near);
    EXPECT_EQ(walking->getState(), 3);
    EXPECT_EQ(walking->getTargetObject(), nullptr);
    // The turned-back worker remembers the object it was called off from.
    EXPECT_EQ(walking->getIgnoredObject(), near);
    std::vector<std::string> calls = world.objects.takeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "addFood 5"), 1) << "what was paid comes back";
    // State 3 lasts only until the next tick, which sends the worker home in state 4.
    world.tick(30);
    EXPECT_EQ(walking->getState(), 4);
    EXPECT_EQ(walking->getDestinationPoint(), 0);

    // The worker at work flees and cancels the stage too, with nothing left to give back.
    humans->scareAllWorkers();
    EXPECT_EQ(working->getState(), 5);
    calls = world.objects.takeCalls();
    // The cancelled stage still makes its addFood call, with an amount of 0, because the
    // withdrawal has already returned the 5.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "addFood 0"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "addFood 5"), 0) << "refunded once";
}

// Repeats the same cycle three times, so that a payment or refund booked twice would show as food
// drifting away from 30.
TEST(HumanControllerTest, PressingAndWithdrawingATwoWorkerStageGivesBackWhatWasPaidOnce) {
    const std::string stages =
        stageXml("dig", keyXml("worker_count", "2") + keyXml("work_time", "5000") + keyXml("food", "10"));
    SUnitWorld world(tov::test::configXml(objectXml("pit", stages)));
    CUniversalObjectNode* pit = world.objects.setUp(objectDesc("pit", {}, 300, 100));
    CLogCapture quiet;
    CHumanControllerNode* humans = world.startLevel();
    humans->addWorker(1);
    world.objects.scene.food = 30;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        // Each activation assigns one worker to the stage, so two calls fill its worker_count of
        // 2.
        pit->activate();
        pit->activate();
        ASSERT_EQ(pit->getAssignedCount(), 2) << "cycle " << cycle;
        // 30 - 10 = 20; paying for each worker separately would leave 10.
        EXPECT_EQ(world.objects.scene.food, 20) << "cycle " << cycle << ": paid once for both workers";
        humans->releaseWorkersOf(pit, true);
        EXPECT_EQ(pit->getAssignedCount(), 0) << "cycle " << cycle;
        EXPECT_EQ(world.objects.scene.food, 30) << "cycle " << cycle << ": refunded once";
        // Both workers must be idle again before the next cycle, so that every cycle starts from
        // the same situation.
        ASSERT_TRUE(world.tickUntilState(humans->getWorker(0), 0)) << "cycle " << cycle;
        ASSERT_TRUE(world.tickUntilState(humans->getWorker(1), 0)) << "cycle " << cycle;
    }
}

// The block at point 2 cuts off beyond at point 3 but not before at point 1, so only the requests
// for beyond may go.
TEST(HumanControllerTest, ABlockedRoadWithdrawsTheRequestsAndSendsBackTheWorkersItCuts) {
    SUnitWorld world(fieldsXml({"beyond", "before"}));
    CUniversalObjectNode* beyond = world.objects.setUp(objectDesc("beyond", {}, 300, 100));
    CUniversalObjectNode* before = world.objects.setUp(objectDesc("before", {}, 100, 0));
    CLogCapture quiet;
    CHumanControllerNode* humans = world.startLevel();
    // Takes the only worker; the two requests that follow wait in the list as before, beyond.
    humans->sendNearestWorker(beyond, true);
    humans->sendNearestWorker(before, true);
    humans->sendNearestWorker(beyond, false);
    ASSERT_EQ(humans->getPendingWorkerCount(), 2u);
    CWorkerNode* worker = humans->getWorker(0);
    ASSERT_EQ(worker->getTargetObject(), beyond);

    world.objects.graph->getPoint(2)->setObjectBlocked(true);
    world.objects.takeCalls();
    // Handles waiting requests and workers on their way alike: one entry leaves the list and the
    // worker walking to beyond is turned back.
    humans->dropUnreachableRequests();
    ASSERT_EQ(humans->getPendingWorkerCount(), 1u);
    EXPECT_EQ(humans->getPendingWorker(0), before);
    EXPECT_EQ(worker->getState(), 3);
    EXPECT_EQ(worker->getTargetObject(), nullptr);
    const std::vector<std::string> calls = world.objects.takeCalls();
    // The walking worker and the dropped entry belong to the same paid stage, so 5 comes back, not
    // 10.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "addFood 5"), 1)
        << "the stage of both cut requests, paid once, is refunded once; the other keeps its payment";
}

// Added workers do not count as being at home until they reach state 0, so at first only worker
// 0's indicator is lit.
TEST(HumanControllerTest, TheHomeShowsTheIndicatorOfEachWorkerAtHomeAsFarAsItHasOne) {
    SUnitWorld world;
    CLogCapture quiet;
    CHumanControllerNode* humans = world.startLevel();
    const tov::scene::CBaseNode* indicators = game::findDirectChild(humans->getTemplateRoot(), "workers");
    // The indicators are brought up to date by a tick, which is why each change is followed by one
    // before checking.
    world.tick(30);
    EXPECT_TRUE(indicators->getChild(0)->isVisible());
    for (int i = 0; i < 3; ++i) {
        humans->addWorker(2);
    }
    world.tick(30);
    EXPECT_TRUE(indicators->getChild(0)->isVisible());
    EXPECT_FALSE(indicators->getChild(1)->isVisible());
    EXPECT_FALSE(indicators->getChild(2)->isVisible());
    // Starts at 1, since worker 0 has been at home all along.
    for (uint32_t i = 1; i < humans->getWorkerCount(); ++i) {
        ASSERT_TRUE(world.tickUntilState(humans->getWorker(i), 0)) << i;
    }
    world.tick(30);
    // Bounded by the indicators and not by the workers, since there may be fewer indicators than
    // workers.
    for (uint32_t i = 0; i < indicators->getChildCount(); ++i) {
        EXPECT_TRUE(indicators->getChild(i)->isVisible()) << i;
    }
}

// Point 2 has no edge, so the object has a place on the road map but no route leads to it.
TEST(HumanControllerTest, AnObjectWithoutARoadFromTheWorkersWaitsForOne) {
    SUnitWorld world(fieldsXml({"island"}));
    world.setRoads({{0, 0, 1}, {100, 0, 1}, {500, 500, 1}}, {{0, 1}});
    CUniversalObjectNode* island = world.objects.setUp(objectDesc("island", {}, 500, 500));
    // The place is found from the position alone and needs no road; without this check a missing
    // place could cause the same result.
    ASSERT_EQ(island->getPlace(), 2);
    CLogCapture quiet;
    CHumanControllerNode* humans = world.startLevel();
    humans->sendNearestWorker(island, false);
    // The worker stays idle and the request waits, just as it does when no worker is free.
    EXPECT_EQ(humans->getWorker(0)->getState(), 0);
    EXPECT_EQ(humans->getPendingWorkerCount(), 1u);
}
