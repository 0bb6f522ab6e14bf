// The warrior with real enemies on a small level: damage by skin, wounds and healing, weather
// skins, enemy contact and fights. Home at road point 0; points 1 to 4 along one road.
#include "game/units/WarriorNode.h"
#include "engine/gui/SpriteNode.h"
#include "game/objects/LevelParts.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/objects/WeatherNode.h"
#include "game/units/EnemyNode.h"

#include "tests/support/EnemySupport.h"
#include "tests/support/LevelFakes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using game::CNewEnemyNode;
using game::CUniversalObjectNode;
using game::CWarriorNode;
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

// "post" asks for one warrior, so a single arrival ends "watch" and starts "fight". "camp" carries
// an "attack_object" stage for the moment its guard is beaten. "artef_box" and "40_level_prison"
// serve the weather cases as objects whose presence keeps a weather closed.
const std::string kObjects = tov::test::configXml(
    objectXml("camp", stageXml("fight") + stageXml("attack_object") + stageXml("calm")) +
    objectXml("post", stageXml("watch", keyXml("warrior_count", "1")) + stageXml("fight")) +
    objectXml("rock", stageXml("sit"), keyXml("danger", "true")) +
    objectXml("artef_box", stageXml("closed")) + objectXml("40_level_prison", stageXml("locked")));

// One started level with a single warrior. The warrior pointer is borrowed from the world, so it
// must not be used once the struct is gone. Each test case that needs another level number or
// holder builds a new struct, since both are fixed in the constructor.
struct SWarriorLevel {
    explicit SWarriorLevel(int32_t levelNumber = 5, const char* holder = nullptr) : world(kObjects) {
        // The third number of each point is its mark, 1 here for all five; the test without marked
        // points passes 0 instead. The second list joins points by index into a single chain from
        // 0 to 4.
        world.units.setRoads({{0, 0, 1}, {100, 0, 1}, {200, 100, 1}, {300, 100, 1}, {400, 100, 1}},
                             {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
        if (holder != nullptr) {
            // The holder goes in before startLevel, so the level starts with it already standing,
            // at road point 4 and away from the warrior's home.
            world.units.objects.setUp(objectDesc(holder, {}, 400, 100));
        }
        // This capture ends with the constructor, so a test that wants its own log lines kept
        // quiet or readable declares another one.
        CLogCapture quiet;
        world.startLevel(levelNumber);
        warrior = world.addWarrior();
    }
    // Looks the part up afresh on each call. A weather skin changes the warrior's look, so a
    // pointer fetched before applyWeather should not be kept across it.
    tov::scene::CBaseNode* part(const char* name) const {
        return findDirectChild(warrior->getTemplateRoot(), name);
    }
    // The healing marker belongs to the humans controller and not to the warrior, which is why it
    // can show while the warrior itself is hidden. Gives null if the controller has no "warriors"
    // node; index 0 is the one used for this level's warrior.
    tov::scene::CBaseNode* healing(uint32_t index) const {
        tov::scene::CBaseNode* indicators =
            findDirectChild(world.units.humans->getTemplateRoot(), "warriors");
        return indicators != nullptr ? indicators->getChild(index) : nullptr;
    }
    // A point within the warrior's "zone_weather" (40 x 60 from (-20, -40)).
    CVector3d inZone() const { return warrior->getAbsolutePosition() + CVector3d(0, -10, 0); }

    tov::test::SEnemyWorld world;
    CWarriorNode* warrior = nullptr;
};

} // namespace

// The rows pin three levels of effect. A matching skin triples the blow (10 to 30) and halves the
// loss (40 to 20), while skin 3 against its kinds gives 1500 and 0. A skin facing another kind
// still deals half as much again (10 to 15) but takes the full 40. Without a skin, or without a
// target, both numbers pass through unchanged.
TEST(WarriorNodeTest, ASkinDealsMoreAndTakesLessAgainstTheKindsItsWeatherBeats) {
    struct Case {
        int32_t skin;
        const char* enemy;
        int32_t dealt;
        int32_t taken;
    };
    const Case cases[] = {
        {3, "spirit", 1500, 0}, {3, "birdman", 1500, 0},    {1, "ogre", 30, 20},       {1, "goblin", 30, 20},
        {1, "spirit", 15, 40},  {2, "stone_golem", 30, 20}, {2, "fire_golem", 30, 20}, {4, "shaman", 30, 20},
        {4, "yetti", 30, 20},   {5, "snowman", 30, 20},     {5, "ogre", 15, 40},       {0, "spirit", 10, 40},
        {3, nullptr, 10, 40},
    };
    SWarriorLevel level;
    CLogCapture quiet;
    for (const Case& c : cases) {
        level.warrior->setWeatherSkin(c.skin);
        // Skin and target are both set anew in each row, null included, so nothing carries over
        // from the row before.
        level.warrior->setTargetEnemy(c.enemy != nullptr ? level.world.spawn(c.enemy, 4) : nullptr);
        const std::string name = std::to_string(c.skin) + " " + (c.enemy != nullptr ? c.enemy : "none");
        EXPECT_EQ(level.warrior->getAttackDamage(10), c.dealt) << name;
        EXPECT_EQ(level.warrior->getDamageTaken(40), c.taken) << name;
    }
    // A windy warrior fighting a spirit loses nothing.
    level.warrior->setWeatherSkin(3);
    level.warrior->setTargetEnemy(level.world.spawn("spirit", 4));
    // takeHit answers whether the warrior was beaten by the blow. Here 1000 is cut to 0, so the
    // answer is false and health stays at its full 100.
    EXPECT_FALSE(level.warrior->takeHit(1000));
    EXPECT_EQ(level.warrior->getHealth(), 100);
}

TEST(WarriorNodeTest, ABeatenGuardLeavesItsObjectUnderAttackAndHeals8000MsAtHome) {
    SWarriorLevel level;
    CLogCapture quiet;
    CUniversalObjectNode* camp = level.world.units.objects.setUp(objectDesc("camp", {}, 200, 100));
    level.warrior->setTargetObject(camp);
    // The state is set directly, which skips the walk to the camp; the target has to be in place
    // for the beaten guard to have an object to leave.
    level.warrior->setState(CWarriorNode::STATE_GUARDING);
    // 100 - 60 leaves 40, so the warrior holds; the next hit of 40 brings it to exactly 0, which
    // already counts as beaten.
    EXPECT_FALSE(level.warrior->takeHit(60));
    EXPECT_TRUE(level.part("timing")->isVisible());
    EXPECT_TRUE(level.warrior->takeHit(40));
    EXPECT_EQ(camp->getStageName(), CString("attack_object"));
    EXPECT_EQ(camp->getUnitCount(), 0u);
    EXPECT_EQ(level.warrior->getTargetObject(), nullptr);
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_WOUNDED);
    EXPECT_TRUE(level.part("health")->isVisible());
    // The two signs swap: the health bar shown after the first hit gives way to the wounded mark
    // for the walk home.
    EXPECT_FALSE(level.part("timing")->isVisible());
    EXPECT_FLOAT_EQ(level.warrior->getSpeed(), 5.0f);

