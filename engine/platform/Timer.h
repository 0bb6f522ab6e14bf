#pragma once

#include "engine/core/ReferenceCounted.h"
#include "engine/platform/host/HostClock.h"

#include <cstdint>
#include <memory>

namespace tov {
namespace os {

// The device timer. Real time is the system clock in ms; device time follows it while the
// timer runs and stands still while it is stopped. Every time wraps at 2^32 ms and every
// difference is taken unsigned, so the wrap is harmless.
class CTimer : public IReferenceCounted {
public:
    // A running timer whose device time starts at 0; takes ownership of clock (null: the
    // system clock); count 1.
    explicit CTimer(std::unique_ptr<host::IHostClock> clock = nullptr);

    // Reads the clock afresh: counter x 1000 / frequency, else the tick count (ms).
    uint32_t getRealTime() const;
    // Caches the real time that the device time of this pass derives from.
    void tick();
    // Device time in ms as of the last tick (or of the last start).
    uint32_t getTime() const;
    // True while at least one stop is unmatched.
    bool isStopped() const;
    // Freezes the device time at the last tick; stops nest. Returns the new stop count.
    int32_t stop();
    // Undoes one stop; when the last is undone, resumes from the frozen device time at the real
    // time read now. A start that matches no stop does nothing.
    void start();

protected:
    ~CTimer() override = default;

private:
    std::unique_ptr<host::IHostClock> m_clock;
    int32_t m_stopCount = 0;
    uint32_t m_startTime = 0;
    uint32_t m_timeOffset = 0;
    uint32_t m_lastRealTime = 0;
};

} // namespace os
} // namespace tov
