/*
 * Runs the data generator and checks what it makes: the files themselves, their packed archive,
 * and what the engine's and the game's own loaders read from them. Tests of the finished data
 * share one sample, built on first use and never changed afterwards, while tests of a check build
 * a small data set with planted faults and compare the exact messages. Helpers read the sample
 * back into simple values such as name sets, ink columns, depth ranges and cell bits, which the
 * tests then compare. Several tests that loop over the sample end by counting what they visited,
 * so a filter that matches nothing fails instead of passing silently.
 */
#include "tools/datagen/DataSet.h"
#include "tools/datagen/Generator.h"
#include "tools/datagen/Packer.h"
#include "tools/datagen/Scenes.h"
#include "tools/datagen/Sounds.h"
#include "tools/datagen/Xml.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundPack.h"
#include "engine/io/Dictionary.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/io/XmlReader.h"
#include "engine/video/AtlasTextureCollection.h"
#include "engine/video/Font.h"
#include "engine/video/PngCodec.h"
#include "engine/video/SoftwareImage.h"
#include "game/shell/GameSecrets.h"
#include "tests/support/ArchiveSupport.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using datagen::CDataSet;
using datagen::SSampleData;
using tov::core::CRefHolder;

namespace {

// The sample data, generated once for the tests that only read it.
const SSampleData& sampleData() {
    // The lambda runs on the first call only, and the static pointer then keeps the sample until
    // the program ends. References and pointers into it may therefore be held for a whole test.
    // The sample is const, so a test that needs a changed or second data set has to build its own.
    static const std::unique_ptr<SSampleData> sample = [] {
        std::unique_ptr<SSampleData> made(new SSampleData());
        datagen::generateSampleData(*made);
        return made;
    }();
    return *sample;
}

// Returns the path-to-bytes map inside the shared sample, not a copy. Being a std::map, it is
// walked in path order, so failures come out in the same order on every run.
const std::map<std::string, std::string>& sampleFiles() {
    return sampleData().kit.data.files();
}

// The element names of an XML file, and whether the root's end tag was reached.
struct SXmlWalk {
    // The first element's name; stays empty when the text holds no element at all.
    std::string root;
    // Set only when an end tag brings the depth back to zero. A file cut off in the middle leaves
    // it false, and so does a root written as a single empty element, since that never raises the
    // depth.
    bool closed = false;
    int elements = 0;
};

// Follows the nesting with a counter instead of building a tree. For <a><b/><c></c></a> the depth
// goes 1 at a, stays 1 at b, 2 at c, 1 after c's end and 0 after a's end, which sets closed.
SXmlWalk walkXml(const std::string& bytes) {
    SXmlWalk walk;
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(bytes));
    int depth = 0;
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == tov::io::XML_NODE_ELEMENT) {
            if (walk.root.empty()) {
                walk.root = tov::core::CString(reader->getNodeName()).c_str();
            }
            ++walk.elements;
            // An empty element has no end tag to take the depth down again. Counting it would
            // leave the depth above zero at the root's end, and a whole file would look cut off.
            if (!reader->isEmptyElement()) {
                ++depth;
            }
        } else if (type == tov::io::XML_NODE_ELEMENT_END) {
            --depth;
            if (depth == 0) {
                walk.closed = true;
                // Reading stops at the root's end tag, so whatever follows the root is not looked
                // at here.
                break;
            }
        }
    }
    return walk;
}

TEST(GeneratedData, PassesItsSelfCheck) {
    const SSampleData& sample = sampleData();
    // The streamed message is evaluated only when the expectation fails, that is when there is at
    // least one problem, so problems[0] is not touched on an empty list.
    EXPECT_TRUE(sample.problems.empty())
        << sample.problems.size() << " problems, the first: " << sample.problems[0];
    for (const std::string& path : datagen::fixedPaths()) {
        EXPECT_TRUE(sample.kit.data.hasFile(path)) << path;
    }
}

TEST(GeneratedData, IsTheSameOnEveryRun) {
    SSampleData again;
    datagen::generateSampleData(again);
    // With equal counts, a walk over the first run's paths is enough: a file that only the second
    // run has would mean that one of these paths is absent there.
    ASSERT_EQ(again.kit.data.files().size(), sampleFiles().size());
    for (const auto& file : sampleFiles()) {
        // Compared with == inside EXPECT_TRUE, so a failure prints the path rather than the bytes
        // of two whole files, many of which are binary.
        EXPECT_TRUE(again.kit.data.file(file.first) == file.second) << file.first << " differs";
    }
    EXPECT_EQ(again.layout, sampleData().layout);
    EXPECT_EQ(again.scripts, sampleData().scripts);
}

// The self-check names what is missing: each case removes one thing from a small data set.
TEST(DataSetCheck, NamesWhatIsMissing) {
    struct Case {
        const char* name;
        // Whether fonts/a.png, which the font file refers to, is added to the data set.
        bool writeSheet;
        // Whether the key Hello, which the scene uses, gets a text.
        bool writeText;
        // Whether the required cue ButtonClick is among the packed ones.
        bool packCue;
        const char* expected; // empty: no problem
    };
    // The first row sets all three switches and is the control: it shows that the small data set
    // has no fault of its own. In the other rows one switch is off, so the single expected message
    // can come only from that gap.
    const Case cases[] = {
        {"complete", true, true, true, ""},
        {"a named file is not written", false, true, true,
         "fonts/a.tfnt names fonts/a.png, which is not written"},
        {"a used key has no text", true, false, true, "scenes/A.tscn uses the key Hello, which has no text"},
        {"a cue is not in the pack", true, true, false, "the sound pack lacks the cue ButtonClick"},
    };
    for (const Case& c : cases) {
        CDataSet data;
        data.addFile("fonts/a.tfnt", "font");
        // The reference is noted before the file it names is added. This order is fine because the
        // data set is judged as a whole in check, after everything is in.
        data.addReference("fonts/a.tfnt", "fonts/a.png");
        if (c.writeSheet) {
            data.addFile("fonts/a.png", "png");
        }
        data.addFile("scenes/A.tscn", "scene");
        data.addReference("scenes/A.tscn", "gfx/menu/frame");
        // The scene refers to gfx/menu/frame, which is a frame of an atlas and not a file. Without
        // this line the complete case would not come out free of problems.
        data.addFrame("atlasCollection/x.xml", "gfx/menu/frame");
        data.useKey("scenes/A.tscn", "Hello");
        if (c.writeText) {
            data.addText("Hello", "Hi");
        }
        std::set<std::string> packed;
        if (c.packCue) {
            packed.insert("ButtonClick");
        }
        // ButtonClick is asked for in the second argument and present in the third only if packCue
        // is set; the difference between the two is what the last case expects to be named.
        const std::vector<std::string> problems = data.check({"scenes/A.tscn"}, {"ButtonClick"}, packed);
        if (c.expected[0] == 0) {
            EXPECT_TRUE(problems.empty()) << c.name;
        } else {
            // Fatal, because the next line reads problems[0]. It also pins the count: a second
            // message for the same gap would fail the case.
            ASSERT_EQ(problems.size(), 1u) << c.name;
            EXPECT_EQ(problems[0], c.expected) << c.name;
        }
    }
}

// A scene's nodes and states are noted by their paths as the scene is written; a looked-up path
// the scene lacks is named.
TEST(DataSetCheck, NamesANodeOrStateTheSceneLacks) {
    CDataSet data;
    datagen::CLayout layout;
    datagen::SSceneNode root("GLoadingLevelScene", "");
    // A state's path is its node's path, an @ and the state's name. The root has an empty name, so
    // its state is looked up as @NavTo with nothing before the @.
    root.state("NavTo");
    datagen::SSceneNode panel("BaseNode", "active_panel");
    panel.state("open").add(datagen::SSceneNode("ButtonNode", "farm_build"));
    root.add(panel);
    // Writing the scene is also what records its paths in data, so it has to come before
    // checkLookups, which has nothing else to compare the looked-up paths with.
    datagen::writeScene(data, layout, "levels/I.tscn", root);
    // Of the seven lookups the first four exist. The last one, farm_build, names a node that is in
    // the scene but under active_panel: a path counts from the root, so the bare name is reported
    // as lacking.
    const std::vector<std::string> problems =
        data.checkLookups({{"levels/I.tscn",
                            {"@NavTo", "active_panel", "active_panel@open", "active_panel/farm_build",
                             "active_panel@close", "active_panel/mill_build", "farm_build"}}});
    // The expected list stands in its own parentheses because the preprocessor would otherwise
    // take the commas between its strings for separators of the macro's arguments.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "levels/I.tscn lacks active_panel@close, which the game looks up",
                            "levels/I.tscn lacks active_panel/mill_build, which the game looks up",
                            "levels/I.tscn lacks farm_build, which the game looks up"}));
}

// A pressed control under a node that passes no pointer event on is a fault; a pressed plain node
// (its scene hit-tests it) and a control under controls are not.
TEST(DataSetCheck, NamesAPressedControlThePointerCannotReach) {
    CDataSet data;
    datagen::CLayout layout;
    datagen::SSceneNode root("GLoadingLevelScene", "");
    datagen::SSceneNode plain("BaseNode", "plain");
    // The one fault of this scene: a ButtonNode relies on its parents to pass pointer events down,
    // and its parent here is a BaseNode.
    plain.add(datagen::SSceneNode("ButtonNode", "cut_off").pressable());
    // Pressed as well and under the same parent as cut_off, but a BaseNode itself, so it must not
    // be reported.
    plain.add(datagen::SSceneNode("BaseNode", "slot").pressable());
    root.add(plain);
    datagen::SSceneNode panel("ControlNode", "panel");
    // The counterpart of cut_off: the same kind of button, under a ControlNode that passes the
    // events on.
    panel.add(datagen::SSceneNode("ButtonNode", "reached").pressable());
    root.add(panel);
    datagen::writeScene(data, layout, "levels/I.tscn", root);
    // The three empty lists ask for nothing else, so the only message left is the one that
    // writeScene's record of the nodes gives rise to.
    EXPECT_EQ(data.check({}, {}, {}),
              std::vector<std::string>{
                  "levels/I.tscn: plain/cut_off is pressed, yet plain above it takes no pointer events"});
}

