/*
 * Runs the whole game against a generated sample installation in a temporary folder and steers it
 * from a test, one frame at a time. Input is queued as batches of SDL events, and the frame
 * listener set in the driver's constructor pushes one batch each time it is called, so key and
 * text calls advance the game by running frames until the queue is empty. Other calls wait for a
 * scene class, look up a node of the current scene by path, or save a screenshot as PNG.
 */
#include "tests/support/SampleGameDriver.h"

#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/Device.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/Driver.h"
#include "engine/video/PngCodec.h"
#include "engine/video/SoftwareImage.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "tests/support/HostForms.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SdlEventSupport.h"
#include "tests/support/ShellSupport.h"
#include "tests/support/WorkingFolder.h"
#include "tools/datagen/Generator.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tov {
namespace test {

// The homes are built from the folder's path, so m_folder has to be declared before m_homes. The
// environment variables are set before the sample data is generated, and the working folder is
// entered only if generation reported no problems and writing succeeded; m_ready ends up true only
// when every step worked.
CSampleInstallation::CSampleInstallation() : m_homes(m_folder.path()) {
    for (const auto& variable : m_homes.variables()) {
        m_variables.emplace_back(new CScopedVariable(variable.first.c_str(), variable.second));
    }
    m_variables.emplace_back(new CScopedVariable("SDL_VIDEODRIVER", "offscreen"));
    datagen::SSampleData sample;
    datagen::generateSampleData(sample);
    m_ready = sample.problems.empty() && datagen::writeInstallation(sample, m_folder.file("work"));
    if (m_ready) {
        m_entered = std::make_unique<CScopedWorkingFolder>(m_folder.file("work"));
        m_ready = m_entered->entered();
    }
}

CSampleInstallation::~CSampleInstallation() = default;

std::string CSampleInstallation::userDataFolder() const {
    return gameUserDataFolder(m_homes.data);
}

CSampleGameDriver::CSampleGameDriver() : m_game(true) {
    // A game of its own in the process: the first start's loading again.
    game::GIntroScene::setFirstStart(true);
    m_game.setFrameListener([this](uint32_t) {
        if (!m_input.empty()) {
            // A whole batch goes in together and is then removed, which keeps events of different
            // batches in separate listener calls.
            for (const SDL_Event& event : m_input.front()) {
                m_game.push(event);
            }
            m_input.erase(m_input.begin());
        }
        if (m_hook) {
            m_hook();
        }
    });
}

CSampleGameDriver::~CSampleGameDriver() = default;

// Looks before each frame and once more after the last: with frames = 3 it runs at most three
// frames and checks up to four times, and with 0 it only checks the current scene. A frame that
// returns false ends the wait at once.
bool CSampleGameDriver::reach(const std::string& sceneClass, uint32_t frames) {
    for (uint32_t frame = 0; frame < frames; ++frame) {
        if (m_game.currentSceneClass() == sceneClass) {
            return true;
        }
        if (!m_game.runFrame()) {
            return false;
        }
    }
    return m_game.currentSceneClass() == sceneClass;
}

void CSampleGameDriver::frames(int count) {
    for (int i = 0; i < count; ++i) {
        m_game.runFrame();
    }
}

// The press and its text share the first batch and the release forms the second, so the game sees
// the key held between two listener calls.
void CSampleGameDriver::key(SDL_Keycode code, SDL_Scancode scancode, const char* text, uint16_t modifiers) {
    std::vector<SDL_Event> press = {makeSdlKeyEvent(nullptr, true, code, scancode, modifiers)};
    if (text != nullptr) {
        press.push_back(makeSdlTextEvent(nullptr, text));
    }
    deliver({press, {makeSdlKeyEvent(nullptr, false, code, scancode, modifiers)}});
}

void CSampleGameDriver::text(const char* typed) {
    deliver({{makeSdlTextEvent(nullptr, typed)}});
}

void CSampleGameDriver::deliver(const std::vector<std::vector<SDL_Event>>& batches) {
    m_input.insert(m_input.end(), batches.begin(), batches.end());
    // Stops early when a frame returns false; batches still queued then stay ahead of those of a
    // later call.
    while (!m_input.empty() && m_game.runFrame()) {
    }
    frames(FRAMES_BETWEEN_KEYS);
}

scene::CBaseNode* CSampleGameDriver::part(const std::string& path) const {
    const game::GGameController* controller = m_game.controller();
    return controller ? findPath(controller->getSceneManager()->getCurrentScene(), path) : nullptr;
}

// The ASSERT macros return from the function on failure, which is why it returns void. The
// folder-creation error is not examined; a file that cannot be opened fails the last expectation
// instead.
void CSampleGameDriver::shoot(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    video::IDriver* driver = m_game.device() ? m_game.device()->getDriver() : nullptr;
    ASSERT_NE(driver, nullptr) << path;
    core::CRefHolder<video::CSoftwareImage> image(driver->createScreenshot());
    ASSERT_TRUE(image) << path;
    io::IVirtualFileSystem* files = m_game.device()->getFileSystem();
    core::CRefHolder<io::IOutputFile> out(files->openWriteFile(wide(path), false));
    EXPECT_TRUE(out && video::encodePngImage(out.get(), image.get())) << path;
}

} // namespace test
} // namespace tov
