// The weather cloud: its name, kind and template, the screen-to-scene conversion, the flights
// with their bounces, the weather tick and the effect with its timer bar and cue.

#include "game/objects/WeatherNode.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/core/Random.h"
#include "engine/gui/SpriteNode.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/WeatherNames.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/NodeClassSupport.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using game::GWeatherNode;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CSceneManager;
using tov::scene::CSpriteNode;
using tov::scene::CTemplateCollectionNode;
using tov::test::CStateProbe;

// The names the clouds' templates go by, the empty cloud's last.
const char* const kTemplateNames[] = {"rain", "lightning", "sun", "wind", "snow", "emptyCloud"};

// Clouds under a level node of a scene manager whose collection holds a cloud template per kind:
// probes "effect", "hit", "zone" and "image", a plain "timing_empty" and a sprite "timing_full".
struct SCloudWorld {
    // Builds each template as a root with six direct parts: four probes, then the two timer nodes.
    // The members below are already constructed when this body runs, so the collection exists as a
    // parent for the roots.
    SCloudWorld() {
        // The counter outlives a single cloud and a single test, so it is reset here; without this
        // the names expected by a test would depend on which tests ran before it.
        GWeatherNode::resetNameCounter();
        for (const char* name : kTemplateNames) {
            CBaseNode* root = new CBaseNode(CCreationParams(), collection.get(), nullptr);
            root->setName(CName(name));
            // The creating reference is given up at once, and the parent collection keeps the root
            // alive. That is why root can still be used below, and why no release follows at the
            // end of the loop.
            root->release();
            for (const char* part : {"effect", "hit", "zone", "image"}) {
                // Only "hit" starts hidden, so a highlight has something to change: the flag test
                // sees it become visible and then hidden again.
                CStateProbe::create(root, part)->setVisible(std::string(part) != "hit");
            }
            CBaseNode* empty = new CBaseNode(CCreationParams(), root, nullptr);
            empty->setName(CName("timing_empty"));
            empty->setVisible(false);
            empty->release();
            CSpriteNode* full = new CSpriteNode(CCreationParams(), root, nullptr);
            full->setName(CName("timing_full"));
            full->setVisible(false);
            full->release();
            // Registered once all parts hang under the root, so the template is complete before a
            // cloud can ask for it.
            collection->addTemplate(root);
        }
        // Must happen before the first cloud is made, since a cloud already has its template parts
        // when its constructor returns.
        manager->setTemplateCollection(collection.get());
    }

    // A new cloud of kind under the level node, which holds it.
    GWeatherNode* cloud(int32_t kind) {
        GWeatherNode* made = new GWeatherNode(CCreationParams(), level.get(), manager.get(), kind);
        // Leaves the level node as the cloud's owner. The returned pointer is borrowed and dangles
        // once the cloud is taken out of the level, unless the caller adds a reference.
        made->release();
        return made;
    }

    // Declaration order matters: level is constructed with this manager, so the manager must come
    // first. Destruction runs the other way round, and the level with its clouds goes before the
    // manager they were built with.
    CRefHolder<CSceneManager> manager{new CSceneManager(CCreationParams(), nullptr, nullptr)};
    CRefHolder<CTemplateCollectionNode> collection{
        new CTemplateCollectionNode(CCreationParams(), nullptr, nullptr)};
    CRefHolder<CBaseNode> level{new CBaseNode(CCreationParams(), nullptr, manager.get())};
};

// The cloud's template part named name, borrowed; null when none.
CBaseNode* part(const GWeatherNode* cloud, const char* name) {
    // The root is tested first because a cloud can lack a template altogether; callers then get
    // null instead of a crash.
    return cloud->getTemplateRoot() != nullptr ? cloud->getTemplateRoot()->findChildByName(CName(name), 1)
                                               : nullptr;
}

// The states a probe part was asked for since the template was applied, separated by spaces.
std::string shownOn(const GWeatherNode* cloud, const char* name) {
    // A dynamic_cast of null, or of a part that is not a probe, gives null. Such a part reads as
    // an empty string below, the same as a probe that was asked for nothing.
    const CStateProbe* probe = dynamic_cast<const CStateProbe*>(part(cloud, name));
    std::string states;
    for (const std::string& state : probe != nullptr ? probe->shown : std::vector<std::string>()) {
        // The separator goes in front of every state but the first, so "work" followed by
        // "default" gives "work default" with no trailing space. Order and repeats are kept, which
        // lets one comparison check the whole sequence.
        states += (states.empty() ? "" : " ") + state;
    }
    return states;
}

