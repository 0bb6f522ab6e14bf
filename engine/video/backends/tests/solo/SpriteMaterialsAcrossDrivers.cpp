// The sprite materials drawn through the quad batcher of both video back-ends, the Direct3D 9
// driver on the stand-in's software rasteriser and the OpenGL driver on Mesa's llvmpipe, give the
// same picture within what two rasterisers may differ in.
//
// Tolerances. Both take pixel centres at half pixels and agree on the pixels a sprite covers,
// save one rule: where a horizontal edge runs through a row of centres, the stand-in gives the row
// to the sprite below the edge and llvmpipe (counting rows upwards) to the one above. So the
// sprites keep their horizontal edges off centres (quarter pixels); one vertical edge on centres
// shows that those agree. Point sampling agrees on the texel as long as no centre falls on a texel
// boundary, which whole magnifications ensure. What remains is rounding: each modulate, add and
// blend step rounds to 8 bits, and bilinear weights are kept to 1/256 of a texel, so a weight one
// step apart moves a channel by a 256th of the jump between two texels (the checker jumps 215) in
// each direction before the blend. That gives 1 to 3 (3 is the most measured); 2 apart on 99% of
// the pixels and 8 anywhere leaves room for it, while a wrong factor, operation, filter or texel
// lies far beyond (the last test shows it).

#include "engine/video/DeviceTexture.h"
#include "engine/video/Driver.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/D3D9DriverSetup.h"
#include "tests/support/DriverPictures.h"
#include "tests/support/GLDriverSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::video;
using tov::core::CRect;
using tov::core::CSize;
using tov::core::CVector2d;
using tov::test::drawnShare;
using tov::test::hexColor;
using SDifference = tov::test::SPictureDifference;

constexpr int32_t kWidth = 128;
constexpr int32_t kHeight = 96;
constexpr int32_t kCell = 16;
constexpr int32_t kAtlasWidth = 4 * kCell;
constexpr int32_t kAtlasHeight = 2 * kCell;
constexpr uint32_t kBackground = 0xFF304860u;
// The render target starts half transparent, so that the blend's alpha shows.
constexpr uint32_t kTargetBackground = 0x80304860u;

constexpr int32_t kCloseDifference = 2;
constexpr double kCloseShare = 0.99;
constexpr int32_t kLargestDifference = 8;

constexpr uint32_t kRgb = 0x00FFFFFFu;
constexpr uint32_t kArgb = 0xFFFFFFFFu;

// Eight cells of 16 x 16 texels: blue a checker of 4 x 4 blocks, green a ramp, red one value per
// cell, alpha from almost clear on the border to opaque inside.
std::vector<uint32_t> makeAtlasTexels() {
    std::vector<uint32_t> texels(size_t(kAtlasWidth * kAtlasHeight));
    for (int32_t y = 0; y < kAtlasHeight; ++y) {
        for (int32_t x = 0; x < kAtlasWidth; ++x) {
            const int32_t cell = (y / kCell) * 4 + x / kCell;
            const int32_t cx = x % kCell;
            const int32_t cy = y % kCell;
            const int32_t border = std::min(std::min(cx, kCell - 1 - cx), std::min(cy, kCell - 1 - cy));
            const uint32_t alpha = uint32_t(std::min(255, 31 + 64 * border));
            const uint32_t red = uint32_t(40 + cell * 30);
            const uint32_t green = uint32_t(cx * 16);
            const uint32_t blue = ((cx / 4 + cy / 4) % 2) ? 255u : 40u;
            texels[size_t(y * kAtlasWidth + x)] = (alpha << 24) | (red << 16) | (green << 8) | blue;
        }
    }
    return texels;
}

// The atlas as a texture of driver, without mip levels as the game makes its textures (count 1
// for the caller).
IDeviceTexture* makeAtlas(IDriver* driver) {
    driver->setTextureFlag(TEXTURE_CREATE_MIP_MAPS, false);
    CSoftwareImage* image = new CSoftwareImage(content::CCreationParams(), COLOR_FORMAT_A8R8G8B8,
                                               CSize(kAtlasWidth, kAtlasHeight));
    const std::vector<uint32_t> texels = makeAtlasTexels();
    std::memcpy(image->getData(), texels.data(), texels.size() * 4);
    IDeviceTexture* atlas = driver->createTextureFromImage(image);
    image->release();
    return atlas;
}

