// SDL's keys and events as the window system's messages, without starting SDL.
#include "engine/platform/host/HostSdlEvents.h"
#include "engine/platform/host/HostKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tov::host;

namespace {

// The SDL id and our own handle differ on purpose: a translator that passed the SDL id straight
// through would fail the window checks.
constexpr uint32_t kSdlId = 5;
constexpr HostWindow kWindow = 1;

// One window of ours at (100, 50), 800 x 600, and a second one.
class Windows : public ISdlWindowLookup {
public:
    // Knows the ids 5 and 6. Any other id returns false and leaves state untouched, which is how
    // the tests with ids 42 and 99 stand for windows that are not ours.
    bool findSdlWindow(uint32_t sdlWindowId, SSdlWindowState& state) const override {
        if (sdlWindowId == kSdlId) {
            // The origin is not zero, so a client position and a screen position can be told apart
            // in the results.
            state = SSdlWindowState{kWindow, 100, 50, 800, 600};
            return true;
        }
        if (sdlWindowId == kSdlId + 1) {
            state = SSdlWindowState{kWindow + 1, 0, 0, 640, 480};
            return true;
        }
        return false;
    }
    // A quit event names no window, so the translator needs this list to know whom to tell.
    std::vector<HostWindow> getAllWindows() const override { return {kWindow, kWindow + 1}; }
};

// The modifiers are part of the event and are not derived from earlier presses, so a test must
// pass them on every key it sends, releases included.
SDL_Event key(bool down, SDL_Keycode code, SDL_Scancode scancode, uint16_t mod = KMOD_NONE,
              bool repeat = false) {
    // Zeroes the event, so that fields the test leaves alone have a known value.
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = kSdlId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = code;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

// SDL delivers typed text as UTF-8 in a fixed array inside the event, separate from the key press.
SDL_Event text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = kSdlId;
    // Copies at most one byte less than the array holds. The last byte stays zero from the
    // initialisation above, so the text is terminated even when it is cut.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

// For a size change data1 and data2 are the new width and height; the other kinds used here leave
// them at 0.
SDL_Event windowEvent(uint8_t kind, int32_t data1 = 0, int32_t data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = kSdlId;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// Everything passed in one call forms one batch, which matters because a press takes its typed
// character from the text event that follows it. The output starts empty on each call, but the
// translator belongs to the caller, so whatever it remembers carries over to the next call.
std::vector<SMessage> translate(CSdlEventTranslator& translator, const std::vector<SDL_Event>& events) {
    Windows windows;
    std::vector<SMessage> out;
    translator.translate(events.data(), events.size(), windows, out);
    return out;
}

// Letters and digits use their upper-case ASCII codes, so SDLK_a gives 65 and SDLK_0 gives 48. The
// character the key types comes first and its position is the fallback: SDLK_a in the Q position
// still gives 65, while 0x0439 in the same position has no code of its own and gives 81, the code
// of Q. Left and right modifiers share one code, and 0 means the key has none.
TEST(HostSdlKeys, SdlKeysMapToTheVirtualKeysTheGameCompares) {
    struct Case {
        SDL_Keycode key;
        SDL_Scancode scancode;
        uint32_t virtualKey;
    };
    const Case cases[] = {
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, 9},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 17},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
        {SDLK_LALT, SDL_SCANCODE_LALT, 18},
        {SDLK_RALT, SDL_SCANCODE_RALT, 18},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 34},
        {SDLK_END, SDL_SCANCODE_END, 35},
        {SDLK_HOME, SDL_SCANCODE_HOME, 36},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
        {SDLK_UP, SDL_SCANCODE_UP, 38},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, 45},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
        {SDLK_0, SDL_SCANCODE_0, 48},
        {SDLK_1, SDL_SCANCODE_1, 49},
        {SDLK_9, SDL_SCANCODE_9, 57},
        {SDLK_a, SDL_SCANCODE_A, 65},
        {SDLK_e, SDL_SCANCODE_E, 69},
        {SDLK_l, SDL_SCANCODE_L, 76},
        {SDLK_w, SDL_SCANCODE_W, 87},
        {SDLK_z, SDL_SCANCODE_Z, 90},
        // A French keyboard: the key in the Q position types 'a' and is the A key.
        {SDLK_a, SDL_SCANCODE_Q, 65},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 96},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, 105},
        {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 106},
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 111},
        {SDLK_F1, SDL_SCANCODE_F1, 112},
        {SDLK_F4, SDL_SCANCODE_F4, 115},
        {SDLK_F10, SDL_SCANCODE_F10, 121},
        {SDLK_F12, SDL_SCANCODE_F12, 123},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 189},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 222},
        // Layouts that type other letters: the key's position decides, on the letter, digit and
        // punctuation keys alike (a Russian "ж", a German "ö", "ä", "ü", the ISO key's "<").
        {0x0439, SDL_SCANCODE_Q, 81},
        {0x0436, SDL_SCANCODE_SEMICOLON, 186},
        {0x00e9, SDL_SCANCODE_2, 50},
        {0x00f6, SDL_SCANCODE_SEMICOLON, 186},
        {0x00e4, SDL_SCANCODE_APOSTROPHE, 222},
        {0x00fc, SDL_SCANCODE_LEFTBRACKET, 219},
        {0x00df, SDL_SCANCODE_MINUS, 189},
        {0x0451, SDL_SCANCODE_GRAVE, 192},
        {0x044e, SDL_SCANCODE_PERIOD, 190},
        {SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 226},
        {0x0023, SDL_SCANCODE_NONUSHASH, 220},
        {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toVirtualKey(c.key, c.scancode), c.virtualKey)
            << "key " << c.key << " scancode " << c.scancode;
    }
    // The two Enter keys both map to 13 and the two Alt keys both to 18, so the extended flag is
    // what still tells them apart.
    EXPECT_TRUE(isExtendedKey(SDL_SCANCODE_KP_ENTER));
    EXPECT_TRUE(isExtendedKey(SDL_SCANCODE_RALT));
    EXPECT_TRUE(isExtendedKey(SDL_SCANCODE_LEFT));
    EXPECT_FALSE(isExtendedKey(SDL_SCANCODE_RETURN));
    EXPECT_FALSE(isExtendedKey(SDL_SCANCODE_LALT));
}

