// The building node base: its class and defaults, the set-up by the play scene, hit-testing,
// selection with the focus bubble, the information and delete bubbles against the stock, the
// open and closed marks, the interface marker, and destruction.

#include "game/objects/BuildingNode.h"

#include "engine/gui/ButtonNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "game/level/GameConfiguration.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/units/PeopleNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/NodeClassSupport.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::GBuildingNode;
using tov::content::CCreationParams;
using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CControlNode;
using tov::test::partDesc;
using tov::test::probeDesc;
using tov::test::SLevelObjectWorld;
using tov::test::SSceneNodeDesc;
using tov::test::takeShown;
using Calls = std::vector<std::string>;

// A building whose protected members a test sets.
class CTestBuilding : public GBuildingNode {
public:
    using GBuildingNode::GBuildingNode;

    void setSelectable(bool selectable) { m_selectable = selectable; }
    void setKind(int32_t kind) { m_kind = kind; }
    // Hold a reference of the building's own.
    void giveButtons(tov::scene::CButtonNode* upgrade, tov::scene::CButtonNode* remove) {
        tov::assignReference(m_upgradeButton, upgrade);
        tov::assignReference(m_deleteButton, remove);
    }
    void giveWorker(game::GPeopleNode* worker) { tov::assignReference(m_worker, worker); }

protected:
    // The destructor is protected because nodes live by their reference count; a test holds one
    // through CRefHolder and cannot put it on the stack.
    ~CTestBuilding() override = default;
};

// The building template: "hit", "g1", "n1" and "bubble" probes.
SSceneNodeDesc houseTemplate() {
    return SSceneNodeDesc("BaseNode", "house", {},
                          {probeDesc("hit"), probeDesc("g1"), probeDesc("n1"), probeDesc("bubble")});
}

// A world whose factory makes "TestBuilding" nodes of the "house" template, with an interface of
// "active_building", "focus_bubble" (holding "title_mid", "inc_count_text" and "icon"), "bubble"
// (holding "text" and "1_text" to "3_text") and "del_bubble".
struct SBuildingWorld {
    SBuildingWorld() {
        // The factory has to know the class before building() loads a node of that type, and the
        // template must be registered before a node names it.
        world.factory->registerClass(tov::core::CStringW(u"TestBuilding"), [](const CCreationParams& params) {
            return static_cast<CBaseNode*>(new CTestBuilding(params, nullptr, nullptr));
        });
        world.addTemplate(houseTemplate());
        world.setInterface(SSceneNodeDesc(
            "BaseNode", "interface", {},
            {probeDesc("active_building"),
             SSceneNodeDesc("BaseNode", "focus_bubble", {},
                            {SSceneNodeDesc("TextNode", "title_mid"),
                             SSceneNodeDesc("TextNode", "inc_count_text"), probeDesc("icon")}),
             SSceneNodeDesc("BaseNode", "bubble", {},
                            {SSceneNodeDesc("TextNode", "text"), SSceneNodeDesc("TextNode", "1_text"),
                             SSceneNodeDesc("TextNode", "2_text"), SSceneNodeDesc("TextNode", "3_text")}),
             probeDesc("del_bubble")}));
        // The scene gets a plain pointer, while the holder below owns the configuration, so tests
        // can change its costs after the world is built.
        world.scene.gameConfiguration = configuration.get();
        // The dictionary belongs to the engine services and not to this world. Its texts would
        // stay for later tests, which is why the destructor clears it.
        tov::CDictionary* dictionary = tov::getEngineServices()->getDictionary();
        dictionary->setText("BuildPlace", tov::core::CStringW(u"Build here"));
        dictionary->setText("Upgrade_building", tov::core::CStringW(u"Upgrade"));
    }
    ~SBuildingWorld() { tov::getEngineServices()->getDictionary()->clear(); }

    // A building named name at (x, y) of the "house" template; borrowed.
    CTestBuilding* building(const std::string& name = "12", float x = 300, float y = 200) {
        // The result is null when the loaded node is not a CTestBuilding, so callers assert on it
        // before use.
        return dynamic_cast<CTestBuilding*>(
            world.load(partDesc("TestBuilding", name, x, y, 0, {{"string", "TemplateName", "house"}})));
    }
    CBaseNode* interfacePart(const char* name) const { return world.interfacePart(name); }
    // Both the bubble and its text must exist in the interface built above; neither is checked for
    // null.
    std::u16string textOf(const char* bubble, const char* name) const {
        const auto* text =
            tov::castTo<tov::scene::CTextNode>(interfacePart(bubble)->findChildByName(CName(name), 1));
        return tov::test::units(text->getText());
    }

