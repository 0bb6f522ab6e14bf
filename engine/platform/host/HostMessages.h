#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tov {
namespace host {

// The window messages of the host's window system. The device's window procedure compares the
// numbers and the packed parameters as Windows defines them, so ids, kinds and the
// first/second parameter packing keep the Windows numbering; the make/get helpers below build
// and read them so no caller packs bits by hand.

// A window of the window system; 0 is no window. A 32-bit value, as the video parameters and
// the single-instance block store it.
using HostWindow = uint32_t;
// A cursor image of the window system; 0 is none.
using HostCursor = uint32_t;

// Message ids.
enum EMessageId : uint32_t {
    MESSAGE_NONE = 0x0000,
    MESSAGE_DESTROY = 0x0002,
    MESSAGE_SIZE = 0x0005,
    MESSAGE_ACTIVATE = 0x0006,
    MESSAGE_SET_TEXT = 0x000C,
    MESSAGE_PAINT = 0x000F,
    MESSAGE_CLOSE = 0x0010,
    MESSAGE_QUIT = 0x0012,
    MESSAGE_ERASE_BACKGROUND = 0x0014,
    MESSAGE_APPLICATION_ACTIVATE = 0x001C,
    MESSAGE_DISPLAY_CHANGE = 0x007E,
    MESSAGE_HIT_TEST = 0x0084,
    MESSAGE_KEY_DOWN = 0x0100,
    MESSAGE_KEY_UP = 0x0101,
    MESSAGE_CHARACTER = 0x0102,
    MESSAGE_SYSTEM_KEY_DOWN = 0x0104,
    MESSAGE_SYSTEM_KEY_UP = 0x0105,
    MESSAGE_SYSTEM_CHARACTER = 0x0106,
    MESSAGE_SYSTEM_COMMAND = 0x0112,
    MESSAGE_MOUSE_MOVE = 0x0200,
    MESSAGE_LEFT_BUTTON_DOWN = 0x0201,
    MESSAGE_LEFT_BUTTON_UP = 0x0202,
    MESSAGE_RIGHT_BUTTON_DOWN = 0x0204,
    MESSAGE_RIGHT_BUTTON_UP = 0x0205,
    MESSAGE_MIDDLE_BUTTON_DOWN = 0x0207,
    MESSAGE_MIDDLE_BUTTON_UP = 0x0208,
    MESSAGE_MOUSE_WHEEL = 0x020A,
};

// Kinds of a size message (its first parameter).
enum ESizeKind : uint32_t {
    SIZE_KIND_RESTORED = 0,
    SIZE_KIND_MINIMIZED = 1,
    SIZE_KIND_MAXIMIZED = 2,
    // Another window was maximised and this one is hidden behind it.
    SIZE_KIND_MAXIMIZE_HIDE = 4,
};

// Kinds of an activate message (the low word of its first parameter).
enum EActivateKind : uint32_t {
    ACTIVATE_INACTIVE = 0,
    ACTIVATE_ACTIVE = 1,
    ACTIVATE_CLICK_ACTIVE = 2,
};

// System commands (the first parameter of a system command, low four bits masked off).
enum ESystemCommand : uint32_t {
    SYSTEM_COMMAND_SIZE = 0xF000,
    SYSTEM_COMMAND_MOVE = 0xF010,
    SYSTEM_COMMAND_MINIMIZE = 0xF020,
    SYSTEM_COMMAND_MAXIMIZE = 0xF030,
    SYSTEM_COMMAND_CLOSE = 0xF060,
    SYSTEM_COMMAND_KEY_MENU = 0xF100,
    SYSTEM_COMMAND_RESTORE = 0xF120,
    SYSTEM_COMMAND_SCREEN_SAVE = 0xF140,
    SYSTEM_COMMAND_MONITOR_POWER = 0xF170,
};

// Results of a hit-test message.
enum EHitTest : int32_t {
    HIT_NOWHERE = 0,
    HIT_CLIENT = 1,
    HIT_CAPTION = 2,
};

// Mouse-button and modifier bits in the first parameter of the mouse messages.
enum EMouseKeys : uint32_t {
    MOUSE_KEY_LEFT = 0x0001,
    MOUSE_KEY_RIGHT = 0x0002,
    MOUSE_KEY_SHIFT = 0x0004,
    MOUSE_KEY_CONTROL = 0x0008,
    MOUSE_KEY_MIDDLE = 0x0010,
};

// The wheel delta of one notch; positive away from the user.
constexpr int32_t WHEEL_NOTCH = 120;

// Window style bits; the device's styles are combinations of them.
enum EWindowStyle : uint32_t {
    STYLE_POPUP = 0x80000000u,
    STYLE_VISIBLE = 0x10000000u,
    STYLE_CAPTION = 0x00C00000u,
    STYLE_SYSTEM_MENU = 0x00080000u,
    STYLE_SIZING_FRAME = 0x00040000u,
    STYLE_MINIMIZE_BOX = 0x00020000u,
    STYLE_MAXIMIZE_BOX = 0x00010000u,
};

// An integer point.
struct SPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// An integer rectangle: left and top inside, right and bottom just outside.
struct SRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t getWidth() const { return right - left; }
    int32_t getHeight() const { return bottom - top; }
};

