// The achievements screen: what the player's profile and totals light, the tabs and the pagers,
// the tooltips and the path's highlight, and the way back.
#include "game/story/AchivmentsScene.h"

#include "engine/gui/TextNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneNode.h"
#include "game/shell/GameController.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"
#include "tests/support/StoryScenes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GAchivmentsScene;
using namespace tov;
using tov::test::CShellTestWorld;
using tov::test::SSceneNodeDesc;
using tov::test::SSceneProperty;

namespace {

// Parts start hidden with this, so a part found visible later was shown by the screen and not by
// its description.
const SSceneProperty kHidden = {"bool", "Visible", "false"};
// Mid grey is neither the white nor the black that lit() looks for, so a part the screen leaves
// untouched counts as unlit.
const SSceneProperty kGrey = {"color", "TintColor", "ff808080"};

SSceneNodeDesc part(const std::string& type, const std::string& name,
                    std::vector<SSceneProperty> properties = {}) {
    return SSceneNodeDesc(type, name, std::move(properties));
}

// A plain achievement: the grey "img1" and the hidden "g1".
SSceneNodeDesc plain(const std::string& name) {
    return SSceneNodeDesc("BaseNode", name, {},
                          {part("SpriteNode", "img1", {kGrey}), part("BaseNode", "g1", {kHidden})});
}

// A three-tier achievement at (x, y) with its thresholds as the texts "text1" to "text3".
SSceneNodeDesc tiered(const std::string& name, const std::vector<std::string>& thresholds, float x = 0,
                      float y = 0) {
    // The coordinates become text such as "40.000000;50.000000;0". The tooltip's place is checked
    // against them in the hover test.
    SSceneNodeDesc node("BaseNode", name,
                        {{"vector3d", "Position", std::to_string(x) + ";" + std::to_string(y) + ";0"}});
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        // The first image is visible from the start and only grey, the other two are hidden. That
        // is why lit() judges "img1" by its tint and "img2" and "img3" by visibility.
        node.children.push_back(
            part("SpriteNode", "img" + n,
                 i == 1 ? std::vector<SSceneProperty>{kGrey} : std::vector<SSceneProperty>{kHidden}));
        node.children.push_back(part("BaseNode", "g" + n, {kHidden}));
        // thresholds must hold at least three entries: i runs from 1 to 3 and reads entries 0 to
        // 2.
        node.children.push_back(part("TextNode", "text" + n,
                                     {kGrey, {"stringw", "Text", thresholds[static_cast<size_t>(i - 1)]}}));
    }
    return node;
}

// What varies between the screens of the tests: the achievements on four of the five pages and the
// number of hero pages. A test changes the fields it needs and passes the result to open().
struct SScreen {
    std::vector<SSceneNodeDesc> tierPage = {tiered("wood_ready", {"10", "50", "100"}, 40, 50)};
    // The threshold "x" has no digits on purpose; it is the case of a first tier that is lit at a
    // value of 0.
    std::vector<SSceneNodeDesc> tierPage8 = {tiered("enemy_kill", {"x", "5", "7"})};
    std::vector<SSceneNodeDesc> plainPage = {plain("level_2"), plain("level_17")};
    std::vector<SSceneNodeDesc> plainPage7 = {plain("level_3"), plain("all_medals")};
    int heroPages = 3;
};

