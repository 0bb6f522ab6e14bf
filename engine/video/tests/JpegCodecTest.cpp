/*
 * Holds the JPEG codec to results worked out a second way. The decoder tests write a JPEG with the
 * fixtures, run it through the codec and compare the pixels byte for byte with what
 * decodeJpegDirect makes of the same file. The encoder tests collect the written bytes and compare
 * them with writeJpeg's file for the same RGB rows. Where logging matters, a log capture is
 * created just before the codec call, so a test can demand exact error lines or silence. The
 * failure tests also fix which inputs give null or false.
 */
#include "engine/video/JpegCodec.h"

#include "engine/io/MemoryFiles.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tov::video;
using namespace tov::test;
using tov::content::CCreationParams;
using tov::core::CStringW;

// The name is more than a label: the failure tests expect it at the end of the logged line, as in
// "...contains no image: bad.jpg".
ImageHolder decodeBytes(const Bytes& bytes, const char16_t* name, const CCreationParams& params = {}) {
    return decodeBytesWith(decodeJpegImage, bytes, name, params);
}

// RGB pixels as RGBA ones with alpha 255.
Bytes withOpaqueAlpha(const Bytes& rgb) {
    Bytes rgba;
    // Testing i + 2 against the size keeps the last read inside the buffer and drops an incomplete
    // triple. Written as size() - 2, the bound would wrap round for an empty buffer; here an empty
    // input gives an empty result.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    }
    return rgba;
}

// Exact equality is a fair demand although JPEG loses detail, because both sides decode the same
// file; the sample pixels that went into it are not compared.
TEST(JpegDecoderTest, DecodesAsLibjpegDoes) {
    struct Case {
        const char* name;
        uint32_t width;
        uint32_t height;
        int components;
        bool progressive;
    };
    const Case cases[] = {
        {"baseline colour", 32, 24, 3, false},
        {"baseline colour, odd size", 17, 9, 3, false},
        {"progressive colour", 33, 20, 3, true},
        {"baseline greyscale", 19, 11, 1, false},
        {"progressive greyscale", 16, 16, 1, true},
        {"one pixel", 1, 1, 3, false},
        // Files of several input-buffer fills.
        {"baseline colour, many fills", 640, 480, 3, false},
        {"progressive colour, many fills", 480, 320, 3, true},
    };
    // Raised before use, so the cases get the seeds 11, 12, 13 and so on, and a run can be
    // repeated exactly.
    uint32_t seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes jpeg = writeSampleJpeg(c.width, c.height, c.components, c.progressive, ++seed);
        // Decoded first and asserted, because the comparisons below dereference it; a fixture that
        // libjpeg can't read ends the test here.
        const std::optional<SPicture> direct = decodeJpegDirect(jpeg);
        ASSERT_TRUE(direct.has_value());
        CLogCapture log;
        ImageHolder image = decodeBytes(jpeg, u"photo.jpg", CCreationParams(nullptr, CStringW(u"photo")));
        ASSERT_TRUE(image);
        // Checked before the second decode below, so the silence asked for is that of the plain
        // decoder.
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(image->getColorFormat(), COLOR_FORMAT_R8G8B8);
        EXPECT_EQ(image->getCreationParams().getName(), u"photo");
        const SPicture decoded = pictureOf(*image.get());
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.pixels, direct->pixels);

        // The same file through the alpha variant must give the same colours in a four-byte
        // format, with 255 added to every pixel since a JPEG carries no alpha of its own.
        ImageHolder withAlpha = decodeBytesWith(decodeJpegImageWithAlpha, jpeg, u"photo.jpg");
        ASSERT_TRUE(withAlpha);
        EXPECT_EQ(withAlpha->getColorFormat(), COLOR_FORMAT_A8R8G8B8);
        EXPECT_EQ(pictureOf(*withAlpha.get()).pixels, withOpaqueAlpha(direct->pixels));
    }
}

