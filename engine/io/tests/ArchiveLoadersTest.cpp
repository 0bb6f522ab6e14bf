/*
 * Checks which paths and file contents the packed, zip and folder archive loaders claim. Both
 * tests build one SLoaders and run a table of cases through all three, so a case shows who accepts
 * it and who declines. Paths are judged from the name alone, contents from the bytes of an
 * in-memory file. Readers are only asked for where none can be made, and null must come back.
 */
#include "engine/io/VirtualFilesReaderFolder.h"
#include "engine/io/VirtualFilesReaderTca.h"
#include "engine/io/VirtualFilesReaderZip.h"

#include "tests/support/PackedArchiveWriter.h"
#include "tests/support/XmlSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <string>

using tov::core::CRefHolder;
using tov::io::IVirtualFilesReaderLoader;

namespace {

struct SLoaders {
    CRefHolder<IVirtualFilesReaderLoader> packed{new tov::io::CVirtualFilesReaderLoaderTca(nullptr)};
    CRefHolder<IVirtualFilesReaderLoader> zip{new tov::io::CVirtualFilesReaderLoaderZip(nullptr)};
    CRefHolder<IVirtualFilesReaderLoader> folder{new tov::io::CVirtualFilesReaderLoaderFolder(nullptr)};
};

} // namespace

// The last extension decides, so data.tca.bak and a.zip.old match no loader. A path whose last
// component has no dot goes to the folder loader. Both slash kinds end a component: a.b\assets
// counts as a folder although an earlier part has a dot.
TEST(ArchiveLoaders, RecogniseTheirNamesInAnyCase) {
    SLoaders loaders;
    const struct {
        const char16_t* path;
        bool packed;
        bool zip;
        bool folder;
    } cases[] = {
        {u"data.tca", true, false, false},
        {u"DATA.TCA", true, false, false},
        {u"dir/Data.Tca", true, false, false},
        {u"data.tca.bak", false, false, false},
        {u"ARCHIVE.ZIP", false, true, false},
        {u"data.pk3", false, true, false},
        {u"a.zip.old", false, false, false},
        {u"assets", false, false, true},
        {u"data.tca/inside", false, false, true},
        {u"a.b\\assets", false, false, true},
        {u"zip", false, false, true},
        {u"assets.", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tov::test::utf8(c.path));
        EXPECT_EQ(loaders.packed->acceptsPath(c.path), c.packed);
        EXPECT_EQ(loaders.zip->acceptsPath(c.path), c.zip);
        EXPECT_EQ(loaders.folder->acceptsPath(c.path), c.folder);
    }
}

// The packed magic ends in a zero byte, so its string is built with an explicit length of 4. Taken
// from the bare literal it would stop after three bytes, which is the next case and must be
// refused.
TEST(ArchiveLoaders, RecogniseTheirContentsFromTheStart) {
    SLoaders loaders;
    const struct {
        const char* what;
        std::string bytes;
        bool packed;
        bool zip;
    } cases[] = {
        {"a packed archive", tov::test::writePackedArchive({}, {}), true, false},
        {"the packed magic alone", std::string("TCA\0", 4), true, false},
        {"three bytes of it", "TCA", false, false},
        {"a zip archive", tov::test::writeZipArchive({{"a", "b"}}), false, true},
        {"an empty zip's end record", tov::test::writeZipArchive({}), false, false},
        {"a zip signature cut short", "PK\x03", false, false},
        {"nothing", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHolder<tov::io::CMemoryFile> file(tov::test::memoryFileOf(c.bytes));
        // Leaving the file halfway, at offset 2 for the four-byte magic, shows that the packed
        // test seeks to the start itself.
        file->seek(static_cast<int32_t>(c.bytes.size() / 2), false);
        EXPECT_EQ(loaders.packed->acceptsFile(file.get()), c.packed);
        EXPECT_EQ(file->getPosition(), 0) << "the packed test puts the file back at its start";
        EXPECT_EQ(loaders.zip->acceptsFile(file.get()), c.zip);
        file->seek(0, false);
        EXPECT_FALSE(loaders.folder->acceptsFile(file.get()));
        EXPECT_EQ(loaders.folder->createReader(file.get(), nullptr), nullptr);
    }
    EXPECT_EQ(loaders.packed->createReader(nullptr, "pw"), nullptr);
    EXPECT_EQ(loaders.zip->createReader(nullptr, nullptr), nullptr);
    EXPECT_EQ(loaders.packed->createReaderFromPath(u"data.tca", nullptr), nullptr)
        << "no file system to open it";
}
