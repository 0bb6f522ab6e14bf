#include "tools/datagen/Generator.h"
#include "tools/datagen/Packer.h"

#include "game/play/GamePlayScene.h"
#include "game/shell/GameController.h"
#include "game/shell/GameSecrets.h"
#include "game/story/AwardStats.h"
#include "game/units/EnemyControllerNode.h"
#include "game/units/EnemyNode.h"
#include "game/units/HumanControllerNode.h"

#include "engine/audio/SoundManager.h"
#include "engine/gui/ButtonNode.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/RenderList.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaySceneSupport.h"
#include "tests/support/ShellSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// The nearest and the farthest depth at which the nodes draw, as a frame collects them.
std::pair<float, float> drawnDepths(const std::vector<tov::scene::CBaseNode*>& nodes) {
    tov::scene::CRenderList list;
    for (tov::scene::CBaseNode* node : nodes) {
        node->collectRenderEntries(list);
    }
    std::pair<float, float> range(1e9f, -1e9f);
    for (uint32_t i = 0; i < list.size(); ++i) {
        range.first = std::min(range.first, list[i].depth);
        range.second = std::max(range.second, list[i].depth);
    }
    return range;
}

// The shown texts below node that the engine lays out larger than their box, as "name: text".
void collectOverflowingTexts(const tov::scene::CBaseNode* node, std::vector<std::string>& found) {
    if (node == nullptr || !node->isVisible()) {
        return;
    }
    const auto* text = tov::castTo<const tov::scene::CTextNode>(node);
    if (text != nullptr && text->getFont() != nullptr && !text->getDisplayText().empty()) {
        const tov::core::CVector3d box = node->getBounds();
        if (text->getTextHeight() > box.y || text->getTextWidth() > box.x) {
            found.push_back(std::string(node->getName().getString().c_str()) + ": " +
                            tov::core::CString(text->getDisplayText()).c_str());
        }
    }
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        collectOverflowingTexts(node->getChild(i), found);
    }
}

std::vector<std::string> overflowingTexts(const tov::scene::CBaseNode* node) {
    std::vector<std::string> found;
    collectOverflowingTexts(node, found);
    return found;
}

// A part that draws, by name, with its box on the screen.
struct SDrawnBox {
    std::string name;
    float left, top, right, bottom;
};

// The shown parts below node that draw: texts with a text, sprites with a picture and buttons (a
// button's face is its own).
void collectDrawnBoxes(const tov::scene::CBaseNode* node, std::vector<SDrawnBox>& boxes) {
    if (node == nullptr || !node->isVisible()) {
        return;
    }
    const auto* text = tov::castTo<const tov::scene::CTextNode>(node);
    const auto* sprite = tov::castTo<const tov::scene::CSpriteNode>(node);
    const bool button = tov::castTo<const tov::scene::CButtonNode>(node) != nullptr;
    if (button || (text != nullptr && !text->getDisplayText().empty()) ||
        (sprite != nullptr && sprite->getAtlasTexture() != nullptr)) {
        const tov::core::CVector3d bounds = node->getBounds();
        tov::core::CVector3d from(0.0f, 0.0f, 0.0f);
        tov::core::CVector3d to(bounds.x, bounds.y, 0.0f);
        node->getAbsoluteTransform().applyToPoint(from);
        node->getAbsoluteTransform().applyToPoint(to);
        boxes.push_back({node->getName().getString().c_str(), from.x, from.y, to.x, to.y});
    }
    if (button) {
        return;
    }
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        collectDrawnBoxes(node->getChild(i), boxes);
    }
}

// The pairs of shown parts below node whose boxes overlap, as "a / b"; the backdrop part named
// lies under all the others.
std::vector<std::string> overlappingParts(const tov::scene::CBaseNode* node, const std::string& backdrop) {
    std::vector<SDrawnBox> boxes;
    collectDrawnBoxes(node, boxes);
    std::vector<std::string> found;
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const SDrawnBox& a = boxes[i];
            const SDrawnBox& b = boxes[j];
            if (a.name != backdrop && b.name != backdrop && a.left < b.right && b.left < a.right &&
                a.top < b.bottom && b.top < a.bottom) {
                found.push_back(a.name + " / " + b.name);
            }
        }
    }
    return found;
}

