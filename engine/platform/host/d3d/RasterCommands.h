#pragma once

// What the rasteriser's setup hands to its band drawing: the records of the draws and clears of a
// flush, the chunks of setup work they are cut into, the commands each chunk makes, and the
// fixed-point conventions both sides share. Internal to the rasteriser.

#include "engine/platform/host/d3d/RasterPixels.h"
#include "engine/platform/host/d3d/Rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tov {
namespace host {
namespace d3d {
namespace raster {

// Positions in 1/16 pixel; texture coordinates in 1/256 texel of the level they sample, so that a
// texel centre of any texture size is exact (level choice measures them in 1/65536 of the
// texture); colours in 1/256 of a channel step; depth in 24 bits.
constexpr int32_t kSubPixel = 16;
constexpr int32_t kUvOne = 65536;
constexpr int32_t kUvLimit = (1 << 21) - 1;
constexpr int32_t kTexelOne = 256;
// Keeps the products of the interpolation within 64 bits (positions stay inside the guard band).
constexpr int32_t kTexelLimit = (1 << 23) - 1;
constexpr int32_t kDepthMax = (1 << 24) - 1;
// Fixed-point coordinate steps per 1/16 pixel, as texture units per pixel.
constexpr double kUvUnitsPerPixel = double(kSubPixel) / double(kUvOne);
// Bands per worker: enough that a worker held up elsewhere leaves its share to the others, few
// enough that a sprite crosses only a few of them. A band of at most 32 rows keeps the target
// rows that its sprites blend into in the processor's cache, even on one worker.
constexpr int32_t kBandsPerWorker = 4;
// A flush of many primitives a worker spends more on entering each of them once per band it
// crosses than it loses to bands of unequal work: it takes fewer, taller bands.
constexpr uint64_t kTallBandPrimitives = 64;
constexpr int32_t kTallBandsPerWorker = 2;
constexpr int32_t kMinBandRows = 8;
constexpr int32_t kMaxBandRows = 32;
// Screen positions are kept within this many pixels of the origin by clipping.
constexpr float kGuardBand = 8192.0f;

constexpr uint32_t kAttrZ = 0;
constexpr uint32_t kAttrColor = 1;
constexpr uint32_t kAttrUv = 5;
constexpr uint32_t kAttrCount = kAttrUv + 2 * kRasterStages;

enum ECommandKind : uint32_t { COMMAND_CLEAR, COMMAND_TRIANGLE, COMMAND_SPRITE, COMMAND_LINE, COMMAND_POINT };

inline int32_t toFixedPosition(float v) {
    return int32_t(std::floor(double(v) * kSubPixel + 0.5));
}

inline int32_t toDepth(float z) {
    const double d = std::floor(double(std::min(std::max(z, 0.0f), 1.0f)) * kDepthMax + 0.5);
    return int32_t(d);
}

inline int32_t toFixedColor(float c) {
    const float clamped = std::min(std::max(c, 0.0f), 255.0f);
    return int32_t(std::floor(double(clamped) * 256.0 + 0.5)) + 128;
}

inline uint32_t fixedColorToArgb(const int32_t* c) {
    auto ch = [](int32_t v) { return uint32_t(std::min(std::max(v >> 8, 0), 255)); };
    return packColor(ch(c[0]), ch(c[1]), ch(c[2]), ch(c[3]));
}

// The whole periods taken off a stage's coordinates so they stay small; sampling is the same.
inline double uvShift(uint32_t address, double minimum) {
    if (address == D3DTADDRESS_WRAP) {
        return std::floor(minimum);
    }
    if (address == D3DTADDRESS_MIRROR) {
        return 2.0 * std::floor(minimum / 2.0);
    }
    return 0.0;
}

inline int32_t toFixedUv(double v) {
    const double f = std::floor(v * kUvOne + 0.5);
    return int32_t(std::min(std::max(f, double(-kUvLimit)), double(kUvLimit)));
}

// v (a coordinate of a texture size texels wide or high) in 1/256 texel.
inline int32_t toFixedTexel(double v, int32_t size) {
    const double f = std::floor(v * size * kTexelOne + 0.5);
    return int32_t(std::min(std::max(f, double(-kTexelLimit)), double(kTexelLimit)));
}

// The viewport position and depth of a clip-space vertex with w > 0.
inline void toViewport(const SRasterVertex& v, const SDrawParams& params, float& x, float& y, float& z) {
    const float iw = 1.0f / v.w;
    x = params.viewportX + (v.x * iw + 1.0f) * params.viewportWidth * 0.5f;
    y = params.viewportY + (1.0f - v.y * iw) * params.viewportHeight * 0.5f;
    z = params.minZ + v.z * iw * (params.maxZ - params.minZ);
}

inline bool isModulateTextureDiffuse(uint32_t op, uint32_t arg1, uint32_t arg2) {
    auto isDiffuse = [](uint32_t a) { return a == D3DTA_DIFFUSE || a == D3DTA_CURRENT; };
    return op == D3DTOP_MODULATE &&
           ((arg1 == D3DTA_TEXTURE && isDiffuse(arg2)) || (arg2 == D3DTA_TEXTURE && isDiffuse(arg1)));
}

// The exact coordinates of the centres of pixels first, first + 1, ... on a sprite whose edges
// edge0 and edge1 (1/16 pixel) take the coordinates uv0 and uv1: uv0 + floor(n / span), n growing
// by a whole pixel each step, kept as quotient q and remainder r so a step divides nothing.
struct SAxisWalk {
    SAxisWalk() = default;
    SAxisWalk(int32_t first, int32_t edge0, int32_t edge1, int32_t uv0, int32_t uv1)
        : span(int64_t(edge1) - edge0), origin(uv0) {
        const int64_t step = (int64_t(uv1) - uv0) * kSubPixel;
        stepQ = floorDiv(step, span);
        stepR = step - stepQ * span;
        const int64_t start = (int64_t(uv1) - uv0) * (int64_t(first) * kSubPixel - edge0);
        q = floorDiv(start, span);
        r = start - q * span;
    }
    int64_t coordinate() const { return origin + q; }
    void next() {
        q += stepQ;
        r += stepR;
        if (r >= span) {
            r -= span;
            ++q;
        }
    }
    // n steps at once (n >= 0): where n calls of next lead, with one division at most.
    void advance(int64_t n) {
        q += n * stepQ;
        r += n * stepR;
        if (r >= span) {
            const int64_t carry = r / span;
            q += carry;
            r -= carry * span;
        }
    }

