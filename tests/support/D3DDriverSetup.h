#pragma once

#include "engine/core/MathTypes.h"
#include "engine/platform/host/HostSleep.h"
#include "engine/platform/host/d3d/D3DAdapterProfile.h"
#include "engine/platform/host/d3d/D3DDeviceCore.h"
#include "engine/platform/host/d3d/D3DTypes.h"
#include "engine/video/Driver.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/Material.h"
#include "engine/video/PixelMemory.h"
#include "engine/video/RenderStateServices.h"
#include "engine/video/ShaderServices.h"
#include "engine/video/VideoParams.h"
#include "tests/support/DriverPictures.h"
#include "tests/support/LogCapture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tov {
namespace test {

// The default adapter with a window of width x height (what a windowed back buffer takes when no
// presenter tells the window's size) and two raster threads.
host::d3d::SAdapterProfile makeD3DTestProfile(int32_t width, int32_t height);
// Windowed video parameters of driverType with a window of width x height and 32-bit colour.
video::SVideoParams makeD3DTestParams(uint32_t driverType, int32_t width, int32_t height);

// What a Direct3D driver test needs of the process, for its own life: "d3d9.dll" and "d3d8.dll"
// in the module registry, profile as the adapter the library entry points create from (the
// default profile again afterwards) and a sleep that returns at once and records what was asked.
class CD3DTestEnvironment {
public:
    explicit CD3DTestEnvironment(const host::d3d::SAdapterProfile& profile = makeD3DTestProfile(64, 64));
    ~CD3DTestEnvironment();
    CD3DTestEnvironment(const CD3DTestEnvironment&) = delete;
    CD3DTestEnvironment& operator=(const CD3DTestEnvironment&) = delete;

    // The milliseconds of every sleep asked for so far.
    std::vector<uint32_t> getSleeps() const { return m_sleep.getRequests(); }

private:
    host::CFakeSleep m_sleep;
    host::IHostSleep* m_previousSleep;
};

// Adds to driver's quad batcher a screen-aligned quad of material over rect (pixels) in color,
// with the texture coordinates uv.
void addD3DQuad(video::IDriver* driver, const video::CMaterial& material, const core::CRect<float>& rect,
                uint32_t color, const core::CRect<float>& uv);
// One batch of an 8 x 8 quad of material at the origin: begin, the quad, end.
void drawD3DBatch(video::IDriver* driver, const video::CMaterial& material);
// The device calls made while draw ran, as the call log writes them.
std::vector<std::string> recordD3DCalls(host::d3d::CDeviceCore& core, const std::function<void()>& draw);

// The texels of a level of texture (a texture of either Direct3D driver) as 32- or 16-bit values,
// row by row, read through its device texture; empty when it cannot be read.
template <class TTexture> std::vector<uint32_t> readTextureLevel(TTexture* texture, uint32_t level) {
    std::vector<uint32_t> texels;
    auto* d3d = texture->getD3DTexture();
    host::d3d::SSurfaceDesc desc;
    host::d3d::SLockedRect locked;
    if (!d3d || host::d3d::failed(d3d->getLevelDesc(level, &desc)) ||
        host::d3d::failed(d3d->lockRect(level, &locked, nullptr, host::d3d::D3DLOCK_READONLY))) {
        return texels;
    }
    const uint32_t bytes = host::d3d::getFormatBytes(desc.format);
    for (uint32_t y = 0; y < desc.height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
        for (uint32_t x = 0; x < desc.width; ++x) {
            texels.push_back(bytes == 4 ? video::readPixel32(row + 4 * x) : video::readPixel16(row + 2 * x));
        }
    }
    d3d->unlockRect(level);
    return texels;
}

// A shader-constants callback that records the material types and user data the driver gives it
// and sets one register of vertex constants (1, 2, 3, 4 at register 0) before each draw.
class CRecordingConstantsCallback final : public video::IShaderConstantsCallback {
public:
    void onMaterialSet(const video::CMaterial& material) override {
        materialsSet.push_back(material.materialType);
    }
    void setConstants(video::IRenderStateServices* services, int32_t userData) override {
        userDatas.push_back(userData);
        const float values[4] = {1, 2, 3, 4};
        services->setVertexConstants(values, 0, 1);
    }

    std::vector<uint32_t> materialsSet;
    std::vector<int32_t> userDatas;

private:
    ~CRecordingConstantsCallback() override = default;
};

// A driver of class TDriver made by Create (with the parameters of DriverType by default),
// released with this holder; null when creation failed. TDevice is its face's device.
template <class TDriver, class TDevice,
          video::IDriver* (*Create)(const video::SVideoParams&, io::IVirtualFileSystem*), uint32_t DriverType>
class CD3DTestDriver {
public:
    explicit CD3DTestDriver(const video::SVideoParams& params = makeD3DTestParams(DriverType, 64, 64))
        : m_driver(static_cast<TDriver*>(Create(params, nullptr))) {}
    ~CD3DTestDriver() { releaseContent(m_driver); }
    CD3DTestDriver(const CD3DTestDriver&) = delete;
    CD3DTestDriver& operator=(const CD3DTestDriver&) = delete;

    TDriver* get() const { return m_driver; }
    TDriver* operator->() const { return m_driver; }
    // The device behind the driver's native handles, and its host core (call log, faults, loss).
    TDevice* device() const {
        return m_driver ? reinterpret_cast<TDevice*>(m_driver->getNativeHandles().words[3]) : nullptr;
    }
    host::d3d::CDeviceCore& core() const { return *device()->getHostCore(); }
    std::vector<uint32_t> screenshot() const { return screenshotPixels(m_driver); }
    void addQuad(const video::CMaterial& material, const core::CRect<float>& rect,
                 uint32_t color = 0xFFFFFFFFu,
                 const core::CRect<float>& uv = core::CRect<float>(0, 0, 1, 1)) const {
        addD3DQuad(m_driver, material, rect, color, uv);
    }
    void drawBatch(const video::CMaterial& material) const { drawD3DBatch(m_driver, material); }
    std::vector<std::string> record(const std::function<void()>& draw) const {
        return recordD3DCalls(core(), draw);
    }

private:
    TDriver* m_driver = nullptr;
};

} // namespace test
} // namespace tov
