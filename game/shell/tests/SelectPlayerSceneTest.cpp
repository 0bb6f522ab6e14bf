// The player selection: the buttons by the number of players, the list on entry and on the way
// back from the name entry, the confirmation and what it applies, and the selections after a
// deletion by the question or by a message box.
#include "game/shell/SelectPlayerScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/gui/ListNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/DeletePlayerScene.h"
#include "game/shell/GameController.h"
#include "game/shell/SelectPlayerInputNameScene.h"
#include "tests/support/DeviceSupport.h"
#include "tests/support/HostForms.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GSelectPlayerScene;
using namespace tov;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;

namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kEnter = 13;
constexpr uint32_t kEscape = 27;

SSceneNodeDesc selection() {
    return {"GSelectPlayerScene",
            "select",
            {},
            {{"SceneNode",
              "Scene",
              {},
              {SSceneNodeDesc("ListNode", "PlayersList"), SSceneNodeDesc("ButtonNode", "OkButton"),
               SSceneNodeDesc("ButtonNode", "NewPlayerButton"),
               SSceneNodeDesc("ButtonNode", "DeletePlayerButton")}}}};
}

// The game with the selection's file and the two screens it opens, the selection opened over a
// start scene.
struct SSelectionGame {
    // Writes the files and starts nothing, so a test can replace or remove one of them first, as
    // AQuestionThatDoesNotLoadLeavesThePressUntaken does with the question's file.
    SSelectionGame() {
        world.writeScene("scenes/Start.tscn", test::probedScene("start"));
        world.writeScene("scenes/SelectPlayerScene.tscn", selection());
        // This name entry has no edit field: a test sets "NameText" directly, and that is the text
        // the new player is made from.
        world.writeScene(
            "scenes/SelectPlayerInputNameScene.tscn",
            {"GSelectPlayerInputNameScene",
             "name",
             {},
             {{"SceneNode",
               "Scene",
               {},
               {SSceneNodeDesc("TextNode", "NameText"), SSceneNodeDesc("ButtonNode", "OkButton")}},
              SSceneNodeDesc("ButtonNode", "CancelButton")}});
        world.writeScene(
            "scenes/DeletePlayerScene.tscn",
            {"GDeletePlayerScene",
             "delete",
             {},
             {{"SceneNode",
               "Scene",
               {},
               {SSceneNodeDesc("ButtonNode", "YesButton"), SSceneNodeDesc("ButtonNode", "NoButton")}}}});
    }

    // Starts the game with the players (the one at active active; negative: none) and opens the
    // selection over the start scene.
    void start(std::initializer_list<const char*> players, int32_t active) {
        world.start();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        world.addPlayers(players, active);
        ASSERT_NE(world.open("scenes/Start.tscn"), nullptr);
        select = castTo<GSelectPlayerScene>(world.openOver("scenes/SelectPlayerScene.tscn"));
        ASSERT_NE(select, nullptr);
    }

    scene::CBaseNode* part(const char* name) const {
        return test::findPath(select, std::string("Scene/") + name);
    }
    bool enabled(const char* button) const { return castTo<scene::CControlNode>(part(button))->isEnabled(); }
    // "OkButton", "NewPlayerButton" and "DeletePlayerButton", each 1 when enabled.
    std::string buttons() const {
        // The order is fixed, so "010" means that "NewPlayerButton" alone is enabled.
        std::string states;
        for (const char* button : {"OkButton", "NewPlayerButton", "DeletePlayerButton"}) {
            states += enabled(button) ? '1' : '0';
        }
        return states;
    }
    // The pressed notification of the part at path of scene offered to scene; whether it was taken.
    bool press(scene::CBaseNode* scene, const char* path) {
        scene::CBaseNode* control = test::findPath(scene, path);
        EXPECT_NE(control, nullptr) << path;
        return test::notifyPress(world, scene, control);
    }
    bool key(uint32_t code) { return test::keyUpIn(world, select, code); }
    bool atSelection() const { return world.current() == select; }

    CShellTestWorld world;
    GSelectPlayerScene* select = nullptr;
};

class SelectPlayerSceneTest : public testing::Test, protected SSelectionGame {};

