/*
 * Lets tests build archives from bytes in memory and read files back as strings. The bytes are
 * copied into a named memory file, a reader is opened on it, and the read helpers turn whatever
 * the reader opens into an optional string. Files are released here; the readers go to the caller,
 * who must release them.
 */
#include "tests/support/ArchiveSupport.h"

#include "engine/io/MemoryFiles.h"
#include "engine/io/VirtualFilesReaderTca.h"
#include "engine/io/VirtualFilesReaderZip.h"
#include "engine/platform/host/HostText.h"
#include "tests/support/XmlSupport.h"

#include <cstring>
#include <fstream>

namespace tov {
namespace test {

namespace {

io::CMemoryFile* namedMemoryFile(const std::string& bytes, const char16_t* name) {
    // Allocates at least one byte, so empty input still gives a valid block. The block passes to
    // the memory file; nothing here deletes it.
    uint8_t* block = new uint8_t[bytes.size() ? bytes.size() : 1];
    std::memcpy(block, bytes.data(), bytes.size());
    return new io::CMemoryFile(block, static_cast<int32_t>(bytes.size()), name, true);
}

std::optional<std::string> takeBytes(io::IInputFile* file) {
    // A missing file gives nullopt, which keeps it apart from an empty one.
    if (!file) {
        return std::nullopt;
    }
    std::string bytes = fileBytes(file);
    file->release();
    return bytes;
}

} // namespace

core::CStringW widePath(const std::string& path) {
    return host::fromUtf8(path.c_str(), path.size());
}

std::optional<std::string> readArchiveFile(io::IVirtualFilesReader* reader, const core::CStringW& path) {
    return takeBytes(reader->openFile(path));
}

std::optional<std::string> readArchiveFileAt(io::IVirtualFilesReader* reader, uint32_t index) {
    return takeBytes(reader->openFileAt(index));
}

io::IVirtualFilesReader* packedReaderOf(const std::string& bytes, const char* password,
                                        const char16_t* name) {
    io::CMemoryFile* file = namedMemoryFile(bytes, name);
    io::IVirtualFilesReader* reader = new io::CVirtualFilesReaderTca(file, password);
    // Gives up this function's own reference; the reader goes on using the file.
    file->release();
    return reader;
}

io::IVirtualFilesReader* zipReaderOf(const std::string& bytes) {
    io::CMemoryFile* file = namedMemoryFile(bytes, u"memory.zip");
    io::IVirtualFilesReader* reader = new io::CVirtualFilesReaderZip(file);
    file->release();
    return reader;
}

void writeDiskFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace test
} // namespace tov
