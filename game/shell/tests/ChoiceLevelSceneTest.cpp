// The main menu: continuing the game, its buttons and keys, the decorations under the pointer,
// the player screens on an arrival without a player, and the greeting.
#include "game/shell/ChoiceLevelScene.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "game/shell/MapScene.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using game::GChoiceLevelScene;
using namespace tov;
using tov::core::CName;
using tov::test::CLogCapture;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;

namespace {

// The pointer meets the outer control, but the states belong to its child "bg", so the tests hover
// "sunduk" and read the state of "sunduk/bg".
SSceneNodeDesc decoration(const char* name, std::initializer_list<const char*> states) {
    return SSceneNodeDesc("ControlNode", name, {},
                          {SSceneNodeDesc("BaseNode", "bg", {}, {}, test::plainStates(states))});
}

// Describes the node tree written to the menu's file. The menu finds its parts by these names, so
// a renamed part would no longer take part in what the tests check.
SSceneNodeDesc mainMenu() {
    SSceneNodeDesc menu(
        "GChoiceLevelScene", "menu", {},
        {test::transitionProbe(),
         SSceneNodeDesc("SceneNode", "Scene", {}, {SSceneNodeDesc("TextNode", "WelcomeText")},
                        test::plainStates({"navTo", "navFrom"})),
         decoration("sunduk", {"open", "close"}), decoration("tree", {"bottom", "up"}),
         SSceneNodeDesc("BaseNode", "shaman", {},
                        {SSceneNodeDesc("BaseNode", "a", {}, {}, test::plainStates({"work"})),
                         SSceneNodeDesc("BaseNode", "b", {}, {}, test::plainStates({"work"}))})});
    for (const char* button : {"ResumeButton", "OptionsButton", "AuthorsButton", "QuitButton", "GameButton",
                               "ChangeLoginButton"}) {
        menu.children.push_back(SSceneNodeDesc("ButtonNode", button));
    }
    // Has no action in the menu; it serves to show that the press of an unknown button is not
    // taken.
    menu.children.push_back(SSceneNodeDesc("ButtonNode", "HelpButton"));
    return menu;
}

// The game with the menu's file and the files of the screens it opens (each a plain scene with a
// probe), the menu opened over a start scene.
struct SMenuGame {
    // Writes the files before the game starts, so that each screen a test opens is there. The
    // intro and the map have their real classes because the tests cast to them and the menu checks
    // the map's class; for the other screens a name and a probe are enough. In the greeting "#p"
    // is the place of the player's name.
    SMenuGame() {
        world.writeScene("scenes/MainMenuScene.tscn", mainMenu());
        world.writeScene("scenes/Start.tscn", test::probedScene("start"));
        world.writeScene("scenes/IntroScene.tscn", {"GIntroScene", "intro"});
        world.writeScene("scenes/MapScene.tscn", {"GMapScene", "map"});
        world.writeScene("scenes/QuitScene.tscn", test::probedScene("quit"));
        world.writeScene("scenes/OptionsScene.tscn", test::probedScene("options"));
        world.writeScene("scenes/AuthorsScene.tscn", test::probedScene("authors"));
        world.writeScene("scenes/SelectPlayerScene.tscn", test::probedScene("select"));
        world.writeScene("scenes/SelectPlayerInputNameScene.tscn", test::probedScene("name"));
        world.writeScene("scenes/ProfileErrorScene.tscn", test::probedScene("error"));
        world.writeStrings({{"MainMenu_WelcomeTxt", "Welcome, #p!"}});
    }

    // Starts the game with the players (the first active) and opens the menu over a start scene.
    void start(std::initializer_list<const char*> players = {"Ann"}) {
        world.start();
        // A fatal failure inside a called function ends just that function, so it has to be looked
        // up here to stop this one as well.
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        // With an empty list there is no first player to activate, and -1 leaves none active.
        world.addPlayers(players, players.size() > 0 ? 0 : -1);
        ASSERT_NE(world.open("scenes/Start.tscn"), nullptr);
        // Gives null when the opened scene is of another class, which the next line turns into a
        // failure.
        menu = castTo<GChoiceLevelScene>(world.openOver("scenes/MainMenuScene.tscn"));
        ASSERT_NE(menu, nullptr);
    }