TEST(GeneratedData, ReadsBackByteForByteFromThePackedArchive) {
    // Declared before the file system, hence destroyed after it: the folder with the archive
    // outlives the object that has the archive mounted.
    tov::test::CTempFolder folder;
    tov::test::writeDiskFile(folder.file("data.tca"),
                             datagen::packArchive(sampleFiles(), game::kDefaultArchivePassword));
    CRefHolder<tov::io::CVirtualFileSystem> fileSystem(new tov::io::CVirtualFileSystem(nullptr));
    // A plain pointer that is used only while fileSystem is alive; the null check below is what
    // tells a failed mount from a good one.
    tov::io::IVirtualFilesReader* archive =
        fileSystem->mountArchive(tov::test::widePath(folder.file("data.tca")), game::kDefaultArchivePassword);
    ASSERT_NE(archive, nullptr);
    // Equal counts rule out surplus entries in the archive, which the loop below could not notice
    // because it asks only for the paths of the sample.
    EXPECT_EQ(archive->getFileCount(), sampleFiles().size());
    for (const auto& file : sampleFiles()) {
        // Opened through the file system and not through the archive's reader, so the path lookup
        // across mounts is tested along with unpacking and unmasking.
        CRefHolder<tov::io::IInputFile> opened(fileSystem->openFile(tov::test::widePath(file.first)));
        ASSERT_TRUE(opened) << file.first;
        EXPECT_TRUE(tov::test::fileBytes(opened.get()) == file.second) << file.first << " differs";
    }
}

TEST(Packer, StoresTheDirectoryInNameOrderAndMasksWithThePassword) {
    // Listed out of order on purpose of the order check below; the map sorts them by name. The
    // third file's bytes start with a zero, so its length is given explicitly: without the 3 the
    // string would end before its first byte and be empty.
    const std::map<std::string, std::string> files = {
        {"b/second.txt", "two"}, {"a.txt", "one"}, {"c/d/third.bin", std::string("\0\1\2", 3)}};
    struct Case {
        const char* name;
        std::string password;
    };
    // The same files go through both ways, so the rows differ in nothing but the masking.
    const Case cases[] = {{"no password", ""}, {"the default password", game::kDefaultArchivePassword}};
    for (const Case& c : cases) {
        const std::string archive = datagen::packArchive(files, c.password);
        // The four signature bytes are compared in the clear for both passwords, which means that
        // the mask must leave them alone. The length 4 is needed to include the closing zero byte.
        ASSERT_EQ(archive.compare(0, 4, std::string("TCA\0", 4)), 0) << c.name;
        // Opened with the password it was packed with. An empty one must work too and then stands
        // for an archive that is not masked.
        CRefHolder<tov::io::IVirtualFilesReader> reader(
            tov::test::packedReaderOf(archive, c.password.c_str()));
        ASSERT_EQ(reader->getFileCount(), files.size()) << c.name;
        for (const auto& file : files) {
            EXPECT_EQ(tov::test::readArchiveFile(reader.get(), tov::test::widePath(file.first)), file.second)
                << c.name;
        }
        // The stored bytes after the header are masked: no plain name shows in them.
        EXPECT_EQ(archive.find("second.txt") == std::string::npos, !c.password.empty()) << c.name;
    }
    // Unmasked, the directory after the data lists the names in order.
    const std::string plain = datagen::packArchive(files, "");
    // The file contents hold none of these names, so a name's first occurrence is its place in the
    // directory. This works only on the archive packed without a password, where names can be read
    // as they are.
    EXPECT_LT(plain.find("a.txt"), plain.find("b/second.txt"));
    EXPECT_LT(plain.find("b/second.txt"), plain.find("c/d/third.bin"));
}

TEST(GeneratedData, EveryXmlFileIsWholeAndItsRootCloses) {
    // Maps a part of a path to the name its root element must have. The match is case-sensitive,
    // which keeps config.xml from also matching scenes/ObjectsConfig.xml. An XML file that matches
    // no entry is passed over, so a new kind of file needs an entry here to be checked.
    const std::map<std::string, std::string> roots = {{".tscn", "SceneNode"},
                                                      {".tfnt", "Font"},
                                                      {"atlasCollection/", "AtlasTextureCollection"},
                                                      {"strings.xml", "Dictionary"},
                                                      {"SoundPack.xml", "SoundPack"},
                                                      {"roads.xml", "LevelPaths"},
                                                      {"config.xml", "LevelPaths"},
                                                      {"tutorial.xml", "Tutorial"},
                                                      {"ObjectsConfig.xml", "GameConfiguration"},
                                                      {"GameConfiguration.xml", "Level"},
                                                      {"AwardsConfig.xml", "AwardConfiguration"},
                                                      {"Logos.xml", "Logos"},
                                                      {"images/cartoon/", "Logos"}};
    int checked = 0;
    for (const auto& file : sampleFiles()) {
        const std::string& path = file.first;
        // For levels/1/roads.xml this gives xml. A path without a dot gives npos + 1, which wraps
        // to 0, so the whole path is taken as the extension.
        const std::string extension = path.substr(path.rfind('.') + 1);
        if (extension != "xml" && extension != "tscn" && extension != "tfnt") {
            continue;
        }
        for (const auto& root : roots) {
            if (file.first.find(root.first) == std::string::npos) {
                continue;
            }
            ASSERT_EQ(file.second.compare(0, 3, "\xEF\xBB\xBF"), 0) << file.first << ": UTF-8 with its mark";
            const SXmlWalk walk = walkXml(file.second);
            EXPECT_EQ(walk.root, root.second) << file.first;
            EXPECT_TRUE(walk.closed) << file.first;
            ++checked;
            // The first matching entry decides, so a file is checked and counted once even if a
            // second entry would match it too.
            break;
        }
    }
    // A lower bound and not an exact count, so files may be added freely, while a path or
    // extension change that empties the loop is still noticed.
    EXPECT_GT(checked, 40);
}

// A picture scaled by a negative factor turns its back to the renderer, whose back-face culling
// drops it: a unit walking left would vanish. Mirrors go through a sprite's FlipX or FlipY.
TEST(GeneratedData, NoSceneMirrorsAPictureByANegativeScale) {
    int scales = 0;
    for (const auto& file : sampleFiles()) {
        // The length is tested first because size() - 5 would wrap round for a shorter path, and
        // compare throws when its start lies past the end.
        if (file.first.size() < 5 || file.first.compare(file.first.size() - 5, 5, ".tscn") != 0) {
            continue;
        }
        const std::string& text = file.second;
        // Searched as plain text, so it relies on how the generator writes a property: Name first,
        // one space, then Value. If the writer changed that form, nothing would be found and the
        // count at the end would fail.
        const std::string marker = "Name=\"Scale\" Value=\"";
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
            const size_t from = at + marker.size();
            // Takes the text up to the closing quote. From Name="Scale" Value="2;2;1" it cuts
            // 2;2;1, and a minus sign in any of the three components is then a failure.
            const std::string value = text.substr(from, text.find('"', from) - from);
            ++scales;
            EXPECT_EQ(value.find('-'), std::string::npos) << file.first << ": Scale " << value;
        }
    }
    EXPECT_GT(scales, 0);
}

TEST(GeneratedData, FontsAtlasesPackAndTextsLoadThroughTheEngine) {
    // Every file goes in before the first request, because loading one file leads to others: a
    // font, for example, needs the picture of its sheet.
    tov::test::SLoaderWorld world;
    for (const auto& file : sampleFiles()) {
        world.addFile(tov::test::widePath(file.first).c_str(), file.second);
    }
    for (const char* path : {u8"fonts/font_dark.tfnt", u8"fonts/book_bold.tfnt", u8"fonts/book_regular.tfnt",
                             u8"fonts/book_white.tfnt"}) {
        CRefHolder<tov::content::IContentObject> content(
            world.request(tov::content::CONTENT_TYPE_FONT, tov::test::widePath(path).c_str()));
        // The cast gives null both for a failed load and for an object of another type, so the one
        // assertion below covers the two cases.
        auto* font = dynamic_cast<tov::video::CFont*>(content.get());
        ASSERT_NE(font, nullptr) << path;
        // 'A' is 65, so its index must be 33: the printable ASCII glyphs start with the space at
        // index 0 and follow in code order.
        EXPECT_EQ(font->getGlyphIndex('A'), 'A' - 32) << path;
        // The letters keyboard layouts type beyond ASCII, each with a glyph of its own.
        for (const char16_t letter :
             std::u16string(u"\u00f6\u00df\u00c4\u0416\u0436\u0401\u0451\u0142\u0159\u0131\u20ac")) {
            EXPECT_TRUE(font->hasGlyph(letter)) << path << " U+" << std::hex << static_cast<int>(letter);
        }
        EXPECT_GT(font->getGlyphs().size(), 400u) << path;
        EXPECT_GT(font->getLineHeight(), 10.0f) << path;
    }
    for (const auto& atlas : sampleData().kit.atlases) {
        // Kept in a string of its own, so the pointer handed to the request stays valid after the
        // temporary wide path is gone.
        const std::u16string path = tov::test::widePath(atlas.second.collectionPath()).c_str();
        CRefHolder<tov::content::IContentObject> content(
            world.request(tov::content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION, path.c_str()));
        auto* collection = dynamic_cast<tov::scene::CAtlasTextureCollection*>(content.get());
        ASSERT_NE(collection, nullptr) << atlas.first;
        // A collection can load and still hold nothing, so its being there is not enough.
        EXPECT_FALSE(collection->getAtlasTextures().empty()) << atlas.first;
    }
    CRefHolder<tov::content::IContentObject> pack(
        world.request(tov::content::CONTENT_TYPE_SOUND_PACK, u"sounds/SoundPack.xml"));
    auto* soundPack = dynamic_cast<tov::audio::CSoundPack*>(pack.get());
    ASSERT_NE(soundPack, nullptr);
    // Collected into a set of copied names first, so that the required cues can be looked up in
    // any order. The test asks only for the required ones; the pack may hold more.
    std::set<std::string> cues;
    for (tov::audio::CSoundCue* cue : soundPack->getCues()) {
        cues.insert(cue->getName().getString().c_str());
    }
    for (const std::string& cue : datagen::requiredCueNames()) {
        EXPECT_EQ(cues.count(cue), 1u) << cue;
    }
    // A dictionary of this test's own, so the strings loaded here do not stay behind in the one
    // that the engine services share.
    CRefHolder<tov::CDictionary> dictionary(new tov::CDictionary());
    CRefHolder<tov::io::CXmlReader> reader(
        tov::test::readerOf(sampleData().kit.data.file("strings/strings.xml")));
    ASSERT_TRUE(dictionary->load(reader.get()));
    for (const std::string& key : sampleData().kit.data.usedKeys()) {
        const tov::core::CStringW text = dictionary->getText(tov::core::CString(key.c_str()));
        // Text of the form %key% is taken as the sign of a key without a text. For the key Hello
        // the test fails if the dictionary answers %Hello%.
        EXPECT_NE(text, tov::core::CStringW(tov::test::widePath("%" + key + "%"))) << key;
    }
}

