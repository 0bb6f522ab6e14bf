#pragma once

#include "engine/core/MathTypes.h"
#include "engine/video/VideoParams.h"

#include <cstdint>

namespace tov {
namespace test {

// Video parameters of driver type 3 (OpenGL) for a window of size with colorBits colour; on the
// test hosts the driver draws into an offscreen surface of that size.
video::SVideoParams makeGLTestParams(uint32_t colorBits = 32,
                                     const core::CSize& size = core::CSize(800, 600));

} // namespace test
} // namespace tov
