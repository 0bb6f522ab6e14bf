/*
 * Builds the files from which the fuzzers start. makeFuzzSeeds looks a target's name up in a table
 * and runs the one maker function listed there, which returns file names paired with bytes. Binary
 * formats come from the test writers with fixed seeds, and most XML formats are literals passed
 * through encodeText or bytesOf. Most makers mix well-formed files with odd ones (repeated IDs,
 * numbers out of range, unclosed elements, excessive nesting), so that mutation starts near the
 * readers' edge cases. Several makers share inUtf8AndUtf16 and nestedSets.
 */
#include "fuzz/FuzzSeeds.h"

#include "engine/core/ReferenceCounted.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/XmlReader.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/EngineImageDecoders.h"
#include "fuzz/FuzzTargets.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/ContentSupport.h"
#include "tests/support/EngineImageWriter.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/OggEncoder.h"
#include "tests/support/PackedArchiveWriter.h"
#include "tests/support/ParticleSupport.h"
#include "tests/support/ProfileSupport.h"
#include "tests/support/SceneSupport.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/SoundSupport.h"
#include "tests/support/StoryFiles.h"
#include "tests/support/XmlSupport.h"
#include "tests/support/ZipWriter.h"

namespace tov {
namespace fuzz {

namespace {

using test::Bytes;

// Copies the characters by the string's length, so zero bytes inside UTF-16 text or an archive are
// kept.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The text as a UTF-8 and a UTF-16 file (each after its byte-order mark), named stem + "-utf8" or
// "-utf16" + extension.
std::vector<SFuzzSeed> inUtf8AndUtf16(const std::string& stem, const std::string& extension,
                                      const std::u16string& text) {
    // The same text in two encodings gives the fuzzers both decoding paths with equal content
    // after them.
    return {
        {stem + "-utf8" + extension, bytesOf(test::encodeText(text, test::ETextEncoding::Utf8))},
        {stem + "-utf16" + extension,
         bytesOf(test::encodeText(text, test::ETextEncoding::Utf16LittleEndian))},
    };
}

// The constructs of the data files' XML: declaration, comments, CDATA, entities, both quotes,
// empty elements, text; a scene, a profile set and a strings file.
std::vector<SFuzzSeed> xmlSeeds() {
    // The two characters beyond ASCII have different lengths by encoding: the first takes two
    // bytes in UTF-8 and the second three, while each is one unit in UTF-16. Attributes use both
    // kinds of quotes, and the CDATA block holds characters that would be markup elsewhere.
    const std::u16string scene =
        u"<?xml version=\"1.0\"?>\n<!-- scene -->\n<SceneNode Class=\"SceneNode\" Name=\"Scene\">\n"
        u"  <Properties><Property Name=\"Position\" Type=\"vector3d\" Value=\"10.5, -20, 0\"/>"
        u"<Property Name='Visible' Type='bool' Value='true'/></Properties>\n"
        u"  <States><State Name=\"work\"><Animator Type=\"KeyFrame\" Period=\"20\">"
        u"<KeyFrame t=\"125\" i=\"3\" g=\"-1\" Value0=\"1e3, 2.5e-1, 0\"/></Animator></State></States>\n"
        u"  <Node Class=\"TextNode\" Name=\"caption\" Text=\"%Level%\">Gold &amp; wood &lt;3&gt; &#xA; "
        u"\u00e9\u4e2d"
        u"</Node>\n  <![CDATA[ <raw> & ]]>\n</SceneNode>\n";
    // A shared set comes first and then a named profile, with bool, float and int values, so the
    // types a property can name are varied too.
    const std::u16string profiles =
        u"<Profiles><CommonProfile><Properties><Property Name=\"FullScreen\" Type=\"bool\" Value=\"true\"/>"
        u"</Properties></CommonProfile><Profile Name=\"Player\" Active=\"true\"><Properties>"
        u"<Property Name=\"SoundVolume\" Type=\"float\" Value=\"50.000000\"/>"
        u"<Property Name=\"Level1\" Type=\"int\" Value=\"4\"/></Properties></Profile></Profiles>";
    // Shows a string's text in both places, as an attribute and as element content, and a last one
    // with a key but neither.
    const std::u16string strings =
        u"<Strings><String Key=\"TitleName\" Text=\"TOV &quot;Title&quot;\"/>"
        u"<String Key=\"MainMenu_WelcomeTxt\">Welcome, #p!</String><String Key=\"Empty\"/></Strings>";
    std::vector<SFuzzSeed> seeds;
    // The scene alone is written in every encoding listed in kAllTextEncodings, so an encoding
    // added there gets a seed without a change here. The other two files have one encoding each.
    for (test::ETextEncoding encoding : test::kAllTextEncodings) {
        seeds.push_back({std::string("scene-") + test::encodingName(encoding) + ".xml",
                         bytesOf(test::encodeText(scene, encoding))});
    }
    seeds.push_back({"profiles.xml", bytesOf(test::encodeText(profiles, test::ETextEncoding::Utf8))});
    seeds.push_back(
        {"strings.xml", bytesOf(test::encodeText(strings, test::ETextEncoding::Utf16LittleEndian))});
    // The names become file names, and an encoding's name may hold spaces; "a b.xml" turns into
    // "a-b.xml". The loop works on references, so the seeds themselves are changed.
    for (SFuzzSeed& seed : seeds) {
        for (char& c : seed.name) {
            c = c == ' ' ? '-' : c;
        }
    }
    return seeds;
}

std::vector<SFuzzSeed> packedSeeds() {
    // The contents are placeholders. The 300 equal bytes under an image's name are no picture;
    // they give the archive one entry far longer than the others.
    const std::vector<test::SPackedEntry> entries = {
        {"scenes/LogosScene.tscn", "<SceneNode Name=\"Scene\"/>"},
        {"images/ui/panel.timg", std::string(300, '\x7F')},
        {"strings/strings.xml", "<Strings/>"},
    };
    // All three archives are written with the same password constant, so whatever reads them needs
    // just that one.
    test::SPackedArchiveOptions front(kArchivePassword);
    // Moves the directory to directly after the header, while the other archives keep the default
    // place. Together they exercise both positions with the same entries.
    front.place = test::EDirectoryPlace::AfterHeader;
    return {
        {"three-files.tca",
         bytesOf(test::writePackedArchive(entries, test::SPackedArchiveOptions(kArchivePassword)))},
        {"directory-first.tca", bytesOf(test::writePackedArchive(entries, front))},
        {"empty.tca", bytesOf(test::writePackedArchive({}, test::SPackedArchiveOptions(kArchivePassword)))},
    };
}

std::vector<SFuzzSeed> zipSeeds() {
    const std::string text = "<SceneNode Name=\"Scene\"><Node Name=\"a\"/><Node Name=\"b\"/></SceneNode>";
    test::SZipEntry stored("scenes/a.tscn", text);
    // The text three times over gives deflate long repeats to refer back to; the stored entry
    // holds it once, unpacked.
    test::SZipEntry deflated("scenes/b.tscn", text + text + text);
    // Method 8 is deflate in the ZIP format; entries that leave the field alone keep the recipe's
    // default.
    deflated.method = 8;
    test::SZipEntry described("sounds/c.wav", std::string(500, 'w'));
    described.method = 8;
    // A descriptor puts the checksum and sizes behind the data instead of in the local header. The
    // signature before it is optional in the format, so this entry has one and the next has none.
    described.descriptor = test::EZipDescriptor::WithSignature;
    test::SZipEntry bare("d.txt", "plain");
    bare.descriptor = test::EZipDescriptor::WithoutSignature;
    // The length 9 is needed because the bytes include zeros: built from the literal alone, the
    // string would end after three bytes.
    bare.extra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
    // The last archive repeats the entries of the first without the central directory, so they can
    // be found only by walking the local headers.
    return {
        {"stored-and-deflated.zip", bytesOf(test::writeZipArchive({stored, deflated}))},
        {"descriptors.zip", bytesOf(test::writeZipArchive({described, bare}))},
        {"no-central-directory.zip", bytesOf(test::writeZipArchive({stored, deflated}, false))},
    };
}

// After colour type and depth, the recipe takes width, height, interlacing, transparency and seed.
// Between them the six pictures use all five colour types, with depths of 1, 4, 8 and 16 bits, and
// one is interlaced. Sides of 13 pixels or fewer keep the files short, so a mutation is likely to
// hit a header or a chunk boundary.
std::vector<SFuzzSeed> pngSeeds() {
    return {
        {"rgb8.png", test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGB, 8, 7, 5, false, false, 1))},
        {"rgba8-interlaced.png",
         test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGBA, 8, 9, 9, true, false, 2))},
        {"palette4-trns.png",
         test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_PALETTE, 4, 6, 4, false, true, 3))},
        {"gray1.png",
         test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_GRAY, 1, 13, 3, false, false, 4))},
        {"gray-alpha16.png",
         test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_GRAY_ALPHA, 16, 4, 4, false, false, 5))},
        {"rgb16-trns.png",
         test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGB, 16, 3, 3, false, true, 6))},
    };
}