// The layout's probes of a backdrop name the mean colour the screen's picture has there, and its
// controls lie on the design screen.
TEST(GeneratedData, LayoutProbesMatchThePicturesAndControlsLieOnTheScreen) {
    // Pairs a screen with the picture that fills it. The probe's coordinates are used on the
    // picture directly, so a picture belongs here only if it is drawn unscaled from the screen's
    // top left corner.
    const std::map<std::string, std::string> backdrops = {
        {"scenes/MainMenuScene.tscn", "images/main menu/bg.png"},
        {"scenes/MapScene.tscn", "images/map scene/map.png"},
        {"scenes/AchivmentsScene.tscn", "images/achievements/bg.png"},
        {"levels/1/Scene.tscn", "levels/1/ground.png"}};
    int probes = 0;
    for (const auto& screen : sampleData().kit.layout.screens()) {
        for (const auto& control : screen.controls) {
            EXPECT_GE(control.x, 0) << screen.file << " " << control.path;
            EXPECT_GE(control.y, 0) << screen.file << " " << control.path;
            // x + w is the first column after the control, so a control that ends exactly at the
            // design's edge is still on the screen.
            EXPECT_LE(control.x + control.w, datagen::kDesignWidth) << screen.file << " " << control.path;
            EXPECT_LE(control.y + control.h, datagen::kDesignHeight) << screen.file << " " << control.path;
        }
        // The control bounds above are checked for every screen, the probes only for the screens
        // with an entry in backdrops.
        const auto backdrop = backdrops.find(screen.file);
        if (backdrop == backdrops.end()) {
            continue;
        }
        CRefHolder<tov::io::CMemoryFile> file(
            tov::test::memoryFileOf(sampleData().kit.data.file(backdrop->second)));
        CRefHolder<tov::video::CSoftwareImage> image(
            tov::video::decodePngImage(file.get(), tov::content::CCreationParams()));
        ASSERT_TRUE(image) << backdrop->second;
        for (const auto& probe : screen.probes) {
            // The others probe pictures drawn over the backdrop.
            if (probe.name != "backdrop" && probe.name != "ground" && probe.name != "road") {
                continue;
            }
            // Sums of the three colour channels over the probe's area. At 255 a pixel, 32 bits are
            // enough for more than 16 million pixels.
            uint32_t sums[3] = {0, 0, 0};
            for (int y = probe.y; y < probe.y + probe.h; ++y) {
                for (int x = probe.x; x < probe.x + probe.w; ++x) {
                    const uint32_t pixel = image->getPixel(x, y).color;
                    for (int channel = 0; channel < 3; ++channel) {
                        // The shift is 16, 8 and 0 for the three rounds: a pixel whose low 24 bits
                        // are 0xFF8040 adds 255, 128 and 64. The top byte, its alpha, is left out.
                        sums[channel] += (pixel >> (16 - 8 * channel)) & 0xFF;
                    }
                }
            }
            const uint32_t count = static_cast<uint32_t>(probe.w * probe.h);
            // Whole-number division drops the fraction, and the comparison is exact, so the
            // generator has to round a probe's mean down as well. The probe's area must not be
            // empty, since it is the divisor.
            const uint32_t mean = datagen::rgb(sums[0] / count, sums[1] / count, sums[2] / count);
            EXPECT_EQ(mean, probe.color) << screen.file << " " << probe.name;
            ++probes;
        }
    }
    // An exact count over the four screens: a probe that is renamed, added or dropped has to be
    // followed up here, or it would leave the check unnoticed.
    EXPECT_EQ(probes, 5);
}

