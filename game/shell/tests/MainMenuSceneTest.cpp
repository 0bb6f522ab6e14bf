// The older main menu class, which no scene file can name, built as its clone builds one: its
// parts, the pressed look under the cursor, the greeting, the player screens without a player,
// Escape, its buttons, and the slide-in from the intro scene in the menu's loading mode.
#include "game/shell/MainMenuScene.h"

#include "engine/gui/TextNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/CursorControl.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/IntroScene.h"
#include "tests/support/HostForms.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GMainMenuScene;
using namespace tov;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;
using tov::test::SSceneState;

namespace {

// The key code goes in the second argument of CEventKeyDown; the Escape test passes it with a zero
// character, so the menu has to go by the code.
constexpr uint32_t kEscape = 27;

// A button with no position and no "bg", enough for the tests that hand the menu a press and never
// look at the cursor.
SSceneNodeDesc button(const char* name) {
    return SSceneNodeDesc("ButtonNode", name);
}

// A 100 x 40 button at position whose "bg" keeps the last of "Press" and "Normal" it played.
SSceneNodeDesc lookButton(const char* name, const char* position) {
    return SSceneNodeDesc("ButtonNode", name,
                          {{"vector3d", "Position", position}, {"vector3d", "Bounds", "100,40,0"}},
                          {SSceneNodeDesc("BaseNode", "bg", {}, {}, test::plainStates({"Press", "Normal"}))});
}

// A state that takes 1000 ms of animation before it finishes.
SSceneState slowState(const char* name) {
    // Both key frames hold the same value, so nothing moves and just the length counts: after
    // ticks of 0 ms the state is still running, and a test can look at the slide-in half way.
    return {name, "",
            "<Animator Type=\"KeyFrame\" Name=\"k\" Period=\"30\"><Properties>"
            "<vector3d Name=\"Position\" Value=\"0;0;0\" /></Properties>"
            "<KeyFrame t=\"0\" Value0=\"0;0;0\" /><KeyFrame t=\"1000\" Value0=\"0;0;0\" /></Animator>"};
}

// The names and the nesting are what the menu and the test paths look parts up by, so renaming a
// node here breaks both. Without the background, "BackButton" and "ClipNode" are missing from the
// tree.
SSceneNodeDesc oldMenu(bool withBackground = true) {
    std::vector<SSceneNodeDesc> children = {
        SSceneNodeDesc("BaseNode", "Scene", {{"vector3d", "Position", "10,20,0"}},
                       {lookButton("NewGameButton", "200,100,0"), lookButton("CreditsButton", "200,200,0"),
                        lookButton("QuitButton", "200,300,0"), SSceneNodeDesc("TextNode", "WelcomeText")},
                       test::plainStates({"NavBackToSlide"})),
        button("ChangePlayerButton"),
        button("OptionsButton"),
        button("HelpButton"),
        button("AchievementsButton"),
        button("OtherButton")};
    // The clip and its child "strip" each have their own "Scrolling" state, so a test can tell
    // whether the child was started along with the clip.
    if (withBackground) {
        children.push_back(SSceneNodeDesc(
            "BaseNode", "BgScene", {},
            {SSceneNodeDesc(
                "BaseNode", "ActiveBg", {},
                {SSceneNodeDesc("ControlNode", "BackButton", {}, {},
                                test::plainStates({"Appear", "Disappear"})),
                 SSceneNodeDesc("BaseNode", "ClipNode", {},
                                {SSceneNodeDesc("BaseNode", "strip", {}, {}, {slowState("Scrolling")})},
                                {slowState("Scrolling")})})}));
    }
    // The name given here is the one test::sceneChain reports for the menu, so the expectations
    // compare with "old menu" and not with a file path.
    return test::probedScene("old menu", children);
}

class MainMenuSceneTest : public testing::Test {
protected:
    // The files are written here, before start() runs the world, and every test in the fixture
    // shares them.
    MainMenuSceneTest() {
        world.writeScene("scenes/OldMenu.tscn", oldMenu());
        world.writeScene("scenes/BareOldMenu.tscn", oldMenu(false));
        world.writeScene("scenes/Below.tscn", test::probedScene("below"));
        world.writeScene("scenes/IntroScene.tscn", test::probedScene("intro", {}, "GIntroScene"));
        // The second string is the scene's own name, which the tests read back from the chain: a
        // press on "OptionsButton" is expected to put "options" in front.
        const std::pair<const char*, const char*> files[] = {
            {"scenes/QuitScene.tscn", "quit"},
            {"scenes/SelectPlayerScene.tscn", "select"},
            {"scenes/SelectPlayerInputNameScene.tscn", "name entry"},
            {"scenes/LoadingLevelScene.tscn", "loading"},
            {"scenes/CreditsScene.tscn", "credits"},
            {"scenes/OptionsScene.tscn", "options"},
            {"scenes/HelpScene.tscn", "help"},
            {"scenes/AchievementsScene.tscn", "achievements"},
        };
        for (const auto& file : files) {
            world.writeScene(file.first, test::probedScene(file.second));
        }
        // "#p" is the place of the player's name; the greeting test relies on the rest of the text
        // staying as it is.
        world.writeStrings({{"MainMenu_WelcomeTxt", "Welcome, #p!"}});
    }

