#include "engine/platform/host/HostClock.h"

#include <gtest/gtest.h>

// The real back-end is read only for its form and order, never for how much time passed.
TEST(HostClock, TheMonotonicClockReadsForwardInBothUnits) {
    std::unique_ptr<tov::host::IHostClock> clock = tov::host::createSystemClock();
    ASSERT_TRUE(clock->isCounterAvailable());
    EXPECT_EQ(clock->getCounterFrequency(), 1000000);

    int64_t before = -1;
    ASSERT_TRUE(clock->readCounter(before));
    const uint32_t ticks = clock->getTickCount();
    int64_t after = -1;
    ASSERT_TRUE(clock->readCounter(after));
    EXPECT_GE(before, 0);
    EXPECT_GE(after, before);
    // Both come from one clock: the tick count lies between the two counter reads.
    EXPECT_GE(ticks, static_cast<uint32_t>(before / 1000));
    EXPECT_LE(ticks, static_cast<uint32_t>(after / 1000));
}
