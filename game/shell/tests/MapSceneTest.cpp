// The world map: the level buttons dressed by the player's results, the arrow and the level index,
// the road overlay, the bubble, the buttons, the one-time hint, the keys, the fallback player and
// a map file that lacks parts.
#include "game/shell/MapScene.h"

#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using game::GMapScene;
using namespace tov;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::test::CLogCapture;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;

namespace {

using Names = std::vector<std::string>;

// The level buttons stand at (20 n, 400 + n) with the pivot (0, 8 + n).
core::CVector3d buttonPosition(int32_t n) {
    // Button 2 stands at (40, 402, 2). These are whole numbers that a float holds exactly, so the
    // tests can compare positions for equality.
    return core::CVector3d(20.0f * n, 400.0f + n, 2.0f);
}

// The name is the bare level number, by which the map finds the button. The pivot differs from
// button to button, so an arrow placed with a fixed pivot would miss its expected height.
SSceneNodeDesc levelButton(int32_t n) {
    const core::CVector3d p = buttonPosition(n);
    return SSceneNodeDesc("ButtonNode", std::to_string(n),
                          {{"vector3d", "Position",
                            std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z)},
                           {"vector2d", "PivotPoint", "0," + std::to_string(8 + n)}});
}

// "46" and "60" are plain nodes beyond the 45 level buttons; a level file exists for the first and
// not for the second. The bubble and the tutorial arrow start hidden, so seeing them means that
// the map or the test showed them.
SSceneNodeDesc mapScene() {
    SSceneNodeDesc panel("SceneNode", "Scene", {},
                         {SSceneNodeDesc("SpriteNode", "bubble", {{"bool", "Visible", "false"}},
                                         {SSceneNodeDesc("TextNode", "text")}),
                          SSceneNodeDesc("BaseNode", "arrow"),
                          SSceneNodeDesc("BaseNode", "arrow_tutorial", {{"bool", "Visible", "false"}}),
                          SSceneNodeDesc("SpriteNode", "kontur"), SSceneNodeDesc("BaseNode", "46"),
                          SSceneNodeDesc("BaseNode", "60")},
                         test::plainStates({"navTo", "navFrom"}));
    // The buttons go straight under "Scene", which makes their paths "Scene/1" to "Scene/45", as
    // button() builds them.
    for (int32_t n = 1; n <= 45; ++n) {
        panel.children.push_back(levelButton(n));
    }
    return SSceneNodeDesc("GMapScene", "map", {},
                          {SSceneNodeDesc("BaseNode", "t", {}, {}, test::transitionStates()), panel,
                           SSceneNodeDesc("ButtonNode", "AchivmentsButton"),
                           SSceneNodeDesc("ButtonNode", "BackButton"),
                           SSceneNodeDesc("ButtonNode", "PlayButton")});
}

// The game with the map, the files of levels 1 to 5, 45 and 46, three road pictures and the
// button templates; the player "Ann" active with the defaults of a new player.
struct SMapGame {
    // A test may still replace a file between this constructor and start(), as the one with
    // missing parts does.
    SMapGame() {
        world.writeScene("scenes/MapScene.tscn", mapScene());
        world.writeScene("scenes/Start.tscn", test::probedScene("start"));
        // The intro is a real GIntroScene, because the tests cast the current scene to it and read
        // its loading mode.
        world.writeScene("scenes/IntroScene.tscn", {"GIntroScene", "intro"});
        world.writeScene("scenes/AchivmentsScene.tscn", test::probedScene("achievements"));
        world.writeScene("scenes/MapTutorScene2.tscn", test::probedScene("hint"));
        // Levels 6, 7 and 44 have no file on purpose: the result tables use them to show that a
        // level without a file gets no button.
        for (int32_t n : {1, 2, 3, 4, 5, 45, 46}) {
            world.writeScene("levels/" + std::to_string(n) + "/Scene.tscn", {"BaseNode", "level"});
        }
        // A road picture exists just for 0, 3 and 44, so the other road numbers leave the overlay
        // without a picture.
        for (int32_t road : {0, 3, 44}) {
            world.writeAsset("images/map scene/road/" + std::to_string(road) + ".png",
                             test::pngFileBytes(4, 4, road));
        }
        SSceneNodeDesc templates("TemplateCollectionNode", "templates");
        // These names come back from getTemplateName() in shownButtons(), so the tables repeat
        // them letter by letter.
        for (const char* name :
             {"Map_flag_button", "Map_gold_button", "Map_silver_button", "Map_bronze_button"}) {
            templates.children.push_back(SSceneNodeDesc("BaseNode", name));
        }
        world.writeScene("scenes/TemplateCollectionMenu.tscn", templates);
        world.writeStrings({{"Level", "Level #p"}});
    }

