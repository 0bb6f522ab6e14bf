// The weather tower: its kind from its template, the lock, the charge of its clouds, the cloud
// spot, the arrow that points at it, and how towers recall and re-arm the clouds of their kind.

#include "game/objects/WeatherTowerNode.h"

#include "engine/gui/SpriteNode.h"
#include "game/level/GraphMov.h"
#include "game/objects/WeatherNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/SoundSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::GWeatherNode;
using game::GWeatherTowerNode;
using tov::core::CName;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::test::partDesc;
using tov::test::probeDesc;
using tov::test::SLevelObjectWorld;
using tov::test::SSceneNodeDesc;
using tov::test::takeShown;
using Calls = std::vector<std::string>;

// The altar templates of every kind ("altar_sun" ...): "anim", "timing" (a bar), "dust"; with
// paused, a "pause" part too. The play scene makes real clouds under the level node.
struct STowerWorld {
    // Each kind gets a template under its own name, so a tower's TemplateName picks its kind.
    // "Altar_sun" differs from "altar_sun" in case alone and stands for a name that loads but
    // matches no kind.
    explicit STowerWorld(bool paused = false) {
        for (const char* name :
             {"altar_sun", "altar_rain", "altar_snow", "altar_wind", "altar_lightning", "Altar_sun"}) {
            std::vector<SSceneNodeDesc> parts = {
                probeDesc("anim"),
                SSceneNodeDesc("ControlNode", "timing",
                               {{"string", "TemplateName", "bar"}, {"bool", "Visible", "false"}}),
                probeDesc("dust")};
            // The "pause" part alone makes a tower start locked; the other parts are the same in
            // both variants.
            if (paused) {
                parts.push_back(probeDesc("pause"));
            }
            world.addTemplate(SSceneNodeDesc("BaseNode", name, {}, parts));
        }
        world.setInterface(SSceneNodeDesc("BaseNode", "interface", {}, {probeDesc("arrow_top")}));
        // The lambda keeps a pointer to this fixture, so an STowerWorld has to stay where it was
        // built and must not be copied or moved. Clouds the tower asks for come from the same
        // world.cloud() that tests call to make a cloud no tower owns.
        world.scene.makeCloud = [this](int32_t kind) { return world.cloud(kind); };
    }

    // A tower of template at (x, y), attached to the scene; borrowed.
    GWeatherTowerNode* tower(const char* templateName, float x = 500, float y = 300) {
        // The cast gives null when the load yields no tower. The null is handed on, so the
        // caller's ASSERT_NE reports it rather than the setup below crashing.
        GWeatherTowerNode* made = dynamic_cast<GWeatherTowerNode*>(world.load(partDesc(
            "GWeatherTowerNode", "weathertower1", x, y, 0, {{"string", "TemplateName", templateName}})));
        if (made != nullptr) {
            // The cloud spot and the arrow are worked out from where the tower stands in absolute
            // terms, so the transform is brought up to date before the tower joins the scene.
            made->callUpdateAbsoluteTransform();
            made->attachToScene(&world.scene);
        }
        return made;
    }

    SLevelObjectWorld world;
};

// Tests call straight into the result, so ask just for parts the fixture's template has: "anim",
// "timing", "dust" and, when paused, "pause".
CBaseNode* part(const GWeatherTowerNode* tower, const char* name) {
    return tower->getTemplateRoot()->findChildByName(CName(name), 1);
}

// Updates tower times times by ms.
void updateTimes(GWeatherTowerNode* tower, int times, uint32_t ms) {
    for (int i = 0; i < times; ++i) {
        tower->update(ms);
    }
}

