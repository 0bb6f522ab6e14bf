// The enemy controller's schedule on a small level (spawn records at road point 4, which no object
// stands on), the removal of dead enemies and what the level forgets of them, and the human
// controller's side of the enemies with real units.
#include "game/level/GraphMov.h"
#include "game/objects/LevelParts.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/story/AwardStats.h"
#include "game/units/EnemyControllerNode.h"
#include "game/units/WorkerNode.h"

#include "tests/support/EnemySupport.h"
#include "tests/support/LevelFakes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaySceneSupport.h"
#include "tests/support/SoundSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using game::CEnemyControllerNode;
using game::CNewEnemyNode;
using game::CUniversalObjectNode;
using game::CWarriorNode;
using game::findDirectChild;
using tov::core::CString;
using tov::test::CLogCapture;
using tov::test::containsLine;
using tov::test::keyXml;
using tov::test::objectDesc;
using tov::test::objectXml;
using tov::test::playedSince;
using tov::test::stageXml;
using tov::test::takeShown;

namespace {

// The one level object kind the tests know: a field with two stages, grow and ripe. Only the
// worker test at the end sets one up; the other levels have it configured but unused.
const std::string kObjects =
    tov::test::configXml(objectXml("pump_field", stageXml("grow") + stageXml("ripe")));

// A started level for one test. Building it runs the whole level start, so enemies of first_ready
// records already stand on the road when the constructor returns, before any tick.
struct SSpawnLevel {
    explicit SSpawnLevel(const std::string& spawns, bool withoutHumans = false) : world(kObjects) {
        // Five points in one chain, 0-1-2-3-4, with no second way round. Blocking a middle point
        // therefore cuts the road in two: with point 2 blocked, points 3 and 4 cannot be reached
        // from point 0.
        world.units.setRoads({{0, 0, 1}, {100, 0, 1}, {200, 100, 1}, {300, 100, 1}, {400, 100, 1}},
                             {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
        // The statistics and the spawn records have to be in place before startLevel, because the
        // start already reads the records and makes the first enemies.
        world.units.objects.scene.levelStats = &stats;
        world.addSpawns(spawns);
        world.startLevel(5, withoutHumans);
    }
    CEnemyControllerNode* enemies() const { return world.enemies.get(); }
    const game::EnemyScheduleDesc& record(uint32_t index = 0) const { return enemies()->getSchedule(index); }
    // Kills the enemy at index and ticks until the controller has removed it.
    void kill(uint32_t index) {
        CNewEnemyNode* enemy = enemies()->getEnemy(index);
        enemy->takeHit(100000, 0);
        // A dead enemy keeps its place in the list until a later tick removes it, so the kill is
        // complete only when the count falls. After that the enemy's pointer must not be used, and
        // the enemies behind it move down one index.
        const uint32_t before = enemies()->getEnemyCount();
        world.tickUntil([&] { return enemies()->getEnemyCount() < before; }, 100, 40);
    }

    // Declared before world on purpose: members are destroyed in reverse order, so the scene's
    // levelStats pointer stays valid for as long as the world exists.
    game::AwardStats stats{};
    tov::test::SEnemyWorld world;
};

// The attributes are pasted into the XML element as they are, so callers pass complete
// name="value" pairs. The results can be joined to give a level several records, which are then
// indexed in that order.
std::string spawnRecord(const std::string& attributes) {
    return "<Enemy point=\"4\" type1=\"ogre\" " + attributes + "/>";
}

} // namespace

TEST(EnemyControllerTest, TheLevelBlocksFreeSpawnPointsAndMakesTheFirstReadySpawns) {
    // Only the first record is first_ready. The second shows that a record blocks its point even
    // while it has not spawned anything; point 3 has no record and stays free.
    SSpawnLevel level(spawnRecord("timing=\"500\" limit=\"3\" first_ready=\"1\"") +
                      "<Enemy point=\"2\" type1=\"goblin\" timing=\"500\" limit=\"3\"/>");
    ASSERT_EQ(level.enemies()->getScheduleCount(), 2u);
    const game::GGraphMov* graph = level.world.units.objects.graph.get();
    EXPECT_TRUE(graph->getPoint(4)->isBlocked());
    EXPECT_TRUE(graph->getPoint(2)->isBlocked());
    EXPECT_FALSE(graph->getPoint(3)->isBlocked());
    ASSERT_EQ(level.enemies()->getEnemyCount(), 1u);
    EXPECT_EQ(level.enemies()->getEnemy(0)->getKind(), 0);
    // The spawn sets the timer to 0, while a record that has not spawned yet starts at -1, as
    // record 1 shows below.
    EXPECT_EQ(level.record(0).timer, 0);
    EXPECT_EQ(level.record(0).count, 1);
    EXPECT_EQ(level.record(0).total, 1);
    EXPECT_EQ(level.record(1).timer, -1);
}

TEST(EnemyControllerTest, TheFirstTimedSpawnComesAfterTheTimingPlusOneMs) {
    SSpawnLevel level(spawnRecord("timing=\"1000\" limit=\"5\""));
    CLogCapture quiet;
    // The timer starts at -1, so two ticks of 500 ms bring it to 999, one short of the timing. The
    // next tick of 1 ms makes it 1000, which spawns the enemy and puts the timer back to 0.
    level.world.tick(500, 2);
    EXPECT_EQ(level.enemies()->getEnemyCount(), 0u);
    EXPECT_EQ(level.record().timer, 999);
    level.world.tick(1);
    EXPECT_EQ(level.enemies()->getEnemyCount(), 1u);
    EXPECT_EQ(level.record().timer, 0);
    EXPECT_EQ(level.record().count, 1);
    EXPECT_EQ(level.record().total, 1);
}

TEST(EnemyControllerTest, AFullRecordWaitsWithItsTimerStandingUntilAnEnemyIsRemoved) {
    SSpawnLevel level(spawnRecord("timing=\"100\" limit=\"2\""));
    CLogCapture quiet;
    // The first spawn needs 101 ms because the timer starts at -1; the second needs only 100 ms
    // because it starts again from 0.
    level.world.tick(101);
    level.world.tick(100);
    ASSERT_EQ(level.enemies()->getEnemyCount(), 2u);
    const int32_t timer = level.record().timer;
    level.world.tick(100, 10);
    EXPECT_EQ(level.enemies()->getEnemyCount(), 2u);
    EXPECT_EQ(level.record().timer, timer);

    level.enemies()->getEnemy(0)->takeHit(1000, 0);
    // The length matters: the replacement comes one tick of 100 ms after the removal, so the
    // removal has to fall in the last of these 28 ticks. If enemies were removed sooner, the count
    // would already be back at 2 here.
    level.world.tick(100, 28);
    EXPECT_EQ(level.enemies()->getEnemyCount(), 1u);
    EXPECT_EQ(level.record().count, 1);
    EXPECT_EQ(level.enemies()->getKilledCount(), 1);
    EXPECT_EQ(level.stats.enemy_kill, 1);
    level.world.tick(100);
    EXPECT_EQ(level.enemies()->getEnemyCount(), 2u);
    // The total counts every scheduled spawn and does not fall with a removal, so it is 3 with two
    // enemies standing. Only count, the number the limit is held against, was lowered.
    EXPECT_EQ(level.record().total, 3);
}

// Each spawn and each removal logs how many enemies the field holds.
TEST(EnemyControllerTest, EveryChangeOfTheEnemiesLogsTheirCount) {
    // The long timing keeps the schedule out of the 2800 ms this test runs, so the two forced
    // spawns and the one removal are the only changes to log.
    SSpawnLevel level(spawnRecord("timing=\"100000\" limit=\"5\""));
    CLogCapture log;
    level.enemies()->spawnAtPoint(4);
    level.enemies()->spawnAtPoint(4);
    level.enemies()->getEnemy(1)->takeHit(1000, 0);
    level.world.tick(100, 28);
    ASSERT_EQ(level.enemies()->getEnemyCount(), 1u);
    std::vector<std::string> counts;
    for (const std::string& line : log.lines()) {
        // Searching from position 0 only makes rfind a prefix test. Other log lines are skipped,
        // and the order of the counts is kept for the comparison.
        if (line.rfind("INF: ENEMIES ", 0) == 0) {
            counts.push_back(line);
        }
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"INF: ENEMIES 1", "INF: ENEMIES 2", "INF: ENEMIES 1"}));
}

