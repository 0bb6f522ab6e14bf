/*
 * Puts the Direct3D 9 call forms over a shared device core. direct3DCreate9 checks the version and
 * creates the adapter object, whose createDevice makes a CDevice9. Device calls mostly check the
 * arguments peculiar to this face, such as swap chain, target index or shared handle, then forward
 * to m_core or to a helper of CFaceDevice. Shaders are the state kept here: the device holds one
 * reference to each bound shader and tells the core only whether each kind is bound.
 */
#include "engine/platform/host/d3d/Direct3D9.h"

#include "engine/platform/host/d3d/D3DFace.h"

#include <memory>
#include <vector>

namespace tov {
namespace host {
namespace d3d {

namespace {

// One template serves both shader kinds, since they differ only in the interface they implement.
// The tokens are stored and not interpreted.
template <class Interface> class CShader9 final : public CCountedObject<Interface> {
public:
    // Copies count 32-bit words, so a count of 3 reads 12 bytes and the caller may free its array
    // afterwards. code must point to at least count words; createShader rejects a null code and a
    // zero count before coming here.
    CShader9(const uint32_t* code, uint32_t count) : m_code(code, code + count) {}

private:
    std::vector<uint32_t> m_code;
};

using CVertexShader9 = CShader9<IDirect3DVertexShader9>;
using CPixelShader9 = CShader9<IDirect3DPixelShader9>;

class CDevice9 final : public CFaceDevice<IDirect3DDevice9, IDirect3DSurface9, IDirect3DTexture9> {
public:
    using CFaceDevice::CFaceDevice;

    // Only swap chain 0 exists on this device; any other number is refused before the core is
    // asked.
    TResult getDisplayMode(uint32_t swapChain, SDisplayMode* mode) override {
        return swapChain != 0 ? D3DERR_INVALIDCALL : m_core.getDisplayMode(mode);
    }
    TResult reset(SPresentParameters* params) override {
        // The null check must come first, because resetCore is given the dereferenced structure.
        if (!params) {
            return D3DERR_INVALIDCALL;
        }
        return resetCore(*params);
    }
    TResult getBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type,
                          IDirect3DSurface9** surface) override {
        // Logged before the swap chain is checked, so a refused call, say with swapChain 1, still
        // appears in the log.
        m_core.getCallLog().record("GetBackBuffer", {swapChain, index, type});
        return swapChain != 0 ? D3DERR_INVALIDCALL : getBackBufferSurface(index, surface);
    }
    TResult getRasterStatus(uint32_t swapChain, SRasterStatus* status) override {
        return swapChain != 0 ? D3DERR_INVALIDCALL : m_core.getRasterStatus(status);
    }
    TResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, IDirect3DTexture9** texture, void* sharedHandle) override {
        // Resources shared through a handle are not supported: any non-null sharedHandle is
        // refused before a texture is created, and *texture is left untouched.
        if (sharedHandle) {
            return D3DERR_INVALIDCALL;
        }
        return createTextureFace(width, height, levels, usage, format, pool, texture);
    }
    TResult createOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                        IDirect3DSurface9** surface, void* sharedHandle) override {
        if (sharedHandle) {
            return D3DERR_INVALIDCALL;
        }
        return createSurfaceFace(width, height, format, pool, surface, "CreateOffscreenPlainSurface");
    }
    TResult getRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override {
        // The core works on its own surface objects, so both interface pointers go through
        // Surface::coreOf first.
        return m_core.getRenderTargetData(Surface::coreOf(renderTarget), Surface::coreOf(dest));
    }
    TResult getFrontBufferData(uint32_t swapChain, IDirect3DSurface9* dest) override {
        return swapChain != 0 ? D3DERR_INVALIDCALL : m_core.getFrontBufferData(Surface::coreOf(dest));
    }
    TResult setRenderTarget(uint32_t index, IDirect3DSurface9* surface) override {
        if (index != 0) {
            // Logged and refused by the core.
            return m_core.setRenderTarget(index, Surface::coreOf(surface));
        }
        return setRenderTargetSurface(surface);
    }
    TResult getRenderTarget(uint32_t index, IDirect3DSurface9** surface) override {
        m_core.getCallLog().record("GetRenderTarget", {index});
        // Target 0 is the only one that can be read back; for other indices the call is logged and
        // *surface is not written.
        if (index != 0) {
            return D3DERR_INVALIDCALL;
        }
        return getRenderTargetSurface(surface);
    }
    TResult setDepthStencilSurface(IDirect3DSurface9* surface) override {
        return setDepthStencilFace(surface);
    }
    TResult getTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) override {
        // The sampling states are sampler states on this face.
        return isStageSamplerState(state) ? D3DERR_INVALIDCALL
                                          : m_core.getTextureStageState(stage, state, value);
    }
    TResult setTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override {
        // A refused sampling state does not reach the core through this call; such states are set
        // with setSamplerState.
        return isStageSamplerState(state) ? D3DERR_INVALIDCALL
                                          : m_core.setTextureStageState(stage, state, value);
    }
    TResult getSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) override {
        return m_core.getSamplerState(sampler, state, value);
    }
    TResult setSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override {
        return m_core.setSamplerState(sampler, state, value);
    }
    TResult setScissorRect(const SRect* rect) override { return m_core.setScissorRect(rect); }
    TResult getScissorRect(SRect* rect) override { return m_core.getScissorRect(rect); }
    TResult setFvf(uint32_t fvf) override { return m_core.setFvf(fvf); }
    TResult getFvf(uint32_t* fvf) override {
        // The core returns the format by value and has no failure to report, so a null pointer has
        // to be caught here.
        if (!fvf) {
            return D3DERR_INVALIDCALL;
        }
        *fvf = m_core.getFvf();
        return D3D_OK;
    }
    TResult createVertexShader(const uint32_t* code, uint32_t count,
                               IDirect3DVertexShader9** shader) override {
        return createShader<CVertexShader9>("CreateVertexShader", code, count, shader);
    }
    TResult setVertexShader(IDirect3DVertexShader9* shader) override {
        // The log gets 1 or 0 rather than the pointer, so its content does not depend on where
        // objects lie in memory.
        m_core.getCallLog().record("SetVertexShader", {shader ? 1u : 0u});
        holdShader(m_vertexShader, shader);
        // Must follow holdShader, since both flags are read from the members. The core takes the
        // two flags together, so the unchanged pixel shader is reported again.
        m_core.setShadersActive(m_vertexShader != nullptr, m_pixelShader != nullptr);
        return D3D_OK;
    }
    TResult getVertexShader(IDirect3DVertexShader9** shader) override {
        if (!shader) {
            return D3DERR_INVALIDCALL;
        }
        // The caller receives its own reference and must release it. With no shader bound, *shader
        // becomes null and the call still succeeds.
        if (m_vertexShader) {
            m_vertexShader->addRef();
        }
        *shader = m_vertexShader;
        return D3D_OK;
    }
    TResult setVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) override {
        m_core.getCallLog().record("SetVertexShaderConstantF", {first, count});
        // The values are neither read nor kept; only the range is logged, and data is tested for
        // null alone.
        return data ? D3D_OK : D3DERR_INVALIDCALL;
    }
    TResult createPixelShader(const uint32_t* code, uint32_t count, IDirect3DPixelShader9** shader) override {
        return createShader<CPixelShader9>("CreatePixelShader", code, count, shader);
    }
    TResult setPixelShader(IDirect3DPixelShader9* shader) override {
        m_core.getCallLog().record("SetPixelShader", {shader ? 1u : 0u});
        holdShader(m_pixelShader, shader);
        m_core.setShadersActive(m_vertexShader != nullptr, m_pixelShader != nullptr);
        return D3D_OK;
    }
    TResult setPixelShaderConstantF(uint32_t first, const float* data, uint32_t count) override {
        m_core.getCallLog().record("SetPixelShaderConstantF", {first, count});
        return data ? D3D_OK : D3DERR_INVALIDCALL;
    }

