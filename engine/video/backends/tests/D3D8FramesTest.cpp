/*
 * Runs the Direct3D 8 driver through whole frames against a test core that can fail a named call,
 * and checks what the driver returns, what it logs and whether the next frame still draws. A test
 * sets the fault first, then opens a log capture, then makes the driver call, so the captured
 * lines belong to that call alone. Lost devices, failed resets, resizes and the wait for the
 * vertical blank are covered. The environment also records the driver's sleeps, which lets waiting
 * be checked as a list of durations.
 */
#include "engine/video/DeviceTexture.h"
#include "engine/video/backends/D3D8Driver.h"
#include "engine/video/backends/D3D8Texture.h"
#include "tests/support/D3D8DriverSetup.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::host::d3d;
using tov::test::CD3D8TestDriver;
using tov::test::CD3DTestEnvironment;
using tov::test::CLogCapture;
using tov::test::containsLine;
using tov::test::makeD3D8TestParams;
using tov::test::makeD3DTestProfile;
using tov::video::CColor;

// A frame cleared to color; true when it was drawn and presented.
bool drawFrame(CD3D8TestDriver& driver, uint32_t color) {
    // When beginFrame fails, endFrame is not called, so a caller that makes BeginScene fail has to
    // end the frame itself before it draws again.
    if (!driver->beginFrame(true, true, CColor(color))) {
        return false;
    }
    return driver->endFrame();
}

bool anyLineStartsWith(const std::vector<std::string>& lines, const std::string& start) {
    // compare stops at the end of the line, so a line shorter than start is unequal rather than an
    // error. An empty start would match the first line there is.
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.compare(0, start.size(), start) == 0; });
}

class D3D8Frames : public testing::Test {
protected:
    // The order of these two members matters: the environment is constructed before the driver and
    // destroyed after it, so the driver has it for its whole life.
    CD3DTestEnvironment m_environment;
    CD3D8TestDriver m_driver;
};

TEST_F(D3D8Frames, ALostDeviceSkipsFramesUntilItIsReset) {
    ASSERT_TRUE(m_driver.get());
    core::CRefHolder<video::IDeviceTexture> target(
        m_driver->createRenderTargetTexture(core::CSize(16, 16), video::COLOR_FORMAT_UNKNOWN));
    video::CD3D8Texture* texture = static_cast<video::CD3D8Texture*>(target.get());
    ASSERT_TRUE(texture->getD3DTexture());
    ASSERT_TRUE(drawFrame(m_driver, 0xFF000000u));

    // Only Present fails here, so the false below comes from endFrame, after the scene itself was
    // drawn.
    m_driver.core().getFaults().failNext("Present", D3DERR_DEVICELOST);
    {
        CLogCapture capture;
        EXPECT_FALSE(drawFrame(m_driver, 0xFF000000u));
        EXPECT_TRUE(containsLine(capture.lines(), "WRN: DIRECT3D8 device lost."));
    }
    // The first beginFrame after this sleeps once for 100 ms and gives up; the second finds the
    // device ready for a reset, resets it and draws in the same call.
    m_driver.core().loseDevice(2);
    EXPECT_FALSE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    EXPECT_EQ(m_environment.getSleeps(), std::vector<uint32_t>{100});
    {
        CLogCapture capture;
        ASSERT_TRUE(drawFrame(m_driver, 0xFF00FF00u));
        // The whole list is compared, so a recovery that logs a warning beside the reset line
        // fails the test.
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"INF: Resetting D3D8 device."});
    }
    // The frames before the loss were black, so a green first pixel can only come from the frame
    // drawn after the reset.
    const std::vector<uint32_t> pixels = m_driver.screenshot();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[0], 0xFF00FF00u);

    // The render target came back, empty, in the back buffer's format, and draws again.
    ASSERT_TRUE(texture->getD3DTexture());
    // The wrapper pointer was taken before the loss and is still used here: the reset replaces the
    // Direct3D texture inside the object, not the object that callers hold.
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    EXPECT_TRUE(m_driver->setRenderTarget(texture, true, true, CColor(0xFF123456u)));
    // A null target switches drawing back to the back buffer before the frame ends, and the
    // texture can then be locked and read.
    EXPECT_TRUE(m_driver->setRenderTarget(nullptr, false, false, CColor(0)));
    EXPECT_TRUE(m_driver->endFrame());
    const uint8_t* texels = static_cast<const uint8_t*>(texture->lock(true));
    ASSERT_TRUE(texels);
    // Texels lie in memory with the low byte first, so the bytes 0x56, 0x34 and 0x12 join to
    // 0x123456. The fourth byte is left out of the comparison.
    EXPECT_EQ(texels[0] | (texels[1] << 8) | (texels[2] << 16), 0x123456);
    texture->unlock();
}

