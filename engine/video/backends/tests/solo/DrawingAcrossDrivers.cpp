// The same scenes drawn through the Direct3D 9 and Direct3D 8 drivers on the stand-in's software
// rasteriser and through the OpenGL driver on Mesa's llvmpipe give the same pictures: sprite
// batches, images at 1:1 and stretched, a gradient, lines, pixels at the corners, a colour
// write mask and an untextured quad after a released texture. Where the answer is known
// exactly (a one-texel checker at 1:1, the corner pixels, a white quad) every driver is held to
// it as well, so that three drivers agreeing on a wrong picture still fail.
//
// Tolerances, as the sprite materials' comparison sets them out: the rasterisers agree on the
// pixels covered when no edge runs through a row or column of centres, and their rounding of
// modulation, blending and interpolation stays within 2 on nearly every pixel and 8 anywhere. A
// line's last pixel is the one rule they keep apart (the stand-in draws it, as Direct3D does, and
// Mesa does not), so lines are held to all but a few pixels.

#include "engine/video/DeviceTexture.h"
#include "engine/video/Driver.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/D3D8DriverSetup.h"
#include "tests/support/D3D9DriverSetup.h"
#include "tests/support/DriverPictures.h"
#include "tests/support/GLDriverSetup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::video;
using tov::core::CPoint2d;
using tov::core::CRect;
using tov::core::CSize;
using tov::test::hexColor;

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr uint32_t kBackground = 0xFF304860u;
constexpr uint32_t kRgb = 0x00FFFFFFu;
constexpr int32_t kCloseDifference = 2;
constexpr double kCloseShare = 0.99;
constexpr int32_t kLargestDifference = 8;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
// The one colour of the stretched texture: the drivers filter images apart by design (nearest on
// OpenGL, linear on Direct3D 9, the material's on Direct3D 8), and a texture of one colour is the
// same under every filter, so a stretched image shows where the quad lies and how its corner
// colours run.
constexpr uint32_t kPlain = 0xFFC08040u;

// A one-texel checker of black and white, size x size.
std::vector<uint32_t> checkerTexels(int32_t size) {
    std::vector<uint32_t> texels;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            texels.push_back((x + y) % 2 ? kWhite : kBlack);
        }
    }
    return texels;
}

// Sixteen texels of distinct colours and alphas, 4 x 4, for the sprites.
std::vector<uint32_t> sheetTexels() {
    std::vector<uint32_t> texels;
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t alpha = i % 4 == 3 ? 0x60u : 0xFFu;
        texels.push_back((alpha << 24) | ((i * 16) << 16) | ((255 - i * 12) << 8) | ((i * 37) & 0xFF));
    }
    return texels;
}

CMaterial flatMaterial(uint32_t type, IDeviceTexture* texture) {
    CMaterial material;
    material.materialType = type;
    material.lighting = false;
    material.depthTest = DEPTH_TEST_OFF;
    material.depthWrite = false;
    material.layers[0].texture = texture;
    material.layers[0].bilinear = false;
    return material;
}

// One driver under test with the textures of the scenes; all three share the interface.
struct SDriverUnderTest {
    const char* name = "";
    IDriver* driver = nullptr;
    IDeviceTexture* checker = nullptr;
    IDeviceTexture* plain = nullptr;
    IDeviceTexture* sheet = nullptr;

    void makeTextures() {
        checker = test::createPixelTexture(driver, 16, 16, checkerTexels(16));
        plain = test::createPixelTexture(driver, 4, 4, std::vector<uint32_t>(16, kPlain));
        sheet = test::createPixelTexture(driver, 4, 4, sheetTexels());
    }
    void releaseTextures() {
        releaseContent(checker);
        releaseContent(plain);
        releaseContent(sheet);
    }
};

// A scene: what it draws, the channels compared, and whether it holds lines.
struct SScene {
    const char* name;
    std::function<void(SDriverUnderTest&)> draw;
    bool lines = false;
};

