// The game controller's start-up in a test world: the order of its steps, what it leaves set up,
// the profile defaults, the secrets and the start-ups that fail.
#include "game/shell/GameController.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/PropertyDataScalar.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/TaskManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/VideoTypes.h"
#include "game/shell/LogosConfig.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/GameSupport.h"
#include "tests/support/HostForms.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackedArchiveWriter.h"
#include "tests/support/ProfileSupport.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/SceneFileWriter.h"
#include "tests/support/SoundSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using game::GGameController;
using namespace tov;
using tov::core::CRefHolder;
using tov::test::CLogCapture;

namespace {

std::string text(const core::CStringW& value) {
    return test::utf8(value);
}

// A device receiver ahead of every other that notes, at each new video driver, how far the
// start-up has come.
class CStartupProbe : public IEventHandler {
public:
    // With this mask the probe receives device events alone, which include the creation of a video
    // driver.
    CStartupProbe() { setEventCategoryMask(EVENT_CATEGORY_DEVICE); }

    // Returns false on both paths, so the probe watches the event without taking it from the
    // receivers behind it.
    bool handleEvent(CEvent* event) override {
        if (event->getTypeId() != CEventVideoDriverCreated::getStaticTypeId()) {
            return false;
        }
        CDevice* device = findDevice();
        // The instance is still null at the first driver, so that note holds the publisher alone.
        // At the second driver it is set and the rest of the note can be filled in.
        GGameController* controller = GGameController::getInstance();
        std::string note = "publisher " + text(device->getSettings()->getStringW("PublisherName"));
        if (controller) {
            const scene::CSceneManager* overlay = controller->getOverlaySceneManager();
            note += ", overlay depth " + std::to_string(static_cast<int>(overlay->getPosition().z));
            note += ", archives " + std::to_string(device->getFileSystem()->getArchiveCount());
            note += ", music group holds " +
                    std::to_string(device->getSoundManager()->getGroupSettings(1).maxInstances);
            note += ", logos " + std::to_string(controller->getLogosConfig()->getSlides().size());
        }
        notes.push_back(note);
        return false;
    }

    // One entry for each video driver created, in order; a normal start gives two.
    std::vector<std::string> notes;

protected:
    // Protected, so the probe cannot live on the stack or be deleted directly; it ends when its
    // last reference is released.
    ~CStartupProbe() override = default;
};

// The priority of handler in the device's receivers; -1000 when it is not among them.
int32_t priorityOf(const test::CInspectableDevice* device, const IEventHandler* handler) {
    // -1000 is none of the priorities these tests register, so it cannot be mistaken for a
    // receiver that was found.
    int32_t priority = 0;
    return device->findReceiver(handler, priority) ? priority : -1000;
}

// The constructor writes only the files of a working install, and start() makes the device and the
// controller. A test can therefore change or remove files in between and see the start-up react to
// them.
class GameControllerStartTest : public testing::Test {
protected:
    GameControllerStartTest() {
        m_world.writeFile("assets/logos/Logos.xml", test::kLogosFile);
        // The pointer the game shows from its start.
        m_world.writeFile("assets/levels/common/cursor.png", test::pngFileBytes(16, 16));
        m_world.writeFile("assets/images/cartoon/Cartoon.xml",
                          "<Logos><Logo Image=\"images/cartoon/a.png\" Time=\"3000\"/></Logos>");
    }

    // A device of the world with the probe at priority -100, and a controller started on it.
    bool start() {
        m_device = m_world.makeDevice();
        // The probe must be registered before init(), which creates the first video driver. Lower
        // priorities are served first, so -100 comes ahead of the controller's 0.
        m_device->addEventReceiver(m_probe.get(), -100);
        // The controller is not handed the device; it finds the one just made, so makeDevice() has
        // to come first.
        m_controller.set(new GGameController());
        return m_controller->init();
    }

    CProfileManager* profiles() const { return m_device->getProfileManager(); }