bool operator==(const SRect& a, const SRect& b);
bool operator!=(const SRect& a, const SRect& b);

// One message: its window (0 for a message to the thread, such as quit), id, the two packed
// parameters, for set-text only the text (UTF-8), and for a key-down the UTF-16 unit that press
// typed (0: none), which the keyboard state keeps for the key when the message is taken.
struct SMessage {
    HostWindow window = 0;
    uint32_t id = MESSAGE_NONE;
    uintptr_t first = 0;
    intptr_t second = 0;
    std::string text;
    char16_t typed = 0;
};

// A window procedure: handles one message for its window and returns the message's result.
using WindowProcedure = std::function<intptr_t(const SMessage& message)>;

// The low and the high 16 bits of a parameter.
uint16_t getLowWord(uintptr_t value);
uint16_t getHighWord(uintptr_t value);
// Two 16-bit halves in one second parameter (low first); each value keeps only its low 16 bits.
intptr_t packWords(int32_t low, int32_t high);

// A message with its plain fields.
SMessage makeMessage(HostWindow window, uint32_t id, uintptr_t first = 0, intptr_t second = 0);

// A mouse-move or button message at (x, y) in client pixels with the held buttons and keys
// (EMouseKeys bits).
SMessage makeMouseMessage(HostWindow window, uint32_t id, int32_t x, int32_t y, uint32_t keys = 0);
// The pointer position of a mouse or wheel message: each half of the second parameter read as a
// signed 16-bit value.
SPoint getMousePosition(const SMessage& message);

// A wheel message: delta in 1/120 notches (positive away from the user), the pointer in screen
// pixels, the held buttons and keys.
SMessage makeWheelMessage(HostWindow window, int32_t delta, int32_t screenX, int32_t screenY,
                          uint32_t keys = 0);
// The signed wheel delta of a wheel message.
int32_t getWheelDelta(const SMessage& message);

// How a key message came about: the second parameter's fields.
struct SKeyStroke {
    // The key's scan code (8 bits are kept).
    uint32_t scanCode = 0;
    // A key of the extended block (right-hand Ctrl and Alt, the arrow and editing blocks, the
    // keypad's Enter and divide).
    bool extended = false;
    // Alt was held (set for system keys only).
    bool alt = false;
    // The key was down before this message (an auto-repeat, or any key-up).
    bool wasDown = false;
    // The key is being released.
    bool releasing = false;
};

// A key message (key down or up, system key down or up, character, system character):
// first = the virtual key (or the character's UTF-16 unit), second = repeat count 1 and the
// stroke's fields in bits 16-23 (scan code), 24 (extended), 29 (alt), 30 (was down) and 31
// (releasing).
SMessage makeKeyMessage(HostWindow window, uint32_t id, uint32_t keyOrCharacter, const SKeyStroke& stroke);
// The stroke fields of a key message.
SKeyStroke getKeyStroke(const SMessage& message);

// A size message of the kind with the new client size.
SMessage makeSizeMessage(HostWindow window, ESizeKind kind, int32_t width, int32_t height);
// A system command; second carries the pointer's screen position when a mouse chose it.
SMessage makeSystemCommand(HostWindow window, ESystemCommand command, intptr_t second = 0);
// The command of a system-command message (its low four bits masked off).
uint32_t getSystemCommand(const SMessage& message);
// An activate message: the kind in the low word and the minimised state in the high word.
SMessage makeActivateMessage(HostWindow window, EActivateKind kind, bool minimized);
// An application-activate message.
SMessage makeApplicationActivate(HostWindow window, bool active);
// A display-change message: the bits per pixel first, the width and height packed second.
SMessage makeDisplayChange(HostWindow window, uint32_t bitsPerPixel, int32_t width, int32_t height);
// A set-text message carrying the new caption (UTF-8).
SMessage makeSetTextMessage(HostWindow window, const std::string& text);

} // namespace host
} // namespace tov
