// The hint bubbles: the build panel's bubble, the building bubble of the bubble buttons and the
// object bubble of a hovered level object.
#include "game/play/GamePlayScene.h"

#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/scene/Animator.h"
#include "game/level/ObjectConfig.h"
#include "game/level/WeatherNames.h"
#include "game/shell/GameController.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/PlayInteractionSupport.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <string>

using game::GGamePlayScene;
using game::ObjectDesc;
using game::StageDesc;
using namespace tov;

namespace {

// Tints are compared as packed values with the alpha in the top byte: both colours are opaque, and
// the dark red has 0xAA in its red byte and nothing in green and blue.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kDarkRed = 0xFFAA0000u;

// The direct child of node named name; ADD_FAILUREs and gives null without it.
scene::CBaseNode* child(const scene::CBaseNode* node, const char* name) {
    // Depth 1 matters because names repeat further down: "count" exists under both "_need" and
    // "_income". The failure is not fatal, so the test goes on with null and the helpers below
    // have to accept it.
    scene::CBaseNode* found = node != nullptr ? node->findChildByName(core::CName(name), 1) : nullptr;
    if (found == nullptr) {
        ADD_FAILURE() << "no part " << name;
    }
    return found;
}

// A missing node or one of another type gives "no text", which fails the comparison with a
// readable message instead of crashing the test.
std::string textOf(const scene::CBaseNode* node) {
    const scene::CTextNode* text = castTo<const scene::CTextNode>(node);
    return text != nullptr ? core::CString(text->getText()).c_str() : "no text";
}

// The 0 for a missing node equals neither of the expected colours, so it cannot pass for one.
uint32_t tintOf(const scene::CBaseNode* node) {
    return node != nullptr ? node->getTintColor().color : 0;
}

// The names of node's visible direct children in order, separated by spaces.
std::string visibleParts(const scene::CBaseNode* node) {
    // The order is that of the children in the interface and not the order in which they were
    // shown, so the expected strings depend on how the interface nodes are laid out.
    std::string names;
    for (uint32_t i = 0; node != nullptr && i < node->getChildCount(); ++i) {
        if (node->getChild(i)->isVisible()) {
            names +=
                (names.empty() ? "" : " ") + std::string(node->getChild(i)->getName().getString().c_str());
        }
    }
    return names;
}

std::string stateOf(const scene::CBaseNode* node) {
    const scene::CAnimator* animator = node != nullptr ? node->getCurrentStateAnimator() : nullptr;
    return animator != nullptr ? animator->getStateName().c_str() : "none";
}

// Holds the world, the scene loaded last and short ways to the three bubbles. The scene pointer
// comes from the world, and a further load replaces it.
class BubblesTest : public testing::Test {
protected:
    // Registered in the constructor, hence before any load, so that the world's factory knows the
    // class when a level with such objects is built.
    BubblesTest() { test::registerButtonedObject(world.factory.get()); }

    // A level of the given objects (under "level_objects") and configuration, with the bubbles'
    // interface.
    test::CTestPlayScene* load(const std::vector<test::SSceneNodeDesc>& objects = {},
                               const std::string& config = std::string()) {
        test::SPlayLevel level;
        level.levelObjects = objects;
        // An empty configuration leaves the level's own default in place rather than wrapping
        // nothing in XML.
        if (!config.empty()) {
            level.objects = test::configXml(config);
        }
        level.interface = test::interactionInterfaceNodes();
        scene = world.load(level);
        return scene;
    }
    // The cast is unchecked, so the index must belong to an object described with
    // buttonedObjectDesc.
    test::CButtonedObject* object(uint32_t index) const {
        return static_cast<test::CButtonedObject*>(scene->getLevelObject(index));
    }
    scene::CBaseNode* bubble() const { return world.interfacePart("bubble"); }
    // Two parts are named "bubble"; this one is looked up below "active_panel", while bubble()
    // asks for the interface's own.
    scene::CBaseNode* panelBubble() const { return child(world.interfacePart("active_panel"), "bubble"); }
    scene::CBaseNode* objectBubble() const { return world.interfacePart("simple_bubble"); }
    // The order is food, wood, gold, whereas the upgrade bubble lists its prices as gold, wood,
    // food.
    void setStock(int32_t food, int32_t wood, int32_t gold) {
        scene->setFood(food);
        scene->setWood(wood);
        scene->setGold(gold);
    }

