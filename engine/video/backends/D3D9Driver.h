#pragma once

#include "engine/core/Strings.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/BaseDriver.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/Material.h"
#include "engine/video/RenderStateServices.h"

#include <cstdint>
#include <vector>

namespace tov {

class CDriverRegistry;

namespace video {

class CD3D9Texture;

// The Direct3D 9 back-end, driver type 2, the one the game selects: frames, device loss and
// reset, render states and the fixed-function material renderers, textures, drawing, render
// targets, screenshots and shader materials, over the Direct3D 9 face of the host. Reference
// counted; createD3D9Driver hands its first reference to the caller. Main thread only.
class CD3D9Driver : public CBaseDriver, public IRenderStateServices {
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

    // A driver without a device yet; logs "Using renderer: Direct3D 9.0" at INF (after the base's
    // "Null Device" line). Holds one reference to fileSystem (may be null).
    CD3D9Driver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem);

    // Loads "d3d9.dll" through the module registry when needed and creates the device with its
    // fallbacks; false, with ERR or WRN lines, when no device can be made.
    bool initDevice(const SVideoParams& params);

    // Clears and begins the scene; a lost device is tested (with a 100 ms pause while it stays
    // lost) and reset when it can be; false when the frame cannot be drawn.
    bool beginFrame(bool clearBackBuffer, bool clearZBuffer, CColor clearColor, uint32_t windowHandle = 0,
                    const core::CRect<int32_t>* sourceRect = nullptr) override;
    // Ends the scene and presents; false, with a WRN line, when that fails (a lost device is
    // remembered for the next beginFrame).
    bool endFrame() override;
    // From the device's capabilities; false for a feature switched off or above 25.
    bool hasFeature(uint32_t feature) const override;
    // Flag 4 (mip maps) stays off on a device without mip-maps.
    void setTextureFlag(uint32_t flag, bool on) override;
    // The back buffer takes size and the device is reset (render targets come back empty).
    void onResize(const core::CSize& size) override;
    // Clears the depth buffer to 1; a failure logs a WRN line.
    void clearZBuffer() override;
    // "Direct3D 9.0".
    const char16_t* getName() const override;
    // 2.
    uint32_t getDriverType() const override;
    // The device's most primitives per draw (0 before the device exists).
    uint32_t getMaxPrimitiveCount() const override;
    // The engine colour format of the back buffer.
    uint32_t getBackBufferFormat() const override;
    // The render-target texture's size while one is the target, else the screen's.
    const core::CSize& getRenderTargetSize() const override;
    // The adapter's vendor name; empty when the adapter identifier could not be read.
    const char* getVendorText() const override;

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

    // A new texture from image (one reference for the caller); returned even when the device
    // made no texture for it.
    IDeviceTexture* createDeviceTexture(CSoftwareImage* image) override;
    // A new render-target texture of size in format (COLOR_FORMAT_UNKNOWN: the back buffer's);
    // returned even when the device made no texture for it.
    IDeviceTexture* createRenderTargetTexture(const core::CSize& size, uint32_t format) override;

    // Draws from memory in the current 2D or 3D mode (nothing in the other modes); a line loop is
    // a strip and its closing line, kinds 7 to 9 draw nothing.
    void drawPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indices,
                           uint32_t primitiveCount, uint32_t vertexType, uint32_t indexType,
                           uint32_t primitiveType) override;
    // The image draws: vertices in clip space, texture coordinates in source-image pixels.
    void drawImageRect(IDeviceTexture* texture, const core::CRect<int32_t>& destination,
                       const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                       const CColor* cornerColors, bool useAlpha) override;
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
    // A texture of this driver that is a render target, or null for the back buffer; false, with
    // an ERR line, when it cannot be the target.
    bool setRenderTarget(IDeviceTexture* texture, bool clearBackBuffer, bool clearZBuffer,
                         CColor clearColor) override;
    // Cut to the screen; a viewport narrower or lower than a pixel logs "Failed setting the
    // viewport." at WRN and is stored without reaching the device.
    void setViewport(const core::CRect<int32_t>& area) override;
    // The scissor rectangle (negative coordinates raised to 0) and its switch.
    void setClipRect(const core::CRect<int32_t>& area) override;
    void enableClipRect(bool on) override;
    // What the window shows, as a new A8R8G8B8 image of the screen size (one reference for the
    // caller); null when it cannot be read.
    CSoftwareImage* createScreenshot() override;

    // A line in 3D from start to end in color, through the 3D transforms.
    void drawLine3D(const core::CVector3d& start, const core::CVector3d& end, CColor color);
    // True from construction and from every reset until the next endFrame.
    bool wasReset() const { return m_resetSinceFrame; }

