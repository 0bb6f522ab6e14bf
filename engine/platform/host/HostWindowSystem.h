#pragma once

#include "engine/platform/host/HostMessages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace host {

// A display mode.
struct SDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    // Hz; 0 when the system does not say.
    int32_t refreshRate = 0;
};

bool operator==(const SDisplayMode& a, const SDisplayMode& b);

// Results of a display-mode change, in the Windows numbering the device maps to its texts.
enum EDisplayChangeResult : int32_t {
    DISPLAY_CHANGE_SUCCESSFUL = 0,
    DISPLAY_CHANGE_RESTART = 1,
    DISPLAY_CHANGE_FAILED = -1,
    DISPLAY_CHANGE_BAD_MODE = -2,
    DISPLAY_CHANGE_NOT_UPDATED = -3,
    DISPLAY_CHANGE_BAD_FLAGS = -4,
    DISPLAY_CHANGE_BAD_PARAM = -5,
    DISPLAY_CHANGE_BAD_DUAL_VIEW = -6,
};

// The answer a change for mode would get on a display offering modes: successful when a listed
// mode has its width, height and bits per pixel (and its refresh rate when withRefreshRate),
// else bad mode.
EDisplayChangeResult checkDisplayMode(const SDisplayMode& mode, bool withRefreshRate,
                                      const std::vector<SDisplayMode>& modes);

// The three gamma ramps of the screen, 256 entries each.
struct SGammaRamp {
    uint16_t red[256] = {};
    uint16_t green[256] = {};
    uint16_t blue[256] = {};
};

// Pixels handed to the window system: width x height 32-bit ARGB words (alpha in bits 24-31),
// rows top-down without padding. Not owned.
struct SImageView {
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* pixels = nullptr;

    // True when the view has a positive size and pixels.
    bool isValid() const { return width > 0 && height > 0 && pixels; }
};

// A window class: its name, the procedure of its windows and their icon (optional).
struct SWindowClass {
    std::string name;
    WindowProcedure procedure;
    SImageView icon;
};

// What a new window is made of: its class, caption (UTF-8), style (EWindowStyle bits) and outer
// rectangle in screen pixels.
struct SWindowDesc {
    std::string className;
    std::string caption;
    uint32_t style = 0;
    SRect rect;
};

// The frame around a window with a caption: the width and height of its border and the height of
// its caption, in pixels.
struct SFrameMetrics {
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t captionHeight = 0;
};

// How showWindow changes a window.
enum EShowCommand : int32_t {
    SHOW_HIDE = 0,
    SHOW_NORMAL = 1,
    SHOW_MINIMIZED = 2,
    SHOW_MAXIMIZED = 3,
    SHOW_SHOW = 5,
    SHOW_MINIMIZE = 6,
    SHOW_RESTORE = 9,
};

// Buttons of a message box.
enum EMessageBoxButtons : int32_t {
    MESSAGE_BOX_OK = 0,
    MESSAGE_BOX_YES_NO = 4,
};

// The answer of a message box; failed when no box could be shown.
enum EMessageBoxResult : int32_t {
    MESSAGE_BOX_FAILED = 0,
    MESSAGE_BOX_ANSWER_OK = 1,
    MESSAGE_BOX_ANSWER_YES = 6,
    MESSAGE_BOX_ANSWER_NO = 7,
};

// The window system the device talks to in place of the Windows interfaces: windows and their
// procedures, the message queue, input state, the cursor, the display, message boxes and the
// shell. Used on the main thread only; messages made by the system (input, window changes)
// arrive through the queue in the order they happened.
class IHostWindowSystem {
public:
    virtual ~IHostWindowSystem() = default;

    // Window classes and windows.

