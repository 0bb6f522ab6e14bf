// The message queue, windows and default processing of the window system, on the fake back-end.
#include "engine/platform/host/HostFakeWindowSystem.h"
#include "engine/platform/host/HostKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tov::host;

namespace {

// A fake window system with one class whose procedure records every message and hands it to the
// default processing, unless a test decides the answer.
class WindowQueue : public ::testing::Test {
protected:
    // Registers the class before each test, since create() names it and would otherwise get no
    // window. Messages then run from the system through this procedure into received, and on to
    // answer or the default processing.
    void SetUp() override {
        SWindowClass windowClass;
        windowClass.name = "TOV Title";
        windowClass.procedure = [this](const SMessage& message) -> intptr_t {
            // Recorded before the answer runs, so a message sent from inside the handling comes
            // later in received than the one that caused it.
            received.push_back(message);
            if (answer) {
                return answer(message);
            }
            return system.defaultWindowProcedure(message);
        };
        ASSERT_TRUE(system.registerWindowClass(windowClass));
    }

    // Gives a visible popup by default. Tests that count messages pass STYLE_POPUP alone, because
    // a shown window queues a size and a paint message of its own.
    HostWindow create(uint32_t style = STYLE_POPUP | STYLE_VISIBLE) {
        SWindowDesc desc;
        desc.className = "TOV Title";
        desc.caption = "TOV Title";
        desc.style = style;
        // Left, top, right and bottom: 900 - 100 gives a width of 800 and 650 - 50 a height of
        // 600, which the size messages are checked against.
        desc.rect = SRect{100, 50, 900, 650};
        return system.createWindow(desc);
    }

    // Takes every message the queue holds now, in order.
    std::vector<SMessage> drain() {
        std::vector<SMessage> taken;
        SMessage message;
        // Ends with a visible window too, because its paint message is given once and not again on
        // each peek.
        while (system.peekMessage(message, true)) {
            taken.push_back(message);
        }
        return taken;
    }

    CFakeWindowSystem system;
    std::vector<SMessage> received;
    // Empty by default, which leaves every message to the default processing. A test sets it to
    // decide the results itself.
    std::function<intptr_t(const SMessage&)> answer;
};

TEST_F(WindowQueue, PeekTakesPostedMessagesInOrderAndOnlyRemovesWhenAsked) {
    const HostWindow window = create(STYLE_POPUP);
    ASSERT_NE(window, 0u);
    SMessage message;
    EXPECT_FALSE(system.peekMessage(message, true)) << "a hidden window gets nothing at creation";

    ASSERT_TRUE(system.postMessage(makeMouseMessage(window, MESSAGE_MOUSE_MOVE, 5, 6)));
    ASSERT_TRUE(system.postMessage(makeMessage(window, MESSAGE_LEFT_BUTTON_DOWN)));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(system.peekMessage(message, false));
        EXPECT_EQ(message.id, MESSAGE_MOUSE_MOVE) << "peek " << i << " without removal leaves it first";
    }
    ASSERT_TRUE(system.peekMessage(message, true));
    EXPECT_EQ(message.id, MESSAGE_MOUSE_MOVE);
    EXPECT_EQ(message.window, window);
    ASSERT_TRUE(system.peekMessage(message, true));
    EXPECT_EQ(message.id, MESSAGE_LEFT_BUTTON_DOWN);
    EXPECT_FALSE(system.peekMessage(message, true));
    EXPECT_TRUE(received.empty()) << "taking a message does not dispatch it";
}

TEST_F(WindowQueue, QuitComesAfterEveryPostedMessageAndOnlyOnce) {
    const HostWindow window = create(STYLE_POPUP);
    // Posted before the key message but delivered after it: quit waits until the posted messages
    // are gone. The 3 comes back as the message's first value.
    system.postQuitMessage(3);
    system.postMessage(makeMessage(window, MESSAGE_KEY_DOWN, KEY_A));
    SMessage message;
    ASSERT_TRUE(system.waitMessage(message));
    EXPECT_EQ(message.id, MESSAGE_KEY_DOWN);
    EXPECT_FALSE(system.waitMessage(message)) << "the wait gives false for the quit message";
    EXPECT_EQ(message.id, MESSAGE_QUIT);
    EXPECT_EQ(message.window, 0u);
    EXPECT_EQ(message.first, 3u);
    EXPECT_FALSE(system.peekMessage(message, true)) << "quit is taken once";
}

