/*
 * Disk access is joined here with a list of mounted archives, so that one path lookup can be
 * answered by either. Opening a file tries the disk first and then the archives in mount order,
 * while mounting asks the registered loaders in order and appends the first reader one of them
 * makes. Both lists hold one reference per entry, which the destructor or an unmount gives up.
 * Replacing a file safely is a free function built on the public calls: write a temporary, check
 * it, rename it, flush the folder.
 */
#include "engine/io/VirtualFileSystem.h"

#include "engine/core/Logger.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/io/DiskFiles.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/VirtualFilesReaderFolder.h"
#include "engine/io/VirtualFilesReaderTca.h"
#include "engine/io/VirtualFilesReaderZip.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/host/HostText.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tov {
namespace io {

namespace {

// Used as a modulus, so the numbers drawn run from 0 to 999998 and fit six digits.
constexpr uint32_t kUniqueNameRange = 999999;

void logNoArchive(const core::CStringW& path) {
    core::getLogger()->log(core::CStringW(u"Could not create archive for: ") + path, core::LOG_ERROR);
}

} // namespace

// Each step runs only if the one before succeeded, and every failure after the open ends in the
// same cleanup. If write puts 10 bytes in the temporary but expectedSize is 12, the size check
// fails, the temporary is deleted and path is never touched.
bool writeFileReplacing(IVirtualFileSystem* fileSystem, const core::CStringW& path, int32_t expectedSize,
                        const std::function<bool(IOutputFile*)>& write) {
    const core::CStringW temporary = path + u".tmp";
    IOutputFile* file = fileSystem->openWriteFile(temporary, false);
    if (file == nullptr) {
        return false;
    }
    // On the disk before the rename: else a power loss could leave an empty file in its place.
    bool written = write(file) && file->flushToDisk();
    // Closed first: the output files report no failure of their close, so the size read back
    // tells whether every buffered byte reached the disk.
    file->release();
    if (written) {
        IInputFile* check = fileSystem->openFile(temporary);
        written = check != nullptr && check->getSize() == expectedSize;
        releaseContent(check);
    }
    // The rename comes last because it is the only step that changes path; if it fails, the
    // temporary is still there and is removed below.
    written = written && fileSystem->renameFile(temporary, path);
    if (!written) {
        fileSystem->deleteFile(temporary);
        return false;
    }
    // The rename is an entry of the folder. A folder the system cannot flush (some file systems
    // refuse) leaves the new file in place all the same.
    fileSystem->flushFolderToDisk(core::getPathFolder(path));
    return true;
}

// Registration order is probe order, so a loader registered later is asked only when these three
// yield no reader.
CVirtualFileSystem::CVirtualFileSystem(CDevice* device) : m_device(device) {
    registerArchiveLoader(new CVirtualFilesReaderLoaderTca(this));
    registerArchiveLoader(new CVirtualFilesReaderLoaderZip(this));
    registerArchiveLoader(new CVirtualFilesReaderLoaderFolder(this));
}

CVirtualFileSystem::~CVirtualFileSystem() {
    for (IVirtualFilesReader* archive : m_archives) {
        archive->release();
    }
    for (IVirtualFilesReaderLoader* loader : m_loaders) {
        loader->release();
    }
}

// The archives are asked before the disk, the reverse of openFile; the answer is the same, since
// one hit on either side is enough. The disk test really opens the file, so one that exists but
// cannot be read counts as absent.
bool CVirtualFileSystem::fileExists(const core::CStringW& path, bool alsoArchives) {
    if (alsoArchives && isInArchives(path)) {
        return true;
    }
    CDiskInputFile* file = new CDiskInputFile(path);
    const bool exists = file->isOpen();
    file->release();
    return exists;
}

// An empty path cannot be opened, hence the "." for the working folder. O_DIRECTORY makes the open
// fail on anything but a folder, and the fsync result is taken before the descriptor is closed.
bool CVirtualFileSystem::flushFolderToDisk(const core::CStringW& folder) {
    const std::string path = folder.empty() ? std::string(".") : host::toHostPath(folder);
    const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool flushed = fsync(descriptor) == 0;
    close(descriptor);
    return flushed;
}

bool CVirtualFileSystem::deleteFile(const core::CStringW& path) {
    return std::remove(host::toHostPath(path).c_str()) == 0;
}

// On POSIX systems an existing file at newPath is replaced in one step, which writeFileReplacing
// relies on.
bool CVirtualFileSystem::renameFile(const core::CStringW& oldPath, const core::CStringW& newPath) {
    return std::rename(host::toHostPath(oldPath).c_str(), host::toHostPath(newPath).c_str()) == 0;
}

core::CStringW CVirtualFileSystem::makeUniqueFileName(const core::CStringW& folder,
                                                      const core::CStringW& prefix) {
    core::CRandom* random = getEngineServices()->getRandom();
    for (;;) {
        char digits[16];
        // The zero padding keeps the length constant: a draw of 1000041 leaves 42 and gives
        // "000042". Six digits and the terminator fit the 16 bytes.
        std::snprintf(digits, sizeof(digits), "%06u", random->next() % kUniqueNameRange);
        const core::CStringW name = prefix + digits;
        if (!fileExists(folder + u"/" + name, false)) {
            return name;
        }
    }
}

// A disk file hides an archive entry of the same path, and an archive mounted earlier hides a
// later one.
IInputFile* CVirtualFileSystem::openFile(const core::CStringW& path) {
    CDiskInputFile* file = new CDiskInputFile(path);
    if (file->isOpen()) {
        return file;
    }
    // The object exists even when the open failed, so its reference must be dropped before the
    // search goes on.
    file->release();
    for (IVirtualFilesReader* archive : m_archives) {
        if (IInputFile* found = archive->openFile(path)) {
            return found;
        }
    }
    return nullptr;
}

IInputFile* CVirtualFileSystem::openMemoryReadFile(uint8_t* data, int32_t size, const core::CStringW& name,
                                                   bool deleteWhenDropped) {
    return data ? new CMemoryFile(data, size, name, deleteWhenDropped) : nullptr;
}

IOutputFile* CVirtualFileSystem::createVirtualFile(const core::CStringW& name, int32_t blockSize) {
    return new CVirtualFile(name, blockSize);
}

IOutputFile* CVirtualFileSystem::openMemoryWriteFile(uint8_t* data, int32_t size, const core::CStringW& name,
                                                     bool deleteWhenDropped) {
    return data ? new CMemoryFile(data, size, name, deleteWhenDropped) : nullptr;
}

IOutputFile* CVirtualFileSystem::openWriteFile(const core::CStringW& path, bool append) {
    CDiskOutputFile* file = new CDiskOutputFile(path, append);
    if (file->isOpen()) {
        return file;
    }
    file->release();
    return nullptr;
}

// The file must not be null. A loader that accepts it but makes no reader does not end the search;
// the next one is asked.
IVirtualFilesReader* CVirtualFileSystem::createReaderFromContents(IInputFile* file, const char* password) {
    for (IVirtualFilesReaderLoader* loader : m_loaders) {
        file->seek(0, false);
        if (!loader->acceptsFile(file)) {
            continue;
        }
        // The acceptance test may have moved the position, so the reader starts from the beginning
        // again.
        file->seek(0, false);
        if (IVirtualFilesReader* reader = loader->createReader(file, password)) {
            return reader;
        }
    }
    return nullptr;
}

// No reference is added: the one the loader created now belongs to the list, and callers get a
// borrowed pointer.
IVirtualFilesReader* CVirtualFileSystem::addArchive(IVirtualFilesReader* reader) {
    m_archives.push_back(reader);
    return reader;
}

// The caller's reference to the file is left alone, whether or not the mount succeeds.
IVirtualFilesReader* CVirtualFileSystem::mountArchiveFile(IInputFile* file, const char* password) {
    if (!file) {
        return nullptr;
    }
    if (IVirtualFilesReader* reader = createReaderFromContents(file, password)) {
        return addArchive(reader);
    }
    logNoArchive(file->getPath());
    return nullptr;
}

IVirtualFilesReader* CVirtualFileSystem::mountArchive(const core::CStringW& path, const char* password) {
    for (IVirtualFilesReaderLoader* loader : m_loaders) {
        if (!loader->acceptsPath(path)) {
            continue;
        }
        // A loader that takes the name but yields nothing does not end the mount.
        if (IVirtualFilesReader* reader = loader->createReaderFromPath(path, password)) {
            return addArchive(reader);
        }
    }
    // When no loader succeeds by path, the contents decide. As openFile also searches the
    // archives, an archive stored inside a mounted one can be mounted this way.
    if (IInputFile* file = openFile(path)) {
        IVirtualFilesReader* reader = createReaderFromContents(file, password);
        file->release();
        if (reader) {
            return addArchive(reader);
        }
    }
    logNoArchive(path);
    return nullptr;
}

void CVirtualFileSystem::unmountArchive(IVirtualFilesReader* archive) {
    const int32_t index = m_archives.indexOf(archive);
    if (index < 0) {
        return;
    }
    // Taken off the list before the release, so the list never holds a pointer whose reference is
    // gone.
    m_archives.erase(static_cast<uint32_t>(index));
    archive->release();
}

IVirtualFilesReader* CVirtualFileSystem::getArchive(uint32_t index) const {
    return index < m_archives.size() ? m_archives[index] : nullptr;
}

void CVirtualFileSystem::registerArchiveLoader(IVirtualFilesReaderLoader* loader) {
    if (loader) {
        m_loaders.push_back(loader);
    }
}

IXmlReader* CVirtualFileSystem::createXmlReader(IInputFile* file) {
    return file ? new CXmlReader(file) : nullptr;
}

IXmlReader* CVirtualFileSystem::openXmlReader(const core::CStringW& path) {
    IInputFile* file = openFile(path);
    if (!file) {
        return nullptr;
    }
    IXmlReader* reader = createXmlReader(file);
    // The reader keeps no reference, so the file can go as soon as the reader has been made.
    file->release();
    return reader;
}

IXmlWriter* CVirtualFileSystem::createXmlWriter(IOutputFile* file) {
    return new CXmlWriter(file);
}

IXmlWriter* CVirtualFileSystem::openXmlWriter(const core::CStringW& path) {
    IOutputFile* file = openWriteFile(path, false);
    if (!file) {
        return nullptr;
    }
    IXmlWriter* writer = createXmlWriter(file);
    // The writer holds its own reference, so the file stays open for as long as the writer needs
    // it.
    file->release();
    return writer;
}

bool CVirtualFileSystem::isInArchives(const core::CStringW& path) const {
    for (IVirtualFilesReader* archive : m_archives) {
        if (archive->findFile(path) != -1) {
            return true;
        }
    }
    return false;
}

} // namespace io
} // namespace tov
