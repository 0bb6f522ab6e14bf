#pragma once

#include "engine/platform/Device.h"
#include "engine/platform/ImagePresenter.h"
#include "engine/platform/host/HostMessages.h"

#include <cstdint>
#include <string>

namespace tov {

// The device the engine creates: the core plus the system description, the file system, the
// display modes, the desktop window with its window procedure, the message pump that alternates
// window messages with frames, the creation and replacement of the drivers, fullscreen display
// modes, the gamma ramp, the window title and opening addresses. Everything runs on the main
// thread, through the host window system (host::getWindowSystem()).
class CDeviceWin32 : public CDevice, public IImagePresenter {
public:
    // After the core's steps: the system description (logged at INF), the file system on this
    // device, the display modes of the window system, the window (none for the null driver), the
    // audio driver, the video driver, then the managers. A driver that does not come up is left
    // null.
    explicit CDeviceWin32(const SDeviceParams& params, SDeviceHost host = SDeviceHost());

    // Copies params over the device's and tells the cursor control the fullscreen flag; when a
    // video driver exists, posts the released event and releases it; leaving fullscreen restores
    // the display mode; with fullscreen and desktopSizeWhenFullscreen the window size becomes
    // the desktop's; then the window (made on the first real driver type, kept afterwards) and
    // the driver, and the window is brought to the front. False when no driver came up (the
    // reason logged at ERR).
    bool initVideo(const video::SVideoParams& params) override;
    // Stores params; when an audio driver exists, posts the released event, removes it from the
    // receivers and releases it; then creates the new one. False when none came up.
    bool initAudio(const audio::SAudioParams& params) override;
    // One pass of the pump: false once the window was destroyed or the quit message came.
    // Otherwise takes one window message (waiting for one while minimised) and dispatches it; a
    // pass without a message applies a pending resize, runs the frame runner and sleeps 1 ms
    // (20 ms while not updating or inactive; no sleep with an external window).
    bool run() override;
    // Logs "closeDevice() was called", then closes the window at once, without asking.
    void closeDevice() override;

    // Sets the window's caption (sent with a 2000 ms limit); nothing without a window.
    void setWindowTitle(const core::CStringW& title) override;
    // True while the application is active.
    bool isActive() const override;
    // True while the window is minimised (a maximised window does not count).
    bool isWindowMinimized() const override;
    // Hides the window.
    void hideWindow() override;
    // Builds a 256-entry ramp per channel from its gamma (> 0; else every entry is the
    // brightness term plus 65535), brightness and contrast, and applies the three to the screen.
    // False when contrast is 2 or more (the ramp's divisor would be 0 or negative) or the screen
    // refuses them.
    bool setGammaRamp(float red, float green, float blue, float brightness, float contrast) override;
    // Reads the screen's ramps and estimates each channel's gamma (1 when the ramp tells none);
    // brightness and contrast come back as 0. False, the outputs untouched, when unreadable.
    bool getGammaRamp(float& red, float& green, float& blue, float& brightness,
                      float& contrast) const override;
    // Opens an http:// or https:// address in the user's browser. Anything else, or a browser
    // that cannot be started, logs "Unable to open URL: " and the text at WRN: false.
    bool openURL(const core::CString& address) override;
    // Sleeps ms milliseconds through the host sleep; with pauseTimer a running device timer is
    // stopped for that time.
    virtual void sleep(uint32_t ms, bool pauseTimer);

    // Draws image stretched over the client area of window (0: the device window), from
    // sourceRect (null: all of it). Only windows of the SDL window system take pixels: false
    // elsewhere, and for a missing image or an empty source.
    bool presentImage(video::CSoftwareImage* image, uint32_t window = 0,
                      const core::CRect<int32_t>* sourceRect = nullptr) override;

    // The device window (own or external); 0 while there is none.
    host::HostWindow getWindow() const { return m_window; }

protected:
    // Removes the window from the window table (its messages then get the default processing),
    // restores the display mode when fullscreen and lets go of the window class once its window
    // is gone. The window itself is destroyed by closing, not here.
    ~CDeviceWin32() override;

    // Makes the window a real video driver draws into; true when there is one. The null driver
    // needs none (false, silently); an existing window is kept (its handle recorded in the video
    // parameters). A handle in the parameters makes that window the device's (external); else
    // the device registers its class (named by "TitleCaption", with "icon.ico" of the working
    // folder as its icon when an image codec reads it) and creates its window, centred, with the
    // client size asked for, or as a popup over the screen when fullscreen. Logs "Can't register
    // window class" or "Can't create window" at ERR when the system refuses: false. A new window
    // gets the cursor control, told the fullscreen flag. During construction this class's own
    // step runs, whatever a derived class puts in its place.
    virtual bool createWindow();

    // Creates the driver of the current video parameters; real ones only when windowReady. Sets
    // the window's style and place for the parameters first, and afterwards shows it at its
    // final size. On success it gets the device timer and the created event is posted. False,
    // with the driver type's ERR line, when none came up.
    bool createVideoDriver(bool windowReady);
    // Creates the driver of the current audio parameters, logs "Using audio: " and its
    // description, posts the created event and registers it at priority 1. False, with the
    // driver type's ERR line, when none came up.
    bool createAudioDriver();
    // Switches the display to width x height x bits for fullscreen use, with the refresh rate
    // and then without it; on success the video parameters become fullscreen. False, with the
    // system's reason at ERR, when the display refuses.
    bool switchToFullscreen(int32_t width, int32_t height, uint32_t bits);

    // The device's window procedure: turns one message of its window into events and state
    // (active, shown, a pending resize, closed) and returns the message's result.
    intptr_t handleWindowMessage(const host::SMessage& message);

private:
    // The procedure of the device windows' class: the message goes to the device of its window,
    // or to the default processing for a window without one.
    static intptr_t windowProcedure(const host::SMessage& message);
    // "icon.ico" of the working folder as 32-bit ARGB (count 1 for the caller); null when it is
    // missing or no image codec reads it.
    video::CSoftwareImage* loadIconImage() const;
    // The outer rectangle of the window for the current parameters: the client size adjusted
    // for the style, at (0, 0) when fullscreen, else centred on the screen.
    host::SRect getWindowRectangle(uint32_t style) const;
    // The window style of the current parameters.
    uint32_t getWindowStyle() const;
    // Applies a size change that came in: the driver is told and the resized event posted.
    void applyPendingResize();
    // Hands the Direct3D stand-in a presenter into the window (SDL's window system only).
    void setUpDirect3DPresenter();
    // Posts a key event of the message's key with the keyboard state as it is now: the
    // character it types and the modifiers held.
    void postKeyEvent(const host::SMessage& message, bool down);
    // A character message: one UTF-16 unit of typed text. The unit the last key-down carried is
    // that key's own and is passed over, control characters come with their keys, a surrogate
    // pair is joined; any other whole character is posted as a character event.
    void postCharacter(char16_t unit);

    host::HostWindow m_window = 0;
    bool m_shown = false;
    bool m_active = false;
    bool m_resizePending = false;
    bool m_closed = false;
    // The class of the device's own window; empty for none or an external window.
    std::string m_className;
    // The Direct3D stand-in presents into the window through the device's presenter.
    bool m_presenterSet = false;
    // Mouse buttons pressed inside the window (its capture holds while positive).
    int32_t m_captureCount = 0;
    // The character the last key-down carried (0: none), which its character message repeats.
    char16_t m_keyDownCharacter = 0;
    // The first half of a surrogate pair, waiting for its second (0: none).
    char16_t m_highSurrogate = 0;
};

} // namespace tov
