#pragma once

#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {
namespace video {

// A 32-bit ARGB colour: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
class CColor {
public:
    uint32_t color = 0;

    CColor() = default;
    // From the packed ARGB value.
    explicit CColor(uint32_t argb) : color(argb) {}
    // From its channels; each channel's low 8 bits go into its byte.
    CColor(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue)
        : color(((alpha & 0xFFu) << 24) | ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) | (blue & 0xFFu)) {}

    // The channel bytes, 0 to 255.
    uint32_t getAlpha() const { return (color >> 24) & 0xFFu; }
    uint32_t getRed() const { return (color >> 16) & 0xFFu; }
    uint32_t getGreen() const { return (color >> 8) & 0xFFu; }
    uint32_t getBlue() const { return color & 0xFFu; }

    // Per channel this x d + other x (1 - d), truncated toward zero, low 8 bits kept.
    CColor getInterpolated(const CColor& other, float d) const;
    // Per channel this x other / 255 (the product times the float 1/255), truncated toward zero.
    CColor modulate(const CColor& other) const;
    // Eight lower-case hexadecimal digits, alpha first ("ffff0000"); parseHex reads it back.
    core::CString toString() const;
};

// A colour as four floats, 0 to 1 per channel.
class CColorF {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    CColorF() = default;
    // Each channel byte of color times 1/255.
    explicit CColorF(const CColor& color);

    // Each channel times 255, truncated toward zero, into its byte.
    CColor toArgb() const;

    // Channel by channel: the sum, the difference, each channel times or divided by factor.
    CColorF operator+(const CColorF& other) const {
        return CColorF(r + other.r, g + other.g, b + other.b, a + other.a);
    }
    CColorF operator-(const CColorF& other) const {
        return CColorF(r - other.r, g - other.g, b - other.b, a - other.a);
    }
    CColorF operator*(float factor) const { return CColorF(r * factor, g * factor, b * factor, a * factor); }
    CColorF operator/(float divisor) const {
        return CColorF(r / divisor, g / divisor, b / divisor, a / divisor);
    }

private:
    CColorF(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
};

} // namespace video
} // namespace tov
