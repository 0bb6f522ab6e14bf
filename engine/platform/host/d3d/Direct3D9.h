#pragma once

#include "engine/platform/host/d3d/D3DAdapterProfile.h"
#include "engine/platform/host/d3d/D3DPresenter.h"
#include "engine/platform/host/d3d/D3DTypes.h"

#include <cstdint>

namespace tov {
namespace host {
namespace d3d {

class CDeviceCore;

// The counting of every object of the Direct3D face: a new object has count 1 (the creator's
// caller owns it); addRef and release return the new count; release at 0 destroys the object.
// Objects a getter hands out (a texture's surface, the back buffer, the render target) come with
// one more reference for the caller.
class IUnknownObject {
public:
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;

protected:
    virtual ~IUnknownObject() = default;
};

// The counting of an object of the face for a class that implements Interface: count 1 at
// construction, destroyed when a release brings it to 0.
template <class Interface> class CCountedObject : public Interface {
public:
    uint32_t addRef() override { return ++m_count; }
    uint32_t release() override {
        const uint32_t count = --m_count;
        if (count == 0) {
            delete this;
        }
        return count;
    }

private:
    uint32_t m_count = 1;
};

// A surface: a texture level, the back buffer, the depth buffer or a plain surface. A texture's
// surfaces share the texture's count.
class IDirect3DSurface9 : public IUnknownObject {
public:
    virtual TResult getDesc(SSurfaceDesc* desc) = 0;
    // Locks rect (null: the whole surface); the pitch may exceed the row's bytes.
    virtual TResult lockRect(SLockedRect* locked, const SRect* rect, uint32_t flags) = 0;
    virtual TResult unlockRect() = 0;
};

class IDirect3DTexture9 : public IUnknownObject {
public:
    virtual uint32_t getLevelCount() = 0;
    virtual TResult getLevelDesc(uint32_t level, SSurfaceDesc* desc) = 0;
    // The level's surface with one more reference (of the texture) for the caller.
    virtual TResult getSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) = 0;
    virtual TResult lockRect(uint32_t level, SLockedRect* locked, const SRect* rect, uint32_t flags) = 0;
    virtual TResult unlockRect(uint32_t level) = 0;
};

// Shader objects: their code is kept and recorded, never run.
class IDirect3DVertexShader9 : public IUnknownObject {};
class IDirect3DPixelShader9 : public IUnknownObject {};

class IDirect3DDevice9 : public IUnknownObject {
public:
    virtual TResult testCooperativeLevel() = 0;
    virtual TResult getDeviceCaps(SCaps* caps) = 0;
    virtual TResult getDisplayMode(uint32_t swapChain, SDisplayMode* mode) = 0;
    // Refused (D3DERR_INVALIDCALL) while default-pool resources live or the caller holds the back
    // buffer or the automatic depth buffer; resets every state to its default.
    virtual TResult reset(SPresentParameters* params) = 0;
    virtual TResult present(const SRect* source, const SRect* dest, HostWindowHandle window,
                            const void* dirtyRegion) = 0;
    virtual TResult getBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type,
                                  IDirect3DSurface9** surface) = 0;
    virtual TResult getRasterStatus(uint32_t swapChain, SRasterStatus* status) = 0;
    virtual TResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  uint32_t format, uint32_t pool, IDirect3DTexture9** texture,
                                  void* sharedHandle) = 0;
    virtual TResult createOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                uint32_t pool, IDirect3DSurface9** surface,
                                                void* sharedHandle) = 0;
    virtual TResult getRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) = 0;
    virtual TResult getFrontBufferData(uint32_t swapChain, IDirect3DSurface9* dest) = 0;
    virtual TResult setRenderTarget(uint32_t index, IDirect3DSurface9* surface) = 0;
    virtual TResult getRenderTarget(uint32_t index, IDirect3DSurface9** surface) = 0;
    virtual TResult setDepthStencilSurface(IDirect3DSurface9* surface) = 0;
    virtual TResult getDepthStencilSurface(IDirect3DSurface9** surface) = 0;
    virtual TResult beginScene() = 0;
    virtual TResult endScene() = 0;
    virtual TResult clear(uint32_t count, const SRect* rects, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil) = 0;
    virtual TResult setTransform(uint32_t state, const SMatrix* matrix) = 0;
    virtual TResult getTransform(uint32_t state, SMatrix* matrix) = 0;
    virtual TResult setViewport(const SViewport* viewport) = 0;
    virtual TResult getViewport(SViewport* viewport) = 0;
    virtual TResult setMaterial(const SMaterial* material) = 0;
    virtual TResult setLight(uint32_t index, const SLight* light) = 0;
    virtual TResult lightEnable(uint32_t index, bool enable) = 0;
    virtual TResult setClipPlane(uint32_t index, const float* plane) = 0;
    virtual TResult getClipPlane(uint32_t index, float* plane) = 0;
    virtual TResult setRenderState(uint32_t state, uint32_t value) = 0;
    virtual TResult getRenderState(uint32_t state, uint32_t* value) = 0;
    // Holds one reference to the texture while it is bound.
    virtual TResult setTexture(uint32_t stage, IDirect3DTexture9* texture) = 0;
    virtual TResult getTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) = 0;
    virtual TResult setTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    virtual TResult getSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) = 0;
    virtual TResult setSamplerState(uint32_t sampler, uint32_t state, uint32_t value) = 0;
    virtual TResult setScissorRect(const SRect* rect) = 0;
    virtual TResult getScissorRect(SRect* rect) = 0;
    virtual TResult drawPrimitiveUp(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride) = 0;
    virtual TResult drawIndexedPrimitiveUp(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                           uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                           const void* vertices, uint32_t stride) = 0;
    virtual TResult setFvf(uint32_t fvf) = 0;
    virtual TResult getFvf(uint32_t* fvf) = 0;
    // code: the shader's tokens (count words), copied.
    virtual TResult createVertexShader(const uint32_t* code, uint32_t count,
                                       IDirect3DVertexShader9** shader) = 0;
    virtual TResult setVertexShader(IDirect3DVertexShader9* shader) = 0;
    virtual TResult getVertexShader(IDirect3DVertexShader9** shader) = 0;
    virtual TResult setVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) = 0;
    virtual TResult createPixelShader(const uint32_t* code, uint32_t count,
                                      IDirect3DPixelShader9** shader) = 0;
    virtual TResult setPixelShader(IDirect3DPixelShader9* shader) = 0;
    virtual TResult setPixelShaderConstantF(uint32_t first, const float* data, uint32_t count) = 0;
    // The stand-in's own device behind this face (call log, scripted loss, rasteriser); not
    // counted, valid while the device lives.
    virtual CDeviceCore* getHostCore() = 0;
};