    // Members are destroyed in reverse order: the controller goes first, then the probe, and last
    // the world whose folders and drivers they used.
    test::CGameTestWorld m_world;
    CRefHolder<CStartupProbe> m_probe{new CStartupProbe()};
    CRefHolder<GGameController> m_controller;
    // Held by the controller.
    test::CInspectableDevice* m_device = nullptr;
};

TEST_F(GameControllerStartTest, BringsTheEngineUpInTheGamesOrder) {
    // An entering state of the scene's child that takes its time, so the navigation is seen running.
    const std::string slowEntry =
        "<Animator Type=\"KeyFrame\" Name=\"k\" Period=\"30\"><Properties>"
        "<vector3d Name=\"Position\" Value=\"0;0;0\" /></Properties>"
        "<KeyFrame t=\"0\" Value0=\"0;0;0\" /><KeyFrame t=\"1000\" Value0=\"5;5;0\" />"
        "</Animator>";
    // The state "NavTo" belongs to the child "Scene" and its key frames run to t=1000. Without it
    // the entry could be over before init() returns, and the list of transitions would be empty.
    m_world.writeFile(
        "assets/scenes/LogosScene.tscn",
        test::writeSceneFile(
            {"SceneNode", "", {}, {{"SceneNode", "Scene", {}, {}, {{"NavTo", "", slowEntry}}}}}));
    ASSERT_TRUE(start());

    // The drivers first, before the settings; the window mode replaces the video driver last.
    ASSERT_EQ(m_world.videoParams.size(), 2u);
    const video::SVideoParams& first = m_world.videoParams[0];
    EXPECT_EQ(first.driverType, video::DRIVER_DIRECT3D9);
    EXPECT_EQ(first.colorBits, 32u);
    EXPECT_EQ(first.depthBits, 0u);
    EXPECT_FALSE(first.resizable || first.stencilBuffer || first.vsync || first.antiAlias != 0);
    EXPECT_TRUE(first.desktopSizeWhenFullscreen);
    ASSERT_EQ(m_world.audioParams.size(), 1u);
    EXPECT_EQ(m_world.audioParams[0].driverType, audio::AUDIO_DRIVER_OPENAL);
    EXPECT_TRUE(m_world.audioParams[0].threaded);
    // The first note still shows the device's own publisher. The second shows that the settings,
    // the overlay, both archives, the sound groups and the logos were all in place before the
    // window mode replaced the driver.
    EXPECT_EQ(m_probe->notes,
              (std::vector<std::string>{
                  "publisher TOV",
                  "publisher BriskoEntertainment\\BriskoNorth, overlay depth -4000, archives 2, "
                  "music group holds 1, logos 2",
              }));

    CProperties* settings = m_device->getSettings();
    EXPECT_EQ(text(settings->getStringW("PublisherName")), "BriskoEntertainment\\BriskoNorth");
    EXPECT_EQ(text(settings->getStringW("TitleName")), "Veltrane_Ostrelmark");
    EXPECT_EQ(text(settings->getStringW("TitleCaption")), "Veltrane_Ostrelmark");
    EXPECT_EQ(text(settings->getStringW("ProfilesCryptKey")), game::kDefaultProfilesCryptKey);
    EXPECT_TRUE(test::isFolder(m_world.userDataFolder()));

    // Asked of the driver now in use, which is the second one, so the flag must hold after the
    // replacement and not just on the first driver.
    EXPECT_FALSE(m_device->getDriver()->getTextureFlag(video::TEXTURE_CREATE_MIP_MAPS));
    EXPECT_EQ(m_device->getUpdatePeriod(), 15u);
    EXPECT_EQ(m_device->getMaxUpdateStep(), 1000u);
    EXPECT_EQ(GGameController::getInstance(), m_controller.get());

    // Lower numbers are served earlier: the controller sees a device event before the content
    // manager, and that before the task and scene managers. The overlay's scene manager is not
    // among the device's receivers, hence -1000.
    EXPECT_EQ(priorityOf(m_device, m_controller.get()), 0);
    EXPECT_EQ(priorityOf(m_device, m_controller->getContentManager()), 1);
    EXPECT_EQ(priorityOf(m_device, m_controller->getTaskManager()), 2);
    EXPECT_EQ(priorityOf(m_device, m_controller->getOverlayTaskManager()), 2);
    EXPECT_EQ(priorityOf(m_device, m_controller->getSceneManager()), 2);
    EXPECT_EQ(priorityOf(m_device, m_controller->getOverlaySceneManager()), -1000);
    EXPECT_TRUE(m_controller->getSceneManager()->isDepthSorting());
    EXPECT_TRUE(m_controller->getOverlaySceneManager()->isDepthSorting());
    // Each scene manager is tied to its own task manager, so the overlay's tasks and the game's
    // are kept apart.
    EXPECT_EQ(m_controller->getSceneManager()->getTaskManager(), m_controller->getTaskManager());
    EXPECT_EQ(m_controller->getOverlaySceneManager()->getTaskManager(),
              m_controller->getOverlayTaskManager());

    io::IVirtualFileSystem* files = m_device->getFileSystem();
    // The assets folder is mounted first and the packed archive second. The count is asserted
    // because the next lines index both entries.
    ASSERT_EQ(files->getArchiveCount(), 2u);
    EXPECT_EQ(text(files->getArchive(0)->getType()), "mount");
    EXPECT_EQ(text(files->getArchive(1)->getType()), "tca");

    ASSERT_NE(m_world.audio, nullptr);
    EXPECT_EQ(m_world.audio->getStreamingThreshold(), 262144u);
    // The fields are named in the order the rows give them: group, fade-out, fade-in, then
    // instances.
    struct Row {
        int32_t group, fadeOut, fadeIn;
        uint32_t instances;
    };
    for (const Row& row :
         {Row{1, 1000, 1000, 1}, Row{0, 500, 0, 16}, Row{2, 500, 0, 16}, Row{3, 1000, 0, 16}}) {
        // Group 1 is the music: with one instance and the oldest being stolen, a new piece takes
        // the place of the one playing, and the two cross over with fades of 1000 each. The other
        // groups hold 16 and start without a fade-in.
        const audio::SSoundGroupSettings& group = m_device->getSoundManager()->getGroupSettings(row.group);
        EXPECT_EQ(group.stealMode, audio::SOUND_STEAL_OLDEST) << row.group;
        EXPECT_EQ(group.fadeOutTime, row.fadeOut) << row.group;
        EXPECT_EQ(group.fadeInTime, row.fadeIn) << row.group;
        EXPECT_EQ(group.maxInstances, row.instances) << row.group;
    }

    EXPECT_EQ(m_controller->getLogosConfig()->getSlides().size(), 2u);
    ASSERT_EQ(m_controller->getCartoonConfig()->getSlides().size(), 1u);

    // The logos scene is current, entering with "NavTo".
    scene::CSceneManager* manager = m_controller->getSceneManager();
    ASSERT_NE(manager->getCurrentScene(), nullptr);
    EXPECT_EQ(manager->getCurrentScene()->getChildCount(), 1u);
    // Asserted and not merely expected, since reading entry 0 of an empty list would be undefined.
    ASSERT_FALSE(manager->getTransitions().empty());
    EXPECT_EQ(manager->getTransitions()[0].toState, scene::getNavToName());
    EXPECT_EQ(m_controller->getCartoonConfig()->getSlides()[0].Time, 3000);
}

TEST_F(GameControllerStartTest, GivesNewPlayersTheGamesDefaults) {
    ASSERT_TRUE(start());
    // "FullScreen" is kept in the common profile and not with a player, so it can be read before
    // any player is added.
    EXPECT_TRUE(profiles()->getCommonProfile()->getBool("FullScreen"));
    ASSERT_TRUE(profiles()->addProfile(core::CStringW(u"Ann")));
    const CProfile* player = profiles()->getProfile(0);
    EXPECT_EQ(player->getInt("Level1"), 4);
    // Level 1 starts at 4 and levels 2 to 45 at 0. The key's presence is checked first, because a
    // value of 0 alone might also come from a property that was never set.
    for (int level = 2; level <= 45; ++level) {
        const std::string key = "Level" + std::to_string(level);
        ASSERT_TRUE(player->hasProperty(key.c_str())) << key;
        EXPECT_EQ(player->getInt(key.c_str()), 0) << key;
    }
    // The stored type matters as well as the value: a volume kept as an integer 50 would fail this
    // cast.
    EXPECT_NE(dynamic_cast<CPropertyDataFloat*>(player->get("SoundVolume").get()), nullptr);
    EXPECT_EQ(player->getFloat("SoundVolume"), 50.0f);
    EXPECT_EQ(player->getFloat("MusicVolume"), 50.0f);
    EXPECT_TRUE(player->getBool("TutorialActive"));
    EXPECT_FALSE(player->getBool("WindowsCursor"));
    EXPECT_EQ(player->getInt("current_level"), 1);
}

} // namespace