    int64_t span = 1;
    int64_t origin = 0;
    int64_t stepQ = 0;
    int64_t stepR = 0;
    int64_t q = 0;
    int64_t r = 0;
};

} // namespace raster

struct CRasterizer::SScreenVertex {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t color[4] = {};
    float uv[kRasterStages][2] = {};
    bool clip = false;
};

struct CRasterizer::STriangle {
    uint32_t state = 0;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x[3] = {};
    int32_t y[3] = {};
    int64_t area = 0;
    int32_t minY = 0;
    int32_t maxY = 0;
    uint32_t varying = 0;
    int32_t base[raster::kAttrCount] = {};
    int64_t gx[raster::kAttrCount] = {};
    int64_t gy[raster::kAttrCount] = {};
    uint8_t level[kRasterStages] = {};
    bool linear[kRasterStages] = {};
};

struct CRasterizer::SSprite {
    uint32_t state = 0;
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    // The pixels it covers (right and bottom excluded), inside the state's clip rectangle.
    int32_t pixelLeft = 0;
    int32_t pixelRight = 0;
    int32_t pixelTop = 0;
    int32_t pixelBottom = 0;
    // Every covered pixel gets a value that owes nothing to what the target held.
    bool covers = false;
    uint32_t color = 0;
    uint32_t z = 0;
    int32_t u0[kRasterStages] = {};
    int32_t u1[kRasterStages] = {};
    int32_t v0[kRasterStages] = {};
    int32_t v1[kRasterStages] = {};
    uint8_t level[kRasterStages] = {};
    bool linear[kRasterStages] = {};
    // Stage 0's coordinates from the first covered column and row on, found once for every band.
    raster::SAxisWalk columns;
    raster::SAxisWalk rows;
};

struct CRasterizer::SLine {
    uint32_t state = 0;
    float x[2] = {};
    float y[2] = {};
    float z[2] = {};
    float color[2][4] = {};
    float uv[2][kRasterStages][2] = {};
    uint8_t level[kRasterStages] = {};
    bool linear[kRasterStages] = {};
};

struct CRasterizer::SPoint {
    uint32_t state = 0;
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    uint32_t color = 0;
    uint32_t z = 0;
    int32_t u[kRasterStages] = {};
    int32_t v[kRasterStages] = {};
    uint8_t level[kRasterStages] = {};
    bool linear[kRasterStages] = {};
};

struct CRasterizer::SClear {
    SRect rect;
    uint32_t flags = 0;
    uint32_t color = 0;
    uint32_t z = 0;
    uint32_t stencil = 0;
};

struct CRasterizer::SCommand {
    uint32_t kind = 0;
    uint32_t index = 0;
    // The rows it may touch, both included.
    int32_t top = 0;
    int32_t bottom = 0;
};

// The commands one chunk of setup work made, in draw order, and the records they point into.
struct CRasterizer::SCommandList {
    std::vector<SCommand> commands;
    std::vector<STriangle> triangles;
    std::vector<SSprite> sprites;
    std::vector<SLine> lines;
    std::vector<SPoint> points;
    std::vector<SClear> clears;
    // Quads it drew through the sprite path.
    uint64_t spritesDrawn = 0;

