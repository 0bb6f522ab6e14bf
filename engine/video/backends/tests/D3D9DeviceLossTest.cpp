/*
 * Drives the Direct3D 9 driver through lost devices, resets and failed presents, and checks that
 * it logs the reason and recovers. Faults are injected through the core of the driver wrapper: a
 * named call is made to fail once with a given result, or the device is declared lost for a number
 * of tests. Frames then go through drawFrame, whose result tells whether the frame was both
 * started and presented. Recovery happens in beginFrame, which skips the frame while the device is
 * lost and resets it once that is possible, whereas onResize resets at once.
 */
#include "engine/video/DeviceTexture.h"
#include "engine/video/backends/D3D9Driver.h"
#include "engine/video/backends/D3D9Texture.h"
#include "tests/support/D3D9DriverSetup.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::host::d3d;
using tov::test::CD3D9TestDriver;
using tov::test::CD3D9TestEnvironment;
using tov::test::CLogCapture;
using tov::test::containsLine;
using tov::video::CColor;

// A frame cleared to color; true when it was drawn and presented.
bool drawFrame(CD3D9TestDriver& driver, uint32_t color) {
    // A frame that did not begin must not be ended, so a refusal returns here. A false result can
    // therefore mean a skipped frame as well as a failed present.
    if (!driver->beginFrame(true, true, CColor(color))) {
        return false;
    }
    return driver->endFrame();
}

// The environment is declared before the driver, so it is constructed first and destroyed last.
// The driver needs the simulated adapter for its whole life.
class D3D9DeviceLoss : public testing::Test {
protected:
    CD3D9TestEnvironment m_environment;
    CD3D9TestDriver m_driver;
};

TEST_F(D3D9DeviceLoss, LostPresentSkipsFramesUntilTheDeviceCanBeReset) {
    ASSERT_TRUE(m_driver.get());
    core::CRefHolder<video::IDeviceTexture> target(
        m_driver->createRenderTargetTexture(core::CSize(16, 16), video::COLOR_FORMAT_UNKNOWN));
    ASSERT_TRUE(static_cast<video::CD3D9Texture*>(target.get())->getD3DTexture());
    ASSERT_TRUE(drawFrame(m_driver, 0xFF000000u));
    // Creation leaves the reset flag set, and the first complete frame clears it.
    EXPECT_FALSE(m_driver->wasReset());

    // The present reports the loss; the device then stays lost for one more cooperative test.
    m_driver.core().getFaults().failNext("Present", D3DERR_DEVICELOST);
    {
        CLogCapture capture;
        EXPECT_FALSE(drawFrame(m_driver, 0xFF000000u));
        EXPECT_TRUE(containsLine(capture.lines(), "WRN: Present failed: DIRECT3D9 device lost."));
    }
    // With a count of 2 the next beginFrame still finds the device lost and refuses the frame. The
    // one after it finds that the device can be reset.
    m_driver.core().loseDevice(2);
    EXPECT_FALSE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    // The skipped frame waits once for 100, which keeps a program that loops over a lost device
    // from spinning. The environment records the waits.
    EXPECT_EQ(m_environment.getSleeps(), std::vector<uint32_t>{100});

    {
        CLogCapture capture;
        ASSERT_TRUE(drawFrame(m_driver, 0xFF00FF00u));
        const std::vector<std::string> lines = capture.lines();
        EXPECT_TRUE(containsLine(lines, "INF: Resetting D3D9 device."));
    }
    // The list is unchanged, so the frame that recovered the device did not wait.
    EXPECT_EQ(m_environment.getSleeps(), std::vector<uint32_t>{100});
    EXPECT_FALSE(m_driver->wasReset());
    const std::vector<uint32_t> pixels = m_driver.screenshot();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[0], 0xFF00FF00u);

    // The render target came back (empty) and can be drawn into and read.
    video::CD3D9Texture* texture = static_cast<video::CD3D9Texture*>(target.get());
    // Direct3D 9 requires render targets to be released before a reset, so the driver has to drop
    // and recreate the surface behind this object. The pointer the caller holds stays valid
    // throughout.
    ASSERT_TRUE(texture->getD3DTexture());
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    EXPECT_TRUE(m_driver->setRenderTarget(texture, true, true, CColor(0xFF123456u)));
    // The screen is made the target again before the frame ends, and the texture is no longer
    // being drawn into when it is locked.
    EXPECT_TRUE(m_driver->setRenderTarget(nullptr, false, false, CColor(0)));
    EXPECT_TRUE(m_driver->endFrame());
    const uint8_t* texels = static_cast<const uint8_t*>(texture->lock(true));
    ASSERT_TRUE(texels);
    // The bytes lie in memory as blue, green, red: 0x56, 0x34 and 0x12 combine to 0x123456. The
    // fourth byte is left out of the comparison.
    EXPECT_EQ(texels[0] | (texels[1] << 8) | (texels[2] << 16), 0x123456);
    texture->unlock();
}

