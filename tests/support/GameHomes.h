#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tov {
namespace test {

// The folders a game process keeps its data in, under one root: the user and common data homes
// and the runtime folder (the owner's alone, as its lock asks), made when missing.
struct SGameHomes {
    explicit SGameHomes(const std::string& root);

    // The variables that point a game at them, with their values.
    std::vector<std::pair<std::string, std::string>> variables() const;
    // The same as "NAME=value" settings for a child process.
    std::vector<std::string> settings() const;

    std::string data;
    std::string common;
    std::string runtime;
};

// The folder under the user data home dataHome that the game keeps its profile file in.
std::string gameUserDataFolder(const std::string& dataHome);

} // namespace test
} // namespace tov