// The leftmost and the rightmost column of a width x height picture where isInk(x, y) holds;
// right is -1 when no pixel is ink.
template <class F> std::pair<int, int> inkColumns(int width, int height, F isInk) {
    // Both ends start outside the picture so that the first ink pixel sets them. Ink in columns 4
    // and 7 of a picture 10 wide gives {4, 7}; a picture without ink gives {10, -1}.
    int left = width;
    int right = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (isInk(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

// Counts only pixels of exactly this colour, so a shade of it that comes from blending is not ink.
// With three arguments the call inside picks the template above, not this overload.
std::pair<int, int> inkColumns(const datagen::CCanvas& picture, uint32_t ink) {
    return inkColumns(picture.width(), picture.height(),
                      [&](int x, int y) { return picture.pixel(x, y) == ink; });
}

// Every button's face shows its whole label inside its border: no label runs off the picture.
TEST(GeneratedData, ButtonLabelsLieInsideTheirFaces) {
    int faces = 0;
    for (const auto& atlas : sampleData().kit.atlases) {
        for (const std::string& name : atlas.second.pictureNames()) {
            // rfind from position 0 can match only at the very start, so this tests for the prefix
            // without searching the rest of the name.
            if (name.rfind("button_", 0) != 0) {
                continue;
            }
            const datagen::CCanvas& face = *atlas.second.picture(name);
            const std::pair<int, int> label = inkColumns(face, datagen::kButtonLabelColor);
            // Must come before the two limits: a face without a label gives {width, -1}, which
            // would satisfy both of them.
            ASSERT_GE(label.second, 0) << name << ": no label";
            // The border is 3 pixels wide; the face is 2 narrower than the picture.
            EXPECT_GT(label.first, 3) << name;
            // On a picture 200 wide the face takes columns 0 to 197 and its right border 195 to
            // 197, so the last label column may be 194 at most. On the left the border is 0 to 2,
            // and column 3 has to stay free too.
            EXPECT_LT(label.second, face.width() - 2 - 3) << name;
            ++faces;
        }
    }
    EXPECT_GT(faces, 40);
}

// The titles drawn into pictures lie whole inside them, clear of their borders: the panels' title
// bars (at 24, 52 narrower than the panel, a 3-pixel border), the main menu's banner (a 6-pixel
// border and round ends) and the intro's title, which has no border but keeps 20 pixels of air.
TEST(GeneratedData, TitlesLieInsideTheirPictures) {
    // One title with the columns its ink may take, so that pictures with different borders go
    // through the same two comparisons.
    struct Case {
        std::string picture;
        // Used in the failure message only, where it shows how much room the title had.
        int width;
        std::pair<int, int> ink;
        int left;  // the first column ink may take
        int right; // the last column ink may take
    };
    std::vector<Case> cases;
    const datagen::CAtlas& menu = sampleData().kit.atlases.at("MainMenu");
    for (const std::string& name : menu.pictureNames()) {
        const datagen::CCanvas& picture = *menu.picture(name);
        const std::pair<int, int> ink = inkColumns(picture, datagen::kTitleLabelColor);
        // The bar starts at 24 and is 52 narrower than the panel. In a panel 400 wide it takes
        // columns 24 to 371; less 3 for the border at both ends, ink may lie from 27 to 368, and
        // 400 - 28 - 3 - 1 is that 368.
        if (name.rfind("panel_", 0) == 0 || name == "results_panel") {
            cases.push_back({name, picture.width(), ink, 24 + 3, picture.width() - 28 - 3 - 1});
        } else if (name == "title_banner") {
            // 6 for the border and 8 more for the rounding, at both ends: in a banner 400 wide the
            // title may take columns 14 to 385.
            cases.push_back({name, picture.width(), ink, 6 + 8, picture.width() - 6 - 8 - 1});
        }
    }
    // This title is a file of its own and not a picture in an atlas, so it has to be decoded from
    // its PNG bytes before it can be measured.
    const char* const kIntroTitle = "images/loading scene/title.png";
    CRefHolder<tov::io::CMemoryFile> file(tov::test::memoryFileOf(sampleData().kit.data.file(kIntroTitle)));
    CRefHolder<tov::video::CSoftwareImage> title(
        tov::video::decodePngImage(file.get(), tov::content::CCreationParams()));
    ASSERT_TRUE(title);
    const int titleWidth = static_cast<int>(title->getSize().width);
    // Ink is any pixel whose alpha, the top byte, is not zero, where the atlas pictures are
    // searched for the title's exact colour. This picture has nothing behind its letters, so its
    // faint edge pixels count as part of the title as well.
    cases.push_back({kIntroTitle, titleWidth,
                     inkColumns(titleWidth, static_cast<int>(title->getSize().height),
                                [&](int x, int y) { return (title->getPixel(x, y).color >> 24) != 0; }),
                     20, titleWidth - 20 - 1});
    EXPECT_GT(cases.size(), 10u);
    for (const Case& c : cases) {
        // Without ink the columns would be {width, -1}, which passes both limits below, so a
        // missing title has to be caught here.
        ASSERT_GE(c.ink.second, 0) << c.picture << ": no title";
        EXPECT_GE(c.ink.first, c.left) << c.picture << " " << c.width << " wide";
        EXPECT_LE(c.ink.second, c.right) << c.picture << " " << c.width << " wide";
    }
}

// A 1024 x 768 window shows the middle of the design: the map's levels and buttons lie there.
TEST(GeneratedData, TheMapsControlsLieInTheMiddleThatAFourByThreeWindowShows) {
    int controls = 0;
    for (const auto& screen : sampleData().kit.layout.screens()) {
        if (screen.file != "scenes/MapScene.tscn") {
            continue;
        }
        for (const auto& control : screen.controls) {
            EXPECT_GE(control.x, datagen::kSafeLeft) << control.path;
            // x + w is one past the control's last column, so a control may end exactly at
            // kSafeRight.
            EXPECT_LE(control.x + control.w, datagen::kSafeRight) << control.path;
            ++controls;
        }
    }
    // The 45 levels and the map's 3 buttons. The exact number also proves that the map's screen
    // was found in the layout; under another file name the loop would check nothing.
    EXPECT_EQ(controls, 45 + 3);
}

TEST(GeneratedData, MainMenuHasTheButtonsOfTheGameAndNoResume) {
    // Points into the shared sample's layout, which outlives the test.
    const datagen::CLayout::SScreen* menu = nullptr;
    for (const auto& screen : sampleData().kit.layout.screens()) {
        if (screen.file == "scenes/MainMenuScene.tscn") {
            menu = &screen;
        }
    }
    ASSERT_NE(menu, nullptr);
    std::set<std::string> controls;
    for (const auto& control : menu->controls) {
        controls.insert(control.path);
    }
    for (const char* name : {"Scene/GameButton", "Scene/OptionsButton", "Scene/AuthorsButton",
                             "Scene/QuitButton", "Scene/ChangeLoginButton", "Scene/sunduk", "Scene/tree"}) {
        EXPECT_EQ(controls.count(name), 1u) << name;
    }
    // The layout covers the controls it lists; the search of the scene's raw text below also finds
    // the name on a node or property that is no control.
    EXPECT_EQ(controls.count("Scene/ResumeButton"), 0u);
    EXPECT_EQ(sampleData().kit.data.file("scenes/MainMenuScene.tscn").find("ResumeButton"),
              std::string::npos);
}

} // namespace

namespace {

// Every "Name" value of the file's nodes and states.
std::set<std::string> namesIn(const std::string& bytes) {
    // Names are collected without their place in the tree and without telling nodes from states. A
    // name that occurs several times in a file is kept once.
    std::set<std::string> names;
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(bytes));
    while (reader->read()) {
        if (reader->getNodeType() != tov::io::XML_NODE_ELEMENT) {
            continue;
        }
        const tov::core::CString element(reader->getNodeName());
        const tov::core::CString name(reader->getAttributeValue(u"Name"));
        // The two kinds carry their names differently. A state has it in its own attribute, as in
        // <State Name="open">, while a node has it in a property, as in <string Name="Name"
        // Value="OkButton">, where Name names the property and Value holds the name.
        if (element == "State") {
            names.insert(name.c_str());
        } else if (element == "string" && name == "Name") {
            names.insert(tov::core::CString(reader->getAttributeValue(u"Value")).c_str());
        }
    }
    return names;
}

TEST(GeneratedData, ScenesHoldTheNodesAndStatesTheGameLooksUp) {
    struct Case {
        const char* file;
        // Node and state names mixed, as namesIn returns them. A name passes wherever in the file
        // it stands; the place of a node under its parents is a matter for checkLookups.
        std::vector<const char*> names;
    };
    // The names are the spelling the scenes must keep, odd ones such as AchivmentsButton and
    // AchivementsButton included: a corrected spelling in a scene alone would no longer match the
    // lookup.
    const Case cases[] = {
        {"scenes/LogosScene.tscn", {"Scene", "Logo1", "Logo2", "Swap", "Swap0"}},
        {"scenes/IntroScene.tscn",
         {"Scene", "Bg", "Logo", "ProgressBg", "ProgressEmpty", "Progress", "ProgressBg1", "ProgressEmpty1",
          "Progress1", "podlojka", "level", "text", "NavTo", "NavFrom"}},
        {"scenes/MainMenuScene.tscn",
         {"Scene", "WelcomeText", "OptionsButton", "AuthorsButton", "QuitButton", "GameButton",
          "ChangeLoginButton", "sunduk", "tree", "bg", "open", "close", "bottom", "up", "shaman", "work",
          "navTo", "navFrom"}},
        {"scenes/MapScene.tscn",
         {"Scene", "bubble", "text", "arrow", "arrow_tutorial", "kontur", "1", "45", "AchivmentsButton",
          "BackButton", "PlayButton"}},
        {"scenes/SelectPlayerScene.tscn",
         {"Scene", "PlayersList", "OkButton", "NewPlayerButton", "DeletePlayerButton"}},
        {"scenes/SelectPlayerInputNameScene.tscn",
         {"Scene", "NameText", "OkButton", "EditNode", "CancelButton"}},
        {"scenes/DeletePlayerScene.tscn", {"Scene", "YesButton", "NoButton", "NoTransTo"}},
        {"scenes/OptionsScene.tscn",
         {"Scene", "MusicSlider", "SoundSlider", "FullscreenButton", "CursorButton", "TutorialButton",
          "BackButton"}},
        {"scenes/QuitScene.tscn", {"Scene", "YesButton", "NoButton"}},
        {"scenes/GoToMapScene.tscn", {"Scene", "MapButton", "NoButton"}},
        {"scenes/ReplayScene.tscn", {"Scene", "ReplayButton", "NoButton"}},
        {"scenes/GoToMainScene.tscn", {"Scene", "MainMenuButton", "NoButton"}},
        {"scenes/GameMenuScene.tscn",
         {"Scene", "ResumeButton", "OptionsButton", "RestartButton", "MainMenuButton", "AchivementsButton",
          "ExitButton"}},
        {"scenes/AuthorsScene.tscn", {"Scene", "OkButton", "NavBackToSlide"}},
        {"scenes/LoadingLevelScene.tscn", {"Scene", "ProgressEmpty", "Progress"}},
        {"scenes/CartoonScene.tscn",
         {"Scene", "Logo1", "Logo2", "list", "Text", "Text1", "SkipButton", "ContinueButton", "1_bg",
          "16_salut", "mouth", "comet", "navTo", "Scene1Scale", "Scene2Shake", "work1", "work2", "rotate",
          "finish"}},
        {"scenes/TemplateCollectionMenu.tscn",
         {"Map_flag_button", "Map_gold_button", "Map_silver_button", "Map_bronze_button", "OnOffBlueButton",
          "OnOffRedButton", "g", "Bg1", "SlidingArea", "Knob", "Element", "Button", "Image", "Text",
          "Cursor"}},
        {"levels/TemplateCollection.tscn",
         {"Map_flag_button", "Map_gold_button", "Map_silver_button", "Map_bronze_button", "OnOffBlueButton",
          "OnOffRedButton", "bird1", "bird2", "bird3", "aborigen", "home", "door", "workers",
          "building_place", "p1", "timing", "full"}},
        {"levels/TemplateWarrior.tscn",
         {"warrior", "warrior_sun", "warrior_rain", "warrior_wind", "warrior_lightning", "warrior_snow"}},
        {"levels/TemplateOgre.tscn", {"ogre"}},
        {"levels/1/Scene.tscn", {"Scene", "level_objects", "altars", "building", "0"}},
        {"scenes/DialogScene.tscn",
         {"Scene", "bubble_left", "bubble_right", "open", "Hero", "text", "pers_left", "pers_right",
          "SkipButton", "BackButton"}},
        {"scenes/LevelResultsScene.tscn",
         {"Scene",
          "LevelCompleteText",
          "Congrats",
          "TimeText",
          "ResourceText",
          "BuildingsText",
          "EnemiesText",
          "medal",
          "gold",
          "silver",
          "bronze",
          "work",
          "lenta",
          "Award",
          "achiv_medal",
          "1",
          "6",
          "img",
          "dic_tag",
          "bubble",
          "Name",
          "Text",
          "MainMenuButton",
          "RestartButton",
          "ContinueButton"}},
        {"levels/Interface.tscn",
         {"food_text",
          "wood_text",
          "gold_text",
          "star",
          "work",
          "active_panel",
          "open",
          "close",
          "farm_build",
          "farm_bubble",
          "close_farm",
          "mill_build",
          "sun_build",
          "gold",
          "wood",
          "food",
          "objects",
          "1",
          "6",
          "count",
          "count_text",
          "hg",
          "tmp",
          "bubble",
          "title_mid",
          "text",
          "simple_bubble",
          "focus_bubble",
          "inc_count_text",
          "res_img_left",
          "ppl",
          "del_bubble",
          "active_building",
          "arrow_top",
          "arrow_tutorial",
          "default",
          "tutorial_list",
          "img",
          "text_right",
          "text_top",
          "timing_freeze",
          "clock_freeze"}},
    };
    for (const Case& c : cases) {
        const std::set<std::string> names = namesIn(sampleData().kit.data.file(c.file));
        for (const char* name : c.names) {
            // A non-fatal check, so one run lists every name that a scene lacks.
            EXPECT_EQ(names.count(name), 1u) << c.file << " lacks " << name;
        }
    }
}

} // namespace

#include "game/level/GameConfiguration.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelObjectives.h"
#include "game/level/LevelTutorial.h"
#include "game/level/ObjectConfig.h"
#include "tests/support/LogCapture.h"

namespace {

// The loader is passed as a member pointer because the classes name theirs differently: load,
// loadRoads, loadConfig. T is deduced from both arguments, so the loader has to be declared in the
// object's own class; one inherited from a base would not compile. The result is the loader's own
// answer.
template <class T> bool readInto(T* object, bool (T::*load)(tov::io::IXmlReader*), const std::string& path) {
    // The reader and its bytes live for this call only, so a loader has to take what it needs
    // before it returns.
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(sampleData().kit.data.file(path)));
    return (object->*load)(reader.get());
}

// The level files read through the game's own readers, quietly, with what the levels promise.
TEST(GeneratedData, LevelFilesReadThroughTheGameReaders) {
    // Started before the first load, so that the search for ERR at the end covers what the readers
    // log about every file of this test.
    tov::test::CLogCapture log;
    CRefHolder<game::CObjectConfig> objects(new game::CObjectConfig());
    ASSERT_TRUE(readInto(objects.get(), &game::CObjectConfig::load, "scenes/ObjectsConfig.xml"));
    CRefHolder<game::GGameConfiguration> prices(new game::GGameConfiguration());
    ASSERT_TRUE(readInto(prices.get(), &game::GGameConfiguration::load, "scenes/GameConfiguration.xml"));

    // The build panel shows (gold, wood, food) of each kind's first vector: the same costs the
    // build stages charge.
    const game::ObjectDesc site = objects->findObject("building_place");
    // Ties a build stage to the price the panel shows for it. The two come from different files,
    // ObjectsConfig.xml and GameConfiguration.xml, so a cost changed in one has to be changed in
    // the other, or the player would be charged another sum than the one shown.
    const struct {
        const char* stage;
        tov::core::CVector3d price;
    } kBuilds[] = {{"farm_build", prices->farm1},           {"mill_build", prices->mill1},
                   {"mine_build", prices->mine1},           {"lumbercamp_build", prices->lumbercamp1},
                   {"sun_build", prices->sun_tower1},       {"lightning_build", prices->lightning_tower1},
                   {"wind_build", prices->wind_tower1}};
    for (const auto& build : kBuilds) {
        // Noted separately because a stage that is missing would otherwise skip the comparisons
        // and pass.
        bool found = false;
        for (const game::StageDesc& stage : site.stages) {
            if (stage.name == build.stage) {
                found = true;
                EXPECT_EQ(stage.cost.gold, build.price.x) << build.stage;
                EXPECT_EQ(stage.cost.wood, build.price.y) << build.stage;
                EXPECT_EQ(stage.cost.food, build.price.z) << build.stage;
                EXPECT_EQ(stage.workerCount, 1) << build.stage;
                EXPECT_EQ(stage.specificFunction, "end_construction") << build.stage;
            }
        }
        EXPECT_TRUE(found) << build.stage;
    }
    // Fatal, since stages[0] is read next.
    ASSERT_FALSE(site.stages.empty());
    // The position counts as well as the name: default has to be the first stage, and it is the
    // one that reacts to a press and needs nobody, while the build stages above take one worker.
    EXPECT_EQ(site.stages[0].name, "default");
    EXPECT_EQ(site.stages[0].specificFunction, "build_place_press");
    EXPECT_EQ(site.stages[0].workerCount + site.stages[0].warriorCount, 0);

    // Every level reads back as its plan describes it.
    for (const datagen::SLevelPlan& plan : datagen::campaignPlans()) {
        const std::string folder = "levels/" + std::to_string(plan.number) + "/";
        // A fresh graph for each level, filled from two files: the roads first, then the
        // configuration. Nothing of the level before can show up in these checks.
        CRefHolder<game::GGraphMov> graph(new game::GGraphMov());
        ASSERT_TRUE(readInto(graph.get(), &game::GGraphMov::loadRoads, folder + "roads.xml")) << folder;
        ASSERT_TRUE(readInto(graph.get(), &game::GGraphMov::loadConfig, folder + "config.xml")) << folder;
        ASSERT_EQ(graph->getPointCount(), plan.points.size()) << folder;
        for (uint32_t i = 0; i < graph->getPointCount(); ++i) {
            // The ids must be 0, 1, 2 and so on in the order of the points, so that an id can
            // serve as an index.
            EXPECT_EQ(graph->getPoint(static_cast<int32_t>(i))->getId(), static_cast<int32_t>(i)) << folder;
            EXPECT_EQ(graph->getPoint(static_cast<int32_t>(i))->getPosition().z, 1.0f) << folder;
        }
        size_t shown = 0;
        for (const datagen::SXmlElement& objective : plan.objectives) {
            // An objective is hidden only if its attribute Invisible is "1"; with another value,
            // or without the attribute, it is shown. Of four objectives with one marked so, three
            // must be in the shown list and one in the hidden.
            bool invisible = false;
            for (const auto& attribute : objective.attributes) {
                invisible = invisible || (attribute.first == "Invisible" && attribute.second == "1");
            }
            shown += invisible ? 0 : 1;
        }
        EXPECT_EQ(graph->getObjectives()->getShown().size(), shown) << folder;
        EXPECT_EQ(graph->getObjectives()->getHidden().size(), plan.objectives.size() - shown) << folder;
        EXPECT_EQ(graph->getEnemySpawns().size(), plan.spawns.size()) << folder;
        EXPECT_EQ(graph->getGoldTiming(), plan.goldMs) << folder;
        // A better medal has the shorter time. The plan is compared for gold only; silver and
        // bronze are held to the order.
        EXPECT_LT(graph->getGoldTiming(), graph->getSilverTiming()) << folder;
        EXPECT_LT(graph->getSilverTiming(), graph->getBronzeTiming()) << folder;
        EXPECT_EQ(tov::core::CString(graph->getStartDialog().Left).c_str(), plan.startDialog.left) << folder;
        EXPECT_EQ(tov::core::CString(graph->getEndDialog().Left).c_str(), plan.endDialog.left) << folder;
        EXPECT_EQ(graph->getStartFood(), plan.start.food) << folder;
        EXPECT_EQ(graph->getStartWood(), plan.start.wood) << folder;
        EXPECT_EQ(graph->getStartGold(), plan.start.gold) << folder;
        const game::SBuildButtons& buttons = graph->getBuildButtons();
        // Listed in the order of the plan's button array, because the loop compares by index. A
        // kind put in another place here would be compared with the wrong button.
        const bool offered[] = {buttons.farm, buttons.mill, buttons.mine, buttons.lumbercamp,
                                buttons.sun,  buttons.lightning, buttons.wind};
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(offered[i], plan.buttons[i]) << folder << " button " << i;
        }
        // The plan's seven buttons do not include snow, so it is checked apart: no level offers
        // it.
        EXPECT_FALSE(buttons.snow) << folder;
        for (const datagen::SPlacement& placement : plan.objects) {
            // An object placed in a level must be of a kind that ObjectsConfig.xml describes, with
            // at least one stage.
            EXPECT_FALSE(objects->findObject(tov::core::CString(placement.kind.c_str())).stages.empty())
                << folder << " " << placement.kind;
        }
        CRefHolder<game::CLevelTutorial> tutorial(new game::CLevelTutorial(nullptr));
        ASSERT_TRUE(readInto(tutorial.get(), &game::CLevelTutorial::load, folder + "tutorial.xml")) << folder;
        ASSERT_EQ(tutorial->getTasks().size(), plan.tutorial.size()) << folder;
        for (const auto& task : tutorial->getTasks()) {
            // A duration of -1 stands for a task with no end of its own.
            EXPECT_NE(task.duration, -1) << folder << ": the task ends by itself";
        }
    }
    // Stays last, after every load, and turns an error that a reader only logged while still
    // returning true into a failure.
    EXPECT_EQ(log.take().find("ERR"), std::string::npos);
}

} // namespace

