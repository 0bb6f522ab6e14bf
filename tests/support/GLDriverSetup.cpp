/*
 * Builds video parameters for the OpenGL driver from a window size and colour depth, leaving the
 * other fields at their defaults.
 */
#include "tests/support/GLDriverSetup.h"

#include "engine/video/VideoTypes.h"

namespace tov {
namespace test {

video::SVideoParams makeGLTestParams(uint32_t colorBits, const core::CSize& size) {
    video::SVideoParams params;
    params.driverType = video::DRIVER_OPENGL;
    params.windowSize = size;
    params.colorBits = colorBits;
    return params;
}

} // namespace test
} // namespace tov
