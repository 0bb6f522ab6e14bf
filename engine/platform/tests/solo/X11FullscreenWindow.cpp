// Own program: the device's window switched between fullscreen at the desktop size and a window,
// on SDL's X11 driver in a virtual X server of its own without a window manager (skipped where
// none is installed), drawn by the Direct3D 9 driver on the stand-in. What the screen shows is
// read back from the X server's root window; the pointer is moved and pressed through the
// server's test extension.
#include "engine/platform/CursorControl.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DeviceWin32.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/host/HostClock.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/HostSdlWindowSystem.h"
#include "engine/platform/host/HostSleep.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/Driver.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualXServer.h"
#include "tests/support/XTestInput.h"

#include <SDL.h>
#include <gtest/gtest.h>
// After the test framework: the X11 headers define names such as None.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <sstream>
#include <string>

namespace tov {
namespace {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
// The side of the square drawn into the frame's lower right corner, in pixels.
constexpr int kMarker = 8;

// Draws each frame in one colour with a square of another in its lower right corner.
class CFrameDrawer : public IEventHandler {
public:
    explicit CFrameDrawer(CDevice* device) : m_device(device) { setEventCategoryMask(0xFFFFFFFFu); }

    bool handleEvent(CEvent* event) override {
        video::IDriver* driver = m_device->getDriver();
        if (castTo<CEventRender>(event) && driver &&
            driver->beginFrame(true, false, video::CColor(background))) {
            const core::CSize& size = driver->getScreenSize();
            driver->drawRect(
                video::CColor(marker),
                core::CRect<int32_t>(size.width - kMarker, size.height - kMarker, size.width, size.height),
                nullptr);
            driver->endFrame();
        }
        return false;
    }

    uint32_t background = 0xFF204060u;
    uint32_t marker = 0xFFFFC000u;

protected:
    ~CFrameDrawer() override = default;

private:
    CDevice* m_device;
};

// Where a top-level X window lies on the root and how large it is.
struct SGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::string describe(const SGeometry& g) {
    std::ostringstream text;
    text << g.x << "," << g.y << " " << g.width << "x" << g.height;
    return text.str();
}

class X11FullscreenWindow : public ::testing::Test {
protected:
    // One server for the program: SDL's video, once started, keeps its connection to it.
    static void SetUpTestSuite() {
        if (test::CVirtualXServer::isInstalled()) {
            s_server = new test::CVirtualXServer();
            if (!s_server->start(kScreenWidth, kScreenHeight)) {
                delete s_server;
                s_server = nullptr;
            }
        }
    }

    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override {
        if (!test::CVirtualXServer::isInstalled()) {
            GTEST_SKIP() << "no virtual X server";
        }
        ASSERT_NE(s_server, nullptr) << "the X server did not start";
        m_variables.emplace_back(new test::CScopedVariable("SDL_VIDEODRIVER", "x11"));
        m_variables.emplace_back(new test::CScopedVariable("XDG_DATA_HOME", m_folder.file("data")));
        m_variables.emplace_back(new test::CScopedVariable("TOV_COMMON_DATA_HOME", m_folder.file("common")));
        m_variables.emplace_back(new test::CScopedVariable("XDG_RUNTIME_DIR", m_folder.file("runtime")));
        m_previousSleep = host::setSleep(&m_sleeps);
        // As the program starts: the stand-in libraries and the real back-ends.
        host::d3d::registerDirect3DModules(host::getModuleRegistry());
        registerBuiltInDrivers(m_drivers);
        SDeviceHost host;
        host.drivers = &m_drivers;
        m_clock = new host::CFakeClock();
        m_clock->setCounterFrequency(1000);
        host.clock.reset(m_clock);
        m_device = new CDeviceWin32(SDeviceParams(), std::move(host));
        m_drawer = new CFrameDrawer(m_device);
        m_device->addEventReceiver(m_drawer, 0);
    }

    void TearDown() override {
        if (m_device) {
            // The window goes, and its class with it, so that the next test can make them again.
            m_device->closeDevice();
            for (int pass = 0; pass < 1000 && m_device->run(); ++pass) {
            }
            // The quit message the closed device left, and SDL's own ask to quit, are its alone.
            host::SMessage message;
            while (host::getWindowSystem().peekMessage(message, true)) {
            }
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            m_device->removeEventReceiver(m_drawer);
            m_drawer->release();
            m_device->release();
            host::setSleep(m_previousSleep);
        }
    }