std::vector<SFuzzSeed> jpegSeeds() {
    // The header switch is a field of the recipe, so this picture is built by hand instead of
    // through writeSampleJpeg. Without the JFIF header it takes the path of files that the decoder
    // reads but does not recognise.
    test::SJpegRecipe exif;
    exif.width = 8;
    exif.height = 8;
    exif.pixels = test::sampleJpegPixels(8, 8, 3, 4);
    exif.jfifHeader = false;
    // Sides of 9, 7 and 17 are no multiples of the 8 x 8 block, so blocks at the edge are only
    // partly used; 17 needs one more block than 16 for a single pixel.
    return {
        {"rgb.jpg", test::writeSampleJpeg(16, 8, 3, false, 1)},
        {"grey.jpg", test::writeSampleJpeg(9, 7, 1, false, 2)},
        {"progressive.jpg", test::writeSampleJpeg(17, 17, 3, true, 3)},
        {"exif.jpg", test::writeJpeg(exif)},
    };
}

// One file per codec (raw, PNG and JPEG) with a colour and an alpha part, and one raw file without
// alpha. The two parts of a file have equal sides, 4, 6 or 8 pixels, because alpha belongs to the
// pixels of the colour image; for JPEG alpha, a part of another width is refused.
std::vector<SFuzzSeed> timgSeeds() {
    const uint32_t side = 4;
    test::STimgRecipe raw;
    raw.colorPart = test::makeRawTimgPart(side, side, test::sampleJpegPixels(side, side, 4, 1));
    raw.colorCodec = video::TIMG_CODEC_RAW;
    // Copied after raw has its colour part, so both files share it and differ only in the alpha
    // added below. A copy made any earlier would lack the picture.
    test::STimgRecipe rawWithAlpha = raw;
    rawWithAlpha.alphaPart = test::makeRawTimgPart(side, side, test::sampleJpegPixels(side, side, 4, 2));
    rawWithAlpha.alphaCodec = video::TIMG_CODEC_RAW;
    test::STimgRecipe png;
    png.colorPart = test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGB, 8, 6, 6, false, false, 3));
    png.colorCodec = video::TIMG_CODEC_PNG;
    png.colorFormat = 3;
    // The alpha is a complete grey PNG with its own signature and chunks, so one file takes the
    // decoder through two embedded PNGs.
    png.alphaPart = test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_GRAY, 8, 6, 6, false, false, 4));
    png.alphaCodec = video::TIMG_CODEC_PNG;
    test::STimgRecipe jpeg;
    jpeg.colorPart = test::writeSampleJpeg(8, 8, 3, false, 5);
    jpeg.colorCodec = video::TIMG_CODEC_JPEG;
    jpeg.colorFormat = 2;
    jpeg.alphaPart = test::writeSampleJpeg(8, 8, 1, false, 6);
    jpeg.alphaCodec = video::TIMG_CODEC_JPEG;
    return {
        {"raw.timg", test::writeTimg(raw)},
        {"raw-alpha.timg", test::writeTimg(rawWithAlpha)},
        {"png-alpha.timg", test::writeTimg(png)},
        {"jpeg-alpha.timg", test::writeTimg(jpeg)},
    };
}

