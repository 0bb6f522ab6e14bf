/*
 * Checks files on disk opened for reading and for writing, and a reading file that answers a
 * relative name instead of its full path. The tests work in temporary folders and use plain
 * standard streams to prepare or inspect the bytes, so a reading error cannot hide a writing
 * error. A file that could not be opened still exists as an object: it reports that it is closed,
 * and its reads, writes and seeks fail quietly.
 */
#include "engine/io/DiskFiles.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::io::CDiskInputFile;
using tov::io::CDiskOutputFile;
using tov::io::CFolderInputFile;

namespace {

CStringW wide(const std::string& path) {
    return CStringW(path.c_str());
}

// Gives an empty string for a file that cannot be opened, so callers compare with text that is not
// empty.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held before. The temporary stream is closed at the end of the statement,
// so the bytes are in place for the next line.
void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Cuts the buffer down to what was read, so a short read shows as a shorter string. It relies on
// read answering between 0 and count.
std::string readText(CDiskInputFile* file, int32_t count) {
    std::string out(static_cast<size_t>(count), '\0');
    out.resize(static_cast<size_t>(file->read(out.data(), count)));
    return out;
}

} // namespace

TEST(DiskInputFile, ReadsSeeksAndMeasuresARegularFile) {
    tov::test::CTempFolder folder;
    put(folder.file("data.bin"), "0123456789");
    CRefHolder<CDiskInputFile> file(new CDiskInputFile(wide(folder.file("data.bin"))));
    ASSERT_TRUE(file->isOpen());
    EXPECT_EQ(file->getSize(), 10);
    EXPECT_EQ(file->getPosition(), 0);
    EXPECT_EQ(file->getPath(), wide(folder.file("data.bin")));
    EXPECT_EQ(readText(file.get(), 4), "0123");
    // True as the second argument means from the current position: 4 bytes are read, 3 more are
    // skipped, and "789" is left at position 7.
    EXPECT_TRUE(file->seek(3, true));
    EXPECT_EQ(readText(file.get(), 20), "789");
    EXPECT_EQ(readText(file.get(), 20), "");
    // The end itself is a valid position; a read there gives nothing, whereas a position before
    // the start is refused.
    EXPECT_TRUE(file->seek(10, false));
    EXPECT_EQ(file->getPosition(), 10);
    EXPECT_EQ(readText(file.get(), 1), "");
    EXPECT_FALSE(file->seek(-1, false));
    EXPECT_EQ(readText(file.get(), 0), "");
}