    // Starts the game with the players (the first active), builds the menu from path and opens
    // "below".
    void start(std::initializer_list<const char*> players = {"Ann"},
               const char* path = "scenes/OldMenu.tscn") {
        world.start();
        // A fatal failure inside world.start() ends just that call, so it is checked here before
        // the setup goes on with a world that did not start.
        ASSERT_FALSE(HasFatalFailure());
        // An empty list adds nobody and leaves the game without an active player, the case in
        // which the menu opens the player screens.
        if (players.size() != 0) {
            world.addPlayers(players, 0);
        }
        // A scene file can't name this class, so the menu is built directly and held by the
        // fixture instead of being opened by path.
        menu = test::buildUnregistered<GMainMenuScene>(world, path);
        ASSERT_TRUE(menu);
        // "below" becomes the current scene, which gives enter() a scene to leave that is not the
        // intro.
        ASSERT_NE(world.open("scenes/Below.tscn"), nullptr);
    }
    // The current scene switches to the menu, which then is entered.
    void enter() {
        // The two ticks carry the switch through while no time passes, so animations started by
        // the arrival are still at their beginning when the test looks.
        world.manager()->switchToScene(menu.get(), CName("NavTo"));
        world.tick(0);
        world.tick(0);
    }
    // The intro scene in loading mode, current, then the menu entered from it by a navigation.
    void enterFromIntro(int32_t mode) {
        auto* intro = castTo<game::GIntroScene>(world.open("scenes/IntroScene.tscn"));
        ASSERT_NE(intro, nullptr);
        // The mode is set before the navigation because the menu's arrival depends on it: from
        // LoadMenu it slides in, from LoadMainMenu it appears at once.
        intro->setLoadingMode(mode, core::CString());
        world.manager()->navigateTo(intro, menu.get(), CName(), CName(), false);
        world.tick(0);
        world.tick(0);
    }
    scene::CBaseNode* at(const char* path) const { return test::findPath(menu.get(), path); }
    // The result tells whether the menu took the press: true for the buttons it knows, false for
    // one such as "OtherButton".
    bool press(const char* path) {
        scene::CBaseNode* control = at(path);
        // This has to be an EXPECT, since ASSERT returns without a value and can't be used in a
        // function that returns bool.
        EXPECT_NE(control, nullptr) << path;
        return test::notifyPress(world, menu.get(), control);
    }
    // The looks of the three buttons, in order.
    std::vector<std::string> looks() const {
        // The order is the one the cursor test's table uses: new game, credits, quit.
        return {test::currentState(at("Scene/NewGameButton/bg")),
                test::currentState(at("Scene/CreditsButton/bg")),
                test::currentState(at("Scene/QuitButton/bg"))};
    }

    using CName = core::CName;

