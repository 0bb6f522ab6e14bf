/*
 * Checks the PNG codec against two independent answers: expectedPicture works the pixels out from
 * the raw samples by the PNG rules, and decodePngDirect reads the same file through libpng. A
 * recipe describes a picture, writePng turns it into a file, and the codec's image must agree with
 * both. Damaged and oversized files must return no image and log one exact line. The encoder tests
 * go the other way, saving images and loading them back through the decoder under test.
 */
#include "engine/video/PngCodec.h"

#include "engine/io/MemoryFiles.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace tov::video;
using namespace tov::test;
using tov::content::CCreationParams;
using tov::core::CStringW;

// Returns the raw sample, unscaled. The index counts samples and not pixels, so channel c of pixel
// x is at x * channels + c. Rows start on a whole byte, which is why the row is found first and
// the bits are counted from its start.
uint32_t sampleAt(const SPngRecipe& recipe, uint32_t y, size_t index) {
    const uint8_t* row = recipe.samples.data() + y * pngRowBytes(recipe);
    if (recipe.bitDepth == 16) {
        // PNG stores 16-bit samples high byte first: 0x12, 0x34 is 0x1234.
        return (uint32_t(row[index * 2]) << 8) | row[index * 2 + 1];
    }
    // Samples below 8 bits are packed from the high end of the byte. With 2 bits and index 5, the
    // bit offset is 10, so byte 1 is shifted by 8 - 2 - 2 = 4 and masked with 3. Depths 1, 2, 4
    // and 8 divide 8, so no sample straddles two bytes.
    const size_t bit = index * size_t(recipe.bitDepth);
    return (row[bit / 8] >> (8 - recipe.bitDepth - int(bit % 8))) & ((1u << recipe.bitDepth) - 1u);
}

// Low depths are stretched so that their maximum becomes 255: the 4-bit sample 7 gives 7 * 255 /
// 15 = 119, and a 1-bit sample gives 0 or 255. The division is exact at every depth below 16. At
// 16 bits the low byte is cut off without rounding, 0xABCD becoming 0xAB.
uint8_t toEightBits(uint32_t sample, int bitDepth) {
    return bitDepth == 16 ? uint8_t(sample >> 8) : uint8_t(sample * 255u / ((1u << bitDepth) - 1u));
}

// The picture the samples describe by the PNG rules, worked out without libpng: grey widened to
// RGB, low depths scaled to 8 bits, 16-bit samples cut to their high byte, palettes looked up and
// tRNS turned into alpha.
SPicture expectedPicture(const SPngRecipe& recipe) {
    const bool gray = recipe.colorType == PNG_FIXTURE_GRAY || recipe.colorType == PNG_FIXTURE_GRAY_ALPHA;
    const bool ownAlpha = recipe.colorType == PNG_FIXTURE_GRAY_ALPHA || recipe.colorType == PNG_FIXTURE_RGBA;
    // Samples per pixel in the file, which differ from the channels of the result: a palette
    // picture has one sample, its index, but yields three or four channels.
    const int channels = gray                                    ? (ownAlpha ? 2 : 1)
                         : recipe.colorType == PNG_FIXTURE_PALETTE ? 1
                                                                 : (ownAlpha ? 4 : 3);
    SPicture picture;
    picture.width = recipe.width;
    picture.height = recipe.height;
    // The conditional takes in the whole chain of ||, so any one source of alpha gives four
    // channels. This depends on the recipe and not on whether some pixel is really transparent.
    picture.channels = ownAlpha || !recipe.paletteAlpha.empty() || recipe.transparentColor ? 4 : 3;
    for (uint32_t y = 0; y < recipe.height; ++y) {
        for (uint32_t x = 0; x < recipe.width; ++x) {
            uint32_t s[4] = {0, 0, 0, 0};
            for (int c = 0; c < channels; ++c) {
                s[c] = sampleAt(recipe, y, size_t(x) * size_t(channels) + size_t(c));
            }
            // Alpha starts opaque, so the branches below set it only where the file says
            // otherwise.
            uint8_t rgba[4] = {0, 0, 0, 255};
            if (recipe.colorType == PNG_FIXTURE_PALETTE) {
                for (int c = 0; c < 3; ++c) {
                    rgba[c] = recipe.palette[s[0]][c];
                }
                // tRNS may list fewer entries than the palette has. With 3 alpha values, index 5
                // keeps the 255 set above.
                if (s[0] < recipe.paletteAlpha.size()) {
                    rgba[3] = recipe.paletteAlpha[s[0]];
                }
            } else if (gray) {
                rgba[0] = rgba[1] = rgba[2] = toEightBits(s[0], recipe.bitDepth);
                if (ownAlpha) {
                    rgba[3] = toEightBits(s[1], recipe.bitDepth);
                } else if (recipe.transparentColor && s[0] == (*recipe.transparentColor)[0]) {
                    // The match is made on raw samples, before scaling. At 16 bits, 0x1234 and
                    // 0x1235 both become 0x12, yet only the one named is transparent.
                    rgba[3] = 0;
                }
            } else {
                for (int c = 0; c < 3; ++c) {
                    rgba[c] = toEightBits(s[c], recipe.bitDepth);
                }
                // Without an alpha channel, a colour counts as transparent only when all three raw
                // samples match; one equal channel is not enough.
                if (ownAlpha) {
                    rgba[3] = toEightBits(s[3], recipe.bitDepth);
                } else if (recipe.transparentColor && s[0] == (*recipe.transparentColor)[0] &&
                           s[1] == (*recipe.transparentColor)[1] && s[2] == (*recipe.transparentColor)[2]) {
                    rgba[3] = 0;
                }
            }
            // With three channels the copy stops before the alpha byte.
            picture.pixels.insert(picture.pixels.end(), rgba, rgba + picture.channels);
        }
    }
    return picture;
}

