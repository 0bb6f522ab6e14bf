#include "engine/platform/host/d3d/Direct3D9.h"

#include "engine/platform/host/d3d/D3DDeviceCore.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tov {
namespace host {
namespace d3d {

namespace {

class CDevice9;

// The surface face. A texture level shares its texture's count; the back buffer and automatic
// depth buffer belong to the device, which never counts its own hold on them, so their count is
// what callers hold.
class CSurface9 final : public IDirect3DSurface9 {
public:
    enum EKind { KIND_OWNED, KIND_LEVEL, KIND_IMPLICIT };

    CSurface9(CDevice9* device, CSurfaceCore* core, EKind kind, IUnknownObject* container);
    CSurface9(CDevice9* device, std::unique_ptr<CSurfaceCore> owned);

    uint32_t addRef() override;
    uint32_t release() override;
    TResult getDesc(SSurfaceDesc* desc) override;
    TResult lockRect(SLockedRect* locked, const SRect* rect, uint32_t flags) override;
    TResult unlockRect() override;

    CSurfaceCore* getCore() const { return m_core; }
    void setCore(CSurfaceCore* core) { m_core = core; }
    EKind getKind() const { return m_kind; }
    uint32_t getCount() const { return m_count; }
    // Deletes an implicit surface; the device calls it when it goes.
    void destroyImplicit() { delete this; }

protected:
    ~CSurface9() override;

private:
    CDevice9* m_device;
    CSurfaceCore* m_core;
    EKind m_kind;
    IUnknownObject* m_container;
    std::unique_ptr<CSurfaceCore> m_owned;
    uint32_t m_count;
};

class CTexture9 final : public IDirect3DTexture9 {
public:
    CTexture9(CDevice9* device, std::unique_ptr<CTextureCore> core);

    uint32_t addRef() override { return ++m_count; }
    uint32_t release() override;
    uint32_t getLevelCount() override { return m_core->getLevelCount(); }
    TResult getLevelDesc(uint32_t level, SSurfaceDesc* desc) override;
    TResult getSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) override;
    TResult lockRect(uint32_t level, SLockedRect* locked, const SRect* rect, uint32_t flags) override;
    TResult unlockRect(uint32_t level) override;

    CTextureCore* getCore() const { return m_core.get(); }

protected:
    ~CTexture9() override;

private:
    CDevice9* m_device;
    std::unique_ptr<CTextureCore> m_core;
    std::vector<CSurface9*> m_levels;
    uint32_t m_count = 1;
};

template <class Interface> class CShader9 final : public CCountedObject<Interface> {
public:
    CShader9(const uint32_t* code, uint32_t count) : m_code(code, code + count) {}

private:
    std::vector<uint32_t> m_code;
};

using CVertexShader9 = CShader9<IDirect3DVertexShader9>;
using CPixelShader9 = CShader9<IDirect3DPixelShader9>;

class CDirect3D9 final : public CCountedObject<IDirect3D9> {
public:
    CDirect3D9(const SAdapterProfile& profile, IPresenter* presenter)
        : m_profile(profile), m_presenter(presenter) {
        IReferenceCounted::addRefIfNotNull(m_presenter);
    }

    uint32_t getAdapterCount() override { return 1; }
    TResult getAdapterIdentifier(uint32_t adapter, uint32_t flags, SAdapterIdentifier* identifier) override;
    TResult getAdapterDisplayMode(uint32_t adapter, SDisplayMode* mode) override;
    TResult checkDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                              uint32_t resourceType, uint32_t checkFormat) override;
    TResult checkDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                       bool windowed, uint32_t multiSampleType,
                                       uint32_t* qualityLevels) override;
    TResult checkDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                   uint32_t renderTargetFormat, uint32_t depthStencilFormat) override;
    TResult getDeviceCaps(uint32_t adapter, uint32_t deviceType, SCaps* caps) override;
    TResult createDevice(uint32_t adapter, uint32_t deviceType, HostWindowHandle focusWindow,
                         uint32_t behaviorFlags, SPresentParameters* params,
                         IDirect3DDevice9** device) override;

