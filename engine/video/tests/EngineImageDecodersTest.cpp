/*
 * Builds timg and jpga files in memory from generated raw, PNG and JPEG parts, decodes them and
 * checks the pixels, colour format, name, flag and log lines that come out. makePart gives the
 * encoded bytes of a part together with the pixels expected from them, a recipe holds the bytes
 * and header values, and writeTimg or writeJpga turns it into a file for decodeTimg or decodeJpga.
 * Expected and decoded pixels meet as A8R8G8B8 values in row order, so two vectors can be compared
 * whole. The log is compared line by line and in order, so a CLogCapture has to exist before the
 * decode whose messages a test checks.
 */
#include "engine/video/EngineImageDecoders.h"

#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/EngineImageWriter.h"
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

// Width and height differ, so a decoder that swaps them fails the size checks. A packed row of
// three-byte pixels takes 6 * 3 = 18 bytes, which is no multiple of four, so a reader that expects
// padded rows would go wrong here.
constexpr uint32_t W = 6;
constexpr uint32_t H = 5;

using Lines = std::vector<std::string>;

// A refused file gives an empty holder, which the tests check as a bool. The decoder and the input
// file go out of scope on return, so the image has to stand without them.
template <class Decoder> ImageHolder decodeWith(const Bytes& bytes, const char16_t* name) {
    tov::core::CRefHolder<Decoder> decoder(new Decoder());
    InputFileHolder file(makeInputFile(bytes, name));
    // The image's name is given apart from the file's name, so that a test can tell which of the
    // two ends up in the creation parameters.
    return ImageHolder(decoder->decode(file.get(), CCreationParams(nullptr, CStringW(u"engine image"))));
}

// The file name matters to the tests: messages about the whole file carry image.timg, those about
// a part rgb.timg or alpha.timg.
ImageHolder decodeTimg(const Bytes& bytes) {
    return decodeWith<CTimgDecoder>(bytes, u"image.timg");
}

// As with timg, the extension shows in the expected messages: pair.jpga for the whole file,
// rgb.jpga and alpha.jpga for its two parts.
ImageHolder decodeJpga(const Bytes& bytes) {
    return decodeWith<CJpgaDecoder>(bytes, u"pair.jpga");
}

// Whatever is neither A8R8G8B8 nor R8G8B8 counts as a 16-bit format, so a new format of another
// size needs its own branch here.
int bytesPerPixel(uint32_t format) {
    return format == COLOR_FORMAT_A8R8G8B8 ? 4 : format == COLOR_FORMAT_R8G8B8 ? 3 : 2;
}

// The bytes depend on the seed alone, one draw of the generator for each, so a shorter run is the
// beginning of a longer one with the same seed. The jpga test with a junk colour part relies on
// that.
Bytes randomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        b = uint8_t(random());
    }
    return bytes;
}

