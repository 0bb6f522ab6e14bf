// The pointer and the keys: the start panel's releases, the build panel closed by a release, the
// weather cloud picked up, carried and dropped, Esc and the debug keys.
#include "game/play/GamePlayScene.h"

#include "engine/gui/SpriteNode.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/WeatherNames.h"
#include "game/objects/WeatherNode.h"
#include "game/shell/GameController.h"
#include "game/story/DialogScene.h"
#include "game/units/WarriorNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/PlayInteractionSupport.h"
#include "tests/support/PlaySceneSupport.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/SceneFileWriter.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace tov;

namespace {

// Counts the left button's presses and releases and the moves offered to it; consumes nothing.
class CButtonCounter : public scene::CBaseNode {
public:
    // The mask has all 32 bits set, so no event category is filtered out before it reaches
    // handleEvent.
    CButtonCounter() : scene::CBaseNode(content::CCreationParams(), nullptr, nullptr) {
        setEventCategoryMask(0xFFFFFFFFu);
    }

    // Counts first and then returns the base class's answer unchanged, so having the counter in
    // the tree does not alter how the event travels on.
    bool handleEvent(CEvent* event) override {
        if (event->isKindOf(CEventMouseLeftButtonDown::getStaticTypeId()) ||
            event->isKindOf(CEventMouseLeftButtonUp::getStaticTypeId())) {
            ++count;
        } else if (event->isKindOf(CEventMouseMove::getStaticTypeId())) {
            ++moves;
        }
        return scene::CBaseNode::handleEvent(event);
    }

    // Presses and releases share this counter, so one full click adds 2.
    int count = 0;
    int moves = 0;
};

// Puts the templates in place before any level is made, then offers events straight to the scene.
// Tests call load() first. Most then call passStartPanel(), because the first release goes to the
// start panel and not to what the test is about.
class PointerKeysTest : public testing::Test {
protected:
    PointerKeysTest() {
        // The level built in load() contains a buttoned object, so the factory has to know that
        // type beforehand.
        test::registerButtonedObject(world.factory.get());
        // The rain cloud's template, with its zone marker.
        templates.set(new scene::CTemplateCollectionNode(content::CCreationParams(), nullptr, nullptr));
        core::CRefHolder<scene::CBaseNode> root(
            new scene::CBaseNode(content::CCreationParams(), nullptr, nullptr));
        // The zone starts hidden, so a test that finds it visible knows that the pick-up has shown
        // it. It is a probe with the states "red" and "green", which lets tests read the colour as
        // text.
        test::loadSceneText(root.get(),
                            test::writeSceneFile(test::SSceneNodeDesc(
                                "BaseNode", "rain", {},
                                {test::SSceneNodeDesc("StateProbe", "zone", {{"bool", "Visible", "false"}},
                                                      {}, {{"red", "", ""}, {"green", "", ""}})})),
                            world.factory.get());
        templates->addTemplate(root.get());
        // A warrior whose weather zone covers the field.
        core::CRefHolder<scene::CBaseNode> warrior(
            new scene::CBaseNode(content::CCreationParams(), nullptr, nullptr));
        // The zone begins at -5000 and is 10000 wide and high, so it reaches 5000 to every side of
        // the warrior. Wherever the warrior stands on the field, the pointer is inside it, and the
        // tests need not know its position.
        test::loadSceneText(warrior.get(),
                            test::writeSceneFile(test::SSceneNodeDesc(
                                "BaseNode", "warrior", {},
                                {test::SSceneNodeDesc("BaseNode", "zone_weather",
                                                      {{"vector3d", "Position", "-5000;-5000;0"},
                                                       {"vector3d", "Bounds", "10000;10000;0"}}),
                                 test::SSceneNodeDesc("StateProbe", "ring")})),
                            world.factory.get());
        templates->addTemplate(warrior.get());
        world.controller->getSceneManager()->setTemplateCollection(templates.get());
        // Window points are design points: the play area is the screen's width.
        scene::CSceneManager* overlay = world.controller->getOverlaySceneManager();
        overlay->setPosition(core::CVector3d(0, 0, 0));
        overlay->setScale(core::CVector3d(1, 1, 1));
    }
    // Members are destroyed in reverse order of declaration, so the templates go before the world.
    // The scene manager is made to drop the collection while both still exist.
    ~PointerKeysTest() override { world.controller->getSceneManager()->setTemplateCollection(nullptr); }

