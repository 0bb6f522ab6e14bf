#pragma once

#include "engine/platform/host/d3d/D3DAdapterProfile.h"
#include "engine/platform/host/d3d/D3DInterfaces.h"
#include "engine/platform/host/d3d/D3DPresenter.h"
#include "engine/platform/host/d3d/D3DTypes.h"

#include <cstdint>

namespace tov {
namespace host {
namespace d3d {

// Shader objects: their code is kept and recorded, never run.
class IDirect3DVertexShader9 : public IUnknownObject {};
class IDirect3DPixelShader9 : public IUnknownObject {};

class IDirect3DSurface9 : public ID3DSurface {};
class IDirect3DTexture9 : public ID3DTexture<IDirect3DSurface9> {};

class IDirect3DDevice9 : public ID3DDevice<IDirect3DSurface9, IDirect3DTexture9> {
public:
    virtual TResult getDisplayMode(uint32_t swapChain, SDisplayMode* mode) = 0;
    // Refused (D3DERR_INVALIDCALL) while default-pool resources live or the caller holds the back
    // buffer or the automatic depth buffer; resets every state to its default.
    virtual TResult reset(SPresentParameters* params) = 0;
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
    virtual TResult getSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) = 0;
    virtual TResult setSamplerState(uint32_t sampler, uint32_t state, uint32_t value) = 0;
    virtual TResult setScissorRect(const SRect* rect) = 0;
    virtual TResult getScissorRect(SRect* rect) = 0;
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
};

class IDirect3D9 : public ID3DAdapter {
public:
    virtual TResult checkDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                               bool windowed, uint32_t multiSampleType,
                                               uint32_t* qualityLevels) = 0;
    // A device on the adapter; the device holds one reference to this object.
    virtual TResult createDevice(uint32_t adapter, uint32_t deviceType, HostWindowHandle focusWindow,
                                 uint32_t behaviorFlags, SPresentParameters* params,
                                 IDirect3DDevice9** device) = 0;
};

// A Direct3D 9 object over the adapter profile, presenting through presenter (may be null; one
// reference held). The caller owns the returned reference.
IDirect3D9* createDirect3D9(const SAdapterProfile& profile, IPresenter* presenter);

// What the library entry points of both faces ("Direct3DCreate9", "Direct3DCreate8") create
// from: the adapter profile and the presenter of the process (the default profile and none at
// first). The window layer sets them; one reference to presenter is held until replaced.
void setHostDirect3DSetup(const SAdapterProfile& profile, IPresenter* presenter);

// The entry point "Direct3DCreate9": null unless sdkVersion is D3D_SDK_VERSION_9; otherwise a
// Direct3D 9 object over the process's setup.
IDirect3D9* direct3DCreate9(uint32_t sdkVersion);

} // namespace d3d
} // namespace host
} // namespace tov