// Both halves are whole JPEG files of the same size. The first pair has a one-component alpha; the
// second joins a progressive colour picture to a baseline alpha of three components, so the halves
// need not be coded alike.
std::vector<SFuzzSeed> jpgaSeeds() {
    test::SJpgaRecipe pair;
    pair.colorJpeg = test::writeSampleJpeg(8, 6, 3, false, 1);
    pair.alphaJpeg = test::writeSampleJpeg(8, 6, 1, false, 2);
    test::SJpgaRecipe progressive;
    progressive.colorJpeg = test::writeSampleJpeg(5, 5, 3, true, 3);
    progressive.alphaJpeg = test::writeSampleJpeg(5, 5, 3, false, 4);
    return {{"pair.jpga", test::writeJpga(pair)}, {"progressive.jpga", test::writeJpga(progressive)}};
}

std::vector<SFuzzSeed> wavSeeds() {
    const std::vector<uint8_t> ramp = test::toBytes(test::makeRamp(64, 2));
    // An odd number of bytes, 33, at 8 bits and one channel makes 33 samples. RIFF pads chunks to
    // an even length, so this size brings the pad byte into play. The ramp must have at least that
    // many bytes.
    std::vector<uint8_t> bytes8(ramp.begin(), ramp.begin() + 33);
    // In the extensible file a LIST chunk stands between the format and the data, so a reader that
    // expects the data right after the format has to step over it by its size.
    return {
        {"stereo16.wav", test::makePcmWav(2, 22050, 16, ramp)},
        {"mono8-odd.wav", test::makePcmWav(1, 8000, 8, bytes8)},
        {"extensible.wav", test::buildWav({{"fmt ", test::extensibleFormatBody(2, 44100, 16, 3)},
                                           {"LIST", {'I', 'N', 'F', 'O'}},
                                           {"data", ramp}})},
    };
}

// The streams differ in channels and rate, one channel at 8000 and two at 11025, because both
// values come from the file's header and decide how the decoded samples are laid out.
std::vector<SFuzzSeed> oggSeeds() {
    return {
        {"mono.ogg", test::encodeOggVorbis(test::makeTone(2000, 8000, 440.0, 8000.0), 1, 8000)},
        {"stereo.ogg", test::encodeOggVorbis(test::makeRamp(1500, 2), 2, 11025, 0.1f)},
    };
}

// A user file (user) or a machine-wide file as a manager with key writes it: two players, the
// second active, and texts that need entities. An empty key writes plain XML.
SFuzzSeed savedProfileFile(const char* name, const char* key, bool user) {
    // Everything is written to a file system in memory, so no real folder is touched. Both folders
    // are set before the manager exists and are used again below to find the file it wrote.
    core::CRefHolder<test::CMemoryFileSystem> fileSystem(new test::CMemoryFileSystem());
    fileSystem->setUserDataFolder(kProfileUserFolder);
    fileSystem->setCommonDataFolder(kProfileCommonFolder);
    core::CRefHolder<CProfileManager> manager(new CProfileManager(fileSystem.get(), nullptr));
    // The key has to be set before anything is saved, since it decides how the bytes are written.
    manager->setCipherKey(key);
    test::applyGameProfileDefaults(manager.get());
    manager->addProfile(u"Anna");
    // The name has a letter beyond ASCII, an ampersand and angle brackets, and the title below
    // adds quotes, so the writer must escape text in more than one way.
    manager->addProfile(u"Bj\u00f6rn & <Bob>");
    manager->getProfile(1)->setStringW("Title", u"a \"title\" & more");
    manager->setActiveProfile(1);
    manager->getGlobalProfile()->setStringW("Installed", u"yes");
    // Both the players and the global profile are filled in, but only one kind is saved, so the
    // seed holds the file asked for.
    if (user) {
        manager->saveUserProfiles();
    } else {
        manager->saveGlobalProfile();
    }
    const std::u16string folder = user ? kProfileUserFolder : kProfileCommonFolder;
    const std::string bytes = fileSystem->written(folder + u"/profile.dat");
    // The text "none" stands for a file that was not written. It is replaced by nothing, so a
    // failed save gives an empty seed and not one made of those four letters.
    return {name, bytesOf(bytes == "none" ? std::string() : bytes)};
}

// Nested property sets a few levels past the readers' limit, each holding a value, for the
// fuzzers to start from at the limit.
std::u16string nestedSets() {
    std::u16string text;
    // The value is placed before the next set opens, so every level has one of its own, including
    // those just below the limit. The callers wrap the text in elements of their own, which adds
    // to the depth.
    for (uint32_t level = 0; level < io::XML_MAX_NESTING_DEPTH + 4; ++level) {
        text += u"<properties Name=\"p\"><int Name=\"level\" Value=\"1\"/>";
    }
    // Must run as often as the loop above: with equal counts the text is well formed, and a reader
    // can object to nothing but its depth.
    for (uint32_t level = 0; level < io::XML_MAX_NESTING_DEPTH + 4; ++level) {
        text += u"</properties>";
    }
    return text;
}

// The first three files come from a real manager, two with a key and one without. The last is
// written by hand, because its nesting goes past what the reader accepts. The empty key of the
// third is what makes it plain XML.
std::vector<SFuzzSeed> profileSeeds() {
    return {
        savedProfileFile("user-enciphered.dat", test::kProfileTestKey, true),
        savedProfileFile("global-enciphered.dat", test::kProfileTestKey, false),
        savedProfileFile("user-plain.dat", "", true),
        // Plain XML, no key needed: its check fails and the plain text is read.
        {"user-deep.dat", bytesOf(test::encodeText(u"<Profiles><Profile Name=\"Deep\"><Parameters>" +
                                                       nestedSets() + u"</Parameters></Profile></Profiles>",
                                                   test::ETextEncoding::Utf16LittleEndian))},
    };
}

std::vector<SFuzzSeed> dictionarySeeds() {
    // Two layouts share one root: a Dictionary whose entries hold their text as content, and a
    // texts list whose phrases hold it in an attribute. Among the entries are a self-closed one,
    // an empty key, a phrase with no key, a doubled percent sign and a phrase that refers to
    // another entry by name.
    const std::u16string both =
        u"<?xml version=\"1.0\"?>\r\n<root>\r\n  <Dictionary>\r\n    <s n=\"Hello\">Hi %%</s>\r\n"
        u"    <s n=\"Level\">Level #p of #P, #p</s>\r\n    <s n=\"Closed\"/>\r\n    <s n=\"\">no key</s>\r\n"
        u"    <s n=\"Entities\">a &amp; b &lt;c&gt; \u00e9</s>\r\n  </Dictionary>\r\n  <texts>\r\n"
        u"    <phrase tag=\"TitleName\" text=\"The %Hello% title\"/>\r\n    <phrase text=\"empty key\"/>\r\n"
        u"  </texts>\r\n</root>\r\n";
    return inUtf8AndUtf16("strings", ".xml", both);
}

