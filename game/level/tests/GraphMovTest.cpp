/*
 * Checks the road graph: loading, lookup by position, block marks and, above all, paths. Tables of
 * cases pin single rules, and two seeded random tests compare paths with searches written here:
 * shortestRoads knows only how many roads a path needs, while CLevelByLevelSearch gives the exact
 * path, ties included. Graphs for the path tests are written as XML and loaded through graphOf, so
 * they pass through the loader too. Path calls take the destination first and the start second.
 */
#include "game/level/GraphMov.h"

#include "engine/io/XmlReader.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using game::GGraphMov;
using game::GLevelPoint;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::test::RoadEdge;

namespace {

// For complete XML only: a missing closing tag fails the test here, though the graph is still
// returned.
CRefHolder<GGraphMov> graphOf(const std::string& xml) {
    bool complete = false;
    CRefHolder<GGraphMov> graph = tov::test::loadedFromXml(xml, &GGraphMov::loadRoads, &complete);
    EXPECT_TRUE(complete);
    return graph;
}

// Points along the x axis, 100 apart.
std::string roads(uint32_t count, const std::vector<RoadEdge>& edges) {
    std::vector<CVector3d> points;
    for (uint32_t i = 0; i < count; ++i) {
        // Distinct positions let the path tests tell points apart by position as well as by id;
        // point 3 lies at x = 300.
        points.emplace_back(100.0f * i, 0.0f, 1.0f);
    }
    return tov::test::writeRoads(points, edges);
}

std::vector<int32_t> idsOf(const tov::core::CArray<int32_t>& path) {
    return {path.begin(), path.end()};
}

// Keeps the order and the repeats of the list. The order matters because it decides between paths
// of equal length.
std::vector<int32_t> neighboursOf(const GLevelPoint* point) {
    std::vector<int32_t> ids;
    for (const GLevelPoint* neighbour : point->getNeighbours()) {
        ids.push_back(neighbour->getId());
    }
    return ids;
}

} // namespace

