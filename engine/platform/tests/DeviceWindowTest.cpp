// The device's window, window procedure and message pump on the fake window system.
#include "engine/core/Properties.h"
#include "engine/platform/CursorControl.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/Timer.h"
#include "engine/platform/host/HostKeys.h"
#include "engine/video/BaseDriver.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/DeviceSupport.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/Joined.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tov {
namespace {

using test::CDeviceTestWorld;
using test::CLogCapture;
using test::joined;

// A driver of the base kind that answers a driver type of its choice and records its resizes.
class CWindowTestDriver : public video::CBaseDriver {
public:
    // Hands the parameters straight to the base driver and adds only the type to answer. The base
    // keeps its own name, which is why the tests expect the log to say "Null Device" even when the
    // type is Direct3D 9.
    CWindowTestDriver(const video::SVideoParams& params, io::IVirtualFileSystem* fileSystem, uint32_t type)
        : CBaseDriver(params, fileSystem), m_type(type) {}

    uint32_t getDriverType() const override { return m_type; }
    // Notes the size as text, such as "800x600", before passing the call on, so the base driver
    // still does its own resize work. The device calls this while applying a resize, so the list
    // shows what reached the driver rather than what the window announced.
    void onResize(const core::CSize& size) override {
        resizes.push_back(std::to_string(size.width) + "x" + std::to_string(size.height));
        CBaseDriver::onResize(size);
    }

    // Grows for the driver's whole life. Opening a window brings a resize of its own, so tests run
    // one pass and clear this list before they look for the resize they cause.
    std::vector<std::string> resizes;
    // Which creation made this driver (1 for the first): unlike an address, never reused.
    int serial = 0;

protected:
    // Protected because the driver is reference counted: it goes when the last reference is
    // released, and a driver on the stack or a plain delete from outside does not compile.
    ~CWindowTestDriver() override = default;

private:
    uint32_t m_type;
};

std::string flag(bool value) {
    return value ? "1" : "0";
}

// A short text for an event and its payload.
std::string describe(CEvent* event) {
    // The bare id is the fallback text for events without a branch below, which is how
    // expectations such as "10, 11" or "25" come about. Character, key and mouse texts also start
    // with it, so that a press and a release stay distinguishable.
    const std::string id = std::to_string(event->getTypeId());
    if (CEventTimeTick* tick = castTo<CEventTimeTick>(event)) {
        // Gives the elapsed milliseconds, so "t40" is a tick of 40 ms. Tests that count frames
        // look for a leading 't', so no other text made here may begin with that letter.
        return "t" + std::to_string(tick->getElapsed());
    }
    if (castTo<CEventRender>(event)) {
        return "r";
    }
    if (CEventWindowActivate* activate = castTo<CEventWindowActivate>(event)) {
        return "window-active " + flag(activate->isActive());
    }
    if (CEventApplicationActivate* activate = castTo<CEventApplicationActivate>(event)) {
        return "app-active " + flag(activate->isActive());
    }
    if (CEventDisplayChange* change = castTo<CEventDisplayChange>(event)) {
        return "display " + std::to_string(change->getBitsPerPixel()) + " " +
               std::to_string(change->getWidth()) + "x" + std::to_string(change->getHeight());
    }
    if (CEventWindowResized* resized = castTo<CEventWindowResized>(event)) {
        return "resized " + std::to_string(resized->getWidth()) + "x" + std::to_string(resized->getHeight());
    }
    if (CEventCharacter* typed = castTo<CEventCharacter>(event)) {
        char code[16];
        // At least four hex digits, more when needed: 0x78 gives " U+0078" and 0x1F600 gives "
        // U+1F600". Even a full 32-bit value takes 3 + 8 characters and the terminator, 12 of the
        // 16 bytes.
        std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(typed->getCodePoint()));
        return id + code;
    }
    if (CEventKey* key = castTo<CEventKey>(event)) {
        // The three flags stand in the order Shift, Control, Alt, so "mods 100" is Shift alone and
        // "mods 001" is Alt alone.
        return id + " char " + std::to_string(key->getChar()) + " key " + std::to_string(key->getKeyCode()) +
               " mods " + flag(key->isShiftDown()) + flag(key->isControlDown()) + flag(key->isAltDown());
    }
    // Tried before the general mouse branch, so a wheel event gets its own text with the delta
    // even if it could be cast to CEventMouse as well. Keep this order when adding branches.
    if (CEventMouseWheel* wheel = castTo<CEventMouseWheel>(event)) {
        char delta[32];
        // Two decimals keep the text stable for a floating-point delta: one notch reads "1.00" and
        // half a notch "0.50".
        std::snprintf(delta, sizeof delta, "%.2f", wheel->getDelta());
        return "wheel " + std::to_string(wheel->getX()) + " " + std::to_string(wheel->getY()) + " " + delta;
    }
    if (CEventMouse* mouse = castTo<CEventMouse>(event)) {
        return id + " at " + std::to_string(mouse->getX()) + " " + std::to_string(mouse->getY());
    }
    return id;
}

// A receiver that writes describe() of each event offered and answers consume.
class CEventLog : public IEventHandler {
public:
    explicit CEventLog(std::vector<std::string>* record) : m_record(record) {
        // Hears every category from the start. CWindowBench::open() narrows the mask afterwards,
        // while a test that builds its own log keeps all 32 bits.
        setEventCategoryMask(0xFFFFFFFFu);
    }

    bool handleEvent(CEvent* event) override {
        // The entry is written before consume runs, so anything consume itself adds to the record
        // lands right after the event. The cursor test depends on this to get "t40, at 40 51".
        m_record->push_back(describe(event));
        // Without a consume function the answer is false, which leaves the event unhandled; true
        // tells the device that a receiver has taken it.
        return consume && consume(event);
    }

    // Optional and replaceable at any time. It may return true to take the event, or just look at
    // the state at that moment and return false.
    std::function<bool(CEvent*)> consume;

protected:
    ~CEventLog() override = default;

private:
    // Borrowed, not owned: the vector has to outlive the log. In CWindowBench it is a member, and
    // the bench's destructor lets go of the receiver before its members are destroyed.
    std::vector<std::string>* m_record;
};

std::string rectText(const host::SRect& rect) {
    // Writes the four edges, not a size: "557,227,1363,852" is 1363 - 557 = 806 wide and 852 - 227
    // = 625 high.
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) +
           "," + std::to_string(rect.bottom);
}

video::SVideoParams direct3D9() {
    // Everything but the driver type stays at its default, which includes a windowed 800 x 600
    // client area; several expected sizes and rectangles below rest on that.
    video::SVideoParams params;
    params.driverType = video::DRIVER_DIRECT3D9;
    return params;
}

// A world whose Direct3D 8, Direct3D 9 and OpenGL creators make test drivers, with a device on it
// and a recording receiver at priority 0.
class CWindowBench {
public:
    // The device's clock starts at real time startMs.
    explicit CWindowBench(uint64_t startMs = 0) : m_startMs(startMs) {
        for (uint32_t type : {video::DRIVER_DIRECT3D8, video::DRIVER_DIRECT3D9, video::DRIVER_OPENGL}) {
            // The creators keep a pointer to this bench, so it must stay where it is and outlive
            // whatever calls them. The type is captured by value because the loop variable is gone
            // by the time a driver is made.
            world.drivers().registerVideoDriver(
                type, [this, type](const video::SVideoParams& params, io::IVirtualFileSystem* files) {
                    // Copied at the moment of creation, so a test can see that the window handle
                    // had already been filled in when the driver was asked for.
                    seenParams = params;
                    driver = new CWindowTestDriver(params, files, type);
                    // Counts from 1 across all three driver types, so two drivers can be told
                    // apart even if the second one is placed at the first one's address.
                    driver->serial = ++driversMade;
                    return static_cast<video::IDriver*>(driver);
                });
        }
    }

    ~CWindowBench() {
        // The device goes first, while the world it runs on and the receiver it may still refer to
        // exist. Only then does the bench give up its own reference to the receiver.
        releaseDevice();
        if (receiver) {
            receiver->release();
        }
    }

    // The device, made on first use with the default parameters.
    CDeviceWin32* make() {
        // Making the device lazily lets a test call make() and set periods or flags before open()
        // brings up the window; open() then goes on with the same device.
        if (!device) {
            device = new CDeviceWin32(SDeviceParams(), world.makeHost(m_startMs));
        }
        return device;
    }

