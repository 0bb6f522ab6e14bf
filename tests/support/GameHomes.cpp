/*
 * Lays out a game's data folders under one root and gives them as environment settings for a
 * process.
 */
#include "tests/support/GameHomes.h"

#include <filesystem>

namespace tov {
namespace test {

SGameHomes::SGameHomes(const std::string& root)
    : data(root + "/data"), common(root + "/common"), runtime(root + "/runtime") {
    for (const std::string& folder : {data, common, runtime}) {
        std::filesystem::create_directories(folder);
    }
    // Replaces the mode on each run, because create_directories leaves an existing folder's mode
    // alone and gives a new one whatever the umask allows.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
}

std::vector<std::pair<std::string, std::string>> SGameHomes::variables() const {
    return {{"XDG_DATA_HOME", data}, {"TOV_COMMON_DATA_HOME", common}, {"XDG_RUNTIME_DIR", runtime}};
}

std::vector<std::string> SGameHomes::settings() const {
    std::vector<std::string> settings;
    // Built from variables(), so both forms name the same folders.
    for (const auto& variable : variables()) {
        settings.push_back(variable.first + "=" + variable.second);
    }
    return settings;
}

std::string gameUserDataFolder(const std::string& dataHome) {
    return dataHome + "/BriskoEntertainment/BriskoNorth/Veltrane_Ostrelmark";
}

} // namespace test
} // namespace tov
