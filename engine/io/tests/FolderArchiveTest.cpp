/*
 * Checks mounting a disk folder as a reader of files: which paths yield a reader, what the reader
 * is called, and what it answers for files and folders. The fixture makes a temporary folder the
 * working folder before a test body runs, so the short relative paths given to the loader resolve
 * inside it. Expected names are built from the canonical form of that folder, since the reader
 * reports a full path ending in a slash. Two of the tests also compare the working folder
 * afterwards, because mounting must leave the process where it was.
 */
#include "engine/io/VirtualFilesReaderFolder.h"

#include "tests/support/ArchiveSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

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

    // Must stay declared before m_working: members are built in declaration order, and m_working
    // is built from this folder's path. Destruction runs the other way, so the working folder
    // guard goes first.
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
    // The mounted folder lists nothing: the count is 0 and index access gives null, although the
    // folder does hold a file. Lookup by name still works, with 1 for a file that exists and -1
    // otherwise, so the 1 is not an index into a list.
    EXPECT_EQ(assets->getFileCount(), 0u);
    EXPECT_EQ(assets->getEntry(0), nullptr);
    EXPECT_EQ(assets->openFileAt(0), nullptr);
    EXPECT_EQ(assets->findFile(u"scenes/LogosScene.tscn"), 1);
    EXPECT_EQ(assets->findFile(u"scenes\\LogosScene.tscn"), 1) << "separators meet the disk as they are";
    EXPECT_EQ(assets->findFile(u"scenes/Missing.tscn"), -1);
    EXPECT_EQ(assets->findFile(u"scenes"), -1) << "a folder is no file";
    CRefHolder<IInputFile> file(assets->openFile(u"scenes/LogosScene.tscn"));
    ASSERT_TRUE(file);
    // The opened file keeps the path it was asked for, relative to the mount, not the full disk
    // path.
    EXPECT_EQ(file->getPath(), CStringW(u"scenes/LogosScene.tscn"));
    EXPECT_EQ(tov::test::fileBytes(file.get()), "logos");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(m_folder.path()));
}

TEST_F(FolderTest, TheFolderLoaderMakesReadersOfEnterableFoldersOnly) {
    writeDiskFile(m_folder.file("README"), "a file without an extension");
    std::filesystem::create_directory(m_folder.file("with.dot"));
    CRefHolder<CVirtualFilesReaderLoaderFolder> loader(new CVirtualFilesReaderLoaderFolder(nullptr));
    const std::string full = std::filesystem::canonical(m_folder.path()).string();
    const struct {
        const char16_t* path;
        const char* name; // the reader's name below the working folder; null: no reader
    } cases[] = {
        {u"assets", "/assets/"},
        {u"./assets/", "/assets/"},
        {u"assets/../assets", "/assets/"},
        {u"assets\\scenes", "/assets/scenes/"},
        {u"with.dot", "/with.dot/"}, // the name test is the file system's, before this
        {u"README", nullptr},
        {u"missing", nullptr},
        {u"a.b/assets", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.path));
        CRefHolder<IVirtualFilesReader> reader(loader->createReaderFromPath(c.path, "unused"));
        ASSERT_EQ(static_cast<bool>(reader), c.name != nullptr);
        if (reader) {
            EXPECT_EQ(text(reader->getName()), full + c.name);
        }
        // Compared after failed attempts too, so a path refused halfway must not leave the process
        // in another folder.
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(m_folder.path()));
    }
}

TEST_F(FolderTest, AFolderThatCannotBeEnteredIsNotMounted) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser may enter any folder";
    }
    std::filesystem::create_directory(m_folder.file("locked"));
    // Read without execute permission lets the owner list the folder but not enter it, which is
    // the state under test.
    std::filesystem::permissions(m_folder.file("locked"), std::filesystem::perms::owner_read);
    CRefHolder<CVirtualFilesReaderLoaderFolder> loader(new CVirtualFilesReaderLoaderFolder(nullptr));
    CRefHolder<IVirtualFilesReader> reader(loader->createReaderFromPath(u"locked", nullptr));
    EXPECT_FALSE(reader);
    // Restores the owner's rights before the fixture is torn down.
    std::filesystem::permissions(m_folder.file("locked"), std::filesystem::perms::owner_all);
}
