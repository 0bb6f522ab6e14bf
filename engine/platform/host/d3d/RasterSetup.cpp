/*
 * Decodes the vertices and indices that recorded draws left in byte buffers into triangles,
 * sprites, lines, points and clears, each with the rows it may touch. makeChunks has to run first,
 * because it fills the pieces that setUpChunk then walks; setUpRecord resolves their vertex
 * numbers and passes them on by primitive type. Two triangles that form a plain upright rectangle
 * become one sprite, and triangles or lines that reach past the limits are clipped before they are
 * recorded. Setting up a chunk writes only that chunk's list and the caller's scratch, so
 * concurrent calls need a different chunk and scratch each.
 */
#include "engine/platform/host/d3d/RasterCommands.h"

#include "engine/platform/host/d3d/RasterPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The setup half of the rasteriser: the recorded draws turned into commands on the workers at
// flush, chunk by chunk, each into a list of its own.

namespace tov {
namespace host {
namespace d3d {

using namespace raster;

namespace {

// Primitives a chunk of setup work holds, about; a record of its own counts as a few more. The
// same for every worker count, so that every worker count cuts the draws alike.
constexpr uint32_t kChunkWork = 128;
// With this, a draw of 4 triangles weighs 12, so the eleventh such draw brings a chunk to 132 and
// closes it.
constexpr uint32_t kRecordWork = 8;

// Copies the bytes because a vertex may start at any address, given a stride that need not be a
// multiple of 4.
float readFloat(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Positive when a, b, c run clockwise on the screen, where y grows downwards. Corners (0,0),
// (16,0), (0,16), half a pixel square in 1/16 pixel, give 16 x 16 = 256. The products are taken in
// 64 bits because positions near the guard band would overflow 32.
int64_t doubleArea(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
    return int64_t(bx - ax) * (cy - ay) - int64_t(by - ay) * (cx - ax);
}
// True when a triangle of that area has none or its winding is the one cull drops.
bool isCulled(int64_t area, uint32_t cull) {
    return area == 0 || (cull == D3DCULL_CW && area > 0) || (cull == D3DCULL_CCW && area < 0);
}

// True when a sprite drawn in state with the diffuse colour (stage 0 sampling level) gives every
// pixel it covers a value that owes nothing to what the target held: no test or mask keeps a
// pixel, and either nothing is blended or texture and colour are opaque through the stage, so
// that source-alpha blending gives the colour back.
bool coversTarget(const SRasterState& state, uint32_t diffuse, uint8_t level, bool depthBuffer) {
    // Only a single stage is analysed. False claims nothing, so any combination not recognised
    // below may end in it.
    if (state.stageCount != 1 || state.colorMask != 0xF || state.alphaTest ||
        ((state.depthTest || state.stencilTest) && depthBuffer)) {
        return false;
    }
    if (!state.blend) {
        return true;
    }
    const SRasterStage& stage = state.stages[0];
    if (state.srcBlend != D3DBLEND_SRCALPHA || state.destBlend != D3DBLEND_INVSRCALPHA ||
        state.blendOp != D3DBLENDOP_ADD || !stage.levels) {
        return false;
    }
    // The border colour may be seen through.
    const bool opaque = stage.levels[level].opaque && stage.addressU != D3DTADDRESS_BORDER &&
                        stage.addressV != D3DTADDRESS_BORDER;
    if (stage.alphaOp == D3DTOP_SELECTARG1 && stage.alphaArg1 == D3DTA_TEXTURE) {
        return opaque;
    }
    // Both alphas at 255 multiply to exactly 255 (div255 of 65025), and lerpColor with a weight of
    // 255 returns its first colour unchanged. A diffuse alpha of 254 would already let some of the
    // target through.
    return opaque && isModulateTextureDiffuse(stage.alphaOp, stage.alphaArg1, stage.alphaArg2) &&
           (diffuse >> 24) == 255;
}

// True when a sprite drawn in state with the diffuse colour (stage 0 sampling level) changes no
// pixel: it blends by a source alpha of 0 throughout and tests nothing that writes the depth
// buffer. A target without alpha keeps its pixels' colours; the bits it does not store may end
// up otherwise.
bool leavesTarget(const SRasterState& state, uint32_t diffuse, uint8_t level, bool depthBuffer) {
    if (state.stageCount != 1 || !state.blend || state.srcBlend != D3DBLEND_SRCALPHA ||
        state.destBlend != D3DBLEND_INVSRCALPHA || state.blendOp != D3DBLENDOP_ADD ||
        (depthBuffer && ((state.depthTest && state.depthWrite) || state.stencilTest))) {
        return false;
    }
    const SRasterStage& stage = state.stages[0];
    // Border addressing can bring the border colour into the sprite, so its alpha has to be 0 too.
    // Without it, only the texels of the level count.
    const bool clear = stage.levels && stage.levels[level].transparent &&
                       ((stage.addressU != D3DTADDRESS_BORDER && stage.addressV != D3DTADDRESS_BORDER) ||
                        (stage.borderColor >> 24) == 0);
    if (stage.alphaOp == D3DTOP_SELECTARG1 && stage.alphaArg1 == D3DTA_TEXTURE) {
        return clear;
    }
    // One factor of 0 is enough to make the product 0, so either an empty texture level or a
    // diffuse alpha of 0 will do. The branch above selects the texture alone, where the diffuse
    // alpha has no say.
    return isModulateTextureDiffuse(stage.alphaOp, stage.alphaArg1, stage.alphaArg2) &&
           (clear || (diffuse >> 24) == 0);
}

// Level and filter of a stage for the given texture-coordinate gradients (units per pixel).
void chooseLevel(const SRasterStage& stage, double dudx, double dudy, double dvdx, double dvdy,
                 uint8_t& level, bool& linear) {
    level = 0;
    linear = false;
    if (!stage.levels) {
        return;
    }
    const double w = stage.levels[0].width;
    const double h = stage.levels[0].height;
    // hypot of a value and 0 is the value's magnitude exactly: sprites, whose gradients run along
    // the axes, are spared the library calls.
    auto length = [](double a, double b) {
        return b == 0.0 ? std::fabs(a) : a == 0.0 ? std::fabs(b) : std::hypot(a, b);
    };
    // Texels of level 0 crossed per pixel, the larger of the steps along x and along y. A 256
    // texel wide texture over 128 pixels moves 1/128 of the texture per pixel, which makes 2.
    const double rho = std::max(length(dudx * w, dvdx * h), length(dudy * w, dvdy * h));
    // Without a bias, log2 (monotonic, 0 at 1) is needed only to choose among mip levels.
    const bool levels = stage.mipFilter != D3DTEXF_NONE && stage.levelCount > 1;
    // -64 stands in for the logarithm of 0, when the coordinates do not change at all, and keeps
    // that case far on the magnified side. Where the level cannot matter, 1 and 0 only tell
    // shrinking from enlarging.
    const double lod = stage.lodBias == 0.0f && !levels
                           ? (rho > 1.0 ? 1.0 : 0.0)
                           : (rho > 0.0 ? std::log2(rho) : -64.0) + stage.lodBias;
    // Enlarged or exact size: the magnification filter applies, and the level is the most detailed
    // one allowed, limited to those that exist.
    if (lod <= 0.0) {
        linear = stage.magFilter >= D3DTEXF_LINEAR;
        level = uint8_t(std::min<uint32_t>(stage.maxMipLevel, stage.levelCount - 1));
        return;
    }
    linear = stage.minFilter >= D3DTEXF_LINEAR;
    uint32_t chosen = 0;
    if (levels) {
        // Rounds to the nearest level: 256 texels over 100 pixels give a ratio of 2.56, a
        // logarithm of about 1.36, and so level 1. The maxMipLevel applied next is the lowest
        // level number allowed, not the highest.
        chosen = uint32_t(std::min(std::floor(lod + 0.5), double(stage.levelCount - 1)));
    }
    chosen = std::max(chosen, stage.maxMipLevel);
    level = uint8_t(std::min(chosen, stage.levelCount - 1));
}

// the user planes.
float planeDistance(const SRasterVertex& v, uint32_t plane, const SDrawParams& params) {
    // Scales the side planes so that clipped positions end up within 4096 pixels of the viewport's
    // centre, well inside the range projectVertex accepts. For a viewport 640 wide this is 8192 /
    // 640 = 12.8, and x = 12.8 w lands 12.8 x 320 = 4096 pixels right of the centre. Positions
    // given on the screen are held within 4096 of the origin instead.
    const float gx =
        params.preTransformed ? 1.0f : 2.0f * (kGuardBand * 0.5f) / std::max(params.viewportWidth, 1.0f);
    const float gy =
        params.preTransformed ? 1.0f : 2.0f * (kGuardBand * 0.5f) / std::max(params.viewportHeight, 1.0f);
    const float limit = params.preTransformed ? kGuardBand * 0.5f : 1.0f;
    switch (plane) {
    // Planes 0 and 1 are the near and far ends of the depth range, 2 to 5 the sides, and those
    // from 6 on the user planes. A negative distance is outside. Positions given on the screen are
    // never cut by depth; toDepth clamps theirs.
    case 0:
        return params.preTransformed ? 1.0f : v.z;
    case 1:
        return params.preTransformed ? 1.0f : v.w - v.z;
    case 2:
        return limit * gx * v.w + v.x;
    case 3:
        return limit * gx * v.w - v.x;
    case 4:
        return limit * gy * v.w + v.y;
    case 5:
        return limit * gy * v.w - v.y;
    default:
        return v.clipDistance[plane - 6];
    }
}

// The clip distances are interpolated with the rest because a point made at one plane is measured
// against the later ones by these values, without its world position being known any more.
SRasterVertex lerpVertex(const SRasterVertex& from, const SRasterVertex& to, float t) {
    SRasterVertex r;
    r.x = from.x + (to.x - from.x) * t;
    r.y = from.y + (to.y - from.y) * t;
    r.z = from.z + (to.z - from.z) * t;
    r.w = from.w + (to.w - from.w) * t;
    for (int c = 0; c < 4; ++c) {
        r.color[c] = from.color[c] + (to.color[c] - from.color[c]) * t;
    }
    for (uint32_t s = 0; s < kRasterStages; ++s) {
        r.uv[s][0] = from.uv[s][0] + (to.uv[s][0] - from.uv[s][0]) * t;
        r.uv[s][1] = from.uv[s][1] + (to.uv[s][1] - from.uv[s][1]) * t;
    }
    for (int p = 0; p < 8; ++p) {
        r.clipDistance[p] = from.clipDistance[p] + (to.clipDistance[p] - from.clipDistance[p]) * t;
    }
    return r;
}

// A point on the segment where it meets the plane, always measured from the inside end, so two
// triangles sharing the segment get the same point.
SRasterVertex intersect(const SRasterVertex& inside, float dIn, const SRasterVertex& outside, float dOut) {
    // The callers pass dIn >= 0 and dOut < 0, so the divisor is positive. Distances of 3 and -1
    // put the point at 3 / 4 of the way out.
    return lerpVertex(inside, outside, dIn / (dIn - dOut));
}

// The raster vertex of the bytes at src.
void convertVertex(const uint8_t* src, const SVertexSetup& setup, SRasterVertex& v) {
    const SVertexLayout& layout = setup.layout;
    // The position is expected at the very start of the vertex; the other elements are found by
    // their offsets in the layout.
    const float x = readFloat(src);
    const float y = readFloat(src + 4);
    const float z = readFloat(src + 8);
    // Distances to planes that are not enabled, and those of positions given on the screen, read 0:
    // inside.
    std::fill(std::begin(v.clipDistance), std::end(v.clipDistance), 0.0f);
    if (layout.transformed) {
        v.x = x;
        v.y = y;
        v.z = z;
        // With w at 1 the plane distances work for these vertices as they do for transformed ones.
        v.w = 1.0f;
    } else {
        float out[4];
        transformPoint(setup.transform, x, y, z, out);
        v.x = out[0];
        v.y = out[1];
        v.z = out[2];
        v.w = out[3];
        if (setup.clipPlaneCount > 0) {
            // User planes are measured in world space, so the position goes through a second
            // transform, spared when no plane is enabled.
            float world[4];
            transformPoint(setup.world, x, y, z, world);
            for (uint32_t p = 0; p < setup.clipPlaneCount; ++p) {
                const float* plane = setup.clipPlanes[p];
                v.clipDistance[p] =
                    plane[0] * world[0] + plane[1] * world[1] + plane[2] * world[2] + plane[3] * world[3];
            }
        }
    }
    // A layout without a diffuse colour has a negative offset and reads as opaque white, which
    // leaves a modulated texture as it is. The channels are kept in the order alpha, red, green,
    // blue, which fixedColorToArgb relies on.
    const uint32_t diffuse = layout.diffuse >= 0 ? video::readPixel32(src + layout.diffuse) : 0xFFFFFFFFu;
    v.color[0] = float(diffuse >> 24);
    v.color[1] = float((diffuse >> 16) & 0xFF);
    v.color[2] = float((diffuse >> 8) & 0xFF);
    v.color[3] = float(diffuse & 0xFF);
    for (uint32_t s = 0; s < kRasterStages; ++s) {
        const uint32_t index = setup.texCoordIndex[s];
        // The low 16 bits name the vertex's coordinate set and the high bits ask for generated
        // coordinates. A set the vertex does not have also reads as 0.
        const uint32_t set = index & 0xFFFF;
        float u = 0.0f;
        float t = 0.0f;
        // Generated coordinates are not computed: they read as 0.
        if ((index & 0xFFFF0000u) == 0 && set < layout.texSets) {
            const uint8_t* coords = src + layout.texOffset[set];
            u = readFloat(coords);
            t = layout.texSize[set] > 1 ? readFloat(coords + 4) : 0.0f;
        }
        if ((setup.textureTransformFlags[s] & 0xFF) != D3DTTFF_DISABLE) {
            const SMatrix& m = setup.textureMatrices[s];
            // The matrix is used as a two-dimensional one: its third row is the offset, added as
            // if the missing coordinate were 1.
            const float tu = u * m.m[0][0] + t * m.m[1][0] + m.m[2][0];
            const float tv = u * m.m[0][1] + t * m.m[1][1] + m.m[2][1];
            u = tu;
            t = tv;
        }
        v.uv[s][0] = u;
        v.uv[s][1] = t;
    }
}

} // namespace

// The screen position of a raster vertex, or clip set where it lies outside what the screen
// positions can hold (checkClip: outside the depth range, the user planes or the guard band).
CRasterizer::SScreenVertex projectVertex(const SRasterVertex& v, const SDrawParams& params, bool checkClip) {
    CRasterizer::SScreenVertex s;
    // The margin of 64 pixels keeps accepted positions strictly inside the band, at most 8128
    // pixels from the origin or 130048 in fixed point, so that later products stay within 64 bits.
    const float guard = kGuardBand - 64.0f;
    float sx = v.x;
    float sy = v.y;
    float sz = v.z;
    bool clip = false;
    if (!params.preTransformed) {
        // Written as a negated comparison so that a w that is not a number is refused too; the
        // guard test below does the same for positions. The w test holds even without checkClip,
        // because toViewport divides by w.
        if (!(v.w > 0.0f) || (checkClip && (v.z < 0.0f || v.z > v.w))) {
            clip = true;
        } else {
            toViewport(v, params, sx, sy, sz);
        }
    }
    for (uint32_t p = 0; checkClip && p < params.clipPlaneCount && !clip; ++p) {
        clip = v.clipDistance[p] < 0.0f;
    }
    if (checkClip && !clip && !(std::fabs(sx) < guard && std::fabs(sy) < guard)) {
        clip = true;
    }
    s.clip = clip;
    if (clip) {
        // Only the flag is set here and the rest stays 0, so callers have to look at clip before
        // they use a position.
        return s;
    }
    s.x = toFixedPosition(sx);
    s.y = toFixedPosition(sy);
    s.z = toDepth(sz);
    for (int c = 0; c < 4; ++c) {
        s.color[c] = toFixedColor(v.color[c]);
    }
    std::memcpy(s.uv, v.uv, sizeof s.uv);
    return s;
}

// Splits the records into pieces, in draw order, and groups consecutive pieces into chunks. A list
// of 300 triangles gives pieces of 128, 128 and 44; the first two each close a chunk, and the last
// leaves the third with a work of 52 and room for 76 more primitives. Worker counts play no part,
// so the cut is the same on any machine.
void CRasterizer::makeChunks() {
    m_pieces.clear();
    m_chunkCount = 0;
    size_t start = 0;
    uint32_t work = 0;
    auto close = [&] {
        // Nothing gathered since the last cut, so no empty chunk is made. work can be above 0 only
        // when a piece was added, so leaving it alone here is right.
        if (m_pieces.size() == start) {
            return;
        }
        if (m_chunkCount == m_chunks.size()) {
            // Chunks are used again by later calls, with the memory their lists hold. They are
            // held by pointer because their atomic member cannot be moved when the vector grows.
            m_chunks.emplace_back(new SChunk);
        }
        SChunk& chunk = *m_chunks[m_chunkCount++];
        chunk.firstPiece = start;
        chunk.endPiece = m_pieces.size();
        start = m_pieces.size();
        work = 0;
    };
    for (uint32_t r = 0; r < uint32_t(m_records.size()); ++r) {
        const SRecord& record = m_records[r];
        // A fan's triangles all share its first vertex, and a clear is one: neither is cut. Other
        // draws are cut after an even number of primitives, so that quads stay whole.
        const bool whole = record.type == kClearRecord || record.type == D3DPT_TRIANGLEFAN;
        for (uint32_t p = 0; p < record.primitiveCount;) {
            uint32_t take = record.primitiveCount - p;
            const uint32_t room = kChunkWork > work ? kChunkWork - work : 0;
            if (!whole && take > room) {
                // Less than a pair fits: the chunk is closed and the same primitive is tried again
                // with the full room of 128, so the loop always gets on.
                if (room < 2) {
                    close();
                    continue;
                }
                take = room & ~1u;
            }
            m_pieces.push_back({r, p, p + take});
            p += take;
            work += take + kRecordWork;
            if (work >= kChunkWork) {
                close();
            }
        }
    }
    close();
}

// Walks the pieces in order, which keeps the chunk's commands in draw order. The list is emptied
// first, since a chunk may still hold what an earlier flush made.
void CRasterizer::setUpChunk(SChunk& chunk, SSetupScratch& scratch) {
    chunk.list.reset();
    scratch.out = &chunk.list;
    for (size_t i = chunk.firstPiece; i < chunk.endPiece; ++i) {
        const SPiece& piece = m_pieces[i];
        setUpRecord(m_records[piece.record], piece.first, piece.end, scratch);
    }
    scratch.out = nullptr;
}

void CRasterizer::setUpRecord(const SRecord& record, uint32_t first, uint32_t end, SSetupScratch& scratch) {
    SCommandList& out = *scratch.out;
    if (record.type == kClearRecord) {
        const SClear& c = m_clears[record.clear];
        out.clears.push_back(c);
        // The rectangle's bottom is excluded while a command's last row is included, hence the 1
        // taken off.
        out.push(COMMAND_CLEAR, out.clears.size() - 1, c.rect.top, c.rect.bottom - 1);
        return;
    }
    const uint32_t vertexCount = record.vertexCount;
    scratch.record = &record;
    scratch.vertexBytes = m_vertexBytes.data() + record.vertices;
    scratch.setup = &m_setups[record.setup];
    // The arrays only grow, and only here. References to their elements taken while the record is
    // set up therefore stay valid, even as prepareVertex fills in further vertices.
    if (scratch.stamps.size() < vertexCount) {
        scratch.vertices.resize(vertexCount);
        scratch.screen.resize(vertexCount);
        scratch.stamps.resize(vertexCount, 0);
    }
    // A new stamp: no vertex of this piece is made yet.
    if (++scratch.stamp == 0) {
        // The counter has wrapped, and stamps left from long ago could match it again. Restarting
        // at 1 keeps 0 free as the mark of a vertex never made.
        std::fill(scratch.stamps.begin(), scratch.stamps.end(), 0u);
        scratch.stamp = 1;
    }
    // The primitives' vertex numbers counted from the first vertex kept; vertexCount for those
    // skipped.
    const uint8_t* indexBytes = record.indexBytes ? m_indexBytes.data() + record.indices : nullptr;
    auto index = [&](uint32_t i) -> uint32_t {
        if (!indexBytes) {
            return i;
        }
        const uint32_t value = record.indexBytes == 2 ? video::readPixel16(indexBytes + 2 * size_t(i))
                                                      : video::readPixel32(indexBytes + 4 * size_t(i));
        // With minIndex 1000 and 4 vertices, index 1002 gives 2, while 999 and 1004 give 4 and
        // have their primitive dropped later. Comparing with minIndex first keeps the subtraction
        // from wrapping round.
        return value >= record.minIndex && value - record.minIndex < vertexCount ? value - record.minIndex
                                                                                 : vertexCount;
    };
    std::vector<uint32_t>& ids = scratch.indices;
    ids.clear();
    const uint32_t type = record.type;
    for (uint32_t p = first; p < end; ++p) {
        // p counts from the start of the record, not of the piece. Vertex numbers and the odd and
        // even turns of a strip therefore come out the same wherever makeChunks cut it.
        switch (type) {
        case D3DPT_TRIANGLELIST:
            ids.insert(ids.end(), {index(3 * p), index(3 * p + 1), index(3 * p + 2)});
            break;
        case D3DPT_TRIANGLESTRIP:
            // Every second triangle of a strip is turned round to keep the winding.
            if (p % 2 == 0) {
                ids.insert(ids.end(), {index(p), index(p + 1), index(p + 2)});
            } else {
                ids.insert(ids.end(), {index(p + 1), index(p), index(p + 2)});
            }
            break;
        case D3DPT_TRIANGLEFAN:
            ids.insert(ids.end(), {index(0), index(p + 1), index(p + 2)});
            break;
        case D3DPT_LINELIST:
            ids.insert(ids.end(), {index(2 * p), index(2 * p + 1)});
            break;
        case D3DPT_LINESTRIP:
            ids.insert(ids.end(), {index(p), index(p + 1)});
            break;
        default:
            ids.push_back(index(p));
            break;
        }
    }
    const uint32_t count = end - first;
    if (type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN) {
        setUpTriangles(record, ids.data(), count, scratch);
    } else if (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) {
        setUpLines(record, ids.data(), count, scratch);
    } else {
        setUpPoints(record, ids.data(), count, scratch);
    }
}

// Converts and projects a vertex once per piece, however many primitives share it. id must be
// below the record's vertexCount, which the callers check first. The vertex as converted is kept
// beside the projected one, because clipping and lines work from it.
void CRasterizer::prepareVertex(uint32_t id, SSetupScratch& scratch) {
    if (scratch.stamps[id] == scratch.stamp) {
        return;
    }
    scratch.stamps[id] = scratch.stamp;
    const SRecord& record = *scratch.record;
    convertVertex(scratch.vertexBytes + size_t(id) * record.stride, *scratch.setup, scratch.vertices[id]);
    scratch.screen[id] = projectVertex(scratch.vertices[id], record.params, true);
}

void CRasterizer::setUpTriangles(const SRecord& record, const uint32_t* indices, uint32_t count,
                                 SSetupScratch& scratch) {
    const uint32_t vertexCount = record.vertexCount;
    const SDrawParams& params = record.params;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* tri = indices + 3 * i;
        if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) {
            continue;
        }
        prepareVertex(tri[0], scratch);
        prepareVertex(tri[1], scratch);
        prepareVertex(tri[2], scratch);
        // Only primitives of the same piece can pair up, which is why draws are cut at even
        // numbers. When the pair is refused, this triangle is drawn alone and the next one gets
        // its own try with its successor.
        if (m_spritePath && i + 1 < count && trySprite(tri, tri + 3, record.state, params.cull, scratch)) {
            ++i;
            continue;
        }
        const SScreenVertex& a = scratch.screen[tri[0]];
        const SScreenVertex& b = scratch.screen[tri[1]];
        const SScreenVertex& c = scratch.screen[tri[2]];
        // A screen vertex with clip set holds no position, so the triangle is cut from the
        // unprojected vertices.
        if (a.clip || b.clip || c.clip) {
            clipTriangle(scratch.vertices[tri[0]], scratch.vertices[tri[1]], scratch.vertices[tri[2]],
                         record.state, params, scratch);
        } else {
            setupTriangle(a, b, c, record.state, params.cull, *scratch.out);
        }
    }
}

// Cuts the triangle against one plane after another, each pass reading polygon and writing next.
// With one corner outside a plane, that corner is replaced by two crossing points, and the
// resulting four-sided polygon becomes two triangles of a fan.
void CRasterizer::clipTriangle(const SRasterVertex& a, const SRasterVertex& b, const SRasterVertex& c,
                               uint32_t state, const SDrawParams& params, SSetupScratch& scratch) {
    std::vector<SRasterVertex>& polygon = scratch.clipPolygon;
    std::vector<SRasterVertex>& next = scratch.clipNext;
    polygon.assign({a, b, c});
    const uint32_t planes = 6 + params.clipPlaneCount;
    for (uint32_t plane = 0; plane < planes && !polygon.empty(); ++plane) {
        next.clear();
        for (size_t i = 0; i < polygon.size(); ++i) {
            const SRasterVertex& p = polygon[i];
            const SRasterVertex& q = polygon[(i + 1) % polygon.size()];
            const float dp = planeDistance(p, plane, params);
            const float dq = planeDistance(q, plane, params);
            // A corner exactly on the plane counts as inside, so a triangle that only touches a
            // plane keeps its shape, and intersect never sees two distances of 0.
            if (dp >= 0.0f) {
                next.push_back(p);
                if (dq < 0.0f) {
                    next.push_back(intersect(p, dp, q, dq));
                }
            } else if (dq >= 0.0f) {
                next.push_back(intersect(q, dq, p, dp));
            }
        }
        polygon.swap(next);
    }
    if (polygon.size() < 3) {
        return;
    }
    // The clipped polygon is drawn as a fan; it no longer touches the guard band.
    SDrawParams inner = params;
    inner.clipPlaneCount = 0;
    std::vector<SScreenVertex>& screen = scratch.clipScreen;
    screen.resize(polygon.size());
    for (size_t i = 0; i < polygon.size(); ++i) {
        screen[i] = projectVertex(polygon[i], inner, false);
    }
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        // The depth planes admit a point with w exactly 0, which cannot be projected; triangles
        // using such a point are left out.
        if (!screen[0].clip && !screen[i].clip && !screen[i + 1].clip) {
            setupTriangle(screen[0], screen[i], screen[i + 1], state, params.cull, *scratch.out);
        }
    }
}

// Turns three projected corners into a triangle record: culling, the rows it spans, and for each
// attribute a value at the first corner with two gradients. Corners with clip set must not reach
// it, since their positions are not filled in.
void CRasterizer::setupTriangle(const SScreenVertex& a, const SScreenVertex& b, const SScreenVertex& c,
                                uint32_t stateIndex, uint32_t cull, SCommandList& out) {
    int64_t area = doubleArea(a.x, a.y, b.x, b.y, c.x, c.y);
    if (isCulled(area, cull)) {
        return;
    }
    const SRasterState& state = m_states[stateIndex];
    const SScreenVertex* v[3] = {&a, &b, &c};
    // From here on the area is positive, so one orientation serves both windings. Culling comes
    // before this because it needs the sign, and flat shading reads a directly.
    if (area < 0) {
        std::swap(v[1], v[2]);
        area = -area;
    }
    STriangle t;
    t.state = stateIndex;
    t.area = area;
    int32_t minY = v[0]->y;
    int32_t maxY = v[0]->y;
    int32_t minX = v[0]->x;
    int32_t maxX = v[0]->x;
    for (int i = 0; i < 3; ++i) {
        t.x[i] = v[i]->x;
        t.y[i] = v[i]->y;
        minY = std::min(minY, t.y[i]);
        maxY = std::max(maxY, t.y[i]);
        minX = std::min(minX, t.x[i]);
        maxX = std::max(maxX, t.x[i]);
    }
    // Pixel n is sampled at n x 16. A triangle from y = 24 to 72 (1.5 to 4.5 pixels) therefore
    // covers rows 2 to 4, both included, and one that falls between two rows leaves nothing.
    t.minY = std::max(int32_t(ceilDiv(minY, kSubPixel)), state.clipTop);
    t.maxY = std::min(int32_t(floorDiv(maxY, kSubPixel)), state.clipBottom - 1);
    if (t.minY > t.maxY || floorDiv(maxX, kSubPixel) < state.clipLeft ||
        ceilDiv(minX, kSubPixel) >= state.clipRight) {
        return;
    }
    t.x0 = t.x[0];
    t.y0 = t.y[0];

    const int64_t dx1 = t.x[1] - t.x[0];
    const int64_t dy1 = t.y[1] - t.y[0];
    const int64_t dx2 = t.x[2] - t.x[0];
    const int64_t dy2 = t.y[2] - t.y[0];
    // An attribute's gradients from its values at the three corners, times the double area.
    auto gradientX = [&](const int32_t* value) {
        // For corners (0,0), (160,0), (0,160) with values 0, 100, 0, the double area is 25600 and
        // this gives 100 x 160 = 16000. Divided by the area that is 0.625 per 1/16 pixel, or 10
        // per pixel. Leaving the division out keeps the gradient an exact integer.
        return (int64_t(value[1]) - value[0]) * dy2 - (int64_t(value[2]) - value[0]) * dy1;
    };
    auto gradientY = [&](const int32_t* value) {
        return (int64_t(value[2]) - value[0]) * dx1 - (int64_t(value[1]) - value[0]) * dx2;
    };
    // Stages without a texture leave their rows at 0, so they count as constant below and cost no
    // gradient.
    int32_t values[kAttrCount][3] = {};
    for (int i = 0; i < 3; ++i) {
        values[kAttrZ][i] = v[i]->z;
        for (int ch = 0; ch < 4; ++ch) {
            values[kAttrColor + ch][i] = state.flatShading ? a.color[ch] : v[i]->color[ch];
        }
    }
    for (uint32_t s = 0; s < state.stageCount; ++s) {
        const SRasterStage& stage = state.stages[s];
        if (!stage.levels) {
            continue;
        }
        // One shift, found from the smallest coordinate, is taken off all three corners, so the
        // gradients do not change. With wrapping, 100.25 and 101.25 become 0.25 and 1.25; left as
        // they are, toFixedUv would clamp both to just under 32 and flatten them.
        const double shiftU =
            uvShift(stage.addressU, std::min({double(a.uv[s][0]), double(b.uv[s][0]), double(c.uv[s][0])}));
        const double shiftV =
            uvShift(stage.addressV, std::min({double(a.uv[s][1]), double(b.uv[s][1]), double(c.uv[s][1])}));
        // The level from the coordinates' gradients in 1/65536 of the texture, then the
        // coordinates in texels of that level.
        int32_t normalized[2][3];
        for (int i = 0; i < 3; ++i) {
            normalized[0][i] = toFixedUv(double(v[i]->uv[s][0]) - shiftU);
            normalized[1][i] = toFixedUv(double(v[i]->uv[s][1]) - shiftV);
        }
        const int64_t gu[2] = {gradientX(normalized[0]), gradientY(normalized[0])};
        const int64_t gv[2] = {gradientX(normalized[1]), gradientY(normalized[1])};
        chooseLevel(stage, double(gu[0]) / double(area) * kUvUnitsPerPixel,
                    double(gu[1]) / double(area) * kUvUnitsPerPixel,
                    double(gv[0]) / double(area) * kUvUnitsPerPixel,
                    double(gv[1]) / double(area) * kUvUnitsPerPixel, t.level[s], t.linear[s]);
        const SRasterImage& image = stage.levels[t.level[s]];
        for (int i = 0; i < 3; ++i) {
            values[kAttrUv + 2 * s][i] = toFixedTexel(double(v[i]->uv[s][0]) - shiftU, image.width);
            values[kAttrUv + 2 * s + 1][i] = toFixedTexel(double(v[i]->uv[s][1]) - shiftV, image.height);
        }
    }
    for (uint32_t k = 0; k < kAttrCount; ++k) {
        t.base[k] = values[k][0];
        const int64_t d1 = int64_t(values[k][1]) - values[k][0];
        const int64_t d2 = int64_t(values[k][2]) - values[k][0];
        if (d1 == 0 && d2 == 0) {
            continue;
        }
        // One bit per attribute, so kAttrCount must not exceed 32. Attributes without their bit
        // have gradients of 0 and keep the base value everywhere.
        t.varying |= 1u << k;
        t.gx[k] = gradientX(values[k]);
        t.gy[k] = gradientY(values[k]);
    }
    out.triangles.push_back(t);
    out.push(COMMAND_TRIANGLE, out.triangles.size() - 1, t.minY, t.maxY);
}

// Recognises two triangles that make one upright rectangle with a single colour and depth, and
// records them as a sprite. True means that both triangles are dealt with; false records nothing,
// and the caller draws them as triangles.
bool CRasterizer::trySprite(const uint32_t* first, const uint32_t* second, uint32_t stateIndex, uint32_t cull,
                            SSetupScratch& scratch) {
    const uint32_t ids[6] = {first[0], first[1], first[2], second[0], second[1], second[2]};
    const std::vector<SScreenVertex>& screen = scratch.screen;
    for (uint32_t id : ids) {
        if (id >= scratch.record->vertexCount) {
            return false;
        }
        prepareVertex(id, scratch);
        if (screen[id].clip) {
            return false;
        }
    }
    const SScreenVertex* corners[4] = {};
    uint32_t count = 0;
    for (uint32_t id : ids) {
        const SScreenVertex* v = &screen[id];
        bool known = false;
        for (uint32_t i = 0; i < count; ++i) {
            // Corners are matched by position rather than vertex number, because a list without
            // indices repeats the two shared corners as vertices of their own.
            known = known || (corners[i]->x == v->x && corners[i]->y == v->y);
        }
        if (!known) {
            if (count == 4) {
                return false;
            }
            corners[count++] = v;
        }
    }
    if (count != 4) {
        return false;
    }
    const int32_t left = std::min({corners[0]->x, corners[1]->x, corners[2]->x, corners[3]->x});
    const int32_t right = std::max({corners[0]->x, corners[1]->x, corners[2]->x, corners[3]->x});
    const int32_t top = std::min({corners[0]->y, corners[1]->y, corners[2]->y, corners[3]->y});
    const int32_t bottom = std::max({corners[0]->y, corners[1]->y, corners[2]->y, corners[3]->y});
    if (left == right || top == bottom) {
        return false;
    }
    const SScreenVertex* at[2][2] = {};
    for (const SScreenVertex* v : corners) {
        if ((v->x != left && v->x != right) || (v->y != top && v->y != bottom)) {
            return false;
        }
        // First index 1 is right, second index 1 is bottom. Four different positions that all sit
        // on corners of the box must fill all four places, so no pointer stays null.
        at[v->x == right][v->y == bottom] = v;
    }
    // The two triangles must be the two halves: each holds both ends of one diagonal.
    auto corner = [&](uint32_t id) { return &screen[id]; };
    auto holds = [&](const uint32_t* tri, const SScreenVertex* p) {
        for (int i = 0; i < 3; ++i) {
            if (corner(tri[i])->x == p->x && corner(tri[i])->y == p->y) {
                return true;
            }
        }
        return false;
    };
    const bool mainDiagonal = holds(first, at[0][0]) && holds(first, at[1][1]) && holds(second, at[0][0]) &&
                              holds(second, at[1][1]);
    const bool otherDiagonal = holds(first, at[1][0]) && holds(first, at[0][1]) && holds(second, at[1][0]) &&
                               holds(second, at[0][1]);
    if (!mainDiagonal && !otherDiagonal) {
        return false;
    }
    for (const uint32_t* tri : {first, second}) {
        const SScreenVertex& a = *corner(tri[0]);
        const SScreenVertex& b = *corner(tri[1]);
        const SScreenVertex& c = *corner(tri[2]);
        // If even one half would be dropped, the pair goes back to the triangle path, which judges
        // each half by itself.
        if (isCulled(doubleArea(a.x, a.y, b.x, b.y, c.x, c.y), cull)) {
            return false;
        }
    }
    const SScreenVertex& ref = *corners[0];
    for (const SScreenVertex* v : corners) {
        if (v->z != ref.z || std::memcmp(v->color, ref.color, sizeof ref.color) != 0) {
            return false;
        }
    }
    const SRasterState& state = m_states[stateIndex];
    SSprite s;
    for (uint32_t st = 0; st < state.stageCount; ++st) {
        const SRasterStage& stage = state.stages[st];
        if (!stage.levels) {
            continue;
        }
        const float ul = at[0][0]->uv[st][0];
        const float ur = at[1][0]->uv[st][0];
        const float vt = at[0][0]->uv[st][1];
        const float vb = at[0][1]->uv[st][1];
        // u may depend only on x and v only on y. Mirrored images pass, since ur may be below ul,
        // but coordinates turned by a quarter do not.
        if (at[0][1]->uv[st][0] != ul || at[1][1]->uv[st][0] != ur || at[1][0]->uv[st][1] != vt ||
            at[1][1]->uv[st][1] != vb) {
            return false;
        }
        const double shiftU = uvShift(stage.addressU, std::min(double(ul), double(ur)));
        const double shiftV = uvShift(stage.addressV, std::min(double(vt), double(vb)));
        // The level as a triangle of the quad chooses it, then the coordinates in its texels.
        const double dudx = double(int64_t(toFixedUv(double(ur) - shiftU)) - toFixedUv(double(ul) - shiftU)) /
                            double(int64_t(right) - left) * kUvUnitsPerPixel;
        const double dvdy = double(int64_t(toFixedUv(double(vb) - shiftV)) - toFixedUv(double(vt) - shiftV)) /
                            double(int64_t(bottom) - top) * kUvUnitsPerPixel;
        chooseLevel(stage, dudx, 0.0, 0.0, dvdy, s.level[st], s.linear[st]);
        const SRasterImage& image = stage.levels[s.level[st]];
        s.u0[st] = toFixedTexel(double(ul) - shiftU, image.width);
        s.u1[st] = toFixedTexel(double(ur) - shiftU, image.width);
        s.v0[st] = toFixedTexel(double(vt) - shiftV, image.height);
        s.v1[st] = toFixedTexel(double(vb) - shiftV, image.height);
    }
    s.state = stateIndex;
    s.left = left;
    s.right = right;
    s.top = top;
    s.bottom = bottom;
    s.color = fixedColorToArgb(ref.color);
    s.z = uint32_t(ref.z);
    // Left and top edges are included, right and bottom excluded: 8 to 40 (0.5 to 2.5 pixels)
    // covers pixels 1 and 2. Sprites that share an edge thus neither overlap nor leave a gap. The
    // clip rectangle can make the range empty.
    s.pixelLeft = std::max(int32_t(ceilDiv(left, kSubPixel)), state.clipLeft);
    s.pixelRight = std::min(int32_t(ceilDiv(right, kSubPixel)), state.clipRight);
    s.pixelTop = std::max(int32_t(ceilDiv(top, kSubPixel)), state.clipTop);
    s.pixelBottom = std::min(int32_t(ceilDiv(bottom, kSubPixel)), state.clipBottom);
    if (state.stageCount > 0 && state.stages[0].levels) {
        // The walk starts at the first pixel left after clipping but measures from the unclipped
        // edge, so clipping does not shift the image. With edges 8 and 168 and 10 texels across,
        // pixel 1 starts at 2560 x 8 / 160 = 128, half a texel in.
        s.columns = SAxisWalk(s.pixelLeft, left, right, s.u0[0], s.u1[0]);
        s.rows = SAxisWalk(s.pixelTop, top, bottom, s.v0[0], s.v1[0]);
    }
    s.covers = coversTarget(state, s.color, s.level[0], m_depth.bits != nullptr);
    SCommandList& out = *scratch.out;
    ++out.spritesDrawn;
    // The quad has been counted as drawn, but as it would change nothing, it gets neither record
    // nor command.
    if (leavesTarget(state, s.color, s.level[0], m_depth.bits != nullptr)) {
        return true;
    }
    out.sprites.push_back(s);
    out.push(COMMAND_SPRITE, out.sprites.size() - 1,
             std::max(int32_t(ceilDiv(top, kSubPixel)), state.clipTop),
             std::min(int32_t(ceilDiv(bottom, kSubPixel)), state.clipBottom) - 1);
    return true;
}

void CRasterizer::setUpLines(const SRecord& record, const uint32_t* indices, uint32_t count,
                             SSetupScratch& scratch) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t ia = indices[2 * i];
        const uint32_t ib = indices[2 * i + 1];
        if (ia < record.vertexCount && ib < record.vertexCount) {
            prepareVertex(ia, scratch);
            prepareVertex(ib, scratch);
            addLine(scratch.vertices[ia], scratch.vertices[ib], record.state, record.params, *scratch.out);
        }
    }
}