// A stored pixel of format as an A8R8G8B8 value, by the single-pixel conversions.
uint32_t argbOfStored(uint32_t format, const uint8_t* p) {
    // The low byte comes first. In A8R8G8B8 the bytes 10 20 30 40 (hex) therefore give the word
    // 0x2010 and, with the upper two added in the default case, 0x40302010. Two bytes can be read
    // for each of the formats, as none is smaller.
    const uint32_t word = p[0] | (uint32_t(p[1]) << 8);
    switch (format) {
    case COLOR_FORMAT_A1R5G5B5:
        return convertPixelA1R5G5B5ToA8R8G8B8(word);
    case COLOR_FORMAT_A4R4G4B4:
        return convertPixelA4R4G4B4ToA8R8G8B8(word);
    case COLOR_FORMAT_R5G6B5:
        return convertPixelR5G6B5ToA8R8G8B8(word);
    case COLOR_FORMAT_R8G8B8:
        // Three-byte pixels lie red first, unlike the four-byte ones that start with blue, and
        // have no alpha, so they read as opaque.
        return 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    default:
        return word | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
}

// An A8R8G8B8 value as it reads back after being stored in format.
uint32_t quantize(uint32_t argb, uint32_t format) {
    // The loss of the 16-bit formats is found by going there and back with the single-pixel
    // conversions, so a decoder's own conversion must agree with these to the last bit. Values
    // that came from a raw part of the same format must pass through unchanged.
    switch (format) {
    case COLOR_FORMAT_A1R5G5B5:
        return convertPixelA1R5G5B5ToA8R8G8B8(convertPixelA8R8G8B8ToA1R5G5B5(argb));
    case COLOR_FORMAT_A4R4G4B4:
        return convertPixelA4R4G4B4ToA8R8G8B8(convertPixelA8R8G8B8ToA4R4G4B4(argb));
    case COLOR_FORMAT_R5G6B5:
        return convertPixelR5G6B5ToA8R8G8B8(convertPixelA8R8G8B8ToR5G6B5(argb));
    case COLOR_FORMAT_R8G8B8:
        return argb | 0xFF000000u;
    default:
        return argb;
    }
}

// Takes three or four channels for each pixel, red first. Three bytes are read even for a grey
// picture, so it must already be spread over three channels.
std::vector<uint32_t> argbOfPicture(const SPicture& picture) {
    std::vector<uint32_t> argb;
    for (size_t i = 0; i < picture.pixels.size(); i += size_t(picture.channels)) {
        const uint8_t* p = picture.pixels.data() + i;
        const uint32_t alpha = picture.channels == 4 ? p[3] : 0xFF;
        argb.push_back((alpha << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
    }
    return argb;
}

// Goes along the rows from y = 0, the order in which makePart lists its pixels, so equal indices
// mean the same pixel.
std::vector<uint32_t> argbOfImage(const CSoftwareImage& image) {
    std::vector<uint32_t> argb;
    for (int32_t y = 0; y < image.getSize().height; ++y) {
        for (int32_t x = 0; x < image.getSize().width; ++x) {
            argb.push_back(image.getPixel(uint32_t(x), uint32_t(y)).color);
        }
    }
    return argb;
}

// One part of a test file: its codec, its bytes, what a decoder makes of its pixels (as
// A8R8G8B8 values) and the first stored byte of each decoded pixel.
struct SPart {
    // Stays 0, with no bytes, for a part of kind NONE.
    uint8_t codec = 0;
    Bytes bytes;
    std::vector<uint32_t> argb;
    // This is the byte that becomes the alpha when the part serves as an alpha picture: the blue
    // of a picture stored blue first, the red of one stored red first, and the grey level itself
    // for a grey picture.
    Bytes firstBytes;
};

// The two junk kinds hold random bytes under a real codec number, so they fail inside the PNG or
// JPEG reader and not at the choice of codec.
enum EPartKind { NONE, RAW, PNG_GREY, PNG_RGB, PNG_RGBA, JPEG_RGB, JPEG_GREY, JUNK_PNG, JUNK_JPEG };

// The format matters to RAW parts alone, as the other kinds carry their own pixel layout. The
// expected pixels of PNG and JPEG parts are read back with the fixtures' direct decoders; for JPEG
// that is needed because its coding is lossy and the sample pixels would not come back exactly.
SPart makePart(EPartKind kind, uint32_t format, uint32_t width, uint32_t height, uint32_t seed) {
    SPart part;
    switch (kind) {
    case NONE:
        break;
    case RAW: {
        const Bytes pixels = randomBytes(size_t(width) * height * size_t(bytesPerPixel(format)), seed);
        part.codec = TIMG_CODEC_RAW;
        part.bytes = makeRawTimgPart(width, height, pixels);
        // Steps by whole pixels, so firstBytes gets the low byte of a 16-bit pixel, the blue of an
        // A8R8G8B8 one and the red of an R8G8B8 one.
        for (size_t i = 0; i < pixels.size(); i += size_t(bytesPerPixel(format))) {
            part.argb.push_back(argbOfStored(format, pixels.data() + i));
            part.firstBytes.push_back(pixels[i]);
        }
        break;
    }
    case PNG_GREY:
    case PNG_RGB:
    case PNG_RGBA: {
        const int type = kind == PNG_GREY  ? PNG_FIXTURE_GRAY
                         : kind == PNG_RGB ? PNG_FIXTURE_RGB
                                           : PNG_FIXTURE_RGBA;
        part.codec = TIMG_CODEC_PNG;
        part.bytes = writePng(samplePngRecipe(type, 8, width, height, false, false, seed));
        const SPicture picture = *decodePngDirect(part.bytes);
        part.argb = argbOfPicture(picture);
        // For the second pixel of an RGBA picture the index is 1 * 4 + 2 = 6, its blue; for an RGB
        // picture it is 1 * 3 + 0 = 3, its red.
        for (size_t i = 0; i < part.argb.size(); ++i) {
            // An RGBA picture lands as blue, green, red, alpha in memory; RGB as red first.
            part.firstBytes.push_back(
                picture.pixels[i * size_t(picture.channels) + (picture.channels == 4 ? 2 : 0)]);
        }
        break;
    }
    case JPEG_RGB:
    case JPEG_GREY: {
        SJpegRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.components = kind == JPEG_RGB ? 3 : 1;
        recipe.pixels = sampleJpegPixels(width, height, recipe.components, seed);
        part.codec = TIMG_CODEC_JPEG;
        part.bytes = writeJpeg(recipe);
        const SPicture picture = *decodeJpegDirect(part.bytes);
        part.argb = argbOfPicture(picture);
        for (size_t i = 0; i < part.argb.size(); ++i) {
            // A step of three holds for grey JPEGs too, since argbOfPicture has already read them
            // as pictures of at least three channels.
            part.firstBytes.push_back(picture.pixels[i * 3]);
        }
        break;
    }
    case JUNK_PNG:
    case JUNK_JPEG:
        part.codec = kind == JUNK_PNG ? TIMG_CODEC_PNG : TIMG_CODEC_JPEG;
        // argb and firstBytes stay empty, so a junk part can never be the alpha of a case that
        // expects a merge.
        part.bytes = randomBytes(40, seed);
        break;
    }
    return part;
}

// Covers three outcomes: the colour alone, the colour with its alpha replaced, and an alpha part
// that is passed over or fails while the image still loads. The cases with a junk alpha part under
// R8G8B8 and R5G6B5 expect an empty log, which shows that the part was not even tried.
TEST(TimgDecoderTest, JoinsTheColourAndAlphaPartsIntoTheTrailersFormat) {
    struct Case {
        const char* name;
        EPartKind color;
        uint32_t format;
        EPartKind alpha;
        // The alpha picture's size when it differs from the colour picture's.
        uint32_t alphaWidth;
        // When set, the alpha part must have as many pixels as the colour part, because firstBytes
        // is indexed by the colour's pixels.
        bool merged;
        // The complete log of the decode; an empty list means that nothing may be logged.
        Lines lines;
    };
    const Case cases[] = {
        {"raw A1R5G5B5", RAW, COLOR_FORMAT_A1R5G5B5, NONE, W, false, {}},
        {"raw A4R4G4B4", RAW, COLOR_FORMAT_A4R4G4B4, NONE, W, false, {}},
        {"raw R5G6B5", RAW, COLOR_FORMAT_R5G6B5, NONE, W, false, {}},
        {"raw R8G8B8", RAW, COLOR_FORMAT_R8G8B8, NONE, W, false, {}},
        {"raw A8R8G8B8", RAW, COLOR_FORMAT_A8R8G8B8, NONE, W, false, {}},
        {"PNG RGB as A8R8G8B8", PNG_RGB, COLOR_FORMAT_A8R8G8B8, NONE, W, false, {}},
        {"PNG RGBA as A8R8G8B8", PNG_RGBA, COLOR_FORMAT_A8R8G8B8, NONE, W, false, {}},
        {"PNG RGB as A4R4G4B4", PNG_RGB, COLOR_FORMAT_A4R4G4B4, NONE, W, false, {}},
        {"PNG RGBA as R5G6B5", PNG_RGBA, COLOR_FORMAT_R5G6B5, NONE, W, false, {}},
        {"JPEG as R8G8B8", JPEG_RGB, COLOR_FORMAT_R8G8B8, NONE, W, false, {}},
        {"JPEG as R5G6B5", JPEG_RGB, COLOR_FORMAT_R5G6B5, NONE, W, false, {}},
        {"raw colour, grey PNG alpha", RAW, COLOR_FORMAT_A8R8G8B8, PNG_GREY, W, true, {}},
        {"raw colour, RGBA PNG alpha (its blue)", RAW, COLOR_FORMAT_A8R8G8B8, PNG_RGBA, W, true, {}},
        {"raw colour, raw alpha (its blue)", RAW, COLOR_FORMAT_A8R8G8B8, RAW, W, true, {}},
        {"raw colour, grey JPEG alpha", RAW, COLOR_FORMAT_A8R8G8B8, JPEG_GREY, W, true, {}},
        {"PNG colour, PNG alpha as A1R5G5B5", PNG_RGB, COLOR_FORMAT_A1R5G5B5, PNG_GREY, W, true, {}},
        {"raw A4R4G4B4 colour, JPEG alpha", RAW, COLOR_FORMAT_A4R4G4B4, JPEG_GREY, W, true, {}},
        {"JPEG colour, JPEG alpha (its red)", JPEG_RGB, COLOR_FORMAT_A8R8G8B8, JPEG_RGB, W, true, {}},
        {"R8G8B8 leaves the alpha part unread", PNG_RGB, COLOR_FORMAT_R8G8B8, JUNK_PNG, W, false, {}},
        {"R5G6B5 leaves the alpha part unread", JPEG_RGB, COLOR_FORMAT_R5G6B5, JUNK_JPEG, W, false, {}},
        {"a raw A1R5G5B5 alpha is not used", RAW, COLOR_FORMAT_A1R5G5B5, RAW, W, false, {}},
        {"an alpha part that fails",
         RAW,
         COLOR_FORMAT_A8R8G8B8,
         JUNK_PNG,
         W,
         false,
         {"ERR: Not really a png: alpha.timg"}},
        {"an alpha picture of another size",
         RAW,
         COLOR_FORMAT_A8R8G8B8,
         PNG_GREY,
         W - 1,
         false,
         {"WRN: Alpha size mismatch: image.timg"}},
    };
    // Counted up for each part, so the colour and alpha of a case differ (501 and 502 in the
    // first) and an alpha taken from the wrong part shows.
    uint32_t seed = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SPart color = makePart(c.color, c.format, W, H, ++seed);
        // A raw alpha part is laid out in the file's colour format, as the trailer has one format
        // for both parts.
        const SPart alpha = makePart(c.alpha, c.format, c.alphaWidth, H, ++seed);
        STimgRecipe recipe;
        recipe.colorPart = color.bytes;
        recipe.colorCodec = color.codec;
        recipe.alphaPart = alpha.bytes;
        recipe.alphaCodec = alpha.codec;
        recipe.colorFormat = uint16_t(c.format);
        CLogCapture log;
        ImageHolder image = decodeTimg(writeTimg(recipe));
        ASSERT_TRUE(image);
        EXPECT_EQ(log.lines(), c.lines);
        EXPECT_EQ(image->getColorFormat(), c.format);
        EXPECT_EQ(image->getCreationParams().getName(), u"engine image");
        EXPECT_FALSE(image->getImageFlag());
        ASSERT_EQ(image->getSize().width, int32_t(W));
        ASSERT_EQ(image->getSize().height, int32_t(H));
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < color.argb.size(); ++i) {
            // The merge comes before the reduction to the file's format. A colour of 0xFF102030
            // with a first alpha byte of 0x80 becomes 0x80102030 and is then quantized; without a
            // merge the colour keeps its own alpha.
            const uint32_t argb = c.merged
                                      ? (color.argb[i] & 0xFFFFFFu) | (uint32_t(alpha.firstBytes[i]) << 24)
                                      : color.argb[i];
            expected.push_back(quantize(argb, c.format));
        }
        EXPECT_EQ(argbOfImage(*image.get()), expected);
    }
}

// The limit lies between 258 and 259. The values 0x8000 and 0xFFFF show that the version is
// compared as unsigned: as signed 16-bit numbers they would be -32768 and -1 and pass as old
// versions.
TEST(TimgDecoderTest, ReadsVersionsUpTo258) {
    struct Case {
        uint16_t version;
        bool loads;
    };
    const Case cases[] = {{0, true},   {1, true},    {256, true},     {257, true},
                          {258, true}, {259, false}, {0x8000, false}, {0xFFFF, false}};
    for (const Case& c : cases) {
        STimgRecipe recipe;
        // Codec and colour format stay at the recipe's defaults, which this raw A8R8G8B8 part has
        // to agree with.
        recipe.colorPart = makePart(RAW, COLOR_FORMAT_A8R8G8B8, 2, 2, 1).bytes;
        recipe.version = c.version;
        CLogCapture log;
        EXPECT_EQ(bool(decodeTimg(writeTimg(recipe))), c.loads) << "version " << c.version;
        EXPECT_EQ(log.lines(), c.loads ? Lines{} : Lines{"ERR: Can't read timg file: image.timg"})
            << "version " << c.version;
    }
}

// Without a colour picture there is no image at all, in contrast to a failing alpha part. Where a
// part's reader reports something, its line comes before the one for the whole file.
TEST(TimgDecoderTest, FilesWithoutAColourPictureFail) {
    const Bytes png = makePart(PNG_RGB, COLOR_FORMAT_A8R8G8B8, 2, 2, 3).bytes;
    struct Case {
        const char* name;
        Bytes file;
        Lines lines;
    };
    auto timg = [](Bytes color, uint8_t codec, uint16_t format = COLOR_FORMAT_A8R8G8B8) {
        STimgRecipe recipe;
        recipe.colorPart = std::move(color);
        recipe.colorCodec = codec;
        recipe.colorFormat = format;
        return writeTimg(recipe);
    };
    const std::string timgLine = "ERR: Can't read timg file: image.timg";
    // With both parts empty the file is just its 24-byte trailer. Taking the first byte away
    // leaves 23 bytes with the end of the trailer, magic included, still in place.
    Bytes twentyThree = timg({}, TIMG_CODEC_RAW);
    twentyThree.erase(twentyThree.begin());
    // The bytes 0xff 0xd9 in the JPEG message are not in the file: the JPEG reader is handed an
    // end marker when its part is empty. The first oversized raw part holds all its pixel bytes,
    // so its width alone refuses it; the second holds none and still gets the size message, so the
    // limit is tested before the amount of data.
    const Case cases[] = {
        {"an empty file", {}, {timgLine}},
        {"23 bytes", twentyThree, {timgLine}},
        {"24 bytes with a PNG colour part",
         timg({}, TIMG_CODEC_PNG),
         {"ERR: Can't read png file: rgb.timg", timgLine}},
        {"24 bytes with a JPEG colour part",
         timg({}, TIMG_CODEC_JPEG),
         {"ERR: JPEG FATAL ERROR: Not a JPEG file: starts with 0xff 0xd9: rgb.timg", timgLine}},
        {"24 bytes with a raw colour part", timg({}, TIMG_CODEC_RAW), {timgLine}},
        {"a raw part of five bytes", timg({1, 0, 0, 0, 1}, TIMG_CODEC_RAW), {timgLine}},
        {"colour codec 0", timg(png, 0), {timgLine}},
        {"colour codec 4", timg(png, 4), {timgLine}},
        {"colour codec 255", timg(png, 255), {timgLine}},
        {"colour format 5", timg(png, TIMG_CODEC_PNG, 5), {timgLine}},
        {"colour format 12", timg(png, TIMG_CODEC_PNG, 12), {timgLine}},
        {"a raw part wider than 16384",
         timg(makeRawTimgPart(16385, 1, Bytes(4 * 16385)), TIMG_CODEC_RAW),
         {"ERR: Image too large: rgb.timg", timgLine}},
        {"a raw part higher than 16384",
         timg(makeRawTimgPart(1, 0xFFFFFFFFu, {}), TIMG_CODEC_RAW),
         {"ERR: Image too large: rgb.timg", timgLine}},
    };
    for (const Case& c : cases) {
        CLogCapture log;
        EXPECT_FALSE(decodeTimg(c.file)) << c.name;
        EXPECT_EQ(log.lines(), c.lines) << c.name;
    }
}

TEST(TimgDecoderTest, ARawPartShorterThanItsSizeIsRefusedBeforeItsPixelsAreMade) {
    // Enough for 4 x 3 pixels of four bytes, 48 bytes in all.
    const Bytes pixels = randomBytes(4 * 4 * 3, 8);
    struct Case {
        const char* name;
        uint32_t width;
        uint32_t height;
        // Pixel bytes the part holds.
        size_t kept;
        bool loads;
    };
    // A row takes 16 bytes, so 17 is one row and a byte. The last case states 16384 * 16384 * 4
    // bytes, 2^30, with both sides just within the size limit, so it has to be the comparison with
    // the bytes present that refuses it.
    const Case cases[] = {
        {"no pixels", 4, 3, 0, false},
        {"one row and a byte", 4, 3, 17, false},
        {"all but one byte", 4, 3, 47, false},
        {"every byte", 4, 3, 48, true},
        {"a gigabyte stated in a few bytes", 16384, 16384, 48, false},
    };
    for (const Case& c : cases) {
        STimgRecipe recipe;
        // Only the pixel bytes are cut; the width and height in the part still state the full
        // size.
        recipe.colorPart =
            makeRawTimgPart(c.width, c.height, Bytes(pixels.begin(), pixels.begin() + long(c.kept)));
        CLogCapture log;
        ImageHolder image = decodeTimg(writeTimg(recipe));
        EXPECT_EQ(bool(image), c.loads) << c.name;
        if (!c.loads) {
            EXPECT_EQ(log.lines(), (Lines{"WRN: rgb.timg RAW data size mismatch!",
                                          "ERR: Can't read timg file: image.timg"}))
                << c.name;
            continue;
        }
        // Compared as one run of memory: the rows lie without gaps and the raw bytes arrive
        // unchanged.
        const uint8_t* p = static_cast<const uint8_t*>(image->getData());
        EXPECT_EQ(Bytes(p, p + pixels.size()), pixels) << c.name;
    }
}

// Any value but zero sets the flag, as 0x80 shows, not the lowest bit alone. The A1R5G5B5 cases
// start from a PNG and need a conversion, so the flag has to be on the image that results from it.
TEST(TimgDecoderTest, TheFlagByteSetsTheImageFlag) {
    struct Case {
        const char* name;
        uint8_t flag;
        EPartKind color;
        uint16_t format;
        bool set;
    };
    const Case cases[] = {
        {"flag 1", 1, RAW, COLOR_FORMAT_A8R8G8B8, true},
        {"flag 0x80", 0x80, RAW, COLOR_FORMAT_R5G6B5, true},
        {"flag 1 after a conversion", 1, PNG_RGB, COLOR_FORMAT_A1R5G5B5, true},
        {"flag 0", 0, PNG_RGB, COLOR_FORMAT_A1R5G5B5, false},
    };
    for (const Case& c : cases) {
        const SPart color = makePart(c.color, c.format, 3, 3, 2);
        STimgRecipe recipe;
        recipe.colorPart = color.bytes;
        recipe.colorCodec = color.codec;
        recipe.colorFormat = c.format;
        recipe.imageFlag = c.flag;
        ImageHolder image = decodeTimg(writeTimg(recipe));
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->getImageFlag(), c.set) << c.name;
    }
}