// How a sprite is drawn: its material type, additive flag and filter.
struct SLook {
    uint32_t type;
    bool additive;
    bool bilinear;
};

struct SSprite {
    CRect<float> rect;
    int32_t cell;
    uint32_t tint;
    SLook look;
};

struct SScene {
    const char* name;
    std::vector<SSprite> sprites;
};

const uint32_t kTints[] = {0xFFFFFFFFu, 0xC0FF8040u, 0x8040C0FFu, 0xFF80FF80u, 0x60FFFFFFu};

// Overlapping sprites at whole magnifications (1, 2 and 3 times), on whole and quarter pixels,
// one running off the lower edge.
const CRect<float> kWholeScaleRects[] = {
    CRect<float>(4, 4, 20, 20),
    CRect<float>(12, 10, 44, 42),
    CRect<float>(30, 6, 78, 54),
    CRect<float>(60.25f, 20.75f, 76.25f, 36.75f),
    CRect<float>(70.25f, 40.75f, 102.25f, 72.75f),
    CRect<float>(8, 56, 56, 104),
    CRect<float>(90, 4, 122, 36),
    CRect<float>(40.75f, 44.25f, 88.75f, 60.25f),
};

// Overlapping sprites shrunk and stretched by uneven factors, on quarter pixels but for one
// sprite's vertical edges on centres.
const CRect<float> kFreeScaleRects[] = {
    CRect<float>(4, 4, 16, 16),
    CRect<float>(12, 10, 52, 42),
    CRect<float>(30.25f, 6.75f, 80.25f, 46.75f),
    CRect<float>(60, 20, 70, 34),
    CRect<float>(70.25f, 40.75f, 110.25f, 90.75f),
    CRect<float>(8.5f, 50.25f, 56.5f, 92.25f),
    CRect<float>(90, 4, 126, 40),
    CRect<float>(40, 44, 88, 70),
};

template <size_t N> SScene makeScene(const char* name, const CRect<float> (&rects)[N], const SLook& look) {
    SScene scene{name, {}};
    for (size_t i = 0; i < N; ++i) {
        scene.sprites.push_back({rects[i], int32_t(i % 8), kTints[i % 5], look});
    }
    return scene;
}

// Every material type with either flag and filter, each alone over the whole scene.
std::vector<SScene> makeScenes() {
    const SLook looks[] = {
        {MATERIAL_SPRITE_COLOR_MODULATE, false, false}, {MATERIAL_SPRITE_COLOR_MODULATE, false, true},
        {MATERIAL_SPRITE_COLOR_MODULATE, true, false},  {MATERIAL_SPRITE_COLOR_MODULATE, true, true},
        {MATERIAL_SPRITE_COLOR_ADD, false, false},      {MATERIAL_SPRITE_COLOR_ADD, false, true},
        {MATERIAL_SPRITE_COLOR_ADD, true, false},       {MATERIAL_SPRITE_COLOR_ADD, true, true},
    };
    const char* names[] = {
        "modulate, alpha-blended, point", "modulate, alpha-blended, bilinear", "modulate, additive, point",
        "modulate, additive, bilinear",   "add, alpha-blended, point",         "add, alpha-blended, bilinear",
        "add, additive, point",           "add, additive, bilinear",
    };
    std::vector<SScene> scenes;
    for (size_t i = 0; i < 8; ++i) {
        scenes.push_back(looks[i].bilinear ? makeScene(names[i], kFreeScaleRects, looks[i])
                                           : makeScene(names[i], kWholeScaleRects, looks[i]));
    }
    return scenes;
}

// One frame whose sprites switch type, flag and filter from one to the next.
SScene makeMixedScene() {
    const SLook looks[] = {
        {MATERIAL_SPRITE_COLOR_MODULATE, false, true}, {MATERIAL_SPRITE_COLOR_MODULATE, true, false},
        {MATERIAL_SPRITE_COLOR_ADD, false, false},     {MATERIAL_SPRITE_COLOR_MODULATE, true, true},
        {MATERIAL_SPRITE_COLOR_ADD, true, true},       {MATERIAL_SPRITE_COLOR_MODULATE, false, false},
        {MATERIAL_SPRITE_COLOR_ADD, false, true},      {MATERIAL_SPRITE_COLOR_ADD, true, false},
    };
    SScene scene = makeScene("mixed", kWholeScaleRects, looks[0]);
    for (size_t i = 0; i < scene.sprites.size(); ++i) {
        scene.sprites[i].look = looks[i];
    }
    return scene;
}

