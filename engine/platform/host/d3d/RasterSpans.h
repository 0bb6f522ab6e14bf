#pragma once

#include "engine/platform/host/d3d/D3DTypes.h"

#include <cstddef>
#include <cstdint>

namespace tov {
namespace host {
namespace d3d {

// The per-pixel loop of the sprite path over several pixels at a time. Every path gives the bits
// of the scalar loop: the same integer steps, lane by lane.

// Ways the sprite path can fill its pixels.
enum EPixelPath : uint32_t {
    // One pixel at a time.
    PIXEL_PATH_SCALAR,
    // Four pixels at a time (SSE2, every x86-64 processor has it).
    PIXEL_PATH_SSE2,
    // Eight pixels at a time (AVX2), where the processor has it.
    PIXEL_PATH_AVX2,
};

// The widest path this processor runs.
EPixelPath getWidestPixelPath();
// True when this processor runs path.
bool isPixelPathAvailable(EPixelPath path);

// How a run of sprite pixels is shaded; the same for every row of a sprite.
struct SSpanShade {
    // Texels are read from consecutive columns (one texel per pixel, no addressing) instead of the
    // column tables.
    bool unitStep = false;
    // Texels of 24 bits, stored red first: their words have red and blue swapped.
    bool swapRedBlue = false;
    // Set bits ORed into every texel (0xFF000000 for textures without alpha).
    uint32_t texelFill = 0;
    // Per-channel modulation of the texel by diffuse, in the channels of modulateMask.
    bool modulate = false;
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t modulateMask = 0;
    // Source-alpha blending over the target; else the colour replaces it.
    bool blend = false;
    // Set bits ORed into what is read from and stored to the target (X formats store alpha as set
    // bits).
    uint32_t targetFill = 0;
    // D3DCMP_* of the alpha test against alphaRef (D3DCMP_ALWAYS: no test).
    uint32_t alphaFunc = D3DCMP_ALWAYS;
    uint32_t alphaRef = 0;
};

// One row of a sprite: count pixels of 32-bit ARGB at out. Texture rows and weights as the
// scalar loop takes them; not owned.
struct SSpanRow {
    uint8_t* out = nullptr;
    int32_t count = 0;
    // The two texture rows of bilinear filtering (the first alone for point sampling) and the
    // weight of the second, 0..255.
    const uint8_t* row0 = nullptr;
    const uint8_t* row1 = nullptr;
    uint32_t rowWeight = 0;
    // Unit step: byte offsets in the rows of the first pixel's two texels and the weight of the
    // second, the same for every pixel.
    int32_t firstOffset0 = 0;
    int32_t firstOffset1 = 0;
    uint32_t columnWeight = 0;
    // Otherwise, per pixel: the byte offsets of the two texels and the second's weight, each table
    // padded to a whole number of eight-pixel steps.
    const int32_t* offsets0 = nullptr;
    const int32_t* offsets1 = nullptr;
    const uint32_t* weights = nullptr;
    // Every second texel is the word after the first (32-bit texels away from the edges): the two
    // are read together.
    bool pairs = false;
};

// Rows of a sprite, each drawn as its SSpanRow says: rows rows from first.out on, pitch bytes
// apart; per row the texture rows and the weight of the second. The columns are first's. Not
// owned.
struct SSpanRows {
    SSpanRow first;
    int32_t pitch = 0;
    int32_t rows = 0;
    const uint8_t* const* rows0 = nullptr;
    const uint8_t* const* rows1 = nullptr;
    const uint32_t* rowWeights = nullptr;
    // Not 0: the rows lie this many bytes apart in the texture with one weight, and only the first
    // entries are given.
    ptrdiff_t rowStride = 0;
    // Bilinear filtering; else every row samples points of rows0. With aligned columns (every
    // column weight 0) a row of weight 0 gives the first texels back exactly, as point sampling
    // does.
    bool linear = false;
    bool alignedColumns = false;
    // Bilinear filtering works along the columns first: two rows of words (first.count of them,
    // padded to whole eight-pixel steps) hold texture rows filtered so, each computed once for the
    // rows that share it. Not owned.
    uint32_t* filtered[2] = {nullptr, nullptr};
    // The bytes of a texture row the columns read, from firstByte to lastByte (both included),
    // for the rows to come to be read ahead.
    int32_t firstByte = 0;
    int32_t lastByte = 0;
};

// Stores value into count words from p (on a word boundary), through the widest stores the processor
// has: a frame's rows filled so take a quarter less time than by a plain loop.
void fillWords(uint32_t* p, size_t count, uint32_t value);
// The AVX2 build of fillWords; only where the processor has AVX2.
void fillWordsAvx2(uint32_t* p, size_t count, uint32_t value);
// Copies count words from `from` to `to` (apart, on word boundaries) with the bits of set set in
// each, as fillWords stores.
void copyWordsSetting(uint32_t* to, const uint32_t* from, size_t count, uint32_t set);
void copyWordsSettingAvx2(uint32_t* to, const uint32_t* from, size_t count, uint32_t set);

// Shades rows as shade says through path (not the scalar one).
void drawSpanRows(EPixelPath path, const SSpanRows& rows, const SSpanShade& shade);
// The AVX2 build of drawSpanRows, compiled apart; only where the processor has AVX2.
void drawSpanRowsAvx2(const SSpanRows& rows, const SSpanShade& shade);

} // namespace d3d
} // namespace host
} // namespace tov