// decodeJpegAlpha changes an image that already exists: it replaces the alpha bytes and leaves the
// colours alone. When the width differs or the format has no alpha it returns false without
// logging, and the image must stay as it was.
TEST(JpegDecoderTest, APictureBecomesTheAlphaOfAnImageOfItsSize) {
    const Bytes grey = writeSampleJpeg(20, 12, 1, false, 5);
    const Bytes colour = writeSampleJpeg(20, 12, 3, true, 6);
    struct Case {
        const char* name;
        const Bytes* jpeg;
        uint32_t format;
        int32_t width;
        bool decoded;
    };
    const Case cases[] = {
        {"grey picture", &grey, COLOR_FORMAT_A8R8G8B8, 20, true},
        {"colour picture: its red", &colour, COLOR_FORMAT_A8R8G8B8, 20, true},
        {"an image of another width", &grey, COLOR_FORMAT_A8R8G8B8, 19, false},
        {"an image without alpha", &grey, COLOR_FORMAT_R8G8B8, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageHolder image = makeRandomImage(c.format, c.width, 12, 7);
        // Taken before the call, for the expected pixels start from it. In the refused cases
        // nothing is added, so any byte the decoder touched would show up as a difference.
        const SPicture before = pictureOf(*image.get());
        InputFileHolder file(makeInputFile(*c.jpeg, u"alpha.jpg"));
        CLogCapture log;
        EXPECT_EQ(decodeJpegAlpha(file.get(), image.get()), c.decoded);
        EXPECT_TRUE(log.lines().empty());
        SPicture expected = before;
        if (c.decoded) {
            // The first of the three direct channels becomes alpha: for pixel 5, byte 15 of the
            // decoded JPEG is expected at byte 5 * 4 + 3 = 23 of the image. In a grey picture the
            // three channels are equal, so the choice shows only in the colour case.
            const SPicture alpha = *decodeJpegDirect(*c.jpeg);
            for (size_t i = 0; i < size_t(20 * 12); ++i) {
                expected.pixels[i * 4 + 3] = alpha.pixels[i * 3];
            }
        }
        EXPECT_EQ(pictureOf(*image.get()).pixels, expected.pixels);
    }
    // A readable file with no image to fill gives false as well.
    InputFileHolder file(makeInputFile(grey, u"alpha.jpg"));
    EXPECT_FALSE(decodeJpegAlpha(file.get(), nullptr));
}

TEST(JpegDecoderTest, GreyPicturesHaveEqualChannels) {
    ImageHolder image = decodeBytes(writeSampleJpeg(8, 8, 1, false, 3), u"grey.jpg");
    ASSERT_TRUE(image);
    const uint8_t* p = static_cast<const uint8_t*>(image->getData());
    // The 64 pixels of the 8 x 8 picture are walked as one run of 3-byte pixels, which relies on
    // rows of 24 bytes with no padding between them.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(p[i * 3], p[i * 3 + 1]) << "pixel " << i;
        EXPECT_EQ(p[i * 3], p[i * 3 + 2]) << "pixel " << i;
    }
}

// Recognition looks at four bytes from offset 6, so ten bytes are the shortest input that can pass
// (6 + 4 = 10) and nine must fail. It is narrower than decoding: a file it turns down can still be
// decoded, as the end of the test shows.
TEST(JpegDecoderTest, RecognisesTheJfifTextAtOffsetSix) {
    SJpegRecipe exif;
    exif.width = 8;
    exif.height = 8;
    exif.pixels = sampleJpegPixels(8, 8, 3, 1);
    exif.jfifHeader = false;
    const Bytes exifJpeg = writeJpeg(exif);
    const Bytes jfif = writeSampleJpeg(8, 8, 3, false, 1);
    // The four letters backwards, "FIFJ", must be accepted too. The rest of the file is unchanged,
    // so the result depends on these bytes alone.
    Bytes reversed = jfif;
    reversed[6] = 'F';
    reversed[7] = 'I';
    reversed[8] = 'F';
    reversed[9] = 'J';
    struct Case {
        const char* name;
        Bytes bytes;
        bool recognised;
    };
    const Case cases[] = {
        {"a JFIF header", jfif, true},
        {"the text reversed", reversed, true},
        {"an Exif header", exifJpeg, false},
        {"nine bytes", Bytes(jfif.begin(), jfif.begin() + 9), false},
        {"ten bytes", Bytes(jfif.begin(), jfif.begin() + 10), true},
    };
    tov::core::CRefHolder<CJpegDecoder> decoder(new CJpegDecoder());
    for (const Case& c : cases) {
        InputFileHolder file(makeInputFile(c.bytes, u"x.jpg"));
        EXPECT_EQ(decoder->recognizes(file.get()), c.recognised) << c.name;
    }
    EXPECT_FALSE(decoder->recognizes(nullptr));
    // A picture with an Exif header still decodes.
    ImageHolder image = decodeBytes(exifJpeg, u"exif.jpg");
    ASSERT_TRUE(image);
    EXPECT_EQ(pictureOf(*image.get()).pixels, decodeJpegDirect(exifJpeg)->pixels);
    // The extension test takes "jpg" but not the longer "jpeg".
    EXPECT_TRUE(decoder->acceptsExtension(CStringW(u"jpg")));
    EXPECT_FALSE(decoder->acceptsExtension(CStringW(u"jpeg")));
}

