/*
 * Draws through the Direct3D 9 driver into a small simulated screen and compares the result pixel
 * by pixel, or compares the list of device calls that a drawing step makes. Most tests share a
 * fixture: begin() clears the screen to a known grey, the test draws, and finish() presents the
 * frame and returns its pixels row by row. Quads go through the quad batcher, which holds them
 * until its end() and then issues the draw. Recorded calls serve where the picture cannot tell the
 * difference, such as how many draws were used or whether an empty request reached the device. The
 * shadow and screenshot tests create their own drivers because they need other parameters.
 */
#include "engine/video/DeviceTexture.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/Vertex.h"
#include "engine/video/backends/D3D9Driver.h"
#include "tests/support/D3D9DriverSetup.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::host::d3d;
using tov::core::CPoint2d;
using tov::core::CRect;
using tov::core::CVector2d;
using tov::test::CD3D9TestDriver;
using tov::test::CD3D9TestEnvironment;
using tov::test::CLogCapture;
using tov::test::colorsNear;
using tov::video::CColor;
using tov::video::CMaterial;

// The adapter profile, the driver parameters and the pixel index y * kSize + x all use this size,
// so they have to change together.
constexpr int32_t kSize = 64;
// The channels are 0x40, or 64, which is neither black nor full, so both darkening and adding show
// up against it.
constexpr uint32_t kBackground = 0xFF404040u;

class D3D9Drawing : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the driver
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(m_driver.get()); }
    // Runs before the members are destroyed, so the texture is released while its driver still
    // exists. Tests without a texture pass null here.
    void TearDown() override { releaseContent(m_texture); }

    void begin() { ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(kBackground))); }
    // Ends the frame and reads what it shows.
    std::vector<uint32_t> finish() {
        EXPECT_TRUE(m_driver->endFrame());
        std::vector<uint32_t> pixels = m_driver.screenshot();
        EXPECT_EQ(pixels.size(), size_t(kSize * kSize));
        // An EXPECT does not stop the test, and callers index up to the last pixel. A missing or
        // short screenshot is therefore padded with zeros to full size, which keeps the indexing
        // in range.
        pixels.resize(size_t(kSize * kSize));
        return pixels;
    }

    // A texture of width x height texels given row by row as 0xAARRGGBB, without mip maps.
    void makeTexture(int32_t width, int32_t height, const std::vector<uint32_t>& texels) {
        // The fixture holds one texture at a time, so the previous one is given up before the
        // pointer is overwritten.
        releaseContent(m_texture);
        m_texture = tov::test::createPixelTexture(m_driver.get(), width, height, texels);
    }

    // The texture pointer is copied at the moment of the call, so makeTexture has to come first
    // and must not be called again while the material is in use. Lighting is off so that the
    // vertex colours reach the screen unchanged.
    CMaterial makeMaterial(uint32_t type, bool textured) const {
        CMaterial material;
        material.materialType = type;
        material.lighting = false;
        material.layers[0].texture = textured ? m_texture : nullptr;
        return material;
    }

    // Declared before the driver for the sake of construction order: the adapter has to be in
    // place when the driver is created, and has to outlast it.
    CD3D9TestEnvironment m_environment{tov::test::makeD3D9TestProfile(kSize, kSize)};
    CD3D9TestDriver m_driver{tov::test::makeD3D9TestParams(kSize, kSize)};
    video::IDeviceTexture* m_texture = nullptr;
};