    takeShown(findDirectChild(level.healing(0), "timing"));
    ASSERT_TRUE(
        level.world.tickUntil([&] { return level.warrior->getState() == CWarriorNode::STATE_HEALING; }));
    EXPECT_FALSE(level.warrior->isVisible());
    EXPECT_FALSE(level.part("health")->isVisible());
    // Health is full again as soon as healing starts. What remains is a waiting time, during which
    // the warrior is hidden and the marker stands in for it.
    EXPECT_EQ(level.warrior->getHealth(), 100);
    EXPECT_TRUE(level.healing(0)->isVisible());
    EXPECT_TRUE(playedSince(findDirectChild(level.healing(0), "timing"), "work"));
    // Seven ticks of 1000 ms leave healing one tick short; the eighth reaches 8000 ms and sends
    // the warrior back on patrol.
    level.world.tick(1000, 7);
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_HEALING);
    level.world.tick(1000);
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_PATROLLING);
    EXPECT_TRUE(level.warrior->isVisible());
    EXPECT_FALSE(level.healing(0)->isVisible());
}

TEST(WarriorNodeTest, AWoundedWarriorPressedHeals1500MsAndAHealthyOneIgnoresThePress) {
    SWarriorLevel level;
    CLogCapture quiet;
    level.warrior->onPress();
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_PATROLLING);

    // A hit of 30 leaves 70, so the warrior is hurt but not beaten. It is the press that turns it
    // to STATE_WOUNDED, not the hit.
    level.warrior->takeHit(30);
    // Drops the calls made so far, so the list compared below holds just the cursor set by the
    // hover and the cursor put back by the press.
    level.world.units.objects.takeCalls();
    level.warrior->onHover(true);
    level.warrior->onPress();
    EXPECT_EQ(level.world.units.objects.takeCalls(),
              (std::vector<std::string>{"setCursor 5", "setCursor 0"}));
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_WOUNDED);
    EXPECT_TRUE(level.part("health")->isVisible());
    EXPECT_FALSE(level.part("arrow")->isVisible());
    takeShown(findDirectChild(level.healing(0), "timing"));
    ASSERT_TRUE(
        level.world.tickUntil([&] { return level.warrior->getState() == CWarriorNode::STATE_HEALING; }));
    // The marker plays "work_fast" here and "work" after a defeat, matching the shorter stay: 1000
    // ms is not enough, 1500 ms is.
    EXPECT_TRUE(playedSince(findDirectChild(level.healing(0), "timing"), "work_fast"));
    level.world.tick(1000);
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_HEALING);
    level.world.tick(500);
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_PATROLLING);
}

