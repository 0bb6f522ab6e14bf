/*
 * Runs the Direct3D 8 back-end on top of CD3DDriverBase, supplying the steps that need the
 * Direct3D 8 interfaces. The registry gets the creation function; initDevice makes the Direct3D
 * object, fills m_presentParams and creates the device, in that order. The device is then reached
 * in two ways: directly through m_device8, and through m_device, which points at the wrapper
 * m_calls. A lost device found by endFrame or reset is recorded in m_deviceLost.
 */
#include "engine/video/backends/D3D8Driver.h"

#include "engine/core/Logger.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/OsUtils.h"
#include "engine/video/Vertex.h"
#include "engine/video/backends/D3D8ShaderRenderer.h"
#include "engine/video/backends/D3D8Texture.h"

#include <algorithm>

namespace tov {
namespace video {

using namespace host::d3d;

namespace {

const SD3DDriverTraits kD3D8Traits = {DRIVER_DIRECT3D8,
                                      "Direct3D8 clear failed.",
                                      "Direct3D8 begin scene failed.",
                                      "CD3D8Driver clearZBuffer() failed.",
                                      "Was not able to create Direct3D8 device.",
                                      "Was not able to create Direct3D8 device.",
                                      false,
                                      4,
                                      D3DTEXF_POINT,
                                      D3DTEXF_NONE,
                                      D3DTEXF_POINT};

} // namespace

IDriver* createD3D8Driver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem) {
    return createStartedD3DDriver<CD3D8Driver>(params, fileSystem);
}

void registerD3D8Driver(CDriverRegistry& registry) {
    registry.registerVideoDriver(DRIVER_DIRECT3D8, &createD3D8Driver);
}

CD3D8Driver::CD3D8Driver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem)
    : CD3DDriverBase(params, fileSystem, kD3D8Traits) {
    logRendererName();
}

CD3D8Driver::~CD3D8Driver() {
    // Whatever uses the device goes first, while the device still exists. m_device is only
    // cleared, since it points at the member m_calls, and the device is released before the
    // Direct3D object that created it.
    releaseDeviceUsers();
    m_device = nullptr;
    releaseFaceObject(m_device8);
    releaseFaceObject(m_d3d);
}

// Tries sample counts downwards from the requested one and keeps the first that the adapter
// accepts: a request of 8 on hardware that takes only 4 and 2 checks 8, 7, 6, 5 and 4. The back
// buffer format has to be set beforehand because the check depends on it. When none fits,
// m_antiAlias becomes 1, which initDevice reads as off.
void CD3D8Driver::chooseMultiSampling() {
    if (m_antiAlias <= 1) {
        return;
    }
    for (uint32_t level = m_antiAlias; level >= 2; --level) {
        if (succeeded(m_d3d->checkDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                        m_presentParams.backBufferFormat, !m_fullscreen,
                                                        level))) {
            m_presentParams.multiSampleType = level;
            m_presentParams.swapEffect = D3DSWAPEFFECT_DISCARD;
            m_antiAlias = uint8_t(level);
            return;
        }
    }
    m_antiAlias = 1;
    core::getLogger()->log("Anti aliasing disabled because hardware/driver lacks necessary caps.",
                           core::LOG_WARNING);
}

