/*
 * Drives CTimer with a fake clock to check its two times: real time, read from the clock at every
 * call, and device time, which moves at ticks and leaves out stopped stretches. The fixture's
 * clock counts one step per millisecond, so a test sets the counter, ticks or stops, and compares
 * plain numbers. Table cases build their own clocks to cover other frequencies and the fallback to
 * the tick count. The last test uses the system clock and so checks only the direction of time.
 */
#include "engine/platform/Timer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using tov::host::CFakeClock;
using tov::os::CTimer;

// Real time has 32 bits and repeats after this many milliseconds, while the clock's counter has
// 64.
constexpr int64_t kTwoTo32 = int64_t(1) << 32;

// A timer on a fake clock that counts milliseconds (frequency 1000), so counter = real time.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { makeTimer(0); }

    void makeTimer(int64_t startMs) {
        auto clock = std::make_unique<CFakeClock>();
        clock->setCounterFrequency(1000);
        clock->setCounter(startMs);
        // Taken before the move, after which the local pointer is empty; tests steer the clock
        // through it while the timer lives.
        m_clock = clock.get();
        m_timer.set(new CTimer(std::move(clock)));
    }

    // Moves the clock to ms and runs a pass's tick.
    void tickAt(int64_t ms) {
        m_clock->setCounter(ms);
        m_timer->tick();
    }

    CFakeClock* m_clock = nullptr; // owned by the timer
    tov::core::CRefHolder<CTimer> m_timer;
};

} // namespace

TEST_F(TimerTest, StoppedTimeStandsStillAndResumesWhereItStopped) {
    EXPECT_FALSE(m_timer->isStopped());
    EXPECT_EQ(m_timer->getTime(), 0u);
    tickAt(1000);
    EXPECT_EQ(m_timer->getTime(), 1000u);
    EXPECT_EQ(m_timer->stop(), 1);
    EXPECT_TRUE(m_timer->isStopped());
    EXPECT_EQ(m_timer->getTime(), 1000u);
    tickAt(5000);
    EXPECT_EQ(m_timer->getTime(), 1000u);
    m_clock->setCounter(6000);
    // The stretch from 1000 to 6000 is left out, so the tick at 6100 gives 1000 + 100 = 1100.
    m_timer->start();
    EXPECT_FALSE(m_timer->isStopped());
    EXPECT_EQ(m_timer->getTime(), 1000u);
    tickAt(6100);
    EXPECT_EQ(m_timer->getTime(), 1100u);
}

TEST_F(TimerTest, StopFreezesTheTimeOfTheLastTick) {
    tickAt(400);
    // The clock moves on, but the pass's device time is that of its tick.
    m_clock->setCounter(900);
    m_timer->stop();
    EXPECT_EQ(m_timer->getTime(), 400u);
    m_clock->setCounter(2000);
    m_timer->start();
    // Only the 50 ms since the start at 2000 are added to 400; the 500 ms between the last tick
    // and the stop are lost to device time.
    tickAt(2050);
    EXPECT_EQ(m_timer->getTime(), 450u);
}

TEST_F(TimerTest, NestedStopsNeedAsManyStarts) {
    tickAt(300);
    EXPECT_EQ(m_timer->stop(), 1);
    EXPECT_EQ(m_timer->stop(), 2);
    m_clock->setCounter(1000);
    // Takes the depth from 2 to 1, so the timer stays stopped; only the start at 3000 sets it
    // going, and 300 + 500 gives 800.
    m_timer->start();
    EXPECT_TRUE(m_timer->isStopped());
    tickAt(2000);
    EXPECT_EQ(m_timer->getTime(), 300u);
    m_clock->setCounter(3000);
    m_timer->start();
    EXPECT_FALSE(m_timer->isStopped());
    tickAt(3500);
    EXPECT_EQ(m_timer->getTime(), 800u);
}

TEST_F(TimerTest, AStartWithoutAStopChangesNothing) {
    tickAt(700);
    m_clock->setCounter(900);
    // The surplus start must not be counted ahead, or the single stop further down would fail to
    // stop the timer.
    m_timer->start();
    EXPECT_FALSE(m_timer->isStopped());
    EXPECT_EQ(m_timer->getTime(), 700u);
    tickAt(1000);
    EXPECT_EQ(m_timer->getTime(), 1000u);
    // One stop still stops it.
    m_timer->stop();
    tickAt(1500);
    EXPECT_TRUE(m_timer->isStopped());
    EXPECT_EQ(m_timer->getTime(), 1000u);
}

