#pragma once

#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/Direct3D8.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/backends/D3DDeviceCalls.h"
#include "engine/video/backends/D3DDriverBase.h"

#include <cstdint>

namespace tov {

class CDriverRegistry;

namespace video {

// The device calls of the shared driver code on the Direct3D 8 face: sampling states are stage
// states, the vertex format goes through SetVertexShader.
class CD3D8DeviceCalls final : public CD3DDeviceCalls<host::d3d::IDirect3DDevice8> {
public:
    host::d3d::TResult setSamplingState(uint32_t stage, uint32_t state, uint32_t value) override {
        return m_device->setTextureStageState(stage, host::d3d::D3DTSS_SAMPLER_FIRST + state, value);
    }
    host::d3d::TResult setVertexFormat(uint32_t fvf) override { return m_device->setVertexShader(fvf); }
};

// The Direct3D 8 back-end, driver type 1: built like the Direct3D 9 one on the same shared code,
// over the Direct3D 8 face of the host. Its differences: clip rectangles are clip planes 0 to 3,
// a windowed device with vertical sync waits for the vertical blank before presenting, render
// targets take the back buffer's format, only assembly shader materials exist. Reference counted;
// createD3D8Driver hands its first reference to the caller. Main thread only.
class CD3D8Driver : public CD3DDriverBase {
public:
    // A driver without a device yet; logs "Using renderer: Direct3D 8.1" at INF (after the base's
    // "Null Device" line). Holds one reference to fileSystem (may be null).
    CD3D8Driver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem);

    // Loads "d3d8.dll" through the module registry and creates the device with its fallbacks;
    // false, with ERR or WRN lines, when no device can be made.
    bool initDevice(const SVideoParams& params);

    // Ends the scene, waits for the vertical blank when windowed with vertical sync, and
    // presents; false, with a WRN line, when that fails (a lost device is remembered for the next
    // beginFrame).
    bool endFrame() override;
    // The base's resize, then a reset with the present parameters as they are.
    void onResize(const core::CSize& size) override;
    // As the Direct3D 9 driver answers, but render to texture always and high-level shaders never.
    bool hasFeature(uint32_t feature) const override;
    // "Direct3D 8.1".
    const char16_t* getName() const override;
    // 1.
    uint32_t getDriverType() const override;

    // A new texture from image (one reference for the caller); returned even when the device
    // made no texture for it.
    IDeviceTexture* createDeviceTexture(CSoftwareImage* image) override;
    // A new render-target texture of size in the back buffer's format (format is not used);
    // returned even when the device made no texture for it.
    IDeviceTexture* createRenderTargetTexture(const core::CSize& size, uint32_t format) override;

    // The image draw in the 2D mode of the current material (its renderer sets the states),
    // with the quad in pixels; neither a clip rectangle nor the alpha-channel flag is used.
    void drawImageRect(IDeviceTexture* texture, const core::CRect<int32_t>& destination,
                       const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                       const CColor* cornerColors, bool useAlpha) override;
    // A texture of this driver that is a render target and not larger than the screen, or null
    // for the back buffer, set with the device's depth buffer; false, with an ERR line, when it
    // cannot be the target (the render-target size then stays).
    bool setRenderTarget(IDeviceTexture* texture, bool clearBackBuffer, bool clearZBuffer,
                         CColor clearColor) override;
    // Stores the clip rectangle for enableClipRect.
    void setClipRect(const core::CRect<int32_t>& area) override;
    // On: clip planes 0 to 3 around the stored rectangle (through the world transform); off:
    // clip planes 0 to 3 disabled.
    void enableClipRect(bool on) override;
    // What the window shows, as a new A8R8G8B8 image of the screen size (one reference for the
    // caller); null when it cannot be read.
    CSoftwareImage* createScreenshot() override;

    // Assembly programs (the vertex program for kind-2 records): stored at the next free
    // renderer index (29 and up), which they return; -1 when they cannot be built.
    int32_t addProgramMaterial(const char* vertexProgram, const char* pixelProgram,
                               IShaderConstantsCallback* callback, uint32_t baseMaterial,
                               int32_t userData) override;

    // The shader constants of the render-state services; the named forms log "Cannot set
    // constant, no HLSL supported in D3D8" at INF and answer false.
    void setVertexConstants(const float* data, int32_t startRegister, int32_t registerCount) override;
    bool setVertexConstantByName(const char* name, const float* floats, int32_t count) override;
    void setPixelConstants(const float* data, int32_t startRegister, int32_t registerCount) override;
    bool setPixelConstantByName(const char* name, const float* floats, int32_t count) override;

    // Sends kind's vertex format every time, even when it is current, except while the current
    // material's program has a vertex shader, which the format would replace.
    bool setVertexKind(int32_t kind) override;

    // The device (not counted); null before initDevice succeeded.
    host::d3d::IDirect3DDevice8* getDevice() const { return m_device8; }

protected:
    // Releases the material renderers while the device exists, then the device and the Direct3D
    // object; the textures still alive forget the driver.
    ~CD3D8Driver() override;

    bool reset() override;
    host::d3d::TResult resetDeviceObject() override;
    void setDeviceTexture(uint32_t stage, IDeviceTexture* texture) override;

private:
    void chooseMultiSampling();
    // Reads the raster status until the vertical blank, sleeping 0 ms between reads; a failed
    // read ends the wait.
    void waitForVerticalBlank();
    bool isProgramVertexShaderCurrent() const;

    host::d3d::SPresentParameters8 m_presentParams;
    host::HostModule m_library = 0;
    host::d3d::IDirect3D8* m_d3d = nullptr;
    host::d3d::IDirect3DDevice8* m_device8 = nullptr;
    CD3D8DeviceCalls m_calls;
    bool m_windowedVsync = false;
    core::CRect<int32_t> m_clipRect;
};

// Enters createD3D8Driver into registry as the creator of driver type 1.
void registerD3D8Driver(CDriverRegistry& registry);

} // namespace video
} // namespace tov
