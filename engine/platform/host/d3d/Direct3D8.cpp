/*
 * Implements the Direct3D 8 face by turning its calls into calls on m_core and on the shared base
 * templates. direct3DCreate8 leads to a CDirect3D8, whose createDevice makes a CDevice8; creation
 * and reset both convert the presentation parameters on the way in and copy the filled-in values
 * back on success. Shaders are kept here instead, as token streams in two maps by handle, and the
 * core learns only whether a vertex or a pixel shader is chosen. A shader has to be created before
 * it can be set.
 */
#include "engine/platform/host/d3d/Direct3D8.h"

#include "engine/platform/host/d3d/D3DFace.h"

#include <cstring>
#include <map>
#include <vector>

namespace tov {
namespace host {
namespace d3d {

namespace {

// Declarations and code are read up to their end token; these bound the search.
constexpr uint32_t kMaxDeclarationTokens = 256;
constexpr uint32_t kMaxCodeTokens = 1u << 16;

// The tokens of a stream up to and including end, or none when end is not found in time.
std::vector<uint32_t> readTokens(const uint32_t* tokens, uint32_t end, uint32_t limit) {
    // A null stream skips the loop and gives the same empty result as a missing end token, so
    // callers test only for empty. With a limit of 256 the end must sit at index 255 or earlier.
    // Nothing after the first match is read.
    for (uint32_t i = 0; tokens && i < limit; ++i) {
        if (tokens[i] == end) {
            return std::vector<uint32_t>(tokens, tokens + i + 1);
        }
    }
    return {};
}

// True when every token before the end is a stream or a register of a known type.
bool isValidDeclaration(const std::vector<uint32_t>& tokens) {
    if (tokens.empty()) {
        return false;
    }
    // The last token is the end marker readTokens stopped at, so the loop leaves it out. A
    // declaration made of the end token alone passes.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const uint32_t kind = tokens[i] & 0xF0000000u;
        const bool stream = kind == D3DVSD_STREAM(0);
        // The top four bits give the token's kind, and bits 16 to 23 of a register token its data
        // type: 0x40020003 has kind 0x40000000 and type 2. A type above D3DVSDT_D3DCOLOR is
        // refused, and one bad token fails the whole declaration.
        const bool reg = kind == D3DVSD_REG(0, 0) && ((tokens[i] >> 16) & 0xFFu) <= D3DVSDT_D3DCOLOR;
        if (!stream && !reg) {
            return false;
        }
    }
    return true;
}

// The 9 face's parameters for the core; false for what the 8 face refuses.
bool toCoreParameters(const SPresentParameters8& given, SPresentParameters& params) {
    // The interval applies to full screen only, so a windowed request must leave it at the
    // default. The refusal comes before params is touched.
    if (given.windowed && given.fullScreenPresentationInterval != D3DPRESENT_INTERVAL_DEFAULT) {
        return false;
    }
    // Starting from defaults keeps fields that are not copied below from carrying over whatever
    // params held before.
    params = SPresentParameters();
    params.backBufferWidth = given.backBufferWidth;
    params.backBufferHeight = given.backBufferHeight;
    params.backBufferFormat = given.backBufferFormat;
    params.backBufferCount = given.backBufferCount;
    params.multiSampleType = given.multiSampleType;
    params.swapEffect = given.swapEffect;
    params.deviceWindow = given.deviceWindow;
    params.windowed = given.windowed;
    params.enableAutoDepthStencil = given.enableAutoDepthStencil;
    params.autoDepthStencilFormat = given.autoDepthStencilFormat;
    params.flags = given.flags;
    params.fullScreenRefreshRate = given.fullScreenRefreshRate;
    params.presentationInterval = given.fullScreenPresentationInterval;
    return true;
}

// What the core filled in: the back buffer's size, format and count.
void copyFilledParameters(const SPresentParameters& params, SPresentParameters8& given) {
    given.backBufferWidth = params.backBufferWidth;
    given.backBufferHeight = params.backBufferHeight;
    given.backBufferFormat = params.backBufferFormat;
    given.backBufferCount = params.backBufferCount;
}

// Calls that need no translation go straight to m_core. Those that hand out surfaces or textures
// use the base's helpers, and surfaces passed in are unwrapped with Surface::coreOf where the core
// is called directly.
class CDevice8 final : public CFaceDevice<IDirect3DDevice8, IDirect3DSurface8, IDirect3DTexture8> {
public:
    using CFaceDevice::CFaceDevice;