// Weather and skin numbers differ: weather 1 gives skin 2, 2 gives 4, 3 gives 1, 4 gives 3 and 5
// gives 5. Paired rows bracket the opening level, such as 12 refused and 13 taken for weather 1.
// The rows with a holder show that a high enough level does not help while that object stands.
TEST(WarriorNodeTest, ACloudBecomesASkinOnlyWhereAndWhenItsWeatherIsOpen) {
    struct Case {
        int32_t level;
        int32_t weather;
        const char* holder;
        bool taken;
        int32_t skin;
    };
    const Case cases[] = {
        {39, 5, nullptr, false, 0},     {40, 5, "40_level_prison", false, 0},
        {40, 5, nullptr, true, 5},      {12, 1, nullptr, false, 0},
        {13, 1, "artef_box", false, 0}, {13, 1, nullptr, true, 2},
        {17, 3, nullptr, false, 0},     {18, 3, nullptr, true, 1},
        {23, 4, nullptr, true, 3},      {27, 2, nullptr, false, 0},
        {28, 2, nullptr, true, 4},
    };
    for (const Case& c : cases) {
        SWarriorLevel level(c.level, c.holder);
        CLogCapture quiet;
        const std::string name = std::to_string(c.level) + " weather " + std::to_string(c.weather);
        game::GWeatherNode* cloud = level.world.units.objects.cloud(c.weather);
        EXPECT_EQ(level.warrior->previewWeather(cloud, level.inZone(), true), c.taken) << name;
        EXPECT_EQ(level.part("ring")->isVisible(), c.taken) << name;
        // Clears the calls left by the preview, so the removal counted below can come from
        // applyWeather alone. A refused cloud must stay in the scene.
        level.world.units.objects.takeCalls();
        EXPECT_EQ(level.warrior->applyWeather(cloud, level.inZone()), c.taken) << name;
        EXPECT_EQ(level.warrior->getWeatherType(), c.skin) << name;
        const std::vector<std::string> calls = level.world.units.objects.takeCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "removeWeatherNode cloud"), c.taken ? 1 : 0) << name;
        // A taken skin is also marked as used in the scene. Refused rows carry skin 0, so they ask
        // about 0.
        EXPECT_EQ(level.world.units.objects.scene.isWeatherWarriorUsed(c.skin), c.taken) << name;
        EXPECT_FALSE(level.part("ring")->isVisible()) << name;
    }
}

