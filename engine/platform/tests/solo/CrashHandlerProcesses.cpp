// Own program: the crash handler ends the process it runs in. The tests start a copy of this
// program (named "Game", in a folder of its own, so the dump lands there) that installs the
// handler and faults; "--crash-child" makes the copy do that instead of running the tests.
#include "engine/platform/CrashHandler.h"

#include "engine/platform/host/HostFakeWindowSystem.h"
#include "engine/platform/host/HostMiniDump.h"
#include "engine/platform/host/HostModules.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/HostForms.h"
#include "tests/support/MiniDumpReader.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace tov;

namespace {

// The dump's file name holds this time, so fixing it lets the parent know the path in advance:
// Game.1400000000.dmp.
const int64_t kSeconds = 1400000000;
// Ends each message box in the child's report.
const char kBoxEnd = '\x1e';

// Data the full dump must hold; made at run time so the bytes are in no file.
char g_marker[40];

// The program file holds the text only in reverse, so the forward text in a dump can only come
// from the memory of a running process.
std::string makeMarker() {
    const std::string text = "yromem lluf eht ni rekram a";
    return std::string(text.rbegin(), text.rend());
}

int64_t getFixedSeconds() {
    return kSeconds;
}

// The child's window system: every message box is appended to the report file as it is shown,
// since the process ends right after.
class CReportingWindowSystem : public host::CFakeWindowSystem {
public:
    explicit CReportingWindowSystem(const char* report) : m_report(report) {}

    // Records the box as its buttons, a space, the caption or "default", a newline, the text and
    // the end mark. The tests compare these entries exactly, so a change of format here must be
    // made in their expected strings too.
    host::EMessageBoxResult showMessageBox(host::HostWindow owner, const std::string& text,
                                           const std::string& caption,
                                           host::EMessageBoxButtons buttons) override {
        const std::string entry = std::string(buttons == host::MESSAGE_BOX_YES_NO ? "yes-no" : "ok") + " " +
                                  (caption.empty() ? "default" : caption) + "\n" + text + kBoxEnd;
        // Opened for appending and closed again for each box, so that a second box of the same run
        // follows the first and nothing waits in a buffer when the process ends.
        const int file = open(m_report, O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (file >= 0) {
            if (write(file, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) {
                std::abort();
            }
            close(file);
        }
        // The base class gives the answer chosen with setMessageBoxAnswer, which decides how the
        // handler goes on.
        return CFakeWindowSystem::showMessageBox(owner, text, caption, buttons);
    }

private:
    const char* m_report;
};

// Stands in for the dump writer and fails with ENOSPC, which is 28 on Linux and is the error
// number expected in the message box.
bool failingWriter(int32_t, int32_t, int32_t, const host::SMiniDumpException*) {
    errno = ENOSPC;
    return false;
}

// The child: argv = answer, library, fault, ask, full memory, report.
int runCrashChild(char** argv) {
    // The caller has skipped the program name and the switch, so index 0 is already the first
    // scenario value.
    const std::string answer = argv[0];
    const std::string library = argv[1];
    const std::string fault = argv[2];
    const std::string marker = makeMarker();
    // The marker's 27 bytes fit the 40 of the global, which lies in the program's writable data,
    // the part a full dump has to include.
    std::memcpy(g_marker, marker.data(), marker.size());

    // Static, because the window system is registered by pointer and must stay valid for as long
    // as the handler may show a box.
    static CReportingWindowSystem system(argv[5]);
    system.setMessageBoxAnswer(answer == "yes"  ? host::MESSAGE_BOX_ANSWER_YES
                               : answer == "no" ? host::MESSAGE_BOX_ANSWER_NO
                                                : host::MESSAGE_BOX_FAILED);
    host::setWindowSystem(&system);
    // A name that matches no branch, such as "none", registers nothing, so the handler finds no
    // dump library.
    if (library == "writer") {
        host::registerMiniDumpWriter();
    } else if (library == "no-function") {
        host::getModuleRegistry().registerModule("DBGHELP.DLL",
                                                 {host::SModuleFunction{"MiniDumpReadDump", nullptr}});
    } else if (library == "failing-writer") {
        host::getModuleRegistry().registerModule(
            "DBGHELP.DLL", {host::SModuleFunction{"MiniDumpWriteDump",
                                                  reinterpret_cast<host::HostFunction>(&failingWriter)}});
    }
    // The window system, the library and the time source are all in place before the handler is
    // installed and the fault raised, since nothing after the fault can set them.
    os::CCrashHandler::setTimeSource(&getFixedSeconds);
    os::CCrashHandler::install(std::string(argv[3]) == "1", std::atoi(argv[4]));

    // "segv" and "trap" make the processor fault, while the other three send the signal from the
    // program itself; the dump's exception address tells the two kinds apart.
    if (fault == "segv") {
        // Read through a volatile so that the compiler neither folds nor flags the bad address.
        volatile uintptr_t address = 16;
        *reinterpret_cast<volatile int*>(address) = 1;
    } else if (fault == "trap") {
        // On x86-64 this is an invalid instruction, which arrives as SIGILL.
        __builtin_trap();
    } else if (fault == "abort") {
        std::abort();
    } else if (fault == "fpe") {
        raise(SIGFPE);
    } else if (fault == "bus") {
        raise(SIGBUS);
    }
    // Reached only when the fault is unknown or did not end the process. 99 differs from every
    // expected 128 + signal, so the parent's exit code check fails.
    return 99;
}

// The message boxes a child showed: buttons, caption and text of each.
std::vector<std::string> readBoxes(const std::string& report) {
    const std::vector<unsigned char> bytes = test::readFileBytes(report);
    std::vector<std::string> boxes;
    std::string box;
    for (unsigned char c : bytes) {
        // Only a finished entry counts: bytes after the last end mark are dropped. A run that
        // showed no box gives an empty list.
        if (c == static_cast<unsigned char>(kBoxEnd)) {
            boxes.push_back(box);
            box.clear();
        } else {
            box += static_cast<char>(c);
        }
    }
    return boxes;
}

// The folder, the program copy and the data folder variable are made once and shared by all tests
// of the suite. Dumps and reports have the same paths in every run, so they must be removed
// between runs.
class CrashHandlerProcesses : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Comes first, because the other paths are all built from this folder.
        s_folder = new test::CTempFolder;
        ASSERT_EQ(mkdir(programFolder().c_str(), 0700), 0);
        s_game = programFolder() + "/Game";
        ASSERT_TRUE(test::copyFile(test::getTestProgramPath(), s_game, 0700));
        // The children's per-user data folder, made by the handler when it needs it.
        s_home = new test::CScopedVariable("XDG_DATA_HOME", s_folder->file("home"));
    }