ImageHolder decodeBytes(const Bytes& bytes, const char16_t* name, const CCreationParams& params = {}) {
    return decodeBytesWith(decodePngImage, bytes, name, params);
}

TEST(PngDecoderTest, DecodesEveryLayoutAsTheSamplesAndLibpngSay) {
    struct Case {
        const char* name;
        int colorType;
        int bitDepth;
        bool interlaced;
        bool transparency;
        uint32_t format;
    };
    // The last column follows one rule: alpha of its own or a transparency entry gives A8R8G8B8,
    // anything else R8G8B8, whatever the depth or interlacing.
    const Case cases[] = {
        {"grey 1-bit", PNG_FIXTURE_GRAY, 1, false, false, COLOR_FORMAT_R8G8B8},
        {"grey 2-bit", PNG_FIXTURE_GRAY, 2, false, false, COLOR_FORMAT_R8G8B8},
        {"grey 4-bit", PNG_FIXTURE_GRAY, 4, false, false, COLOR_FORMAT_R8G8B8},
        {"grey 8-bit", PNG_FIXTURE_GRAY, 8, false, false, COLOR_FORMAT_R8G8B8},
        {"grey 16-bit", PNG_FIXTURE_GRAY, 16, false, false, COLOR_FORMAT_R8G8B8},
        {"grey 4-bit, transparent grey", PNG_FIXTURE_GRAY, 4, false, true, COLOR_FORMAT_A8R8G8B8},
        {"grey with alpha 8-bit", PNG_FIXTURE_GRAY_ALPHA, 8, false, false, COLOR_FORMAT_A8R8G8B8},
        {"grey with alpha 16-bit", PNG_FIXTURE_GRAY_ALPHA, 16, false, false, COLOR_FORMAT_A8R8G8B8},
        {"palette 1-bit", PNG_FIXTURE_PALETTE, 1, false, false, COLOR_FORMAT_R8G8B8},
        {"palette 2-bit", PNG_FIXTURE_PALETTE, 2, false, false, COLOR_FORMAT_R8G8B8},
        {"palette 4-bit", PNG_FIXTURE_PALETTE, 4, false, false, COLOR_FORMAT_R8G8B8},
        {"palette 8-bit", PNG_FIXTURE_PALETTE, 8, false, false, COLOR_FORMAT_R8G8B8},
        {"palette 4-bit with tRNS", PNG_FIXTURE_PALETTE, 4, false, true, COLOR_FORMAT_A8R8G8B8},
        {"palette 8-bit with tRNS", PNG_FIXTURE_PALETTE, 8, false, true, COLOR_FORMAT_A8R8G8B8},
        {"RGB 8-bit", PNG_FIXTURE_RGB, 8, false, false, COLOR_FORMAT_R8G8B8},
        {"RGB 16-bit", PNG_FIXTURE_RGB, 16, false, false, COLOR_FORMAT_R8G8B8},
        {"RGB 8-bit, transparent colour", PNG_FIXTURE_RGB, 8, false, true, COLOR_FORMAT_A8R8G8B8},
        {"RGBA 8-bit", PNG_FIXTURE_RGBA, 8, false, false, COLOR_FORMAT_A8R8G8B8},
        {"RGBA 16-bit", PNG_FIXTURE_RGBA, 16, false, false, COLOR_FORMAT_A8R8G8B8},
        {"interlaced grey 1-bit", PNG_FIXTURE_GRAY, 1, true, false, COLOR_FORMAT_R8G8B8},
        {"interlaced palette with tRNS", PNG_FIXTURE_PALETTE, 8, true, true, COLOR_FORMAT_A8R8G8B8},
        {"interlaced RGB 8-bit", PNG_FIXTURE_RGB, 8, true, false, COLOR_FORMAT_R8G8B8},
        {"interlaced RGBA 8-bit", PNG_FIXTURE_RGBA, 8, true, false, COLOR_FORMAT_A8R8G8B8},
        {"interlaced RGBA 16-bit", PNG_FIXTURE_RGBA, 16, true, false, COLOR_FORMAT_A8R8G8B8},
    };
    uint32_t seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A width of 13 leaves the last byte of low-depth rows partly used: 13 one-bit samples
        // take 2 bytes, 3 bits of them padding. A decoder that ran on into the padding would shift
        // the next row.
        const SPngRecipe recipe =
            samplePngRecipe(c.colorType, c.bitDepth, 13, 7, c.interlaced, c.transparency, ++seed);
        const Bytes png = writePng(recipe);
        const std::optional<SPicture> direct = decodePngDirect(png);
        ASSERT_TRUE(direct.has_value());

        CLogCapture log;
        ImageHolder image = decodeBytes(png, u"fixture.png", CCreationParams(nullptr, CStringW(u"fixture")));
        ASSERT_TRUE(image);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(image->getColorFormat(), c.format);
        EXPECT_EQ(image->getCreationParams().getName(), u"fixture");
        const SPicture decoded = pictureOf(*image.get());
        // Agreement with libpng alone would miss a wrong setting shared by both readers; the
        // picture from the samples catches that.
        const SPicture expected = expectedPicture(recipe);
        EXPECT_EQ(decoded.width, 13u);
        EXPECT_EQ(decoded.height, 7u);
        EXPECT_EQ(decoded.channels, expected.channels);
        EXPECT_EQ(decoded.pixels, expected.pixels);
        EXPECT_EQ(decoded.channels, direct->channels);
        EXPECT_EQ(decoded.pixels, direct->pixels);
    }
}

