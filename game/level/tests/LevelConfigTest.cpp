/*
 * Feeds small pieces of level XML to a real GGraphMov and checks what its getters return
 * afterwards. Each test goes through levelOf, which loads the roads first when there are any and
 * the config second, since the config's points are numbered on from those the roads left. The
 * loader's bool result travels back through an out parameter, so one helper serves files that load
 * whole and files that are cut short. The remaining helpers flatten the button flags into a vector
 * and hold the full set of defaults, which lets a test name just the values it expects to differ.
 */
#include "game/level/GraphMov.h"
#include "game/level/LevelObjectives.h"

#include "engine/io/XmlReader.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GGraphMov;
using tov::core::CRefHolder;
using tov::core::CVector3d;

namespace {

// A graph that read roads (when given) and then the config, as the play scene reads them.
CRefHolder<GGraphMov> levelOf(const std::string& config, const std::string& roads = std::string(),
                              bool* complete = nullptr) {
    CRefHolder<GGraphMov> graph(new GGraphMov());
    // An empty roads text skips loadRoads altogether, so the graph then holds no points but those
    // of the config.
    if (!roads.empty()) {
        CRefHolder<tov::io::CXmlReader> roadsReader(tov::test::readerOf(roads));
        // A failed roads load is recorded without leaving the function, because the ASSERT macros
        // of gtest return without a value and cannot be used in a function that returns one.
        EXPECT_TRUE(graph->loadRoads(roadsReader.get()));
    }
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(config));
    // The result is handed on and not checked here, since the truncated files are expected to give
    // false.
    const bool result = graph->loadConfig(reader.get());
    if (complete != nullptr) {
        *complete = result;
    }
    return graph;
}

// The text goes under the root unchanged, so a case can pass several property sets in a row or put
// an element of another name between them.
std::string withProperties(const std::string& sets) {
    return "<LevelPaths>" + sets + "</LevelPaths>";
}

// Expected vectors are compared by position, so this order must match them: farm, mill, mine,
// lumbercamp, sun, lightning, wind, snow. For example {false, true, true, true, true, true, false,
// true} means farm and wind are off.
std::vector<bool> buttonsOf(const GGraphMov& graph) {
    const game::SBuildButtons& b = graph.getBuildButtons();
    return {b.farm, b.mill, b.mine, b.lumbercamp, b.sun, b.lightning, b.wind, b.snow};
}

// Holds the values of a graph that no config has changed. A new default in GGraphMov has to be
// repeated here and in the expected columns of the property cases below.
void expectDefaults(const GGraphMov& graph) {
    EXPECT_EQ(graph.getEnemyTiming(), 15000);
    EXPECT_EQ(graph.getGoldTiming(), 60000);
    EXPECT_EQ(graph.getSilverTiming(), 120000);
    EXPECT_EQ(graph.getBronzeTiming(), 180000);
    EXPECT_EQ(graph.getStartGold(), 0);
    EXPECT_EQ(graph.getStartWood(), 0);
    EXPECT_EQ(graph.getStartFood(), 0);
    // A button is on until a property turns it off.
    EXPECT_EQ(buttonsOf(graph), std::vector<bool>(8, true));
    EXPECT_EQ(graph.getTowerTimeFactor(), 1);
    EXPECT_TRUE(graph.getWarriorPoints().empty());
    EXPECT_TRUE(graph.getEnemyPoints().empty());
    EXPECT_TRUE(graph.getEnemySpawns().empty());
    EXPECT_TRUE(graph.getStartDialog().Left.empty());
    EXPECT_TRUE(graph.getEndDialog().String.empty());
    // The objectives object exists even when the level names none. The ASSERT leaves this helper,
    // not the calling test, before the null pointer would be used.
    ASSERT_NE(graph.getObjectives(), nullptr);
    EXPECT_TRUE(graph.getObjectives()->getShown().empty());
    EXPECT_TRUE(graph.getObjectives()->getHidden().empty());
}

} // namespace