TEST_F(TimerTest, TickCachesTheRealTimeForTheWholePass) {
    tickAt(250);
    m_clock->setCounter(800);
    EXPECT_EQ(m_timer->getTime(), 250u);
    // Reading the real time goes to the clock, but must not move the cached device time, which is
    // checked again next.
    EXPECT_EQ(m_timer->getRealTime(), 800u);
    EXPECT_EQ(m_timer->getTime(), 250u);
    m_timer->tick();
    EXPECT_EQ(m_timer->getTime(), 800u);
}

TEST(Timer, RealTimeComesFromTheCounterOrElseTheTickCount) {
    struct Case {
        const char* name;
        bool available;
        bool readFails;
        int64_t frequency;
        int64_t counter;
        uint32_t tickCount;
        uint32_t expected;
    };
    // The tick count of 99 in the rows with a working counter would show up if the wrong source
    // were used. In the second row the 3579 extra counts are just under 1 ms (3579 * 1000 /
    // 3579545 = 0.9998), so the result stays 7000. At 10 MHz, 123456789012 / 10000 = 12345678.9 is
    // cut to 12345678.
    const Case cases[] = {
        {"counter in ms", true, false, 1000, 1234, 99, 1234},
        {"counter at 3579545 Hz truncates", true, false, 3579545, 3579545 * 7 + 3579, 99, 7000},
        {"counter at 10 MHz", true, false, 10000000, 123456789012, 99, 12345678},
        {"low 32 bits only", true, false, 1000, kTwoTo32 + 17, 99, 17},
        {"no counter", false, false, 1000, 1234, 4321, 4321},
        {"read fails", true, true, 1000, 1234, 4321, 4321},
        {"zero frequency", true, false, 0, 1234, 4321, 4321},
        {"tick count near the wrap", false, false, 1000, 0, 0xFFFFFFF0u, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        auto clock = std::make_unique<CFakeClock>();
        clock->setCounterAvailable(c.available);
        clock->setReadFails(c.readFails);
        clock->setCounterFrequency(c.frequency);
        clock->setCounter(c.counter);
        clock->setTickCount(c.tickCount);
        tov::core::CRefHolder<CTimer> timer(new CTimer(std::move(clock)));
        EXPECT_EQ(timer->getRealTime(), c.expected) << c.name;
    }
}

TEST(Timer, TheCounterFailingMidwayFallsBackToTheTickCount) {
    auto owned = std::make_unique<CFakeClock>();
    CFakeClock* clock = owned.get();
    clock->setCounterFrequency(1000);
    clock->setCounter(5000);
    clock->setTickCount(70000);
    tov::core::CRefHolder<CTimer> timer(new CTimer(std::move(owned)));
    EXPECT_EQ(timer->getRealTime(), 5000u);
    clock->setReadFails(true);
    // The source is chosen at each read and not once at construction, so a counter that worked
    // before can still be given up.
    EXPECT_EQ(timer->getRealTime(), 70000u);
    clock->setReadFails(false);
    clock->setCounterAvailable(false);
    clock->setTickCount(70010);
    EXPECT_EQ(timer->getRealTime(), 70010u);
}

TEST_F(TimerTest, DeviceTimeRunsOnAcrossTheWrapOfRealTime) {
    makeTimer(kTwoTo32 - 100);
    EXPECT_EQ(m_timer->getRealTime(), 0xFFFFFF9Cu);
    tickAt(kTwoTo32 + 200);
    EXPECT_EQ(m_timer->getRealTime(), 200u);
    // 100 ms up to the wrap and 200 after it, though the real time fell from 0xFFFFFF9C to 200.
    EXPECT_EQ(m_timer->getTime(), 300u);
    // A stopped stretch across the wrap adds nothing, a running one its true length.
    tickAt(kTwoTo32 + 250);
    m_timer->stop();
    EXPECT_EQ(m_timer->getTime(), 350u);
    m_clock->setCounter(2 * kTwoTo32 - 50);
    m_timer->start();
    // Running resumed 50 ms before the second wrap and this tick is 50 ms after it, so 350 grows
    // by 100 to 450.
    tickAt(2 * kTwoTo32 + 50);
    EXPECT_EQ(m_timer->getTime(), 450u);
}

TEST(Timer, TheSystemClockGivesARunningTimer) {
    tov::core::CRefHolder<CTimer> timer(new CTimer);
    EXPECT_FALSE(timer->isStopped());
    timer->tick();
    const uint32_t first = timer->getTime();
    timer->tick();
    // Unsigned: a clock going backwards would show as a huge step.
    EXPECT_LT(timer->getTime() - first, 0x80000000u);
}
