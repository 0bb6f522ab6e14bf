// The level load on the play scene's first arrival, what later arrivals and departures do, and
// levels that lack a part.
#include "game/play/GamePlayScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Random.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/ControlNode.h"
#include "engine/video/SoftwareImage.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelTutorial.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/shell/GameController.h"
#include "game/shell/SoundCueNames.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tov;
using tov::test::CLogCapture;
using tov::test::textOf;

namespace {

// Keeps the captured lines that begin with the error prefix, in the order they were logged, so a
// test can compare the result with a whole expected list. The rfind call with position 0 can match
// at the start of the line alone, which makes it a prefix test: "WRN: ERR: x" is left out.
std::vector<std::string> errors(CLogCapture& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log.lines()) {
        if (line.rfind("ERR: ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A null node gives "(none)", so a missing node shows up as a failed comparison with a readable
// text instead of a crash. The characters are copied into the returned string before any temporary
// made in the expression is destroyed.
std::string nameOf(const scene::CBaseNode* node) {
    return node != nullptr ? node->getName().getString().c_str() : "(none)";
}

// googletest builds a new fixture for each TEST_F, so sounds, cursors, player settings and written
// files start afresh in every test that uses this class.
class LevelLoadingTest : public testing::Test {
protected:
    // The six cursors of every level, as the game's data holds them.
    void writeCursorImages() {
        // Six files for the six cursor kinds, 0 to 5, that the cursor test later asks the scene
        // for.
        for (const char* file : {"cursor_take.png", "cursor.png", "cursor_hit.png", "cursor_build.png",
                                 "cursor_attack.png", "cursor_heal.png"}) {
            world.writeImage(std::string("levels/common/") + file);
        }
    }

    // The pictures every level asks for, as the game's data holds them: the cursors and the
    // first level's start panel.
    void writeLevelPictures() {
        writeCursorImages();
        const test::Bytes jpeg = test::writeSampleJpeg(8, 8, 3, false, 1);
        // The string is built from a pair of iterators because JPEG data contains zero bytes, and
        // a string made from a plain character pointer would end at the first of them.
        world.files.writeFile("assets/images/loading scene/11.jpg", std::string(jpeg.begin(), jpeg.end()));
    }

    // Tests use it in two ways: load() hands back a level that has already had its first arrival,
    // while make() leaves that arrival to the test, which calls preview(true) itself once its log
    // capture or its changes are in place.
    test::SPlaySceneWorld world;
};

} // namespace

// The order of reading shows in the indexes: the roads bring points 0 to 3, so the single
// configuration point must land at index 4 and make five in all. Were the configuration read
// first, its point would be number 0 and the check of point 0 at (0, 0, 1) would fail.
TEST_F(LevelLoadingTest, TheRoadsAreReadBeforeTheConfigurationWhosePointsFollowTheirs) {
    test::SPlayLevel level;
    level.config = R"(<pos point="900;900;1" ID="4"/>)";
    level.properties = R"(<int Name="gold_timing" Value="1000"/><int Name="bronze_timing" Value="5000"/>)";
    test::CTestPlayScene* scene = world.load(level);
    ASSERT_NE(scene, nullptr);
    game::GGraphMov* graph = scene->getGraph();
    // Fatal on a mismatch, because the lines below index the points up to 4.
    ASSERT_EQ(graph->getPointCount(), 5u);
    EXPECT_EQ(graph->getPoint(4)->getPosition(), core::CVector3d(900, 900, 1));
    EXPECT_EQ(graph->getPoint(0)->getPosition(), core::CVector3d(0, 0, 1));
    // The total time is the bronze timing, 5000, while the first phase is the gold one: 1000 long,
    // with all of it still left and the gold bar as its display.
    EXPECT_EQ(scene->getTimeLeft(), 5000.0f);
    EXPECT_EQ(scene->getPhaseLeft(), 1000.0f);
    EXPECT_EQ(scene->getPhaseLength(), 1000.0f);
    EXPECT_EQ(static_cast<scene::CBaseNode*>(scene->getPhaseBar()), world.interfacePart("timing_gold"));
}

// The added point sits at index 4 but carries ID 3. That is two faults of the data at once, an ID
// other than its index and an ID already used, and both must be told in a single warning.
TEST_F(LevelLoadingTest, AConfigurationPointWhoseIdIsNotItsIndexIsNamedWithItsFile) {
    test::SPlayLevel level;
    // Point 4, after the four of the roads, calls itself 3 as the roads' last does.
    level.config = R"(<pos point="900;900;1" ID="3"/>)";
    // The capture has to exist before the load, since the warning is logged while the level is
    // read.
    CLogCapture log;
    test::CTestPlayScene* scene = world.load(level);
    ASSERT_NE(scene, nullptr);
    const std::string folder = "levels/" + std::to_string(scene->getLevelNumber()) + "/";
    const std::vector<std::string> lines = log.lines();
    // The whole line is compared, folder and file name included, so rewording the warning in the
    // loader means changing it here too.
    EXPECT_EQ(
        test::countLine(lines, "WRN: " + folder +
                                   "config.xml: road point IDs other than their index: 1, the first ID 3 "
                                   "at index 4; ID 3 repeats"),
        1u);
    // A looser search than the one above: it counts a warning about road point IDs from any file.
    // A result of one means that the roads file, whose IDs run in step with their indexes, caused
    // none.
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& line) { return line.find("road point IDs") != std::string::npos; }),
              1)
        << "the roads' own points are numbered as their indexes";
}