TEST(WarriorNodeTest, TheRingShowsOnlyInsideTheWeatherZoneAndASkinEndsAfter10000Ms) {
    SWarriorLevel level(30);
    CLogCapture quiet;
    game::GWeatherNode* cloud = level.world.units.objects.cloud(3);
    // The zone reaches from -20 to 20 across, so an offset of 30 lies outside it, while inZone()
    // is its centre.
    const CVector3d outside = level.warrior->getAbsolutePosition() + CVector3d(30, 0, 0);
    EXPECT_FALSE(level.warrior->previewWeather(cloud, outside, true));
    EXPECT_FALSE(level.part("ring")->isVisible());
    EXPECT_TRUE(level.warrior->previewWeather(cloud, level.inZone(), true));
    EXPECT_TRUE(level.part("ring")->isVisible());
    // With the last argument false the preview answers false and hides the ring even though the
    // point is inside the zone.
    EXPECT_FALSE(level.warrior->previewWeather(cloud, level.inZone(), false));
    EXPECT_FALSE(level.part("ring")->isVisible());
    EXPECT_FALSE(level.warrior->applyWeather(cloud, outside));

    // The wounded mark survives the change of look; the new look plays "work" on "anim".
    level.warrior->takeHit(10);
    level.warrior->setState(CWarriorNode::STATE_RETURNING);
    // The mark is switched on by hand, since a hit of 10 does not beat the warrior.
    level.part("health")->setVisible(true);
    ASSERT_TRUE(level.warrior->applyWeather(cloud, level.inZone()));
    EXPECT_EQ(level.warrior->getTemplateRoot()->getChildCount(), 7u);
    EXPECT_TRUE(level.part("health")->isVisible());
    EXPECT_TRUE(playedSince(level.part("anim"), "work"));
    const tov::scene::CSpriteNode* full = game::findBarSprite(level.part("timing"));
    ASSERT_NE(full, nullptr);
    // The health bar is carried over to the new look: 90 of 100 health on a bar 80 wide gives 72.
    EXPECT_EQ(full->getBoundsRef(), CVector3d(80.0f * 90 / 100, 10, 0));

    // Nine ticks make 9000 ms and the skin is still on; the tenth completes 10000 ms and the type
    // falls back to 0.
    level.world.tick(1000, 9);
    EXPECT_EQ(level.warrior->getWeatherType(), 1);
    level.world.tick(1000);
    EXPECT_EQ(level.warrior->getWeatherType(), 0);
}

TEST(WarriorNodeTest, APatrolEngagesTheFirstEnemyItMeetsExceptABirdmanAndAChaseOnlyItsTarget) {
    SWarriorLevel level;
    CLogCapture log;
    // The birdman is spawned first and at the same point as the ogre, so the order of spawning
    // cannot explain why the ogre is chosen.
    CNewEnemyNode* birdman = level.world.spawn("birdman", 0);
    CNewEnemyNode* ogre = level.world.spawn("ogre", 0);
    // The warrior stands at the door until its first step.
    level.world.tickUntil([&] { return level.warrior->getState() != CWarriorNode::STATE_PATROLLING; }, 30, 5);
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_FIGHTING);
    EXPECT_EQ(level.warrior->getTargetEnemy(), ogre);
    EXPECT_EQ(ogre->getState(), 4);
    EXPECT_EQ(ogre->getOpponent(), level.warrior);
    EXPECT_NE(birdman->getState(), 4);
    EXPECT_TRUE(tov::test::containsLine(log.lines(), "INF: testEnemyPos Start"));

    SWarriorLevel chase;
    // The goblin stands where the warrior starts and the target waits at the far end of the road.
    // A chase that engaged whatever it touched would stop at the goblin on the first steps.
    CNewEnemyNode* near = chase.world.spawn("goblin", 0);
    CNewEnemyNode* target = chase.world.spawn("ogre", 4);
    chase.warrior->setState(CWarriorNode::STATE_CHASING);
    chase.warrior->setTargetEnemy(target);
    chase.world.tick(30);
    EXPECT_EQ(chase.warrior->getState(), CWarriorNode::STATE_CHASING);
    EXPECT_NE(near->getState(), 4);
    ASSERT_TRUE(
        chase.world.tickUntil([&] { return chase.warrior->getState() != CWarriorNode::STATE_CHASING; }));
    EXPECT_EQ(chase.warrior->getState(), CWarriorNode::STATE_FIGHTING);
    EXPECT_EQ(chase.warrior->getTargetEnemy(), target);
}

TEST(WarriorNodeTest, AFightEndsWhenTheEnemyDiesAndTheWarriorWalksHome) {
    SWarriorLevel level;
    CLogCapture quiet;
    CNewEnemyNode* ogre = level.world.spawn("ogre", 0);
    level.world.tick(30);
    level.world.tick(30);
    ASSERT_EQ(level.warrior->getState(), CWarriorNode::STATE_FIGHTING);
    // Ten blows of 10 every 500 ms; the ogre strikes 10 every 1000 ms meanwhile.
    level.world.tick(500, 9);
    // Nine blows in 4500 ms take 90 of the ogre's 100. In that time the ogre strikes at 1000,
    // 2000, 3000 and 4000 ms, taking 40 and leaving the warrior 60.
    EXPECT_EQ(ogre->getHealth(), 10);
    EXPECT_EQ(level.warrior->getHealth(), 60);
    level.world.tick(500);
    EXPECT_EQ(ogre->getState(), 5);
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_RETURNING);
    EXPECT_EQ(level.warrior->getTargetEnemy(), nullptr);
    EXPECT_FALSE(level.part("timing")->isVisible());
}

