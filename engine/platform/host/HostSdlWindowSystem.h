#pragma once

#include "engine/platform/host/HostSdlEvents.h"
#include "engine/platform/host/HostShell.h"
#include "engine/platform/host/HostWindowCore.h"

#include <SDL.h>

#include <map>

namespace tov {
namespace host {

// The window system of SDL: real windows on the desktop (or on SDL's dummy and offscreen
// drivers), SDL's events as messages, its display modes, cursors and gamma, its message boxes,
// and "xdg-open" for addresses. SDL's video starts with the first call that needs it and stops
// with the object. A popup without caption that covers the screen becomes a fullscreen window
// at the desktop's size (or in a display mode changeDisplayMode switched to). The screen saver
// stays off while a window exists.
class CSdlWindowSystem final : public CWindowSystemCore, private ISdlWindowLookup {
public:
    CSdlWindowSystem();
    ~CSdlWindowSystem() override;

    bool moveWindow(HostWindow window, const SRect& rect, bool repaint) override;
    bool setTopmost(HostWindow window, bool topmost) override;
    bool showWindow(HostWindow window, EShowCommand command) override;
    bool isVisible(HostWindow window) const override;
    bool isMinimized(HostWindow window) const override;
    bool setForegroundWindow(HostWindow window) override;
    bool getClientRect(HostWindow window, SRect& rect) const override;
    bool getWindowRect(HostWindow window, SRect& rect) const override;
    bool clientToScreen(HostWindow window, SPoint& point) const override;
    SFrameMetrics getFrameMetrics() const override;
    bool setWindowIcon(HostWindow window, const SImageView& image) override;
    uint32_t getSystemWindowId(HostWindow window) const override;
    // Characters come from SDL's text input; only the control characters are made here.
    bool translateMessage(const SMessage& message) override;

    bool getCursorPos(SPoint& point) const override;
    bool setCursorPos(int32_t x, int32_t y) override;

    bool getDisplayMode(int32_t index, SDisplayMode& mode) const override;
    bool getCurrentDisplayMode(SDisplayMode& mode) const override;
    EDisplayChangeResult changeDisplayMode(const SDisplayMode& mode, bool withRefreshRate) override;
    EDisplayChangeResult restoreDisplayMode() override;
    bool setGammaRamp(const SGammaRamp& ramp) override;
    bool getGammaRamp(SGammaRamp& ramp) const override;

    EMessageBoxResult showMessageBox(HostWindow owner, const std::string& text, const std::string& caption,
                                     EMessageBoxButtons buttons) override;

    // The SDL window behind a window (for the video back-ends); null when it is no window.
    SDL_Window* getSdlWindow(HostWindow window) const;

private:
    struct SSdlWindow : SWindowRecord {
        SDL_Window* window = nullptr;
        uint32_t sdlId = 0;
        bool fullscreen = false;
    };

    std::unique_ptr<SWindowRecord> createSystemWindow(HostWindow handle, const SWindowDesc& desc,
                                                      const SImageView& icon) override;
    void destroySystemWindow(SWindowRecord& record) override;
    void applyCaption(SWindowRecord& record) override;
    void applyStyle(SWindowRecord& record) override;
    bool pumpSystemEvents(bool wait) override;
    void applyCapture(bool captured) override;
    void applyCursorShown(bool shown) override;
    bool createSystemCursor(HostCursor id, const SImageView& image, int32_t hotX, int32_t hotY) override;
    bool createSystemArrow(HostCursor id) override;
    void destroySystemCursor(HostCursor id) override;
    void applyCursor(HostCursor id) override;
    IHostLauncher& getLauncher() override { return m_launcher; }

    bool findSdlWindow(uint32_t sdlWindowId, SSdlWindowState& state) const override;
    std::vector<HostWindow> getAllWindows() const override { return getWindows(); }

    // Starts SDL's video once; false when it cannot start.
    bool startVideo() const;
    SSdlWindow* findSdl(HostWindow window) const;
    // The frame SDL reports around the window: left, top, right and bottom insets.
    SRect getInsets(const SSdlWindow& window) const;
    // Makes the window fullscreen when its style and rectangle say so, else windowed.
    void applyFullscreen(SSdlWindow& window, const SRect& rect);
    // The screen's rectangle in the mode in use.
    SRect getScreenRect() const;
    // Every mode SDL lists for the first display.
    std::vector<SDisplayMode> listModes() const;
    // Applies the mode in use to every fullscreen window and tells the windows when it changed.
    void afterModeChange(const SDisplayMode& before);

    mutable bool m_videoStarted = false;
    CSdlEventTranslator m_translator;
    std::map<HostCursor, SDL_Cursor*> m_sdlCursors;
    CProcessLauncher m_launcher;
    // The mode changeDisplayMode switched to; unused while the desktop's is in use.
    bool m_modeChanged = false;
    SDisplayMode m_changedMode;
    SDisplayMode m_lastDesktop;
    // For the old cursor warp only: the screen point of the last button pressed or let go.
    bool m_oldButtonSeen = false;
    SPoint m_oldButtonPlace;
};

} // namespace host
} // namespace tov
