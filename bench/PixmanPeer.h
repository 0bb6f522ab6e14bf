#pragma once

// pixman, the peer of the stand-in's rasteriser: premultiplied OVER from textures premultiplied
// and tinted once up front, drawing straight into the SDL surface the stand-in presents into, in
// bands of 32 rows that as many threads as the stand-in has workers take from a shared counter
// (the stand-in's own worker threads carry them). Sprites keep their bilinear filter; pixman
// itself turns a transform that only moves by whole pixels into a plain copy.

#include "engine/platform/host/d3d/RasterPixels.h"
#include "engine/platform/host/d3d/RasterWorkers.h"
#include "tests/support/D3D9FrameCapture.h"

#include <SDL.h>
#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace bench {

constexpr int32_t kPixmanBandRows = 32;

// Bands of rows on threads threads.
class CPixmanBands {
public:
    explicit CPixmanBands(uint32_t threads) : m_workers(threads) {}

    uint32_t threads() const { return m_workers.getCount(); }
    // band(thread, top, bottom) for every band of the height's rows (bottom excluded).
    void run(int32_t height, const std::function<void(uint32_t, int32_t, int32_t)>& band) {
        const uint32_t count = uint32_t((height + kPixmanBandRows - 1) / kPixmanBandRows);
        m_next.store(0);
        m_workers.run([&](uint32_t thread) {
            for (uint32_t b = m_next.fetch_add(1); b < count; b = m_next.fetch_add(1)) {
                const int32_t top = int32_t(b) * kPixmanBandRows;
                band(thread, top, std::min(top + kPixmanBandRows, height));
            }
        });
    }

private:
    tov::host::d3d::CRasterWorkers m_workers;
    std::atomic<uint32_t> m_next{0};
};

// texel (0xAARRGGBB) modulated by tint per channel, then premultiplied: what the peer's OVER
// takes for what the stand-in blends by source alpha.
inline uint32_t premultiplyTinted(uint32_t texel, uint32_t tint) {
    using namespace tov::host::d3d;
    const uint32_t tinted = modulateColor(texel, tint);
    const uint32_t a = tinted >> 24;
    return packColor(a, div255(channel(tinted, 16) * a), div255(channel(tinted, 8) * a),
                     div255(channel(tinted, 0) * a));
}

// argb (0xAARRGGBB) as the peer's premultiplied colour.
inline pixman_color_t pixmanColorOf(uint32_t argb) {
    const uint32_t a = argb >> 24;
    auto premultiplied = [a](uint32_t c) { return uint16_t(((c * a + 127) / 255) * 257); };
    return {premultiplied((argb >> 16) & 0xFF), premultiplied((argb >> 8) & 0xFF), premultiplied(argb & 0xFF),
            uint16_t(a * 257)};
}

// Premultiplied, tinted copies of textures, made once and kept as pixman images per thread (a
// thread's images carry the transforms it sets).
class CPixmanTextures {
public:
    explicit CPixmanTextures(uint32_t threads) : m_threads(threads) {}
    ~CPixmanTextures() {
        for (auto& entry : m_entries) {
            for (pixman_image_t* image : entry.second.images) {
                pixman_image_unref(image);
            }
        }
    }
    CPixmanTextures(const CPixmanTextures&) = delete;
    CPixmanTextures& operator=(const CPixmanTextures&) = delete;

    // The copy of texels (width x height words, pitch words apart; alpha ignored without it) tinted
    // by tint under key; made on the first call.
    uint32_t add(const void* key, uint32_t tint, const uint32_t* texels, int32_t width, int32_t height,
                 int32_t pitch, bool alpha) {
        const auto found = m_ids.find({key, tint});
        if (found != m_ids.end()) {
            return found->second;
        }
        SEntry entry;
        entry.bits.resize(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t texel =
                    texels[size_t(y) * size_t(pitch) + size_t(x)] | (alpha ? 0 : 0xFF000000u);
                entry.bits[size_t(y) * size_t(width) + size_t(x)] = premultiplyTinted(texel, tint);
            }
        }
        for (uint32_t t = 0; t < m_threads; ++t) {
            entry.images.push_back(
                pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, entry.bits.data(), width * 4));
        }
        const uint32_t id = uint32_t(m_entries.size());
        m_entries.emplace(id, std::move(entry));
        m_ids[{key, tint}] = id;
        return id;
    }
    pixman_image_t* image(uint32_t id, uint32_t thread) const { return m_entries.at(id).images[thread]; }

