#pragma once

#include <SDL.h>

namespace tov {
namespace test {

// A key press (down) or release for the SDL window with the key code and the key's position.
SDL_Event makeSdlKeyEvent(SDL_Window* window, bool down, SDL_Keycode code, SDL_Scancode scancode);
// A window event of the kind (SDL_WINDOWEVENT_CLOSE ...) for the SDL window.
SDL_Event makeSdlWindowEvent(SDL_Window* window, SDL_WindowEventID kind);

} // namespace test
} // namespace tov
