#pragma once

// Input as a person's hand gives it, made by the X server itself through its test extension: the
// server moves its pointer and presses its buttons and keys, and every client, the game's window
// system among them, sees what real devices would give (the motion, the global pointer state, the
// effect of any warp). Between two calls the caller runs the game's frames as a hand's pace asks.
// Test programs only: the game never links the extension.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace tov {
namespace test {

// A point on the X screen, in pixels.
struct SScreenPoint {
    int x = 0;
    int y = 0;
};

// The points of a straight glide from `from` to `to` in `steps` moves, evenly spaced: the end is
// the last point, the start is not among them. One step is a jump.
std::vector<SScreenPoint> glidePath(SScreenPoint from, SScreenPoint to, int steps);

// How the pointer is moved: as a mouse moves it (the server's test device, with the device
// events a mouse gives), or placed by a warp as programs that steer the pointer do (remote
// desktops, input scripts): the server then tells clients of the motion alone.
enum class EPointerMotion { Device, Warp };

class CXTestInput {
public:
    CXTestInput() = default;
    // Releases a button or key still held and closes the connection.
    ~CXTestInput();
    CXTestInput(const CXTestInput&) = delete;
    CXTestInput& operator=(const CXTestInput&) = delete;

    // Connects to the X server that DISPLAY names; false when there is none or it lacks the test
    // extension.
    bool open();

    // Each of these returns once the server has done it, so that its events are on their way to
    // every client before the caller's next frame.

    // How moveTo and moveAlong move the pointer; Device until changed.
    void setMotion(EPointerMotion motion) { m_motion = motion; }
    // Moves the pointer to the screen point.
    void moveTo(SScreenPoint point);
    // Moves the pointer through the points, calling between (may be empty) after each move but
    // the last.
    void moveAlong(const std::vector<SScreenPoint>& points, const std::function<void()>& between);
    // Presses or releases a pointer button (1 left, 2 middle, 3 right).
    void buttonDown(unsigned button = 1);
    void buttonUp(unsigned button = 1);
    // Presses or releases the key that gives the key symbol (XK_Return ...); false when the
    // server's keyboard has no key for it.
    bool keyDown(unsigned long keySymbol);
    bool keyUp(unsigned long keySymbol);
    // Types the UTF-8 text one character at a time, each a press and a release (with Shift where
    // its key asks for it), calling between after each stroke. A character no key of the layout
    // gives is lent a spare key, taken back after between: between should let the clients read
    // the stroke (run a frame). False at the first character that cannot be typed, or before any
    // stroke on bad UTF-8.
    bool typeText(const std::string& text, const std::function<void()>& between);

    // Where the server has the pointer now.
    SScreenPoint pointer() const;

private:
    // Presses or releases the key code, then waits for the server.
    void sendKey(unsigned keyCode, bool down);
    // The same for the key that gives the symbol, without Shift; false when there is none.
    bool sendSymbol(unsigned long keySymbol, bool down);
    // Presses and releases the key code, inside a press of the key code shift (0: none).
    void strike(unsigned keyCode, unsigned shift);
    // The key code and the Shift it needs for the symbol; false when no key gives it.
    bool findKey(unsigned long keySymbol, unsigned& keyCode, bool& shifted) const;
    // Types one character, then calls between; false when it cannot.
    bool typeCharacter(char32_t character, const std::function<void()>& between);
    // A key code without symbols, lent to characters no key gives; 0 when there is none.
    unsigned spareKeyCode();

    Display* m_display = nullptr;
    EPointerMotion m_motion = EPointerMotion::Device;
    std::vector<unsigned> m_heldButtons;
    std::vector<unsigned> m_heldKeys;
    unsigned m_spareKey = 0;
};

} // namespace test
} // namespace tov