protected:
    void dropShaders() override {
        // The cast gives holdShader a typed null, as T cannot be deduced from a bare nullptr. Both
        // slots end up null, so a repeated call releases nothing twice.
        holdShader(m_vertexShader, static_cast<IDirect3DVertexShader9*>(nullptr));
        holdShader(m_pixelShader, static_cast<IDirect3DPixelShader9*>(nullptr));
    }

private:
    // A shader object of kind TShader keeping a copy of the code; function names the call in
    // the log and the fault script.
    template <class TShader, class TInterface>
    TResult createShader(const char* function, const uint32_t* code, uint32_t count, TInterface** shader) {
        // Recorded before the arguments are checked, so an invalid call is logged too, and a
        // scripted fault takes precedence over D3DERR_INVALIDCALL. On either failure *shader stays
        // unwritten.
        const TResult fault = recordCall(function, {count});
        if (failed(fault)) {
            return fault;
        }
        if (!code || !shader || count == 0) {
            return D3DERR_INVALIDCALL;
        }
        *shader = new TShader(code, count);
        return D3D_OK;
    }

    // Replaces the shader in slot and moves the device's reference with it; a null shader just
    // empties the slot. The new reference is taken before the old one is dropped: rebinding a
    // shader whose only reference is the slot's goes 1, 2, 1, whereas the reverse order would
    // reach 0 and destroy it while still in use.
    template <class T> void holdShader(T*& slot, T* shader) {
        if (shader) {
            shader->addRef();
        }
        T* old = slot;
        slot = shader;
        if (old) {
            old->release();
        }
    }

    // Each slot owns one reference while non-null, so it must be changed only through holdShader.
    IDirect3DVertexShader9* m_vertexShader = nullptr;
    IDirect3DPixelShader9* m_pixelShader = nullptr;
};

class CDirect3D9 final : public CFaceDirect3D<IDirect3D9> {
public:
    using CFaceDirect3D::CFaceDirect3D;

    TResult checkDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                       bool windowed, uint32_t multiSampleType,
                                       uint32_t* qualityLevels) override {
        (void)windowed;
        // The answer is the same for windowed and fullscreen use, as windowed is not passed on.
        return checkMultiSample(adapter, deviceType, surfaceFormat, multiSampleType, qualityLevels);
    }
    TResult createDevice(uint32_t adapter, uint32_t deviceType, HostWindowHandle focusWindow,
                         uint32_t behaviorFlags, SPresentParameters* params,
                         IDirect3DDevice9** device) override {
        return createDeviceFace<CDevice9>(adapter, deviceType, focusWindow, behaviorFlags, params, device);
    }
};

} // namespace

IDirect3D9* createDirect3D9(const SAdapterProfile& profile, IPresenter* presenter) {
    return new CDirect3D9(profile, presenter);
}

IDirect3D9* direct3DCreate9(uint32_t sdkVersion) {
    // A wrong version returns null without consulting the process's setup.
    return sdkVersion == D3D_SDK_VERSION_9 ? createOverHostSetup(&createDirect3D9) : nullptr;
}

} // namespace d3d
} // namespace host
} // namespace tov
