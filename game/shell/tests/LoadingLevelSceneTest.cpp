// The timed loading screen before the world map: one collection per run at its time, kept in the
// controller, the bar over its frame, and the map at 3000 ms (or, when it cannot be opened, asked
// for again on each later run).
#include "game/shell/LoadingLevelScene.h"

#include "engine/scene/SceneManager.h"
#include "game/shell/GameController.h"
#include "game/shell/MapScene.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using game::GLoadingLevelScene;
using namespace tov;
using tov::test::CLogCapture;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;

namespace {

// The order matters: the tests compare this list element by element with the screen's own list and
// with the order of the logged loads.
const char* const kCollections[] = {"Weather", "Peoples", "Buildings", "Interface", "Objects", "MainMenu"};

std::string collectionPath(const char* name) {
    return std::string("atlasCollection/atlasCollection") + name + ".xml";
}

// The two widths set up the bar checks. The frame is 400 wide and the bar starts at 0, so half of
// the 3000 ms must give 200. The node names and nesting must match the path that barWidth looks
// up.
SSceneNodeDesc loadingScene() {
    return {"GLoadingLevelScene",
            "loading",
            {},
            {{"BaseNode",
              "Scene",
              {},
              {{"SpriteNode", "ProgressEmpty", {{"vector3d", "Bounds", "400,20,0"}}},
               {"SpriteNode", "Progress", {{"vector3d", "Bounds", "0,20,0"}}}}}}};
}

// Keeps the matching lines in log order, duplicates included, so comparing the result checks the
// sequence and the number of loads together.
std::vector<std::string> addLines(const std::vector<std::string>& lines) {
    std::vector<std::string> adds;
    for (const std::string& line : lines) {
        if (line.find(">>add ") != std::string::npos) {
            adds.push_back(line);
        }
    }
    return adds;
}

class LoadingLevelSceneTest : public testing::Test {
protected:
    // The map's file is deliberately absent here; start or the test itself writes it, which lets a
    // test run with the map missing.
    void SetUp() override {
        for (const char* name : kCollections) {
            world.writeAsset(collectionPath(name), "<AtlasTextureCollection></AtlasTextureCollection>");
        }
        world.writeScene("scenes/LoadingLevelScene.tscn", loadingScene());
        world.writeScene("scenes/Overlay.tscn", test::probedScene("overlay"));
    }

    // Starts the game with the world map's file unless withoutMap, and opens the loading screen,
    // whose time then stands at 1 ms.
    void start(bool withMap = true) {
        if (withMap) {
            writeMap();
        }
        world.start();
        // A fatal assertion inside a called helper only returns from that helper, so this check
        // stops start from opening a scene in a world that failed to start.
        ASSERT_FALSE(HasFatalFailure());
        loading = castTo<GLoadingLevelScene>(world.open("scenes/LoadingLevelScene.tscn"));
        ASSERT_NE(loading, nullptr);
        held.set(loading);
        // With the holder, this keeps the screen alive after the map replaces it, so tests can
        // still read its time and bar.
        loading->addRef();
    }
    void writeMap() { world.writeScene("scenes/MapScene.tscn", test::probedScene("map", {}, "GMapScene")); }
    float barWidth() const { return test::findPath(loading, "Scene/Progress")->getBoundsRef().x; }
    bool onMap() const { return castTo<game::GMapScene>(world.current()) != nullptr; }

