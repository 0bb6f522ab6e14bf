/*
 * Draws small scenes through a Direct3D 9 style device with a software rasterizer behind it, reads
 * the target back and compares the pixels. Many tests hold them against values worked out by hand,
 * for coverage, sampling, blending, the alpha, depth and stencil tests, clipping and target
 * formats. Others draw one scene in several ways and demand equal pixels from the sprite path and
 * the triangle path, from each pixel loop, from different numbers of workers, or from batched and
 * singly flushed draws. Draws may wait until a flush, which reading the target causes, so counters
 * are asked for only after the read. Device states last from one draw to the next, which is why
 * most cases start with a fresh device.
 */
#include "engine/platform/host/d3d/RasterPixels.h"
#include "engine/platform/host/d3d/RasterSpans.h"
#include "engine/platform/host/d3d/Rasterizer.h"
#include "tests/support/D3DTestDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace tov::host::d3d;
using tov::test::CD3DTestDevice;
using tov::test::SScreenVertex;

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Pixels of colour in a target read back, as a mask string row by row ("." and "#").
std::string coverage(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t color) {
    std::string text;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The whole word is compared, alpha included, so a blended or slightly different colour
        // counts as not covered.
        text += pixels[i] == color ? '#' : '.';
        if ((i + 1) % width == 0) {
            text += '\n';
        }
    }
    return text;
}

// The pixel loops this processor runs, by name.
std::vector<std::pair<const char*, EPixelPath>> pixelPaths() {
    // The scalar and SSE2 loops are listed without asking; only AVX2 depends on the processor.
    std::vector<std::pair<const char*, EPixelPath>> paths = {{"scalar", PIXEL_PATH_SCALAR},
                                                             {"SSE2", PIXEL_PATH_SSE2}};
    if (isPixelPathAvailable(PIXEL_PATH_AVX2)) {
        paths.emplace_back("AVX2", PIXEL_PATH_AVX2);
    } else {
        // Printed so that a run which covers less does not pass for a full one.
        std::printf("AVX2 pixel loop not tested: the processor lacks it\n");
    }
    return paths;
}

// The quad helper takes pixel edges: (3, 2) to (4, 3) is the single pixel (3, 2), and neighbouring
// quads that share an edge value neither overlap nor leave a gap. Both drawing paths have to agree
// on that.
TEST(D3DRasterTest, HalfPixelExactQuadsCoverExactlyTheirPixels) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"one pixel", 3, 2, 4, 3},      {"row", 0, 0, 8, 1},
        {"block", 2, 1, 6, 5},          {"whole target", 0, 0, 8, 6},
        {"column at edge", 7, 0, 8, 6}, {"beyond the target", -3, -2, 2, 9},
    };
    for (bool sprites : {true, false}) {
        for (const Case& c : cases) {
            CD3DTestDevice t(8, 6);
            t.core().getRasterizer().setSpritePathEnabled(sprites);
            t.clear(kBlack);
            t.quad(c.x0, c.y0, c.x1, c.y1, kWhite);
            const std::vector<uint32_t> pixels = t.readTarget();
            for (uint32_t y = 0; y < 6; ++y) {
                for (uint32_t x = 0; x < 8; ++x) {
                    // The unsigned loop counters become float in these comparisons, so a negative
                    // edge such as -3 compares correctly. The quad from (-3, -2) to (2, 9) leaves
                    // columns 0 and 1 in all six rows.
                    const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                    EXPECT_EQ(inside ? kWhite : kBlack, pixels[y * 8 + x])
                        << c.name << (sprites ? " (sprite path)" : " (triangles)") << " at " << x << "," << y;
                }
            }
        }
    }
}

// Adds 1 to red for every triangle over a pixel: a pixel drawn twice shows 2.
void countCoverage(CD3DTestDevice& t, const std::vector<SScreenVertex>& mesh) {
    // Blending with factors one and one adds source to target, which turns the red channel into a
    // counter. That needs a target with red 0 to start from, and vertices of red 1 as the mesh
    // below has them.
    t.clear(0xFF000000u);
    t.blend(true, D3DBLEND_ONE, D3DBLEND_ONE);
    t.triangles(mesh);
}

TEST(D3DRasterTest, SharedEdgesAreDrawnOnceByTheTopLeftRule) {
    // Meshes that tile the square (2, 2) .. (18, 18) of pixel edges, so every pixel centre in it
    // lies in exactly one triangle, many of them on shared edges and vertices.
    auto v = [](float x, float y) {
        // Shifts from pixel edges to the device's coordinates, where whole numbers are pixel
        // centres. The point (10.5, 10.5) becomes (10, 10), the exact centre of pixel 10, so edges
        // through it put the tie-breaking rule to work.
        SScreenVertex vertex;
        vertex.x = x - 0.5f;
        vertex.y = y - 0.5f;
        // Red 1 of 255 counts a triangle without coming near saturation.
        vertex.color = 0xFF010000u;
        return vertex;
    };
    struct Case {
        std::string name;
        std::vector<SScreenVertex> mesh;
    };
    std::vector<Case> cases;
    // The diagonal runs through the centres of the 16 pixels (2, 2) to (17, 17). Each of them lies
    // exactly on the edge shared by the two triangles and must go to one of them.
    cases.push_back(
        {"square split on its diagonal", {v(2, 2), v(18, 2), v(18, 18), v(2, 2), v(18, 18), v(2, 18)}});
    // The first triangle turns one way round on the screen and the second the other way. Both have
    // to be drawn, and the edge rule must not depend on the winding.
    cases.push_back({"square split on the other diagonal, opposite windings",
                     {v(2, 2), v(18, 2), v(2, 18), v(18, 2), v(2, 18), v(18, 18)}});
    {
        // A fan around a centre on a pixel centre, with vertices on integer and half positions.
        Case fan{"fan around a pixel centre", {}};
        // The eight outer points go once around the square. Each fan triangle joins two neighbours
        // to the centre, and the index modulo 8 closes the ring.
        const float ring[][2] = {{2, 2}, {10, 2}, {18, 2}, {18, 10}, {18, 18}, {10, 18}, {2, 18}, {2, 10}};
        for (int i = 0; i < 8; ++i) {
            const float* a = ring[i];
            const float* b = ring[(i + 1) % 8];
            fan.mesh.push_back(v(10.5f, 10.5f));
            fan.mesh.push_back(v(a[0], a[1]));
            fan.mesh.push_back(v(b[0], b[1]));
        }
        cases.push_back(fan);
    }
    {
        // The seed is fixed and part of the case's name, so a failure can be drawn again exactly.
        const uint32_t seed = 1234;
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> jitter(-0.9f, 0.9f);
        // A 4 x 4 grid whose inner points move by a random fraction, edges on exact pixel centres
        // happening often through the quarter steps.
        float px[5][5];
        float py[5][5];
        for (int j = 0; j <= 4; ++j) {
            for (int i = 0; i <= 4; ++i) {
                const bool inner = i > 0 && i < 4 && j > 0 && j < 4;
                // Rounding to quarters puts many points on exact pixel centres, which lie at
                // halves here: a jitter of 0.6 becomes 2.4, then 2, then 0.5. The greatest shift
                // is 0.9 * 4 = 3.6, rounded to 4, so one pixel against a spacing of four. Outer
                // points stay where they are, or the mesh would no longer fill the square.
                px[j][i] = 2 + 4 * i + (inner ? std::round(jitter(random) * 4) / 4 : 0);
                py[j][i] = 2 + 4 * j + (inner ? std::round(jitter(random) * 4) / 4 : 0);
            }
        }
        Case grid{"jittered grid, seed " + std::to_string(seed), {}};
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                // Both triangles of a cell use the same two corner values for their diagonal, and
                // neighbouring cells share their corners exactly. The edges therefore match bit
                // for bit.
                grid.mesh.insert(grid.mesh.end(), {v(px[j][i], py[j][i]), v(px[j][i + 1], py[j][i + 1]),
                                                   v(px[j + 1][i + 1], py[j + 1][i + 1])});
                grid.mesh.insert(grid.mesh.end(),
                                 {v(px[j][i], py[j][i]), v(px[j + 1][i + 1], py[j + 1][i + 1]),
                                  v(px[j + 1][i], py[j + 1][i])});
            }
        }
        cases.push_back(grid);
    }
    for (const Case& c : cases) {
        CD3DTestDevice t(20, 20);
        countCoverage(t, c.mesh);
        const std::vector<uint32_t> pixels = t.readTarget();
        for (uint32_t y = 0; y < 20; ++y) {
            for (uint32_t x = 0; x < 20; ++x) {
                const bool inside = x >= 2 && x < 18 && y >= 2 && y < 18;
                // A 0 inside the square is a gap between triangles, and a 2 is a pixel that both
                // neighbours drew.
                EXPECT_EQ(inside ? 1u : 0u, (pixels[y * 20 + x] >> 16) & 0xFF)
                    << c.name << " at " << x << "," << y;
            }
        }
    }
}

// Without coordinates of its own a quad spans the whole texture. The first quad maps one texel to
// each pixel and must copy, the second gives each texel a block of 2 x 2 pixels.
TEST(D3DRasterTest, PointSamplingCopiesAndMagnifiesTexels) {
    CD3DTestDevice t(8, 8);
    const std::vector<uint32_t> texels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    IDirect3DTexture9* texture = t.makeTexture(2, 2, texels);
    t.useTexture(texture, D3DTEXF_POINT);
    t.clear(kBlack);
    t.quad(0, 0, 2, 2);
    t.quad(4, 4, 8, 8);
    const std::vector<uint32_t> pixels = t.readTarget();
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 2; ++x) {
            EXPECT_EQ(texels[y * 2 + x], pixels[y * 8 + x]) << "copy at " << x << "," << y;
        }
    }
    for (uint32_t y = 4; y < 8; ++y) {
        for (uint32_t x = 4; x < 8; ++x) {
            // Integer division finds the texel of a block: pixel (6, 5) belongs to row (5 - 4) / 2
            // = 0 and column (6 - 4) / 2 = 1, which is texel 1.
            EXPECT_EQ(texels[((y - 4) / 2) * 2 + (x - 4) / 2], pixels[y * 8 + x])
                << "2x at " << x << "," << y;
        }
    }
    texture->release();
}

