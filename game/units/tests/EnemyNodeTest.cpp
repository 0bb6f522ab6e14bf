// The enemy on a small level: its kinds, hits, death, scare pause, engagement, marks, hover and
// target choice. Home at road point 0; points 1 to 4 along one road.
#include "game/units/EnemyNode.h"
#include "engine/gui/SpriteNode.h"
#include "game/level/GraphMov.h"
#include "game/objects/LevelParts.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/story/AwardStats.h"

#include "tests/support/EnemySupport.h"
#include "tests/support/LevelFakes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::CNewEnemyNode;
using game::CUniversalObjectNode;
using game::findDirectChild;
using tov::core::CString;
using tov::core::CVector3d;
using tov::test::CLogCapture;
using tov::test::keyXml;
using tov::test::objectDesc;
using tov::test::objectXml;
using tov::test::playedSince;
using tov::test::stageXml;
using tov::test::takeShown;

namespace {

// Three objects for three rules: "rock" is dangerous to enemies, "hut" has a stage and so occupies
// its road point, and "idle" has no stage and leaves its point free.
const std::string kObjects =
    tov::test::configXml(objectXml("rock", stageXml("sit"), keyXml("danger", "true")) +
                         objectXml("hut", stageXml("stand")) + objectXml("idle", ""));

// Five road points, marked 1 except point 3 (mark 0).
struct SEnemyLevel {
    // Sets the roads but does not start the level, because tests place their objects or replace
    // the roads before startLevel().
    explicit SEnemyLevel(const std::string& objects = kObjects) : world(objects) {
        world.units.setRoads({{0, 0, 1}, {100, 0, 1}, {200, 100, 1}, {300, 100, 0}, {400, 100, 1}},
                             {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    }
    tov::scene::CBaseNode* part(CNewEnemyNode* enemy, const char* name) const {
        return findDirectChild(enemy->getTemplateRoot(), name);
    }

    tov::test::SEnemyWorld world;
};

} // namespace

// The kind number does not identify a row: "monkey" shares kind 1 with "stone_golem", and its
// speed, health and period too, but deals 11 damage instead of 10. The rows are therefore chosen
// by name.
TEST(EnemyNodeTest, EachKindNameTakesItsRowOfTheKindTable) {
    struct Case {
        const char* name;
        int32_t kind;
        float speed;
        int32_t health;
        int32_t damage;
        int32_t period;
    };
    const Case cases[] = {
        {"ogre", 0, 1.5f, 100, 10, 1000},           {"stone_golem", 1, 0.8f, 100, 10, 1300},
        {"fire_golem", 2, 1.0f, 100, 15, 600},      {"birdman", 4, 4.0f, 50, 1000, 100},
        {"evil_flower", 3, 0.5f, 100, 20, 700},     {"spirit", 5, 1.0f, 150, 1000, 1800},
        {"shaman", 6, 1.0f, 100, 20, 600},          {"goblin", 7, 0.8f, 100, 15, 600},
        {"snowman", 8, 1.0f, 100, 15, 600},         {"yetti", 9, 0.8f, 100, 12, 600},
        {"boss_warrior", 11, 1.5f, 1000, 50, 1000}, {"monkey", 1, 0.8f, 100, 11, 1300},
    };
    SEnemyLevel level;
    // Shamans and spirits pick their target point at random when spawned; a fixed seed makes the
    // run repeatable.
    tov::test::SSeededRandom random(7);
    level.world.startLevel();
    CLogCapture quiet;
    for (const Case& c : cases) {
        CNewEnemyNode* enemy = level.world.spawn(c.name, 4);
        ASSERT_NE(enemy, nullptr) << c.name;
        EXPECT_EQ(enemy->getKind(), c.kind) << c.name;
        EXPECT_EQ(enemy->getState(), 0) << c.name;
        EXPECT_FLOAT_EQ(enemy->getSpeed(), c.speed) << c.name;
        EXPECT_EQ(enemy->getHealth(), c.health) << c.name;
        EXPECT_EQ(enemy->getMaxHealth(), c.health) << c.name;
        EXPECT_EQ(enemy->getDamage(), c.damage) << c.name;
        EXPECT_EQ(enemy->getAttackPeriod(), c.period) << c.name;
        // Just kind 11, the boss, starts "work" on its "anim" part; for the other kinds nothing
        // may have played there.
        EXPECT_EQ(playedSince(level.part(enemy, "anim"), "work"), c.kind == 11) << c.name;
        EXPECT_TRUE(enemy->isMoving()) << c.name;
    }
    // Names count from 1 and indices from 0, so the twelfth enemy, at index 11, is "enemy12".
    EXPECT_EQ(level.world.enemies->getEnemy(0)->getName().getString(), CString("enemy1"));
    EXPECT_EQ(level.world.enemies->getEnemy(11)->getName().getString(), CString("enemy12"));
}

// An unknown name still gives a node, not null, but one with speed 0, health 0 and no parts. State
// 2 keeps it in place, and since it has no health to lose, a hit of 1 kills it.
TEST(EnemyNodeTest, AnUnknownKindStaysIdleAndDiesOfItsFirstHit) {
    SEnemyLevel level;
    level.world.startLevel();
    CLogCapture quiet;
    CNewEnemyNode* enemy = level.world.spawn("dragon", 4);
    EXPECT_EQ(enemy->getState(), 2);
    EXPECT_EQ(enemy->getSpeed(), 0.0f);
    EXPECT_EQ(enemy->getHealth(), 0);
    // Accepts both a missing root and one without children, so the test does not depend on which
    // of the two an unknown name leaves.
    EXPECT_EQ(enemy->getTemplateRoot() != nullptr ? enemy->getTemplateRoot()->getChildCount() : 0u, 0u);
    const CVector3d before = enemy->getPosition();
    level.world.tick(30, 10);
    EXPECT_EQ(enemy->getPosition(), before);
    EXPECT_TRUE(enemy->takeHit(1, 0));
    EXPECT_EQ(enemy->getState(), 5);
}

// The delay counts down in ticks in which the enemy is neither frozen nor pausing. Of the 1700 ms
// ticked here just the last two ticks of 100 count, which make up the 200 ms.
TEST(EnemyNodeTest, ADelayedHitWaitsForUnfrozenUnpausedTicksThatAddUpToItsDelay) {
    SEnemyLevel level;
    level.world.startLevel();
    CLogCapture quiet;
    CNewEnemyNode* enemy = level.world.spawn("ogre", 4);
    takeShown(level.part(enemy, "blast"));
    // False means that the enemy is not dying. The "blast" starts with the call, while the damage
    // waits for the delay.
    EXPECT_FALSE(enemy->takeHit(40, 200));
    EXPECT_TRUE(playedSince(level.part(enemy, "blast"), "start"));
    EXPECT_EQ(enemy->getPendingHitCount(), 1u);

    enemy->setFrozen(true);
    EXPECT_TRUE(level.part(enemy, "frost")->isVisible());
    level.world.tick(300);
    enemy->setFrozen(false);
    EXPECT_FALSE(level.part(enemy, "frost")->isVisible());
    enemy->pauseForScare();
    // Two ticks of 600 ms outlast the pause of about 1100. The second one runs past its end, but
    // the surplus is not credited to the waiting hit, so health is still 100.
    level.world.tick(600, 2);
    EXPECT_EQ(enemy->getScarePause(), 0);
    EXPECT_EQ(enemy->getHealth(), 100);

    level.world.tick(100);
    EXPECT_EQ(enemy->getHealth(), 100);
    // The second 100 ms complete the delay of 200: health goes from 100 to 60 and the hit leaves
    // the list.
    level.world.tick(100);
    EXPECT_EQ(enemy->getHealth(), 60);
    EXPECT_EQ(enemy->getPendingHitCount(), 0u);
}

TEST(EnemyNodeTest, AHitLeavingOneHealthShowsTheBarAtOneHundredthOfItsWidth) {
    SEnemyLevel level;
    level.world.startLevel();
    CLogCapture quiet;
    CNewEnemyNode* enemy = level.world.spawn("ogre", 4);
    EXPECT_FALSE(level.part(enemy, "timing")->isVisible());
    EXPECT_FALSE(enemy->takeHit(99, 0));
    EXPECT_TRUE(level.part(enemy, "timing")->isVisible());
    const tov::scene::CSpriteNode* full = game::findBarSprite(level.part(enemy, "timing"));
    ASSERT_NE(full, nullptr);
    // The bar is 80 wide when full, and its width follows health over maximum: 80 x 1 / 100 = 0.8.
    // Height is untouched.
    EXPECT_EQ(full->getBoundsRef(), CVector3d(80.0f / 100, 10, 0));
}

TEST(EnemyNodeTest, DeathPlaysItsAnimationAndTheControllerRemovesTheEnemyAfter2800Ms) {
    SEnemyLevel level;
    level.world.startLevel();
    CLogCapture quiet;
    game::AwardStats stats{};
    level.world.units.objects.scene.levelStats = &stats;
    CNewEnemyNode* enemy = level.world.spawn("goblin", 4);
    tov::core::CRefHolder<CNewEnemyNode> held(enemy);
    // Gives the holder a reference of its own to release. Without it the enemy would be gone after
    // the controller's removal, and the checks at the end would read a destroyed node.
    enemy->addRef();
    takeShown(level.part(enemy, "worker"));
    EXPECT_TRUE(enemy->takeHit(100, 0));
    // A hit on a dying enemy reports true again but changes nothing: the death runs once, and the
    // kill is counted once below.
    EXPECT_TRUE(enemy->takeHit(5, 0));
    EXPECT_EQ(enemy->getState(), 5);
    EXPECT_TRUE(playedSince(level.part(enemy, "worker"), "death_"));
    EXPECT_EQ(enemy->getPosition().z, 20.0f);
    EXPECT_FALSE(enemy->getCanBeHit());
    EXPECT_FALSE(level.part(enemy, "timing")->isVisible());

    // 27 ticks make 2700 ms, with the enemy still listed; the 28th reaches 2800 and removes it.
    // The kill is counted both in the controller and in the level's statistics.
    level.world.tick(100, 27);
    EXPECT_EQ(level.world.enemies->getEnemyCount(), 1u);
    level.world.tick(100);
    EXPECT_EQ(level.world.enemies->getEnemyCount(), 0u);
    EXPECT_EQ(enemy->getParent(), nullptr);
    EXPECT_EQ(level.world.enemies->getKilledCount(), 1);
    EXPECT_EQ(stats.enemy_kill, 1);
}

TEST(EnemyNodeTest, AfterScaringAWorkerTheEnemyStandsAbout1100MsThenWalksOnWithThePlainLook) {
    SEnemyLevel level;
    level.world.startLevel();
    CLogCapture quiet;
    CNewEnemyNode* enemy = level.world.spawn("ogre", 4);
    level.world.tick(30, 3);
    enemy->pauseForScare();
    EXPECT_EQ(enemy->getAnimationPrefix(), CString("fight_"));
    const CVector3d stand = enemy->getPosition();
    // The pause counts upwards from 1, and 0 means that there is none: after 2 x 549 = 1098 ms it
    // reads 1099. One more millisecond makes 1100, which ends it and sets it to 0.
    level.world.tick(549, 2);
    EXPECT_EQ(enemy->getScarePause(), 1099);
    EXPECT_EQ(enemy->getPosition(), stand);
    // Emptied just before the last millisecond, so that the walking animation found afterwards was
    // started by the end of the pause.
    takeShown(level.part(enemy, "worker"));
    level.world.tick(1);
    EXPECT_EQ(enemy->getScarePause(), 0);
    EXPECT_EQ(enemy->getAnimationPrefix(), CString());
    EXPECT_TRUE(playedSince(level.part(enemy, "worker"), enemy->getDirection().c_str()));
    // The tick that ends the pause does not move the enemy yet; walking resumes with the next one.
    EXPECT_EQ(enemy->getPosition(), stand);
    level.world.tick(30);
    EXPECT_NE(enemy->getPosition(), stand);

    // Only walking enemies pause.
    enemy->setState(2);
    enemy->pauseForScare();
    EXPECT_EQ(enemy->getScarePause(), 0);
}

// The rock stands on point 2, and its image is far larger than the whole road, so the enemy meets
// it in its first tick. The ogre goes to state 1 and heads back to its spawn point 4; the spirit
// passes the same rock unaffected.
TEST(EnemyNodeTest, ADangerousObjectTurnsAnEnemyBackButASpiritOnlyByItsOwnTest) {
    SEnemyLevel level;
    level.world.units.objects.setUp(objectDesc("rock",
                                               {tov::test::partDesc("SpriteNode", "image", -1000, -1000, 0,
                                                                    {{"vector3d", "Bounds", "5000;5000;0"}})},
                                               200, 100));
    level.world.startLevel();
    // Seeded because the spirit chooses its target at random.
    tov::test::SSeededRandom random(3);
    for (const char* kind : {"ogre", "spirit"}) {
        CLogCapture log;
        CNewEnemyNode* enemy = level.world.spawn(kind, 4);
        level.world.tick(30);
        const bool spirit = enemy->getKind() == 5;
        EXPECT_EQ(tov::test::containsLine(log.lines(), "INF: Enemy problem pos = 2"), !spirit) << kind;
        EXPECT_EQ(enemy->getState() == 1, !spirit) << kind;
        if (!spirit) {
            EXPECT_EQ(enemy->getDestinationPoint(), 4) << kind;
        }
    }
}

TEST(EnemyNodeTest, OnlyAWalkingEnemyOrABossInItsActionTurnsToTheWarriorThatEngagesIt) {
    struct Case {
        const char* kind;
        int32_t state;
        bool fights;
    };
    const Case cases[] = {{"ogre", 0, true},         {"ogre", 1, true},         {"ogre", 2, false},
                          {"ogre", 3, false},        {"ogre", 5, false},        {"ogre", 6, false},
                          {"boss_warrior", 3, true}, {"boss_warrior", 2, false}};
    SEnemyLevel level;
    level.world.startLevel();
    CLogCapture quiet;
    game::CWarriorNode* warrior = level.world.addWarrior();
    // The enemy has to face its opponent, so it takes the opposite direction: "right_top" here
    // must give "left_bottom".
    warrior->setDirection(CString("right_top"));
    for (const Case& c : cases) {
        CNewEnemyNode* enemy = level.world.spawn(c.kind, 4);
        enemy->setState(c.state);
        enemy->startFight(warrior);
        // The opponent is recorded in every case, even when the enemy does not turn to fight.
        EXPECT_EQ(enemy->getOpponent(), warrior) << c.kind << " " << c.state;
        EXPECT_EQ(enemy->getState(), c.fights ? 4 : c.state) << c.kind << " " << c.state;
        // The state left for the fight is saved so that it can be resumed: a boss engaged in state
        // 3 saves 3. Where no fight starts, the saved state keeps the 2 that a fresh enemy has.
        EXPECT_EQ(enemy->getSavedState(), c.fights ? c.state : 2) << c.kind << " " << c.state;
        if (c.fights) {
            EXPECT_EQ(enemy->getDirection(), CString("left_bottom")) << c.kind;
            EXPECT_EQ(enemy->getAnimationPrefix(), CString("fight_")) << c.kind;
            EXPECT_TRUE(level.part(enemy, "timing")->isVisible()) << c.kind;
        }
    }
}

TEST(EnemyNodeTest, TheWarriorMarkSwitchesOnOnceAndNeverOnABirdman) {
    SEnemyLevel level;
    level.world.startLevel();
    CLogCapture quiet;
    CNewEnemyNode* ogre = level.world.spawn("ogre", 4);
    CNewEnemyNode* birdman = level.world.spawn("birdman", 4);
    // The result tells whether the mark was newly switched on: true the first time, false when it
    // is already on, and false for switching off.
    EXPECT_TRUE(ogre->setWarriorMark(true));
    EXPECT_TRUE(playedSince(level.part(ogre, "g1"), "open"));
    // Shown by hand, so that the switch-off below has something to hide.
    level.part(ogre, "g1")->setVisible(true);
    EXPECT_FALSE(ogre->setWarriorMark(true));
    EXPECT_FALSE(ogre->setWarriorMark(false));
    EXPECT_FALSE(level.part(ogre, "g1")->isVisible());
    EXPECT_TRUE(playedSince(level.part(ogre, "n1"), "open"));

    takeShown(level.part(birdman, "g1"));
    takeShown(level.part(birdman, "n1"));
    // A birdman refuses the mark both ways, and neither of its parts may play anything.
    EXPECT_FALSE(birdman->setWarriorMark(true));
    EXPECT_FALSE(birdman->setWarriorMark(false));
    EXPECT_FALSE(playedSince(level.part(birdman, "g1"), "open"));
    EXPECT_FALSE(playedSince(level.part(birdman, "n1"), "open"));
}

TEST(EnemyNodeTest, HoveringShowsTheBarAndTheAttackCursorUnlessTheSpawnObjectIsUnderCover) {
    SEnemyLevel level;
    tov::test::SLevelObjectWorld& objects = level.world.units.objects;
    level.world.startLevel();
    CLogCapture quiet;
    CNewEnemyNode* enemy = level.world.spawn("ogre", 4);
    objects.takeCalls();
    // Hovering sets cursor 4 and leaving sets 0, so the two calls must come in that order.
    enemy->onHover(true);
    EXPECT_TRUE(level.part(enemy, "timing")->isVisible());
    enemy->onHover(false);
    EXPECT_FALSE(level.part(enemy, "timing")->isVisible());
    EXPECT_EQ(objects.takeCalls(), (std::vector<std::string>{"setCursor 4", "setCursor 0"}));

    // The spawn point's object in the scene's "level_objects", whose "under" cannot be hit.
    tov::scene::CBaseNode* holder = objects.load(tov::test::SSceneNodeDesc(
        "BaseNode", "level_objects", {},
        {tov::test::SSceneNodeDesc(
            "BaseNode", "4", {},
            {tov::test::SSceneNodeDesc("BaseNode", "under", {{"bool", "CanBeHit", "false"}})})}));
    // The cover is added after the enemy was spawned and hovered once, so the state of "under" has
    // to be looked up at each hover and not remembered from the spawn. The holder's child is named
    // after the spawn point, "4".
    holder->setParent(objects.sceneLayer.get());
    enemy->onHover(true);
    EXPECT_FALSE(level.part(enemy, "timing")->isVisible());
    EXPECT_EQ(objects.takeCalls(), std::vector<std::string>{});
    enemy->onHover(false);
    // Leaving resets the cursor even though the covered hover had set none.
    EXPECT_EQ(objects.takeCalls(), std::vector<std::string>{"setCursor 0"});
}

TEST(EnemyNodeTest, ShamansAndSpiritsSettleOnlyOnMarkedPointsFreeOfObjectsWithAStage) {
    SEnemyLevel level;
    // The hut's stage takes point 2, while "idle" on point 1 has no stage and does not. With 0
    // never chosen and 3 marked 0, points 1 and 4 remain, the enemy's own spawn point included.
    level.world.units.objects.setUp(objectDesc("hut", {}, 200, 100));
    level.world.units.objects.setUp(objectDesc("idle", {}, 100, 0));
    level.world.startLevel();
    CLogCapture quiet;
    // The pick is random, so 40 seeds are tried for each kind; one seed could land on a permitted
    // point by chance.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        tov::test::SSeededRandom random(seed);
        for (const char* kind : {"shaman", "spirit"}) {
            CNewEnemyNode* enemy = level.world.spawn(kind, 4);
            // Point 0 is never taken, 2 has an object with a stage, 3 is marked 0.
            EXPECT_TRUE(enemy->getTargetPoint() == 1 || enemy->getTargetPoint() == 4)
                << kind << " seed " << seed << " took " << enemy->getTargetPoint();
        }
    }
}

TEST(EnemyNodeTest, WithNoFreeMarkedPointAShamanOrSpiritHeadsForPointZero) {
    struct Case {
        const char* label;
        std::vector<CVector3d> points;
    };
    // Point 0 is never a candidate; point 2 carries the hut, whose stage takes it away.
    const Case cases[] = {
        {"every other point marked 0", {{0, 0, 1}, {100, 0, 0}, {200, 100, 0}, {300, 100, 0}, {400, 100, 0}}},
        {"the only marked point taken",
         {{0, 0, 1}, {100, 0, 0}, {200, 100, 1}, {300, 100, 0}, {400, 100, 0}}},
        {"point 0 alone", {{0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SEnemyLevel level;
        std::vector<tov::test::RoadEdge> edges;
        // Links the points into a chain: five points give the four edges 0-1 to 3-4, and a single
        // point gives none.
        for (int32_t i = 1; i < static_cast<int32_t>(c.points.size()); ++i) {
            edges.push_back({i - 1, i});
        }
        level.world.units.setRoads(c.points, edges);
        // The hut needs point 2 under it, which the one-point level does not have.
        if (c.points.size() > 2) {
            level.world.units.objects.setUp(objectDesc("hut", {}, 200, 100));
        }
        level.world.startLevel();
        CLogCapture log;
        // The last point: 4 in the five-point levels, and 0 in the smallest, where spawn and
        // target are the same point.
        const int32_t spawnPoint = static_cast<int32_t>(c.points.size()) - 1;
        for (const char* kind : {"shaman", "spirit"}) {
            CNewEnemyNode* enemy = level.world.spawn(kind, spawnPoint);
            EXPECT_EQ(enemy->getTargetPoint(), 0) << c.label << ", " << kind;
        }
        // Both kinds log the choice with the same "shaman" text, so one spawn of each makes two
        // lines.
        EXPECT_EQ(tov::test::countLine(log.lines(), "INF: shaman target pos............ 0"), 2u) << c.label;
    }
}
