/*
 * Checks three functions of the OpenGL host layer that work on plain data, so no display or GL
 * context is needed. The first test hands hand-built lists of framebuffer configs to
 * chooseGlConfig and compares the index it returns, with -1 for no match. The second turns version
 * strings into numbers, and the third asks whether a function name is offered at such a number or
 * through an extension string. The tests share no state. Each one walks a table of cases and
 * streams the case's name or text into the failure message.
 */
#include "engine/platform/host/HostGl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::host::SGlConfigInfo;
using tov::host::SGlPixelFormat;

// Sets opengl to true without a parameter, so a case that needs a config without OpenGL must clear
// the flag afterwards. By default a config can serve both windows and pbuffers and has visual 0.
SGlConfigInfo config(int32_t red, int32_t green, int32_t blue, int32_t alpha, int32_t depth, int32_t stencil,
                     int32_t samples = 0, bool window = true, bool pbuffer = true, int32_t visual = 0) {
    SGlConfigInfo info;
    info.red = red;
    info.green = green;
    info.blue = blue;
    info.alpha = alpha;
    info.depth = depth;
    info.stencil = stencil;
    info.samples = samples;
    info.window = window;
    info.pbuffer = pbuffer;
    info.opengl = true;
    info.visualId = visual;
    return info;
}

// Gives the colour depth only as a total and leaves the per-channel fields at their defaults. A
// case that wants channel sizes sets them on the result.
SGlPixelFormat request(uint8_t colorBits, uint8_t alpha, uint8_t depth, uint8_t stencil,
                       uint8_t samples = 0) {
    SGlPixelFormat format;
    format.colorBits = colorBits;
    format.alphaBits = alpha;
    format.depthBits = depth;
    format.stencilBits = stencil;
    format.samples = samples;
    return format;
}

// As the system lists them: the deepest colour first, each with every depth and stencil.
std::vector<SGlConfigInfo> systemConfigs() {
    // The tests expect positions in this list, so a row inserted anywhere but at the end shifts
    // the expected numbers below.
    return {
        config(10, 10, 10, 2, 24, 8),                  // 0
        config(10, 10, 10, 0, 24, 0),                  // 1
        config(8, 8, 8, 8, 24, 8),                     // 2
        config(8, 8, 8, 0, 32, 0),                     // 3
        config(8, 8, 8, 0, 24, 8),                     // 4
        config(8, 8, 8, 0, 24, 0),                     // 5
        config(8, 8, 8, 0, 16, 0),                     // 6
        config(8, 8, 8, 0, 24, 0, 4),                  // 7
        config(5, 6, 5, 0, 24, 0),                     // 8
        config(5, 6, 5, 0, 16, 0, 0, false, true),     // 9: offscreen only
        config(8, 8, 8, 0, 24, 0, 0, true, false, 33), // 10: window only, visual 33
    };
}

// Colour, alpha and samples must match exactly, while depth and stencil are lower limits with the
// smallest sufficient value winning. For 32-bit colour with depth 24, rows 0 and 1 fail on colour,
// 2 on alpha and 7 on samples; 3 has a deeper depth than needed and 4 an unneeded stencil, which
// leaves 5. Row 10 has the same sizes but no pbuffer support, so it cannot serve an offscreen
// request.
TEST(HostGlConfigChoice, TakesExactColourSizesAndTheSmallestDepthAndStencilThatSuffice) {
    struct Case {
        const char* name;
        SGlPixelFormat request;
        bool forWindow;
        int32_t visual;
        int32_t expected;
    };
    const Case cases[] = {
        {"32-bit colour passes over 10-bit configs", request(32, 0, 24, 0), false, 0, 5},
        {"24-bit colour is 8 bits per channel too", request(24, 0, 16, 0), false, 0, 6},
        {"a stencil bit asks for the first with stencil", request(32, 0, 24, 1), false, 0, 4},
        {"alpha is exact", request(32, 8, 24, 1), false, 0, 2},
        {"16-bit colour is 5-6-5, offscreen the 16-bit depth fits", request(16, 0, 16, 0), false, 0, 9},
        {"on a window the offscreen-only config is out", request(16, 0, 16, 0), true, 0, 8},
        {"samples are exact", request(32, 0, 24, 0, 4), false, 0, 7},
        {"a window's visual must match", request(32, 0, 24, 0), true, 33, 10},
        {"no 5-5-5 config", request(15, 0, 16, 0), false, 0, -1},
        {"more depth than any config", request(32, 0, 48, 0), false, 0, -1},
    };
    const std::vector<SGlConfigInfo> configs = systemConfigs();
    for (const Case& c : cases) {
        EXPECT_EQ(tov::host::chooseGlConfig(configs, c.request, c.forWindow, c.visual), c.expected) << c.name;
    }
    // The sizes equal those of row 5, which the same request picks above, so the cleared flag
    // alone accounts for the -1.
    SGlConfigInfo noGl = config(8, 8, 8, 0, 24, 0);
    noGl.opengl = false;
    EXPECT_EQ(tov::host::chooseGlConfig({noGl}, request(32, 0, 24, 0), false, 0), -1)
        << "not an OpenGL config";
    // With colorBits at 0 the three channel sizes decide. Row 0 also has 10 bits per channel, but
    // its 2 alpha bits differ from the requested 0, so row 1 wins.
    SGlPixelFormat explicitSizes = request(0, 0, 0, 0);
    explicitSizes.redBits = explicitSizes.greenBits = explicitSizes.blueBits = 10;
    EXPECT_EQ(tov::host::chooseGlConfig(configs, explicitSizes, false, 0), 1) << "channel sizes given";
}

