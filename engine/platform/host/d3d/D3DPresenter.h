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

// Where presented frames go: a window of the host, or a surface. Reference counted; the device
// holds one reference.
class IPresenter : public virtual IReferenceCounted {
public:
    // Shows the frame's source part on window (0: the presenter's own target), scaled to it.
    // False when the target cannot take it.
    virtual bool present(const SPresentFrame& frame, HostWindowHandle window) = 0;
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
    bool getClientSize(HostWindowHandle window, uint32_t& width, uint32_t& height) override;

protected:
    ~CSdlSurfacePresenter() override = default;

private:
    SDL_Surface* m_target;
};

// Presents into an SDL window's surface (SDL_UpdateWindowSurface); the window is not owned.
class CSdlWindowPresenter : public IPresenter {
public:
    explicit CSdlWindowPresenter(SDL_Window* window);
    bool present(const SPresentFrame& frame, HostWindowHandle window) override;
    bool getClientSize(HostWindowHandle window, uint32_t& width, uint32_t& height) override;
    void getClientOrigin(HostWindowHandle window, int32_t& x, int32_t& y) override;

protected:
    ~CSdlWindowPresenter() override = default;

private:
    SDL_Window* m_window;
};

// Copies the frame's source part into target (not owned), scaled to the whole target; false when
// the formats cannot be converted. Shared by the presenters.
bool blitFrameToSurface(const SPresentFrame& frame, SDL_Surface* target);

} // namespace d3d
} // namespace host
} // namespace tov
