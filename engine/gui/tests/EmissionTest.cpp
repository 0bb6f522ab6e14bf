/*
 * Runs particle emitters over a small storage and checks how many particles are born and what each
 * one carries. Since emitters draw from the engine's shared generator, a test can copy that
 * generator just before a run and replay the same draws to know the exact result. This makes the
 * order of draws part of what is checked: position first, then lifetime, then the spread of the
 * start scale. Other tests use ranges with equal ends to fix a value, or feed in infinities and
 * values that are not numbers.
 */
#include "engine/core/MathTypes.h"
#include "engine/core/Random.h"
#include "engine/gui/Emitter.h"
#include "engine/platform/EngineServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tov::content::CCreationParams;
using tov::core::CRandom;
using tov::core::CRefHolder;
using tov::core::CVector2d;
using tov::scene::CPointEmitter;
using tov::scene::CRectangleEmitter;
using tov::scene::CShapedEmitter;
using tov::scene::ParticleArray;
using tov::scene::SParticle;

namespace {

// A fixed seed makes the draws the same in every run, so the checks on random results cannot fail
// now and then.
constexpr uint32_t kSeed = 20240917u;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Emitters over a storage of 500, as a node lends it, with the engine's generator seeded anew
// (kSeed) for each test.
class Emission : public ::testing::Test {
protected:
    void SetUp() override { random()->seed(kSeed); }

    static CRandom* random() { return tov::getEngineServices()->getRandom(); }

    // A copy of the engine's generator as it stands: it draws what the emitter will draw.
    static CRefHolder<CRandom> oracle() { return CRefHolder<CRandom>(new CRandom(*random())); }

    // A new emitter over the storage, emptied.
    template <class Kind> CRefHolder<Kind> make() {
        // All emitters of a test share this one storage. Making a new emitter therefore discards
        // the particles of the one before, and results must be read first.
        particles.clear();
        particles.resizeStorage(500);
        CRefHolder<Kind> emitter(new Kind(CCreationParams()));
        // The emitter is lent the fixture's array and does not get its own, so it must not run
        // after the fixture is gone.
        emitter->setParticles(&particles);
        return emitter;
    }

    // The one particle that a run of 100 ms at the default rate gives birth to; null when the
    // run gives another number.
    const SParticle* bornOf(CShapedEmitter* emitter) {
        // At the default rate one particle is due every 100 ms, so a fresh emitter has exactly
        // one. The pointer leads into the storage and holds until make() empties it.
        emitter->run(100);
        return particles.size() == 1 ? &particles[0] : nullptr;
    }

    ParticleArray particles;
};

TEST_F(Emission, TheAccumulatorTurnsWholeIntervalsIntoParticles) {
    struct Case {
        const char* name;
        // The rate is a range of particles per second; equal ends make it fixed.
        CVector2d rate;
        std::vector<uint32_t> runs;
        // The storage's size after each run, not the number born in that run. Nothing ages or
        // removes particles here, so it never falls.
        std::vector<uint32_t> counts;
        std::vector<float> accumulated;
    };
    // At 10 per second the interval is 100 ms. Four runs of 30 ms add up to 30, 60, 90 and 120;
    // the last passes 100, gives one particle and keeps 20. A run of 250 ms gives two and keeps
    // 50. Without a positive rate the time simply adds up.
    const Case cases[] = {
        {"30 ms runs", CVector2d(10, 10), {30, 30, 30, 30}, {0, 0, 0, 1}, {30, 60, 90, 20}},
        {"one 250 ms run", CVector2d(10, 10), {250}, {2}, {50}},
        {"a rate of 0 never comes due", CVector2d(0, 0), {1000, 1000}, {0, 0}, {1000, 2000}},
        {"a negative rate gives nothing", CVector2d(-10, -10), {1000}, {0}, {1000}},
    };
    for (const Case& c : cases) {
        CRefHolder<CPointEmitter> emitter = make<CPointEmitter>();
        emitter->setPPSRange(c.rate);
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_TRUE(emitter->run(c.runs[i])) << c.name;
            EXPECT_EQ(particles.size(), c.counts[i]) << c.name << ", run " << i;
            EXPECT_EQ(emitter->getAccumulatedTime(), c.accumulated[i]) << c.name << ", run " << i;
        }
    }
}

