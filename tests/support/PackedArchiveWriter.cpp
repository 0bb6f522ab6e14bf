/*
 * Builds a packed archive in memory: a 16-byte header, then the directory and the data in the
 * chosen order. Positions are computed before any data is appended, so the directory can record
 * them wherever it lies, and masking comes last, over the finished bytes.
 */
#include "tests/support/PackedArchiveWriter.h"

namespace tov {
namespace test {

namespace {

void putU16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void putU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Overwrites four bytes in place, low byte first, so at + 4 must not exceed the size.
void setU32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

void maskPackedBytes(std::string& bytes, const std::string& password, uint32_t from) {
    if (password.empty()) {
        return;
    }
    // The subtraction is unsigned, so from must be at least 16. With the password "abc", bytes 16
    // and 19 both use 'a'. A second pass with the same arguments restores the bytes.
    for (size_t p = from; p < bytes.size(); ++p) {
        bytes[p] = static_cast<char>(bytes[p] ^ password[(p - 16) % password.size()]);
    }
}

std::string writePackedArchive(const std::vector<SPackedEntry>& entries, const SPackedArchiveOptions& options,
                               SPackedArchiveLayout* layout) {
    SPackedArchiveLayout where;
    size_t directoryLength = 0;
    for (const SPackedEntry& entry : entries) {
        // Two bytes of name length, the name, then four each for offset and size: "a.txt" takes
        // 15, so with the directory after the header its data starts at 31.
        directoryLength += 2 + entry.name.size() + 8;
    }

    // The length 4 takes in the literal's closing zero byte.
    std::string out("TCA", 4);
    putU32(out, 0);
    putU32(out, options.recordedEntryCount.value_or(static_cast<uint32_t>(entries.size())));
    putU32(out, options.reserved);

    const uint32_t dataStart =
        static_cast<uint32_t>(16 + (options.place == EDirectoryPlace::AfterHeader ? directoryLength : 0));
    uint32_t position = dataStart;
    for (const SPackedEntry& entry : entries) {
        where.dataOffsets.push_back(position);
        position += static_cast<uint32_t>(entry.data.size());
    }
    where.directoryOffset = options.place == EDirectoryPlace::AfterHeader ? 16 : position;

    std::string directory;
    for (size_t i = 0; i < entries.size(); ++i) {
        const SPackedEntry& entry = entries[i];
        where.entryOffsets.push_back(where.directoryOffset + static_cast<uint32_t>(directory.size()));
        // The recorded values change only what is written here. Positions and the reported layout
        // still follow the real sizes.
        putU16(directory, entry.recordedNameLength.value_or(static_cast<uint16_t>(entry.name.size())));
        directory += entry.name;
        putU32(directory, entry.recordedOffset.value_or(where.dataOffsets[i]));
        putU32(directory, entry.recordedSize.value_or(static_cast<uint32_t>(entry.data.size())));
    }

    if (options.place == EDirectoryPlace::AfterHeader) {
        out += directory;
    }
    for (const SPackedEntry& entry : entries) {
        out += entry.data;
    }
    if (options.place == EDirectoryPlace::AfterData) {
        out += directory;
    }
    // Fills in the zero written earlier as the second header word.
    setU32(out, 4, where.directoryOffset);
    maskPackedBytes(out, options.password);
    if (layout) {
        *layout = where;
    }
    return out;
}

} // namespace test
} // namespace tov
