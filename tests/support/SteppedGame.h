#pragma once

// The game started in-process as its program starts it (the game's modules, GGameController's
// start-up, the run loop), on a device made first with a clock of the caller's choice: stepped by
// the frame loop's period, so every frame carries one time tick of 15 ms and no real time is
// waited, or the system's. The message pump's pauses on the main thread are skipped.

#include "engine/platform/host/HostSleep.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace game {
class GGameController;
} // namespace game

namespace tov {

class CDevice;

namespace host {
class CFakeClock;
} // namespace host

namespace test {

class CFrameListener;

class CSteppedGame {
public:
    // The frame loop's period, which the stepped clock moves on by each frame (ms).
    static constexpr uint32_t FRAME_MS = 15;

    // stepped: the device's clock is stepped (from 0); else it is the system's.
    explicit CSteppedGame(bool stepped);
    // Shuts the game down (the controller and with it the device) and puts the pauses back.
    ~CSteppedGame();
    CSteppedGame(const CSteppedGame&) = delete;
    CSteppedGame& operator=(const CSteppedGame&) = delete;

    // Creates the device (default parameters) and starts the game in the working folder; false
    // when the start-up failed.
    bool start();
    // One frame: the stepped clock moves on by FRAME_MS, then passes of the pump run until one
    // delivered a time tick. False once the program ends, or when no tick came (100000 passes on
    // the stepped clock, 10 s on the real one).
    bool runFrame();
    // Ends the game as its quit button does (the device closed, the pump run out) and releases
    // the controller; later frames return false.
    void stop();

    // Called with the frame's number (from 1) on each time tick, after the game's receivers.
    void setFrameListener(std::function<void(uint32_t frame)> listener);
    uint32_t getFrameCount() const { return m_frames; }

    // Borrowed; null before start and after stop.
    game::GGameController* controller() const { return m_controller; }
    CDevice* device() const;
    // The class name of the main scene manager's current scene; "none" when there is none.
    std::string currentSceneClass() const;

    // The SDL window the game shows its frames in; null when there is none.
    SDL_Window* window() const;
    // Pushes the event into SDL's queue for the game's window (its window id is filled in).
    void push(SDL_Event event) const;

private:
    // Forwards the listener's ticks.
    friend class CFrameListener;
    void onTick();

    bool m_stepped;
    // Owned by the device; valid while the controller lives.
    host::CFakeClock* m_clock = nullptr;
    int64_t m_clockUs = 0;
    game::GGameController* m_controller = nullptr;
    CFrameListener* m_listener = nullptr;
    std::function<void(uint32_t)> m_onFrame;
    uint32_t m_frames = 0;
    bool m_ticked = false;
    std::unique_ptr<host::IHostSleep> m_sleep;
    host::IHostSleep* m_previousSleep = nullptr;
};

} // namespace test
} // namespace tov