protected:
    ~CDirect3D9() override { releaseAndClear(m_presenter); }

private:
    bool isAdapter(uint32_t adapter, uint32_t deviceType) const {
        return adapter == D3DADAPTER_DEFAULT && deviceType == D3DDEVTYPE_HAL;
    }

    SAdapterProfile m_profile;
    IPresenter* m_presenter;
};

class CDevice9 final : public IDirect3DDevice9 {
public:
    CDevice9(CDirect3D9* parent, const SAdapterProfile& profile, IPresenter* presenter,
             HostWindowHandle focus, uint32_t flags)
        : m_parent(parent), m_core(profile, presenter, focus, flags) {
        m_parent->addRef();
    }

    // Makes the buffers; false leaves the device to be destroyed by the caller.
    TResult initialize(SPresentParameters& params) {
        const TResult result = m_core.initialize(params);
        if (succeeded(result)) {
            makeImplicitSurfaces();
        }
        return result;
    }
    void destroy() {
        m_count = 0;
        dropHolds();
        destroyIfUnused();
    }
    // Resources made by the device keep it alive (not through the count).
    void addResource() { ++m_resources; }
    void removeResource() {
        --m_resources;
        destroyIfUnused();
    }
    CDeviceCore& core() { return m_core; }

    uint32_t addRef() override { return ++m_count; }
    uint32_t release() override {
        const uint32_t count = --m_count;
        if (count == 0) {
            dropHolds();
            destroyIfUnused();
        }
        return count;
    }