    // Opens the device's window with params, takes the messages the opening queued and lets the
    // receiver hear the categories; record starts empty. False when no window or driver came up.
    bool open(const video::SVideoParams& params = direct3D9(), uint32_t categories = 0xFFFFFFFFu) {
        // initVideo() has to succeed before the window is asked for. The handle is checked as
        // well, because a device can exist without a window, and its handle is then 0.
        if (!make()->initVideo(params) || device->getWindow() == 0) {
            return false;
        }
        window = device->getWindow();
        // Done before the receiver is added, so the events of the opening's own messages are not
        // heard. The resize they ask for is still pending afterwards: it is applied by the first
        // run() that finds no message, and tests that watch resizes do that pass first.
        drain();
        // A second open() on the same bench keeps the receiver already registered, so it is not
        // added twice; only its mask changes and the record starts afresh.
        if (!receiver) {
            receiver = new CEventLog(&record);
            device->addEventReceiver(receiver, 0);
        }
        receiver->setEventCategoryMask(categories);
        record.clear();
        return true;
    }

    // Dispatches every queued message to its window at once.
    void drain() {
        host::SMessage message;
        // Takes each message off the queue, including those that handling an earlier one adds. A
        // quit message ends the loop but is already removed by then, so a later run() will not
        // find it.
        while (world.windows().peekMessage(message, true) && message.id != host::MESSAGE_QUIT) {
            // Translation comes before dispatch, in the pump's order: it is the step that queues a
            // character message for a key-down, and this loop then takes that message too.
            world.windows().translateMessage(message);
            world.windows().dispatchMessage(message);
        }
    }

    // Releases the device (its receiver taken out first).
    void releaseDevice() {
        // Safe to call twice, since the device pointer is cleared. The receiver stays alive for
        // the bench, while window and driver keep their last values and must not be used as if the
        // device were still there.
        if (device && receiver) {
            device->removeEventReceiver(receiver);
        }
        if (device) {
            device->release();
            device = nullptr;
        }
    }

