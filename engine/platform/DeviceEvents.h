#pragma once

#include "engine/core/Event.h"

#include <cstdint>

namespace tov {

namespace video {
class IDriver;
} // namespace video

namespace audio {
class IAudioDriver;
} // namespace audio

// Events the device posts about drivers, time, frames, the window and user input. Each is created
// by its poster with count 1 and released by the poster after delivery.

// 10: the video driver is about to be released.
class CEventVideoDriverReleased : public CEventDevice {
    TOV_EVENT_TYPE(CEventVideoDriverReleased, CEventDevice, 10)
    CEventVideoDriverReleased() = default;
};

// 11: a new video driver came up.
class CEventVideoDriverCreated : public CEventDevice {
    TOV_EVENT_TYPE(CEventVideoDriverCreated, CEventDevice, 11)
    // The event holds no reference to driver.
    explicit CEventVideoDriverCreated(video::IDriver* driver);
    // The new driver, not owned by the event; a receiver that keeps it adds a reference.
    video::IDriver* getDriver() const { return m_driver; }

private:
    video::IDriver* m_driver;
};

// 12: the audio driver is about to be released.
class CEventAudioDriverReleased : public CEventDevice {
    TOV_EVENT_TYPE(CEventAudioDriverReleased, CEventDevice, 12)
    CEventAudioDriverReleased() = default;
};

// 13: a new audio driver came up.
class CEventAudioDriverCreated : public CEventDevice {
    TOV_EVENT_TYPE(CEventAudioDriverCreated, CEventDevice, 13)
    // The event holds no reference to driver.
    explicit CEventAudioDriverCreated(audio::IAudioDriver* driver);
    // The new driver, not owned by the event; a receiver that keeps it adds a reference.
    audio::IAudioDriver* getDriver() const { return m_driver; }

private:
    audio::IAudioDriver* m_driver;
};

// 14: the system's display settings changed.
class CEventDisplayChange : public CEventDevice {
    TOV_EVENT_TYPE(CEventDisplayChange, CEventDevice, 14)
    CEventDisplayChange(uint32_t bitsPerPixel, int32_t width, int32_t height);
    uint32_t getBitsPerPixel() const { return m_bitsPerPixel; }
    // The display's new size in pixels.
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }

private:
    uint32_t m_bitsPerPixel;
    int32_t m_width;
    int32_t m_height;
};

// 15: the window's client area took a new size.
class CEventWindowResized : public CEventDevice {
    TOV_EVENT_TYPE(CEventWindowResized, CEventDevice, 15)
    CEventWindowResized(int32_t width, int32_t height);
    // The new client size in pixels.
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }

private:
    int32_t m_width;
    int32_t m_height;
};

// 19: one update step of the frame loop.
class CEventTimeTick : public CEventSystemFlow {
    TOV_EVENT_TYPE(CEventTimeTick, CEventSystemFlow, 19)
    explicit CEventTimeTick(uint32_t elapsed);
    // The step's length in ms.
    uint32_t getElapsed() const { return m_elapsed; }

private:
    uint32_t m_elapsed;
};

// 20: a frame is to be drawn.
class CEventRender : public CEventSystemFlow {
    TOV_EVENT_TYPE(CEventRender, CEventSystemFlow, 20)
    CEventRender() = default;
};

// 22: the window gained or lost activation.
class CEventWindowActivate : public CEventSystemFlow {
    TOV_EVENT_TYPE(CEventWindowActivate, CEventSystemFlow, 22)
    explicit CEventWindowActivate(bool active);
    bool isActive() const { return m_active; }

private:
    bool m_active;
};

// 23: the application became active or inactive.
class CEventApplicationActivate : public CEventSystemFlow {
    TOV_EVENT_TYPE(CEventApplicationActivate, CEventSystemFlow, 23)
    explicit CEventApplicationActivate(bool active);
    bool isActive() const { return m_active; }

private:
    bool m_active;
};

