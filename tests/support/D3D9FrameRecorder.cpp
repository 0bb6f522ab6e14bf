/*
 * Wraps Direct3D 9 objects so that a chosen frame's calls are copied into a capture while still
 * reaching the real device. Control enters through the Direct3DCreate9 that install registers: it
 * hands out a recording Direct3D object, which creates recording devices, which create recording
 * textures, all sharing one recorder. Pixels are followed separately from calls: writes through
 * texture locks update a shadow per texture, whether or not a frame is being captured.
 * captureNextFrame stores the device's present state first, the device then appends its calls, and
 * present closes the frame. Until that moment texture calls carry shadow ids, which endFrame turns
 * into indexes into the capture's textures. The recorder must outlive the objects it handed out,
 * as they hold a plain reference to it.
 */
#include "tests/support/D3D9FrameRecorder.h"

#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DModules.h"

#include <algorithm>
#include <cstring>

namespace tov {
namespace test {

using namespace host::d3d;

namespace {

// install registers under this name and the destructor unregisters the same one, so both must keep
// using this constant.
const char* const kModule = "d3d9.dll";
// The installed recorder the entry point serves.
CD3D9FrameRecorder* s_recorder = nullptr;

// A texture of the stand-in with its levels' pixels followed into the recorder's shadow.
class CRecordingTexture9 final : public CCountedObject<IDirect3DTexture9> {
public:
    // Takes over the caller's reference to real. One lock slot is made per level the real texture
    // has, so different levels may be locked at the same time.
    CRecordingTexture9(CD3D9FrameRecorder& recorder, IDirect3DTexture9* real, uint32_t id)
        : m_recorder(recorder), m_real(real), m_id(id), m_locks(real->getLevelCount()) {}

    // The pointer is not counted; it stays valid only as long as this wrapper lives. setTexture
    // needs it because the real device must be given its own texture and not the wrapper.
    IDirect3DTexture9* real() const { return m_real; }
    // Index of this texture's shadow in the recorder, as addTexture returned it. It is not an
    // index into the capture's textures.
    uint32_t id() const { return m_id; }

    uint32_t getLevelCount() override { return m_real->getLevelCount(); }
    TResult getLevelDesc(uint32_t level, SSurfaceDesc* desc) override {
        return m_real->getLevelDesc(level, desc);
    }
    // Writes through a level's surface are not followed: the drivers write texels through the
    // texture's own locks.
    TResult getSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) override {
        return m_real->getSurfaceLevel(level, surface);
    }
    // Remembers where the locked texels are, since unlockRect is told only the level. Nothing is
    // copied yet: the caller writes the pixels after this returns.
    TResult lockRect(uint32_t level, SLockedRect* locked, const SRect* rect, uint32_t flags) override {
        const TResult result = m_real->lockRect(level, locked, rect, flags);
        if (succeeded(result) && locked && level < m_locks.size()) {
            SLock& lock = m_locks[level];
            lock.locked = *locked;
            lock.flags = flags;
            SSurfaceDesc desc;
            m_real->getLevelDesc(level, &desc);
            // A null rect locks the whole level, so it is spelled out as the level's full size and
            // follow needs just one path.
            lock.rect = rect ? *rect : SRect{0, 0, int32_t(desc.width), int32_t(desc.height)};
        }
        return result;
    }
    // Copies the written texels to the shadow before the real unlock, because the locked pointer
    // may not be read after it. Read-only locks are left out, so they neither copy nor raise the
    // shadow's version.
    TResult unlockRect(uint32_t level) override {
        if (level < m_locks.size() && m_locks[level].locked.bits &&
            !(m_locks[level].flags & D3DLOCK_READONLY)) {
            follow(level, m_locks[level]);
        }
        if (level < m_locks.size()) {
            // An empty slot has null bits, which marks the level as not locked; a second unlock in
            // a row then copies nothing.
            m_locks[level] = SLock();
        }
        return m_real->unlockRect(level);
    }

protected:
    // Gives back the real texture's reference. The shadow stays in the recorder, so a texture
    // released in mid-frame can still be resolved when the frame ends.
    ~CRecordingTexture9() override { m_real->release(); }

private:
    struct SLock {
        SLockedRect locked;
        SRect rect;
        uint32_t flags = 0;
    };

