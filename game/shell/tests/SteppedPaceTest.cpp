// The bound on the stepped clock's pace, on a clock the test moves.
#include "game/shell/SteppedPace.h"

#include <gtest/gtest.h>

namespace {

using Clock = game::CSteppedPace::Clock;
using std::chrono::milliseconds;

constexpr int64_t kFrameUs = 15000;

// Real milliseconds that frames of no work of their own take at the pace, each waiting what the
// pace asks, starting at from.
int64_t framesTake(game::CSteppedPace& pace, Clock::time_point& now, int frames) {
    const Clock::time_point from = now;
    for (int i = 0; i < frames; ++i) {
        now += milliseconds(pace.waitAfterFrame(now));
    }
    return std::chrono::duration_cast<milliseconds>(now - from).count();
}

TEST(SteppedPace, FramesTakeAtLeastTheirShareOfRealTimeAndAStallBanksNone) {
    struct Case {
        const char* name;
        int pace;
        int64_t stallMs;
        // 400 frames of 15 ms each (6 s of game time) after the stall.
        int64_t realMs;
    };
    const Case cases[] = {
        {"four times as fast", 4, 0, 1500},
        {"as fast as real", 1, 0, 6000},
        // The frame the stall is in waits nothing; the 399 after it wait their shares.
        {"after a stall of 2 s, still four times", 4, 2000, 1496},
        {"no bound", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Clock::time_point now{};
        game::CSteppedPace pace(c.pace, kFrameUs, now);
        framesTake(pace, now, 10);
        now += milliseconds(c.stallMs);
        const int64_t taken = framesTake(pace, now, 400);
        // Whole-millisecond waits round down; the remainder is carried to the next frame.
        EXPECT_GE(taken, c.realMs - 1) << c.name;
        EXPECT_LE(taken, c.realMs + 1) << c.name;
    }
}

TEST(SteppedPace, AFrameSlowerThanItsShareWaitsNothing) {
    Clock::time_point now{};
    game::CSteppedPace pace(4, kFrameUs, now);
    now += milliseconds(20);
    EXPECT_EQ(pace.waitAfterFrame(now), 0u);
    now += milliseconds(10);
    EXPECT_EQ(pace.waitAfterFrame(now), 0u);
    // A fast frame after them waits the rest of its 3.75 ms, counted from the slow one's end.
    now += milliseconds(1);
    EXPECT_EQ(pace.waitAfterFrame(now), 2u);
}

} // namespace
