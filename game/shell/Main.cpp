// The game's program. The game controller is not built yet: the program sets up what stands
// before it (crash handler, single-instance guard, drivers) and reports that it starts no game.
#include "engine/core/Logger.h"
#include "engine/core/Paths.h"
#include "engine/core/Strings.h"
#include "engine/platform/CrashHandler.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/OsFolders.h"
#include "engine/platform/SingleInstance.h"
#include "engine/platform/host/HostMiniDump.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/HostText.h"
#include "engine/platform/host/d3d/D3DModules.h"

#include <cstring>

// In this order: a fault from here on is caught, and a second copy finds the first's lock.
const bool g_crashHandler = (tov::os::CCrashHandler::install(true, 0), true);
tov::os::CSingleInstance g_singleInstance("RizeDudida Instance");
tov::core::CStringW g_programPath;
tov::core::CStringW g_programFolder;
tov::core::CStringW g_workingFolder;

int main(int argc, char** argv) {
    tov::host::registerMiniDumpWriter();
    if (g_singleInstance.isAnotherInstanceRunning()) {
        return 0;
    }
    // The program has no options: the arguments are read and ignored.
    if (argc > 0 && argv[0]) {
        g_programPath = tov::host::fromUtf8(argv[0], std::strlen(argv[0]));
        g_programFolder = tov::core::getPathFolder(g_programPath);
    }
    g_workingFolder = tov::os::getCurrentDirectory();
    g_workingFolder += u"/";

    // The stand-in libraries and the back-ends' creators are entered before anything creates the
    // device.
    tov::host::d3d::registerDirect3DModules(tov::host::getModuleRegistry());
    tov::registerBuiltInDrivers(tov::getDriverRegistry());
    tov::core::getLogger()->log("TOV Game Engine version 0.9.5: the game is not built yet.",
                                tov::core::LOG_INFO);
    return 0;
}
