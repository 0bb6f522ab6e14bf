// The dialogue scene over a level: its lines by the dictionary, the two speakers' bubbles, the
// buttons and keys that move and close it, and its portraits.
#include "game/story/DialogScene.h"

#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/Animator.h"
#include "engine/scene/SceneNode.h"
#include "game/shell/GameController.h"
#include "tests/support/HostForms.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/ShellSupport.h"
#include "tests/support/StoryScenes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using game::GDialogScene;
using namespace tov;
using tov::core::CRefHolder;
using tov::test::CShellTestWorld;

namespace {

// One image stands for every portrait, so the tests tell portraits apart by the states the bubble
// plays and by position, and see only whether a texture was set, not which one.
std::string pngFile() {
    const test::Bytes png =
        test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGBA, 8, 4, 4, false, false, 5));
    return std::string(png.begin(), png.end());
}

// The level stays the current scene underneath while each case puts a fresh dialogue into
// m_dialog; world, level and dictionary are shared by the cases of one test.
class DialogSceneTest : public testing::Test {
protected:
    void SetUp() override {
        m_world.writeScene("scenes/DialogScene.tscn", test::dialogSceneDesc());
        m_world.writeScene("scenes/Level.tscn", test::probedScene("level"));
        // "worm" and "WORM" are both written because the two spellings are separate files where
        // file names are case-sensitive. "Hero" has no file on purpose: a portrait case below
        // counts the error line for it.
        for (const char* image : {"GG", "Hero_flower", "worm", "WORM", "boy1"}) {
            m_world.writeAsset(std::string("images/dialog/image/") + image + ".png", pngFile());
        }
        // What a name climbing out of the portrait folder would reach.
        m_world.writeAsset("images/dialog/x.png", pngFile());
        m_world.start();
        m_level = m_world.open("scenes/Level.tscn");
        ASSERT_NE(m_level, nullptr);
    }

    // Lets go of the dialogue while the world it was loaded in still stands.
    void TearDown() override { m_dialog.set(nullptr); }

    // The dialogue of key, loaded as the play scene loads it, with its lines stored under key + n
    // and the portraits, then opened over the level.
    GDialogScene* open(const std::string& key, const std::map<int, std::string>& lines,
                       const char* left = "nobody", const char* right = "nobody") {
        for (const auto& line : lines) {
            getEngineServices()->getDictionary()->setText(
                core::CString((key + std::to_string(line.first)).c_str()), test::wide(line.second));
        }
        m_dialog.set(
            castTo<GDialogScene>(m_world.controller()->getContentManager()->createContent<scene::CBaseNode>(
                core::CStringW(u"scenes/DialogScene.tscn"), true)));
        EXPECT_TRUE(m_dialog);
        // The ASSERT macros return without a value and so cannot be used in a function with a
        // result; the null is passed on for the caller to assert.
        if (!m_dialog) {
            return nullptr;
        }
        // The first line is set before the navigation and plays no bubble state, which is why the
        // start screens expected below carry no "*".
        m_dialog->startDialog(core::CString(key.c_str()));
        // The default "nobody" has no image, so no speaker state is played on a bubble and the
        // line cases see only "open".
        m_dialog->setPortraits(test::wide(left), test::wide(right));
        m_level->navigateTo(m_dialog.get(), true);
        // Two ticks carry the navigation through; after them the level is no longer the current
        // scene, which screen() relies on.
        m_world.tick(0);
        m_world.tick(0);
        return m_dialog.get();
    }

    scene::CBaseNode* part(const char* path) const { return test::findPath(m_dialog.get(), path); }

    // What the bubbles show: "L[text]" and "R[text]" for each visible one, "*" when it played
    // "open" last, then "#" + the line counter, and " closed" once the level is back.
    std::string screen() const {
        // For example, after "next" from "Hello" to "Hi" the left bubble is hidden and the right
        // one has played "open", giving "R[Hi]* #2".
        std::string shown;
        for (const char* side : {"left", "right"}) {
            const scene::CBaseNode* bubble = part((std::string("Scene/bubble_") + side).c_str());
            if (bubble->isVisible()) {
                shown += std::string(side[0] == 'l' ? "L[" : "R[") + test::textAt(bubble, "text") + "]" +
                         (test::currentState(bubble) == "open" ? "*" : "") + " ";
            }
        }
        shown += "#" + std::to_string(m_dialog->getLineCounter());
        // Closing leaves the last bubble as it was, while the counter has already moved on to the
        // missing line: "R[Hi]* #3 closed" after a dialogue of two lines.
        if (m_world.current() == m_level) {
            shown += " closed";
        }
        return shown;
    }

    bool press(const char* control) { return test::notifyPress(m_world, m_dialog.get(), part(control)); }

