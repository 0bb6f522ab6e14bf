/*
 * The tests build zip archives in memory with writeZipArchive, open them through zipReaderOf and
 * check which entries are listed and what each one opens to. Failure can come at two points: an
 * entry with impossible sizes is missing from the list, while one with an unsupported method or a
 * damaged stream is listed and fails only on opening. The reader finds entries by walking from one
 * to the next, so a wrong compressed size also costs the entries behind it. For that reason many
 * archives have a good entry after the bad one.
 */
#include "engine/io/VirtualFilesReaderZip.h"

#include "engine/io/PartialInputFile.h"
#include "tests/support/ArchiveSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::io::CVirtualFilesReaderLoaderZip;
using tov::io::IInputFile;
using tov::io::IVirtualFilesReader;
using tov::io::SZipFileEntry;
using tov::test::archiveEntryOf;
using tov::test::CLogCapture;
using tov::test::deflateRaw;
using tov::test::EZipDescriptor;
using tov::test::readArchiveFile;
using tov::test::SZipEntry;
using tov::test::writeZipArchive;
using tov::test::zipReaderOf;

namespace {

// Bytes that deflate poorly and well, from a fixed seed.
std::string mixedBytes(size_t count, uint32_t seed) {
    // The standard fixes the output of this generator, so one seed gives the same bytes on every
    // platform. Every third byte is random and the two after it come from a repeating run of seven
    // letters.
    std::mt19937 generator(seed);
    std::string bytes;
    for (size_t i = 0; i < count; ++i) {
        bytes.push_back(i % 3 == 0 ? static_cast<char>(generator()) : static_cast<char>('a' + i % 7));
    }
    return bytes;
}

SZipEntry stored(const std::string& name, const std::string& data) {
    SZipEntry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

SZipEntry deflated(const std::string& name, const std::string& data) {
    SZipEntry entry = stored(name, data);
    // Method 8 is deflate in the zip format.
    entry.method = 8;
    return entry;
}

} // namespace

// Covers the ways an entry can be laid out in one archive: stored or deflated, in folders, empty,
// with an extra field, and with its sizes written after the data.
TEST(ZipArchive, ReadsStoredDeflatedNestedAndDeferredEntriesByteExact) {
    const uint32_t seed = 20240611;
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string big = mixedBytes(300000, seed);
    SZipEntry withSignature = deflated("later/descriptor.bin", big);
    withSignature.descriptor = EZipDescriptor::WithSignature;
    SZipEntry withoutSignature = stored("later/plain-descriptor.txt", "sizes after the data");
    withoutSignature.descriptor = EZipDescriptor::WithoutSignature;
    SZipEntry withExtra = stored("extra.txt", "after an extra field");
    // The length is given because the field holds a zero byte, which would end the literal early.
    withExtra.extra = std::string("\x55\x54\x05\x00\x01\x02\x03\x04\x05", 9);
    // The entries with descriptors stand before others on purpose. The later ones are found only
    // if the reader steps over data and descriptor by the right distance.
    const std::vector<SZipEntry> entries = {
        stored("a/b.txt", "stored text"),
        deflated("c.txt", "deflated text, deflated text, deflated text"),
        deflated("x/y/z/deep.bin", mixedBytes(5000, seed + 1)),
        withSignature,
        withoutSignature,
        deflated("empty.txt", ""),
        withExtra,
        stored("last.txt", "found after the descriptors"),
    };
    CRefHolder<IVirtualFilesReader> reader(zipReaderOf(writeZipArchive(entries)));
    EXPECT_EQ(reader->getType(), CStringW(u"zip"));
    EXPECT_EQ(reader->getName(), CStringW(u"memory.zip"));
    ASSERT_EQ(reader->getFileCount(), entries.size());
    for (const SZipEntry& expected : entries) {
        SCOPED_TRACE(expected.name);
        const CStringW path = tov::test::widePath(expected.name);
        const SZipFileEntry* entry = archiveEntryOf<SZipFileEntry>(reader.get(), path);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->header.compressionMethod, expected.method);
        EXPECT_EQ(entry->header.uncompressedSize, expected.data.size());
        const auto bytes = readArchiveFile(reader.get(), path);
        ASSERT_TRUE(bytes.has_value());
        // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes.
        EXPECT_TRUE(*bytes == expected.data) << "contents differ";
    }
    // The directory keeps its closing slash, and an entry at the top level has an empty one.
    EXPECT_EQ(archiveEntryOf<SZipFileEntry>(reader.get(), u"x/y/z/deep.bin")->directory, CStringW(u"x/y/z/"));
    EXPECT_EQ(archiveEntryOf<SZipFileEntry>(reader.get(), u"c.txt")->directory, CStringW());
    // A search needs the full path, in the same case and with forward slashes.
    EXPECT_EQ(reader->findFile(u"b.txt"), -1);
    EXPECT_EQ(reader->findFile(u"A/B.TXT"), -1);
    EXPECT_EQ(reader->findFile(u"a\\b.txt"), -1);
    // The count itself is the first index outside the list, and both calls answer it with null.
    EXPECT_EQ(reader->openFileAt(reader->getFileCount()), nullptr);
    EXPECT_EQ(reader->getEntry(reader->getFileCount()), nullptr);
}