// The last state a probe was asked for.
std::string lastShown(scene::CBaseNode* node) {
    // The probe reports its states as one text with spaces between them, such as "red green", of
    // which "green" is returned. With a single state there is no space: find_last_of gives npos,
    // adding 1 wraps it to 0, and the whole text comes back.
    const std::string shown = test::takeShown(node);
    return shown.substr(shown.find_last_of(' ') + 1);
}

// A plain TEST without the fixture, because every case needs its own world and builds it inside
// the loop.
TEST(LevelLoadingLevelsTest, EachStretchOfLevelsHasItsBirdMusicAndAmbience) {
    struct Case {
        int32_t level;
        const char* bird;
        const char* music;
        const char* ambience;
    };
    // The rows stand on both sides of each border between stretches: 17 and 18, 30 and 31, 43 and
    // 44. A border moved by one level in the scene's code therefore fails here. When a stretch is
    // added or shifted, add its first and last level.
    const Case cases[] = {
        {1, "bird1", "Music_Game7", "Ambient_River"},      {17, "bird1", "Music_Game7", "Ambient_River"},
        {18, "bird2", "Music_Game3", "Ambient_Catacombs"}, {30, "bird2", "Music_Game3", "Ambient_Catacombs"},
        {31, "bird3", "Music_Game2", "Ambient_Winter"},    {43, "bird3", "Music_Game2", "Ambient_Winter"},
        {44, "bird1", "Music_Game4", "Ambient_Forest"},
    };
    // The order matters: the random draw modulo 4 is used as the index into this array.
    const char* const headings[] = {"right_top", "right_bottom", "left_top", "left_bottom"};
    for (const Case& c : cases) {
        // A world of its own: nothing plays from the level before.
        test::SPlaySceneWorld world;
        // The seed differs from level to level, 4712 for level 1 and 4755 for level 44, so the
        // cases do not all rest on the same draw.
        test::SSeededRandom random(4711u + static_cast<uint32_t>(c.level));
        // The controller counts levels from 0 and the table from 1, so level 18 is index 17.
        world.controller->setLevelIndex(c.level - 1);
        test::CTestPlayScene* scene = world.make(test::SPlayLevel());
        ASSERT_NE(scene, nullptr) << c.level;
        // The oracle's next number predicts the one the scene will use for the bird's heading. A
        // draw of 6, for example, gives 6 % 4 = 2, hence "left_top". A random draw added to the
        // load ahead of the bird's would shift the sequence and break this prediction.
        const uint32_t draw = random.oracle->next();
        scene->preview(true);
        // The list is compared in order: the music cue comes first and the ambience second, with
        // no other cue during the load.
        EXPECT_EQ(world.takeCues(), (std::vector<std::string>{c.music, c.ambience})) << "level " << c.level;
        scene::CControlNode* bird = scene->getBirdNode();
        ASSERT_NE(bird, nullptr) << c.level;
        EXPECT_EQ(bird->getTemplateName(), core::CName(c.bird)) << "level " << c.level;
        EXPECT_EQ(bird->getParent(), scene->getLevelSceneNode()) << c.level;
        EXPECT_EQ(bird->getPosition(), core::CVector3d(0, 0, 450)) << c.level;
        scene::CBaseNode* image = bird->getTemplateRoot() != nullptr
                                      ? bird->getTemplateRoot()->findChildByName(core::CName("image"), 1)
                                      : nullptr;
        EXPECT_EQ(lastShown(image), headings[draw % 4]) << "level " << c.level << ", seed " << random.seed;
    }
}

