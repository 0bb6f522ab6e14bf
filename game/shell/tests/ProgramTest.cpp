// main's body run in the test's process on a test world, and the built program started as a
// second copy.
#include "game/shell/Program.h"

#include "game/shell/GameSecrets.h"

#include "engine/platform/SingleInstance.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/GameSupport.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackedArchiveWriter.h"
#include "tests/support/ProfileSupport.h"
#include "tests/support/RecordingActivation.h"
#include "tests/support/SceneFileWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace tov;
using tov::test::CLogCapture;

namespace {

// Runs the game's main body inside the test process on a test world and checks its exit code and
// log lines; the last test starts the built program as a real child process. runGame and runGameIn
// make the device, post the quit message ahead and call game::runProgram, so a start that succeeds
// ends by itself with 0 and one that fails returns 1. Both hand over a single-instance lock taken
// under this name. The built program must use the same name, or the last test would not see it
// stop as a second copy.
const char kInstanceName[] = "RizeDudida Instance";

class ProgramTest : public testing::Test {
protected:
    // Runs main's body with the arguments on a device of the world, the quit message waiting; the
    // exit code.
    int runGame(std::vector<std::string> arguments = {"tov"}) {
        // The pointer the game shows from its start.
        m_world.writeFile("assets/levels/common/cursor.png", test::pngFileBytes(16, 16));
        return runOn(m_world, std::move(arguments), m_instance);
    }

    // Main's body on a new device of another world, the quit message waiting; the exit code.
    static int runGameIn(test::CGameTestWorld& world) {
        os::CSingleInstance instance(kInstanceName);
        return runOn(world, {"tov"}, instance);
    }

    // Main's body with the arguments on a new device of world, the quit message waiting, as the
    // copy that holds instance; the exit code.
    static int runOn(test::CGameTestWorld& world, std::vector<std::string> arguments,
                     os::CSingleInstance& instance) {
        world.makeDevice();
        world.devices().windows().postQuitMessage(0);
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(&argument[0]);
        }
        argv.push_back(nullptr);
        return game::runProgram(static_cast<int>(arguments.size()), argv.data(), instance);
    }

    // Declared before m_instance on purpose: the world is then built before the lock is taken in
    // its folder, and destroyed after the lock is released.
    test::CGameTestWorld m_world;
    // The first copy: the world's runtime folder holds its lock.
    os::CSingleInstance m_instance{kInstanceName};
};

TEST_F(ProgramTest, AGameThatStartsRunsUntilTheQuitMessageWithoutAnErrorLine) {
    CLogCapture log;
    EXPECT_EQ(runGame({"/opt/game/tov", "--any", "arguments"}), 0);
    EXPECT_EQ(test::countErrorLines(log.lines()), 0u);
    EXPECT_EQ(test::utf8(game::g_programPath), "/opt/game/tov");
    // The folder is the program path up to and including its last slash, so "/opt/game/tov" gives
    // "/opt/game/".
    EXPECT_EQ(test::utf8(game::g_programFolder), "/opt/game/");
    EXPECT_EQ(test::utf8(game::g_workingFolder).back(), '/');

    // The lock holds the window for the next copy to bring forward.
    test::CRecordingActivation activation;
    test::CScopedActivation scoped(activation);
    // m_instance still holds the lock after the game has ended, so this one counts as a second
    // copy. Asking it must send exactly one activation request.
    os::CSingleInstance second(kInstanceName);
    EXPECT_TRUE(second.isAnotherInstanceRunning());
    ASSERT_EQ(activation.getRequests().size(), 1u);
    EXPECT_EQ(activation.getRequests()[0].rfind("activate ", 0), 0u);
}

TEST_F(ProgramTest, AFailedStartEndsWithOneAndSaysSo) {
    struct Case {
        const char* name;
        // Applied to the fresh world before its device is made, so the fault is already in place
        // when the start begins.
        std::function<void(test::CGameTestWorld&)> arrange;
    };
    const Case cases[] = {
        {"no logos scene",
         [](test::CGameTestWorld& world) { world.removeFile("assets/scenes/LogosScene.tscn"); }},
        {"no video driver", [](test::CGameTestWorld& world) { world.withoutVideoDriver(); }},
    };
    for (const Case& c : cases) {
        test::CGameTestWorld world;
        c.arrange(world);
        CLogCapture log;
        EXPECT_EQ(runGameIn(world), 1) << c.name;
        const std::vector<std::string> lines = log.lines();
        ASSERT_FALSE(lines.empty()) << c.name;
        // Only the last line is fixed here; lines that give the cause may come before it.
        EXPECT_EQ(lines.back(), "ERR: Failed to initialize game") << c.name;
    }
}