    // Adds a command of kind for the record at index, over the rows top .. bottom (both included).
    void push(uint32_t kind, size_t index, int32_t top, int32_t bottom) {
        SCommand command;
        command.kind = kind;
        command.index = uint32_t(index);
        command.top = top;
        command.bottom = bottom;
        commands.push_back(command);
    }
    // Empties the list; what it allocated stays for the next flush.
    void reset() {
        commands.clear();
        triangles.clear();
        sprites.clear();
        lines.clear();
        points.clear();
        clears.clear();
        spritesDrawn = 0;
    }
};

// A draw call or a clear as it was recorded.
struct CRasterizer::SRecord {
    // D3DPT_* of a draw, or kClearRecord.
    uint32_t type = 0;
    // A clear counts as one.
    uint32_t primitiveCount = 0;
    uint32_t state = 0;
    uint32_t setup = 0;
    SDrawParams params;
    // Where its vertices (vertexCount of them, stride bytes apart, the first at vertex minIndex of
    // the draw's) and indices (indexBytes each, 0: none) lie in the flush's bytes.
    size_t vertices = 0;
    size_t indices = 0;
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
    uint32_t indexBytes = 0;
    uint32_t minIndex = 0;
    // A clear's number among the flush's clears.
    uint32_t clear = 0;
};

namespace raster {
// The type of a record that is a clear.
constexpr uint32_t kClearRecord = 0xFFFFFFFFu;
} // namespace raster

// The primitives first .. end - 1 of a record: a chunk's part of it.
struct CRasterizer::SPiece {
    uint32_t record = 0;
    uint32_t first = 0;
    uint32_t end = 0;
};

// A run of the flush's pieces that one worker sets up at a time, and what that made.
struct CRasterizer::SChunk {
    size_t firstPiece = 0;
    size_t endPiece = 0;
    SCommandList list;
    // The list's commands by the bands they reach, in draw order: band b's are the commands at
    // bandCommands[bandStarts[b]] .. bandCommands[bandStarts[b + 1] - 1], so that a band walks
    // only its own.
    std::vector<uint32_t> bandStarts;
    std::vector<uint32_t> bandCommands;
    // The number of the flush once its list is complete.
    std::atomic<uint32_t> done{0};
};

// What a worker keeps while it sets up chunks.
struct CRasterizer::SSetupScratch {
    SCommandList* out = nullptr;
    // The record being set up, its vertices' bytes and setup.
    const SRecord* record = nullptr;
    const uint8_t* vertexBytes = nullptr;
    const SVertexSetup* setup = nullptr;
    // Its vertices by number, made and projected on first use: those whose stamp is the piece's.
    std::vector<SRasterVertex> vertices;
    std::vector<SScreenVertex> screen;
    std::vector<uint32_t> stamps;
    uint32_t stamp = 0;
    // The vertex numbers of a piece's primitives.
    std::vector<uint32_t> indices;
    // Kept between clipped triangles so that clipping allocates only while they grow.
    std::vector<SRasterVertex> clipPolygon;
    std::vector<SRasterVertex> clipNext;
    std::vector<SScreenVertex> clipScreen;
};

} // namespace d3d
} // namespace host
} // namespace tov
