// The OpenGL driver on Mesa's software rasteriser, headless: an offscreen surface of EGL's
// surfaceless platform with a compatibility context.

#include "engine/video/backends/GLDriver.h"

#include "engine/platform/host/HostGl.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/Material.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/ShaderServices.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/DriverPictures.h"
#include "tests/support/GLDriverSetup.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace tov;
using namespace tov::video;
using tov::core::CPoint2d;
using tov::core::CRect;
using tov::core::CSize;
using tov::test::CLogCapture;
using tov::test::containsLine;
using tov::test::hexColor;
using tov::test::makeGLTestParams;

// Serves log lines whose tail differs between machines or runs, such as the rasteriser's own
// version after its name, where containsLine would need the full text. It stops at the first
// match.
bool hasLineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
        // compare cuts the count to the line's length, so a line shorter than the prefix counts as
        // different and nothing is read past its end.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return true;
        }
    }
    return false;
}

// An image of format whose every pixel is argb.
CSoftwareImage* filledImage(uint32_t format, const CSize& size, uint32_t argb) {
    // The caller gets the image with the count of its creation and must release it. fill stores
    // argb in the image's own format, so a narrow format keeps only the upper bits of each
    // channel; the upload test uses this to narrow a pixel it has read back.
    CSoftwareImage* image = new CSoftwareImage(content::CCreationParams(), format, size);
    image->fill(CColor(argb));
    return image;
}

// The pixel of a screenshot, as A8R8G8B8.
uint32_t screenPixel(CSoftwareImage* shot, uint32_t x, uint32_t y) {
    // A screenshot in R8G8B8 has no alpha of its own and the pixel comes back with 0xFF there,
    // which is why the expected colours of the tests all begin with ff.
    return shot->getPixel(x, y).color;
}

// The pixel of a locked A8R8G8B8 texture.
uint32_t lockedPixel(IDeviceTexture* texture, const void* pixels, uint32_t x, uint32_t y) {
    uint32_t value = 0;
    // Valid only between lock and unlock: the pitch is 0 while the texture is not locked, and
    // every row would then read as row 0. The pitch counts bytes: in a texture 3 texels wide it is
    // 12, so texel (2, 1) lies at 12 + 2 * 4 = 20. The copy avoids reading a uint32_t through a
    // byte pointer.
    std::memcpy(&value, static_cast<const uint8_t*>(pixels) + y * texture->getPitch() + x * 4, 4);
    return value;
}

// Holds one driver at a time. A test calls start before anything else, since the helpers that make
// textures and draw use m_driver unchecked, and a test that needs several drivers releases each
// before it starts the next.
class GLDriverTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a test that returns early still gives its driver
    // back. Tests that release the driver themselves rely on releaseContent leaving the pointer
    // null, or this would release it twice.
    void TearDown() override { releaseContent(m_driver); }

    // A material of type without lighting, depth test or culling: vertex colours as they are.
    static CMaterial unlitMaterial(uint32_t type) {
        // With lighting on, the vertex colours would go through the light computation, and with
        // the depth test on, a later quad at the same depth could lose to an earlier one. Culling
        // is off so that the winding of a quad's corners does not matter.
        CMaterial material;
        material.materialType = type;
        material.lighting = false;
        material.depthTest = DEPTH_TEST_OFF;
        material.backFaceCulling = false;
        return material;
    }

    // A started driver whose current material is unlit, so that shapes show their colours.
    CGLDriver* start(const SVideoParams& params = makeGLTestParams()) {
        // m_driver is overwritten without a release, so an earlier driver must be gone by now. On
        // failure it becomes null and null is returned, which the tests check with ASSERT_NE
        // before they go on.
        m_driver = static_cast<CGLDriver*>(createGLDriver(params, nullptr));
        if (m_driver) {
            m_driver->setMaterial(unlitMaterial(MATERIAL_SOLID));
        }
        return m_driver;
    }

    // A texture of the driver made from an image of format whose every pixel is argb (count 1
    // for the caller).
    IDeviceTexture* filledTexture(uint32_t format, const CSize& size, uint32_t argb) {
        // The image is needed only for the creation, and its count is dropped here, so the caller
        // has just the texture to release. m_driver must have been started.
        CSoftwareImage* image = filledImage(format, size, argb);
        IDeviceTexture* texture = m_driver->createTextureFromImage(image);
        image->release();
        return texture;
    }

    // A sprite material over texture: alpha-blended, no depth, no lighting.
    static CMaterial spriteMaterial(IDeviceTexture* texture) {
        // The filter stays at the default of CMaterial. That makes no difference for a texture of
        // one colour; the test that draws a two-coloured texture through this material sets
        // bilinear itself.
        CMaterial material = unlitMaterial(MATERIAL_SPRITE_COLOR_MODULATE);
        material.layers[0].texture = texture;
        return material;
    }

    // One quad of the batcher from (x1, y1) to (x2, y2) with the whole texture.
    void drawQuad(const CMaterial& material, float x1, float y1, float x2, float y2, uint32_t color) {
        // The batcher is given a pointer to the material, so the material has to live until end.
        // Because begin and end both lie in this call, a temporary passed as the argument lives
        // long enough.
        IQuadBatcher* batcher = m_driver->getQuadBatcher();
        batcher->begin();
        // The corners run from the upper left by way of the upper right and lower right to the
        // lower left, and the texture coordinates follow in the same order. A quad from 8 to 24
        // covers the pixels 8 to 23.
        batcher->addQuadPoints(&material, core::CVector2d(x1, y1), core::CVector2d(x2, y1),
                               core::CVector2d(x2, y2), core::CVector2d(x1, y2), core::CVector2d(0, 0),
                               core::CVector2d(1, 0), core::CVector2d(1, 1), core::CVector2d(0, 1), 0.0f,
                               CColor(color));
        batcher->end();
    }

    // The fixture's own count on the driver; null before start, after a failed start and after a
    // release.
    CGLDriver* m_driver = nullptr;
};

TEST_F(GLDriverTest, StartsOnTheCompatibilityContextAndNamesItsVersions) {
    // The capture has to exist before start, because the lines checked here are written while the
    // driver starts.
    CLogCapture capture;
    ASSERT_NE(start(), nullptr);
    const std::vector<std::string> lines = capture.lines();
    EXPECT_TRUE(containsLine(lines, "INF: Using renderer: OpenGL 4.5")) << capture.take();
    EXPECT_TRUE(containsLine(lines, "INF: GLSL version: 4.5")) << capture.take();
    EXPECT_TRUE(containsLine(lines, "INF: OpenGL driver version is 1.2 or better.")) << capture.take();
    // Mesa puts the LLVM version and the vector width after this name, so only the beginning can
    // be compared.
    EXPECT_TRUE(hasLineStarting(lines, "INF: llvmpipe")) << capture.take();
    EXPECT_FALSE(hasLineStarting(lines, "ERR: ")) << capture.take();
    EXPECT_EQ(std::u16string(m_driver->getName()), u"OpenGL 4.5");
    EXPECT_EQ(m_driver->getDriverType(), DRIVER_OPENGL);
    EXPECT_EQ(std::string(m_driver->getVendorText()), "Mesa/X.org");
    // The driver serves as its own shader services. The cast matters: a base class part can lie at
    // another address than the whole object, so the two pointers are compared as the same
    // interface type.
    EXPECT_EQ(m_driver->getShaderServices(), static_cast<IShaderServices*>(m_driver));
    EXPECT_EQ(m_driver->getMaxPrimitiveCount(), 0xFFFFu);
}