TEST(PngDecoderTest, GreyOneBitGivesEqualChannelsOfBlackOrWhite) {
    const SPngRecipe recipe = samplePngRecipe(PNG_FIXTURE_GRAY, 1, 9, 3, false, false, 7);
    ImageHolder image = decodeBytes(writePng(recipe), u"grey.png");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getColorFormat(), COLOR_FORMAT_R8G8B8);
    const uint8_t* p = static_cast<const uint8_t*>(image->getData());
    // i / 9 is the row and i % 9 the column, so pixel 10 is the second of the second row. Nine
    // pixels need a second byte in each packed row, while the decoded image is read as 27 bytes a
    // row.
    for (uint32_t i = 0; i < 9 * 3; ++i) {
        const uint8_t expected = sampleAt(recipe, i / 9, i % 9) ? 255 : 0;
        EXPECT_EQ(p[i * 3], expected) << "pixel " << i;
        EXPECT_EQ(p[i * 3 + 1], expected) << "pixel " << i;
        EXPECT_EQ(p[i * 3 + 2], expected) << "pixel " << i;
    }
}

TEST(PngDecoderTest, RecognisesOnlyTheWholeSignature) {
    const Bytes png = writePng(samplePngRecipe(PNG_FIXTURE_RGB, 8, 2, 2, false, false, 1));
    struct Case {
        const char* name;
        Bytes bytes;
        bool recognised;
    };
    Bytes flipped = png;
    // Turns the 'G' of the signature, 0x47, into 'g', 0x67. The three bytes before it still match,
    // so a check of the opening bytes alone would be fooled.
    flipped[3] ^= 0x20;
    const Case cases[] = {
        {"a whole PNG", png, true},
        {"the signature alone", Bytes(png.begin(), png.begin() + 8), true},
        {"seven signature bytes", Bytes(png.begin(), png.begin() + 7), false},
        {"a changed signature byte", flipped, false},
        {"an empty file", {}, false},
    };
    tov::core::CRefHolder<CPngDecoder> decoder(new CPngDecoder());
    for (const Case& c : cases) {
        InputFileHolder file(makeInputFile(c.bytes, u"x.png"));
        EXPECT_EQ(decoder->recognizes(file.get()), c.recognised) << c.name;
    }
    EXPECT_FALSE(decoder->recognizes(nullptr));
    // The comparison minds case: "png" is taken and "PNG" is not.
    EXPECT_TRUE(decoder->acceptsExtension(CStringW(u"png")));
    EXPECT_FALSE(decoder->acceptsExtension(CStringW(u"PNG")));
}

