// The walker of the road graph: direction names, depth from the layer marks, walks and re-routing.
#include "game/units/PeopleNode.h"
#include "game/level/GraphMov.h"

#include "tests/support/ControlSupport.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GGraphMov;
using game::GPeopleNode;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::test::CLogCapture;
using tov::test::RoadEdge;

namespace {

// Drives a GPeopleNode over small road graphs, written as XML and loaded through GGraphMov, and
// checks where it stands as it is updated. A test sets speed, offsets and home point first, then
// calls walkPath, which takes the first step itself, then update until it answers false. goToPoint
// plans a new route from wherever the walker is, or from its home when it has not walked yet.
// Positions are graph coordinates minus the path offset; their z is a depth, while the z of a
// graph point is its layer mark.
CRefHolder<GGraphMov> roads(const std::vector<CVector3d>& points, const std::vector<RoadEdge>& edges) {
    return tov::test::loadedFromXml(tov::test::writeRoads(points, edges), &GGraphMov::loadRoads);
}

// A walker with a "worker" probe part, under no parent.
struct SWalker {
    // The capture lives until the constructor returns, so anything logged while the node is built
    // stays out of the output. node has to be set before the probe is made, because the probe is
    // created on it.
    SWalker() {
        CLogCapture quiet;
        node.set(new GPeopleNode(tov::content::CCreationParams(), nullptr, nullptr));
        part = tov::test::CStateProbe::create(node.get(), "worker");
    }

    // Updates until the walk is over; the number of updates that answered true (at most limit).
    int walkToEnd(int limit = 10000) {
        // The update that answers false is not counted, although it has been made. The count is
        // tested before update, so at limit no further call happens, and a walk that does not end
        // shows as a result equal to limit instead of a hang.
        int walking = 0;
        while (walking < limit && node->update(30)) {
            ++walking;
        }
        return walking;
    }

    CRefHolder<GPeopleNode> node;
    tov::test::CStateProbe* part = nullptr;
};

} // namespace

TEST(PeopleNodeTest, DirectionNamesFollowTheLongerDistanceUnlessTheShorterIsMoreThanHalfOfIt) {
    struct Case {
        float dx, dy;
        const char* name;
    };
    // y grows downwards, so a negative dy means top. The pair 10, -5 stays "right" because 5 is
    // not more than half of 10, while 10, -6 gives "right_top". With no distance at all the answer
    // is "bottom".
    const Case cases[] = {
        {10, 0, "right"},         {-10, 0, "left"},        {0, -10, "top"},         {0, 10, "bottom"},
        {0, 0, "bottom"},         {10, -10, "right_top"},  {-10, -10, "left_top"},  {-10, 10, "left_bottom"},
        {10, 10, "right_bottom"}, {10, -5, "right"},       {5, -10, "top"},         {-10, -5, "left"},
        {-5, 10, "bottom"},       {10, 5, "right"},        {5, 10, "bottom"},       {-5, -10, "top"},
        {10, -6, "right_top"},    {-6, 10, "left_bottom"}, {10, 6, "right_bottom"}, {-10, 6, "left_bottom"},
    };
    SWalker walker;
    walker.node->setPathOffset(CVector3d(100, 200, 7));
    walker.node->setStandPosition(CVector3d(5, 5, 0));
    for (const Case& c : cases) {
        EXPECT_STREQ(GPeopleNode::getDirectionName(c.dx, c.dy), c.name) << c.dx << ", " << c.dy;
        // The walker's own place is its position plus the path offset, whose depth is 0.
        walker.node->faceTowards(CVector3d(105 + c.dx, 205 + c.dy, 99));
        EXPECT_EQ(std::string(walker.node->getDirection().c_str()), c.name) << c.dx << ", " << c.dy;
    }
    // Turning changes the direction without starting an animation, so the probe has recorded
    // nothing after twenty turns.
    EXPECT_TRUE(walker.part->shown.empty());
}