TEST(GraphMovTest, LoadsPointsAndLinksRoadsBothWays) {
    // Edges name points by index, not by id. The third point has an empty ID, which reads as id 0,
    // yet the edge from 2 to 0 reaches it; that is why the first point's neighbours read 1, 0, 1,
    // where the 0 is the third point and not the first itself. A position with two numbers gets 0
    // as its third.
    CRefHolder<GGraphMov> graph = graphOf(R"(<LevelPaths>
        <pos point="10;20;1" ID="0"/>
        <pos point="x=-5.5 y=7" ID="1"/>
        <comment text="passed over"/>
        <pos point="1;2;3" ID=""/>
        <edge ID1="0" ID2="1"/>
        <edge ID1="2" ID2="0"/>
        <edge ID1="0" ID2="1"/>
        <edge ID1="0" ID2="3"/>
        <edge ID1="-1" ID2="2"/>
        </LevelPaths>)");
    ASSERT_EQ(graph->getPointCount(), 3u);
    const GLevelPoint* first = graph->getPoint(0);
    const GLevelPoint* second = graph->getPoint(1);
    const GLevelPoint* unnamed = graph->getPoint(2);
    EXPECT_EQ(first->getPosition(), CVector3d(10, 20, 1));
    EXPECT_EQ(second->getPosition(), CVector3d(-5.5f, 7, 0));
    EXPECT_EQ(first->getName(), tov::core::CName("0"));
    EXPECT_EQ(second->getId(), 1);
    EXPECT_TRUE(unnamed->getName().empty());
    EXPECT_EQ(unnamed->getId(), 0);
    // Listed twice, a road gives its point twice; roads naming an index not loaded are skipped.
    EXPECT_EQ(neighboursOf(first), (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(neighboursOf(second), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(neighboursOf(unnamed), (std::vector<int32_t>{0}));
    EXPECT_EQ(graph->getPoint(3), nullptr);
    EXPECT_EQ(graph->getPoint(-1), nullptr);
}

TEST(GraphMovTest, PathsFromStartToDestination) {
    const std::string line = roads(4, {{0, 1}, {1, 2}, {2, 3}});
    const std::string lineListedTwice = roads(4, {{0, 1}, {1, 2}, {1, 2}, {2, 3}, {0, 1}});
    const std::string twoLines = roads(4, {{0, 1}, {2, 3}});
    struct Case {
        const char* label;
        // A reference, so the strings must outlive the table. The named ones are locals declared
        // before it, and the temporary from roads(1, {}) is bound in brace initialization, which
        // extends its life to that of cases.
        const std::string& xml;
        std::vector<int32_t> objectBlocked;
        std::vector<int32_t> spawnBlocked;
        int32_t destination;
        int32_t start;
        std::vector<int32_t> path;
    };
    const std::string detour = tov::test::kDetourRoads;
    // Only inner points send a path around: a blocked start or destination changes nothing. When
    // no free way exists, the path found without regard to marks stands, as in the line through
    // blocked 2. A path from a point to itself goes out to a neighbour and back, so from 1 it is
    // 1, 0, 1, or 1, 2, 1 when 0 is blocked; without any road it is empty, not a single point.
    const Case cases[] = {
        {"line", line, {}, {}, 3, 0, {0, 1, 2, 3}},
        {"line backwards", line, {}, {}, 0, 3, {3, 2, 1, 0}},
        {"line with a road listed twice", lineListedTwice, {}, {}, 3, 0, {0, 1, 2, 3}},
        {"detour, nothing blocked: 2 is reached first", detour, {}, {}, 3, 0, {0, 1, 2, 3}},
        {"detour around blocked 2", detour, {2}, {}, 3, 0, {0, 1, 4, 3}},
        {"detour around a spawn point", detour, {}, {2}, 3, 0, {0, 1, 4, 3}},
        {"line through blocked 2: no way around", line, {2}, {}, 3, 0, {0, 1, 2, 3}},
        {"detour with both ways blocked keeps the first", detour, {2, 4}, {}, 3, 0, {0, 1, 2, 3}},
        {"blocked start", detour, {0}, {}, 3, 0, {0, 1, 2, 3}},
        {"blocked destination", detour, {3}, {}, 3, 0, {0, 1, 2, 3}},
        {"blocked ends and inner point", detour, {0, 2, 3}, {}, 3, 0, {0, 1, 4, 3}},
        {"to itself over its first neighbour", detour, {}, {}, 1, 1, {1, 0, 1}},
        {"to itself, first neighbour blocked", detour, {0}, {}, 1, 1, {1, 2, 1}},
        {"to itself, every neighbour blocked", detour, {0, 2, 4}, {}, 1, 1, {1, 0, 1}},
        {"disconnected", twoLines, {}, {}, 3, 0, {}},
        {"to itself without roads", roads(1, {}), {}, {}, 0, 0, {}},
        {"destination out of range", line, {}, {}, 4, 0, {}},
        {"start out of range", line, {}, {}, 3, -1, {}},
    };
    for (const Case& c : cases) {
        // Loaded anew for each case, so marks set for one do not leak into the next.
        CRefHolder<GGraphMov> graph = graphOf(c.xml);
        for (int32_t index : c.objectBlocked) {
            graph->getPoint(index)->setObjectBlocked(true);
        }
        for (int32_t index : c.spawnBlocked) {
            graph->getPoint(index)->setSpawnBlocked(true);
        }
        EXPECT_EQ(idsOf(graph->getPathIds(c.destination, c.start)), c.path) << c.label;

        std::vector<CVector3d> expected;
        // Ids equal indexes in these graphs, so an id can be passed to getPoint. For an empty path
        // the loop does nothing and getPath has to be empty as well.
        for (int32_t id : c.path) {
            expected.push_back(graph->getPoint(id)->getPosition());
        }
        const tov::core::CArray<CVector3d> positions = graph->getPath(c.destination, c.start);
        EXPECT_EQ(std::vector<CVector3d>(positions.begin(), positions.end()), expected) << c.label;
    }
}

TEST(GraphMovTest, ObjectAndSpawnMarks) {
    CRefHolder<GGraphMov> graph = graphOf(roads(1, {}));
    GLevelPoint* point = graph->getPoint(0);
    EXPECT_FALSE(point->isBlocked());
    point->setObjectBlocked(true);
    EXPECT_TRUE(point->isBlocked());
    point->setObjectBlocked(false);
    point->setSpawnBlocked(true);
    // The scene's refresh clears the object mark; the spawn mark keeps the point blocked.
    point->setObjectBlocked(false);
    EXPECT_TRUE(point->isBlocked());
    point->setSpawnBlocked(false);
    EXPECT_FALSE(point->isBlocked());
}

TEST(GraphMovTest, DeadEndsHaveFewerThanTwoNeighbours) {
    // Points 0 and 2 have one neighbour each and point 3 has none, so a point without roads counts
    // as a dead end too.
    CRefHolder<GGraphMov> graph = graphOf(roads(4, {{0, 1}, {1, 2}}));
    EXPECT_TRUE(graph->getPoint(0)->isDeadEnd());
    EXPECT_FALSE(graph->getPoint(1)->isDeadEnd());
    EXPECT_TRUE(graph->getPoint(2)->isDeadEnd());
    EXPECT_TRUE(graph->getPoint(3)->isDeadEnd());
}

TEST(GraphMovTest, PointsByPosition) {
    CRefHolder<GGraphMov> graph = graphOf(tov::test::writeRoads(
        {{0, 0, 0}, {10, 0, 0}, {0, 10.5f, 7}, {-10.9f, 0, 0}, {10, 0, 0}, {1000, 1000, 0}}, {}));
    struct Case {
        const char* label;
        CVector3d position;
        int32_t nearest;
        int32_t exact;
    };
    // The nearest search cuts distances to whole numbers, ignores the third component and gives a
    // tie to the later index. From (-8, 8) the distances 8.38 and 8.51 both become 8, so point 3
    // beats the truly closer point 2. The match compares all three components within a small
    // tolerance and takes the first hit: (10, 0, 0) matches point 1, though its equal, point 4, is
    // the nearest.
    const Case cases[] = {
        {"on point 0", {0, 0, 0}, 0, 0},
        {"on two equal points: the first matches, the later is nearest", {10, 0, 0}, 4, 1},
        {"within 1e-6 of point 1", {10.0000005f, 0, 0}, 4, 1},
        {"the third component counts for the match, not for the distance", {0, 10.5f, 0}, 2, -1},
        {"distances 8.38 to point 2 and 8.51 to point 3 truncate to a tie: the later wins",
         {-8, 8, 0},
         3,
         -1},
        {"between 0 and 3 with truncated distance 5 each", {-5.45f, 0, 0}, 3, -1},
        {"far away", {900, 900, 0}, 5, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graph->findNearestPoint(c.position), c.nearest) << c.label;
        EXPECT_EQ(graph->tryFindPointByPosition(c.position), c.exact) << c.label;
        // No match is -1 from tryFindPointByPosition but 0 from findPointByPosition, so only the
        // former can tell a miss from a hit on point 0.
        EXPECT_EQ(graph->findPointByPosition(c.position), std::max(c.exact, 0)) << c.label;
    }

    CRefHolder<GGraphMov> empty(new GGraphMov());
    // Here the 0 names no point, since the graph has none.
    EXPECT_EQ(empty->findNearestPoint(CVector3d(5, 5, 0)), 0);
    EXPECT_EQ(empty->findPointByPosition(CVector3d()), 0);
    EXPECT_EQ(empty->tryFindPointByPosition(CVector3d()), -1);
}

TEST(GraphMovTest, TruncatedOrMissingFile) {
    tov::test::CLogCapture capture;
    CRefHolder<GGraphMov> graph(new GGraphMov());
    // The closing LevelPaths tag is left out. The two points and the road before the cut stay
    // usable, and the null reader tried afterwards neither clears them nor adds a line to the log.
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(
        "<LevelPaths><pos point=\"1;2\" ID=\"0\"/><pos point=\"3;4\" ID=\"1\"/><edge ID1=\"0\" ID2=\"1\"/>"));
    EXPECT_FALSE(graph->loadRoads(reader.get()));
    EXPECT_FALSE(graph->loadRoads(nullptr));
    EXPECT_EQ(graph->getPointCount(), 2u);
    EXPECT_EQ(idsOf(graph->getPathIds(1, 0)), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"ERR: Road graph ends before its closing tag"});
}

namespace {

// Above any real count, which is at most 14 roads for the 15 points used here, yet small enough
// that two of them add up to 2097152 without overflow. A sum with an unreachable half is never
// below it, so std::min leaves the mark exact.
constexpr int32_t kUnreachable = 1 << 20;

// Shortest road counts between every pair, by Floyd-Warshall over the points allowed (the ends of
// a pair are always allowed).
std::vector<std::vector<int32_t>> shortestRoads(int32_t count, const std::vector<RoadEdge>& edges,
                                                const std::vector<bool>& allowed) {
    std::vector<std::vector<int32_t>> d(count, std::vector<int32_t>(count, kUnreachable));
    for (int32_t i = 0; i < count; ++i) {
        d[i][i] = 0;
    }
    for (const RoadEdge& e : edges) {
        // Roads run both ways. A road from a point to itself would replace the 0 set above with 1,
        // so the caller drops those.
        d[e.first][e.second] = d[e.second][e.first] = 1;
    }
    // k has to be the outermost loop: after its pass, d holds the fewest roads over the allowed
    // inner points up to k, and the next pass builds on that.
    for (int32_t k = 0; k < count; ++k) {
        // Skips k only as an inner point. Its own row and column are still filled, so a blocked
        // point can begin or end a path.
        if (!allowed[k]) {
            continue;
        }
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t j = 0; j < count; ++j) {
                d[i][j] = std::min(d[i][j], d[i][k] + d[k][j]);
            }
        }
    }
    return d;
}

} // namespace

