/*
 * Draws rectangles of pixels between images, clipped to both, as plain copies, format conversions,
 * alpha blends and fills. Blit looks up a routine by operation and the two formats, works out in
 * 64 bits which pixels remain after clipping, and packs their addresses, pitches and size into an
 * SBlitJob. The routine then walks the rows without bounds checks, so it relies entirely on that
 * clipping. The pixel rules it applies are pure functions, and the routine table is constant, so
 * nothing is kept from one call to the next.
 */
#include "engine/video/Blitter.h"

#include "engine/video/ColorConverter.h"
#include "engine/video/PixelMemory.h"
#include "engine/video/SoftwareImage.h"

#include <cstring>

namespace tov {
namespace video {

namespace {

using TBlitRoutine = void (*)(const SBlitJob& job, TRowConverter rowConverter);

// Format matches of the routine table besides the format numbers; a missing image is -1.
constexpr int32_t MATCH_SAME = -3;
// Used in the source column only: findRoutine does not treat it specially for a destination, where
// it would match nothing.
constexpr int32_t MATCH_ANY = -2;
// Never equal to an image's format, so a copy or alpha blend without a source finds no routine,
// while the MATCH_ANY entries still accept it.
constexpr int32_t NO_IMAGE = -1;

// y is widened before the multiplication, so the row offset is computed in 64 bits. The pitch is
// in bytes and may be larger than the pixels of a row.
const uint8_t* sourceRow(const SBlitJob& job, int32_t y) {
    return job.source + int64_t(y) * job.sourcePitch;
}
uint8_t* destinationRow(const SBlitJob& job, int32_t y) {
    return job.destination + int64_t(y) * job.destinationPitch;
}

void copyRows(const SBlitJob& job, TRowConverter) {
    for (int32_t y = 0; y < job.height; ++y) {
        // memmove: an image may be copied onto itself.
        std::memmove(destinationRow(job, y), sourceRow(job, y),
                     size_t(job.width) * size_t(job.sourceBytesPerPixel));
    }
}

// Goes row by row because the pitches of the two sides are independent; the converter sees only
// job.width pixels and never the bytes after them.
void convertRows(const SBlitJob& job, TRowConverter rowConverter) {
    for (int32_t y = 0; y < job.height; ++y) {
        rowConverter(sourceRow(job, y), job.width, destinationRow(job, y));
    }
}

// Rows the converter has no routine for: A4R4G4B4 widened by shifting, A1R5G5B5 to the three
// bytes widened by replication.
void convertRowA4R4G4B4ToA8R8G8B8(const void* in, int32_t count, void* out) {
    convertPixelRow<2, 4>(in, count, out, convertPixelA4R4G4B4ToA8R8G8B8);
}

// Replication carries full intensity over: a channel of 31 becomes 255, where the converter's own
// convertRowA1R5G5B5ToR8G8B8 shifts only and gives 248.
void convertRowA1R5G5B5ToR8G8B8Replicated(const void* in, int32_t count, void* out) {
    convertPixelRow<2, 3>(in, count, out, convertPixelA1R5G5B5ToA8R8G8B8);
}

// Each destination pixel of Bytes bytes becomes op(source pixel, destination pixel).
template <int Bytes, class Op> void combineRows(const SBlitJob& job, Op op) {
    for (int32_t y = 0; y < job.height; ++y) {
        const uint8_t* source = sourceRow(job, y);
        uint8_t* target = destinationRow(job, y);
        for (int32_t x = 0; x < job.width; ++x) {
            // Both pixels are read before the target is written, so op gets the old destination
            // value even when source and target are the same pixel.
            writePixelValue<Bytes>(target + Bytes * x, op(readPixelValue<Bytes>(source + Bytes * x),
                                                          readPixelValue<Bytes>(target + Bytes * x)));
        }
    }
}

// Each destination pixel of Bytes bytes becomes op(destination pixel); there is no source.
template <int Bytes, class Op> void transformRows(const SBlitJob& job, Op op) {
    for (int32_t y = 0; y < job.height; ++y) {
        uint8_t* target = destinationRow(job, y);
        for (int32_t x = 0; x < job.width; ++x) {
            writePixelValue<Bytes>(target + Bytes * x, op(readPixelValue<Bytes>(target + Bytes * x)));
        }
    }
}

void blendOneBitRows(const SBlitJob& job, TRowConverter) {
    for (int32_t y = 0; y < job.height; ++y) {
        const uint8_t* source = sourceRow(job, y);
        uint8_t* target = destinationRow(job, y);
        int32_t x = 0;
        // Two 16-bit pixels are handled per 32-bit word. With a width of 5 the pairs start at x =
        // 0 and 2, and the pixel at x = 4 is left for the single step below.
        for (; x + 1 < job.width; x += 2) {
            writePixel32(target + 2 * x,
                         blendOneBitAlphaPair(readPixel32(source + 2 * x), readPixel32(target + 2 * x)));
        }
        if (x < job.width) {
            writePixel16(target + 2 * x,
                         blendOneBitAlpha(readPixel16(source + 2 * x), readPixel16(target + 2 * x)));
        }
    }
}

void blendAlphaRows(const SBlitJob& job, TRowConverter) {
    combineRows<4>(job, blendAlphaA8R8G8B8);
}

void blendOneBitModulatedRows(const SBlitJob& job, TRowConverter) {
    // The colour's alpha shrinks to bit 15. With an alpha below 128 that bit is clear,
    // multiplyA1R5G5B5 clears it in every source pixel too, and the destination keeps its colour
    // bits.
    const uint32_t color = convertPixelA8R8G8B8ToA1R5G5B5(job.color);
    combineRows<2>(
        job, [color](uint32_t s, uint32_t d) { return blendOneBitAlpha(multiplyA1R5G5B5(s, color), d); });
}

void blendAlphaModulatedRows(const SBlitJob& job, TRowConverter) {
    const uint32_t color = job.color;
    combineRows<4>(job, [color](uint32_t s, uint32_t d) {
        // Source alpha times colour alpha: 128 and 128 give 64. Two alphas of 255 give 254, which
        // getAlphaWeight turns into 255 of 256, so a trace of the destination remains.
        const uint32_t weight = ((s >> 24) * (color >> 24)) >> 8;
        // A zero weight returns d whole, with its alpha byte; interpolating would give the same
        // colour but clear that byte.
        return weight == 0 ? d : interpolateA8R8G8B8(multiplyA8R8G8B8(s, color), d, getAlphaWeight(weight));
    });
}

void fillRows16(const SBlitJob& job, TRowConverter) {
    const uint32_t color = convertPixelA8R8G8B8ToA1R5G5B5(job.color);
    // The old pixel is ignored, so the fill also replaces bit 15, with the top bit of the colour's
    // alpha.
    transformRows<2>(job, [color](uint32_t) { return color; });
}

void fillRows32(const SBlitJob& job, TRowConverter) {
    const uint32_t color = job.color;
    transformRows<4>(job, [color](uint32_t) { return color; });
}

void blendColorRows16(const SBlitJob& job, TRowConverter) {
    const uint32_t color = convertPixelA8R8G8B8ToA1R5G5B5(job.color);
    // Brings the 0 to 256 weight down to the 0 to 32 that interpolateA1R5G5B5 expects: alpha 255
    // gives 256 and then 32, alpha 128 gives 129 and then 16, and an alpha below 8 gives 0.
    const uint32_t weight = getAlphaWeight(job.color >> 24) >> 3;
    transformRows<2>(job, [color, weight](uint32_t d) { return interpolateA1R5G5B5(color, d, weight); });
}

void blendColorRows32(const SBlitJob& job, TRowConverter) {
    const uint32_t color = job.color;
    // There is no shortcut for alpha 0 as in blendAlphaA8R8G8B8: the colour channels then stay as
    // they are, but the alpha byte is still cleared.
    const uint32_t weight = getAlphaWeight(job.color >> 24);
    transformRows<4>(job, [color, weight](uint32_t d) { return interpolateA8R8G8B8(color, d, weight); });
}

// One row of the table: the key of three numbers and what to run for it. rowConverter is set for
// convertRows only; the other routines ignore the argument.
struct SBlitRoutine {
    int32_t operation;
    int32_t destinationFormat;
    int32_t sourceFormat;
    TBlitRoutine routine;
    TRowConverter rowConverter;
};

// Taken first match first.
const SBlitRoutine s_routines[] = {
    {BLIT_COPY, MATCH_SAME, MATCH_SAME, copyRows, nullptr},
    {BLIT_COPY, COLOR_FORMAT_A1R5G5B5, COLOR_FORMAT_A8R8G8B8, convertRows, convertRowA8R8G8B8ToA1R5G5B5},
    {BLIT_COPY, COLOR_FORMAT_A1R5G5B5, COLOR_FORMAT_R8G8B8, convertRows, convertRowR8G8B8ToA1R5G5B5},
    {BLIT_COPY, COLOR_FORMAT_A1R5G5B5, COLOR_FORMAT_R5G6B5, convertRows, convertRowR5G6B5ToA1R5G5B5},
    {BLIT_COPY, COLOR_FORMAT_R5G6B5, COLOR_FORMAT_R8G8B8, convertRows, convertRowR8G8B8ToR5G6B5},
    {BLIT_COPY, COLOR_FORMAT_A4R4G4B4, COLOR_FORMAT_A8R8G8B8, convertRows, convertRowA8R8G8B8ToA4R4G4B4},
    {BLIT_COPY, COLOR_FORMAT_A8R8G8B8, COLOR_FORMAT_A1R5G5B5, convertRows, convertRowA1R5G5B5ToA8R8G8B8},
    {BLIT_COPY, COLOR_FORMAT_A8R8G8B8, COLOR_FORMAT_A4R4G4B4, convertRows, convertRowA4R4G4B4ToA8R8G8B8},
    {BLIT_COPY, COLOR_FORMAT_A8R8G8B8, COLOR_FORMAT_R8G8B8, convertRows, convertRowR8G8B8ToA8R8G8B8},
    {BLIT_COPY, COLOR_FORMAT_R8G8B8, COLOR_FORMAT_A1R5G5B5, convertRows,
     convertRowA1R5G5B5ToR8G8B8Replicated},
    {BLIT_COPY, COLOR_FORMAT_R8G8B8, COLOR_FORMAT_A8R8G8B8, convertRows, convertRowA8R8G8B8ToR8G8B8},
    {BLIT_ALPHA_BLEND, COLOR_FORMAT_A1R5G5B5, COLOR_FORMAT_A1R5G5B5, blendOneBitRows, nullptr},
    {BLIT_ALPHA_BLEND, COLOR_FORMAT_A8R8G8B8, COLOR_FORMAT_A8R8G8B8, blendAlphaRows, nullptr},
    {BLIT_ALPHA_BLEND_MODULATED, COLOR_FORMAT_A1R5G5B5, COLOR_FORMAT_A1R5G5B5, blendOneBitModulatedRows,
     nullptr},
    {BLIT_ALPHA_BLEND_MODULATED, COLOR_FORMAT_A8R8G8B8, COLOR_FORMAT_A8R8G8B8, blendAlphaModulatedRows,
     nullptr},
    {BLIT_FILL, COLOR_FORMAT_A1R5G5B5, MATCH_ANY, fillRows16, nullptr},
    {BLIT_FILL, COLOR_FORMAT_A8R8G8B8, MATCH_ANY, fillRows32, nullptr},
    {BLIT_BLEND_COLOR, COLOR_FORMAT_A1R5G5B5, MATCH_ANY, blendColorRows16, nullptr},
    {BLIT_BLEND_COLOR, COLOR_FORMAT_A8R8G8B8, MATCH_ANY, blendColorRows32, nullptr},
};

// A linear search that needs a destinationFormat from a real image, which Blit makes sure of
// first. Otherwise two missing images would compare equal and match the MATCH_SAME entry.
const SBlitRoutine* findRoutine(int32_t operation, int32_t destinationFormat, int32_t sourceFormat) {
    for (const SBlitRoutine& entry : s_routines) {
        if (entry.operation != operation) {
            continue;
        }
        const bool destinationMatches = entry.destinationFormat == MATCH_SAME
                                            ? destinationFormat == sourceFormat
                                            : entry.destinationFormat == destinationFormat;
        const bool sourceMatches = entry.sourceFormat == MATCH_ANY ||
                                   (entry.sourceFormat == MATCH_SAME ? sourceFormat == destinationFormat
                                                                     : entry.sourceFormat == sourceFormat);
        if (destinationMatches && sourceMatches) {
            return &entry;
        }
    }
    return nullptr;
}

int32_t formatOf(const CSoftwareImage* image) {
    return image ? int32_t(image->getColorFormat()) : NO_IMAGE;
}

// from moved towards to by weight / 2^Shift, red and blue together in one word (the bits between
// them take the borrows, which the masks then drop) and green alone.
template <uint32_t RedBlue, uint32_t Green, int Shift>
uint32_t interpolateParts(uint32_t to, uint32_t from, uint32_t weight) {
    // Example with Shift 8: blue from 255 towards 0 by weight 64 is -255 * 64 = 0xFFFFC040,
    // shifted 0x00FFFFC0, plus 255 is 0x010000BF, and the mask leaves 0xBF = 191. The unsigned
    // wraparound is intended.
    const uint32_t rb = ((((to & RedBlue) - (from & RedBlue)) * weight) >> Shift) + (from & RedBlue);
    const uint32_t g = ((((to & Green) - (from & Green)) * weight) >> Shift) + (from & Green);
    return (rb & RedBlue) | (g & Green);
}

// A rectangle in 64 bits, so that no corner arithmetic overflows.
struct SArea {
    int64_t x1 = 0;
    int64_t y1 = 0;
    int64_t x2 = 0;
    int64_t y2 = 0;

