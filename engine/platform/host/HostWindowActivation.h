#pragma once

#include <cstdint>

namespace tov {
namespace host {

// How one program asks the desktop to bring another program's window to the front. Windows are
// named by their system id, as IHostWindowSystem::getSystemWindowId gives it. Requests are
// asynchronous: the desktop carries them out (or not) after the call.
class IHostWindowActivation {
public:
    virtual ~IHostWindowActivation() = default;

    // True when the window is minimised; false when it is not, is no window or nobody can say.
    virtual bool isMinimized(uint32_t systemId) = 0;
    // Asks for the minimised window to be shown again; false when the request could not be made.
    virtual bool restore(uint32_t systemId) = 0;
    // Asks for the window to become the active one, in front; false when the request could not
    // be made.
    virtual bool activate(uint32_t systemId) = 0;
};

// The X11 desktop's way: the window's state properties, mapping it again to restore it, and the
// active-window client message to the root window. Without a display (headless) every request
// fails; an id that names no window is refused without ending the program.
class CX11WindowActivation final : public IHostWindowActivation {
public:
    CX11WindowActivation() = default;
    ~CX11WindowActivation() override;
    CX11WindowActivation(const CX11WindowActivation&) = delete;
    CX11WindowActivation& operator=(const CX11WindowActivation&) = delete;

    bool isMinimized(uint32_t systemId) override;
    bool restore(uint32_t systemId) override;
    bool activate(uint32_t systemId) override;

private:
    // The display, opened on first use; null when there is none.
    void* getDisplay();

    void* m_display = nullptr;
    bool m_opened = false;
};

// The activation the program uses: the X11 one unless replaced (made on first use). Adds no
// ownership.
IHostWindowActivation& getWindowActivation();
// Makes activation the one getWindowActivation gives (null: the X11 one again) and returns the
// one set before (null for the X11 one). The caller keeps ownership.
IHostWindowActivation* setWindowActivation(IHostWindowActivation* activation);

} // namespace host
} // namespace tov