TEST_F(GLDriverTest, ReportsTheFeaturesOfTheContextAndHonoursSwitchedOffOnes) {
    ASSERT_NE(start(), nullptr);
    struct Case {
        uint32_t feature;
        bool expected;
    };
    // The stencil buffer is false here and true in the next test, which differs only in asking for
    // one: the answer follows the parameters of the start. The last row is the count value of the
    // list, which stands for no feature and has to be answered with false.
    const Case cases[] = {
        {FEATURE_RENDER_TO_TARGET, true},
        {FEATURE_HARDWARE_TL, false},
        {FEATURE_MULTITEXTURE, true},
        {FEATURE_BILINEAR_FILTER, true},
        {FEATURE_MIP_MAP, true},
        {FEATURE_MIP_MAP_AUTO_UPDATE, true},
        {FEATURE_STENCIL_BUFFER, false},
        {FEATURE_VERTEX_SHADER_1_1, false},
        {FEATURE_PIXEL_SHADER_2_0, false},
        {FEATURE_ASSEMBLY_VERTEX_PROGRAM, true},
        {FEATURE_ASSEMBLY_FRAGMENT_PROGRAM, true},
        {FEATURE_SHADING_LANGUAGE, true},
        {FEATURE_HIGH_LEVEL_SHADERS, false},
        {FEATURE_TEXTURE_NON_SQUARE, true},
        {FEATURE_TEXTURE_NON_POWER_OF_TWO, true},
        {FEATURE_FRAME_BUFFER_OBJECT, true},
        {FEATURE_VERTEX_BUFFER_OBJECT, true},
        {FEATURE_MULTISAMPLING, true},
        {FEATURE_COLOR_MASK, true},
        {FEATURE_COUNT, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_driver->hasFeature(c.feature), c.expected) << "feature " << c.feature;
    }
    // Switching a feature off changes what hasFeature answers but not what was found in the
    // context: caps.multitexture is still true a few lines below.
    m_driver->setFeatureAllowed(FEATURE_MULTITEXTURE, false);
    EXPECT_FALSE(m_driver->hasFeature(FEATURE_MULTITEXTURE));
    const SGLCapabilities& caps = m_driver->getCapabilities();
    // The version is kept as major * 100 + minor, so the 4.5 of the renderer's name gives 4 * 100
    // + 5 = 405. The shading language's version is kept the same way.
    EXPECT_EQ(caps.version, 405u);
    EXPECT_EQ(caps.shadingLanguageVersion, 405u);
    EXPECT_EQ(caps.textureUnits, 4u);
    EXPECT_TRUE(caps.multitexture);
    EXPECT_NE(caps.bindFramebuffer, nullptr);
    EXPECT_NE(caps.createShaderObject, nullptr);
    EXPECT_GT(caps.pointSize[1], 1.0f);
}

TEST_F(GLDriverTest, AStencilBufferAskedForIsReported) {
    SVideoParams params = makeGLTestParams();
    // Has to be set before start, since the pixel format with or without stencil bits is chosen
    // there.
    params.stencilBuffer = true;
    ASSERT_NE(start(params), nullptr);
    EXPECT_TRUE(m_driver->hasFeature(FEATURE_STENCIL_BUFFER));
}

TEST_F(GLDriverTest, TheBackBufferHasExactlyTheColourSizesAsked) {
    struct Case {
        uint32_t colorBits;
        uint32_t format;
    };
    // The surfaceless platform lists 10-bit configs first: a 32-bit request must not get one.
    const Case cases[] = {{32, COLOR_FORMAT_R8G8B8}, {16, COLOR_FORMAT_R5G6B5}};
    for (const Case& c : cases) {
        // Each round starts a driver of its own, because the colour depth is fixed with the
        // surface's pixel format. The release at the end of the round is needed before start
        // stores the next driver.
        ASSERT_NE(start(makeGLTestParams(c.colorBits)), nullptr) << c.colorBits;
        EXPECT_EQ(m_driver->getBackBufferFormat(), c.format) << c.colorBits;
        releaseContent(m_driver);
    }
}

TEST_F(GLDriverTest, MultisamplingTakesTheMostSamplesAFormatOffersUpToSixteen) {
    struct Case {
        uint32_t colorBits;
        uint8_t asked;
        uint8_t kept;
        uint32_t format;
    };
    // The software rasteriser offers 4 samples, and only with 8-bit channels.
    const Case cases[] = {
        {32, 4, 4, COLOR_FORMAT_A8R8G8B8},
        {32, 32, 4, COLOR_FORMAT_A8R8G8B8},
        {32, 1, 0, COLOR_FORMAT_R8G8B8},
        {16, 4, 0, COLOR_FORMAT_R5G6B5},
    };
    for (const Case& c : cases) {
        SVideoParams params = makeGLTestParams(c.colorBits);
        // A request is a wish and not a condition. Asking for 32 samples gives the 4 on offer,
        // asking for 4 at 16 bits gives none, and the driver starts in both cases. One sample is
        // no multisampling, so it is reported as 0 and leaves the format at R8G8B8, as without
        // any.
        params.antiAlias = c.asked;
        // The sample count is a uint8_t, which a stream would print as a character; the conversion
        // to int prints the number.
        ASSERT_NE(start(params), nullptr) << c.colorBits << " bits, " << int(c.asked) << " samples";
        EXPECT_EQ(m_driver->getAntiAlias(), c.kept) << c.colorBits << " bits, " << int(c.asked) << " samples";
        EXPECT_EQ(m_driver->getBackBufferFormat(), c.format) << c.colorBits << " bits, " << int(c.asked);
        releaseContent(m_driver);
    }
}

// The real layer, with setSwapInterval refused.
class CRefusingSwapInterval final : public host::IHostGl {
public:
    // Forwarded to the real layer, as are all the calls but the two about the swap interval, so
    // the driver gets a working surface and context and meets a single refusal.
    host::HostGlDrawable openDrawable(uint32_t window, int32_t width, int32_t height) override {
        return m_real.openDrawable(window, width, height);
    }
    bool closeDrawable(host::HostGlDrawable drawable) override { return m_real.closeDrawable(drawable); }
    int32_t choosePixelFormat(host::HostGlDrawable drawable, const host::SGlPixelFormat& request) override {
        return m_real.choosePixelFormat(drawable, request);
    }
    bool offersMultisampleChoice() const override { return m_real.offersMultisampleChoice(); }
    bool setPixelFormat(host::HostGlDrawable drawable, int32_t format) override {
        return m_real.setPixelFormat(drawable, format);
    }
    bool describePixelFormat(host::HostGlDrawable drawable, int32_t format,
                             host::SGlPixelFormat& description) override {
        return m_real.describePixelFormat(drawable, format, description);
    }
    bool offersContextAttributes() const override { return m_real.offersContextAttributes(); }
    host::HostGlContext createContext(host::HostGlDrawable drawable) override {
        return m_real.createContext(drawable);
    }
    host::HostGlContext createContextWithAttributes(host::HostGlDrawable drawable, host::HostGlContext share,
                                                    const int32_t* attributes) override {
        return m_real.createContextWithAttributes(drawable, share, attributes);
    }
    bool makeCurrent(host::HostGlDrawable drawable, host::HostGlContext context) override {
        return m_real.makeCurrent(drawable, context);
    }
    bool deleteContext(host::HostGlContext context) override { return m_real.deleteContext(context); }
    host::HostGlFunction getProcAddress(const char* name) override { return m_real.getProcAddress(name); }
    // Answers true whatever the real layer offers; otherwise the driver might never get as far as
    // the call that is refused.
    bool offersSwapInterval() const override { return true; }
    // Records the request before refusing it, so the test can tell a refused call from one that
    // was never made.
    bool setSwapInterval(int32_t interval) override {
        asked.push_back(interval);
        return false;
    }
    bool swapBuffers(host::HostGlDrawable drawable) override { return m_real.swapBuffers(drawable); }

    // The intervals asked for, in order; it stays empty as long as no one calls setSwapInterval.
    std::vector<int32_t> asked;

private:
    // Bound while the object is constructed, so the object has to be made before it is installed
    // with setHostGl. Made afterwards, it would get itself from getHostGl and forward its calls to
    // itself without end.
    host::IHostGl& m_real = host::getHostGl();
};

