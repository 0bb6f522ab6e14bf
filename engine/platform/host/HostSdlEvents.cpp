/*
 * Turns SDL's key codes, wheel amounts and event structures into virtual keys, deltas and window
 * messages. translate walks a batch in order, asks the window lookup about each event's window and
 * drops input for a window the lookup doesn't know. Key events pass through translateKey, which
 * may also take the text event behind a press; window changes pass through translateWindowEvent.
 * The last modifiers, the pressed buttons, the keys that typed AltGr text and each window's size
 * kind are kept between events and shape later messages, so batches have to come complete and in
 * order.
 */
#include "engine/platform/host/HostSdlEvents.h"

#include "engine/platform/host/HostKeys.h"
#include "engine/platform/host/HostText.h"

#include <cmath>
#include <cstring>

namespace tov {
namespace host {

namespace {
struct SKeyCodeEntry {
    SDL_Keycode key;
    uint32_t virtualKey;
};

// Several SDL keys share a virtual key: both Shift keys give KEY_SHIFT and the keypad's Enter
// gives KEY_ENTER. The stroke's scan code, and for some of them its extended flag, still tells
// them apart. Letters, digits, F1 to F12 and the keypad's digits are absent because toVirtualKey
// computes them.
const SKeyCodeEntry kKeyCodes[] = {
    {SDLK_BACKSPACE, KEY_BACKSPACE},
    {SDLK_TAB, KEY_TAB},
    {SDLK_RETURN, KEY_ENTER},
    {SDLK_KP_ENTER, KEY_ENTER},
    {SDLK_LSHIFT, KEY_SHIFT},
    {SDLK_RSHIFT, KEY_SHIFT},
    {SDLK_LCTRL, KEY_CONTROL},
    {SDLK_RCTRL, KEY_CONTROL},
    {SDLK_LALT, KEY_ALT},
    {SDLK_RALT, KEY_ALT},
    {SDLK_PAUSE, KEY_PAUSE},
    {SDLK_CAPSLOCK, KEY_CAPS_LOCK},
    {SDLK_ESCAPE, KEY_ESCAPE},
    {SDLK_SPACE, KEY_SPACE},
    {SDLK_PAGEUP, KEY_PAGE_UP},
    {SDLK_PAGEDOWN, KEY_PAGE_DOWN},
    {SDLK_END, KEY_END},
    {SDLK_HOME, KEY_HOME},
    {SDLK_LEFT, KEY_LEFT},
    {SDLK_UP, KEY_UP},
    {SDLK_RIGHT, KEY_RIGHT},
    {SDLK_DOWN, KEY_DOWN},
    {SDLK_PRINTSCREEN, KEY_PRINT_SCREEN},
    {SDLK_INSERT, KEY_INSERT},
    {SDLK_DELETE, KEY_DELETE},
    {SDLK_LGUI, KEY_LEFT_SYSTEM},
    {SDLK_RGUI, KEY_RIGHT_SYSTEM},
    {SDLK_APPLICATION, KEY_APPLICATION},
    {SDLK_KP_MULTIPLY, KEY_NUMPAD_MULTIPLY},
    {SDLK_KP_PLUS, KEY_NUMPAD_ADD},
    {SDLK_KP_MINUS, KEY_NUMPAD_SUBTRACT},
    {SDLK_KP_PERIOD, KEY_NUMPAD_DECIMAL},
    {SDLK_KP_DIVIDE, KEY_NUMPAD_DIVIDE},
    {SDLK_NUMLOCKCLEAR, KEY_NUM_LOCK},
    {SDLK_SCROLLLOCK, KEY_SCROLL_LOCK},
    {SDLK_SEMICOLON, KEY_SEMICOLON},
    {SDLK_EQUALS, KEY_EQUALS},
    {SDLK_COMMA, KEY_COMMA},
    {SDLK_MINUS, KEY_MINUS},
    {SDLK_PERIOD, KEY_PERIOD},
    {SDLK_SLASH, KEY_SLASH},
    {SDLK_BACKQUOTE, KEY_BACKQUOTE},
    {SDLK_LEFTBRACKET, KEY_LEFT_BRACKET},
    {SDLK_BACKSLASH, KEY_BACKSLASH},
    {SDLK_RIGHTBRACKET, KEY_RIGHT_BRACKET},
    {SDLK_QUOTE, KEY_QUOTE},
};

struct SScancodeEntry {
    SDL_Scancode scancode;
    uint32_t virtualKey;
};

// The punctuation keys by their position, for layouts whose keys there type letters ("ö", "ж")
// SDL has no key code of its own for.
const SScancodeEntry kPunctuationPositions[] = {
    {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
    {SDL_SCANCODE_EQUALS, KEY_EQUALS},
    {SDL_SCANCODE_COMMA, KEY_COMMA},
    {SDL_SCANCODE_MINUS, KEY_MINUS},
    {SDL_SCANCODE_PERIOD, KEY_PERIOD},
    {SDL_SCANCODE_SLASH, KEY_SLASH},
    {SDL_SCANCODE_GRAVE, KEY_BACKQUOTE},
    {SDL_SCANCODE_LEFTBRACKET, KEY_LEFT_BRACKET},
    {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, KEY_BACKSLASH},
    {SDL_SCANCODE_RIGHTBRACKET, KEY_RIGHT_BRACKET},
    {SDL_SCANCODE_APOSTROPHE, KEY_QUOTE},
    {SDL_SCANCODE_NONUSBACKSLASH, KEY_OEM_102},
};

// Right Shift is not in the list, so its strokes differ from left Shift's by the scan code alone.
const SDL_Scancode kExtendedKeys[] = {
    SDL_SCANCODE_RCTRL,    SDL_SCANCODE_RALT,      SDL_SCANCODE_INSERT,       SDL_SCANCODE_DELETE,
    SDL_SCANCODE_HOME,     SDL_SCANCODE_END,       SDL_SCANCODE_PAGEUP,       SDL_SCANCODE_PAGEDOWN,
    SDL_SCANCODE_LEFT,     SDL_SCANCODE_RIGHT,     SDL_SCANCODE_UP,           SDL_SCANCODE_DOWN,
    SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_PRINTSCREEN,
    SDL_SCANCODE_LGUI,     SDL_SCANCODE_RGUI,      SDL_SCANCODE_APPLICATION,
};

// Each mask joins the left and the right key, so a test against it holds when either is down.
constexpr uint16_t kAltMask = KMOD_LALT | KMOD_RALT;
constexpr uint16_t kControlMask = KMOD_LCTRL | KMOD_RCTRL;
constexpr uint16_t kShiftMask = KMOD_LSHIFT | KMOD_RSHIFT;
} // namespace

// The key code is tried before the position and the first match wins. Where the key at position A
// types "q", the result is therefore KEY_A + 16, the typed letter, and the position is not looked
// at.
uint32_t toVirtualKey(SDL_Keycode key, SDL_Scancode scancode) {
    // SDL numbers a to z without gaps and the result counts on from KEY_A in step: SDLK_c gives
    // KEY_A + 2.
    if (key >= SDLK_a && key <= SDLK_z) {
        return KEY_A + static_cast<uint32_t>(key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return KEY_0 + static_cast<uint32_t>(key - SDLK_0);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return KEY_F1 + static_cast<uint32_t>(key - SDLK_F1);
    }
    // SDL numbers the keypad's 0 after its 9, while the virtual keys start with 0. So 1 to 9 are
    // moved up by one (SDLK_KP_3 gives KEY_NUMPAD_0 + 1 + 2) and 0 needs its own test.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        return KEY_NUMPAD_0 + 1 + static_cast<uint32_t>(key - SDLK_KP_1);
    }
    if (key == SDLK_KP_0) {
        return KEY_NUMPAD_0;
    }
    for (const SKeyCodeEntry& entry : kKeyCodes) {
        if (entry.key == key) {
            return entry.virtualKey;
        }
    }
    // A layout without Latin letters still gives the game the letter of the key's position.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return KEY_A + static_cast<uint32_t>(scancode - SDL_SCANCODE_A);
    }
    // Positions run 1 to 9 and then 0 as well: SDL_SCANCODE_4 gives KEY_0 + 1 + 3, and 0 is tested
    // apart.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return KEY_0 + 1 + static_cast<uint32_t>(scancode - SDL_SCANCODE_1);
    }
    if (scancode == SDL_SCANCODE_0) {
        return KEY_0;
    }
    for (const SScancodeEntry& entry : kPunctuationPositions) {
        if (entry.scancode == scancode) {
            return entry.virtualKey;
        }
    }
    // translateKey drops a key without a number, though text typed by it still goes out as
    // characters.
    return KEY_NONE;
}

bool isExtendedKey(SDL_Scancode scancode) {
    for (SDL_Scancode extended : kExtendedKeys) {
        if (extended == scancode) {
            return true;
        }
    }
    return false;
}

int32_t getWheelDelta(const SDL_MouseWheelEvent& wheel) {
    // The precise amount carries the fractions of smooth wheels and touchpads; events that only
    // fill the whole notches leave it 0.
    const float notches = wheel.preciseY != 0.0f ? wheel.preciseY : static_cast<float>(wheel.y);
    // Rounds to the nearest unit: at 120 to the notch, a quarter notch gives 30. Less than half a
    // unit gives 0, for which translate sends no message.
    long delta = std::lround(static_cast<double>(notches) * WHEEL_NOTCH);
    // The sign is turned before the limits are applied because they are not symmetric: turning
    // -32768 afterwards would give 32768, one more than 16 signed bits hold. 300 notches give
    // 36000 and are held at 32767.
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        delta = -delta;
    }
    if (delta > 32767) {
        delta = 32767;
    } else if (delta < -32768) {
        delta = -32768;
    }
    return static_cast<int32_t>(delta);
}

