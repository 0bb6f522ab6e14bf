// The name entry of a new player: the name offered to the first player, "OkButton" following the
// typed name, typing at speed, the line feed of Enter, creating the player and leaving without one.
#include "game/shell/SelectPlayerInputNameScene.h"

#include "engine/gui/EditNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/shell/GameController.h"
#include "tests/support/HostForms.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GSelectPlayerInputNameScene;
using namespace tov;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;

namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kBackspace = 8;
constexpr uint32_t kEnter = 13;

// The keyboard reaches the focused controls: the scene's focus goes to "Scene", and its focus to
// the edit field; without the file's default focus objects the scene gives the field the focus
// itself once it has arrived.
SSceneNodeDesc nameEntry(bool defaultFocus = true) {
    // "NameText", "OkButton" and "EditNode" sit under "Scene", while "CancelButton" hangs directly
    // on the root, so its path has no "Scene/" in front. The edit field names the template "Edit",
    // which the constructor writes to scenes/Templates.tscn.
    return {
        "GSelectPlayerInputNameScene",
        "name",
        defaultFocus ? std::vector<test::SSceneProperty>{{"string", "DefaultFocusObjectName", "Scene"}}
                     : std::vector<test::SSceneProperty>{},
        {{"SceneNode",
          "Scene",
          defaultFocus ? std::vector<test::SSceneProperty>{{"string", "DefaultFocusObjectName", "EditNode"}}
                       : std::vector<test::SSceneProperty>{},
          {SSceneNodeDesc("TextNode", "NameText"), SSceneNodeDesc("ButtonNode", "OkButton"),
           SSceneNodeDesc("EditNode", "EditNode", {{"string", "TemplateName", "Edit"}})}},
         SSceneNodeDesc("ButtonNode", "CancelButton")}};
}

// The game with the name entry's file, the edit field's template and the text "Player", the
// entry opened over a plain scene standing for the player selection.
struct SNameEntryGame {
    // Writes files and starts nothing, so a test can still change what the game will read, as
    // TheNameShowsAsTyped does with the strings, as long as it does so before start().
    explicit SNameEntryGame(bool defaultFocus = true) {
        world.writeScene("scenes/Start.tscn", test::probedScene("select"));
        world.writeScene("scenes/SelectPlayerInputNameScene.tscn", nameEntry(defaultFocus));
        world.writeScene(
            "scenes/Templates.tscn",
            {"TemplateCollectionNode",
             "templates",
             {},
             {{"BaseNode", "Edit", {}, {{"TextNode", "Text", {}, {SSceneNodeDesc("BaseNode", "Cursor")}}}}}});
        world.writeStrings({{"Player", "Player"}});
    }

    // Starts with the players (the one at active active), opens the entry and lets the edit
    // field's key delay pass.
    void start(const std::vector<const char*>& players, int32_t active) {
        world.start();
        // An ASSERT leaves just the function it stands in. This check stops start() after a
        // failure inside world.start(), and several callers check HasFatalFailure() after start()
        // for the same reason.
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        for (const char* player : players) {
            world.profiles()->addProfile(test::wide(player));
        }
        if (active >= 0) {
            world.profiles()->setActiveProfile(static_cast<uint32_t>(active));
        }
        scene::CBaseNode* root = world.controller()->getContentManager()->createContent<scene::CBaseNode>(
            core::CStringW(u"scenes/Templates.tscn"), true);
        // The collection has to be in place before the entry opens below, because the edit field
        // refers to its template by name. The reference from loading is released just after the
        // handover.
        world.manager()->setTemplateCollection(castTo<scene::CTemplateCollectionNode>(root));
        tov::releaseContent(root);
        ASSERT_NE(world.open("scenes/Start.tscn"), nullptr);
        entry = castTo<GSelectPlayerInputNameScene>(world.openOver("scenes/SelectPlayerInputNameScene.tscn"));
        ASSERT_NE(entry, nullptr);
        world.wait(1000);
    }

    scene::CBaseNode* part(const char* path) const { return test::findPath(entry, path); }
    std::string nameText() const {
        return test::utf8(castTo<scene::CTextNode>(part("Scene/NameText"))->getText());
    }
    std::string editText() const {
        return test::utf8(castTo<scene::CEditNode>(part("Scene/EditNode"))->getText());
    }
    bool okEnabled() const { return castTo<scene::CControlNode>(part("Scene/OkButton"))->isEnabled(); }
    // Waits first, so a key sent with the default gap comes at least 200 ms after the one before.
    // The tick after each half hands over the press and the release separately, with no time
    // passing between them.
    void key(uint32_t code, uint32_t msLater = 200) {
        world.wait(msLater);
        world.keyDown(code);
        world.tick(0);
        world.keyUp(code);
        world.tick(0);
    }
    bool backAtSelection() const { return test::nameOf(world.current()) == "select"; }