TEST_F(GLDriverTest, ARefusedSwapIntervalIsNotFatal) {
    CRefusingSwapInterval layer;
    // The layer is global to the process and this one lives on the stack, so the previous one must
    // be put back before the test returns. For that reason the checks below are EXPECT and not
    // ASSERT: an early return would leave a pointer to a destroyed object behind for the later
    // tests.
    host::IHostGl* previous = host::setHostGl(&layer);
    SVideoParams params = makeGLTestParams();
    params.vsync = true;
    CLogCapture capture;
    start(params);
    const std::vector<std::string> lines = capture.lines();
    EXPECT_NE(m_driver, nullptr);
    // Exactly one request, for interval 1: vsync asks once and does not try again after the
    // refusal.
    EXPECT_EQ(layer.asked, std::vector<int32_t>{1});
    EXPECT_TRUE(containsLine(lines, "WRN: Could not set the swap interval.")) << capture.take();
    EXPECT_FALSE(hasLineStarting(lines, "ERR: ")) << capture.take();
    // Beyond the warning, the driver has to be usable: a whole frame with its swap must still
    // succeed.
    if (m_driver) {
        EXPECT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
        EXPECT_TRUE(m_driver->endFrame());
    }
    // Not left to TearDown, which runs after the local layer is destroyed. The driver closes its
    // context and surface while the layer it was started with is still installed, and only then is
    // the previous one put back.
    releaseContent(m_driver);
    host::setHostGl(previous);
}

TEST_F(GLDriverTest, FunctionLookUpFindsOnlyWhatTheContextOffers) {
    ASSERT_NE(start(), nullptr);
    host::IHostGl& gl = host::getHostGl();
    // Both names carry an extension's suffix. They show that the look-up finds extension functions
    // and does not simply turn down everything beyond the core.
    EXPECT_NE(gl.getProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_NE(gl.getProcAddress("glBindFramebufferEXT"), nullptr);
    // EGL itself would hand out a pointer for each of these.
    for (const char* name :
         {"glNoSuchFunctionAtAll", "wglSwapIntervalEXT", "glStencilFuncSeparateATIX", ""}) {
        // EGL may return a non-null pointer for a function the context does not support, so a
        // pointer from EGL proves nothing and the layer has to decide by what the context offers.
        // One name here belongs to the Windows binding, and another only has a letter too many,
        // which a comparison by prefix would let through.
        EXPECT_EQ(gl.getProcAddress(name), nullptr) << name;
    }
    EXPECT_EQ(gl.getProcAddress(nullptr), nullptr);
}

TEST_F(GLDriverTest, ScreenshotIsR8G8B8WithTheTopRowFirst) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(64, 48))), nullptr);
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    // The picture is uneven in both directions: red across rows 0 to 3, blue in rows 44 to 47 on
    // the left half only. OpenGL hands rows over from the bottom up, so without the reversal (0,
    // 0) would come out blue, and a picture mirrored sideways would show at (0, 47) and (32, 47).
    m_driver->drawRect(CColor(0xFFFF0000u), CRect<int32_t>(0, 0, 64, 4), nullptr);
    m_driver->drawRect(CColor(0xFF0000FFu), CRect<int32_t>(0, 44, 32, 48), nullptr);
    // Taken before endFrame, so it reads the back buffer as drawn so far and does not depend on
    // what a swap leaves in it. Most of the tests below do the same.
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getColorFormat(), COLOR_FORMAT_R8G8B8);
    EXPECT_EQ(shot->getSize().width, 64);
    EXPECT_EQ(shot->getSize().height, 48);
    struct Case {
        uint32_t x;
        uint32_t y;
        uint32_t expected;
    };
    // The points lie on both sides of each edge: row 3 is the last red one and row 4 the first
    // black one, and column 31 is the last blue one in the bottom rows and column 32 is black.
    const Case cases[] = {{0, 0, 0xFFFF0000u},  {63, 3, 0xFFFF0000u},  {0, 4, 0xFF000000u},
                          {0, 47, 0xFF0000FFu}, {31, 44, 0xFF0000FFu}, {32, 47, 0xFF000000u}};
    for (const Case& c : cases) {
        EXPECT_EQ(hexColor(screenPixel(shot, c.x, c.y)), hexColor(c.expected)) << c.x << ", " << c.y;
    }
    shot->release();
    EXPECT_TRUE(m_driver->endFrame());
}

TEST_F(GLDriverTest, TexturesKeepTheImageSizeAndTakePowersOfTwoWhenAnySizeIsSwitchedOff) {
    struct Case {
        bool anySize;
        CSize textureSize;
    };
    // Without textures of any size each side grows to the next power of two: 100 becomes 128 and
    // 60 becomes 64.
    const Case cases[] = {{true, CSize(100, 60)}, {false, CSize(128, 64)}};
    for (const Case& c : cases) {
        ASSERT_NE(start(), nullptr);
        // Has to come before the texture is created, as the size is settled at creation.
        m_driver->setFeatureAllowed(FEATURE_TEXTURE_NON_POWER_OF_TWO, c.anySize);
        // Left half red, right half green, so the scaling shows at the seam.
        CSoftwareImage* image =
            new CSoftwareImage(content::CCreationParams(), COLOR_FORMAT_A8R8G8B8, CSize(100, 60));
        image->fill(CColor(0xFFFF0000u));
        image->fillRect(CRect<int32_t>(50, 0, 100, 60), CColor(0xFF00FF00u));
        IDeviceTexture* texture = m_driver->createTextureFromImage(image);
        image->release();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getSize().width, c.textureSize.width) << c.anySize;
        EXPECT_EQ(texture->getSize().height, c.textureSize.height) << c.anySize;
        // The source size remains that of the image even when the texture is larger, so a caller
        // can still work in the image's own pixels.
        EXPECT_EQ(texture->getSourceSize().width, 100);
        EXPECT_EQ(texture->getSourceSize().height, 60);
        void* pixels = texture->lock(true);
        ASSERT_NE(pixels, nullptr);
        // The last column and row of the texture as made: 99 and 59, or 127 and 63. In the larger
        // texture the lower right texel is green only if the image was scaled to fill it; an image
        // merely copied into the upper left corner would not reach that far.
        const uint32_t right = static_cast<uint32_t>(c.textureSize.width - 1);
        const uint32_t bottom = static_cast<uint32_t>(c.textureSize.height - 1);
        EXPECT_EQ(hexColor(lockedPixel(texture, pixels, 0, 0)), "ffff0000") << c.anySize;
        EXPECT_EQ(hexColor(lockedPixel(texture, pixels, right, bottom)), "ff00ff00") << c.anySize;
        texture->unlock();
        texture->release();
        releaseContent(m_driver);
    }
}

TEST_F(GLDriverTest, EveryImageFormatUploadsAndLocksAsA8R8G8B8) {
    ASSERT_NE(start(), nullptr);
    struct Case {
        uint32_t format;
        uint32_t argb;
    };
    // The colours fit their formats without loss, so a difference can only come from the upload or
    // the lock. In 0xFF08FC10 for R5G6B5 red is 1 * 8, green 63 * 4 and blue 2 * 8; in 0x80F01020
    // for A4R4G4B4 the lower half of each channel is empty.
    const Case cases[] = {
        {COLOR_FORMAT_A1R5G5B5, 0xFFF80800u}, {COLOR_FORMAT_A4R4G4B4, 0x80F01020u},
        {COLOR_FORMAT_R5G6B5, 0xFF08FC10u},   {COLOR_FORMAT_R8G8B8, 0xFF123456u},
        {COLOR_FORMAT_A8R8G8B8, 0x80123456u},
    };
    for (const Case& c : cases) {
        // Three pixels make rows of 6 bytes in the 16-bit formats and 9 in R8G8B8. Neither is a
        // multiple of 4, OpenGL's default row alignment, so an upload that assumed padded rows
        // would go wrong from the second row on.
        CSoftwareImage* image = filledImage(c.format, CSize(3, 2), c.argb);
        IDeviceTexture* texture = m_driver->createTextureFromImage(image);
        ASSERT_NE(texture, nullptr) << c.format;
        EXPECT_EQ(texture->getColorFormat(), c.format);
        EXPECT_EQ(texture->getPitch(), 0u) << "not locked";
        const void* pixels = texture->lock(false);
        ASSERT_NE(pixels, nullptr) << c.format;
        // While locked, the texture reports the format of the pixels handed out, not its own, and
        // the pitch goes with it: 3 texels * 4 bytes = 12. After unlock the texture's own format
        // is reported again.
        EXPECT_EQ(texture->getColorFormat(), static_cast<uint32_t>(COLOR_FORMAT_A8R8G8B8)) << c.format;
        EXPECT_EQ(texture->getPitch(), 12u) << c.format;
        // OpenGL widens narrow channels its own way: the pixel read back, narrowed again to the
        // image's format, must be the image's pixel.
        CSoftwareImage* back = filledImage(c.format, CSize(1, 1), lockedPixel(texture, pixels, 2, 1));
        // A 5-bit 31 was written as 0xF8 and OpenGL may read it back as 0xFF; both narrow to 31
        // again, so the stored bytes are compared and not the wide colours. The texel used is the
        // last of the last row, where a wrong row step would show.
        const int32_t bytes = image->getBytesPerPixel();
        EXPECT_EQ(std::memcmp(back->getData(), image->getData(), static_cast<size_t>(bytes)), 0)
            << "format " << c.format << " read back as " << hexColor(lockedPixel(texture, pixels, 2, 1));
        back->release();
        image->release();
        texture->unlock();
        EXPECT_EQ(texture->getColorFormat(), c.format);
        texture->release();
    }
}