namespace {

// Both texts must have exactly the lengths the game expects, which the test asserts before using
// them. They are long and distinctive, so finding one in a log or a file is no coincidence.
const std::string kCustomKey = "A key of the installation, 36 chars!";
const std::string kCustomPassword = "The archive password of this installation: 59 characters...";

// Every regular file under folder, by path.
std::vector<std::string> filesUnder(const std::string& folder) {
    std::vector<std::string> paths;
    // With an error code the iterator for a folder that cannot be opened equals the end iterator,
    // so the result is an empty list and not an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            paths.push_back(entry.path().string());
        }
    }
    return paths;
}

// The start of a profile file's text: the UTF-16 byte-order mark and "<?xml".
const std::string kProfileTextStart("\xFF\xFE<\0?\0x\0m\0l\0", 12);

// The user profile file deciphered with key (its check dropped).
std::string decipheredUserFile(const test::CGameTestWorld& world, const std::string& key) {
    // A missing file reads as empty text. The caller's comparison with the expected start then
    // fails, and nothing throws.
    std::string bytes = test::readDiskFile(world.userDataFolder() + "/profile.dat").value_or(std::string());
    // The last four bytes are the check. A file shorter than that becomes empty; without the
    // condition, 3 - 4 would wrap round to a huge size.
    bytes.resize(bytes.size() >= 4 ? bytes.size() - 4 : 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // XOR undoes itself, so the same step enciphers and deciphers. The key repeats: with 36
        // characters, byte 36 uses key[0] again. An empty key would divide by zero.
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    }
    return bytes;
}

