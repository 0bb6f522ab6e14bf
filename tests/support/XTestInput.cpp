/*
 * Drives the X server's pointer and keyboard over one connection, which open must have made before
 * anything is moved, pressed, typed or queried. Pointer and key calls send their request and then
 * wait in XSync, and presses are noted in the held lists so that the destructor can undo what is
 * still down. Text goes from UTF-8 to UTF-16 units, to code points, to key symbols, and at last to
 * key codes struck with or without Shift. Where the layout has no key for a symbol, a free key
 * code is mapped to it for one stroke and then cleared.
 */
#include "tests/support/XTestInput.h"

#include "engine/platform/host/HostText.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace tov {
namespace test {

namespace {

// Key symbols of characters outside Latin-1 are the code point with this bit set.
constexpr unsigned long kUnicodeKeySymbol = 0x01000000ul;

// Newline and tab are sent as the keys a person would press. Otherwise U+0041 gives 0x41, while
// U+0416 gives 0x01000416.
unsigned long keySymbolOf(char32_t character) {
    if (character == U'\n') {
        return XK_Return;
    }
    if (character == U'\t') {
        return XK_Tab;
    }
    // Latin-1 characters are their own key symbols.
    if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF)) {
        return character;
    }
    return kUnicodeKeySymbol | character;
}

} // namespace

std::vector<SScreenPoint> glidePath(SScreenPoint from, SScreenPoint to, int steps) {
    std::vector<SScreenPoint> points;
    // Zero or negative steps count as one, which also keeps the division below from dividing by
    // zero.
    const int count = std::max(steps, 1);
    for (int i = 1; i <= count; ++i) {
        // At i == count t is exactly 1, so rounding cannot miss the end. From (0, 0) to (10, 5) in
        // 4 steps gives (3, 1), (5, 3), (8, 4), (10, 5).
        const double t = static_cast<double>(i) / count;
        points.push_back(SScreenPoint{static_cast<int>(std::lround(from.x + (to.x - from.x) * t)),
                                      static_cast<int>(std::lround(from.y + (to.y - from.y) * t))});
    }
    return points;
}

CXTestInput::~CXTestInput() {
    if (!m_display) {
        return;
    }
    // A faked press outlives the connection that made it, so anything left down would stay down
    // for the other clients of the server.
    for (unsigned button : m_heldButtons) {
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    }
    for (unsigned key : m_heldKeys) {
        XTestFakeKeyEvent(m_display, key, False, CurrentTime);
    }
    XSync(m_display, False);
    XCloseDisplay(m_display);
}

bool CXTestInput::open() {
    if (m_display) {
        return true;
    }
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        return false;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(m_display);
        // Back to null, so that the destructor does not close the connection again and a later
        // open starts afresh.
        m_display = nullptr;
        return false;
    }
    return true;
}

void CXTestInput::moveTo(SScreenPoint point) {
    if (m_motion == EPointerMotion::Warp) {
        // With no source window the warp is unconditional, and with the root as destination the
        // point counts from the screen's corner.
        XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, point.x, point.y);
    } else {
        // Screen -1 stands for the screen the pointer is on now.
        XTestFakeMotionEvent(m_display, -1, point.x, point.y, CurrentTime);
    }
    XSync(m_display, False);
}

void CXTestInput::moveAlong(const std::vector<SScreenPoint>& points, const std::function<void()>& between) {
    for (size_t i = 0; i < points.size(); ++i) {
        moveTo(points[i]);
        // Three points give two calls of between; what follows the last move is left to the
        // caller.
        if (between && i + 1 < points.size()) {
            between();
        }
    }
}

void CXTestInput::buttonDown(unsigned button) {
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XSync(m_display, False);
    m_heldButtons.push_back(button);
}

void CXTestInput::buttonUp(unsigned button) {
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XSync(m_display, False);
    // Removes every entry of this button, so one release also settles repeated presses of it.
    m_heldButtons.erase(std::remove(m_heldButtons.begin(), m_heldButtons.end(), button), m_heldButtons.end());
}

void CXTestInput::sendKey(unsigned keyCode, bool down) {
    XTestFakeKeyEvent(m_display, keyCode, down ? True : False, CurrentTime);
    XSync(m_display, False);
    if (down) {
        m_heldKeys.push_back(keyCode);
    } else {
        m_heldKeys.erase(std::remove(m_heldKeys.begin(), m_heldKeys.end(), keyCode), m_heldKeys.end());
    }
}

// Looks at the first two levels of the key's first group. On a layout with "a" and "A" on one key,
// "A" is absent from the first level and present on the second, so shifted is true; for "a" it is
// false.
bool CXTestInput::findKey(unsigned long keySymbol, unsigned& keyCode, bool& shifted) const {
    const KeyCode code = XKeysymToKeycode(m_display, keySymbol);
    if (code == 0) {
        return false;
    }
    keyCode = code;
    shifted = XkbKeycodeToKeysym(m_display, code, 0, 0) != keySymbol &&
              XkbKeycodeToKeysym(m_display, code, 0, 1) == keySymbol;
    return true;
}