    // Hands message to the device window's procedure, as the pump would.
    intptr_t send(host::SMessage message) {
        // The message is a copy, so the handle set here replaces whatever the caller put in. That
        // is why the tests can build messages for window 0. It goes straight to the procedure,
        // without the queue, without translation and without a pass of run().
        message.window = window;
        return world.windows().sendMessage(message);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    CDeviceTestWorld world;
    // Shared with the receiver, which appends to it. Tests clear it after setting up a state, so
    // that only the step under test is left in it.
    std::vector<std::string> record;
    // Holds one reference that releaseDevice() gives back. Tests may also set it themselves when
    // they need the device before its window exists.
    CDeviceWin32* device = nullptr;
    CEventLog* receiver = nullptr;
    host::HostWindow window = 0;
    // The last driver made and the parameters it was made from.
    CWindowTestDriver* driver = nullptr;
    int driversMade = 0;
    video::SVideoParams seenParams;

private:
    // Only read when make() creates the device. With 1000, real times handed to setRealTime() have
    // to count from 1000 too.
    uint64_t m_startMs;
};

// Each test gets a new fixture and with it a new world. Tests with a case table build a further
// CWindowBench per row, so that no window, mode or pending message carries over; the fixture's own
// bench then stays without a device.
class DeviceWindowTest : public testing::Test, public CWindowBench {};

TEST_F(DeviceWindowTest, TheFirstRealDriverMakesTheWindowCaptionedFromTheSettingAndAnnouncesTheDrivers) {
    // Built by hand instead of through open(), because both the receiver and the caption setting
    // have to be in place before initVideo() makes the window.
    device = new CDeviceWin32(SDeviceParams(), world.makeHost());
    EXPECT_EQ(device->getWindow(), 0u);
    receiver = new CEventLog(&record);
    device->addEventReceiver(receiver, 0);
    device->getSettings()->setStringW("TitleCaption", core::CStringW(u"Caption \u00e9"));

    CLogCapture capture;
    ASSERT_TRUE(device->initVideo(direct3D9()));
    // The whole list is compared, so any additional log line during the opening fails the test as
    // well.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"INF: Using renderer: Null Device"});
    EXPECT_EQ(joined(record), "10, 11");
    window = device->getWindow();
    ASSERT_NE(window, 0u);
    host::CFakeWindowSystem& windows = world.windows();
    EXPECT_EQ(windows.getWindowText(window), "Caption \xc3\xa9");
    // The driver was made for the window, which then came to the front.
    EXPECT_EQ(seenParams.windowHandle, window);
    EXPECT_EQ(device->getDeviceParams().video.windowHandle, window);
    EXPECT_EQ(windows.getForegroundWindow(), window);
    EXPECT_TRUE(windows.isVisible(window));
    EXPECT_TRUE(device->isActive());
    // The class carries the caption's name: a second class of that name is refused.
    host::SWindowClass same;
    // The caption's UTF-8 bytes: the character U+00E9 becomes the two bytes C3 A9. Registering
    // this name again can only fail if the device registered its class under exactly that text.
    same.name = "Caption \xc3\xa9";
    same.procedure = [](const host::SMessage&) -> intptr_t { return 0; };
    EXPECT_FALSE(windows.registerWindowClass(same));

    // A second initVideo keeps the window and replaces only the driver.
    record.clear();
    // Read before the second initVideo(), because the old driver may be destroyed there and must
    // not be touched afterwards.
    const int first = driver->serial;
    video::SVideoParams params = direct3D9();
    params.windowSize = core::CSize(1024, 768);
    ASSERT_TRUE(device->initVideo(params));
    EXPECT_EQ(joined(record), "10, 11");
    // The first driver is gone, and the allocator may put the second at its address.
    EXPECT_EQ(driver->serial, first + 1);
    EXPECT_EQ(device->getWindow(), window);
    EXPECT_EQ(seenParams.windowHandle, window);
    EXPECT_FALSE(windows.isWindow(window + 1));
    host::SRect client;
    ASSERT_TRUE(windows.getClientRect(window, client));
    // The asked size is that of the client area. The frame and caption come on top of it, so the
    // outer window is larger than 1024 x 768.
    EXPECT_EQ(rectText(client), "0,0,1024,768");
}

TEST_F(DeviceWindowTest, TheStyleAndPlaceFollowFullscreenAndResizable) {
    // The fake desktop is 1920 x 1080 with a 3-pixel frame and a 19-pixel caption.
    struct Case {
        const char* name;
        bool fullscreen;
        bool resizable;
        uint32_t style;
        const char* rect;
        bool topmost;
    };
    // A client area of 800 x 600 needs 806 x 625 outside: 3 pixels of frame on each side and 19 of
    // caption. Centred, the left edge is (1920 - 806) / 2 = 557 and the top (1080 - 625) / 2 =
    // 227, rounded down. Resizable adds the style bits 0x00050000 when windowed and changes
    // nothing in fullscreen.
    const Case cases[] = {
        {"windowed", false, false, 0x90CA0000u, "557,227,1363,852", false},
        {"resizable", false, true, 0x90CF0000u, "557,227,1363,852", false},
        // Fullscreen takes the desktop's size.
        {"fullscreen", true, false, 0x90080000u, "0,0,1920,1080", true},
        {"fullscreen resizable", true, true, 0x90080000u, "0,0,1920,1080", true},
    };
    for (const Case& c : cases) {
        CWindowBench bench;
        video::SVideoParams params = direct3D9();
        params.fullscreen = c.fullscreen;
        params.resizable = c.resizable;
        // Set for every row, yet it matters only in fullscreen: the windowed rows still get 800 x
        // 600.
        params.desktopSizeWhenFullscreen = true;
        ASSERT_TRUE(bench.open(params)) << c.name;
        host::CFakeWindowSystem& windows = bench.world.windows();
        EXPECT_EQ(windows.getWindowStyle(bench.window), c.style) << c.name;
        host::SRect rect;
        ASSERT_TRUE(windows.getWindowRect(bench.window, rect)) << c.name;
        EXPECT_EQ(rectText(rect), c.rect) << c.name;
        EXPECT_EQ(windows.isTopmost(bench.window), c.topmost) << c.name;
        // Released here rather than at the end of the scope, because the request made on the way
        // out has to be read while the world still exists. The bench's destructor then finds
        // nothing left to release.
        bench.releaseDevice();
        // A fullscreen device puts the desktop's mode back as it goes.
        const auto& requests = windows.getDisplayChangeRequests();
        // Looks only at the last request, as going fullscreen may have made earlier ones. A
        // windowed device passes either with no request at all or with a last one that is not a
        // restore.
        EXPECT_EQ(!requests.empty() && requests.back().restore, c.fullscreen) << c.name;
    }
}

TEST_F(DeviceWindowTest, TheIconFileOfTheWorkingFolderBecomesTheWindowsIconWhenACodecReadsIt) {
    struct Case {
        const char* name;
        test::Bytes bytes;
        bool hasIcon;
    };
    // The PNG is stored under the name icon.ico and is still read, so the extension does not
    // decide. Empty bytes stand for "write no file". In both failing rows the window must still
    // open, just without an icon.
    const Case cases[] = {
        {"a PNG", test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGBA, 8, 16, 8, false, false, 7)),
         true},
        {"no file", {}, false},
        {"unreadable bytes", test::Bytes{0, 0, 1, 0, 1, 0, 16, 16}, false},
    };
    for (const Case& c : cases) {
        CWindowBench bench;
        // Declared after the bench, so it is destroyed first and the process has left the folder
        // before the world that owns it goes away.
        test::CScopedWorkingFolder working(bench.world.folder().path());
        ASSERT_TRUE(working.entered()) << c.name;
        if (!c.bytes.empty()) {
            // The stream is a temporary: it is flushed and closed at the end of this statement, so
            // the file is complete before open() looks for it.
            std::ofstream(bench.world.folder().file("icon.ico"), std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        ASSERT_TRUE(bench.open()) << c.name;
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_EQ(bench.world.windows().getWindowIconSize(bench.window, width, height), c.hasIcon) << c.name;
        if (c.hasIcon) {
            EXPECT_EQ(width, 16) << c.name;
            EXPECT_EQ(height, 8) << c.name;
        }
        bench.releaseDevice();
    }
}

TEST_F(DeviceWindowTest, AnExternalWindowIsDrawnIntoWithoutBeingPumped) {
    struct Case {
        const char* name;
        core::CSize size;
        const char* rect;
        const char* windowSize;
    };
    // A width of -1 keeps the window as it is: 680 - 40 = 640 by 510 - 30 = 480, and the 600
    // beside it is ignored. With 320 x 200 the corner stays at (40, 30) and the far edges become
    // 40 + 320 = 360 and 30 + 200 = 230. The window has no frame, so outer and client sizes agree.
    const Case cases[] = {
        {"the window's own size", core::CSize(-1, 600), "40,30,680,510", "640x480"},
        {"moved to the asked size", core::CSize(320, 200), "40,30,360,230", "320x200"},
    };
    for (const Case& c : cases) {
        CWindowBench bench;
        host::CFakeWindowSystem& windows = bench.world.windows();
        host::SWindowClass owner;
        owner.name = "Host";
        // The window belongs to a class of its own with the default procedure, so the device's
        // procedure gets none of its messages, activation included.
        owner.procedure = [&windows](const host::SMessage& message) {
            return windows.defaultWindowProcedure(message);
        };
        ASSERT_TRUE(windows.registerWindowClass(owner));
        host::SWindowDesc desc;
        desc.className = "Host";
        desc.style = host::STYLE_POPUP | host::STYLE_VISIBLE;
        desc.rect = host::SRect{40, 30, 680, 510};
        const host::HostWindow external = windows.createWindow(desc);
        ASSERT_NE(external, 0u);

        video::SVideoParams params = direct3D9();
        params.windowHandle = external;
        params.windowSize = c.size;
        // The first row also asks for fullscreen, to show that an external window neither turns
        // fullscreen nor changes its style.
        params.fullscreen = c.size.width == -1;
        ASSERT_TRUE(bench.open(params)) << c.name;
        EXPECT_EQ(bench.window, external) << c.name;
        host::SRect rect;
        windows.getWindowRect(external, rect);
        EXPECT_EQ(rectText(rect), c.rect) << c.name;
        // The device writes the size it ended up with back into its parameters, so the first row
        // reads 640x480 here rather than the -1 that was passed in.
        const core::CSize& size = bench.device->getDeviceParams().video.windowSize;
        EXPECT_EQ(std::to_string(size.width) + "x" + std::to_string(size.height), c.windowSize) << c.name;
        EXPECT_FALSE(bench.device->isFullscreen()) << c.name;
        EXPECT_EQ(windows.getWindowStyle(external), desc.style) << c.name;

        // The caller pumps its own window: a pass leaves the queue alone and does not sleep, and
        // as the device hears of no deactivation it updates.
        ASSERT_TRUE(windows.postMessage(host::makeMessage(external, host::MESSAGE_PAINT)));
        bench.record.clear();
        // The clock began at 0, so the pass sees 10 ms and ticks with exactly that before it
        // renders.
        bench.world.setRealTime(*bench.device, 10);
        EXPECT_TRUE(bench.device->run()) << c.name;
        EXPECT_EQ(joined(bench.record), "t10, r") << c.name;
        host::SMessage message;
        EXPECT_TRUE(windows.peekMessage(message, false)) << c.name;
        EXPECT_TRUE(bench.world.sleeps().getRequests().empty()) << c.name;
    }
}

TEST_F(DeviceWindowTest, SizeMessagesChooseShownAndActiveAndAPassWithoutAMessageAppliesTheResize) {
    struct Case {
        const char* name;
        host::ESizeKind kind;
        bool shown;
    };
    const Case cases[] = {
        {"restored", host::SIZE_KIND_RESTORED, true},
        {"maximised", host::SIZE_KIND_MAXIMIZED, true},
        {"minimised", host::SIZE_KIND_MINIMIZED, false},
        {"hidden behind a maximised window", host::SIZE_KIND_MAXIMIZE_HIDE, false},
    };
    // Only device events are recorded, so the ticks and renders that the passes may produce do not
    // get mixed in with the resizes.
    ASSERT_TRUE(open(direct3D9(), EVENT_CATEGORY_DEVICE));
    for (const Case& c : cases) {
        // From shown and inactive, so that each kind shows what it sets.
        send(host::makeSizeMessage(window, host::SIZE_KIND_RESTORED, 800, 600));
        send(host::makeApplicationActivate(window, false));
        device->run();
        record.clear();
        driver->resizes.clear();
        // The message only notes the new state; nothing is resized until run(). The resize is
        // applied even though the size is 800 x 600 as before, so the handling does not compare it
        // with the old one.
        EXPECT_EQ(send(host::makeSizeMessage(window, c.kind, 800, 600)), 0) << c.name;
        EXPECT_EQ(device->isActive(), c.shown) << c.name;
        CLogCapture capture;
        EXPECT_TRUE(device->run()) << c.name;
        if (c.shown) {
            EXPECT_EQ(capture.lines(), std::vector<std::string>{"INF: Resizing window (800 600)"}) << c.name;
            EXPECT_EQ(joined(record), "resized 800x600") << c.name;
            EXPECT_EQ(joined(driver->resizes), "800x600") << c.name;
        } else {
            EXPECT_TRUE(capture.lines().empty()) << c.name;
            EXPECT_TRUE(record.empty()) << c.name;
        }
    }
}

TEST_F(DeviceWindowTest, TinyClientSizesAreIgnoredAndFullscreenKeepsTheModesSize) {
    struct Case {
        const char* name;
        bool fullscreen;
        host::SRect outer;
        const char* line;
        const char* events;
        const char* driverSize;
    };
    // The outer rectangles lose 6 pixels in width and 25 in height: 7 x 26 leaves 1 x 1, 6 x 400
    // leaves 0 x 375, and 8 x 27 leaves 2 x 2, the smallest size that is accepted here. In
    // fullscreen the log names the 640 x 480 that arrived, while the event and the driver get 1920
    // x 1080.
    const Case cases[] = {
        {"one by one", false, host::SRect{0, 0, 7, 26}, "INF: Ignoring resize operation to (1 1)", "", ""},
        {"zero wide", false, host::SRect{0, 0, 6, 400}, "INF: Ignoring resize operation to (0 375)", "", ""},
        {"two by two", false, host::SRect{0, 0, 8, 27}, "INF: Resizing window (2 2)", "resized 2x2", "2x2"},
        // Fullscreen, the window goes back over the screen and the mode's size is what counts.
        {"fullscreen", true, host::SRect{0, 0, 640, 480}, "INF: Resizing window (640 480)",
         "resized 1920x1080", "1920x1080"},
    };
    for (const Case& c : cases) {
        CWindowBench bench;
        video::SVideoParams params = direct3D9();
        params.fullscreen = c.fullscreen;
        params.desktopSizeWhenFullscreen = true;
        ASSERT_TRUE(bench.open(params, EVENT_CATEGORY_DEVICE)) << c.name;
        // The resize the opening brought.
        bench.device->run();
        bench.record.clear();
        bench.driver->resizes.clear();
        bench.world.windows().moveWindow(bench.window, c.outer, false);
        CLogCapture capture;
        EXPECT_TRUE(bench.device->run()) << c.name;
        // A pass that takes a message does not apply a resize, so the second pass gives the device
        // one with an empty queue.
        EXPECT_TRUE(bench.device->run()) << c.name;
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line}) << c.name;
        EXPECT_EQ(joined(bench.record), c.events) << c.name;
        EXPECT_EQ(joined(bench.driver->resizes), c.driverSize) << c.name;
        // The resize is applied once.
        capture.take();
        CLogCapture again;
        bench.device->run();
        EXPECT_TRUE(again.lines().empty()) << c.name;
    }
}

