// The overlays over a running level or a menu: the pause menu, the confirmations, the start-level
// screen and the credits; their buttons, keys, sounds and the focus that follows the cursor.
#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/gui/TextNode.h"
#include "engine/platform/CursorControl.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/AuthorsScene.h"
#include "game/shell/GameController.h"
#include "game/shell/GameMenuScene.h"
#include "game/shell/IntroScene.h"
#include "game/shell/QuitScene.h"
#include "game/shell/StartLevelScene.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace tov;
using tov::core::CName;
using tov::test::CLogCapture;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;

namespace {

// Opens overlay scenes over a plain scene named "below" and checks what each press, key or cursor
// move leads to: which scenes remain, which state each side was left in, and what became of
// sounds, text and focus. SOverlayGame holds the test world, and each fixture derives from it,
// writes its scene files in SetUp and then calls start(). openOver puts a file over "below";
// press, the key helpers and pointAt feed it input. The results are read back through
// test::sceneChain, which lists scene names from the top down, and test::probeState, whose names
// tell the kinds of navigation apart.
constexpr uint32_t kEscape = 27;
constexpr uint32_t kEnter = 13;

// A button made here has no properties and, without children, no label box, so the tests reach it
// by its path through press() and not with the cursor.
SSceneNodeDesc button(const char* name, std::vector<SSceneNodeDesc> children = {}) {
    return SSceneNodeDesc("ButtonNode", name, {}, std::move(children));
}

// A button at (200, 100) whose 100 x 40 label is what the pointer hits.
SSceneNodeDesc hittableButton(const char* name) {
    // The label gives no position of its own, so its box covers x 200 to 300 and y 100 to 140 in
    // design pixels.
    SSceneNodeDesc control =
        button(name, {SSceneNodeDesc("TextNode", "label", {{"vector3d", "Bounds", "100,40,0"}})});
    // Added afterwards because button() takes only children and leaves the property list empty.
    control.properties.push_back({"vector3d", "Position", "200,100,0"});
    return control;
}

// A started game whose current scene is "below", a plain scene.
struct SOverlayGame {
    // The constructor runs before a fixture's SetUp, so this file exists by the time start() opens
    // it.
    SOverlayGame() { world.writeScene("scenes/Below.tscn", test::probedScene("below")); }

    void start() {
        world.start();
        // A failed ASSERT inside a called function leaves only that function. This check stops
        // here as well, so that no scene is opened on a world that did not start.
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        ASSERT_NE(world.open("scenes/Below.tscn"), nullptr);
    }
    // The scene file at path opened over "below".
    template <class T> T* openOver(const char* path) {
        // Opening "below" afresh resets the stack for each round of a loop. One round of
        // EachButtonOpensItsFileOverTheMenu ends with three scenes, and the next again expects
        // exactly three.
        world.open("scenes/Below.tscn");
        return castTo<T>(world.openOver(path));
    }
    // Returns whether the scene took the press: true for "ResumeButton" in the menu, false for its
    // "OtherButton". A path that leads to no node fails the test and names the path.
    bool press(scene::CBaseNode* scene, const char* path) {
        scene::CBaseNode* control = test::findPath(scene, path);
        EXPECT_NE(control, nullptr) << path;
        return test::notifyPress(world, scene, control);
    }
    // The cursor (window pixels) at the point (dx, dy) of the node's box in design pixels from
    // its top-left corner, through the letterbox's scale, as the last frame drew it.
    void pointAt(const scene::CBaseNode* node, float dx, float dy) {
        // The frame comes before the two reads below, because position and scale are taken as the
        // last drawn frame left them.
        test::drawFrame(world);
        const core::CVector3d at = node->getAbsolutePosition();
        const core::CVector3d& scale = world.manager()->getScale();
        // Only the offset is scaled, since the absolute position is already in window pixels. With
        // the node at x 100, dx 5 and a scale of 0.5, the sum 102.5 is cut to pixel 102.
        world.device()->getCursor()->setPosition(core::CPoint2d(static_cast<int32_t>(at.x + dx * scale.x),
                                                                static_cast<int32_t>(at.y + dy * scale.y)));
    }

