// The options: the profiles' values on entry, the volume sliders and their bars, the switches and
// what each stores and applies, the fullscreen switch on a low desktop, and the way back.
#include "game/shell/OptionsScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/gui/ButtonNode.h"
#include "engine/gui/SliderNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DisplayModeList.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/shell/GameController.h"
#include "game/shell/MainMenuScene.h"
#include "tests/support/HostForms.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using game::GOptionsScene;
using namespace tov;
using tov::core::CName;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;

namespace {

constexpr uint32_t kEscape = 27;
constexpr uint32_t kEnter = 13;

// Without a template name the property is left out altogether, as for "BackButton" and
// "OtherButton".
SSceneNodeDesc control(const char* type, const char* name, const char* templateName = nullptr) {
    SSceneNodeDesc node(type, name);
    if (templateName != nullptr) {
        node.properties.push_back({"string", "TemplateName", templateName});
    }
    return node;
}

// The switch templates with their child "g" and the sliders' template with its bar "Bg1".
SSceneNodeDesc templates() {
    // The bar is 300 wide here, while the tests expect 365 at full volume, so a bar that the scene
    // left alone cannot pass for one it has set.
    return {"TemplateCollectionNode",
            "templates",
            {},
            {{"ControlNode", "OnOffBlueButton", {}, {{"BaseNode", "g"}}},
             {"ControlNode", "OnOffRedButton", {}, {{"BaseNode", "g"}}},
             {"ControlNode", "Volume", {}, {{"BaseNode", "Bg1", {{"vector3d", "Bounds", "300,12,0"}}}}}}};
}

SSceneNodeDesc optionsScene() {
    // The switches all start with the red template, whatever the profile says; the tests without a
    // player rely on this look. "OtherButton" is there as a control that the options do not
    // handle.
    return test::probedScene(
        "options",
        {{"BaseNode",
          "Scene",
          {},
          {control("SliderNode", "SoundSlider", "Volume"), control("SliderNode", "MusicSlider", "Volume"),
           control("ButtonNode", "FullscreenButton", "OnOffRedButton"),
           control("ButtonNode", "CursorButton", "OnOffRedButton"),
           control("ButtonNode", "TutorialButton", "OnOffRedButton"), control("ButtonNode", "BackButton"),
           control("ButtonNode", "OtherButton")}}},
        "GOptionsScene");
}

std::string pngFile() {
    const test::Bytes png =
        test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGBA, 8, 4, 4, false, false, 5));
    // Built from the iterators, so the zero bytes inside the PNG do not cut the string short.
    return std::string(png.begin(), png.end());
}

class OptionsSceneTest : public testing::Test {
protected:
    // Writes the files before start(). "Below" is the usual scene under the options,
    // "ChoiceLevelScene" and "OldMenu" serve the test of leaving, and the error scene is what a
    // low desktop opens.
    OptionsSceneTest() {
        world.writeScene("scenes/Templates.tscn", templates());
        world.writeScene("scenes/OptionsScene.tscn", optionsScene());
        world.writeScene("scenes/Below.tscn", test::probedScene("below"));
        world.writeScene("scenes/ChoiceLevelScene.tscn", test::probedScene("menu", {}, "GChoiceLevelScene"));
        world.writeScene("scenes/OldMenu.tscn", test::probedScene("old menu"));
        world.writeScene("scenes/ScreenErrorScene.tscn", test::probedScene("error"));
        world.writeAsset("levels/common/cursor.png", pngFile());
    }

