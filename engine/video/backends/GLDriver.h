#pragma once

#include "engine/core/Strings.h"
#include "engine/platform/host/HostGl.h"
#include "engine/video/BaseDriver.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/Material.h"
#include "engine/video/RenderStateServices.h"
#include "engine/video/backends/GLExtensions.h"

#include <cstdint>
#include <vector>

namespace tov {
namespace video {

class CGLTexture;
class CMaterialRenderer;

// The OpenGL video driver (driver type 3): the base driver over an OpenGL context that the host
// layer (host::getHostGl) makes on the window of the video parameters, or offscreen without
// one. Everything beyond OpenGL 1.1 is looked up at run time. It is its own render-state and
// shader services. Main thread only; the context stays current for the driver's life.
class CGLDriver : public CBaseDriver, public IRenderStateServices {
public:
    // Render modes: none yet, the quad batcher's 2D, 3D, and the 2D state of image and shape
    // draws, which every other mode leaves with all states set again.
    enum ERenderMode : uint32_t {
        RENDER_MODE_NONE = 0,
        RENDER_MODE_2D = 1,
        RENDER_MODE_3D = 2,
        RENDER_MODE_IMAGE = 3
    };

    // An unstarted driver; createGLDriver starts it.
    CGLDriver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem);

    // Chooses the pixel format, makes and activates the context and runs the start-up settings;
    // false at the first failure, logged at ERR. A failed swap-interval call is not one.
    bool initialize();

    // Base frame start, then the clears asked (a depth clear turns depth writes on); true.
    bool beginFrame(bool clearBackBuffer, bool clearZBuffer, CColor clearColor, uint32_t windowHandle = 0,
                    const core::CRect<int32_t>* sourceRect = nullptr) override;
    // Base frame end, glFlush, then the buffer swap; false when the swap fails.
    bool endFrame() override;
    // False for a feature switched off; else what the context offers (see the source's table).
    bool hasFeature(uint32_t feature) const override;
    // The 3D states (model-view view x world, the projection) and the material switch; false
    // when the material's renderer skips the draw.
    bool setRenderMode3D() override;
    // The quad batcher's states (an orthographic projection over the render target, model-view
    // the world) and the material switch; false when the material's renderer skips the draw.
    bool setRenderMode2D() override;
    // Stores and loads the transform; a texture transform of a render target flips v.
    void setTransform(uint32_t state, const core::CMatrix44& matrix) override;
    // Copies material into the current material.
    void setMaterial(const CMaterial& material) override;
    // A frame-buffer texture with a depth buffer when the context has frame buffers, else a
    // plain A8R8G8B8 texture of the size limited to the screen (sides that are powers of two
    // become the largest power of two within it), filled by copying the window's pixels. Null
    // when it cannot be made.
    IDeviceTexture* createRenderTargetTexture(const core::CSize& size, uint32_t format) override;
    // Kind 0 (the back buffer) or an auxiliary buffer the context has; false, with an ERR line
    // for kind 1, for any other kind.
    bool setRenderTargetKind(uint32_t kind, bool clearBackBuffer, bool clearZBuffer,
                             CColor clearColor) override;
    // Draws into texture (null: the window), with the viewport and 2D projection over it, then
    // clears as asked; false, with an ERR line, for a texture of another driver.
    bool setRenderTarget(IDeviceTexture* texture, bool clearBackBuffer, bool clearZBuffer,
                         CColor clearColor) override;
    // Clipped to the render target; an empty result keeps the old viewport of OpenGL.
    void setViewport(const core::CRect<int32_t>& area) override;
    // A new CGLTexture for image (count 1 for the caller); null for a null image.
    IDeviceTexture* createDeviceTexture(CSoftwareImage* image) override;
    // Draws from the caller's arrays in the current mode; nothing for empty counts or more
    // than getMaxPrimitiveCount primitives, and never past vertexCount without indices.
    void drawPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indices,
                           uint32_t primitiveCount, uint32_t vertexType, uint32_t indexType,
                           uint32_t primitiveType) override;
    // The quad over destination; clip (null: none) is a scissor box only, a texture of another
    // driver gives an untextured quad.
    void drawImageRect(IDeviceTexture* texture, const core::CRect<int32_t>& destination,
                       const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                       const CColor* cornerColors, bool useAlpha) override;
    // The source clipped by clip and the render target; nothing below one pixel or for a
    // texture of another driver (ERR).
    void drawImage(IDeviceTexture* texture, const core::CPoint2d& position,
                   const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip, CColor color,
                   bool useAlpha) override;
    // One quad per index from position, each advancing by its rectangle's width; the first
    // rectangle with a right edge left of its left edge (or lower edge above its upper edge)
    // ends the list, and so does an index outside sourceRects. clip (null: none) is a scissor box.
    void drawImageList(IDeviceTexture* texture, const core::CPoint2d& position,
                       const core::CArray<core::CRect<int32_t>>& sourceRects,
                       const core::CArray<int32_t>& indices, const core::CRect<int32_t>* clip, CColor color,
                       bool useAlpha);
    // Shapes draw with the current material in the batcher's 2D mode, untextured.
    void drawGradientRect(const core::CRect<int32_t>& area, CColor upperLeft, CColor upperRight,
                          CColor lowerLeft, CColor lowerRight, const core::CRect<int32_t>* clip) override;
    void drawRect(CColor color, const core::CRect<int32_t>& area, const core::CRect<int32_t>* clip) override;
    void drawLine(const core::CVector2d& start, const core::CVector2d& end, CColor color) override;
    // Nothing at a point right of or below the render target.
    void drawPixel(uint32_t x, uint32_t y, CColor color) override;
    // Counts the volume's faces into the stencil buffer; nothing without one.
    void drawShadowVolume(const core::CVector3d* triangles, int32_t count, bool depthFail) override;
    // Darkens where the stencil is not 0; nothing without a stencil buffer.
    void drawShadowOverlay(bool clearStencil, CColor upperLeft, CColor upperRight, CColor lowerLeft,
                           CColor lowerRight) override;
    // Stores the fog and sets it on the context.
    void setFog(CColor color, bool linear, float start, float end, float density, bool pixelFog,
                bool rangeFog) override;
    // From the pixel format set: R8G8B8 or R5G6B5, with alpha A8R8G8B8 or A1R5G5B5.
    uint32_t getBackBufferFormat() const override;
    // The render-target texture's size, else the screen's.
    const core::CSize& getRenderTargetSize() const override;
    // Switches every GL light off and empties the list.
    void removeAllLights() override;
    // Appends the light and enables it: it takes the first free GL light (none free: it waits
    // unlit until one is). Returns its index.
    int32_t addLight(const CLight& light) override;
    uint32_t getMaxLightCount() const override;
    void enableLight(int32_t index, bool on) override;
    // "OpenGL " followed by the context's version number.
    const char16_t* getName() const override;
    // 0xFFFF.
    uint32_t getMaxPrimitiveCount() const override;
    // Base handling, then the viewport over the new size.
    void onResize(const core::CSize& size) override;
    // DRIVER_OPENGL.
    uint32_t getDriverType() const override;
    // The driver itself.
    IShaderServices* getShaderServices() override;
    // Turns depth writes on (recorded for the next material switch) and clears the depth.
    void clearZBuffer() override;
    // The screen as a new R8G8B8 image, top row first (count 1 for the caller); null when it
    // cannot be made.
    CSoftwareImage* createScreenshot() override;
    // Planes the context has (index below its count); false for others.
    bool setClipPlane(uint32_t index, const SPlane& plane, bool enable) override;
    void enableClipPlane(uint32_t index, bool on) override;
    // The scissor box, in pixels of the render target.
    void setClipRect(const core::CRect<int32_t>& area) override;
    void enableClipRect(bool on) override;
    // The light model's ambient colour.
    void setAmbientColor(const CColorF& color) override;
    // The GL_VENDOR text.
    const char* getVendorText() const override;

