/*
 * Creates the Direct3D 8 driver over a simulated adapter and checks what comes of it: log lines,
 * present parameters and reported features. An adapter profile is adjusted first, an environment
 * is built from it, and only then is the driver created, because creation looks up the library and
 * queries the adapter. Where log lines matter, a capture is opened just before the creation and
 * copied right after it, so that it holds the lines of that step. The last test takes the longer
 * way, through the driver registry and a windowed device.
 */
#include "engine/platform/DeviceWin32.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/backends/D3D8Driver.h"
#include "tests/support/D3D8DriverSetup.h"
#include "tests/support/DeviceSupport.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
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

using tov::test::countLine;

TEST(D3D8Creation, LogsBothRendererNamesAndAnswersAsTheBaseDriver) {
    SAdapterProfile profile = makeD3DTestProfile(64, 64);
    profile.identifier.driverVersionHighPart = (5u << 16) | 1u;
    profile.identifier.driverVersionLowPart = (2u << 16) | 3u;
    // Deliberately above the limit of 16, so that the stage states read below show the limiting
    // and not just a copy of the adapter's value.
    profile.caps.maxAnisotropy = 32;
    CD3DTestEnvironment environment(profile);
    CLogCapture capture;
    CD3D8TestDriver driver;
    const std::vector<std::string> lines = capture.lines();
    ASSERT_TRUE(driver.get());
    // Fatal because the next checks index the first three lines; further lines after them are
    // accepted.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "INF: Using renderer: Null Device");
    EXPECT_EQ(lines[1], "INF: Using renderer: Direct3D 8.1");
    EXPECT_EQ(lines[2], "INF: TOV software rasteriser tovraster 5.1.2.3");
    EXPECT_EQ(tov::test::utf8(driver->getName()), "Direct3D 8.1");
    EXPECT_EQ(driver->getDriverType(), 1u);
    EXPECT_STREQ(driver->getVendorText(), "Not available on this driver.");
    EXPECT_EQ(driver->getBackBufferFormat(), uint32_t(video::COLOR_FORMAT_R5G6B5))
        << "the base driver's answer";
    EXPECT_EQ(driver->getMaxPrimitiveCount(), profile.caps.maxPrimitiveCount);
    const video::SNativeHandles& handles = driver->getNativeHandles();
    EXPECT_EQ(handles.words[1], 1u);
    // The value of this word is not known to the test, so it is only required to be set.
    EXPECT_NE(handles.words[2], 0u);
    EXPECT_EQ(handles.words[3], reinterpret_cast<uintptr_t>(driver->getDevice()));
    // Every stage's anisotropy is the adapter's, at most 16.
    for (uint32_t stage = 0; stage < 4; ++stage) {
        // Starts at 0 so that a query that writes nothing fails the comparison with 16.
        uint32_t anisotropy = 0;
        driver.device()->getTextureStageState(stage, D3DTSS_MAXANISOTROPY, &anisotropy);
        EXPECT_EQ(anisotropy, 16u) << "stage " << stage;
    }
    // Direct3D 8 has one call for both shader handles and fixed vertex formats, so the current
    // format is read through getVertexShader.
    uint32_t fvf = 0;
    driver.device()->getVertexShader(&fvf);
    EXPECT_EQ(fvf, uint32_t(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1)) << "vertex kind 0";
}

