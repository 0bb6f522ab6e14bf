/*
 * Runs an engine device on the Windows window system: it makes or adopts a window, brings up the
 * audio and video drivers, and turns window messages into engine events. The constructor reads the
 * display modes, then creates the window, the drivers and the managers in that order. After that
 * the application calls run() repeatedly, and a pass either dispatches one message or runs the
 * frame step. Dispatched messages come back through windowProcedure, which looks up the device in
 * a process-wide table and hands them to handleWindowMessage. The handler posts events and sets
 * flags such as m_shown, m_active, m_resizePending and m_closed, which later passes of run() act
 * on.
 */
#include "engine/platform/DeviceWin32.h"

#include "engine/audio/NullAudioDriver.h"
#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/io/Files.h"
#include "engine/io/VirtualFileSystemWin32.h"
#include "engine/platform/CursorControl.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DisplayModeList.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/OsUtils.h"
#include "engine/platform/SystemInfo.h"
#include "engine/platform/Timer.h"
#include "engine/platform/host/HostKeys.h"
#include "engine/platform/host/HostText.h"
#include "engine/platform/host/HostWindowPresenter.h"
#include "engine/platform/host/HostWindowSystem.h"
#include "engine/platform/host/d3d/D3DAdapterProfile.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/BaseDriver.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/ImageCodecRegistry.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <string>
#include <utility>

namespace tov {

namespace {

// Video driver kinds the numbering has but this engine never builds.
constexpr uint32_t kDriverOpenGLES1 = 4;
constexpr uint32_t kDriverOpenGLES2 = 5;
// An audio driver kind the numbering has but this engine never builds.
constexpr uint32_t kAudioDriverQt = 3;

// The window styles, as Windows composes them.
constexpr uint32_t kStyleFullscreen = host::STYLE_POPUP | host::STYLE_VISIBLE | host::STYLE_SYSTEM_MENU;
// The styles build on each other: windowed is fullscreen plus caption and minimize box, resizable
// is windowed plus sizing frame and maximize box. A bit added to the fullscreen style therefore
// shows up in the other two.
constexpr uint32_t kStyleWindowed = kStyleFullscreen | host::STYLE_CAPTION | host::STYLE_MINIMIZE_BOX;
constexpr uint32_t kStyleResizable = kStyleWindowed | host::STYLE_SIZING_FRAME | host::STYLE_MAXIMIZE_BOX;

// How long setWindowTitle waits for the window, in ms.
constexpr uint32_t kSetTextTimeoutMs = 2000;
// The frame runner's numbers while the application is inactive, and its lag cap, in ms.
constexpr uint32_t kInactiveStep = 200;
constexpr uint32_t kLagCap = 200;
// The pause after a pass, in ms.
constexpr uint32_t kIdleSleepMs = 20;
constexpr uint32_t kBusySleepMs = 1;

void logError(const char* message) {
    core::getLogger()->log(message, core::LOG_ERROR);
}

void logInfo(const std::string& message) {
    core::getLogger()->log(message.c_str(), core::LOG_INFO);
}

// Returns string literals, so the caller has nothing to free. A successful result would also fall
// into the default text, so call it only for a change that failed.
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

// One device window: the window procedure finds its device here.
struct SWindowEntry {
    host::HostWindow window;
    // Not owned. The device's destructor takes its entry out of the table, so the pointer does not
    // outlast the device.
    CDeviceWin32* device;
};

std::list<SWindowEntry>& windowTable() {
    // Never destroyed: windows may still get messages while the process exits.
    static std::list<SWindowEntry>* const table = new std::list<SWindowEntry>;
    return *table;
}

// Null for a window without an entry. That includes messages that come before createWindow() has
// added the entry, and those that come after the device was destroyed; windowProcedure passes both
// to the default procedure.
CDeviceWin32* findDevice(host::HostWindow window) {
    for (const SWindowEntry& entry : windowTable()) {
        if (entry.window == window) {
            return entry.device;
        }
    }
    return nullptr;
}

// The one gamma ramp entry of a channel, clamped to 0..65535 while still a float: large
// brightness and powers would overflow an integer, and NaN has no integer at all.
uint16_t gammaEntry(float brightnessTerm, float base, float exponent) {
    // The added 0.5 makes the truncation round to nearest: base 0.5 with exponent 1 gives 32767.5
    // + 0.5, so 32768. The brightness term is an offset on the finished value and is not bent by
    // the exponent.
    const float value = brightnessTerm + std::trunc(std::pow(base, exponent) * 65535.0f + 0.5f);
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // ends here as 0 too; a test for value <= 0 would let it through to the cast.
    if (!(value > 0.0f)) {
        return 0;
    }
    return static_cast<uint16_t>(std::min(value, 65535.0f));
}

// Fills one channel for the inputs 0..255. With contrast 0 the scale is 1/255, so input 255
// reaches base 1 and the full 65535. With contrast 1 it is 1/127.5, so with gamma 1 the inputs
// from 128 up are cut off at 65535. Brightness 1 adds 16383, a quarter of the range, to every
// entry. A gamma of 0 or less gives exponent 0, which makes every power 1. The contrast must be
// below 2, which setGammaRamp() checks.
void buildGammaChannel(uint16_t ramp[256], float gamma, float brightness, float contrast) {
    const float exponent = gamma > 0.0f ? 1.0f / gamma : 0.0f;
    const float brightnessTerm = std::trunc(brightness * 16383.75f);
    const float scale = 1.0f / (255.0f - contrast * 127.5f);
    for (int i = 0; i < 256; ++i) {
        ramp[i] = gammaEntry(brightnessTerm, static_cast<float>(i) * scale, exponent);
    }
}

// Works back from a ramp to a gamma. If an entry is (j / 256) to the power 1 / gamma, the quotient
// of the two logarithms is that exponent; the exponents are averaged and the mean is inverted. For
// example, an entry at half of full scale for j = 64 gives log(0.5) / log(0.25) = 0.5, so gamma 2.
float estimateGamma(const uint16_t ramp[256]) {
    float sum = 0.0f;
    int count = 0;
    for (int j = 1; j < 256; ++j) {
        const uint16_t value = ramp[j];
        // 0 has no logarithm, and 65535 has logarithm 0, which would pull the mean down with
        // entries that were merely clipped.
        if (value != 0 && value != 65535) {
            sum += std::log(value / 65535.0f) / std::log(j / 256.0f);
            ++count;
        }
    }
    // A ramp with no usable entry, or whose exponents sum to 0, reports the neutral gamma 1
    // instead of dividing by zero.
    return count > 0 && sum != 0.0f ? 1.0f / (sum / count) : 1.0f;
}

// The event of a mouse-button message (count 1).
CEvent* newButtonEvent(uint32_t id, const host::SPoint& pointer) {
    switch (id) {
    case host::MESSAGE_LEFT_BUTTON_DOWN:
        return new CEventMouseLeftButtonDown(pointer.x, pointer.y);
    case host::MESSAGE_RIGHT_BUTTON_DOWN:
        return new CEventMouseRightButtonDown(pointer.x, pointer.y);
    case host::MESSAGE_MIDDLE_BUTTON_DOWN:
        return new CEventMouseMiddleButtonDown(pointer.x, pointer.y);
    case host::MESSAGE_LEFT_BUTTON_UP:
        return new CEventMouseLeftButtonUp(pointer.x, pointer.y);
    case host::MESSAGE_RIGHT_BUTTON_UP:
        return new CEventMouseRightButtonUp(pointer.x, pointer.y);
    // Callers pass only the six button messages, so what is left here is the middle button's
    // release. Any other id would come out as that event too.
    default:
        return new CEventMouseMiddleButtonUp(pointer.x, pointer.y);
    }
}

} // namespace

intptr_t CDeviceWin32::windowProcedure(const host::SMessage& message) {
    if (CDeviceWin32* device = findDevice(message.window)) {
        return device->handleWindowMessage(message);
    }
    return host::getWindowSystem().defaultWindowProcedure(message);
}

// The order matters: the file system must exist before createWindow(), which loads the icon
// through it, and the desktop size must be known before createVideoDriver(), which hands it to the
// Direct3D setup. A window or driver that fails to come up does not stop construction, so m_driver
// and m_audioDriver may be unset afterwards.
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
    // The mode found now is recorded as the desktop mode. It has to be read before this device
    // switches to fullscreen, otherwise the fullscreen size would be taken for the desktop's and
    // used by initVideo().
    if (windows.getCurrentDisplayMode(mode)) {
        m_displayModes->setDesktopMode({mode.width, mode.height, mode.bitsPerPixel});
        m_displayModes->setDisplayMode({mode.width, mode.height, mode.bitsPerPixel});
    }