// Against a brute-force shortest path: a path is a walk over roads from the start to the
// destination, of the fewest roads around the blocked points when such a way exists, else of the
// fewest roads at all.
TEST(GraphMovTest, PathsAreShortestAroundBlockedPointsOnRandomGraphs) {
    const uint32_t seed = 20240611;
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The engine's output is fixed by the C++ standard, and the draws use % instead of a library
    // distribution, whose results may differ between implementations. A failing round can
    // therefore be repeated from the seed.
    std::mt19937 random(seed);
    for (int round = 0; round < 60; ++round) {
        // Gives 2 to 15 points, then count to 2 * count - 1 draws of a road: for 5 points, 5 to 9.
        // Draws that join a point to itself are dropped below, so fewer roads may remain.
        const int32_t count = 2 + static_cast<int32_t>(random() % 14);
        std::vector<RoadEdge> edges;
        const int32_t roadCount = count + static_cast<int32_t>(random() % count);
        for (int32_t e = 0; e < roadCount; ++e) {
            const int32_t i = static_cast<int32_t>(random() % count);
            const int32_t j = static_cast<int32_t>(random() % count);
            if (i != j) {
                edges.emplace_back(i, j);
            }
        }
        std::vector<CVector3d> points;
        std::vector<bool> blocked(count);
        for (int32_t i = 0; i < count; ++i) {
            points.emplace_back(static_cast<float>(i), static_cast<float>(round), 1.0f);
            blocked[i] = random() % 4 == 0;
        }
        CRefHolder<GGraphMov> graph = graphOf(tov::test::writeRoads(points, edges));
        for (int32_t i = 0; i < count; ++i) {
            graph->getPoint(i)->setObjectBlocked(blocked[i]);
        }
        // Two tables from the same roads: all ignores the marks, while around allows only
        // unblocked inner points. Comparing them tells whether a detour exists for a pair.
        const auto all = shortestRoads(count, edges, std::vector<bool>(count, true));
        std::vector<bool> open(count);
        for (int32_t i = 0; i < count; ++i) {
            open[i] = !blocked[i];
        }
        const auto around = shortestRoads(count, edges, open);

        for (int32_t destination = 0; destination < count; ++destination) {
            for (int32_t start = 0; start < count; ++start) {
                // The table has 0 roads from a point to itself, while getPathIds goes out and
                // back, so the two cannot be compared here.
                if (start == destination) {
                    continue;
                }
                SCOPED_TRACE("round " + std::to_string(round) + ", from " + std::to_string(start) + " to " +
                             std::to_string(destination));
                const std::vector<int32_t> path = idsOf(graph->getPathIds(destination, start));
                if (all[start][destination] == kUnreachable) {
                    EXPECT_TRUE(path.empty());
                    continue;
                }
                const bool canGoAround = around[start][destination] != kUnreachable;
                const int32_t roadsExpected =
                    canGoAround ? around[start][destination] : all[start][destination];
                // A path of n roads lists n + 1 points. This is an ASSERT because front and back
                // below must not be called on an empty path.
                ASSERT_EQ(static_cast<int32_t>(path.size()), roadsExpected + 1);
                EXPECT_EQ(path.front(), start);
                EXPECT_EQ(path.back(), destination);
                for (size_t k = 0; k + 1 < path.size(); ++k) {
                    // A count of exactly 1 means that a road joins the two points directly.
                    EXPECT_EQ(all[path[k]][path[k + 1]], 1)
                        << "no road between " << path[k] << " and " << path[k + 1];
                    // k > 0 leaves out the start and the loop ends before the last point, so only
                    // inner points are tested, and only where a way around exists.
                    EXPECT_FALSE(canGoAround && k > 0 && blocked[path[k]]) << "over blocked " << path[k];
                }
            }
        }
    }
}

