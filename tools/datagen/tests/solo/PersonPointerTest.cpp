// Presses as a person's hand makes them, on the packed sample data: the game runs in-process on a
// stepped clock under a virtual X server of the test's own, and the X server's pointer is moved
// and pressed through its test extension, so that the window system's warps and global pointer
// state take part. How the pointer arrives, how long it rests and how long the button is held
// vary case by case; each press opens what it opens. Each test is a process of its own (SDL's
// video keeps its first X server).

#include "tools/datagen/Generator.h"

#include "engine/core/Strings.h"
#include "engine/gui/SpriteNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/Driver.h"
#include "engine/video/PngCodec.h"
#include "engine/video/SoftwareImage.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/play/GamePlayScene.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "tests/support/GameHomes.h"
#include "tests/support/HostForms.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ShellSupport.h"
#include "tests/support/SteppedGame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualXServer.h"
#include "tests/support/WorkingFolder.h"
#include "tests/support/XTestInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tov {
namespace test {
// How a case names the motion in the test's listing.
void PrintTo(EPointerMotion motion, std::ostream* out) {
    *out << (motion == EPointerMotion::Warp ? "warped" : "moved as a mouse");
}
} // namespace test
} // namespace tov

namespace {

using tov::test::EPointerMotion;
using tov::test::SScreenPoint;

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
// A glide is a motion a frame, this many of them.
constexpr int kGlideMoves = 12;
// The frames a screen is given after its transition before the hand goes on.
constexpr int kRestFrames = 10;

const char* const kNameEntry = "scenes/SelectPlayerInputNameScene.tscn";
const char* const kSelection = "scenes/SelectPlayerScene.tscn";
const char* const kMainMenu = "scenes/MainMenuScene.tscn";
const char* const kOptions = "scenes/OptionsScene.tscn";
const char* const kMap = "scenes/MapScene.tscn";
const char* const kInterface = "levels/Interface.tscn";
const char* const kDialog = "scenes/DialogScene.tscn";

std::string levelFile(int level) {
    return "levels/" + std::to_string(level) + "/Scene.tscn";
}

// How the pointer comes onto its target.
enum class EArrival { Jump, JumpAndSmallMoves, Glide };

const char* arrivalName(EArrival arrival) {
    switch (arrival) {
    case EArrival::Jump:
        return "one jump";
    case EArrival::JumpAndSmallMoves:
        return "a jump and small moves";
    case EArrival::Glide:
        return "a glide";
    }
    return "?";
}

// One way of pressing: the arrival, the frames the pointer rests before the button goes down and
// the frames it is held.
struct SPressWay {
    EArrival arrival;
    int restFrames;
    int holdFrames;
};

std::string describe(const SPressWay& way) {
    return std::string(arrivalName(way.arrival)) + ", " + std::to_string(way.restFrames) +
           " frames' rest, held " + std::to_string(way.holdFrames) + " frames";
}

// Every way: each arrival, then 0, 1, 5 or 30 frames' rest and 0, 1 or 8 frames held.
std::vector<SPressWay> allPressWays() {
    std::vector<SPressWay> ways;
    for (EArrival arrival : {EArrival::Jump, EArrival::JumpAndSmallMoves, EArrival::Glide}) {
        for (int rest : {0, 1, 5, 30}) {
            for (int hold : {0, 1, 8}) {
                ways.push_back(SPressWay{arrival, rest, hold});
            }
        }
    }
    return ways;
}

// The game on the sample data in a virtual X server, and a hand on the server's pointer.
class CPersonGame : public ::testing::Test {
protected:
    // How the hand moves the pointer.
    virtual EPointerMotion motion() const { return EPointerMotion::Device; }

