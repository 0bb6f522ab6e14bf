// The warriors' side of the human controller: sending warriors to objects and enemies, the enemy
// queue and its withdrawal, skins for all, the tutorial arrows and the healing indicators.
#include "game/level/GraphMov.h"
#include "game/objects/LevelParts.h"
#include "game/units/EnemyNode.h"
#include "game/units/HumanControllerNode.h"
#include "game/units/WarriorNode.h"

#include "tests/support/LogCapture.h"
#include "tests/support/UnitSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using game::CHumanControllerNode;
using game::CNewEnemyNode;
using game::CUniversalObjectNode;
using game::CWarriorNode;
using game::findDirectChild;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::test::CLogCapture;
using tov::test::keyXml;
using tov::test::objectDesc;
using tov::test::objectXml;
using tov::test::stageXml;
using tov::test::SUnitWorld;
using tov::test::takeShown;

namespace {

// Level 20 allows two warriors.
struct SWarriorLevel {
    // The "enemy" template is registered here because enemy() names it when it builds one. Its
    // "g1" starts hidden, so a test that finds it opened knows the controller did it.
    explicit SWarriorLevel(const std::string& objectsXml = "<GameConfiguration></GameConfiguration>")
        : world(objectsXml) {
        world.objects.addTemplate(tov::test::SSceneNodeDesc(
            "BaseNode", "enemy", {},
            {tov::test::SSceneNodeDesc("StateProbe", "g1", {{"bool", "Visible", "false"}}),
             tov::test::probeDesc("n1")}));
    }

    // humans stays null until this runs. Objects are set up before it in the tests, and 0 warriors
    // is a valid start that leaves the controller with nobody to send.
    void start(uint32_t warriors) {
        CLogCapture quiet;
        humans = world.startLevel(20);
        for (uint32_t i = 0; i < warriors; ++i) {
            humans->addWarrior();
        }
    }

    // An enemy walking from spawn point 3 towards home, state 0, its next point 2.
    CNewEnemyNode* enemy() {
        CLogCapture quiet;
        enemies.emplace_back(
            new CNewEnemyNode(tov::content::CCreationParams(), nullptr, world.objects.manager.get()));
        CNewEnemyNode* made = enemies.back().get();
        made->setTemplateName(CName("enemy"));
        made->setState(0);
        // The graph of the started level supplies the path, so start() has to come before the
        // first enemy().
        made->walkPath(3, 0, world.objects.graph.get(), CVector3d());
        // What building the template played.
        for (const char* mark : {"g1", "n1"}) {
            tov::test::takeShown(game::findDirectChild(made->getTemplateRoot(), mark));
        }
        return made;
    }

    SUnitWorld world;
    CHumanControllerNode* humans = nullptr;
    // This list holds one reference to each enemy, so a count of 1 means nobody else holds it and
    // 2 means the controller's queue does too. Being declared after world, it is released before
    // the world is destroyed.
    std::vector<CRefHolder<CNewEnemyNode>> enemies;
};

// Reads and clears what both marks played, "g1" before the bar and "n1" after it: "open|" means
// that "g1" alone was opened. Calls that drop the result just reset the marks for the next check.
std::string markStates(CNewEnemyNode* enemy) {
    return takeShown(findDirectChild(enemy->getTemplateRoot(), "g1")) + "|" +
           takeShown(findDirectChild(enemy->getTemplateRoot(), "n1"));
}

} // namespace

// The post asks for "sun", which is skin 1 here. Skin 2 is as good as none, so the tie stays with
// warrior 0, while skin 1 puts warrior 1 ahead of it.
TEST(ControllerWarriorsTest, AWarriorWearingTheSkinTheObjectAsksForGoesFirst) {
    struct Case {
        const char* name;
        int32_t secondSkin;
        uint32_t sent;
    };
    // Both walk from home to point 1: a tie, which the earlier warrior wins.
    const Case cases[] = {{"no skin", 0, 0}, {"another skin", 2, 0}, {"the asked skin", 1, 1}};
    for (const Case& c : cases) {
        SWarriorLevel level(tov::test::configXml(objectXml(
            "post", stageXml("fight", keyXml("warrior_count", "1")), keyXml("warrior_type", "sun"))));
        CUniversalObjectNode* post = level.world.objects.setUp(objectDesc("post", {}, 300, 100));
        level.start(2);
        level.humans->getWarrior(1)->setWeatherSkin(c.secondSkin);
        CLogCapture quiet;
        EXPECT_TRUE(level.humans->sendNearestWarrior(post, false));
        CWarriorNode* sent = level.humans->getWarrior(c.sent);
        // With two warriors 1 - sent is the one left behind: 1 - 0 = 1 and 1 - 1 = 0. It must keep
        // state 1 and the walking speed of 1.5.
        CWarriorNode* other = level.humans->getWarrior(1 - c.sent);
        EXPECT_EQ(sent->getState(), 3) << c.name;
        EXPECT_EQ(sent->getTargetObject(), post) << c.name;
        EXPECT_EQ(sent->getAnimationPrefix(), tov::core::CString("fast_")) << c.name;
        EXPECT_FLOAT_EQ(sent->getSpeed(), 5.0f) << c.name;
        EXPECT_EQ(sent->getDestinationPoint(), 3) << c.name;
        EXPECT_EQ(other->getState(), 1) << c.name;
        EXPECT_FLOAT_EQ(other->getSpeed(), 1.5f) << c.name;
    }
}

