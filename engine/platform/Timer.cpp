#include "engine/platform/Timer.h"

#include <utility>

namespace tov {
namespace os {

CTimer::CTimer(std::unique_ptr<host::IHostClock> clock) : m_clock(std::move(clock)) {
    if (!m_clock) {
        m_clock = host::createSystemClock();
    }
    m_startTime = getRealTime();
    m_lastRealTime = m_startTime;
}

uint32_t CTimer::getRealTime() const {
    const int64_t frequency = m_clock->getCounterFrequency();
    int64_t count = 0;
    // A frequency of 0 or less would divide by zero: treat it as no counter at all.
    if (m_clock->isCounterAvailable() && frequency > 0 && m_clock->readCounter(count)) {
        // Multiplied modulo 2^64 so that an extreme count wraps instead of overflowing.
        const int64_t scaled = static_cast<int64_t>(static_cast<uint64_t>(count) * 1000u);
        return static_cast<uint32_t>(static_cast<uint64_t>(scaled / frequency));
    }
    return m_clock->getTickCount();
}

void CTimer::tick() {
    m_lastRealTime = getRealTime();
}

uint32_t CTimer::getTime() const {
    if (isStopped()) {
        return m_timeOffset;
    }
    return m_lastRealTime - m_startTime + m_timeOffset;
}

bool CTimer::isStopped() const {
    return m_stopCount > 0;
}

int32_t CTimer::stop() {
    if (!isStopped()) {
        m_timeOffset += m_lastRealTime - m_startTime;
    }
    return ++m_stopCount;
}

void CTimer::start() {
    // Restarting a running timer would drop the current stretch and let the next stop miss.
    if (!isStopped()) {
        return;
    }
    if (--m_stopCount <= 0) {
        m_startTime = getRealTime();
        m_lastRealTime = m_startTime;
    }
}

} // namespace os
} // namespace tov
