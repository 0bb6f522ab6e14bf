// The campaign's seventeen levels, in the order they teach: each brings a building, a weather, an
// enemy, an objective or a boss of its own, and its tutorial says how to use it.

#include "tools/datagen/Campaign.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace datagen {

namespace {

// A road graph described by its key points and the roads between them; the roads are cut into
// points a walker passes, and key points that commands address by number are pinned to it.
class CGraph {
public:
    // A key point; returns its handle.
    int point(double x, double y) {
        // Points and pins grow in step, so one handle indexes both. A pin of -1 means that the
        // point has no number of its own yet and build() may give it any free one.
        m_points.push_back({x, y});
        m_pins.push_back(-1);
        return static_cast<int>(m_points.size()) - 1;
    }
    // A road from a to b through between points evenly spaced.
    void road(int a, int b, int between = 0) {
        // Walks from a to b and links each new point to the one before. In level 1 the road from
        // (270, 470) to (660, 400) with 3 points between gets them at t = 0.25, 0.5 and 0.75:
        // (367.5, 452.5), (465, 435) and (562.5, 417.5), which makes four edges. With between 0
        // the loop is skipped and a single edge joins a and b.
        int from = a;
        for (int i = 1; i <= between; ++i) {
            const double t = static_cast<double>(i) / (between + 1);
            const int step = point(m_points[a].x + (m_points[b].x - m_points[a].x) * t,
                                   m_points[a].y + (m_points[b].y - m_points[a].y) * t);
            m_edges.push_back({from, step});
            from = step;
        }
        m_edges.push_back({from, b});
    }
    // Makes the point's number in the level file index.
    void pin(int handle, int index) { m_pins[handle] = index; }

    // The level's points in file order and its roads; index maps a handle to its number.
    void build(SLevelPlan& plan) {
        const int count = static_cast<int>(m_points.size());
        // The level needs at least as many points as its highest pinned number plus one, or that
        // number would lie past the end of the list. Level 10 lays 23 points and pins one to 33,
        // so size becomes 34 and eleven more points have to come from splitting. Without pins size
        // equals count and nothing is split.
        int size = count;
        for (int pin : m_pins) {
            size = std::max(size, pin + 1);
        }
        // Handles past what the pins need are cut in halves of the longest roads.
        while (static_cast<int>(m_points.size()) < size) {
            splitLongestRoad();
        }
        const int total = static_cast<int>(m_points.size());
        // Numbers are given out in two passes. The pinned handles take theirs first; otherwise a
        // free point could sit on a number that a command counts on. Pins have to differ from each
        // other: two handles on one number would write the same entry of plan.points.
        m_index.assign(total, -1);
        std::vector<bool> taken(total, false);
        for (int h = 0; h < total; ++h) {
            if (m_pins.size() > static_cast<size_t>(h) && m_pins[h] >= 0) {
                m_index[h] = m_pins[h];
                taken[m_pins[h]] = true;
            }
        }
        // The rest fill the gaps in handle order, so next never has to go back. With distinct pins
        // there are as many free numbers as handles left, which keeps the inner loop inside taken.
        // In a level without pins each handle simply becomes its own number.
        int next = 0;
        for (int h = 0; h < total; ++h) {
            if (m_index[h] >= 0) {
                continue;
            }
            while (taken[next]) {
                ++next;
            }
            m_index[h] = next;
            taken[next] = true;
        }
        plan.points.assign(total, SPoint{0, 0});
        for (int h = 0; h < total; ++h) {
            plan.points[m_index[h]] = m_points[h];
        }
        // The edges are stored by handle and translated here, after every handle has its number.
        // Points and edges already in the plan are replaced, not added to.
        plan.edges.clear();
        for (const auto& edge : m_edges) {
            plan.edges.push_back({m_index[edge.first], m_index[edge.second]});
        }
    }
    // Valid after build(), which fills m_index; before that the vector is empty. This is why the
    // levels call finish() before they place objects, towers' sites or spawns by number.
    int index(int handle) const { return m_index[handle]; }

private:
    // Adds one point without changing the shape of the road. It needs at least one edge to work
    // on. The strict comparison lets the first of several equally long edges win, so the same
    // level is always cut at the same places.
    void splitLongestRoad() {
        size_t longest = 0;
        double best = -1;
        for (size_t i = 0; i < m_edges.size(); ++i) {
            const SPoint& a = m_points[m_edges[i].first];
            const SPoint& b = m_points[m_edges[i].second];
            const double length = std::hypot(a.x - b.x, a.y - b.y);
            if (length > best) {
                best = length;
                longest = i;
            }
        }
        // A copy, because the entry is overwritten two statements on and its far end is still
        // needed for the second half. An edge from 3 to 7 with the new point 20 becomes 3 to 20 in
        // the old place and 20 to 7 at the end of the list.
        const auto edge = m_edges[longest];
        const int middle = point((m_points[edge.first].x + m_points[edge.second].x) / 2,
                                 (m_points[edge.first].y + m_points[edge.second].y) / 2);
        m_edges[longest] = {edge.first, middle};
        m_edges.push_back({middle, edge.second});
    }