TEST_F(D3D9Drawing, APixelRectangleQuadCoversExactlyItsPixels) {
    // The right and bottom edges are exclusive. The first rectangle fills x 10 to 29 and y 20 to
    // 24, which is 100 pixels. The others are the whole screen, its last pixel alone, and one of
    // zero width that must leave no mark.
    const CRect<int32_t> rects[] = {CRect<int32_t>(10, 20, 30, 25), CRect<int32_t>(0, 0, 64, 64),
                                    CRect<int32_t>(63, 63, 64, 64), CRect<int32_t>(5, 5, 5, 9)};
    for (const CRect<int32_t>& r : rects) {
        SCOPED_TRACE(testing::Message() << r.x1 << "," << r.y1 << " - " << r.x2 << "," << r.y2);
        begin();
        video::IQuadBatcher* batcher = m_driver->getQuadBatcher();
        batcher->begin();
        // Direct3D 9 places pixel centres at whole coordinates, so the edges of such a quad fall
        // right on centres. A shift of half a pixel would add or lose a row or column, which the
        // comparison of every pixel shows.
        m_driver.addQuad(makeMaterial(video::MATERIAL_SOLID, false),
                         CRect<float>(float(r.x1), float(r.y1), float(r.x2), float(r.y2)), 0xFFFF0000u);
        batcher->end();
        const std::vector<uint32_t> pixels = finish();
        for (int32_t y = 0; y < kSize; ++y) {
            for (int32_t x = 0; x < kSize; ++x) {
                const bool inside = x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
                ASSERT_EQ(pixels[size_t(y * kSize + x)], inside ? 0xFFFF0000u : kBackground)
                    << "pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(D3D9Drawing, BilinearFilteringClampsAtTheEdges) {
    // Two texels are stretched over eight pixels below, so one texel spans four pixels and the
    // blend between them can be followed step by step.
    makeTexture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    const uint8_t wraps[] = {video::TEXTURE_WRAP_CLAMP, video::TEXTURE_WRAP_REPEAT};
    for (const uint8_t wrap : wraps) {
        SCOPED_TRACE(testing::Message() << "wrap " << int(wrap));
        CMaterial material = makeMaterial(video::MATERIAL_SOLID, true);
        material.layers[0].wrapMode = wrap;
        begin();
        video::IQuadBatcher* batcher = m_driver->getQuadBatcher();
        batcher->begin();
        // The quad is one pixel high at the top of the screen, so pixel i of the result is also
        // column i of the quad.
        m_driver.addQuad(material, CRect<float>(0, 0, 8, 1), 0xFFFFFFFFu);
        batcher->end();
        const std::vector<uint32_t> pixels = finish();
        // The grey of texel k of the black-white pair, clamped or repeated.
        auto texel = [&](int32_t k) {
            // The remainder of a negative number is negative or zero in C++, so 2 is added before
            // the second remainder. For k = -1 that gives (-1 + 2) % 2 = 1, the white texel, while
            // clamping gives 0, the black one.
            const int32_t index =
                wrap == video::TEXTURE_WRAP_CLAMP ? std::min(std::max(k, 0), 1) : ((k % 2) + 2) % 2;
            return index == 0 ? 0.0f : 255.0f;
        };
        for (int32_t i = 0; i < 8; ++i) {
            // Pixel i samples texel coordinate (i + 0.5) / 4 - 0.5, between two texel centres.
            const float t = (float(i) + 0.5f) / 4.0f - 0.5f;
            // The coordinate is negative for the first two pixels, and a plain cast would round it
            // towards zero. For i = 0, t is -0.375, so k is -1 and f is 0.625.
            const int32_t k = int32_t(std::floor(t));
            const float f = t - float(k);
            // At i = 0 clamping blends black with black and gives 0, while repeating gives 255 x
            // 0.375, rounded to 96. At i = 7, t is 1.375: clamping stays at 255 and repeating
            // gives 255 x 0.625, rounded to 159.
            const uint32_t level = uint32_t(std::lround(texel(k) * (1.0f - f) + texel(k + 1) * f));
            const uint32_t expected = 0xFF000000u | (level << 16) | (level << 8) | level;
            // The tolerance of 2 allows for rounding in the filter. The clamped end pixels are
            // compared exactly below, because there both blended texels are equal.
            EXPECT_TRUE(colorsNear(pixels[size_t(i)], expected, 2))
                << "pixel " << i << ": " << std::hex << pixels[size_t(i)] << " for " << expected;
        }
        if (wrap == video::TEXTURE_WRAP_CLAMP) {
            EXPECT_EQ(pixels[0], 0xFF000000u);
            EXPECT_EQ(pixels[7], 0xFFFFFFFFu);
        } else {
            EXPECT_NE(pixels[0], 0xFF000000u);
        }
    }
}

TEST_F(D3D9Drawing, SpritesBlendBySourceAlphaOrAdditively) {
    makeTexture(1, 1, {0x80FFFFFFu});
    struct Case {
        bool additive;
        uint32_t tint;
        uint32_t expected;
    };
    // Source 255 x 128 / 255 over the background 64, weighted 127 / 255 or added whole.
    const Case cases[] = {{false, 0xFFFFFFFFu, 0xFFA0A0A0u},
                          {true, 0xFFFFFFFFu, 0xFFC0C0C0u},
                          {false, 0xFFFF0000u, 0xFFA01F1Fu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.additive ? "additive" : "alpha") << std::hex << " tint " << c.tint);
        CMaterial material = makeMaterial(video::MATERIAL_SPRITE_COLOR_MODULATE, true);
        material.additiveBlending = c.additive;
        begin();
        video::IQuadBatcher* batcher = m_driver->getQuadBatcher();
        batcher->begin();
        m_driver.addQuad(material, CRect<float>(4, 4, 12, 12), c.tint);
        batcher->end();
        const std::vector<uint32_t> pixels = finish();
        // Alpha blending gives 128 + 64 x 127 / 255, about 160 or 0xA0, and adding gives 128 + 64
        // = 192 or 0xC0. A red tint removes green and blue from the source, so those channels keep
        // just the weighted background of about 32, within the tolerance of 1 from 0x1F.
        EXPECT_TRUE(colorsNear(pixels[size_t(8 * kSize + 8)], c.expected, 1))
            << std::hex << pixels[size_t(8 * kSize + 8)];
        // This pixel lies outside the quad, which starts at 4,4, so blending must not have touched
        // it.
        EXPECT_EQ(pixels[size_t(2 * kSize + 2)], kBackground);
    }
}

TEST_F(D3D9Drawing, TheClipRectangleScissorsDrawing) {
    begin();
    // The left edge lies outside the screen and has to be cut to 0. Setting the rectangle and
    // enabling it are separate calls.
    m_driver->setClipRect(CRect<int32_t>(-4, 5, 10, 10));
    m_driver->enableClipRect(true);
    video::IQuadBatcher* batcher = m_driver->getQuadBatcher();
    batcher->begin();
    m_driver.addQuad(makeMaterial(video::MATERIAL_SOLID, false), CRect<float>(0, 0, 64, 64), 0xFF00FF00u);
    batcher->end();
    // The batcher draws in its end(), so clipping must stay enabled until after that call.
    // Switched off any earlier, the quad would fill the whole screen.
    m_driver->enableClipRect(false);
    const std::vector<uint32_t> pixels = finish();
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            // There is no lower bound for x because the clip begins left of the screen and the
            // loop begins at 0.
            const bool inside = x < 10 && y >= 5 && y < 10;
            ASSERT_EQ(pixels[size_t(y * kSize + x)], inside ? 0xFF00FF00u : kBackground) << x << "," << y;
        }
    }
}