// A PNG of width x height whose IHDR the library wrote itself (valid CRC).
Bytes blackPng(uint32_t width, uint32_t height) {
    SPngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colorType = PNG_FIXTURE_GRAY;
    recipe.bitDepth = 1;
    // One bit a pixel keeps even the oversized pictures small: a row 16385 wide takes 2049 bytes.
    // Zero samples in a grey picture are black.
    recipe.samples.assign(pngRowBytes(recipe) * height, 0);
    return writePng(recipe);
}

TEST(PngDecoderTest, BadFilesFailWithTheirErrorLine) {
    const Bytes png = writePng(samplePngRecipe(PNG_FIXTURE_RGBA, 8, 6, 6, false, false, 3));
    Bytes badDepth = png;
    // The depth is at 8 (signature) + 4 (length) + 4 (type) + 8 (width and height) = 24. PNG
    // allows 1, 2, 4, 8 and 16, so 3 is illegal.
    badDepth[24] = 3; // IHDR bit depth
    // The checksums must be made right again, or the library would stop at the CRC and not reach
    // the depth.
    fixPngChunkCrcs(badDepth);
    Bytes badCrc = png;
    // The 13 data bytes end at 8 + 8 + 13 = 29, where the checksum begins. Here only the checksum
    // is changed and the fields stay valid, the reverse of the case above.
    badCrc[29] ^= 0xFF; // IHDR CRC
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> lines;
    };
    // Five bytes can't hold the 8-byte signature and count as a read error, while twenty wrong
    // bytes are read and then rejected. The cut at 33 falls right after the IHDR chunk (8 + 25).
    // Of the 20 bytes cut from the end, 12 are the IEND chunk, so the loss reaches into the chunk
    // before it.
    const Case cases[] = {
        {"five bytes", Bytes(png.begin(), png.begin() + 5), {"ERR: Can't read png file: bad.png"}},
        {"not a PNG", Bytes(20, 'x'), {"ERR: Not really a png: bad.png"}},
        {"cut after the header",
         Bytes(png.begin(), png.begin() + 33),
         {"ERR: PNG FATAL ERROR: Read Error: bad.png"}},
        {"cut inside the pixels",
         Bytes(png.begin(), png.end() - 20),
         {"ERR: PNG FATAL ERROR: Read Error: bad.png"}},
        {"an impossible bit depth", badDepth, {"ERR: PNG FATAL ERROR: Invalid IHDR data: bad.png"}},
        {"a header CRC error", badCrc, {"ERR: PNG FATAL ERROR: IHDR: CRC error: bad.png"}},
        {"wider than 16384", blackPng(16385, 1), {"ERR: Image too large: bad.png"}},
        {"higher than 16384", blackPng(1, 16385), {"ERR: Image too large: bad.png"}},
    };
    for (const Case& c : cases) {
        CLogCapture log;
        EXPECT_FALSE(decodeBytes(c.bytes, u"bad.png")) << c.name;
        EXPECT_EQ(log.lines(), c.lines) << c.name;
    }
    EXPECT_EQ(decodePngImage(nullptr, CCreationParams()), nullptr);
}