    // Undoes the set-up in reverse order: the variable that points into the folder goes before the
    // folder itself.
    static void TearDownTestSuite() {
        delete s_home;
        s_home = nullptr;
        delete s_folder;
        s_folder = nullptr;
    }

    // Also called directly at the end of each table case, so that one child's dump or report
    // cannot be taken for the next one's. Both unlink and rmdir are tried because some tests put a
    // folder at a dump's path; the call that does not fit just fails.
    void TearDown() override {
        for (const std::string& path : {dumpPath(), userDumpPath()}) {
            unlink(path.c_str());
            rmdir(path.c_str());
        }
        unlink(reportPath().c_str());
    }

    static std::string programFolder() { return s_folder->file("program"); }
    static std::string dumpPath() { return programFolder() + "/Game.1400000000.dmp"; }
    static std::string userDumpPath() { return s_folder->file("home/Game.1400000000.dmp"); }
    static std::string reportPath() { return s_folder->file("report"); }

    // Runs the copy with the scenario and returns how it ended.
    static test::SChildExit crash(const char* answer, const char* library, const char* fault, bool ask,
                                  int32_t fullMemory) {
        // The order must match the indices in runCrashChild. With the program name these make 8
        // arguments, the count main checks for.
        return test::runProgram(s_game, {"--crash-child", answer, library, fault, ask ? "1" : "0",
                                         std::to_string(fullMemory), reportPath()});
    }

    // The path defaults to the one beside the program, and the space after it is part of the text
    // compared.
    static std::string question(const std::string& path = dumpPath()) {
        return "yes-no default\nThere was an unexpected error:\n\nWould you like to create a mini-dump "
               "file?\n\n" +
               path + " ";
    }