    void SetUp() override {
        if (!tov::test::CVirtualXServer::isInstalled()) {
            GTEST_SKIP() << "no virtual X server";
        }
        datagen::generateSampleData(m_sample);
        ASSERT_TRUE(m_sample.problems.empty());
        const std::string work = m_folder.file("work");
        ASSERT_TRUE(datagen::writeInstallation(m_sample, work));
        ASSERT_TRUE(m_server.start(kScreenWidth, kScreenHeight)) << "the X server did not start";
        m_variables.emplace_back(new tov::test::CScopedVariable("SDL_VIDEODRIVER", "x11"));
        const tov::test::SGameHomes homes(m_folder.file("homes"));
        for (const auto& variable : homes.variables()) {
            m_variables.emplace_back(new tov::test::CScopedVariable(variable.first.c_str(), variable.second));
        }
        m_working.reset(new tov::test::CScopedWorkingFolder(work));
        ASSERT_TRUE(m_working->entered());
        ASSERT_TRUE(m_hand.open()) << "the X server has no test extension";
        m_hand.setMotion(motion());
        m_game.reset(new tov::test::CSteppedGame(true));
        ASSERT_TRUE(m_game->start());
        m_started = std::chrono::steady_clock::now();
    }

    void TearDown() override {
        if (m_game) {
            note("end");
        }
        m_game.reset();
    }

    // Prints the frames run and the time taken so far.
    void note(const char* what) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
        std::printf("-- %s: %u frames, %.1f s\n", what, m_game->getFrameCount(), seconds);
    }