TEST_F(WindowQueue, ABlockingWaitWithAMessageThereReturnsItAndAnEmptyOneReturnsAtOnce) {
    const HostWindow window = create(STYLE_POPUP);
    system.postMessage(makeSizeMessage(window, SIZE_KIND_MINIMIZED, 0, 0));
    SMessage message;
    ASSERT_TRUE(system.waitMessage(message));
    EXPECT_EQ(message.id, MESSAGE_SIZE);
    EXPECT_EQ(message.first, SIZE_KIND_MINIMIZED);
    EXPECT_EQ(system.getEmptyWaitCount(), 0);

    // A real system would sleep here. The fake gives false at once instead and counts the wait, so
    // a test cannot hang.
    EXPECT_FALSE(system.waitMessage(message));
    // The wait gives false for quit as well, so the id is what tells an empty queue from the end
    // of the program.
    EXPECT_NE(message.id, MESSAGE_QUIT);
    EXPECT_EQ(system.getEmptyWaitCount(), 1);
}

TEST_F(WindowQueue, SendRunsTheProcedureAtOnceAndReturnsItsResult) {
    const HostWindow window = create(STYLE_POPUP);
    answer = [](const SMessage& message) -> intptr_t { return message.id == MESSAGE_HIT_TEST ? 77 : 0; };
    EXPECT_EQ(system.sendMessage(makeMessage(window, MESSAGE_HIT_TEST)), 77);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].id, MESSAGE_HIT_TEST);

    intptr_t result = 0;
    ASSERT_TRUE(system.sendMessageTimeout(makeMessage(window, MESSAGE_HIT_TEST), 2000, result));
    EXPECT_EQ(result, 77);
    EXPECT_EQ(received.size(), 2u);
    SMessage message;
    EXPECT_FALSE(system.peekMessage(message, true)) << "sending queues nothing";

    // One window exists, so the next handle belongs to none. Send gives 0, the other two give
    // false, and received stays at two.
    EXPECT_EQ(system.sendMessage(makeMessage(window + 1, MESSAGE_HIT_TEST)), 0);
    EXPECT_FALSE(system.sendMessageTimeout(makeMessage(window + 1, MESSAGE_HIT_TEST), 2000, result));
    EXPECT_FALSE(system.postMessage(makeMessage(window + 1, MESSAGE_PAINT)));
    // Window 0 is no error when posting: the message goes through the queue, and dispatching it
    // gives 0 without a procedure.
    EXPECT_TRUE(system.postMessage(makeMessage(0, MESSAGE_KEY_DOWN))) << "a thread message";
    ASSERT_TRUE(system.peekMessage(message, true));
    EXPECT_EQ(system.dispatchMessage(message), 0);
    EXPECT_EQ(received.size(), 2u) << "a thread message reaches no procedure";
}

TEST_F(WindowQueue, AShownWindowGetsItsSizeThenAPaintOnceTheQueueIsEmpty) {
    const HostWindow window = create();
    // Posted after the window was shown, yet it comes before the paint, which is held back until
    // nothing else is queued.
    system.postMessage(makeMessage(window, MESSAGE_KEY_DOWN, KEY_A + 1));
    const std::vector<SMessage> taken = drain();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].id, MESSAGE_SIZE);
    EXPECT_EQ(taken[0].first, SIZE_KIND_RESTORED);
    EXPECT_EQ(taken[0].second, packWords(800, 600)) << "a popup's client area is its whole rectangle";
    EXPECT_EQ(taken[1].id, MESSAGE_KEY_DOWN);
    EXPECT_EQ(taken[2].id, MESSAGE_PAINT);
    EXPECT_EQ(taken[2].window, window);

    // The default paint erases the background through the procedure.
    system.dispatchMessage(taken[2]);
    // Draining dispatched nothing, so the paint is received[0] and the erase it causes is
    // received[1].
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].id, MESSAGE_ERASE_BACKGROUND);
}

