#pragma once

#include "tests/support/ScopedVariable.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace tov {
namespace test {

// A virtual X server of the test's own ("/usr/bin/Xvfb", one screen of the given size), with
// DISPLAY naming it while the object lives; ended by its own process id when the object goes.
class CVirtualXServer {
public:
    CVirtualXServer() = default;
    ~CVirtualXServer();
    CVirtualXServer(const CVirtualXServer&) = delete;
    CVirtualXServer& operator=(const CVirtualXServer&) = delete;

    // True when the server program is installed.
    static bool isInstalled();
    // Starts the server and waits (20 s at most) until it takes connections; false when it did
    // not start.
    bool start(int width, int height);

private:
    pid_t m_server = 0;
    std::unique_ptr<CScopedVariable> m_display;
};

} // namespace test
} // namespace tov