TEST(DiskInputFile, WhatCannotBeOpenedStaysClosed) {
    tov::test::CTempFolder folder;
    std::filesystem::create_directory(folder.file("sub"));
    const struct {
        const char* what;
        CStringW name;
    } cases[] = {
        {"empty name", CStringW()},
        {"missing file", wide(folder.file("missing.bin"))},
        {"folder", wide(folder.path())},
        {"folder with a trailing slash", wide(folder.file("sub/"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHolder<CDiskInputFile> file(new CDiskInputFile(c.name));
        EXPECT_FALSE(file->isOpen());
        char byte = 0;
        EXPECT_EQ(file->read(&byte, 1), 0);
        EXPECT_FALSE(file->seek(0, false));
        EXPECT_EQ(file->getSize(), 0);
        EXPECT_EQ(file->getPosition(), 0);
    }
}

TEST(DiskFiles, BackslashPathsAndWideNamesReachTheHostForm) {
    tov::test::CTempFolder folder;
    std::filesystem::create_directory(folder.file("sub"));
    std::string backslashed = folder.file("sub/out.bin");
    // Turns every slash, including those of the temporary folder's own path, so that no part of
    // the name is in host form already.
    for (char& c : backslashed) {
        if (c == '/') {
            c = '\\';
        }
    }
    {
        // The inner block releases the file before its contents are read back, so what was written
        // has reached the disk by then.
        CRefHolder<CDiskOutputFile> out(new CDiskOutputFile(wide(backslashed), false));
        ASSERT_TRUE(out->isOpen());
        EXPECT_EQ(out->write("abc", 3), 3);
        // The path is answered as it was given, with its backslashes, not as it was opened.
        EXPECT_EQ(out->getPath(), wide(backslashed));
    }
    EXPECT_EQ(contents(folder.file("sub/out.bin")), "abc");
    CRefHolder<CDiskInputFile> in(new CDiskInputFile(wide(backslashed)));
    ASSERT_TRUE(in->isOpen());
    EXPECT_EQ(readText(in.get(), 10), "abc");

    // An accented name is stored as UTF-8.
    const CStringW accented = wide(folder.path() + "/") + u"caf\u00e9.txt";
    {
        CRefHolder<CDiskOutputFile> out(new CDiskOutputFile(accented, false));
        ASSERT_TRUE(out->isOpen());
        out->write("x", 1);
    }
    EXPECT_EQ(contents(folder.file("caf\xC3\xA9.txt")), "x");
}

TEST(DiskOutputFile, AppendKeepsTheContentsAndWriteStartsEmpty) {
    tov::test::CTempFolder folder;
    const std::string path = folder.file("log.txt");
    struct Case {
        bool append;
        const char* expected;
    };
    for (const Case& c : {Case{true, "oldnew"}, Case{false, "new"}}) {
        SCOPED_TRACE(c.append ? "append" : "write");
        // Written anew for each case; otherwise the second would start from the first one's
        // result.
        put(path, "old");
        {
            CRefHolder<CDiskOutputFile> out(new CDiskOutputFile(wide(path), c.append));
            ASSERT_TRUE(out->isOpen());
            // Also 0 when appending, although the file already holds three bytes and the new ones
            // go after them.
            EXPECT_EQ(out->getPosition(), 0);
            EXPECT_EQ(out->write("new", 3), 3);
        }
        EXPECT_EQ(contents(path), c.expected);
    }
}

TEST(DiskOutputFile, SeeksOverwriteInWriteMode) {
    tov::test::CTempFolder folder;
    const std::string path = folder.file("seek.bin");
    {
        CRefHolder<CDiskOutputFile> out(new CDiskOutputFile(wide(path), false));
        out->write("abcdef", 6);
        // Position 2 puts "XY" over "cd" and leaves the position at 4; one step back gives 3. The
        // refused seek that follows changes no bytes.
        EXPECT_TRUE(out->seek(2, false));
        out->write("XY", 2);
        EXPECT_TRUE(out->seek(-1, true));
        EXPECT_EQ(out->getPosition(), 3);
        EXPECT_FALSE(out->seek(-10, false));
    }
    EXPECT_EQ(contents(path), "abXYef");
}

TEST(DiskOutputFile, WhatCannotBeCreatedStaysClosed) {
    tov::test::CTempFolder folder;
    const struct {
        const char* what;
        CStringW name;
    } cases[] = {
        {"empty name", CStringW()},
        {"folder", wide(folder.path())},
        {"missing parent folder", wide(folder.file("none/out.bin"))},
    };
    for (const auto& c : cases) {
        for (bool append : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (append ? " append" : ""));
            CRefHolder<CDiskOutputFile> out(new CDiskOutputFile(c.name, append));
            EXPECT_FALSE(out->isOpen());
            EXPECT_EQ(out->write("a", 1), 0);
            EXPECT_FALSE(out->seek(0, false));
            EXPECT_EQ(out->getPosition(), 0);
        }
    }
}

TEST(FolderInputFile, ReadsTheFullPathAndAnswersTheRelativeName) {
    tov::test::CTempFolder folder;
    std::filesystem::create_directory(folder.file("assets"));
    put(folder.file("assets/strings.xml"), "<a/>");
    // The first path is the one that is opened, the second only the name that getPath answers.
    CRefHolder<CFolderInputFile> file(
        new CFolderInputFile(wide(folder.file("assets/strings.xml")), u"strings.xml"));
    ASSERT_TRUE(file->isOpen());
    EXPECT_EQ(file->getPath(), u"strings.xml");
    EXPECT_EQ(file->getSize(), 4);
    EXPECT_EQ(readText(file.get(), 10), "<a/>");
}
