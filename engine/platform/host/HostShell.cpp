#include "engine/platform/host/HostShell.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace tov {
namespace host {

namespace {
bool startsWithIgnoringCase(const std::string& text, const char* prefix, size_t length) {
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

void reap(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}
} // namespace

bool CProcessLauncher::launch(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty()) {
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return false;
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // A browser outlives the game: it must not keep the game's files (the single-instance lock
    // among them) open, nor die with the game's Ctrl+C, nor inherit signals the game blocks.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    pid_t child = 0;
    const int result = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        return false;
    }
    // The caller never waits for the program; a detached waiter keeps it from lingering as a zombie.
    std::thread(reap, child).detach();
    return true;
}

bool CFakeLauncher::launch(const std::vector<std::string>& arguments) {
    m_launches.push_back(arguments);
    return m_succeeds;
}

bool isWebAddress(const std::string& address) {
    size_t schemeLength = 0;
    if (startsWithIgnoringCase(address, "http://", 7)) {
        schemeLength = 7;
    } else if (startsWithIgnoringCase(address, "https://", 8)) {
        schemeLength = 8;
    } else {
        return false;
    }
    if (address.size() == schemeLength) {
        return false;
    }
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

bool openWebAddress(const std::string& address, IHostLauncher& launcher) {
    if (!isWebAddress(address)) {
        return false;
    }
    return launcher.launch({"xdg-open", address});
}

} // namespace host
} // namespace tov
