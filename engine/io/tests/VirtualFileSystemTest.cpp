#include "engine/io/VirtualFileSystem.h"

#include "engine/core/Random.h"
#include "engine/io/VirtualFileSystemWin32.h"
#include "engine/io/VirtualFilesReaderTca.h"
#include "engine/platform/EngineServices.h"
#include "tests/support/ArchiveSupport.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackedArchiveWriter.h"
#include "tests/support/ProfileSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"
#include "tests/support/XmlSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::io::CVirtualFileSystem;
using tov::io::IInputFile;
using tov::io::IVirtualFilesReader;
using tov::test::CLogCapture;
using tov::test::SPackedArchiveOptions;
using tov::test::SZipEntry;
using tov::test::widePath;
using tov::test::writeDiskFile;

namespace {

// Shared by writePacked and the mounts of its archives: a packed archive written here has to be
// mounted with this same password.
const char* const kPassword = "a password of our own for the tests";

// A file system whose working folder is a fresh temporary folder.
class VirtualFileSystemTest : public ::testing::Test {
protected:
    // The members depend on their declaration order: m_working takes its path from m_folder, so
    // the folder must be constructed first. Destruction runs the other way, so the file system is
    // let go before the temporary folder is.
    VirtualFileSystemTest() : m_working(m_folder.path()), m_fileSystem(new CVirtualFileSystem(nullptr)) {}

    // Checked here and not in the constructor because a fatal failure in SetUp keeps the test body
    // from running. Without the working folder the relative names would resolve against whatever
    // folder the process started in.
    void SetUp() override { ASSERT_TRUE(m_working.entered()); }

    std::string path(const std::string& name) const { return m_folder.file(name); }

    // The contents of path as the file system opens it, or "null".
    std::string read(const char16_t* name) {
        // The holder takes over the opened file and lets it go on return. A file whose contents
        // were the word null would look like a missing one, so no test may write that text.
        CRefHolder<IInputFile> file(m_fileSystem->openFile(name));
        return file ? tov::test::fileBytes(file.get()) : "null";
    }

    // Makes the parent folders first, since writing a file does not create them: for
    // scenes/twice.txt both assets and assets/scenes come into being.
    void writeAssets(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path("assets/" + name)).parent_path());
        writeDiskFile(path("assets/" + name), bytes);
    }

    // Writes the archive into the temporary folder but does not mount it; a test does that itself,
    // because the moment of mounting sets the lookup order.
    void writePacked(const std::string& file, const std::vector<tov::test::SPackedEntry>& entries) {
        SPackedArchiveOptions options;
        options.password = kPassword;
        writeDiskFile(path(file), tov::test::writePackedArchive(entries, options));
    }

    tov::test::CTempFolder m_folder;
    tov::test::CScopedWorkingFolder m_working;
    CRefHolder<CVirtualFileSystem> m_fileSystem;
};

} // namespace

// Each name is present in one source fewer than the one before: everywhere.txt in three,
// scenes/twice.txt in two, only/packed.txt in one. What is read therefore tells which source
// answered, and the last two show that a miss falls through to the next source.
TEST_F(VirtualFileSystemTest, LooksOnTheDiskThenInAssetsThenInThePackedArchive) {
    writeDiskFile(path("everywhere.txt"), "disk");
    writeAssets("everywhere.txt", "assets");
    writeAssets("scenes/twice.txt", "assets");
    writePacked(
        "data.tca",
        {{"everywhere.txt", "packed"}, {"scenes/twice.txt", "packed"}, {"only/packed.txt", "packed"}});

    // A plain folder mounts like an archive, with a reader of its own type. It goes first so that
    // it gets index 0 and is asked before the packed archive.
    IVirtualFilesReader* assets = m_fileSystem->mountArchive(u"assets", nullptr);
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(assets->getType(), CStringW(u"mount"));
    IVirtualFilesReader* data = m_fileSystem->mountArchive(u"data.tca", kPassword);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getType(), CStringW(u"tca"));
    ASSERT_EQ(m_fileSystem->getArchiveCount(), 2u);
    EXPECT_EQ(m_fileSystem->getArchive(0), assets);
    EXPECT_EQ(m_fileSystem->getArchive(1), data);
    // With two archives the valid indexes are 0 and 1, so index 2 is one past the end and gives
    // null.
    EXPECT_EQ(m_fileSystem->getArchive(2), nullptr);

    EXPECT_EQ(read(u"everywhere.txt"), "disk");
    EXPECT_EQ(read(u"scenes/twice.txt"), "assets");
    EXPECT_EQ(read(u"only/packed.txt"), "packed");
    EXPECT_EQ(read(u"nowhere.txt"), "null");

    // Unmounting assets lets the packed archive serve what it shadowed; twice changes nothing.
    m_fileSystem->unmountArchive(assets);
    m_fileSystem->unmountArchive(assets);
    // Removing index 0 moves the packed archive down from 1 to 0, so an index is not a lasting
    // handle to an archive.
    ASSERT_EQ(m_fileSystem->getArchiveCount(), 1u);
    EXPECT_EQ(m_fileSystem->getArchive(0), data);
    EXPECT_EQ(read(u"scenes/twice.txt"), "packed");
}

