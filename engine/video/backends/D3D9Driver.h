#pragma once

#include "engine/core/Strings.h"
#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/backends/D3DDeviceCalls.h"
#include "engine/video/backends/D3DDriverBase.h"

#include <cstdint>

namespace tov {

class CDriverRegistry;

namespace video {

// The device calls of the shared driver code on the Direct3D 9 face.
class CD3D9DeviceCalls final : public CD3DDeviceCalls<host::d3d::IDirect3DDevice9> {
public:
    host::d3d::TResult setSamplingState(uint32_t stage, uint32_t state, uint32_t value) override {
        return m_device->setSamplerState(stage, state, value);
    }
    host::d3d::TResult setVertexFormat(uint32_t fvf) override { return m_device->setFvf(fvf); }
};

// The Direct3D 9 back-end, driver type 2, the one the game selects: frames, device loss and
// reset, render states and the fixed-function material renderers, textures, drawing, render
// targets, screenshots and shader materials, over the Direct3D 9 face of the host. Reference
// counted; createD3D9Driver hands its first reference to the caller. Main thread only.
class CD3D9Driver : public CD3DDriverBase {
public:
    // A driver without a device yet; logs "Using renderer: Direct3D 9.0" at INF (after the base's
    // "Null Device" line). Holds one reference to fileSystem (may be null).
    CD3D9Driver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem);

    // Loads "d3d9.dll" through the module registry when needed and creates the device with its
    // fallbacks; false, with ERR or WRN lines, when no device can be made.
    bool initDevice(const SVideoParams& params);

    // Ends the scene and presents; false, with a WRN line, when that fails (a lost device is
    // remembered for the next beginFrame).
    bool endFrame() override;
    // The back buffer takes size and the device is reset (render targets come back empty).
    void onResize(const core::CSize& size) override;
    // "Direct3D 9.0".
    const char16_t* getName() const override;
    // 2.
    uint32_t getDriverType() const override;
    // The engine colour format of the back buffer.
    uint32_t getBackBufferFormat() const override;
    // The adapter's vendor name; empty when the adapter identifier could not be read.
    const char* getVendorText() const override;

    // A new texture from image (one reference for the caller); returned even when the device
    // made no texture for it.
    IDeviceTexture* createDeviceTexture(CSoftwareImage* image) override;
    // A new render-target texture of size in format (COLOR_FORMAT_UNKNOWN: the back buffer's);
    // returned even when the device made no texture for it.
    IDeviceTexture* createRenderTargetTexture(const core::CSize& size, uint32_t format) override;

    // The image draw: vertices in clip space, texture coordinates in source-image pixels, cut by
    // clip through the scissor rectangle.
    void drawImageRect(IDeviceTexture* texture, const core::CRect<int32_t>& destination,
                       const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                       const CColor* cornerColors, bool useAlpha) override;
    // A texture of this driver that is a render target, or null for the back buffer; false, with
    // an ERR line, when it cannot be the target.
    bool setRenderTarget(IDeviceTexture* texture, bool clearBackBuffer, bool clearZBuffer,
                         CColor clearColor) override;
    // The scissor rectangle (negative coordinates raised to 0) and its switch.
    void setClipRect(const core::CRect<int32_t>& area) override;
    void enableClipRect(bool on) override;
    // What the window shows, as a new A8R8G8B8 image of the screen size (one reference for the
    // caller); null when it cannot be read.
    CSoftwareImage* createScreenshot() override;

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

    // The shader constants of the render-state services.
    void setVertexConstants(const float* data, int32_t startRegister, int32_t registerCount) override;
    bool setVertexConstantByName(const char* name, const float* floats, int32_t count) override;
    void setPixelConstants(const float* data, int32_t startRegister, int32_t registerCount) override;
    bool setPixelConstantByName(const char* name, const float* floats, int32_t count) override;

    // The device (not counted); null before initDevice succeeded.
    host::d3d::IDirect3DDevice9* getDevice() const { return m_device9; }
    // The back buffer's Direct3D format (X8R8G8B8 counted as A8R8G8B8).
    uint32_t getBackBufferDeviceFormat() const { return m_backBufferDeviceFormat; }

protected:
    // Releases the material renderers while the device exists, then the device and the Direct3D
    // object; the textures still alive forget the driver.
    ~CD3D9Driver() override;

    bool reset() override;
    host::d3d::TResult resetDeviceObject() override;
    void setDeviceTexture(uint32_t stage, IDeviceTexture* texture) override;
    // Multisampling and line smoothing by the material's antialias flags, alpha to coverage where
    // the vendor has it.
    void applyAntiAliasStates(const CMaterial& material, const CMaterial& previous, bool resetAll) override;

private:
    void readAdapterIdentifier();
    void chooseMultiSampling(uint32_t backBufferFormat);
    void readBackBufferFormat();
    // The named constant through the current material's renderer.
    bool setConstantByName(bool vertexShader, const char* name, const float* floats, int32_t count);

    host::d3d::SPresentParameters m_presentParams;
    host::HostModule m_library = 0;
    host::d3d::IDirect3D9* m_d3d = nullptr;
    host::d3d::IDirect3DDevice9* m_device9 = nullptr;
    CD3D9DeviceCalls m_calls;
    uint32_t m_backBufferFormat = COLOR_FORMAT_A8R8G8B8;
    uint32_t m_backBufferDeviceFormat = host::d3d::D3DFMT_A8R8G8B8;
    bool m_resetSinceFrame = true;
    core::CString m_vendorText;
    uint16_t m_vendorId = 0;
    bool m_alphaToCoverage = false;
};

// Enters createD3D9Driver into registry as the creator of driver type 2.
void registerD3D9Driver(CDriverRegistry& registry);

} // namespace video
} // namespace tov
