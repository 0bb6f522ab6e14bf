#pragma once

#include "engine/core/Strings.h"
#include "engine/io/VirtualFilesReaderZip.h"

namespace tov {
namespace io {

// A mounted disk folder: a zip reader without entries whose files are opened on the disk under
// the folder. Type "mount".
class CVirtualFilesReaderFolder : public CVirtualFilesReaderZip {
public:
    // folder is the folder's full path ending in "/" (the reader's name).
    explicit CVirtualFilesReaderFolder(const core::CStringW& folder);

    // The disk file at the folder's path followed by path, reporting path as its own; null
    // when it cannot be opened.
    IInputFile* openFile(const core::CStringW& path) override;
    // 1 when the file opens, else -1.
    int32_t findFile(const core::CStringW& path) const override;

protected:
    ~CVirtualFilesReaderFolder() override = default;

private:
    IInputFile* openFolderFile(const core::CStringW& path) const;
};

// Mounts paths without an extension that name folders that can be entered.
class CVirtualFilesReaderLoaderFolder : public CFileSystemReaderLoader {
public:
    // fileSystem is not owned.
    explicit CVirtualFilesReaderLoaderFolder(IVirtualFileSystem* fileSystem)
        : CFileSystemReaderLoader(fileSystem) {}

    // Always false: a folder cannot be made from an open file.
    bool acceptsFile(IInputFile*) override { return false; }
    // True when no "." follows the path's last separator.
    bool acceptsPath(const core::CStringW& path) const override;
    // Always null.
    IVirtualFilesReader* createReader(IInputFile*, const char*) override { return nullptr; }
    // A folder reader over the full form of path when that is a folder this process may enter;
    // else null. The password is not used; the working folder is not changed.
    IVirtualFilesReader* createReaderFromPath(const core::CStringW& path, const char* password) override;

protected:
    ~CVirtualFilesReaderLoaderFolder() override = default;
};

} // namespace io
} // namespace tov