TEST(EnemyControllerTest, AFullLimitStopsFirstReadyAndTimedSpawnsButNotForcedOnes) {
    SSpawnLevel level(spawnRecord("timing=\"100\" limit=\"10\" full_limit=\"3\" first_ready=\"1\""));
    CLogCapture quiet;
    // One first_ready spawn and the timed ones of the first two ticks make the total 3. The other
    // 18 ticks add nothing, although limit would allow ten enemies at once.
    level.world.tick(100, 20);
    EXPECT_EQ(level.enemies()->getEnemyCount(), 3u);
    EXPECT_EQ(level.record().total, 3);
    level.enemies()->spawnAtAllPoints();
    level.enemies()->spawnAtPoint(4);
    // Each forced call adds one enemy past full_limit. Forced spawns raise count, so they take up
    // places under limit, but leave total alone.
    EXPECT_EQ(level.enemies()->getEnemyCount(), 5u);
    EXPECT_EQ(level.record().count, 5);
    EXPECT_EQ(level.record().total, 3);
    // No record at point 3: no spawn.
    level.enemies()->spawnAtPoint(3);
    EXPECT_EQ(level.enemies()->getEnemyCount(), 5u);
}

TEST(EnemyControllerTest, ArtefactsHoldOrResetTheTimer) {
    // The two attributes act differently on a timer that is due: stop_object keeps it due while
    // the artefact is held, need_object sets it back to 0 while the artefact is missing.
    SSpawnLevel stop(spawnRecord("timing=\"100\" limit=\"5\" stop_object=\"key\""));
    SSpawnLevel need(spawnRecord("timing=\"100\" limit=\"5\" need_object=\"key\""));
    CLogCapture quiet;
    stop.world.units.objects.scene.addArtefact(CString("key"));
    stop.world.tick(100, 5);
    EXPECT_EQ(stop.enemies()->getEnemyCount(), 0u);
    EXPECT_GE(stop.record().timer, 100);
    stop.world.units.objects.scene.artefacts.clear();
    // The spawn was only held back, so 1 ms is enough once the artefact is gone; a timer that had
    // been reset would need another 100 ms.
    stop.world.tick(1);
    EXPECT_EQ(stop.enemies()->getEnemyCount(), 1u);

    // The tick takes the timer from -1 to 100, where the missing artefact resets it. With the key
    // added, a full 100 ms must pass again: 99 ms give nothing and one more spawns.
    need.world.tick(101);
    EXPECT_EQ(need.enemies()->getEnemyCount(), 0u);
    EXPECT_EQ(need.record().timer, 0);
    need.world.units.objects.scene.addArtefact(CString("key"));
    need.world.tick(99);
    EXPECT_EQ(need.enemies()->getEnemyCount(), 0u);
    need.world.tick(1);
    EXPECT_EQ(need.enemies()->getEnemyCount(), 1u);
}

