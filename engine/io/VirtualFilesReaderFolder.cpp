/*
 * Lets a disk folder be mounted like an archive. The loader turns a path into a full folder name
 * ending in "/", and the reader puts that name before each requested path and opens the result on
 * disk. No directory is kept, so files added after mounting are found too.
 */
#include "engine/io/VirtualFilesReaderFolder.h"

#include "engine/core/Paths.h"
#include "engine/io/DiskFiles.h"
#include "engine/platform/host/HostText.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tov {
namespace io {

namespace {

// Whether the process could make the folder its working folder, asked without making it so:
// the working folder is process-wide.
bool isEnterableFolder(const core::CStringW& path) {
    const std::string hostPath = host::toHostPath(path);
    struct stat info {};
    // On a folder, X_OK asks for search permission, which opening files inside it also needs.
    return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(hostPath.c_str(), X_OK) == 0;
}

} // namespace

CVirtualFilesReaderFolder::CVirtualFilesReaderFolder(const core::CStringW& folder)
    : CVirtualFilesReaderZip(nullptr, u"mount", folder) {}

IInputFile* CVirtualFilesReaderFolder::openFolderFile(const core::CStringW& path) const {
    CFolderInputFile* file = new CFolderInputFile(getName() + path, path);
    if (!file->isOpen()) {
        file->release();
        return nullptr;
    }
    return file;
}

IInputFile* CVirtualFilesReaderFolder::openFile(const core::CStringW& path) {
    return openFolderFile(path);
}

// Opens the file and closes it again just to learn whether it is there. The 1 means found and is
// no index to pass to openFileAt.
int32_t CVirtualFilesReaderFolder::findFile(const core::CStringW& path) const {
    IInputFile* file = openFolderFile(path);
    if (!file) {
        return -1;
    }
    file->release();
    return 1;
}

bool CVirtualFilesReaderLoaderFolder::acceptsPath(const core::CStringW& path) const {
    const int32_t dot = path.findLast(u'.');
    const int32_t slash = path.findLast(u'/');
    const int32_t backslash = path.findLast(u'\\');
    // True when the last path part has no dot: "data/v1.2/maps" has its last dot at 7 and last
    // slash at 9, so it passes, while "data/maps.zip" has them at 9 and 4 and does not. The final
    // test covers names with neither dot nor separator.
    return dot < slash || dot < backslash || dot < 0;
}

IVirtualFilesReader* CVirtualFilesReaderLoaderFolder::createReaderFromPath(const core::CStringW& path,
                                                                           const char*) {
    core::CStringW folder = os::makeFullPath(path);
    if (folder.empty() || !isEnterableFolder(folder)) {
        return nullptr;
    }
    folder = withForwardSlashes(folder);
    // The folder was checked as not empty above and the conversion keeps its length, so the last
    // character exists.
    if (folder.c_str()[folder.length() - 1] != u'/') {
        folder += u"/";
    }
    return new CVirtualFilesReaderFolder(folder);
}

} // namespace io
} // namespace tov