// Names are compared whole and by case: "Altar_sun" has a template but gives kind 0, and "altar",
// for which the fixture adds no template, still makes a tower of kind 0. The charge defaults, 5000
// at rate 1, hold for each of these names.
TEST(WeatherTowerTest, TheTemplateNameGivesTheKindExactly) {
    struct Case {
        const char* templateName;
        int32_t kind;
    };
    const Case cases[] = {{"altar_sun", game::WEATHER_SUN},
                          {"altar_rain", game::WEATHER_RAIN},
                          {"altar_snow", game::WEATHER_SNOW},
                          {"altar_wind", game::WEATHER_WIND},
                          {"altar_lightning", game::WEATHER_LIGHTNING},
                          {"Altar_sun", 0},
                          {"altar", 0}};
    STowerWorld world;
    for (const Case& c : cases) {
        GWeatherTowerNode* tower = world.tower(c.templateName);
        ASSERT_NE(tower, nullptr) << c.templateName;
        EXPECT_EQ(tower->getWeatherType(), c.kind) << c.templateName;
        EXPECT_FALSE(tower->isLocked()) << c.templateName;
        EXPECT_EQ(tower->getChargeTime(), 5000) << c.templateName;
        EXPECT_EQ(tower->getChargeRate(), 1) << c.templateName;
    }
    // "Altar_sun" charges a cloud of no kind.
    GWeatherTowerNode* odd = world.tower("Altar_sun");
    // Taking the calls also empties the record, so the comparison after the update sees that
    // update's call and nothing from loading the towers.
    world.world.takeCalls();
    odd->update(15);
    EXPECT_EQ(world.world.takeCalls(), (Calls{"createWeatherNode 0"}));
    EXPECT_TRUE(part(odd, "anim")->isVisible()) << "the charge shows";
}

TEST(WeatherTowerTest, APauseLocksTheTowerUntilItIsUnlockedAndTheNextUpdateStartsTheCloud) {
    STowerWorld world(true);
    GWeatherTowerNode* tower = world.tower("altar_rain");
    ASSERT_NE(tower, nullptr);
    EXPECT_TRUE(tower->isLocked());
    EXPECT_FALSE(part(tower, "anim")->isVisible());
    world.world.takeCalls();
    // Ten updates would put 150 ms on an unlocked tower's charge; here they must neither make a
    // cloud nor leave a call behind.
    updateTimes(tower, 10, 15);
    EXPECT_EQ(tower->getCloud(), nullptr);
    EXPECT_EQ(world.world.takeCalls(), Calls{});

    tower->setLocked(false);
    EXPECT_EQ(tower->getCloud(), nullptr) << "unlocking starts nothing yet";
    // Creation waits for an update: this single call makes the cloud, sets the progress to 1 and
    // adds its own 15 ms, which gives the 16 checked below.
    tower->update(15);
    GWeatherNode* cloud = tower->getCloud();
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(world.world.takeCalls(), (Calls{"createWeatherNode 1"}));
    EXPECT_EQ(cloud->getWeatherType(), game::WEATHER_RAIN);
    EXPECT_EQ(tower->getChargeProgress(), 16u) << "the first charge step comes in the same update";
    EXPECT_FALSE(tower->needsCloud());
    // While it charges, the cloud already exists and stands at its spot, but it is neither active
    // nor open to hits. Both change when the charge is full.
    EXPECT_FALSE(cloud->isActive());
    EXPECT_FALSE(cloud->getCanBeHit());
    // The tower stands at (500, 300) and the rain shift is (-3, -48), hence (497, 252); the depth
    // is 2000.
    EXPECT_EQ(cloud->getPosition(), CVector3d(497, 252, 2000)) << "the rain spot, in front of the tower";
    EXPECT_TRUE(part(tower, "anim")->isVisible());
    EXPECT_TRUE(part(tower, "timing")->isVisible());
    tower->update(15);
    EXPECT_EQ(world.world.takeCalls(), Calls{}) << "one first cloud";
}

