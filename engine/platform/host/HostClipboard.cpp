/*
 * Reads and writes the desktop's text clipboard through SDL, or a string in memory that stands in
 * for it. In both, a refused call returns false and a failed read leaves the caller's text as it
 * was.
 */
#include "engine/platform/host/HostClipboard.h"

#include <SDL.h>

namespace tov {
namespace host {

namespace {
// The clipboard belongs to SDL's video; without it SDL has nothing to talk to.
bool isVideoRunning() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
} // namespace

bool CSdlClipboard::setText(const std::string& text) {
    return isVideoRunning() && SDL_SetClipboardText(text.c_str()) == 0;
}

bool CSdlClipboard::getText(std::string& text) {
    if (!isVideoRunning()) {
        return false;
    }
    char* held = SDL_GetClipboardText();
    if (!held) {
        return false;
    }
    text = held;
    // SDL allocated this buffer, so SDL_free must release it, once text holds its own copy.
    SDL_free(held);
    return true;
}

bool CFakeClipboard::setText(const std::string& text) {
    if (m_openFails) {
        return false;
    }
    m_text = text;
    ++m_setCount;
    return true;
}

bool CFakeClipboard::getText(std::string& text) {
    if (m_openFails) {
        return false;
    }
    text = m_text;
    return true;
}

std::unique_ptr<IHostClipboard> createSystemClipboard() {
    return std::make_unique<CSdlClipboard>();
}

} // namespace host
} // namespace tov
