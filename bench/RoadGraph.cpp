// Path finding on the road graph: roads have unit length, so breadth-first search is the
// algorithm; ours against a plain breadth-first search over compressed rows, against boost's
// breadth_first_visit on a compressed_sparse_row_graph, and, as a line of its own, against
// boost::astar_search on an adjacency list. Jittered grids of 300 to 30,000 points with a few
// blocked points, the same seeded start and destination pairs on every side. Every peer plans as
// the game does: a route over a blocked point is searched again around the blocked points, and
// kept when there is no way around. Each comparison runs its two sides by turns, on one core, and
// gives the median of its rounds.

#include "bench/BenchSupport.h"
#include "engine/io/XmlReader.h"
#include "game/level/GraphMov.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/XmlSupport.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/breadth_first_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/filtered_graph.hpp>
#include <boost/property_map/property_map.hpp>

#include <algorithm>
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
constexpr int kRounds = 9;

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

// What every peer shares: the plan of two searches, the route the last one left, and the level.
class CPlanner {
public:
    explicit CPlanner(const SRoadLevel& level)
        : m_level(level), m_predecessors(level.points.size()), m_open(level.points.size()) {}
    virtual ~CPlanner() = default;

    // The points from start to destination, in route; empty when they are not connected.
    const std::vector<uint32_t>& plan(int32_t destination, int32_t start) {
        m_route.clear();
        const uint32_t to = static_cast<uint32_t>(destination);
        const uint32_t from = static_cast<uint32_t>(start);
        if (!search(to, from, false)) {
            return m_route;
        }
        if (collect(to, from) && search(to, from, true)) {
            collect(to, from);
        }
        return m_route;
    }

protected:
    // A search from root until goal is reached, passing over the blocked points other than goal
    // when aroundBlocked; leaves the predecessors; true when goal was reached.
    virtual bool search(uint32_t root, uint32_t goal, bool aroundBlocked) = 0;

    // The route the last search left in m_route; true when a point between the ends is blocked.
    bool collect(uint32_t to, uint32_t from) {
        m_route.assign(1, from);
        bool innerBlocked = false;
        for (uint32_t v = m_predecessors[from]; v != to; v = m_predecessors[v]) {
            innerBlocked = innerBlocked || m_level.blocked[v];
            m_route.push_back(v);
        }
        m_route.push_back(to);
        return innerBlocked;
    }

    const SRoadLevel& m_level;
    std::vector<uint32_t> m_predecessors;
    // The points a search around the blocked points may enter: the open ones and the two ends.
    std::vector<char> m_open;
    std::vector<uint32_t> m_route;
};

// The first peer: a plain breadth-first search over compressed rows of the roads (each point's
// neighbours in road order), the predecessor array reset as the reached marks before each search.
class CPlainBfsPlanner : public CPlanner {
public:
    explicit CPlainBfsPlanner(const SRoadLevel& level)
        : CPlanner(level), m_starts(level.points.size() + 1, 0), m_reached(level.points.size()) {
        std::vector<std::vector<uint32_t>> rows(level.points.size());
        for (const test::RoadEdge& edge : level.edges) {
            rows[edge.first].push_back(static_cast<uint32_t>(edge.second));
            rows[edge.second].push_back(static_cast<uint32_t>(edge.first));
        }
        for (uint32_t i = 0; i < rows.size(); ++i) {
            m_neighbours.insert(m_neighbours.end(), rows[i].begin(), rows[i].end());
            m_starts[i + 1] = static_cast<uint32_t>(m_neighbours.size());
        }
        m_queue.reserve(level.points.size());
    }

protected:
    bool search(uint32_t root, uint32_t goal, bool aroundBlocked) override {
        std::fill(m_reached.begin(), m_reached.end(), 0);
        m_reached[root] = 1;
        m_queue.assign(1, root);
        for (size_t head = 0; head < m_queue.size(); ++head) {
            const uint32_t u = m_queue[head];
            for (uint32_t k = m_starts[u]; k < m_starts[u + 1]; ++k) {
                const uint32_t v = m_neighbours[k];
                if (m_reached[v] != 0 || (aroundBlocked && v != goal && m_level.blocked[v])) {
                    continue;
                }
                m_reached[v] = 1;
                m_predecessors[v] = u;
                if (v == goal) {
                    return true;
                }
                m_queue.push_back(v);
            }
        }
        return false;
    }

private:
    std::vector<uint32_t> m_starts;
    std::vector<uint32_t> m_neighbours;
    std::vector<char> m_reached;
    std::vector<uint32_t> m_queue;
};

using CsrGraph = boost::compressed_sparse_row_graph<boost::directedS>;
using CsrVertex = boost::graph_traits<CsrGraph>::vertex_descriptor;

