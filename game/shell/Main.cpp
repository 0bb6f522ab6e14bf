// The game's program: the static objects that stand before main, then main's body.
#include "engine/platform/CrashHandler.h"
#include "engine/platform/SingleInstance.h"
#include "engine/platform/host/HostMiniDump.h"
#include "game/shell/Program.h"

// In this order: a fault from here on is caught, and a second copy finds the first's lock.
const bool g_crashHandler = (tov::os::CCrashHandler::install(true, 0), true);
tov::os::CSingleInstance g_singleInstance("RizeDudida Instance");

int main(int argc, char** argv) {
    tov::host::registerMiniDumpWriter();
    return game::runProgram(argc, argv, g_singleInstance);
}