// Progress starts at 1 and grows by 15 an update, so after n updates it is 15n + 1. That gives
// 4996 at 333, still below 5000, and 5011 at 334, which completes the charge.
TEST(WeatherTowerTest, AtFifteenMsAnUpdateTheCloudIsReadyAtThe334thChargeStep) {
    tov::test::SCueDeviceWorld sounds({"Weather_Ready"});
    STowerWorld world;
    GWeatherTowerNode* tower = world.tower("altar_sun");
    ASSERT_NE(tower, nullptr);
    updateTimes(tower, 333, 15);
    GWeatherNode* cloud = tower->getCloud();
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(tower->getChargeProgress(), 4996u);
    EXPECT_FALSE(cloud->isActive()) << "still charging";
    // The cloud grows with the charge: its scale is progress over charge time, 4996 / 5000, just
    // short of full size. The timing bar follows the same fraction of its 80 units of width.
    EXPECT_FLOAT_EQ(cloud->getScale().x, 4996.0f / 5000.0f);
    EXPECT_FLOAT_EQ(tower->getTimingBar()->getBoundsRef().x, 80.0f * 4996.0f / 5000.0f);
    EXPECT_EQ(sounds.playingCount("Weather_Ready"), 0);
    // Clears what the dust has shown so far, so the "work" found after the next update must come
    // from the charge completing.
    takeShown(part(tower, "dust"));

    tower->update(15);
    // A full charge resets the progress to 0 instead of carrying the surplus 11 over. The bar and
    // the "anim" part go away in the same update, and the ready sound plays once.
    EXPECT_EQ(tower->getChargeProgress(), 0u) << "5011 reached the charge";
    EXPECT_TRUE(cloud->isActive());
    EXPECT_TRUE(cloud->getCanBeHit());
    EXPECT_TRUE(cloud->isParked());
    EXPECT_EQ(cloud->getScale(), CVector3d(1, 1, 1));
    EXPECT_EQ(sounds.playingCount("Weather_Ready"), 1);
    EXPECT_FALSE(part(tower, "timing")->isVisible());
    EXPECT_FALSE(part(tower, "anim")->isVisible());
    EXPECT_EQ(takeShown(part(tower, "dust")), "work");
    // One more update checks that a ready cloud is left alone; if charging went on, the scale
    // would drop back to a small fraction.
    tower->update(15);
    EXPECT_EQ(cloud->getScale(), CVector3d(1, 1, 1)) << "a ready cloud no longer charges";
}

// Rate and factor both multiply the step, so either one at 2 turns 15 ms into 30. From the
// starting 1, 166 updates give 166 * 30 + 1 = 4981 and the 167th reaches 5011.
TEST(WeatherTowerTest, TheChargeRateAndTheLevelsTowerTimeFactorEachHalveTheCharge) {
    struct Case {
        const char* label;
        int32_t rate;
        int32_t factor;
    };
    const Case cases[] = {{"charge rate 2", 2, 1}, {"tower time factor 2", 1, 2}};
    for (const Case& c : cases) {
        STowerWorld world;
        // The factor belongs to the level graph and is set before the tower loads, while the rate
        // is set on the tower itself through setLevel.
        world.world.graph->setTowerTimeFactor(c.factor);
        GWeatherTowerNode* tower = world.tower("altar_wind");
        ASSERT_NE(tower, nullptr) << c.label;
        tower->setLevel(c.rate);
        EXPECT_EQ(tower->getChargeRate(), c.rate) << c.label;
        updateTimes(tower, 166, 15);
        EXPECT_EQ(tower->getChargeProgress(), 4981u) << c.label;
        tower->update(15);
        EXPECT_EQ(tower->getChargeProgress(), 0u) << c.label << ": ready at the 167th step";
        EXPECT_TRUE(tower->getCloud()->isActive()) << c.label;
    }
}

// The fractions of (500.7, 300.2) are dropped before the shift, giving (500, 300). The shifts are
// (-3, -45) for sun, (-3, -42) for wind and (-3, -48) for rain, lightning and snow; a tower of no
// kind is not shifted.
TEST(WeatherTowerTest, TheCloudSpotIsTheAbsolutePositionShiftedByKind) {
    struct Case {
        const char* templateName;
        int32_t x, y;
    };
    const Case cases[] = {{"altar_sun", 497, 255},  {"altar_rain", 497, 252}, {"altar_lightning", 497, 252},
                          {"altar_snow", 497, 252}, {"altar_wind", 497, 258}, {"Altar_sun", 500, 300}};
    STowerWorld world;
    for (const Case& c : cases) {
        GWeatherTowerNode* tower = world.tower(c.templateName, 500.7f, 300.2f);
        ASSERT_NE(tower, nullptr) << c.templateName;
        const tov::core::CPoint2d spot = tower->getCloudSpot();
        EXPECT_EQ(spot.x, c.x) << c.templateName;
        EXPECT_EQ(spot.y, c.y) << c.templateName;
    }
}

