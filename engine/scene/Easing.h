#pragma once

#include <cstdint>

namespace tov {
namespace scene {

// An easing curve: the value at normalised time t (not clamped) of a move that starts at begin and
// changes by change; begin at t = 0 and begin + change at t = 1.
using EasingFunction = float (*)(float t, float begin, float change);

// Curve 0: begin + change x t.
float easeLinear(float t, float begin, float change);

// The curve of an index from 0 to 30; null for any other index (negative ones included).
EasingFunction getEasingFunction(int32_t index);

// The value of the index's curve at t; begin itself for an index outside 0 to 30.
float applyEasing(int32_t index, float t, float begin, float change);

} // namespace scene
} // namespace tov
