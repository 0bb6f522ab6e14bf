/*
 * Implements range-checked float conversions, branch-free integer min and max, text forms of
 * vectors, 4x4 matrix arithmetic and sines of whole degrees. Points act as row vectors:
 * applyToPoint weights the matrix rows by x, y and z and adds row 3, so the result of multiply(a,
 * b) applies b first and then a. The matrix methods share the identity flag: testIdentity sets it,
 * multiply skips work through it, and code that writes m_elements directly must leave the flag
 * matching the elements.
 */
#include "engine/core/MathTypes.h"

#include "engine/core/Numbers.h"
#include "engine/core/Strings.h"

#include <cmath>

namespace tov {
namespace core {

float squareRoot(float x) {
    return static_cast<float>(std::sqrt(static_cast<double>(x)));
}

float roundToNearest(float x) {
    return std::floor(x + 0.5f);
}

int32_t truncateToInt(float x) {
    // Converting a float outside the int range is undefined; the ends stand in for such values.
    if (std::isnan(x)) {
        return 0;
    }
    // The bound is 2^31 because INT32_MAX has no exact float; the next float below 2^31 is
    // 2147483520, which still converts.
    if (x >= 2147483648.0f) {
        return INT32_MAX;
    }
    // Strictly less: -2^31 is exact in float and a valid int32_t, so it goes through the cast.
    if (x < -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(x);
}

uint32_t truncateToUnsigned(float x) {
    // As for truncateToInt: a conversion outside the range would be undefined.
    if (!(x > 0.0f)) {
        // The negated comparison brings NaN here along with zero and the negatives.
        return 0;
    }
    if (x >= 4294967296.0f) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(x);
}

int32_t roundToInt(float x) {
    // Rounding stays in float, so the range and NaN checks apply to the already rounded value.
    return truncateToInt(roundToNearest(x));
}

namespace {

// All bits set when a - b is negative, else none. The difference is taken unsigned so that it
// never overflows; its top bit is the sign whenever the true difference fits in 32 bits.
uint32_t negativeDifferenceMask(int32_t a, int32_t b) {
    const uint32_t difference = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    // For 3 and 5 the difference wraps to 0xFFFFFFFE, its top bit is 1, and 0 - 1 sets all bits.
    // For 5 and 3 it is 2, the top bit is 0, and the mask is 0.
    return 0u - (difference >> 31);
}

int32_t select(uint32_t mask, int32_t whenSet, int32_t whenClear) {
    // The mask must be all ones or all zeros, so that one operand is wiped whole and the other
    // survives the OR unchanged.
    return static_cast<int32_t>((static_cast<uint32_t>(whenSet) & mask) |
                                (static_cast<uint32_t>(whenClear) & ~mask));
}

} // namespace

int32_t min(int32_t a, int32_t b) {
    return select(negativeDifferenceMask(a, b), a, b);
}

int32_t max(int32_t a, int32_t b) {
    // Same mask as in min with the operands swapped: a set mask means a < b, so b is taken.
    return select(negativeDifferenceMask(a, b), b, a);
}

namespace {

template <class Char> void readComponents(const Char* text, float* components, uint32_t count) {
    // Zeroing comes first so that both early returns leave 0 in whatever was not read.
    for (uint32_t i = 0; i < count; ++i) {
        components[i] = 0.0f;
    }
    if (!text) {
        return;
    }
    const Char* cursor = text;
    for (uint32_t i = 0; i < count; ++i) {
        // Separators are not counted, so an empty entry holds no place: "1;;3" read as three
        // components gives 1, 3, 0.
        while (*cursor != 0 && *cursor != '-' && !(*cursor >= '0' && *cursor <= '9')) {
            ++cursor;
        }
        if (*cursor == 0) {
            return;
        }
        // parseFloat consumes at least the '-' or the digit it starts on, so the loop moves on.
        cursor = parseFloat(cursor, components[i]);
    }
}

} // namespace

void readFloatComponents(const char* text, float* components, uint32_t count) {
    readComponents(text, components, count);
}

void readFloatComponents(const char16_t* text, float* components, uint32_t count) {
    readComponents(text, components, count);
}

CString formatFloatComponents(const float* components, uint32_t count) {
    CString text;
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0) {
            text += ";";
        }
        text += components[i];
    }
    return text;
}

CVector2d CVector2d::fromString(const CStringW& text) {
    // Needs no initial values: readFloatComponents fills both elements even when the text has no
    // numbers.
    float components[2];
    readFloatComponents(text.c_str(), components, 2);
    return CVector2d(components[0], components[1]);
}

CString CVector2d::toString() const {
    const float components[2] = {x, y};
    return formatFloatComponents(components, 2);
}

CStringW CVector2d::toStringW() const {
    return CStringW(toString());
}

CVector3d CVector3d::fromString(const CStringW& text) {
    float components[3];
    readFloatComponents(text.c_str(), components, 3);
    return CVector3d(components[0], components[1], components[2]);
}

CString CVector3d::toString() const {
    const float components[3] = {x, y, z};
    return formatFloatComponents(components, 3);
}

CStringW CVector3d::toStringW() const {
    return CStringW(toString());
}

bool CVector3d::equals(const CVector3d& other, float tolerance) const {
    // The bounds are inclusive, and a NaN on either side fails a comparison, so a vector with a
    // NaN component does not equal even itself.
    return other.x >= x - tolerance && other.x <= x + tolerance && other.y >= y - tolerance &&
           other.y <= y + tolerance && other.z >= z - tolerance && other.z <= z + tolerance;
}

CMatrix44::CMatrix44(int32_t kind) {
    if (kind == 0 || kind == 1) {
        makeZero();
    } else {
        makeIdentity();
    }
}

CMatrix44::CMatrix44(int32_t kind, const CMatrix44& other) {
    switch (kind) {
    case 0:
        makeZero();
        break;
    case 1:
        assign(other);
        break;
    case 3:
        makeTransposeOf(other);
        break;
    case 4:
        // On failure computeInverse has written nothing and m_elements has no initial values, so
        // the zeros must be filled in here.
        if (!other.computeInverse(*this)) {
            makeZero();
        }
        break;
    case 5: {
        // The inverse needs its own matrix because makeTransposeOf cannot work in place.
        CMatrix44 inverse(0);
        if (other.computeInverse(inverse)) {
            makeTransposeOf(inverse);
        } else {
            makeZero();
        }
        break;
    }
    // Kind 2 has no case of its own and lands here with the unlisted kinds.
    default:
        makeIdentity();
        break;
    }
}

void CMatrix44::makeZero() {
    for (float& element : m_elements) {
        element = 0.0f;
    }
    m_isIdentity = false;
}

void CMatrix44::makeIdentity() {
    for (uint32_t i = 0; i < 16; ++i) {
        // Multiples of 5 below 16 are 0, 5, 10 and 15, the diagonal.
        m_elements[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    m_isIdentity = true;
}

// The source must be a different matrix: in place, element 1 would be overwritten by element 4
// before element 4 could read it.
void CMatrix44::makeTransposeOf(const CMatrix44& source) {
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            m_elements[4 * r + c] = source.m_elements[4 * c + r];
        }
    }
    m_isIdentity = source.m_isIdentity;
}

void CMatrix44::assign(const CMatrix44& other) {
    if (&other == this) {
        return;
    }
    for (uint32_t i = 0; i < 16; ++i) {
        m_elements[i] = other.m_elements[i];
    }
    m_isIdentity = other.m_isIdentity;
}

void CMatrix44::multiply(const CMatrix44& a, const CMatrix44& b) {
    // An operand that passes testIdentity is treated as exact, so its deviations of up to 1e-6 do
    // not reach the result. The self-check in assign covers the case where the other operand is
    // this matrix.
    if (a.testIdentity()) {
        assign(b);
        return;
    }
    if (b.testIdentity()) {
        assign(a);
        return;
    }
    // Built aside: a or b may be this matrix.
    float product[16];
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (uint32_t k = 0; k < 4; ++k) {
                sum += b.m_elements[4 * r + k] * a.m_elements[4 * k + c];
            }
            product[4 * r + c] = sum;
        }
    }
    for (uint32_t i = 0; i < 16; ++i) {
        m_elements[i] = product[i];
    }
    // Cleared without looking at the product; if it happens to be the identity, a later
    // testIdentity finds out.
    m_isIdentity = false;
}