// The buttons are the caller's, the modifiers those of the last key event translated, since SDL's
// mouse events carry none. Alt sets no bit here.
uint32_t CSdlEventTranslator::getMouseKeys(uint32_t buttons) const {
    uint32_t keys = 0;
    if (buttons & SDL_BUTTON_LMASK) {
        keys |= MOUSE_KEY_LEFT;
    }
    if (buttons & SDL_BUTTON_RMASK) {
        keys |= MOUSE_KEY_RIGHT;
    }
    if (buttons & SDL_BUTTON_MMASK) {
        keys |= MOUSE_KEY_MIDDLE;
    }
    if (m_modifiers & kShiftMask) {
        keys |= MOUSE_KEY_SHIFT;
    }
    if (m_modifiers & kControlMask) {
        keys |= MOUSE_KEY_CONTROL;
    }
    return keys;
}

// Pushes the key message first and then one character message per UTF-16 unit of the text the
// press typed. The result tells translate whether next was used up and must be skipped.
bool CSdlEventTranslator::translateKey(const SDL_KeyboardEvent& key, const SDL_Event* next,
                                       const ISdlWindowLookup& windows, std::vector<SMessage>& out) {
    // Stored ahead of the early return, so mouse messages also see the modifiers of a key that is
    // dropped.
    m_modifiers = key.keysym.mod;
    SSdlWindowState state;
    const uint32_t virtualKey = toVirtualKey(key.keysym.sym, key.keysym.scancode);
    // With false, a text event behind this key stays for translate to handle by itself.
    if (virtualKey == KEY_NONE || !windows.findSdlWindow(key.windowID, state)) {
        return false;
    }
    const bool down = key.state == SDL_PRESSED;
    // The text a press typed comes as the very next event; without one the key typed nothing.
    const bool typesText = down && next && next->type == SDL_TEXTINPUT && next->text.windowID == key.windowID;
    const bool alt = (key.keysym.mod & kAltMask) != 0;
    const bool control = (key.keysym.mod & kControlMask) != 0;
    // The right Alt alone is AltGr: a key it makes type text ("@", a letter of another script) is
    // text, down and up, not a command.
    const bool altGr = (key.keysym.mod & (KMOD_RALT | KMOD_MODE)) != 0 && (key.keysym.mod & KMOD_LALT) == 0;
    bool altGrText = false;
    // A release has no text behind it to show that the key typed with AltGr, so the press records
    // it. When AltGr+Q types "@", the press enters the key in m_altGrKeys and goes out as
    // MESSAGE_KEY_DOWN; the release finds the entry, removes it and goes out as MESSAGE_KEY_UP,
    // even if AltGr is still held.
    if (down) {
        altGrText = altGr && typesText;
        if (altGrText) {
            m_altGrKeys.insert(virtualKey);
        } else {
            // A press without AltGr text clears an entry left by an earlier press whose release
            // never came.
            m_altGrKeys.erase(virtualKey);
        }
    } else {
        altGrText = m_altGrKeys.erase(virtualKey) != 0;
    }
    // Alt+Enter is a system key, Ctrl+Alt+Enter is not. Alt and F10 count as system keys whatever
    // else is held.
    const bool system = virtualKey == KEY_ALT || virtualKey == KEY_F10 || (alt && !control && !altGrText);

    SKeyStroke stroke;
    stroke.scanCode = static_cast<uint32_t>(key.keysym.scancode);
    stroke.extended = isExtendedKey(key.keysym.scancode);
    // F10 pressed alone is a system key with this flag clear. The release of Alt sets it only when
    // the event's modifiers still show an Alt key held.
    stroke.alt = system && (alt || (virtualKey == KEY_ALT && down));
    // A release counts as down before; a press does so only when it is an automatic repeat.
    stroke.wasDown = !down || key.repeat != 0;
    stroke.releasing = !down;
    const uint32_t id = system ? (down ? MESSAGE_SYSTEM_KEY_DOWN : MESSAGE_SYSTEM_KEY_UP)
                               : (down ? MESSAGE_KEY_DOWN : MESSAGE_KEY_UP);
    out.push_back(makeKeyMessage(state.window, id, virtualKey, stroke));
    if (!typesText) {
        return false;
    }
    // Empty text still uses up the event: typed becomes 0 and no character message follows.
    const core::CStringW units = fromUtf8(next->text.text, std::strlen(next->text.text));
    // The press carries its own text: presses of one key in one batch each keep theirs. A key-down
    // carries one UTF-16 unit (fromUtf8 gives no lone surrogate half): text of more (a surrogate
    // pair, a dead key's two characters) comes by the character messages alone.
    out.back().typed = units.length() == 1 ? units.c_str()[0] : 0;
    const uint32_t characterId = system ? MESSAGE_SYSTEM_CHARACTER : MESSAGE_CHARACTER;
    for (uint32_t i = 0; i < units.length(); ++i) {
        out.push_back(makeKeyMessage(state.window, characterId, units.c_str()[i], stroke));
    }
    return true;
}