    // Copies the locked rectangle row by row from the driver's pitch to the shadow's packed rows.
    // For a texture 256 wide at 4 bytes per texel, level 3 is 32 texels wide and a row is 128
    // bytes; a rectangle at left 4, top 8 then starts at byte 8 x 128 + 4 x 4 = 1040 of the
    // shadow.
    void follow(uint32_t level, const SLock& lock) {
        CD3D9FrameRecorder::STextureShadow& shadow = m_recorder.shadow(m_id);
        if (level >= shadow.levels.size()) {
            return;
        }
        const uint32_t bytes = getFormatBytes(shadow.format);
        // Halving stops at 1, as for the narrow levels at the end of a mip chain: 4 >> 3 is 0, but
        // that level is still one texel wide.
        const int32_t width = int32_t(std::max<uint32_t>(shadow.width >> level, 1));
        const int32_t left = std::max(lock.rect.left, 0);
        const int32_t right = std::min(lock.rect.right, width);
        const size_t row = size_t(width) * bytes;
        // An empty rectangle, with left not below right, ends the loop at once, so the subtraction
        // in the copy size cannot wrap.
        for (int32_t y = lock.rect.top; y < lock.rect.bottom && left < right; ++y) {
            // Rows above the level or past the end of the shadow's storage are skipped, which
            // keeps the copy inside the level's buffer.
            if (y < 0 || size_t(y + 1) * row > shadow.levels[level].size()) {
                continue;
            }
            // The locked pointer addresses the rectangle's first texel, not the level's, so the
            // source row counts from the rectangle's top.
            const uint8_t* from = static_cast<const uint8_t*>(lock.locked.bits) +
                                  size_t(y - lock.rect.top) * size_t(lock.locked.pitch);
            std::memcpy(shadow.levels[level].data() + size_t(y) * row + size_t(left) * bytes, from,
                        size_t(right - left) * bytes);
        }
        // Tells captureTexture that a copy it stored earlier no longer matches. It goes up once
        // per followed unlock, even when the pixels written were the same as before.
        ++shadow.version;
    }

    CD3D9FrameRecorder& m_recorder;
    IDirect3DTexture9* m_real;
    uint32_t m_id;
    std::vector<SLock> m_locks;
};

// Floats travel in the 32-bit words as their bit pattern, so they come back exactly: 1.0 is stored
// as 0x3F800000.
uint32_t bitsOf(float value) {
    return floatBits(value);
}

} // namespace

// The stand-in's device with the calls of a captured frame kept on their way.
class CRecordingDevice9 final : public IDirect3DDevice9 {
public:
    // Takes over the caller's reference to real, which release gives back at the end.
    CRecordingDevice9(CD3D9FrameRecorder& recorder, IDirect3DDevice9* real)
        : m_recorder(recorder), m_real(real) {}

