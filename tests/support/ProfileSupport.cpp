/*
 * Sets up the disk state a profile test needs: two folders inside a temporary one, a file system
 * that points at them, and managers built over that file system. Managers from one fixture share
 * its folders, so what one saves another can load.
 */
#include "tests/support/ProfileSupport.h"

#include "game/shell/GameController.h"
#include "tests/support/ArchiveSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tov {
namespace test {

const char* const kProfileTestKey = "tests-own-key-0123456789abcdefghijkl";

void applyGameProfileDefaults(CProfileManager* manager) {
    game::setProfileDefaults(manager);
}

std::optional<std::string> readDiskFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The paths come from m_folder, which is declared first and so is constructed before the members
// that use it.
CProfileFolders::CProfileFolders()
    : m_dataHome("XDG_DATA_HOME", m_folder.file("data-home")),
      m_commonDataHome("TOV_COMMON_DATA_HOME", m_folder.file("common-data-home")),
      m_user(m_folder.file("user")), m_common(m_folder.file("common")),
      m_fileSystem(new io::CVirtualFileSystem(nullptr)) {
    std::filesystem::create_directories(m_user);
    std::filesystem::create_directories(m_common);
    m_fileSystem->setUserDataFolder(widePath(m_user));
    m_fileSystem->setCommonDataFolder(widePath(m_common));
}

// The manager gets the fixture's raw file system pointer.
CProfileManager* CProfileFolders::makeManager(const char* key) const {
    CProfileManager* manager = new CProfileManager(m_fileSystem.get(), nullptr);
    manager->setCipherKey(key);
    applyGameProfileDefaults(manager);
    return manager;
}

} // namespace test
} // namespace tov
