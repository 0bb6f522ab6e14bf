/*
 * Turns a virtual key into the control character it types, using the Ctrl and Alt entries of the
 * keyboard state.
 */
#include "engine/platform/host/HostKeys.h"

namespace tov {
namespace host {

char16_t getControlCharacter(uint32_t virtualKey, const uint8_t keyState[256]) {
    const bool control = (keyState[KEY_CONTROL] & KEY_STATE_DOWN) != 0;
    const bool alt = (keyState[KEY_ALT] & KEY_STATE_DOWN) != 0;
    switch (virtualKey) {
    case KEY_BACKSPACE:
        return control ? 127 : 8;
    case KEY_TAB:
        return 9;
    case KEY_ENTER:
        return control ? 10 : 13;
    case KEY_ESCAPE:
        return 27;
    default:
        break;
    }
    if (control && !alt && virtualKey >= KEY_A && virtualKey <= KEY_Z) {
        // Letters count from 1: Ctrl+C is 67 - 65 + 1 = 3.
        return static_cast<char16_t>(virtualKey - KEY_A + 1);
    }
    return 0;
}

} // namespace host
} // namespace tov
