#pragma once

#include "engine/core/MathTypes.h"

#include <cstdint>

namespace tov {
namespace video {

class CSoftwareImage;

// Operations of Blit.
enum EBlitOperation : int32_t {
    // Fill with the colour (destinations A1R5G5B5 and A8R8G8B8).
    BLIT_FILL = 1,
    // Blend the colour by its alpha over the destination (A1R5G5B5, A8R8G8B8).
    BLIT_BLEND_COLOR = 2,
    // Copy, converting between formats.
    BLIT_COPY = 3,
    // Alpha blend the source over the destination (both A1R5G5B5 or both A8R8G8B8).
    BLIT_ALPHA_BLEND = 4,
    // Alpha blend the source modulated by the colour.
    BLIT_ALPHA_BLEND_MODULATED = 5,
};

// What every blit routine receives: the colour, the first pixels, the size in pixels, the pitches
// (bytes per row) and bytes per pixel of both sides.
struct SBlitJob {
    uint32_t color = 0;
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sourcePitch = 0;
    int32_t destinationPitch = 0;
    int32_t sourceBytesPerPixel = 0;
    int32_t destinationBytesPerPixel = 0;
};

// Runs operation from source (null for the fill and colour blend) into destination through the
// routine of their two formats. clip (null: the whole destination) and position (null: (0, 0))
// place the source rectangle (null: the whole source); both rectangles are also kept inside their
// images. False, with nothing drawn, without a destination, without a routine for the formats or
// when nothing is left after clipping.
bool Blit(int32_t operation, CSoftwareImage* destination, const core::CRect<int32_t>* clip,
          const core::CPoint2d* position, const CSoftwareImage* source,
          const core::CRect<int32_t>* sourceRect, uint32_t color);

// Per-pixel rules of the routines.

// The blend weight of an alpha: alpha + (alpha >> 7), so 255 counts as 256.
inline uint32_t getAlphaWeight(uint32_t alpha) {
    return alpha + (alpha >> 7);
}
// The alpha byte, in place (bits 24-31), of a weight 0 to 256.
inline uint32_t getAlphaFromWeight(uint32_t weight) {
    return (weight > 127 ? weight - 1 : weight) << 24;
}
// from moved towards to by weight / 256 (0 to 256) per channel; the alpha byte is 0.
uint32_t interpolateA8R8G8B8(uint32_t to, uint32_t from, uint32_t weight);
// from moved towards to by weight / 32 (0 to 32) per channel; bit 15 is clear.
uint32_t interpolateA1R5G5B5(uint32_t to, uint32_t from, uint32_t weight);
// Each channel (x * y) >> 5; bit 15 the AND of both.
uint32_t multiplyA1R5G5B5(uint32_t x, uint32_t y);
// Each of the four channels (x * y) >> 8.
uint32_t multiplyA8R8G8B8(uint32_t x, uint32_t y);
// One-bit alpha: where source's bit 15 is set, its colour bits with the destination's bit 15;
// elsewhere the destination's colour bits with bit 15 clear.
uint32_t blendOneBitAlpha(uint32_t source, uint32_t destination);
// The same for the two pixels of each 32-bit word.
uint32_t blendOneBitAlphaPair(uint32_t sources, uint32_t destinations);
// Source over destination by the source's alpha: 0 keeps the destination, 255 gives the source,
// otherwise interpolateA8R8G8B8 by getAlphaWeight (alpha byte 0).
uint32_t blendAlphaA8R8G8B8(uint32_t source, uint32_t destination);
// The overlap of a and b (larger upper-left, smaller lower-right corner); false when it is empty.
bool intersectRects(const core::CRect<int32_t>& a, const core::CRect<int32_t>& b,
                    core::CRect<int32_t>& overlap);
// (0, 0)-(width - 1, height - 1) of image.
core::CRect<int32_t> getLastPixelRect(const CSoftwareImage& image);

} // namespace video
} // namespace tov