    static test::CTempFolder* s_folder;
    static test::CScopedVariable* s_home;
    static std::string s_game;
};

test::CTempFolder* CrashHandlerProcesses::s_folder = nullptr;
test::CScopedVariable* CrashHandlerProcesses::s_home = nullptr;
std::string CrashHandlerProcesses::s_game;

TEST_F(CrashHandlerProcesses, AFaultAsksTheUserAndEndsTheProcessWithTheFaultsCode) {
    struct Case {
        const char* name;
        const char* answer;
        const char* library;
        bool ask;
        std::vector<std::string> boxes;
        bool dump;
    };
    const std::string missing = "ok default\nCall to LoadLibrary failed to find DBGHELP.DLL.";
    const std::string outdated = "ok default\nCall to GetProcAddress failed to find MiniDumpWriteDump. The "
                                 "DBGHELP.DLL is possibly outdated.";
    const std::string saveFailed =
        "ok default\nFailed to save the mini-dump file to '" + dumpPath() + "' (error 28)";
    // Only a plain "no" keeps the dump from being written: when the box cannot be shown, the
    // handler goes on as if told yes. Without asking, a missing library is passed over silently.
    // When the writer fails, the file already created stays, so that case expects both a message
    // and a file.
    const Case cases[] = {
        {"yes", "yes", "writer", true, {question()}, true},
        {"no", "no", "writer", true, {question()}, false},
        {"no box can be shown", "none", "writer", true, {question()}, true},
        {"without asking", "none", "writer", false, {}, true},
        {"no dump library", "yes", "none", true, {missing}, false},
        {"no dump library, without asking", "yes", "none", false, {}, false},
        {"no dump function", "yes", "no-function", true, {outdated}, false},
        {"the writer fails", "yes", "failing-writer", true, {question(), saveFailed}, true},
    };
    for (const Case& c : cases) {
        const test::SChildExit exit = crash(c.answer, c.library, "segv", c.ask, 0);
        EXPECT_TRUE(exit.exited) << c.name << ": ended by signal " << exit.signal;
        // SIGSEGV is 11, so the child has to exit by itself with 139 and not be killed by the
        // signal.
        EXPECT_EQ(exit.exitCode, 128 + SIGSEGV) << c.name;
        EXPECT_EQ(readBoxes(reportPath()), c.boxes) << c.name;
        EXPECT_EQ(access(dumpPath().c_str(), F_OK) == 0, c.dump) << c.name;
        if (c.dump) {
            EXPECT_EQ(test::getMode(dumpPath()), 0600u) << c.name;
        }
        TearDown();
    }
}

TEST_F(CrashHandlerProcesses, TheDumpHoldsTheFaultTheThreadAndTheProgram) {
    const test::SChildExit exit = crash("yes", "writer", "segv", true, 0);
    ASSERT_TRUE(exit.exited);
    ASSERT_EQ(exit.exitCode, 128 + SIGSEGV);
    test::SMiniDump dump;
    std::string error;
    ASSERT_TRUE(test::readMiniDump(test::readFileBytes(dumpPath()), dump, error)) << error;
    EXPECT_EQ(dump.flags, 0u) << "a normal dump";
    ASSERT_TRUE(dump.hasException);
    EXPECT_EQ(dump.exceptionCode, static_cast<uint32_t>(SIGSEGV));
    // Address 16 lies in the first page, which is not mapped, hence this code and not the one for
    // a forbidden access.
    EXPECT_EQ(dump.exceptionFlags, static_cast<uint32_t>(SEGV_MAPERR));
    EXPECT_EQ(dump.exceptionAddress, 16u) << "the address written to";
    EXPECT_NE(dump.contextRip, 0u);
    ASSERT_EQ(dump.threads.size(), 1u);
    EXPECT_EQ(dump.threads[0].id, dump.exceptionThreadId);
    // The thread's stack pointer must be that of the fault's context, so the dump shows the
    // faulting code and not the handler's own frames.
    EXPECT_EQ(dump.threads[0].rsp, dump.contextRsp);
    EXPECT_FALSE(dump.threads[0].stack.empty());
    // Modules carry their full path, so the comparison is with the copy's path and not just
    // "Game".
    const bool hasGame =
        std::any_of(dump.modules.begin(), dump.modules.end(),
                    [](const test::SMiniDumpModule& module) { return module.name == s_game; });
    EXPECT_TRUE(hasGame) << "the program itself is a module";
    // A normal dump has no memory ranges of its own; the stack checked above comes with the
    // thread.
    EXPECT_TRUE(dump.memory.empty());
}

TEST_F(CrashHandlerProcesses, EveryFaultSignalIsHandled) {
    struct Case {
        const char* fault;
        int signal;
        bool kernelFault;
    };
    // The kernel gives the trap the address of the faulting instruction; signals sent by abort or
    // raise carry none, so zero is expected for them.
    const Case cases[] = {
        {"trap", SIGILL, true},
        {"abort", SIGABRT, false},
        {"fpe", SIGFPE, false},
        {"bus", SIGBUS, false},
    };
    for (const Case& c : cases) {
        const test::SChildExit exit = crash("none", "writer", c.fault, false, 0);
        EXPECT_TRUE(exit.exited) << c.fault << ": ended by signal " << exit.signal;
        EXPECT_EQ(exit.exitCode, 128 + c.signal) << c.fault;
        test::SMiniDump dump;
        std::string error;
        ASSERT_TRUE(test::readMiniDump(test::readFileBytes(dumpPath()), dump, error))
            << c.fault << ": " << error;
        EXPECT_EQ(dump.exceptionCode, static_cast<uint32_t>(c.signal)) << c.fault;
        EXPECT_EQ(dump.exceptionAddress != 0, c.kernelFault) << c.fault << ": sent signals have no address";
        TearDown();
    }
}

TEST_F(CrashHandlerProcesses, AFullMemoryHandlerWritesTheProgramsData) {
    const test::SChildExit exit = crash("none", "writer", "segv", false, 1);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.exitCode, 128 + SIGSEGV);
    const std::vector<unsigned char> bytes = test::readFileBytes(dumpPath());
    test::SMiniDump dump;
    std::string error;
    ASSERT_TRUE(test::readMiniDump(bytes, dump, error)) << error;
    // The 1 passed for full memory shows up in the dump as flags of 2, where the normal dump has
    // 0.
    EXPECT_EQ(dump.flags, 2u);
    ASSERT_FALSE(dump.memory.empty());
    const std::string marker = makeMarker();
    // The search starts where the first memory range is stored, so a match cannot come from the
    // headers or lists before it.
    const auto data = bytes.begin() + static_cast<std::ptrdiff_t>(dump.memory.front().fileOffset);
    EXPECT_NE(std::search(data, bytes.end(), marker.begin(), marker.end()), bytes.end());
}