TEST_F(D3D9Drawing, ALineLoopClosesOnItsFirstVertex) {
    begin();
    m_driver->setMaterial(makeMaterial(video::MATERIAL_SOLID, false));
    m_driver->setRenderMode2D();
    video::S2DVertex corners[4];
    // The corners sit half a pixel past whole coordinates, and the edges are expected on columns
    // and rows 10 and 20.
    const float xs[4] = {10.5f, 20.5f, 20.5f, 10.5f};
    const float ys[4] = {10.5f, 10.5f, 20.5f, 20.5f};
    for (int i = 0; i < 4; ++i) {
        corners[i].x = xs[i];
        corners[i].y = ys[i];
        corners[i].color = CColor(0xFFFFFF00u);
    }
    const std::vector<std::string> lines = m_driver.record([&] {
        m_driver->drawPrimitiveList(corners, 4, nullptr, 4, video::VERTEX_2D, video::INDEX_16BIT,
                                    video::PRIMITIVE_LINE_LOOP);
    });
    // Direct3D 9 has no line loop, so the four vertices go out as a line strip (type 3) with three
    // lines of 24-byte vertices. The closing edge follows as one indexed line from a line list
    // (type 2), with 32-bit indices although the caller named 16-bit ones.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "DrawPrimitiveUP(3, 3, 24)"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "DrawIndexedPrimitiveUP(2, 4, 1, " + std::to_string(D3DFMT_INDEX32) + ")"),
              1);
    const std::vector<uint32_t> pixels = finish();
    // The first four points are the middles of the four edges. 10,15 lies on the closing edge and
    // stays dark if that extra draw is left out. The last point is the corner where the loop
    // starts and ends.
    const CPoint2d lit[] = {CPoint2d(15, 10), CPoint2d(20, 15), CPoint2d(15, 20), CPoint2d(10, 15),
                            CPoint2d(10, 10)};
    for (const CPoint2d& p : lit) {
        EXPECT_EQ(pixels[size_t(p.y * kSize + p.x)], 0xFFFFFF00u) << p.x << "," << p.y;
    }
    // The centre stays background, which shows that the outline is not filled.
    EXPECT_EQ(pixels[size_t(15 * kSize + 15)], kBackground);
}

