#pragma once

#include "engine/platform/host/d3d/D3DTypes.h"
#include "engine/platform/host/d3d/RasterSpans.h"
#include "engine/platform/host/d3d/RasterWorkers.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tov {
namespace host {
namespace d3d {

// The software rasteriser behind the device. Draws are recorded as copies of their vertices and
// indices and carried out at flush by the worker threads: first set up into commands (transformed,
// projected, clipped, quads found), in chunks of a size no thread count changes, then drawn in
// bands of rows that the workers take in turn from a shared counter, each band going through the
// chunks in draw order as their setup is done. Every pixel is computed from its own row and column
// only, by the commands in their order, so any thread count gives the same bits.
//
// Conventions: pixel centres lie at integer coordinates; positions snap to 1/16 pixel; the
// top-left rule decides pixels whose centre lies on an edge; attributes are interpolated
// linearly in screen space with exact integer arithmetic (positions, and attributes in fixed
// point), so the two halves of a quad agree with each other and with the sprite path.

// Pixels the rasteriser reads or writes; not owned.
struct SRasterImage {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    uint32_t format = D3DFMT_UNKNOWN;
    // Textures: every texel reads alpha 255 (a format without alpha, or texels known to be so), or
    // every texel reads alpha 0.
    bool opaque = false;
    bool transparent = false;

    bool operator==(const SRasterImage& other) const {
        return bits == other.bits && width == other.width && height == other.height && pitch == other.pitch &&
               format == other.format;
    }
};

constexpr uint32_t kRasterStages = 4;
constexpr uint32_t kMaxMipLevels = 16;

// One texture stage as the pixels see it.
struct SRasterStage {
    uint32_t colorOp = D3DTOP_DISABLE;
    uint32_t colorArg1 = D3DTA_TEXTURE;
    uint32_t colorArg2 = D3DTA_CURRENT;
    uint32_t alphaOp = D3DTOP_DISABLE;
    uint32_t alphaArg1 = D3DTA_TEXTURE;
    uint32_t alphaArg2 = D3DTA_CURRENT;
    // The mip levels of the bound texture (null: none bound); owned by the texture.
    const SRasterImage* levels = nullptr;
    uint32_t levelCount = 0;
    uint32_t addressU = D3DTADDRESS_WRAP;
    uint32_t addressV = D3DTADDRESS_WRAP;
    uint32_t borderColor = 0;
    uint32_t magFilter = D3DTEXF_POINT;
    uint32_t minFilter = D3DTEXF_POINT;
    uint32_t mipFilter = D3DTEXF_NONE;
    uint32_t maxMipLevel = 0;
    float lodBias = 0.0f;
};

// The pipeline state of a run of draws.
struct SRasterState {
    SRasterStage stages[kRasterStages];
    // Stages before the first disabled one.
    uint32_t stageCount = 0;
    uint32_t textureFactor = 0xFFFFFFFFu;
    bool alphaTest = false;
    uint32_t alphaFunc = D3DCMP_ALWAYS;
    uint32_t alphaRef = 0;
    bool blend = false;
    uint32_t srcBlend = D3DBLEND_ONE;
    uint32_t destBlend = D3DBLEND_ZERO;
    uint32_t blendOp = D3DBLENDOP_ADD;
    bool depthTest = false;
    uint32_t depthFunc = D3DCMP_LESSEQUAL;
    bool depthWrite = false;
    // The stencil test, on a depth buffer with stencil bits: (ref & mask) func (stored & mask),
    // then the operation of its outcome (D3DSTENCILOP_*) on the stored value, bits of writeMask
    // only.
    bool stencilTest = false;
    uint32_t stencilFunc = D3DCMP_ALWAYS;
    uint32_t stencilRef = 0;
    uint32_t stencilMask = 0xFFFFFFFFu;
    uint32_t stencilWriteMask = 0xFFFFFFFFu;
    uint32_t stencilFail = D3DSTENCILOP_KEEP;
    uint32_t stencilDepthFail = D3DSTENCILOP_KEEP;
    uint32_t stencilPass = D3DSTENCILOP_KEEP;
    // D3DCOLORWRITEENABLE bits.
    uint32_t colorMask = 0xF;
    bool flatShading = false;
    bool lastPixel = true;
    float pointSize = 1.0f;
    // Pixels that may be touched: viewport, scissor and target together; right and bottom
    // excluded.
    int32_t clipLeft = 0;
    int32_t clipTop = 0;
    int32_t clipRight = 0;
    int32_t clipBottom = 0;
};

// A vertex after the transforms: clip-space position (or screen position for pre-transformed
// draws), colour channels 0..255 as floats, texture coordinates per stage, and the distances to
// the enabled user clip planes (inside when not negative).
struct SRasterVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
    float color[4] = {255.0f, 255.0f, 255.0f, 255.0f}; // a, r, g, b
    float uv[kRasterStages][2] = {};
    float clipDistance[8] = {};
};

// What a draw call adds to the state: the viewport, culling and clipping.
struct SDrawParams {
    float viewportX = 0.0f;
    float viewportY = 0.0f;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    float minZ = 0.0f;
    float maxZ = 1.0f;
    // D3DCULL_*: which winding is dropped.
    uint32_t cull = D3DCULL_NONE;
    // Enabled user clip planes, in clipDistance order.
    uint32_t clipPlaneCount = 0;
    // Screen positions given: no projection and no depth clipping.
    bool preTransformed = false;
};

// How the vertices of a draw become raster vertices: where their parts lie, the transforms, and
// what each stage's texture coordinates come from.
struct SVertexSetup {
    SVertexLayout layout;
    // World x view x projection; the world transform alone gives the distances to the clip planes.
    SMatrix transform;
    SMatrix world;
    // The enabled user clip planes, in clipDistance order.
    uint32_t clipPlaneCount = 0;
    float clipPlanes[8][4] = {};
    // Per stage: D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS and the texture transform.
    uint32_t texCoordIndex[kRasterStages] = {};
    uint32_t textureTransformFlags[kRasterStages] = {};
    SMatrix textureMatrices[kRasterStages];
};

class CRasterizer {
public:
    // threadCount bands of work in parallel (0: one per processor the thread may run on, at most
    // 16).
    explicit CRasterizer(uint32_t threadCount = 0);
    ~CRasterizer();
    CRasterizer(const CRasterizer&) = delete;
    CRasterizer& operator=(const CRasterizer&) = delete;