TEST_F(D3D8Frames, ResetFailuresLogTheirReason) {
    struct Case {
        TResult result;
        const char* line;
    };
    // Only a lost device has a line of its own; the other results share the general one.
    const Case cases[] = {
        {D3DERR_DEVICELOST, "WRN: Resetting failed due to device lost."},
        {D3DERR_INVALIDCALL, "WRN: Resetting failed."},
        {D3DERR_OUTOFVIDEOMEMORY, "WRN: Resetting failed."},
        {E_FAIL, "WRN: Resetting failed."},
    };
    ASSERT_TRUE(m_driver.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        m_driver.core().getFaults().failNext("Reset", c.result);
        CLogCapture capture;
        // A resize resets the device even when the size is the same as in the round before, so
        // each case reaches Reset and takes the fault set for it.
        m_driver->onResize(core::CSize(64, 64));
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{"INF: Resetting D3D8 device.", c.line}));
    }
    // The device lost during a reset is tested again at the next frame and then reset.
    CLogCapture capture;
    EXPECT_TRUE(drawFrame(m_driver, 0xFF000000u));
    EXPECT_TRUE(containsLine(capture.lines(), "INF: Resetting D3D8 device."));
}

TEST_F(D3D8Frames, FrameFailuresLogTheirReason) {
    struct Case {
        const char* function;
        TResult result;
        const char* line;
    };
    // The table includes two Present results besides a lost device, and both give the general
    // line.
    const Case cases[] = {
        {"Present", D3DERR_INVALIDCALL, "WRN: DIRECT3D8 present failed."},
        {"Present", D3DERR_DEVICEREMOVED, "WRN: DIRECT3D8 present failed."},
        {"EndScene", D3DERR_INVALIDCALL, "WRN: DIRECT3D8 end scene failed."},
        {"BeginScene", D3DERR_INVALIDCALL, "WRN: Direct3D8 begin scene failed."},
        {"Clear", D3DERR_INVALIDCALL, "WRN: Direct3D8 clear failed."},
    };
    ASSERT_TRUE(m_driver.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        m_driver.core().getFaults().failNext(c.function, c.result);
        CLogCapture capture;
        const bool drawn = drawFrame(m_driver, 0xFF000000u);
        // A failed Clear is only a warning: the scene still begins, and the frame is presented. A
        // failure in the other three functions makes drawFrame return false.
        EXPECT_EQ(drawn, std::string(c.function) == "Clear");
        EXPECT_TRUE(containsLine(capture.lines(), c.line));
        // A scene left open (or never begun) is ended before the next frame.
        if (std::string(c.function) == "BeginScene" || std::string(c.function) == "EndScene") {
            m_driver->endFrame();
        }
        // Each fault is used up by a single call, so this frame must succeed and the next case
        // starts from a working device.
        EXPECT_TRUE(drawFrame(m_driver, 0xFF000000u));
    }
}