class IDirect3D9 : public IUnknownObject {
public:
    virtual uint32_t getAdapterCount() = 0;
    virtual TResult getAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                         SAdapterIdentifier* identifier) = 0;
    virtual TResult getAdapterDisplayMode(uint32_t adapter, SDisplayMode* mode) = 0;
    virtual TResult checkDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                      uint32_t usage, uint32_t resourceType, uint32_t checkFormat) = 0;
    virtual TResult checkDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                               bool windowed, uint32_t multiSampleType,
                                               uint32_t* qualityLevels) = 0;
    virtual TResult checkDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                           uint32_t renderTargetFormat, uint32_t depthStencilFormat) = 0;
    virtual TResult getDeviceCaps(uint32_t adapter, uint32_t deviceType, SCaps* caps) = 0;
    // A device on the adapter; the device holds one reference to this object.
    virtual TResult createDevice(uint32_t adapter, uint32_t deviceType, HostWindowHandle focusWindow,
                                 uint32_t behaviorFlags, SPresentParameters* params,
                                 IDirect3DDevice9** device) = 0;
};

// A Direct3D 9 object over the adapter profile, presenting through presenter (may be null; one
// reference held). The caller owns the returned reference.
IDirect3D9* createDirect3D9(const SAdapterProfile& profile, IPresenter* presenter);

// What the library entry point creates from: the adapter profile and the presenter of the
// process (the default profile and none at first). The window layer sets them; one reference to
// presenter is held until replaced.
void setHostDirect3DSetup(const SAdapterProfile& profile, IPresenter* presenter);

// The entry point "Direct3DCreate9": null unless sdkVersion is D3D_SDK_VERSION_9; otherwise a
// Direct3D 9 object over the process's setup.
IDirect3D9* direct3DCreate9(uint32_t sdkVersion);

} // namespace d3d
} // namespace host
} // namespace tov