    void start(bool withPlayer = true) {
        world.start();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        if (withPlayer) {
            world.addPlayers({"Ann"}, 0);
        }
        // The templates have to be with the manager before the map opens, since the map gives its
        // level buttons their looks on arrival.
        scene::CBaseNode* root = world.controller()->getContentManager()->createContent<scene::CBaseNode>(
            core::CStringW(u"scenes/TemplateCollectionMenu.tscn"), true);
        world.manager()->setTemplateCollection(castTo<scene::CTemplateCollectionNode>(root));
        // The reference from createContent is given up only after the manager has been handed the
        // collection.
        tov::releaseContent(root);
        ASSERT_NE(world.open("scenes/Start.tscn"), nullptr);
    }

    // Opens the map over the start scene.
    GMapScene* enter() {
        // Each call replaces the map pointer, so part(), button() and press() work on the map
        // opened last.
        map = castTo<GMapScene>(world.openOver("scenes/MapScene.tscn"));
        EXPECT_NE(map, nullptr);
        return map;
    }

    // The values stand for the result of a level: 1 is gold, 2 silver, 3 bronze and 4 open but not
    // won. They are stored under "Level" and the number, counted from 1, while the level index
    // counts from 0.
    void setLevels(std::initializer_list<std::pair<int32_t, int32_t>> values) {
        for (const auto& value : values) {
            world.profiles()->getActiveProfile()->setInt(core::CString("Level") + core::CString(value.first),
                                                         value.second);
        }
    }

    scene::CBaseNode* part(const std::string& path) const { return test::findPath(map, path); }
    // The result is null when the button is left out of the map, which the test with missing parts
    // makes use of.
    scene::CBaseNode* button(int32_t n) const { return part("Scene/" + std::to_string(n)); }

    // The level buttons shown, each with the template it took ("-" for none).
    Names shownButtons() const {
        // The list runs upwards by level with entries such as "4 Map_flag_button". All 45 buttons
        // must be in the map, as each is asked for its visibility.
        Names shown;
        for (int32_t n = 1; n <= 45; ++n) {
            auto* control = castTo<scene::CControlNode>(button(n));
            if (control->isVisible()) {
                const std::string name = control->getTemplateName().getString().c_str();
                shown.push_back(std::to_string(n) + " " + (name.empty() ? "-" : name));
            }
        }
        return shown;
    }

    // The arrow stands over level button n.
    void expectArrowOver(int32_t n) const {
        const core::CVector3d at = part("Scene/arrow")->getPosition();
        const core::CVector3d p = buttonPosition(n);
        // The arrow stands above the button by the pivot's height plus 35. For level 4 the button
        // is at (80, 404) with pivot 12, so the arrow is at y 404 - 47 = 357 and z 11.
        EXPECT_EQ(at, core::CVector3d(p.x, p.y - (8.0f + n + 35.0f), 11.0f)) << "over " << n;
    }

    // The road picture's number; -1 when the overlay shows none.
    int32_t road() const {
        auto* kontur = castTo<scene::CSpriteNode>(part("Scene/kontur"));
        if (kontur == nullptr || kontur->getAtlasTexture() == nullptr) {
            return -1;
        }
        // The number is what follows the last slash: "images/map scene/road/3.png" is cut to
        // "3.png", and stoi stops at the dot and gives 3.
        const std::string name = test::utf8(kontur->getAtlasTexture()->getCreationParams().getName());
        return std::stoi(name.substr(name.rfind('/') + 1));
    }

