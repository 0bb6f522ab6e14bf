// The SDL window system against SDL's two headless video drivers, in a process of its own so that
// no other test's use of SDL decides whether video is running. Each test starts and stops video.
#include "engine/platform/host/HostKeys.h"
#include "engine/platform/host/HostSdlWindowSystem.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SdlEventSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tov::host;

namespace {

// The parameter names the video driver.
class SdlWindowSystem : public ::testing::TestWithParam<const char*> {
protected:
    // driver is declared before system, so SDL_VIDEODRIVER already names the parameter's driver
    // when the window system is built, and the variable goes out of scope only after system is
    // destroyed.
    SdlWindowSystem() : driver("SDL_VIDEODRIVER", GetParam()) {}

    void SetUp() override {
        SWindowClass windowClass;
        windowClass.name = "TOV Title";
        // Records each message before handing it to the default procedure, so a test can check
        // what was delivered while default handling, such as closing the window, still takes
        // place.
        windowClass.procedure = [this](const SMessage& message) -> intptr_t {
            received.push_back(message);
            return system.defaultWindowProcedure(message);
        };
        windowClass.icon = SImageView{2, 2, icon};
        ASSERT_TRUE(system.registerWindowClass(windowClass));
    }

    HostWindow create() {
        SWindowDesc desc;
        desc.className = "TOV Title";
        desc.caption = "TOV Title";
        desc.style = STYLE_POPUP | STYLE_VISIBLE;
        desc.rect = SRect{0, 0, 320, 200};
        return system.createWindow(desc);
    }

    // Takes messages until one with the id came; false when the queue ran dry first.
    bool takeUntil(uint32_t id, SMessage& message) {
        // Messages taken on the way to the wanted one are dropped without being dispatched, so
        // tests must ask for ids in the order they arrive.
        while (system.peekMessage(message, true)) {
            if (message.id == id) {
                return true;
            }
        }
        return false;
    }

    const uint32_t icon[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00000000u};
    tov::test::CScopedVariable driver;
    CSdlWindowSystem system;
    // Holds what reached the window procedure, in order. Messages a test only peeks do not get
    // here until it dispatches them.
    std::vector<SMessage> received;
};

TEST_P(SdlWindowSystem, AWindowOpensGetsAPumpedEventAsAMessageAndCloses) {
    const HostWindow window = create();
    ASSERT_NE(window, 0u) << SDL_GetError();
    SDL_Window* sdlWindow = system.getSdlWindow(window);
    ASSERT_NE(sdlWindow, nullptr);
    EXPECT_TRUE(system.isVisible(window));
    SRect client;
    ASSERT_TRUE(system.getClientRect(window, client));
    // The popup style adds no frame, so the client area is the whole 320 x 200 rectangle given to
    // create().
    EXPECT_EQ(client.getWidth(), 320);
    EXPECT_EQ(client.getHeight(), 200);

    SMessage message;
    ASSERT_TRUE(takeUntil(MESSAGE_SIZE, message)) << "showing the window tells its size";
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.second, packWords(320, 200));

    SDL_Event press = tov::test::makeSdlKeyEvent(sdlWindow, true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(SDL_PushEvent(&press), 1) << SDL_GetError();
    ASSERT_TRUE(takeUntil(MESSAGE_KEY_DOWN, message));
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.first, KEY_ESCAPE);
    uint8_t state[256];
    system.getKeyboardState(state);
    // Only the down bit is tested, because the byte may carry other state bits as well.
    EXPECT_NE(state[KEY_ESCAPE] & KEY_STATE_DOWN, 0);
    // Translating the key-down queues its character message. The next peek must return exactly
    // that one, with 27, the escape character.
    EXPECT_TRUE(system.translateMessage(message));
    ASSERT_TRUE(system.peekMessage(message, true));
    EXPECT_EQ(message.id, MESSAGE_CHARACTER);
    EXPECT_EQ(message.first, 27u);