    SLevelObjectWorld world;
    CRefHolder<game::GGameConfiguration> configuration{new game::GGameConfiguration()};
};

CBaseNode* part(const GBuildingNode* building, const char* name) {
    // The parts are direct children of the template's root, so a search of depth 1 is enough. The
    // building must have a template.
    return building->getTemplateRoot()->findChildByName(CName(name), 1);
}

// The log is captured from before the first constructor, because the test compares the complete
// list of lines at its end.
TEST(BuildingNodeTest, TheClassesFollowTheGameClassPatternAndLogTheirLife) {
    tov::test::CLogCapture log;
    CRefHolder<GBuildingNode> building(new GBuildingNode(CCreationParams(), nullptr, nullptr));
    CRefHolder<game::GWeatherTowerNode> tower(
        new game::GWeatherTowerNode(CCreationParams(), nullptr, nullptr));
    tov::test::expectNodeClass<GBuildingNode>(building.get(), 1179, CControlNode::getStaticTypeId(),
                                              game::GWeatherTowerNode::getStaticTypeId(), u"GBuildingNode");
    // The tower names 1179 as its parent, the id that the building has just been checked for.
    tov::test::expectNodeClass<game::GWeatherTowerNode>(
        tower.get(), 1228, 1179, tov::scene::CSceneNode::getStaticTypeId(), u"GWeatherTowerNode");
    // The name is set before the node goes, since the line logged at destruction ends with it.
    building->setName(CName("farm3"));
    EXPECT_TRUE(building->isSelectable());
    EXPECT_FALSE(building->isSelected());
    EXPECT_EQ(building->getLevel(), 1);
    EXPECT_EQ(building->getKind(), 57);
    EXPECT_EQ(building->getWorker(), nullptr);
    // On the base class upgrade() reports false, and run() reports true.
    EXPECT_FALSE(building->upgrade());
    EXPECT_TRUE(building->run(15));
    building->setLevel(2);
    EXPECT_EQ(building->getLevel(), 2);
    building->setSpeedUp(7);
    EXPECT_EQ(building->getSpeedUp(), 7u);
    // The holder has the only reference, so clearing it destroys the building at once and logs the
    // line while the capture is still active.
    building.set(nullptr);
    // The constructor line of the building appears twice because the tower runs its base
    // constructor first. The tower is still alive here, so it adds no line of its own destruction.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"INF: building node constructor", "INF: building node constructor",
                                        "INF: weather tower node constructor", "INF: build destruct farm3"}));
}

TEST(BuildingNodeTest, AttachingReadsThePointIdFromTheNameAndHidesTheBubble) {
    struct Case {
        const char* name;
        int32_t pointId;
    };
    // The id is the whole number at the start of the name, with an optional sign: "+3b" gives 3
    // and "-7" gives -7. A name that starts with a letter gives 0 even if it ends in a digit, as
    // "weathertower1" does, and so does an empty one.
    const Case cases[] = {{"12", 12}, {"weathertower1", 0}, {"-7", -7}, {"+3b", 3}, {"", 0}};
    SBuildingWorld world;
    for (const Case& c : cases) {
        CTestBuilding* building = world.building(c.name);
        ASSERT_NE(building, nullptr) << c.name;
        // The bubble is visible before attaching, so its being hidden afterwards is the work of
        // attachToScene.
        EXPECT_TRUE(part(building, "bubble")->isVisible()) << c.name;
        building->attachToScene(&world.world.scene);
        EXPECT_EQ(building->getPointId(), c.pointId) << c.name;
        EXPECT_TRUE(building->isAttached()) << c.name;
        EXPECT_EQ(building->getScene(), &world.world.scene) << c.name;
        EXPECT_FALSE(part(building, "bubble")->isVisible()) << c.name;
    }
}

