#include "engine/video/backends/D3D9Driver.h"

#include "engine/core/Logger.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/platform/OsUtils.h"
#include "engine/platform/host/d3d/D3DModules.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/backends/D3D9MaterialRenderers.h"
#include "engine/video/backends/D3D9ShaderRenderers.h"
#include "engine/video/backends/D3D9Texture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace tov {
namespace video {

using namespace host::d3d;

namespace {

const char* getVendorName(uint32_t vendorId) {
    switch (vendorId) {
    case 0x1002:
        return "ATI Technologies Inc.";
    case 0x102B:
        return "Matrox Electronic Systems Ltd.";
    case 0x10DE:
        return "NVIDIA Corporation";
    case 0x121A:
        return "3dfx Interactive Inc";
    case 0x5333:
        return "S3 Graphics Co., Ltd.";
    case 0x8086:
        return "Intel Corporation";
    default:
        return nullptr;
    }
}

} // namespace

IDriver* createD3D9Driver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem) {
    CD3D9Driver* driver = new CD3D9Driver(params, fileSystem);
    if (!driver->initDevice(params)) {
        driver->release();
        return nullptr;
    }
    return driver;
}

void registerD3D9Driver(CDriverRegistry& registry) {
    registry.registerVideoDriver(DRIVER_DIRECT3D9, &createD3D9Driver);
}

CD3D9Driver::CD3D9Driver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem)
    : CBaseDriver(params, fileSystem), m_stencil(params.stencilBuffer), m_windowSize(params.windowSize),
      m_lightRangeLimit(std::sqrt(FLT_MAX)), m_fullscreen(params.fullscreen),
      m_antiAlias(std::min<uint8_t>(params.antiAlias, 16)), m_windowHandle(params.windowHandle) {
    // An impossible wrap mode: the first material always differs from the one "applied before".
    for (CTextureLayer& layer : m_previousMaterial.layers) {
        layer.wrapMode = 5;
    }
    logRendererName();
}

CD3D9Driver::~CD3D9Driver() {
    releaseMaterialRenderers();
    for (CD3D9Texture* texture : m_textures) {
        texture->detachDriver();
    }
    m_textures.clear();
    if (m_screenSurface) {
        m_screenSurface->release();
        m_screenSurface = nullptr;
    }
    if (m_device) {
        m_device->release();
        m_device = nullptr;
    }
    if (m_d3d) {
        m_d3d->release();
        m_d3d = nullptr;
    }
}

bool CD3D9Driver::loadDirect3D() {
    host::CModuleRegistry& modules = host::getModuleRegistry();
    m_library = modules.loadModule("d3d9.dll");
    if (!m_library) {
        core::getLogger()->log("Error, could not load d3d9.dll.", core::LOG_ERROR);
        return false;
    }
    const auto create = reinterpret_cast<TDirect3DCreate9>(modules.getFunction(m_library, "Direct3DCreate9"));
    if (!create) {
        core::getLogger()->log("Error, could not get proc adress of Direct3DCreate9.", core::LOG_ERROR);
        return false;
    }
    m_d3d = create(D3D_SDK_VERSION_9);
    if (!m_d3d) {
        core::getLogger()->log("Error initializing D3D.", core::LOG_ERROR);
        return false;
    }
    return true;
}

void CD3D9Driver::readAdapterIdentifier() {
    SAdapterIdentifier identifier;
    if (failed(m_d3d->getAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier))) {
        return;
    }
    // The texts come from the adapter: make sure they end inside their arrays.
    identifier.description[sizeof identifier.description - 1] = '\0';
    identifier.driver[sizeof identifier.driver - 1] = '\0';
    char line[1200];
    std::snprintf(line, sizeof line, "%s %s %d.%d.%d.%d", identifier.description, identifier.driver,
                  int(identifier.driverVersionHighPart >> 16), int(identifier.driverVersionHighPart & 0xFFFF),
                  int(identifier.driverVersionLowPart >> 16), int(identifier.driverVersionLowPart & 0xFFFF));
    core::getLogger()->log(line, core::LOG_INFO);
    m_vendorId = uint16_t(identifier.vendorId);
    const char* vendor = getVendorName(m_vendorId);
    if (vendor) {
        m_vendorText = vendor;
    } else {
        m_vendorText = "Unknown VendorId: ";
        m_vendorText.appendUInt(m_vendorId);
    }
}