TEST_F(GLDriverTest, ColourKeysWriteThroughTheLockAndKeepTheRowOrder) {
    ASSERT_NE(start(), nullptr);
    CSoftwareImage* image = filledImage(COLOR_FORMAT_A8R8G8B8, CSize(4, 4), 0xFF00FF00u);
    // One magenta texel in the upper left corner of a green image. Were the rows turned over when
    // the keyed pixels are written back, the cleared texel would end up in the bottom row and (0,
    // 0) would read green.
    image->setPixel(0, 0, CColor(0xFFFF00FFu));
    IDeviceTexture* texture = m_driver->createTextureFromImage(image);
    image->release();
    ASSERT_NE(texture, nullptr);
    // The colour is read from the texel at the given place, and the texels of that colour become 0
    // in all four channels, not only in alpha.
    m_driver->makeColorKeyFromPixel(texture, CPoint2d(0, 0));
    // A fresh read of level 0 after the upload of the keyed pixels.
    const void* pixels = texture->lock(true);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(hexColor(lockedPixel(texture, pixels, 0, 0)), "00000000");
    EXPECT_EQ(hexColor(lockedPixel(texture, pixels, 3, 3)), "ff00ff00");
    texture->unlock();
    texture->release();
}

TEST_F(GLDriverTest, RenderTargetsWithoutFrameBuffersAreLimitedToTheScreen) {
    ASSERT_NE(start(), nullptr);
    // Without frame-buffer objects a target is drawn in the window and copied from there, so it
    // cannot be larger than the 800 x 600 window.
    m_driver->setFeatureAllowed(FEATURE_FRAME_BUFFER_OBJECT, false);
    struct Case {
        CSize asked;
        CSize made;
    };
    // A side that is a power of two stays one: 1024 and 2048 come down to 512, the largest that
    // fits into 800 or 600. 1000 x 700 holds no power of two, so it is simply cut to 800 x 600.
    // What fits already stays as asked.
    const Case cases[] = {
        {CSize(1024, 1024), CSize(512, 512)},
        {CSize(1000, 700), CSize(800, 600)},
        {CSize(256, 128), CSize(256, 128)},
        {CSize(2048, 64), CSize(512, 64)},
    };
    for (const Case& c : cases) {
        IDeviceTexture* target = m_driver->createRenderTargetTexture(c.asked, COLOR_FORMAT_A8R8G8B8);
        ASSERT_NE(target, nullptr) << c.asked.width << " x " << c.asked.height;
        EXPECT_EQ(target->getSize().width, c.made.width) << c.asked.width << " x " << c.asked.height;
        EXPECT_EQ(target->getSize().height, c.made.height) << c.asked.width << " x " << c.asked.height;
        EXPECT_TRUE(target->isRenderTarget());
        EXPECT_FALSE(target->hasMipMaps());
        target->release();
    }
    // The targets above have no mip maps although the driver's flag for them is on: it is off only
    // during the creation. Textures made from images afterwards must still get theirs.
    EXPECT_TRUE(m_driver->getTextureFlag(TEXTURE_CREATE_MIP_MAPS)) << "restored after the call";
    // A size with an empty side gives null, not a texture of no pixels.
    EXPECT_EQ(m_driver->createRenderTargetTexture(CSize(0, 16), COLOR_FORMAT_A8R8G8B8), nullptr);
}

TEST_F(GLDriverTest, ARenderTargetIsDrawnIntoAndReadBackTopRowFirst) {
    struct Case {
        const char* name;
        bool frameBuffers;
    };
    const Case cases[] = {{"frame-buffer object", true}, {"copy of the window", false}};
    for (const Case& c : cases) {
        ASSERT_NE(start(), nullptr);
        // Decides how the next target is made, so it comes before createRenderTargetTexture. The
        // checks below are the same for both ways: a caller must not be able to tell them apart.
        m_driver->setFeatureAllowed(FEATURE_FRAME_BUFFER_OBJECT, c.frameBuffers);
        IDeviceTexture* target = m_driver->createRenderTargetTexture(CSize(64, 32), COLOR_FORMAT_A8R8G8B8);
        ASSERT_NE(target, nullptr) << c.name;
        ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
        ASSERT_TRUE(m_driver->setRenderTarget(target, true, true, CColor(0xFFFF0000u))) << c.name;
        // The size reported is that of the target while it is set. It goes back to the window's
        // 800 once the target is taken off, so 2D drawing in pixels follows the surface it goes
        // to.
        EXPECT_EQ(m_driver->getRenderTargetSize().width, 64) << c.name;
        EXPECT_EQ(m_driver->getRenderTargetSize().height, 32) << c.name;
        m_driver->drawRect(CColor(0xFF0000FFu), CRect<int32_t>(0, 0, 16, 8), nullptr);
        // The target has to be taken off before its pixels are read: where the picture is made in
        // the window, it reaches the texture only by a copy.
        ASSERT_TRUE(m_driver->setRenderTarget(nullptr, false, false, CColor()));
        EXPECT_EQ(m_driver->getRenderTargetSize().width, 800) << c.name;
        const void* pixels = target->lock(true);
        ASSERT_NE(pixels, nullptr) << c.name;
        // The rectangle covers columns 0 to 15 and rows 0 to 7 of the red target. With the bottom
        // row first, blue would lie in rows 24 to 31 and (0, 0) would read red.
        EXPECT_EQ(hexColor(lockedPixel(target, pixels, 0, 0)), "ff0000ff") << c.name;
        EXPECT_EQ(hexColor(lockedPixel(target, pixels, 15, 7)), "ff0000ff") << c.name;
        EXPECT_EQ(hexColor(lockedPixel(target, pixels, 16, 8)), "ffff0000") << c.name;
        EXPECT_EQ(hexColor(lockedPixel(target, pixels, 63, 31)), "ffff0000") << c.name;
        target->unlock();
        target->release();
        releaseContent(m_driver);
    }
}