    // Runs frames.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(m_game->runFrame());
        }
    }

    // Runs frames until done holds, at most budget of them; false when it never held.
    bool runUntil(int budget, const std::function<bool()>& done) {
        for (int i = 0; i < budget; ++i) {
            if (done()) {
                return true;
            }
            if (!m_game->runFrame()) {
                return false;
            }
        }
        return done();
    }

    bool reach(const std::string& sceneClass, int budget) {
        return runUntil(budget, [&] { return m_game->currentSceneClass() == sceneClass; });
    }

    // reach, then the scene's transition ends (input waits for it) and a few frames pass.
    bool arrive(const std::string& sceneClass, int budget) {
        tov::scene::CSceneManager* manager = m_game->controller()->getSceneManager();
        const bool arrived = reach(sceneClass, budget) && runUntil(budget, [&] {
                                 return !manager->isInTransition(manager->getCurrentScene());
                             });
        frames(kRestFrames);
        return arrived;
    }

    // The screen point of the design point, through the letterbox.
    SScreenPoint toScreen(double x, double y) const {
        const game::SLetterbox box = game::computeLetterbox(m_game->device()->getDriver()->getScreenSize());
        return SScreenPoint{static_cast<int>(std::lround(box.offset + x * box.scale.x)),
                            static_cast<int>(std::lround(y * box.scale.y))};
    }

    // The centre of the index-th control of the path on a screen of the layout; (-1, -1), with a
    // failure, when there is none.
    SScreenPoint controlCentre(const std::string& file, const std::string& path, size_t index = 0) const {
        for (const auto& screen : m_sample.kit.layout.screens()) {
            if (screen.file != file) {
                continue;
            }
            size_t seen = 0;
            for (const auto& control : screen.controls) {
                if (control.path == path && seen++ == index) {
                    return toScreen(control.x + control.w / 2, control.y + control.h / 2);
                }
            }
        }
        ADD_FAILURE() << "the layout has no " << path << " on " << file;
        return SScreenPoint{-1, -1};
    }

    // A plain click as a hand makes it: a jump, a frame's rest, the button down for a frame.
    void click(SScreenPoint point) {
        m_hand.moveTo(point);
        frames(2);
        m_hand.buttonDown();
        frames(1);
        m_hand.buttonUp();
        frames(2);
    }

    // Comes onto the target from where the pointer is, as the way says, rests, presses and lets go.
    void press(SScreenPoint target, const SPressWay& way) {
        const SScreenPoint from = m_hand.pointer();
        switch (way.arrival) {
        case EArrival::Jump:
            m_hand.moveTo(target);
            break;
        case EArrival::JumpAndSmallMoves:
            m_hand.moveTo(SScreenPoint{target.x - 3, target.y - 3});
            for (int i = 2; i >= 0; --i) {
                frames(1);
                m_hand.moveTo(SScreenPoint{target.x - i, target.y - i});
            }
            break;
        case EArrival::Glide:
            m_hand.moveAlong(tov::test::glidePath(from, target, kGlideMoves), [this] { frames(1); });
            break;
        }
        frames(way.restFrames);
        m_hand.buttonDown();
        frames(way.holdFrames);
        m_hand.buttonUp();
    }

    // From the first start to the main menu: the logos clicked away, a new player.
    void enterMainMenu() {
        ASSERT_TRUE(runUntil(3000, [this] {
            if (m_game->currentSceneClass() == "GLogosScene" && m_game->getFrameCount() % 20 == 0) {
                click(SScreenPoint{kScreenWidth / 2, kScreenHeight / 2});
            }
            return m_game->currentSceneClass() == "GSelectPlayerInputNameScene";
        })) << m_game->currentSceneClass();
        ASSERT_TRUE(arrive("GSelectPlayerInputNameScene", 400));
        click(controlCentre(kNameEntry, "Scene/OkButton"));
        ASSERT_TRUE(arrive("GSelectPlayerScene", 400)) << m_game->currentSceneClass();
        click(controlCentre(kSelection, "Scene/OkButton"));
        ASSERT_TRUE(arrive("GChoiceLevelScene", 400)) << m_game->currentSceneClass();
        note("main menu");
    }

    // From the main menu into the level through the map (the cartoon seen, the level open).
    void enterLevel(int level) {
        tov::CProfile* player = m_game->device()->getProfileManager()->getActiveProfile();
        ASSERT_NE(player, nullptr);
        player->setBool("Cartoon", true);
        player->setInt(("Level" + std::to_string(level)).c_str(), 4);
        click(controlCentre(kMainMenu, "Scene/GameButton"));
        ASSERT_TRUE(arrive("GMapScene", 600)) << m_game->currentSceneClass();
        click(controlCentre(kMap, "Scene/" + std::to_string(level)));
        ASSERT_TRUE(arrive("GGamePlayScene", 800)) << m_game->currentSceneClass();
        note("level");
    }

    // The start panel clicked away (a level's start dialogue skipped) and the level begun with a
    // click on the field.
    void beginLevel(int level) {
        const SScreenPoint field = controlCentre(levelFile(level), "field");
        click(field);
        frames(10);
        if (m_game->currentSceneClass() == "GDialogScene" || reach("GDialogScene", 40)) {
            ASSERT_TRUE(arrive("GDialogScene", 400));
            click(controlCentre(kDialog, "Scene/SkipButton"));
            ASSERT_TRUE(arrive("GGamePlayScene", 400)) << m_game->currentSceneClass();
        }
        click(field);
        frames(10);
        ASSERT_NE(playScene(), nullptr) << m_game->currentSceneClass();
        ASSERT_TRUE(playScene()->isLevelRunning());
    }

    game::GGamePlayScene* playScene() const {
        return tov::castTo<game::GGamePlayScene>(m_game->controller()->getSceneManager()->getCurrentScene());
    }

    tov::scene::CBaseNode* interfacePart(const std::string& path) const {
        game::GGamePlayScene* scene = playScene();
        return scene != nullptr ? tov::test::findPath(scene->getInterfaceNode(), path) : nullptr;
    }

    bool buildPanelOpen() const { return tov::test::currentState(interfacePart("active_panel")) == "open"; }

    // Saves the screen as name.png in the test's folder of pictures (kept beside the build).
    void saveScreenshot(const std::string& name) {
        const std::string folder = std::string(TOV_PERSON_OUTPUT_DIR) + "/" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder);
        tov::core::CRefHolder<tov::video::CSoftwareImage> image(
            m_game->device()->getDriver()->createScreenshot());
        ASSERT_TRUE(image) << name;
        tov::core::CRefHolder<tov::io::IOutputFile> file(m_game->device()->getFileSystem()->openWriteFile(
            tov::test::wide(folder + "/" + name + ".png"), false));
        EXPECT_TRUE(file && tov::video::encodePngImage(file.get(), image.get())) << name;
    }

    datagen::SSampleData m_sample;
    tov::test::CTempFolder m_folder;
    tov::test::CVirtualXServer m_server;
    std::vector<std::unique_ptr<tov::test::CScopedVariable>> m_variables;
    std::unique_ptr<tov::test::CScopedWorkingFolder> m_working;
    tov::test::CXTestInput m_hand;
    std::unique_ptr<tov::test::CSteppedGame> m_game;
    std::chrono::steady_clock::time_point m_started;
};