    // Threads that share a flush.
    uint32_t getThreadCount() const;
    // Replaces the worker threads (0: one per processor); flushes first.
    void setThreadCount(uint32_t count);
    // Turns the screen-aligned quad path on or off (on at start); results are the same.
    void setSpritePathEnabled(bool enabled) { m_spritePath = enabled; }
    // Quads drawn through the sprite path by the flushes since construction (for tests and tuning).
    uint64_t getSpriteCount() const { return m_spritesDrawn; }
    // Chooses how the sprite path fills its pixels (the widest the processor has at start); false,
    // and no change, for a path the processor lacks. Results are the same.
    bool setPixelPath(EPixelPath path);
    EPixelPath getPixelPath() const { return m_pixelPath; }

    // Sets the colour target and the depth buffer (depth bits null: none); flushes when they
    // change.
    void setTargets(const SRasterImage& color, const SRasterImage& depth);
    // Records a state for the draws that follow; returns its number for the draw calls.
    uint32_t addState(const SRasterState& state);
    // Records how the vertices of the draws that follow are made; returns its number for them.
    uint32_t addVertexSetup(const SVertexSetup& setup);

    // Clears rect (pixels, right and bottom excluded, cut to the targets): D3DCLEAR_* flags.
    void clear(const SRect& rect, uint32_t flags, uint32_t color, float z, uint32_t stencil);
    // Records primitiveCount primitives of type (D3DPT_*) over the vertices at `vertices`, stride
    // bytes apart, made as setup says; through indices (indexBytes 2 or 4 each; null: the vertices
    // in order), of which those below minIndex or past minIndex + vertexCount - 1 are skipped
    // (without indices the vertices are 0 .. vertexCount - 1). The vertices and indices are
    // copied: the caller may change them once the call returns. They are transformed, projected,
    // clipped and set up at flush, on the workers, in the order of the draws.
    void draw(uint32_t type, uint32_t primitiveCount, const uint8_t* indices, uint32_t indexBytes,
              uint32_t minIndex, uint32_t vertexCount, const uint8_t* vertices, uint32_t stride,
              uint32_t state, uint32_t setup, const SDrawParams& params);

    // A band of rows top .. bottom - 1 that a flush hands over. filled: the band held nothing but
    // clears, the last of its colour covering it all; its colour part was not drawn, so the target
    // keeps older pixels there and every pixel stands for color (as the target stores it).
    struct SBandRows {
        int32_t top = 0;
        int32_t bottom = 0;
        bool filled = false;
        uint32_t color = 0;
    };
    // Carries out every recorded command; afterwards the targets hold the results. With rows, the
    // whole colour target is gone through in bands even without commands, and each band is handed
    // to rows on the worker that drew it, after its commands: the band is still in that
    // processor's cache. With fills too, bands may come filled (32-bit targets only).
    void flush(const std::function<void(const SBandRows&)>* rows = nullptr, bool fills = false);
    // The colour target set last.
    const SRasterImage& getColorTarget() const { return m_color; }
    // True when draws or clears wait for a flush.
    bool hasPending() const { return !m_records.empty(); }
    // States and vertex setups recorded since the last flush (a flush forgets them).
    uint32_t getStateCount() const { return uint32_t(m_states.size()); }
    uint32_t getVertexSetupCount() const { return uint32_t(m_setups.size()); }