TEST_F(WindowQueue, TheSystemCloseCommandClosesAndDestroysUnlessTheProcedureRefuses) {
    const HostWindow window = create(STYLE_POPUP);
    answer = [this](const SMessage& message) -> intptr_t {
        if (message.id == MESSAGE_SYSTEM_COMMAND && getSystemCommand(message) == SYSTEM_COMMAND_CLOSE) {
            return 0;
        }
        return system.defaultWindowProcedure(message);
    };
    system.dispatchMessage(makeSystemCommand(window, SYSTEM_COMMAND_CLOSE));
    EXPECT_TRUE(system.isWindow(window)) << "refused";

    answer = nullptr;
    // The low bits of a system command are not part of its identity, so close with 2 added must
    // still close.
    system.dispatchMessage(makeSystemCommand(window, static_cast<ESystemCommand>(SYSTEM_COMMAND_CLOSE | 2)));
    EXPECT_FALSE(system.isWindow(window));
    std::vector<uint32_t> ids;
    for (const SMessage& message : received) {
        ids.push_back(message.id);
    }
    // The first command entry is the refused one. The second leads to close and destroy within the
    // same dispatch, with no queue in between.
    EXPECT_EQ(ids, (std::vector<uint32_t>{MESSAGE_SYSTEM_COMMAND, MESSAGE_SYSTEM_COMMAND, MESSAGE_CLOSE,
                                          MESSAGE_DESTROY}));
    EXPECT_FALSE(system.destroyWindow(window));
}

TEST_F(WindowQueue, AProcedureMayDestroyItsWindowWhileHandlingAMessage) {
    const HostWindow window = create(STYLE_POPUP);
    answer = [this, window](const SMessage& message) -> intptr_t {
        if (message.id == MESSAGE_KEY_DOWN) {
            // The destroy message runs the procedure again while the key message is still being
            // handled. The outer call must survive this and still return its 5.
            system.destroyWindow(window);
            return 5;
        }
        return 0;
    };
    EXPECT_EQ(system.sendMessage(makeMessage(window, MESSAGE_KEY_DOWN)), 5);
    EXPECT_FALSE(system.isWindow(window));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].id, MESSAGE_DESTROY);
    EXPECT_FALSE(system.unregisterWindowClass("other"));
    // Works only because the window is gone; a class with a living window cannot be unregistered.
    EXPECT_TRUE(system.unregisterWindowClass("TOV Title"));
}

TEST_F(WindowQueue, AltF4AsksToCloseAndTheMoveScreenSaveAndKeyMenuCommandsDoNothing) {
    const HostWindow window = create(STYLE_POPUP);
    SKeyStroke alt;
    alt.alt = true;
    // The key only queues a close command. It is taken below but not dispatched, so the window
    // survives for the remaining checks.
    system.dispatchMessage(makeKeyMessage(window, MESSAGE_SYSTEM_KEY_DOWN, KEY_F4, alt));
    SMessage message;
    ASSERT_TRUE(system.peekMessage(message, true));
    EXPECT_EQ(message.id, MESSAGE_SYSTEM_COMMAND);
    EXPECT_EQ(getSystemCommand(message), SYSTEM_COMMAND_CLOSE);

    for (ESystemCommand command : {SYSTEM_COMMAND_MOVE, SYSTEM_COMMAND_SIZE, SYSTEM_COMMAND_KEY_MENU,
                                   SYSTEM_COMMAND_SCREEN_SAVE, SYSTEM_COMMAND_MONITOR_POWER}) {
        EXPECT_EQ(system.dispatchMessage(makeSystemCommand(window, command)), 0) << command;
        EXPECT_TRUE(system.isWindow(window)) << command;
        EXPECT_FALSE(system.peekMessage(message, true)) << command;
    }
    EXPECT_EQ(system.sendMessage(makeMessage(window, MESSAGE_HIT_TEST)), HIT_CLIENT);
}