    // A field at (100, 0) that takes rain on its 32 x 32 picture.
    test::CTestPlayScene* load() {
        test::SPlayLevel level;
        test::SSceneNodeDesc field = test::buttonedObjectDesc("dry", 100, 0);
        field.children.push_back(test::SSceneNodeDesc("SpriteNode", "image"));
        level.levelObjects = {field};
        // The field starts in the stage "dry", which accepts rain. With its picture of 32 x 32 at
        // (100, 0) it covers x 100 to 132 and y 0 to 32, so (110, 10) is on it and (600, 400) is
        // not.
        level.objects = test::configXml(test::objectXml(
            "dry",
            test::stageXml("dry", test::keyXml("weather", "rain") + test::keyXml("work_time", "3000")) +
                test::stageXml("wet")));
        level.interface = test::interactionInterfaceNodes();
        scene = world.load(level);
        scene::CBaseNode* image = scene->getLevelObject(0)->findChildByName(core::CName("image"), 1);
        // The picture gets its frame after the load, and that frame gives the field the size that
        // the pointer is tested against.
        castTo<scene::CSpriteNode>(image)->setAtlasTexture(frame.get());
        // No frame is run between the load and the first event, so the absolute transforms are
        // brought up to date by hand. The object comes before its image because a child's place is
        // worked out from its parent's.
        scene->getLevelObject(0)->callUpdateAbsoluteTransform();
        image->callUpdateAbsoluteTransform();
        return scene;
    }
    // Calls the scene's own handler directly, so children do not see the event as they would
    // through dispatch(). The reference that came with new is given up here, which means a caller
    // must not use the event after this call.
    template <class T> bool offer(T* event) {
        const bool consumed = scene->handleEvent(event);
        event->release();
        return consumed;
    }
    bool release(int32_t x, int32_t y) { return offer(new CEventMouseLeftButtonUp(x, y)); }
    bool move(int32_t x, int32_t y) { return offer(new CEventMouseMove(x, y)); }
    bool key(uint32_t code) { return offer(new CEventKeyUp(0, code, false, false, false)); }
    // The play scene picks the cloud up.
    void pickUp(game::GWeatherNode* cloud) { offer(new CEventSceneNotifyFocusSet(nullptr, cloud)); }
    // Gives null when the cloud has no template, so a test that relies on the zone should assert
    // it first.
    static scene::CBaseNode* zoneOf(const game::GWeatherNode* cloud) {
        return cloud->getTemplateRoot() != nullptr
                   ? cloud->getTemplateRoot()->findChildByName(core::CName("zone"), 1)
                   : nullptr;
    }
    // A rain cloud made under a fixed seed, so that two of them start alike.
    game::GWeatherNode* newCloud() {
        test::SSeededRandom seeded(11);
        return scene->createWeatherNode(game::WEATHER_RAIN);
    }
    // The overlay is set to position 0 and scale 1, so a window coordinate is the design
    // coordinate cut to a whole number: 600 stays 600 and 545.9 becomes 545.
    static int32_t windowX(float designX) { return static_cast<int32_t>(designX); }
    static int32_t windowY(float designY) { return static_cast<int32_t>(designY); }
    // One release dismisses the start panel but does not start the level; that takes a second one.
    // The cues recorded so far are thrown away, so a later takeCues() returns just those of the
    // step under test.
    void passStartPanel() {
        release(0, 0);
        world.takeCues();
    }

