/*
 * Records clears and draws, then draws them into a colour image and an optional depth image on
 * several threads. The recording calls copy their input; flush has the workers set up and bin the
 * chunks of recorded work, then take horizontal bands, each band running the commands of every
 * chunk in draw order. One thread alone touches a band's pixels, so the pixel code takes no locks.
 * Most drawing ends in combineStages and writeFragment, while common sprites take shorter loops.
 * State and setup indices last until the next flush, and changing the targets flushes first, since
 * records do not name their targets.
 */
#include "engine/platform/host/d3d/Rasterizer.h"

#include "engine/platform/host/d3d/RasterCommands.h"
#include "engine/platform/host/d3d/RasterPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sched.h>
#include <thread>

namespace tov {
namespace host {
namespace d3d {

using namespace raster;

namespace {

// The processors this thread may run on (a program pinned to some cores uses those).
uint32_t defaultThreadCount() {
    // A failed query counts as one processor, and the result is held to 1..16: a machine with 64
    // allowed cores gets 16 threads, and the count is never 0, which the worker pool does not
    // take.
    cpu_set_t allowed;
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    return uint32_t(std::min(std::max(cores, 1), 16));
}

// Calls row for each row of y0 .. y1 inside band.
template <class B, class F> void forBandRows(int32_t y0, int32_t y1, const B& band, F&& row) {
    // Both ends are included, so callers whose rectangles end one past the last row pass bottom -
    // 1. Rows 10..40 against a band of 32..63 give 32..40; ranges that do not meet give no call.
    const int32_t last = std::min(y1, band.bottom);
    for (int32_t y = std::max(y0, band.top); y <= last; ++y) {
        row(y);
    }
}

// Turns any texel index into one from 0 to size - 1, or into -1 in border mode, which the readers
// take as the border colour. size must be at least 1, because the repeating modes divide by it.
int32_t addressTexel(int32_t i, int32_t size, uint32_t mode) {
    // Every mode keeps a texel inside the texture where it is.
    if (i >= 0 && i < size) {
        return i;
    }
    switch (mode) {
    case D3DTADDRESS_MIRROR: {
        // One period is the texture followed by its mirror image. With size 4 the period is 8:
        // index 5 gives 8 - 1 - 5 = 2, and index -1 has remainder -1, becomes 7 and gives 0, so
        // the edge texel is repeated.
        const int32_t period = 2 * size;
        int32_t m = i % period;
        if (m < 0) {
            m += period;
        }
        return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_CLAMP:
        return std::min(std::max(i, 0), size - 1);
    case D3DTADDRESS_BORDER:
        return (i < 0 || i >= size) ? -1 : i;
    case D3DTADDRESS_MIRRORONCE: {
        // Mirrors once around the left edge and clamps beyond: with size 4, -1 gives 0, -3 gives 2
        // and -7 gives 6, held to 3.
        const int32_t j = i < 0 ? -i - 1 : i;
        return std::min(j, size - 1);
    }
    default: {
        // Every other mode wraps. The remainder of a negative number is negative in C++, so it is
        // lifted by size: -1 with size 4 gives 3.
        int32_t m = i % size;
        return m < 0 ? m + size : m;
    }
    }
}

// Testing for negative values is enough, because addressTexel never returns size or more. The
// coordinates must have gone through it first.
inline uint32_t fetchTexel(const SRasterImage& image, uint32_t bytes, int32_t x, int32_t y, uint32_t border) {
    if (x < 0 || y < 0) {
        return border;
    }
    return readColor(image.bits + size_t(y) * size_t(image.pitch) + size_t(x) * bytes, image.format);
}

// Samples one texture level at u, v given in 1/256 of a texel. The right shift rounds down for
// negative coordinates too, so texel -1 is a whole texel wide and addressing carries on evenly
// across the left and top edges.
uint32_t sampleStage(const SRasterStage& stage, uint32_t level, bool linear, int32_t u, int32_t v) {
    const SRasterImage& image = stage.levels[level];
    const uint32_t bytes = getFormatBytes(image.format);
    int64_t tu = u;
    int64_t tv = v;
    if (!linear) {
        const int32_t x = addressTexel(int32_t(tu >> 8), image.width, stage.addressU);
        const int32_t y = addressTexel(int32_t(tv >> 8), image.height, stage.addressV);
        return fetchTexel(image, bytes, x, y, stage.borderColor);
    }
    // Texel centres lie at half texels, so 128 is taken off to measure from centres. A u of 384
    // becomes 256: texel 1 with weight 0, exactly that texel. A u of 320 becomes 192: texel 0 with
    // weight 192 for texel 1.
    tu -= 128;
    tv -= 128;
    const int32_t x0 = int32_t(tu >> 8);
    const int32_t y0 = int32_t(tv >> 8);
    const uint32_t fu = uint32_t(tu & 255);
    const uint32_t fv = uint32_t(tv & 255);
    // Each of the two columns and rows is addressed by itself. In wrap mode the last column
    // therefore blends with column 0, and in border mode just the outer neighbour becomes the
    // border colour.
    const int32_t xa = addressTexel(x0, image.width, stage.addressU);
    const int32_t xb = addressTexel(x0 + 1, image.width, stage.addressU);
    const int32_t ya = addressTexel(y0, image.height, stage.addressV);
    const int32_t yb = addressTexel(y0 + 1, image.height, stage.addressV);
    const uint32_t top = lerpTexels(fetchTexel(image, bytes, xa, ya, stage.borderColor),
                                    fetchTexel(image, bytes, xb, ya, stage.borderColor), fu);
    const uint32_t bottom = lerpTexels(fetchTexel(image, bytes, xa, yb, stage.borderColor),
                                       fetchTexel(image, bytes, xb, yb, stage.borderColor), fu);
    return lerpTexels(top, bottom, fv);
}

// The values a stage's arguments can name. White is the neutral default: modulating by an input
// that was not set leaves the other argument as it is.
struct SStageInputs {
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t current = 0xFFFFFFFFu;
    uint32_t texture = 0xFFFFFFFFu;
    uint32_t factor = 0xFFFFFFFFu;
    uint32_t temp = 0;
};

// Fetches the argument named by the select bits and then applies the modifiers, replication before
// complement. 0x80FF0000 with both set becomes 0x80808080 and then 0x7F7F7F7F; the other order
// would give the same bits here, but the select bits must be masked out before the switch in any
// case.
uint32_t stageArgument(uint32_t arg, const SStageInputs& in) {
    uint32_t value;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        value = in.diffuse;
        break;
    case D3DTA_CURRENT:
        value = in.current;
        break;
    case D3DTA_TEXTURE:
        value = in.texture;
        break;
    case D3DTA_TFACTOR:
        value = in.factor;
        break;
    case D3DTA_TEMP:
        value = in.temp;
        break;
    default:
        // Specular and per-stage constants are never lit or set here: black.
        value = 0;
        break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) {
        // The multiplication copies the alpha byte into all four bytes; a value of at most 255
        // cannot carry from one byte into the next.
        value = (value >> 24) * 0x01010101u;
    }
    if (arg & D3DTA_COMPLEMENT) {
        value = ~value;
    }
    return value;
}

// Runs op on each of the four channels. The results are packed as they come, so each operation has
// to keep to 0..255 itself, which is why the callers' functions clamp.
uint32_t perChannel(uint32_t a, uint32_t b, uint32_t (*op)(uint32_t, uint32_t)) {
    return packColor(op(channel(a, 24), channel(b, 24)), op(channel(a, 16), channel(b, 16)),
                     op(channel(a, 8), channel(b, 8)), op(channel(a, 0), channel(b, 0)));
}

// Works on all four channels at once; combineStages takes the colour from one call and the alpha
// from another. Selecting the first argument has no case of its own: it falls to the default, as
// any operation not listed does.
uint32_t stageOperation(uint32_t op, uint32_t a, uint32_t b, const SStageInputs& in) {
    switch (op) {
    case D3DTOP_SELECTARG2:
        return b;
    case D3DTOP_MODULATE:
        return modulateColor(a, b);
    case D3DTOP_MODULATE2X:
        return perChannel(a, b,
                          [](uint32_t x, uint32_t y) { return std::min<uint32_t>(2 * div255(x * y), 255); });
    case D3DTOP_MODULATE4X:
        return perChannel(a, b,
                          [](uint32_t x, uint32_t y) { return std::min<uint32_t>(4 * div255(x * y), 255); });
    case D3DTOP_ADD:
        return perChannel(a, b, [](uint32_t x, uint32_t y) { return std::min<uint32_t>(x + y, 255); });
    case D3DTOP_ADDSIGNED:
        // The subtraction is done signed, since an unsigned one would wrap to a huge value and
        // clamp to 255 instead of 0. 200 and 100 give 172; 50 and 60 give -18, held to 0.
        return perChannel(a, b, [](uint32_t x, uint32_t y) {
            return uint32_t(std::min(std::max(int32_t(x + y) - 128, 0), 255));
        });
    case D3DTOP_ADDSIGNED2X:
        return perChannel(a, b, [](uint32_t x, uint32_t y) {
            return uint32_t(std::min(std::max(2 * (int32_t(x + y) - 128), 0), 255));
        });
    case D3DTOP_SUBTRACT:
        return perChannel(a, b, [](uint32_t x, uint32_t y) { return x > y ? x - y : 0; });
    case D3DTOP_ADDSMOOTH:
        // The sum less the product, so it approaches 255 without a hard cut: 128 and 128 give 256
        // - 64 = 192.
        return perChannel(
            a, b, [](uint32_t x, uint32_t y) { return std::min<uint32_t>(x + y - div255(x * y), 255); });
    case D3DTOP_BLENDDIFFUSEALPHA:
        return lerpColor(a, b, in.diffuse >> 24);
    case D3DTOP_BLENDTEXTUREALPHA:
        return lerpColor(a, b, in.texture >> 24);
    case D3DTOP_BLENDFACTORALPHA:
        return lerpColor(a, b, in.factor >> 24);
    case D3DTOP_BLENDCURRENTALPHA:
        return lerpColor(a, b, in.current >> 24);
    default:
        return a;
    }
}

// The texture stages for one pixel: the colour that goes to the alpha test and the blend.
uint32_t combineStages(const SRasterState& state, const uint8_t* levels, const bool* linear, uint32_t diffuse,
                       const int32_t* u, const int32_t* v) {
    // The running colour starts as the diffuse colour, so the first stage reads diffuse when it
    // asks for the current value, and a state without stages returns diffuse unchanged.
    SStageInputs in;
    in.diffuse = diffuse;
    in.current = diffuse;
    in.factor = state.textureFactor;
    for (uint32_t s = 0; s < state.stageCount; ++s) {
        const SRasterStage& stage = state.stages[s];
        // Set anew for each stage, so no texel carries over from the stage before. A stage without
        // a texture reads white, which modulation passes through.
        in.texture = stage.levels ? sampleStage(stage, levels[s], linear[s], u[s], v[s]) : 0xFFFFFFFFu;
        const uint32_t color = stageOperation(stage.colorOp, stageArgument(stage.colorArg1, in),
                                              stageArgument(stage.colorArg2, in), in);
        // With the alpha operation disabled, the alpha of the stage before goes on while the
        // colour still changes.
        uint32_t alpha = in.current >> 24;
        if (stage.alphaOp != D3DTOP_DISABLE) {
            alpha = stageOperation(stage.alphaOp, stageArgument(stage.alphaArg1, in),
                                   stageArgument(stage.alphaArg2, in), in) >>
                    24;
        }
        // The running colour is replaced only after both operations have read it; writing the
        // colour part earlier would let the alpha arguments see this stage's result instead of the
        // previous one's.
        in.current = (alpha << 24) | (color & 0x00FFFFFFu);
    }
    return in.current;
}

// The factor for one channel, 0..255, where 255 stands for one. s and d are that channel's source
// and target values, sa and da the two alphas. Factors not listed, one among them, give 255.
uint32_t blendFactor(uint32_t factor, uint32_t s, uint32_t d, uint32_t sa, uint32_t da, bool alphaChannel) {
    switch (factor) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_SRCCOLOR:
        return s;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - s;
    case D3DBLEND_SRCALPHA:
        return sa;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sa;
    case D3DBLEND_DESTALPHA:
        return da;
    case D3DBLEND_INVDESTALPHA:
        return 255 - da;
    case D3DBLEND_DESTCOLOR:
        return d;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - d;
    case D3DBLEND_SRCALPHASAT:
        return alphaChannel ? 255 : std::min(sa, 255 - da);
    default:
        return 255;
    }
}

// Blends channel by channel in products of two bytes. Each product is at most 65025, so their sum
// and difference fit a signed 32-bit integer, and a negative difference stays recognisable until
// the clamp.
uint32_t blendColors(const SRasterState& state, uint32_t src, uint32_t dst) {
    const uint32_t sa = src >> 24;
    const uint32_t da = dst >> 24;
    uint32_t out = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint32_t s = channel(src, shift);
        const uint32_t d = channel(dst, shift);
        const bool alphaChannel = shift == 24;
        const uint32_t fs = blendFactor(state.srcBlend, s, d, sa, da, alphaChannel);
        const uint32_t fd = blendFactor(state.destBlend, s, d, sa, da, alphaChannel);
        const int32_t ps = int32_t(s * fs);
        const int32_t pd = int32_t(d * fd);
        int32_t sum;
        switch (state.blendOp) {
        case D3DBLENDOP_SUBTRACT:
            sum = ps - pd;
            break;
        case D3DBLENDOP_REVSUBTRACT:
            sum = pd - ps;
            break;
        case D3DBLENDOP_MIN:
            // Minimum and maximum ignore the blend factors. Multiplying by 255 puts them on the
            // scale of the products, so the division below gives the value back: 40 becomes 10200
            // and then 40 again.
            sum = int32_t(std::min(s, d) * 255);
            break;
        case D3DBLENDOP_MAX:
            sum = int32_t(std::max(s, d) * 255);
            break;
        default:
            sum = ps + pd;
            break;
        }
        // 65025 is 255 * 255, the largest single product. 200 and 100 added with both factors at
        // 255 make 76500 and are held to 255; the clamp also keeps the shifted value inside its
        // own byte.
        const uint32_t value = sum <= 0 ? 0 : sum >= 65025 ? 255 : div255(uint32_t(sum));
        out |= value << shift;
    }
    return out;
}

// Brings each format's depth to one 24-bit scale, leaving the stencil bits out. A D15S1 word of
// 0x8001 drops its stencil bit to 0x4000 and becomes 0x800000. All depth comparisons use this
// scale.
uint32_t readDepthValue(const uint8_t* p, uint32_t format) {
    switch (format) {
    case D3DFMT_D16:
        return video::readPixel16(p) << 8;
    case D3DFMT_D15S1:
        return (video::readPixel16(p) >> 1) << 9;
    default:
        return video::readPixel32(p) >> 8;
    }
}

// The depth the buffer would hold for z, in the comparison's 24-bit scale.
uint32_t quantizeDepth(uint32_t z, uint32_t format) {
    // Drops the bits the buffer cannot hold before a comparison. A z of 0x123456 is stored in D16
    // as 0x1234 and read back as 0x123400; compared unrounded, drawing the same depth again would
    // fail an equality test.
    switch (format) {
    case D3DFMT_D16:
        return (z >> 8) << 8;
    case D3DFMT_D15S1:
        return (z >> 9) << 9;
    default:
        return z;
    }
}

// Stores a 24-bit z and keeps the bits that are not depth, so a stencil value updated just before
// survives. z must not exceed 24 bits, or it would spill over in the shifts.
void writeDepthValue(uint8_t* p, uint32_t format, uint32_t z) {
    switch (format) {
    case D3DFMT_D16:
        video::writePixel16(p, z >> 8);
        break;
    case D3DFMT_D15S1:
        video::writePixel16(p, ((z >> 9) << 1) | (video::readPixel16(p) & 1));
        break;
    case D3DFMT_D32:
        // This format has no other bits to keep. The low byte repeats the top bits of z, so the
        // ends of the range map to the ends: 0xFFFFFF is stored as 0xFFFFFFFF and 0 as 0.
        video::writePixel32(p, (z << 8) | (z >> 16));
        break;
    default:
        video::writePixel32(p, (z << 8) | (video::readPixel32(p) & 0xFF));
        break;
    }
}

// Replaces the stencil bits and keeps the depth bits of the same word. Formats without stencil are
// left untouched, matching readStencilValue, which gives 0 for them.
void writeStencilValue(uint8_t* p, uint32_t format, uint32_t stencil) {
    switch (format) {
    case D3DFMT_D15S1:
        video::writePixel16(p, (video::readPixel16(p) & ~1u) | (stencil & 1));
        break;
    case D3DFMT_D24S8:
        video::writePixel32(p, (video::readPixel32(p) & ~0xFFu) | (stencil & 0xFF));
        break;
    case D3DFMT_D24X4S4:
        video::writePixel32(p, (video::readPixel32(p) & ~0xFFu) | (stencil & 0x0F));
        break;
    default:
        break;
    }
}

uint32_t readStencilValue(const uint8_t* p, uint32_t format) {
    switch (format) {
    case D3DFMT_D15S1:
        return video::readPixel16(p) & 1;
    case D3DFMT_D24S8:
        return video::readPixel32(p) & 0xFF;
    case D3DFMT_D24X4S4:
        return video::readPixel32(p) & 0x0F;
    default:
        return 0;
    }
}

// The stencil value after operation on stored, for a buffer whose values end at most.
uint32_t applyStencilOperation(uint32_t operation, uint32_t stored, uint32_t reference, uint32_t most) {
    // most is a run of ones, so masking with it wraps: with most at 255, incrementing 255 gives 0
    // and decrementing 0 gives 255. The saturating forms stop at the ends instead. Keep and
    // unknown operations return the stored value.
    switch (operation) {
    case D3DSTENCILOP_ZERO:
        return 0;
    case D3DSTENCILOP_REPLACE:
        return reference & most;
    case D3DSTENCILOP_INCRSAT:
        return stored < most ? stored + 1 : most;
    case D3DSTENCILOP_DECRSAT:
        return stored > 0 ? stored - 1 : 0;
    case D3DSTENCILOP_INVERT:
        return ~stored & most;
    case D3DSTENCILOP_INCR:
        return (stored + 1) & most;
    case D3DSTENCILOP_DECR:
        return (stored - 1) & most;
    default:
        return stored;
    }
}

// Writes the outcome's operation into the stencil bits at p, within the write mask.
void updateStencil(const SRasterState& state, uint8_t* p, uint32_t format, uint32_t operation) {
    if (operation == D3DSTENCILOP_KEEP) {
        return;
    }
    // The largest value the format's stencil holds: 255 for eight bits, and 0 for none, in which
    // case nothing is writable.
    const uint32_t most = (1u << getStencilBits(format)) - 1;
    const uint32_t stored = readStencilValue(p, format);
    const uint32_t changed = applyStencilOperation(operation, stored, state.stencilRef, most);
    const uint32_t writable = state.stencilWriteMask & most;
    // Bits outside the write mask keep their old value: stored 0x0F, a replacement of 0xAA and a
    // mask of 0xF0 give 0xAF.
    writeStencilValue(p, format, (stored & ~writable) | (changed & writable));
}

// Takes the channels whose write bit is clear from dst and the others from color. It is applied
// after blending, which needs the full source colour and alpha.
uint32_t maskColor(uint32_t color, uint32_t dst, uint32_t mask) {
    uint32_t keep = 0;
    keep |= (mask & D3DCOLORWRITEENABLE_ALPHA) ? 0 : 0xFF000000u;
    keep |= (mask & D3DCOLORWRITEENABLE_RED) ? 0 : 0x00FF0000u;
    keep |= (mask & D3DCOLORWRITEENABLE_GREEN) ? 0 : 0x0000FF00u;
    keep |= (mask & D3DCOLORWRITEENABLE_BLUE) ? 0 : 0x000000FFu;
    return (color & ~keep) | (dst & keep);
}

// The stencil and depth tests of one pixel with the stencil operation of their outcome and the
// depth write when both pass; true when the pixel is drawn.
inline bool passDepth(const SRasterState& state, const SRasterImage& depth, int32_t x, int32_t y,
                      uint32_t z) {
    // Without a depth buffer both tests count as passed, and so they do when neither is enabled;
    // the pixel address is not even formed then.
    if ((!state.depthTest && !state.stencilTest) || !depth.bits) {
        return true;
    }
    uint8_t* dp = depth.bits + size_t(y) * size_t(depth.pitch) + size_t(x) * getFormatBytes(depth.format);
    if (state.stencilTest) {
        // Reference and stored value are both masked, and cut to the bits the format has, so a
        // reference with higher bits set can still match.
        const uint32_t mask = state.stencilMask & ((1u << getStencilBits(depth.format)) - 1);
        if (!compare(state.stencilFunc, state.stencilRef & mask, readStencilValue(dp, depth.format) & mask)) {
            // A failed stencil test ends here with its own operation: depth is neither compared
            // nor written.
            updateStencil(state, dp, depth.format, state.stencilFail);
            return false;
        }
    }
    // A depth test that is switched off counts as passed, so the stencil then takes the pass
    // operation.
    const bool depthPassed = !state.depthTest || compare(state.depthFunc, quantizeDepth(z, depth.format),
                                                         readDepthValue(dp, depth.format));
    // This comes before the return for failed depth because a depth failure has a stencil
    // operation of its own, which must be stored although the pixel is not drawn.
    if (state.stencilTest) {
        updateStencil(state, dp, depth.format, depthPassed ? state.stencilPass : state.stencilDepthFail);
    }
    if (!depthPassed) {
        return false;
    }
    // Depth is written only while the depth test is on; the write flag alone has no effect.
    if (state.depthTest && state.depthWrite) {
        writeDepthValue(dp, depth.format, z);
    }
    return true;
}

// Alpha test, depth test and write, blend, mask and store of one pixel: the last steps of every
// drawing path.
void writeFragment(const SRasterState& state, const SRasterImage& target, const SRasterImage& depth,
                   int32_t x, int32_t y, uint32_t color, uint32_t z) {
    // The alpha test comes first, so a rejected pixel leaves depth and stencil as they were. x and
    // y must already lie inside the target: no step here checks them.
    if (state.alphaTest && !compare(state.alphaFunc, color >> 24, state.alphaRef & 0xFF)) {
        return;
    }
    if (!passDepth(state, depth, x, y, z)) {
        return;
    }
    uint8_t* p = target.bits + size_t(y) * size_t(target.pitch) + size_t(x) * getFormatBytes(target.format);
    // The target is read only when its old value matters, for blending or for a mask that leaves
    // out a channel; 0xF means all four channels are written.
    if (state.blend || state.colorMask != 0xF) {
        const uint32_t dst = readColor(p, target.format);
        if (state.blend) {
            color = blendColors(state, color, dst);
        }
        color = maskColor(color, dst, state.colorMask);
    }
    writeColor(p, target.format, color);
}

} // namespace

// Both scratch lists have one entry per worker, indexed by the thread number that flush passes on,
// so no two threads share one. setThreadCount has to keep their sizes in step with the pool.
CRasterizer::CRasterizer(uint32_t threadCount)
    : m_workers(new CRasterWorkers(threadCount == 0 ? defaultThreadCount() : threadCount)) {
    m_scratch.resize(m_workers->getCount());
    for (uint32_t i = 0; i < m_workers->getCount(); ++i) {
        m_setupScratch.emplace_back(new SSetupScratch);
    }
}

CRasterizer::~CRasterizer() = default;

// Returns false and keeps the old path when the processor cannot run the new one. Nothing is
// flushed: sprites already recorded are drawn through the path set at the time of the flush.
bool CRasterizer::setPixelPath(EPixelPath path) {
    if (!isPixelPathAvailable(path)) {
        return false;
    }
    m_pixelPath = path;
    return true;
}

uint32_t CRasterizer::getThreadCount() const {
    return m_workers->getCount();
}

// Recorded work is finished by the old workers before the pool is replaced. The scratch lists are
// rebuilt to the new count; a larger pool with the old lists would index past their ends.
void CRasterizer::setThreadCount(uint32_t count) {
    flush();
    m_workers.reset(new CRasterWorkers(count == 0 ? defaultThreadCount() : count));
    m_scratch.assign(m_workers->getCount(), std::vector<int32_t>());
    m_setupScratch.clear();
    for (uint32_t i = 0; i < m_workers->getCount(); ++i) {
        m_setupScratch.emplace_back(new SSetupScratch);
    }
}

// Setting the same targets again costs nothing and keeps the batch together. A real change flushes
// before the members are replaced, because the drawing code reads the targets from them. That
// flush also drops the states and setups, so their indices must be added anew.
void CRasterizer::setTargets(const SRasterImage& color, const SRasterImage& depth) {
    if (color == m_color && depth == m_depth) {
        return;
    }
    flush();
    m_color = color;
    m_depth = depth;
}

// Stores a copy and returns its index, good until the next flush. The clip rectangle is cut to the
// current target here, so states have to be added after setTargets, and the triangle and line code
// can rely on the clip alone for its bounds.
uint32_t CRasterizer::addState(const SRasterState& state) {
    m_states.push_back(state);
    SRasterState& stored = m_states.back();
    stored.clipLeft = std::max(stored.clipLeft, 0);
    stored.clipTop = std::max(stored.clipTop, 0);
    stored.clipRight = std::min(stored.clipRight, m_color.width);
    stored.clipBottom = std::min(stored.clipBottom, m_color.height);
    return uint32_t(m_states.size() - 1);
}

uint32_t CRasterizer::addVertexSetup(const SVertexSetup& setup) {
    m_setups.push_back(setup);
    return uint32_t(m_setups.size() - 1);
}

// Cuts the rectangle to the colour target and ignores an empty one. The clear gets a record among
// the draws, which keeps its place in the order; the record's index leads to the rectangle and
// values in m_clears.
void CRasterizer::clear(const SRect& rect, uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    SClear c;
    c.rect.left = std::max(rect.left, 0);
    c.rect.top = std::max(rect.top, 0);
    c.rect.right = std::min(rect.right, m_color.width);
    c.rect.bottom = std::min(rect.bottom, m_color.height);
    if (c.rect.left >= c.rect.right || c.rect.top >= c.rect.bottom) {
        return;
    }
    c.flags = flags;
    c.color = color;
    c.z = uint32_t(toDepth(z));
    c.stencil = stencil;
    SRecord record;
    record.type = kClearRecord;
    record.primitiveCount = 1;
    record.clear = uint32_t(m_clears.size());
    m_clears.push_back(c);
    m_records.push_back(record);
}

// Copies the vertices and indices, so the caller may reuse its memory on return. state and setup
// are indices from addState and addVertexSetup and must come from the current batch, since setup
// is looked up at once and state when the flush draws.
void CRasterizer::draw(uint32_t type, uint32_t primitiveCount, const uint8_t* indices, uint32_t indexBytes,
                       uint32_t minIndex, uint32_t vertexCount, const uint8_t* vertices, uint32_t stride,
                       uint32_t state, uint32_t setup, const SDrawParams& params) {
    if (primitiveCount == 0) {
        return;
    }
    SRecord record;
    record.type = type;
    record.primitiveCount = primitiveCount;
    record.state = state;
    record.setup = setup;
    record.params = params;
    record.vertexCount = vertexCount;
    record.stride = stride;
    // The copy starts at vertex minIndex, so index values have to be counted from there. A draw
    // without indices copies from the first vertex, and the base is 0.
    record.minIndex = indices ? minIndex : 0;
    // Only the vertices the primitives may reach, and of the last only the bytes its layout reads.
    const size_t vertexSize = m_setups[setup].layout.size;
    // Four vertices with a stride of 32 and a layout of 24 bytes take 3 * 32 + 24 = 120 bytes, so
    // a caller's buffer that ends with the last field is not overrun. The test for 0 keeps the
    // unsigned subtraction from wrapping.
    const size_t bytes = vertexCount > 0 ? size_t(vertexCount - 1) * stride + vertexSize : 0;
    // An offset rather than a pointer, because later draws append to the same vector and may move
    // its storage. The index offset below is kept the same way.
    record.vertices = m_vertexBytes.size();
    const uint8_t* first = vertices + (indices ? size_t(minIndex) * stride : 0);
    m_vertexBytes.insert(m_vertexBytes.end(), first, first + bytes);
    if (indices) {
        const size_t count = size_t(getPrimitiveVertexCount(type, primitiveCount));
        record.indexBytes = indexBytes;
        record.indices = m_indexBytes.size();
        m_indexBytes.insert(m_indexBytes.end(), indices, indices + count * indexBytes);
    }
    m_records.push_back(record);
}

// Spins until the chunk carries this flush's number. Acquire pairs with the release store in
// flush, so the chunk's commands and bins are visible afterwards. Workers begin bands only after
// every chunk has been handed out, so each chunk waited for is finished or being worked on by
// another thread.
void CRasterizer::waitForChunk(const SChunk& chunk) const {
    while (chunk.done.load(std::memory_order_acquire) != m_flushNumber) {
        std::this_thread::yield();
    }
}

// Draws everything recorded. rows is called on the worker threads once for each finished band, at
// the same time for several bands and in no fixed order, so it must allow for that. With fills, a
// band of one plain colour may be left unwritten: filled is set, color gives its value, and the
// callback has to supply the pixels.
void CRasterizer::flush(const std::function<void(const SBandRows&)>* rows, bool fills) {
    // With rows given, an empty batch still goes through all bands, as the caller expects to be
    // handed every row.
    if (m_records.empty() && !rows) {
        m_states.clear();
        m_setups.clear();
        return;
    }
    makeChunks();
    // A new number makes all marks of earlier flushes stale without touching them. When the
    // counter wraps, the marks are cleared and 0 is skipped, so neither an old mark nor a cleared
    // one can pass for done.
    if (++m_flushNumber == 0) {
        // Every chunk's mark from the last round of numbers goes.
        for (const std::unique_ptr<SChunk>& chunk : m_chunks) {
            chunk->done.store(0);
        }
        m_flushNumber = 1;
    }
    if (m_color.bits) {
        const int32_t workers = int32_t(m_workers->getCount());
        // The primitive total decides the band height: batches with many primitives per worker use
        // the other bands-per-worker count.
        uint64_t primitives = 0;
        for (const SRecord& record : m_records) {
            primitives += record.primitiveCount;
        }
        const int32_t perWorker =
            primitives >= kTallBandPrimitives * uint64_t(workers) ? kTallBandsPerWorker : kBandsPerWorker;
        // The height is shared out among the wanted number of bands and held between two limits.
        // The upper limit is also a promise to rasterSprite, whose row arrays hold kMaxBandRows
        // entries.
        m_bandRows = std::min(kMaxBandRows,
                              std::max(kMinBandRows, int32_t(ceilDiv(m_color.height, perWorker * workers))));
        // Rounded up, so the last band may be shorter: 100 rows in bands of 32 make four bands,
        // the last with 4 rows.
        m_bandCount = uint32_t(ceilDiv(m_color.height, m_bandRows));
        m_nextChunk.store(0);
        m_nextBand.store(0);
        // Filled bands are offered only for targets with four bytes per pixel.
        const bool filling = rows && fills && getFormatBytes(m_color.format) == 4;
        // run returns after all workers are done, so the lambda may refer to this call's
        // variables, and the code below may read and reset the chunks without further waiting.
        m_workers->run([this, rows, filling](uint32_t thread) {
            // The draws' setup first, chunk by chunk; a band waits only for chunks still being set up.
            for (uint32_t c = m_nextChunk.fetch_add(1); c < m_chunkCount; c = m_nextChunk.fetch_add(1)) {
                setUpChunk(*m_chunks[c], *m_setupScratch[thread]);
                binChunk(*m_chunks[c]);
                m_chunks[c]->done.store(m_flushNumber, std::memory_order_release);
            }
            for (uint32_t band = m_nextBand.fetch_add(1); band < m_bandCount;
                 band = m_nextBand.fetch_add(1)) {
                SBandRows done;
                done.top = int32_t(band) * m_bandRows;
                done.bottom = std::min(done.top + m_bandRows, m_color.height);
                // SBand names its last row while SBandRows ends one past it, hence the - 1. The
                // thread number selects the worker's scratch tables.
                done.filled = runBand({done.top, done.bottom - 1, thread}, filling, done.color);
                if (rows) {
                    (*rows)(done);
                }
            }
        });
        for (uint32_t c = 0; c < m_chunkCount; ++c) {
            m_spritesDrawn += m_chunks[c]->list.spritesDrawn;
        }
    }
    // Everything of the batch goes, even when there was no colour image to draw into. State and
    // setup indices handed out before this point are no longer valid.
    for (uint32_t c = 0; c < m_chunkCount; ++c) {
        m_chunks[c]->list.reset();
    }
    m_chunkCount = 0;
    m_pieces.clear();
    m_records.clear();
    m_clears.clear();
    m_vertexBytes.clear();
    m_indexBytes.clear();
    m_states.clear();
    m_setups.clear();
}

// Sorts a chunk's commands by band with a counting sort. Afterwards band b's commands are
// bandCommands from bandStarts[b] up to bandStarts[b + 1], as indices in draw order; a command
// that spans several bands is listed in each. It writes to its own chunk alone, so workers can bin
// different chunks at once.
void CRasterizer::binChunk(SChunk& chunk) const {
    const std::vector<SCommand>& commands = chunk.list.commands;
    std::vector<uint32_t>& starts = chunk.bandStarts;
    starts.assign(size_t(m_bandCount) + 1, 0);
    // The bands of a command's rows, false for a command that reaches none.
    auto bands = [this](const SCommand& command, uint32_t& first, uint32_t& last) {
        // Clamped before the division, so rows above or below the target cannot name a band that
        // does not exist. The command's bottom is its last row, not one past it.
        const int32_t top = std::max(command.top, 0);
        const int32_t bottom = std::min(command.bottom, m_color.height - 1);
        if (top > bottom) {
            return false;
        }
        first = uint32_t(top / m_bandRows);
        last = uint32_t(bottom / m_bandRows);
        return true;
    };
    uint32_t first = 0;
    uint32_t last = 0;
    for (const SCommand& command : commands) {
        if (bands(command, first, last)) {
            for (uint32_t b = first; b <= last; ++b) {
                ++starts[b];
            }
        }
    }
    // Turns the counts into ends. With command A in bands 0 and 1 and B in band 1, the counts 1, 2
    // become the ends 1, 3; the backward pass then stores A | A, B and leaves the starts 0, 1, 3.
    uint32_t total = 0;
    for (uint32_t b = 0; b < m_bandCount; ++b) {
        total += starts[b];
        starts[b] = total;
    }
    starts[m_bandCount] = total;
    chunk.bandCommands.resize(total);
    // Backwards, each band's end counted down to its start, so that every band keeps draw order.
    for (size_t i = commands.size(); i-- > 0;) {
        if (bands(commands[i], first, last)) {
            for (uint32_t b = first; b <= last; ++b) {
                chunk.bandCommands[--starts[b]] = uint32_t(i);
            }
        }
    }
}

// Draws one band and returns true when it ends as a single colour, given in color. In that case no
// colour pixel was written and the caller has to fill the rows, though depth and stencil are up to
// date.
bool CRasterizer::runBand(const SBand& band, bool fills, uint32_t& color) {
    const uint32_t b = uint32_t(band.top / m_bandRows);
    // The clear whose colour the whole band would end with, when nothing else reaches the band.
    const SClear* fill = nullptr;
    // Looks through the band's commands before drawing any. Anything but a clear, or a colour
    // clear that misses part of the band, rules the fill out. Of several whole clears the last one
    // wins, and clears of depth or stencil alone do not matter.
    for (uint32_t c = 0; fills && c < m_chunkCount; ++c) {
        const SChunk& chunk = *m_chunks[c];
        waitForChunk(chunk);
        bool ends = false;
        for (uint32_t k = chunk.bandStarts[b]; k < chunk.bandStarts[b + 1]; ++k) {
            const SCommand& command = chunk.list.commands[chunk.bandCommands[k]];
            if (command.kind != COMMAND_CLEAR) {
                fill = nullptr;
                ends = true;
                break;
            }
            const SClear& clear = chunk.list.clears[command.index];
            if (clear.flags & D3DCLEAR_TARGET) {
                // The rectangle's bottom is one past its last row while the band's is the last row
                // itself, so it has to be strictly greater.
                const bool whole = clear.rect.left == 0 && clear.rect.right == m_color.width &&
                                   clear.rect.top <= band.top && clear.rect.bottom > band.bottom;
                fill = whole ? &clear : nullptr;
                if (!whole) {
                    ends = true;
                    break;
                }
            }
        }
        if (ends) {
            break;
        }
    }
    if (fill) {
        // The same bits rasterClear would have stored: X targets hold alpha as set bits.
        color = m_color.format == D3DFMT_X8R8G8B8 ? fill->color | 0xFF000000u : fill->color;
    }
    // Chunks are taken in order, which gives draw order across them. Waiting for one at a time
    // lets a band start while later chunks are still being set up.
    for (uint32_t c = 0; c < m_chunkCount; ++c) {
        const SChunk& chunk = *m_chunks[c];
        waitForChunk(chunk);
        const SCommandList& list = chunk.list;
        const SCommand* commands = list.commands.data();
        const uint32_t* ids = chunk.bandCommands.data();
        const uint32_t end = chunk.bandStarts[b + 1];
        for (uint32_t k = chunk.bandStarts[b]; k < end; ++k) {
            const SCommand& command = commands[ids[k]];
            // The sprites of a frame do not stay in the cache from one band to the next: the next
            // one's record is asked for while this one draws.
            for (uint32_t next = k + 1; next < end && next < k + 8; ++next) {
                const SCommand& ahead = commands[ids[next]];
                if (ahead.kind == COMMAND_SPRITE) {
                    __builtin_prefetch(&list.sprites[ahead.index]);
                    __builtin_prefetch(reinterpret_cast<const char*>(&list.sprites[ahead.index]) + 64);
                    break;
                }
            }
            switch (command.kind) {
            case COMMAND_CLEAR:
                // The flag drops only the colour part. Depth and stencil are still cleared,
                // because later draws may test against them.
                rasterClear(list.clears[command.index], band,
                            fill != nullptr || isClearHidden(c, k, b, band));
                break;
            case COMMAND_TRIANGLE:
                rasterTriangle(list.triangles[command.index], band);
                break;
            case COMMAND_SPRITE:
                rasterSprite(list.sprites[command.index], band);
                break;
            case COMMAND_LINE:
                rasterLine(list.lines[command.index], band);
                break;
            default:
                rasterPoint(list.points[command.index], band);
                break;
            }
        }
    }
    return fill != nullptr;
}

namespace {

// What a clear does to every depth pixel: the same bits kept and the same set, found once by
// clearing a pixel of zeros and one of ones.
struct SDepthClear {
    uint32_t bytes = 0;
    uint32_t keep = 0;
    uint32_t set = 0;

