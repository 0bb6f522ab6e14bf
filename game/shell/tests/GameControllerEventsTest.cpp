// The started game controller's answers to the device's events, its frame, letterbox, window
// mode, cursor, volumes, the player's save files and the cartoon files.
#include "game/shell/GameController.h"

#include "engine/audio/SoundManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/Material.h"
#include "game/shell/LogosConfig.h"
#include "tests/support/GameSupport.h"
#include "tests/support/HostForms.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/ProfileSupport.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using game::GGameController;
using namespace tov;
using tov::core::CRefHolder;
using tov::test::CLogCapture;

namespace {

// Event types no class of the engine stands for.
class CEventType16 : public CEventSystemFlow {
    // Types 16 and 18 exist here so that both ids can go through dispatch(): the table of consumed
    // events expects 16 to be passed on and 18 to be taken.
    TOV_EVENT_TYPE(CEventType16, CEventSystemFlow, 16)
    CEventType16() = default;
};
class CEventType18 : public CEventSystemFlow {
    TOV_EVENT_TYPE(CEventType18, CEventSystemFlow, 18)
    CEventType18() = default;
};

// A node of the current scene that notes on the recording driver where the scene drew it.
class CDrawNote : public scene::CBaseNode {
public:
    explicit CDrawNote(scene::CBaseNode* parent)
        : CBaseNode(content::CCreationParams(nullptr, core::CStringW()), parent, nullptr) {}

    // Puts the node itself on the list, so that drawing the scene comes back to render() below.
    void collectRenderEntries(scene::CRenderList& list) override { test::appendOwnRenderEntry(this, list); }
    // The downcast is unchecked and holds because the world's driver is a CRecordingDriver. The
    // note goes into the same list as the driver's own calls, which fixes its place among them.
    void render(video::IDriver* driver) override {
        static_cast<test::CRecordingDriver*>(driver)->calls.push_back("scene");
    }

protected:
    ~CDrawNote() override = default;
};

class GameControllerEventsTest : public testing::Test {
protected:
    // Start-up makes driver calls of its own, so the record is emptied last and a test sees just
    // what its events cause. If init() fails, the assertion ends the set-up and the test body is
    // not run.
    void SetUp() override {
        m_device = m_world.makeDevice();
        m_controller.set(new GGameController());
        ASSERT_TRUE(m_controller->init());
        m_world.driver->clearRecord();
    }

    // Offers a new event to the controller as the device does; whether it was consumed.
    bool post(CEvent* event) {
        const bool consumed = m_controller->dispatch(EVENT_PHASE_HANDLER_THEN_CHILDREN, event);
        // Gives up the reference that came with new, so the caller must neither use the event
        // afterwards nor post it twice.
        event->release();
        return consumed;
    }

    // The player has to be active and not just added: applyVolumes() and applyCursor() take no
    // player and are checked against the active one's settings.
    CProfile* addActivePlayer() {
        CProfileManager* profiles = m_device->getProfileManager();
        profiles->addProfile(core::CStringW(u"Ann"));
        profiles->setActiveProfileByName(core::CStringW(u"Ann"));
        return profiles->getActiveProfile();
    }

    audio::CSoundManager* sounds() const { return m_device->getSoundManager(); }
    test::CRecordingDriver* driver() const { return m_world.driver; }