bool CMatrix44::computeInverse(CMatrix44& out) const {
    const float* m = m_elements;
    // 2x2 minors of rows 0-1 (s) and rows 2-3 (c); the determinant is their complementary sum.
    const float s0 = m[0] * m[5] - m[1] * m[4];
    const float s1 = m[0] * m[6] - m[2] * m[4];
    const float s2 = m[0] * m[7] - m[3] * m[4];
    const float s3 = m[1] * m[6] - m[2] * m[5];
    const float s4 = m[1] * m[7] - m[3] * m[5];
    const float s5 = m[2] * m[7] - m[3] * m[6];
    const float c5 = m[10] * m[15] - m[11] * m[14];
    const float c4 = m[9] * m[15] - m[11] * m[13];
    const float c3 = m[9] * m[14] - m[10] * m[13];
    const float c2 = m[8] * m[15] - m[11] * m[12];
    const float c1 = m[8] * m[14] - m[10] * m[12];
    const float c0 = m[8] * m[13] - m[9] * m[12];
    const float determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The limit is absolute, not relative to the elements: a uniform scale of 0.005 has
    // determinant 1.25e-7 and counts as having no inverse.
    if (std::fabs(determinant) <= 1e-6f) {
        return false;
    }
    // For the diagonal 2, 2, 2, 1, s0 is 4 and c5 is 2, so the determinant is 8 and the first
    // inverse element is 2 * 2 / 8 = 0.5.
    const float scale = 1.0f / determinant;
    // Built aside: out may be this matrix.
    const float inverse[16] = {
        (m[5] * c5 - m[6] * c4 + m[7] * c3) * scale,     (-m[1] * c5 + m[2] * c4 - m[3] * c3) * scale,
        (m[13] * s5 - m[14] * s4 + m[15] * s3) * scale,  (-m[9] * s5 + m[10] * s4 - m[11] * s3) * scale,
        (-m[4] * c5 + m[6] * c2 - m[7] * c1) * scale,    (m[0] * c5 - m[2] * c2 + m[3] * c1) * scale,
        (-m[12] * s5 + m[14] * s2 - m[15] * s1) * scale, (m[8] * s5 - m[10] * s2 + m[11] * s1) * scale,
        (m[4] * c4 - m[5] * c2 + m[7] * c0) * scale,     (-m[0] * c4 + m[1] * c2 - m[3] * c0) * scale,
        (m[12] * s4 - m[13] * s2 + m[15] * s0) * scale,  (-m[8] * s4 + m[9] * s2 - m[11] * s0) * scale,
        (-m[4] * c3 + m[5] * c1 - m[6] * c0) * scale,    (m[0] * c3 - m[1] * c1 + m[2] * c0) * scale,
        (-m[12] * s3 + m[13] * s1 - m[14] * s0) * scale, (m[8] * s3 - m[9] * s1 + m[10] * s0) * scale,
    };
    // The identity is its own inverse, so the flag carries over; an unset flag merely costs a
    // later element test.
    const bool isIdentity = m_isIdentity;
    for (uint32_t i = 0; i < 16; ++i) {
        out.m_elements[i] = inverse[i];
    }
    out.m_isIdentity = isIdentity;
    return true;
}

