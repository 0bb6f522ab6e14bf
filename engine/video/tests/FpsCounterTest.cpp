/*
 * Feeds a frame counter invented timestamps and compares its readings with rates worked out by
 * hand. A counter starts with a window open at time 0; the first frame 1500 ms or more after the
 * window's start closes it, sets both per-second rates and begins the next window. The rates
 * therefore move in steps, while the last frame's primitives and the running total follow each
 * call at once.
 */
#include "engine/video/FpsCounter.h"

#include <gtest/gtest.h>

namespace {

using tov::video::CFpsCounter;

// Registers frames evenly over [from, to]: the last lands on to.
void registerFrames(CFpsCounter& counter, uint32_t from, uint32_t to, uint32_t frames, uint32_t primitives) {
    // Starting at 1 leaves from itself without a frame: that moment belongs to the window before.
    for (uint32_t i = 1; i <= frames; ++i) {
        // The unsigned difference and sum also hold across the 32-bit wrap: from 0xFFFFFC18 to 500
        // is 1500 ms.
        counter.registerFrame(from + static_cast<uint32_t>(uint64_t(to - from) * i / frames), primitives);
    }
}

} // namespace

TEST(FpsCounter, ReadsSixtyUntilTheFirstWindowCloses) {
    CFpsCounter counter;
    EXPECT_EQ(counter.getFps(), 60u);
    EXPECT_EQ(counter.getPrimitivesLastFrame(), 0u);
    EXPECT_EQ(counter.getPrimitivesAverage(), 0u);
    EXPECT_EQ(counter.getPrimitivesTotal(), 0u);
    // One millisecond short of a full window, so both rates keep their starting values.
    counter.registerFrame(1499, 3);
    EXPECT_EQ(counter.getFps(), 60u);
    EXPECT_EQ(counter.getPrimitivesAverage(), 0u);
    EXPECT_EQ(counter.getPrimitivesLastFrame(), 3u);
    EXPECT_EQ(counter.getPrimitivesTotal(), 3u);
}

TEST(FpsCounter, TheFirstFrameClosesTheWindowBegunAtZero) {
    CFpsCounter counter;
    counter.registerFrame(2000, 10);
    // One frame in 2000 ms is 0.5 a second, rounded up to 1; 10 primitives in that time make 5 a
    // second.
    EXPECT_EQ(counter.getFps(), 1u);
    EXPECT_EQ(counter.getPrimitivesAverage(), 5u);
    // Until the next window of 1500 ms closes the rate stays.
    registerFrames(counter, 2000, 3499, 80, 10);
    EXPECT_EQ(counter.getFps(), 1u);
    EXPECT_EQ(counter.getPrimitivesAverage(), 5u);
    counter.registerFrame(3500, 10);
    // The 80 frames above and this one make 81 in 1500 ms, which is 54 a second; their 810
    // primitives give 540.
    EXPECT_EQ(counter.getFps(), 54u);
    EXPECT_EQ(counter.getPrimitivesAverage(), 540u);
}

TEST(FpsCounter, RatesOfAClosedWindow) {
    struct Case {
        const char* name;
        uint32_t start;
        uint32_t length;
        uint32_t frames;
        uint32_t primitivesPerFrame;
        // Both rates round up: 61 frames in 1600 ms are 38.125 a second and read as 39.
        uint32_t fps;
        uint32_t primitivesPerSecond;
    };
    const Case cases[] = {
        {"90 frames in 1500 ms", 1500, 1500, 90, 200, 60, 12000},
        {"89 frames round up", 1500, 1500, 89, 3, 60, 178},
        {"61 frames in 1600 ms", 4000, 1600, 61, 1, 39, 39},
        {"one slow frame", 10000, 5000, 1, 7, 1, 2},
        {"across the wrap of real time", 0xFFFFFC18u, 1500, 90, 2, 60, 120},
        // 9 million primitives: their count times 1000 needs more than 32 bits.
        {"many primitives", 1500, 1500, 90, 100000, 60, 6000000},
    };
    for (const Case& c : cases) {
        CFpsCounter counter;
        // Closes the window begun at 0 at the case's start, whatever it was.
        counter.registerFrame(c.start, 0);
        registerFrames(counter, c.start, c.start + c.length, c.frames, c.primitivesPerFrame);
        EXPECT_EQ(counter.getFps(), c.fps) << c.name;
        EXPECT_EQ(counter.getPrimitivesAverage(), c.primitivesPerSecond) << c.name;
        EXPECT_EQ(counter.getPrimitivesLastFrame(), c.primitivesPerFrame) << c.name;
        EXPECT_EQ(counter.getPrimitivesTotal(), c.frames * c.primitivesPerFrame) << c.name;
    }
}

TEST(FpsCounter, TotalsRunAcrossWindows) {
    CFpsCounter counter;
    registerFrames(counter, 0, 1500, 30, 4);
    registerFrames(counter, 1500, 3000, 45, 6);
    counter.registerFrame(3010, 9);
    // The second window alone counts: 45 frames and 270 primitives in 1500 ms. The frame at 3010
    // falls in the third, still open.
    EXPECT_EQ(counter.getFps(), 30u);
    EXPECT_EQ(counter.getPrimitivesAverage(), 180u);
    EXPECT_EQ(counter.getPrimitivesLastFrame(), 9u);
    EXPECT_EQ(counter.getPrimitivesTotal(), 30u * 4 + 45u * 6 + 9);
}