TEST_F(DeviceWindowTest, RunTakesOneMessagePerPassAndRunsFramesByShownActiveBackgroundAndFullscreen) {
    // One pass without a message, 40 ms after the last update, in each state. Period and step
    // are the game's (15 and 1000) while active, 200 and 200 while not.
    struct Case {
        const char* name;
        bool fullscreen;
        bool minimised;
        bool active;
        bool background;
        const char* frames;
        uint32_t sleep;
        bool timerStopped;
    };
    // Active rows have a period of 15, so 40 ms are enough for a tick and a render. Inactive ones
    // have 200, so at most a render comes. Background running helps only a window that is shown
    // and not fullscreen. The timer stands still in exactly the rows where no frame runs, and
    // sleeps are 1 ms while active and 20 ms otherwise.
    const Case cases[] = {
        {"shown and active", false, false, true, false, "t40, r", 1, false},
        {"shown and active in the background", false, false, true, true, "t40, r", 1, false},
        {"inactive", false, false, false, false, "", 20, true},
        // 40 ms is less than the inactive period of 200: a render alone.
        {"inactive in the background", false, false, false, true, "r", 20, false},
        {"inactive fullscreen in the background", true, false, false, true, "", 20, true},
        {"active fullscreen", true, false, true, false, "t40, r", 1, false},
        {"minimised", false, true, false, false, "", 20, true},
        {"minimised in the background", false, true, false, true, "", 20, true},
    };
    for (const Case& c : cases) {
        // The clock starts at 1000, so the times set further down are written as 1000 plus an
        // offset.
        CWindowBench bench(1000);
        CDeviceWin32* pumped = bench.make();
        pumped->setUpdatePeriod(15);
        pumped->setMaxUpdateStep(1000);
        pumped->setRunInBackground(c.background);
        video::SVideoParams params = direct3D9();
        params.fullscreen = c.fullscreen;
        ASSERT_TRUE(bench.open(params, EVENT_CATEGORY_FRAME)) << c.name;
        host::CFakeWindowSystem& windows = bench.world.windows();
        if (c.minimised) {
            // Only queues what the window is to hear; the loop below feeds it to the device one
            // pass at a time, like the deactivation that follows.
            windows.showWindow(bench.window, host::SHOW_MINIMIZE);
        }
        if (!c.active) {
            windows.postMessage(host::makeApplicationActivate(bench.window, false));
        }
        // Gives every row at least one message, so the loop below runs even for an active window
        // with nothing else waiting.
        windows.postMessage(host::makeMouseMessage(bench.window, host::MESSAGE_MOUSE_MOVE, 1, 1));
        // One message per pass, and such a pass neither runs frames nor sleeps.
        host::SMessage message;
        size_t queued = 0;
        // The limit of 20 turns a pass that fails to take its message into a failed test instead
        // of an endless loop.
        while (windows.peekMessage(message, false) && queued < 20) {
            ASSERT_TRUE(pumped->run()) << c.name;
            ++queued;
        }
        EXPECT_GT(queued, 0u) << c.name;
        // Recognises frames by describe()'s texts, "r" for a render and a leading 't' for a tick.
        // Reading the first character is fine because describe() does not return an empty text.
        EXPECT_EQ(std::count_if(bench.record.begin(), bench.record.end(),
                                [](const std::string& entry) { return entry == "r" || entry[0] == 't'; }),
                  0)
            << c.name;
        EXPECT_TRUE(bench.world.sleeps().getRequests().empty()) << c.name;

        // A pass without a message lets the last update time catch up, then 40 ms pass.
        bench.world.setRealTime(*pumped, 1000 + 500);
        pumped->run();
        // Read after the catch-up pass, since that pass already waits once when the window is
        // minimised. The difference then belongs to the measured pass alone.
        const int waits = windows.getEmptyWaitCount();
        bench.world.setRealTime(*pumped, 1000 + 540);
        bench.record.clear();
        EXPECT_TRUE(pumped->run()) << c.name;
        EXPECT_EQ(joined(bench.record), c.frames) << c.name;
        const std::vector<uint32_t> requests = bench.world.sleeps().getRequests();
        // One request from the catch-up pass and one from the measured pass; the passes that took
        // messages added none. Only the last is compared.
        ASSERT_EQ(requests.size(), 2u) << c.name;
        EXPECT_EQ(requests.back(), c.sleep) << c.name;
        EXPECT_EQ(pumped->getTimer()->isStopped(), c.timerStopped) << c.name;
        // Minimised the pass waits for a message instead of peeking.
        EXPECT_EQ(windows.getEmptyWaitCount() - waits, c.minimised ? 1 : 0) << c.name;
    }
}

TEST_F(DeviceWindowTest, RestoringAMinimisedWindowPostsTheResizeOnTheNextPassWithoutAMessage) {
    ASSERT_TRUE(open(direct3D9(), EVENT_CATEGORY_DEVICE | EVENT_CATEGORY_FRAME));
    // Applies the resize that the opening left pending, so it cannot be mistaken for the one that
    // restoring brings.
    device->run();
    world.windows().showWindow(window, host::SHOW_MINIMIZE);
    EXPECT_TRUE(device->run());
    EXPECT_FALSE(device->isActive());
    EXPECT_TRUE(device->isWindowMinimized());
    record.clear();
    // Minimised passes wait and run no frames.
    for (int pass = 0; pass < 3; ++pass) {
        // The clock moves on by 100 ms before each pass, so missing frames come from the minimised
        // state and not from a lack of elapsed time.
        world.setRealTime(*device, 100 * (pass + 1));
        EXPECT_TRUE(device->run());
    }
    EXPECT_EQ(joined(record), "");
    // One wait for each of the three passes. The earlier pass that took the minimise message does
    // not count, because it had something to take.
    EXPECT_EQ(world.windows().getEmptyWaitCount(), 3);

    world.windows().showWindow(window, host::SHOW_RESTORE);
    CLogCapture capture;
    host::SMessage pending;
    // Peeks without removing, so run() is what empties the queue. The record stays empty
    // throughout, which shows that passes with a message hold the resize back.
    while (world.windows().peekMessage(pending, false)) {
        EXPECT_TRUE(device->run());
    }
    EXPECT_EQ(joined(record), "");
    EXPECT_TRUE(device->run());
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"INF: Resizing window (800 600)"});
    // Only the first entry is checked, since frame events are heard as well and may follow the
    // resize in the same pass.
    EXPECT_EQ(record.front(), "resized 800x600");
    EXPECT_FALSE(device->isWindowMinimized());
    // A maximised window is not minimised.
    world.windows().showWindow(window, host::SHOW_MAXIMIZED);
    EXPECT_FALSE(device->isWindowMinimized());
}

TEST_F(DeviceWindowTest, ClosingTheDeviceDestroysTheWindowAndTheNextPassEndsTheLoop) {
    ASSERT_TRUE(open());
    CLogCapture capture;
    // The window is destroyed before this call returns: both log lines and the event are there
    // without a single pass of the pump.
    device->closeDevice();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"INF: closeDevice() was called",
                                                         "INF: WM_DESTROY command received"}));
    EXPECT_EQ(joined(record), "25");
    EXPECT_FALSE(world.windows().isWindow(window));
    EXPECT_FALSE(device->run());
    // A closed device keeps answering false. Neither pass takes the quit message, as the peek
    // below still finds it; its first value is the exit code, 0.
    EXPECT_FALSE(device->run());
    // The quit message was posted for whoever pumps next.
    host::SMessage message;
    ASSERT_TRUE(world.windows().peekMessage(message, true));
    EXPECT_EQ(message.id, host::MESSAGE_QUIT);
    EXPECT_EQ(message.first, 0u);
}

TEST_F(DeviceWindowTest, TheQuitMessageEndsTheLoop) {
    ASSERT_TRUE(open());
    // Posted without closing anything, so the window still exists and the pump has to end on the
    // message alone, whatever its exit code.
    world.windows().postQuitMessage(3);
    EXPECT_FALSE(device->run());
}