TEST(JpegDecoderTest, ACutFileDecodesWholeAfterTheLibrarysWarning) {
    struct Case {
        const char* name;
        bool progressive;
        std::string line;
    };
    const Case cases[] = {
        {"baseline", false,
         "ERR: JPEG FATAL ERROR: Corrupt JPEG data: premature end of data segment: cut.jpg"},
        {"progressive", true,
         "ERR: JPEG FATAL ERROR: Corrupt JPEG data: premature end of data segment: cut.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes jpeg = writeSampleJpeg(48, 48, 3, c.progressive, 5);
        const SPicture whole = *decodeJpegDirect(jpeg);
        // Keeps the first six tenths, so 1000 bytes would become 600. Multiplying before dividing
        // matters in whole numbers, where 6 / 10 alone is 0 and would leave nothing.
        const Bytes cut(jpeg.begin(), jpeg.begin() + jpeg.size() * 6 / 10);
        CLogCapture log;
        ImageHolder image = decodeBytes(cut, u"cut.jpg");
        ASSERT_TRUE(image);
        // Exactly one line is expected, and it carries the "FATAL ERROR" heading even though the
        // decode goes on and returns an image. The heading alone therefore does not mean that
        // loading failed.
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(image->getSize().width, 48);
        EXPECT_EQ(image->getSize().height, 48);
        // Every row is written, the missing ones as the library makes them.
        EXPECT_EQ(pictureOf(*image.get()).pixels, decodeJpegDirect(cut)->pixels);
        // 48 * 3 * 16 = 2304 bytes are the first 16 rows. A progressive file spreads the detail of
        // a block over several scans, so a cut can coarsen even the top rows, and this comparison
        // holds for the baseline case only.
        if (!c.progressive) {
            // The first row of blocks lies wholly before the cut.
            const uint8_t* p = static_cast<const uint8_t*>(image->getData());
            EXPECT_EQ(Bytes(p, p + 48 * 3 * 16),
                      Bytes(whole.pixels.begin(), whole.pixels.begin() + 48 * 3 * 16));
        }
    }
}

TEST(JpegDecoderTest, UnreadableFilesFailWithTheLibrarysLine) {
    // A fixed seed gives the same junk on every run, so the expected message does not change.
    std::mt19937 random(77);
    Bytes junk(300);
    for (uint8_t& b : junk) {
        b = uint8_t(random());
    }
    // The library's message quotes the first two bytes. The first is pinned to 'J', 0x4a, and the
    // second is left to the generator and formatted into the expected line below.
    junk[0] = 'J';
    const Bytes jpeg = writeSampleJpeg(16, 16, 3, false, 2);
    struct Case {
        const char* name;
        Bytes bytes;
        std::string line;
    };
    // The empty file is reported as starting with 0xff 0xd9, the end-of-image marker. The file has
    // no bytes, so these two come from the decoder's input side. The two cut files do start like a
    // JPEG but end before any picture data, hence the other message.
    const Case cases[] = {
        {"junk", junk,
         "ERR: JPEG FATAL ERROR: Not a JPEG file: starts with 0x4a 0x" +
             [&] {
                 // Room for two hex digits and the terminator; %02x keeps a leading zero, so 5 is
                 // written "05".
                 char hex[3];
                 std::snprintf(hex, sizeof(hex), "%02x", junk[1]);
                 return std::string(hex) + ": bad.jpg";
             }()},
        {"an empty file", {}, "ERR: JPEG FATAL ERROR: Not a JPEG file: starts with 0xff 0xd9: bad.jpg"},
        {"the start-of-image marker alone", Bytes(jpeg.begin(), jpeg.begin() + 2),
         "ERR: JPEG FATAL ERROR: JPEG datastream contains no image: bad.jpg"},
        {"cut inside the header", Bytes(jpeg.begin(), jpeg.begin() + 100),
         "ERR: JPEG FATAL ERROR: JPEG datastream contains no image: bad.jpg"},
    };
    for (const Case& c : cases) {
        CLogCapture log;
        EXPECT_FALSE(decodeBytes(c.bytes, u"bad.jpg")) << c.name;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line}) << c.name;
    }
    EXPECT_EQ(decodeJpegImage(nullptr, CCreationParams()), nullptr);
}