TEST_F(Emission, AFullStorageTakesWhatFitsAndTheTimeOfAllThatCameDue) {
    CRefHolder<CPointEmitter> emitter = make<CPointEmitter>();
    // Leaves room for two particles out of 500.
    for (int i = 0; i < 498; ++i) {
        particles.push_back(SParticle());
    }
    // Five particles come due in 500 ms and two fit. The time of all five is spent, so the three
    // that found no room are not made up for later.
    EXPECT_TRUE(emitter->run(500));
    EXPECT_EQ(particles.size(), 500u);
    EXPECT_EQ(particles.getAllocated(), 500u) << "never grown";
    EXPECT_EQ(emitter->getAccumulatedTime(), 0.0f) << "five came due";
    EXPECT_TRUE(emitter->run(250));
    EXPECT_EQ(particles.size(), 500u);
    // Two more came due and neither fitted; their 200 ms are gone and the rest of 50 stays.
    EXPECT_EQ(emitter->getAccumulatedTime(), 50.0f);

    emitter->setParticles(nullptr);
    // The run is turned down before its 100 ms are added, as the unchanged 50 below shows.
    EXPECT_FALSE(emitter->run(100)) << "without a storage the task leaves";
    EXPECT_EQ(emitter->getAccumulatedTime(), 50.0f);
}

// Rates and ranges come from files: whatever they hold, a run appends at most the free room and
// every drawn count, lifetime and angle becomes a defined integer.
TEST_F(Emission, HostileRatesAreCountedInFloatingPointAndCutToTheRoom) {
    struct Case {
        const char* name;
        CVector2d rate;
        uint32_t count;
        float accumulated;
    };
    // A rate of 1e30 asks for far more than an integer can count, so the number is cut to the 500
    // free places before it is converted. The rates that yield no number give no particle and keep
    // the full 1000 ms.
    const Case cases[] = {
        {"a huge rate", CVector2d(1e30f, 1e30f), 500, 0.0f},
        {"an infinite rate", CVector2d(10, kInfinity), 500, 0.0f},
        {"a rate without a number", CVector2d(kNaN, kNaN), 0, 1000.0f},
        {"an unbounded range", CVector2d(-kInfinity, kInfinity), 0, 1000.0f},
    };
    for (const Case& c : cases) {
        CRefHolder<CPointEmitter> emitter = make<CPointEmitter>();
        emitter->setPPSRange(c.rate);
        EXPECT_TRUE(emitter->run(1000)) << c.name;
        EXPECT_EQ(particles.size(), c.count) << c.name;
        // The time spent on a huge count is worked out in floating point and may leave a tiny
        // remainder, so a small tolerance is allowed.
        EXPECT_NEAR(emitter->getAccumulatedTime(), c.accumulated, 1e-3f) << c.name;
    }
}

TEST_F(Emission, LifetimesAndTurnsOfHostileRangesSaturate) {
    struct Case {
        const char* name;
        CVector2d lifetime;
        CVector2d turn;
        uint32_t expectedLifetime;
        // The turn with whole circles taken off. 2147483647 is 5965232 times 360 plus 127, so a
        // turn held at the integer limit looks like one of 127 degrees.
        int32_t expectedDegrees;
    };
    // Conversion to an integer stops at the limits of the type: a lifetime of -5 becomes 0 and
    // 1e20 becomes the largest value, while a value that is not a number becomes 0.
    const Case cases[] = {
        {"plain", CVector2d(1500, 1500), CVector2d(30, 30), 1500, 30},
        {"a negative lifetime", CVector2d(-5, -5), CVector2d(0, 0), 0, 0},
        {"a huge lifetime and turn", CVector2d(1e20f, 1e20f), CVector2d(1e20f, 1e20f), UINT32_MAX, 127},
        {"a huge negative turn", CVector2d(1000, 1000), CVector2d(-1e20f, -1e20f), 1000, -128},
        {"values without a number", CVector2d(kNaN, kNaN), CVector2d(kNaN, kNaN), 0, 0},
    };
    for (const Case& c : cases) {
        CRefHolder<CPointEmitter> emitter = make<CPointEmitter>();
        emitter->setLifeTimeRange(c.lifetime);
        // A known start velocity of (10, 0) makes the turn readable from the result.
        emitter->setVelocityXRange(CVector2d(10, 10));
        emitter->setVelocityRotationAngleRange(c.turn);
        ASSERT_NE(bornOf(emitter.get()), nullptr) << c.name;
        EXPECT_EQ(particles[0].lifetime, c.expectedLifetime) << c.name;
        // INT32_MAX degrees is 127 more than a whole number of turns, INT32_MIN 128 fewer.
        const CVector2d turned = tov::core::rotateDegrees(CVector2d(10, 0), c.expectedDegrees);
        // Equality can be exact because the expected vector comes from the engine's own rotation.
        EXPECT_EQ(particles[0].vx, turned.x) << c.name;
        EXPECT_EQ(particles[0].vy, turned.y) << c.name;
    }
}

