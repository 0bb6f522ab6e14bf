// The device on SDL's window system with its dummy video driver, in a process of its own: SDL's
// video and the window system built on it are process-wide.
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DeviceWin32.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/host/HostSdlWindowSystem.h"
#include "engine/platform/host/HostSleep.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SdlEventSupport.h"
#include "tests/support/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tov {
namespace {

using namespace host::d3d;

// Writes each event's type id, the key code of key events and the position of pointer events.
class CEventRecord : public IEventHandler {
public:
    CEventRecord() { setEventCategoryMask(0xFFFFFFFFu); }

    bool handleEvent(CEvent* event) override {
        std::string entry = std::to_string(event->getTypeId());
        if (CEventKey* key = castTo<CEventKey>(event)) {
            entry += " key " + std::to_string(key->getKeyCode()) + " char " + std::to_string(key->getChar());
            keys.push_back(entry + " mods " + std::to_string(key->isShiftDown()) +
                           std::to_string(key->isControlDown()) + std::to_string(key->isAltDown()));
        } else if (CEventMouse* mouse = castTo<CEventMouse>(event)) {
            entry += " at " + std::to_string(mouse->getX()) + " " + std::to_string(mouse->getY());
        }
        if (entry != "19" && entry != "20") {
            seen.push_back(entry);
        }
        return false;
    }

    bool saw(const std::string& entry) const {
        return std::find(seen.begin(), seen.end(), entry) != seen.end();
    }

    std::vector<std::string> seen;
    // The key events alone, with their modifiers (shift, control, alt).
    std::vector<std::string> keys;

protected:
    ~CEventRecord() override = default;
};

// The colour at (x, y) of the SDL window's surface as 0xAARRGGBB; 0 when there is none.
uint32_t surfacePixel(SDL_Window* window, int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) {
        return 0;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) {
        return 0;
    }
    const uint32_t pixel = static_cast<const uint32_t*>(argb->pixels)[y * (argb->pitch / 4) + x];
    SDL_FreeSurface(argb);
    return pixel | 0xFF000000u;
}

class SdlDevice : public testing::Test {
protected:
    SdlDevice()
        : videoDriver("SDL_VIDEODRIVER", "dummy"), dataHome("XDG_DATA_HOME", folder.file("data")),
          commonDataHome("TOV_COMMON_DATA_HOME", folder.file("common")),
          runtimeDir("XDG_RUNTIME_DIR", folder.file("runtime")), previousSleep(host::setSleep(&sleeps)) {}
    ~SdlDevice() override { host::setSleep(previousSleep); }

    void TearDown() override {
        if (device) {
            device->removeEventReceiver(record);
        }
        releaseContent(record);
        releaseContent(device);
    }

    // A device with a receiver that records every event, and its window made for the Direct3D 9
    // driver type (whose registered creator decides what draws); false when it did not open.
    bool openDevice() {
        SDeviceHost host;
        host.drivers = &drivers;
        device = new CDeviceWin32(SDeviceParams(), std::move(host));
        record = new CEventRecord();
        device->addEventReceiver(record, 0);
        video::SVideoParams params;
        params.driverType = video::DRIVER_DIRECT3D9;
        params.windowSize = core::CSize(320, 200);
        return device->initVideo(params);
    }

    // Runs passes until the record holds entry or the pump ends; false when it never came.
    bool runUntil(CDevice& device, const CEventRecord& record, const std::string& entry) {
        for (int pass = 0; pass < 100; ++pass) {
            if (record.saw(entry)) {
                return true;
            }
            if (!device.run()) {
                return record.saw(entry);
            }
        }
        return record.saw(entry);
    }

    test::CTempFolder folder;
    test::CScopedVariable videoDriver;
    test::CScopedVariable dataHome;
    test::CScopedVariable commonDataHome;
    test::CScopedVariable runtimeDir;
    host::CFakeSleep sleeps;
    host::IHostSleep* previousSleep;
    CDriverRegistry drivers;
    CDeviceWin32* device = nullptr;
    CEventRecord* record = nullptr;
};