// A plain TEST needs a suite name other than the fixture's, since googletest does not let TEST and
// TEST_F share one.
TEST(SelectPlayerScene, TheButtonsFollowTheNumberOfPlayers) {
    struct Case {
        std::initializer_list<const char*> players;
        // OK, New, Delete.
        const char* buttons;
    };
    // Without players there is nothing to confirm or delete, so just "NewPlayerButton" works. With
    // one and with five players all three buttons are enabled, and with six "NewPlayerButton" goes
    // off.
    const Case cases[] = {
        {{}, "010"},
        {{"A"}, "111"},
        {{"A", "B", "C", "D", "E"}, "111"},
        {{"A", "B", "C", "D", "E", "F"}, "101"},
    };
    for (const Case& c : cases) {
        SSelectionGame game;
        // Index 0 exists just when there is a player; -1 asks for no active one.
        game.start(c.players, c.players.size() > 0 ? 0 : -1);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        EXPECT_EQ(game.buttons(), c.buttons) << c.players.size() << " players";
    }
}

TEST_F(SelectPlayerSceneTest, WithoutPlayersEscapeAndEnterDoNothingButAreTaken) {
    start({}, -1);
    // Both keys would confirm a selection, as AConfirmationActivatesSavesAppliesAndGoesBack shows.
    // With nobody to select they are still taken, so the result is true although the scene stays
    // and no player becomes active.
    for (uint32_t code : {kEscape, kEnter}) {
        EXPECT_TRUE(key(code)) << code;
        EXPECT_TRUE(atSelection()) << code;
        EXPECT_EQ(world.activePlayer(), "") << code;
    }
    EXPECT_FALSE(key('A')) << "other keys are not taken";
}

TEST_F(SelectPlayerSceneTest, TheNameEntryOpensOverTheSelection) {
    start({"Ann"}, 0);
    EXPECT_TRUE(press(select, "Scene/NewPlayerButton"));
    EXPECT_EQ(test::nameOf(world.current()), "name");
    // The selection stays below the name entry as its previous scene, which is why select can
    // still be read here.
    EXPECT_EQ(world.current()->getPreviousScene(), select);
    EXPECT_EQ(select->getKnownPlayerCount(), 1u) << "noted when left";
}

TEST(SelectPlayerScene, AQuestionThatDoesNotLoadLeavesThePressUntaken) {
    // A missing file, and a file of another scene class.
    for (const char* root : {"", "GBaseSceneNode"}) {
        SSelectionGame game;
        // The empty root stands for the missing file. Either change comes before start(), and
        // removeFile() takes the path with "assets/", which writeScene() does without.
        if (*root == '\0') {
            game.world.game().removeFile("assets/scenes/DeletePlayerScene.tscn");
        } else {
            game.world.writeScene("scenes/DeletePlayerScene.tscn", {root, "other"});
        }
        game.start({"Ann", "Bob"}, 0);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        EXPECT_FALSE(game.press(game.select, "Scene/DeletePlayerButton")) << root;
        EXPECT_TRUE(game.atSelection()) << root;
        EXPECT_EQ(game.world.playerNames(), (Names{"Ann", "Bob"})) << root;
    }
}

scene::CListNode* listOf(const SSelectionGame& game) {
    return game.select->getPlayersList();
}

// Gives no names when the scene has no list node. Reads the item text of column 0, which may
// differ from the player's name: "50%" is held as "50%%".
Names items(const SSelectionGame& game) {
    Names names;
    scene::CListNode* list = listOf(game);
    for (int32_t i = 0; list != nullptr && i < list->getItemCount(); ++i) {
        names.push_back(test::utf8(list->getItemText(i, 0)));
    }
    return names;
}

// Needs the list node to exist, unlike items().
int32_t selected(const SSelectionGame& game) {
    return listOf(game)->getSelectedIndex();
}

TEST_F(SelectPlayerSceneTest, OpeningListsThePlayersAndSelectsTheActiveOne) {
    start({"Ann", "Bob", "50%", "Eve"}, 2);
    // *this passes as a SSelectionGame because the test body is a member of a class derived from
    // it; the protected base would bar this from outside.
    ASSERT_NE(listOf(*this), nullptr);
    // The percent sign is doubled in the item text so that the translation shows it as a single
    // one again. The same player, at index 2, is the active one and so the one selected on entry.
    EXPECT_EQ(items(*this), (Names{"Ann", "Bob", "50%%", "Eve"})) << "shown through the translation as typed";
    EXPECT_EQ(selected(*this), 2);
    EXPECT_EQ(select->getKnownPlayerCount(), 4u);
}