// Empties the record of the two probes whose states the tests compare, so that shownOn reports
// just what the calls under test asked for. Call it after the cloud is made and before the first
// of those calls; missing parts are skipped.
void forgetShownStates(GWeatherNode* cloud) {
    for (const char* name : {"effect", "hit"}) {
        if (CStateProbe* probe = dynamic_cast<CStateProbe*>(part(cloud, name))) {
            probe->shown.clear();
        }
    }
}

TEST(WeatherNodeTest, CloudsAreNamedInOrderAndTakeTheTemplateOfTheirKind) {
    SCloudWorld world;
    struct Case {
        int32_t kind;
        const char* name;
        const char* templateName;
    };
    // The number in the name counts clouds made, whatever their kind. The last three kinds have no
    // template of their own and fall back to the empty cloud, yet getWeatherType still returns the
    // kind as it was passed in, 7 included.
    const Case cases[] = {{game::WEATHER_RAIN, "weather0", "rain"},
                          {game::WEATHER_LIGHTNING, "weather1", "lightning"},
                          {game::WEATHER_SUN, "weather2", "sun"},
                          {game::WEATHER_WIND, "weather3", "wind"},
                          {game::WEATHER_SNOW, "weather4", "snow"},
                          {0, "weather5", "emptyCloud"},
                          {7, "weather6", "emptyCloud"},
                          {game::WEATHER_NONE, "weather7", "emptyCloud"}};
    for (const Case& c : cases) {
        GWeatherNode* cloud = world.cloud(c.kind);
        EXPECT_EQ(cloud->getName().getString(), c.name) << "kind " << c.kind;
        EXPECT_EQ(cloud->getNodeName(), cloud->getName());
        EXPECT_EQ(cloud->getWeatherType(), c.kind);
        EXPECT_EQ(cloud->getTemplateName().getString(), c.templateName) << "kind " << c.kind;
        ASSERT_NE(cloud->getTemplateRoot(), nullptr);
        // Six is the four probes plus "timing_empty" and "timing_full" from SCloudWorld; adding a
        // part there means changing this count.
        EXPECT_EQ(cloud->getTemplateRoot()->getChildCount(), 6u) << "the template's parts, kind " << c.kind;
        EXPECT_EQ(cloud->getParent(), world.level.get());
        EXPECT_TRUE(cloud->isActive());
        EXPECT_FALSE(cloud->isParked());
        EXPECT_FALSE(cloud->isFocused());
    }
    GWeatherNode::resetNameCounter();
    // The first "weather0" is still under the level at this point, so names are not checked for
    // duplicates: a reset simply makes them repeat.
    EXPECT_EQ(world.cloud(game::WEATHER_SUN)->getName().getString(), "weather0");
}

TEST(WeatherNodeTest, KindAndClassFollowTheGameClassPattern) {
    SCloudWorld world;
    GWeatherNode* cloud = world.cloud(game::WEATHER_RAIN);
    tov::test::expectNodeClass<GWeatherNode>(cloud, 1161, tov::scene::CControlNode::getStaticTypeId(),
                                             tov::scene::CSceneNode::getStaticTypeId(), u"GWeatherNode");

    // A copy is a cloud without a kind that logs its post-load line.
    tov::test::CLogCapture log;
    // The holder takes over the reference that clone returns. The capture has to exist before this
    // call, because the expected line is logged while the copy is made.
    CRefHolder<CBaseNode> copy(cloud->clone(nullptr, nullptr));
    const std::vector<std::string> lines = log.lines();
    GWeatherNode* copied = tov::castTo<GWeatherNode>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getName(), cloud->getName());
    // The kind is not carried over: a rain cloud gives a copy of kind 0, while the name and the
    // scene manager do survive, even with null passed for both arguments.
    EXPECT_EQ(copied->getWeatherType(), 0);
    EXPECT_EQ(copied->getSceneManager(), world.manager.get());
    EXPECT_EQ(tov::test::countLine(lines, "INF: ---------------update in CloudNode------------------"), 1u);
    EXPECT_TRUE(cloud->run(30));
}

