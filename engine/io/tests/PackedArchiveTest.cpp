/*
 * Checks the packed archive reader against archives built in memory by a test writer. The writer
 * turns a list of entries into bytes, with options for the password, the place of the directory
 * and deliberately wrong directory fields; the reader is then built from those bytes and a
 * password. Tests compare names, offsets and contents with the original list, and compare the text
 * in which the reader reports a problem with its directory. Stored bytes after the 16-byte header
 * are XORed with the repeating password, so several tests start at odd places in the key.
 */
#include "engine/io/VirtualFilesReaderTca.h"

#include "tests/support/ArchiveSupport.h"
#include "tests/support/PackedArchiveWriter.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::io::CVirtualFilesReaderLoaderTca;
using tov::io::CVirtualFilesReaderTca;
using tov::io::IVirtualFilesReader;
using tov::io::STcaFileEntry;
using tov::test::archiveEntryOf;
using tov::test::EDirectoryPlace;
using tov::test::packedReaderOf;
using tov::test::readArchiveFile;
using tov::test::readArchiveFileAt;
using tov::test::SPackedArchiveLayout;
using tov::test::SPackedArchiveOptions;
using tov::test::SPackedEntry;
using tov::test::writePackedArchive;

namespace {

// The game's password is 59 characters long; this one is ours.
const std::string kLongPassword = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVW";

// Other tests refer to these entries by index, and one relies on the last being 3000 bytes long,
// so the order matters. It is deliberately not the sorted order. The contents include a zero byte,
// which would cut short anything handled as a C string, and the names include a byte above 0x7F.
std::vector<SPackedEntry> sampleEntries() {
    return {
        {"scenes/LogosScene.tscn", "<SceneNode Type=\"SceneNode\" />"},
        {"strings/strings.xml", std::string("odd\0length", 10) + "!"},
        {std::string("caf\xE9.txt"), "accented name"},
        {"empty.bin", ""},
        {"a", std::string(3000, '\x5A')},
    };
}

// What the packed reader found wrong with its directory.
std::string problemOf(IVirtualFilesReader* reader) {
    // The cast is valid only for readers of packed archives. The text is copied into the returned
    // string, so it does not depend on the reader afterwards.
    return static_cast<CVirtualFilesReaderTca*>(reader)->getDirectoryProblem().c_str();
}

// Each byte of a stored name as one code unit, as the reader widens it.
CStringW widenBytes(const std::string& bytes) {
    CStringW name;
    // Reading the bytes as unsigned keeps 0xE9 as code unit 0x00E9. Where char is signed, it would
    // otherwise widen to 0xFFE9 and the name would not be found.
    for (unsigned char byte : bytes) {
        name.appendChar(byte);
    }
    return name;
}

} // namespace