    struct SScreenVertex;
    struct STriangle;
    struct SSprite;
    struct SLine;
    struct SPoint;
    struct SClear;
    struct SCommand;
    struct SCommandList;
    struct SRecord;
    struct SPiece;
    struct SChunk;
    struct SSetupScratch;

private:
    // Rows top .. bottom (both included) that one worker draws at a time, and its number.
    struct SBand {
        int32_t top;
        int32_t bottom;
        uint32_t thread;
    };

    // Setup at flush, on a worker, into the list of the chunk it sets up (RasterSetup.cpp).
    void setUpChunk(SChunk& chunk, SSetupScratch& scratch);
    void setUpRecord(const SRecord& record, uint32_t first, uint32_t end, SSetupScratch& scratch);
    // The vertex of the record being set up, made and projected on first use.
    void prepareVertex(uint32_t id, SSetupScratch& scratch);
    void setUpTriangles(const SRecord& record, const uint32_t* indices, uint32_t count,
                        SSetupScratch& scratch);
    void setUpLines(const SRecord& record, const uint32_t* indices, uint32_t count, SSetupScratch& scratch);
    void setUpPoints(const SRecord& record, const uint32_t* indices, uint32_t count, SSetupScratch& scratch);
    void clipTriangle(const SRasterVertex& a, const SRasterVertex& b, const SRasterVertex& c, uint32_t state,
                      const SDrawParams& params, SSetupScratch& scratch);
    bool trySprite(const uint32_t* first, const uint32_t* second, uint32_t state, uint32_t cull,
                   SSetupScratch& scratch);
    void setupTriangle(const SScreenVertex& a, const SScreenVertex& b, const SScreenVertex& c, uint32_t state,
                       uint32_t cull, SCommandList& out);
    void addLine(SRasterVertex a, SRasterVertex b, uint32_t state, const SDrawParams& params,
                 SCommandList& out);

    // Sorts the commands of a chunk just set up into the flush's bands.
    void binChunk(SChunk& chunk) const;
    // Cuts the recorded draws into chunks of setup work (whole draws or runs of their primitives).
    void makeChunks();
    // fills: a band of clears alone is handed over filled (its colour part left undone) and true
    // returned, with its colour.
    bool runBand(const SBand& band, bool fills, uint32_t& color);
    void rasterTriangle(const STriangle& t, const SBand& band);
    void rasterSprite(const SSprite& s, const SBand& band);
    void rasterLine(const SLine& l, const SBand& band);
    void rasterPoint(const SPoint& p, const SBand& band);
    // Clears the band's part of c; without its colour part where the next command hides it.
    void rasterClear(const SClear& c, const SBand& band, bool hidden);
    // True when the first command after the clear at position of chunk's commands in the band
    // (band) covers every colour pixel the clear leaves there with values of its own (an opaque
    // sprite).
    bool isClearHidden(uint32_t chunk, uint32_t position, uint32_t band, const SBand& rows) const;
    // Returns once chunk is set up, its commands complete.
    void waitForChunk(const SChunk& chunk) const;

    std::unique_ptr<CRasterWorkers> m_workers;
    SRasterImage m_color;
    SRasterImage m_depth;
    std::vector<SRasterState> m_states;
    std::vector<SVertexSetup> m_setups;
    // The draws and clears since the last flush, in order, and the bytes of their vertices and
    // indices.
    std::vector<SRecord> m_records;
    std::vector<SClear> m_clears;
    std::vector<uint8_t> m_vertexBytes;
    std::vector<uint8_t> m_indexBytes;
    // The setup work of a flush; kept from flush to flush, with all they hold, so that the lists
    // allocate only while they grow.
    std::vector<SPiece> m_pieces;
    std::vector<std::unique_ptr<SChunk>> m_chunks;
    uint32_t m_chunkCount = 0;
    // Per worker: the column tables and filtered rows of the sprite path, and the setup's own.
    std::vector<std::vector<int32_t>> m_scratch;
    std::vector<std::unique_ptr<SSetupScratch>> m_setupScratch;
    // The next chunk and the next band a worker takes during a flush, the rows of each band and how
    // many there are; a chunk is set up once its number matches the flush's.
    std::atomic<uint32_t> m_nextChunk{0};
    std::atomic<uint32_t> m_nextBand{0};
    uint32_t m_flushNumber = 0;
    int32_t m_bandRows = 1;
    uint32_t m_bandCount = 0;
    EPixelPath m_pixelPath = getWidestPixelPath();
    bool m_spritePath = true;
    uint64_t m_spritesDrawn = 0;
};

} // namespace d3d
} // namespace host
} // namespace tov
