/*
 * Draws through the Direct3D 8 driver and checks the results in two ways: by comparing the pixels
 * read back, and by recording the device calls made during a step. A small bench owns the
 * simulated adapter, the driver and one texture, and frames each picture between begin and finish.
 * Quads go through the batcher, which has to be ended before the state they depend on changes or
 * the frame is finished. Expected pictures are computed per pixel from the same rectangles and
 * texels that were drawn.
 */
#include "engine/video/DeviceTexture.h"
#include "engine/video/Material.h"
#include "engine/video/PixelMemory.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/backends/D3D8Driver.h"
#include "engine/video/backends/D3D8Texture.h"
#include "tests/support/D3D8DriverSetup.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::host::d3d;
using tov::core::CRect;
using tov::core::CSize;
using tov::test::CD3D8TestDriver;
using tov::test::CD3DTestEnvironment;
using tov::test::CLogCapture;
using tov::test::colorsNear;
using tov::test::containsLine;
using tov::test::makeD3D8TestParams;
using tov::test::makeD3DTestProfile;
using tov::video::CColor;
using tov::video::CMaterial;

// An opaque dark grey that none of the drawn colours equals, so untouched pixels can be told from
// drawn ones.
constexpr uint32_t kBackground = 0xFF404040u;

using tov::test::countLine;

// A driver of width x height over an adapter of that window.
class CD3D8Bench {
public:
    // Members are initialised in the order of their declaration, so the environment stands before
    // the driver is created over it, and it is destroyed after the driver.
    CD3D8Bench(int32_t width, int32_t height)
        : m_width(width), m_height(height), m_environment(makeD3DTestProfile(width, height)),
          m_driver(makeD3D8TestParams(width, height)) {}
    // Runs before the members are destroyed, so the texture is given up while its driver still
    // exists. The pointer is null here if no texture was made.
    ~CD3D8Bench() { releaseContent(m_texture); }

    CD3D8TestDriver& driver() { return m_driver; }
    video::IDeviceTexture* texture() const { return m_texture; }

    // A texture of width x height texels given row by row as 0xAARRGGBB, without mip maps.
    void makeTexture(int32_t width, int32_t height, const std::vector<uint32_t>& texels) {
        // Gives up the texture of an earlier call, so the bench holds one at a time.
        releaseContent(m_texture);
        m_texture = tov::test::createPixelTexture(m_driver.get(), width, height, texels);
    }
    // An unlit material of type with the texture (or none), point sampled.
    CMaterial material(uint32_t type, bool textured) const {
        CMaterial made;
        made.materialType = type;
        made.lighting = false;
        made.layers[0].texture = textured ? m_texture : nullptr;
        // Without filtering each screen pixel shows exactly one texel, which lets the tests
        // compare colours at texel borders.
        made.layers[0].bilinear = false;
        return made;
    }
    bool begin() { return m_driver->beginFrame(true, true, CColor(kBackground)); }
    // Ends the frame and reads what it shows.
    std::vector<uint32_t> finish() {
        EXPECT_TRUE(m_driver->endFrame());
        std::vector<uint32_t> pixels = m_driver.screenshot();
        EXPECT_EQ(pixels.size(), size_t(m_width * m_height));
        // After a failed size check the vector is still brought to the full size, so that pixel()
        // cannot read past its end.
        pixels.resize(size_t(m_width * m_height));
        return pixels;
    }
    uint32_t pixel(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) const {
        // Rows are stored top first without padding: in a 64 wide picture, pixel (3, 2) is element
        // 131.
        return pixels[size_t(y * m_width + x)];
    }

private:
    int32_t m_width;
    int32_t m_height;
    CD3DTestEnvironment m_environment;
    CD3D8TestDriver m_driver;
    video::IDeviceTexture* m_texture = nullptr;
};