// Checks three states against the same defaults: a new graph, one whose load was refused for want
// of a reader, and one that read an empty root.
TEST(LevelConfigTest, WithoutAFileEveryDefaultStays) {
    CRefHolder<GGraphMov> graph(new GGraphMov());
    expectDefaults(*graph.get());
    // A null reader makes the load fail, while the empty root further down counts as a complete
    // file with nothing in it.
    EXPECT_FALSE(graph->loadConfig(nullptr));
    expectDefaults(*graph.get());
    // Starts as false so that the true expected below can come from nowhere but the load.
    bool complete = false;
    CRefHolder<GGraphMov> empty = levelOf("<LevelPaths></LevelPaths>", "", &complete);
    EXPECT_TRUE(complete);
    expectDefaults(*empty.get());
}

TEST(LevelConfigTest, ReadsEveryElementAfterTheRoads) {
    bool complete = false;
    CRefHolder<GGraphMov> graph = levelOf(tov::test::kFullLevelConfig, tov::test::kConfigRoads, &complete);
    EXPECT_TRUE(complete);

    // The config's points follow roads.xml's three, and its roads reach across.
    ASSERT_EQ(graph->getPointCount(), 5u);
    EXPECT_EQ(graph->getPoint(3)->getPosition(), CVector3d(300, 0, 1));
    // Ids continue where the roads stopped: points 0 to 2 are theirs, so the first point of the
    // config gets 3.
    EXPECT_EQ(graph->getPoint(3)->getId(), 3);
    EXPECT_EQ(graph->getPoint(4)->getPosition(), CVector3d(400, 50, 0));
    // The call passes 4 before 0, yet the ids come back from 0 up to 4, so the list runs from the
    // second argument to the first.
    const tov::core::CArray<int32_t> path = graph->getPathIds(4, 0);
    EXPECT_EQ(std::vector<int32_t>(path.begin(), path.end()), (std::vector<int32_t>{0, 1, 2, 3, 4}));

    // The "warriorP" after the objectives is read too: the objectives stop at their own end.
    EXPECT_EQ(std::vector<int32_t>(graph->getWarriorPoints().begin(), graph->getWarriorPoints().end()),
              (std::vector<int32_t>{1, 4, 2}));
    // Size checks before an index are ASSERTs, because reading element 0 of an empty list would be
    // undefined.
    ASSERT_EQ(graph->getEnemyPoints().size(), 1u);
    EXPECT_EQ(graph->getEnemyPoints()[0].point, 4);
    EXPECT_EQ(graph->getEnemyPoints()[0].activePoint, 3);

    ASSERT_EQ(graph->getEnemySpawns().size(), 2u);
    const game::EnemySpawnDesc& full = graph->getEnemySpawns()[0];
    EXPECT_EQ(full.point, 4);
    EXPECT_EQ(full.timing, 20000);
    EXPECT_EQ(full.limit, 3);
    EXPECT_EQ(full.firstReady, 1);
    EXPECT_EQ(full.fullLimit, 10);
    EXPECT_EQ(full.needObject, "key");
    EXPECT_EQ(full.stopObject, "crown");
    // Only "type1" is a kind here.
    ASSERT_EQ(full.kinds.size(), 1u);
    EXPECT_EQ(full.kinds[0], "ogre");
    // Missing attributes read as 0 or empty: point 0, no total limit, no first spawn.
    const game::EnemySpawnDesc& sparse = graph->getEnemySpawns()[1];
    EXPECT_EQ(sparse.point, 0);
    EXPECT_EQ(sparse.timing, 5000);
    EXPECT_EQ(sparse.limit, 2);
    EXPECT_EQ(sparse.fullLimit, 0);
    EXPECT_EQ(sparse.firstReady, 0);
    EXPECT_TRUE(sparse.needObject.empty());
    EXPECT_TRUE(sparse.stopObject.empty());
    ASSERT_EQ(sparse.kinds.size(), 1u);
    EXPECT_EQ(sparse.kinds[0], "birdman");

    // The last dialog of each kind wins, a missing speaker included.
    EXPECT_EQ(graph->getStartDialog().Left, u"Anna");
    EXPECT_EQ(graph->getStartDialog().Right, u"Bob");
    EXPECT_EQ(graph->getStartDialog().String, "Level_Start");
    EXPECT_EQ(graph->getEndDialog().Left, u"Erik");
    EXPECT_TRUE(graph->getEndDialog().Right.empty());
    EXPECT_EQ(graph->getEndDialog().String, "Level_End_2");

    // Two property sets in turn: the second overrides gold_timing only.
    EXPECT_EQ(graph->getGoldTiming(), 80000);
    EXPECT_EQ(graph->getSilverTiming(), 120000);
    EXPECT_EQ(graph->getStartGold(), 50);
    // Farm and wind are the two buttons that end up off; the other six stay on.
    EXPECT_EQ(buttonsOf(*graph.get()), (std::vector<bool>{false, true, true, true, true, true, false, true}));

    game::GLevelObjectives* objectives = graph->getObjectives();
    ASSERT_EQ(objectives->getShown().size(), 1u);
    EXPECT_EQ(objectives->getHidden().size(), 1u);
    EXPECT_EQ(objectives->getHidden()[0]->getKey(), "farm");
}

