// What each enemy kind does when a walk, an action or a fight ends, on a small level: home at road
// point 0, a field at point 2, spawns at point 4.
#include "game/level/GraphMov.h"
#include "game/objects/LevelParts.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/units/EnemyNode.h"
#include "game/units/WarriorNode.h"

#include "tests/support/EnemySupport.h"
#include "tests/support/LevelFakes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <string>

using game::CNewEnemyNode;
using game::CUniversalObjectNode;
using game::findDirectChild;
using tov::core::CString;
using tov::test::CLogCapture;
using tov::test::objectDesc;
using tov::test::objectXml;
using tov::test::playedSince;
using tov::test::stageXml;
using tov::test::takeShown;

namespace {

// The field's stages. The tests read some of these names back through getStageName, so water_stage
// and the broken stages must keep matching the literals used there.
const std::string kFieldStages =
    stageXml("grow") + stageXml("simple_broken_stage") + stageXml("reset_stage") + stageXml("water_stage") +
    stageXml("start_fire_stage") + stageXml("fire_broken_stage") + stageXml("start_roots_stage") +
    stageXml("roots_broken_stage") + stageXml("start_freeze_stage") + stageXml("freeze_broken_stage");

// Has to stay below kFieldStages: constants of one source file are initialised from top to bottom,
// and this one copies the other's text.
const std::string kObjects = tov::test::configXml(
    objectXml("pump_field", kFieldStages) +
    objectXml("17_level_dinamit_place", stageXml("ready") + stageXml("ready") + stageXml("ready")));

// Builds the level in a fixed order: roads first, then the field that is placed on them, then the
// start of the level. Enemies are spawned by each test afterwards.
struct SRulesLevel {
    explicit SRulesLevel(bool withField = true) : world(kObjects) {
        // The edges form a single chain 0-1-2-3-4, so an enemy walking from point 4 to point 0 has
        // to pass the field at point 2.
        world.units.setRoads({{0, 0, 1}, {100, 0, 1}, {200, 100, 1}, {300, 100, 1}, {400, 100, 1}},
                             {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
        if (withField) {
            // The coordinates are those of road point 2 in the list above; moving one without the
            // other takes the field off that point.
            field = world.units.objects.setUp(objectDesc("pump_field", {}, 200, 100));
        }
        // Lives only until the constructor ends, which is why each test makes a capture of its own
        // for what follows.
        CLogCapture quiet;
        world.startLevel();
    }
    // The result tells whether the state was reached, so callers wrap it in ASSERT_TRUE instead of
    // going on with an enemy in some other state.
    bool tickUntil(CNewEnemyNode* enemy, int32_t state) {
        return world.tickUntil([&] { return enemy->getState() == state; });
    }

    tov::test::SEnemyWorld world;
    // Stays null when the level is built with false; such tests must not use it.
    CUniversalObjectNode* field = nullptr;
};

} // namespace

// Follows one ogre through walk, action and rest. The action runs in state 3, and the rest that
// follows is state 2.
TEST(EnemyRulesTest, AnOgreRestsAfterItsAttackAndItsDeathRestoresTheField) {
    SRulesLevel level;
    CLogCapture quiet;
    CNewEnemyNode* ogre = level.world.spawn("ogre", 4);
    EXPECT_EQ(ogre->getTargetObject(), level.field);
    ASSERT_TRUE(level.tickUntil(ogre, 3));
    EXPECT_EQ(ogre->getAnimationPrefix(), CString("fight_"));
    EXPECT_EQ(ogre->getActionDuration(), 3000);
    EXPECT_EQ(ogre->getVictimObject(), level.field);
    // Three ticks of 1000 ms add up to the 3000 ms action duration checked above, so the action
    // ends on the last of them.
    level.world.tick(1000, 3);
    EXPECT_EQ(ogre->getState(), 2);
    EXPECT_EQ(ogre->getAnimationPrefix(), CString("before_relax"));
    EXPECT_EQ(ogre->getDirection(), CString());
    // Ten more seconds change nothing: the rest does not run out the way the action did.
    level.world.tick(1000, 10);
    EXPECT_EQ(ogre->getState(), 2);

    // No tick separates the hit from the check, so the field's stage has to change within takeHit
    // itself.
    ogre->takeHit(1000, 0);
    EXPECT_EQ(level.field->getStageName(), CString("water_stage"));
}

// There is no field here, so the walk the ogre takes up again after the fight can only be checked
// by its destination, home point 0.
TEST(EnemyRulesTest, AnOgreThatBeatsAWarriorWhileWalkingWalksOn) {
    SRulesLevel level(false);
    CLogCapture quiet;
    game::CWarriorNode* warrior = level.world.addWarrior();
    CNewEnemyNode* ogre = level.world.spawn("ogre", 4);
    level.world.tick(30);
    warrior->setTargetEnemy(ogre);
    warrior->setState(game::CWarriorNode::STATE_FIGHTING);
    // Weakens the warrior before the fight starts, so that the ogre is the one that wins.
    warrior->takeHit(95);
    ogre->startFight(warrior);
    ASSERT_EQ(ogre->getState(), 4);
    // Waits for any state other than 4, not for 0, so a wrong follow-up state shows up below with
    // its value.
    ASSERT_TRUE(level.world.tickUntil([&] { return ogre->getState() != 4; }, 100, 20));
    EXPECT_EQ(warrior->getState(), game::CWarriorNode::STATE_WOUNDED);
    EXPECT_EQ(ogre->getState(), 0);
    // State 0 alone would not prove that the walk goes on; movement, destination and the cleared
    // animation prefix are checked as well.
    EXPECT_TRUE(ogre->isMoving());
    EXPECT_EQ(ogre->getDestinationPoint(), 0);
    EXPECT_EQ(ogre->getAnimationPrefix(), CString());
}

// The four kinds share one course: break the field, find no other, walk back to spawn point 4 in
// state 1, then turn for home in state 0.
TEST(EnemyRulesTest, FieldBreakersChooseAgainAndWithoutAnUnbrokenFieldWalkBackThenHome) {
    struct Case {
        const char* kind;
        const char* prefix;
        int32_t duration;
        const char* stage;
    };
    const Case cases[] = {
        {"fire_golem", "work_", 3000, "fire_broken_stage"},
        {"evil_flower", "work_", 3000, "roots_broken_stage"},
        {"snowman", "fight_", 3000, "freeze_broken_stage"},
        {"yetti", "fight_", 3000, "freeze_broken_stage"},
    };
    for (const Case& c : cases) {
        // A new level for each kind, because the kind before has left its field broken.
        SRulesLevel level;
        CLogCapture quiet;
        CNewEnemyNode* enemy = level.world.spawn(c.kind, 4);
        ASSERT_TRUE(level.tickUntil(enemy, 3)) << c.kind;
        EXPECT_EQ(enemy->getAnimationPrefix(), CString(c.prefix)) << c.kind;
        EXPECT_EQ(enemy->getActionDuration(), c.duration) << c.kind;
        // Checked on entering state 3, before the duration has passed: the field breaks when the
        // action starts, not when it ends.
        EXPECT_EQ(level.field->getStageName(), CString(c.stage)) << c.kind;
        // One tick as long as the whole action is enough to end it.
        level.world.tick(c.duration);
        // The only field is broken by now, so choosing again yields no target and the enemy heads
        // for point 4.
        EXPECT_EQ(enemy->getState(), 1) << c.kind;
        EXPECT_EQ(enemy->getDestinationPoint(), 4) << c.kind;
        EXPECT_EQ(enemy->getAnimationPrefix(), CString()) << c.kind;
        ASSERT_TRUE(level.tickUntil(enemy, 0)) << c.kind;
        EXPECT_EQ(enemy->getDestinationPoint(), 0) << c.kind;
    }
}

// Unlike the breakers above, the goblin goes back to state 0 after its action, even though no
// field is left for it to flood.
TEST(EnemyRulesTest, AGoblinFloodsAFieldAndLeavesWaterAndBrokenFieldsAlone) {
    SRulesLevel level;
    CLogCapture quiet;
    CNewEnemyNode* goblin = level.world.spawn("goblin", 4);
    ASSERT_TRUE(level.tickUntil(goblin, 3));
    EXPECT_EQ(goblin->getActionDuration(), 1500);
    EXPECT_EQ(goblin->getAnimationPrefix(), CString("fight_"));
    EXPECT_EQ(level.field->getStageName(), CString("water_stage"));
    level.world.tick(1500);
    // The flooded field is the only one left: the goblin walks there but never acts on it.
    EXPECT_EQ(goblin->getState(), 0);
    // The stage is set by hand each round. Thirty ticks of 100 ms give 3000 ms, twice the goblin's
    // action duration.
    for (const char* stage : {"water_stage", "fire_broken_stage"}) {
        level.field->setStage(CString(stage));
        level.world.tick(100, 30);
        EXPECT_NE(goblin->getState(), 3) << stage;
        EXPECT_EQ(level.field->getStageName(), CString(stage)) << stage;
    }
}

// Both rounds start with a blocked spawn point, so the birdman hides in each; they differ only in
// whether the block is still there when the time is up.
TEST(EnemyRulesTest, ABirdmanHides10000MsAtItsSpawnPointAndStaysHiddenWhenItIsNoLongerBlocked) {
    for (bool blocked : {true, false}) {
        SRulesLevel level(false);
        CLogCapture quiet;
        game::GLevelPoint* spawn = level.world.units.objects.graph->getPoint(4);
        spawn->setSpawnBlocked(true);
        CNewEnemyNode* birdman = level.world.spawn("birdman", 4);
        ASSERT_TRUE(level.world.tickUntil([&] { return birdman->getState() == 3; })) << blocked;
        EXPECT_FALSE(birdman->isVisible()) << blocked;
        EXPECT_EQ(birdman->getActionDuration(), 10000) << blocked;
        // Changed only after the hiding has begun. Since the outcome follows this value, the flag
        // must be read again later and not remembered from the start.
        spawn->setSpawnBlocked(blocked);
        // Nine ticks make 9000 ms, still short of 10000; the single tick below completes it.
        level.world.tick(1000, 9);
        EXPECT_EQ(birdman->getState(), 3) << blocked;
        level.world.tick(1000);
        EXPECT_EQ(birdman->getState(), blocked ? 0 : 2) << blocked;
        EXPECT_EQ(birdman->isVisible(), blocked) << blocked;
        if (blocked) {
            EXPECT_EQ(birdman->getDestinationPoint(), 0);
        }
    }
}

// The points are set by hand and attackTarget is called directly, so the settling rule is tested
// without any walking.
TEST(EnemyRulesTest, ASecondSpiritGivesUpThePointAnotherHasSettledOn) {
    SRulesLevel level(false);
    CLogCapture quiet;
    // The second spirit's next point is drawn at random; the fixed seed makes the run repeatable
    // and is printed if it fails to move.
    tov::test::SSeededRandom random(11);
    CNewEnemyNode* first = level.world.spawn("spirit", 4);
    CNewEnemyNode* second = level.world.spawn("spirit", 4);
    first->setTargetPoint(2);
    first->setState(0);
    first->attackTarget();
    EXPECT_EQ(first->getState(), 2);
    EXPECT_EQ(first->getSettledPoint(), 2);
    EXPECT_EQ(first->getAnimationPrefix(), CString("work_bottom"));

    second->setTargetPoint(2);
    second->setState(0);
    second->attackTarget();
    // -1 stands for no settled point. The spirit returns to state 0 and moves on instead of
    // sharing point 2.
    EXPECT_EQ(second->getSettledPoint(), -1);
    EXPECT_EQ(second->getState(), 0);
    EXPECT_TRUE(second->isMoving()) << "seed " << random.seed;

    // A shaman settles without looking and records nothing.
    CNewEnemyNode* shaman = level.world.spawn("shaman", 4);
    // The same point the first spirit still holds, yet the shaman stays.
    shaman->setTargetPoint(2);
    shaman->setState(0);
    shaman->attackTarget();
    EXPECT_EQ(shaman->getState(), 2);
    EXPECT_EQ(shaman->getSettledPoint(), -1);
}

TEST(EnemyRulesTest, TheBossLoses200PerBlastAtTheDynamitePlaceAndTheFifthKillsIt) {
    SRulesLevel level(false);
    CLogCapture quiet;
    // Set up before the boss is spawned, since the target is checked right after the spawn.
    level.world.units.objects.setUp(objectDesc("17_level_dinamit_place", {}, 200, 100));
    CNewEnemyNode* boss = level.world.spawn("boss_warrior", 4);
    EXPECT_EQ(boss->getTargetPoint(), 2);
    EXPECT_EQ(boss->getDestinationPoint(), 2);
    for (int blast = 1; blast <= 4; ++blast) {
        // Each blast leaves the boss in state 3 for 1000 ms; putting it back to 0 by hand saves
        // waiting that out.
        boss->setState(0);
        boss->attackTarget();
        // After the third blast, for example, 1000 - 200 * 3 = 400 is left. The fourth leaves 200,
        // which the fifth uses up.
        EXPECT_EQ(boss->getHealth(), 1000 - 200 * blast) << blast;
        EXPECT_EQ(boss->getState(), 3) << blast;
        EXPECT_EQ(boss->getActionDuration(), 1000) << blast;
        EXPECT_EQ(boss->getAnimationPrefix(), CString("fight_")) << blast;
    }
    boss->setState(0);
    boss->attackTarget();
    EXPECT_EQ(boss->getState(), 5);
}

// One call, two situations: a boss hidden in state 6 only wakes and walks, while one already
// walking acts at its target immediately.
TEST(EnemyRulesTest, TheBossTimerStopWakesAHiddenBossAndRunsTheWalkingRuleAtOnce) {
    SRulesLevel level(false);
    CLogCapture quiet;
    CNewEnemyNode* hidden = level.world.spawn("boss_warrior", 4);
    hidden->setState(6);
    hidden->setVisible(false);
    // Clears what the node has played so far, so that playedSince sees only what attackTarget
    // starts.
    takeShown(findDirectChild(hidden->getTemplateRoot(), "anim"));
    hidden->attackTarget();
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_EQ(hidden->getState(), 0);
    EXPECT_TRUE(playedSince(findDirectChild(hidden->getTemplateRoot(), "anim"), "work"));
    EXPECT_EQ(hidden->getDestinationPoint(), 0);

    // Added only now, because the hidden boss above is expected to head for home, not for this
    // place.
    level.world.units.objects.setUp(objectDesc("17_level_dinamit_place", {}, 200, 100));
    CNewEnemyNode* walking = level.world.spawn("boss_warrior", 4);
    ASSERT_EQ(walking->getState(), 0);
    walking->attackTarget();
    // One blast of 200 from 1000, without any tick in between.
    EXPECT_EQ(walking->getHealth(), 800);
    EXPECT_EQ(walking->getState(), 3);
}