// The music of the first stretch of levels is started by hand, and takeCues() then empties the
// record without stopping the sound. When the level arrives, its music is already playing, so the
// ambience is the single new cue.
TEST_F(LevelLoadingTest, TheLevelsCuesSkipACueThatStillPlays) {
    game::playSoundCue(core::CName("Music_Game7"));
    world.takeCues();
    test::CTestPlayScene* scene = world.make(test::SPlayLevel());
    scene->preview(true);
    EXPECT_EQ(world.takeCues(), std::vector<std::string>{"Ambient_River"});
}

// Taking A, B and C out of "altars" gives a tower list that reads C, B, A. Code that addresses
// towers by index depends on this order, so a change to the way the children are walked must keep
// it.
TEST_F(LevelLoadingTest, TowersUnderAltarsMoveToThePlayFieldInTheReverseOrder) {
    test::SPlayLevel level;
    for (const char* name : {"A", "B", "C"}) {
        level.towers.push_back(test::SSceneNodeDesc("GWeatherTowerNode", name));
    }
    test::CTestPlayScene* scene = world.load(level);
    // The loop below reads three towers by index, so a different count must end the test here.
    ASSERT_EQ(scene->getWeatherTowerCount(), 3u);
    std::string order;
    for (uint32_t i = 0; i < 3; ++i) {
        order += nameOf(scene->getWeatherTower(i));
        EXPECT_EQ(scene->getWeatherTower(i)->getParent(), scene->getLevelSceneNode()) << i;
    }
    EXPECT_EQ(order, "CBA");
    // An empty "altars" node shows that the towers were moved and not copied: each has the play
    // field as its parent now.
    EXPECT_EQ(scene->getLevelSceneNode()->findChildByName(core::CName("altars"), 1)->getChildCount(), 0u);
}

// Three children go in and two come out. The sprite is passed over and leaves no gap, so index 1
// is the third child.
TEST_F(LevelLoadingTest, OnlyLevelObjectsUnderLevelObjectsAreListedAndBound) {
    test::SPlayLevel level;
    level.objects =
        "<GameConfiguration>" + test::objectConfigEntry("farm", {"default"}) + "</GameConfiguration>";
    // The sprite stands between the two objects on purpose. At the end of the list, it could not
    // show whether a skipped child shifts the indexes of those after it.
    level.levelObjects = {test::levelObjectDesc("farm", 10, 10), test::SSceneNodeDesc("SpriteNode", "decor"),
                          test::levelObjectDesc("farm", 20, 10)};
    test::CTestPlayScene* scene = world.load(level);
    ASSERT_EQ(scene->getLevelObjectCount(), 2u);
    EXPECT_EQ(scene->getLevelObject(0)->getConfigName(), core::CString("farm"));
    // The stage name comes from the configuration entry written above, so a listed object that had
    // not been bound to its configuration would fail here.
    EXPECT_EQ(scene->getLevelObject(1)->getStageName(), core::CString("default")) << "set up";
    ASSERT_NE(scene->getHumanController(), nullptr);
    EXPECT_EQ(scene->getHumanController()->getScene(), scene);
    // The enemy controller is expected under a fixed name, as a child of the play field at depth
    // 1, and tied to the scene just as the human controller is.
    game::CEnemyControllerNode* enemies = scene->getEnemyController();
    ASSERT_NE(enemies, nullptr);
    EXPECT_EQ(nameOf(enemies), "EnemyNode");
    EXPECT_EQ(enemies->getPosition(), core::CVector3d(0, 0, 1));
    EXPECT_EQ(enemies->getScene(), scene);
    EXPECT_EQ(enemies->getParent(), scene->getLevelSceneNode());
}

