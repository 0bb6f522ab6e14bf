// The loading screen: its tables by mode, the pacing of its steps, the bar, the look of the level
// mode, the sounds it stops, and what each loading step loads and where it keeps it.
#include "game/shell/IntroScene.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Font.h"
#include "game/play/GamePlayScene.h"
#include "game/shell/GameController.h"
#include "game/shell/LogosConfig.h"
#include "game/shell/SoundCueNames.h"
#include "game/story/CartoonScene.h"
#include "tests/support/HostForms.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ShellSupport.h"
#include "tests/support/SoundSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GIntroScene;
using game::LoadingStep;
using namespace tov;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::test::CLogCapture;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;
using tov::test::SSceneProperty;

namespace {

using Step = void (GIntroScene::*)();

std::string jpegFile(uint32_t seed) {
    const test::Bytes jpeg = test::writeSampleJpeg(8, 8, 3, false, seed);
    // The range constructor keeps zero bytes, which a JPEG file contains and a C string would cut
    // off.
    return std::string(jpeg.begin(), jpeg.end());
}

SSceneNodeDesc node(const char* type, const char* name, std::vector<SSceneProperty> properties = {}) {
    return SSceneNodeDesc(type, name, std::move(properties));
}

SSceneProperty bounds(const char* value) {
    return {"vector3d", "Bounds", value};
}

// The loading screen with every part its look names; the level bar's frame is 130 wide, so the
// bar's width is the progress shown.
SSceneNodeDesc introScene() {
    return {"GIntroScene",
            "",
            {},
            {{"SceneNode",
              "Scene",
              {},
              {node("SpriteNode", "Bg"), node("BaseNode", "ProgressBg1"), node("BaseNode", "podlojka"),
               node("BaseNode", "ProgressEmpty", {bounds("300,20,0")}), node("BaseNode", "Progress"),
               node("BaseNode", "Logo"), node("BaseNode", "ProgressBg"), node("TextNode", "level"),
               node("TextNode", "text"), node("BaseNode", "ProgressEmpty1", {bounds("130,12,3")}),
               node("BaseNode", "Progress1")}}}};
}

// A collection with no textures still loads as content, which is enough for tests that count what
// is kept and where.
std::string atlasCollection() {
    return "<AtlasTextureCollection></AtlasTextureCollection>";
}

// The game with the intro scene's file and pictures, started from a plain game scene.
struct SIntroGame {
    SIntroGame() {
        // The first-start flag is static and outlives a game. Setting it here keeps each test
        // independent of those that ran before.
        GIntroScene::setFirstStart(true);
        // These files are only written here. The world starts later in start(), so a test can add
        // or replace files first.
        world.writeScene("scenes/IntroScene.tscn", introScene());
        world.writeScene("scenes/Start.tscn", {"GBaseSceneNode", "start"});
        world.writeAsset("images/loading scene/Logo.jpg", jpegFile(1));
        world.writeAsset("images/loading scene/11.jpg", jpegFile(2));
        world.writeAsset("images/loading scene/22.jpg", jpegFile(3));
        world.writeAsset("images/loading scene/33.jpg", jpegFile(4));
        // "#p" stands for the level's number, and the text keys use that number too, which is one
        // more than the level index: index 43 reads "Level44Text".
        world.writeStrings({{"Level", "Level #p"},
                            {"Level44Text", "The ice caves"},
                            {"Level18Text", "The desert"},
                            {"Level31Text", "The jungle"}});
    }

    // Not part of the constructor, because ASSERT macros return from the function they are in and
    // a constructor does not allow that.
    void start() {
        world.start();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        ASSERT_NE(world.open("scenes/Start.tscn"), nullptr);
    }

    // The current game scene asks for the intro scene in mode, and the intro's entry finishes.
    GIntroScene* enter(int32_t mode, int32_t levelIndex = 0) {
        // Set before the navigation, because the intro reads the index for its picture and texts
        // while it is being entered.
        world.controller()->setLevelIndex(levelIndex);
        // The request goes through whichever game scene is current, so enter() also works from one
        // intro to the next, as the tests with several cases do.
        auto* from = castTo<game::GBaseScene>(world.current());
        EXPECT_NE(from, nullptr);
        // Null covers both a current scene of another kind and a refused navigation; callers
        // assert on it before going on.
        if (from == nullptr || !from->navigateToIntroScene(mode, core::CString())) {
            return nullptr;
        }
        // Two ticks complete the change of scene with no time added, so the new intro's step timer
        // is still at zero.
        world.tick(0);
        world.tick(0);
        return castTo<GIntroScene>(world.current());
    }