// shared.txt is in both archives and comes from the one mounted first, while own.txt is only in
// the second, which shows that the search goes on past an archive without the name.
TEST_F(VirtualFileSystemTest, AnArchiveMountedEarlierShadowsOneMountedLater) {
    writeDiskFile(path("first.zip"), tov::test::writeZipArchive({{"shared.txt", "first"}}));
    writeDiskFile(path("second.pk3"),
                  tov::test::writeZipArchive({{"shared.txt", "second"}, {"own.txt", "second"}}));
    ASSERT_NE(m_fileSystem->mountArchive(u"first.zip", nullptr), nullptr);
    ASSERT_NE(m_fileSystem->mountArchive(u"second.pk3", nullptr), nullptr);
    EXPECT_EQ(read(u"shared.txt"), "first");
    EXPECT_EQ(read(u"own.txt"), "second");
    EXPECT_EQ(m_fileSystem->getArchive(0)->getType(), CStringW(u"zip"));
}

// Covers names that do not exist, with and without an archive extension, and one existing file
// whose contents are no archive. All take the same way out: a null result, one log line with the
// name as it was passed, and no change to the mounted archives.
TEST_F(VirtualFileSystemTest, AnArchiveThatCannotBeMadeIsLoggedAndNotMounted) {
    writeDiskFile(path("notes.txt"), "no archive at all");
    const struct {
        const char16_t* path;
        const char* line;
    } cases[] = {
        {u"data.tca", "ERR: Could not create archive for: data.tca"},
        {u"missing-folder", "ERR: Could not create archive for: missing-folder"},
        {u"notes.txt", "ERR: Could not create archive for: notes.txt"},
        {u"gone.zip", "ERR: Could not create archive for: gone.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Made anew for each case, so the count of one below covers this mount alone and not the
        // lines of earlier cases.
        CLogCapture capture;
        EXPECT_EQ(m_fileSystem->mountArchive(c.path, kPassword), nullptr);
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(m_fileSystem->getArchiveCount(), 0u);
    }
}

// The extensions .bin and .dat say nothing about the format, so the reader's type can only come
// from looking at the bytes.
TEST_F(VirtualFileSystemTest, ContentsDecideWhenTheNameDoesNot) {
    writePacked("packed.bin", {{"from/packed.txt", "packed"}});
    writeDiskFile(path("zipped.dat"), tov::test::writeZipArchive({{"from/zip.txt", "zip"}}));
    // Names of no archive kind: the contents choose the loader.
    IVirtualFilesReader* packed = m_fileSystem->mountArchive(u"packed.bin", kPassword);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->getType(), CStringW(u"tca"));
    IVirtualFilesReader* zipped = m_fileSystem->mountArchive(u"zipped.dat", nullptr);
    ASSERT_NE(zipped, nullptr);
    EXPECT_EQ(zipped->getType(), CStringW(u"zip"));
    EXPECT_EQ(read(u"from/packed.txt"), "packed");
    EXPECT_EQ(read(u"from/zip.txt"), "zip");

    // An archive inside a mounted archive mounts through the file system's own lookup.
    const std::string inner = tov::test::writeZipArchive({{"inner/file.txt", "nested"}});
    writePacked("outer.tca", {{"inner.zip", inner}});
    ASSERT_NE(m_fileSystem->mountArchive(u"outer.tca", kPassword), nullptr);
    // inner.zip was never written to the disk; it exists only as an entry of outer.tca. The outer
    // archive must be mounted first, and the read below then passes through both: inner/file.txt
    // from inner.zip, which itself came from outer.tca.
    ASSERT_NE(m_fileSystem->mountArchive(u"inner.zip", nullptr), nullptr);
    EXPECT_EQ(read(u"inner/file.txt"), "nested");
}

