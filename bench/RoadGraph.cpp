// Path finding on the road graph against boost::astar_search: jittered grids of 300, 600 and
// 1,000 points with a few blocked points, the same seeded start and destination pairs on both
// sides. The peer plans as the game does, with unit road lengths: a route over a blocked point is
// searched again around the blocked points, and kept when there is no way around.

#include "bench/BenchSupport.h"
#include "engine/io/XmlReader.h"
#include "game/level/GraphMov.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/XmlSupport.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/filtered_graph.hpp>
#include <boost/property_map/property_map.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tov;

constexpr uint32_t kPairs = 64;

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

// One generated level: the grid's points and roads, its blocked points and the pairs to plan.
struct SRoadLevel {
    std::vector<core::CVector3d> points;
    std::vector<test::RoadEdge> edges;
    std::vector<bool> blocked;
    std::vector<std::pair<int32_t, int32_t>> pairs; // destination, start
    float longestRoad = 0.0f;
};

// A grid of about count points 100 units apart, each moved by up to 30 units, with roads to the
// right and downward neighbours; one point in 40 blocked.
SRoadLevel makeLevel(uint32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> jitter(-30.0f, 30.0f);
    const uint32_t width = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    SRoadLevel level;
    for (uint32_t i = 0; i < count; ++i) {
        level.points.emplace_back(100.0f * (i % width) + jitter(random),
                                  100.0f * (i / width) + jitter(random), 1.0f);
        level.blocked.push_back(random() % 40 == 0);
        if (i % width != 0) {
            level.edges.emplace_back(i - 1, i);
        }
        if (i >= width) {
            level.edges.emplace_back(i - width, i);
        }
    }
    for (const test::RoadEdge& edge : level.edges) {
        const float dx = level.points[edge.first].x - level.points[edge.second].x;
        const float dy = level.points[edge.first].y - level.points[edge.second].y;
        level.longestRoad = std::max(level.longestRoad, std::sqrt(dx * dx + dy * dy));
    }
    while (level.pairs.size() < kPairs) {
        const int32_t destination = static_cast<int32_t>(random() % count);
        const int32_t start = static_cast<int32_t>(random() % count);
        if (destination != start) {
            level.pairs.emplace_back(destination, start);
        }
    }
    return level;
}

// The game's graph of the level, read from its roads file.
core::CRefHolder<game::GGraphMov> ourGraph(const SRoadLevel& level) {
    core::CRefHolder<game::GGraphMov> graph =
        test::loadedFromXml(test::writeRoads(level.points, level.edges), &game::GGraphMov::loadRoads);
    for (uint32_t i = 0; i < level.blocked.size(); ++i) {
        graph->getPoint(static_cast<int32_t>(i))->setObjectBlocked(level.blocked[i]);
    }
    return graph;
}

// boost's A* stops early only through an exception from its visitor, its documented way.
struct SGoalReached {};

class CGoalVisitor : public boost::default_astar_visitor {
public:
    explicit CGoalVisitor(Vertex goal) : m_goal(goal) {}
    template <class G> void examine_vertex(Vertex v, const G&) {
        if (v == m_goal) {
            throw SGoalReached();
        }
    }

private:
    Vertex m_goal;
};

// Road counts to the goal, never more than the straight distance over the longest road.
class CStraightLine : public boost::astar_heuristic<Graph, double> {
public:
    CStraightLine(const SRoadLevel& level, Vertex goal) : m_level(&level), m_goal(goal) {}
    double operator()(Vertex v) const {
        const double dx = m_level->points[v].x - m_level->points[m_goal].x;
        const double dy = m_level->points[v].y - m_level->points[m_goal].y;
        return std::sqrt(dx * dx + dy * dy) / m_level->longestRoad;
    }

private:
    const SRoadLevel* m_level;
    Vertex m_goal;
};

// Keeps the points that are not blocked, and the two ends of the search.
struct SOpenPoints {
    const std::vector<bool>* blocked = nullptr;
    Vertex from = 0;
    Vertex to = 0;
    bool operator()(Vertex v) const { return v == from || v == to || !(*blocked)[v]; }
};

// The peer: the same plan with boost's A* over the level's graph and reusable property maps.
class CBoostPlanner {
public:
    explicit CBoostPlanner(const SRoadLevel& level)
        : m_level(level), m_graph(level.points.size()), m_predecessors(level.points.size()),
          m_distances(level.points.size()), m_costs(level.points.size()), m_colors(level.points.size()) {
        for (const test::RoadEdge& edge : level.edges) {
            boost::add_edge(static_cast<Vertex>(edge.first), static_cast<Vertex>(edge.second), m_graph);
        }
    }