TEST_F(GameControllerStartTest, TheSecretsOfGameCfgAreUsedAndNeverShown) {
    ASSERT_EQ(kCustomKey.size(), game::PROFILES_CRYPT_KEY_LENGTH);
    ASSERT_EQ(kCustomPassword.size(), game::ARCHIVE_PASSWORD_LENGTH);
    // The file must be there before start(), which reads the settings in it.
    m_world.writeFile("game.cfg",
                      "ProfilesCryptKey=" + kCustomKey + "\nArchivePassword=" + kCustomPassword + "\n");
    // With the loose file gone, the logos can come from the archive alone; its single slide with
    // Time 7 cannot be confused with the two slides of the fixture's file.
    m_world.removeFile("assets/logos/Logos.xml");
    m_world.writeFile("data.tca",
                      test::writePackedArchive({{"logos/Logos.xml", "<Logos><Logo Time=\"7\"/></Logos>"}},
                                               test::SPackedArchiveOptions(kCustomPassword)));
    // Capturing begins before the start, so the lines written while the secrets are read and used
    // are searched too.
    CLogCapture log;
    ASSERT_TRUE(start());
    ASSERT_TRUE(profiles()->addProfile(core::CStringW(u"Ann")));
    // Saving is what writes the enciphered profile file that is checked below.
    ASSERT_TRUE(profiles()->saveUserProfiles());
    const std::string lines = log.take();
    EXPECT_EQ(test::countErrorLines(log.lines()), 0u);

    // The archive opened with the password, and the profile file is enciphered with the key.
    ASSERT_EQ(m_controller->getLogosConfig()->getSlides().size(), 1u);
    EXPECT_EQ(m_controller->getLogosConfig()->getSlides()[0].Time, 7);
    // rfind with position 0 looks at the very start, so 0 means the text begins with the expected
    // bytes. A wrong key would give other bytes there.
    EXPECT_EQ(decipheredUserFile(m_world, kCustomKey).rfind(kProfileTextStart, 0), 0u);

    const std::string key = kCustomKey;
    // Each secret is looked for in the captured log and then in the files under the devices'
    // folder. The path is printed on a failure, not the file's content.
    for (const std::string& secret : {kCustomKey, kCustomPassword}) {
        EXPECT_EQ(lines.find(secret), std::string::npos) << "the log shows a secret";
        for (const std::string& path : filesUnder(m_world.devices().folder().path())) {
            EXPECT_EQ(test::readDiskFile(path).value_or(std::string()).find(secret), std::string::npos)
                << path;
        }
    }
}

