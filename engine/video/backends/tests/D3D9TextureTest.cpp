/*
 * Checks how a Direct3D 9 texture is made from a software image or as a render target, by reading
 * its texels back and by looking for log lines. Each test sets up its own environment and driver,
 * in two cases from an adapter profile with changed limits or formats. Images get repeatable
 * pseudo-random pixels, so a misplaced or wrongly filtered texel shows up. Creation that fails
 * still returns a texture object, and the tests tell the difference by its missing device texture
 * and its failing lock.
 */
#include "engine/video/backends/D3D9Texture.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/Material.h"
#include "engine/video/PixelMemory.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/backends/D3D9Driver.h"
#include "tests/support/D3D9DriverSetup.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::host::d3d;
using tov::core::CSize;
using tov::test::CD3D9TestDriver;
using tov::test::CD3D9TestEnvironment;
using tov::test::CLogCapture;
using tov::test::containsLine;
using tov::test::makeD3D9TestProfile;
using tov::test::readTextureLevel;
using tov::video::CColor;
using tov::video::CD3D9Texture;
using tov::video::CSoftwareImage;

// An image of size in format with pixels from a fixed-seed generator (seed printed on failure).
CSoftwareImage* makeImage(uint32_t format, const CSize& size, uint32_t seed) {
    // The caller owns the returned reference and must release it. The tests do so once the texture
    // is made and they have no more use for the image.
    CSoftwareImage* image = new CSoftwareImage(content::CCreationParams(), format, size);
    std::mt19937 random(seed);
    uint8_t* bytes = static_cast<uint8_t*>(image->getData());
    // Runs over the pitch and not the width, so any padding at the end of a row is filled too.
    for (int32_t i = 0; i < image->getPitch() * size.height; ++i) {
        // Takes the low eight bits of each number. The C++ standard fixes the output of mt19937,
        // so a seed gives the same image on every platform.
        bytes[i] = uint8_t(random());
    }
    return image;
}

// The next mip level of texels (width x height) as the mean of each 2 x 2 block, reads kept inside
// the level, channels given as (shift, bits) pairs.
std::vector<uint32_t> meanLevel(const std::vector<uint32_t>& texels, int32_t width, int32_t height,
                                const std::vector<std::pair<uint32_t, uint32_t>>& channels) {
    // Each side is halved and rounded down, but stays at least 1. An 8 x 2 level is followed by 4
    // x 1, then 2 x 1, then 1 x 1.
    const int32_t lowerWidth = std::max(width / 2, 1);
    const int32_t lowerHeight = std::max(height / 2, 1);
    std::vector<uint32_t> lower;
    for (int32_t y = 0; y < lowerHeight; ++y) {
        for (int32_t x = 0; x < lowerWidth; ++x) {
            uint32_t value = 0;
            for (const auto& channel : channels) {
                uint32_t sum = 0;
                for (int32_t dy = 0; dy < 2; ++dy) {
                    for (int32_t dx = 0; dx < 2; ++dx) {
                        // On a side that is already 1 the second read falls back on the first
                        // texel. A 4 x 1 level thus counts its only row twice, and dividing by
                        // four is still right.
                        const int32_t sx = std::min(2 * x + dx, width - 1);
                        const int32_t sy = std::min(2 * y + dy, height - 1);
                        const uint32_t mask = (1u << channel.second) - 1;
                        // Widens the channel to eight bits by moving it up and leaving the low
                        // bits zero, so a full 5-bit channel counts as 248 and not 255.
                        sum += ((texels[size_t(sy * width + sx)] >> channel.first) & mask)
                               << (8 - channel.second);
                    }
                }
                // Both steps cut off the remainder. For 5-bit values 31, 31, 31 and 30 the sum is
                // 984, the mean 246 and the stored value 30. A 1-bit alpha is set only if all four
                // texels have it: three give 96, which shifts down to 0.
                value |= ((sum / 4) >> (8 - channel.second)) << channel.first;
            }
            lower.push_back(value);
        }
    }
    return lower;
}