TEST_F(DeviceWindowTest, TheCloseCommandAsksTheReceiversAndClosesOnlyWhenNoneKeepsTheWindow) {
    struct Case {
        const char* name;
        bool kept;
        const char* events;
        std::vector<std::string> lines;
    };
    // Event 24 is the request, which a receiver may take; 25 follows only once the window is being
    // destroyed. So a taken request leaves "24" and one log line, and an untaken one leads on to
    // both events and both lines.
    const Case cases[] = {
        {"kept open", true, "24", {"INF: SC_CLOSE command received"}},
        {"closed", false, "24, 25", {"INF: SC_CLOSE command received", "INF: WM_DESTROY command received"}},
    };
    for (const Case& c : cases) {
        CWindowBench bench;
        ASSERT_TRUE(bench.open(direct3D9(), EVENT_CATEGORY_FRAME)) << c.name;
        // Takes nothing but the close request, so the destruction event is still recorded and
        // passed on as usual when closeDevice() comes later.
        bench.receiver->consume = [&c](CEvent* event) {
            return c.kept && event->getTypeId() == CEventSystemFlowCloseRequest::getStaticTypeId();
        };
        // The resize the opening brought.
        bench.device->run();
        ASSERT_TRUE(bench.world.windows().postMessage(
            host::makeSystemCommand(bench.window, host::SYSTEM_COMMAND_CLOSE)));
        bench.record.clear();
        CLogCapture capture;
        // The pass that handles the command answers true even if the window is gone by the end of
        // it. The loop's end shows in the next pass.
        EXPECT_TRUE(bench.device->run()) << c.name;
        EXPECT_EQ(capture.lines(), c.lines) << c.name;
        EXPECT_EQ(joined(bench.record), c.events) << c.name;
        EXPECT_EQ(bench.world.windows().isWindow(bench.window), c.kept) << c.name;
        EXPECT_EQ(bench.device->run(), c.kept) << c.name;
        if (c.kept) {
            // closeDevice closes without asking.
            capture.take();
            bench.record.clear();
            bench.device->closeDevice();
            EXPECT_FALSE(bench.world.windows().isWindow(bench.window)) << c.name;
            EXPECT_EQ(joined(bench.record), "25") << c.name;
        }
    }
}

TEST_F(DeviceWindowTest, WindowMessagesBecomeEventsAndResults) {
    // One message to the device window's procedure in a state: what it posts, answers and logs.
    enum EState { ACTIVE, INACTIVE, FULLSCREEN, MINIMISED };
    struct Case {
        const char* name;
        EState state;
        host::SMessage message;
        intptr_t result;
        const char* events;
        std::vector<std::string> lines;
    };
    // The four strokes differ in one step each: Alt held, then Alt with the key already down
    // before, or Alt on the extended key. Only the plain Alt stroke of Enter gives a key event.
    const host::SKeyStroke plain;
    host::SKeyStroke alt;
    alt.alt = true;
    host::SKeyStroke altRepeat = alt;
    altRepeat.wasDown = true;
    host::SKeyStroke altExtended = alt;
    altExtended.extended = true;
    // Wheel messages carry screen positions, and the client area starts at (560, 249): (600, 300)
    // becomes 40 51, and (500, 200) becomes -60 -49. A delta of 120 is one notch, so -240 reads
    // "-2.00" and 60 reads "0.50". A result of 1 marks a system command that the fullscreen window
    // keeps from the system.
    const Case cases[] = {
        {"activate",
         ACTIVE,
         host::makeActivateMessage(0, host::ACTIVATE_ACTIVE, false),
         0,
         "window-active 1",
         {}},
        {"activate by click",
         ACTIVE,
         host::makeActivateMessage(0, host::ACTIVATE_CLICK_ACTIVE, false),
         0,
         "window-active 1",
         {}},
        {"activate while minimised",
         ACTIVE,
         host::makeActivateMessage(0, host::ACTIVATE_ACTIVE, true),
         0,
         "window-active 0",
         {}},
        {"deactivate",
         ACTIVE,
         host::makeActivateMessage(0, host::ACTIVATE_INACTIVE, false),
         0,
         "window-active 0",
         {}},
        {"paint while active", ACTIVE, host::makeMessage(0, host::MESSAGE_PAINT), 0, "", {}},
        {"paint while inactive", INACTIVE, host::makeMessage(0, host::MESSAGE_PAINT), 0, "r", {}},
        {"paint while inactive fullscreen", FULLSCREEN, host::makeMessage(0, host::MESSAGE_PAINT), 0, "", {}},
        {"erase background", ACTIVE, host::makeMessage(0, host::MESSAGE_ERASE_BACKGROUND), 0, "", {}},
        {"application activated",
         INACTIVE,
         host::makeApplicationActivate(0, true),
         0,
         "app-active 1",
         {"INF: Application activated."}},
        {"application deactivated",
         ACTIVE,
         host::makeApplicationActivate(0, false),
         0,
         "app-active 0",
         {"INF: Application deactivated."}},
        {"application deactivated again", INACTIVE, host::makeApplicationActivate(0, false), 0, "", {}},
        {"display change", ACTIVE, host::makeDisplayChange(0, 16, 1280, 1024), 0, "display 16 1280x1024", {}},
        {"hit test fullscreen",
         FULLSCREEN,
         host::makeMessage(0, host::MESSAGE_HIT_TEST),
         host::HIT_CLIENT,
         "",
         {}},
        {"Alt+Enter",
         ACTIVE,
         host::makeKeyMessage(0, host::MESSAGE_SYSTEM_KEY_DOWN, host::KEY_ENTER, alt),
         0,
         "37 char 13 key 13 mods 001",
         {}},
        {"Alt+Enter held",
         ACTIVE,
         host::makeKeyMessage(0, host::MESSAGE_SYSTEM_KEY_DOWN, host::KEY_ENTER, altRepeat),
         0,
         "",
         {}},
        {"Alt+keypad Enter",
         ACTIVE,
         host::makeKeyMessage(0, host::MESSAGE_SYSTEM_KEY_DOWN, host::KEY_ENTER, altExtended),
         0,
         "",
         {}},
        {"F10",
         ACTIVE,
         host::makeKeyMessage(0, host::MESSAGE_SYSTEM_KEY_DOWN, host::KEY_F10, plain),
         0,
         "",
         {}},
        {"move",
         ACTIVE,
         host::makeSystemCommand(0, host::SYSTEM_COMMAND_MOVE),
         0,
         "",
         {"INF: SC_MOVE command received"}},
        {"move fullscreen",
         FULLSCREEN,
         host::makeSystemCommand(0, host::SYSTEM_COMMAND_MOVE),
         1,
         "",
         {"INF: SC_MOVE command received"}},
        {"screen saver",
         ACTIVE,
         host::makeSystemCommand(0, host::SYSTEM_COMMAND_SCREEN_SAVE),
         0,
         "",
         {"INF: SC_SCREENSAVE or SC_MONITORPOWER command received"}},
        {"monitor power",
         FULLSCREEN,
         host::makeSystemCommand(0, host::SYSTEM_COMMAND_MONITOR_POWER),
         0,
         "",
         {"INF: SC_SCREENSAVE or SC_MONITORPOWER command received"}},
        {"size fullscreen", FULLSCREEN, host::makeSystemCommand(0, host::SYSTEM_COMMAND_SIZE), 1, "", {}},
        {"maximise fullscreen",
         FULLSCREEN,
         host::makeSystemCommand(0, host::SYSTEM_COMMAND_MAXIMIZE),
         1,
         "",
         {}},
        {"key menu fullscreen",
         FULLSCREEN,
         host::makeSystemCommand(0, host::SYSTEM_COMMAND_KEY_MENU),
         1,
         "",
         {}},
        {"key menu", ACTIVE, host::makeSystemCommand(0, host::SYSTEM_COMMAND_KEY_MENU), 0, "", {}},
        {"mouse move",
         ACTIVE,
         host::makeMouseMessage(0, host::MESSAGE_MOUSE_MOVE, 12, -7),
         0,
         "26 at 12 -7",
         {}},
        {"mouse move minimised",
         MINIMISED,
         host::makeMouseMessage(0, host::MESSAGE_MOUSE_MOVE, 12, 7),
         0,
         "",
         {}},
        {"wheel away", ACTIVE, host::makeWheelMessage(0, 120, 600, 300), 0, "wheel 40 51 1.00", {}},
        {"wheel towards", ACTIVE, host::makeWheelMessage(0, -240, 560, 249), 0, "wheel 0 0 -2.00", {}},
        {"wheel half a notch", ACTIVE, host::makeWheelMessage(0, 60, 500, 200), 0, "wheel -60 -49 0.50", {}},
        {"wheel while inactive", INACTIVE, host::makeWheelMessage(0, 120, 600, 300), 0, "", {}},
        {"double click", ACTIVE, host::makeMessage(0, 0x0203), 0, "", {}},
    };
    for (const Case& c : cases) {
        CWindowBench bench;
        video::SVideoParams params = direct3D9();
        params.fullscreen = c.state == FULLSCREEN;
        ASSERT_TRUE(bench.open(params)) << c.name;
        if (c.state == MINIMISED) {
            bench.world.windows().showWindow(bench.window, host::SHOW_MINIMIZE);
            // The size message has to reach the procedure before the mouse move is sent, or the
            // device would not yet know that it is minimised.
            bench.drain();
        }
        if (c.state == INACTIVE || c.state == FULLSCREEN) {
            // Sent before the record is cleared and the capture begins, so neither the event nor
            // the log line of this deactivation is counted for the row.
            bench.send(host::makeApplicationActivate(0, false));
        }
        bench.record.clear();
        CLogCapture capture;
        EXPECT_EQ(bench.send(c.message), c.result) << c.name;
        EXPECT_EQ(capture.lines(), c.lines) << c.name;
        EXPECT_EQ(joined(bench.record), c.events) << c.name;
    }
}

