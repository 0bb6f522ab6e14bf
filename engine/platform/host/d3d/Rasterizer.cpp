/*
 * Records drawing as commands and rasterizes them later in bands of rows on the worker threads.
 * The draw calls project, clip and cull on the calling thread and push fixed-point triangles,
 * sprites, lines and points, each with the rows it may touch. flush lets the workers take bands
 * from a shared counter, and runBand replays the commands that reach its band in recorded order,
 * so blending order holds and two threads do not write the same row. Call setTargets before
 * addState, which clips to the current target; a state index lasts until the next flush, which
 * empties the state list.
 */
#include "engine/platform/host/d3d/Rasterizer.h"

#include "engine/platform/host/d3d/RasterPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sched.h>

namespace tov {
namespace host {
namespace d3d {

namespace {

// Positions in 1/16 pixel; texture coordinates in 1/256 texel of the level they sample, so that a
// texel centre of any texture size is exact (level choice measures them in 1/65536 of the
// texture); colours in 1/256 of a channel step; depth in 24 bits.
constexpr int32_t kSubPixel = 16;
constexpr int32_t kUvOne = 65536;
// Just under 32 repeats of the texture either way (2097151 / 65536).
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
constexpr int32_t kMinBandRows = 8;
// rasterSprite sizes its per-row arrays by this, so no band may have more rows.
constexpr int32_t kMaxBandRows = 32;
// Screen positions are kept within this many pixels of the origin by clipping.
constexpr float kGuardBand = 8192.0f;

// Slots of a triangle's interpolated values: depth, four colour channels, then a u and v pair for
// each stage. STriangle::varying holds one bit per slot in 32 bits, so kAttrCount may not pass 32.
constexpr uint32_t kAttrZ = 0;
constexpr uint32_t kAttrColor = 1;
constexpr uint32_t kAttrUv = 5;
constexpr uint32_t kAttrCount = kAttrUv + 2 * kRasterStages;

// The kind picks both the list that SCommand::index points into and the raster function. runBand
// handles points in its default case, so a new kind needs a case of its own there.
enum ECommandKind : uint32_t { COMMAND_CLEAR, COMMAND_TRIANGLE, COMMAND_SPRITE, COMMAND_LINE, COMMAND_POINT };

// The processors this thread may run on (a program pinned to some cores uses those).
uint32_t defaultThreadCount() {
    cpu_set_t allowed;
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    // A failed query counts as one processor, and a machine with more than 16 still gets 16
    // threads.
    return uint32_t(std::min(std::max(cores, 1), 16));
}

// Calls row for each row of y0 .. y1 inside band.
template <class B, class F> void forBandRows(int32_t y0, int32_t y1, const B& band, F&& row) {
    // Both the rows and the band include their last row. When the two ranges do not meet, the loop
    // runs zero times. A return inside row ends that row only.
    const int32_t last = std::min(y1, band.bottom);
    for (int32_t y = std::max(y0, band.top); y <= last; ++y) {
        row(y);
    }
}

// Rounds to the nearest 1/16 pixel, halves upward: 10.3 gives 164.8, so 165. floor, unlike a cast,
// rounds negative positions the same way, so a shape keeps its form when it crosses the origin.
int32_t toFixedPosition(float v) {
    return int32_t(std::floor(double(v) * kSubPixel + 0.5));
}

// Clamps to 0..1 and scales to 0..16777215. The sum is done in double because a float has no bits
// left for the added half at this size.
int32_t toDepth(float z) {
    const double d = std::floor(double(std::min(std::max(z, 0.0f), 1.0f)) * kDepthMax + 0.5);
    return int32_t(d);
}

// The 128 is half a channel step, so the plain shift by 8 in fixedColorToArgb rounds to nearest:
// 254.6 becomes 65178 + 128 = 65306, and 65306 >> 8 is 255. Without it every interpolated colour
// would be cut downward. At 255.0 the sum is 65408, which still shifts to 255.
int32_t toFixedColor(float c) {
    const float clamped = std::min(std::max(c, 0.0f), 255.0f);
    return int32_t(std::floor(double(clamped) * 256.0 + 0.5)) + 128;
}

uint32_t fixedColorToArgb(const int32_t* c) {
    auto ch = [](int32_t v) { return uint32_t(std::min(std::max(v >> 8, 0), 255)); };
    return packColor(ch(c[0]), ch(c[1]), ch(c[2]), ch(c[3]));
}

// The whole periods taken off a stage's coordinates so they stay small; sampling is the same.
double uvShift(uint32_t address, double minimum) {
    if (address == D3DTADDRESS_WRAP) {
        // A smallest coordinate of 5.3 takes 5 off, leaving 0.3. This keeps far-tiled coordinates
        // below the limits of toFixedUv and toFixedTexel.
        return std::floor(minimum);
    }
    if (address == D3DTADDRESS_MIRROR) {
        // Mirroring repeats only after two texture widths, so an even number comes off: 5.3 loses
        // 4, not 5, or the image would flip.
        return 2.0 * std::floor(minimum / 2.0);
    }
    // Clamp, border and mirror-once depend on where the coordinate lies, so nothing may be taken
    // off.
    return 0.0;
}

// Used for the gradients that choose a mip level; the sampled coordinates go through toFixedTexel.
// The clamp bounds the later products.
int32_t toFixedUv(double v) {
    const double f = std::floor(v * kUvOne + 0.5);
    return int32_t(std::min(std::max(f, double(-kUvLimit)), double(kUvLimit)));
}

// v (a coordinate of a texture size texels wide or high) in 1/256 texel.
int32_t toFixedTexel(double v, int32_t size) {
    // Half way across a texture 64 texels wide is 0.5 x 64 x 256 = 8192, the left edge of texel
    // 32. The clamp lies just under 32768 texels from 0 on either side.
    const double f = std::floor(v * size * kTexelOne + 0.5);
    return int32_t(std::min(std::max(f, double(-kTexelLimit)), double(kTexelLimit)));
}

// Maps a texel index along one axis into 0 .. size - 1, or to -1 where the border colour applies.
// Callers must test for the negative value before they form an address. size must be at least 1.
int32_t addressTexel(int32_t i, int32_t size, uint32_t mode) {
    // Every mode keeps a texel inside the texture where it is.
    if (i >= 0 && i < size) {
        return i;
    }
    switch (mode) {
    case D3DTADDRESS_MIRROR: {
        const int32_t period = 2 * size;
        int32_t m = i % period;
        if (m < 0) {
            m += period;
        }
        // With size 4 the period is 8: index 4 gives 3 and 5 gives 2. Index -1 becomes 7 above and
        // then 0, so the edge texel is repeated on both sides.
        return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_CLAMP:
        return std::min(std::max(i, 0), size - 1);
    case D3DTADDRESS_BORDER:
        return (i < 0 || i >= size) ? -1 : i;
    case D3DTADDRESS_MIRRORONCE: {
        // Reflects once around 0 (-1 gives 0, -2 gives 1) and then holds the last texel: with size
        // 4, -6 becomes 5 and ends at 3.
        const int32_t j = i < 0 ? -i - 1 : i;
        return std::min(j, size - 1);
    }
    default: {
        // Wrapping, also for modes without a case. The remainder takes the sign of i, so -1 with
        // size 4 is -1 and must be raised to 3.
        int32_t m = i % size;
        return m < 0 ? m + size : m;
    }
    }
}

inline uint32_t fetchTexel(const SRasterImage& image, uint32_t bytes, int32_t x, int32_t y, uint32_t border) {
    // addressTexel marks the border with -1 on either axis, and one such axis is enough.
    if (x < 0 || y < 0) {
        return border;
    }
    return readColor(image.bits + size_t(y) * size_t(image.pitch) + size_t(x) * bytes, image.format);
}

// Samples one level at u and v in 1/256 texel of that level, so the caller must have scaled them
// to the level it passes. The sprite path repeats these steps in axisTexel and spriteTexel; a
// change here has to be made there too, or the same image would differ between the two paths.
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
    // Texel centres lie at half texels, so taking 128 off gives a centre a weight of 0. Example: u
    // = 448 becomes 320, which is texel 1 with weight 64, a quarter of the way to texel 2.
    tu -= 128;
    tv -= 128;
    // The shift rounds towards minus infinity and the mask below gives the matching remainder: u =
    // 0 becomes -128, texel -1 with weight 128. The address mode then decides what texel -1 is.
    const int32_t x0 = int32_t(tu >> 8);
    const int32_t y0 = int32_t(tv >> 8);
    const uint32_t fu = uint32_t(tu & 255);
    const uint32_t fv = uint32_t(tv & 255);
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

// The colours a stage's arguments can name at one pixel. diffuse and factor stay the same through
// the stages, texture is loaded anew for each stage, and current carries the result from one stage
// to the next.
struct SStageInputs {
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t current = 0xFFFFFFFFu;
    uint32_t texture = 0xFFFFFFFFu;
    uint32_t factor = 0xFFFFFFFFu;
    uint32_t temp = 0;
};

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
        // Copies the alpha byte into all four bytes: 0x40123456 gives 0x40404040.
        value = (value >> 24) * 0x01010101u;
    }
    if (arg & D3DTA_COMPLEMENT) {
        value = ~value;
    }
    return value;
}

// Splits both colours into channels of 0..255 and joins the results. op has to keep its result
// within 255 itself, as nothing here clamps it.
uint32_t perChannel(uint32_t a, uint32_t b, uint32_t (*op)(uint32_t, uint32_t)) {
    return packColor(op(channel(a, 24), channel(b, 24)), op(channel(a, 16), channel(b, 16)),
                     op(channel(a, 8), channel(b, 8)), op(channel(a, 0), channel(b, 0)));
}

// Works on all four channels; combineStages calls it once for colour and once for alpha and keeps
// only the part it asked for. a and b are the first and second argument, and in supplies the
// alphas of the blending operations.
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
        return perChannel(a, b, [](uint32_t x, uint32_t y) {
            // 128 counts as zero: 200 and 100 give 172, 50 and 40 give -38 and so 0. The sum must
            // be signed before 128 comes off.
            return uint32_t(std::min(std::max(int32_t(x + y) - 128, 0), 255));
        });
    case D3DTOP_ADDSIGNED2X:
        return perChannel(a, b, [](uint32_t x, uint32_t y) {
            return uint32_t(std::min(std::max(2 * (int32_t(x + y) - 128), 0), 255));
        });
    case D3DTOP_SUBTRACT:
        return perChannel(a, b, [](uint32_t x, uint32_t y) { return x > y ? x - y : 0; });
    case D3DTOP_ADDSMOOTH:
        // x + y - xy, which approaches white without passing it: 128 and 128 give 256 - 64 = 192.
        return perChannel(
            a, b, [](uint32_t x, uint32_t y) { return std::min<uint32_t>(x + y - div255(x * y), 255); });
    case D3DTOP_BLENDDIFFUSEALPHA:
        // The alpha weighs the first argument, 255 minus the alpha the second.
        return lerpColor(a, b, in.diffuse >> 24);
    case D3DTOP_BLENDTEXTUREALPHA:
        return lerpColor(a, b, in.texture >> 24);
    case D3DTOP_BLENDFACTORALPHA:
        return lerpColor(a, b, in.factor >> 24);
    case D3DTOP_BLENDCURRENTALPHA:
        return lerpColor(a, b, in.current >> 24);
    default:
        // D3DTOP_SELECTARG1 ends here, and so does any operation without a case.
        return a;
    }
}

// The texture stages for one pixel: the colour that goes to the alpha test and the blend.
uint32_t combineStages(const SRasterState& state, const uint8_t* levels, const bool* linear, uint32_t diffuse,
                       const int32_t* u, const int32_t* v) {
    SStageInputs in;
    in.diffuse = diffuse;
    // The first stage finds the diffuse colour as its current one; isModulateTextureDiffuse relies
    // on this.
    in.current = diffuse;
    in.factor = state.textureFactor;
    for (uint32_t s = 0; s < state.stageCount; ++s) {
        const SRasterStage& stage = state.stages[s];
        // Without a texture the stage reads opaque white, so modulating with it leaves the other
        // argument unchanged.
        in.texture = stage.levels ? sampleStage(stage, levels[s], linear[s], u[s], v[s]) : 0xFFFFFFFFu;
        const uint32_t color = stageOperation(stage.colorOp, stageArgument(stage.colorArg1, in),
                                              stageArgument(stage.colorArg2, in), in);
        // in.current must still be the previous stage's result here, because the colour and the
        // alpha operation both read it. It is replaced only once both are known. A disabled alpha
        // operation passes the earlier alpha on.
        uint32_t alpha = in.current >> 24;
        if (stage.alphaOp != D3DTOP_DISABLE) {
            alpha = stageOperation(stage.alphaOp, stageArgument(stage.alphaArg1, in),
                                   stageArgument(stage.alphaArg2, in), in) >>
                    24;
        }
        in.current = (alpha << 24) | (color & 0x00FFFFFFu);
    }
    return in.current;
}

// The weight, 0..255, of one channel. s and d are that channel of source and target, sa and da the
// two alphas. D3DBLEND_ONE and unlisted factors take the default, 255.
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
        // Saturated source alpha applies to the colour channels only; the alpha channel is
        // weighted in full.
        return alphaChannel ? 255 : std::min(sa, 255 - da);
    default:
        return 255;
    }
}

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
        // Products reach at most 255 x 255 = 65025, so sums and differences fit in signed 32 bits,
        // and a subtraction may go below 0.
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
            // Minimum and maximum ignore the blend factors. The 255 undoes the division below, so
            // the channel comes back exactly.
            sum = int32_t(std::min(s, d) * 255);
            break;
        case D3DBLENDOP_MAX:
            sum = int32_t(std::max(s, d) * 255);
            break;
        default:
            sum = ps + pd;
            break;
        }
        // Clamps before dividing: with both factors at one, 200 and 100 sum to 76500, past 65025,
        // and give 255. A negative difference gives 0.
        const uint32_t value = sum <= 0 ? 0 : sum >= 65025 ? 255 : div255(uint32_t(sum));
        out |= value << shift;
    }
    return out;
}