TEST_F(GLDriverTest, ARenderTargetShowsUprightAsSpriteAndAsImage) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(64, 64))), nullptr);
    IDeviceTexture* target = m_driver->createRenderTargetTexture(CSize(32, 32), COLOR_FORMAT_A8R8G8B8);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(m_driver->setRenderTarget(target, true, true, CColor(0xFFFF0000u)));
    // Blue fills the upper quarter only. Shown upside down it would lie in rows 24 to 31, so the
    // checks at rows 2 and 28 would swap their colours.
    m_driver->drawRect(CColor(0xFF0000FFu), CRect<int32_t>(0, 0, 32, 8), nullptr);
    ASSERT_TRUE(m_driver->setRenderTarget(nullptr, true, true, CColor(0xFF000000u)));
    // The sprite on the left, the image on the right; blue on top in both.
    CMaterial sprite = spriteMaterial(target);
    // Without filtering, texels and pixels match one to one, so the edge between blue and red
    // stays sharp.
    sprite.layers[0].bilinear = false;
    // OpenGL keeps a rendered picture with its bottom row first, while textures made from images
    // start with the top row. The batcher takes plain texture coordinates and drawImage a source
    // rectangle in pixels, so each way has to allow for the difference by itself.
    drawQuad(sprite, 0, 0, 32, 32, 0xFFFFFFFFu);
    m_driver->drawImage(target, CPoint2d(32, 0), CRect<int32_t>(0, 0, 32, 32), nullptr, CColor(0xFFFFFFFFu),
                        false);
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    struct Case {
        uint32_t x;
        uint32_t y;
        uint32_t expected;
    };
    const Case cases[] = {
        {4, 2, 0xFF0000FFu}, {4, 28, 0xFFFF0000u}, {36, 2, 0xFF0000FFu}, {36, 28, 0xFFFF0000u}};
    for (const Case& c : cases) {
        EXPECT_EQ(hexColor(screenPixel(shot, c.x, c.y)), hexColor(c.expected)) << c.x << ", " << c.y;
    }
    shot->release();
    target->release();
}

TEST_F(GLDriverTest, RenderTargetMisuseFails) {
    ASSERT_NE(start(), nullptr);
    // A texture of another class than the driver's own. It has to be turned down before the driver
    // takes anything of its own from it, such as an OpenGL name.
    test::CRecordingTexture* foreign = new test::CRecordingTexture(COLOR_FORMAT_A8R8G8B8, CSize(4, 4));
    CLogCapture capture;
    EXPECT_FALSE(m_driver->setRenderTarget(foreign, false, false, CColor()));
    // A kind alone does not say which texture to draw into, so this one is refused and the log
    // points to the call that takes a texture. The frame buffer needs nothing more and is
    // accepted.
    EXPECT_FALSE(m_driver->setRenderTargetKind(RENDER_TARGET_RENDER_TEXTURE, false, false, CColor()));
    EXPECT_FALSE(m_driver->setRenderTargetKind(RENDER_TARGET_STEREO_LEFT, false, false, CColor()));
    EXPECT_TRUE(m_driver->setRenderTargetKind(RENDER_TARGET_FRAME_BUFFER, false, false, CColor()));
    const std::vector<std::string> lines = capture.lines();
    EXPECT_TRUE(containsLine(lines, "ERR: Fatal Error: Tried to set a texture not owned by this driver."));
    EXPECT_TRUE(containsLine(lines,
                             "ERR: Fatal Error: For render textures call setRenderTarget with the actual "
                             "texture as first parameter."));
    foreign->release();
}

TEST_F(GLDriverTest, SpritesBlendThroughTheQuadBatcher) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(64, 64))), nullptr);
    // Alpha 0x80 is 128 / 255, about 0.502. Over blue the red quad gives red 255 * 0.502 = 128 and
    // blue 255 * 0.498 = 127; the tolerance of 2 leaves room for rounding.
    IDeviceTexture* texture = filledTexture(COLOR_FORMAT_A8R8G8B8, CSize(8, 8), 0x80FFFFFFu);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF0000FFu)));
    CMaterial material = spriteMaterial(texture);
    // Half-transparent white modulated by red: half red over blue.
    drawQuad(material, 8, 8, 24, 24, 0xFFFF0000u);
    // Additive blending leaves out the share taken from the background: red still comes to 128,
    // but blue stays at its full 255. The flag alone must cause a new blend state, as type and
    // texture are unchanged.
    material.additiveBlending = true;
    drawQuad(material, 32, 8, 48, 24, 0xFFFF0000u);
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    const uint32_t blended = screenPixel(shot, 16, 16);
    EXPECT_NEAR(double((blended >> 16) & 0xFF), 128.0, 2.0) << hexColor(blended);
    // Neither the quad nor the background holds any green, so no rounding can bring it in and the
    // check is exact.
    EXPECT_EQ((blended >> 8) & 0xFF, 0u) << hexColor(blended);
    EXPECT_NEAR(double(blended & 0xFF), 127.0, 2.0) << hexColor(blended);
    const uint32_t added = screenPixel(shot, 40, 16);
    EXPECT_NEAR(double((added >> 16) & 0xFF), 128.0, 2.0) << hexColor(added);
    EXPECT_EQ(added & 0xFF, 0xFFu) << hexColor(added);
    // Columns 7 and 24 are the first ones outside a quad from 8 to 24. A shift of half a pixel or
    // more would colour one of them.
    EXPECT_EQ(hexColor(screenPixel(shot, 7, 16)), "ff0000ff") << "outside the quad";
    EXPECT_EQ(hexColor(screenPixel(shot, 24, 16)), "ff0000ff") << "the right edge is not covered";
    shot->release();
    EXPECT_TRUE(m_driver->endFrame());
    EXPECT_GT(m_driver->getPrimitiveCount(99), 0u);
    texture->release();
}

TEST_F(GLDriverTest, ATextureMadeBetweenTwoBatchesOfOneMaterialLeavesTheSecondItsTexture) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(32, 16))), nullptr);
    IDeviceTexture* red = filledTexture(COLOR_FORMAT_A8R8G8B8, CSize(4, 4), 0xFFFF0000u);
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    const CMaterial material = spriteMaterial(red);
    drawQuad(material, 0, 0, 8, 8, 0xFFFFFFFFu);
    // Uploading a texture binds it in OpenGL. The next batch uses the very material that is
    // already current, so a driver looking only for changes of material would see none, leave the
    // new texture bound and draw the second quad green.
    IDeviceTexture* green = filledTexture(COLOR_FORMAT_A8R8G8B8, CSize(4, 4), 0xFF00FF00u);
    drawQuad(material, 16, 0, 24, 8, 0xFFFFFFFFu);
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(hexColor(screenPixel(shot, 4, 4)), "ffff0000") << "before the new texture";
    EXPECT_EQ(hexColor(screenPixel(shot, 20, 4)), "ffff0000") << "after the new texture";
    shot->release();
    green->release();
    red->release();
}

TEST_F(GLDriverTest, ABatchAfterTheLastMaterialsTextureWentDrawsWithoutTouchingIt) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(32, 16))), nullptr);
    IDeviceTexture* red = filledTexture(COLOR_FORMAT_A8R8G8B8, CSize(4, 4), 0xFFFF0000u);
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    // Makes a material with the red texture the driver's current one. The quad's pixels are in the
    // back buffer from here on, so (4, 4) stays red after the texture has gone.
    drawQuad(spriteMaterial(red), 0, 0, 8, 8, 0xFFFFFFFFu);
    // The rectangle takes the texture off its unit; once its owner lets it go only the driver's
    // current material names it, and the next batch begins by applying that material again.
    m_driver->drawRect(CColor(0xFF0000FFu), CRect<int32_t>(24, 0, 32, 8), nullptr);
    red->release();
    IDeviceTexture* green = filledTexture(COLOR_FORMAT_A8R8G8B8, CSize(4, 4), 0xFF00FF00u);
    // The switch from the old material to this one is the critical step: whatever is still read
    // from the old one must not lead through the pointer to the released texture.
    drawQuad(spriteMaterial(green), 8, 0, 16, 8, 0xFFFFFFFFu);
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(hexColor(screenPixel(shot, 4, 4)), "ffff0000");
    EXPECT_EQ(hexColor(screenPixel(shot, 12, 4)), "ff00ff00");
    EXPECT_EQ(hexColor(screenPixel(shot, 28, 4)), "ff0000ff");
    shot->release();
    green->release();
}