// The same, the hand moving the pointer as the test's parameter says.
class PersonPointer : public CPersonGame, public ::testing::WithParamInterface<EPointerMotion> {
protected:
    EPointerMotion motion() const override { return GetParam(); }
};

// Level 1 begun as a person begins it, pressing where the start panel's middle lies over the
// building site: the first press takes the panel away, the second begins the level, and neither
// opens the site. Then every way of pressing the site opens the build panel.
TEST_P(PersonPointer, TheBuildingSiteOfLevelOneOpensTheBuildPanelHoweverThePointerComes) {
    enterMainMenu();
    enterLevel(1);
    const SScreenPoint site = controlCentre(levelFile(1), "Scene/level_objects/building");
    const SScreenPoint field = controlCentre(levelFile(1), "field");
    const SScreenPoint panelMiddle = controlCentre(kInterface, "start_panel");
    ASSERT_TRUE(interfacePart("start_panel")->isVisible());
    saveScreenshot("1-start-panel");
    click(panelMiddle);
    frames(30);
    saveScreenshot("2-click-the-field");
    EXPECT_FALSE(interfacePart("start_panel")->isVisible());
    EXPECT_FALSE(buildPanelOpen()) << "the press that took the start panel away";
    EXPECT_FALSE(playScene()->isLevelRunning());
    click(site);
    frames(30);
    EXPECT_TRUE(playScene()->isLevelRunning());
    EXPECT_FALSE(buildPanelOpen()) << "the press that began the level";
    EXPECT_EQ(playScene()->getFocusedObject(), nullptr) << "the press that began the level";
    saveScreenshot("3-begun");
    m_hand.moveTo(field);
    frames(5);
    for (const SPressWay& way : allPressWays()) {
        press(site, way);
        EXPECT_TRUE(runUntil(40, [this] { return buildPanelOpen(); })) << describe(way);
        if (way.arrival == EArrival::Glide && way.restFrames == 30 && way.holdFrames == 8) {
            saveScreenshot("4-build-panel");
        }
        // A click on the field closes the panel again.
        click(field);
        EXPECT_TRUE(runUntil(60, [this] { return !buildPanelOpen(); })) << describe(way) << ": still open";
    }
}

// A building: the farm a worker builds on level 2's first site. Every way of pressing it selects
// it.
TEST_P(PersonPointer, AFarmOfLevelTwoIsSelectedHoweverThePointerComes) {
    enterMainMenu();
    enterLevel(2);
    beginLevel(2);
    const SScreenPoint site = controlCentre(levelFile(2), "Scene/level_objects/building", 0);
    const SScreenPoint field = controlCentre(levelFile(2), "field");
    click(site);
    ASSERT_TRUE(runUntil(40, [this] { return buildPanelOpen(); }));
    frames(30);
    click(controlCentre(kInterface, "active_panel/farm_build"));
    game::GGamePlayScene* level = playScene();
    game::CUniversalObjectNode* farm = level->getLevelObject(0);
    ASSERT_TRUE(runUntil(1500, [&] { return std::string(farm->getStageName().c_str()) == "farm_stage1"; }))
        << farm->getStageName().c_str();
    m_hand.moveTo(field);
    frames(5);
    saveScreenshot("farm");
    for (const SPressWay& way : allPressWays()) {
        level->setFocusedObject(nullptr);
        press(site, way);
        EXPECT_TRUE(runUntil(40, [&] { return level->getFocusedObject() == farm; })) << describe(way);
        m_hand.moveTo(field);
        frames(5);
    }
}

