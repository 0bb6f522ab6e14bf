/*
 * Maps the system pointer between screen and client coordinates for one window, and owns the
 * cursor handle made from the last image. setFullscreen chooses the border offsets that both
 * directions of the mapping share. Moves, refreshes, visibility changes and image changes end in
 * cachePosition, so the coordinates and the one-entry list stay equal. Getters read that cache
 * without asking the window system, so they are only as fresh as the last refresh or move.
 */
#include "engine/platform/CursorControl.h"

#include "engine/platform/host/HostWindowSystem.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"

#include <vector>

namespace tov {
namespace os {

CCursorControl::CCursorControl(host::HostWindow window) : m_window(window) {}

CCursorControl::~CCursorControl() {
    if (m_imageCursor != 0) {
        host::IHostWindowSystem& system = host::getWindowSystem();
        // The arrow is put back only if this control's cursor is still the current one, so a
        // cursor set by someone else stays. This comes before the destroy, so the handle is no
        // longer in use when it goes.
        if (system.getCursor() == m_imageCursor) {
            system.setCursor(system.getStandardArrow());
        }
        system.destroyCursor(m_imageCursor);
    }
}

void CCursorControl::cachePosition(int32_t x, int32_t y) {
    m_x = x;
    m_y = y;
    m_positions.clear();
    m_positions.push_back(core::CPoint2d(x, y));
}

// With borders (4, 24) and a window at (100, 50), client (10, 10) becomes screen (114, 84).
// updatePosition subtracts the same terms, so a change to one needs the same change in the other.
host::SPoint CCursorControl::toScreen(const host::SRect& rect, int32_t x, int32_t y) const {
    return host::SPoint{m_borderX + x + rect.left, m_borderY + y + rect.top};
}

// The cached position is not recomputed here; the new borders take effect at the next refresh or
// move.
void CCursorControl::setFullscreen(bool fullscreen) {
    m_fullscreen = fullscreen;
    if (fullscreen) {
        m_borderX = 0;
        m_borderY = 0;
        return;
    }
    const host::SFrameMetrics frame = host::getWindowSystem().getFrameMetrics();
    m_borderX = frame.frameWidth;
    m_borderY = frame.frameHeight + frame.captionHeight;
}

void CCursorControl::setVisible(bool visible) {
    // Showing and hiding go through a display counter, so a repeated hide must not reach the
    // system: it would then take as many shows to undo.
    if (visible == m_visible) {
        return;
    }
    m_visible = visible;
    host::getWindowSystem().showCursor(visible);
    updatePosition();
    // Moving the pointer onto the place just read could only throw it back to where it was.
    if (host::isOldCursorWarpWanted()) {
        setPosition(getPosition());
    }
}

bool CCursorControl::isVisible() const {
    return m_visible;
}

void CCursorControl::setPosition(const core::CPoint2d& position) {
    host::IHostWindowSystem& system = host::getWindowSystem();
    host::SRect rect;
    if (system.getWindowRect(m_window, rect)) {
        const host::SPoint screen = toScreen(rect, position.x, position.y);
        system.setCursorPos(screen.x, screen.y);
    }
    cachePosition(position.x, position.y);
}

core::CPoint2d CCursorControl::getPosition() const {
    return core::CPoint2d(m_x, m_y);
}

void CCursorControl::updatePosition() {
    const host::IHostWindowSystem& system = host::getWindowSystem();
    host::SPoint cursor;
    system.getCursorPos(cursor);
    host::SRect rect;
    if (system.getWindowRect(m_window, rect)) {
        cachePosition(cursor.x - m_borderX - rect.left, cursor.y - m_borderY - rect.top);
    } else {
        // Marks the position as unknown; without the rectangle, screen coordinates cannot be made
        // relative to the client area.
        cachePosition(-1, -1);
    }
}

core::CArray<core::CPoint2d> CCursorControl::getPositions() const {
    return m_positions;
}

// The reference follows later updates, but cachePosition clears and refills the list, so no
// element reference should be kept across a refresh.
const core::CArray<core::CPoint2d>& CCursorControl::getPositionList() const {
    return m_positions;
}

void CCursorControl::setCursorImage(video::CSoftwareImage* image, int32_t hotX, int32_t hotY) {
    host::IHostWindowSystem& system = host::getWindowSystem();
    // An image without pixels matches neither branch: the current cursor stays and only the
    // position is refreshed.
    if (image && image->getData()) {
        const core::CSize& size = image->getSize();
        std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
        if (video::findRowConverter(image->getColorFormat(), video::COLOR_FORMAT_A8R8G8B8)) {
            image->copyToBuffer(pixels.data(), size.width, size.height, video::COLOR_FORMAT_A8R8G8B8);
        } else {
            // The row converter has no way out of A4R4G4B4; the blitter widens it.
            video::CSoftwareImage* wide =
                new video::CSoftwareImage(content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, image);
            wide->copyToBuffer(pixels.data(), size.width, size.height, video::COLOR_FORMAT_A8R8G8B8);
            wide->release();
        }
        const host::HostCursor cursor =
            system.createCursor(host::SImageView{size.width, size.height, pixels.data()}, hotX, hotY);
        // On a zero handle the previous cursor stays both shown and owned.
        if (cursor != 0) {
            system.setCursor(cursor);
            // The window system keeps showing the new cursor; the one it replaced can go.
            if (m_imageCursor != 0) {
                system.destroyCursor(m_imageCursor);
            }
            m_imageCursor = cursor;
        }
    } else if (!image) {
        system.setCursor(system.getStandardArrow());
        if (m_imageCursor != 0) {
            system.destroyCursor(m_imageCursor);
            m_imageCursor = 0;
        }
    }
    updatePosition();
    // The window system shows the new cursor at once; a nudge of the pointer would move it from
    // wherever the hand has taken it since the last message back onto the place read.
    host::SRect rect;
    if (host::isOldCursorWarpWanted() && system.getWindowRect(m_window, rect)) {
        const host::SPoint screen = toScreen(rect, m_x, m_y);
        // One pixel away and back: the pointer ends on the position just cached.
        system.setCursorPos(screen.x + 1, screen.y + 1);
        system.setCursorPos(screen.x, screen.y);
    }
}

} // namespace os
} // namespace tov