void CD3D9Driver::chooseMultiSampling(uint32_t backBufferFormat) {
    if (m_antiAlias == 0) {
        return;
    }
    for (uint32_t level = m_antiAlias; level >= 1; --level) {
        uint32_t qualityLevels = 0;
        if (succeeded(m_d3d->checkDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backBufferFormat,
                                                        !m_fullscreen, level, &qualityLevels))) {
            m_presentParams.multiSampleType = level;
            m_presentParams.multiSampleQuality = qualityLevels > 0 ? qualityLevels - 1 : 0;
            m_presentParams.swapEffect = D3DSWAPEFFECT_DISCARD;
            m_antiAlias = uint8_t(level);
            return;
        }
    }
    m_antiAlias = 0;
    core::getLogger()->log("Anti aliasing disabled because hardware/driver lacks necessary caps.",
                           core::LOG_WARNING);
}

bool CD3D9Driver::chooseDepthStencilFormat() {
    const uint32_t backBuffer = m_presentParams.backBufferFormat;
    auto supported = [&](uint32_t format) {
        m_presentParams.autoDepthStencilFormat = format;
        return succeeded(m_d3d->checkDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backBuffer,
                                                  D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format));
    };
    if (m_stencil) {
        if (supported(D3DFMT_D24S8)) {
            if (failed(m_d3d->checkDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backBuffer,
                                                     backBuffer, D3DFMT_D24S8))) {
                core::getLogger()->log(
                    "Depth-stencil format is not compatible with display format, disabling stencil buffer.",
                    core::LOG_WARNING);
                m_stencil = false;
            }
        } else if (!supported(D3DFMT_D24X4S4) && !supported(D3DFMT_D15S1)) {
            core::getLogger()->log("Device does not support stencilbuffer, disabling stencil buffer.",
                                   core::LOG_WARNING);
            m_stencil = false;
        }
    }
    if (!m_stencil && !supported(D3DFMT_D32) && !supported(D3DFMT_D24X8) && !supported(D3DFMT_D16)) {
        core::getLogger()->log("Device does not support required depth buffer.", core::LOG_WARNING);
        return false;
    }
    return true;
}

bool CD3D9Driver::createDevice(const SVideoParams& params) {
    const uint32_t fpu = params.highPrecisionFpu ? uint32_t(D3DCREATE_FPU_PRESERVE) : 0u;
    const uint32_t processing[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                                   D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    for (uint32_t kind : processing) {
        SPresentParameters tried = m_presentParams;
        if (succeeded(m_d3d->createDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_windowHandle, fpu | kind,
                                          &tried, &m_device))) {
            m_presentParams = tried;
            break;
        }
        m_device = nullptr;
    }
    if (!m_device) {
        core::getLogger()->log("Was not able to create Direct3D9 device.", core::LOG_ERROR);
        core::getLogger()->log("Was not able to create DIRECT3D9 device.", core::LOG_ERROR);
        return false;
    }
    return true;
}

