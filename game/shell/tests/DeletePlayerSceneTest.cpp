// The question before a player is deleted: what "YesButton" deletes and saves, what "NoButton"
// and Escape leave, and the focus that follows the pointer.
#include "game/shell/DeletePlayerScene.h"

#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/CursorControl.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/GameController.h"
#include "tests/support/HostForms.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using game::GDeletePlayerScene;
using namespace tov;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;
using tov::test::SSceneProperty;

namespace {

using Names = std::vector<std::string>;

// A button with a part the pointer can hit, 100 x 40 at position.
SSceneNodeDesc button(const char* name, const char* position) {
    return SSceneNodeDesc("ButtonNode", name,
                          {{"vector3d", "Position", position}, {"vector3d", "Bounds", "100,40,0"}},
                          {SSceneNodeDesc("TextNode", "hit", {{"vector3d", "Bounds", "100,40,0"}})});
}

// Each test starts with a new fixture: Ann, Bob and Cid at indexes 0 to 2, Ann active. Bob's save
// is "s123" and Cid's "s124", so a test can delete one player's files and see whether the other's
// survive.
class DeletePlayerSceneTest : public testing::Test {
protected:
    void SetUp() override {
        world.writeScene("scenes/Start.tscn", test::probedScene("start"));
        world.writeScene("scenes/DeletePlayerScene.tscn",
                         {"GDeletePlayerScene",
                          "delete",
                          {},
                          {{"SceneNode",
                            "Scene",
                            {},
                            {button("YesButton", "100,100,0"), button("NoButton", "300,100,0"),
                             SSceneNodeDesc("TextNode", "question", {{"stringw", "Text", "Delete?"}})}}}});
        world.writeStrings({{"DeletePlayer_Question", "Delete #p and all of their progress?"}});
        world.start();
        // A fatal failure inside world.start() returns from that function alone; without this
        // check the set-up would go on with a world that did not start.
        ASSERT_FALSE(HasFatalFailure());
        world.addPlayers({"Ann", "Bob", "Cid"}, 0);
        world.profiles()->getProfile(1)->setString("SavedFileName", "s123");
        world.profiles()->getProfile(2)->setString("SavedFileName", "s124");
        // Each save has a second file under the same name with a leading underscore, and both must
        // go with the player.
        for (const char* file : {"s123", "_s123", "s124", "_s124"}) {
            writeUserFile(file);
        }
        ASSERT_NE(world.open("scenes/Start.tscn"), nullptr);
    }

    void writeUserFile(const std::string& name) {
        std::filesystem::create_directories(world.game().userDataFolder());
        std::ofstream(world.game().userDataFolder() + "/" + name) << "save";
    }
    bool userFileExists(const std::string& name) const {
        return std::filesystem::exists(const_cast<CShellTestWorld&>(world).game().userDataFolder() + "/" +
                                       name);
    }

    // The question opened over the start scene for the player at index.
    void ask(int32_t index) {
        scene::CBaseNode* root = world.controller()->getContentManager()->createContent<scene::CBaseNode>(
            core::CStringW(u"scenes/DeletePlayerScene.tscn"), true);
        // The cast checks that the scene file built the class under test. ASSERT_NE ends ask() on
        // failure but not the calling test.
        question = castTo<GDeletePlayerScene>(root);
        ASSERT_NE(question, nullptr);
        // The index goes in before the navigation, because the text read right after the entry
        // already names the player.
        question->setPlayerIndex(index);
        EXPECT_TRUE(world.current()->navigateTo(question, true));
        // Gives up the reference that createContent returned. From here question is a bare
        // pointer, good for as long as the scene manager keeps the scene.
        root->release();
        // Two ticks of zero time finish the navigation without any time passing for the scenes.
        world.tick(0);
        world.tick(0);
        ASSERT_EQ(world.current(), question);
    }
    void press(const char* name) { world.press(test::findPath(question, std::string("Scene/") + name)); }
    // Back at the start scene, which played "NoTransTo".
    void expectBack() {
        EXPECT_EQ(test::nameOf(world.current()), "start");
        EXPECT_EQ(test::probeState(world.current()), "NoTransTo");
    }
    // Reads the names back from the saved profiles, not from the live manager, so a deletion that
    // was never saved shows up here. The list is empty when nothing has been saved.
    Names savedNames() const {
        Names names;
        core::CRefHolder<CProfileManager> saved = world.savedProfiles();
        for (uint32_t i = 0; i < saved->getProfileCount(); ++i) {
            names.push_back(test::utf8(saved->getProfile(i)->getName()));
        }
        return names;
    }

