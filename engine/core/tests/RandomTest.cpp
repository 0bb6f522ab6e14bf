/*
 * Checks CRandom, which keeps two separate generators: a Mersenne Twister behind next, and a
 * multiply-with-carry generator behind nextMwc, nextFloat and range. Expected values come from
 * fixed numbers, from std::mt19937, or from a twin generator that is advanced in step. Because a
 * draw changes the state, the twins must make matching calls in the same order. The seed method
 * acts on both generators, but replaces only part of the multiply-with-carry state.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace {

using tov::core::CRandom;
using RandomHolder = tov::core::CRefHolder<CRandom>;

constexpr float kTwoToMinus32 = 1.0f / 4294967296.0f;

} // namespace

TEST(Random, NewGeneratorStartsWithTheFixedSequences) {
    RandomHolder random(new CRandom);
    EXPECT_EQ(random->next(), 46662977u);
    EXPECT_EQ(random->next(), 1228475205u);
    EXPECT_EQ(random->next(), 930876788u);

    const uint32_t draws[] = {1455559574u, 658525170u, 2199448833u};
    const float floats[] = {0.33889887f, 0.15332484f, 0.51209909f};
    RandomHolder raw(new CRandom);
    // Three integer draws have already been taken from random and none from raw, yet the floats
    // match the raw draws: 1455559574 divided by 2^32 is about 0.338899.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(raw->nextMwc(), draws[i]) << "draw " << i;
        EXPECT_FLOAT_EQ(random->nextFloat(), floats[i]) << "draw " << i;
    }
}

TEST(Random, FromDraw625TheTwisterMatchesTheStandardGenerator) {
    const uint32_t seeds[] = {5489u, 0u, 1u, 19650218u, 0xFFFFFFFFu, 123456789u};
    for (uint32_t seed : seeds) {
        RandomHolder random(new CRandom);
        random->seed(seed);
        // The first 624 draws come straight from the seeded words, whereas the standard generator
        // regenerates its state before its first output. Skipping them lines the two up.
        for (int i = 0; i < 624; ++i) {
            random->next();
        }
        std::mt19937 oracle(seed);
        // Two and a half regenerations, so the wrap of the state indexes is crossed several times.
        for (int i = 0; i < 1600; ++i) {
            ASSERT_EQ(random->next(), oracle()) << "seed " << seed << ", draw " << (625 + i);
        }
    }
}

TEST(Random, TheFirstDrawsAfterASeedAreTheTemperedSeedWords) {
    // The oracle's stream form lists its freshly seeded state words in order.
    const uint32_t seeds[] = {5489u, 7u, 0xDEADBEEFu};
    for (uint32_t seed : seeds) {
        RandomHolder random(new CRandom);
        // A draw before seeding moves the read position, so the first comparison fails unless seed
        // also resets that position.
        random->next();
        random->seed(seed);
        std::stringstream words;
        words << std::mt19937(seed);
        for (int i = 0; i < 624; ++i) {
            uint32_t y = 0;
            words >> y;
            // The standard tempering steps are applied by hand, since the stream holds the
            // untempered state.
            y ^= y >> 11;
            y ^= (y << 7) & 0x9D2C5680u;
            y ^= (y << 15) & 0xEFC60000u;
            y ^= y >> 18;
            ASSERT_EQ(random->next(), y) << "seed " << seed << ", draw " << (i + 1);
        }
    }
}

TEST(Random, TheTwoGeneratorsAreIndependent) {
    RandomHolder mixed(new CRandom);
    RandomHolder integers(new CRandom);
    RandomHolder floats(new CRandom);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(mixed->next(), integers->next()) << "draw " << i;
        ASSERT_EQ(mixed->nextFloat(), floats->nextFloat()) << "draw " << i;
        if (i % 3 == 0) {
            // A range call uses up a float draw, so floats must make the same call to stay in
            // step, while integers needs none.
            ASSERT_EQ(mixed->range(-3.0f, 8.0f), floats->range(-3.0f, 8.0f)) << "draw " << i;
        }
    }
}

TEST(Random, FloatDrawsAreTheMultiplyWithCarryDrawsScaled) {
    RandomHolder floats(new CRandom);
    RandomHolder raw(new CRandom);
    for (int i = 0; i < 2000; ++i) {
        const uint32_t draw = raw->nextMwc();
        const float value = floats->nextFloat();
        ASSERT_EQ(value, static_cast<float>(draw) * kTwoToMinus32) << "draw " << i;
        ASSERT_GE(value, 0.0f) << "draw " << i;
        // The upper bound is included: a draw of 0xFFFFFFFF rounds to 2^32 as a float and scales
        // to exactly 1.
        ASSERT_LE(value, 1.0f) << "draw " << i;
    }
}

TEST(Random, SeedingReplacesTheLowWordOnly) {
    RandomHolder fresh(new CRandom);
    // The constructor's low word as the seed leaves the float sequence where it was.
    RandomHolder sameLow(new CRandom);
    sameLow->seed(0x29169588u);
    RandomHolder other(new CRandom);
    other->seed(1234u);
    bool moved = false;
    for (int i = 0; i < 100; ++i) {
        const float expected = fresh->nextFloat();
        ASSERT_EQ(sameLow->nextFloat(), expected) << "draw " << i;
        // Single draws may coincide by chance, so one difference among the hundred is enough.
        moved = moved || other->nextFloat() != expected;
    }
    EXPECT_TRUE(moved);

    // The high word carries on from where the draws left it.
    RandomHolder a(new CRandom);
    RandomHolder b(new CRandom);
    a->nextMwc();
    a->seed(99u);
    b->seed(99u);
    // Both were given the same seed, so the difference can only come from state that seed leaves
    // alone and that the earlier draw on a has advanced.
    EXPECT_NE(a->nextMwc() >> 16, b->nextMwc() >> 16);
}

TEST(Random, RangeMapsAFloatDrawOntoItsBounds) {
    struct Case {
        const char* name;
        float min;
        float max;
    };
    const Case cases[] = {
        {"ascending", 2.0f, 10.0f},
        {"descending", 5.0f, 1.0f},
        {"negative", -40.0f, -20.0f},
        {"around zero", -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        RandomHolder random(new CRandom);
        RandomHolder twin(new CRandom);
        const float low = std::fmin(c.min, c.max);
        const float high = std::fmax(c.min, c.max);
        for (int i = 0; i < 5000; ++i) {
            const float value = random->range(c.min, c.max);
            // Descending bounds need no swap: from 5 to 1, a draw of 0.25 gives 5 + 0.25 * -4 = 4.
            // The tolerance scales with the width of the range, but the bounds above are checked
            // without any.
            const float expected = c.min + twin->nextFloat() * (c.max - c.min);
            ASSERT_GE(value, low) << c.name << ", draw " << i;
            ASSERT_LE(value, high) << c.name << ", draw " << i;
            ASSERT_NEAR(value, expected, 1e-5f * (high - low)) << c.name << ", draw " << i;
        }
    }
}

TEST(Random, AnEmptyRangeTakesNoDraw) {
    RandomHolder random(new CRandom);
    RandomHolder twin(new CRandom);
    EXPECT_EQ(random->range(2.0f, 2.0f), 2.0f);
    // The two zeros compare equal, so this range counts as empty as well.
    EXPECT_EQ(random->range(-0.0f, 0.0f), -0.0f);
    // Had either call above taken a draw, random would now be ahead of its twin.
    EXPECT_EQ(random->nextFloat(), twin->nextFloat());
}
