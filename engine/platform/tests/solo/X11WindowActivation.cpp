// Own program: it starts a virtual X server of its own (skipped where none is installed) and
// plays the window manager there, to see the requests a second copy sends for the first copy's
// window. Headless, the requests fail quietly.
#include "engine/platform/host/HostWindowActivation.h"

#include "tests/support/VirtualXServer.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace tov;

namespace {

// One connection plays two parts here: it owns the target window and holds the root's redirect. X
// redirects only the requests of other clients, so this fixture's own calls take effect directly,
// while those of the activation under test arrive as events.
class X11WindowActivation : public testing::Test {
protected:
    // A skip or a fatal assertion returns from here at once, and gtest still calls TearDown, so
    // m_display may be null there.
    void SetUp() override {
        if (!test::CVirtualXServer::isInstalled()) {
            GTEST_SKIP() << "no virtual X server";
        }
        ASSERT_TRUE(m_server.start(320, 240)) << "the X server did not start";
        // A null name makes Xlib take the display from the environment, so the server has to be
        // running first.
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        m_root = DefaultRootWindow(m_display);
        // As the window manager, this connection is sent the requests for other programs' windows.
        XSelectInput(m_display, m_root, SubstructureRedirectMask | SubstructureNotifyMask);
        m_window = XCreateSimpleWindow(m_display, m_root, 0, 0, 100, 100, 0, 0, 0);
        // Creating the window queued a CreateNotify for this connection, which would otherwise be
        // the first event a test reads.
        drainEvents();
    }

    // Drops the events of this connection's own changes.
    void drainEvents() {
        XEvent event{};
        while (nextEvent(event)) {
        }
    }

    // The fixture's members are destroyed after this, so the connection closes before the server
    // object goes.
    void TearDown() override {
        if (m_display) {
            XCloseDisplay(m_display);
        }
    }

    // Gives the window the state a window manager keeps for it.
    void setState(long wmState, bool hidden) {
        const Atom wmStateAtom = XInternAtom(m_display, "WM_STATE", False);
        // Xlib takes format 32 property data as an array of long even where long has 64 bits, so a
        // 32-bit element type would be misread.
        const long state[2] = {wmState, None};
        XChangeProperty(m_display, m_window, wmStateAtom, wmStateAtom, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(state), 2);
        const Atom netState = XInternAtom(m_display, "_NET_WM_STATE", False);
        const Atom atoms[2] = {XInternAtom(m_display, "_NET_WM_STATE_ABOVE", False),
                               XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False)};
        // The "above" atom is written in both cases, so a non-empty list does not by itself mean
        // hidden: one atom when shown, two when hidden.
        XChangeProperty(m_display, m_window, netState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms), hidden ? 2 : 1);
        // Property changes wait in this connection's buffer; without the round trip another
        // connection could still read the old state.
        XSync(m_display, False);
    }

    // The next event the window manager is sent; false when none came.
    bool nextEvent(XEvent& event) {
        XSync(m_display, False);
        // XNextEvent blocks on an empty queue, so a missing request would hang the test instead of
        // failing it.
        if (XPending(m_display) == 0) {
            return false;
        }
        XNextEvent(m_display, &event);
        return true;
    }

    test::CVirtualXServer m_server;
    Display* m_display = nullptr;
    Window m_root = 0;
    Window m_window = 0;
};

TEST_F(X11WindowActivation, TheWindowsStateTellsWhetherItIsMinimised) {
    struct Case {
        const char* name;
        long wmState;
        bool hidden;
        bool minimized;
    };
    const Case cases[] = {
        {"normal", NormalState, false, false},
        {"iconic", IconicState, false, true},
        {"hidden", NormalState, true, true},
    };
    host::CX11WindowActivation activation;
    // Must run before the first setState, while the window carries neither property.
    EXPECT_FALSE(activation.isMinimized(static_cast<uint32_t>(m_window))) << "without any state";
    for (const Case& c : cases) {
        setState(c.wmState, c.hidden);
        EXPECT_EQ(activation.isMinimized(static_cast<uint32_t>(m_window)), c.minimized) << c.name;
    }
}

TEST_F(X11WindowActivation, ActivatingAndRestoringReachTheWindowManager) {
    host::CX11WindowActivation activation;
    ASSERT_TRUE(activation.activate(static_cast<uint32_t>(m_window)));
    XEvent event{};
    ASSERT_TRUE(nextEvent(event));
    // XEvent is a union, so the type is asserted before the matching member is read.
    ASSERT_EQ(event.type, ClientMessage);
    EXPECT_EQ(event.xclient.window, m_window);
    EXPECT_EQ(event.xclient.message_type, XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False));
    EXPECT_EQ(event.xclient.format, 32);
    EXPECT_EQ(event.xclient.data.l[0], 1) << "asked for by an application";

    // The window was never mapped, which is why restoring can produce a MapRequest.
    ASSERT_TRUE(activation.restore(static_cast<uint32_t>(m_window)));
    ASSERT_TRUE(nextEvent(event));
    ASSERT_EQ(event.type, ConfigureRequest) << "raised";
    EXPECT_EQ(event.xconfigurerequest.window, m_window);
    EXPECT_EQ(event.xconfigurerequest.detail, Above);
    ASSERT_TRUE(nextEvent(event));
    ASSERT_EQ(event.type, MapRequest) << "and mapped";
    EXPECT_EQ(event.xmaprequest.window, m_window);
    EXPECT_FALSE(nextEvent(event)) << "nothing else";
}

TEST_F(X11WindowActivation, AWindowThatIsGoneIsRefusedQuietly) {
    // The id remains a plain number after this, but the server answers requests on it with an
    // error, and Xlib's default handler for those ends the process.
    XDestroyWindow(m_display, m_window);
    drainEvents();
    XEvent event{};
    host::CX11WindowActivation activation;
    const uint32_t gone = static_cast<uint32_t>(m_window);
    EXPECT_FALSE(activation.isMinimized(gone));
    EXPECT_FALSE(activation.activate(gone));
    EXPECT_FALSE(activation.restore(gone));
    EXPECT_FALSE(activation.activate(0));
    EXPECT_FALSE(nextEvent(event)) << "no request was sent";
}

// Uses no fixture, so it also runs where no X server is installed.
TEST(X11WindowActivationHeadless, WithoutADisplayEveryRequestFails) {
    test::CScopedVariable display("DISPLAY", nullptr);
    host::CX11WindowActivation activation;
    EXPECT_FALSE(activation.isMinimized(0x200001));
    EXPECT_FALSE(activation.activate(0x200001));
    EXPECT_FALSE(activation.restore(0x200001));
}

} // namespace