TEST(WeatherNodeTest, FirstSegmentStartsAtARandomWholePointInsideTheBounds) {
    SCloudWorld world;
    const uint32_t seed = 20240611;
    // A fixed seed makes the 400 starts repeatable, and it is printed with the range checks so
    // that a failure can be reproduced.
    tov::getEngineServices()->getRandom()->seed(seed);
    // The extremes begin far outside the range on the wrong side, so the first cloud replaces
    // both.
    float lowestX = 1e9f;
    float highestX = -1e9f;
    for (int i = 0; i < 400; ++i) {
        GWeatherNode* cloud = world.cloud(game::WEATHER_SUN);
        const CVector3d start = cloud->getSegmentStart();
        // The start range lies within the flight bounds used by the later tests, x 175 to 1184 and
        // y 70 to 690. It touches the left bound and keeps 50 units from the other three: 1184 -
        // 50 = 1134, 70 + 50 = 120 and 690 - 50 = 640.
        EXPECT_GE(start.x, 175.0f) << "seed " << seed << ", cloud " << i;
        EXPECT_LE(start.x, 1134.0f) << "seed " << seed << ", cloud " << i;
        EXPECT_GE(start.y, 120.0f) << "seed " << seed << ", cloud " << i;
        EXPECT_LE(start.y, 640.0f) << "seed " << seed << ", cloud " << i;
        EXPECT_EQ(start.x, std::trunc(start.x));
        EXPECT_EQ(start.y, std::trunc(start.y));
        EXPECT_EQ(start.z, 10.0f);
        // Unlike the start, the first end is fixed. It lies left of the bound at 175, a case that
        // the bounce test covers as well.
        EXPECT_EQ(cloud->getSegmentEnd(), CVector3d(0, 500, 10));
        EXPECT_EQ(cloud->getStep(), 1.0f);
        // The travelled distance begins at one step, not at zero, and the same holds for each
        // later flight and bounce.
        EXPECT_EQ(cloud->getTravelled(), 1.0f);
        lowestX = std::min(lowestX, start.x);
        highestX = std::max(highestX, start.x);
        // The level holds the cloud's one reference, so this destroys it and keeps the scene from
        // growing to 400 clouds. It has to be the last use of the pointer; start is a copy and
        // would stay valid.
        world.level->removeChild(cloud);
    }
    // Range checks alone would also pass for a constant start. These two demand that the draws
    // really spread towards both sides.
    EXPECT_LT(lowestX, 300.0f) << "seed " << seed;
    EXPECT_GT(highestX, 1000.0f) << "seed " << seed;
}

TEST(WeatherNodeTest, ScreenPositionTakesTheLetterboxOutAndKeepsTheDepth) {
    SCloudWorld world;
    world.manager->setScale(CVector3d(0.5f, 0.5f, 1.0f));
    world.manager->setPosition(CVector3d(100, 0, 0));
    GWeatherNode* cloud = world.cloud(game::WEATHER_RAIN);
    // Gives the cloud a depth of 7 that the conversion must leave alone, since a screen point has
    // no depth of its own.
    cloud->setPosition(CVector3d(1, 2, 7));
    cloud->setScreenPosition(300, 200);
    // The manager's position is taken off first and the result divided by its scale: (300 - 100) /
    // 0.5 = 400 for x and (200 - 0) / 0.5 = 400 for y. In the opposite order x would come out as
    // 500.
    EXPECT_EQ(cloud->getPosition(), CVector3d(400, 400, 7));

    // Fractions are cut toward zero.
    world.manager->setScale(CVector3d(0.75f, 0.75f, 1.0f));
    world.manager->setPosition(CVector3d(0, 0, 0));
    cloud->setScreenPosition(100, 100);
    // 100 / 0.75 is 133.33, stored as 133. The new scale takes effect because the conversion reads
    // the manager at the time of the call.
    EXPECT_EQ(cloud->getPosition(), CVector3d(133, 133, 7));
}

