/*
 * Runs the Direct3D 9 back-end: it creates the device, presents frames, resets the device and
 * makes textures and shader materials, with the steps common to both faces left to the shared
 * base. initDevice fills m_presentParams, and every later reset sends that same structure again,
 * so a change such as a new size takes effect through it. m_device points at the m_calls wrapper
 * and doubles as the sign that a device exists, while m_device9 is the raw interface behind it.
 * Lost devices are recorded in m_deviceLost by endFrame and reset.
 */
#include "engine/video/backends/D3D9Driver.h"

#include "engine/core/Logger.h"
#include "engine/platform/DriverRegistry.h"
#include "engine/video/backends/D3D9ShaderRenderers.h"
#include "engine/video/backends/D3D9Texture.h"
#include "engine/video/backends/D3DMaterialRenderers.h"

#include <algorithm>
#include <string>

namespace tov {
namespace video {

using namespace host::d3d;

namespace {

// Answers null for an id outside the list, which tells readAdapterIdentifier to build a text from
// the number instead.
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

// The values are matched to the fields of SD3DDriverTraits by position alone, so their order here
// must follow the struct.
const SD3DDriverTraits kD3D9Traits = {DRIVER_DIRECT3D9,
                                      "DIRECT3D9 clear failed.",
                                      "DIRECT3D9 begin scene failed.",
                                      "CD3D9Driver clearZBuffer() failed.",
                                      "Was not able to create Direct3D9 device.",
                                      "Was not able to create DIRECT3D9 device.",
                                      true,
                                      1,
                                      D3DTEXF_LINEAR,
                                      D3DTEXF_POINT,
                                      D3DTEXF_LINEAR};

} // namespace

IDriver* createD3D9Driver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem) {
    return createStartedD3DDriver<CD3D9Driver>(params, fileSystem);
}

void registerD3D9Driver(CDriverRegistry& registry) {
    registry.registerVideoDriver(DRIVER_DIRECT3D9, &createD3D9Driver);
}

CD3D9Driver::CD3D9Driver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem)
    : CD3DDriverBase(params, fileSystem, kD3D9Traits) {
    logRendererName();
}

CD3D9Driver::~CD3D9Driver() {
    // The order matters: whatever uses the device goes first, then the device, then the Direct3D
    // object that made it. m_device is only cleared, since it points at the member m_calls.
    releaseDeviceUsers();
    m_device = nullptr;
    releaseFaceObject(m_device9);
    releaseFaceObject(m_d3d);
}

void CD3D9Driver::readAdapterIdentifier() {
    SAdapterIdentifier identifier;
    // On failure the vendor id and text keep their earlier values and initDevice carries on, so
    // the adapter's identity is not needed to get a device.
    if (failed(m_d3d->getAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier))) {
        return;
    }
    logAdapterIdentifier(identifier);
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
    // Searches downwards from the wanted level for the first one the adapter accepts. With 8
    // wanted and 4 the highest supported, it tries 8, 7, 6, 5 and 4, then stores 4 in m_antiAlias
    // so that the member tells what is really in use.
    for (uint32_t level = m_antiAlias; level >= 1; --level) {
        uint32_t qualityLevels = 0;
        if (succeeded(m_d3d->checkDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backBufferFormat,
                                                        !m_fullscreen, level, &qualityLevels))) {
            m_presentParams.multiSampleType = level;
            // The adapter reports how many quality levels there are, while the parameter is an
            // index from 0: a count of 4 gives 3. A count of 0 is kept at 0, as subtracting from
            // it would wrap around.
            m_presentParams.multiSampleQuality = qualityLevels > 0 ? qualityLevels - 1 : 0;
            // Direct3D 9 allows multisampling only with the discard swap effect.
            m_presentParams.swapEffect = D3DSWAPEFFECT_DISCARD;
            m_antiAlias = uint8_t(level);
            return;
        }
    }
    m_antiAlias = 0;
    core::getLogger()->log("Anti aliasing disabled because hardware/driver lacks necessary caps.",
                           core::LOG_WARNING);
}