    std::vector<SPoint> m_points;
    std::vector<int> m_pins;
    std::vector<std::pair<int, int>> m_edges;
    std::vector<int> m_index;
};

// The frame the levels share: the home left of the middle road and the objects in two rows, one
// above the road and one below, in the columns that keep their bubbles inside the middle 1024
// pixels of the design.
constexpr double kHomeX = 270;
// y grows downward: row A at 330 lies above the road and row B at 610 below it, each 140 pixels
// away. Levels shift single objects by small offsets from these rows and columns, so a change here
// moves nearly everything in the campaign at once.
constexpr double kRoadY = 470;
constexpr double kRowA = 330;
constexpr double kRowB = 610;
constexpr double kColumns[] = {420, 580, 740, 900, 1000};

// Asks for count objects of the kind in the stage given by name; Need_stage is left at 0 beside
// the name. The key is the one under which the level's texts hold the wording, so each key used
// here needs an entry in plan.texts.
SXmlElement universal(const std::string& object, const std::string& stage, const std::string& key, int count = 1) {
    return objectiveOf("Obj_universal")
        .set("Object", object)
        .set("Count", std::to_string(count))
        .set("Need_stage", "0")
        .set("Need_stage_name", stage)
        .set("InfoStr", key);
}

// An objective met once every object of the kind has ended (no current stage).
SXmlElement ended(const std::string& object, const std::string& key, int count = 1) {
    // Differs from universal() in naming no stage: Need_stage is 99 and AllStage is set instead.
    // Levels use it for what has to be cleared away, such as the fog bank, the swamp or a boss.
    return objectiveOf("Obj_universal")
        .set("Object", object)
        .set("Count", std::to_string(count))
        .set("Need_stage", "99")
        .set("AllStage", "1")
        .set("InfoStr", key);
}

// For the objective types that take a plain number in Value, such as an amount of a resource or a
// count of enemies, and no object or stage.
SXmlElement valued(const std::string& type, int value, const std::string& key) {
    return objectiveOf(type).set("Value", std::to_string(value)).set("InfoStr", key);
}

// Fills a task from its arguments and leaves the field right at its default. A call without times
// gets 800 and 12000 ms from here, not the 8000 ms that STutorialTask itself holds. With no object
// and no stage named, as in Tutorial3_8, the hint has nothing to wait for and lasts for its
// duration.
STutorialTask task(const std::string& key, const std::string& text, int arrowAt, const std::string& object,
                   const std::string& stage, int startMs = 800, int durationMs = 12000) {
    STutorialTask plan;
    plan.key = key;
    plan.text = text;
    plan.arrowAt = arrowAt;
    plan.finishObject = object;
    plan.finishStage = stage;
    plan.startMs = startMs;
    plan.durationMs = durationMs;
    return plan;
}

// The five colours stand in the order of SPalette: top, bottom, ground, accent, ink. Several
// levels share a palette, for example kFrost in levels 3, 12 and 15, so changing one colour here
// changes each of them.
const SPalette kMeadow = {rgb(132, 190, 96), rgb(110, 170, 80), rgb(70, 130, 56), rgb(206, 176, 120), rgb(50, 34, 20)};
const SPalette kFarmland = {rgb(180, 186, 96), rgb(150, 160, 76), rgb(110, 120, 50), rgb(210, 180, 120),
                            rgb(50, 34, 20)};
const SPalette kFrost = {rgb(214, 226, 236), rgb(186, 204, 222), rgb(150, 170, 196), rgb(170, 150, 130),
                         rgb(40, 50, 70)};
const SPalette kForest = {rgb(96, 150, 80), rgb(70, 120, 60), rgb(40, 90, 40), rgb(190, 160, 110), rgb(30, 30, 20)};
const SPalette kHills = {rgb(170, 160, 110), rgb(140, 130, 90), rgb(110, 100, 70), rgb(200, 180, 140),
                         rgb(40, 30, 20)};
const SPalette kMarsh = {rgb(120, 150, 110), rgb(100, 130, 90), rgb(70, 100, 70), rgb(180, 170, 120), rgb(30, 40, 30)};
const SPalette kAsh = {rgb(150, 120, 100), rgb(120, 90, 80), rgb(90, 60, 50), rgb(200, 160, 120), rgb(40, 20, 20)};
// The one palette with a light ink: its sky and ground are dark, and the dark ink of the others
// would hardly show on them.
const SPalette kDusk = {rgb(120, 110, 150), rgb(90, 80, 120), rgb(60, 50, 90), rgb(190, 170, 150), rgb(240, 230, 220)};

// The start of every level: the home on the left end of the middle road.
int addHome(CGraph& graph) {
    // Each level adds its home before any other point, so the home is handle 0. No level pins a
    // point to 0, so build() gives it number 0 as well, even where other points are pinned.
    return graph.point(kHomeX, kRoadY);
}

// The middle road most levels share: from the home past two crossings (columns 1 and 3) to a
// spawn point at the field's right edge.
struct SMainRoad {
    // These are handles of the graph, not numbers of the level file. They have to go through
    // index() once the graph is built.
    int home, a, b, edge;
};
SMainRoad mainRoad(CGraph& graph) {
    SMainRoad road;
    road.home = addHome(graph);
    road.a = graph.point(kColumns[1], kRoadY);
    road.b = graph.point(kColumns[3], kRoadY);
    road.edge = graph.point(1300, kRoadY);
    // The four key points take handles 0 to 3 and the points between take 4 to 7, so a level's
    // first branch begins at handle 8. The steps come out at 155, 160 and about 133 pixels, close
    // enough that walkers pass points at an even pace along the whole road.
    graph.road(road.home, road.a, 1);
    graph.road(road.a, road.b, 1);
    graph.road(road.b, road.edge, 2);
    return road;
}

// A branch off the road point at from up or down to a spot of a row.
int branch(CGraph& graph, int from, double x, double row) {
    // Adds two points, the spot first and then the one halfway. From (580, 470) to row B in the
    // same column the halfway point is (580, 540). x need not be that of the starting point: level
    // 5 reaches column 0 from column 1, which gives a slanting road.
    const int spot = graph.point(x, row);
    graph.road(from, spot, 1);
    return spot;
}

void finish(SLevelPlan& plan, CGraph& graph, int home) {
    // build() has to come first, since index() reads the numbers it gives. All points, roads and
    // pins must be in the graph by now; one added later would have no number in the plan.
    graph.build(plan);
    plan.home = graph.index(home);
}

// ---- The levels ------------------------------------------------------------------------------

SLevelPlan level1() {
    // The smallest level: one road of five points, one site and one build button. It has no spawn
    // and no tower, so nothing can disturb the player's first building.
    SLevelPlan plan;
    plan.number = 1;
    plan.title = "The valley needs food. Build a farm before the season turns.";
    plan.novelty = "building site, farm";
    plan.palette = kMeadow;
    CGraph graph;
    const int home = addHome(graph);
    const int site = graph.point(660, 400);
    graph.road(home, site, 3);
    finish(plan, graph, home);
    // Objects name their road point by its number in the level file, hence index() on the handle
    // and the place of this line after finish().
    plan.objects = {{"building", graph.index(site)}};
    // The cost fields run food, wood, gold: the player starts with 30 food and 20 wood.
    plan.start = {30, 20, 0};
    // The entries of buttons follow the order farm, mill, mine, lumbercamp, sun, lightning, wind.
    // Entry 0 is the farm, the kind that the objective asks for; an objective for a kind whose
    // button is off could not be met.
    plan.buttons[0] = true;
    plan.objectives = {universal("building", "farm_stage1", "Level1_Task1")};
    plan.texts = {{"Level1_Task1", "Build a farm"}};
    // The hint ends at farm_build while the objective waits for farm_stage1, so the two are met at
    // different stages of the same site. It also goes after 7 seconds if the player has not
    // started.
    plan.tutorial = {task("Tutorial1_1", "Press the building site, then choose the farm. A worker will build it.",
                          graph.index(site), "building", "farm_build", 800, 7000)};
    // Milliseconds: 40, 80 and 150 seconds. In each level the three times rise from gold to
    // bronze.
    plan.goldMs = 40000;
    plan.silverMs = 80000;
    plan.bronzeMs = 150000;
    return plan;
}

SLevelPlan level2() {
    SLevelPlan plan;
    plan.number = 2;
    plan.title = "Grain wants a mill. Build one and keep the food coming.";
    // No enemy yet: one that broke a building here would leave the player nothing to answer it
    // with, and the level could not be won.
    plan.novelty = "mill, food deliveries";
    plan.palette = kFarmland;
    CGraph graph;
    const int home = addHome(graph);
    const int a = graph.point(kColumns[1], kRoadY);
    const int b = graph.point(kColumns[3], kRoadY);
    // The far end lies 40 pixels higher than the middle road, so the last stretch slants and
    // mainRoad() does not fit. With no spawn in the level, nothing comes in on it.
    const int edge = graph.point(1300, kRoadY - 40);
    graph.road(home, a, 1);
    graph.road(a, b, 1);
    graph.road(b, edge, 2);
    const int farm = branch(graph, a, kColumns[1], kRowB);
    const int mill = branch(graph, b, kColumns[3], kRowA);
    finish(plan, graph, home);
    // Two sites of the same kind. The scripts tell objects of one kind apart by their order in
    // this list, so swapping the entries would make the farm's site the second and the mill's the
    // first.
    plan.objects = {{"building", graph.index(farm)}, {"building", graph.index(mill)}};
    // The road passes x = 1060 at y = 454, just 44 pixels below the usual spot at (1060, 410).
    // This one lies 126 pixels below the road, clear of it and of the mill in row A.
    plan.freeSpot = {1060, 580};
    plan.start = {30, 30, 0};
    plan.buttons[0] = plan.buttons[1] = true;
    // The level starts with 30 food against the 40 asked for, so there is something left to
    // gather. The other levels with such an objective keep a gap too: 20 wood against 45 in level
    // 4, no gold against 20 in level 5, 20 food against 25 in level 6 and 10 wood against 20 in
    // level 14.
    plan.objectives = {universal("building", "mill_stage1", "Level2_Task1"),
                       valued("Obj_collect_food", 40, "Level2_Task2")};
    plan.texts = {{"Level2_Task1", "Build a mill"}, {"Level2_Task2", "Have 40 food"}};
    plan.tutorial = {task("Tutorial2_1",
                          "Build a farm and a mill. Press the farm for food: the mill takes in three times as much.",
                          graph.index(mill), "building", "mill_stage1")};
    // The key is a stem: the two lines go under Dialog2_1 and Dialog2_2. The hero's portrait
    // stands on the left and old2 on the right.
    plan.startDialog = {"Dialog2_", "hero", "old2",
                        {"The old mill fell in the winter storms.",
                         "Build a new one, keeper, and bring the harvest in before the ogres come down the road."}};
    plan.goldMs = 75000;
    plan.silverMs = 130000;
    plan.bronzeMs = 200000;
    return plan;
}

SLevelPlan level3() {
    SLevelPlan plan;
    plan.number = 3;
    plan.title = "Cold fields wake under the sun. Raise a sun tower and guard the valley.";
    plan.novelty = "sun tower, the sun's cloud, warriors, the goblin";
    plan.palette = kFrost;
    CGraph graph;
    const SMainRoad road = mainRoad(graph);
    const int home = road.home, a = road.a, b = road.b, edge = road.edge;
    const int site = branch(graph, a, kColumns[1], kRowB);
    const int field = branch(graph, b, kColumns[3], kRowA);
    finish(plan, graph, home);
    plan.objects = {{"building_place", graph.index(site)}, {"field", graph.index(field)}};
    // Towers are placed by coordinates, not by road point, here at (750, 580). The last value
    // locks the tower until a level object wakes it, which is why the sun's build button is
    // switched on below.
    plan.towers = {{"sun", kColumns[2] + 10, kRowB - 30, true}};
    plan.start = {20, 40, 20};
    plan.buttons[0] = plan.buttons[4] = true;
    // The arguments are the point, the time in milliseconds, how many may be alive and the kind: a
    // goblin comes in at the right edge on a 15 second timing, one at a time. This is the shortest
    // timing in the campaign, and the level asks for one enemy driven off.
    plan.spawns = {{graph.index(edge), 15000, 1, "goblin"}};
    plan.objectives = {universal("field", "field_green", "Level3_Task1"),
                       valued("Obj_kill_enemy", 1, "Level3_Task2"), objectiveOf("Obj_add_warrior").set("InfoStr", "Level3_Task3")};
    plan.texts = {{"Level3_Task1", "Thaw the field"},
                  {"Level3_Task2", "Drive off an enemy"},
                  {"Level3_Task3", "Train a warrior"}};
    // The tasks run in this order, each start time counted from the end of the one before. The
    // first two point at an object and end with its stage; the third has neither arrow nor object
    // and stays for 8 seconds.
    plan.tutorial = {
        task("Tutorial3_1", "Build a sun tower. It wakes the altar beside it, whose cloud fills with sunshine.",
             graph.index(site), "building_place", "sun_build"),
        task("Tutorial3_7", "Drag the sun's cloud from the altar onto the frozen field.", graph.index(field), "field",
             "field_green", 1500, 20000),
        task("Tutorial3_8", "Press the red button by the house: a warrior for 5 food.", -1, "", "", 500, 8000)};
    plan.goldMs = 60000;
    plan.silverMs = 110000;
    plan.bronzeMs = 180000;
    return plan;
}

SLevelPlan level4() {
    SLevelPlan plan;
    plan.number = 4;
    plan.title = "The forest gives wood to a sawmill. A better sawmill gives more.";
    plan.novelty = "sawmill, grove, upgrade, the stone golem";
    plan.palette = kForest;
    CGraph graph;
    const SMainRoad road = mainRoad(graph);
    const int home = road.home, a = road.a, b = road.b, edge = road.edge;
    const int site = branch(graph, a, kColumns[1], kRowA);
    const int grove = branch(graph, b, kColumns[3], kRowB);
    finish(plan, graph, home);
    plan.objects = {{"building_place", graph.index(site)}, {"tr_field", graph.index(grove)}};
    plan.start = {45, 20, 0};
    // Entry 3 is the lumbercamp, the one kind offered here, since the objective needs its second
    // stage.
    plan.buttons[3] = true;
    plan.spawns = {{graph.index(edge), 50000, 1, "stone_golem"}};
    // Asks for the upgraded stage, so building the sawmill alone does not meet it. The hint below
    // waits for the same stage and therefore stays through both steps, up to 20 seconds.
    plan.objectives = {universal("building_place", "lumbercamp_stage2", "Level4_Task1"),
                       valued("Obj_collect_wood", 45, "Level4_Task2")};
    plan.texts = {{"Level4_Task1", "Upgrade sawmill"}, {"Level4_Task2", "Have 45 wood"}};
    plan.tutorial = {task("Tutorial4_1",
                          "Build a sawmill, then press its arrow button to make it better: it takes in five times the wood.",
                          graph.index(site), "building_place", "lumbercamp_stage2", 800, 20000)};
    plan.goldMs = 60000;
    plan.silverMs = 110000;
    plan.bronzeMs = 180000;
    return plan;
}

SLevelPlan level5() {
    SLevelPlan plan;
    plan.number = 5;
    plan.title = "One site, two needs: cut the wood first, then make room for a mine.";
    plan.novelty = "mine, gold vein, removing a building, the evil flower";
    plan.palette = kHills;
    CGraph graph;
    const SMainRoad road = mainRoad(graph);
    const int home = road.home, a = road.a, b = road.b, edge = road.edge;
    const int site = branch(graph, a, kColumns[1], kRowA);
    // Hangs on the same crossing as the site, not on the second one. That keeps the grove near the
    // sawmill that needs it and leaves column 3 to the gold vein.
    const int grove = branch(graph, a, kColumns[0], kRowB);
    const int vein = branch(graph, b, kColumns[3], kRowB);
    finish(plan, graph, home);
    // A single site, while the panel offers both mine and lumbercamp. Whoever builds the sawmill
    // first has to remove it before the objective's mine_stage1 can be reached; a second site
    // would take that lesson out of the level.
    plan.objects = {{"building_place", graph.index(site)}, {"tr_field", graph.index(grove)},
                    {"m_field", graph.index(vein)}};
    plan.start = {40, 10, 0};
    plan.buttons[2] = plan.buttons[3] = true;
    plan.spawns = {{graph.index(edge), 70000, 1, "evil_flower"}};
    plan.objectives = {universal("building_place", "mine_stage1", "Level5_Task1"),
                       valued("Obj_collect_gold", 20, "Level5_Task2")};
    plan.texts = {{"Level5_Task1", "Build a mine"}, {"Level5_Task2", "Have 20 gold"}};
    plan.tutorial = {task("Tutorial5_1",
                          "A mine costs wood: cut the grove with a sawmill, press its cross to remove it, then build the mine.",
                          graph.index(site), "building_place", "mine_stage1", 800, 25000)};
    plan.goldMs = 90000;
    plan.silverMs = 150000;
    plan.bronzeMs = 240000;
    return plan;
}

SLevelPlan level6() {
    SLevelPlan plan;
    plan.number = 6;
    plan.title = "Dry fields wait for rain. The rain altar and the old well bring it.";
    plan.novelty = "the rain's cloud, fields, the well, the fire golem";
    plan.palette = kFarmland;
    CGraph graph;
    // A middle road of its own with three crossings, in columns 0, 2 and 3, because four objects
    // share it. The stretch from b to c is a single edge of 160 pixels, about as long as the steps
    // that the other stretches are cut into.
    const int home = addHome(graph);
    const int a = graph.point(kColumns[0], kRoadY);
    const int b = graph.point(kColumns[2], kRoadY);
    const int c = graph.point(kColumns[3], kRoadY);
    const int edge = graph.point(1300, kRoadY);
    graph.road(home, a, 1);
    graph.road(a, b, 1);
    graph.road(b, c, 0);
    graph.road(c, edge, 2);
    const int site = branch(graph, a, kColumns[0], kRowA);
    const int fieldA = branch(graph, b, kColumns[2], kRowA);
    const int fieldB = branch(graph, c, kColumns[3] + 40, kRowB);
    const int well = branch(graph, b, kColumns[2] - 60, kRowB);
    finish(plan, graph, home);
    // The second dry field alone carries a marker of its own, grow_success_task with the number 0.
    // The first is a plain pump_field, and it is the one the hint points at.
    plan.objects = {{"building_place", graph.index(site)},
                    {"pump_field", graph.index(fieldA)},
                    {"pump_field", graph.index(fieldB), {{"grow_success_task", 0}}},
                    {"old_well", graph.index(well)}};
    // Not locked, so the rain is there from the start; the level offers the mill's button and none
    // for a weather tower.
    plan.towers = {{"rain", kColumns[3] + 30, kRowA - 20, false}};
    plan.start = {20, 30, 0};
    plan.buttons[1] = true;
    plan.spawns = {{graph.index(edge), 60000, 1, "fire_golem"}};
    plan.objectives = {objectiveOf("Obj_income_str").set("Object", "grow_success").set("Count", "1").set("InfoStr",
                                                                                                        "Level6_Task1"),
                       valued("Obj_collect_food", 25, "Level6_Task2")};
    plan.texts = {{"Level6_Task1", "Use the old well"},
                  {"Level6_Task2", "Have 25 food"}};
    plan.tutorial = {task("Tutorial6_1", "Drag the rain's cloud onto a dry field, or press the old well to water them all.",
                          graph.index(fieldA), "pump_field", "harvest_stage", 800, 20000)};
    plan.goldMs = 75000;
    plan.silverMs = 130000;
    plan.bronzeMs = 200000;
    return plan;
}

SLevelPlan level7() {
    SLevelPlan plan;
    plan.number = 7;
    // No build button and no tower: the level is won with the objects placed on it. The altar's
    // objective and the hint wait for the same stage, speed_up_work.
    plan.title = "A weed giant chokes the valley. Its heart lies hidden in the grove.";
    plan.novelty = "the altar of haste, the weed giant, the birdman";
    plan.palette = kMarsh;
    CGraph graph;
    const SMainRoad road = mainRoad(graph);
    const int home = road.home, a = road.a, b = road.b, edge = road.edge;
    const int altar = branch(graph, a, kColumns[1], kRowA);
    const int heart = branch(graph, b, kColumns[3], kRowB);
    const int giant = branch(graph, b, kColumns[3], kRowA);
    const int grove = branch(graph, a, kColumns[1], kRowB);
    finish(plan, graph, home);
    plan.objects = {{"all_level_altar", graph.index(altar)}, {"green_heart", graph.index(heart)},
                    {"30_level_body", graph.index(giant)}, {"tr_field", graph.index(grove)}};
    plan.start = {20, 20, 0};
    plan.spawns = {{graph.index(edge), 40000, 1, "birdman"}};
    plan.objectives = {universal("all_level_altar", "speed_up_work", "Level7_Task1"),
                       ended("30_level_body", "Level7_Task2")};
    plan.texts = {{"Level7_Task1", "Use the haste"}, {"Level7_Task2", "Cut the heart"}};
    plan.tutorial = {task("Tutorial7_5", "Wake the altar with a worker, then press its button: the workers hurry for a while.",
                          graph.index(altar), "all_level_altar", "speed_up_work", 800, 20000)};
    plan.goldMs = 60000;
    plan.silverMs = 110000;
    plan.bronzeMs = 180000;
    return plan;
}

SLevelPlan level8() {
    SLevelPlan plan;
    plan.number = 8;
    plan.title = "Fog lies on the road and a swamp on the way. The wind knows what to do.";
    plan.novelty = "wind tower, the wind's cloud, the swamp, the spirit";
    plan.palette = kMarsh;
    CGraph graph;
    const SMainRoad road = mainRoad(graph);
    const int home = road.home, a = road.a, b = road.b, edge = road.edge;
    const int site = branch(graph, a, kColumns[1], kRowA);
    const int swamp = branch(graph, a, kColumns[1], kRowB);
    const int fog = branch(graph, b, kColumns[3], kRowA);
    finish(plan, graph, home);
    plan.objects = {{"building_place", graph.index(site)}, {"swamp", graph.index(swamp)},
                    {"fog_bank", graph.index(fog)}};
    // Locked, and paired with the wind's button, entry 6. Levels 3, 8 and 10 follow this pattern:
    // a locked tower always comes with the build button of its own weather. Keep the two together,
    // or the cloud that the objectives rely on could not be woken.
    plan.towers = {{"wind", kColumns[2], kRowA - 10, true}};
    plan.start = {20, 40, 20};
    plan.buttons[6] = true;
    plan.spawns = {{graph.index(edge), 45000, 1, "spirit"}};
    // Both objectives wait for an object to end, so neither names a stage. The building site has
    // no objective of its own; it is a means to reach these two.
    plan.objectives = {ended("fog_bank", "Level8_Task1"), ended("swamp", "Level8_Task2")};
    plan.texts = {{"Level8_Task1", "Blow the fog away"}, {"Level8_Task2", "Drain the swamp"}};
    plan.tutorial = {task("Tutorial8_1", "Build a wind tower: its altar's cloud blows the fog off the road.",
                          graph.index(site), "building_place", "wind_build", 800, 15000)};
    plan.goldMs = 60000;
    plan.silverMs = 110000;
    plan.bronzeMs = 180000;
    return plan;
}

SLevelPlan level9() {
    SLevelPlan plan;
    plan.number = 9;
    plan.title = "A lair cuts the villagers off. Free them, and look under the boulder.";
    plan.novelty = "the villagers, the lair, the hidden chest";
    plan.palette = kHills;
    CGraph graph;
    // The road stops at column 3 and has no end at the field's right edge, unlike most levels. The
    // crossings themselves are joined without points between, 160 pixels apart.
    const int home = addHome(graph);
    const int a = graph.point(kColumns[1], kRoadY);
    const int b = graph.point(kColumns[2], kRoadY);
    const int c = graph.point(kColumns[3], kRoadY);
    graph.road(home, a, 1);
    graph.road(a, b, 0);
    graph.road(b, c, 0);
    // Each object stands clear of the bubbles of the others: the lair's opens over the road, the
    // boulder's and the chest's over the field below it.
    const int people = branch(graph, c, kColumns[4], kRowA);
    // The chest lies beside the boulder that holds it: it can be opened once the boulder is gone.
    const int chest = branch(graph, a, kColumns[0] - 40, kRowB);
    // Placed at (520, 610), 140 pixels to the right of the chest at (380, 610).
    const int rock = branch(graph, a, kColumns[1] - 60, kRowB);
    finish(plan, graph, home);
    // The chest's marker holds the boulder's number in the level file, so it too must be taken
    // from index(). With no pins that number is the handle: four key points, one between home and
    // a, two for the villagers and two for the chest leave 9 for the boulder.
    plan.objects = {{"lair", graph.index(b)},
                    {"aborigen_people", graph.index(people)},
                    {"box_treasure", graph.index(chest), {{"under", graph.index(rock)}}},
                    {"rock", graph.index(rock)}};
    plan.start = {20, 20, 0};
    // The spirit comes out at b, the point where the lair stands, as the road has no outer end to
    // spawn from.
    plan.spawns = {{graph.index(b), 20000, 1, "spirit"}};
    plan.objectives = {universal("aborigen_people", "walk_home", "Level9_Task1"),
                       objectiveOf("Obj_income_str").set("Object", "treasure").set("Count", "1").set("InfoStr",
                                                                                                    "Level9_Task2")};
    plan.texts = {{"Level9_Task1", "Free the villagers"}, {"Level9_Task2", "Find the chest"}};
    plan.tutorial = {task("Tutorial9_1", "A lair blocks the road to the villagers: press it to send a worker to break it.",
                          graph.index(b), "lair", "", 800, 15000)};
    plan.goldMs = 60000;
    plan.silverMs = 110000;
    plan.bronzeMs = 180000;
    return plan;
}

SLevelPlan level10() {
    SLevelPlan plan;
    plan.number = 10;
    plan.title = "Fallen stones dam the stream. Clear them, cross, and call the lightning.";
    plan.novelty = "the stone dam, lightning tower, the lightning's cloud, the shaman";
    plan.palette = kHills;
    CGraph graph;
    const int home = addHome(graph);
    // The near bank: the home, the stones and the old ford (24); the new ford joins 32 to 33.
    const int a = graph.point(kColumns[1], kRoadY);
    const int nearBank = graph.point(kColumns[2], kRoadY);
    graph.road(home, a, 2);
    graph.road(a, nearBank, 2);
    const int dam = branch(graph, a, kColumns[1], kRowA);
    const int ford = graph.point(kColumns[1], kRowB);
    graph.road(a, ford, 2);
    // Commands address these points by number, so the numbers are fixed here instead of being left
    // to the order of the calls. The pins must be set before finish(), since build() reads them.
    // They may be set in any order, as long as each number is used once.
    graph.pin(ford, 24);
    graph.pin(nearBank, 32);
    // The far bank.
    const int farBank = graph.point(kColumns[3], kRoadY);
    // No road leads from the near bank to this point, so the graph falls into two parts and
    // workers cannot reach the site or the boulder at first. Adding an edge here would make the
    // dam and the ford pointless.
    graph.pin(farBank, 33);
    const int site = graph.point(kColumns[3], kRowB);
    graph.road(farBank, site, 2);
    const int boulder = graph.point(kColumns[3], kRowA);
    graph.road(farBank, boulder, 2);
    const int edge = graph.point(1300, kRoadY);
    // The level lays 23 points and needs 34 for pin 33, so build() cuts its longest edges. The
    // three of about 103 pixels from the home and the four of 100 on this road go first, then two
    // of 70 and two of about 53.
    graph.road(farBank, edge, 3);
    finish(plan, graph, home);
    plan.objects = {{"stone_dam", graph.index(dam)}, {"old_ford", graph.index(ford)},
                    {"building_place", graph.index(site)}, {"boulder", graph.index(boulder)}};
    // Locked until a tower is built on the far bank, and entry 5 below is the lightning's button.
    // The path to the boulder's objective therefore runs over the dam, the ford and the site, in
    // that order.
    plan.towers = {{"lightning", kColumns[4] + 20, kRowB - 50, true}};
    plan.start = {20, 40, 30};
    plan.buttons[5] = true;
    plan.spawns = {{graph.index(edge), 50000, 1, "shaman"}};
    plan.objectives = {ended("stone_dam", "Level10_Task1"), ended("boulder", "Level10_Task2")};
    plan.texts = {{"Level10_Task1", "Clear the stones"}, {"Level10_Task2", "Break the boulder"}};
    plan.tutorial = {task("Tutorial10_1", "Clear the stones to open the ford, then build a lightning tower on the far bank.",
                          graph.index(dam), "stone_dam", "", 800, 15000)};
    plan.goldMs = 70000;
    plan.silverMs = 120000;
    plan.bronzeMs = 190000;
    return plan;
}

SLevelPlan level11() {
    SLevelPlan plan;
    plan.number = 11;
    plan.title = "The ogres gather. Two old altars can stop time and strike them all.";
    plan.novelty = "the altars of stillness and thunder, the ogre camp and its chief, the snowman";
    plan.palette = kAsh;
    CGraph graph;
    const int home = addHome(graph);
    const int a = graph.point(kColumns[1], kRoadY);
    const int b = graph.point(kColumns[3], kRoadY);
    const int edgeA = graph.point(1300, kRoadY - 120);
    const int edgeB = graph.point(1300, kRoadY + 120);
    // The road forks at b toward two ends, 120 pixels above and below the middle line, so enemies
    // arrive from two sides and meet at the crossing.
    graph.road(home, a, 1);
    graph.road(a, b, 1);
    graph.road(b, edgeA, 2);
    graph.road(b, edgeB, 2);
    const int freeze = branch(graph, a, kColumns[1], kRowA);
    const int damage = branch(graph, a, kColumns[1], kRowB);
    const int camp = branch(graph, b, kColumns[3], kRowA);
    const int chief = branch(graph, b, kColumns[3], kRowB);
    finish(plan, graph, home);
    // At x = 1060 the upper fork runs at y = 422, only 12 pixels from the usual free spot at
    // (1060, 410). A click there would fall on the road, so the spot moves up to 200.
    plan.freeSpot = {1060, 200};
    plan.objects = {{"freeze_altar", graph.index(freeze)}, {"damage_altar", graph.index(damage)},
                    {"ogre_camp", graph.index(camp)}, {"ogre_boss", graph.index(chief)}};
    plan.start = {30, 20, 0};
    // The last two arguments of the first entry are the total, left at 0 as in the others, and
    // atStart, which has this one ready when the level begins. The other ogre and the snowman wait
    // for their timing. Both ogre entries allow two alive, enough for the objective that asks for
    // two.
    plan.spawns = {{graph.index(edgeA), 60000, 2, "ogre", 0, true}, {graph.index(edgeB), 60000, 2, "ogre"},
                   {graph.index(edgeB), 80000, 1, "snowman"}};
    plan.objectives = {valued("Obj_kill_enemy", 2, "Level11_Task1"), ended("ogre_boss", "Level11_Task2")};
    plan.texts = {{"Level11_Task1", "Drive off #p ogres"}, {"Level11_Task2", "Beat the chief"}};
    plan.tutorial = {task("Tutorial11_1",
                          "Wake the altars. Stillness stops the clock for a while; thunder strikes every enemy at once.",
                          graph.index(damage), "damage_altar", "default_stage", 800, 20000)};
    plan.goldMs = 60000;
    plan.silverMs = 110000;
    plan.bronzeMs = 180000;
    return plan;
}

SLevelPlan level12() {
    SLevelPlan plan;
    plan.number = 12;
    plan.title = "Across the river a crystal sleeps. Freeze the water and wake the fields.";
    plan.novelty = "the snow's cloud, the crystal, two warriors, the yeti";
    plan.palette = kFrost;
    CGraph graph;
    const int home = addHome(graph);
    const int a = graph.point(kColumns[1], kRoadY);
    const int river = graph.point(kColumns[2], kRoadY);
    const int b = graph.point(kColumns[3], kRoadY);
    const int edge = graph.point(1300, kRoadY);
    graph.road(home, a, 1);
    // The river is a point of the middle road itself, not a branch, so the way to b and the
    // crystal leads through it. Both dry fields hang on a, on the near side, and can be reached
    // before the river is frozen.
    graph.road(a, river, 0);
    graph.road(river, b, 0);
    graph.road(b, edge, 2);
    // Clear of the river's bubble, and the river of the fields'.
    const int crystal = branch(graph, b, kColumns[4], kRowA);
    const int fieldA = branch(graph, a, kColumns[1] - 60, kRowA);
    const int fieldB = branch(graph, a, kColumns[1] - 60, kRowB);
    finish(plan, graph, home);
    plan.objects = {{"river", graph.index(river)}, {"crystal", graph.index(crystal)},
                    {"pump_field", graph.index(fieldA)}, {"pump_field", graph.index(fieldB)}};
    plan.towers = {{"snow", kColumns[2] + 10, kRowB - 20, false}};
    plan.start = {30, 10, 0};
    plan.spawns = {{graph.index(edge), 70000, 1, "yetti"}};
    // The last objective counts 2 fields in harvest_stage, which is just the number placed above.
    // Taking a pump_field away means lowering this count, or the level cannot be won.
    plan.objectives = {valued("Obj_add_some_warrior", 2, "Level12_Task1"),
                       universal("river", "ice_stage", "Level12_Task2"),
                       universal("pump_field", "harvest_stage", "Level12_Task3", 2)};
    plan.texts = {{"Level12_Task1", "Train #p warriors"},
                  {"Level12_Task2", "Freeze the river"},
                  {"Level12_Task3", "Ripen #p fields"}};
    plan.tutorial = {task("Tutorial12_1", "Drag the snow's cloud onto the river: the ice carries the workers across to the crystal.",
                          graph.index(river), "river", "ice_stage", 800, 20000)};
    plan.goldMs = 60000;
    plan.silverMs = 110000;
    plan.bronzeMs = 180000;
    return plan;
}

SLevelPlan level13() {
    SLevelPlan plan;
    plan.number = 13;
    plan.title = "A shaman's tower breaks every warrior but one who wears the rain.";
    plan.novelty = "a warrior in the rain's skin, the shaman's tower";
    plan.palette = kMarsh;
    CGraph graph;
    const SMainRoad road = mainRoad(graph);
    const int home = road.home, a = road.a, b = road.b, edge = road.edge;
    const int tower = branch(graph, a, kColumns[1], kRowA);
    const int grove = branch(graph, b, kColumns[3], kRowB);
    finish(plan, graph, home);
    plan.objects = {{"shaman_tower", graph.index(tower)}, {"tr_field", graph.index(grove)}};
    // Open from the start, because the objective needs the rain's cloud on a warrior and the level
    // has no site to build a tower on.
    plan.towers = {{"rain", kColumns[2], kRowB - 30, false}};
    plan.start = {20, 10, 0};
    plan.spawns = {{graph.index(edge), 60000, 1, "shaman"}};
    plan.objectives = {objectiveOf("Obj_weather_warrior").set("SolderType", "rain").set("InfoStr", "Level13_Task1"),
                       ended("shaman_tower", "Level13_Task2")};
    plan.texts = {{"Level13_Task1", "Rain on a warrior"}, {"Level13_Task2", "Break the tower"}};
    // Points at no object, since a warrior has no fixed road point to aim at, and names none to
    // wait for. The hint therefore stays for its 15 seconds.
    plan.tutorial = {task("Tutorial13_1", "Drop the rain's cloud on a warrior: for a while he wears the rain.",
                          -1, "", "", 800, 15000)};
    plan.goldMs = 60000;
    plan.silverMs = 110000;
    plan.bronzeMs = 180000;
    return plan;
}

SLevelPlan level14() {
    SLevelPlan plan;
    plan.number = 14;
    plan.title = "The magma golem throws fire at the groves. Mend them and beat him.";
    plan.novelty = "the magma golem, burnt fields";
    plan.palette = kAsh;
    CGraph graph;
    const SMainRoad road = mainRoad(graph);
    const int home = road.home, a = road.a, b = road.b, edge = road.edge;
    const int site = branch(graph, a, kColumns[1], kRowA);
    const int groveA = branch(graph, a, kColumns[1], kRowB);
    const int groveB = branch(graph, b, kColumns[3], kRowB);
    const int golem = branch(graph, b, kColumns[3], kRowA);
    finish(plan, graph, home);
    // The two groves share a kind, so their order here decides which one a script calls the first:
    // the one in column 1. The lumbercamp is the one building offered, and the second objective
    // asks for wood.
    plan.objects = {{"building_place", graph.index(site)}, {"tr_field", graph.index(groveA)},
                    {"tr_field", graph.index(groveB)}, {"magma_boss", graph.index(golem)}};
    plan.start = {40, 10, 0};
    plan.buttons[3] = true;
    plan.spawns = {{graph.index(edge), 70000, 1, "fire_golem"}};
    plan.objectives = {ended("magma_boss", "Level14_Task1"), valued("Obj_collect_wood", 20, "Level14_Task2")};
    plan.texts = {{"Level14_Task1", "Beat the golem"}, {"Level14_Task2", "Have 20 wood"}};
    plan.tutorial = {task("Tutorial14_1", "Buy a warrior and press the golem to send him. Mend a burnt grove with a worker.",
                          graph.index(golem), "magma_boss", "", 800, 15000)};
    plan.goldMs = 60000;
    plan.silverMs = 110000;
    plan.bronzeMs = 180000;
    return plan;
}

SLevelPlan level15() {
    SLevelPlan plan;
    plan.number = 15;
    plan.title = "The snow giant rolls snowballs at the factory that fights him.";
    plan.novelty = "the snow giant, the factory, the trap, the plough";
    plan.palette = kFrost;
    CGraph graph;
    const int home = addHome(graph);
    const int a = graph.point(kColumns[1], kRoadY);
    const int b = graph.point(kColumns[3], kRoadY);
    const int edge = graph.point(1300, kRoadY);
    graph.road(home, a, 3);
    graph.road(a, b, 3);
    graph.road(b, edge, 3);
    const int factory = graph.point(kColumns[1], kRowB);
    graph.road(a, factory, 2);
    // Three points of this level have fixed numbers: the factory 16, the trap 28 and the field 31.
    // The level lays 27 points and needs 32, so build() adds five: one in each of the four 100
    // pixel edges before the spawn point and one in an edge of 80.
    graph.pin(factory, 16);
    const int trap = graph.point(kColumns[2], kRowB);
    // The trap is reached through the factory, and the plough below through the field; neither has
    // a road of its own to the middle line.
    graph.road(factory, trap, 2);
    graph.pin(trap, 28);
    const int field = graph.point(kColumns[1], kRowA);
    graph.road(a, field, 2);
    graph.pin(field, 31);
    const int plough = graph.point(kColumns[0], kRowA);
    graph.road(field, plough, 1);
    const int giant = graph.point(kColumns[3], kRowA);
    graph.road(b, giant, 2);
    finish(plan, graph, home);
    plan.objects = {{"43_level_factory", graph.index(factory)}, {"snow_trap", graph.index(trap)},
                    {"snow_field", graph.index(field)}, {"snow_plough", graph.index(plough)},
                    {"43_level_snow_boss", graph.index(giant)}};
    plan.towers = {{"snow", kColumns[2] + 60, kRowB - 40, false}};
    plan.start = {20, 20, 0};
    plan.spawns = {{graph.index(edge), 70000, 1, "snowman"}};
    // Made apart from the list because it needs one more attribute. Invisible has to be set before
    // the list is filled, as the list takes a copy of the element.
    SXmlElement buried = universal("snow_field", "snow_green", "Level15_Task3");
    buried.set("Invisible", "1");
    plan.objectives = {ended("43_level_snow_boss", "Level15_Task1"),
                       objectiveOf("Obj_income_str").set("Object", "snowball_success").set("Count", "1").set("InfoStr",
                                                                                                            "Level15_Task2"),
                       buried};
    plan.texts = {{"Level15_Task1", "Melt the giant"},
                  {"Level15_Task2", "Trap a snowball"},
                  {"Level15_Task3", "Plough the field"}};
    plan.tutorial = {task("Tutorial15_1",
                          "When the giant rolls a snowball, drop the snow's cloud on the trap. Press the factory to fire at him.",
                          graph.index(trap), "snow_trap", "", 800, 20000)};
    plan.goldMs = 75000;
    plan.silverMs = 130000;
    plan.bronzeMs = 200000;
    return plan;
}

SLevelPlan level16() {
    SLevelPlan plan;
    plan.number = 16;
    plan.title = "The dark lord wears a new weather every while. Match it, and he falls.";
    plan.novelty = "the weather shrine, the dark lord";
    plan.palette = kDusk;
    CGraph graph;
    const SMainRoad road = mainRoad(graph);
    // The second crossing is not needed: shrine and dark lord both hang on the first, above and
    // below the road. The right half of the field is left to the goblins' way in.
    const int home = road.home, a = road.a, edge = road.edge;
    const int shrine = branch(graph, a, kColumns[1], kRowB);
    const int lord = branch(graph, a, kColumns[1], kRowA);
    finish(plan, graph, home);
    plan.objects = {{"weather_shrine", graph.index(shrine)}, {"dark_boss", graph.index(lord)}};
    plan.start = {20, 20, 0};
    plan.spawns = {{graph.index(edge), 60000, 1, "goblin"}};
    // The level has neither tower nor build button, so the sun that this objective asks for has to
    // come from the shrine. That is why the hint leads the player to shrine_ready first.
    plan.objectives = {objectiveOf("Obj_weather_warrior").set("SolderType", "sun").set("InfoStr", "Level16_Task1"),
                       ended("dark_boss", "Level16_Task2")};
    plan.texts = {{"Level16_Task1", "Sun on a warrior"}, {"Level16_Task2", "Beat the dark lord"}};
    plan.tutorial = {task("Tutorial16_1",
                          "Rebuild the shrine. Its buttons give every warrior a weather: send one in the dark lord's own.",
                          graph.index(shrine), "weather_shrine", "shrine_ready", 800, 15000)};
    plan.goldMs = 60000;
    plan.silverMs = 110000;
    plan.bronzeMs = 180000;
    return plan;
}

SLevelPlan level17() {
    SLevelPlan plan;
    plan.number = 17;
    plan.title = "The frost king and his warlord hold the last valley. Put out his lights and free the keeper.";
    plan.novelty = "the frost king, his lamp guards, the monkeys, the warlord, the sundial, dynamite";
    plan.palette = kDusk;
    CGraph graph;
    const int home = addHome(graph);
    const int a = graph.point(kColumns[1], kRoadY);
    const int b = graph.point(kColumns[2], kRoadY);
    const int c = graph.point(kColumns[3], kRoadY);
    const int edge = graph.point(1300, kRoadY);
    // The long stretches are cut finer than elsewhere, since the pins go up to 46 and need 47
    // points. The level lays 45 in all, so build() adds two, and both fall on the road from c to
    // farA, whose halves of about 121 pixels are the longest edges.
    graph.road(home, a, 4);
    graph.road(a, b, 4);
    graph.road(b, c, 4);
    graph.road(c, edge, 5);
    // The frost king on 46 and his lamp guards on 43 and 34; the statue his fire falls on, 45.
    const int king = branch(graph, c, kColumns[3], kRowA);
    // King, guards and statue are pinned to the numbers that the commands use. The numbers have
    // nothing to do with the order of the calls: guard B, made third, has the lowest of the four.
    graph.pin(king, 46);
    const int guardA = branch(graph, b, kColumns[2], kRowA);
    graph.pin(guardA, 43);
    const int guardB = branch(graph, b, kColumns[2], kRowB);
    graph.pin(guardB, 34);
    const int statue = branch(graph, c, kColumns[3], kRowB);
    graph.pin(statue, 45);
    // The monkeys run in on 41, 40, 38, 30 and 32: points of the far road.
    const int monkeyRoad[] = {41, 40, 38, 30, 32};
    // These five points lie right of column 3, outside the rows and columns that the objects stand
    // in. They exist for their numbers, and no object is placed on them.
    const int farA = graph.point(1120, kRowA + 40);
    graph.road(c, farA, 1);
    const int farB = graph.point(1120, kRowB - 40);
    graph.road(c, farB, 1);
    const int farC = graph.point(1200, kRoadY - 60);
    graph.road(farA, farC, 0);
    const int farD = graph.point(1200, kRoadY + 60);
    graph.road(farB, farD, 0);
    const int farE = graph.point(1250, kRoadY);
    graph.road(farC, farE, 0);
    const int farPoints[] = {farA, farB, farC, farD, farE};
    // Pairs the two arrays by position: farA becomes 41, farB 40, farC 38, farD 30 and farE 32.
    // Both arrays must keep five entries in matching order.
    for (int i = 0; i < 5; ++i) {
        graph.pin(farPoints[i], monkeyRoad[i]);
    }
    const int altar = branch(graph, a, kColumns[1], kRowA);
    const int dial = branch(graph, a, kColumns[1], kRowB);
    const int dynamite = branch(graph, a, kColumns[0], kRowB);
    const int cage = branch(graph, a, kColumns[0], kRowA);
    finish(plan, graph, home);
    // The road to farA passes x = 1060 at about y = 397, 13 pixels from the usual free spot, so
    // this level moves the spot up and to the right.
    plan.freeSpot = {1150, 200};
    // The two guards share the kind gorgul; the one above the road comes first, and the hint
    // points at it. The altar and the dynamite stand on the home's side, within reach from the
    // start.
    plan.objects = {{"45_level_bad_santa", graph.index(king)}, {"gorgul", graph.index(guardA)},
                    {"gorgul", graph.index(guardB)},           {"45_level_statue", graph.index(statue)},
                    {"damage_altar", graph.index(altar)},      {"17_level_timer", graph.index(dial)},
                    {"17_level_dinamit_place", graph.index(dynamite)}, {"17_level_prison", graph.index(cage)}};
    plan.start = {30, 10, 20};
    // One warlord for the whole level: the total is 1 and atStart has him ready at once. The
    // timing of 1000 seconds is far beyond the bronze time of 240. The constructor has no argument
    // for alsoPrepare, so it is set afterwards; it has the monkeys' templates loaded for the
    // commands that spawn them.
    SSpawnPlan warlord{graph.index(edge), 1000000, 1, "boss_warrior", 1, true};
    warlord.alsoPrepare = {"monkey"};
    plan.spawns = {warlord};
    plan.objectives = {ended("45_level_bad_santa", "Level17_Task1"), universal("17_level_prison", "prison_open", "Level17_Task2")};
    plan.texts = {{"Level17_Task1", "Bind the king"}, {"Level17_Task2", "Free the keeper"}};
    plan.tutorial = {task("Tutorial17_1",
                          "Send warriors at the lamp guards to put out his lights. Thunder or dynamite stops the warlord.",
                          graph.index(guardA), "gorgul", "", 800, 15000)};
    // The one closing dialogue of the campaign; level 2 has the one opening dialogue. Its lines go
    // under Dialog17_1 and Dialog17_2.
    plan.endDialog = {"Dialog17_", "hero", "king",
                      {"The frost king is bound and the keeper is free.", "Then the weather is yours again, keeper. Go home."}};
    plan.goldMs = 90000;
    plan.silverMs = 150000;
    plan.bronzeMs = 240000;
    return plan;
}

} // namespace

// Returns the element by value, so a caller can chain further attributes onto its own copy. It
// stands outside the unnamed namespace because Campaign.h declares it, and the helpers above
// already use it through that declaration.
SXmlElement objectiveOf(const std::string& type) {
    SXmlElement element("Objective");
    element.set("Type", type);
    return element;
}

// Built once, on the first call, and kept until the program ends, so references and pointers into
// the list stay valid. Level n stands at index n - 1, matching its number field. A new level needs
// its call added here in map order, and a script, since scriptProblems() reports each level
// without one.
const std::vector<SLevelPlan>& campaignPlans() {
    static const std::vector<SLevelPlan> plans = {level1(),  level2(),  level3(),  level4(),  level5(),  level6(),
                                                  level7(),  level8(),  level9(),  level10(), level11(), level12(),
                                                  level13(), level14(), level15(), level16(), level17()};
    return plans;
}

} // namespace datagen