TEST(WeatherNodeTest, SelectableHighlightedAndParkedFlags) {
    SCloudWorld world;
    GWeatherNode* cloud = world.cloud(game::WEATHER_WIND);
    // Clears what was recorded while the template was applied; otherwise those states would stand
    // in front of the pair compared at the end.
    forgetShownStates(cloud);
    cloud->setSelectable(false);
    EXPECT_FALSE(cloud->isActive());
    EXPECT_FALSE(cloud->getCanBeHit());
    cloud->setSelectable(true);
    EXPECT_TRUE(cloud->getCanBeHit());

    cloud->setHighlighted(true);
    EXPECT_TRUE(part(cloud, "hit")->isVisible());
    cloud->setHighlighted(false);
    EXPECT_FALSE(part(cloud, "hit")->isVisible());
    // Highlighting asks the part for "work" and the return to normal asks for "default", in
    // addition to the visibility change.
    EXPECT_EQ(shownOn(cloud, "hit"), "work default");
}

TEST(WeatherNodeTest, TheWeatherTickFallsDueAfter2000MsOfFlightWithoutAMove) {
    SCloudWorld world;
    struct Case {
        uint32_t second;
        bool tick;
    };
    // The cases sit on both sides of the limit: 1990 + 10 reaches 2000 exactly and counts as due,
    // 1999 does not, and 2490 is well past it.
    for (const Case& c : {Case{10, true}, Case{9, false}, Case{500, true}}) {
        GWeatherNode* cloud = world.cloud(game::WEATHER_RAIN);
        cloud->setScreenPosition(600, 400);
        cloud->flyLeft();
        EXPECT_FALSE(cloud->advance(1990));
        // Taken after the first advance, which has already moved the cloud, so the checks below
        // measure the second update alone.
        const CVector3d before = cloud->getPosition();
        EXPECT_EQ(cloud->advance(c.second), c.tick) << "1990 + " << c.second;
        if (c.tick) {
            EXPECT_EQ(cloud->getPosition(), before) << "1990 + " << c.second;
            // The count restarts from zero and any surplus is dropped: at 2490 the extra 490 ms
            // are not carried into the next tick.
            EXPECT_EQ(cloud->getTickElapsed(), 0u);
        } else {
            // An ordinary update moves by one step of flyLeft, which is 2 units, however many
            // milliseconds it is given.
            EXPECT_EQ(cloud->getPosition(), before - CVector3d(2, 0, 0)) << "1990 + " << c.second;
            EXPECT_EQ(cloud->getTickElapsed(), 1999u);
        }
    }

    GWeatherNode* parked = world.cloud(game::WEATHER_SUN);
    // Builds up 700 ms before parking, so the test can tell a frozen count from one that was
    // reset.
    parked->advance(700);
    const CVector3d before = parked->getPosition();
    parked->setParked(true);
    // 5000 ms would be far past the limit, but a parked cloud neither counts time nor moves.
    EXPECT_FALSE(parked->advance(5000));
    EXPECT_EQ(parked->getTickElapsed(), 700u);
    EXPECT_EQ(parked->getPosition(), before);
}

TEST(WeatherNodeTest, ExtensionRunsToTheBoundAheadInEveryDirection) {
    SCloudWorld world;
    const GWeatherNode* cloud = world.cloud(game::WEATHER_RAIN);
    const CVector3d from(600, 400, 3);
    struct Case {
        const char* direction;
        CVector3d through;
        CVector3d expected;
    };
    // The ray from (600, 400) stops at whichever bound it meets first. Through (500, 380) it rises
    // 20 per 100 units: the left bound is 425 away, giving y = 400 - 85 = 315, whereas the top
    // would only be reached far beyond it. Through (500, 300) the top comes first, 330 up and 330
    // left, at (270, 70). Straight lines have no slope in one axis, and "nowhere" has no direction
    // at all, so it returns the starting point.
    const Case cases[] = {
        {"left-up to the top", {500, 300, 0}, {270, 70, 10}},
        {"left-up to the left", {500, 380, 0}, {175, 315, 10}},
        {"right-up to the top", {700, 300, 0}, {930, 70, 10}},
        {"right-up to the right", {700, 380, 0}, {1184, 283.2f, 10}},
        {"right-down to the bottom", {700, 500, 0}, {890, 690, 10}},
        {"right-down to the right", {700, 420, 0}, {1184, 516.8f, 10}},
        {"left-down to the bottom", {500, 500, 0}, {310, 690, 10}},
        {"left-down to the left", {500, 420, 0}, {175, 485, 10}},
        {"left", {500, 400, 0}, {175, 400, 10}},
        {"right", {700, 400, 0}, {1184, 400, 10}},
        {"up", {600, 300, 0}, {600, 70, 10}},
        {"down", {600, 500, 0}, {600, 690, 10}},
        {"nowhere", {600, 400, 0}, {600, 400, 10}},
    };
    for (const Case& c : cases) {
        const CVector3d end = cloud->extendToBounds(from, c.through);
        // The tolerance is for ends such as 283.2 that come from a slope and have no exact float
        // value.
        EXPECT_NEAR(end.x, c.expected.x, 1e-3) << c.direction;
        EXPECT_NEAR(end.y, c.expected.y, 1e-3) << c.direction;
        // The depth is exactly 10 in each case, though from has 3 and the through points 0: it is
        // set, not interpolated.
        EXPECT_EQ(end.z, 10.0f) << c.direction;
    }
}

