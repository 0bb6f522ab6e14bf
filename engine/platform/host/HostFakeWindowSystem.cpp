/*
 * Keeps a whole window system in memory, so that code written against the host interface can run
 * without a desktop. Windows are plain records found by handle; moving, showing or creating one
 * edits its record and queues the size message that goes with the change. Display mode changes
 * work the same way, except that results queued beforehand take precedence over the computed ones.
 * Setters prepare answers such as key characters, gamma failure or the message box button, while
 * requests, cursor moves and message boxes are recorded for reading back.
 */
#include "engine/platform/host/HostFakeWindowSystem.h"

namespace tov {
namespace host {

CFakeWindowSystem::CFakeWindowSystem() {
    m_desktop = SDisplayMode{1920, 1080, 32, 60};
    m_current = m_desktop;
    m_modes = {m_desktop};
    m_frame = SFrameMetrics{3, 3, 19};
    for (int i = 0; i < 256; ++i) {
        // Spreads 0..255 evenly over the full 16-bit range, an identity ramp: 0 gives 0, 128 gives
        // 32896 and 255 gives 65535.
        const uint16_t entry = static_cast<uint16_t>(i * 257);
        m_gamma.red[i] = entry;
        m_gamma.green[i] = entry;
        m_gamma.blue[i] = entry;
    }
}

CFakeWindowSystem::~CFakeWindowSystem() {
    // Done here and not left to the base destructor: by then this class's members are gone and
    // virtual calls no longer reach its overrides.
    destroyAll();
}

CFakeWindowSystem::SFakeWindow* CFakeWindowSystem::findFake(HostWindow window) const {
    // The cast holds because createSystemWindow makes every record as an SFakeWindow; a null
    // result stays null.
    return static_cast<SFakeWindow*>(findWindow(window));
}

SRect CFakeWindowSystem::getClientArea(const SRect& outer, uint32_t style) const {
    // Compared with the whole mask, so a style holding only some of the caption's bits counts as
    // frameless and its client area is the full outer rectangle.
    if ((style & STYLE_CAPTION) != STYLE_CAPTION) {
        return outer;
    }
    // The caption takes space at the top only. With frameWidth 3, frameHeight 3 and captionHeight
    // 19, an outer rectangle 0, 0, 200, 100 leaves 3, 22, 197, 97: a client area of 194 x 75.
    return SRect{outer.left + m_frame.frameWidth, outer.top + m_frame.frameHeight + m_frame.captionHeight,
                 outer.right - m_frame.frameWidth, outer.bottom - m_frame.frameHeight};
}

void CFakeWindowSystem::postSize(SFakeWindow& window) {
    // Minimized wins over maximized, since both flags can be set at once; the size sent is then 0
    // x 0, whatever the rectangle says.
    if (window.minimized) {
        queueMessage(makeSizeMessage(window.handle, SIZE_KIND_MINIMIZED, 0, 0));
        return;
    }
    const SRect client = getClientArea(window.rect, window.style);
    queueMessage(makeSizeMessage(window.handle, window.maximized ? SIZE_KIND_MAXIMIZED : SIZE_KIND_RESTORED,
                                 client.getWidth(), client.getHeight()));
}

std::unique_ptr<CWindowSystemCore::SWindowRecord>
CFakeWindowSystem::createSystemWindow(HostWindow handle, const SWindowDesc& desc, const SImageView& icon) {
    // Fails before anything is recorded or queued, so a refused window leaves no message behind.
    if (m_createFails) {
        return nullptr;
    }
    auto window = std::make_unique<SFakeWindow>();
    window->handle = handle;
    window->style = desc.style;
    window->rect = desc.rect;
    window->visible = (desc.style & STYLE_VISIBLE) != 0;
    if (icon.isValid()) {
        window->iconWidth = icon.width;
        window->iconHeight = icon.height;
    }
    // A window created hidden queues no size message here; its first one comes from showWindow,
    // which sees the change from hidden to visible.
    if (window->visible) {
        postSize(*window);
        window->needsPaint = true;
    }
    return window;
}

void CFakeWindowSystem::destroySystemWindow(SWindowRecord& record) {
    // Keeps m_foreground from naming a window that no longer exists.
    if (m_foreground == record.handle) {
        m_foreground = 0;
    }
}

void CFakeWindowSystem::applyStyle(SWindowRecord&) {
    // As with the real frame, a new style shows only once the window is moved or shown again.
}

bool CFakeWindowSystem::moveWindow(HostWindow window, const SRect& rect, bool repaint) {
    SFakeWindow* fake = findFake(window);
    if (!fake) {
        return false;
    }
    const SRect before = getClientArea(fake->rect, fake->style);
    fake->rect = rect;
    const SRect after = getClientArea(fake->rect, fake->style);
    // A pure move queues nothing: shifting a 200 x 100 window by 50 leaves its client size equal.
    // A minimized window takes the new rectangle silently and reports the size when it is
    // restored.
    if (!fake->minimized &&
        (before.getWidth() != after.getWidth() || before.getHeight() != after.getHeight())) {
        postSize(*fake);
    }
    if (repaint) {
        fake->needsPaint = true;
    }
    return true;
}

bool CFakeWindowSystem::setTopmost(HostWindow window, bool topmost) {
    SFakeWindow* fake = findFake(window);
    if (!fake) {
        return false;
    }
    fake->topmost = topmost;
    return true;
}

// Returns the earlier visibility, not success, so false means either an unknown window or one that
// was hidden.
bool CFakeWindowSystem::showWindow(HostWindow window, EShowCommand command) {
    SFakeWindow* fake = findFake(window);
    if (!fake) {
        return false;
    }
    const bool wasVisible = fake->visible;
    const bool wasMinimized = fake->minimized;
    const bool wasMaximized = fake->maximized;
    switch (command) {
    case SHOW_HIDE:
        // Leaves the minimized and maximized flags alone, so a later SHOW_SHOW brings the window
        // back in the same state.
        fake->visible = false;
        return wasVisible;
    case SHOW_MINIMIZE:
    case SHOW_MINIMIZED:
        fake->minimized = true;
        break;
    case SHOW_MAXIMIZED:
        fake->minimized = false;
        // The rectangle stays as it is, so the maximized size message carries the ordinary client
        // size.
        fake->maximized = true;
        break;
    case SHOW_NORMAL:
    case SHOW_RESTORE:
        fake->minimized = false;
        fake->maximized = false;
        break;
    case SHOW_SHOW:
    default:
        break;
    }
    fake->visible = true;
    // Showing a window again in the state it already has queues no message and leaves needsPaint
    // untouched.
    if (!wasVisible || wasMinimized != fake->minimized || wasMaximized != fake->maximized) {
        postSize(*fake);
        // Minimizing also drops a paint still pending; the restore sets it again.
        fake->needsPaint = !fake->minimized;
    }
    return wasVisible;
}

bool CFakeWindowSystem::isVisible(HostWindow window) const {
    const SFakeWindow* fake = findFake(window);
    return fake && fake->visible;
}

bool CFakeWindowSystem::isMinimized(HostWindow window) const {
    const SFakeWindow* fake = findFake(window);
    return fake && fake->minimized;
}

bool CFakeWindowSystem::setForegroundWindow(HostWindow window) {
    if (!findFake(window)) {
        return false;
    }
    m_foreground = window;
    return true;
}

bool CFakeWindowSystem::getClientRect(HostWindow window, SRect& rect) const {
    const SFakeWindow* fake = findFake(window);
    if (!fake) {
        return false;
    }
    const SRect client = getClientArea(fake->rect, fake->style);
    rect = SRect{0, 0, client.getWidth(), client.getHeight()};
    return true;
}

bool CFakeWindowSystem::getWindowRect(HostWindow window, SRect& rect) const {
    const SFakeWindow* fake = findFake(window);
    if (!fake) {
        return false;
    }
    rect = fake->rect;
    return true;
}

bool CFakeWindowSystem::clientToScreen(HostWindow window, SPoint& point) const {
    const SFakeWindow* fake = findFake(window);
    if (!fake) {
        return false;
    }
    const SRect client = getClientArea(fake->rect, fake->style);
    point.x += client.left;
    point.y += client.top;
    return true;
}

bool CFakeWindowSystem::setWindowIcon(HostWindow window, const SImageView& image) {
    SFakeWindow* fake = findFake(window);
    if (!fake || !image.isValid()) {
        return false;
    }
    fake->iconWidth = image.width;
    fake->iconHeight = image.height;
    return true;
}

uint32_t CFakeWindowSystem::getSystemWindowId(HostWindow window) const {
    // The handle doubles as the system id.
    return findFake(window) ? window : 0;
}

bool CFakeWindowSystem::getCursorPos(SPoint& point) const {
    point = m_cursorPos;
    return true;
}

bool CFakeWindowSystem::setCursorPos(int32_t x, int32_t y) {
    m_cursorPos = SPoint{x, y};
    m_cursorMoves.push_back(m_cursorPos);
    return true;
}

bool CFakeWindowSystem::getDisplayMode(int32_t index, SDisplayMode& mode) const {
    if (index < 0 || static_cast<size_t>(index) >= m_modes.size()) {
        return false;
    }
    mode = m_modes[static_cast<size_t>(index)];
    return true;
}

bool CFakeWindowSystem::getCurrentDisplayMode(SDisplayMode& mode) const {
    mode = m_current;
    return true;
}

EDisplayChangeResult CFakeWindowSystem::changeDisplayMode(const SDisplayMode& mode, bool withRefreshRate) {
    // Recorded before the outcome is known, so refused requests are listed too.
    m_displayRequests.push_back(SDisplayChangeRequest{mode, withRefreshRate, false});
    EDisplayChangeResult result = checkDisplayMode(mode, withRefreshRate, m_modes);
    // A queued result replaces the computed one and is used up by this call, in the order queued.
    if (!m_displayResults.empty()) {
        result = m_displayResults.front();
        m_displayResults.pop_front();
    }
    if (result == DISPLAY_CHANGE_SUCCESSFUL && !(mode == m_current)) {
        m_current = mode;
        for (const SDisplayMode& listed : m_modes) {
            // Without a requested rate, the first listed mode that matches supplies it: if 60 is
            // listed before 75 for the same size, 60 is taken. When none matches, as with a queued
            // success for an unlisted mode, the caller's rate stays.
            if (!withRefreshRate && checkDisplayMode(mode, false, {listed}) == DISPLAY_CHANGE_SUCCESSFUL) {
                m_current.refreshRate = listed.refreshRate;
                break;
            }
        }
        postDisplayChange(m_current);
    }
    return result;
}

EDisplayChangeResult CFakeWindowSystem::restoreDisplayMode() {
    m_displayRequests.push_back(SDisplayChangeRequest{m_desktop, true, true});
    EDisplayChangeResult result = DISPLAY_CHANGE_SUCCESSFUL;
    // Draws on the same queue as changeDisplayMode, so results must be queued in the order the two
    // are called.
    if (!m_displayResults.empty()) {
        result = m_displayResults.front();
        m_displayResults.pop_front();
    }
    if (result == DISPLAY_CHANGE_SUCCESSFUL && !(m_current == m_desktop)) {
        m_current = m_desktop;
        postDisplayChange(m_current);
    }
    return result;
}

bool CFakeWindowSystem::setGammaRamp(const SGammaRamp& ramp) {
    if (m_gammaFails) {
        return false;
    }
    m_gamma = ramp;
    return true;
}

bool CFakeWindowSystem::getGammaRamp(SGammaRamp& ramp) const {
    if (m_gammaFails) {
        return false;
    }
    ramp = m_gamma;
    return true;
}

EMessageBoxResult CFakeWindowSystem::showMessageBox(HostWindow owner, const std::string& text,
                                                    const std::string& caption, EMessageBoxButtons buttons) {
    m_messageBoxes.push_back(SMessageBoxCall{owner, text, caption, buttons});
    return m_messageBoxAnswer;
}

// Also cuts the mode list down to this one mode, so setDisplayModes has to come after it. No
// display change message is queued.
void CFakeWindowSystem::setDesktopMode(const SDisplayMode& mode) {
    m_desktop = mode;
    m_current = mode;
    m_modes = {mode};
}

void CFakeWindowSystem::setDisplayModes(const std::vector<SDisplayMode>& modes) {
    m_modes = modes;
}

void CFakeWindowSystem::queueDisplayChangeResult(EDisplayChangeResult result) {
    m_displayResults.push_back(result);
}

void CFakeWindowSystem::setKeyState(uint32_t virtualKey, bool down) {
    setKeyDown(virtualKey, down);
}

void CFakeWindowSystem::setKeyCharacter(uint32_t virtualKey, char16_t character) {
    m_keyCharacters[virtualKey] = character;
}

bool CFakeWindowSystem::getCursorHotSpot(HostCursor cursor, SPoint& hotSpot) const {
    auto found = m_hotSpots.find(cursor);
    if (found == m_hotSpots.end()) {
        return false;
    }
    hotSpot = found->second;
    return true;
}

bool CFakeWindowSystem::isTopmost(HostWindow window) const {
    const SFakeWindow* fake = findFake(window);
    return fake && fake->topmost;
}

bool CFakeWindowSystem::getWindowIconSize(HostWindow window, int32_t& width, int32_t& height) const {
    const SFakeWindow* fake = findFake(window);
    // A width of 0 means that no icon was stored.
    if (!fake || fake->iconWidth == 0) {
        return false;
    }
    width = fake->iconWidth;
    height = fake->iconHeight;
    return true;
}

bool CFakeWindowSystem::pumpSystemEvents(bool wait) {
    // A wait returns at once and is only counted, because no outside event could ever end it.
    if (wait) {
        ++m_emptyWaits;
    }
    return false;
}

char16_t CFakeWindowSystem::getTypedCharacter(uint32_t virtualKey) const {
    auto found = m_keyCharacters.find(virtualKey);
    return found == m_keyCharacters.end() ? 0 : found->second;
}

bool CFakeWindowSystem::createSystemCursor(HostCursor id, const SImageView& image, int32_t hotX,
                                           int32_t hotY) {
    m_hotSpots[id] = SPoint{hotX, hotY};
    // Copies the pixels as width x height consecutive values, so the caller's image need not
    // outlive the call. The factors are widened first to keep the product from overflowing 32
    // bits.
    m_cursorPixels[id].assign(image.pixels, image.pixels + size_t(image.width) * size_t(image.height));
    return true;
}

std::vector<uint32_t> CFakeWindowSystem::getCursorPixels(HostCursor cursor) const {
    auto found = m_cursorPixels.find(cursor);
    return found == m_cursorPixels.end() ? std::vector<uint32_t>() : found->second;
}

bool CFakeWindowSystem::createSystemArrow(HostCursor id) {
    // Only a hot spot is stored, so getCursorHotSpot finds the arrow although no pixels are
    // recorded for it.
    m_hotSpots[id] = SPoint{0, 0};
    return true;
}

} // namespace host
} // namespace tov
