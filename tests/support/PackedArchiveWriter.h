#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tov {
namespace test {

// One stored file of a packed archive. The optional fields replace what the directory records
// for it, to make broken archives.
struct SPackedEntry {
    SPackedEntry() = default;
    SPackedEntry(std::string entryName, std::string entryData)
        : name(std::move(entryName)), data(std::move(entryData)) {}

    std::string name; // the name's bytes as stored
    std::string data;
    std::optional<uint32_t> recordedOffset;
    std::optional<uint32_t> recordedSize;
    std::optional<uint16_t> recordedNameLength;
};

enum class EDirectoryPlace { AfterHeader, AfterData };

struct SPackedArchiveOptions {
    SPackedArchiveOptions(std::string archivePassword = std::string())
        : password(std::move(archivePassword)) {}

    std::string password; // empty: nothing masked
    EDirectoryPlace place = EDirectoryPlace::AfterData;
    uint32_t reserved = 0;                      // the header word the reader skips
    std::optional<uint32_t> recordedEntryCount; // replaces the header's entry count
};

// Where the writer put things, in file positions.
struct SPackedArchiveLayout {
    uint32_t directoryOffset = 0;
    std::vector<uint32_t> dataOffsets;  // per entry, in the order given
    std::vector<uint32_t> entryOffsets; // each directory entry's first byte
};

// A packed archive of the entries, masked with the password from position 16 on.
std::string writePackedArchive(const std::vector<SPackedEntry>& entries, const SPackedArchiveOptions& options,
                               SPackedArchiveLayout* layout = nullptr);

// XORs bytes from position from on with the password at index (position - 16) mod its length.
void maskPackedBytes(std::string& bytes, const std::string& password, uint32_t from = 16);

} // namespace test
} // namespace tov