TEST(TimgDecoderTest, AlphaOffsetsPastTheFileLeaveTheColourAlone) {
    const SPart color = makePart(RAW, COLOR_FORMAT_A8R8G8B8, W, H, 4);
    const SPart alpha = makePart(PNG_GREY, COLOR_FORMAT_A8R8G8B8, W, H, 5);
    // The first offset is the length of the file, 24 being the trailer, so not one byte is left to
    // read there. The other two are the largest signed and unsigned 32-bit values, where adding to
    // the offset can overflow.
    const uint32_t offsets[] = {uint32_t(color.bytes.size() + alpha.bytes.size() + 24), 0x7FFFFFFFu,
                                0xFFFFFFFFu};
    for (uint32_t offset : offsets) {
        STimgRecipe recipe;
        recipe.colorPart = color.bytes;
        recipe.alphaPart = alpha.bytes;
        recipe.alphaCodec = TIMG_CODEC_PNG;
        recipe.alphaOffset = offset;
        CLogCapture log;
        ImageHolder image = decodeTimg(writeTimg(recipe));
        ASSERT_TRUE(image) << "offset " << offset;
        EXPECT_EQ(argbOfImage(*image.get()), color.argb) << "offset " << offset;
        // One line for the alpha part and none for the file, since the image loads with the alpha
        // of its colour pixels.
        EXPECT_EQ(log.lines(), Lines{"ERR: Can't read png file: alpha.timg"}) << "offset " << offset;
    }
}