    // Looks in the current scene each time, so after a new enter() it finds the new intro's parts
    // and not those of the one before.
    scene::CBaseNode* part(const char* name) const {
        return test::findPath(world.current(), std::string("Scene/") + name);
    }

    // The file name of the picture the background shows; empty when none.
    std::string background() const {
        auto* bg = castTo<scene::CSpriteNode>(part("Bg"));
        scene::SAtlasTexture* frame = bg != nullptr ? bg->getAtlasTexture() : nullptr;
        if (frame == nullptr) {
            return "";
        }
        const std::string name = test::utf8(frame->getCreationParams().getName());
        // Keeps what follows the last slash: "images/loading scene/11.jpg" gives "11.jpg". With no
        // slash, npos + 1 wraps to 0 and the whole name is returned.
        return name.substr(name.rfind('/') + 1);
    }

    std::string text(const char* name) const {
        auto* node = castTo<scene::CTextNode>(part(name));
        return node != nullptr ? test::utf8(node->getText()) : "<none>";
    }

    // The parts shown, of those the look changes.
    std::vector<std::string> shownParts() const {
        // The result follows the order of this list and not that of the scene, so expected lists
        // must use the same order. Each name must exist in the scene, since the part is used
        // without a check.
        std::vector<std::string> shown;
        for (const char* name : {"ProgressBg1", "podlojka", "ProgressEmpty", "Progress", "Logo", "ProgressBg",
                                 "level", "text", "ProgressEmpty1", "Progress1"}) {
            if (part(name)->isVisible()) {
                shown.push_back(name);
            }
        }
        return shown;
    }

    CShellTestWorld world;
};

// The game is a base of its own next to testing::Test, so it can also be built several times
// inside one test, which a fixture cannot.
class IntroSceneTest : public testing::Test, protected SIntroGame {};

TEST_F(IntroSceneTest, EachModeTakesItsTable) {
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<Step> steps;
        float total;
    };
    // The order matters: the first case uses up the first start, so the second, in the same mode,
    // no longer has the sound pack and the fonts. That is also why its total is 40 and not 60. An
    // unknown mode gives an empty table with weight 0.
    const Case cases[] = {
        {"first start",
         game::LoadMainMenu,
         {&GIntroScene::loadSoundPack, &GIntroScene::loadFonts, &GIntroScene::loadMainMenuAtlas,
          &GIntroScene::loadMenuTemplates, &GIntroScene::openMainMenu},
         60.0f},
        {"main menu again",
         game::LoadMainMenu,
         {&GIntroScene::loadMainMenuAtlas, &GIntroScene::loadMenuTemplates, &GIntroScene::openMainMenu},
         40.0f},
        {"map",
         game::LoadMap,
         {&GIntroScene::loadMainMenuAtlas, &GIntroScene::loadMenuTemplates, &GIntroScene::openMap},
         40.0f},
        {"main menu after the map",
         game::LoadMainMenu,
         {&GIntroScene::loadMainMenuAtlas, &GIntroScene::loadMenuTemplates, &GIntroScene::openMainMenu},
         40.0f},
        {"menu",
         game::LoadMenu,
         {&GIntroScene::loadMainMenuAtlas, &GIntroScene::loadMenuTemplates, &GIntroScene::openMainMenu},
         40.0f},
        {"cartoon",
         game::LoadCartoon,
         {&GIntroScene::skipStep, &GIntroScene::loadMenuTemplates, &GIntroScene::openCartoon},
         40.0f},
        {"level",
         game::LoadLevel,
         {&GIntroScene::loadPeoplesAtlas, &GIntroScene::loadWarriorsAtlas, &GIntroScene::loadBuildingsAtlas,
          &GIntroScene::loadInterfaceAtlas, &GIntroScene::loadWeatherAtlas, &GIntroScene::loadAnimalsAtlas,
          &GIntroScene::loadLevelTemplates, &GIntroScene::openLevel},
         130.0f},
        {"unknown mode", 7, {}, 0.0f},
    };
    start();
    for (const Case& c : cases) {
        // Each case enters from the intro of the case before, so a table left over from the
        // previous mode would show here.
        GIntroScene* intro = enter(c.mode);
        ASSERT_NE(intro, nullptr) << c.name;
        // The count is asserted first, because the loop below indexes the table by the expected
        // number of steps.
        ASSERT_EQ(intro->getStepCount(), c.steps.size()) << c.name;
        for (uint32_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_TRUE(intro->getSteps()[i].step == c.steps[i]) << c.name << ", step " << i;
        }
        EXPECT_EQ(intro->getTotalWeight(), c.total) << c.name;
        // Entering one intro clears the flag, and later ones leave it cleared.
        EXPECT_FALSE(GIntroScene::isFirstStart()) << c.name;
    }
}