    // The path is looked up in the current map, so enter() must have run; the tick lets a
    // navigation caused by the press take place.
    void press(const char* name) {
        world.press(part(name));
        world.tick(0);
    }

    CShellTestWorld world;
    // A plain pointer that owns nothing: it is null until enter() and is meant for use while that
    // map is open.
    GMapScene* map = nullptr;
};

// Tests on this fixture call the helpers directly. The table tests use TEST instead and build a
// new SMapGame for each row, so no player results carry over.
class MapSceneTest : public testing::Test, protected SMapGame {};

TEST(MapScene, TheLevelsShowThePlayersResults) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> levels;
        Names shown;
        int32_t arrow;
        int32_t road;
    };
    // The road number is the arrow's level less one: arrow 4 gives road 3, arrow 45 gives 44.
    // Arrow 3 asks for road 2, which has no picture, hence -1. A medal on level 45 draws the arrow
    // there although level 2 is still open.
    const Case cases[] = {
        {"a new player", {}, {"1 Map_flag_button"}, 1, 0},
        {"three levels won and the fourth open",
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}},
         {"1 Map_gold_button", "2 Map_silver_button", "3 Map_bronze_button", "4 Map_flag_button"},
         4,
         3},
        {"the last level won while another is open",
         {{2, 4}, {44, 1}, {45, 2}},
         {"1 Map_flag_button", "2 Map_flag_button", "45 Map_silver_button"},
         45,
         44},
        {"two open levels: the higher", {{3, 4}}, {"1 Map_flag_button", "3 Map_flag_button"}, 3, -1},
        // The arrow keeps to the highest level shown with a medal.
        {"a level open without its file", {{1, 1}, {6, 4}, {7, 5}}, {"1 Map_gold_button"}, 1, 0},
        // The win of a campaign's last level opens the next, which has no file.
        {"every level of a shorter campaign won",
         {{1, 1}, {2, 2}, {3, 1}, {4, 3}, {5, 1}, {6, 4}},
         {"1 Map_gold_button", "2 Map_silver_button", "3 Map_gold_button", "4 Map_bronze_button", "5 Map_gold_button"},
         5,
         -1},
    };
    for (const Case& c : cases) {
        SMapGame game;
        game.start();
        for (const auto& level : c.levels) {
            // setLevels takes an initializer list, which can't be made from a vector, so the
            // values go in one by one.
            game.setLevels({level});
        }
        // An index that no row expects, so the value read after the arrival must have been set by
        // the map.
        game.world.controller()->setLevelIndex(30);
        ASSERT_NE(game.enter(), nullptr) << c.name;
        EXPECT_EQ(game.shownButtons(), c.shown) << c.name;
        // The map and the controller both keep the index from 0, one less than the button's
        // number, and they have to agree.
        EXPECT_EQ(game.map->getCurrentLevelIndex(), c.arrow - 1) << c.name;
        EXPECT_EQ(game.world.controller()->getLevelIndex(), c.arrow - 1) << c.name;
        game.expectArrowOver(c.arrow);
        EXPECT_EQ(game.road(), c.road) << c.name;
        EXPECT_EQ(test::currentState(game.part("Scene")), "navTo") << c.name;
    }
}

TEST_F(MapSceneTest, ChildrenBeyondTheLevelsShowWhenTheirLevelFileExists) {
    start();
    enter();
    // Level 46 has a file and 60 has none, so the file decides here and not the player's results.
    EXPECT_TRUE(part("Scene/46")->isVisible());
    EXPECT_FALSE(part("Scene/60")->isVisible());
}