void CSdlEventTranslator::translateWindowEvent(const SDL_WindowEvent& event, const ISdlWindowLookup& windows,
                                               std::vector<SMessage>& out) {
    SSdlWindowState state;
    if (!windows.findSdlWindow(event.windowID, state)) {
        return;
    }
    const HostWindow window = state.window;
    // The reference lets the cases below update the stored kind in place. A window seen for the
    // first time gets an entry with the enumeration's zero value.
    ESizeKind& kind = m_sizeKinds[window];
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
        out.push_back(makeSizeMessage(window, kind, state.width, state.height));
        out.push_back(makeMessage(window, MESSAGE_PAINT));
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        out.push_back(makeMessage(window, MESSAGE_PAINT));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        kind = SIZE_KIND_MINIMIZED;
        out.push_back(makeSizeMessage(window, kind, 0, 0));
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        kind = SIZE_KIND_MAXIMIZED;
        out.push_back(makeSizeMessage(window, kind, state.width, state.height));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        kind = SIZE_KIND_RESTORED;
        out.push_back(makeSizeMessage(window, kind, state.width, state.height));
        out.push_back(makeMessage(window, MESSAGE_PAINT));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // SDL's size changes are ignored while the window is minimized, where the 0 by 0 message
        // already stands; the restored or maximized event reports the real size later. The size
        // comes from the event, so several changes in one batch each report their own.
        if (kind != SIZE_KIND_MINIMIZED) {
            out.push_back(makeSizeMessage(window, kind, event.data1, event.data2));
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // The close box and the window manager's close ask, as the system menu's Close does.
        out.push_back(makeSystemCommand(window, SYSTEM_COMMAND_CLOSE));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The application message goes out only when the flag changes, and before the window's own
        // activation. Losing the focus runs the other way round: first the window, then the
        // application.
        if (!m_applicationActive) {
            m_applicationActive = true;
            out.push_back(makeApplicationActivate(window, true));
        }
        out.push_back(makeActivateMessage(window, ACTIVATE_ACTIVE, false));
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.push_back(makeActivateMessage(window, ACTIVATE_INACTIVE, kind == SIZE_KIND_MINIMIZED));
        if (m_applicationActive) {
            m_applicationActive = false;
            out.push_back(makeApplicationActivate(window, false));
        }
        break;
    default:
        break;
    }
}