// Solid and textured quads and a half-transparent sprite in one batch, pixel by pixel.
TEST(D3D8Drawing, AQuadBatchGivesTheExpectedPicture) {
    CD3D8Bench bench(64, 64);
    ASSERT_TRUE(bench.driver().get());
    // Row by row: red and green above, blue and white below. Four different colours reveal a
    // swapped axis or a flipped image.
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    bench.makeTexture(2, 2, std::vector<uint32_t>(texels, texels + 4));
    ASSERT_TRUE(bench.begin());
    video::IQuadBatcher* batcher = bench.driver()->getQuadBatcher();
    batcher->begin();
    bench.driver().addQuad(bench.material(video::MATERIAL_SOLID, false), CRect<float>(10, 10, 20, 30),
                           0xFFFFFF00u);
    // Two texels stretched over 8 pixels give each texel a block of 4 x 4 pixels.
    bench.driver().addQuad(bench.material(video::MATERIAL_SOLID, true), CRect<float>(32, 8, 40, 16));
    CMaterial sprite = bench.material(video::MATERIAL_SPRITE_COLOR_MODULATE, false);
    // Overlaps the yellow quad at x 15 to 19 and y 20 to 29 and lies on the background elsewhere,
    // so both blends are tested. It has to be drawn last to blend over the yellow.
    bench.driver().addQuad(sprite, CRect<float>(15, 20, 25, 40), 0x800000FFu);
    batcher->end();
    const std::vector<uint32_t> pixels = bench.finish();

    // Blue at alpha 128 over what is below it.
    auto blend = [](uint32_t below) {
        uint32_t result = 0xFF000000u;
        const uint32_t source[3] = {0, 0, 255};
        for (int c = 0; c < 3; ++c) {
            const uint32_t down = (below >> (16 - 8 * c)) & 0xFF;
            // Over yellow, red and green become 255 * 127 / 255 = 127 and blue becomes 128, giving
            // 0xFF7F7F80. Over the background, red and green become 31 and blue 159, giving
            // 0xFF1F1F9F.
            result |= ((source[c] * 128 + down * 127) / 255) << (16 - 8 * c);
        }
        return result;
    };
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            uint32_t expected = kBackground;
            if (x >= 10 && x < 20 && y >= 10 && y < 30) {
                expected = 0xFFFFFF00u;
            }
            if (x >= 32 && x < 40 && y >= 8 && y < 16) {
                // For pixel (37, 9) the row is (9 - 8) / 4 = 0 and the column (37 - 32) / 4 = 1,
                // so texel 1, green, is expected.
                expected = texels[((y - 8) / 4) * 2 + (x - 32) / 4];
            }
            // Evaluated after the other rectangles because the blend needs the colour already
            // found below the sprite.
            if (x >= 15 && x < 25 && y >= 20 && y < 40) {
                expected = blend(expected);
            }
            // One step of difference per channel is allowed, as blending may round differently
            // from the integer division above.
            ASSERT_TRUE(colorsNear(bench.pixel(pixels, x, y), expected, 1))
                << "pixel " << x << "," << y << ": " << std::hex << bench.pixel(pixels, x, y) << " for "
                << expected;
        }
    }
}