TEST_F(GLDriverTest, ImageDrawsClipAndRefuseForeignTextures) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(32, 32))), nullptr);
    IDeviceTexture* texture = filledTexture(COLOR_FORMAT_A8R8G8B8, CSize(8, 8), 0xFF00FF00u);
    test::CRecordingTexture* foreign = new test::CRecordingTexture(COLOR_FORMAT_A8R8G8B8, CSize(8, 8));
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    const CRect<int32_t> whole(0, 0, 8, 8);
    m_driver->drawImage(texture, CPoint2d(4, 4), whole, nullptr, CColor(0xFFFFFFFFu), false);
    // Clipped to less than a pixel: nothing.
    const CRect<int32_t> clip(20, 20, 20, 28);
    // The image would cover columns and rows 16 to 23, but the clip has its left and right edge
    // both at 20 and so no width. Pixel (20, 20) has to stay black.
    m_driver->drawImage(texture, CPoint2d(16, 16), whole, &clip, CColor(0xFFFFFFFFu), false);
    // Partly clipped.
    const CRect<int32_t> corner(0, 24, 2, 32);
    // Of the eight columns of the image the clip leaves 0 and 1, hence green at (1, 25) and black
    // at (2, 25).
    m_driver->drawImage(texture, CPoint2d(0, 24), whole, &corner, CColor(0xFFFFFFFFu), false);
    CLogCapture capture;
    m_driver->drawImage(foreign, CPoint2d(24, 0), whole, nullptr, CColor(0xFFFFFFFFu), false);
    EXPECT_TRUE(
        containsLine(capture.lines(), "ERR: Fatal Error: Tried to set a texture not owned by this driver."));
    // Pixels right of or below the target draw nothing; one inside does.
    m_driver->drawPixel(32, 0, CColor(0xFFFFFFFFu));
    m_driver->drawPixel(0, 32, CColor(0xFFFFFFFFu));
    m_driver->drawPixel(30, 30, CColor(0xFFFF0000u));
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    struct Case {
        uint32_t x;
        uint32_t y;
        uint32_t expected;
    };
    // An image of 8 x 8 at (4, 4) ends at pixel 11, so (11, 11) is green and (12, 12) black. Pixel
    // (26, 2) lies where the refused texture would have been drawn.
    const Case cases[] = {{4, 4, 0xFF00FF00u},   {11, 11, 0xFF00FF00u}, {12, 12, 0xFF000000u},
                          {20, 20, 0xFF000000u}, {1, 25, 0xFF00FF00u},  {2, 25, 0xFF000000u},
                          {26, 2, 0xFF000000u},  {30, 30, 0xFFFF0000u}, {31, 31, 0xFF000000u}};
    for (const Case& c : cases) {
        EXPECT_EQ(hexColor(screenPixel(shot, c.x, c.y)), hexColor(c.expected)) << c.x << ", " << c.y;
    }
    shot->release();
    foreign->release();
    texture->release();
}

TEST_F(GLDriverTest, ImageRectsTakeCornerColoursAndUseTheClipOnlyAsScissorBox) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(32, 32))), nullptr);
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    // Upper left, lower left, lower right, upper right.
    const CColor colors[4] = {CColor(0xFFFF0000u), CColor(0xFF00FF00u), CColor(0xFF0000FFu),
                              CColor(0xFFFFFF00u)};
    const CRect<int32_t> clip(0, 0, 16, 32);
    // Without a texture the corner colours alone make the picture. The rectangle runs over the
    // full 32 columns, and the clip only hides what lies right of column 15.
    m_driver->drawImageRect(nullptr, CRect<int32_t>(0, 0, 32, 32), CRect<int32_t>(0, 0, 1, 1), &clip, colors,
                            false);
    // No colours: white; the scissor test is off again.
    m_driver->drawImageRect(nullptr, CRect<int32_t>(30, 0, 32, 2), CRect<int32_t>(0, 0, 1, 1), nullptr,
                            nullptr, false);
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    const uint32_t upperLeft = screenPixel(shot, 0, 0);
    const uint32_t lowerLeft = screenPixel(shot, 0, 31);
    // The centre of a corner pixel lies half a pixel inside, so the corner's colour is slightly
    // mixed with its neighbours'. At worst it loses 1/64 in each direction, which leaves about 247
    // of 255, still above 0xF0 = 240.
    EXPECT_GT((upperLeft >> 16) & 0xFF, 0xF0u) << hexColor(upperLeft);
    EXPECT_GT((lowerLeft >> 8) & 0xFF, 0xF0u) << hexColor(lowerLeft);
    EXPECT_EQ(hexColor(screenPixel(shot, 20, 20)), "ff000000") << "outside the scissor box";
    // This pixel lies outside the first call's clip, so it is white only if the scissor test was
    // switched off again.
    EXPECT_EQ(hexColor(screenPixel(shot, 31, 0)), "ffffffff");
    shot->release();
}

// The four corners of a quad over the pixels x0 .. x1 - 1, y0 .. y1 - 1 as vertices of kind V, in
// one colour.
template <class V> std::vector<V> quadCorners(float x0, float y0, float x1, float y1, uint32_t argb) {
    // The order is upper left, upper right, lower right, lower left. The indices 0, 1, 2 and 0, 2,
    // 3 used by the tests split such a quad along the diagonal from corner 0 to corner 2.
    const float xs[4] = {x0, x1, x1, x0};
    const float ys[4] = {y0, y0, y1, y1};
    std::vector<V> corners(4);
    for (int i = 0; i < 4; ++i) {
        // S2DVertex has x and y where the other kinds used here have a position. The choice is
        // made at compile time, because in an ordinary if both branches would have to compile for
        // every kind.
        if constexpr (std::is_same_v<V, S2DVertex>) {
            corners[i].x = xs[i];
            corners[i].y = ys[i];
        } else {
            corners[i].position = core::CVector3d(xs[i], ys[i], 0.0f);
        }
        corners[i].color = CColor(argb);
    }
    return corners;
}

TEST_F(GLDriverTest, VertexListsOfEveryKindShowTheirColoursWhateverWasDrawnBefore) {
    // Each list leaves its arrays on for the next, which turns off those it does not use; the
    // colours go to OpenGL as they lie in the vertices, or converted where a context cannot read
    // them so.
    for (bool bgra : {true, false}) {
        ASSERT_NE(start(makeGLTestParams(32, CSize(32, 32))), nullptr);
        if (!bgra) {
            // Changes the record of the running driver so that the way with converted colours is
            // taken on a context that may not need it. It comes before the first draw, and the
            // change ends with this round's driver.
            const_cast<SGLCapabilities&>(m_driver->getCapabilities()).bgraColorArrays = false;
        }
        const char* colors = bgra ? "BGRA colour arrays" : "converted colours";
        ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
        // Positions in pixels, as the quad batcher draws.
        ASSERT_TRUE(m_driver->setRenderMode2D());
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        // Red, green and blue differ in every list's colour, so swapped channels cannot go
        // unnoticed: 123456 would come out as 563412.
        const auto plain = quadCorners<S2DVertex>(0, 0, 8, 8, 0xFF123456u);
        const auto lit = quadCorners<SStandardVertex>(8, 0, 16, 8, 0xFF654321u);
        const auto again = quadCorners<S2DVertex>(16, 0, 24, 8, 0xFFA0B0C0u);
        const auto twoCoords = quadCorners<STwoCoordsVertex>(24, 0, 32, 8, 0xFF0C0B0Au);
        // The corners lie on pixel centres, so each point falls on one pixel: (4.5, 20.5) lights
        // (4, 20). Pixel (6, 22) in the middle stays black, which shows that the four vertices
        // were not joined to a filled shape.
        auto points = quadCorners<S2DVertex>(4.5f, 20.5f, 8.5f, 24.5f, 0xFF7F3F1Fu);
        // The order is part of the test. A plain 2D list comes first and again after kinds with
        // more or other data, and would misread its vertices, or read through an array left over
        // from another list, if the switch between kinds were incomplete.
        m_driver->drawPrimitiveList(plain.data(), 4, indices, 2, VERTEX_2D, INDEX_16BIT, PRIMITIVE_TRIANGLES);
        m_driver->drawPrimitiveList(lit.data(), 4, indices, 2, VERTEX_STANDARD, INDEX_16BIT,
                                    PRIMITIVE_TRIANGLES);
        // Without indices the vertices are taken as they lie, and the count of 4 means four points
        // here, while the 2 of the other calls means two triangles.
        m_driver->drawPrimitiveList(points.data(), 4, nullptr, 4, VERTEX_2D, INDEX_16BIT, PRIMITIVE_POINTS);
        m_driver->drawPrimitiveList(again.data(), 4, indices, 2, VERTEX_2D, INDEX_16BIT, PRIMITIVE_TRIANGLES);
        m_driver->drawPrimitiveList(twoCoords.data(), 4, indices, 2, VERTEX_TWO_COORDS, INDEX_16BIT,
                                    PRIMITIVE_TRIANGLES);
        CSoftwareImage* shot = m_driver->createScreenshot();
        ASSERT_NE(shot, nullptr);
        const struct {
            const char* name;
            uint32_t x;
            uint32_t y;
            const char* expected;
        } pixels[] = {{"2D list", 4, 4, "ff123456"},
                      {"standard list", 12, 4, "ff654321"},
                      {"2D list after it", 20, 4, "ffa0b0c0"},
                      {"two-coordinate list", 28, 4, "ff0c0b0a"},
                      {"point", 4, 20, "ff7f3f1f"},
                      {"between the points", 6, 22, "ff000000"}};
        for (const auto& pixel : pixels) {
            EXPECT_EQ(hexColor(screenPixel(shot, pixel.x, pixel.y)), pixel.expected)
                << pixel.name << ", " << colors;
        }
        shot->release();
        EXPECT_TRUE(m_driver->endFrame());
        releaseContent(m_driver);
    }
}