TEST(PeopleNodeTest, DepthComesFromTheLayerMarksOfTheSegmentsEnds) {
    // 0 -> 1 marked 1 at both ends, 1 -> 2 mixed, 2 -> 3 marked 0 at both ends, 3 -> 4 mixed.
    CRefHolder<GGraphMov> graph = roads({{0, 0, 1}, {100, 0, 1}, {100, 100, 0}, {200, 100, 0}, {200, 200, 1}},
                                        {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    SWalker walker;
    walker.node->setPathOffset(CVector3d(0, 50, 0));
    walker.node->setSpeed(10.0f);
    walker.node->walkPath(0, 4, graph.get(), CVector3d());
    EXPECT_FLOAT_EQ(walker.node->getPosition().z, 10.0f) << "both ends 1";
    // Point 0 lies at y 0 and the path offset of 50 is subtracted from it, hence -50.
    EXPECT_EQ(walker.node->getPosition(), CVector3d(20, -50, 10));

    // Along 1 -> 2 the depth follows the height on the screen.
    while (walker.node->getPosition().x < 100.0f || walker.node->getPosition().y < -30.0f) {
        // The assertion leaves the test once the walk is over, which keeps the loop from spinning
        // forever if the walker stops short of the awaited place.
        ASSERT_TRUE(walker.node->update(30));
    }
    const CVector3d mixed = walker.node->getPosition();
    // Adding the offset of 50 turns y back into the height in the graph. At height 20 the depth
    // would be 20 / 10 + 80 = 82, and it grows as the walker comes lower on the screen.
    EXPECT_FLOAT_EQ(mixed.z, (mixed.y + 50.0f) / 10.0f + 80.0f);

    // A new segment starts one unit into it.
    while (walker.node->getPosition().y < 50.0f) {
        ASSERT_TRUE(walker.node->update(30));
    }
    EXPECT_EQ(walker.node->getPosition(), CVector3d(101, 50, 101));
    // Both ends 0: the walker leaves 2 -> 3 at its next step and stands one unit into 3 -> 4.
    ASSERT_TRUE(walker.node->update(30));
    const CVector3d crossed = walker.node->getPosition();
    EXPECT_EQ(crossed.x, 200.0f) << "2 -> 3 has no visible step";
    EXPECT_EQ(crossed.y, 51.0f);
    // Height 101 gives a depth of 101.01: here a unit of height adds a hundredth, against a tenth
    // on 1 -> 2.
    EXPECT_FLOAT_EQ(crossed.z, (51.0f + 50.0f) / 100.0f + 100.0f);
}

TEST(PeopleNodeTest, TheUpdateThatEndsAWalkAnswersTrueAndTheNextFalse) {
    CRefHolder<GGraphMov> graph = roads({{0, 0, 1}, {100, 0, 1}}, {{0, 1}});
    SWalker walker;
    walker.node->setSpeed(10.0f);
    walker.node->setAnimationPrefix("fast_");
    walker.node->walkPath(0, 1, graph.get(), CVector3d());
    EXPECT_TRUE(walker.node->isMoving());
    // The animation name is the prefix followed by the direction name, so the prefix has to be set
    // before walkPath. The single entry shows that the first step did not start the animation
    // twice.
    EXPECT_EQ(walker.part->shown, std::vector<std::string>{"fast_right"});
    EXPECT_EQ(walker.node->getPosition(), CVector3d(20, 0, 10)) << "one step at once, one unit per speed";
    // Progress 30 .. 100: the eighth update reaches the end and still answers true.
    EXPECT_EQ(walker.walkToEnd(), 8);
    EXPECT_FALSE(walker.node->isMoving());
    // Eight steps of 10 from x 20 end exactly on point 1.
    EXPECT_EQ(walker.node->getPosition(), CVector3d(100, 0, 10));
    EXPECT_FALSE(walker.node->update(30));
    EXPECT_EQ(walker.node->getDestinationPoint(), 1);
    EXPECT_EQ(walker.node->getCurrentPathPoint(graph.get()), 1);
}

TEST(PeopleNodeTest, AWalkerReRoutedMidSegmentGoesOnForwardOnlyWhenTheNewRoutePassesThePointAhead) {
    // A (0) - B (1) - C (2) - D (3) in a row.
    CRefHolder<GGraphMov> graph =
        roads({{0, 0, 1}, {100, 0, 1}, {200, 0, 1}, {300, 0, 1}}, {{0, 1}, {1, 2}, {2, 3}});
    struct Case {
        int32_t destination;
        CVector3d firstTurn;
        const char* name;
    };
    // Both routes are planned from point 1, the start of the segment being walked. Towards 3 the
    // way is 1, 2, 3 and passes the point ahead, so 1 is dropped and x 200 comes first. Towards 0
    // it is 1, 0, so x 100 stays as the first turn.
    const Case cases[] = {
        {3, CVector3d(200, 0, 1), "on through the point ahead"},
        {0, CVector3d(100, 0, 1), "back to the segment's start"},
    };
    for (const Case& c : cases) {
        SWalker walker;
        walker.node->setHomePoint(3);
        walker.node->setSpeed(10.0f);
        walker.node->walkPath(0, 3, graph.get(), CVector3d());
        while (walker.node->getPosition().x < 150.0f) {
            ASSERT_TRUE(walker.node->update(30)) << c.name;
        }
        const CVector3d here = walker.node->getPosition();
        walker.node->goToPoint(c.destination, graph.get(), CVector3d());
        const auto& route = walker.node->getRoute();
        ASSERT_GE(route.size(), 2u) << c.name;
        // The route begins at the walker's own place, depth included, so the walker does not jump.
        // The points after it carry the graph's mark in z instead.
        EXPECT_EQ(route[0], here) << c.name;
        EXPECT_EQ(route[1], c.firstTurn) << c.name;
        EXPECT_EQ(walker.node->getFromPoint(), 1) << c.name;
    }
}

TEST(PeopleNodeTest, AWalkerThatNeverWalkedStartsFromItsHomeStandPlace) {
    CRefHolder<GGraphMov> graph =
        roads({{0, 0, 1}, {100, 0, 1}, {200, 0, 1}, {300, 0, 1}}, {{0, 1}, {1, 2}, {2, 3}});
    SWalker walker;
    walker.node->setPathOffset(CVector3d(10, 0, 0));
    walker.node->setHomePoint(1);
    walker.node->setTargetOffset(CVector3d(5, 7, 0));
    CLogCapture log;
    walker.node->goToPoint(3, graph.get(), CVector3d());
    // With no earlier walk to continue from, from_ is the home point.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"INF: continue to_ 3 from_ 1"});
    const auto& route = walker.node->getRoute();
    // The home point itself is left out: the walker stands beside it.
    ASSERT_EQ(route.size(), 3u);
    // The stand place is the home point less the path offset plus the target offset: 100 - 10 + 5
    // = 95 and 0 - 0 + 7 = 7. It needs the old target offset, so it has to be worked out before
    // goToPoint stores the new one.
    EXPECT_EQ(route[0], CVector3d(95, 7, 1));
    EXPECT_EQ(route[1], CVector3d(190, 0, 1));
    EXPECT_EQ(route[2], CVector3d(290, 0, 1));
    EXPECT_EQ(walker.node->getTargetOffset(), CVector3d()) << "the new offset";
}

TEST(PeopleNodeTest, AWalkerSentToThePointItStandsOnWalksATwoPointRouteToItsStandPlace) {
    CRefHolder<GGraphMov> graph = roads({{0, 0, 1}, {100, 0, 1}, {200, 0, 1}}, {{0, 1}, {1, 2}});
    SWalker walker;
    walker.node->setSpeed(10.0f);
    walker.node->walkPath(0, 1, graph.get(), CVector3d());
    // The walk has to be over here, so that goToPoint finds the walker on point 1 and not within a
    // segment.
    walker.walkToEnd();
    walker.node->goToPoint(1, graph.get(), CVector3d(3, 4, 9));
    const auto& route = walker.node->getRoute();
    ASSERT_EQ(route.size(), 2u);
    EXPECT_EQ(route[0], CVector3d(100, 0, 10));
    // x and y are 100 + 3 and 0 + 4, while z is the graph's mark 1: the 9 given as the offset's z
    // takes no part.
    EXPECT_EQ(route[1], CVector3d(103, 4, 1));
    EXPECT_EQ(walker.node->getTargetOffset(), CVector3d(3, 4, 0));
}

TEST(PeopleNodeTest, RoutesThatCannotBeWalkedEndCleanly) {
    // Points 0 and 1 share their place; 4 is linked to nothing.
    CRefHolder<GGraphMov> graph =
        roads({{0, 0, 1}, {0, 0, 1}, {100, 0, 1}, {200, 0, 1}, {500, 500, 1}}, {{0, 1}, {1, 2}, {2, 3}});
    struct Case {
        const char* name;
        int32_t from, to;
        int32_t walkingUpdates;
        CVector3d end;
    };
    // The first case takes nine updates, one more than a single segment of 100 units at this
    // speed. A zero-length route is finished inside walkPath, which still sets the depth to 10;
    // without a route the walker is not placed at all and its depth stays 0.
    const Case cases[] = {
        {"a zero-length segment is passed", 0, 2, 9, CVector3d(100, 0, 10)},
        {"a zero-length route ends at its end point", 0, 1, 0, CVector3d(0, 0, 10)},
        {"no route at all", 0, 4, 0, CVector3d(0, 0, 0)},
        {"a point outside the graph", 0, 9, 0, CVector3d(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SWalker walker;
        walker.node->setSpeed(10.0f);
        walker.node->walkPath(c.from, c.to, graph.get(), CVector3d());
        EXPECT_EQ(walker.walkToEnd(100), c.walkingUpdates) << c.name;
        EXPECT_EQ(walker.node->getPosition(), c.end) << c.name;
        EXPECT_FALSE(walker.node->update(30)) << c.name;
    }
}

TEST(PeopleNodeTest, AReRoutingThatLeavesOnePointEndsTheWalkAtOnceAsArrived) {
    // Walking 0 -> 2 through home point 1 and sent on to 2 from the segment 1 -> 2: both the point
    // behind and the home point leave the route, which keeps only the walker's own place.
    CRefHolder<GGraphMov> graph = roads({{0, 0, 1}, {100, 0, 1}, {200, 0, 1}}, {{0, 1}, {1, 2}});
    SWalker walker;
    walker.node->setHomePoint(1);
    walker.node->setSpeed(10.0f);
    walker.node->walkPath(0, 2, graph.get(), CVector3d());
    while (walker.node->getPosition().x < 150.0f) {
        ASSERT_TRUE(walker.node->update(30));
    }
    const CVector3d here = walker.node->getPosition();
    {
        CLogCapture quiet;
        walker.node->goToPoint(2, graph.get(), CVector3d());
    }
    ASSERT_EQ(walker.node->getRoute().size(), 1u);
    EXPECT_FALSE(walker.node->isMoving());
    EXPECT_FALSE(walker.node->update(30));
    // The walk ends where the walker is; it is not moved on to point 2.
    EXPECT_EQ(walker.node->getPosition(), here);
    // Nothing is left ahead on a route of one point, and the answer is 0 although the walker
    // stands between 1 and 2.
    EXPECT_EQ(walker.node->getNextPathPoint(graph.get()), 0);
}