void CD3D9Driver::readBackBufferFormat() {
    // Set beforehand so that a back buffer that cannot be read still leaves a usable format.
    m_backBufferDeviceFormat = D3DFMT_A8R8G8B8;
    IDirect3DSurface9* backBuffer = nullptr;
    if (succeeded(m_device9->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer) {
        SSurfaceDesc desc;
        if (succeeded(backBuffer->getDesc(&desc))) {
            m_backBufferDeviceFormat =
                desc.format == D3DFMT_X8R8G8B8 ? uint32_t(D3DFMT_A8R8G8B8) : desc.format;
        }
        // Held back buffers would make every later reset fail.
        backBuffer->release();
    }
    // Kept in two forms: the device's own format code and the engine's colour format derived from
    // it.
    m_backBufferFormat = fromD3DFormat(m_backBufferDeviceFormat);
}

bool CD3D9Driver::initDevice(const SVideoParams& params) {
    storeDeviceParams(params);
    // The Direct3D object survives a failed attempt, so a further call reuses it rather than
    // loading the library again.
    if (!m_d3d) {
        m_d3d = createDirect3D<IDirect3D9>("d3d9.dll", "Direct3DCreate9", D3D_SDK_VERSION_9, m_library);
        if (!m_d3d) {
            return false;
        }
    }
    // Must come before the alpha-to-coverage choice below, which depends on m_vendorId.
    readAdapterIdentifier();
    SDisplayMode displayMode;
    if (failed(m_d3d->getAdapterDisplayMode(D3DADAPTER_DEFAULT, &displayMode))) {
        core::getLogger()->log("Could not get Adapter Display mode.", core::LOG_ERROR);
        return false;
    }

    // Starts from default values, so nothing from an earlier attempt, such as a multisample type,
    // carries over.
    m_presentParams = SPresentParameters();
    m_presentParams.backBufferCount = 1;
    m_presentParams.enableAutoDepthStencil = true;
    m_presentParams.presentationInterval =
        params.vsync ? uint32_t(D3DPRESENT_INTERVAL_ONE) : uint32_t(D3DPRESENT_INTERVAL_IMMEDIATE);
    m_presentParams.swapEffect = D3DSWAPEFFECT_DISCARD;
    if (m_fullscreen) {
        // A negative size is raised to 0 first, because the cast would turn -1 into 4294967295.
        m_presentParams.backBufferWidth = uint32_t(std::max(m_windowSize.width, 0));
        m_presentParams.backBufferHeight = uint32_t(std::max(m_windowSize.height, 0));
        m_presentParams.backBufferFormat =
            params.colorBits == 32 ? uint32_t(D3DFMT_X8R8G8B8) : uint32_t(D3DFMT_R5G6B5);
        m_presentParams.windowed = false;
        m_presentParams.fullScreenRefreshRate = 0;
    } else {
        // A window shares the desktop, so its back buffer takes the current display format and
        // colorBits has no say; the back buffer size is left at the structure's default.
        m_presentParams.backBufferFormat = displayMode.format;
        m_presentParams.deviceWindow = m_windowHandle;
        m_presentParams.windowed = true;
    }
    // Needs the back buffer format chosen above and may change the sample type, quality and swap
    // effect, so it has to run before the parameters are used to create the device.
    chooseMultiSampling(m_presentParams.backBufferFormat);
    if (!chooseDepthStencilFormat(m_d3d, m_presentParams)) {
        return false;
    }
    m_device9 = createDevice<IDirect3DDevice9>(m_d3d, params.highPrecisionFpu, m_presentParams);
    if (!m_device9) {
        return false;
    }
    // The wrapper gets its device before m_device is pointed at it. On a first call each failure
    // above returns with m_device still null, which the other methods take as having no device.
    m_calls.setDevice(m_device9);
    m_device = &m_calls;

    SCaps caps;
    m_device9->getDeviceCaps(&caps);
    setUpCreatedDevice(caps, reinterpret_cast<uintptr_t>(m_d3d), reinterpret_cast<uintptr_t>(m_device9));
    // The two vendors are asked differently: for 0x10DE the adapter is queried for the special
    // surface format code ATOC, while 0x1002 is taken to support alpha to coverage by its id
    // alone.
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

bool CD3D9Driver::endFrame() {
    CBaseDriver::endFrame();
    // Cleared ahead of the device test, so the flag ends with the frame even when nothing can be
    // presented.
    m_resetSinceFrame = false;
    if (!m_device) {
        return false;
    }
    // A scene that cannot be ended is not presented.
    if (failed(m_device9->endScene())) {
        core::getLogger()->log("DIRECT3D9 end scene failed.", core::LOG_WARNING);
        return false;
    }
    // A null source rectangle presents the whole back buffer.
    const TResult result = m_device9->present(m_hasPresentSource ? &m_presentSource : nullptr, nullptr,
                                              m_presentWindow, nullptr);
    if (succeeded(result)) {
        return true;
    }
    switch (result) {
    case D3DERR_DEVICELOST:
        // The only present failure that is remembered; the others are just logged and reported
        // through the result.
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

bool CD3D9Driver::reset() {
    core::getLogger()->log("Resetting D3D9 device.", core::LOG_INFO);
    // Set before the attempt, so it also holds after a failed reset, until the next endFrame
    // clears it.
    m_resetSinceFrame = true;
    const TResult result = resetAndRestore();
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
            // A device can be lost again during the reset itself, so the state is recorded here as
            // well as in endFrame.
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
            // The code is printed as a signed decimal, so a failure shows as a negative number:
            // 0x80004005 reads -2147467259.
            const std::string line =
                "Resetting failed due to unknown reason: " + std::to_string(int32_t(result));
            core::getLogger()->log(line.c_str(), core::LOG_WARNING);
        }
        return false;
    }
    return true;
}

TResult CD3D9Driver::resetDeviceObject() {
    // Supplies only the device call of this face. reset is the entry to use, since it goes through
    // resetAndRestore and reports failures.
    return m_device9->reset(&m_presentParams);
}

void CD3D9Driver::onResize(const core::CSize& size) {
    // Without a device the new size is dropped entirely; not even the base's resize runs.
    if (!m_device) {
        return;
    }
    CBaseDriver::onResize(size);
    m_presentParams.backBufferWidth = uint32_t(std::max(size.width, 0));
    m_presentParams.backBufferHeight = uint32_t(std::max(size.height, 0));
    // The parameters must hold the new size by now, as the reset sends them to the device. Its
    // result is not passed on; a failure shows in the log and, for a lost device, in m_deviceLost.
    reset();
}

const char16_t* CD3D9Driver::getName() const {
    return u"Direct3D 9.0";
}

uint32_t CD3D9Driver::getDriverType() const {
    return DRIVER_DIRECT3D9;
}

uint32_t CD3D9Driver::getBackBufferFormat() const {
    return m_backBufferFormat;
}

const char* CD3D9Driver::getVendorText() const {
    return m_vendorText.c_str();
}

IDeviceTexture* CD3D9Driver::createDeviceTexture(CSoftwareImage* image) {
    return new CD3D9Texture(image, this);
}

IDeviceTexture* CD3D9Driver::createRenderTargetTexture(const core::CSize& size, uint32_t format) {
    return new CD3D9Texture(size, format, this);
}

int32_t CD3D9Driver::addHighLevelProgramMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                                 uint32_t vertexTarget, const char* pixelProgram,
                                                 const char* pixelEntryPoint, uint32_t pixelTarget,
                                                 IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                                 int32_t userData) {
    if (!m_device) {
        return -1;
    }
    CD3D9HlslShaderRenderer* renderer = new CD3D9HlslShaderRenderer(
        m_device, m_device9, callback, getMaterialRenderer(baseMaterial), userData);
    // build runs first, as an argument, and its result travels with the renderer, so
    // storeProgramMaterial is also called for a renderer whose programs could not be made.
    return storeProgramMaterial(renderer, renderer->build(vertexProgram, vertexEntryPoint, vertexTarget,
                                                          pixelProgram, pixelEntryPoint, pixelTarget));
}

int32_t CD3D9Driver::addProgramMaterial(const char* vertexProgram, const char* pixelProgram,
                                        IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                        int32_t userData) {
    if (!m_device) {
        return -1;
    }
    // Unlike the Direct3D 8 renderer, this one is given no vertex kind.
    CD3D9AsmShaderRenderer* renderer = new CD3D9AsmShaderRenderer(
        m_device, m_device9, callback, getMaterialRenderer(baseMaterial), userData);
    return storeProgramMaterial(renderer, renderer->build(vertexProgram, pixelProgram));
}

void CD3D9Driver::setVertexConstants(const float* data, int32_t startRegister, int32_t registerCount) {
    // The signs are checked before the casts, which would turn a negative register into a huge
    // one. A register holds four floats, so a registerCount of 2 reads 8 floats from data.
    if (data && m_device && startRegister >= 0 && registerCount >= 0) {
        m_device9->setVertexShaderConstantF(uint32_t(startRegister), data, uint32_t(registerCount));
    }
}

void CD3D9Driver::setPixelConstants(const float* data, int32_t startRegister, int32_t registerCount) {
    if (data && m_device && startRegister >= 0 && registerCount >= 0) {
        m_device9->setPixelShaderConstantF(uint32_t(startRegister), data, uint32_t(registerCount));
    }
}

bool CD3D9Driver::setConstantByName(bool vertexShader, const char* name, const float* floats, int32_t count) {
    // Looks up the renderer of the current material, so the material must be set before its
    // constants are. The cast gives null for a missing renderer or one of another class, and the
    // answer is then false.
    CD3DMaterialRenderer* renderer =
        dynamic_cast<CD3DMaterialRenderer*>(getMaterialRenderer(m_currentMaterial.materialType));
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