TEST(D3DRasterTest, BilinearFilteringWeighsTexelsAndClamps) {
    CD3DTestDevice t(4, 1);
    IDirect3DTexture9* texture = t.makeTexture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    t.useTexture(texture, D3DTEXF_LINEAR);
    // With wrapping, the outer pixels would take a quarter of the texel at the opposite end: pixel
    // 0 at position -0.25 would mix white into black. Clamping makes both neighbours the same edge
    // texel.
    t.device()->setSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    t.device()->setSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    t.quad(0, 0, 4, 1);
    const std::vector<uint32_t> pixels = t.readTarget();
    // Centres at texel positions -0.25, 0.25, 0.75 and 1.25: the outer two clamp to one texel.
    const uint32_t expected[4] = {0, 255 * 64 / 256, 255 * 192 / 256, 255};
    for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(expected[x], pixels[x] & 0xFF) << "pixel " << x;
        EXPECT_EQ(0xFFu, pixels[x] >> 24) << "pixel " << x;
    }
    texture->release();
}

// The coordinate runs from -1 to 2 over 12 pixels of a 4 texel texture. That is one texel a pixel,
// so pixels 0 to 3 show what the mode makes of texels -4 to -1, 4 to 7 the texture itself, and 8
// to 11 what lies beyond its end.
TEST(D3DRasterTest, AddressModesRepeatMirrorClampAndBorder) {
    const uint32_t c[4] = {0xFF100000u, 0xFF200000u, 0xFF300000u, 0xFF400000u};
    const uint32_t b = 0xFF00FF00u;
    struct Case {
        const char* name;
        uint32_t mode;
        uint32_t expected[12];
    };
    // Mirroring reflects about the texture's edge, so the edge texel appears twice: texel -1 is
    // c[0] again. "Mirror once" reflects on the negative side only and clamps past the far end,
    // where mirroring would turn back.
    const Case cases[] = {
        {"wrap", D3DTADDRESS_WRAP, {c[0], c[1], c[2], c[3], c[0], c[1], c[2], c[3], c[0], c[1], c[2], c[3]}},
        {"mirror",
         D3DTADDRESS_MIRROR,
         {c[3], c[2], c[1], c[0], c[0], c[1], c[2], c[3], c[3], c[2], c[1], c[0]}},
        {"clamp",
         D3DTADDRESS_CLAMP,
         {c[0], c[0], c[0], c[0], c[0], c[1], c[2], c[3], c[3], c[3], c[3], c[3]}},
        {"border", D3DTADDRESS_BORDER, {b, b, b, b, c[0], c[1], c[2], c[3], b, b, b, b}},
        {"mirror once",
         D3DTADDRESS_MIRRORONCE,
         {c[3], c[2], c[1], c[0], c[0], c[1], c[2], c[3], c[3], c[3], c[3], c[3]}},
    };
    for (const Case& k : cases) {
        CD3DTestDevice t(12, 1);
        IDirect3DTexture9* texture = t.makeTexture(4, 1, {c[0], c[1], c[2], c[3]});
        t.useTexture(texture, D3DTEXF_POINT);
        t.device()->setSamplerState(0, D3DSAMP_ADDRESSU, k.mode);
        // Set for all modes, so that a border colour showing up in any mode but "border" would be
        // noticed.
        t.device()->setSamplerState(0, D3DSAMP_BORDERCOLOR, b);
        t.quad(0, 0, 12, 1, kWhite, -1.0f, 0.0f, 2.0f, 1.0f);
        const std::vector<uint32_t> pixels = t.readTarget();
        for (uint32_t x = 0; x < 12; ++x) {
            EXPECT_EQ(k.expected[x], pixels[x]) << k.name << " pixel " << x;
        }
        texture->release();
    }
}

TEST(D3DRasterTest, BlendFactorsCombineSourceAndDestination) {
    struct Case {
        const char* name;
        uint32_t src;
        uint32_t dest;
        uint32_t expected;
    };
    // Source: red at alpha 128 over opaque blue with a little red.
    const uint32_t source = 0x80FF0000u;
    const uint32_t target = 0xFF2000FFu;
    // Source alpha sums the products before the one division by 255, as in 255 * 128 + 0x20 * 127
    // for red; dividing each product separately could round differently. In the additive case red
    // is 128 + 32 = 160, while alpha would pass 255 and is held there. In the last case each
    // target channel is scaled by the same channel of the source, so the target's blue falls to 0.
    const Case cases[] = {
        {"source alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
         packColor(div255(128 * 128 + 255 * 127), div255(255 * 128 + 0x20 * 127), 0, div255(255 * 127))},
        {"additive", D3DBLEND_SRCALPHA, D3DBLEND_ONE, packColor(255, div255(255 * 128) + 0x20, 0, 255)},
        {"one zero", D3DBLEND_ONE, D3DBLEND_ZERO, source},
        {"zero source colour", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, packColor(div255(255 * 128), 0x20, 0, 0)},
    };
    for (bool sprites : {true, false}) {
        for (const Case& c : cases) {
            CD3DTestDevice t(2, 2);
            t.core().getRasterizer().setSpritePathEnabled(sprites);
            t.clear(target);
            t.blend(true, c.src, c.dest);
            t.quad(0, 0, 2, 2, source);
            EXPECT_EQ(c.expected, t.readTarget()[3]) << c.name << (sprites ? " (sprite path)" : "");
        }
    }
}

TEST(D3DRasterTest, AlphaTestDropsPixelsThatFailTheReference) {
    // The alphas 0, 127, 128 and 255 lie far below, just below, at and far above the reference
    // 0x80, so each comparison function gives its own pattern.
    const uint32_t texels[4] = {0x00FFFFFFu, 0x7FFFFFFFu, 0x80FFFFFFu, 0xFFFFFFFFu};
    const struct {
        const char* name;
        uint32_t func;
        bool passes[4];
    } cases[] = {
        {"never", D3DCMP_NEVER, {false, false, false, false}},
        {"less", D3DCMP_LESS, {true, true, false, false}},
        {"equal", D3DCMP_EQUAL, {false, false, true, false}},
        {"less or equal", D3DCMP_LESSEQUAL, {true, true, true, false}},
        {"greater", D3DCMP_GREATER, {false, false, false, true}},
        {"not equal", D3DCMP_NOTEQUAL, {true, true, false, true}},
        {"greater or equal", D3DCMP_GREATEREQUAL, {false, false, true, true}},
        {"always", D3DCMP_ALWAYS, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        // Each comparison is run through both drawing paths and every available pixel loop, since
        // any of them could get one wrong alone.
        for (const auto& [path, pathValue] : pixelPaths()) {
            for (bool sprites : {true, false}) {
                CD3DTestDevice t(4, 1);
                t.core().getRasterizer().setSpritePathEnabled(sprites);
                t.core().getRasterizer().setPixelPath(pathValue);
                IDirect3DTexture9* texture =
                    t.makeTexture(4, 1, {texels[0], texels[1], texels[2], texels[3]});
                t.useTexture(texture);
                t.clear(kBlack);
                t.device()->setRenderState(D3DRS_ALPHATESTENABLE, 1);
                t.device()->setRenderState(D3DRS_ALPHAFUNC, c.func);
                t.device()->setRenderState(D3DRS_ALPHAREF, 0x80);
                t.quad(0, 0, 4, 1);
                const std::vector<uint32_t> pixels = t.readTarget();
                for (int x = 0; x < 4; ++x) {
                    // A pixel that passes is stored with its texel's own alpha, even alpha 0,
                    // because no blending is switched on. One that fails keeps the black of the
                    // clear.
                    EXPECT_EQ(c.passes[x] ? texels[x] : kBlack, pixels[x])
                        << c.name << ", " << path << (sprites ? " sprite path" : " triangles") << ", pixel "
                        << x;
                }
                texture->release();
            }
        }
    }
}

// Green is drawn first at depth 0.25, then blue at 0.75 with the comparison under test. The
// function compares the new depth with the stored one.
TEST(D3DRasterTest, DepthTestAndWrite) {
    struct Case {
        const char* name;
        uint32_t func;
        bool write;
        uint32_t expected;
    };
    const uint32_t red = 0xFFFF0000u;
    const uint32_t green = 0xFF00FF00u;
    const uint32_t blue = 0xFF0000FFu;
    // With "less or equal" 0.75 fails against the stored 0.25 and green stays; with "greater" the
    // same numbers let blue through. With depth writes off the green quad leaves no 0.25 behind,
    // so blue is not measured against it and passes.
    const Case cases[] = {
        {"nearer wins", D3DCMP_LESSEQUAL, true, green},
        {"farther kept out", D3DCMP_GREATER, true, blue},
        {"without writes the farther one passes", D3DCMP_LESSEQUAL, false, blue},
        {"always", D3DCMP_ALWAYS, true, blue},
    };
    for (bool sprites : {true, false}) {
        for (const Case& c : cases) {
            CD3DTestDevice t(2, 2);
            t.core().getRasterizer().setSpritePathEnabled(sprites);
            t.clear(red);
            t.device()->setRenderState(D3DRS_ZENABLE, 1);
            // The green quad uses the same function in all cases; the function under test is set
            // only after it has been drawn.
            t.device()->setRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
            t.device()->setRenderState(D3DRS_ZWRITEENABLE, c.write ? 1 : 0);
            t.quad(0, 0, 2, 2, green, 0, 0, 1, 1, 0.25f);
            t.device()->setRenderState(D3DRS_ZFUNC, c.func);
            t.quad(0, 0, 2, 2, blue, 0, 0, 1, 1, 0.75f);
            EXPECT_EQ(c.expected, t.readTarget()[0]) << c.name << (sprites ? " (sprite path)" : "");
        }
    }
}

// The stencil value of each pixel of a 5 x 1 target, found by drawing a probe quad for each value
// with the test "equal" and operations that keep what is stored.
std::vector<uint32_t> probeStencil(CD3DTestDevice& t) {
    // This clear has to leave the stencil values alone, as they are what is being read. The probes
    // also need the depth test to let them through, so a caller that used it switches it off
    // first.
    t.clear(kBlack);
    IDirect3DDevice9* device = t.device();
    device->setRenderState(D3DRS_STENCILENABLE, 1);
    device->setRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->setRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    // With all three outcomes set to keep, neither a hit nor a miss changes a value that a later
    // probe still has to find.
    for (uint32_t state : {D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS}) {
        device->setRenderState(state, D3DSTENCILOP_KEEP);
    }
    // Each probe carries its number in the blue channel, and the equal test lets it onto just the
    // pixels that store this number. A pixel holding 2 is therefore coloured 0xFF000002 and read
    // back as 2.
    for (uint32_t value = 0; value < 256; ++value) {
        device->setRenderState(D3DRS_STENCILREF, value);
        t.quad(0, 0, 5, 1, 0xFF000000u | value);
    }
    std::vector<uint32_t> values;
    for (uint32_t pixel : t.readTarget()) {
        values.push_back(pixel & 0xFF);
    }
    return values;
}

// Stencil values 1, 2, 2, 1, 0 from two overlapping quads that count up where they pass.
void countTwoQuads(CD3DTestDevice& t) {
    // The quads cover pixels 0 to 2 and 1 to 3, so pixels 1 and 2 are counted twice and pixel 4
    // stays at the cleared 0. The stencil test stays on afterwards with the counting operation,
    // and callers must change that before they draw anything that should not count.
    IDirect3DDevice9* device = t.device();
    EXPECT_EQ(D3D_OK, device->clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0));
    device->setRenderState(D3DRS_STENCILENABLE, 1);
    device->setRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->setRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    t.quad(0, 0, 3, 1, kWhite);
    t.quad(1, 0, 4, 1, kWhite);
}