// Each row loads one property text into a graph of its own. Columns for keys the text does not
// name hold the defaults, so a row also shows that reading one key leaves the others alone.
TEST(LevelConfigTest, PropertyKeysKeepTheirKindAndOrder) {
    struct Case {
        const char* label;
        std::string sets;
        // The rows fill these by position, and enemy comes after the three medal times although
        // expectDefaults checks it first.
        int32_t gold, silver, bronze, enemy, startFood;
        std::vector<bool> buttons;
    };
    const std::vector<bool> all(8, true);
    // A key written with the wrong kind does not keep its default but takes the empty value of its
    // own kind: farm_button as an int of 1 gives false, and silver_timing as a float of 9 gives 0,
    // not 120000. In the last row gold_timing goes from 1 to 2, the 7 under Settings is ignored,
    // and the sun_button of the first set stays false through the later ones.
    const Case cases[] = {
        {"only gold_timing", "<Properties><int Name=\"gold_timing\" Value=\"1000\"/></Properties>", 1000,
         120000, 180000, 15000, 0, all},
        {"every int key",
         "<Properties><int Name=\"gold_timing\" Value=\"1\"/><int Name=\"silver_timing\" Value=\"2\"/>"
         "<int Name=\"bronze_timing\" Value=\"3\"/><int Name=\"enemy_timing\" Value=\"4\"/>"
         "<int Name=\"startFood\" Value=\"-5\"/></Properties>",
         1, 2, 3, 4, -5, all},
        {"an int button reads false, a float timing 0",
         "<Properties><int Name=\"farm_button\" Value=\"1\"/><float Name=\"silver_timing\" Value=\"9\"/>"
         "</Properties>",
         60000,
         0,
         180000,
         15000,
         0,
         {false, true, true, true, true, true, true, true}},
        {"a key of no known kind gives 0",
         "<Properties><number Name=\"enemy_timing\" Value=\"9\"/></Properties>", 60000, 120000, 180000, 0, 0,
         all},
        {"every button off",
         "<Properties><bool Name=\"farm_button\" Value=\"false\"/><bool Name=\"mill_button\" "
         "Value=\"false\"/>"
         "<bool Name=\"mine_button\" Value=\"false\"/><bool Name=\"lumbercamp_button\" Value=\"false\"/>"
         "<bool Name=\"sun_button\" Value=\"false\"/><bool Name=\"lightning_button\" Value=\"false\"/>"
         "<bool Name=\"wind_button\" Value=\"false\"/><bool Name=\"snow_button\" "
         "Value=\"false\"/></Properties>",
         60000, 120000, 180000, 15000, 0, std::vector<bool>(8, false)},
        {"later sets override earlier ones, an element of another name is passed over",
         "<Properties><int Name=\"gold_timing\" Value=\"1\"/><bool Name=\"sun_button\" Value=\"false\"/>"
         "</Properties><Settings><int Name=\"gold_timing\" Value=\"7\"/></Settings>"
         "<Properties><int Name=\"gold_timing\" Value=\"2\"/></Properties><Properties/>",
         2,
         120000,
         180000,
         15000,
         0,
         {true, true, true, true, false, true, true, true}},
    };
    for (const Case& c : cases) {
        bool complete = false;
        CRefHolder<GGraphMov> graph = levelOf(withProperties(c.sets), "", &complete);
        // Wrong kinds and foreign elements do not make the load fail.
        EXPECT_TRUE(complete) << c.label;
        EXPECT_EQ(graph->getGoldTiming(), c.gold) << c.label;
        EXPECT_EQ(graph->getSilverTiming(), c.silver) << c.label;
        EXPECT_EQ(graph->getBronzeTiming(), c.bronze) << c.label;
        EXPECT_EQ(graph->getEnemyTiming(), c.enemy) << c.label;
        EXPECT_EQ(graph->getStartFood(), c.startFood) << c.label;
        EXPECT_EQ(buttonsOf(*graph.get()), c.buttons) << c.label;
        // No row sets this factor, so it must still be 1 after each of them.
        EXPECT_EQ(graph->getTowerTimeFactor(), 1) << c.label;
    }
}

