/*
 * Computes animation curves: given a progress t, a start value and a total change, a curve
 * function returns the value at that moment. The curves start at begin for t = 0 and reach begin +
 * change at t = 1, up to float rounding. Callers pick one by number through applyEasing or
 * getEasingFunction, which bounds-check the number and read a constant table. The functions keep
 * no state, and t is not clamped, so keeping it between 0 and 1 is up to the caller.
 */
#include "engine/scene/Easing.h"

#include <cmath>

namespace tov {
namespace scene {

namespace {

constexpr uint32_t kEasingCount = 31;

// Single precision throughout, every intermediate stored as a float, so that animations land
// on the same values everywhere.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kBackOvershoot = 1.70158f;
// Must stay exactly one above the overshoot: the back curves end on 2.70158 - 1.70158 = 1, so a
// change to one constant alone would make them miss the target. The in-out pair below follows the
// same rule.
constexpr float kBackOvershootPlusOne = 2.70158f;
constexpr float kBackInOutOvershoot = 2.5949094f;
constexpr float kBackInOutOvershootPlusOne = 3.5949094f;

float powerOfTwo(float exponent) {
    return std::pow(2.0f, exponent);
}

// The elastic wobble: the sine of (x - shift) over a period.
float elasticWave(float x, float shift, float period) {
    return std::sin((x - shift) * kTwoPi / period);
}

// The out-bounce for a change of change, starting from 0.
float bounceOut(float x, float change) {
    // With this factor and the offsets below, the four parabolas meet at full height: 7.5625 *
    // 0.363636^2 = 1, and the second arc begins at 7.5625 * 0.181818^2 + 0.75 = 1. The later arcs
    // dip less and less, to 0.9375 and then 0.984375 of the change.
    const float k = 7.5625f;
    if (x < 0.36363637f) {
        return change * (k * x * x);
    }
    if (x < 0.72727275f) {
        const float y = x - 0.54545456f;
        return change * (k * y * y + 0.75f);
    }
    // The third bound is compared in double precision.
    if (static_cast<double>(x) < 0.9090909090909091) {
        const float y = x - 0.8181818f;
        return change * (k * y * y + 0.9375f);
    }
    const float y = x - 0.95454544f;
    return change * (k * y * y + 0.984375f);
}

// The position is the index callers pass, so reordering changes which curve a number selects.
// After linear at 0, each family takes three slots in the order in, out, in-out: quad is 1 to 3,
// back is 28 to 30. An entry left out would leave a null pointer at the end.
const EasingFunction kEasingFunctions[kEasingCount] = {
    easeLinear,       easeInQuad,   easeOutQuad,   easeInOutQuad,   easeInCubic,   easeOutCubic,
    easeInOutCubic,   easeInQuart,  easeOutQuart,  easeInOutQuart,  easeInQuint,   easeOutQuint,
    easeInOutQuint,   easeInExpo,   easeOutExpo,   easeInOutExpo,   easeInSine,    easeOutSine,
    easeInOutSine,    easeInCirc,   easeOutCirc,   easeInOutCirc,   easeInElastic, easeOutElastic,
    easeInOutElastic, easeInBounce, easeOutBounce, easeInOutBounce, easeInBack,    easeOutBack,
    easeInOutBack,
};

} // namespace

float easeLinear(float t, float begin, float change) {
    return begin + change * t;
}

float easeInQuad(float t, float begin, float change) {
    return begin + change * t * t;
}

float easeOutQuad(float t, float begin, float change) {
    return begin - change * t * (t - 2.0f);
}

float easeInOutQuad(float t, float begin, float change) {
    const float d = 2.0f * t;
    const float half = change / 2.0f;
    if (d < 1.0f) {
        return begin + half * d * d;
    }
    // Continues from the midpoint: d = 1 gives begin + half, d = 2 gives begin + change. For t =
    // 0.75, d is 1.5 and the bracket 0.5 * -1.5 - 1 = -1.75, so 0.875 of the change is done.
    return begin - half * ((d - 1.0f) * (d - 3.0f) - 1.0f);
}

float easeInCubic(float t, float begin, float change) {
    return begin + change * t * t * t;
}

float easeOutCubic(float t, float begin, float change) {
    const float f = t - 1.0f;
    return begin + change * (f * f * f + 1.0f);
}

float easeInOutCubic(float t, float begin, float change) {
    const float d = 2.0f * t;
    const float half = change / 2.0f;
    if (d < 1.0f) {
        return begin + half * d * d * d;
    }
    // Shifts the second half to run from -1 to 0, where the cube plus 2 climbs from 1 to 2 and so
    // joins the first half at begin + half.
    const float e = d - 2.0f;
    return begin + half * (e * e * e + 2.0f);
}

float easeInQuart(float t, float begin, float change) {
    return begin + change * t * t * t * t;
}

float easeOutQuart(float t, float begin, float change) {
    const float f = t - 1.0f;
    // An even power loses the sign of f, so the term falls from 1 to 0 and is subtracted, where
    // the cubic and quintic versions add.
    return begin - change * (f * f * f * f - 1.0f);
}

float easeInOutQuart(float t, float begin, float change) {
    const float d = 2.0f * t;
    const float half = change / 2.0f;
    if (d < 1.0f) {
        return begin + half * d * d * d * d;
    }
    const float e = d - 2.0f;
    return begin - half * (e * e * e * e - 2.0f);
}

float easeInQuint(float t, float begin, float change) {
    return begin + change * t * t * t * t * t;
}

float easeOutQuint(float t, float begin, float change) {
    const float f = t - 1.0f;
    return begin + change * (f * f * f * f * f + 1.0f);
}

float easeInOutQuint(float t, float begin, float change) {
    const float d = 2.0f * t;
    const float half = change / 2.0f;
    if (d < 1.0f) {
        return begin + half * d * d * d * d * d;
    }
    const float e = d - 2.0f;
    return begin + half * (e * e * e * e * e + 2.0f);
}

float easeInExpo(float t, float begin, float change) {
    // The power never reaches zero: at t = 0 it is still 2^-10, about 0.001 of the change, so the
    // exact start needs its own case.
    if (t == 0.0f) {
        return begin;
    }
    return begin + change * powerOfTwo(10.0f * (t - 1.0f));
}

float easeOutExpo(float t, float begin, float change) {
    // Without this case the curve would stop at 1 - 2^-10, about 0.999 of the change.
    if (t == 1.0f) {
        return begin + change;
    }
    return begin + change * (1.0f - powerOfTwo(-10.0f * t));
}

float easeInOutExpo(float t, float begin, float change) {
    if (t == 0.0f) {
        return begin;
    }
    if (t == 1.0f) {
        return begin + change;
    }
    const float d = 2.0f * t;
    const float half = change / 2.0f;
    if (d < 1.0f) {
        return begin + half * powerOfTwo(10.0f * (d - 1.0f));
    }
    return begin + half * (2.0f - powerOfTwo(-10.0f * (d - 1.0f)));
}

float easeInSine(float t, float begin, float change) {
    return begin + change - change * std::cos(t * kHalfPi);
}

float easeOutSine(float t, float begin, float change) {
    return begin + change * std::sin(t * kHalfPi);
}

float easeInOutSine(float t, float begin, float change) {
    return begin - change / 2.0f * (std::cos(kPi * t) - 1.0f);
}

float easeInCirc(float t, float begin, float change) {
    // The root needs t within -1 to 1; beyond that its argument is negative and the result is NaN.
    return begin - change * (std::sqrt(1.0f - t * t) - 1.0f);
}

float easeOutCirc(float t, float begin, float change) {
    const float f = t - 1.0f;
    return begin + change * std::sqrt(1.0f - f * f);
}

float easeInOutCirc(float t, float begin, float change) {
    const float d = 2.0f * t;
    const float half = change / 2.0f;
    if (d < 1.0f) {
        return begin - half * (std::sqrt(1.0f - d * d) - 1.0f);
    }
    const float e = d - 2.0f;
    return begin + half * (std::sqrt(1.0f - e * e) + 1.0f);
}

float easeInElastic(float t, float begin, float change) {
    if (t == 0.0f) {
        return begin;
    }
    if (t == 1.0f) {
        return begin + change;
    }
    const float f = t - 1.0f;
    // The shift is a quarter of the period (0.3 / 4 = 0.075), so at f = 0 the sine is -1 and the
    // subtraction lands on begin + change.
    return begin - change * powerOfTwo(10.0f * f) * elasticWave(f, 0.075f, 0.3f);
}

float easeOutElastic(float t, float begin, float change) {
    if (t == 0.0f) {
        return begin;
    }
    if (t == 1.0f) {
        return begin + change;
    }
    return begin + change + change * powerOfTwo(-10.0f * t) * elasticWave(t, 0.075f, 0.3f);
}

float easeInOutElastic(float t, float begin, float change) {
    if (t == 0.0f) {
        return begin;
    }
    if (t == 1.0f) {
        return begin + change;
    }
    const float d = 2.0f * t;
    const float half = change / 2.0f;
    // Runs from -1 to 1 with the midpoint at 0, where the wave is -1 (0.1125 is a quarter of 0.45)
    // and both branches give begin + half.
    const float f = d - 1.0f;
    if (d < 1.0f) {
        return begin - half * powerOfTwo(10.0f * f) * elasticWave(f, 0.1125f, 0.45f);
    }
    return begin + change + half * powerOfTwo(-10.0f * f) * elasticWave(f, 0.1125f, 0.45f);
}

float easeInBounce(float t, float begin, float change) {
    // The out-bounce played backwards: at t = 0 the whole change is taken off again, leaving
    // begin.
    return begin + change - bounceOut(1.0f - t, change);
}

float easeOutBounce(float t, float begin, float change) {
    return bounceOut(t, change) + begin;
}

float easeInOutBounce(float t, float begin, float change) {
    const float d = 2.0f * t;
    if (d < 1.0f) {
        return begin + (change - bounceOut(1.0f - d, change)) / 2.0f;
    }
    return begin + bounceOut(d - 1.0f, change) / 2.0f + change / 2.0f;
}

float easeInBack(float t, float begin, float change) {
    // The bracket is negative until t is about 0.63, so the value first moves away from the
    // target: at t = 0.5 it is 0.25 * (1.35079 - 1.70158), about -0.088 of the change. Callers
    // must accept values outside the begin-to-end range.
    return begin + change * t * t * (kBackOvershootPlusOne * t - kBackOvershoot);
}

float easeOutBack(float t, float begin, float change) {
    const float f = t - 1.0f;
    // Mirrors the in curve and overshoots the target before settling: at t = 0.5 about 1.088 of
    // the change.
    return begin + change * ((kBackOvershootPlusOne * f + kBackOvershoot) * f * f + 1.0f);
}

float easeInOutBack(float t, float begin, float change) {
    const float d = 2.0f * t;
    const float half = change / 2.0f;
    if (d < 1.0f) {
        return begin + half * d * d * (kBackInOutOvershootPlusOne * d - kBackInOutOvershoot);
    }
    const float e = d - 2.0f;
    return begin + half * (e * e * (kBackInOutOvershootPlusOne * e + kBackInOutOvershoot) + 2.0f);
}

EasingFunction getEasingFunction(int32_t index) {
    // Compared unsigned, so a negative index is out of range as well.
    if (static_cast<uint32_t>(index) >= kEasingCount) {
        return nullptr;
    }
    return kEasingFunctions[index];
}

float applyEasing(int32_t index, float t, float begin, float change) {
    const EasingFunction function = getEasingFunction(index);
    // An index outside the table holds the value at begin for any t, even 1, so such an animation
    // never reaches its end value.
    return function != nullptr ? function(t, begin, change) : begin;
}

} // namespace scene
} // namespace tov