// The scene's sprites through driver's quad batcher, each with its own material over atlas.
void drawSprites(IDriver* driver, IDeviceTexture* atlas, const SScene& scene) {
    std::vector<CMaterial> materials(scene.sprites.size());
    IQuadBatcher* batcher = driver->getQuadBatcher();
    batcher->begin();
    for (size_t i = 0; i < scene.sprites.size(); ++i) {
        const SSprite& s = scene.sprites[i];
        CMaterial& material = materials[i];
        material.materialType = s.look.type;
        material.additiveBlending = s.look.additive;
        material.layers[0].texture = atlas;
        material.layers[0].bilinear = s.look.bilinear;
        material.lighting = false;
        material.depthTest = DEPTH_TEST_OFF;
        material.depthWrite = false;
        const float u0 = float((s.cell % 4) * kCell) / kAtlasWidth;
        const float v0 = float((s.cell / 4) * kCell) / kAtlasHeight;
        const float u1 = u0 + float(kCell) / kAtlasWidth;
        const float v1 = v0 + float(kCell) / kAtlasHeight;
        const CRect<float>& r = s.rect;
        batcher->addQuadPoints(&material, CVector2d(r.x1, r.y1), CVector2d(r.x2, r.y1), CVector2d(r.x2, r.y2),
                               CVector2d(r.x1, r.y2), CVector2d(u0, v0), CVector2d(u1, v0), CVector2d(u1, v1),
                               CVector2d(u0, v1), 0.0f, CColor(s.tint));
    }
    batcher->end();
}

// The scene drawn on the back buffer, as the screenshot after the frame shows it.
std::vector<uint32_t> drawOnBackBuffer(IDriver* driver, IDeviceTexture* atlas, const SScene& scene) {
    EXPECT_TRUE(driver->beginFrame(true, false, CColor(kBackground)));
    drawSprites(driver, atlas, scene);
    EXPECT_TRUE(driver->endFrame());
    return test::screenshotPixels(driver);
}

// The scene drawn into a render-target texture of the back buffer's size, read through its lock.
std::vector<uint32_t> drawIntoRenderTarget(IDriver* driver, IDeviceTexture* atlas, const SScene& scene) {
    std::vector<uint32_t> pixels;
    IDeviceTexture* target = driver->createRenderTargetTexture(CSize(kWidth, kHeight), COLOR_FORMAT_A8R8G8B8);
    EXPECT_NE(target, nullptr);
    if (!target) {
        return pixels;
    }
    EXPECT_TRUE(driver->beginFrame(true, false, CColor(kBackground)));
    EXPECT_TRUE(driver->setRenderTarget(target, true, false, CColor(kTargetBackground)));
    drawSprites(driver, atlas, scene);
    EXPECT_TRUE(driver->setRenderTarget(nullptr, false, false, CColor()));
    EXPECT_TRUE(driver->endFrame());
    const uint8_t* bits = static_cast<const uint8_t*>(target->lock(true));
    EXPECT_NE(bits, nullptr);
    for (int32_t y = 0; bits && y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, bits + size_t(y) * target->getPitch() + size_t(x) * 4, 4);
            pixels.push_back(pixel);
        }
    }
    target->unlock();
    target->release();
    return pixels;
}

SDifference compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t mask) {
    return test::comparePictures(a, b, mask, kCloseDifference);
}