// Stored data can be served as a range of the archive, while deflated data has to be unpacked into
// memory first. Either kind reports the unpacked size and the path of the entry, not that of the
// archive.
TEST(ZipArchive, StoredEntriesAreRangeViewsAndDeflatedOnesMemoryFiles) {
    CRefHolder<IVirtualFilesReader> reader(
        zipReaderOf(writeZipArchive({stored("a/b.txt", "0123456789"), deflated("c.txt", "abcabcabc")})));
    CRefHolder<IInputFile> view(reader->openFile(u"a/b.txt"));
    ASSERT_TRUE(view);
    EXPECT_NE(dynamic_cast<tov::io::CPartialInputFile*>(view.get()), nullptr);
    EXPECT_EQ(view->getSize(), 10);
    EXPECT_EQ(view->getPath(), CStringW(u"a/b.txt"));
    CRefHolder<IInputFile> inflated(reader->openFile(u"c.txt"));
    ASSERT_TRUE(inflated);
    EXPECT_NE(dynamic_cast<tov::io::CMemoryFile*>(inflated.get()), nullptr);
    EXPECT_EQ(inflated->getSize(), 9);
    EXPECT_EQ(inflated->getPath(), CStringW(u"c.txt"));
}

TEST(ZipArchive, AnUnsupportedMethodOrAnEncryptedEntryLogsAndOpensAsNull) {
    SZipEntry shrunk = stored("packed/other.bin", "not really compressed");
    shrunk.method = 12;
    SZipEntry encryptedStored = stored("packed/other.bin", "enciphered bytes");
    // Bit 0 of the flags marks an entry as encrypted. The data itself is left as it is, so the
    // refusal must come from the flag, also for a method the reader supports.
    encryptedStored.flags = 1;
    SZipEntry encryptedDeflated = deflated("packed/other.bin", "enciphered bytes, deflated");
    encryptedDeflated.flags = 1;
    const struct {
        const char* what;
        SZipEntry entry;
    } cases[] = {
        {"method 12", shrunk},
        {"encrypted and stored", encryptedStored},
        {"encrypted and deflated", encryptedDeflated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHolder<IVirtualFilesReader> reader(
            zipReaderOf(writeZipArchive({c.entry, stored("next.txt", "next")})));
        // The entry is still listed; it is refused only when it is opened.
        ASSERT_GE(reader->findFile(u"packed/other.bin"), 0);
        // Created after the archive was read, so it holds just what opening the entry logs.
        CLogCapture capture;
        EXPECT_FALSE(readArchiveFile(reader.get(), u"packed/other.bin").has_value());
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{"ERR: File has unsupported compression method: packed/other.bin"});
        // The text "null" takes the place of a missing result, which makes a failure show up as a
        // plain mismatch.
        EXPECT_EQ(readArchiveFile(reader.get(), u"next.txt").value_or("null"), "next");
    }
}

