/*
 * Feeds damaged image files through the registry and accepts two outcomes: no image, or an image
 * whose size, format, pitch and data agree. One set of small fixtures covers the PNG, JPEG and
 * engine formats. The first test shows that each fixture loads undamaged and silently; the others
 * cut it at each length and change bytes at random. A probe collects the bad results while output
 * is captured, and they are checked once the capture has ended.
 */
#include "engine/video/ImageCodecRegistry.h"

#include "engine/video/ColorConverter.h"
#include "engine/video/EngineImageDecoders.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/EngineImageWriter.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tov::video;
using namespace tov::test;
using tov::content::CCreationParams;
using tov::core::CStringW;

// One undamaged file with the path it is loaded under. The path's extension decides which decoder
// gets the damaged bytes first, even when the damage hides what they are.
struct SFixture {
    const char* name;
    const char16_t* path;
    Bytes bytes;
    // A PNG file whose chunk CRCs may be mended after a mutation.
    bool png;
};

std::vector<SFixture> makeFixtures() {
    // The grey, colour and alpha pictures are all 12 by 10, because they are combined below as
    // colour and alpha parts of one image.
    const Bytes grey = writeSampleJpeg(12, 10, 1, false, 3);
    const Bytes colour = writeSampleJpeg(12, 10, 3, false, 4);
    const Bytes alphaPng = writePng(samplePngRecipe(PNG_FIXTURE_GRAY, 8, 12, 10, false, false, 5));
    std::vector<SFixture> fixtures = {
        {"interlaced palette PNG with tRNS", u"a.png",
         writePng(samplePngRecipe(PNG_FIXTURE_PALETTE, 4, 11, 9, true, true, 1)), true},
        {"16-bit RGBA PNG", u"b.png", writePng(samplePngRecipe(PNG_FIXTURE_RGBA, 16, 7, 6, false, false, 2)),
         true},
        {"1-bit grey PNG", u"c.png", writePng(samplePngRecipe(PNG_FIXTURE_GRAY, 1, 21, 5, false, false, 3)),
         true},
        {"baseline JPEG", u"d.jpg", writeSampleJpeg(24, 16, 3, false, 6), false},
        {"progressive JPEG", u"e.jpg", writeSampleJpeg(20, 18, 3, true, 7), false},
        {"greyscale JPEG", u"f.jpg", grey, false},
    };
    // The three engine images use raw, PNG and JPEG data once each as colour and once each as
    // alpha, so damage can reach every one of these part decoders in both roles.
    STimgRecipe raw;
    raw.colorPart = makeRawTimgPart(12, 10, Bytes(12 * 10 * 4, 0x5A));
    raw.alphaPart = alphaPng;
    raw.alphaCodec = TIMG_CODEC_PNG;
    fixtures.push_back({"engine image, raw colour and PNG alpha", u"g.timg", writeTimg(raw), false});
    STimgRecipe png;
    png.colorPart = writePng(samplePngRecipe(PNG_FIXTURE_RGB, 8, 12, 10, false, false, 8));
    png.colorCodec = TIMG_CODEC_PNG;
    png.alphaPart = grey;
    png.alphaCodec = TIMG_CODEC_JPEG;
    png.colorFormat = COLOR_FORMAT_A1R5G5B5;
    fixtures.push_back({"engine image, PNG colour and JPEG alpha", u"h.timg", writeTimg(png), false});
    STimgRecipe jpeg;
    jpeg.colorPart = colour;
    jpeg.colorCodec = TIMG_CODEC_JPEG;
    // Two bytes a pixel, 240 in all, to go with the 16-bit colour format set below; the raw colour
    // part above has four bytes a pixel and 480 in all.
    jpeg.alphaPart = makeRawTimgPart(12, 10, Bytes(12 * 10 * 2, 0xC3));
    jpeg.alphaCodec = TIMG_CODEC_RAW;
    jpeg.colorFormat = COLOR_FORMAT_A4R4G4B4;
    fixtures.push_back({"engine image, JPEG colour and raw alpha", u"i.timg", writeTimg(jpeg), false});
    SJpgaRecipe pair;
    pair.colorJpeg = colour;
    pair.alphaJpeg = grey;
    fixtures.push_back({"colour-plus-alpha pair", u"j.jpga", writeJpga(pair), false});
    return fixtures;
}