    TResult testCooperativeLevel() override { return m_core.testCooperativeLevel(); }
    TResult getDeviceCaps(SCaps* caps) override {
        if (!caps) {
            return D3DERR_INVALIDCALL;
        }
        *caps = m_core.getProfile().caps;
        return D3D_OK;
    }
    TResult getDisplayMode(uint32_t swapChain, SDisplayMode* mode) override {
        return swapChain != 0 ? D3DERR_INVALIDCALL : m_core.getDisplayMode(mode);
    }
    TResult reset(SPresentParameters* params) override {
        if (!params) {
            return D3DERR_INVALIDCALL;
        }
        // A reset puts every state back: the device lets go of what it had bound.
        dropBindings();
        const bool held =
            (m_backBuffer && m_backBuffer->getCount() > 0) || (m_autoDepth && m_autoDepth->getCount() > 0);
        const TResult result = m_core.reset(*params, held);
        if (succeeded(result)) {
            m_backBuffer->setCore(m_core.getBackBuffer());
            if (m_core.getAutoDepthStencil()) {
                if (!m_autoDepth) {
                    m_autoDepth =
                        new CSurface9(this, m_core.getAutoDepthStencil(), CSurface9::KIND_IMPLICIT, nullptr);
                }
                m_autoDepth->setCore(m_core.getAutoDepthStencil());
            }
            m_depthStencil = m_core.getAutoDepthStencil() ? m_autoDepth : nullptr;
        }
        return result;
    }
    TResult present(const SRect* source, const SRect* dest, HostWindowHandle window,
                    const void* dirty) override {
        (void)dirty;
        return m_core.present(source, dest, window);
    }
    TResult getBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type,
                          IDirect3DSurface9** surface) override {
        m_core.getCallLog().record("GetBackBuffer", {swapChain, index, type});
        const TResult fault = m_core.getFaults().take("GetBackBuffer");
        if (failed(fault)) {
            return fault;
        }
        if (!surface || swapChain != 0 || index != 0) {
            return D3DERR_INVALIDCALL;
        }
        m_backBuffer->addRef();
        *surface = m_backBuffer;
        return D3D_OK;
    }
    TResult getRasterStatus(uint32_t swapChain, SRasterStatus* status) override {
        return swapChain != 0 ? D3DERR_INVALIDCALL : m_core.getRasterStatus(status);
    }
    TResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, IDirect3DTexture9** texture, void* sharedHandle) override {
        if (!texture || sharedHandle) {
            return D3DERR_INVALIDCALL;
        }
        std::unique_ptr<CTextureCore> core;
        const TResult result = m_core.createTexture(width, height, levels, usage, format, pool, core);
        if (failed(result)) {
            *texture = nullptr;
            return result;
        }
        *texture = new CTexture9(this, std::move(core));
        return D3D_OK;
    }
    TResult createOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                        IDirect3DSurface9** surface, void* sharedHandle) override {
        if (!surface || sharedHandle) {
            return D3DERR_INVALIDCALL;
        }
        std::unique_ptr<CSurfaceCore> core;
        const TResult result = m_core.createOffscreenPlainSurface(width, height, format, pool, core);
        if (failed(result)) {
            *surface = nullptr;
            return result;
        }
        *surface = new CSurface9(this, std::move(core));
        return D3D_OK;
    }
    TResult getRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override {
        return m_core.getRenderTargetData(coreOf(renderTarget), coreOf(dest));
    }
    TResult getFrontBufferData(uint32_t swapChain, IDirect3DSurface9* dest) override {
        return swapChain != 0 ? D3DERR_INVALIDCALL : m_core.getFrontBufferData(coreOf(dest));
    }
    TResult setRenderTarget(uint32_t index, IDirect3DSurface9* surface) override {
        CSurface9* face = static_cast<CSurface9*>(surface);
        const TResult result = m_core.setRenderTarget(index, face ? face->getCore() : nullptr);
        if (succeeded(result)) {
            hold(m_renderTarget, face);
        }
        return result;
    }
    TResult getRenderTarget(uint32_t index, IDirect3DSurface9** surface) override {
        m_core.getCallLog().record("GetRenderTarget", {index});
        const TResult fault = m_core.getFaults().take("GetRenderTarget");
        if (failed(fault)) {
            return fault;
        }
        if (!surface || index != 0) {
            return D3DERR_INVALIDCALL;
        }
        m_renderTarget->addRef();
        *surface = m_renderTarget;
        return D3D_OK;
    }
    TResult setDepthStencilSurface(IDirect3DSurface9* surface) override {
        CSurface9* face = static_cast<CSurface9*>(surface);
        const TResult result = m_core.setDepthStencilSurface(face ? face->getCore() : nullptr);
        if (succeeded(result)) {
            hold(m_depthStencil, face);
        }
        return result;
    }
    TResult getDepthStencilSurface(IDirect3DSurface9** surface) override {
        if (!surface) {
            return D3DERR_INVALIDCALL;
        }
        if (!m_depthStencil) {
            *surface = nullptr;
            return D3DERR_NOTAVAILABLE;
        }
        m_depthStencil->addRef();
        *surface = m_depthStencil;
        return D3D_OK;
    }
    TResult beginScene() override { return m_core.beginScene(); }
    TResult endScene() override { return m_core.endScene(); }
    TResult clear(uint32_t count, const SRect* rects, uint32_t flags, uint32_t color, float z,
                  uint32_t stencil) override {
        return m_core.clear(count, rects, flags, color, z, stencil);
    }
    TResult setTransform(uint32_t state, const SMatrix* matrix) override {
        return m_core.setTransform(state, matrix);
    }
    TResult getTransform(uint32_t state, SMatrix* matrix) override {
        return m_core.getTransform(state, matrix);
    }
    TResult setViewport(const SViewport* viewport) override { return m_core.setViewport(viewport); }
    TResult getViewport(SViewport* viewport) override { return m_core.getViewport(viewport); }
    TResult setMaterial(const SMaterial* material) override { return m_core.setMaterial(material); }
    TResult setLight(uint32_t index, const SLight* light) override { return m_core.setLight(index, light); }
    TResult lightEnable(uint32_t index, bool enable) override { return m_core.lightEnable(index, enable); }
    TResult setClipPlane(uint32_t index, const float* plane) override {
        return m_core.setClipPlane(index, plane);
    }
    TResult getClipPlane(uint32_t index, float* plane) override { return m_core.getClipPlane(index, plane); }
    TResult setRenderState(uint32_t state, uint32_t value) override {
        return m_core.setRenderState(state, value);
    }
    TResult getRenderState(uint32_t state, uint32_t* value) override {
        return m_core.getRenderState(state, value);
    }
    TResult setTexture(uint32_t stage, IDirect3DTexture9* texture) override {
        CTexture9* face = static_cast<CTexture9*>(texture);
        const TResult result = m_core.setTexture(stage, face ? face->getCore() : nullptr);
        if (succeeded(result)) {
            if (face) {
                face->addRef();
            }
            if (m_textures[stage]) {
                m_textures[stage]->release();
            }
            m_textures[stage] = face;
        }
        return result;
    }
    TResult getTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) override {
        return m_core.getTextureStageState(stage, state, value);
    }
    TResult setTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override {
        return m_core.setTextureStageState(stage, state, value);
    }
    TResult getSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) override {
        return m_core.getSamplerState(sampler, state, value);
    }
    TResult setSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override {
        return m_core.setSamplerState(sampler, state, value);
    }
    TResult setScissorRect(const SRect* rect) override { return m_core.setScissorRect(rect); }
    TResult getScissorRect(SRect* rect) override { return m_core.getScissorRect(rect); }
    TResult drawPrimitiveUp(uint32_t type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override {
        return m_core.drawPrimitiveUp(type, primitiveCount, vertices, stride);
    }
    TResult drawIndexedPrimitiveUp(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                   uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                   const void* vertices, uint32_t stride) override {
        return m_core.drawIndexedPrimitiveUp(type, minIndex, vertexCount, primitiveCount, indices,
                                             indexFormat, vertices, stride);
    }
    TResult setFvf(uint32_t fvf) override { return m_core.setFvf(fvf); }
    TResult getFvf(uint32_t* fvf) override {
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
        m_core.getCallLog().record("SetVertexShader", {shader ? 1u : 0u});
        holdShader(m_vertexShader, shader);
        m_core.setShadersActive(m_vertexShader != nullptr, m_pixelShader != nullptr);
        return D3D_OK;
    }
    TResult getVertexShader(IDirect3DVertexShader9** shader) override {
        if (!shader) {
            return D3DERR_INVALIDCALL;
        }
        if (m_vertexShader) {
            m_vertexShader->addRef();
        }
        *shader = m_vertexShader;
        return D3D_OK;
    }
    TResult setVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) override {
        m_core.getCallLog().record("SetVertexShaderConstantF", {first, count});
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
    CDeviceCore* getHostCore() override { return &m_core; }

protected:
    ~CDevice9() override {
        if (m_backBuffer) {
            m_backBuffer->destroyImplicit();
        }
        if (m_autoDepth) {
            m_autoDepth->destroyImplicit();
        }
        m_parent->release();
    }

private:
    static CSurfaceCore* coreOf(IDirect3DSurface9* surface) {
        return surface ? static_cast<CSurface9*>(surface)->getCore() : nullptr;
    }

    void makeImplicitSurfaces() {
        m_backBuffer = new CSurface9(this, m_core.getBackBuffer(), CSurface9::KIND_IMPLICIT, nullptr);
        if (m_core.getAutoDepthStencil()) {
            m_autoDepth =
                new CSurface9(this, m_core.getAutoDepthStencil(), CSurface9::KIND_IMPLICIT, nullptr);
        }
        m_renderTarget = m_backBuffer;
        m_depthStencil = m_autoDepth;
    }

    // The device's own holds: none on its implicit surfaces, one on anything else it binds.
    void hold(CSurface9*& slot, CSurface9* surface) {
        if (surface && surface->getKind() != CSurface9::KIND_IMPLICIT) {
            surface->addRef();
        }
        CSurface9* old = slot;
        slot = surface;
        if (old && old->getKind() != CSurface9::KIND_IMPLICIT) {
            old->release();
        }
    }

    // A shader object of kind TShader keeping a copy of the code; function names the call in
    // the log and the fault script.
    template <class TShader, class TInterface>
    TResult createShader(const char* function, const uint32_t* code, uint32_t count, TInterface** shader) {
        m_core.getCallLog().record(function, {count});
        const TResult fault = m_core.getFaults().take(function);
        if (failed(fault)) {
            return fault;
        }
        if (!code || !shader || count == 0) {
            return D3DERR_INVALIDCALL;
        }
        *shader = new TShader(code, count);
        return D3D_OK;
    }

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

    void dropBindings() {
        m_core.unbindAll();
        for (CTexture9*& slot : m_textures) {
            if (slot) {
                CTexture9* texture = slot;
                slot = nullptr;
                texture->release();
            }
        }
        hold(m_renderTarget, m_backBuffer);
        hold(m_depthStencil, m_autoDepth);
        holdShader(m_vertexShader, static_cast<IDirect3DVertexShader9*>(nullptr));
        holdShader(m_pixelShader, static_cast<IDirect3DPixelShader9*>(nullptr));
    }

    void dropHolds() {
        // Keeps the device alive while its holds are let go (they may end resources).
        ++m_resources;
        dropBindings();
        --m_resources;
    }

    void destroyIfUnused() {
        if (m_count == 0 && m_resources == 0) {
            delete this;
        }
    }

    CDirect3D9* m_parent;
    CDeviceCore m_core;
    uint32_t m_count = 1;
    uint32_t m_resources = 0;
    CSurface9* m_backBuffer = nullptr;
    CSurface9* m_autoDepth = nullptr;
    CSurface9* m_renderTarget = nullptr;
    CSurface9* m_depthStencil = nullptr;
    CTexture9* m_textures[8] = {};
    IDirect3DVertexShader9* m_vertexShader = nullptr;
    IDirect3DPixelShader9* m_pixelShader = nullptr;
};

