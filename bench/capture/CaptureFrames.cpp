// Captures the frames the game draws on the sample data into a frame capture
// (tests/support/D3D9FrameCapture.h) for the rasteriser benchmark: the main menu, the world map
// and level 1 a few seconds into play, each after its screen came to rest. The game runs
// in-process on a stepped clock with a saved player who has seen the cartoon, driven by presses
// at the sample layout's controls, on the software Direct3D 9 device behind the frame recorder.
//
// Usage: tov_capture_frames OUTPUT (bench/data/GameFrames.tcap is made so).

#include "engine/core/Logger.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/Device.h"
#include "engine/video/Driver.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "tests/support/D3D9FrameRecorder.h"
#include "tests/support/GameHomes.h"
#include "tests/support/SampleLayout.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SdlEventSupport.h"
#include "tests/support/SteppedGame.h"
#include "tests/support/TempFolder.h"
#include "tools/datagen/Generator.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using tov::test::CSteppedGame;

// Frames of game time a screen gets to come to rest, and a step to reach the next screen.
constexpr uint32_t kSettleFrames = 1500 / CSteppedGame::FRAME_MS;
constexpr uint32_t kMostFrames = 20000;
constexpr uint32_t kPlayFrames = 6000 / CSteppedGame::FRAME_MS;

bool fail(const std::string& what) {
    std::fprintf(stderr, "ERR: %s\n", what.c_str());
    return false;
}

bool runFrames(CSteppedGame& game, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) {
        if (!game.runFrame()) {
            return fail("the game ended");
        }
    }
    return true;
}

bool reach(CSteppedGame& game, const std::string& sceneClass) {
    for (uint32_t frame = 0; game.currentSceneClass() != sceneClass; ++frame) {
        if (frame == kMostFrames || !game.runFrame()) {
            return fail(sceneClass + " did not come (scene " + game.currentSceneClass() + ")");
        }
    }
    return true;
}

// A press at the centre of the screen's control: the move, the press and the release in frames of
// their own.
bool press(CSteppedGame& game, const std::map<std::string, tov::test::SLayoutScreen>& layout,
           const std::string& screen, const std::string& control) {
    const auto found = layout.find(screen);
    if (found == layout.end() || found->second.controls.count(control) == 0) {
        return fail("the layout has no " + control + " on " + screen);
    }
    int x = 0;
    int y = 0;
    tov::test::layoutCentre(game::computeLetterbox(game.device()->getDriver()->getScreenSize()),
                            found->second.controls.at(control), x, y);
    const tov::test::SSdlClick click = tov::test::makeSdlClickEvents(x, y);
    for (const SDL_Event& event : {click.move, click.down, click.up}) {
        game.push(event);
        if (!runFrames(game, 1)) {
            return false;
        }
    }
    return runFrames(game, 1);
}

bool captureFrame(CSteppedGame& game, tov::test::CD3D9FrameRecorder& recorder, const std::string& name) {
    if (!runFrames(game, kSettleFrames) || !recorder.captureNextFrame(name)) {
        return fail("no device to capture " + name + " from");
    }
    for (uint32_t frame = 0; recorder.isCapturing(); ++frame) {
        if (frame == 10 || !game.runFrame()) {
            return fail(name + " was not presented");
        }
    }
    return true;
}

// A first start that saves the player "Tester", who has seen the cartoon, as the active one.
bool savePlayer() {
    game::GIntroScene::setFirstStart(true);
    CSteppedGame game(true);
    if (!game.start()) {
        return false;
    }
    tov::CProfileManager* profiles = game.device()->getProfileManager();
    if (!profiles->addProfile(tov::core::CStringW(u"Tester")) ||
        !profiles->setActiveProfileByName(tov::core::CStringW(u"Tester"))) {
        return false;
    }
    profiles->getActiveProfile()->setBool("Cartoon", true);
    return profiles->saveUserProfiles();
}

bool capture(tov::test::CD3D9FrameRecorder& recorder,
             const std::map<std::string, tov::test::SLayoutScreen>& layout) {
    if (!savePlayer()) {
        return fail("the player could not be saved");
    }
    game::GIntroScene::setFirstStart(true);
    CSteppedGame game(true);
    return game.start() && reach(game, "GChoiceLevelScene") && captureFrame(game, recorder, "main menu") &&
           press(game, layout, "scenes/MainMenuScene.tscn", "Scene/GameButton") && reach(game, "GMapScene") &&
           captureFrame(game, recorder, "world map") &&
           press(game, layout, "scenes/MapScene.tscn", "Scene/1") && reach(game, "GGamePlayScene") &&
           runFrames(game, kSettleFrames) && press(game, layout, "levels/Interface.tscn", "start_panel") &&
           runFrames(game, kPlayFrames) && captureFrame(game, recorder, "level 1");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    // Made whole before the game's working folder becomes the current one.
    const std::string output = std::filesystem::absolute(argv[1]).string();
    tov::core::getLogger()->setThreshold(tov::core::LOG_WARNING);
    tov::test::CD3D9FrameRecorder recorder;
    if (!recorder.install()) {
        fail("the recorder's d3d9.dll could not be registered");
        return 1;
    }
    tov::test::CTempFolder folder;
    const tov::test::SGameHomes homes(folder.path());
    std::vector<std::unique_ptr<tov::test::CScopedVariable>> variables;
    for (const auto& variable : homes.variables()) {
        variables.emplace_back(new tov::test::CScopedVariable(variable.first.c_str(), variable.second));
    }
    variables.emplace_back(new tov::test::CScopedVariable("SDL_VIDEODRIVER", "offscreen"));
    variables.emplace_back(new tov::test::CScopedVariable("ALSOFT_DRIVERS", "null"));
    datagen::SSampleData sample;
    datagen::generateSampleData(sample);
    if (!sample.problems.empty() || !datagen::writeInstallation(sample, folder.file("work")) ||
        chdir(folder.file("work").c_str()) != 0) {
        fail("the sample installation could not be made");
        return 1;
    }
    const bool captured = capture(recorder, tov::test::readSampleLayout(sample.layout));
    if (chdir("/") != 0) {
        std::perror("chdir");
    }
    if (!captured || !tov::test::writeFrameCapture(output, recorder.capture())) {
        return 1;
    }
    const tov::test::SFrameCapture& result = recorder.capture();
    std::printf("%zu frames of %u x %u, %zu textures, into %s\n", result.frames.size(), result.width,
                result.height, result.textures.size(), output.c_str());
    return 0;
}