    // Starts the game, with an active player unless there is none, gives the scene manager the
    // templates and opens the options over "below".
    void start(bool player = true) {
        world.start();
        // A failed ASSERT in world.start() only leaves that function, so it is checked for again
        // before the world is used.
        ASSERT_FALSE(HasFatalFailure());
        if (player) {
            world.addPlayers({"Ann"}, 0);
        }
        // The holder takes over the reference that came with the creation and gives it back when
        // start() ends.
        core::CRefHolder<scene::CTemplateCollectionNode> collection(
            world.controller()->getContentManager()->createContent<scene::CTemplateCollectionNode>(
                core::CStringW(u"scenes/Templates.tscn"), true));
        ASSERT_TRUE(collection);
        // Has to come before reopen(), because the options' sliders and switches name templates
        // from this collection.
        world.manager()->setTemplateCollection(collection.get());
        world.open("scenes/Below.tscn");
        reopen();
    }
    // The options opened again over the current scene.
    void reopen() {
        // Each call builds and enters a new options scene, so pointers to the former scene's
        // controls must not be used afterwards.
        options = castTo<GOptionsScene>(world.openOver("scenes/OptionsScene.tscn"));
        ASSERT_NE(options, nullptr);
    }

    CProfile* player() const { return world.profiles()->getActiveProfile(); }
    CProfile* common() const { return world.profiles()->getCommonProfile(); }
    // Returns whether the scene took the press. Only names below "Scene" can be given.
    bool press(const char* name) {
        return test::notifyPress(world, options, test::findPath(options, std::string("Scene/") + name));
    }
    // The slider moved to value, as a drag step tells the scene; whether the scene took it.
    bool slide(scene::CSliderNode* slider, float value) {
        // The event carries just the slider and no value, so the value has to be set before the
        // scene is told.
        slider->setValue(value);
        return test::offerToScene(world, options, new CEventSceneNotifyValueChanged(slider));
    }
    static float barWidth(const scene::CSliderNode* slider) {
        // The bar belongs to the slider's template, not to the scene's own children, so the slider
        // must have taken its template.
        return test::findPath(slider->getTemplateRoot(), "Bg1")->getBoundsRef().x;
    }
    // Whether the switch shows on, checked against its child "g".
    static bool showsOn(const scene::CButtonNode* button) {
        const bool on = GOptionsScene::isSwitchOn(button);
        const scene::CBaseNode* g = test::findPath(button->getTemplateRoot(), "g");
        EXPECT_NE(g, nullptr);
        // The null test repeats here because an EXPECT does not stop the function.
        EXPECT_EQ(g != nullptr && g->isVisible(), on) << "the child g follows the template";
        return on;
    }
    // Tells whether anything has been saved at all.
    bool userFileExists() { return std::filesystem::exists(world.game().userDataFolder() + "/profile.dat"); }
    host::CFakeWindowSystem& windows() { return world.game().devices().windows(); }

    CShellTestWorld world;
    GOptionsScene* options = nullptr;
};

TEST_F(OptionsSceneTest, EachEntryShowsTheProfilesValues) {
    struct Case {
        float sound, music;
        bool cursor, tutorial, fullscreen;
        float soundBar, musicBar;
    };
    // The bar is 365 wide at volume 100, so 50 gives 182.5 and 20 gives 73. The sound values
    // differ from row to row and therefore serve as the label of a failed check.
    const Case cases[] = {
        {50, 20, false, true, true, 182.5f, 73.0f},
        {0, 100, true, false, false, 0.0f, 365.0f},
        {100, 0, false, false, true, 365.0f, 0.0f},
    };
    start();
    for (const Case& c : cases) {
        player()->setFloat("SoundVolume", c.sound);
        player()->setFloat("MusicVolume", c.music);
        player()->setBool("WindowsCursor", c.cursor);
        player()->setBool("TutorialActive", c.tutorial);
        common()->setBool("FullScreen", c.fullscreen);
        // The values were changed behind the options' back, so the scene is left and opened again
        // to read them on entry.
        world.open("scenes/Below.tscn");
        reopen();
        EXPECT_FLOAT_EQ(options->getSoundSlider()->getValue(), c.sound) << c.sound;
        EXPECT_FLOAT_EQ(options->getMusicSlider()->getValue(), c.music) << c.sound;
        EXPECT_FLOAT_EQ(barWidth(options->getSoundSlider()), c.soundBar) << c.sound;
        EXPECT_FLOAT_EQ(barWidth(options->getMusicSlider()), c.musicBar) << c.sound;
        EXPECT_EQ(showsOn(options->getCursorButton()), c.cursor) << c.sound;
        EXPECT_EQ(showsOn(options->getTutorialButton()), c.tutorial) << c.sound;
        EXPECT_EQ(showsOn(options->getFullscreenButton()), c.fullscreen) << c.sound;
    }
}