// The whole game in data.tca alone; the start finds nothing in it for the faults below and says
// why in one line before it gives up.
TEST_F(ProgramTest, AStartThatFailsOnTheArchiveNamesItAndTheCauseFirst) {
    const std::vector<test::SPackedEntry> files = {
        {"logos/Logos.xml", "<Logos><Logo Time=\"7\"/></Logos>"},
        {"scenes/LogosScene.tscn", test::writeEmptyScene("SceneNode")}};
    const test::SPackedArchiveOptions options(game::kDefaultArchivePassword);
    test::SPackedArchiveLayout layout;
    const std::string whole = test::writePackedArchive(files, options, &layout);
    std::string flipped = whole;
    // The high byte of the first name's length: the directory reads on past the file's end.
    flipped[layout.directoryOffset + 1] = static_cast<char>(flipped[layout.directoryOffset + 1] ^ 0x5A);
    struct Case {
        const char* name;
        std::string archive;
        const char* line;
    };
    const Case cases[] = {
        {"cut short", whole.substr(0, whole.size() * 2 / 3),
         "ERR: The archive data.tca cannot be read: its directory lies past its end (the file is cut short "
         "or damaged, or was packed with another password)"},
        {"cut inside its directory", whole.substr(0, whole.size() - 3),
         "ERR: The archive data.tca cannot be read: its directory breaks off after 1 of 2 entries (the file "
         "is cut short or damaged, or was packed with another password)"},
        {"a damaged header", "TCB" + whole.substr(3),
         "ERR: The archive data.tca cannot be read: its header is not that of a packed archive"},
        {"a damaged directory", flipped,
         "ERR: The archive data.tca cannot be read: its directory breaks off after 0 of 2 entries"},
        {"another password",
         test::writePackedArchive(files, test::SPackedArchiveOptions(std::string(59, 'x'))),
         "ERR: The archive data.tca cannot be read: "},
        {"no first scene", test::writePackedArchive({files[0]}, options),
         "ERR: The first scene scenes/LogosScene.tscn is in neither the folder assets nor data.tca"},
    };
    for (const Case& c : cases) {
        test::CGameTestWorld world;
        world.removeFile("assets");
        world.writeFile("data.tca", c.archive);
        CLogCapture log;
        EXPECT_EQ(runGameIn(world), 1) << c.name;
        std::vector<std::string> errors;
        for (const std::string& line : log.lines()) {
            if (line.rfind("ERR: ", 0) == 0) {
                errors.push_back(line);
            }
        }
        ASSERT_EQ(errors.size(), 2u) << c.name << ": " << log.take();
        EXPECT_EQ(errors[0].rfind(c.line, 0), 0u) << c.name << ": " << errors[0];
        EXPECT_EQ(errors[1], "ERR: Failed to initialize game") << c.name;
    }

    // The whole archive starts the game; with the pointer it shows from its start, it says nothing.
    test::CGameTestWorld world;
    world.removeFile("assets");
    world.writeFile(
        "data.tca",
        test::writePackedArchive(
            {files[0], files[1], {"levels/common/cursor.png", test::pngFileBytes(16, 16)}}, options));
    CLogCapture log;
    EXPECT_EQ(runGameIn(world), 0);
    EXPECT_EQ(test::countErrorLines(log.lines()), 0u) << log.take();
}

TEST_F(ProgramTest, AKeyOfTheWrongLengthIsNamedOnce) {
    // The value is 9 characters long. A bad key must not stop the game: it still returns 0 and
    // logs a single error.
    m_world.writeFile("game.cfg", "ProfilesCryptKey=too short\n");
    CLogCapture log;
    EXPECT_EQ(runGame(), 0);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(test::countErrorLines(lines), 1u);
    size_t naming = 0;
    for (const std::string& line : lines) {
        // Counts over all lines and not only the errors, so a second mention at another log level
        // would fail the test too.
        naming += line.find("ProfilesCryptKey") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(naming, 1u);
}

TEST_F(ProgramTest, TheProgramStartedAsASecondCopyEndsAtOnceWithZero) {
    ASSERT_FALSE(m_instance.isAnotherInstanceRunning());
    // The temporary takes part only for this check. Its end must leave the first copy's lock in
    // place, or the child below would start as a first copy.
    ASSERT_TRUE(os::CSingleInstance(kInstanceName).isAnotherInstanceRunning()) << "the lock is held";
    const std::string output = m_world.file("second-copy.txt");
    // Starts the built executable with its output going to the file, unlike game::runProgram,
    // which runs in this process.
    const test::SChildExit exit = test::runProgram(TOV_GAME_PROGRAM_PATH, {"--any"}, output);
    // Asserted first because the exit code has a meaning only if the child ended by itself.
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.exitCode, 0);
    // A file that was never written reads as "missing", so it fails the check and is not mistaken
    // for empty output.
    EXPECT_EQ(test::readDiskFile(output).value_or("missing"), "") << "no log line";
}

} // namespace
