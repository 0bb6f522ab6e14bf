/*
 * Each call resolves its window handle to an SDL window and wraps that in a short-lived presenter,
 * which does the work and is released before the call returns. Only a begun present outlasts its
 * call: beginPresent keeps its presenter in m_open until endPresent finishes it, so the two must
 * be called in pairs.
 */
#include "engine/platform/host/HostWindowPresenter.h"

#include "engine/platform/host/HostSdlWindowSystem.h"

namespace tov {
namespace host {

CHostWindowPresenter::CHostWindowPresenter(const CSdlWindowSystem& system, HostWindow window)
    : m_system(system), m_window(window) {}

CHostWindowPresenter::~CHostWindowPresenter() {
    // Finishes a present that is still open, so its presenter is not leaked; otherwise this does
    // nothing.
    endPresent();
}

d3d::CSdlWindowPresenter* CHostWindowPresenter::makeSdlPresenter(d3d::HostWindowHandle window) const {
    // With m_window 7, a call for 0 looks up window 7 and a call for 9 looks up 9.
    SDL_Window* sdlWindow = m_system.getSdlWindow(window != 0 ? window : m_window);
    return sdlWindow ? new d3d::CSdlWindowPresenter(sdlWindow) : nullptr;
}

bool CHostWindowPresenter::present(const d3d::SPresentFrame& frame, d3d::HostWindowHandle window) {
    d3d::CSdlWindowPresenter* presenter = makeSdlPresenter(window);
    if (!presenter) {
        return false;
    }
    const bool presented = presenter->present(frame, 0);
    presenter->release();
    return presented;
}

bool CHostWindowPresenter::beginPresent(const d3d::SPresentFrame& frame, d3d::HostWindowHandle window,
                                        d3d::SPresentTarget& target) {
    target = d3d::SPresentTarget();
    // A second begin is refused and the first stays open, since overwriting m_open would lose the
    // reference endPresent has to release.
    if (m_open) {
        return false;
    }
    m_open = makeSdlPresenter(window);
    // A failed begin drops its presenter at once, so m_open is set only while a present is really
    // open.
    if (m_open && !m_open->beginPresent(frame, 0, target)) {
        m_open->release();
        m_open = nullptr;
    }
    return m_open != nullptr;
}

bool CHostWindowPresenter::endPresent() {
    if (!m_open) {
        return false;
    }
    const bool shown = m_open->endPresent();
    m_open->release();
    m_open = nullptr;
    return shown;
}

bool CHostWindowPresenter::getClientSize(d3d::HostWindowHandle window, uint32_t& width, uint32_t& height) {
    d3d::CSdlWindowPresenter* presenter = makeSdlPresenter(window);
    if (!presenter) {
        width = height = 0;
        return false;
    }
    const bool known = presenter->getClientSize(0, width, height);
    presenter->release();
    return known;
}

void CHostWindowPresenter::getClientOrigin(d3d::HostWindowHandle window, int32_t& x, int32_t& y) {
    // Nothing is returned here, so a window that is gone reads as origin 0, 0.
    x = y = 0;
    if (d3d::CSdlWindowPresenter* presenter = makeSdlPresenter(window)) {
        presenter->getClientOrigin(0, x, y);
        presenter->release();
    }
}

d3d::IPresenter* createWindowPresenter(const IHostWindowSystem& system, HostWindow window) {
    const CSdlWindowSystem* sdl = dynamic_cast<const CSdlWindowSystem*>(&system);
    return sdl ? new CHostWindowPresenter(*sdl, window) : nullptr;
}

} // namespace host
} // namespace tov
