#pragma once

#include "engine/core/Array.h"
#include "engine/core/Strings.h"
#include "engine/video/Driver.h"
#include "engine/video/FpsCounter.h"
#include "engine/video/Light.h"
#include "engine/video/ShaderServices.h"
#include "engine/video/VideoParams.h"
#include "engine/video/VideoTypes.h"

#include <cstdint>

namespace tov {

namespace io {
class IVirtualFileSystem;
} // namespace io

namespace os {
class CTimer;
} // namespace os

namespace video {

class CQuadBatcher;

// The state every driver shares and the answers of the null driver: every drawing request counts
// its primitives and draws nothing. The back-ends derive from it, replace what they implement
// and inherit the rest. Reference counted (count 1 for the creator's caller).
class CBaseDriver : public IDriver, public IShaderServices {
public:
    // Holds one reference to fileSystem (may be null); takes the screen size and colour bits
    // from params; logs "Using renderer: " with the name it answers while it is built.
    CBaseDriver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem);

    // The timer whose real time the frame-rate counter reads (one reference held; null: frames
    // are registered at time 0, so primitives are counted but no rate is measured).
    void setTimer(os::CTimer* timer);
    os::CTimer* getTimer() const { return m_timer; }

    // True when count <= getMaxPrimitiveCount; otherwise logs "Could not draw triangles, too many
    // primitives(%u), maxium is %u." at ERR and returns false.
    bool checkPrimitiveCount(uint32_t count) const;

