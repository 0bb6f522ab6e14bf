#pragma once

#include "engine/core/Logger.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DTypes.h"
#include "engine/platform/host/d3d/D3DUnknown.h"
#include "engine/video/BaseDriver.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/Material.h"
#include "engine/video/RenderStateServices.h"
#include "engine/video/Vertex.h"
#include "engine/video/backends/D3DDeviceCalls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace video {

class CD3DTextureBase;

// What tells the Direct3D 8 and 9 drivers apart where their shared code runs: the driver type of
// their textures, their log texts and the few states they set differently.
struct SD3DDriverTraits {
    uint32_t driverType;
    // WRN lines of beginFrame and clearZBuffer.
    const char* clearFailed;
    const char* beginSceneFailed;
    const char* clearZBufferFailed;
    // ERR lines when no behaviour flag gives a device, and when no device exists after that.
    const char* createDeviceFailed;
    const char* noDeviceFailed;
    // Whether a texture matrix (transform states 3 to 6) marks the transforms changed.
    bool textureTransformsMarkChange;
    // How many stages, from 0, the image draws' 2D states set to wrap.
    uint32_t wrappedImageStages;
    // The sampling filters of textured image draws.
    uint32_t imageMinFilter;
    uint32_t imageMipFilter;
    uint32_t imageMagFilter;
};

// The part of the Direct3D 8 and 9 back-ends that is the same on both faces: the 2D and 3D modes,
// materials and their renderers, the basic states, transforms, fog, lights and clip planes, the
// start of a frame, drawing from memory, images, shapes, stencil shadows and the viewport. It
// reaches the device through the face's device calls; each back-end adds its creation, frames'
// ends, resets, textures, render targets, clipping and screenshots. Main thread only.
class CD3DDriverBase : public CBaseDriver, public IRenderStateServices {
public:
    // The render modes the device states are set up for.
    enum ERenderMode : int32_t {
        RENDER_MODE_NONE = 0,
        // The batcher's 2D mode, with the pixel projection.
        RENDER_MODE_2D = 1,
        RENDER_MODE_3D = 2,
        RENDER_MODE_STENCIL_OVERLAY = 3,
        RENDER_MODE_SHADOW_DEPTH_PASS = 4,
        RENDER_MODE_SHADOW_DEPTH_FAIL = 5,
        // The image draws' 2D mode: vertices in clip space, identity transforms.
        RENDER_MODE_IMAGE_2D = 6,
    };

    // A driver without a device yet. Holds one reference to fileSystem (may be null).
    CD3DDriverBase(const SVideoParams& params, io::IVirtualFileSystem* fileSystem,
                   const SD3DDriverTraits& traits);

    // Clears and begins the scene; a lost device is tested (with a 100 ms pause while it stays
    // lost) and reset when it can be; false when the frame cannot be drawn.
    bool beginFrame(bool clearBackBuffer, bool clearZBuffer, CColor clearColor, uint32_t windowHandle = 0,
                    const core::CRect<int32_t>* sourceRect = nullptr) override;
    // From the device's capabilities; false for a feature switched off or above 25.
    bool hasFeature(uint32_t feature) const override;
    // Flag 4 (mip maps) stays off on a device without mip-maps.
    void setTextureFlag(uint32_t flag, bool on) override;
    // Clears the depth buffer to 1; a failure logs a WRN line.
    void clearZBuffer() override;
    // The device's most primitives per draw (0 before the device exists).
    uint32_t getMaxPrimitiveCount() const override;
    // The render-target texture's size while one is the target, else the screen's.
    const core::CSize& getRenderTargetSize() const override;