// SDL reports the press and its text as two events. The text becomes a character message of its
// own and is also copied back into the typed field of the press before it, so a reader of key
// messages need not wait for the next one.
TEST(HostSdlKeys, ThePressAndTheTextTypedAfterItBecomeAKeyDownAndItsCharacter) {
    CSdlEventTranslator translator;
    const std::vector<SMessage> out = translate(translator, {key(true, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT),
                                                             text("A"), key(false, SDLK_a, SDL_SCANCODE_A)});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].id, MESSAGE_KEY_DOWN);
    EXPECT_EQ(out[0].window, kWindow);
    EXPECT_EQ(out[0].first, 65u);
    EXPECT_EQ(getKeyStroke(out[0]).scanCode, static_cast<uint32_t>(SDL_SCANCODE_A));
    // This flag describes the key's state before the message: false for a first press, true for
    // the release below.
    EXPECT_FALSE(getKeyStroke(out[0]).wasDown);
    EXPECT_EQ(out[1].id, MESSAGE_CHARACTER);
    EXPECT_EQ(out[1].first, static_cast<uintptr_t>(u'A'));
    EXPECT_EQ(out[2].id, MESSAGE_KEY_UP);
    EXPECT_TRUE(getKeyStroke(out[2]).releasing);
    EXPECT_TRUE(getKeyStroke(out[2]).wasDown);
    EXPECT_EQ(out[0].typed, u'A') << "the press carries what it typed";
    EXPECT_EQ(out[2].typed, 0) << "a release types nothing";

    // A press that types nothing carries nothing.
    EXPECT_EQ(translate(translator, {key(true, SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL)})[0].typed, 0);
}

// The key code is the same in both presses, so text matched by key alone could land on the wrong
// one. It has to belong to the nearest press before it: "a" to the first and "A", typed with
// Shift, to the second.
TEST(HostSdlKeys, EachPressOfAKeyInOneBatchCarriesItsOwnText) {
    CSdlEventTranslator translator;
    const std::vector<SMessage> out = translate(
        translator, {key(true, SDLK_a, SDL_SCANCODE_A), text("a"), key(false, SDLK_a, SDL_SCANCODE_A),
                     key(true, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT), text("A")});
    std::vector<char16_t> typed;
    for (const SMessage& message : out) {
        if (message.id == MESSAGE_KEY_DOWN) {
            typed.push_back(message.typed);
        }
    }
    EXPECT_EQ(typed, (std::vector<char16_t>{u'a', u'A'}));
}