TEST_F(VirtualFileSystemTest, MountsAnOpenFile) {
    CRefHolder<tov::io::CMemoryFile> zip(
        tov::test::memoryFileOf(tov::test::writeZipArchive({{"m.txt", "memory"}})));
    // Moves the position off the start, so the mount has to work wherever the caller left the file
    // and may not take the current position for the beginning of the archive.
    zip->seek(10, false);
    IVirtualFilesReader* reader = m_fileSystem->mountArchiveFile(zip.get(), nullptr);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(read(u"m.txt"), "memory");
    // A null file is answered with null and leaves the mounted archives as they were; the count of
    // one at the end includes this call.
    EXPECT_EQ(m_fileSystem->mountArchiveFile(nullptr, nullptr), nullptr);

    CRefHolder<tov::io::CMemoryFile> text(tov::test::memoryFileOf("plain text"));
    CLogCapture capture;
    EXPECT_EQ(m_fileSystem->mountArchiveFile(text.get(), nullptr), nullptr);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    // An open file has no name passed to the mount, so the message uses the one the memory file
    // carries.
    EXPECT_EQ(lines[0], "ERR: Could not create archive for: memory");
    EXPECT_EQ(m_fileSystem->getArchiveCount(), 1u);
}

// Runs the base and the platform file system over the same disk and the same archive. The flag
// adds the archives to the search and takes nothing away: packed.txt is false without it and true
// with it, while disk.txt is true both ways.
TEST_F(VirtualFileSystemTest, ExistenceAsksTheArchivesOnlyWhenTold) {
    writeDiskFile(path("disk.txt"), "disk");
    std::filesystem::create_directories(path("folder/inner"));
    writePacked("data.tca", {{"packed.txt", "packed"}});
    // A second file system has its own list of archives, so data.tca is mounted in each of the
    // two.
    CRefHolder<CVirtualFileSystem> platform(new tov::io::CVirtualFileSystemWin32(nullptr));
    ASSERT_NE(m_fileSystem->mountArchive(u"data.tca", kPassword), nullptr);
    ASSERT_NE(platform->mountArchive(u"data.tca", kPassword), nullptr);
    // The base file system finds regular files on the disk; the platform's finds folders too.
    const struct {
        // Expected answers for one name. The checks below combine them: with the archives
        // included, the result must be the disk answer or inArchives. The backslash in
        // folder\inner shows that the platform file system accepts that separator, and the empty
        // name exists nowhere.
        const char16_t* path;
        bool onDisk;
        bool onPlatformDisk;
        bool inArchives;
    } cases[] = {
        {u"disk.txt", true, true, false},       {u"packed.txt", false, false, true},
        {u"missing.txt", false, false, false},  {u"folder", false, true, false},
        {u"folder\\inner", false, true, false}, {u"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tov::test::utf8(c.path));
        EXPECT_EQ(m_fileSystem->fileExists(c.path, false), c.onDisk);
        EXPECT_EQ(m_fileSystem->fileExists(c.path, true), c.onDisk || c.inArchives);
        EXPECT_EQ(platform->fileExists(c.path, false), c.onPlatformDisk);
        EXPECT_EQ(platform->fileExists(c.path, true), c.onPlatformDisk || c.inArchives);
        EXPECT_EQ(m_fileSystem->isInArchives(c.path), c.inArchives);
    }
}

// Only regular files open: a FIFO, a device or a folder is refused at once, never opened, so no
// open waits for a writer that never comes.
TEST_F(VirtualFileSystemTest, AFifoADeviceOrAFolderIsRefusedWithoutBlocking) {
    writeDiskFile(path("plain.txt"), "plain");
    std::filesystem::create_directories(path("folder"));
    // Has to succeed before the loop: if the pipe were missing, its case would pass merely because
    // there was nothing to open.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    const struct {
        const char* what;
        // An absolute path in narrow characters, because the temporary folder is known only at run
        // time; widePath turns it into what the file system takes. /dev/null can normally be
        // opened by anyone, so its refusal has to come from its kind and not from its permissions.
        std::string path;
        bool opens;
    } cases[] = {
        {"a regular file", path("plain.txt"), true},
        {"a FIFO without a writer", path("pipe"), false},
        {"a folder", path("folder"), false},
        {"a device", "/dev/null", false},
    };
    for (const auto& c : cases) {
        const CStringW wide = tov::test::widePath(c.path);
        CRefHolder<tov::io::IInputFile> file(m_fileSystem->openFile(wide));
        EXPECT_EQ(file.get() != nullptr, c.opens) << c.what;
        EXPECT_EQ(m_fileSystem->fileExists(wide, false), c.opens) << c.what;
    }
}