    const bool windowReady = CDeviceWin32::createWindow();
    createAudioDriver();
    createVideoDriver(windowReady);
    createManagers();
}

// The table entry goes first, so that messages caused by the rest of the teardown, such as a
// display change from restoring the mode, reach the default procedure and not a half-destroyed
// device.
CDeviceWin32::~CDeviceWin32() {
    std::list<SWindowEntry>& table = windowTable();
    for (auto entry = table.begin(); entry != table.end(); ++entry) {
        if (entry->device == this) {
            table.erase(entry);
            break;
        }
    }
    host::IHostWindowSystem& windows = host::getWindowSystem();
    if (m_params.video.fullscreen) {
        windows.restoreDisplayMode();
    }
    // The Direct3D setup is shared by the process, so it is reset only if this device installed
    // its own presenter.
    if (m_presenterSet) {
        host::d3d::setHostDirect3DSetup(host::d3d::getDefaultAdapterProfile(), nullptr);
    }
    // The class outlives a window that was never closed; a later device may then not register it.
    if (!m_className.empty() && !windows.isWindow(m_window)) {
        windows.unregisterWindowClass(m_className);
    }
}

uint32_t CDeviceWin32::getWindowStyle() const {
    if (m_params.video.fullscreen) {
        return kStyleFullscreen;
    }
    return m_params.video.resizable ? kStyleResizable : kStyleWindowed;
}