    // GoogleTest builds a new fixture for each TEST_F, so a level index or a scene file set in one
    // test does not reach the next.
    CShellTestWorld world;
};

// Besides the menu itself, writes one plain scene for each file the menu may open, so that the
// scene on top after a press tells which file was chosen.
class GameMenuSceneTest : public testing::Test, protected SOverlayGame {
protected:
    void SetUp() override {
        SSceneNodeDesc menu =
            test::probedScene("menu", {SSceneNodeDesc("SceneNode", "Scene")}, "GGameMenuScene");
        // press() finds nodes by these names, so a spelling such as "AchivementsButton" must match
        // the case tables below letter for letter. "OtherButton" is there as a name the menu does
        // not act on.
        for (const char* name : {"ResumeButton", "MainMenuButton", "RestartButton", "OptionsButton",
                                 "AchivementsButton", "ExitButton", "OtherButton"}) {
            menu.children.push_back(button(name));
        }
        world.writeScene("scenes/GameMenuScene.tscn", menu);
        for (const auto& file : kFiles) {
            world.writeScene(file.second, test::probedScene(file.first));
        }
        start();
    }

    game::GGameMenuScene* openMenu() { return openOver<game::GGameMenuScene>("scenes/GameMenuScene.tscn"); }

    // First the name the test gives the scene, then the path the menu is expected to open. If
    // RestartButton leaves "replay" on top, scenes/ReplayScene.tscn was the file opened.
    const std::vector<std::pair<const char*, std::string>> kFiles = {
        {"to-map", "scenes/GoToMapScene.tscn"},   {"replay", "scenes/ReplayScene.tscn"},
        {"options", "scenes/OptionsScene.tscn"},  {"achievements", "scenes/AchivmentsScene.tscn"},
        {"to-main", "scenes/GoToMainScene.tscn"},
    };
};

TEST_F(GameMenuSceneTest, OpeningItSilencesTheLevelsSoundsButNotTheMusic) {
    // The number is the cue's group. Groups 0 and 1 must go on sounding under the menu, while 2
    // and 3 must be paused.
    world.addCues({{"Music", 1}, {"Interface", 0}, {"Steps", 2}, {"Blows", 3}});
    for (const char* cue : {"Music", "Interface", "Steps", "Blows"}) {
        ASSERT_NE(world.sounds()->play(CName(cue), false, 0), nullptr) << cue;
    }
    // The menu opens only after all four cues are playing, so the checks cover sounds that were
    // already running.
    game::GGameMenuScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->getPanel(), nullptr);
    for (int32_t group = 0; group < 4; ++group) {
        EXPECT_EQ(world.sounds()->getGroupSettings(group).paused, group >= 2) << group;
    }
    // The group settings alone would not show that running cues were stopped, so each cue's own
    // state is compared with its group too.
    for (audio::CSoundCue* cue : world.sounds()->getPlaying()) {
        EXPECT_EQ(cue->getState() == audio::CUE_PAUSED, cue->getGroup() >= 2)
            << cue->getName().getString().c_str();
    }
    world.tick(100);
    EXPECT_EQ(menu->getElapsedTime(), 0) << "the menu's task counts no time";
}

TEST_F(GameMenuSceneTest, EachButtonOpensItsFileOverTheMenu) {
    const std::pair<const char*, const char*> cases[] = {
        {"MainMenuButton", "to-map"},          {"RestartButton", "replay"}, {"OptionsButton", "options"},
        {"AchivementsButton", "achievements"}, {"ExitButton", "to-main"},
    };
    for (const auto& c : cases) {
        game::GGameMenuScene* menu = openMenu();
        ASSERT_NE(menu, nullptr) << c.first;
        // The holder gives up one reference when it goes, and addRef() supplies that reference.
        // Without the pair balanced, the scene would be released once too often or never
        // destroyed. Held this way, it can still be probed after the scene manager has let it go.
        core::CRefHolder<scene::CBaseNode> held(menu);
        menu->addRef();
        EXPECT_TRUE(press(menu, c.first)) << c.first;
        EXPECT_EQ(test::sceneChain(world), (std::vector<std::string>{c.second, "menu", "below"})) << c.first;
        // The two sides get different states: the file on top arrives with "NavTo", while the menu
        // under it is left with "NoTransTo" and stays visible.
        EXPECT_EQ(test::probeState(menu), "NoTransTo") << c.first;
        EXPECT_EQ(test::probeState(world.current()), "NavTo") << c.first;
        EXPECT_TRUE(menu->isVisible()) << c.first << ": the menu stays in place behind the file";
    }
}

