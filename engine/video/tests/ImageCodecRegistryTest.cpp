/*
 * Exercises the image codec registry from both ends: how it picks a decoder for a file and an
 * encoder for a path. Loading goes first by the extension of the path and then by the content of
 * the file, and the tests tell the two passes apart through the calls a spy records, the captured
 * log lines and the colour format of the result. Saving is checked against the bytes that the
 * encoders give when called directly. A new registry already holds the built-in codecs, and codecs
 * added later are shared by reference count.
 */
#include "engine/video/ImageCodecRegistry.h"

#include "engine/io/DiskFiles.h"
#include "engine/io/MemoryFiles.h"
#include "engine/platform/EngineServices.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/ImageCodec.h"
#include "engine/video/JpegCodec.h"
#include "engine/video/PngCodec.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/EngineImageWriter.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tov::video;
using namespace tov::test;
using tov::content::CCreationParams;
using tov::core::CStringW;

using Lines = std::vector<std::string>;
using RegistryHolder = tov::core::CRefHolder<CImageCodecRegistry>;

// A decoder that writes down every call it gets (and where the file stood) and moves the file's
// position, so that the registry's seeks show.
class CSpyDecoder : public IImageDecoder {
public:
    CSpyDecoder(const char* name, const char* extension, bool recognises, bool decodes, Lines* events)
        : m_name(name), m_extension(extension), m_recognises(recognises), m_decodes(decodes),
          m_events(events) {}

    // The comparison is exact, so a decoder for "spy" matches dir/x.SPY only if the registry
    // lower-cases the extension before it asks.
    bool acceptsExtension(const CStringW& extension) const override {
        m_events->push_back(m_name + " accepts \"" + tov::core::CString(extension).c_str() + "\"");
        return extension == CStringW(m_extension.c_str());
    }
    bool recognizes(tov::io::IInputFile* file) const override {
        m_events->push_back(m_name + " recognizes at " + std::to_string(file->getPosition()));
        // Leaves the position away from the start, so that a following "decodes at 0" proves the
        // registry rewound the file in between.
        file->seek(3, true);
        return m_recognises;
    }
    CSoftwareImage* decode(tov::io::IInputFile* file, const CCreationParams& params) const override {
        m_events->push_back(m_name + " decodes at " + std::to_string(file->getPosition()));
        file->seek(5, true);
        // Building the image from the given params lets the test see that the caller's name
        // reaches the decoder. Null plays the part of a failed decode.
        return m_decodes ? new CSoftwareImage(params, COLOR_FORMAT_R8G8B8, tov::core::CSize(1, 1)) : nullptr;
    }

private:
    std::string m_name;
    std::string m_extension;
    bool m_recognises;
    bool m_decodes;
    // Not owned. The list has to outlive the spy, so the tests declare it before the spies that
    // write to it.
    Lines* m_events;
};

