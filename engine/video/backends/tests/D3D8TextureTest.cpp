/*
 * Creates textures from small software images and as render targets, then reads back their format,
 * their mip levels and the lines logged on failure. Images are filled with raw texel words, handed
 * to the driver and released at once, so a texture has to work without the test's reference. Which
 * formats the device accepts is set in the adapter profile before the driver exists, while failing
 * calls are set on the running driver just before the step they should hit.
 */
#include "engine/video/backends/D3D8Texture.h"
#include "engine/video/PixelMemory.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/backends/D3D8Driver.h"
#include "tests/support/D3D8DriverSetup.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::host::d3d;
using tov::core::CSize;
using tov::test::CD3D8TestDriver;
using tov::test::CD3DTestEnvironment;
using tov::test::CLogCapture;
using tov::test::containsLine;
using tov::test::makeD3DTestProfile;
using tov::test::readTextureLevel;
using tov::video::CColor;
using tov::video::CD3D8Texture;
using tov::video::CSoftwareImage;

// An image of size in format whose raw texel words are texels (16- or 32-bit, row by row;
// repeated when shorter).
CSoftwareImage* makeImage(uint32_t format, const CSize& size, const std::vector<uint32_t>& texels) {
    // The caller owns the returned image and has to release it.
    CSoftwareImage* image = new CSoftwareImage(content::CCreationParams(), format, size);
    uint8_t* bytes = static_cast<uint8_t*>(image->getData());
    // The texel size is worked out from the pitch: a row of 18 bytes for 6 texels gives 3. This
    // holds as long as any padding in a row is smaller than the width in bytes. The max avoids a
    // division by zero for an empty image.
    const int32_t texelBytes = image->getPitch() / std::max(size.width, 1);
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
            // The index wraps around, so one word fills a whole image and two words alternate. The
            // list must not be empty, because the remainder would then divide by zero.
            const uint32_t value = texels[size_t(y * size.width + x) % texels.size()];
            uint8_t* at = bytes + size_t(y) * size_t(image->getPitch()) + size_t(x * texelBytes);
            if (texelBytes == 4) {
                video::writePixel32(at, value);
            } else if (texelBytes == 2) {
                video::writePixel16(at, value);
            } else {
                // A 24-bit texel is written low byte first and drops the top byte: 0x12345678 is
                // stored as 78 56 34.
                at[0] = uint8_t(value);
                at[1] = uint8_t(value >> 8);
                at[2] = uint8_t(value >> 16);
            }
        }
    }
    return image;
}

