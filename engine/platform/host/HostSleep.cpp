/*
 * Keeps one process-wide slot for the object that performs pauses: setSleep swaps it atomically,
 * and getSleep reads it on each call, falling back to the system's sleeper while the slot is null.
 */
#include "engine/platform/host/HostSleep.h"

#include <atomic>
#include <cerrno>
#include <time.h>

namespace tov {
namespace host {

namespace {
std::atomic<IHostSleep*> g_replacement{nullptr};
} // namespace

void CSystemSleep::sleep(uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the unslept time back into left, so after a signal the loop waits only for
    // the remainder.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void CFakeSleep::sleep(uint32_t ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(ms);
}

std::vector<uint32_t> CFakeSleep::getRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

IHostSleep& getSleep() {
    // Never destroyed: a thread may still sleep through it while the process exits.
    static CSystemSleep* const system = new CSystemSleep;
    IHostSleep* replacement = g_replacement.load();
    return replacement ? *replacement : *system;
}

IHostSleep* setSleep(IHostSleep* sleep) {
    return g_replacement.exchange(sleep);
}

} // namespace host
} // namespace tov