// The probe needs just the last four bytes: they are recognised even alone, though such a file is
// too short to decode. Being recognised thus does not mean that a file will load.
TEST(TimgDecoderTest, RecognisesTheMagicAtTheEnd) {
    STimgRecipe recipe;
    recipe.colorPart = makePart(RAW, COLOR_FORMAT_A8R8G8B8, 2, 2, 1).bytes;
    const Bytes good = writeTimg(recipe);
    // The recipe is otherwise unchanged, so the two files differ in nothing but the magic.
    recipe.magic = false;
    const Bytes bad = writeTimg(recipe);
    struct Case {
        const char* name;
        Bytes bytes;
        bool recognised;
    };
    const Case cases[] = {
        {"the magic", good, true},
        {"another magic", bad, false},
        {"the magic alone", Bytes(good.end() - 4, good.end()), true},
        {"three bytes", Bytes(good.end() - 3, good.end()), false},
    };
    tov::core::CRefHolder<CTimgDecoder> decoder(new CTimgDecoder());
    for (const Case& c : cases) {
        InputFileHolder file(makeInputFile(c.bytes, u"x.timg"));
        EXPECT_EQ(decoder->recognizes(file.get()), c.recognised) << c.name;
    }
    EXPECT_FALSE(decoder->recognizes(nullptr));
    EXPECT_TRUE(decoder->acceptsExtension(CStringW(u"timg")));
    // Only the probe reads the magic.
    EXPECT_TRUE(decodeTimg(bad));
}