    // The device's state as calls that bring a fresh device to it.
    void recordState() {
        // Walks the whole number range and not a list of known states; numbers the device refuses
        // are left out of the frame.
        for (uint32_t state = 0; state < D3DRS_COUNT; ++state) {
            uint32_t value = 0;
            if (succeeded(m_real->getRenderState(state, &value))) {
                m_recorder.record(FRAME_CALL_RENDER_STATE, {state, value});
            }
        }
        for (uint32_t stage = 0; stage < 8; ++stage) {
            for (uint32_t state = 0; state < D3DTSS_COUNT; ++state) {
                uint32_t value = 0;
                if (succeeded(m_real->getTextureStageState(stage, state, &value))) {
                    m_recorder.record(FRAME_CALL_STAGE_STATE, {stage, state, value});
                }
            }
            for (uint32_t state = 0; state < D3DSAMP_COUNT; ++state) {
                uint32_t value = 0;
                if (succeeded(m_real->getSamplerState(stage, state, &value))) {
                    m_recorder.record(FRAME_CALL_SAMPLER_STATE, {stage, state, value});
                }
            }
            // Comes from m_bound and not from the real device, because the capture needs the
            // shadow's id. A stage with nothing bound is recorded as kNoTexture, so that a replay
            // clears it too.
            m_recorder.record(FRAME_CALL_TEXTURE, {stage, m_bound[stage]});
        }
        // The transform numbers are not one contiguous range, so the three main matrices are
        // listed and the eight texture matrices added after them.
        std::vector<uint32_t> transforms = {D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_WORLD};
        for (uint32_t state = D3DTS_TEXTURE0; state <= D3DTS_TEXTURE7; ++state) {
            transforms.push_back(state);
        }
        for (uint32_t state : transforms) {
            SMatrix matrix;
            if (succeeded(m_real->getTransform(state, &matrix))) {
                recordTransform(state, matrix);
            }
        }
        SViewport viewport;
        if (succeeded(m_real->getViewport(&viewport))) {
            recordViewport(viewport);
        }
        SRect scissor;
        if (succeeded(m_real->getScissorRect(&scissor))) {
            recordScissor(scissor);
        }
        uint32_t fvf = 0;
        if (succeeded(m_real->getFvf(&fvf))) {
            m_recorder.record(FRAME_CALL_FVF, {fvf});
        }
    }

    uint32_t addRef() override { return ++m_count; }
    // On the last reference the recorder is told first, so it drops its pointer and abandons a
    // capture in progress before this object is gone. The destructor is private, which leaves this
    // as the way to destroy a device.
    uint32_t release() override {
        const uint32_t count = --m_count;
        if (count == 0) {
            m_recorder.setDevice(nullptr, nullptr);
            m_real->release();
            delete this;
        }
        return count;
    }