TEST_F(OptionsSceneTest, EverySliderStepIsStoredSavedAndApplied) {
    start();
    audio::CSoundManager* sounds = world.sounds();
    // False means that the scene does its work and still lets the event go on.
    EXPECT_FALSE(slide(options->getSoundSlider(), 30));
    EXPECT_FLOAT_EQ(barWidth(options->getSoundSlider()), 109.5f);
    EXPECT_FLOAT_EQ(player()->getFloat("SoundVolume"), 30);
    EXPECT_FLOAT_EQ(world.savedProfiles()->getProfile(0)->getFloat("SoundVolume"), 30) << "saved at once";
    // The sound slider drives groups 0, 2 and 3, with the volume as a fraction: 30 becomes 0.3.
    // Group 1 belongs to the music and keeps its 0.5.
    for (int32_t group : {0, 2, 3}) {
        EXPECT_FLOAT_EQ(sounds->getGroupSettings(group).volume, 0.3f) << group;
    }
    EXPECT_FLOAT_EQ(sounds->getGroupSettings(1).volume, 0.5f);

    // A drag's next step writes again; the music slider drives group 1.
    slide(options->getSoundSlider(), 35);
    // The saved profile must already hold the second step, so saving cannot wait for the end of a
    // drag.
    EXPECT_FLOAT_EQ(world.savedProfiles()->getProfile(0)->getFloat("SoundVolume"), 35);
    slide(options->getMusicSlider(), 80);
    EXPECT_FLOAT_EQ(barWidth(options->getMusicSlider()), 292.0f);
    EXPECT_FLOAT_EQ(world.savedProfiles()->getProfile(0)->getFloat("MusicVolume"), 80);
    EXPECT_FLOAT_EQ(sounds->getGroupSettings(1).volume, 0.8f);
    // The music step has left the sound groups at the 35 set before.
    EXPECT_FLOAT_EQ(sounds->getGroupSettings(0).volume, 0.35f);
}

TEST_F(OptionsSceneTest, APressOnTheSoundSliderPlaysASample) {
    start();
    // The sample has to be known to the sounds before the press, or there would be nothing to
    // play.
    world.addCues({{"Resource", 0}});
    EXPECT_TRUE(press("SoundSlider"));
    EXPECT_TRUE(world.isPlaying("Resource"));
    // The counterpart to the press above: a button that the options do not know is not taken.
    EXPECT_FALSE(press("OtherButton"));
}

TEST_F(OptionsSceneTest, TheCursorSwitchTurnsOverSavesAndAppliesEachTime) {
    start();
    const host::HostCursor gameCursor = windows().getShownCursor();
    host::SPoint hotSpot;
    // Only the success matters at this point: it shows that the game's own image is the cursor,
    // since a new player has the switch off.
    ASSERT_TRUE(windows().getCursorHotSpot(gameCursor, hotSpot)) << "the game's image at start";

    EXPECT_FALSE(press("CursorButton")) << "the switch's press goes on";
    EXPECT_TRUE(showsOn(options->getCursorButton()));
    EXPECT_TRUE(world.savedProfiles()->getProfile(0)->getBool("WindowsCursor"));
    // The new cursor must be in effect at once, without leaving the options.
    EXPECT_EQ(windows().getShownCursor(), windows().getStandardArrow());

    press("CursorButton");
    EXPECT_FALSE(showsOn(options->getCursorButton()));
    EXPECT_FALSE(player()->getBool("WindowsCursor"));
    EXPECT_FALSE(world.savedProfiles()->getProfile(0)->getBool("WindowsCursor")) << "the second save";
    // The shown cursor is looked up afresh and known by its hot spot, so the test does not require
    // the same handle as at the start.
    ASSERT_TRUE(windows().getCursorHotSpot(windows().getShownCursor(), hotSpot)) << "the game's image again";
    EXPECT_EQ(hotSpot.x, 2);
}

