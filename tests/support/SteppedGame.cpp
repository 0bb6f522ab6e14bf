#include "tests/support/SteppedGame.h"

#include "engine/core/Event.h"
#include "engine/core/EventHandler.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/host/HostClock.h"
#include "engine/platform/host/HostSdlWindowSystem.h"
#include "engine/platform/host/HostWindowSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "game/shell/GameController.h"
#include "game/shell/Program.h"

#include <SDL.h>

#include <chrono>
#include <thread>
#include <utility>

namespace tov {
namespace test {

namespace {

// The pump's pauses cost no time on the thread that runs the game; the audio thread's pauses
// stay real, so that it does not spin.
class CMainThreadSkipsSleep final : public host::IHostSleep {
public:
    void sleep(uint32_t ms) override {
        if (std::this_thread::get_id() != m_main) {
            m_system.sleep(ms);
        }
    }

private:
    std::thread::id m_main = std::this_thread::get_id();
    host::CSystemSleep m_system;
};

// After every other receiver: the frame's own work is done when the listener hears of it.
constexpr int32_t kListenerPriority = 3;
// A bound on the messages one frame may take before its tick.
constexpr uint32_t kMaxPassesPerFrame = 100000;

} // namespace

// The device's receiver of time ticks; consumes nothing.
class CFrameListener final : public IEventHandler {
public:
    explicit CFrameListener(CSteppedGame& game) : m_game(game) { setEventCategoryMask(EVENT_CATEGORY_FRAME); }

    bool handleEvent(CEvent* event) override {
        if (event->getTypeId() == CEventTimeTick::getStaticTypeId()) {
            m_game.onTick();
        }
        return false;
    }

private:
    ~CFrameListener() override = default;

    CSteppedGame& m_game;
};

CSteppedGame::CSteppedGame(bool stepped)
    : m_stepped(stepped), m_sleep(new CMainThreadSkipsSleep()),
      m_previousSleep(host::setSleep(m_sleep.get())) {}

CSteppedGame::~CSteppedGame() {
    stop();
    host::setSleep(m_previousSleep);
}

bool CSteppedGame::start() {
    if (m_controller) {
        return false;
    }
    game::registerGameModules();
    SDeviceHost host;
    if (m_stepped) {
        auto clock = std::make_unique<host::CFakeClock>();
        m_clock = clock.get();
        m_clockUs = 0;
        host.clock = std::move(clock);
    }
    // The controller takes the device's first reference over: GGameController::init finds it as
    // the process-wide device.
    if (!createEngineDevice(SDeviceParams(), std::move(host))) {
        m_clock = nullptr;
        return false;
    }
    m_controller = game::startGame();
    if (!m_controller) {
        m_clock = nullptr;
        return false;
    }
    m_listener = new CFrameListener(*this);
    m_controller->getDevice()->addEventReceiver(m_listener, kListenerPriority);
    return true;
}

void CSteppedGame::stop() {
    if (!m_controller) {
        return;
    }
    CDevice* device = m_controller->getDevice();
    device->removeEventReceiver(m_listener);
    m_listener->release();
    m_listener = nullptr;
    // As the quit button ends the program: the window goes, and with it its class, so that a
    // later start in this process can make them again.
    device->closeDevice();
    for (uint32_t pass = 0; pass < kMaxPassesPerFrame && m_controller->run(); ++pass) {
    }
    m_controller->release();
    // The quit message the closed device left, and SDL's own ask to quit once its last window
    // closed, belong to this game, not to the next.
    host::SMessage message;
    while (host::getWindowSystem().peekMessage(message, true)) {
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    m_controller = nullptr;
    m_clock = nullptr;
}

bool CSteppedGame::runFrame() {
    if (!m_controller) {
        return false;
    }
    if (m_clock) {
        m_clockUs += FRAME_MS * 1000;
        m_clock->setCounter(m_clockUs);
    }
    m_ticked = false;
    // On the real clock a frame takes its 15 ms of passes; give up only after seconds of none.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (uint32_t pass = 0; !m_clock || pass < kMaxPassesPerFrame; ++pass) {
        if (!m_controller->run()) {
            return false;
        }
        if (m_ticked) {
            return true;
        }
        if (!m_clock && std::chrono::steady_clock::now() > deadline) {
            return false;
        }
    }
    return false;
}

void CSteppedGame::setFrameListener(std::function<void(uint32_t)> listener) {
    m_onFrame = std::move(listener);
}

CDevice* CSteppedGame::device() const {
    return m_controller ? m_controller->getDevice() : nullptr;
}

std::string CSteppedGame::currentSceneClass() const {
    scene::CSceneManager* manager = m_controller ? m_controller->getSceneManager() : nullptr;
    const scene::CSceneNode* scene = manager ? manager->getCurrentScene() : nullptr;
    return scene ? core::CString(scene->getClassName()).c_str() : "none";
}

SDL_Window* CSteppedGame::window() const {
    const auto* windows = dynamic_cast<const host::CSdlWindowSystem*>(&host::getWindowSystem());
    CDevice* game = device();
    return windows && game ? windows->getSdlWindow(game->getDeviceParams().video.windowHandle) : nullptr;
}

void CSteppedGame::push(SDL_Event event) const {
    SDL_Window* target = window();
    const uint32_t id = target ? SDL_GetWindowID(target) : 0;
    switch (event.type) {
    case SDL_MOUSEMOTION:
        event.motion.windowID = id;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        event.button.windowID = id;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        event.key.windowID = id;
        break;
    case SDL_TEXTINPUT:
        event.text.windowID = id;
        break;
    case SDL_TEXTEDITING:
        event.edit.windowID = id;
        break;
    default:
        break;
    }
    SDL_PushEvent(&event);
}

void CSteppedGame::onTick() {
    m_ticked = true;
    ++m_frames;
    if (m_onFrame) {
        m_onFrame(m_frames);
    }
}

} // namespace test
} // namespace tov