TEST(EnemyControllerTest, WhileFrozenNoTimerAdvancesButEnemiesWalkAndForcedSpawnsCome) {
    SSpawnLevel level(spawnRecord("timing=\"100\" limit=\"5\" first_ready=\"1\""));
    CLogCapture quiet;
    level.enemies()->setFrozen(true);
    const tov::core::CVector3d start = level.enemies()->getEnemy(0)->getPosition();
    level.world.tick(100, 5);
    EXPECT_EQ(level.record().timer, 0);
    EXPECT_EQ(level.enemies()->getEnemyCount(), 1u);
    EXPECT_NE(level.enemies()->getEnemy(0)->getPosition(), start);
    level.enemies()->spawnAtPoint(4);
    EXPECT_EQ(level.enemies()->getEnemyCount(), 2u);
}

TEST(EnemyControllerTest, ARemovalFreesAPlaceInEveryRecordOfItsPointAndNeverBelowZero) {
    SSpawnLevel level(spawnRecord("timing=\"100000\" limit=\"5\" first_ready=\"1\"") +
                      spawnRecord("timing=\"100000\" limit=\"5\" first_ready=\"1\""));
    CLogCapture quiet;
    ASSERT_EQ(level.enemies()->getEnemyCount(), 2u);
    // Each record counted its own first enemy, yet this one removal takes both counts from 1 to 0,
    // because records are matched by the enemy's point and not by which of them made it.
    level.kill(0);
    EXPECT_EQ(level.record(0).count, 0);
    EXPECT_EQ(level.record(1).count, 0);
    // An enemy an object made at the point was never counted.
    level.enemies()->spawnEnemy(CString("ogre"), 4);
    // The first_ready enemy that is left has moved to index 0, so index 1 is the one just made.
    // Both counts are already 0 and would become -1 without the lower bound.
    level.kill(1);
    EXPECT_EQ(level.record(0).count, 0);
    EXPECT_EQ(level.record(1).count, 0);
    EXPECT_EQ(level.enemies()->getKilledCount(), 2);
}