// Textures name the picture the fuzz target puts beside the file ("sheet.png").
std::vector<SFuzzSeed> fontSeeds() {
    // Two textures are listed, and i picks one by position: the glyph Y asks for 1, the entry that
    // is not sheet.png, while X gives no index. The kerning pairs XY and YX have different values,
    // so their order counts.
    const std::u16string font =
        u"<Font Type=\"Bitmap\"><Properties><vector2d Name=\"GlobalKerning\" Value=\"1;2\"/>"
        u"<float Name=\"GlobalBaseline\" Value=\"0.5\"/></Properties>"
        u"<Texture Filename=\"sheet.png\"/><Texture Filename=\"missing.png\"/>"
        u"<c c=\"X\" r=\"0;0;7;10\" b=\"1;0\" a=\"2;0\"/><c c=\"Y\" r=\"20;0;32;14\" i=\"1\"/>"
        u"<c c=\" \" r=\"40;0;44;4\"/><c c=\"\u00e9\" r=\"50;0;52;10\" b=\"0;3\" a=\"0;2\" i=\"0\"/>"
        u"<k c=\"XY\" k=\"-3\"/><k c=\"YX\" k=\"2\"/></Font>";
    std::vector<SFuzzSeed> seeds = inUtf8AndUtf16("font", ".tfnt", font);
    // A font with neither textures nor glyphs.
    seeds.push_back({"empty.tfnt", bytesOf("<Font Type=\"Bitmap\"/>")});
    // The glyph comes after the over-deep properties, so the file also shows whether reading goes
    // on behind a set that was cut short.
    seeds.push_back(
        {"deep.tfnt", bytesOf(test::encodeText(u"<Font Type=\"Bitmap\"><Properties>" + nestedSets() +
                                                   u"</Properties><c c=\"X\" r=\"0;0;7;10\"/></Font>",
                                               test::ETextEncoding::Utf8))});
    return seeds;
}

std::vector<SFuzzSeed> atlasSeeds() {
    // The rectangles mix separators, commas in some and semicolons in others, and one has a
    // fraction, 12.9. One starts at -5, one has its left edge at 8 and its right at 0, one points
    // at the second texture, and the last has no name.
    const std::string atlas =
        "<AtlasTextureCollection><a f=\"sheet.png\"/><a f=\"missing.png\"/>"
        "<t n=\"ok\" r=\"1,2,9,7\" b=\"1;2\" a=\"3;4\"/><t n=\"negative\" r=\"-5;0;12.9;8\"/>"
        "<t n=\"inverted\" r=\"8,0,0,8\" i=\"0\"/><t n=\"other\" r=\"0,0,1,1\" i=\"1\"/>"
        "<t r=\"0,0,2,2\"/></AtlasTextureCollection>";
    return {{"atlas.xml", bytesOf(atlas)}};
}

// A detour, a line in both encodings, and points and roads the format does not foresee.
std::vector<SFuzzSeed> roadsSeeds() {
    // Three points joined in a row, 0 to 1 and 1 to 2, through the writer shared with the tests.
    const std::string line = test::writeRoads({{0, 0, 1}, {100, 0, 1}, {200, 50, 0}}, {{0, 1}, {1, 2}});
    // Holds an empty ID, a point without coordinates, negative ones, an edge to the unknown ID 9,
    // one from a point to itself, the same edge twice and an edge without ends.
    const std::string odd =
        "<LevelPaths><pos point=\"1;2\" ID=\"\"/><pos ID=\"x\"/><pos point=\"-3;-4;5\" ID=\"2\"/>"
        "<edge ID1=\"0\" ID2=\"9\"/><edge ID1=\"1\" ID2=\"1\"/><edge ID1=\"0\" ID2=\"2\"/>"
        "<edge ID1=\"0\" ID2=\"2\"/><edge/></LevelPaths>";
    // Widening through iterators turns each char into one char16_t. That is right for ASCII only:
    // a letter stored as two UTF-8 bytes would become two wrong characters. The makers below that
    // convert a std::string this way rely on the same.
    std::vector<SFuzzSeed> seeds = inUtf8AndUtf16("line", ".xml", std::u16string(line.begin(), line.end()));
    seeds.push_back({"detour.xml", bytesOf(test::kDetourRoads)});
    seeds.push_back({"odd.xml", bytesOf(odd)});
    // IDs that repeat and skip: callers take the IDs of a path for indexes.
    seeds.push_back({"repeated-ids.xml",
                     bytesOf("<LevelPaths><pos point=\"0;0;1\" ID=\"7\"/><pos point=\"100;0;1\" ID=\"7\"/>"
                             "<pos point=\"200;0;1\" ID=\"-2147483648\"/><pos point=\"300;0;1\" "
                             "ID=\"2147483647\"/><edge ID1=\"0\" ID2=\"1\"/><edge ID1=\"1\" ID2=\"2\"/>"
                             "<edge ID1=\"2\" ID2=\"3\"/></LevelPaths>")});
    return seeds;
}

std::vector<SFuzzSeed> objectsSeeds() {
    // A name stands before any object, two objects share the name "a", and the first stage is
    // empty, so a reader must keep values apart by the element they stand in.
    const std::string small = "<GameConfiguration><name Value=\"early\"/><Object><name Value=\"a\"/><Stage/>"
                              "<Stage><weather Value=\"rain\"/><start_anim a=\"1\" b=\"2\" c=\"3\"/></Stage>"
                              "<warrior_type Value=\"wind\"/></Object><Object><name Value=\"a\"/></Object>"
                              "</GameConfiguration>";
    // Counts whose sum overflows, and counts no level has.
    const std::string huge =
        "<GameConfiguration><Object><name Value=\"flood\"/><Stage><worker_count Value=\"2147483647\"/>"
        "<warrior_count Value=\"1\"/></Stage><Stage><worker_count Value=\"200000000\" SpeedUp=\"true\"/>"
        "<warrior_count Value=\"-2147483648\"/></Stage></Object></GameConfiguration>";
    // In the last file, the 2147483647 workers and 1 warrior of the first stage make 2147483648,
    // one past the largest signed 32-bit number. The second stage has the smallest such number as
    // a count.
    return {{"full.xml", bytesOf(test::kFullObjectConfig)},
            {"small.xml", bytesOf(small)},
            {"huge-counts.xml", bytesOf(huge)}};
}

