// The recording fakes later code is tested with: a unit reached as a walker offers its worker or
// warrior side, fakes sharing a log show the order across them, and the scene keeps its stock and
// inventory by the scene's rules.

#include "tests/support/LevelFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tov::core::CVector3d;
using tov::test::SCallLog;

TEST(LevelFakesTest, UnitsAreWalkersWithTheirOwnSideAndShareOneLog) {
    SCallLog log;
    tov::test::CFakeWorker worker;
    tov::test::CFakeWarrior warrior;
    tov::test::CFakeEnemy enemy;
    tov::test::CFakeHumanController human;
    // The log is shared before the first call, so calls on different objects land in one list in
    // the order they were made.
    for (tov::test::CRecordingFake* fake :
         std::vector<tov::test::CRecordingFake*>{&worker, &warrior, &enemy, &human}) {
        fake->shareLog(log);
    }
    game::IWalker* walkers[] = {&worker, &warrior, &enemy};
    for (game::IWalker* walker : walkers) {
        walker->walkPath(0, 3, nullptr, CVector3d(1, 2, 0));
        // Each walker takes the first side that its cast finds, which shows that the side can be
        // reached from a plain IWalker pointer.
        if (game::IWorker* asWorker = dynamic_cast<game::IWorker*>(walker)) {
            asWorker->setCargo(1, 0, 2);
        } else if (game::IWarrior* asWarrior = dynamic_cast<game::IWarrior*>(walker)) {
            asWarrior->takeHit(10);
        } else if (game::IEnemy* asEnemy = dynamic_cast<game::IEnemy*>(walker)) {
            asEnemy->takeHit(40, 200);
        }
    }
    human.sendNearestWorker(nullptr, true);
    // Each walker adds a pair of lines, its walk and its own call; the human's line comes last.
    // Null pointers are written as null and flags as words.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"walkPath 0 3 null (1, 2, 0)", "setCargo 1 0 2",
                                                   "walkPath 0 3 null (1, 2, 0)", "takeHit 10",
                                                   "walkPath 0 3 null (1, 2, 0)", "takeHit 40 200",
                                                   "sendNearestWorker null true"}));
    // The third argument of setCargo is the gold.
    EXPECT_EQ(worker.cargoGold, 2);
}

TEST(LevelFakesTest, SceneStockAndInventoryFollowTheScenesRules) {
    tov::test::CFakePlayScene scene;
    scene.addWood(5);
    // Spending 7 of 5 stops at 0 and does not go to -2.
    scene.spendWood(7);
    scene.spendResource(game::RESOURCE_NONE, 1);
    scene.addInventoryObject("grow_success", 2);
    scene.addInventoryObject("grow_success", 3);
    // An empty name is not stored, or the inventory could not be empty further down.
    scene.addInventoryObject("", 4);
    // Asking for 6 of 5 removes nothing, so the count stays 5.
    scene.removeInventoryObject("grow_success", 6);
    EXPECT_EQ(scene.getWood(), 0);
    EXPECT_EQ(scene.getResource(game::RESOURCE_NONE), 0);
    EXPECT_EQ(scene.getInventoryCount("grow_success"), 5);
    scene.removeInventoryObject("grow_success", 5);
    EXPECT_EQ(scene.getInventoryCount("grow_success"), 0);
    // An entry that reaches 0 is erased, not kept with a count of 0.
    EXPECT_TRUE(scene.inventory.empty());
    scene.addArtefact("key");
    // The same artefact twice counts as two.
    scene.addArtefact("key");
    EXPECT_EQ(scene.countArtefacts("key"), 2);
    scene.startFinishPause();
    EXPECT_FALSE(scene.isFinishAllowed());
    EXPECT_EQ(scene.calls().front(), "addWood 5");
    EXPECT_EQ(scene.calls().back(), "startFinishPause");
}