TEST_F(OptionsSceneTest, TheTutorialSwitchTurnsOverAndSaves) {
    start();
    ASSERT_TRUE(showsOn(options->getTutorialButton()));
    // A new player has the tutorial on, so the first press turns it off and the second on again;
    // each state must reach the saved profile.
    for (bool expected : {false, true}) {
        EXPECT_FALSE(press("TutorialButton"));
        EXPECT_EQ(showsOn(options->getTutorialButton()), expected);
        EXPECT_EQ(world.savedProfiles()->getProfile(0)->getBool("TutorialActive"), expected);
    }
}

TEST_F(OptionsSceneTest, OnALowDesktopTheFullscreenSwitchOpensTheErrorEveryTime) {
    start();
    // A desktop of 1280 x 800 is too low for the switch. The mode is set after the start, so the
    // options have to look at it when the button is pressed.
    world.device()->getDisplayModeList()->setDesktopMode(video::SVideoMode{1280, 800, 32});
    // The count of window modes applied so far; it must be the same after both rounds.
    const size_t drivers = world.game().videoParams.size();
    // The second round shows that the error is no one-time message and that the way back leaves
    // the switch usable.
    for (int round = 0; round < 2; ++round) {
        core::CRefHolder<scene::CBaseNode> held(options);
        // The holder takes over a reference without adding one, so this call supplies the one it
        // gives back at the end of the round.
        options->addRef();
        EXPECT_FALSE(press("FullscreenButton")) << round;
        EXPECT_EQ(test::sceneChain(world), (std::vector<std::string>{"error", "options", "below"})) << round;
        EXPECT_EQ(test::probeState(options), "NoTransTo") << round;
        EXPECT_EQ(test::probeState(world.current()), "NavTo") << round;
        // The setting stays on, in the profile and on the button: the press must not turn the
        // switch over before the desktop has been checked.
        EXPECT_TRUE(common()->getBool("FullScreen")) << round;
        EXPECT_TRUE(showsOn(options->getFullscreenButton())) << round;
        world.current()->navigateBack(0);
        // The return needs these ticks before the options are current again.
        world.tick(0);
        world.tick(0);
        ASSERT_EQ(world.current(), options) << round;
    }
    EXPECT_EQ(world.game().videoParams.size(), drivers) << "no window mode applied";
}

TEST_F(OptionsSceneTest, OnAHighDesktopTheFullscreenSwitchTurnsOverSavesAndAppliesTheWindowMode) {
    start();
    struct Step {
        bool fullscreen;
        int32_t width, height;
    };
    // Full screen is on at the start, so the first press leads to the 1024 x 768 window and the
    // second back to full screen at 1920 x 1080.
    for (const Step& step : {Step{false, 1024, 768}, Step{true, 1920, 1080}}) {
        EXPECT_FALSE(press("FullscreenButton")) << step.fullscreen;
        EXPECT_EQ(world.current(), options);
        EXPECT_EQ(showsOn(options->getFullscreenButton()), step.fullscreen);
        EXPECT_EQ(world.savedProfiles()->getCommonProfile()->getBool("FullScreen"), step.fullscreen);
        // The last entry is the mode applied by this press.
        const video::SVideoParams& applied = world.game().videoParams.back();
        EXPECT_EQ(applied.fullscreen, step.fullscreen);
        EXPECT_EQ(applied.windowSize.width, step.width) << step.fullscreen;
        EXPECT_EQ(applied.windowSize.height, step.height) << step.fullscreen;
    }
}