TEST_F(GameMenuSceneTest, ResumeEscapeAndEnterGoBackToTheLevel) {
    // key selects between the keyboard and the button. code is read only when key is true, so the
    // 0 beside "ResumeButton" is never sent.
    struct Case {
        const char* name;
        bool key;
        uint32_t code;
    };
    const Case cases[] = {{"ResumeButton", false, 0}, {"Escape", true, kEscape}, {"Enter", true, kEnter}};
    for (const Case& c : cases) {
        game::GGameMenuScene* menu = openMenu();
        ASSERT_NE(menu, nullptr) << c.name;
        core::CRefHolder<scene::CBaseNode> held(menu);
        menu->addRef();
        if (c.key) {
            // The key goes to the world and not straight to the menu, so its way to the current
            // scene is tested too. The tick of 0 lets it be handled without any time passing.
            world.keyUp(c.code);
            world.tick(0);
        } else {
            EXPECT_TRUE(press(menu, "ResumeButton")) << c.name;
        }
        EXPECT_EQ(test::sceneChain(world), std::vector<std::string>{"below"}) << c.name;
        // The menu is off the stack by now, and only the reference in held keeps it there to be
        // asked for its state.
        EXPECT_EQ(test::probeState(menu), "NavBackFrom") << c.name;
        EXPECT_EQ(test::probeState(world.current()), "NavBackTo") << c.name;
    }
}

TEST_F(GameMenuSceneTest, APressOfAnotherNameGoesOn) {
    game::GGameMenuScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // False means the menu did not take the press. It must also remain the current scene, so an
    // unknown name neither closes it nor opens anything.
    EXPECT_FALSE(press(menu, "OtherButton"));
    EXPECT_EQ(world.current(), menu);
}

// Uses a probed quit scene with a button for each outcome, plus one name that the scene does not
// know.
class QuitSceneTest : public testing::Test, protected SOverlayGame {
protected:
    void SetUp() override {
        SSceneNodeDesc quit = test::probedScene("quit", {}, "GQuitScene");
        for (const char* name :
             {"NoButton", "YesButton", "ReplayButton", "MainMenuButton", "MapButton", "OtherButton"}) {
            quit.children.push_back(button(name));
        }
        world.writeScene("scenes/QuitScene.tscn", quit);
        // The replay, main menu and map buttons all lead to this file. It needs no probe, because
        // the test asks the intro scene itself for its loading mode.
        world.writeScene("scenes/IntroScene.tscn", {"GIntroScene", "intro"});
        start();
    }

    game::GQuitScene* openQuit() { return openOver<game::GQuitScene>("scenes/QuitScene.tscn"); }
};

TEST_F(QuitSceneTest, NoAndEscapeReturnToTheSceneBelowInPlaceAndEnterDoesNothing) {
    struct Case {
        const char* name;
        bool key;
    };
    for (const Case& c : {Case{"NoButton", false}, Case{"Escape", true}}) {
        game::GQuitScene* quit = openQuit();
        ASSERT_NE(quit, nullptr) << c.name;
        core::CRefHolder<scene::CBaseNode> held(quit);
        quit->addRef();
        // Both helpers return whether the input was taken, so the key and the button can share one
        // check.
        EXPECT_TRUE(c.key ? test::keyUpIn(world, quit, kEscape) : press(quit, "NoButton")) << c.name;
        EXPECT_EQ(test::sceneChain(world), std::vector<std::string>{"below"}) << c.name;
        EXPECT_EQ(test::probeState(quit), "NavBackFrom") << c.name;
        // This is where the quit scene differs from the game menu: the scene below gets
        // "NoTransTo" here, but "NavBackTo" when the menu closes.
        EXPECT_EQ(test::probeState(world.current()), "NoTransTo") << c.name;
    }
    // Both rounds above closed their scene, so the inputs that must do nothing need a new one.
    game::GQuitScene* quit = openQuit();
    ASSERT_NE(quit, nullptr);
    EXPECT_FALSE(test::keyUpIn(world, quit, kEnter));
    EXPECT_FALSE(press(quit, "OtherButton"));
    EXPECT_EQ(world.current(), quit);
}

TEST_F(QuitSceneTest, YesClosesTheDevice) {
    game::GQuitScene* quit = openQuit();
    ASSERT_NE(quit, nullptr);
    // Capturing starts before the press, so that the line logged while the device closes falls
    // within it.
    CLogCapture log;
    EXPECT_TRUE(press(quit, "YesButton"));
    EXPECT_TRUE(test::containsLine(log.lines(), "INF: closeDevice() was called"));
    EXPECT_FALSE(world.device()->run()) << "the program ends";
}

