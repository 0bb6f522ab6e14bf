#pragma once

#include "engine/platform/host/d3d/D3DAdapterProfile.h"
#include "engine/platform/host/d3d/D3DCallLog.h"
#include "engine/platform/host/d3d/D3DPresenter.h"
#include "engine/platform/host/d3d/D3DTypes.h"
#include "engine/platform/host/d3d/Rasterizer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tov {
namespace host {
namespace d3d {

class CDeviceCore;

// Pixels of one surface: a plain surface, a texture level, the back buffer or a depth buffer.
// Rows are padded to the adapter's pitch alignment.
class CSurfaceCore {
public:
    // A surface of the given shape, cleared to zero; counted counts it among the device's
    // default-pool resources until destroyed.
    CSurfaceCore(CDeviceCore* device, uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                 uint32_t usage, bool counted);
    ~CSurfaceCore();
    CSurfaceCore(const CSurfaceCore&) = delete;
    CSurfaceCore& operator=(const CSurfaceCore&) = delete;

    uint32_t getWidth() const { return m_width; }
    uint32_t getHeight() const { return m_height; }
    uint32_t getFormat() const { return m_format; }
    uint32_t getPool() const { return m_pool; }
    uint32_t getUsage() const { return m_usage; }
    int32_t getPitch() const { return m_pitch; }
    uint8_t* getBits() { return m_memory.data(); }
    // The description the surface reports (type: surface).
    SSurfaceDesc getDesc() const;
    // The pixels as the rasteriser sees them.
    SRasterImage getImage();
    // Locks rect (null: all) after the pending drawing is done. D3DERR_INVALIDCALL when locked
    // already, for a rect outside the surface, and for render targets and depth buffers of the
    // default pool, which cannot be locked.
    TResult lock(SLockedRect* locked, const SRect* rect, uint32_t flags);
    // D3DERR_INVALIDCALL when not locked.
    TResult unlock();
    bool isLocked() const { return m_locked; }
    // Every texel reads alpha 255: a format without alpha, or texels found so when they were
    // written (never for render targets, which the rasteriser writes).
    bool isOpaque() const { return m_opaque; }
    // Every texel reads alpha 0 (texels found so when they were written; never for render targets).
    bool isTransparent() const { return m_transparent; }
    // Pixels of area were written other than through a lock (a copy into the surface).
    void noteWritten(const SRect& area);
    // Exchanges the pixels with memory, made as large first (a swap chain's buffers).
    void swapMemory(std::vector<uint8_t>& memory) {
        memory.resize(m_memory.size());
        m_memory.swap(memory);
    }

private:
    CDeviceCore* m_device;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_format;
    uint32_t m_pool;
    uint32_t m_usage;
    bool m_counted;
    int32_t m_pitch = 0;
    bool m_locked = false;
    // The locked area and whether the lock may write.
    SRect m_lockArea;
    bool m_lockWrites = false;
    bool m_opaque = false;
    bool m_transparent = false;
    std::vector<uint8_t> m_memory;
};

// A texture: its mip levels from the largest down.
class CTextureCore {
public:
    CTextureCore(CDeviceCore* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                 uint32_t pool, uint32_t usage);
    ~CTextureCore();
    CTextureCore(const CTextureCore&) = delete;
    CTextureCore& operator=(const CTextureCore&) = delete;

    uint32_t getLevelCount() const { return uint32_t(m_levels.size()); }
    // The level, or null out of range.
    CSurfaceCore* getLevel(uint32_t level) {
        return level < m_levels.size() ? m_levels[level].get() : nullptr;
    }
    uint32_t getFormat() const { return m_format; }
    uint32_t getPool() const { return m_pool; }
    uint32_t getUsage() const { return m_usage; }
    // The levels as the rasteriser samples them (their memory never moves), with what is known of
    // their opacity now. Writes to a level flush first, and a flush makes the raster state anew,
    // so no draw recorded before a write sees flags of after it, nor one after it flags of before.
    const SRasterImage* getImages();

private:
    CDeviceCore* m_device;
    uint32_t m_format;
    uint32_t m_pool;
    uint32_t m_usage;
    std::vector<std::unique_ptr<CSurfaceCore>> m_levels;
    std::vector<SRasterImage> m_images;
};

// Results a test makes chosen calls return, one per call, in order.
class CFaultScript {
public:
    // The next times calls of function (the call log's name, "Present") return result.
    void failNext(const std::string& function, TResult result, uint32_t times = 1);
    // The scripted result for this call of function, D3D_OK when none is left.
    TResult take(const char* function);
    // Forgets every scripted result.
    void clear() { m_faults.clear(); }

private:
    std::map<std::string, std::vector<TResult>> m_faults;
};

// The device as the drivers see it, independent of the interface version that fronts it. Holds
// the states, the back buffer and depth buffer, the bound resources, the loss state and the
// rasteriser. Resources it creates keep a pointer to it and must go before it.
class CDeviceCore {
public:
    // A device on the adapter; call initialize before anything else. presenter may be null (a
    // present then shows nothing); one reference is held.
    CDeviceCore(const SAdapterProfile& profile, IPresenter* presenter, HostWindowHandle focusWindow,
                uint32_t behaviorFlags);
    ~CDeviceCore();
    CDeviceCore(const CDeviceCore&) = delete;
    CDeviceCore& operator=(const CDeviceCore&) = delete;

