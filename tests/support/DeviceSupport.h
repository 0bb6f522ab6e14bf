#pragma once

#include "engine/platform/Device.h"
#include "engine/platform/DeviceWin32.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/host/HostClock.h"
#include "engine/platform/host/HostFakeWindowSystem.h"
#include "engine/platform/host/HostSleep.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"

#include <cstdint>

namespace tov {
namespace test {

// The world a test device lives in: data folders of its own (XDG_DATA_HOME, TOV_COMMON_DATA_HOME
// and XDG_RUNTIME_DIR inside a fresh temporary folder), the fake window system in place of the
// real one, an empty driver registry of its own, and a fake clock and system that each host
// hands to a device, and a fake sleep that records the pauses of the message pump. Everything is
// put back when it goes; release the devices first.
class CDeviceTestWorld {
public:
    CDeviceTestWorld();
    ~CDeviceTestWorld();
    CDeviceTestWorld(const CDeviceTestWorld&) = delete;
    CDeviceTestWorld& operator=(const CDeviceTestWorld&) = delete;

    // A host for one device: this world's registry, a new fake clock at real time startMs (which
    // clock() then steers) and a fake system described as kSystemDescription.
    SDeviceHost makeHost(uint64_t startMs = 0);

    // The clock of the last host made; valid while the device that took it lives.
    host::CFakeClock& clock() { return *m_clock; }
    // Sets the last host's clock to real time ms and lets the device timer read it.
    void setRealTime(CDevice& device, uint64_t ms);
    host::CFakeWindowSystem& windows() { return m_windows; }
    // The sleep every pause goes through while the world stands.
    host::CFakeSleep& sleeps() { return m_sleep; }
    CDriverRegistry& drivers() { return m_drivers; }
    const CTempFolder& folder() const { return m_folder; }

    // The description the fake system gives.
    static constexpr const char* kSystemDescription = "Test OS 1 (6.1-test)";

private:
    CTempFolder m_folder;
    CScopedVariable m_dataHome;
    CScopedVariable m_commonDataHome;
    CScopedVariable m_runtimeDir;
    host::CFakeWindowSystem m_windows;
    host::IHostWindowSystem* m_previousWindows;
    host::CFakeSleep m_sleep;
    host::IHostSleep* m_previousSleep;
    CDriverRegistry m_drivers;
    host::CFakeClock* m_clock = nullptr;
};

// A device whose window step succeeds without making a window, so that real driver types reach
// their creators; counts the window steps it took.
class CWindowedTestDevice : public CDeviceWin32 {
public:
    explicit CWindowedTestDevice(const SDeviceParams& params, SDeviceHost host)
        : CDeviceWin32(params, std::move(host)) {}

    int windowSteps = 0;

protected:
    ~CWindowedTestDevice() override = default;
    bool createWindow() override {
        ++windowSteps;
        return true;
    }
};

} // namespace test
} // namespace tov