    TResult testCooperativeLevel() override { return m_real->testCooperativeLevel(); }
    TResult getDeviceCaps(SCaps* caps) override { return m_real->getDeviceCaps(caps); }
    TResult present(const SRect* source, const SRect* dest, HostWindowHandle window,
                    const void* dirty) override {
        const TResult result = m_real->present(source, dest, window, dirty);
        // Recorded before endFrame, which stops recording, so that the present is the frame's last
        // call. The frame is closed whatever the real present returned, and the rectangles and
        // window passed in are not kept.
        m_recorder.record(FRAME_CALL_PRESENT, {});
        m_recorder.endFrame();
        return result;
    }
    TResult getDepthStencilSurface(IDirect3DSurface9** surface) override {
        return m_real->getDepthStencilSurface(surface);
    }
    TResult beginScene() override {
        m_recorder.record(FRAME_CALL_BEGIN_SCENE, {});
        return m_real->beginScene();
    }
    TResult endScene() override {
        m_recorder.record(FRAME_CALL_END_SCENE, {});
        return m_real->endScene();
    }
    TResult clear(uint32_t count, const SRect* rects, uint32_t flags, uint32_t color, float z,
                  uint32_t stencil) override {
        std::vector<uint32_t> words = {flags, color, bitsOf(z), stencil};
        // With null rects the count is ignored and only the four fixed words are stored. Two
        // rectangles give 4 + 2 x 4 = 12 words; the signed edges are kept as unsigned words of the
        // same bits.
        for (uint32_t i = 0; rects && i < count; ++i) {
            words.insert(words.end(), {uint32_t(rects[i].left), uint32_t(rects[i].top),
                                       uint32_t(rects[i].right), uint32_t(rects[i].bottom)});
        }
        m_recorder.record(FRAME_CALL_CLEAR, words);
        return m_real->clear(count, rects, flags, color, z, stencil);
    }
    TResult setTransform(uint32_t state, const SMatrix* matrix) override {
        if (matrix) {
            recordTransform(state, *matrix);
        }
        return m_real->setTransform(state, matrix);
    }
    TResult getTransform(uint32_t state, SMatrix* matrix) override {
        return m_real->getTransform(state, matrix);
    }
    TResult setViewport(const SViewport* viewport) override {
        if (viewport) {
            recordViewport(*viewport);
        }
        return m_real->setViewport(viewport);
    }
    TResult getViewport(SViewport* viewport) override { return m_real->getViewport(viewport); }
    // Material, light and clip plane calls have no number in EFrameCall, so they are passed on
    // without being recorded. The shader calls further down are treated the same way.
    TResult setMaterial(const SMaterial* material) override { return m_real->setMaterial(material); }
    TResult setLight(uint32_t index, const SLight* light) override { return m_real->setLight(index, light); }
    TResult lightEnable(uint32_t index, bool enable) override { return m_real->lightEnable(index, enable); }
    TResult setClipPlane(uint32_t index, const float* plane) override {
        return m_real->setClipPlane(index, plane);
    }
    TResult getClipPlane(uint32_t index, float* plane) override { return m_real->getClipPlane(index, plane); }
    // Recorded before the real device answers, so a state it refuses is in the frame as well; a
    // replay makes the same call again. Stage, sampler, transform, viewport and scissor calls
    // follow the same order.
    TResult setRenderState(uint32_t state, uint32_t value) override {
        m_recorder.record(FRAME_CALL_RENDER_STATE, {state, value});
        return m_real->setRenderState(state, value);
    }
    TResult getRenderState(uint32_t state, uint32_t* value) override {
        return m_real->getRenderState(state, value);
    }
    TResult setTexture(uint32_t stage, IDirect3DTexture9* texture) override {
        // The cast is unchecked: a texture given here must come from this device's createTexture.
        // Null is allowed and unbinds the stage.
        CRecordingTexture9* wrapped = static_cast<CRecordingTexture9*>(texture);
        const TResult result = m_real->setTexture(stage, wrapped ? wrapped->real() : nullptr);
        // Unlike the other setters this one records only after success, so that m_bound keeps
        // matching what the real device has bound. The stage limit is the size of m_bound.
        if (succeeded(result) && stage < 8) {
            m_bound[stage] = wrapped ? wrapped->id() : kNoTexture;
            m_recorder.record(FRAME_CALL_TEXTURE, {stage, m_bound[stage]});
        }
        return result;
    }
    TResult getTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) override {
        return m_real->getTextureStageState(stage, state, value);
    }
    TResult setTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override {
        m_recorder.record(FRAME_CALL_STAGE_STATE, {stage, state, value});
        return m_real->setTextureStageState(stage, state, value);
    }
    TResult drawPrimitiveUp(uint32_t type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override {
        if (vertices) {
            // The vertices are copied now because the memory is the caller's and may be reused
            // after the call. Two triangles of a triangle list with a stride of 24 take 6 x 24 =
            // 144 bytes.
            m_recorder.record(FRAME_CALL_DRAW, {type, primitiveCount, stride}, vertices,
                              size_t(getPrimitiveVertexCount(type, primitiveCount)) * stride);
        }
        return m_real->drawPrimitiveUp(type, primitiveCount, vertices, stride);
    }
    TResult drawIndexedPrimitiveUp(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                   uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                   const void* vertices, uint32_t stride) override {
        if (indices && vertices) {
            // The size follows from the primitive count; formats other than D3DFMT_INDEX16 are
            // counted as four bytes per index.
            const size_t indexBytes = size_t(getPrimitiveVertexCount(type, primitiveCount)) *
                                      (indexFormat == D3DFMT_INDEX16 ? 2 : 4);
            std::vector<uint8_t> bytes(static_cast<const uint8_t*>(indices),
                                       static_cast<const uint8_t*>(indices) + indexBytes);
            const uint8_t* first = static_cast<const uint8_t*>(vertices);
            // Copies from vertex 0 and not from minIndex, so the recorded indices stay valid
            // without being rebased. With minIndex 4, 8 vertices and a stride of 20 this is 12 x
            // 20 = 240 bytes.
            bytes.insert(bytes.end(), first, first + size_t(minIndex + vertexCount) * stride);
            // The index byte count goes in as the last word because indices and vertices share one
            // byte block, and it tells a reader where the vertices start.
            m_recorder.record(
                FRAME_CALL_DRAW_INDEXED,
                {type, minIndex, vertexCount, primitiveCount, indexFormat, stride, uint32_t(indexBytes)},
                bytes.data(), bytes.size());
        }
        return m_real->drawIndexedPrimitiveUp(type, minIndex, vertexCount, primitiveCount, indices,
                                              indexFormat, vertices, stride);
    }
    CDeviceCore* getHostCore() override { return m_real->getHostCore(); }

    TResult getDisplayMode(uint32_t swapChain, SDisplayMode* mode) override {
        return m_real->getDisplayMode(swapChain, mode);
    }
    // The parameters are read after the real reset, so values it filled in are the ones taken. A
    // failed reset leaves the recorder's size and formats as they were.
    TResult reset(SPresentParameters* params) override {
        const TResult result = m_real->reset(params);
        if (succeeded(result)) {
            m_recorder.setDevice(this, params);
        }
        return result;
    }
    TResult getBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type,
                          IDirect3DSurface9** surface) override {
        return m_real->getBackBuffer(swapChain, index, type, surface);
    }
    TResult getRasterStatus(uint32_t swapChain, SRasterStatus* status) override {
        return m_real->getRasterStatus(swapChain, status);
    }
    TResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, IDirect3DTexture9** texture, void* sharedHandle) override {
        IDirect3DTexture9* real = nullptr;
        const TResult result = m_real->createTexture(width, height, levels, usage, format, pool,
                                                     texture ? &real : nullptr, sharedHandle);
        if (texture) {
            *texture = nullptr;
            if (succeeded(result) && real) {
                // The level count is asked of the real texture, since a request for 0 levels means
                // a full chain: 256 x 256 then has 9 levels, and each needs a shadow.
                const uint32_t id = m_recorder.addTexture(width, height, real->getLevelCount(), format);
                *texture = new CRecordingTexture9(m_recorder, real, id);
            }
        }
        return result;
    }
    TResult createOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                        IDirect3DSurface9** surface, void* sharedHandle) override {
        return m_real->createOffscreenPlainSurface(width, height, format, pool, surface, sharedHandle);
    }
    TResult getRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override {
        return m_real->getRenderTargetData(renderTarget, dest);
    }
    TResult getFrontBufferData(uint32_t swapChain, IDirect3DSurface9* dest) override {
        return m_real->getFrontBufferData(swapChain, dest);
    }
    TResult setRenderTarget(uint32_t index, IDirect3DSurface9* surface) override {
        return m_real->setRenderTarget(index, surface);
    }
    TResult getRenderTarget(uint32_t index, IDirect3DSurface9** surface) override {
        return m_real->getRenderTarget(index, surface);
    }
    TResult setDepthStencilSurface(IDirect3DSurface9* surface) override {
        return m_real->setDepthStencilSurface(surface);
    }
    TResult getSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) override {
        return m_real->getSamplerState(sampler, state, value);
    }
    TResult setSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override {
        m_recorder.record(FRAME_CALL_SAMPLER_STATE, {sampler, state, value});
        return m_real->setSamplerState(sampler, state, value);
    }
    TResult setScissorRect(const SRect* rect) override {
        if (rect) {
            recordScissor(*rect);
        }
        return m_real->setScissorRect(rect);
    }
    TResult getScissorRect(SRect* rect) override { return m_real->getScissorRect(rect); }
    TResult setFvf(uint32_t fvf) override {
        m_recorder.record(FRAME_CALL_FVF, {fvf});
        return m_real->setFvf(fvf);
    }
    TResult getFvf(uint32_t* fvf) override { return m_real->getFvf(fvf); }
    TResult createVertexShader(const uint32_t* code, uint32_t count,
                               IDirect3DVertexShader9** shader) override {
        return m_real->createVertexShader(code, count, shader);
    }
    TResult setVertexShader(IDirect3DVertexShader9* shader) override {
        return m_real->setVertexShader(shader);
    }
    TResult getVertexShader(IDirect3DVertexShader9** shader) override {
        return m_real->getVertexShader(shader);
    }
    TResult setVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) override {
        return m_real->setVertexShaderConstantF(first, data, count);
    }
    TResult createPixelShader(const uint32_t* code, uint32_t count, IDirect3DPixelShader9** shader) override {
        return m_real->createPixelShader(code, count, shader);
    }
    TResult setPixelShader(IDirect3DPixelShader9* shader) override { return m_real->setPixelShader(shader); }
    TResult setPixelShaderConstantF(uint32_t first, const float* data, uint32_t count) override {
        return m_real->setPixelShaderConstantF(first, data, count);
    }