// Turns the wanted client size into an outer window rectangle for the style. Windowed, it is
// centred: an outer size of 816 x 639 on a 1920 x 1080 screen starts at x = 1104 / 2 = 552 and y =
// 441 / 2 = 220. A window larger than the screen gets a negative origin. Fullscreen, or when the
// current mode can't be read, it starts at 0, 0.
host::SRect CDeviceWin32::getWindowRectangle(uint32_t style) const {
    host::IHostWindowSystem& windows = host::getWindowSystem();
    const core::CSize& size = m_params.video.windowSize;
    const host::SRect outer = windows.adjustWindowRect(host::SRect{0, 0, size.width, size.height}, style);
    const int32_t width = outer.getWidth();
    const int32_t height = outer.getHeight();
    int32_t x = 0;
    int32_t y = 0;
    host::SDisplayMode screen;
    if (!m_params.video.fullscreen && windows.getCurrentDisplayMode(screen)) {
        x = (screen.width - width) / 2;
        y = (screen.height - height) / 2;
    }
    return host::SRect{x, y, x + width, y + height};
}

// Makes sure the device has a window and reports whether a driver can draw into one. False is not
// always a failure: the null driver needs no window and gets none. Otherwise the existing window
// is kept, a handle given in the parameters is adopted, or a new class and window are created. In
// each successful case params.windowHandle names the window for the driver's creator.
bool CDeviceWin32::createWindow() {
    video::SVideoParams& params = m_params.video;
    if (params.driverType == video::DRIVER_NULL) {
        return false;
    }
    // initVideo() replaces the whole parameter block, so the handle is written back here. Once the
    // device has a window, a different handle in new parameters is ignored.
    if (m_window != 0) {
        params.windowHandle = m_window;
        return true;
    }
    host::IHostWindowSystem& windows = host::getWindowSystem();
    m_externalWindow = params.windowHandle != 0;
    if (m_externalWindow) {
        host::SRect rect;
        if (!windows.getWindowRect(params.windowHandle, rect)) {
            // A handle that names no window leaves nothing to draw into.
            logError("Can't create window");
            // Left set, the flag would make run() skip its message loop as if someone else's
            // window were in use.
            m_externalWindow = false;
            return false;
        }
        m_window = params.windowHandle;
        // A -1 in either dimension means the window keeps its present size, which then becomes the
        // driver's size, and fullscreen is dropped. Otherwise the window is resized with its top
        // left corner in place: at 100, 50 with a size of 640 x 480 it becomes 100, 50, 740, 530.
        if (params.windowSize.width == -1 || params.windowSize.height == -1) {
            params.windowSize = core::CSize(rect.getWidth(), rect.getHeight());
            params.fullscreen = false;
        } else {
            windows.moveWindow(m_window,
                               host::SRect{rect.left, rect.top, rect.left + params.windowSize.width,
                                           rect.top + params.windowSize.height},
                               false);
        }
    } else {
        // The title serves as both the class name and the first caption.
        const std::string name = host::toUtf8(m_settings->getStringW("TitleCaption").c_str());
        // The icon resource of the Windows build has no counterpart here: the icon file stands in.
        video::CSoftwareImage* icon = loadIconImage();
        host::SWindowClass windowClass;
        windowClass.name = name;
        windowClass.procedure = &CDeviceWin32::windowProcedure;
        if (icon) {
            windowClass.icon = host::SImageView{icon->getSize().width, icon->getSize().height,
                                                static_cast<const uint32_t*>(icon->getData())};
        }
        const bool registered = windows.registerWindowClass(windowClass);
        // The view in windowClass points straight at the icon's pixels, so the icon must live
        // until the registration call has returned.
        releaseAndClear(icon);
        if (!registered) {
            logError("Can't register window class");
            return false;
        }
        host::SWindowDesc desc;
        desc.className = name;
        desc.caption = name;
        desc.style = getWindowStyle();
        desc.rect = getWindowRectangle(desc.style);
        m_window = windows.createWindow(desc);
        if (m_window == 0) {
            logError("Can't create window");
            // Registered again by the next attempt.
            windows.unregisterWindowClass(name);
            return false;
        }
        // Recorded only once the window exists. The destructor unregisters the class only when
        // this name is set, and the failure path above has already unregistered it.
        m_className = name;
        params.windowHandle = m_window;
    }

    // Starting values until size and activation messages say otherwise. With m_shown false, run()
    // would wait for messages and draw nothing.
    m_shown = true;
    m_active = true;
    windowTable().push_back(SWindowEntry{m_window, this});
    m_cursor = new os::CCursorControl(m_window);
    m_cursor->setFullscreen(params.fullscreen);
    return true;
}

