/*
 * Exercises the vector, rectangle, matrix, degree-table and scalar helpers against fixed expected
 * values. Many tests hold a local table of cases and run one loop over it, streaming the case name
 * or input so that a failure tells which row broke. The matrix tests build their inputs from
 * shared sixteen-element arrays and follow two things at once: the elements, and a flag saying the
 * matrix is known to be the identity. That flag is set, copied, dropped by element writes and set
 * again by testIdentity, and multiply passes it on. Zero tolerance is used where the inputs are
 * exact in binary.
 */
#include "engine/core/MathTypes.h"

#include "engine/core/Strings.h"
#include "tests/support/MathPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

using tov::core::CMatrix44;
using tov::core::CPoint2d;
using tov::core::CRect;
using tov::core::CSize;
using tov::core::CString;
using tov::core::CStringW;
using tov::core::CVector2d;
using tov::core::CVector3d;

namespace {

// A NaN makes == and every ordered comparison false, so each function needs a defined result for
// it. The cases below pin these: 0 from roundToInt, the low end from clamp, false from
// testIdentity.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fills the matrix through the writable operator[], which drops the identity flag. Even
// fromElements(kIdentity) is therefore a matrix not yet known to be the identity, and several
// tests depend on that.
CMatrix44 fromElements(const float (&elements)[16]) {
    CMatrix44 m(0);
    for (uint32_t i = 0; i < 16; ++i) {
        m[i] = elements[i];
    }
    return m;
}

// Taking the matrix as const reads it without the writable operator[], so a flag checked
// afterwards is still as it was. With tolerance 0 the values must be equal, though 0 and -0 count
// as the same.
void expectElements(const CMatrix44& m, const float (&expected)[16], float tolerance) {
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(m[i], expected[i], tolerance) << "element " << i;
    }
}

// Compares elements only. Two matrices with different identity flags pass, so tests that care
// about the flag check it separately.
void expectSameElements(const CMatrix44& m, const CMatrix44& expected) {
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], expected[i]) << "element " << i;
    }
}

// Four elements per row, with the diagonal at 0, 5, 10 and 15 and the translation at 12, 13 and
// 14.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kZero[16] = {};
// A shear-and-scale with a translation; every entry of its inverse is exact in binary.
const float kAffine[16] = {2, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 3, -8, 1, 1};
// Element 4 * r + c moves to 4 * c + r, so the translation 3, -8, 1 goes from 12, 13, 14 to 3, 7,
// 11.
const float kAffineTransposed[16] = {2, 0, 0, 3, 1, 4, 0, -8, 0, 0, 0.5f, 1, 0, 0, 0, 1};
// The last row is the negated translation put through the inverted 3x3 part: x = -(3 * 0.5) =
// -1.5, y = -(3 * -0.125 + -8 * 0.25) = 2.375, z = -(1 * 2) = -2.
const float kAffineInverse[16] = {0.5f, -0.125f, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -1.5f, 2.375f, -2, 1};
const float kAffineInverseTransposed[16] = {0.5f, 0, 0, -1.5f, -0.125f, 0.25f, 0, 2.375f,
                                            0,    0, 2, -2,    0,       0,     0, 1};
// Row 2 is twice row 0: the determinant is 0.
const float kSingular[16] = {1, 2, 3, 4, 0, 1, 0, 0, 2, 4, 6, 8, 0, 0, 0, 1};
// All entries differ, so an element read from or written to the wrong index shows up as a wrong
// value.
const float kCounting[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

} // namespace