SSceneNodeDesc achievementsScene(const SScreen& screen) {
    // The order of the pages matters, because visiblePages() and getCurrentPage() are compared by
    // index: "1_flag" is 0, "7_flag" is 2 and "9_flag" is 4, whatever the numbers in the names.
    SSceneNodeDesc pages("BaseNode", "flagAchiv", {},
                         {SSceneNodeDesc("BaseNode", "1_flag", {}, screen.tierPage),
                          SSceneNodeDesc("BaseNode", "4_flag", {}, screen.plainPage),
                          SSceneNodeDesc("BaseNode", "7_flag", {}, screen.plainPage7),
                          SSceneNodeDesc("BaseNode", "8_flag", {}, screen.tierPage8),
                          part("BaseNode", "9_flag")});
    SSceneNodeDesc path("BaseNode", "2_flag", {}, {part("BaseNode", "start_seg", {kHidden})});
    for (int i = 1; i <= 11; ++i) {
        // A segment has two parts with their own states, "seg" and "img", and the tests follow
        // both. "seg" starts at z 2, so the move to z 10 on hovering can be told apart from the
        // start.
        path.children.push_back(
            SSceneNodeDesc("ControlNode", "seg" + std::to_string(i), {},
                           {SSceneNodeDesc("BaseNode", "seg", {{"vector3d", "Position", "0;0;2"}}, {},
                                           test::plainStates({"black", "normal", "hover_set", "hover_kill"})),
                            SSceneNodeDesc("BaseNode", "img", {}, {},
                                           test::plainStates({"black", "normal", "visible", "invisible"}))}));
    }
    SSceneNodeDesc hero("BaseNode", "flagHero");
    for (int i = 1; i <= screen.heroPages; ++i) {
        hero.children.push_back(part("BaseNode", "h" + std::to_string(i)));
    }
    std::vector<SSceneNodeDesc> children = {
        std::move(pages), std::move(path), std::move(hero),
        SSceneNodeDesc("BaseNode", "bubble", {kHidden},
                       {part("TextNode", "Name"), part("TextNode", "Text"), part("TextNode", "Text2")}),
        part("TextNode", "txt", {kHidden})};
    // The controls lie directly below "Scene", so press("Forward") finds them by their bare name.
    for (const char* button :
         {"ExitButton", "1", "2", "3", "Forward", "Backward", "ForwardHero", "BackwardHero"}) {
        children.push_back(part("ControlNode", button));
    }
    // The class name given here is the type that open() casts the loaded scene to.
    return test::probedScene("achievements", {SSceneNodeDesc("BaseNode", "Scene", {}, std::move(children))},
                             "GAchivmentsScene");
}

// The game with a menu scene the achievements open over.
class CAchievementsGame {
public:
    CAchievementsGame() {
        world.writeScene("scenes/Menu.tscn", test::probedScene("menu"));
        // Only texts that a test compares are listed. "seg11" has none, which is why the hover
        // test checks the path's text for "seg3" alone.
        world.writeStrings({{"start_seg", "The way"},
                            {"seg3", "The third part"},
                            {"wood_ready_name", "Lumberjack"},
                            {"wood_ready_text", "Cut wood"},
                            {"level_2_name", "Two"},
                            {"level_2_text", "Won two"},
                            {"Collected", "Collected: #p"}});
        world.start();
        // The tests write into the active profile before open(), so the player has to exist as
        // soon as the game is built.
        world.addPlayers({"Ann"}, 0);
    }
    ~CAchievementsGame() { screen = nullptr; }

    // The screen of the description, opened over the menu; the profile and the totals as they
    // are now.
    GAchivmentsScene* open(const SScreen& description = SScreen()) {
        // The scene file is written again on each call, so one fixture can open any description.
        // The menu is opened first to give the screen something to return to.
        world.writeScene("scenes/AchivmentsScene.tscn", achievementsScene(description));
        menu = world.open("scenes/Menu.tscn");
        screen = castTo<GAchivmentsScene>(world.openOver("scenes/AchivmentsScene.tscn"));
        return screen;
    }

    CProfile* player() const { return world.profiles()->getActiveProfile(); }
    // Paths are relative to "Scene", and the screen must be open. Inside the class this name hides
    // the free part() that builds node descriptions.
    scene::CBaseNode* part(const std::string& path) const { return test::findPath(screen, "Scene/" + path); }
    std::string text(const std::string& path) const { return test::textAt(screen, "Scene/" + path); }
    // The parts of an achievement that are lit: images tinted white or shown, marks shown,
    // threshold texts tinted black.
    std::string lit(const std::string& path) const {
        // Names are collected in child order, so for a tiered achievement the expected text runs
        // "img1 g1 text1 img2 g2 text2" and so on. The path must exist, since the node is used
        // without a null check.
        std::string shown;
        const scene::CBaseNode* node = part(path);
        for (uint32_t i = 0; i < node->getChildCount(); ++i) {
            const scene::CBaseNode* child = node->getChild(i);
            const std::string name = child->getName().getString().c_str();
            bool on = false;
            if (name == "img1") {
                on = child->getTintColor().color == 0xFFFFFFFFu;
            } else if (name.rfind("text", 0) == 0) {
                on = child->getTintColor().color == 0xFF000000u;
            } else {
                // This covers "img2", "img3" and the "g" marks, which start hidden.
                on = child->isVisible();
            }
            if (on) {
                shown += (shown.empty() ? "" : " ") + name;
            }
        }
        return shown;
    }
    // The index of each visible page of holder.
    std::vector<uint32_t> visiblePages(const char* holder) const {
        // All visible indices are returned rather than the first one, so a page that was not
        // hidden when another was shown makes the comparison fail. A holder without pages gives an
        // empty list.
        std::vector<uint32_t> pages;
        const scene::CBaseNode* node = part(holder);
        for (uint32_t i = 0; i < node->getChildCount(); ++i) {
            if (node->getChild(i)->isVisible()) {
                pages.push_back(i);
            }
        }
        return pages;
    }
    // The names come back in the order they were asked for, not in scene order, so an expected
    // text must follow the order of the call.
    std::string shown(std::initializer_list<const char*> parts) const {
        std::string list;
        for (const char* name : parts) {
            if (part(name)->isVisible()) {
                list += (list.empty() ? "" : " ") + std::string(name);
            }
        }
        return list;
    }
    bool press(const char* control) { return test::notifyPress(world, screen, part(control)); }
    bool hover(const char* control, bool on) {
        scene::CBaseNode* node = part(control);
        // The hovered node is the second argument when the hover begins and the first when it
        // ends. The casts are needed because the two branches of the conditional have different
        // pointer types.
        return test::offerToScene(world, screen,
                                  on ? static_cast<CEvent*>(new CEventSceneNotifyHoverSet(nullptr, node))
                                     : static_cast<CEvent*>(new CEventSceneNotifyHoverKill(node, nullptr)));
    }

