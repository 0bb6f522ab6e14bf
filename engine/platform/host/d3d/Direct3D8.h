#pragma once

#include "engine/platform/host/d3d/D3DAdapterProfile.h"
#include "engine/platform/host/d3d/D3DInterfaces.h"
#include "engine/platform/host/d3d/D3DPresenter.h"
#include "engine/platform/host/d3d/D3DTypes.h"

#include <cstdint>

namespace tov {
namespace host {
namespace d3d {

// The Direct3D 8 face of the stand-in: the same device core as the 9 face behind the 8 forms of
// the calls. What differs: the sampling states are texture-stage states (D3DTSS_ADDRESSU ...) of
// getTextureStageState and setTextureStageState;
// SetVertexShader takes a fixed-function vertex format or the handle of a vertex shader made from
// a declaration; shaders are handles; CopyRects, CreateImageSurface and GetFrontBuffer copy
// surfaces; a render target is set with its depth buffer; there is no scissor rectangle.

// The identifier flag that leaves the WHQL level unread.
constexpr uint32_t D3DENUM_NO_WHQL_LEVEL = 2;

// The present parameters of the 8 face: no multisample quality, and the presentation interval
// only for fullscreen (windowed devices must leave it D3DPRESENT_INTERVAL_DEFAULT).
struct SPresentParameters8 {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    uint32_t backBufferFormat = D3DFMT_UNKNOWN;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = D3DMULTISAMPLE_NONE;
    uint32_t swapEffect = 0;
    HostWindowHandle deviceWindow = 0;
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    uint32_t autoDepthStencilFormat = D3DFMT_UNKNOWN;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t fullScreenPresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
};

// A vertex-shader handle has this bit set, which no fixed-function vertex format uses; any other
// value given to SetVertexShader is a vertex format.
constexpr uint32_t D3DVS_SHADER_HANDLE_BIT = 0x1000;

// The types of a vertex register in a shader declaration.
enum EVertexDataType : uint32_t {
    D3DVSDT_FLOAT1 = 0,
    D3DVSDT_FLOAT2 = 1,
    D3DVSDT_FLOAT3 = 2,
    D3DVSDT_FLOAT4 = 3,
    D3DVSDT_D3DCOLOR = 4,
};

// The tokens of a vertex-shader declaration: the stream the registers read from, a register of
// a type, and the end.
constexpr uint32_t D3DVSD_STREAM(uint32_t stream) {
    return 0x10000000u | (stream & 0xFFFFu);
}
constexpr uint32_t D3DVSD_REG(uint32_t reg, uint32_t type) {
    return 0x20000000u | ((type & 0xFFu) << 16) | (reg & 0xFFFFu);
}
constexpr uint32_t D3DVSD_END() {
    return 0xFFFFFFFFu;
}
// The token that ends a shader's code.
constexpr uint32_t D3DVS_END() {
    return 0x0000FFFFu;
}

class IDirect3DSurface8 : public ID3DSurface {};
class IDirect3DTexture8 : public ID3DTexture<IDirect3DSurface8> {};

class IDirect3DDevice8 : public ID3DDevice<IDirect3DSurface8, IDirect3DTexture8> {
public:
    virtual TResult getDisplayMode(SDisplayMode* mode) = 0;
    // Refused (D3DERR_INVALIDCALL) while default-pool resources live or the caller holds the back
    // buffer or the automatic depth buffer; resets every state to its default. Fills the sizes
    // and format left 0 as creation does.
    virtual TResult reset(SPresentParameters8* params) = 0;
    virtual TResult getBackBuffer(uint32_t index, uint32_t type, IDirect3DSurface8** surface) = 0;
    // D3DERR_INVALIDCALL on an adapter that cannot read the scan line.
    virtual TResult getRasterStatus(SRasterStatus* status) = 0;
    virtual TResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  uint32_t format, uint32_t pool, IDirect3DTexture8** texture) = 0;
    // A lockable surface in system memory.
    virtual TResult createImageSurface(uint32_t width, uint32_t height, uint32_t format,
                                       IDirect3DSurface8** surface) = 0;
    // Copies count rects of source (0: all of it) to dest at points (null: the same places); the
    // formats must match.
    virtual TResult copyRects(IDirect3DSurface8* source, const SRect* rects, uint32_t count,
                              IDirect3DSurface8* dest, const SSurfacePoint* points) = 0;
    // Copies the front buffer (the desktop's size when windowed) into an A8R8G8B8 image surface.
    virtual TResult getFrontBuffer(IDirect3DSurface8* dest) = 0;
    // The colour target (null: the current one stays) and the depth buffer (null: none).
    virtual TResult setRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) = 0;
    virtual TResult getRenderTarget(IDirect3DSurface8** surface) = 0;
    // A vertex shader from a declaration (tokens up to D3DVSD_END) and code (tokens up to
    // D3DVS_END), both copied; *handle gets its handle. The shader is recorded, never run.
    virtual TResult createVertexShader(const uint32_t* declaration, const uint32_t* function,
                                       uint32_t* handle, uint32_t usage) = 0;
    // A vertex shader's handle, or a fixed-function vertex format (0: none).
    virtual TResult setVertexShader(uint32_t handle) = 0;
    virtual TResult getVertexShader(uint32_t* handle) = 0;
    virtual TResult deleteVertexShader(uint32_t handle) = 0;
    // The declaration of a vertex shader: with data null, *size gets its size in bytes; otherwise
    // up to *size bytes are copied (D3DERR_INVALIDCALL when that is too small).
    virtual TResult getVertexShaderDeclaration(uint32_t handle, void* data, uint32_t* size) = 0;
    // count registers of four floats from first.
    virtual TResult setVertexShaderConstant(uint32_t first, const void* data, uint32_t count) = 0;
    // A pixel shader from code (tokens up to D3DVS_END), copied.
    virtual TResult createPixelShader(const uint32_t* function, uint32_t* handle) = 0;
    // A pixel shader's handle, 0: none.
    virtual TResult setPixelShader(uint32_t handle) = 0;
    virtual TResult deletePixelShader(uint32_t handle) = 0;
    virtual TResult setPixelShaderConstant(uint32_t first, const void* data, uint32_t count) = 0;
};

class IDirect3D8 : public ID3DAdapter {
public:
    virtual TResult checkDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                               bool windowed, uint32_t multiSampleType) = 0;
    // A device on the adapter; the device holds one reference to this object. Fills the sizes
    // and format left 0 in params.
    virtual TResult createDevice(uint32_t adapter, uint32_t deviceType, HostWindowHandle focusWindow,
                                 uint32_t behaviorFlags, SPresentParameters8* params,
                                 IDirect3DDevice8** device) = 0;
};

// A Direct3D 8 object over the adapter profile, presenting through presenter (may be null; one
// reference held). The caller owns the returned reference.
IDirect3D8* createDirect3D8(const SAdapterProfile& profile, IPresenter* presenter);

// The entry point "Direct3DCreate8": null unless sdkVersion is D3D_SDK_VERSION_8; otherwise a
// Direct3D 8 object over the process's setup (setHostDirect3DSetup).
IDirect3D8* direct3DCreate8(uint32_t sdkVersion);

} // namespace d3d
} // namespace host
} // namespace tov
