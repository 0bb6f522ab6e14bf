#pragma once

#include "engine/core/Strings.h"

namespace tov {
namespace os {
class CSingleInstance;
} // namespace os
} // namespace tov

namespace game {

class GGameController;

// The program's path (argument 0), its folder and the working folder with a trailing "/"; set
// by runProgram, empty before.
extern tov::core::CStringW g_programPath;
extern tov::core::CStringW g_programFolder;
extern tov::core::CStringW g_workingFolder;

// Enters the stand-in libraries and the back-ends' creators that the game's drivers come from;
// before anything creates the device. Calling it again changes nothing.
void registerGameModules();
// Creates the game controller and starts it (GGameController::init), on the process-wide device
// when one exists (a caller may make it first with a host of its own), else on a new one. The
// controller (count 1 for the caller); null, with "Failed to initialize game" at ERR, when the
// start-up failed.
GGameController* startGame();

// The body of main: ends at once with 0 when instance found another copy running; otherwise
// enters the back-ends and stand-in libraries, creates the game controller, starts it and runs
// it until the program should end. The arguments are read and ignored. The exit code: 0, or 1
// (with "Failed to initialize game" at ERR) when the start-up failed.
int runProgram(int argc, char** argv, tov::os::CSingleInstance& instance);

} // namespace game