// Brings each depth format to the same 24-bit scale. A 16-bit depth of 0x1234 reads as 0x123400,
// and the stencil bits are shifted out. Values compared with the result have to pass through
// quantizeDepth first.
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
    // Without this cut a pixel drawn twice at the same depth would fail D3DCMP_EQUAL or
    // D3DCMP_LESSEQUAL: 0x123456 is stored in 16 bits as 0x1234 and reads back as 0x123400, which
    // is smaller.
    switch (format) {
    case D3DFMT_D16:
        return (z >> 8) << 8;
    case D3DFMT_D15S1:
        return (z >> 9) << 9;
    default:
        return z;
    }
}

void writeDepthValue(uint8_t* p, uint32_t format, uint32_t z) {
    switch (format) {
    case D3DFMT_D16:
        video::writePixel16(p, z >> 8);
        break;
    case D3DFMT_D15S1:
        // The lowest bit belongs to the stencil and is carried over.
        video::writePixel16(p, ((z >> 9) << 1) | (video::readPixel16(p) & 1));
        break;
    case D3DFMT_D32:
        // The low byte repeats the top byte of z, so the farthest depth 0xFFFFFF fills the whole
        // word and 0 stays 0.
        video::writePixel32(p, (z << 8) | (z >> 16));
        break;
    default:
        // The low byte holds stencil or unused bits and is kept.
        video::writePixel32(p, (z << 8) | (video::readPixel32(p) & 0xFF));
        break;
    }
}

// Writes only the stencil part and leaves the depth bits alone. A format without stencil bits is
// not touched.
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
    switch (operation) {
    case D3DSTENCILOP_ZERO:
        return 0;
    case D3DSTENCILOP_REPLACE:
        return reference & most;
    case D3DSTENCILOP_INCRSAT:
        // The saturating operations stop at the ends; D3DSTENCILOP_INCR and D3DSTENCILOP_DECR
        // below wrap instead. With 8 bits, 255 stays 255 here but becomes 0 there, and 0 - 1
        // masked by most gives 255. The mask works because most is a power of two less one.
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
    const uint32_t most = (1u << getStencilBits(format)) - 1;
    const uint32_t stored = readStencilValue(p, format);
    const uint32_t changed = applyStencilOperation(operation, stored, state.stencilRef, most);
    const uint32_t writable = state.stencilWriteMask & most;
    // Bits outside the write mask come from the stored value: stored 0x0F, changed 0xAA and mask
    // 0xF0 give 0xAF.
    writeStencilValue(p, format, (stored & ~writable) | (changed & writable));
}

// Channels whose write bit is clear keep the target's value. dst has to be the pixel as it was
// before blending.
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
    // Without a depth buffer both tests count as passed, whatever the state asks for.
    if ((!state.depthTest && !state.stencilTest) || !depth.bits) {
        return true;
    }
    uint8_t* dp = depth.bits + size_t(y) * size_t(depth.pitch) + size_t(x) * getFormatBytes(depth.format);
    if (state.stencilTest) {
        const uint32_t mask = state.stencilMask & ((1u << getStencilBits(depth.format)) - 1);
        // The reference is the left operand: D3DCMP_LESS passes when the reference is below the
        // stored value. A failure here ends the pixel before its depth is looked at, so neither
        // depth operation of the stencil runs.
        if (!compare(state.stencilFunc, state.stencilRef & mask, readStencilValue(dp, depth.format) & mask)) {
            updateStencil(state, dp, depth.format, state.stencilFail);
            return false;
        }
    }
    // With the depth test off the depth counts as passed, so a stencil-only state applies its pass
    // operation.
    const bool depthPassed = !state.depthTest || compare(state.depthFunc, quantizeDepth(z, depth.format),
                                                         readDepthValue(dp, depth.format));
    if (state.stencilTest) {
        updateStencil(state, dp, depth.format, depthPassed ? state.stencilPass : state.stencilDepthFail);
    }
    if (!depthPassed) {
        return false;
    }
    // Turning the depth test off also turns the depth write off, even when depthWrite is set.
    if (state.depthTest && state.depthWrite) {
        writeDepthValue(dp, depth.format, z);
    }
    return true;
}

// Alpha test, depth test and write, blend, mask and store of one pixel: the last steps of every
// drawing path.
void writeFragment(const SRasterState& state, const SRasterImage& target, const SRasterImage& depth,
                   int32_t x, int32_t y, uint32_t color, uint32_t z) {
    // The alpha test comes first: a pixel it drops changes neither the depth nor the stencil
    // buffer.
    if (state.alphaTest && !compare(state.alphaFunc, color >> 24, state.alphaRef & 0xFF)) {
        return;
    }
    if (!passDepth(state, depth, x, y, z)) {
        return;
    }
    uint8_t* p = target.bits + size_t(y) * size_t(target.pitch) + size_t(x) * getFormatBytes(target.format);
    // The target is read only when blending or a partial mask needs it. Masking follows blending,
    // so a protected channel keeps its old value and not a blended one.
    if (state.blend || state.colorMask != 0xF) {
        const uint32_t dst = readColor(p, target.format);
        if (state.blend) {
            color = blendColors(state, color, dst);
        }
        color = maskColor(color, dst, state.colorMask);
    }
    writeColor(p, target.format, color);
}

