#pragma once

#include <string>

namespace tov {
namespace host {

// The folder calls of the system, on UTF-8 paths with "/" (see toHostPath).

// Stores the process's working folder in folder; false, with folder untouched, when the system
// cannot say.
bool getWorkingFolder(std::string& folder);
// Makes folder the working folder; false when it is no folder that can be entered.
bool setWorkingFolder(const std::string& folder);
// Creates one folder with the default mode (the umask applies); false when it exists already
// or cannot be made.
bool makeFolder(const std::string& folder);
// True when path names an existing folder.
bool isFolder(const std::string& path);

// The per-user data home: $XDG_DATA_HOME when it holds an absolute path, else
// $HOME/.local/share; without a trailing "/"; empty when no home folder is known.
std::string getUserDataHome();
// The all-users data home: $TOV_COMMON_DATA_HOME when it holds an absolute path, else
// sharedFolder when it is a folder this user may write in, else $XDG_STATE_HOME when absolute,
// else $HOME/.local/state; without a trailing "/"; empty when no home folder is known.
std::string getCommonDataHome(const std::string& sharedFolder = "/var/games");

} // namespace host
} // namespace tov
