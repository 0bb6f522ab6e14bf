#pragma once

#include <cstdint>
#include <vector>

namespace tov {
namespace host {

// A surface the OpenGL driver draws on: a window's or an offscreen one; 0 is none.
using HostGlDrawable = uint32_t;
// A rendering context; 0 is none.
using HostGlContext = uint32_t;
// An OpenGL function, cast by the caller to its real type.
using HostGlFunction = void (*)();

// Flags of a pixel format.
enum EGlPixelFormatFlag : uint32_t {
    GL_FORMAT_DOUBLE_BUFFER = 0x01,
    GL_FORMAT_DRAW_TO_WINDOW = 0x04,
    GL_FORMAT_SUPPORT_OPENGL = 0x20,
};

// What a pixel format is asked for or described as. colorBits names the colour sizes: 32 and 24
// are 8 bits per channel, 16 is 5-6-5, 15 is 5-5-5; red, green and blue say it instead when set.
struct SGlPixelFormat {
    uint32_t flags = 0;
    uint8_t colorBits = 0;
    uint8_t redBits = 0;
    uint8_t greenBits = 0;
    uint8_t blueBits = 0;
    uint8_t alphaBits = 0;
    uint8_t depthBits = 0;
    uint8_t stencilBits = 0;
    // Samples per pixel; 0 for none.
    uint8_t samples = 0;
};

// One configuration the system offers, as the format choice sees it.
struct SGlConfigInfo {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t alpha = 0;
    int32_t depth = 0;
    int32_t stencil = 0;
    int32_t samples = 0;
    bool window = false;
    bool pbuffer = false;
    bool opengl = false;
    // The system's visual of the configuration; 0 when it has none.
    int32_t visualId = 0;
};

// The configuration for request among configs: OpenGL ones for the surface kind (window or
// offscreen), with exactly the colour and alpha sizes and sample count asked, at least the depth
// and stencil asked, and on a window the window's visual when visualId is not 0; among those the
// one with the fewest depth, then stencil bits, the first listed on a tie. -1 when none fits.
int32_t chooseGlConfig(const std::vector<SGlConfigInfo>& configs, const SGlPixelFormat& request,
                       bool forWindow, int32_t visualId);

// The version of an OpenGL version text ("2.1.2 ...", "1.20") read as a number v: major x 100 +
// minor, minor = the first digit after the point, rounded (1.20 gives 102); 0 for null.
uint32_t parseGlVersion(const char* text);

// True when a context of version (major x 100 + minor) with the extensions (names separated by
// blanks) offers the function name: its core version is reached or one of its extensions is
// listed. A name the look-up does not know counts as not offered.
bool isGlFunctionOffered(const char* name, uint32_t version, const char* extensions);

// The window-system part of OpenGL that the driver calls: pixel formats, rendering contexts,
// the current context, function look-up, the swap interval and buffer swaps. Main thread only.
class IHostGl {
public:
    virtual ~IHostGl() = default;

    // A drawable for window (a host window id): the window's own surface when it is a desktop
    // window, else an offscreen surface of width x height. 0 when none can be had.
    virtual HostGlDrawable openDrawable(uint32_t window, int32_t width, int32_t height) = 0;
    // Gives the drawable back; its surface goes with it. False when it is no drawable.
    virtual bool closeDrawable(HostGlDrawable drawable) = 0;
    // The best format for request on the drawable, numbered from 1; 0 when none fits. A sample
    // count above 0 needs offersMultisampleChoice.
    virtual int32_t choosePixelFormat(HostGlDrawable drawable, const SGlPixelFormat& request) = 0;
    // True when formats with several samples per pixel can be chosen.
    virtual bool offersMultisampleChoice() const = 0;
    // Gives the drawable its format (once) and makes its surface; false when it fails.
    virtual bool setPixelFormat(HostGlDrawable drawable, int32_t format) = 0;
    // Stores the sizes and flags of format; false, description untouched, when there is none.
    virtual bool describePixelFormat(HostGlDrawable drawable, int32_t format,
                                     SGlPixelFormat& description) = 0;
    // True when contexts can be made with attributes (createContextWithAttributes).
    virtual bool offersContextAttributes() const = 0;
    // A context for the drawable's format; 0 when none can be made.
    virtual HostGlContext createContext(HostGlDrawable drawable) = 0;
    // The same with share (0: none) and a 0-terminated list of name and value pairs (null: none).
    virtual HostGlContext createContextWithAttributes(HostGlDrawable drawable, HostGlContext share,
                                                      const int32_t* attributes) = 0;
    // Makes context current on drawable (0 and 0: none current); false when it fails.
    virtual bool makeCurrent(HostGlDrawable drawable, HostGlContext context) = 0;
    // Deletes a context that is not current; false when it is no context.
    virtual bool deleteContext(HostGlContext context) = 0;
    // The function of the current context; null without a current context or when its version
    // and extensions do not offer it (isGlFunctionOffered).
    virtual HostGlFunction getProcAddress(const char* name) = 0;
    // True when the swap interval can be set.
    virtual bool offersSwapInterval() const = 0;
    // Swaps every interval-th vertical retrace on the current drawable (0: at once); false when refused.
    virtual bool setSwapInterval(int32_t interval) = 0;
    // Shows the back buffer of the drawable; false when it fails.
    virtual bool swapBuffers(HostGlDrawable drawable) = 0;
};

// The layer the driver uses: EGL's unless replaced (made on first use). Adds no ownership.
IHostGl& getHostGl();
// Makes layer the one getHostGl gives (null: EGL's again) and returns the one set before (null for
// EGL's). The caller keeps ownership and puts the previous one back before layer goes.
IHostGl* setHostGl(IHostGl* layer);

} // namespace host
} // namespace tov
