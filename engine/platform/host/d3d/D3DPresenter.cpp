#include "engine/platform/host/d3d/D3DPresenter.h"

#include "engine/platform/host/d3d/RasterPixels.h"

#include <SDL.h>

#include <cstring>

namespace tov {
namespace host {
namespace d3d {

namespace {
uint32_t toSdlFormat(uint32_t format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return SDL_PIXELFORMAT_ARGB8888;
    case D3DFMT_X8R8G8B8:
        return SDL_PIXELFORMAT_RGB888;
    case D3DFMT_A8B8G8R8:
        return SDL_PIXELFORMAT_ABGR8888;
    case D3DFMT_R5G6B5:
        return SDL_PIXELFORMAT_RGB565;
    case D3DFMT_X1R5G5B5:
        return SDL_PIXELFORMAT_RGB555;
    case D3DFMT_A1R5G5B5:
        return SDL_PIXELFORMAT_ARGB1555;
    case D3DFMT_A4R4G4B4:
        return SDL_PIXELFORMAT_ARGB4444;
    default:
        return SDL_PIXELFORMAT_UNKNOWN;
    }
}

// Copies the frame's source part row by row where the target has its size and its pixels in the
// same layout, or with alpha set where an X8R8G8B8 frame goes to an ARGB8888 target: what SDL's
// blit would store. False where it does not apply.
bool copyFrameRows(const SPresentFrame& frame, uint32_t format, SDL_Surface* target) {
    const int32_t width = frame.source.right - frame.source.left;
    const int32_t height = frame.source.bottom - frame.source.top;
    const bool sameFormat = target->format->format == format;
    const bool fillAlpha =
        frame.format == D3DFMT_X8R8G8B8 && target->format->format == SDL_PIXELFORMAT_ARGB8888;
    if (width != target->w || height != target->h || (!sameFormat && !fillAlpha) ||
        (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)) {
        return false;
    }
    const uint32_t bytes = getFormatBytes(frame.format);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = frame.bits + size_t(frame.source.top + y) * size_t(frame.pitch) +
                              size_t(frame.source.left) * bytes;
        uint8_t* to = static_cast<uint8_t*>(target->pixels) + size_t(y) * size_t(target->pitch);
        if (sameFormat) {
            std::memcpy(to, from, size_t(width) * bytes);
        } else {
            readColorRow(from, frame.format, width, reinterpret_cast<uint32_t*>(to));
        }
    }
    if (SDL_MUSTLOCK(target)) {
        SDL_UnlockSurface(target);
    }
    return true;
}
} // namespace

bool blitFrameToSurface(const SPresentFrame& frame, SDL_Surface* target) {
    const uint32_t format = toSdlFormat(frame.format);
    if (!target || !frame.bits || format == SDL_PIXELFORMAT_UNKNOWN) {
        return false;
    }
    if (copyFrameRows(frame, format, target)) {
        return true;
    }
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(frame.bits), frame.width, frame.height,
                                           int(SDL_BITSPERPIXEL(format)), frame.pitch, format);
    if (!source) {
        return false;
    }
    // The back buffer replaces what the target held, alpha included.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect from = {frame.source.left, frame.source.top, frame.source.right - frame.source.left,
                     frame.source.bottom - frame.source.top};
    const bool sameSize = from.w == target->w && from.h == target->h;
    const int result = sameSize ? SDL_BlitSurface(source, &from, target, nullptr)
                                : SDL_BlitScaled(source, &from, target, nullptr);
    SDL_FreeSurface(source);
    return result == 0;
}

CSdlSurfacePresenter::CSdlSurfacePresenter(SDL_Surface* target) : m_target(target) {}

bool CSdlSurfacePresenter::present(const SPresentFrame& frame, HostWindowHandle window) {
    (void)window;
    return blitFrameToSurface(frame, m_target);
}

bool CSdlSurfacePresenter::getClientSize(HostWindowHandle window, uint32_t& width, uint32_t& height) {
    (void)window;
    if (!m_target) {
        width = height = 0;
        return false;
    }
    width = uint32_t(m_target->w);
    height = uint32_t(m_target->h);
    return true;
}

CSdlWindowPresenter::CSdlWindowPresenter(SDL_Window* window) : m_window(window) {}

bool CSdlWindowPresenter::present(const SPresentFrame& frame, HostWindowHandle window) {
    (void)window;
    SDL_Surface* surface = m_window ? SDL_GetWindowSurface(m_window) : nullptr;
    if (!blitFrameToSurface(frame, surface)) {
        return false;
    }
    return SDL_UpdateWindowSurface(m_window) == 0;
}

bool CSdlWindowPresenter::getClientSize(HostWindowHandle window, uint32_t& width, uint32_t& height) {
    (void)window;
    if (!m_window) {
        width = height = 0;
        return false;
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    width = uint32_t(w);
    height = uint32_t(h);
    return w > 0 && h > 0;
}

void CSdlWindowPresenter::getClientOrigin(HostWindowHandle window, int32_t& x, int32_t& y) {
    (void)window;
    int wx = 0;
    int wy = 0;
    if (m_window) {
        SDL_GetWindowPosition(m_window, &wx, &wy);
    }
    x = wx;
    y = wy;
}

} // namespace d3d
} // namespace host
} // namespace tov
