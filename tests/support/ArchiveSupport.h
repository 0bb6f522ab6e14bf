#pragma once

#include "engine/core/Strings.h"
#include "engine/io/Files.h"
#include "engine/io/VirtualFilesReader.h"

#include <optional>
#include <string>

namespace tov {
namespace test {

// An engine path of a UTF-8 text.
core::CStringW widePath(const std::string& path);

// The bytes of a file as the reader opens it by path; nullopt when it opens as null.
std::optional<std::string> readArchiveFile(io::IVirtualFilesReader* reader, const core::CStringW& path);
// The same by index.
std::optional<std::string> readArchiveFileAt(io::IVirtualFilesReader* reader, uint32_t index);

// The reader's own record of the entry found for path, or null when absent.
template <class TEntry>
const TEntry* archiveEntryOf(io::IVirtualFilesReader* reader, const core::CStringW& path) {
    const int32_t index = reader->findFile(path);
    return index < 0 ? nullptr : static_cast<const TEntry*>(reader->getEntry(static_cast<uint32_t>(index)));
}

// A packed-archive reader over a memory file named name holding bytes (one reference for the
// caller).
io::IVirtualFilesReader* packedReaderOf(const std::string& bytes, const char* password,
                                        const char16_t* name = u"memory");
// A zip reader over a memory file holding bytes (one reference for the caller).
io::IVirtualFilesReader* zipReaderOf(const std::string& bytes);

// Writes bytes to a disk file (UTF-8 path), replacing it.
void writeDiskFile(const std::string& path, const std::string& bytes);

} // namespace test
} // namespace tov