TEST_F(WindowQueue, MinimiseAndRestoreArriveAsSizeMessages) {
    const HostWindow window = create(STYLE_POPUP);
    struct Case {
        EShowCommand command;
        uint32_t kind;
        intptr_t size;
        bool minimized;
    };
    // Minimising reports a size of 0, restoring brings back 800 by 600, and maximising on the fake
    // keeps that size rather than growing.
    const Case cases[] = {
        {SHOW_MINIMIZE, SIZE_KIND_MINIMIZED, 0, true},
        {SHOW_RESTORE, SIZE_KIND_RESTORED, packWords(800, 600), false},
        {SHOW_MAXIMIZED, SIZE_KIND_MAXIMIZED, packWords(800, 600), false},
    };
    for (const Case& c : cases) {
        system.showWindow(window, c.command);
        SMessage message;
        ASSERT_TRUE(system.peekMessage(message, true)) << c.command;
        EXPECT_EQ(message.id, MESSAGE_SIZE) << c.command;
        EXPECT_EQ(message.first, c.kind) << c.command;
        EXPECT_EQ(message.second, c.size) << c.command;
        EXPECT_EQ(system.isMinimized(window), c.minimized) << c.command;
        EXPECT_TRUE(system.isVisible(window)) << c.command;
        // Clears what else the command queued, such as a paint, so that the next row's first
        // message is its own size message.
        drain();
    }
    EXPECT_TRUE(system.showWindow(window, SHOW_HIDE));
    EXPECT_FALSE(system.isVisible(window));
}

TEST_F(WindowQueue, TheKeyboardStateFollowsTheKeysTakenFromTheQueue) {
    const HostWindow window = create(STYLE_POPUP);
    SKeyStroke press;
    SKeyStroke release;
    release.wasDown = true;
    release.releasing = true;
    system.postMessage(makeKeyMessage(window, MESSAGE_KEY_DOWN, KEY_SHIFT, press));
    system.postMessage(makeKeyMessage(window, MESSAGE_KEY_DOWN, KEY_A, press));
    system.postMessage(makeKeyMessage(window, MESSAGE_KEY_UP, KEY_SHIFT, release));
    uint8_t state[256];

    SMessage message;
    // The state changes when a message is taken, not when it is posted, so a reader sees the keys
    // as they were at the message in hand.
    ASSERT_TRUE(system.peekMessage(message, false));
    system.getKeyboardState(state);
    EXPECT_EQ(state[KEY_SHIFT], 0) << "a message left in the queue changes nothing";

    ASSERT_TRUE(system.peekMessage(message, true));
    system.getKeyboardState(state);
    // A press sets both bits; the release further down clears only the down bit and leaves the
    // toggle bit alone.
    EXPECT_EQ(state[KEY_SHIFT], KEY_STATE_DOWN | KEY_STATE_TOGGLED);
    ASSERT_TRUE(system.peekMessage(message, true));
    ASSERT_TRUE(system.peekMessage(message, true));
    system.getKeyboardState(state);
    EXPECT_EQ(state[KEY_SHIFT], KEY_STATE_TOGGLED) << "released, toggled once";
    EXPECT_EQ(state[KEY_A] & KEY_STATE_DOWN, KEY_STATE_DOWN);
}