    test::SPlaySceneWorld world;
    test::CTestPlayScene* scene = nullptr;
};

// Kinds 0 to 3 have a yield row, of which the house alone counts by adding; 5 to 8 have just a
// centred title; 4, 9 and -1 must leave the bubble without any visible part. Titles are expected
// as their key between percent signs, which is how texts come out in this test world.
TEST_F(BubblesTest, TheBuildPanelBubbleShowsTheKindsTitleAndForTheEconomyItsYieldAndIcon) {
    struct Case {
        int32_t kind;
        const char* parts;
        const char* titleNode;
        const char* title;
        const char* yield;
        const char* icons;
    };
    const Case cases[] = {
        {0, "title inc_count_text res_img_left", "title", "%House%", "+ 1", "ppl"},
        {1, "title inc_count_text res_img_left", "title", "%Mill%", "x 3", "food"},
        {2, "title inc_count_text res_img_left", "title", "%Sawmill%", "x 3", "wood"},
        {3, "title inc_count_text res_img_left", "title", "%Factory%", "x 3", "gold"},
        {4, "", nullptr, nullptr, nullptr, ""},
        {5, "title_mid", "title_mid", "%Sun_tower%", nullptr, ""},
        {6, "title_mid", "title_mid", "%Lightning_tower%", nullptr, ""},
        {7, "title_mid", "title_mid", "%Wind_tower%", nullptr, ""},
        {8, "title_mid", "title_mid", "%Snow_tower%", nullptr, ""},
        {9, "", nullptr, nullptr, nullptr, ""},
        {-1, "", nullptr, nullptr, nullptr, ""},
    };
    load();
    for (const Case& c : cases) {
        // Each after an economy kind, whose rows must not stay.
        scene->fillBuildPanelBubble(1);
        scene->fillBuildPanelBubble(c.kind);
        const std::string name = "kind " + std::to_string(c.kind);
        // The whole list is compared, so a row left over from the kind filled before fails as
        // surely as a missing one.
        EXPECT_EQ(visibleParts(panelBubble()), c.parts) << name;
        if (c.titleNode != nullptr) {
            EXPECT_EQ(textOf(child(panelBubble(), c.titleNode)), c.title) << name;
        }
        if (c.yield != nullptr) {
            EXPECT_EQ(textOf(child(panelBubble(), "inc_count_text")), c.yield) << name;
            EXPECT_EQ(visibleParts(child(panelBubble(), "res_img_left")), c.icons) << name;
        }
    }
}

// The table holds names that could match more than one action: "upgrade_speed_up" contains both
// "upgrade" and "speed_up" and must count as an upgrade. "freeze_up_altar" shows that a fragment
// need not end the name. An unknown name still opens the bubble, but with no part visible.
TEST_F(BubblesTest, TheBuildingBubblesActionIsTheFirstFragmentTheNameHolds) {
    struct Case {
        const char* name;
        const char* parts;
        const char* titleNode;
        const char* title;
    };
    const Case cases[] = {
        // No object offers the button: the price rows stay hidden.
        {"upgrade_mill", "text", "text", "%Upgrade_building%"},
        {"upgrade_speed_up", "text", "text", "%Upgrade_building%"},
        {"remove_farm", "text_mid", "text_mid", "%Delete_building%"},
        {"add_warrior_button", "text food_warrior text_warrior", "text", "%Add_warrior%"},
        {"speed_up", "text_mid", "text_mid", "%SpeedUpWorkers%"},
        {"freeze_up_altar", "text_mid", "text_mid", "%StopTime%"},
        {"grow_up", "text_mid", "text_mid", "%RestoreFields%"},
        {"damage_up", "text_mid", "text_mid", "%KillAllEnemies%"},
        {"rain_up", "text_mid", "text_mid", "%Mod_rain%"},
        {"sun_up", "text_mid", "text_mid", "%Mod_sun%"},
        {"wind_up", "text_mid", "text_mid", "%Mod_wind%"},
        {"lightning_up", "text_mid", "text_mid", "%Mod_lightning%"},
        {"nothing_known", "", nullptr, nullptr},
    };
    load();
    for (const Case& c : cases) {
        // The object bubble is made visible before each call, so finding it hidden afterwards
        // proves that the call itself hid it.
        world.interfacePart("simple_bubble")->setVisible(true);
        scene->showBuildingBubble(core::CString(c.name));
        EXPECT_TRUE(bubble()->isVisible()) << c.name;
        EXPECT_FALSE(objectBubble()->isVisible()) << c.name;
        EXPECT_EQ(bubble()->getPosition().z, 2000.0f) << c.name;
        EXPECT_EQ(visibleParts(bubble()), c.parts) << c.name;
        if (c.titleNode != nullptr) {
            EXPECT_EQ(textOf(child(bubble(), c.titleNode)), c.title) << c.name;
        }
    }
}

// Both objects offer the same button at different prices, so the texts 10, 20 and 30 can only come
// from the second one.
TEST_F(BubblesTest, UpgradePricesComeFromTheLastObjectOfferingTheButtonAndTurnDarkRedAboveTheStock) {
    const std::string first =
        test::stageXml("farm_stage1", test::keyXml("upgrade_gold", "1") + test::keyXml("upgrade_wood", "2") +
                                          test::keyXml("upgrade_food", "3"));
    const std::string second = test::stageXml("farm_stage1", test::keyXml("upgrade_gold", "10") +
                                                                 test::keyXml("upgrade_wood", "20") +
                                                                 test::keyXml("upgrade_food", "30"));
    load({test::buttonedObjectDesc("farm", 100, 0), test::buttonedObjectDesc("big_farm", 200, 100)},
         test::objectXml("farm", first) + test::objectXml("big_farm", second));
    object(0)->addBubbleButton(scene->getLevelSceneNode(), "upgrade_farm");
    // The second object gets another button first, so the search has to look past an object's
    // first button to find the upgrade.
    object(1)->addBubbleButton(scene->getLevelSceneNode(), "remove");
    object(1)->addBubbleButton(scene->getLevelSceneNode(), "upgrade_farm");
    struct Case {
        int32_t food, wood, gold;
        uint32_t goldTint, woodTint, foodTint;
    };
    // A price equal to the stock is still affordable: 30 food against a price of 30 stays black,
    // and 29 turns dark red. The later rows also check that a tint goes back to black once the
    // stock suffices.
    const Case cases[] = {
        {30, 20, 10, kBlack, kBlack, kBlack},
        {29, 20, 11, kBlack, kBlack, kDarkRed},
        {30, 19, 9, kDarkRed, kDarkRed, kBlack},
    };
    for (const Case& c : cases) {
        setStock(c.food, c.wood, c.gold);
        scene->showBuildingBubble(core::CString("upgrade_farm"));
        const std::string name =
            std::to_string(c.food) + "/" + std::to_string(c.wood) + "/" + std::to_string(c.gold);
        // Slot 1 is gold, slot 2 wood and slot 3 food; the price texts and tints below follow that
        // order.
        EXPECT_EQ(visibleParts(bubble()), "text 1 2 3 1_text 2_text 3_text") << name;
        EXPECT_EQ(textOf(child(bubble(), "1_text")) + " " + textOf(child(bubble(), "2_text")) + " " +
                      textOf(child(bubble(), "3_text")),
                  "10 20 30")
            << name;
        EXPECT_EQ(tintOf(child(bubble(), "1_text")), c.goldTint) << name;
        EXPECT_EQ(tintOf(child(bubble(), "2_text")), c.woodTint) << name;
        EXPECT_EQ(tintOf(child(bubble(), "3_text")), c.foodTint) << name;
    }
}

// Stages count from 1, so a start stage of 2 with one stage in the list points past its end. The
// title must still appear, without the price rows.
TEST_F(BubblesTest, AnUpgradeOfAnObjectWithoutACurrentStageInItsListShowsNoPrices) {
    const std::string stage = test::stageXml("s", test::keyXml("upgrade_gold", "10"));
    // Start stage 2 of one stage: no current stage.
    load({test::buttonedObjectDesc("farm", 100, 0)},
         test::objectXml("farm", stage, test::keyXml("start_stage", "2")));
    object(0)->addBubbleButton(scene->getLevelSceneNode(), "upgrade_farm");
    scene->showBuildingBubble(core::CString("upgrade_farm"));
    EXPECT_EQ(visibleParts(bubble()), "text");
}

// The price is five food, and exactly five is enough. The order of the values makes the label turn
// red at 4, back to black at 6 and red again at 0.
TEST_F(BubblesTest, TheWarriorsPriceLabelTurnsDarkRedBelowFiveFood) {
    load();
    for (const int32_t food : {5, 4, 6, 0}) {
        setStock(food, 0, 0);
        scene->showBuildingBubble(core::CString("add_warrior_button"));
        EXPECT_EQ(tintOf(child(bubble(), "text_warrior")), food < 5 ? kDarkRed : kBlack) << "food " << food;
    }
}

// The empty name is tried after a hide, when no bubble is remembered, so it must not bring the old
// one back. The last check shows that hiding acts on the bubble as a whole: "text_mid" keeps its
// own visible flag inside it.
TEST_F(BubblesTest, HidingForgetsTheBubbleSoAnEmptyNameChangesNothing) {
    load();
    scene->showBuildingBubble(core::CString("remove"));
    scene->hideBuildingBubble();
    EXPECT_FALSE(bubble()->isVisible());
    scene->showBuildingBubble(core::CString());
    EXPECT_FALSE(bubble()->isVisible());
    EXPECT_EQ(visibleParts(bubble()), "text_mid");
}

// The object bubble, from a record the test writes.
class ObjectBubbleTest : public BubblesTest {
protected:
    // An empty level is enough here, as each test hands its own record to showObjectBubble instead
    // of configuring objects.
    void SetUp() override { load(); }