// 16384 is the largest side allowed and 16385 the first refused, for width and height alike. The
// refusal is the engine's own line, without the library's heading.
TEST(JpegDecoderTest, PicturesPastTheLargestSideAreRefused) {
    struct Case {
        const char* name;
        uint32_t width;
        uint32_t height;
        bool loads;
    };
    const Case cases[] = {
        {"16385 wide", 16385, 8, false},
        {"16385 high", 8, 16385, false},
        {"16384 wide", 16384, 8, true},
    };
    for (const Case& c : cases) {
        SJpegRecipe recipe;
        recipe.width = c.width;
        recipe.height = c.height;
        recipe.components = 1;
        recipe.quality = 10;
        // The cast widens the product before it is formed; 16385 x 8 is 131080 samples. A single
        // flat grey in one component at low quality keeps the file small however long the side.
        recipe.pixels.assign(size_t(c.width) * c.height, 128);
        const Bytes jpeg = writeJpeg(recipe);
        CLogCapture log;
        EXPECT_EQ(bool(decodeBytes(jpeg, u"big.jpg")), c.loads) << c.name;
        EXPECT_EQ(log.lines(), c.loads ? std::vector<std::string>{}
                                       : std::vector<std::string>{"ERR: Image too large: big.jpg"})
            << c.name;
    }
}

// The image's pixels as the bytes red, green, blue: 5 and 6-bit channels shifted up, alpha dropped.
Bytes rgbRowsOf(const CSoftwareImage& image) {
    Bytes rgb;
    const uint8_t* p = static_cast<const uint8_t*>(image.getData());
    // Pixels are addressed by a running index, so rows are taken to follow one another without
    // padding.
    for (int32_t i = 0; i < image.getSize().width * image.getSize().height; ++i) {
        const uint8_t* q = p + i * image.getBytesPerPixel();
        // The two bytes of a 16-bit pixel, low byte first. It is computed for the wider formats
        // too, where the cases below leave it unused.
        const uint32_t word = q[0] | (uint32_t(q[1]) << 8);
        // Shifting up leaves the low bits zero, so full intensity is 248 and not 255. The R5G6B5
        // word 0xF81F gives red 31 << 3 = 248, green 0 and blue 248. In A1R5G5B5 the top bit is
        // alpha and is not read.
        switch (image.getColorFormat()) {
        case COLOR_FORMAT_A1R5G5B5:
            rgb.insert(rgb.end(), {uint8_t(((word >> 10) & 31) << 3), uint8_t(((word >> 5) & 31) << 3),
                                   uint8_t((word & 31) << 3)});
            break;
        case COLOR_FORMAT_R5G6B5:
            rgb.insert(rgb.end(), {uint8_t(((word >> 11) & 31) << 3), uint8_t(((word >> 5) & 63) << 2),
                                   uint8_t((word & 31) << 3)});
            break;
        // In memory the 24-bit format holds red first, while the 32-bit one handled by the default
        // holds blue first, so only the latter is turned round.
        case COLOR_FORMAT_R8G8B8:
            rgb.insert(rgb.end(), {q[0], q[1], q[2]});
            break;
        default:
            rgb.insert(rgb.end(), {q[2], q[1], q[0]});
            break;
        }
    }
    return rgb;
}

Bytes encodeToBytes(const CSoftwareImage* image, int32_t quality) {
    CCollectedOutput out("out.jpg");
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. After
    // a failure the bytes collected so far are still returned.
    EXPECT_TRUE(encodeJpegImage(out.file(), image, quality));
    return out.bytes();
}