TEST(D3D9Texture, SizesFollowTheDeviceRules) {
    struct Case {
        const char* name;
        uint32_t textureCaps;
        uint32_t limit;
        CSize image;
        CSize expected;
        bool scaled;
    };
    // With powers of two, 100 x 60 grows to 128 x 64, and the square rule then raises the shorter
    // side to 128. Square alone takes the longer side, 100. A width of 3000 is cut to the limit of
    // 2048 while the height of 10 still grows to 16. One texel is already a power of two and stays
    // unscaled.
    const Case cases[] = {
        {"any size", D3DPTEXTURECAPS_MIPMAP, 8192, CSize(100, 60), CSize(100, 60), false},
        {"powers of two", D3DPTEXTURECAPS_POW2, 8192, CSize(100, 60), CSize(128, 64), true},
        {"square powers of two", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 8192, CSize(100, 60),
         CSize(128, 128), true},
        {"square only", D3DPTEXTURECAPS_SQUAREONLY, 8192, CSize(100, 60), CSize(100, 100), true},
        {"one texel", D3DPTEXTURECAPS_POW2, 8192, CSize(1, 1), CSize(1, 1), false},
        {"cut to the limit", D3DPTEXTURECAPS_POW2, 2048, CSize(3000, 10), CSize(2048, 16), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SAdapterProfile profile = makeD3D9TestProfile(64, 64);
        // The capabilities have to be in the profile before the environment is built from it.
        profile.caps.textureCaps = c.textureCaps;
        profile.caps.maxTextureWidth = profile.caps.maxTextureHeight = c.limit;
        CD3D9TestEnvironment environment(profile);
        CD3D9TestDriver driver;
        ASSERT_TRUE(driver.get());
        driver->setTextureFlag(video::TEXTURE_CREATE_MIP_MAPS, false);
        CSoftwareImage* image = makeImage(video::COLOR_FORMAT_A8R8G8B8, c.image, 1);
        // Starts capturing just before the texture is made, so the lines belong to this creation.
        CLogCapture capture;
        core::CRefHolder<video::IDeviceTexture> texture(driver->createDeviceTexture(image));
        const std::vector<std::string> lines = capture.lines();
        // Near the image's last pixel: the scaled copy ends on its last rows and columns.
        std::vector<uint32_t> lastPixels;
        // Collects up to the last four pixels of the bottom row; an image narrower than that gives
        // all of its row.
        for (int32_t x = std::max(c.image.width - 4, 0); x < c.image.width; ++x) {
            lastPixels.push_back(image->getPixel(uint32_t(x), uint32_t(c.image.height - 1)).color);
        }
        image->release();
        ASSERT_TRUE(texture.get());
        EXPECT_EQ(texture->getSize().width, c.expected.width);
        EXPECT_EQ(texture->getSize().height, c.expected.height);
        // The source size stays that of the image, even when the texture itself was made larger or
        // smaller.
        EXPECT_EQ(texture->getSourceSize().width, c.image.width);
        EXPECT_EQ(texture->getSourceSize().height, c.image.height);
        const std::string warning = "WRN: Image scaled to fit its texture: " + std::to_string(c.image.width) +
                                    "x" + std::to_string(c.image.height);
        EXPECT_EQ(containsLine(lines, warning), c.scaled);
        // The image fills the whole texture, up to its last texel.
        const std::vector<uint32_t> texels = readTextureLevel(static_cast<CD3D9Texture*>(texture.get()), 0);
        ASSERT_EQ(texels.size(), size_t(c.expected.width) * size_t(c.expected.height));
        // When the width does not shrink, the last texel must be exactly the last pixel. When 3000
        // columns go into 2048, about one and a half pixels fall on each texel, so one of the last
        // few pixels is accepted.
        if (c.expected.width >= c.image.width) {
            EXPECT_EQ(texels.back(), lastPixels.back());
        } else {
            EXPECT_NE(std::find(lastPixels.begin(), lastPixels.end(), texels.back()), lastPixels.end());
        }
    }
}

TEST(D3D9Texture, RefusedFormatsFallBackOneStep) {
    struct Case {
        const char* name;
        uint32_t imageFormat;
        std::vector<uint32_t> formats;
        bool made;
        uint32_t colorFormat;
        int32_t pitch;
    };
    // The substitute depends on the image's format: with alpha it is A1R5G5B5, without it R5G6B5,
    // even though the adapter in both cases accepts the two. A format the adapter takes is kept.
    // A1R5G5B5 is not widened to A8R8G8B8, so nothing is made; its pitch is not compared.
    const Case cases[] = {
        {"A8R8G8B8 as A1R5G5B5",
         video::COLOR_FORMAT_A8R8G8B8,
         {D3DFMT_A1R5G5B5, D3DFMT_R5G6B5},
         true,
         video::COLOR_FORMAT_A1R5G5B5,
         64},
        {"R8G8B8 as R5G6B5",
         video::COLOR_FORMAT_R8G8B8,
         {D3DFMT_A1R5G5B5, D3DFMT_R5G6B5},
         true,
         video::COLOR_FORMAT_R5G6B5,
         64},
        {"R8G8B8 kept", video::COLOR_FORMAT_R8G8B8, {D3DFMT_R8G8B8}, true, video::COLOR_FORMAT_R8G8B8, 64},
        {"A1R5G5B5 has no fallback",
         video::COLOR_FORMAT_A1R5G5B5,
         {D3DFMT_A8R8G8B8},
         false,
         video::COLOR_FORMAT_A1R5G5B5,
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SAdapterProfile profile = makeD3D9TestProfile(64, 64);
        profile.textureFormats = c.formats;
        CD3D9TestEnvironment environment(profile);
        CD3D9TestDriver driver;
        ASSERT_TRUE(driver.get());
        CSoftwareImage* image = makeImage(c.imageFormat, CSize(8, 8), 2);
        CLogCapture capture;
        core::CRefHolder<video::IDeviceTexture> texture(driver->createDeviceTexture(image));
        const std::vector<std::string> lines = capture.lines();
        image->release();
        // Holds for the refused format as well: the object exists and reports a colour format, but
        // has no device texture behind it.
        ASSERT_TRUE(texture.get());
        CD3D9Texture* d3d = static_cast<CD3D9Texture*>(texture.get());
        EXPECT_EQ(d3d->getD3DTexture() != nullptr, c.made);
        EXPECT_EQ(texture->getColorFormat(), c.colorFormat);
        EXPECT_EQ(containsLine(lines, "WRN: Could not create DIRECT3D9 Texture."), !c.made);
        // This lock stays open when it succeeds, and the branch below closes it. The pitch is read
        // after that.
        EXPECT_EQ(texture->lock(true) != nullptr, c.made);
        if (c.made) {
            // Eight texels take 16 bytes at two bytes each, or 24 at three, and both come out as
            // 64.
            texture->unlock();
            // The locked pitch: rows are padded to the adapter's alignment.
            EXPECT_EQ(int32_t(texture->getPitch()), c.pitch);
        }
    }
}

TEST(D3D9Texture, MipLevelsHoldTheBoxFilteredLevelAbove) {
    struct Case {
        const char* name;
        uint32_t format;
        CSize size;
        std::vector<std::pair<uint32_t, uint32_t>> channels;
    };
    // The channels list where each component sits in a texel, as its shift and its number of bits.
    // The 8 x 2 and 4 x 8 sizes reach 1 on one side before the other, which tests the clamped
    // reads.
    const Case cases[] = {
        {"A8R8G8B8 8 x 8", video::COLOR_FORMAT_A8R8G8B8, CSize(8, 8), {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
        {"A8R8G8B8 8 x 2", video::COLOR_FORMAT_A8R8G8B8, CSize(8, 2), {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
        {"R5G6B5 4 x 4", video::COLOR_FORMAT_R5G6B5, CSize(4, 4), {{0, 5}, {5, 6}, {11, 5}}},
        {"A1R5G5B5 4 x 8", video::COLOR_FORMAT_A1R5G5B5, CSize(4, 8), {{0, 5}, {5, 5}, {10, 5}, {15, 1}}},
    };
    const uint32_t seed = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
        CD3D9TestEnvironment environment;
        CD3D9TestDriver driver;
        ASSERT_TRUE(driver.get());
        ASSERT_TRUE(driver->getTextureFlag(video::TEXTURE_CREATE_MIP_MAPS));
        CSoftwareImage* image = makeImage(c.format, c.size, seed);
        core::CRefHolder<video::IDeviceTexture> texture(driver->createDeviceTexture(image));
        image->release();
        CD3D9Texture* d3d = static_cast<CD3D9Texture*>(texture.get());
        ASSERT_TRUE(d3d->getD3DTexture());
        EXPECT_TRUE(texture->hasMipMaps());
        int32_t width = c.size.width;
        int32_t height = c.size.height;
        // Starts from the level the device holds and not from the image, so the test covers only
        // the step from one level to the next.
        std::vector<uint32_t> upper = readTextureLevel(d3d, 0);
        uint32_t level = 1;
        for (; width > 1 || height > 1; ++level) {
            const std::vector<uint32_t> expected = meanLevel(upper, width, height, c.channels);
            const std::vector<uint32_t> lower = readTextureLevel(d3d, level);
            EXPECT_EQ(lower, expected) << "level " << level;
            // Goes on from the level that was read, not from the expected one, so a mistake in one
            // level is not reported again for those below it.
            upper = lower;
            width = std::max(width / 2, 1);
            height = std::max(height / 2, 1);
        }
        // The loop leaves the number of levels in the counter: 8 x 8 passes through levels 1, 2
        // and 3 and ends at 4, with level 0 included.
        EXPECT_EQ(d3d->getD3DTexture()->getLevelCount(), level);
    }
}

TEST(D3D9Texture, MipFlagsAndTheSourceImage) {
    CD3D9TestEnvironment environment;
    CD3D9TestDriver driver;
    ASSERT_TRUE(driver.get());
    // A 1 x 1 image has no smaller level to fill. Creation logs a warning, but the texture still
    // reports mip maps and keeps its source image.
    CSoftwareImage* single = makeImage(video::COLOR_FORMAT_A8R8G8B8, CSize(1, 1), 3);
    {
        CLogCapture capture;
        core::CRefHolder<video::IDeviceTexture> texture(driver->createDeviceTexture(single));
        EXPECT_TRUE(
            containsLine(capture.lines(), "WRN: Could not get lower surface level for mip map generation"));
        EXPECT_TRUE(texture->hasMipMaps());
        EXPECT_EQ(texture->getSourceImage(), single);
    }
    // The flags belong to the driver and apply to textures made from here on; the one above is
    // already gone with its block.
    driver->setTextureFlag(video::TEXTURE_CREATE_MIP_MAPS, false);
    driver->setTextureFlag(video::TEXTURE_DROP_SOURCE_IMAGE, true);
    CSoftwareImage* image = makeImage(video::COLOR_FORMAT_A8R8G8B8, CSize(8, 8), 4);
    core::CRefHolder<video::IDeviceTexture> texture(driver->createDeviceTexture(image));
    // Only the test's own reference is left, so the texture really let go of the image and does
    // not merely report null.
    EXPECT_EQ(image->getReferenceCount(), 1);
    EXPECT_FALSE(texture->hasMipMaps());
    EXPECT_EQ(texture->getSourceImage(), nullptr);
    EXPECT_EQ(static_cast<CD3D9Texture*>(texture.get())->getD3DTexture()->getLevelCount(), 1u);
    image->release();
    single->release();
}

TEST(D3D9Texture, RenderTargetsAreReadThroughTheirCopySurface) {
    CD3D9TestEnvironment environment;
    CD3D9TestDriver driver;
    ASSERT_TRUE(driver.get());
    // Declared after the driver, so the holder releases the texture before the driver is
    // destroyed.
    core::CRefHolder<video::IDeviceTexture> target(
        driver->createRenderTargetTexture(CSize(20, 12), video::COLOR_FORMAT_UNKNOWN));
    ASSERT_TRUE(target->isRenderTarget());
    EXPECT_EQ(target->getSize().width, 20);
    EXPECT_EQ(target->getColorFormat(), uint32_t(video::COLOR_FORMAT_A8R8G8B8));
    // Sets the target with its clear flag on, which fills it with a known colour without any
    // drawing. The next line goes back to the screen before the texels are read.
    ASSERT_TRUE(driver->setRenderTarget(target.get(), true, false, CColor(0xFF204060u)));
    ASSERT_TRUE(driver->setRenderTarget(nullptr, false, false, CColor(0)));
    uint8_t* texels = static_cast<uint8_t*>(target->lock(false));
    ASSERT_TRUE(texels);
    EXPECT_EQ(video::readPixel32(texels), 0xFF204060u);
    // The last texel of the 20 x 12 target: eleven full rows down, then 19 texels of four bytes.
    // Going by the pitch is needed because a row may be longer than 80 bytes.
    EXPECT_EQ(video::readPixel32(texels + size_t(target->getPitch()) * 11 + 4 * 19), 0xFF204060u);
    // What is written into the copy does not reach the render target.
    video::writePixel32(texels, 0xFFFFFFFFu);
    target->unlock();
    texels = static_cast<uint8_t*>(target->lock(true));
    ASSERT_TRUE(texels);
    EXPECT_EQ(video::readPixel32(texels), 0xFF204060u);
    target->unlock();

    CLogCapture capture;
    core::CRefHolder<video::IDeviceTexture> refused(
        driver->createRenderTargetTexture(CSize(8, 8), video::COLOR_FORMAT_A4R4G4B4));
    // The refusal is logged as information and not as a warning. The call still returns an object,
    // whose device texture and lock are both null.
    EXPECT_TRUE(containsLine(capture.lines(), "INF: Could not create render target texture: Invalid Call"));
    EXPECT_EQ(static_cast<CD3D9Texture*>(refused.get())->getD3DTexture(), nullptr);
    EXPECT_EQ(refused->lock(true), nullptr);
}

TEST(D3D9Texture, TexturesTheDriverDidNotMakeAreRefused) {
    CD3D9TestEnvironment environment;
    CD3D9TestDriver driver;
    ASSERT_TRUE(driver.get());
    // A texture of another class, though its format and size would be acceptable. It is refused
    // for its origin alone.
    core::CRefHolder<video::IDeviceTexture> foreign(
        new tov::test::CRecordingTexture(video::COLOR_FORMAT_A8R8G8B8, CSize(4, 4)));
    CSoftwareImage* image = makeImage(video::COLOR_FORMAT_A8R8G8B8, CSize(4, 4), 5);
    core::CRefHolder<video::IDeviceTexture> plain(driver->createDeviceTexture(image));
    image->release();
    // Its width of 128 is more than the screen's 64, which is enough to refuse it as a target.
    // Making the texture is still allowed.
    core::CRefHolder<video::IDeviceTexture> large(
        driver->createRenderTargetTexture(CSize(128, 16), video::COLOR_FORMAT_A8R8G8B8));
    struct Case {
        const char* name;
        video::IDeviceTexture* texture;
        const char* line;
    };
    // The cases borrow their pointers from the holders above, which stay alive until the end of
    // the test.
    const Case cases[] = {
        {"another driver's", foreign.get(),
         "ERR: Fatal Error: Tried to set a texture not owned by this driver."},
        {"not a render target", plain.get(),
         "ERR: Fatal Error: Tried to set a non render target texture as render target."},
        {"larger than the screen", large.get(),
         "ERR: Error: Tried to set a render target texture which is bigger than the screen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogCapture capture;
        EXPECT_FALSE(driver->setRenderTarget(c.texture, false, false, CColor(0)));
        EXPECT_TRUE(containsLine(capture.lines(), c.line));
        // A refused switch must leave the screen as the target, so its width is still reported.
        EXPECT_EQ(driver->getRenderTargetSize().width, 64);
    }
    // A fresh capture, so the message found below comes from bindTexture and not from the render
    // target cases, which log the same text.
    CLogCapture capture;
    EXPECT_FALSE(driver->bindTexture(0, foreign.get()));
    EXPECT_TRUE(
        containsLine(capture.lines(), "ERR: Fatal Error: Tried to set a texture not owned by this driver."));
    // Null twice: the second finds no screen surface held and does nothing.
    EXPECT_TRUE(driver->setRenderTarget(nullptr, false, false, CColor(0)));
    EXPECT_TRUE(driver->setRenderTarget(nullptr, false, false, CColor(0)));
}

} // namespace