    // Checks params against the adapter and makes the back buffer and the automatic depth
    // buffer; fills the back-buffer size and format in params where they were 0 or unknown.
    // D3DERR_INVALIDCALL or D3DERR_NOTAVAILABLE when the adapter cannot give them.
    TResult initialize(SPresentParameters& params);

    const SAdapterProfile& getProfile() const { return m_profile; }
    CCallLog& getCallLog() { return m_log; }
    CFaultScript& getFaults() { return m_faults; }
    CRasterizer& getRasterizer() { return m_raster; }
    const SPresentParameters& getPresentParameters() const { return m_params; }

    // Scripted loss: the device is lost; the cooperative-level test answers D3DERR_DEVICELOST for
    // lostChecks more calls, then D3DERR_DEVICENOTRESET until a reset succeeds.
    void loseDevice(uint32_t lostChecks);
    // Scripted removal: presents and resets answer D3DERR_DEVICEREMOVED from now on.
    void removeDevice();
    // Cooperative level: D3D_OK, D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET.
    TResult testCooperativeLevel();
    // Reset with new parameters. Refused with D3DERR_INVALIDCALL while default-pool resources
    // live or implicitHeld (the caller holds the back buffer or depth buffer); the device then
    // waits for a reset. D3DERR_DEVICELOST while still lost. Success restores the default states.
    TResult reset(SPresentParameters& params, bool implicitHeld);
    // Default-pool resources alive.
    uint32_t getDefaultPoolCount() const { return m_defaultPoolCount; }

    TResult beginScene();
    TResult endScene();
    // Clears rects (count 0: the viewport) cut to viewport and scissor.
    TResult clear(uint32_t count, const SRect* rects, uint32_t flags, uint32_t color, float z,
                  uint32_t stencil);
    // Copies the back buffer's source part (null: all) to the presenter and the front buffer.
    TResult present(const SRect* source, const SRect* dest, HostWindowHandle window);
    TResult getRasterStatus(SRasterStatus* status);
    TResult getDisplayMode(SDisplayMode* mode) const;

    TResult setRenderState(uint32_t state, uint32_t value);
    TResult getRenderState(uint32_t state, uint32_t* value) const;
    // Stage states; the 8 face's sampler states among them (isStageSamplerState) are the stage's
    // sampler states.
    TResult setTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    TResult getTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) const;
    TResult setSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
    TResult getSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) const;
    TResult setTransform(uint32_t state, const SMatrix* matrix);
    TResult getTransform(uint32_t state, SMatrix* matrix) const;
    TResult setViewport(const SViewport* viewport);
    TResult getViewport(SViewport* viewport) const;
    TResult setScissorRect(const SRect* rect);
    TResult getScissorRect(SRect* rect) const;
    TResult setClipPlane(uint32_t index, const float* plane);
    TResult getClipPlane(uint32_t index, float* plane) const;
    // The fixed-function vertex format; function names the call in the log and the fault script.
    TResult setFvf(uint32_t fvf, const char* function = "SetFVF");
    uint32_t getFvf() const { return m_fvf; }
    // Recorded only: lighting is not computed.
    TResult setMaterial(const SMaterial* material);
    TResult setLight(uint32_t index, const SLight* light);
    TResult lightEnable(uint32_t index, bool enable);
    // Recorded only: shaders are not run; draws made while one is set draw nothing.
    void setShadersActive(bool vertex, bool pixel);

    // The texture of stage (null: none); the caller keeps it alive while bound.
    TResult setTexture(uint32_t stage, CTextureCore* texture);
    // The colour target (null only for index 0: refused) and depth buffer (null: none).
    TResult setRenderTarget(uint32_t index, CSurfaceCore* surface);
    TResult setDepthStencilSurface(CSurfaceCore* surface);
    // Unbinds every texture and shader and makes the back buffer and automatic depth buffer the
    // targets again, without recording calls.
    void unbindAll();
    CSurfaceCore* getRenderTarget() const { return m_renderTarget; }
    CSurfaceCore* getDepthStencilSurface() const { return m_depthStencil; }
    CSurfaceCore* getBackBuffer() const { return m_backBuffer.get(); }
    CSurfaceCore* getAutoDepthStencil() const { return m_autoDepth.get(); }