TEST_F(GLDriverTest, SecondCoordinatesReachTheSecondUnitAfterListsWithoutThem) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(32, 32))), nullptr);
    IDeviceTexture* white = filledTexture(COLOR_FORMAT_A8R8G8B8, CSize(2, 2), 0xFFFFFFFFu);
    CSoftwareImage* image = filledImage(COLOR_FORMAT_A8R8G8B8, CSize(2, 1), 0xFFFF0000u);
    image->setPixel(1, 0, CColor(0xFF0000FFu));
    IDeviceTexture* split = m_driver->createTextureFromImage(image);
    image->release();
    ASSERT_TRUE(white && split);
    // The second layer replaces the first: the picture is the second texture at the second
    // coordinates, red on the left half of each quad and blue on the right.
    CMaterial twoLayers = unlitMaterial(MATERIAL_SOLID_2LAYER);
    twoLayers.layers[0].texture = white;
    twoLayers.layers[1].texture = split;
    // With nearest texels the two halves keep their pure colours. Across 16 pixels, pixel 4 gets u
    // = 4.5 / 16 = 0.28 and the red texel, and pixel 12 gets 12.5 / 16 = 0.78 and the blue one.
    twoLayers.layers[0].bilinear = false;
    twoLayers.layers[1].bilinear = false;
    const CMaterial plain = unlitMaterial(MATERIAL_SOLID);
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    ASSERT_TRUE(m_driver->setRenderMode2D());
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // In the corner order of quadCorners this is 0 on the left and 1 on the right. The texture is
    // a single row high, so the second v has no effect and is not set.
    const float secondU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    auto twoCoords = quadCorners<STwoCoordsVertex>(0, 0, 16, 8, 0xFFFFFFFFu);
    auto twoCoords2D = quadCorners<S2DVertexTwoCoords>(0, 16, 16, 24, 0xFFFFFFFFu);
    for (int i = 0; i < 4; ++i) {
        // The first coordinates are not set to run across the quad. If the second unit were fed
        // from them, it would show one colour all over, and one of the left and right checks would
        // fail.
        twoCoords[i].u2 = secondU[i];
        twoCoords2D[i].u2 = secondU[i];
    }
    const auto gap = quadCorners<S2DVertex>(20, 0, 24, 4, 0xFF00FF00u);
    m_driver->setMaterial(plain);
    // A list without second coordinates goes before each two-coordinate list, so the second unit's
    // array has to be switched on anew every time and not merely be left on by luck.
    m_driver->drawPrimitiveList(gap.data(), 4, indices, 2, VERTEX_2D, INDEX_16BIT, PRIMITIVE_TRIANGLES);
    m_driver->setMaterial(twoLayers);
    m_driver->drawPrimitiveList(twoCoords.data(), 4, indices, 2, VERTEX_TWO_COORDS, INDEX_16BIT,
                                PRIMITIVE_TRIANGLES);
    m_driver->setMaterial(plain);
    m_driver->drawPrimitiveList(gap.data(), 4, indices, 2, VERTEX_2D, INDEX_16BIT, PRIMITIVE_TRIANGLES);
    m_driver->setMaterial(twoLayers);
    m_driver->drawPrimitiveList(twoCoords2D.data(), 4, indices, 2, VERTEX_2D_TWO_COORDS, INDEX_16BIT,
                                PRIMITIVE_TRIANGLES);
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(hexColor(screenPixel(shot, 4, 4)), "ffff0000") << "standard kind, left";
    EXPECT_EQ(hexColor(screenPixel(shot, 12, 4)), "ff0000ff") << "standard kind, right";
    EXPECT_EQ(hexColor(screenPixel(shot, 4, 20)), "ffff0000") << "2D kind, left";
    EXPECT_EQ(hexColor(screenPixel(shot, 12, 20)), "ff0000ff") << "2D kind, right";
    EXPECT_EQ(hexColor(screenPixel(shot, 22, 2)), "ff00ff00") << "the single-layer list between";
    shot->release();
    EXPECT_TRUE(m_driver->endFrame());
    split->release();
    white->release();
}

// Sets the uniforms of the test's shader before each draw.
class CUniformSetter final : public IShaderConstantsCallback {
public:
    // Counted to show that the callback hears of the material as well as being asked for
    // constants.
    void onMaterialSet(const CMaterial&) override { ++notices; }
    void setConstants(IRenderStateServices* services, int32_t userData) override {
        lastUserData = userData;
        const float tint[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        // Two vectors from eight floats: the second one reaches the picture.
        const float pair[8] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
        // Tint is red and pair[1] is blue, so the shader's sum is magenta, ffff00ff. If only the
        // first four floats of pair arrived, the picture would be plain red; if the two vectors
        // were mixed up, it would be yellow.
        setTint = services->setPixelConstantByName("tint", tint, 4);
        // OpenGL lists a uniform array under the name of its first element, hence the index in the
        // name.
        setPair = services->setPixelConstantByName("pair[0]", pair, 8);
        setMissing = services->setPixelConstantByName("missing", tint, 4);
    }

    int32_t notices = 0;
    int32_t lastUserData = 0;
    bool setTint = false;
    bool setPair = false;
    // Starts as true, unlike the other two, because the expected answer is false: a false
    // afterwards also proves that setConstants ran.
    bool setMissing = true;
};

TEST_F(GLDriverTest, AGlslMaterialSetsAVec4UniformByName) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(32, 32))), nullptr);
    const char* vertex = "void main() { gl_Position = ftransform(); gl_FrontColor = gl_Color; }";
    const char* fragment =
        "uniform vec4 tint; uniform vec4 pair[2]; void main() { gl_FragColor = tint + pair[1]; }";
    CUniformSetter* setter = new CUniformSetter();
    const int32_t type = m_driver->addHighLevelProgramMaterial(vertex, "main", 0, fragment, "main", 0, setter,
                                                               MATERIAL_SOLID, 7);
    // Types added at run time are numbered after the built-in ones, and a failure gives -1, so
    // this one comparison covers both.
    ASSERT_GE(type, static_cast<int32_t>(BUILT_IN_MATERIAL_TYPE_COUNT));
    EXPECT_NE(m_driver->getMaterialRenderer(static_cast<uint32_t>(type)), nullptr);
    const int32_t second = m_driver->addHighLevelProgramMaterial(vertex, "main", 0, fragment, "main", 0,
                                                                 nullptr, MATERIAL_SOLID, 0);
    EXPECT_EQ(second, type + 1) << "the next free type";

    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    const CMaterial material = unlitMaterial(static_cast<uint32_t>(type));
    drawQuad(material, 0, 0, 16, 16, 0xFFFFFFFFu);
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(hexColor(screenPixel(shot, 8, 8)), "ffff00ff");
    EXPECT_EQ(hexColor(screenPixel(shot, 24, 24)), "ff000000");
    shot->release();
    EXPECT_TRUE(setter->setTint);
    EXPECT_TRUE(setter->setPair);
    EXPECT_FALSE(setter->setMissing);
    EXPECT_GE(setter->notices, 1);
    // The 7 given at registration comes back unchanged; the driver only passes it on, so one
    // callback can serve several materials.
    EXPECT_EQ(setter->lastUserData, 7);
    setter->release();
}

