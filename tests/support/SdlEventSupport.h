#pragma once

#include <SDL.h>

#include <cstdint>

namespace tov {
namespace test {

// A key press (down) or release for the SDL window with the key code, the key's position and the
// modifiers held (KMOD_* bits).
SDL_Event makeSdlKeyEvent(SDL_Window* window, bool down, SDL_Keycode code, SDL_Scancode scancode,
                          uint16_t modifiers = KMOD_NONE);
// The text (UTF-8, at most 31 bytes) typed into the SDL window.
SDL_Event makeSdlTextEvent(SDL_Window* window, const char* text);
// An input method's text being composed (UTF-8, at most 31 bytes), not yet typed, with the
// composition's cursor at start (in characters).
SDL_Event makeSdlEditingEvent(SDL_Window* window, const char* text, int32_t start);
// A window event of the kind (SDL_WINDOWEVENT_CLOSE ...) for the SDL window.
SDL_Event makeSdlWindowEvent(SDL_Window* window, SDL_WindowEventID kind);
// What a hand's left click at window pixel (x, y) is: the pointer moved there, the button pressed
// and released, each an event of its own (for frames of their own). No window id is set.
struct SSdlClick {
    SDL_Event move;
    SDL_Event down;
    SDL_Event up;
};
SSdlClick makeSdlClickEvents(int x, int y);

} // namespace test
} // namespace tov