CSurface9::CSurface9(CDevice9* device, CSurfaceCore* core, EKind kind, IUnknownObject* container)
    : m_device(device), m_core(core), m_kind(kind), m_container(container),
      m_count(kind == KIND_IMPLICIT ? 0 : 1) {}

CSurface9::CSurface9(CDevice9* device, std::unique_ptr<CSurfaceCore> owned)
    : m_device(device), m_core(owned.get()), m_kind(KIND_OWNED), m_container(nullptr),
      m_owned(std::move(owned)), m_count(1) {
    m_device->addResource();
}

CSurface9::~CSurface9() {
    if (m_kind == KIND_OWNED) {
        m_owned.reset();
        m_device->removeResource();
    }
}

uint32_t CSurface9::addRef() {
    if (m_kind == KIND_LEVEL) {
        return m_container->addRef();
    }
    return ++m_count;
}

uint32_t CSurface9::release() {
    if (m_kind == KIND_LEVEL) {
        return m_container->release();
    }
    if (m_count == 0) {
        return 0;
    }
    const uint32_t count = --m_count;
    if (count == 0 && m_kind == KIND_OWNED) {
        delete this;
    }
    return count;
}

TResult CSurface9::getDesc(SSurfaceDesc* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_core->getDesc();
    return D3D_OK;
}