TEST_F(LevelLoadingTest, TheInterfaceTitleWorkerTemplateTutorialAndCursorsComeWithTheLevel) {
    // Index 6 is level 7, and the title puts that number in place of "#p" in the dictionary text:
    // "Level #p" becomes "Level 7". The index and the text must both be set before the load, which
    // fills in the title.
    world.controller->setLevelIndex(6);
    getEngineServices()->getDictionary()->setText("Level", u"Level #p");
    writeCursorImages();
    // The cursor choice does not keep the images from loading.
    world.player()->setBool("WindowsCursor", true);
    test::SPlayLevel level;
    level.tutorial = R"(<Tutorial><Task><text_hint Value="hint1"/></Task></Tutorial>)";
    test::CTestPlayScene* scene = world.load(level);
    ASSERT_NE(scene->getInterfaceNode(), nullptr);
    EXPECT_EQ(scene->getInterfaceNode()->getParent(), scene->getLevelSceneNode());
    EXPECT_EQ(textOf(world.interfacePart("level_text")), "Level 7");
    for (int32_t kind = 0; kind <= 5; ++kind) {
        EXPECT_NE(scene->getCursorImageOf(kind), nullptr) << kind;
    }
    // The player's setting decides whether the custom cursor is in use, while the images above are
    // present either way.
    EXPECT_FALSE(scene->isCustomCursor());
    scene::CBaseNode* workers = scene->getWorkerTemplate();
    ASSERT_NE(workers, nullptr);
    // The template belongs to the play field like any other node, so it has to be hidden or it
    // would be drawn there as a worker.
    EXPECT_FALSE(workers->isVisible());
    EXPECT_EQ(workers->getParent(), scene->getLevelSceneNode());
    EXPECT_EQ(nameOf(workers->getChild(0)) + " " + nameOf(workers->getChild(1)), "body shadow");
    EXPECT_NE(workers->getStateAnimator(core::CName("fast_static")), nullptr);
    ASSERT_NE(scene->getTutorial(), nullptr);
    EXPECT_EQ(scene->getTutorial()->getTasks().size(), 1u);
}

