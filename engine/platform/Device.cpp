/*
 * Holds the engine's shared services, passes events to registered receivers and turns elapsed time
 * into update and render events. runFrame posts each event through postNew and postEvent, which
 * offer it to handleEvent first and then to the receivers in list order until one consumes it.
 * createManagers registers two of its managers as receivers, and it needs the file system and
 * drivers to be in place already. The functions at the end create the platform device and keep one
 * current device for the whole process.
 */
#include "engine/platform/Device.h"

#include "engine/audio/AudioDriver.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ContentProcessorsManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/CursorControl.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DeviceWin32.h"
#include "engine/platform/DisplayModeList.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/SystemInfo.h"
#include "engine/platform/TaskManager.h"
#include "engine/platform/Timer.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/Driver.h"
#include "engine/video/VideoTypes.h"

#include <utility>

namespace tov {

namespace {
// A plain pointer that holds no reference: setDevice only stores it, and the destructor clears it.
CDevice* s_device = nullptr;
} // namespace

CDevice::CDevice(const SDeviceParams& params, CDriverRegistry* drivers,
                 std::unique_ptr<host::IHostClock> clock)
    : m_params(params), m_drivers(drivers ? drivers : &getDriverRegistry()) {
    // All 32 category bits are set, so a category test like the one in dispatchEvent does not
    // filter out the device itself.
    setEventCategoryMask(0xFFFFFFFFu);
    m_settings = new CProperties(nullptr);
    m_settings->setStringW("PublisherName", core::CStringW(u"TOV"));
    m_settings->setStringW("TitleName", core::CStringW(u"TOV Title"));
    m_settings->setStringW("TitleCaption", core::CStringW(u"TOV Title"));
    m_displayModes = new video::CDisplayModeList();
    m_timer = new os::CTimer(std::move(clock));
    // The text is fixed: the parameters' version is not what the engine reports.
    core::getLogger()->log("TOV Game Engine version 0.9.5", core::LOG_INFO);
}

CDevice::~CDevice() {
    // The receivers go first, so an event posted during the releases below cannot reach a manager
    // that is already gone.
    m_receivers.clear();
    releaseAndClear(m_audioDriver);
    releaseAndClear(m_driver);
    releaseAndClear(m_profileManager);
    releaseAndClear(m_soundManager);
    releaseAndClear(m_contentProcessors);
    releaseAndClear(m_fileSystem);
    releaseAndClear(m_osInfo);
    releaseAndClear(m_cursor);
    releaseAndClear(m_displayModes);
    releaseAndClear(m_timer);
    releaseAndClear(m_settings);
    // Destroying a device that is not the current one leaves the current one in place.
    if (s_device == this) {
        s_device = nullptr;
    }
}

// The file system and both drivers are handed on as they are at this moment, so a driver set later
// does not reach these managers through here. Without engine services the content processors get a
// null node factory.
void CDevice::createManagers() {
    m_profileManager = new CProfileManager(m_fileSystem, m_settings);
    CEngineServices* services = getEngineServices();
    m_contentProcessors = new content::CContentProcessorsManager(
        m_driver, m_audioDriver, m_fileSystem, services ? services->getNodeFactory() : nullptr);
    addEventReceiver(m_contentProcessors, -1);
    m_soundManager = new audio::CSoundManager(m_audioDriver);
    addEventReceiver(m_soundManager, 1);
    // Update time starts counting here, so the time spent on setup before this call is not
    // simulated by the first frame.
    m_lastUpdateTime = m_timer->getTime();
}

bool CDevice::handleEvent(CEvent*) {
    return false;
}

bool CDevice::passToParent(int32_t, CEvent*) {
    return false;
}

bool CDevice::passToChildren(int32_t phase, CEvent* event) {
    return dispatchEvent(phase, event);
}

bool CDevice::dispatchEvent(int32_t phase, CEvent* event) {
    // A copy, so that receivers may add and remove receivers while the event travels.
    const core::CArray<SEventReceiver> receivers(m_receivers);
    for (const SEventReceiver& receiver : receivers) {
        // The live list is checked before the handler is touched, because an earlier receiver may
        // have removed it, and perhaps destroyed it, during this event. A receiver added during
        // the event is not in the copy and waits for the next one.
        if (findReceiver(receiver.handler) < 0 ||
            (receiver.handler->getEventCategoryMask() & event->getCategory()) == 0) {
            continue;
        }
        if (receiver.handler->dispatch(phase, event)) {
            return true;
        }
    }
    return false;
}

bool CDevice::postEvent(CEvent* event) {
    if (handleEvent(event)) {
        return true;
    }
    return dispatchEvent(EVENT_PHASE_HANDLER_THEN_CHILDREN, event);
}

// Uses up the caller's reference, so a new event can be passed straight in; the caller must not
// use it afterwards.
void CDevice::postNew(CEvent* event) {
    postEvent(event);
    event->release();
}

bool CDevice::initVideo(const video::SVideoParams&) {
    return false;
}

bool CDevice::initAudio(const audio::SAudioParams&) {
    return false;
}

// Audio is tried only after video has succeeded, and a failure of either makes the whole call
// fail.
bool CDevice::initDrivers(const SDeviceParams& params) {
    if (!initVideo(params.video)) {
        return false;
    }
    return initAudio(params.audio);
}

bool CDevice::run() {
    return false;
}

void CDevice::closeDevice() {
    core::getLogger()->log("closeDevice() was called", core::LOG_INFO);
}

// A handler is listed once at most: adding it again returns false and keeps its first priority.
// The list is sorted on each addition, so dispatchEvent can simply walk it.
bool CDevice::addEventReceiver(IEventHandler* handler, int32_t priority) {
    if (!handler || findReceiver(handler) >= 0) {
        return false;
    }
    SEventReceiver receiver;
    receiver.handler = handler;
    receiver.priority = priority;
    m_receivers.push_back(receiver);
    m_receivers.sort();
    return true;
}

void CDevice::removeEventReceiver(IEventHandler* handler) {
    const int32_t index = findReceiver(handler);
    if (index >= 0) {
        m_receivers.erase(static_cast<uint32_t>(index));
    }
}

int32_t CDevice::findReceiver(const IEventHandler* handler) const {
    for (uint32_t i = 0; i < m_receivers.size(); ++i) {
        if (m_receivers[i].handler == handler) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

content::CContentManager* CDevice::createContentManager() {
    return new content::CContentManager(m_driver, m_fileSystem, m_contentProcessors);
}

core::CTaskManager* CDevice::createTaskManager() {
    return new core::CTaskManager();
}

scene::CSceneManager* CDevice::createSceneManager() {
    return new scene::CSceneManager(content::CCreationParams(nullptr, core::CStringW()), nullptr, nullptr);
}

void CDevice::setWindowTitle(const core::CStringW&) {}

bool CDevice::isActive() const {
    return false;
}

bool CDevice::isWindowMinimized() const {
    return false;
}

void CDevice::hideWindow() {}

bool CDevice::isFullscreen() const {
    return m_params.video.fullscreen;
}

bool CDevice::setGammaRamp(float, float, float, float, float) {
    return false;
}

bool CDevice::getGammaRamp(float&, float&, float&, float&, float&) const {
    return false;
}

bool CDevice::openURL(const core::CString&) {
    return false;
}

// Time is in milliseconds. The caller should keep lagCap at or above period, because the elapsed
// time is cut to lagCap before it is compared with period, and a smaller cap would hold off every
// update.
void CDevice::runFrame(bool update, bool render, uint32_t period, uint32_t maxStep, uint32_t lagCap) {
    if (!update && !render) {
        if (!m_timer->isStopped()) {
            m_timer->stop();
        }
        return;
    }
    // Whatever the frame does with the pointer, it sees where it is now.
    if (m_cursor) {
        m_cursor->updatePosition();
    }
    // A paused frame can still be drawn. m_lastUpdateTime is not moved here, so whatever device
    // time has passed by the next update is limited by lagCap.
    if (!update) {
        if (!m_timer->isStopped()) {
            m_timer->stop();
        }
        if (render) {
            postNew(new CEventRender());
        }
        return;
    }
    if (m_timer->isStopped()) {
        m_timer->start();
    }
    // A step of 0 would never use up the elapsed time.
    if (maxStep == 0) {
        maxStep = 1;
    }
    const uint32_t now = m_timer->getTime();
    // Elapsed times are differences, never sums of times: they stay right when the device time
    // wraps at 2^32 ms, where "last + period > now" would hold off updates.
    if (now - m_lastUpdateTime > lagCap) {
        m_lastUpdateTime = now - lagCap;
    }
    // The elapsed time is kept, not used up, so short frames add up: with a period of 10 and
    // frames 4 ms apart, the first two post no tick and the third has 12 ms to spend.
    if (now - m_lastUpdateTime < period) {
        if (render) {
            postNew(new CEventRender());
        }
        return;
    }
    if (now - m_lastUpdateTime <= maxStep) {
        postNew(new CEventTimeTick(now - m_lastUpdateTime));
        m_lastUpdateTime = now;
    } else {
        // Splits a long gap into equal steps and leaves the rest for a later frame: 50 ms with a
        // maxStep of 16 gives three ticks of 16 and carries 2. The time is not read again inside
        // the loop, so slow receivers cannot make it run longer.
        do {
            postNew(new CEventTimeTick(maxStep));
            m_lastUpdateTime += maxStep;
        } while (now - m_lastUpdateTime >= maxStep);
    }
    // A render follows every update, whatever the render flag says.
    postNew(new CEventRender());
}

// Creates a device with default parameters when there is none, which can fail and return null; a
// later call then tries again. findDevice is the lookup that creates nothing.
CDevice* getDevice() {
    if (!s_device) {
        createEngineDevice(SDeviceParams());
    }
    return s_device;
}

CDevice* findDevice() {
    return s_device;
}

void setDevice(CDevice* device) {
    s_device = device;
}

CDevice* createEngineDevice(const SDeviceParams& params) {
    return createEngineDevice(params, SDeviceHost());
}

CDevice* createEngineDevice(const SDeviceParams& params, SDeviceHost host) {
    CDevice* device = new CDeviceWin32(params, std::move(host));
    // A missing driver is accepted only when DRIVER_NULL was asked for. Otherwise the device is
    // closed, run once and released without passing through setDevice, and the caller gets null.
    if (device->getDriver() || params.video.driverType == video::DRIVER_NULL) {
        setDevice(device);
        return device;
    }
    device->closeDevice();
    device->run();
    device->release();
    return nullptr;
}

} // namespace tov
