/*
 * Turns a recorded stream of Direct3D 9 calls into a list of pixman operations. State calls just
 * update members that mirror the device, while clears and draws read those members and append
 * operations. A draw passes through addQuads, which picks four corners per quad, and corner, which
 * places them in pixels, to addQuad, which emits at most one operation. The mirrored state
 * outlives each translate call, so a frame that relies on state set in an earlier one needs that
 * earlier frame translated first, by the same object.
 */
#pragma once

// The recorded game frames (tests/support/D3D9FrameCapture.h) drawn by the peer: the calls are
// followed as the device follows them (states, transforms, viewport, scissor, textures), every
// quad of a draw becomes one composite (tinted texture, bilinear or nearest as the sampler
// filters, OVER where the frame blends by source alpha) or one fill, and a clear a fill.

#include "bench/PixmanPeer.h"
#include "tests/support/D3D9FrameCapture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace bench {

// Keeps a reference to the capture, not a copy, so the capture must outlive this object.
class CPixmanFrames {
public:
    CPixmanFrames(const tov::test::SFrameCapture& capture, uint32_t threads)
        : m_capture(capture), m_textures(threads) {}

    // The ops of frame, its tinted textures made on first sight.
    std::vector<SPixmanOp> translate(const tov::test::SCapturedFrame& frame) {
        using namespace tov::host::d3d;
        std::vector<SPixmanOp> ops;
        for (const tov::test::SFrameCall& call : frame.calls) {
            const std::vector<uint32_t>& w = call.words;
            switch (call.call) {
            case tov::test::FRAME_CALL_RENDER_STATE:
                m_render[w[0] % D3DRS_COUNT] = w[1];
                break;
            case tov::test::FRAME_CALL_STAGE_STATE:
                // Just stage 0 is mirrored, here as for samplers and textures, since a quad
                // becomes a composite of a single texture. The bound on w[1] keeps the write
                // inside the array.
                if (w[0] == 0 && w[1] < D3DTSS_COUNT) {
                    m_stage[w[1]] = w[2];
                }
                break;
            case tov::test::FRAME_CALL_SAMPLER_STATE:
                if (w[0] == 0 && w[1] < D3DSAMP_COUNT) {
                    m_sampler[w[1]] = w[2];
                }
                break;
            case tov::test::FRAME_CALL_TRANSFORM:
                setTransform(w);
                break;
            case tov::test::FRAME_CALL_VIEWPORT:
                // The call records x, y, width and height, but the rectangle holds edges: 10, 20,
                // 100, 50 becomes 10, 20, 110, 70. The scissor words below are stored as edges
                // already.
                m_viewport = {int32_t(w[0]), int32_t(w[1]), int32_t(w[0] + w[2]), int32_t(w[1] + w[3])};
                m_viewportSize[0] = float(w[2]);
                m_viewportSize[1] = float(w[3]);
                break;
            case tov::test::FRAME_CALL_SCISSOR:
                m_scissor = {int32_t(w[0]), int32_t(w[1]), int32_t(w[2]), int32_t(w[3])};
                break;
            case tov::test::FRAME_CALL_FVF:
                m_layout = decodeFvf(w[0]);
                break;
            case tov::test::FRAME_CALL_TEXTURE:
                if (w[0] == 0) {
                    m_texture = w[1];
                }
                break;
            case tov::test::FRAME_CALL_CLEAR:
                // A clear without the target flag, such as one of depth alone, leaves no
                // operation, as there are no colour pixels to fill.
                if (w[0] & D3DCLEAR_TARGET) {
                    // The fill is limited to the same area as draws, and its alpha is forced to
                    // opaque whatever the recorded colour holds.
                    const SRect area = drawArea();
                    ops.push_back(pixmanClear(w[1] | 0xFF000000u, area.left, area.top, area.right - area.left,
                                              area.bottom - area.top));
                }
                break;
            case tov::test::FRAME_CALL_DRAW:
                // Without indices the bytes start with the vertices, and w[2] is their stride.
                addQuads(w[0], w[1], nullptr, 0, call.bytes.data(), w[2], ops);
                break;
            case tov::test::FRAME_CALL_DRAW_INDEXED:
                // Here the bytes start with the indices and the vertices follow at offset w[6].
                // The index format in w[4] gives the width of an index, two or four bytes.
                addQuads(w[0], w[3], call.bytes.data(), w[4] == D3DFMT_INDEX16 ? 2 : 4,
                         call.bytes.data() + w[6], w[5], ops);
                break;
            default:
                break;
            }
        }
        return ops;
    }

