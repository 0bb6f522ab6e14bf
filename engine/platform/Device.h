#pragma once

#include "engine/audio/AudioParams.h"
#include "engine/core/Array.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Strings.h"
#include "engine/platform/host/HostClock.h"
#include "engine/platform/host/HostSystem.h"
#include "engine/video/VideoParams.h"

#include <cstdint>
#include <memory>

namespace tov {

class CDriverRegistry;
class CProfileManager;
class CProperties;

namespace audio {
class CSoundManager;
class IAudioDriver;
} // namespace audio
namespace content {
class CContentManager;
class CContentProcessorsManager;
} // namespace content
namespace core {
class CTaskManager;
} // namespace core
namespace io {
class IVirtualFileSystem;
} // namespace io
namespace os {
class CCursorControl;
class CSystemInfo;
class CTimer;
} // namespace os
namespace scene {
class CSceneManager;
} // namespace scene
namespace video {
class CDisplayModeList;
class IDriver;
} // namespace video

// The device's creation parameters, a plain record copied by value.
struct SDeviceParams {
    video::SVideoParams video;
    audio::SAudioParams audio;
    // The engine version text (static storage, not owned).
    const char* version = "0.9.5";
};

// What a device is built on besides its parameters. Each empty member takes the process's own,
// which is what the program uses; tests give their own to see and steer the device.
struct SDeviceHost {
    // Where the creators of the real drivers are found; not owned (null: getDriverRegistry()).
    CDriverRegistry* drivers = nullptr;
    // The clock the device timer reads (null: the system clock).
    std::unique_ptr<host::IHostClock> clock;
    // The system the device describes in its log (null: the machine's).
    std::unique_ptr<host::IHostSystem> system;
};

// One entry of the device's receiver list: the handler (not owned, no reference held) and its
// priority. Entries order by ascending priority.
struct SEventReceiver {
    IEventHandler* handler = nullptr;
    int32_t priority = 0;

    bool operator<(const SEventReceiver& other) const { return priority < other.priority; }
};

// The engine's root object: owns the engine settings, the timer, the file system, the cursor
// control, the system description, the display-mode list, the video and audio drivers, the
// profile manager, the content processors manager and the sound manager; keeps the event
// receivers and runs the frame runner that turns elapsed time into time ticks and renders.
// Reference counted (count 1 for the creator's caller). Main thread only. The platform part
// (CDeviceWin32) builds the file system, the window with its cursor control, the drivers and the
// managers.
class CDevice : public IEventHandler {
public:
    // The device has no handler rows of its own: false.
    bool handleEvent(CEvent* event) override;
    // False: the device has no parent.
    bool passToParent(int32_t phase, CEvent* event) override;
    // The receivers take the place of children: dispatchEvent.
    bool passToChildren(int32_t phase, CEvent* event) override;

    // Offers the event to a copy of the receiver list in ascending priority through each
    // handler's dispatch in phase; a receiver removed meanwhile, or whose category mask shares
    // no bit with the event's category, is skipped. True at the first that consumes it.
    bool dispatchEvent(int32_t phase, CEvent* event);
    // The device's way of sending an event: its own handleEvent, then dispatchEvent in phase 1.
    // The caller keeps its reference. True when someone consumed the event.
    bool postEvent(CEvent* event);

    // Replaces the video driver; false when no driver came up. The core has none: false.
    virtual bool initVideo(const video::SVideoParams& params);
    // Replaces the audio driver; false when no driver came up. The core has none: false.
    virtual bool initAudio(const audio::SAudioParams& params);
    // initVideo, and only when it succeeded initAudio; true when both succeeded.
    bool initDrivers(const SDeviceParams& params);
    // One pass of the message pump and frame loop; false when the program should end. The core
    // has no pump: false.
    virtual bool run();
    // Logs "closeDevice() was called".
    virtual void closeDevice();

    // Adds handler (not owned, no reference) at priority and sorts the list by priority; false,
    // the list unchanged, for a null handler or one already listed.
    virtual bool addEventReceiver(IEventHandler* handler, int32_t priority);
    // Removes the first entry of handler; nothing when it is not listed.
    virtual void removeEventReceiver(IEventHandler* handler);
    // A new content manager on the video driver, the file system and the content processors
    // manager (count 1 for the caller); the device keeps no reference.
    virtual content::CContentManager* createContentManager();
    // A new task manager (count 1 for the caller); the device keeps no reference.
    virtual core::CTaskManager* createTaskManager();
    // A new scene manager with no content manager, the empty name, no parent and no scene
    // manager (count 1 for the caller); the device keeps no reference and registers nothing.
    virtual scene::CSceneManager* createSceneManager();

    // Window operations; the core has no window.
    // Does nothing.
    virtual void setWindowTitle(const core::CStringW& title);
    // False.
    virtual bool isActive() const;
    // False.
    virtual bool isWindowMinimized() const;
    // Does nothing.
    virtual void hideWindow();
    // The current video parameters' fullscreen flag.
    virtual bool isFullscreen() const;
    // False.
    virtual bool setGammaRamp(float red, float green, float blue, float brightness, float contrast);
    // False, the outputs untouched.
    virtual bool getGammaRamp(float& red, float& green, float& blue, float& brightness,
                              float& contrast) const;
    // False.
    virtual bool openURL(const core::CString& address);