    CShellTestWorld m_world;
    scene::CSceneNode* m_level = nullptr;
    CRefHolder<GDialogScene> m_dialog;
};

TEST_F(DialogSceneTest, LinesGoFromSpeakerToSpeakerUntilOneIsMissing) {
    struct Step {
        // "next", "back", "skip", "esc" or "enter".
        const char* action;
        // The result of screen() after the action. An action of "" does nothing, so its screen is
        // that of the start.
        const char* screen;
    };
    struct Case {
        const char* name;
        std::map<int, std::string> lines;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"two lines",
         {{1, "Hello"}, {2, "Hi"}},
         {{"", "L[Hello] #1"}, {"next", "R[Hi]* #2"}, {"next", "R[Hi]* #3 closed"}}},
        {"the left speaker silent first",
         {{1, ""}, {2, "Hi"}, {3, "Bye"}},
         {{"", "R[Hi] #2"}, {"next", "L[Bye]* #3"}}},
        {"the right speaker silent", {{1, "A"}, {2, ""}, {3, "C"}}, {{"", "L[A] #1"}, {"next", "L[C]* #3"}}},
        {"back from the first line",
         {{1, "A"}, {2, "B"}},
         {{"", "L[A] #1"}, {"back", "L[A] #0"}, {"back", "L[A] #0"}, {"next", "L[A]* #1"}}},
        {"back onto an empty line 0",
         {{0, ""}, {1, "A"}, {2, "B"}},
         {{"next", "R[B]* #2"},
          {"back", "L[A]* #1"},
          {"back", "L[A]* #0"},
          {"back", "L[A]* #0"},
          {"next", "L[A]* #1"}}},
        {"back over a silent line",
         {{1, ""}, {2, "B"}},
         {{"", "R[B] #2"}, {"back", "R[B] #0"}, {"next", "R[B]* #2"}}},
        {"skip", {{1, "A"}, {2, "B"}}, {{"skip", "L[A] #1 closed"}}},
        {"escape", {{1, "A"}, {2, "B"}}, {{"enter", "L[A] #1"}, {"esc", "L[A] #1 closed"}}},
        {"no lines at all", {}, {{"", "L[%%KEY1%] #1"}, {"next", "L[%%KEY1%] #2 closed"}}},
    };
    int round = 0;
    for (const Case& c : cases) {
        // A key of its own for each case keeps the lines stored by earlier ones out; with a shared
        // key the case without lines would find the first case's "Hello".
        const std::string key = "Dialog" + std::to_string(round++) + "_";
        ASSERT_NE(open(key, c.lines), nullptr) << c.name;
        for (const Step& step : c.steps) {
            const std::string action = step.action;
            if (action == "next") {
                EXPECT_TRUE(press("NextButton")) << c.name;
            } else if (action == "back") {
                EXPECT_TRUE(press("BackButton")) << c.name;
            } else if (action == "skip") {
                EXPECT_TRUE(press("SkipButton")) << c.name;
            } else if (action == "esc") {
                EXPECT_TRUE(test::keyUpIn(m_world, m_dialog.get(), 27)) << c.name;
            } else if (action == "enter") {
                EXPECT_FALSE(test::keyUpIn(m_world, m_dialog.get(), 13)) << c.name;
            }
            std::string expected = step.screen;
            // The key is known only here, so the table holds "%KEY" in its place. In the ninth
            // case "L[%%KEY1%] #1" becomes "L[%Dialog8_1%] #1", the dictionary's answer for a text
            // it does not hold.
            const size_t marker = expected.find("%KEY");
            if (marker != std::string::npos) {
                expected.replace(marker, 4, key);
            }
            EXPECT_EQ(screen(), expected) << c.name << " after " << (action.empty() ? "the start" : action);
        }
        // A dialogue that closed itself must have gone back by navigation, which the states played
        // on both scenes show. One still open is sent back here, since the next case opens from
        // the level.
        if (m_world.current() == m_level) {
            EXPECT_EQ(test::probeState(m_dialog.get()), "NavBackFrom") << c.name;
            EXPECT_EQ(test::probeState(m_level), "NavBackTo") << c.name;
        } else {
            m_dialog->navigateBack(0);
            m_world.tick(0);
            m_world.tick(0);
        }
        ASSERT_EQ(m_world.current(), m_level) << c.name;
    }
}