    // Declared before the controller because members are destroyed in reverse order: the
    // controller is released while the world still stands.
    test::CGameTestWorld m_world;
    CRefHolder<GGameController> m_controller;
    // Held by the controller.
    test::CInspectableDevice* m_device = nullptr;
};

TEST_F(GameControllerEventsTest, OnlyTheRelayoutEventsAreConsumed) {
    struct Case {
        const char* name;
        CEvent* event;
        bool consumed;
    };
    // Each event is made here with one reference, which post() releases in the loop below, so a
    // row can be posted once only.
    const Case cases[] = {
        {"10", new CEventVideoDriverReleased(), false},
        {"11", new CEventVideoDriverCreated(driver()), false},
        {"14", new CEventDisplayChange(32, 1366, 768), false},
        {"15", new CEventWindowResized(1366, 768), true},
        {"16", new CEventType16(), false},
        {"18", new CEventType18(), true},
        {"19", new CEventTimeTick(16), false},
        {"20", new CEventRender(), false},
        {"22", new CEventWindowActivate(true), false},
        {"24", new CEventSystemFlowCloseRequest(), false},
        {"25", new CEventApplicationClose(), false},
        {"37", new CEventKeyDown(0, 27, false, false, false), false},
        {"38", new CEventKeyUp(0, 27, false, false, false), false},
    };
    // EXPECT lets the loop go on after a mismatch, so the remaining events are still posted and
    // released.
    for (const Case& c : cases) {
        EXPECT_EQ(post(c.event), c.consumed) << c.name;
    }
}

// The steps are 16, 200 and 15. The last is kept as it came and the total is 16 + 200 + 15 = 231,
// so the long step is not cut down.
TEST_F(GameControllerEventsTest, TimeTicksAreKeptAndSummed) {
    for (uint32_t ms : {16u, 200u, 15u}) {
        post(new CEventTimeTick(ms));
    }
    EXPECT_EQ(m_controller->getLastTimeStep(), 15);
    EXPECT_EQ(m_controller->getTotalTime(), 231);
}

TEST_F(GameControllerEventsTest, ACloseRequestIsLoggedAndLeftToTheWindow) {
    // Capturing begins after start-up, and the whole list is compared, so an extra line would fail
    // the test as well as a missing one.
    CLogCapture log;
    EXPECT_FALSE(post(new CEventSystemFlowCloseRequest()));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INF: CEventSystemFlowCloseRequest event received"}));
}

TEST_F(GameControllerEventsTest, AFrameIsTheSceneThenTheBarsOverIt) {
    // The drawing note must hang under the current scene to take part in the frame. Releasing it
    // right after creation is fine because the scene keeps its child.
    scene::CSceneNode* logos = m_controller->getSceneManager()->getCurrentScene();
    ASSERT_NE(logos, nullptr);
    (new CDrawNote(logos))->release();
    post(new CEventRender());
    // The scene's batch ends with it: the controller's flush finds nothing left to draw.
    EXPECT_EQ(driver()->calls,
              (std::vector<std::string>{"beginFrame", "setRenderMode2D", "scene", "setMaterial",
                                        "setTransform", "drawGradientRect", "drawGradientRect", "endFrame"}));
    ASSERT_EQ(driver()->clearColors.size(), 1u);
    EXPECT_EQ(driver()->clearColors[0].color, 0x00FFFFFFu);
    // The drawing note sets no material, so the single one recorded belongs to the bars.
    ASSERT_EQ(driver()->materials.size(), 1u);
    const video::CMaterial& bars = driver()->materials[0];
    EXPECT_FALSE(bars.differs(m_controller->getBarMaterial()));
    EXPECT_EQ(bars.materialType, video::MATERIAL_TRANS_VERTEX_ALPHA);
    EXPECT_EQ(bars.layerCount, 1u);
    EXPECT_EQ(bars.layers[0].texture, nullptr);
    EXPECT_FALSE(bars.gouraudShading || bars.lighting || bars.depthWrite);
    EXPECT_EQ(bars.depthTest, 0);
    ASSERT_EQ(driver()->transforms.size(), 1u);
    EXPECT_EQ(driver()->transforms[0].state, video::TRANSFORM_WORLD);
    // An identity world transform leaves the bars' coordinates as given, free of the scene's scale
    // and offset.
    EXPECT_TRUE(driver()->transforms[0].matrix.testIdentity());
    // The bars have no width.
    ASSERT_EQ(driver()->gradientRects.size(), 2u);
    // The left bar is drawn first, then the right. On a 1024 by 768 screen they run from x 0 to 0
    // and from 1024 to 1024; empty bars are still drawn, so the count stays two.
    const core::CRect<int32_t>& left = driver()->gradientRects[0];
    const core::CRect<int32_t>& right = driver()->gradientRects[1];
    EXPECT_EQ(std::vector<int32_t>({left.x1, left.y1, left.x2, left.y2}),
              std::vector<int32_t>({0, 0, 0, 768}));
    EXPECT_EQ(std::vector<int32_t>({right.x1, right.y1, right.x2, right.y2}),
              std::vector<int32_t>({1024, 0, 1024, 768}));
    for (const video::CColor& color : driver()->gradientColors) {
        EXPECT_EQ(color.color, 0xFF000000u);
    }

    driver()->clearRecord();
    // A refused beginFrame ends the frame at once: nothing is drawn and endFrame is not called
    // either.
    driver()->beginFrameResult = false;
    post(new CEventRender());
    EXPECT_EQ(driver()->calls, (std::vector<std::string>{"beginFrame"}));
}

TEST_F(GameControllerEventsTest, LosingFocusPausesTheGroupsAndStopsDrawing) {
    // Focus is lost first and regained second, so the second round proves that the pause is lifted
    // and drawing returns.
    for (bool active : {false, true}) {
        CLogCapture log;
        driver()->clearRecord();
        post(new CEventWindowActivate(active));
        EXPECT_EQ(log.lines(),
                  (std::vector<std::string>{active ? "INF: Window focustrue" : "INF: Window focusfalse"}));
        EXPECT_EQ(m_controller->isWindowActive(), active);
        for (int32_t group : {1, 0, 2, 3}) {
            EXPECT_EQ(sounds()->getGroupSettings(group).paused, !active) << group;
        }
        // An inactive controller does not even reach beginFrame, so the record stays empty.
        post(new CEventRender());
        EXPECT_EQ(driver()->calls.empty(), !active) << active;
    }
}

TEST(GameLetterboxTest, TheDesignFitsTheScreen) {
    struct Case {
        int32_t width, height;
        float scaleX, scaleY, offset;
        bool narrow;
    };
    // The offset centres a picture 1366 wide: 1024x768 gives (1024 - 1366) / 2 = -171. For 800x600
    // the scaled width is 1366 * 0.78125 = 1067.19, taken as 1067; the excess of 267 halves to 133
    // whole pixels, hence -133.
    const Case cases[] = {
        {1366, 768, 1.0f, 1.0f, 0.0f, false},
        {1024, 768, 1.0f, 1.0f, -171.0f, false},
        {1000, 900, 0.9765625f, 1.171875f, -167.0f, true},
        {800, 600, 0.78125f, 0.78125f, -133.0f, false},
        {1920, 1080, 1.40625f, 1.40625f, -0.0f, false},
        {2048, 1536, 2.0f, 2.0f, -342.0f, false},
        {1600, 1536, 1.5625f, 2.0f, -267.0f, true},
    };
    for (const Case& c : cases) {
        const game::SLetterbox box = game::computeLetterbox(core::CSize(c.width, c.height));
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(box.scale, core::CVector3d(c.scaleX, c.scaleY, 1.0f)) << name;
        // Zero compares equal whatever its sign, so the 1920x1080 row accepts 0 as well as -0.
        EXPECT_EQ(box.offset, c.offset) << name;
        EXPECT_EQ(box.narrow, c.narrow) << name;
    }
}

TEST_F(GameControllerEventsTest, AResizeLaysBothSceneManagersOut) {
    for (bool narrow : {true, false}) {
        const core::CSize size = narrow ? core::CSize(1000, 900) : core::CSize(1024, 768);
        // The driver learns the size before the event is posted, so its screen size and the event
        // agree, as they must for the box computed below.
        driver()->onResize(size);
        CLogCapture log;
        EXPECT_TRUE(post(new CEventWindowResized(size.width, size.height)));
        // This line marks the narrow branch: expected for 1000x900, absent for 1024x768.
        EXPECT_EQ(test::containsLine(log.lines(), "INF: --if--"), narrow);
        const game::SLetterbox box = game::computeLetterbox(size);
        for (scene::CSceneManager* manager :
             {m_controller->getSceneManager(), m_controller->getOverlaySceneManager()}) {
            EXPECT_EQ(manager->getScale(), box.scale) << narrow;
            EXPECT_EQ(manager->getPosition(), core::CVector3d(box.offset, 0.0f, 0.0f)) << narrow;
        }
    }
}

TEST_F(GameControllerEventsTest, ANewDriverGetsTheCaptionAndNoMipMaps) {
    m_device->getSettings()->setStringW("TitleCaption", core::CStringW(u"Caption"));
    // Turned on by hand first, so finding the flag off afterwards proves that the event cleared
    // it.
    driver()->setTextureFlag(video::TEXTURE_CREATE_MIP_MAPS, true);
    post(new CEventVideoDriverCreated(driver()));
    EXPECT_FALSE(driver()->getTextureFlag(video::TEXTURE_CREATE_MIP_MAPS));
    EXPECT_EQ(m_world.devices().windows().getWindowText(m_device->getWindow()), "Caption");
}

TEST_F(GameControllerEventsTest, TheWindowModeFollowsTheDesktopAndTheProfile) {
    struct Case {
        const char* name;
        host::SDisplayMode desktop;
        bool fullScreen;
        core::CSize size;
        bool fullscreen;
    };
    const Case cases[] = {
        {"a high desktop, fullscreen", {1920, 1080, 32, 60}, true, {1920, 1080}, true},
        {"a high desktop, windowed", {1920, 1080, 32, 60}, false, {1024, 768}, false},
        {"a desktop 800 high", {1920, 800, 32, 60}, false, {1920, 800}, true},
    };
    for (const Case& c : cases) {
        // Each row has a world of its own, so a choice stored or a profile.dat saved by one row
        // cannot reach the next.
        test::CGameTestWorld world;
        world.devices().windows().setDesktopMode(c.desktop);
        world.makeDevice();
        CRefHolder<GGameController> controller(new GGameController());
        ASSERT_TRUE(controller->init()) << c.name;
        CProfile* common = controller->getDevice()->getProfileManager()->getCommonProfile();
        // Set after init(), so that applyWindowMode() is what acts on this value. The capture
        // starts later still and leaves out the lines of start-up.
        common->setBool("FullScreen", c.fullScreen);
        CLogCapture log;
        controller->applyWindowMode();
        EXPECT_TRUE(
            test::containsLine(log.lines(), "INF: ------------------------------->update window size"))
            << c.name;
        // Start-up has already asked for drivers, so the request of applyWindowMode() is the last
        // one.
        const video::SVideoParams& params = world.videoParams.back();
        EXPECT_EQ(params.fullscreen, c.fullscreen) << c.name;
        EXPECT_EQ(params.windowSize.width, c.size.width) << c.name;
        EXPECT_EQ(params.windowSize.height, c.size.height) << c.name;
        EXPECT_EQ(world.driver->getScreenSize().width, c.size.width) << c.name;
        EXPECT_EQ(controller->getSceneManager()->getScale(),
                  game::computeLetterbox(world.driver->getScreenSize()).scale)
            << c.name;
        // Only a low desktop stores its choice, and saves it.
        const bool low = c.desktop.height <= 800;
        // By row: true stays true, false stays false on the high desktop, and false becomes true
        // at a height of 800, which itself counts as low.
        EXPECT_EQ(common->getBool("FullScreen"), c.fullScreen || low) << c.name;
        EXPECT_EQ(std::filesystem::exists(world.userDataFolder() + "/profile.dat"), low) << c.name;
    }
}

// The profile holds percentages and the groups hold fractions: 30 becomes 0.3 and 80 becomes 0.8.
// MusicVolume goes to group 1, SoundVolume to groups 0, 2 and 3.
TEST_F(GameControllerEventsTest, APlayersVolumesGoToTheirGroups) {
    CProfile* player = addActivePlayer();
    player->setFloat("SoundVolume", 30.0f);
    player->setFloat("MusicVolume", 80.0f);
    m_controller->applyVolumes();
    for (int32_t group : {0, 2, 3}) {
        EXPECT_FLOAT_EQ(sounds()->getGroupVolume(group), 0.3f) << group;
    }
    EXPECT_FLOAT_EQ(sounds()->getGroupVolume(1), 0.8f);
}

TEST_F(GameControllerEventsTest, TheCursorIsTheGamesImageUnlessThePlayerWantsTheSystemOne) {
    host::CFakeWindowSystem& windows = m_world.devices().windows();
    const host::HostCursor before = windows.getShownCursor();
    m_controller->applyCursor();
    EXPECT_EQ(windows.getShownCursor(), before) << "without the image nothing changes";

    // Written only now, so the first applyCursor() ran without the image and the next one finds
    // it. The lambda turns the PNG bytes into a string for writeFile.
    m_world.writeFile("assets/levels/common/cursor.png", [] {
        const test::Bytes png =
            test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGBA, 8, 4, 4, false, false, 3));
        return std::string(png.begin(), png.end());
    }());
    m_controller->applyCursor();
    host::SPoint hotSpot;
    ASSERT_TRUE(windows.getCursorHotSpot(windows.getShownCursor(), hotSpot));
    EXPECT_EQ(hotSpot.x, 2);
    EXPECT_EQ(hotSpot.y, 2);

    // The image was used while no player was active, and its file is still there, so the arrow
    // comes from this setting alone.
    addActivePlayer()->setBool("WindowsCursor", true);
    m_controller->applyCursor();
    EXPECT_EQ(windows.getShownCursor(), windows.getStandardArrow());
}