    TResult getDisplayMode(SDisplayMode* mode) override { return m_core.getDisplayMode(mode); }
    TResult reset(SPresentParameters8* params) override {
        SPresentParameters core;
        if (!params || !toCoreParameters(*params, core)) {
            return D3DERR_INVALIDCALL;
        }
        // The reset works on the converted copy. The caller's structure is written only on
        // success, so after a failure it still holds what was asked for.
        const TResult result = resetCore(core);
        if (succeeded(result)) {
            copyFilledParameters(core, *params);
        }
        return result;
    }
    TResult getBackBuffer(uint32_t index, uint32_t type, IDirect3DSurface8** surface) override {
        m_core.getCallLog().record("GetBackBuffer", {index, type});
        return getBackBufferSurface(index, surface);
    }
    TResult getRasterStatus(SRasterStatus* status) override { return m_core.getRasterStatus(status); }
    TResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, IDirect3DTexture8** texture) override {
        return createTextureFace(width, height, levels, usage, format, pool, texture);
    }
    TResult createImageSurface(uint32_t width, uint32_t height, uint32_t format,
                               IDirect3DSurface8** surface) override {
        return createSurfaceFace(width, height, format, D3DPOOL_SYSTEMMEM, surface, "CreateImageSurface");
    }
    TResult copyRects(IDirect3DSurface8* source, const SRect* rects, uint32_t count, IDirect3DSurface8* dest,
                      const SSurfacePoint* points) override {
        return m_core.copyRects(Surface::coreOf(source), rects, count, Surface::coreOf(dest), points);
    }
    TResult getFrontBuffer(IDirect3DSurface8* dest) override {
        return m_core.getFrontBufferData(Surface::coreOf(dest), "GetFrontBuffer");
    }
    TResult setRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) override {
        // A null renderTarget keeps the current target, while a null depthStencil is still passed
        // on. The target goes first, so when it is refused the depth surface has not been touched.
        if (renderTarget) {
            const TResult result = setRenderTargetSurface(renderTarget);
            if (failed(result)) {
                return result;
            }
        }
        return setDepthStencilFace(depthStencil);
    }
    TResult getRenderTarget(IDirect3DSurface8** surface) override {
        m_core.getCallLog().record("GetRenderTarget");
        return getRenderTargetSurface(surface);
    }
    TResult getTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) override {
        return m_core.getTextureStageState(stage, state, value);
    }
    TResult setTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override {
        return m_core.setTextureStageState(stage, state, value);
    }

    TResult createVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t* handle,
                               uint32_t usage) override {
        (void)usage;
        // A failure from recordCall ends the call before a shader is stored, a handle number is
        // used or *handle is written.
        const TResult fault = recordCall("CreateVertexShader");
        if (failed(fault)) {
            return fault;
        }
        SVertexShader shader;
        shader.declaration = readTokens(declaration, D3DVSD_END(), kMaxDeclarationTokens);
        shader.code = readTokens(function, D3DVS_END(), kMaxCodeTokens);
        // Empty token lists stand for null, unterminated or overlong input, so a null function is
        // refused too. The streams were copied above, and the caller may free its arrays after the
        // call.
        if (!handle || !isValidDeclaration(shader.declaration) || shader.code.empty()) {
            return D3DERR_INVALIDCALL;
        }
        *handle = D3DVS_SHADER_HANDLE_BIT | (m_nextHandle++ << 16);
        m_vertexShaders[*handle] = std::move(shader);
        return D3D_OK;
    }
    TResult setVertexShader(uint32_t handle) override {
        // Without the handle bit the value is a vertex format. The core judges it first, and the
        // chosen shader is dropped only once the format is accepted, so a refused one leaves the
        // shader in use.
        if (!(handle & D3DVS_SHADER_HANDLE_BIT)) {
            const TResult result = m_core.setFvf(handle, "SetVertexShader");
            if (succeeded(result)) {
                m_vertexShader = 0;
                activateShaders();
            }
            return result;
        }
        const TResult fault = recordCall("SetVertexShader", {handle});
        if (failed(fault)) {
            return fault;
        }
        // A handle that was never created, or was deleted, fails here and leaves the current
        // choice as it was.
        if (m_vertexShaders.count(handle) == 0) {
            return D3DERR_INVALIDCALL;
        }
        m_vertexShader = handle;
        activateShaders();
        return D3D_OK;
    }
    // Gives back the kind of value setVertexShader takes: the chosen shader's handle, or the
    // core's vertex format when none is chosen.
    TResult getVertexShader(uint32_t* handle) override {
        if (!handle) {
            return D3DERR_INVALIDCALL;
        }
        *handle = m_vertexShader ? m_vertexShader : m_core.getFvf();
        return D3D_OK;
    }
    TResult deleteVertexShader(uint32_t handle) override {
        m_core.getCallLog().record("DeleteVertexShader", {handle});
        if (m_vertexShaders.erase(handle) == 0) {
            return D3DERR_INVALIDCALL;
        }
        // Deleting the chosen shader also deselects it, so m_vertexShader does not name an entry
        // that has left the map.
        if (m_vertexShader == handle) {
            m_vertexShader = 0;
            activateShaders();
        }
        return D3D_OK;
    }
    TResult getVertexShaderDeclaration(uint32_t handle, void* data, uint32_t* size) override {
        const auto found = m_vertexShaders.find(handle);
        if (found == m_vertexShaders.end() || !size) {
            return D3DERR_INVALIDCALL;
        }
        const std::vector<uint32_t>& tokens = found->second.declaration;
        const uint32_t bytes = uint32_t(tokens.size() * sizeof(uint32_t));
        // Sizes are in bytes and include the end token, so three tokens need 12. Null data asks
        // for the size alone; with data, a *size below 12 fails and leaves both outputs unchanged.
        if (data) {
            if (*size < bytes) {
                return D3DERR_INVALIDCALL;
            }
            std::memcpy(data, tokens.data(), bytes);
        }
        *size = bytes;
        return D3D_OK;
    }
    // The register range goes to the call log; the values behind data are not read.
    TResult setVertexShaderConstant(uint32_t first, const void* data, uint32_t count) override {
        m_core.getCallLog().record("SetVertexShaderConstant", {first, count});
        return data ? D3D_OK : D3DERR_INVALIDCALL;
    }
    TResult createPixelShader(const uint32_t* function, uint32_t* handle) override {
        const TResult fault = recordCall("CreatePixelShader");
        if (failed(fault)) {
            return fault;
        }
        std::vector<uint32_t> code = readTokens(function, D3DVS_END(), kMaxCodeTokens);
        if (!handle || code.empty()) {
            return D3DERR_INVALIDCALL;
        }
        *handle = m_nextHandle++;
        m_pixelShaders[*handle] = std::move(code);
        return D3D_OK;
    }
    TResult setPixelShader(uint32_t handle) override {
        m_core.getCallLog().record("SetPixelShader", {handle});
        // 0 needs no map entry: it deselects the pixel shader. An unknown handle keeps the earlier
        // choice.
        if (handle != 0 && m_pixelShaders.count(handle) == 0) {
            return D3DERR_INVALIDCALL;
        }
        m_pixelShader = handle;
        activateShaders();
        return D3D_OK;
    }
    TResult deletePixelShader(uint32_t handle) override {
        m_core.getCallLog().record("DeletePixelShader", {handle});
        if (m_pixelShaders.erase(handle) == 0) {
            return D3DERR_INVALIDCALL;
        }
        if (m_pixelShader == handle) {
            m_pixelShader = 0;
            activateShaders();
        }
        return D3D_OK;
    }
    TResult setPixelShaderConstant(uint32_t first, const void* data, uint32_t count) override {
        m_core.getCallLog().record("SetPixelShaderConstant", {first, count});
        return data ? D3D_OK : D3DERR_INVALIDCALL;
    }