// Takes its ends by value because clipping moves them. Each plane either rejects the line or pulls
// one end onto it, and the following planes then measure the moved end.
void CRasterizer::addLine(SRasterVertex a, SRasterVertex b, uint32_t stateIndex, const SDrawParams& params,
                          SCommandList& out) {
    const uint32_t planes = 6 + params.clipPlaneCount;
    for (uint32_t plane = 0; plane < planes; ++plane) {
        const float da = planeDistance(a, plane, params);
        const float db = planeDistance(b, plane, params);
        if (da < 0.0f && db < 0.0f) {
            return;
        }
        if (da < 0.0f) {
            a = intersect(b, db, a, da);
        } else if (db < 0.0f) {
            b = intersect(a, da, b, db);
        }
    }
    const SRasterState& state = m_states[stateIndex];
    SLine line;
    line.state = stateIndex;
    const SRasterVertex* ends[2] = {&a, &b};
    for (int e = 0; e < 2; ++e) {
        const SRasterVertex& v = *ends[e];
        if (params.preTransformed) {
            line.x[e] = v.x;
            line.y[e] = v.y;
            line.z[e] = v.z;
        } else {
            toViewport(v, params, line.x[e], line.y[e], line.z[e]);
        }
        std::memcpy(line.color[e], state.flatShading ? a.color : v.color, sizeof line.color[e]);
        std::memcpy(line.uv[e], v.uv, sizeof line.uv[e]);
    }
    for (uint32_t s = 0; s < state.stageCount; ++s) {
        if (state.stages[s].levels) {
            // No level is chosen from gradients: lines, like points, stay on level 0 and take the
            // magnification filter.
            line.linear[s] = state.stages[s].magFilter >= D3DTEXF_LINEAR;
        }
    }
    out.lines.push_back(line);
    // Rows the rounded ends reach, with a row to spare on either side.
    const float low = std::min(line.y[0], line.y[1]);
    const float high = std::max(line.y[0], line.y[1]);
    // Ends at y = 10.3 and 12.8 give rows 9 to 14, before the clip rectangle narrows them.
    out.push(COMMAND_LINE, out.lines.size() - 1, std::max(int32_t(std::floor(low)) - 1, state.clipTop),
             std::min(int32_t(std::floor(high)) + 2, state.clipBottom - 1));
}