    // Each bit of a cleared pixel is either fixed or kept, so two trials tell them apart. For a
    // depth clear of D24S8, zeros give z << 8 and ones give the same with the low byte set, so set
    // is z << 8 and keep is 0xFF. bytes stays 0 when there is nothing to clear.
    SDepthClear(const SRasterImage& depth, uint32_t flags, uint32_t z, uint32_t stencil) {
        if (!depth.bits || !(flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
            return;
        }
        bytes = getFormatBytes(depth.format);
        auto clearOne = [&](uint32_t before) {
            uint8_t pixel[4];
            std::memcpy(pixel, &before, 4);
            if (flags & D3DCLEAR_ZBUFFER) {
                writeDepthValue(pixel, depth.format, z);
            }
            if (flags & D3DCLEAR_STENCIL) {
                writeStencilValue(pixel, depth.format, stencil);
            }
            uint32_t after;
            std::memcpy(&after, pixel, 4);
            return after;
        };
        // A two-byte format changes just the low half of the trial word; the other half would
        // otherwise show up as bits to keep.
        const uint32_t mask = bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        set = clearOne(0) & mask;
        keep = clearOne(0xFFFFFFFFu) & ~set & mask;
    }

    // Applies the masks to count pixels. With nothing to keep, 32-bit pixels are stored without
    // being read; a count of 0 or less writes nothing.
    void fill(uint8_t* p, int32_t count) const {
        if (bytes == 2) {
            for (int32_t i = 0; i < count; ++i, p += 2) {
                video::writePixel16(p, uint16_t((video::readPixel16(p) & keep) | set));
            }
        } else if (keep == 0) {
            for (int32_t i = 0; i < count; ++i, p += 4) {
                video::writePixel32(p, set);
            }
        } else {
            for (int32_t i = 0; i < count; ++i, p += 4) {
                video::writePixel32(p, (video::readPixel32(p) & keep) | set);
            }
        }
    }
};

} // namespace

// True when the command right after this clear in the band is a sprite that covers the clear's
// whole part of it, so the cleared colour would never be seen. Looking one command ahead is a
// cheap test: a clear hidden by several sprites together is simply drawn.
bool CRasterizer::isClearHidden(uint32_t chunk, uint32_t position, uint32_t band, const SBand& rows) const {
    const SChunk& own = *m_chunks[chunk];
    const SClear& c = own.list.clears[own.list.commands[own.bandCommands[position]].index];
    // Only the rows inside this band count, so a sprite may hide the clear in one band and not in
    // the next. Both values are included rows, while the sprite's bottom is one past its last.
    const int32_t top = std::max(c.rect.top, rows.top);
    const int32_t bottom = std::min(c.rect.bottom - 1, rows.bottom);
    // The next command may be in a later chunk. In the clear's own chunk the search starts after
    // the clear, in later ones at the band's start, and chunks with nothing for this band are
    // passed over.
    for (uint32_t k = position + 1; chunk < m_chunkCount; ++chunk) {
        const SChunk& next = *m_chunks[chunk];
        waitForChunk(next);
        if (&next != &own) {
            k = next.bandStarts[band];
        }
        if (k >= next.bandStarts[band + 1]) {
            continue;
        }
        const SCommand& command = next.list.commands[next.bandCommands[k]];
        if (command.kind != COMMAND_SPRITE) {
            return false;
        }
        const SSprite& s = next.list.sprites[command.index];
        return s.covers && s.pixelLeft <= c.rect.left && s.pixelRight >= c.rect.right && s.pixelTop <= top &&
               s.pixelBottom > bottom;
    }
    return false;
}

// Clears the rectangle's rows inside the band. hidden leaves out the colour, which something else
// will supply, but never depth or stencil. The rectangle was cut to the colour target when it was
// recorded, so columns need no check there.
void CRasterizer::rasterClear(const SClear& c, const SBand& band, bool hidden) {
    const uint32_t colorBytes = getFormatBytes(m_color.format);
    const SDepthClear depthClear(m_depth, c.flags, c.z, c.stencil);
    const bool color = (c.flags & D3DCLEAR_TARGET) && !hidden;
    if (!color && !depthClear.bytes) {
        return;
    }
    const int32_t left = c.rect.left;
    const int32_t count = c.rect.right - c.rect.left;
    const bool words = m_color.format == D3DFMT_A8R8G8B8 || m_color.format == D3DFMT_X8R8G8B8;
    const uint32_t value = m_color.format == D3DFMT_X8R8G8B8 ? c.color | 0xFF000000u : c.color;
    forBandRows(c.rect.top, c.rect.bottom - 1, band, [&](int32_t y) {
        if (color) {
            uint8_t* p = m_color.bits + size_t(y) * size_t(m_color.pitch) + size_t(left) * colorBytes;
            if (words) {
                // Rows of 32-bit pixels start on a word boundary.
                fillWords(reinterpret_cast<uint32_t*>(p), size_t(count), value);
            } else {
                for (int32_t x = 0; x < count; ++x, p += colorBytes) {
                    writeColor(p, m_color.format, c.color);
                }
            }
        }
        // The depth image may be smaller than the colour target that the rectangle was cut to, so
        // rows and columns are limited again here.
        if (depthClear.bytes && y < m_depth.height) {
            const int32_t right = std::min(c.rect.right, m_depth.width);
            uint8_t* p =
                m_depth.bits + size_t(y) * size_t(m_depth.pitch) + size_t(c.rect.left) * depthClear.bytes;
            depthClear.fill(p, right - c.rect.left);
        }
    });
}

// Finds for each row the exact first and last pixel inside all three edges, then steps the
// attributes along it. The integer arithmetic depends on the pixel and not on the band, so the
// number of threads cannot change the picture. The vertices must run so that t.area is positive,
// clockwise on the screen.
void CRasterizer::rasterTriangle(const STriangle& t, const SBand& band) {
    const SRasterState& state = m_states[t.state];
    struct SEdge {
        int64_t dx;
        int64_t dy;
        int64_t ax;
        int64_t ay;
        int64_t bias;
    };
    SEdge edges[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        SEdge& e = edges[i];
        e.dx = int64_t(t.x[j]) - t.x[i];
        e.dy = int64_t(t.y[j]) - t.y[i];
        e.ax = t.x[i];
        e.ay = t.y[i];
        // Pixels exactly on an edge belong to the triangle only if it is a left edge (going up) or
        // a top edge (level, going right). Two triangles sharing an edge thus draw its pixels
        // once, which matters when blending. For other edges the bias asks for a value of at least
        // 1.
        const bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
        e.bias = topLeft ? 0 : 1;
    }
    uint32_t attrs[kAttrCount];
    uint32_t attrCount = 0;
    int64_t stepQ[kAttrCount];
    int64_t stepR[kAttrCount];
    for (uint32_t k = 0; k < kAttrCount; ++k) {
        // Attributes that do not change over the triangle are left out of the stepping and keep
        // their base value.
        if (t.varying & (1u << k)) {
            attrs[attrCount++] = k;
            const int64_t step = t.gx[k] * kSubPixel;
            // The step is split into a whole part and a remainder over the area, so no rounding
            // error builds up. A step of 7 over an area of 3 is 2 rest 1: from 0 the values run 2,
            // 4, 7. Rounding down keeps the remainder from 0 to area - 1 for negative steps too.
            stepQ[k] = floorDiv(step, t.area);
            stepR[k] = step - stepQ[k] * t.area;
        }
    }
    forBandRows(t.minY, t.maxY, band, [&](int32_t y) {
        const int64_t Y = int64_t(y) * kSubPixel;
        int64_t xl = state.clipLeft;
        int64_t xr = state.clipRight - 1;
        for (const SEdge& e : edges) {
            // A pixel is inside the edge when c - dy * x * kSubPixel reaches the bias; c collects
            // what stays the same along the row.
            const int64_t c = e.dx * (Y - e.ay) + e.dy * e.ax;
            if (e.dy < 0) {
                // An edge going up bounds the row on the left, so the solution is rounded up. For
                // an upright edge at 2.5 pixels with dy = -kSubPixel, c is -2.5 * kSubPixel
                // squared, and the first pixel is ceil(2.5) = 3. Edges going down bound the right
                // and are rounded down.
                xl = std::max(xl, ceilDiv(e.bias - c, -e.dy * kSubPixel));
            } else if (e.dy > 0) {
                xr = std::min(xr, floorDiv(c - e.bias, e.dy * kSubPixel));
            } else if (c < e.bias) {
                // A level edge does not limit x: it lets the whole row in or keeps it out.
                return;
            }
        }
        if (xl > xr) {
            return;
        }
        int64_t value[kAttrCount];
        int64_t rest[kAttrCount];
        for (uint32_t k = 0; k < kAttrCount; ++k) {
            value[k] = t.base[k];
        }
        for (uint32_t i = 0; i < attrCount; ++i) {
            const uint32_t k = attrs[i];
            // The attribute's plane is evaluated afresh at the row's first pixel, relative to the
            // point base belongs to, so a row does not depend on the rows above it, which another
            // thread may be drawing.
            const int64_t num = t.gx[k] * (xl * kSubPixel - t.x0) + t.gy[k] * (Y - t.y0);
            const int64_t q = floorDiv(num, t.area);
            value[k] = t.base[k] + q;
            rest[k] = num - q * t.area;
        }
        for (int64_t x = xl; x <= xr; ++x) {
            const int32_t c[4] = {int32_t(value[kAttrColor]), int32_t(value[kAttrColor + 1]),
                                  int32_t(value[kAttrColor + 2]), int32_t(value[kAttrColor + 3])};
            int32_t u[kRasterStages];
            int32_t v[kRasterStages];
            for (uint32_t s = 0; s < kRasterStages; ++s) {
                u[s] = int32_t(value[kAttrUv + 2 * s]);
                v[s] = int32_t(value[kAttrUv + 2 * s + 1]);
            }
            const uint32_t color = combineStages(state, t.level, t.linear, fixedColorToArgb(c), u, v);
            // Clamped because the depth functions take z as at most kDepthMax, and a negative
            // value would become a huge unsigned one.
            const uint32_t z = uint32_t(std::min<int64_t>(std::max<int64_t>(value[kAttrZ], 0), kDepthMax));
            writeFragment(state, m_color, m_depth, int32_t(x), y, color, z);
            for (uint32_t i = 0; i < attrCount; ++i) {
                const uint32_t k = attrs[i];
                value[k] += stepQ[k];
                rest[k] += stepR[k];
                // Both terms are below the area, so one subtraction is enough to bring the
                // remainder back into range.
                if (rest[k] >= t.area) {
                    rest[k] -= t.area;
                    ++value[k];
                }
            }
        }
    });
}

namespace {

// The texels of a sprite's stage 0 at one pixel along one axis: the texel of point sampling, or
// the two texels of bilinear filtering and the second one's weight (0..255); -1 for the border.
struct SAxisTexel {
    int32_t first;
    int32_t second;
    int32_t weight;
};

// From the pixel centre's exact coordinate (1/65536 of the texture).
SAxisTexel axisTexel(int64_t coordinate, int32_t size, uint32_t address, bool linear) {
    // Adds the address mode to the split that sampleStage does, for one axis alone. Point sampling
    // returns the same texel twice with weight 0, so the tables built from it have the same form
    // as the bilinear ones.
    int64_t t = coordinate;
    if (!linear) {
        const int32_t x = addressTexel(int32_t(t >> 8), size, address);
        return {x, x, 0};
    }
    t -= 128;
    return {addressTexel(int32_t(t >> 8), size, address), addressTexel(int32_t(t >> 8) + 1, size, address),
            int32_t(t & 255)};
}

// The stage-0 texels of a run of sprite columns. A sprite drawn at the texture's own scale
// inside a 32-bit texture reads one texel per pixel from consecutive columns (unitStep); any
// other has tables of byte offsets into a texture row (-1: the border colour) and weights, padded
// to whole steps of the span loop. Texels are read as 32-bit words: a 24-bit texel brings the next
// one's first byte along, which the opaque fill overwrites.
struct SSpriteColumns {
    bool unitStep = false;
    int32_t firstOffset0 = 0;
    int32_t firstOffset1 = 0;
    uint32_t weight = 0;
    // Every weight is 0: texel-aligned columns.
    bool aligned = true;
    bool border = false;
    // Tables whose second texels are all the word after the first.
    bool pairs = false;
    // The bytes of a texture row the columns read (both ends included).
    int32_t firstByte = 0;
    int32_t lastByte = 0;
    int32_t* offsets0 = nullptr;
    int32_t* offsets1 = nullptr;
    uint32_t* weights = nullptr;