TEST_F(Emission, ThePointEmitterDrawsAWholeDegreeOnlyForARadius) {
    const CVector2d origin(5, -7);
    for (float radius : {0.0f, 10.0f}) {
        CRefHolder<CPointEmitter> emitter = make<CPointEmitter>();
        emitter->setEmissionPoint(origin);
        emitter->setRadiusRange(CVector2d(radius, radius));
        // Copied after the emitter is set up and before it runs. A copy taken after the run would
        // already be past the draws it has to repeat.
        CRefHolder<CRandom> expected = oracle();
        emitter->run(300);
        ASSERT_EQ(particles.size(), 3u) << radius;
        for (const SParticle& p : particles) {
            CVector2d offset;
            if (radius > 0) {
                // The angle is a whole degree from 0 to 359 and is drawn before the lifetime. With
                // a radius of 0 it must not be drawn at all, or every later value would come from
                // the wrong draw.
                const int32_t degrees = static_cast<int32_t>(expected->nextMwc() % 360u);
                offset = CVector2d(radius * tov::core::cosDegrees(degrees),
                                   radius * tov::core::sinDegrees(degrees));
                EXPECT_NEAR(std::hypot(p.x - origin.x, p.y - origin.y), radius, 1e-4f);
            }
            // Lifetimes come from the default range of 2000 to 3000 ms and lose their fraction.
            EXPECT_EQ(p.lifetime, tov::core::truncateToUnsigned(expected->range(2000, 3000))) << radius;
            EXPECT_EQ(p.x, origin.x + offset.x) << radius;
            EXPECT_EQ(p.y, origin.y + offset.y) << radius;
        }
        // If both generators give the same next number, the emitter has used exactly as many draws
        // as the replay.
        EXPECT_EQ(random()->nextMwc(), expected->nextMwc()) << radius << ": no draw more or less";
    }
}

TEST_F(Emission, TheDrawnVelocityTurnsByWholeDegrees) {
    // At 45 degrees sine and cosine are equal, so one value of about 7.07 serves both components.
    const float half = 10.0f * tov::core::cosDegrees(45);
    struct Case {
        const char* name;
        CVector2d turn;
        float vx, vy;
    };
    // The vector (10, 0) is turned. The expected x of a quarter turn is computed and not written
    // as 0, because the cosine of 90 degrees may come out slightly off in floating point.
    const Case cases[] = {
        {"no turn", CVector2d(0, 0), 10, 0},
        {"a quarter turn", CVector2d(90, 90), 10 * tov::core::cosDegrees(90), 10},
        {"44.5 rounds to 45", CVector2d(44.5f, 44.5f), half, half},
        {"44.49 rounds to 44", CVector2d(44.49f, 44.49f), 10 * tov::core::cosDegrees(44),
         10 * tov::core::sinDegrees(44)},
        {"backwards", CVector2d(-90, -90), 10 * tov::core::cosDegrees(-90), -10},
    };
    for (const Case& c : cases) {
        CRefHolder<CPointEmitter> emitter = make<CPointEmitter>();
        emitter->setVelocityXRange(CVector2d(10, 10));
        emitter->setVelocityRotationAngleRange(c.turn);
        ASSERT_NE(bornOf(emitter.get()), nullptr) << c.name;
        EXPECT_EQ(particles[0].vx, c.vx) << c.name;
        EXPECT_EQ(particles[0].vy, c.vy) << c.name;
    }
    // Bounds that small error, so the computed expectation above cannot hide a wrong cosine.
    EXPECT_NEAR(10 * tov::core::cosDegrees(90), 0.0f, 1e-5f);
}