bool CD3D8Driver::initDevice(const SVideoParams& params) {
    storeDeviceParams(params);
    // A driver made again keeps no second object alive.
    releaseFaceObject(m_d3d);
    m_d3d = createDirect3D<IDirect3D8>("d3d8.dll", "Direct3DCreate8", D3D_SDK_VERSION_8, m_library);
    if (!m_d3d) {
        return false;
    }
    SAdapterIdentifier identifier;
    if (succeeded(m_d3d->getAdapterIdentifier(D3DADAPTER_DEFAULT, D3DENUM_NO_WHQL_LEVEL, &identifier))) {
        logAdapterIdentifier(identifier);
    }
    SDisplayMode displayMode;
    if (failed(m_d3d->getAdapterDisplayMode(D3DADAPTER_DEFAULT, &displayMode))) {
        core::getLogger()->log("Error: Could not get Adapter Display mode.", core::LOG_ERROR);
        return false;
    }

    m_presentParams = SPresentParameters8();
    m_presentParams.backBufferCount = 1;
    m_presentParams.enableAutoDepthStencil = true;
    m_presentParams.swapEffect = D3DSWAPEFFECT_DISCARD;
    m_presentParams.deviceWindow = m_windowHandle;
    if (m_fullscreen) {
        // A negative size becomes 0 here; the cast alone would turn -1 into 4294967295.
        m_presentParams.backBufferWidth = uint32_t(std::max(m_windowSize.width, 0));
        m_presentParams.backBufferHeight = uint32_t(std::max(m_windowSize.height, 0));
        m_presentParams.backBufferFormat =
            params.colorBits == 32 ? uint32_t(D3DFMT_X8R8G8B8) : uint32_t(D3DFMT_R5G6B5);
        m_presentParams.windowed = false;
        m_presentParams.fullScreenRefreshRate = 0;
        m_presentParams.fullScreenPresentationInterval =
            params.vsync ? uint32_t(D3DPRESENT_INTERVAL_ONE) : uint32_t(D3DPRESENT_INTERVAL_IMMEDIATE);
    } else {
        // A window shares the desktop's display mode, so its back buffer takes that format and
        // colorBits has no effect.
        m_presentParams.backBufferFormat = displayMode.format;
        m_presentParams.windowed = true;
        // A windowed device presents at once: the vertical blank is waited for before presenting.
        m_windowedVsync = params.vsync;
    }
    chooseMultiSampling();
    if (!chooseDepthStencilFormat(m_d3d, m_presentParams)) {
        return false;
    }
    m_device8 = createDevice<IDirect3DDevice8>(m_d3d, params.highPrecisionFpu, m_presentParams);
    if (!m_device8) {
        return false;
    }
    m_calls.setDevice(m_device8);
    // Set only after the device was created, because drawImageRect takes a non-null m_device as
    // the sign that it can draw.
    m_device = &m_calls;
    if (m_antiAlias > 1) {
        setRenderState(D3DRS_MULTISAMPLEANTIALIAS, 1);
    }

    SCaps caps;
    m_device8->getDeviceCaps(&caps);
    setUpCreatedDevice(caps, reinterpret_cast<uintptr_t>(m_d3d), reinterpret_cast<uintptr_t>(m_device8));
    setRenderMode3D();
    const uint32_t anisotropy = std::min<uint32_t>(m_caps.maxAnisotropy, 16);
    for (uint32_t stage = 0; stage < 4; ++stage) {
        setSamplingState(stage, D3DSAMP_MAXANISOTROPY, anisotropy);
    }
    return true;
}

// Polls the raster status until the blank begins. A failing query also ends the loop, so a device
// that stops answering cannot hang the frame.
void CD3D8Driver::waitForVerticalBlank() {
    SRasterStatus status;
    while (succeeded(m_device8->getRasterStatus(&status)) && !status.inVBlank) {
        os::sleep(0);
    }
}

bool CD3D8Driver::endFrame() {
    CBaseDriver::endFrame();
    if (!m_device8) {
        return false;
    }
    if (failed(m_device8->endScene())) {
        core::getLogger()->log("DIRECT3D8 end scene failed.", core::LOG_WARNING);
        return false;
    }
    // initDevice sets the flag only for a window, as fullscreen modes get their wait from the
    // presentation interval. Devices that cannot report the scanline present without waiting.
    if (m_windowedVsync && (m_caps.caps & D3DCAPS_READ_SCANLINE)) {
        waitForVerticalBlank();
    }
    const TResult result = m_device8->present(m_hasPresentSource ? &m_presentSource : nullptr, nullptr,
                                              m_presentWindow, nullptr);
    if (succeeded(result)) {
        return true;
    }
    if (result == D3DERR_DEVICELOST) {
        m_deviceLost = true;
        core::getLogger()->log("DIRECT3D8 device lost.", core::LOG_WARNING);
    } else {
        core::getLogger()->log("DIRECT3D8 present failed.", core::LOG_WARNING);
    }
    return false;
}

bool CD3D8Driver::reset() {
    core::getLogger()->log("Resetting D3D8 device.", core::LOG_INFO);
    const TResult result = resetAndRestore();
    if (succeeded(result)) {
        return true;
    }
    if (result == D3DERR_DEVICELOST) {
        m_deviceLost = true;
        core::getLogger()->log("Resetting failed due to device lost.", core::LOG_WARNING);
    } else {
        core::getLogger()->log("Resetting failed.", core::LOG_WARNING);
    }
    return false;
}