TEST(Vector3d, EqualityAllowsOneMillionthPerComponent) {
    struct Case {
        const char* name;
        CVector3d a;
        CVector3d b;
        bool equal;
    };
    // Near 1 a float moves in steps of about 1.2e-7, so 1.0000005f is stored as roughly 1.00000048
    // and lies within 1e-6 of 1, while 1.00001f is ten times too far away.
    const Case cases[] = {
        {"same", {1, 2, 3}, {1, 2, 3}, true},
        {"x within 1e-6", {1, 2, 3}, {1.0000005f, 2, 3}, true},
        {"x beyond 1e-6", {1, 2, 3}, {1.00001f, 2, 3}, false},
        {"x below within 1e-6", {1, 2, 3}, {0.9999995f, 2, 3}, true},
        {"y beyond 1e-6", {1, 2, 3}, {1, 2.00001f, 3}, false},
        {"z beyond 1e-6", {1, 2, 3}, {1, 2, 2.99999f}, false},
        {"zero against tiny", {0, 0, 0}, {0, 0, 0.0000005f}, true},
        {"NaN never equal", {kNaN, 0, 0}, {kNaN, 0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        // The swapped comparison keeps the tolerance symmetric, and the next line keeps != the
        // exact opposite of ==, also for NaN, where != must be true.
        EXPECT_EQ(c.b == c.a, c.equal) << c.name << " (swapped)";
        EXPECT_EQ(c.a != c.b, !c.equal) << c.name;
    }
}

TEST(Vector3d, EqualsTakesItsToleranceInclusive) {
    const CVector3d a(1, 2, 3);
    // The differences are exactly 0.5 in binary, so this passes only if the limit itself counts as
    // equal. In the next check z is off by 0.75, and a tolerance of 0 demands identical
    // components.
    EXPECT_TRUE(a.equals(CVector3d(1.5f, 2, 2.5f), 0.5f));
    EXPECT_FALSE(a.equals(CVector3d(1.5f, 2, 2.25f), 0.5f));
    EXPECT_FALSE(a.equals(CVector3d(1.0000005f, 2, 3), 0.0f));
}

TEST(Vector2d, EqualityIsExact) {
    EXPECT_TRUE(CVector2d(1, 2) == CVector2d(1, 2));
    // Unlike CVector3d, the two-dimensional == has no tolerance; 2.0000002f is just one float step
    // above 2 and already differs. EXPECT_EQ is therefore stricter on CVector2d than on CVector3d
    // throughout these tests.
    EXPECT_FALSE(CVector2d(1, 2) == CVector2d(1.0000005f, 2));
    EXPECT_FALSE(CVector2d(1, 2) == CVector2d(1, 2.0000002f));
}

TEST(Vectors, ArithmeticIsComponentWise) {
    const CVector3d a(1, 2, 3);
    const CVector3d b(0.5f, -4, 10);
    EXPECT_EQ(a + b, CVector3d(1.5f, -2, 13));
    EXPECT_EQ(a - b, CVector3d(0.5f, 6, -7));
    EXPECT_EQ(a * -2.0f, CVector3d(-2, -4, -6));
    CVector3d sum = a;
    // The address check requires += to return the left operand itself and not a copy, so that
    // chained additions keep changing the same vector.
    CVector3d& result = (sum += b);
    EXPECT_EQ(&result, &sum);
    EXPECT_EQ(sum, CVector3d(1.5f, -2, 13));
    EXPECT_EQ(CVector3d::fromVector2d(CVector2d(7, -8)), CVector3d(7, -8, 0));
    EXPECT_EQ(CVector3d(), CVector3d(0, 0, 0));

    EXPECT_EQ(CVector2d(1, 2) + CVector2d(3, -5), CVector2d(4, -3));
    EXPECT_EQ(CVector2d(1, 2) - CVector2d(3, -5), CVector2d(-2, 7));
    EXPECT_EQ(CVector2d(1, 2) * 1.5f, CVector2d(1.5f, 3));
    EXPECT_EQ(CVector2d(), CVector2d(0, 0));
}

TEST(Vector3d, LessThanNeedsEveryComponentStrictlyLess) {
    struct Case {
        const char* name;
        CVector3d a;
        CVector3d b;
        bool less;
    };
    // The comparison ignores the tolerance of ==. For (0, 0, 0) and a vector with 0.0000005 in
    // each component, both a == b and a < b hold, so neither result may be taken to exclude the
    // other.
    const Case cases[] = {
        {"all smaller", {0, 0, 0}, {1, 1, 1}, true},
        {"all larger", {1, 1, 1}, {0, 0, 0}, false},
        {"equal", {1, 2, 3}, {1, 2, 3}, false},
        {"one component equal", {0, 0, 0}, {1, 1, 0}, false},
        {"one component larger", {0, 0, 0}, {1, -1, 0}, false},
        {"within tolerance yet smaller", {0, 0, 0}, {0.0000005f, 0.0000005f, 0.0000005f}, true},
        {"unordered x", {kNaN, 0, 0}, {1, 1, 1}, false},
        {"unordered z of the other", {0, 0, 0}, {1, 1, kNaN}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less) << c.name;
    }
    // Not a total order: neither of two crossing vectors is less than the other.
    const CVector3d p(0, 0, 0);
    // This makes < unfit as an ordering for std::sort or std::map, which need incomparability to
    // be transitive. Here p and q are incomparable, and so are q and (1, 1, 1), yet p is less than
    // (1, 1, 1).
    const CVector3d q(1, -1, 0);
    EXPECT_FALSE(p < q);
    EXPECT_FALSE(q < p);
}

TEST(Scalars, RoundToIntRoundsHalvesUpwardsAndClamps) {
    struct Case {
        float x;
        int32_t expected;
    };
    // The in-range results match floor(x + 0.5): -2.5 + 0.5 is -2 and stays there, while -0.51 +
    // 0.5 is -0.01 and goes down to -1. Casting a float outside the int32_t range is undefined in
    // C++, so the limits must be applied before the cast. INT32_MAX has no float of its own and
    // becomes 2^31 when converted, so 2147483648.0f has to count as too large already.
    const Case cases[] = {
        {2.5f, 3},
        {-2.5f, -2},
        {-0.5f, 0},
        {-1.5f, -1},
        {0.49f, 0},
        {-0.51f, -1},
        {7.0f, 7},
        {2147483520.0f, 2147483520}, // the largest float below 2^31
        {2147483648.0f, INT32_MAX},
        {1e20f, INT32_MAX},
        {-2147483648.0f, INT32_MIN},
        {-1e20f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {-std::numeric_limits<float>::infinity(), INT32_MIN},
        {kNaN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tov::core::roundToInt(c.x), c.expected) << "x = " << c.x;
    }
}

TEST(Scalars, RoundToNearestAndTruncate) {
    struct Case {
        float x;
        float nearest;
        int32_t truncated;
    };
    // Rounding sends halves upwards but truncation drops the fraction towards zero, so the two
    // part on either side of it: 2.5 gives 3 and 2, and -1.7 gives -2 and -1.
    const Case cases[] = {
        {2.5f, 3.0f, 2},  {-2.5f, -2.0f, -2}, {-0.5f, 0.0f, 0},
        {1.49f, 1.0f, 1}, {-1.7f, -2.0f, -1}, {0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tov::core::roundToNearest(c.x), c.nearest) << "x = " << c.x;
        EXPECT_EQ(tov::core::truncateToInt(c.x), c.truncated) << "x = " << c.x;
    }
    // Truncation saturates like roundToInt; 3e9 is above 2^31 - 1, about 2.147e9, and would be
    // undefined in a plain cast.
    EXPECT_EQ(tov::core::truncateToInt(3e9f), INT32_MAX);
    EXPECT_EQ(tov::core::truncateToInt(-3e9f), INT32_MIN);
}

TEST(Scalars, TruncateToUnsignedSaturatesAtBothEnds) {
    struct Case {
        float x;
        uint32_t expected;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    // Negative input ends at 0 whatever its size, and does not wrap round to a large unsigned
    // value. Floats just below 2^32 are 256 apart, so the one after 4294967040 is 2^32 itself, the
    // first that must saturate.
    const Case cases[] = {
        {2999.9f, 2999u},
        {0.0f, 0u},
        {-0.5f, 0u},
        {-3e9f, 0u},
        {4294967040.0f, 4294967040u}, // the largest float below 2^32
        {4294967296.0f, UINT32_MAX},
        {1e20f, UINT32_MAX},
        {infinity, UINT32_MAX},
        {-infinity, 0u},
        {std::numeric_limits<float>::quiet_NaN(), 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tov::core::truncateToUnsigned(c.x), c.expected) << "x = " << c.x;
    }
}

// The library's sine of the degree count reduced into 0..359 is the oracle.
TEST(DegreeTable, SinesAndCosinesOfAnyWholeDegreeCount) {
    // The list holds the quarter turns, counts beyond one turn on both sides, and both ends of
    // int32_t, where adding 90 or negating in 32 bits would overflow.
    const int32_t degrees[] = {0,   1,   30,  45, 90,  180,  270,       359,
                               360, 450, 719, -1, -90, -361, INT32_MAX, INT32_MIN};
    const auto tableSine = [](int64_t d) {
        // The remainder keeps the sign of d in C++, so a full turn is added and the remainder
        // taken again: -90 becomes 270, and -361 becomes -1 and then 359. The 64-bit parameter
        // lets the cosine check add 90 to INT32_MAX.
        const int64_t reduced = ((d % 360) + 360) % 360;
        return static_cast<float>(std::sin(static_cast<double>(reduced) * tov::core::DEGTORAD64));
    };
    for (int32_t d : degrees) {
        EXPECT_EQ(tov::core::sinDegrees(d), tableSine(d)) << d;
        // The cosine must be the sine entry 90 degrees further on, bit for bit. For 90 degrees
        // that is the computed sine of 180, a tiny number and not exactly 0.
        EXPECT_EQ(tov::core::cosDegrees(d), tableSine(static_cast<int64_t>(d) + 90)) << d;
    }
    // A positive angle turns +x towards +y. The x result carries the small residue of the cosine
    // of 90 degrees and gets a tolerance, while y is 10 * 1 and exact.
    const CVector2d turned = tov::core::rotateDegrees(CVector2d(10.0f, 0.0f), 90);
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    EXPECT_EQ(turned.y, 10.0f);
    // -450 reduces to 270, where the sine is -1 and the cosine about 0: x = 3 * 0 - 4 * -1 = 4 and
    // y = 3 * -1 + 4 * 0 = -3.
    const CVector2d back = tov::core::rotateDegrees(CVector2d(3.0f, 4.0f), -450);
    EXPECT_NEAR(back.x, 4.0f, 1e-5f);
    EXPECT_NEAR(back.y, -3.0f, 1e-5f);
}

TEST(Scalars, SquareRootIsTheDoubleRootRounded) {
    EXPECT_EQ(tov::core::squareRoot(4.0f), 2.0f);
    EXPECT_EQ(tov::core::squareRoot(0.0f), 0.0f);
    EXPECT_EQ(tov::core::squareRoot(2.0f), static_cast<float>(std::sqrt(2.0)));
    // A negative input yields NaN and no clamped 0, so callers that may pass one have to check.
    // NaN is unequal to itself, which is why EXPECT_EQ cannot be used here.
    EXPECT_TRUE(std::isnan(tov::core::squareRoot(-1.0f)));
}

TEST(Scalars, MinAndMax) {
    struct Case {
        int32_t a;
        int32_t b;
        int32_t min;
        int32_t max;
    };
    // The extreme values rule out choosing by the sign of a difference: 0 - INT32_MIN does not fit
    // an int32_t.
    const Case cases[] = {
        {-3, 2, -3, 2},
        {5, 5, 5, 5},
        {2, -3, -3, 2},
        {0, 1366, 0, 1366},
        {768, 0, 0, 768},
        {-1, -1000000, -1000000, -1},
        {INT32_MAX, 0, 0, INT32_MAX},
        {INT32_MIN, 0, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tov::core::min(c.a, c.b), c.min) << "min(" << c.a << ", " << c.b << ")";
        EXPECT_EQ(tov::core::max(c.a, c.b), c.max) << "max(" << c.a << ", " << c.b << ")";
    }
}

TEST(Scalars, ClampHoldsTheValueInsideTheRange) {
    struct Case {
        float value;
        float low;
        float high;
        float expected;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    // The results fit raising the value to the low end first and lowering it to the high end last.
    // For 20 in the range 10 to 5 the first step keeps 20 and the second gives 5; NaN fails the
    // first comparison and becomes the low end, 2. Swapping the steps would change the inverted
    // cases.
    const Case cases[] = {
        {50.0f, 0.0f, 100.0f, 50.0f},
        {150.0f, 0.0f, 100.0f, 100.0f},
        {-0.5f, 0.0f, 100.0f, 0.0f},
        {100.0f, 0.0f, 100.0f, 100.0f},
        {infinity, -1.0f, 1.0f, 1.0f},
        {-infinity, -1.0f, 1.0f, -1.0f},
        {kNaN, 2.0f, 3.0f, 2.0f},
        // An inverted range gives its upper end, whatever the value.
        {0.0f, 10.0f, 5.0f, 5.0f},
        {20.0f, 10.0f, 5.0f, 5.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tov::core::clamp(c.value, c.low, c.high), c.expected)
            << "clamp(" << c.value << ", " << c.low << ", " << c.high << ")";
    }
}

TEST(Scalars, AngleConstants) {
    // These are exact comparisons, so being one float step off fails. RADTODEG cannot be replaced
    // by narrowing RADTODEG64, for instance: that gives the neighbouring float, about 57.29578.
    EXPECT_EQ(tov::core::INV_PI, 0.31830987f);
    EXPECT_EQ(tov::core::HALF_PI, 1.5707964f);
    EXPECT_EQ(tov::core::INV_PI64, 0.3183098861837907);
    EXPECT_EQ(tov::core::DEGTORAD, 0.017453292f);
    EXPECT_EQ(tov::core::RADTODEG, 57.295776f);
    EXPECT_EQ(tov::core::DEGTORAD64, 0.017453292519943295);
    EXPECT_EQ(tov::core::RADTODEG64, 57.29577951308232);
}

TEST(Rect, ConstructorsFromCornersAndFromPositionAndSize) {
    const CRect<int32_t> corners(1, 2, 30, 40);
    EXPECT_EQ(corners.x1, 1);
    EXPECT_EQ(corners.y1, 2);
    EXPECT_EQ(corners.x2, 30);
    EXPECT_EQ(corners.y2, 40);

    // The size is added to the position to get the second corner, so x2 = 10 + 30 = 40 and y2 =
    // -20 + 40 = 20; x2 and y2 are coordinates, not extents.
    const CRect<int32_t> placed(CPoint2d(10, -20), CSize(30, 40));
    EXPECT_EQ(placed.x1, 10);
    EXPECT_EQ(placed.y1, -20);
    EXPECT_EQ(placed.x2, 40);
    EXPECT_EQ(placed.y2, 20);

    const CRect<float> floats(CPoint2d(1, 2), CSize(3, 4));
    EXPECT_EQ(floats.x2, 4.0f);
    EXPECT_EQ(floats.y2, 6.0f);
    const CRect<float> empty;
    EXPECT_EQ(empty.x1 + empty.y1 + empty.x2 + empty.y2, 0.0f);
    EXPECT_EQ(CPoint2d().x + CPoint2d().y + CSize().width + CSize().height, 0);
}

TEST(Matrix, ConstructorKinds) {
    const CMatrix44 affine = fromElements(kAffine);
    const CMatrix44 singular = fromElements(kSingular);
    struct Case {
        const char* name;
        int32_t kind;
        const CMatrix44* other; // null: the kind alone
        const float (&expected)[16];
        bool knownIdentity;
    };
    // Without a source, kinds 0 and 1 give zeros and the other listed kinds the flagged identity.
    // With one, 1 copies, 3 transposes, 4 inverts and 5 inverts and transposes, while 0 and 2
    // ignore it. A source that cannot be inverted gives zeros with the flag off, so callers can
    // tell that result from a real inverse.
    const Case cases[] = {
        {"0 alone", 0, nullptr, kZero, false},
        {"1 alone", 1, nullptr, kZero, false},
        {"2 alone", 2, nullptr, kIdentity, true},
        {"3 alone", 3, nullptr, kIdentity, true},
        {"4 alone", 4, nullptr, kIdentity, true},
        {"5 alone", 5, nullptr, kIdentity, true},
        {"-1 alone", -1, nullptr, kIdentity, true},
        {"0 with other", 0, &affine, kZero, false},
        {"1 copies", 1, &affine, kAffine, false},
        {"2 with other", 2, &affine, kIdentity, true},
        {"3 transposes", 3, &affine, kAffineTransposed, false},
        {"4 inverts", 4, &affine, kAffineInverse, false},
        {"5 transposes the inverse", 5, &affine, kAffineInverseTransposed, false},
        {"4 of a singular matrix", 4, &singular, kZero, false},
        {"5 of a singular matrix", 5, &singular, kZero, false},
        {"1 copies the flag", 1, &tov::core::getIdentityMatrix(), kIdentity, true},
        {"3 carries the flag", 3, &tov::core::getIdentityMatrix(), kIdentity, true},
        {"4 carries the flag", 4, &tov::core::getIdentityMatrix(), kIdentity, true},
    };
    for (const Case& c : cases) {
        // Failures inside expectElements report the helper's own line, the same for all cases; the
        // trace adds which case was running.
        SCOPED_TRACE(c.name);
        const CMatrix44 m = c.other ? CMatrix44(c.kind, *c.other) : CMatrix44(c.kind);
        expectElements(m, c.expected, 0.0f);
        EXPECT_EQ(m.isKnownIdentity(), c.knownIdentity);
    }
}

TEST(Matrix, WritingAnElementForgetsTheIdentity) {
    CMatrix44 m(2);
    ASSERT_TRUE(m.isKnownIdentity());
    // The reference handed out by operator[] can be given a value the matrix does not see, so the
    // flag has to go at the moment of access. Writing 0 back restores the elements, and
    // testIdentity finds the identity again by comparing them.
    m[12] = 5.0f;
    EXPECT_FALSE(m.isKnownIdentity());
    EXPECT_FALSE(m.testIdentity());
    m[12] = 0.0f;
    EXPECT_TRUE(m.testIdentity());
}

TEST(Matrix, TestIdentityAllowsOneMillionthAndRemembersTrue) {
    struct Case {
        const char* name;
        uint32_t element;
        float value;
        bool identity;
    };
    // The limit is inclusive and applies to each element: 1e-6 off the diagonal passes, 2e-6 does
    // not. NaN must fail in both places, which a check written as "difference greater than the
    // limit" would miss.
    const Case cases[] = {
        {"exact", 0, 1.0f, true},
        {"diagonal 1.0000005", 5, 1.0000005f, true},
        {"diagonal 1.00001", 10, 1.00001f, false},
        {"diagonal 0.9999995", 15, 0.9999995f, true},
        {"off-diagonal 1e-6", 1, 1e-6f, true},
        {"off-diagonal -1e-6", 4, -1e-6f, true},
        {"off-diagonal 2e-6", 14, 2e-6f, false},
        {"NaN on the diagonal", 0, kNaN, false},
        {"NaN off the diagonal", 7, kNaN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMatrix44 m = fromElements(kIdentity);
        m[c.element] = c.value;
        ASSERT_FALSE(m.isKnownIdentity());
        EXPECT_EQ(m.testIdentity(), c.identity);
        // A positive test sets the flag and a negative one leaves it off, so the answer is
        // remembered only when it is true.
        EXPECT_EQ(m.isKnownIdentity(), c.identity);
    }
    // Every diagonal element at 1.0000005 at once.
    CMatrix44 all = fromElements(kIdentity);
    // Steps of 5 visit the diagonal: 0, 5, 10 and 15. The four errors of about 4.8e-7 add up to
    // 1.9e-6, so a test on their sum would fail here although each element passes.
    for (uint32_t i = 0; i < 16; i += 5) {
        all[i] = 1.0000005f;
    }
    EXPECT_TRUE(all.testIdentity());
    EXPECT_TRUE(all.isKnownIdentity());
}

TEST(Matrix, MultiplyWithTheIdentityEitherSideGivesTheOther) {
    const CMatrix44 counting = fromElements(kCounting);
    CMatrix44 nearIdentity = fromElements(kIdentity);
    // The write leaves this matrix unflagged but still inside testIdentity's tolerance. Multiply
    // must then return the other operand unchanged; a computed product would turn element 0 from 1
    // into 1.0000005 and fail the exact comparison.
    nearIdentity[0] = 1.0000005f;
    const CMatrix44* identities[] = {&tov::core::getIdentityMatrix(), &nearIdentity};
    for (const CMatrix44* identity : identities) {
        CMatrix44 left(0);
        left.multiply(*identity, counting);
        expectSameElements(left, counting);
        EXPECT_FALSE(left.isKnownIdentity());
        CMatrix44 right(0);
        right.multiply(counting, *identity);
        expectSameElements(right, counting);
    }
    // The shortcut copies the flag of the operand it returns.
    CMatrix44 both(0);
    both.multiply(tov::core::getIdentityMatrix(), tov::core::getIdentityMatrix());
    EXPECT_TRUE(both.isKnownIdentity());
}

TEST(Matrix, ProductAppliesTheSecondOperandFirst) {
    // Translation by (1, 2, 3) and scaling by 2: multiply(translate, scale) scales, then translates.
    CMatrix44 translate(2);
    translate[12] = 1;
    translate[13] = 2;
    translate[14] = 3;
    CMatrix44 scale(2);
    scale[0] = scale[5] = scale[10] = 2;
    CMatrix44 product(0);
    // A point (1, 0, 0) is scaled to (2, 0, 0) and then moved to (3, 2, 3). With the operands
    // swapped the translation would be scaled too, and the last row would hold 2, 4, 6.
    product.multiply(translate, scale);
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    expectElements(product, expected, 0.0f);
    EXPECT_FALSE(product.isKnownIdentity());

    // Against applying the two matrices one after the other (both keep w = 1, so they compose).
    const CMatrix44 a = fromElements(kAffine);
    // The counting matrix with its fourth column set to 0, 0, 0, 1. applyToPoint passes on only x,
    // y and z, so a w other than 1 would be lost between the two steps and the routes would
    // disagree.
    const float countingAffine[16] = {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15, 1};
    const CMatrix44 b = fromElements(countingAffine);
    CMatrix44 ab(0);
    ab.multiply(a, b);
    const CVector3d points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 8}};
    for (const CVector3d& p : points) {
        CVector3d oneStep = p;
        ab.applyToPoint(oneStep);
        CVector3d twoSteps = p;
        b.applyToPoint(twoSteps);
        a.applyToPoint(twoSteps);
        EXPECT_TRUE(oneStep.equals(twoSteps, 1e-3f)) << "point " << p.x << ", " << p.y << ", " << p.z;
    }

    // An operand may be the result itself.
    CMatrix44 inPlace = a;
    // The left operand is also the destination, so multiply must not overwrite an element that it
    // still has to read.
    inPlace.multiply(inPlace, b);
    expectSameElements(inPlace, ab);
}

TEST(Matrix, ApplyToPointUsesColumnsAndTranslation) {
    CVector3d p(1, 2, 3);
    fromElements(kCounting).applyToPoint(p);
    // Each coordinate combines a column with the point and adds the translation: x = 1 * 1 + 2 * 5
    // + 3 * 9 + 13 = 51. Elements 3, 7, 11 and 15 play no part and nothing is divided by w.
    EXPECT_EQ(p, CVector3d(1 + 10 + 27 + 13, 2 + 12 + 30 + 14, 3 + 14 + 33 + 15));

    CVector3d q(1, 2, 3);
    tov::core::getIdentityMatrix().applyToPoint(q);
    EXPECT_EQ(q, CVector3d(1, 2, 3));

    CVector3d r(1, 1, 1);
    fromElements(kAffine).applyToPoint(r);
    EXPECT_EQ(r, CVector3d(2 + 0 + 0 + 3, 1 + 4 + 0 - 8, 0.5f + 1));
}

TEST(Matrix, SingularMatrixHasNoInverse) {
    struct Case {
        const char* name;
        float elements[16];
    };
    // A matrix counts as singular when its determinant is merely small. The last case has 0.01 *
    // 0.01 * 0.001 = 1e-7 although its rows are independent, so a uniform scale by 0.004, with
    // determinant 6.4e-8, is refused as well.
    const Case cases[] = {
        {"dependent rows", {1, 2, 3, 4, 0, 1, 0, 0, 2, 4, 6, 8, 0, 0, 0, 1}},
        {"all zeros", {}},
        {"determinant 1e-7", {1e-7f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"determinant below 1e-6", {0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.001f, 0, 5, 5, 5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMatrix44 m = fromElements(c.elements);
        CMatrix44 out = fromElements(kCounting);
        // On failure the output keeps both its elements and its flag, which is why one output is
        // filled with the counting values and the other starts as the identity.
        EXPECT_FALSE(m.computeInverse(out));
        expectElements(out, kCounting, 0.0f);
        CMatrix44 identityOut(2);
        EXPECT_FALSE(m.computeInverse(identityOut));
        EXPECT_TRUE(identityOut.isKnownIdentity());
        // The two forms that return a matrix have no success result, so they report a failed
        // inversion as all zeros.
        expectElements(CMatrix44(4, m), kZero, 0.0f);
        expectElements(m.inverted(), kZero, 0.0f);
    }
}

TEST(Matrix, InverseOfARegularMatrix) {
    struct Case {
        const char* name;
        float elements[16];
    };
    // The third case, with determinant 0.001, stays above the limit that refuses 1e-7. The fourth
    // swaps x and y and has determinant -1, so the limit must be applied to the magnitude.
    const Case cases[] = {
        {"dense", {4, 7, 2, 3, 0, 5, 1, 8, 6, 1, 9, 2, 3, 4, 5, 10}},
        {"rotation and translation", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, -20, 30, 1}},
        {"small determinant above 1e-6", {0.001f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"negative determinant", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMatrix44 a = fromElements(c.elements);
        CMatrix44 inverse(0);
        ASSERT_TRUE(a.computeInverse(inverse));
        EXPECT_FALSE(inverse.isKnownIdentity());
        CMatrix44 product(0);
        // Both orders are multiplied out, and the tolerance absorbs the rounding of the inverse
        // and of the product.
        product.multiply(a, inverse);
        expectElements(product, kIdentity, 1e-5f);
        product.multiply(inverse, a);
        expectElements(product, kIdentity, 1e-5f);
        expectSameElements(a.inverted(), inverse);
    }

    CMatrix44 inPlace = fromElements(kAffine);
    // Source and destination are the same object, so the inverse has to be complete before the
    // first element is stored.
    ASSERT_TRUE(inPlace.computeInverse(inPlace));
    expectElements(inPlace, kAffineInverse, 0.0f);

    // The flag follows the source.
    CMatrix44 out(0);
    ASSERT_TRUE(tov::core::getIdentityMatrix().computeInverse(out));
    EXPECT_TRUE(out.isKnownIdentity());
    expectElements(out, kIdentity, 0.0f);
}

TEST(Matrix, Transpose) {
    const CMatrix44 counting = fromElements(kCounting);
    const CMatrix44 t = counting.getTransposed();
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            // For row 0, column 1 this compares t[1] with counting[4], so the transpose must hold
            // 5 there.
            EXPECT_EQ(t[4 * r + c], counting[4 * c + r]) << "row " << r << ", column " << c;
        }
    }
    EXPECT_FALSE(t.isKnownIdentity());
    expectSameElements(t.getTransposed(), counting);
    EXPECT_TRUE(tov::core::getIdentityMatrix().getTransposed().isKnownIdentity());
}

TEST(Matrix, CopyAndAssignCarryTheFlag) {
    const CMatrix44 counting = fromElements(kCounting);
    // The target starts flagged so that assign has to clear the flag as well. A flag left on over
    // the counting values would report them as the identity.
    CMatrix44 m(2);
    m.assign(counting);
    expectSameElements(m, counting);
    EXPECT_FALSE(m.isKnownIdentity());
    m = tov::core::getIdentityMatrix();
    EXPECT_TRUE(m.isKnownIdentity());
    m.assign(m);
    EXPECT_TRUE(m.isKnownIdentity());
    const CMatrix44 copy(m);
    EXPECT_TRUE(copy.isKnownIdentity());
    expectElements(copy, kIdentity, 0.0f);
}

TEST(Matrix, SharedIdentityIsMadeOnce) {
    const CMatrix44& first = tov::core::getIdentityMatrix();
    // Comparing addresses shows that repeated calls return one shared object, so a pointer to it
    // can be kept, as the multiply test does.
    EXPECT_EQ(&first, &tov::core::getIdentityMatrix());
    EXPECT_TRUE(first.isKnownIdentity());
    expectElements(first, kIdentity, 0.0f);
}

TEST(VectorText, ParsingSkipsEverythingButMinusAndDigits) {
    struct Case {
        const char* name;
        const char16_t* text;
        CVector3d expected;
    };
    // The reader skips ahead to a minus or a digit and parses a number from there. In ".5" the
    // point is skipped and 5 is read, but in "-.5" the minus starts the number and the result is
    // -0.5. A lone minus uses up a component as zero, so the 5 in "-;5" lands in y; its sign goes
    // unchecked, since == treats -0 and 0 alike.
    const Case cases[] = {
        {"three components", u"1;2;3", {1, 2, 3}},
        {"two components", u"1;2", {1, 2, 0}},
        {"labels and spaces", u"x=-4 y=5", {-4, 5, 0}},
        {"a leading point is skipped", u".5", {5, 0, 0}},
        {"minus before the point", u"-.5;1", {-0.5f, 1, 0}},
        {"fractions and exponents", u"1.25;2e2;-3.5E-1", {1.25f, 200, -0.35f}},
        {"plus is skipped", u"+7;+8", {7, 8, 0}},
        {"any separator", u"1, 2 3", {1, 2, 3}},
        {"runs of separators", u";;1;;;2", {1, 2, 0}},
        {"extra components ignored", u"1;2;3;4", {1, 2, 3}},
        {"a lone minus", u"-;5", {-0.0f, 5, 0}},
        {"no digits", u"abc", {0, 0, 0}},
        {"empty", u"", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVector3d::fromString(CStringW(c.text)), c.expected) << c.name;
    }
}

TEST(VectorText, TwoDimensionalParsingReadsTwoComponents) {
    struct Case {
        const char* name;
        const char16_t* text;
        CVector2d expected;
    };
    // In ".5;.25" both points are passed over as separators, which gives 5 and 25, not fractions.
    // Missing components become 0.
    const Case cases[] = {
        {"two components", u"1;2", {1, 2}},
        {"third ignored", u"10;20;30", {10, 20}},
        {"one component", u"7", {7, 0}},
        {"labels", u"x=1, y=-2", {1, -2}},
        {"a leading point is skipped", u".5;.25", {5, 25}},
        {"empty", u"", {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVector2d::fromString(CStringW(c.text)), c.expected) << c.name;
    }
}

TEST(VectorText, ComponentReaderOfBothWidths) {
    // The arrays start at 9 so that a component left unwritten would show; the text has three
    // numbers, and the fourth must come back as 0.
    float narrow[4] = {9, 9, 9, 9};
    tov::core::readFloatComponents("r=0.5 g=1 b=-2", narrow, 4);
    EXPECT_EQ(narrow[0], 0.5f);
    EXPECT_EQ(narrow[1], 1.0f);
    EXPECT_EQ(narrow[2], -2.0f);
    EXPECT_EQ(narrow[3], 0.0f);
    float wide[4] = {9, 9, 9, 9};
    tov::core::readFloatComponents(u"1;2;3;4", wide, 4);
    EXPECT_EQ(wide[3], 4.0f);
    float none[2] = {9, 9};
    // The cast selects the wide overload, which a bare nullptr could not do. Null text acts like
    // empty text and still sets all requested components to 0.
    tov::core::readFloatComponents(static_cast<const char16_t*>(nullptr), none, 2);
    EXPECT_EQ(none[0], 0.0f);
    EXPECT_EQ(none[1], 0.0f);
}

TEST(VectorText, TextJoinsFloatTextsWithSemicolons) {
    struct Case {
        CVector3d v;
        const char* text;
    };
    const Case cases[] = {
        {{1.5f, 2, 0}, "1.5;2;0"},
        {{10, 20.5f, 0}, "10;20.5;0"},
        {{-0.5f, 0.1f, 100}, "-0.5;0.1;100"},
        {{0.0000001f, -3, 2.25f}, "0;-3;2.25"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.v.toString().c_str(), c.text);
        EXPECT_TRUE(c.v.toStringW() == CStringW(CString(c.text))) << c.text;
        // Reading back leans on the tolerant == of CVector3d: 0.0000001 is written as "0" and
        // returns as 0, which is within 1e-6. The two-dimensional check below compares exactly and
        // uses values that survive the text unchanged.
        EXPECT_EQ(CVector3d::fromString(c.v.toStringW()), c.v) << c.text << " read back";
    }
    EXPECT_STREQ(CVector2d(3, -0.25f).toString().c_str(), "3;-0.25");
    EXPECT_TRUE(CVector2d(3, -0.25f).toStringW() == CStringW(u"3;-0.25"));
    EXPECT_EQ(CVector2d::fromString(CVector2d(3, -0.25f).toStringW()), CVector2d(3, -0.25f));
    const float components[4] = {1, 0.5f, -2, 0};
    EXPECT_STREQ(tov::core::formatFloatComponents(components, 4).c_str(), "1;0.5;-2;0");
}
