// The crash handler's naming of dumps and its program path, on handlers of the test's own; what
// happens at a fault runs in child processes (solo/CrashHandlerProcesses.cpp).
#include "engine/platform/CrashHandler.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

using namespace tov;

namespace {

// The seconds that the fixture's clock reports. The fixture installs getTestSeconds as the
// handlers' time source around each test, so the number inside a dump name is whatever a test
// stored here, and the expected paths can be written out in full.
int64_t g_seconds = 0;

int64_t getTestSeconds() {
    return g_seconds;
}

class CrashHandlerTest : public testing::Test {
protected:
    void SetUp() override { os::CCrashHandler::setTimeSource(&getTestSeconds); }
    // The time source is set on the class, not on one handler, so it is taken out again here;
    // otherwise the fake clock would outlast the test.
    void TearDown() override { os::CCrashHandler::setTimeSource(nullptr); }
};

TEST_F(CrashHandlerTest, TheDumpIsNamedAfterTheProgramFileAndTheSecond) {
    // Two slashes and PATH_CAPACITY - 40 letters make a folder of PATH_CAPACITY - 38 characters. A
    // name of 22 letters and the 15 of ".1400000000.dmp" bring the path to PATH_CAPACITY - 1,
    // which leaves room for the terminating null; a 23rd letter takes that room, and the path is
    // expected to be empty rather than cut short.
    const std::string longFolder = "/" + std::string(os::CCrashHandler::PATH_CAPACITY - 40, 'f') + "/";
    struct Case {
        const char* name;
        std::string program;
        int64_t seconds;
        bool fits;
        std::string path;
    };
    const Case cases[] = {
        {"beside the program", "/opt/Game/Game", 1400000000, true, "/opt/Game/Game.1400000000.dmp"},
        {"a name with a dot", "/opt/Game/Game.bin", 1400000000, true, "/opt/Game/Game.bin.1400000000.dmp"},
        {"the epoch", "/g", 0, true, "/g.0.dmp"},
        {"after 2038", "/g", 5000000000, true, "/g.5000000000.dmp"},
        {"before 1970", "/g", -5, true, "/g.-5.dmp"},
        {"no folder", "Game", 7, true, "Game.7.dmp"},
        {"just fits", longFolder + std::string(22, 'n'), 1400000000, true,
         longFolder + std::string(22, 'n') + ".1400000000.dmp"},
        {"too long", longFolder + std::string(23, 'n'), 1400000000, false, ""},
    };
    for (const Case& c : cases) {
        g_seconds = c.seconds;
        os::CCrashHandler handler(true, 0);
        handler.setProgramPath(c.program.c_str());
        EXPECT_EQ(handler.makeDumpFileName(), c.fits) << c.name;
        EXPECT_EQ(handler.getDumpPath(), c.path) << c.name;
    }
}

TEST_F(CrashHandlerTest, TheProgramPathSplitsAfterItsLastSlash) {
    struct Case {
        const char* name;
        const char* path;
        const char* folder;
        const char* program;
    };
    // As many characters as the capacity itself, so one too many once the terminating null is
    // counted.
    const std::string tooLong(os::CCrashHandler::PATH_CAPACITY, 'x');
    const Case cases[] = {
        {"absolute", "/opt/Game/Game", "/opt/Game/", "Game"},
        {"root", "/Game", "/", "Game"},
        {"no slash", "Game", "", "Game"},
        {"a folder", "/opt/Game/", "/opt/Game/", ""},
        {"too long", tooLong.c_str(), "", ""},
        {"none", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        os::CCrashHandler handler(false, 1);
        // An earlier path is set first, so that the null and the overlong path must clear the
        // stored folder and name, not merely leave a new handler empty.
        handler.setProgramPath("/before/Before");
        handler.setProgramPath(c.path);
        EXPECT_STREQ(handler.getProgramFolder(), c.folder) << c.name;
        EXPECT_STREQ(handler.getProgramName(), c.program) << c.name;
    }
}

TEST_F(CrashHandlerTest, TheRunningProgramsPathIsRead) {
    os::CCrashHandler handler(true, 0);
    ASSERT_TRUE(handler.readProgramPath());
    // The folder keeps its closing slash, so folder and name joined give the whole path again.
    EXPECT_EQ(std::string(handler.getProgramFolder()) + handler.getProgramName(), test::getTestProgramPath());
    EXPECT_EQ(handler.getProgramName(), std::string("platform_tests"));
    // The two constructor arguments come back unchanged after the path is read.
    EXPECT_TRUE(handler.isAskingUser());
    EXPECT_EQ(handler.getFullMemory(), 0);
}

TEST_F(CrashHandlerTest, WithoutAFaultOrAnInstalledHandlerNothingIsHandled) {
    os::CCrashHandler handler(true, 0);
    EXPECT_EQ(handler.writeMiniDump(nullptr), 0);
    // Nothing in this program installs a handler: the fault is the system's.
    ASSERT_EQ(os::CCrashHandler::getCurrent(), nullptr);
    // A handler object exists here but was never installed, so the static entry point finds no
    // current one and returns 0 even for a real signal number.
    host::SExceptionPointers pointers;
    pointers.signal = SIGSEGV;
    EXPECT_EQ(os::CCrashHandler::onUnhandledException(&pointers), 0);
}

} // namespace
