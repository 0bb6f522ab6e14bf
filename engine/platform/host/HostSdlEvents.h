#pragma once

#include "engine/platform/host/HostMessages.h"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace tov {
namespace host {

// The virtual key of an SDL key: by its key code (which follows the keyboard layout), else, for
// the letter, digit and punctuation keys of layouts that type other letters there ("ж", "ö"), by
// its position; KEY_NONE for keys the numbering has no number for.
uint32_t toVirtualKey(SDL_Keycode key, SDL_Scancode scancode);
// True for the keys of the extended block (right-hand Ctrl and Alt, the arrow and editing
// blocks, the keypad's Enter and divide, the system keys, Print Screen and Num Lock).
bool isExtendedKey(SDL_Scancode scancode);
// The signed wheel delta of an SDL wheel event in 1/120 notches, positive away from the user
// whatever the system's scroll direction setting; held within 16 bits.
int32_t getWheelDelta(const SDL_MouseWheelEvent& wheel);

// Where one of the window system's SDL windows stands.
struct SSdlWindowState {
    HostWindow window = 0;
    // The client area's position on the screen and its size, in pixels.
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What the translator asks of the window system about its windows.
class ISdlWindowLookup {
public:
    virtual ~ISdlWindowLookup() = default;

    // Stores the state of the window with the SDL window id; false when it is none of ours.
    virtual bool findSdlWindow(uint32_t sdlWindowId, SSdlWindowState& state) const = 0;
    // Every window, in creation order.
    virtual std::vector<HostWindow> getAllWindows() const = 0;
};

// Turns SDL events into the window system's messages, in order: keys into key and system-key
// messages (with Alt held, except with Ctrl, or with the right Alt alone (AltGr) on a key that
// types text; F10 and Alt itself always), the text typed after a key into character messages and,
// when it is one UTF-16 unit, into the key-down's typed character, text without a key (an input
// method's) into character messages, mouse motion, buttons and the wheel, window changes into
// size, paint, activation and system close messages, and a quit request into a close message for
// every window. Keeps no SDL state.
class CSdlEventTranslator {
public:
    // Translates count events and appends the messages to out. A paint message stands for "the
    // window needs a paint".
    void translate(const SDL_Event* events, size_t count, const ISdlWindowLookup& windows,
                   std::vector<SMessage>& out);

private:
    // Translates a key event; a text event right after a press is consumed with it (true).
    bool translateKey(const SDL_KeyboardEvent& key, const SDL_Event* next, const ISdlWindowLookup& windows,
                      std::vector<SMessage>& out);
    void translateWindowEvent(const SDL_WindowEvent& event, const ISdlWindowLookup& windows,
                              std::vector<SMessage>& out);
    // The mouse messages' button and modifier bits.
    uint32_t getMouseKeys(uint32_t buttons) const;

    // Keys held down since they typed text with AltGr: their release is no system key either.
    std::set<uint32_t> m_altGrKeys;
    uint16_t m_modifiers = 0;
    uint32_t m_buttons = 0;
    bool m_applicationActive = false;
    std::map<HostWindow, ESizeKind> m_sizeKinds;
};

} // namespace host
} // namespace tov