TEST(WeatherNodeTest, BouncesMirrorTheAxisOfTheBoundMet) {
    SCloudWorld world;
    const GWeatherNode* cloud = world.cloud(game::WEATHER_RAIN);
    struct Case {
        const char* bounce;
        CVector3d start;
        CVector3d end;
        CVector3d expected;
    };
    // The expected point is where the flight ends after the bounce. In the first case the segment
    // runs 425 left and 85 up; with x mirrored it climbs 0.2 per unit across 1009 units, so y =
    // 315 - 201.8 = 113.2. In the second, y is mirrored at the top, and the remaining 95 units to
    // the left bound lead down to (175, 165).
    const Case cases[] = {
        {"left-up meets the left bound and goes on right-up",
         {600, 400, 10},
         {175, 315, 10},
         {1184, 113.2f, 10}},
        {"left-up meets the top and goes on left-down", {600, 400, 10}, {270, 70, 10}, {175, 165, 10}},
        {"right-down meets the bottom and goes on right-up", {600, 400, 10}, {890, 690, 10}, {1184, 396, 10}},
        {"rightwards meets the right bound and goes back", {175, 300, 10}, {1184, 300, 10}, {175, 300, 10}},
        {"upwards meets the top and goes back down", {600, 400, 10}, {600, 70, 10}, {600, 690, 10}},
        // The first segment of a cloud ends outside the bounds; the rule is the same.
        {"towards (0, 500) from above", {300, 200, 10}, {0, 500, 10}, {190, 690, 10}},
        {"a segment of no length", {600, 400, 10}, {600, 400, 10}, {600, 400, 10}},
    };
    for (const Case& c : cases) {
        // Works purely from the two points passed in and changes nothing in the cloud, so one
        // cloud serves all cases.
        const CVector3d next = cloud->nextBouncePoint(c.start, c.end);
        EXPECT_NEAR(next.x, c.expected.x, 1e-3) << c.bounce;
        EXPECT_NEAR(next.y, c.expected.y, 1e-3) << c.bounce;
        EXPECT_EQ(next.z, 10.0f) << c.bounce;
    }
}

TEST(WeatherNodeTest, FlightsStartFromTheScreenPointWithTheirSteps) {
    SCloudWorld world;
    struct Case {
        const char* flight;
        void (GWeatherNode::*fly)();
        CVector3d start;
        CVector3d end;
        float step;
    };
    // flyRight is the odd one: it keeps the height of the screen point but starts from the left
    // bound at 175, not from x 600. flyDownRight is the slower one, with step 1.
    const Case cases[] = {
        {"flyUpLeft", &GWeatherNode::flyUpLeft, {600, 400, 10}, {270, 70, 10}, 2},
        {"flyDownRight", &GWeatherNode::flyDownRight, {600, 400, 10}, {890, 690, 10}, 1},
        {"flyRight", &GWeatherNode::flyRight, {175, 400, 10}, {1184, 400, 10}, 2},
        {"flyLeft", &GWeatherNode::flyLeft, {600, 400, 10}, {175, 400, 10}, 2},
    };
    for (const Case& c : cases) {
        GWeatherNode* cloud = world.cloud(game::WEATHER_SUN);
        cloud->setScreenPosition(600, 400);
        (cloud->*c.fly)();
        EXPECT_EQ(cloud->getSegmentStart(), c.start) << c.flight;
        EXPECT_EQ(cloud->getSegmentEnd(), c.end) << c.flight;
        // The bounce after the current segment is worked out when the flight begins, so advance
        // already has its next end when it arrives.
        EXPECT_EQ(cloud->getNextBounce(), cloud->nextBouncePoint(c.start, c.end)) << c.flight;
        EXPECT_EQ(cloud->getStep(), c.step) << c.flight;
        EXPECT_EQ(cloud->getTravelled(), c.step) << c.flight;
    }
}