void CD3D9Driver::readBackBufferFormat() {
    m_backBufferDeviceFormat = D3DFMT_A8R8G8B8;
    IDirect3DSurface9* backBuffer = nullptr;
    if (succeeded(m_device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer) {
        SSurfaceDesc desc;
        if (succeeded(backBuffer->getDesc(&desc))) {
            m_backBufferDeviceFormat =
                desc.format == D3DFMT_X8R8G8B8 ? uint32_t(D3DFMT_A8R8G8B8) : desc.format;
        }
        // Held back buffers would make every later reset fail.
        backBuffer->release();
    }
    m_backBufferFormat = fromD3D9Format(m_backBufferDeviceFormat);
}

bool CD3D9Driver::initDevice(const SVideoParams& params) {
    m_fullscreen = params.fullscreen;
    m_windowSize = params.windowSize;
    m_antiAlias = std::min<uint8_t>(params.antiAlias, 16);
    m_windowHandle = params.windowHandle;

    if (!m_d3d && !loadDirect3D()) {
        return false;
    }
    readAdapterIdentifier();
    SDisplayMode displayMode;
    if (failed(m_d3d->getAdapterDisplayMode(D3DADAPTER_DEFAULT, &displayMode))) {
        core::getLogger()->log("Could not get Adapter Display mode.", core::LOG_ERROR);
        return false;
    }

    m_presentParams = SPresentParameters();
    m_presentParams.backBufferCount = 1;
    m_presentParams.enableAutoDepthStencil = true;
    m_presentParams.presentationInterval =
        params.vsync ? uint32_t(D3DPRESENT_INTERVAL_ONE) : uint32_t(D3DPRESENT_INTERVAL_IMMEDIATE);
    m_presentParams.swapEffect = D3DSWAPEFFECT_DISCARD;
    if (m_fullscreen) {
        m_presentParams.backBufferWidth = uint32_t(std::max(m_windowSize.width, 0));
        m_presentParams.backBufferHeight = uint32_t(std::max(m_windowSize.height, 0));
        m_presentParams.backBufferFormat =
            params.colorBits == 32 ? uint32_t(D3DFMT_X8R8G8B8) : uint32_t(D3DFMT_R5G6B5);
        m_presentParams.windowed = false;
        m_presentParams.fullScreenRefreshRate = 0;
    } else {
        m_presentParams.backBufferFormat = displayMode.format;
        m_presentParams.deviceWindow = m_windowHandle;
        m_presentParams.windowed = true;
    }
    chooseMultiSampling(m_presentParams.backBufferFormat);
    if (!chooseDepthStencilFormat() || !createDevice(params)) {
        return false;
    }

    m_device->getDeviceCaps(&m_caps);
    const uint32_t stencilNeeds = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT;
    if (m_stencil && (m_caps.stencilCaps & stencilNeeds) != stencilNeeds) {
        core::getLogger()->log("Device not able to use stencil buffer, disabling stencil buffer.",
                               core::LOG_WARNING);
        m_stencil = false;
    }
    setVertexKind(VERTEX_2D);
    setFog(m_fogColor, m_linearFog, m_fogStart, m_fogEnd, m_fogDensity, m_pixelFog, m_rangeFog);

    m_nativeHandles.words[0] = 0;
    m_nativeHandles.words[1] = 1;
    m_nativeHandles.words[2] = reinterpret_cast<uintptr_t>(m_d3d);
    m_nativeHandles.words[3] = reinterpret_cast<uintptr_t>(m_device);
    m_nativeHandles.words[4] = m_windowHandle;

    m_resetAll = true;
    createMaterialRenderers();
    m_textureStages = std::min<uint32_t>(m_caps.maxSimultaneousTextures, 4);
    m_clipPlanes = m_caps.maxUserClipPlanes;
    if (m_vendorId == 0x10DE) {
        m_alphaToCoverage =
            succeeded(m_d3d->checkDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0,
                                               D3DRTYPE_SURFACE, makeFourCC('A', 'T', 'O', 'C')));
    } else {
        m_alphaToCoverage = m_vendorId == 0x1002;
    }
    setRenderMode3D();
    readBackBufferFormat();
    return true;
}

void CD3D9Driver::createMaterialRenderers() {
    createD3D9FixedRenderers(m_device, this);
}

bool CD3D9Driver::beginFrame(bool clearBackBuffer, bool clearZBuffer, CColor clearColor,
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
            os::sleep(100);
            cooperative = m_device->testCooperativeLevel();
            if (cooperative == D3DERR_DEVICELOST) {
                return false;
            }
        }
        if (cooperative == D3DERR_DEVICENOTRESET && !reset()) {
            return false;
        }
    }
    uint32_t flags = 0;
    flags |= clearBackBuffer ? uint32_t(D3DCLEAR_TARGET) : 0u;
    flags |= clearZBuffer ? uint32_t(D3DCLEAR_ZBUFFER) : 0u;
    flags |= m_stencil ? uint32_t(D3DCLEAR_STENCIL) : 0u;
    if (failed(m_device->clear(0, nullptr, flags, clearColor.color, 1.0f, 0))) {
        core::getLogger()->log("DIRECT3D9 clear failed.", core::LOG_WARNING);
    }
    if (failed(m_device->beginScene())) {
        core::getLogger()->log("DIRECT3D9 begin scene failed.", core::LOG_WARNING);
        return false;
    }
    return true;
}

bool CD3D9Driver::endFrame() {
    CBaseDriver::endFrame();
    m_resetSinceFrame = false;
    if (!m_device) {
        return false;
    }
    if (failed(m_device->endScene())) {
        core::getLogger()->log("DIRECT3D9 end scene failed.", core::LOG_WARNING);
        return false;
    }
    const TResult result =
        m_device->present(m_hasPresentSource ? &m_presentSource : nullptr, nullptr, m_presentWindow, nullptr);
    if (succeeded(result)) {
        return true;
    }
    switch (result) {
    case D3DERR_DEVICELOST:
        m_deviceLost = true;
        core::getLogger()->log("Present failed: DIRECT3D9 device lost.", core::LOG_WARNING);
        break;
    case D3DERR_INVALIDCALL:
        core::getLogger()->log("Present failed: Invalid Call", core::LOG_WARNING);
        break;
    case D3DERR_DEVICEREMOVED:
        core::getLogger()->log("Present failed: Device removed.", core::LOG_WARNING);
        break;
    default:
        core::getLogger()->log("DIRECT3D9 present failed.", core::LOG_WARNING);
        break;
    }
    return false;
}