// With ranges whose ends match nothing is drawn but the lifetime, and each field is its range.
TEST_F(Emission, ANewbornTakesEachRangeAndReachesTheEndColourAtDeath) {
    CRefHolder<CPointEmitter> emitter = make<CPointEmitter>();
    emitter->setEmissionPoint(CVector2d(1, 2));
    // Two seconds of life: the rates of scale and colour below are changes per second, so each is
    // the whole change divided by 2.
    emitter->setLifeTimeRange(CVector2d(2000, 2000));
    emitter->setVelocityXRange(CVector2d(3, 3));
    emitter->setVelocityYRange(CVector2d(-4, -4));
    emitter->setAccelXRange(CVector2d(5, 5));
    emitter->setAccelYRange(CVector2d(6, 6));
    emitter->setAngleRange(CVector2d(30, 30));
    emitter->setAngVelocityRange(CVector2d(-45, -45));
    emitter->setColorStart(tov::video::CColor(0xFFFF0000u));
    emitter->setColorEnd(tov::video::CColor(0x000000FFu));
    emitter->setScaleRange(CVector2d(2, 0.5f));
    emitter->setScaleVariation(1.0f);
    ASSERT_NE(bornOf(emitter.get()), nullptr);
    const SParticle& p = particles[0];
    EXPECT_EQ(p.age, 0u);
    EXPECT_EQ(p.lifetime, 2000u);
    EXPECT_EQ(CVector2d(p.x, p.y), CVector2d(1, 2));
    EXPECT_EQ(CVector2d(p.vx, p.vy), CVector2d(3, -4));
    EXPECT_EQ(CVector2d(p.ax, p.ay), CVector2d(5, 6));
    EXPECT_EQ(p.angle, 30.0f);
    EXPECT_EQ(p.angularVelocity, -45.0f);
    EXPECT_EQ(p.angularAcceleration, 0.0f);
    EXPECT_EQ(p.scale, 2.0f) << "the point emitter does not spread the start scale";
    EXPECT_EQ(p.startScale, 2.0f);
    EXPECT_EQ(p.growTime, 0.0f);
    // From 2 to 0.5 is a change of -1.5, over two seconds -0.75 per second.
    EXPECT_EQ(p.scaleRate, -0.75f);
    const tov::video::CColorF end(tov::video::CColor(0x000000FFu));
    // Going on from the birth colour at its rate for the full two seconds must arrive at the end
    // colour.
    const tov::video::CColorF atDeath = p.color + p.colorRate * 2.0f;
    EXPECT_EQ(p.color.r, 1.0f);
    EXPECT_EQ(p.color.a, 1.0f);
    EXPECT_NEAR(atDeath.r, end.r, 1e-6f);
    EXPECT_NEAR(atDeath.b, end.b, 1e-6f);
    EXPECT_NEAR(atDeath.a, end.a, 1e-6f);
}

TEST_F(Emission, TheGrowInPhaseMustEndBeforeTheParticleDoes) {
    struct Case {
        const char* name;
        float lifetime;
        CVector2d grow;
        float growTime;
        float scaleRate;
    };
    // Growing in counts only when it is shorter than the life. At 501 ms it leaves 1 ms for the
    // change from 1 to 3, hence 2 / 0.001 per second. At 400 or 500 ms it is dropped, and the
    // change takes the whole life, for example 2 / 0.4 = 5.
    const Case cases[] = {
        {"longer than the life", 400, CVector2d(500, 500), 0, 2.0f / 0.4f},
        {"as long as the life", 500, CVector2d(500, 500), 0, 2.0f / 0.5f},
        {"one ms short of it", 501, CVector2d(500, 500), 500, 2.0f / 0.001f},
        {"negative", 1000, CVector2d(-5, -5), 0, 2.0f},
        {"without a number", 1000, CVector2d(kNaN, kNaN), 0, 2.0f},
    };
    for (const Case& c : cases) {
        CRefHolder<CPointEmitter> emitter = make<CPointEmitter>();
        emitter->setLifeTimeRange(CVector2d(c.lifetime, c.lifetime));
        emitter->setScaleRange(CVector2d(1, 3));
        emitter->setStartScaleTimeRange(c.grow);
        ASSERT_NE(bornOf(emitter.get()), nullptr) << c.name;
        EXPECT_EQ(particles[0].growTime, c.growTime) << c.name;
        EXPECT_EQ(particles[0].growRemaining, c.growTime) << c.name;
        // The tolerance grows with the value: 2000 per second may differ by 0.02.
        EXPECT_NEAR(particles[0].scaleRate, c.scaleRate, c.scaleRate * 1e-5f) << c.name;
        EXPECT_EQ(particles[0].scale, 1.0f) << c.name;
    }
}