// Reuses the parameters that initDevice filled in, so the device keeps its chosen format, sample
// count and presentation interval.
TResult CD3D8Driver::resetDeviceObject() {
    return m_device8->reset(&m_presentParams);
}

void CD3D8Driver::onResize(const core::CSize& size) {
    if (!m_device8) {
        return;
    }
    CBaseDriver::onResize(size);
    reset();
}

// Rendering to a texture depends on the allowed switch alone, without asking the base class.
// High-level shaders are refused whatever the base class would answer, in line with the by-name
// constant setters, which fail.
bool CD3D8Driver::hasFeature(uint32_t feature) const {
    if (feature == FEATURE_RENDER_TO_TARGET) {
        return isFeatureAllowed(feature);
    }
    return feature != FEATURE_HIGH_LEVEL_SHADERS && CD3DDriverBase::hasFeature(feature);
}

const char16_t* CD3D8Driver::getName() const {
    return u"Direct3D 8.1";
}

uint32_t CD3D8Driver::getDriverType() const {
    return DRIVER_DIRECT3D8;
}

IDeviceTexture* CD3D8Driver::createDeviceTexture(CSoftwareImage* image) {
    return new CD3D8Texture(image, this);
}

IDeviceTexture* CD3D8Driver::createRenderTargetTexture(const core::CSize& size, uint32_t) {
    return new CD3D8Texture(size, this);
}

// The cast is unchecked: texture must be a CD3D8Texture, as the two creation methods above make.
// Null clears the stage.
void CD3D8Driver::setDeviceTexture(uint32_t stage, IDeviceTexture* texture) {
    m_device8->setTexture(stage, texture ? static_cast<CD3D8Texture*>(texture)->getD3DTexture() : nullptr);
}

// The dynamic cast gives null both for a renderer of another class and for no renderer at all, so
// either counts as having no vertex shader.
bool CD3D8Driver::isProgramVertexShaderCurrent() const {
    const CD3D8AsmShaderRenderer* program =
        dynamic_cast<const CD3D8AsmShaderRenderer*>(getMaterialRenderer(m_currentMaterial.materialType));
    return program && program->hasVertexShader();
}

bool CD3D8Driver::setVertexKind(int32_t kind) {
    m_vertexKind = kind;
    // Direct3D 8 has one slot for either a fixed vertex format or a vertex shader, so sending the
    // kind now would replace the current program's shader. The kind is only remembered.
    if (isProgramVertexShaderCurrent()) {
        return true;
    }
    return sendVertexKind(kind);
}

void CD3D8Driver::drawImageRect(IDeviceTexture* texture, const core::CRect<int32_t>& destination,
                                const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>*,
                                const CColor* cornerColors, bool) {
    if (!texture || !m_device) {
        return;
    }
    // The 2D mode projects pixels, so the quad is given in pixels.
    SStandardVertex quad[4];
    makeImageRectQuad(texture, destination, sourceRect, cornerColors, true, quad);
    setRenderMode2D();
    if (!bindTexture(0, texture)) {
        return;
    }
    drawQuad(quad, VERTEX_STANDARD);
}

bool CD3D8Driver::setRenderTarget(IDeviceTexture* texture, bool clearBackBuffer, bool clearZBuffer,
                                  CColor clearColor) {
    if ((texture && !checkRenderTarget(texture, m_screenSize)) || !m_device8) {
        return false;
    }
    IDirect3DSurface8* surface =
        texture ? static_cast<CD3D8Texture*>(texture)->getRenderTargetSurface() : nullptr;
    // The base class does the switch, and the two lambdas supply the device calls. Direct3D 8 sets
    // the colour target and the depth buffer in a single call, so the current depth surface has to
    // be fetched and passed again.
    const bool switched = switchRenderTarget(
        texture, surface, [this](IDirect3DSurface8** target) { return m_device8->getRenderTarget(target); },
        [this](IDirect3DSurface8* target) {
            // The target keeps the depth buffer the device draws with.
            IDirect3DSurface8* depth = nullptr;
            if (failed(m_device8->getDepthStencilSurface(&depth))) {
                depth = nullptr;
            }
            const TResult result = m_device8->setRenderTarget(target, depth);
            // Fetching the depth surface added a reference, which is given back whether or not the
            // switch worked.
            releaseFaceObject(depth);
            return result;
        });
    if (!switched) {
        return false;
    }
    clearRenderTarget(clearBackBuffer, clearZBuffer, clearColor);
    return true;
}