// The viewport position and depth of a clip-space vertex with w > 0.
void toViewport(const SRasterVertex& v, const SDrawParams& params, float& x, float& y, float& z) {
    // x / w from -1 to 1 spans the viewport from left to right. y is turned over, since it grows
    // upward in clip space and downward on the screen. w must not be 0.
    const float iw = 1.0f / v.w;
    x = params.viewportX + (v.x * iw + 1.0f) * params.viewportWidth * 0.5f;
    y = params.viewportY + (1.0f - v.y * iw) * params.viewportHeight * 0.5f;
    z = params.minZ + v.z * iw * (params.maxZ - params.minZ);
}

// Twice the signed area of a screen triangle, in 1/16-pixel units squared.
int64_t doubleArea(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
    // Rows grow downward, so a positive result is a clockwise triangle: (0,0), (16,0), (0,16)
    // gives 256. isCulled and the edge tests of rasterTriangle build on this sign.
    return int64_t(bx - ax) * (cy - ay) - int64_t(by - ay) * (cx - ax);
}
// True when a triangle of that area has none or its winding is the one cull drops.
bool isCulled(int64_t area, uint32_t cull) {
    return area == 0 || (cull == D3DCULL_CW && area > 0) || (cull == D3DCULL_CCW && area < 0);
}

// Holds for stage 0 only, where the current colour is still the diffuse one. The arguments are
// compared whole, so one with a complement or alpha-replicate flag does not match. The order of
// the arguments does not matter to a modulation.
bool isModulateTextureDiffuse(uint32_t op, uint32_t arg1, uint32_t arg2) {
    auto isDiffuse = [](uint32_t a) { return a == D3DTA_DIFFUSE || a == D3DTA_CURRENT; };
    return op == D3DTOP_MODULATE &&
           ((arg1 == D3DTA_TEXTURE && isDiffuse(arg2)) || (arg2 == D3DTA_TEXTURE && isDiffuse(arg1)));
}

// True when a sprite drawn in state with the diffuse colour (stage 0 sampling level) gives every
// pixel it covers a value that owes nothing to what the target held: no test or mask keeps a
// pixel, and either nothing is blended or texture and colour are opaque through the stage, so
// that source-alpha blending gives the colour back.
bool coversTarget(const SRasterState& state, uint32_t diffuse, uint8_t level, bool depthBuffer) {
    // Anything that may leave a pixel as it was rules the sprite out, and so does more than one
    // stage, whose result is not worked out here.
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
    // A modulated alpha is 255 only if both factors are. Other alpha operations answer false,
    // which merely costs a clear that could have been skipped, while a wrong true would make
    // isClearHidden drop a clear that shows.
    return opaque && isModulateTextureDiffuse(stage.alphaOp, stage.alphaArg1, stage.alphaArg2) &&
           (diffuse >> 24) == 255;
}

// True when a sprite drawn in state with the diffuse colour (stage 0 sampling level) changes no
// pixel: it blends by a source alpha of 0 throughout and tests nothing that writes the depth
// buffer. A target without alpha keeps its pixels' colours; the bits it does not store may end
// up otherwise.
bool leavesTarget(const SRasterState& state, uint32_t diffuse, uint8_t level, bool depthBuffer) {
    // A sprite that would write depth or update the stencil has to run even when it is invisible.
    // The alpha test and the colour mask need no check: whether a pixel passes or not, its colour
    // stays.
    if (state.stageCount != 1 || !state.blend || state.srcBlend != D3DBLEND_SRCALPHA ||
        state.destBlend != D3DBLEND_INVSRCALPHA || state.blendOp != D3DBLENDOP_ADD ||
        (depthBuffer && ((state.depthTest && state.depthWrite) || state.stencilTest))) {
        return false;
    }
    const SRasterStage& stage = state.stages[0];
    // Clear means the chosen level has alpha 0 throughout, and no opaque border can show.
    const bool clear = stage.levels && stage.levels[level].transparent &&
                       ((stage.addressU != D3DTADDRESS_BORDER && stage.addressV != D3DTADDRESS_BORDER) ||
                        (stage.borderColor >> 24) == 0);
    if (stage.alphaOp == D3DTOP_SELECTARG1 && stage.alphaArg1 == D3DTA_TEXTURE) {
        return clear;
    }
    // For a modulation one zero factor is enough, so a fully faded sprite is dropped whatever its
    // texture holds.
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
    // How many texels one pixel step covers, taking the longer of the step right and the step
    // down. 256 texels over 64 pixels give 4, so log2 gives level 2.
    const double rho = std::max(length(dudx * w, dvdx * h), length(dudy * w, dvdy * h));
    // Without a bias, log2 (monotonic, 0 at 1) is needed only to choose among mip levels.
    const bool levels = stage.mipFilter != D3DTEXF_NONE && stage.levelCount > 1;
    // Above 0 the texture is shrunk, otherwise magnified. With no bias and no mip levels only that
    // distinction counts, so 1 or 0 stands for the logarithm. -64 takes the place of log2(0) when
    // the coordinates do not change at all.
    const double lod = stage.lodBias == 0.0f && !levels
                           ? (rho > 1.0 ? 1.0 : 0.0)
                           : (rho > 0.0 ? std::log2(rho) : -64.0) + stage.lodBias;
    if (lod <= 0.0) {
        linear = stage.magFilter >= D3DTEXF_LINEAR;
        // Magnification uses the largest level allowed, which maxMipLevel can move away from 0; it
        // is held to the levels that exist.
        level = uint8_t(std::min<uint32_t>(stage.maxMipLevel, stage.levelCount - 1));
        return;
    }
    linear = stage.minFilter >= D3DTEXF_LINEAR;
    uint32_t chosen = 0;
    if (levels) {
        // One level is chosen, the nearest: 1.4 gives 1 and 1.5 gives 2. Two levels are not mixed.
        chosen = uint32_t(std::min(std::floor(lod + 0.5), double(stage.levelCount - 1)));
    }
    chosen = std::max(chosen, stage.maxMipLevel);
    level = uint8_t(std::min(chosen, stage.levelCount - 1));
}

} // namespace

// A projected vertex in fixed-point units. The texture coordinates stay in floating point, because
// the periods to take off and the level size are known only per primitive. When clip is set the
// other fields were not written and must not be used.
struct CRasterizer::SScreenVertex {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t color[4] = {};
    float uv[kRasterStages][2] = {};
    bool clip = false;
};

// A triangle ready to rasterize, its corners ordered so that area is positive. An attribute at (X,
// Y), in 1/16 pixel, is base + floor((gx x (X - x0) + gy x (Y - y0)) / area). The gradients stay
// multiplied by the area, so no precision is lost before that division.
struct CRasterizer::STriangle {
    uint32_t state = 0;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x[3] = {};
    int32_t y[3] = {};
    int64_t area = 0;
    int32_t minY = 0;
    int32_t maxY = 0;
    // Bit k is set when slot k differs between the corners. For the others base is the value
    // everywhere and the gradients stay 0.
    uint32_t varying = 0;
    int32_t base[kAttrCount] = {};
    int64_t gx[kAttrCount] = {};
    int64_t gy[kAttrCount] = {};
    uint8_t level[kRasterStages] = {};
    bool linear[kRasterStages] = {};
};

// An axis-aligned rectangle of one colour and one depth, made from two triangles by trySprite.
struct CRasterizer::SSprite {
    uint32_t state = 0;
    // The exact edges in 1/16 pixel, not clipped: coordinates are measured from them, so clipping
    // does not shift the texture.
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
    // Coordinates at the left and right edges in 1/256 texel of the chosen level, then at the top
    // and bottom. A flipped sprite has the first above the second.
    int32_t u0[kRasterStages] = {};
    int32_t u1[kRasterStages] = {};
    int32_t v0[kRasterStages] = {};
    int32_t v1[kRasterStages] = {};
    uint8_t level[kRasterStages] = {};
    bool linear[kRasterStages] = {};
};

// Kept in floating point and not cut to the clip rectangle: rasterLine interpolates and tests the
// rectangle pixel by pixel.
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

// The square of pixels a point covers, right and bottom excluded, already inside the clip
// rectangle. One coordinate pair per stage serves all of them.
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

// A clear cut to the target, right and bottom of the rectangle excluded. z is in 24 bits.
struct CRasterizer::SClear {
    SRect rect;
    uint32_t flags = 0;
    uint32_t color = 0;
    uint32_t z = 0;
    uint32_t stencil = 0;
};

// One entry of the drawing order. index points into the list of the command's kind, so the lists
// may grow without breaking earlier entries.
struct CRasterizer::SCommand {
    uint32_t kind = 0;
    uint32_t index = 0;
    // The rows it may touch, both included.
    int32_t top = 0;
    int32_t bottom = 0;
};

CRasterizer::CRasterizer(uint32_t threadCount)
    : m_workers(new CRasterWorkers(threadCount == 0 ? defaultThreadCount() : threadCount)) {
    // One buffer per worker for the column tables of rasterSprite, picked by SBand::thread.
    m_scratch.resize(m_workers->getCount());
}

CRasterizer::~CRasterizer() = default;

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

void CRasterizer::setThreadCount(uint32_t count) {
    // Draws what is queued with the old threads and empties the state list, so state indices taken
    // before this call are no longer valid.
    flush();
    m_workers.reset(new CRasterWorkers(count == 0 ? defaultThreadCount() : count));
    // Must follow the new count: a worker with a higher index would otherwise reach past the end.
    m_scratch.assign(m_workers->getCount(), std::vector<int32_t>());
}

void CRasterizer::setTargets(const SRasterImage& color, const SRasterImage& depth) {
    // Setting the same images again keeps the queue, so commands go on collecting. Images that
    // differ in either buffer force a flush, since the queued commands were clipped to the old
    // target.
    if (color == m_color && depth == m_depth) {
        return;
    }
    flush();
    m_color = color;
    m_depth = depth;
}