// Decodes bytes as the file named path through one registry and notes every result that is not
// a whole image. The notes are checked after the output is shown again, so that none is lost.
class CDecodeProbe {
public:
    // The context is a label that names the fixture and the damage, so that a failure can be
    // reproduced from the report. A load that gives no image is a proper outcome and leaves no
    // note.
    void decode(const Bytes& bytes, const char16_t* path, const std::string& context) {
        InputFileHolder file(makeInputFile(bytes, path));
        ImageHolder image(m_registry->loadImage(file.get(), CCreationParams()));
        if (!image) {
            return;
        }
        // Counts every image returned, including those noted as problems below.
        ++m_decoded;
        const int32_t width = image->getSize().width;
        const int32_t height = image->getSize().height;
        // An image is whole if it has data, a known format, sides from 0 to the maximum and rows
        // without padding. A 12-pixel row of 4-byte pixels must have a pitch of 48, for example.
        const bool whole = image->getData() && image->getColorFormat() <= COLOR_FORMAT_A8R8G8B8 &&
                           width >= 0 && width <= CSoftwareImage::MAX_SIDE && height >= 0 &&
                           height <= CSoftwareImage::MAX_SIDE &&
                           image->getPitch() == width * image->getBytesPerPixel();
        if (!whole) {
            m_problems.push_back(context);
        }
    }
    int decoded() const { return m_decoded; }
    const std::vector<std::string>& problems() const { return m_problems; }

private:
    tov::core::CRefHolder<CImageCodecRegistry> m_registry{new CImageCodecRegistry()};
    int m_decoded = 0;
    std::vector<std::string> m_problems;
};

// Keeps the decoders' log lines and the libraries' warnings out of the test output.
class CQuietOutput {
public:
    // The log capture, being a member, is in place before this body runs and outlasts the
    // destructor's body. GoogleTest allows one capture of stderr at a time, so two of these
    // objects must not overlap.
    CQuietOutput() { testing::internal::CaptureStderr(); }
    // Fetching the captured text is what ends the capture; the text itself is dropped.
    ~CQuietOutput() { testing::internal::GetCapturedStderr(); }

private:
    CLogCapture m_log;
};

// The baseline for the tests below: if a fixture did not load when intact, its damaged copies
// could all fail early and prove nothing.
TEST(ImageCorruptInputTest, EveryFixtureDecodesWhole) {
    for (const SFixture& fixture : makeFixtures()) {
        CDecodeProbe probe;
        CLogCapture log;
        probe.decode(fixture.bytes, fixture.path, fixture.name);
        EXPECT_EQ(probe.decoded(), 1) << fixture.name;
        EXPECT_TRUE(log.lines().empty()) << fixture.name;
    }
}

TEST(ImageCorruptInputTest, CutFilesFailCleanlyOrDecodeWhole) {
    for (const SFixture& fixture : makeFixtures()) {
        CDecodeProbe probe;
        {
            // The inner block ends the capture before the problems are checked.
            CQuietOutput quiet;
            // Runs from the empty file to one byte short of the whole. Some cuts still give an
            // image, since libjpeg fills in missing rows, so the number decoded is not checked.
            for (size_t length = 0; length < fixture.bytes.size(); ++length) {
                probe.decode(Bytes(fixture.bytes.begin(), fixture.bytes.begin() + long(length)), fixture.path,
                             std::string(fixture.name) + " cut to " + std::to_string(length));
            }
        }
        EXPECT_EQ(probe.problems(), std::vector<std::string>{}) << fixture.name;
    }
}

// Each fixture gets 1000 damaged copies, made from the intact bytes each time, so damage does not
// add up from round to round.
TEST(ImageCorruptInputTest, FlippedBytesFailCleanlyOrDecodeWhole) {
    const uint32_t seed = 20240611;
    std::cout << "seed " << seed << std::endl;
    const std::vector<SFixture> fixtures = makeFixtures();
    for (size_t f = 0; f < fixtures.size(); ++f) {
        const SFixture& fixture = fixtures[f];
        // The generator runs on through all rounds of a fixture. To repeat round 57, start from
        // the seed in the message and go through the 57 rounds before it.
        std::mt19937 random(seed + uint32_t(f));
        CDecodeProbe probe;
        {
            CQuietOutput quiet;
            for (int round = 0; round < 1000; ++round) {
                // The last argument lies between 1 and 4. It is drawn before the call begins, so
                // it comes ahead of the numbers that mutateBytes takes from the same generator.
                Bytes mutated = mutateBytes(fixture.bytes, random, 1 + int(random() % 4));
                // Half the PNG mutations carry mended CRCs, so they reach the header and pixel code.
                if (fixture.png && round % 2 == 1) {
                    fixPngChunkCrcs(mutated);
                }
                probe.decode(mutated, fixture.path,
                             std::string(fixture.name) + ", seed " + std::to_string(seed + f) + ", round " +
                                 std::to_string(round));
            }
        }
        EXPECT_EQ(probe.problems(), std::vector<std::string>{}) << fixture.name;
        // Printed for information: how many damaged files still decode depends on where the
        // changes fall, so no number is demanded.
        std::cout << fixture.name << ": " << probe.decoded() << " of 1000 mutations decoded" << std::endl;
    }
}

} // namespace
