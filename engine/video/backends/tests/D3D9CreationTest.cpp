/*
 * Creates the Direct3D 9 driver against a simulated adapter and checks what comes out: the log
 * lines, the chosen formats, the anti-aliasing level, the vendor text and the feature flags. A
 * test shapes an adapter profile, installs it with an environment object, opens a log capture and
 * then constructs the driver, in that order, because the driver reads the adapter and logs while
 * it is being created. Tests that need the exact device settings read the present parameters
 * through the driver wrapper's core. The module registry is shared by the whole process, so a test
 * that takes d3d9.dll out of it puts the modules back before its checks can end it early. The last
 * test goes through a device and its driver registry instead of constructing the driver directly.
 */
#include "engine/platform/DeviceWin32.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/backends/D3D9Driver.h"
#include "tests/support/D3D9DriverSetup.h"
#include "tests/support/DeviceSupport.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::host::d3d;
using tov::test::CD3D9TestDriver;
using tov::test::CD3D9TestEnvironment;
using tov::test::CLogCapture;
using tov::test::containsLine;
using tov::test::makeD3D9TestParams;
using tov::test::makeD3D9TestProfile;

TEST(D3D9Creation, LogsBothRendererNamesAndTheAdapter) {
    SAdapterProfile profile = makeD3D9TestProfile(64, 64);
    // Each version part packs two 16-bit numbers, the larger half first. 6 and 14 in the high part
    // with 10 and 9055 in the low part must come out as 6.14.10.9055 in the adapter line.
    profile.identifier.driverVersionHighPart = (6u << 16) | 14u;
    profile.identifier.driverVersionLowPart = (10u << 16) | 9055u;
    CD3D9TestEnvironment environment(profile);
    // The capture has to exist before the driver, since the lines checked below are written during
    // construction.
    CLogCapture capture;
    CD3D9TestDriver driver;
    const std::vector<std::string> lines = capture.lines();
    ASSERT_TRUE(driver.get());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "INF: Using renderer: Null Device");
    EXPECT_EQ(lines[1], "INF: Using renderer: Direct3D 9.0");
    EXPECT_EQ(lines[2], "INF: TOV software rasteriser tovraster 6.14.10.9055");
    EXPECT_EQ(tov::test::utf8(driver->getName()), "Direct3D 9.0");
    // The literal pins the numeric value of the driver type, so renumbering the enumeration fails
    // here even though code that uses the name would still compile.
    EXPECT_EQ(driver->getDriverType(), 2u);
    EXPECT_STREQ(driver->getVendorText(), "NVIDIA Corporation");
    EXPECT_EQ(driver->getMaxPrimitiveCount(), profile.caps.maxPrimitiveCount);
    EXPECT_EQ(driver->getBackBufferFormat(), uint32_t(video::COLOR_FORMAT_A8R8G8B8));
    // A newly created driver already counts as reset, before any frame has been drawn.
    EXPECT_TRUE(driver->wasReset());
    const video::SNativeHandles& handles = driver->getNativeHandles();
    // The first two words are compared with exact values. The other two differ from run to run, so
    // they are just required to be set.
    EXPECT_EQ(handles.words[0], 0u);
    EXPECT_EQ(handles.words[1], 1u);
    EXPECT_NE(handles.words[2], 0u);
    EXPECT_NE(handles.words[3], 0u);
}

TEST(D3D9Creation, WithoutTheLibraryTheCreatorGivesNull) {
    CD3D9TestEnvironment environment;
    host::CModuleRegistry& modules = host::getModuleRegistry();
    // The library is removed after the environment is set up and before the creator runs, so
    // loading it is the step that fails.
    modules.unregisterModule("d3d9.dll");
    CLogCapture capture;
    video::IDriver* driver = video::createD3D9Driver(makeD3D9TestParams(64, 64), nullptr);
    const std::vector<std::string> lines = capture.lines();
    // The modules go back in before the first check. An ASSERT that fails leaves the test at once,
    // and later tests in the same process would then find no d3d9.dll.
    registerDirect3DModules(modules);
    EXPECT_EQ(driver, nullptr);
    // Exactly three lines are expected: both renderer names are logged even though creation fails,
    // and the load error comes after them.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "INF: Using renderer: Null Device");
    EXPECT_EQ(lines[1], "INF: Using renderer: Direct3D 9.0");
    EXPECT_EQ(lines[2], "ERR: Error, could not load d3d9.dll.");
}