// Each drawing call the game makes, one scene each.
std::vector<SScene> makeScenes() {
    std::vector<SScene> scenes;
    scenes.push_back({"sprite batch", [](SDriverUnderTest& d) {
                          IQuadBatcher* batcher = d.driver->getQuadBatcher();
                          batcher->begin();
                          const CMaterial sprite = flatMaterial(MATERIAL_SPRITE_COLOR_MODULATE, d.sheet);
                          test::addD3DQuad(d.driver, sprite, CRect<float>(4, 4, 20, 20), kWhite,
                                           CRect<float>(0, 0, 1, 1));
                          test::addD3DQuad(d.driver, sprite, CRect<float>(12, 8.25f, 44, 40.25f), 0xC0FF8040u,
                                           CRect<float>(0, 0, 1, 1));
                          const CMaterial solid = flatMaterial(MATERIAL_SOLID, nullptr);
                          test::addD3DQuad(d.driver, solid, CRect<float>(40, 2, 60, 30), 0xFF20C040u,
                                           CRect<float>(0, 0, 1, 1));
                          batcher->end();
                      }});
    scenes.push_back({"drawImage at 1:1, clipped", [](SDriverUnderTest& d) {
                          const CRect<int32_t> clip(0, 0, 50, 40);
                          d.driver->drawImage(d.checker, CPoint2d(5, 7), CRect<int32_t>(0, 0, 16, 16),
                                              nullptr, CColor(kWhite), false);
                          d.driver->drawImage(d.checker, CPoint2d(40, 30), CRect<int32_t>(2, 3, 16, 16),
                                              &clip, CColor(0xFFFF8080u), false);
                      }});
    scenes.push_back({"drawImageRect at 1:1", [](SDriverUnderTest& d) {
                          d.driver->drawImageRect(d.checker, CRect<int32_t>(5, 7, 21, 23),
                                                  CRect<int32_t>(0, 0, 16, 16), nullptr, nullptr, false);
                      }});
    scenes.push_back({"drawImageRect stretched, with corner colours", [](SDriverUnderTest& d) {
                          const CColor corners[4] = {CColor(kWhite), CColor(0xFFFF0000u), CColor(0xFF00FF00u),
                                                     CColor(0xFF0000FFu)};
                          d.driver->drawImageRect(d.plain, CRect<int32_t>(4, 4, 28, 20),
                                                  CRect<int32_t>(0, 0, 4, 4), nullptr, nullptr, false);
                          d.driver->drawImageRect(d.plain, CRect<int32_t>(30, 6, 62, 46),
                                                  CRect<int32_t>(1, 1, 3, 3), nullptr, corners, false);
                      }});
    scenes.push_back({"gradient", [](SDriverUnderTest& d) {
                          d.driver->drawGradientRect(CRect<int32_t>(3, 5, 61, 45), CColor(0xFFFF0000u),
                                                     CColor(0xFF00FF00u), CColor(0xFF0000FFu), CColor(kWhite),
                                                     nullptr);
                      }});
    scenes.push_back({"lines and the corner pixels",
                      [](SDriverUnderTest& d) {
                          d.driver->drawLine(core::CVector2d(2.5f, 20.5f), core::CVector2d(50.5f, 20.5f),
                                             CColor(0xFFFFFF00u));
                          d.driver->drawLine(core::CVector2d(30.5f, 3.5f), core::CVector2d(30.5f, 40.5f),
                                             CColor(0xFF00FFFFu));
                          d.driver->drawPixel(0, 0, CColor(0xFFFF0000u));
                          d.driver->drawPixel(kWidth - 1, 0, CColor(0xFF00FF00u));
                          d.driver->drawPixel(0, kHeight - 1, CColor(0xFF0000FFu));
                          d.driver->drawPixel(kWidth - 1, kHeight - 1, CColor(kWhite));
                      },
                      true});
    scenes.push_back({"colour write mask", [](SDriverUnderTest& d) {
                          IQuadBatcher* batcher = d.driver->getQuadBatcher();
                          batcher->begin();
                          CMaterial masked = flatMaterial(MATERIAL_SOLID, nullptr);
                          masked.colorWriteMask = COLOR_WRITE_RED | COLOR_WRITE_BLUE;
                          test::addD3DQuad(d.driver, masked, CRect<float>(8, 8, 40, 40), kWhite,
                                           CRect<float>(0, 0, 1, 1));
                          batcher->end();
                      }});
    scenes.push_back(
        {"an untextured quad after a released texture", [](SDriverUnderTest& d) {
             IDeviceTexture* red = test::createPixelTexture(d.driver, 2, 2, {kRed, kRed, kRed, kRed});
             IQuadBatcher* batcher = d.driver->getQuadBatcher();
             batcher->begin();
             test::addD3DQuad(d.driver, flatMaterial(MATERIAL_SPRITE_COLOR_MODULATE, red),
                              CRect<float>(2, 2, 30, 30), kWhite, CRect<float>(0, 0, 1, 1));
             batcher->end();
             d.driver->drawImage(red, CPoint2d(40, 2), CRect<int32_t>(0, 0, 2, 2), nullptr, CColor(kWhite),
                                 false);
             red->release();
             batcher->begin();
             test::addD3DQuad(d.driver, flatMaterial(MATERIAL_SOLID, nullptr), CRect<float>(10, 10, 50, 40),
                              kWhite, CRect<float>(0, 0, 1, 1));
             batcher->end();
         }});
    return scenes;
}

