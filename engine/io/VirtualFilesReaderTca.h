#pragma once

#include "engine/core/Array.h"
#include "engine/core/Strings.h"
#include "engine/io/VirtualFilesReader.h"

#include <cstdint>

namespace tov {
namespace io {

// One directory entry of the packed archive.
struct STcaFileEntry : SVirtualFileEntry {
    uint32_t dataOffset = 0; // file position of the stored file's first byte
    uint32_t dataSize = 0;   // its length in bytes
};

// The packed archive: a 16-byte header (magic "TCA\0", directory offset, entry count, a word
// not read), the stored files and a directory of {u16 name length, name bytes, u32 offset,
// u32 size}. Every byte after the header is XORed with the password's byte at index
// (position - 16) mod the password's length.
class CVirtualFilesReaderTca : public CSortedFilesReader<STcaFileEntry> {
public:
    // Takes a reference to file and reads its directory from position 0; a directory that
    // cannot be read whole leaves the reader empty. password may be null (no masking).
    CVirtualFilesReaderTca(IInputFile* file, const char* password);

    // A memory file holding the unmasked stored file; null out of range, for size 0 or when
    // it cannot be read or allocated.
    IInputFile* openFileAt(uint32_t index) override;

    // XORs count bytes with the password from key index key (taken modulo the password's length)
    // on; returns the key index after them. Without a password nothing changes.
    uint32_t unmask(uint8_t* data, uint32_t count, uint32_t key) const;

    // What kept the directory from being read whole, for the line that reports it ("its header
    // is not that of a packed archive", "its directory breaks off after 3 of 120 entries ..."):
    // a short header, another magic, a directory past the end or breaking off, entries whose data
    // runs past the end, names that are no text (a wrong password unmasks them to noise). Empty
    // when every entry was read and can be served.
    const core::CString& getDirectoryProblem() const { return m_problem; }

protected:
    ~CVirtualFilesReaderTca() override;

private:
    // Reads the whole directory into entries, leaving out those whose data runs past the end of
    // the archive; false (entries left partial) on the first fault of the directory itself.
    bool readDirectory(core::CArray<STcaFileEntry>& entries);
    // The key index of the byte at file position position.
    uint32_t keyIndexAt(uint32_t position) const;

    core::CString m_password;
    core::CString m_problem;
    // The password repeated to a few kilobytes (empty without a password).
    core::CArray<uint8_t> m_keyStream;
    IInputFile* m_file;
};

// Recognises packed archives by their magic or the extension "tca".
class CVirtualFilesReaderLoaderTca : public CFileSystemReaderLoader {
public:
    // fileSystem is not owned; it opens the paths given to createReaderFromPath.
    explicit CVirtualFilesReaderLoaderTca(IVirtualFileSystem* fileSystem)
        : CFileSystemReaderLoader(fileSystem) {}

    // True when the first four bytes are "TCA\0"; the file is left at position 0.
    bool acceptsFile(IInputFile* file) override;
    // True for the extension "tca" in any case.
    bool acceptsPath(const core::CStringW& path) const override;
    // A packed reader from position 0; null for a null file.
    IVirtualFilesReader* createReader(IInputFile* file, const char* password) override;

protected:
    ~CVirtualFilesReaderLoaderTca() override = default;
};

} // namespace io
} // namespace tov
