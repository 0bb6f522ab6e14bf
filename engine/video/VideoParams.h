#pragma once

#include "engine/core/MathTypes.h"

#include <cstdint>

namespace tov {
namespace video {

// The video part of the device's creation parameters, a plain record copied as a whole.
struct SVideoParams {
    // EDriverType; 4 and 5 (two embedded OpenGL kinds) exist in the numbering but not here.
    uint32_t driverType = 0;
    // Client size of the window; -1 in either part takes the size of an external window.
    core::CSize windowSize = core::CSize(800, 600);
    // Colour depth of the back buffer and of a fullscreen display mode.
    uint32_t colorBits = 16;
    // Depth-buffer bits; 0: no depth buffer.
    uint8_t depthBits = 16;
    bool fullscreen = false;
    // Windowed style with a sizing frame and a maximise box.
    bool resizable = false;
    bool stencilBuffer = false;
    // Wait for the vertical retrace when presenting.
    bool vsync = false;
    // Multisample count requested; drivers cap it at 16.
    uint8_t antiAlias = 0;
    // When switching to fullscreen, windowSize becomes the desktop size.
    bool desktopSizeWhenFullscreen = false;
    // Carried along; nothing reads them.
    bool furtherFlags[5] = {false, true, false, false, false};
    // The Direct3D drivers ask the runtime to keep the floating-point precision.
    bool highPrecisionFpu = false;
    // An existing window to render into; 0: the device makes its own.
    uint32_t windowHandle = 0;
};

} // namespace video
} // namespace tov