uint32_t CRasterizer::addState(const SRasterState& state) {
    m_states.push_back(state);
    SRasterState& stored = m_states.back();
    // Held inside the target here, so that the raster functions can write without checking each
    // pixel against the target's size. A rectangle outside the target becomes empty and draws
    // nothing.
    stored.clipLeft = std::max(stored.clipLeft, 0);
    stored.clipTop = std::max(stored.clipTop, 0);
    stored.clipRight = std::min(stored.clipRight, m_color.width);
    stored.clipBottom = std::min(stored.clipBottom, m_color.height);
    return uint32_t(m_states.size() - 1);
}

// top and bottom are both included. Rows left out here would be missed, as runBand skips a command
// by this range alone, while a range that is too wide costs only time.
void CRasterizer::pushCommand(uint32_t kind, size_t index, int32_t top, int32_t bottom) {
    SCommand command;
    command.kind = kind;
    command.index = uint32_t(index);
    command.top = top;
    command.bottom = bottom;
    m_commands.push_back(command);
}

void CRasterizer::clear(const SRect& rect, uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    SClear c;
    c.rect.left = std::max(rect.left, 0);
    c.rect.top = std::max(rect.top, 0);
    c.rect.right = std::min(rect.right, m_color.width);
    c.rect.bottom = std::min(rect.bottom, m_color.height);
    // Empty after cutting to the target: nothing is queued.
    if (c.rect.left >= c.rect.right || c.rect.top >= c.rect.bottom) {
        return;
    }
    c.flags = flags;
    c.color = color;
    c.z = uint32_t(toDepth(z));
    c.stencil = stencil;
    m_clears.push_back(c);
    pushCommand(COMMAND_CLEAR, m_clears.size() - 1, c.rect.top, c.rect.bottom - 1);
}

// Fills m_screen with one entry per vertex, in the same order, so indices of the draw serve for
// both. checkClip is false for a polygon that clipTriangle has already cut; then only w is tested,
// because rounding may leave a cut point a little outside a plane.
void CRasterizer::projectAll(const SRasterVertex* vertices, uint32_t count, const SDrawParams& params,
                             bool checkClip) {
    m_screen.resize(count);
    const float guard = kGuardBand - 64.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const SRasterVertex& v = vertices[i];
        SScreenVertex& s = m_screen[i];
        float sx = v.x;
        float sy = v.y;
        float sz = v.z;
        bool clip = false;
        if (!params.preTransformed) {
            // Written as a negation so that a w that is not a number is caught as well. The
            // division in toViewport runs only for vertices that pass.
            if (!(v.w > 0.0f) || (checkClip && (v.z < 0.0f || v.z > v.w))) {
                clip = true;
            } else {
                toViewport(v, params, sx, sy, sz);
            }
        }
        for (uint32_t p = 0; checkClip && p < params.clipPlaneCount && !clip; ++p) {
            clip = v.clipDistance[p] < 0.0f;
        }
        // A vertex 8128 pixels or more from the origin sends its triangle to clipTriangle, as does
        // a position that is not a number. Below that the fixed-point products of setup and
        // rasterization stay in range.
        if (checkClip && !clip && !(std::fabs(sx) < guard && std::fabs(sy) < guard)) {
            clip = true;
        }
        s.clip = clip;
        if (clip) {
            continue;
        }
        s.x = toFixedPosition(sx);
        s.y = toFixedPosition(sy);
        s.z = toDepth(sz);
        for (int c = 0; c < 4; ++c) {
            s.color[c] = toFixedColor(v.color[c]);
        }
        std::memcpy(s.uv, v.uv, sizeof s.uv);
    }
}

// Projects all vertices once and then takes the index list three at a time. Each step first tries
// to join two triangles into a sprite, then clips the triangle or sets it up as it is.
void CRasterizer::drawTriangles(const SRasterVertex* vertices, uint32_t vertexCount, const uint32_t* indices,
                                uint32_t count, uint32_t state, const SDrawParams& params) {
    projectAll(vertices, vertexCount, params);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* tri = indices + 3 * i;
        // A triangle with an index past the vertices is left out; the rest of the draw goes on.
        if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) {
            continue;
        }
        if (m_spritePath && i + 1 < count && trySprite(tri, tri + 3, state, params.cull)) {
            // The sprite used up two triangles, so the second is stepped over. trySprite checks
            // the second one's indices itself, as the test above covers only the first.
            ++i;
            continue;
        }
        const SScreenVertex& a = m_screen[tri[0]];
        const SScreenVertex& b = m_screen[tri[1]];
        const SScreenVertex& c = m_screen[tri[2]];
        if (a.clip || b.clip || c.clip) {
            clipTriangle(vertices[tri[0]], vertices[tri[1]], vertices[tri[2]], state, params);
        } else {
            setupTriangle(a, b, c, state, params.cull);
        }
    }
}