    CShellTestWorld world;
    // Both pointers are null until open() fills them.
    scene::CSceneNode* menu = nullptr;
    GAchivmentsScene* screen = nullptr;
};

TEST(AchivmentsSceneTest, ANewPlayerSeesNothingLit) {
    CAchievementsGame game;
    ASSERT_NE(game.open(), nullptr);
    for (const char* achievement :
         {"flagAchiv/1_flag/wood_ready", "flagAchiv/8_flag/enemy_kill", "flagAchiv/4_flag/level_2",
          "flagAchiv/7_flag/level_3", "flagAchiv/7_flag/all_medals"}) {
        // A threshold without digits is 0, which any value reaches.
        const std::string expected =
            std::string(achievement) == "flagAchiv/8_flag/enemy_kill" ? "img1 g1 text1" : "";
        // For "enemy_kill" a new player's 0 reaches the threshold taken from "x" but not 5 or 7,
        // so just the first tier is expected.
        EXPECT_EQ(game.lit(achievement), expected) << achievement;
    }
    for (int i = 1; i <= 11; ++i) {
        const std::string segment = "2_flag/seg" + std::to_string(i);
        EXPECT_EQ(test::currentState(game.part(segment + "/seg")), "black") << segment;
        EXPECT_EQ(test::currentState(game.part(segment + "/img")), "black") << segment;
    }
    EXPECT_EQ(game.visiblePages("flagAchiv"), std::vector<uint32_t>{0});
    EXPECT_EQ(
        game.shown({"flagAchiv", "2_flag", "flagHero", "Forward", "Backward", "ForwardHero", "BackwardHero"}),
        "flagAchiv Forward Backward");
}

TEST(AchivmentsSceneTest, EachTierIsLitByItsThreshold) {
    struct Case {
        int32_t value;
        const char* lit;
    };
    // The values sit on both sides of the limits 10 and 100, with 50 exactly on the middle one;
    // reaching a threshold is enough. The last row expects a negative value to light all three
    // tiers, so it must not be treated as merely below 10.
    const Case cases[] = {
        {0, ""},
        {9, ""},
        {10, "img1 g1 text1"},
        {50, "img1 g1 text1 img2 g2 text2"},
        {99, "img1 g1 text1 img2 g2 text2"},
        {100, "img1 g1 text1 img2 g2 text2 img3 g3 text3"},
        {-1, "img1 g1 text1 img2 g2 text2 img3 g3 text3"},
    };
    for (const Case& c : cases) {
        CAchievementsGame game;
        game.player()->setInt("wood_ready", c.value);
        ASSERT_NE(game.open(), nullptr) << c.value;
        EXPECT_EQ(game.lit("flagAchiv/1_flag/wood_ready"), c.lit) << c.value;
    }
    CAchievementsGame game;
    // The two flags belong to different pages, "4_flag" and "7_flag". "level_17" shares a page
    // with "level_2" but stays unset, which shows that lighting goes by achievement and not by
    // page.
    game.player()->setBool("level_2", true);
    game.player()->setBool("level_3", true);
    ASSERT_NE(game.open(), nullptr);
    EXPECT_EQ(game.lit("flagAchiv/4_flag/level_2"), "img1 g1");
    EXPECT_EQ(game.lit("flagAchiv/4_flag/level_17"), "");
    EXPECT_EQ(game.lit("flagAchiv/7_flag/level_3"), "img1 g1");
}

