// The press dispatch: the start panel, the play field, the units and objects before the buttons,
// the build buttons on a free site, the warrior bought for food, the menu.
#include "game/play/GamePlayScene.h"

#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/GameController.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlayInteractionSupport.h"
#include "tests/support/PlaySceneSupport.h"
#include "tests/support/SceneFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace tov;

namespace {

// Compares complete lines, prefix included; part of a line does not count as found.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class PressDispatchTest : public testing::Test {
protected:
    PressDispatchTest() { test::registerButtonedObject(world.factory.get()); }

    // Two free building sites (points 1 and 2) and a farm (point 3) worked by three.
    test::CTestPlayScene* load() {
        test::SPlayLevel level;
        // The order here gives the indices used by object(): 0 and 1 are the free sites and 2 is
        // the farm.
        level.levelObjects = {test::buttonedObjectDesc("building", 100, 0),
                              test::buttonedObjectDesc("building_place", 200, 100),
                              test::buttonedObjectDesc("farm", 300, 100)};
        // Worked stages: a press waits for a worker.
        const std::string worked = test::keyXml("worker_count", "1");
        // Both sites share one set of stages: the free "default" and one stage for each building
        // the tests order. A build button moves the site to the stage that bears the button's
        // name.
        const std::string site = test::stageXml("default", worked) + test::stageXml("farm_build", worked) +
                                 test::stageXml("mill_build", worked) + test::stageXml("sun_build", worked);
        level.objects = test::configXml(
            test::objectXml("building", site) + test::objectXml("building_place", site) +
            test::objectXml("farm", test::stageXml("farm_stage1", test::keyXml("worker_count", "3"))));
        level.interface = test::interactionInterfaceNodes();
        scene = world.load(level);
        return scene;
    }
    // Presses the node, the start panel dismissed first unless keepPanel.
    bool press(scene::CBaseNode* node) {
        // The scene's handler is called directly, and the start panel is left as it is. While the
        // panel is up a press is spent on it, so most tests call dismissStartPanel() first.
        CEventSceneNotifyPress* event = new CEventSceneNotifyPress(node);
        const bool consumed = scene->OnEventSceneNotifyPress(event);
        event->release();
        return consumed;
    }
    // A node named name under the interface, as a button the player presses.
    scene::CBaseNode* button(const char* name) {
        // A part the interface already has is reused, so that the scene and the test speak of the
        // same node; only a missing one is made.
        if (scene::CBaseNode* part = world.interfacePart(name)) {
            return part;
        }
        scene::CBaseNode* node =
            new scene::CBaseNode(content::CCreationParams(), world.interfaceNode(), nullptr);
        node->setName(core::CName(name));
        // The node was created under the interface, which keeps it alive, so the creator's
        // reference can go and the returned pointer stays valid as long as the interface does.
        node->release();
        return node;
    }
    // Build buttons and their closing marks are looked up below the active panel, not in the whole
    // interface.
    scene::CBaseNode* panelPart(const char* name) const {
        return world.interfacePart("active_panel")->findChildByName(core::CName(name), 1);
    }
    // The name is of no account, because the first press goes to the panel whatever was hit.
    void dismissStartPanel() { press(button("anything")); }
    game::CUniversalObjectNode* object(uint32_t index) const { return scene->getLevelObject(index); }

    test::SPlaySceneWorld world;
    test::CTestPlayScene* scene = nullptr;
};

TEST_F(PressDispatchTest, TheFirstPressOnlyDismissesTheStartPanel) {
    struct Case {
        int32_t level;
        bool finalPanel;
        bool dismissed;
    };
    // Level 46 waits for its own start panel.
    const Case cases[] = {{1, false, true}, {45, false, true}, {46, true, true}, {46, false, false}};
    for (const Case& c : cases) {
        world.controller->setLevelIndex(c.level - 1);
        load();
        scene->setFinalLevelPanel(c.finalPanel);
        // The pictures and the field are put into the state before a dismissal by hand, so each
        // row starts alike whatever the load left behind.
        world.interfacePart("start_panel")->setVisible(true);
        world.interfacePart("press_to_continue")->setVisible(false);
        scene->setFieldCanBeHit(false);
        // 10 food would pay for a warrior at 5, so the unchanged stock below shows that the press
        // was used up by the panel and not refused for want of food.
        scene->setFood(10);
        const std::string name =
            "level " + std::to_string(c.level) + (c.finalPanel ? " with" : " without") + " its own panel";
        EXPECT_TRUE(press(button("add_warrior_button"))) << name;
        EXPECT_FALSE(scene->isStartPanelShown()) << name;
        EXPECT_EQ(world.interfacePart("start_panel")->isVisible(), !c.dismissed) << name;
        EXPECT_EQ(world.interfacePart("press_to_continue")->isVisible(), c.dismissed) << name;
        EXPECT_EQ(object(0)->getCanBeHit(), c.dismissed) << name;
        // The press did nothing else.
        EXPECT_EQ(scene->getFood(), 10) << name;
        EXPECT_EQ(scene->getHumanController()->getWarriorCount(), 0u) << name;
    }
}