namespace {

// Signed distances of a vertex to the clipping planes: near, far, the four guard-band sides, then
// the user planes.
float planeDistance(const SRasterVertex& v, uint32_t plane, const SDrawParams& params) {
    // Scales the viewport's half width so that the side planes lie 4096 pixels from its centre. A
    // viewport 640 wide at 0 gives 8192 / 640 = 12.8; x = 12.8 w lands at (12.8 + 1) x 320 = 4416,
    // which is 320 + 4096. The lower bound of 1 keeps an empty viewport from dividing by 0.
    const float gx =
        params.preTransformed ? 1.0f : 2.0f * (kGuardBand * 0.5f) / std::max(params.viewportWidth, 1.0f);
    const float gy =
        params.preTransformed ? 1.0f : 2.0f * (kGuardBand * 0.5f) / std::max(params.viewportHeight, 1.0f);
    const float limit = params.preTransformed ? kGuardBand * 0.5f : 1.0f;
    switch (plane) {
    case 0:
        // Vertices already in screen space have no near and far plane: a constant positive
        // distance keeps them inside.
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

// Everything is linear along the segment before the division by w, so clipping has to happen on
// these values and not on projected ones. The user-plane distances are carried along because later
// planes still test the new vertex.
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
    // dIn is at least 0 and dOut below 0, so the divisor is positive: distances 3 and -1 give t =
    // 0.75.
    return lerpVertex(inside, outside, dIn / (dIn - dOut));
}

} // namespace

void CRasterizer::clipTriangle(const SRasterVertex& a, const SRasterVertex& b, const SRasterVertex& c,
                               uint32_t state, const SDrawParams& params) {
    // Cuts the polygon by one plane after another, each pass reading polygon and writing next. The
    // two lists are members so that their storage is reused from triangle to triangle.
    std::vector<SRasterVertex>& polygon = m_clipPolygon;
    std::vector<SRasterVertex>& next = m_clipNext;
    polygon.assign({a, b, c});
    const uint32_t planes = 6 + params.clipPlaneCount;
    for (uint32_t plane = 0; plane < planes && !polygon.empty(); ++plane) {
        next.clear();
        for (size_t i = 0; i < polygon.size(); ++i) {
            const SRasterVertex& p = polygon[i];
            const SRasterVertex& q = polygon[(i + 1) % polygon.size()];
            const float dp = planeDistance(p, plane, params);
            const float dq = planeDistance(q, plane, params);
            // A vertex exactly on the plane counts as inside and is kept. Each edge then adds its
            // crossing point if its ends lie on different sides, which keeps the corners in their
            // winding order for the cull test.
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
    // The user planes have been applied to the polygon already.
    inner.clipPlaneCount = 0;
    // The draw's own projected vertices wait aside meanwhile.
    m_screen.swap(m_clipScreen);
    projectAll(polygon.data(), uint32_t(polygon.size()), inner, false);
    // Clipping a triangle leaves a convex polygon, so triangles from corner 0 to each following
    // pair fill it: five corners give three triangles.
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        if (!m_screen[0].clip && !m_screen[i].clip && !m_screen[i + 1].clip) {
            setupTriangle(m_screen[0], m_screen[i], m_screen[i + 1], state, params.cull);
        }
    }
    // Must come before the return to drawTriangles, which reads the draw's own vertices for the
    // next triangle.
    m_screen.swap(m_clipScreen);
}

// Turns three projected corners into an STriangle: culls by winding, orders the corners, finds the
// rows, chooses mip levels and prepares the gradients. A triangle that is culled, or whose bounds
// hold no pixel centre row in the clip rectangle, queues nothing.
void CRasterizer::setupTriangle(const SScreenVertex& a, const SScreenVertex& b, const SScreenVertex& c,
                                uint32_t stateIndex, uint32_t cull) {
    int64_t area = doubleArea(a.x, a.y, b.x, b.y, c.x, c.y);
    if (isCulled(area, cull)) {
        return;
    }
    const SRasterState& state = m_states[stateIndex];
    const SScreenVertex* v[3] = {&a, &b, &c};
    // The edge tests and the rounding divisions of rasterTriangle need a positive area. Swapping
    // the last two corners turns the winding and keeps a in first place. The cull test has to come
    // before, as it needs the original sign.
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
    // Pixel centres lie at whole coordinates. A top at 165 (10.3 pixels) starts with row 11, and a
    // bottom at 330 (20.6) ends with row 20, both included.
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
        // Left multiplied by the area on purpose: rasterTriangle divides with quotient and
        // remainder, so the value at a pixel does not depend on where its span began.
        return (int64_t(value[1]) - value[0]) * dy2 - (int64_t(value[2]) - value[0]) * dy1;
    };
    auto gradientY = [&](const int32_t* value) {
        return (int64_t(value[2]) - value[0]) * dx1 - (int64_t(value[1]) - value[0]) * dx2;
    };
    int32_t values[kAttrCount][3] = {};
    for (int i = 0; i < 3; ++i) {
        values[kAttrZ][i] = v[i]->z;
        for (int ch = 0; ch < 4; ++ch) {
            // Flat shading takes the first corner passed in, not v[i], so all three values agree
            // and the colour falls out of the varying slots.
            values[kAttrColor + ch][i] = state.flatShading ? a.color[ch] : v[i]->color[ch];
        }
    }
    for (uint32_t s = 0; s < state.stageCount; ++s) {
        const SRasterStage& stage = state.stages[s];
        if (!stage.levels) {
            continue;
        }
        // One shift for all three corners, from the smallest coordinate: shifting each by itself
        // would tear the texture apart.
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
        // Dividing by the area gives the change per 1/16 pixel in 1/65536 of the texture;
        // kUvUnitsPerPixel turns it into texture units per pixel.
        chooseLevel(stage, double(gu[0]) / double(area) * kUvUnitsPerPixel,
                    double(gu[1]) / double(area) * kUvUnitsPerPixel,
                    double(gv[0]) / double(area) * kUvUnitsPerPixel,
                    double(gv[1]) / double(area) * kUvUnitsPerPixel, t.level[s], t.linear[s]);
        const SRasterImage& image = stage.levels[t.level[s]];
        for (int i = 0; i < 3; ++i) {
            // Scaled to the chosen level, so this has to wait for chooseLevel. sampleStage expects
            // texels of that same level.
            values[kAttrUv + 2 * s][i] = toFixedTexel(double(v[i]->uv[s][0]) - shiftU, image.width);
            values[kAttrUv + 2 * s + 1][i] = toFixedTexel(double(v[i]->uv[s][1]) - shiftV, image.height);
        }
    }
    for (uint32_t k = 0; k < kAttrCount; ++k) {
        t.base[k] = values[k][0];
        const int64_t d1 = int64_t(values[k][1]) - values[k][0];
        const int64_t d2 = int64_t(values[k][2]) - values[k][0];
        // The same at all corners: base is enough, and the inner loop of rasterTriangle does not
        // step the slot.
        if (d1 == 0 && d2 == 0) {
            continue;
        }
        t.varying |= 1u << k;
        t.gx[k] = gradientX(values[k]);
        t.gy[k] = gradientY(values[k]);
    }
    m_triangles.push_back(t);
    pushCommand(COMMAND_TRIANGLE, m_triangles.size() - 1, t.minY, t.maxY);
}

// Joins two triangles into one sprite when they form an axis-aligned rectangle with one depth, one
// colour and coordinates that follow the axes. On false nothing has been queued and the caller
// draws the triangles one by one. True means that the pair is dealt with, which can also mean that
// it changes no pixel and was dropped.
bool CRasterizer::trySprite(const uint32_t* first, const uint32_t* second, uint32_t stateIndex,
                            uint32_t cull) {
    const uint32_t ids[6] = {first[0], first[1], first[2], second[0], second[1], second[2]};
    for (uint32_t id : ids) {
        if (id >= m_screen.size() || m_screen[id].clip) {
            return false;
        }
    }
    const SScreenVertex* corners[4] = {};
    uint32_t count = 0;
    for (uint32_t id : ids) {
        const SScreenVertex* v = &m_screen[id];
        bool known = false;
        for (uint32_t i = 0; i < count; ++i) {
            // Corners are told apart by position, not by index, so a quad of six separate vertices
            // is recognised as well as one that shares two.
            known = known || (corners[i]->x == v->x && corners[i]->y == v->y);
        }
        if (!known) {
            if (count == 4) {
                return false;
            }
            corners[count++] = v;
        }
    }
    // Fewer than four places means a triangle repeated or without area.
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
        // at[right][bottom]: four different positions that all lie on corners fill all four
        // entries, so none is null below.
        at[v->x == right][v->y == bottom] = v;
    }
    // The two triangles must be the two halves: each holds both ends of one diagonal.
    auto corner = [&](uint32_t id) { return &m_screen[id]; };
    auto holds = [&](const uint32_t* tri, const SScreenVertex* p) {
        for (int i = 0; i < 3; ++i) {
            if (corner(tri[i])->x == p->x && corner(tri[i])->y == p->y) {
                return true;
            }
        }
        return false;
    };
    // With four places in all, two triangles that share both ends of a diagonal must have the two
    // remaining corners as their third ones. So they cover the rectangle once, without gap or
    // overlap.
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
        // If either half would be culled, the pair goes back to the triangle path, which judges
        // each half by itself.
        if (isCulled(doubleArea(a.x, a.y, b.x, b.y, c.x, c.y), cull)) {
            return false;
        }
    }
    const SScreenVertex& ref = *corners[0];
    for (const SScreenVertex* v : corners) {
        // A gradient in depth or colour needs the interpolation of the triangle path.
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
        // u must depend only on the column and v only on the row. A turned or skewed texture fails
        // here. The comparison is exact, so even a small difference falls back to triangles.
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
        // u does not change down a column nor v along a row, so the two cross gradients are 0.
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
    // Rounding both edges up includes the left and excludes the right: edges at 10.0 and 20.0 give
    // columns 10 to 19. A sprite that starts at 20.0 begins with column 20, so neighbours neither
    // overlap nor leave a gap.
    s.pixelLeft = std::max(int32_t(ceilDiv(left, kSubPixel)), state.clipLeft);
    s.pixelRight = std::min(int32_t(ceilDiv(right, kSubPixel)), state.clipRight);
    s.pixelTop = std::max(int32_t(ceilDiv(top, kSubPixel)), state.clipTop);
    s.pixelBottom = std::min(int32_t(ceilDiv(bottom, kSubPixel)), state.clipBottom);
    s.covers = coversTarget(state, s.color, s.level[0], m_depth.bits != nullptr);
    ++m_spritesDrawn;
    // Invisible sprites still count in m_spritesDrawn, but cost the bands nothing.
    if (leavesTarget(state, s.color, s.level[0], m_depth.bits != nullptr)) {
        return true;
    }
    m_sprites.push_back(s);
    // The range can be empty for a sprite between two rows or outside the clip rectangle;
    // rasterSprite returns at once for it.
    pushCommand(COMMAND_SPRITE, m_sprites.size() - 1,
                std::max(int32_t(ceilDiv(top, kSubPixel)), state.clipTop),
                std::min(int32_t(ceilDiv(bottom, kSubPixel)), state.clipBottom) - 1);
    return true;
}

void CRasterizer::drawLines(const SRasterVertex* vertices, uint32_t vertexCount, const uint32_t* indices,
                            uint32_t count, uint32_t state, const SDrawParams& params) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t ia = indices[2 * i];
        const uint32_t ib = indices[2 * i + 1];
        // A line with an index past the vertices is left out.
        if (ia < vertexCount && ib < vertexCount) {
            addLine(vertices[ia], vertices[ib], state, params);
        }
    }
}

// Takes the ends by value, because clipping moves them. Each plane either drops the line, when
// both ends are outside, or pulls the one outside end onto the plane; the next plane then works
// with the shortened line.
void CRasterizer::addLine(SRasterVertex a, SRasterVertex b, uint32_t stateIndex, const SDrawParams& params) {
    const uint32_t planes = 6 + params.clipPlaneCount;
    for (uint32_t plane = 0; plane < planes; ++plane) {
        const float da = planeDistance(a, plane, params);
        const float db = planeDistance(b, plane, params);
        if (da < 0.0f && db < 0.0f) {
            return;
        }
        if (da < 0.0f) {
            // The inside end goes first, as intersect expects.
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
            // Lines sample level 0, with the magnification filter.
            line.linear[s] = state.stages[s].magFilter >= D3DTEXF_LINEAR;
        }
    }
    m_lines.push_back(line);
    // Rows the rounded ends reach, with a row to spare on either side.
    const float low = std::min(line.y[0], line.y[1]);
    const float high = std::max(line.y[0], line.y[1]);
    pushCommand(COMMAND_LINE, m_lines.size() - 1, std::max(int32_t(std::floor(low)) - 1, state.clipTop),
                std::min(int32_t(std::floor(high)) + 2, state.clipBottom - 1));
}

void CRasterizer::drawPoints(const SRasterVertex* vertices, uint32_t vertexCount, const uint32_t* indices,
                             uint32_t count, uint32_t stateIndex, const SDrawParams& params) {
    SDrawParams inner = params;
    projectAll(vertices, vertexCount, inner);
    const SRasterState& state = m_states[stateIndex];
    const float half = std::max(state.pointSize, 1.0f) * 0.5f;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = indices[i];
        // A point is dropped whole when its centre is clipped, even if part of its square would
        // reach the screen.
        if (id >= vertexCount || m_screen[id].clip) {
            continue;
        }
        const SScreenVertex& v = m_screen[id];
        SPoint p;
        p.state = stateIndex;
        // Half the size in 1/16 pixel. Size 1 gives 8: a centre at 160 spans 152 to 168, which
        // rounds up to columns 10 and 11, the second excluded, so one pixel is drawn.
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
            // All pixels share one coordinate, so its own whole periods can come off. The texel is
            // that of level 0.
            p.u[s] =
                toFixedTexel(double(v.uv[s][0]) - uvShift(stage.addressU, v.uv[s][0]), stage.levels[0].width);
            p.v[s] = toFixedTexel(double(v.uv[s][1]) - uvShift(stage.addressV, v.uv[s][1]),
                                  stage.levels[0].height);
            p.linear[s] = stage.magFilter >= D3DTEXF_LINEAR;
        }
        m_points.push_back(p);
        pushCommand(COMMAND_POINT, m_points.size() - 1, p.top, p.bottom - 1);
    }
}