    bool beginFrame(bool clearBackBuffer, bool clearZBuffer, CColor clearColor, uint32_t windowHandle = 0,
                    const core::CRect<int32_t>* sourceRect = nullptr) override;
    bool endFrame() override;
    bool hasFeature(uint32_t feature) const override;
    void setFeatureAllowed(uint32_t feature, bool allowed) override;
    bool setRenderMode3D() override;
    bool setRenderMode2D() override;
    void setTransform(uint32_t state, const core::CMatrix44& matrix) override;
    const core::CMatrix44& getTransform(uint32_t state) const override;
    void setMaterial(const CMaterial& material) override;
    IDeviceTexture* createTextureFromImage(CSoftwareImage* image) override;
    IDeviceTexture* createEmptyTexture(const core::CSize& size, uint32_t format) override;
    IDeviceTexture* createRenderTargetTexture(const core::CSize& size, uint32_t format) override;
    void makeColorKeyFromPixel(IDeviceTexture* texture, const core::CPoint2d& position) override;
    void makeColorKeyFromColor(IDeviceTexture* texture, CColor color) override;
    bool setRenderTargetKind(uint32_t kind, bool clearBackBuffer, bool clearZBuffer,
                             CColor clearColor) override;
    bool setRenderTarget(IDeviceTexture* texture, bool clearBackBuffer, bool clearZBuffer,
                         CColor clearColor) override;
    void setViewport(const core::CRect<int32_t>& area) override;
    const core::CRect<int32_t>& getViewport() const override;
    IDeviceTexture* createDeviceTexture(CSoftwareImage* image) override;
    void drawPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indices,
                           uint32_t primitiveCount, uint32_t vertexType, uint32_t indexType,
                           uint32_t primitiveType) override;
    void drawTriangleListTangent(const STangentVertex* vertices, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t triangleCount) override;
    void drawTriangleListTwoCoords(const STwoCoordsVertex* vertices, uint32_t vertexCount,
                                   const uint16_t* indices, uint32_t triangleCount) override;
    void drawTriangleListStandard(const SStandardVertex* vertices, uint32_t vertexCount,
                                  const uint16_t* indices, uint32_t triangleCount) override;
    void drawTriangleFanTwoCoords(const STwoCoordsVertex* vertices, uint32_t vertexCount,
                                  const uint16_t* indices, uint32_t triangleCount) override;
    void drawTriangleFanStandard(const SStandardVertex* vertices, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t triangleCount) override;
    void drawImageRect(IDeviceTexture* texture, const core::CRect<int32_t>& destination,
                       const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                       const CColor* cornerColors, bool useAlpha) override;
    void drawImageBatch(IDeviceTexture* texture, const core::CPoint2d& position,
                        const core::CArray<core::CRect<int32_t>>& sourceRects,
                        const core::CArray<int32_t>& indices, int32_t spacing,
                        const core::CRect<int32_t>* clip, CColor color, bool useAlpha) override;
    void drawImage(IDeviceTexture* texture, const core::CPoint2d& position,
                   const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip, CColor color,
                   bool useAlpha) override;
    void drawImageAt(IDeviceTexture* texture, const core::CPoint2d& position) override;
    void drawGradientRect(const core::CRect<int32_t>& area, CColor upperLeft, CColor upperRight,
                          CColor lowerLeft, CColor lowerRight, const core::CRect<int32_t>* clip) override;
    void drawRect(CColor color, const core::CRect<int32_t>& area, const core::CRect<int32_t>* clip) override;
    void drawLine(const core::CVector2d& start, const core::CVector2d& end, CColor color) override;
    void drawPixel(uint32_t x, uint32_t y, CColor color) override;
    void drawPolygon(const core::CVector2d& centre, float radius, CColor color, int32_t vertexCount) override;
    void drawShadowVolume(const core::CVector3d* triangles, int32_t count, bool depthFail) override;
    void drawShadowOverlay(bool clearStencil, CColor upperLeft, CColor upperRight, CColor lowerLeft,
                           CColor lowerRight) override;
    void drawVertexBuffer(const CPrimitiveBuffer* buffer) override;
    void setFog(CColor color, bool linear, float start, float end, float density, bool pixelFog,
                bool rangeFog) override;
    const core::CSize& getScreenSize() const override;
    int32_t getColorBits() const override;
    uint32_t getBackBufferFormat() const override;
    const core::CSize& getRenderTargetSize() const override;
    int32_t getFPS() const override;
    uint32_t getPrimitiveCount(uint32_t which) const override;
    void removeAllLights() override;
    int32_t addLight(const CLight& light) override;
    uint32_t getMaxLightCount() const override;
    uint32_t getLightCount() const override;
    void enableLight(int32_t index, bool on) override;
    const CLight* getLight(uint32_t index) const override;
    // "Null Device".
    const char16_t* getName() const override;
    // 0xFFFFFFFF.
    uint32_t getMaxPrimitiveCount() const override;
    void setTextureFlag(uint32_t flag, bool on) override;
    bool getTextureFlag(uint32_t flag) const override;
    CSoftwareImage* createImageFromData(uint32_t format, const core::CSize& size, void* data, bool useInPlace,
                                        bool deleteData) override;
    void onResize(const core::CSize& size) override;
    int32_t setMaterialRenderer(int32_t index, CMaterialRenderer* renderer,
                                const char* name = nullptr) override;
    CMaterialRenderer* getMaterialRenderer(uint32_t index) const override;
    uint32_t getMaterialRendererCount() const override;
    const char* getMaterialRendererName(uint32_t index) const override;
    void setMaterialRendererName(int32_t index, const char* name) override;
    // A new empty set without an owner.
    CProperties* createPropertiesFromMaterial(const CMaterial& material) override;
    // Nothing.
    void fillMaterialFromProperties(CMaterial& material, CProperties* properties) override;
    const SNativeHandles& getNativeHandles() const override;
    uint32_t getDriverType() const override;
    // Null: the base driver adds no program materials.
    IShaderServices* getShaderServices() override;
    IQuadBatcher* getQuadBatcher() override;
    void clearZBuffer() override;
    CSoftwareImage* createScreenshot() override;
    bool setClipPlane(uint32_t index, const SPlane& plane, bool enable) override;
    void enableClipPlane(uint32_t index, bool on) override;
    void setClipRect(const core::CRect<int32_t>& area) override;
    void enableClipRect(bool on) override;
    void setAmbientColor(const CColorF& color) override;
    // "Not available on this driver."
    const char* getVendorText() const override;
    uint32_t getAuxValue() const override;
    void drawPrimitiveListEx(const void* vertices, uint32_t vertexCount, const void* indices,
                             uint32_t primitiveCount, uint32_t vertexType, uint32_t indexType,
                             uint32_t primitiveType) override;
    uint32_t chooseTextureFormat(uint32_t format) const override;