// A decoder that accepts the extension is told to decode at once, without a look at the content.
// If it fails, the search goes on with the next decoder, and the content pass then covers those
// that have not yet tried.
TEST(ImageCodecRegistryTest, AsksByLowerCasedExtensionThenByContent) {
    struct SSpy {
        const char* extension;
        bool recognises;
        bool decodes;
    };
    struct Case {
        const char* name;
        const char16_t* path;
        SSpy a;
        SSpy b;
        bool loads;
        Lines events;
    };
    // In the third case A accepts "spy" and fails, B refuses the extension, and the content pass
    // asks B alone although A would have recognised the file. In the last case A does not
    // recognise the content, so its decode is never called even though it would succeed.
    const Case cases[] = {
        {"the extension pass finds it",
         u"dir/x.SPY",
         {"spy", false, true},
         {"none", true, true},
         true,
         {"A accepts \"spy\"", "A decodes at 0"}},
        {"the content pass after a failed extension pass",
         u"x.spy",
         {"spy", false, false},
         {"none", true, true},
         true,
         {"A accepts \"spy\"", "A decodes at 0", "B accepts \"spy\"", "B recognizes at 0", "B decodes at 0"}},
        {"a decoder that failed by extension is not asked again by content",
         u"x.spy",
         {"spy", true, false},
         {"none", false, false},
         false,
         {"A accepts \"spy\"", "A decodes at 0", "B accepts \"spy\"", "B recognizes at 0"}},
        {"a dot in a folder name is no extension",
         u"dir.spy/x",
         {"spy", false, true},
         {"none", true, false},
         false,
         {"A accepts \"\"", "B accepts \"\"", "A recognizes at 0", "B recognizes at 0", "B decodes at 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines events;
        RegistryHolder registry(new CImageCodecRegistry());
        tov::core::CRefHolder<CSpyDecoder> a(
            new CSpyDecoder("A", c.a.extension, c.a.recognises, c.a.decodes, &events));
        tov::core::CRefHolder<CSpyDecoder> b(
            new CSpyDecoder("B", c.b.extension, c.b.recognises, c.b.decodes, &events));
        registry->addDecoder(a.get());
        registry->addDecoder(b.get());
        // None of the built-in decoders in the same registry claims 64 bytes of 'z', so the
        // outcome rests on the two spies and the log stays empty.
        InputFileHolder file(makeInputFile(Bytes(64, 'z'), c.path));
        CLogCapture log;
        ImageHolder image(registry->loadImage(file.get(), CCreationParams(nullptr, CStringW(u"spied"))));
        const Lines lines = log.lines();
        EXPECT_EQ(bool(image), c.loads);
        if (image) {
            EXPECT_EQ(image->getCreationParams().getName(), u"spied");
        }
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(lines, Lines{});
    }
}

// Without the JFIF header the file still decodes, but the content pass no longer finds it: it
// loads as photo.jpg and not as photo.jpeg.
Bytes jpegOf(bool jfif) {
    SJpegRecipe recipe;
    recipe.width = 9;
    recipe.height = 7;
    recipe.pixels = sampleJpegPixels(9, 7, 3, 4);
    recipe.jfifHeader = jfif;
    return writeJpeg(recipe);
}

// The part has 2 x 2 pixels of four bytes, hence the 16 bytes. With another magic the image loads
// as a.timg, by extension, but not as a.dat, where only the content could give it away.
Bytes timgOf(bool magic) {
    STimgRecipe recipe;
    recipe.colorPart = makeRawTimgPart(2, 2, Bytes(16, 0x40));
    recipe.magic = magic;
    return writeTimg(recipe);
}

// Colour and alpha are JPEGs of the same 9 x 7 size, and they load as one A8R8G8B8 image.
Bytes jpgaOf() {
    SJpgaRecipe recipe;
    recipe.colorJpeg = jpegOf(true);
    recipe.alphaJpeg = jpegOf(true);
    return writeJpga(recipe);
}

TEST(ImageCodecRegistryTest, TheBuiltInCodecsFindTheirFiles) {
    const Bytes png = writePng(samplePngRecipe(PNG_FIXTURE_RGB, 8, 5, 4, false, false, 2));
    // Forty bytes cover the 8-byte signature, the 25-byte IHDR chunk and 7 bytes of the next
    // chunk, so the file still passes for a PNG and fails only while its data is being read.
    const Bytes cutPng(png.begin(), png.begin() + 40);
    struct Case {
        const char* name;
        Bytes bytes;
        const char16_t* path;
        // Empty where no image is expected.
        std::optional<uint32_t> format;
        Lines lines;
    };
    // The log shows the route. A JPEG named photo.png costs one error line in the extension pass
    // before its content is recognised, while photo.jpeg logs nothing because the JPEG decoder
    // does not claim that extension. The cut PNG must log a single line, since a second decode by
    // content would repeat it. In the junk case 0x71 is the letter 'q'.
    const Case cases[] = {
        {"a capital extension", png, u"PIC.PNG", COLOR_FORMAT_R8G8B8, {}},
        {"a JPEG named png",
         jpegOf(true),
         u"photo.png",
         COLOR_FORMAT_R8G8B8,
         {"ERR: Not really a png: photo.png"}},
        {"jpeg loads by content", jpegOf(true), u"photo.jpeg", COLOR_FORMAT_R8G8B8, {}},
        {"an Exif JPEG named jpeg", jpegOf(false), u"photo.jpeg", std::nullopt, {}},
        {"an Exif JPEG named jpg", jpegOf(false), u"photo.jpg", COLOR_FORMAT_R8G8B8, {}},
        {"a damaged PNG is decoded once",
         cutPng,
         u"cut.png",
         std::nullopt,
         {"ERR: PNG FATAL ERROR: Read Error: cut.png"}},
        {"a five-byte png",
         Bytes(png.begin(), png.begin() + 5),
         u"tiny.png",
         std::nullopt,
         {"ERR: Can't read png file: tiny.png"}},
        {"a dot only in a folder", jpegOf(true), u"dir.png/photo", COLOR_FORMAT_R8G8B8, {}},
        {"an engine image with another magic named timg",
         timgOf(false),
         u"a.timg",
         COLOR_FORMAT_A8R8G8B8,
         {}},
        {"an engine image with another magic named dat", timgOf(false), u"a.dat", std::nullopt, {}},
        {"an engine image named png",
         timgOf(true),
         u"a.png",
         COLOR_FORMAT_A8R8G8B8,
         {"ERR: Not really a png: a.png"}},
        {"a pair named bin", jpgaOf(), u"a.bin", COLOR_FORMAT_A8R8G8B8, {}},
        {"junk",
         Bytes(100, 'q'),
         u"junk.jpg",
         std::nullopt,
         {"ERR: JPEG FATAL ERROR: Not a JPEG file: starts with 0x71 0x71: junk.jpg"}},
    };
    // Shared by all cases, so a failed load must leave the registry fit for the next file.
    RegistryHolder registry(new CImageCodecRegistry());
    for (const Case& c : cases) {
        InputFileHolder file(makeInputFile(c.bytes, c.path));
        CLogCapture log;
        ImageHolder image(registry->loadImage(file.get(), CCreationParams()));
        // Has to stop the test on a mismatch, because the check below dereferences the expected
        // format, which may be empty.
        ASSERT_EQ(bool(image), c.format.has_value()) << c.name;
        if (image) {
            EXPECT_EQ(image->getColorFormat(), *c.format) << c.name;
        }
        EXPECT_EQ(log.lines(), c.lines) << c.name;
    }
    EXPECT_EQ(registry->loadImage(nullptr, CCreationParams()), nullptr);
}

TEST(ImageCodecRegistryTest, SavesThroughTheEncoderOfThePath) {
    ImageHolder image = makeRandomImage(COLOR_FORMAT_A8R8G8B8, 12, 10, 12);
    // Gives the expected bytes for one quality. The name differs from those in the cases, so equal
    // bytes also show that the path chooses the encoder but does not enter the output.
    auto jpeg = [&](int32_t quality) {
        CCollectedOutput out("direct.jpg");
        encodeJpegImage(out.file(), image.get(), quality);
        return out.bytes();
    };
    CCollectedOutput pngOut("direct.png");
    encodePngImage(pngOut.file(), image.get());
    const Bytes png = pngOut.bytes();
    struct Case {
        const char* path;
        std::optional<int32_t> quality;
        bool saved;
        Bytes bytes;
    };
    // Leaving the quality out equals 100, while an explicit 0 equals 75. The PNG case passes 10
    // and still expects the same bytes as the direct call, which takes no quality.
    const Case cases[] = {
        {"out.JPEG", std::nullopt, true, jpeg(100)},
        {"out.jpg", 0, true, jpeg(75)},
        {"out.jpeg", 40, true, jpeg(40)},
        {"out.PNG", 10, true, png},
        {"out.bmp", std::nullopt, false, {}},
        {"out", std::nullopt, false, {}},
        {"dir.jpg/out", std::nullopt, false, {}},
    };
    RegistryHolder registry(new CImageCodecRegistry());
    for (const Case& c : cases) {
        CCollectedOutput out(c.path);
        // Tests whether a quality is present, not its value, so the 0 of out.jpg does reach the
        // three-argument call.
        const bool saved = c.quality ? registry->saveImage(image.get(), out.file(), *c.quality)
                                     : registry->saveImage(image.get(), out.file());
        EXPECT_EQ(saved, c.saved) << c.path;
        // For a path without an encoder this also checks that nothing was written.
        EXPECT_EQ(out.bytes(), c.bytes) << c.path;
    }
    CCollectedOutput out("out.png");
    EXPECT_FALSE(registry->saveImage(nullptr, out.file()));
    EXPECT_FALSE(registry->saveImage(image.get(), nullptr));
}

TEST(ImageCodecRegistryTest, EncodersTakeTheirExtensionsInAnyCase) {
    struct Case {
        const char* path;
        bool png;
        bool jpeg;
    };
    // Only the last extension of the file name counts, and it must match in full: a.png.bak,
    // a.jpga and a bare "png" are refused, as is a dot that belongs to a folder.
    const Case cases[] = {
        {"a.png", true, false},  {"dir/B.PnG", true, false},  {"a.png.bak", false, false},
        {"png", false, false},   {"dir.png/a", false, false}, {"a.jpg", false, true},
        {"a.JPEG", false, true}, {"dir/b.JpG", false, true},  {"a.jpga", false, false},
        {"a.jpe", false, false}, {"x.timg", false, false},    {"", false, false},
    };
    tov::core::CRefHolder<CPngEncoder> png(new CPngEncoder());
    tov::core::CRefHolder<CJpegEncoder> jpeg(new CJpegEncoder());
    for (const Case& c : cases) {
        EXPECT_EQ(png->acceptsPath(CStringW(c.path)), c.png) << c.path;
        EXPECT_EQ(jpeg->acceptsPath(CStringW(c.path)), c.jpeg) << c.path;
    }
}

TEST(ImageCodecRegistryTest, SavesAndLoadsDiskFiles) {
    CTempFolder folder;
    ImageHolder image(new CSoftwareImage(CCreationParams(), COLOR_FORMAT_A8R8G8B8, tov::core::CSize(7, 3)));
    image->fill(tov::video::CColor(0x80112233u));
    // One pixel with zero alpha but a colour of its own, to prove that saving and loading keep the
    // colour under full transparency.
    image->setPixel(2, 1, tov::video::CColor(0x00FFEEDDu));
    const CStringW path(folder.file("saved.png").c_str());
    RegistryHolder registry(new CImageCodecRegistry());
    tov::io::CDiskOutputFile* out = new tov::io::CDiskOutputFile(path, false);
    ASSERT_TRUE(out->isOpen());
    EXPECT_TRUE(registry->saveImage(image.get(), out));
    // The output must be let go before the same path is opened for reading, so that the whole file
    // is on disk by then.
    out->release();
    InputFileHolder in(new tov::io::CDiskInputFile(path));
    ImageHolder loaded(registry->loadImage(in.get(), CCreationParams()));
    ASSERT_TRUE(loaded);
    // The byte count below relies on four bytes per pixel, so another format must end the test
    // here.
    ASSERT_EQ(loaded->getColorFormat(), COLOR_FORMAT_A8R8G8B8);
    const uint8_t* a = static_cast<const uint8_t*>(image->getData());
    const uint8_t* b = static_cast<const uint8_t*>(loaded->getData());
    // Compares 7 x 3 x 4 = 84 bytes in one run, which takes rows of 28 bytes with no padding
    // between them.
    EXPECT_EQ(Bytes(a, a + 7 * 3 * 4), Bytes(b, b + 7 * 3 * 4));
}

TEST(ImageCodecRegistryTest, HoldsOneReferenceToEachAddedCodec) {
    Lines events;
    CSpyDecoder* spy = new CSpyDecoder("A", "spy", true, true, &events);
    CImageCodecRegistry* registry = new CImageCodecRegistry();
    registry->addDecoder(spy);
    registry->addDecoder(nullptr);
    registry->addEncoder(nullptr);
    // One reference is the test's own from creation, the other the registry's.
    EXPECT_EQ(spy->getReferenceCount(), 2);
    // The null entries were not listed: loading still reaches the spy safely.
    InputFileHolder file(makeInputFile(Bytes(16, 'z'), u"x.spy"));
    ImageHolder image(registry->loadImage(file.get(), CCreationParams()));
    EXPECT_TRUE(image);
    // Drops the only reference to the registry, whose destruction must give back exactly one
    // reference to the spy.
    registry->release();
    EXPECT_EQ(spy->getReferenceCount(), 1);
    spy->release();
}

TEST(ImageCodecRegistryTest, TheEngineServicesRegistryLoadsImages) {
    tov::CEngineServices services;
    ASSERT_NE(services.getImageCodecs(), nullptr);
    const Bytes png = writePng(samplePngRecipe(PNG_FIXTURE_RGBA, 8, 3, 3, false, false, 5));
    InputFileHolder file(makeInputFile(png, u"icon.png"));
    ImageHolder image(services.getImageCodecs()->loadImage(file.get(), CCreationParams()));
    ASSERT_TRUE(image);
    // The expected pixels come from decoding the same bytes without the registry, so a difference
    // points to the route through the services.
    EXPECT_EQ(pictureOf(*image.get()).pixels, decodePngDirect(png)->pixels);
}

} // namespace