// The reference is the left side of the comparison and the stored value the right one, both
// reduced by the mask first.
TEST(D3DRasterTest, TheStencilTestComparesTheReferenceWithTheMaskedValue) {
    struct Case {
        const char* name;
        uint32_t func;
        uint32_t ref;
        uint32_t mask;
        const char* drawn;
    };
    // The stored values are 1, 2, 2, 1, 0. "Less or equal" with reference 1 asks for 1 <= value
    // and drops only the last pixel. With mask 1 the values become 1, 0, 0, 1, 0, so reference 0
    // matches pixels 1, 2 and 4. Reference 0x102 matches the 2s even under a full mask, so it is
    // cut to the eight stencil bits.
    const Case cases[] = {
        {"equal", D3DCMP_EQUAL, 2, 0xFF, ".##..\n"},
        {"reference at most the value", D3DCMP_LESSEQUAL, 1, 0xFF, "####.\n"},
        {"reference above the value", D3DCMP_GREATER, 1, 0xFF, "....#\n"},
        {"not equal", D3DCMP_NOTEQUAL, 0, 0xFF, "####.\n"},
        {"never", D3DCMP_NEVER, 0, 0xFF, ".....\n"},
        {"always", D3DCMP_ALWAYS, 9, 0xFF, "#####\n"},
        {"masked to the low bit", D3DCMP_EQUAL, 0, 1, ".##.#\n"},
        {"a reference beyond the bits", D3DCMP_EQUAL, 0x102, 0xFFFFFFFFu, ".##..\n"},
    };
    for (bool sprites : {true, false}) {
        for (const Case& c : cases) {
            CD3DTestDevice t(5, 1);
            t.core().getRasterizer().setSpritePathEnabled(sprites);
            countTwoQuads(t);
            // Counting has drawn white over four pixels, so the colours are cleared before the
            // test draws. The stencil values have to survive this.
            t.clear(kBlack);
            IDirect3DDevice9* device = t.device();
            // Ends the counting. The remaining states decide only whether a pixel is drawn.
            device->setRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
            device->setRenderState(D3DRS_STENCILFUNC, c.func);
            device->setRenderState(D3DRS_STENCILREF, c.ref);
            device->setRenderState(D3DRS_STENCILMASK, c.mask);
            t.quad(0, 0, 5, 1, kWhite);
            EXPECT_EQ(coverage(t.readTarget(), 5, kWhite), c.drawn)
                << c.name << (sprites ? " (sprite path)" : "");
        }
    }
}

// A pixel takes one of three operations: fail when the stencil test rejects it, depth fail when
// only the depth test does, and pass otherwise. The last two cases give the operation under test
// to one outcome and zero to the others, so a wrongly chosen outcome shows up as zeros.
TEST(D3DRasterTest, StencilOperationsFollowTheOutcomeWithinTheWriteMask) {
    struct Case {
        const char* name;
        uint32_t func;
        bool depthFails;
        uint32_t fail;
        uint32_t depthFail;
        uint32_t pass;
        uint32_t writeMask;
        std::vector<uint32_t> values;
    };
    const uint32_t keep = D3DSTENCILOP_KEEP;
    // The start is 1, 2, 2, 1, 0 and the reference is 3. Counting down from 0 stays at 0 when
    // saturated and goes to 255 when wrapping, and inverting 1 gives 254. With write mask 1 only
    // the lowest bit comes from the reference: 2 becomes 3, 0 becomes 1, and 1 stays 1.
    const Case cases[] = {
        {"kept", D3DCMP_ALWAYS, false, keep, keep, keep, 0xFF, {1, 2, 2, 1, 0}},
        {"zero", D3DCMP_ALWAYS, false, keep, keep, D3DSTENCILOP_ZERO, 0xFF, {0, 0, 0, 0, 0}},
        {"replaced by the reference",
         D3DCMP_ALWAYS,
         false,
         keep,
         keep,
         D3DSTENCILOP_REPLACE,
         0xFF,
         {3, 3, 3, 3, 3}},
        {"up, saturated", D3DCMP_ALWAYS, false, keep, keep, D3DSTENCILOP_INCRSAT, 0xFF, {2, 3, 3, 2, 1}},
        {"down, saturated", D3DCMP_ALWAYS, false, keep, keep, D3DSTENCILOP_DECRSAT, 0xFF, {0, 1, 1, 0, 0}},
        {"inverted", D3DCMP_ALWAYS, false, keep, keep, D3DSTENCILOP_INVERT, 0xFF, {254, 253, 253, 254, 255}},
        {"down, wrapping", D3DCMP_ALWAYS, false, keep, keep, D3DSTENCILOP_DECR, 0xFF, {0, 1, 1, 0, 255}},
        {"replaced in the low bit only",
         D3DCMP_ALWAYS,
         false,
         keep,
         keep,
         D3DSTENCILOP_REPLACE,
         1,
         {1, 3, 3, 1, 1}},
        {"the test fails",
         D3DCMP_NEVER,
         false,
         D3DSTENCILOP_INCR,
         D3DSTENCILOP_ZERO,
         D3DSTENCILOP_ZERO,
         0xFF,
         {2, 3, 3, 2, 1}},
        {"the depth test fails",
         D3DCMP_ALWAYS,
         true,
         D3DSTENCILOP_ZERO,
         D3DSTENCILOP_INCR,
         D3DSTENCILOP_ZERO,
         0xFF,
         {2, 3, 3, 2, 1}},
    };
    for (bool sprites : {true, false}) {
        for (const Case& c : cases) {
            CD3DTestDevice t(5, 1);
            t.core().getRasterizer().setSpritePathEnabled(sprites);
            countTwoQuads(t);
            IDirect3DDevice9* device = t.device();
            device->setRenderState(D3DRS_STENCILFUNC, c.func);
            device->setRenderState(D3DRS_STENCILREF, 3);
            device->setRenderState(D3DRS_STENCILFAIL, c.fail);
            device->setRenderState(D3DRS_STENCILZFAIL, c.depthFail);
            device->setRenderState(D3DRS_STENCILPASS, c.pass);
            device->setRenderState(D3DRS_STENCILWRITEMASK, c.writeMask);
            device->setRenderState(D3DRS_ZENABLE, c.depthFails ? 1 : 0);
            // This function lets nothing pass, but it counts only while the depth test is enabled
            // in the line above. One line thus serves both kinds of case.
            device->setRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
            t.quad(0, 0, 5, 1, kWhite);
            // The depth function is still "never", so the probe quads would all be rejected if the
            // depth test stayed on.
            device->setRenderState(D3DRS_ZENABLE, 0);
            device->setRenderState(D3DRS_STENCILWRITEMASK, 0xFF);
            EXPECT_EQ(probeStencil(t), c.values) << c.name << (sprites ? " (sprite path)" : "");
        }
    }
}

TEST(D3DRasterTest, ScissorViewportAndColourMaskLimitWrites) {
    CD3DTestDevice t(8, 4);
    t.clear(kBlack);
    // Right and bottom are exclusive: columns 2 to 4 and rows 1 and 2 remain.
    const SRect scissor = {2, 1, 5, 3};
    t.device()->setScissorRect(&scissor);
    t.device()->setRenderState(D3DRS_SCISSORTESTENABLE, 1);
    t.quad(0, 0, 8, 4, kWhite);
    t.device()->setRenderState(D3DRS_SCISSORTESTENABLE, 0);
    EXPECT_EQ("........\n"
              "..###...\n"
              "..###...\n"
              "........\n",
              coverage(t.readTarget(), 8, kWhite));

    t.clear(0xFF102030u);
    // Only red and blue may be written. The green 0x20 and the alpha 0xFF of the clear survive
    // next to the quad's AA and CC, which gives 0xFFAA20CC.
    t.device()->setRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE);
    t.quad(0, 0, 8, 4, 0xFFAABBCCu);
    EXPECT_EQ(0xFFAA20CCu, t.readTarget()[0]);
    // Opens all four channels again for the draws that follow on the same device.
    t.device()->setRenderState(D3DRS_COLORWRITEENABLE, 0xF);

    t.clear(kBlack);
    SViewport viewport;
    viewport.x = 6;
    viewport.y = 0;
    viewport.width = 2;
    viewport.height = 2;
    // The quad's vertices are already in screen coordinates, so the viewport cuts it and does not
    // move or scale it. Only the 2 x 2 pixels at the upper right change.
    t.device()->setViewport(&viewport);
    t.quad(0, 0, 8, 4, kWhite);
    EXPECT_EQ("......##\n"
              "......##\n"
              "........\n"
              "........\n",
              coverage(t.readTarget(), 8, kWhite));
}

TEST(D3DRasterTest, LineLoopOutlinesARectangle) {
    CD3DTestDevice t(8, 6);
    t.clear(kBlack);
    // Corners on pixel centres 1..6 and 1..4; the strip closes on its first vertex.
    SScreenVertex loop[5];
    // These positions go to the device as they are, so whole numbers mean pixel centres here and
    // not the pixel edges that the quad helper takes.
    const float corners[5][2] = {{1, 1}, {6, 1}, {6, 4}, {1, 4}, {1, 1}};
    for (int i = 0; i < 5; ++i) {
        loop[i].x = corners[i][0];
        loop[i].y = corners[i][1];
    }
    // Five vertices make four segments. Each corner belongs to two of them and must be lit,
    // without a pixel sticking out beyond the rectangle.
    ASSERT_EQ(D3D_OK, t.device()->drawPrimitiveUp(D3DPT_LINESTRIP, 4, loop, sizeof(SScreenVertex)));
    EXPECT_EQ("........\n"
              ".######.\n"
              ".#....#.\n"
              ".#....#.\n"
              ".######.\n"
              "........\n",
              coverage(t.readTarget(), 8, kWhite));
}