// Makes a square around each vertex. A point whose centre fails the clip test is dropped whole,
// even if part of its square would be in view.
void CRasterizer::setUpPoints(const SRecord& record, const uint32_t* indices, uint32_t count,
                              SSetupScratch& scratch) {
    const uint32_t stateIndex = record.state;
    const SRasterState& state = m_states[stateIndex];
    const float half = std::max(state.pointSize, 1.0f) * 0.5f;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = indices[i];
        if (id >= record.vertexCount) {
            continue;
        }
        prepareVertex(id, scratch);
        const SScreenVertex& v = scratch.screen[id];
        if (v.clip) {
            continue;
        }
        SPoint p;
        p.state = stateIndex;
        const int32_t h = toFixedPosition(half);
        // Centres inside the square, left and top edges included.
        p.left = std::max(int32_t(ceilDiv(v.x - h, kSubPixel)), state.clipLeft);
        p.right = std::min(int32_t(ceilDiv(v.x + h, kSubPixel)), state.clipRight);
        p.top = std::max(int32_t(ceilDiv(v.y - h, kSubPixel)), state.clipTop);
        p.bottom = std::min(int32_t(ceilDiv(v.y + h, kSubPixel)), state.clipBottom);
        if (p.left >= p.right || p.top >= p.bottom) {
            continue;
        }
        p.color = fixedColorToArgb(v.color);
        p.z = uint32_t(v.z);
        for (uint32_t s = 0; s < state.stageCount; ++s) {
            const SRasterStage& stage = state.stages[s];
            if (!stage.levels) {
                continue;
            }
            // The point carries one coordinate pair for its whole square, so its own value is
            // enough to find the periods to take off: with wrapping, 5.25 becomes 0.25.
            p.u[s] =
                toFixedTexel(double(v.uv[s][0]) - uvShift(stage.addressU, v.uv[s][0]), stage.levels[0].width);
            p.v[s] = toFixedTexel(double(v.uv[s][1]) - uvShift(stage.addressV, v.uv[s][1]),
                                  stage.levels[0].height);
            p.linear[s] = stage.magFilter >= D3DTEXF_LINEAR;
        }
        scratch.out->points.push_back(p);
        scratch.out->push(COMMAND_POINT, scratch.out->points.size() - 1, p.top, p.bottom - 1);
    }
}

} // namespace d3d
} // namespace host
} // namespace tov
