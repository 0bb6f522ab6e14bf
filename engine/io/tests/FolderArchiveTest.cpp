#include "engine/io/VirtualFilesReaderFolder.h"

#include "tests/support/ArchiveSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::io::CVirtualFilesReaderLoaderFolder;
using tov::io::IInputFile;
using tov::io::IVirtualFilesReader;
using tov::test::units;
using tov::test::utf8;
using tov::test::writeDiskFile;

namespace {

std::string text(const CStringW& wide) {
    return utf8(units(wide));
}

// A temporary working folder holding "assets".
class FolderTest : public ::testing::Test {
protected:
    FolderTest() : m_working(m_folder.path()) {}

    void SetUp() override {
        ASSERT_TRUE(m_working.entered());
        std::filesystem::create_directories(m_folder.file("assets/scenes"));
        writeDiskFile(m_folder.file("assets/scenes/LogosScene.tscn"), "logos");
    }

    bool isFolder(const std::string& name) const {
        return std::filesystem::is_directory(m_folder.file(name));
    }

    tov::test::CTempFolder m_folder;
    tov::test::CScopedWorkingFolder m_working;
};

} // namespace

TEST_F(FolderTest, AssetsMountAsAFolderNamedByItsFullPath) {
    CRefHolder<CVirtualFilesReaderLoaderFolder> loader(new CVirtualFilesReaderLoaderFolder(nullptr));
    CRefHolder<IVirtualFilesReader> assets(loader->createReaderFromPath(u"assets", nullptr));
    ASSERT_TRUE(assets);
    const std::string full = std::filesystem::canonical(m_folder.path()).string() + "/assets/";
    EXPECT_EQ(text(assets->getName()), full);
    EXPECT_EQ(assets->getType(), CStringW(u"mount"));
    EXPECT_EQ(assets->getFileCount(), 0u);
    EXPECT_EQ(assets->getEntry(0), nullptr);
    EXPECT_EQ(assets->openFileAt(0), nullptr);
    EXPECT_EQ(assets->findFile(u"scenes/LogosScene.tscn"), 1);
    EXPECT_EQ(assets->findFile(u"scenes\\LogosScene.tscn"), 1) << "separators meet the disk as they are";
    EXPECT_EQ(assets->findFile(u"scenes/Missing.tscn"), -1);
    EXPECT_EQ(assets->findFile(u"scenes"), -1) << "a folder is no file";
    CRefHolder<IInputFile> file(assets->openFile(u"scenes/LogosScene.tscn"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getPath(), CStringW(u"scenes/LogosScene.tscn"));
    EXPECT_EQ(tov::test::fileBytes(file.get()), "logos");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(m_folder.path()));
}

TEST_F(FolderTest, TheFolderLoaderTakesEnterableFoldersWithoutAnExtension) {
    writeDiskFile(m_folder.file("README"), "a file without an extension");
    std::filesystem::create_directory(m_folder.file("with.dot"));
    CRefHolder<CVirtualFilesReaderLoaderFolder> loader(new CVirtualFilesReaderLoaderFolder(nullptr));
    const struct {
        const char16_t* path;
        bool acceptsPath;
        bool makesReader;
    } cases[] = {
        {u"assets", true, true},        {u"./assets/", true, true},  {u"assets/../assets", true, true},
        {u"assets/scenes", true, true}, {u"README", true, false},    {u"missing", true, false},
        {u"with.dot", false, true},     {u"data.tca", false, false}, {u"a.b/assets", true, false},
        {u"a.b\\assets", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.path));
        EXPECT_EQ(loader->acceptsPath(c.path), c.acceptsPath);
        CRefHolder<IVirtualFilesReader> reader(loader->createReaderFromPath(c.path, "unused"));
        EXPECT_EQ(static_cast<bool>(reader), c.makesReader);
        if (reader) {
            EXPECT_EQ(reader->getName().c_str()[reader->getName().length() - 1], u'/');
        }
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(m_folder.path()));
    }
    CRefHolder<tov::io::CMemoryFile> file(tov::test::memoryFileOf("TCA"));
    EXPECT_FALSE(loader->acceptsFile(file.get()));
    EXPECT_EQ(loader->createReader(file.get(), nullptr), nullptr);
}