TEST_F(DeviceWindowTest, ApplicationActivationFollowsTheFlagAndSwitchesTheDisplayForFullscreenOpenGL) {
    struct Case {
        const char* name;
        uint32_t type;
        bool fullscreen;
        // What the display was asked for on deactivating, then on activating again.
        const char* requests;
    };
    // Only fullscreen OpenGL touches the display mode: deactivating restores the desktop and
    // activating asks for 1024 x 768 at 32 bits again. Both other rows expect no request.
    const Case cases[] = {
        {"OpenGL fullscreen", video::DRIVER_OPENGL, true, "restore, 1024x768x32"},
        {"OpenGL windowed", video::DRIVER_OPENGL, false, ""},
        {"Direct3D 9 fullscreen", video::DRIVER_DIRECT3D9, true, ""},
    };
    for (const Case& c : cases) {
        CWindowBench bench;
        host::CFakeWindowSystem& windows = bench.world.windows();
        // The wanted 1024 x 768 mode has to be on offer next to the desktop's own for the
        // fullscreen rows.
        windows.setDisplayModes({{1920, 1080, 32, 60}, {1024, 768, 32, 60}});
        video::SVideoParams params;
        params.driverType = c.type;
        params.fullscreen = c.fullscreen;
        params.windowSize = core::CSize(1024, 768);
        params.colorBits = 32;
        ASSERT_TRUE(bench.open(params)) << c.name;
        // Opening in fullscreen may already have asked for a mode, so the list is read from this
        // index on and only the requests of the two activations are compared.
        const size_t before = windows.getDisplayChangeRequests().size();
        bench.send(host::makeApplicationActivate(0, false));
        EXPECT_FALSE(bench.device->isActive()) << c.name;
        bench.send(host::makeApplicationActivate(0, true));
        EXPECT_TRUE(bench.device->isActive()) << c.name;
        std::vector<std::string> requests;
        const auto& all = windows.getDisplayChangeRequests();
        for (size_t i = before; i < all.size(); ++i) {
            requests.push_back(all[i].restore ? "restore"
                                              : std::to_string(all[i].mode.width) + "x" +
                                                    std::to_string(all[i].mode.height) + "x" +
                                                    std::to_string(all[i].mode.bitsPerPixel));
        }
        EXPECT_EQ(joined(requests), c.requests) << c.name;
    }
}

TEST_F(DeviceWindowTest, KeysCarryTheTypedCharacterAndTheModifiersHeldAtTheirOwnTime) {
    ASSERT_TRUE(open());
    host::CFakeWindowSystem& windows = world.windows();
    windows.setKeyCharacter(host::KEY_A, u'A');
    windows.setKeyState(host::KEY_SHIFT, true);
    const host::SKeyStroke stroke;
    EXPECT_EQ(send(host::makeKeyMessage(0, host::MESSAGE_KEY_DOWN, host::KEY_A, stroke)), 0);
    // Shift goes up before the key: the key-up tells the state at its own time.
    windows.setKeyState(host::KEY_SHIFT, false);
    // A key-up says that the key was down before and is now being released, so the stroke carries
    // both flags.
    host::SKeyStroke release;
    release.wasDown = true;
    release.releasing = true;
    EXPECT_EQ(send(host::makeKeyMessage(0, host::MESSAGE_KEY_UP, host::KEY_A, release)), 0);
    // Keys that type nothing carry 0; control characters come from the key itself.
    send(host::makeKeyMessage(0, host::MESSAGE_KEY_DOWN, host::KEY_LEFT, stroke));
    send(host::makeKeyMessage(0, host::MESSAGE_KEY_DOWN, host::KEY_ESCAPE, stroke));
    windows.setKeyState(host::KEY_CONTROL, true);
    send(host::makeKeyMessage(0, host::MESSAGE_KEY_UP, host::KEY_A, release));
    // The key-up still carries character 65 although Shift is up, and only its flags change. With
    // Control held, A gives 1, the first control character, in place of the 65 set for the key.
    // Left types nothing, so it carries 0 beside its key code 37.
    const std::vector<std::string> expected = {
        "37 char 65 key 65 mods 100", "38 char 65 key 65 mods 000", "37 char 0 key 37 mods 000",
        "37 char 27 key 27 mods 000", "38 char 1 key 65 mods 010",
    };
    EXPECT_EQ(record, expected);
}

// The character messages: what a key-down carried already is passed over, the rest arrives as
// whole characters, a surrogate pair as one, halves and control characters not at all.
TEST_F(DeviceWindowTest, CharacterMessagesTheKeysDidNotCarryBecomeWholeCharacters) {
    ASSERT_TRUE(open());
    host::CFakeWindowSystem& windows = world.windows();
    const host::SKeyStroke stroke;
    // The key codes of letters run in alphabetical order, so A at 65 plus 4 is 69, the code
    // expected in the record.
    const uint32_t kKeyE = host::KEY_A + 4;
    // Sends one UTF-16 unit in the place where a key message has its key code. The second argument
    // lets the same helper send the character message that goes with Alt.
    const auto character = [&](char16_t unit, uint32_t id = host::MESSAGE_CHARACTER) {
        send(host::makeKeyMessage(0, id, unit, stroke));
    };
    windows.setKeyCharacter(host::KEY_A, u'a');
    // The key-down already carries 97, so the matching character message right after it adds
    // nothing to the record.
    send(host::makeKeyMessage(0, host::MESSAGE_KEY_DOWN, host::KEY_A, stroke));
    character(u'a');
    // An input method's text, and a letter of a key without a virtual-key code.
    character(u'\u65E5');
    character(u'\u00F6');
    // A key whose text is two units carries none; its character messages bring the pair.
    windows.setKeyCharacter(kKeyE, 0);
    send(host::makeKeyMessage(0, host::MESSAGE_KEY_DOWN, kKeyE, stroke));
    // The first half is kept until the second arrives: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
    // recorded as one character.
    character(0xD83D);
    character(0xDE00);
    // Halves alone, control characters, Alt's characters.
    character(0xDE00);
    // A first half followed by something other than a second half is dropped, and the 'x' after it
    // still arrives whole. The lone second half before it disappears as well.
    character(0xD83D);
    character(u'x');
    // Covers the control characters below the space, U+007F and the range above it. None of them
    // may become a character event.
    for (char16_t control : {u'\b', u'\r', u'\x1B', u'\x7F', u'\x85'}) {
        character(control);
    }
    character(u'q', host::MESSAGE_SYSTEM_CHARACTER);
    // The same unit again after another message is typed anew.
    character(u'a');
    const std::vector<std::string> expected = {
        "37 char 97 key 65 mods 000",
        "39 U+65E5",
        "39 U+00F6",
        "37 char 0 key 69 mods 000",
        "39 U+1F600",
        "39 U+0078",
        "39 U+0061",
    };
    EXPECT_EQ(record, expected);

    // Through the pump: the key-down and the character its translation queues give one event.
    record.clear();
    // Posted rather than sent, because only the pump translates a key-down into a character
    // message. Four passes leave room for both messages and for passes that find nothing.
    windows.postMessage(host::makeKeyMessage(window, host::MESSAGE_KEY_DOWN, host::KEY_A, stroke));
    for (int pass = 0; pass < 4; ++pass) {
        device->run();
    }
    // All categories are heard here, so ticks, renders and the opening's resize are in the record
    // too. Only texts that begin with the key-down or character id are kept.
    std::vector<std::string> keys;
    for (const std::string& line : record) {
        if (line.rfind("37 ", 0) == 0 || line.rfind("39 ", 0) == 0) {
            keys.push_back(line);
        }
    }
    EXPECT_EQ(keys, std::vector<std::string>{"37 char 97 key 65 mods 000"});
}

