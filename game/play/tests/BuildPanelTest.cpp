// The build panel: costs, tints and buttons against the stock, and the kinds closed and reopened.
#include "game/play/GamePlayScene.h"

#include "engine/gui/TextNode.h"
#include "engine/scene/ControlNode.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <string>

using game::GGamePlayScene;
using namespace tov;

namespace {

// Tints are packed alpha first, so 0xFF000000 is opaque black and 0xFFFF0000 opaque red. The first
// marks a cost the stock covers, the second one it falls short of.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;

// The tests find the panel's nodes by name: a kind's bubble holds its costs as children named
// gold, wood and food, and its build button is a separate control beside the bubble.
class BuildPanelTest : public testing::Test {
protected:
    // A level of the given level properties whose panel is open; farm1 costs 100 gold and 50 wood,
    // mill1 30 gold and 12.5 wood.
    test::CTestPlayScene* load(const std::string& properties = std::string()) {
        // Written before the level loads. The keys end in 1 while the panel's nodes use the bare
        // kind, so farm1 prices farm_bubble. The three components are gold, wood and food in that
        // order.
        world.writeGameConfiguration(R"(<vector3d Name="farm1" Value="100;50;0"/>)"
                                     R"(<vector3d Name="mill1" Value="30;12.5;0"/>)");
        test::SPlayLevel level;
        level.properties = properties;
        scene = world.load(level);
        // The panel needs a state before updateBuildButtons() touches it, and loading alone gives
        // it none.
        panel()->applyState(core::CName("open"), nullptr, core::CName());
        return scene;
    }
    scene::CBaseNode* panel() const { return world.interfacePart("active_panel"); }
    scene::CBaseNode* part(const std::string& name) const {
        return panel()->findChildByName(core::CName(name.c_str()), 1);
    }
    // Searches inside the kind's own bubble, because the bubbles share the child names gold, wood
    // and food.
    scene::CBaseNode* cost(const std::string& kind, const char* resource) const {
        return part(kind + "_bubble")->findChildByName(core::CName(resource), 1);
    }
    std::string costText(const std::string& kind, const char* resource) const {
        return core::CString(castTo<scene::CTextNode>(cost(kind, resource))->getText()).c_str();
    }
    // Reads the control's enabled flag alone. Whether the button can be hit is a separate flag,
    // which the last test checks directly.
    bool enabled(const std::string& kind) const {
        return castTo<scene::CControlNode>(part(kind + "_build"))->isEnabled();
    }
    void setStock(int32_t gold, int32_t wood, int32_t food) {
        scene->setGold(gold);
        scene->setWood(wood);
        scene->setFood(food);
    }

    test::SPlaySceneWorld world;
    // Null until a level is loaded, so setStock() needs a load first.
    test::CTestPlayScene* scene = nullptr;
};

} // namespace

TEST_F(BuildPanelTest, ACostCoveredByTheStockIsBlackAndAllThreeEnableTheButton) {
    struct Case {
        int32_t gold, wood, food;
        bool enabled;
        uint32_t goldTint, woodTint, foodTint;
    };
    // The farm costs 100/50/0. An exact match counts as covered; 99 gold or 49 wood reddens that
    // one cost and disables the button. Food stays black at a stock of 0, since 0 covers a cost of
    // 0.
    const Case cases[] = {
        {100, 50, 0, true, kBlack, kBlack, kBlack}, {99, 50, 0, false, kRed, kBlack, kBlack},
        {100, 49, 0, false, kBlack, kRed, kBlack},  {5000, 5000, 5000, true, kBlack, kBlack, kBlack},
        {0, 0, 0, false, kRed, kRed, kBlack},
    };
    load();
    for (const Case& c : cases) {
        setStock(c.gold, c.wood, c.food);
        scene->updateBuildButtons();
        const std::string name =
            std::to_string(c.gold) + "/" + std::to_string(c.wood) + "/" + std::to_string(c.food);
        EXPECT_EQ(enabled("farm"), c.enabled) << name;
        EXPECT_EQ(cost("farm", "gold")->getTintColor().color, c.goldTint) << name;
        EXPECT_EQ(cost("farm", "wood")->getTintColor().color, c.woodTint) << name;
        EXPECT_EQ(cost("farm", "food")->getTintColor().color, c.foodTint) << name;
        // The texts are the same in all the cases: the stock changes tints and the button, not the
        // numbers.
        EXPECT_EQ(costText("farm", "gold") + " " + costText("farm", "wood") + " " + costText("farm", "food"),
                  "100 50 0")
            << name;
    }
    EXPECT_EQ(costText("mill", "gold") + " " + costText("mill", "wood"), "30 12.5");
    // Without entries in the configuration a kind costs nothing.
    EXPECT_EQ(costText("wind", "gold"), "0");
    // The last case left the stock at 0/0/0, so this holds because nothing covers a cost of
    // nothing.
    EXPECT_TRUE(enabled("wind"));
}