TEST(WarriorNodeTest, WithoutMarkedRoadPointsAReturningWarriorPatrolsToItsHomeWithoutEndlessDraws) {
    // The world is built by hand because SWarriorLevel marks each of its road points, and this
    // case needs all marks at 0.
    tov::test::SEnemyWorld world(kObjects);
    world.units.setRoads({{0, 0, 0}, {100, 0, 0}, {200, 100, 0}}, {{0, 1}, {1, 2}});
    world.startLevel();
    CLogCapture quiet;
    CWarriorNode* warrior = world.addWarrior();
    ASSERT_TRUE(world.tickUntil([&] { return warrior->getState() == CWarriorNode::STATE_RETURNING; }));
    ASSERT_TRUE(world.tickUntil([&] { return warrior->getState() == CWarriorNode::STATE_PATROLLING; }));
    EXPECT_EQ(warrior->getDestinationPoint(), 0);
}

TEST(WarriorNodeTest, ASentWarriorGuardsItsObjectUntilTheObjectHasNoStageThenWalksHome) {
    SWarriorLevel level;
    CLogCapture quiet;
    CUniversalObjectNode* post = level.world.units.objects.setUp(objectDesc("post", {}, 300, 100));
    level.world.units.humans->sendNearestWarrior(post, false);
    ASSERT_EQ(level.warrior->getState(), CWarriorNode::STATE_TO_OBJECT);
    EXPECT_EQ(level.warrior->getAnimationPrefix(), CString("fast_"));
    ASSERT_TRUE(
        level.world.tickUntil([&] { return level.warrior->getState() == CWarriorNode::STATE_GUARDING; }));
    // The arrival fills the one place that "watch" asks for, so the object has moved on to "fight"
    // by the time the warrior guards it.
    EXPECT_EQ(post->getStageName(), CString("fight"));
    EXPECT_EQ(level.warrior->getAnimationPrefix(), CString("work_"));
    level.world.tick(1000, 5);
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_GUARDING);

    // "fight" is the last stage of "post", so ending it leaves stage index -1. The guard notices
    // on its next tick and lets go of the object.
    post->finishStage(nullptr);
    ASSERT_EQ(post->getStageIndex(), -1);
    level.world.tick(30);
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_RETURNING);
    EXPECT_EQ(level.warrior->getTargetObject(), nullptr);
    EXPECT_EQ(level.warrior->getDestinationPoint(), 0);
}

TEST(WarriorNodeTest, APatrolMeetingADangerousObjectTurnsHomeAndForgetsItThere) {
    SWarriorLevel level;
    CLogCapture quiet;
    CUniversalObjectNode* rock = level.world.units.objects.setUp(
        objectDesc("rock",
                   {tov::test::partDesc("SpriteNode", "image", -1000, -1000, 0,
                                        {{"vector3d", "Bounds", "5000;5000;0"}})},
                   200, 100));
    // Brings the rock's absolute position up to date before the first tick, as the contact check
    // depends on where it stands.
    rock->callUpdateAbsoluteTransform();
    level.world.tick(30, 2);
    EXPECT_EQ(level.warrior->getState(), CWarriorNode::STATE_RETURNING);
    // The whole way home lies inside the rock, so the warrior has to remember it as already met.
    // Reaching home clears the memory.
    EXPECT_EQ(level.warrior->getIgnoredObject(), rock);
    EXPECT_EQ(level.warrior->getDestinationPoint(), 0);
    EXPECT_FLOAT_EQ(level.warrior->getSpeed(), 1.5f);
    ASSERT_TRUE(
        level.world.tickUntil([&] { return level.warrior->getState() == CWarriorNode::STATE_PATROLLING; }));
    EXPECT_EQ(level.warrior->getIgnoredObject(), nullptr);
}