std::vector<SFuzzSeed> gameConfigSeeds() {
    // Three kinds of value, one of them a list inside a string, followed by an empty second set,
    // which a reader expecting two filled ones must cope with.
    const std::string kinds =
        "<Level><Properties><string Name=\"farm1\" Value=\"1;2;3\"/><int Name=\"worker_speed_run\" "
        "Value=\"2\"/><float Name=\"mine2_income\" Value=\"3\"/></Properties><Properties/></Level>";
    return {{"two-sets.xml", bytesOf(test::kTwoPropertySets)}, {"other-kinds.xml", bytesOf(kinds)}};
}

// The sounds named are those the fuzz target puts beside the pack ("a.wav", "b.wav", "c.wav").
std::vector<SFuzzSeed> soundPackSeeds() {
    // The fixture goes through a std::string so that it can be widened into UTF-16 text by its
    // iterators.
    const std::string pack = test::kSoundPackFixture;
    std::vector<SFuzzSeed> seeds =
        inUtf8AndUtf16("SoundPack", ".xml", std::u16string(pack.begin(), pack.end()));
    // The second cue opens inside the first, and the text ends with both open. A reader that
    // stores a cue at its closing tag gets no such moment here. The group is negative and the
    // volume far below any usual range.
    seeds.push_back(
        {"unclosed.xml", bytesOf("<SoundPack><SoundCue Name=\"a\" Loop=\"true\"><Sound Filename=\"a.wav\"/>"
                                 "<SoundCue Name=\"b\" GroupID=\"-7\" Vol=\"-1e9\">")});
    return seeds;
}

// The sample in both encodings, and an unclosed file whose values come before, inside and
// after its awards.
std::vector<SFuzzSeed> awardsSeeds() {
    const std::string sample = test::kSampleAwardsConfig;
    std::vector<SFuzzSeed> seeds =
        inUtf8AndUtf16("AwardsConfig", ".xml", std::u16string(sample.begin(), sample.end()));
    // The second award opens before the first has closed, the level is -1, and accumulate carries
    // no value, so defaults have to cover what is absent.
    seeds.push_back(
        {"unclosed.xml", bytesOf("<AwardConfiguration><g Value=\"1\"/><Award><level Value=\"-1\"/>"
                                 "<nameTitle Value=\"wood_ready\"/><Award><accumulate/>")});
    return seeds;
}

// Files as the engine writes them, and one of the cases the readers must pass over: a
// self-closing emitter with a stray set after it, an unregistered type, a repeated name, numbers
// beyond any range.
std::vector<SFuzzSeed> particleSeeds() {
    // 1e39 is above the largest float, about 3.4e38, though a double still holds it, so narrowing
    // it matters. XRange runs from high to low, and the colour list has one good entry, one empty
    // and one that is not hexadecimal.
    const std::string edges =
        "<ParticleCollection><ParticleEmitter Type=\"PointEmitter\"/><Properties><string Name=\"Name\" "
        "Value=\"Stray\"/></Properties><ParticleEmitter Type=\"BaseEmitter\"><Properties><string "
        "Name=\"Name\" "
        "Value=\"C\"/></Properties></ParticleEmitter><ParticleEmitter Type=\"RectangleEmitter\"><Properties>"
        "<string Name=\"Name\" Value=\"A\"/><vector2d Name=\"PPSRange\" Value=\"5;1e39\"/>"
        "<vector2d Name=\"LifeTimeRange\" Value=\"-1e39;1e39\"/><vector2d Name=\"XRange\" "
        "Value=\"1e39;-1e39\"/>"
        "<vector2d Name=\"VelocityRotationAngleRange\" Value=\"1e39;1e39\"/>"
        "<vector2d Name=\"StartScaleTimeRange\" Value=\"0;1e39\"/><float Name=\"ScaleVariation\" "
        "Value=\"1e39\"/>"
        "<string Name=\"ColorsRange\" Value=\"ffff0000;;zz\"/></Properties></ParticleEmitter>"
        "<ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" Value=\"A\"/>"
        "<vector2d Name=\"RadiusRange\" "
        "Value=\"1e39;1e39\"/></Properties></ParticleEmitter></ParticleCollection>";
    // An emitter whose set is nested past the readers' limit between two good ones, at rates no
    // file reaches; as an emitter file, the first of them counts.
    const std::string deep = test::repeated("<properties Name=\"p\">", 300);
    // The 300 opening tags are not closed, so the closing Properties tag after them arrives while
    // all of them are open. The good emitter behind it is reached only by a reader that finds its
    // way back out.
    const std::string overNested =
        "<ParticleCollection><ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" "
        "Value=\"A\"/><vector2d Name=\"PPSRange\" Value=\"1e9;1e9\"/></Properties></ParticleEmitter>"
        "<ParticleEmitter Type=\"RectangleEmitter\"><Properties><string Name=\"Name\" Value=\"B\"/>" +
        deep +
        "</Properties></ParticleEmitter><ParticleEmitter Type=\"PointEmitter\"><Properties><string "
        "Name=\"Name\" Value=\"C\"/><vector2d Name=\"LifeTimeRange\" Value=\"1e9;1e9\"/></Properties>"
        "</ParticleEmitter></ParticleCollection>";
    // The first three files come from the engine's own writers through the test helpers, so they
    // follow any change in the written form; the last two are fixed text.
    return {
        {"collection-utf16.xml", bytesOf(test::writtenParticleCollection())},
        {"point-utf16.xml", bytesOf(test::writtenEmitterFile(false))},
        {"rectangle-utf16.xml", bytesOf(test::writtenEmitterFile(true))},
        {"edges.xml", bytesOf(edges)},
        {"over-nested.xml", bytesOf(overNested)},
    };
}

