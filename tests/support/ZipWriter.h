#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tov {
namespace test {

// How an entry's sizes are given: in its local header, or deferred (flag bit 3) to a data
// descriptor after its data, with or without the descriptor's signature.
enum class EZipDescriptor { None, WithSignature, WithoutSignature };

// One entry of a zip archive. The optional fields replace what the writer would store, to make
// broken archives; stated sizes go everywhere sizes are written (local header, descriptor,
// central directory).
struct SZipEntry {
    SZipEntry() = default;
    SZipEntry(std::string entryName, std::string entryData)
        : name(std::move(entryName)), data(std::move(entryData)) {}

    std::string name;    // the name's bytes as stored
    std::string data;    // the plain contents
    uint16_t method = 0; // 0 stored, 8 deflated; any other: data written as it is
    uint16_t flags = 0;  // general-purpose bits besides the descriptor's (bit 0: encrypted)
    EZipDescriptor descriptor = EZipDescriptor::None;
    std::optional<std::string> encoded; // written in place of the encoded data
    std::optional<uint32_t> statedCompressedSize;
    std::optional<uint32_t> statedUncompressedSize;
    std::string extra; // the extra field
};

// A zip archive of the entries: local headers with their data, then (when asked) the central
// directory and its end record.
std::string writeZipArchive(const std::vector<SZipEntry>& entries, bool withCentralDirectory = true);

// data as a raw deflate stream (zlib, no header), at the given level.
std::string deflateRaw(const std::string& data, int level = 6);

} // namespace test
} // namespace tov