// boost's queue interface over a vector; it reads as empty once the goal is found, which ends
// breadth_first_visit without an exception.
struct SStoppableQueue {
    std::vector<CsrVertex> items;
    size_t head = 0;
    bool stopped = false;
    void push(CsrVertex v) { items.push_back(v); }
    CsrVertex top() const { return items[head]; }
    void pop() { ++head; }
    bool empty() const { return stopped || head == items.size(); }
};

class CGoalRecorder : public boost::default_bfs_visitor {
public:
    CGoalRecorder(std::vector<uint32_t>& predecessors, CsrVertex goal, SStoppableQueue& queue)
        : m_predecessors(&predecessors), m_goal(goal), m_queue(&queue) {}
    template <class Edge, class G> void tree_edge(Edge e, const G& g) {
        const CsrVertex v = boost::target(e, g);
        (*m_predecessors)[v] = static_cast<uint32_t>(boost::source(e, g));
        if (v == m_goal) {
            m_queue->stopped = true;
        }
    }

private:
    std::vector<uint32_t>* m_predecessors;
    CsrVertex m_goal;
    SStoppableQueue* m_queue;
};

// Keeps the points a search around the blocked points may enter.
struct SOpenPoints {
    const std::vector<char>* open = nullptr;
    template <class V> bool operator()(V v) const { return (*open)[v] != 0; }
};

// The second peer: boost's breadth_first_visit on a compressed_sparse_row_graph of the roads
// (both ways), its colour map reset before each search.
class CBoostBfsPlanner : public CPlanner {
public:
    explicit CBoostBfsPlanner(const SRoadLevel& level) : CPlanner(level), m_colors(level.points.size()) {
        std::vector<std::pair<uint32_t, uint32_t>> arcs;
        for (const test::RoadEdge& edge : level.edges) {
            arcs.emplace_back(edge.first, edge.second);
            arcs.emplace_back(edge.second, edge.first);
        }
        m_graph =
            CsrGraph(boost::edges_are_unsorted_multi_pass, arcs.begin(), arcs.end(), level.points.size());
        m_queue.items.reserve(level.points.size());
    }

protected:
    bool search(uint32_t root, uint32_t goal, bool aroundBlocked) override {
        std::fill(m_colors.begin(), m_colors.end(), boost::white_color);
        m_queue.items.clear();
        m_queue.head = 0;
        m_queue.stopped = false;
        const auto colors =
            boost::make_iterator_property_map(m_colors.begin(), boost::get(boost::vertex_index, m_graph));
        const CGoalRecorder recorder(m_predecessors, goal, m_queue);
        if (aroundBlocked) {
            for (uint32_t i = 0; i < m_open.size(); ++i) {
                m_open[i] = !m_level.blocked[i] || i == root || i == goal;
            }
            const boost::filtered_graph<CsrGraph, boost::keep_all, SOpenPoints> around(
                m_graph, boost::keep_all(), SOpenPoints{&m_open});
            boost::breadth_first_visit(around, root, m_queue, recorder, colors);
        } else {
            boost::breadth_first_visit(m_graph, root, m_queue, recorder, colors);
        }
        return m_queue.stopped;
    }

private:
    CsrGraph m_graph;
    std::vector<boost::default_color_type> m_colors;
    SStoppableQueue m_queue;
};

using ListGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
using ListVertex = boost::graph_traits<ListGraph>::vertex_descriptor;

// boost's A* stops early only through an exception from its visitor, its documented way.
struct SGoalReached {};

class CGoalVisitor : public boost::default_astar_visitor {
public:
    explicit CGoalVisitor(ListVertex goal) : m_goal(goal) {}
    template <class G> void examine_vertex(ListVertex v, const G&) {
        if (v == m_goal) {
            throw SGoalReached();
        }
    }

private:
    ListVertex m_goal;
};

// Road counts to the goal, never more than the straight distance over the longest road.
class CStraightLine : public boost::astar_heuristic<ListGraph, double> {
public:
    CStraightLine(const SRoadLevel& level, ListVertex goal) : m_level(&level), m_goal(goal) {}
    double operator()(ListVertex v) const {
        const double dx = m_level->points[v].x - m_level->points[m_goal].x;
        const double dy = m_level->points[v].y - m_level->points[m_goal].y;
        return std::sqrt(dx * dx + dy * dy) / m_level->longestRoad;
    }

private:
    const SRoadLevel* m_level;
    ListVertex m_goal;
};

