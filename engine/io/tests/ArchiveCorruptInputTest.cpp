/*
 * Feeds damaged archives to the packed and zip readers and checks that whatever they still list
 * agrees with the bytes they were given. Each test builds a good sample as a string, damages a
 * copy by cutting it short or passing it through flipped, opens a reader on the copy and hands
 * that to checkPacked or checkZip. A reader that lists nothing passes, and so does an entry that
 * opens as null; a range outside the archive or a wrong size does not.
 */
#include "engine/io/VirtualFilesReaderTca.h"
#include "engine/io/VirtualFilesReaderZip.h"

#include "tests/support/ArchiveSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackedArchiveWriter.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using tov::core::CRefHolder;
using tov::io::IInputFile;
using tov::io::IVirtualFilesReader;
using tov::io::STcaFileEntry;
using tov::io::SZipFileEntry;
using tov::test::EDirectoryPlace;
using tov::test::SPackedArchiveOptions;
using tov::test::SZipEntry;

namespace {

// Used both to write the samples and to open them, so that the damage is the only difference a
// reader meets.
const char* const kPassword = "flip-test password";

// Builds the same four entries for either directory place. Their contents run from zero bytes to
// 1000, so empty and very short data are covered along with longer runs.
std::string packedSample(EDirectoryPlace place) {
    SPackedArchiveOptions options;
    options.password = kPassword;
    options.place = place;
    return tov::test::writePackedArchive({{"scenes/a.tscn", std::string(300, 'a')},
                                          {"b", "bbbb"},
                                          {"empty", ""},
                                          {"strings/strings.xml", std::string(1000, 's')}},
                                         options);
}

// Mixes the cases a zip reader has to tell apart: plain entries, deflated ones (method 8), a
// descriptor with and without its signature, and an entry marked with method 12.
std::string zipSample() {
    SZipEntry deflated{"deflated.txt", std::string(4000, 'd') + "tail"};
    deflated.method = 8;
    SZipEntry deferred{"deferred/d.bin", std::string(2000, 'x')};
    deferred.method = 8;
    deferred.descriptor = tov::test::EZipDescriptor::WithSignature;
    SZipEntry bare{"bare.txt", "descriptor without signature"};
    bare.descriptor = tov::test::EZipDescriptor::WithoutSignature;
    SZipEntry other{"other.bin", "method 12"};
    other.method = 12;
    return tov::test::writeZipArchive({{"stored.txt", "stored bytes"}, deflated, deferred, bare, other});
}

// Every entry the packed reader lists lies inside the archive and opens as null or whole.
void checkPacked(IVirtualFilesReader* reader, size_t archiveSize) {
    for (uint32_t i = 0; i < reader->getFileCount(); ++i) {
        const auto* entry = static_cast<const STcaFileEntry*>(reader->getEntry(i));
        ASSERT_NE(entry, nullptr);
        // The sum is formed in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus a size of 0x20
        // would wrap to 0x10 and pass as inside the archive.
        ASSERT_LE(static_cast<uint64_t>(entry->dataOffset) + entry->dataSize, archiveSize) << "entry " << i;
        CRefHolder<IInputFile> file(reader->openFileAt(i));
        if (file) {
            EXPECT_EQ(static_cast<uint32_t>(file->getSize()), entry->dataSize) << "entry " << i;
        }
        const int32_t found = reader->findFile(entry->name);
        ASSERT_GE(found, 0) << "entry " << i;
        // Compares names rather than indexes, since the lookup may land on another entry when two
        // carry the same name.
        EXPECT_EQ(reader->getEntry(static_cast<uint32_t>(found))->name, entry->name);
    }
}

// Every entry the zip reader lists has sizes the archive can hold and opens as null or with
// its stated size.
void checkZip(IVirtualFilesReader* reader, size_t archiveSize) {
    for (uint32_t i = 0; i < reader->getFileCount(); ++i) {
        const auto* entry = static_cast<const SZipFileEntry*>(reader->getEntry(i));
        ASSERT_NE(entry, nullptr);
        // Held in 64 bits so that neither the sum nor the product below wraps.
        const uint64_t compressed = entry->header.compressedSize;
        ASSERT_LE(entry->dataPosition + compressed, archiveSize) << "entry " << i;
        // Deflate expands data at most about 1032 to 1, so a larger claim cannot be true. With the
        // fixed allowance, 100 compressed bytes may state up to 168736.
        ASSERT_LE(entry->header.uncompressedSize, 1032 * compressed + 65536) << "entry " << i;
        CRefHolder<IInputFile> file(reader->openFileAt(i));
        if (!file) {
            continue;
        }
        // Method 0 data is handed out as it lies in the archive, so its length is the compressed
        // size, even if damage has made the two size fields differ.
        const uint32_t expected = entry->header.compressionMethod == 0 ? entry->header.compressedSize
                                                                       : entry->header.uncompressedSize;
        EXPECT_EQ(static_cast<uint32_t>(file->getSize()), expected) << "entry " << i;
        std::string bytes(static_cast<size_t>(file->getSize()), '\0');
        // A full read shows that the stated size is backed by data; an empty entry must return 0.
        EXPECT_EQ(file->read(bytes.data(), file->getSize()), file->getSize()) << "entry " << i;
    }
}

// bytes with a few bytes XORed with non-zero values at random positions.
std::string flipped(const std::string& bytes, std::mt19937& generator) {
    std::string out = bytes;
    // The remainder is 0 to 3, which gives one to four flips.
    const int flips = 1 + static_cast<int>(generator() % 4);
    for (int i = 0; i < flips; ++i) {
        // Needs non-empty input, as the remainder by a size of zero is undefined.
        const size_t at = generator() % out.size();
        // The mask runs from 1 to 255, so each flip changes the byte it hits. Two flips can still
        // meet at one position and cancel out.
        out[at] = static_cast<char>(out[at] ^ (1 + generator() % 255));
    }
    return out;
}

} // namespace