    // The byte offsets and the weight of column i (from the first).
    void at(int32_t i, int32_t& offset0, int32_t& offset1, uint32_t& w) const {
        if (unitStep) {
            offset0 = firstOffset0 + 4 * i;
            offset1 = firstOffset1 + 4 * i;
            w = weight;
        } else {
            offset0 = offsets0[i];
            offset1 = offsets1[i];
            w = weights[i];
        }
    }
};

// The widest step of the span loops. It is a multiple of four, so the same padded tables serve the
// four-pixel path too.
constexpr int32_t kSpanStep = 8;

// Words of a padded table of count columns.
size_t paddedColumns(int32_t count) {
    // Rounds up to whole steps: 13 columns take 16 words, and 16 stay 16.
    return size_t((count + kSpanStep - 1) / kSpanStep * kSpanStep);
}

// count columns of a sprite from the one where walk stands, on a texture size texels wide; the tables
// live in tables, three padded tables long.
SSpriteColumns setUpColumns(SAxisWalk walk, int32_t count, int32_t size, int32_t texelBytes, uint32_t address,
                            bool linear, int32_t* tables) {
    // Tries the cheapest description first: plain consecutive texels, then tables without
    // addressing, then tables with the address mode. count must be at least 1, since the last
    // column is read for the padding.
    SSpriteColumns columns;
    if (texelBytes == 4 && walk.stepR == 0 && walk.stepQ == kTexelOne) {
        // One texel per pixel: each pixel's texel position is the first one's plus its column.
        int64_t t = walk.coordinate();
        t -= linear ? 128 : 0;
        const int64_t first = t >> 8;
        const uint32_t weight = linear ? uint32_t(t & 255) : 0;
        // A weight of 0 gives the first texel back: the second is not read.
        const int64_t last = first + count - 1 + (weight != 0 ? 1 : 0);
        // If any texel read lies outside the texture, the address mode has to decide and the
        // tables are used instead.
        if (first >= 0 && last < size) {
            columns.unitStep = true;
            columns.firstOffset0 = int32_t(first) * 4;
            columns.firstOffset1 = weight != 0 ? columns.firstOffset0 + 4 : columns.firstOffset0;
            columns.weight = weight;
            columns.aligned = weight == 0;
            columns.firstByte = columns.firstOffset0;
            // With first texel 2, three columns and weight 0, the offsets start at 8 and the last
            // byte is 8 + 12 - 1 = 19, the end of texel 4.
            columns.lastByte = columns.firstOffset1 + 4 * count - 1;
            return columns;
        }
    }
    const size_t padded = paddedColumns(count);
    columns.offsets0 = tables;
    columns.offsets1 = tables + padded;
    columns.weights = reinterpret_cast<uint32_t*>(tables + 2 * padded);
    // The coordinates run one way: when the first and the last column's texels lie inside the
    // texture, every column's do and no address mode applies.
    SAxisWalk end = walk;
    end.advance(count - 1);
    const int64_t shift = linear ? 128 : 0;
    const int64_t firstTexel = (walk.coordinate() - shift) >> 8;
    const int64_t lastTexel = (end.coordinate() - shift) >> 8;
    const int64_t reach = linear ? 1 : 0;
    if (std::min(firstTexel, lastTexel) >= 0 && std::max(firstTexel, lastTexel) + reach < size) {
        for (int32_t i = 0; i < count; ++i) {
            const int64_t t = walk.coordinate() - shift;
            const int32_t texel = int32_t(t >> 8);
            columns.offsets0[i] = texel * texelBytes;
            columns.offsets1[i] = (texel + int32_t(reach)) * texelBytes;
            columns.weights[i] = linear ? uint32_t(t & 255) : 0;
            columns.aligned = columns.aligned && columns.weights[i] == 0;
            walk.next();
        }
    } else {
        for (int32_t i = 0; i < count; ++i) {
            const SAxisTexel texel = axisTexel(walk.coordinate(), size, address, linear);
            columns.offsets0[i] = texel.first < 0 ? -1 : texel.first * texelBytes;
            columns.offsets1[i] = texel.second < 0 ? -1 : texel.second * texelBytes;
            columns.weights[i] = uint32_t(texel.weight);
            columns.aligned = columns.aligned && texel.weight == 0;
            columns.border = columns.border || texel.first < 0 || texel.second < 0;
            walk.next();
        }
    }
    // The span loop reads whole steps, so the entries past the last column repeat its offsets and
    // point at texels that were going to be read anyway.
    for (size_t i = size_t(count); i < padded; ++i) {
        columns.offsets0[i] = columns.offsets0[count - 1];
        columns.offsets1[i] = columns.offsets1[count - 1];
        columns.weights[i] = 0;
    }
    columns.pairs = texelBytes == 4 && !columns.border;
    // Clamped, wrapped or mirrored columns can have a second texel that is not the next word. One
    // such column is enough to rule out reading the two together.
    for (int32_t i = 0; i < count && columns.pairs; ++i) {
        columns.pairs = columns.offsets1[i] == columns.offsets0[i] + 4;
    }
    // A mirrored sprite runs through the texture backwards, so the lowest offset need not be in
    // the first column.
    const auto [low, high] = std::minmax_element(columns.offsets0, columns.offsets0 + count);
    const auto [low1, high1] = std::minmax_element(columns.offsets1, columns.offsets1 + count);
    columns.firstByte = std::min(*low, *low1);
    columns.lastByte = std::max(*high, *high1) + texelBytes - 1;
    return columns;
}

// How the sprite path reads a texel word: the red and blue swap of 24-bit texels (stored red
// first) and the set bits of textures without alpha, neither of which the border colour takes.
struct STexelRead {
    bool swapChannels = false;
    uint32_t fill = 0;