TEST_F(D3D9Drawing, AQuadBatchGivesTheExpectedScreenshot) {
    // Sixteen opaque texels, each drawn over 2 x 2 pixels by point sampling.
    std::vector<uint32_t> texels;
    for (uint32_t i = 0; i < 16; ++i) {
        // Every texel gets a different colour, so a wrong texel cannot pass for the right one.
        // Texel 5 has red 80, green 255 - 80 = 175 and blue 35, or 0xFF50AF23. The largest product
        // is 15 x 16 = 240, which still fits a channel.
        texels.push_back(0xFF000000u | (i * 16u << 16) | ((255 - i * 16u) << 8) | (i * 7u));
    }
    makeTexture(4, 4, texels);
    CMaterial material = makeMaterial(video::MATERIAL_SPRITE_COLOR_MODULATE, true);
    // Point sampling copies texels unchanged, which is what allows an exact comparison below.
    material.layers[0].bilinear = false;
    // The second and third quads overlap in x 24 to 27 and y 7 to 10, the fourth touches the right
    // and bottom edges of the screen, and the last starts at an odd column.
    const CPoint2d positions[] = {CPoint2d(0, 0), CPoint2d(20, 3), CPoint2d(24, 7), CPoint2d(56, 56),
                                  CPoint2d(31, 40)};
    std::vector<uint32_t> expected(size_t(kSize * kSize), kBackground);
    begin();
    video::IQuadBatcher* batcher = m_driver->getQuadBatcher();
    batcher->begin();
    for (const CPoint2d& p : positions) {
        m_driver.addQuad(material, CRect<float>(float(p.x), float(p.y), float(p.x + 8), float(p.y + 8)),
                         0xFFFFFFFFu);
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                // Pixel 5,3 of a quad shows texel (3 / 2) * 4 + 5 / 2 = 6. The expected image is
                // painted in the order the quads are added, so in the overlap the later quad wins,
                // and the batch has to keep that order.
                expected[size_t((p.y + y) * kSize + p.x + x)] = texels[size_t((y / 2) * 4 + x / 2)];
            }
        }
    }
    // Only the end of the batch is recorded. All quads share one material, so they have to leave
    // in a single draw; rfind with position 0 tests whether a line starts with Draw.
    const std::vector<std::string> lines = m_driver.record([&] { batcher->end(); });
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("Draw", 0) == 0; }),
              1);
    const std::vector<uint32_t> pixels = finish();
    for (size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i], expected[i]) << "pixel " << i % kSize << "," << i / kSize;
    }
}