TEST_F(GameControllerEventsTest, APlayersSaveFilesGoOnlyWhenTheNameIsAPlainFileName) {
    const std::string folder = m_world.userDataFolder();
    // Makes missing parent folders too, which paths such as a/b need. The stream is a temporary,
    // so the file is closed when the statement ends.
    auto touch = [](const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "save";
    };
    CRefHolder<CProfile> player(new CProfile(nullptr));
    player->setString("SavedFileName", "save1");
    touch(folder + "/_save1");
    touch(folder + "/save1");
    // The result counts the deleted files: one name stands for two, the name itself and the name
    // behind an underscore.
    EXPECT_EQ(m_controller->deletePlayerFiles(player.get()), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder + "/_save1"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/save1"));
    EXPECT_EQ(m_controller->deletePlayerFiles(player.get()), 0u) << "missing files are no error";

    // Files each refused name would reach.
    for (const std::string& path :
         {folder + "/_", folder + "/_ ", folder + "/../x", folder + "/a/b", folder + "/_a/b", folder + "/c:x",
          folder + "/_c:x", folder + "/_x", folder + "/x"}) {
        touch(path);
    }
    // Refused are empty and blank names, dots alone even between blanks, names with a slash,
    // backslash or colon, and a name with a zero character inside, which the explicit length of 3
    // keeps.
    const std::string refused[] = {"",     " ",   "  \t", ".",    "..",  " .. ",
                                   "../x", "a/b", "a\\b", "/abs", "c:x", std::string("x\0y", 3)};
    for (const std::string& name : refused) {
        core::CString value;
        // The length carries the zero character on. Cut there, the name would be a plain "x", and
        // both x and _x are on disk to be deleted.
        value.assign(name.data(), static_cast<int32_t>(name.size()));
        player->setString("SavedFileName", value);
        EXPECT_EQ(m_controller->deletePlayerFiles(player.get()), 0u) << "'" << name << "'";
    }
    for (const std::string& path :
         {folder + "/_", folder + "/../x", folder + "/a/b", folder + "/c:x", folder + "/x"}) {
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
    EXPECT_EQ(m_controller->deletePlayerFiles(nullptr), 0u);
}

TEST_F(GameControllerEventsTest, TheCartoonOfALevelIsAppended) {
    // Each file holds one slide whose image is the file's own name, so the slide tells which file
    // was read.
    for (const char* name : {"Cartoon", "Cartoon1", "Cartoon2", "Cartoon3", "Cartoon4", "Cartoon5"}) {
        m_world.writeFile(std::string("assets/images/cartoon/") + name + ".xml",
                          std::string("<Logos><Logo Image=\"") + name + "\"/></Logos>");
    }
    struct Case {
        int32_t level;
        const char* file;
    };
    // Levels 0, 16, 29, 42 and 44 have a cartoon of their own; the others tried, among them the
    // neighbours 15, 1 and 45, fall back to Cartoon.
    const Case cases[] = {{0, "Cartoon1"},  {16, "Cartoon2"}, {29, "Cartoon3"}, {42, "Cartoon4"},
                          {44, "Cartoon5"}, {15, "Cartoon"},  {1, "Cartoon"},   {45, "Cartoon"}};
    game::GLogosConfig* cartoon = m_controller->getCartoonConfig();
    for (const Case& c : cases) {
        // Loading appends and nothing empties the list between rows, so the new slide sits at the
        // index that was the count before.
        const uint32_t before = cartoon->getSlides().size();
        m_controller->setLevelIndex(c.level);
        m_controller->loadCartoonConfig();
        ASSERT_EQ(cartoon->getSlides().size(), before + 1) << c.level;
        EXPECT_EQ(test::utf8(cartoon->getSlides()[before].Image), c.file) << c.level;
    }
    m_world.removeFile("assets/images/cartoon/Cartoon.xml");
    const uint32_t kept = cartoon->getSlides().size();
    // Level 3 has no cartoon of its own and so asks for the file just removed.
    m_controller->setLevelIndex(3);
    m_controller->loadCartoonConfig();
    EXPECT_EQ(cartoon->getSlides().size(), kept) << "a missing file changes nothing";
}

} // namespace