// The game started on the sample data as the run command gives it: data.tca packed with the
// default password, the sample game.cfg and an empty "assets", with the null drivers.
class SampleGame : public ::testing::Test {
protected:
    void SetUp() override {
        datagen::SSampleData sample;
        datagen::generateSampleData(sample);
        ASSERT_TRUE(sample.problems.empty());
        m_world.game().writeFile(
            "data.tca", datagen::packArchive(sample.kit.data.files(), game::kDefaultArchivePassword));
        m_world.game().writeFile("game.cfg", datagen::kGameConfigText);
        // The world's own stand-in logos scene would come first from "assets"; the folder stays, empty.
        m_world.game().removeFile("assets");
        std::filesystem::create_directories(m_world.game().file("assets"));
        // The game's own classes only: every scene of the data must be one the game knows.
        m_world.start(false);
    }

    std::string currentClass() const {
        const tov::scene::CSceneNode* scene = m_world.current();
        return scene != nullptr ? tov::core::CString(scene->getClassName()).c_str() : "none";
    }

    // Ticks of 30 ms until the current scene is of the class, at most ms of game time.
    bool runUntil(const std::string& sceneClass, uint32_t ms) {
        for (uint32_t elapsed = 0; elapsed < ms; elapsed += 30) {
            if (currentClass() == sceneClass) {
                return true;
            }
            m_world.tick(30);
        }
        return currentClass() == sceneClass;
    }

    // Presses the control at path below the current scene; false when it is not there.
    bool press(const std::string& path) {
        tov::scene::CBaseNode* control = tov::test::findPath(m_world.current(), path);
        if (control == nullptr) {
            return false;
        }
        m_world.press(control);
        return true;
    }

    // The window point of (x, y) in the node's own design coordinates, where a frame draws it.
    tov::core::CVector3d screenPoint(const tov::scene::CBaseNode* node, float x, float y) {
        m_world.manager()->callUpdateAbsoluteTransform();
        tov::core::CVector3d point(x, y, 0.0f);
        node->getAbsoluteTransform().applyToPoint(point);
        return point;
    }