    // The points from start to destination, in route; empty when they are not connected.
    const std::vector<Vertex>& plan(int32_t destination, int32_t start) {
        m_route.clear();
        const Vertex to = static_cast<Vertex>(destination);
        const Vertex from = static_cast<Vertex>(start);
        if (!search(m_graph, to, from)) {
            return m_route;
        }
        const bool innerBlocked = collect(to, from);
        SOpenPoints open{&m_level.blocked, from, to};
        boost::filtered_graph<Graph, boost::keep_all, SOpenPoints> around(m_graph, boost::keep_all(), open);
        if (innerBlocked && search(around, to, from)) {
            collect(to, from);
        }
        return m_route;
    }

private:
    // A* from root to goal; true when the goal was reached.
    template <class G> bool search(const G& graph, Vertex root, Vertex goal) {
        m_predecessors[goal] = goal;
        const auto index = boost::get(boost::vertex_index, m_graph);
        try {
            boost::astar_search(
                graph, root, CStraightLine(m_level, goal),
                boost::visitor(CGoalVisitor(goal))
                    .predecessor_map(boost::make_iterator_property_map(m_predecessors.begin(), index))
                    .distance_map(boost::make_iterator_property_map(m_distances.begin(), index))
                    .rank_map(boost::make_iterator_property_map(m_costs.begin(), index))
                    .color_map(boost::make_iterator_property_map(m_colors.begin(), index))
                    .weight_map(
                        boost::make_static_property_map<typename boost::graph_traits<G>::edge_descriptor>(
                            1.0)));
        } catch (const SGoalReached&) {
            return true;
        }
        return false;
    }

    // The route the last search left in m_route; true when a point between the ends is blocked.
    bool collect(Vertex to, Vertex from) {
        m_route.assign(1, from);
        bool innerBlocked = false;
        for (Vertex v = m_predecessors[from]; v != to; v = m_predecessors[v]) {
            innerBlocked = innerBlocked || m_level.blocked[v];
            m_route.push_back(v);
        }
        m_route.push_back(to);
        return innerBlocked;
    }

    const SRoadLevel& m_level;
    Graph m_graph;
    std::vector<Vertex> m_predecessors;
    std::vector<double> m_distances;
    std::vector<double> m_costs;
    std::vector<boost::default_color_type> m_colors;
    std::vector<Vertex> m_route;
};

struct SSides {
    SRoadLevel level;
    core::CRefHolder<game::GGraphMov> ours;
    std::unique_ptr<CBoostPlanner> peer;
};

// False, with an ERR line, when a pair's two paths differ in length.
bool sameLengths(SSides& sides) {
    for (const auto& [destination, start] : sides.level.pairs) {
        const uint32_t ours = sides.ours->getPathIds(destination, start).size();
        const size_t peer = sides.peer->plan(destination, start).size();
        if (ours != peer) {
            std::fprintf(stderr, "ERR: %zu points: path from %d to %d has %u points, boost's %zu\n",
                         sides.level.points.size(), start, destination, ours, peer);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    static std::vector<std::unique_ptr<SSides>> levels;
    for (uint32_t count : {300u, 600u, 1000u}) {
        auto sides = std::make_unique<SSides>();
        sides->level = makeLevel(count, count);
        sides->ours = ourGraph(sides->level);
        sides->peer = std::make_unique<CBoostPlanner>(sides->level);
        if (!sameLengths(*sides)) {
            return 1;
        }
        SSides* s = sides.get();
        const std::string points = std::to_string(count) + " points";
        bench::addSide("road getPath " + points, bench::kOurs, 0, kPairs, "paths", [s] {
            for (const auto& [destination, start] : s->level.pairs) {
                benchmark::DoNotOptimize(s->ours->getPath(destination, start).data());
            }
        });
        bench::addSide("road getPath " + points, "boost::astar", 0, kPairs, "paths", [s] {
            std::vector<core::CVector3d> path;
            for (const auto& [destination, start] : s->level.pairs) {
                path.clear();
                for (Vertex v : s->peer->plan(destination, start)) {
                    path.push_back(s->level.points[v]);
                }
                benchmark::DoNotOptimize(path.data());
            }
        });
        bench::addSide("road getPathIds " + points, bench::kOurs, 0, kPairs, "paths", [s] {
            for (const auto& [destination, start] : s->level.pairs) {
                benchmark::DoNotOptimize(s->ours->getPathIds(destination, start).data());
            }
        });
        bench::addSide("road getPathIds " + points, "boost::astar", 0, kPairs, "paths", [s] {
            std::vector<int32_t> path;
            for (const auto& [destination, start] : s->level.pairs) {
                path.clear();
                for (Vertex v : s->peer->plan(destination, start)) {
                    path.push_back(static_cast<int32_t>(v));
                }
                benchmark::DoNotOptimize(path.data());
            }
        });
        levels.push_back(std::move(sides));
    }
    return bench::runComparisons(argc, argv);
}