// A folder holding only data.tca is a whole install: without "assets" the archive serves alone and
// the start logs no ERR line.
TEST_F(GameControllerStartTest, WithoutAnAssetsFolderTheArchiveServesAloneWithoutAnError) {
    // Removes the whole folder, so the archive written next must supply the logos, the first scene
    // and the cursor picture.
    m_world.removeFile("assets");
    m_world.writeFile(
        "data.tca", test::writePackedArchive({{"logos/Logos.xml", "<Logos><Logo Time=\"7\"/></Logos>"},
                                              {"scenes/LogosScene.tscn", test::writeEmptyScene("SceneNode")},
                                              {"levels/common/cursor.png", test::pngFileBytes(16, 16)}},
                                             test::SPackedArchiveOptions(game::kDefaultArchivePassword)));
    {
        CLogCapture log;
        ASSERT_TRUE(start());
        EXPECT_EQ(test::countErrorLines(log.lines()), 0u) << log.take();
        ASSERT_EQ(m_controller->getLogosConfig()->getSlides().size(), 1u);
        EXPECT_EQ(m_controller->getLogosConfig()->getSlides()[0].Time, 7);
    }
    // One archive where a start with the folder has two: no mount is added for a folder that does
    // not exist.
    EXPECT_EQ(m_device->getFileSystem()->getArchiveCount(), 1u);
}

TEST_F(GameControllerStartTest, AKeyOfTheWrongLengthGivesTheDefaultAndOneLine) {
    // Dropping the first character leaves 35 of 36, the smallest possible error in length.
    m_world.writeFile("game.cfg", "ProfilesCryptKey=" + kCustomKey.substr(1) + "\n");
    CLogCapture log;
    ASSERT_TRUE(start());
    ASSERT_TRUE(profiles()->saveUserProfiles());
    size_t naming = 0;
    for (const std::string& line : log.lines()) {
        // Counts the lines that name the setting. Together with the single error line expected
        // below, this shows that the fault is reported once and nothing else went wrong.
        naming += line.find("ProfilesCryptKey") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(naming, 1u);
    EXPECT_EQ(test::countErrorLines(log.lines()), 1u);
    EXPECT_EQ(text(m_device->getSettings()->getStringW("ProfilesCryptKey")), game::kDefaultProfilesCryptKey);
    // The setting shows the default key, and the saved file shows that it is also the key really
    // used.
    EXPECT_EQ(decipheredUserFile(m_world, game::kDefaultProfilesCryptKey).rfind(kProfileTextStart, 0), 0u);
}

TEST_F(GameControllerStartTest, WithoutSoundTheGameStartsSilent) {
    // Taking the audio driver away costs one error line but not the start: init() still returns
    // true, and the sound manager exists without a driver.
    m_world.withoutAudioDriver();
    CLogCapture log;
    ASSERT_TRUE(start());
    EXPECT_EQ(test::countErrorLines(log.lines()), 1u);
    EXPECT_TRUE(test::containsLine(log.lines(), "ERR: Could not create OpenAL Audio Driver."));
    EXPECT_EQ(m_device->getAudioDriver(), nullptr);
    EXPECT_EQ(m_device->getSoundManager()->getGroupSettings(1).maxInstances, 1u)
        << "the groups are set all the same";
}

TEST_F(GameControllerStartTest, WithoutAGameWindowOrALogosSceneTheStartFails) {
    struct Case {
        const char* name;
        std::function<void(test::CGameTestWorld&)> arrange;
        // Whether the start gets as far as making its managers. A missing video driver ends it
        // before that, while a missing or wrong logos scene is noticed only at the end.
        bool managers;
    };
    const Case cases[] = {
        {"no Direct3D 9 driver", [](test::CGameTestWorld& world) { world.withoutVideoDriver(); }, false},
        {"no logos scene",
         [](test::CGameTestWorld& world) { world.removeFile("assets/scenes/LogosScene.tscn"); }, true},
        {"a logos scene that is no scene",
         [](test::CGameTestWorld& world) {
             // The file is there and can be read, but its root is a plain node, so it cannot
             // become the current scene.
             world.writeFile("assets/scenes/LogosScene.tscn", test::writeEmptyScene("BaseNode"));
         },
         true},
    };
    for (const Case& c : cases) {
        // Each case has its own world, so no missing driver or file carries over. Declared before
        // the controller, it also outlives it.
        test::CGameTestWorld world;
        c.arrange(world);
        // Comes after arrange(), so the device is made in the world as the case left it.
        world.makeDevice();
        CRefHolder<GGameController> controller(new GGameController());
        EXPECT_FALSE(controller->init()) << c.name;
        EXPECT_EQ(controller->getContentManager() != nullptr, c.managers) << c.name;
        // The audio parameters are recorded when an audio driver is requested; an empty list shows
        // that the start ended before it got there.
        EXPECT_EQ(world.audioParams.empty(), !c.managers) << c.name << ": audio comes after video";
    }
}

} // namespace