    // Sets the 3D transforms and applies a changed material through its renderer; false
    // without a device.
    bool setRenderMode3D() override;
    // The batcher's 2D mode: pixel projection, changed material applied; false without a device.
    bool setRenderMode2D() override;
    // Stores the transform and sets it on the device (texture states 3 to 6: stages 0 to 3).
    void setTransform(uint32_t state, const core::CMatrix44& matrix) override;
    // Copies material and binds its layers' textures; its states are set by the next draw.
    void setMaterial(const CMaterial& material) override;
    // Stores the fog and sets it on the device.
    void setFog(CColor color, bool linear, float start, float end, float density, bool pixelFog,
                bool rangeFog) override;
    // Switches the device's lights off and empties the list.
    void removeAllLights() override;
    // The light's index in the light list; -1 when the device refuses it.
    int32_t addLight(const CLight& light) override;
    uint32_t getMaxLightCount() const override;
    // Switches a light given to the device on or off; other indices change nothing.
    void enableLight(int32_t index, bool on) override;
    // Stores the ambient light (set again after a reset) and sets it on the device.
    void setAmbientColor(const CColorF& color) override;
    // The plane in world space through the world transform; false for an index the device lacks.
    bool setClipPlane(uint32_t index, const SPlane& plane, bool enable) override;
    void enableClipPlane(uint32_t index, bool on) override;
    // This driver's shader services.
    IShaderServices* getShaderServices() override;

    // Draws from memory in the current 2D or 3D mode (nothing in the other modes); a line loop is
    // a strip and its closing line, kinds 7 to 9 draw nothing.
    void drawPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indices,
                           uint32_t primitiveCount, uint32_t vertexType, uint32_t indexType,
                           uint32_t primitiveType) override;
    // The image draw: vertices in clip space, texture coordinates in source-image pixels.
    void drawImage(IDeviceTexture* texture, const core::CPoint2d& position,
                   const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip, CColor color,
                   bool useAlpha) override;
    // The shapes, in the batcher's 2D mode with the current material and no texture.
    void drawGradientRect(const core::CRect<int32_t>& area, CColor upperLeft, CColor upperRight,
                          CColor lowerLeft, CColor lowerRight, const core::CRect<int32_t>* clip) override;
    void drawLine(const core::CVector2d& start, const core::CVector2d& end, CColor color) override;
    void drawPixel(uint32_t x, uint32_t y, CColor color) override;
    // Stencil shadows; nothing without a stencil buffer.
    void drawShadowVolume(const core::CVector3d* triangles, int32_t count, bool depthFail) override;
    void drawShadowOverlay(bool clearStencil, CColor upperLeft, CColor upperRight, CColor lowerLeft,
                           CColor lowerRight) override;
    // Cut to the screen; a viewport narrower or lower than a pixel logs "Failed setting the
    // viewport." at WRN and is stored without reaching the device.
    void setViewport(const core::CRect<int32_t>& area) override;

    // A line in 3D from start to end in color, through the 3D transforms.
    void drawLine3D(const core::CVector3d& start, const core::CVector3d& end, CColor color);

    // The render-state services of the material renderers.
    void applyBasicStates(const CMaterial& material, const CMaterial& previous, bool resetAll) override;
    IDriver* getDriver() override { return this; }

    // What the textures and renderers of this driver use.

    // The device's capabilities (all 0 before the device exists).
    const host::d3d::SCaps& getCaps() const { return m_caps; }
    // Puts texture (null: none) on stage; true at once when the stage holds it already; false
    // with an ERR line for a texture of another driver.
    bool bindTexture(uint32_t stage, IDeviceTexture* texture);
    // Makes kind's vertex format current (nothing when it is); false with an ERR line when the
    // device refuses it.
    virtual bool setVertexKind(int32_t kind);
    // Sends kind's vertex format (a kind above 4 sends nothing); false with an ERR line when the
    // device refuses it.
    bool sendVertexKind(int32_t kind);
    // A texture of this driver came or goes; the driver forgets a dying texture's stages and
    // keeps its render targets through resets.
    void onTextureCreated(CD3DTextureBase* texture);
    void onTextureDestroyed(CD3DTextureBase* texture);