    CShellTestWorld world;
    // Members are destroyed in reverse order, so the menu declared after the world is let go while
    // the world still exists. Keep this order.
    core::CRefHolder<GMainMenuScene> menu;
};

TEST_F(MainMenuSceneTest, ItBindsItsPartsAndGoesWithoutTheBackground) {
    start();
    EXPECT_EQ(test::nameOf(menu->getMenuPanel()), "Scene");
    EXPECT_EQ(test::nameOf(menu->getWelcomeText()), "WelcomeText");
    EXPECT_EQ(test::nameOf(menu->getBackButton()), "BackButton");
    EXPECT_EQ(test::nameOf(menu->getClipNode()), "ClipNode");
    EXPECT_EQ(menu->getTypeId(), 1104);
    EXPECT_TRUE(menu->isKindOf(game::GBaseScene::getStaticTypeId()));
    EXPECT_EQ(test::utf8(menu->getClassName()), "GMainMenuScene");

    // The second menu has its own holder, so both exist until the assignment below replaces the
    // first.
    core::CRefHolder<GMainMenuScene> bare =
        test::buildUnregistered<GMainMenuScene>(world, "scenes/BareOldMenu.tscn");
    ASSERT_TRUE(bare);
    EXPECT_NE(bare->getMenuPanel(), nullptr);
    EXPECT_EQ(bare->getBackButton(), nullptr);
    EXPECT_EQ(bare->getClipNode(), nullptr);
    // The helpers at(), press() and enterFromIntro() work on the menu member, so the bare menu
    // takes its place there.
    menu = bare;
    // This is the mode that would slide the menu in. With no clip and no back button the arrival
    // still has to end with the menu current, and the press that follows also has to leave without
    // them.
    enterFromIntro(game::LoadMenu);
    EXPECT_EQ(world.current(), menu.get());
    EXPECT_TRUE(press("OptionsButton"));
    EXPECT_EQ(test::nameOf(world.current()), "options");
}

TEST_F(MainMenuSceneTest, TheCursorOverAButtonGivesItsBackgroundThePressedLookEdgesIncluded) {
    start();
    enter();
    struct Case {
        int32_t x, y;
        std::vector<std::string> looks;
    };
    // A button at 200,100 of size 100 x 40 takes x from 200 to 300 and y from 100 to 140, both
    // ends included: 300,140 is a hit, 301,140 and 300,141 are not. The numbers are the button's
    // own position; the 10,20 of the "Scene" panel is not added.
    const Case cases[] = {
        {200, 100, {"Press", "Normal", "Normal"}},  {300, 140, {"Press", "Normal", "Normal"}},
        {301, 140, {"Normal", "Normal", "Normal"}}, {300, 141, {"Normal", "Normal", "Normal"}},
        {199, 120, {"Normal", "Normal", "Normal"}}, {250, 200, {"Normal", "Press", "Normal"}},
        {300, 340, {"Normal", "Normal", "Press"}},
    };
    // The rows run on one menu, so a miss that follows a hit also shows that the look goes back to
    // "Normal".
    for (const Case& c : cases) {
        world.device()->getCursor()->setPosition(core::CPoint2d(c.x, c.y));
        // The look follows the cursor in the tick, not at the moment the position is set.
        world.tick(30);
        EXPECT_EQ(looks(), c.looks) << c.x << "," << c.y;
    }
}

TEST_F(MainMenuSceneTest, EnteringShowsTheCursorAndGreetsThePlayerAsTyped) {
    start({"50%_Bob"});
    // The cursor is hidden first, so that its being visible afterwards must come from the arrival.
    world.device()->getCursor()->setVisible(false);
    enter();
    EXPECT_TRUE(world.device()->getCursor()->isVisible());
    const scene::CTextNode* welcome = menu->getWelcomeText();
    ASSERT_NE(welcome, nullptr);
    // The stored text doubles the percent sign and the displayed text shows it once: "50%_Bob" is
    // kept as "50%%_Bob" and drawn as typed. A name put in without the doubling would fail here.
    EXPECT_EQ(test::utf8(welcome->getText()), "Welcome, 50%%_Bob!");
    EXPECT_EQ(test::utf8(welcome->getDisplayText()), "Welcome, 50%_Bob!");
    EXPECT_EQ(test::sceneChain(world).front(), "old menu") << "a player: no player screens";
}

TEST_F(MainMenuSceneTest, WithoutAPlayerTheArrivalOpensTheSelectionAndTheNameEntry) {
    start({});
    enter();
    const std::vector<std::string> chain = test::sceneChain(world);
    // The size is checked first because the next step takes three entries from the front; what
    // lies under the menu is left open.
    ASSERT_GE(chain.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(chain.begin(), chain.begin() + 3),
              (std::vector<std::string>{"name entry", "select", "old menu"}));
    // Nobody to greet yet: no "Welcome, !" behind the name entry.
    EXPECT_EQ(test::utf8(menu->getWelcomeText()->getText()), "");
}

TEST_F(MainMenuSceneTest, EscapeOpensTheQuitQuestionOverTheMenu) {
    start();
    enter();
    // A plain letter is not taken, so the menu returns false and stays current.
    EXPECT_FALSE(test::offerToScene(world, menu.get(), new CEventKeyDown(u'a', 'A', false, false, false)));
    EXPECT_EQ(world.current(), menu.get());
    EXPECT_TRUE(test::offerToScene(world, menu.get(), new CEventKeyDown(0, kEscape, false, false, false)));
    EXPECT_EQ(test::sceneChain(world).at(0), "quit");
    EXPECT_EQ(test::sceneChain(world).at(1), "old menu");
    // The menu plays "NoTransTo" because it stays in place under the question, while the question
    // itself arrives with "NavTo".
    EXPECT_EQ(test::probeState(menu.get()), "NoTransTo");
    EXPECT_EQ(test::probeState(world.current()), "NavTo");
}

TEST_F(MainMenuSceneTest, EachButtonOpensItsScreenAndLeavingEndsTheSlideIn) {
    struct Case {
        const char* button;
        const char* screen;
        bool kept;
        const char* menuState;
        const char* screenState;
    };
    // The kept column is false just for the new game, whose loading screen leaves no menu visible
    // below; that row is also the one with "NavFrom" instead of "NavFromSlide".
    const Case cases[] = {
        {"Scene/QuitButton", "quit", true, "NoTransTo", "NavTo"},
        {"ChangePlayerButton", "select", true, "NavFromSlide", "NavTo"},
        {"Scene/NewGameButton", "loading", false, "NavFrom", "NavTo"},
        {"Scene/CreditsButton", "credits", true, "NavFromSlide", "NavTo"},
        {"OptionsButton", "options", true, "NavFromSlide", "NavToSlide"},
        {"HelpButton", "help", true, "NavFromSlide", "NavToSlide"},
        {"AchievementsButton", "achievements", true, "NavFromSlide", "NavTo"},
    };
    start();
    for (const Case& c : cases) {
        // Each from a slide-in under way, which leaving ends at once.
        enterFromIntro(game::LoadMenu);
        // A hidden panel proves that the slide-in is under way; without this check the visible
        // panel expected after the press would prove nothing.
        ASSERT_FALSE(menu->getMenuPanel()->isVisible()) << c.button;
        EXPECT_TRUE(press(c.button)) << c.button;
        const std::vector<std::string> chain = test::sceneChain(world);
        EXPECT_EQ(chain.front(), c.screen) << c.button;
        EXPECT_EQ(menu->isVisible(), c.kept) << c.button << ": kept in place under the screen";
        EXPECT_EQ(test::probeState(menu.get()), c.menuState) << c.button;
        EXPECT_EQ(test::probeState(world.current()), c.screenState) << c.button;
        EXPECT_TRUE(menu->getMenuPanel()->isVisible()) << c.button;
        EXPECT_EQ(test::currentState(menu->getMenuPanel()), "NavBackToSlide") << c.button;
        EXPECT_FALSE(menu->getClipNode()->isVisible()) << c.button;
        EXPECT_FALSE(menu->getBackButton()->isEnabled()) << c.button;
        EXPECT_EQ(test::currentState(menu->getBackButton()), "Disappear") << c.button;
    }
    // The menu is entered again because the last row left the achievements on top of it.
    enter();
    EXPECT_FALSE(press("OtherButton"));
    EXPECT_EQ(world.current(), menu.get());
    // The result of a message box is taken by the menu even though it has no question of its own
    // open here.
    EXPECT_TRUE(test::offerToScene(world, menu.get(), new CEventSceneNotifyMessageBoxResult(1)));
}

TEST_F(MainMenuSceneTest, OnlyTheIntroSceneInTheMenusModeSlidesTheMenuIn) {
    start();
    struct Case {
        const char* from;
        bool slides;
    };
    // All cases use the same menu, so each one starts by undoing what the one before left behind.
    for (const Case& c : {Case{"intro in mode 1", true}, Case{"intro in mode 0", false}, Case{"below", false},
                          Case{"the quit question", false}}) {
        // The panel gets back the place it has in the file, since a slide-in moves it. The clip
        // and the back button are shown and enabled, so a case without a slide passes only if the
        // arrival hides and disables them.
        menu->getMenuPanel()->setPosition(core::CVector3d(10, 20, 0));
        menu->getMenuPanel()->setVisible(true);
        menu->getClipNode()->setVisible(true);
        menu->getBackButton()->setVisible(true);
        menu->getBackButton()->setEnabled(true);
        const std::string from = c.from;
        if (from == "intro in mode 1") {
            enterFromIntro(game::LoadMenu);
        } else if (from == "intro in mode 0") {
            enterFromIntro(game::LoadMainMenu);
        } else if (from == "below") {
            world.open("scenes/Below.tscn");
            enter();
        } else {
            world.open("scenes/Below.tscn");
            enter();
            ASSERT_TRUE(press("Scene/QuitButton"));
            // The earlier arrival already hid the clip, so it is shown again to prove that coming
            // back from the question hides it too.
            menu->getClipNode()->setVisible(true);
            world.current()->navigateBack(0);
            world.tick(0);
            world.tick(0);
            ASSERT_EQ(world.current(), menu.get());
        }
        scene::CBaseNode* panel = menu->getMenuPanel();
        scene::CBaseNode* clip = menu->getClipNode();
        scene::CControlNode* back = menu->getBackButton();
        // In a slide-in the clip and the back button stand in for the panel, so the panel's
        // visibility is the opposite of theirs.
        EXPECT_EQ(clip->isVisible(), c.slides) << c.from;
        EXPECT_EQ(back->isVisible(), c.slides) << c.from;
        EXPECT_EQ(back->isEnabled(), c.slides) << c.from;
        EXPECT_EQ(panel->isVisible(), !c.slides) << c.from;
        if (!c.slides) {
            EXPECT_EQ(panel->getPosition(), core::CVector3d(10, 20, 0)) << c.from;
            continue;
        }
        // The slide-in puts the hidden panel at x 1024, away from its place at 10,20.
        EXPECT_EQ(panel->getPosition(), core::CVector3d(1024, 0, 0)) << c.from;
        EXPECT_EQ(test::currentState(test::findPath(clip, "strip")), "Scrolling") << c.from;
        EXPECT_EQ(test::currentState(back), "Appear") << c.from;
        // removePreListener serves as a query: it returns true if the menu was registered. The
        // menu is then added back, or the rest of the case would run without its listener.
        ASSERT_TRUE(clip->removePreListener(menu.get())) << c.from << ": the menu hears the clip first";
        clip->addPreListener(menu.get());

        // The end of the scroll ends the slide-in.
        EXPECT_TRUE(
            test::offerToScene(world, menu.get(), new CEventSceneStateFinished(clip, CName("Scrolling"))));
        // The finished state was handed over as an event, so the test need not wait for the 1000
        // ms of the clip; from here on the panel is back and the slide parts are put away.
        EXPECT_TRUE(panel->isVisible()) << c.from;
        EXPECT_EQ(test::currentState(panel), "NavBackToSlide") << c.from;
        EXPECT_FALSE(clip->isVisible()) << c.from;
        EXPECT_FALSE(back->isEnabled()) << c.from;
        EXPECT_EQ(test::currentState(back), "Disappear") << c.from;
        // The same query now gives false: the end of the slide-in has taken the menu off the
        // clip's listeners.
        EXPECT_FALSE(clip->removePreListener(menu.get())) << c.from;
    }
}

} // namespace