    // Logs "High level shader materials not available (yet) in this driver, sorry" at INF; -1.
    int32_t addHighLevelProgramMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                        uint32_t vertexTarget, const char* pixelProgram,
                                        const char* pixelEntryPoint, uint32_t pixelTarget,
                                        IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                        int32_t userData) override;
    int32_t addHighLevelProgramMaterialFromFiles(io::IInputFile* vertexProgram, const char* vertexEntryPoint,
                                                 uint32_t vertexTarget, io::IInputFile* pixelProgram,
                                                 const char* pixelEntryPoint, uint32_t pixelTarget,
                                                 IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                                 int32_t userData) override;
    // A name that does not open logs "Could not open vertex shader program file: " or "Could not
    // open pixel shader program file: " with the name at WRN and gives -1.
    int32_t addHighLevelProgramMaterialFromFileNames(const char16_t* vertexProgramName,
                                                     const char* vertexEntryPoint, uint32_t vertexTarget,
                                                     const char16_t* pixelProgramName,
                                                     const char* pixelEntryPoint, uint32_t pixelTarget,
                                                     IShaderConstantsCallback* callback,
                                                     uint32_t baseMaterial, int32_t userData) override;
    // Logs "Shader materials not implemented yet in this driver, sorry." at INF; -1.
    int32_t addProgramMaterial(const char* vertexProgram, const char* pixelProgram,
                               IShaderConstantsCallback* callback, uint32_t baseMaterial,
                               int32_t userData) override;
    int32_t addProgramMaterialFromFileNames(const char16_t* vertexProgramName,
                                            const char16_t* pixelProgramName,
                                            IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                            int32_t userData) override;
    int32_t addProgramMaterialFromFiles(io::IInputFile* vertexProgram, io::IInputFile* pixelProgram,
                                        IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                        int32_t userData) override;

protected:
    // Releases the file system, the quad batcher, the timer and every material renderer.
    ~CBaseDriver() override;

    // Logs "Using renderer: " followed by getName at INF; a back-end calls it once it is built.
    void logRendererName();
    // The first free index a new shader material can take: the built-in count (29) or the end of
    // the table, whichever is larger.
    int32_t getNextFreeMaterialIndex() const;
    // setMaterialRenderer without a name, then releases the caller's reference; returns its result.
    int32_t adoptMaterialRenderer(int32_t index, CMaterialRenderer* renderer);
    // Releases every renderer of the table, in entry order, and empties it.
    void releaseMaterialRenderers();
    // The flag setFeatureAllowed stored; false for a feature outside the table.
    bool isFeatureAllowed(uint32_t feature) const;
    io::IVirtualFileSystem* getFileSystem() const { return m_fileSystem; }

    struct SMaterialRendererEntry {
        core::CString name;
        // One reference held; null for a placeholder.
        CMaterialRenderer* renderer = nullptr;
    };

    core::CArray<CLight> m_lights;
    core::CArray<SMaterialRendererEntry> m_materialRenderers;
    core::CMatrix44 m_transforms[TRANSFORM_COUNT];
    // Set by a back-end's setTransform, cleared when it has applied the transforms.
    bool m_transformsChanged = true;
    core::CRect<int32_t> m_viewport;
    core::CSize m_screenSize;
    int32_t m_colorBits;
    CFpsCounter m_fpsCounter;
    uint32_t m_primitivesThisFrame = 0;
    uint32_t m_textureFlags = TEXTURE_CREATE_MIP_MAPS;
    bool m_linearFog = true;
    float m_fogStart = 50.0f;
    float m_fogEnd = 100.0f;
    float m_fogDensity = 0.01f;
    bool m_pixelFog = false;
    bool m_rangeFog = false;
    CColor m_fogColor = CColor(0x00FFFFFFu);
    SNativeHandles m_nativeHandles;
    bool m_featureAllowed[FEATURE_COUNT];
    uint32_t m_auxValue = 0;

private:
    // The colour-key walk of both colour-key operations; a null position keys on color.
    void makeColorKey(IDeviceTexture* texture, const core::CPoint2d* position, CColor color);

    io::IVirtualFileSystem* m_fileSystem;
    CQuadBatcher* m_quadBatcher = nullptr;
    os::CTimer* m_timer = nullptr;
    // The polygon outline's vertices, kept between calls.
    core::CArray<S2DVertex> m_polygonVertices;
};

} // namespace video
} // namespace tov
