/*
 * Answers folder requests through the host layer, converting between its UTF-8 text and the
 * engine's wide strings. Both data folder functions take a base path from the host and pass it
 * through makeDataFolder, which creates the folder before the path is returned.
 */
#include "engine/platform/OsFolders.h"

#include "engine/core/Paths.h"
#include "engine/platform/host/HostFolders.h"
#include "engine/platform/host/HostText.h"

#include <string>

namespace tov {
namespace os {

namespace {

// The folder exists afterwards as far as the system allows; a failure shows in the file
// operations that follow.
core::CStringW makeDataFolder(const std::string& folder) {
    // An empty path means no folder is known, so nothing is created and the caller gets the empty
    // string.
    if (folder.empty()) {
        return core::CStringW();
    }
    const core::CStringW wide = host::fromUtf8(folder.c_str(), folder.size());
    io::makeDirectories(wide, true);
    return wide;
}

} // namespace

core::CStringW getCurrentDirectory() {
    std::string folder;
    if (!host::getWorkingFolder(folder)) {
        return core::CStringW();
    }
    return host::fromUtf8(folder.c_str(), folder.size());
}

bool setCurrentDirectory(const core::CStringW& folder) {
    return host::setWorkingFolder(host::toHostPath(folder));
}

core::CStringW getAppDataFolder() {
    return makeDataFolder(host::getUserDataHome());
}

core::CStringW getCommonAppDataFolder() {
    return makeDataFolder(host::getCommonDataHome());
}

core::CStringW makeCacheFolder() {
    // The returned path is relative, so it names a different folder once setCurrentDirectory has
    // changed the working folder.
    const core::CStringW cache(u"cache");
    host::makeFolder(host::toHostPath(cache));
    return cache;
}

bool isFolder(const core::CStringW& path) {
    return host::isFolder(host::toHostPath(path));
}

bool grantUsersFullAccess(const core::CStringW& folder) {
    return isFolder(folder);
}

} // namespace os
} // namespace tov