TEST_F(D3D9Drawing, BatchedSpritesReachTheSpritePath) {
    // Alpha 0x80 makes the quads translucent, and neighbours overlap by two pixels because they
    // are 7 wide and 5 apart. The rasteriser must count them as ten separate sprites all the same.
    makeTexture(4, 4, std::vector<uint32_t>(16, 0x80FF8000u));
    const CMaterial material = makeMaterial(video::MATERIAL_SPRITE_COLOR_MODULATE, true);
    begin();
    // The counter keeps running for the life of the rasteriser, so the test compares the
    // difference from here.
    const uint64_t before = m_driver.core().getRasterizer().getSpriteCount();
    video::IQuadBatcher* batcher = m_driver->getQuadBatcher();
    batcher->begin();
    for (int32_t i = 0; i < 10; ++i) {
        m_driver.addQuad(material, CRect<float>(float(i * 5), 3.0f, float(i * 5 + 7), 10.0f), 0xFFFFFFFFu);
    }
    batcher->end();
    // The frame is finished before the counter is read again, so its drawing is complete by then.
    // The pixels themselves are not needed.
    finish();
    EXPECT_EQ(m_driver.core().getRasterizer().getSpriteCount() - before, 10u);
}

TEST_F(D3D9Drawing, ImagesAreCutByTheirClipRectangle) {
    std::vector<uint32_t> texels;
    for (uint32_t i = 0; i < 32 * 4; ++i) {
        // Red rises by 2 with each texel and ends at 254, so every texel differs and a picture
        // shifted by one column is noticed.
        texels.push_back(0xFF000000u | (i * 2u << 16) | 0x80u);
    }
    makeTexture(32, 4, texels);
    begin();
    // The clip is in screen coordinates. The image covers x 5 to 36 and y 2 to 5, so ten columns
    // are cut from its left and the rest stays whole.
    const CRect<int32_t> clip(15, 0, 64, 64);
    m_driver->drawImage(m_texture, CPoint2d(5, 2), CRect<int32_t>(0, 0, 32, 4), &clip, CColor(0xFFFFFFFFu),
                        false);
    // Cut away entirely: nothing is drawn.
    const CRect<int32_t> outside(50, 50, 60, 60);
    const std::vector<std::string> lines = m_driver.record([&] {
        m_driver->drawImage(m_texture, CPoint2d(5, 2), CRect<int32_t>(0, 0, 32, 4), &outside,
                            CColor(0xFFFFFFFFu), false);
    });
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("Draw", 0) == 0; }),
              0);
    const std::vector<uint32_t> pixels = finish();
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            const bool drawn = x >= 15 && x < 37 && y >= 2 && y < 6;
            // Cutting must move the source along with the destination. Screen pixel 15,2 shows
            // texel 10 of the first row and not texel 0, and the image must not be squeezed into
            // the smaller area.
            const uint32_t want = drawn ? texels[size_t((y - 2) * 32 + (x - 5))] : kBackground;
            ASSERT_EQ(pixels[size_t(y * kSize + x)], want) << x << "," << y;
        }
    }
}

