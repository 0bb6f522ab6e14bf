/*
 * Holds helpers shared by the archive readers and loaders: separator conversion, extension
 * matching, and opening an archive by path through the owning file system.
 */
#include "engine/io/VirtualFilesReader.h"

#include "engine/core/Paths.h"
#include "engine/io/VirtualFileSystem.h"

namespace tov {
namespace io {

core::CStringW withForwardSlashes(const core::CStringW& path) {
    core::CStringW result;
    for (const char16_t* ch = path.c_str(); *ch; ++ch) {
        result.appendChar(*ch == u'\\' ? u'/' : *ch);
    }
    return result;
}

// The local reference is dropped whether or not a reader was made; a successful reader has taken
// its own, so the file outlives this call.
IVirtualFilesReader* CFileSystemReaderLoader::createReaderFromPath(const core::CStringW& path,
                                                                   const char* password) {
    IInputFile* file = m_fileSystem ? m_fileSystem->openFile(path) : nullptr;
    if (!file) {
        return nullptr;
    }
    IVirtualFilesReader* reader = createReader(file, password);
    file->release();
    return reader;
}

bool hasExtension(const core::CStringW& path, const char16_t* extension) {
    return core::getFileExtension(path).equalsIgnoreCase(core::CStringW(extension));
}

} // namespace io
} // namespace tov