// With the right Alt alone, the message kind depends on whether the key typed something, so the
// translator must look at the text after the press before it can name the press. The release has
// to agree with its press: the "@" row and the last row send the same release event, yet one
// expects an ordinary key up and the other a system one. Holding the left Alt as well makes it a
// command again.
TEST(HostSdlKeys, AltGrTypesTextWhileTheLeftAltMakesCommands) {
    struct Case {
        const char* name;
        uint16_t mod;
        const char* text;
        uint32_t down;
        uint32_t character;
        uint32_t up;
    };
    const Case cases[] = {
        {"AltGr+q types @", KMOD_RALT, "@", MESSAGE_KEY_DOWN, MESSAGE_CHARACTER, MESSAGE_KEY_UP},
        {"AltGr+e types the euro sign", KMOD_RALT, "\xe2\x82\xac", MESSAGE_KEY_DOWN, MESSAGE_CHARACTER,
         MESSAGE_KEY_UP},
        {"AltGr as the mode key", KMOD_MODE, "@", MESSAGE_KEY_DOWN, MESSAGE_CHARACTER, MESSAGE_KEY_UP},
        {"left Alt+q", KMOD_LALT, "q", MESSAGE_SYSTEM_KEY_DOWN, MESSAGE_SYSTEM_CHARACTER,
         MESSAGE_SYSTEM_KEY_UP},
        {"both Alts", KMOD_LALT | KMOD_RALT, "q", MESSAGE_SYSTEM_KEY_DOWN, MESSAGE_SYSTEM_CHARACTER,
         MESSAGE_SYSTEM_KEY_UP},
        {"AltGr on a key typing nothing", KMOD_RALT, nullptr, MESSAGE_SYSTEM_KEY_DOWN, MESSAGE_NONE,
         MESSAGE_SYSTEM_KEY_UP},
    };
    for (const Case& c : cases) {
        // A new translator for each case, so that no press remembered from one row can decide the
        // release of the next.
        CSdlEventTranslator translator;
        std::vector<SDL_Event> events = {key(true, SDLK_q, SDL_SCANCODE_Q, c.mod)};
        if (c.text) {
            events.push_back(text(c.text));
        }
        events.push_back(key(false, SDLK_q, SDL_SCANCODE_Q, c.mod));
        const std::vector<SMessage> out = translate(translator, events);
        // Without text there is no character message, and the MESSAGE_NONE in that row is never
        // compared.
        ASSERT_EQ(out.size(), c.text ? 3u : 2u) << c.name;
        EXPECT_EQ(out[0].id, c.down) << c.name;
        EXPECT_EQ(out.back().id, c.up) << c.name;
        if (c.text) {
            EXPECT_EQ(out[1].id, c.character) << c.name;
            // The euro sign is three bytes of UTF-8 but a single UTF-16 unit, 0x20AC, so it fits
            // the typed field like "@" does.
            EXPECT_EQ(out[0].typed, out[1].first) << c.name;
        }
    }
}

