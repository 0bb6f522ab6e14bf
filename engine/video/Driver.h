#pragma once

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/video/Vertex.h"

#include <cstdint>

namespace tov {

class CProperties;

namespace video {

class CLight;
class CMaterial;
class CMaterialRenderer;
class CPrimitiveBuffer;
class CSoftwareImage;
class IDeviceTexture;
class IQuadBatcher;
class IShaderServices;

// The handles a back-end exposes: its window and device objects. Pointer-sized words, so that a
// handle of a 64-bit process fits.
struct SNativeHandles {
    uintptr_t words[5] = {0, 0, 0, 0, 0};
};

// A clip plane: points p with normal . p + distance >= 0 are kept.
struct SPlane {
    core::CVector3d normal;
    float distance = 0.0f;
};

// The one interface through which the engine draws: frames, transforms, materials, textures,
// render targets, viewport and clip rectangle, primitive lists, 2D images and shapes, lights, fog,
// material renderers and queries. Reference counted; a driver is destroyed through its count.
// Rectangles are in pixels of the render target, colours 32-bit ARGB.
class IDriver : public virtual IReferenceCounted {
public:
    // Starts a frame, clearing what is asked; windowHandle 0 draws to the device window, a null
    // sourceRect presents all of it. False when the frame cannot be drawn.
    virtual bool beginFrame(bool clearBackBuffer, bool clearZBuffer, CColor clearColor,
                            uint32_t windowHandle = 0, const core::CRect<int32_t>* sourceRect = nullptr) = 0;
    // Ends and presents the frame; false when it could not be presented.
    virtual bool endFrame() = 0;
    // Whether the device offers a feature (EVideoFeature) that is allowed.
    virtual bool hasFeature(uint32_t feature) const = 0;
    // Allows or forbids a feature; a forbidden feature is reported absent.
    virtual void setFeatureAllowed(uint32_t feature, bool allowed) = 0;
    // Switches the device state to 3D or 2D drawing; false when it could not.
    virtual bool setRenderMode3D() = 0;
    virtual bool setRenderMode2D() = 0;
    // Sets one transform (ETransformState); other states are ignored.
    virtual void setTransform(uint32_t state, const core::CMatrix44& matrix) = 0;
    // The stored transform of a state; the identity for a state outside 0 to 6.
    virtual const core::CMatrix44& getTransform(uint32_t state) const = 0;
    // Makes material current for the following draws.
    virtual void setMaterial(const CMaterial& material) = 0;
    // A texture made from image (not kept by the caller's reference); the new texture carries one
    // reference for the caller. Null for a null or empty image or when the driver makes none.
    virtual IDeviceTexture* createTextureFromImage(CSoftwareImage* image) = 0;
    // A texture of size pixels in colour format, made from a blank image; null when no image of
    // that size can be made (a side above 16384) or the driver makes no texture.
    virtual IDeviceTexture* createEmptyTexture(const core::CSize& size, uint32_t format) = 0;
    // A texture to render into (format COLOR_FORMAT_UNKNOWN: the back buffer's); null when none.
    virtual IDeviceTexture* createRenderTargetTexture(const core::CSize& size, uint32_t format) = 0;
    // Makes every pixel of the colour of the pixel at position transparent black and every other
    // pixel opaque; A1R5G5B5 and A8R8G8B8 textures only; null: nothing. Failures log ERR.
    virtual void makeColorKeyFromPixel(IDeviceTexture* texture, const core::CPoint2d& position) = 0;
    // The same with the key colour given (its alpha ignored).
    virtual void makeColorKeyFromColor(IDeviceTexture* texture, CColor color) = 0;
    // Draws into a render-target kind (ERenderTargetKind); false for a kind the driver lacks.
    virtual bool setRenderTargetKind(uint32_t kind, bool clearBackBuffer, bool clearZBuffer,
                                     CColor clearColor) = 0;
    // Draws into texture (null: the frame buffer); false when it cannot.
    virtual bool setRenderTarget(IDeviceTexture* texture, bool clearBackBuffer, bool clearZBuffer,
                                 CColor clearColor) = 0;
    virtual void setViewport(const core::CRect<int32_t>& area) = 0;
    virtual const core::CRect<int32_t>& getViewport() const = 0;
    // The driver's own texture from image (a reference for the caller); null when it makes none.
    virtual IDeviceTexture* createDeviceTexture(CSoftwareImage* image) = 0;
    // Draws primitiveCount primitives (EPrimitiveType) of vertexCount vertices of vertexType,
    // through indices of indexType (null: the vertices in order).
    virtual void drawPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indices,
                                   uint32_t primitiveCount, uint32_t vertexType, uint32_t indexType,
                                   uint32_t primitiveType) = 0;
    // Indexed triangle lists and fans of the 3D vertex records with 16-bit indices.
    virtual void drawTriangleListTangent(const STangentVertex* vertices, uint32_t vertexCount,
                                         const uint16_t* indices, uint32_t triangleCount) = 0;
    virtual void drawTriangleListTwoCoords(const STwoCoordsVertex* vertices, uint32_t vertexCount,
                                           const uint16_t* indices, uint32_t triangleCount) = 0;
    virtual void drawTriangleListStandard(const SStandardVertex* vertices, uint32_t vertexCount,
                                          const uint16_t* indices, uint32_t triangleCount) = 0;
    virtual void drawTriangleFanTwoCoords(const STwoCoordsVertex* vertices, uint32_t vertexCount,
                                          const uint16_t* indices, uint32_t triangleCount) = 0;
    virtual void drawTriangleFanStandard(const SStandardVertex* vertices, uint32_t vertexCount,
                                         const uint16_t* indices, uint32_t triangleCount) = 0;
    // Draws sourceRect of texture stretched onto destination within clip (null: none), with four
    // corner colours (upper-left, lower-left, lower-right, upper-right; null: all white).
    virtual void drawImageRect(IDeviceTexture* texture, const core::CRect<int32_t>& destination,
                               const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                               const CColor* cornerColors, bool useAlpha) = 0;
    // Draws the source rectangles that indices pick, left to right from position, each followed
    // by spacing pixels; indices outside sourceRects are skipped.
    virtual void drawImageBatch(IDeviceTexture* texture, const core::CPoint2d& position,
                                const core::CArray<core::CRect<int32_t>>& sourceRects,
                                const core::CArray<int32_t>& indices, int32_t spacing,
                                const core::CRect<int32_t>* clip, CColor color, bool useAlpha) = 0;
    // Draws sourceRect of texture at position, within clip (null: none), modulated by color.
    virtual void drawImage(IDeviceTexture* texture, const core::CPoint2d& position,
                           const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                           CColor color, bool useAlpha) = 0;
    // Draws the whole source image of texture at position, opaque white; null: nothing.
    virtual void drawImageAt(IDeviceTexture* texture, const core::CPoint2d& position) = 0;
    // Fills area with colours blended between its corners, within clip (null: none).
    virtual void drawGradientRect(const core::CRect<int32_t>& area, CColor upperLeft, CColor upperRight,
                                  CColor lowerLeft, CColor lowerRight, const core::CRect<int32_t>* clip) = 0;
    // Fills area with color within clip (null: none).
    virtual void drawRect(CColor color, const core::CRect<int32_t>& area,
                          const core::CRect<int32_t>* clip) = 0;
    virtual void drawLine(const core::CVector2d& start, const core::CVector2d& end, CColor color) = 0;
    virtual void drawPixel(uint32_t x, uint32_t y, CColor color) = 0;
    // The outline of a regular polygon of vertexCount corners around centre; fewer than 3: nothing.
    virtual void drawPolygon(const core::CVector2d& centre, float radius, CColor color,
                             int32_t vertexCount) = 0;
    // Draws a shadow volume of count triangle vertices into the stencil buffer.
    virtual void drawShadowVolume(const core::CVector3d* triangles, int32_t count, bool depthFail) = 0;
    // Darkens the stencilled area with four corner colours (upper-left, upper-right, lower-left,
    // lower-right).
    virtual void drawShadowOverlay(bool clearStencil, CColor upperLeft, CColor upperRight, CColor lowerLeft,
                                   CColor lowerRight) = 0;
    // Draws a primitive buffer (not owned) with its own counts and types; null: nothing.
    virtual void drawVertexBuffer(const CPrimitiveBuffer* buffer) = 0;
    // Stores the fog: linear from start to end, else exponential with density.
    virtual void setFog(CColor color, bool linear, float start, float end, float density, bool pixelFog,
                        bool rangeFog) = 0;
    // The back-buffer size in pixels.
    virtual const core::CSize& getScreenSize() const = 0;
    virtual int32_t getColorBits() const = 0;
    // The back buffer's colour format (EColorFormat).
    virtual uint32_t getBackBufferFormat() const = 0;
    // The size of what is drawn into: the render texture while one is set, else the screen.
    virtual const core::CSize& getRenderTargetSize() const = 0;
    // Frames per second of the last measuring interval.
    virtual int32_t getFPS() const = 0;
    // 0: primitives of the last frame; 1: primitives per second of the last measuring interval;
    // any other value: all primitives since start.
    virtual uint32_t getPrimitiveCount(uint32_t which) const = 0;
    virtual void removeAllLights() = 0;
    // Appends a copy of light; returns its index.
    virtual int32_t addLight(const CLight& light) = 0;
    virtual uint32_t getMaxLightCount() const = 0;
    virtual uint32_t getLightCount() const = 0;
    virtual void enableLight(int32_t index, bool on) = 0;
    // The stored light, owned by the driver; null when index >= getLightCount.
    virtual const CLight* getLight(uint32_t index) const = 0;
    // The driver's name, owned by the driver.
    virtual const char16_t* getName() const = 0;
    // The most primitives one draw may carry.
    virtual uint32_t getMaxPrimitiveCount() const = 0;
    // Sets or clears a texture creation flag (ETextureCreationFlag); setting 1 or 2 clears both first.
    virtual void setTextureFlag(uint32_t flag, bool on) = 0;
    // True when any bit of flag is set.
    virtual bool getTextureFlag(uint32_t flag) const = 0;
    // A new image over data (useInPlace) or a copy of it, which deleteData frees with the image;
    // one reference for the caller, null when no image of that size can be made.
    virtual CSoftwareImage* createImageFromData(uint32_t format, const core::CSize& size, void* data,
                                                bool useInPlace, bool deleteData) = 0;
    // The window's client area is now size; a viewport that covered the screen covers the new one.
    virtual void onResize(const core::CSize& size) = 0;
    // Puts renderer at entry index (one more reference, the old renderer released), filling
    // missing entries with "null" placeholders; a null name takes the built-in name of the
    // type. Returns index, or -1 for a null renderer or a negative index.
    virtual int32_t setMaterialRenderer(int32_t index, CMaterialRenderer* renderer,
                                        const char* name = nullptr) = 0;
    // The renderer of entry index (no reference added); null without one or past the end.
    virtual CMaterialRenderer* getMaterialRenderer(uint32_t index) const = 0;
    virtual uint32_t getMaterialRendererCount() const = 0;
    // The name of entry index, owned by the driver; null past the end.
    virtual const char* getMaterialRendererName(uint32_t index) const = 0;
    // Renames a program material's entry (index above 28 and below the count); others stay.
    virtual void setMaterialRendererName(int32_t index, const char* name) = 0;
    // A new property set describing material, one reference for the caller.
    virtual CProperties* createPropertiesFromMaterial(const CMaterial& material) = 0;
    // Reads material from properties.
    virtual void fillMaterialFromProperties(CMaterial& material, CProperties* properties) = 0;
    virtual const SNativeHandles& getNativeHandles() const = 0;
    // EDriverType.
    virtual uint32_t getDriverType() const = 0;
    // The program-material services; null where the driver has none.
    virtual IShaderServices* getShaderServices() = 0;
    // The driver's 2D batcher, owned by the driver.
    virtual IQuadBatcher* getQuadBatcher() = 0;
    virtual void clearZBuffer() = 0;
    // The frame as a new A8R8G8B8 image of the screen size (one reference); null when not possible.
    virtual CSoftwareImage* createScreenshot() = 0;
    // Sets a clip plane; false for an index the device lacks.
    virtual bool setClipPlane(uint32_t index, const SPlane& plane, bool enable) = 0;
    virtual void enableClipPlane(uint32_t index, bool on) = 0;
    // The rectangle outside of which nothing is drawn while clipping is on.
    virtual void setClipRect(const core::CRect<int32_t>& area) = 0;
    virtual void enableClipRect(bool on) = 0;
    virtual void setAmbientColor(const CColorF& color) = 0;
    // The adapter's vendor, owned by the driver.
    virtual const char* getVendorText() const = 0;
    // A value nothing sets; 0.
    virtual uint32_t getAuxValue() const = 0;
    // Takes the arguments of drawPrimitiveList and draws nothing, in every driver.
    virtual void drawPrimitiveListEx(const void* vertices, uint32_t vertexCount, const void* indices,
                                     uint32_t primitiveCount, uint32_t vertexType, uint32_t indexType,
                                     uint32_t primitiveType) = 0;
    // The colour format a texture of an image of format gets, by the texture flags 1, 2 and 8.
    virtual uint32_t chooseTextureFormat(uint32_t format) const = 0;

protected:
    ~IDriver() override = default;
};

} // namespace video
} // namespace tov
