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
    for (int32_t index : {31, 32, 1000, -1, -30, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(getEasingFunction(index), nullptr) << "index " << index;
        EXPECT_EQ(applyEasing(index, 0.7f, 5.0f, 10.0f), 5.0f) << "index " << index;
    }
}

TEST(Easing, EveryIndexOfTheTableNamesACurveFromBeginToBeginPlusChange) {
    for (int32_t index = 0; index <= 30; ++index) {
        const EasingFunction function = getEasingFunction(index);
        ASSERT_NE(function, nullptr) << "index " << index;
        EXPECT_NEAR(function(0.0f, 2.0f, 6.0f), 2.0f, 1e-5f) << "index " << index;
        EXPECT_NEAR(function(1.0f, 2.0f, 6.0f), 8.0f, 1e-5f) << "index " << index;
        EXPECT_EQ(applyEasing(index, 0.4f, 2.0f, 6.0f), function(0.4f, 2.0f, 6.0f)) << "index " << index;
    }
}