TEST(PackedArchive, ReadsBackWhatTheWriterStored) {
    // An archive without a password is opened once with null and once with an empty string; both
    // must read it unmasked. The password lengths 59, 3 and 1 make the key wrap at different
    // rates.
    const struct {
        const char* what;
        std::string password;
        const char* given; // what the reader is handed
        EDirectoryPlace place;
    } cases[] = {
        {"no password, directory after the data", "", nullptr, EDirectoryPlace::AfterData},
        {"empty password, directory after the header", "", "", EDirectoryPlace::AfterHeader},
        {"long password, directory after the data", kLongPassword, kLongPassword.c_str(),
         EDirectoryPlace::AfterData},
        {"long password, directory after the header", kLongPassword, kLongPassword.c_str(),
         EDirectoryPlace::AfterHeader},
        {"three-letter password, directory after the data", "k3y", "k3y", EDirectoryPlace::AfterData},
        {"one-letter password, directory after the header", "\xA5", "\xA5", EDirectoryPlace::AfterHeader},
    };
    const std::vector<SPackedEntry> entries = sampleEntries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SPackedArchiveOptions options;
        options.password = c.password;
        options.place = c.place;
        // A conspicuous value in the reserved field: the archive has to read back the same
        // regardless.
        options.reserved = 0xDEADBEEF;
        SPackedArchiveLayout layout;
        CRefHolder<IVirtualFilesReader> reader(
            packedReaderOf(writePackedArchive(entries, options, &layout), c.given));
        EXPECT_EQ(reader->getType(), CStringW(u"tca"));
        ASSERT_EQ(reader->getFileCount(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i].name);
            const CStringW name = widenBytes(entries[i].name);
            // Looked up by name because the reader sorts its directory, while the layout and the
            // list keep the order of writing. Index i fits only those two.
            const STcaFileEntry* entry = archiveEntryOf<STcaFileEntry>(reader.get(), name);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->name, name);
            EXPECT_EQ(entry->dataOffset, layout.dataOffsets[i]);
            EXPECT_EQ(entry->dataSize, entries[i].data.size());
            const auto bytes = readArchiveFile(reader.get(), name);
            if (entries[i].data.empty()) {
                // The entry is present in the directory with size 0, but opening it gives no file.
                // Callers cannot take a failed open as proof that a name is missing.
                EXPECT_FALSE(bytes.has_value()) << "a size-0 entry opens as null";
            } else {
                ASSERT_TRUE(bytes.has_value());
                EXPECT_EQ(*bytes, entries[i].data);
            }
        }
        // Sorted by unsigned code units: "a" < "caf\u00e9.txt" < "empty.bin" < "scenes/..." < "strings/...".
        const char16_t* order[] = {u"a", u"caf\u00e9.txt", u"empty.bin", u"scenes/LogosScene.tscn",
                                   u"strings/strings.xml"};
        for (uint32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(reader->getEntry(i)->name, CStringW(order[i])) << "index " << i;
        }
        // With five entries, 5 is the first index out of range, and both calls answer it with
        // null.
        EXPECT_EQ(reader->getEntry(5), nullptr);
        EXPECT_EQ(reader->openFileAt(5), nullptr);
    }
}

TEST(PackedArchive, MasksFromTheByteAfterTheHeaderWithTheRunningPosition) {
    // Zero bytes at position 16 on: what is stored there is the password itself, repeated.
    std::vector<SPackedEntry> entries = {{"zeros", std::string(200, '\0')}};
    SPackedArchiveOptions options;
    options.password = kLongPassword;
    const std::string bytes = writePackedArchive(entries, options);
    // The length of 4 takes in the zero after the three letters. These bytes are readable although
    // a password is set, so the header start is not masked.
    ASSERT_EQ(bytes.substr(0, 4), std::string("TCA", 4));
    // XOR with zero yields the key itself. Position 16 holds key byte 0, position 16 + 58 = 74
    // holds the last one, and 75 starts the key again.
    EXPECT_EQ(bytes[16], kLongPassword[0]);
    EXPECT_EQ(bytes[74], kLongPassword[58]);
    EXPECT_EQ(bytes[75], kLongPassword[0]);

    CRefHolder<IVirtualFilesReader> reader(packedReaderOf(bytes, kLongPassword.c_str()));
    const auto data = readArchiveFile(reader.get(), u"zeros");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, std::string(200, '\0'));

    // A second stored file starting at an odd position: its key index is (position - 16) mod 59.
    entries.insert(entries.begin(), {"head", std::string(7, 'h')});
    const std::string shifted = writePackedArchive(entries, options);
    CRefHolder<IVirtualFilesReader> shiftedReader(packedReaderOf(shifted, kLongPassword.c_str()));
    // The fallback text turns a file that did not open into an ordinary mismatch, where value()
    // would throw.
    EXPECT_EQ(readArchiveFile(shiftedReader.get(), u"zeros").value_or("null"), std::string(200, '\0'));
    EXPECT_EQ(readArchiveFile(shiftedReader.get(), u"head").value_or("null"), std::string(7, 'h'));
}