    scene::CBaseNode* part(const char* path) const { return test::findPath(menu, path); }
    // The pressed notification of the named control offered to the menu; whether it was taken.
    bool press(const char* name) {
        // The control is looked up below the menu that is current for the test, so menu has to be
        // set again after another one was opened.
        scene::CBaseNode* control = part(name);
        EXPECT_NE(control, nullptr) << name;
        return test::notifyPress(world, menu, control);
    }
    // The number of playing instances of the cue.
    int playing(const char* cue) const {
        // Counts instances instead of asking whether the cue plays, because a second instance
        // started on top of the first is exactly what some tests must rule out.
        int count = 0;
        for (const audio::CSoundCue* instance : world.sounds()->getPlaying()) {
            count += instance->getName() == CName(cue) ? 1 : 0;
        }
        return count;
    }

    CShellTestWorld world;
    // Not owned. It is valid only while the scene manager keeps the menu, so a test that leaves
    // the menu for good must fetch a new one.
    GChoiceLevelScene* menu = nullptr;
};

// The game is a base and not a member, so the tests use start(), press() and world directly, and
// can still make further games of their own.
class ChoiceLevelSceneTest : public testing::Test, protected SMenuGame {};

TEST_F(ChoiceLevelSceneTest, TheFirstGameOfAPlayerLoadsTheCartoonAndLaterOnesOpenTheMap) {
    start();
    // Any value other than 0 would do; it makes the reset to level 0 visible.
    world.controller()->setLevelIndex(7);
    EXPECT_TRUE(press("GameButton"));
    EXPECT_TRUE(world.profiles()->getActiveProfile()->getBool("Cartoon"));
    // Looks at the stored profiles, since the check above would also pass if the flag had been set
    // only in memory.
    EXPECT_TRUE(world.savedProfiles()->getProfile(0)->getBool("Cartoon")) << "saved";
    EXPECT_EQ(world.controller()->getLevelIndex(), 0);
    auto* intro = castTo<game::GIntroScene>(world.current());
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->getLoadingMode(), game::LoadCartoon);

    // The intro scene has replaced the first menu, so a new one is needed. The flag set by the
    // first press is still in the profile, and that alone sends the same button to the map this
    // time.
    menu = castTo<GChoiceLevelScene>(world.open("scenes/MainMenuScene.tscn"));
    ASSERT_NE(menu, nullptr);
    world.controller()->setLevelIndex(7);
    EXPECT_TRUE(press("GameButton"));
    ASSERT_NE(castTo<game::GMapScene>(world.current()), nullptr);
    // A scene that was navigated to would have the menu behind it; after a switch there is nothing
    // to go back to.
    EXPECT_EQ(world.current()->getPreviousScene(), nullptr) << "switched to";
}

TEST_F(ChoiceLevelSceneTest, AMapOfAnotherClassLeavesTheMenu) {
    // Replaces the map file written by the fixture, and has to do so before the map is loaded. The
    // new root is a plain scene, not a GMapScene.
    world.writeScene("scenes/MapScene.tscn", test::probedScene("map"));
    start();
    // Without the flag the press would lead to the cartoon and never reach the map.
    world.profiles()->getActiveProfile()->setBool("Cartoon", true);
    EXPECT_FALSE(press("GameButton"));
    EXPECT_EQ(world.current(), menu);
}