namespace {

// The nearest and the farthest depth of a scene file's nodes: each node's Position adds its third
// component to its parent's.
std::pair<float, float> depthRange(const std::string& bytes) {
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(bytes));
    // The summed depth of each scene node that is open at this point, the innermost last.
    std::vector<float> stack;
    float nearest = 1e9f;
    float farthest = -1e9f;
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        if (type == tov::io::XML_NODE_ELEMENT && reader->getNodeName() == u"SceneNode" &&
            !reader->isEmptyElement()) {
            // A node starts with its parent's depth and keeps it if it has no Position. An empty
            // node is not pushed, since no end tag would come to pop it. A child copies this value
            // when it opens, so a node's Position has to stand before its children in the file.
            stack.push_back(stack.empty() ? 0.0f : stack.back());
        } else if (type == tov::io::XML_NODE_ELEMENT && !stack.empty() &&
                   tov::core::CString(reader->getAttributeValue(u"Name")) == "Position") {
            // The entry below the top is the parent; the root has none and counts from 0. With a
            // root at depth 10 and a child whose Position ends in -2, the child lies at 10 - 2 =
            // 8, and the range is {8, 10}.
            const float parent = stack.size() > 1 ? stack[stack.size() - 2] : 0.0f;
            stack.back() =
                parent +
                tov::core::CVector3d::fromString(tov::core::CStringW(reader->getAttributeValue(u"Value"))).z;
            // Only nodes with a Position enter the range. A file without one returns the two
            // starting values.
            nearest = std::min(nearest, stack.back());
            farthest = std::max(farthest, stack.back());
        } else if (type == tov::io::XML_NODE_ELEMENT_END && reader->getNodeName() == u"SceneNode" &&
                   !stack.empty()) {
            stack.pop_back();
        }
    }
    return {nearest, farthest};
}

