/*
 * Forks and executes programs for tests and turns their wait status into an SChildExit, next to a
 * few whole-file helpers. The waiting runProgram is startProgram followed by a blocking waitpid; a
 * caller that must not block pairs startProgram with pollProgram instead. Whichever wait sees the
 * end first reaps the child, so a process id yields one result.
 */
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tov {
namespace test {

SChildExit runProgram(const std::string& path, const std::vector<std::string>& arguments) {
    return runProgram(path, arguments, std::string());
}

namespace {

SChildExit exitOf(int status) {
    SChildExit result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

} // namespace

SChildExit runProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& outputPath) {
    const pid_t child = startProgram(path, arguments, outputPath);
    if (child < 0) {
        return SChildExit();
    }
    int status = 0;
    // A handled signal can interrupt the wait while the child still runs; trying again keeps the
    // child from being left unreaped.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return SChildExit();
        }
    }
    return exitOf(status);
}

pid_t startProgram(const std::string& path, const std::vector<std::string>& arguments,
                   const std::string& outputPath) {
    // Everything that allocates is done before fork, leaving the child little but system calls
    // until execv. argv points into words, which must stay unchanged from here on.
    std::vector<std::string> words;
    words.push_back(path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (!outputPath.empty()) {
            // The descriptor itself closes on execv, while the copies dup2 makes as 1 and 2 stay
            // open for the program.
            const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (output < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) {
                _exit(126);
            }
        }
        execv(path.c_str(), argv.data());
        // _exit skips the exit handlers and stream buffers inherited from the test process, which
        // would otherwise run or be written twice.
        _exit(127);
    }
    return child;
}

bool pollProgram(pid_t child, SChildExit& exit) {
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done != child) {
        return false;
    }
    exit = exitOf(status);
    return true;
}

std::string getTestProgramPath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return std::string();
    }
    // readlink writes no terminator, so the length bounds the string.
    return std::string(path, static_cast<size_t>(length));
}

std::vector<unsigned char> readFileBytes(const std::string& path) {
    // Opening at the end makes tellg give the size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return {};
    }
    const std::streamoff size = file.tellg();
    std::vector<unsigned char> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    file.seekg(0);
    if (!bytes.empty() && !file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return {};
    }
    return bytes;
}

bool copyFile(const std::string& source, const std::string& target, unsigned mode) {
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        return false;
    }
    out << in.rdbuf();
    // Closing flushes what is still buffered, so that a late write error shows in good().
    out.close();
    return out.good() && chmod(target.c_str(), static_cast<mode_t>(mode)) == 0;
}

} // namespace test
} // namespace tov