// Stores the rectangle only; the clip planes follow at the next enableClipRect(true), so a change
// while clipping is on needs that call again.
void CD3D8Driver::setClipRect(const core::CRect<int32_t>& area) {
    m_clipRect = area;
}

void CD3D8Driver::enableClipRect(bool on) {
    if (!on) {
        for (uint32_t index = 0; index < 4; ++index) {
            enableClipPlane(index, false);
        }
        return;
    }
    // Each plane keeps the side where normal . p + distance >= 0: below the top, left of the
    // right edge, above the bottom, right of the left edge.
    const SPlane planes[4] = {
        {core::CVector3d(0, 1, 0), -float(m_clipRect.y1)},
        {core::CVector3d(-1, 0, 0), float(m_clipRect.x2)},
        {core::CVector3d(0, -1, 0), float(m_clipRect.y2)},
        {core::CVector3d(1, 0, 0), -float(m_clipRect.x1)},
    };
    // For the rectangle (10, 20) to (110, 70) the point (60, 30) gives 10, 50, 40 and 50, so all
    // four planes keep it; (5, 30) gives -5 at the last plane and is cut.
    for (uint32_t index = 0; index < 4; ++index) {
        setClipPlane(index, planes[index], true);
    }
}

// The front buffer covers the whole screen, so the surface takes the display mode's size, and
// Direct3D 8 delivers it as A8R8G8B8 whatever the mode's format. The surface is released here only
// when reading the front buffer fails; otherwise it is handed on to readScreenshot.
CSoftwareImage* CD3D8Driver::createScreenshot() {
    SDisplayMode mode;
    if (!m_device8 || failed(m_device8->getDisplayMode(&mode))) {
        return nullptr;
    }
    IDirect3DSurface8* surface = nullptr;
    if (failed(m_device8->createImageSurface(mode.width, mode.height, D3DFMT_A8R8G8B8, &surface))) {
        return nullptr;
    }
    if (failed(m_device8->getFrontBuffer(surface))) {
        surface->release();
        return nullptr;
    }
    return readScreenshot(surface, mode.format);
}

int32_t CD3D8Driver::addProgramMaterial(const char* vertexProgram, const char* pixelProgram,
                                        IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                        int32_t userData) {
    if (!m_device8) {
        return -1;
    }
    CD3D8AsmShaderRenderer* renderer = new CD3D8AsmShaderRenderer(
        m_device, m_device8, callback, getMaterialRenderer(baseMaterial), userData, VERTEX_STANDARD);
    return storeProgramMaterial(renderer, renderer->build(vertexProgram, pixelProgram));
}

// A register holds four floats, so data must have 4 x registerCount values: 3 registers read 12.
// Negative arguments are dropped before the casts make them huge.
void CD3D8Driver::setVertexConstants(const float* data, int32_t startRegister, int32_t registerCount) {
    if (data && m_device8 && startRegister >= 0 && registerCount >= 0) {
        m_device8->setVertexShaderConstant(uint32_t(startRegister), data, uint32_t(registerCount));
    }
}

void CD3D8Driver::setPixelConstants(const float* data, int32_t startRegister, int32_t registerCount) {
    if (data && m_device8 && startRegister >= 0 && registerCount >= 0) {
        m_device8->setPixelShaderConstant(uint32_t(startRegister), data, uint32_t(registerCount));
    }
}

// Assembly programs take their constants by register number, through setVertexConstants.
bool CD3D8Driver::setVertexConstantByName(const char*, const float*, int32_t) {
    core::getLogger()->log("Cannot set constant, no HLSL supported in D3D8", core::LOG_INFO);
    return false;
}

bool CD3D8Driver::setPixelConstantByName(const char*, const float*, int32_t) {
    core::getLogger()->log("Cannot set constant, no HLSL supported in D3D8", core::LOG_INFO);
    return false;
}

} // namespace video
} // namespace tov