// The typed field holds one UTF-16 unit, so it is filled only when the text is exactly one unit
// long. Otherwise it stays 0 and a reader has to take the text from the character messages, one
// for each unit.
TEST(HostSdlKeys, TextBeyondOneUnitAndTextWithoutAPressBecomeCharacters) {
    CSdlEventTranslator translator;
    // U+1F600 takes two UTF-16 units: the key carries none of them, so that no half of it
    // stands for the whole; the two character messages carry the pair.
    std::vector<SMessage> out =
        translate(translator, {key(true, SDLK_e, SDL_SCANCODE_E), text("\xf0\x9f\x98\x80")});
    ASSERT_EQ(out.size(), 3u);
    // The pair is worked out from 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, are added
    // to 0xD800 and its lower ten, 0x200, to 0xDC00.
    EXPECT_EQ(out[1].first, 0xD83Du);
    EXPECT_EQ(out[2].first, 0xDE00u);
    EXPECT_EQ(out[0].typed, 0);

    // Two characters from one key (a dead key and a letter it does not combine with).
    out = translate(translator, {key(true, SDLK_e, SDL_SCANCODE_E), text("^e")});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].typed, 0);
    EXPECT_EQ(out[1].first, static_cast<uintptr_t>(u'^'));
    EXPECT_EQ(out[2].first, static_cast<uintptr_t>(u'e'));

    // A key the numbering has no code for leaves its text to the character messages.
    out = translate(translator, {key(true, SDLK_UNKNOWN, SDL_SCANCODE_INTERNATIONAL3), text("\xc2\xa5")});
    // One message and not two: a press whose virtual key would be 0 is left out, but its text must
    // not be lost with it.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, MESSAGE_CHARACTER);
    EXPECT_EQ(out[0].first, 0xA5u);

    // Text may arrive with no press in its batch, as from an input method. The bytes C3 A9 decode
    // to U+00E9, sent as a lone character message.
    out = translate(translator, {text("\xc3\xa9")});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, MESSAGE_CHARACTER);
    EXPECT_EQ(out[0].first, 0xE9u);
}

// The top byte of the second parameter holds the flags: 0x01 extended, 0x20 Alt held, 0x40 down
// before, 0x80 releasing. Alt+Enter released is therefore 0x80 + 0x40 + 0x20 = 0xE0. Letting go of
// Alt itself gives 0xC0, since Alt is no longer held, but it is still a system key. F10 is a
// system key without Alt, and the right Alt together with the left Ctrl counts as AltGr, so that
// row stays an ordinary press.
TEST(HostSdlKeys, AltMakesSystemKeysAndAltEnterCarriesTheBitsTheDeviceTests) {
    // The rows share this translator and run in order, so "Alt released" comes right after its own
    // press. Keep such pairs together when adding rows.
    CSdlEventTranslator translator;
    struct Case {
        const char* name;
        SDL_Event event;
        uint32_t id;
        uint32_t virtualKey;
        uint32_t topByte;
    };
    const Case cases[] = {
        {"Alt+Enter", key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), MESSAGE_SYSTEM_KEY_DOWN, 13,
         0x20},
        {"Alt+Enter held", key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true),
         MESSAGE_SYSTEM_KEY_DOWN, 13, 0x60},
        {"Alt+keypad Enter", key(true, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT),
         MESSAGE_SYSTEM_KEY_DOWN, 13, 0x21},
        {"Alt+Enter released", key(false, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), MESSAGE_SYSTEM_KEY_UP,
         13, 0xE0},
        {"Alt pressed", key(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT), MESSAGE_SYSTEM_KEY_DOWN, 18,
         0x20},
        {"Alt released", key(false, SDLK_LALT, SDL_SCANCODE_LALT), MESSAGE_SYSTEM_KEY_UP, 18, 0xC0},
        {"F10", key(true, SDLK_F10, SDL_SCANCODE_F10), MESSAGE_SYSTEM_KEY_DOWN, 121, 0x00},
        {"Enter", key(true, SDLK_RETURN, SDL_SCANCODE_RETURN), MESSAGE_KEY_DOWN, 13, 0x00},
        {"AltGr+e", key(true, SDLK_e, SDL_SCANCODE_E, KMOD_RALT | KMOD_LCTRL), MESSAGE_KEY_DOWN, 69, 0x00},
        {"Right", key(true, SDLK_RIGHT, SDL_SCANCODE_RIGHT), MESSAGE_KEY_DOWN, 39, 0x01},
    };
    for (const Case& c : cases) {
        const std::vector<SMessage> out = translate(translator, {c.event});
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0].id, c.id) << c.name;
        EXPECT_EQ(out[0].first, c.virtualKey) << c.name;
        // Goes through an unsigned 32-bit value, so that the shift cannot drag a sign bit into the
        // flags. A held Alt+Enter reads 0x40 + 0x20 = 0x60.
        EXPECT_EQ((static_cast<uint32_t>(out[0].second) >> 24) & 0xFF, c.topByte) << c.name;
    }
    // Alt with a letter types a system character, not text.
    const std::vector<SMessage> out =
        translate(translator, {key(true, SDLK_f, SDL_SCANCODE_F, KMOD_LALT), text("f")});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].id, MESSAGE_SYSTEM_CHARACTER);
}

