// The game's start: wall time from the device's creation to the main menu becoming the current
// scene, on the packed sample data with one saved player, the software Direct3D 9 driver and the
// null audio output. On the stepped clock the waits the screens specify (the logos' times, the
// second after them, the loading steps' pacing) cost no wall time; the same start on the real
// clock, which waits them out, stands beside it for information.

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

// Each iteration one start, timed from before the device's creation; the shut-down is not timed.
void addStart(const std::string& side, bool stepped) {
    tov::bench::itemUnits()[kComparison] = "starts";
    benchmark::RegisterBenchmark((std::string(kComparison) + "/" + side).c_str(),
                                 [stepped](benchmark::State& state) {
                                     for (auto _ : state) {
                                         auto game = std::make_unique<tov::test::CSteppedGame>(stepped);
                                         const bool reached = startToMainMenu(*game);
                                         state.PauseTiming();
                                         game.reset();
                                         state.ResumeTiming();
                                         if (!reached) {
                                             state.SkipWithError("the main menu did not come");
                                             break;
                                         }
                                     }
                                     state.SetItemsProcessed(state.iterations());
                                 })
        ->Unit(benchmark::kMillisecond);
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
    addStart(tov::bench::kOurs, true);
    addStart("real clock", false);
    tov::bench::addGoal(kComparison, 1.0, "starts");
    return tov::bench::runComparisons(argc, argv);
}