TEST_F(PressDispatchTest, PressingThePlayFieldClearsTheFocusEvenWhileItDismissesThePanel) {
    load();
    scene->setFocusedObject(object(0));
    // The node named "Scene" is the play field. One press has to do both jobs here: drop the focus
    // and dismiss the panel.
    press(button("Scene"));
    EXPECT_EQ(scene->getFocusedObject(), nullptr);
    EXPECT_FALSE(scene->isStartPanelShown());
    EXPECT_TRUE(world.interfacePart("press_to_continue")->isVisible());
}

TEST_F(PressDispatchTest, ThePressLogsTheNodeAndItsParent) {
    load();
    test::CLogCapture log;
    press(button("tutorial_list"));
    const std::vector<std::string> lines = log.lines();
    // The range below reaches to the third line, so a shorter log has to end the test before the
    // iterators are formed.
    ASSERT_GE(lines.size(), 3u);
    // Only the first three lines are fixed; what the press goes on to log is left open.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"INF: OnEventSceneNotifyPress", "INF: tutorial_list",
                                        "INF: parent name: interface"}));
}

TEST_F(PressDispatchTest, AWarriorNamedLikeALevelObjectIsTheOneActedOn) {
    load();
    dismissStartPanel();
    scene->getHumanController()->addWarrior();
    scene::CBaseNode* warrior = scene->getHumanController()->getWarrior(0);
    // The press is sorted out by name, so equal names force a choice. The warriors have to be
    // asked before the level objects, or the farm would be activated in the warrior's place.
    warrior->setName(object(2)->getName());
    press(warrior);
    EXPECT_EQ(scene->getFocusedObject(), nullptr) << "the object was not activated";
    // Named alone, the object is.
    warrior->setName(core::CName("warrior0"));
    press(object(2));
    EXPECT_EQ(scene->getFocusedObject(), object(2));
}

TEST_F(PressDispatchTest, TheFirstFarmOnAFreeSiteKeepsTheFarmEntryOpenAndTheSecondClosesIt) {
    load();
    dismissStartPanel();
    for (uint32_t site = 0; site < 2; ++site) {
        // A build button carries no site of its own: it builds on the focused object, so the focus
        // has to be set before the press.
        scene->setFocusedObject(object(site));
        // A new capture for each farm, so the two lock lines must come from this press and not
        // from the one before.
        test::CLogCapture log;
        press(panelPart("farm_build"));
        const std::string name = "farm " + std::to_string(site + 1);
        EXPECT_STREQ(object(site)->getStageName().c_str(), "farm_build") << name;
        EXPECT_TRUE(contains(log.lines(), "INF: >>>>>>>>>>>>>LOCK FARM>>>>>>>>>")) << name;
        EXPECT_TRUE(contains(log.lines(), "INF: >>>>>>>>>>>>>FARM LOCKED>>>>>>>>>")) << name;
        EXPECT_EQ(scene->getFarmBuildCount(), static_cast<int32_t>(site + 1)) << name;
        // The entry stays open after the first farm, with a count of 1, and its closing mark
        // appears with the second, when site is 1 and the count is 2.
        EXPECT_EQ(panelPart("close_farm")->isVisible(), site == 1) << name;
    }
}

TEST_F(PressDispatchTest, BuildButtonsCloseTheirEntryOnlyForAFreeSite) {
    struct Case {
        const char* button;
        uint32_t site;
        const char* stage;
        const char* closed;
    };
    // The last column names the closing mark expected to appear, or is null where none may. Site 2
    // is the working farm, which must keep its stage when a mill is ordered on it.
    const Case cases[] = {
        {"mill_build", 0, "mill_build", "close_mill"},
        // A tower closes nothing here.
        {"sun_build", 1, "sun_build", nullptr},
        // Not a free site: nothing.
        {"mill_build", 2, "farm_stage1", nullptr},
    };
    for (const Case& c : cases) {
        // Loaded anew for each row, so a mark shown by one building cannot be taken for the work
        // of the next.
        load();
        dismissStartPanel();
        scene->setFocusedObject(object(c.site));
        press(panelPart(c.button));
        const std::string name = std::string(c.button) + " on " + std::to_string(c.site);
        EXPECT_STREQ(object(c.site)->getStageName().c_str(), c.stage) << name;
        for (const char* mark : {"close_mill", "close_sun", "close_farm"}) {
            // The null test comes first because a std::string must not be built from a null
            // pointer. Marks other than the named one have to stay hidden.
            EXPECT_EQ(panelPart(mark)->isVisible(), c.closed != nullptr && std::string(c.closed) == mark)
                << name << " " << mark;
        }
    }
    // Without a focused object a build button changes nothing.
    load();
    dismissStartPanel();
    press(panelPart("mill_build"));
    EXPECT_FALSE(panelPart("close_mill")->isVisible());
    EXPECT_STREQ(object(0)->getStageName().c_str(), "default");
}