// A notch is 120 units and the precise value is used when there is one: 0.25 * 120 = 30. When it
// is 0 the whole notches count instead, so y = 2 gives 240. A flipped setting reverses the sign
// again, which keeps "away" positive. The delta has to fit a signed 16-bit half of the message, so
// 1000 notches, 120000 units, are held at 32767 instead of wrapping round.
TEST(HostSdlWheel, OneNotchAwayFromTheUserIsPlus120WhateverTheScrollDirectionSetting) {
    struct Case {
        const char* name;
        int32_t y;
        float preciseY;
        uint32_t direction;
        int32_t delta;
    };
    const Case cases[] = {
        {"away", 1, 1.0f, SDL_MOUSEWHEEL_NORMAL, 120},
        {"toward", -1, -1.0f, SDL_MOUSEWHEEL_NORMAL, -120},
        {"away, flipped setting", -1, -1.0f, SDL_MOUSEWHEEL_FLIPPED, 120},
        {"toward, flipped setting", 1, 1.0f, SDL_MOUSEWHEEL_FLIPPED, -120},
        {"three notches", 3, 3.0f, SDL_MOUSEWHEEL_NORMAL, 360},
        {"smooth quarter notch", 0, 0.25f, SDL_MOUSEWHEEL_NORMAL, 30},
        {"whole notches only", 2, 0.0f, SDL_MOUSEWHEEL_NORMAL, 240},
        {"sideways only", 0, 0.0f, SDL_MOUSEWHEEL_NORMAL, 0},
        {"held within 16 bits", 1000, 1000.0f, SDL_MOUSEWHEEL_NORMAL, 32767},
        {"held within 16 bits, toward", -1000, -1000.0f, SDL_MOUSEWHEEL_NORMAL, -32768},
    };
    for (const Case& c : cases) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = kSdlId;
        event.wheel.y = c.y;
        event.wheel.preciseY = c.preciseY;
        event.wheel.direction = c.direction;
        // SDL gives the pointer relative to the window, while a wheel message carries a screen
        // position. With the window at (100, 50) this becomes 100 + 10 = 110 and 50 - 5 = 45. The
        // negative y checks that the sign survives.
        event.wheel.mouseX = 10;
        event.wheel.mouseY = -5;
        EXPECT_EQ(getWheelDelta(event.wheel), c.delta) << c.name;

        CSdlEventTranslator translator;
        const std::vector<SMessage> out = translate(translator, {event});
        // A wheel event without vertical movement produces no message at all, so there is no
        // out[0] to look at.
        if (c.delta == 0) {
            EXPECT_TRUE(out.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0].id, MESSAGE_MOUSE_WHEEL) << c.name;
        // Reads the delta from the finished message, where the check above read it from the SDL
        // event; the two must agree even at the 16-bit limits.
        EXPECT_EQ(getWheelDelta(out[0]), c.delta) << c.name;
        const SPoint screen = getMousePosition(out[0]);
        EXPECT_EQ(screen.x, 110) << c.name << ": screen position";
        EXPECT_EQ(screen.y, 45) << c.name << ": screen position";
    }
}

