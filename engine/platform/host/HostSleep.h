#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace tov {
namespace host {

// Suspends the calling thread; the loop's and the audio thread's pauses go through one.
class IHostSleep {
public:
    virtual ~IHostSleep() = default;

    // Suspends the calling thread for ms milliseconds. Called from any thread.
    virtual void sleep(uint32_t ms) = 0;
};

// The system's sleep; a signal does not cut it short.
class CSystemSleep final : public IHostSleep {
public:
    void sleep(uint32_t ms) override;
};

// A sleep that returns at once and records what was asked, for tests; safe from any thread.
class CFakeSleep final : public IHostSleep {
public:
    void sleep(uint32_t ms) override;

    // The milliseconds of every request so far, in order.
    std::vector<uint32_t> getRequests() const;

private:
    mutable std::mutex m_mutex;
    std::vector<uint32_t> m_requests;
};

// The sleep tov::os::sleep uses: the system's unless replaced. Adds no ownership.
IHostSleep& getSleep();
// Makes sleep the one tov::os::sleep uses (null: the system's again) and returns the one used
// before (null for the system's). The caller keeps ownership and puts the previous one back
// before sleep goes.
IHostSleep* setSleep(IHostSleep* sleep);

} // namespace host
} // namespace tov
