/*
 * Prepares the process for Direct3D driver tests and drives a driver through them. The profile and
 * the video parameters take the same window size, so that back buffer and window agree. The
 * environment object swaps process-wide state for its own life, and the drawing helpers go through
 * the driver's quad batcher, whose resulting device calls can be caught as text.
 */
#include "tests/support/D3DDriverSetup.h"

#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/QuadBatcher.h"
#include "tests/support/DriverPictures.h"


namespace tov {
namespace test {

host::d3d::SAdapterProfile makeD3DTestProfile(int32_t width, int32_t height) {
    host::d3d::SAdapterProfile profile = host::d3d::getDefaultAdapterProfile();
    profile.windowWidth = uint32_t(width);
    profile.windowHeight = uint32_t(height);
    profile.rasterThreads = 2;
    return profile;
}

video::SVideoParams makeD3DTestParams(uint32_t driverType, int32_t width, int32_t height) {
    video::SVideoParams params;
    params.driverType = driverType;
    params.windowSize = core::CSize(width, height);
    params.colorBits = 32;
    params.depthBits = 0;
    return params;
}

CD3DTestEnvironment::CD3DTestEnvironment(const host::d3d::SAdapterProfile& profile) {
    // Taken already when an earlier test registered them: those serve as well.
    host::d3d::registerDirect3DModules(host::getModuleRegistry());
    // The profile is process-wide, so it has to be set before a driver is created. The destructor
    // puts back the default profile, not the one that was set before.
    host::d3d::setHostDirect3DSetup(profile, nullptr);
    m_previousSleep = host::setSleep(&m_sleep);
}

CD3DTestEnvironment::~CD3DTestEnvironment() {
    // m_sleep ends with this object, so the process must stop using it first.
    host::setSleep(m_previousSleep);
    host::d3d::setHostDirect3DSetup(host::d3d::getDefaultAdapterProfile(), nullptr);
}

void addD3DQuad(video::IDriver* driver, const video::CMaterial& material, const core::CRect<float>& rect,
                uint32_t color, const core::CRect<float>& uv) {
    // Corners run clockwise from the top left, and the texture corners follow in the same order.
    // The batch is left alone: begin and end are the caller's.
    driver->getQuadBatcher()->addQuadPoints(
        &material, core::CVector2d(rect.x1, rect.y1), core::CVector2d(rect.x2, rect.y1),
        core::CVector2d(rect.x2, rect.y2), core::CVector2d(rect.x1, rect.y2), core::CVector2d(uv.x1, uv.y1),
        core::CVector2d(uv.x2, uv.y1), core::CVector2d(uv.x2, uv.y2), core::CVector2d(uv.x1, uv.y2), 0.0f,
        video::CColor(color));
}

void drawD3DBatch(video::IDriver* driver, const video::CMaterial& material) {
    video::IQuadBatcher* batcher = driver->getQuadBatcher();
    batcher->begin();
    addD3DQuad(driver, material, core::CRect<float>(0, 0, 8, 8), 0xFFFFFFFFu, core::CRect<float>(0, 0, 1, 1));
    batcher->end();
}

std::vector<std::string> recordD3DCalls(host::d3d::CDeviceCore& core, const std::function<void()>& draw) {
    host::d3d::CCallLog& log = core.getCallLog();
    // Lines logged earlier are dropped, so the result holds only what draw caused.
    log.clear();
    log.setEnabled(true);
    draw();
    log.setEnabled(false);
    return log.getLines();
}

} // namespace test
} // namespace tov