TEST(WeatherNodeTest, FlyTowardsKeepsTheLineFromTheLastStartAndNeverGoesStraightUp) {
    SCloudWorld world;
    GWeatherNode* cloud = world.cloud(game::WEATHER_RAIN);
    cloud->setScreenPosition(600, 400);
    // Leaves (600, 400) as the segment start, the point from which the next flyTowards draws its
    // line.
    cloud->flyLeft();

    // The aim (600, 300) has the start's x: it moves to 590, and the line runs on to the top.
    cloud->flyTowards(640, 340);
    EXPECT_EQ(cloud->getSegmentStart(), CVector3d(600, 300, 10));
    // The line runs from (600, 400) through (590, 300), 10 left per 100 up. The top is 330 up, so
    // x = 600 - 33 = 567. The stored start stays at the aim itself, x 600, and not at the shifted
    // 590.
    EXPECT_EQ(cloud->getSegmentEnd(), CVector3d(567, 70, 10));
    EXPECT_EQ(cloud->getStep(), 1.0f);

    // From that start through (400, 300): along the line on to the left bound.
    cloud->flyTowards(440, 340);
    EXPECT_EQ(cloud->getSegmentStart(), CVector3d(400, 300, 10));
    // The line begins at the previous start (600, 300), not at the new one. Both have y 300, so it
    // is level and ends on the left bound.
    EXPECT_EQ(cloud->getSegmentEnd(),
              cloud->extendToBounds(CVector3d(600, 300, 10), CVector3d(400, 300, 10)));
    EXPECT_EQ(cloud->getSegmentEnd(), CVector3d(175, 300, 10));
    EXPECT_EQ(cloud->getNextBounce(), CVector3d(1184, 300, 10));
}

TEST(WeatherNodeTest, AdvanceMovesStepByStepAndBouncesOnWithStepOne) {
    SCloudWorld world;
    GWeatherNode* cloud = world.cloud(game::WEATHER_WIND);
    cloud->setScreenPosition(600, 400);
    cloud->flyRight();
    // Passing 0 ms keeps the weather tick out of this test: the tick count never grows, so each
    // call is a plain move.
    EXPECT_FALSE(cloud->advance(0));
    // The travelled distance starts at 2 and grows by 2 before the position is set, so the first
    // update shows 175 + 4 = 179. The depth is set to 1000, not taken from the segment's 10.
    EXPECT_EQ(cloud->getPosition(), CVector3d(179, 400, 1000)) << "two steps of 2 from the left bound";

    // 1009 units at 2 per update: the segment's end comes at the 504th update.
    for (int i = 1; i < 504; ++i) {
        cloud->advance(0);
    }
    // The bounce shifts the points along: the old end becomes the start, the stored bounce becomes
    // the end, and a new bounce is worked out from those two.
    EXPECT_EQ(cloud->getSegmentStart(), CVector3d(1184, 400, 10));
    EXPECT_EQ(cloud->getSegmentEnd(), CVector3d(175, 400, 10));
    EXPECT_EQ(cloud->getNextBounce(), CVector3d(1184, 400, 10));
    EXPECT_EQ(cloud->getStep(), 1.0f);
    EXPECT_EQ(cloud->getTravelled(), 1.0f);
    // The position was set from the old segment before the bounce, 175 + 1010 = 1185, so a cloud
    // can overshoot the bound by up to a step for one update.
    EXPECT_EQ(cloud->getPosition(), CVector3d(1185, 400, 1000)) << "the bounce shows from the next update";
    cloud->advance(0);
    // Distance 1 from the bounce plus one step of 1 gives 1184 - 2 = 1182, which makes this a jump
    // of 3 units. From here on it is 1 unit per update.
    EXPECT_EQ(cloud->getPosition(), CVector3d(1182, 400, 1000));
    cloud->advance(0);
    EXPECT_EQ(cloud->getPosition(), CVector3d(1181, 400, 1000));

    // A segment of no length moves nothing and bounces at once.
    GWeatherNode* still = world.cloud(game::WEATHER_SUN);
    // The screen point is already on the left bound, so flyLeft gets an end equal to its start. No
    // direction can be derived from that, and the position must still come out as a real point.
    still->setScreenPosition(175, 300);
    still->flyLeft();
    EXPECT_EQ(still->getSegmentEnd(), CVector3d(175, 300, 10));
    EXPECT_FALSE(still->advance(0));
    EXPECT_EQ(still->getPosition(), CVector3d(175, 300, 1000));
    // flyLeft set a step of 2, so a step of 1 shows that the bounce took place.
    EXPECT_EQ(still->getStep(), 1.0f);
}