    const CPixmanTextures& textures() const { return m_textures; }
    // Quads the peer could not draw as one composite (not screen-aligned), over every translation.
    uint32_t skipped() const { return m_skipped; }

private:
    struct SCorner {
        float x, y, u, v;
        uint32_t color;
    };

    // The first word names the matrix and the next sixteen are its floats as raw bits, row by row:
    // i = 6 lands in m[1][2]. Kinds other than world, view and projection are dropped.
    void setTransform(const std::vector<uint32_t>& w) {
        tov::host::d3d::SMatrix m;
        for (int i = 0; i < 16; ++i) {
            m.m[i / 4][i % 4] = tov::host::d3d::bitsFloat(w[size_t(1 + i)]);
        }
        if (w[0] == tov::host::d3d::D3DTS_WORLD) {
            m_world = m;
        } else if (w[0] == tov::host::d3d::D3DTS_VIEW) {
            m_view = m;
        } else if (w[0] == tov::host::d3d::D3DTS_PROJECTION) {
            m_projection = m;
        }
    }

    // Intersects the viewport, the scissor when its test is on, and the frame itself. Rectangles
    // that do not overlap give right <= left or bottom <= top, which addQuad detects as a width or
    // height that is not positive.
    tov::host::d3d::SRect drawArea() const {
        tov::host::d3d::SRect area = m_viewport;
        if (m_render[tov::host::d3d::D3DRS_SCISSORTESTENABLE]) {
            area.left = std::max(area.left, m_scissor.left);
            area.top = std::max(area.top, m_scissor.top);
            area.right = std::min(area.right, m_scissor.right);
            area.bottom = std::min(area.bottom, m_scissor.bottom);
        }
        area.left = std::max(area.left, 0);
        area.top = std::max(area.top, 0);
        area.right = std::min<int32_t>(area.right, int32_t(m_capture.width));
        area.bottom = std::min<int32_t>(area.bottom, int32_t(m_capture.height));
        return area;
    }

    // Reads one vertex through the current layout. The fields are copied with memcpy because the
    // recorded bytes carry no alignment guarantee for floats.
    SCorner corner(const uint8_t* vertex, const tov::host::d3d::SMatrix& transform) const {
        float p[4];
        std::memcpy(p, vertex, 12);
        SCorner c;
        // Pretransformed vertices are in pixels already, so the matrices and the viewport are left
        // out.
        if (m_layout.transformed) {
            c.x = p[0];
            c.y = p[1];
        } else {
            float out[4];
            tov::host::d3d::transformPoint(transform, p[0], p[1], p[2], out);
            // After the divide by w, x runs from -1 to 1 across the viewport: 0.5 in a viewport
            // 800 wide at left 0 gives 1.5 * 800 * 0.5 = 600. The y line subtracts instead of
            // adding because clip space points up and pixels count down.
            c.x = float(m_viewport.left) + (out[0] / out[3] + 1.0f) * m_viewportSize[0] * 0.5f;
            c.y = float(m_viewport.top) + (1.0f - out[1] / out[3]) * m_viewportSize[1] * 0.5f;
        }
        // White stands in when the layout has no diffuse colour, so modulating by it leaves the
        // texture unchanged.
        c.color = 0xFFFFFFFFu;
        if (m_layout.diffuse >= 0) {
            std::memcpy(&c.color, vertex + m_layout.diffuse, 4);
        }
        c.u = c.v = 0.0f;
        if (m_layout.texSets > 0) {
            std::memcpy(&c.u, vertex + m_layout.texOffset[0], 4);
            std::memcpy(&c.v, vertex + m_layout.texOffset[0] + 4, 4);
        }
        return c;
    }