// Follows one file through its life: created, extended, read, renamed and deleted. The rename and
// the delete are each repeated once their source is gone, and the repeat must report false.
TEST_F(VirtualFileSystemTest, WritesRenamesAndDeletesDiskFiles) {
    {
        // Each writer lives in a block of its own, so it is let go before the next open and before
        // the contents are read back.
        CRefHolder<tov::io::IOutputFile> file(m_fileSystem->openWriteFile(u"out.txt", false));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->write("hello", 5), 5);
    }
    {
        // True keeps what is there and writes behind it: the 5 bytes of hello and the 6 of the
        // second write make the 11 read below. False, as above, starts the file.
        CRefHolder<tov::io::IOutputFile> file(m_fileSystem->openWriteFile(u"out.txt", true));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->write(" world", 6), 6);
    }
    EXPECT_EQ(read(u"out.txt"), "hello world");
    // Opening for writing does not make missing folders, so both this and the XML writer give
    // null.
    EXPECT_EQ(m_fileSystem->openWriteFile(u"no/such/folder/out.txt", false), nullptr);
    EXPECT_EQ(m_fileSystem->openXmlWriter(u"no/such/folder/out.xml"), nullptr);
    EXPECT_TRUE(m_fileSystem->renameFile(u"out.txt", u"renamed.txt"));
    EXPECT_FALSE(m_fileSystem->renameFile(u"out.txt", u"again.txt"));
    EXPECT_EQ(read(u"renamed.txt"), "hello world");
    EXPECT_TRUE(m_fileSystem->deleteFile(u"renamed.txt"));
    EXPECT_FALSE(m_fileSystem->deleteFile(u"renamed.txt"));
    EXPECT_EQ(read(u"renamed.txt"), "null");
}

TEST_F(VirtualFileSystemTest, XmlReadersAndWritersGoThroughTheLookup) {
    {
        // The block ends the writer before the file is opened for reading, so the reader finds the
        // finished document.
        CRefHolder<tov::io::IXmlWriter> writer(m_fileSystem->openXmlWriter(u"saved.xml"));
        ASSERT_TRUE(writer);
        writer->writeXmlHeader();
        writer->writeElement(u"Root", true, u"Name", u"disk");
    }
    CRefHolder<tov::io::IXmlReader> fromDisk(m_fileSystem->openXmlReader(u"saved.xml"));
    ASSERT_TRUE(fromDisk);
    ASSERT_TRUE(fromDisk->read());
    // Steps over what comes before the first element, such as the XML header. If there were no
    // element, read would give false and end the loop, and the attribute check would then fail.
    while (fromDisk->getNodeType() != tov::io::XML_NODE_ELEMENT && fromDisk->read()) {
    }
    EXPECT_EQ(fromDisk->getAttributeValue(u"Name"), CStringW(u"disk"));

    writePacked("data.tca", {{"strings/strings.xml", "<Dictionary><s n=\"TitleName\">T</s></Dictionary>"}});
    ASSERT_NE(m_fileSystem->mountArchive(u"data.tca", kPassword), nullptr);
    CRefHolder<tov::io::IXmlReader> fromArchive(m_fileSystem->openXmlReader(u"strings/strings.xml"));
    ASSERT_TRUE(fromArchive);
    // This document has no header, so the very first node is the Dictionary element and no
    // skipping is needed.
    ASSERT_TRUE(fromArchive->read());
    EXPECT_EQ(fromArchive->getNodeName(), CStringW(u"Dictionary"));
    EXPECT_EQ(m_fileSystem->openXmlReader(u"missing.xml"), nullptr);
    EXPECT_EQ(m_fileSystem->createXmlReader(nullptr), nullptr);
    // Unlike the reader, a writer is created even without a file to write to.
    CRefHolder<tov::io::IXmlWriter> toNothing(m_fileSystem->createXmlWriter(nullptr));
    EXPECT_TRUE(toNothing);
}