TEST(EnemyControllerTest, EnemyNamesCountAcrossTheLevel) {
    SSpawnLevel level("");
    CLogCapture quiet;
    for (int i = 0; i < 7; ++i) {
        level.world.spawn("ogre", 4);
    }
    // Six enemies remain, so a name built from the current count would give enemy7 a second time.
    // The number comes from how many were ever made.
    level.kill(6);
    CNewEnemyNode* next = level.world.spawn("ogre", 4);
    EXPECT_EQ(next->getName().getString(), CString("enemy8"));
}

TEST(EnemyControllerTest, ARecordWithoutKindsOrOffTheRoadsNeverSpawnsAndIsReportedOnce) {
    // The log is captured before the level is built, so that warnings given during the level start
    // are counted as well.
    CLogCapture log;
    SSpawnLevel level(
        "<Enemy point=\"4\" timing=\"100\" limit=\"2\"/>" +
        std::string("<Enemy point=\"99\" type1=\"ogre\" timing=\"100\" limit=\"2\" first_ready=\"1\"/>"));
    level.world.tick(100, 5);
    // The forced spawns try the unusable records again; they must neither make an enemy nor repeat
    // the warnings counted below.
    level.enemies()->spawnAtPoint(4);
    level.enemies()->spawnAtAllPoints();
    EXPECT_EQ(level.enemies()->getEnemyCount(), 0u);
    EXPECT_EQ(level.record(0).count, 0);
    EXPECT_EQ(level.record(0).total, 0);
    EXPECT_EQ(level.record(1).count, 0);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(tov::test::countLine(lines, "WRN: Enemy record at point 4 has no enemy kind"), 1u);
    EXPECT_EQ(tov::test::countLine(lines, "WRN: Enemy record at point 99 is not a road point"), 1u);
}

