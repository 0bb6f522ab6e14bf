#pragma once

#include "engine/platform/host/HostSleep.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tov {
namespace test {

// A host sleep that holds each sleeping thread until the test lets it go, so a test decides when
// a worker's next pass begins; no real time passes. Installed for its own life.
class CSteppedSleep : public host::IHostSleep {
public:
    CSteppedSleep();
    // Opens the gate for good and puts the previous sleep back.
    ~CSteppedSleep() override;
    CSteppedSleep(const CSteppedSleep&) = delete;
    CSteppedSleep& operator=(const CSteppedSleep&) = delete;

    // Records ms and waits until the test releases this call (or opened the gate).
    void sleep(uint32_t ms) override;
    // Waits until at least count sleeps have begun.
    void waitForSleeps(uint32_t count);
    // Lets the oldest waiting sleep (or the next one to begin) return.
    void step();
    // Lets every sleep, now and later, return at once.
    void open();
    // The ms of every sleep so far.
    std::vector<uint32_t> getRequests();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_requests;
    uint32_t m_released = 0;
    bool m_open = false;
    host::IHostSleep* m_previous;
};

} // namespace test
} // namespace tov