// A self-closing element has no end tag of its own. A loader that went looking for one after the
// first Objectives would run on to the later closing tag and lose the Enemy in between.
TEST(LevelConfigTest, SelfClosingObjectivesLeaveTheRestOfTheFile) {
    bool complete = false;
    CRefHolder<GGraphMov> graph = levelOf(R"(<LevelPaths>
        <Objectives/>
        <Objective Type="Obj_add_warrior"/>
        <Enemy point="2" type1="ogre"/>
        <Objectives></Objectives>
        <warriorP point="7"/>
        </LevelPaths>)",
                                          "", &complete);
    EXPECT_TRUE(complete);
    // The "Objective" outside any "Objectives" is no objective of the level.
    EXPECT_TRUE(graph->getObjectives()->getShown().empty());
    ASSERT_EQ(graph->getEnemySpawns().size(), 1u);
    EXPECT_EQ(graph->getEnemySpawns()[0].point, 2);
    ASSERT_EQ(graph->getWarriorPoints().size(), 1u);
    // Point 7 is stored although no roads were loaded and the graph has no such point, so the
    // number is not checked against the points while reading.
    EXPECT_EQ(graph->getWarriorPoints()[0], 7);
}

// A cut file reports false, yet keeps the elements that were finished before the cut.
TEST(LevelConfigTest, TruncatedFilesKeepWhatWasReadWithOneErrLine) {
    struct Case {
        const char* label;
        std::string config;
        const char* line;
        size_t spawns;
        size_t objectives;
    };
    // In the second row the yeti stands inside the open Objectives and is passed over, so the
    // spawn count stays at 1. In the third it stands inside the open Properties, which leaves 0
    // spawns.
    const Case cases[] = {
        {"no closing root", "<LevelPaths><Enemy type1=\"ogre\"/>",
         "ERR: Level configuration ends before its closing tag", 1, 0},
        {"open objectives",
         "<LevelPaths><Enemy type1=\"ogre\"/><Objectives><Objective Type=\"Obj_add_warrior\"/>"
         "<Enemy type1=\"yeti\"/></LevelPaths>",
         "ERR: Objectives ends before its closing tag", 1, 1},
        {"open property set",
         "<LevelPaths><Properties><int Name=\"startGold\" Value=\"5\"/><Enemy type1=\"yeti\"/>",
         "ERR: Level configuration ends before its closing tag", 0, 0},
    };
    for (const Case& c : cases) {
        // The capture must exist before the load, which is when the line is written.
        tov::test::CLogCapture capture;
        // Starts as true so that the false expected below has to come from the load.
        bool complete = true;
        CRefHolder<GGraphMov> graph = levelOf(c.config, "", &complete);
        EXPECT_FALSE(complete) << c.label;
        // Comparing the whole list also rules out a second line: when the objectives report the
        // early end, the configuration does not report it again.
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line}) << c.label;
        EXPECT_EQ(graph->getEnemySpawns().size(), c.spawns) << c.label;
        EXPECT_EQ(graph->getObjectives()->getShown().size(), c.objectives) << c.label;
    }
}