TEST_F(DialogSceneTest, PortraitsComeFromTheirFolderAndTakeTheirPlaces) {
    struct Case {
        const char* left;
        const char* right;
        // The states the left bubble played, in order.
        std::vector<std::string> leftStates;
        bool leftShown;
        core::CVector3d leftPosition;
        bool rightShown;
        core::CVector3d rightPosition;
        size_t errors;
    };
    // The position a sprite keeps when nothing places it: a side without a loaded image, but also
    // "GG" and "Hero_flower", which are shown without being moved.
    const core::CVector3d asFiled(1, 2, 3);
    // The test for "hero" minds case: "little hero" turns into "GG", while "Hero_flower" and
    // "Hero" keep their names. "../x" is refused on each side although images/dialog/x.png exists,
    // hence two errors; "nobody" on both sides is one missing file, named once.
    const Case cases[] = {
        {"little hero", "WORM", {"GG"}, true, asFiled, true, {883, 180, 1}, 0},
        {"Hero_flower", "boy1", {"Hero_flower", "Hero"}, true, asFiled, true, {800, 110, 1}, 0},
        // A portrait file that is not there is named once by the content manager.
        {"Hero", "worm", {}, false, asFiled, true, {883, 180, 1}, 1},
        {"../x", "../x", {}, false, asFiled, false, asFiled, 2},
        {"nobody", "nobody", {}, false, asFiled, false, asFiled, 1},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.left) + " / " + c.right;
        // A new dialogue for each case, so no texture, position or state is left from the one
        // before. It is never navigated to: portraits can be set before the dialogue opens.
        m_dialog.set(
            castTo<GDialogScene>(m_world.controller()->getContentManager()->createContent<scene::CBaseNode>(
                core::CStringW(u"scenes/DialogScene.tscn"), true)));
        ASSERT_TRUE(m_dialog) << name;
        size_t errors = 0;
        {
            // The capture spans setPortraits alone, so lines logged while loading the scene are
            // not counted.
            test::CLogCapture capture;
            m_dialog->setPortraits(test::wide(c.left), test::wide(c.right));
            for (const std::string& line : capture.lines()) {
                errors += line.rfind("ERR: ", 0) == 0 ? 1 : 0;
            }
        }
        // The speaker states played, the one played last at the end.
        const scene::CBaseNode* bubble = part("Scene/bubble_left");
        std::vector<std::string> played;
        // Each state has its own animator, which still names its state after another one has
        // played. The current state is held back and appended last: for "Hero_flower" the loop
        // adds "Hero_flower", then "Hero" follows. With more than two played, the earlier ones
        // would come in this list's order, not in the order of play.
        for (const char* state : {"GG", "Hero_flower", "Hero"}) {
            const scene::CAnimator* animator = bubble->getStateAnimator(core::CName(state));
            if (!animator->getPlayingState().empty() && test::currentState(bubble) != state) {
                played.push_back(state);
            }
        }
        if (!test::currentState(bubble).empty()) {
            played.push_back(test::currentState(bubble));
        }
        const auto* left = castTo<scene::CSpriteNode>(part("Scene/pers_left"));
        const auto* right = castTo<scene::CSpriteNode>(part("Scene/pers_right"));
        EXPECT_EQ(left->getAtlasTexture() != nullptr, c.leftShown) << name;
        EXPECT_EQ(right->getAtlasTexture() != nullptr, c.rightShown) << name;
        EXPECT_EQ(left->getPosition(), c.leftPosition) << name;
        EXPECT_EQ(right->getPosition(), c.rightPosition) << name;
        EXPECT_EQ(played, c.leftStates) << name;
        EXPECT_EQ(errors, c.errors) << name;
    }
}

// Needs no world: the scene is built directly, without parent or scene manager, and its table is
// filled by the constructor.
TEST(DialogSceneTableTest, ACloneHasItsOwnPortraitTable) {
    CRefHolder<GDialogScene> scene(new GDialogScene(content::CCreationParams(), nullptr, nullptr));
    // Asserted rather than expected, because entries 5 and 37, the last, are read next.
    ASSERT_EQ(scene->getPortraitNames().size(), 38u);
    ASSERT_EQ(scene->getPortraitPositions().size(), 38u);
    EXPECT_EQ(test::utf8(scene->getPortraitNames()[5]), "17_uncle");
    EXPECT_EQ(scene->getPortraitPositions()[5], core::CVector3d(779, 110, 1));
    EXPECT_EQ(test::utf8(scene->getPortraitNames()[37]), "worker");
    EXPECT_EQ(scene->getPortraitPositions()[37], core::CVector3d(894, 209, 1));
    // Puts the original into a dialogue, so that the zero counter and empty key below show that a
    // clone starts without one.
    scene->startDialog("NoSuchDialog");
    CRefHolder<GDialogScene> copy(castTo<GDialogScene>(scene->clone(nullptr, nullptr)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getPortraitNames().size(), 38u);
    EXPECT_EQ(copy->getLineCounter(), 0u);
    EXPECT_TRUE(copy->getDialogKey().empty());
}

} // namespace