    CShellTestWorld world;
    GDeletePlayerScene* question = nullptr;
};

// The question names the player it deletes, as typed: a name with "%" in it shows as it is.
TEST_F(DeletePlayerSceneTest, TheQuestionNamesThePlayer) {
    // The name replaces "#p" in the question. Were the result used as a format string, "%d" would
    // be read as a placeholder and the text would change.
    world.profiles()->getProfile(2)->setName(core::CStringW(u"C%d%"));
    struct Case {
        int32_t index;
        const char* shown;
    };
    // Index 7 lies beyond the three players, so the string from the table is not used and the
    // scene file's own "Delete?" stays.
    const Case cases[] = {{0, "Delete Ann and all of their progress?"},
                          {1, "Delete Bob and all of their progress?"},
                          {2, "Delete C%d% and all of their progress?"},
                          {7, "Delete?"}};
    for (const Case& c : cases) {
        ask(c.index);
        auto* text = castTo<scene::CTextNode>(test::findPath(question, "Scene/question"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(test::utf8(text->getDisplayText()), c.shown) << c.index;
        // Goes back to the start scene, so the next ask() opens a new question from there with all
        // three players still present.
        press("NoButton");
        world.tick(0);
        world.tick(0);
    }
}

TEST_F(DeletePlayerSceneTest, DeletingAnyPlayerLeavesNoneActiveAndSavesSo) {
    struct Case {
        int32_t index;
        Names left;
    };
    // The active player, then one that is not active.
    const Case cases[] = {{0, {"Bob", "Cid"}}, {1, {"Bob"}}};
    // The rounds build on each other. Deleting index 0 removes Ann and leaves Bob and Cid; index 1
    // is then Cid, which leaves Bob.
    for (const Case& c : cases) {
        ask(c.index);
        press("YesButton");
        expectBack();
        EXPECT_EQ(world.playerNames(), c.left) << c.index;
        EXPECT_EQ(world.activePlayer(), "") << c.index;
        EXPECT_EQ(savedNames(), c.left) << c.index;
        EXPECT_EQ(world.savedProfiles()->getActiveProfile(), nullptr) << c.index << ": none marked active";
        // The deletion left no active player. Making Bob active again lets the second round delete
        // Cid, a player who is not active, and still show that the active mark goes.
        world.profiles()->setActiveProfile(0);
    }
}

TEST_F(DeletePlayerSceneTest, APlayersSaveFilesGoWithIt) {
    // Index 1 is Bob, whose "SavedFileName" is "s123"; the files of Cid must stay.
    ask(1);
    press("YesButton");
    EXPECT_FALSE(userFileExists("s123"));
    EXPECT_FALSE(userFileExists("_s123"));
    EXPECT_TRUE(userFileExists("s124"));
    EXPECT_TRUE(userFileExists("_s124"));
}

TEST_F(DeletePlayerSceneTest, NoAndEscapeOnlyGoBack) {
    // Both ways run in one world, so a deletion by the first would also show in the names checked
    // after the second.
    for (const char* way : {"NoButton", "Escape"}) {
        ask(1);
        if (std::string(way) == "Escape") {
            // Escape acts on the release of the key, and the tick lets the scene answer it. The
            // button needs no tick after its press.
            world.keyUp(27);
            world.tick(0);
        } else {
            press(way);
        }
        expectBack();
        EXPECT_EQ(world.playerNames(), (Names{"Ann", "Bob", "Cid"})) << way;
        EXPECT_EQ(world.activePlayer(), "Ann") << way;
        EXPECT_EQ(savedNames(), Names{}) << way << ": nothing saved";
        EXPECT_TRUE(userFileExists("s123")) << way;
    }
    // Enter is no shortcut for either button: after its key-up the question is still the current
    // scene.
    ask(1);
    world.keyUp(13);
    world.tick(0);
    EXPECT_EQ(world.current(), question) << "Enter does nothing";
}

TEST_F(DeletePlayerSceneTest, AnIndexOutOfRangeDeletesNothingButSaves) {
    // Three players make 0 to 2 the valid indexes, so 3 is the first beyond the end and -1 the
    // first below. The scene still goes back and writes the unchanged list.
    for (int32_t index : {3, -1}) {
        ask(index);
        press("YesButton");
        expectBack();
        EXPECT_EQ(world.playerNames(), (Names{"Ann", "Bob", "Cid"})) << index;
        EXPECT_EQ(savedNames(), (Names{"Ann", "Bob", "Cid"})) << index;
        EXPECT_TRUE(userFileExists("s123")) << index;
    }
}

TEST_F(DeletePlayerSceneTest, TheButtonUnderThePointerTakesTheFocus) {
    ask(0);
    EXPECT_EQ(question->getFocusButtons().size(), 2u) << "bound on the preview";
    auto* yes = castTo<scene::CControlNode>(test::findPath(question, "Scene/YesButton"));
    auto* no = castTo<scene::CControlNode>(test::findPath(question, "Scene/NoButton"));
    for (scene::CControlNode* over : {yes, no}) {
        // The absolute position is computed from the parents' transforms, so it is brought up to
        // date before it is read.
        over->callUpdateAbsoluteTransform();
        const core::CVector3d at = over->getAbsolutePosition();
        // Ten units in from the corner is well inside a button of 100 x 40: YesButton at 100,100
        // puts the pointer at 110,110.
        world.device()->getCursor()->setPosition(
            core::CPoint2d(static_cast<int32_t>(at.x) + 10, static_cast<int32_t>(at.y) + 10));
        // No pointer event is sent; run() itself reads the cursor's position and moves the focus.
        // Both buttons are checked, since the one left behind must lose it.
        EXPECT_TRUE(question->run(30));
        EXPECT_EQ(yes->isFocused(), over == yes) << test::nameOf(over);
        EXPECT_EQ(no->isFocused(), over == no) << test::nameOf(over);
    }
    // The corner 0,0 is outside both buttons, so the focus is dropped and does not stay with the
    // last one.
    world.device()->getCursor()->setPosition(core::CPoint2d(0, 0));
    question->run(30);
    EXPECT_FALSE(yes->isFocused());
    EXPECT_FALSE(no->isFocused());
}

} // namespace