    CShellTestWorld world;
    GSelectPlayerInputNameScene* entry = nullptr;
};

// Inheriting the game lets a test call start() and part() directly. Tests with several cases, or
// with another scene file, build a SNameEntryGame of their own and leave the inherited one
// unstarted.
class SelectPlayerInputNameSceneTest : public testing::Test, protected SNameEntryGame {};

TEST_F(SelectPlayerInputNameSceneTest, TheFirstPlayerIsOfferedTheNamePlayer) {
    start({}, -1);
    EXPECT_EQ(editText(), "Player");
    EXPECT_EQ(nameText(), "Player");
    EXPECT_TRUE(okEnabled()) << "as the scene file has it";
    // The release alone is enough here: the player is created when Enter goes up, with no press
    // before it.
    world.keyUp(kEnter);
    world.tick(0);
    EXPECT_TRUE(backAtSelection());
    EXPECT_EQ(world.playerNames(), Names{"Player"});
    EXPECT_EQ(world.activePlayer(), "Player");
}

TEST_F(SelectPlayerInputNameSceneTest, OkFollowsTheTypedName) {
    start({"Bob"}, 0);
    EXPECT_EQ(nameText(), "");
    EXPECT_FALSE(okEnabled());
    struct Step {
        const char16_t* typed;
        int backspaces;
        const char* name;
        bool ok;
    };
    // The steps share one game, so each starts from the text the last one left: "Bo", then "b"
    // makes "Bob", which is taken, three backspaces empty the field, "bob" is free because the
    // comparison minds the case, one backspace leaves "bo" and two more leave nothing.
    const Step steps[] = {
        {u"Bo", 0, "Bo", true},   {u"b", 0, "Bob", false}, {u"", 3, "", false},
        {u"bob", 0, "bob", true}, {u"", 1, "bo", true},    {u"", 2, "", false},
    };
    for (const Step& s : steps) {
        world.type(s.typed, 200);
        for (int i = 0; i < s.backspaces; ++i) {
            key(kBackspace);
        }
        EXPECT_EQ(nameText(), s.name);
        EXPECT_EQ(okEnabled(), s.ok) << s.name;
    }
}

TEST_F(SelectPlayerInputNameSceneTest, LettersTyped20MsApartAllArrive) {
    start({"Bob"}, 0);
    // Nine letters at a tenth of the gap used elsewhere; a field that dropped keys arriving too
    // close together would come out short.
    world.type(u"Alexandra", 20);
    EXPECT_EQ(editText(), "Alexandra");
    EXPECT_EQ(nameText(), "Alexandra");
    EXPECT_TRUE(okEnabled());
}

TEST_F(SelectPlayerInputNameSceneTest, EnterLeavesNoLineFeedAndCreatesThePlayer) {
    struct Case {
        const char* name;
        std::vector<const char*> players;
        int32_t active;
        const char* activeAfter;
    };
    // The new player becomes active when nobody was: an active Bob stays active, while a Bob who
    // merely exists leaves the place to Ann.
    const Case cases[] = {
        {"no players", {}, -1, "Ann"},
        {"an active player", {"Bob"}, 0, "Bob"},
        {"a player, none active", {"Bob"}, -1, "Ann"},
    };
    for (const Case& c : cases) {
        SNameEntryGame game;
        game.start(c.players, c.active);
        ASSERT_FALSE(HasFatalFailure()) << c.name;
        // Clear the offered name, if any, then type.
        for (size_t offered = game.editText().size(); offered > 0; --offered) {
            // The length is read once, before the loop: "Player" takes six backspaces, an empty
            // field none. It counts UTF-8 bytes, which equals the number of letters for the plain
            // name offered here.
            game.key(kBackspace);
        }
        game.world.type(u"Ann", 200);
        game.world.wait(200);
        game.world.keyDown(kEnter);
        game.world.tick(0);
        // Checked between press and release, while the entry is still open: the press must leave
        // the text alone, and the release below closes the scene.
        EXPECT_EQ(game.editText(), "Ann") << c.name << ": the line feed went";
        EXPECT_EQ(game.nameText(), "Ann") << c.name;
        game.world.keyUp(kEnter);
        game.world.tick(0);
        EXPECT_TRUE(game.backAtSelection()) << c.name;
        EXPECT_EQ(game.world.playerNames().back(), "Ann") << c.name;
        EXPECT_EQ(game.world.activePlayer(), c.activeAfter) << c.name;
        // Creating a player writes the whole list, so Bob, whom start() merely added in memory, is
        // saved along with Ann: 1 + 1 = 2.
        EXPECT_EQ(game.world.savedProfiles()->getProfileCount(), c.players.size() + 1) << c.name << ": saved";
    }
}