protected:
    // The back-end releases the material renderers (releaseDeviceUsers) while its device lives.
    ~CD3DDriverBase() override;

    // Resets the device and restores the driver's states; false, with WRN lines, when it fails.
    virtual bool reset() = 0;
    // The face's reset call with the kept present parameters.
    virtual host::d3d::TResult resetDeviceObject() = 0;
    // Puts texture's device texture (null: none) on stage; texture is this driver's.
    virtual void setDeviceTexture(uint32_t stage, IDeviceTexture* texture) = 0;
    // The basic states of the antialias flags, where the face has them; after the colour mask.
    virtual void applyAntiAliasStates(const CMaterial& material, const CMaterial& previous, bool resetAll);

    // Takes what device creation reads of params: the fullscreen flag, the window size, the
    // antialias level (at most 16) and the window handle.
    void storeDeviceParams(const SVideoParams& params);
    // The Direct3D object from the entry point function of the library module, called with
    // sdkVersion; library gets the loaded module. Null, with the ERR line, when the module, the
    // function or the object is missing.
    template <class TDirect3D>
    static TDirect3D* createDirect3D(const char* module, const char* function, uint32_t sdkVersion,
                                     host::HostModule& library);
    // Logs the adapter's description, driver name and version ("%s %s %d.%d.%d.%d") at INF.
    static void logAdapterIdentifier(const host::d3d::SAdapterIdentifier& identifier);
    // The depth-stencil format for the present parameters' back buffer, tried and stored in
    // params as each is tried, with the stencil request switched off where it cannot be met;
    // false, with a WRN line, when no depth format is left.
    template <class TDirect3D, class TPresent>
    bool chooseDepthStencilFormat(TDirect3D* d3d, TPresent& params);
    // A device made with hardware, then mixed, then software vertex processing; params take what
    // the device filled in. Null, with the traits' ERR lines, when none could be made.
    template <class TDevice, class TDirect3D, class TPresent>
    TDevice* createDevice(TDirect3D* d3d, bool fpuPreserve, TPresent& params);
    // After the device exists (m_device set): its capabilities and the stencil test of them, vertex
    // kind 0, the fog, the native handles, the fixed renderers, the stage and clip-plane counts.
    void setUpCreatedDevice(const host::d3d::SCaps& caps, uintptr_t direct3D, uintptr_t device);
    // Lets go of what a reset would refuse, resets (resetDeviceObject) and on success restores the
    // driver's states; the device's result.
    host::d3d::TResult resetAndRestore();
    // Releases the material renderers while the device exists and makes the live textures forget
    // the driver; the back-end calls it before it lets go of its device.
    void releaseDeviceUsers();

    // Stores a built program renderer at the next index and drops the caller's reference; the
    // index, or -1 when it was not built.
    int32_t storeProgramMaterial(CMaterialRenderer* renderer, bool built);

    // Identity transforms (vertices given in clip space), no depth test, lighting or fog, stages
    // 1 to 3 off; the image draws also fill solid and drop specular light.
    void setClipSpaceStates(bool plainImage);
    // The states of the image draws: the plain 2D states, then the texture and blend stages.
    void setPlain2DStates();
    void setImage2DStates(bool vertexAlpha, bool texture, bool alphaChannel);
    // The four kind-2 corners of drawImageRect: destination in clip space of the render target
    // (pixels: false) or in pixels, texture coordinates from sourceRect over texture's source
    // image, corner colours as drawImageRect takes them (null: white). True when a corner's
    // alpha is below 255.
    bool makeImageRectQuad(IDeviceTexture* texture, const core::CRect<int32_t>& destination,
                           const core::CRect<int32_t>& sourceRect, const CColor* cornerColors, bool pixels,
                           SStandardVertex quad[4]) const;
    // Draws the image quad of four records of kind with the quad indices.
    void drawQuad(const void* vertices, int32_t kind);
    void unbindStageZero();
    // A render-target texture for setRenderTarget: this driver's, a render target, not larger
    // than limit; false with the ERR line otherwise.
    bool checkRenderTarget(IDeviceTexture* texture, const core::CSize& limit) const;
    // After a render-target switch: clears what is asked, whatever the result.
    void clearRenderTarget(bool clearBackBuffer, bool clearZBuffer, CColor clearColor);
    // Switches to texture's surface (texture given) or back to the kept screen surface through
    // the face's calls getTarget (TSurface**) and setTarget (TSurface*); the render-target size
    // follows a switch that worked. False, with the ERR line, when a call fails.
    template <class TSurface, class TGet, class TSet>
    bool switchRenderTarget(IDeviceTexture* texture, TSurface* textureSurface, TGet getTarget,
                            TSet setTarget);
    // The screenshot from surface, a copy of the front buffer in a display of displayFormat: the
    // window's client area (the whole surface fullscreen) as a new A8R8G8B8 image of the screen
    // size, alpha 255 for an X8R8G8B8 display. Releases surface; null when it cannot be locked.
    template <class TSurface> CSoftwareImage* readScreenshot(TSurface* surface, uint32_t displayFormat) const;
    // The device's shared form of a matrix of the engine's.
    static host::d3d::SMatrix toDeviceMatrix(const core::CMatrix44& matrix);
    void setDeviceTransform(uint32_t deviceState, const core::CMatrix44& matrix);

    host::d3d::TResult setRenderState(uint32_t state, uint32_t value);
    host::d3d::TResult setStageState(uint32_t stage, uint32_t state, uint32_t value);
    host::d3d::TResult setSamplingState(uint32_t stage, uint32_t state, uint32_t value);

    const SD3DDriverTraits& m_traits;
    // The device as the shared code calls it; null until the back-end made its device.
    ID3DDeviceCalls* m_device = nullptr;
    int32_t m_renderMode = RENDER_MODE_NONE;
    CMaterial m_currentMaterial;
    CMaterial m_previousMaterial;
    bool m_resetAll = true;
    bool m_stencil;
    IDeviceTexture* m_boundTextures[4] = {nullptr, nullptr, nullptr, nullptr};
    // The device's own render target (a surface of the face), kept while a texture is the target.
    host::d3d::IUnknownObject* m_screenSurface = nullptr;
    core::CSize m_renderTargetSize;
    core::CSize m_windowSize;
    uint32_t m_presentWindow = 0;
    bool m_hasPresentSource = false;
    host::d3d::SRect m_presentSource;
    host::d3d::SCaps m_caps;
    int32_t m_vertexKind = -1;
    uint32_t m_textureStages = 0;
    uint32_t m_clipPlanes = 0;
    float m_lightRangeLimit;
    int32_t m_lastLightIndex = -1;
    bool m_deviceLost = false;
    bool m_fullscreen;
    uint8_t m_antiAlias;
    uint32_t m_windowHandle;
    CColorF m_ambientColor;
    // The depth-write state the device holds; transparent types draw without depth writes
    // whatever their material says.
    bool m_deviceDepthWrite = true;