// Returns a new 32-bit image that the caller releases, or null when the file, the codecs, the
// decoding or the conversion is not available. A null only means that the window class gets no
// icon; window creation goes on.
video::CSoftwareImage* CDeviceWin32::loadIconImage() const {
    io::IInputFile* file = m_fileSystem ? m_fileSystem->openFile(core::CStringW(u"icon.ico")) : nullptr;
    if (!file) {
        return nullptr;
    }
    CEngineServices* services = getEngineServices();
    video::CImageCodecRegistry* codecs = services ? services->getImageCodecs() : nullptr;
    video::CSoftwareImage* image = codecs ? codecs->loadImage(file, content::CCreationParams()) : nullptr;
    file->release();
    if (!image) {
        return nullptr;
    }
    // The window system takes 32-bit ARGB words.
    video::CSoftwareImage* argb =
        new video::CSoftwareImage(content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, image);
    image->release();
    // The converted image can exist without pixels; that counts as no icon, since the window class
    // would otherwise get a view of null data.
    if (!argb->getData()) {
        argb->release();
        return nullptr;
    }
    return argb;
}

// Directs Direct3D output into this device's window, so it runs before the driver's creator is
// called. Without a presenter the current setup stays as it is, and m_presenterSet stays
// unchanged, so the destructor does not reset something this device never set.
void CDeviceWin32::setUpDirect3DPresenter() {
    host::d3d::IPresenter* presenter = host::createWindowPresenter(host::getWindowSystem(), m_window);
    if (!presenter) {
        return;
    }
    host::d3d::SAdapterProfile profile = host::d3d::getDefaultAdapterProfile();
    const core::CSize desktop = m_displayModes->getDesktopSize();
    // The profile's sizes are unsigned, so a zero or negative desktop size must not reach the
    // casts; the default profile's mode is kept instead.
    if (desktop.width > 0 && desktop.height > 0) {
        profile.displayMode.width = static_cast<uint32_t>(desktop.width);
        profile.displayMode.height = static_cast<uint32_t>(desktop.height);
    }
    host::d3d::setHostDirect3DSetup(profile, presenter);
    presenter->release();
    m_presenterSet = true;
}

// Builds the driver that the parameters name, then places and shows the window. windowReady
// matters only to the Direct3D and OpenGL drivers. m_driver is set only on success, so a caller
// replacing a driver must have released the old one first, as initVideo() does.
bool CDeviceWin32::createVideoDriver(bool windowReady) {
    const video::SVideoParams& params = m_params.video;
    host::IHostWindowSystem& windows = host::getWindowSystem();
    const bool ownWindow = m_window != 0 && !m_externalWindow;
    // The style is set again here because initVideo() may have changed fullscreen or resizable for
    // a window that already exists. An adopted window keeps its own style.
    if (ownWindow) {
        windows.setWindowStyle(m_window, getWindowStyle());
        if (params.fullscreen) {
            windows.setTopmost(m_window, true);
        }
    }

    const uint32_t type = params.driverType;
    const char* failure = nullptr;
    // The failure text is picked before anything is tried and is logged only if no driver results.
    // One text therefore covers an unregistered creator, a window that is not ready and a creator
    // that returned null.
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
            if (type == video::DRIVER_OPENGL) {
                // The Direct3D drivers switch to fullscreen themselves; OpenGL finds the display ready.
                if (params.fullscreen) {
                    switchToFullscreen(params.windowSize.width, params.windowSize.height, params.colorBits);
                }
            } else if (m_window != 0) {
                setUpDirect3DPresenter();
            }
            driver = creator(params, m_fileSystem);
        }
    }
    if (!driver) {
        logError(failure);
        return false;
    }

    if (ownWindow) {
        // Size, style and fullscreen state may differ from when the window was created, so its
        // rectangle is computed again from the current parameters.
        windows.moveWindow(m_window, getWindowRectangle(getWindowStyle()), true);
        // Clearing topmost undoes what an earlier fullscreen setup of the same window left behind.
        if (!params.fullscreen) {
            windows.showWindow(m_window, host::SHOW_SHOW);
            windows.setTopmost(m_window, false);
        }
    }

    // The frame-rate counter measures frames on the device's clock.
    if (video::CBaseDriver* base = dynamic_cast<video::CBaseDriver*>(driver)) {
        base->setTimer(m_timer);
    }
    m_driver = driver;
    m_shown = true;
    m_active = true;
    // Posted after m_driver and the flags are set, so a receiver that asks the device for its
    // state sees the new driver.
    postNew(new CEventVideoDriverCreated(driver));
    return true;
}

// Replaces the video driver while the device runs. The release is announced while the old driver
// is still alive, so receivers can let go of what depends on it. If the new driver can't be
// created, the old one is not brought back and the result is false.
bool CDeviceWin32::initVideo(const video::SVideoParams& params) {
    // Read before the parameters are overwritten, because leaving fullscreen is recognised further
    // down by comparing the old state with the new one.
    const bool wasFullscreen = m_params.video.fullscreen;
    m_params.video = params;
    if (m_cursor) {
        m_cursor->setFullscreen(m_params.video.fullscreen);
    }
    if (m_driver) {
        postNew(new CEventVideoDriverReleased());
        releaseAndClear(m_driver);
    }
    host::IHostWindowSystem& windows = host::getWindowSystem();
    if (wasFullscreen && !m_params.video.fullscreen) {
        windows.restoreDisplayMode();
    }
    // Must come before createWindow() and createVideoDriver(), which take their sizes from
    // windowSize.
    if (m_params.video.fullscreen && m_params.video.desktopSizeWhenFullscreen) {
        m_params.video.windowSize = m_displayModes->getDesktopSize();
    }
    const bool windowReady = createWindow();
    const bool created = createVideoDriver(windowReady);
    if (m_window != 0) {
        windows.setForegroundWindow(m_window);
    }
    return created;
}