// Depth sorts the whole tree, so a screen that opens over another must lie in front of it.
TEST(GeneratedData, OverlaysLieInFrontOfTheScreensTheyOpenOver) {
    // The screen in front comes first, the one behind it second. The pairs form chains: the
    // options lie over the game menu, that over the level's interface, and that over the level. A
    // scene moved in depth therefore has to fit its neighbours on both sides.
    const std::pair<const char*, const char*> kOver[] = {
        {"scenes/SelectPlayerScene.tscn", "scenes/MainMenuScene.tscn"},
        {"scenes/SelectPlayerInputNameScene.tscn", "scenes/SelectPlayerScene.tscn"},
        {"scenes/DeletePlayerScene.tscn", "scenes/SelectPlayerScene.tscn"},
        {"scenes/ProfileErrorScene.tscn", "scenes/SelectPlayerInputNameScene.tscn"},
        {"scenes/QuitScene.tscn", "scenes/MainMenuScene.tscn"},
        {"scenes/OptionsScene.tscn", "scenes/GameMenuScene.tscn"},
        {"scenes/ScreenErrorScene.tscn", "scenes/OptionsScene.tscn"},
        {"scenes/GameMenuScene.tscn", "levels/1/Scene.tscn"},
        {"levels/Interface.tscn", "levels/1/Scene.tscn"},
        {"scenes/GameMenuScene.tscn", "levels/Interface.tscn"},
        {"scenes/DialogScene.tscn", "levels/Interface.tscn"},
        {"scenes/LevelResultsScene.tscn", "levels/Interface.tscn"},
        {"scenes/GoToMapScene.tscn", "scenes/GameMenuScene.tscn"},
        {"scenes/ReplayScene.tscn", "scenes/GameMenuScene.tscn"},
        {"scenes/GoToMainScene.tscn", "scenes/GameMenuScene.tscn"},
        {"scenes/AchivmentsScene.tscn", "scenes/GameMenuScene.tscn"},
    };
    for (const auto& pair : kOver) {
        // A larger depth is in front. The front screen's smallest depth must exceed the largest
        // depth of the one behind: over a screen that reaches from 0 to 40, all of the overlay has
        // to lie above 40, and 40 itself is not enough.
        EXPECT_GT(depthRange(sampleData().kit.data.file(pair.first)).first,
                  depthRange(sampleData().kit.data.file(pair.second)).second)
            << pair.first << " over " << pair.second;
    }
}

} // namespace

#include "tools/datagen/Canvas.h"
#include "tools/datagen/Fonts.h"
#include "engine/gui/TextNode.h"
#include "engine/platform/EngineServices.h"

namespace {

// One glyph of a generated font as the game loads it: its character and which pixels of its
// rectangle on the sheet are in the font's colour (the outline and the blank are not).
struct SGlyphPicture {
    char32_t c = 0;
    int width = 0;
    int height = 0;
    // Row by row from the top, so the pixel (x, y) is at y * width + x.
    std::vector<bool> ink;
};

// Reads the font's sheet and its description from the sample and cuts out one picture per
// character element, in file order. The result is empty when the sheet cannot be decoded.
std::vector<SGlyphPicture> glyphPictures(const datagen::SFontStyle& style) {
    const std::string sheetPath = datagen::fontSheetPath(style);
    CRefHolder<tov::io::CMemoryFile> file(tov::test::memoryFileOf(sampleData().kit.data.file(sheetPath)));
    CRefHolder<tov::video::CSoftwareImage> sheet(
        tov::video::decodePngImage(file.get(), tov::content::CCreationParams()));
    std::vector<SGlyphPicture> glyphs;
    if (!sheet) {
        // Recorded this way because a fatal assertion can stand only in a function that returns
        // nothing. Callers that require more than 400 glyphs stop at the empty list.
        ADD_FAILURE() << sheetPath << " does not decode";
        return glyphs;
    }
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(sampleData().kit.data.file(style.path)));
    while (reader->read()) {
        if (reader->getNodeType() != tov::io::XML_NODE_ELEMENT || reader->getNodeName() != u"c") {
            continue;
        }
        SGlyphPicture glyph;
        // Takes one 16-bit unit, which is enough for characters up to U+FFFF.
        glyph.c = static_cast<char32_t>(reader->getAttributeValue(u"c").c_str()[0]);
        // Left, top, right and bottom on the sheet, with right and bottom one past the last pixel.
        // The text 10;20;18;32 gives a glyph 8 wide and 12 high.
        int rect[4] = {0, 0, 0, 0};
        std::istringstream in(tov::core::CString(reader->getAttributeValue(u"r")).c_str());
        std::string part;
        for (int& value : rect) {
            std::getline(in, part, ';');
            value = std::atoi(part.c_str());
        }
        glyph.width = rect[2] - rect[0];
        glyph.height = rect[3] - rect[1];
        for (int y = rect[1]; y < rect[3]; ++y) {
            for (int x = rect[0]; x < rect[2]; ++x) {
                // Compared with the font's exact colour, so outline and blank pixels both count as
                // no ink.
                glyph.ink.push_back(
                    sheet->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).color == style.color);
            }
        }
        glyphs.push_back(glyph);
    }
    return glyphs;
}

// Makes a character readable in a failure message: the space as a word, other ASCII as itself, the
// rest as a code such as U+0416 for 0x416, so the output does not depend on the terminal's font.
std::string shown(char32_t c) {
    if (c == ' ') {
        return "space";
    }
    char hex[16];
    std::snprintf(hex, sizeof(hex), "U+%04X", static_cast<unsigned>(c));
    return c < 127 ? std::string(1, static_cast<char>(c)) : std::string(hex);
}

// The design of a character: the rows of the glyph table; false for one the table lacks.
bool designOf(char32_t c, uint8_t rows[datagen::kGlyphHeight]) {
    // Two sources: the ASCII characters have a table that gives a pointer, or null for a character
    // it lacks; the others are written into rows by a function. When a character below 127 is not
    // in the table, rows is left as it was, so it may be read only after true.
    if (c < 127) {
        const uint8_t* ascii = datagen::glyphRows(static_cast<char>(c));
        if (ascii != nullptr) {
            std::copy(ascii, ascii + datagen::kGlyphHeight, rows);
        }
        return ascii != nullptr;
    }
    return datagen::extraGlyphRows(c, rows);
}

// Which cells of the glyph's picture are ink at their centres, one bit a cell in reading order.
uint64_t inkCells(const SGlyphPicture& glyph, const datagen::SFontStyle& style) {
    // An outline that is not fully transparent, judged by its alpha in the top byte, adds a pixel
    // on every side, which moves the first cell in by one.
    const int inset = (style.outline >> 24) != 0 ? 1 : 0;
    uint64_t cells = 0;
    for (int row = 0; row < datagen::kGlyphHeight; ++row) {
        for (int column = 0; column < datagen::kGlyphWidth; ++column) {
            // The middle of the cell's square of scale x scale pixels. With an inset of 1 and a
            // scale of 3, column 2 starts at 7 and is sampled at 8. Sampling at the middle leaves
            // out what a bold stroke adds at a cell's edge.
            const int x = inset + column * style.scale + style.scale / 2;
            const int y = inset + row * style.scale + style.scale / 2;
            // The bits shift up as cells come in, so the top left cell ends as the highest bit
            // used and the bottom right one as bit 0. A glyph may have 64 cells at most, or its
            // first rows would be pushed out.
            cells = (cells << 1) | (glyph.ink[static_cast<size_t>(y * glyph.width + x)] ? 1u : 0u);
        }
    }
    return cells;
}

// Packs the table's rows in the same order as inkCells, so the two values can be compared bit by
// bit. A row's rightmost column is its lowest bit: a row ending in binary 110 has its last column
// blank. A row must not have bits above kGlyphWidth, as they would fall into the row before it.
uint64_t designCells(const uint8_t rows[datagen::kGlyphHeight]) {
    uint64_t cells = 0;
    for (int row = 0; row < datagen::kGlyphHeight; ++row) {
        cells = (cells << datagen::kGlyphWidth) | rows[row];
    }
    return cells;
}

// Counts the bits in which the two differ. bits & (bits - 1) clears the lowest set bit, so the
// loop runs once per difference: 1100 and 1010 differ in 0110, which takes two rounds.
int differingCells(uint64_t a, uint64_t b) {
    int count = 0;
    for (uint64_t bits = a ^ b; bits != 0; bits &= bits - 1) {
        ++count;
    }
    return count;
}

// Each glyph of each font shows its design: the centre of every cell of the glyph table is ink
// exactly where the table sets it, so bold strokes never close a gap (m, w, W, Ж, Ш) and
// descenders reach below the baseline (g, p, q, y).
TEST(GeneratedFonts, EachGlyphShowsItsDesignCellByCell) {
    for (const datagen::SFontStyle& style : datagen::kFonts) {
        const std::vector<SGlyphPicture> glyphs = glyphPictures(style);
        ASSERT_GT(glyphs.size(), 400u) << style.path;
        for (const SGlyphPicture& glyph : glyphs) {
            uint8_t rows[datagen::kGlyphHeight];
            // Fatal because rows holds nothing usable when the character has no design.
            ASSERT_TRUE(designOf(glyph.c, rows)) << style.path << " " << shown(glyph.c);
            // A bit is left where the picture and the table disagree, whether ink is missing or
            // there is too much of it; counting it against 0 gives the number of wrong cells.
            const uint64_t wrong = inkCells(glyph, style) ^ designCells(rows);
            EXPECT_EQ(wrong, 0u) << style.path << " " << shown(glyph.c) << ": " << differingCells(wrong, 0)
                                 << " cells differ from the design";
        }
    }
}

// Characters that look alike in every typeface: the Cyrillic letters drawn as their Latin twins,
// the capital eth and the capital D with stroke, kra and the Cyrillic small ka, the space and the
// no-break space.
bool twins(char32_t a, char32_t b) {
    // Built once, on the first call, since the pair test below asks for it a great many times.
    static const std::vector<std::pair<char32_t, char32_t>> kTwins = [] {
        std::vector<std::pair<char32_t, char32_t>> pairs = {
            {0xD0, 0x110}, {' ', 0xA0}, {0x138, 0x43A}, {'-', 0xAD}, {0x2013, 0x2014}, {'\'', 0x2019}};
        // Latin letters and their Cyrillic look-alikes, with their marks.
        const char32_t kLatin[] = {'A', 'a', 'E', 'e', 'O', 'o', 'P', 'p', 'C',  'c',  'X',  'x',  'S',  's',
                                   'I', 'i', 'J', 'j', 'B', 'H', 'K', 'M', 'T', 0xCB, 0xEB, 0xCF, 0xEF, 0xC8, 0xE8};
        // Paired with kLatin by position: 'A' with U+0410, and near the end 0xCB with U+0401. The
        // loop runs to the length of kLatin, so the two lists must be extended together and in the
        // same order.
        const char32_t kCyrillic[] = {0x410, 0x430, 0x415, 0x435, 0x41E, 0x43E, 0x420, 0x440, 0x421, 0x441,
                                      0x425, 0x445, 0x405, 0x455, 0x406, 0x456, 0x408, 0x458, 0x412, 0x41D,
                                      0x41A, 0x41C, 0x422, 0x401, 0x451, 0x407, 0x457, 0x400, 0x450};
        for (size_t i = 0; i < sizeof(kLatin) / sizeof(kLatin[0]); ++i) {
            pairs.push_back({kLatin[i], kCyrillic[i]});
        }
        return pairs;
    }();
    for (const auto& pair : kTwins) {
        // Tried both ways round, because the caller passes the characters in the order of the font
        // file, which need not be the order of the pair.
        if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a)) {
            return true;
        }
    }
    return false;
}