TEST(D3DRasterTest, PointsCoverTheirPixel) {
    CD3DTestDevice t(4, 4);
    t.clear(kBlack);
    SScreenVertex points[2];
    points[0].x = 1.0f;
    points[0].y = 2.0f;
    // A point off the centre lights the pixel whose centre is nearest: (3.2, 0.1) is pixel (3, 0).
    points[1].x = 3.2f;
    points[1].y = 0.1f;
    ASSERT_EQ(D3D_OK, t.device()->drawPrimitiveUp(D3DPT_POINTLIST, 2, points, sizeof(SScreenVertex)));
    EXPECT_EQ("...#\n"
              "....\n"
              ".#..\n"
              "....\n",
              coverage(t.readTarget(), 4, kWhite));
}

TEST(D3DRasterTest, SixteenBitTargetsStoreTheirOwnLayout) {
    struct Case {
        const char* name;
        uint32_t format;
        uint32_t clearWord;
        uint32_t drawnWord;
    };
    // Cleared to opaque pure red, then a quad of half-transparent white, blending off.
    const Case cases[] = {
        {"R5G6B5", D3DFMT_R5G6B5, 0xF800, 0xFFFF},
        {"A1R5G5B5", D3DFMT_A1R5G5B5, 0xFC00, 0xFFFF},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, 0xFF00, 0x8FFF},
    };
    for (const Case& c : cases) {
        CD3DTestDevice t(4, 2);
        IDirect3DTexture9* target = nullptr;
        ASSERT_EQ(D3D_OK, t.device()->createTexture(4, 2, 1, D3DUSAGE_RENDERTARGET, c.format, D3DPOOL_DEFAULT,
                                                    &target, nullptr))
            << c.name;
        IDirect3DSurface9* surface = nullptr;
        target->getSurfaceLevel(0, &surface);
        ASSERT_EQ(D3D_OK, t.device()->setRenderTarget(0, surface)) << c.name;
        t.clear(0xFFFF0000u);
        t.quad(2, 0, 4, 2, 0x80FFFFFFu);
        // Reads the stored words instead of converted colours. Word 0 lies in the cleared half of
        // the row and word 3 in the half the quad covers.
        const std::vector<uint32_t> words = t.readTarget(true);
        EXPECT_EQ(c.clearWord, words[0]) << c.name;
        EXPECT_EQ(c.drawnWord, words[3]) << c.name;
        // The device gets its back buffer as target again before the texture is let go. The back
        // buffer and the surface level were each handed out with a reference, so both are released
        // as well as the texture.
        IDirect3DSurface9* backBuffer = nullptr;
        t.device()->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        t.device()->setRenderTarget(0, backBuffer);
        backBuffer->release();
        surface->release();
        target->release();
    }
}

// The square reaches from centre 0 to centre 8 and from -4 to 4, so the single row runs through
// its middle. Pixel 8 lies exactly on the right edge, which the top-left rule leaves out, and it
// stays black.
TEST(D3DRasterTest, GouraudInterpolatesAndFlatTakesTheFirstVertex) {
    CD3DTestDevice t(9, 1);
    t.clear(kBlack);
    // Black at the left pixel centre, red at the centre of pixel 8 (on the right edge, so not
    // drawn): each step adds 255 / 8.
    SScreenVertex a;
    a.x = 0.0f;
    a.y = -4.0f;
    a.color = 0xFF000000u;
    SScreenVertex b = a;
    b.x = 8.0f;
    b.color = 0xFFFF0000u;
    SScreenVertex c = a;
    c.y = 4.0f;
    SScreenVertex d = b;
    d.y = 4.0f;
    t.triangles({a, b, d, a, d, c});
    std::vector<uint32_t> pixels = t.readTarget();
    EXPECT_EQ(kBlack, pixels[8]);
    for (uint32_t x = 0; x < 8; ++x) {
        // Pixel 4 should be 127.5. One step either way is allowed, because the test does not
        // prescribe how the interpolation rounds.
        const double exact = 255.0 * x / 8.0;
        EXPECT_NEAR(exact, double((pixels[x] >> 16) & 0xFF), 1.0) << "pixel " << x;
    }
    t.device()->setRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // The red vertex b now leads both triangles. Flat shading takes the colour of a triangle's
    // first vertex, so the whole area turns red although a and c are black.
    t.triangles({b, a, c, b, c, d});
    pixels = t.readTarget();
    for (uint32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(0xFFFF0000u, pixels[x]) << "flat pixel " << x;
    }
}

// How a scene is drawn: raster workers, the sprite path on or off and its pixel loop.
struct SSceneDrawing {
    uint32_t threads = 1;
    bool sprites = true;
    EPixelPath path = PIXEL_PATH_SCALAR;
};