// The scene on the back buffer, as the screenshot after the frame shows it.
std::vector<uint32_t> drawScene(SDriverUnderTest& d, const SScene& scene) {
    // As the game begins its frames: colour and depth cleared, and an unlit material for the 2D
    // draws (the stand-in records lighting, it does not compute it).
    EXPECT_TRUE(d.driver->beginFrame(true, true, CColor(kBackground))) << d.name;
    d.driver->setMaterial(flatMaterial(MATERIAL_SOLID, nullptr));
    scene.draw(d);
    EXPECT_TRUE(d.driver->endFrame()) << d.name;
    return test::screenshotPixels(d.driver);
}

class DrawingAcrossDrivers : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_d3d9.get());
        ASSERT_TRUE(m_d3d8.get());
        m_gl = createGLDriver(test::makeGLTestParams(32, CSize(kWidth, kHeight)), nullptr);
        ASSERT_TRUE(m_gl);
        m_drivers[0].name = "Direct3D 9";
        m_drivers[0].driver = m_d3d9.get();
        m_drivers[1].name = "Direct3D 8";
        m_drivers[1].driver = m_d3d8.get();
        m_drivers[2].name = "OpenGL";
        m_drivers[2].driver = m_gl;
        for (SDriverUnderTest& d : m_drivers) {
            d.makeTextures();
            ASSERT_TRUE(d.checker && d.plain && d.sheet) << d.name;
        }
    }

    void TearDown() override {
        for (SDriverUnderTest& d : m_drivers) {
            d.releaseTextures();
        }
        releaseContent(m_gl);
    }

    // The scene drawn by every driver, OpenGL's last.
    std::vector<std::vector<uint32_t>> drawEverywhere(const SScene& scene) {
        std::vector<std::vector<uint32_t>> pictures;
        for (SDriverUnderTest& d : m_drivers) {
            pictures.push_back(drawScene(d, scene));
            EXPECT_EQ(pictures.back().size(), size_t(kWidth * kHeight)) << scene.name << ", " << d.name;
            pictures.back().resize(size_t(kWidth * kHeight));
        }
        return pictures;
    }

    test::CD3DTestEnvironment m_environment{test::makeD3D9TestProfile(kWidth, kHeight)};
    test::CD3D9TestDriver m_d3d9{test::makeD3D9TestParams(kWidth, kHeight)};
    test::CD3D8TestDriver m_d3d8{test::makeD3D8TestParams(kWidth, kHeight)};
    IDriver* m_gl = nullptr;
    SDriverUnderTest m_drivers[3];
};

TEST_F(DrawingAcrossDrivers, EveryDrawingCallGivesTheSamePictureOnEveryDriver) {
    const size_t pixels = size_t(kWidth * kHeight);
    for (const SScene& scene : makeScenes()) {
        const std::vector<std::vector<uint32_t>> pictures = drawEverywhere(scene);
        const std::vector<uint32_t>& gl = pictures[2];
        EXPECT_GT(test::drawnShare(gl, kBackground, kRgb), 0.0) << scene.name << ": nothing drawn";
        for (size_t i = 0; i < 2; ++i) {
            const test::SPictureDifference d = test::comparePictures(pictures[i], gl, kRgb, kCloseDifference);
            const std::string where = std::string(scene.name) + ", " + m_drivers[i].name +
                                      " against OpenGL: at " + std::to_string(d.worst % kWidth) + ", " +
                                      std::to_string(d.worst / kWidth) + " " +
                                      hexColor(pictures[i][d.worst]) + " and " + hexColor(gl[d.worst]);
            std::printf("%s, %s: largest difference %d, %zu of %zu pixels more than %d apart\n", scene.name,
                        m_drivers[i].name, d.largest, d.beyondClose, pixels, kCloseDifference);
            if (scene.lines) {
                EXPECT_LE(d.beyondClose, 2u) << where;
            } else {
                EXPECT_LE(d.largest, kLargestDifference) << where;
                EXPECT_GE(d.closeShare(pixels), kCloseShare) << where;
            }
        }
    }
}