TEST(BuildingNodeTest, ABuildingThatIsNotSelectableIsNeverHittable) {
    struct Case {
        bool selectable;
        bool on;
        bool hittable;
    };
    // The result is the logical "and" of the two flags; switching on has no effect on a building
    // that is not selectable.
    const Case cases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    SBuildingWorld world;
    for (const Case& c : cases) {
        CTestBuilding* building = world.building();
        ASSERT_NE(building, nullptr);
        building->setSelectable(c.selectable);
        // The flag is first set to the opposite of the expected value, so the setter must really
        // write it. In the third case it starts as true and has to be cleared although the call
        // asks for true.
        building->setCanBeHit(!c.hittable);
        building->setHittable(c.on);
        EXPECT_EQ(building->getCanBeHit(), c.hittable) << "selectable " << c.selectable << ", on " << c.on;
    }
}

TEST(BuildingNodeTest, SelectingPlaysItsCueShowsTheHitAndPutsTheFocusBubbleBeside) {
    SBuildingWorld world;
    CTestBuilding* building = world.building("12", 300, 200);
    ASSERT_NE(building, nullptr);
    building->attachToScene(&world.world.scene);
    CBaseNode* bubble = world.interfacePart("focus_bubble");
    // Both parts are hidden first, so the selection itself has to show them. The calls made by
    // attaching are dropped for the same reason.
    bubble->setVisible(false);
    part(building, "hit")->setVisible(false);
    world.world.takeCalls();

    building->setSelected(true);
    EXPECT_TRUE(building->isSelected());
    EXPECT_EQ(world.world.takeCalls(), (Calls{"playSound 3"}));
    EXPECT_TRUE(part(building, "hit")->isVisible());
    // The bubble stands 35 to the right of the building and 10 further in y: (300 + 35, 200 + 10),
    // at a z of 5100.
    EXPECT_EQ(bubble->getPosition(), CVector3d(335, 210, 5100));
    EXPECT_TRUE(bubble->isVisible());
    // The focus bubble is shared by all buildings through the interface, so selecting must also
    // hide the icon and the count and show the title it needs.
    EXPECT_FALSE(bubble->findChildByName(CName("icon"), 1)->isVisible());
    EXPECT_FALSE(bubble->findChildByName(CName("inc_count_text"), 1)->isVisible());
    EXPECT_TRUE(bubble->findChildByName(CName("title_mid"), 1)->isVisible());
    EXPECT_EQ(world.textOf("focus_bubble", "title_mid"), u"Build here");

    building->setSelected(false);
    EXPECT_FALSE(building->isSelected());
    // Deselecting plays a sound as well, number 0 instead of 3.
    EXPECT_EQ(world.world.takeCalls(), (Calls{"playSound 0"}));
    EXPECT_FALSE(part(building, "hit")->isVisible());
    EXPECT_FALSE(bubble->isVisible());
}

TEST(BuildingNodeTest, TheInformationBubbleShowsTheUpgradeCostRedWhereTheStockFallsShort) {
    SBuildingWorld world;
    // Each cost is a vector whose x, y and z are the gold, wood and food figures, in that order.
    world.configuration->farm2 = CVector3d(10, 20, 30);
    world.configuration->mine2 = CVector3d(1, 1, 1);
    world.world.scene.gold = 10;
    world.world.scene.wood = 19;
    world.world.scene.food = 30;
    struct Case {
        int32_t kind;
        std::vector<std::u16string> figures;
        std::vector<uint32_t> colours;
    };
    const uint32_t red = 0xFFFF0000u;
    const uint32_t black = 0xFF000000u;
    // Kind 0 takes farm2 and kind 3 takes mine2. For kind 0 the gold of 10 meets a stock of 10 and
    // stays black, the wood of 20 exceeds 19 and turns red, and the food of 30 meets 30. Kind 4
    // shows zeros, which no stock can fall short of. As kind 3 follows kind 0 on the same nodes,
    // the red figure must also be set back to black.
    const Case cases[] = {
        {0, {u"10", u"20", u"30"}, {black, red, black}},
        {3, {u"1", u"1", u"1"}, {black, black, black}},
        {4, {u"0", u"0", u"0"}, {black, black, black}},
    };
    CBaseNode* bubble = world.interfacePart("bubble");
    for (const Case& c : cases) {
        CTestBuilding* building = world.building();
        ASSERT_NE(building, nullptr);
        building->attachToScene(&world.world.scene);
        building->setKind(c.kind);
        CRefHolder<tov::scene::CButtonNode> button(
            new tov::scene::CButtonNode(CCreationParams(), nullptr, nullptr));
        // The bubble is placed from the button and not from the building: x is 40 + 5, y stays 50,
        // and the button's z of 7 gives way to 5100.
        button->setPosition(CVector3d(40, 50, 7));
        building->giveButtons(button.get(), nullptr);
        bubble->setVisible(false);
        building->showInfoBubble(true);
        EXPECT_EQ(bubble->getPosition(), CVector3d(45, 50, 5100)) << "kind " << c.kind;
        EXPECT_TRUE(bubble->isVisible()) << "kind " << c.kind;
        EXPECT_EQ(world.textOf("bubble", "text"), u"Upgrade") << "kind " << c.kind;
        const char* names[] = {"1_text", "2_text", "3_text"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(world.textOf("bubble", names[i]), c.figures[i])
                << "kind " << c.kind << ", " << names[i];
            EXPECT_EQ(bubble->findChildByName(CName(names[i]), 1)->getTintColor().color, c.colours[i])
                << "kind " << c.kind << ", " << names[i];
        }
        building->showInfoBubble(false);
        EXPECT_FALSE(bubble->isVisible()) << "kind " << c.kind;
    }

    // Without an upgrade button the bubble stays as it is.
    CTestBuilding* bare = world.building();
    ASSERT_NE(bare, nullptr);
    bare->attachToScene(&world.world.scene);
    bubble->setVisible(false);
    bare->showInfoBubble(true);
    EXPECT_FALSE(bubble->isVisible());
}