protected:
    // Only the choices are cleared. Both maps stay, so handles created earlier can still be set.
    void dropShaders() override {
        m_vertexShader = 0;
        m_pixelShader = 0;
    }

private:
    struct SVertexShader {
        std::vector<uint32_t> declaration;
        std::vector<uint32_t> code;
    };

    // Passes on two flags, not the handles. The set and delete methods call it after they change a
    // choice, to keep the core in step.
    void activateShaders() { m_core.setShadersActive(m_vertexShader != 0, m_pixelShader != 0); }

    std::map<uint32_t, SVertexShader> m_vertexShaders;
    std::map<uint32_t, std::vector<uint32_t>> m_pixelShaders;
    uint32_t m_vertexShader = 0;
    uint32_t m_pixelShader = 0;
    // Shared by both kinds of shader and started at 1, since 0 means no pixel shader. If the first
    // shader is a pixel shader it gets handle 1; a vertex shader created next takes 2, shifted to
    // 0x20000 and joined with the handle bit.
    uint32_t m_nextHandle = 1;
};

class CDirect3D8 final : public CFaceDirect3D<IDirect3D8> {
public:
    using CFaceDirect3D::CFaceDirect3D;

    TResult checkDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                       bool windowed, uint32_t multiSampleType) override {
        (void)windowed;
        return checkMultiSample(adapter, deviceType, surfaceFormat, multiSampleType, nullptr);
    }
    TResult createDevice(uint32_t adapter, uint32_t deviceType, HostWindowHandle focusWindow,
                         uint32_t behaviorFlags, SPresentParameters8* params,
                         IDirect3DDevice8** device) override {
        SPresentParameters core;
        // Refused parameters never reach createDeviceFace, so *device is cleared here to keep the
        // caller from using an old pointer.
        if (!params || !toCoreParameters(*params, core)) {
            if (device) {
                *device = nullptr;
            }
            return D3DERR_INVALIDCALL;
        }
        const TResult result =
            createDeviceFace<CDevice8>(adapter, deviceType, focusWindow, behaviorFlags, &core, device);
        if (succeeded(result)) {
            copyFilledParameters(core, *params);
        }
        return result;
    }
};

} // namespace

IDirect3D8* createDirect3D8(const SAdapterProfile& profile, IPresenter* presenter) {
    return new CDirect3D8(profile, presenter);
}

IDirect3D8* direct3DCreate8(uint32_t sdkVersion) {
    // Another SDK version gets null and no object is made. createDirect3D8 is handed over as a
    // function because the profile and presenter it needs are not known here.
    return sdkVersion == D3D_SDK_VERSION_8 ? createOverHostSetup(&createDirect3D8) : nullptr;
}

} // namespace d3d
} // namespace host
} // namespace tov