// Builds the audio driver that the parameters name. As with video, the failure text is chosen
// first and logged only if no driver results, and m_audioDriver is set only on success.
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
        // Taken off the receivers before the release; otherwise later events would go to a driver
        // that the device has given up.
        removeEventReceiver(m_audioDriver);
        releaseAndClear(m_audioDriver);
    }
    return createAudioDriver();
}

// Changes the display mode and marks the parameters as fullscreen only if that worked. It is used
// both before an OpenGL driver is created and when a fullscreen OpenGL application becomes active
// again.
bool CDeviceWin32::switchToFullscreen(int32_t width, int32_t height, uint32_t bits) {
    host::IHostWindowSystem& windows = host::getWindowSystem();
    host::SDisplayMode mode;
    // The current mode is the starting point, so the fields not set below, such as the refresh
    // rate, keep their present values for the first attempt.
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

// One pass of the main loop; false means the application should end. A pass that finds a message
// handles just that one and returns, so waiting messages go before frames and a frame runs only
// when the queue is empty. A window destroyed during dispatch sets m_closed, which ends the loop
// on the next call.
bool CDeviceWin32::run() {
    if (m_closed) {
        return false;
    }
    m_timer->tick();
    host::IHostWindowSystem& windows = host::getWindowSystem();
    if (!m_externalWindow) {
        host::SMessage message;
        // Minimised there is nothing to draw: the pass waits for the next message.
        const bool taken = m_shown ? windows.peekMessage(message, true) : windows.waitMessage(message);
        if (taken) {
            if (message.id == host::MESSAGE_QUIT) {
                return false;
            }
            windows.translateMessage(message);
            windows.dispatchMessage(message);
            return true;
        }
    }

    // Done here and not in the message handler, so that a burst of size messages while the user
    // drags the frame costs the driver one resize.
    applyPendingResize();

    // Background running counts only for a windowed device. Active gives update without a separate
    // render, inactive in the background gives both, and inactive otherwise gives neither.
    const bool inBackground = m_runInBackground && !m_params.video.fullscreen;
    bool update = false;
    bool render = false;
    // An external window is never minimised as far as the device knows.
    if (m_shown || m_externalWindow) {
        // Active, a render follows every update anyway.
        update = m_active || inBackground;
        render = !m_active && inBackground;
    }
    const uint32_t period = m_active ? m_updatePeriod : kInactiveStep;
    const uint32_t maxStep = m_active ? m_maxUpdateStep : kInactiveStep;
    runFrame(update, render, period, maxStep, kLagCap);

    // An external window's owner runs its own message loop and sets the pace, so this pass neither
    // takes messages nor sleeps.
    if (m_externalWindow) {
        return true;
    }
    // The 1 ms pause applies only when the device is active and updating; idle and background
    // passes give up 20 ms.
    os::sleep(!update || !m_active ? kIdleSleepMs : kBusySleepMs);
    return true;
}

// Passes the newest client size to the driver. Without a driver the flag stays set, so the resize
// is made up for once a driver exists.
void CDeviceWin32::applyPendingResize() {
    if (!m_resizePending || !m_driver) {
        return;
    }
    host::IHostWindowSystem& windows = host::getWindowSystem();
    host::SRect client;
    windows.getClientRect(m_window, client);
    const int32_t width = client.getWidth();
    const int32_t height = client.getHeight();
    const std::string measured = "(" + std::to_string(width) + " " + std::to_string(height) + ")";
    // A client area this small is no usable drawing size. The flag is still cleared below, so the
    // size is logged once and not again on every pass.
    if (width < 2 || height < 2) {
        logInfo("Ignoring resize operation to " + measured);
    } else {
        core::CSize size(width, height);
        const video::SVideoParams& params = m_params.video;
        // For example, in a 1024 x 768 mode a measured client area of 1000 x 700 moves the window
        // back into place, and both the driver and the event get 1024 x 768 instead of the
        // measured size.
        if (params.fullscreen && (width != params.windowSize.width || height != params.windowSize.height)) {
            // A fullscreen window keeps the size of its display mode.
            windows.moveWindow(m_window, getWindowRectangle(getWindowStyle()), true);
            size = params.windowSize;
        }
        logInfo("Resizing window " + measured);
        m_driver->onResize(size);
        postNew(new CEventWindowResized(size.width, size.height));
    }
    m_resizePending = false;
}

void CDeviceWin32::postKeyEvent(const host::SMessage& message, bool down) {
    host::IHostWindowSystem& windows = host::getWindowSystem();
    const uint32_t key = static_cast<uint32_t>(message.first);
    // Read for the key up too: its modifiers are those held when it came, not at the key down.
    uint8_t state[256] = {};
    windows.getKeyboardState(state);
    char16_t typed[1] = {};
    const int32_t count = windows.toUnicode(key, static_cast<uint32_t>(message.second), state, typed, 1);
    // A count of 0 means the key types nothing, and a negative one means a dead key; both are
    // reported as character 0.
    const char16_t character = count > 0 ? typed[0] : 0;
    const bool shift = (state[host::KEY_SHIFT] & host::KEY_STATE_DOWN) != 0;
    const bool control = (state[host::KEY_CONTROL] & host::KEY_STATE_DOWN) != 0;
    const bool alt = (state[host::KEY_ALT] & host::KEY_STATE_DOWN) != 0;
    if (down) {
        // Remembered for postCharacter(), because translateMessage() in run() also produces a
        // character message for the same key press.
        m_keyDownCharacter = character;
        postNew(new CEventKeyDown(character, key, shift, control, alt));
    } else {
        postNew(new CEventKeyUp(character, key, shift, control, alt));
    }
}

// Posts a typed character unless the last key down already carried it. Pressing A posts a key down
// with 'a'; the character message 'a' that follows matches and is dropped. The remembered
// character is cleared on every call, so it suppresses at most one message.
void CDeviceWin32::postCharacter(char16_t unit) {
    const char16_t carried = m_keyDownCharacter;
    m_keyDownCharacter = 0;
    if (unit != 0 && unit == carried) {
        m_highSurrogate = 0;
        return;
    }
    // A character outside the basic plane arrives as two messages. For U+1F600 the unit D83D is
    // kept here and nothing is posted; DE00 then joins it to 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    if (host::isHighSurrogate(unit)) {
        m_highSurrogate = unit;
        return;
    }
    char32_t codePoint = unit;
    if (host::isLowSurrogate(unit)) {
        // Half a character is no character.
        if (m_highSurrogate == 0) {
            return;
        }
        codePoint = host::joinSurrogates(m_highSurrogate, unit);
    }
    // Any unit that gets this far ends a pending pair, so a high half followed by an ordinary
    // character is forgotten and can't join a later low half.
    m_highSurrogate = 0;
    // Control codes are not text: this drops those below the space, such as backspace and escape,
    // and the range from delete to 0x9F.
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) {
        return;
    }
    postNew(new CEventCharacter(codePoint));
}

