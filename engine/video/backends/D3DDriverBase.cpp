/*
 * Holds what the Direct3D drivers share whatever their device interface: taking over a created
 * device, starting frames, recovering a lost device, answering feature questions and keeping the
 * list of live textures. Device work goes through m_device, while settings such as fog, ambient
 * colour and vertex kind are also kept in members so that they can be sent again. When beginFrame
 * finds a lost device ready, it calls reset; resetAndRestore then releases device resources,
 * resets, replays the settings and restores the textures, in that order.
 */
#include "engine/video/backends/D3DDriverBase.h"

#include "engine/platform/OsUtils.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/backends/D3DMaterialRenderers.h"
#include "engine/video/backends/D3DTexture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace tov {
namespace video {

using namespace host::d3d;

// The light range limit is the largest float whose square is still finite, about 1.8e19.
// Anti-aliasing is capped at 16, so a request for 24 becomes 16.
CD3DDriverBase::CD3DDriverBase(const SVideoParams& params, io::IVirtualFileSystem* fileSystem,
                               const SD3DDriverTraits& traits)
    : CBaseDriver(params, fileSystem), m_traits(traits), m_stencil(params.stencilBuffer),
      m_windowSize(params.windowSize), m_lightRangeLimit(std::sqrt(FLT_MAX)), m_fullscreen(params.fullscreen),
      m_antiAlias(std::min<uint8_t>(params.antiAlias, 16)), m_windowHandle(params.windowHandle) {
    // An impossible wrap mode: the first material always differs from the one "applied before".
    for (CTextureLayer& layer : m_previousMaterial.layers) {
        layer.wrapMode = 5;
    }
}

CD3DDriverBase::~CD3DDriverBase() {
    releaseDeviceUsers();
}

// Textures are detached, not released, because the list holds plain pointers and a texture may
// outlive the driver. detachDriver must not lead back to onTextureDestroyed, whose erase would
// invalidate this loop.
void CD3DDriverBase::releaseDeviceUsers() {
    releaseMaterialRenderers();
    for (CD3DTextureBase* texture : m_textures) {
        texture->detachDriver();
    }
    m_textures.clear();
    releaseFaceObject(m_screenSurface);
}

// Only records the values, leaving the device untouched. The stencil choice is not among them, so
// a stencil buffer disabled at set-up stays disabled.
void CD3DDriverBase::storeDeviceParams(const SVideoParams& params) {
    m_fullscreen = params.fullscreen;
    m_windowSize = params.windowSize;
    m_antiAlias = std::min<uint8_t>(params.antiAlias, 16);
    m_windowHandle = params.windowHandle;
}

void CD3DDriverBase::logAdapterIdentifier(const SAdapterIdentifier& identifier) {
    // The texts come from the adapter: make sure they end inside their arrays.
    SAdapterIdentifier checked = identifier;
    checked.description[sizeof checked.description - 1] = '\0';
    checked.driver[sizeof checked.driver - 1] = '\0';
    char line[1200];
    // Each version part packs two 16-bit numbers: a high part of 0x0006000E and a low part of
    // 0x000A0001 print as 6.14.10.1.
    std::snprintf(line, sizeof line, "%s %s %d.%d.%d.%d", checked.description, checked.driver,
                  int(checked.driverVersionHighPart >> 16), int(checked.driverVersionHighPart & 0xFFFF),
                  int(checked.driverVersionLowPart >> 16), int(checked.driverVersionLowPart & 0xFFFF));
    core::getLogger()->log(line, core::LOG_INFO);
}

// Needs m_device to be in place already, since the fixed renderers are created on it. The
// capabilities are stored first because the stencil check and the limits below read them.
void CD3DDriverBase::setUpCreatedDevice(const SCaps& caps, uintptr_t direct3D, uintptr_t device) {
    m_caps = caps;
    const uint32_t stencilNeeds = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT;
    // All three operations must be present; a device with KEEP and INCRSAT but no DECRSAT loses
    // the stencil buffer. Clearing m_stencil also keeps the stencil flag out of the clear in
    // beginFrame and makes hasFeature deny the feature.
    if (m_stencil && (m_caps.stencilCaps & stencilNeeds) != stencilNeeds) {
        core::getLogger()->log("Device not able to use stencil buffer, disabling stencil buffer.",
                               core::LOG_WARNING);
        m_stencil = false;
    }
    setVertexKind(VERTEX_2D);
    setFog(m_fogColor, m_linearFog, m_fogStart, m_fogEnd, m_fogDensity, m_pixelFog, m_rangeFog);

    m_nativeHandles.words[0] = 0;
    m_nativeHandles.words[1] = 1;
    m_nativeHandles.words[2] = direct3D;
    m_nativeHandles.words[3] = device;
    m_nativeHandles.words[4] = m_windowHandle;

    m_resetAll = true;
    createD3DFixedRenderers(m_device, this);
    // Capped at the four stages that onTextureDestroyed walks: a device reporting 8 textures uses
    // 4, one reporting 2 uses 2.
    m_textureStages = std::min<uint32_t>(m_caps.maxSimultaneousTextures, 4);
    m_clipPlanes = m_caps.maxUserClipPlanes;
}

// Answers true only when a scene has been begun. The base class call and the present settings come
// before the device checks, so they take effect even when the frame is refused.
bool CD3DDriverBase::beginFrame(bool clearBackBuffer, bool clearZBuffer, CColor clearColor,
                                uint32_t windowHandle, const core::CRect<int32_t>* sourceRect) {
    CBaseDriver::beginFrame(clearBackBuffer, clearZBuffer, clearColor, windowHandle, sourceRect);
    m_presentWindow = windowHandle;
    // A copy: the caller's rectangle need not live until the frame ends.
    m_hasPresentSource = sourceRect != nullptr;
    if (sourceRect) {
        m_presentSource = {sourceRect->x1, sourceRect->y1, sourceRect->x2, sourceRect->y2};
    }
    if (!m_device) {
        return false;
    }
    if (m_deviceLost) {
        TResult cooperative = m_device->testCooperativeLevel();
        if (cooperative == D3DERR_DEVICELOST) {
            // Waits a tenth of a second before asking once more, so a caller that keeps retrying
            // frames does not spin while the device is away.
            os::sleep(100);
            cooperative = m_device->testCooperativeLevel();
            if (cooperative == D3DERR_DEVICELOST) {
                return false;
            }
        }
        // A device that is still lost cannot be reset; this code says that it now can, so reset is
        // tried only here.
        if (cooperative == D3DERR_DEVICENOTRESET && !reset()) {
            return false;
        }
    }
    uint32_t flags = 0;
    flags |= clearBackBuffer ? uint32_t(D3DCLEAR_TARGET) : 0u;
    flags |= clearZBuffer ? uint32_t(D3DCLEAR_ZBUFFER) : 0u;
    // The stencil buffer is cleared each frame regardless of the caller's two choices, but only
    // while one is in use, as Direct3D refuses to clear a stencil buffer that does not exist.
    flags |= m_stencil ? uint32_t(D3DCLEAR_STENCIL) : 0u;
    // Depth 1.0 is the far end of the range. A failed clear is only logged and the frame goes on,
    // unlike a failed beginScene.
    if (failed(m_device->clear(0, nullptr, flags, clearColor.color, 1.0f, 0))) {
        core::getLogger()->log(m_traits.clearFailed, core::LOG_WARNING);
    }
    if (failed(m_device->beginScene())) {
        core::getLogger()->log(m_traits.beginSceneFailed, core::LOG_WARNING);
        return false;
    }
    return true;
}

// The textures stay in the list, so restoreDefaultPoolResources can walk the same ones after the
// reset.
void CD3DDriverBase::releaseDefaultPoolResources() {
    for (CD3DTextureBase* texture : m_textures) {
        texture->releaseDeviceResources();
    }
    if (m_screenSurface) {
        releaseFaceObject(m_screenSurface);
        // With the size emptied, getRenderTargetSize answers the screen size again.
        m_renderTargetSize = core::CSize();
    }
}

void CD3DDriverBase::restoreDefaultPoolResources() {
    for (CD3DTextureBase* texture : m_textures) {
        texture->restoreDeviceResources();
    }
}

TResult CD3DDriverBase::resetAndRestore() {
    // The device refuses to reset while default-pool resources or its own surfaces are held.
    releaseDefaultPoolResources();
    // Whatever the outcome, the device has let go of the textures bound to it.
    for (IDeviceTexture*& bound : m_boundTextures) {
        bound = nullptr;
    }
    const TResult result = resetDeviceObject();
    // On failure the textures stay without their device resources and m_deviceLost keeps its
    // value, so if it was set, the next beginFrame tests the device again.
    if (failed(result)) {
        return result;
    }
    m_deviceLost = false;
    m_resetAll = true;
    // The device lost every state: make the vertex format and the 3D transforms go out again.
    m_vertexKind = -1;
    setVertexKind(VERTEX_2D);
    m_renderMode = RENDER_MODE_NONE;
    m_transformsChanged = true;
    // Direct3D enables depth writing by default, so after a reset the record has to say so too.
    m_deviceDepthWrite = true;
    setRenderMode3D();
    setFog(m_fogColor, m_linearFog, m_fogStart, m_fogEnd, m_fogDensity, m_pixelFog, m_rangeFog);
    setAmbientColor(m_ambientColor);
    // Must follow the successful reset, since anything made in the default pool earlier would have
    // blocked it.
    restoreDefaultPoolResources();
    return result;
}

void CD3DDriverBase::clearZBuffer() {
    if (m_device && failed(m_device->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0))) {
        core::getLogger()->log(m_traits.clearZBufferFailed, core::LOG_WARNING);
    }
}