TEST_F(IntroSceneTest, StepsRunMoreThan250MsApartAndTheCacheIsTrimmedBeforeEach) {
    // The font is a witness for the cache: no loading step of the level mode uses it, so it
    // disappears only when the cache is trimmed.
    world.writeAsset("fonts/cached.tfnt", "<Font Type=\"Bitmap\"></Font>");
    start();
    GIntroScene* intro = enter(game::LoadLevel);
    ASSERT_NE(intro, nullptr);
    content::CContentManager* contents = world.controller()->getContentManager();
    video::CFont* font = contents->createContent<video::CFont>(core::CStringW(u"fonts/cached.tfnt"), true);
    ASSERT_NE(font, nullptr);
    // Drops the test's own reference. What is left is the cache's, and content held by nothing
    // else is what trimming removes.
    font->release();
    // The same path gives equal creation parameters, so the font can be looked up without being
    // loaded again.
    const content::CCreationParams cached(contents, core::CStringW(u"fonts/cached.tfnt"));
    ASSERT_NE(contents->findContent(content::CONTENT_TYPE_FONT, cached), nullptr)
        << "only the cache holds it";
    // Runs of 100 ms: the timer passes 250 in the third run, and again three runs later.
    const uint32_t expected[] = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    for (uint32_t run = 0; run < 9; ++run) {
        EXPECT_TRUE(intro->run(100));
        // The timer reads 100, 200, then 300, which is above 250: the third run does a step and
        // sets it back to 0. Runs 6 and 9 repeat this.
        EXPECT_EQ(intro->getStepIndex(), expected[run]) << "after run " << run + 1;
        // The run index starts at 0, so the font is present after runs 1 and 2 and gone from run 3
        // on, when the first step is due.
        EXPECT_EQ(contents->findContent(content::CONTENT_TYPE_FONT, cached) == nullptr, run >= 2)
            << "after run " << run + 1;
    }
    EXPECT_EQ(intro->getStepTimer(), 0u) << "the excess over 250 is dropped";
    // From 0 the timer reaches exactly 250, and the comparison is strict, so the fourth step has
    // to wait.
    intro->run(250);
    EXPECT_EQ(intro->getStepIndex(), 3u) << "250 is not more than 250";
}

TEST_F(IntroSceneTest, TheBarEasesTowardsTheStepsDoneAndStopsAtThem) {
    start();
    GIntroScene* intro = enter(game::LoadLevel);
    ASSERT_NE(intro, nullptr);
    scene::CBaseNode* bar = part("Progress1");
    // The level table weighs 130 in all, so one fifteenth is about 8.67 for each run, whatever
    // time the run is given.
    const float step = 130.0f / 15.0f;
    // 260 is above 250, so this run does the first step and raises the target to 20. The bar moves
    // in the same run.
    intro->run(260);
    EXPECT_FLOAT_EQ(intro->getShownProgress(), step) << "one fifteenth per run";
    // The frame's width and the total weight are both 130, so the width of the bar equals the
    // progress shown. In general it is the frame's width times the shown share of the total.
    EXPECT_FLOAT_EQ(bar->getBounds().x, step);
    EXPECT_EQ(bar->getBounds().y, 12.0f) << "the frame's other sizes";
    EXPECT_EQ(bar->getBounds().z, 3.0f);
    // The running sums of the weights: six atlas steps of 20 each reach 120, and the templates add
    // 10. Opening the level adds nothing, since the total is 130 too.
    const float stops[] = {20, 40, 60, 80, 100, 120, 130};
    for (uint32_t i = 0; i < 7; ++i) {
        // The first step was done above, so the first round only lets the bar catch up.
        if (i > 0) {
            intro->run(260);
        }
        for (int run = 0; run < 4; ++run) {
            // A run of no time does not bring the next step closer but still moves the bar. From
            // 8.67 it goes to 17.33 and would then pass 20; it stops at the target, and the
            // remaining runs change nothing.
            intro->run(0);
        }
        EXPECT_FLOAT_EQ(intro->getTargetProgress(), stops[i]) << "after step " << i + 1;
        EXPECT_FLOAT_EQ(intro->getShownProgress(), stops[i]) << "after step " << i + 1;
        EXPECT_FLOAT_EQ(bar->getBounds().x, stops[i]) << "after step " << i + 1;
    }
}

