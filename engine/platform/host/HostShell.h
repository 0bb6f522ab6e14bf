#pragma once

#include <string>
#include <vector>

namespace tov {
namespace host {

// Starts programs for the shell's "open": an argument vector, never a command line for a shell.
class IHostLauncher {
public:
    virtual ~IHostLauncher() = default;

    // Starts arguments[0] (looked up on PATH) with the arguments and does not wait for it; false
    // when the vector is empty or the program cannot be started.
    virtual bool launch(const std::vector<std::string>& arguments) = 0;
};

// Starts real processes: with posix_spawn, in a process group of their own, without this
// process's open files or blocked signals; each child is reaped when it ends.
class CProcessLauncher final : public IHostLauncher {
public:
    bool launch(const std::vector<std::string>& arguments) override;
};

// Records what would be started, for tests; answers as told (true at first).
class CFakeLauncher final : public IHostLauncher {
public:
    bool launch(const std::vector<std::string>& arguments) override;

    // Makes every later launch succeed (true) or fail.
    void setSucceeds(bool succeeds) { m_succeeds = succeeds; }
    // Every argument vector asked for, in order.
    const std::vector<std::vector<std::string>>& getLaunches() const { return m_launches; }

private:
    std::vector<std::vector<std::string>> m_launches;
    bool m_succeeds = true;
};

// True when address is a web address the shell may open: "http://" or "https://" (either case)
// followed by at least one character, with no spaces or control characters.
bool isWebAddress(const std::string& address);
// Opens a web address with "xdg-open" through the launcher; false, with nothing started, for any
// other text, and false when the launcher cannot start it.
bool openWebAddress(const std::string& address, IHostLauncher& launcher);

} // namespace host
} // namespace tov