TEST_F(QuitSceneTest, TheOtherButtonsLoadThroughTheIntroSceneAndKeepTheLevel) {
    const std::pair<const char*, game::LoadingMode> cases[] = {{"ReplayButton", game::LoadLevel},
                                                               {"MainMenuButton", game::LoadMainMenu},
                                                               {"MapButton", game::LoadMap}};
    for (const auto& c : cases) {
        // Set anew in each round to a value other than 0, so that a button that reset or advanced
        // the level would be noticed at the end of the round.
        world.controller()->setLevelIndex(7);
        game::GQuitScene* quit = openQuit();
        ASSERT_NE(quit, nullptr) << c.first;
        EXPECT_TRUE(press(quit, c.first)) << c.first;
        const auto* intro = castTo<game::GIntroScene>(world.current());
        ASSERT_NE(intro, nullptr) << c.first;
        EXPECT_EQ(intro->getLoadingMode(), c.second) << c.first;
        // The mode alone says what to load next; no path is handed over with it.
        EXPECT_TRUE(intro->getLoadingTarget().empty()) << c.first;
        EXPECT_EQ(world.controller()->getLevelIndex(), 7) << c.first;
    }
}

// ContinueButton has a label with a box because the cursor test needs something to hit. The
// levelNumber node has no text in the file, so what the tests read there was put in by the scene.
class StartLevelSceneTest : public testing::Test, protected SOverlayGame {
protected:
    void SetUp() override {
        world.writeScene("scenes/StartLevelScene.tscn",
                         test::probedScene("start",
                                           {SSceneNodeDesc("BaseNode", "Scene", {},
                                                           {hittableButton("ContinueButton"),
                                                            SSceneNodeDesc("TextNode", "levelNumber"),
                                                            button("OtherButton")})},
                                           "GStartLevelScene"));
        start();
    }

    game::GStartLevelScene* openStart() {
        return openOver<game::GStartLevelScene>("scenes/StartLevelScene.tscn");
    }
};

TEST_F(StartLevelSceneTest, ItShowsTheLevelsNumberAsLoaded) {
    // The controller counts levels from 0 and the screen shows them from 1: index 0 reads "1" and
    // index 6 reads "7".
    for (const std::pair<int32_t, const char*>& c : {std::make_pair(0, "1"), std::make_pair(6, "7")}) {
        world.controller()->setLevelIndex(c.first);
        game::GStartLevelScene* start = openStart();
        ASSERT_NE(start, nullptr) << c.first;
        // Changing the index after opening must leave the screen alone. A scene that read it again
        // would show 31 in place of 1 or 7.
        world.controller()->setLevelIndex(30);
        const auto* number = castTo<scene::CTextNode>(test::findPath(start, "Scene/levelNumber"));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(test::utf8(number->getText()), c.second) << c.first;
        EXPECT_EQ(start->getDisplayedLevel(), c.first + 1) << c.first;
    }
}

TEST_F(StartLevelSceneTest, EveryPressIsTakenAndOnlyContinueGoesBack) {
    game::GStartLevelScene* start = openStart();
    ASSERT_NE(start, nullptr);
    core::CRefHolder<scene::CBaseNode> held(start);
    start->addRef();
    // Unlike the menu and the quit scene, this screen reports an unknown button as taken, and
    // Escape and Enter as well, yet stays open. A key such as 'A' is not taken.
    EXPECT_TRUE(press(start, "Scene/OtherButton"));
    EXPECT_TRUE(test::keyUpIn(world, start, kEscape));
    EXPECT_TRUE(test::keyUpIn(world, start, kEnter));
    EXPECT_FALSE(test::keyUpIn(world, start, 'A'));
    EXPECT_EQ(world.current(), start);

    CLogCapture log;
    EXPECT_TRUE(press(start, "Scene/ContinueButton"));
    EXPECT_EQ(test::sceneChain(world), std::vector<std::string>{"below"});
    EXPECT_EQ(test::probeState(start), "NavBackFrom");
    EXPECT_EQ(test::probeState(world.current()), "NavBackTo");
    // Dropped only now, because the probe state above needs the scene alive. With this reference
    // gone, the scene must be destroyed by the end of the tick, which its destructor's log line
    // shows.
    held.set(nullptr);
    world.tick(0);
    EXPECT_TRUE(test::containsLine(log.lines(), "INF: start level destruct"));
}

