// Own program: copies of the program in processes of their own. The test process is the first
// copy; "--second-copy" makes a started copy of this program do what the program's start does
// with the guard (end with 0 when another copy runs) and record the window requests it made.
#include "engine/platform/SingleInstance.h"

#include "engine/platform/host/HostFakeWindowSystem.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeWindows.h"
#include "tests/support/RecordingActivation.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace tov;
using namespace tov::host;

namespace {

// The first copy and the started ones must build their guards with the same name, or they would
// not find each other.
const char kName[] = "RizeDudida Instance";
// A copy that found no other copy: it would start the game.
const int kStartedAlone = 3;

// The second copy: argv = record file, the window id to answer as minimised (0: none).
int runSecondCopy(char** argv) {
    test::CRecordingActivation activation;
    // Text that is not a number gives 0, which counts as no minimised window.
    const uint32_t minimized = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    if (minimized != 0) {
        activation.setMinimized(minimized);
    }
    // The recorder is in place before the guard is built and outlives it, so requests made at any
    // point of the guard's life are caught.
    test::CScopedActivation scoped(activation);
    int result = kStartedAlone;
    {
        os::CSingleInstance guard(kName);
        if (guard.isAnotherInstanceRunning()) {
            result = 0;
        }
    }
    // The file is created even when there are no requests. The stream closes as the function
    // returns, so the record is complete before the process exits.
    std::ofstream record(argv[0]);
    for (const std::string& request : activation.getRequests()) {
        record << request << "\n";
    }
    return result;
}

// A file that cannot be opened gives an empty list, the same as a copy without requests, so
// callers check the exit code too.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

class SingleInstanceProcesses : public testing::Test {
protected:
    // The folder is declared before the variable that uses its path, and the window system before
    // the object that installs it. Each test gets a runtime directory of its own.
    SingleInstanceProcesses() : m_runtime("XDG_RUNTIME_DIR", m_folder.path()), m_scoped(m_system) {}

    void SetUp() override {
        m_window = test::makeFakeWindow(m_system, SRect{0, 0, 640, 480}, STYLE_CAPTION | STYLE_VISIBLE);
        ASSERT_NE(m_window, 0u);
        // The guard takes the window's handle, but a request from another process names this
        // system id, so expected requests are built from it.
        m_id = m_system.getSystemWindowId(m_window);
    }

    // Starts a second copy and returns its exit code (-1 when it did not exit); the requests it
    // made land in requests.
    int startCopy(uint32_t minimized, std::vector<std::string>& requests) {
        const std::string record = m_folder.file("record");
        // One test may start several copies with the same record path. Without this, a copy that
        // died before writing would seem to have made its predecessor's requests.
        unlink(record.c_str());
        const test::SChildExit exit = test::runProgram(test::getTestProgramPath(),
                                                       {"--second-copy", record, std::to_string(minimized)});
        requests = readLines(record);
        return exit.exited ? exit.exitCode : -1;
    }

    test::CTempFolder m_folder;
    test::CScopedVariable m_runtime;
    CFakeWindowSystem m_system;
    test::CScopedWindowSystem m_scoped;
    HostWindow m_window = 0;
    uint32_t m_id = 0;
};

TEST_F(SingleInstanceProcesses, ASecondCopyEndsWithZeroAndAsksForTheFirstCopysWindow) {
    struct Case {
        const char* name;
        // Whether the first copy hands its window to the guard before the second copy starts.
        // Without a window the second copy still ends with 0 but has nothing to activate.
        bool stored;
        bool minimized;
        std::vector<std::string> requests;
    };
    const std::string id = std::to_string(m_id);
    const Case cases[] = {
        {"before the window is stored", false, false, {}},
        {"shown", true, false, {"activate " + id}},
        {"minimised", true, true, {"activate " + id, "restore " + id}},
    };
    for (const Case& c : cases) {
        // The guard lives for one round of the loop, so the next case can be the first copy again.
        os::CSingleInstance first(kName);
        ASSERT_FALSE(first.isAnotherInstanceRunning()) << c.name;
        if (c.stored) {
            first.setWindowHandle(m_window);
        }
        std::vector<std::string> requests;
        EXPECT_EQ(startCopy(c.minimized ? m_id : 0, requests), 0) << c.name;
        EXPECT_EQ(requests, c.requests) << c.name;
    }
}

TEST_F(SingleInstanceProcesses, ACopyStartedAfterTheFirstEndedStartsAlone) {
    {
        os::CSingleInstance first(kName);
        first.setWindowHandle(m_window);
    }
    std::vector<std::string> requests;
    EXPECT_EQ(startCopy(0, requests), kStartedAlone);
    EXPECT_TRUE(requests.empty());
}

// The child holds the guard and reports over a pipe once its window is stored. The parent then
// starts one copy while the child lives and another after killing it.
TEST_F(SingleInstanceProcesses, TheLockGoesWithAFirstCopyThatIsKilled) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        close(ready[0]);
        os::CSingleInstance guard(kName);
        guard.setWindowHandle(m_window);
        const char byte = guard.isAnotherInstanceRunning() ? 'n' : 'y';
        if (write(ready[1], &byte, 1) == 1) {
            // Keeps the guard alive until the signal comes. Should pause() return or the write
            // fail, _exit leaves without running the destructors of the fixture copied by fork,
            // which belong to the parent.
            pause();
        }
        _exit(1);
    }
    // With the parent's write end closed, a child that dies early makes the read below return 0
    // instead of blocking forever.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(byte, 'y') << "the forked copy is the first";

    std::vector<std::string> requests;
    EXPECT_EQ(startCopy(0, requests), 0) << "while the first copy runs";
    EXPECT_EQ(requests, (std::vector<std::string>{"activate " + std::to_string(m_id)}));

    // SIGKILL cannot be caught, so the guard's destructor does not run and the lock has to go with
    // the process itself. Waiting for the child ensures it has ended before the next copy starts.
    ASSERT_EQ(kill(first, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_EQ(startCopy(0, requests), kStartedAlone) << "once it was killed";
    EXPECT_TRUE(requests.empty()) << "a first copy asks for no window";
}

} // namespace

int main(int argc, char** argv) {
    // Decided before the test framework starts, since a started copy must not run the tests and
    // start further copies. The four arguments are the program, the flag, the record file and the
    // window id; the last two are passed on.
    if (argc == 4 && std::strcmp(argv[1], "--second-copy") == 0) {
        return runSecondCopy(argv + 2);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
