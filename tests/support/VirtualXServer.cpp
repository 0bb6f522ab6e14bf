/*
 * Runs an X server as a child process and learns its display number through a pipe: the child
 * inherits the write end, the parent reads digits up to a newline and sets DISPLAY, as ":7" for
 * "7".
 */
#include "tests/support/VirtualXServer.h"

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tov {
namespace test {

namespace {
const char kServer[] = "/usr/bin/Xvfb";
} // namespace

CVirtualXServer::~CVirtualXServer() {
    m_display.reset();
    if (m_server > 0) {
        kill(m_server, SIGTERM);
        // Collects the ended child, so it does not stay behind as a zombie.
        waitpid(m_server, nullptr, 0);
    }
}

bool CVirtualXServer::isInstalled() {
    return access(kServer, X_OK) == 0;
}

bool CVirtualXServer::start(int width, int height) {
    int ready[2];
    if (m_server > 0 || pipe(ready) != 0) {
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    m_server = fork();
    if (m_server < 0) {
        close(ready[0]);
        close(ready[1]);
        m_server = 0;
        return false;
    }
    if (m_server == 0) {
        close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        execl(kServer, kServer, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl failed; the pipe then closes with nothing written and start
        // returns false.
        _exit(127);
    }
    // The parent's own write end must go, or read would not see the end of the pipe if the child
    // died.
    close(ready[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 20000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(ready[0]);
    if (number.empty()) {
        return false;
    }
    m_display.reset(new CScopedVariable("DISPLAY", ":" + number));
    return true;
}

} // namespace test
} // namespace tov