private:
    struct SEntry {
        std::vector<uint32_t> bits;
        std::vector<pixman_image_t*> images;
    };
    uint32_t m_threads;
    std::map<uint32_t, SEntry> m_entries;
    std::map<std::pair<const void*, uint32_t>, uint32_t> m_ids;
};

// One composite or fill of the peer, clipped to a band when it runs.
struct SPixmanOp {
    pixman_op_t op = PIXMAN_OP_OVER;
    // A texture of CPixmanTextures, or kSolid for a fill of colour.
    uint32_t texture = 0;
    pixman_color_t color = {};
    pixman_transform_t transform = {};
    bool transformed = false;
    pixman_filter_t filter = PIXMAN_FILTER_BILINEAR;
    pixman_repeat_t repeat = PIXMAN_REPEAT_NONE;
    // Destination rectangle; the source's offset into it for an untransformed texture.
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sourceX = 0;
    int32_t sourceY = 0;
};
constexpr uint32_t kSolid = 0xFFFFFFFFu;

// A fill of the rectangle with argb that replaces what the target held (a clear).
inline SPixmanOp pixmanClear(uint32_t argb, int32_t x, int32_t y, int32_t width, int32_t height) {
    SPixmanOp op;
    op.op = PIXMAN_OP_SRC;
    op.texture = kSolid;
    op.color = pixmanColorOf(argb);
    op.x = x;
    op.y = y;
    op.width = width;
    op.height = height;
    return op;
}

// Carries out ops over the rows top .. bottom - 1 of target on thread.
inline void runPixmanOps(const std::vector<SPixmanOp>& ops, const CPixmanTextures& textures,
                         pixman_image_t* target, uint32_t thread, int32_t top, int32_t bottom) {
    for (const SPixmanOp& op : ops) {
        const int32_t y0 = std::max(op.y, top);
        const int32_t y1 = std::min(op.y + op.height, bottom);
        if (y0 >= y1 || op.width <= 0) {
            continue;
        }
        if (op.texture == kSolid) {
            const pixman_box32_t box = {op.x, y0, op.x + op.width, y1};
            pixman_image_fill_boxes(op.op, target, &op.color, 1, &box);
            continue;
        }
        pixman_image_t* source = textures.image(op.texture, thread);
        pixman_image_set_transform(source, op.transformed ? &op.transform : nullptr);
        pixman_image_set_filter(source, op.filter, nullptr, 0);
        pixman_image_set_repeat(source, op.repeat);
        pixman_image_composite32(op.op, source, nullptr, target, op.sourceX, op.sourceY + (y0 - op.y), 0, 0,
                                 op.x, y0, op.width, y1 - y0);
    }
}

// The target of the peer: the SDL surface's own pixels.
inline pixman_image_t* pixmanTargetOf(SDL_Surface* surface) {
    return pixman_image_create_bits(PIXMAN_x8r8g8b8, surface->w, surface->h,
                                    static_cast<uint32_t*>(surface->pixels), surface->pitch);
}

// The transform that samples texel coordinate (u0 + (x - x0) * su, v0 + (y - y0) * sv) at the
// destination pixel whose centre is (x, y) in the stand-in's pixel-centre convention, for a
// composite whose first pixel is (left, top).
inline pixman_transform_t spanTransform(double su, double sv, double u0, double v0, double x0, double y0,
                                        int32_t left, int32_t top) {
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(su);
    t.matrix[1][1] = pixman_double_to_fixed(sv);
    t.matrix[0][2] = pixman_double_to_fixed(u0 + (double(left) - 0.5 - x0) * su);
    t.matrix[1][2] = pixman_double_to_fixed(v0 + (double(top) - 0.5 - y0) * sv);
    return t;
}

} // namespace bench
