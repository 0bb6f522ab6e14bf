#pragma once

#include "engine/core/Strings.h"
#include "engine/io/VirtualFileSystem.h"

namespace tov {

class CProperties;

namespace io {

// The platform's file system: folders count as existing, and the data folders are built from
// the engine settings "PublisherName" and "TitleName" under the system's data folders.
class CVirtualFileSystemWin32 : public CVirtualFileSystem {
public:
    // device is not owned (may be null: the settings then read as empty).
    explicit CVirtualFileSystemWin32(CDevice* device) : CVirtualFileSystem(device) {}

    // With alsoArchives, true when a mounted archive has path; else true when path names
    // anything on the disk, a folder included.
    bool fileExists(const core::CStringW& path, bool alsoArchives) override;
    // The setting when set; else the per-user data folder + "\" + PublisherName + "\" +
    // TitleName, every missing level created (built again on each call); empty when the
    // system has no per-user data folder.
    core::CStringW getUserDataFolder() override;
    // As getUserDataFolder, under the all-users data folder.
    core::CStringW getCommonDataFolder() override;
    // The setting when set; else "cache" in the working folder, created when missing.
    core::CStringW getCacheFolder() override;

protected:
    ~CVirtualFileSystemWin32() override = default;

    // The settings the data folders are built from: the device's (null without a device).
    virtual CProperties* getSettings() const;

private:
    // base + "\" + PublisherName + "\" + TitleName with every missing level made; empty for an
    // empty base. madeTitle tells whether the last level was made by this call.
    core::CStringW buildDataFolder(const core::CStringW& base, bool& madeTitle);
};

} // namespace io
} // namespace tov