TEST_F(PressDispatchTest, ABuildButtonWithTheRoadFromHomeBlockedDropsTheSiteAndMarksTheBlocker) {
    test::SPlayLevel level;
    // Home is point 0; the rock on point 1 blocks the only road to the site on point 2.
    level.levelObjects = {test::buttonedObjectDesc("rock", 100, 0),
                          test::buttonedObjectDesc("building", 200, 100)};
    // The danger key is what turns the rock into an obstacle on the road. The site's own stages
    // are ordinary, so a refusal can only come from the way there.
    level.objects = test::configXml(
        test::objectXml("rock", test::stageXml("rock"), test::keyXml("danger", "true")) +
        test::objectXml("building", test::stageXml("default") + test::stageXml("farm_build")));
    level.interface = test::interactionInterfaceNodes();
    scene = world.load(level);
    dismissStartPanel();
    scene::CBaseNode* arrow = world.interfacePart("arrow_top");
    // Empties the arrow's record, so the state read after the press is the scene's hint and not
    // something shown during the load.
    test::takeShown(arrow);
    scene->setFocusedObject(object(1));
    press(panelPart("farm_build"));
    EXPECT_EQ(scene->getFocusedObject(), nullptr);
    EXPECT_STREQ(object(1)->getStageName().c_str(), "default");
    EXPECT_EQ(scene->getFarmBuildCount(), 0);
    EXPECT_EQ(test::takeShown(arrow), "micro_work");
    // The arrow stands over the rock that has to be cleared, object 0, and not over the site the
    // player chose.
    EXPECT_EQ(arrow->getPosition().x, object(0)->getPosition().x);
}

TEST_F(PressDispatchTest, APressForASiteNoRoadReachesSpendsNothingAndSaysSoOnce) {
    test::SPlayLevel level;
    // Points 4 and 5 lie apart: no road of the file leads there.
    level.points.push_back(core::CVector3d(900, 600, 1));
    level.points.push_back(core::CVector3d(1200, 600, 1));
    level.properties = R"(<int Name="startFood" Value="50"/><int Name="startWood" Value="50"/>)";
    level.levelObjects = {test::buttonedObjectDesc("building", 900, 600),
                          test::buttonedObjectDesc("hut", 1200, 600)};
    // Both orders cost the same 20 food and 10 wood, less than the starting stock, so any spending
    // would show in the totals.
    const std::string cost =
        test::keyXml("worker_count", "1") + test::keyXml("food", "20") + test::keyXml("wood", "10");
    level.objects = test::configXml(
        test::objectXml("building", test::stageXml("default") + test::stageXml("farm_build", cost)) +
        test::objectXml("hut", test::stageXml("repair", cost)));
    level.interface = test::interactionInterfaceNodes();
    scene = world.load(level);
    dismissStartPanel();
    ASSERT_EQ(object(0)->getPlace(), 4);
    ASSERT_EQ(object(1)->getPlace(), 5);
    const int32_t food = scene->getFood();
    const int32_t wood = scene->getWood();
    // Enough is in store for either order, so the refusal below cannot be due to missing food or
    // wood.
    ASSERT_GE(food, 20);
    ASSERT_GE(wood, 10);
    test::CLogCapture log;
    scene->setFocusedObject(object(0));
    press(panelPart("farm_build"));
    EXPECT_EQ(scene->getFocusedObject(), nullptr);
    EXPECT_STREQ(object(0)->getStageName().c_str(), "default");
    EXPECT_EQ(scene->getFarmBuildCount(), 0);
    // The hut is pressed twice to show that the warning for its point is not repeated. Both
    // presses fail alike, but the log may hold only one line about point 5.
    for (int twice = 0; twice < 2; ++twice) {
        press(object(1));
    }
    EXPECT_EQ(scene->getFood(), food);
    EXPECT_EQ(scene->getWood(), wood);
    EXPECT_EQ(object(1)->getAssignedCount(), 0);
    // The request must not wait in the queue either, since no worker could ever walk there.
    EXPECT_EQ(scene->getHumanController()->getPendingWorkerCount(), 0u);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(test::countLine(lines, "WRN: Human controller: no road leads from point 0 to point 4"), 1u);
    EXPECT_EQ(test::countLine(lines, "WRN: Human controller: no road leads from point 0 to point 5"), 1u);
}