TEST_F(DeviceWindowTest, ButtonsCaptureTheMouseSoAReleaseOutsideTheWindowArrivesWithItsCoordinates) {
    ASSERT_TRUE(open());
    host::CFakeWindowSystem& windows = world.windows();
    // The device counts the buttons held: left makes 1, right makes 2, releasing right goes back
    // to 1 and releasing left to 0, where the capture ends. Until then positions outside the
    // client area arrive unchanged, negative ones included.
    send(host::makeMouseMessage(0, host::MESSAGE_LEFT_BUTTON_DOWN, 10, 20));
    EXPECT_EQ(windows.getCapture(), window);
    send(host::makeMouseMessage(0, host::MESSAGE_RIGHT_BUTTON_DOWN, 11, 21));
    send(host::makeMouseMessage(0, host::MESSAGE_RIGHT_BUTTON_UP, 900, 30));
    // One button is still down: the capture holds.
    EXPECT_EQ(windows.getCapture(), window);
    send(host::makeMouseMessage(0, host::MESSAGE_MOUSE_MOVE, -15, -40));
    send(host::makeMouseMessage(0, host::MESSAGE_LEFT_BUTTON_UP, -15, -40));
    EXPECT_EQ(windows.getCapture(), 0u);
    send(host::makeMouseMessage(0, host::MESSAGE_MIDDLE_BUTTON_DOWN, 1, 2));
    send(host::makeMouseMessage(0, host::MESSAGE_MIDDLE_BUTTON_UP, 3, 4));
    // A release without a press leaves no debt behind.
    send(host::makeMouseMessage(0, host::MESSAGE_LEFT_BUTTON_UP, 5, 6));
    send(host::makeMouseMessage(0, host::MESSAGE_LEFT_BUTTON_DOWN, 7, 8));
    EXPECT_EQ(windows.getCapture(), window);
    send(host::makeMouseMessage(0, host::MESSAGE_LEFT_BUTTON_UP, 7, 8));
    EXPECT_EQ(windows.getCapture(), 0u);
    const std::vector<std::string> expected = {
        "27 at 10 20", "28 at 11 21", "31 at 900 30", "26 at -15 -40", "30 at -15 -40",
        "29 at 1 2",   "32 at 3 4",   "30 at 5 6",    "27 at 7 8",     "30 at 7 8",
    };
    EXPECT_EQ(record, expected);
}

TEST_F(DeviceWindowTest, ACaptureLostElsewhereResetsTheButtonCountOnTheNextMessage) {
    ASSERT_TRUE(open());
    host::CFakeWindowSystem& windows = world.windows();
    send(host::makeMouseMessage(0, host::MESSAGE_LEFT_BUTTON_DOWN, 1, 1));
    send(host::makeMouseMessage(0, host::MESSAGE_RIGHT_BUTTON_DOWN, 1, 1));
    // The system ends the capture (another program took the mouse) without the releases.
    windows.releaseCapture();
    // Any mouse message will do here: on it the device sees that the capture is gone and starts
    // counting from 0. With the old count of 2, the next press would make 3 and its release 2, and
    // the capture would not end.
    send(host::makeMouseMessage(0, host::MESSAGE_MOUSE_MOVE, 2, 2));
    // Counted from nothing again: one press and one release end the capture.
    send(host::makeMouseMessage(0, host::MESSAGE_LEFT_BUTTON_DOWN, 3, 3));
    EXPECT_EQ(windows.getCapture(), window);
    send(host::makeMouseMessage(0, host::MESSAGE_LEFT_BUTTON_UP, 3, 3));
    EXPECT_EQ(windows.getCapture(), 0u);
}

TEST_F(DeviceWindowTest, TheMoveCommandStopsTheTimerAndOtherCommandsGetTheDefault) {
    ASSERT_TRUE(open());
    ASSERT_FALSE(device->getTimer()->isStopped());
    send(host::makeSystemCommand(0, host::SYSTEM_COMMAND_MOVE));
    EXPECT_TRUE(device->getTimer()->isStopped());
    // Windowed, sizing commands reach the system: the window is maximised, then minimised.
    send(host::makeSystemCommand(0, host::SYSTEM_COMMAND_MAXIMIZE));
    EXPECT_FALSE(device->isWindowMinimized());
    send(host::makeSystemCommand(0, host::SYSTEM_COMMAND_MINIMIZE));
    EXPECT_TRUE(device->isWindowMinimized());
    // A pass with update on starts the timer again.
    send(host::makeSystemCommand(0, host::SYSTEM_COMMAND_RESTORE));
    // A pass that takes a message runs no update, so the queue is emptied first. The run() after
    // it is then the pass that starts the timer.
    drain();
    device->run();
    EXPECT_FALSE(device->getTimer()->isStopped());
}

TEST_F(DeviceWindowTest, TheTitleIsSentToTheWindowAndHidingHidesIt) {
    ASSERT_TRUE(open());
    device->setWindowTitle(core::CStringW(u"Veltrane \u00f6"));
    EXPECT_EQ(world.windows().getWindowText(window), "Veltrane \xc3\xb6");
    device->hideWindow();
    EXPECT_FALSE(world.windows().isVisible(window));
}

TEST_F(DeviceWindowTest, OpenURLOpensOnlyWebAddressesAndWarnsOtherwise) {
    struct Case {
        const char* name;
        const char* address;
        bool launcherWorks;
        bool opened;
    };
    // The refused rows include a path, another scheme, text that looks like an option and an empty
    // text. The last row is a proper web address whose launcher fails, so it gives the same false
    // and the same warning for another reason.
    const Case cases[] = {
        {"https", "https://example.invalid/page?a=1", true, true},
        {"http", "http://example.invalid", true, true},
        {"a file", "/etc/passwd", true, false},
        {"another scheme", "ftp://example.invalid", true, false},
        {"an option", "--help", true, false},
        {"empty", "", true, false},
        {"no browser", "https://example.invalid", false, false},
    };
    ASSERT_TRUE(open());
    host::CFakeLauncher& launcher = world.windows().getFakeLauncher();
    for (const Case& c : cases) {
        launcher.setSucceeds(c.launcherWorks);
        // The launcher is shared by all rows and keeps its list, so each row compares against the
        // length it found.
        const size_t before = launcher.getLaunches().size();
        CLogCapture capture;
        EXPECT_EQ(device->openURL(core::CString(c.address)), c.opened) << c.name;
        std::vector<std::string> lines;
        if (!c.opened) {
            lines.push_back(std::string("WRN: Unable to open URL: ") + c.address);
        }
        EXPECT_EQ(capture.lines(), lines) << c.name;
        const auto& launches = launcher.getLaunches();
        // With a failing launcher the list is not checked at all; only the result and the warning
        // count there. A refused address, by contrast, must not reach the launcher.
        if (c.launcherWorks && c.opened) {
            ASSERT_EQ(launches.size(), before + 1) << c.name;
            EXPECT_EQ(launches.back(), (std::vector<std::string>{"xdg-open", c.address})) << c.name;
        } else if (c.launcherWorks) {
            EXPECT_EQ(launches.size(), before) << c.name;
        }
    }
}