// Handles one message for this device's window. A case that returns ends the message here; a case
// that breaks lets the default procedure run after the event was posted, which activation,
// painting and most system commands need.
intptr_t CDeviceWin32::handleWindowMessage(const host::SMessage& message) {
    host::IHostWindowSystem& windows = host::getWindowSystem();
    // The capture went elsewhere (another window took it, or the system ended it): the buttons
    // counted so far were released outside.
    if (windows.getCapture() != message.window && m_captureCount > 0) {
        m_captureCount = 0;
    }
    const bool fullscreen = m_params.video.fullscreen;
    // Read by the mouse cases only; for other messages the same bits mean something else.
    const host::SPoint pointer = host::getMousePosition(message);

    switch (message.id) {
    case host::MESSAGE_DESTROY:
        logInfo("WM_DESTROY command received");
        postNew(new CEventApplicationClose());
        windows.postQuitMessage(0);
        m_closed = true;
        return 0;

    // Minimising clears both flags, which makes run() wait for messages. Any other size marks the
    // window shown and active and leaves the resize itself to applyPendingResize().
    case host::MESSAGE_SIZE:
        if (message.first == host::SIZE_KIND_MINIMIZED || message.first == host::SIZE_KIND_MAXIMIZE_HIDE) {
            m_shown = false;
            m_active = false;
        } else {
            m_shown = true;
            m_active = true;
            m_resizePending = true;
        }
        return 0;

    case host::MESSAGE_ACTIVATE:
        // The low word tells how the window was activated and the high word is nonzero while it is
        // minimised, so a minimised window being activated is reported as inactive.
        postNew(new CEventWindowActivate(host::getLowWord(message.first) != host::ACTIVATE_INACTIVE &&
                                         host::getHighWord(message.first) == 0));
        break;

    case host::MESSAGE_PAINT:
        // An inactive window is not drawn by the frame runner; the system's paints draw it.
        if (!fullscreen && m_driver && !m_active) {
            postNew(new CEventRender());
        }
        // The default procedure must still see the paint: it validates the window, and without
        // that the system would keep sending paint messages.
        break;

    // Ending the message here keeps the default procedure from filling the client area with the
    // background brush, which would flicker over the drawn frame.
    case host::MESSAGE_ERASE_BACKGROUND:
        return 0;

    case host::MESSAGE_APPLICATION_ACTIVATE: {
        // Only OpenGL depends on the device for its display mode, so the mode is given back to the
        // desktop on deactivation and set again on activation.
        const bool openGLFullscreen =
            fullscreen && m_driver && m_driver->getDriverType() == video::DRIVER_OPENGL;
        if (message.first != 0) {
            m_active = true;
            if (openGLFullscreen) {
                switchToFullscreen(m_driver->getScreenSize().width, m_driver->getScreenSize().height,
                                   static_cast<uint32_t>(m_driver->getColorBits()));
            }
            postNew(new CEventApplicationActivate(true));
            logInfo("Application activated.");
        } else if (m_active) {
            m_active = false;
            if (openGLFullscreen) {
                windows.restoreDisplayMode();
            }
            postNew(new CEventApplicationActivate(false));
            logInfo("Application deactivated.");
        }
        break;
    }

    case host::MESSAGE_DISPLAY_CHANGE: {
        // The new size is packed into one value, width in the low word and height in the high
        // word: 0x04380780 is 0x0780 = 1920 by 0x0438 = 1080.
        const uintptr_t size = static_cast<uintptr_t>(message.second);
        postNew(new CEventDisplayChange(static_cast<uint32_t>(message.first), host::getLowWord(size),
                                        host::getHighWord(size)));
        break;
    }

    // Calling the whole fullscreen window client area leaves no caption or border for the mouse to
    // drag.
    case host::MESSAGE_HIT_TEST:
        if (fullscreen) {
            return host::HIT_CLIENT;
        }
        break;

    case host::MESSAGE_KEY_DOWN:
        postKeyEvent(message, true);
        return 0;

    case host::MESSAGE_KEY_UP:
        postKeyEvent(message, false);
        return 0;

    case host::MESSAGE_CHARACTER:
        postCharacter(static_cast<char16_t>(message.first));
        return 0;

    // Keys pressed with Alt arrive here and not as key downs. The test wants exactly 0x20 in the
    // top byte of the message's second value: a repeat also has the previous-state bit and gives
    // 0x60, and the keypad's Enter is an extended key and gives 0x21.
    case host::MESSAGE_SYSTEM_KEY_DOWN:
        // Alt held, not an extended key, not a repeat: one event per press of Alt+Enter.
        if (message.first == host::KEY_ENTER &&
            ((static_cast<uint32_t>(message.second) >> 24) & 0xFF) == 0x20) {
            postNew(new CEventKeyDown(host::KEY_ENTER, host::KEY_ENTER, false, false, true));
        }
        break;

    case host::MESSAGE_SYSTEM_COMMAND:
        switch (host::getSystemCommand(message)) {
        case host::SYSTEM_COMMAND_CLOSE: {
            logInfo("SC_CLOSE command received");
            CEvent* request = new CEventSystemFlowCloseRequest();
            // True when a receiver consumed the request, and the window then stays open. Otherwise
            // the default procedure carries on with closing, which leads to the destroy case
            // above. The event is released only after the answer is in.
            const bool kept = postEvent(request);
            request->release();
            if (kept) {
                return 0;
            }
            break;
        }
        case host::SYSTEM_COMMAND_MOVE:
            logInfo("SC_MOVE command received");
            if (!m_timer->isStopped()) {
                m_timer->stop();
            }
            if (fullscreen) {
                return 1;
            }
            break;
        // Swallowed in windowed mode as well, so neither the screen saver nor monitor power saving
        // starts through this window.
        case host::SYSTEM_COMMAND_SCREEN_SAVE:
        case host::SYSTEM_COMMAND_MONITOR_POWER:
            logInfo("SC_SCREENSAVE or SC_MONITORPOWER command received");
            return 0;
        // A fullscreen window must not be sized or maximised, and the key menu would take the
        // keyboard away from the application.
        case host::SYSTEM_COMMAND_SIZE:
        case host::SYSTEM_COMMAND_MAXIMIZE:
        case host::SYSTEM_COMMAND_KEY_MENU:
            if (fullscreen) {
                return 1;
            }
            break;
        default:
            break;
        }
        break;

    case host::MESSAGE_MOUSE_MOVE:
        if (m_shown) {
            postNew(new CEventMouseMove(pointer.x, pointer.y));
        }
        return 0;

    case host::MESSAGE_LEFT_BUTTON_DOWN:
    case host::MESSAGE_RIGHT_BUTTON_DOWN:
    case host::MESSAGE_MIDDLE_BUTTON_DOWN:
        // Captured, the window hears of a release outside it too.
        ++m_captureCount;
        windows.setCapture(message.window);
        postNew(newButtonEvent(message.id, pointer));
        return 0;

    case host::MESSAGE_LEFT_BUTTON_UP:
    case host::MESSAGE_RIGHT_BUTTON_UP:
    case host::MESSAGE_MIDDLE_BUTTON_UP:
        // The capture is held until the last button is up: left down makes 1, right down 2, left
        // up 1, and right up 0, which releases it. A release whose press was not counted, for
        // instance after the capture was lost, would give -1 and is set back to 0.
        --m_captureCount;
        if (m_captureCount < 1) {
            m_captureCount = 0;
            windows.releaseCapture();
        }
        postNew(newButtonEvent(message.id, pointer));
        return 0;

    case host::MESSAGE_MOUSE_WHEEL:
        if (isActive()) {
            // The wheel tells the pointer in screen pixels.
            host::SPoint origin;
            // Subtracting the client area's screen origin gives client pixels: with the origin at
            // 300, 200 a pointer at 450, 260 becomes 150, 60. Windows counts 120 per wheel notch,
            // so a delta of 60 is reported as 0.5.
            windows.clientToScreen(message.window, origin);
            postNew(new CEventMouseWheel(pointer.x - origin.x, pointer.y - origin.y,
                                         static_cast<float>(host::getWheelDelta(message) / 120.0)));
        }
        break;

    default:
        break;
    }
    return windows.defaultWindowProcedure(message);
}