// The third peer: boost's A* over an adjacency list with reusable property maps.
class CBoostAstarPlanner : public CPlanner {
public:
    explicit CBoostAstarPlanner(const SRoadLevel& level)
        : CPlanner(level), m_graph(level.points.size()), m_distances(level.points.size()),
          m_costs(level.points.size()), m_colors(level.points.size()) {
        for (const test::RoadEdge& edge : level.edges) {
            boost::add_edge(static_cast<ListVertex>(edge.first), static_cast<ListVertex>(edge.second),
                            m_graph);
        }
    }

protected:
    bool search(uint32_t root, uint32_t goal, bool aroundBlocked) override {
        if (!aroundBlocked) {
            return astar(m_graph, root, goal);
        }
        for (uint32_t i = 0; i < m_open.size(); ++i) {
            m_open[i] = !m_level.blocked[i] || i == root || i == goal;
        }
        const boost::filtered_graph<ListGraph, boost::keep_all, SOpenPoints> around(
            m_graph, boost::keep_all(), SOpenPoints{&m_open});
        return astar(around, root, goal);
    }

private:
    template <class G> bool astar(const G& graph, ListVertex root, ListVertex goal) {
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

    ListGraph m_graph;
    std::vector<double> m_distances;
    std::vector<double> m_costs;
    std::vector<boost::default_color_type> m_colors;
};

struct SSides {
    SRoadLevel level;
    core::CRefHolder<game::GGraphMov> ours;
    std::unique_ptr<CPlainBfsPlanner> plain;
    std::unique_ptr<CBoostBfsPlanner> boostBfs;
    std::unique_ptr<CBoostAstarPlanner> boostAstar;
};

// False, with an ERR line, when a pair's paths differ: from the plain search's point by point (the
// same search in the same road order), from boost's in length (its rows may order the roads
// otherwise, which picks another of the equally short routes).
bool samePaths(SSides& sides) {
    for (const auto& [destination, start] : sides.level.pairs) {
        const core::CArray<int32_t> ours = sides.ours->getPathIds(destination, start);
        const std::vector<uint32_t>& plain = sides.plain->plan(destination, start);
        bool same = ours.size() == plain.size();
        for (uint32_t i = 0; same && i < ours.size(); ++i) {
            same = static_cast<uint32_t>(ours[i]) == plain[i];
        }
        const size_t boostBfs = sides.boostBfs->plan(destination, start).size();
        const size_t boostAstar = sides.boostAstar->plan(destination, start).size();
        if (!same || ours.size() != boostBfs || ours.size() != boostAstar) {
            std::fprintf(stderr,
                         "ERR: %zu points: path from %d to %d has %u points; the plain search's %zu (%s), "
                         "boost's BFS %zu, boost's A* %zu\n",
                         sides.level.points.size(), start, destination, ours.size(), plain.size(),
                         same ? "the same" : "another", boostBfs, boostAstar);
            return false;
        }
    }
    return true;
}

// The ids of each pair's path, as getPathIds gives them.
void idsOf(CPlanner& planner, const SRoadLevel& level) {
    std::vector<int32_t> path;
    for (const auto& [destination, start] : level.pairs) {
        path.clear();
        for (uint32_t v : planner.plan(destination, start)) {
            path.push_back(static_cast<int32_t>(v));
        }
        benchmark::DoNotOptimize(path.data());
    }
}

} // namespace

int main(int argc, char** argv) {
    static std::vector<std::unique_ptr<SSides>> levels;
    for (uint32_t count : {300u, 600u, 1000u, 3000u, 10000u, 30000u}) {
        auto sides = std::make_unique<SSides>();
        sides->level = makeLevel(count, count);
        sides->ours = ourGraph(sides->level);
        sides->plain = std::make_unique<CPlainBfsPlanner>(sides->level);
        sides->boostBfs = std::make_unique<CBoostBfsPlanner>(sides->level);
        sides->boostAstar = std::make_unique<CBoostAstarPlanner>(sides->level);
        if (!samePaths(*sides)) {
            return 1;
        }
        SSides* s = sides.get();
        const std::string points = std::to_string(count) + " points";
        const auto ourIds = [s] {
            for (const auto& [destination, start] : s->level.pairs) {
                benchmark::DoNotOptimize(s->ours->getPathIds(destination, start).data());
            }
        };
        bench::addAlternating("road getPathIds " + points, "plain CSR BFS", 0, kPairs, "paths", kRounds,
                              ourIds, [s] { idsOf(*s->plain, s->level); });
        bench::addAlternating("road getPathIds " + points, "boost BFS on CSR", 0, kPairs, "paths", kRounds,
                              ourIds, [s] { idsOf(*s->boostBfs, s->level); });
        bench::addAlternating("road getPathIds " + points, "boost::astar", 0, kPairs, "paths", kRounds,
                              ourIds, [s] { idsOf(*s->boostAstar, s->level); });
        bench::addAlternating(
            "road getPath " + points, "plain CSR BFS", 0, kPairs, "paths", kRounds,
            [s] {
                for (const auto& [destination, start] : s->level.pairs) {
                    benchmark::DoNotOptimize(s->ours->getPath(destination, start).data());
                }
            },
            [s] {
                std::vector<core::CVector3d> path;
                for (const auto& [destination, start] : s->level.pairs) {
                    path.clear();
                    for (uint32_t v : s->plain->plan(destination, start)) {
                        path.push_back(s->level.points[v]);
                    }
                    benchmark::DoNotOptimize(path.data());
                }
            });
        levels.push_back(std::move(sides));
    }
    return bench::runComparisons(argc, argv);
}
