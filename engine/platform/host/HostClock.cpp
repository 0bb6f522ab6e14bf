/*
 * Turns CLOCK_MONOTONIC, which setting the wall clock does not move, into a microsecond counter
 * and a millisecond tick count, and lets a fake clock give preset counter readings.
 */
#include "engine/platform/host/HostClock.h"

#include <time.h>

namespace tov {
namespace host {

namespace {
bool readMonotonic(timespec& now) {
    return clock_gettime(CLOCK_MONOTONIC, &now) == 0;
}
} // namespace

CMonotonicClock::CMonotonicClock() {
    timespec now{};
    m_available = readMonotonic(now);
}

bool CMonotonicClock::readCounter(int64_t& count) const {
    timespec now{};
    if (!readMonotonic(now)) {
        return false;
    }
    // Widened to 64 bits before multiplying; the nanoseconds are cut to whole microseconds: 2 s
    // and 5000999 ns give 2000000 + 5000 = 2005000.
    count = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    return true;
}

uint32_t CMonotonicClock::getTickCount() const {
    timespec now{};
    if (!readMonotonic(now)) {
        return 0;
    }
    // Truncated to 32 bits, so it wraps like a millisecond tick count does.
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

bool CFakeClock::readCounter(int64_t& count) const {
    if (m_readFails) {
        return false;
    }
    count = m_counter;
    return true;
}

std::unique_ptr<IHostClock> createSystemClock() {
    return std::make_unique<CMonotonicClock>();
}

} // namespace host
} // namespace tov
