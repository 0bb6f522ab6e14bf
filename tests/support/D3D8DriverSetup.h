#pragma once

#include "engine/platform/host/d3d/Direct3D8.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/backends/D3D8Driver.h"
#include "tests/support/D3DDriverSetup.h"

namespace tov {
namespace test {

// The Direct3D 8 forms of the Direct3D driver test helpers.
inline video::SVideoParams makeD3D8TestParams(int32_t width, int32_t height) {
    return makeD3DTestParams(video::DRIVER_DIRECT3D8, width, height);
}
using CD3D8TestDriver = CD3DTestDriver<video::CD3D8Driver, host::d3d::IDirect3DDevice8,
                                       &video::createD3D8Driver, video::DRIVER_DIRECT3D8>;

} // namespace test
} // namespace tov
