/*
 * Starts the game and owns what lives as long as it does: the device, the content, task and scene
 * managers, the two logos configurations and the retained content. init brings these up in a fixed
 * order, since later steps use earlier ones: secrets before profiles and archive, managers and
 * mounted data before the first scene. The destructor takes everything down again with the device
 * last, also after an init that stopped halfway. Scenes reach the controller through getInstance,
 * which is null until init has set it.
 */
#include "game/shell/GameController.h"

#include "engine/audio/AudioDriver.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/io/ContentManager.h"
#include "engine/io/DiskFiles.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/io/VirtualFilesReader.h"
#include "engine/io/VirtualFilesReaderTca.h"
#include "engine/io/XmlReader.h"
#include "engine/platform/Device.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/OsFolders.h"
#include "engine/platform/TaskManager.h"
#include "engine/platform/Timer.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/Driver.h"
#include "engine/video/VideoTypes.h"
#include "game/shell/LogosConfig.h"
#include "game/shell/LogosScene.h"

namespace game {

using namespace tov;

namespace {

const char16_t kArchiveName[] = u"data.tca";
const char16_t kFirstScene[] = u"scenes/LogosScene.tscn";

// Not an owning pointer: init sets it through setInstance, and the destructor clears it.
GGameController* s_instance = nullptr;

// The game's levels; the profile keeps "Level" + n for n = 1 to this.
constexpr int32_t kLevelCount = 45;
// A level whose profile value is this is open without a medal.
constexpr int32_t kLevelOpen = 4;
// Sounds above this many decoded bytes are streamed.
constexpr uint32_t kStreamingThreshold = 0x40000;

void logInfo(const char* message) {
    core::getLogger()->log(message, core::LOG_INFO);
}

// Appends the records of the logos file at path, when it opens, to config.
void appendLogosFile(io::IVirtualFileSystem* fileSystem, GLogosConfig* config, const char16_t* path) {
    // Without a file system, or when the file does not open, config stays as it was and nothing is
    // reported here.
    if (!fileSystem) {
        return;
    }
    core::CRefHolder<io::IXmlReader> reader(fileSystem->openXmlReader(core::CStringW(path)));
    if (reader) {
        config->load(reader.get());
    }
}

} // namespace

// Gives each sound group its fades and its limit of simultaneous sounds. For example, the row {1,
// 1000, 1000, 1} allows group 1 a single instance with a fade-out and a fade-in of 1000, while
// group 0 allows 16 and starts them without a fade-in.
void configureSoundGroups(audio::CSoundManager* manager) {
    struct SGroupRow {
        int32_t group;
        int32_t fadeOutTime;
        int32_t fadeInTime;
        uint32_t maxInstances;
    };
    // Music first, as its row leads the table.
    static const SGroupRow kRows[] = {{1, 1000, 1000, 1}, {0, 500, 0, 16}, {2, 500, 0, 16}, {3, 1000, 0, 16}};
    if (!manager) {
        return;
    }
    for (const SGroupRow& row : kRows) {
        audio::SSoundGroupSettings& settings = manager->getGroupSettings(row.group);
        // When a group is full the oldest sound gives way to the new one; with a limit of 1, a new
        // piece of music therefore replaces the one playing.
        settings.stealMode = audio::SOUND_STEAL_OLDEST;
        settings.fadeOutTime = row.fadeOutTime;
        settings.fadeInTime = row.fadeInTime;
        settings.maxInstances = row.maxInstances;
    }
}

// Fills the values a profile has before anything is stored in it, so this must run before the
// profiles are loaded. The player values are defaults for each player; "FullScreen" is in the
// common profile, shared by all of them.
void setProfileDefaults(CProfileManager* profiles) {
    CProfile* player = profiles->getPlayerProfileDefaults();
    player->setFloat("SoundVolume", 50.0f);
    player->setFloat("MusicVolume", 50.0f);
    player->setBool("Cartoon", false);
    // Starts at 2 because "Level1" is set apart below: the loop writes "Level2" to "Level45" as 0,
    // and only the first level begins open.
    for (int32_t level = 2; level <= kLevelCount; ++level) {
        player->setInt(core::CString("Level") + core::CString(level), 0);
    }
    player->setInt("Level1", kLevelOpen);
    player->setInt("current_level", 1);
    player->setBool("WindowsCursor", false);
    player->setBool("TutorialActive", true);
    profiles->getCommonProfileDefaults()->setBool("FullScreen", true);
}

// Both side bars start with no width: the left runs from x 0 to 0, the right from 1024 to 1024.
// The two configurations are created here and belong to the controller until its destructor
// releases them.
GGameController::GGameController()
    : m_designSize(DESIGN_WIDTH, DESIGN_HEIGHT), m_leftBar(0, 0, 0, 768), m_rightBar(1024, 0, 1024, 768),
      m_logosConfig(new GLogosConfig()), m_cartoonConfig(new GLogosConfig()) {
    setEventCategoryMask(EVENT_CATEGORIES);
    m_barMaterial.materialType = video::MATERIAL_TRANS_VERTEX_ALPHA;
    // With no texture, the bars' colour and opacity can come only from their vertices. Depth test
    // and depth write are off below, so the bars neither get hidden by depth nor leave any behind.
    m_barMaterial.layers[0].texture = nullptr;
    m_barMaterial.layerCount = 1;
    m_barMaterial.setFlag(video::MATERIAL_FLAG_BILINEAR, true);
    m_barMaterial.setFlag(video::MATERIAL_FLAG_GOURAUD_SHADING, false);
    m_barMaterial.setFlag(video::MATERIAL_FLAG_LIGHTING, false);
    m_barMaterial.setFlag(video::MATERIAL_FLAG_DEPTH_TEST, false);
    m_barMaterial.setFlag(video::MATERIAL_FLAG_DEPTH_WRITE, false);
}

template <class T> void GGameController::releaseReceiver(T*& handler) {
    // Leaves the device's list before the reference is dropped; the other way round the device
    // could call an object that is already gone. Without a device there is no list to leave, as
    // when init found none.
    if (handler && m_device) {
        m_device->removeEventReceiver(handler);
    }
    tov::releaseContent(handler);
}

GGameController::~GGameController() {
    // Retained objects and fonts are let go while the managers and the device still exist.
    releaseContent();
    for (content::IContentObject* font : m_retainedFonts) {
        font->release();
    }
    m_retainedFonts.clear();
    // The device's list holds no references: each leaves it before it goes.
    releaseReceiver(m_taskManager1);
    releaseReceiver(m_taskManager2);
    releaseReceiver(m_sceneManager);
    releaseReceiver(m_overlaySceneManager);
    releaseReceiver(m_contentManager);
    tov::releaseContent(m_logosConfig);
    tov::releaseContent(m_cartoonConfig);
    if (m_device) {
        m_device->removeEventReceiver(this);
    }
    // Clears the global pointer only if it is this controller's, so destroying one that was never
    // made the instance leaves the current one in place.
    if (s_instance == this) {
        s_instance = nullptr;
    }
    // Last, because every removal above still calls the device.
    tov::releaseContent(m_device);
}

GGameController* GGameController::getInstance() {
    return s_instance;
}

void GGameController::setInstance(GGameController* controller) {
    s_instance = controller;
}

// Must run before the first scene is loaded: the node factory can create the scene's root only
// from a registered class name.
void GGameController::registerLogosScene() {
    registerGameClass<GLogosScene>(getEngineServices()->getNodeFactory());
}

io::IVirtualFileSystem* GGameController::getFileSystem() const {
    // Null until init has fetched the device; the sound manager's getter follows the same rule.
    return m_device ? m_device->getFileSystem() : nullptr;
}

audio::CSoundManager* GGameController::getSoundManager() const {
    return m_device ? m_device->getSoundManager() : nullptr;
}

// False means that the game cannot start: no device, no video driver or no first scene. Lesser
// failures, such as a missing user data folder or archive, are logged and init goes on. Whatever
// was built before a false return is left to the destructor.
bool GGameController::init() {
    m_device = tov::getDevice();
    if (!m_device) {
        return false;
    }
    // Read before anything else because later steps take from it: storeSettings and initProfiles
    // the profile key, mountData the archive password.
    m_secrets = readGameSecrets(kGameConfigFileName);
    initDrivers();
    storeSettings();
    if (io::IVirtualFileSystem* fileSystem = getFileSystem()) {
        const core::CStringW folder = fileSystem->getUserDataFolder();
        // Made level by level; its answer tells only of the last level, which may exist already.
        io::makeDirectories(folder, true);
        if (!os::isFolder(folder)) {
            core::getLogger()->log(u"Could not create the user data folder " +
                                       io::withForwardSlashes(folder) + u": " +
                                       io::describeWriteProblem(folder, 0).c_str(),
                                   core::LOG_ERROR);
        }
    }
    // Without a video driver there is nothing to show the game on: the device said why.
    video::IDriver* driver = m_device->getDriver();
    if (!driver) {
        return false;
    }
    // Seeded from the clock so that the random sequence is not the same at every start.
    getEngineServices()->getRandom()->seed(m_device->getTimer()->getRealTime());
    // Set before any scene is loaded, so that the textures of the first scene are already created
    // without mip maps.
    driver->setTextureFlag(video::TEXTURE_CREATE_MIP_MAPS, false);
    m_device->setUpdatePeriod(15);
    m_device->setMaxUpdateStep(1000);
    // Comes before configureSound, which needs the active profile to apply the player's volumes.
    initProfiles();
    registerLogosScene();
    // Set before the first scene is created, so that code in the scene can already use
    // getInstance.
    setInstance(this);
    createManagers();
    // Has to precede the two steps that read files from the mounted data, readLogosFiles and
    // showLogosScene.
    mountData();
    configureSound();
    readLogosFiles();
    if (!showLogosScene()) {
        return false;
    }
    applyWindowMode();
    applyCursor();
    return true;
}

void GGameController::initDrivers() {
    SDeviceParams params;
    params.video.driverType = video::DRIVER_DIRECT3D9;
    params.video.colorBits = 32;
    // No depth buffer is requested, in keeping with the scene managers, which createManagers sets
    // to sort by depth.
    params.video.depthBits = 0;
    params.video.resizable = false;
    params.video.stencilBuffer = false;
    params.video.vsync = false;
    params.video.antiAlias = 0;
    params.video.desktopSizeWhenFullscreen = true;
    params.video.windowHandle = m_externalWindow;
    params.audio.driverType = audio::AUDIO_DRIVER_OPENAL;
    params.audio.threaded = true;
    // A driver that does not come up was reported by the device.
    m_device->initDrivers(params);
}

void GGameController::storeSettings() {
    CProperties* settings = m_device->getSettings();
    settings->setStringW("PublisherName", core::CStringW(u"BriskoEntertainment\\BriskoNorth"));
    settings->setStringW("TitleName", core::CStringW(u"Veltrane_Ostrelmark"));
    settings->setStringW("TitleCaption", core::CStringW(u"Veltrane_Ostrelmark"));
    settings->setStringW("ProfilesCryptKey", core::CStringW(m_secrets.profilesCryptKey));
}

void GGameController::initProfiles() {
    CProfileManager* profiles = m_device->getProfileManager();
    // Key, defaults, load, in this order: the key is needed to read the stored profiles, and the
    // defaults must be there for values that a stored profile lacks.
    profiles->setCipherKey(m_secrets.profilesCryptKey);
    setProfileDefaults(profiles);
    profiles->load();
    // Only noted in the log; the start goes on without a common profile.
    if (!profiles->getCommonProfile()) {
        logInfo("no common profile");
    }
    m_awardStats.loadFromProfile(profiles->getActiveProfile());
}

// Needs the device that init has checked. Each scene manager gets its own task manager, the first
// for the shown scene and the second for the overlay, so their tasks stay apart. A receiver added
// here must also be removed in the destructor, because the device keeps no reference to it.
void GGameController::createManagers() {
    m_device->addEventReceiver(this, 0);
    m_contentManager = m_device->createContentManager();
    m_device->addEventReceiver(m_contentManager, 1);
    m_taskManager1 = m_device->createTaskManager();
    m_device->addEventReceiver(m_taskManager1, 2);
    m_taskManager2 = m_device->createTaskManager();
    m_device->addEventReceiver(m_taskManager2, 2);
    m_sceneManager = m_device->createSceneManager();
    m_sceneManager->setDepthSorting(true);
    m_sceneManager->setTaskManager(m_taskManager1);
    m_device->addEventReceiver(m_sceneManager, 2);
    // Never registered nor drawn: the game only clears it and lays it out.
    m_overlaySceneManager = m_device->createSceneManager();
    m_overlaySceneManager->setDepthSorting(true);
    m_overlaySceneManager->setTaskManager(m_taskManager2);
    m_overlaySceneManager->setPosition(core::CVector3d(0.0f, 0.0f, -4000.0f));
}

void GGameController::mountData() {
    io::IVirtualFileSystem* fileSystem = getFileSystem();
    // The loose-file folder is optional: a folder holding only data.tca is a whole install.
    const core::CStringW assets(u"assets");
    if (os::isFolder(assets)) {
        fileSystem->mountArchive(assets, "");
    }
    io::IVirtualFilesReader* archive =
        fileSystem->mountArchive(core::CStringW(kArchiveName), m_secrets.archivePassword.c_str());
    // A missing archive the file system reported itself.
    m_archiveReported = archive == nullptr;
    // The cast gives null both for a missing archive and for a reader of another kind, so the
    // directory check runs only for a mounted archive of this format.
    const io::CVirtualFilesReaderTca* packed = dynamic_cast<const io::CVirtualFilesReaderTca*>(archive);
    if (packed != nullptr && !packed->getDirectoryProblem().empty()) {
        core::getLogger()->log(core::CStringW(u"The archive ") + kArchiveName + u" cannot be read: " +
                                   packed->getDirectoryProblem().c_str(),
                               core::LOG_ERROR);
        m_archiveReported = true;
    }
}

void GGameController::configureSound() {
    if (audio::IAudioDriver* audioDriver = m_device->getAudioDriver()) {
        // 0x40000 is 262144 bytes: a sound that decodes to 300000 bytes is streamed, one of 200000
        // is not.
        audioDriver->setStreamingThreshold(kStreamingThreshold);
    }
    configureSoundGroups(getSoundManager());
    // Without an active player there are no stored volumes to apply, so the sound manager keeps
    // its own.
    if (m_device->getProfileManager()->getActiveProfile()) {
        applyVolumes();
    }
}

void GGameController::readLogosFiles() {
    appendLogosFile(getFileSystem(), m_logosConfig, u"logos/Logos.xml");
    appendLogosFile(getFileSystem(), m_cartoonConfig, u"images/cartoon/Cartoon.xml");
}

bool GGameController::showLogosScene() {
    m_contentManager->releaseUnusedContent();
    const core::CStringW path(kFirstScene);
    // Tested apart from the loading below, so that a missing scene and one that does not load get
    // different messages.
    if (!getFileSystem()->fileExists(path, true)) {
        // An archive that could not be read says why it lacks the scene.
        if (!m_archiveReported) {
            core::getLogger()->log(u"The first scene " + path + u" is in neither the folder assets nor " +
                                       kArchiveName,
                                   core::LOG_ERROR);
        }
        return false;
    }
    scene::CBaseNode* root = m_contentManager->createContent<scene::CBaseNode>(path, true);
    // Null when nothing loaded or when the root is not a scene node. The reference from creation
    // is still held through root, so the failure branch has to release it.
    scene::CSceneNode* logos = castTo<scene::CSceneNode>(root);
    if (!logos) {
        tov::releaseContent(root);
        core::getLogger()->log(u"The first scene " + path + u" does not load as a scene", core::LOG_ERROR);
        return false;
    }
    m_contentManager->releaseUnusedContent();
    m_sceneManager->switchToScene(logos, scene::getNavToName());
    // Drops the reference from creation, which logos shares with root as they are the same object.
    // It comes after the switch, when the scene manager holds the scene.
    logos->release();
    return true;
}

bool GGameController::run() {
    // False without a device, so a loop that runs while this is true ends at once.
    return m_device && m_device->run();
}

// Takes a reference for each call: an object retained twice is listed twice and released twice.
// Null is ignored.
void GGameController::retainContent(content::IContentObject* object) {
    if (object) {
        object->addRef();
        m_retainedContent.push_back(object);
    }
}

// Kept in a list of their own because releaseContent must not drop fonts; they stay until the
// controller is destroyed.
void GGameController::retainFont(content::IContentObject* font) {
    if (font) {
        font->addRef();
        m_retainedFonts.push_back(font);
    }
}

void GGameController::releaseContent() {
    for (content::IContentObject* object : m_retainedContent) {
        object->release();
    }
    // Emptied after the releases, so a second call, such as the destructor's, does not release the
    // same objects again.
    m_retainedContent.clear();
}

void GGameController::releaseUnusedContent() {
    // Allows a call before createManagers has run, when there is nothing to clean up yet.
    if (m_contentManager) {
        m_contentManager->releaseUnusedContent();
    }
}

// The cases are exact level indices, not the starts of ranges: 16 gives "Cartoon2.xml", but 17
// falls through to the general "Cartoon.xml".
const char16_t* getCartoonFile(int32_t levelIndex) {
    switch (levelIndex) {
    case 0:
        return u"images/cartoon/Cartoon1.xml";
    case 16:
        return u"images/cartoon/Cartoon2.xml";
    case 29:
        return u"images/cartoon/Cartoon3.xml";
    case 42:
        return u"images/cartoon/Cartoon4.xml";
    case 44:
        return u"images/cartoon/Cartoon5.xml";
    default:
        return u"images/cartoon/Cartoon.xml";
    }
}

void GGameController::loadCartoonConfig() {
    // The level index must be set before this call, as it picks the file. The records are added to
    // those that readLogosFiles put into the same configuration at the start.
    appendLogosFile(getFileSystem(), m_cartoonConfig, getCartoonFile(m_levelIndex));
}

} // namespace game