TEST(JpegEncoderTest, WritesWhatLibjpegWritesForTheRgbRows) {
    struct Case {
        const char* name;
        uint32_t format;
    };
    const Case cases[] = {
        {"A1R5G5B5", COLOR_FORMAT_A1R5G5B5},
        {"R5G6B5", COLOR_FORMAT_R5G6B5},
        {"R8G8B8", COLOR_FORMAT_R8G8B8},
        {"A8R8G8B8", COLOR_FORMAT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageHolder image = makeRandomImage(c.format, 21, 13, 60 + c.format);
        SJpegRecipe recipe;
        recipe.width = 21;
        recipe.height = 13;
        recipe.quality = 85;
        recipe.pixels = rgbRowsOf(*image.get());
        // Whole files are compared, so the headers, tables and sampling must match as well as the
        // coded pixels. Sides of 21 and 13 are no multiples of 8, so the filling of the edge
        // blocks is covered too.
        EXPECT_EQ(encodeToBytes(image.get(), 85), writeJpeg(recipe));
    }
}

TEST(JpegEncoderTest, QualityZeroMeansSeventyFive) {
    ImageHolder image = makeRandomImage(COLOR_FORMAT_R8G8B8, 16, 16, 9);
    const Bytes zero = encodeToBytes(image.get(), 0);
    EXPECT_EQ(zero, encodeToBytes(image.get(), 75));
    // Without these two checks the test would also pass for an encoder that ignored the quality.
    EXPECT_NE(zero, encodeToBytes(image.get(), 100));
    EXPECT_NE(zero, encodeToBytes(image.get(), 50));
}

TEST(JpegEncoderTest, TinyPicturesAtFullQualityAreWrittenWhole) {
    const int32_t sizes[][2] = {{1, 1}, {2, 1}, {1, 3}, {3, 3}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        ImageHolder image = makeRandomImage(COLOR_FORMAT_A8R8G8B8, size[0], size[1], 4);
        const Bytes jpeg = encodeToBytes(image.get(), 100);
        // Far more than the picture's own bytes: the memory block had to grow.
        EXPECT_GT(jpeg.size(), size_t(image->getPitch() * size[1]));
        // Only the sides are compared after reading back, for JPEG does not return the exact
        // pixels even at quality 100.
        const std::optional<SPicture> direct = decodeJpegDirect(jpeg);
        ASSERT_TRUE(direct.has_value());
        EXPECT_EQ(direct->width, uint32_t(size[0]));
        EXPECT_EQ(direct->height, uint32_t(size[1]));
    }
}

TEST(JpegEncoderTest, RefusesOtherFormatsQuietly) {
    ImageHolder image = makeRandomImage(COLOR_FORMAT_A4R4G4B4, 4, 4, 1);
    CCollectedOutput out("out.jpg");
    CLogCapture log;
    EXPECT_FALSE(encodeJpegImage(out.file(), image.get(), 90));
    EXPECT_FALSE(encodeJpegImage(nullptr, image.get(), 90));
    EXPECT_FALSE(encodeJpegImage(out.file(), nullptr, 90));
    EXPECT_TRUE(log.lines().empty());
    // Checked after all three refusals: the format has to be judged before the first byte goes
    // out, or a header would be left in the file.
    EXPECT_TRUE(out.bytes().empty());
}

TEST(JpegEncoderTest, LibraryAndWriteErrorsGiveFalse) {
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        int32_t room;
        std::string line;
    };
    // 40 bytes are too few for the JPEG headers, so the write falls short. The empty picture gets
    // 4096 bytes of room, so that its failure can only come from the library.
    const Case cases[] = {
        {"a short write", 16, 16, 40, "ERR: Can't write jpeg file: full.jpg"},
        {"an empty picture", 0, 0, 4096,
         "ERR: JPEG FATAL ERROR: Empty JPEG image (DNL not supported): full.jpg"},
    };
    for (const Case& c : cases) {
        ImageHolder image = makeRandomImage(COLOR_FORMAT_R8G8B8, c.width, c.height, 2);
        tov::io::CMemoryFile* file =
            new tov::io::CMemoryFile(new uint8_t[size_t(c.room)], c.room, CStringW(u"full.jpg"), true);
        CLogCapture log;
        EXPECT_FALSE(encodeJpegImage(file, image.get(), 90)) << c.name;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line}) << c.name;
        // The file is held by a raw pointer and given back by hand. The checks above don't return
        // early, so this line is reached after a failed one as well.
        file->release();
    }
}

} // namespace