TEST_F(BuildPanelTest, EveryStockChangeRefreshesAnOpenPanelOnly) {
    load();
    setStock(99, 50, 0);
    scene->updateBuildButtons();
    ASSERT_FALSE(enabled("farm"));
    // 99 + 1 just meets the cost of 100. No refresh is called here, so addGold() has to bring it
    // about itself.
    scene->addGold(1);
    EXPECT_TRUE(enabled("farm"));
    scene->spendWood(1);
    EXPECT_FALSE(enabled("farm"));
    EXPECT_EQ(cost("farm", "wood")->getTintColor().color, kRed);

    // A closed panel keeps what it showed.
    panel()->applyState(core::CName("close"), nullptr, core::CName());
    // 49 + 1 covers the wood again, so a refresh would turn the cost black and enable the button.
    // The unchanged values show that none ran.
    scene->addWood(1);
    EXPECT_FALSE(enabled("farm"));
    EXPECT_EQ(cost("farm", "wood")->getTintColor().color, kRed);
}

TEST_F(BuildPanelTest, APanelWithoutAStateIsNotRefreshed) {
    // Loads by hand, because load() would open the panel and so give it a state.
    world.writeGameConfiguration(R"(<vector3d Name="farm1" Value="100;50;0"/>)");
    scene = world.load(test::SPlayLevel());
    scene->updateBuildButtons();
    EXPECT_EQ(costText("farm", "gold"), "");
    EXPECT_TRUE(enabled("farm"));
}

TEST_F(BuildPanelTest, AKindTheLevelDoesNotOfferShowsItsClosedMarkerOnEveryRefresh) {
    load(R"(<bool Name="wind_button" Value="false"/>)");
    // Enough for any cost used here, so a disabled button cannot be blamed on the stock.
    setStock(5000, 5000, 5000);
    // The second pass starts from a panel reopened by showBuildPanel(), which proves that the
    // level's flag is applied again and not just once.
    for (int pass = 0; pass < 2; ++pass) {
        scene->updateBuildButtons();
        EXPECT_TRUE(part("close_wind")->isVisible()) << pass;
        EXPECT_FALSE(enabled("wind")) << pass;
        EXPECT_FALSE(part("wind_bubble")->isVisible()) << pass;
        // The refresh skips the costs of a closed kind: the text stays empty instead of becoming
        // the "0" of an offered kind without a price.
        EXPECT_EQ(costText("wind", "gold"), "") << pass;
        EXPECT_FALSE(part("close_sun")->isVisible()) << pass;
        EXPECT_TRUE(enabled("sun")) << pass;
        // Reopened, the next refresh closes it again.
        scene->showBuildPanel("wind", false);
    }
}

TEST_F(BuildPanelTest, AClosedKindStaysUnpressableThroughARefreshUntilReopened) {
    load();
    setStock(5000, 5000, 5000);
    scene->showBuildPanel("mill", true);
    EXPECT_TRUE(part("close_mill")->isVisible());
    EXPECT_FALSE(enabled("mill"));
    EXPECT_FALSE(part("mill_bubble")->isVisible());
    // This flag, not the enabled one, is what outlasts the refresh below.
    EXPECT_FALSE(part("mill_build")->getCanBeHit());
    scene->updateBuildButtons();
    EXPECT_TRUE(enabled("mill")) << "the refresh reads only the level's flag";
    EXPECT_FALSE(part("mill_build")->getCanBeHit());

    // Reopening has to give the hit flag back, since updateBuildButtons() leaves it alone.
    scene->showBuildPanel("mill", false);
    EXPECT_FALSE(part("close_mill")->isVisible());
    EXPECT_TRUE(enabled("mill"));
    EXPECT_TRUE(part("mill_bubble")->isVisible());
    EXPECT_TRUE(part("mill_build")->getCanBeHit());
    // The other kinds are not touched, and an unknown kind touches nothing.
    EXPECT_TRUE(part("farm_build")->getCanBeHit());
    scene->showBuildPanel("castle", true);
    EXPECT_TRUE(part("farm_build")->getCanBeHit());
}