// Seven events go in and five messages come out: the side button has no message here and window 99
// is unknown. A drag that leaves the window gives negative positions, which must not turn into
// large positive ones.
TEST(HostSdlMouse, ButtonsAndMotionKeepTheirSignedClientPositions) {
    CSdlEventTranslator translator;
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = kSdlId;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.state = SDL_PRESSED;
    down.button.x = 20;
    down.button.y = 30;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = kSdlId;
    // A motion event reports the held buttons as a mask of its own, which has to be translated to
    // the message's key flags.
    motion.motion.state = SDL_BUTTON_LMASK;
    motion.motion.x = -15;
    motion.motion.y = -4;
    // Copied from the press, so that the window and the button match and only the state and
    // position change.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    up.button.x = -15;
    up.button.y = -4;
    SDL_Event right = down;
    right.button.button = SDL_BUTTON_RIGHT;
    SDL_Event middle = down;
    middle.button.button = SDL_BUTTON_MIDDLE;
    SDL_Event side = down;
    side.button.button = SDL_BUTTON_X1;
    SDL_Event elsewhere = down;
    elsewhere.button.windowID = 99;

    const std::vector<SMessage> out =
        translate(translator, {down, motion, up, right, middle, side, elsewhere});
    const uint32_t ids[] = {MESSAGE_LEFT_BUTTON_DOWN, MESSAGE_MOUSE_MOVE, MESSAGE_LEFT_BUTTON_UP,
                            MESSAGE_RIGHT_BUTTON_DOWN, MESSAGE_MIDDLE_BUTTON_DOWN};
    // Must stop the test on a wrong count: the loop below indexes ids, which has five entries, by
    // the size of out.
    ASSERT_EQ(out.size(), 5u);
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].id, ids[i]) << i;
        EXPECT_EQ(out[i].window, kWindow) << i;
    }
    // Button and motion positions stay relative to the window, so x remains 20; a wheel message
    // would have had the window's 100 added.
    EXPECT_EQ(getMousePosition(out[0]).x, 20);
    EXPECT_EQ(out[0].first, MOUSE_KEY_LEFT);
    EXPECT_EQ(out[1].first, MOUSE_KEY_LEFT);
    EXPECT_EQ(getMousePosition(out[2]).x, -15) << "released left of the window";
    EXPECT_EQ(getMousePosition(out[2]).y, -4) << "released above the window";
    // The first parameter gives the buttons still held after the event, so the released left
    // button is already gone from it.
    EXPECT_EQ(out[2].first, 0u);
}

// Eleven events become thirteen messages, because some give two and some none. The size change to
// 1 x 1 arrives while the window is minimized and is swallowed, so the game is not told to shrink
// to it. The move at the end gives nothing either.
TEST(HostSdlWindowEvents, WindowChangesBecomeSizePaintActivationAndCloseMessages) {
    CSdlEventTranslator translator;
    const std::vector<SMessage> out =
        translate(translator,
                  {windowEvent(SDL_WINDOWEVENT_SHOWN), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
                   windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1, 1),
                   windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_RESTORED),
                   windowEvent(SDL_WINDOWEVENT_MAXIMIZED),
                   windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 700), windowEvent(SDL_WINDOWEVENT_EXPOSED),
                   windowEvent(SDL_WINDOWEVENT_CLOSE), windowEvent(SDL_WINDOWEVENT_MOVED)});
    struct Expected {
        uint32_t id;
        uintptr_t first;
        intptr_t second;
    };
    // Showing and restoring each give a size and a paint. Gaining the focus activates the
    // application before the window, and losing it goes the other way round. The 0x10000 on the
    // deactivation is the high word saying that the window is minimized. The maximize event brings
    // no size, so 800 x 600 comes from the window lookup; the size change after it brings its own
    // 1024 x 700 and keeps the maximized kind, which the translator has to remember.
    const Expected expected[] = {
        {MESSAGE_SIZE, SIZE_KIND_RESTORED, packWords(800, 600)},
        {MESSAGE_PAINT, 0, 0},
        {MESSAGE_APPLICATION_ACTIVATE, 1, 0},
        {MESSAGE_ACTIVATE, ACTIVATE_ACTIVE, 0},
        {MESSAGE_SIZE, SIZE_KIND_MINIMIZED, 0},
        {MESSAGE_ACTIVATE, ACTIVATE_INACTIVE | 0x10000u, 0},
        {MESSAGE_APPLICATION_ACTIVATE, 0, 0},
        {MESSAGE_SIZE, SIZE_KIND_RESTORED, packWords(800, 600)},
        {MESSAGE_PAINT, 0, 0},
        {MESSAGE_SIZE, SIZE_KIND_MAXIMIZED, packWords(800, 600)},
        {MESSAGE_SIZE, SIZE_KIND_MAXIMIZED, packWords(1024, 700)},
        {MESSAGE_PAINT, 0, 0},
        {MESSAGE_SYSTEM_COMMAND, SYSTEM_COMMAND_CLOSE, 0},
    };
    // As with the mouse, a wrong count ends the test before the loop can read past the expected
    // table.
    ASSERT_EQ(out.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].window, kWindow) << i;
        EXPECT_EQ(out[i].id, expected[i].id) << i;
        EXPECT_EQ(out[i].first, expected[i].first) << i;
        EXPECT_EQ(out[i].second, expected[i].second) << i;
    }
}

