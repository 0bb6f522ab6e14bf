/*
 * Checks the listing of the current working folder: its order, its folder flags, its full names
 * and its answers past the end. The folder is filled and made current before the list is built,
 * since the list takes no path and reads whatever is current.
 */
#include "engine/io/FileList.h"

#include "tests/support/ArchiveSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using tov::core::CRefHolder;
using tov::io::CFileList;

TEST(FileList, ListsTheWorkingFolderFoldersFirstThenNamesWithoutCase) {
    tov::test::CTempFolder folder;
    tov::test::writeDiskFile(folder.file("b.txt"), "bb");
    tov::test::writeDiskFile(folder.file("A.txt"), "a");
    tov::test::writeDiskFile(folder.file("a"), "");
    tov::test::writeDiskFile(folder.file("a_"), "_");
    tov::test::writeDiskFile(folder.file("aB"), "B");
    tov::test::writeDiskFile(folder.file("Zed"), "zed");
    std::filesystem::create_directory(folder.file("sub"));
    std::filesystem::create_directory(folder.file("Bin"));
    tov::test::CScopedWorkingFolder working(folder.path());
    ASSERT_TRUE(working.entered());
    CRefHolder<CFileList> list(new CFileList());

    // Capitals compare as lower case: "aB" comes after "a_" ('_' is below 'b' but above 'B'),
    // and "Zed" last.
    const struct {
        const char* name;
        bool directory;
    } expected[] = {
        {".", true},      {"..", true},  {"Bin", true}, {"sub", true},    {"a", false},
        {"A.txt", false}, {"a_", false}, {"aB", false}, {"b.txt", false}, {"Zed", false},
    };
    const uint32_t count = sizeof(expected) / sizeof(expected[0]);
    ASSERT_EQ(list->getFileCount(), count);
    // Taken from the system rather than from the temporary folder, whose path may be spelled
    // differently when a link lies on the way.
    const std::string base = std::filesystem::current_path().string();
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].name);
        ASSERT_NE(list->getFileName(i), nullptr);
        EXPECT_EQ(tov::test::utf8(list->getFileName(i)), expected[i].name);
        EXPECT_EQ(list->isDirectory(i), expected[i].directory);
        EXPECT_EQ(tov::test::utf8(list->getFullFileName(i)), base + "/" + expected[i].name);
    }
    // The count is the first index past the end: both names are null there and the folder flag is
    // false.
    EXPECT_EQ(list->getFileName(count), nullptr);
    EXPECT_EQ(list->getFullFileName(count), nullptr);
    EXPECT_FALSE(list->isDirectory(count));
}