// Every glyph of a font differs from every other in its picture, as the game loads them: two
// printable ASCII characters in at least two cells, any other pair (a letter and the letter with
// a dot above, say) in one at least, but for characters that look alike in every typeface. The
// table of glyph pictures compared pairwise.
TEST(GeneratedFonts, EveryGlyphPairOfEachFontDiffers) {
    for (const datagen::SFontStyle& style : datagen::kFonts) {
        const std::vector<SGlyphPicture> glyphs = glyphPictures(style);
        ASSERT_GT(glyphs.size(), 400u) << style.path;
        // Computed once per glyph before the comparison, as 400 glyphs already make 79,800 pairs.
        std::vector<uint64_t> cells;
        for (const SGlyphPicture& glyph : glyphs) {
            cells.push_back(inkCells(glyph, style));
        }
        for (size_t i = 0; i < glyphs.size(); ++i) {
            // Starts after i, so each pair is compared once and no glyph with itself.
            for (size_t j = i + 1; j < glyphs.size(); ++j) {
                const int differing = differingCells(cells[i], cells[j]);
                if (twins(glyphs[i].c, glyphs[j].c)) {
                    continue;
                }
                // Two ASCII characters need two cells between them; as soon as one of the two is
                // outside ASCII, one is enough, since a small mark may be all that sets it apart.
                const int least = glyphs[i].c < 127 && glyphs[j].c < 127 ? 2 : 1;
                EXPECT_GE(differing, least) << style.path << ": " << shown(glyphs[i].c) << " and " << shown(glyphs[j].c)
                                        << " differ in " << differing << " cells";
            }
        }
    }
}

// A letter with a descender reaches below the letters without one, and the bold fonts keep the
// gaps inside m and w open: the faults a player read as "9ame", "eneny" and "Thau".
TEST(GeneratedFonts, DescendersReachBelowTheBaselineAndBoldKeepsItsGaps) {
    for (const datagen::SFontStyle& style : datagen::kFonts) {
        std::map<char32_t, SGlyphPicture> byChar;
        for (const SGlyphPicture& glyph : glyphPictures(style)) {
            byChar[glyph.c] = glyph;
        }
        // Rows are numbered downwards, so a larger result means lower on the line. The rows are
        // walked from the top and the last one with ink wins; a picture without ink gives -1.
        const auto lowestInk = [](const SGlyphPicture& glyph) {
            int lowest = -1;
            for (int y = 0; y < glyph.height; ++y) {
                for (int x = 0; x < glyph.width; ++x) {
                    if (glyph.ink[static_cast<size_t>(y * glyph.width + x)]) {
                        lowest = y;
                    }
                }
            }
            return lowest;
        };
        for (char c : std::string("gjpqy")) {
            // The letter a stands on the baseline and serves as the measure, so the test needs no
            // number for the baseline and holds for any scale and outline.
            EXPECT_GT(lowestInk(byChar[static_cast<char32_t>(c)]), lowestInk(byChar['a'])) << style.path << " " << c;
        }
        // Across the middle of the x-height, ink and gaps alternate: m, w, W and Ш have two gaps
        // between strokes, n and u one.
        const auto gaps = [&](char32_t c) {
            const SGlyphPicture& glyph = byChar[c];
            const int inset = (style.outline >> 24) != 0 ? 1 : 0;
            // One row of pixels, the fifth row of cells below those kept for accents, sampled in
            // its middle as inkCells does.
            const int y = inset + (datagen::kGlyphAccent + 4) * style.scale + style.scale / 2;
            int count = 0;
            bool inInk = false;
            for (int x = 0; x < glyph.width; ++x) {
                const bool ink = glyph.ink[static_cast<size_t>(y * glyph.width + x)];
                // A step from ink to blank is counted when it happens, as it cannot yet be known
                // whether another stroke follows.
                if (!ink && inInk) {
                    ++count;
                }
                inInk = ink;
            }
            // If the row ends blank, the last step counted was the one after the final stroke and
            // not a gap. An m gives ink, blank, ink, blank, ink, blank: three steps, less one, is
            // 2. If its gaps had closed, the result would be 0.
            return inInk ? count : count - 1;
        };
        const std::pair<char32_t, int> kGaps[] = {{'m', 2}, {'w', 2}, {'W', 2}, {0x428, 2}, {'n', 1}, {'u', 1}};
        for (const auto& expected : kGaps) {
            EXPECT_EQ(gaps(expected.first), expected.second) << style.path << " " << shown(expected.first);
        }
    }
}

// The fit check breaks lines where a word-wrapping text node breaks them, in each font and with
// the game's strings: at every width up to the whole text's, it finds a word longer than the line
// when the node's widest line is wider than the box, and otherwise a box as tall as the node's
// lines fits and one a pixel lower does not.
TEST(GeneratedFonts, TheFitCheckBreaksLinesWhereTheTextNodeDoes) {
    tov::test::SLoaderWorld world;
    for (const auto& file : sampleFiles()) {
        world.addFile(tov::test::widePath(file.first).c_str(), file.second);
    }
    // The dictionary of the engine services, shared beyond this test; that is why it is filled
    // here and emptied at the end.
    tov::CDictionary* dictionary = tov::getEngineServices()->getDictionary();
    CRefHolder<tov::io::CXmlReader> reader(
        tov::test::readerOf(sampleData().kit.data.file("strings/strings.xml")));
    ASSERT_TRUE(dictionary->load(reader.get()));
    // One-letter words, whose following blank is no break point at a line's start; marks to break
    // after; two-byte letters.
    const std::string kTexts[] = {"Build a farm and gather 40 food", "Zo\u00eb's mill: a farm, a well. Go!",
                                  "Drag the rain cloud onto the dry field before the sun sets",
                                  "\u0416\u0434\u0438 \u0443 \u043c\u0435\u043b\u044c\u043d\u0438\u0446\u044b"};
    // The enumerators serve as indices into kFonts and are also what textFitsBox takes, so both
    // sides of the comparison use the same font.
    for (int font = datagen::FONT_DARK; font <= datagen::FONT_WHITE; ++font) {
        const datagen::SFontStyle& style = datagen::kFonts[font];
        CRefHolder<tov::content::IContentObject> content(
            world.request(tov::content::CONTENT_TYPE_FONT, tov::test::widePath(style.path).c_str()));
        auto* loaded = dynamic_cast<tov::video::CFont*>(content.get());
        ASSERT_NE(loaded, nullptr) << style.path;
        const int lineHeight = datagen::fontLineHeight(style);
        for (const std::string& text : kTexts) {
            CRefHolder<tov::scene::CTextNode> node(
                new tov::scene::CTextNode(tov::content::CCreationParams(), nullptr, nullptr));
            node->setFont(loaded);
            node->setWordWrap(true);
            node->setText(tov::test::widePath(text));
            // Counts the widths that got as far as the height checks; see the bound after the
            // loop.
            int checked = 0;
            // The whole text on one line, as the node measures it.
            node->setBounds(tov::core::CVector3d(1e6f, 1000.0f, 0.0f));
            node->rewrapLines();
            node->layoutGlyphs();
            const int whole = static_cast<int>(node->getTextWidth());
            // Every glyph advances alike: a line of k glyphs fits from k advances on.
            const int advance = datagen::fontAdvance(style);
            // Tries only the widths where the result can change: just below and exactly at a whole
            // number of advances. With an advance of 10 that is 9, 10, 19, 20, 29, 30 and so on up
            // to the whole text. The advance has to be above 1, or the step would be zero.
            for (int width = advance - 1; width <= whole; width += (width % advance == 0) ? advance - 1 : 1) {
                node->setBounds(tov::core::CVector3d(static_cast<float>(width), 1000.0f, 0.0f));
                node->rewrapLines();
                node->layoutGlyphs();
                // Wrapping breaks only between words, so a line wider than the box means a word
                // that does not fit on a line of its own.
                const bool overflows = node->getTextWidth() > static_cast<float>(width);
                // The height of 1 << 20 pixels is more than these texts can fill, so the answer
                // depends on the width alone.
                EXPECT_EQ(datagen::textFitsBox(static_cast<datagen::EFont>(font), text, width, 1 << 20), !overflows)
                    << style.path << " " << text << " at " << width;
                if (overflows) {
                    continue;
                }
                // The exact height and one pixel less fix the number of lines from both sides:
                // three lines of 20 must fit a height of 60 and not 59. A check that counted one
                // line too few or too many would fail one of the two.
                const int lines = static_cast<int>(node->getLineCount());
                ASSERT_EQ(node->getTextHeight(), static_cast<float>(lines * lineHeight)) << style.path;
                EXPECT_TRUE(datagen::textFitsBox(static_cast<datagen::EFont>(font), text, width, lines * lineHeight))
                    << style.path << " " << text << " at " << width << ": " << lines << " lines";
                EXPECT_FALSE(
                    datagen::textFitsBox(static_cast<datagen::EFont>(font), text, width, lines * lineHeight - 1))
                    << style.path << " " << text << " at " << width << ": " << lines << " lines";
                ++checked;
            }
            // If nearly every width overflowed, the line counts would hardly have been compared.
            EXPECT_GT(checked, 5) << style.path << " " << text;
        }
    }
    // Takes the strings out of the shared dictionary again, so later users do not find this test's
    // texts in it.
    dictionary->clear();
}

} // namespace