// Messages are appended, so what out already holds stays in front.
void CSdlEventTranslator::translate(const SDL_Event* events, size_t count, const ISdlWindowLookup& windows,
                                    std::vector<SMessage>& out) {
    for (size_t i = 0; i < count; ++i) {
        const SDL_Event& event = events[i];
        SSdlWindowState state;
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The last event of a batch has no next, so a press there counts as typing nothing and
            // its text, arriving in a later batch, goes out as plain characters. Skipping the used
            // text event keeps it from being sent twice.
            if (translateKey(event.key, i + 1 < count ? &events[i + 1] : nullptr, windows, out)) {
                ++i;
            }
            break;
        case SDL_TEXTINPUT:
            // Text without a key press before it: an input method's composed text.
            if (windows.findSdlWindow(event.text.windowID, state)) {
                const core::CStringW units = fromUtf8(event.text.text, std::strlen(event.text.text));
                for (uint32_t k = 0; k < units.length(); ++k) {
                    out.push_back(
                        makeKeyMessage(state.window, MESSAGE_CHARACTER, units.c_str()[k], SKeyStroke()));
                }
            }
            break;
        case SDL_MOUSEMOTION:
            // Motion carries the complete button state and replaces m_buttons, even over an
            // unknown window. This corrects the mask if a button event was dropped.
            m_buttons = event.motion.state;
            if (windows.findSdlWindow(event.motion.windowID, state)) {
                out.push_back(makeMouseMessage(state.window, MESSAGE_MOUSE_MOVE, event.motion.x,
                                               event.motion.y, getMouseKeys(event.motion.state)));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (windows.findSdlWindow(event.button.windowID, state)) {
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                uint32_t id = MESSAGE_NONE;
                if (event.button.button == SDL_BUTTON_LEFT) {
                    id = down ? MESSAGE_LEFT_BUTTON_DOWN : MESSAGE_LEFT_BUTTON_UP;
                } else if (event.button.button == SDL_BUTTON_RIGHT) {
                    id = down ? MESSAGE_RIGHT_BUTTON_DOWN : MESSAGE_RIGHT_BUTTON_UP;
                } else if (event.button.button == SDL_BUTTON_MIDDLE) {
                    id = down ? MESSAGE_MIDDLE_BUTTON_DOWN : MESSAGE_MIDDLE_BUTTON_UP;
                }
                // The mask changes before the message is built, so a press includes its own button
                // and a release does not. With nothing held, pressing the right button gives the
                // mask 1 << 2 = 4 and MOUSE_KEY_RIGHT. Other buttons change the mask too but send
                // no message.
                const uint32_t mask = SDL_BUTTON(event.button.button);
                m_buttons = down ? (m_buttons | mask) : (m_buttons & ~mask);
                if (id != MESSAGE_NONE) {
                    out.push_back(makeMouseMessage(state.window, id, event.button.x, event.button.y,
                                                   getMouseKeys(m_buttons)));
                }
            }
            break;
        case SDL_MOUSEWHEEL:
            if (windows.findSdlWindow(event.wheel.windowID, state)) {
                const int32_t delta = getWheelDelta(event.wheel);
                // A purely horizontal scroll has a vertical delta of 0 and sends nothing.
                if (delta != 0) {
                    // Wheel messages carry screen coordinates, while motion and button messages
                    // stay relative to the client area. For a client area at (100, 50) and a
                    // pointer at (20, 30) the message says (120, 80).
                    out.push_back(makeWheelMessage(state.window, delta, state.x + event.wheel.mouseX,
                                                   state.y + event.wheel.mouseY, getMouseKeys(m_buttons)));
                }
            }
            break;
        case SDL_WINDOWEVENT:
            translateWindowEvent(event.window, windows, out);
            break;
        case SDL_QUIT:
            // A termination request (Ctrl+C, a signal): closed as the system closes the windows
            // of a program it ends, without asking.
            for (HostWindow window : windows.getAllWindows()) {
                out.push_back(makeMessage(window, MESSAGE_CLOSE));
            }
            break;
        default:
            break;
        }
    }
}

} // namespace host
} // namespace tov