// A locked tower leaves the arrow untouched, with no state played and the position still at its
// default. Once unlocked, the tower at (400, 300) puts the arrow 60 units higher, at y 240, and at
// depth 4000.
TEST(WeatherTowerTest, AnUnlockedTowerShowsTheArrowAboveItself) {
    STowerWorld paused(true);
    GWeatherTowerNode* locked = paused.tower("altar_sun", 400, 300);
    ASSERT_NE(locked, nullptr);
    CBaseNode* arrow = paused.world.interfacePart("arrow_top");
    locked->showArrow();
    EXPECT_EQ(takeShown(arrow), "");
    EXPECT_EQ(arrow->getPosition(), CVector3d());

    locked->setLocked(false);
    locked->showArrow();
    EXPECT_EQ(takeShown(arrow), "micro_work");
    EXPECT_EQ(arrow->getPosition(), CVector3d(400, 240, 4000));
}

TEST(WeatherTowerTest, ARecallPutsTheCloudAtTheSpotAndParksOnlyTheTowersOwnCloud) {
    STowerWorld world;
    GWeatherTowerNode* tower = world.tower("altar_rain", 600, 400);
    ASSERT_NE(tower, nullptr);
    // This cloud comes from the world directly, so it is of the tower's kind without being the
    // tower's own.
    GWeatherNode* flying = world.world.cloud(game::WEATHER_RAIN);
    takeShown(part(tower, "dust"));
    // The recalled cloud moves to the rain spot, (600 - 3, 400 - 48) = (597, 352), and the dust
    // plays even though the tower has no cloud of its own yet.
    tower->recallCloud(flying);
    EXPECT_EQ(flying->getPosition().x, 597.0f);
    EXPECT_EQ(flying->getPosition().y, 352.0f);
    EXPECT_FALSE(flying->isParked()) << "a tower that made no cloud yet parks nothing";
    EXPECT_EQ(takeShown(part(tower, "dust")), "work");

    tower->update(15);
    GWeatherNode* own = tower->getCloud();
    ASSERT_NE(own, nullptr);
    // Unparking the tower's own cloud first makes the check below prove that the second recall
    // parks it.
    own->setParked(false);
    tower->recallCloud(flying);
    EXPECT_TRUE(own->isParked());
    EXPECT_FALSE(flying->isParked()) << "another tower's cloud flies on";
}

TEST(WeatherTowerTest, OnlyTheTowerWhoseCloudWasRemovedChargesANewOne) {
    STowerWorld world;
    GWeatherTowerNode* first = world.tower("altar_sun", 200, 300);
    GWeatherTowerNode* second = world.tower("altar_sun", 800, 300);
    ASSERT_NE(second, nullptr);
    // 400 updates are more than the 334 a charge takes; the remaining 66 leave the ready cloud and
    // its zero progress as they are.
    updateTimes(first, 400, 15);
    updateTimes(second, 400, 15);
    GWeatherNode* firstCloud = first->getCloud();
    GWeatherNode* secondCloud = second->getCloud();
    ASSERT_NE(firstCloud, nullptr);
    ASSERT_TRUE(secondCloud->isActive());

    // The scene re-arms every tower of the kind with the cloud it removes.
    first->rearm(firstCloud);
    // The second tower gets the same call with a cloud that isn't its own and has to ignore it.
    // Without that comparison one removed cloud would make every tower of the kind start again.
    second->rearm(firstCloud);
    EXPECT_NE(first->getCloud(), firstCloud);
    // Progress is 1, not 16, because rearm makes the cloud without adding an update's step.
    EXPECT_EQ(first->getChargeProgress(), 1u) << "a new cloud charges";
    EXPECT_EQ(second->getCloud(), secondCloud) << "the second tower's cloud stays ready";
    EXPECT_EQ(second->getChargeProgress(), 0u);

    // A locked tower without a cloud takes the re-arm as its first cloud and starts no second.
    STowerWorld paused(true);
    GWeatherTowerNode* locked = paused.tower("altar_sun");
    ASSERT_NE(locked, nullptr);
    // The cloud passed in is not the tower's, which has none yet. Having no cloud is enough for
    // the re-arm to count, even while locked.
    locked->rearm(paused.world.cloud(game::WEATHER_SUN));
    ASSERT_NE(locked->getCloud(), nullptr);
    EXPECT_FALSE(locked->needsCloud());
    GWeatherNode* charged = locked->getCloud();
    locked->setLocked(false);
    // Unlocking would normally make the next update create a first cloud; the pointer staying the
    // same shows that the re-arm already used up that need.
    locked->update(15);
    EXPECT_EQ(locked->getCloud(), charged);
}

} // namespace