    // Least time between two updates in ms; 0 is stored as 1.
    void setUpdatePeriod(uint32_t ms) { m_updatePeriod = ms == 0 ? 1 : ms; }
    uint32_t getUpdatePeriod() const { return m_updatePeriod; }
    // Largest elapsed time one time tick carries in ms; 0 is stored as 1.
    void setMaxUpdateStep(uint32_t ms) { m_maxUpdateStep = ms == 0 ? 1 : ms; }
    uint32_t getMaxUpdateStep() const { return m_maxUpdateStep; }
    // Keep updating while the application is inactive.
    void setRunInBackground(bool run) { m_runInBackground = run; }
    bool isRunInBackground() const { return m_runInBackground; }

    // The frame runner, once per pass of the pump (times in ms of the timer's device time):
    // without update the timer stops; with update it runs, time beyond lagCap is dropped and,
    // once period has passed since the last update, one time tick carries the elapsed time, or
    // ticks of exactly maxStep are posted while a whole step remains. A render follows every
    // pass that updated, and a pass that did not when render is set. Both flags off only stop
    // the timer; otherwise the cursor control's position is refreshed first. A maxStep of 0 is
    // taken as 1.
    void runFrame(bool update, bool render, uint32_t period, uint32_t maxStep, uint32_t lagCap);

    // Getters: no reference added; each lives as long as the device keeps it.
    const SDeviceParams& getDeviceParams() const { return m_params; }
    // The engine settings ("PublisherName", "TitleName", "TitleCaption", ...); null until the
    // device has made them.
    CProperties* getSettings() const { return m_settings; }
    io::IVirtualFileSystem* getFileSystem() const { return m_fileSystem; }
    os::CTimer* getTimer() const { return m_timer; }
    // The cursor control of the window; null while the device has no window.
    os::CCursorControl* getCursor() const { return m_cursor; }
    os::CSystemInfo* getSystemInfo() const { return m_osInfo; }
    video::CDisplayModeList* getDisplayModeList() const { return m_displayModes; }
    // Null while no video driver is up.
    video::IDriver* getDriver() const { return m_driver; }
    // Null while no audio driver is up.
    audio::IAudioDriver* getAudioDriver() const { return m_audioDriver; }
    audio::CSoundManager* getSoundManager() const { return m_soundManager; }
    CProfileManager* getProfileManager() const { return m_profileManager; }
    content::CContentProcessorsManager* getContentProcessorsManager() const { return m_contentProcessors; }

protected:
    // Steps of construction the core does: the handler part (all categories), the parameters,
    // the settings with their three defaults, an empty display-mode list, the timer on clock
    // (null: the system clock) and the version line. drivers is not owned (null: the process's).
    CDevice(const SDeviceParams& params, CDriverRegistry* drivers, std::unique_ptr<host::IHostClock> clock);
    // Empties the receivers, releases the audio driver, the video driver, the profile manager,
    // the sound manager, the content processors manager, the file system, the system description,
    // the cursor control, the display-mode list, the timer and the settings, in this order, and
    // clears the process-wide pointer when it points here.
    ~CDevice() override;

    // The last step of construction: the profile manager on the file system and the settings,
    // the content processors manager on the drivers, the file
    // system and the engine's node factory (receiver at priority -1), the sound manager on the
    // audio driver (receiver at priority 1); the last update time becomes the timer's time.
    void createManagers();

    // Where driver creators are found; never null.
    CDriverRegistry& getDrivers() const { return *m_drivers; }
    // Posts a new event (count 1) and releases it.
    void postNew(CEvent* event);

    SDeviceParams m_params;
    CProperties* m_settings = nullptr;
    io::IVirtualFileSystem* m_fileSystem = nullptr;
    os::CTimer* m_timer = nullptr;
    os::CCursorControl* m_cursor = nullptr;
    os::CSystemInfo* m_osInfo = nullptr;
    content::CContentProcessorsManager* m_contentProcessors = nullptr;
    video::CDisplayModeList* m_displayModes = nullptr;
    video::IDriver* m_driver = nullptr;
    audio::CSoundManager* m_soundManager = nullptr;
    audio::IAudioDriver* m_audioDriver = nullptr;
    CProfileManager* m_profileManager = nullptr;
    uint32_t m_updatePeriod = 5;
    uint32_t m_maxUpdateStep = 15;
    uint32_t m_lastUpdateTime = 0;
    bool m_externalWindow = false;
    bool m_runInBackground = false;
    core::CArray<SEventReceiver> m_receivers;

private:
    // The handler's index in the receiver list; -1 when it is not listed.
    int32_t findReceiver(const IEventHandler* handler) const;

    CDriverRegistry* m_drivers;
};

// The process-wide device; when there is none, creates one with the default parameters through
// createEngineDevice. No reference added; null when creation failed.
CDevice* getDevice();
// The process-wide device when there is one, else null; never creates one (for code that may run
// outside a device, such as content readers). No reference added.
CDevice* findDevice();
// Makes device the process-wide one; holds no reference (null clears it).
void setDevice(CDevice* device);
// Creates the platform's device on the process's own host. When it came up, or no real video
// driver was asked for, it becomes the process-wide device and is returned (count 1 for the
// caller). When a real video driver was asked for and none came up, the device is closed, run
// once and released: null, the process-wide pointer unchanged.
CDevice* createEngineDevice(const SDeviceParams& params);
// The same on host.
CDevice* createEngineDevice(const SDeviceParams& params, SDeviceHost host);

} // namespace tov