// A sound colour and alpha pair of equal size, so that a refusal in the tests that use it comes
// from the one thing they change.
struct SJpgaFixture {
    SPart color = makePart(JPEG_RGB, COLOR_FORMAT_A8R8G8B8, W, H, 21);
    SPart alpha = makePart(JPEG_GREY, COLOR_FORMAT_A8R8G8B8, W, H, 22);
};

// The result is always A8R8G8B8, so the expected values need no quantizing. Each pixel keeps the
// colour JPEG's red, green and blue and takes the first channel of the alpha JPEG, which is its
// red or its grey.
TEST(JpgaDecoderTest, JoinsTheTwoJpegs) {
    struct Case {
        const char* name;
        EPartKind alpha;
    };
    const Case cases[] = {{"grey alpha", JPEG_GREY}, {"colour alpha (its red)", JPEG_RGB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SPart color = makePart(JPEG_RGB, COLOR_FORMAT_A8R8G8B8, W, H, 31);
        const SPart alpha = makePart(c.alpha, COLOR_FORMAT_A8R8G8B8, W, H, 32);
        SJpgaRecipe recipe;
        recipe.colorJpeg = color.bytes;
        recipe.alphaJpeg = alpha.bytes;
        CLogCapture log;
        ImageHolder image = decodeJpga(writeJpga(recipe));
        ASSERT_TRUE(image);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(image->getColorFormat(), COLOR_FORMAT_A8R8G8B8);
        EXPECT_EQ(image->getCreationParams().getName(), u"engine image");
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < color.argb.size(); ++i) {
            expected.push_back((color.argb[i] & 0xFFFFFFu) | (uint32_t(alpha.firstBytes[i]) << 24));
        }
        EXPECT_EQ(argbOfImage(*image.get()), expected);
    }
}