TEST(AchivmentsSceneTest, AllMedalsLightWhenEveryOtherAchievementIsCollected) {
    struct Case {
        const char* name;
        int plain;
        // The tiered achievement's value: 100 reaches its third tier, which counts; 50 does not.
        int tiered;
        bool allMedals;
    };
    // The cases place the limit at 47 collected achievements: 46 + 1 lights the medal and 45 + 1
    // does not. A second tier adds nothing, so 46 + 0 fails as well, while 47 plain ones suffice
    // without a tiered one. "level_3" is on the screen but uncollected in all four.
    const Case cases[] = {{"46 plain and a third tier", 46, 100, true},
                          {"45 plain and a third tier", 45, 100, false},
                          {"46 plain and a second tier", 46, 50, false},
                          {"47 plain", 47, 0, true}};
    for (const Case& c : cases) {
        CAchievementsGame game;
        SScreen screen;
        // The default "level_2" and "level_17" are dropped, so this page holds exactly the 47
        // generated achievements, of which the first c.plain are collected.
        screen.plainPage.clear();
        for (int i = 0; i < 47; ++i) {
            const std::string name = "plain" + std::to_string(i);
            screen.plainPage.push_back(plain(name));
            if (i < c.plain) {
                game.player()->setBool(name.c_str(), true);
            }
        }
        // Without "enemy_kill", "wood_ready" is the one tiered achievement on the screen, and
        // c.tiered alone decides whether a third tier is counted.
        screen.tierPage8 = {};
        game.player()->setInt("wood_ready", c.tiered);
        ASSERT_NE(game.open(screen), nullptr) << c.name;
        EXPECT_EQ(game.lit("flagAchiv/7_flag/all_medals"), c.allMedals ? "img1 g1" : "") << c.name;
    }
}

TEST(AchivmentsSceneTest, ThePathIsLitByTheTotalsAndTheLevelReached) {
    struct Case {
        const char* name;
        // A pointer to the member of the totals to set; null for the cases that depend on the
        // level index alone.
        bool game::AwardStats::*flag;
        int32_t index;
        std::vector<std::string> lit;
    };
    // Two sources light the path. A flag in the totals lights its own segment at index 0, while
    // the index lights "seg3" from 22 on (21 is still dark) and "seg4" as well at 27. The last
    // case combines them: "seg1" from the flag, "seg3" and "seg4" from index 40.
    const Case cases[] = {
        {"level 2", &game::AwardStats::level_2, 0, {"seg7"}},
        {"level 34 in snow", &game::AwardStats::level_34_snow, 0, {"seg8"}},
        {"level 30", &game::AwardStats::level_30, 0, {"seg11"}},
        {"index 21", nullptr, 21, {}},
        {"index 22", nullptr, 22, {"seg3"}},
        {"index 27", nullptr, 27, {"seg3", "seg4"}},
        {"level 17 at index 40", &game::AwardStats::level_17, 40, {"seg1", "seg3", "seg4"}},
    };
    for (const Case& c : cases) {
        CAchievementsGame game;
        // Totals are cleared first so that the case's flag is the only one set. Flag and index
        // must be in place before open(), as the segments are checked without any further input.
        game.world.controller()->getAwardStats().reset();
        if (c.flag != nullptr) {
            game.world.controller()->getAwardStats().*c.flag = true;
        }
        game.world.controller()->setLevelIndex(c.index);
        ASSERT_NE(game.open(), nullptr) << c.name;
        std::vector<std::string> lit;
        for (int i = 1; i <= 11; ++i) {
            const std::string segment = "seg" + std::to_string(i);
            const std::string seg = test::currentState(game.part("2_flag/" + segment + "/seg"));
            // Both parts of a segment must agree, so the list below can be built from the state of
            // "seg" alone. It grows in ascending order, and the expected lists are written the
            // same way.
            EXPECT_EQ(test::currentState(game.part("2_flag/" + segment + "/img")), seg)
                << c.name << " " << segment;
            if (seg == "normal") {
                lit.push_back(segment);
            }
        }
        EXPECT_EQ(lit, c.lit) << c.name;
    }
}