// This kind takes a different way through showInfoBubble: it colours a text in the focus bubble
// and leaves the upgrade bubble alone.
TEST(BuildingNodeTest, KindThirteenOnlyColoursTheFocusBubblesCountByTheFoodStock) {
    struct Case {
        int32_t food;
        uint32_t colour;
    };
    // The limit is 5 food: 4 is red and 5 is black. The last case goes back to 0, so the colour
    // must be able to return to red after it was black.
    const Case cases[] = {{4, 0xFFFF0000u}, {5, 0xFF000000u}, {0, 0xFFFF0000u}};
    SBuildingWorld world;
    CTestBuilding* building = world.building();
    ASSERT_NE(building, nullptr);
    building->attachToScene(&world.world.scene);
    building->setKind(13);
    CRefHolder<tov::scene::CButtonNode> button(
        new tov::scene::CButtonNode(CCreationParams(), nullptr, nullptr));
    // The building has an upgrade button, so the bubble's staying closed is due to the kind and
    // not to a missing button.
    building->giveButtons(button.get(), nullptr);
    CBaseNode* bubble = world.interfacePart("bubble");
    bubble->setVisible(false);
    for (const Case& c : cases) {
        world.world.scene.food = c.food;
        building->showInfoBubble(true);
        EXPECT_EQ(world.interfacePart("focus_bubble")
                      ->findChildByName(CName("inc_count_text"), 1)
                      ->getTintColor()
                      .color,
                  c.colour)
            << c.food << " food";
        EXPECT_FALSE(bubble->isVisible()) << "the upgrade bubble stays closed";
    }
}

TEST(BuildingNodeTest, TheDeleteBubbleTakesThePlaceOfTheFocusBubbleBesideTheDeleteButton) {
    SBuildingWorld world;
    CTestBuilding* building = world.building();
    ASSERT_NE(building, nullptr);
    building->attachToScene(&world.world.scene);
    CBaseNode* focus = world.interfacePart("focus_bubble");
    CBaseNode* remove = world.interfacePart("del_bubble");
    // Without a delete button there is no place for the bubble, so the call must return before it
    // hides the focus bubble.
    building->showDeleteBubble(true);
    EXPECT_TRUE(focus->isVisible()) << "no delete button, nothing changes";

    CRefHolder<tov::scene::CButtonNode> button(
        new tov::scene::CButtonNode(CCreationParams(), nullptr, nullptr));
    button->setPosition(CVector3d(60, 70, 0));
    // Only the delete button is given, which shows that this bubble does not depend on the upgrade
    // button.
    building->giveButtons(nullptr, button.get());
    remove->setVisible(false);
    building->showDeleteBubble(true);
    EXPECT_FALSE(focus->isVisible());
    EXPECT_TRUE(remove->isVisible());
    // The place is the button's x plus 5 with its y unchanged, at the same z of 5100 as the other
    // bubbles.
    EXPECT_EQ(remove->getPosition(), CVector3d(65, 70, 5100));
    building->showDeleteBubble(false);
    EXPECT_FALSE(remove->isVisible());
}