CMatrix44 CMatrix44::inverted() const {
    return CMatrix44(4, *this);
}

CMatrix44 CMatrix44::getTransposed() const {
    return CMatrix44(3, *this);
}

bool CMatrix44::testIdentity() const {
    if (m_isIdentity) {
        return true;
    }
    for (uint32_t i = 0; i < 16; ++i) {
        const float expected = (i % 5 == 0) ? 1.0f : 0.0f;
        // Written so that a NaN element fails the test.
        if (!(std::fabs(m_elements[i] - expected) <= 1e-6f)) {
            return false;
        }
    }
    // Only a true answer is kept, and the elements are not snapped to exact values; a failing
    // matrix is scanned again on each call.
    m_isIdentity = true;
    return true;
}

void CMatrix44::applyToPoint(CVector3d& point) const {
    const float* m = m_elements;
    // The old coordinates are saved because y and z are computed after point.x has been
    // overwritten.
    const float p0 = point.x;
    const float p1 = point.y;
    const float p2 = point.z;
    // Column 3 is not read and there is no division by w, so projection matrices lose that part
    // here.
    point.x = m[0] * p0 + m[4] * p1 + m[8] * p2 + m[12];
    point.y = m[1] * p0 + m[5] * p1 + m[9] * p2 + m[13];
    point.z = m[2] * p0 + m[6] * p1 + m[10] * p2 + m[14];
}

const CMatrix44& getIdentityMatrix() {
    // Kind 2 sets the identity flag, so testIdentity on this shared matrix returns at once without
    // writing to it.
    static const CMatrix44 identity(2);
    return identity;
}

namespace {

struct SSineTable {
    float sines[360];
    SSineTable() {
        for (int32_t k = 0; k < 360; ++k) {
            sines[k] = static_cast<float>(std::sin(k * DEGTORAD64));
        }
    }
};

// The table entry of degrees modulo 360; the remainder is taken before anything is added, so no
// degree count overflows.
float tableSine(int32_t degrees, int32_t quarterTurns) {
    static const SSineTable s_table;
    // A cosine is the sine a quarter turn ahead: for 300 degrees, 300 + 90 = 390 wraps to 30,
    // whose sine is 0.5.
    int32_t index = degrees % 360 + quarterTurns * 90;
    index %= 360;
    // The remainder keeps the sign of its dividend in C++, so -30 stays -30 and needs 360 added to
    // reach entry 330.
    if (index < 0) {
        index += 360;
    }
    return s_table.sines[index];
}

} // namespace

float sinDegrees(int32_t degrees) {
    return tableSine(degrees, 0);
}

float cosDegrees(int32_t degrees) {
    return tableSine(degrees, 1);
}

CVector2d rotateDegrees(const CVector2d& v, int32_t degrees) {
    const float s = sinDegrees(degrees);
    const float c = cosDegrees(degrees);
    // A quarter turn takes (1, 0) to (0, 1), up to rounding in the table.
    return CVector2d(v.x * c - v.y * s, v.x * s + v.y * c);
}

} // namespace core
} // namespace tov
