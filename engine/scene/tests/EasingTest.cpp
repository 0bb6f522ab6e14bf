/*
 * Checks the easing curves through both ways of reaching them, the function found by index and
 * applyEasing, which takes the index itself. Each curve maps a time t, a begin value and a change
 * to a value that starts at begin and reaches begin plus change at t = 1. The tests go from the
 * straight line and the bounds of the table to exact points on every curve, and end with times
 * outside 0 to 1.
 */
#include "engine/scene/Easing.h"

#include <gtest/gtest.h>

#include <cstdint>

using tov::scene::applyEasing;
using tov::scene::easeLinear;
using tov::scene::EasingFunction;
using tov::scene::getEasingFunction;

TEST(Easing, CurveZeroIsTheStraightLine) {
    struct Case {
        float t, begin, change, expected;
    };
    // Time isn't clamped: 1.5 with change 2 gives 0 + 2 * 1.5 = 3, and -0.5 gives 1 - 1 = 0. All
    // the values are exact in binary, so plain equality holds.
    const Case cases[] = {
        {0.0f, 3.0f, 4.0f, 3.0f}, {1.0f, 3.0f, 4.0f, 7.0f},  {0.25f, 0.0f, 8.0f, 2.0f},
        {1.5f, 0.0f, 2.0f, 3.0f}, {-0.5f, 1.0f, 2.0f, 0.0f},
    };
    EXPECT_EQ(getEasingFunction(0), &easeLinear);
    for (const Case& c : cases) {
        EXPECT_EQ(easeLinear(c.t, c.begin, c.change), c.expected) << "t " << c.t;
        EXPECT_EQ(applyEasing(0, c.t, c.begin, c.change), c.expected) << "t " << c.t;
    }
}

