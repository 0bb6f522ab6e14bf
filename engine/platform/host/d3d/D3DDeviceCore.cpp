/*
 * Keeps the state of a software Direct3D device and turns its calls into work for a rasteriser
 * that records draws and runs them at a flush. State setters log the call, store the value and
 * mark one of two cached blocks, raster state or vertex setup, as dirty; a draw rebuilds only what
 * is dirty and hands over the indices of both. Surfaces and textures own the pixel memory, so they
 * flush the device before that memory is locked or freed. A loss state decides whether clears,
 * draws, presents and resets take effect, and scripted faults can make chosen calls fail first.
 */
#include "engine/platform/host/d3d/D3DDeviceCore.h"

#include "engine/platform/host/d3d/RasterPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tov {
namespace host {
namespace d3d {

namespace {

// A power of two has a single bit set, so clearing the lowest one leaves zero: 64 & 63 is 0, while
// 96 & 95 is 64. Zero would pass that test too and is excluded by hand.
bool isPowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

} // namespace

// Allocates zeroed pixel memory at once; the device is kept as a bare pointer and must outlive the
// surface. The counted flag is for surfaces that must block a reset by themselves. Texture levels
// pass false because their texture counts once for the whole chain, and so do the device's own
// back buffer and depth buffer, which a reset replaces.
CSurfaceCore::CSurfaceCore(CDeviceCore* device, uint32_t width, uint32_t height, uint32_t format,
                           uint32_t pool, uint32_t usage, bool counted)
    : m_device(device), m_width(width), m_height(height), m_format(format), m_pool(pool), m_usage(usage),
      m_counted(counted) {
    // A profile alignment of 0 would divide by zero below, so it is raised to 1.
    const uint32_t alignment = std::max<uint32_t>(device->getProfile().pitchAlignment, 1);
    const uint32_t row = width * getFormatBytes(format);
    // Rounds the row up to the next multiple of the alignment: 100 pixels of 4 bytes are 400
    // bytes, and with an alignment of 64 (400 + 63) / 64 gives 7, so the pitch is 448.
    m_pitch = int32_t((row + alignment - 1) / alignment * alignment);
    // The rasteriser reads 24-bit texels as words: the last one needs a spare byte after it.
    const size_t spare = getFormatBytes(format) == 3 ? 1 : 0;
    m_memory.assign(size_t(m_pitch) * height + spare, 0);
    // A format without alpha counts as opaque for the surface's whole life, which is why
    // noteWritten can leave such surfaces alone.
    m_opaque = !hasAlphaChannel(format);
    // Zeros: alpha 0 wherever the format has alpha.
    m_transparent = !m_opaque && (usage & D3DUSAGE_RENDERTARGET) == 0;
    if (m_counted) {
        m_device->onDefaultPoolResource(1);
    }
}

// The flush has to come before the memory goes, and the count drops by the same one the
// constructor added, so that a later reset is no longer refused because of this surface.
CSurfaceCore::~CSurfaceCore() {
    // Recorded draws may still read or write these pixels.
    m_device->flush();
    if (m_counted) {
        m_device->onDefaultPoolResource(-1);
    }
}

SSurfaceDesc CSurfaceCore::getDesc() const {
    SSurfaceDesc desc;
    desc.format = m_format;
    desc.type = D3DRTYPE_SURFACE;
    desc.usage = m_usage;
    desc.pool = m_pool;
    desc.width = m_width;
    desc.height = m_height;
    return desc;
}

// The image borrows the surface's memory and copies its two alpha flags as they are now. It goes
// stale when the flags change or the memory is swapped at a present, so callers take a new one or
// refresh the flags instead of keeping it.
SRasterImage CSurfaceCore::getImage() {
    SRasterImage image;
    image.bits = m_memory.data();
    image.width = int32_t(m_width);
    image.height = int32_t(m_height);
    image.pitch = m_pitch;
    image.format = m_format;
    image.opaque = m_opaque;
    image.transparent = m_transparent;
    return image;
}

// Keeps the two promises about alpha true after the pixels in area changed: opaque means alpha is
// 0xFF in each pixel, transparent means it is 0 in each. The area may reach past the surface and
// is cut to it here.
void CSurfaceCore::noteWritten(const SRect& area) {
    if (!hasAlphaChannel(m_format)) {
        return;
    }
    // Pixels of a render target change with the draws, so neither promise is made for it and no
    // scan is needed.
    if (m_usage & D3DUSAGE_RENDERTARGET) {
        m_opaque = false;
        m_transparent = false;
        return;
    }
    // A whole rewrite decides anew; a part can only keep what the rest is or end it.
    const bool whole =
        area.left <= 0 && area.top <= 0 && area.right >= int32_t(m_width) && area.bottom >= int32_t(m_height);
    // After a partial write a flag can only survive or fall. If an opaque surface gets a block
    // with one alpha of 254, it stops being opaque, and correcting that block later does not bring
    // the flag back; only a write over the whole surface does.
    bool opaque = whole || m_opaque;
    bool transparent = whole || m_transparent;
    const uint32_t bytes = getFormatBytes(m_format);
    const int32_t left = std::max(area.left, 0);
    const int32_t right = std::min(area.right, int32_t(m_width));
    // The scan ends early once both flags have fallen, since further rows could not raise them
    // again.
    for (int32_t y = std::max(area.top, 0);
         y < std::min(area.bottom, int32_t(m_height)) && (opaque || transparent); ++y) {
        const uint8_t* row = m_memory.data() + size_t(y) * size_t(m_pitch);
        // The AND starts with all bits set and the OR with none, so an empty row changes neither
        // flag. Alphas 0xFF and 0x80 give all = 0x80 and any = 0xFF, which ends both promises.
        uint32_t all = 0xFFu;
        uint32_t any = 0;
        // Both formats keep alpha in the fourth byte of the pixel, so it is read directly, without
        // converting the colour.
        if (m_format == D3DFMT_A8R8G8B8 || m_format == D3DFMT_A8B8G8R8) {
            for (int32_t x = left; x < right; ++x) {
                const uint32_t alpha = row[4 * size_t(x) + 3];
                all &= alpha;
                any |= alpha;
            }
        } else {
            for (int32_t x = left; x < right; ++x) {
                // Other formats are first widened by readColor, which returns alpha in the top
                // eight bits.
                const uint32_t alpha = readColor(row + size_t(x) * bytes, m_format) >> 24;
                all &= alpha;
                any |= alpha;
            }
        }
        opaque = opaque && all == 0xFF;
        transparent = transparent && any == 0;
    }
    m_opaque = opaque;
    m_transparent = transparent;
}

// Hands out a pointer into the live memory, not a copy. Only one lock may be open at a time, and a
// refused call leaves the surface and the output untouched.
TResult CSurfaceCore::lock(SLockedRect* locked, const SRect* rect, uint32_t flags) {
    if (!locked || m_locked) {
        return D3DERR_INVALIDCALL;
    }
    // Render targets and depth buffers in the default pool cannot be locked; a render target is
    // read back through getRenderTargetData instead.
    if (m_pool == D3DPOOL_DEFAULT && (m_usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0) {
        return D3DERR_INVALIDCALL;
    }
    SRect area = {0, 0, int32_t(m_width), int32_t(m_height)};
    if (rect) {
        // An empty or inverted rectangle is refused just as one that leaves the surface, so the
        // stored lock area holds at least one pixel.
        if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(m_width) ||
            rect->bottom > int32_t(m_height) || rect->left >= rect->right || rect->top >= rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        area = *rect;
    }
    // Draws recorded earlier must finish before the caller sees the pixels, or they would read the
    // caller's new texels and write over its changes.
    m_device->flush();
    m_locked = true;
    m_lockArea = area;
    // Remembered for unlock: a read-only lock cannot have changed alpha, so it is spared the scan.
    m_lockWrites = (flags & D3DLOCK_READONLY) == 0;
    locked->pitch = m_pitch;
    // The pointer is the top left pixel of the locked area, but the pitch still steps over full
    // rows of the surface.
    locked->bits =
        m_memory.data() + size_t(area.top) * size_t(m_pitch) + size_t(area.left) * getFormatBytes(m_format);
    return D3D_OK;
}

// The alpha flags are renewed only here, once the caller has finished writing; until then they
// describe the pixels from before the lock.
TResult CSurfaceCore::unlock() {
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    if (m_lockWrites) {
        noteWritten(m_lockArea);
    }
    return D3D_OK;
}

// Builds the mip chain from the largest level down and trusts the caller for the number of levels.
// createTexture has already cut it to the real chain; a larger number would only add more 1 x 1
// levels.
CTextureCore::CTextureCore(CDeviceCore* device, uint32_t width, uint32_t height, uint32_t levels,
                           uint32_t format, uint32_t pool, uint32_t usage)
    : m_device(device), m_format(format), m_pool(pool), m_usage(usage) {
    uint32_t w = width;
    uint32_t h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        m_levels.emplace_back(new CSurfaceCore(device, w, h, format, pool, usage, false));
        m_images.push_back(m_levels.back()->getImage());
        // Each side halves by itself and stops at 1, so 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x
        // 1.
        w = std::max<uint32_t>(w / 2, 1);
        h = std::max<uint32_t>(h / 2, 1);
    }
    // The whole chain counts as one default-pool resource, however many levels it has.
    if (m_pool == D3DPOOL_DEFAULT) {
        m_device->onDefaultPoolResource(1);
    }
}

// The images were taken when the levels were built, and locks or copies may have changed the alpha
// flags since. Only the flags are refreshed; the returned table belongs to the texture and lasts
// as long as it does.
const SRasterImage* CTextureCore::getImages() {
    for (size_t i = 0; i < m_levels.size(); ++i) {
        m_images[i].opaque = m_levels[i]->isOpaque();
        m_images[i].transparent = m_levels[i]->isTransparent();
    }
    return m_images.data();
}

// Runs before the levels are destroyed, so recorded draws that point to the image table or to the
// texels are finished while both still exist.
CTextureCore::~CTextureCore() {
    m_device->flush();
    if (m_pool == D3DPOOL_DEFAULT) {
        m_device->onDefaultPoolResource(-1);
    }
}

// Appends to the function's queue, so several scripts run in order: two failures with one code and
// then one with another give the next three calls those codes, after which the function works
// again. A queued D3D_OK lets one call through, which delays the failures behind it.
void CFaultScript::failNext(const std::string& function, TResult result, uint32_t times) {
    std::vector<TResult>& queue = m_faults[function];
    queue.insert(queue.end(), times, result);
}

// Uses up one queued result. The name must match the one given to failNext exactly; a function
// without a script, or whose queue has run empty, gets D3D_OK and carries on as usual.
TResult CFaultScript::take(const char* function) {
    if (m_faults.empty()) {
        return D3D_OK;
    }
    auto it = m_faults.find(function);
    if (it == m_faults.end() || it->second.empty()) {
        return D3D_OK;
    }
    const TResult result = it->second.front();
    it->second.erase(it->second.begin());
    return result;
}

// Only stores its inputs and takes a reference on the presenter, which the destructor gives back.
// There is no back buffer until initialize succeeds, so calls that draw, present or set a viewport
// must wait for that.
CDeviceCore::CDeviceCore(const SAdapterProfile& profile, IPresenter* presenter, HostWindowHandle focusWindow,
                         uint32_t behaviorFlags)
    : m_profile(profile), m_presenter(presenter), m_focusWindow(focusWindow), m_behaviorFlags(behaviorFlags),
      m_raster(profile.rasterThreads) {
    IReferenceCounted::addRefIfNotNull(m_presenter);
}

// Recorded work is finished while the presenter and the surfaces are still there.
CDeviceCore::~CDeviceCore() {
    m_raster.flush();
    releaseAndClear(m_presenter);
}

// Fills the fields a caller may leave open and checks the rest against the profile. The defaults
// are written into params as it goes, so a refused call can leave them partly filled; reset passes
// a copy for that reason.
TResult CDeviceCore::checkParameters(SPresentParameters& params) const {
    HostWindowHandle window = params.deviceWindow ? params.deviceWindow : m_focusWindow;
    // Only windowed devices get defaults. A fullscreen request has to name its size, and a zero
    // one fails the size check below.
    if (params.windowed) {
        if (params.backBufferFormat == D3DFMT_UNKNOWN) {
            params.backBufferFormat = m_profile.displayMode.format;
        }
        if (params.backBufferWidth == 0 || params.backBufferHeight == 0) {
            uint32_t w = 0;
            uint32_t h = 0;
            // The window's own client size comes first; the profile's size stands in when there is
            // no presenter, when it cannot tell, or when the window has no area, as a minimised
            // one may have.
            if (!m_presenter || !m_presenter->getClientSize(window, w, h) || w == 0 || h == 0) {
                w = m_profile.windowWidth;
                h = m_profile.windowHeight;
            }
            // Width and height are completed separately: a request of 640 x 0 for a client area of
            // 800 x 600 becomes 640 x 600.
            params.backBufferWidth = params.backBufferWidth ? params.backBufferWidth : w;
            params.backBufferHeight = params.backBufferHeight ? params.backBufferHeight : h;
        }
    }
    // The upper limit is twice the largest texture side, so a profile with 8192 accepts back
    // buffers up to 16384.
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0 ||
        params.backBufferWidth > m_profile.caps.maxTextureWidth * 2 ||
        params.backBufferHeight > m_profile.caps.maxTextureHeight * 2) {
        return D3DERR_INVALIDCALL;
    }
    if (!containsFormat(m_profile.backBufferFormats, params.backBufferFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    // No multisampling passes whatever the profile says; with a maximum of 0 every other kind is
    // refused.
    if (params.multiSampleType > m_profile.maxMultiSample && params.multiSampleType != D3DMULTISAMPLE_NONE) {
        return D3DERR_NOTAVAILABLE;
    }
    if (params.enableAutoDepthStencil &&
        !containsFormat(m_profile.depthFormats, params.autoDepthStencilFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    if (params.backBufferCount == 0) {
        params.backBufferCount = 1;
    }
    return D3D_OK;
}

// Replaces the device's own buffers and points the current targets at them. Those targets are bare
// pointers, so they have to be set again here or they would still refer to the surfaces just
// destroyed.
TResult CDeviceCore::makeBuffers(const SPresentParameters& params) {
    flush();
    m_backBuffer.reset(new CSurfaceCore(this, params.backBufferWidth, params.backBufferHeight,
                                        params.backBufferFormat, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                                        false));
    m_autoDepth.reset();
    if (params.enableAutoDepthStencil) {
        m_autoDepth.reset(new CSurfaceCore(this, params.backBufferWidth, params.backBufferHeight,
                                           params.autoDepthStencilFormat, D3DPOOL_DEFAULT,
                                           D3DUSAGE_DEPTHSTENCIL, false));
    }
    m_renderTarget = m_backBuffer.get();
    m_depthStencil = m_autoDepth.get();
    // A windowed device shares the screen, so its front buffer is the entire desktop: an 800 x 600
    // window on a 1920 x 1080 desktop still needs a 1920 x 1080 surface for getFrontBufferData. A
    // fullscreen one has a front buffer of back-buffer size.
    if (params.windowed) {
        m_frontWidth = m_profile.displayMode.width;
        m_frontHeight = m_profile.displayMode.height;
    } else {
        m_frontWidth = params.backBufferWidth;
        m_frontHeight = params.backBufferHeight;
    }
    // The frame kept from before may have another size or format. With it gone, the front buffer
    // reads as black until the next present.
    m_presented.clear();
    m_presentedFilled.clear();
    return D3D_OK;
}

// Must succeed before the device is used. The order matters: the parameters are completed first,
// the buffers are built from them, and the default states then read the size and depth buffer of
// those buffers.
TResult CDeviceCore::initialize(SPresentParameters& params) {
    const TResult check = checkParameters(params);
    if (failed(check)) {
        return check;
    }
    m_params = params;
    makeBuffers(m_params);
    setDefaultStates();
    return D3D_OK;
}

// Puts the state back to the platform's defaults, at creation and after each successful reset. It
// needs the back buffer to exist, drops the texture bindings and ends any open scene.
void CDeviceCore::setDefaultStates() {
    std::fill(std::begin(m_renderStates), std::end(m_renderStates), 0u);
    uint32_t* rs = m_renderStates;
    // Depth testing starts on only when the device made its own depth buffer.
    rs[D3DRS_ZENABLE] = m_autoDepth ? 1 : 0;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    // Render states are plain 32-bit words, so float states are stored as their bit pattern: 1.0f
    // is kept as 0x3F800000, not as 1.
    rs[D3DRS_FOGEND] = floatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = floatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_POINTSIZE] = floatBits(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = floatBits(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = floatBits(64.0f);
    rs[D3DRS_POINTSCALE_A] = floatBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    for (uint32_t s = 0; s < 8; ++s) {
        uint32_t* ts = m_stageStates[s];
        std::fill(ts, ts + D3DTSS_COUNT, 0u);
        // Only stage 0 starts enabled. currentState stops at the first disabled stage, so a new
        // device draws with a single texture stage.
        ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the texture coordinate set of its own number.
        ts[D3DTSS_TEXCOORDINDEX] = s;
        ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        uint32_t* ss = m_samplerStates[s];
        std::fill(ss, ss + D3DSAMP_COUNT, 0u);
        ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
        m_textures[s] = nullptr;
        m_textureMatrices[s] = SMatrix();
    }
    m_world = SMatrix();
    m_view = SMatrix();
    m_projection = SMatrix();
    m_viewport = SViewport();
    // Viewport and scissor both start over the full back buffer.
    m_viewport.width = m_backBuffer->getWidth();
    m_viewport.height = m_backBuffer->getHeight();
    m_scissor = {0, 0, int32_t(m_backBuffer->getWidth()), int32_t(m_backBuffer->getHeight())};
    std::memset(m_clipPlanes, 0, sizeof m_clipPlanes);
    m_fvf = 0;
    m_vertexShader = false;
    m_pixelShader = false;
    m_inScene = false;
    // Everything changed at once, so neither the cached raster state nor the cached vertex setup
    // may be used for the next draw.
    m_stateDirty = true;
    m_setupDirty = true;
}

// Starts a loss that lasts for lostChecks more polls. After loseDevice(2), testCooperativeLevel
// answers lost, lost and then not reset, and stays at not reset until a reset succeeds. A removed
// device stays removed.
void CDeviceCore::loseDevice(uint32_t lostChecks) {
    m_log.record("loseDevice", {lostChecks});
    if (m_loss != LOSS_REMOVED) {
        m_loss = LOSS_LOST;
        m_lostChecks = lostChecks;
    }
}

void CDeviceCore::removeDevice() {
    m_loss = LOSS_REMOVED;
}

// Polling is what moves a loss forward: each call uses up one of the remaining checks, and the
// call that finds none left changes the state to not reset. A scripted fault returns first and
// does not count as a check.
TResult CDeviceCore::testCooperativeLevel() {
    m_log.record("TestCooperativeLevel");
    const TResult fault = m_faults.take("TestCooperativeLevel");
    if (failed(fault)) {
        return fault;
    }
    switch (m_loss) {
    case LOSS_LOST:
        if (m_lostChecks > 0) {
            --m_lostChecks;
            return D3DERR_DEVICELOST;
        }
        m_loss = LOSS_NOT_RESET;
        return D3DERR_DEVICENOTRESET;
    case LOSS_NOT_RESET:
        return D3DERR_DEVICENOTRESET;
    case LOSS_REMOVED:
        return D3DERR_DEVICEREMOVED;
    default:
        return D3D_OK;
    }
}

// Rebuilds the buffers and default states, and is the way out of a loss. implicitHeld is the
// caller's word that someone still holds the device's own buffers, which blocks the reset like any
// living default-pool resource.
TResult CDeviceCore::reset(SPresentParameters& params, bool implicitHeld) {
    m_log.record("Reset", {params.backBufferWidth, params.backBufferHeight, params.backBufferFormat});
    const TResult fault = m_faults.take("Reset");
    if (failed(fault)) {
        // A scripted loss also puts the device into the lost state, so later polls agree with the
        // returned code; other codes leave the state as it was.
        if (fault == D3DERR_DEVICELOST) {
            m_loss = m_loss == LOSS_REMOVED ? m_loss : LOSS_LOST;
        }
        return fault;
    }
    if (m_loss == LOSS_REMOVED) {
        return D3DERR_DEVICEREMOVED;
    }
    // A reset is refused while checks remain. With none left it is let through, even if no poll
    // has yet reported the device as not reset.
    if (m_loss == LOSS_LOST && m_lostChecks > 0) {
        return D3DERR_DEVICELOST;
    }
    flush();
    // The platform's rule: every default-pool resource must be gone first.
    if (m_defaultPoolCount > 0 || implicitHeld) {
        // A failed attempt leaves the device waiting for another reset, even if it worked before
        // the call: with one default-pool texture alive, drawing stays off until that texture is
        // released and a reset succeeds.
        m_loss = LOSS_NOT_RESET;
        return D3DERR_INVALIDCALL;
    }
    // The checks work on a copy, so the caller's parameters change only when they are accepted.
    SPresentParameters checked = params;
    const TResult check = checkParameters(checked);
    if (failed(check)) {
        m_loss = LOSS_NOT_RESET;
        return check;
    }
    params = checked;
    m_params = checked;
    makeBuffers(m_params);
    setDefaultStates();
    m_loss = LOSS_NONE;
    return D3D_OK;
}

// Scenes do not nest. The flag set here is needed by draw and forbids present, so frames have to
// follow the order begin, draw, end, present. A scripted fault leaves the flag as it was.
TResult CDeviceCore::beginScene() {
    m_log.record("BeginScene");
    const TResult fault = m_faults.take("BeginScene");
    if (failed(fault)) {
        return fault;
    }
    if (m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = true;
    return D3D_OK;
}

TResult CDeviceCore::endScene() {
    m_log.record("EndScene");
    const TResult fault = m_faults.take("EndScene");
    if (failed(fault)) {
        return fault;
    }
    if (!m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = false;
    return D3D_OK;
}

// Any kind of loss counts, including a device that is ready to be reset but has not been yet.
bool CDeviceCore::isDrawingSkipped() const {
    return m_loss != LOSS_NONE;
}

// The part of the target that clears and draws may touch, right and bottom excluded. A viewport of
// 800 x 600 at the origin with an enabled scissor from (100, 50) to (900, 300) gives (100, 50) to
// (800, 300). If the two do not meet, left is not below right, or top not below bottom.
SRect CDeviceCore::getDrawArea() const {
    SRect area = {int32_t(m_viewport.x), int32_t(m_viewport.y), int32_t(m_viewport.x + m_viewport.width),
                  int32_t(m_viewport.y + m_viewport.height)};
    if (m_renderStates[D3DRS_SCISSORTESTENABLE]) {
        area.left = std::max(area.left, m_scissor.left);
        area.top = std::max(area.top, m_scissor.top);
        area.right = std::min(area.right, m_scissor.right);
        area.bottom = std::min(area.bottom, m_scissor.bottom);
    }
    return area;
}

// Called again for each clear and draw rather than once per target change, because present swaps
// the back buffer's memory: an older image would point at the frame already shown. Without a depth
// surface, an empty image is passed.
void CDeviceCore::bindTargets() {
    SRasterImage depth;
    if (m_depthStencil) {
        depth = m_depthStencil->getImage();
    }
    m_raster.setTargets(m_renderTarget->getImage(), depth);
}

TResult CDeviceCore::clear(uint32_t count, const SRect* rects, uint32_t flags, uint32_t color, float z,
                           uint32_t stencil) {
    m_log.record("Clear", {count, flags, color, floatBits(z), stencil});
    const TResult fault = m_faults.take("Clear");
    if (failed(fault)) {
        return fault;
    }
    // Arguments are checked before the loss state, so a wrong call fails on a lost device too,
    // while a correct one reports success and does nothing.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthStencil) {
        return D3DERR_INVALIDCALL;
    }
    if ((flags & D3DCLEAR_STENCIL) && getStencilBits(m_depthStencil->getFormat()) == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (count > 0 && !rects) {
        return D3DERR_INVALIDCALL;
    }
    if (isDrawingSkipped()) {
        return D3D_OK;
    }
    bindTargets();
    const SRect area = getDrawArea();
    // Without rectangles the whole draw area is cleared, which means viewport and scissor limit a
    // full clear as well.
    if (count == 0) {
        m_raster.clear(area, flags, color, z, stencil);
        return D3D_OK;
    }
    for (uint32_t i = 0; i < count; ++i) {
        SRect r = rects[i];
        r.left = std::max(r.left, area.left);
        r.top = std::max(r.top, area.top);
        r.right = std::min(r.right, area.right);
        r.bottom = std::min(r.bottom, area.bottom);
        m_raster.clear(r, flags, color, z, stencil);
    }
    return D3D_OK;
}

// Shows the back buffer and keeps the frame for getFrontBufferData. The destination rectangle only
// reaches the log; the source rectangle picks the part that is shown.
TResult CDeviceCore::present(const SRect* source, const SRect* dest, HostWindowHandle window) {
    m_log.record("Present", {source ? 1u : 0u, dest ? 1u : 0u, window});
    const TResult fault = m_faults.take("Present");
    if (failed(fault)) {
        // A scripted loss here becomes a real one without waiting time, so the next poll already
        // reports not reset.
        if (fault == D3DERR_DEVICELOST && m_loss == LOSS_NONE) {
            m_loss = LOSS_LOST;
            m_lostChecks = 0;
        }
        return fault;
    }
    if (m_loss == LOSS_REMOVED) {
        return D3DERR_DEVICEREMOVED;
    }
    // A device waiting for its reset still answers as lost here; only testCooperativeLevel tells
    // the two apart.
    if (m_loss != LOSS_NONE) {
        return D3DERR_DEVICELOST;
    }
    if (m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    SRect part = {0, 0, int32_t(m_backBuffer->getWidth()), int32_t(m_backBuffer->getHeight())};
    // The source is cut to the back buffer, and a rectangle with nothing left inside is refused
    // instead of showing an empty frame.
    if (source) {
        part.left = std::max(source->left, 0);
        part.top = std::max(source->top, 0);
        part.right = std::min(source->right, part.right);
        part.bottom = std::min(source->bottom, part.bottom);
        if (part.left >= part.right || part.top >= part.bottom) {
            return D3DERR_INVALIDCALL;
        }
    }
    // The window named in the call wins, then the one from the parameters, then the focus window.
    const HostWindowHandle target =
        window ? window : (m_params.deviceWindow ? m_params.deviceWindow : m_focusWindow);
    SPresentFrame frame;
    frame.bits = m_backBuffer->getBits();
    frame.width = int32_t(m_backBuffer->getWidth());
    frame.height = int32_t(m_backBuffer->getHeight());
    frame.pitch = m_backBuffer->getPitch();
    frame.format = m_backBuffer->getFormat();
    frame.source = part;
    SPresentTarget rows;
    // A presenter that can take rows hands out its target here. If it declines, or there is none,
    // the branch below finishes the drawing first and offers the frame as a whole.
    if (m_presenter && m_presenter->beginPresent(frame, target, rows)) {
        // Each band goes to the presenter as soon as its drawing is done, from the cache of the
        // processor that drew it.
        const SRasterImage back = m_backBuffer->getImage();
        // The bands must be those of the back buffer. If the last draws went to another target,
        // they are completed there before the back buffer is made current.
        if (!(m_raster.getColorTarget() == back)) {
            m_raster.flush();
            m_raster.setTargets(back, SRasterImage());
        }
        // A band that nothing but a clear reached goes to the window as its colour; the back
        // buffer, whose pixels a discarding swap chain does not keep, is spared the clear.
        const bool fills = m_params.swapEffect != D3DSWAPEFFECT_COPY && !m_backBuffer->isLocked();
        // One entry per row records which rows went out as a plain colour. Their pixels may be
        // missing from memory, so getFrontBufferData has to rebuild them from these tables.
        m_presentedFills.assign(m_backBuffer->getHeight(), 0);
        m_presentedFilled.assign(m_backBuffer->getHeight(), 0);
        const std::function<void(const CRasterizer::SBandRows&)> copy =
            [&](const CRasterizer::SBandRows& band) {
                // Each call touches only the rows of its own band, in the window and in both
                // tables, so separate bands do not depend on each other's order.
                if (band.filled) {
                    fillFrameRows(frame, rows, band.top, band.bottom, band.color);
                    std::fill(m_presentedFills.begin() + band.top, m_presentedFills.begin() + band.bottom,
                              band.color);
                    std::fill(m_presentedFilled.begin() + band.top, m_presentedFilled.begin() + band.bottom,
                              1);
                } else {
                    copyFrameRows(frame, rows, band.top, band.bottom);
                }
            };
        // The copying happens inside this flush, so endPresent may come only after it.
        m_raster.flush(&copy, fills);
        m_presenter->endPresent();
    } else {
        flush();
        // All rows are in memory on this path; entries from an earlier frame would hide them
        // behind an old colour.
        m_presentedFilled.clear();
        if (m_presenter) {
            m_presenter->present(frame, target);
        }
    }
    // The front buffer shows the frame just presented, for screenshots: the frame itself is kept,
    // and the back buffer drawn next is the one presented before (what a discarding or flipping
    // swap chain promises); a copying one keeps its back buffer.
    m_presentedOriginX = 0;
    m_presentedOriginY = 0;
    // The window's place on the desktop is stored at present time and used by later screenshots.
    // For a fullscreen device it stays at (0, 0).
    if (m_params.windowed && m_presenter) {
        m_presenter->getClientOrigin(target, m_presentedOriginX, m_presentedOriginY);
    }
    m_presentedPart = part;
    // A locked back buffer is copied as well, because the caller still holds a pointer into its
    // memory and a swap would pull that memory away.
    if (m_params.swapEffect == D3DSWAPEFFECT_COPY || m_backBuffer->isLocked()) {
        m_presented.assign(m_backBuffer->getBits(),
                           m_backBuffer->getBits() +
                               size_t(m_backBuffer->getPitch()) * m_backBuffer->getHeight());
    } else {
        m_backBuffer->swapMemory(m_presented);
    }
    return D3D_OK;
}

// Simulates a moving beam without a clock: each successful read moves it on by a fixed step. With
// 1080 visible lines, 40 blank ones and a step of 200, reads starting from 0 give 200, 400, 600,
// 800, 1000 and then 80, since 1200 wraps at 1120.
TResult CDeviceCore::getRasterStatus(SRasterStatus* status) {
    m_log.record("GetRasterStatus");
    const TResult fault = m_faults.take("GetRasterStatus");
    if (failed(fault)) {
        return fault;
    }
    if (!status) {
        return D3DERR_INVALIDCALL;
    }
    if (!(m_profile.caps.caps & D3DCAPS_READ_SCANLINE)) {
        return D3DERR_INVALIDCALL;
    }
    const uint32_t visible = m_profile.displayMode.height;
    // At least one blank line and a step of at least one line, so code that waits for the vertical
    // blank does not spin forever on a profile with zeros.
    const uint32_t total = visible + std::max<uint32_t>(m_profile.verticalBlankLines, 1);
    m_scanLine = (m_scanLine + std::max<uint32_t>(m_profile.scanLineStep, 1)) % total;
    status->inVBlank = m_scanLine >= visible;
    // In the blank no line is being drawn, so the line number is reported as 0.
    status->scanLine = status->inVBlank ? 0 : m_scanLine;
    return D3D_OK;
}

TResult CDeviceCore::getDisplayMode(SDisplayMode* mode) const {
    if (!mode || m_profile.displayModeFails) {
        return D3DERR_INVALIDCALL;
    }
    *mode = m_profile.displayMode;
    // A fullscreen device has set its own mode, so size and format come from its parameters; the
    // remaining fields stay those of the profile.
    if (!m_params.windowed) {
        mode->width = m_params.backBufferWidth;
        mode->height = m_params.backBufferHeight;
        mode->format = m_params.backBufferFormat;
    }
    return D3D_OK;
}

// The log entry comes before the range check, so refused calls show up in it too.
TResult CDeviceCore::setRenderState(uint32_t state, uint32_t value) {
    m_log.record("SetRenderState", {state, value});
    if (state >= D3DRS_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    m_renderStates[state] = value;
    m_stateDirty = true;
    // Of the render states, only the clip-plane mask goes into the vertex setup. The flag is ORed
    // so that a later unrelated state cannot cancel a rebuild that is still due.
    m_setupDirty = m_setupDirty || state == D3DRS_CLIPPLANEENABLE;
    return D3D_OK;
}

// Reads back the stored word, so a float state comes out as its bits. Unlike the setter, it leaves
// no entry in the log.
TResult CDeviceCore::getRenderState(uint32_t state, uint32_t* value) const {
    if (state >= D3DRS_COUNT || !value) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_renderStates[state];
    return D3D_OK;
}

// Accepts sampler settings under their stage-state numbers as well as true stage states, so both
// styles of call end in the same tables.
TResult CDeviceCore::setTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    m_log.record("SetTextureStageState", {stage, state, value});
    if (stage >= 8) {
        return D3DERR_INVALIDCALL;
    }
    // These numbers are shifted down to the sampler table's own, so the value is also visible
    // through getSamplerState, and the last write by either route counts.
    if (isStageSamplerState(state)) {
        m_samplerStates[stage][state - D3DTSS_SAMPLER_FIRST] = value;
    } else if (state < D3DTSS_COUNT) {
        m_stageStates[stage][state] = value;
        // These two states choose and transform texture coordinates, which is vertex work, so the
        // vertex setup has to be rebuilt as well.
        m_setupDirty = m_setupDirty || state == D3DTSS_TEXCOORDINDEX || state == D3DTSS_TEXTURETRANSFORMFLAGS;
    } else {
        return D3DERR_INVALIDCALL;
    }
    m_stateDirty = true;
    return D3D_OK;
}

TResult CDeviceCore::getTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) const {
    if (stage >= 8 || !value) {
        return D3DERR_INVALIDCALL;
    }
    if (isStageSamplerState(state)) {
        *value = m_samplerStates[stage][state - D3DTSS_SAMPLER_FIRST];
    } else if (state < D3DTSS_COUNT) {
        *value = m_stageStates[stage][state];
    } else {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

TResult CDeviceCore::setSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
    m_log.record("SetSamplerState", {sampler, state, value});
    if (sampler >= 8 || state >= D3DSAMP_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    m_samplerStates[sampler][state] = value;
    m_stateDirty = true;
    return D3D_OK;
}

TResult CDeviceCore::getSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) const {
    if (sampler >= 8 || state >= D3DSAMP_COUNT || !value) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_samplerStates[sampler][state];
    return D3D_OK;
}

// The matrices are only stored; currentVertexSetup multiplies them when a draw needs the result,
// so setting all three costs one multiplication chain and not three.
TResult CDeviceCore::setTransform(uint32_t state, const SMatrix* matrix) {
    m_log.record("SetTransform", {state});
    if (!matrix) {
        return D3DERR_INVALIDCALL;
    }
    m_setupDirty = true;
    switch (state) {
    case D3DTS_WORLD:
        m_world = *matrix;
        break;
    case D3DTS_VIEW:
        m_view = *matrix;
        break;
    case D3DTS_PROJECTION:
        m_projection = *matrix;
        break;
    default:
        // The remaining numbers must be one of the eight texture matrices, which are stored by
        // their distance from the first.
        if (state < D3DTS_TEXTURE0 || state > D3DTS_TEXTURE7) {
            return D3DERR_INVALIDCALL;
        }
        m_textureMatrices[state - D3DTS_TEXTURE0] = *matrix;
        break;
    }
    return D3D_OK;
}

TResult CDeviceCore::getTransform(uint32_t state, SMatrix* matrix) const {
    if (!matrix) {
        return D3DERR_INVALIDCALL;
    }
    switch (state) {
    case D3DTS_WORLD:
        *matrix = m_world;
        return D3D_OK;
    case D3DTS_VIEW:
        *matrix = m_view;
        return D3D_OK;
    case D3DTS_PROJECTION:
        *matrix = m_projection;
        return D3D_OK;
    default:
        if (state < D3DTS_TEXTURE0 || state > D3DTS_TEXTURE7) {
            return D3DERR_INVALIDCALL;
        }
        *matrix = m_textureMatrices[state - D3DTS_TEXTURE0];
        return D3D_OK;
    }
}

// Affects clears and draws alike through getDrawArea. Set the render target first: setRenderTarget
// replaces the viewport, and the limits here are those of the current target.
TResult CDeviceCore::setViewport(const SViewport* viewport) {
    m_log.record("SetViewport", viewport ? std::initializer_list<uint32_t>{viewport->x, viewport->y,
                                                                           viewport->width, viewport->height}
                                         : std::initializer_list<uint32_t>{});
    const TResult fault = m_faults.take("SetViewport");
    if (failed(fault)) {
        return fault;
    }
    // An empty viewport, or one that leaves the target, is refused and the old one stays: on a
    // target 640 wide, x = 600 with a width of 100 fails.
    if (!viewport || viewport->width == 0 || viewport->height == 0 ||
        viewport->x + viewport->width > m_renderTarget->getWidth() ||
        viewport->y + viewport->height > m_renderTarget->getHeight()) {
        return D3DERR_INVALIDCALL;
    }
    m_viewport = *viewport;
    m_stateDirty = true;
    return D3D_OK;
}

TResult CDeviceCore::getViewport(SViewport* viewport) const {
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = m_viewport;
    return D3D_OK;
}

// The rectangle is stored without a range check and has no effect until the scissor test is
// switched on; getDrawArea then cuts it to the viewport.
TResult CDeviceCore::setScissorRect(const SRect* rect) {
    m_log.record("SetScissorRect",
                 rect ? std::initializer_list<uint32_t>{uint32_t(rect->left), uint32_t(rect->top),
                                                        uint32_t(rect->right), uint32_t(rect->bottom)}
                      : std::initializer_list<uint32_t>{});
    if (!rect) {
        return D3DERR_INVALIDCALL;
    }
    m_scissor = *rect;
    m_stateDirty = true;
    return D3D_OK;
}

TResult CDeviceCore::getScissorRect(SRect* rect) const {
    if (!rect) {
        return D3DERR_INVALIDCALL;
    }
    *rect = m_scissor;
    return D3D_OK;
}

TResult CDeviceCore::setClipPlane(uint32_t index, const float* plane) {
    m_log.record("SetClipPlane", {index});
    // The index has to be within what the profile offers and within the eight planes stored here,
    // whichever is smaller.
    if (!plane || index >= m_profile.caps.maxUserClipPlanes || index >= 8) {
        return D3DERR_INVALIDCALL;
    }
    std::memcpy(m_clipPlanes[index], plane, sizeof m_clipPlanes[index]);
    // Storing a plane does not enable it; the clip-plane render state picks the planes in use when
    // the setup is built.
    m_setupDirty = true;
    return D3D_OK;
}

TResult CDeviceCore::getClipPlane(uint32_t index, float* plane) const {
    if (!plane || index >= m_profile.caps.maxUserClipPlanes || index >= 8) {
        return D3DERR_INVALIDCALL;
    }
    std::memcpy(plane, m_clipPlanes[index], sizeof m_clipPlanes[index]);
    return D3D_OK;
}

// Serves entry points with different names: function is used for the log and for the fault script,
// so a fault must be queued under the name the caller passes. It has to be a literal, as the log
// keeps the pointer.
TResult CDeviceCore::setFvf(uint32_t fvf, const char* function) {
    m_log.record(function, {fvf});
    const TResult fault = m_faults.take(function);
    if (failed(fault)) {
        return fault;
    }
    m_fvf = fvf;
    // The cached vertex setup contains the decoded layout, so without this a draw would read new
    // vertices with the old layout.
    m_setupDirty = true;
    return D3D_OK;
}

// Nothing is stored: the call leaves only its log entry, with the power as float bits, and null is
// logged without arguments before it is refused.
TResult CDeviceCore::setMaterial(const SMaterial* material) {
    m_log.record("SetMaterial", material ? std::initializer_list<uint32_t>{floatBits(material->power)}
                                         : std::initializer_list<uint32_t>{});
    return material ? D3D_OK : D3DERR_INVALIDCALL;
}

TResult CDeviceCore::setLight(uint32_t index, const SLight* light) {
    m_log.record("SetLight", light ? std::initializer_list<uint32_t>{index, light->type}
                                   : std::initializer_list<uint32_t>{index});
    const TResult fault = m_faults.take("SetLight");
    if (failed(fault)) {
        return fault;
    }
    return light ? D3D_OK : D3DERR_INVALIDCALL;
}

TResult CDeviceCore::lightEnable(uint32_t index, bool enable) {
    m_log.record("LightEnable", {index, enable ? 1u : 0u});
    return D3D_OK;
}

// No dirty flag is needed, because draw returns before building any state while either shader is
// active.
void CDeviceCore::setShadersActive(bool vertex, bool pixel) {
    m_vertexShader = vertex;
    m_pixelShader = pixel;
}

// Keeps a bare pointer, with null meaning no texture. The caller must keep the texture alive while
// it is bound, as destroying it does not clear the stage.
TResult CDeviceCore::setTexture(uint32_t stage, CTextureCore* texture) {
    m_log.record("SetTexture", {stage, texture ? 1u : 0u});
    if (stage >= 8) {
        return D3DERR_INVALIDCALL;
    }
    m_textures[stage] = texture;
    m_stateDirty = true;
    return D3D_OK;
}

TResult CDeviceCore::setRenderTarget(uint32_t index, CSurfaceCore* surface) {
    m_log.record("SetRenderTarget", {index, surface ? 1u : 0u});
    const TResult fault = m_faults.take("SetRenderTarget");
    if (failed(fault)) {
        return fault;
    }
    // There is a single target slot, and it cannot be emptied, so after initialize the code here
    // may use the render target without a null test.
    if (index != 0 || !surface || !(surface->getUsage() & D3DUSAGE_RENDERTARGET) ||
        !isRasterColorFormat(surface->getFormat())) {
        return D3DERR_INVALIDCALL;
    }
    m_renderTarget = surface;
    // The platform's rule: a new render target brings a viewport over all of it.
    m_viewport = SViewport();
    m_viewport.width = surface->getWidth();
    m_viewport.height = surface->getHeight();
    m_stateDirty = true;
    return D3D_OK;
}

// Drops the pointers to surfaces and textures owned by others and returns to the device's own
// buffers, so those objects can be released afterwards.
void CDeviceCore::unbindAll() {
    std::fill(std::begin(m_textures), std::end(m_textures), nullptr);
    // Before a successful initialize there is no back buffer to return to.
    if (m_backBuffer) {
        m_renderTarget = m_backBuffer.get();
    }
    m_depthStencil = m_autoDepth.get();
    m_vertexShader = false;
    m_pixelShader = false;
    m_stateDirty = true;
}

// Null is allowed and means drawing without depth: currentState then turns the depth and stencil
// tests off, and a clear that asks for either is refused.
TResult CDeviceCore::setDepthStencilSurface(CSurfaceCore* surface) {
    m_log.record("SetDepthStencilSurface", {surface ? 1u : 0u});
    if (surface && !isDepthFormat(surface->getFormat())) {
        return D3DERR_INVALIDCALL;
    }
    m_depthStencil = surface;
    m_stateDirty = true;
    return D3D_OK;
}

// Creates the texture only after all checks of the profile have passed; on failure the caller's
// pointer is not touched. Ownership goes to the caller, while the device only counts default-pool
// textures.
TResult CDeviceCore::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                   uint32_t format, uint32_t pool, std::unique_ptr<CTextureCore>& texture) {
    m_log.record("CreateTexture", {width, height, levels, format});
    const TResult fault = m_faults.take("CreateTexture");
    if (failed(fault)) {
        return fault;
    }
    const SCaps& caps = m_profile.caps;
    if (width == 0 || height == 0 || width > caps.maxTextureWidth || height > caps.maxTextureHeight) {
        return D3DERR_INVALIDCALL;
    }
    if ((caps.textureCaps & D3DPTEXTURECAPS_POW2) && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        return D3DERR_INVALIDCALL;
    }
    if ((caps.textureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) {
        return D3DERR_INVALIDCALL;
    }
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    // Render-target textures must live in the default pool and have a format list of their own;
    // other textures are checked against the general list in any pool.
    if (renderTarget ? (pool != D3DPOOL_DEFAULT || !containsFormat(m_profile.renderTargetFormats, format))
                     : !containsFormat(m_profile.textureFormats, format)) {
        return D3DERR_INVALIDCALL;
    }
    // Counts the levels down to 1 x 1, led by the longer side: 256 x 64 gives 9. Zero requested
    // levels means this full chain, a larger request is cut to it, and a profile without mip-maps
    // allows one level.
    uint32_t chain = 1;
    for (uint32_t w = width, h = height; w > 1 || h > 1;
         w = std::max<uint32_t>(w / 2, 1), h = std::max<uint32_t>(h / 2, 1)) {
        ++chain;
    }
    if (!(caps.textureCaps & D3DPTEXTURECAPS_MIPMAP)) {
        chain = 1;
    }
    const uint32_t count = levels == 0 ? chain : std::min(levels, chain);
    texture.reset(new CTextureCore(this, width, height, count, format, pool, usage));
    return D3D_OK;
}

TResult CDeviceCore::createOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                 uint32_t pool, std::unique_ptr<CSurfaceCore>& surface,
                                                 const char* function) {
    m_log.record(function, {width, height, format, pool});
    const TResult fault = m_faults.take(function);
    if (failed(fault)) {
        return fault;
    }
    // A plain surface may have a texture format or a back-buffer format, the latter so that it can
    // exchange pixels with the back buffer.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
        (!containsFormat(m_profile.textureFormats, format) &&
         !containsFormat(m_profile.backBufferFormats, format))) {
        return D3DERR_INVALIDCALL;
    }
    // Only a surface in the default pool counts against a reset.
    surface.reset(new CSurfaceCore(this, width, height, format, pool, 0, pool == D3DPOOL_DEFAULT));
    return D3D_OK;
}

// Reads a render target back into system memory. Size and format must match exactly, because the
// rows are copied as bytes with no scaling or conversion.
TResult CDeviceCore::getRenderTargetData(CSurfaceCore* renderTarget, CSurfaceCore* dest) {
    m_log.record("GetRenderTargetData");
    const TResult fault = m_faults.take("GetRenderTargetData");
    if (failed(fault)) {
        return fault;
    }
    if (!renderTarget || !dest || !(renderTarget->getUsage() & D3DUSAGE_RENDERTARGET) ||
        dest->getPool() != D3DPOOL_SYSTEMMEM || dest->getWidth() != renderTarget->getWidth() ||
        dest->getHeight() != renderTarget->getHeight() || dest->getFormat() != renderTarget->getFormat() ||
        dest->isLocked()) {
        return D3DERR_INVALIDCALL;
    }
    // The target's pixels are only complete once the recorded draws have run.
    flush();
    const size_t row = size_t(renderTarget->getWidth()) * getFormatBytes(renderTarget->getFormat());
    for (uint32_t y = 0; y < renderTarget->getHeight(); ++y) {
        std::memcpy(dest->getBits() + size_t(y) * size_t(dest->getPitch()),
                    renderTarget->getBits() + size_t(y) * size_t(renderTarget->getPitch()), row);
    }
    return D3D_OK;
}

// Builds a picture of the screen from the last presented frame, so it does not show what has been
// drawn since. The destination must have the exact size of the front buffer.
TResult CDeviceCore::getFrontBufferData(CSurfaceCore* dest, const char* function) {
    m_log.record(function);
    const TResult fault = m_faults.take(function);
    if (failed(fault)) {
        return fault;
    }
    if (!dest || dest->getFormat() != D3DFMT_A8R8G8B8 ||
        (dest->getPool() != D3DPOOL_SYSTEMMEM && dest->getPool() != D3DPOOL_SCRATCH) ||
        dest->getWidth() != m_frontWidth || dest->getHeight() != m_frontHeight || dest->isLocked()) {
        return D3DERR_INVALIDCALL;
    }
    if (m_loss != LOSS_NONE) {
        return D3DERR_DEVICELOST;
    }
    // The desktop is black but where the window shows the presented part.
    const uint32_t format = m_backBuffer->getFormat();
    const uint32_t bytes = getFormatBytes(format);
    const SRect& part = m_presentedPart;
    const int32_t pitch = m_backBuffer->getPitch();
    // False until a frame has been presented since the buffers were made; the picture is then all
    // black.
    const bool shown = m_presented.size() >= size_t(pitch) * m_backBuffer->getHeight();
    // Cuts the shown columns to the desktop. For a frame 800 wide on a desktop 1920 wide, a window
    // at x = 1500 shows columns 0 to 419; one at x = -100 starts with column 100, which lands at
    // desktop column 0.
    const int32_t left = std::max(part.left, part.left - m_presentedOriginX);
    const int32_t right = std::min(part.right, part.left - m_presentedOriginX + int32_t(m_frontWidth));
    for (uint32_t fy = 0; fy < m_frontHeight; ++fy) {
        uint8_t* row = dest->getBits() + size_t(fy) * size_t(dest->getPitch());
        for (uint32_t x = 0; x < m_frontWidth; ++x) {
            video::writePixel32(row + 4 * size_t(x), 0xFF000000u);
        }
        // Turns a desktop row into a frame row: with the window at y = 100 and the part starting
        // at 0, desktop row 150 shows frame row 50.
        const int32_t y = part.top + int32_t(fy) - m_presentedOriginY;
        if (!shown || y < part.top || y >= part.bottom || left >= right) {
            continue;
        }
        // Rows that were presented as a plain colour are rebuilt from it, since the frame's memory
        // may not hold them. The stored word is read as one pixel in the back buffer's format.
        if (size_t(y) < m_presentedFilled.size() && m_presentedFilled[size_t(y)]) {
            const uint32_t color =
                readColor(reinterpret_cast<const uint8_t*>(&m_presentedFills[size_t(y)]), format);
            std::fill_n(reinterpret_cast<uint32_t*>(row) + (m_presentedOriginX + left - part.left),
                        right - left, color);
            continue;
        }
        readColorRow(m_presented.data() + size_t(y) * size_t(pitch) + size_t(left) * bytes, format,
                     right - left,
                     reinterpret_cast<uint32_t*>(row) + (m_presentedOriginX + left - part.left));
    }
    return D3D_OK;
}

// Copies blocks between two different surfaces of the same format. Without rectangles the whole
// source is copied; without points each block keeps its position.
TResult CDeviceCore::copyRects(CSurfaceCore* source, const SRect* rects, uint32_t count, CSurfaceCore* dest,
                               const SSurfacePoint* points) {
    m_log.record("CopyRects", {count});
    const TResult fault = m_faults.take("CopyRects");
    if (failed(fault)) {
        return fault;
    }
    // As source and destination differ, the row copies below cannot overlap.
    if (!source || !dest || source == dest || source->getFormat() != dest->getFormat() ||
        source->isLocked() || dest->isLocked() || isDepthFormat(source->getFormat())) {
        return D3DERR_INVALIDCALL;
    }
    const SRect whole = {0, 0, int32_t(source->getWidth()), int32_t(source->getHeight())};
    const uint32_t parts = count == 0 ? 1 : count;
    if (count > 0 && !rects) {
        return D3DERR_INVALIDCALL;
    }
    // Every part is checked before anything is copied, so a refused call changes nothing.
    for (uint32_t i = 0; i < parts; ++i) {
        const SRect& r = count == 0 ? whole : rects[i];
        const SSurfacePoint at = points ? points[i] : SSurfacePoint{r.left, r.top};
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
            r.right > int32_t(source->getWidth()) || r.bottom > int32_t(source->getHeight()) || at.x < 0 ||
            at.y < 0 || at.x + (r.right - r.left) > int32_t(dest->getWidth()) ||
            at.y + (r.bottom - r.top) > int32_t(dest->getHeight())) {
            return D3DERR_INVALIDCALL;
        }
    }
    // Pending draws may still write the source or read the destination, so they are run before any
    // byte moves.
    flush();
    const size_t bytes = getFormatBytes(source->getFormat());
    for (uint32_t i = 0; i < parts; ++i) {
        const SRect& r = count == 0 ? whole : rects[i];
        const SSurfacePoint at = points ? points[i] : SSurfacePoint{r.left, r.top};
        const size_t row = size_t(r.right - r.left) * bytes;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            std::memcpy(
                dest->getBits() + size_t(at.y + y - r.top) * size_t(dest->getPitch()) + size_t(at.x) * bytes,
                source->getBits() + size_t(y) * size_t(source->getPitch()) + size_t(r.left) * bytes, row);
        }
        // The copy goes past lock and unlock, so the destination's alpha flags have to be renewed
        // here for the block just written.
        dest->noteWritten({at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top)});
    }
    return D3D_OK;
}

void CDeviceCore::flush() {
    m_raster.flush();
}

// Gives the rasteriser's index for the current raster state. The previous index is reused while
// nothing changed, so a run of equal draws shares one state; a rasteriser that holds no states
// forces a rebuild even then.
uint32_t CDeviceCore::currentState() {
    if (!m_stateDirty && m_raster.getStateCount() > 0) {
        return m_stateIndex;
    }
    const uint32_t* rs = m_renderStates;
    SRasterState state;
    for (uint32_t s = 0; s < kRasterStages; ++s) {
        const uint32_t* ts = m_stageStates[s];
        // Stages behind the first disabled one are ignored, even if they are enabled themselves.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            break;
        }
        SRasterStage& stage = state.stages[s];
        stage.colorOp = ts[D3DTSS_COLOROP];
        stage.colorArg1 = ts[D3DTSS_COLORARG1];
        stage.colorArg2 = ts[D3DTSS_COLORARG2];
        stage.alphaOp = ts[D3DTSS_ALPHAOP];
        stage.alphaArg1 = ts[D3DTSS_ALPHAARG1];
        stage.alphaArg2 = ts[D3DTSS_ALPHAARG2];
        CTextureCore* texture = m_textures[s];
        // A texture in a format the rasteriser cannot sample leaves the stage without levels,
        // while its operations stay active.
        if (texture && isRasterColorFormat(texture->getFormat()) && texture->getLevelCount() > 0) {
            // This points into the texture's own table, which is why a texture flushes the device
            // before it is destroyed.
            stage.levels = texture->getImages();
            stage.levelCount = std::min<uint32_t>(texture->getLevelCount(), kMaxMipLevels);
        }
        const uint32_t* ss = m_samplerStates[s];
        stage.addressU = ss[D3DSAMP_ADDRESSU];
        stage.addressV = ss[D3DSAMP_ADDRESSV];
        stage.borderColor = ss[D3DSAMP_BORDERCOLOR];
        stage.magFilter = ss[D3DSAMP_MAGFILTER];
        stage.minFilter = ss[D3DSAMP_MINFILTER];
        stage.mipFilter = ss[D3DSAMP_MIPFILTER];
        stage.maxMipLevel = ss[D3DSAMP_MAXMIPLEVEL];
        stage.lodBias = bitsFloat(ss[D3DSAMP_MIPMAPLODBIAS]);
        state.stageCount = s + 1;
    }
    state.textureFactor = rs[D3DRS_TEXTUREFACTOR];
    state.alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
    state.alphaFunc = rs[D3DRS_ALPHAFUNC];
    state.alphaRef = rs[D3DRS_ALPHAREF];
    state.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    state.srcBlend = rs[D3DRS_SRCBLEND];
    state.destBlend = rs[D3DRS_DESTBLEND];
    state.blendOp = rs[D3DRS_BLENDOP];
    // A test needs both its render state and a surface to work on; the stencil test also needs a
    // format with stencil bits, so a D16 buffer turns it off.
    state.depthTest = rs[D3DRS_ZENABLE] != 0 && m_depthStencil != nullptr;
    state.depthFunc = rs[D3DRS_ZFUNC];
    state.depthWrite = rs[D3DRS_ZWRITEENABLE] != 0;
    state.stencilTest = rs[D3DRS_STENCILENABLE] != 0 && m_depthStencil != nullptr &&
                        getStencilBits(m_depthStencil->getFormat()) > 0;
    state.stencilFunc = rs[D3DRS_STENCILFUNC];
    state.stencilRef = rs[D3DRS_STENCILREF];
    state.stencilMask = rs[D3DRS_STENCILMASK];
    state.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK];
    state.stencilFail = rs[D3DRS_STENCILFAIL];
    state.stencilDepthFail = rs[D3DRS_STENCILZFAIL];
    state.stencilPass = rs[D3DRS_STENCILPASS];
    state.colorMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    state.flatShading = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    state.lastPixel = rs[D3DRS_LASTPIXEL] != 0;
    state.pointSize = bitsFloat(rs[D3DRS_POINTSIZE]);
    // The clip area becomes part of the cached state, so the setters of viewport, scissor and
    // render target have to mark it dirty.
    const SRect area = getDrawArea();
    state.clipLeft = area.left;
    state.clipTop = area.top;
    state.clipRight = area.right;
    state.clipBottom = area.bottom;
    m_stateIndex = m_raster.addState(state);
    m_stateDirty = false;
    return m_stateIndex;
}

TResult CDeviceCore::drawPrimitiveUp(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                     uint32_t stride) {
    m_log.record("DrawPrimitiveUP", {type, primitiveCount, stride});
    if (!vertices || stride == 0) {
        return D3DERR_INVALIDCALL;
    }
    // The type is checked before it is used to work out how many vertices the call covers; two
    // triangles of a list, for example, need six.
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) {
        return D3DERR_INVALIDCALL;
    }
    const uint32_t vertexCount = uint32_t(getPrimitiveVertexCount(type, primitiveCount));
    return draw(type, primitiveCount, nullptr, 0, 0, vertexCount, static_cast<const uint8_t*>(vertices),
                stride);
}

// The index format decides how wide the indices are read, two or four bytes. minIndex and
// vertexCount are passed on as the caller's statement of which vertices the indices use.
TResult CDeviceCore::drawIndexedPrimitiveUp(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                            uint32_t primitiveCount, const void* indices,
                                            uint32_t indexFormat, const void* vertices, uint32_t stride) {
    m_log.record("DrawIndexedPrimitiveUP", {type, vertexCount, primitiveCount, indexFormat});
    if (!vertices || !indices || stride == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    return draw(type, primitiveCount, static_cast<const uint8_t*>(indices),
                indexFormat == D3DFMT_INDEX16 ? 2 : 4, minIndex, vertexCount,
                static_cast<const uint8_t*>(vertices), stride);
}

// Common end of both draw calls; null indices mean that the vertices are taken in order. It checks
// the call, brings targets, state and setup up to date and then records the draw.
TResult CDeviceCore::draw(uint32_t type, uint32_t primitiveCount, const uint8_t* indices, uint32_t indexBytes,
                          uint32_t minIndex, uint32_t vertexCount, const uint8_t* vertices, uint32_t stride) {
    if (!m_inScene || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) {
        return D3DERR_INVALIDCALL;
    }
    if (primitiveCount > m_profile.caps.maxPrimitiveCount) {
        return D3DERR_INVALIDCALL;
    }
    const SVertexLayout layout = decodeFvf(m_fvf);
    // The vertex format must contain a position, and the stride must cover the whole decoded
    // vertex. A larger stride is fine, as the extra bytes are skipped.
    if (layout.size > stride || (m_fvf & D3DFVF_POSITION_MASK) == 0) {
        return D3DERR_INVALIDCALL;
    }
    // Shaders are recorded, not run; lost devices draw nothing and report success.
    if (primitiveCount == 0 || isDrawingSkipped() || m_vertexShader || m_pixelShader) {
        return D3D_OK;
    }
    bindTargets();
    const uint32_t stateIndex = currentState();
    // Has to run before the parameters are filled, because it also sets the plane count used
    // below.
    const uint32_t setupIndex = currentVertexSetup(layout);
    // Viewport and cull mode travel with each draw instead of in the vertex setup, so changing
    // them does not cause a new setup.
    SDrawParams params;
    params.viewportX = float(m_viewport.x);
    params.viewportY = float(m_viewport.y);
    params.viewportWidth = float(m_viewport.width);
    params.viewportHeight = float(m_viewport.height);
    params.minZ = m_viewport.minZ;
    params.maxZ = m_viewport.maxZ;
    params.cull = m_renderStates[D3DRS_CULLMODE];
    params.clipPlaneCount = m_setupPlaneCount;
    params.preTransformed = layout.transformed;
    m_raster.draw(type, primitiveCount, indices, indexBytes, minIndex, vertexCount, vertices, stride,
                  stateIndex, setupIndex, params);
    return D3D_OK;
}

// Gives the index of the current vertex setup, cached like the raster state. The layout argument
// is ignored on reuse, which works because setFvf marks the setup dirty whenever the format is
// set.
uint32_t CDeviceCore::currentVertexSetup(const SVertexLayout& layout) {
    if (!m_setupDirty && m_raster.getVertexSetupCount() > 0) {
        return m_setupIndex;
    }
    SVertexSetup setup;
    setup.layout = layout;
    setup.world = m_world;
    // Vectors are rows here, so the matrices apply from left to right: world, view, projection.
    setup.transform = multiplyMatrices(multiplyMatrices(m_world, m_view), m_projection);
    const uint32_t enabled = m_renderStates[D3DRS_CLIPPLANEENABLE];
    for (uint32_t p = 0; p < std::min<uint32_t>(m_profile.caps.maxUserClipPlanes, 8); ++p) {
        if (enabled & (1u << p)) {
            // Enabled planes are packed without gaps: a mask of 5 puts planes 0 and 2 into slots 0
            // and 1 and gives a count of 2.
            std::memcpy(setup.clipPlanes[setup.clipPlaneCount++], m_clipPlanes[p], sizeof m_clipPlanes[p]);
        }
    }
    for (uint32_t s = 0; s < kRasterStages; ++s) {
        setup.texCoordIndex[s] = m_stageStates[s][D3DTSS_TEXCOORDINDEX];
        setup.textureTransformFlags[s] = m_stageStates[s][D3DTSS_TEXTURETRANSFORMFLAGS];
        setup.textureMatrices[s] = m_textureMatrices[s];
    }
    // Kept beside the index, since a draw that reuses the setup needs the count as well.
    m_setupPlaneCount = setup.clipPlaneCount;
    m_setupIndex = m_raster.addVertexSetup(setup);
    m_setupDirty = false;
    return m_setupIndex;
}

} // namespace d3d
} // namespace host
} // namespace tov