// Adapters that refuse a part of the creation, each with the line it logs and whether a driver
// is still made.
TEST(D3D9Creation, RefusedStepsLogTheirLines) {
    // The change is a plain function pointer, so a case can use only lambdas that capture nothing.
    // A null line means that no particular message is looked for.
    struct Case {
        const char* name;
        void (*change)(SAdapterProfile&);
        const char* line;
        bool created;
    };
    const Case cases[] = {
        {"no display mode", [](SAdapterProfile& p) { p.displayModeFails = true; },
         "ERR: Could not get Adapter Display mode.", false},
        {"no depth format", [](SAdapterProfile& p) { p.depthFormats = {D3DFMT_D24S8}; },
         "WRN: Device does not support required depth buffer.", false},
        {"no vertex processing",
         [](SAdapterProfile& p) {
             // With all three ways of processing vertices refused there is nothing left to fall
             // back on. The next case refuses two of them and leaves software processing, and
             // there a driver must still be made.
             p.refusedBehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING |
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING;
         },
         "ERR: Was not able to create DIRECT3D9 device.", false},
        {"software vertex processing only",
         [](SAdapterProfile& p) {
             p.refusedBehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;
         },
         nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SAdapterProfile profile = makeD3D9TestProfile(64, 64);
        c.change(profile);
        // The profile is changed before it is handed to the environment, and each case gets an
        // environment of its own. Locals are destroyed in reverse order, so the driver goes before
        // the environment it was created in.
        CD3D9TestEnvironment environment(profile);
        CLogCapture capture;
        CD3D9TestDriver driver;
        const std::vector<std::string> lines = capture.lines();
        EXPECT_EQ(driver.get() != nullptr, c.created);
        if (c.line) {
            EXPECT_TRUE(containsLine(lines, c.line));
        }
        // The created flag is tested first because building a std::string from a null line is
        // undefined, and the one null line belongs to a case that creates a driver. The search is
        // case-sensitive and matches the device failure case alone, which has to log a second line
        // with a different spelling.
        if (!c.created && std::string(c.line).find("DIRECT3D9 device") != std::string::npos) {
            EXPECT_TRUE(containsLine(lines, "ERR: Was not able to create Direct3D9 device."));
        }
    }
}

// The depth-stencil format each adapter gets, with and without a stencil request.
TEST(D3D9Creation, DepthStencilFormatFollowsTheAdapter) {
    // The unmatched list holds formats that the adapter offers but that fail the check against the
    // display format. The warning is null where no message is looked for, and the last field is
    // what the driver must report for the stencil feature.
    struct Case {
        const char* name;
        std::vector<uint32_t> depthFormats;
        std::vector<uint32_t> unmatched;
        bool stencil;
        uint32_t expected;
        const char* warning;
        bool stencilFeature;
    };
    // With a stencil asked for, D24S8 wins over the deeper D32; without one, D32 wins. When D24S8
    // fails the match, the choice falls to D24X8 and the stencil feature goes off. D15S1 is kept
    // although it is listed as unmatched, and D24X4S4 is taken before it even when the adapter
    // lists D15S1 first.
    const Case cases[] = {
        {"stencil on the default adapter",
         {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32},
         {},
         true,
         D3DFMT_D24S8,
         nullptr,
         true},
        {"no stencil asked",
         {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32},
         {},
         false,
         D3DFMT_D32,
         nullptr,
         false},
        {"D24S8 fails the match",
         {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8},
         {D3DFMT_D24S8},
         true,
         D3DFMT_D24X8,
         "WRN: Depth-stencil format is not compatible with display format, disabling stencil buffer.",
         false},
        {"only D15S1", {D3DFMT_D15S1, D3DFMT_D16}, {D3DFMT_D15S1}, true, D3DFMT_D15S1, nullptr, true},
        {"D24X4S4 before D15S1", {D3DFMT_D15S1, D3DFMT_D24X4S4}, {}, true, D3DFMT_D24X4S4, nullptr, true},
        {"no stencil format",
         {D3DFMT_D16},
         {},
         true,
         D3DFMT_D16,
         "WRN: Device does not support stencilbuffer, disabling stencil buffer.",
         false},
        {"only D16 without stencil", {D3DFMT_D16}, {}, false, D3DFMT_D16, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SAdapterProfile profile = makeD3D9TestProfile(64, 64);
        profile.depthFormats = c.depthFormats;
        profile.unmatchedDepthFormats = c.unmatched;
        CD3D9TestEnvironment environment(profile);
        video::SVideoParams params = makeD3D9TestParams(64, 64);
        params.stencilBuffer = c.stencil;
        CLogCapture capture;
        CD3D9TestDriver driver(params);
        const std::vector<std::string> lines = capture.lines();
        ASSERT_TRUE(driver.get());
        // The format is read from the present parameters, so the check covers what was asked of
        // the device and not just what the driver reports about itself.
        EXPECT_EQ(driver.core().getPresentParameters().autoDepthStencilFormat, c.expected);
        EXPECT_EQ(driver->hasFeature(video::FEATURE_STENCIL_BUFFER), c.stencilFeature);
        if (c.warning) {
            EXPECT_TRUE(containsLine(lines, c.warning));
        }
    }
}

TEST(D3D9Creation, AntiAliasingIsTriedFromSixteenDown) {
    struct Case {
        uint8_t asked;
        uint32_t adapterMaximum;
        uint32_t expected;
    };
    // The result is the highest level that exceeds neither the request, nor 16, nor the adapter's
    // maximum. Asking for 20 on an adapter that stops at 4 gives 4, and asking for 3 where 8 is
    // possible gives 3.
    const Case cases[] = {{20, 4, 4}, {16, 16, 16}, {3, 8, 3}, {20, 0, 0}, {0, 8, 0}};
    for (const Case& c : cases) {
        // The request is a uint8_t, which a stream would print as a character, so it is converted
        // to int first.
        SCOPED_TRACE(testing::Message() << "asked " << int(c.asked) << ", adapter " << c.adapterMaximum);
        SAdapterProfile profile = makeD3D9TestProfile(64, 64);
        profile.maxMultiSample = c.adapterMaximum;
        profile.multiSampleQualityLevels = 3;
        CD3D9TestEnvironment environment(profile);
        video::SVideoParams params = makeD3D9TestParams(64, 64);
        params.antiAlias = c.asked;
        CLogCapture capture;
        CD3D9TestDriver driver(params);
        const std::vector<std::string> lines = capture.lines();
        ASSERT_TRUE(driver.get());
        const SPresentParameters& present = driver.core().getPresentParameters();
        EXPECT_EQ(present.multiSampleType, c.expected);
        // Direct3D numbers quality levels from zero, so three levels make 2 the highest valid
        // value. With multisampling off the quality has to be 0.
        EXPECT_EQ(present.multiSampleQuality, c.expected > 0 ? 2u : 0u);
        const bool warned =
            containsLine(lines, "WRN: Anti aliasing disabled because hardware/driver lacks necessary caps.");
        // The warning belongs to a request that could not be met. Asking for 20 on an adapter with
        // a maximum of 0 warns, while asking for 0 ends at the same level without a warning.
        EXPECT_EQ(warned, c.asked > 0 && c.expected == 0);
    }
}

TEST(D3D9Creation, FullscreenBackBufferFormatFollowsTheColourBits) {
    struct Case {
        uint32_t colorBits;
        uint32_t format;
        uint32_t engineFormat;
    };
    // 32 bits select the 8-bit-per-channel format, and both 24 and 16 fall to R5G6B5. The display
    // format has no alpha, yet the engine reports it as A8R8G8B8, so the two columns differ for 32
    // bits.
    const Case cases[] = {{32, D3DFMT_X8R8G8B8, video::COLOR_FORMAT_A8R8G8B8},
                          {24, D3DFMT_R5G6B5, video::COLOR_FORMAT_R5G6B5},
                          {16, D3DFMT_R5G6B5, video::COLOR_FORMAT_R5G6B5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colorBits << " bits");
        CD3D9TestEnvironment environment(makeD3D9TestProfile(64, 64));
        // The size differs from the 64 by 64 of the adapter profile, so a back buffer of 320 by
        // 200 can have come only from these parameters.
        video::SVideoParams params = makeD3D9TestParams(320, 200);
        params.fullscreen = true;
        params.colorBits = c.colorBits;
        CD3D9TestDriver driver(params);
        ASSERT_TRUE(driver.get());
        const SPresentParameters& present = driver.core().getPresentParameters();
        EXPECT_FALSE(present.windowed);
        EXPECT_EQ(present.backBufferWidth, 320u);
        EXPECT_EQ(present.backBufferHeight, 200u);
        EXPECT_EQ(present.backBufferFormat, c.format);
        EXPECT_EQ(driver->getBackBufferFormat(), c.engineFormat);
    }
}

TEST(D3D9Creation, VendorTextAndAlphaToCoverage) {
    struct Case {
        uint32_t vendor;
        bool identifierFails;
        const char* text;
    };
    // An id without a known name is printed in decimal: 0x1234 is 4096 + 512 + 48 + 4 = 4660. The
    // last case also makes the identifier query fail, so it covers the path where no id can be
    // read.
    const Case cases[] = {{0x1002, false, "ATI Technologies Inc."},
                          {0x8086, false, "Intel Corporation"},
                          {0x1234, false, "Unknown VendorId: 4660"},
                          {0x10DE, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SAdapterProfile profile = makeD3D9TestProfile(64, 64);
        profile.identifier.vendorId = c.vendor;
        profile.identifierFails = c.identifierFails;
        CD3D9TestEnvironment environment(profile);
        CD3D9TestDriver driver;
        ASSERT_TRUE(driver.get());
        EXPECT_STREQ(driver->getVendorText(), c.text);
    }
}

TEST(D3D9Creation, FeaturesFollowTheCapabilities) {
    SAdapterProfile profile = makeD3D9TestProfile(64, 64);
    profile.caps.vertexShaderVersion = D3DVS_VERSION(1, 1);
    profile.caps.pixelShaderVersion = D3DPS_VERSION(1, 4);
    // One capability bit is added here and one is cleared below, leaving the profile's other bits
    // as they were. The first rules out textures of other than power-of-two size, the second rules
    // out the colour mask.
    profile.caps.textureCaps |= D3DPTEXTURECAPS_POW2;
    profile.caps.primitiveMiscCaps &= ~uint32_t(D3DPMISCCAPS_COLORWRITEENABLE);
    CD3D9TestEnvironment environment(profile);
    CD3D9TestDriver driver;
    ASSERT_TRUE(driver.get());
    // Vertex shader 1.1 and pixel shader 1.4 were set above, so the features up to those versions
    // are present and both 2.0 entries are absent.
    const std::map<uint32_t, bool> expected = {
        {video::FEATURE_RENDER_TO_TARGET, true},
        {video::FEATURE_HARDWARE_TL, true},
        {video::FEATURE_MULTITEXTURE, true},
        {video::FEATURE_BILINEAR_FILTER, true},
        {video::FEATURE_MIP_MAP, true},
        {video::FEATURE_MIP_MAP_AUTO_UPDATE, false},
        {video::FEATURE_STENCIL_BUFFER, false},
        {video::FEATURE_VERTEX_SHADER_1_1, true},
        {video::FEATURE_VERTEX_SHADER_2_0, false},
        {video::FEATURE_PIXEL_SHADER_1_4, true},
        {video::FEATURE_PIXEL_SHADER_2_0, false},
        {video::FEATURE_HIGH_LEVEL_SHADERS, true},
        {video::FEATURE_SHADING_LANGUAGE, false},
        {video::FEATURE_TEXTURE_NON_SQUARE, true},
        {video::FEATURE_TEXTURE_NON_POWER_OF_TWO, false},
        {video::FEATURE_COLOR_MASK, false},
        {26, false},
    };
    for (const auto& entry : expected) {
        EXPECT_EQ(driver->hasFeature(entry.first), entry.second) << "feature " << entry.first;
    }
    // Disallowing a feature hides it although the adapter has it. This has to follow the loop
    // above, which expects mip maps to be present.
    driver->setFeatureAllowed(video::FEATURE_MIP_MAP, false);
    EXPECT_FALSE(driver->hasFeature(video::FEATURE_MIP_MAP));
    // Without mip maps the driver keeps the mip-map texture flag off.
    driver->setTextureFlag(video::TEXTURE_CREATE_MIP_MAPS, true);
    EXPECT_FALSE(driver->getTextureFlag(video::TEXTURE_CREATE_MIP_MAPS));
}

TEST(D3D9Creation, TheDeviceCreatesItThroughItsRegistry) {
    struct Case {
        const char* name;
        bool library;
    };
    const Case cases[] = {{"with d3d9.dll", true}, {"without d3d9.dll", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CD3D9TestEnvironment environment(makeD3D9TestProfile(800, 600));
        tov::test::CDeviceTestWorld world;
        // The creator must be registered before initVideo, which looks the driver up in this
        // registry.
        video::registerD3D9Driver(world.drivers());
        tov::test::CWindowedTestDevice* device =
            new tov::test::CWindowedTestDevice(SDeviceParams(), world.makeHost());
        host::CModuleRegistry& modules = host::getModuleRegistry();
        if (!c.library) {
            modules.unregisterModule("d3d9.dll");
        }
        video::SVideoParams params = makeD3D9TestParams(800, 600);
        CLogCapture capture;
        // This is an EXPECT because an ASSERT would leave the test before the modules are
        // registered again. Success has to track the library exactly.
        EXPECT_EQ(device->initVideo(params), c.library);
        const std::vector<std::string> lines = capture.lines();
        // This runs in both cases, so it also registers modules that are still present.
        registerDirect3DModules(modules);
        if (c.library) {
            ASSERT_NE(device->getDriver(), nullptr);
            EXPECT_EQ(device->getDriver()->getDriverType(), uint32_t(video::DRIVER_DIRECT3D9));
            EXPECT_TRUE(containsLine(lines, "INF: Using renderer: Direct3D 9.0"));
        } else {
            EXPECT_EQ(device->getDriver(), nullptr);
            EXPECT_TRUE(containsLine(lines, "ERR: Error, could not load d3d9.dll."));
            // The first error comes from the creator. This second one is added on the way through
            // the device, since calling the creator directly logs three lines and this is not
            // among them.
            EXPECT_TRUE(containsLine(lines, "ERR: Could not create DIRECT3D9 Driver."));
        }
        // The device is reference counted and was made with new, so it is released by hand at the
        // end of each case.
        device->release();
    }
    // A fresh registry shows that the built-in set includes this driver without the explicit
    // registration used above. Nothing is created here, so no adapter is needed.
    CDriverRegistry registry;
    registerBuiltInDrivers(registry);
    EXPECT_TRUE(registry.findVideoDriver(video::DRIVER_DIRECT3D9));
}

} // namespace
