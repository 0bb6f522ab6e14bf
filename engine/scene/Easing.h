#pragma once

#include <cstdint>

namespace tov {
namespace scene {

// An easing curve: the value at normalised time t (not clamped) of a move that starts at begin and
// changes by change; begin at t = 0 and begin + change at t = 1.
using EasingFunction = float (*)(float t, float begin, float change);

// The 31 curves, in the order of their indices 0 to 30: linear, then quad, cubic, quart, quint,
// expo, sine, circ, elastic, bounce and back, each family as in, out and in-out. The in-out
// curves run the in curve over the first half of t and the out curve over the second.
float easeLinear(float t, float begin, float change);
float easeInQuad(float t, float begin, float change);
float easeOutQuad(float t, float begin, float change);
float easeInOutQuad(float t, float begin, float change);
float easeInCubic(float t, float begin, float change);
float easeOutCubic(float t, float begin, float change);
float easeInOutCubic(float t, float begin, float change);
float easeInQuart(float t, float begin, float change);
float easeOutQuart(float t, float begin, float change);
float easeInOutQuart(float t, float begin, float change);
float easeInQuint(float t, float begin, float change);
float easeOutQuint(float t, float begin, float change);
float easeInOutQuint(float t, float begin, float change);
float easeInExpo(float t, float begin, float change);
float easeOutExpo(float t, float begin, float change);
float easeInOutExpo(float t, float begin, float change);
float easeInSine(float t, float begin, float change);
float easeOutSine(float t, float begin, float change);
float easeInOutSine(float t, float begin, float change);
float easeInCirc(float t, float begin, float change);
float easeOutCirc(float t, float begin, float change);
float easeInOutCirc(float t, float begin, float change);
// Elastic: period 0.3 (in-out: 0.45), overshooting the ends.
float easeInElastic(float t, float begin, float change);
float easeOutElastic(float t, float begin, float change);
float easeInOutElastic(float t, float begin, float change);
// Bounce: the in curve is the out curve mirrored in time.
float easeInBounce(float t, float begin, float change);
float easeOutBounce(float t, float begin, float change);
float easeInOutBounce(float t, float begin, float change);
// Back: overshoot 1.70158 (in-out: 1.70158 x 1.525).
float easeInBack(float t, float begin, float change);
float easeOutBack(float t, float begin, float change);
float easeInOutBack(float t, float begin, float change);

// The curve of an index from 0 to 30; null for any other index (negative ones included).
EasingFunction getEasingFunction(int32_t index);

// The value of the index's curve at t; begin itself for an index outside 0 to 30.
float applyEasing(int32_t index, float t, float begin, float change);

} // namespace scene
} // namespace tov