// Draws everything queued and empties the queue. rows, if given, is called once per band when a
// colour target is set, even if no command was queued. The calls come from the worker threads,
// several at a time and in no fixed order. With fills set, a band that ends in one colour is
// reported as filled, and its colour pixels are not written.
void CRasterizer::flush(const std::function<void(const SBandRows&)>* rows, bool fills) {
    if (m_commands.empty() && !rows) {
        // States added without a draw are dropped too, so their indices end here as well.
        m_states.clear();
        return;
    }
    // Without a colour target the commands are dropped undrawn.
    if (m_color.bits) {
        const int32_t workers = int32_t(m_workers->getCount());
        // 400 rows on 4 workers give 400 / 16 = 25 rows a band. 720 rows would give 45, which is
        // cut to 32 and makes 23 bands, the last one of 16 rows.
        m_bandRows =
            std::min(kMaxBandRows,
                     std::max(kMinBandRows, int32_t(ceilDiv(m_color.height, kBandsPerWorker * workers))));
        m_bandCount = uint32_t(ceilDiv(m_color.height, m_bandRows));
        m_nextBand.store(0);
        // A fill colour is handed over as a 32-bit word, so only targets with four bytes per pixel
        // take part.
        const bool filling = rows && fills && getFormatBytes(m_color.format) == 4;
        m_workers->run([this, rows, filling](uint32_t thread) {
            // Each worker takes the next free band until none is left, so a slow band does not
            // hold up the others. The atomic step gives each band to one worker.
            for (uint32_t band = m_nextBand.fetch_add(1); band < m_bandCount;
                 band = m_nextBand.fetch_add(1)) {
                SBandRows done;
                done.top = int32_t(band) * m_bandRows;
                done.bottom = std::min(done.top + m_bandRows, m_color.height);
                // SBandRows excludes its bottom row and SBand includes it, hence the 1.
                done.filled = runBand({done.top, done.bottom - 1, thread}, filling, done.color);
                if (rows) {
                    (*rows)(done);
                }
            }
        });
    }
    m_commands.clear();
    m_triangles.clear();
    m_sprites.clear();
    m_lines.clear();
    m_points.clear();
    m_clears.clear();
    // From here on the state indices given out earlier mean nothing; the next draw needs a new
    // addState.
    m_states.clear();
}