    // GLSL programs through the shader objects; the entry names and targets are not used. The
    // new material type (the next free one, 29 and up), or -1 when the programs fail.
    int32_t addHighLevelProgramMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                        uint32_t vertexTarget, const char* pixelProgram,
                                        const char* pixelEntryPoint, uint32_t pixelTarget,
                                        IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                        int32_t userData) override;
    // Assembly vertex and fragment programs; the new material type, or -1 when they fail.
    int32_t addProgramMaterial(const char* vertexProgram, const char* pixelProgram,
                               IShaderConstantsCallback* callback, uint32_t baseMaterial,
                               int32_t userData) override;

    // The render-state services.
    void applyBasicStates(const CMaterial& material, const CMaterial& previous, bool resetAll) override;
    // Sets program local parameters start + i of the vertex (fragment) program target.
    void setVertexConstants(const float* data, int32_t startRegister, int32_t registerCount) override;
    // Logs that the material's own services set constants by name (INF); false.
    bool setVertexConstantByName(const char* name, const float* floats, int32_t count) override;
    void setPixelConstants(const float* data, int32_t startRegister, int32_t registerCount) override;
    bool setPixelConstantByName(const char* name, const float* floats, int32_t count) override;
    // The driver itself.
    IDriver* getDriver() override;

    // Binds texture (null: texturing off) to unit; false for a unit the context lacks and, with
    // an ERR line, for a texture of another driver. The unit holds a reference to its texture.
    bool setActiveTexture(uint32_t unit, IDeviceTexture* texture);
    // Switches texturing off on every unit from firstUnit up that holds a texture.
    void unbindTexturesFrom(uint32_t firstUnit);
    // Makes unit the active texture unit (only with multitexture).
    void selectTextureUnit(uint32_t unit);
    // Loads matrix as the texture transform of unit without storing it: multiplied by the flip
    // of render targets when the current material's layer holds one.
    void loadTextureTransform(uint32_t unit, const core::CMatrix44& matrix);
    // The OpenGL texture of texture when this driver made it; null otherwise.
    CGLTexture* findOwnTexture(IDeviceTexture* texture) const;
    const SGLCapabilities& getCapabilities() const { return m_caps; }
    bool hasExtension(uint32_t extension) const { return m_caps.has(extension); }
    // Samples per pixel of the back buffer; 0 without multisampling.
    uint8_t getAntiAlias() const { return m_antiAlias; }
    // Registers renderer as a new material type (one more reference); its type or -1.
    int32_t addProgramRenderer(CMaterialRenderer* renderer);

