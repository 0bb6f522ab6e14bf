#include "engine/video/FpsCounter.h"

#include <cmath>

namespace tov {
namespace video {

namespace {
constexpr uint32_t kWindowMs = 1500;

uint32_t perSecond(uint32_t count, float reciprocal) {
    // The product is taken in 64 bits: a window of many primitives would wrap 32.
    const float product = static_cast<float>(static_cast<uint64_t>(count) * 1000u);
    return static_cast<uint32_t>(std::ceil(product * reciprocal));
}
} // namespace

void CFpsCounter::registerFrame(uint32_t now, uint32_t primitives) {
    m_primitivesTotal += primitives;
    m_primitivesInWindow += primitives;
    m_framesInWindow += 1;
    m_primitivesLastFrame = primitives;

    // Unsigned, so a window across the wrap of real time has its true length.
    const uint32_t elapsed = now - m_windowStart;
    if (elapsed < kWindowMs) {
        return;
    }
    const float reciprocal = 1.0f / static_cast<float>(elapsed);
    m_fps = perSecond(m_framesInWindow, reciprocal);
    m_primitivesPerSecond = perSecond(m_primitivesInWindow, reciprocal);
    m_windowStart = now;
    m_framesInWindow = 0;
    m_primitivesInWindow = 0;
}

} // namespace video
} // namespace tov
