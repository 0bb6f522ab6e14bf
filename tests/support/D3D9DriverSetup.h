#pragma once

#include "engine/core/MathTypes.h"
#include "engine/platform/host/HostSleep.h"
#include "engine/platform/host/d3d/D3DAdapterProfile.h"
#include "engine/platform/host/d3d/D3DDeviceCore.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/Material.h"
#include "engine/video/VideoParams.h"
#include "engine/video/backends/D3D9Driver.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tov {
namespace test {

// The default adapter with a window of width x height (what a windowed back buffer takes when no
// presenter tells the window's size) and two raster threads.
host::d3d::SAdapterProfile makeD3D9TestProfile(int32_t width, int32_t height);
// Windowed video parameters of driver type 2 with a window of width x height and 32-bit colour.
video::SVideoParams makeD3D9TestParams(int32_t width, int32_t height);

// True when lines hold line.
bool containsLine(const std::vector<std::string>& lines, const std::string& line);

// What a Direct3D 9 driver test needs of the process, for its own life: "d3d9.dll" in the module
// registry, profile as the adapter the library entry point creates from (the default profile
// again afterwards) and a sleep that returns at once and records what was asked.
class CD3D9TestEnvironment {
public:
    explicit CD3D9TestEnvironment(const host::d3d::SAdapterProfile& profile = makeD3D9TestProfile(64, 64));
    ~CD3D9TestEnvironment();
    CD3D9TestEnvironment(const CD3D9TestEnvironment&) = delete;
    CD3D9TestEnvironment& operator=(const CD3D9TestEnvironment&) = delete;

    // The milliseconds of every sleep asked for so far.
    std::vector<uint32_t> getSleeps() const { return m_sleep.getRequests(); }

private:
    host::CFakeSleep m_sleep;
    host::IHostSleep* m_previousSleep;
};

// A driver made by createD3D9Driver, released with this holder; null when creation failed.
class CD3D9TestDriver {
public:
    explicit CD3D9TestDriver(const video::SVideoParams& params = makeD3D9TestParams(64, 64));
    ~CD3D9TestDriver();
    CD3D9TestDriver(const CD3D9TestDriver&) = delete;
    CD3D9TestDriver& operator=(const CD3D9TestDriver&) = delete;

    video::CD3D9Driver* get() const { return m_driver; }
    video::CD3D9Driver* operator->() const { return m_driver; }
    // The device behind the driver's native handles, and its host core (call log, faults, loss).
    host::d3d::IDirect3DDevice9* device() const;
    host::d3d::CDeviceCore& core() const;
    // The screenshot's pixels as 0xAARRGGBB, row by row; empty when there is none.
    std::vector<uint32_t> screenshot() const;
    // Adds to the driver's quad batcher a screen-aligned quad of material over rect (pixels) in
    // color, with the texture coordinates uv.
    void addQuad(const video::CMaterial& material, const core::CRect<float>& rect,
                 uint32_t color = 0xFFFFFFFFu,
                 const core::CRect<float>& uv = core::CRect<float>(0, 0, 1, 1)) const;
    // One batch of an 8 x 8 quad of material at the origin: begin, the quad, end.
    void drawBatch(const video::CMaterial& material) const;
    // The device calls made while draw ran, as the call log writes them.
    std::vector<std::string> record(const std::function<void()>& draw) const;

private:
    video::CD3D9Driver* m_driver = nullptr;
};

} // namespace test
} // namespace tov
