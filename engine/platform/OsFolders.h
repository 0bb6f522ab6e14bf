#pragma once

#include "engine/core/Strings.h"

namespace tov {
namespace os {

// The process's working folder; empty when the system cannot say.
core::CStringW getCurrentDirectory();
// Makes folder the working folder; false when it cannot be entered.
bool setCurrentDirectory(const core::CStringW& folder);
// The per-user roaming data folder ($XDG_DATA_HOME, else ~/.local/share), every missing level
// created; without a trailing separator; empty when no home folder is known.
core::CStringW getAppDataFolder();
// The all-users data folder ($TOV_COMMON_DATA_HOME, else /var/games where this user may write,
// else $XDG_STATE_HOME, else ~/.local/state), every missing level created; without a trailing
// separator; empty when no home folder is known.
core::CStringW getCommonAppDataFolder();
// Creates the folder "cache" in the working folder (an existing one is fine); returns "cache".
core::CStringW makeCacheFolder();
// True when path (relative to the working folder, or full) names a folder on the disk.
bool isFolder(const core::CStringW& path);
// Grants nothing (no folder is opened to every user); true when folder exists.
bool grantUsersFullAccess(const core::CStringW& folder);

} // namespace os
} // namespace tov