TEST_F(WindowQueue, TranslationQueuesTheCharacterAKeyTypes) {
    const HostWindow window = create(STYLE_POPUP);
    system.setKeyCharacter(KEY_A, u'a');
    struct Case {
        const char* name;
        uint32_t key;
        bool control;
        char16_t character;
    };
    // Control turns the letter into its position in the alphabet, a to 1. A character of 0 stands
    // for a key that types nothing.
    const Case cases[] = {
        {"letter", KEY_A, false, u'a'},    {"control letter", KEY_A, true, 1},
        {"enter", KEY_ENTER, false, 13},   {"backspace", KEY_BACKSPACE, false, 8},
        {"escape", KEY_ESCAPE, false, 27}, {"arrow", KEY_LEFT, false, 0},
    };
    for (const Case& c : cases) {
        // Set for each row, false included, so that the control key of the second row does not
        // stay held for the third.
        system.setKeyState(KEY_CONTROL, c.control);
        EXPECT_TRUE(system.translateMessage(makeKeyMessage(window, MESSAGE_KEY_DOWN, c.key, SKeyStroke())))
            << c.name;
        SMessage message;
        if (c.character == 0) {
            EXPECT_FALSE(system.peekMessage(message, true)) << c.name;
            continue;
        }
        ASSERT_TRUE(system.peekMessage(message, true)) << c.name;
        EXPECT_EQ(message.id, MESSAGE_CHARACTER) << c.name;
        EXPECT_EQ(message.first, c.character) << c.name;

        uint8_t state[256];
        system.getKeyboardState(state);
        char16_t unit = 0;
        // Asking directly, with the same held keys in state, must agree with the queued character;
        // the result is the number of units written.
        EXPECT_EQ(system.toUnicode(c.key, 0, state, &unit, 1), 1) << c.name;
        EXPECT_EQ(unit, c.character) << c.name;
    }
    EXPECT_FALSE(system.translateMessage(makeMessage(window, MESSAGE_MOUSE_MOVE)));
}

TEST_F(WindowQueue, ClassesAndWindowsRefuseWhatTheSystemWould) {
    SWindowClass windowClass;
    windowClass.name = "TOV Title";
    windowClass.procedure = [](const SMessage&) -> intptr_t { return 0; };
    EXPECT_FALSE(system.registerWindowClass(windowClass)) << "taken";
    // The next two classes each have one thing wrong: a good procedure without a name, then an
    // unused name without a procedure.
    windowClass.name.clear();
    EXPECT_FALSE(system.registerWindowClass(windowClass)) << "no name";
    windowClass.name = "other";
    windowClass.procedure = nullptr;
    EXPECT_FALSE(system.registerWindowClass(windowClass)) << "no procedure";

    SWindowDesc desc;
    desc.className = "unknown";
    EXPECT_EQ(system.createWindow(desc), 0u);
    system.setCreateWindowFails(true);
    EXPECT_EQ(create(), 0u);
    system.setCreateWindowFails(false);
    const HostWindow window = create();
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(system.unregisterWindowClass("TOV Title")) << "a window of it exists";
}

TEST_F(WindowQueue, SetTextChangesTheCaption) {
    const HostWindow window = create(STYLE_POPUP);
    EXPECT_EQ(system.getWindowText(window), "TOV Title");
    intptr_t result = 0;
    // The procedure passes it on, and the default processing stores the caption and gives 1. The
    // two bytes after the space are one character in UTF-8 and come back unchanged.
    ASSERT_TRUE(system.sendMessageTimeout(makeSetTextMessage(window, "Veltrane \xc3\xb6"), 2000, result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(system.getWindowText(window), "Veltrane \xc3\xb6");
}

TEST_F(WindowQueue, TheCaptureIsReleasedWithItsWindow) {
    const HostWindow window = create(STYLE_POPUP);
    // The call gives the window that held the capture before: none at first, then the window
    // itself.
    EXPECT_EQ(system.setCapture(window), 0u);
    EXPECT_EQ(system.getCapture(), window);
    EXPECT_EQ(system.setCapture(window), window);
    // A refused call also gives 0, so only getCapture() shows that the capture did not move.
    EXPECT_EQ(system.setCapture(window + 1), 0u) << "no window";
    EXPECT_EQ(system.getCapture(), window);
    EXPECT_TRUE(system.releaseCapture());
    EXPECT_FALSE(system.releaseCapture());
    // Taken again, because with the capture released the last check would pass whatever destroying
    // the window did.
    system.setCapture(window);
    system.destroyWindow(window);
    EXPECT_EQ(system.getCapture(), 0u);
}

} // namespace