TEST_F(MapSceneTest, ALevelIsChosenByOnePressAndStartedByASecond) {
    start();
    // Level 3 is the open one, so the map arrives with index 2 and the first press on level 1 is a
    // change of selection, not a start.
    setLevels({{1, 1}, {2, 3}, {3, 4}});
    enter();
    press("Scene/1");
    EXPECT_EQ(world.controller()->getLevelIndex(), 0);
    EXPECT_EQ(map->getCurrentLevelIndex(), 0);
    expectArrowOver(1);
    // After one press the map is still current; the second press on the same button is what leads
    // to the intro scene.
    EXPECT_EQ(world.current(), map);
    press("Scene/1");
    auto* intro = castTo<game::GIntroScene>(world.current());
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->getLoadingMode(), game::LoadLevel);
    EXPECT_EQ(world.controller()->getLevelIndex(), 0);

    // "PlayButton" starts the level chosen by one press.
    world.open("scenes/Start.tscn");
    // The new arrival selects the open level 3 again, so index 1 at the end comes from the single
    // press on level 2.
    enter();
    press("Scene/2");
    press("PlayButton");
    intro = castTo<game::GIntroScene>(world.current());
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->getLoadingMode(), game::LoadLevel);
    EXPECT_EQ(world.controller()->getLevelIndex(), 1);
}

// The map's arrival ends the sounds of the screens before (groups 0, 2 and 3, the music plays on)
// but the click of the press that brought it.
TEST_F(MapSceneTest, ItsArrivalStopsTheSoundsBeforeButNotTheClick) {
    start();
    // The number is the cue's group. "ButtonClick" and "Comix1_1" share group 0, so one playing on
    // while the other stops shows that the click is spared by itself and not with its group.
    world.addCues(
        {{"ButtonClick", 0}, {"Comix1_1", 0}, {"Music_Game1", 1}, {"Harv", 2}, {"Ambient_River", 3}});
    EXPECT_EQ(world.cuesPlayingAfterArrival(
                  {"ButtonClick", "Comix1_1", "Music_Game1", "Harv", "Ambient_River"}, [this] { enter(); }),
              Names({"ButtonClick", "Music_Game1"}));
}

TEST_F(MapSceneTest, TheAchievementsAndTheWayBack) {
    start();
    setLevels({{1, 1}, {2, 4}});
    enter();
    // Level 2 is not won here, so the map would not show this arrow itself; the test shows it to
    // see that leaving for the achievements hides it.
    part("Scene/arrow_tutorial")->setVisible(true);
    // This moves the selection from the open level 2 to level 1, so the return has something to
    // set back.
    press("Scene/1");
    press("AchivmentsButton");
    EXPECT_EQ(test::nameOf(world.current()), "achievements");
    EXPECT_EQ(world.current()->getPreviousScene(), map);
    EXPECT_EQ(test::probeState(map), "NoTransTo");
    EXPECT_TRUE(map->isVisible()) << "the map stays drawn";
    EXPECT_FALSE(part("Scene/arrow_tutorial")->isVisible());
    world.current()->navigateBack(0);
    world.tick(0);
    world.tick(0);
    ASSERT_EQ(world.current(), map);
    // Coming back runs the choice of level anew: the index goes from 0 to 1 and the arrow returns
    // to level 2.
    EXPECT_EQ(world.controller()->getLevelIndex(), 1) << "the selection goes back to the open level";
    expectArrowOver(2);

    press("BackButton");
    auto* intro = castTo<game::GIntroScene>(world.current());
    ASSERT_NE(intro, nullptr);
    // The way back also goes through the intro scene; the loading mode is what tells it from the
    // start of a level.
    EXPECT_EQ(intro->getLoadingMode(), game::LoadMainMenu);
}