class SpriteMaterialsAcrossDrivers : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_d3d.get());
        m_gl = createGLDriver(test::makeGLTestParams(32, CSize(kWidth, kHeight)), nullptr);
        ASSERT_TRUE(m_gl);
        m_d3dAtlas = makeAtlas(m_d3d.get());
        m_glAtlas = makeAtlas(m_gl);
        ASSERT_TRUE(m_d3dAtlas && m_glAtlas);
    }

    void TearDown() override {
        releaseContent(m_d3dAtlas);
        releaseContent(m_glAtlas);
        releaseContent(m_gl);
    }

    // Checks the two drivers' pictures of one scene against the tolerances and prints how far
    // apart they are.
    void expectSamePicture(const char* name, const std::vector<uint32_t>& d3d,
                           const std::vector<uint32_t>& gl, uint32_t mask, uint32_t background) {
        const size_t pixels = size_t(kWidth * kHeight);
        ASSERT_EQ(d3d.size(), pixels) << name;
        ASSERT_EQ(gl.size(), pixels) << name;
        EXPECT_GT(drawnShare(d3d, background, mask), 0.4) << name << ": the sprites cover too little";
        const SDifference d = compare(d3d, gl, mask);
        std::printf("%s: largest difference %d, %zu of %zu pixels more than %d apart\n", name, d.largest,
                    d.beyondClose, pixels, kCloseDifference);
        const std::string worst = std::string(name) + ": at " + std::to_string(d.worst % kWidth) + ", " +
                                  std::to_string(d.worst / kWidth) + " Direct3D 9 " + hexColor(d3d[d.worst]) +
                                  ", OpenGL " + hexColor(gl[d.worst]);
        EXPECT_LE(d.largest, kLargestDifference) << worst;
        EXPECT_GE(d.closeShare(pixels), kCloseShare) << worst;
    }

    test::CD3D9TestEnvironment m_environment{test::makeD3D9TestProfile(kWidth, kHeight)};
    test::CD3D9TestDriver m_d3d{test::makeD3D9TestParams(kWidth, kHeight)};
    IDriver* m_gl = nullptr;
    IDeviceTexture* m_d3dAtlas = nullptr;
    IDeviceTexture* m_glAtlas = nullptr;
};

TEST_F(SpriteMaterialsAcrossDrivers, EachMaterialTypeFlagAndFilterGivesTheSameBackBuffer) {
    for (const SScene& scene : makeScenes()) {
        expectSamePicture(scene.name, drawOnBackBuffer(m_d3d.get(), m_d3dAtlas, scene),
                          drawOnBackBuffer(m_gl, m_glAtlas, scene), kRgb, kBackground);
    }
}

TEST_F(SpriteMaterialsAcrossDrivers, SpritesSwitchingMaterialsGiveTheSameBackBufferAndRenderTarget) {
    const SScene scene = makeMixedScene();
    expectSamePicture("mixed, back buffer", drawOnBackBuffer(m_d3d.get(), m_d3dAtlas, scene),
                      drawOnBackBuffer(m_gl, m_glAtlas, scene), kRgb, kBackground);
    // The render target keeps the blend's alpha as well.
    expectSamePicture("mixed, render target", drawIntoRenderTarget(m_d3d.get(), m_d3dAtlas, scene),
                      drawIntoRenderTarget(m_gl, m_glAtlas, scene), kArgb, kTargetBackground);
}

TEST_F(SpriteMaterialsAcrossDrivers, ScenesOneSettingApartLieBeyondTheTolerances) {
    const std::vector<SScene> scenes = makeScenes();
    struct Case {
        size_t d3dScene;
        size_t glScene;
    };
    // The additive flag, the material type and the filter, one at a time.
    const Case cases[] = {{0, 2}, {1, 3}, {0, 4}, {3, 7}, {1, 5}, {0, 1}};
    for (const Case& c : cases) {
        SScene filtered = scenes[c.glScene];
        // The same sprites as the other scene, so only the one setting differs.
        for (size_t i = 0; i < filtered.sprites.size(); ++i) {
            filtered.sprites[i].rect = scenes[c.d3dScene].sprites[i].rect;
        }
        const SDifference d = compare(drawOnBackBuffer(m_d3d.get(), m_d3dAtlas, scenes[c.d3dScene]),
                                      drawOnBackBuffer(m_gl, m_glAtlas, filtered), kRgb);
        const std::string name = std::string(scenes[c.d3dScene].name) + " against " + filtered.name;
        std::printf("%s: largest difference %d, %zu pixels more than %d apart\n", name.c_str(), d.largest,
                    d.beyondClose, kCloseDifference);
        EXPECT_GT(d.largest, kLargestDifference) << name;
        EXPECT_LT(d.closeShare(size_t(kWidth * kHeight)), kCloseShare) << name;
    }
}

} // namespace