TEST_F(IntroSceneTest, TheScenesOwnLookShowsTheLogoAndTheMenuBar) {
    start();
    // The map mode keeps the look of the scene file. "ProgressEmpty1" and "Progress1" are shown
    // here and in the level mode; the other parts listed belong to one of the two looks.
    ASSERT_NE(enter(game::LoadMap), nullptr);
    EXPECT_EQ(background(), "Logo.jpg");
    EXPECT_EQ(shownParts(), (std::vector<std::string>{"ProgressEmpty", "Progress", "Logo", "ProgressBg",
                                                      "ProgressEmpty1", "Progress1"}));
}

TEST_F(IntroSceneTest, TheLevelModeShowsTheLevelsPictureNumberAndText) {
    struct Case {
        int32_t levelIndex;
        const char* background;
        const char* level;
        const char* text;
    };
    const Case cases[] = {
        {43, "11.jpg", "Level 44", "The ice caves"},
        {17, "22.jpg", "Level 18", "The desert"},
        {30, "33.jpg", "Level 31", "The jungle"},
        // No picture for a number beyond the campaign; the text key is shown as missing.
        {45, "Logo.jpg", "Level 46", "%Level46Text%"},
    };
    start();
    for (const Case& c : cases) {
        // Each case follows on from the previous intro, so the last one also shows that the
        // picture of level 31 does not stay when the new level has none.
        ASSERT_NE(enter(game::LoadLevel, c.levelIndex), nullptr) << c.levelIndex;
        EXPECT_EQ(background(), c.background) << c.levelIndex;
        EXPECT_EQ(text("level"), c.level) << c.levelIndex;
        EXPECT_EQ(text("text"), c.text) << c.levelIndex;
        EXPECT_EQ(shownParts(), (std::vector<std::string>{"ProgressBg1", "podlojka", "level", "text",
                                                          "ProgressEmpty1", "Progress1"}))
            << c.levelIndex;
    }
}

TEST_F(IntroSceneTest, APreviewAwayFromALevelIntroSetsTheLookAgainAndIsNotTaken) {
    start();
    GIntroScene* intro = enter(game::LoadLevel, 17);
    ASSERT_NE(intro, nullptr);
    // Hiding a part by hand upsets the look; its return after the event shows that the whole look
    // was set again.
    part("level")->setVisible(false);
    // A plain scene is enough here: what counts is that the intro is the one being left.
    CRefHolder<scene::CSceneNode> other(new scene::CSceneNode(content::CCreationParams(), nullptr, nullptr));
    CEvent* event = new CEventSceneNotifyNavigatePreview(intro, other.get(), true);
    // The event is given to the intro's own handler alone. False means it was not taken, so others
    // could still handle it.
    EXPECT_FALSE(intro->dispatch(EVENT_PHASE_HANDLER_ONLY, event));
    // The event is counted by reference and was made here, so the test gives up its own reference
    // once it has been dispatched.
    event->release();
    EXPECT_TRUE(part("level")->isVisible());
    EXPECT_EQ(text("level"), "Level 18");
}

TEST_F(IntroSceneTest, EnteringStopsMusicAndSoundsButNotGroupThree) {
    start();
    // One cue for each of the four groups, so every group's treatment can be seen separately.
    world.addCues({{"Music", 1}, {"Click", 0}, {"Panel", 2}, {"River", 3}});
    for (const char* cue : {"Music", "Click", "Panel", "River"}) {
        world.sounds()->play(CName(cue));
    }
    // The stopping comes with the intro's arrival and not with a loading step; no step has run
    // when the cues are checked.
    ASSERT_NE(enter(game::LoadMap), nullptr);
    EXPECT_FALSE(world.isPlaying("Music"));
    EXPECT_FALSE(world.isPlaying("Click"));
    EXPECT_FALSE(world.isPlaying("Panel"));
    EXPECT_TRUE(world.isPlaying("River"));
}