TEST(D3D8Texture, ImageTexturesReportTheFormatTheDeviceGave) {
    struct Case {
        const char* name;
        uint32_t imageFormat;
        bool refuseWide;
        uint32_t colorFormat;
        int32_t texelBytes;
    };
    // When the 32-bit and 24-bit formats are refused, the choice depends on alpha: A8R8G8B8 falls
    // back to A1R5G5B5, which keeps one bit of it, and R8G8B8 to R5G6B5, which has none. The
    // texture must then report the fallback and not the image's format.
    const Case cases[] = {
        {"A8R8G8B8", video::COLOR_FORMAT_A8R8G8B8, false, video::COLOR_FORMAT_A8R8G8B8, 4},
        {"R8G8B8", video::COLOR_FORMAT_R8G8B8, false, video::COLOR_FORMAT_R8G8B8, 3},
        {"R5G6B5", video::COLOR_FORMAT_R5G6B5, false, video::COLOR_FORMAT_R5G6B5, 2},
        {"A1R5G5B5", video::COLOR_FORMAT_A1R5G5B5, false, video::COLOR_FORMAT_A1R5G5B5, 2},
        {"A4R4G4B4", video::COLOR_FORMAT_A4R4G4B4, false, video::COLOR_FORMAT_A4R4G4B4, 2},
        {"A8R8G8B8 refused", video::COLOR_FORMAT_A8R8G8B8, true, video::COLOR_FORMAT_A1R5G5B5, 2},
        {"R8G8B8 refused", video::COLOR_FORMAT_R8G8B8, true, video::COLOR_FORMAT_R5G6B5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SAdapterProfile profile = makeD3DTestProfile(64, 64);
        if (c.refuseWide) {
            profile.textureFormats = {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8};
        }
        CD3DTestEnvironment environment(profile);
        CD3D8TestDriver driver;
        ASSERT_TRUE(driver.get());
        // The flag is read when a texture is created, so it has to be changed before
        // createDeviceTexture.
        driver->setTextureFlag(video::TEXTURE_CREATE_MIP_MAPS, false);
        CSoftwareImage* image = makeImage(c.imageFormat, CSize(6, 3), {0x12345678u});
        core::CRefHolder<video::IDeviceTexture> texture(driver->createDeviceTexture(image));
        image->release();
        ASSERT_TRUE(static_cast<CD3D8Texture*>(texture.get())->getD3DTexture());
        EXPECT_EQ(texture->getDriverType(), 1u);
        EXPECT_EQ(texture->getColorFormat(), c.colorFormat);
        ASSERT_NE(texture->lock(true), nullptr);
        // The pitch is only bounded from below, since a device may pad its rows: six texels of 3
        // bytes need at least 18.
        EXPECT_GE(int32_t(texture->getPitch()), 6 * c.texelBytes);
        texture->unlock();
    }
}

TEST(D3D8Texture, MipLevelsFollowTheFormat) {
    // A1R5G5B5: the fields are averaged with truncation and the alpha bit stays only where all
    // four texels have it.
    const uint32_t a = (1u << 15) | (31u << 10) | (2u << 5) | 3u;
    const uint32_t b = (1u << 15) | (0u << 10) | (3u << 5) | 4u;
    // The alpha bit is clear but the colors are full, which shows that a transparent texel still
    // counts in the color average.
    const uint32_t clear = (0u << 15) | (31u << 10) | (31u << 5) | 31u;
    struct Case {
        const char* name;
        uint32_t format;
        CSize size;
        std::vector<uint32_t> texels;
        std::vector<uint32_t> level1;
        const char* warning;
    };
    // Level 1 of a 2x2 image is one texel. With one clear texel, red is (31 + 0 + 31 + 31) / 4 =
    // 23, green 38 / 4 = 9 and blue 41 / 4 = 10. For A8R8G8B8, alpha is 510 / 4 = 0x7F, red 255 /
    // 4 = 0x3F and blue 510 / 4 = 0x7F. R5G6B5 is not averaged: its level reads 0 and a warning is
    // logged.
    const Case cases[] = {
        {"A1R5G5B5 with alpha everywhere",
         video::COLOR_FORMAT_A1R5G5B5,
         CSize(2, 2),
         {a, b, b, a},
         {(1u << 15) | (15u << 10) | (2u << 5) | 3u},
         nullptr},
        {"A1R5G5B5 with one clear texel",
         video::COLOR_FORMAT_A1R5G5B5,
         CSize(2, 2),
         {a, b, a, clear},
         {(23u << 10) | (9u << 5) | 10u},
         nullptr},
        {"R5G6B5",
         video::COLOR_FORMAT_R5G6B5,
         CSize(2, 2),
         {0xF800u, 0x001Fu},
         {0u},
         "WRN: Unsupported mipmap format, cannot copy."},
        {"A8R8G8B8",
         video::COLOR_FORMAT_A8R8G8B8,
         CSize(2, 2),
         {0xFF000000u, 0xFF0000FFu, 0x00FF0000u, 0x000000FFu},
         {0x7F3F007Fu},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CD3DTestEnvironment environment;
        CD3D8TestDriver driver;
        ASSERT_TRUE(driver.get());
        CSoftwareImage* image = makeImage(c.format, c.size, c.texels);
        // The levels are filled while the texture is created, so the capture must be open before
        // that call to hold the warning.
        CLogCapture capture;
        core::CRefHolder<video::IDeviceTexture> texture(driver->createDeviceTexture(image));
        image->release();
        CD3D8Texture* d3d = static_cast<CD3D8Texture*>(texture.get());
        ASSERT_TRUE(d3d->getD3DTexture());
        EXPECT_TRUE(texture->hasMipMaps());
        EXPECT_EQ(readTextureLevel(d3d, 1), c.level1);
        if (c.warning) {
            EXPECT_TRUE(containsLine(capture.lines(), c.warning));
        }
    }
}

// A chain longer than it is wide is filled down to its last level.
TEST(D3D8Texture, ANonSquareChainIsFilledToTheEnd) {
    CD3DTestEnvironment environment;
    CD3D8TestDriver driver;
    ASSERT_TRUE(driver.get());
    CSoftwareImage* image = makeImage(video::COLOR_FORMAT_A8R8G8B8, CSize(8, 2), {0xFF204080u});
    core::CRefHolder<video::IDeviceTexture> texture(driver->createDeviceTexture(image));
    image->release();
    CD3D8Texture* d3d = static_cast<CD3D8Texture*>(texture.get());
    ASSERT_TRUE(d3d->getD3DTexture());
    // The sizes are 8x2, 4x1, 2x1 and 1x1: the height stays at 1 while the width goes on halving,
    // so a chain that ended with the shorter side would leave two levels unfilled.
    ASSERT_EQ(d3d->getD3DTexture()->getLevelCount(), 4u);
    for (uint32_t level = 1; level < 4; ++level) {
        const std::vector<uint32_t> texels = readTextureLevel(d3d, level);
        // With a single color the average equals the source at every level, so a level that was
        // never written stands out.
        EXPECT_EQ(texels, std::vector<uint32_t>(texels.size(), 0xFF204080u)) << "level " << level;
    }
}

TEST(D3D8Texture, FailuresLogTheEightFacesLines) {
    struct Case {
        const char* name;
        const char* function;
        uint32_t times;
        bool renderTarget;
        const char* line;
    };
    // An image texture asks for CreateTexture a second time after a refusal, so both calls must
    // fail before the line appears. A render target gives up after the first.
    const Case cases[] = {
        {"refused twice", "CreateTexture", 2, false, "WRN: Could not create DIRECT3D8 Texture."},
        {"upload lock", "LockRect", 1, false, "ERR: Could not lock D3D8 Texture."},
        {"upload unlock", "UnlockRect", 1, false, "ERR: Could not unlock D3D8 Texture."},
        {"no back buffer", "GetBackBuffer", 1, true,
         "WRN: Could not create RenderTarget texture: could not get BackBuffer."},
        {"render target refused", "CreateTexture", 1, true, "INF: Could not create render target texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CD3DTestEnvironment environment;
        CD3D8TestDriver driver;
        ASSERT_TRUE(driver.get());
        driver->setTextureFlag(video::TEXTURE_CREATE_MIP_MAPS, false);
        // The fault is set once the driver is running, so calls made during its start cannot use
        // it up.
        driver.core().getFaults().failNext(c.function, D3DERR_INVALIDCALL, c.times);
        CLogCapture capture;
        // The image is made for render target cases too, where it is not used, so that the one
        // release below fits both kinds.
        CSoftwareImage* image = makeImage(video::COLOR_FORMAT_A8R8G8B8, CSize(4, 4), {0xFFFFFFFFu});
        core::CRefHolder<video::IDeviceTexture> texture(
            c.renderTarget ? driver->createRenderTargetTexture(CSize(8, 8), video::COLOR_FORMAT_UNKNOWN)
                           : driver->createDeviceTexture(image));
        image->release();
        EXPECT_TRUE(containsLine(capture.lines(), c.line));
        // Creation answers with an object even when the device refused. For a render target, the
        // failure shows in a null Direct3D texture and in a lock that returns null.
        ASSERT_TRUE(texture.get());
        if (c.renderTarget) {
            EXPECT_EQ(static_cast<CD3D8Texture*>(texture.get())->getD3DTexture(), nullptr);
            EXPECT_EQ(texture->lock(true), nullptr);
        }
    }
    // A lock the device refuses answers null with the lock line.
    CD3DTestEnvironment environment;
    CD3D8TestDriver driver;
    ASSERT_TRUE(driver.get());
    CSoftwareImage* image = makeImage(video::COLOR_FORMAT_A8R8G8B8, CSize(4, 4), {0xFFFFFFFFu});
    core::CRefHolder<video::IDeviceTexture> texture(driver->createDeviceTexture(image));
    image->release();
    // Creating the texture also locks it for the upload, so the fault is set only afterwards. Set
    // earlier, it would hit the upload and log that step's line, which says D3D8 instead of
    // DIRECT3D8.
    driver.core().getFaults().failNext("LockRect", D3DERR_INVALIDCALL);
    CLogCapture capture;
    EXPECT_EQ(texture->lock(false), nullptr);
    EXPECT_TRUE(containsLine(capture.lines(), "ERR: Could not lock DIRECT3D8 Texture."));
}

} // namespace