TEST_F(DeviceWindowTest, TheGammaRampIsBuiltFromItsSettingsAndReadBack) {
    ASSERT_TRUE(open());
    // An independent computation of one entry, in doubles, from the 32-bit float terms.
    auto expectedEntry = [](int i, float gamma, float brightness, float contrast) {
        // A gamma of zero or less gives exponent 0, and any base to the power 0 is 1, so the whole
        // channel stands at 65535, entry 0 included.
        const float exponent = gamma > 0 ? 1.0f / gamma : 0.0f;
        const double term = std::trunc(double(brightness * 16383.75f));
        // Contrast moves the divisor: 0 divides by 255, so entry 255 reaches the top; 1 divides by
        // 127.5, so entries from 128 on are clamped; -1 divides by 382.5, so entry 255 gets only
        // to about two thirds.
        const float base = float(i) * (1.0f / (255.0f - contrast * 127.5f));
        // Both terms are cut to whole numbers before they are added. At gamma 1 entry 32 gives
        // 8224; a brightness of -0.5 adds -8191, which leaves 33, while entry 31 with 7967 falls
        // below zero and becomes 0.
        const double value = term + std::trunc(double(std::pow(base, exponent) * 65535.0f + 0.5f));
        // Written as a negated comparison because NaN compares false with everything: a NaN from
        // brightness or contrast ends up as 0 here, where a test for value <= 0 would let it
        // through to the conversion.
        if (!(value > 0)) {
            return 0;
        }
        return int(std::min(value, 65535.0));
    };
    struct Case {
        const char* name;
        float red, green, blue, brightness, contrast;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"identity", 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {"gamma per channel", 2.2f, 0.5f, 1.8f, 0.0f, 0.0f},
        {"brighter", 1.0f, 1.0f, 1.0f, 0.25f, 0.0f},
        {"darker and clamped", 1.0f, 1.0f, 1.0f, -0.5f, 0.0f},
        {"contrast", 1.0f, 1.0f, 1.0f, 0.0f, 1.0f},
        {"negative contrast", 1.0f, 1.2f, 1.0f, 0.1f, -1.0f},
        {"no gamma", 0.0f, -1.0f, 1.0f, 0.0f, 0.0f},
        {"huge brightness", 1.0f, 1.0f, 1.0f, 1e30f, 0.0f},
        {"NaN brightness", 1.0f, 1.0f, 1.0f, nan, 0.0f},
        {"NaN contrast", 1.0f, 1.0f, 1.0f, 0.0f, nan},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(device->setGammaRamp(c.red, c.green, c.blue, c.brightness, c.contrast)) << c.name;
        host::SGammaRamp ramp;
        ASSERT_TRUE(world.windows().getGammaRamp(ramp)) << c.name;
        // Counted over all 768 entries and checked once, so a wrong ramp gives one failure per row
        // and not hundreds.
        int mismatches = 0;
        for (int i = 0; i < 256; ++i) {
            mismatches += ramp.red[i] != expectedEntry(i, c.red, c.brightness, c.contrast);
            mismatches += ramp.green[i] != expectedEntry(i, c.green, c.brightness, c.contrast);
            mismatches += ramp.blue[i] != expectedEntry(i, c.blue, c.brightness, c.contrast);
        }
        EXPECT_EQ(mismatches, 0) << c.name;
    }
    // Reading estimates each channel's gamma back from its ramp.
    ASSERT_TRUE(device->setGammaRamp(2.2f, 1.0f, 0.6f, 0.0f, 0.0f));
    // Brightness and contrast start at 7 so that the zeros checked below must have been written by
    // the call.
    float red = 0, green = 0, blue = 0, brightness = 7, contrast = 7;
    ASSERT_TRUE(device->getGammaRamp(red, green, blue, brightness, contrast));
    // The estimate comes from entries rounded to 16 bits, so it is compared with a tolerance.
    EXPECT_NEAR(red, 2.2f, 0.05f);
    EXPECT_NEAR(green, 1.0f, 0.05f);
    EXPECT_NEAR(blue, 0.6f, 0.05f);
    EXPECT_EQ(brightness, 0.0f);
    EXPECT_EQ(contrast, 0.0f);
    // A ramp of only 0 and 65535 tells no gamma: 1.
    ASSERT_TRUE(device->setGammaRamp(0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(device->getGammaRamp(red, green, blue, brightness, contrast));
    EXPECT_EQ(red, 1.0f);

    // A contrast of 2 or more has no ramp; a screen that refuses gives false.
    EXPECT_FALSE(device->setGammaRamp(1, 1, 1, 0, 2.0f));
    EXPECT_FALSE(device->setGammaRamp(1, 1, 1, 0, 3.5f));
    world.windows().setGammaFails(true);
    EXPECT_FALSE(device->setGammaRamp(1, 1, 1, 0, 0));
    // A marker value: a failed read has to leave the caller's variables as they were.
    red = 9;
    EXPECT_FALSE(device->getGammaRamp(red, green, blue, brightness, contrast));
    EXPECT_EQ(red, 9);
}

TEST_F(DeviceWindowTest, ThePausingSleepStopsTheTimerForItsLength) {
    // A sleep that notes whether the device timer ran while it slept.
    class CTimerWatch : public host::IHostSleep {
    public:
        explicit CTimerWatch(os::CTimer* timer) : m_timer(timer) {}
        void sleep(uint32_t ms) override {
            // Writes the length and then 's' for a stopped timer or 'r' for a running one, seen
            // from inside the sleep, which is the only moment the pause can be observed.
            noted.push_back(std::to_string(ms) + (m_timer->isStopped() ? "s" : "r"));
        }
        std::vector<std::string> noted;

    private:
        os::CTimer* m_timer;
    };
    ASSERT_TRUE(open());
    CTimerWatch watch(device->getTimer());
    // Installed for the whole process, so the previous sleep must be put back before the watch on
    // the stack goes out of scope.
    host::IHostSleep* previous = host::setSleep(&watch);
    device->sleep(30, true);
    device->sleep(5, false);
    // Stopped by hand, so the next pausing sleep meets a timer that already stands still and has
    // to leave it that way. The single start() at the end then being enough shows that the sleep
    // left no further stop behind.
    device->getTimer()->stop();
    device->sleep(7, true);
    host::setSleep(previous);
    EXPECT_EQ(joined(watch.noted), "30s, 5r, 7s");
    // A timer that was stopped before stays stopped; a running one runs again.
    EXPECT_TRUE(device->getTimer()->isStopped());
    device->getTimer()->start();
    EXPECT_FALSE(device->getTimer()->isStopped());
}

TEST_F(DeviceWindowTest, TheWindowBringsTheCursorControlAndFramesRefreshItsPositionFirst) {
    // Without initVideo() there is no window, and the cursor control comes only with one.
    CDeviceWin32* windowless = new CDeviceWin32(SDeviceParams(), world.makeHost());
    EXPECT_EQ(windowless->getCursor(), nullptr);
    windowless->release();

    ASSERT_TRUE(open(direct3D9(), EVENT_CATEGORY_FRAME));
    ASSERT_NE(device->getCursor(), nullptr);
    device->setRunInBackground(true);
    device->setUpdatePeriod(15);
    device->setMaxUpdateStep(1000);
    // What a frame's first event finds in the cursor control.
    receiver->consume = [this](CEvent*) {
        const core::CPoint2d position = device->getCursor()->getPosition();
        record.push_back("at " + std::to_string(position.x) + " " + std::to_string(position.y));
        return false;
    };
    host::CFakeWindowSystem& windows = world.windows();
    // The window's client area starts at (560, 249): outer (557, 227), frame 3, caption 19.
    struct Step {
        const char* name;
        std::function<void()> action;
        host::SPoint cursor;
        const char* seen;
    };
    // The cursor is set in screen coordinates and read relative to the client area: 600 - 560 = 40
    // and 300 - 249 = 51, then 570 - 560 = 10 and 250 - 249 = 1. Inactive, 40 ms are short of the
    // 200 period, so only the render comes.
    const Step steps[] = {
        {"active", [] {}, host::SPoint{600, 300}, "t40, at 40 51, r, at 40 51"},
        {"inactive in the background renders", [&] { send(host::makeApplicationActivate(0, false)); },
         host::SPoint{570, 250}, "r, at 10 1"},
        {"minimised runs no frame", [&] { send(host::makeSizeMessage(0, host::SIZE_KIND_MINIMIZED, 0, 0)); },
         host::SPoint{0, 0}, ""},
    };
    uint64_t now = 0;
    for (const Step& step : steps) {
        step.action();
        // Cleared after the action, since the messages it sends may write entries of their own.
        // Each step then advances the clock by 40 ms for its single pass.
        record.clear();
        windows.setCursorPos(step.cursor.x, step.cursor.y);
        now += 40;
        world.setRealTime(*device, now);
        device->run();
        EXPECT_EQ(joined(record), step.seen) << step.name;
    }
    // The minimised pass ran no frame and so did not refresh the position: it is still the one
    // from the step before, although the cursor has moved to (0, 0).
    EXPECT_EQ(device->getCursor()->getPosition().x, 10);

    // Fullscreen the client area is the whole window at (0, 0).
    video::SVideoParams fullscreen = direct3D9();
    fullscreen.fullscreen = true;
    ASSERT_TRUE(device->initVideo(fullscreen));
    drain();
    windows.setCursorPos(600, 300);
    // Asked for directly, without a frame, so the check rests only on the new place of the window:
    // screen and client coordinates are now the same.
    device->getCursor()->updatePosition();
    EXPECT_EQ(device->getCursor()->getPosition().x, 600);
    EXPECT_EQ(device->getCursor()->getPosition().y, 300);
}

TEST_F(DeviceWindowTest, TheFakeWindowSystemTakesNoPresentedImages) {
    ASSERT_TRUE(open());
    video::CSoftwareImage* image = new video::CSoftwareImage(content::CCreationParams(),
                                                             video::COLOR_FORMAT_A8R8G8B8, core::CSize(4, 4));
    // Refused for a real image and for null alike. The test keeps its reference throughout and
    // releases the image itself.
    EXPECT_FALSE(device->presentImage(image));
    EXPECT_FALSE(device->presentImage(nullptr));
    image->release();
}

} // namespace
} // namespace tov
