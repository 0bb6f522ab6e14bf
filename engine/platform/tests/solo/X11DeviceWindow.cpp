// Own program: the device's window on SDL's X11 driver, in a virtual X server of its own
// (skipped where none is installed), drawn by the Direct3D 9 driver on the stand-in.
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DeviceWin32.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/host/HostClock.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/HostSdlWindowSystem.h"
#include "engine/platform/host/HostSleep.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/video/Driver.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualXServer.h"

#include <SDL.h>
#include <gtest/gtest.h>
// After the test framework: the X11 headers define names such as None.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tov {
namespace {

// Draws a frame on every render event, as the game does.
class CFrameDrawer : public IEventHandler {
public:
    explicit CFrameDrawer(CDevice* device) : m_device(device) { setEventCategoryMask(0xFFFFFFFFu); }

    bool handleEvent(CEvent* event) override {
        if (castTo<CEventRender>(event) && m_device->getDriver()) {
            video::IDriver* driver = m_device->getDriver();
            driver->beginFrame(true, false, video::CColor(0xFF204060u));
            driver->endFrame();
            ++frames;
        }
        return false;
    }

    int frames = 0;

protected:
    ~CFrameDrawer() override = default;

private:
    CDevice* m_device;
};

TEST(X11DeviceWindow, TheWindowIsMadeOnceWithOneResizeOfTheDriver) {
    if (!test::CVirtualXServer::isInstalled()) {
        GTEST_SKIP() << "no virtual X server";
    }
    test::CVirtualXServer server;
    ASSERT_TRUE(server.start(640, 480)) << "the X server did not start";
    test::CTempFolder folder;
    test::CScopedVariable videoDriver("SDL_VIDEODRIVER", "x11");
    test::CScopedVariable dataHome("XDG_DATA_HOME", folder.file("data"));
    test::CScopedVariable commonDataHome("TOV_COMMON_DATA_HOME", folder.file("common"));
    test::CScopedVariable runtimeDir("XDG_RUNTIME_DIR", folder.file("runtime"));
    host::CFakeSleep sleeps;
    host::IHostSleep* previousSleep = host::setSleep(&sleeps);
    // As the program starts: the stand-in libraries and the real back-ends.
    host::d3d::registerDirect3DModules(host::getModuleRegistry());
    CDriverRegistry drivers;
    registerBuiltInDrivers(drivers);
    SDeviceHost host;
    host.drivers = &drivers;
    host::CFakeClock* clock = new host::CFakeClock();
    clock->setCounterFrequency(1000);
    host.clock.reset(clock);
    CDeviceWin32* device = new CDeviceWin32(SDeviceParams(), std::move(host));
    CFrameDrawer* drawer = new CFrameDrawer(device);
    device->addEventReceiver(drawer, 0);

    test::CLogCapture log;
    video::SVideoParams params;
    params.driverType = video::DRIVER_DIRECT3D9;
    params.windowSize = core::CSize(320, 200);
    params.colorBits = 32;
    ASSERT_TRUE(device->initVideo(params)) << log.take();
    const host::CSdlWindowSystem* sdl = dynamic_cast<const host::CSdlWindowSystem*>(&host::getWindowSystem());
    ASSERT_NE(sdl, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl->getSdlWindow(device->getWindow()), &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    // Frames of 16 ms on the device's clock; after each pass the X server has answered every
    // request, so its events are in before the next.
    int64_t now = 0;
    for (int pass = 0; pass < 200; ++pass) {
        now += 16;
        clock->setCounter(now);
        clock->setTickCount(uint32_t(now));
        ASSERT_TRUE(device->run()) << log.take();
        XSync(info.info.x11.display, False);
    }
    const std::vector<std::string> lines = log.lines();
    EXPECT_GT(drawer->frames, 20);
    const auto count = [&](const std::string& start) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(count("INF: Resizing window"), 1) << log.take();
    EXPECT_EQ(count("INF: Resetting D3D9 device."), 1) << log.take();

    device->removeEventReceiver(drawer);
    drawer->release();
    device->release();
    host::setSleep(previousSleep);
}

} // namespace
} // namespace tov
