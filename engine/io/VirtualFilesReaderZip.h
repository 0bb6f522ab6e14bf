#pragma once

#include "engine/core/Array.h"
#include "engine/core/Strings.h"
#include "engine/io/VirtualFilesReader.h"

#include <cstdint>

namespace tov {
namespace io {

// The 30-byte local file header of a zip entry, as read (little-endian in the file).
struct SZipFileHeader {
    uint32_t signature = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t compressionMethod = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
};

// One entry of a zip archive. When the local header defers its sizes (flag bit 3), the header
// holds the CRC-32 and sizes of the central directory instead.
struct SZipFileEntry : SVirtualFileEntry {
    core::CStringW directory;  // the name up to and including its last "/", else empty
    uint32_t dataPosition = 0; // file position of the entry's data
    SZipFileHeader header;
};

// A zip archive read by walking its local file headers. Stored entries are served as range
// views of the archive, deflated ones inflated into memory; other methods are refused.
class CVirtualFilesReaderZip : public CSortedFilesReader<SZipFileEntry> {
public:
    // Takes a reference to file (may be null: no entries) and walks its headers from the
    // file's position.
    explicit CVirtualFilesReaderZip(IInputFile* file);

    // Stored: a range view; deflated: a memory file, only when the stream ends with exactly the
    // stated size; another method: null with an ERR line. Null out of range.
    IInputFile* openFileAt(uint32_t index) override;

protected:
    // A reader of the given type and name over file (may be null).
    CVirtualFilesReaderZip(IInputFile* file, const char16_t* type, const core::CStringW& name);
    ~CVirtualFilesReaderZip() override;

private:
    void readDirectory();
    IInputFile* inflateEntry(const SZipFileEntry& entry);

    IInputFile* m_file;
};

// Recognises zip archives by a leading local header or the extension "zip" or "pk3".
class CVirtualFilesReaderLoaderZip : public CFileSystemReaderLoader {
public:
    // fileSystem is not owned; it opens the paths given to createReaderFromPath.
    explicit CVirtualFilesReaderLoaderZip(IVirtualFileSystem* fileSystem)
        : CFileSystemReaderLoader(fileSystem) {}

    // True when the 4 bytes at the file's position are a local header's signature.
    bool acceptsFile(IInputFile* file) override;
    // True for the extensions "zip" and "pk3" in any case.
    bool acceptsPath(const core::CStringW& path) const override;
    // A zip reader from position 0; the password is not used.
    IVirtualFilesReader* createReader(IInputFile* file, const char* password) override;

protected:
    ~CVirtualFilesReaderLoaderZip() override = default;
};

} // namespace io
} // namespace tov