TEST_F(VirtualFileSystemTest, MemoryFilesWrapBlocksAndVirtualFilesGrow) {
    // A null block is refused even though a size of 4 is given.
    EXPECT_EQ(m_fileSystem->openMemoryReadFile(nullptr, 4, u"none", false), nullptr);
    EXPECT_EQ(m_fileSystem->openMemoryWriteFile(nullptr, 4, u"none", false), nullptr);
    uint8_t block[4] = {1, 2, 3, 4};
    // The last argument says whether the file takes over the block. It must be false here, since
    // block lives on the stack; the heap block below is handed over with true, and the test does
    // not delete it.
    CRefHolder<IInputFile> reader(m_fileSystem->openMemoryReadFile(block, 4, u"block", false));
    ASSERT_TRUE(reader);
    EXPECT_EQ(tov::test::fileBytes(reader.get()), std::string("\x01\x02\x03\x04", 4));
    CRefHolder<tov::io::IOutputFile> writer(
        m_fileSystem->openMemoryWriteFile(new uint8_t[3], 3, u"owned", true));
    ASSERT_TRUE(writer);
    // A wrapped block cannot grow: of 4 bytes offered, the 3 that fit are written, and the result
    // reports that number and no error.
    EXPECT_EQ(writer->write("abcd", 4), 3);

    CRefHolder<tov::io::IOutputFile> grown(m_fileSystem->createVirtualFile(u"virtualFile", 4));
    ASSERT_TRUE(grown);
    // The virtual file was created with a size of 4 and still takes all 10 bytes, in contrast to
    // the wrapped block above.
    EXPECT_EQ(grown->write("0123456789", 10), 10);
    // One object is both the output and the input side. The pointer is borrowed from grown, so it
    // needs no holder and is valid only as long as grown is.
    auto* asInput = dynamic_cast<IInputFile*>(grown.get());
    ASSERT_NE(asInput, nullptr);
    EXPECT_EQ(tov::test::fileBytes(asInput), "0123456789");
    EXPECT_EQ(asInput->getPath(), CStringW(u"virtualFile"));
}

// The base class only hands back stored settings: with none set they are empty, and asking for the
// cache folder does not create it.
TEST_F(VirtualFileSystemTest, FolderSettingsStartEmpty) {
    EXPECT_TRUE(m_fileSystem->getUserDataFolder().empty());
    EXPECT_TRUE(m_fileSystem->getCommonDataFolder().empty());
    EXPECT_TRUE(m_fileSystem->getCacheFolder().empty());
    EXPECT_FALSE(std::filesystem::exists(path("cache")));
}

TEST_F(VirtualFileSystemTest, UniqueNamesArePrefixAndSixDigitsNotYetTaken) {
    // The services' generator is shared: seed it, and follow the same draws on a private one.
    const uint32_t seed = 1234567;
    SCOPED_TRACE("seed " + std::to_string(seed));
    tov::core::CRandom* shared = tov::getEngineServices()->getRandom();
    // From here to the call under test nothing else may draw from the shared generator, or the
    // private one would no longer be in step and the expected name would be wrong.
    shared->seed(seed);
    CRefHolder<tov::core::CRandom> oracle(new tov::core::CRandom());
    oracle->seed(seed);
    char digits[8];
    // The remainder is at most 999998, so six padded digits are enough and fit the buffer of 8
    // with the terminator. A draw of 1000041 leaves 42 and gives save000042.
    std::snprintf(digits, sizeof(digits), "%06u", oracle->next() % 999999);
    // Copied into a string at once, because the second draw overwrites the digits buffer.
    const std::string taken = std::string("save") + digits;
    std::snprintf(digits, sizeof(digits), "%06u", oracle->next() % 999999);
    const std::string expected = std::string("save") + digits;
    std::filesystem::create_directory(path("saves"));
    writeDiskFile(path("saves/" + taken), "taken");

    // The first draw gives the name that already exists in saves, so the file system has to draw
    // again and arrive at the second. The result is the bare name, without the folder in front.
    const CStringW name = m_fileSystem->makeUniqueFileName(u"saves", u"save");
    EXPECT_EQ(tov::test::utf8(tov::test::units(name)), expected);
    for (int i = 0; i < 50; ++i) {
        const std::string made =
            tov::test::utf8(tov::test::units(m_fileSystem->makeUniqueFileName(u"x", u"p_")));
        // Two characters of prefix and six digits. The folder x was never made, so a missing
        // folder does not prevent a name from being found.
        ASSERT_EQ(made.size(), 8u) << made;
        EXPECT_EQ(made.substr(0, 2), "p_");
        EXPECT_EQ(made.find_first_not_of("0123456789", 2), std::string::npos) << made;
    }
}