// The other side of the limit: 16384 loads, where 16385 is refused in the test above.
TEST(PngDecoderTest, TheLargestSideStillDecodes) {
    ImageHolder image = decodeBytes(blackPng(16384, 1), u"wide.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize().width, 16384);
}

TEST(PngEncoderTest, SavedImagesLoadBackAsTheirPixels) {
    struct Case {
        const char* name;
        uint32_t format;
        int channels;
        uint32_t loadedFormat;
    };
    // The 1-bit alpha of A1R5G5B5 is saved as a full alpha channel, so it comes back as A8R8G8B8.
    // Formats without alpha are saved with three channels.
    const Case cases[] = {
        {"A1R5G5B5", COLOR_FORMAT_A1R5G5B5, 4, COLOR_FORMAT_A8R8G8B8},
        {"R5G6B5", COLOR_FORMAT_R5G6B5, 3, COLOR_FORMAT_R8G8B8},
        {"R8G8B8", COLOR_FORMAT_R8G8B8, 3, COLOR_FORMAT_R8G8B8},
        {"A8R8G8B8", COLOR_FORMAT_A8R8G8B8, 4, COLOR_FORMAT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageHolder source = makeRandomImage(c.format, 11, 5, 40 + c.format);
        CCollectedOutput out("out.png");
        ASSERT_TRUE(encodePngImage(out.file(), source.get()));
        const Bytes png = out.bytes();
        // Reading the file directly as well separates a wrong file from a wrong decoder, since the
        // round trip alone could hide two errors that cancel out.
        const std::optional<SPicture> direct = decodePngDirect(png);
        ASSERT_TRUE(direct.has_value());
        EXPECT_EQ(direct->channels, c.channels);

        ImageHolder loaded = decodeBytes(png, u"out.png");
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->getColorFormat(), c.loadedFormat);
        EXPECT_EQ(pictureOf(*loaded.get()).pixels, direct->pixels);
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 11; ++x) {
                uint32_t expected = source->getPixel(uint32_t(x), uint32_t(y)).color;
                // A three-channel file loads as opaque, so the source's alpha is forced to 255
                // before comparing: 0x00123456 becomes 0xFF123456.
                if (c.channels == 3) {
                    expected |= 0xFF000000u;
                }
                EXPECT_EQ(loaded->getPixel(uint32_t(x), uint32_t(y)).color, expected) << x << ", " << y;
            }
        }
        // These two formats load back in the layout they were saved from, so their memory can be
        // compared directly, all 5 rows with their pitch. The 16-bit ones come back wider.
        if (c.format == COLOR_FORMAT_A8R8G8B8 || c.format == COLOR_FORMAT_R8G8B8) {
            const uint8_t* a = static_cast<const uint8_t*>(source->getData());
            const uint8_t* b = static_cast<const uint8_t*>(loaded->getData());
            EXPECT_EQ(Bytes(a, a + source->getPitch() * 5), Bytes(b, b + loaded->getPitch() * 5));
        }
    }
}

TEST(PngEncoderTest, RefusesOtherFormatsAndMissingArguments) {
    ImageHolder image = makeRandomImage(COLOR_FORMAT_A4R4G4B4, 4, 4, 1);
    CCollectedOutput out("out.png");
    CLogCapture log;
    EXPECT_FALSE(encodePngImage(out.file(), image.get()));
    EXPECT_FALSE(encodePngImage(nullptr, image.get()));
    EXPECT_FALSE(encodePngImage(out.file(), nullptr));
    EXPECT_TRUE(log.lines().empty());
    // One output takes the refusals, so a signature written before the format check would be found
    // here.
    EXPECT_TRUE(out.bytes().empty());
}

TEST(PngEncoderTest, AShortWriteFailsWithTheLibraryLine) {
    ImageHolder image = makeRandomImage(COLOR_FORMAT_R8G8B8, 16, 16, 2);
    // The signature and IHDR take 33 of the 40 bytes. The next chunk needs at least 12 more, so
    // the write fails after the file has been begun.
    uint8_t* block = new uint8_t[40];
    tov::io::CMemoryFile* file = new tov::io::CMemoryFile(block, 40, CStringW(u"full.png"), true);
    CLogCapture log;
    EXPECT_FALSE(encodePngImage(file, image.get()));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERR: PNG FATAL ERROR: Write Error: full.png"});
    file->release();
}

} // namespace