// A seeded mix of sprites (point and bilinear, tinted, mirrored, bordered, at fractional positions,
// at the texture's own scale and scaled, from textures with alpha, without it and of 24-bit
// texels, with the alpha and
// stencil tests, blended, unblended and blended by other factors) and free triangles with
// blending, drawn into a 97 x 61 target of the given format.
std::vector<uint32_t> drawScene(const SSceneDrawing& drawing, uint32_t seed, uint64_t* spriteCount = nullptr,
                                uint32_t format = D3DFMT_A8R8G8B8) {
    CD3DTestDevice t(97, 61, drawing.threads, format);
    t.core().getRasterizer().setSpritePathEnabled(drawing.sprites);
    // A loop the processor cannot run is refused. Without this check the scene might be drawn by
    // another loop and the comparison would mean nothing.
    EXPECT_TRUE(t.core().getRasterizer().setPixelPath(drawing.path));
    // One generator feeds the whole scene, so equal seeds give equal scenes only as long as the
    // number of values drawn does not depend on the way of drawing. New random choices must not
    // look at threads, path or sprites.
    std::mt19937 random(seed);
    std::vector<uint32_t> texels(16 * 16);
    for (uint32_t& texel : texels) {
        texel = random();
    }
    // Half the texels have one of the two alphas that the alpha test compares with; alpha 0 and
    // 255 take their own shortcuts in the scalar loop.
    for (size_t k = 1; k < texels.size(); k += 2) {
        // Of the odd texels, numbers 1, 5, 9 and so on get alpha 0x40, and 3, 7, 11 and so on get
        // 0x80. The comparison functions "equal" and "not equal" would hardly ever meet their
        // value among purely random alphas.
        texels[k] = (texels[k] & 0x00FFFFFFu) | (k % 4 == 1 ? 0x40000000u : 0x80000000u);
    }
    // Texels 3 and 20 are set after the loop so that the two extreme alphas, 0 and 255, are
    // certain to occur.
    texels[3] &= 0x00FFFFFFu;
    texels[20] |= 0xFF000000u;
    IDirect3DTexture9* texture = t.makeTexture(16, 16, texels);
    // The same texels are used in two formats without alpha, one with an unused byte and one
    // packed into three bytes. Differences between the textures then come from the format alone.
    IDirect3DTexture9* opaque = t.makeTexture(16, 16, texels, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* packed = t.makeTexture(16, 16, texels, D3DFMT_R8G8B8);
    t.useTexture(texture, D3DTEXF_LINEAR);
    // A border of its own alpha: textures without alpha do not make it opaque.
    t.device()->setSamplerState(0, D3DSAMP_BORDERCOLOR, 0x80C08040u);
    t.blend(true);
    t.clear(0xFF203040u);
    std::uniform_real_distribution<float> position(-10.0f, 100.0f);
    std::uniform_real_distribution<float> size(1.0f, 40.0f);
    std::uniform_real_distribution<float> coordinate(-0.5f, 1.5f);
    for (int i = 0; i < 90; ++i) {
        IDirect3DTexture9* const textures[] = {texture, texture, opaque, packed};
        // The texture changes after every second quad, and the one with alpha gets two of the four
        // places. Since i / 2, i % 3 and i % 7 run out of step, textures, filters and address
        // modes meet in changing combinations.
        t.device()->setTexture(0, textures[(i / 2) % 4]);
        t.device()->setSamplerState(0, D3DSAMP_MAGFILTER, i % 3 == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR);
        t.device()->setSamplerState(0, D3DSAMP_ADDRESSU,
                                    i % 2 == 0   ? D3DTADDRESS_WRAP
                                    : i % 7 == 3 ? D3DTADDRESS_BORDER
                                                 : D3DTADDRESS_MIRROR);
        // Every comparison, against an alpha that texels of the untinted point-sampled quad have.
        const bool alphaTest = i % 6 == 3;
        t.device()->setRenderState(D3DRS_ALPHATESTENABLE, alphaTest ? 1 : 0);
        // The tested quads are numbers 3, 9, 15 and so on up to 87, and i / 6 counts them from 0
        // to 14, so all eight comparison functions have their turn. These numbers are multiples of
        // 3 and therefore point sampled, which keeps the texel alphas exact.
        t.device()->setRenderState(D3DRS_ALPHAFUNC, D3DCMP_NEVER + uint32_t(i / 6) % 8);
        t.device()->setRenderState(D3DRS_ALPHAREF, 0x40u << (random() % 2));
        // A stencil test against what earlier quads counted up.
        t.device()->setRenderState(D3DRS_STENCILENABLE, i % 9 == 2 ? 1 : 0);
        // Quads 2, 11, 20 and so on up to 83 use the stencil test, and i / 9 takes them through
        // all eight functions. Those that pass add 1, so later ones meet differing values.
        t.device()->setRenderState(D3DRS_STENCILFUNC, D3DCMP_NEVER + uint32_t(i / 9) % 8);
        t.device()->setRenderState(D3DRS_STENCILREF, uint32_t(i % 3));
        t.device()->setRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
        if (i % 11 == 4) {
            t.blend(false);
        } else if (i % 13 == 5) {
            t.blend(true, D3DBLEND_ONE, D3DBLEND_ONE);
        } else {
            t.blend(true);
        }
        const float x = std::round(position(random) * 4) / 4;
        const float y = std::round(position(random) * 4) / 4;
        // Tinting would change the alpha that the alpha test is meant to meet, so those quads stay
        // white. The other tints have at least alpha 0x40 and do not vanish.
        const uint32_t color = (i % 4 == 0 || alphaTest) ? 0xFFFFFFFFu : (random() | 0x40000000u);
        if (i % 3 == 1) {
            // One texel per pixel, on texel centres or off them, inside the texture or across its edge.
            const float w = float(1 + random() % 24);
            const float h = float(1 + random() % 24);
            // Starts between texel -4 and 19 of a 16 texel texture, so many of these quads reach
            // over an edge and into the address mode. Odd numbers shift by 0.3 texel, off the
            // texel centres.
            const float u = float(int(random() % 24) - 4) / 16.0f + (i % 2 == 0 ? 0.0f : 0.3f / 16.0f);
            const float v = float(int(random() % 24) - 4) / 16.0f + (i % 5 < 2 ? 0.0f : 0.7f / 16.0f);
            // A width of w pixels spans w / 16 of the texture, which is exactly one texel for each
            // pixel.
            t.quad(x, y, x + w, y + h, color, u, v, u + w / 16.0f, v + h / 16.0f);
        } else {
            // C++ leaves open in which order these arguments draw their random values, so another
            // build may show another scene. The tests compare only scenes drawn by the same build,
            // never with stored pictures.
            t.quad(x, y, x + size(random), y + size(random), color, coordinate(random), coordinate(random),
                   coordinate(random), coordinate(random));
        }
        if (i % 5 == 0) {
            // The free triangles are drawn with plain blending and without either test. The next
            // round sets these states anew for its own quad.
            t.device()->setRenderState(D3DRS_ALPHATESTENABLE, 0);
            t.device()->setRenderState(D3DRS_STENCILENABLE, 0);
            t.blend(true);
            std::vector<SScreenVertex> tri(3);
            for (SScreenVertex& v : tri) {
                v.x = position(random);
                v.y = position(random);
                v.color = random();
                v.u = coordinate(random);
                v.v = coordinate(random);
            }
            t.triangles(tri);
        }
    }
    std::vector<uint32_t> pixels = t.readTarget();
    // Counted as the reading flushes the draws.
    if (spriteCount) {
        *spriteCount = t.core().getRasterizer().getSpriteCount();
    }
    packed->release();
    opaque->release();
    texture->release();
    return pixels;
}

// The reference is the scalar loop with one worker. The first combination repeats exactly that, so
// it also shows that drawing the same scene twice gives the same pixels.
TEST(D3DRasterTest, ThreadedResultEqualsSingleThreadedBitForBit) {
    const uint32_t seed = 77;
    const std::vector<uint32_t> single = drawScene({}, seed);
    for (const auto& [name, path] : pixelPaths()) {
        for (uint32_t threads : {1u, 2u, 3u, 7u, 16u}) {
            SSceneDrawing drawing;
            drawing.threads = threads;
            drawing.path = path;
            EXPECT_EQ(single, drawScene(drawing, seed))
                << name << ", " << threads << " threads, seed " << seed;
        }
    }
}

TEST(D3DRasterTest, SpritePathEqualsTrianglePathPixelForPixel) {
    // The sprite path blends into X targets on its own as well.
    const struct {
        const char* name;
        uint32_t format;
    } targets[] = {{"A8R8G8B8", D3DFMT_A8R8G8B8}, {"X8R8G8B8", D3DFMT_X8R8G8B8}};
    for (const auto& target : targets) {
        for (const auto& [name, path] : pixelPaths()) {
            for (uint32_t seed : {5u, 6u, 7u}) {
                SSceneDrawing drawing;
                drawing.path = path;
                uint64_t sprites = 0;
                const std::vector<uint32_t> fast = drawScene(drawing, seed, &sprites, target.format);
                // Makes sure the sprite path really took some of the quads. If it took none, both
                // pictures would come from the triangle path and agree for nothing.
                EXPECT_GT(sprites, 0u) << target.name << ", " << name << ", seed " << seed;
                drawing.sprites = false;
                const std::vector<uint32_t> general = drawScene(drawing, seed, nullptr, target.format);
                ASSERT_EQ(fast.size(), general.size());
                size_t differing = 0;
                for (size_t i = 0; i < fast.size(); ++i) {
                    // Differences are counted and reported once, since a single message for each
                    // of the 97 * 61 pixels would bury the result.
                    differing += fast[i] != general[i] ? 1 : 0;
                }
                EXPECT_EQ(0u, differing) << target.name << ", " << name << ", seed " << seed;
            }
        }
    }
}

TEST(D3DRasterTest, ScreenAlignedQuadsOfAnyTextureSizeReproduceTheirTexels) {
    // A quad at the texture's own size samples texel centres, bilinear or not, whether or not the
    // size is a power of two; the sprite path and the triangle path alike.
    const struct {
        const char* name;
        uint32_t width;
        // With sizes that are not powers of two, the step from texel to texel, such as 1 / 1366,
        // is not exact in floating point. An error growing along the row would push the sample off
        // the centre and mix in the neighbour, which the exact comparison notices.
        uint32_t height;
    } sizes[] = {{"16 x 4", 16, 4}, {"37 x 5", 37, 5}, {"683 x 3", 683, 3}, {"1366 x 2", 1366, 2}};
    for (const auto& size : sizes) {
        std::mt19937 random(size.width);
        std::vector<uint32_t> texels(size.width * size.height);
        for (uint32_t& texel : texels) {
            // Opaque texels, so the value read back must be the texel itself, whatever the
            // blending state.
            texel = random() | 0xFF000000u;
        }
        for (bool sprites : {true, false}) {
            // The target is larger than the texture and the quad starts at (2, 1), so its position
            // differs from the texel's index. The comparison below adds the same offset.
            CD3DTestDevice t(size.width + 3, size.height + 2);
            t.core().getRasterizer().setSpritePathEnabled(sprites);
            IDirect3DTexture9* texture = t.makeTexture(size.width, size.height, texels);
            t.useTexture(texture, D3DTEXF_LINEAR);
            t.clear(kBlack);
            t.quad(2, 1, float(size.width + 2), float(size.height + 1));
            const std::vector<uint32_t> pixels = t.readTarget();
            size_t wrong = 0;
            for (uint32_t y = 0; y < size.height; ++y) {
                for (uint32_t x = 0; x < size.width; ++x) {
                    wrong += pixels[(y + 1) * (size.width + 3) + x + 2] != texels[y * size.width + x] ? 1 : 0;
                }
            }
            EXPECT_EQ(0u, wrong) << size.name << (sprites ? ", sprite path" : ", triangle path");
            texture->release();
        }
    }
}

TEST(D3DRasterTest, ScaledBilinearSpritesEqualTheTrianglePath) {
    // Filtered along the columns once per texture row, then between rows: sprites shrunk, grown,
    // mirrored, off texel centres along one axis or both, of 24-bit texels and across the texture's
    // edge, taller than a band, against the triangle path's own bilinear filtering.
    struct SCase {
        const char* name;
        uint32_t format;
        float x0, y0, x1, y1; // pixels
        float u0, v0, u1, v1; // texture coordinates of a 64 x 64 texture
        uint32_t diffuse;
        uint32_t address;
    };
    // The size of one texel, so that the cases can give their texture coordinates in texels.
    const float t = 1.0f / 64.0f;
    // The scale follows from pixels and texels: 48 pixels over 64 texels is 0.75, and 150 pixels
    // over texels 10 to 60 is 3. Quads with 60 pixels for 60 texels keep the scale of one, and
    // their offset of 0.3 or 0.6 texel alone calls for filtering. A swapped coordinate pair
    // mirrors.
    const SCase cases[] = {
        {"shrunk to 0.75", D3DFMT_A8R8G8B8, 3.25f, 5.5f, 51.25f, 53.5f, 0, 0, 1, 1, kWhite,
         D3DTADDRESS_CLAMP},
        {"shrunk to 0.3, tinted", D3DFMT_A8R8G8B8, 7, 2, 26.2f, 21.2f, 0, 0, 1, 1, 0xC0FFA080u,
         D3DTADDRESS_CLAMP},
        {"grown to 1.5", D3DFMT_A8R8G8B8, 2.5f, 1.75f, 98.5f, 97.75f, 0, 0, 1, 1, kWhite, D3DTADDRESS_CLAMP},
        {"grown to 3, part of the texture", D3DFMT_A8R8G8B8, 0, 0, 150, 111, 10 * t, 20 * t, 60 * t, 57 * t,
         0x80FFFFFFu, D3DTADDRESS_CLAMP},
        {"mirrored both ways", D3DFMT_A8R8G8B8, 11.5f, 4, 90.5f, 100, 1, 1, 0, 0, kWhite, D3DTADDRESS_CLAMP},
        {"one texel a pixel, off centres both ways", D3DFMT_A8R8G8B8, 4, 3, 64, 100, 0.3f * t, 0.6f * t,
         60.3f * t, 97.6f * t, kWhite, D3DTADDRESS_WRAP},
        {"one texel a pixel, rows off centres", D3DFMT_A8R8G8B8, 4, 3, 64, 63, 0, 0.6f * t, 60 * t, 60.6f * t,
         0xFF80FF40u, D3DTADDRESS_CLAMP},
        {"columns grown, rows on centres", D3DFMT_A8R8G8B8, 4, 3, 124, 63, 0, 0, 1, 60 * t, kWhite,
         D3DTADDRESS_CLAMP},
        {"one texel a pixel, rows mirrored", D3DFMT_A8R8G8B8, 4, 3, 64, 63, 0.3f * t, 60 * t, 60.3f * t, 0,
         0xFF80FF40u, D3DTADDRESS_CLAMP},
        {"shrunk to a half", D3DFMT_A8R8G8B8, 10, 7, 42, 39, 0, 0, 1, 1, kWhite, D3DTADDRESS_CLAMP},
        {"24-bit texels grown", D3DFMT_R8G8B8, 1.5f, 2.5f, 120, 90, 0, 0, 1, 1, kWhite, D3DTADDRESS_CLAMP},
        {"across the edge, wrapped", D3DFMT_A8R8G8B8, 5, 5, 125, 105, -0.4f, -0.3f, 1.2f, 1.1f, kWhite,
         D3DTADDRESS_WRAP},
        {"across the edge, mirrored", D3DFMT_X8R8G8B8, 5, 5, 125, 105, -0.4f, 0.3f, 1.2f, 1.6f, kWhite,
         D3DTADDRESS_MIRROR},
    };
    std::mt19937 random(321);
    std::vector<uint32_t> texels(64 * 64);
    for (uint32_t& texel : texels) {
        texel = random();
    }
    for (const SCase& c : cases) {
        // Draws a case on its own device, so that nothing carries over between the ways of
        // drawing. The sprite count is taken after the read, because the quad may not have been
        // drawn before.
        const auto draw = [&](bool sprites, EPixelPath path, uint32_t threads) {
            CD3DTestDevice d(160, 120, threads);
            d.core().getRasterizer().setSpritePathEnabled(sprites);
            EXPECT_TRUE(d.core().getRasterizer().setPixelPath(path));
            IDirect3DTexture9* texture = d.makeTexture(64, 64, texels, c.format);
            d.useTexture(texture, D3DTEXF_LINEAR);
            d.device()->setSamplerState(0, D3DSAMP_ADDRESSU, c.address);
            d.device()->setSamplerState(0, D3DSAMP_ADDRESSV, c.address);
            d.blend(true);
            d.clear(0xFF203040u);
            d.quad(c.x0, c.y0, c.x1, c.y1, c.diffuse, c.u0, c.v0, c.u1, c.v1);
            std::vector<uint32_t> pixels = d.readTarget();
            const uint64_t drawn = d.core().getRasterizer().getSpriteCount();
            texture->release();
            // Exactly one sprite with the path on and none with it off. This proves that the case
            // reached the code it is meant for and did not fall back to the triangles.
            EXPECT_EQ(sprites ? 1u : 0u, drawn) << c.name;
            return pixels;
        };
        // One reference for all comparisons of the case: the triangle path with the scalar loop
        // and a single worker.
        const std::vector<uint32_t> general = draw(false, PIXEL_PATH_SCALAR, 1);
        for (const auto& [name, path] : pixelPaths()) {
            for (uint32_t threads : {1u, 3u}) {
                const std::vector<uint32_t> fast = draw(true, path, threads);
                size_t differing = 0;
                for (size_t i = 0; i < fast.size(); ++i) {
                    differing += fast[i] != general[i] ? 1 : 0;
                }
                EXPECT_EQ(0u, differing) << c.name << ", " << name << ", " << threads << " threads";
            }
        }
    }
}

// A vertex the device transforms: position, colour, one pair of coordinates.
struct SWorldVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

TEST(D3DRasterTest, DrawsSetUpAtFlushKeepTheirOrderStatesAndVertices) {
    // Flushed after every call, each draw is set up on its own; batched, every draw waits for one
    // flush and is set up there from copies of its vertices and indices, cut into chunks. Draw
    // after draw the states, transforms, clip planes, texture transforms and scissor change,
    // clears come between, the caller's vertex and index memory is scribbled over once a call
    // returns, and lists of many quads are cut: the pixels must be the same.
    std::vector<uint32_t> texels(32 * 32);
    std::mt19937 texelRandom(4);
    for (uint32_t& texel : texels) {
        texel = texelRandom() | 0x30000000u;
    }
    // Draws the same sequence of steps either with a flush after each call or in one batch. The
    // two runs draw the same random numbers, because flushing uses none; that has to remain so for
    // them to be comparable.
    const auto drawAll = [&](bool flushEach, uint32_t threads, bool sprites) {
        CD3DTestDevice t(120, 90, threads);
        t.core().getRasterizer().setSpritePathEnabled(sprites);
        IDirect3DDevice9* d = t.device();
        IDirect3DTexture9* textures[2] = {t.makeTexture(32, 32, texels),
                                          t.makeTexture(32, 32, texels, D3DFMT_X8R8G8B8)};
        t.useTexture(textures[0], D3DTEXF_LINEAR);
        t.clear(0xFF102030u);
        d->setRenderState(D3DRS_ZENABLE, 0);
        // Has to describe SWorldVertex exactly: three floats of position, the colour, one pair of
        // coordinates, 24 bytes in this order.
        d->setFvf(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        SMatrix projection;
        // Maps world units to pixels of the 120 x 90 target: x = 0 becomes -1 and x = 120 becomes
        // 1, while y runs downwards, from 1 at the top to -1 at 90.
        projection.m[0][0] = 2.0f / 120.0f;
        projection.m[1][1] = -2.0f / 90.0f;
        projection.m[3][0] = -1.0f;
        projection.m[3][1] = 1.0f;
        d->setTransform(D3DTS_PROJECTION, &projection);
        std::mt19937 random(99);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<SWorldVertex> vertices;
        std::vector<uint16_t> indices;
        auto vertex = [&](float x, float y, float u, float v, uint32_t color) {
            vertices.push_back({x, y, 0.5f, color, u, v});
        };
        for (int step = 0; step < 120; ++step) {
            // Each of the states changes in about every third step, alone or with others.
            auto changes = [&] { return random() % 3 == 0; };
            // Each question draws a fresh number, so the states change independently of each
            // other, and an unchanged one carries over from the step before.
            if (changes()) {
                d->setTexture(0, textures[random() % 2]);
            }
            if (changes()) {
                d->setSamplerState(0, D3DSAMP_MAGFILTER, random() % 3 == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR);
            }
            if (changes()) {
                t.blend(random() % 5 != 0);
            }
            if (changes()) {
                d->setRenderState(D3DRS_CULLMODE, random() % 4 == 0 ? D3DCULL_CW : D3DCULL_NONE);
            }
            if (changes()) {
                SMatrix world;
                world.m[0][0] = world.m[1][1] = 0.75f + unit(random);
                world.m[3][0] = unit(random) * 20.0f - 10.0f;
                world.m[3][1] = unit(random) * 20.0f - 10.0f;
                d->setTransform(D3DTS_WORLD, &world);
            }
            if (changes()) {
                // Keeps the points with x + 0.2 * y of at least the random distance, up to 40.
                // When enabled, the plane cuts a slanted strip off the left side.
                const float plane[4] = {1.0f, 0.2f, 0.0f, -unit(random) * 40.0f};
                d->setClipPlane(0, plane);
            }
            if (changes()) {
                d->setRenderState(D3DRS_CLIPPLANEENABLE, random() % 2);
            }
            if (changes()) {
                SMatrix shift;
                // Pairs of texture coordinates are extended by a 1 in third place, so a shift of u
                // stands in the third row of the matrix. It takes effect only while the stage flag
                // below asks for two transformed coordinates.
                shift.m[2][0] = unit(random) * 0.5f;
                d->setTransform(D3DTS_TEXTURE0, &shift);
            }
            if (changes()) {
                d->setTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS,
                                        random() % 2 == 0 ? D3DTTFF_COUNT2 : D3DTTFF_DISABLE);
            }
            if (changes()) {
                const SRect cut = {int32_t(random() % 30), int32_t(random() % 30), 90, 80};
                d->setScissorRect(&cut);
                d->setRenderState(D3DRS_SCISSORTESTENABLE, random() % 2);
            }
            vertices.clear();
            indices.clear();
            // Kinds 0 to 2 are indexed lists of quads, 3 to 6 the other primitive types, and 7 is
            // a clear between the draws.
            const uint32_t kind = random() % 8;
            const uint32_t color = random() | 0x80000000u;
            TResult result = D3D_OK;
            if (kind <= 2) {
                // Quads in a list through 16-bit indices that start past a few vertices.
                const uint32_t quads = 1 + random() % (kind == 0 ? 300 : 6);
                const uint16_t first = uint16_t(random() % 3);
                // Up to two unused vertices stand in front, so the lowest index is not 0 and the
                // draw has to respect the first vertex it is told about.
                vertices.resize(first);
                for (uint32_t q = 0; q < quads; ++q) {
                    const float x = unit(random) * 130.0f - 10.0f;
                    const float y = unit(random) * 100.0f - 10.0f;
                    const float w = 2.0f + std::round(unit(random) * 30.0f);
                    const float h = 2.0f + std::round(unit(random) * 30.0f);
                    const float u = std::round(unit(random) * 16.0f) / 32.0f;
                    const uint16_t base = uint16_t(vertices.size());
                    vertex(x, y, u, 0.0f, color);
                    vertex(x + w, y, u + w / 32.0f, 0.0f, color);
                    vertex(x + w, y + h, u + w / 32.0f, h / 32.0f, color);
                    vertex(x, y + h, u, h / 32.0f, color);
                    indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                                   uint16_t(base + 2), uint16_t(base + 3)});
                }
                result = d->drawIndexedPrimitiveUp(
                    D3DPT_TRIANGLELIST, first, uint32_t(vertices.size()) - first, 2 * quads, indices.data(),
                    D3DFMT_INDEX16, vertices.data(), sizeof(SWorldVertex));
            } else if (kind == 7) {
                const SRect area = {int32_t(random() % 60), int32_t(random() % 40),
                                    60 + int32_t(random() % 60), 40 + int32_t(random() % 50)};
                result = d->clear(1, &area, D3DCLEAR_TARGET, random(), 1.0f, 0);
            } else {
                const uint32_t count = 3 + random() % 150;
                // Strips and fans need two vertices more than they have triangles. The other types
                // take their number of primitives from the same count + 2 vertices: half as many
                // lines, one fewer for a line strip, one point for each.
                for (uint32_t i = 0; i < count + 2; ++i) {
                    vertex(unit(random) * 120.0f, unit(random) * 90.0f, unit(random), unit(random),
                           random() | 0x40000000u);
                }
                const uint32_t types[] = {D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN, D3DPT_LINELIST,
                                          D3DPT_LINESTRIP, D3DPT_POINTLIST};
                // Kinds 3, 4 and 5 pick strip, fan and line list; kind 6 chooses between line
                // strip and points.
                const uint32_t type = types[kind - 3 + (kind == 6 ? random() % 2 : 0)];
                const uint32_t primitives = type == D3DPT_LINELIST    ? (count + 2) / 2
                                            : type == D3DPT_POINTLIST ? count + 2
                                            : type == D3DPT_LINESTRIP ? count + 1
                                                                      : count;
                result = d->drawPrimitiveUp(type, primitives, vertices.data(), sizeof(SWorldVertex));
            }
            EXPECT_EQ(D3D_OK, result) << "step " << step;
            // What the caller does with its memory once a call returned is none of the draw's business.
            for (SWorldVertex& v : vertices) {
                // A waiting draw that still pointed at the caller's vertices or indices would use
                // this nonsense when it is set up. The flushed run is already finished with them
                // by then or has its own copies, so the pictures would differ.
                v = {unit(random) * 1000.0f, -unit(random) * 1000.0f, 0.3f, uint32_t(random()), 5.0f, -5.0f};
            }
            for (uint16_t& index : indices) {
                index = uint16_t(random());
            }
            if (flushEach) {
                t.core().flush();
            }
        }
        std::vector<uint32_t> pixels = t.readTarget();
        textures[0]->release();
        textures[1]->release();
        return pixels;
    };
    for (bool sprites : {true, false}) {
        // The reference is flushed after each step with one worker, for each drawing path
        // separately. Only the batching and the number of workers differ from the runs it is
        // compared with.
        const std::vector<uint32_t> reference = drawAll(true, 1, sprites);
        for (uint32_t threads : {1u, 4u}) {
            const std::vector<uint32_t> batched = drawAll(false, threads, sprites);
            size_t differing = 0;
            for (size_t i = 0; i < reference.size(); ++i) {
                differing += reference[i] != batched[i] ? 1 : 0;
            }
            EXPECT_EQ(0u, differing) << (sprites ? "sprite path, " : "triangle path, ") << threads
                                     << " threads";
        }
    }
}

