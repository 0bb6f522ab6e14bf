#pragma once

#include "engine/core/Array.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "engine/io/Files.h"
#include "engine/io/VirtualFilesReader.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"

#include <cstdint>
#include <functional>

namespace tov {

class CDevice;

namespace io {

// The one door to files: the disk, mounted archives, memory files and XML over them. Paths are
// engine paths passed on unchanged. Every file, reader or writer handed out carries one
// reference for the caller; archive readers handed out are borrowed from the archive list.
class IVirtualFileSystem : public virtual IReferenceCounted {
public:
    // With alsoArchives, true when a mounted archive has path; else (or when none has it) true
    // when path opens on the disk for reading.
    virtual bool fileExists(const core::CStringW& path, bool alsoArchives) = 0;
    // Removes a disk file; true on success.
    virtual bool deleteFile(const core::CStringW& path) = 0;
    // Renames a disk file; true on success.
    virtual bool renameFile(const core::CStringW& oldPath, const core::CStringW& newPath) = 0;
    // prefix followed by six random digits, a name that does not exist in folder; the name alone.
    virtual core::CStringW makeUniqueFileName(const core::CStringW& folder, const core::CStringW& prefix) = 0;
    // The file from the disk, else from the first mounted archive that has it; null when none.
    virtual IInputFile* openFile(const core::CStringW& path) = 0;
    // A readable memory file over size bytes at data (freed with array delete when the file goes,
    // with deleteWhenDropped); null when data is null.
    virtual IInputFile* openMemoryReadFile(uint8_t* data, int32_t size, const core::CStringW& name,
                                           bool deleteWhenDropped) = 0;
    // A new empty "virtualFile" growing in blocks of blockSize bytes; also an IInputFile.
    virtual IOutputFile* createVirtualFile(const core::CStringW& name, int32_t blockSize) = 0;
    // The writable side of a memory file over the block, as openMemoryReadFile; null for null data.
    virtual IOutputFile* openMemoryWriteFile(uint8_t* data, int32_t size, const core::CStringW& name,
                                             bool deleteWhenDropped) = 0;
    // A disk file for appending, or written from empty; null when it cannot be opened.
    virtual IOutputFile* openWriteFile(const core::CStringW& path, bool append) = 0;
    // Mounts an archive read from an open file (the reader keeps its own reference); the borrowed
    // reader, or null with an ERR line.
    virtual IVirtualFilesReader* mountArchiveFile(IInputFile* file, const char* password) = 0;
    // Mounts a folder or an archive by path; the borrowed reader, or null with an ERR line.
    virtual IVirtualFilesReader* mountArchive(const core::CStringW& path, const char* password) = 0;
    // Unmounts the archive and releases it; one that is not mounted is ignored.
    virtual void unmountArchive(IVirtualFilesReader* archive) = 0;
    // Number of mounted archives.
    virtual uint32_t getArchiveCount() const = 0;
    // The mounted archive at index (mount order), borrowed; null when out of range.
    virtual IVirtualFilesReader* getArchive(uint32_t index) const = 0;
    // Appends a loader to the probe order, taking over the caller's reference; null is ignored.
    virtual void registerArchiveLoader(IVirtualFilesReaderLoader* loader) = 0;
    // A reader over the whole file (it keeps no reference); null for a null file.
    virtual IXmlReader* createXmlReader(IInputFile* file) = 0;
    // A reader over the file found by openFile; null when it is found nowhere.
    virtual IXmlReader* openXmlReader(const core::CStringW& path) = 0;
    // A writer over the file (it keeps its own reference; a null file writes nothing).
    virtual IXmlWriter* createXmlWriter(IOutputFile* file) = 0;
    // A writer over a disk file written from empty; null when it cannot be opened.
    virtual IXmlWriter* openXmlWriter(const core::CStringW& path) = 0;
    virtual void setUserDataFolder(const core::CStringW& folder) = 0;
    // The user data folder setting (a copy).
    virtual core::CStringW getUserDataFolder() = 0;
    virtual void setCommonDataFolder(const core::CStringW& folder) = 0;
    // The common data folder setting (a copy).
    virtual core::CStringW getCommonDataFolder() = 0;
    virtual void setCacheFolder(const core::CStringW& folder) = 0;
    // The cache folder setting (a copy).
    virtual core::CStringW getCacheFolder() = 0;
    // Writes the disk folder's own entries (a rename into it) through to the storage device;
    // empty is the working folder. False when it cannot be opened or the system refuses.
    virtual bool flushFolderToDisk(const core::CStringW& folder) = 0;

protected:
    ~IVirtualFileSystem() override = default;
};

// Replaces the disk file at path with what write puts into a temporary file beside it (path +
// ".tmp"), renamed over path only when write returned true, the temporary reached the disk
// (flushed before it was closed) and, closed, holds expectedSize bytes; the folder is flushed
// after the rename, so that a power loss leaves the old file or the new one, whole. On any
// failure the temporary is removed and the file at path stays as it was; false then.
bool writeFileReplacing(IVirtualFileSystem* fileSystem, const core::CStringW& path, int32_t expectedSize,
                        const std::function<bool(IOutputFile*)>& write);

// The file system over the disk and its mounted archives. Probes the packed, zip and folder
// loaders, in that order, for every mount.
class CVirtualFileSystem : public IVirtualFileSystem {
public:
    // device is not owned (may be null); the three loaders are registered here.
    explicit CVirtualFileSystem(CDevice* device);