// The interface joins the scene after the scene's attachment, yet its controls take their
// templates, so its buttons are drawn and hit.
TEST_F(LevelLoadingTest, TheInterfacesControlsTakeTheirTemplates) {
    test::SPlayLevel level;
    // The extra button is added to the standard interface nodes instead of replacing them, so the
    // parts the scene looks up by name are still found.
    level.interface = test::playInterfaceNodes();
    level.interface.push_back(
        test::SSceneNodeDesc("ControlNode", "panel_button", {{"string", "TemplateName", "altar_sun"}}));
    test::CTestPlayScene* scene = world.load(level);
    ASSERT_NE(scene->getInterfaceNode(), nullptr);
    const auto* button = castTo<scene::CControlNode>(world.interfacePart("panel_button"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->getTemplateRoot(), nullptr);
    // The name "dust" belongs to the first child of the "altar_sun" template, so finding it proves
    // that the button was filled from that template and not merely created.
    EXPECT_EQ(nameOf(button->getTemplateRoot()->getChild(0)), "dust");
}

// Here preview(false) is the departure and preview(true) the later arrival. The interface pointer
// is kept from before both, as a reload would put another node in its place.
TEST_F(LevelLoadingTest, ALaterArrivalLoadsNothingAndADeparturePausesTheLevelsSounds) {
    world.writeImage("levels/common/cursor.png");
    test::CTestPlayScene* scene = world.load(test::SPlayLevel());
    audio::CSoundManager* sounds = world.device->getSoundManager();
    game::GBaseScene* interfaceNode = scene->getInterfaceNode();

    // Started after the load, so the first arrival's own navigation line is not among those
    // counted at the end.
    CLogCapture log;
    EXPECT_TRUE(scene->preview(false));
    EXPECT_EQ(world.takeCursors(), std::vector<std::string>{"cursor.png 2 2"});
    for (int32_t group : {2, 3}) {
        EXPECT_TRUE(sounds->getGroupSettings(group).paused) << group;
    }
    // The departure has paused groups 2 and 3. Pausing 0 and 1 by hand as well lets the arrival
    // show exactly which groups it resumes: 0, 2 and 3 play again, and 1 stays as it was left.
    sounds->setGroupPaused(true, 0);
    sounds->setGroupPaused(true, 1);
    // Changed between departure and arrival, so the scene can know of it only by reading the
    // setting anew on arrival.
    world.player()->setBool("WindowsCursor", true);
    EXPECT_TRUE(scene->preview(true));
    for (int32_t group : {0, 2, 3}) {
        EXPECT_FALSE(sounds->getGroupSettings(group).paused) << group;
    }
    EXPECT_TRUE(sounds->getGroupSettings(1).paused) << "the music group is not the scene's";
    EXPECT_FALSE(scene->isCustomCursor()) << "the choice is read again";
    EXPECT_EQ(scene->getInterfaceNode(), interfaceNode) << "not loaded again";
    EXPECT_TRUE(world.takeCues().empty());
    const std::vector<std::string> lines = log.lines();
    // One line for the departure and one for the arrival. The text is matched in full, including
    // the space at its end.
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "INF: <------------->OnEventSceneNotifyNavigatePreview "), 2);
}

