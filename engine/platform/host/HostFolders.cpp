/*
 * Finds the process's working folder and the homes for per-user and all-users data, on top of
 * POSIX calls. Both data homes run through a chain of fallbacks that starts with an environment
 * variable and ends at the home folder, which itself comes from HOME or else from the user
 * database. Failure shows as false or an empty string, and the lookups create nothing: the folder
 * they name may not exist yet.
 */
#include "engine/platform/host/HostFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tov {
namespace host {

namespace {

// Every folder the engine makes gets the default mode: none is opened to every user.
constexpr mode_t kFolderMode = 0777;

std::string withoutTrailingSlashes(std::string path) {
    // The size test keeps the root folder: "//" ends as "/", not as an empty string.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The variable's value when it holds an absolute path; a relative one is ignored, as the
// desktop's folder rules ask.
std::string getAbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') {
        return std::string();
    }
    return withoutTrailingSlashes(value);
}

std::string getHomeFolder() {
    std::string home = getAbsoluteVariable("HOME");
    if (!home.empty()) {
        return home;
    }
    // sysconf gives -1 when the system names no size, hence the 16384 bytes. A user without an
    // entry leaves found null although the call returns 0.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        return withoutTrailingSlashes(found->pw_dir);
    }
    return std::string();
}

// The variable's folder, else the given folder under the home; empty without a home.
std::string getVariableOrHome(const char* name, const char* underHome) {
    std::string folder = getAbsoluteVariable(name);
    if (!folder.empty()) {
        return folder;
    }
    const std::string home = getHomeFolder();
    if (home.empty()) {
        return std::string();
    }
    // underHome brings its own "/", so a home of "/" is dropped; otherwise the result would start
    // with "//".
    return (home == "/" ? std::string() : home) + underHome;
}

} // namespace

bool getWorkingFolder(std::string& folder) {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            folder = buffer.data();
            return true;
        }
        // Only ERANGE means the buffer is too small. It doubles from 4096 bytes, and 1 MiB is the
        // last size tried.
        if (errno != ERANGE || buffer.size() >= (1u << 20)) {
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool setWorkingFolder(const std::string& folder) {
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

bool makeFolder(const std::string& folder) {
    return !folder.empty() && mkdir(folder.c_str(), kFolderMode) == 0;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string getUserDataHome() {
    return getVariableOrHome("XDG_DATA_HOME", "/.local/share");
}

std::string getCommonDataHome(const std::string& sharedFolder) {
    std::string folder = getAbsoluteVariable("TOV_COMMON_DATA_HOME");
    if (!folder.empty()) {
        return folder;
    }
    // Making an entry in a folder takes both write and search permission on it.
    if (isFolder(sharedFolder) && access(sharedFolder.c_str(), W_OK | X_OK) == 0) {
        return withoutTrailingSlashes(sharedFolder);
    }
    return getVariableOrHome("XDG_STATE_HOME", "/.local/state");
}

} // namespace host
} // namespace tov