TEST_F(OptionsSceneTest, WithoutAnActivePlayerThePlayersOptionsWriteNothing) {
    start(false);
    // Checked beforehand, so that a missing file at the end proves that no press or slide has
    // saved anything.
    ASSERT_FALSE(userFileExists());
    EXPECT_FLOAT_EQ(options->getSoundSlider()->getValue(), 50) << "the file's look";
    EXPECT_EQ(options->getCursorButton()->getTemplateName(), CName("OnOffRedButton")) << "the file's look";
    EXPECT_TRUE(test::findPath(options->getCursorButton()->getTemplateRoot(), "g")->isVisible())
        << "the file's look";
    slide(options->getSoundSlider(), 10);
    // The bar is part of the display and needs no player: 365 * 10 / 100 = 36.5.
    EXPECT_FLOAT_EQ(barWidth(options->getSoundSlider()), 36.5f) << "the bar still follows";
    press("CursorButton");
    press("TutorialButton");
    EXPECT_FALSE(userFileExists());
    // The options do not create a player of their own to hold the values.
    EXPECT_EQ(world.profiles()->getProfileCount(), 0u);
}

TEST_F(OptionsSceneTest, LeavingSlidesBackOnlyToTheOlderMainMenu) {
    start();
    // The class is named in the call because the file holds a plain probed scene. The holder keeps
    // the menu alive through all cases.
    core::CRefHolder<game::GMainMenuScene> oldMenu =
        test::buildUnregistered<game::GMainMenuScene>(world, "scenes/OldMenu.tscn");
    ASSERT_TRUE(oldMenu);
    struct Case {
        const char* below;
        const char* how;
        const char* leaving;
        const char* entering;
    };
    // What lies below decides the transition, not the way of leaving: key and button give the same
    // states. Only the GMainMenuScene slides; the level choice named "menu" does not.
    const Case cases[] = {
        {"below", "Escape", "NavBackFrom", "NavBackTo"},
        {"menu", "Escape", "NavBackFrom", "NavBackTo"},
        {"menu", "Enter", "NavBackFrom", "NavBackTo"},
        {"menu", "BackButton", "NavBackFrom", "NavBackTo"},
        {"old menu", "Escape", "NavBackFromSlide", "NavBackToSlide"},
        {"old menu", "BackButton", "NavBackFromSlide", "NavBackToSlide"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.below) + ", " + c.how;
        if (std::string(c.below) == "old menu") {
            // The case before may have ended with this menu current, in which case there is
            // nothing to switch to.
            if (world.current() != oldMenu.get()) {
                world.manager()->switchToScene(oldMenu.get());
            }
            // Lets the switch or the return from the former case finish before the options open.
            world.tick(0);
            world.tick(0);
        } else {
            world.open(std::string(c.below) == "below" ? "scenes/Below.tscn"
                                                       : "scenes/ChoiceLevelScene.tscn");
        }
        ASSERT_EQ(test::nameOf(world.current()), c.below) << name;
        reopen();
        core::CRefHolder<scene::CBaseNode> held(options);
        // Leaving may drop the scene's last other reference; this one, given back by the holder,
        // keeps the options alive so that their state can be read below.
        options->addRef();
        if (std::string(c.how) == "BackButton") {
            EXPECT_TRUE(press("BackButton")) << name;
        } else {
            // Unlike the switches' presses, leaving is taken by the scene, so the answer is true
            // for both keys and for the button.
            EXPECT_TRUE(test::keyUpIn(world, options, std::string(c.how) == "Escape" ? kEscape : kEnter))
                << name;
        }
        // The front of the chain is the current scene, so the options must already be gone when
        // the call returns.
        EXPECT_EQ(test::sceneChain(world).front(), c.below) << name;
        EXPECT_EQ(test::probeState(options), c.leaving) << name;
        EXPECT_EQ(test::probeState(world.current()), c.entering) << name;
    }
}

} // namespace