// The checker texture's pixels where both 1:1 scenes put it, at (5, 7).
bool checkerAt5And7(int32_t x, int32_t y, uint32_t& expected) {
    if (x < 5 || x >= 21 || y < 7 || y >= 23) {
        return false;
    }
    expected = (x - 5 + y - 7) % 2 ? kWhite : kBlack;
    return true;
}

// Where the picture is known exactly, each driver draws it.
TEST_F(DrawingAcrossDrivers, KnownPicturesAreDrawnExactlyByEachDriver) {
    const std::vector<SScene> scenes = makeScenes();
    const auto sceneNamed = [&](const std::string& name) {
        for (const SScene& scene : scenes) {
            if (name == scene.name) {
                return scene;
            }
        }
        ADD_FAILURE() << "no scene " << name;
        return scenes.front();
    };
    struct SKnown {
        const char* scene;
        // The pixel's colour, or the background where expected gives none.
        std::function<bool(int32_t x, int32_t y, uint32_t& expected)> at;
    };
    const SKnown known[] = {
        {"drawImageRect at 1:1", checkerAt5And7},
        {"drawImage at 1:1, clipped", checkerAt5And7},
        {"lines and the corner pixels",
         [](int32_t x, int32_t y, uint32_t& expected) {
             const bool left = x == 0;
             const bool right = x == kWidth - 1;
             const bool top = y == 0;
             const bool bottom = y == kHeight - 1;
             if ((left || right) && (top || bottom)) {
                 expected = top ? (left ? 0xFFFF0000u : 0xFF00FF00u) : (left ? 0xFF0000FFu : kWhite);
                 return true;
             }
             expected = kBackground;
             return x < 2 || x > 51 || y < 2 || y > 41;
         }},
        {"drawImageRect stretched, with corner colours",
         [](int32_t x, int32_t y, uint32_t& expected) {
             if (x < 4 || x >= 28 || y < 4 || y >= 20) {
                 expected = kBackground;
                 return x < 30 && (y < 6 || y >= 46 || x < 29);
             }
             expected = kPlain;
             return true;
         }},
        {"colour write mask",
         [](int32_t x, int32_t y, uint32_t& expected) {
             if (x < 8 || x >= 40 || y < 8 || y >= 40) {
                 return false;
             }
             expected = 0xFFFF48FFu;
             return true;
         }},
        {"an untextured quad after a released texture",
         [](int32_t x, int32_t y, uint32_t& expected) {
             if (x < 10 || x >= 50 || y < 10 || y >= 40) {
                 return false;
             }
             expected = kWhite;
             return true;
         }},
    };
    for (const SKnown& k : known) {
        const std::vector<std::vector<uint32_t>> pictures = drawEverywhere(sceneNamed(k.scene));
        for (size_t i = 0; i < 3; ++i) {
            size_t wrong = 0;
            std::string first;
            for (int32_t y = 0; y < kHeight; ++y) {
                for (int32_t x = 0; x < kWidth; ++x) {
                    uint32_t expected = 0;
                    const uint32_t got = pictures[i][size_t(y * kWidth + x)];
                    if (k.at(x, y, expected) && !test::colorsNear(got | 0xFF000000u, expected, 1)) {
                        if (wrong++ == 0) {
                            first = std::to_string(x) + ", " + std::to_string(y) + ": " + hexColor(got) +
                                    " for " + hexColor(expected);
                        }
                    }
                }
            }
            EXPECT_EQ(wrong, 0u) << k.scene << ", " << m_drivers[i].name << ": first at " << first;
        }
    }
}

} // namespace