// The generator's copy replays the bands, offsets, lifetimes and spread start scales drawn.
TEST_F(Emission, RectangleBandsCoverTheFrameBetweenTheInnerAndOuterRectangles) {
    CRefHolder<CRectangleEmitter> emitter = make<CRectangleEmitter>();
    // The ranges give half the inner and outer size: the inner rectangle reaches 10 to each side
    // and 5 up and down, the outer one 20 and 15.
    emitter->setXRange(CVector2d(10, 20));
    emitter->setYRange(CVector2d(5, 15));
    // One particle per millisecond, so 400 ms give 400, enough to fill the four bands and still
    // below the storage's 500.
    emitter->setPPSRange(CVector2d(1000, 1000));
    emitter->setScaleVariation(0.25f);
    CRefHolder<CRandom> expected = oracle();
    emitter->run(400);
    ASSERT_EQ(particles.size(), 400u);
    uint32_t seen[4] = {};
    for (uint32_t i = 0; i < particles.size(); ++i) {
        const SParticle& p = particles[i];
        // The two lowest bits choose one of four bands with equal chance, and this is the first
        // draw for each particle.
        const uint32_t band = expected->nextMwc() & 3u;
        ++seen[band];
        float x = 0;
        float y = 0;
        switch (band) {
        case 0:
            // x is drawn before y, in statements of their own, so the order of the two draws is
            // fixed.
            x = expected->range(-20, 20);
            y = expected->range(5, 15);
            EXPECT_TRUE(x >= -20 && x <= 20 && y >= 5 && y <= 15) << i;
            break;
        case 1:
            x = expected->range(10, 20);
            y = expected->range(-15, 15);
            EXPECT_TRUE(x >= 10 && x <= 20 && y >= -15 && y <= 15) << i;
            break;
        case 2:
            x = expected->range(-20, 20);
            // The ends run from the inner edge to the outer one. Swapping them would cover the
            // same band but turn the same draw into another value.
            y = expected->range(-5, -15);
            EXPECT_TRUE(x >= -20 && x <= 20 && y >= -15 && y <= -5) << i;
            break;
        default:
            x = expected->range(-10, -20);
            y = expected->range(-15, 15);
            EXPECT_TRUE(x >= -20 && x <= -10 && y >= -15 && y <= 15) << i;
            break;
        }
        EXPECT_EQ(p.x, x) << i;
        EXPECT_EQ(p.y, y) << i;
        EXPECT_EQ(p.lifetime, tov::core::truncateToUnsigned(expected->range(2000, 3000))) << i;
        // The spread of 0.25 around a scale of 1 gives 0.75 to 1.25; it is the last draw for a
        // particle.
        EXPECT_EQ(p.startScale, expected->range(0.75f, 1.25f)) << i;
    }
    for (uint32_t band = 0; band < 4; ++band) {
        // Each band should get about 100 of the 400, so 50 is a wide margin that still exposes a
        // neglected band.
        EXPECT_GT(seen[band], 50u) << "band " << band;
    }
    EXPECT_EQ(random()->nextMwc(), expected->nextMwc());

    // Without a frame every particle is born at the emission point.
    CRefHolder<CRectangleEmitter> plain = make<CRectangleEmitter>();
    plain->setEmissionPoint(CVector2d(7, 8));
    plain->run(300);
    ASSERT_EQ(particles.size(), 3u);
    for (const SParticle& p : particles) {
        EXPECT_EQ(CVector2d(p.x, p.y), CVector2d(7, 8));
    }
}

} // namespace