TEST_F(GLDriverTest, GlslFailuresAreLoggedAndRegisterNothing) {
    ASSERT_NE(start(), nullptr);
    const uint32_t before = m_driver->getMaterialRendererCount();
    CLogCapture capture;
    // The program without a vertex shader is allowed, as a later test draws with one, so the
    // failure comes from the undeclared name in the fragment shader.
    EXPECT_EQ(m_driver->addHighLevelProgramMaterial(nullptr, "main", 0, "void main() { nonsense; }", "main",
                                                    0, nullptr, MATERIAL_SOLID, 0),
              -1);
    // helper is declared but never defined. Each shader compiles by itself and only the link
    // fails, which reaches the second message.
    EXPECT_EQ(m_driver->addHighLevelProgramMaterial("void main() { gl_Position = ftransform(); }", "main", 0,
                                                    "void helper();\nvoid main() { helper(); }", "main", 0,
                                                    nullptr, MATERIAL_SOLID, 0),
              -1);
    const std::vector<std::string> lines = capture.lines();
    EXPECT_TRUE(containsLine(lines, "INF: GLSL shader failed to compile")) << capture.take();
    EXPECT_TRUE(containsLine(lines, "INF: GLSL shader program failed to link")) << capture.take();
    // A failed program must leave no half-made renderer behind, or the numbers of later types
    // would shift.
    EXPECT_EQ(m_driver->getMaterialRendererCount(), before);
}

// Sets the fragment program's first local parameter.
class CLocalSetter final : public IShaderConstantsCallback {
public:
    void onMaterialSet(const CMaterial&) override {}
    void setConstants(IRenderStateServices* services, int32_t) override {
        const float color[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        // One vector of four floats, starting at parameter 0, which the program reads as
        // program.local[0]: opaque blue.
        services->setPixelConstants(color, 0, 1);
    }
};

TEST_F(GLDriverTest, AssemblyProgramsCompileOrReportWhereTheyFailed) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(32, 32))), nullptr);
    CLogCapture capture;
    EXPECT_EQ(m_driver->addProgramMaterial(nullptr, "!!ARBfp1.0\nMOV result.color, nowhere;\nEND\n", nullptr,
                                           MATERIAL_SOLID, 0),
              -1);
    // The position follows the text and depends on how Mesa counts, so only the beginning of the
    // line is checked.
    EXPECT_TRUE(hasLineStarting(capture.lines(), "INF: Pixel shader compilation failed at position "))
        << capture.take();

    // Only a pixel program: the vertex target stays off and the constants reach the picture.
    CLocalSetter* setter = new CLocalSetter();
    const int32_t type = m_driver->addProgramMaterial(
        nullptr, "!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n", setter, MATERIAL_SOLID, 0);
    // The test gives up its count before the first draw, yet setConstants is called during it: the
    // registered material keeps the callback alive by itself.
    setter->release();
    ASSERT_GE(type, static_cast<int32_t>(BUILT_IN_MATERIAL_TYPE_COUNT));
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    const CMaterial material = unlitMaterial(static_cast<uint32_t>(type));
    drawQuad(material, 0, 0, 16, 16, 0xFFFFFFFFu);
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(hexColor(screenPixel(shot, 8, 8)), "ff0000ff");
    shot->release();
    // Asked of OpenGL directly while the material is still current. Switching on the vertex target
    // with no valid program bound would make the draws fail with an error.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
}

TEST_F(GLDriverTest, AGlslProgramWithoutUniformsRegistersAndSetsNoneByName) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(16, 16))), nullptr);
    CUniformSetter* setter = new CUniformSetter();
    const int32_t type = m_driver->addHighLevelProgramMaterial(
        nullptr, "main", 0, "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }", "main", 0, setter,
        MATERIAL_SOLID, 0);
    ASSERT_GE(type, static_cast<int32_t>(BUILT_IN_MATERIAL_TYPE_COUNT));
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    // The callback is called for a program that has no uniforms at all, so each look-up by name
    // has to cope with an empty list.
    drawQuad(unlitMaterial(static_cast<uint32_t>(type)), 0, 0, 16, 16, 0xFFFFFFFFu);
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(hexColor(screenPixel(shot, 8, 8)), "ff00ff00");
    shot->release();
    EXPECT_FALSE(setter->setTint);
    EXPECT_FALSE(setter->setPair);
    // The one check that shows the callback was reached: setTint and setPair are false from the
    // start, but setMissing begins as true and only setConstants changes it.
    EXPECT_FALSE(setter->setMissing);
    setter->release();
}

TEST_F(GLDriverTest, ADepthClearTurnsDepthWritesOnUntilTheNextMaterialSwitch) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(16, 16))), nullptr);
    CMaterial material = unlitMaterial(MATERIAL_SOLID);
    material.depthWrite = false;
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    drawQuad(material, 0, 0, 8, 8, 0xFFFFFFFFu);
    // Starts with the opposite of the expected value, so a query that wrote nothing would be
    // noticed.
    GLboolean writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_FALSE) << "the material's own setting";
    // glClear leaves the depth buffer alone while depth writes are off, so the driver turns them
    // on first. It also has to note that in its record of the current state, or the next draw with
    // this material would find nothing changed and leave the writes on.
    m_driver->clearZBuffer();
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_TRUE) << "the clear needs them";
    // The same material again: the switch sees the recorded difference.
    drawQuad(material, 0, 0, 8, 8, 0xFFFFFFFFu);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_FALSE) << "switched off again";
}

TEST_F(GLDriverTest, FixedMaterialTypesAreRegisteredUnderTheirNames) {
    ASSERT_NE(start(), nullptr);
    struct Case {
        uint32_t type;
        bool present;
        bool transparent;
    };
    const Case cases[] = {
        {MATERIAL_SOLID, true, false},
        {MATERIAL_SOLID_2LAYER, true, false},
        {MATERIAL_LIGHTMAP, false, false},
        {MATERIAL_DETAIL_MAP, true, false},
        {MATERIAL_TRANS_ADD, true, true},
        {MATERIAL_TRANS_ALPHACH_REF, true, false},
        {MATERIAL_ONETEXTURE_BLEND, true, false},
        {MATERIAL_SPRITE_COLOR_MODULATE, true, true},
        {MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR_MODULATE, true, true},
        {MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR_ADD, false, false},
    };
    for (const Case& c : cases) {
        CMaterialRenderer* renderer = m_driver->getMaterialRenderer(c.type);
        // Types without a renderer give null here, so only the ones present are asked about
        // transparency and name.
        EXPECT_EQ(renderer != nullptr, c.present) << getBuiltInMaterialTypeName(c.type);
        if (renderer) {
            EXPECT_EQ(renderer->isTransparent(), c.transparent) << getBuiltInMaterialTypeName(c.type);
            // Compares the text and not the pointers: each side may keep its own copy of the name.
            EXPECT_STREQ(m_driver->getMaterialRendererName(c.type), getBuiltInMaterialTypeName(c.type));
        }
    }
}

TEST_F(GLDriverTest, AMaterialTypeWithoutARendererDrawsAsSolid) {
    ASSERT_NE(start(makeGLTestParams(32, CSize(16, 16))), nullptr);
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    // The lightmap type is one that the test above finds without a renderer. The quad's plain
    // vertex colour must appear all the same, as with MATERIAL_SOLID, and the draw must not be
    // dropped.
    const CMaterial material = unlitMaterial(MATERIAL_LIGHTMAP);
    drawQuad(material, 0, 0, 16, 16, 0xFF00FF00u);
    CSoftwareImage* shot = m_driver->createScreenshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(hexColor(screenPixel(shot, 8, 8)), "ff00ff00");
    shot->release();
}

} // namespace