    // The close box asks through the system close command; the default closes the window.
    SDL_Event close = tov::test::makeSdlWindowEvent(sdlWindow, SDL_WINDOWEVENT_CLOSE);
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    // Takes the very next message instead of using takeUntil, so anything queued ahead of the
    // close command fails the test.
    ASSERT_TRUE(system.waitMessage(message));
    EXPECT_EQ(message.id, MESSAGE_SYSTEM_COMMAND);
    EXPECT_EQ(getSystemCommand(message), SYSTEM_COMMAND_CLOSE);
    // One dispatch runs the whole chain: the procedure gets the system command, the default
    // answers with MESSAGE_CLOSE, and that leads to MESSAGE_DESTROY. These are the three messages
    // counted below, and the size check also keeps size() - 2 from wrapping below zero.
    system.dispatchMessage(message);
    EXPECT_FALSE(system.isWindow(window));
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received[received.size() - 2].id, MESSAGE_CLOSE);
    EXPECT_EQ(received.back().id, MESSAGE_DESTROY);
    EXPECT_FALSE(takeUntil(MESSAGE_CLOSE, message)) << "closing the last window asks no quit of its own";
}

TEST_P(SdlWindowSystem, TheDisplayListsTheDesktopAndRefusesAModeItLacks) {
    SDisplayMode desktop;
    ASSERT_TRUE(system.getCurrentDisplayMode(desktop));
    EXPECT_GT(desktop.width, 0);
    EXPECT_GT(desktop.bitsPerPixel, 0);
    SDisplayMode first;
    ASSERT_TRUE(system.getDisplayMode(0, first));
    // An index past the end of the list returns false, which lets a caller count up from 0 until
    // the modes run out.
    EXPECT_FALSE(system.getDisplayMode(100000, first));

    EXPECT_EQ(system.changeDisplayMode(SDisplayMode{12345, 7, 32, 0}, false), DISPLAY_CHANGE_BAD_MODE);
    // Asking for the mode already in use succeeds, and restoring afterwards must leave the current
    // mode equal to the one read at the start.
    EXPECT_EQ(system.changeDisplayMode(desktop, false), DISPLAY_CHANGE_SUCCESSFUL);
    EXPECT_EQ(system.restoreDisplayMode(), DISPLAY_CHANGE_SUCCESSFUL);
    SDisplayMode current;
    ASSERT_TRUE(system.getCurrentDisplayMode(current));
    EXPECT_EQ(current, desktop);
}

TEST_P(SdlWindowSystem, APopupCoveringTheScreenIsFullscreenAndTheScreenSaverStaysOffWhileAWindowExists) {
    const HostWindow window = create();
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    SDisplayMode desktop;
    ASSERT_TRUE(system.getCurrentDisplayMode(desktop));
    // The rectangle matches the desktop exactly. The move alone makes the window fullscreen, with
    // no separate call asking for it.
    ASSERT_TRUE(system.moveWindow(window, SRect{0, 0, desktop.width, desktop.height}, true));
    EXPECT_NE(SDL_GetWindowFlags(system.getSdlWindow(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    ASSERT_TRUE(system.moveWindow(window, SRect{10, 10, 330, 210}, true));
    // SDL's desktop fullscreen flag contains the plain SDL_WINDOW_FULLSCREEN bit, so finding that
    // bit clear rules out both kinds. The new rectangle is 320 x 200 again (330 - 10 by 210 - 10).
    EXPECT_EQ(SDL_GetWindowFlags(system.getSdlWindow(window)) & SDL_WINDOW_FULLSCREEN, 0u);
    SPoint origin;
    ASSERT_TRUE(system.clientToScreen(window, origin));
    // The point is converted in place. Without a frame, the client area's left edge is the
    // window's own, at 10.
    EXPECT_EQ(origin.x, 10);

    const std::vector<uint32_t> pixels(16 * 16, 0xFFFFFFFFu);
    // The headless drivers have no cursors: making one fails cleanly and nothing else changes.
    EXPECT_EQ(system.createCursor(SImageView{16, 16, pixels.data()}, 2, 2), 0u);
    EXPECT_EQ(system.getStandardArrow(), 0u);
    EXPECT_EQ(system.setCursor(0), 0u);
    // Showing works as a counter: hiding takes it from 0 to -1 and showing brings it back to 0,
    // where SDL reports the cursor as enabled. Each hide therefore needs its own show.
    EXPECT_EQ(system.showCursor(false), -1);
    EXPECT_EQ(system.showCursor(true), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    EXPECT_TRUE(system.destroyWindow(window));
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

INSTANTIATE_TEST_SUITE_P(HeadlessDrivers, SdlWindowSystem, ::testing::Values("dummy", "offscreen"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The driver's name becomes the test's suffix, as in "/dummy", where
                             // the default would be an index. Such names must be unique and may
                             // hold only letters, digits and underscores.
                             return std::string(info.param);
                         });

} // namespace
