#pragma once

#include "engine/platform/host/d3d/D3DAdapterProfile.h"
#include "engine/platform/host/d3d/D3DDeviceCore.h"
#include "engine/platform/host/d3d/D3DPresenter.h"
#include "engine/platform/host/d3d/D3DTypes.h"
#include "engine/platform/host/d3d/D3DUnknown.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tov {
namespace host {
namespace d3d {

// The objects the Direct3D 8 and 9 faces share over the device core: surfaces, textures, the
// device's counting and holds and the adapter queries, each for the interfaces of one face.
// Internal to the faces.

// What surfaces and textures need of the device that made them.
class IFaceDevice {
public:
    // Resources made by the device keep it alive (not through its count).
    virtual void addResource() = 0;
    virtual void removeResource() = 0;
    virtual CDeviceCore& core() = 0;

    // Logs a call of function and answers the result scripted for it (D3D_OK when none).
    TResult recordCall(const char* function, std::initializer_list<uint32_t> arguments = {}) {
        core().getCallLog().record(function, arguments);
        return core().getFaults().take(function);
    }

protected:
    ~IFaceDevice() = default;
};

// The surface face. A texture level shares its texture's count; the back buffer and automatic
// depth buffer belong to the device, which never counts its own hold on them, so their count is
// what callers hold.
template <class TSurface> class CFaceSurface final : public TSurface {
public:
    enum EKind { KIND_OWNED, KIND_LEVEL, KIND_IMPLICIT };

    CFaceSurface(IFaceDevice* device, CSurfaceCore* core, EKind kind, IUnknownObject* container)
        : m_device(device), m_core(core), m_kind(kind), m_container(container),
          m_count(kind == KIND_IMPLICIT ? 0 : 1) {}
    CFaceSurface(IFaceDevice* device, std::unique_ptr<CSurfaceCore> owned)
        : m_device(device), m_core(owned.get()), m_kind(KIND_OWNED), m_container(nullptr),
          m_owned(std::move(owned)), m_count(1) {
        m_device->addResource();
    }

    uint32_t addRef() override {
        if (m_kind == KIND_LEVEL) {
            return m_container->addRef();
        }
        return ++m_count;
    }
    uint32_t release() override {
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
    TResult getDesc(SSurfaceDesc* desc) override {
        if (!desc) {
            return D3DERR_INVALIDCALL;
        }
        *desc = m_core->getDesc();
        return D3D_OK;
    }
    TResult lockRect(SLockedRect* locked, const SRect* rect, uint32_t flags) override {
        const TResult fault = m_device->recordCall("LockRect", {flags});
        if (failed(fault)) {
            return fault;
        }
        return m_core->lock(locked, rect, flags);
    }
    TResult unlockRect() override {
        const TResult fault = m_device->recordCall("UnlockRect");
        if (failed(fault)) {
            return fault;
        }
        return m_core->unlock();
    }

    CSurfaceCore* getCore() const { return m_core; }
    void setCore(CSurfaceCore* core) { m_core = core; }
    EKind getKind() const { return m_kind; }
    uint32_t getCount() const { return m_count; }
    // Deletes an implicit surface or a level; their owner calls it when it goes.
    void destroyImplicit() { delete this; }

    // The core of a surface of this face (null for null).
    static CSurfaceCore* coreOf(TSurface* surface) {
        return surface ? static_cast<CFaceSurface*>(surface)->getCore() : nullptr;
    }

protected:
    ~CFaceSurface() override {
        if (m_kind == KIND_OWNED) {
            m_owned.reset();
            m_device->removeResource();
        }
    }

private:
    IFaceDevice* m_device;
    CSurfaceCore* m_core;
    EKind m_kind;
    IUnknownObject* m_container;
    std::unique_ptr<CSurfaceCore> m_owned;
    uint32_t m_count;
};

// The texture face: its levels are surfaces that share its count.
template <class TTexture, class TSurface> class CFaceTexture final : public TTexture {
public:
    using Surface = CFaceSurface<TSurface>;

    CFaceTexture(IFaceDevice* device, std::unique_ptr<CTextureCore> core)
        : m_device(device), m_core(std::move(core)) {
        m_device->addResource();
        for (uint32_t i = 0; i < m_core->getLevelCount(); ++i) {
            m_levels.push_back(new Surface(device, m_core->getLevel(i), Surface::KIND_LEVEL, this));
        }
    }

    uint32_t addRef() override { return ++m_count; }
    uint32_t release() override {
        const uint32_t count = --m_count;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    uint32_t getLevelCount() override { return m_core->getLevelCount(); }
    TResult getLevelDesc(uint32_t level, SSurfaceDesc* desc) override {
        CSurfaceCore* surface = m_core->getLevel(level);
        if (!surface || !desc) {
            return D3DERR_INVALIDCALL;
        }
        *desc = surface->getDesc();
        desc->type = D3DRTYPE_TEXTURE;
        return D3D_OK;
    }
    TResult getSurfaceLevel(uint32_t level, TSurface** surface) override {
        const TResult fault = m_device->recordCall("GetSurfaceLevel", {level});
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
    TResult lockRect(uint32_t level, SLockedRect* locked, const SRect* rect, uint32_t flags) override {
        if (level >= m_levels.size()) {
            return D3DERR_INVALIDCALL;
        }
        return m_levels[level]->lockRect(locked, rect, flags);
    }
    TResult unlockRect(uint32_t level) override {
        if (level >= m_levels.size()) {
            return D3DERR_INVALIDCALL;
        }
        return m_levels[level]->unlockRect();
    }

    CTextureCore* getCore() const { return m_core.get(); }

protected:
    ~CFaceTexture() override {
        for (Surface* level : m_levels) {
            level->destroyImplicit();
        }
        m_core.reset();
        m_device->removeResource();
    }

private:
    IFaceDevice* m_device;
    std::unique_ptr<CTextureCore> m_core;
    std::vector<Surface*> m_levels;
    uint32_t m_count = 1;
};

// The device face's common part for the interfaces TDevice, TSurface and TTexture of one face:
// counting, the holds on bound textures and targets, the implicit surfaces, and the calls both
// faces make alike. A face derives from it and adds its own calls.
template <class TDevice, class TSurface, class TTexture>
class CFaceDevice : public TDevice, public IFaceDevice {
public:
    using Surface = CFaceSurface<TSurface>;
    using Texture = CFaceTexture<TTexture, TSurface>;

    // A device made by parent (one reference held).
    CFaceDevice(IUnknownObject* parent, const SAdapterProfile& profile, IPresenter* presenter,
                HostWindowHandle focus, uint32_t flags)
        : m_core(profile, presenter, focus, flags), m_parent(parent) {
        m_parent->addRef();
    }

    // Makes the buffers; a failure leaves the device to be destroyed by the caller.
    TResult initialize(SPresentParameters& params) {
        const TResult result = m_core.initialize(params);
        if (succeeded(result)) {
            m_backBuffer = new Surface(this, m_core.getBackBuffer(), Surface::KIND_IMPLICIT, nullptr);
            if (m_core.getAutoDepthStencil()) {
                m_autoDepth =
                    new Surface(this, m_core.getAutoDepthStencil(), Surface::KIND_IMPLICIT, nullptr);
            }
            m_renderTarget = m_backBuffer;
            m_depthStencil = m_autoDepth;
        }
        return result;
    }
    void destroy() {
        m_count = 0;
        dropHolds();
        destroyIfUnused();
    }

    void addResource() override { ++m_resources; }
    void removeResource() override {
        --m_resources;
        destroyIfUnused();
    }
    CDeviceCore& core() override { return m_core; }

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
    TResult present(const SRect* source, const SRect* dest, HostWindowHandle window,
                    const void* dirty) override {
        (void)dirty;
        return m_core.present(source, dest, window);
    }
    TResult getDepthStencilSurface(TSurface** surface) override {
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
    TResult setTexture(uint32_t stage, TTexture* texture) override {
        Texture* face = static_cast<Texture*>(texture);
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
    CDeviceCore* getHostCore() override { return &m_core; }

protected:
    ~CFaceDevice() override {
        if (m_backBuffer) {
            m_backBuffer->destroyImplicit();
        }
        if (m_autoDepth) {
            m_autoDepth->destroyImplicit();
        }
        m_parent->release();
    }

    // The face's shaders are let go with every other binding.
    virtual void dropShaders() = 0;

    // A reset with params: the device lets go of what it had bound, the core resets (refused
    // while the caller holds the back buffer or depth buffer) and the implicit surfaces follow it.
    TResult resetCore(SPresentParameters& params) {
        dropBindings();
        const bool held =
            (m_backBuffer && m_backBuffer->getCount() > 0) || (m_autoDepth && m_autoDepth->getCount() > 0);
        const TResult result = m_core.reset(params, held);
        if (succeeded(result)) {
            m_backBuffer->setCore(m_core.getBackBuffer());
            if (m_core.getAutoDepthStencil()) {
                if (!m_autoDepth) {
                    m_autoDepth =
                        new Surface(this, m_core.getAutoDepthStencil(), Surface::KIND_IMPLICIT, nullptr);
                }
                m_autoDepth->setCore(m_core.getAutoDepthStencil());
            }
            m_depthStencil = m_core.getAutoDepthStencil() ? m_autoDepth : nullptr;
        }
        return result;
    }
    // The back buffer (index 0 only) with one more reference for the caller.
    TResult getBackBufferSurface(uint32_t index, TSurface** surface) {
        const TResult fault = m_core.getFaults().take("GetBackBuffer");
        if (failed(fault)) {
            return fault;
        }
        if (!surface || index != 0) {
            return D3DERR_INVALIDCALL;
        }
        m_backBuffer->addRef();
        *surface = m_backBuffer;
        return D3D_OK;
    }
    // The colour target with one more reference for the caller; the call is logged by the face.
    TResult getRenderTargetSurface(TSurface** surface) {
        const TResult fault = m_core.getFaults().take("GetRenderTarget");
        if (failed(fault)) {
            return fault;
        }
        if (!surface) {
            return D3DERR_INVALIDCALL;
        }
        m_renderTarget->addRef();
        *surface = m_renderTarget;
        return D3D_OK;
    }
    TResult setRenderTargetSurface(TSurface* surface) {
        Surface* face = static_cast<Surface*>(surface);
        const TResult result = m_core.setRenderTarget(0, face ? face->getCore() : nullptr);
        if (succeeded(result)) {
            hold(m_renderTarget, face);
        }
        return result;
    }
    TResult setDepthStencilFace(TSurface* surface) {
        Surface* face = static_cast<Surface*>(surface);
        const TResult result = m_core.setDepthStencilSurface(face ? face->getCore() : nullptr);
        if (succeeded(result)) {
            hold(m_depthStencil, face);
        }
        return result;
    }
    TResult createTextureFace(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                              uint32_t format, uint32_t pool, TTexture** texture) {
        if (!texture) {
            return D3DERR_INVALIDCALL;
        }
        std::unique_ptr<CTextureCore> core;
        const TResult result = m_core.createTexture(width, height, levels, usage, format, pool, core);
        if (failed(result)) {
            *texture = nullptr;
            return result;
        }
        *texture = new Texture(this, std::move(core));
        return D3D_OK;
    }
    // A plain surface; function names the call in the log.
    TResult createSurfaceFace(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                              TSurface** surface, const char* function) {
        if (!surface) {
            return D3DERR_INVALIDCALL;
        }
        std::unique_ptr<CSurfaceCore> core;
        const TResult result =
            m_core.createOffscreenPlainSurface(width, height, format, pool, core, function);
        if (failed(result)) {
            *surface = nullptr;
            return result;
        }
        *surface = new Surface(this, std::move(core));
        return D3D_OK;
    }

    // The device's own holds: none on its implicit surfaces, one on anything else it binds.
    void hold(Surface*& slot, Surface* surface) {
        if (surface && surface->getKind() != Surface::KIND_IMPLICIT) {
            surface->addRef();
        }
        Surface* old = slot;
        slot = surface;
        if (old && old->getKind() != Surface::KIND_IMPLICIT) {
            old->release();
        }
    }

    CDeviceCore m_core;

private:
    void dropBindings() {
        m_core.unbindAll();
        for (Texture*& slot : m_textures) {
            if (slot) {
                Texture* texture = slot;
                slot = nullptr;
                texture->release();
            }
        }
        hold(m_renderTarget, m_backBuffer);
        hold(m_depthStencil, m_autoDepth);
        dropShaders();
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

    IUnknownObject* m_parent;
    uint32_t m_count = 1;
    uint32_t m_resources = 0;
    Surface* m_backBuffer = nullptr;
    Surface* m_autoDepth = nullptr;
    Surface* m_renderTarget = nullptr;
    Surface* m_depthStencil = nullptr;
    Texture* m_textures[8] = {};
};

// The adapter queries both faces answer alike, over the adapter profile, for the Direct3D
// interface TDirect3D of one face. Holds one reference to the presenter its devices present through.
template <class TDirect3D> class CFaceDirect3D : public CCountedObject<TDirect3D> {
public:
    CFaceDirect3D(const SAdapterProfile& profile, IPresenter* presenter)
        : m_profile(profile), m_presenter(presenter) {
        IReferenceCounted::addRefIfNotNull(m_presenter);
    }

    uint32_t getAdapterCount() override { return 1; }
    TResult getAdapterIdentifier(uint32_t adapter, uint32_t flags, SAdapterIdentifier* identifier) override {
        (void)flags;
        if (adapter != D3DADAPTER_DEFAULT || !identifier || m_profile.identifierFails) {
            return D3DERR_INVALIDCALL;
        }
        *identifier = m_profile.identifier;
        return D3D_OK;
    }
    TResult getAdapterDisplayMode(uint32_t adapter, SDisplayMode* mode) override {
        if (adapter != D3DADAPTER_DEFAULT || !mode || m_profile.displayModeFails) {
            return D3DERR_INVALIDCALL;
        }
        *mode = m_profile.displayMode;
        return D3D_OK;
    }
    TResult checkDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                              uint32_t resourceType, uint32_t checkFormat) override {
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
    TResult checkDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                   uint32_t renderTargetFormat, uint32_t depthStencilFormat) override {
        (void)adapterFormat;
        (void)renderTargetFormat;
        if (!isAdapter(adapter, deviceType)) {
            return D3DERR_INVALIDCALL;
        }
        const bool match = containsFormat(m_profile.depthFormats, depthStencilFormat) &&
                           !containsFormat(m_profile.unmatchedDepthFormats, depthStencilFormat);
        return match ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    TResult getDeviceCaps(uint32_t adapter, uint32_t deviceType, SCaps* caps) override {
        if (!isAdapter(adapter, deviceType) || !caps) {
            return D3DERR_INVALIDCALL;
        }
        *caps = m_profile.caps;
        return D3D_OK;
    }

protected:
    ~CFaceDirect3D() override { releaseAndClear(m_presenter); }

    bool isAdapter(uint32_t adapter, uint32_t deviceType) const {
        return adapter == D3DADAPTER_DEFAULT && deviceType == D3DDEVTYPE_HAL;
    }
    // Whether the adapter multisamples surfaceFormat with multiSampleType, and the quality levels
    // it reports for it.
    TResult checkMultiSample(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                             uint32_t multiSampleType, uint32_t* qualityLevels) const {
        if (!isAdapter(adapter, deviceType)) {
            return D3DERR_INVALIDCALL;
        }
        const bool known = containsFormat(m_profile.backBufferFormats, surfaceFormat) ||
                           containsFormat(m_profile.depthFormats, surfaceFormat);
        const bool supported =
            known && (multiSampleType == D3DMULTISAMPLE_NONE || multiSampleType <= m_profile.maxMultiSample);
        if (qualityLevels) {
            *qualityLevels =
                supported ? (multiSampleType == D3DMULTISAMPLE_NONE ? 1 : m_profile.multiSampleQualityLevels)
                          : 0;
        }
        return supported ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // A device face TDeviceFace on the adapter, initialised with params; its creator's reference
    // goes to *device (null on failure).
    template <class TDeviceFace, class TInterface>
    TResult createDeviceFace(uint32_t adapter, uint32_t deviceType, HostWindowHandle focusWindow,
                             uint32_t behaviorFlags, SPresentParameters* params, TInterface** device) {
        if (!device) {
            return D3DERR_INVALIDCALL;
        }
        *device = nullptr;
        if (!params || !isAdapter(adapter, deviceType)) {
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
        TDeviceFace* created = new TDeviceFace(this, m_profile, m_presenter, focusWindow, behaviorFlags);
        const TResult result = created->initialize(*params);
        if (failed(result)) {
            created->destroy();
            return result;
        }
        *device = created;
        return D3D_OK;
    }

    SAdapterProfile m_profile;
    IPresenter* m_presenter;
};

// What the library entry points of both faces create from: the adapter profile and the presenter
// of the process. Copies them out under the setup's lock; presenter gets one reference for the
// caller (null: none set).
void getHostDirect3DSetup(SAdapterProfile& profile, IPresenter*& presenter);

// A Direct3D object that create makes over the process's setup; the caller owns it.
template <class TDirect3D>
TDirect3D* createOverHostSetup(TDirect3D* (*create)(const SAdapterProfile&, IPresenter*)) {
    SAdapterProfile profile;
    IPresenter* presenter = nullptr;
    getHostDirect3DSetup(profile, presenter);
    TDirect3D* direct3D = create(profile, presenter);
    releaseAndClear(presenter);
    return direct3D;
}

} // namespace d3d
} // namespace host
} // namespace tov