// A feature that is not allowed is denied before the capabilities are looked at. Shader features
// are decided by the table, the others by the switch, and an unknown number answers false.
bool CD3DDriverBase::hasFeature(uint32_t feature) const {
    if (!isFeatureAllowed(feature)) {
        return false;
    }
    // The shader features: the least vertex or pixel shader version each needs.
    struct SShaderFeature {
        uint32_t feature;
        bool pixel;
        uint32_t version;
    };
    static const SShaderFeature shaderFeatures[] = {
        {FEATURE_VERTEX_SHADER_1_1, false, D3DVS_VERSION(1, 1)},
        {FEATURE_HIGH_LEVEL_SHADERS, false, D3DVS_VERSION(1, 1)},
        {FEATURE_VERTEX_SHADER_2_0, false, D3DVS_VERSION(2, 0)},
        {FEATURE_VERTEX_SHADER_3_0, false, D3DVS_VERSION(3, 0)},
        {FEATURE_PIXEL_SHADER_1_1, true, D3DPS_VERSION(1, 1)},
        {FEATURE_PIXEL_SHADER_1_2, true, D3DPS_VERSION(1, 2)},
        {FEATURE_PIXEL_SHADER_1_3, true, D3DPS_VERSION(1, 3)},
        {FEATURE_PIXEL_SHADER_1_4, true, D3DPS_VERSION(1, 4)},
        {FEATURE_PIXEL_SHADER_2_0, true, D3DPS_VERSION(2, 0)},
        {FEATURE_PIXEL_SHADER_3_0, true, D3DPS_VERSION(3, 0)},
    };
    for (const SShaderFeature& shader : shaderFeatures) {
        if (shader.feature == feature) {
            // Version words of one kind share their upper half and hold major, then minor, below
            // it, so they compare as plain numbers: pixel 1.4 is 0xFFFF0104, which passes for 1.1
            // at 0xFFFF0101. Vertex words begin with 0xFFFE, hence the separate capability for
            // each kind.
            return (shader.pixel ? m_caps.pixelShaderVersion : m_caps.vertexShaderVersion) >= shader.version;
        }
    }
    switch (feature) {
    case FEATURE_RENDER_TO_TARGET:
        return m_caps.numSimultaneousRTs > 0;
    case FEATURE_HARDWARE_TL:
        return (m_caps.devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    case FEATURE_MULTITEXTURE:
    case FEATURE_BILINEAR_FILTER:
        return true;
    case FEATURE_MIP_MAP:
        return (m_caps.textureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
    case FEATURE_STENCIL_BUFFER:
        return m_stencil && m_caps.stencilCaps != 0;
    case FEATURE_TEXTURE_NON_SQUARE:
        // This bit and the power-of-two bit below state restrictions, so the feature exists when
        // the bit is clear.
        return (m_caps.textureCaps & D3DPTEXTURECAPS_SQUAREONLY) == 0;
    case FEATURE_TEXTURE_NON_POWER_OF_TWO:
        return (m_caps.textureCaps & D3DPTEXTURECAPS_POW2) == 0;
    case FEATURE_COLOR_MASK:
        return (m_caps.primitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE) != 0;
    default:
        return false;
    }
}

// A request for mip maps is turned into "off" when the device lacks them; switching the flag off
// passes through unchanged.
void CD3DDriverBase::setTextureFlag(uint32_t flag, bool on) {
    if (flag == TEXTURE_CREATE_MIP_MAPS && !hasFeature(FEATURE_MIP_MAP)) {
        on = false;
    }
    CBaseDriver::setTextureFlag(flag, on);
}

uint32_t CD3DDriverBase::getMaxPrimitiveCount() const {
    return m_caps.maxPrimitiveCount;
}

// One nonzero side is enough to count as a render target size of its own.
const core::CSize& CD3DDriverBase::getRenderTargetSize() const {
    return m_renderTargetSize.width != 0 || m_renderTargetSize.height != 0 ? m_renderTargetSize
                                                                           : m_screenSize;
}

IShaderServices* CD3DDriverBase::getShaderServices() {
    return this;
}

// No reference is taken, so onTextureDestroyed has to be called before the texture's memory goes
// away.
void CD3DDriverBase::onTextureCreated(CD3DTextureBase* texture) {
    m_textures.push_back(texture);
}

void CD3DDriverBase::onTextureDestroyed(CD3DTextureBase* texture) {
    m_textures.erase(std::remove(m_textures.begin(), m_textures.end(), texture), m_textures.end());
    // The device would go on drawing with it, and a later texture may be made at the same
    // address: the stage lets go of it at once.
    for (uint32_t stage = 0; stage < 4; ++stage) {
        if (m_boundTextures[stage] == texture) {
            bindTexture(stage, nullptr);
        }
    }
}

// Gives up the caller's reference whether or not the build succeeded. With built false no material
// index is taken and the answer is -1.
int32_t CD3DDriverBase::storeProgramMaterial(CMaterialRenderer* renderer, bool built) {
    const int32_t index = built ? setMaterialRenderer(getNextFreeMaterialIndex(), renderer) : -1;
    // Comes after the registration, so the renderer is still held while setMaterialRenderer works
    // with it.
    renderer->release();
    return index;
}

} // namespace video
} // namespace tov
