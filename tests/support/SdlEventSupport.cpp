/*
 * Fills in SDL events by hand and returns them by value; queuing them is left to the caller. Each
 * starts zeroed, so fields not set here, such as the timestamp, are 0.
 */
#include "tests/support/SdlEventSupport.h"

#include <cstring>

namespace tov {
namespace test {

SDL_Event makeSdlKeyEvent(SDL_Window* window, bool down, SDL_Keycode code, SDL_Scancode scancode,
                          uint16_t modifiers) {
    SDL_Event event{};
    // The press or release is told twice, in the type and in the state, and the two must agree.
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = code;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event makeSdlTextEvent(SDL_Window* window, const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(window);
    // Copying one byte less than the buffer holds leaves the zeroed last byte as terminator;
    // longer text is cut.
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    return event;
}

SDL_Event makeSdlEditingEvent(SDL_Window* window, const char* text, int32_t start) {
    SDL_Event event{};
    event.type = SDL_TEXTEDITING;
    event.edit.windowID = SDL_GetWindowID(window);
    std::strncpy(event.edit.text, text, sizeof event.edit.text - 1);
    event.edit.start = start;
    event.edit.length = 0;
    return event;
}

SDL_Event makeSdlWindowEvent(SDL_Window* window, SDL_WindowEventID kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window);
    event.window.event = kind;
    return event;
}

SSdlClick makeSdlClickEvents(int x, int y) {
    SSdlClick click;
    click.move = SDL_Event{};
    click.move.type = SDL_MOUSEMOTION;
    click.move.motion.x = x;
    click.move.motion.y = y;
    click.down = SDL_Event{};
    click.down.type = SDL_MOUSEBUTTONDOWN;
    click.down.button.button = SDL_BUTTON_LEFT;
    click.down.button.state = SDL_PRESSED;
    click.down.button.clicks = 1;
    click.down.button.x = x;
    click.down.button.y = y;
    // The release copies the press, so position, button and click count match; only type and state
    // differ. No window ID is set on the three events.
    click.up = click.down;
    click.up.type = SDL_MOUSEBUTTONUP;
    click.up.button.state = SDL_RELEASED;
    return click;
}

} // namespace test
} // namespace tov
