#pragma once

#include "engine/platform/host/HostWindowSystem.h"
#include "engine/platform/host/d3d/D3DPresenter.h"

namespace tov {
namespace host {

class CSdlWindowSystem;

// Presents frames into the SDL window behind a window of the SDL window system. The SDL window is
// looked up at every call, so a window that is gone meanwhile fails the call instead of reaching
// freed memory. The window system is not owned and must outlive the presenter.
class CHostWindowPresenter : public d3d::IPresenter {
public:
    // Presents into window (0 in a call: this one) of system.
    CHostWindowPresenter(const CSdlWindowSystem& system, HostWindow window);

    bool present(const d3d::SPresentFrame& frame, d3d::HostWindowHandle window) override;
    bool beginPresent(const d3d::SPresentFrame& frame, d3d::HostWindowHandle window,
                      d3d::SPresentTarget& target) override;
    bool endPresent() override;
    bool getClientSize(d3d::HostWindowHandle window, uint32_t& width, uint32_t& height) override;
    void getClientOrigin(d3d::HostWindowHandle window, int32_t& x, int32_t& y) override;

protected:
    ~CHostWindowPresenter() override;

private:
    // A presenter on the SDL window of window (0: this one), count 1 for the caller; null when it
    // is no window.
    d3d::CSdlWindowPresenter* makeSdlPresenter(d3d::HostWindowHandle window) const;

    const CSdlWindowSystem& m_system;
    HostWindow m_window;
    // The presenter of the window a present is open on, between beginPresent and endPresent.
    d3d::CSdlWindowPresenter* m_open = nullptr;
};

// A presenter into window for system (count 1 for the caller); null unless system is SDL's,
// the only one with pixels to present into.
d3d::IPresenter* createWindowPresenter(const IHostWindowSystem& system, HostWindow window);

} // namespace host
} // namespace tov