private:
    ~CRecordingDevice9() override = default;

    // The matrix goes in row by row after the state number, so element [row][column] is word 1 +
    // row x 4 + column; m[3][0] is word 13.
    void recordTransform(uint32_t state, const SMatrix& matrix) {
        std::vector<uint32_t> words = {state};
        for (int i = 0; i < 16; ++i) {
            words.push_back(bitsOf(matrix.m[i / 4][i % 4]));
        }
        m_recorder.record(FRAME_CALL_TRANSFORM, words);
    }
    void recordViewport(const SViewport& v) {
        m_recorder.record(FRAME_CALL_VIEWPORT, {v.x, v.y, v.width, v.height, bitsOf(v.minZ), bitsOf(v.maxZ)});
    }
    void recordScissor(const SRect& r) {
        m_recorder.record(FRAME_CALL_SCISSOR,
                          {uint32_t(r.left), uint32_t(r.top), uint32_t(r.right), uint32_t(r.bottom)});
    }

    CD3D9FrameRecorder& m_recorder;
    IDirect3DDevice9* m_real;
    // Starts at 1 for the reference createDevice hands to its caller.
    uint32_t m_count = 1;
    // Shadow id per texture stage, kept up while no capture runs as well, so that recordState can
    // name textures bound long before the frame.
    uint32_t m_bound[8] = {kNoTexture, kNoTexture, kNoTexture, kNoTexture,
                           kNoTexture, kNoTexture, kNoTexture, kNoTexture};
};