    SArea() = default;
    SArea(int64_t x1, int64_t y1, int64_t x2, int64_t y2) : x1(x1), y1(y1), x2(x2), y2(y2) {}
    explicit SArea(const core::CRect<int32_t>& r) : x1(r.x1), y1(r.y1), x2(r.x2), y2(r.y2) {}

    // The overlap with other; false when it is empty.
    bool intersect(const SArea& other, SArea& overlap) const {
        // The new area is complete before it is assigned, so overlap may be the same object as
        // other; Blit relies on this for its bounds. It is written even when the result is empty.
        overlap = SArea(x1 > other.x1 ? x1 : other.x1, y1 > other.y1 ? y1 : other.y1,
                        x2 < other.x2 ? x2 : other.x2, y2 < other.y2 ? y2 : other.y2);
        // Strict comparison: 0 to 10 and 10 to 20 only touch, share no pixel and count as empty.
        return overlap.x1 < overlap.x2 && overlap.y1 < overlap.y2;
    }
};

core::CRect<int32_t> wholeImage(const CSoftwareImage& image) {
    return core::CRect<int32_t>(0, 0, image.getSize().width, image.getSize().height);
}

} // namespace

uint32_t interpolateA8R8G8B8(uint32_t to, uint32_t from, uint32_t weight) {
    return interpolateParts<0x00FF00FFu, 0x0000FF00u, 8>(to, from, weight);
}

// Bits 5 to 9 lie free between blue and red and take red's fraction after the shift; a weight
// above 32 would overshoot the target colour.
uint32_t interpolateA1R5G5B5(uint32_t to, uint32_t from, uint32_t weight) {
    return interpolateParts<0x7C1Fu, 0x03E0u, 5>(to, from, weight);
}

// Shifting by 5 instead of dividing by 31 darkens slightly: 31 * 31 = 961 gives 30, so multiplying
// by white is not an exact copy.
uint32_t multiplyA1R5G5B5(uint32_t x, uint32_t y) {
    const uint32_t red = ((((x >> 10) & 0x1Fu) * ((y >> 10) & 0x1Fu)) >> 5) << 10;
    const uint32_t green = ((((x >> 5) & 0x1Fu) * ((y >> 5) & 0x1Fu)) >> 5) << 5;
    const uint32_t blue = ((x & 0x1Fu) * (y & 0x1Fu)) >> 5;
    return (x & y & 0x8000u) | red | green | blue;
}

// The alpha byte is multiplied like the colours. 255 * 255 gives 254, so white again loses one
// step.
uint32_t multiplyA8R8G8B8(uint32_t x, uint32_t y) {
    uint32_t result = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        result |= ((((x >> shift) & 0xFFu) * ((y >> shift) & 0xFFu)) >> 8) << shift;
    }
    return result;
}

uint32_t blendOneBitAlphaPair(uint32_t sources, uint32_t destinations) {
    // 0x7FFF in each half whose source pixel has bit 15.
    const uint32_t takeSource = ((sources & 0x80008000u) >> 15) * 0x7FFFu;
    // Example: sources 0x83E07C00 over destinations 0x801FFFFF give takeSource 0x7FFF0000. The
    // upper pixel becomes 0x03E0 plus the shared bit 15, the lower one keeps 0x7FFF, together
    // 0x83E07FFF.
    return (sources & takeSource) | (destinations & ~takeSource & 0x7FFF7FFFu) |
           (sources & destinations & 0x80008000u);
}

uint32_t blendOneBitAlpha(uint32_t source, uint32_t destination) {
    // Masking leaves the upper pixel zero on both sides, so the result has no bits above 15.
    return blendOneBitAlphaPair(source & 0xFFFFu, destination & 0xFFFFu);
}

uint32_t blendAlphaA8R8G8B8(uint32_t source, uint32_t destination) {
    const uint32_t alpha = source >> 24;
    // The two exits also decide the alpha byte: the destination's own or 255 survives here,
    // whereas the interpolation below returns 0 in it.
    if (alpha == 0) {
        return destination;
    }
    if (alpha == 255) {
        return source;
    }
    return interpolateA8R8G8B8(source, destination, getAlphaWeight(alpha));
}

bool intersectRects(const core::CRect<int32_t>& a, const core::CRect<int32_t>& b,
                    core::CRect<int32_t>& overlap) {
    SArea area;
    // Both inputs are copied into areas before overlap is written, so overlap may refer to a or b.
    // For an empty result its corners may be crossed.
    const bool overlaps = SArea(a).intersect(SArea(b), area);
    // Each corner is one of the inputs' corners, so it fits 32 bits.
    overlap = core::CRect<int32_t>(int32_t(area.x1), int32_t(area.y1), int32_t(area.x2), int32_t(area.y2));
    return overlaps;
}

// The lower-right corner is inclusive here, unlike the rectangles Blit takes; used as a clip it
// would leave out the last column and row.
core::CRect<int32_t> getLastPixelRect(const CSoftwareImage& image) {
    return core::CRect<int32_t>(0, 0, image.getSize().width - 1, image.getSize().height - 1);
}

bool Blit(int32_t operation, CSoftwareImage* destination, const core::CRect<int32_t>* clip,
          const core::CPoint2d* position, const CSoftwareImage* source,
          const core::CRect<int32_t>* sourceRect, uint32_t color) {
    if (!destination || !destination->getData()) {
        return false;
    }
    const SBlitRoutine* routine = findRoutine(operation, formatOf(destination), formatOf(source));
    if (!routine) {
        // Not worth a log line: callers try pairs the table does not hold and read the result.
        return false;
    }

    // In 64 bits: positions and rectangles come from callers and may lie far outside.
    SArea from;
    // Without a source, the rectangle only gives the size to fill. If both are missing, from stays
    // 0 by 0 and the call ends with false at the target check.
    if (sourceRect) {
        from = SArea(*sourceRect);
    } else if (source) {
        from = SArea(wholeImage(*source));
    }
    int64_t atX = position ? position->x : 0;
    int64_t atY = position ? position->y : 0;
    if (source) {
        // A rectangle reaching outside the source would read beyond its pixels: keep the part
        // inside and move the target by as much as its corner moved.
        SArea inside;
        if (!source->getData() || !from.intersect(SArea(wholeImage(*source)), inside)) {
            return false;
        }
        // Example: a source rectangle from x = -5 to 10 placed at 20 is cut to 0 to 10 and moves
        // to 25, so the remaining pixels land where they would have anyway.
        atX += inside.x1 - from.x1;
        atY += inside.y1 - from.y1;
        from = inside;
    }

    // The clip never reaches outside the destination either.
    SArea bounds(wholeImage(*destination));
    if (clip && !SArea(*clip).intersect(bounds, bounds)) {
        return false;
    }
    // The unclipped target is kept beside the clipped one: their difference tells below how many
    // source pixels to skip.
    const SArea wanted(atX, atY, atX + (from.x2 - from.x1), atY + (from.y2 - from.y1));
    SArea target;
    if (!wanted.intersect(bounds, target)) {
        return false;
    }

    SBlitJob job;
    job.color = color;
    // target lies inside the destination, whose size is 32-bit, so these narrowing casts lose
    // nothing.
    job.width = int32_t(target.x2 - target.x1);
    job.height = int32_t(target.y2 - target.y1);
    job.destinationPitch = destination->getPitch();
    job.destinationBytesPerPixel = destination->getBytesPerPixel();
    job.destination = static_cast<uint8_t*>(destination->getData()) + target.y1 * job.destinationPitch +
                      target.x1 * job.destinationBytesPerPixel;
    if (source) {
        // What the clip cut off at the left and top is skipped in the source too: wanted at x = 4
        // clipped to 10 starts 6 pixels further into the source.
        const int64_t sourceX = from.x1 + (target.x1 - wanted.x1);
        const int64_t sourceY = from.y1 + (target.y1 - wanted.y1);
        job.sourcePitch = source->getPitch();
        job.sourceBytesPerPixel = source->getBytesPerPixel();
        job.source = static_cast<const uint8_t*>(source->getData()) + sourceY * job.sourcePitch +
                     sourceX * job.sourceBytesPerPixel;
    } else {
        // source stays null and sourceBytesPerPixel 0; the routines reachable without a source
        // touch the destination only.
        job.sourcePitch = job.destinationBytesPerPixel * job.width;
    }
    routine->routine(job, routine->rowConverter);
    return true;
}

} // namespace video
} // namespace tov
