#include "game/shell/Program.h"

#include "engine/core/Logger.h"
#include "engine/core/Paths.h"
#include "engine/platform/Device.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/OsFolders.h"
#include "engine/platform/SingleInstance.h"
#include "engine/platform/host/HostClock.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/HostSleep.h"
#include "engine/platform/host/HostText.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "game/shell/GameController.h"
#include "game/shell/SteppedPace.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace game {

namespace {

// For tests that drive the program from outside (the person-paced player): with
// TOV_TEST_STEPPED_CLOCK=1 in its environment the program's clock is stepped and never waited on,
// so the game runs as fast as the machine draws while its frames keep a real clock's times. Read
// once at start.
bool isSteppedClockWanted() {
    const char* value = std::getenv("TOV_TEST_STEPPED_CLOCK");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// With TOV_TEST_STEPPED_PACE=N as well, the stepped clock runs at most N times as fast as a real
// one: a person's pauses then take as long in the game on a fast machine as on a slow one, and
// not many times longer than they would in play. 0 or none: no bound.
int steppedPace() {
    const char* value = std::getenv("TOV_TEST_STEPPED_PACE");
    return value != nullptr ? std::atoi(value) : 0;
}

constexpr int64_t kSteppedFrameUs = 15000;

// Each pause of the main thread (the frame loop pauses once a pass) moves the clock on by one
// frame's time instead of waiting; the audio thread's pauses stay real, so that it does not spin.
class CSteppedMainThreadSleep final : public tov::host::IHostSleep {
public:
    CSteppedMainThreadSleep(tov::host::CFakeClock& clock, int pace)
        : m_clock(clock), m_pace(pace, kSteppedFrameUs, std::chrono::steady_clock::now()) {}

    void sleep(uint32_t ms) override {
        if (std::this_thread::get_id() != m_main) {
            m_system.sleep(ms);
            return;
        }
        m_now += kSteppedFrameUs;
        m_clock.setCounter(m_now);
        m_clock.setTickCount(static_cast<uint32_t>(m_now / 1000));
        if (const uint32_t wait = m_pace.waitAfterFrame(std::chrono::steady_clock::now())) {
            m_system.sleep(wait);
        }
    }

private:
    std::thread::id m_main = std::this_thread::get_id();
    tov::host::CSystemSleep m_system;
    tov::host::CFakeClock& m_clock;
    int64_t m_now = 0;
    CSteppedPace m_pace;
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
        // A failed start still leaves a controller object behind, so its reference is given up
        // here before null is returned.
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
    // Owned by the device; the sleep that steps it is put back before the device goes.
    std::unique_ptr<CSteppedMainThreadSleep> steppedSleep;
    if (isSteppedClockWanted()) {
        SDeviceHost deviceHost;
        auto clock = std::make_unique<host::CFakeClock>();
        steppedSleep = std::make_unique<CSteppedMainThreadSleep>(*clock, steppedPace());
        deviceHost.clock = std::move(clock);
        host::setSleep(steppedSleep.get());
        // The controller takes this device over as the process-wide one.
        if (!createEngineDevice(SDeviceParams(), std::move(deviceHost))) {
            host::setSleep(nullptr);
            core::getLogger()->log("Failed to initialize game", core::LOG_ERROR);
            return 1;
        }
    }
    core::CRefHolder<GGameController> controller(startGame());
    if (!controller) {
        host::setSleep(nullptr);
        return 1;
    }
    instance.setWindowHandle(controller->getDevice()->getDeviceParams().video.windowHandle);
    while (controller->run()) {
    }
    // The clock goes with the device, which the controller holds: real pauses from here on.
    host::setSleep(nullptr);
    return 0;
}

} // namespace game