// Sends the close message itself and not the close system command, so no
// CEventSystemFlowCloseRequest is posted and no receiver can refuse. For a window of this class
// the default procedure then destroys it, and the destroy case sets m_closed.
void CDeviceWin32::closeDevice() {
    CDevice::closeDevice();
    host::getWindowSystem().sendMessage(host::makeMessage(m_window, host::MESSAGE_CLOSE));
}

// Sent with a time limit, so that a window whose thread does not answer can't block the caller for
// good. The outcome is not reported.
void CDeviceWin32::setWindowTitle(const core::CStringW& title) {
    intptr_t result = 0;
    host::getWindowSystem().sendMessageTimeout(
        host::makeSetTextMessage(m_window, host::toUtf8(title.c_str())), kSetTextTimeoutMs, result);
}

bool CDeviceWin32::isActive() const {
    return m_active;
}

bool CDeviceWin32::isWindowMinimized() const {
    return host::getWindowSystem().isMinimized(m_window);
}

void CDeviceWin32::hideWindow() {
    host::getWindowSystem().showWindow(m_window, host::SHOW_HIDE);
}

bool CDeviceWin32::setGammaRamp(float red, float green, float blue, float brightness, float contrast) {
    // At 2 the ramp's divisor is 0, above it negative: no ramp comes of it.
    if (contrast >= 2.0f) {
        return false;
    }
    host::SGammaRamp ramp;
    buildGammaChannel(ramp.red, red, brightness, contrast);
    buildGammaChannel(ramp.green, green, brightness, contrast);
    buildGammaChannel(ramp.blue, blue, brightness, contrast);
    return host::getWindowSystem().setGammaRamp(ramp);
}