TEST_F(D3D9DeviceLoss, ResetWhileARenderTargetIsSetGoesBackToTheScreen) {
    ASSERT_TRUE(m_driver.get());
    core::CRefHolder<video::IDeviceTexture> target(
        m_driver->createRenderTargetTexture(core::CSize(32, 32), video::COLOR_FORMAT_A8R8G8B8));
    ASSERT_TRUE(m_driver->beginFrame(true, true, CColor(0xFF000000u)));
    ASSERT_TRUE(m_driver->setRenderTarget(target.get(), false, false, CColor(0)));
    EXPECT_EQ(m_driver->getRenderTargetSize().width, 32);
    // Ending the frame does not put the screen back as target, so the resize below meets the
    // driver with the texture still set.
    ASSERT_TRUE(m_driver->endFrame());

    CLogCapture capture;
    // The reset takes place inside this call, as the lines are read before another frame begins.
    m_driver->onResize(core::CSize(48, 40));
    const std::vector<std::string> lines = capture.lines();
    EXPECT_TRUE(containsLine(lines, "INF: Resetting D3D9 device."));
    // Finding the text at position 0 makes this a prefix test, so it catches a failed reset
    // whatever the reason given.
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("WRN: Resetting failed") == 0;
    }));
    EXPECT_TRUE(m_driver->wasReset());
    EXPECT_EQ(m_driver->getRenderTargetSize().width, 48);
    EXPECT_EQ(m_driver->getRenderTargetSize().height, 40);
    // The viewport covered the screen and covers the new one.
    EXPECT_EQ(m_driver->getViewport().x2, 48);
    EXPECT_EQ(m_driver->getViewport().y2, 40);
    EXPECT_EQ(m_driver.core().getPresentParameters().backBufferWidth, 48u);
    EXPECT_TRUE(static_cast<video::CD3D9Texture*>(target.get())->getD3DTexture());
    EXPECT_TRUE(drawFrame(m_driver, 0xFF0000FFu));
}

TEST_F(D3D9DeviceLoss, ResetFailuresLogTheirReason) {
    struct Case {
        TResult result;
        const char* line;
    };
    // A result without a message of its own gets the unknown-reason line with a number appended.
    const Case cases[] = {
        {D3DERR_OUTOFVIDEOMEMORY, "WRN: Resetting failed due to out of memory."},
        {D3DERR_DRIVERINTERNALERROR, "WRN: Resetting failed due to internal error."},
        {D3DERR_DEVICELOST, "WRN: Resetting failed due to device lost."},
        {D3DERR_INVALIDCALL, "WRN: Resetting failed due to invalid call."},
        {D3DERR_DEVICEREMOVED, "WRN: Resetting failed due to device removed."},
        {E_FAIL, "WRN: Resetting failed due to unknown reason: -2002"},
    };
    ASSERT_TRUE(m_driver.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The fault applies to the next Reset alone, so it is armed again for each case. The size
        // stays the same from case to case, and onResize must still reach Reset every time.
        m_driver.core().getFaults().failNext("Reset", c.result);
        CLogCapture capture;
        m_driver->onResize(core::CSize(64, 64));
        EXPECT_TRUE(containsLine(capture.lines(), c.line));
    }
    // The device lost during a reset is tested again at the next frame and then reset.
    CLogCapture capture;
    // The last case left the device without a successful reset. The driver has to remember that
    // and try again here, where no fault is armed and the frame must succeed.
    EXPECT_TRUE(drawFrame(m_driver, 0xFF000000u));
    EXPECT_TRUE(containsLine(capture.lines(), "INF: Resetting D3D9 device."));
}

TEST_F(D3D9DeviceLoss, PresentFailuresLogTheirReason) {
    struct Case {
        TResult result;
        const char* line;
    };
    const Case cases[] = {
        {D3DERR_INVALIDCALL, "WRN: Present failed: Invalid Call"},
        {D3DERR_DEVICEREMOVED, "WRN: Present failed: Device removed."},
        {E_FAIL, "WRN: DIRECT3D9 present failed."},
    };
    ASSERT_TRUE(m_driver.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        m_driver.core().getFaults().failNext("Present", c.result);
        CLogCapture capture;
        EXPECT_FALSE(drawFrame(m_driver, 0xFF000000u));
        EXPECT_TRUE(containsLine(capture.lines(), c.line));
        // The fault is used up by the frame before, so this one has to be presented normally. A
        // failed present must not leave the driver stuck.
        EXPECT_TRUE(drawFrame(m_driver, 0xFF000000u));
    }
}

} // namespace