namespace {

// The stand-in's Direct3D object, handing out recording devices.
class CRecordingDirect3D9 final : public CCountedObject<IDirect3D9> {
public:
    CRecordingDirect3D9(CD3D9FrameRecorder& recorder, IDirect3D9* real)
        : m_recorder(recorder), m_real(real) {}

    uint32_t getAdapterCount() override { return m_real->getAdapterCount(); }
    TResult getAdapterIdentifier(uint32_t adapter, uint32_t flags, SAdapterIdentifier* identifier) override {
        return m_real->getAdapterIdentifier(adapter, flags, identifier);
    }
    TResult getAdapterDisplayMode(uint32_t adapter, SDisplayMode* mode) override {
        return m_real->getAdapterDisplayMode(adapter, mode);
    }
    TResult checkDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                              uint32_t resourceType, uint32_t checkFormat) override {
        return m_real->checkDeviceFormat(adapter, deviceType, adapterFormat, usage, resourceType,
                                         checkFormat);
    }
    TResult checkDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                   uint32_t renderTargetFormat, uint32_t depthStencilFormat) override {
        return m_real->checkDepthStencilMatch(adapter, deviceType, adapterFormat, renderTargetFormat,
                                              depthStencilFormat);
    }
    TResult getDeviceCaps(uint32_t adapter, uint32_t deviceType, SCaps* caps) override {
        return m_real->getDeviceCaps(adapter, deviceType, caps);
    }
    TResult checkDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                       bool windowed, uint32_t multiSampleType,
                                       uint32_t* qualityLevels) override {
        return m_real->checkDeviceMultiSampleType(adapter, deviceType, surfaceFormat, windowed,
                                                  multiSampleType, qualityLevels);
    }
    // The caller gets the recording device or null, never the real one. The recorder then follows
    // this device, so with several devices the one created last is the one captureNextFrame works
    // on.
    TResult createDevice(uint32_t adapter, uint32_t deviceType, HostWindowHandle focusWindow,
                         uint32_t behaviorFlags, SPresentParameters* params,
                         IDirect3DDevice9** device) override {
        IDirect3DDevice9* real = nullptr;
        const TResult result = m_real->createDevice(adapter, deviceType, focusWindow, behaviorFlags, params,
                                                    device ? &real : nullptr);
        if (device) {
            *device = nullptr;
            if (succeeded(result) && real) {
                CRecordingDevice9* recording = new CRecordingDevice9(m_recorder, real);
                m_recorder.setDevice(recording, params);
                *device = recording;
            }
        }
        return result;
    }