TEST_F(D3D9Drawing, PixelsLinesAndPrimitiveKindsReachTheDeviceAsAsked) {
    begin();
    m_driver->setMaterial(makeMaterial(video::MATERIAL_SOLID, false));
    // Counts the recorded calls whose text starts with Draw, so state changes made along the way
    // do not affect the result.
    auto draws = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("Draw", 0) == 0; });
    };
    EXPECT_EQ(draws(m_driver.record([&] { m_driver->drawPixel(64, 3, CColor(0xFFFFFFFFu)); })), 1);
    EXPECT_EQ(draws(m_driver.record([&] { m_driver->drawPixel(65, 3, CColor(0xFFFFFFFFu)); })), 0);
    // A negative coordinate arrives as a large unsigned value, here 4294967295, and is dropped for
    // being beyond the width.
    EXPECT_EQ(draws(m_driver.record([&] { m_driver->drawPixel(uint32_t(-1), 3, CColor(0xFFFFFFFFu)); })), 0);
    video::S2DVertex points[3];
    // Primitive types without a draw path have to be ignored without any draw call.
    for (uint32_t type : {7u, 8u, 9u, 11u}) {
        EXPECT_EQ(draws(m_driver.record([&] {
                      m_driver->drawPrimitiveList(points, 3, nullptr, 1, video::VERTEX_2D, video::INDEX_16BIT,
                                                  type);
                  })),
                  0)
            << "type " << type;
    }
    // A count of zero is a valid request that must not reach the device as an empty draw.
    EXPECT_EQ(draws(m_driver.record([&] {
                  m_driver->drawPrimitiveList(points, 3, nullptr, 0, video::VERTEX_2D, video::INDEX_16BIT,
                                              video::PRIMITIVE_TRIANGLES);
              })),
              0);
    // Points without indices go to the device without indices.
    const std::vector<std::string> pointLines = m_driver.record([&] {
        m_driver->drawPrimitiveList(points, 3, nullptr, 3, video::VERTEX_2D, video::INDEX_16BIT,
                                    video::PRIMITIVE_POINT_SPRITES);
    });
    // Type 1 is the point list, with three points of 24 bytes each. Direct3D 9 makes sprites of
    // points through a render state and not through a primitive type, so that state has to be
    // written back to 0 once, or later points would be drawn as sprites too.
    EXPECT_EQ(std::count(pointLines.begin(), pointLines.end(), "DrawPrimitiveUP(1, 3, 24)"), 1);
    EXPECT_EQ(std::count(pointLines.begin(), pointLines.end(), "SetRenderState(D3DRS_POINTSPRITEENABLE, 0)"),
              1);
    // The result is ignored; the call closes the frame that was begun at the top.
    finish();
}

TEST_F(D3D9Drawing, ViewportsAreCutToTheScreen) {
    // The asked rectangle goes in, the stored one is what getViewport returns afterwards, and the
    // flag tells whether the device is expected to refuse it.
    struct Case {
        CRect<int32_t> asked;
        CRect<int32_t> stored;
        bool warned;
    };
    const Case cases[] = {
        {CRect<int32_t>(-5, 2, 70, 30), CRect<int32_t>(0, 2, 64, 30), false},
        {CRect<int32_t>(10, 10, 10, 20), CRect<int32_t>(10, 10, 10, 20), true},
        {CRect<int32_t>(30, 10, 20, 20), CRect<int32_t>(20, 10, 20, 20), true},
    };
    // In the first case -5 becomes 0 and 70 becomes 64. In the third the left edge 30 lies right
    // of the right edge 20 and is pulled back to 20, which leaves a width of zero. An empty
    // viewport is stored even though setting it fails with a warning.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.asked.x1 << "," << c.asked.y1 << " - " << c.asked.x2 << "," << c.asked.y2);
        CLogCapture capture;
        m_driver->setViewport(c.asked);
        const std::vector<std::string> lines = capture.lines();
        const CRect<int32_t>& stored = m_driver->getViewport();
        EXPECT_EQ(stored.x1, c.stored.x1);
        EXPECT_EQ(stored.y1, c.stored.y1);
        EXPECT_EQ(stored.x2, c.stored.x2);
        EXPECT_EQ(stored.y2, c.stored.y2);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "WRN: Failed setting the viewport."),
                  c.warned ? 1 : 0);
    }
}