TEST_F(SelectPlayerSceneTest, AConfirmationActivatesSavesAppliesAndGoesBack) {
    struct Case {
        const char* way;
        uint32_t key;
    };
    const Case cases[] = {{"OkButton", 0}, {"Escape", kEscape}, {"Enter", kEnter}};
    for (const Case& c : cases) {
        SSelectionGame game;
        // The cursor image is written before the start, so that the game shows a cursor of its own
        // first and the later switch to the standard arrow is a change that can be seen.
        const test::Bytes png =
            test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGBA, 8, 4, 4, false, false, 3));
        game.world.writeAsset("levels/common/cursor.png", std::string(png.begin(), png.end()));
        game.start({"Ann", "Bob", "Cid"}, 0);
        ASSERT_FALSE(HasFatalFailure());
        host::CFakeWindowSystem& windows = game.world.game().devices().windows();
        ASSERT_NE(windows.getShownCursor(), windows.getStandardArrow()) << "the game's cursor at first";
        CProfile* cid = game.world.profiles()->getProfile(2);
        // Set on Cid at index 2 while Ann is active, so these values reach the cursor, the sound
        // and the statistics through the confirmation alone.
        cid->setBool("WindowsCursor", true);
        cid->setFloat("MusicVolume", 40.0f);
        cid->setInt("wood_ready", 7);
        // Left over in the controller and not set in Cid's profile: a mere merge would keep the 3,
        // so the 0 below shows that the statistics are cleared before Cid's are taken over.
        game.world.controller()->getAwardStats().building_ready = 3;
        listOf(game)->selectItem(2);
        // A key of 0 marks the case that presses the button instead.
        EXPECT_TRUE(c.key != 0 ? game.key(c.key) : game.press(game.select, "Scene/OkButton")) << c.way;
        EXPECT_EQ(game.world.activePlayer(), "Cid") << c.way;
        // The holder has to outlive saved, which points into the profiles it holds.
        const core::CRefHolder<CProfileManager> savedProfiles = game.world.savedProfiles();
        const CProfile* saved = savedProfiles->getActiveProfile();
        ASSERT_NE(saved, nullptr) << c.way;
        EXPECT_EQ(test::utf8(saved->getName()), "Cid") << c.way;
        // The profile keeps the volume as a percentage: 40 becomes 0.4.
        EXPECT_FLOAT_EQ(game.world.sounds()->getGroupSettings(1).volume, 0.4f) << c.way;
        EXPECT_EQ(windows.getShownCursor(), windows.getStandardArrow()) << c.way;
        EXPECT_EQ(game.world.controller()->getAwardStats().wood_ready, 7) << c.way;
        EXPECT_EQ(game.world.controller()->getAwardStats().building_ready, 0) << c.way << ": cleared first";
        EXPECT_EQ(test::nameOf(game.world.current()), "start") << c.way;
        // The scene below must be entered as a way back, not merely be current: the probe's state
        // tells which navigation it got.
        EXPECT_EQ(test::probeState(game.world.current()), "NavBackToSlide") << c.way;
    }
}

TEST_F(SelectPlayerSceneTest, TheWayBackFromTheNameEntrySelectsTheNewPlayerOnly) {
    struct Case {
        const char* way;
        int32_t selected;
        Names players;
    };
    // OK appends Dan, so the list grows to four and index 3 is selected. Cancel leaves three
    // players and the selection on Bob at index 1, where it was on entry.
    const Case cases[] = {{"OkButton", 3, {"Ann", "Bob", "Cid", "Dan"}},
                          {"CancelButton", 1, {"Ann", "Bob", "Cid"}}};
    for (const Case& c : cases) {
        SSelectionGame game;
        game.start({"Ann", "Bob", "Cid"}, 1);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(game.press(game.select, "Scene/NewPlayerButton")) << c.way;
        scene::CSceneNode* entry = game.world.current();
        ASSERT_EQ(test::nameOf(entry), "name") << c.way;
        castTo<scene::CTextNode>(test::findPath(entry, "Scene/NameText"))->setText(u"Dan");
        EXPECT_TRUE(game.press(entry, std::string(c.way) == "OkButton" ? "Scene/OkButton" : "CancelButton"))
            << c.way;
        ASSERT_TRUE(game.atSelection()) << c.way;
        EXPECT_EQ(items(game), c.players) << c.way;
        EXPECT_EQ(selected(game), c.selected) << c.way;
        EXPECT_TRUE(listOf(game)->isFocused()) << c.way;
        // Being selected in the list does not make Dan active; that waits for a confirmation.
        EXPECT_EQ(game.world.activePlayer(), "Bob") << c.way << ": the active player stays";
    }
}