// The steps that load content, each run by hand on an intro scene of the level mode.
TEST_F(IntroSceneTest, ContentStepsKeepWhatTheyLoadWhereItBelongs) {
    world.writeAsset("sounds/SoundPack.xml", "<SoundPack><SoundCue Name=\"Music_Menu\" GroupID=\"1\">"
                                             "<Sound Filename=\"menu.ogg\"/></SoundCue></SoundPack>");
    world.writeAsset("sounds/menu.ogg", "sound");
    // Three of the fonts the step asks for exist. The one left out shows that a missing font does
    // not stop the step from keeping the others.
    for (const char* font : {"font_dark", "book_bold", "book_white"}) {
        world.writeAsset(std::string("fonts/") + font + ".tfnt", "<Font Type=\"Bitmap\"></Font>");
    }
    // The animals' collection is left out, so its step runs without a result. "MainMenu" is here
    // as well, but it ends up in a different place from the other five.
    for (const char* atlas :
         {"MainMenu", "Peoples", "PeoplesWarriors", "Buildings", "Interface", "Weather"}) {
        world.writeAsset(std::string("atlasCollection/atlasCollection") + atlas + ".xml", atlasCollection());
    }
    world.writeScene("scenes/TemplateCollectionMenu.tscn",
                     {"TemplateCollectionNode", "menu", {}, {node("BaseNode", "Map_flag_button")}});
    start();
    GIntroScene* intro = enter(game::LoadLevel);
    ASSERT_NE(intro, nullptr);

    // The steps are called directly, without run(), so neither the timer nor the order of the
    // table plays a part.
    intro->loadSoundPack();
    EXPECT_NE(world.sounds()->getCue(game::getSoundCueNames().Music_Menu), nullptr);
    intro->loadFonts();
    EXPECT_EQ(world.controller()->getRetainedFonts().size(), 3u) << "the missing one is passed over";
    intro->loadMainMenuAtlas();
    // The intro holds the menu atlas itself, so it goes when the intro does. The level atlases
    // below are kept by the controller, because the level needs them after the intro has gone.
    EXPECT_EQ(intro->getHeldContent().size(), 1u);
    EXPECT_TRUE(world.controller()->getRetainedContent().empty());
    for (Step step :
         {&GIntroScene::loadPeoplesAtlas, &GIntroScene::loadWarriorsAtlas, &GIntroScene::loadBuildingsAtlas,
          &GIntroScene::loadInterfaceAtlas, &GIntroScene::loadWeatherAtlas, &GIntroScene::loadAnimalsAtlas,
          &GIntroScene::skipStep}) {
        (intro->*step)();
    }
    EXPECT_EQ(world.controller()->getRetainedContent().size(), 5u) << "no animals collection";
    // Entering the intro clears the scene manager's collection, so the one found after the next
    // step must come from that step.
    ASSERT_EQ(world.manager()->getTemplateCollection(), nullptr) << "the arrival cleared it";
    intro->loadMenuTemplates();
    ASSERT_NE(world.manager()->getTemplateCollection(), nullptr);
    EXPECT_NE(world.manager()->getTemplateCollection()->findTemplate(CName("Map_flag_button")), nullptr);

    CLogCapture log;
    // Opening another scene lets go of the intro. Its destructor writes the expected line only if
    // nothing else still holds it, and the pointer intro must not be used from here on.
    world.open("scenes/Start.tscn");
    world.tick(0);
    EXPECT_TRUE(test::containsLine(log.lines(), "INF: intro destr"))
        << "the intro scene went with what it held";
}

// A level's files for the level-templates step.
struct SLevelTemplatesGame : SIntroGame {
    // The base has already written the intro's files, so only those of the level-templates step
    // are added.
    SLevelTemplatesGame() {
        world.writeScene("levels/TemplateCollection.tscn",
                         {"TemplateCollectionNode", "level", {}, {node("BaseNode", "flag")}});
        SSceneNodeDesc warriors("GBaseSceneNode", "warriors");
        // All seven nodes are in the file, but the step does not take "warrior_fire"; it is here
        // to show that the step picks by name and does not copy every child.
        for (const char* name : {"warrior", "warrior_sun", "warrior_rain", "warrior_wind",
                                 "warrior_lightning", "warrior_snow", "warrior_fire"}) {
            warriors.children.push_back(node("BaseNode", name));
        }
        world.writeScene("levels/TemplateWarrior.tscn", warriors);
        // Collections and templates exist for all three kinds. When "goblin" is not loaded, the
        // reason is therefore the level's configuration and not a missing file.
        for (const char* kind : {"Ogre", "Yetti", "Goblin"}) {
            world.writeAsset(std::string("atlasCollection/atlasCollectionEnemy") + kind + ".xml",
                             atlasCollection());
        }
        world.writeScene("levels/TemplateOgre.tscn", {"GBaseSceneNode", "t", {}, {node("BaseNode", "ogre")}});
        world.writeScene("levels/TemplateYetti.tscn",
                         {"GBaseSceneNode", "t", {}, {node("BaseNode", "yetti")}});
        world.writeScene("levels/TemplateGoblin.tscn",
                         {"GBaseSceneNode", "t", {}, {node("BaseNode", "goblin")}});
        // The kinds are the attribute values from the fourth on; the reading ends with
        // "LevelPaths".
        world.writeAsset("levels/1/config.xml",
                         "<Level><LevelPaths>"
                         "<Enemy point=\"1\" limit=\"2\" timing=\"3\" a=\"ogre\" b=\"ogre\"/>"
                         "<Enemy point=\"1\" limit=\"2\" timing=\"3\"/>"
                         "<Enemy p=\"yetti\" l=\"ogre\" t=\"goblin\" a=\"yeti\" b=\"yetti\" c=\"ogre\"/>"
                         "</LevelPaths><Enemy p=\"1\" l=\"2\" t=\"3\" a=\"goblin\"/></Level>");
    }