TEST(VirtualFileSystemLoaders, ProbeOrderIsPackedZipFolder) {
    CRefHolder<CVirtualFileSystem> fileSystem(new CVirtualFileSystem(nullptr));
    // A null loader has to be ignored; the mounts below go through the loaders after this call and
    // would trip over a stored null.
    fileSystem->registerArchiveLoader(nullptr);
    const struct {
        const char16_t* path;
        const char* type;
    } cases[] = {
        {u"DATA.TCA", "tca"},
        {u"data.zip", "zip"},
        {u"mods.PK3", "zip"},
        {u"assets", "mount"},
    };
    tov::test::CTempFolder folder;
    // The file system was created before the working folder changed, so the relative names below
    // have to be resolved at the time of the mount.
    tov::test::CScopedWorkingFolder working(folder.path());
    ASSERT_TRUE(working.entered());
    // Written with default options, so unlike the fixture's archives it is mounted without a
    // password. The archives here are empty, and an archive without entries still has to mount.
    writeDiskFile(folder.file("DATA.TCA"), tov::test::writePackedArchive({}, {}));
    writeDiskFile(folder.file("data.zip"), tov::test::writeZipArchive({}));
    writeDiskFile(folder.file("mods.PK3"), tov::test::writeZipArchive({}));
    std::filesystem::create_directory(folder.file("assets"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        IVirtualFilesReader* reader = fileSystem->mountArchive(c.path, nullptr);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(tov::test::utf8(tov::test::units(reader->getType())), c.type);
    }
    EXPECT_EQ(fileSystem->getArchiveCount(), 4u);
}

TEST(WriteFileReplacing, TheTemporaryReachesTheDiskBeforeTheRenameAndTheFolderAfterIt) {
    tov::test::CTempFolder folder;
    const std::string target = folder.file("profile.dat");
    const std::string temporary = target + ".tmp";
    CRefHolder<tov::test::CFaultyFileSystem> fileSystem(new tov::test::CFaultyFileSystem());
    auto writeNew = [](tov::io::IOutputFile* file) { return file->write("new", 3) == 3; };
    struct Case {
        const char* name;
        tov::test::EWriteFault fault;
        bool replaced;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"written",
         tov::test::EWriteFault::None,
         true,
         {"open " + temporary, "flush " + temporary, "close " + temporary,
          "rename " + temporary + " " + target, "flush folder " + folder.path() + "/"}},
        {"the disk refuses the flush",
         tov::test::EWriteFault::FlushFails,
         false,
         {"open " + temporary, "flush " + temporary, "close " + temporary}},
    };
    for (const Case& c : cases) {
        writeDiskFile(target, "old");
        fileSystem->fault = c.fault;
        fileSystem->steps.clear();
        EXPECT_EQ(tov::io::writeFileReplacing(fileSystem.get(), widePath(target), 3, writeNew), c.replaced)
            << c.name;
        EXPECT_EQ(fileSystem->steps, c.steps) << c.name;
        EXPECT_EQ(tov::test::readDiskFile(target).value_or("none"), c.replaced ? "new" : "old") << c.name;
        EXPECT_FALSE(std::filesystem::exists(temporary)) << c.name;
    }
}

TEST(WriteFileReplacing, DiskFilesAndFoldersFlushToTheDisk) {
    tov::test::CTempFolder folder;
    CRefHolder<CVirtualFileSystem> fileSystem(new CVirtualFileSystem(nullptr));
    CRefHolder<tov::io::IOutputFile> file(fileSystem->openWriteFile(widePath(folder.file("a.txt")), false));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->write("abc", 3), 3);
    EXPECT_TRUE(file->flushToDisk());
    EXPECT_TRUE(fileSystem->flushFolderToDisk(widePath(folder.path() + "/")));
    EXPECT_FALSE(fileSystem->flushFolderToDisk(widePath(folder.file("missing/"))));
    EXPECT_FALSE(fileSystem->flushFolderToDisk(widePath(folder.file("a.txt")))) << "not a folder";
    CRefHolder<tov::io::IOutputFile> memory(fileSystem->createVirtualFile(u"memory", 16));
    EXPECT_TRUE(memory->flushToDisk()) << "nothing on a disk to lose";
}