// A full configuration in both encodings, every objective kind, and elements in places and forms
// the format does not foresee.
std::vector<SFuzzSeed> levelConfigSeeds() {
    const std::string full = test::kFullLevelConfig;
    std::vector<SFuzzSeed> seeds = inUtf8AndUtf16("full", ".xml", std::u16string(full.begin(), full.end()));
    // Starting from a std::string makes + join the texts; two plain character pointers could not
    // be added. The objectives get a LevelPaths element of their own, as they have no root.
    seeds.push_back(
        {"objectives.xml", bytesOf(std::string("<LevelPaths>") + test::kAllObjectives + "</LevelPaths>")});
    // One objective stands outside any list, and two lists are nested with only the inner one
    // closed, so the properties, enemy and edge after it still sit inside the outer list. A count
    // of -3, a value of 1e30, a property without a value and an edge to -1 try the number reading.
    const std::string odd =
        "<LevelPaths><Objectives/><Objective Type=\"Obj_add_warrior\"/><Objectives><Objectives>"
        "<Objective Type=\"Obj_universal\" Count=\"-3\" Object=\"\" Invisible=\"1\"/>"
        "<Objective Type=\"Obj_kill_enemy\" Value=\"1e30\"/></Objectives><Properties><int "
        "Name=\"gold_timing\"/>"
        "</Properties><Enemy point=\"-9\" type1=\"\"/><pos/><edge ID1=\"9\" ID2=\"-1\"/></LevelPaths>";
    seeds.push_back({"odd.xml", bytesOf(odd)});
    return seeds;
}

// Every element and start and finish kind, in both encodings, and elements in places and forms the
// format does not foresee.
std::vector<SFuzzSeed> tutorialSeeds() {
    // Task is an empty element used as a divider: the start, hints and finish after it belong to
    // that task until the next divider. Order therefore carries the meaning, and moving one line
    // hands it to another task.
    const std::string full =
        "<Tutorial><Task/><Start Type=\"time\" Value=\"2000\"/><TextHint Name=\"Tutorial1_5\"/>"
        "<HintPos Name=\"right\"/><Duration Value=\"-1\"/><Position 3df=\"10;20\" Object_place_pos=\"0\"/>"
        "<Finish Type=\"inequality\"/><Task/><Start Type=\"resource\" Food=\"10\" Wood=\"0\" Gold=\"1\"/>"
        "<DisableObjects Type=\"1\"/><Position Object_type=\"farm\" ObjPosStage=\"2\"/>"
        "<Finish Type=\"object\" Value=\"farm\" Stage=\"3\"/><Task/><Start Type=\"object\" Value=\"farm\" "
        "Count=\"1\" Stage=\"2\"/><Position arrow_state=\"up\"/><Finish Type=\"object\" Value=\"\" "
        "Place_pos=\"4\" NotStage=\"1\"/><Duration Value=\"300\"/><Task/><Start Type=\"warrior\" "
        "Count=\"1\"/>"
        "<Finish Type=\"warrior\"/><Task/><Start Type=\"new_enemy\" Count=\"0\"/><Finish "
        "Type=\"finish_kill\"/>"
        "<Task/><Start Type=\"death_enemy\"/><TextHint Name=\"Tutorial3_5\"/></Tutorial>";
    std::vector<SFuzzSeed> seeds = inUtf8AndUtf16("full", ".xml", std::u16string(full.begin(), full.end()));
    // Breaks the divider rule in several ways: a duration before any task, a task with content and
    // another task inside it, and a second Tutorial left open at the end. The position lists nan,
    // 1e40, which is past the range of a float, and a letter. The count 4294967295 is the largest
    // unsigned 32-bit number and does not fit a signed one.
    const std::string odd =
        "<Tutorial><Duration Value=\"5\"/><Task><Task/><Start Type=\"time\" Value=\"-1\"/>"
        "<Duration Value=\"-7\"/><Position 3df=\"nan;1e40;x\" Object_place_pos=\"-3\"/>"
        "<Start Type=\"object\" Count=\"4294967295\"/></Task><Tutorial><Finish Type=\"object\"/>";
    seeds.push_back({"odd.xml", bytesOf(odd)});
    return seeds;
}

std::vector<SFuzzSeed> logosSeeds() {
    const std::string full = test::kLogosFile;
    std::vector<SFuzzSeed> seeds = inUtf8AndUtf16("logos", ".xml", std::u16string(full.begin(), full.end()));
    // Two elements stand at the top level, and the logo is in the one that is not called Logos, so
    // a reader has to mind the parent and not just the name Logo.
    seeds.push_back({"cartoon.xml", bytesOf("<Cartoon><Logo Image=\"a\" Time=\"-1\"/></Cartoon><Logos/>")});
    // The two ends of the signed 32-bit range: adding 1 to the second time, or taking 1 from the
    // first, leaves it.
    seeds.push_back({"times.xml", bytesOf("<Logos><Logo Image=\"a\" Time=\"-2147483648\"/>"
                                          "<Logo Image=\"b\" Time=\"2147483647\"/></Logos>")});
    return seeds;
}

