#pragma once

#include "engine/core/ReferenceCounted.h"
#include "engine/platform/host/d3d/D3DTypes.h"

#include <cstdint>

struct SDL_Surface;
struct SDL_Window;

namespace tov {
namespace host {
namespace d3d {

// The back buffer handed over by a present: pixels in a colour format of the layer, and the part
// of it to show. Not owned; valid during the call only.
struct SPresentFrame {
    const uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    uint32_t format = D3DFMT_UNKNOWN;
    SRect source;
};

// Pixels a present writes the frame's rows into itself: a target of the source part's size, rows
// pitch bytes apart, in the frame's layout (fillAlpha: an X8R8G8B8 frame into ARGB words, alpha
// set). Not owned; valid until the present ends.
struct SPresentTarget {
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    bool fillAlpha = false;
};

// Copies the rows top .. bottom - 1 of the frame (back-buffer rows; those outside its source part
// are left out) to where they land in target.
void copyFrameRows(const SPresentFrame& frame, const SPresentTarget& target, int32_t top, int32_t bottom);
// Sets the pixels of the rows top .. bottom - 1 of a 32-bit frame, where they land in target, to
// word (a pixel as the frame stores it) instead of copying them.
void fillFrameRows(const SPresentFrame& frame, const SPresentTarget& target, int32_t top, int32_t bottom,
                   uint32_t word);

// Where presented frames go: a window of the host, or a surface. Reference counted; the device
// holds one reference.
class IPresenter : public virtual IReferenceCounted {
public:
    // Shows the frame's source part on window (0: the presenter's own target), scaled to it.
    // False when the target cannot take it.
    virtual bool present(const SPresentFrame& frame, HostWindowHandle window) = 0;
    // The other way to present: opens the target of window for the frame's rows to be written
    // straight into it (copyFrameRows, from any thread, rows apart); false, with nothing opened,
    // where the target has another size or a layout that needs converting (present then does the
    // work). The frame's pixels are not read here.
    virtual bool beginPresent(const SPresentFrame& frame, HostWindowHandle window, SPresentTarget& target) {
        (void)frame;
        (void)window;
        target = SPresentTarget();
        return false;
    }
    // Shows what was written since a beginPresent that succeeded; false when the target cannot
    // show it.
    virtual bool endPresent() { return false; }
    // The client size of window in pixels; false when unknown.
    virtual bool getClientSize(HostWindowHandle window, uint32_t& width, uint32_t& height) {
        (void)window;
        width = height = 0;
        return false;
    }
    // Where window's client area lies on the desktop, in pixels ((0, 0) unless known).
    virtual void getClientOrigin(HostWindowHandle window, int32_t& x, int32_t& y) {
        (void)window;
        x = y = 0;
    }
};

// Presents into an SDL surface it does not own (the caller keeps it alive), converting the pixel
// format and scaling the source part to the whole surface. Its client size is the surface's.
class CSdlSurfacePresenter : public IPresenter {
public:
    explicit CSdlSurfacePresenter(SDL_Surface* target);
    bool present(const SPresentFrame& frame, HostWindowHandle window) override;
    bool beginPresent(const SPresentFrame& frame, HostWindowHandle window, SPresentTarget& target) override;
    bool endPresent() override;
    bool getClientSize(HostWindowHandle window, uint32_t& width, uint32_t& height) override;

protected:
    ~CSdlSurfacePresenter() override = default;

private:
    SDL_Surface* m_target;
    bool m_open = false;
};

// Presents into an SDL window's surface (SDL_UpdateWindowSurface); the window is not owned.
class CSdlWindowPresenter : public IPresenter {
public:
    explicit CSdlWindowPresenter(SDL_Window* window);
    bool present(const SPresentFrame& frame, HostWindowHandle window) override;
    bool beginPresent(const SPresentFrame& frame, HostWindowHandle window, SPresentTarget& target) override;
    // Unlocks the window's surface and updates the window from it.
    bool endPresent() override;
    bool getClientSize(HostWindowHandle window, uint32_t& width, uint32_t& height) override;
    void getClientOrigin(HostWindowHandle window, int32_t& x, int32_t& y) override;

protected:
    ~CSdlWindowPresenter() override = default;

private:
    SDL_Window* m_window;
    // The window's surface while a present is open.
    SDL_Surface* m_open = nullptr;
};

// Copies the frame's source part into target (not owned), scaled to the whole target; false when
// the formats cannot be converted. Shared by the presenters.
bool blitFrameToSurface(const SPresentFrame& frame, SDL_Surface* target);
// Locks target (not owned) for the frame's rows where it has the source part's size and takes them
// as they are or with alpha set; false, unlocked, otherwise. Shared by the presenters.
bool beginSurfacePresent(const SPresentFrame& frame, SDL_Surface* target, SPresentTarget& rows);
// Unlocks target after beginSurfacePresent.
void endSurfacePresent(SDL_Surface* target);

} // namespace d3d
} // namespace host
} // namespace tov