bool CXTestInput::sendSymbol(unsigned long keySymbol, bool down) {
    unsigned code = 0;
    bool shifted = false;
    if (!findKey(keySymbol, code, shifted)) {
        return false;
    }
    sendKey(code, down);
    return true;
}

bool CXTestInput::keyDown(unsigned long keySymbol) {
    return sendSymbol(keySymbol, true);
}

bool CXTestInput::keyUp(unsigned long keySymbol) {
    return sendSymbol(keySymbol, false);
}

// The code found is kept for later characters, as typeCharacter empties it again after use. A
// failed search is not remembered, so the next call asks the server anew.
unsigned CXTestInput::spareKeyCode() {
    if (m_spareKey != 0) {
        return m_spareKey;
    }
    int first = 0;
    int last = 0;
    XDisplayKeycodes(m_display, &first, &last);
    int perCode = 0;
    KeySym* symbols = XGetKeyboardMapping(m_display, static_cast<KeyCode>(first), last - first + 1, &perCode);
    if (!symbols) {
        return 0;
    }
    // The highest free code: the low ones are the keyboard's own.
    for (int code = last; code >= first && m_spareKey == 0; --code) {
        // The mapping is one flat array with perCode symbols to a key code. With first 8 and
        // perCode 7, code 255 has its row at index 1729.
        const KeySym* row = symbols + static_cast<ptrdiff_t>(code - first) * perCode;
        if (std::all_of(row, row + perCode, [](KeySym symbol) { return symbol == NoSymbol; })) {
            m_spareKey = static_cast<unsigned>(code);
        }
    }
    XFree(symbols);
    return m_spareKey;
}

// Shift goes down before the key and up after it, so that both the press and the release of the
// key happen under Shift.
void CXTestInput::strike(unsigned keyCode, unsigned shift) {
    if (shift != 0) {
        sendKey(shift, true);
    }
    sendKey(keyCode, true);
    sendKey(keyCode, false);
    if (shift != 0) {
        sendKey(shift, false);
    }
}

bool CXTestInput::typeCharacter(char32_t character, const std::function<void()>& between) {
    const unsigned long symbol = keySymbolOf(character);
    unsigned shift = 0;
    bool unused = false;
    const bool shiftFound = findKey(XK_Shift_L, shift, unused);
    unsigned code = 0;
    bool shifted = false;
    if (findKey(symbol, code, shifted)) {
        // Without a Shift key the stroke would give the key's unshifted symbol, so nothing is
        // typed.
        if (shifted && !shiftFound) {
            return false;
        }
        strike(code, shifted ? shift : 0);
        if (between) {
            between();
        }
        return true;
    }
    // Lent for the stroke as a layout's key gives a letter: its small form, its capital with
    // Shift (the server takes a key of one letter twice for the small one, a capital so lent
    // would type small).
    const unsigned spare = spareKeyCode();
    if (spare == 0 || !shiftFound) {
        return false;
    }
    KeySym lower = 0;
    KeySym upper = 0;
    // A letter yields its two forms, a symbol without case yields itself twice. U+0416 equals its
    // upper form and differs from the lower one, so it is struck with Shift; U+4E2D has equal
    // forms and needs none.
    XConvertCase(static_cast<KeySym>(symbol), &lower, &upper);
    const bool capital = lower != upper && static_cast<KeySym>(symbol) == upper;
    KeySym lent[2] = {lower, upper};
    XChangeKeyboardMapping(m_display, static_cast<int>(spare), 2, lent, 1);
    // The new mapping has to be in force at the server before the key is struck.
    XSync(m_display, False);
    strike(spare, capital ? shift : 0);
    // Taken back only once the clients read the stroke: they look its symbol up when they do.
    if (between) {
        between();
    }
    // Leaves the key code empty again, ready to be lent to the next character.
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(m_display, static_cast<int>(spare), 2, none, 1);
    XSync(m_display, False);
    return true;
}

// Stops at the first character that fails; the strokes before it have already been sent and are
// not taken back.
bool CXTestInput::typeText(const std::string& text, const std::function<void()>& between) {
    const core::CStringW units = host::fromUtf8(text.c_str(), text.size());
    // The reader takes a bad sequence for U+FFFD: only whole text reads back as it was.
    if (host::toUtf8(units.c_str(), units.length()) != text) {
        return false;
    }
    for (uint32_t i = 0; i < units.length(); ++i) {
        char32_t character = units.c_str()[i];
        // The reader gives whole pairs only.
        if (host::isHighSurrogate(character)) {
            // Steps over the low half as well, so U+1F600, stored as D83D DE00, becomes one
            // character and one stroke.
            character = host::joinSurrogates(character, units.c_str()[++i]);
        }
        if (!typeCharacter(character, between)) {
            return false;
        }
    }
    return true;
}

SScreenPoint CXTestInput::pointer() const {
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned mask = 0;
    // The root coordinates are the answer; the child window, the window-relative position and the
    // button mask are asked for because the call requires places for them.
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return SScreenPoint{rootX, rootY};
}

} // namespace test
} // namespace tov