void CD3D9Driver::releaseDefaultPoolResources() {
    for (CD3D9Texture* texture : m_textures) {
        texture->releaseDeviceResources();
    }
    if (m_screenSurface) {
        m_screenSurface->release();
        m_screenSurface = nullptr;
        m_renderTargetSize = core::CSize();
    }
}

void CD3D9Driver::restoreDefaultPoolResources() {
    for (CD3D9Texture* texture : m_textures) {
        texture->restoreDeviceResources();
    }
}

bool CD3D9Driver::reset() {
    core::getLogger()->log("Resetting D3D9 device.", core::LOG_INFO);
    m_resetSinceFrame = true;
    // The device refuses to reset while default-pool resources or its own surfaces are held.
    releaseDefaultPoolResources();
    // Whatever the outcome, the device has let go of the textures bound to it.
    for (IDeviceTexture*& bound : m_boundTextures) {
        bound = nullptr;
    }
    const TResult result = m_device->reset(&m_presentParams);
    if (failed(result)) {
        const char* text = nullptr;
        switch (result) {
        case D3DERR_OUTOFVIDEOMEMORY:
            text = "Resetting failed due to out of memory.";
            break;
        case D3DERR_DRIVERINTERNALERROR:
            text = "Resetting failed due to internal error.";
            break;
        case D3DERR_DEVICELOST:
            text = "Resetting failed due to device lost.";
            m_deviceLost = true;
            break;
        case D3DERR_DEVICENOTRESET:
            text = "Resetting failed due to not reset.";
            break;
        case D3DERR_INVALIDCALL:
            text = "Resetting failed due to invalid call.";
            break;
        case D3DERR_DEVICEREMOVED:
            text = "Resetting failed due to device removed.";
            break;
        default:
            break;
        }
        if (text) {
            core::getLogger()->log(text, core::LOG_WARNING);
        } else {
            const std::string line =
                "Resetting failed due to unknown reason: " + std::to_string(int32_t(result));
            core::getLogger()->log(line.c_str(), core::LOG_WARNING);
        }
        return false;
    }
    m_deviceLost = false;
    m_resetAll = true;
    // The device lost every state: make the vertex format and the 3D transforms go out again.
    m_vertexKind = -1;
    setVertexKind(VERTEX_2D);
    m_renderMode = RENDER_MODE_NONE;
    m_transformsChanged = true;
    m_deviceDepthWrite = true;
    setRenderMode3D();
    setFog(m_fogColor, m_linearFog, m_fogStart, m_fogEnd, m_fogDensity, m_pixelFog, m_rangeFog);
    setAmbientColor(m_ambientColor);
    restoreDefaultPoolResources();
    return true;
}

void CD3D9Driver::onResize(const core::CSize& size) {
    if (!m_device) {
        return;
    }
    CBaseDriver::onResize(size);
    m_presentParams.backBufferWidth = uint32_t(std::max(size.width, 0));
    m_presentParams.backBufferHeight = uint32_t(std::max(size.height, 0));
    reset();
}

void CD3D9Driver::clearZBuffer() {
    if (m_device && failed(m_device->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0))) {
        core::getLogger()->log("CD3D9Driver clearZBuffer() failed.", core::LOG_WARNING);
    }
}

bool CD3D9Driver::hasFeature(uint32_t feature) const {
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
        return (m_caps.textureCaps & D3DPTEXTURECAPS_SQUAREONLY) == 0;
    case FEATURE_TEXTURE_NON_POWER_OF_TWO:
        return (m_caps.textureCaps & D3DPTEXTURECAPS_POW2) == 0;
    case FEATURE_COLOR_MASK:
        return (m_caps.primitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE) != 0;
    default:
        return false;
    }
}

void CD3D9Driver::setTextureFlag(uint32_t flag, bool on) {
    if (flag == TEXTURE_CREATE_MIP_MAPS && !hasFeature(FEATURE_MIP_MAP)) {
        on = false;
    }
    CBaseDriver::setTextureFlag(flag, on);
}

const char16_t* CD3D9Driver::getName() const {
    return u"Direct3D 9.0";
}