TEST_F(D3D8Frames, AResizeResetsWithThePresentParametersAsTheyAre) {
    ASSERT_TRUE(m_driver.get());
    CLogCapture capture;
    m_driver->onResize(core::CSize(48, 40));
    const std::vector<std::string> lines = capture.lines();
    EXPECT_TRUE(containsLine(lines, "INF: Resetting D3D8 device."));
    // The prefix has no full stop, so it matches both the general failure line and the one for a
    // lost device.
    EXPECT_FALSE(anyLineStartsWith(lines, "WRN: Resetting failed"));
    EXPECT_EQ(m_driver->getScreenSize().width, 48);
    EXPECT_EQ(m_driver->getViewport().x2, 48) << "the viewport covered the screen and covers the new one";
    // The screen size and the viewport follow the resize to 48, while the present parameters still
    // hold the 64 they were created with.
    EXPECT_EQ(m_driver.core().getPresentParameters().backBufferWidth, 64u)
        << "the back buffer keeps its size";
    EXPECT_TRUE(drawFrame(m_driver, 0xFF0000FFu));
}

// A windowed device with vertical sync reads the raster status until the vertical blank, sleeping
// 0 ms between reads, before it presents; the other cases present at once.
TEST(D3D8VerticalSync, AWindowedDeviceWaitsForTheVerticalBlank) {
    struct Case {
        const char* name;
        bool fullscreen;
        bool vsync;
        bool readsScanLine;
        bool readFails;
        uint32_t reads;
    };
    // 400 visible lines and 50 of blank, 100 lines a read: the fourth read is in the blank.
    const Case cases[] = {
        {"windowed with vertical sync", false, true, true, false, 4},
        {"windowed without vertical sync", false, false, true, false, 0},
        {"an adapter that cannot read the scan line", false, true, false, false, 0},
        {"a failing read", false, true, true, true, 1},
        {"fullscreen with vertical sync", true, true, true, false, 0},
    };
    // Each case builds its own environment and driver, so sleeps and recorded calls start from
    // nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SAdapterProfile profile = makeD3DTestProfile(64, 64);
        profile.displayMode.height = 400;
        profile.scanLineStep = 100;
        profile.verticalBlankLines = 50;
        if (!c.readsScanLine) {
            // The capability has to be cleared before the environment is built from the profile,
            // which is where the driver's device gets it.
            profile.caps.caps &= ~uint32_t(D3DCAPS_READ_SCANLINE);
        }
        CD3DTestEnvironment environment(profile);
        video::SVideoParams params = makeD3D8TestParams(64, 64);
        params.fullscreen = c.fullscreen;
        params.vsync = c.vsync;
        CD3D8TestDriver driver(params);
        ASSERT_TRUE(driver.get());
        // The frame is begun outside the recording, so the recorded calls are those of endFrame
        // alone.
        ASSERT_TRUE(driver->beginFrame(true, true, CColor(0xFF000000u)));
        if (c.readFails) {
            // A failed read ends the wait instead of repeating it: one read, no sleep, and the
            // frame is still presented.
            driver.core().getFaults().failNext("GetRasterStatus", D3DERR_INVALIDCALL);
        }
        bool presented = false;
        const std::vector<std::string> calls = driver.record([&] { presented = driver->endFrame(); });
        EXPECT_TRUE(presented);
        EXPECT_EQ(uint32_t(std::count(calls.begin(), calls.end(), "GetRasterStatus()")), c.reads);
        // Sleeps fall between reads, so four reads give three sleeps and one read gives none. The
        // test for more than one also keeps 0 - 1 from wrapping around in unsigned arithmetic.
        const uint32_t sleeps = c.reads > 1 ? c.reads - 1 : 0;
        EXPECT_EQ(environment.getSleeps(), std::vector<uint32_t>(sleeps, 0u));
        ASSERT_FALSE(calls.empty());
        // Only the first eight characters are compared, so the arguments of the call do not
        // matter.
        EXPECT_EQ(calls.back().compare(0, 8, "Present("), 0) << "the present comes last";
    }
}

} // namespace