TEST(EnemyControllerTest, AnEnemyRemovedWhileQueuedChasedAndHoveredLeavesNoPointerBehind) {
    SSpawnLevel level("");
    CLogCapture quiet;
    CWarriorNode* chaser = level.world.addWarrior();
    CNewEnemyNode* enemy = level.world.spawn("ogre", 4);
    // The only warrior is made busy with this enemy by hand, so it is not free when the same enemy
    // is sent for below.
    chaser->setState(CWarriorNode::STATE_CHASING);
    chaser->setTargetEnemy(enemy);
    // No free warrior: the enemy waits in the queue.
    ASSERT_TRUE(level.world.units.humans->sendWarriorToEnemy(enemy));
    ASSERT_EQ(level.world.units.humans->getPendingEnemyCount(), 1u);
    level.world.units.objects.scene.hoveredEnemy = enemy;

    level.kill(0);
    EXPECT_EQ(level.enemies()->getEnemyCount(), 0u);
    EXPECT_EQ(level.world.units.humans->getPendingEnemyCount(), 0u);
    EXPECT_EQ(level.world.units.objects.scene.hoveredEnemy, nullptr);
    EXPECT_EQ(chaser->getTargetEnemy(), nullptr);
    EXPECT_EQ(chaser->getState(), CWarriorNode::STATE_RETURNING);
    // Runs the level on after the removal, so that a pointer still kept somewhere would be used
    // here.
    level.world.tick(30, 5);
}

TEST(EnemyControllerTest, AWaitingSkinnedWarriorForgetsARemovedEnemyItStillAimedAt) {
    SSpawnLevel level("");
    CLogCapture quiet;
    CWarriorNode* warrior = level.world.addWarrior();
    CNewEnemyNode* enemy = level.world.spawn("goblin", 4);
    // A chase cut by an obstacle leaves the warrior waiting with its target; the sun skin makes
    // every hit on it look at the target's kind.
    warrior->setWeatherSkin(1);
    warrior->setState(CWarriorNode::STATE_WAITING);
    warrior->setTargetEnemy(enemy);
    enemy->takeHit(100000, 0);
    // The enemies alone tick, so that the warrior waits on as an obstacle would keep it.
    for (int i = 0; i < 100 && level.enemies()->getEnemyCount() > 0; ++i) {
        level.enemies()->update(100);
    }
    ASSERT_EQ(level.enemies()->getEnemyCount(), 0u);
    EXPECT_EQ(warrior->getTargetEnemy(), nullptr);
    // Unlike a chasing warrior, which turns to STATE_RETURNING, a waiting one loses only its
    // target and keeps its state.
    EXPECT_EQ(warrior->getState(), CWarriorNode::STATE_WAITING);
    EXPECT_FALSE(warrior->takeHit(10));
    EXPECT_EQ(warrior->getDamageTaken(10), 10) << "no target: the skin halves nothing";
}

TEST(EnemyControllerTest, WithoutAHumanControllerAMonkeyWalksToPointZero) {
    SSpawnLevel level("", true);
    CLogCapture quiet;
    CNewEnemyNode* monkey = level.world.spawn("monkey", 4);
    EXPECT_EQ(monkey->getDestinationPoint(), 0);
    // The monkey goes back and forth: state 0 heads for point 0, state 1 back to point 4 where it
    // was spawned, and then state 0 begins again.
    ASSERT_TRUE(level.world.tickUntil([&] { return monkey->getState() == 1; }));
    EXPECT_EQ(monkey->getDestinationPoint(), 4);
    ASSERT_TRUE(level.world.tickUntil([&] { return monkey->getState() == 0; }));
    EXPECT_EQ(monkey->getDestinationPoint(), 0);
}

TEST(EnemyControllerTest, TheTutorialArrowsPlayShowOnEveryEnemy) {
    SSpawnLevel level("");
    CLogCapture quiet;
    CNewEnemyNode* first = level.world.spawn("ogre", 4);
    CNewEnemyNode* second = level.world.spawn("spirit", 4);
    level.enemies()->showEnemyArrows();
    EXPECT_TRUE(playedSince(findDirectChild(first->getTemplateRoot(), "arrow"), "show"));
    EXPECT_TRUE(playedSince(findDirectChild(second->getTemplateRoot(), "arrow"), "show"));
}