    // The game's video parameters: Direct3D 9, 32-bit colour, no depth buffer, the desktop's
    // size when fullscreen, else the size given.
    bool applyMode(bool fullscreen, core::CSize size) {
        video::SVideoParams params = m_device->getDeviceParams().video;
        params.driverType = video::DRIVER_DIRECT3D9;
        params.colorBits = 32;
        params.depthBits = 0;
        params.desktopSizeWhenFullscreen = true;
        params.fullscreen = fullscreen;
        params.windowSize = size;
        if (!m_device->initVideo(params)) {
            return false;
        }
        m_display = nullptr;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(sdlWindow(), &info) || info.subsystem != SDL_SYSWM_X11) {
            return false;
        }
        m_display = info.info.x11.display;
        m_xWindow = info.info.x11.window;
        return true;
    }

    SDL_Window* sdlWindow() const {
        const host::CSdlWindowSystem* sdl =
            dynamic_cast<const host::CSdlWindowSystem*>(&host::getWindowSystem());
        return sdl ? sdl->getSdlWindow(m_device->getWindow()) : nullptr;
    }

    // Passes of 16 ms on the device's clock; after each the X server has answered every request,
    // so its events are in before the next and its screen shows what was presented.
    void runPasses(int passes) {
        for (int pass = 0; pass < passes; ++pass) {
            m_now += 16;
            m_clock->setCounter(m_now);
            m_clock->setTickCount(uint32_t(m_now));
            ASSERT_TRUE(m_device->run());
            XSync(m_display, False);
        }
    }

    SGeometry windowGeometry() const {
        SGeometry geometry;
        XWindowAttributes attributes;
        Window child = 0;
        if (XGetWindowAttributes(m_display, m_xWindow, &attributes)) {
            geometry.width = attributes.width;
            geometry.height = attributes.height;
            XTranslateCoordinates(m_display, m_xWindow, DefaultRootWindow(m_display), 0, 0, &geometry.x,
                                  &geometry.y, &child);
        }
        return geometry;
    }

    // The screen as the X server shows it, one 0xRRGGBB word per pixel, rows top-down.
    std::vector<uint32_t> readScreen() const {
        std::vector<uint32_t> pixels;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, kScreenWidth, kScreenHeight,
                                  AllPlanes, ZPixmap);
        if (!image) {
            return pixels;
        }
        pixels.resize(size_t(kScreenWidth) * kScreenHeight);
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                pixels[size_t(y) * kScreenWidth + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    // Checks that the screen shows the frame over exactly the area (background inside, the marker
    // in its lower right corner) and something else around it.
    void expectFrameOver(const SGeometry& area, const char* name) const {
        const std::vector<uint32_t> screen = readScreen();
        ASSERT_EQ(screen.size(), size_t(kScreenWidth) * kScreenHeight) << name;
        const uint32_t background = m_drawer->background & 0xFFFFFFu;
        const uint32_t marker = m_drawer->marker & 0xFFFFFFu;
        int wrongInside = 0;
        int frameOutside = 0;
        std::string first;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const uint32_t pixel = screen[size_t(y) * kScreenWidth + size_t(x)];
                const bool inside =
                    x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
                const bool inMarker =
                    inside && x >= area.x + area.width - kMarker && y >= area.y + area.height - kMarker;
                if (inside && pixel != (inMarker ? marker : background)) {
                    if (wrongInside++ == 0) {
                        first = std::to_string(x) + "," + std::to_string(y);
                    }
                }
                if (!inside && (pixel == background || pixel == marker)) {
                    ++frameOutside;
                }
            }
        }
        EXPECT_EQ(wrongInside, 0) << name << ": pixels of the area not showing the frame, the first at "
                                  << first;
        EXPECT_EQ(frameOutside, 0) << name << ": pixels of the frame outside the area";
    }