TEST(JpgaDecoderTest, RefusesBadHeadersAndParts) {
    const SJpgaFixture fixture;
    // The length of the whole file: a 12-byte header, then the two JPEGs.
    const uint32_t size = uint32_t(12 + fixture.color.bytes.size() + fixture.alpha.bytes.size());
    // One row shorter than the colour, 6 x 4 against 6 x 5. A jpga with such a pair is refused,
    // whereas a timg logs a warning and keeps the colour.
    const SPart smaller = makePart(JPEG_GREY, COLOR_FORMAT_A8R8G8B8, W, H - 1, 23);
    const std::string jpgaLine = "ERR: Can't read jpga file: pair.jpga";
    struct Case {
        const char* name;
        uint32_t version;
        // Without a value writeJpga places the alpha part itself; a value, 0 included, is written
        // as given.
        std::optional<uint32_t> alphaOffset;
        Bytes color;
        Bytes alpha;
        Lines lines;
    };
    // Offsets from 12 up to the file's length pass the header check. Both ends are tried: 12
    // leaves the colour part empty and the full length leaves the alpha part empty, so these two
    // fail in the JPEG reader with its own message, while 11 and one past the length give the
    // file's line alone. The offset 0xFFFFFFF0 would wrap to a small number if 16 or more were
    // added in 32 bits.
    const Case cases[] = {
        {"version 255", 255, std::nullopt, fixture.color.bytes, fixture.alpha.bytes, {jpgaLine}},
        {"version 257", 257, std::nullopt, fixture.color.bytes, fixture.alpha.bytes, {jpgaLine}},
        {"version 0", 0, std::nullopt, fixture.color.bytes, fixture.alpha.bytes, {jpgaLine}},
        {"alpha offset 0", 256, 0, fixture.color.bytes, fixture.alpha.bytes, {jpgaLine}},
        {"alpha offset 11", 256, 11, fixture.color.bytes, fixture.alpha.bytes, {jpgaLine}},
        {"alpha offset past the file", 256, size + 1, fixture.color.bytes, fixture.alpha.bytes, {jpgaLine}},
        {"alpha offset far past the file",
         256,
         0xFFFFFFF0u,
         fixture.color.bytes,
         fixture.alpha.bytes,
         {jpgaLine}},
        {"alpha offset at the end",
         256,
         size,
         fixture.color.bytes,
         fixture.alpha.bytes,
         {"ERR: JPEG FATAL ERROR: Not a JPEG file: starts with 0xff 0xd9: alpha.jpga", jpgaLine}},
        {"alpha offset 12",
         256,
         12,
         fixture.color.bytes,
         fixture.alpha.bytes,
         {"ERR: JPEG FATAL ERROR: Not a JPEG file: starts with 0xff 0xd9: rgb.jpga", jpgaLine}},
        {"pictures of two sizes", 256, std::nullopt, fixture.color.bytes, smaller.bytes, {jpgaLine}},
        {"a junk colour part",
         256,
         std::nullopt,
         randomBytes(50, 1),
         fixture.alpha.bytes,
         {"ERR: JPEG FATAL ERROR: Not a JPEG file: starts with 0x" +
              [] {
                  char hex[16];
                  // The same seed as the 50-byte junk part, so these are its first two bytes,
                  // which the JPEG reader quotes in its message.
                  const Bytes junk = randomBytes(2, 1);
                  std::snprintf(hex, sizeof(hex), "%02x 0x%02x", junk[0], junk[1]);
                  return std::string(hex) + ": rgb.jpga";
              }(),
          jpgaLine}},
    };
    for (const Case& c : cases) {
        SJpgaRecipe recipe;
        recipe.colorJpeg = c.color;
        recipe.alphaJpeg = c.alpha;
        recipe.version = c.version;
        recipe.alphaOffset = c.alphaOffset;
        CLogCapture log;
        EXPECT_FALSE(decodeJpga(writeJpga(recipe))) << c.name;
        EXPECT_EQ(log.lines(), c.lines) << c.name;
    }
    CLogCapture log;
    // Written by hand to stop one byte short of the header: the magic, version 256 with its low
    // byte first, and three of the four bytes of the offset 12.
    EXPECT_FALSE(decodeJpga(Bytes{'A', 'G', 'P', 'J', 0, 1, 0, 0, 12, 0, 0}));
    EXPECT_EQ(log.lines(), Lines{jpgaLine});
}