    bool fileExists(const core::CStringW& path, bool alsoArchives) override;
    bool deleteFile(const core::CStringW& path) override;
    bool renameFile(const core::CStringW& oldPath, const core::CStringW& newPath) override;
    // Draws from the engine services' random generator until fileExists(folder + "/" + name,
    // false) is false.
    core::CStringW makeUniqueFileName(const core::CStringW& folder, const core::CStringW& prefix) override;
    IInputFile* openFile(const core::CStringW& path) override;
    IInputFile* openMemoryReadFile(uint8_t* data, int32_t size, const core::CStringW& name,
                                   bool deleteWhenDropped) override;
    IOutputFile* createVirtualFile(const core::CStringW& name, int32_t blockSize) override;
    IOutputFile* openMemoryWriteFile(uint8_t* data, int32_t size, const core::CStringW& name,
                                     bool deleteWhenDropped) override;
    IOutputFile* openWriteFile(const core::CStringW& path, bool append) override;
    IVirtualFilesReader* mountArchiveFile(IInputFile* file, const char* password) override;
    IVirtualFilesReader* mountArchive(const core::CStringW& path, const char* password) override;
    void unmountArchive(IVirtualFilesReader* archive) override;
    uint32_t getArchiveCount() const override { return m_archives.size(); }
    IVirtualFilesReader* getArchive(uint32_t index) const override;
    void registerArchiveLoader(IVirtualFilesReaderLoader* loader) override;
    IXmlReader* createXmlReader(IInputFile* file) override;
    IXmlReader* openXmlReader(const core::CStringW& path) override;
    IXmlWriter* createXmlWriter(IOutputFile* file) override;
    IXmlWriter* openXmlWriter(const core::CStringW& path) override;
    void setUserDataFolder(const core::CStringW& folder) override { m_userDataFolder = folder; }
    core::CStringW getUserDataFolder() override { return m_userDataFolder; }
    void setCommonDataFolder(const core::CStringW& folder) override { m_commonDataFolder = folder; }
    core::CStringW getCommonDataFolder() override { return m_commonDataFolder; }
    void setCacheFolder(const core::CStringW& folder) override { m_cacheFolder = folder; }
    core::CStringW getCacheFolder() override { return m_cacheFolder; }
    bool flushFolderToDisk(const core::CStringW& folder) override;

    // True when a mounted archive, asked in mount order, finds path.
    bool isInArchives(const core::CStringW& path) const;

protected:
    // Releases the archives in mount order, then the loaders in probe order.
    ~CVirtualFileSystem() override;

    // The owning device; no reference is held.
    CDevice* m_device;

private:
    // The first reader the loaders make of file by its contents, or null.
    IVirtualFilesReader* createReaderFromContents(IInputFile* file, const char* password);
    // Appends the reader to the archive list (which takes its reference) and returns it.
    IVirtualFilesReader* addArchive(IVirtualFilesReader* reader);

    core::CArray<IVirtualFilesReaderLoader*> m_loaders;
    core::CArray<IVirtualFilesReader*> m_archives;
    core::CStringW m_userDataFolder;
    core::CStringW m_commonDataFolder;
    core::CStringW m_cacheFolder;
};

} // namespace io
} // namespace tov
