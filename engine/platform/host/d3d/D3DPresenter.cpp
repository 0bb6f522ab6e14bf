/*
 * Carries a finished back-buffer frame into an SDL surface by one of two routes. When the sizes
 * match and the layouts agree or differ only by alpha, the surface is opened for direct row
 * writes; otherwise a temporary SDL surface wraps the frame's pixels and SDL converts and scales
 * them. A direct present runs as beginPresent, then copyFrameRows or fillFrameRows over the rows,
 * then endPresent. The window presenter must also update its window before the pixels show.
 */
#include "engine/platform/host/d3d/D3DPresenter.h"

#include "engine/platform/host/d3d/RasterPixels.h"
#include "engine/platform/host/d3d/RasterSpans.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace tov {
namespace host {
namespace d3d {

namespace {
// Maps a layer format to the SDL format with the same bit layout. The rest, R8G8B8 among them,
// come out unknown, and both routes refuse such a frame.
uint32_t toSdlFormat(uint32_t format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return SDL_PIXELFORMAT_ARGB8888;
    case D3DFMT_X8R8G8B8:
        // SDL's RGB888 is a 32-bit layout with an unused top byte, not three packed bytes.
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

} // namespace

// Rows are counted in the back buffer, so row y lands at y - source.top: with source.top 10, row
// 12 goes to target row 2. A call writes only its own rows, so threads given separate ranges don't
// touch the same pixels.
void copyFrameRows(const SPresentFrame& frame, const SPresentTarget& target, int32_t top, int32_t bottom) {
    const int32_t width = frame.source.right - frame.source.left;
    const uint32_t bytes = getFormatBytes(frame.format);
    // An X8R8G8B8 frame into ARGB words: its words with alpha set, as readColor reads them.
    const bool setAlpha = target.fillAlpha && frame.format == D3DFMT_X8R8G8B8;
    for (int32_t y = std::max(top, frame.source.top); y < std::min(bottom, frame.source.bottom); ++y) {
        const uint8_t* from =
            frame.bits + size_t(y) * size_t(frame.pitch) + size_t(frame.source.left) * bytes;
        uint8_t* to = target.bits + size_t(y - frame.source.top) * size_t(target.pitch);
        if (setAlpha) {
            copyWordsSetting(reinterpret_cast<uint32_t*>(to), reinterpret_cast<const uint32_t*>(from),
                             size_t(width), 0xFF000000u);
        } else if (target.fillAlpha) {
            readColorRow(from, frame.format, width, reinterpret_cast<uint32_t*>(to));
        } else {
            std::memcpy(to, from, size_t(width) * bytes);
        }
    }
}

void fillFrameRows(const SPresentFrame& frame, const SPresentTarget& target, int32_t top, int32_t bottom,
                   uint32_t word) {
    const int32_t width = frame.source.right - frame.source.left;
    // What the copy stores for it: X bits set where the target has alpha.
    const uint32_t value =
        target.fillAlpha ? readColor(reinterpret_cast<const uint8_t*>(&word), frame.format) : word;
    const int32_t first = std::max(top, frame.source.top);
    const int32_t end = std::min(bottom, frame.source.bottom);
    // An empty range has to stop here: below, end - first is cast to size_t, and a negative count
    // would turn into a huge fill.
    if (first >= end) {
        return;
    }
    uint8_t* to = target.bits + size_t(first - frame.source.top) * size_t(target.pitch);
    // At width 640 a pitch of 2560 means no padding, so three rows become one fill of 1920 words;
    // a larger pitch takes the row loop, which leaves the padding alone.
    if (target.pitch == width * 4) {
        // Rows without padding are filled as one.
        fillWords(reinterpret_cast<uint32_t*>(to), size_t(width) * size_t(end - first), value);
        return;
    }
    for (int32_t y = first; y < end; ++y, to += target.pitch) {
        fillWords(reinterpret_cast<uint32_t*>(to), size_t(width), value);
    }
}

bool beginSurfacePresent(const SPresentFrame& frame, SDL_Surface* target, SPresentTarget& rows) {
    // Cleared first, so a refused target never leaves pointers from an earlier present in rows.
    rows = SPresentTarget();
    const uint32_t format = toSdlFormat(frame.format);
    if (!target || format == SDL_PIXELFORMAT_UNKNOWN) {
        return false;
    }
    // What SDL's blit would store: the same layout, or alpha set where an X8R8G8B8 frame goes to
    // an ARGB8888 target.
    const bool sameFormat = target->format->format == format;
    const bool fillAlpha =
        frame.format == D3DFMT_X8R8G8B8 && target->format->format == SDL_PIXELFORMAT_ARGB8888;
    // The lock comes last in the chain, so it is tried only once size and format fit, and a false
    // return leaves nothing to unlock.
    if (frame.source.right - frame.source.left != target->w ||
        frame.source.bottom - frame.source.top != target->h || (!sameFormat && !fillAlpha) ||
        (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)) {
        return false;
    }
    // Read after the lock, since SDL promises valid pixels of such a surface only while it is
    // locked.
    rows.bits = static_cast<uint8_t*>(target->pixels);
    rows.pitch = target->pitch;
    rows.fillAlpha = !sameFormat;
    return true;
}

void endSurfacePresent(SDL_Surface* target) {
    if (SDL_MUSTLOCK(target)) {
        SDL_UnlockSurface(target);
    }
}

bool blitFrameToSurface(const SPresentFrame& frame, SDL_Surface* target) {
    const uint32_t format = toSdlFormat(frame.format);
    // bits is tested here because this function reads the pixels; beginSurfacePresent opens a
    // target without looking at them.
    if (!target || !frame.bits || format == SDL_PIXELFORMAT_UNKNOWN) {
        return false;
    }
    SPresentTarget rows;
    if (beginSurfacePresent(frame, target, rows)) {
        copyFrameRows(frame, rows, frame.source.top, frame.source.bottom);
        endSurfacePresent(target);
        return true;
    }
    // Wraps the frame's memory without copying it. The const_cast only satisfies SDL's signature:
    // the surface serves as a blit source, and freeing it leaves the frame's pixels to their
    // owner.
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

bool CSdlSurfacePresenter::beginPresent(const SPresentFrame& frame, HostWindowHandle window,
                                        SPresentTarget& target) {
    (void)window;
    m_open = !m_open && beginSurfacePresent(frame, m_target, target);
    return m_open;
}

bool CSdlSurfacePresenter::endPresent() {
    if (!m_open) {
        return false;
    }
    endSurfacePresent(m_target);
    m_open = false;
    return true;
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
    // Fetched for each present, as SDL drops a window's surface when the window is resized.
    SDL_Surface* surface = m_window ? SDL_GetWindowSurface(m_window) : nullptr;
    if (!blitFrameToSurface(frame, surface)) {
        return false;
    }
    return SDL_UpdateWindowSurface(m_window) == 0;
}

bool CSdlWindowPresenter::beginPresent(const SPresentFrame& frame, HostWindowHandle window,
                                       SPresentTarget& target) {
    (void)window;
    // While a present is open the surface is passed as null, so a second begin fails and m_open
    // keeps the first.
    SDL_Surface* surface = m_window && !m_open ? SDL_GetWindowSurface(m_window) : nullptr;
    if (!beginSurfacePresent(frame, surface, target)) {
        return false;
    }
    m_open = surface;
    return true;
}

bool CSdlWindowPresenter::endPresent() {
    if (!m_open) {
        return false;
    }
    endSurfacePresent(m_open);
    // Cleared before the update, so a failed update still leaves the presenter ready for the next
    // beginPresent.
    m_open = nullptr;
    return SDL_UpdateWindowSurface(m_window) == 0;
}

bool CSdlWindowPresenter::getClientSize(HostWindowHandle window, uint32_t& width, uint32_t& height) {
    (void)window;
    if (!m_window) {
        width = height = 0;
        return false;
    }
    // Zero stays if SDL cannot fill them in, and a zero size counts as unknown in the result.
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