TEST_F(PressDispatchTest, TheRightButtonWithdrawsTheHoveredObjectsNewestRequest) {
    load();
    dismissStartPanel();
    game::CHumanControllerNode* humans = scene->getHumanController();
    // The level's one worker goes; the next two requests wait.
    press(object(2));
    press(object(2));
    press(object(2));
    ASSERT_EQ(humans->getPendingWorkerCount(), 2u);
    CEventMouseRightButtonUp* up = new CEventMouseRightButtonUp(5, 5);
    // The same event is offered twice and released only after the second time. The first offer
    // finds nothing hovered and must leave the queue alone.
    EXPECT_FALSE(scene->handleEvent(up));
    EXPECT_EQ(humans->getPendingWorkerCount(), 2u) << "nothing hovered";
    scene->setHoveredObject(object(2));
    EXPECT_FALSE(scene->handleEvent(up));
    up->release();
    // One click takes back one request, from 2 to 1; the other keeps waiting.
    EXPECT_EQ(humans->getPendingWorkerCount(), 1u);
}

TEST_F(PressDispatchTest, AWarriorCostsFiveFood) {
    struct Case {
        int32_t food;
        int32_t left;
        uint32_t warriors;
    };
    // 5 food is just enough and leaves 0, while 4 buys nothing and stays 4. 12 would pay for two
    // warriors, but a press buys one and leaves 7.
    const Case cases[] = {{5, 0, 1}, {4, 4, 0}, {12, 7, 1}};
    for (const Case& c : cases) {
        load();
        dismissStartPanel();
        scene->setFood(c.food);
        // The bubble is opened first so that its fate can be seen: a purchase closes it, and a
        // press without enough food leaves it up.
        scene->showBuildingBubble(core::CString("add_warrior_button"));
        press(button("add_warrior_button"));
        const std::string name = "food " + std::to_string(c.food);
        EXPECT_EQ(scene->getFood(), c.left) << name;
        EXPECT_EQ(scene->getHumanController()->getWarriorCount(), c.warriors) << name;
        EXPECT_EQ(world.interfacePart("bubble")->isVisible(), c.warriors == 0) << name;
    }
}

TEST_F(PressDispatchTest, TheMenuButtonClicksOnceAndOpensTheGameMenuOverTheLevel) {
    world.files.writeFile("assets/scenes/GameMenuScene.tscn",
                          test::writeEmptyScene("SceneNode", "game_menu"));
    load();
    scene::CSceneManager* manager = world.controller->getSceneManager();
    manager->switchToScene(scene);
    dismissStartPanel();
    // The cues so far, including those of the dismissal, are dropped, so the single click below
    // belongs to the menu button.
    world.takeCues();
    press(button("menu_button"));
    EXPECT_EQ(world.takeCues(), std::vector<std::string>{"ButtonClick"});
    ASSERT_NE(manager->getCurrentScene(), nullptr);
    EXPECT_EQ(manager->getCurrentScene()->getName(), core::CName("game_menu"));
}

TEST_F(PressDispatchTest, APressOnABubbleButtonRunsThatObjectsCommand) {
    test::SPlayLevel level;
    level.levelObjects = {test::buttonedObjectDesc("farm", 100, 0),
                          test::buttonedObjectDesc("mill", 200, 100)};
    // The two prices differ so that the gold shows who paid: from 10, the farm's upgrade leaves 6,
    // the mill's would leave 9 and both together 5.
    level.objects = test::configXml(
        test::objectXml("farm", test::stageXml("farm_stage1", test::keyXml("upgrade_gold", "4")) +
                                    test::stageXml("farm_stage2")) +
        test::objectXml("mill", test::stageXml("mill_stage1", test::keyXml("upgrade_gold", "1")) +
                                    test::stageXml("mill_stage2")));
    level.interface = test::interactionInterfaceNodes();
    scene = world.load(level);
    ASSERT_NE(scene, nullptr);
    scene->addGold(10);
    // The cast relies on the class registered in the fixture's constructor, which is the one these
    // level objects are made from. Only the farm is given a button, so the press has just one
    // owner to find.
    scene::CBaseNode* upgrade = static_cast<test::CButtonedObject*>(object(0))->addBubbleButton(
        scene->getLevelSceneNode(), "upgrade_farm");
    dismissStartPanel();
    EXPECT_TRUE(press(upgrade));
    EXPECT_EQ(object(0)->getStageName(), "farm_stage2");
    EXPECT_EQ(object(1)->getStageName(), "mill_stage1") << "only the object that offers the button";
    EXPECT_EQ(scene->getGold(), 6);
}

} // namespace