TEST_F(MapSceneTest, TheBubbleShowsTheLevelUnderThePointer) {
    start();
    setLevels({{2, 4}});
    enter();
    scene::CBaseNode* bubble = part("Scene/bubble");
    world.hover(button(2), true);
    ASSERT_TRUE(bubble->isVisible());
    const core::CVector3d p = buttonPosition(2);
    // Button 2 is at (40, 402), so the bubble belongs at (45, 367) with z 20. The pivot plays no
    // part here, unlike for the arrow.
    EXPECT_EQ(bubble->getPosition(), core::CVector3d(p.x + 5.0f, p.y - 35.0f, 20.0f));
    EXPECT_EQ(test::utf8(castTo<scene::CTextNode>(part("Scene/bubble/text"))->getText()), "Level 2");
    world.hover(button(2), false);
    EXPECT_FALSE(bubble->isVisible());

    // Other controls show no bubble; their hovers are taken all the same.
    CEvent* event = new CEventSceneNotifyHoverSet(nullptr, part("PlayButton"));
    EXPECT_TRUE(map->dispatch(EVENT_PHASE_HANDLER_ONLY, event));
    // The test created the event and gives up its own reference once the dispatch is over.
    event->release();
    EXPECT_FALSE(bubble->isVisible());
}

TEST(MapScene, TheHintOpensOnceAbout300MsAfterTheMapAfterLevelTwoWasWon) {
    struct Case {
        const char* name;
        bool hintSeen;
        bool seenValue;
        int32_t level2;
        bool opens;
    };
    // Values 1 and 3 count as won and 4 does not. The last row stores false and still expects no
    // hint: a stored entry is enough, whatever its value.
    const Case cases[] = {
        {"level 2 won", false, false, 1, true},           {"level 2 won with bronze", false, false, 3, true},
        {"level 2 open only", false, false, 4, false},    {"the hint seen", true, true, 1, false},
        {"the hint stored false", true, false, 2, false},
    };
    for (const Case& c : cases) {
        SMapGame game;
        game.start();
        game.setLevels({{2, c.level2}});
        // In the other rows the entry is not stored at all, which is the state of a player who has
        // not had the hint.
        if (c.hintSeen) {
            game.world.profiles()->getActiveProfile()->setBool("Level2MapTutor", c.seenValue);
        }
        ASSERT_NE(game.enter(), nullptr) << c.name;
        // The three ticks add up to 300 ms: at 200 ms the map must still be current, and the third
        // tick brings the hint.
        game.world.tick(100);
        game.world.tick(100);
        EXPECT_EQ(game.world.current(), game.map) << c.name << ": not yet";
        game.world.tick(100);
        // Two truth values are compared, so in the rows without a hint this checks that the hint
        // is not the current scene.
        EXPECT_EQ(test::nameOf(game.world.current()) == "hint", c.opens) << c.name;
        EXPECT_EQ(game.part("Scene/arrow_tutorial")->isVisible(), c.opens) << c.name;
        // The timer reads -1 both when the hint was never due and after it has opened.
        EXPECT_EQ(game.map->getTutorialTimer(), -1) << c.name;
        if (c.opens) {
            EXPECT_TRUE(game.world.profiles()->getActiveProfile()->getBool("Level2MapTutor")) << c.name;
            // The active profile shows that the flag was set; the saved copy shows that it was
            // also written out, so the hint stays seen in the next session.
            EXPECT_TRUE(game.world.savedProfiles()->getProfile(0)->getBool("Level2MapTutor"))
                << c.name << ": saved";
            game.world.current()->navigateBack(0);
            game.world.tick(0);
            // Level 2 is still won and 600 ms pass, twice the delay, so the stored flag is what
            // keeps the hint from opening again.
            game.world.tick(300);
            game.world.tick(300);
            EXPECT_EQ(game.world.current(), game.map) << c.name << ": once";
        }
    }
}

TEST_F(MapSceneTest, KeysDoNothing) {
    start();
    enter();
    // 27 is Escape and 13 is Return. Neither leaves the map nor starts the selected level.
    for (uint32_t key : {27u, 13u}) {
        world.keyUp(key);
        world.tick(0);
        EXPECT_EQ(world.current(), map) << key;
    }
}