// The scene with states as written and as the engine writes it again, one of the cases the readers
// must pass over or bound (empty states and actions with content after them, types no one
// registered, jumps that circle without time or over a long shift, keys and easings out of range)
// and one of the widgets.
std::vector<SFuzzSeed> sceneSeeds() {
    // A small world of files in memory, used to load a scene and save it again. Both files are
    // added before the request.
    test::SLoaderWorld world;
    world.addFile(u"scenes/scene.tscn", test::kSceneWithStates);
    world.addFile(u"scenes/part.tscn", "<SceneNode Type=\"BaseNode\" />");
    content::IContentObject* object = world.request(content::CONTENT_TYPE_SCENE_NODE, u"scenes/scene.tscn");
    // Stays empty if the scene does not load as a CBaseNode; the seed made from it below is then
    // an empty file.
    std::string written;
    // dynamic_cast gives null for a null object as well as for another type, so one test covers a
    // failed request and an unexpected node.
    if (auto* root = dynamic_cast<scene::CBaseNode*>(object)) {
        written = test::writtenXml([root](io::IXmlWriter* writer) { root->saveToXml(writer); });
    }
    // Released only after the text has been written, because root points at this same object. The
    // check is apart from the cast, so an object of another type is given back too.
    if (object) {
        object->release();
    }
    // State B names itself as its successor, which makes a circle that takes no time unless an
    // animator delays it. Elsewhere a period of -1 meets a shift of 2147483647, two keys share the
    // time 0 and one lies at -1, and key frames follow an animator that has already closed itself.
    const std::string edges =
        "<SceneNode Type=\"BaseNode\"><States><State Name=\"A\"/><Animator Type=\"KeyFrame\"/>"
        "<State Name=\"B\" NextState=\"B\"><Animator Type=\"KeyFrame\"/><KeyFrame t=\"5\"/>"
        "<Animator Type=\"Nope\"><Animator Type=\"SetProps\"/></Animator><EndAnimator/>"
        "<StartAnimator Type=\"SetStates\"><State Name=\"B\" Children=\";; x ;\"/><State/></StartAnimator>"
        "</State><State Name=\"C\"><Animator Type=\"KeyFrame\" Period=\"-1\" TimeShift=\"2147483647\">"
        "<Properties><vector3d Name=\"Position\" Value=\"1;1;1\"/><properties Name=\"p\"><int Name=\"q\" "
        "Value=\"1\"/></properties></Properties><KeyFrame t=\"0\" g=\"2\"/><KeyFrame t=\"0\" g=\"0\" "
        "i=\"31\"/><KeyFrame t=\"1\" g=\"1\" i=\"-7\" Value0=\"1e39;x\"/><KeyFrame t=\"-1\" g=\"99\"/>"
        "<Properties/></Animator></State></States><SceneNode File=\"part.tscn\"/></SceneNode>";
    // A particle system with an emitter name that is no emitter file, a pregen past the bound, a
    // global parent above it and a frame that is no image.
    const std::string particles =
        "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"world\"/></Properties>"
        "<SceneNode Type=\"ParticleSystemNode\"><Properties><stringw Name=\"EmitterName\" "
        "Value=\"part.tscn\"/>"
        "<int Name=\"PregenTime\" Value=\"2147483647\"/><bool Name=\"Global\" Value=\"true\"/>"
        "<string Name=\"GlobalParentName\" Value=\"world\"/><bool Name=\"AdditiveBlending\" Value=\"true\"/>"
        "<bool Name=\"EmitterEnabled\" Value=\"false\"/><atlasTexture Name=\"ParticleTexture\" "
        "Value=\"part.tscn\"/></Properties></SceneNode></SceneNode>";
    // The widgets with values out of range, of other kinds and in an inverted range, and parts
    // of their own.
    const std::string widgets =
        "<SceneNode Type=\"SceneNode\"><SceneNode Type=\"ButtonNode\"><Properties><stringw Name=\"Text\" "
        "Value=\"%Play%\"/><int Name=\"Image\" Value=\"3\"/></Properties></SceneNode><SceneNode "
        "Type=\"BackButtonNode\"/><SceneNode Type=\"CheckBoxNode\"><SceneNode Type=\"BaseNode\"><States>"
        "<State Name=\"NormalCheck\"/></States></SceneNode><Properties><bool Name=\"IsChecked\" "
        "Value=\"true\"/></Properties></SceneNode><SceneNode Type=\"SliderNode\"><Properties><float "
        "Name=\"Value\" Value=\"150\"/><float Name=\"MinValue\" Value=\"80\"/><float Name=\"MaxValue\" "
        "Value=\"20\"/><string Name=\"KnobType\" Value=\"x\"/><float Name=\"DeltaValue\" Value=\"-1e39\"/>"
        "</Properties></SceneNode><SceneNode Type=\"ProgressBarNode\"><Properties><float Name=\"Value\" "
        "Value=\"-5\"/><int Name=\"KnobType\" Value=\"1\"/></Properties><SceneNode Type=\"BaseNode\">"
        "<Properties><string Name=\"Name\" Value=\"SlidingArea\"/></Properties></SceneNode><SceneNode "
        "Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Knob\"/></Properties></SceneNode>"
        "</SceneNode></SceneNode>";
    // The edit field, the tab scene (a huge count, a missing tab, a far number) and the spawner.
    const std::string inputs =
        "<SceneNode Type=\"TabSceneNode\"><Properties><int Name=\"TabsCount\" Value=\"2147483647\"/>"
        "<int Name=\"ActiveTabIndex\" Value=\"2\"/><bool Name=\"HideTabButtonOnSelect\" Value=\"true\"/>"
        "</Properties><SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Tab1\"/>"
        "</Properties></SceneNode><SceneNode Type=\"SceneNode\"><Properties><string Name=\"Name\" "
        "Value=\"Tab3\"/></Properties></SceneNode><SceneNode Type=\"ControlNode\"><Properties><string "
        "Name=\"Name\" Value=\"Tab99999Button\"/></Properties></SceneNode><SceneNode Type=\"EditNode\">"
        "<Properties><stringw Name=\"Text\" Value=\"a&#13;&#10;b\"/><int Name=\"MaxTextLength\" "
        "Value=\"-5\"/><string Name=\"InputMask\" Value=\"0aRz\"/></Properties></SceneNode>"
        "<SceneNode Type=\"SpawnerNode\"><Properties><string Name=\"ObjTemplate\" Value=\" ;a; ;\"/>"
        "<vector2d Name=\"ObjectsPerSecRange\" Value=\"1e30;-1e30\"/><vector2d "
        "Name=\"ObjectsSpawnStartDelayRange\" Value=\"-5;5\"/><vector2d Name=\"ObjectsLifeTimeRange\" "
        "Value=\"1e20;1e20\"/><properties Name=\"ObjectsProperties\"><bool Name=\"Visible\" "
        "Value=\"false\"/></properties></Properties></SceneNode></SceneNode>";
    // Lists with counts, indexes and sizes out of range, a string list read from another attribute
    // and values of other kinds.
    const std::string lists =
        "<SceneNode Type=\"SceneNode\"><SceneNode Type=\"ListNode\"><Properties><int Name=\"ItemsCount\" "
        "Value=\"2147483647\"/><int Name=\"SelectedItem\" Value=\"-2147483648\"/><int Name=\"TopItem\" "
        "Value=\"2147483647\"/><int Name=\"Orientation\" Value=\"-1\"/><bool Name=\"Circular\" "
        "Value=\"false\"/><vector3d Name=\"Bounds\" Value=\"1e30;-1e30;0\"/><stringwArray Name=\"Strings\">"
        "<stringw Value=\"a\"/><stringw/><stringw Other=\"b\"/></stringwArray><float Name=\"SeparatorWidth\" "
        "Value=\"-1e39\"/><int Name=\"SeparationItemIndex\" Value=\"-7\"/></Properties><SceneNode "
        "Type=\"ListNode\"><Properties><string Name=\"Strings\" Value=\"x\"/><int Name=\"ItemsCount\" "
        "Value=\"-5\"/><int Name=\"Orientation\" "
        "Value=\"3\"/></Properties></SceneNode></SceneNode></SceneNode>";
    // Templates that include themselves, directly and through each other, and spawn themselves,
    // in a collection inside the tree, at a rate no scene reaches, and a control showing them.
    const std::string selfTemplates =
        "<SceneNode Type=\"SceneNode\"><SceneNode Type=\"TemplateCollectionNode\">"
        "<SceneNode Type=\"ControlNode\"><Properties><string Name=\"Name\" Value=\"A\"/></Properties>"
        "<SceneNode Type=\"ControlNode\"><Properties><string Name=\"TemplateName\" Value=\"A\"/></Properties>"
        "</SceneNode><SceneNode Type=\"SpawnerNode\"><Properties><string Name=\"ObjTemplate\" Value=\"A\"/>"
        "<vector2d Name=\"ObjectsPerSecRange\" Value=\"1e9;1e9\"/></Properties></SceneNode></SceneNode>"
        "<SceneNode Type=\"ControlNode\"><Properties><string Name=\"Name\" Value=\"B\"/></Properties>"
        "<SceneNode Type=\"ControlNode\"><Properties><string Name=\"TemplateName\" Value=\"C\"/></Properties>"
        "</SceneNode></SceneNode><SceneNode Type=\"ControlNode\"><Properties><string Name=\"Name\" "
        "Value=\"C\"/></Properties><SceneNode Type=\"ControlNode\"><Properties><string "
        "Name=\"TemplateName\" Value=\"B\"/></Properties></SceneNode></SceneNode>"
        "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Drop\"/></Properties>"
        "</SceneNode></SceneNode>"
        "<SceneNode Type=\"ControlNode\"><Properties><string Name=\"TemplateName\" Value=\"A\"/></Properties>"
        "</SceneNode><SceneNode Type=\"ControlNode\"><Properties><string Name=\"TemplateName\" "
        "Value=\"B\"/></Properties></SceneNode><SceneNode Type=\"SpawnerNode\"><Properties><string "
        "Name=\"ObjTemplate\" Value=\"A;Drop\"/><vector2d Name=\"ObjectsPerSecRange\" Value=\"1e9;1e9\"/>"
        "</Properties></SceneNode></SceneNode>";
    // A file that includes itself and the file that includes it, and one that includes the next
    // folder's copy twice at every level (2^19 nodes unbounded).
    const std::string cycle =
        "<SceneNode Type=\"BaseNode\"><SceneNode File=\"part.tscn\"/><SceneNode File=\"scene.tscn\"/>"
        "<SceneNode File=\"./part.tscn\"/></SceneNode>";
    // Both children name the same path, so each level has twice the nodes of the one above: 2, 4,
    // 8 and on. Depth alone is therefore no sufficient bound; the total number of nodes has to be
    // limited as well.
    const std::string doubling =
        "<SceneNode Type=\"BaseNode\"><SceneNode File=\"d/scene.tscn\"/><SceneNode File=\"d/scene.tscn\"/>"
        "</SceneNode>";
    // states.tscn and states-utf16.tscn hold the same scene, first as typed and then as the engine
    // saves it, so the fuzzers see both spellings of equal content.
    return {
        {"states.tscn", bytesOf(test::kSceneWithStates)},
        {"states-utf16.tscn", bytesOf(written)},
        {"edges.tscn", bytesOf(edges)},
        {"particles.tscn", bytesOf(particles)},
        {"widgets.tscn", bytesOf(widgets)},
        {"inputs.tscn", bytesOf(inputs)},
        {"lists.tscn", bytesOf(lists)},
        {"self-templates.tscn", bytesOf(selfTemplates)},
        {"include-cycle.tscn", bytesOf(cycle)},
        {"doubling.tscn", bytesOf(doubling)},
    };
}

} // namespace