namespace {

// The search as the level rules write it, level by level over the points' own neighbour lists,
// with the predecessors and distances kept aside: the oracle of the graph's faster search.
class CLevelByLevelSearch {
public:
    // Keeps a reference, so the graph must outlive the search. Neighbours and marks are read
    // afresh in each search, so changes to the graph between calls are seen.
    explicit CLevelByLevelSearch(const GGraphMov& graph) : m_graph(graph) {}

    // Searches outward from root, which path passes as the destination. The predecessors then lead
    // from the start to the destination, and no list has to be reversed.
    bool search(int32_t root, int32_t target, bool allowBlocked) {
        const uint32_t count = m_graph.getPointCount();
        m_distance.assign(count, -1);
        // The root gets no distance either, so it can be entered again. That is how a path from a
        // point to itself arises: with root and target 1, point 0 gets predecessor 1, then 1 gets
        // predecessor 0, which reads as 1, 0, 1.
        m_predecessor.assign(count, -1);
        std::vector<int32_t> frontier{root};
        std::vector<int32_t> next;
        bool found = false;
        for (int32_t level = 0; !found; ++level) {
            for (size_t f = 0; f < frontier.size() && !found; ++f) {
                for (const GLevelPoint* neighbour : m_graph.getPoint(frontier[f])->getNeighbours()) {
                    const int32_t n = indexOf(neighbour);
                    // Tested before the marks, so a blocked target is still reached.
                    if (n == target) {
                        found = true;
                    } else if (neighbour->isBlocked() && !allowBlocked) {
                        continue;
                    }
                    if (m_distance[n] == -1 || found) {
                        m_predecessor[n] = frontier[f];
                        m_distance[n] = level + 1;
                        next.push_back(n);
                    }
                    // Stops at the first road that reaches the target. Ties therefore go to the
                    // earlier frontier point, and within it to the earlier neighbour; searching on
                    // could change the path expected.
                    if (found) {
                        break;
                    }
                }
            }
            // Nothing new was reached, so the target cannot be. When it was found, next holds at
            // least the target, so this return is not taken.
            if (next.empty()) {
                return false;
            }
            frontier.swap(next);
            next.clear();
        }
        return true;
    }