TEST(ArchiveCorruptInput, TruncatedPackedArchivesFailCleanly) {
    for (const EDirectoryPlace place : {EDirectoryPlace::AfterData, EDirectoryPlace::AfterHeader}) {
        const std::string whole = packedSample(place);
        // Covers every proper prefix, starting with the empty one; the whole archive is left out.
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE("length " + std::to_string(length));
            CRefHolder<IVirtualFilesReader> reader(
                tov::test::packedReaderOf(whole.substr(0, length), kPassword));
            checkPacked(reader.get(), length);
            // With the directory last, any cut removes part of it and nothing may be listed. With
            // the directory after the header, a cut may reach only the data, so the count is left
            // open.
            if (place == EDirectoryPlace::AfterData) {
                EXPECT_EQ(reader->getFileCount(), 0u) << "the directory is cut";
            }
        }
    }
}

TEST(ArchiveCorruptInput, FlippedPackedArchivesFailCleanly) {
    const uint32_t seed = 0x7CA5EED;
    // One generator serves both places, so repeating a round means running all rounds before it.
    // The standard fixes the output of mt19937, and flipped uses no library distribution, so the
    // sequence is the same on every platform.
    std::mt19937 generator(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (const EDirectoryPlace place : {EDirectoryPlace::AfterData, EDirectoryPlace::AfterHeader}) {
        const std::string whole = packedSample(place);
        for (int round = 0; round < 3000; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const std::string bytes = flipped(whole, generator);
            CRefHolder<IVirtualFilesReader> reader(tov::test::packedReaderOf(bytes, kPassword));
            checkPacked(reader.get(), bytes.size());
            // A failed ASSERT inside checkPacked returns only from that helper; without this test
            // the remaining rounds would still run.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(ArchiveCorruptInput, TruncatedZipArchivesFailCleanly) {
    const std::string whole = zipSample();
    // Declared outside the loop so that it spans every reader opened there.
    tov::test::CLogCapture quiet;
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        CRefHolder<IVirtualFilesReader> reader(tov::test::zipReaderOf(whole.substr(0, length)));
        checkZip(reader.get(), length);
    }
}

TEST(ArchiveCorruptInput, FlippedZipArchivesFailCleanly) {
    const uint32_t seed = 0x21FF11;
    std::mt19937 generator(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string whole = zipSample();
    tov::test::CLogCapture quiet;
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string bytes = flipped(whole, generator);
        CRefHolder<IVirtualFilesReader> reader(tov::test::zipReaderOf(bytes));
        checkZip(reader.get(), bytes.size());
        if (HasFatalFailure()) {
            return;
        }
    }
}