// Requests for the same object are not merged: two calls make two entries. A release takes back
// one of them, 2 to 1, and the new warrior takes the last, 1 to 0.
TEST(ControllerWarriorsTest, AnObjectNoWarriorCanTakeWaitsUntilOneComesFreeOrItIsWithdrawn) {
    SWarriorLevel level(
        tov::test::configXml(objectXml("post", stageXml("fight", keyXml("warrior_count", "1")))));
    CUniversalObjectNode* post = level.world.objects.setUp(objectDesc("post", {}, 300, 100));
    level.start(0);
    CLogCapture quiet;
    level.humans->sendNearestWarrior(post, false);
    level.humans->sendNearestWarrior(post, false);
    EXPECT_EQ(level.humans->getPendingWarriorCount(), 2u);
    level.humans->releaseWorkersOf(post, false);
    EXPECT_EQ(level.humans->getPendingWarriorCount(), 1u);
    // addWarrior() serves the queue itself; no separate dispatch call is needed for the new
    // warrior to leave in state 3.
    level.humans->addWarrior();
    EXPECT_EQ(level.humans->getPendingWarriorCount(), 0u);
    EXPECT_EQ(level.humans->getWarrior(0)->getTargetObject(), post);
    EXPECT_EQ(level.humans->getWarrior(0)->getState(), 3);
}

TEST(ControllerWarriorsTest, AnEnemyIsChasedByAFreeWarriorOrWaitsForOne) {
    SWarriorLevel level;
    level.start(1);
    CNewEnemyNode* enemy = level.enemy();
    // The expected "to_ 2" line and the destination below rest on this: a warrior is sent to the
    // enemy's next point, not to where the enemy is now.
    ASSERT_EQ(enemy->getNextPathPoint(level.world.objects.graph.get()), 2);
    CWarriorNode* warrior = level.humans->getWarrior(0);

    // Opened after the level and the enemy are made, because the lines are compared as a whole and
    // setup output would spoil the match.
    CLogCapture log;
    EXPECT_TRUE(level.humans->sendWarriorToEnemy(enemy));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"INF: -=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=",
                                        "INF: + enemy_next_pos == true", "INF: continue to_ 2 from_ 1"}));
    EXPECT_EQ(warrior->getState(), 4);
    EXPECT_EQ(warrior->getTargetEnemy(), enemy);
    EXPECT_EQ(warrior->getAnimationPrefix(), tov::core::CString("fast_"));
    EXPECT_FLOAT_EQ(warrior->getSpeed(), 5.0f);
    EXPECT_EQ(warrior->getDestinationPoint(), 2);
    EXPECT_EQ(markStates(enemy), "open|");
    EXPECT_FALSE(findDirectChild(enemy->getTemplateRoot(), "n1")->isVisible());

    // The only warrior is busy: the next enemy waits, held, until one comes free.
    CNewEnemyNode* second = level.enemy();
    // True covers waiting as well as sending: the request is accepted although nobody can leave
    // yet.
    EXPECT_TRUE(level.humans->sendWarriorToEnemy(second));
    EXPECT_EQ(level.humans->getPendingEnemyCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2);
    // State 2 counts as free, so the dispatch hands over the waiting enemy and the queue drops its
    // reference, 2 to 1. The count of 1 while the warrior aims at it also shows that a warrior's
    // target is a plain pointer that does not keep the enemy alive.
    warrior->setState(2);
    level.humans->dispatchWarriorRequest();
    EXPECT_EQ(level.humans->getPendingEnemyCount(), 0u);
    EXPECT_EQ(warrior->getTargetEnemy(), second);
    EXPECT_EQ(second->getReferenceCount(), 1);
}

