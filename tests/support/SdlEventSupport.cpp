#include "tests/support/SdlEventSupport.h"

#include <cstring>

namespace tov {
namespace test {

SDL_Event makeSdlKeyEvent(SDL_Window* window, bool down, SDL_Keycode code, SDL_Scancode scancode,
                          uint16_t modifiers) {
    SDL_Event event{};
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

} // namespace test
} // namespace tov
