#pragma once

#include "engine/core/Strings.h"

namespace tov {
namespace os {
class CSingleInstance;
} // namespace os
} // namespace tov

namespace game {

// The program's path (argument 0), its folder and the working folder with a trailing "/"; set
// by runProgram, empty before.
extern tov::core::CStringW g_programPath;
extern tov::core::CStringW g_programFolder;
extern tov::core::CStringW g_workingFolder;

// The body of main: ends at once with 0 when instance found another copy running; otherwise
// enters the back-ends and stand-in libraries, creates the game controller, starts it and runs
// it until the program should end. The arguments are read and ignored. The exit code: 0, or 1
// (with "Failed to initialize game" at ERR) when the start-up failed.
int runProgram(int argc, char** argv, tov::os::CSingleInstance& instance);

} // namespace game