// Each row breaks one step of the creation and expects no driver plus an exact number of one log
// line. A missing depth format is logged as a warning, yet it ends the creation like the errors
// do.
TEST(D3D8Creation, RefusedStepsLogTheirLines) {
    struct Case {
        const char* name;
        // A plain function pointer is enough since the lambdas in the table capture nothing.
        void (*change)(SAdapterProfile&);
        bool unregister;
        const char* line;
        // Compared exactly, so a message logged too often fails as well; the refused device
        // creation is expected to log its error twice.
        size_t lineCount;
    };
    const Case cases[] = {
        {"no library", [](SAdapterProfile&) {}, true, "ERR: Error, could not load d3d8.dll.", 1},
        {"no display mode", [](SAdapterProfile& p) { p.displayModeFails = true; }, false,
         "ERR: Error: Could not get Adapter Display mode.", 1},
        {"no depth format", [](SAdapterProfile& p) { p.depthFormats = {D3DFMT_D24S8}; }, false,
         "WRN: Device does not support required depth buffer.", 1},
        {"no vertex processing",
         [](SAdapterProfile& p) {
             // All three kinds are refused together, since a single one left over would allow the
             // driver to fall back to it.
             p.refusedBehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING |
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING;
         },
         false, "ERR: Was not able to create Direct3D8 device.", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SAdapterProfile profile = makeD3DTestProfile(64, 64);
        // Must come before the environment is built from the profile.
        c.change(profile);
        CD3DTestEnvironment environment(profile);
        host::CModuleRegistry& modules = host::getModuleRegistry();
        // A missing library is a state of the module registry and not of the adapter, so it is
        // produced here, between building the environment and creating the driver.
        if (c.unregister) {
            modules.unregisterModule("d3d8.dll");
        }
        CLogCapture capture;
        CD3D8TestDriver driver;
        const std::vector<std::string> lines = capture.lines();
        // The registry is shared beyond this row, so the modules are put back before the next row
        // or test needs d3d8.dll. This is done after rows that removed nothing, too.
        registerDirect3DModules(modules);
        EXPECT_EQ(driver.get(), nullptr);
        EXPECT_EQ(countLine(lines, c.line), c.lineCount);
    }
}

// Multisampling is asked for only above level 1 and tried from the level (at most 16) down to 2.
TEST(D3D8Creation, MultisamplingIsTriedDownToTwo) {
    struct Case {
        uint8_t asked;
        uint32_t adapterMaximum;
        uint32_t expected;
        bool warned;
    };
    // Asked for 20 on an adapter that stops at 4, the driver starts at 16 and settles on 4 without
    // a warning. Asked for 4 on one that stops at 1, it finds 4, 3 and 2 refused, ends at 0 and
    // warns. Level 1 asks for nothing, so its 0 comes without a warning.
    const Case cases[] = {{20, 4, 4, false}, {16, 16, 16, false}, {3, 8, 3, false},
                          {2, 0, 0, true},   {4, 1, 0, true},     {1, 8, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << int(c.asked) << ", adapter " << c.adapterMaximum);
        SAdapterProfile profile = makeD3DTestProfile(64, 64);
        profile.maxMultiSample = c.adapterMaximum;
        CD3DTestEnvironment environment(profile);
        video::SVideoParams params = makeD3D8TestParams(64, 64);
        params.antiAlias = c.asked;
        CLogCapture capture;
        CD3D8TestDriver driver(params);
        const std::vector<std::string> lines = capture.lines();
        // A driver is required in the rows without usable levels too: lacking multisampling
        // disables the feature and does not fail the creation.
        ASSERT_TRUE(driver.get());
        const SPresentParameters& present = driver.core().getPresentParameters();
        EXPECT_EQ(present.multiSampleType, c.expected);
        // Comparing with the flag also catches a warning logged where none is due.
        EXPECT_EQ(
            containsLine(lines, "WRN: Anti aliasing disabled because hardware/driver lacks necessary caps."),
            c.warned);
    }
}

TEST(D3D8Creation, PresentParametersOfBothModes) {
    struct Case {
        const char* name;
        bool fullscreen;
        bool vsync;
        uint32_t colorBits;
        uint32_t format;
        uint32_t interval;
    };
    // Vertical sync maps to different intervals by mode: a windowed Direct3D 8 device takes the
    // default interval, while fullscreen can ask for one refresh or for immediate presentation.
    const Case cases[] = {
        {"windowed with vertical sync", false, true, 32, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT},
        {"fullscreen with vertical sync", true, true, 32, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_ONE},
        {"fullscreen at 16 bits", true, false, 16, D3DFMT_R5G6B5, D3DPRESENT_INTERVAL_IMMEDIATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CD3DTestEnvironment environment(makeD3DTestProfile(64, 64));
        // Differs from the 64 x 64 of the profile, so the fullscreen size checked below must stem
        // from the parameters.
        video::SVideoParams params = makeD3D8TestParams(320, 200);
        params.fullscreen = c.fullscreen;
        params.vsync = c.vsync;
        params.colorBits = c.colorBits;
        params.windowHandle = 7;
        CD3D8TestDriver driver(params);
        ASSERT_TRUE(driver.get());
        const SPresentParameters& present = driver.core().getPresentParameters();
        EXPECT_EQ(present.windowed, !c.fullscreen);
        EXPECT_EQ(present.backBufferFormat, c.format);
        EXPECT_EQ(present.presentationInterval, c.interval);
        EXPECT_EQ(present.deviceWindow, 7u) << "the window in both modes";
        // The back buffer size is checked for fullscreen only; the windowed row makes no demand on
        // it.
        if (c.fullscreen) {
            EXPECT_EQ(present.backBufferWidth, 320u);
            EXPECT_EQ(present.backBufferHeight, 200u);
        }
    }
}

TEST(D3D8Creation, FeaturesFollowTheCapabilitiesButForRenderTargetsAndHighLevelShaders) {
    SAdapterProfile profile = makeD3DTestProfile(64, 64);
    // With no simultaneous render targets reported, rendering to a target is still expected below,
    // so that answer must not depend on this capability.
    profile.caps.numSimultaneousRTs = 0;
    profile.caps.vertexShaderVersion = D3DVS_VERSION(1, 1);
    profile.caps.pixelShaderVersion = D3DPS_VERSION(1, 4);
    // Added to the capabilities already in the profile; it is what turns textures of other sizes
    // off in the table.
    profile.caps.textureCaps |= D3DPTEXTURECAPS_POW2;
    CD3DTestEnvironment environment(profile);
    CD3D8TestDriver driver;
    ASSERT_TRUE(driver.get());
    // The shader rows follow from the versions set above: vertex 1.1 and pixel 1.4 are reached,
    // 2.0 is not.
    const std::map<uint32_t, bool> expected = {
        {video::FEATURE_RENDER_TO_TARGET, true},
        {video::FEATURE_HARDWARE_TL, true},
        {video::FEATURE_MIP_MAP, true},
        {video::FEATURE_STENCIL_BUFFER, false},
        {video::FEATURE_VERTEX_SHADER_1_1, true},
        {video::FEATURE_VERTEX_SHADER_2_0, false},
        {video::FEATURE_PIXEL_SHADER_1_4, true},
        {video::FEATURE_PIXEL_SHADER_2_0, false},
        {video::FEATURE_HIGH_LEVEL_SHADERS, false},
        {video::FEATURE_TEXTURE_NON_POWER_OF_TWO, false},
        {video::FEATURE_COLOR_MASK, true},
        {26, false},
    };
    for (const auto& entry : expected) {
        EXPECT_EQ(driver->hasFeature(entry.first), entry.second) << "feature " << entry.first;
    }
    // Disallowing overrides a feature that was just reported as present, without a new driver.
    driver->setFeatureAllowed(video::FEATURE_RENDER_TO_TARGET, false);
    EXPECT_FALSE(driver->hasFeature(video::FEATURE_RENDER_TO_TARGET));
}

TEST(D3D8Creation, TheDeviceCreatesItThroughTheBuiltInDrivers) {
    CDriverRegistry registry;
    registerBuiltInDrivers(registry);
    const VideoDriverCreator creator = registry.findVideoDriver(video::DRIVER_DIRECT3D8);
    ASSERT_TRUE(creator);

    CD3DTestEnvironment environment(makeD3DTestProfile(800, 600));
    tov::test::CDeviceTestWorld world;
    // The creator found in the built-in registry is handed to the device's own registry, so
    // initVideo runs the same creation function that a lookup there would deliver.
    world.drivers().registerVideoDriver(video::DRIVER_DIRECT3D8, creator);
    tov::test::CWindowedTestDevice* device =
        new tov::test::CWindowedTestDevice(SDeviceParams(), world.makeHost());
    CLogCapture capture;
    EXPECT_TRUE(device->initVideo(makeD3D8TestParams(800, 600)));
    const std::vector<std::string> lines = capture.lines();
    ASSERT_NE(device->getDriver(), nullptr);
    EXPECT_EQ(device->getDriver()->getDriverType(), uint32_t(video::DRIVER_DIRECT3D8));
    EXPECT_TRUE(containsLine(lines, "INF: Using renderer: Direct3D 8.1"));
    // The device was made with new and is given up through its reference count, while the
    // environment and the world it uses still exist.
    device->release();
}

} // namespace