    // Registers a class; false when the name is empty or taken, or the procedure is missing.
    virtual bool registerWindowClass(const SWindowClass& windowClass) = 0;
    // Removes a class; false when it is unknown or one of its windows still exists.
    virtual bool unregisterWindowClass(const std::string& name) = 0;
    // Creates a window of a registered class, shown when the style has STYLE_VISIBLE; 0 when
    // the class is unknown or the system refuses. A shown window gets a size message (restored)
    // and a paint through the queue.
    virtual HostWindow createWindow(const SWindowDesc& desc) = 0;
    // Sends the destroy message to the window's procedure, then removes the window (releasing
    // the mouse capture it held); false when it is no window.
    virtual bool destroyWindow(HostWindow window) = 0;
    // True while window exists.
    virtual bool isWindow(HostWindow window) const = 0;
    // Replaces the window's style (EWindowStyle bits); false when it is no window.
    virtual bool setWindowStyle(HostWindow window, uint32_t style) = 0;
    // The window's style; 0 when it is no window.
    virtual uint32_t getWindowStyle(HostWindow window) const = 0;
    // Moves and sizes the window to the outer rectangle (screen pixels), repainting it when
    // asked; a change of client size arrives as a size message. A popup without caption that
    // covers the whole screen is made fullscreen. False when it is no window.
    virtual bool moveWindow(HostWindow window, const SRect& rect, bool repaint) = 0;
    // Keeps the window above all others (true) or in the normal order; false when it is no window.
    virtual bool setTopmost(HostWindow window, bool topmost) = 0;
    // Hides, shows, minimises, maximises or restores the window; the change arrives as a size
    // message. True when the window was visible before; false also when it is no window.
    virtual bool showWindow(HostWindow window, EShowCommand command) = 0;
    // True when the window is shown (minimised counts as shown).
    virtual bool isVisible(HostWindow window) const = 0;
    // True when the window is minimised.
    virtual bool isMinimized(HostWindow window) const = 0;
    // Brings the window to the front and gives it the keyboard; false when it is no window.
    virtual bool setForegroundWindow(HostWindow window) = 0;
    // The window's caption (UTF-8); empty when it is no window.
    virtual std::string getWindowText(HostWindow window) const = 0;
    // Stores the client area (0, 0, width, height); false, rect untouched, when it is no window.
    virtual bool getClientRect(HostWindow window, SRect& rect) const = 0;
    // Stores the outer rectangle in screen pixels; false, rect untouched, when it is no window.
    virtual bool getWindowRect(HostWindow window, SRect& rect) const = 0;
    // Turns a client point into screen pixels; false, point untouched, when it is no window.
    virtual bool clientToScreen(HostWindow window, SPoint& point) const = 0;
    // The outer rectangle a window of the style has around the client rectangle.
    virtual SRect adjustWindowRect(const SRect& client, uint32_t style) const = 0;
    // The frame of a window with a caption.
    virtual SFrameMetrics getFrameMetrics() const = 0;
    // Makes the image the window's icon (copied); false when it is no window or the image is
    // not valid.
    virtual bool setWindowIcon(HostWindow window, const SImageView& image) = 0;
    // The id another program finds the window by (the X11 window id); 0 when there is none.
    virtual uint32_t getSystemWindowId(HostWindow window) const = 0;

    // The message queue.

    // Queues a message for its window (0: for the thread); false when the window is not 0 and
    // is no window.
    virtual bool postMessage(const SMessage& message) = 0;
    // Makes the queue give a quit message with the exit code once every posted message was taken.
    virtual void postQuitMessage(int32_t exitCode) = 0;
    // Calls the window's procedure at once and returns its result; 0 when it is no window.
    virtual intptr_t sendMessage(const SMessage& message) = 0;
    // The same, for a sender that waits at most timeoutMs: the window belongs to this thread, so
    // its procedure runs at once. Stores the result; false when it is no window.
    virtual bool sendMessageTimeout(const SMessage& message, uint32_t timeoutMs, intptr_t& result) = 0;
    // Takes the next message without waiting (remove false: leaves it queued); order: posted
    // messages, then quit, then a paint for a window that needs one. False when there is none.
    virtual bool peekMessage(SMessage& message, bool remove) = 0;
    // Takes the next message, waiting for one; false when it is the quit message (stored in
    // message) or when the wait ends without one.
    virtual bool waitMessage(SMessage& message) = 0;
    // Queues the character messages a key message types; true for key messages.
    virtual bool translateMessage(const SMessage& message) = 0;
    // Hands a message to its window's procedure and returns the result; 0 for a thread message.
    virtual intptr_t dispatchMessage(const SMessage& message) = 0;
    // What the system does with a message a procedure does not handle: close destroys the
    // window, the system close command sends close, minimise, maximise and restore commands
    // change the window, set-text sets the caption, paint erases the background, Alt+F4 asks to
    // close; everything else (move and size loops, the key menu, the screen saver) does nothing.
    virtual intptr_t defaultWindowProcedure(const SMessage& message) = 0;

    // Keyboard and mouse.

