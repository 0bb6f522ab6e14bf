#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"

#include <cstdint>

namespace tov {
namespace video {

// One display mode: its size in pixels and its bits per pixel. Ordered by width, then height,
// then bits.
struct SVideoMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;

    bool operator==(const SVideoMode& other) const {
        return width == other.width && height == other.height && bits == other.bits;
    }
    bool operator<(const SVideoMode& other) const;
};

// The display modes the system offers, kept unique and ascending, with the mode of the desktop
// and of the screen as found at start-up. Owned by the device; reference counted (count 1).
// Everything is 0 and the list empty until the device fills it.
class CDisplayModeList : public IReferenceCounted {
public:
    CDisplayModeList() = default;

    // Inserts mode at its place in the order; a mode already listed is not added again.
    void addMode(const SVideoMode& mode);
    uint32_t getModeCount() const { return m_modes.size(); }
    // Mode index of the ascending list (index < getModeCount()).
    const SVideoMode& getMode(uint32_t index) const { return m_modes[index]; }

    // Records the mode the desktop was in at start-up.
    void setDesktopMode(const SVideoMode& mode) { m_desktop = mode; }
    // Records the size and bits the screen reported at start-up.
    void setDisplayMode(const SVideoMode& mode) { m_display = mode; }
    // The desktop's width and height in pixels.
    core::CSize getDesktopSize() const { return core::CSize(m_desktop.width, m_desktop.height); }
    // The screen's width and height in pixels.
    core::CSize getDisplaySize() const { return core::CSize(m_display.width, m_display.height); }

protected:
    ~CDisplayModeList() override = default;

private:
    core::CArray<SVideoMode> m_modes;
    SVideoMode m_desktop;
    SVideoMode m_display;
};

} // namespace video
} // namespace tov
