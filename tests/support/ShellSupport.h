#pragma once

// A started game for the tests of the menu scenes: the game test world with its controller up,
// the game's classes registered and the dictionary read as the logos scene does, and the ways a
// player reaches the scenes (files, time, keys, hovers, presses, players).

#include "engine/core/EventHandler.h"
#include "engine/core/ReferenceCounted.h"
#include "tests/support/GameSupport.h"
#include "tests/support/SceneFileWriter.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace game {
class GGameController;
} // namespace game

namespace tov {

class CProfileManager;

namespace audio {
class CSoundManager;
} // namespace audio

namespace scene {
class CBaseNode;
class CControlNode;
class CSceneManager;
class CSceneNode;
} // namespace scene

namespace test {

// The transition states of the game's scene files ("NavTo", "NavFrom", "NavBackTo",
// "NavBackFrom", "NoTransTo" and the four slide states), without animators: a node holding them
// keeps the last one it played as its current state.
std::vector<SSceneState> transitionStates();
// States of the given names without animators.
std::vector<SSceneState> plainStates(std::initializer_list<const char*> names);
// The state the node played last (its current state animator's); empty when none or null.
std::string currentState(const scene::CBaseNode* node);
// The node at path below root, names separated by "/" and each a direct child; null when a name
// is missing.
scene::CBaseNode* findPath(const scene::CBaseNode* root, const std::string& path);
// The Name of the node; "-" for null.
std::string nameOf(const scene::CBaseNode* node);

// The game's data and a started controller for one test. Files are written before start; the
// controller is released before the world goes.
class CShellTestWorld {
public:
    CShellTestWorld();
    ~CShellTestWorld();
    CShellTestWorld(const CShellTestWorld&) = delete;
    CShellTestWorld& operator=(const CShellTestWorld&) = delete;

    // A file under "assets".
    void writeAsset(const std::string& path, const std::string& bytes);
    // A scene file under "assets".
    void writeScene(const std::string& path, const SSceneNodeDesc& root);
    // "strings/strings.xml" holding the texts (key, text), UTF-8.
    void writeStrings(const std::vector<std::pair<std::string, std::string>>& texts);
    // A user profile file that fails its check (plain text), read at start.
    void writeUncheckedProfileFile();

    // Starts the game (the controller's init, whose logos scene becomes current), registers the
    // game's classes, and with baseScene the base scene as "GBaseSceneNode" for scenes without a
    // menu of their own (the game itself does not), and reads the dictionary; ASSERTs that the
    // start went through.
    void start(bool baseScene = true);

    game::GGameController* controller() const { return m_controller.get(); }
    scene::CSceneManager* manager() const;
    CProfileManager* profiles() const;
    audio::CSoundManager* sounds() const;
    CInspectableDevice* device() const { return m_device; }
    CGameTestWorld& game() { return m_world; }

    // One time tick of ms through the device, as the frame loop delivers it.
    void tick(uint32_t ms);
    // The current scene of the main scene manager; null when none.
    scene::CSceneNode* current() const;
    // The scene file at path (under "assets") becomes the current scene ("NavTo") and its entry
    // finishes. The scene, borrowed; null when it does not load.
    scene::CSceneNode* open(const std::string& path);
    // The current scene navigates forward to path (keepVisible keeps it drawn) and the entry
    // finishes. The new scene, borrowed; null when it did not open.
    scene::CSceneNode* openOver(const std::string& path, bool keepVisible = true);

    // A key released and pressed through the device, as the window delivers them.
    void keyUp(uint32_t keyCode, char16_t character = 0);
    void keyDown(uint32_t keyCode, char16_t character = 0);
    // The left button pressed and released at the window pixel (x, y) through the device, as the
    // window delivers them; the manager runs after the release.
    void click(int32_t x, int32_t y);
    // The pointer moves to the window pixel (x, y) through the device; the manager runs after it.
    void pointAt(int32_t x, int32_t y);
    // Types text one character a key-down at a time (key code 0), the clock moving msApart before
    // each and the manager running after each.
    void type(const std::u16string& text, uint32_t msApart);
    // Moves the device timer's real time (ms) on by ms.
    void wait(uint32_t ms);

    // One pass of the program's frame loop as the window delivers it: the clock moves on by ms,
    // then the device's message pump and frame runner run until one time tick came (the window's
    // messages posted before are taken on the way). False when no tick came.
    bool runFrame(uint32_t ms = 15);
    // Posts a mouse message of the window system (host::MESSAGE_MOUSE_MOVE, ..._LEFT_BUTTON_DOWN,
    // ..._LEFT_BUTTON_UP, ...) at the window pixel (x, y) to the game's window, as a hand on the
    // mouse makes the window send it; the next frame's pump takes it.
    void postMouse(uint32_t message, int32_t x, int32_t y);

    // The control's press completes (its notification rises once the manager runs).
    void press(scene::CBaseNode* control);
    // The control gains or loses the hover (its notification rises once the manager runs).
    void hover(scene::CBaseNode* control, bool hovered);

    // Adds the players in order and makes the one at active (negative: none) active.
    void addPlayers(std::initializer_list<const char*> names, int32_t active = -1);
    // The players' names in order, UTF-8.
    std::vector<std::string> playerNames() const;
    // The active player's name, UTF-8; empty when none.
    std::string activePlayer() const;
    // The user profile file as saved last, read by a new profile manager with the game's key.
    core::CRefHolder<CProfileManager> savedProfiles() const;
    // Registers a sound pack of cues (name, group), each with a sound that plays until stopped.
    void addCues(const std::vector<std::pair<std::string, int32_t>>& cues);
    // Whether a cue of that name plays.
    bool isPlaying(const char* cue) const;
    // Plays each cue named, then runs arrive (a screen comes); the names of those that still play
    // after the next update, in the order given.
    std::vector<std::string> cuesPlayingAfterArrival(const std::vector<std::string>& cues,
                                                     const std::function<void()>& arrive);

private:
    CGameTestWorld m_world;
    CInspectableDevice* m_device = nullptr;
    uint64_t m_realTime = 0;
    // Counts the time ticks the device delivers; made on the first frame.
    IEventHandler* m_tickCounter = nullptr;
    const uint32_t* m_ticks = nullptr;
    core::CRefHolder<game::GGameController> m_controller;
};

} // namespace test
} // namespace tov
