#include "tools/datagen/Generator.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/GameHomes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualXServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The program itself, started from a folder holding only the packed sample data and game.cfg, in a
// window of a virtual X server: within 20 s it shows the main menu, with no ERR line.
TEST(RunGameSmoke, TheProgramStartsOnTheSampleDataToTheMainMenu) {
    if (!tov::test::CVirtualXServer::isInstalled()) {
        GTEST_SKIP() << "no Xvfb";
    }
    datagen::SSampleData sample;
    datagen::generateSampleData(sample);
    ASSERT_TRUE(sample.problems.empty());
    tov::test::CTempFolder folder;
    const std::string work = folder.file("work");
    ASSERT_TRUE(datagen::writeInstallation(sample, work));
    const tov::test::SGameHomes homes(folder.path());

    tov::test::CVirtualXServer server;
    ASSERT_TRUE(server.start(1366, 768));
    const std::string log = folder.file("game.log");
    // The program ends when the 20 s are up; it runs in its data folder with folders of its own.
    std::vector<std::string> arguments = {"/usr/bin/env", "-u", "SDL_VIDEODRIVER", "-C", work};
    for (const std::string& setting : homes.settings()) {
        arguments.push_back(setting);
    }
    for (const char* rest : {"ASAN_OPTIONS=detect_leaks=0", "ALSOFT_DRIVERS=null", "/usr/bin/timeout", "20",
                             TOV_GAME_PROGRAM_PATH}) {
        arguments.push_back(rest);
    }
    const tov::test::SChildExit exit = tov::test::runProgram("/usr/bin/env", arguments, log);
    EXPECT_TRUE(exit.exited);
    const std::vector<unsigned char> bytes = tov::test::readFileBytes(log);
    const std::string output(bytes.begin(), bytes.end());
    EXPECT_NE(output.find("INF: 1111 22 333"), std::string::npos) << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        EXPECT_NE(line.compare(0, 4, "ERR:"), 0) << line;
    }
}

} // namespace
