#pragma once

#include "engine/core/ReferenceCounted.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/VirtualFileSystem.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"

#include <optional>
#include <string>

namespace tov {
namespace test {

// A cipher key of the tests' own, as long as the game's.
extern const char* const kProfileTestKey;

// Sets the player and common defaults the game sets at start-up (game::setProfileDefaults).
void applyGameProfileDefaults(CProfileManager* manager);

// The bytes of a disk file (UTF-8 path); nullopt when it cannot be opened.
std::optional<std::string> readDiskFile(const std::string& path);

// A temporary user data folder and common data folder, and a disk file system that names them;
// the system's data folder variables point into the temporary folder too.
class CProfileFolders {
public:
    CProfileFolders();

    io::CVirtualFileSystem* fileSystem() const { return m_fileSystem.get(); }
    // The two "profile.dat" files.
    std::string userFile() const { return m_user + "/profile.dat"; }
    std::string commonFile() const { return m_common + "/profile.dat"; }
    const std::string& userFolder() const { return m_user; }

    // A new manager over the file system with key and the game's defaults (one reference for the
    // caller).
    CProfileManager* makeManager(const char* key = kProfileTestKey) const;

private:
    CTempFolder m_folder;
    CScopedVariable m_dataHome;
    CScopedVariable m_commonDataHome;
    std::string m_user;
    std::string m_common;
    core::CRefHolder<io::CVirtualFileSystem> m_fileSystem;
};

} // namespace test
} // namespace tov