uint32_t CD3D9Driver::getDriverType() const {
    return DRIVER_DIRECT3D9;
}

uint32_t CD3D9Driver::getMaxPrimitiveCount() const {
    return m_caps.maxPrimitiveCount;
}

uint32_t CD3D9Driver::getBackBufferFormat() const {
    return m_backBufferFormat;
}

const core::CSize& CD3D9Driver::getRenderTargetSize() const {
    return m_renderTargetSize.width != 0 || m_renderTargetSize.height != 0 ? m_renderTargetSize
                                                                           : m_screenSize;
}

const char* CD3D9Driver::getVendorText() const {
    return m_vendorText.c_str();
}

IShaderServices* CD3D9Driver::getShaderServices() {
    return this;
}

IDeviceTexture* CD3D9Driver::createDeviceTexture(CSoftwareImage* image) {
    return new CD3D9Texture(image, this);
}

IDeviceTexture* CD3D9Driver::createRenderTargetTexture(const core::CSize& size, uint32_t format) {
    return new CD3D9Texture(size, format, this);
}

void CD3D9Driver::onTextureCreated(CD3D9Texture* texture) {
    m_textures.push_back(texture);
}

void CD3D9Driver::onTextureDestroyed(CD3D9Texture* texture) {
    m_textures.erase(std::remove(m_textures.begin(), m_textures.end(), texture), m_textures.end());
    // A later texture may be made at the same address: the stage must not take it for this one.
    for (IDeviceTexture*& bound : m_boundTextures) {
        if (bound == texture) {
            bound = nullptr;
        }
    }
}

int32_t CD3D9Driver::getNextProgramMaterialIndex() const {
    return int32_t(std::max<uint32_t>(BUILT_IN_MATERIAL_TYPE_COUNT, getMaterialRendererCount()));
}

int32_t CD3D9Driver::storeProgramMaterial(CMaterialRenderer* renderer, bool built) {
    const int32_t index = built ? setMaterialRenderer(getNextProgramMaterialIndex(), renderer) : -1;
    renderer->release();
    return index;
}

int32_t CD3D9Driver::addHighLevelProgramMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                                 uint32_t vertexTarget, const char* pixelProgram,
                                                 const char* pixelEntryPoint, uint32_t pixelTarget,
                                                 IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                                 int32_t userData) {
    if (!m_device) {
        return -1;
    }
    CD3D9HlslShaderRenderer* renderer =
        new CD3D9HlslShaderRenderer(m_device, this, callback, getMaterialRenderer(baseMaterial), userData);
    return storeProgramMaterial(renderer, renderer->build(vertexProgram, vertexEntryPoint, vertexTarget,
                                                          pixelProgram, pixelEntryPoint, pixelTarget));
}

int32_t CD3D9Driver::addProgramMaterial(const char* vertexProgram, const char* pixelProgram,
                                        IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                        int32_t userData) {
    if (!m_device) {
        return -1;
    }
    CD3D9AsmShaderRenderer* renderer =
        new CD3D9AsmShaderRenderer(m_device, this, callback, getMaterialRenderer(baseMaterial), userData);
    return storeProgramMaterial(renderer, renderer->build(vertexProgram, pixelProgram));
}

void CD3D9Driver::setVertexConstants(const float* data, int32_t startRegister, int32_t registerCount) {
    if (data && m_device && startRegister >= 0 && registerCount >= 0) {
        m_device->setVertexShaderConstantF(uint32_t(startRegister), data, uint32_t(registerCount));
    }
}

void CD3D9Driver::setPixelConstants(const float* data, int32_t startRegister, int32_t registerCount) {
    if (data && m_device && startRegister >= 0 && registerCount >= 0) {
        m_device->setPixelShaderConstantF(uint32_t(startRegister), data, uint32_t(registerCount));
    }
}

bool CD3D9Driver::setConstantByName(bool vertexShader, const char* name, const float* floats, int32_t count) {
    CD3D9MaterialRenderer* renderer =
        dynamic_cast<CD3D9MaterialRenderer*>(getMaterialRenderer(m_currentMaterial.materialType));
    return renderer && renderer->setShaderVariable(vertexShader, name, floats, count);
}

bool CD3D9Driver::setVertexConstantByName(const char* name, const float* floats, int32_t count) {
    return setConstantByName(true, name, floats, count);
}

bool CD3D9Driver::setPixelConstantByName(const char* name, const float* floats, int32_t count) {
    return setConstantByName(false, name, floats, count);
}

} // namespace video
} // namespace tov