TResult CSurface9::lockRect(SLockedRect* locked, const SRect* rect, uint32_t flags) {
    m_device->core().getCallLog().record("LockRect", {flags});
    const TResult fault = m_device->core().getFaults().take("LockRect");
    if (failed(fault)) {
        return fault;
    }
    return m_core->lock(locked, rect, flags);
}

TResult CSurface9::unlockRect() {
    m_device->core().getCallLog().record("UnlockRect");
    const TResult fault = m_device->core().getFaults().take("UnlockRect");
    if (failed(fault)) {
        return fault;
    }
    return m_core->unlock();
}

CTexture9::CTexture9(CDevice9* device, std::unique_ptr<CTextureCore> core)
    : m_device(device), m_core(std::move(core)) {
    m_device->addResource();
    for (uint32_t i = 0; i < m_core->getLevelCount(); ++i) {
        m_levels.push_back(new CSurface9(device, m_core->getLevel(i), CSurface9::KIND_LEVEL, this));
    }
}

CTexture9::~CTexture9() {
    for (CSurface9* level : m_levels) {
        level->destroyImplicit();
    }
    m_core.reset();
    m_device->removeResource();
}

uint32_t CTexture9::release() {
    const uint32_t count = --m_count;
    if (count == 0) {
        delete this;
    }
    return count;
}