// A menu's button: the options' tutorial switch turns with every way of pressing it.
TEST_P(PersonPointer, TheOptionsSwitchTurnsHoweverThePointerComes) {
    enterMainMenu();
    click(controlCentre(kMainMenu, "Scene/OptionsButton"));
    ASSERT_TRUE(arrive("GOptionsScene", 400)) << m_game->currentSceneClass();
    tov::CProfile* player = m_game->device()->getProfileManager()->getActiveProfile();
    ASSERT_NE(player, nullptr);
    const SScreenPoint tutorial = controlCentre(kOptions, "Scene/TutorialButton");
    const SScreenPoint aside = controlCentre(kOptions, "Scene/BackButton");
    const SScreenPoint rest{aside.x + 200, aside.y};
    m_hand.moveTo(rest);
    frames(5);
    for (const SPressWay& way : allPressWays()) {
        const bool before = player->getBool("TutorialActive");
        press(tutorial, way);
        EXPECT_TRUE(runUntil(40, [&] { return player->getBool("TutorialActive") != before; }))
            << describe(way);
        m_hand.moveTo(rest);
        frames(5);
    }
}

INSTANTIATE_TEST_SUITE_P(Motions, PersonPointer,
                         ::testing::Values(EPointerMotion::Device, EPointerMotion::Warp),
                         [](const ::testing::TestParamInfo<EPointerMotion>& info) {
                             return info.param == EPointerMotion::Warp ? std::string("Warped")
                                                                       : std::string("MovedAsAMouse");
                         });

// The pixels a level object draws, found by the frame: those that change when it is hidden.
class PersonPictures : public CPersonGame {
protected:
    // The frame as the screen shows it now, drawn anew without the clock moving.
    tov::core::CRefHolder<tov::video::CSoftwareImage> drawNow() {
        tov::CEvent* render = new tov::CEventRender();
        m_game->device()->postEvent(render);
        render->release();
        return tov::core::CRefHolder<tov::video::CSoftwareImage>(
            m_game->device()->getDriver()->createScreenshot());
    }