    // getPathIds as the rules write it, by index (the test's points have ids equal to indexes).
    std::vector<int32_t> path(int32_t destination, int32_t start) {
        if (!search(destination, start, true)) {
            return {};
        }
        bool innerBlocked = false;
        std::vector<int32_t> ids = collect(destination, start, innerBlocked);
        // The second search runs only when the first path crosses a blocked inner point. It
        // overwrites the predecessors even when it fails, but ids was already collected from the
        // first search, so that path stands when there is no way around.
        if (innerBlocked && search(destination, start, false)) {
            ids = collect(destination, start, innerBlocked);
        }
        return ids;
    }

private:
    // Compares addresses and does not rely on ids. The scan over all points for every neighbour is
    // slow but cheap enough for the 24 points at most used here.
    int32_t indexOf(const GLevelPoint* point) const {
        for (uint32_t i = 0; i < m_graph.getPointCount(); ++i) {
            if (m_graph.getPoint(static_cast<int32_t>(i)) == point) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }

    // Valid only right after search(destination, start, ...) returned true, as it walks the
    // predecessors that call left. The marks of the two ends are not looked at. When start is the
    // destination and has a road to itself, the loop body does not run and the result is that
    // point twice.
    std::vector<int32_t> collect(int32_t destination, int32_t start, bool& innerBlocked) {
        std::vector<int32_t> ids{start};
        innerBlocked = false;
        for (int32_t p = m_predecessor[start]; p != destination; p = m_predecessor[p]) {
            innerBlocked = innerBlocked || m_graph.getPoint(p)->isBlocked();
            ids.push_back(p);
        }
        ids.push_back(destination);
        return ids;
    }

    const GGraphMov& m_graph;
    // Roads from the root, 1 for its neighbours; -1 means not reached yet.
    std::vector<int32_t> m_distance;
    // The next point on the way back to the root, by index; -1 until the point is reached.
    std::vector<int32_t> m_predecessor;
};

} // namespace

// The very path the level rules give, tie for tie: on random graphs with roads listed twice, roads
// from a point to itself, blocked points of both kinds, paths from a point to itself, and marks and
// roads that change between searches.
TEST(GraphMovTest, PathsAreTheLevelByLevelSearchsOnRandomGraphs) {
    const uint32_t seed = 20250117;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 80; ++round) {
        // Gives 1 to 24 points and 0 to 2 * count roads, so graphs without roads or with a single
        // point come up too.
        const int32_t count = 1 + static_cast<int32_t>(random() % 24);
        std::vector<RoadEdge> edges;
        const int32_t roadCount = static_cast<int32_t>(random() % (2 * count + 1));
        for (int32_t e = 0; e < roadCount; ++e) {
            // Equal ends are kept here, unlike in the test above, to cover roads from a point to
            // itself.
            edges.emplace_back(static_cast<int32_t>(random() % count),
                               static_cast<int32_t>(random() % count));
        }
        std::vector<CVector3d> points;
        for (int32_t i = 0; i < count; ++i) {
            points.emplace_back(static_cast<float>(i), static_cast<float>(round), 1.0f);
        }
        CRefHolder<GGraphMov> graph = graphOf(tov::test::writeRoads(points, edges));
        CLevelByLevelSearch oracle(*graph.get());
        // The same graph is searched under three sets of marks, with a road added after each.
        // Anything the graph keeps from an earlier search and fails to renew would show as a path
        // that differs from the oracle's.
        for (int change = 0; change < 3; ++change) {
            for (int32_t i = 0; i < count; ++i) {
                GLevelPoint* point = graph->getPoint(i);
                const uint32_t draw = random() % 8;
                if (draw == 0) {
                    // The object mark is left as the previous change set it, so a point can carry
                    // both marks at once. A draw of 1 sets the object mark alone, and the other
                    // six clear both.
                    point->setSpawnBlocked(true);
                } else {
                    point->setSpawnBlocked(false);
                    point->setObjectBlocked(draw == 1);
                }
            }
            for (int32_t destination = 0; destination < count; ++destination) {
                for (int32_t start = 0; start < count; ++start) {
                    const std::vector<int32_t> expected = oracle.path(destination, start);
                    EXPECT_EQ(idsOf(graph->getPathIds(destination, start)), expected)
                        << "round " << round << ", change " << change << ", from " << start << " to "
                        << destination;
                    // Runs the single search directly: the second change goes around blocked
                    // points, the first and third pass through them. Only the result is compared
                    // here; the paths were compared above.
                    EXPECT_EQ(graph->searchPath(destination, start, change != 1),
                              oracle.search(destination, start, change != 1))
                        << "round " << round << ", change " << change << ", from " << start << " to "
                        << destination;
                }
            }
            // A road opened during play, as a level object's command opens one.
            graph->linkPoints(static_cast<int32_t>(random() % count), static_cast<int32_t>(random() % count));
        }
    }
}