private:
    void applyDeviceTransforms();
    void setShadowVolumeStates(bool depthFail);
    void setShadowOverlayStates(bool alpha);
    void releaseDefaultPoolResources();
    void restoreDefaultPoolResources();
    // Where the screen lies on the front buffer.
    host::d3d::SRect getScreenshotArea() const;
    CSoftwareImage* copyScreenshot(const void* bits, int32_t pitch, bool opaqueDisplay) const;

    // Every live texture of this driver (not counted).
    std::vector<CD3DTextureBase*> m_textures;
};

// A new driver of class TDriver started with params (TDriver::initDevice), one reference for the
// caller; null, the driver destroyed, when it cannot start.
template <class TDriver>
IDriver* createStartedD3DDriver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem) {
    TDriver* driver = new TDriver(params, fileSystem);
    if (!driver->initDevice(params)) {
        driver->release();
        return nullptr;
    }
    return driver;
}

template <class TDirect3D>
TDirect3D* CD3DDriverBase::createDirect3D(const char* module, const char* function, uint32_t sdkVersion,
                                          host::HostModule& library) {
    host::CModuleRegistry& modules = host::getModuleRegistry();
    library = modules.loadModule(module);
    if (!library) {
        core::getLogger()->log((std::string("Error, could not load ") + module + ".").c_str(),
                               core::LOG_ERROR);
        return nullptr;
    }
    using TCreate = TDirect3D* (*)(uint32_t);
    const auto create = reinterpret_cast<TCreate>(modules.getFunction(library, function));
    if (!create) {
        core::getLogger()->log((std::string("Error, could not get proc adress of ") + function + ".").c_str(),
                               core::LOG_ERROR);
        return nullptr;
    }
    TDirect3D* direct3D = create(sdkVersion);
    if (!direct3D) {
        core::getLogger()->log("Error initializing D3D.", core::LOG_ERROR);
    }
    return direct3D;
}

