/*
 * Builds the event objects the device posts. The constructors just store what they are given, so
 * an event is complete once made and receivers read it through its getters; the pointer and key
 * events hand their shared data down to CEventMouse and CEventKey. The one value worked out here
 * is the key payload of CEventCharacter.
 */
#include "engine/platform/DeviceEvents.h"

namespace tov {

CEventVideoDriverCreated::CEventVideoDriverCreated(video::IDriver* driver) : m_driver(driver) {}

CEventAudioDriverCreated::CEventAudioDriverCreated(audio::IAudioDriver* driver) : m_driver(driver) {}

CEventDisplayChange::CEventDisplayChange(uint32_t bitsPerPixel, int32_t width, int32_t height)
    : m_bitsPerPixel(bitsPerPixel), m_width(width), m_height(height) {}

CEventWindowResized::CEventWindowResized(int32_t width, int32_t height) : m_width(width), m_height(height) {}

CEventTimeTick::CEventTimeTick(uint32_t elapsed) : m_elapsed(elapsed) {}

CEventWindowActivate::CEventWindowActivate(bool active) : m_active(active) {}

CEventApplicationActivate::CEventApplicationActivate(bool active) : m_active(active) {}

CEventMouseMove::CEventMouseMove(int32_t x, int32_t y) : CEventMouse(x, y) {}

CEventMouseLeftButtonDown::CEventMouseLeftButtonDown(int32_t x, int32_t y) : CEventMouse(x, y) {}

CEventMouseRightButtonDown::CEventMouseRightButtonDown(int32_t x, int32_t y) : CEventMouse(x, y) {}

CEventMouseMiddleButtonDown::CEventMouseMiddleButtonDown(int32_t x, int32_t y) : CEventMouse(x, y) {}

CEventMouseLeftButtonUp::CEventMouseLeftButtonUp(int32_t x, int32_t y) : CEventMouse(x, y) {}

CEventMouseRightButtonUp::CEventMouseRightButtonUp(int32_t x, int32_t y) : CEventMouse(x, y) {}

CEventMouseMiddleButtonUp::CEventMouseMiddleButtonUp(int32_t x, int32_t y) : CEventMouse(x, y) {}

// The position is in client pixels like that of the other pointer events, so a poster that has
// screen pixels converts them first.
CEventMouseWheel::CEventMouseWheel(int32_t x, int32_t y, float delta) : CEventMouse(x, y), m_delta(delta) {}

CEventKeyDown::CEventKeyDown(char16_t character, uint32_t keyCode, bool shift, bool control, bool alt)
    : CEventKey(character, keyCode, shift, control, alt) {}

CEventKeyUp::CEventKeyUp(char16_t character, uint32_t keyCode, bool shift, bool control, bool alt)
    : CEventKey(character, keyCode, shift, control, alt) {}

// The payload is a single UTF-16 unit: U+00E9 is stored as 0x00E9, while U+1F600 does not fit and
// leaves 0 there, so a receiver has to read getCodePoint to get it.
CEventCharacter::CEventCharacter(char32_t codePoint)
    : CEventKey(codePoint < 0x10000 ? static_cast<char16_t>(codePoint) : 0, 0, false, false, false),
      m_codePoint(codePoint) {}

} // namespace tov