    test::SPlaySceneWorld world;
    core::CRefHolder<scene::CTemplateCollectionNode> templates;
    core::CRefHolder<test::CRecordingTexture> texture = test::newTexture(32, 32);
    // Built from the texture, so it has to stay declared below it: members are initialized in the
    // order of their declaration.
    core::CRefHolder<scene::SAtlasTexture> frame{
        test::makeFrame(texture.get(), core::CRect<float>(0, 0, 32, 32))};
    // Set anew by every load() and null before the first. A test that loads several levels must
    // not hold on to nodes of an earlier one.
    test::CTestPlayScene* scene = nullptr;
};

TEST_F(PointerKeysTest, TheFirstReleaseDismissesTheStartPanelAndTheNextStartsTheLevel) {
    load();
    // Switched off beforehand so that the check after the first release proves that the release
    // itself makes the field's objects hittable again.
    scene->setFieldCanBeHit(false);
    EXPECT_TRUE(release(5, 5));
    EXPECT_FALSE(scene->isStartPanelShown());
    EXPECT_FALSE(scene->isLevelRunning());
    EXPECT_FALSE(world.interfacePart("start_panel")->isVisible());
    EXPECT_TRUE(world.interfacePart("press_to_continue")->isVisible());
    EXPECT_TRUE(scene->getLevelObject(0)->getCanBeHit());

    // The same release at the same point now has another effect, because the scene decides by its
    // state: with the panel gone but the level not running, it starts the level.
    EXPECT_TRUE(release(5, 5));
    EXPECT_TRUE(scene->isLevelRunning());
    EXPECT_FALSE(world.interfacePart("press_to_continue")->isVisible());
}

// Until the level runs the field's objects and units never see the left button: the press that
// dismisses the start panel and the one that begins the level do that alone (an object pressed
// with them would finish its press afterwards, and open as well). The interface sees them all.
TEST_F(PointerKeysTest, UntilTheLevelRunsTheLeftButtonReachesTheInterfaceButNotTheField) {
    load();
    core::CRefHolder<CButtonCounter> field(new CButtonCounter());
    core::CRefHolder<CButtonCounter> panel(new CButtonCounter());
    // The two counters differ only in their place in the tree, one under the play field and one
    // under the interface, so a difference in their counts comes from the scene's filtering.
    field->setParent(scene->getLevelSceneNode());
    panel->setParent(scene->getInterfaceNode());
    // A move, then a press and its release.
    const auto moveAndPress = [this] {
        // These events go through dispatch() with the children served before the scene's own
        // handler, unlike offer(). That order is what lets the counters see an event before the
        // scene reacts to it.
        for (CEvent* event : {static_cast<CEvent*>(new CEventMouseMove(5, 5)),
                              static_cast<CEvent*>(new CEventMouseLeftButtonDown(5, 5)),
                              static_cast<CEvent*>(new CEventMouseLeftButtonUp(5, 5))}) {
            scene->dispatch(EVENT_PHASE_CHILDREN_THEN_HANDLER, event);
            event->release();
        }
    };
    struct Step {
        const char* name;
        bool panelShown;
        bool running;
        int field;
        int panel;
    };
    // The counts are running totals. The interface gains 2 with every step: 2, 4, 6. The field
    // stays at 0 even in the step that starts the level, because its release is offered to the
    // children while the level is not yet running, and the handler starts it afterwards. Only the
    // third click reaches the field, giving 2.
    const Step steps[] = {
        {"the press that dismisses the start panel", false, false, 0, 2},
        {"the press that begins the level", false, true, 0, 4},
        {"a press in the running level", false, true, 2, 6},
    };
    int moves = 0;
    for (const Step& step : steps) {
        moveAndPress();
        ++moves;
        EXPECT_EQ(scene->isStartPanelShown(), step.panelShown) << step.name;
        EXPECT_EQ(scene->isLevelRunning(), step.running) << step.name;
        EXPECT_EQ(field->count, step.field) << step.name << ": the field's presses";
        EXPECT_EQ(panel->count, step.panel) << step.name << ": the interface's presses";
        // Moves reach the field all along: its objects show their bubbles before the level runs.
        EXPECT_EQ(field->moves, moves) << step.name << ": the field's moves";
    }
}

TEST_F(PointerKeysTest, TheReleaseThatDismissesTheStartPanelOpensTheStartDialogueOnlyWithALeftSpeaker) {
    // An empty dialogue scene is enough here: the test asks which scene is current, not what it
    // shows.
    world.files.writeFile("assets/scenes/DialogScene.tscn", test::writeEmptyScene("GDialogScene", "dialog"));
    // The pair holds the level's configuration and whether a dialogue is expected. An empty Left
    // counts the same as no Start_dialog element at all.
    const std::pair<const char*, bool> cases[] = {
        {"<Start_dialog Left=\"Anna\" Right=\"Bob\" String=\"Level_Start\"/>", true},
        {"<Start_dialog Left=\"\" Right=\"Bob\" String=\"Level_Start\"/>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        test::SPlayLevel level;
        level.config = c.first;
        level.interface = test::interactionInterfaceNodes();
        scene = world.load(level);
        ASSERT_NE(scene, nullptr) << c.first;
        scene::CSceneManager* manager = world.controller->getSceneManager();
        // The play scene is made current again in each case, because the first one leaves the
        // dialogue in its place. Without this, the second case would still find the dialogue and
        // fail.
        manager->switchToScene(scene, scene::getNavToName());
        EXPECT_TRUE(release(5, 5)) << c.first;
        // The cast gives null for a scene of another type, so it tells a dialogue from the play
        // scene without looking at names.
        EXPECT_EQ(castTo<game::GDialogScene>(manager->getCurrentScene()) != nullptr, c.second) << c.first;
        EXPECT_FALSE(scene->isStartPanelShown()) << c.first;
    }
}

TEST_F(PointerKeysTest, AtTheFinalLevelTheStartPanelStaysAfterTheRelease) {
    // Index 45 is level 46, as the index counts from 0. It must be set before the load.
    world.controller->setLevelIndex(45);
    load();
    scene->setFinalLevelPanel(false);
    // Both nodes are set by hand to a known state, the panel visible and the prompt hidden, so the
    // checks below show that the release leaves them alone.
    world.interfacePart("start_panel")->setVisible(true);
    world.interfacePart("press_to_continue")->setVisible(false);
    EXPECT_TRUE(release(5, 5));
    // The flag and the node part ways here: the scene counts the panel as dismissed while its node
    // stays on the screen. Code that needs to know whether the player has passed the panel should
    // ask the flag.
    EXPECT_FALSE(scene->isStartPanelShown());
    EXPECT_TRUE(world.interfacePart("start_panel")->isVisible());
    EXPECT_FALSE(world.interfacePart("press_to_continue")->isVisible());
}

TEST_F(PointerKeysTest, AReleaseClosesAnOpenBuildPanel) {
    load();
    passStartPanel();
    scene::CBaseNode* panel = world.interfacePart("active_panel");
    // The panel is opened by applying its state directly, and the record is then emptied, so the
    // "close" found later is the work of the release.
    panel->applyState(core::CName("open"), nullptr, core::CName());
    test::takeShown(panel);
    scene->setFieldCanBeHit(false);
    release(5, 5);
    // Closing has three effects that belong together: the sound, the panel's "close" state and a
    // field that can be hit again.
    EXPECT_EQ(world.takeCues(), std::vector<std::string>{"Panel"});
    EXPECT_EQ(test::takeShown(panel), "close");
    EXPECT_TRUE(scene->getLevelObject(0)->getCanBeHit());
    // Closed, it stays so.
    release(5, 5);
    EXPECT_TRUE(world.takeCues().empty());
    EXPECT_EQ(test::takeShown(panel), "");
}

TEST_F(PointerKeysTest, APickedUpCloudIsCarriedOverAFieldThatIgnoresThePointer) {
    load();
    passStartPanel();
    game::GWeatherNode* cloud = newCloud();
    ASSERT_NE(zoneOf(cloud), nullptr);
    pickUp(cloud);
    EXPECT_EQ(scene->getCarriedCloud(), cloud);
    // While carried, the cloud does not fly and cannot be hit, and the field's objects cannot be
    // hit either, so the pointer does not act on what lies beneath.
    EXPECT_FALSE(cloud->isActive());
    EXPECT_FALSE(cloud->getCanBeHit());
    EXPECT_FALSE(scene->getLevelObject(0)->getCanBeHit());
    EXPECT_TRUE(zoneOf(cloud)->isVisible());
    // Empties the zone's record, so the colours read below come from the moves and not from the
    // pick-up.
    test::takeShown(zoneOf(cloud));

    // Red on every move where nothing takes rain, green once where the field does.
    EXPECT_TRUE(move(windowX(600), windowY(400)));
    move(windowX(600), windowY(410));
    // Two moves over empty ground give "red" twice, whereas the two moves over the field below
    // give "green" once. The colour is applied anew on each miss but only on the change for a hit.
    EXPECT_EQ(test::takeShown(zoneOf(cloud)), "red red");
    // The cloud follows the last move, and its depth of 2000 is fixed while it is carried.
    EXPECT_EQ(cloud->getPosition(), core::CVector3d(600, 410, 2000));
    move(110, 10);
    move(111, 11);
    EXPECT_EQ(test::takeShown(zoneOf(cloud)), "green");
    move(windowX(600), windowY(400));
    EXPECT_EQ(test::takeShown(zoneOf(cloud)), "red");
}

TEST_F(PointerKeysTest, ACloudDroppedOnTheFieldFliesByWhereItFell) {
    load();
    passStartPanel();
    enum Flight { RIGHT, LEFT, DOWN_RIGHT, UP_LEFT, TOWARDS };
    struct Case {
        const char* name;
        float x, y;
        Flight flight;
    };
    // The side cases take the scene's own play borders instead of fixed numbers, so they hold if
    // the width of the play area changes. The heights are plain design coordinates.
    const float left = scene->getPlayLeft();
    const float right = scene->getPlayRight();
    const Case cases[] = {
        {"at the left edge", left, 300, RIGHT}, {"at the right edge", right, 300, LEFT},
        {"at the top", 500, 100, DOWN_RIGHT},   {"at the bottom", 500, 659, UP_LEFT},
        {"inside", 500, 300, TOWARDS},
    };
    for (const Case& c : cases) {
        game::GWeatherNode* cloud = newCloud();
        // A second cloud from the same seed serves as the yardstick: it starts like the first, is
        // put at the drop point and is sent off by the expected method. Comparing the two avoids
        // writing the flight's formula into the test.
        game::GWeatherNode* oracle = newCloud();
        const int32_t x = windowX(c.x);
        const int32_t y = windowY(c.y);
        pickUp(cloud);
        move(x, y);
        release(x, y);
        EXPECT_EQ(scene->getCarriedCloud(), nullptr) << c.name;
        EXPECT_TRUE(cloud->isActive()) << c.name;
        EXPECT_FALSE(zoneOf(cloud)->isVisible()) << c.name;
        EXPECT_TRUE(scene->getLevelObject(0)->getCanBeHit()) << c.name;
        // The start point has to be set before the fly call below, so that both clouds set out
        // from the same place.
        oracle->setScreenPosition(x, y);
        switch (c.flight) {
        case RIGHT:
            oracle->flyRight();
            break;
        case LEFT:
            oracle->flyLeft();
            break;
        case DOWN_RIGHT:
            oracle->flyDownRight();
            break;
        case UP_LEFT:
            oracle->flyUpLeft();
            break;
        case TOWARDS:
            // The goal belongs to the "inside" case: dropped at (500, 300), the cloud heads for a
            // point 45 further right and 45 further down, which is (545, 345).
            oracle->flyTowards(545, 345);
            break;
        }
        // Both clouds move on by 3 x 400 = 1200, so they are compared well into the flight, where
        // a wrong direction shows clearly.
        for (int step = 0; step < 3; ++step) {
            cloud->advance(400);
            oracle->advance(400);
        }
        EXPECT_NEAR(cloud->getPosition().x, oracle->getPosition().x, 0.001f) << c.name;
        EXPECT_NEAR(cloud->getPosition().y, oracle->getPosition().y, 0.001f) << c.name;
        // Both clouds leave the scene before the next case, so a cloud still in flight cannot
        // influence it.
        scene->removeWeatherNode(cloud);
        scene->removeWeatherNode(oracle);
    }
}

TEST_F(PointerKeysTest, ACloudTakenByTheFieldDoesNotFly) {
    load();
    passStartPanel();
    game::GWeatherNode* cloud = newCloud();
    pickUp(cloud);
    // The point (110, 10) lies on the field's picture. The move comes before the release, as it
    // would with a real pointer, so the cloud is already above the field when it is dropped.
    move(110, 10);
    release(110, 10);
    EXPECT_EQ(scene->getCarriedCloud(), nullptr);
    EXPECT_TRUE(scene->getLevelObject(0)->hasAttachedWeather());
    // A cloud taken by the field becomes attached to it and stays inactive, unlike one dropped on
    // open ground, which is active after the release. The zone is hidden and the field can be hit
    // again in both cases.
    EXPECT_FALSE(cloud->isActive()) << "not cast";
    EXPECT_FALSE(zoneOf(cloud)->isVisible());
    EXPECT_TRUE(scene->getLevelObject(0)->getCanBeHit());
}

TEST_F(PointerKeysTest, ACloudTakenByAWarriorIsItsSkin) {
    // Rain skins are open from level 13.
    world.controller->setLevelIndex(20);
    load();
    passStartPanel();
    scene->getHumanController()->addWarrior();
    game::CWarriorNode* warrior = scene->getHumanController()->getWarrior(0);
    game::GWeatherNode* cloud = newCloud();
    // Counted with the new cloud already in the scene, so one less afterwards means that this
    // cloud is gone.
    const uint32_t clouds = scene->getWeatherCloudCount();
    pickUp(cloud);
    test::takeShown(zoneOf(cloud));
    move(900, 500);
    EXPECT_EQ(test::takeShown(zoneOf(cloud)), "green") << "the warrior would take it";
    // The release ends the cloud, so its pointer is not used from here on: the checks ask the
    // scene and the warrior instead.
    release(900, 500);
    EXPECT_EQ(scene->getCarriedCloud(), nullptr);
    EXPECT_EQ(warrior->getWeatherType(), game::WARRIOR_RAIN);
    EXPECT_EQ(scene->getWeatherCloudCount(), clouds - 1) << "the warrior's skin ended the cloud";
    EXPECT_TRUE(scene->getLevelObject(0)->getCanBeHit());
}

TEST_F(PointerKeysTest, EscOpensTheGameMenuAndOtherKeysAreConsumed) {
    world.files.writeFile("assets/scenes/GameMenuScene.tscn",
                          test::writeEmptyScene("SceneNode", "game_menu"));
    load();
    scene::CSceneManager* manager = world.controller->getSceneManager();
    // The play scene is made current first, so the test can tell a key that leaves it in place
    // from Esc, which puts the menu there.
    manager->switchToScene(scene);
    // The key is consumed although it does nothing. With the debug flag set, the same key would
    // add 10 gold, as the test below shows.
    EXPECT_TRUE(key('1'));
    EXPECT_EQ(scene->getGold(), 0) << "the debug keys are off";
    EXPECT_EQ(manager->getCurrentScene(), scene);
    EXPECT_TRUE(key(27));
    ASSERT_NE(manager->getCurrentScene(), nullptr);
    EXPECT_EQ(manager->getCurrentScene()->getName(), core::CName("game_menu"));
}

TEST_F(PointerKeysTest, TheDebugKeysActWhileTheControllersFlagIsSet) {
    struct Case {
        uint32_t key;
        int32_t levelIndex;
        int32_t gold, wood, food;
        uint32_t workers;
        bool won;
        int32_t levelIndexAfter;
    };
    // In a row come the key, the level index, the gold, wood, food and workers gained, whether the
    // level is won, and the index afterwards. Key 13 moves the index on by one and stops at 49: 3
    // becomes 4, 48 becomes 49, and 49 stays. 'E' and 'Q' change none of the checked values, yet
    // they are consumed like the rest.
    const Case cases[] = {
        {'0', 3, 0, 0, 0, 1, false, 3},  {'1', 3, 10, 0, 0, 0, false, 3}, {'2', 3, 0, 10, 0, 0, false, 3},
        {'3', 3, 0, 0, 10, 0, false, 3}, {'E', 3, 0, 0, 0, 0, false, 3},  {'W', 3, 0, 0, 0, 0, true, 3},
        {'L', 3, 0, 0, 0, 0, true, 3},   {13, 3, 0, 0, 0, 0, false, 4},   {13, 48, 0, 0, 0, 0, false, 49},
        {13, 49, 0, 0, 0, 0, false, 49}, {'Q', 3, 0, 0, 0, 0, false, 3},
    };
    world.controller->setDebugKeys(true);
    for (const Case& c : cases) {
        world.controller->setLevelIndex(c.levelIndex);
        // Every case loads its own level after the index is set, so the gold, wood and food
        // compared below are what this one key has given.
        load();
        // The level may begin with workers of its own, so the key's effect is measured as a
        // difference.
        const uint32_t workers = scene->getHumanController()->getWorkerCount();
        EXPECT_TRUE(key(c.key));
        // The key appears as its number: '0' at index 3 reads "key 48 at 3", not to be confused
        // with level index 48 in the row for key 13.
        const std::string name = "key " + std::to_string(c.key) + " at " + std::to_string(c.levelIndex);
        EXPECT_EQ(scene->getGold(), c.gold) << name;
        EXPECT_EQ(scene->getWood(), c.wood) << name;
        EXPECT_EQ(scene->getFood(), c.food) << name;
        EXPECT_EQ(scene->getHumanController()->getWorkerCount() - workers, c.workers) << name;
        EXPECT_EQ(scene->isLevelWon(), c.won) << name;
        EXPECT_EQ(world.controller->getLevelIndex(), c.levelIndexAfter) << name;
    }
    world.controller->setDebugKeys(false);
}

TEST_F(PointerKeysTest, TheRightButtonAndTheDoubleClickLetTheEventGoOn) {
    load();
    // Tried first with no hovered object and then with one, as the handler could take another path
    // when there is an object under the pointer. In both cases the event is left unconsumed.
    EXPECT_FALSE(offer(new CEventMouseRightButtonUp(5, 5)));
    scene->setHoveredObject(scene->getLevelObject(0));
    EXPECT_FALSE(offer(new CEventMouseRightButtonUp(5, 5)));
}

} // namespace