TEST_F(D3D9Drawing, RectanglesAndThreeDimensionalLines) {
    begin();
    m_driver->setMaterial(makeMaterial(video::MATERIAL_SOLID, false));
    auto draws = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("Draw", 0) == 0; });
    };
    // Shares no pixel with the area drawn below, which ends at 10,10.
    const CRect<int32_t> missed(40, 40, 50, 50);
    // A clip rectangle that misses the area still draws, a quad of no size.
    EXPECT_EQ(draws(m_driver.record(
                  [&] { m_driver->drawRect(CColor(0xFF0000FFu), CRect<int32_t>(2, 2, 10, 10), &missed); })),
              1);
    // The left edge lies right of the right edge, and such a rectangle is dropped before it
    // reaches the device. A null clip pointer means no clipping.
    EXPECT_EQ(draws(m_driver.record(
                  [&] { m_driver->drawRect(CColor(0xFF0000FFu), CRect<int32_t>(10, 2, 2, 10), nullptr); })),
              0);
    m_driver->drawRect(CColor(0xFF0000FFu), CRect<int32_t>(3, 4, 9, 7), nullptr);
    const std::vector<std::string> line3D = m_driver.record([&] {
        m_driver->drawLine3D(core::CVector3d(0, 0, 0), core::CVector3d(1, 1, 0), CColor(0xFFFFFFFFu));
    });
    // One line goes out as a line list with 36 bytes for each vertex: 12 for the position, 12 for
    // the normal, 4 for the colour and 8 for the texture coordinates. The vertex format set below
    // has to name the same parts, or the device would read the data at wrong offsets.
    EXPECT_EQ(std::count(line3D.begin(), line3D.end(), "DrawPrimitiveUP(2, 1, 36)"), 1);
    EXPECT_EQ(std::count(line3D.begin(), line3D.end(),
                         "SetFVF(" +
                             std::to_string(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1) + ")"),
              1);
    const std::vector<uint32_t> pixels = finish();
    // The corner that is checked also includes the area of the two earlier rectangles, so it shows
    // that neither of them left a pixel. Only the third, 3,4 to 9,7, may be visible.
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 4 && y < 7;
            ASSERT_EQ(pixels[size_t(y * kSize + x)], inside ? 0xFF0000FFu : kBackground) << x << "," << y;
        }
    }
}

// The same calls are made with and without a stencil buffer. Without one, both the volumes and the
// overlay have to be skipped entirely, since the overlay would otherwise darken the whole screen.
TEST(D3D9DrawingShadows, StencilShadowsNeedAStencilBuffer) {
    struct Case {
        bool stencil;
        size_t draws;
    };
    // Three calls give five draws with a stencil, so a call can take more than one pass.
    const Case cases[] = {{true, 5}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stencil ? "with stencil" : "without stencil");
        CD3D9TestEnvironment environment;
        video::SVideoParams params = tov::test::makeD3D9TestParams(64, 64);
        params.stencilBuffer = c.stencil;
        CD3D9TestDriver driver(params);
        ASSERT_TRUE(driver.get());
        ASSERT_TRUE(driver->beginFrame(true, true, CColor(0)));
        const core::CVector3d triangle[3] = {core::CVector3d(0, 0, 0.5f), core::CVector3d(1, 0, 0.5f),
                                             core::CVector3d(0, 1, 0.5f)};
        const std::vector<std::string> lines = driver.record([&] {
            // The last argument selects the counting method, and both are tried. One changes the
            // stencil where the depth test passes, the other where it fails, which is why the
            // checks below look at two different stencil states.
            driver->drawShadowVolume(triangle, 3, false);
            driver->drawShadowVolume(triangle, 3, true);
            driver->drawShadowOverlay(true, CColor(0x80000000u), CColor(0x80000000u), CColor(0x80000000u),
                                      CColor(0x80000000u));
        });
        EXPECT_EQ(size_t(std::count_if(lines.begin(), lines.end(),
                                       [](const std::string& line) { return line.rfind("Draw", 0) == 0; })),
                  c.draws);
        if (c.stencil) {
            // Counted over all three calls, so the stencil test is switched on once and not again
            // for each volume. The increment on pass and the decrement on depth failure must
            // likewise be written once each.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "SetRenderState(D3DRS_STENCILENABLE, 1)"), 1);
            EXPECT_EQ(
                std::count(lines.begin(), lines.end(),
                           "SetRenderState(D3DRS_STENCILPASS, " + std::to_string(D3DSTENCILOP_INCRSAT) + ")"),
                1);
            EXPECT_EQ(std::count(lines.begin(), lines.end(),
                                 "SetRenderState(D3DRS_STENCILZFAIL, " +
                                     std::to_string(D3DSTENCILOP_DECRSAT) + ")"),
                      1);
        }
        EXPECT_TRUE(driver->endFrame());
    }
}