TEST_F(SelectPlayerSceneTest, AfterADeletionByTheQuestionTheLastPlayerIsSelected) {
    struct Case {
        std::initializer_list<const char*> players;
        int32_t deleted;
        Names left;
        int32_t selected;
        const char* buttons;
    };
    // Ann is active at first in all cases. Whoever is deleted, the last of those left is selected:
    // two left give index 1. No player is active afterwards, even when Ann survives.
    const Case cases[] = {
        {{"Ann", "Bob", "Cid"}, 0, {"Bob", "Cid"}, 1, "111"},
        {{"Ann", "Bob", "Cid"}, 1, {"Ann", "Cid"}, 1, "111"},
        {{"Ann", "Bob", "Cid"}, 2, {"Ann", "Bob"}, 1, "111"},
        {{"Ann"}, 0, {}, -1, "010"},
    };
    for (const Case& c : cases) {
        SSelectionGame game;
        game.start(c.players, 0);
        ASSERT_FALSE(HasFatalFailure());
        listOf(game)->selectItem(c.deleted);
        ASSERT_TRUE(game.press(game.select, "Scene/DeletePlayerButton")) << c.deleted;
        auto* question = castTo<game::GDeletePlayerScene>(game.world.current());
        ASSERT_NE(question, nullptr) << c.deleted;
        // The question is given the index selected in the list, which need not be that of the
        // active player.
        EXPECT_EQ(question->getPlayerIndex(), c.deleted);
        game.press(question, "Scene/YesButton");
        ASSERT_TRUE(game.atSelection()) << c.deleted;
        EXPECT_EQ(items(game), c.left) << c.deleted;
        // With nobody left there is no selection to compare; the empty items above cover that
        // case.
        if (c.selected >= 0) {
            EXPECT_EQ(selected(game), c.selected) << c.deleted;
        }
        EXPECT_EQ(game.buttons(), c.buttons) << c.deleted;
        EXPECT_EQ(game.world.activePlayer(), "") << c.deleted;
    }
}

TEST_F(SelectPlayerSceneTest, AMessageBoxResultOfZeroDeletesTheSelectedPlayer) {
    struct Case {
        std::initializer_list<const char*> players;
        int32_t selected;
        int32_t result;
        Names left;
        int32_t selectedAfter;
        const char* buttons;
    };
    // A result of 0 deletes the selected player and the last one left is selected, so Ann and Cid
    // give index 1. A result of 1 is taken as well but leaves players, selection and buttons
    // alone.
    const Case cases[] = {
        {{"Ann", "Bob", "Cid"}, 1, 0, {"Ann", "Cid"}, 1, "111"},
        {{"Ann", "Bob", "Cid"}, 2, 0, {"Ann", "Bob"}, 1, "111"},
        {{"Ann"}, 0, 0, {}, -1, "010"},
        {{"Ann", "Bob", "Cid"}, 1, 1, {"Ann", "Bob", "Cid"}, 1, "111"},
    };
    for (const Case& c : cases) {
        SSelectionGame game;
        game.start(c.players, 0);
        ASSERT_FALSE(HasFatalFailure());
        listOf(game)->selectItem(c.selected);
        // Sent by hand, with no message box opened. The event is reference counted: new leaves the
        // test with a reference, which release() gives up after the dispatch.
        CEvent* event = new CEventSceneNotifyMessageBoxResult(c.result);
        EXPECT_TRUE(game.select->dispatch(EVENT_PHASE_HANDLER_ONLY, event)) << "every result is taken";
        event->release();
        EXPECT_EQ(game.world.playerNames(), c.left) << c.selected << " " << c.result;
        EXPECT_EQ(items(game), c.left) << c.selected << " " << c.result;
        if (c.selectedAfter >= 0) {
            EXPECT_EQ(selected(game), c.selectedAfter) << c.selected << " " << c.result;
        }
        EXPECT_EQ(game.buttons(), c.buttons) << c.selected << " " << c.result;
        // A deletion also clears the active player and saves at once, down to an empty list when
        // Ann was the only one.
        if (c.result == 0) {
            EXPECT_EQ(game.world.activePlayer(), "") << c.selected;
            EXPECT_EQ(game.world.savedProfiles()->getProfileCount(), c.left.size()) << c.selected;
        }
    }
}

} // namespace