// A program folder that takes no file sends the dump to the per-user data folder; only when that
// fails too is the failure reported, naming the last place tried.
TEST_F(CrashHandlerProcesses, ADumpRefusedBesideTheProgramGoesToTheUsersFolder) {
    // A folder at the dump's path makes creating the file fail for every user, even the superuser,
    // whom permission bits would not stop.
    ASSERT_EQ(mkdir(dumpPath().c_str(), 0700), 0);
    test::SChildExit exit = crash("yes", "writer", "segv", true, 0);
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.exitCode, 128 + SIGSEGV);
    // The question still names the path beside the program, because the refusal shows only when
    // the file is created, after the answer.
    EXPECT_EQ(readBoxes(reportPath()), std::vector<std::string>{question()});
    test::SMiniDump dump;
    std::string error;
    EXPECT_TRUE(test::readMiniDump(test::readFileBytes(userDumpPath()), dump, error)) << error;
    EXPECT_EQ(test::getMode(userDumpPath()), 0600u);

    // Clears the first run's dump and report but leaves the folder at the first path, so that with
    // the one made next both places refuse the file.
    unlink(userDumpPath().c_str());
    unlink(reportPath().c_str());
    ASSERT_EQ(mkdir(userDumpPath().c_str(), 0700), 0);
    exit = crash("yes", "writer", "segv", true, 0);
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.exitCode, 128 + SIGSEGV);
    EXPECT_EQ(readBoxes(reportPath()),
              (std::vector<std::string>{question(), "ok default\nFailed to create the mini-dump file '" +
                                                        userDumpPath() + "' (error " +
                                                        std::to_string(EISDIR) + ")"}));
}

// A program folder the user may not write in (the superuser may write anywhere) is passed over
// before the question, which names the user's folder.
TEST_F(CrashHandlerProcesses, AProgramFolderWithoutWriteAccessIsPassedOverBeforeTheQuestion) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser may write in any folder";
    }
    // Reading and entering stay allowed, so the copy can still be started, but no file can be
    // created beside it.
    ASSERT_EQ(chmod(programFolder().c_str(), 0500), 0);
    const test::SChildExit exit = crash("yes", "writer", "segv", true, 0);
    // Restored before the checks, so that a failing one cannot leave the folder closed to the
    // clean-up and to later tests.
    chmod(programFolder().c_str(), 0700);
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(readBoxes(reportPath()), std::vector<std::string>{question(userDumpPath())});
    EXPECT_EQ(access(userDumpPath().c_str(), F_OK), 0);
}

} // namespace

int main(int argc, char** argv) {
    // Eight is the program name, the switch and the six scenario values. Checked before the test
    // framework sees the arguments, so the child neither parses them as test options nor runs the
    // tests.
    if (argc == 8 && std::strcmp(argv[1], "--crash-child") == 0) {
        return runCrashChild(argv + 2);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