// Draws scene on a 61 x 37 X8R8G8B8 target without depth testing, through the sprite path or
// without it, with the given pixel loop; the target's pixels.
std::vector<uint32_t> drawWith(bool sprites, EPixelPath path,
                               const std::function<void(CD3DTestDevice&)>& scene, uint32_t threads = 1) {
    // The depth test is switched off below, so only the order of draws and their blending decide
    // the pixels. The size of 61 x 37 is what the full backdrops of the scenes must cover.
    CD3DTestDevice t(61, 37, threads, D3DFMT_X8R8G8B8);
    t.core().getRasterizer().setSpritePathEnabled(sprites);
    EXPECT_TRUE(t.core().getRasterizer().setPixelPath(path));
    t.device()->setRenderState(D3DRS_ZENABLE, 0);
    scene(t);
    return t.readTarget();
}

// Texels of one colour and one alpha, some of them of another alpha where odd is set.
std::vector<uint32_t> flatTexels(uint32_t count, uint32_t color, bool odd) {
    std::vector<uint32_t> texels(count, color);
    if (odd) {
        // One texel in the middle is enough to make the whole texture no longer opaque.
        texels[count / 2] = (color & 0x00FFFFFFu) | 0x80000000u;
    }
    return texels;
}

TEST(D3DRasterTest, ClearsThatOpaqueSpritesHideAndSpritesThatBlendNothingLeaveTheSamePixels) {
    // Each scene clears and draws a backdrop over part or all of the target, then a sprite; the
    // sprite path skips what nothing shows (a hidden clear, a sprite of alpha 0), the triangle
    // path draws everything, and the pixels must agree.
    struct SCase {
        const char* name;
        uint32_t backdrop; // the backdrop's texel colour
        bool oddTexel;     // one texel of alpha 128 in it
        uint32_t diffuse;  // the backdrop's vertex colour
        bool blend;
        float left, top, right, bottom; // the backdrop's pixels
        bool scissor;                   // a scissor rectangle cutting the backdrop
        uint32_t overlay;               // the later sprite's texel colour (alpha 0: blends nothing)
        uint32_t overlayDiffuse;
        bool relock; // the backdrop's texture rewritten with the odd texel after a draw
    };
    // A clear may be skipped only if the backdrop covers the whole target and lets nothing shine
    // through. One translucent texel, vertex alpha 254, a missing column or row or a scissor each
    // break that, while translucent texels drawn without blending still hide everything. In the
    // last two cases it is the later sprite that blends nothing, by its texels or by its vertex
    // colour.
    const SCase cases[] = {
        {"opaque backdrop over all", 0xFF336699u, false, 0xFFFFFFFFu, true, 0, 0, 61, 37, false, 0xC0FF0000u,
         0xFFFFFFFFu, false},
        {"opaque backdrop, tinted", 0xFF336699u, false, 0xFF80C0FFu, true, 0, 0, 61, 37, false, 0xC0FF0000u,
         0xFFFFFFFFu, false},
        {"backdrop with a translucent texel", 0xFF336699u, true, 0xFFFFFFFFu, true, 0, 0, 61, 37, false,
         0xC0FF0000u, 0xFFFFFFFFu, false},
        {"backdrop of vertex alpha 254", 0xFF336699u, false, 0xFEFFFFFFu, true, 0, 0, 61, 37, false,
         0xC0FF0000u, 0xFFFFFFFFu, false},
        {"translucent backdrop unblended", 0x40336699u, false, 0xFFFFFFFFu, false, 0, 0, 61, 37, false,
         0xC0FF0000u, 0xFFFFFFFFu, false},
        {"backdrop short of the right edge", 0xFF336699u, false, 0xFFFFFFFFu, true, 0, 0, 60, 37, false,
         0xC0FF0000u, 0xFFFFFFFFu, false},
        {"backdrop short of the bottom", 0xFF336699u, false, 0xFFFFFFFFu, true, 0, 0, 61, 30, false,
         0xC0FF0000u, 0xFFFFFFFFu, false},
        {"backdrop under a scissor", 0xFF336699u, false, 0xFFFFFFFFu, true, 0, 0, 61, 37, true, 0xC0FF0000u,
         0xFFFFFFFFu, false},
        {"backdrop rewritten after a draw", 0xFF336699u, false, 0xFFFFFFFFu, true, 0, 0, 61, 37, false,
         0xC0FF0000u, 0xFFFFFFFFu, true},
        {"sprite of clear texels", 0xFF336699u, false, 0xFFFFFFFFu, true, 0, 0, 40, 37, false, 0x00FF0000u,
         0xFFFFFFFFu, false},
        {"sprite of vertex alpha 0", 0xFF336699u, false, 0xFFFFFFFFu, true, 0, 0, 40, 37, false, 0xC0FF0000u,
         0x00FFFFFFu, false},
    };
    for (const SCase& c : cases) {
        const auto scene = [&](CD3DTestDevice& t) {
            IDirect3DTexture9* backdrop = t.makeTexture(16, 16, flatTexels(256, c.backdrop, c.oddTexel));
            IDirect3DTexture9* overlay = t.makeTexture(8, 8, std::vector<uint32_t>(64, c.overlay));
            if (c.relock) {
                // Drawn opaque once, then given a translucent texel: the next frame must see it.
                t.useTexture(backdrop, D3DTEXF_LINEAR);
                t.blend(true);
                t.quad(0, 0, 61, 37, c.diffuse);
                // Reading draws the quad now, with the texture still opaque. The change below then
                // meets a texture that has already been used.
                t.readTarget();
                SLockedRect locked;
                backdrop->lockRect(0, &locked, nullptr, 0);
                const uint32_t translucent = (c.backdrop & 0x00FFFFFFu) | 0x20000000u;
                // Row 5, byte 20, is the sixth texel of the row at four bytes each. Its alpha
                // falls to 0x20, so from here on the clear shows through the backdrop.
                std::memcpy(static_cast<uint8_t*>(locked.bits) + 5 * size_t(locked.pitch) + 20, &translucent,
                            4);
                backdrop->unlockRect(0);
            }
            if (c.scissor) {
                // The scissor is already in force when the clear below is issued, so clear and
                // backdrop are both given under it. It is switched off again before the later
                // sprite.
                const SRect cut = {3, 2, 50, 30};
                t.device()->setScissorRect(&cut);
                t.device()->setRenderState(D3DRS_SCISSORTESTENABLE, 1);
            }
            t.device()->clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
            // Binding the texture or setting the blending again might by itself refresh what is
            // remembered about the texture. Leaving all states alone means that the rewriting
            // alone has to do it.
            if (!c.relock) {
                // The rewritten texture stays bound with every state as it was.
                t.useTexture(backdrop, D3DTEXF_LINEAR);
                t.blend(c.blend);
            }
            t.quad(c.left, c.top, c.right, c.bottom, c.diffuse, 0.0f, 0.0f, 1.0f, 1.0f);
            t.device()->setRenderState(D3DRS_SCISSORTESTENABLE, 0);
            t.useTexture(overlay, D3DTEXF_LINEAR);
            t.blend(true);
            t.quad(10, 5, 30.5f, 25.5f, c.overlayDiffuse);
            // The textures are released before drawWith reads the target, so draws still waiting
            // must not depend on the references held here.
            overlay->release();
            backdrop->release();
        };
        for (const auto& [name, path] : pixelPaths()) {
            // The reference is the triangle path with the same pixel loop. It is drawn with one
            // worker also for the second comparison, where the sprite path has five.
            EXPECT_EQ(drawWith(false, path, scene), drawWith(true, path, scene)) << c.name << ", " << name;
            EXPECT_EQ(drawWith(false, path, scene), drawWith(true, path, scene, 5))
                << c.name << ", " << name << ", 5 threads";
        }
    }
}