// A refusal differs from waiting: nothing is queued. Having no warrior at all is refused, whereas
// a busy warrior makes the enemy wait. An enemy in state 4 or 5 is turned down without touching
// its marks; the other refusals open "n1".
TEST(ControllerWarriorsTest, AnEnemyThatCannotBeAttackedIsRefusedAndUnmarked) {
    struct Case {
        const char* name;
        uint32_t warriors;
        int32_t state;
        // The road point to block, or -1 for none; 0 is home and a real choice, hence the test for
        // >= 0 below.
        int32_t blocked;
        const char* marks;
    };
    const Case cases[] = {
        {"no warrior", 0, 0, -1, "|open"},
        {"fighting", 1, 4, -1, "|"},
        {"dying", 1, 5, -1, "|"},
        {"the road to its next point is blocked at home", 1, 0, 0, "|open"},
        {"its next point is blocked on the way", 1, 0, 2, "|open"},
    };
    for (const Case& c : cases) {
        SWarriorLevel level;
        level.start(c.warriors);
        CNewEnemyNode* enemy = level.enemy();
        enemy->setState(c.state);
        if (c.blocked >= 0) {
            level.world.objects.graph->getPoint(c.blocked)->setObjectBlocked(true);
        }
        // Clears the marks, so that the comparison below sees just what the refusal played.
        markStates(enemy);
        CLogCapture quiet;
        EXPECT_FALSE(level.humans->sendWarriorToEnemy(enemy)) << c.name;
        EXPECT_EQ(markStates(enemy), c.marks) << c.name;
        EXPECT_EQ(level.humans->getPendingEnemyCount(), 0u) << c.name;
    }
}

TEST(ControllerWarriorsTest, CancellingAnEnemyWithdrawsEveryEntryOfItAndUnmarksIt) {
    SWarriorLevel level;
    level.start(1);
    // State 3 makes the one warrior busy, which forces both enemies into the queue instead of
    // sending him after the first.
    level.humans->getWarrior(0)->setState(3);
    CNewEnemyNode* enemy = level.enemy();
    CNewEnemyNode* other = level.enemy();
    CLogCapture quiet;
    ASSERT_TRUE(level.humans->sendWarriorToEnemy(enemy));
    ASSERT_TRUE(level.humans->sendWarriorToEnemy(other));
    markStates(enemy);
    level.humans->cancelEnemyTarget(enemy);
    EXPECT_EQ(markStates(enemy), "|open");
    EXPECT_EQ(level.humans->getPendingEnemyCount(), 1u);
    // The withdrawn entry gave its reference back, leaving the fixture's own; the other enemy
    // still has the queue's on top, hence 2.
    EXPECT_EQ(enemy->getReferenceCount(), 1);
    EXPECT_EQ(other->getReferenceCount(), 2);
}

TEST(ControllerWarriorsTest, SkinsArrowsAndHealingIndicatorsReachEveryWarrior) {
    SWarriorLevel level;
    level.start(2);
    level.world.objects.takeCalls();
    level.humans->setWarriorsWeather(3);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(level.humans->getWarrior(i)->getWeatherType(), 3) << i;
    }
    // The scene must learn of the skin too, not just the warriors.
    EXPECT_TRUE(level.world.objects.scene.isWeatherWarriorUsed(3));

    for (uint32_t i = 0; i < 2; ++i) {
        // Reading "arrow" once empties it, so the "show" found later can come from
        // showWarriorArrows() alone.
        takeShown(findDirectChild(level.humans->getWarrior(i)->getTemplateRoot(), "arrow"));
    }
    level.humans->showWarriorArrows();
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(takeShown(findDirectChild(level.humans->getWarrior(i)->getTemplateRoot(), "arrow")), "show")
            << i;
    }

    const tov::scene::CBaseNode* indicators = findDirectChild(level.humans->getTemplateRoot(), "warriors");
    // Indicators are matched to warriors by position: child 1 belongs to warrior 1, and child 0
    // must stay hidden when warrior 1 heals.
    tov::scene::CBaseNode* second = indicators->getChild(1);
    // The flag picks the animation of "timing": true plays "work_fast", false plays "work".
    // Neither hides the indicator; that takes hideWarriorHealing().
    level.humans->showWarriorHealing(level.humans->getWarrior(1), true);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(indicators->getChild(0)->isVisible());
    EXPECT_EQ(takeShown(findDirectChild(second, "timing")), "work_fast");
    level.humans->showWarriorHealing(level.humans->getWarrior(1), false);
    EXPECT_EQ(takeShown(findDirectChild(second, "timing")), "work");
    level.humans->hideWarriorHealing(level.humans->getWarrior(1));
    EXPECT_FALSE(second->isVisible());
}