// The result is the major number times 100 plus the first minor digit: "2.1.2 NVIDIA 180.44" gives
// 2 * 100 + 1 = 201. Further minor digits are dropped, so "1.20" gives 102 and "4.50" gives 405.
// Text without a version gives 0.
TEST(HostGlVersion, ReadsTheNumberBeforeTheFirstDigitAfterThePoint) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"1.1.0", 101}, {"2.1.2 NVIDIA 180.44", 201},
        {"1.20", 102},  {"4.5 (Compatibility Profile) Mesa 22.3.6", 405},
        {"4.50", 405},  {"3.0", 300},
        {"", 0},        {"garbage", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tov::host::parseGlVersion(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(tov::host::parseGlVersion(nullptr), 0u);
}

// A name counts as offered when the version reaches the one that made it core, or when its
// extension stands in the list as a whole word. "GL_ARB_multitexture_extra" and
// "XGL_ARB_multitexture" both contain the wanted name and must still fail, which a plain substring
// search would get wrong. A suffixed name needs its own extension: version 405 alone does not
// bring glActiveTextureARB, nor does the ARB provoking vertex extension bring the EXT name.
TEST(HostGlFunctions, OnlyWhatTheVersionOrAnExtensionOffersIsFound) {
    struct Case {
        const char* name;
        uint32_t version;
        const char* extensions;
        bool offered;
    };
    const Case cases[] = {
        {"glActiveTextureARB", 405, "GL_EXT_bgra GL_ARB_multitexture", true},
        {"glActiveTextureARB", 405, "GL_EXT_bgra", false},
        {"glActiveTextureARB", 405, "GL_ARB_multitexture_extra", false},
        {"glActiveTextureARB", 405, "XGL_ARB_multitexture", false},
        {"glStencilFuncSeparate", 200, "", true},
        {"glStencilFuncSeparate", 121, "", false},
        {"glProvokingVertex", 120, "GL_ARB_provoking_vertex", true},
        {"glProvokingVertex", 302, nullptr, true},
        {"glProvokingVertexEXT", 405, "GL_ARB_provoking_vertex", false},
        {"glGenProgramsARB", 101, "GL_ARB_fragment_program", true},
        {"glBindFramebufferEXT", 405, "GL_ARB_framebuffer_object", false},
        {"glCompressedTexImage2D", 103, nullptr, true},
        {"glNoSuchFunction", 405, "GL_ARB_multitexture", false},
        {"", 405, "GL_ARB_multitexture", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tov::host::isGlFunctionOffered(c.name, c.version, c.extensions), c.offered)
            << c.name << " at " << c.version << " with " << (c.extensions ? c.extensions : "(none)");
    }
    // A null name is answered with false, like an unknown one, while a null extension list in the
    // table just means no extensions.
    EXPECT_FALSE(tov::host::isGlFunctionOffered(nullptr, 405, "GL_ARB_multitexture"));
}

} // namespace
