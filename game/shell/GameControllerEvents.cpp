// The game controller while the game runs: its answers to the device's events, the frame, the
// letterbox, the window mode, the cursor, the volumes and the player's save files.
#include "game/shell/GameController.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/core/Strings.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/CursorControl.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DisplayModeList.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/Driver.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"
#include "game/play/GamePlayScene.h"
#include "game/shell/BaseScene.h"
#include "game/shell/IntroScene.h"
#include "game/shell/LoadingLevelScene.h"
#include "game/shell/LogosScene.h"

#include <cmath>

namespace game {

using namespace tov;

namespace {

// The sound groups in the order focus changes pause and resume them: music first.
constexpr int32_t kFocusGroups[] = {1, 0, 2, 3};
// The groups that carry sounds, in the order their volume is set.
constexpr int32_t kSoundGroups[] = {0, 2, 3};
// The one group that takes "MusicVolume", so applyVolumes sets it apart from the loop over
// kSoundGroups.
constexpr int32_t kMusicGroup = 1;
// A desktop this high or lower always runs the game fullscreen.
constexpr int32_t kSmallDesktopHeight = 800;
// The window of a desktop that has room for one.
const core::CSize kWindowSize(1024, 768);
// The message a failed save shows the player.
const char16_t kSaveErrorScene[] = u"scenes/SaveErrorScene.tscn";

// Whether name may be a file of the user data folder: not empty after trimming blanks, not "."
// or "..", no folder separator, drive colon or NUL.
bool isPlainFileName(const core::CString& name) {
    // Trimming works on a copy and serves just the empty and dot tests, so " .. " is refused like
    // "..", while the loop below looks at the name as it was given.
    core::CString trimmed = name;
    trimmed.trim();
    if (trimmed.empty() || trimmed == "." || trimmed == "..") {
        return false;
    }
    // The loop goes by length() and not by a terminator, so a NUL inside the name is found instead
    // of ending the search. "save1" passes; "a/b" and "c:x" do not.
    for (uint32_t i = 0; i < name.length(); ++i) {
        const char c = name.c_str()[i];
        if (c == '/' || c == '\\' || c == ':' || c == '\0') {
            return false;
        }
    }
    return true;
}

} // namespace

// Most entries bind by event class and hand over the typed event. Entry 18 binds by number, so its
// handler takes a plain CEvent.
TOV_BEGIN_EVENT_HANDLER_MAP(GGameController, IEventHandler)
TOV_EVENT_HANDLER(CEventVideoDriverCreated, OnEventDisplayChange)
TOV_EVENT_HANDLER_ID(18, OnEventRelayout18)
TOV_EVENT_HANDLER(CEventRender, OnEventRender)
TOV_EVENT_HANDLER(CEventTimeTick, OnEventTimeTick)
TOV_EVENT_HANDLER(CEventWindowActivate, OnEventWindowFocus)
TOV_EVENT_HANDLER(CEventSystemFlowCloseRequest, OnEventCloseRequest)
TOV_EVENT_HANDLER(CEventWindowResized, OnEventRelayout15)
TOV_END_EVENT_HANDLER_MAP()

bool GGameController::OnEventDisplayChange(CEventVideoDriverCreated* event) {
    // The flag goes to the driver the event carries, while layoutLetterbox below asks the device
    // for its driver.
    if (video::IDriver* driver = event->getDriver()) {
        driver->setTextureFlag(video::TEXTURE_CREATE_MIP_MAPS, false);
    }
    if (m_device) {
        m_device->setWindowTitle(m_device->getSettings()->getStringW("TitleCaption"));
    }
    // A new driver can have another screen size, so the layout is worked out again. The false
    // result leaves the event to other receivers.
    layoutLetterbox();
    return false;
}

bool GGameController::OnEventRelayout18(CEvent*) {
    layoutLetterbox();
    return true;
}

bool GGameController::OnEventRelayout15(CEventWindowResized*) {
    layoutLetterbox();
    return true;
}

bool GGameController::OnEventRender(CEventRender*) {
    // These tests stand before beginFrame, so a frame that is not drawn needs no endFrame either.
    video::IDriver* driver = m_device ? m_device->getDriver() : nullptr;
    if (!m_windowActive || !driver) {
        return false;
    }
    if (!driver->beginFrame(true, true, video::CColor(0x00FFFFFFu), 0, nullptr)) {
        return false;
    }
    if (m_sceneManager) {
        m_sceneManager->render(driver);
    }
    // Quads the scenes left in the batcher have to go out before the material and the world matrix
    // change. Without the flush here they could be drawn after the bars, or with the bars' state.
    driver->getQuadBatcher()->flush();
    driver->setMaterial(m_barMaterial);
    // The bars are given in screen pixels, so the transform of the last node drawn must not apply
    // to them.
    driver->setTransform(video::TRANSFORM_WORLD, core::getIdentityMatrix());
    // Both bars have no width: kept for the layout they were meant for.
    driver->drawRect(video::CColor(0xFF000000u), m_leftBar, nullptr);
    driver->drawRect(video::CColor(0xFF000000u), m_rightBar, nullptr);
    driver->endFrame();
    return false;
}

bool GGameController::OnEventTimeTick(CEventTimeTick* event) {
    // The step is stored before the save error check, and the total is the plain sum of the steps.
    // Focus plays no part here: ticks that arrive while the window is inactive count too.
    m_lastTimeStep = static_cast<int32_t>(event->getElapsed());
    m_totalTime += m_lastTimeStep;
    showSaveErrorWhenDue();
    return false;
}

bool GGameController::showSaveErrorWhenDue() {
    // The cheap tests come first because this runs at every tick. Once m_saveErrorShown is set, or
    // as long as no save has failed, nothing below is reached.
    const CProfileManager* profiles = m_device ? m_device->getProfileManager() : nullptr;
    if (m_saveErrorShown || !profiles || profiles->getFailedSaveCount() == 0 || !m_sceneManager) {
        return false;
    }
    scene::CSceneNode* current = m_sceneManager->getCurrentScene();
    // A current scene that is not a GBaseScene gives null here and puts the message off to a later
    // tick. The early returns leave m_saveErrorShown alone, so the check repeats until a fitting
    // scene is current.
    GBaseScene* scene = castTo<GBaseScene>(current);
    // Arrived: its transition is over and it runs its task, so its own arrival (which may move on
    // to other scenes) has been handled.
    if (!scene || m_sceneManager->isInTransition(current) || !scene->core::ITask::getTaskManager()) {
        return false;
    }
    // These go on by themselves: covered, their sequences would stop halfway.
    if (isKindOf<GLogosScene>(scene) || isKindOf<GIntroScene>(scene) || isKindOf<GLoadingLevelScene>(scene) ||
        isKindOf<GGamePlayScene>(scene)) {
        return false;
    }
    // Tried once: data without the scene must not have it asked for at every tick.
    m_saveErrorShown = true;

    return scene->navigateToFile(core::CStringW(kSaveErrorScene), true, core::CName("NoTransTo"),
                                 scene::getNavToName()) != nullptr;
}

bool GGameController::OnEventWindowFocus(CEventWindowActivate* event) {
    const bool active = event->isActive();
    core::getLogger()->log(active ? "Window focustrue" : "Window focusfalse", core::LOG_INFO);
    // Groups are paused, not stopped, so they can go on where they were when the focus returns.
    // m_windowActive then makes OnEventRender skip its frames until that time.
    if (audio::CSoundManager* sounds = getSoundManager()) {
        for (int32_t group : kFocusGroups) {
            sounds->setGroupPaused(!active, group);
        }
    }
    m_windowActive = active;
    return false;
}

bool GGameController::OnEventCloseRequest(CEventSystemFlowCloseRequest*) {
    core::getLogger()->log("CEventSystemFlowCloseRequest event received", core::LOG_INFO);
    // False leaves the request unconsumed, which lets the window close; true would claim the event
    // for the game.
    return false;
}

SLetterbox computeLetterbox(const core::CSize& screen) {
    SLetterbox box;
    const float width = static_cast<float>(screen.width);
    // Height decides the scale and the width is centred, so the offset is negative when the design
    // is wider than the screen. For 1600 x 1200 the scale is 1.5625, the design 2134 pixels wide
    // and the offset (1600 - 2134) / 2 = -267.
    const float scaleY = static_cast<float>(screen.height) / GGameController::DESIGN_HEIGHT;
    float scaleX = scaleY;
    int32_t designWidth = core::roundToInt(GGameController::DESIGN_WIDTH * scaleX);
    box.offset = core::roundToNearest(static_cast<float>(screen.width - designWidth) / 2.0f);
    // The cast drops the fraction before multiplying: heights 768 to 1535 give a limit of 1024,
    // 1536 gives 2048, and anything under 768 gives 0 and so is never narrow.
    const int32_t limit = static_cast<int32_t>(scaleY) * 1024;
    if (limit > screen.width && screen.height != 768) {
        box.narrow = true;
        // Only x is scaled anew, so a narrow screen is not scaled evenly. For 1000 x 900 the limit
        // is 1024, scaleX becomes 1000 / 1024 = 0.977 while scaleY stays 1.172, the design is 1334
        // wide and the offset -167.
        scaleX = width / 1024.0f;
        designWidth = core::roundToInt(GGameController::DESIGN_WIDTH * scaleX);
        box.offset = core::roundToNearest(static_cast<float>(screen.width - designWidth) / 2.0f);
    }
    box.scale = core::CVector3d(scaleX, scaleY, 1.0f);
    return box;
}

void GGameController::layoutLetterbox() {
    video::IDriver* driver = m_device ? m_device->getDriver() : nullptr;
    if (!m_sceneManager || !driver) {
        return;
    }
    const SLetterbox box = computeLetterbox(driver->getScreenSize());
    if (box.narrow) {
        core::getLogger()->log("--if--", core::LOG_INFO);
    }
    // Both managers get the same values, so their scenes line up. The overlay manager may be null,
    // which the test inside the loop allows for.
    for (scene::CSceneManager* manager : {m_sceneManager, m_overlaySceneManager}) {
        if (manager) {
            manager->setScale(box.scale);
            manager->setPosition(core::CVector3d(box.offset, 0.0f, 0.0f));
        }
    }
}

void GGameController::applyWindowMode() {
    core::getLogger()->log("------------------------------->update window size", core::LOG_INFO);
    if (!m_device) {
        return;
    }
    // A copy of the device's parameters: size and fullscreen are replaced below, and the rest
    // passes on to initVideo unchanged.
    video::SVideoParams params = m_device->getDeviceParams().video;
    CProfile* common = m_device->getProfileManager()->getCommonProfile();
    const bool fullscreen = common && common->getBool("FullScreen");
    const core::CSize desktop = m_device->getDisplayModeList()->getDesktopSize();
    // This overrides the profile. A 1366 x 768 desktop runs fullscreen at that size even with
    // "FullScreen" false, and the setting is then saved as true to match what is on screen.
    if (desktop.height <= kSmallDesktopHeight) {
        params.windowSize = desktop;
        params.fullscreen = true;
        m_device->initVideo(params);
        layoutLetterbox();
        if (common) {
            common->setBool("FullScreen", true);
            common->save();
        }
        return;
    }
    // On a 1920 x 1080 desktop, "FullScreen" true gives 1920 x 1080 and false, or no common
    // profile, gives the 1024 x 768 window.
    params.windowSize = fullscreen ? desktop : kWindowSize;
    params.fullscreen = fullscreen;
    m_device->initVideo(params);
    releaseUnusedContent();
    // Has to follow initVideo, because the layout reads the screen size from the driver in use.
    layoutLetterbox();
}

void GGameController::applyCursor() {
    os::CCursorControl* cursor = m_device ? m_device->getCursor() : nullptr;
    if (!cursor) {
        return;
    }
    CProfile* player = m_device->getProfileManager()->getActiveProfile();
    // Without an active player the game's own image is used, as if the setting were off.
    if (player && player->getBool("WindowsCursor")) {
        cursor->setCursorImage(nullptr, 0, 0);
        return;
    }
    if (!m_contentManager) {
        return;
    }
    video::CSoftwareImage* image = m_contentManager->createContent<video::CSoftwareImage>(
        core::CStringW(u"levels/common/cursor.png"), true);
    if (image) {
        cursor->setCursorImage(image, 2, 2);
        // Gives back the reference createContent returned. The tov:: is needed: inside this class
        // the plain name finds the member releaseContent, which takes no argument.
        tov::releaseContent(image);
    }
}

void GGameController::applyVolumes() {
    CProfile* player = m_device ? m_device->getProfileManager()->getActiveProfile() : nullptr;
    audio::CSoundManager* sounds = getSoundManager();
    if (!player || !sounds) {
        return;
    }
    // The profile stores volumes as percentages, so the default 50.0 becomes 0.5.
    const float soundVolume = player->getFloat("SoundVolume") * 0.01f;
    for (int32_t group : kSoundGroups) {
        sounds->setGroupVolume(soundVolume, group);
    }
    sounds->setGroupVolume(player->getFloat("MusicVolume") * 0.01f, kMusicGroup);
}

uint32_t GGameController::deletePlayerFiles(const CProfile* profile) {
    io::IVirtualFileSystem* fileSystem = getFileSystem();
    if (!profile || !fileSystem) {
        return 0;
    }
    // The name is checked before it is joined to the folder, since a separator in it would make
    // the path point into another folder.
    const core::CString name = profile->getString("SavedFileName");
    if (!isPlainFileName(name)) {
        return 0;
    }
    const core::CStringW folder = fileSystem->getUserDataFolder();
    const core::CStringW wideName(name);
    uint32_t deleted = 0;
    // For "save1" this tries "/_save1" and then "/save1" in the user data folder. A file that
    // cannot be deleted is just not counted and does not stop the other, so the result is 0, 1 or
    // 2.
    for (const char16_t* prefix : {u"/_", u"/"}) {
        if (fileSystem->deleteFile(folder + prefix + wideName)) {
            ++deleted;
        }
    }
    return deleted;
}

} // namespace game
