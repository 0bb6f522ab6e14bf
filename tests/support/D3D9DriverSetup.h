/*
 * Gives the shared Direct3D test helpers their Direct3D 9 names: the functions pass the size on,
 * and the aliases bind the driver template to this version's driver class, device interface,
 * creator function and driver type.
 */
#pragma once

#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/backends/D3D9Driver.h"
#include "tests/support/D3DDriverSetup.h"

namespace tov {
namespace test {

// The Direct3D 9 forms of the Direct3D driver test helpers.
inline host::d3d::SAdapterProfile makeD3D9TestProfile(int32_t width, int32_t height) {
    return makeD3DTestProfile(width, height);
}
inline video::SVideoParams makeD3D9TestParams(int32_t width, int32_t height) {
    return makeD3DTestParams(video::DRIVER_DIRECT3D9, width, height);
}
using CD3D9TestEnvironment = CD3DTestEnvironment;
using CD3D9TestDriver = CD3DTestDriver<video::CD3D9Driver, host::d3d::IDirect3DDevice9,
                                       &video::createD3D9Driver, video::DRIVER_DIRECT3D9>;

} // namespace test
} // namespace tov