    // Start stage 1 is the first entry of the list, so the one stage given here is the current
    // one.
    static ObjectDesc record(const StageDesc& stage, const char* nameTitle = "farm_title") {
        ObjectDesc desc;
        desc.nameTitle = nameTitle;
        desc.stages.push_back(stage);
        desc.startStage = 1;
        return desc;
    }
    // Fields other than the title keep their defaults, and a test sets just those it is about.
    static StageDesc titled(const char* title = "stage_title") {
        StageDesc stage;
        stage.stageTitle = title;
        return stage;
    }
    // The position is not zero, so the bubble is really moved; the last argument asks for it to be
    // shown rather than hidden.
    void show(const ObjectDesc& desc) { scene->showObjectBubble(desc, core::CVector3d(40, 50, 0), true); }
    scene::CBaseNode* part(const char* name) const { return child(objectBubble(), name); }
    // The needs and the yield have parts of the same names, such as "count", so each is searched
    // below its own group.
    scene::CBaseNode* needPart(const char* name) const { return child(part("_need"), name); }
    scene::CBaseNode* incomePart(const char* name) const { return child(part("_income"), name); }
    // The states asked of a probe since the last call.
    static std::string asked(scene::CBaseNode* node) { return test::takeShown(node); }
};

// A position of zero means keeping x and y. The depth is spoiled on purpose before the second
// call, so that 2100 can only come from that call. The final call, with false, hides the bubble.
TEST_F(ObjectBubbleTest, AZeroPositionKeepsThePlaceButSetsTheDepth) {
    show(record(titled()));
    EXPECT_EQ(objectBubble()->getPosition(), core::CVector3d(40, 50, 2100));
    objectBubble()->setPositionZ(5);
    scene->showObjectBubble(record(titled()), core::CVector3d(0, 0, 0), true);
    EXPECT_EQ(objectBubble()->getPosition(), core::CVector3d(40, 50, 2100));
    EXPECT_TRUE(objectBubble()->isVisible());
    scene->showObjectBubble(record(titled()), core::CVector3d(0, 0, 0), false);
    EXPECT_FALSE(objectBubble()->isVisible());
}

// A stage title of "-" hands over to the object's name, and with no name there either the bubble
// stays hidden. An empty stage title is a different case: it hides the bubble even though the
// object has a name.
TEST_F(ObjectBubbleTest, TheTitleIsTheStagesOrTheObjectsAndWithoutEitherThereIsNoBubble) {
    struct Case {
        const char* stageTitle;
        const char* nameTitle;
        bool shown;
        const char* title;
    };
    const Case cases[] = {
        {"stage_title", "farm_title", true, "%stage_title%"},
        {"-", "farm_title", true, "%farm_title%"},
        {"-", "", false, nullptr},
        {"", "farm_title", false, nullptr},
    };
    for (const Case& c : cases) {
        show(record(titled(c.stageTitle), c.nameTitle));
        const std::string name = std::string(c.stageTitle) + "/" + c.nameTitle;
        EXPECT_EQ(objectBubble()->isVisible(), c.shown) << name;
        if (c.shown) {
            EXPECT_EQ(visibleParts(objectBubble()), "_title") << name;
            EXPECT_EQ(textOf(part("_title")), c.title) << name;
            // The title takes the state "bottom" when it stands alone; with a hint or needs beside
            // it the tests further down expect "top".
            EXPECT_EQ(stateOf(part("_title")), "bottom") << name;
        }
    }
}

// With one stage in the list only 1 is valid, so the values lie just outside it on both sides and
// far beyond it. The bubble is made visible first, since a hidden one would pass without the call
// doing anything.
TEST_F(ObjectBubbleTest, ARecordWithoutACurrentStageInItsListHidesTheBubble) {
    for (const int32_t stage : {-1, 0, 2, 100}) {
        objectBubble()->setVisible(true);
        ObjectDesc desc = record(titled());
        desc.startStage = stage;
        show(desc);
        EXPECT_FALSE(objectBubble()->isVisible()) << "stage " << stage;
    }
}

// The rain hint depends on the level: 31 and 43 are the ends of the range that asks for the
// crystal, and 30 and 44 lie just outside it. Snow and sun at level 35, inside that range, keep
// their own hints.
TEST_F(ObjectBubbleTest, AWeatherStageShowsTheTitleAndTheCastHintAndPointsItsTower) {
    struct Case {
        int32_t weather;
        int32_t level;
        const char* hint;
    };
    const Case cases[] = {
        {game::WEATHER_RAIN, 31, "%use_crystal%"}, {game::WEATHER_RAIN, 43, "%use_crystal%"},
        {game::WEATHER_RAIN, 30, "%use_rain%"},    {game::WEATHER_RAIN, 44, "%use_rain%"},
        {game::WEATHER_SNOW, 35, "%use_snow%"},    {game::WEATHER_SUN, 35, "%use_sun%"},
        {game::WEATHER_WIND, 1, "%use_wind%"},     {game::WEATHER_LIGHTNING, 1, "%use_lightning%"},
    };
    for (const Case& c : cases) {
        // The controller counts levels from 0, so level 31 is set as index 30.
        game::GGameController::getInstance()->setLevelIndex(c.level - 1);
        StageDesc stage = titled();
        stage.weather = c.weather;
        // Prices and yields are not shown beside a weather.
        stage.cost.food = 10;
        stage.income.gold = 3;
        show(record(stage));
        const std::string name = "weather " + std::to_string(c.weather) + " level " + std::to_string(c.level);
        EXPECT_EQ(visibleParts(objectBubble()), "_title _bottom_text") << name;
        EXPECT_EQ(stateOf(part("_title")), "top") << name;
        EXPECT_EQ(textOf(part("_bottom_text")), c.hint) << name;
    }
}

// The prices are placed in the order food, wood, gold. The first one present takes "count", and
// any later one takes "count1". With all three present, wood and gold both go to the second slot
// and gold, written last, leaves its 5 there.
TEST_F(ObjectBubbleTest, PricesTakeTwoSlotsTintedByTheStock) {
    struct Case {
        const char* name;
        int32_t food, wood, gold;
        const char* count;
        uint32_t countTint;
        const char* count1;
        uint32_t count1Tint;
        const char* icons;
        const char* needStates;
    };
    // Stock: food 10, wood 10, gold 4.
    // The first case leaves slot 2 untouched as the scene file gave it.
    const Case cases[] = {
        {"wood alone", 0, 11, 0, "11", kDarkRed, "old", 0xFFFFFFFFu, "img_wood:1", "1_res"},
        {"food and gold", 10, 0, 5, "10", kBlack, "5", kDarkRed, "img_food:1 img_gold:2", "1_res 2_res"},
        {"all three", 10, 3, 5, "10", kBlack, "5", kDarkRed, "img_food:1 img_wood:2 img_gold:2",
         "1_res 2_res 2_res"},
    };
    for (const Case& c : cases) {
        // The stock is set again for each case, so that the tints depend on the row alone: 11 wood
        // against 10 is dark red, 10 food against 10 is black.
        scene->setFood(10);
        scene->setWood(10);
        scene->setGold(4);
        StageDesc stage = titled();
        stage.cost = {c.food, c.wood, c.gold};
        // Reading a probe empties it, so these calls throw away the states of the previous case
        // and leave only those of the coming show.
        asked(part("_need"));
        for (const char* icon : {"img_food", "img_wood", "img_gold"}) {
            asked(needPart(icon));
        }
        show(record(stage));
        std::string icons;
        for (const char* icon : {"img_food", "img_wood", "img_gold"}) {
            // Each visible icon is written with the slot state it was given, so "img_gold:2" means
            // the gold icon sits in the second slot.
            if (needPart(icon)->isVisible()) {
                icons += (icons.empty() ? "" : " ") + std::string(icon) + ":" + asked(needPart(icon));
            }
        }
        EXPECT_EQ(stateOf(part("_title")), "top") << c.name;
        EXPECT_EQ(icons, c.icons) << c.name;
        EXPECT_EQ(asked(part("_need")), c.needStates) << c.name;
        EXPECT_EQ(textOf(needPart("count")), c.count) << c.name;
        EXPECT_EQ(tintOf(needPart("count")), c.countTint) << c.name;
        EXPECT_EQ(textOf(needPart("count1")), c.count1) << c.name;
        EXPECT_EQ(tintOf(needPart("count1")), c.count1Tint) << c.name;
        // "old" is the text the scene came with, so a case expecting it also expects the second
        // label to be hidden.
        EXPECT_EQ(needPart("count1")->isVisible(), std::string(c.count1) != "old") << c.name;
        // Needs alone.
        EXPECT_EQ(part("_need")->getPosition(), core::CVector3d(0, 27, 7)) << c.name;
        EXPECT_FALSE(part("_income")->isVisible()) << c.name;
    }
}

// The price is the food cost times the whole seconds left. At 3500 of 10000 ms there are 6500
// left, which is 6 seconds and 60 food. At 9500 the remaining half second costs nothing. At 11000
// the count would be -1 second and -10 food, and has to show 0.
TEST_F(ObjectBubbleTest, ASpeedUpPriceIsPerRemainingWholeSecondAndNeverNegative) {
    struct Case {
        int32_t elapsed;
        const char* count;
    };
    const Case cases[] = {{3500, "60"}, {0, "100"}, {9500, "0"}, {10999, "0"}, {11000, "0"}, {50000, "0"}};
    for (const Case& c : cases) {
        scene->setFood(1000);
        StageDesc stage = titled();
        stage.cost.food = 10;
        stage.speedUp = true;
        stage.workTime = 10000;
        ObjectDesc desc = record(stage);
        desc.elapsedWorkTime = c.elapsed;
        show(desc);
        EXPECT_EQ(textOf(needPart("count")), c.count) << "elapsed " << c.elapsed;
    }
}

// Two crystals in the inventory cover the two needed, so the first label is black; there is no
// stone, so the second is dark red. The stage sets no separate count for the stone, which shows 2
// as well.
TEST_F(ObjectBubbleTest, NeededObjectsShowTheirIconsAndCountsAgainstTheInventory) {
    // The images are written to the folder the icons are loaded from, so the check for a texture
    // below has something to find.
    world.writeImage("images/interface/obj_in_bubble/crystal.png");
    world.writeImage("images/interface/obj_in_bubble/stone.png");
    scene->addInventoryObject(core::CString("crystal"), 2);
    StageDesc stage = titled();
    stage.needObject = "crystal";
    stage.needObjectCount = 2;
    stage.needObject2 = "stone";
    show(record(stage));
    EXPECT_EQ(visibleParts(part("_need")), "need count count1 img_object img_object1");
    EXPECT_EQ(textOf(needPart("count")), "2");
    EXPECT_EQ(tintOf(needPart("count")), kBlack);
    EXPECT_EQ(textOf(needPart("count1")), "2");
    EXPECT_EQ(tintOf(needPart("count1")), kDarkRed);
    EXPECT_NE(castTo<scene::CSpriteNode>(needPart("img_object"))->getAtlasTexture(), nullptr);
    EXPECT_EQ(asked(part("_need")), "1_res 2_res");

    // Beside a price the first needed object takes slot 2; the second is not shown.
    stage.cost.gold = 1;
    show(record(stage));
    EXPECT_EQ(visibleParts(part("_need")), "need count count1 img_object1 img_gold");
    // The second label now speaks for the crystal, so the dark red that the stone left on it must
    // turn black again.
    EXPECT_EQ(textOf(needPart("count1")), "2");
    EXPECT_EQ(tintOf(needPart("count1")), kBlack);
}

// The image lies one folder above the icons, just where "../crystal" would lead, so the hidden
// icon comes from the name being turned down and not from a missing file.
TEST_F(ObjectBubbleTest, AnIconNameThatCouldLeaveItsFolderIsRefused) {
    world.writeImage("images/interface/crystal.png");
    StageDesc stage = titled();
    stage.needObject = "../crystal";
    stage.needObjectCount = 3;
    show(record(stage));
    EXPECT_FALSE(needPart("img_object")->isVisible());
    EXPECT_EQ(textOf(needPart("count")), "old");
    // The tint is set even though the icon and the text are not: none of the three crystals is in
    // the inventory, so the label is dark red while still reading "old".
    EXPECT_EQ(tintOf(needPart("count")), kDarkRed);
}

// The yield has one slot. The values are in the order food, wood, gold, so with no food the 4 wood
// is shown and the 2 gold is left out.
TEST_F(ObjectBubbleTest, TheYieldShowsTheFirstResourceOrTheObjectAndSitsBelowTheNeeds) {
    world.writeImage("images/interface/obj_in_bubble/crystal.png");
    StageDesc stage = titled();
    stage.income = {0, 4, 2};
    show(record(stage));
    EXPECT_EQ(visibleParts(part("_income")), "income count img_wood");
    EXPECT_EQ(textOf(incomePart("count")), "4");
    EXPECT_EQ(stateOf(part("_income")), "top");
    EXPECT_FALSE(part("_need")->isVisible());

    // The object goes before the resources: the 4 wood is still set in the stage, yet its icon
    // must be gone and the count must read 7.
    stage.incomeObject = "crystal";
    stage.incomeObjectCount = 7;
    stage.cost.wood = 1;
    show(record(stage));
    EXPECT_EQ(visibleParts(part("_income")), "income count img_object");
    EXPECT_EQ(textOf(incomePart("count")), "7");
    // Adding a price brings up the needs, which moves the yield from its "top" state to "bottom".
    EXPECT_EQ(stateOf(part("_income")), "bottom");
    // The needs sit at y 22 here and not at the 27 they have when shown without a yield.
    EXPECT_EQ(part("_need")->getPosition(), core::CVector3d(0, 22, 7));
    EXPECT_EQ(visibleParts(objectBubble()), "_title _need _income");
}

} // namespace