    std::vector<std::string> templateNames() const {
        // Asks for a fixed list of names and returns those found, in that order. "warrior_fire"
        // and "goblin" are asked for so that a wrongly added template is seen. Without a
        // collection the result is empty.
        std::vector<std::string> names;
        scene::CTemplateCollectionNode* collection = world.manager()->getTemplateCollection();
        for (const char* name :
             {"flag", "warrior", "warrior_sun", "warrior_rain", "warrior_wind", "warrior_lightning",
              "warrior_snow", "warrior_fire", "ogre", "yetti", "goblin"}) {
            if (collection != nullptr && collection->findTemplate(CName(name)) != nullptr) {
                names.push_back(name);
            }
        }
        return names;
    }
};

class LevelTemplatesTest : public testing::Test, protected SLevelTemplatesGame {};

TEST_F(LevelTemplatesTest, TheWarriorsAndTheLevelsEnemyKindsEachOnce) {
    start();
    GIntroScene* intro = enter(game::LoadLevel);
    ASSERT_NE(intro, nullptr);
    intro->loadLevelTemplates();
    std::vector<std::string> kinds;
    // The kinds are copied to standard strings so that a failed comparison can be printed and the
    // order is checked too.
    for (const core::CString& kind : intro->getEnemyKinds()) {
        kinds.push_back(kind.c_str());
    }
    // The first enemy gives "ogre" twice, the second has three attributes and gives nothing, and
    // the third gives "yeti", "yetti" and "ogre". Its first three values are skipped, though they
    // look like kinds, and the "goblin" after "LevelPaths" is not read.
    EXPECT_EQ(kinds, (std::vector<std::string>{"ogre", "ogre", "yeti", "yetti", "ogre"}));
    // Repeats are dropped when the templates are added, not in the list of kinds: "ogre" is listed
    // three times and loaded once. "yeti" brings nothing.
    EXPECT_EQ(templateNames(),
              (std::vector<std::string>{"flag", "warrior", "warrior_sun", "warrior_rain", "warrior_wind",
                                        "warrior_lightning", "warrior_snow", "ogre", "yetti"}));
    EXPECT_EQ(world.controller()->getRetainedContent().size(), 2u)
        << "the ogre's and the yetti's collections";
}

// A plain TEST without a fixture, because each case builds a game of its own with different files.
TEST(LevelTemplates, ABrokenCollectionOrWarriorFileEndsOrSkipsWithAnError) {
    struct Case {
        const char* name;
        const char* file;
        // No type: the file is removed.
        SSceneNodeDesc replacement;
        // What should still be loaded. Without the collection there is nowhere to put templates,
        // so the step ends with none. Without the warriors it goes on to the enemies, and "ogre"
        // and "yetti" are there.
        std::vector<std::string> templates;
        size_t retained;
        const char* error;
    };
    const Case cases[] = {
        {"the collection is no template collection",
         "levels/TemplateCollection.tscn",
         {"BaseNode", "level", {}, {node("BaseNode", "flag")}},
         {},
         0,
         "ERR: Could not load the level templates levels/TemplateCollection.tscn"},
        {"the warriors are no game scene",
         "levels/TemplateWarrior.tscn",
         {"BaseNode", "warriors", {}, {node("BaseNode", "warrior")}},
         {"flag", "ogre", "yetti"},
         2,
         "ERR: Could not load the warrior templates levels/TemplateWarrior.tscn"},
        {"the collection is missing",
         "levels/TemplateCollection.tscn",
         {},
         {},
         0,
         "ERR: Could not load the level templates levels/TemplateCollection.tscn"},
        {"the warriors are missing",
         "levels/TemplateWarrior.tscn",
         {},
         {"flag", "ogre", "yetti"},
         2,
         "ERR: Could not load the warrior templates levels/TemplateWarrior.tscn"},
    };
    for (const Case& c : cases) {
        // A new game for each case, so templates and retained collections cannot carry over from
        // the case before.
        SLevelTemplatesGame level;
        if (c.replacement.type.empty()) {
            // removeFile() takes the path from the game's folder, so "assets/" is put in front;
            // writeScene() takes the path below it.
            level.world.game().removeFile(std::string("assets/") + c.file);
        } else {
            level.world.writeScene(c.file, c.replacement);
        }
        level.start();
        GIntroScene* intro = level.enter(game::LoadLevel);
        ASSERT_NE(intro, nullptr) << c.name;
        // Made after the intro has been entered, so only the lines of the step itself are counted.
        CLogCapture log;
        intro->loadLevelTemplates();
        EXPECT_EQ(level.templateNames(), c.templates) << c.name;
        EXPECT_EQ(level.world.controller()->getRetainedContent().size(), c.retained) << c.name;
        const std::vector<std::string> lines = log.lines();
        EXPECT_TRUE(test::containsLine(lines, c.error)) << c.name;
        // A missing file is named by the content manager too.
        const bool missing = c.replacement.type.empty();
        // A wrong class gives the step's own error line. A missing file gives that line and the
        // content manager's, which makes two.
        EXPECT_EQ(test::countErrorLines(lines), missing ? 2u : 1u) << c.name;
        EXPECT_EQ(test::containsLine(lines, std::string("ERR: Content file not found: ") + c.file), missing)
            << c.name;
    }
}