TEST_F(ChoiceLevelSceneTest, TheButtonsOpenTheirScreens) {
    struct Case {
        const char* button;
        std::vector<std::string> chain;
        const char* menuState;
        const char* enteredState;
    };
    // The chains start with the current scene and go down through the previous ones.
    // "ResumeButton" is the only way back. The quit dialog differs from the other screens in that
    // the menu plays "NoTransTo" instead of "NavFrom".
    const Case cases[] = {
        {"ResumeButton", {"start"}, "NavBackFrom", "NavBackTo"},
        {"OptionsButton", {"options", "menu", "start"}, "NavFrom", "NavTo"},
        {"AuthorsButton", {"authors", "menu", "start"}, "NavFrom", "NavTo"},
        {"QuitButton", {"quit", "menu", "start"}, "NoTransTo", "NavTo"},
        {"ChangeLoginButton", {"select", "menu", "start"}, "NavFrom", "NavTo"},
    };
    start();
    for (const Case& c : cases) {
        // Each press leaves the menu in some way, so start and menu are opened afresh for each
        // case.
        world.open("scenes/Start.tscn");
        menu = castTo<GChoiceLevelScene>(world.openOver("scenes/MainMenuScene.tscn"));
        ASSERT_NE(menu, nullptr) << c.button;
        scene::CBaseNode* menuProbe = part("t");
        // Going back may destroy the menu together with its probe, whose state is read afterwards;
        // this reference keeps the probe alive until the release below.
        menuProbe->addRef();
        EXPECT_TRUE(press(c.button)) << c.button;
        std::vector<std::string> expected = c.chain;
        std::vector<std::string> seen = test::sceneChain(world);
        // Compares only the top of the chain, as older scenes may lie below. The minimum keeps
        // resize() from adding empty names, so a chain that is too short still fails.
        seen.resize(std::min(seen.size(), expected.size()));
        EXPECT_EQ(seen, expected) << c.button;
        EXPECT_EQ(test::currentState(menuProbe), c.menuState) << c.button;
        EXPECT_EQ(test::probeState(world.current()), c.enteredState) << c.button;
        // The order of the two conditions matters: after going back the menu may be gone, and the
        // first condition then keeps it from being touched.
        EXPECT_TRUE(c.chain[0] == "start" || menu->isVisible())
            << c.button << ": the menu stays drawn under the new screen";
        menuProbe->release();
    }
    world.open("scenes/Start.tscn");
    menu = castTo<GChoiceLevelScene>(world.openOver("scenes/MainMenuScene.tscn"));
    EXPECT_FALSE(press("HelpButton")) << "no button of the menu";
    EXPECT_EQ(world.current(), menu);
}

TEST_F(ChoiceLevelSceneTest, EnterOpensThePlayerSelectionAndEscapeTheQuitDialog) {
    struct Case {
        uint32_t key;
        const char* opened;
        const char* menuState;
    };
    const Case cases[] = {{13, "select", "NavFrom"}, {27, "quit", "NoTransTo"}};
    start();
    for (const Case& c : cases) {
        // Opened again for each key, because the key before it has put another screen on top.
        menu = castTo<GChoiceLevelScene>(world.open("scenes/MainMenuScene.tscn"));
        ASSERT_NE(menu, nullptr);
        world.keyUp(c.key);
        // The key's effect is checked after a tick, which gives the scene manager its turn.
        world.tick(0);
        EXPECT_EQ(test::nameOf(world.current()), c.opened) << c.key;
        EXPECT_EQ(world.current()->getPreviousScene(), menu) << c.key;
        EXPECT_EQ(test::probeState(menu), c.menuState) << c.key;
        EXPECT_TRUE(menu->isVisible()) << c.key << ": the menu stays drawn";
    }
    menu = castTo<GChoiceLevelScene>(world.open("scenes/MainMenuScene.tscn"));
    world.keyUp(32);
    world.tick(0);
    EXPECT_EQ(world.current(), menu) << "other keys do nothing";
}

TEST_F(ChoiceLevelSceneTest, TheChestAndTheTreeAnswerThePointer) {
    start();
    // "Hit" is registered although it must not play: were the cue unknown, the count of 0 further
    // down would prove nothing.
    world.addCues({{"Box", 0}, {"Box_Close", 0}, {"Tree", 0}, {"Hit", 0}});
    scene::CBaseNode* chest = part("sunduk");
    scene::CBaseNode* tree = part("tree");
    // Enters, leaves and enters again, so that the second entry happens while the first "Box" is
    // still playing.
    world.hover(chest, true);
    world.hover(chest, false);
    world.hover(chest, true);
    EXPECT_EQ(playing("Box"), 1) << "not again while it plays";
    EXPECT_EQ(test::currentState(part("sunduk/bg")), "open");
    world.hover(chest, false);
    EXPECT_EQ(test::currentState(part("sunduk/bg")), "close");
    // The chest has been left twice by now, and still there is a single instance of the closing
    // cue.
    EXPECT_EQ(playing("Box_Close"), 1);
    EXPECT_EQ(playing("Hit"), 0) << "no button";

    world.hover(tree, true);
    EXPECT_EQ(playing("Tree"), 1);
    EXPECT_EQ(test::currentState(part("tree/bg")), "bottom");
    world.hover(tree, false);
    EXPECT_EQ(test::currentState(part("tree/bg")), "up");
}

