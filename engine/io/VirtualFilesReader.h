#pragma once

#include "engine/core/Array.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "engine/io/Files.h"

#include <cstdint>

namespace tov {
namespace io {

class IVirtualFileSystem;

// The part every archive's directory record shares: the name by which the entry is asked for.
// A reader's getEntry hands out its own kind of record (SZipFileEntry, STcaFileEntry).
struct SVirtualFileEntry {
    core::CStringW name;

    // Directory order: 16-bit code units compared as unsigned numbers, a prefix before the
    // longer name; no case folding, no separator conversion.
    bool operator<(const SVirtualFileEntry& other) const { return name < other.name; }
};

// A mounted archive. Reference counted (count 1 at creation).
class IVirtualFilesReader : public IReferenceCounted {
public:
    // The archive's path with "/" separators (a folder: its full path ending in "/").
    virtual const core::CStringW& getName() const = 0;
    // "tca" for the packed archive, "zip" for zip archives, "mount" for folders.
    virtual const core::CStringW& getType() const = 0;
    // Number of directory entries (0 for a folder).
    virtual uint32_t getFileCount() const = 0;
    // The entry's contents as a new file (one reference for the caller); null when the index is
    // out of range or the entry cannot be read.
    virtual IInputFile* openFileAt(uint32_t index) = 0;
    // The file of that exact path (one reference for the caller), or null when absent.
    virtual IInputFile* openFile(const core::CStringW& path) = 0;
    // Index of the entry of that exact path, -1 when absent (a folder answers 1 for a file that
    // opens).
    virtual int32_t findFile(const core::CStringW& path) const = 0;
    // The reader's record of the entry (owned by the reader), null when out of range.
    virtual const SVirtualFileEntry* getEntry(uint32_t index) const = 0;

protected:
    ~IVirtualFilesReader() override = default;
};

// A factory that recognises one archive kind and makes readers of it. Reference counted.
class IVirtualFilesReaderLoader : public IReferenceCounted {
public:
    // True when the file's contents look like this kind (the caller has put it at its start).
    virtual bool acceptsFile(IInputFile* file) = 0;
    // True when the name looks like this kind.
    virtual bool acceptsPath(const core::CStringW& path) const = 0;
    // A reader over the open file, holding its own reference to it (one reference for the
    // caller); null when this kind cannot be made from a file. password may be null.
    virtual IVirtualFilesReader* createReader(IInputFile* file, const char* password) = 0;
    // Opens the path and makes a reader of it; null when either fails.
    virtual IVirtualFilesReader* createReaderFromPath(const core::CStringW& path, const char* password) = 0;

protected:
    ~IVirtualFilesReaderLoader() override = default;
};

// path with every "\" made "/": the name a reader reports for its archive.
core::CStringW withForwardSlashes(const core::CStringW& path);

// True when path's extension equals extension, ASCII letters compared without case.
bool hasExtension(const core::CStringW& path, const char16_t* extension);

// A reader whose directory is a name-sorted array of TEntry records (each an SVirtualFileEntry).
template <class TEntry> class CSortedFilesReader : public IVirtualFilesReader {
public:
    const core::CStringW& getName() const override { return m_name; }
    const core::CStringW& getType() const override { return m_type; }
    uint32_t getFileCount() const override { return m_entries.size(); }
    // findFile, then openFileAt; null when absent.
    IInputFile* openFile(const core::CStringW& path) override {
        const int32_t index = findFile(path);
        return index < 0 ? nullptr : openFileAt(static_cast<uint32_t>(index));
    }
    // Binary search of the sorted directory for exactly path; -1 when absent.
    int32_t findFile(const core::CStringW& path) const override {
        TEntry key;
        key.name = path;
        return m_entries.binarySearch(key);
    }
    const SVirtualFileEntry* getEntry(uint32_t index) const override {
        return index < m_entries.size() ? &m_entries[index] : nullptr;
    }

protected:
    CSortedFilesReader(const char16_t* type, const core::CStringW& name) : m_type(type), m_name(name) {}
    ~CSortedFilesReader() override = default;

    // Sorts the entries once read, unless they are known sorted or fewer than two.
    void sortEntries() { m_entries.sort(); }

    core::CArray<TEntry> m_entries;

private:
    core::CStringW m_type;
    core::CStringW m_name;
};

// A loader that keeps the file system which registered it (not owned).
class CFileSystemReaderLoader : public IVirtualFilesReaderLoader {
public:
    // The reader createReader makes of the file the file system's openFile finds for path (so
    // an archive may lie in an archive mounted earlier); null when either fails.
    IVirtualFilesReader* createReaderFromPath(const core::CStringW& path, const char* password) override;

protected:
    explicit CFileSystemReaderLoader(IVirtualFileSystem* fileSystem) : m_fileSystem(fileSystem) {}
    ~CFileSystemReaderLoader() override = default;

    IVirtualFileSystem* m_fileSystem;
};

} // namespace io
} // namespace tov
