/*
 * Packs window-message parameters into integers and reads them back. The make helpers all end in
 * makeMessage, most of them after joining two 16-bit halves with packWords. The get helpers
 * reverse this: getMousePosition and getWheelDelta read the halves as signed, and getKeyStroke
 * tests the bits that makeKeyMessage set. No state is kept between calls. Coordinates and deltas
 * survive the round trip only from -32768 to 32767.
 */
#include "engine/platform/host/HostMessages.h"

namespace tov {
namespace host {

namespace {
constexpr uint32_t kExtendedBit = 1u << 24;
constexpr uint32_t kAltBit = 1u << 29;
constexpr uint32_t kWasDownBit = 1u << 30;
constexpr uint32_t kReleasingBit = 1u << 31;

// Restores the sign lost in packing: 0xFFFF becomes -1, as for a pointer just left of the client
// area.
int32_t toSigned16(uint16_t value) {
    return static_cast<int16_t>(value);
}
} // namespace

bool operator==(const SRect& a, const SRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool operator!=(const SRect& a, const SRect& b) {
    return !(a == b);
}

uint16_t getLowWord(uintptr_t value) {
    return static_cast<uint16_t>(value & 0xFFFF);
}

uint16_t getHighWord(uintptr_t value) {
    return static_cast<uint16_t>((value >> 16) & 0xFFFF);
}

intptr_t packWords(int32_t low, int32_t high) {
    // Masking keeps a negative low value out of the high half: (-1, 5) packs to 0x0005FFFF.
    const uint32_t packed =
        (static_cast<uint32_t>(low) & 0xFFFF) | ((static_cast<uint32_t>(high) & 0xFFFF) << 16);
    return static_cast<intptr_t>(packed);
}

SMessage makeMessage(HostWindow window, uint32_t id, uintptr_t first, intptr_t second) {
    SMessage message;
    message.window = window;
    message.id = id;
    message.first = first;
    message.second = second;
    return message;
}

SMessage makeMouseMessage(HostWindow window, uint32_t id, int32_t x, int32_t y, uint32_t keys) {
    return makeMessage(window, id, keys, packWords(x, y));
}

SPoint getMousePosition(const SMessage& message) {
    const uintptr_t second = static_cast<uintptr_t>(message.second);
    return SPoint{toSigned16(getLowWord(second)), toSigned16(getHighWord(second))};
}

SMessage makeWheelMessage(HostWindow window, int32_t delta, int32_t screenX, int32_t screenY, uint32_t keys) {
    // The delta goes in the high half: -120 with MOUSE_KEY_CONTROL gives 0xFF880008, and
    // getWheelDelta reads 0xFF88 back as -120.
    const uintptr_t first =
        static_cast<uintptr_t>(static_cast<uint32_t>(packWords(static_cast<int32_t>(keys), delta)));
    return makeMessage(window, MESSAGE_MOUSE_WHEEL, first, packWords(screenX, screenY));
}

int32_t getWheelDelta(const SMessage& message) {
    return toSigned16(getHighWord(message.first));
}

SMessage makeKeyMessage(HostWindow window, uint32_t id, uint32_t keyOrCharacter, const SKeyStroke& stroke) {
    // The mask stops a larger scan code from reaching the flag bits. Scan code 0x1C starts as
    // 0x001C0001; a key-up that sets wasDown and releasing makes it 0xC01C0001.
    uint32_t second = 1 | ((stroke.scanCode & 0xFF) << 16);
    second |= stroke.extended ? kExtendedBit : 0;
    second |= stroke.alt ? kAltBit : 0;
    second |= stroke.wasDown ? kWasDownBit : 0;
    second |= stroke.releasing ? kReleasingBit : 0;
    // Kept as the unsigned 32-bit word: a key-up's top bit must not spread into the upper half.
    return makeMessage(window, id, keyOrCharacter, static_cast<intptr_t>(second));
}

SKeyStroke getKeyStroke(const SMessage& message) {
    // Narrowing drops any upper half, so a sign-extended parameter decodes the same.
    const uint32_t second = static_cast<uint32_t>(message.second);
    SKeyStroke stroke;
    stroke.scanCode = (second >> 16) & 0xFF;
    stroke.extended = (second & kExtendedBit) != 0;
    stroke.alt = (second & kAltBit) != 0;
    stroke.wasDown = (second & kWasDownBit) != 0;
    stroke.releasing = (second & kReleasingBit) != 0;
    return stroke;
}

SMessage makeSizeMessage(HostWindow window, ESizeKind kind, int32_t width, int32_t height) {
    return makeMessage(window, MESSAGE_SIZE, kind, packWords(width, height));
}

SMessage makeSystemCommand(HostWindow window, ESystemCommand command, intptr_t second) {
    return makeMessage(window, MESSAGE_SYSTEM_COMMAND, command, second);
}

uint32_t getSystemCommand(const SMessage& message) {
    // The mask makes 0xF012 compare equal to SYSTEM_COMMAND_MOVE (0xF010).
    return static_cast<uint32_t>(message.first) & 0xFFF0;
}

SMessage makeActivateMessage(HostWindow window, EActivateKind kind, bool minimized) {
    // An active but minimized window gives 0x00010001, so the kind must be read with getLowWord,
    // not from the whole parameter.
    return makeMessage(window, MESSAGE_ACTIVATE, static_cast<uint32_t>(packWords(kind, minimized ? 1 : 0)));
}

SMessage makeApplicationActivate(HostWindow window, bool active) {
    return makeMessage(window, MESSAGE_APPLICATION_ACTIVATE, active ? 1 : 0);
}

SMessage makeDisplayChange(HostWindow window, uint32_t bitsPerPixel, int32_t width, int32_t height) {
    return makeMessage(window, MESSAGE_DISPLAY_CHANGE, bitsPerPixel, packWords(width, height));
}

SMessage makeSetTextMessage(HostWindow window, const std::string& text) {
    // The caption travels in the text field; both integer parameters stay 0.
    SMessage message = makeMessage(window, MESSAGE_SET_TEXT);
    message.text = text;
    return message;
}

} // namespace host
} // namespace tov