protected:
    // Releases the textures, renderers and lights, then the context and the drawable.
    ~CGLDriver() override;

private:
    struct SClipPlane {
        SPlane plane;
        bool enabled = false;
    };
    struct SLightSlot {
        // The GL light number (0 upwards); -1 for none.
        int32_t glLight = -1;
        bool enabled = false;
    };

    bool choosePixelFormat(host::IHostGl& gl, host::HostGlDrawable drawable, int32_t& format);
    void applyStartUpSettings(bool stencil);
    // The material switch: the renderer of the current material applied when it differs from
    // the previous one or reset-all is set, then its prepareDraw, whose answer it returns.
    bool switchMaterial(uint32_t vertexType);
    // The renderer of a material type; the solid one for a type without its own.
    CMaterialRenderer* findRenderer(uint32_t type) const;
    // What a change between the 2D and 3D modes starts from: no alpha test, no blending.
    void resetBlending();
    void loadProjection(const core::CMatrix44& matrix);
    void loadModelView();
    void loadOrthographic();
    // The state of image and shape draws (texture, alpha of the colour, alpha channel).
    void setImageState(bool alpha, bool texture, bool alphaChannel);
    // The image state with texture on unit 0 and the colour's alpha; false, drawing nothing,
    // for a texture of another driver.
    bool beginTexturedImage(IDeviceTexture* texture, CColor color, bool useAlpha);
    // Enters the image state from whatever mode there is.
    void enterImageMode();
    // Sets registerCount four-float local parameters of the program target from startRegister.
    void setProgramLocals(GLenum target, const float* data, int32_t startRegister, int32_t registerCount);
    // Draws a quad of the image draws; corners upper left, upper right, lower right, lower left.
    void drawImageQuad(IDeviceTexture* texture, const core::CRect<float>& position,
                       const core::CRect<int32_t>& sourceRect, const CColor* colors);
    void clearBuffers(bool backBuffer, bool depthBuffer, CColor color);
    void setLightOn(uint32_t index);
    void setLightOff(uint32_t index);
    void applyFogStates();
    // The render target ended: a frame-buffer texture unbound, a plain one filled from the window.
    void finishRenderTarget();
    // Client arrays by bit: position, colour, normal, then texture coordinates of units 0 to 3.
    enum EClientArray : uint32_t {
        CLIENT_POSITIONS = 1,
        CLIENT_COLORS = 2,
        CLIENT_NORMALS = 4,
        CLIENT_COORDS = 8,
    };
    // Turns on exactly the client arrays of the bits, switching only those that differ from what
    // the driver left on: a draw leaves its arrays on for the next one.
    void setClientArrays(uint32_t arrays);
    // Makes unit the client unit of the texture-coordinate array calls (with multitexture).
    void selectClientUnit(uint32_t unit);

    SVideoParams m_params;
    SGLCapabilities m_caps;
    host::HostGlDrawable m_drawable = 0;
    host::HostGlContext m_context = 0;
    core::CStringW m_name;
    core::CString m_vendor;
    // Vertex colours as red, green, blue, alpha bytes, for a context without BGRA colour arrays.
    std::vector<uint8_t> m_colorBuffer;
    // The client arrays on (EClientArray bits) and the client texture unit.
    uint32_t m_clientArrays = 0;
    uint32_t m_clientUnit = 0;
    uint32_t m_renderMode = RENDER_MODE_NONE;
    // The 2D texture matrix of unit 0 flips v for a render-target texture.
    bool m_flippedTexture2D = false;
    bool m_resetAll = true;
    uint8_t m_antiAlias = 0;
    CMaterial m_material;
    // One reference to each texture m_material names: a mode switch applies the material again
    // and binds them, even after their owner let them go.
    IDeviceTexture* m_materialTextures[CMaterial::MAX_LAYERS] = {nullptr, nullptr, nullptr, nullptr};
    CMaterial m_lastMaterial;
    // One reference while set.
    IDeviceTexture* m_renderTargetTexture = nullptr;
    // One reference each.
    IDeviceTexture* m_boundTextures[4] = {nullptr, nullptr, nullptr, nullptr};
    std::vector<SClipPlane> m_clipPlanes;
    core::CSize m_renderTargetSize;
    core::CMatrix44 m_textureFlipMatrix;
    uint32_t m_backBufferFormat = COLOR_FORMAT_R8G8B8;
    uint32_t m_drawBuffer = RENDER_TARGET_FRAME_BUFFER;
    bool m_doubleBuffer = true;
    bool m_stereo = false;
    std::vector<SLightSlot> m_lightSlots;
};

} // namespace video
} // namespace tov