TResult CTexture9::getLevelDesc(uint32_t level, SSurfaceDesc* desc) {
    CSurfaceCore* surface = m_core->getLevel(level);
    if (!surface || !desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = surface->getDesc();
    desc->type = D3DRTYPE_TEXTURE;
    return D3D_OK;
}

TResult CTexture9::getSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) {
    m_device->core().getCallLog().record("GetSurfaceLevel", {level});
    const TResult fault = m_device->core().getFaults().take("GetSurfaceLevel");
    if (failed(fault)) {
        return fault;
    }
    if (!surface || level >= m_levels.size()) {
        return D3DERR_INVALIDCALL;
    }
    addRef();
    *surface = m_levels[level];
    return D3D_OK;
}

TResult CTexture9::lockRect(uint32_t level, SLockedRect* locked, const SRect* rect, uint32_t flags) {
    if (level >= m_levels.size()) {
        return D3DERR_INVALIDCALL;
    }
    return m_levels[level]->lockRect(locked, rect, flags);
}

TResult CTexture9::unlockRect(uint32_t level) {
    if (level >= m_levels.size()) {
        return D3DERR_INVALIDCALL;
    }
    return m_levels[level]->unlockRect();
}

TResult CDirect3D9::getAdapterIdentifier(uint32_t adapter, uint32_t flags, SAdapterIdentifier* identifier) {
    (void)flags;
    if (adapter != D3DADAPTER_DEFAULT || !identifier || m_profile.identifierFails) {
        return D3DERR_INVALIDCALL;
    }
    *identifier = m_profile.identifier;
    return D3D_OK;
}

TResult CDirect3D9::getAdapterDisplayMode(uint32_t adapter, SDisplayMode* mode) {
    if (adapter != D3DADAPTER_DEFAULT || !mode || m_profile.displayModeFails) {
        return D3DERR_INVALIDCALL;
    }
    *mode = m_profile.displayMode;
    return D3D_OK;
}

TResult CDirect3D9::checkDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                      uint32_t usage, uint32_t resourceType, uint32_t checkFormat) {
    if (!isAdapter(adapter, deviceType)) {
        return D3DERR_INVALIDCALL;
    }
    if (!containsFormat(m_profile.backBufferFormats, adapterFormat) &&
        adapterFormat != m_profile.displayMode.format) {
        return D3DERR_NOTAVAILABLE;
    }
    bool supported;
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        supported = containsFormat(m_profile.depthFormats, checkFormat);
    } else if (usage & D3DUSAGE_RENDERTARGET) {
        supported = containsFormat(m_profile.renderTargetFormats, checkFormat);
    } else if (resourceType == D3DRTYPE_TEXTURE) {
        supported = containsFormat(m_profile.textureFormats, checkFormat);
    } else {
        supported = containsFormat(m_profile.textureFormats, checkFormat) ||
                    containsFormat(m_profile.backBufferFormats, checkFormat) ||
                    containsFormat(m_profile.extraSurfaceFormats, checkFormat);
    }
    return supported ? D3D_OK : D3DERR_NOTAVAILABLE;
}