    uint32_t operator()(const uint8_t* p) const {
        const uint32_t t = video::readPixel32(p);
        return (swapChannels ? swapRedBlue(t) : t) | fill;
    }
};

// One texel, with a null row or a negative offset standing for the border. The border colour skips
// read, so it is neither swapped nor made opaque. fu weighs the right texels and fv the lower row.
inline uint32_t spriteTexel(const uint8_t* row0, const uint8_t* row1, int32_t offset0, int32_t offset1,
                            uint32_t fu, uint32_t fv, uint32_t border, const STexelRead& read, bool linear) {
    const uint32_t a = (offset0 < 0 || !row0) ? border : read(row0 + offset0);
    if (!linear) {
        return a;
    }
    const uint32_t b = (offset1 < 0 || !row0) ? border : read(row0 + offset1);
    const uint32_t c = (offset0 < 0 || !row1) ? border : read(row1 + offset0);
    const uint32_t d = (offset1 < 0 || !row1) ? border : read(row1 + offset1);
    return lerpTexels(lerpTexels(a, b, fu), lerpTexels(c, d, fu), fv);
}

} // namespace

// Draws the sprite's rows inside the band in one of three ways: pixel by pixel through
// combineStages, by a shorter scalar loop for a single texture stage over 32-bit targets, or by
// the span loops. The choice is one of speed, so a change to one way has to be made in the others
// too.
void CRasterizer::rasterSprite(const SSprite& s, const SBand& band) {
    const SRasterState& state = m_states[s.state];
    const int32_t x0 = s.pixelLeft;
    const int32_t x1 = s.pixelRight;
    const int32_t y0 = s.pixelTop;
    const int32_t y1 = s.pixelBottom;
    const int32_t top = std::max(y0, band.top);
    const int32_t bottom = std::min(y1 - 1, band.bottom);
    if (x0 >= x1 || top > bottom) {
        return;
    }
    const SRasterStage& stage = state.stages[0];
    const SRasterImage* texture = stage.levels ? &stage.levels[s.level[0]] : nullptr;
    const bool colorModulate = isModulateTextureDiffuse(stage.colorOp, stage.colorArg1, stage.colorArg2);
    const bool colorSelect = stage.colorOp == D3DTOP_SELECTARG1 && stage.colorArg1 == D3DTA_TEXTURE;
    const bool alphaModulate = isModulateTextureDiffuse(stage.alphaOp, stage.alphaArg1, stage.alphaArg2);
    const bool alphaSelect = stage.alphaOp == D3DTOP_SELECTARG1 && stage.alphaArg1 == D3DTA_TEXTURE;
    const bool alphaBlend = state.blend && state.srcBlend == D3DBLEND_SRCALPHA &&
                            state.destBlend == D3DBLEND_INVSRCALPHA && state.blendOp == D3DBLENDOP_ADD;
    // The shorter loops know one texture stage, three texture formats, two operations for colour
    // and for alpha, and no colour mask. Blending is not part of the condition, since the scalar
    // loop can handle any kind.
    const bool fast = state.stageCount == 1 && texture &&
                      (texture->format == D3DFMT_A8R8G8B8 || texture->format == D3DFMT_X8R8G8B8 ||
                       texture->format == D3DFMT_R8G8B8) &&
                      (colorModulate || colorSelect) && (alphaModulate || alphaSelect) &&
                      state.colorMask == 0xF &&
                      (m_color.format == D3DFMT_A8R8G8B8 || m_color.format == D3DFMT_X8R8G8B8);

    if (!fast) {
        for (int32_t y = top; y <= bottom; ++y) {
            int32_t v[kRasterStages] = {};
            SAxisWalk columns[kRasterStages];
            for (uint32_t st = 0; st < state.stageCount; ++st) {
                // The row's coordinate is worked out from y itself and not stepped from the band's
                // first row, so bands agree whichever thread draws them.
                v[st] = int32_t(SAxisWalk(y, s.top, s.bottom, s.v0[st], s.v1[st]).coordinate());
                columns[st] = SAxisWalk(x0, s.left, s.right, s.u0[st], s.u1[st]);
            }
            for (int32_t x = x0; x < x1; ++x) {
                int32_t u[kRasterStages] = {};
                for (uint32_t st = 0; st < state.stageCount; ++st) {
                    u[st] = int32_t(columns[st].coordinate());
                    columns[st].next();
                }
                const uint32_t color = combineStages(state, s.level, s.linear, s.color, u, v);
                writeFragment(state, m_color, m_depth, x, y, color, s.z);
            }
        }
        return;
    }

    const int32_t width = x1 - x0;
    // Per worker: the column tables, then two texture rows filtered along the columns.
    const size_t padded = paddedColumns(width);
    std::vector<int32_t>& scratch = m_scratch[band.thread];
    // Three column tables and two filtered rows make five padded lengths. The vector only grows,
    // and it must not be resized again for this sprite, because the column tables and spans point
    // into it.
    if (scratch.size() < 5 * padded) {
        scratch.resize(5 * padded);
    }
    const SSpriteColumns columns =
        setUpColumns(s.columns, width, texture->width, int32_t(getFormatBytes(texture->format)),
                     stage.addressU, s.linear[0], scratch.data());
    const bool xColor = m_color.format == D3DFMT_X8R8G8B8;
    // X targets store alpha as set bits.
    const uint32_t storedAlpha = xColor ? 0xFF000000u : 0;
    STexelRead texelRead;
    texelRead.swapChannels = texture->format == D3DFMT_R8G8B8;
    texelRead.fill = texture->format != D3DFMT_A8R8G8B8 ? 0xFF000000u : 0;
    const uint32_t diffuse = s.color;
    const bool white = diffuse == 0xFFFFFFFFu;
    // The span loop does what 2D drawing asks: no depth or stencil test, no blending or
    // source-alpha blending, no border colour; the scalar loop below does the rest.
    const bool spans = m_pixelPath != PIXEL_PATH_SCALAR && !columns.border &&
                       !((state.depthTest || state.stencilTest) && m_depth.bits) &&
                       (!state.blend || alphaBlend);
    // The band's rows: their texture rows and weights, then runs of rows for the span loop.
    const int32_t count = bottom - top + 1;
    // A band is never taller than kMaxBandRows, so these arrays hold every row of it.
    const uint8_t* rows0[kMaxBandRows];
    const uint8_t* rows1[kMaxBandRows];
    uint32_t rowWeights[kMaxBandRows];
    SAxisWalk rows = s.rows;
    // The walk stands at the sprite's first row and is moved down to the band's first.
    rows.advance(top - y0);
    // As with the columns: rows whose texels all lie inside the texture need no address mode.
    const bool linear = s.linear[0];
    const int64_t shift = linear ? 128 : 0;
    const int64_t reach = linear ? 1 : 0;
    SAxisWalk last = rows;
    last.advance(bottom - top);
    const int64_t firstRow = (rows.coordinate() - shift) >> 8;
    const int64_t lastRow = (last.coordinate() - shift) >> 8;
    const bool inside =
        std::min(firstRow, lastRow) >= 0 && std::max(firstRow, lastRow) + reach < texture->height;
    // Rows a whole number of texel rows apart, all of one weight (sprites at the texture's own
    // height and its multiples) need their first row only.
    const bool evenRows = spans && inside && rows.stepR == 0 && (rows.stepQ & (kTexelOne - 1)) == 0;
    if (inside) {
        const uint8_t* bits = texture->bits;
        const size_t pitch = size_t(texture->pitch);
        const size_t next = size_t(reach) * pitch;
        const uint32_t weightMask = linear ? 255 : 0;
        // With even rows only entry 0 is filled, and the others must not be looked at; the span
        // loop finds the further rows by the stride.
        for (int32_t i = 0; i < (evenRows ? 1 : count); ++i, rows.next()) {
            const int64_t t = rows.coordinate() - shift;
            const uint8_t* row = bits + size_t(t >> 8) * pitch;
            rows0[i] = row;
            rows1[i] = row + next;
            rowWeights[i] = uint32_t(t) & weightMask;
        }
    } else {
        for (int32_t i = 0; i < count; ++i, rows.next()) {
            const SAxisTexel rowTexel = axisTexel(rows.coordinate(), texture->height, stage.addressV, linear);
            rows0[i] = rowTexel.first < 0 ? nullptr
                                          : texture->bits + size_t(rowTexel.first) * size_t(texture->pitch);
            rows1[i] = rowTexel.second < 0 ? nullptr
                                           : texture->bits + size_t(rowTexel.second) * size_t(texture->pitch);
            rowWeights[i] = uint32_t(rowTexel.weight);
        }
    }
    SSpanShade shade;
    if (spans) {
        shade.unitStep = columns.unitStep;
        shade.swapRedBlue = texelRead.swapChannels;
        shade.texelFill = texelRead.fill;
        // White modulation changes nothing, so it is dropped; otherwise the mask says which
        // channels are multiplied and which keep the texel.
        shade.modulate = !white && (colorModulate || alphaModulate);
        shade.diffuse = diffuse;
        shade.modulateMask = (alphaModulate ? 0xFF000000u : 0) | (colorModulate ? 0x00FFFFFFu : 0);
        shade.blend = state.blend;
        shade.targetFill = storedAlpha;
        shade.alphaFunc = state.alphaTest ? state.alphaFunc : uint32_t(D3DCMP_ALWAYS);
        shade.alphaRef = state.alphaRef & 0xFF;
    }
    for (int32_t i = 0; i < count;) {
        const int32_t y = top + i;
        uint8_t* out = m_color.bits + size_t(y) * size_t(m_color.pitch) + size_t(x0) * 4;
        // A null texture row means border colour, which the span loop cannot draw. Such a row goes
        // through the scalar loop alone, and the rows around it still form runs.
        if (spans && rows0[i] && rows1[i]) {
            int32_t run = 1;
            // Rows that all lie inside the texture make one run. Setting it directly also keeps
            // the loop below from reading row entries that even rows left unset.
            if (inside) {
                run = count - i;
            }
            while (i + run < count && rows0[i + run] && rows1[i + run]) {
                ++run;
            }
            SSpanRows span;
            span.first.out = out;
            span.first.count = width;
            span.first.firstOffset0 = columns.firstOffset0;
            span.first.firstOffset1 = columns.firstOffset1;
            span.first.columnWeight = columns.weight;
            span.first.offsets0 = columns.offsets0;
            span.first.offsets1 = columns.offsets1;
            span.first.weights = columns.weights;
            span.first.pairs = columns.pairs;
            span.pitch = m_color.pitch;
            span.rows = run;
            span.rows0 = rows0 + i;
            span.rows1 = rows1 + i;
            span.rowWeights = rowWeights + i;
            // The distance in bytes between the texture rows of neighbouring target rows: a step
            // of two texels gives twice the pitch, and 0 tells the span loop to use the row
            // tables.
            span.rowStride = evenRows ? ptrdiff_t(rows.stepQ / kTexelOne) * ptrdiff_t(texture->pitch) : 0;
            span.linear = linear;
            span.alignedColumns = columns.aligned;
            span.filtered[0] = reinterpret_cast<uint32_t*>(scratch.data() + 3 * padded);
            span.filtered[1] = reinterpret_cast<uint32_t*>(scratch.data() + 4 * padded);
            span.firstByte = columns.firstByte;
            span.lastByte = columns.lastByte;
            drawSpanRows(m_pixelPath, span, shade);
            i += run;
            continue;
        }
        const uint8_t* row0 = rows0[i];
        const uint8_t* row1 = rows1[i];
        const uint32_t fv = rowWeights[i];
        // Bilinear weights of 0 give the first texel back exactly: texel-aligned sprites sample as
        // points, columns and rows alike.
        const bool rowLinear = linear && !(columns.aligned && fv == 0);
        ++i;
        for (int32_t c = 0; c < width; ++c, out += 4) {
            int32_t offset0;
            int32_t offset1;
            uint32_t fu;
            columns.at(c, offset0, offset1, fu);
            const uint32_t texel =
                spriteTexel(row0, row1, offset0, offset1, fu, fv, stage.borderColor, texelRead, rowLinear);
            // Modulating with white gives the texel back exactly.
            uint32_t color = texel;
            if (!white) {
                const uint32_t modulated = modulateColor(texel, diffuse);
                // Colour and alpha can have different operations, so each part is taken from the
                // modulated or the plain texel by itself.
                color = ((alphaModulate ? modulated : texel) & 0xFF000000u) |
                        ((colorModulate ? modulated : texel) & 0x00FFFFFFu);
            }
            if (state.alphaTest && !compare(state.alphaFunc, color >> 24, state.alphaRef & 0xFF)) {
                continue;
            }
            // Follows the alpha test, as in writeFragment, because it writes depth and stencil as
            // well as testing them.
            if (!passDepth(state, m_depth, x0 + c, y, s.z)) {
                continue;
            }
            if (!state.blend) {
                video::writePixel32(out, color | storedAlpha);
                continue;
            }
            if (!alphaBlend) {
                const uint32_t dst = readColor(out, m_color.format);
                video::writePixel32(out, blendColors(state, color, dst) | storedAlpha);
                continue;
            }
            const uint32_t a = color >> 24;
            // Alpha 0 leaves the target's colour as it is. An X target still goes on, so that its
            // alpha bits are stored as set.
            if (a == 0 && !xColor) {
                continue;
            }
            // A fully opaque pixel replaces the target, so the old value need not be read.
            if (a == 255) {
                video::writePixel32(out, color | storedAlpha);
                continue;
            }
            const uint32_t dst = video::readPixel32(out) | storedAlpha;
            video::writePixel32(out, lerpColor(color, dst, a) | storedAlpha);
        }
    }
}

// Steps one pixel at a time along the longer axis and rounds the other. Each band walks the whole
// line and keeps the pixels in its own rows, so the positions do not depend on where the bands are
// cut.
void CRasterizer::rasterLine(const SLine& l, const SBand& band) {
    const SRasterState& state = m_states[l.state];
    const float dx = l.x[1] - l.x[0];
    const float dy = l.y[1] - l.y[0];
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const float start = xMajor ? l.x[0] : l.y[0];
    const float end = xMajor ? l.x[1] : l.y[1];
    const float length = end - start;
    const int32_t first = int32_t(std::floor(start + 0.5f));
    const int32_t last = int32_t(std::floor(end + 0.5f));
    // Both ends round to the same pixel, and that is the last pixel, which the state leaves out.
    if (first == last && !state.lastPixel) {
        return;
    }
    const int32_t step = last >= first ? 1 : -1;
    // From 2 to 5 the pixels are 2, 3 and 4, and 5 only with lastPixel. Leaving it out keeps
    // joined lines from drawing their shared pixel twice.
    const int32_t count = std::abs(last - first) + (state.lastPixel ? 1 : 0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t major = first + i * step;
        // Rounding can put the first pixel before the start: a start of 2.4 gives pixel 2 and a
        // negative t. Clamping keeps colour, depth and coordinates between the two ends, and a
        // line of length 0 takes the start's values instead of dividing by 0.
        const float t =
            length == 0.0f ? 0.0f : std::min(std::max((float(major) - start) / length, 0.0f), 1.0f);
        const float minor = xMajor ? l.y[0] + dy * t : l.x[0] + dx * t;
        const int32_t px = xMajor ? major : int32_t(std::floor(minor + 0.5f));
        const int32_t py = xMajor ? int32_t(std::floor(minor + 0.5f)) : major;
        // The ends are not cut to the clip rectangle here, so each pixel is tested; writeFragment
        // would not catch one outside the target.
        if (px < state.clipLeft || px >= state.clipRight || py < state.clipTop || py >= state.clipBottom) {
            continue;
        }
        if (py < band.top || py > band.bottom) {
            continue;
        }
        float c[4];
        for (int ch = 0; ch < 4; ++ch) {
            c[ch] = l.color[0][ch] + (l.color[1][ch] - l.color[0][ch]) * t;
        }
        int32_t fixedColor[4];
        for (int ch = 0; ch < 4; ++ch) {
            fixedColor[ch] = toFixedColor(c[ch]);
        }
        int32_t u[kRasterStages] = {};
        int32_t v[kRasterStages] = {};
        for (uint32_t s = 0; s < state.stageCount; ++s) {
            const SRasterImage* image =
                state.stages[s].levels ? &state.stages[s].levels[l.level[s]] : nullptr;
            if (image) {
                // Interpolated first and then scaled to the size of the level that will be
                // sampled. A stage without a texture keeps 0, which combineStages does not read.
                u[s] = toFixedTexel(l.uv[0][s][0] + (l.uv[1][s][0] - l.uv[0][s][0]) * t, image->width);
                v[s] = toFixedTexel(l.uv[0][s][1] + (l.uv[1][s][1] - l.uv[0][s][1]) * t, image->height);
            }
        }
        const uint32_t color = combineStages(state, l.level, l.linear, fixedColorToArgb(fixedColor), u, v);
        const uint32_t z = uint32_t(toDepth(l.z[0] + (l.z[1] - l.z[0]) * t));
        writeFragment(state, m_color, m_depth, px, py, color, z);
    }
}

// Fills the point's rectangle with one colour, worked out once for each band that it reaches. The
// tests and blending still run for each pixel. The columns are not checked here, so left and right
// must already lie inside the target.
void CRasterizer::rasterPoint(const SPoint& p, const SBand& band) {
    const SRasterState& state = m_states[p.state];
    // Every pixel of a point samples the same coordinates.
    const uint32_t color = combineStages(state, p.level, p.linear, p.color, p.u, p.v);
    forBandRows(p.top, p.bottom - 1, band, [&](int32_t y) {
        for (int32_t x = p.left; x < p.right; ++x) {
            writeFragment(state, m_color, m_depth, x, y, color, p.z);
        }
    });
}

} // namespace d3d
} // namespace host
} // namespace tov
