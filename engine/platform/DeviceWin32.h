#pragma once

#include "engine/platform/Device.h"

#include <cstdint>

namespace tov {

// The device the engine creates: the core plus the system description, the file system, the
// display modes, the window and the creation and replacement of the drivers. Main thread only.
// Real video drivers need the window; until the device makes one the window step is a hook that
// fails for them, so they are reported as not created.
class CDeviceWin32 : public CDevice {
public:
    // After the core's steps: the system description (logged at INF), the file system on this
    // device, the display modes of the window system, the window step, the audio driver, the
    // video driver, then the managers. A driver that does not come up is left null.
    explicit CDeviceWin32(const SDeviceParams& params, SDeviceHost host = SDeviceHost());

    // Copies params over the device's; when a video driver exists, posts the released event and
    // releases it; leaving fullscreen restores the display mode; with fullscreen and
    // desktopSizeWhenFullscreen the window size becomes the desktop's; then the window step and
    // the driver's creation. False when no driver came up (the reason logged at ERR).
    bool initVideo(const video::SVideoParams& params) override;
    // Stores params; when an audio driver exists, posts the released event, removes it from the
    // receivers and releases it; then creates the new one. False when none came up.
    bool initAudio(const audio::SAudioParams& params) override;

protected:
    ~CDeviceWin32() override = default;

    // The window step before a video driver is made: true when a window is there for it. The
    // null driver needs none (false, silently); without a window system of its own the device
    // logs "Can't create window" at ERR for the driver types that need one and gives false.
    // During construction this class's own step runs, whatever a derived class puts in its place.
    virtual bool createWindow();

    // Creates the driver of the current video parameters; real ones only when windowReady. On
    // success it gets the device timer, and the created event is posted. False, with the
    // driver type's ERR line, when none came up.
    bool createVideoDriver(bool windowReady);
    // Creates the driver of the current audio parameters, logs "Using audio: " and its
    // description, posts the created event and registers it at priority 1. False, with the
    // driver type's ERR line, when none came up.
    bool createAudioDriver();
    // Switches the display to width x height x bits for fullscreen use, with the refresh rate
    // and then without it; on success the video parameters become fullscreen. False, with the
    // system's reason at ERR, when the display refuses.
    bool switchToFullscreen(int32_t width, int32_t height, uint32_t bits);
};

} // namespace tov
