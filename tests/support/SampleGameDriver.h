#pragma once

// The game on the generated sample data in a process of its own: an installation in a folder of
// its own (data homes, SDL drawing off screen, the working folder entered) and a driver that
// runs the stepped game and hands it input through its SDL window, a batch of events a frame, as
// a person's keyboard does.

#include "tests/support/GameHomes.h"
#include "tests/support/SteppedGame.h"
#include "tests/support/TempFolder.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tov {

namespace scene {
class CBaseNode;
} // namespace scene

namespace test {

class CScopedVariable;
class CScopedWorkingFolder;

// The sample data written as an installation into a temporary folder ("work"), with data homes
// beside it ("data", "common", "runtime"), their variables and SDL's off-screen video set and
// the working folder entered, all for the object's life.
class CSampleInstallation {
public:
    CSampleInstallation();
    ~CSampleInstallation();
    CSampleInstallation(const CSampleInstallation&) = delete;
    CSampleInstallation& operator=(const CSampleInstallation&) = delete;

    // False when the data could not be generated or written, or the folder not entered.
    bool isReady() const { return m_ready; }
    const SGameHomes& homes() const { return m_homes; }
    // The user data folder the game keeps its profile file in, under the data home.
    std::string userDataFolder() const;

private:
    CTempFolder m_folder;
    SGameHomes m_homes;
    std::vector<std::unique_ptr<CScopedVariable>> m_variables;
    std::unique_ptr<CScopedWorkingFolder> m_entered;
    bool m_ready = false;
};

// The stepped game started as a new process starts it, and its input.
class CSampleGameDriver {
public:
    // Frames between two keys: a person's pace, past the edit field's key delay.
    static constexpr int FRAMES_BETWEEN_KEYS = 8;

    CSampleGameDriver();
    ~CSampleGameDriver();

    CSteppedGame& game() { return m_game; }
    const CSteppedGame& game() const { return m_game; }
    // Called on each time tick, after that frame's input was pushed.
    void setFrameHook(std::function<void()> hook) { m_hook = std::move(hook); }

    // Runs frames until the scene of the class is current; false when frames ran out first or
    // the game ended.
    bool reach(const std::string& sceneClass, uint32_t frames);
    // Runs count frames.
    void frames(int count);
    // A key pressed with the text it types (nullptr: none) in one frame, released in the next.
    void key(SDL_Keycode code, SDL_Scancode scancode, const char* text, uint16_t modifiers = KMOD_NONE);
    // Text that comes without a key: an emoji picker's, an input method's.
    void text(const char* typed);
    // Each batch in a frame of its own, then FRAMES_BETWEEN_KEYS frames.
    void deliver(const std::vector<std::vector<SDL_Event>>& batches);

    // The node at path under the current scene; null when there is none.
    scene::CBaseNode* part(const std::string& path) const;
    // The driver's picture of the screen written as a PNG file at path, its folder made.
    void shoot(const std::string& path);

private:
    CSteppedGame m_game;
    std::vector<std::vector<SDL_Event>> m_input;
    std::function<void()> m_hook;
};

} // namespace test
} // namespace tov