// Clouds of every kind in a device whose sound manager holds the three weather cues.
struct SEffectWorld {
    SEffectWorld() {
        // Three sounds are enough for all kinds, since lightning shares the rain cue and snow the
        // wind cue.
        for (const char16_t* file : {u"sounds/rain.wav", u"sounds/sun.wav", u"sounds/wind.wav"}) {
            sounds.addFile(file);
        }
        pack = sounds.loadPack(
            "<SoundPack>"
            "<SoundCue Name=\"Use_Rain\" GroupID=\"2\"><Sound Filename=\"rain.wav\"/></SoundCue>"
            "<SoundCue Name=\"Use_Sun\" GroupID=\"2\"><Sound Filename=\"sun.wav\"/></SoundCue>"
            "<SoundCue Name=\"Use_Wind\" GroupID=\"2\"><Sound Filename=\"wind.wav\"/></SoundCue>"
            "</SoundPack>",
            false);
        // The cues must be registered with the manager before an effect starts, as a cloud looks
        // its cue up there by name.
        pack->registerCues(manager());
        tov::test::setGameSoundGroups(manager());
    }

    tov::audio::CSoundManager* manager() const { return device.device->getSoundManager(); }

    // The driver comes first because both the device and the sound world are built on it. The
    // clouds are declared last and so destroyed first, while the sound manager whose cues they may
    // still hold exists.
    CRefHolder<tov::test::CFakeSoundDriver> driver{new tov::test::CFakeSoundDriver()};
    tov::test::SAudioDeviceWorld device{driver.get()};
    tov::test::SSoundWorld sounds{driver.get()};
    CRefHolder<tov::audio::CSoundPack> pack;
    SCloudWorld clouds;
};

TEST(WeatherNodeTest, TheEffectPlaysTheCueOfItsKindUntilItEnds) {
    SEffectWorld world;
    struct Case {
        int32_t kind;
        const char* cue;
    };
    // Five kinds map onto the rain and wind cues and the sun cue; a kind without an effect sound
    // of its own, such as 0, falls back to "Use_Sun" and still plays.
    const Case cases[] = {{game::WEATHER_RAIN, "Use_Rain"}, {game::WEATHER_LIGHTNING, "Use_Rain"},
                          {game::WEATHER_SUN, "Use_Sun"},   {game::WEATHER_WIND, "Use_Wind"},
                          {game::WEATHER_SNOW, "Use_Wind"}, {0, "Use_Sun"},
                          {game::WEATHER_NONE, "Use_Sun"}};
    for (const Case& c : cases) {
        GWeatherNode* cloud = world.clouds.cloud(c.kind);
        forgetShownStates(cloud);
        // Switched off on purpose, so that the active and hit checks after endEffect prove that
        // ending an effect makes the cloud selectable again.
        cloud->setSelectable(false);
        cloud->startEffect(3000);
        ASSERT_NE(cloud->getEffectCue(), nullptr) << "kind " << c.kind;
        EXPECT_EQ(cloud->getEffectCue()->getName().getString(), c.cue) << "kind " << c.kind;
        EXPECT_EQ(cloud->getEffectCue()->getState(), tov::audio::CUE_PLAYING) << "kind " << c.kind;
        EXPECT_TRUE(part(cloud, "timing_empty")->isVisible());
        EXPECT_TRUE(part(cloud, "timing_full")->isVisible());
        EXPECT_EQ(cloud->getEffectTotal(), 3000.0f);

        // The holder takes over a reference without adding one, hence the explicit addRef. It
        // keeps the cue alive after endEffect has dropped the cloud's reference, so that its final
        // state can still be read.
        CRefHolder<tov::audio::CSoundCue> cue(tov::IReferenceCounted::addRefIfNotNull(cloud->getEffectCue()));
        cloud->endEffect();
        EXPECT_EQ(cloud->getEffectCue(), nullptr);
        EXPECT_EQ(cue->getState(), tov::audio::CUE_STOPPED) << "stopped at once, kind " << c.kind;
        EXPECT_FALSE(part(cloud, "timing_empty")->isVisible());
        EXPECT_FALSE(part(cloud, "timing_full")->isVisible());
        // startEffect asks the part for "work" and endEffect for "default"; a repeated or missing
        // request would show up here.
        EXPECT_EQ(shownOn(cloud, "effect"), "work default") << "kind " << c.kind;
        EXPECT_TRUE(cloud->isActive());
        EXPECT_TRUE(cloud->getCanBeHit());
        EXPECT_EQ(cloud->getEffectTotal(), 0.0f);
        EXPECT_EQ(cloud->getEffectRemaining(), 0.0f);
    }

    // A second effect lets go of the first one's cue; the cue plays even while it plays already.
    GWeatherNode* twice = world.clouds.cloud(game::WEATHER_RAIN);
    twice->startEffect(1000);
    CRefHolder<tov::audio::CSoundCue> first(tov::IReferenceCounted::addRefIfNotNull(twice->getEffectCue()));
    twice->startEffect(1000);
    EXPECT_NE(twice->getEffectCue(), first.get());
    // A count of 3 would mean that the cloud still holds the cue it replaced. The playing list's
    // share shows that the first cue was let go but not stopped, unlike with endEffect.
    EXPECT_EQ(first->getReferenceCount(), 2) << "the test's and the playing list's";
}