TEST(HumanControllerWithEnemiesTest, AWarriorIsSentOnlyAfterAnEnemyItCanReach) {
    struct Case {
        const char* name;
        // Road point to block with an object after the enemy is spawned, or -1 for none.
        int32_t blocked;
        bool dying;
        bool withWarrior;
        bool sent;
        // Lines that must be in the log; further lines do not fail the case, so an empty list
        // checks nothing.
        std::vector<std::string> lines;
    };
    // Blocking point 2 fails both position checks. Blocking point 3 passes the check of the next
    // position, and still no warrior is sent.
    const Case cases[] = {
        {"reachable", -1, false, true, true, {"INF: + enemy_next_pos == true"}},
        {"dying", -1, true, true, false, {}},
        {"no warrior", -1, false, false, false, {}},
        {"unreachable",
         2,
         false,
         true,
         false,
         {"INF: - enemy_next_pos == false", "INF: - enemy_current_pos == false"}},
        {"blocked on the way", 3, false, true, false, {"INF: + enemy_next_pos == true"}},
    };
    for (const Case& c : cases) {
        SSpawnLevel level("");
        CLogCapture log;
        CWarriorNode* warrior = c.withWarrior ? level.world.addWarrior() : nullptr;
        CNewEnemyNode* enemy = level.world.spawn("ogre", 4);
        if (c.blocked >= 0) {
            level.world.units.objects.graph->getPoint(c.blocked)->setObjectBlocked(true);
        }
        if (c.dying) {
            enemy->takeHit(1000, 0);
        }
        // Has to come before the call below, so that the later check for "open" concerns what the
        // refused request played and nothing earlier.
        takeShown(findDirectChild(enemy->getTemplateRoot(), "n1"));
        EXPECT_EQ(level.world.units.humans->sendWarriorToEnemy(enemy), c.sent) << c.name;
        const std::vector<std::string> lines = log.lines();
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(containsLine(lines, line)) << c.name << ": " << line;
        }
        if (!c.sent && !c.dying) {
            EXPECT_TRUE(playedSince(findDirectChild(enemy->getTemplateRoot(), "n1"), "open")) << c.name;
        }
        // The warrior is null in cases without one, so a case may expect sent only together with
        // withWarrior.
        if (c.sent) {
            EXPECT_EQ(warrior->getState(), CWarriorNode::STATE_CHASING) << c.name;
            EXPECT_EQ(warrior->getTargetEnemy(), enemy) << c.name;
            EXPECT_EQ(warrior->getAnimationPrefix(), CString("fast_")) << c.name;
            EXPECT_FLOAT_EQ(warrior->getSpeed(), 5.0f) << c.name;
        }
    }
}

TEST(HumanControllerWithEnemiesTest, AWorkerWalkingIntoAnEnemysZoneFleesHomeAndTheEnemyPauses) {
    // Made before the level so that it outlives it and is there for every sound the level plays.
    tov::test::SCueDeviceWorld sounds({"Scary"});
    SSpawnLevel level("");
    CLogCapture quiet;
    // The field lies at the place of point 3, next to the golem's point 4, so the way to work
    // leads the worker towards the enemy.
    CUniversalObjectNode* field = level.world.units.objects.setUp(objectDesc("pump_field", {}, 300, 100));
    game::CWorkerNode* worker = level.world.units.humans->getWorker(0);
    CNewEnemyNode* golem = level.world.spawn("stone_golem", 4);
    level.world.units.humans->sendNearestWorker(field, false);
    ASSERT_EQ(worker->getState(), 1);
    ASSERT_TRUE(level.world.tickUntil([&] { return worker->getState() == 5; }));
    EXPECT_TRUE(findDirectChild(worker, "health")->isVisible());
    EXPECT_EQ(worker->getTargetObject(), nullptr);
    // Fleeing gives the job up: the field no longer counts the worker as assigned, and the worker
    // no longer points to the field.
    EXPECT_EQ(field->getAssignedCount(), 0);
    EXPECT_EQ(worker->getDestinationPoint(), 0);
    EXPECT_GT(golem->getScarePause(), 0);
    const std::vector<std::string>& cues = *sounds.driver->played;
    EXPECT_EQ(std::count(cues.begin(), cues.end(), "sounds/Scary.wav"), 1);
}
