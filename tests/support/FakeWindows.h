#pragma once

#include "engine/platform/host/HostFakeWindowSystem.h"

namespace tov {
namespace test {

// A window of the fake window system with the outer rectangle and style, of the class "TOV Title"
// (registered on first use, its procedure handles nothing); 0 when the system refuses.
host::HostWindow makeFakeWindow(host::CFakeWindowSystem& system, const host::SRect& rect, uint32_t style);

// Makes a window system the one the program uses while it lives.
class CScopedWindowSystem {
public:
    explicit CScopedWindowSystem(host::IHostWindowSystem& system)
        : m_previous(host::setWindowSystem(&system)) {}
    ~CScopedWindowSystem() { host::setWindowSystem(m_previous); }
    CScopedWindowSystem(const CScopedWindowSystem&) = delete;
    CScopedWindowSystem& operator=(const CScopedWindowSystem&) = delete;

private:
    host::IHostWindowSystem* m_previous;
};

} // namespace test
} // namespace tov