    // Stores the keyboard state as of the last message taken from the queue: one byte per
    // virtual key, KEY_STATE_DOWN while held, KEY_STATE_TOGGLED flipping with every press.
    virtual bool getKeyboardState(uint8_t state[256]) const = 0;
    // Writes the UTF-16 units the key types with the keyboard state into buffer (at most
    // capacity); returns how many (0 when it types none).
    virtual int32_t toUnicode(uint32_t virtualKey, uint32_t scanCode, const uint8_t state[256],
                              char16_t* buffer, int32_t capacity) = 0;
    // Gives the window the mouse (it then gets mouse messages from outside its area too);
    // returns the window that held it before (0 for none).
    virtual HostWindow setCapture(HostWindow window) = 0;
    // Takes the mouse back from the window holding it; false when none did.
    virtual bool releaseCapture() = 0;
    // The window holding the mouse; 0 for none.
    virtual HostWindow getCapture() const = 0;
    // Stores the cursor position in screen pixels, where the last pointer message taken from the
    // system put it; false, point untouched, when unknown.
    virtual bool getCursorPos(SPoint& point) const = 0;
    // Moves the cursor to the screen point; false when the system refuses.
    virtual bool setCursorPos(int32_t x, int32_t y) = 0;
    // Raises (show) or lowers the display counter and returns its new value; the cursor is shown
    // while the counter is 0 or more. It starts at 0.
    virtual int32_t showCursor(bool show) = 0;
    // A cursor from the image with its hot spot; 0 when the image is not valid, the hot spot lies
    // outside it or the system has no cursors (the headless drivers). The caller destroys it.
    virtual HostCursor createCursor(const SImageView& image, int32_t hotX, int32_t hotY) = 0;
    // The standard arrow, owned by the window system; 0 when the system has no cursors.
    virtual HostCursor getStandardArrow() = 0;
    // Makes cursor the one shown over the windows (0: the system's default pointer) and returns
    // the one set before; an unknown cursor changes nothing and gives 0.
    virtual HostCursor setCursor(HostCursor cursor) = 0;
    // The cursor set now (0 until one is set).
    virtual HostCursor getCursor() const = 0;
    // Destroys a cursor made by createCursor (the one shown makes way for the arrow); false for
    // an unknown one and for the standard arrow.
    virtual bool destroyCursor(HostCursor cursor) = 0;

    // The display.

    // Stores display mode index (0, 1, ...); false past the last one.
    virtual bool getDisplayMode(int32_t index, SDisplayMode& mode) const = 0;
    // Stores the mode in use now: the desktop's unless changed.
    virtual bool getCurrentDisplayMode(SDisplayMode& mode) const = 0;
    // Switches the display to the mode for fullscreen use, matching the refresh rate only when
    // asked; every window gets a display-change message when the mode changed.
    virtual EDisplayChangeResult changeDisplayMode(const SDisplayMode& mode, bool withRefreshRate) = 0;
    // Puts the desktop's mode back.
    virtual EDisplayChangeResult restoreDisplayMode() = 0;
    // Applies the gamma ramps to the screen; false when the system refuses.
    virtual bool setGammaRamp(const SGammaRamp& ramp) = 0;
    // Stores the screen's gamma ramps; false, ramp untouched, when they cannot be read.
    virtual bool getGammaRamp(SGammaRamp& ramp) const = 0;

    // Message boxes and the shell.

    // Shows a modal box with the text (UTF-8), caption (empty: "Error") and buttons over the
    // owner (0: none) until the user answers; failed when no box can be shown.
    virtual EMessageBoxResult showMessageBox(HostWindow owner, const std::string& text,
                                             const std::string& caption, EMessageBoxButtons buttons) = 0;
    // Opens an http:// or https:// address in the user's browser; false for any other text and
    // when the browser cannot be started.
    virtual bool openAddress(const std::string& address) = 0;
};

// For tests only: true while the environment variable TOV_TEST_OLD_CURSOR_WARP is set to "1",
// which brings back the cursor handling that threw the pointer back to a stale place: the SDL
// window system reads the pointer at the place of the last button pressed or let go, as SDL's
// global state gave it on a desktop once another program warped the pointer (on some X servers
// SDL's own warps refresh that state, which would hide the fault), and the cursor control moves
// the pointer there and back after every cursor image and to itself when the cursor is shown or
// hidden. Read at every use; unset, it changes nothing.
bool isOldCursorWarpWanted();

// The window system the device uses: SDL's unless replaced (made on first use). Adds no
// ownership.
IHostWindowSystem& getWindowSystem();
// Makes system the one getWindowSystem gives (null: SDL's again) and returns the one set before
// (null for SDL's). The caller keeps ownership and puts the previous one back before system goes.
IHostWindowSystem* setWindowSystem(IHostWindowSystem* system);

} // namespace host
} // namespace tov