// 24: the system asks to close the window; a receiver that consumes it keeps the window open.
class CEventSystemFlowCloseRequest : public CEventSystemFlow {
    TOV_EVENT_TYPE(CEventSystemFlowCloseRequest, CEventSystemFlow, 24)
    CEventSystemFlowCloseRequest() = default;
};

// 25: the window is being destroyed and the application closes.
class CEventApplicationClose : public CEventSystemFlow {
    TOV_EVENT_TYPE(CEventApplicationClose, CEventSystemFlow, 25)
    CEventApplicationClose() = default;
};

// Pointer events: the position in window client pixels.

// 26: the pointer moved.
class CEventMouseMove : public CEventMouse {
    TOV_EVENT_TYPE(CEventMouseMove, CEventMouse, 26)
    CEventMouseMove(int32_t x, int32_t y);
};

// 27
class CEventMouseLeftButtonDown : public CEventMouse {
    TOV_EVENT_TYPE(CEventMouseLeftButtonDown, CEventMouse, 27)
    CEventMouseLeftButtonDown(int32_t x, int32_t y);
};

// 28
class CEventMouseRightButtonDown : public CEventMouse {
    TOV_EVENT_TYPE(CEventMouseRightButtonDown, CEventMouse, 28)
    CEventMouseRightButtonDown(int32_t x, int32_t y);
};

// 29
class CEventMouseMiddleButtonDown : public CEventMouse {
    TOV_EVENT_TYPE(CEventMouseMiddleButtonDown, CEventMouse, 29)
    CEventMouseMiddleButtonDown(int32_t x, int32_t y);
};

// 30
class CEventMouseLeftButtonUp : public CEventMouse {
    TOV_EVENT_TYPE(CEventMouseLeftButtonUp, CEventMouse, 30)
    CEventMouseLeftButtonUp(int32_t x, int32_t y);
};

// 31
class CEventMouseRightButtonUp : public CEventMouse {
    TOV_EVENT_TYPE(CEventMouseRightButtonUp, CEventMouse, 31)
    CEventMouseRightButtonUp(int32_t x, int32_t y);
};

// 32
class CEventMouseMiddleButtonUp : public CEventMouse {
    TOV_EVENT_TYPE(CEventMouseMiddleButtonUp, CEventMouse, 32)
    CEventMouseMiddleButtonUp(int32_t x, int32_t y);
};

// 36: the wheel turned.
class CEventMouseWheel : public CEventMouse {
    TOV_EVENT_TYPE(CEventMouseWheel, CEventMouse, 36)
    CEventMouseWheel(int32_t x, int32_t y, float delta);
    // In notches, positive away from the user.
    float getDelta() const { return m_delta; }

private:
    float m_delta;
};

// Key events: the typed character (0 for none), the virtual-key code and the modifier state.

// 37
class CEventKeyDown : public CEventKey {
    TOV_EVENT_TYPE(CEventKeyDown, CEventKey, 37)
    CEventKeyDown(char16_t character, uint32_t keyCode, bool shift, bool control, bool alt);
};

// 38
class CEventKeyUp : public CEventKey {
    TOV_EVENT_TYPE(CEventKeyUp, CEventKey, 38)
    CEventKeyUp(char16_t character, uint32_t keyCode, bool shift, bool control, bool alt);
};

// 39: a whole character typed that no key-down carried: an input method's text, a character
// outside the basic plane (two character messages), the text of a key without a virtual-key
// code. The key payload holds the character when it is one UTF-16 unit (else 0) and no key.
class CEventCharacter : public CEventKey {
    TOV_EVENT_TYPE(CEventCharacter, CEventKey, 39)
    explicit CEventCharacter(char32_t codePoint);
    // The character, U+0020 and up (never a surrogate half).
    char32_t getCodePoint() const { return m_codePoint; }

private:
    char32_t m_codePoint;
};

} // namespace tov