    // Whether the window asks the window manager for its title bar and frame: SDL's flag, and
    // the Motif hints SDL writes on the X window (no hints ask for the frame).
    bool asksForDecorations(const char* name) const {
        const bool sdlBordered = (SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_BORDERLESS) == 0;
        const Atom hintsAtom = XInternAtom(m_display, "_MOTIF_WM_HINTS", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        bool xDecorated = true;
        if (XGetWindowProperty(m_display, m_xWindow, hintsAtom, 0, 5, False, AnyPropertyType, &type, &format,
                               &count, &left, &data) == Success &&
            data != nullptr) {
            // flags, functions, decorations, input mode, status; bit 1 of the flags: decorations given.
            const unsigned long* hints = reinterpret_cast<const unsigned long*>(data);
            xDecorated = count < 3 || (hints[0] & 2ul) == 0 || hints[2] != 0;
        }
        if (data != nullptr) {
            XFree(data);
        }
        EXPECT_EQ(sdlBordered, xDecorated) << name << ": SDL and the X server disagree on the frame";
        return sdlBordered && xDecorated;
    }

    // Checks the window, the driver's frame and the screen for a mode.
    void expectMode(bool fullscreen, const SGeometry& area, const char* name) {
        EXPECT_EQ(m_device->isFullscreen(), fullscreen) << name;
        EXPECT_EQ(asksForDecorations(name), !fullscreen) << name << ": a window has its title bar and frame";
        EXPECT_EQ(describe(windowGeometry()), describe(area)) << name << ": the X window";
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(sdlWindow(), &width, &height);
        EXPECT_EQ(width, area.width) << name << ": the width SDL knows";
        EXPECT_EQ(height, area.height) << name << ": the height SDL knows";
        const core::CSize& frame = m_device->getDriver()->getScreenSize();
        EXPECT_EQ(frame.width, area.width) << name << ": the frame's width";
        EXPECT_EQ(frame.height, area.height) << name << ": the frame's height";
        expectFrameOver(area, name);
    }

    static test::CVirtualXServer* s_server;
    test::CTempFolder m_folder;
    std::vector<std::unique_ptr<test::CScopedVariable>> m_variables;
    host::CFakeSleep m_sleeps;
    host::IHostSleep* m_previousSleep = nullptr;
    CDriverRegistry m_drivers;
    host::CFakeClock* m_clock = nullptr;
    CDeviceWin32* m_device = nullptr;
    CFrameDrawer* m_drawer = nullptr;
    int64_t m_now = 0;
    Display* m_display = nullptr;
    Window m_xWindow = 0;
};

test::CVirtualXServer* X11FullscreenWindow::s_server = nullptr;

// As the game starts: an 800 x 600 window first, then fullscreen at the desktop size, a 1024 x
// 768 window when the options switch it off, and fullscreen again when they switch it on.
TEST_F(X11FullscreenWindow, FullscreenCoversTheScreenAndAWindowTakesItsOwnSizeBothWays) {
    const SGeometry screen{0, 0, kScreenWidth, kScreenHeight};
    const SGeometry window{(kScreenWidth - 1024) / 2, 0, 1024, 768};
    struct Step {
        const char* name;
        bool fullscreen;
        core::CSize size;
        SGeometry area;
        uint32_t background;
    };
    const Step steps[] = {
        {"the first window", false, core::CSize(800, 600),
         SGeometry{(kScreenWidth - 800) / 2, (kScreenHeight - 600) / 2, 800, 600}, 0xFF204060u},
        {"fullscreen", true, core::CSize(800, 600), screen, 0xFF306020u},
        {"a window again", false, core::CSize(1024, 768), window, 0xFF602030u},
        {"fullscreen again", true, core::CSize(1024, 768), screen, 0xFF203060u},
    };
    for (const Step& step : steps) {
        m_drawer->background = step.background;
        ASSERT_TRUE(applyMode(step.fullscreen, step.size)) << step.name << ": ";
        runPasses(40);
        expectMode(step.fullscreen, step.area, step.name);
    }
}

// The cursor control reads the pointer where the hand put it, whether the server moved it as a
// mouse does or another program warped it (then SDL's global pointer state keeps the place of the
// last button), and a new cursor image leaves it there; in fullscreen and in a window. The test
// switch brings the old reading and nudge back: a warped pointer is then read at the last
// button's place and thrown back there, and is read there still after that throw.
TEST_F(X11FullscreenWindow, ThePointerStaysWhereTheHandPutItWhenTheCursorImageChanges) {
    test::CXTestInput hand;
    ASSERT_TRUE(hand.open()) << "the X server has no test extension";
    core::CRefHolder<video::CSoftwareImage> image(new video::CSoftwareImage(
        content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, core::CSize(16, 16)));
    image->fill(video::CColor(0xFFFF8000u));
    const test::SScreenPoint clicked{400, 300};
    const test::SScreenPoint rest{600, 450};
    struct Case {
        const char* name;
        bool fullscreen;
        test::EPointerMotion motion;
        bool oldWarp;
        test::SScreenPoint read;
        test::SScreenPoint after;
    };
    const Case cases[] = {
        {"fullscreen, moved as a mouse does", true, test::EPointerMotion::Device, false, rest, rest},
        {"fullscreen, warped", true, test::EPointerMotion::Warp, false, rest, rest},
        {"a window, moved as a mouse does", false, test::EPointerMotion::Device, false, rest, rest},
        {"a window, warped", false, test::EPointerMotion::Warp, false, rest, rest},
        {"a window, warped, the old warp", false, test::EPointerMotion::Warp, true, clicked, clicked},
    };
    for (const Case& c : cases) {
        test::CScopedVariable oldWarp("TOV_TEST_OLD_CURSOR_WARP", c.oldWarp ? "1" : nullptr);
        ASSERT_TRUE(applyMode(c.fullscreen, core::CSize(1024, 768))) << c.name;
        runPasses(20);
        hand.setMotion(c.motion);
        hand.moveTo(clicked);
        runPasses(2);
        hand.buttonDown();
        runPasses(1);
        hand.buttonUp();
        runPasses(2);
        hand.moveTo(rest);
        runPasses(2);
        const SGeometry client = windowGeometry();
        os::CCursorControl* cursor = m_device->getCursor();
        ASSERT_NE(cursor, nullptr) << c.name;
        EXPECT_EQ(cursor->getPosition().x, c.read.x - client.x) << c.name << ": the position read";
        EXPECT_EQ(cursor->getPosition().y, c.read.y - client.y) << c.name << ": the position read";
        cursor->setCursorImage(image.get(), 2, 2);
        XSync(m_display, False);
        runPasses(2);
        const test::SScreenPoint after = hand.pointer();
        EXPECT_EQ(after.x, c.after.x) << c.name << ": the pointer afterwards";
        EXPECT_EQ(after.y, c.after.y) << c.name << ": the pointer afterwards";
        // The same after the cursor control's own move: the old read stays at the button's place.
        hand.moveTo(rest);
        runPasses(2);
        EXPECT_EQ(cursor->getPosition().x, c.read.x - client.x) << c.name << ": the position read again";
        EXPECT_EQ(cursor->getPosition().y, c.read.y - client.y) << c.name << ": the position read again";
        cursor->setCursorImage(nullptr, 0, 0);
    }
}

// The test's hand types into a window of SDL's own every character a layout gives, and those no
// key of the server's layout gives (lent a spare key for the stroke): SDL reads them all as text.
// Text that is not whole UTF-8 types nothing.
TEST_F(X11FullscreenWindow, TheHandTypesEveryCharacterAsText) {
    test::CXTestInput hand;
    ASSERT_TRUE(hand.open()) << "the X server has no test extension";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("typing", 100, 100, 320, 200, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_StartTextInput();
    std::string typed;
    const auto read = [&typed] {
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_TEXTINPUT) {
                typed += event.text.text;
            }
        }
    };
    hand.moveTo(test::SScreenPoint{200, 150});
    read();
    const std::string text = "aB1 %\xc3\xb6\xc3\x9f\xd0\x96\xe2\x82\xac\xf0\x9f\x98\x80z";
    EXPECT_TRUE(hand.typeText(text, read));
    read();
    EXPECT_EQ(typed, text);
    // A cut sequence is no text: nothing of it is typed.
    EXPECT_FALSE(hand.typeText("x\xc3", read));
    read();
    EXPECT_EQ(typed, text);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
} // namespace tov
