#include "tools/datagen/DataSet.h"
#include "tools/datagen/Generator.h"
#include "tools/datagen/Packer.h"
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

#include <map>
#include <memory>
#include <string>

using datagen::CDataSet;
using datagen::SSampleData;
using tov::core::CRefHolder;

namespace {

// The sample data, generated once for the tests that only read it.
const SSampleData& sampleData() {
    static const std::unique_ptr<SSampleData> sample = [] {
        std::unique_ptr<SSampleData> made(new SSampleData());
        datagen::generateSampleData(*made);
        return made;
    }();
    return *sample;
}

const std::map<std::string, std::string>& sampleFiles() {
    return sampleData().kit.data.files();
}

// The element names of an XML file, and whether the root's end tag was reached.
struct SXmlWalk {
    std::string root;
    bool closed = false;
    int elements = 0;
};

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
            if (!reader->isEmptyElement()) {
                ++depth;
            }
        } else if (type == tov::io::XML_NODE_ELEMENT_END) {
            --depth;
            if (depth == 0) {
                walk.closed = true;
                break;
            }
        }
    }
    return walk;
}

TEST(GeneratedData, PassesItsSelfCheck) {
    const SSampleData& sample = sampleData();
    EXPECT_TRUE(sample.problems.empty())
        << sample.problems.size() << " problems, the first: " << sample.problems[0];
    for (const std::string& path : datagen::fixedPaths()) {
        EXPECT_TRUE(sample.kit.data.hasFile(path)) << path;
    }
}

TEST(GeneratedData, IsTheSameOnEveryRun) {
    SSampleData again;
    datagen::generateSampleData(again);
    ASSERT_EQ(again.kit.data.files().size(), sampleFiles().size());
    for (const auto& file : sampleFiles()) {
        EXPECT_TRUE(again.kit.data.file(file.first) == file.second) << file.first << " differs";
    }
    EXPECT_EQ(again.layout, sampleData().layout);
}

// The self-check names what is missing: each case removes one thing from a small data set.
TEST(DataSetCheck, NamesWhatIsMissing) {
    struct Case {
        const char* name;
        bool writeSheet;
        bool writeText;
        bool packCue;
        const char* expected; // empty: no problem
    };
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
        data.addReference("fonts/a.tfnt", "fonts/a.png");
        if (c.writeSheet) {
            data.addFile("fonts/a.png", "png");
        }
        data.addFile("scenes/A.tscn", "scene");
        data.addReference("scenes/A.tscn", "gfx/menu/frame");
        data.addFrame("atlasCollection/x.xml", "gfx/menu/frame");
        data.useKey("scenes/A.tscn", "Hello");
        if (c.writeText) {
            data.addText("Hello", "Hi");
        }
        std::set<std::string> packed;
        if (c.packCue) {
            packed.insert("ButtonClick");
        }
        const std::vector<std::string> problems = data.check({"scenes/A.tscn"}, {"ButtonClick"}, packed);
        if (c.expected[0] == 0) {
            EXPECT_TRUE(problems.empty()) << c.name;
        } else {
            ASSERT_EQ(problems.size(), 1u) << c.name;
            EXPECT_EQ(problems[0], c.expected) << c.name;
        }
    }
}

TEST(GeneratedData, ReadsBackByteForByteFromThePackedArchive) {
    tov::test::CTempFolder folder;
    tov::test::writeDiskFile(folder.file("data.tca"),
                             datagen::packArchive(sampleFiles(), game::kDefaultArchivePassword));
    CRefHolder<tov::io::CVirtualFileSystem> fileSystem(new tov::io::CVirtualFileSystem(nullptr));
    tov::io::IVirtualFilesReader* archive =
        fileSystem->mountArchive(tov::test::widePath(folder.file("data.tca")), game::kDefaultArchivePassword);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->getFileCount(), sampleFiles().size());
    for (const auto& file : sampleFiles()) {
        CRefHolder<tov::io::IInputFile> opened(fileSystem->openFile(tov::test::widePath(file.first)));
        ASSERT_TRUE(opened) << file.first;
        EXPECT_TRUE(tov::test::fileBytes(opened.get()) == file.second) << file.first << " differs";
    }
}