TEST(D3DRasterTest, ASpriteOfAlphaZeroStillWritesDepth) {
    // Blending nothing in, it passes the depth test and writes its depth: a later quad behind it
    // is hidden.
    CD3DTestDevice t(8, 8);
    IDirect3DTexture9* clear = t.makeTexture(4, 4, std::vector<uint32_t>(16, 0x00FFFFFFu));
    t.clear(kBlack);
    t.device()->setRenderState(D3DRS_ZENABLE, 1);
    t.device()->setRenderState(D3DRS_ZWRITEENABLE, 1);
    t.useTexture(clear, D3DTEXF_POINT);
    t.blend(true);
    t.quad(0, 0, 8, 8, kWhite, 0, 0, 1, 1, 0.25f);
    // Without a texture the next quad has its vertex colour alone, and with blending off it would
    // replace what is there.
    t.device()->setTexture(0, nullptr);
    t.blend(false);
    t.quad(0, 0, 8, 8, 0xFFFF0000u, 0, 0, 1, 1, 0.5f);
    // Pixel 27 is row 3, column 3, inside both quads. The red quad at 0.5 must fail against the
    // 0.25 of the invisible sprite; had the sprite been skipped altogether, red would show here.
    EXPECT_EQ(kBlack, t.readTarget()[27]);
    clear->release();
}

