#include "engine/scene/Easing.h"

namespace tov {
namespace scene {

namespace {

constexpr uint32_t kEasingCount = 31;

// Stand-in for curves 1 to 30 until their own formulas are written: it follows the straight line,
// so an animation that names one of them still ends on its target.
float easeNotYetWritten(float t, float begin, float change) {
    return easeLinear(t, begin, change);
}

const EasingFunction kEasingFunctions[kEasingCount] = {
    easeLinear,        easeNotYetWritten, easeNotYetWritten, easeNotYetWritten, easeNotYetWritten,
    easeNotYetWritten, easeNotYetWritten, easeNotYetWritten, easeNotYetWritten, easeNotYetWritten,
    easeNotYetWritten, easeNotYetWritten, easeNotYetWritten, easeNotYetWritten, easeNotYetWritten,
    easeNotYetWritten, easeNotYetWritten, easeNotYetWritten, easeNotYetWritten, easeNotYetWritten,
    easeNotYetWritten, easeNotYetWritten, easeNotYetWritten, easeNotYetWritten, easeNotYetWritten,
    easeNotYetWritten, easeNotYetWritten, easeNotYetWritten, easeNotYetWritten, easeNotYetWritten,
    easeNotYetWritten,
};

} // namespace

float easeLinear(float t, float begin, float change) {
    return begin + change * t;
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
    return function != nullptr ? function(t, begin, change) : begin;
}

} // namespace scene
} // namespace tov