TEST(WeatherNodeTest, TheTimerBarDrainsWithTheEffect) {
    SCloudWorld world;
    GWeatherNode* cloud = world.cloud(game::WEATHER_SUN);
    // This world has no sound device, so no cue is found, but the effect's timing must run all the
    // same.
    cloud->startEffect(3000);
    EXPECT_EQ(cloud->getEffectCue(), nullptr) << "no device, no sound";
    const CBaseNode* bar = part(cloud, "timing_full");
    EXPECT_FALSE(cloud->tickEffect(1500));
    // The width follows the share of time left: with 1500 of 3000 ms remaining it is half of a
    // full width of 72, so 36. The height stays at 14.
    EXPECT_EQ(bar->getBoundsRef(), CVector3d(36, 14, 0));
    // Reports true once the time left reaches zero, and it reaches exactly zero here, so the end
    // itself already counts as over.
    EXPECT_TRUE(cloud->tickEffect(1500));
    EXPECT_EQ(bar->getBoundsRef(), CVector3d(0, 14, 0));

    // An effect of no duration is over at once, with an empty bar.
    GWeatherNode* idle = world.cloud(game::WEATHER_RAIN);
    // startEffect was never called, so the total is zero and the share of time left cannot be had
    // by division. The result must still be a width of 0.
    EXPECT_TRUE(idle->tickEffect(0));
    EXPECT_EQ(part(idle, "timing_full")->getBoundsRef(), CVector3d(0, 14, 0));
}

TEST(WeatherNodeTest, ACloudWithoutTemplatePartsStillFliesAndRunsItsEffect) {
    CRefHolder<CSceneManager> manager(new CSceneManager(CCreationParams(), nullptr, nullptr));
    // There is no parent here, so this holder owns the cloud by itself. The manager has no
    // template collection either, which leaves the cloud without a template root.
    CRefHolder<GWeatherNode> cloud(
        new GWeatherNode(CCreationParams(), nullptr, manager.get(), game::WEATHER_SNOW));
    // The template name follows from the kind alone and is set even when no such template can be
    // found.
    EXPECT_EQ(cloud->getTemplateName().getString(), "snow");
    // From here to endEffect, each call would normally reach for "hit", "effect" or the timer
    // nodes, and must cope with their absence.
    cloud->setHighlighted(true);
    cloud->startEffect(100);
    EXPECT_TRUE(cloud->tickEffect(100));
    cloud->endEffect();
    cloud->setScreenPosition(700, 300);
    cloud->flyUpLeft();
    EXPECT_FALSE(cloud->advance(16));
    // Four units along the diagonal.
    EXPECT_NEAR(cloud->getPosition().x, 700 - 4 / std::sqrt(2.0f), 1e-3);
    EXPECT_NEAR(cloud->getPosition().y, 300 - 4 / std::sqrt(2.0f), 1e-3);
}

} // namespace
