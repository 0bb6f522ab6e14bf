#pragma once

#include <cstdint>

namespace tov {
namespace host {

// Virtual-key numbers: the key codes the game compares, in the Windows numbering. Letters and
// digits are their upper-case ASCII codes ('A' 65 ... 'Z' 90, '0' 48 ... '9' 57).
enum EVirtualKey : uint32_t {
    KEY_NONE = 0,
    KEY_LEFT_BUTTON = 1,
    KEY_RIGHT_BUTTON = 2,
    KEY_MIDDLE_BUTTON = 4,
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_ALT = 18,
    KEY_PAUSE = 19,
    KEY_CAPS_LOCK = 20,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_PAGE_UP = 33,
    KEY_PAGE_DOWN = 34,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_PRINT_SCREEN = 44,
    KEY_INSERT = 45,
    KEY_DELETE = 46,
    KEY_0 = 48,
    KEY_9 = 57,
    KEY_A = 65,
    KEY_Z = 90,
    KEY_LEFT_SYSTEM = 91,
    KEY_RIGHT_SYSTEM = 92,
    KEY_APPLICATION = 93,
    KEY_NUMPAD_0 = 96,
    KEY_NUMPAD_9 = 105,
    KEY_NUMPAD_MULTIPLY = 106,
    KEY_NUMPAD_ADD = 107,
    KEY_NUMPAD_SUBTRACT = 109,
    KEY_NUMPAD_DECIMAL = 110,
    KEY_NUMPAD_DIVIDE = 111,
    KEY_F1 = 112,
    KEY_F4 = 115,
    KEY_F10 = 121,
    KEY_F12 = 123,
    KEY_NUM_LOCK = 144,
    KEY_SCROLL_LOCK = 145,
    KEY_SEMICOLON = 186,
    KEY_EQUALS = 187,
    KEY_COMMA = 188,
    KEY_MINUS = 189,
    KEY_PERIOD = 190,
    KEY_SLASH = 191,
    KEY_BACKQUOTE = 192,
    KEY_LEFT_BRACKET = 219,
    KEY_BACKSLASH = 220,
    KEY_RIGHT_BRACKET = 221,
    KEY_QUOTE = 222,
    // The key between the left Shift and Z of ISO keyboards.
    KEY_OEM_102 = 226,
};

// Bits of one entry of the 256-byte keyboard state.
enum EKeyStateBits : uint8_t {
    KEY_STATE_TOGGLED = 0x01,
    KEY_STATE_DOWN = 0x80,
};

// The character a key types without text input: Backspace 8 (127 with Ctrl), Tab 9, Enter 13
// (10 with Ctrl), Esc 27, and Ctrl with a letter the control code 1-26 (not with Alt, which makes
// it AltGr). 0 for every other key. keyState is the 256-byte keyboard state.
char16_t getControlCharacter(uint32_t virtualKey, const uint8_t keyState[256]);

} // namespace host
} // namespace tov
