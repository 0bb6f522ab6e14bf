/*
 * Runs a Direct3D 9 driver on the host's Direct3D modules, so that tests can draw with it and
 * inspect the result. CD3D9TestEnvironment registers the modules and installs the adapter profile
 * and its own sleep for as long as it lives. CD3D9TestDriver owns a driver and reaches the device
 * through its native handles; the device's core supplies the call log that record switches on
 * around a draw.
 */
#include "tests/support/D3D9DriverSetup.h"

#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/QuadBatcher.h"
#include "tests/support/DriverPictures.h"

#include <algorithm>

namespace tov {
namespace test {

host::d3d::SAdapterProfile makeD3D9TestProfile(int32_t width, int32_t height) {
    host::d3d::SAdapterProfile profile = host::d3d::getDefaultAdapterProfile();
    profile.windowWidth = uint32_t(width);
    profile.windowHeight = uint32_t(height);
    profile.rasterThreads = 2;
    return profile;
}

video::SVideoParams makeD3D9TestParams(int32_t width, int32_t height) {
    video::SVideoParams params;
    params.driverType = video::DRIVER_DIRECT3D9;
    params.windowSize = core::CSize(width, height);
    params.colorBits = 32;
    params.depthBits = 0;
    return params;
}

// The whole line has to match, not a part of it.
bool containsLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

CD3D9TestEnvironment::CD3D9TestEnvironment(const host::d3d::SAdapterProfile& profile) {
    // Taken already when an earlier test registered it: that one serves as well.
    host::d3d::registerDirect3DModules(host::getModuleRegistry());
    host::d3d::setHostDirect3DSetup(profile, nullptr);
    m_previousSleep = host::setSleep(&m_sleep);
}

CD3D9TestEnvironment::~CD3D9TestEnvironment() {
    // The sleep goes back to the one found at construction, but the profile goes back to the
    // default, whatever was set before.
    host::setSleep(m_previousSleep);
    host::d3d::setHostDirect3DSetup(host::d3d::getDefaultAdapterProfile(), nullptr);
}

CD3D9TestDriver::CD3D9TestDriver(const video::SVideoParams& params) {
    m_driver = static_cast<video::CD3D9Driver*>(video::createD3D9Driver(params, nullptr));
}

CD3D9TestDriver::~CD3D9TestDriver() {
    releaseContent(m_driver);
}

host::d3d::IDirect3DDevice9* CD3D9TestDriver::device() const {
    // The device pointer is the fourth native handle; without a driver the answer is null.
    return m_driver ? reinterpret_cast<host::d3d::IDirect3DDevice9*>(m_driver->getNativeHandles().words[3])
                    : nullptr;
}

host::d3d::CDeviceCore& CD3D9TestDriver::core() const {
    // Needs a driver that was created, since a null device is not checked for here.
    return *device()->getHostCore();
}

std::vector<uint32_t> CD3D9TestDriver::screenshot() const {
    return screenshotPixels(m_driver);
}

void CD3D9TestDriver::addQuad(const video::CMaterial& material, const core::CRect<float>& rect,
                              uint32_t color, const core::CRect<float>& uv) const {
    // The corners go around the rectangle from (x1, y1) by way of (x2, y1), and the uv corners
    // follow in the same order, so the two lists must change together.
    m_driver->getQuadBatcher()->addQuadPoints(
        &material, core::CVector2d(rect.x1, rect.y1), core::CVector2d(rect.x2, rect.y1),
        core::CVector2d(rect.x2, rect.y2), core::CVector2d(rect.x1, rect.y2), core::CVector2d(uv.x1, uv.y1),
        core::CVector2d(uv.x2, uv.y1), core::CVector2d(uv.x2, uv.y2), core::CVector2d(uv.x1, uv.y2), 0.0f,
        video::CColor(color));
}

void CD3D9TestDriver::drawBatch(const video::CMaterial& material) const {
    video::IQuadBatcher* batcher = m_driver->getQuadBatcher();
    batcher->begin();
    addQuad(material, core::CRect<float>(0, 0, 8, 8));
    batcher->end();
}

std::vector<std::string> CD3D9TestDriver::record(const std::function<void()>& draw) const {
    host::d3d::CCallLog& log = core().getCallLog();
    // Lines from an earlier recording would otherwise come first in the result.
    log.clear();
    log.setEnabled(true);
    draw();
    log.setEnabled(false);
    return log.getLines();
}

} // namespace test
} // namespace tov