TEST(AchivmentsSceneTest, TabsAndPagersShowOnePageAtATime) {
    CAchievementsGame game;
    ASSERT_NE(game.open(), nullptr);
    // The pager runs in a circle over five pages: back from 0 lands on 4, and forward from 4 on 0.
    // These presses are expected to return false although they change the page.
    EXPECT_FALSE(game.press("Backward"));
    EXPECT_EQ(game.visiblePages("flagAchiv"), std::vector<uint32_t>{4}) << "from the first page to the fifth";
    EXPECT_EQ(game.screen->getCurrentPage(), 4u);
    EXPECT_FALSE(game.press("Forward"));
    EXPECT_EQ(game.visiblePages("flagAchiv"), std::vector<uint32_t>{0}) << "from the fifth page to the first";
    // Two steps lead from 0 over 1 to 2.
    EXPECT_FALSE(game.press("Forward"));
    EXPECT_FALSE(game.press("Forward"));
    EXPECT_EQ(game.visiblePages("flagAchiv"), std::vector<uint32_t>{2});

    // The path's tab has no pager, so both pairs of arrows must disappear. It brings its own start
    // mark and the text line "txt", which the other two tabs hide again.
    EXPECT_FALSE(game.press("2"));
    EXPECT_EQ(game.shown({"flagAchiv", "2_flag", "flagHero", "Forward", "Backward", "ForwardHero",
                          "BackwardHero", "2_flag/start_seg", "txt"}),
              "2_flag 2_flag/start_seg txt");
    EXPECT_EQ(game.text("txt"), "The way");

    EXPECT_FALSE(game.press("3"));
    EXPECT_EQ(game.shown({"flagAchiv", "2_flag", "flagHero", "Forward", "Backward", "ForwardHero",
                          "BackwardHero", "txt"}),
              "flagHero ForwardHero BackwardHero");
    // The hero pages begin at the first one although the achievements were left at index 2.
    EXPECT_EQ(game.visiblePages("flagHero"), std::vector<uint32_t>{0});
    // With three hero pages, one step back from 0 wraps to 2.
    EXPECT_FALSE(game.press("BackwardHero"));
    EXPECT_EQ(game.visiblePages("flagHero"), std::vector<uint32_t>{2});

    // Returning to the first tab resets it to page 0 rather than to the page at index 2 where it
    // was left.
    EXPECT_FALSE(game.press("1"));
    EXPECT_EQ(game.screen->getCurrentPage(), 0u);
    EXPECT_EQ(game.visiblePages("flagAchiv"), std::vector<uint32_t>{0});
    EXPECT_EQ(game.shown({"flagAchiv", "2_flag", "flagHero", "Forward", "Backward", "ForwardHero",
                          "BackwardHero", "txt"}),
              "flagAchiv Forward Backward");

    // A holder without pages: the pager does nothing.
    CAchievementsGame empty;
    SScreen screen;
    screen.heroPages = 0;
    ASSERT_NE(empty.open(screen), nullptr);
    // With a count of 0 there is no last page for a step back from 0 to wrap to, so the index has
    // to stay where it is.
    EXPECT_FALSE(empty.press("3"));
    EXPECT_FALSE(empty.press("ForwardHero"));
    EXPECT_FALSE(empty.press("BackwardHero"));
    EXPECT_EQ(empty.screen->getCurrentPage(), 0u);
}

