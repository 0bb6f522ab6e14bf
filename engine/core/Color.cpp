/*
 * Converts and blends colours, either packed as four bytes or held as four floats. Channels are
 * computed in float, truncated to an integer and packed by the CColor constructor, which masks
 * each to its byte, so results out of range wrap instead of saturating.
 */
#include "engine/core/Color.h"

#include "engine/core/MathTypes.h"

#include <cstdio>

namespace tov {
namespace video {

namespace {

constexpr float kInverse255 = 1.0f / 255.0f;

// The constructor keeps the low 8 bits; the float results may leave 0..255 for d outside 0..1.
uint32_t channelBits(float value) {
    return static_cast<uint32_t>(core::truncateToInt(value));
}

} // namespace

CColor CColor::getInterpolated(const CColor& other, float d) const {
    const float e = 1.0f - d;
    return CColor(channelBits(static_cast<float>(getAlpha()) * d + static_cast<float>(other.getAlpha()) * e),
                  channelBits(static_cast<float>(getRed()) * d + static_cast<float>(other.getRed()) * e),
                  channelBits(static_cast<float>(getGreen()) * d + static_cast<float>(other.getGreen()) * e),
                  channelBits(static_cast<float>(getBlue()) * d + static_cast<float>(other.getBlue()) * e));
}

// White leaves the other colour's channels as they are; 128 with 128 gives 16384 / 255, stored as
// 64.
CColor CColor::modulate(const CColor& other) const {
    return CColor(channelBits(static_cast<float>(getAlpha() * other.getAlpha()) * kInverse255),
                  channelBits(static_cast<float>(getRed() * other.getRed()) * kInverse255),
                  channelBits(static_cast<float>(getGreen() * other.getGreen()) * kInverse255),
                  channelBits(static_cast<float>(getBlue() * other.getBlue()) * kInverse255));
}

core::CString CColor::toString() const {
    // Room for eight digits and the terminating zero; the padding keeps leading zeros when alpha
    // is small.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(color));
    return core::CString(text);
}

// A byte of 255 becomes exactly 1.0 after float rounding.
CColorF::CColorF(const CColor& color)
    : r(static_cast<float>(color.getRed()) * kInverse255),
      g(static_cast<float>(color.getGreen()) * kInverse255),
      b(static_cast<float>(color.getBlue()) * kInverse255),
      a(static_cast<float>(color.getAlpha()) * kInverse255) {}

// A channel of 0.5 becomes 127, while 1.5 gives 382 and keeps 126.
CColor CColorF::toArgb() const {
    return CColor(channelBits(a * 255.0f), channelBits(r * 255.0f), channelBits(g * 255.0f),
                  channelBits(b * 255.0f));
}

} // namespace video
} // namespace tov