// Draws one band. When fills is allowed and clears alone decide the band's colour, it writes no
// colour, puts the value in color and returns true; depth and stencil are cleared as usual.
bool CRasterizer::runBand(const SBand& band, bool fills, uint32_t& color) {
    // The clear whose colour the whole band would end with, when nothing else reaches the band.
    const SClear* fill = nullptr;
    for (size_t i = 0; fills && i < m_commands.size(); ++i) {
        const SCommand& command = m_commands[i];
        if (command.bottom < band.top || command.top > band.bottom) {
            continue;
        }
        // Anything drawn, whether before or after a clear, ends the search: the band then gets its
        // pixels.
        if (command.kind != COMMAND_CLEAR) {
            fill = nullptr;
            break;
        }
        const SClear& c = m_clears[command.index];
        if (c.flags & D3DCLEAR_TARGET) {
            const bool whole = c.rect.left == 0 && c.rect.right == m_color.width && c.rect.top <= band.top &&
                               c.rect.bottom > band.bottom;
            // A later clear of the whole band replaces an earlier one. A clear of depth or stencil
            // alone leaves the candidate as it is.
            fill = whole ? &c : nullptr;
            // A partial clear gives up even if a full one follows; that costs a normal drawing of
            // the band and nothing else.
            if (!whole) {
                break;
            }
        }
    }
    if (fill) {
        // The same word that rasterClear would have stored in each pixel.
        color = m_color.format == D3DFMT_X8R8G8B8 ? fill->color | 0xFF000000u : fill->color;
    }
    for (size_t i = 0; i < m_commands.size(); ++i) {
        const SCommand& command = m_commands[i];
        if (command.bottom < band.top || command.top > band.bottom) {
            continue;
        }
        // The sprites of a frame do not stay in the cache from one band to the next: the next one's
        // record is asked for while this one draws.
        for (size_t next = i + 1; next < m_commands.size() && next < i + 8; ++next) {
            const SCommand& ahead = m_commands[next];
            if (ahead.kind == COMMAND_SPRITE && ahead.bottom >= band.top && ahead.top <= band.bottom) {
                __builtin_prefetch(&m_sprites[ahead.index]);
                __builtin_prefetch(reinterpret_cast<const char*>(&m_sprites[ahead.index]) + 64);
                break;
            }
        }
        switch (command.kind) {
        case COMMAND_CLEAR:
            // With a fill pending, or under a sprite that covers it, the clear leaves out the
            // colour but still clears depth and stencil.
            rasterClear(m_clears[command.index], band, fill != nullptr || isClearHidden(i, band));
            break;
        case COMMAND_TRIANGLE:
            rasterTriangle(m_triangles[command.index], band);
            break;
        case COMMAND_SPRITE:
            rasterSprite(m_sprites[command.index], band);
            break;
        case COMMAND_LINE:
            rasterLine(m_lines[command.index], band);
            break;
        default:
            rasterPoint(m_points[command.index], band);
            break;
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

    SDepthClear(const SRasterImage& depth, uint32_t flags, uint32_t z, uint32_t stencil) {
        // bytes stays 0, which tells rasterClear that there is nothing to do in the depth buffer.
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
        const uint32_t mask = bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        // Bits that come out set from a zero pixel are set by the clear; bits that come out set
        // only from a pixel of ones are kept. Clearing just the depth of a D24S8 buffer to
        // 0xFFFFFF gives set = 0xFFFFFF00 and keep = 0xFF, so the stencil survives.
        set = clearOne(0) & mask;
        keep = clearOne(0xFFFFFFFFu) & ~set & mask;
    }

    // With nothing to keep, a 32-bit pixel is written without being read. A count of 0 or less
    // writes nothing, which rasterClear relies on when the depth buffer is narrower than the
    // cleared area.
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

// Tells whether the first later command in the band is a sprite that overwrites all the pixels
// this clear would colour there. It looks no further than that command, because whatever comes
// next could still show or blend with the cleared colour.
bool CRasterizer::isClearHidden(size_t index, const SBand& band) const {
    const SClear& c = m_clears[m_commands[index].index];
    const int32_t top = std::max(c.rect.top, band.top);
    const int32_t bottom = std::min(c.rect.bottom - 1, band.bottom);
    for (size_t i = index + 1; i < m_commands.size(); ++i) {
        const SCommand& next = m_commands[i];
        if (next.bottom < band.top || next.top > band.bottom) {
            continue;
        }
        // Triangles, lines, points and further clears are not examined and count as leaving the
        // clear visible.
        if (next.kind != COMMAND_SPRITE) {
            return false;
        }
        const SSprite& s = m_sprites[next.index];
        return s.covers && s.pixelLeft <= c.rect.left && s.pixelRight >= c.rect.right && s.pixelTop <= top &&
               s.pixelBottom > bottom;
    }
    return false;
}

void CRasterizer::rasterClear(const SClear& c, const SBand& band, bool hidden) {
    const uint32_t colorBytes = getFormatBytes(m_color.format);
    const SDepthClear depthClear(m_depth, c.flags, c.z, c.stencil);
    const int32_t left = c.rect.left;
    const int32_t count = c.rect.right - c.rect.left;
    const bool words = m_color.format == D3DFMT_A8R8G8B8 || m_color.format == D3DFMT_X8R8G8B8;
    // X targets store their unused alpha byte as set bits, as the sprite path does too.
    const uint32_t value = m_color.format == D3DFMT_X8R8G8B8 ? c.color | 0xFF000000u : c.color;
    forBandRows(c.rect.top, c.rect.bottom - 1, band, [&](int32_t y) {
        if ((c.flags & D3DCLEAR_TARGET) && !hidden) {
            uint8_t* p = m_color.bits + size_t(y) * size_t(m_color.pitch) + size_t(left) * colorBytes;
            if (words) {
                // Rows of 32-bit pixels start on a word boundary.
                std::fill_n(reinterpret_cast<uint32_t*>(p), count, value);
            } else {
                for (int32_t x = 0; x < count; ++x, p += colorBytes) {
                    writeColor(p, m_color.format, c.color);
                }
            }
        }
        // The depth buffer may be smaller than the colour target, so rows and columns beyond it
        // are left out.
        if (depthClear.bytes && y < m_depth.height) {
            const int32_t right = std::min(c.rect.right, m_depth.width);
            uint8_t* p =
                m_depth.bits + size_t(y) * size_t(m_depth.pitch) + size_t(c.rect.left) * depthClear.bytes;
            depthClear.fill(p, right - c.rect.left);
        }
    });
}

// Finds for each row the span of pixel centres inside all three edges and then steps the
// attributes along it in whole numbers. Edges and gradients are evaluated from the triangle's own
// corners, so the result does not depend on how the rows are split into bands.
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
        // For a clockwise triangle an edge that runs upward is a left one, and a flat one that
        // runs to the right is a top one. Centres exactly on these belong to the triangle; on the
        // other edges the bias of 1 excludes them. Two triangles that share an edge thus draw each
        // pixel on it once, which matters when blending.
        const bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
        e.bias = topLeft ? 0 : 1;
    }
    uint32_t attrs[kAttrCount];
    uint32_t attrCount = 0;
    int64_t stepQ[kAttrCount];
    int64_t stepR[kAttrCount];
    for (uint32_t k = 0; k < kAttrCount; ++k) {
        if (t.varying & (1u << k)) {
            attrs[attrCount++] = k;
            const int64_t step = t.gx[k] * kSubPixel;
            // The change per pixel as quotient and remainder. Rounding down keeps the remainder
            // within 0 .. area - 1 for falling values too, which the carry in the pixel loop
            // needs.
            stepQ[k] = floorDiv(step, t.area);
            stepR[k] = step - stepQ[k] * t.area;
        }
    }
    forBandRows(t.minY, t.maxY, band, [&](int32_t y) {
        const int64_t Y = int64_t(y) * kSubPixel;
        int64_t xl = state.clipLeft;
        int64_t xr = state.clipRight - 1;
        for (const SEdge& e : edges) {
            // A centre is inside when c - dy x X is at least the bias, with X in 1/16 pixel.
            // Solving for the column gives a lower bound for an edge that runs up and an upper
            // bound for one that runs down. So no pixel needs an edge test of its own.
            const int64_t c = e.dx * (Y - e.ay) + e.dy * e.ax;
            if (e.dy < 0) {
                xl = std::max(xl, ceilDiv(e.bias - c, -e.dy * kSubPixel));
            } else if (e.dy > 0) {
                xr = std::min(xr, floorDiv(c - e.bias, e.dy * kSubPixel));
            } else if (c < e.bias) {
                // A flat edge decides for the whole row. The return leaves this row only.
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
            // The exact value at the span's first pixel, measured from the first corner. Starting
            // afresh on each row keeps errors from adding up.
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
                // Slots that do not vary, among them those of unused stages, still hold their
                // base.
                u[s] = int32_t(value[kAttrUv + 2 * s]);
                v[s] = int32_t(value[kAttrUv + 2 * s + 1]);
            }
            const uint32_t color = combineStages(state, t.level, t.linear, fixedColorToArgb(c), u, v);
            const uint32_t z = uint32_t(std::min<int64_t>(std::max<int64_t>(value[kAttrZ], 0), kDepthMax));
            writeFragment(state, m_color, m_depth, int32_t(x), y, color, z);
            for (uint32_t i = 0; i < attrCount; ++i) {
                const uint32_t k = attrs[i];
                value[k] += stepQ[k];
                rest[k] += stepR[k];
                // Both remainders were below the area, so one carry is enough. Example: a step of
                // 1600 over an area of 512 is 3 with 64 left; after 8 pixels the remainders make
                // 512 and carry 1, giving 25, which is 8 x 1600 / 512.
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
    // The shift by 8 takes 1/256 texel to whole texels, the unit that toFixedTexel gives.
    int64_t t = coordinate;
    if (!linear) {
        const int32_t x = addressTexel(int32_t(t >> 8), size, address);
        return {x, x, 0};
    }
    // The same half-texel shift as in sampleStage, so a coordinate on a texel centre has weight 0.
    t -= 128;
    return {addressTexel(int32_t(t >> 8), size, address), addressTexel(int32_t(t >> 8) + 1, size, address),
            int32_t(t & 255)};
}

// The exact coordinates of the centres of pixels first, first + 1, ... on a sprite whose edges
// edge0 and edge1 (1/16 pixel) take the coordinates uv0 and uv1: uv0 + floor(n / span), n growing
// by a whole pixel each step, kept as quotient q and remainder r so a step divides nothing.
struct SAxisWalk {
    SAxisWalk() = default;
    SAxisWalk(int32_t first, int32_t edge0, int32_t edge1, int32_t uv0, int32_t uv1)
        : span(int64_t(edge1) - edge0), origin(uv0) {
        const int64_t step = (int64_t(uv1) - uv0) * kSubPixel;
        // span has to be positive; trySprite ensures it by taking left and top as the smaller
        // edges and refusing empty ones. Ten pixels (span 160) over 1001 units give a step of
        // 16016 / 160 = 100 with 16 left, and after ten steps the remainders carry exactly once,
        // to 1001.
        stepQ = floorDiv(step, span);
        stepR = step - stepQ * span;
        // Measured from the unclipped edge, so a walk that starts at a clipped column or at a
        // band's first row gives the values it would have reached from the edge.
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

    int64_t span = 1;
    int64_t origin = 0;
    int64_t stepQ = 0;
    int64_t stepR = 0;
    int64_t q = 0;
    int64_t r = 0;
};

// The stage-0 texels of a run of sprite columns. A sprite drawn at the texture's own scale
// inside a 32-bit texture reads one texel per pixel from consecutive columns (unitStep); any
// other has tables of byte offsets into a texture row (-1: the border colour) and weights, padded
// to whole steps of the span loop. Texels are read as 32-bit words: a 24-bit texel brings the next
// one's first byte along, which the opaque fill overwrites.
struct SSpriteColumns {
    // When this is set the offsets and the weight below describe all columns and the tables stay
    // null. Otherwise only the tables count.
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
    // These point into the scratch buffer given to setUpColumns and last until that buffer is used
    // for the next sprite.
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

// The widest span loop handles eight pixels a step and reads whole steps of the tables even at the
// end of a row.
constexpr int32_t kSpanStep = 8;

// Columns x0 .. x0 + count - 1 of a sprite between the edges left and right (1/16 pixel) that take
// the coordinates u0 and u1, on a texture size texels wide; the tables live in scratch.
SSpriteColumns setUpColumns(int32_t x0, int32_t count, int32_t left, int32_t right, int32_t u0, int32_t u1,
                            int32_t size, int32_t texelBytes, uint32_t address, bool linear,
                            std::vector<int32_t>& scratch) {
    SSpriteColumns columns;
    SAxisWalk walk(x0, left, right, u0, u1);
    // A remainder of 0 and a quotient of 256 mean exactly one texel per pixel, left to right. A
    // flipped sprite steps by -256 and takes the tables.
    if (texelBytes == 4 && walk.stepR == 0 && walk.stepQ == kTexelOne) {
        // One texel per pixel: each pixel's texel position is the first one's plus its column.
        int64_t t = walk.coordinate();
        // Example: edges at 9.5 and 19.5 over ten texels give column 10 the coordinate 128. Less
        // 128 this is texel 0 with weight 0, so the sprite copies texels without filtering.
        t -= linear ? 128 : 0;
        const int64_t first = t >> 8;
        const uint32_t weight = linear ? uint32_t(t & 255) : 0;
        // A weight of 0 gives the first texel back: the second is not read.
        const int64_t last = first + count - 1 + (weight != 0 ? 1 : 0);
        // Both the first and the last texel must exist. Sprites that wrap or clamp at an edge go
        // on to the tables.
        if (first >= 0 && last < size) {
            columns.unitStep = true;
            columns.firstOffset0 = int32_t(first) * 4;
            // With weight 0 both offsets are the same, so a sprite that ends at the texture's last
            // column does not read past it.
            columns.firstOffset1 = weight != 0 ? columns.firstOffset0 + 4 : columns.firstOffset0;
            columns.weight = weight;
            columns.aligned = weight == 0;
            columns.firstByte = columns.firstOffset0;
            columns.lastByte = columns.firstOffset1 + 4 * count - 1;
            return columns;
        }
    }
    // Rounded up to whole steps: 10 columns take 16 entries. The three tables lie one after
    // another in scratch, and the pointers are taken only after the resize, which can move the
    // storage.
    const size_t padded = size_t((count + kSpanStep - 1) / kSpanStep * kSpanStep);
    scratch.resize(3 * padded);
    columns.offsets0 = scratch.data();
    columns.offsets1 = scratch.data() + padded;
    columns.weights = reinterpret_cast<uint32_t*>(scratch.data() + 2 * padded);
    // The coordinates run one way: when the first and the last column's texels lie inside the
    // texture, every column's do and no address mode applies.
    SAxisWalk end = walk;
    for (int32_t i = 1; i < count; ++i) {
        end.next();
    }
    const int64_t shift = linear ? 128 : 0;
    const int64_t firstTexel = (walk.coordinate() - shift) >> 8;
    const int64_t lastTexel = (end.coordinate() - shift) >> 8;
    const int64_t reach = linear ? 1 : 0;
    // A flipped sprite runs from high to low, hence the minimum and maximum. Filtering also needs
    // the texel one further on.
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
            // -1 stays -1 instead of being multiplied, so that spriteTexel can tell the border by
            // its sign.
            columns.offsets0[i] = texel.first < 0 ? -1 : texel.first * texelBytes;
            columns.offsets1[i] = texel.second < 0 ? -1 : texel.second * texelBytes;
            columns.weights[i] = uint32_t(texel.weight);
            columns.aligned = columns.aligned && texel.weight == 0;
            columns.border = columns.border || texel.first < 0 || texel.second < 0;
            walk.next();
        }
    }
    // Repeats the last real column, so that the lanes beyond the end of the row still read inside
    // the texture row. Their results are not stored.
    for (size_t i = size_t(count); i < padded; ++i) {
        columns.offsets0[i] = columns.offsets0[count - 1];
        columns.offsets1[i] = columns.offsets1[count - 1];
        columns.weights[i] = 0;
    }
    columns.pairs = texelBytes == 4 && !columns.border;
    for (int32_t i = 0; i < count && columns.pairs; ++i) {
        // At a wrapped or clamped edge the second texel is not the next word, and one such column
        // rules out reading in pairs. Point sampling fails as well, since both offsets are then
        // equal.
        columns.pairs = columns.offsets1[i] == columns.offsets0[i] + 4;
    }
    const auto [low, high] = std::minmax_element(columns.offsets0, columns.offsets0 + count);
    const auto [low1, high1] = std::minmax_element(columns.offsets1, columns.offsets1 + count);
    // With border columns the -1 marks enter this range, but rasterSprite then avoids the span
    // loop, the one reader of these two fields.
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

inline uint32_t spriteTexel(const uint8_t* row0, const uint8_t* row1, int32_t offset0, int32_t offset1,
                            uint32_t fu, uint32_t fv, uint32_t border, const STexelRead& read, bool linear) {
    // A null row stands for a row of border colour, a negative offset for a border column. The
    // border colour skips read, so it is neither swapped nor filled.
    const uint32_t a = (offset0 < 0 || !row0) ? border : read(row0 + offset0);
    if (!linear) {
        return a;
    }
    const uint32_t b = (offset1 < 0 || !row0) ? border : read(row0 + offset1);
    const uint32_t c = (offset0 < 0 || !row1) ? border : read(row1 + offset0);
    const uint32_t d = (offset1 < 0 || !row1) ? border : read(row1 + offset1);
    // First along the row, then between the rows, as sampleStage does. Each step cuts to whole
    // channel values, so another order could change the lowest bit.
    return lerpTexels(lerpTexels(a, b, fu), lerpTexels(c, d, fu), fv);
}

} // namespace

// Draws the sprite's part of one band in one of three ways: a general loop over all stages for
// unusual states, the vector span loop for plain 2D drawing, and a scalar loop for what lies
// between, such as depth tests or border texels. The last two share the column and row tables and
// must give the same pixels.
void CRasterizer::rasterSprite(const SSprite& s, const SBand& band) {
    const SRasterState& state = m_states[s.state];
    const int32_t x0 = std::max(int32_t(ceilDiv(s.left, kSubPixel)), state.clipLeft);
    const int32_t x1 = std::min(int32_t(ceilDiv(s.right, kSubPixel)), state.clipRight);
    const int32_t y0 = std::max(int32_t(ceilDiv(s.top, kSubPixel)), state.clipTop);
    const int32_t y1 = std::min(int32_t(ceilDiv(s.bottom, kSubPixel)), state.clipBottom);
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
    // One stage with a 32-bit or 24-bit texture, colour and alpha each either taken from the
    // texture or modulated by the diffuse colour, all channels written and a 32-bit target.
    // Anything else takes the general loop below.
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
                // The row coordinate is worked out anew for each row, so the result is the same in
                // whichever band the row falls.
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
    // The tables live in this worker's own buffer; two workers can draw the same sprite in
    // different bands at the same time.
    const SSpriteColumns columns = setUpColumns(x0, width, s.left, s.right, s.u0[0], s.u1[0], texture->width,
                                                int32_t(getFormatBytes(texture->format)), stage.addressU,
                                                s.linear[0], m_scratch[band.thread]);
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
    SSpanShade shade;
    shade.unitStep = columns.unitStep;
    shade.swapRedBlue = texelRead.swapChannels;
    shade.texelFill = texelRead.fill;
    // White changes nothing, so the multiplication is left out. Otherwise the mask picks the
    // channels that take part: a state that selects the texture's alpha but modulates its colour
    // has 0x00FFFFFF.
    shade.modulate = !white && (colorModulate || alphaModulate);
    shade.diffuse = diffuse;
    shade.modulateMask = (alphaModulate ? 0xFF000000u : 0) | (colorModulate ? 0x00FFFFFFu : 0);
    shade.blend = state.blend;
    shade.targetFill = storedAlpha;
    shade.alphaFunc = state.alphaTest ? state.alphaFunc : uint32_t(D3DCMP_ALWAYS);
    shade.alphaRef = state.alphaRef & 0xFF;
    // The band's rows: their texture rows and weights, then runs of rows for the span loop.
    const int32_t count = bottom - top + 1;
    // Indexed from the first row drawn in this band; the band's height keeps count within
    // kMaxBandRows.
    const uint8_t* rows0[kMaxBandRows];
    const uint8_t* rows1[kMaxBandRows];
    uint32_t rowWeights[kMaxBandRows];
    bool rowLinear[kMaxBandRows];
    SAxisWalk rows(top, s.top, s.bottom, s.v0[0], s.v1[0]);
    // As with the columns: rows whose texels all lie inside the texture need no address mode.
    const int64_t shift = s.linear[0] ? 128 : 0;
    const int64_t reach = s.linear[0] ? 1 : 0;
    const int64_t firstRow = (rows.coordinate() - shift) >> 8;
    const int64_t lastRow = (SAxisWalk(bottom, s.top, s.bottom, s.v0[0], s.v1[0]).coordinate() - shift) >> 8;
    const bool inside =
        std::min(firstRow, lastRow) >= 0 && std::max(firstRow, lastRow) + reach < texture->height;
    for (int32_t i = 0; i < count; ++i, rows.next()) {
        SAxisTexel rowTexel;
        if (inside) {
            const int64_t t = rows.coordinate() - shift;
            rowTexel = {int32_t(t >> 8), int32_t(t >> 8) + int32_t(reach),
                        s.linear[0] ? int32_t(t & 255) : 0};
        } else {
            rowTexel = axisTexel(rows.coordinate(), texture->height, stage.addressV, s.linear[0]);
        }
        // Null marks a row of border colour. The span loop does not test for it, so such rows are
        // kept from it below.
        rows0[i] =
            rowTexel.first < 0 ? nullptr : texture->bits + size_t(rowTexel.first) * size_t(texture->pitch);
        rows1[i] =
            rowTexel.second < 0 ? nullptr : texture->bits + size_t(rowTexel.second) * size_t(texture->pitch);
        rowWeights[i] = uint32_t(rowTexel.weight);
        // Bilinear weights of 0 give the first texel back exactly: texel-aligned sprites sample as
        // points, columns and rows alike.
        rowLinear[i] = s.linear[0] && !(columns.aligned && rowTexel.weight == 0);
    }
    for (int32_t i = 0; i < count;) {
        const int32_t y = top + i;
        uint8_t* out = m_color.bits + size_t(y) * size_t(m_color.pitch) + size_t(x0) * 4;
        if (spans && rows0[i] && rows1[i]) {
            int32_t run = 1;
            // Takes in all following rows that have both texture rows, so the span loop is entered
            // once per run. With a border above or below the texture the rows split into a run and
            // single rows for the scalar loop.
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
            span.rowLinear = rowLinear + i;
            span.firstByte = columns.firstByte;
            span.lastByte = columns.lastByte;
            drawSpanRows(m_pixelPath, span, shade);
            i += run;
            continue;
        }
        const uint8_t* row0 = rows0[i];
        const uint8_t* row1 = rows1[i];
        const uint32_t fv = rowWeights[i];
        const bool linear = rowLinear[i];
        // Stepped here because the row's values have been copied out and the pixel loop has
        // several ways to continue.
        ++i;
        for (int32_t c = 0; c < width; ++c, out += 4) {
            int32_t offset0;
            int32_t offset1;
            uint32_t fu;
            columns.at(c, offset0, offset1, fu);
            const uint32_t texel =
                spriteTexel(row0, row1, offset0, offset1, fu, fv, stage.borderColor, texelRead, linear);
            // Modulating with white gives the texel back exactly.
            uint32_t color = texel;
            if (!white) {
                const uint32_t modulated = modulateColor(texel, diffuse);
                // Colour and alpha choose separately between the modulated and the plain texel.
                color = ((alphaModulate ? modulated : texel) & 0xFF000000u) |
                        ((colorModulate ? modulated : texel) & 0x00FFFFFFu);
            }
            // The same order as in writeFragment: a pixel that fails the alpha test leaves depth
            // and stencil alone.
            if (state.alphaTest && !compare(state.alphaFunc, color >> 24, state.alphaRef & 0xFF)) {
                continue;
            }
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
            // Alpha 0 gives the target back. An X target goes on, so that its alpha byte is stored
            // as set bits.
            if (a == 0 && !xColor) {
                continue;
            }
            if (a == 255) {
                video::writePixel32(out, color | storedAlpha);
                continue;
            }
            // The alpha byte of an X target may hold anything, so it is read as opaque before it
            // enters the blend.
            const uint32_t dst = video::readPixel32(out) | storedAlpha;
            video::writePixel32(out, lerpColor(color, dst, a) | storedAlpha);
        }
    }
}

// Steps one pixel at a time along the longer axis and interpolates the other, so the line has no
// gaps. Each band walks the whole line and skips the rows of others; the fraction t comes from the
// line's own ends, so the pieces fit together.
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
    // Without its last pixel a line that starts and ends in the same place has nothing to draw.
    if (first == last && !state.lastPixel) {
        return;
    }
    const int32_t step = last >= first ? 1 : -1;
    // Leaving out the last pixel keeps two joined lines from drawing their common pixel twice.
    // From 3 to 7 this gives 4 pixels, or 5 with the last one.
    const int32_t count = std::abs(last - first) + (state.lastPixel ? 1 : 0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t major = first + i * step;
        // Rounding can place the first pixel before the real start: 10.4 rounds to 10, which would
        // give a negative fraction. The clamp keeps colours, depth and coordinates within those of
        // the two ends. A line of length 0 uses its start.
        const float t =
            length == 0.0f ? 0.0f : std::min(std::max((float(major) - start) / length, 0.0f), 1.0f);
        const float minor = xMajor ? l.y[0] + dy * t : l.x[0] + dx * t;
        const int32_t px = xMajor ? major : int32_t(std::floor(minor + 0.5f));
        const int32_t py = xMajor ? int32_t(std::floor(minor + 0.5f)) : major;
        // The only place where a line meets the clip rectangle, and what keeps it inside the
        // target.
        if (px < state.clipLeft || px >= state.clipRight || py < state.clipTop || py >= state.clipBottom) {
            continue;
        }
        // Tested before any shading, so rows of other bands cost little.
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
                // Scaled by the size of the level that is sampled, after interpolating in texture
                // units.
                u[s] = toFixedTexel(l.uv[0][s][0] + (l.uv[1][s][0] - l.uv[0][s][0]) * t, image->width);
                v[s] = toFixedTexel(l.uv[0][s][1] + (l.uv[1][s][1] - l.uv[0][s][1]) * t, image->height);
            }
        }
        const uint32_t color = combineStages(state, l.level, l.linear, fixedColorToArgb(fixedColor), u, v);
        const uint32_t z = uint32_t(toDepth(l.z[0] + (l.z[1] - l.z[0]) * t));
        writeFragment(state, m_color, m_depth, px, py, color, z);
    }
}

void CRasterizer::rasterPoint(const SPoint& p, const SBand& band) {
    const SRasterState& state = m_states[p.state];
    // Every pixel of a point samples the same coordinates.
    const uint32_t color = combineStages(state, p.level, p.linear, p.color, p.u, p.v);
    forBandRows(p.top, p.bottom - 1, band, [&](int32_t y) {
        // The square was cut to the clip rectangle when it was queued, so no column needs a test.
        // The tests and the blend still run for each pixel.
        for (int32_t x = p.left; x < p.right; ++x) {
            writeFragment(state, m_color, m_depth, x, y, color, p.z);
        }
    });
}

} // namespace d3d
} // namespace host
} // namespace tov