TEST(PackedArchive, UnmaskRunsTheKeyIndexOnAndWrapsIt) {
    // The archive is empty and written without a password. It only serves to obtain a reader that
    // holds the key abc, so that unmask can be called directly.
    CRefHolder<IVirtualFilesReader> reader(packedReaderOf(writePackedArchive({}, {}), "abc"));
    auto* packed = static_cast<CVirtualFilesReaderTca*>(reader.get());
    uint8_t data[5] = {0, 0, 0, 0, 0};
    // Starting at key index 1, the five zero bytes become b, c, a, b, c. The result is the index
    // for the next byte, (1 + 5) mod 3 = 0, which lets a caller unmask a long run in pieces.
    EXPECT_EQ(packed->unmask(data, 5, 1), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 5), "bcabc");
    CRefHolder<IVirtualFilesReader> plain(packedReaderOf(writePackedArchive({}, {}), nullptr));
    uint8_t untouched[2] = {7, 9};
    // Without a password the bytes stay as they are and the returned index is 0.
    EXPECT_EQ(static_cast<CVirtualFilesReaderTca*>(plain.get())->unmask(untouched, 2, 0), 0u);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(untouched[1], 9);
}

// Runs of every length around the key's own repeats, from every kind of key index, against a
// byte-by-byte XOR; and whole stored files longer than those repeats read back as written.
TEST(PackedArchive, LongRunsUnmaskAsByteByByte) {
    CRefHolder<IVirtualFilesReader> reader(packedReaderOf(writePackedArchive({}, {}), kLongPassword.c_str()));
    auto* packed = static_cast<CVirtualFilesReaderTca*>(reader.get());
    const uint32_t length = static_cast<uint32_t>(kLongPassword.size());
    // With a key of 59 bytes, 4130 is exactly 70 repeats, and 4131 goes one byte beyond. The small
    // counts cover runs shorter than one repeat, where handling several bytes at once would have
    // to stop early.
    for (uint32_t count : {1u, 7u, 8u, 59u, 4095u, 4130u, 4131u, 9000u}) {
        // The last two values are not below the key length, so unmask has to reduce the starting
        // index itself: 59 acts like 0 and 200 like 23.
        for (uint32_t key : {0u, 1u, 29u, 58u, 59u, 200u}) {
            SCOPED_TRACE("count " + std::to_string(count) + ", key " + std::to_string(key));
            std::vector<uint8_t> data(count);
            std::vector<uint8_t> expected(count);
            for (uint32_t i = 0; i < count; ++i) {
                data[i] = static_cast<uint8_t>(i * 31 + 7);
                // The plain definition of the masking, one byte at a time, used as the reference
                // for whatever faster way unmask takes.
                expected[i] = data[i] ^ static_cast<uint8_t>(kLongPassword[(key + i) % length]);
            }
            // For count 8 and key 58 the next index is 66 mod 59 = 7.
            EXPECT_EQ(packed->unmask(data.data(), count, key), (key + count) % length);
            EXPECT_EQ(data, expected);
        }
    }
    std::string big(20000, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        // The i / 977 term shifts the pattern as it goes, so it does not simply repeat every 256
        // bytes and a block read from the wrong place shows up.
        big[i] = static_cast<char>(i * 131 + i / 977);
    }
    // The first file has 4099 bytes so that the second begins inside the key, at index 4099 mod 59
    // = 28.
    const std::vector<SPackedEntry> entries = {{"odd", std::string(4099, 'o')}, {"big", big}};
    CRefHolder<IVirtualFilesReader> archive(packedReaderOf(
        writePackedArchive(entries, SPackedArchiveOptions(kLongPassword)), kLongPassword.c_str()));
    EXPECT_EQ(readArchiveFile(archive.get(), u"big").value_or("null"), big);
    EXPECT_EQ(readArchiveFile(archive.get(), u"odd").value_or("null"), std::string(4099, 'o'));
}