protected:
    ~CRecordingDirect3D9() override { m_real->release(); }

private:
    CD3D9FrameRecorder& m_recorder;
    IDirect3D9* m_real;
};

// Has the signature of Direct3DCreate9, which leaves no room for a recorder argument; hence
// s_recorder. Without an installed recorder the real object is returned and nothing is recorded.
IDirect3D9* recordingDirect3DCreate9(uint32_t sdkVersion) {
    IDirect3D9* real = direct3DCreate9(sdkVersion);
    if (!real || !s_recorder) {
        return real;
    }
    return new CRecordingDirect3D9(*s_recorder, real);
}

} // namespace

CD3D9FrameRecorder::CD3D9FrameRecorder() = default;

// Only the recorder that was installed undoes the registration, so destroying one whose install
// failed leaves the active one in place.
CD3D9FrameRecorder::~CD3D9FrameRecorder() {
    if (m_installed) {
        host::getModuleRegistry().unregisterModule(kModule);
        s_recorder = nullptr;
    }
}

// One recorder can be installed at a time, as the entry point serves a single pointer. False means
// nothing was changed: s_recorder is set only once the module is registered.
bool CD3D9FrameRecorder::install() {
    if (m_installed || s_recorder) {
        return false;
    }
    host::SModuleFunction entry;
    entry.name = "Direct3DCreate9";
    // Going through the typed pointer lets the compiler check the signature, which the
    // reinterpret_cast below would hide.
    const TDirect3DCreate9 create = &recordingDirect3DCreate9;
    entry.function = reinterpret_cast<host::HostFunction>(create);
    if (!host::getModuleRegistry().registerModule(kModule, {entry})) {
        return false;
    }
    m_installed = true;
    s_recorder = this;
    return true;
}

// Captures from this call up to the next present, so calling it between two presents gives a whole
// frame. False when there is no device or a capture is already under way.
bool CD3D9FrameRecorder::captureNextFrame(const std::string& name) {
    if (!m_device || m_capturing) {
        return false;
    }
    // Has to be set before recordState, because record drops calls while no capture runs and the
    // starting state would be lost.
    m_capturing = true;
    m_frame = SCapturedFrame();
    m_frame.name = name;
    m_device->recordState();
    return true;
}

bool CD3D9FrameRecorder::isCapturing() const {
    return m_capturing;
}