// The single way into this code from outside. The seeds are built anew at each call, and only for
// the target asked for.
std::vector<SFuzzSeed> makeFuzzSeeds(const std::string& target) {
    using TMaker = std::vector<SFuzzSeed> (*)();
    // Holds plain function pointers, so setting the table up builds no seed. A maker fits when it
    // takes no arguments and returns the list; without an entry here it is not reached from this
    // function.
    static const std::pair<const char*, TMaker> makers[] = {
        {"xml", xmlSeeds},
        {"tca", packedSeeds},
        {"zip", zipSeeds},
        {"png", pngSeeds},
        {"jpeg", jpegSeeds},
        {"timg", timgSeeds},
        {"jpga", jpgaSeeds},
        {"wav", wavSeeds},
        {"ogg", oggSeeds},
        {"profile", profileSeeds},
        {"dictionary", dictionarySeeds},
        {"font", fontSeeds},
        {"atlas", atlasSeeds},
        {"roads", roadsSeeds},
        {"objects", objectsSeeds},
        {"gameconfig", gameConfigSeeds},
        {"soundpack", soundPackSeeds},
        {"awards", awardsSeeds},
        {"particles", particleSeeds},
        {"levelconfig", levelConfigSeeds},
        {"logos", logosSeeds},
        {"scene", sceneSeeds},
        {"tutorial", tutorialSeeds},
    };
    for (const auto& [name, maker] : makers) {
        // target is a std::string, so this compares the characters and not the pointers. Case
        // counts, and the whole name must match.
        if (target == name) {
            return maker();
        }
    }
    // An unknown name gives an empty list and no error, so a misspelt target looks the same as one
    // without seeds.
    return {};
}

} // namespace fuzz
} // namespace tov
