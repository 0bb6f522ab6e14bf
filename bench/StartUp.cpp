// The game's start: wall time from the device's creation to the main menu becoming the current
// scene, on the packed sample data with one saved player, the software Direct3D 9 driver and the
// null audio output. On the stepped clock the waits the screens specify (the logos' times, the
// second after them, the loading steps' pacing) cost no wall time; the same start on the real
// clock, which waits them out, stands beside it for information. The two run by turns, several
// starts each; every figure printed, rates and ratios alike, comes from the medians of the
// starts' wall times, and the spread of the starts is printed beside them.

#include "bench/BenchSupport.h"

#include "engine/core/Logger.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/Device.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "tests/support/GameHomes.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SteppedGame.h"
#include "tests/support/TempFolder.h"
#include "tools/datagen/Generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kComparison = "start to main menu";
const char* const kMainMenu = "GChoiceLevelScene";
// A start that has not reached the main menu after this many frames has failed.
constexpr uint32_t kMostFrames = 20000;
// What one start to the main menu may take.
constexpr double kGoalSeconds = 1.0;

// The installation the starts run in: the working folder with data.tca and game.cfg, and data
// folders of its own holding one saved player.
class CInstallation {
public:
    CInstallation() : m_homes(m_folder.path()), m_audio("ALSOFT_DRIVERS", "null") {
        for (const auto& variable : m_homes.variables()) {
            m_variables.emplace_back(new tov::test::CScopedVariable(variable.first.c_str(), variable.second));
        }
        // No window system is asked for: SDL draws off screen.
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
            m_variables.emplace_back(new tov::test::CScopedVariable("SDL_VIDEODRIVER", "offscreen"));
        }
        datagen::SSampleData sample;
        datagen::generateSampleData(sample);
        m_ready = sample.problems.empty() && datagen::writeInstallation(sample, m_folder.file("work")) &&
                  chdir(m_folder.file("work").c_str()) == 0 && savePlayer();
    }
    ~CInstallation() {
        if (chdir("/") != 0) {
            std::perror("chdir");
        }
    }
    CInstallation(const CInstallation&) = delete;
    CInstallation& operator=(const CInstallation&) = delete;

    bool isReady() const { return m_ready; }

private:
    // A first start that saves the player "Tester" as the active one.
    static bool savePlayer() {
        tov::test::CSteppedGame game(true);
        if (!game.start()) {
            return false;
        }
        tov::CProfileManager* profiles = game.device()->getProfileManager();
        return profiles->addProfile(tov::core::CStringW(u"Tester")) &&
               profiles->setActiveProfileByName(tov::core::CStringW(u"Tester")) &&
               profiles->saveUserProfiles();
    }

    tov::test::CTempFolder m_folder;
    tov::test::SGameHomes m_homes;
    tov::test::CScopedVariable m_audio;
    std::vector<std::unique_ptr<tov::test::CScopedVariable>> m_variables;
    bool m_ready = false;
};

// Starts the game as a new process does and runs it to the main menu; false when that did not
// come.
bool startToMainMenu(tov::test::CSteppedGame& game) {
    game::GIntroScene::setFirstStart(true);
    bool reached = game.start();
    for (uint32_t frame = 0; reached && game.currentSceneClass() != kMainMenu; ++frame) {
        reached = frame < kMostFrames && game.runFrame();
    }
    return reached;
}

// Starts per side; the medians are compared.
constexpr int kStarts = 7;

// The wall times of one side's starts, in seconds.
struct SStarts {
    std::vector<double> seconds;

    double median() const {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }
    // "median of 7 starts, 612-655 ms": the median and the fastest and slowest start.
    std::string spread() const {
        const auto range = std::minmax_element(seconds.begin(), seconds.end());
        char text[96];
        std::snprintf(text, sizeof text, "median of %zu starts, %.0f-%.0f ms", seconds.size(),
                      *range.first * 1e3, *range.second * 1e3);
        return text;
    }
};

// One start on the stepped or the real clock, timed on the wall clock from before the device's
// creation to the main menu; the shut-down is not timed. Negative when the menu did not come.
double timeStart(bool stepped) {
    const auto begin = std::chrono::steady_clock::now();
    auto game = std::make_unique<tov::test::CSteppedGame>(stepped);
    const bool reached = startToMainMenu(*game);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    game.reset();
    return reached ? seconds : -1.0;
}

SStarts g_stepped;
SStarts g_real;
bool g_measured = false;

// One benchmark that makes every start, the two clocks by turns (which goes first alternates), so
// that a busy moment of the machine falls on both.
void addStarts() {
    benchmark::RegisterBenchmark((std::string(kComparison) + "/ours by turns with real clock").c_str(),
                                 [](benchmark::State& state) {
                                     for (auto _ : state) {
                                         for (int round = 0; round < kStarts; ++round) {
                                             for (const bool stepped : {round % 2 == 0, round % 2 != 0}) {
                                                 const double seconds = timeStart(stepped);
                                                 if (seconds < 0.0) {
                                                     state.SkipWithError("the main menu did not come");
                                                     return;
                                                 }
                                                 (stepped ? g_stepped : g_real).seconds.push_back(seconds);
                                             }
                                         }
                                         state.SetIterationTime(g_stepped.median());
                                     }
                                     state.counters["stepped_median_s"] = g_stepped.median();
                                     state.counters["real_median_s"] = g_real.median();
                                     g_measured = true;
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// The comparisons' lines: the stepped start against its goal, and beside the real-clock start.
void printStarts() {
    if (!g_measured) {
        return;
    }
    const double stepped = g_stepped.median();
    const double real = g_real.median();
    std::printf("COMPARE %s vs goal, %s | %.3g starts/s | %.3g starts/s | %.2f\n", kComparison,
                g_stepped.spread().c_str(), 1.0 / stepped, 1.0 / kGoalSeconds, stepped / kGoalSeconds);
    std::printf(
        "COMPARE %s vs real clock, %s by turns (real clock: %s) | %.3g starts/s | %.3g starts/s | %.2f\n",
        kComparison, g_stepped.spread().c_str(), g_real.spread().c_str(), 1.0 / stepped, 1.0 / real,
        stepped / real);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    // The start's INF lines would drown the figures.
    tov::core::getLogger()->setThreshold(tov::core::LOG_WARNING);
    CInstallation installation;
    if (!installation.isReady()) {
        std::fprintf(stderr, "ERR: the sample installation could not be made\n");
        return 1;
    }
    addStarts();
    const int status = tov::bench::runComparisons(argc, argv);
    printStarts();
    return status;
}