TEST(Packer, StoresTheDirectoryInNameOrderAndMasksWithThePassword) {
    const std::map<std::string, std::string> files = {
        {"b/second.txt", "two"}, {"a.txt", "one"}, {"c/d/third.bin", std::string("\0\1\2", 3)}};
    struct Case {
        const char* name;
        std::string password;
    };
    const Case cases[] = {{"no password", ""}, {"the default password", game::kDefaultArchivePassword}};
    for (const Case& c : cases) {
        const std::string archive = datagen::packArchive(files, c.password);
        ASSERT_EQ(archive.compare(0, 4, std::string("TCA\0", 4)), 0) << c.name;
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
    EXPECT_LT(plain.find("a.txt"), plain.find("b/second.txt"));
    EXPECT_LT(plain.find("b/second.txt"), plain.find("c/d/third.bin"));
}

TEST(GeneratedData, EveryXmlFileIsWholeAndItsRootCloses) {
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
            break;
        }
    }
    EXPECT_GT(checked, 40);
}

TEST(GeneratedData, FontsAtlasesPackAndTextsLoadThroughTheEngine) {
    tov::test::SLoaderWorld world;
    for (const auto& file : sampleFiles()) {
        world.addFile(tov::test::widePath(file.first).c_str(), file.second);
    }
    for (const char* path : {u8"fonts/font_dark.tfnt", u8"fonts/book_bold.tfnt", u8"fonts/book_regular.tfnt",
                             u8"fonts/book_white.tfnt"}) {
        CRefHolder<tov::content::IContentObject> content(
            world.request(tov::content::CONTENT_TYPE_FONT, tov::test::widePath(path).c_str()));
        auto* font = dynamic_cast<tov::video::CFont*>(content.get());
        ASSERT_NE(font, nullptr) << path;
        EXPECT_EQ(font->getGlyphs().size(), 95u) << path;
        EXPECT_EQ(font->getGlyphIndex('A'), 'A' - 32) << path;
        EXPECT_GT(font->getLineHeight(), 10.0f) << path;
    }
    for (const auto& atlas : sampleData().kit.atlases) {
        const std::u16string path = tov::test::widePath(atlas.second.collectionPath()).c_str();
        CRefHolder<tov::content::IContentObject> content(
            world.request(tov::content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION, path.c_str()));
        auto* collection = dynamic_cast<tov::scene::CAtlasTextureCollection*>(content.get());
        ASSERT_NE(collection, nullptr) << atlas.first;
        EXPECT_FALSE(collection->getAtlasTextures().empty()) << atlas.first;
    }
    CRefHolder<tov::content::IContentObject> pack(
        world.request(tov::content::CONTENT_TYPE_SOUND_PACK, u"sounds/SoundPack.xml"));
    auto* soundPack = dynamic_cast<tov::audio::CSoundPack*>(pack.get());
    ASSERT_NE(soundPack, nullptr);
    std::set<std::string> cues;
    for (tov::audio::CSoundCue* cue : soundPack->getCues()) {
        cues.insert(cue->getName().getString().c_str());
    }
    for (const std::string& cue : datagen::requiredCueNames()) {
        EXPECT_EQ(cues.count(cue), 1u) << cue;
    }
    CRefHolder<tov::CDictionary> dictionary(new tov::CDictionary());
    CRefHolder<tov::io::CXmlReader> reader(
        tov::test::readerOf(sampleData().kit.data.file("strings/strings.xml")));
    ASSERT_TRUE(dictionary->load(reader.get()));
    for (const std::string& key : sampleData().kit.data.usedKeys()) {
        const tov::core::CStringW text = dictionary->getText(tov::core::CString(key.c_str()));
        EXPECT_NE(text, tov::core::CStringW(tov::test::widePath("%" + key + "%"))) << key;
    }
}

// The layout's probes name the colour the screen's picture has there, and its controls lie on the
// design screen.
TEST(GeneratedData, LayoutProbesMatchThePicturesAndControlsLieOnTheScreen) {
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
            EXPECT_LE(control.x + control.w, datagen::kDesignWidth) << screen.file << " " << control.path;
            EXPECT_LE(control.y + control.h, datagen::kDesignHeight) << screen.file << " " << control.path;
        }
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
            const uint32_t color = image->getPixel(probe.x + probe.w / 2, probe.y + probe.h / 2).color;
            EXPECT_EQ(color, probe.color) << screen.file << " " << probe.name;
            ++probes;
        }
    }
    EXPECT_EQ(probes, 4);
}

TEST(GeneratedData, MainMenuHasTheButtonsOfTheGameAndNoResume) {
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
    EXPECT_EQ(controls.count("Scene/ResumeButton"), 0u);
    EXPECT_EQ(sampleData().kit.data.file("scenes/MainMenuScene.tscn").find("ResumeButton"),
              std::string::npos);
}

} // namespace