TEST(D3DRasterTest, DepthClearsRewriteTheirBitsOfEveryFormatAndKeepTheRest) {
    // Each word as (before & keep) | set, z 0 or 1 and stencil 0xA5.
    const struct {
        const char* name;
        uint32_t format;
        uint32_t flags;
        float z;
        uint32_t keep;
        uint32_t set;
    } cases[] = {
        {"D16 depth", D3DFMT_D16, D3DCLEAR_ZBUFFER, 1.0f, 0, 0xFFFF},
        {"D16 stencil", D3DFMT_D16, D3DCLEAR_STENCIL, 1.0f, 0xFFFF, 0},
        {"D15S1 depth", D3DFMT_D15S1, D3DCLEAR_ZBUFFER, 0.0f, 0x0001, 0},
        {"D15S1 stencil", D3DFMT_D15S1, D3DCLEAR_STENCIL, 0.0f, 0xFFFE, 0x0001},
        {"D15S1 both", D3DFMT_D15S1, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 1.0f, 0, 0xFFFF},
        {"D24S8 depth", D3DFMT_D24S8, D3DCLEAR_ZBUFFER, 0.0f, 0xFF, 0},
        {"D24S8 stencil", D3DFMT_D24S8, D3DCLEAR_STENCIL, 0.0f, 0xFFFFFF00u, 0xA5},
        {"D24S8 both", D3DFMT_D24S8, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 1.0f, 0, 0xFFFFFFA5u},
        {"D24X8 depth", D3DFMT_D24X8, D3DCLEAR_ZBUFFER, 1.0f, 0xFF, 0xFFFFFF00u},
        {"D24X4S4 stencil", D3DFMT_D24X4S4, D3DCLEAR_STENCIL, 0.0f, 0xFFFFFF00u, 0x05},
        {"D24X4S4 both", D3DFMT_D24X4S4, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0.0f, 0, 0x05},
        {"D32 depth", D3DFMT_D32, D3DCLEAR_ZBUFFER, 1.0f, 0, 0xFFFFFFFFu},
        {"D32 depth 0", D3DFMT_D32, D3DCLEAR_ZBUFFER, 0.0f, 0, 0},
    };
    constexpr int32_t kWidth = 13;
    constexpr int32_t kHeight = 9;
    for (const auto& c : cases) {
        const uint32_t bytes = getFormatBytes(c.format);
        std::vector<uint8_t> colorBits(kWidth * kHeight * 4);
        std::vector<uint8_t> depthBits(kWidth * kHeight * bytes);
        std::mt19937 random(3);
        for (uint8_t& b : depthBits) {
            // Random contents make a wrongly cleared or wrongly kept bit visible, which a buffer
            // of zeros would hide.
            b = uint8_t(random());
        }
        const std::vector<uint8_t> before = depthBits;
        // Uses the rasterizer without a device, since the words of the depth buffer themselves are
        // to be looked at. The buffers belong to the test and have to outlive the flush.
        CRasterizer rasterizer(2);
        rasterizer.setTargets({colorBits.data(), kWidth, kHeight, kWidth * 4, D3DFMT_A8R8G8B8},
                              {depthBits.data(), kWidth, kHeight, kWidth * int32_t(bytes), c.format});
        SRect rect;
        // The rectangle stays clear of all four borders, so a fill that runs over its edge changes
        // pixels the test looks at.
        rect.left = 2;
        rect.top = 1;
        rect.right = 11;
        rect.bottom = 8;
        rasterizer.clear(rect, c.flags, 0, c.z, 0xA5);
        rasterizer.flush();
        size_t wrong = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const size_t at = (size_t(y) * kWidth + size_t(x)) * bytes;
                // Both start at zero because two byte formats fill only the lower half of the
                // word.
                uint32_t old = 0;
                uint32_t now = 0;
                std::memcpy(&old, &before[at], bytes);
                std::memcpy(&now, &depthBits[at], bytes);
                const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                wrong += now != (inside ? (old & c.keep) | c.set : old) ? 1 : 0;
            }
        }
        EXPECT_EQ(0u, wrong) << c.name;
    }
}

TEST(D3DRasterTest, ClippingKeepsTrianglesReachingBeyondTheGuardBand) {
    CD3DTestDevice t(6, 4);
    t.clear(kBlack);
    // Far beyond the guard band: clipped, yet it still covers the whole target.
    SScreenVertex a;
    // The long side runs along x + y = 40000, far to the lower right of the 6 x 4 target, and the
    // other two sides lie at -50000. The target is entirely inside the triangle.
    a.x = -50000.0f;
    a.y = -50000.0f;
    SScreenVertex b = a;
    b.x = 90000.0f;
    SScreenVertex c = a;
    c.y = 90000.0f;
    t.triangles({a, b, c});
    EXPECT_EQ("######\n######\n######\n######\n", coverage(t.readTarget(), 6, kWhite));

    // Clipped and unclipped triangles of one draw, in order: the black one covers the white,
    // then a small white one covers the centre of pixel (1, 1) alone.
    SScreenVertex d = a;
    d.color = kBlack;
    SScreenVertex e = b;
    e.color = kBlack;
    SScreenVertex f = c;
    f.color = kBlack;
    SScreenVertex g;
    // The corners (0.6, 0.6), (2.2, 0.6) and (0.6, 2.2) leave a long side at x + y = 2.8. The
    // centre (1, 1) lies inside, while (2, 1) and (1, 2) with a sum of 3 lie outside.
    g.x = 0.6f;
    g.y = 0.6f;
    SScreenVertex h = g;
    h.x = 2.2f;
    SScreenVertex i = g;
    i.y = 2.2f;
    // The first two triangles need clipping and the third does not. If the clipped ones were drawn
    // after the others, black would cover the small triangle.
    t.triangles({a, b, c, d, e, f, g, h, i});
    EXPECT_EQ("......\n.#....\n......\n......\n", coverage(t.readTarget(), 6, kWhite));
}

TEST(D3DRasterTest, WordFillsAndCopiesTouchExactlyTheirWords) {
    // Every start within two of the widest vectors and every count up to a few of their steps,
    // between guard words that must stay.
    constexpr uint32_t kGuard = 0xDEADBEEFu;
    std::vector<uint32_t> source(200);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = uint32_t(i * 0x01020304u);
    }
    for (size_t start = 0; start < 16; ++start) {
        // Count 0 belongs to the range and must leave all words as they were.
        for (size_t count = 0; count < 80; ++count) {
            // There are as many guard words in front as the start says and 16 behind, so writing
            // too early or too far hits a word that is checked.
            std::vector<uint32_t> filled(start + count + 16, kGuard);
            fillWords(filled.data() + start, count, 0x12345678u);
            std::vector<uint32_t> copied(start + count + 16, kGuard);
            // The source starts three words in, so source and destination are mostly aligned
            // differently. The copy also sets the bits of the last argument in every word, here
            // the alpha byte.
            copyWordsSetting(copied.data() + start, source.data() + 3, count, 0xFF000000u);
            size_t wrong = 0;
            for (size_t i = 0; i < filled.size(); ++i) {
                const bool inside = i >= start && i < start + count;
                wrong += filled[i] != (inside ? 0x12345678u : kGuard) ? 1 : 0;
                wrong += copied[i] != (inside ? source[i - start + 3] | 0xFF000000u : kGuard) ? 1 : 0;
            }
            EXPECT_EQ(0u, wrong) << "start " << start << ", count " << count;
        }
    }
}

} // namespace

TEST(D3DRasterTest, EachBandDrawsTheCommandsReachingItInDrawOrder) {
    // A tall target cut into many bands, and draws over many setup chunks: quads across many bands,
    // within one, over none (above, below or beside the target), with clears of whole rows and of
    // parts between them and opaque quads that hide the clears in some bands. Every pixel must
    // hold the last thing drawn over it, whatever the workers and whichever path draws.
    constexpr uint32_t kWidth = 24;
    constexpr uint32_t kHeight = 200;
    struct SDraw {
        bool clear;
        int32_t x0, y0, x1, y1;
        uint32_t color;
    };
    std::mt19937 random(31);
    std::vector<SDraw> draws;
    // The first clear covers the whole target, so each pixel has a defined colour whatever
    // follows.
    draws.push_back({true, 0, 0, int32_t(kWidth), int32_t(kHeight), 0xFF000000u});
    for (int i = 0; i < 90; ++i) {
        SDraw d;
        d.clear = i % 17 == 8;
        d.color = (random() & 0x00FFFFFFu) | 0xFF000000u;
        const int32_t tall[] = {1, 3, 9, 40, 120, 230};
        const int32_t h = tall[random() % 6];
        // Start rows run from -20 to 219. Tall pieces move up by half their height, 115 for a
        // height of 230, so that they cross many bands instead of hanging out at the bottom.
        d.y0 = int32_t(random() % (kHeight + 40)) - 20 - (h > 100 ? h / 2 : 0);
        d.y1 = d.y0 + h;
        // Clears with an even number span whole rows, the others only a part of them. Of the
        // quads, every seventh has the full width and can hide an earlier clear.
        const bool wide = d.clear ? i % 2 == 0 : i % 7 == 3;
        d.x0 = wide ? 0 : int32_t(random() % (kWidth + 8)) - 4;
        d.x1 = wide ? int32_t(kWidth) : d.x0 + 1 + int32_t(random() % 12);
        if (i % 13 == 6) {
            // Rows that no band holds.
            d.y0 = i % 2 ? -30 : int32_t(kHeight) + 5;
            d.y1 = d.y0 + 10;
        }
        draws.push_back(d);
    }
    // The expected picture comes from plain painting in order, with each rectangle cut to the
    // target. That suffices because all colours are opaque, blending and the depth test are off,
    // and the texture is white, so a quad shows exactly its vertex colour.
    std::vector<uint32_t> expected(kWidth * kHeight);
    for (const SDraw& d : draws) {
        for (int32_t y = std::max(d.y0, 0); y < std::min(d.y1, int32_t(kHeight)); ++y) {
            for (int32_t x = std::max(d.x0, 0); x < std::min(d.x1, int32_t(kWidth)); ++x) {
                expected[size_t(y) * kWidth + size_t(x)] = d.color;
            }
        }
    }
    for (bool sprites : {true, false}) {
        for (uint32_t threads : {1u, 3u, 7u, 16u}) {
            CD3DTestDevice t(kWidth, kHeight, threads);
            t.core().getRasterizer().setSpritePathEnabled(sprites);
            t.device()->setRenderState(D3DRS_ZENABLE, 0);
            IDirect3DTexture9* white = t.makeTexture(4, 4, std::vector<uint32_t>(16, kWhite));
            t.useTexture(white);
            t.blend(false);
            for (const SDraw& d : draws) {
                if (d.clear) {
                    const SRect rect = {d.x0, d.y0, d.x1, d.y1};
                    // These rectangles may reach beyond the target on any side, and the device has
                    // to cut them as the painting above does.
                    t.device()->clear(1, &rect, D3DCLEAR_TARGET, d.color, 1.0f, 0);
                } else {
                    t.quad(float(d.x0), float(d.y0), float(d.x1), float(d.y1), d.color);
                }
            }
            const std::vector<uint32_t> pixels = t.readTarget();
            white->release();
            ASSERT_EQ(expected.size(), pixels.size());
            size_t differing = 0;
            size_t first = 0;
            for (size_t i = 0; i < pixels.size(); ++i) {
                // The count goes up only for differing pixels, and it is still 0 just at the first
                // of them, whose index is kept. The message turns it into row and column, which
                // points to the band at fault.
                if (pixels[i] != expected[i] && differing++ == 0) {
                    first = i;
                }
            }
            EXPECT_EQ(0u, differing) << (sprites ? "sprite path" : "triangles") << ", " << threads
                                     << " threads, first at row " << first / kWidth << " column "
                                     << first % kWidth;
        }
    }
}
