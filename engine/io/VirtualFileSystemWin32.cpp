/*
 * Adapts the general file system to platform folders: existence is asked by path status instead of
 * by opening, and the three folder getters fall back to system locations when no folder has been
 * set. The user and common data folders share one builder, which creates missing levels as it
 * goes, so a getter can change the disk.
 */
#include "engine/io/VirtualFileSystemWin32.h"

#include "engine/core/Paths.h"
#include "engine/core/Properties.h"
#include "engine/platform/Device.h"
#include "engine/platform/OsFolders.h"
#include "engine/platform/host/HostText.h"

#include <string>
#include <sys/stat.h>

namespace tov {
namespace io {

namespace {

core::CStringW readSetting(const CProperties* settings, const char* name) {
    return settings ? settings->getStringW(core::CString(name)) : core::CStringW();
}

} // namespace

// Replaces the base test for its other callers too, so makeUniqueFileName also avoids the names of
// folders. A file that exists but cannot be read counts as existing.
bool CVirtualFileSystemWin32::fileExists(const core::CStringW& path, bool alsoArchives) {
    if (alsoArchives && isInArchives(path)) {
        return true;
    }
    const std::string hostPath = host::toHostPath(path);
    struct stat info {};
    return !hostPath.empty() && stat(hostPath.c_str(), &info) == 0;
}

CProperties* CVirtualFileSystemWin32::getSettings() const {
    return m_device ? m_device->getSettings() : nullptr;
}

// With base "C:\Data", publisher "Pub" and title "Game" the result is "C:\Data\Pub\Game". The
// publisher level is checked and made before the title level is added.
core::CStringW CVirtualFileSystemWin32::buildDataFolder(const core::CStringW& base, bool& madeTitle) {
    madeTitle = false;
    if (base.empty()) {
        return core::CStringW();
    }
    const CProperties* settings = getSettings();
    core::CStringW folder = base + u"\\" + readSetting(settings, "PublisherName");
    // The publisher's name may hold a separator itself: every level it names is made.
    if (!fileExists(folder, false)) {
        makeDirectories(folder, true);
    }
    folder += u"\\";
    folder += readSetting(settings, "TitleName");
    if (!fileExists(folder, false)) {
        makeDirectories(folder, true);
        madeTitle = true;
    }
    return folder;
}

core::CStringW CVirtualFileSystemWin32::getUserDataFolder() {
    // The qualified call reads the stored setting; an unqualified one would call this override
    // again without end.
    const core::CStringW stored = CVirtualFileSystem::getUserDataFolder();
    if (!stored.empty()) {
        return stored;
    }
    bool madeTitle = false;
    return buildDataFolder(os::getAppDataFolder(), madeTitle);
}

core::CStringW CVirtualFileSystemWin32::getCommonDataFolder() {
    const core::CStringW stored = CVirtualFileSystem::getCommonDataFolder();
    if (!stored.empty()) {
        return stored;
    }
    bool madeTitle = false;
    const core::CStringW folder = buildDataFolder(os::getCommonAppDataFolder(), madeTitle);
    // Access is granted only when the title level was missing, so later calls leave the
    // permissions of an existing folder as they are.
    if (madeTitle) {
        os::grantUsersFullAccess(folder);
    }
    return folder;
}

core::CStringW CVirtualFileSystemWin32::getCacheFolder() {
    const core::CStringW stored = CVirtualFileSystem::getCacheFolder();
    return stored.empty() ? os::makeCacheFolder() : stored;
}

} // namespace io
} // namespace tov