TEST_F(SelectPlayerInputNameSceneTest, EnterDoesNothingWhileOkIsDisabled) {
    start({"Bob"}, 0);
    world.type(u"Bob", 200);
    world.keyUp(kEnter);
    world.tick(0);
    EXPECT_EQ(world.current(), entry);
    EXPECT_EQ(world.playerNames(), Names{"Bob"});
}

TEST_F(SelectPlayerInputNameSceneTest, AnEmptyOrTakenNameCreatesNothing) {
    for (const char16_t* typed : {u"", u"Bob"}) {
        SNameEntryGame game;
        game.start({"Bob"}, 0);
        game.world.type(typed, 200);
        game.world.press(game.part("Scene/OkButton"));
        EXPECT_EQ(game.world.current(), game.entry) << test::utf8(typed) << ": the scene stays";
        EXPECT_EQ(game.world.playerNames(), Names{"Bob"}) << test::utf8(typed);
    }
}

TEST_F(SelectPlayerInputNameSceneTest, CancelGoesBackWithoutSavingAndEscapeDoesNothing) {
    start({"Bob"}, 0);
    // "Ann" is free and could be created, so what the test sees comes from Escape and Cancel
    // themselves, not from a refused name.
    world.type(u"Ann", 200);
    world.keyUp(27);
    world.tick(0);
    EXPECT_EQ(world.current(), entry) << "Escape";
    world.press(part("CancelButton"));
    world.tick(0);
    EXPECT_TRUE(backAtSelection());
    EXPECT_EQ(world.playerNames(), Names{"Bob"});
    // Bob exists just in memory, since start() adds players without saving. A count of 1 or 2
    // would mean that leaving had written the profiles.
    EXPECT_EQ(world.savedProfiles()->getProfileCount(), 0u) << "nothing saved";
}

TEST_F(SelectPlayerInputNameSceneTest, ANameOfMarkupAndAccentsSurvivesASaveAndAReload) {
    start({"Bob"}, 0);
    // Quotes, angle brackets and the ampersand have a meaning in markup, and U+0141 lies outside
    // Latin-1, so both the escaping and the encoding of the saved file are put to use.
    const std::u16string typed = u"Zo\u00eb \"<&>\" \u0141";
    world.type(typed, 200);
    world.press(part("Scene/OkButton"));
    EXPECT_TRUE(backAtSelection());
    core::CRefHolder<CProfileManager> saved = world.savedProfiles();
    ASSERT_EQ(saved->getProfileCount(), 2u);
    EXPECT_EQ(test::utf8(saved->getProfile(1)->getName()), test::utf8(typed.c_str()));
}

// The player types at once: the field has the focus as the entry arrives, with no click into it
// and no default focus named by the file.
TEST_F(SelectPlayerInputNameSceneTest, TheFieldTakesTypingAsSoonAsTheEntryOpens) {
    SNameEntryGame game(false);
    game.start({"Bob"}, 0);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(castTo<scene::CEditNode>(game.part("Scene/EditNode"))->isFocused());
    game.world.type(u"Ann", 200);
    EXPECT_EQ(game.editText(), "Ann");
    EXPECT_EQ(game.nameText(), "Ann");
}

// The name offered to the first player stands selected: taken as it is, or replaced by typing.
TEST_F(SelectPlayerInputNameSceneTest, TheOfferedNameGivesWayToTheFirstLetterTyped) {
    start({}, -1);
    const scene::CEditNode* edit = castTo<scene::CEditNode>(part("Scene/EditNode"));
    EXPECT_TRUE(edit->isAllSelected());
    // The first letter replaces the whole selection, so "Player" goes at "Z" and the rest is
    // appended. Without the selection the field would hold both names.
    world.type(u"Zo\u00eb", 200);
    EXPECT_FALSE(edit->isAllSelected());
    EXPECT_EQ(editText(), "Zo\xC3\xAB");
    EXPECT_EQ(nameText(), "Zo\xC3\xAB");
    EXPECT_TRUE(okEnabled());
    world.press(part("Scene/OkButton"));
    EXPECT_EQ(world.playerNames(), Names{"Zo\xC3\xAB"});
}

// A name with "%" in it shows and is kept as typed, never looked up in the dictionary.
TEST_F(SelectPlayerInputNameSceneTest, TheNameShowsAsTyped) {
    // "Hero" is in the dictionary so that a lookup would be noticed: "%Hero%" would come out as
    // "Knight" in the display text compared below.
    world.writeStrings({{"Player", "Player"}, {"Hero", "Knight"}});
    start({"Bob"}, 0);
    const std::u16string typed = u"a%%b%Hero%";
    world.type(typed, 200);
    const scene::CTextNode* name = castTo<scene::CTextNode>(part("Scene/NameText"));
    EXPECT_EQ(test::utf8(name->getDisplayText()), "a%%b%Hero%");
    world.press(part("Scene/OkButton"));
    EXPECT_EQ(world.playerNames().back(), "a%%b%Hero%");
}

} // namespace