    // A left click at that point of the node.
    void clickOn(const tov::scene::CBaseNode* node, float x, float y) {
        const tov::core::CVector3d point = screenPoint(node, x, y);
        m_world.click(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
    }

    // A new player named at the first start, past the first cartoon; null when the start failed.
    tov::CProfile* newPlayer() {
        if (!runUntil("GSelectPlayerInputNameScene", 20000) || !press("Scene/OkButton") ||
            !runUntil("GSelectPlayerScene", 3000)) {
            return nullptr;
        }
        tov::CProfile* player = m_world.profiles()->getActiveProfile();
        if (player != nullptr) {
            player->setBool("Cartoon", true);
        }
        return player;
    }

    // The open level started from the map, where the newest open level is under the arrow.
    bool startFromMap(int level) {
        return m_world.open("scenes/MapScene.tscn") != nullptr && runUntil("GMapScene", 1000) &&
               press("Scene/" + std::to_string(level)) && runUntil("GGamePlayScene", 10000);
    }

    // The start clicks: a press takes the start panel away, a click on the field starts the level.
    bool startLevel() {
        auto* level = tov::castTo<game::GGamePlayScene>(m_world.current());
        if (level == nullptr || !press("Scene")) {
            return false;
        }
        m_world.click(4, 700);
        return level->isLevelRunning();
    }

    tov::test::CShellTestWorld m_world;
};

TEST_F(SampleGame, GoesThroughTheLogosAndTheIntroToTheMainMenuWithoutAnError) {
    tov::test::CLogCapture log;
    // A first start has no player: the main menu opens the player screens over itself.
    EXPECT_TRUE(runUntil("GSelectPlayerInputNameScene", 20000)) << currentClass();
    const std::string lines = log.take();
    EXPECT_NE(lines.find("INF: 1111 22 333"), std::string::npos);
    EXPECT_EQ(lines.find("ERR"), std::string::npos) << lines;
}

// The intro comes in while the logos' last slide is still drawn and lies in front of it; its
// title fits, and so do the texts of its level look while a level loads.
TEST_F(SampleGame, TheIntroLiesOverTheLogosAndItsTextsFitTheirBoxes) {
    ASSERT_TRUE(runUntil("GIntroScene", 20000)) << currentClass();
    tov::scene::CSceneManager* manager = m_world.manager();
    manager->callUpdateAbsoluteTransform();
    std::vector<tov::scene::CBaseNode*> logos;
    for (uint32_t i = 0; i < manager->getChildCount(); ++i) {
        tov::scene::CBaseNode* child = manager->getChild(i);
        if (child != m_world.current()) {
            logos.push_back(child);
        }
    }
    ASSERT_FALSE(logos.empty()) << "the logos left before the intro came";
    EXPECT_GT(drawnDepths({m_world.current()}).first, drawnDepths(logos).second);
    EXPECT_EQ(overflowingTexts(m_world.current()), std::vector<std::string>());
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    for (int level = 1; level <= 3; ++level) {
        player->setInt(("Level" + std::to_string(level)).c_str(), 4);
        ASSERT_TRUE(m_world.open("scenes/MapScene.tscn") != nullptr && runUntil("GMapScene", 1000));
        ASSERT_TRUE(press("Scene/" + std::to_string(level)));
        ASSERT_TRUE(runUntil("GIntroScene", 1000)) << level << " " << currentClass();
        const tov::scene::CBaseNode* intro = m_world.current();
        for (const char* shown : {"Scene/level", "Scene/text", "Scene/podlojka", "Scene/Progress1"}) {
            EXPECT_TRUE(tov::test::findPath(intro, shown)->isVisible()) << level << " " << shown;
        }
        EXPECT_EQ(overflowingTexts(intro), std::vector<std::string>()) << level;
        ASSERT_TRUE(runUntil("GGamePlayScene", 10000)) << level << " " << currentClass();
    }
}

// A new player names themselves and takes the main menu's game button to the first cartoon, skips
// it to the map, looks at the awards, goes back to the main menu and through the map into level 1.
TEST_F(SampleGame, ANewPlayerGoesThroughTheCartoonAndTheMapIntoLevelOne) {
    tov::test::CLogCapture log;
    ASSERT_TRUE(runUntil("GSelectPlayerInputNameScene", 20000)) << currentClass();
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GSelectPlayerScene", 3000)) << currentClass();
    EXPECT_EQ(m_world.activePlayer(), "Player");
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GChoiceLevelScene", 3000)) << currentClass();
    ASSERT_TRUE(press("Scene/GameButton"));
    ASSERT_TRUE(runUntil("GCartoonScene", 5000)) << currentClass();
    // Skipping the cartoon leads to the map; its back button to the main menu, whose game button
    // now opens the map directly.
    ASSERT_TRUE(press("SkipButton"));
    ASSERT_TRUE(runUntil("GMapScene", 5000)) << currentClass();
    ASSERT_TRUE(press("AchivmentsButton"));
    ASSERT_TRUE(runUntil("GAchivmentsScene", 3000)) << currentClass();
    ASSERT_TRUE(press("ExitButton"));
    ASSERT_TRUE(runUntil("GMapScene", 3000)) << currentClass();
    ASSERT_TRUE(press("BackButton"));
    ASSERT_TRUE(runUntil("GChoiceLevelScene", 5000)) << currentClass();
    ASSERT_TRUE(press("Scene/GameButton"));
    ASSERT_TRUE(runUntil("GMapScene", 3000)) << currentClass();
    // Level 1 is open and under the arrow: one press starts it.
    ASSERT_TRUE(press("Scene/1"));
    EXPECT_TRUE(runUntil("GGamePlayScene", 10000)) << currentClass();
    for (int tick = 0; tick < 2000; ++tick) {
        m_world.tick(30);
    }
    EXPECT_EQ(currentClass(), "GGamePlayScene");
    const std::string lines = log.take();
    EXPECT_EQ(lines.find("ERR"), std::string::npos) << lines;
}

// The main menu's screens open and close again: the options, the credits, the quit question and
// the player selection.
TEST_F(SampleGame, TheMenuScreensOpenAndCloseAgain) {
    ASSERT_TRUE(runUntil("GSelectPlayerInputNameScene", 20000)) << currentClass();
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GSelectPlayerScene", 3000)) << currentClass();
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GChoiceLevelScene", 3000)) << currentClass();
    tov::test::CLogCapture log;
    struct Case {
        const char* open;
        const char* screen;
        const char* close;
    };
    const Case cases[] = {{"Scene/OptionsButton", "GOptionsScene", "Scene/BackButton"},
                          {"Scene/AuthorsButton", "GAuthorsScene", "Scene/OkButton"},
                          {"Scene/QuitButton", "GQuitScene", "Scene/NoButton"},
                          {"Scene/ChangeLoginButton", "GSelectPlayerScene", "Scene/OkButton"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(press(c.open)) << c.open;
        EXPECT_TRUE(runUntil(c.screen, 3000)) << c.open << " " << currentClass();
        EXPECT_TRUE(press(c.close)) << c.close;
        EXPECT_TRUE(runUntil("GChoiceLevelScene", 3000)) << c.close << " " << currentClass();
    }
    const std::string lines = log.take();
    EXPECT_EQ(lines.find("ERR"), std::string::npos) << lines;
}

// The options' switches are hit where they are drawn and a click there turns them: the tutorial
// switch goes off, shows its off face and the player keeps it.
TEST_F(SampleGame, TheOptionsSwitchesAreHitWhereTheyAreDrawn) {
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GChoiceLevelScene", 3000)) << currentClass();
    ASSERT_TRUE(press("Scene/OptionsButton"));
    ASSERT_TRUE(runUntil("GOptionsScene", 3000)) << currentClass();
    ASSERT_TRUE(player->getBool("TutorialActive"));
    const auto findSwitch = [this](const char* name) {
        return tov::castTo<tov::scene::CControlNode>(
            m_world.current()->findChildByName(tov::core::CName(name), -1));
    };
    for (const char* name : {"FullscreenButton", "CursorButton", "TutorialButton"}) {
        tov::scene::CControlNode* control = findSwitch(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_NE(control->findNodeAtPoint(screenPoint(control, 60.0f, 26.0f)), nullptr) << name;
    }
    // Held across the click, which reaches the scene's handlers.
    tov::scene::CControlNode* tutorial = findSwitch("TutorialButton");
    tutorial->addRef();
    const tov::core::CRefHolder<tov::scene::CControlNode> held(tutorial);
    clickOn(tutorial, 60.0f, 26.0f);
    m_world.tick(30);
    EXPECT_EQ(currentClass(), "GOptionsScene");
    EXPECT_FALSE(player->getBool("TutorialActive"));
    EXPECT_EQ(tutorial->getTemplateName().getString(), "OnOffRedButton");
}

// A press that changes the screen plays its click to its end, as every other press does: the
// screen that comes stops the sounds of the ones before, not the click that brought it.
TEST_F(SampleGame, APressThatChangesTheScreenPlaysItsClick) {
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    struct Case {
        const char* name;
        const char* screen;
        bool cartoonSeen;
        const char* button;
        const char* next;
    };
    const Case cases[] = {
        {"main menu PLAY, the first time", "scenes/MainMenuScene.tscn", false, "Scene/GameButton",
         "GCartoonScene"},
        {"main menu PLAY", "scenes/MainMenuScene.tscn", true, "Scene/GameButton", "GMapScene"},
        {"map BACK", "scenes/MapScene.tscn", true, "BackButton", "GChoiceLevelScene"},
        {"map level 1", "scenes/MapScene.tscn", true, "Scene/1", "GIntroScene"},
        {"results CONTINUE", "scenes/LevelResultsScene.tscn", true, "Scene/ContinueButton", "GMapScene"},
    };
    const tov::core::CName click("ButtonClick");
    for (const Case& c : cases) {
        player->setBool("Cartoon", c.cartoonSeen);
        ASSERT_NE(m_world.open(c.screen), nullptr) << c.name;
        // The screen comes to rest, and the sounds of its arrival go.
        for (int tick = 0; tick < 40; ++tick) {
            m_world.tick(30);
        }
        m_world.sounds()->stopGroup(0);
        m_world.tick(30);
        tov::scene::CBaseNode* button = tov::test::findPath(m_world.current(), c.button);
        ASSERT_NE(button, nullptr) << c.name;
        const tov::core::CVector3d bounds = button->getBounds();
        clickOn(button, bounds.x / 2, bounds.y / 2);
        ASSERT_TRUE(m_world.sounds()->isCuePlaying(click)) << c.name << ": no click";
        EXPECT_TRUE(runUntil(c.next, 5000)) << c.name << ": " << currentClass();
        EXPECT_TRUE(m_world.sounds()->isCuePlaying(click)) << c.name << ": the click was cut off";
        // A level that loads comes before the next screen.
        if (currentClass() == "GIntroScene") {
            ASSERT_TRUE(runUntil("GGamePlayScene", 10000)) << c.name << ": " << currentClass();
        }
    }
}

// Levels 2 and 3, once open, load from the map with their enemy's template and the warriors',
// run a minute once started, and their enemy comes on the road in its template's figure.
TEST_F(SampleGame, OpenLevelsLoadFromTheMapWithTheirTemplates) {
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    const std::pair<int, const char*> levels[] = {{2, "ogre"}, {3, "goblin"}};
    for (const auto& entry : levels) {
        const int level = entry.first;
        tov::test::CLogCapture log;
        player->setInt(("Level" + std::to_string(level)).c_str(), 4);
        ASSERT_TRUE(startFromMap(level)) << level << " " << currentClass();
        ASSERT_TRUE(startLevel()) << level;
        auto* playScene = tov::castTo<game::GGamePlayScene>(m_world.current());
        ASSERT_NE(playScene, nullptr) << level;
        EXPECT_EQ(overflowingTexts(playScene->getInterfaceNode()), std::vector<std::string>()) << level;
        // A minute of the level's ticks; the tutorial's hint shows after a moment.
        for (int tick = 0; tick < 2000; ++tick) {
            m_world.tick(30);
            if (tick == 60) {
                EXPECT_TRUE(tov::test::findPath(playScene->getInterfaceNode(), "tutorial_list")->isVisible())
                    << level;
                EXPECT_EQ(overflowingTexts(playScene->getInterfaceNode()), std::vector<std::string>())
                    << level;
            }
        }
        const std::string lines = log.take();
        EXPECT_EQ(lines.find("ERR"), std::string::npos) << level << lines;
        EXPECT_EQ(currentClass(), "GGamePlayScene") << level;
        tov::scene::CTemplateCollectionNode* templates = m_world.manager()->getTemplateCollection();
        ASSERT_NE(templates, nullptr) << level;
        for (const char* name :
             {entry.second, "warrior", "warrior_snow", "building_place", "Map_gold_button"}) {
            EXPECT_NE(templates->findTemplate(tov::core::CName(name)), nullptr) << level << " " << name;
        }
        auto* scene = tov::castTo<game::GGamePlayScene>(m_world.current());
        ASSERT_NE(scene, nullptr) << level;
        const game::CEnemyControllerNode* enemies = scene->getEnemyController();
        ASSERT_TRUE(enemies != nullptr && enemies->getEnemyCount() == 1) << level;
        const tov::scene::CBaseNode* figure = enemies->getEnemy(0)->getTemplateRoot();
        for (const char* part : {"worker", "timing", "g1", "n1", "blast", "zone", "frost", "anim"}) {
            EXPECT_NE(tov::test::findPath(figure, part), nullptr) << level << " " << part;
        }
        // From level 3 on the home's button beside it trains a warrior for 5 food.
        tov::scene::CBaseNode* recruit = tov::test::findPath(scene, "Scene/add_warrior_button");
        ASSERT_NE(recruit, nullptr) << level;
        EXPECT_EQ(recruit->isVisible(), level >= 3) << level;
        if (level >= 3) {
            const int32_t food = scene->getFood();
            m_world.press(recruit);
            EXPECT_EQ(scene->getHumanController()->getWarriorCount(), 1u);
            EXPECT_EQ(scene->getFood(), food - 5);
        }
    }
}

// The map's level buttons carry no image of their own: their badges show all the same, open and
// won alike; so do the options' switches.
TEST_F(SampleGame, ButtonsWithoutAnImageOfTheirOwnShowTheirTemplatesPicture) {
    ASSERT_TRUE(runUntil("GSelectPlayerInputNameScene", 20000)) << currentClass();
    ASSERT_TRUE(press("Scene/OkButton"));
    ASSERT_TRUE(runUntil("GSelectPlayerScene", 3000)) << currentClass();
    tov::CProfile* player = m_world.profiles()->getActiveProfile();
    ASSERT_NE(player, nullptr);
    player->setInt("Level1", 1);
    player->setInt("Level2", 4);
    struct Case {
        const char* file;
        const char* button;
    };
    const Case cases[] = {{"scenes/MapScene.tscn", "Scene/1"},
                          {"scenes/MapScene.tscn", "Scene/2"},
                          {"scenes/OptionsScene.tscn", "Scene/FullscreenButton"}};
    for (const Case& c : cases) {
        ASSERT_NE(m_world.open(c.file), nullptr) << c.file;
        auto* button =
            tov::castTo<tov::scene::CControlNode>(tov::test::findPath(m_world.current(), c.button));
        ASSERT_NE(button, nullptr) << c.button;
        const tov::scene::CControlNode* root = button->getTemplateRoot();
        ASSERT_NE(root, nullptr) << c.button;
        bool shown = false;
        for (uint32_t i = 0; i < root->getChildCount(); ++i) {
            const auto* face = tov::castTo<const tov::scene::CSpriteNode>(root->getChild(i));
            shown = shown || (face != nullptr && face->getAtlasTexture() != nullptr);
        }
        EXPECT_TRUE(shown) << c.button;
    }
}

// Level 1 as a player plays it: the first press takes the start panel away, a click on the field
// starts the level, the building site opens the build panel and the farm's button there has a
// worker build the farm, which wins the level with gold before the gold time runs out. The
// interface lies over the field, the results over the level, and every text shown fits its box.
TEST_F(SampleGame, LevelOneIsWonWithGoldByBuildingTheFarm) {
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    tov::test::CLogCapture log;
    ASSERT_TRUE(startFromMap(1)) << currentClass();
    auto* level = tov::castTo<game::GGamePlayScene>(m_world.current());
    ASSERT_NE(level, nullptr);
    tov::scene::CBaseNode* ui = level->getInterfaceNode();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(tov::test::findPath(ui, "start_panel")->isVisible());
    m_world.manager()->callUpdateAbsoluteTransform();
    std::vector<tov::scene::CBaseNode*> field;
    tov::scene::CBaseNode* levelScene = level->getLevelSceneNode();
    for (uint32_t i = 0; i < levelScene->getChildCount(); ++i) {
        if (levelScene->getChild(i) != ui) {
            field.push_back(levelScene->getChild(i));
        }
    }
    EXPECT_GT(drawnDepths({ui}).first, drawnDepths(field).second);
    EXPECT_EQ(overflowingTexts(ui), std::vector<std::string>());
    ASSERT_TRUE(startLevel());
    EXPECT_FALSE(tov::test::findPath(ui, "start_panel")->isVisible());
    // The site, named by its road point once the level has bound it.
    tov::scene::CBaseNode* objects = tov::test::findPath(level, "Scene/level_objects");
    ASSERT_TRUE(objects != nullptr && objects->getChildCount() == 1);
    tov::scene::CBaseNode* site = objects->getChild(0);
    // Under the pointer the site's bubble opens above it, clear of its picture.
    m_world.hover(site, true);
    m_world.tick(30);
    const tov::scene::CBaseNode* bubble = tov::test::findPath(ui, "simple_bubble");
    ASSERT_TRUE(bubble != nullptr && bubble->isVisible());
    EXPECT_LE(bubble->getPosition().y + bubble->getBounds().y, site->getPosition().y);
    EXPECT_EQ(overflowingTexts(ui), std::vector<std::string>());
    m_world.press(site);
    EXPECT_EQ(tov::test::currentState(tov::test::findPath(ui, "active_panel")), "open");
    tov::scene::CBaseNode* farmButton = tov::test::findPath(ui, "active_panel/farm_build");
    ASSERT_NE(farmButton, nullptr);
    // The kinds level 1 does not offer show their locks over their buttons.
    tov::scene::CBaseNode* millLock = tov::test::findPath(ui, "active_panel/close_mill");
    ASSERT_TRUE(millLock != nullptr && millLock->isVisible());
    m_world.manager()->callUpdateAbsoluteTransform();
    EXPECT_GT(drawnDepths({millLock}).first,
              drawnDepths({tov::test::findPath(ui, "active_panel/mill_build")}).second);
    // The interface's buttons wear their templates in the level: they are drawn and hit.
    const auto* farmControl = tov::castTo<tov::scene::CControlNode>(farmButton);
    ASSERT_TRUE(farmControl != nullptr && farmControl->getTemplateRoot() != nullptr);
    EXPECT_GT(farmControl->getTemplateRoot()->getChildCount(), 0u);
    // A click where the open panel shows the farm's button presses it.
    clickOn(farmButton, 55.0f, 30.0f);
    EXPECT_EQ(level->getFocusedObject() != nullptr ? level->getFocusedObject()->getStageName().c_str() : "",
              std::string("farm_build"));
    // Less than the gold time: the worker walks, builds for a few seconds, and the victory runs.
    ASSERT_TRUE(runUntil("GLevelResultsScene", 50000)) << currentClass();
    m_world.manager()->callUpdateAbsoluteTransform();
    tov::scene::CSceneNode* results = m_world.current();
    EXPECT_GT(drawnDepths({results}).first, drawnDepths({level}).second);
    EXPECT_EQ(overflowingTexts(results), std::vector<std::string>());
    EXPECT_EQ(overlappingParts(results, "bg"), std::vector<std::string>());
    // Each figure beside its label, as the player reads them: the farm is the one building raised.
    const auto shown = [&](const std::string& name) {
        const auto* text = tov::castTo<tov::scene::CTextNode>(tov::test::findPath(results, "Scene/" + name));
        return text != nullptr && text->isVisible()
                   ? std::string(tov::core::CString(text->getDisplayText()).c_str())
                   : std::string("not shown");
    };
    struct Row {
        const char* label;
        const char* labelText;
        const char* figure;
        const char* figureText; // "": not compared
    };
    const Row rows[] = {{"time_label", "Time", "TimeText", ""},
                        {"resources_label", "Resources gathered", "ResourceText", "0"},
                        {"buildings_label", "Buildings raised", "BuildingsText", "1"},
                        {"enemies_label", "Enemies driven off", "EnemiesText", "0"}};
    for (const Row& row : rows) {
        EXPECT_EQ(shown(row.label), row.labelText) << row.label;
        EXPECT_NE(shown(row.figure), "not shown") << row.figure;
        if (row.figureText[0] != 0) {
            EXPECT_EQ(shown(row.figure), row.figureText) << row.figure;
        }
    }
    EXPECT_EQ(shown("TimeText").size(), 5u) << shown("TimeText");
    // The farm earned the builder's first tier, the one badge of the row.
    tov::scene::CBaseNode* badges = tov::test::findPath(results, "Scene/achiv_medal");
    ASSERT_NE(badges, nullptr);
    EXPECT_TRUE(tov::test::findPath(results, "Scene/Award")->isVisible());
    const auto* first = tov::castTo<tov::scene::CSpriteNode>(tov::test::findPath(badges, "1/img"));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->getAtlasTexture(), nullptr);
    EXPECT_EQ(tov::test::textOf(tov::test::findPath(badges, "1/dic_tag")), "building_ready");
    EXPECT_EQ(tov::castTo<tov::scene::CSpriteNode>(tov::test::findPath(badges, "2/img"))->getAtlasTexture(),
              nullptr);
    // The pointer over the badge opens its tooltip.
    const tov::core::CVector3d over = screenPoint(tov::test::findPath(badges, "1"), 40.0f, 40.0f);
    m_world.pointAt(static_cast<int32_t>(over.x), static_cast<int32_t>(over.y));
    const tov::scene::CBaseNode* tooltip = tov::test::findPath(results, "Scene/bubble");
    ASSERT_TRUE(tooltip != nullptr && tooltip->isVisible());
    EXPECT_EQ(tov::test::textOf(tov::test::findPath(tooltip, "Name")), "Builder");
    const std::string lines = log.take();
    EXPECT_EQ(lines.find("ERR"), std::string::npos) << lines;
    EXPECT_EQ(player->getInt("Level1"), 1);
    EXPECT_GT(player->getFloat("timeLevel1"), 0.0f);
    EXPECT_EQ(player->getInt("Level2"), 4);
    EXPECT_EQ(player->getInt("building_ready"), 1);
}

// The achievements screen lights from the player: the tiers a counter reaches, the flags
// collected and the parts of the hero's road whose levels were won; the rest stays dim.
TEST_F(SampleGame, TheAchievementsScreenLightsWhatThePlayerCollected) {
    tov::CProfile* player = newPlayer();
    ASSERT_NE(player, nullptr) << currentClass();
    player->setInt("building_ready", 12); // thresholds 1, 10, 40
    player->setInt("sun_ready", 50);      // thresholds 5, 25, 50
    player->setBool("level_2", true);
    game::AwardStats& totals = m_world.controller()->getAwardStats();
    totals.level_2 = true;
    totals.level_17 = true;
    tov::test::CLogCapture log;
    tov::scene::CSceneNode* screen = m_world.open("scenes/AchivmentsScene.tscn");
    const std::string lines = log.take();
    EXPECT_EQ(lines.find("ERR"), std::string::npos) << lines;
    ASSERT_NE(screen, nullptr);
    tov::scene::CBaseNode* pages = tov::test::findPath(screen, "Scene/flagAchiv");
    ASSERT_NE(pages, nullptr);
    const uint32_t lit = 0xFFFFFFFFu;
    const uint32_t reached = 0xFF000000u;
    struct Case {
        const char* path; // below "Scene/flagAchiv"
        bool visible;
        uint32_t tint; // 0: not compared
    };
    const Case cases[] = {
        {"1_flag", true, 0},
        {"4_flag", false, 0},
        {"1_flag/building_ready/img1", true, lit},
        {"1_flag/building_ready/g1", true, 0},
        {"1_flag/building_ready/text1", true, reached},
        {"1_flag/building_ready/img2", true, 0},
        {"1_flag/building_ready/g2", true, 0},
        {"1_flag/building_ready/text2", true, reached},
        {"1_flag/building_ready/img3", false, 0},
        {"1_flag/building_ready/g3", false, 0},
        {"1_flag/food_farm/g1", false, 0},
        {"8_flag/sun_ready/img3", true, 0},
        {"8_flag/sun_ready/g3", true, 0},
        {"4_flag/level_2/img1", true, lit},
        {"4_flag/level_2/g1", true, 0},
        {"4_flag/level_3/g1", false, 0},
        {"7_flag/all_medals/g1", false, 0},
    };
    for (const Case& c : cases) {
        const tov::scene::CBaseNode* node = tov::test::findPath(pages, c.path);
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->isVisible(), c.visible) << c.path;
        if (c.tint != 0) {
            EXPECT_EQ(node->getTintColor().color, c.tint) << c.path;
        }
    }
    EXPECT_NE(tov::test::findPath(pages, "1_flag/food_farm/img1")->getTintColor().color, lit);
    // The road: level 2 lights "seg7", level 17 "seg1"; the others stay black.
    for (const auto& segment : {std::make_pair("seg7", "normal"), std::make_pair("seg1", "normal"),
                                std::make_pair("seg6", "black"), std::make_pair("seg11", "black")}) {
        const std::string path = std::string("Scene/2_flag/") + segment.first;
        EXPECT_EQ(tov::test::currentState(tov::test::findPath(screen, path + "/seg")), segment.second)
            << path;
        EXPECT_EQ(tov::test::currentState(tov::test::findPath(screen, path + "/img")), segment.second)
            << path;
    }
    // The pointer over a cell opens its tooltip with the collected amount.
    const tov::core::CVector3d over =
        screenPoint(tov::test::findPath(pages, "1_flag/building_ready"), 150.0f, 60.0f);
    m_world.pointAt(static_cast<int32_t>(over.x), static_cast<int32_t>(over.y));
    tov::scene::CBaseNode* tooltip = tov::test::findPath(screen, "Scene/bubble");
    EXPECT_TRUE(tooltip->isVisible());
    EXPECT_EQ(tov::test::textOf(tov::test::findPath(tooltip, "Name")), "Builder");
    EXPECT_EQ(tov::test::textOf(tov::test::findPath(tooltip, "Text2")), "Collected: 12");
    // The next page.
    ASSERT_TRUE(press("Scene/Forward"));
    EXPECT_TRUE(tov::test::findPath(pages, "4_flag")->isVisible());
    EXPECT_FALSE(tov::test::findPath(pages, "1_flag")->isVisible());
    // On the journey's tab the pointer over a piece of road shows its landmark and its line.
    ASSERT_TRUE(press("Scene/2"));
    const tov::scene::CBaseNode* seventh = tov::test::findPath(screen, "Scene/2_flag/seg7");
    ASSERT_TRUE(seventh->isVisible());
    const tov::core::CVector3d onRoad = screenPoint(seventh, 48.0f, 74.0f);
    m_world.pointAt(static_cast<int32_t>(onRoad.x), static_cast<int32_t>(onRoad.y));
    EXPECT_EQ(tov::test::currentState(tov::test::findPath(seventh, "img")), "visible");
    EXPECT_TRUE(tov::test::findPath(screen, "Scene/txt")->isVisible());
}

// The scenes the play scene loads by name come up as the classes the game takes them for.
TEST_F(SampleGame, PlayAndStoryScenesLoadAsTheirClasses) {
    ASSERT_TRUE(runUntil("GSelectPlayerInputNameScene", 20000)) << currentClass();
    struct Case {
        const char* file;
        const char* sceneClass;
        std::vector<const char*> paths; // parts the game reaches by name, below the scene
    };
    const Case cases[] = {
        {"levels/Interface.tscn",
         "GLoadingLevelScene",
         {"objects/6/count", "objects/tmp", "active_panel/farm_bubble/gold", "active_panel/close_wind",
          "focus_bubble/res_img_left/ppl", "tutorial_list/text_right", "gold_text/star"}},
        {"scenes/DialogScene.tscn", "GDialogScene", {"Scene/bubble_left/text", "Scene/pers_right"}},
        {"scenes/LevelResultsScene.tscn",
         "GLevelResultsScene",
         {"Scene/achiv_medal/6/img", "Scene/achiv_medal/1/dic_tag", "Scene/medal/bronze",
          "Scene/bubble/Text"}},
    };
    for (const Case& c : cases) {
        tov::test::CLogCapture log;
        const tov::scene::CSceneNode* scene = m_world.open(c.file);
        ASSERT_NE(scene, nullptr) << c.file;
        EXPECT_EQ(tov::core::CString(scene->getClassName()).c_str(), std::string(c.sceneClass)) << c.file;
        for (const char* path : c.paths) {
            EXPECT_NE(tov::test::findPath(scene, path), nullptr) << c.file << " lacks " << path;
        }
        const std::string lines = log.take();
        EXPECT_EQ(lines.find("ERR"), std::string::npos) << c.file << lines;
    }
}

} // namespace