    CShellTestWorld world;
    GLoadingLevelScene* loading = nullptr;
    // Declared after world, so it is destroyed first and gives up its reference while the world
    // still exists.
    core::CRefHolder<GLoadingLevelScene> held;
};

TEST_F(LoadingLevelSceneTest, ItListsTheSixCollectionsForThreeSeconds) {
    start();
    EXPECT_FLOAT_EQ(loading->getElapsed(), 1.0f);
    EXPECT_FLOAT_EQ(loading->getDuration(), 3000.0f);
    // Opening the screen loads nothing by itself; the first collection waits for the next run.
    EXPECT_EQ(loading->getNextStep(), 0);
    std::vector<std::string> paths;
    for (const core::CStringW& path : loading->getCollections()) {
        paths.push_back(test::utf8(path));
    }
    std::vector<std::string> expected;
    for (const char* name : kCollections) {
        expected.push_back(collectionPath(name));
    }
    EXPECT_EQ(paths, expected);
}

TEST_F(LoadingLevelSceneTest, OnTimeRunsLoadEveryCollectionAtItsTimeAndOpenTheMapAtThreeSeconds) {
    start();
    // A baseline, so the later check counts only what the loading screen added.
    const size_t retainedBefore = world.controller()->getRetainedContent().size();
    struct SRun {
        bool mapBefore;
        int32_t nextStep;
        float bar;
        bool mapAfter;
    };
    std::vector<SRun> runs;
    std::vector<std::string> lines;
    {
        // Runs 100 ms apart: collection k is due at 500 k ms of scene time, which starts at 1 ms.
        CLogCapture log;
        for (int32_t run = 1; run <= 30; ++run) {
            // Read before the tick, so a map that opened one run early would show up here in the
            // following run.
            const bool before = onMap();
            world.tick(100);
            runs.push_back({before, loading->getNextStep(), barWidth(), onMap()});
        }
        lines = log.lines();
    }
    for (int32_t run = 1; run <= 30; ++run) {
        const SRun& seen = runs[static_cast<size_t>(run - 1)];
        const float elapsed = 1.0f + 100.0f * static_cast<float>(run);
        EXPECT_FALSE(seen.mapBefore) << elapsed;
        // Integer division counts the due times passed. Run 4 is at 401 ms and gives 1, run 5 at
        // 501 ms gives 2, and run 30 at 3001 ms would give 7 but is capped at the six collections.
        EXPECT_EQ(seen.nextStep, std::min(6, 1 + (1 + 100 * run) / 500)) << elapsed;
        EXPECT_FLOAT_EQ(seen.bar, std::min(400.0f, 400.0f * elapsed / 3000.0f)) << elapsed;
        // Run 29 stands at 2901 ms and must still show the loading screen; run 30 at 3001 ms is
        // the first past the end.
        EXPECT_EQ(seen.mapAfter, elapsed >= 3000.0f) << elapsed;
    }
    std::vector<std::string> expected;
    for (const char* name : kCollections) {
        expected.push_back("INF: >>add " + collectionPath(name));
    }
    EXPECT_EQ(addLines(lines), expected);
    EXPECT_EQ(world.controller()->getRetainedContent().size(), retainedBefore + 6);
    EXPECT_EQ(test::probeState(world.current()), "NavTo");

    // Leaving stopped the screen's task; it goes with its last reference.
    world.tick(100);
    // A task still running would have moved this on to 3101.
    EXPECT_FLOAT_EQ(loading->getElapsed(), 3001.0f);
    // The capture starts before the reference is dropped, so the destructor's line is caught
    // whether it is written at the release or in the run after it.
    CLogCapture log;
    held.set(nullptr);
    world.tick(0);
    EXPECT_TRUE(test::containsLine(log.lines(), "INF: >>>>>>>>>>>>>>>>>>loading scene destruct"));
}

TEST_F(LoadingLevelSceneTest, LateRunsLoadOneCollectionEachAndTheBarStopsAtTheFrame) {
    start();
    // Time is now exactly 500 ms, when the second collection is due too, yet only the first is
    // loaded.
    world.tick(499);
    EXPECT_EQ(loading->getNextStep(), 1);
    // At 1500 ms the collections at indexes 1, 2 and 3 are all due, but the step moves only from 1
    // to 2.
    world.tick(1000);
    EXPECT_FLOAT_EQ(loading->getElapsed(), 1500.0f);
    EXPECT_EQ(loading->getNextStep(), 2) << "one collection per run";
    EXPECT_FLOAT_EQ(barWidth(), 200.0f) << "half the frame at 1500 ms";

    // Far past the end: the bar is the frame's width, and the map opens with three collections
    // still unasked.
    std::vector<std::string> lines;
    {
        CLogCapture log;
        world.tick(5000);
        lines = log.lines();
    }
    EXPECT_FLOAT_EQ(barWidth(), 400.0f);
    // The last run, at 6500 ms, still loads its one collection, index 2, as well as opening the
    // map.
    EXPECT_EQ(loading->getNextStep(), 3);
    EXPECT_TRUE(onMap());
    EXPECT_EQ(addLines(lines).size(), 1u);
}

TEST_F(LoadingLevelSceneTest, TheMapClearsTheOverlayAndAMissingMapIsAskedForAgain) {
    start(false);
    scene::CSceneManager* overlay = world.controller()->getOverlaySceneManager();
    ASSERT_NE(overlay, nullptr);
    core::CRefHolder<scene::CBaseNode> overlayScene(test::loadSceneTree(world, "scenes/Overlay.tscn"));
    ASSERT_TRUE(overlayScene);
    overlay->switchToScene(castTo<scene::CSceneNode>(overlayScene.get()));
    // A zero-length run follows the switch before the overlay is checked, leaving the loading
    // screen's time at 1 ms.
    world.tick(0);
    // Without this, the later check that the overlay is empty could pass with nothing ever shown
    // there.
    ASSERT_NE(overlay->getCurrentScene(), nullptr);

    std::vector<std::string> lines;
    {
        CLogCapture log;
        // This run reaches 3001 ms and makes the first attempt at the map; the three short runs
        // after it repeat the attempt.
        world.tick(3000);
        for (int run = 0; run < 3; ++run) {
            world.tick(30);
        }
        lines = log.lines();
    }
    // The overlay is cleared even though the map could not be opened, while the loading screen
    // stays current.
    EXPECT_EQ(overlay->getCurrentScene(), nullptr);
    EXPECT_EQ(world.current(), loading);
    EXPECT_EQ(test::countErrorLines(lines), 2u) << "the file and the scene named once over the runs";
    EXPECT_TRUE(test::containsLine(lines, "ERR: Content file not found: scenes/MapScene.tscn"));
    EXPECT_TRUE(test::containsLine(lines, "ERR: Could not open the world map scenes/MapScene.tscn"));

    // The file appears while the game is running, so the next attempt must succeed despite the
    // earlier failures.
    writeMap();
    world.tick(30);
    EXPECT_TRUE(onMap()) << "asked for again on each run";
}

} // namespace
