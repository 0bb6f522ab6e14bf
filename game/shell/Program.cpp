#include "game/shell/Program.h"

#include "engine/core/Event.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Logger.h"
#include "engine/core/Paths.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/OsFolders.h"
#include "engine/platform/SingleInstance.h"
#include "engine/platform/host/HostClock.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/HostSleep.h"
#include "engine/platform/host/HostText.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "game/shell/GameController.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace game {

namespace {

// For tests that drive the program from outside (the person-paced player): with
// TOV_TEST_STEPPED_CLOCK=1 in its environment the program's clock moves on by one frame's 15 ms
// at every frame drawn and the main thread never pauses, so the game runs as fast as the machine
// draws while its frames keep the times of the real clock's. Read once at start.
bool isSteppedClockWanted() {
    const char* value = std::getenv("TOV_TEST_STEPPED_CLOCK");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

constexpr int64_t kSteppedFrameUs = 15000;
// After every other receiver, so that the frame's own work sees the clock it was drawn at.
constexpr int32_t kSteppedClockPriority = 3;

// The main thread's pauses cost no time; the audio thread's stay real, so that it does not spin.
class CMainThreadSkipsSleep final : public tov::host::IHostSleep {
public:
    void sleep(uint32_t ms) override {
        if (std::this_thread::get_id() != m_main) {
            m_system.sleep(ms);
        }
    }

private:
    std::thread::id m_main = std::this_thread::get_id();
    tov::host::CSystemSleep m_system;
};

// Moves the clock on at each frame's render: every pass of the frame loop draws once, so each
// pass after the first carries one tick of a frame's time.
class CSteppedClockDriver final : public tov::IEventHandler {
public:
    explicit CSteppedClockDriver(tov::host::CFakeClock& clock) : m_clock(clock) {
        setEventCategoryMask(tov::EVENT_CATEGORY_FRAME);
    }

    bool handleEvent(tov::CEvent* event) override {
        if (event->getTypeId() == tov::CEventRender::getStaticTypeId()) {
            m_now += kSteppedFrameUs;
            m_clock.setCounter(m_now);
            m_clock.setTickCount(static_cast<uint32_t>(m_now / 1000));
        }
        return false;
    }

private:
    ~CSteppedClockDriver() override = default;

    tov::host::CFakeClock& m_clock;
    int64_t m_now = 0;
};

} // namespace

tov::core::CStringW g_programPath;
tov::core::CStringW g_programFolder;
tov::core::CStringW g_workingFolder;

void registerGameModules() {
    tov::host::d3d::registerDirect3DModules(tov::host::getModuleRegistry());
    tov::registerBuiltInDrivers(tov::getDriverRegistry());
}

GGameController* startGame() {
    GGameController* controller = new GGameController();
    if (!controller->init()) {
        tov::core::getLogger()->log("Failed to initialize game", tov::core::LOG_ERROR);
        controller->release();
        return nullptr;
    }
    return controller;
}

int runProgram(int argc, char** argv, tov::os::CSingleInstance& instance) {
    using namespace tov;
    if (instance.isAnotherInstanceRunning()) {
        return 0;
    }
    // The program has no options: the arguments are read and ignored.
    if (argc > 0 && argv[0]) {
        g_programPath = host::fromUtf8(argv[0], std::strlen(argv[0]));
        g_programFolder = core::getPathFolder(g_programPath);
    }
    g_workingFolder = os::getCurrentDirectory();
    g_workingFolder += u"/";

    registerGameModules();
    const bool stepped = isSteppedClockWanted();
    CMainThreadSkipsSleep skipsSleep;
    tov::host::CFakeClock* steppedClock = nullptr;
    if (stepped) {
        host::setSleep(&skipsSleep);
        SDeviceHost deviceHost;
        auto clock = std::make_unique<host::CFakeClock>();
        steppedClock = clock.get();
        deviceHost.clock = std::move(clock);
        // The controller takes this device over as the process-wide one.
        if (!createEngineDevice(SDeviceParams(), std::move(deviceHost))) {
            core::getLogger()->log("Failed to initialize game", core::LOG_ERROR);
            host::setSleep(nullptr);
            return 1;
        }
    }
    core::CRefHolder<GGameController> controller(startGame());
    if (!controller) {
        host::setSleep(nullptr);
        return 1;
    }
    core::CRefHolder<CSteppedClockDriver> clockDriver;
    if (steppedClock) {
        clockDriver = core::CRefHolder<CSteppedClockDriver>(new CSteppedClockDriver(*steppedClock));
        controller->getDevice()->addEventReceiver(clockDriver.get(), kSteppedClockPriority);
    }
    instance.setWindowHandle(controller->getDevice()->getDeviceParams().video.windowHandle);
    while (controller->run()) {
    }
    if (clockDriver && controller->getDevice()) {
        controller->getDevice()->removeEventReceiver(clockDriver.get());
    }
    host::setSleep(nullptr);
    return 0;
}

} // namespace game