TEST(Easing, IndexesOutsideTheTableGiveNoCurveAndTheBeginValue) {
    // 31 is the first index past the end, -30 is a valid index negated, and the two limits would
    // expose overflow in an index calculation.
    for (int32_t index : {31, 32, 1000, -1, -30, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(getEasingFunction(index), nullptr) << "index " << index;
        // The begin value comes back whatever the time and change are, so a bad index leaves the
        // animated value at its start.
        EXPECT_EQ(applyEasing(index, 0.7f, 5.0f, 10.0f), 5.0f) << "index " << index;
    }
}

TEST(Easing, EveryIndexOfTheTableNamesACurveFromBeginToBeginPlusChange) {
    for (int32_t index = 0; index <= 30; ++index) {
        const EasingFunction function = getEasingFunction(index);
        // Stops the test on a null entry, because the next lines call through the pointer.
        ASSERT_NE(function, nullptr) << "index " << index;
        // A tolerance is needed since curves built on powers, sines or roots may miss the end
        // points by a rounding error.
        EXPECT_NEAR(function(0.0f, 2.0f, 6.0f), 2.0f, 1e-5f) << "index " << index;
        EXPECT_NEAR(function(1.0f, 2.0f, 6.0f), 8.0f, 1e-5f) << "index " << index;
        // Exact, as both sides run the same curve on the same arguments.
        EXPECT_EQ(applyEasing(index, 0.4f, 2.0f, 6.0f), function(0.4f, 2.0f, 6.0f)) << "index " << index;
    }
}

TEST(Easing, EachCurveFollowsItsFormula) {
    // Values of the unit curve (begin 0, change 1) at t = 0.25, 0.5 and 0.75, worked out in double
    // precision from the curves' formulas.
    struct Case {
        int32_t index;
        EasingFunction function;
        const char* name;
        // Kept in double so that the expected values add no rounding of their own.
        double at25, at50, at75;
    };
    using namespace tov::scene;
    // The quad rows show the pattern at 0.25: in gives 0.25 squared, 0.0625; out gives 1 - 0.75
    // squared, 0.4375; in-out gives 2 * 0.0625 = 0.125. Elastic and back curves leave the range
    // from 0 to 1, as with 1.0876975 for easeOutBack at 0.5, so callers can't rely on values
    // between the end points.
    const Case cases[] = {
        {0, easeLinear, "easeLinear", 0.25, 0.5, 0.75},
        {1, easeInQuad, "easeInQuad", 0.0625, 0.25, 0.5625},
        {2, easeOutQuad, "easeOutQuad", 0.4375, 0.75, 0.9375},
        {3, easeInOutQuad, "easeInOutQuad", 0.125, 0.5, 0.875},
        {4, easeInCubic, "easeInCubic", 0.015625, 0.125, 0.421875},
        {5, easeOutCubic, "easeOutCubic", 0.578125, 0.875, 0.984375},
        {6, easeInOutCubic, "easeInOutCubic", 0.0625, 0.5, 0.9375},
        {7, easeInQuart, "easeInQuart", 0.00390625, 0.0625, 0.31640625},
        {8, easeOutQuart, "easeOutQuart", 0.68359375, 0.9375, 0.99609375},
        {9, easeInOutQuart, "easeInOutQuart", 0.03125, 0.5, 0.96875},
        {10, easeInQuint, "easeInQuint", 0.0009765625, 0.03125, 0.2373046875},
        {11, easeOutQuint, "easeOutQuint", 0.7626953125, 0.96875, 0.9990234375},
        {12, easeInOutQuint, "easeInOutQuint", 0.015625, 0.5, 0.984375},
        {13, easeInExpo, "easeInExpo", 0.00552427173, 0.03125, 0.176776695},
        {14, easeOutExpo, "easeOutExpo", 0.823223305, 0.96875, 0.994475728},
        {15, easeInOutExpo, "easeInOutExpo", 0.015625, 0.5, 0.984375},
        {16, easeInSine, "easeInSine", 0.0761204675, 0.292893219, 0.617316568},
        {17, easeOutSine, "easeOutSine", 0.382683432, 0.707106781, 0.923879533},
        {18, easeInOutSine, "easeInOutSine", 0.146446609, 0.5, 0.853553391},
        {19, easeInCirc, "easeInCirc", 0.0317541634, 0.133974596, 0.338562172},
        {20, easeOutCirc, "easeOutCirc", 0.661437828, 0.866025404, 0.968245837},
        {21, easeInOutCirc, "easeInOutCirc", 0.0669872981, 0.5, 0.933012702},
        {22, easeInElastic, "easeInElastic", -0.00552427173, -0.015625, 0.0883883476},
        {23, easeOutElastic, "easeOutElastic", 0.911611652, 1.015625, 1.00552427},
        {24, easeInOutElastic, "easeInOutElastic", 0.0119694444, 0.5, 0.988030556},
        {25, easeInBounce, "easeInBounce", 0.02734375, 0.234375, 0.52734375},
        {26, easeOutBounce, "easeOutBounce", 0.47265625, 0.765625, 0.97265625},
        {27, easeInOutBounce, "easeInOutBounce", 0.1171875, 0.5, 0.8828125},
        {28, easeInBack, "easeInBack", -0.0641365625, -0.0876975, 0.182590312},
        {29, easeOutBack, "easeOutBack", 0.817409688, 1.0876975, 1.06413656},
        {30, easeInOutBack, "easeInOutBack", -0.0996818375, 0.5, 1.09968184},
    };
    // A begin other than zero and a negative change reveal a curve that mixes up the two:
    // easeInQuad at 0.5 must give 3 - 4 * 0.25 = 2.
    const float begin = 3.0f;
    const float change = -4.0f;
    for (const Case& c : cases) {
        EXPECT_EQ(getEasingFunction(c.index), c.function) << c.name;
        // The end points are the same for every curve and are added here instead of in each row.
        const double points[][2] = {{0.0, 0.0}, {0.25, c.at25}, {0.5, c.at50}, {0.75, c.at75}, {1.0, 1.0}};
        for (const auto& point : points) {
            const float t = static_cast<float>(point[0]);
            EXPECT_NEAR(c.function(t, begin, change), begin + change * point[1], 2e-5)
                << c.name << " at " << t;
        }
    }
    // Continuous where the halves of the in-out elastic meet, and open beyond 0 to 1.
    EXPECT_FLOAT_EQ(easeInOutElastic(0.5f, 1.0f, 2.0f), 2.0f);
    // Just below the middle the first half of the curve applies, and it must come close to the
    // middle value without being equal to it.
    EXPECT_NEAR(easeInOutElastic(0.4999f, 1.0f, 2.0f), 2.0f, 1e-2);
    // Twice the full time gives 1 + 3 * 4 = 13.
    EXPECT_FLOAT_EQ(easeInQuad(2.0f, 1.0f, 3.0f), 13.0f);
    // Here 1 - (1 + 1) squared is -3, so the result is 1 + 3 * -3 = -8.
    EXPECT_FLOAT_EQ(easeOutQuad(-1.0f, 1.0f, 3.0f), -8.0f);
}