TEST(PackedArchive, LookupsAreExact) {
    CRefHolder<IVirtualFilesReader> reader(packedReaderOf(writePackedArchive(sampleEntries(), {}), nullptr));
    // Paths match code unit by code unit: no folding of case, no exchange of separators, no
    // trimming of a trailing space, and no match for a mere folder prefix. The last path is what
    // the accented name would become if its byte were widened with its sign.
    const struct {
        const char16_t* path;
        bool found;
    } cases[] = {
        {u"scenes/LogosScene.tscn", true},
        {u"Scenes/LogosScene.tscn", false},
        {u"scenes\\LogosScene.tscn", false},
        {u"scenes/LogosScene.tscn ", false},
        {u"scenes", false},
        {u"", false},
        {u"caf\u00e9.txt", true},
        {u"caf\uffe9.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reader->findFile(c.path) >= 0, c.found) << tov::test::utf8(c.path);
        EXPECT_EQ(readArchiveFile(reader.get(), c.path).has_value(), c.found) << tov::test::utf8(c.path);
    }
}

TEST(PackedArchive, EachOpenReadsItsOwnCopy) {
    // Masked with a password, so the content has to be unmasked for each open separately.
    CRefHolder<IVirtualFilesReader> reader(packedReaderOf(writePackedArchive(sampleEntries(), {"pw"}), "pw"));
    const int32_t index = reader->findFile(u"a");
    ASSERT_GE(index, 0);
    CRefHolder<tov::io::IInputFile> first(reader->openFileAt(static_cast<uint32_t>(index)));
    CRefHolder<tov::io::IInputFile> second(reader->openFileAt(static_cast<uint32_t>(index)));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    char byte = 0;
    // Moving the first file must leave the second at 0; files that shared one position would fail
    // here.
    EXPECT_EQ(first->read(&byte, 1), 1);
    EXPECT_EQ(first->getPosition(), 1);
    EXPECT_EQ(second->getPosition(), 0);
    EXPECT_EQ(first->getPath(), CStringW(u"a"));
    EXPECT_EQ(first->getSize(), 3000);
}

TEST(PackedArchive, DataPastTheEndDropsItsEntryAndABrokenDirectoryDropsEveryEntry) {
    const struct {
        const char* what;
        // An index into the sample entries, naming the one whose directory record is falsified.
        // The optional fields after it replace what the writer would record; an empty one keeps
        // the true value.
        size_t entry;
        std::optional<uint32_t> offset;
        std::optional<uint32_t> size;
        std::optional<uint16_t> nameLength;
        std::optional<uint32_t> entryCount;
        // Only the entry's data is out of reach: the others stay.
        bool alone;
        // How the problem the reader names begins.
        const char* problem;
    } cases[] = {
        {"a size past the end", 2, std::nullopt, 100000, std::nullopt, std::nullopt, true,
         "1 of its 5 entries run past its end"},
        {"an offset past the end", 1, 100000, std::nullopt, std::nullopt, std::nullopt, true,
         "1 of its 5 entries run past its end"},
        {"offset and size wrapping 32 bits", 4, 0xFFFFFFF0u, 0x20u, std::nullopt, std::nullopt, true,
         "1 of its 5 entries run past its end"},
        {"a size of 4 GiB - 1", 0, std::nullopt, 0xFFFFFFFFu, std::nullopt, std::nullopt, true,
         "1 of its 5 entries run past its end"},
        {"a last name running past the end", 4, std::nullopt, std::nullopt, 0xFFFF, std::nullopt, false,
         "its directory breaks off after 4 of 5 entries"},
        {"more entries counted than written", 0, std::nullopt, std::nullopt, std::nullopt, 6u, false,
         "its directory breaks off after "},
        {"an entry count of 4 Gi - 1", 0, std::nullopt, std::nullopt, std::nullopt, 0xFFFFFFFFu, false,
         "its directory breaks off after "},
    };
    // Both places of the directory are tried, since damage is found differently when file data
    // follows the directory than when the archive ends with it. The wrapping case adds up to 0x10
    // in 32 bits, which would look like a small, valid end, so the range check has to catch it
    // without that sum.
    for (const EDirectoryPlace place : {EDirectoryPlace::AfterData, EDirectoryPlace::AfterHeader}) {
        for (const auto& c : cases) {
            if (c.nameLength && place == EDirectoryPlace::AfterHeader) {
                continue; // the name would run into the data, which is not past the end
            }
            SCOPED_TRACE(c.what);
            std::vector<SPackedEntry> entries = sampleEntries();
            // Only the directory record is falsified; the stored data and the other records remain
            // as written.
            entries[c.entry].recordedOffset = c.offset;
            entries[c.entry].recordedSize = c.size;
            entries[c.entry].recordedNameLength = c.nameLength;
            SPackedArchiveOptions options;
            options.password = "secret";
            options.place = place;
            options.recordedEntryCount = c.entryCount;
            CRefHolder<IVirtualFilesReader> reader(
                packedReaderOf(writePackedArchive(entries, options), "secret"));
            // A search backwards from position 0 can match only at the very start, so this is a
            // prefix test that yields 0 when the problem begins as expected.
            EXPECT_EQ(problemOf(reader.get()).rfind(c.problem, 0), 0u) << problemOf(reader.get());
            if (!c.alone) {
                // When the directory breaks off, entries parsed before the break are dropped as
                // well, so a caller sees an empty archive and not a partial one.
                EXPECT_EQ(reader->getFileCount(), 0u);
                EXPECT_EQ(reader->getEntry(0), nullptr);
                EXPECT_EQ(reader->openFileAt(0), nullptr);
                continue;
            }
            EXPECT_EQ(reader->getFileCount(), entries.size() - 1);
            for (size_t e = 0; e < entries.size(); ++e) {
                const CStringW name = widenBytes(entries[e].name);
                // The entry whose data is out of reach must be gone from lookups, not merely fail
                // on opening.
                if (e == c.entry) {
                    EXPECT_EQ(reader->findFile(name), -1) << entries[e].name;
                    EXPECT_FALSE(readArchiveFile(reader.get(), name)) << entries[e].name;
                } else if (!entries[e].data.empty()) {
                    // Empty entries are passed over because they open as null even in an intact
                    // archive.
                    EXPECT_EQ(readArchiveFile(reader.get(), name).value_or("null"), entries[e].data)
                        << entries[e].name;
                }
            }
        }
    }
}

// An archive cut inside its last stored file (its directory comes first) keeps every other file.
TEST(PackedArchive, AnArchiveCutShortKeepsTheFilesBeforeTheCut) {
    const std::vector<SPackedEntry> entries = sampleEntries();
    SPackedArchiveOptions options;
    options.password = kLongPassword;
    options.place = EDirectoryPlace::AfterHeader;
    const std::string whole = writePackedArchive(entries, options);
    // The last entry, "a", is stored last and is 3000 bytes long.
    const std::string cut = whole.substr(0, whole.size() - 1000);
    // The directory lies before the data and is intact, but it still records 3000 bytes for the
    // last file, of which only 2000 remain. The reader has to compare that range with the real
    // size and drop the entry.
    CRefHolder<IVirtualFilesReader> reader(packedReaderOf(cut, kLongPassword.c_str()));
    EXPECT_EQ(reader->getFileCount(), entries.size() - 1);
    EXPECT_EQ(reader->findFile(u"a"), -1);
    EXPECT_FALSE(readArchiveFile(reader.get(), u"a"));
    // Stops before the last entry, the one that was cut.
    for (size_t e = 0; e + 1 < entries.size(); ++e) {
        const CStringW name = widenBytes(entries[e].name);
        EXPECT_GE(reader->findFile(name), 0) << entries[e].name;
        if (!entries[e].data.empty()) {
            EXPECT_EQ(readArchiveFile(reader.get(), name).value_or("null"), entries[e].data)
                << entries[e].name;
        }
    }
}

TEST(PackedArchive, HeadersThatAreNotAnArchiveGiveAnEmptyDirectory) {
    const std::string good = writePackedArchive(sampleEntries(), {});
    std::string badMagic = good;
    // Replaces the zero byte after the three letters, so the magic has to be compared over all
    // four bytes.
    badMagic[3] = 'X';
    std::string directoryOffsetPastEnd = good;
    // Byte 7 belongs to the directory offset, and this value makes the offset far larger than the
    // archive.
    directoryOffsetPastEnd[7] = '\x7F';
    // Each damaged header yields zero entries and its own message. An archive that simply has no
    // entries also counts 0 but reports an empty problem, which is how a caller can tell the two
    // apart. A length of 15 is one byte short of the header.
    const struct {
        const char* what;
        std::string bytes;
        uint32_t count;
        const char* problem;
    } cases[] = {
        {"empty file", "", 0, "it is shorter than its 16-byte header"},
        {"header cut short", good.substr(0, 15), 0, "it is shorter than its 16-byte header"},
        {"wrong magic", badMagic, 0, "its header is not that of a packed archive"},
        {"directory offset past the end", directoryOffsetPastEnd, 0,
         "its directory lies past its end (the file is cut short or damaged, or was packed with another "
         "password)"},
        {"no entries", writePackedArchive({}, {}), 0, ""},
        {"the whole archive", good, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHolder<IVirtualFilesReader> reader(packedReaderOf(c.bytes, nullptr));
        EXPECT_EQ(reader->getFileCount(), c.count);
        // The sample entries contain this name, so it is found exactly when the directory was
        // read.
        EXPECT_EQ(reader->findFile(u"a") >= 0, c.count > 0);
        EXPECT_EQ(problemOf(reader.get()), c.problem);
    }
}

// A password that is not the archive's unmasks the directory to noise, which the reader names
// (it cannot tell it from damage), and keeps what the Part asks of it.
TEST(PackedArchive, ADirectoryOfNoiseIsNamedAsSuch) {
    for (const EDirectoryPlace place : {EDirectoryPlace::AfterData, EDirectoryPlace::AfterHeader}) {
        SPackedArchiveOptions options(kLongPassword);
        options.place = place;
        const std::string bytes = writePackedArchive(sampleEntries(), options);
        // The control case: with the matching password no problem is reported, so the one below
        // stems from the password alone.
        CRefHolder<IVirtualFilesReader> right(packedReaderOf(bytes, kLongPassword.c_str()));
        EXPECT_EQ(problemOf(right.get()), "");
        CRefHolder<IVirtualFilesReader> wrong(packedReaderOf(bytes, "another password"));
        // Only demands that some problem is named. Which one depends on where the noise leads: a
        // wrong offset, a directory that breaks off, or names that are not text.
        EXPECT_NE(problemOf(wrong.get()), "") << "the directory read as if whole";
        EXPECT_EQ(wrong->findFile(u"scenes/LogosScene.tscn"), -1);
    }
    // Names with control characters cannot be what the packer stored.
    CRefHolder<IVirtualFilesReader> garbled(
        packedReaderOf(writePackedArchive({{"ok", "1"}, {std::string("bad\x01name"), "2"}}, {}), nullptr));
    // Control characters in one name are reported, yet both entries stay. Unlike a directory that
    // breaks off, this problem does not empty the archive, so a caller has to ask for the problem
    // and cannot judge by the count.
    EXPECT_EQ(garbled->getFileCount(), 2u);
    EXPECT_EQ(
        problemOf(garbled.get()),
        "its directory's names are not text (the file is cut short or damaged, or was packed with another "
        "password)");
}

TEST(PackedArchive, TheReaderIsNamedByItsFileWithForwardSlashes) {
    // Backslashes in the given file name come back as forward slashes in the reader's name. Paths
    // looked up inside the archive get no such treatment.
    CRefHolder<IVirtualFilesReader> reader(
        packedReaderOf(writePackedArchive({}, {}), nullptr, u"C:\\games\\data.tca"));
    EXPECT_EQ(reader->getName(), CStringW(u"C:/games/data.tca"));
}