TResult CDirect3D9::checkDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                               bool windowed, uint32_t multiSampleType,
                                               uint32_t* qualityLevels) {
    (void)windowed;
    if (!isAdapter(adapter, deviceType)) {
        return D3DERR_INVALIDCALL;
    }
    const bool known = containsFormat(m_profile.backBufferFormats, surfaceFormat) ||
                       containsFormat(m_profile.depthFormats, surfaceFormat);
    const bool supported =
        known && (multiSampleType == D3DMULTISAMPLE_NONE || multiSampleType <= m_profile.maxMultiSample);
    if (qualityLevels) {
        *qualityLevels =
            supported ? (multiSampleType == D3DMULTISAMPLE_NONE ? 1 : m_profile.multiSampleQualityLevels) : 0;
    }
    return supported ? D3D_OK : D3DERR_NOTAVAILABLE;
}

TResult CDirect3D9::checkDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                           uint32_t renderTargetFormat, uint32_t depthStencilFormat) {
    (void)adapterFormat;
    (void)renderTargetFormat;
    if (!isAdapter(adapter, deviceType)) {
        return D3DERR_INVALIDCALL;
    }
    const bool match = containsFormat(m_profile.depthFormats, depthStencilFormat) &&
                       !containsFormat(m_profile.unmatchedDepthFormats, depthStencilFormat);
    return match ? D3D_OK : D3DERR_NOTAVAILABLE;
}

TResult CDirect3D9::getDeviceCaps(uint32_t adapter, uint32_t deviceType, SCaps* caps) {
    if (!isAdapter(adapter, deviceType) || !caps) {
        return D3DERR_INVALIDCALL;
    }
    *caps = m_profile.caps;
    return D3D_OK;
}

TResult CDirect3D9::createDevice(uint32_t adapter, uint32_t deviceType, HostWindowHandle focusWindow,
                                 uint32_t behaviorFlags, SPresentParameters* params,
                                 IDirect3DDevice9** device) {
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    *device = nullptr;
    if (!isAdapter(adapter, deviceType) || !params) {
        return D3DERR_INVALIDCALL;
    }
    const uint32_t processing =
        behaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING |
                         D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    if (processing == 0 || (processing & (processing - 1)) != 0) {
        return D3DERR_INVALIDCALL;
    }
    if (processing & m_profile.refusedBehaviorFlags) {
        return D3DERR_NOTAVAILABLE;
    }
    CDevice9* created = new CDevice9(this, m_profile, m_presenter, focusWindow, behaviorFlags);
    const TResult result = created->initialize(*params);
    if (failed(result)) {
        created->destroy();
        return result;
    }
    *device = created;
    return D3D_OK;
}

std::mutex& setupMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

struct SHostSetup {
    SAdapterProfile profile = getDefaultAdapterProfile();
    IPresenter* presenter = nullptr;
};

SHostSetup& hostSetup() {
    // Never destroyed: the entry point may be called while the process exits.
    static SHostSetup* const setup = new SHostSetup;
    return *setup;
}

} // namespace

IDirect3D9* createDirect3D9(const SAdapterProfile& profile, IPresenter* presenter) {
    return new CDirect3D9(profile, presenter);
}

void setHostDirect3DSetup(const SAdapterProfile& profile, IPresenter* presenter) {
    std::lock_guard<std::mutex> lock(setupMutex());
    SHostSetup& setup = hostSetup();
    setup.profile = profile;
    IReferenceCounted::addRefIfNotNull(presenter);
    releaseAndClear(setup.presenter);
    setup.presenter = presenter;
}

IDirect3D9* direct3DCreate9(uint32_t sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION_9) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(setupMutex());
    return createDirect3D9(hostSetup().profile, hostSetup().presenter);
}

} // namespace d3d
} // namespace host
} // namespace tov
