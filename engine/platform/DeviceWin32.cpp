#include "engine/platform/DeviceWin32.h"

#include "engine/audio/NullAudioDriver.h"
#include "engine/core/Logger.h"
#include "engine/io/VirtualFileSystemWin32.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DisplayModeList.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/SystemInfo.h"
#include "engine/platform/host/HostWindowSystem.h"
#include "engine/video/BaseDriver.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/VideoTypes.h"

#include <utility>

namespace tov {

namespace {

// Video driver kinds the numbering has but this engine never builds.
constexpr uint32_t kDriverOpenGLES1 = 4;
constexpr uint32_t kDriverOpenGLES2 = 5;
// An audio driver kind the numbering has but this engine never builds.
constexpr uint32_t kAudioDriverQt = 3;

void logError(const char* message) {
    core::getLogger()->log(message, core::LOG_ERROR);
}

const char* describeDisplayChangeFailure(host::EDisplayChangeResult result) {
    switch (result) {
    case host::DISPLAY_CHANGE_RESTART:
        return "Switch to fullscreen: The computer must be restarted in order for the graphics mode to work.";
    case host::DISPLAY_CHANGE_BAD_PARAM:
        return "Switch to fullscreen: An invalid parameter was passed in. This can include an invalid flag "
               "or "
               "combination of flags.";
    case host::DISPLAY_CHANGE_BAD_FLAGS:
        return "Switch to fullscreen: An invalid set of flags was passed in.";
    case host::DISPLAY_CHANGE_BAD_MODE:
        return "Switch to fullscreen: The graphics mode is not supported.";
    case host::DISPLAY_CHANGE_FAILED:
        return "Switch to fullscreen: The display driver failed the specified graphics mode.";
    default:
        return "An unknown error occured while changing to fullscreen.";
    }
}

} // namespace

CDeviceWin32::CDeviceWin32(const SDeviceParams& params, SDeviceHost host)
    : CDevice(params, host.drivers, std::move(host.clock)) {
    m_osInfo = new os::CSystemInfo(std::move(host.system));
    core::getLogger()->log(m_osInfo->getDescription(), core::LOG_INFO);
    m_fileSystem = new io::CVirtualFileSystemWin32(this);

    host::IHostWindowSystem& windows = host::getWindowSystem();
    host::SDisplayMode mode;
    for (int32_t index = 0; windows.getDisplayMode(index, mode); ++index) {
        m_displayModes->addMode({mode.width, mode.height, mode.bitsPerPixel});
    }
    if (windows.getCurrentDisplayMode(mode)) {
        m_displayModes->setDesktopMode({mode.width, mode.height, mode.bitsPerPixel});
        m_displayModes->setDisplayMode({mode.width, mode.height, mode.bitsPerPixel});
    }

    const bool windowReady = createWindow();
    createAudioDriver();
    createVideoDriver(windowReady);
    createManagers();
}

bool CDeviceWin32::createWindow() {
    switch (m_params.video.driverType) {
    case video::DRIVER_DIRECT3D8:
    case video::DRIVER_DIRECT3D9:
    case video::DRIVER_OPENGL:
        logError("Can't create window");
        return false;
    default:
        // The null driver draws nowhere, and the other kinds never come up.
        return false;
    }
}

bool CDeviceWin32::createVideoDriver(bool windowReady) {
    const video::SVideoParams& params = m_params.video;
    const uint32_t type = params.driverType;
    const char* failure = nullptr;
    switch (type) {
    case video::DRIVER_NULL:
        break;
    case video::DRIVER_DIRECT3D8:
        failure = "Could not create DIRECT3D8 Driver.";
        break;
    case video::DRIVER_DIRECT3D9:
        failure = "Could not create DIRECT3D9 Driver.";
        break;
    case video::DRIVER_OPENGL:
        failure = "Could not create OpenGL driver.";
        break;
    case kDriverOpenGLES1:
        failure = "OpenGLES1 driver was not compiled in.";
        break;
    case kDriverOpenGLES2:
        failure = "OpenGLES2 driver was not compiled in.";
        break;
    default:
        failure = "Unable to create video driver of unknown type.";
        break;
    }

    video::IDriver* driver = nullptr;
    if (type == video::DRIVER_NULL) {
        driver = video::createNullDriver(params, m_fileSystem);
    } else if (type == video::DRIVER_DIRECT3D8 || type == video::DRIVER_DIRECT3D9 ||
               type == video::DRIVER_OPENGL) {
        const VideoDriverCreator creator = getDrivers().findVideoDriver(type);
        if (creator && windowReady) {
            // The Direct3D drivers switch to fullscreen themselves; OpenGL finds the display ready.
            if (type == video::DRIVER_OPENGL && params.fullscreen) {
                switchToFullscreen(params.windowSize.width, params.windowSize.height, params.colorBits);
            }
            driver = creator(params, m_fileSystem);
        }
    }
    if (!driver) {
        logError(failure);
        return false;
    }

    // The frame-rate counter measures frames on the device's clock.
    if (video::CBaseDriver* base = dynamic_cast<video::CBaseDriver*>(driver)) {
        base->setTimer(m_timer);
    }
    m_driver = driver;
    postNew(new CEventVideoDriverCreated(driver));
    return true;
}

bool CDeviceWin32::initVideo(const video::SVideoParams& params) {
    const bool wasFullscreen = m_params.video.fullscreen;
    m_params.video = params;
    if (m_driver) {
        postNew(new CEventVideoDriverReleased());
        releaseAndClear(m_driver);
    }
    if (wasFullscreen && !m_params.video.fullscreen) {
        host::getWindowSystem().restoreDisplayMode();
    }
    if (m_params.video.fullscreen && m_params.video.desktopSizeWhenFullscreen) {
        m_params.video.windowSize = m_displayModes->getDesktopSize();
    }
    const bool windowReady = createWindow();
    return createVideoDriver(windowReady);
}

bool CDeviceWin32::createAudioDriver() {
    const audio::SAudioParams& params = m_params.audio;
    CEngineServices* services = getEngineServices();
    audio::CSoundLoaderRegistry* soundLoaders = services ? services->getSoundLoaders() : nullptr;
    audio::IAudioDriver* driver = nullptr;
    const char* failure = nullptr;
    switch (params.driverType) {
    case audio::AUDIO_DRIVER_NULL:
        driver = new audio::CNullAudioDriver(params, m_fileSystem, soundLoaders);
        break;
    case audio::AUDIO_DRIVER_OPENAL: {
        failure = "Could not create OpenAL Audio Driver.";
        const AudioDriverCreator creator = getDrivers().findAudioDriver(params.driverType);
        if (creator) {
            driver = creator(params, m_fileSystem, soundLoaders);
        }
        break;
    }
    case kAudioDriverQt:
        failure = "Qt Audio Driver was not compiled into this dll. Try another one.";
        break;
    default:
        failure = "Unable to create audio driver of unknown type.";
        break;
    }
    if (!driver) {
        logError(failure);
        return false;
    }

    m_audioDriver = driver;
    core::CString line("Using audio: ");
    line += driver->getDescription();
    core::getLogger()->log(line, core::LOG_INFO);
    postNew(new CEventAudioDriverCreated(driver));
    addEventReceiver(driver, 1);
    return true;
}

bool CDeviceWin32::initAudio(const audio::SAudioParams& params) {
    m_params.audio = params;
    if (m_audioDriver) {
        postNew(new CEventAudioDriverReleased());
        removeEventReceiver(m_audioDriver);
        releaseAndClear(m_audioDriver);
    }
    return createAudioDriver();
}

bool CDeviceWin32::switchToFullscreen(int32_t width, int32_t height, uint32_t bits) {
    host::IHostWindowSystem& windows = host::getWindowSystem();
    host::SDisplayMode mode;
    windows.getCurrentDisplayMode(mode);
    mode.width = width;
    mode.height = height;
    mode.bitsPerPixel = static_cast<int32_t>(bits);
    host::EDisplayChangeResult result = windows.changeDisplayMode(mode, true);
    if (result != host::DISPLAY_CHANGE_SUCCESSFUL) {
        // Some displays offer the size only at another refresh rate.
        result = windows.changeDisplayMode(mode, false);
    }
    if (result != host::DISPLAY_CHANGE_SUCCESSFUL) {
        logError(describeDisplayChangeFailure(result));
        return false;
    }
    m_params.video.fullscreen = true;
    return true;
}

} // namespace tov