TEST(MapScene, WithoutAnActivePlayerTheTestPlayerBecomesActive) {
    struct Case {
        const char* name;
        std::vector<const char*> players;
        Names after;
    };
    const Case cases[] = {
        {"no players", {}, {"test"}},
        {"others only", {"Ann"}, {"Ann", "test"}},
        {"a test player not active", {"Ann", "test"}, {"Ann", "test"}},
    };
    for (const Case& c : cases) {
        SMapGame game;
        game.start(false);
        for (const char* player : c.players) {
            // The profiles are added without making one active, so even a list that holds "test"
            // starts without an active player.
            game.world.profiles()->addProfile(test::wide(player));
        }
        // The capture begins after the setup, so the line it finds was logged while the map
        // opened.
        CLogCapture log;
        ASSERT_NE(game.enter(), nullptr) << c.name;
        // In the last row "test" is already there, and the list stays at two names: the existing
        // profile is used and no second one is added.
        EXPECT_EQ(game.world.playerNames(), c.after) << c.name;
        EXPECT_EQ(game.world.activePlayer(), "test") << c.name;
        EXPECT_TRUE(test::containsLine(log.lines(), "INF: No active player: the player test is active"))
            << c.name;
        // The test player has the results of a new player, so just level 1 is shown, with its
        // flag.
        EXPECT_EQ(game.shownButtons(), Names{"1 Map_flag_button"}) << c.name;
    }
}

// The map without the named parts (anywhere in its tree).
SSceneNodeDesc omitted(SSceneNodeDesc node, const std::set<std::string>& names) {
    // The node is a copy, so the caller's tree stays whole. A child that matches goes with
    // everything below it; the node passed in is itself never compared with the names.
    std::vector<SSceneNodeDesc> kept;
    for (SSceneNodeDesc& child : node.children) {
        if (names.count(child.name) == 0) {
            kept.push_back(omitted(child, names));
        }
    }
    node.children = kept;
    return node;
}

TEST(MapScene, AMapWithoutItsPartsSkipsTheirSteps) {
    struct Case {
        const char* name;
        std::set<std::string> omit;
        int32_t indexOnEntry;
    };
    // With level 2 open the arrival normally gives index 1. Without "Scene" there are no buttons
    // to choose from and the 30 set before stays; without button 2 the choice falls back to level
    // 1, index 0.
    const Case cases[] = {
        {"no Scene", {"Scene"}, 30},
        {"no bubble text", {"text"}, 1},
        {"no arrow, no button 2", {"arrow", "2"}, 0},
        {"no bubble", {"bubble"}, 1},
    };
    for (const Case& c : cases) {
        SMapGame game;
        // This replaces the full map written by the constructor and has to come before the map is
        // opened.
        game.world.writeScene("scenes/MapScene.tscn", omitted(mapScene(), c.omit));
        game.start();
        game.setLevels({{2, 4}});
        game.world.controller()->setLevelIndex(30);
        ASSERT_NE(game.enter(), nullptr) << c.name;
        EXPECT_EQ(game.world.controller()->getLevelIndex(), c.indexOnEntry) << c.name;
        // A control named as level 2, in the map's tree or not.
        CRefHolder<scene::CControlNode> stray(
            new scene::CControlNode(content::CCreationParams(), nullptr, nullptr));
        // The name is the link to a level here: a control called "2" means level 2 wherever it
        // stands, even outside the map's tree.
        stray->setName(CName("2"));
        // The map's own button is used where it exists; the stray one steps in for the rows that
        // leave out "Scene" or "2". Its holder keeps it alive during both events.
        scene::CBaseNode* two = game.button(2) != nullptr ? game.button(2) : stray.get();
        CEvent* event = new CEventSceneNotifyHoverSet(nullptr, two);
        EXPECT_TRUE(game.map->dispatch(EVENT_PHASE_HANDLER_ONLY, event)) << c.name << ": the hover is taken";
        event->release();
        event = new CEventSceneNotifyPress(two);
        EXPECT_TRUE(game.map->dispatch(EVENT_PHASE_HANDLER_ONLY, event)) << c.name;
        event->release();
        // The press selects level 2 in each row: from 30 or 0 the index becomes 1, and where it
        // was 1 already it stays, even with the arrow or the bubble missing.
        EXPECT_EQ(game.world.controller()->getLevelIndex(), 1) << c.name;
    }
}

} // namespace