TEST_F(ChoiceLevelSceneTest, AnArrivalWithoutAPlayerOpensThePlayerScreens) {
    struct Case {
        const char* name;
        bool uncheckedFile;
        std::vector<std::string> chain;
    };
    // Read from the top: the name input lies over the player selection, which lies over the menu.
    // A file that failed its check adds the error screen above these.
    const Case cases[] = {
        {"a sound profile file", false, {"name", "select", "menu", "start"}},
        {"a profile file that failed its check", true, {"error", "name", "select", "menu", "start"}},
    };
    for (const Case& c : cases) {
        // Each case needs a game of its own, since the profile file must be written before the
        // game starts and reads it.
        SMenuGame game;
        if (c.uncheckedFile) {
            game.world.writeUncheckedProfileFile();
        }
        game.start({});
        EXPECT_EQ(test::sceneChain(game.world), c.chain) << c.name;
        EXPECT_TRUE(game.menu->isVisible()) << c.name << ": the player screens open over the menu";
    }
    // The counterpart on the fixture's own game: with "Ann" active the menu stays on top.
    start();
    EXPECT_EQ(test::sceneChain(world), (std::vector<std::string>{"menu", "start"}))
        << "with a player nothing opens";
}

TEST_F(ChoiceLevelSceneTest, TheGameButtonWithoutAPlayerOpensThePlayerScreens) {
    start();
    // Deleted only after the menu was opened with a player, so the arrival has opened no screens
    // and it is the button that must do so.
    world.profiles()->deleteProfile(0);
    EXPECT_TRUE(press("GameButton"));
    EXPECT_EQ(test::sceneChain(world), (std::vector<std::string>{"name", "select", "menu", "start"}));
}

TEST_F(ChoiceLevelSceneTest, TheGreetingShowsThePlayersNameAsTyped) {
    start({"50%_Bob"});
    auto* welcome = castTo<scene::CTextNode>(part("Scene/WelcomeText"));
    ASSERT_NE(welcome, nullptr);
    // The percent sign is stored doubled, because the display text turns "%%" into a single "%".
    // With the name inserted as typed, its "%" could be read as the start of a format mark.
    EXPECT_EQ(test::utf8(welcome->getText()), "Welcome, 50%%_Bob!");
    EXPECT_EQ(test::utf8(welcome->getDisplayText()), "Welcome, 50%_Bob!");
    EXPECT_EQ(test::currentState(part("Scene")), "navTo");
}

TEST_F(ChoiceLevelSceneTest, LoadingSetsTheShamanWorkingAndEveryNavigationStartsTheMenuMusic) {
    // Does not use start(), because the cue has to be registered and the log captured before the
    // menu opens.
    world.start();
    world.addPlayers({"Ann"}, 0);
    world.addCues({{"Music_Menu", 1}});
    ASSERT_NE(world.open("scenes/Start.tscn"), nullptr);
    CLogCapture log;
    menu = castTo<GChoiceLevelScene>(world.openOver("scenes/MainMenuScene.tscn"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(test::currentState(part("shaman/a")), "work");
    EXPECT_EQ(test::currentState(part("shaman/b")), "work");
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(test::containsLine(lines, "INF: 1111 22 333"));
    const auto loads = std::count(lines.begin(), lines.end(), "INF: >>>");
    // Without this the next check would also hold for no load at all, as 0 equals 2 * 0. The
    // number of loads itself is left open.
    EXPECT_GE(loads, 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "INF: ___"), 2 * loads) << "one per child of each load";
    EXPECT_EQ(playing("Music_Menu"), 1);

    world.keyUp(27);
    world.tick(0);
    EXPECT_EQ(test::currentState(part("Scene")), "navFrom");
    // Opening the quit dialog is a navigation too, but the music from the arrival still plays, so
    // no second instance is added.
    EXPECT_EQ(playing("Music_Menu"), 1) << "it plays on";
    // The cue was registered in group 1, so this silences the music before the menu is closed.
    world.sounds()->stopGroup(1);
    world.tick(0);
    // Captures from here on, so the line found below was written while the menu was being closed.
    CLogCapture destruct;
    world.open("scenes/Start.tscn");
    world.tick(0);
    EXPECT_TRUE(test::containsLine(destruct.lines(), "INF: >>>>>>>>>>>>>>>>>>>main destruct"));
}

} // namespace