TEST_F(IntroSceneTest, TheLastStepsOpenTheNextScreen) {
    // Plain game scenes stand in for the menu and the map, as only their names are compared. The
    // cartoon needs its real class, since that is what fills the slides.
    world.writeScene("scenes/MainMenuScene.tscn", {"GBaseSceneNode", "menu"});
    world.writeScene("scenes/MapScene.tscn", {"GBaseSceneNode", "map"});
    world.writeScene("scenes/CartoonScene.tscn", {"GCartoonScene", "cartoon"});
    world.writeAsset("images/cartoon/Cartoon1.xml",
                     "<Logos><Logo Image=\"a.png\"/><Logo Image=\"b.png\"/></Logos>");
    struct Case {
        int32_t mode;
        const char* scene;
    };
    const Case cases[] = {{game::LoadMenu, "menu"}, {game::LoadMap, "map"}, {game::LoadCartoon, "cartoon"}};
    start();
    // The step is taken from the end of the table for each mode, and the loading steps before it
    // are not run.
    for (const Case& c : cases) {
        GIntroScene* intro = enter(c.mode);
        ASSERT_NE(intro, nullptr) << c.scene;
        // A slide left over: the cartoon's last step empties the list, which the cartoon then
        // fills again from its file as it is entered.
        game::GLogosConfig::SLogo leftOver;
        leftOver.Image = core::CStringW(u"left-over.png");
        // Put in after the intro has been entered and right before its last step, so a change to
        // the list comes from that step or from the scene it opens.
        world.controller()->getCartoonConfig()->getSlides().push_back(leftOver);
        (intro->*intro->getSteps()[intro->getStepCount() - 1].step)();
        world.tick(0);
        world.tick(0);
        EXPECT_EQ(test::nameOf(world.current()), c.scene);
        // The intro is kept as the previous scene, so its pointer is still good to compare with.
        EXPECT_EQ(world.current()->getPreviousScene(), intro) << c.scene;
        std::vector<std::string> slides;
        for (const game::GLogosConfig::SLogo& slide : world.controller()->getCartoonConfig()->getSlides()) {
            slides.push_back(test::utf8(slide.Image));
        }
        // The cartoon's file lists "a.png" and "b.png", and after the entry the first is already
        // off the list, so "b.png" remains. Had the list not been emptied, "left-over.png" would
        // still be in it.
        EXPECT_EQ(slides, c.mode == game::LoadCartoon ? std::vector<std::string>{"b.png"}
                                                      : std::vector<std::string>{"left-over.png"})
            << c.scene << ": only the cartoon empties the slides";
        // The menu and the map leave the extra slide in place, so it is removed by hand before the
        // next case adds its own.
        world.controller()->getCartoonConfig()->getSlides().clear();
        world.open("scenes/Start.tscn");
    }
}

// The intro's arrival ends the music and the sounds of groups 0 and 2 (the ambience plays on), but
// the click of the press that brought it.
TEST_F(IntroSceneTest, ItsArrivalStopsTheSoundsBeforeButNotTheClick) {
    start();
    // "ButtonClick" and "Comix1_1" share group 0, and only the first may go on playing. Stopping
    // the group as a whole would end both.
    world.addCues(
        {{"ButtonClick", 0}, {"Comix1_1", 0}, {"Music_Game1", 1}, {"Harv", 2}, {"Ambient_River", 3}});
    EXPECT_EQ(
        world.cuesPlayingAfterArrival({"ButtonClick", "Comix1_1", "Music_Game1", "Harv", "Ambient_River"},
                                      [this] { enter(game::LoadMap); }),
        (std::vector<std::string>{"ButtonClick", "Ambient_River"}));
}