TEST(ZipArchive, ADamagedDeflateStreamOpensAsNullWithoutALogLine) {
    const std::string text = mixedBytes(20000, 7);
    const std::string stream = deflateRaw(text);
    std::string scrambled = stream;
    // Changes every fifth byte and keeps the length, so sizes still agree and only the stream is
    // wrong.
    for (size_t i = 0; i < scrambled.size(); i += 5) {
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0xA5);
    }
    const struct {
        const char* what;
        std::string encoded;
        // Unpacking must give exactly this many bytes. One more or one less than the 20000 in the
        // stream is refused, and so is 0 for a stream that holds data.
        uint32_t statedSize;
    } cases[] = {
        {"stream cut short", stream.substr(0, stream.size() / 2), static_cast<uint32_t>(text.size())},
        {"stream missing its last byte", stream.substr(0, stream.size() - 1),
         static_cast<uint32_t>(text.size())},
        {"stated size larger than the stream's", stream, static_cast<uint32_t>(text.size() + 1)},
        {"stated size smaller than the stream's", stream, static_cast<uint32_t>(text.size() - 1)},
        {"stated size zero", stream, 0},
        {"scrambled stream", scrambled, static_cast<uint32_t>(text.size())},
        {"no stream at all", "", static_cast<uint32_t>(text.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SZipEntry damaged = deflated("damaged.bin", text);
        // Replaces the packed data, while the stated size is set separately below, so stream and
        // size can disagree.
        damaged.encoded = c.encoded;
        damaged.statedUncompressedSize = c.statedSize;
        CRefHolder<IVirtualFilesReader> reader(
            zipReaderOf(writeZipArchive({damaged, deflated("fine.txt", "fine")})));
        ASSERT_GE(reader->findFile(u"damaged.bin"), 0);
        CLogCapture capture;
        EXPECT_FALSE(readArchiveFile(reader.get(), u"damaged.bin").has_value());
        // Opening gives no log line here, unlike an unsupported method, so the null result is the
        // only sign of damage.
        EXPECT_TRUE(capture.take().empty());
        EXPECT_EQ(readArchiveFile(reader.get(), u"fine.txt").value_or("null"), "fine");
    }
}

TEST(ZipArchive, SizesTheArchiveCannotHoldAreRefused) {
    SZipEntry zip64 = stored("zip64.bin", "sizes elsewhere");
    // In the zip format this value in a size field means that the real size is in a zip64 extra
    // field. Taken as a number it reaches far past the end of the archive.
    zip64.statedCompressedSize = 0xFFFFFFFF;
    zip64.statedUncompressedSize = 0xFFFFFFFF;
    SZipEntry tooLong = stored("toolong.bin", "short");
    tooLong.statedCompressedSize = 1000000;
    SZipEntry bomb = deflated("bomb.bin", "tiny");
    // Claims 2147483647 bytes from a stream of a few bytes, far more than deflate can expand to.
    // The entry is refused by its sizes alone, before anything is unpacked.
    bomb.statedUncompressedSize = 0x7FFFFFFF;
    // Copied after the stated size was set, so it makes the same claim, this time with its sizes
    // deferred.
    SZipEntry deferredBomb = bomb;
    deferredBomb.name = "deferred-bomb.bin";
    deferredBomb.descriptor = EZipDescriptor::WithSignature;
    const struct {
        const char* what;
        SZipEntry entry;
        // The walk needs the compressed size to find the next header. It is right for the two
        // entries with a wrong uncompressed size, so only those entries are lost.
        bool walkGoesOn; // whether the entry after it is still found
    } cases[] = {
        {"zip64 sizes", zip64, false},
        {"compressed size past the end", tooLong, false},
        {"uncompressed size beyond any inflation", bomb, true},
        {"deferred uncompressed size beyond any inflation", deferredBomb, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHolder<IVirtualFilesReader> reader(zipReaderOf(
            writeZipArchive({stored("first.txt", "first"), c.entry, stored("after.txt", "after")})));
        // Such an entry is not listed at all, in contrast to a damaged stream.
        EXPECT_EQ(reader->findFile(tov::test::widePath(c.entry.name)), -1);
        EXPECT_EQ(readArchiveFile(reader.get(), u"first.txt").value_or("null"), "first");
        EXPECT_EQ(reader->findFile(u"after.txt") >= 0, c.walkGoesOn);
    }
}

TEST(ZipArchive, DeferredSizesComeOnlyFromTheCentralDirectory) {
    SZipEntry deferred = deflated("deferred.txt", "sizes after the data");
    deferred.descriptor = EZipDescriptor::WithSignature;
    const std::vector<SZipEntry> entries = {stored("first.txt", "first"), deferred,
                                            stored("after.txt", "after")};
    // Without a central directory the walk cannot know where the deferred entry ends.
    CRefHolder<IVirtualFilesReader> bare(zipReaderOf(writeZipArchive(entries, false)));
    // The walk stops at the deferred entry, so "after.txt" is lost as well, although its own
    // header is complete.
    EXPECT_EQ(bare->getFileCount(), 1u);
    EXPECT_GE(bare->findFile(u"first.txt"), 0);
    // With one, its sizes and CRC are the central directory's.
    CRefHolder<IVirtualFilesReader> full(zipReaderOf(writeZipArchive(entries, true)));
    ASSERT_EQ(full->getFileCount(), 3u);
    const SZipFileEntry* entry = archiveEntryOf<SZipFileEntry>(full.get(), u"deferred.txt");
    ASSERT_NE(entry, nullptr);
    // The text has 20 characters; the packed size must match a separate run of the same
    // compression.
    EXPECT_EQ(entry->header.uncompressedSize, 20u);
    EXPECT_EQ(entry->header.compressedSize, deflateRaw("sizes after the data").size());
    EXPECT_EQ(readArchiveFile(full.get(), u"deferred.txt").value_or("null"), "sizes after the data");
    EXPECT_EQ(readArchiveFile(full.get(), u"after.txt").value_or("null"), "after");
}

// Input that is not a zip still gives a reader, one with an empty list, and not a null.
TEST(ZipArchive, AFileThatIsNoZipGivesNoEntries) {
    const struct {
        const char* what;
        // The cut at 32 skips the local entry: 30 bytes of header, one of name and one of data.
        // The cut at 20 ends inside a 30-byte header.
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "just some text, no header"},
        {"a central directory alone", writeZipArchive({stored("a", "b")}).substr(32)},
        {"a header cut short", writeZipArchive({stored("name.txt", "data")}).substr(0, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHolder<IVirtualFilesReader> reader(zipReaderOf(c.bytes));
        EXPECT_EQ(reader->getFileCount(), 0u);
        EXPECT_EQ(reader->openFileAt(0), nullptr);
    }
}