template <class TDirect3D, class TPresent>
bool CD3DDriverBase::chooseDepthStencilFormat(TDirect3D* d3d, TPresent& params) {
    using namespace host::d3d;
    const uint32_t backBuffer = params.backBufferFormat;
    auto supported = [&](uint32_t format) {
        params.autoDepthStencilFormat = format;
        return succeeded(d3d->checkDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backBuffer,
                                                D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format));
    };
    if (m_stencil) {
        if (supported(D3DFMT_D24S8)) {
            if (failed(d3d->checkDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backBuffer, backBuffer,
                                                   D3DFMT_D24S8))) {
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

template <class TDevice, class TDirect3D, class TPresent>
TDevice* CD3DDriverBase::createDevice(TDirect3D* d3d, bool fpuPreserve, TPresent& params) {
    using namespace host::d3d;
    const uint32_t fpu = fpuPreserve ? uint32_t(D3DCREATE_FPU_PRESERVE) : 0u;
    const uint32_t processing[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                                   D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    for (uint32_t kind : processing) {
        TPresent tried = params;
        TDevice* device = nullptr;
        if (succeeded(d3d->createDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_windowHandle, fpu | kind,
                                        &tried, &device)) &&
            device) {
            params = tried;
            return device;
        }
    }
    core::getLogger()->log(m_traits.createDeviceFailed, core::LOG_ERROR);
    core::getLogger()->log(m_traits.noDeviceFailed, core::LOG_ERROR);
    return nullptr;
}

template <class TSurface, class TGet, class TSet>
bool CD3DDriverBase::switchRenderTarget(IDeviceTexture* texture, TSurface* textureSurface, TGet getTarget,
                                        TSet setTarget) {
    using namespace host::d3d;
    if (texture) {
        if (!m_screenSurface) {
            TSurface* screen = nullptr;
            if (failed(getTarget(&screen))) {
                core::getLogger()->log("Could not get previous render target.", core::LOG_ERROR);
                return false;
            }
            m_screenSurface = screen;
        }
        if (failed(setTarget(textureSurface))) {
            core::getLogger()->log("Error: Could not set render target.", core::LOG_ERROR);
            return false;
        }
        m_renderTargetSize = texture->getSize();
        // The batcher's projection follows the target's size.
        m_transformsChanged = true;
    } else if (m_screenSurface) {
        if (failed(setTarget(static_cast<TSurface*>(m_screenSurface)))) {
            core::getLogger()->log("Error: Could not set back to previous render target.", core::LOG_ERROR);
            return false;
        }
        m_renderTargetSize = core::CSize();
        releaseFaceObject(m_screenSurface);
        m_transformsChanged = true;
    }
    return true;
}

template <class TSurface>
CSoftwareImage* CD3DDriverBase::readScreenshot(TSurface* surface, uint32_t displayFormat) const {
    using namespace host::d3d;
    const SRect area = getScreenshotArea();
    SLockedRect locked;
    if (failed(surface->lockRect(&locked, &area, D3DLOCK_READONLY))) {
        surface->release();
        return nullptr;
    }
    CSoftwareImage* image = copyScreenshot(locked.bits, locked.pitch, displayFormat == D3DFMT_X8R8G8B8);
    surface->unlockRect();
    surface->release();
    return image;
}

} // namespace video
} // namespace tov