TEST_F(IntroSceneTest, TheLevelOpensAsThePlaySceneAndTheMenuMusicStops) {
    // The default level index is 0, and the folder uses the number one higher, hence "levels/1".
    world.writeScene("levels/1/Scene.tscn", {"GGamePlayScene", "level"});
    start();
    world.addCues({{"Music_Menu", 1}});
    world.sounds()->play(game::getSoundCueNames().Music_Menu);
    GIntroScene* intro = enter(game::LoadLevel);
    ASSERT_NE(intro, nullptr);
    // Played again because the intro's arrival stopped the music; without a cue playing,
    // openLevel() would have nothing to stop.
    world.sounds()->play(game::getSoundCueNames().Music_Menu);
    // Moves the sounds on by 100 ms, so the cue is under way when the level opens.
    test::SSoundWorld::tick(world.sounds(), 100);
    // The level is current as soon as this returns, without the ticks that a navigation needs. The
    // intro is not used afterwards.
    intro->openLevel();
    ASSERT_NE(castTo<game::GGamePlayScene>(world.current()), nullptr);
    EXPECT_EQ(world.current()->getPreviousScene(), nullptr) << "switched to, not pushed";
    const core::CArray<audio::CSoundCue*>& playing = world.sounds()->getPlaying();
    // The cue stays in the list while it fades. An empty list here would mean that it had been cut
    // off at once.
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0]->getFadeState(), audio::CUE_FADE_OUT) << "stopped with its group's fade-out";
}

TEST_F(IntroSceneTest, ALastStepThatCannotOpenItsSceneLeavesTheIntroWithAnError) {
    struct Case {
        const char* name;
        int32_t mode;
        // Null leaves the scene's file missing. Otherwise it is written with root as the type of
        // its top node.
        const char* file;
        const char* root;
        const char* error;
    };
    const Case cases[] = {
        {"missing menu", game::LoadMenu, nullptr, nullptr,
         "ERR: Could not open the scene scenes/MainMenuScene.tscn"},
        {"menu of no scene", game::LoadMenu, "scenes/MainMenuScene.tscn", "BaseNode",
         "ERR: Could not open the scene scenes/MainMenuScene.tscn"},
        {"missing map", game::LoadMap, nullptr, nullptr,
         "ERR: Could not open the scene scenes/MapScene.tscn"},
        {"missing level", game::LoadLevel, nullptr, nullptr,
         "ERR: Could not open the level scene levels/1/Scene.tscn"},
        {"level of another class", game::LoadLevel, "levels/1/Scene.tscn", "GBaseSceneNode",
         "ERR: Could not open the level scene levels/1/Scene.tscn"},
    };
    start();
    for (const Case& c : cases) {
        // All cases share one game, so the files written by earlier cases are removed first;
        // otherwise "missing level" could find one. The map's scene is written by no case and
        // needs no removal.
        world.game().removeFile("assets/scenes/MainMenuScene.tscn");
        world.game().removeFile("assets/levels/1/Scene.tscn");
        if (c.file != nullptr) {
            world.writeScene(c.file, {c.root, "next"});
        }
        GIntroScene* intro = enter(c.mode);
        ASSERT_NE(intro, nullptr) << c.name;
        // Starts after the entry, so the error lines counted below come from the failed opening
        // alone.
        CLogCapture log;
        (intro->*intro->getSteps()[intro->getStepCount() - 1].step)();
        // A tick gives a pending navigation the chance to happen, so the check that follows shows
        // that none was begun.
        world.tick(0);
        EXPECT_EQ(world.current(), intro) << c.name;
        const std::vector<std::string> lines = log.lines();
        EXPECT_TRUE(test::containsLine(lines, c.error)) << c.name;
        // A missing file is named by the content manager too: the path ends the scene's line.
        const std::string error(c.error);
        // Takes what follows the last space: "ERR: Could not open the scene scenes/MapScene.tscn"
        // gives "scenes/MapScene.tscn". This works as long as the paths in the cases contain no
        // space.
        const std::string path = error.substr(error.rfind(' ') + 1);
        const bool missing = c.file == nullptr;
        EXPECT_EQ(test::countErrorLines(lines), missing ? 2u : 1u) << c.name;
        EXPECT_EQ(test::containsLine(lines, "ERR: Content file not found: " + path), missing) << c.name;
    }
}

} // namespace