    // The quads of a triangle list (pairs of triangles), strip or fan of four corners.
    void addQuads(uint32_t type, uint32_t primitives, const uint8_t* indices, uint32_t indexBytes,
                  const uint8_t* vertices, uint32_t stride, std::vector<SPixmanOp>& ops) {
        using namespace tov::host::d3d;
        // Direct3D multiplies row vectors from the left, hence world first and projection last.
        // One product serves all vertices of the draw.
        const SMatrix transform = multiplyMatrices(multiplyMatrices(m_world, m_view), m_projection);
        auto index = [&](uint32_t i) -> uint32_t {
            if (!indices) {
                return i;
            }
            // The value starts at zero because a 16-bit index fills just its low two bytes on a
            // little-endian machine.
            uint32_t value = 0;
            std::memcpy(&value, indices + size_t(i) * indexBytes, indexBytes);
            return value;
        };
        std::vector<uint32_t> quads;
        if (type == D3DPT_TRIANGLELIST) {
            // Each step takes six indices and uses four: at p = 2 it reads 6, 7, 8 and 11, as 9
            // and 10 are expected to repeat the first and third corners. An odd last triangle has
            // no partner and gives no quad.
            for (uint32_t p = 0; p + 1 < primitives; p += 2) {
                // The batcher's order: a, b, c, a, c, d.
                quads.insert(quads.end(),
                             {index(3 * p), index(3 * p + 1), index(3 * p + 2), index(3 * p + 5)});
            }
        } else if ((type == D3DPT_TRIANGLEFAN || type == D3DPT_TRIANGLESTRIP) && primitives == 2) {
            if (type == D3DPT_TRIANGLEFAN) {
                quads.insert(quads.end(), {index(0), index(1), index(2), index(3)});
            } else {
                // A strip zigzags, so its last two corners are swapped to run around the outline
                // as a fan's do.
                quads.insert(quads.end(), {index(0), index(1), index(3), index(2)});
            }
        } else {
            m_skipped += primitives;
            return;
        }
        for (size_t q = 0; q + 3 < quads.size(); q += 4) {
            SCorner c[4];
            for (int k = 0; k < 4; ++k) {
                c[k] = corner(vertices + size_t(quads[q + size_t(k)]) * stride, transform);
            }
            addQuad(c, ops);
        }
    }