#include "tools/datagen/Checks.h"
#include "tools/datagen/Kit.h"

namespace {

using datagen::SSceneNode;

// A screen of one file: its root and what it holds, written into the kit.
void writeScreen(datagen::CKit& kit, const std::string& file, std::vector<SSceneNode> nodes) {
    // The root has an empty name, so the paths in the messages begin with the nodes given here, as
    // in Scene/label or low.
    SSceneNode root("GMapScene", "");
    for (SSceneNode& node : nodes) {
        root.add(node);
    }
    // Fills both parts of the kit: the scene file goes into the data and the controls into the
    // layout, under the same file name.
    datagen::writeScene(kit.data, kit.layout, file, root);
}

// A button that can be pressed, which makes it count as a control. The position is relative to the
// node it is added to.
SSceneNode control(const std::string& name, double x, double y, double w, double h) {
    SSceneNode node("ButtonNode", name);
    node.at(x, y).size(w, h).pressable();
    return node;
}

// The middle a 4:3 window shows holds every control and figure; a picture as wide as the design
// is scenery, and what the game places itself is passed.
TEST(ScreenChecks, NameWhatLiesOutsideTheMiddle) {
    datagen::CKit kit;
    SSceneNode scene("SceneNode", "Scene");
    // Shifts everything inside by 10, which shows that the check adds up the positions of the
    // parents: label is set at 1150 and reported at 1160, where its 60 pixels reach 1220, past
    // 1195.
    scene.at(10, 0);
    scene.add(control("inside", datagen::kSafeLeft, 10, 100, 40));
    scene.add(SSceneNode("TextNode", "label").at(1150, 100).size(60, 20));
    // The -10 cancels the parent's shift, so it covers the design from 0 and reaches past the
    // middle on both sides, yet passes because of its width.
    scene.add(
        SSceneNode("SpriteNode", "backdrop").at(-10, 0).size(datagen::kDesignWidth, datagen::kDesignHeight));
    // Starts left of the middle, at 10, and would be reported without the mark that the game
    // places it.
    scene.add(SSceneNode("SpriteNode", "bubble").at(0, 0).size(200, 50).placedByGame());
    SSceneNode scaled("SpriteNode", "scaled");
    // The scale counts: 300 x 10 becomes 600 x 20, so from 610 it reaches 1210. Unscaled it would
    // end at 910 and pass.
    scaled.at(600, 0).size(300, 10).set("vector3d", "Scale", "2;2;1");
    scene.add(scaled);
    // low is well inside from left to right; it is reported because 740 + 40 = 780 lies below the
    // window's 768.
    writeScreen(kit, "scenes/A.tscn", {scene, control("low", 300, 740, 100, 40)});
    // Entered straight into the layout, with no node in the scene, to show that such controls are
    // checked too.
    kit.layout.control("scenes/A.tscn", "spot", 100, 100, 20, 20);
    EXPECT_EQ(
        datagen::checkMiddle(kit),
        (std::vector<std::string>{
            "scenes/A.tscn: Scene/label at (1160, 100, 60 x 20) lies outside the middle that a 4:3 window "
            "shows (x 171 to 1195)",
            "scenes/A.tscn: Scene/scaled at (610, 0, 600 x 20) lies outside the middle that a 4:3 window "
            "shows (x 171 to 1195)",
            "scenes/A.tscn: low at (300, 740, 100 x 40) lies outside the middle that a 4:3 window shows (x "
            "171 to 1195)",
            "scenes/A.tscn: spot at (100, 100, 20 x 20) lies outside the middle that a 4:3 window shows (x "
            "171 to 1195)"}));
}

// Two controls a screen shows at once never overlap; one inside the other, or one shown only
// later, may; a level's control keeps out of the interface's areas.
TEST(ScreenChecks, NameOverlappingControls) {
    datagen::CKit kit;
    SSceneNode panel("ControlNode", "panel");
    // Covers 300 to 700 across and 300 to 500 down. The child inner lies wholly inside it, over
    // overlaps its corner by 50 x 20 pixels, apart begins beyond its right edge, and later lies on
    // it but starts hidden.
    panel.at(300, 300).size(400, 200).pressable();
    panel.add(control("inner", 10, 10, 100, 40));
    writeScreen(kit, "scenes/A.tscn",
                {panel, control("apart", 800, 300, 100, 40), control("over", 650, 480, 100, 40),
                 datagen::hidden(control("later", 300, 300, 100, 40))});
    // The site is placed by the area's own numbers, 10 pixels in from its corner, and the expected
    // message is built from them too, so moving the interface does not break the test.
    const datagen::SArea& bar = datagen::interfaceAreas().front();
    writeScreen(kit, "levels/1/Scene.tscn", {control("site", bar.x + 10, bar.y + 10, 40, 40)});
    EXPECT_EQ(datagen::checkControlsApart(kit),
              (std::vector<std::string>{
                  "scenes/A.tscn: panel (300, 300, 400 x 200) and over (650, 480, 100 x 40) overlap",
                  "levels/1/Scene.tscn: site (" + std::to_string(bar.x + 10) + ", " +
                      std::to_string(bar.y + 10) + ", 40 x 40) lies under the interface's " + bar.name}));
}

// A strict parser reads every XML file; the tutorial's attribute "3df" is the format's own.
TEST(ScreenChecks, NameAnXmlFileAStrictParserRefuses) {
    CDataSet data;
    // An XML name may not begin with a digit, so a strict parser refuses 3df. It is let through in
    // a tutorial, but the same attribute in config.xml below has to be reported.
    data.addFile("levels/1/tutorial.xml", "<Tutorial><Position 3df=\"1;2;0\" /></Tutorial>");
    data.addFile("levels/1/config.xml", "<LevelPaths><pos 3df=\"1\" /></LevelPaths>");
    data.addFile("scenes/A.tscn", "<SceneNode><Properties></SceneNode>");
    // A correct file with the byte order mark in front and an escaped ampersand; neither may be
    // taken for an error.
    data.addFile("strings/strings.xml", "\xEF\xBB\xBF<Dictionary><s n=\"a\">x &amp; y</s></Dictionary>");
    // Broken as XML but not an XML file by its name, so it must be left unread.
    data.addFile("sounds/a.wav", "<not xml");
    const std::vector<std::string> problems = datagen::checkStrictXml(data);
    ASSERT_EQ(problems.size(), 2u);
    // Only the start is compared, path and line number, since the rest is the parser's own
    // wording.
    EXPECT_EQ(problems[0].rfind("levels/1/config.xml: line 1: ", 0), 0u) << problems[0];
    EXPECT_EQ(problems[1].rfind("scenes/A.tscn: line 1: mismatched tag", 0), 0u) << problems[1];
}

// A picture wider than an atlas sheet would be cut where the game draws it.
TEST(ScreenChecks, NameAPictureLargerThanASheet) {
    CDataSet data;
    datagen::CAtlas atlas("Test", "test");
    // Both pictures are 20 high, so the width alone decides: 1000 still fits on a sheet and 1100
    // does not.
    atlas.add("fits", datagen::CCanvas(1000, 20));
    atlas.add("wide", datagen::CCanvas(1100, 20));
    // The problem is noted in data while the atlas is written and comes out later through check,
    // so the write has to come first.
    atlas.write(data);
    EXPECT_EQ(data.check({}, {}, {}),
              std::vector<std::string>{"atlasCollection/atlasCollectionTest.xml: the "
                                       "picture wide (1100 x 20) is larger than a sheet"});
}

// A level object's bubble opens clear of the other objects and inside the middle; a weather
// stage's bubble never says its title twice.
TEST(ScreenChecks, NameABubbleOverAnotherObjectOrSayingOneThingTwice) {
    datagen::CKit kit;
    datagen::SXmlElement config("GameConfiguration", true);
    datagen::SXmlElement& object = config.add("Object", true);
    object.add("name").set("Value", "plot");
    datagen::SXmlElement& stage = object.add("Stage", true);
    stage.add("stage_name").set("Value", "frozen");
    stage.add("weather").set("Value", "sun");
    stage.add("stageTitle").set("Value", "Frozen_title");
    // Counted from the object's position: for a plot at (500, 400) the bubble opens at (420, 274).
    // It is 116 high and so ends at 390, just above the plot itself.
    stage.add("bubble_offset").set("Value", "-80;-126;0");
    kit.data.addFile("scenes/ObjectsConfig.xml", datagen::writeXmlDocument(config));
    // The stage's own title and the text for its weather, sun, are two keys with the same words,
    // so the bubble would say them twice. The check therefore has to compare the texts and not the
    // keys.
    kit.data.addText("Frozen_title", "Needs sunshine");
    kit.data.addText("use_sun", "Needs sunshine");
    SSceneNode objects("ControlNode", "level_objects");
    // Three plots of one kind. The first one's bubble, 420 to 720 across and 274 to 390 down,
    // covers the second plot. The second one's ends at 190 and touches nothing. The third one's
    // starts at 100, left of the middle.
    for (const auto& at :
         {std::make_pair(500.0, 400.0), std::make_pair(560.0, 200.0), std::make_pair(180.0, 500.0)}) {
        SSceneNode plot("CUniversalObjectNode", "plot");
        plot.at(at.first, at.second).size(140, 130).pressable();
        objects.add(plot);
    }
    writeScreen(kit, "levels/1/Scene.tscn", {objects});
    // The first two messages belong to single plots in the level; the last belongs to the stage
    // itself and comes once, however many plots use it.
    EXPECT_EQ(
        datagen::checkBubbles(kit),
        (std::vector<std::string>{
            "levels/1/Scene.tscn: the bubble of level_objects/plot in its stage frozen (420, 274, 300 x 116) "
            "covers level_objects/plot (560, 200, 140 x 130)",
            "levels/1/Scene.tscn: the bubble of level_objects/plot in its stage frozen (100, 374, 300 x 116) "
            "lies outside the middle",
            "scenes/ObjectsConfig.xml: the bubble of plot in its stage frozen says \"Needs sunshine\" "
            "twice"}));
}

} // namespace