    // Program materials: stored at the next free renderer index (29 and up), which they return;
    // -1 when they cannot be built.
    int32_t addHighLevelProgramMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                        uint32_t vertexTarget, const char* pixelProgram,
                                        const char* pixelEntryPoint, uint32_t pixelTarget,
                                        IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                        int32_t userData) override;
    // Assembly programs, stored the same way.
    int32_t addProgramMaterial(const char* vertexProgram, const char* pixelProgram,
                               IShaderConstantsCallback* callback, uint32_t baseMaterial,
                               int32_t userData) override;

    // The render-state services of the material renderers.
    void applyBasicStates(const CMaterial& material, const CMaterial& previous, bool resetAll) override;
    void setVertexConstants(const float* data, int32_t startRegister, int32_t registerCount) override;
    bool setVertexConstantByName(const char* name, const float* floats, int32_t count) override;
    void setPixelConstants(const float* data, int32_t startRegister, int32_t registerCount) override;
    bool setPixelConstantByName(const char* name, const float* floats, int32_t count) override;
    IDriver* getDriver() override { return this; }

    // What the textures and renderers of this driver use.

    // The device (not counted); null before initDevice succeeded.
    host::d3d::IDirect3DDevice9* getDevice() const { return m_device; }
    // The device's capabilities (all 0 before the device exists).
    const host::d3d::SCaps& getCaps() const { return m_caps; }
    // The back buffer's Direct3D format (X8R8G8B8 counted as A8R8G8B8).
    uint32_t getBackBufferDeviceFormat() const { return m_backBufferDeviceFormat; }
    // ERenderMode the device states are set up for.
    int32_t getRenderMode() const { return m_renderMode; }
    // Puts texture (null: none) on stage; true at once when the stage holds it already; false
    // with an ERR line for a texture of another driver.
    bool bindTexture(uint32_t stage, IDeviceTexture* texture);
    // Makes kind's vertex format current (nothing when it is); false with an ERR line when the
    // device refuses it.
    bool setVertexKind(int32_t kind);
    // A texture of this driver came or goes; the driver forgets a dying texture's stages and
    // keeps its render targets through resets.
    void onTextureCreated(CD3D9Texture* texture);
    void onTextureDestroyed(CD3D9Texture* texture);

protected:
    // Releases the material renderers while the device exists, then the device and the Direct3D
    // object; the textures still alive forget the driver.
    ~CD3D9Driver() override;

private:
    bool loadDirect3D();
    void readAdapterIdentifier();
    void chooseMultiSampling(uint32_t backBufferFormat);
    bool chooseDepthStencilFormat();
    bool createDevice(const SVideoParams& params);
    void readBackBufferFormat();
    // Resets the device with the kept present parameters and restores the driver's states.
    bool reset();
    // Lets go of what a reset would refuse while it lives (render-target textures, the kept screen
    // surface) and makes the render targets again after a successful reset.
    void releaseDefaultPoolResources();
    void restoreDefaultPoolResources();
    void createMaterialRenderers();
    // The renderer of the type, or null when it has none.
    CMaterialRenderer* getRendererOf(uint32_t materialType) const;
    void applyDeviceTransforms();
    void setDeviceTransform(uint32_t deviceState, const core::CMatrix44& matrix);
    // Identity transforms (vertices given in clip space), no depth test, lighting or fog, stages
    // 1 to 3 off; the image draws also fill solid and drop specular light.
    void setClipSpaceStates(bool plainImage);
    // The states of the image draws: the plain 2D states, then the texture and blend stages.
    void setPlain2DStates();
    void setImage2DStates(bool vertexAlpha, bool texture, bool alphaChannel);
    void setShadowVolumeStates(bool depthFail);
    void setShadowOverlayStates(bool alpha);
    // Draws the image quad of four kind-2 records with the quad indices.
    void drawQuad(const void* vertices, int32_t kind);
    void unbindStageZero();
    // The next index a program material can take.
    int32_t getNextProgramMaterialIndex() const;
    // Stores a built program renderer at the next index and drops the caller's reference; the
    // index, or -1 when it was not built.
    int32_t storeProgramMaterial(CMaterialRenderer* renderer, bool built);
    // The named constant through the current material's renderer.
    bool setConstantByName(bool vertexShader, const char* name, const float* floats, int32_t count);

    host::d3d::TResult setRenderState(uint32_t state, uint32_t value);
    host::d3d::TResult setStageState(uint32_t stage, uint32_t state, uint32_t value);
    host::d3d::TResult setSamplerState(uint32_t sampler, uint32_t state, uint32_t value);

    int32_t m_renderMode = RENDER_MODE_NONE;
    host::d3d::SPresentParameters m_presentParams;
    CMaterial m_currentMaterial;
    CMaterial m_previousMaterial;
    bool m_resetAll = true;
    bool m_stencil;
    IDeviceTexture* m_boundTextures[4] = {nullptr, nullptr, nullptr, nullptr};
    host::HostModule m_library = 0;
    host::d3d::IDirect3D9* m_d3d = nullptr;
    host::d3d::IDirect3DDevice9* m_device = nullptr;
    host::d3d::IDirect3DSurface9* m_screenSurface = nullptr;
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
    uint32_t m_backBufferFormat = COLOR_FORMAT_A8R8G8B8;
    uint32_t m_backBufferDeviceFormat = host::d3d::D3DFMT_A8R8G8B8;
    bool m_deviceLost = false;
    bool m_fullscreen;
    bool m_resetSinceFrame = true;
    uint8_t m_antiAlias;
    uint32_t m_windowHandle;
    CColorF m_ambientColor;
    core::CString m_vendorText;
    uint16_t m_vendorId = 0;
    bool m_alphaToCoverage = false;
    // The depth-write state the device holds; transparent types draw without depth writes
    // whatever their material says.
    bool m_deviceDepthWrite = true;
    // Every live texture of this driver (not counted).
    std::vector<CD3D9Texture*> m_textures;
};

// Enters createD3D9Driver into registry as the creator of driver type 2.
void registerD3D9Driver(CDriverRegistry& registry);

} // namespace video
} // namespace tov