// On failure the outputs are left untouched. A ramp does not show how much of it came from
// brightness or contrast, so both are reported as 0 and their effect ends up in the estimated
// gammas.
bool CDeviceWin32::getGammaRamp(float& red, float& green, float& blue, float& brightness,
                                float& contrast) const {
    host::SGammaRamp ramp;
    if (!host::getWindowSystem().getGammaRamp(ramp)) {
        return false;
    }
    red = estimateGamma(ramp.red);
    green = estimateGamma(ramp.green);
    blue = estimateGamma(ramp.blue);
    brightness = 0.0f;
    contrast = 0.0f;
    return true;
}

bool CDeviceWin32::openURL(const core::CString& address) {
    if (host::getWindowSystem().openAddress(std::string(address.c_str()))) {
        return true;
    }
    core::CString line("Unable to open URL: ");
    line += address;
    core::getLogger()->log(line, core::LOG_WARNING);
    return false;
}

// Restarts the timer only if it was this call that stopped it; a timer the caller had already
// stopped stays stopped.
void CDeviceWin32::sleep(uint32_t ms, bool pauseTimer) {
    const bool pause = pauseTimer && !m_timer->isStopped();
    if (pause) {
        m_timer->stop();
    }
    os::sleep(ms);
    if (pause) {
        m_timer->start();
    }
}

// Draws an image, or a part of it, into a window; a window of 0 means the device's own. The source
// rectangle is clipped to the image: -10, 0, 300, 100 on a 256 x 256 image becomes 0, 0, 256, 100.
// An image without pixels or a rectangle with nothing left returns false.
bool CDeviceWin32::presentImage(video::CSoftwareImage* image, uint32_t window,
                                const core::CRect<int32_t>* sourceRect) {
    if (!image || !image->getData()) {
        return false;
    }
    const core::CSize& size = image->getSize();
    core::CRect<int32_t> source(0, 0, size.width, size.height);
    if (sourceRect) {
        source.x1 = std::max(sourceRect->x1, 0);
        source.y1 = std::max(sourceRect->y1, 0);
        source.x2 = std::min(sourceRect->x2, size.width);
        source.y2 = std::min(sourceRect->y2, size.height);
    }
    if (source.x2 <= source.x1 || source.y2 <= source.y1) {
        return false;
    }
    host::d3d::IPresenter* presenter =
        host::createWindowPresenter(host::getWindowSystem(), window != 0 ? window : m_window);
    if (!presenter) {
        return false;
    }
    video::CSoftwareImage* argb =
        new video::CSoftwareImage(content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, image);
    host::d3d::SPresentFrame frame;
    frame.bits = static_cast<const uint8_t*>(argb->getData());
    frame.width = argb->getSize().width;
    frame.height = argb->getSize().height;
    frame.pitch = argb->getPitch();
    frame.format = host::d3d::D3DFMT_A8R8G8B8;
    frame.source = host::d3d::SRect{source.x1, source.y1, source.x2, source.y2};
    // The frame points into argb's pixels, so argb is released only after the presenter is done.
    // If the conversion yielded no pixels, nothing is presented, but both objects are still
    // released.
    const bool presented = frame.bits && presenter->present(frame, 0);
    argb->release();
    presenter->release();
    return presented;
}

} // namespace tov