TEST_F(SdlDevice, TheWindowOpensEventsFlowAndTheDeviceCloses) {
    // The Direct3D 9 back-end's part: a device of the stand-in on the window, cleared red and
    // presented, shows in the SDL window.
    uint32_t seenWindow = 0;
    TResult presented = D3DERR_INVALIDCALL;
    drivers.registerVideoDriver(
        video::DRIVER_DIRECT3D9, [&](const video::SVideoParams& params, io::IVirtualFileSystem* files) {
            seenWindow = params.windowHandle;
            IDirect3D9* d3d = direct3DCreate9(D3D_SDK_VERSION_9);
            SPresentParameters present;
            present.backBufferWidth = 64;
            present.backBufferHeight = 40;
            present.backBufferFormat = D3DFMT_X8R8G8B8;
            present.backBufferCount = 1;
            present.windowed = true;
            present.swapEffect = D3DSWAPEFFECT_DISCARD;
            present.deviceWindow = params.windowHandle;
            IDirect3DDevice9* device = nullptr;
            if (d3d && d3d->createDevice(0, D3DDEVTYPE_HAL, params.windowHandle,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device) == D3D_OK) {
                device->clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
                presented = device->present(nullptr, nullptr, 0, nullptr);
                device->release();
            }
            if (d3d) {
                d3d->release();
            }
            return video::createNullDriver(params, files);
        });
    ASSERT_TRUE(openDevice());
    const host::HostWindow window = device->getWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(seenWindow, window);
    const host::CSdlWindowSystem* sdl = dynamic_cast<const host::CSdlWindowSystem*>(&host::getWindowSystem());
    ASSERT_NE(sdl, nullptr);
    SDL_Window* sdlWindow = sdl->getSdlWindow(window);
    ASSERT_NE(sdlWindow, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow), "TOV Title");
    EXPECT_EQ(presented, D3D_OK);
    EXPECT_EQ(surfacePixel(sdlWindow, 160, 100), 0xFFFF0000u);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());

    // The image presenter stretches a picture over the client area.
    video::CSoftwareImage* image = new video::CSoftwareImage(content::CCreationParams(),
                                                             video::COLOR_FORMAT_A8R8G8B8, core::CSize(2, 1));
    image->setPixel(0, 0, video::CColor(0xFF0000FFu));
    image->setPixel(1, 0, video::CColor(0xFF00FF00u));
    EXPECT_TRUE(device->presentImage(image));
    EXPECT_EQ(surfacePixel(sdlWindow, 10, 100), 0xFF0000FFu);
    EXPECT_EQ(surfacePixel(sdlWindow, 310, 100), 0xFF00FF00u);
    const core::CRect<int32_t> right(1, 0, 2, 1);
    EXPECT_TRUE(device->presentImage(image, 0, &right));
    EXPECT_EQ(surfacePixel(sdlWindow, 10, 100), 0xFF00FF00u);
    image->release();

    // SDL's input arrives as events.
    SDL_Event press = test::makeSdlKeyEvent(sdlWindow, true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(SDL_PushEvent(&press), 1) << SDL_GetError();
    EXPECT_TRUE(runUntil(*device, *record, "37 key 27 char 27"));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(sdlWindow);
    motion.motion.x = 30;
    motion.motion.y = 40;
    ASSERT_EQ(SDL_PushEvent(&motion), 1) << SDL_GetError();
    EXPECT_TRUE(runUntil(*device, *record, "26 at 30 40"));

    // The close box asks the receivers; none keeps the window, so the device closes.
    SDL_Event close = test::makeSdlWindowEvent(sdlWindow, SDL_WINDOWEVENT_CLOSE);
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    test::CLogCapture capture;
    EXPECT_TRUE(runUntil(*device, *record, "25"));
    EXPECT_FALSE(device->run());
    const std::vector<std::string> lines = capture.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "INF: SC_CLOSE command received"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "INF: WM_DESTROY command received"), lines.end());
    EXPECT_TRUE(record->saw("24"));
    EXPECT_EQ(sdl->getSdlWindow(window), nullptr);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

// Typed text through SDL's events: each press keeps what it typed even when one batch holds
// several presses of a key, AltGr types text, and a key-up tells the modifiers of its own time.
TEST_F(SdlDevice, KeysPushedInOneBatchCarryTheirOwnTextAndModifiers) {
    drivers.registerVideoDriver(video::DRIVER_DIRECT3D9, video::createNullDriver);
    ASSERT_TRUE(openDevice());
    const host::CSdlWindowSystem* sdl = dynamic_cast<const host::CSdlWindowSystem*>(&host::getWindowSystem());
    ASSERT_NE(sdl, nullptr);
    SDL_Window* window = sdl->getSdlWindow(device->getWindow());
    ASSERT_NE(window, nullptr);

    const SDL_Event events[] = {
        test::makeSdlKeyEvent(window, true, SDLK_a, SDL_SCANCODE_A),
        test::makeSdlTextEvent(window, "a"),
        test::makeSdlKeyEvent(window, false, SDLK_a, SDL_SCANCODE_A),
        test::makeSdlKeyEvent(window, true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT),
        test::makeSdlKeyEvent(window, true, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT),
        test::makeSdlTextEvent(window, "A"),
        // Shift goes up before the key.
        test::makeSdlKeyEvent(window, false, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT),
        test::makeSdlKeyEvent(window, false, SDLK_a, SDL_SCANCODE_A),
        // AltGr+q types "@" and AltGr+e the euro sign on a German keyboard.
        test::makeSdlKeyEvent(window, true, SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT),
        test::makeSdlKeyEvent(window, true, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT),
        test::makeSdlTextEvent(window, "@"),
        test::makeSdlKeyEvent(window, false, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT),
        test::makeSdlKeyEvent(window, true, SDLK_e, SDL_SCANCODE_E, KMOD_RALT),
        test::makeSdlTextEvent(window, "\xe2\x82\xac"),
        test::makeSdlKeyEvent(window, false, SDLK_e, SDL_SCANCODE_E, KMOD_RALT),
        test::makeSdlKeyEvent(window, false, SDLK_RALT, SDL_SCANCODE_RALT),
        test::makeSdlKeyEvent(window, true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE),
    };
    for (const SDL_Event& event : events) {
        SDL_Event copy = event;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
    }
    EXPECT_TRUE(runUntil(*device, *record, "37 key 27 char 27"));
    const std::vector<std::string> expected = {
        "37 key 65 char 97 mods 000",   "38 key 65 char 97 mods 000", "37 key 16 char 0 mods 100",
        "37 key 65 char 65 mods 100",   "38 key 16 char 0 mods 000",  "38 key 65 char 65 mods 000",
        "37 key 81 char 64 mods 001",   "38 key 81 char 64 mods 001", "37 key 69 char 8364 mods 001",
        "38 key 69 char 8364 mods 001", "37 key 27 char 27 mods 000",
    };
    EXPECT_EQ(record->keys, expected);
}

} // namespace
} // namespace tov
