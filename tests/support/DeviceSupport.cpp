/*
 * Replaces the process's window system, sleep and data folders for device tests, and builds the
 * hosts devices are made from. Each host owns its fake clock, while the world keeps a plain
 * pointer to the latest one to steer time.
 */
#include "tests/support/DeviceSupport.h"

#include "engine/platform/Timer.h"

#include <memory>
#include <utility>

namespace tov {
namespace test {

CDeviceTestWorld::CDeviceTestWorld()
    : m_dataHome("XDG_DATA_HOME", m_folder.file("data")),
      m_commonDataHome("TOV_COMMON_DATA_HOME", m_folder.file("common")),
      m_runtimeDir("XDG_RUNTIME_DIR", m_folder.file("runtime")),
      m_previousWindows(host::setWindowSystem(&m_windows)), m_previousSleep(host::setSleep(&m_sleep)) {}

CDeviceTestWorld::~CDeviceTestWorld() {
    host::setSleep(m_previousSleep);
    host::setWindowSystem(m_previousWindows);
}

SDeviceHost CDeviceTestWorld::makeHost(uint64_t startMs) {
    SDeviceHost host;
    host.drivers = &m_drivers;
    auto clock = std::make_unique<host::CFakeClock>();
    // The counter has 1000 steps to a millisecond, so a start of 5 ms sets 5000.
    clock->setCounter(static_cast<int64_t>(startMs * 1000));
    m_clock = clock.get();
    host.clock = std::move(clock);
    auto system = std::make_unique<host::CFakeSystem>();
    system->setOsRelease("PRETTY_NAME=\"Test OS 1\"\n");
    system->setKernelRelease("6.1-test");
    host.system = std::move(system);
    return host;
}

void CDeviceTestWorld::setRealTime(CDevice& device, uint64_t ms) {
    m_clock->setCounter(static_cast<int64_t>(ms * 1000));
    // The timer takes up the new counter value at its tick.
    device.getTimer()->tick();
}

} // namespace test
} // namespace tov
