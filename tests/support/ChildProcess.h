#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tov {
namespace test {

// How a child process ended.
struct SChildExit {
    // True when it ended with an exit code, false when a signal ended it (or it never ran).
    bool exited = false;
    int exitCode = -1;
    // The signal that ended it; 0 when it exited.
    int signal = 0;
};

// Starts the program at path with the arguments (argv[0] is path itself) in the test's own
// environment, waits for it and tells how it ended; exited false and signal 0 when it could not
// be started.
SChildExit runProgram(const std::string& path, const std::vector<std::string>& arguments);
// The same with the program's standard output and error written to the file at outputPath
// (made anew).
SChildExit runProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& outputPath);

// The same without waiting: the child's process id, -1 when it could not be forked. The caller
// polls it with pollProgram until it ends.
pid_t startProgram(const std::string& path, const std::vector<std::string>& arguments,
                   const std::string& outputPath);
// True, with how it ended, once the child has ended (it is then reaped); false while it runs.
bool pollProgram(pid_t child, SChildExit& exit);

// The path of the running test program (/proc/self/exe).
std::string getTestProgramPath();

// The whole file's bytes; empty when it cannot be read.
std::vector<unsigned char> readFileBytes(const std::string& path);

// Copies the file at source to target with the mode; false on failure.
bool copyFile(const std::string& source, const std::string& target, unsigned mode);

} // namespace test
} // namespace tov
