/*
 * Carries the program from its arguments to its exit code. The order is fixed: the check for
 * another copy, the paths, the registration of modules and drivers, the controller's start, then
 * the loop. Each step relies on the ones before it, and both early exits leave before the loop
 * begins.
 */
#include "game/shell/Program.h"

#include "engine/core/Logger.h"
#include "engine/core/Paths.h"
#include "engine/platform/Device.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/OsFolders.h"
#include "engine/platform/SingleInstance.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/HostText.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "game/shell/GameController.h"

#include <cstring>

namespace game {

tov::core::CStringW g_programPath;
tov::core::CStringW g_programFolder;
tov::core::CStringW g_workingFolder;

void registerGameModules() {
    tov::host::d3d::registerDirect3DModules(tov::host::getModuleRegistry());
    tov::registerBuiltInDrivers(tov::getDriverRegistry());
}

GGameController* startGame() {
    GGameController* controller = new GGameController();
    if (!controller->init()) {
        tov::core::getLogger()->log("Failed to initialize game", tov::core::LOG_ERROR);
        // A failed start still leaves a controller object behind, so its reference is given up
        // here before null is returned.
        controller->release();
        return nullptr;
    }
    return controller;
}

int runProgram(int argc, char** argv, tov::os::CSingleInstance& instance) {
    using namespace tov;
    // Comes first, so a second copy ends without setting the paths or registering anything.
    if (instance.isAnotherInstanceRunning()) {
        return 0;
    }
    // The program has no options: the arguments are read and ignored.
    if (argc > 0 && argv[0]) {
        g_programPath = host::fromUtf8(argv[0], std::strlen(argv[0]));
        // Derived from the path, so it has to follow it; without argument 0 both stay empty.
        g_programFolder = core::getPathFolder(g_programPath);
    }
    g_workingFolder = os::getCurrentDirectory();
    g_workingFolder += u"/";

    registerGameModules();
    core::CRefHolder<GGameController> controller(startGame());
    if (!controller) {
        return 1;
    }
    // Possible only now, since the device and its window handle are reached through the started
    // controller.
    instance.setWindowHandle(controller->getDevice()->getDeviceParams().video.windowHandle);
    // The body is empty because run() does the work; its first false ends the loop.
    while (controller->run()) {
    }
    return 0;
}

} // namespace game
