#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/platform/host/HostMessages.h"

#include <cstdint>

namespace tov {
namespace video {
class CSoftwareImage;
} // namespace video

namespace os {

// The device's handle on the mouse cursor over its window: shows or hides it, gives it an image
// or the standard arrow, moves it, and caches its position relative to the window's client area,
// which the frame runner refreshes before every frame. Works through the host window system;
// main thread only. Count 1 at construction, owned by the device.
class CCursorControl : public virtual IReferenceCounted {
public:
    // A control for window (not owned); visible, fullscreen (no borders), at (0, 0).
    explicit CCursorControl(host::HostWindow window);

    // Shows or hides the system cursor through its display counter and refreshes the position;
    // nothing when unchanged. The pointer is not moved.
    virtual void setVisible(bool visible);
    // True while the system cursor is shown.
    virtual bool isVisible() const;
    // Moves the system cursor to position (client pixels) when the window's rectangle can be
    // read; the cached position becomes position in any case.
    virtual void setPosition(const core::CPoint2d& position);
    // The cached position in client pixels.
    virtual core::CPoint2d getPosition() const;
    // Reads the system cursor into the cached position; (-1, -1) when the window's rectangle
    // cannot be read.
    virtual void updatePosition();
    // A copy of the position list: after every refresh or move, the cached position alone.
    virtual core::CArray<core::CPoint2d> getPositions() const;
    // The position list itself, owned by the control.
    virtual const core::CArray<core::CPoint2d>& getPositionList() const;
    // Makes image (not kept; its pixels are copied) the cursor with the hot spot in its pixels,
    // or null the standard arrow; an image without pixels, or one the system cannot make a
    // cursor of, changes the cursor not. Then refreshes the position. The pointer is not moved:
    // the window system shows the new cursor at once. (host::isOldCursorWarpWanted brings the
    // old moves back for tests.)
    virtual void setCursorImage(video::CSoftwareImage* image, int32_t hotX, int32_t hotY);

    // Sets the fullscreen flag: fullscreen the client area fills the window, windowed it sits
    // inside the frame and caption.
    void setFullscreen(bool fullscreen);

protected:
    ~CCursorControl() override;

private:
    // The cached position becomes (x, y), alone in the list.
    void cachePosition(int32_t x, int32_t y);
    // The screen point of the client point (x, y) in the window's outer rectangle.
    host::SPoint toScreen(const host::SRect& rect, int32_t x, int32_t y) const;

    int32_t m_x = 0;
    int32_t m_y = 0;
    core::CArray<core::CPoint2d> m_positions;
    bool m_visible = true;
    bool m_fullscreen = true;
    host::HostWindow m_window = 0;
    int32_t m_borderX = 0;
    int32_t m_borderY = 0;
    // The cursor made from the last image, destroyed once another one is shown.
    host::HostCursor m_imageCursor = 0;
};

} // namespace os
} // namespace tov