// A point held past its graph keeps its marks to itself.
TEST(GraphMovTest, APointOutlivesItsGraph) {
    CRefHolder<GGraphMov> graph = graphOf(roads(2, {{0, 1}}));
    GLevelPoint* held = graph->getPoint(1);
    // A reference of the test's own, so the point stays alive once the graph is let go.
    held->addRef();
    CRefHolder<GLevelPoint> point(held);
    graph.set(nullptr);
    // Set after the graph is released, so the mark has to work from the point alone.
    point->setSpawnBlocked(true);
    EXPECT_TRUE(point->isBlocked());
}

TEST(GraphMovTest, PointsWhoseIdIsNotTheirIndexGiveOneWarningForTheirFile) {
    struct Case {
        const char* label;
        std::vector<const char*> ids;
        // Index of the first point to report, which lets points loaded from an earlier file be
        // left out.
        uint32_t first;
        std::vector<std::string> lines;
    };
    // The count covers the points whose id differs from their index: for 0, 7, 7 those are indexes
    // 1 and 2. An empty ID reads as 0 and so repeats the id of point 0. Repeats are also looked
    // for before first: with first 2, the ID 1 at index 2 repeats the one at index 1, though index
    // 1 itself is not reported.
    const Case cases[] = {
        {"ids as indexes", {"0", "1", "2"}, 0, {}},
        {"a repeated id",
         {"0", "7", "7"},
         0,
         {"WRN: roads.xml: road point IDs other than their index: 2, the first ID 7 at index 1; ID 7 "
          "repeats"}},
        {"a gap",
         {"0", "2", "3"},
         0,
         {"WRN: roads.xml: road point IDs other than their index: 2, the first ID 2 at index 1"}},
        {"an empty id",
         {"0", "1", ""},
         0,
         {"WRN: roads.xml: road point IDs other than their index: 1, the first ID 0 at index 2; ID 0 "
          "repeats"}},
        {"only the points from first on", {"5", "1", "2"}, 1, {}},
        {"a later file repeats an earlier id",
         {"0", "1", "1"},
         2,
         {"WRN: roads.xml: road point IDs other than their index: 1, the first ID 1 at index 2; ID 1 "
          "repeats"}},
    };
    for (const Case& c : cases) {
        std::string xml = "<LevelPaths>";
        for (const char* id : c.ids) {
            xml += std::string("<pos point=\"0;0;1\" ID=\"") + id + "\"/>";
        }
        CRefHolder<GGraphMov> graph = graphOf(xml + "</LevelPaths>");
        // Begins after the load, so the lines compared are those of warnMisnumberedPoints alone.
        tov::test::CLogCapture log;
        graph->warnMisnumberedPoints(c.first, "roads.xml");
        EXPECT_EQ(log.lines(), c.lines) << c.label;
    }
}