// The clip rectangle keeps x from left to right and y from top to bottom (right and bottom
// excluded) through four clip planes.
TEST(D3D8Drawing, TheClipRectangleClipsThroughFourClipPlanes) {
    struct Case {
        CSize screen;
        CRect<int32_t> clip;
    };
    // The first row clips on all sides of a tall screen and would expose swapped axes. The second
    // starts left of the screen, so columns 0 to 9 remain, and the third covers the whole screen
    // but must still set its planes.
    const Case cases[] = {
        {CSize(128, 256), CRect<int32_t>(10, 20, 110, 220)},
        {CSize(64, 64), CRect<int32_t>(-4, 5, 10, 10)},
        {CSize(64, 64), CRect<int32_t>(0, 0, 64, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.clip.x1 << "," << c.clip.y1 << " - " << c.clip.x2 << "," << c.clip.y2);
        CD3D8Bench bench(c.screen.width, c.screen.height);
        ASSERT_TRUE(bench.driver().get());
        ASSERT_TRUE(bench.begin());
        // Only stores the rectangle as far as this test relies on it; the planes are looked for in
        // the calls made by enabling it.
        bench.driver()->setClipRect(c.clip);
        const std::vector<std::string> on =
            bench.driver().record([&] { bench.driver()->enableClipRect(true); });
        for (uint32_t plane = 0; plane < 4; ++plane) {
            EXPECT_EQ(countLine(on, "SetClipPlane(" + std::to_string(plane) + ")"), 1u) << "plane " << plane;
        }
        uint32_t enabled = 0;
        bench.driver().device()->getRenderState(D3DRS_CLIPPLANEENABLE, &enabled);
        // One bit per plane: planes 0 to 3 give 1 + 2 + 4 + 8 = 15.
        EXPECT_EQ(enabled, 15u);
        video::IQuadBatcher* batcher = bench.driver()->getQuadBatcher();
        batcher->begin();
        // The quad covers the whole screen, so a missing pixel can only be the work of the clip
        // planes.
        bench.driver().addQuad(bench.material(video::MATERIAL_SOLID, false),
                               CRect<float>(0, 0, float(c.screen.width), float(c.screen.height)),
                               0xFF00FF00u);
        // Ended while the planes are still enabled, since quads left in the batch could otherwise
        // be drawn unclipped.
        batcher->end();
        bench.driver()->enableClipRect(false);
        bench.driver().device()->getRenderState(D3DRS_CLIPPLANEENABLE, &enabled);
        EXPECT_EQ(enabled, 0u);
        const std::vector<uint32_t> pixels = bench.finish();
        for (int32_t y = 0; y < c.screen.height; ++y) {
            for (int32_t x = 0; x < c.screen.width; ++x) {
                const bool inside = x >= c.clip.x1 && x < c.clip.x2 && y >= c.clip.y1 && y < c.clip.y2;
                ASSERT_EQ(bench.pixel(pixels, x, y), inside ? 0xFF00FF00u : kBackground) << x << "," << y;
            }
        }
    }
}

TEST(D3D8Drawing, ImageRectanglesDrawOnTheirDestinationPixels) {
    CD3D8Bench bench(64, 64);
    ASSERT_TRUE(bench.driver().get());
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    bench.makeTexture(2, 2, std::vector<uint32_t>(texels, texels + 4));
    ASSERT_TRUE(bench.begin());
    // The current material decides the states; neither the clip nor the alpha flag is used.
    bench.driver()->setMaterial(bench.material(video::MATERIAL_SOLID, false));
    // Lies wholly outside the destination, so honouring it would leave nothing of the image on the
    // screen.
    const CRect<int32_t> clip(0, 0, 1, 1);
    // The 2 x 2 source is stretched to 8 x 8 pixels, 4 x 4 for each texel. A half-pixel error in
    // the placement would shift a border and fail the exact comparison below.
    bench.driver()->drawImageRect(bench.texture(), CRect<int32_t>(8, 4, 16, 12), CRect<int32_t>(0, 0, 2, 2),
                                  &clip, nullptr, true);
    const std::vector<uint32_t> pixels = bench.finish();
    // Only this corner is compared; it holds the destination and a margin on each of its sides.
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            const bool inside = x >= 8 && x < 16 && y >= 4 && y < 12;
            const uint32_t expected = inside ? texels[((y - 4) / 4) * 2 + (x - 8) / 4] : kBackground;
            ASSERT_EQ(bench.pixel(pixels, x, y), expected) << x << "," << y;
        }
    }
}