TEST(AchivmentsSceneTest, HoveringShowsTooltipsAndHighlightsThePath) {
    CAchievementsGame game;
    // 42 lies between the thresholds 10 and 50. The tooltip must show this value itself, put in
    // place of "#p" in "Collected: #p", not the threshold reached.
    game.player()->setInt("wood_ready", 42);
    ASSERT_NE(game.open(), nullptr);
    scene::CBaseNode* bubble = game.part("bubble");

    test::CLogCapture capture;
    EXPECT_TRUE(game.hover("flagAchiv/1_flag/wood_ready", true));
    EXPECT_TRUE(test::containsLine(capture.lines(), "INF: hover set - wood_ready"));
    capture.take();
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(game.text("bubble/Name"), "Lumberjack");
    EXPECT_EQ(game.text("bubble/Text"), "Cut wood");
    EXPECT_EQ(game.text("bubble/Text2"), "Collected: 42");
    EXPECT_TRUE(game.part("bubble/Text2")->isVisible());
    // The tooltip stands at the achievement's position plus (55, 30), at z 200: 40 + 55 = 95 and
    // 50 + 30 = 80.
    EXPECT_EQ(bubble->getPosition(), core::CVector3d(95, 80, 200));
    EXPECT_TRUE(game.hover("flagAchiv/1_flag/wood_ready", false));
    EXPECT_FALSE(bubble->isVisible());

    EXPECT_TRUE(game.hover("flagAchiv/4_flag/level_2", true));
    EXPECT_EQ(game.text("bubble/Name"), "Two");
    // A plain achievement has no amount to report, so the line that the tiered one showed just
    // before must be hidden again.
    EXPECT_FALSE(game.part("bubble/Text2")->isVisible());
    // "level_2" has no position of its own, so the bare offset remains.
    EXPECT_EQ(bubble->getPosition(), core::CVector3d(55, 30, 200));

    // "seg11" is tested beside an ordinary segment because it comes to rest at a different depth.
    for (const char* segment : {"seg3", "seg11"}) {
        const std::string path = std::string("2_flag/") + segment;
        EXPECT_TRUE(game.hover(path.c_str(), true)) << segment;
        // The hovered segment is raised to z 10.
        EXPECT_FLOAT_EQ(game.part(path + "/seg")->getPosition().z, 10.0f) << segment;
        EXPECT_EQ(test::currentState(game.part(path + "/seg")), "hover_set") << segment;
        EXPECT_EQ(test::currentState(game.part(path + "/img")), "visible") << segment;
        EXPECT_FALSE(game.part("2_flag/start_seg")->isVisible()) << segment;
        EXPECT_TRUE(game.part("txt")->isVisible()) << segment;
        EXPECT_TRUE(game.hover(path.c_str(), false)) << segment;
        // "seg3" goes back to 2, but "seg11" ends at 3 although the description puts it at 2 too,
        // so the resting depth is not simply the value from the scene file.
        EXPECT_FLOAT_EQ(game.part(path + "/seg")->getPosition().z,
                        std::string(segment) == "seg11" ? 3.0f : 2.0f)
            << segment;
        // After leaving, the parts stay in the states "hover_kill" and "invisible"; they do not
        // return to the "black" they had on opening.
        EXPECT_EQ(test::currentState(game.part(path + "/seg")), "hover_kill") << segment;
        EXPECT_EQ(test::currentState(game.part(path + "/img")), "invisible") << segment;
        EXPECT_TRUE(game.part("2_flag/start_seg")->isVisible()) << segment;
        EXPECT_EQ(game.text("txt"), "The way") << segment;
    }
    // Hovering the same segment a second time must work from the states the first hover left
    // behind.
    EXPECT_TRUE(game.hover("2_flag/seg3", true));
    EXPECT_EQ(game.text("txt"), "The third part");
}

TEST(AchivmentsSceneTest, ExitAndEscapeGoBackWithoutATransition) {
    // Either way leaves the screen, so each one gets a game of its own.
    for (const char* how : {"ExitButton", "Escape"}) {
        CAchievementsGame game;
        ASSERT_NE(game.open(), nullptr) << how;
        // Enter is offered first, while the screen is still open, and must leave it as the current
        // scene.
        EXPECT_FALSE(test::keyUpIn(game.world, game.screen, 13)) << how << ": Enter does nothing";
        EXPECT_EQ(game.world.current(), game.screen) << how;
        if (std::string(how) == "Escape") {
            EXPECT_TRUE(test::keyUpIn(game.world, game.screen, 27)) << how;
        } else {
            // Unlike the tabs and pagers, this button is expected to return true.
            EXPECT_TRUE(game.press("ExitButton")) << how;
        }
        EXPECT_EQ(game.world.current(), game.menu) << how;
        // The state is read from the menu, the scene being returned to, and tells that it was
        // entered without a transition.
        EXPECT_EQ(test::probeState(game.menu), "NoTransTo") << how;
        // The capture has to start before the release and the tick, because the line that proves
        // the screen was destroyed is expected from them.
        test::CLogCapture capture;
        game.world.controller()->releaseUnusedContent();
        // The pointer is cleared before the tick, so that it does not dangle once the screen is
        // destroyed.
        game.screen = nullptr;
        game.world.tick(0);
        EXPECT_TRUE(test::containsLine(capture.lines(), "INF: >>>>>>>Achivements destruct")) << how;
    }
}

} // namespace