    void addQuad(const SCorner* c, std::vector<SPixmanOp>& ops) {
        using namespace tov::host::d3d;
        // Screen-aligned: the corners take two x and two y, each x with one u and each y with one v.
        const float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x});
        const float x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
        const float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
        const float y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
        // Indexed by right edge, then bottom edge: the corner at (x1, y0) goes to at[1][0]. The
        // comparisons are exact, so even a slight rotation makes the quad count as skipped.
        const SCorner* at[2][2] = {};
        for (int k = 0; k < 4; ++k) {
            if ((c[k].x != x0 && c[k].x != x1) || (c[k].y != y0 && c[k].y != y1)) {
                ++m_skipped;
                return;
            }
            at[c[k].x == x1][c[k].y == y1] = &c[k];
        }
        // A slot stays empty when the quad has no width or height or when corners coincide.
        // Returning here also keeps x1 - x0 and y1 - y0 from being zero in the divisions below.
        if (!at[0][0] || !at[1][0] || !at[0][1] || !at[1][1]) {
            return;
        }
        const SRect area = drawArea();
        SPixmanOp op;
        // Direct3D 9 puts pixel centres at whole coordinates, so a pixel is covered from x0 up to
        // but not including x1. Edges 9.5 and 19.5 give 10 and 20: ten pixels, 10 to 19.
        op.x = std::max(int32_t(std::ceil(x0)), area.left);
        op.y = std::max(int32_t(std::ceil(y0)), area.top);
        op.width = std::min(int32_t(std::ceil(x1)), area.right) - op.x;
        op.height = std::min(int32_t(std::ceil(y1)), area.bottom) - op.y;
        if (op.width <= 0 || op.height <= 0) {
            return;
        }
        const bool blend = m_render[D3DRS_ALPHABLENDENABLE] != 0;
        op.op = blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
        // One colour serves the whole quad, taken from its first corner; the other three are not
        // consulted.
        const uint32_t diffuse = c[0].color;
        // With SELECTARG2 as the colour operation a bound texture is ignored and the quad becomes
        // a solid fill.
        const bool textured = m_texture != tov::test::kNoTexture && m_texture < m_capture.textures.size() &&
                              m_stage[D3DTSS_COLOROP] != D3DTOP_SELECTARG2;
        if (!textured) {
            op.texture = kSolid;
            op.color = pixmanColorOf(blend ? diffuse : diffuse | 0xFF000000u);
            ops.push_back(op);
            return;
        }
        const tov::test::SCapturedTexture& texture = m_capture.textures[m_texture];
        const bool modulate = m_stage[D3DTSS_COLOROP] == D3DTOP_MODULATE;
        const bool modulateAlpha = m_stage[D3DTSS_ALPHAOP] == D3DTOP_MODULATE;
        // Colour and alpha are tinted independently, and a part that is not modulated becomes all
        // ones. Diffuse 0x80FF0000 with just alpha modulated gives 0x80FFFFFF.
        const uint32_t tint = (modulateAlpha ? diffuse & 0xFF000000u : 0xFF000000u) |
                              (modulate ? diffuse & 0x00FFFFFFu : 0x00FFFFFFu);
        // The texture's alpha counts just when its format has such a channel and the alpha stage
        // is not disabled.
        const bool alpha = texture.format == D3DFMT_A8R8G8B8 && m_stage[D3DTSS_ALPHAOP] != D3DTOP_DISABLE;
        op.texture =
            m_textures.add(&texture, tint, reinterpret_cast<const uint32_t*>(texture.levels[0].data()),
                           int32_t(texture.width), int32_t(texture.height), int32_t(texture.width), alpha);
        const double w = texture.width;
        const double h = texture.height;
        // Texels per screen pixel, from the unclipped edges: u from 0 to 0.5 of a texture 256 wide
        // over 64 pixels gives 2.
        const double su = (double(at[1][0]->u) - at[0][0]->u) * w / (double(x1) - x0);
        const double sv = (double(at[0][1]->v) - at[0][0]->v) * h / (double(y1) - y0);
        op.transformed = true;
        // Both the quad's own corner and the operation's start are passed, because rounding and
        // clipping move op.x and op.y away from x0 and y0.
        op.transform =
            spanTransform(su, sv, double(at[0][0]->u) * w, double(at[0][0]->v) * h, x0, y0, op.x, op.y);
        // The magnification filter decides for shrunken quads too, and modes above linear also
        // become bilinear.
        op.filter =
            m_sampler[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST;
        // A pixman image has one repeat mode for both axes, so the U address mode stands for V as
        // well. Modes not listed, including a sampler state never recorded, tile.
        op.repeat = m_sampler[D3DSAMP_ADDRESSU] == D3DTADDRESS_CLAMP    ? PIXMAN_REPEAT_PAD
                    : m_sampler[D3DSAMP_ADDRESSU] == D3DTADDRESS_BORDER ? PIXMAN_REPEAT_NONE
                    : m_sampler[D3DSAMP_ADDRESSU] == D3DTADDRESS_MIRROR ? PIXMAN_REPEAT_REFLECT
                                                                        : PIXMAN_REPEAT_NORMAL;
        ops.push_back(op);
    }

    const tov::test::SFrameCapture& m_capture;
    CPixmanTextures m_textures;
    // State starts at zero, not at the device's defaults, until a recorded call sets it.
    uint32_t m_render[tov::host::d3d::D3DRS_COUNT] = {};
    uint32_t m_stage[tov::host::d3d::D3DTSS_COUNT] = {};
    uint32_t m_sampler[tov::host::d3d::D3DSAMP_COUNT] = {};
    uint32_t m_texture = tov::test::kNoTexture;
    tov::host::d3d::SMatrix m_world;
    tov::host::d3d::SMatrix m_view;
    tov::host::d3d::SMatrix m_projection;
    tov::host::d3d::SRect m_viewport;
    float m_viewportSize[2] = {};
    tov::host::d3d::SRect m_scissor;
    tov::host::d3d::SVertexLayout m_layout;
    // Grows by one for a quad that is not screen-aligned, and by the primitive count for a draw
    // whose shape addQuads does not take.
    uint32_t m_skipped = 0;
};

} // namespace bench
