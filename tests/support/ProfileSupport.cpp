#include "tests/support/ProfileSupport.h"

#include "tests/support/ArchiveSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tov {
namespace test {

const char* const kProfileTestKey = "tests-own-key-0123456789abcdefghijkl";

void applyGameProfileDefaults(CProfileManager* manager) {
    CProfile* player = manager->getPlayerProfileDefaults();
    player->setFloat("SoundVolume", 50.0f);
    player->setFloat("MusicVolume", 50.0f);
    player->setBool("Cartoon", false);
    for (int32_t level = 2; level <= 45; ++level) {
        player->setInt("Level" + core::CString(level), 0);
    }
    player->setInt("Level1", 4);
    player->setInt("current_level", 1);
    player->setBool("WindowsCursor", false);
    player->setBool("TutorialActive", true);
    manager->getCommonProfileDefaults()->setBool("FullScreen", true);
}

std::optional<std::string> readDiskFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

CProfileManager* CProfileFolders::makeManager(const char* key) const {
    CProfileManager* manager = new CProfileManager(m_fileSystem.get(), nullptr);
    manager->setCipherKey(key);
    applyGameProfileDefaults(manager);
    return manager;
}

} // namespace test
} // namespace tov