    // Draws primitiveCount primitives from vertices (stride bytes apart) in the current vertex
    // format.
    TResult drawPrimitiveUp(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
    // The same through indices (D3DFMT_INDEX16 or D3DFMT_INDEX32) into vertices; indices outside
    // minIndex .. minIndex + vertexCount - 1 are skipped.
    TResult drawIndexedPrimitiveUp(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                   uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                   const void* vertices, uint32_t stride);

    // New resources. A texture's levels: 0 asks for the whole chain. D3DERR_INVALIDCALL for a
    // size of 0 or above the caps, or a format the adapter lacks for the usage.
    TResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, std::unique_ptr<CTextureCore>& texture);
    // A plain surface; function names the call in the log and the fault script.
    TResult createOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                        std::unique_ptr<CSurfaceCore>& surface,
                                        const char* function = "CreateOffscreenPlainSurface");
    // Copies a render target into a system-memory surface of its size and format.
    TResult getRenderTargetData(CSurfaceCore* renderTarget, CSurfaceCore* dest);
    // Copies the front buffer (the desktop's size when windowed) into an A8R8G8B8 surface of that
    // size in system memory or the scratch pool.
    TResult getFrontBufferData(CSurfaceCore* dest, const char* function = "GetFrontBufferData");
    // Copies rects of source (count 0: all of it) to dest at points (null: the same places) after
    // the pending drawing is done. The formats must match, neither surface may be locked or a depth
    // buffer and every part must lie inside both; a refused call copies nothing.
    TResult copyRects(CSurfaceCore* source, const SRect* rects, uint32_t count, CSurfaceCore* dest,
                      const SSurfacePoint* points);

    // Finishes every recorded draw.
    void flush();
    // Called by resources: a default-pool resource came or went.
    void onDefaultPoolResource(int32_t change) { m_defaultPoolCount += uint32_t(change); }

private:
    enum ELoss : uint32_t { LOSS_NONE, LOSS_LOST, LOSS_NOT_RESET, LOSS_REMOVED };

    TResult checkParameters(SPresentParameters& params) const;
    TResult makeBuffers(const SPresentParameters& params);
    void setDefaultStates();
    uint32_t currentState();
    // The pixels draws and clears may touch: the viewport, cut to the scissor when it is on.
    SRect getDrawArea() const;
    void bindTargets();
    TResult draw(uint32_t type, uint32_t primitiveCount, const uint8_t* indices, uint32_t indexBytes,
                 uint32_t minIndex, uint32_t vertexCount, const uint8_t* vertices, uint32_t stride);
    // The vertex setup of the current transforms, clip planes and texture-coordinate states for
    // vertices of layout; recorded anew after a change.
    uint32_t currentVertexSetup(const SVertexLayout& layout);
    bool isDrawingSkipped() const;

    SAdapterProfile m_profile;
    IPresenter* m_presenter = nullptr;
    HostWindowHandle m_focusWindow;
    // As the device was created; nothing in the stand-in depends on them.
    [[maybe_unused]] uint32_t m_behaviorFlags;
    SPresentParameters m_params;
    CCallLog m_log;
    CFaultScript m_faults;
    CRasterizer m_raster;

    std::unique_ptr<CSurfaceCore> m_backBuffer;
    std::unique_ptr<CSurfaceCore> m_autoDepth;
    CSurfaceCore* m_renderTarget = nullptr;
    CSurfaceCore* m_depthStencil = nullptr;
    // The desktop's (windowed) or screen's (fullscreen) size, and the frame presented last: the
    // back buffer's pixels (empty before the first present), the part shown and where the window's
    // client area was.
    uint32_t m_frontWidth = 0;
    uint32_t m_frontHeight = 0;
    std::vector<uint8_t> m_presented;
    // Rows of it whose drawing went to the window as one colour (the pixel as stored) instead.
    std::vector<uint32_t> m_presentedFills;
    std::vector<uint8_t> m_presentedFilled;
    SRect m_presentedPart;
    int32_t m_presentedOriginX = 0;
    int32_t m_presentedOriginY = 0;

    uint32_t m_renderStates[D3DRS_COUNT] = {};
    uint32_t m_stageStates[8][D3DTSS_COUNT] = {};
    uint32_t m_samplerStates[8][D3DSAMP_COUNT] = {};
    CTextureCore* m_textures[8] = {};
    SMatrix m_world;
    SMatrix m_view;
    SMatrix m_projection;
    SMatrix m_textureMatrices[8];
    SViewport m_viewport;
    SRect m_scissor;
    float m_clipPlanes[8][4] = {};
    uint32_t m_fvf = 0;
    bool m_vertexShader = false;
    bool m_pixelShader = false;

    bool m_inScene = false;
    ELoss m_loss = LOSS_NONE;
    uint32_t m_lostChecks = 0;
    uint32_t m_defaultPoolCount = 0;
    uint32_t m_scanLine = 0;

    // The raster state and vertex setup of the current states; rebuilt after a change.
    bool m_stateDirty = true;
    uint32_t m_stateIndex = 0;
    bool m_setupDirty = true;
    uint32_t m_setupIndex = 0;
    uint32_t m_setupPlaneCount = 0;
};

} // namespace d3d
} // namespace host
} // namespace tov