// Here the magic is read from the first four bytes, not the last as in a timg. Decoding does not
// look at it, as the last check shows, so telling the formats apart is left to the probe.
TEST(JpgaDecoderTest, RecognisesTheMagicAtTheStart) {
    const SJpgaFixture fixture;
    SJpgaRecipe recipe;
    recipe.colorJpeg = fixture.color.bytes;
    recipe.alphaJpeg = fixture.alpha.bytes;
    const Bytes good = writeJpga(recipe);
    recipe.magic = false;
    const Bytes bad = writeJpga(recipe);
    tov::core::CRefHolder<CJpgaDecoder> decoder(new CJpgaDecoder());
    struct Case {
        const char* name;
        Bytes bytes;
        bool recognised;
    };
    const Case cases[] = {{"the magic", good, true},
                          {"another magic", bad, false},
                          {"three bytes of it", Bytes(good.begin(), good.begin() + 3), false}};
    for (const Case& c : cases) {
        InputFileHolder file(makeInputFile(c.bytes, u"x.jpga"));
        EXPECT_EQ(decoder->recognizes(file.get()), c.recognised) << c.name;
    }
    // A null file is simply not recognised, so the probe may be called without one.
    EXPECT_FALSE(decoder->recognizes(nullptr));
    EXPECT_TRUE(decoder->acceptsExtension(CStringW(u"jpga")));
    EXPECT_TRUE(decodeJpga(bad));
}

} // namespace
