// The unit classes' pattern and the controllers' unit lists.
#include "game/units/EnemyControllerNode.h"
#include "game/units/EnemyNode.h"
#include "game/units/HumanControllerNode.h"
#include "game/units/PeopleNode.h"
#include "game/units/WarriorNode.h"
#include "game/units/WorkerNode.h"

#include "tests/support/LogCapture.h"
#include "tests/support/UnitSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace game;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::test::CLogCapture;

namespace {

// Builds units and controllers to check their type ids, names and bases, then follows units
// through the controllers' lists. A controller becomes the parent of the units it adds and hands
// them out by index. When it is destroyed it releases them and clears their parent, so a unit that
// is also held elsewhere lives on.
const tov::content::CCreationParams kNoParams;

template <class T> CRefHolder<T> make() {
    // The holder takes over the reference a new object starts with, so no addRef is needed here.
    return CRefHolder<T>(new T(kNoParams, nullptr, nullptr));
}

} // namespace

TEST(UnitClassesTest, EachClassHasItsIdNameAndBases) {
    struct Case {
        tov::scene::CBaseNode* node;
        int32_t id;
        const char16_t* name;
        std::vector<int32_t> kinds;
    };
    CRefHolder<GPeopleNode> people = make<GPeopleNode>();
    CRefHolder<CWorkerNode> worker = make<CWorkerNode>();
    CRefHolder<CWarriorNode> warrior = make<CWarriorNode>();
    CRefHolder<CNewEnemyNode> enemy = make<CNewEnemyNode>();
    CRefHolder<CHumanControllerNode> humans = make<CHumanControllerNode>();
    CRefHolder<CEnemyControllerNode> enemies = make<CEnemyControllerNode>();
    // The name is a string of its own and can differ from the C++ type: CWorkerNode answers
    // GWorkerNode. kinds starts with the class's own id and goes on with its bases, so 1182 marks
    // workers, warriors and enemies as walkers.
    const Case cases[] = {
        {people.get(), 1182, u"GPeopleNode", {1182, 5, 0}},
        {worker.get(), 1183, u"GWorkerNode", {1183, 1182, 5}},
        {warrior.get(), 1184, u"CWarriorNode", {1184, 1182, 5}},
        {enemy.get(), 1233, u"GEnemyNode", {1233, 1182, 5}},
        {humans.get(), 1181, u"CHumanControllerNode", {1181, 5}},
        {enemies.get(), 1234, u"CEnemyControllerNode", {1234, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.node->getTypeId(), c.id) << c.id;
        EXPECT_EQ(c.node->getClassName(), tov::core::CStringW(c.name)) << c.id;
        EXPECT_EQ(c.node->getTypeName(), tov::core::CStringW(c.name)) << c.id;
        for (int32_t kind : c.kinds) {
            EXPECT_TRUE(c.node->isKindOf(kind)) << c.id << " of " << kind;
        }
        // 1121 is in none of the lists above; without this check an isKindOf that always answered
        // true would pass.
        EXPECT_FALSE(c.node->isKindOf(1121)) << c.id;
    }
    EXPECT_EQ(tov::castTo<GPeopleNode>(static_cast<tov::scene::CBaseNode*>(enemy.get())), enemy.get());
    // Workers and warriors share the base 1182, but neither is the other, so the cast gives null.
    EXPECT_EQ(tov::castTo<CWarriorNode>(static_cast<tov::scene::CBaseNode*>(worker.get())), nullptr);
    // Each walks the road graph through the walker interface.
    EXPECT_NE(dynamic_cast<IWorker*>(worker.get()), nullptr);
    EXPECT_NE(dynamic_cast<IWarrior*>(warrior.get()), nullptr);
    EXPECT_NE(dynamic_cast<IEnemy*>(enemy.get()), nullptr);
    EXPECT_EQ(enemy->getState(), 2);
    EXPECT_EQ(warrior->getState(), 1);
    EXPECT_EQ(worker->getState(), 0);
}

TEST(UnitListsTest, TheHumanControllerListsItsUnitsInCreationOrderAndLetsThemGoLastFirst) {
    tov::test::SUnitWorld world;
    CHumanControllerNode* humans;
    {
        CLogCapture quiet;
        humans = world.startLevel();
        // The worker is added between the warriors to show that it takes neither a place in their
        // list nor a number in their names.
        humans->addWarrior();
        humans->addWorker(3);
        humans->addWarrior();
    }
    ASSERT_EQ(humans->getWarriorCount(), 2u);
    ASSERT_EQ(humans->getWorkerCount(), 2u);
    EXPECT_EQ(humans->getWarrior(0)->getName(), CName("warrior0"));
    EXPECT_EQ(humans->getWarrior(1)->getName(), CName("warrior1"));
    // An index equal to the count gives null, so asking past the end is allowed.
    EXPECT_EQ(humans->getWarrior(2), nullptr);
    EXPECT_EQ(humans->getWorker(2), nullptr);
    EXPECT_EQ(humans->getWarrior(0)->getParent(), humans);
    EXPECT_EQ(humans->getWorker(1)->getParent(), humans);
    {
        CLogCapture quiet;
        EXPECT_TRUE(humans->update(30));
    }

    // The holder takes over the plain pointer without counting it, so the addRef that follows
    // balances the release the holder makes later.
    CRefHolder<CWarriorNode> kept(humans->getWarrior(1));
    kept->addRef();
    humans->detachFromParent();
    CLogCapture log;
    // Drops the controller's last reference, so its destructor runs here and humans must not be
    // used afterwards. The capture has to start earlier to catch the destructor's lines: its own,
    // then one for each worker and none for warriors.
    world.humans.set(nullptr);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"INF: CHumanControllerNode DESTRUCT ",
                                        "INF: >>>>>>>>>>> REMOVE WORKER", "INF: >>>>>>>>>>> REMOVE WORKER"}));
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1);
}

TEST(UnitListsTest, TheEnemyControllerNamesItsEnemiesByTheSpawnsOfTheLevel) {
    CRefHolder<CEnemyControllerNode> enemies = make<CEnemyControllerNode>();
    enemies->spawnEnemy("ogre", 4);
    enemies->spawnEnemy("birdman", 6);
    ASSERT_EQ(enemies->getEnemyCount(), 2u);
    // Enemy names count from 1 while list indexes count from 0, unlike the warriors' names.
    EXPECT_EQ(enemies->getEnemy(0)->getName(), CName("enemy1"));
    EXPECT_EQ(enemies->getEnemy(1)->getName(), CName("enemy2"));
    EXPECT_EQ(enemies->getEnemy(1)->getSpawnPoint(), 6);
    EXPECT_EQ(enemies->getEnemy(2), nullptr);
    EXPECT_EQ(enemies->getEnemy(0)->getParent(), enemies.get());
    EXPECT_EQ(enemies->getKilledCount(), 0);
    // The controller has no parent or level here, and its update still answers true.
    EXPECT_TRUE(enemies->update(30));
    enemies->setFrozen(true);
    EXPECT_TRUE(enemies->isFrozen());

    CRefHolder<CNewEnemyNode> kept(enemies->getEnemy(0));
    kept->addRef();
    enemies.set(nullptr);
    EXPECT_EQ(kept->getParent(), nullptr);
    // The one reference left is that of kept, so the controller has given up its own.
    EXPECT_EQ(kept->getReferenceCount(), 1);
}