// Each case takes one part away or spoils it, then checks three things: the arrival still
// succeeds, the errors are exactly those listed and in that order, and the level can run
// afterwards.
TEST_F(LevelLoadingTest, ALevelWithoutPartsLoadsTheRestWithOneErrorEachAndTicks) {
    struct Case {
        const char* name;
        test::SPlayLevel level;
        std::vector<std::string> errors;
    };
    test::SPlayLevel noObjects;
    noObjects.levelObjectsNode = false;
    test::SPlayLevel noController;
    noController.humanController.clear();
    test::SPlayLevel noInterface;
    noInterface.interfaceFile = false;
    test::SPlayLevel noTemplate;
    noTemplate.workerTemplateFile = false;
    // The interface file exists and loads, but none of the nodes the scene looks up is in it, so
    // the errors are about the parts and not about the file.
    test::SPlayLevel bareInterface;
    bareInterface.interface = {test::SSceneNodeDesc("StateProbe", "unrelated")};
    test::SPlayLevel strangeAltar;
    strangeAltar.towers = {test::SSceneNodeDesc("GWeatherTowerNode", "A"),
                           test::SSceneNodeDesc("SpriteNode", "rock")};
    // These three lines serve two cases. Without the file there are five errors, two about loading
    // it and then these three, because the scene goes on to look for the parts all the same.
    const std::vector<std::string> partless = {"ERR: The level's interface has no medal bar \"timing_gold\"",
                                               "ERR: The level's interface has no title \"level_text\"",
                                               "ERR: The level's interface has no \"start_panel\""};
    std::vector<std::string> noInterfaceLines = {
        "ERR: Content file not found: levels/Interface.tscn",
        "ERR: Can't load the level's interface levels/Interface.tscn"};
    noInterfaceLines.insert(noInterfaceLines.end(), partless.begin(), partless.end());
    // A level without "level_objects" or without a human controller is accepted silently, hence
    // the empty lists. A missing file, a missing interface part or a foreign child under "altars"
    // is reported.
    const Case cases[] = {
        {"no level_objects", noObjects, {}},
        {"no human controller", noController, {}},
        {"no interface file", noInterface, noInterfaceLines},
        {"no worker template",
         noTemplate,
         {"ERR: Content file not found: levels/TemplateWorker.tscn",
          "ERR: Can't load the worker template levels/TemplateWorker.tscn"}},
        {"an interface without its parts", bareInterface, partless},
        {"an altar that is no tower", strangeAltar, {"ERR: A child of \"altars\" is no weather tower: rock"}},
    };
    // The error lists are compared whole, so the pictures every level asks for are written first
    // to keep errors about them out of the result.
    writeLevelPictures();
    for (const Case& c : cases) {
        // A new capture for each case keeps the errors of one level out of the next one's list,
        // since all cases share the fixture's world.
        CLogCapture log;
        test::CTestPlayScene* scene = world.make(c.level);
        ASSERT_NE(scene, nullptr) << c.name;
        EXPECT_TRUE(scene->preview(true)) << c.name;
        EXPECT_EQ(errors(log), c.errors) << c.name;
        EXPECT_NE(scene->getEnemyController(), nullptr) << c.name;
        // The level is put straight into its running state with the freeze skill on, so that the
        // ticks below go through the code that may use the absent parts.
        scene->setStartPanelShown(false);
        scene->setLevelRunning(true);
        scene->setFreezeSkill(true);
        // Three ticks of 70000 make 210000 in all. There is nothing to compare afterwards: the
        // point is that run() gets through and returns true with the part absent.
        for (int pass = 0; pass < 3; ++pass) {
            EXPECT_TRUE(scene->run(70000)) << c.name;
        }
    }
}

TEST_F(LevelLoadingTest, ALevelWithoutItsPlayFieldSaysSoAndTicks) {
    test::CTestPlayScene* scene = world.make(test::SPlayLevel());
    scene::CBaseNode* field = scene->findChildByName(core::CName("Scene"), 1);
    // The play field is found by name, so renaming it before the arrival makes the level look as
    // if it had none. This needs make(), as load() would already have found the node.
    field->setName(core::CName("Elsewhere"));
    CLogCapture log;
    EXPECT_TRUE(scene->preview(true));
    const std::vector<std::string> lines = errors(log);
    ASSERT_FALSE(lines.empty());
    // Only the first error is pinned down. Others may follow from the absent field, and the test
    // leaves their number and wording open.
    EXPECT_EQ(lines[0], "ERR: The level has no play field \"Scene\"");
    EXPECT_EQ(scene->getLevelSceneNode(), nullptr);
    EXPECT_EQ(scene->getBirdNode(), nullptr);
    EXPECT_EQ(scene->getHumanController(), nullptr);
    // With no field to put the cloud on, the call gives null, so callers have to be ready for
    // that.
    EXPECT_EQ(scene->createWeatherNode(game::WEATHER_SUN), nullptr);
    scene->setStartPanelShown(false);
    scene->setLevelRunning(true);
    EXPECT_TRUE(scene->run(100));
}

TEST_F(LevelLoadingTest, ABirdTemplateWithoutItsImageSaysSo) {
    // With no template collection the bird node is still created, but it has nothing to take its
    // picture from. The single error names the template, bird1, and the node stays in the scene.
    world.controller->getSceneManager()->setTemplateCollection(nullptr);
    writeLevelPictures();
    CLogCapture log;
    test::CTestPlayScene* scene = world.make(test::SPlayLevel());
    scene->preview(true);
    EXPECT_EQ(errors(log), std::vector<std::string>{"ERR: The bird template has no \"image\": bird1"});
    EXPECT_NE(scene->getBirdNode(), nullptr);
}
