/*
 * Carries out the window system's operations with SDL: windows, cursors, display modes, gamma,
 * message boxes and the event pump. SDL's video part starts on first need through startVideo, and
 * handles lead to SDL windows through findSdl. pumpSystemEvents drains SDL's queue, has the
 * translator turn the events into messages with this object as its window lookup, and queues them
 * or marks windows for painting. A display mode change is first only recorded in m_modeChanged and
 * m_changedMode; applyFullscreen then brings it to the screen through a captionless window that
 * covers it. Callers' rectangles include the window frame while SDL's do not, so getInsets is used
 * to convert between them.
 */
#include "engine/platform/host/HostSdlWindowSystem.h"

#include "engine/platform/host/HostKeys.h"

#include <SDL_syswm.h>

namespace tov {
namespace host {

namespace {
// The whole mask is compared, so a style with just a part of STYLE_CAPTION's bits has no caption.
bool hasCaption(uint32_t style) {
    return (style & STYLE_CAPTION) == STYLE_CAPTION;
}

// Counts the bits a pixel takes in memory, not its colour bits: SDL's RGB888 takes 4 bytes and
// gives 32, RGB555 takes 2 and gives 16.
SDisplayMode toDisplayMode(const SDL_DisplayMode& mode) {
    return SDisplayMode{mode.w, mode.h, static_cast<int32_t>(SDL_BYTESPERPIXEL(mode.format)) * 8,
                        mode.refresh_rate};
}

// The refresh rate is left out on purpose of the comparison: modes that differ in it alone count
// as the same.
bool sameSize(const SDisplayMode& a, const SDisplayMode& b) {
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel;
}

// A surface over the caller's ARGB words, which must outlive it.
SDL_Surface* wrapPixels(const SImageView& image) {
    // SDL takes a non-const pointer, hence the cast. Rows must follow each other without padding:
    // a 64 pixel wide image has a pitch of 256 bytes. Freeing the surface leaves the caller's
    // pixels alone.
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image.pixels), image.width, image.height,
                                              32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
}
} // namespace

CSdlWindowSystem::CSdlWindowSystem() = default;

CSdlWindowSystem::~CSdlWindowSystem() {
    // The windows go first: shutting down SDL's video destroys its windows, and the records would
    // be left with dead pointers.
    destroyAll();
    if (m_videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Called by whatever may be the first to need SDL; after a failure the next call tries again. The
// hints are set before the video part starts so that they already hold for the first window.
bool CSdlWindowSystem::startVideo() const {
    if (m_videoStarted) {
        return true;
    }
    // Closing the last window is the game's decision (its close request may refuse), never SDL's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The frames are ours to draw into the window's own surface: an accelerated one would make SDL
    // remake the window at the first frame, and the device resize and reset its driver again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    // Text input is switched on because the translator takes typed characters from SDL's text
    // events, not from key codes.
    m_videoStarted = true;
    SDL_StartTextInput();
    return true;
}

// The cast relies on each record having been made by createSystemWindow, which builds an
// SSdlWindow. An unknown handle gives null, which callers test unless the handle came from
// getWindows.
CSdlWindowSystem::SSdlWindow* CSdlWindowSystem::findSdl(HostWindow window) const {
    return static_cast<SSdlWindow*>(findWindow(window));
}

SDL_Window* CSdlWindowSystem::getSdlWindow(HostWindow window) const {
    const SSdlWindow* sdl = findSdl(window);
    return sdl ? sdl->window : nullptr;
}

// The translator's way from an event to a window. The position and size are read at the time of
// the call, so they may be newer than the event being translated.
bool CSdlWindowSystem::findSdlWindow(uint32_t sdlWindowId, SSdlWindowState& state) const {
    for (HostWindow window : getWindows()) {
        const SSdlWindow* sdl = findSdl(window);
        if (sdl->sdlId == sdlWindowId) {
            state.window = window;
            SDL_GetWindowPosition(sdl->window, &state.x, &state.y);
            SDL_GetWindowSize(sdl->window, &state.width, &state.height);
            return true;
        }
    }
    return false;
}

// The frame's thickness on each side. It is all zero for a captionless or fullscreen window and
// when SDL can't tell, so callers can add or subtract it without a test.
SRect CSdlWindowSystem::getInsets(const SSdlWindow& window) const {
    SRect insets;
    if (!hasCaption(window.style) || window.fullscreen ||
        SDL_GetWindowBordersSize(window.window, &insets.top, &insets.left, &insets.bottom, &insets.right) !=
            0) {
        return SRect();
    }
    return insets;
}

SFrameMetrics CSdlWindowSystem::getFrameMetrics() const {
    // SDL knows a frame only once the window manager framed a window; before that there is none.
    for (HostWindow window : getWindows()) {
        const SRect insets = getInsets(*findSdl(window));
        // A frame 30 high at the top and 4 wide at the left and bottom gives a frame width and
        // height of 4 and a caption height of 30 - 4 = 26.
        if (insets.top > 0 || insets.left > 0) {
            return SFrameMetrics{insets.left, insets.bottom, insets.top - insets.bottom};
        }
    }
    return SFrameMetrics();
}

// Follows the recorded mode when one is set, so after a change to 1280 by 720 a window of that
// size is what counts as covering the screen. Empty when no mode can be read.
SRect CSdlWindowSystem::getScreenRect() const {
    SDisplayMode mode;
    if (!getCurrentDisplayMode(mode)) {
        return SRect();
    }
    return SRect{0, 0, mode.width, mode.height};
}

// A window is fullscreen when it has no caption and rect is exactly the screen's; one pixel off
// makes it an ordinary window. The window's style must be up to date before the call, since it is
// read here.
void CSdlWindowSystem::applyFullscreen(SSdlWindow& window, const SRect& rect) {
    const bool fullscreen = !hasCaption(window.style) && rect == getScreenRect();
    if (fullscreen) {
        // SDL's fullscreen is a request to the window manager; where none answers (a bare X
        // server), SDL takes the window for the screen's size while it keeps its own, and only
        // that part of each frame is seen. Placed over the screen first, it covers it either way.
        if ((SDL_GetWindowFlags(window.window) & SDL_WINDOW_FULLSCREEN) == 0) {
            SDL_SetWindowPosition(window.window, rect.left, rect.top);
            SDL_SetWindowSize(window.window, rect.getWidth(), rect.getHeight());
        }
        Uint32 flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
        // With a recorded mode, SDL is asked for real fullscreen in the closest mode the display
        // has. The mode must be set on the window before it enters fullscreen. If either step
        // fails, the flags stay at desktop fullscreen, which keeps the desktop's own mode.
        if (m_modeChanged) {
            SDL_DisplayMode wanted{};
            wanted.w = m_changedMode.width;
            wanted.h = m_changedMode.height;
            wanted.refresh_rate = m_changedMode.refreshRate;
            SDL_DisplayMode closest{};
            if (SDL_GetClosestDisplayMode(0, &wanted, &closest) &&
                SDL_SetWindowDisplayMode(window.window, &closest) == 0) {
                flags = SDL_WINDOW_FULLSCREEN;
            }
        }
        SDL_SetWindowFullscreen(window.window, flags);
    } else if (window.fullscreen) {
        SDL_SetWindowFullscreen(window.window, 0);
        // SDL leaves a fullscreen window's border and sizing alone: the style given meanwhile (the
        // caption and frame of a window) only takes now.
        applyStyle(window);
    }
    // Stored last, because the branch above needs the previous value to see that the window is
    // leaving fullscreen. From here on getInsets goes by the new one.
    window.fullscreen = fullscreen;
}

// Returns null when video or the SDL window can't be had. The window is created hidden, so its
// icon and fullscreen state are in place before it is first seen.
std::unique_ptr<CWindowSystemCore::SWindowRecord>
CSdlWindowSystem::createSystemWindow(HostWindow handle, const SWindowDesc& desc, const SImageView& icon) {
    if (!startVideo()) {
        return nullptr;
    }
    const bool captioned = hasCaption(desc.style);
    // desc.rect includes the frame. With a frame of 4 and a caption of 26, a rectangle from (100,
    // 100) to (900, 700) gives a client area at (104, 130) of 792 by 566. Before a first window
    // has been framed the metrics are zero and the client area takes the whole rectangle.
    const SFrameMetrics frame = captioned ? getFrameMetrics() : SFrameMetrics();
    const int32_t x = desc.rect.left + frame.frameWidth;
    const int32_t y = desc.rect.top + frame.frameHeight + frame.captionHeight;
    const int32_t width = desc.rect.getWidth() - 2 * frame.frameWidth;
    const int32_t height = desc.rect.getHeight() - 2 * frame.frameHeight - frame.captionHeight;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    flags |= captioned ? 0 : SDL_WINDOW_BORDERLESS;
    flags |= (desc.style & STYLE_SIZING_FRAME) ? SDL_WINDOW_RESIZABLE : 0;
    SDL_Window* sdlWindow =
        SDL_CreateWindow(desc.caption.c_str(), x, y, width > 0 ? width : 1, height > 0 ? height : 1, flags);
    if (!sdlWindow) {
        return nullptr;
    }
    auto window = std::make_unique<SSdlWindow>();
    window->handle = handle;
    window->style = desc.style;
    window->window = sdlWindow;
    // SDL's events name their window by this id; findSdlWindow compares against it.
    window->sdlId = SDL_GetWindowID(sdlWindow);
    if (icon.isValid()) {
        if (SDL_Surface* surface = wrapPixels(icon)) {
            // SDL makes its own copy of the icon, so the surface can be freed at once and the
            // caller's pixels need only last for this call.
            SDL_SetWindowIcon(sdlWindow, surface);
            SDL_FreeSurface(surface);
        }
    }
    applyFullscreen(*window, desc.rect);
    if (desc.style & STYLE_VISIBLE) {
        SDL_ShowWindow(sdlWindow);
    }
    // What a player sees on Windows: the game refuses the screen saver while its window exists.
    SDL_DisableScreenSaver();
    return window;
}

void CSdlWindowSystem::destroySystemWindow(SWindowRecord& record) {
    SSdlWindow& window = static_cast<SSdlWindow&>(record);
    SDL_DestroyWindow(window.window);
    window.window = nullptr;
    // The limit is 1 and not 0 because the window being destroyed may itself still be in the list.
    // The screen saver comes back with the last window.
    if (getWindows().size() <= 1) {
        SDL_EnableScreenSaver();
    }
}

void CSdlWindowSystem::applyCaption(SWindowRecord& record) {
    SDL_SetWindowTitle(static_cast<SSdlWindow&>(record).window, record.caption.c_str());
}

// Reads the style from the record, so the new style has to be stored there first.
void CSdlWindowSystem::applyStyle(SWindowRecord& record) {
    SSdlWindow& window = static_cast<SSdlWindow&>(record);
    SDL_SetWindowBordered(window.window, hasCaption(record.style) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window.window, (record.style & STYLE_SIZING_FRAME) ? SDL_TRUE : SDL_FALSE);
}

// rect includes the frame. A fullscreen window was already placed by applyFullscreen and is left
// alone here.
bool CSdlWindowSystem::moveWindow(HostWindow window, const SRect& rect, bool repaint) {
    SSdlWindow* sdl = findSdl(window);
    if (!sdl) {
        return false;
    }
    applyFullscreen(*sdl, rect);
    if (!sdl->fullscreen) {
        // Read after applyFullscreen, which may just have taken the window out of fullscreen and
        // so given it a frame again. With insets of 30 at the top and 4 elsewhere, a rectangle of
        // 800 by 600 leaves a client area of 792 by 566.
        const SRect insets = getInsets(*sdl);
        const int32_t width = rect.getWidth() - insets.left - insets.right;
        const int32_t height = rect.getHeight() - insets.top - insets.bottom;
        SDL_SetWindowSize(sdl->window, width > 0 ? width : 1, height > 0 ? height : 1);
        SDL_SetWindowPosition(sdl->window, rect.left + insets.left, rect.top + insets.top);
    }
    if (repaint) {
        invalidate(window);
    }
    return true;
}

bool CSdlWindowSystem::setTopmost(HostWindow window, bool topmost) {
    SSdlWindow* sdl = findSdl(window);
    if (!sdl) {
        return false;
    }
    SDL_SetWindowAlwaysOnTop(sdl->window, topmost ? SDL_TRUE : SDL_FALSE);
    return true;
}

bool CSdlWindowSystem::showWindow(HostWindow window, EShowCommand command) {
    SSdlWindow* sdl = findSdl(window);
    if (!sdl) {
        return false;
    }
    // Read before the command runs, because the result is the earlier visibility. False therefore
    // means either hidden before or an unknown window.
    const bool wasVisible = (SDL_GetWindowFlags(sdl->window) & SDL_WINDOW_SHOWN) != 0;
    switch (command) {
    case SHOW_HIDE:
        SDL_HideWindow(sdl->window);
        break;
    case SHOW_MINIMIZE:
    case SHOW_MINIMIZED:
        // Shown first, so that a hidden window ends up minimized and not still hidden.
        SDL_ShowWindow(sdl->window);
        SDL_MinimizeWindow(sdl->window);
        break;
    case SHOW_MAXIMIZED:
        SDL_ShowWindow(sdl->window);
        SDL_MaximizeWindow(sdl->window);
        break;
    case SHOW_NORMAL:
    case SHOW_RESTORE:
        SDL_ShowWindow(sdl->window);
        SDL_RestoreWindow(sdl->window);
        break;
    case SHOW_SHOW:
    default:
        SDL_ShowWindow(sdl->window);
        break;
    }
    return wasVisible;
}

bool CSdlWindowSystem::isVisible(HostWindow window) const {
    const SSdlWindow* sdl = findSdl(window);
    return sdl && (SDL_GetWindowFlags(sdl->window) & SDL_WINDOW_SHOWN) != 0;
}

bool CSdlWindowSystem::isMinimized(HostWindow window) const {
    const SSdlWindow* sdl = findSdl(window);
    return sdl && (SDL_GetWindowFlags(sdl->window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool CSdlWindowSystem::setForegroundWindow(HostWindow window) {
    SSdlWindow* sdl = findSdl(window);
    if (!sdl) {
        return false;
    }
    SDL_RaiseWindow(sdl->window);
    return true;
}

bool CSdlWindowSystem::getClientRect(HostWindow window, SRect& rect) const {
    const SSdlWindow* sdl = findSdl(window);
    if (!sdl) {
        return false;
    }
    // The client area's own coordinates start at (0, 0), so right and bottom are simply its width
    // and height.
    rect = SRect();
    SDL_GetWindowSize(sdl->window, &rect.right, &rect.bottom);
    return true;
}

bool CSdlWindowSystem::getWindowRect(HostWindow window, SRect& rect) const {
    const SSdlWindow* sdl = findSdl(window);
    if (!sdl) {
        return false;
    }
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    SDL_GetWindowPosition(sdl->window, &x, &y);
    SDL_GetWindowSize(sdl->window, &width, &height);
    // The reverse of moveWindow: a client area at (104, 130) of 792 by 566 with insets of 30 at
    // the top and 4 elsewhere gives (100, 100) to (900, 700).
    const SRect insets = getInsets(*sdl);
    rect = SRect{x - insets.left, y - insets.top, x + width + insets.right, y + height + insets.bottom};
    return true;
}

bool CSdlWindowSystem::clientToScreen(HostWindow window, SPoint& point) const {
    const SSdlWindow* sdl = findSdl(window);
    if (!sdl) {
        return false;
    }
    int32_t x = 0;
    int32_t y = 0;
    SDL_GetWindowPosition(sdl->window, &x, &y);
    // SDL's window position is that of the client area, without the frame, so no insets are added.
    point.x += x;
    point.y += y;
    return true;
}

bool CSdlWindowSystem::setWindowIcon(HostWindow window, const SImageView& image) {
    SSdlWindow* sdl = findSdl(window);
    if (!sdl || !image.isValid()) {
        return false;
    }
    SDL_Surface* surface = wrapPixels(image);
    if (!surface) {
        return false;
    }
    SDL_SetWindowIcon(sdl->window, surface);
    SDL_FreeSurface(surface);
    return true;
}

// The X11 window id, or 0 when the window is unknown or SDL runs on another video driver.
uint32_t CSdlWindowSystem::getSystemWindowId(HostWindow window) const {
    const SSdlWindow* sdl = findSdl(window);
    if (!sdl) {
        return 0;
    }
    SDL_SysWMinfo info;
    // SDL checks this version to learn which layout of the structure the caller was built with;
    // the call fails if it isn't filled in.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl->window, &info)) {
        return 0;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        return static_cast<uint32_t>(info.info.x11.window);
    }
#endif
    return 0;
}

// True for the four key messages, but just MESSAGE_KEY_DOWN can queue something. Typed text
// already arrives from the translator as character messages, so only control characters are added
// here; queueing others would double them.
bool CSdlWindowSystem::translateMessage(const SMessage& message) {
    if (message.id != MESSAGE_KEY_DOWN && message.id != MESSAGE_KEY_UP &&
        message.id != MESSAGE_SYSTEM_KEY_DOWN && message.id != MESSAGE_SYSTEM_KEY_UP) {
        return false;
    }
    if (message.id == MESSAGE_KEY_DOWN) {
        uint8_t state[256];
        getKeyboardState(state);
        const char16_t control = getControlCharacter(static_cast<uint32_t>(message.first), state);
        if (control != 0) {
            queueMessage(makeKeyMessage(message.window, MESSAGE_CHARACTER, control, getKeyStroke(message)));
        }
    }
    return true;
}

// Handles everything SDL has waiting. True means that a wait was asked for and an event ended it;
// a call without waiting returns false even when it handled events.
bool CSdlWindowSystem::pumpSystemEvents(bool wait) {
    if (!m_videoStarted) {
        return false;
    }
    std::vector<SDL_Event> events;
    if (wait) {
        SDL_Event first;
        if (SDL_WaitEvent(&first) == 0) {
            return false;
        }
        events.push_back(first);
    }
    // SDL_PeepEvents doesn't collect input from the system by itself, so it is pumped first.
    SDL_PumpEvents();
    SDL_Event batch[64];
    int count = 0;
    // Takes 64 at a time until nothing is left: 150 events come as 64, 64 and 22. They are
    // gathered in one list before translation, so a key press and its text stay neighbours across
    // the edge of a batch.
    while ((count = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
        events.insert(events.end(), batch, batch + count);
    }

    // SDL reports no change of the desktop's mode: compare it with the last one seen.
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        const SDisplayMode now = toDisplayMode(desktop);
        // A width of 0 means no desktop mode was seen yet, so the first look posts nothing. While
        // a recorded mode is in force the desktop isn't the current mode, and its changes are not
        // posted.
        if (m_lastDesktop.width != 0 && !sameSize(now, m_lastDesktop) && !m_modeChanged) {
            postDisplayChange(now);
        }
        // Updated even when nothing was posted, so a change passed over here is not reported
        // later.
        m_lastDesktop = now;
    }

    // Keeps the screen position of the last button event, the place getCursorPos then answers
    // with. A click at (20, 30) in a window at (100, 50) is kept as (120, 80).
    if (isOldCursorWarpWanted()) {
        for (const SDL_Event& event : events) {
            SDL_Window* window = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP
                                     ? SDL_GetWindowFromID(event.button.windowID)
                                     : nullptr;
            if (window != nullptr) {
                SDL_GetWindowPosition(window, &m_oldButtonPlace.x, &m_oldButtonPlace.y);
                m_oldButtonPlace.x += event.button.x;
                m_oldButtonPlace.y += event.button.y;
                m_oldButtonSeen = true;
            }
        }
    }

    std::vector<SMessage> messages;
    m_translator.translate(events.data(), events.size(), *this, messages);
    for (const SMessage& message : messages) {
        // Paint requests mark the window instead of joining the queue; other messages are queued
        // in the order of their events.
        if (message.id == MESSAGE_PAINT) {
            invalidate(message.window);
        } else {
            queueMessage(message);
        }
    }
    return wait;
}

void CSdlWindowSystem::applyCapture(bool captured) {
    // Doesn't start video, unlike the cursor functions: without it there is no window to capture
    // the mouse for.
    if (m_videoStarted) {
        SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
    }
}

void CSdlWindowSystem::applyCursorShown(bool shown) {
    if (startVideo()) {
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    }
}

bool CSdlWindowSystem::createSystemCursor(HostCursor id, const SImageView& image, int32_t hotX,
                                          int32_t hotY) {
    if (!startVideo()) {
        return false;
    }
    SDL_Surface* surface = wrapPixels(image);
    if (!surface) {
        return false;
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (!cursor) {
        return false;
    }
    // The map owns the cursor until destroySystemCursor frees it. SDL copied the image, so the
    // caller's pixels are no longer needed. The id must not have a cursor yet.
    m_sdlCursors[id] = cursor;
    return true;
}

bool CSdlWindowSystem::createSystemArrow(HostCursor id) {
    if (!startVideo()) {
        return false;
    }
    SDL_Cursor* cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (!cursor) {
        return false;
    }
    m_sdlCursors[id] = cursor;
    return true;
}

void CSdlWindowSystem::destroySystemCursor(HostCursor id) {
    auto found = m_sdlCursors.find(id);
    if (found != m_sdlCursors.end()) {
        // If this cursor is the one in use, SDL goes back to its default one. An id without an
        // entry is ignored.
        SDL_FreeCursor(found->second);
        m_sdlCursors.erase(found);
    }
}

void CSdlWindowSystem::applyCursor(HostCursor id) {
    if (!startVideo()) {
        return;
    }
    auto found = m_sdlCursors.find(id);
    // An id without a cursor shows SDL's default one.
    SDL_SetCursor(found == m_sdlCursors.end() ? SDL_GetDefaultCursor() : found->second);
}

bool CSdlWindowSystem::getCursorPos(SPoint& point) const {
    if (!startVideo()) {
        return false;
    }
    // SDL's global state under X is refreshed by device events only: a pointer another program
    // warped keeps the place of the last button there. Over a window of ours the pointer is where
    // the motion SDL last read put it, as the game's own messages say.
    if (isOldCursorWarpWanted()) {
        // The old read as a desktop gave it: SDL's own warps refresh its state on some servers
        // (Xvfb), which would hide the stale place from the test.
        if (m_oldButtonSeen) {
            point = m_oldButtonPlace;
        } else {
            SDL_GetGlobalMouseState(&point.x, &point.y);
        }
        return true;
    }
    SDL_Window* focus = SDL_GetMouseFocus();
    // No window of this program has the pointer, so there is no motion to go by and the global
    // state is used.
    if (focus == nullptr) {
        SDL_GetGlobalMouseState(&point.x, &point.y);
        return true;
    }
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(focus, &x, &y);
    // This position is relative to the focused window's client area, so the window's place on the
    // screen is added.
    SDL_GetMouseState(&point.x, &point.y);
    point.x += x;
    point.y += y;
    return true;
}

bool CSdlWindowSystem::setCursorPos(int32_t x, int32_t y) {
    return startVideo() && SDL_WarpMouseGlobal(x, y) == 0;
}

// Describes the first display. The list is built anew on each call and is empty when video can't
// start.
std::vector<SDisplayMode> CSdlWindowSystem::listModes() const {
    std::vector<SDisplayMode> modes;
    if (!startVideo()) {
        return modes;
    }
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0) {
            modes.push_back(toDisplayMode(mode));
        }
    }
    // Some drivers (the offscreen one) list nothing; the mode in use is always on offer.
    SDL_DisplayMode desktop{};
    // The desktop's mode is put in front when checkDisplayMode, with its refresh rate counted,
    // doesn't find it in the list.
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 &&
        checkDisplayMode(toDisplayMode(desktop), true, modes) != DISPLAY_CHANGE_SUCCESSFUL) {
        modes.insert(modes.begin(), toDisplayMode(desktop));
    }
    return modes;
}

// Returns false for an index past the end, so a caller can count up from 0 until it fails.
bool CSdlWindowSystem::getDisplayMode(int32_t index, SDisplayMode& mode) const {
    const std::vector<SDisplayMode> modes = listModes();
    if (index < 0 || static_cast<size_t>(index) >= modes.size()) {
        return false;
    }
    mode = modes[static_cast<size_t>(index)];
    return true;
}

bool CSdlWindowSystem::getCurrentDisplayMode(SDisplayMode& mode) const {
    // The recorded mode comes before SDL's answer, so callers see the mode they set even while no
    // fullscreen window shows it.
    if (m_modeChanged) {
        mode = m_changedMode;
        return true;
    }
    SDL_DisplayMode desktop{};
    if (!startVideo() || SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        return false;
    }
    mode = toDisplayMode(desktop);
    return true;
}

// To be called after m_modeChanged and m_changedMode are updated: both the screen rectangle and
// applyFullscreen read them. before is the mode from ahead of the update, and a change in the
// refresh rate alone posts no message.
void CSdlWindowSystem::afterModeChange(const SDisplayMode& before) {
    for (HostWindow window : getWindows()) {
        SSdlWindow* sdl = findSdl(window);
        if (sdl->fullscreen) {
            sdl->fullscreen = false;
            applyFullscreen(*sdl, getScreenRect());
        }
    }
    SDisplayMode now;
    if (getCurrentDisplayMode(now) && !sameSize(now, before)) {
        postDisplayChange(now);
    }
}

// Records the mode and applies it to fullscreen windows; without one the display itself stays as
// it is. The current mode is read first because the update below changes what
// getCurrentDisplayMode returns.
EDisplayChangeResult CSdlWindowSystem::changeDisplayMode(const SDisplayMode& mode, bool withRefreshRate) {
    SDisplayMode before;
    if (!getCurrentDisplayMode(before)) {
        return DISPLAY_CHANGE_FAILED;
    }
    const std::vector<SDisplayMode> modes = listModes();
    const EDisplayChangeResult result = checkDisplayMode(mode, withRefreshRate, modes);
    if (result != DISPLAY_CHANGE_SUCCESSFUL) {
        return result;
    }
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    // Asking for the desktop's size and depth drops the recorded mode, whatever refresh rate was
    // asked for.
    if (sameSize(mode, toDisplayMode(desktop))) {
        m_modeChanged = false;
    } else {
        m_modeChanged = true;
        m_changedMode = mode;
        // Takes over the listed mode to get a refresh rate the display has. With 1280 by 720
        // listed at 60 and then at 144, a request that counts a rate of 144 takes the second; one
        // that ignores the rate takes the first, at 60.
        for (const SDisplayMode& listed : modes) {
            if (sameSize(listed, mode) && (!withRefreshRate || listed.refreshRate == mode.refreshRate)) {
                m_changedMode = listed;
                break;
            }
        }
    }
    afterModeChange(before);
    return DISPLAY_CHANGE_SUCCESSFUL;
}

EDisplayChangeResult CSdlWindowSystem::restoreDisplayMode() {
    SDisplayMode before;
    if (!getCurrentDisplayMode(before)) {
        return DISPLAY_CHANGE_FAILED;
    }
    // Without a recorded mode there is nothing to undo, and the call succeeds without touching a
    // window.
    if (m_modeChanged) {
        m_modeChanged = false;
        afterModeChange(before);
    }
    return DISPLAY_CHANGE_SUCCESSFUL;
}

bool CSdlWindowSystem::setGammaRamp(const SGammaRamp& ramp) {
    // SDL reaches the screen's ramps through a window on it.
    const std::vector<HostWindow> windows = getWindows();
    return !windows.empty() &&
           SDL_SetWindowGammaRamp(findSdl(windows.front())->window, ramp.red, ramp.green, ramp.blue) == 0;
}

bool CSdlWindowSystem::getGammaRamp(SGammaRamp& ramp) const {
    const std::vector<HostWindow> windows = getWindows();
    if (windows.empty()) {
        return false;
    }
    // Read into a local first, so the caller's ramp keeps its values when SDL fails.
    SGammaRamp read;
    if (SDL_GetWindowGammaRamp(findSdl(windows.front())->window, read.red, read.green, read.blue) != 0) {
        return false;
    }
    ramp = read;
    return true;
}

// Blocks until the box is answered, so the pointers into text and caption stay valid long enough.
// An unknown owner gives a box without a parent window, and buttons other than MESSAGE_BOX_YES_NO
// give a single OK.
EMessageBoxResult CSdlWindowSystem::showMessageBox(HostWindow owner, const std::string& text,
                                                   const std::string& caption, EMessageBoxButtons buttons) {
    // The button ids are the EMessageBoxResult values themselves, which is what allows the cast at
    // the end. They must not be negative, since SDL reports a box closed without a button as -1.
    SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
         MESSAGE_BOX_ANSWER_OK, "OK"}};
    SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, MESSAGE_BOX_ANSWER_YES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, MESSAGE_BOX_ANSWER_NO, "No"}};
    const bool askYesNo = buttons == MESSAGE_BOX_YES_NO;
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = getSdlWindow(owner);
    data.title = caption.empty() ? "Error" : caption.c_str();
    data.message = text.c_str();
    data.numbuttons = askYesNo ? 2 : 1;
    data.buttons = askYesNo ? yesNo : ok;
    int answer = -1;
    if (SDL_ShowMessageBox(&data, &answer) != 0) {
        return MESSAGE_BOX_FAILED;
    }
    if (answer < 0) {
        // Closed without a button: the answer the box's Esc gives.
        return askYesNo ? MESSAGE_BOX_ANSWER_NO : MESSAGE_BOX_ANSWER_OK;
    }
    return static_cast<EMessageBoxResult>(answer);
}

} // namespace host
} // namespace tov