    // The screen points inside the object's box where it draws, each with all its neighbours
    // drawn too (its picture's edges blend into the field).
    std::vector<SScreenPoint> drawnPoints(tov::scene::CBaseNode* object) {
        m_game->controller()->getSceneManager()->callUpdateAbsoluteTransform();
        tov::core::CVector3d from(0.0f, 0.0f, 0.0f);
        tov::core::CVector3d to = object->getBounds();
        object->getAbsoluteTransform().applyToPoint(from);
        object->getAbsoluteTransform().applyToPoint(to);
        const tov::core::CRefHolder<tov::video::CSoftwareImage> shown = drawNow();
        object->setVisible(false);
        const tov::core::CRefHolder<tov::video::CSoftwareImage> hidden = drawNow();
        object->setVisible(true);
        drawNow();
        std::vector<SScreenPoint> points;
        if (!shown || !hidden) {
            ADD_FAILURE() << "no screenshot";
            return points;
        }
        const tov::core::CSize& size = shown->getSize();
        const auto drawn = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= size.width || y >= size.height) {
                return false;
            }
            const uint32_t a = shown->getPixel(uint32_t(x), uint32_t(y)).color;
            const uint32_t b = hidden->getPixel(uint32_t(x), uint32_t(y)).color;
            int most = 0;
            for (int shift : {0, 8, 16}) {
                most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            }
            return most > kDrawnDifference;
        };
        for (int y = int(from.y); y < int(to.y); y += kGridStep) {
            for (int x = int(from.x); x < int(to.x); x += kGridStep) {
                bool inside = true;
                for (int dy = -1; dy <= 1 && inside; ++dy) {
                    for (int dx = -1; dx <= 1 && inside; ++dx) {
                        inside = drawn(x + dx, y + dy);
                    }
                }
                if (inside) {
                    points.push_back(SScreenPoint{x, y});
                }
            }
        }
        return points;
    }

    // The pointer moves to the point as the window reports it, and the scene takes it in.
    void pointAt(SScreenPoint point) {
        tov::CDevice* device = m_game->device();
        for (tov::CEvent* event : {static_cast<tov::CEvent*>(new tov::CEventMouseMove(point.x, point.y)),
                                   static_cast<tov::CEvent*>(new tov::CEventTimeTick(0))}) {
            device->postEvent(event);
            event->release();
        }
    }

    // Each look of each of the level's objects, alone: every drawn point of it takes the pointer.
    void checkEveryLook(int level) {
        game::GGamePlayScene* scene = playScene();
        ASSERT_NE(scene, nullptr) << level;
        const SScreenPoint rest = controlCentre(levelFile(level), "field");
        ASSERT_GT(scene->getLevelObjectCount(), 0u) << level;
        for (uint32_t i = 0; i < scene->getLevelObjectCount(); ++i) {
            game::CUniversalObjectNode* object = scene->getLevelObject(i);
            tov::scene::CControlNode* root = object->getTemplateRoot();
            ASSERT_NE(root, nullptr) << level << " object " << i;
            std::vector<tov::scene::CBaseNode*> looks;
            std::vector<bool> wasShown;
            for (uint32_t c = 0; c < root->getChildCount(); ++c) {
                auto* look = tov::castTo<tov::scene::CSpriteNode>(root->getChild(c));
                // "hit" is the highlight a hovered object shows over its look, not a look.
                if (look != nullptr && look->getAtlasTexture() != nullptr &&
                    look->getName() != tov::core::CName("hit")) {
                    looks.push_back(look);
                    wasShown.push_back(look->isVisible());
                }
            }
            ASSERT_FALSE(looks.empty()) << level << " object " << i;
            for (tov::scene::CBaseNode* look : looks) {
                for (tov::scene::CBaseNode* other : looks) {
                    other->setVisible(other == look);
                }
                const std::string name = "level " + std::to_string(level) + ", object " + std::to_string(i) +
                                         " (" + object->getConfigName().c_str() + "), look " +
                                         look->getName().getString().c_str();
                pointAt(rest);
                const std::vector<SScreenPoint> points = drawnPoints(object);
                EXPECT_GT(points.size(), 20u) << name << ": hardly a picture found";
                std::vector<SScreenPoint> missed;
                for (const SScreenPoint& point : points) {
                    pointAt(point);
                    if (scene->getHoveredObject() != object) {
                        missed.push_back(point);
                    }
                }
                pointAt(rest);
                std::string where;
                for (size_t m = 0; m < missed.size() && m < 8; ++m) {
                    where += " " + std::to_string(missed[m].x) + "," + std::to_string(missed[m].y);
                }
                EXPECT_TRUE(missed.empty()) << name << ": " << missed.size() << " of " << points.size()
                                            << " drawn points miss it, first at" << where;
            }
            for (size_t l = 0; l < looks.size(); ++l) {
                looks[l]->setVisible(wasShown[l]);
            }
        }
    }

    // Every third pixel each way; a pixel counts as drawn when a channel changes by more.
    static constexpr int kGridStep = 3;
    static constexpr int kDrawnDifference = 40;
};

// Every drawn pixel of every look of every level object of the sample (the building site as a
// site, farm, mill and sun tower, the field frozen and green) takes the pointer: none answers only
// on its ground shadow.
TEST_F(PersonPictures, EveryDrawnPixelOfEveryLevelObjectTakesThePointer) {
    enterMainMenu();
    enterLevel(1);
    for (int level = 1; level <= 3; ++level) {
        if (level > 1) {
            tov::CProfile* player = m_game->device()->getProfileManager()->getActiveProfile();
            player->setInt(("Level" + std::to_string(level)).c_str(), 4);
            m_game->controller()->setLevelIndex(level - 1);
            ASSERT_TRUE(playScene()->navigateToIntroScene(game::LoadLevel, tov::core::CString()));
            ASSERT_TRUE(reach("GIntroScene", 200)) << level;
            ASSERT_TRUE(arrive("GGamePlayScene", 800)) << level << " " << m_game->currentSceneClass();
        }
        beginLevel(level);
        // As a person sees it: the tutorial's hint has come.
        EXPECT_TRUE(runUntil(300, [this] { return interfacePart("tutorial_list")->isVisible(); })) << level;
        frames(30);
        saveScreenshot("level-" + std::to_string(level));
        checkEveryLook(level);
    }
}

} // namespace
