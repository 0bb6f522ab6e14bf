/*
 * Selects the window system the program runs on and answers small questions about display modes
 * and a test switch. A replacement takes precedence over the SDL system, which is built only when
 * it is first needed with none set.
 */
#include "engine/platform/host/HostWindowSystem.h"

#include "engine/platform/host/HostSdlWindowSystem.h"

#include <cstdlib>
#include <cstring>

namespace tov {
namespace host {

namespace {
IHostWindowSystem* g_replacement = nullptr;
} // namespace

bool operator==(const SDisplayMode& a, const SDisplayMode& b) {
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
           a.refreshRate == b.refreshRate;
}

EDisplayChangeResult checkDisplayMode(const SDisplayMode& mode, bool withRefreshRate,
                                      const std::vector<SDisplayMode>& modes) {
    for (const SDisplayMode& listed : modes) {
        // A listed 1920x1080 mode with 32 bits at 60 Hz accepts a request for 75 Hz only when
        // withRefreshRate is false.
        if (listed.width == mode.width && listed.height == mode.height &&
            listed.bitsPerPixel == mode.bitsPerPixel &&
            (!withRefreshRate || listed.refreshRate == mode.refreshRate)) {
            return DISPLAY_CHANGE_SUCCESSFUL;
        }
    }
    return DISPLAY_CHANGE_BAD_MODE;
}

bool isOldCursorWarpWanted() {
    const char* value = std::getenv("TOV_TEST_OLD_CURSOR_WARP");
    // The null test must come first because strcmp needs a string; "10" or an empty value does not
    // count.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

IHostWindowSystem& getWindowSystem() {
    if (g_replacement) {
        return *g_replacement;
    }
    // Never destroyed: windows and SDL's video live until the process ends.
    static CSdlWindowSystem* const system = new CSdlWindowSystem;
    return *system;
}

IHostWindowSystem* setWindowSystem(IHostWindowSystem* system) {
    IHostWindowSystem* previous = g_replacement;
    g_replacement = system;
    return previous;
}

} // namespace host
} // namespace tov