// Closing a single window arrives as a system command, which the window may still answer in its
// own way; a quit sends MESSAGE_CLOSE straight to each window in the lookup's list. The close for
// the unknown id 42 comes first, to show that it is dropped without holding up the quit behind it.
TEST(HostSdlWindowEvents, AQuitRequestClosesEveryWindowWithoutAsking) {
    CSdlEventTranslator translator;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event foreign = windowEvent(SDL_WINDOWEVENT_CLOSE);
    foreign.window.windowID = 42;
    const std::vector<SMessage> out = translate(translator, {foreign, quit});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].window, kWindow);
    EXPECT_EQ(out[0].id, MESSAGE_CLOSE);
    EXPECT_EQ(out[1].window, kWindow + 1);
    EXPECT_EQ(out[1].id, MESSAGE_CLOSE);
}

// Positions and wheel deltas travel as 16-bit halves of a larger word, so reading must extend the
// sign: -1 is stored as 0xFFFF and would otherwise come back as 65535. The limits -32768 and 32767
// are the furthest values a half can hold.
TEST(HostMessages, PackedParametersReadBackSigned) {
    const SMessage mouse = makeMouseMessage(3, MESSAGE_MOUSE_MOVE, -1, -32768);
    EXPECT_EQ(getMousePosition(mouse).x, -1);
    EXPECT_EQ(getMousePosition(mouse).y, -32768);
    EXPECT_EQ(getMousePosition(makeMouseMessage(3, MESSAGE_MOUSE_MOVE, 32767, 0)).x, 32767);
    // The delta and the held keys share the first parameter, delta in the high word and keys in
    // the low one, so a negative delta must not spill into the keys.
    EXPECT_EQ(getWheelDelta(makeWheelMessage(3, -120, 0, 0, MOUSE_KEY_SHIFT)), -120);
    EXPECT_EQ(getLowWord(makeWheelMessage(3, -120, 0, 0, MOUSE_KEY_SHIFT).first), MOUSE_KEY_SHIFT);

    // Sets every flag at once, so that a flag packed into another's bit or over the scan code
    // shows up when read back.
    SKeyStroke stroke;
    stroke.scanCode = 0x1C;
    stroke.extended = true;
    stroke.alt = true;
    stroke.wasDown = true;
    stroke.releasing = true;
    const SKeyStroke read = getKeyStroke(makeKeyMessage(3, MESSAGE_SYSTEM_KEY_UP, KEY_ENTER, stroke));
    EXPECT_EQ(read.scanCode, 0x1Cu);
    EXPECT_TRUE(read.extended && read.alt && read.wasDown && read.releasing);
    // The release flag is the top bit of a 32-bit word. Widened as a signed number it would make
    // the parameter negative, so this check relies on intptr_t being wider than 32 bits.
    EXPECT_GT(makeKeyMessage(3, MESSAGE_KEY_UP, KEY_ENTER, stroke).second, 0) << "kept as an unsigned word";

    // The extra 2 in the low bits stands beside the command and has to be masked off, or a
    // comparison with the plain command would fail.
    EXPECT_EQ(getSystemCommand(makeSystemCommand(3, static_cast<ESystemCommand>(SYSTEM_COMMAND_MOVE | 2))),
              SYSTEM_COMMAND_MOVE);
    // The last argument lands in the high word as 1, the same 0x10000 that the deactivation of a
    // minimized window carries in the test above.
    const SMessage activate = makeActivateMessage(3, ACTIVATE_CLICK_ACTIVE, true);
    EXPECT_EQ(getLowWord(activate.first), ACTIVATE_CLICK_ACTIVE);
    EXPECT_EQ(getHighWord(activate.first), 1);
    // Width and height are packed into the second parameter, width in the low word. The colour
    // depth, 32, must not disturb them.
    const SMessage display = makeDisplayChange(3, 32, 1366, 768);
    EXPECT_EQ(getLowWord(static_cast<uintptr_t>(display.second)), 1366);
    EXPECT_EQ(getHighWord(static_cast<uintptr_t>(display.second)), 768);
}

} // namespace