TEST(BuildingNodeTest, OpeningShowsTheGlowAndClosingTheRefusalEachWithItsCue) {
    tov::test::SCueDeviceWorld sounds({"Add_Target", "Delete_Target"});
    SBuildingWorld world;
    CTestBuilding* building = world.building();
    ASSERT_NE(building, nullptr);
    // The refusal mark is made visible so that opening has something to hide, and the states
    // recorded so far are dropped from both marks.
    part(building, "n1")->setVisible(true);
    takeShown(part(building, "g1"));
    takeShown(part(building, "n1"));
    building->setOpen(true);
    // Opening also hides the "hit" part, so the selection mark and the glow do not show together.
    EXPECT_FALSE(part(building, "hit")->isVisible());
    EXPECT_TRUE(part(building, "g1")->isVisible());
    EXPECT_FALSE(part(building, "n1")->isVisible());
    EXPECT_EQ(takeShown(part(building, "g1")), "open");
    EXPECT_EQ(sounds.playingCount("Add_Target"), 1);

    building->setOpen(false);
    EXPECT_FALSE(part(building, "g1")->isVisible());
    EXPECT_EQ(takeShown(part(building, "n1")), "open");
    // An empty result means that closing only hides the glow and does not play its "open" state
    // again.
    EXPECT_EQ(takeShown(part(building, "g1")), "");
    EXPECT_EQ(sounds.playingCount("Delete_Target"), 1);

    part(building, "g1")->setVisible(true);
    building->hideGlow();
    EXPECT_FALSE(part(building, "g1")->isVisible());
}

// The marker is an interface part in scene coordinates, so the letterbox's scale and shift must
// not enter into its place.
TEST(BuildingNodeTest, TheMarkerStandsBesideTheBuildingInSceneCoordinates) {
    SBuildingWorld world;
    CTestBuilding* building = world.building("5", 300, 200);
    ASSERT_NE(building, nullptr);
    building->attachToScene(&world.world.scene);
    // The letterbox: twice the size, 100 pixels to the right.
    world.world.letterbox(building, 2, 100);
    CBaseNode* marker = world.interfacePart("active_building");
    marker->setVisible(false);
    building->setHighlighted(true);
    // The marker stands at (300 + 70, 200 + 55). Had the letterbox been left in, the building
    // would count as standing at 2 * 300 + 100 = 700, far from the expected 370.
    EXPECT_EQ(marker->getPosition(), CVector3d(370, 255, 5));
    EXPECT_TRUE(marker->isVisible());
    building->setHighlighted(false);
    EXPECT_FALSE(marker->isVisible());
}

TEST(BuildingNodeTest, DestroyingReleasesOnlyTheMembersThatAreSet) {
    SBuildingWorld world;
    {
        tov::test::CLogCapture quiet;
        // Nothing is set on this building, so its destructor has to get by with null members. The
        // capture keeps its log lines out of the test's output.
        CRefHolder<CTestBuilding> empty(new CTestBuilding(CCreationParams(), nullptr, nullptr));
    }
    CRefHolder<tov::scene::CButtonNode> upgrade(
        new tov::scene::CButtonNode(CCreationParams(), nullptr, nullptr));
    CRefHolder<tov::scene::CButtonNode> remove(
        new tov::scene::CButtonNode(CCreationParams(), nullptr, nullptr));
    CRefHolder<game::GPeopleNode> worker(new game::GPeopleNode(CCreationParams(), nullptr, nullptr));
    {
        tov::test::CLogCapture quiet;
        CRefHolder<CTestBuilding> full(new CTestBuilding(CCreationParams(), nullptr, nullptr));
        full->giveButtons(upgrade.get(), remove.get());
        full->giveWorker(worker.get());
        EXPECT_EQ(full->getUpgradeButton(), upgrade.get());
        EXPECT_EQ(full->getDeleteButton(), remove.get());
        EXPECT_EQ(full->getWorker(), worker.get());
        // One reference is the test's holder and the other the building's own.
        EXPECT_EQ(upgrade->getReferenceCount(), 2);
    }
    // The inner block has ended and the building is gone. A count of 1 shows that it released each
    // member exactly once: 2 would be a leak, and one release too many would have destroyed a node
    // that the test still holds.
    EXPECT_EQ(upgrade->getReferenceCount(), 1);
    EXPECT_EQ(remove->getReferenceCount(), 1);
    EXPECT_EQ(worker->getReferenceCount(), 1);
}

} // namespace