// A volume's front face counts the stencil up and the overlay then darkens that area alone.
TEST(D3D9DrawingShadows, TheOverlayDarkensOnlyTheStencilledArea) {
    CD3D9TestEnvironment environment(tov::test::makeD3D9TestProfile(kSize, kSize));
    video::SVideoParams params = tov::test::makeD3D9TestParams(kSize, kSize);
    params.stencilBuffer = true;
    CD3D9TestDriver driver(params);
    ASSERT_TRUE(driver.get());
    // Without a stencil buffer the shadow calls draw nothing, so the test stops here instead of
    // failing later on the pixels.
    ASSERT_TRUE(driver->hasFeature(video::FEATURE_STENCIL_BUFFER));
    ASSERT_TRUE(driver->beginFrame(true, true, CColor(0xFFFFFFFFu)));
    // With the identity transforms the volume lies in clip space: the left half of the target.
    const core::CVector3d face[6] = {
        core::CVector3d(-1, 1, 0.5f), core::CVector3d(0, 1, 0.5f),  core::CVector3d(0, -1, 0.5f),
        core::CVector3d(-1, 1, 0.5f), core::CVector3d(0, -1, 0.5f), core::CVector3d(-1, -1, 0.5f),
    };
    driver->drawShadowVolume(face, 6, false);
    const CColor shade(0x80000000u);
    // The overlay spans the whole target, and all four corners have the same colour, so the shade
    // does not vary across it. The stencil alone confines it to the left half.
    driver->drawShadowOverlay(true, shade, shade, shade, shade);
    ASSERT_TRUE(driver->endFrame());
    const std::vector<uint32_t> pixels = driver.screenshot();
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            // Clip space x from -1 to 0 maps to columns 0 to 31. Black at alpha 128 over white
            // leaves 255 x 127 / 255 = 127, or 0x7F, and the right half has to stay pure white.
            const uint32_t want = x < kSize / 2 ? 0xFF7F7F7Fu : 0xFFFFFFFFu;
            ASSERT_TRUE(colorsNear(pixels[size_t(y * kSize + x)], want, 1)) << x << "," << y;
        }
    }
}

TEST(D3D9DrawingScreenshot, AlphaIsOpaqueOnAnX8R8G8B8Display) {
    struct Case {
        uint32_t displayFormat;
        uint32_t expected;
    };
    // The frame is cleared with alpha 0. An X8R8G8B8 display has no alpha to return, so the
    // screenshot has to fill in 0xFF, while an A8R8G8B8 display has to give back the 0 that was
    // written.
    const Case cases[] = {{D3DFMT_X8R8G8B8, 0xFF123456u}, {D3DFMT_A8R8G8B8, 0x00123456u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(getFormatName(c.displayFormat));
        SAdapterProfile profile = tov::test::makeD3D9TestProfile(16, 8);
        profile.displayMode.format = c.displayFormat;
        CD3D9TestEnvironment environment(profile);
        CD3D9TestDriver driver(tov::test::makeD3D9TestParams(16, 8));
        ASSERT_TRUE(driver.get());
        ASSERT_TRUE(driver->beginFrame(true, true, CColor(0x00123456u)));
        ASSERT_TRUE(driver->endFrame());
        const std::vector<uint32_t> pixels = driver.screenshot();
        // The size is asserted first because all_of is true for an empty range, and a missing
        // screenshot would otherwise pass.
        ASSERT_EQ(pixels.size(), 16u * 8u);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == c.expected; }));
    }
}

} // namespace