// The states the face sets differently: sampling states are stage states, the vertex format goes
// out with every draw, image draws wrap all four stages and sample by point, and texture
// matrices leave the 2D projection alone.
TEST(D3D8Drawing, StatesGoOutInTheEightFacesForm) {
    CD3D8Bench bench(64, 64);
    ASSERT_TRUE(bench.driver().get());
    bench.makeTexture(1, 1, {0xFFFFFFFFu});
    ASSERT_TRUE(bench.begin());
    CMaterial clamped = bench.material(video::MATERIAL_SOLID, true);
    clamped.layers[0].wrapMode = video::TEXTURE_WRAP_CLAMP;
    // The first draw with this material has to send its states, so the recording shows the form in
    // which they go out.
    const std::vector<std::string> first = bench.driver().record([&] { bench.driver().drawBatch(clamped); });
    // Address mode 3 is clamp, and filter 1 in the next check is point sampling.
    EXPECT_EQ(countLine(first, "SetTextureStageState(0, D3DTSS_ADDRESSU, 3)"), 1u);
    EXPECT_EQ(countLine(first, "SetTextureStageState(0, D3DTSS_MINFILTER, 1)"), 1u);
    // SetSamplerState belongs to Direct3D 9; here the same settings must travel as texture stage
    // states.
    EXPECT_FALSE(std::any_of(first.begin(), first.end(),
                             [](const std::string& line) { return line.find("SetSamplerState") == 0; }));
    const std::string format =
        "SetVertexShader(" + std::to_string(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1) + ")";
    // Nothing changed since the last draw, which makes this the case where a cached vertex format
    // would be left out.
    const std::vector<std::string> again = bench.driver().record([&] { bench.driver().drawBatch(clamped); });
    EXPECT_EQ(countLine(again, format), 1u) << "sent though it is current";

    // Marks only a texture matrix as changed; the contrast with the world matrix set further down
    // shows which changes make the projection go out again.
    bench.driver()->setTransform(video::TRANSFORM_TEXTURE_0, core::getIdentityMatrix());
    const std::vector<std::string> textureMatrix =
        bench.driver().record([&] { bench.driver().drawBatch(clamped); });
    EXPECT_EQ(countLine(textureMatrix, "SetTransform(2)"), 0u) << "no new projection";
    bench.driver()->setTransform(video::TRANSFORM_WORLD, core::getIdentityMatrix());
    const std::vector<std::string> world = bench.driver().record([&] { bench.driver().drawBatch(clamped); });
    EXPECT_EQ(countLine(world, "SetTransform(2)"), 1u) << "a new projection";

    // Follows draws that left stage 0 clamped, so the image draw has to replace the address mode,
    // here with 1, wrap. The stages without a texture are expected to get it as well.
    const std::vector<std::string> image = bench.driver().record([&] {
        bench.driver()->drawImage(bench.texture(), core::CPoint2d(2, 2), CRect<int32_t>(0, 0, 1, 1), nullptr,
                                  CColor(0xFFFFFFFFu), false);
    });
    for (uint32_t stage = 0; stage < 4; ++stage) {
        EXPECT_EQ(countLine(image, "SetTextureStageState(" + std::to_string(stage) + ", D3DTSS_ADDRESSU, 1)"),
                  1u)
            << "stage " << stage;
    }
    EXPECT_EQ(countLine(image, "SetTextureStageState(0, D3DTSS_MINFILTER, 1)"), 1u);
    // Mip filter 0 turns mip mapping off, so the image is taken from its top level.
    EXPECT_EQ(countLine(image, "SetTextureStageState(0, D3DTSS_MIPFILTER, 0)"), 1u);
    EXPECT_EQ(countLine(image, "SetTextureStageState(0, D3DTSS_MAGFILTER, 1)"), 1u);
    EXPECT_TRUE(bench.driver()->endFrame());
}

