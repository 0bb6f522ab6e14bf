#pragma once

#include "engine/platform/host/HostShell.h"
#include "engine/platform/host/HostWindowCore.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tov {
namespace host {

// A window system held in memory that tests drive: they post the messages a user would cause,
// script the display's answers, the desktop, the cursor, key states and characters and the
// message box's answer, and read back what the code under test asked for. Nothing reaches a
// screen. At first the desktop is 1920 x 1080 x 32 at 60 Hz and the only mode, frames are 3 x 3
// with a 19-pixel caption, the cursor is at (0, 0) and message boxes fail.
class CFakeWindowSystem : public CWindowSystemCore {
public:
    CFakeWindowSystem();
    ~CFakeWindowSystem() override;

    bool moveWindow(HostWindow window, const SRect& rect, bool repaint) override;
    bool setTopmost(HostWindow window, bool topmost) override;
    bool showWindow(HostWindow window, EShowCommand command) override;
    bool isVisible(HostWindow window) const override;
    bool isMinimized(HostWindow window) const override;
    bool setForegroundWindow(HostWindow window) override;
    bool getClientRect(HostWindow window, SRect& rect) const override;
    bool getWindowRect(HostWindow window, SRect& rect) const override;
    bool clientToScreen(HostWindow window, SPoint& point) const override;
    SFrameMetrics getFrameMetrics() const override { return m_frame; }
    bool setWindowIcon(HostWindow window, const SImageView& image) override;
    uint32_t getSystemWindowId(HostWindow window) const override;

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

    // Script.

    // Makes mode the desktop's (and the mode in use); the mode list becomes {mode}.
    void setDesktopMode(const SDisplayMode& mode);
    // Replaces the list of modes the display offers (the desktop's stays as set).
    void setDisplayModes(const std::vector<SDisplayMode>& modes);
    // Queues the answer of a later display change; changes without a queued answer are checked
    // against the mode list.
    void queueDisplayChangeResult(EDisplayChangeResult result);
    // Sets the frame of captioned windows.
    void setFrameMetrics(const SFrameMetrics& frame) { m_frame = frame; }
    // Holds the key down (or releases it) in the keyboard state; the toggle bit flips on a press.
    void setKeyState(uint32_t virtualKey, bool down);
    // Makes the key type the character (0: none) until told otherwise.
    void setKeyCharacter(uint32_t virtualKey, char16_t character);
    // Makes every later message box answer so.
    void setMessageBoxAnswer(EMessageBoxResult answer) { m_messageBoxAnswer = answer; }
    // Makes setting and reading the gamma ramp fail (true) or work.
    void setGammaFails(bool fails) { m_gammaFails = fails; }
    // Makes the system refuse new windows (true) or make them.
    void setCreateWindowFails(bool fails) { m_createFails = fails; }

    // What the code under test did.

    // One display change asked for, in order.
    struct SDisplayChangeRequest {
        SDisplayMode mode;
        bool withRefreshRate = false;
        // True for restoreDisplayMode.
        bool restore = false;
    };
    const std::vector<SDisplayChangeRequest>& getDisplayChangeRequests() const { return m_displayRequests; }
    // One message box shown, in order.
    struct SMessageBoxCall {
        HostWindow owner = 0;
        std::string text;
        std::string caption;
        EMessageBoxButtons buttons = MESSAGE_BOX_OK;
    };
    const std::vector<SMessageBoxCall>& getMessageBoxCalls() const { return m_messageBoxes; }
    // The launcher behind openAddress (script it, or read what was started).
    CFakeLauncher& getFakeLauncher() { return m_launcher; }
    // True while the cursor's display counter is 0 or more.
    bool isCursorShown() const { return m_cursorShown; }
    // Every point setCursorPos moved the cursor to, in order, since the last clear.
    const std::vector<SPoint>& getCursorMoves() const { return m_cursorMoves; }
    void clearCursorMoves() { m_cursorMoves.clear(); }
    // The cursor that is shown now, as the system sees it.
    HostCursor getShownCursor() const { return m_shownCursor; }
    // The hot spot a cursor was made with; false for an unknown cursor.
    bool getCursorHotSpot(HostCursor cursor, SPoint& hotSpot) const;
    // The pixels (0xAARRGGBB, rows top down) a cursor was made with; empty for an unknown one.
    std::vector<uint32_t> getCursorPixels(HostCursor cursor) const;
    // True while the window is kept above all others.
    bool isTopmost(HostWindow window) const;
    // The window brought to the front last (0 for none).
    HostWindow getForegroundWindow() const { return m_foreground; }
    // The size of the window's icon; false when it has none.
    bool getWindowIconSize(HostWindow window, int32_t& width, int32_t& height) const;
    // How many waits found no message (a blocking wait on an empty queue returns at once).
    int32_t getEmptyWaitCount() const { return m_emptyWaits; }

private:
    struct SFakeWindow : SWindowRecord {
        SRect rect;
        bool visible = false;
        bool minimized = false;
        bool maximized = false;
        bool topmost = false;
        int32_t iconWidth = 0;
        int32_t iconHeight = 0;
    };

    std::unique_ptr<SWindowRecord> createSystemWindow(HostWindow handle, const SWindowDesc& desc,
                                                      const SImageView& icon) override;
    void destroySystemWindow(SWindowRecord& record) override;
    void applyCaption(SWindowRecord&) override {}
    void applyStyle(SWindowRecord& record) override;
    bool pumpSystemEvents(bool wait) override;
    char16_t getTypedCharacter(uint32_t virtualKey) const override;
    void applyCapture(bool) override {}
    void applyCursorShown(bool shown) override { m_cursorShown = shown; }
    bool createSystemCursor(HostCursor id, const SImageView& image, int32_t hotX, int32_t hotY) override;
    bool createSystemArrow(HostCursor id) override;
    void destroySystemCursor(HostCursor id) override {
        m_hotSpots.erase(id);
        m_cursorPixels.erase(id);
    }
    void applyCursor(HostCursor id) override { m_shownCursor = id; }
    IHostLauncher& getLauncher() override { return m_launcher; }

    SFakeWindow* findFake(HostWindow window) const;
    // The client rectangle of a window of the style with the outer rectangle, in screen pixels.
    SRect getClientArea(const SRect& outer, uint32_t style) const;
    // Posts the size message of the window's state.
    void postSize(SFakeWindow& window);

    SDisplayMode m_desktop;
    SDisplayMode m_current;
    std::vector<SDisplayMode> m_modes;
    std::deque<EDisplayChangeResult> m_displayResults;
    std::vector<SDisplayChangeRequest> m_displayRequests;
    SFrameMetrics m_frame;
    SPoint m_cursorPos;
    std::vector<SPoint> m_cursorMoves;
    std::map<uint32_t, char16_t> m_keyCharacters;
    EMessageBoxResult m_messageBoxAnswer = MESSAGE_BOX_FAILED;
    std::vector<SMessageBoxCall> m_messageBoxes;
    SGammaRamp m_gamma;
    bool m_gammaFails = false;
    bool m_createFails = false;
    CFakeLauncher m_launcher;
    bool m_cursorShown = true;
    HostCursor m_shownCursor = 0;
    std::map<HostCursor, SPoint> m_hotSpots;
    std::map<HostCursor, std::vector<uint32_t>> m_cursorPixels;
    HostWindow m_foreground = 0;
    int32_t m_emptyWaits = 0;
};

} // namespace host
} // namespace tov
