#pragma once

#include <cstdint>

namespace tov {
namespace core {

class CString;
class CStringW;

namespace detail {
constexpr float kPi = 3.1415927f;
constexpr double kPi64 = 3.141592653589793;
} // namespace detail

// Angle constants, in single and double precision. Degrees times DEGTORAD give radians.
inline constexpr float INV_PI = 1.0f / detail::kPi;
inline constexpr float HALF_PI = detail::kPi / 2.0f;
inline constexpr double INV_PI64 = 1.0 / detail::kPi64;
inline constexpr float DEGTORAD = detail::kPi / 180.0f;
inline constexpr float RADTODEG = 180.0f / detail::kPi;
inline constexpr double DEGTORAD64 = detail::kPi64 / 180.0;
inline constexpr double RADTODEG64 = 180.0 / detail::kPi64;

// The square root, taken in double precision and rounded to float.
float squareRoot(float x);
// floor(x + 0.5): halves round upwards (2.5 gives 3, -2.5 gives -2).
float roundToNearest(float x);
// roundToNearest as an int; values beyond the int range give its nearest end, NaN gives 0.
int32_t roundToInt(float x);
// x truncated toward zero; values beyond the int range give its nearest end, NaN gives 0.
int32_t truncateToInt(float x);
// x truncated toward zero as an unsigned count; negative values give 0, values beyond the range
// its largest value, NaN gives 0.
uint32_t truncateToUnsigned(float x);
// The value held inside low .. high: min(high, max(low, value)), so NaN gives low and a range
// with low above high gives high.
inline float clamp(float value, float low, float high) {
    const float raised = low < value ? value : low;
    return high < raised ? high : raised;
}
// The smaller of a and b, chosen without a branch. a - b must fit in 32 bits (widths, heights).
int32_t min(int32_t a, int32_t b);
// The larger of a and b, chosen by the sign of a - b, which must fit in 32 bits.
int32_t max(int32_t a, int32_t b);

// Reads up to count floats of text into components, which start at 0: before each number every
// character other than '-' and the digits is skipped (so ".5" reads as 5), then parseFloat reads
// it. Components the text does not supply stay 0; a null text gives all zeros.
void readFloatComponents(const char* text, float* components, uint32_t count);
void readFloatComponents(const char16_t* text, float* components, uint32_t count);
// The float texts of count components joined by ";" (1.5, 2, 0 give "1.5;2;0").
CString formatFloatComponents(const float* components, uint32_t count);

// A float vector in the plane. Equality is exact.
class CVector2d {
public:
    float x = 0.0f;
    float y = 0.0f;

    CVector2d() = default;
    CVector2d(float x, float y) : x(x), y(y) {}

    // Reads two components from wide text (readFloatComponents); missing ones are 0.
    static CVector2d fromString(const CStringW& text);
    // "x;y", each component as float text.
    CString toString() const;
    // toString widened.
    CStringW toStringW() const;

    // Component-wise sum.
    CVector2d operator+(const CVector2d& other) const { return CVector2d(x + other.x, y + other.y); }
    // Component-wise difference.
    CVector2d operator-(const CVector2d& other) const { return CVector2d(x - other.x, y - other.y); }
    // Each component times factor.
    CVector2d operator*(float factor) const { return CVector2d(x * factor, y * factor); }
    // True when both components are exactly equal.
    bool operator==(const CVector2d& other) const { return x == other.x && y == other.y; }
};

// A float vector in space. Equality allows 1e-6 per component; less-than orders the keys of maps.
class CVector3d {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    CVector3d() = default;
    CVector3d(float x, float y, float z) : x(x), y(y), z(z) {}

    // The plane vector with a third component of 0.
    static CVector3d fromVector2d(const CVector2d& v) { return CVector3d(v.x, v.y, 0.0f); }
    // Reads three components from wide text (readFloatComponents); missing ones are 0.
    static CVector3d fromString(const CStringW& text);
    // "x;y;z", each component as float text.
    CString toString() const;
    // toString widened.
    CStringW toStringW() const;

    // Component-wise sum.
    CVector3d operator+(const CVector3d& other) const {
        return CVector3d(x + other.x, y + other.y, z + other.z);
    }
    // Component-wise difference.
    CVector3d operator-(const CVector3d& other) const {
        return CVector3d(x - other.x, y - other.y, z - other.z);
    }
    // Each component times factor.
    CVector3d operator*(float factor) const { return CVector3d(x * factor, y * factor, z * factor); }
    // Adds other component-wise; returns this vector.
    CVector3d& operator+=(const CVector3d& other) {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }

    // True when each of other's components lies in [this - tolerance, this + tolerance].
    bool equals(const CVector3d& other, float tolerance) const;
    // equals with the tolerance 1e-6.
    bool operator==(const CVector3d& other) const { return equals(other, 1e-6f); }
    bool operator!=(const CVector3d& other) const { return !(*this == other); }
    // True only when every component is strictly less than other's (false when any is unordered).
    bool operator<(const CVector3d& other) const { return x < other.x && y < other.y && z < other.z; }
};

// A size in whole units (pixels): width and height.
class CSize {
public:
    int32_t width = 0;
    int32_t height = 0;

    CSize() = default;
    CSize(int32_t width, int32_t height) : width(width), height(height) {}
};

// A point in whole units (pixels).
class CPoint2d {
public:
    int32_t x = 0;
    int32_t y = 0;

    CPoint2d() = default;
    CPoint2d(int32_t x, int32_t y) : x(x), y(y) {}
};

// A rectangle from its upper-left corner (x1, y1) to its lower-right corner (x2, y2); T is
// int32_t or float.
template <class T> class CRect {
public:
    T x1 = T();
    T y1 = T();
    T x2 = T();
    T y2 = T();

    CRect() = default;
    // From the upper-left and the lower-right corner.
    CRect(T x1, T y1, T x2, T y2) : x1(x1), y1(y1), x2(x2), y2(y2) {}
    // From the upper-left corner and the size: lower-right = position + size.
    CRect(const CPoint2d& position, const CSize& size)
        : x1(static_cast<T>(position.x)), y1(static_cast<T>(position.y)),
          x2(static_cast<T>(position.x + size.width)), y2(static_cast<T>(position.y + size.height)) {}
};

// A 4x4 float matrix; element i is row i / 4, column i % 4, the translation is in 12, 13 and 14.
// It remembers when it is known to be the identity; every write of elements forgets that.
class CMatrix44 {
public:
    // Kind alone: 0 and 1 give all zeros, every other kind the identity (known as such).
    explicit CMatrix44(int32_t kind);
    // Kind and another matrix: 0 all zeros, 1 a copy of other, 2 the identity, 3 other's transpose,
    // 4 its inverse, 5 the transpose of its inverse (4 and 5 give all zeros when other has none);
    // any other kind gives the identity.
    CMatrix44(int32_t kind, const CMatrix44& other);
    // Copies the elements and the identity flag.
    CMatrix44(const CMatrix44& other) { assign(other); }
    CMatrix44& operator=(const CMatrix44& other) {
        assign(other);
        return *this;
    }

    // Copies other's elements and identity flag; nothing when other is this matrix.
    void assign(const CMatrix44& other);
    // Sets this matrix to the product of a and b (element 4r + c = sum over k of b[4r + k] a[4k + c]);
    // a or b may be this matrix.
    void multiply(const CMatrix44& a, const CMatrix44& b);
    // Writes the inverse into out (which may be this matrix) and returns true; returns false and
    // leaves out untouched when the determinant's magnitude is at most 1e-6.
    bool computeInverse(CMatrix44& out) const;
    // The inverse, or all zeros when there is none.
    CMatrix44 inverted() const;
    // A new matrix whose row i, column j is this matrix's row j, column i; the flag is carried over.
    CMatrix44 getTransposed() const;
    // True when the matrix is the identity within 1e-6 per element; remembers a true answer.
    bool testIdentity() const;
    // True when the matrix is known to be the identity (without testing the elements).
    bool isKnownIdentity() const { return m_isIdentity; }
    // Transforms point in place: the linear part, then the translation.
    void applyToPoint(CVector3d& point) const;

    // Element i (0 to 15).
    float operator[](uint32_t i) const { return m_elements[i]; }
    // Element i (0 to 15) for writing; the matrix stops being known as the identity.
    float& operator[](uint32_t i) {
        m_isIdentity = false;
        return m_elements[i];
    }

private:
    void makeZero();
    void makeIdentity();
    void makeTransposeOf(const CMatrix44& source);

    float m_elements[16];
    // A cache of testIdentity, hence mutable.
    mutable bool m_isIdentity = false;
};

// The process-wide identity matrix, made on first use; never released.
const CMatrix44& getIdentityMatrix();

// The sine and cosine of a whole number of degrees from a table of 360 sines (any degree count,
// negative ones included, is taken modulo 360); no trigonometric call.
float sinDegrees(int32_t degrees);
float cosDegrees(int32_t degrees);
// v turned by a whole number of degrees: (x cos d - y sin d, x sin d + y cos d), through the table.
CVector2d rotateDegrees(const CVector2d& v, int32_t degrees);

} // namespace core
} // namespace tov