// The credits' and the start-level screen's button takes the focus while the cursor is over it.
TEST_F(StartLevelSceneTest, TheButtonsFocusFollowsTheCursorAtEachRun) {
    // Written here because this fixture's SetUp has only the start-level file, and the cursor
    // needs an OkButton with a label box.
    world.writeScene(
        "scenes/AuthorsScene.tscn",
        test::probedScene("authors", {SSceneNodeDesc("BaseNode", "Scene", {}, {hittableButton("OkButton")})},
                          "GAuthorsScene"));
    struct Case {
        const char* file;
        const char* button;
    };
    for (const Case& c : {Case{"scenes/StartLevelScene.tscn", "Scene/ContinueButton"},
                          Case{"scenes/AuthorsScene.tscn", "Scene/OkButton"}}) {
        // Taken as the common scene type, so that one loop can serve both screens.
        scene::CSceneNode* scene = openOver<scene::CSceneNode>(c.file);
        ASSERT_NE(scene, nullptr) << c.file;
        auto* control = castTo<scene::CControlNode>(test::findPath(scene, c.button));
        ASSERT_NE(control, nullptr) << c.file;
        const scene::CBaseNode* label = control->findChildByName(CName("label"), 1);
        struct Step {
            float dx, dy;
            bool focused;
        };
        // The offsets are measured from the label's corner, whose box is 100 by 40: (101, 5) lies
        // just past the right edge, (99, 39) just inside the far corner and (50, -2) above the
        // top. Inside and outside must keep alternating, because each step first checks that the
        // focus is still the opposite of what it is about to become.
        for (const Step& step : {Step{5, 5, true}, Step{101, 5, false}, Step{99, 39, true},
                                 Step{50, -2, false}, Step{50, 20, true}}) {
            pointAt(label, step.dx, step.dy);
            // pointAt has moved the cursor and drawn a frame by now, but neither may change the
            // focus; the tick that follows does.
            EXPECT_NE(control->isFocused(), step.focused)
                << c.file << " before the run at " << step.dx << "," << step.dy;
            world.tick(30);
            EXPECT_EQ(control->isFocused(), step.focused) << c.file << " at " << step.dx << "," << step.dy;
        }
    }
}

// Two layouts of the same scene class are written: one with OkButton under a "Scene" node, the
// other with neither of them.
class AuthorsSceneTest : public testing::Test, protected SOverlayGame {
protected:
    void SetUp() override {
        world.writeScene("scenes/AuthorsScene.tscn",
                         test::probedScene("authors",
                                           {SSceneNodeDesc("BaseNode", "Scene", {}, {button("OkButton")})},
                                           "GAuthorsScene"));
        world.writeScene("scenes/BareAuthorsScene.tscn",
                         test::probedScene("authors", {button("OtherButton")}, "GAuthorsScene"));
        start();
    }
};

TEST_F(AuthorsSceneTest, OkEscapeAndEnterGoBackWithTheSlide) {
    struct Case {
        const char* name;
        uint32_t key;
    };
    // A key of 0 marks the round that presses the button; the other two send their key through the
    // world.
    for (const Case& c : {Case{"OkButton", 0}, Case{"Escape", kEscape}, Case{"Enter", kEnter}}) {
        auto* authors = openOver<game::GAuthorsScene>("scenes/AuthorsScene.tscn");
        ASSERT_NE(authors, nullptr) << c.name;
        ASSERT_NE(authors->getOkButton(), nullptr);
        core::CRefHolder<scene::CBaseNode> held(authors);
        authors->addRef();
        if (c.key != 0) {
            world.keyUp(c.key);
            world.tick(0);
        } else {
            EXPECT_TRUE(press(authors, "Scene/OkButton")) << c.name;
        }
        EXPECT_EQ(test::sceneChain(world), std::vector<std::string>{"below"}) << c.name;
        EXPECT_EQ(test::probeState(authors), "NavBackFrom") << c.name;
        // The third way back among these overlays: the scene below gets "NavBackToSlide", where
        // the menu and the start-level screen give "NavBackTo".
        EXPECT_EQ(test::probeState(world.current()), "NavBackToSlide") << c.name;
    }
}

TEST_F(AuthorsSceneTest, WithoutSceneOnlyTheKeysLeave) {
    auto* authors = openOver<game::GAuthorsScene>("scenes/BareAuthorsScene.tscn");
    ASSERT_NE(authors, nullptr);
    EXPECT_EQ(authors->getOkButton(), nullptr);
    // The run in which the focus would follow the cursor has to get by without a button here.
    world.tick(30);
    EXPECT_FALSE(press(authors, "OtherButton"));
    EXPECT_EQ(world.current(), authors);
    // Escape must still close the scene, so a file without the button does not trap the player.
    world.keyUp(kEscape);
    world.tick(0);
    EXPECT_EQ(test::sceneChain(world), std::vector<std::string>{"below"});
}

} // namespace