// Makes a zero-filled shadow and returns its index as the texture's id. Entries are not removed or
// reordered here, so ids stay valid. For 64 x 16 at 4 bytes per texel, level 0 has 4096 bytes and
// level 5, being 2 x 1, has 8.
uint32_t CD3D9FrameRecorder::addTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format) {
    STextureShadow shadow;
    shadow.width = width;
    shadow.height = height;
    shadow.format = format;
    for (uint32_t level = 0; level < levels; ++level) {
        shadow.levels.emplace_back(size_t(std::max<uint32_t>(width >> level, 1)) *
                                   std::max<uint32_t>(height >> level, 1) * getFormatBytes(format));
    }
    m_shadows.push_back(std::move(shadow));
    // Runs parallel to m_shadows: captureTexture uses the same id for both, so they must grow
    // together.
    m_kept.emplace_back();
    return uint32_t(m_shadows.size() - 1);
}

// Called on creation, on a successful reset and with null when the device goes. Size and formats
// are held once for the whole capture, so the last call with parameters decides them for its
// frames.
void CD3D9FrameRecorder::setDevice(CRecordingDevice9* device, const SPresentParameters* params) {
    m_device = device;
    if (device && params) {
        m_capture.width = params->backBufferWidth;
        m_capture.height = params->backBufferHeight;
        // Back buffer formats other than the two 32-bit ones are stored as D3DFMT_X8R8G8B8; a
        // 16-bit D3DFMT_R5G6B5 buffer, for example, is noted that way.
        m_capture.format =
            params->backBufferFormat == D3DFMT_X8R8G8B8 || params->backBufferFormat == D3DFMT_A8R8G8B8
                ? params->backBufferFormat
                : D3DFMT_X8R8G8B8;
        m_capture.depthFormat =
            params->enableAutoDepthStencil ? params->autoDepthStencilFormat : D3DFMT_UNKNOWN;
    }
    if (!device) {
        // The present that would close the frame can no longer come. The partial frame is not
        // added to the capture, and the next captureNextFrame replaces it.
        m_capturing = false;
    }
}

// The device calls this without asking whether a capture runs; the check is here. The bytes are
// copied, so the caller's memory need not outlive the call.
void CD3D9FrameRecorder::record(uint32_t call, std::vector<uint32_t> words, const void* bytes, size_t size) {
    if (!m_capturing) {
        return;
    }
    SFrameCall recorded;
    recorded.call = call;
    recorded.words = std::move(words);
    if (bytes && size > 0) {
        const uint8_t* first = static_cast<const uint8_t*>(bytes);
        recorded.bytes.assign(first, first + size);
    }
    m_frame.calls.push_back(std::move(recorded));
}

// Returns the capture's index for the shadow's present contents, storing them only once per
// version. A texture unchanged between two frames keeps its index; after a followed write the
// version no longer matches and a new copy gets its own index.
uint32_t CD3D9FrameRecorder::captureTexture(uint32_t id) {
    const STextureShadow& shadow = m_shadows[id];
    for (const auto& [version, index] : m_kept[id]) {
        if (version == shadow.version) {
            return index;
        }
    }
    SCapturedTexture texture;
    texture.width = shadow.width;
    texture.height = shadow.height;
    texture.format = shadow.format;
    texture.levels = shadow.levels;
    m_capture.textures.push_back(std::move(texture));
    const uint32_t index = uint32_t(m_capture.textures.size() - 1);
    m_kept[id].emplace_back(shadow.version, index);
    return index;
}

void CD3D9FrameRecorder::endFrame() {
    if (!m_capturing) {
        return;
    }
    // Pixels are taken here, at the present, so a texture's binds in one frame all refer to its
    // contents as they stand now. Textures bound when the frame began are stored too, even if no
    // draw used them.
    for (SFrameCall& call : m_frame.calls) {
        if (call.call == FRAME_CALL_TEXTURE && call.words.size() == 2 && call.words[1] != kNoTexture) {
            call.words[1] = captureTexture(call.words[1]);
        }
    }
    m_capture.frames.push_back(std::move(m_frame));
    // The move leaves the old frame in an unspecified state, so it is replaced by an empty one.
    m_frame = SCapturedFrame();
    m_capturing = false;
}

} // namespace test
} // namespace tov