TEST(D3D8Drawing, RenderTargetsAreSetWithTheDepthBuffer) {
    CD3D8Bench bench(64, 64);
    CD3D8TestDriver& driver = bench.driver();
    ASSERT_TRUE(driver.get());
    // Both holders are declared after the bench and therefore destroyed before it, while the
    // driver still exists.
    core::CRefHolder<video::IDeviceTexture> target(
        driver->createRenderTargetTexture(CSize(32, 16), video::COLOR_FORMAT_A4R4G4B4));
    // Exceeds the 64 x 64 window in width only; one side too large is enough for the refusal.
    core::CRefHolder<video::IDeviceTexture> large(
        driver->createRenderTargetTexture(CSize(128, 16), video::COLOR_FORMAT_UNKNOWN));
    ASSERT_TRUE(bench.begin());
    {
        CLogCapture capture;
        EXPECT_FALSE(driver->setRenderTarget(large.get(), false, false, CColor(0)));
        EXPECT_TRUE(containsLine(
            capture.lines(),
            "ERR: Error: Tried to set a render target texture which is bigger than the screen."));
    }
    // A switch the device refuses leaves the size as it was.
    driver.core().getFaults().failNext("SetRenderTarget", D3DERR_INVALIDCALL);
    {
        CLogCapture capture;
        EXPECT_FALSE(driver->setRenderTarget(target.get(), false, false, CColor(0)));
        EXPECT_TRUE(containsLine(capture.lines(), "ERR: Error: Could not set render target."));
        EXPECT_EQ(driver->getRenderTargetSize().width, 64);
    }
    // The injected failure applied to one call, so the same switch now succeeds. It also clears
    // the target to 0x336699, the colour looked for outside the quad later.
    const std::vector<std::string> calls = driver.record(
        [&] { EXPECT_TRUE(driver->setRenderTarget(target.get(), true, false, CColor(0xFF336699u))); });
    EXPECT_EQ(countLine(calls, "SetRenderTarget(0, 1)"), 1u);
    // The depth surface has to accompany the target on the way in and, as checked below, on the
    // way back to the window.
    EXPECT_EQ(countLine(calls, "SetDepthStencilSurface(1)"), 1u);
    EXPECT_EQ(driver->getRenderTargetSize().width, 32);
    EXPECT_EQ(driver->getRenderTargetSize().height, 16);
    video::IQuadBatcher* batcher = driver->getQuadBatcher();
    batcher->begin();
    driver.addQuad(bench.material(video::MATERIAL_SOLID, false), CRect<float>(0, 0, 4, 4), 0xFFFF0000u);
    // Ends the batch before the target changes, so that the red quad lands in the texture and not
    // in the window.
    batcher->end();
    const std::vector<std::string> back =
        driver.record([&] { EXPECT_TRUE(driver->setRenderTarget(nullptr, false, false, CColor(0))); });
    EXPECT_EQ(countLine(back, "SetDepthStencilSurface(1)"), 1u);
    EXPECT_EQ(driver->getRenderTargetSize().width, 64);
    EXPECT_TRUE(driver->endFrame());

    // The texture took the back buffer's format, whatever was asked, and reads back what was drawn.
    EXPECT_EQ(target->getColorFormat(), uint32_t(video::COLOR_FORMAT_A8R8G8B8));
    // The lambda returns void, which the fatal check inside needs; it leaves only the lambda when
    // it fails.
    const std::vector<std::string> locked = driver.record([&] {
        const uint8_t* texels = static_cast<const uint8_t*>(target->lock(true));
        ASSERT_TRUE(texels);
        EXPECT_EQ(video::readPixel32(texels) & 0xFFFFFF, 0xFF0000u);
        // Row 8, texel 8 at 4 bytes each lies outside the 4 x 4 quad and shows the clear colour.
        // The row offset uses the pitch because rows may be wider than their texels, and the mask
        // drops alpha.
        EXPECT_EQ(video::readPixel32(texels + size_t(target->getPitch()) * 8 + 4 * 8) & 0xFFFFFF, 0x336699u);
        target->unlock();
    });
    // One copy must serve the whole lock: the texels are fetched from the render target once, not
    // per read.
    EXPECT_EQ(countLine(locked, "CopyRects(0)"), 1u);
}

} // namespace
