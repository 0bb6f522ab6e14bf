#pragma once

#include <chrono>
#include <cstdint>

namespace game {

// The bound on the stepped clock of tests: how long each frame waits so that its game time runs
// at most pace times as fast as a real clock. Each frame ends at least its share of real time
// (its game time over the pace) after the one before; a frame that took longer waits nothing, and
// a slow stretch (a level loading) banks no time to run faster afterwards.
class CSteppedPace {
public:
    using Clock = std::chrono::steady_clock;

    // A pace of 0 or less bounds nothing.
    CSteppedPace(int pace, int64_t frameUs, Clock::time_point start);

    // The whole milliseconds to wait after a frame that ended at now.
    uint32_t waitAfterFrame(Clock::time_point now);

private:
    std::chrono::microseconds m_share;
    Clock::time_point m_due;
};

} // namespace game
