/*
 * Implements a driver that draws nothing, and with it the state and helpers that real back-ends
 * build on. The drawing helpers for triangles, polygons and buffers end in drawPrimitiveList,
 * which here just counts primitives; beginFrame resets that count and endFrame passes it to the
 * FPS counter. Texture creation ends in createDeviceTexture, which gives null here. Program
 * materials go from file names to open files to texts, and then to a call that reports failure
 * with -1. The driver holds references to its file system, quad batcher, timer and material
 * renderers until it is destroyed.
 */
#include "engine/video/BaseDriver.h"

#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/io/Files.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/Timer.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/Material.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/PixelMemory.h"
#include "engine/video/PrimitiveBuffer.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/SoftwareImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tov {
namespace video {

namespace {

const char* const kUnsupportedKeyFormat =
    "Error: Unsupported texture color format for making color key channel.";
const char* const kKeyLockFailed = "Could not lock texture for making color key channel.";
const char* const kKeyOutside = "Error: Colour key position outside the texture.";

void logText(const char* text, int32_t level) {
    core::getLogger()->log(text, level);
}

// The whole texture can be walked only when its rows are as long as its pitch says.
bool isInside(const core::CPoint2d& position, const core::CSize& size, uint32_t pixelsPerRow) {
    return position.x >= 0 && position.y >= 0 && position.x < size.width && position.y < size.height &&
           static_cast<uint32_t>(position.x) < pixelsPerRow;
}

} // namespace

CBaseDriver::CBaseDriver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem)
    : m_transforms{core::CMatrix44(2), core::CMatrix44(2), core::CMatrix44(2), core::CMatrix44(2),
                   core::CMatrix44(2), core::CMatrix44(2), core::CMatrix44(2)},
      m_screenSize(params.windowSize), m_colorBits(static_cast<int32_t>(params.colorBits)),
      m_fileSystem(fileSystem) {
    IReferenceCounted::addRefIfNotNull(m_fileSystem);
    // Still the base driver here, so the line names "Null Device"; each back-end logs it again.
    logRendererName();
    // The viewport starts as the whole window; onResize compares it with the screen size to decide
    // whether it should follow a new size.
    m_viewport = core::CRect<int32_t>(0, 0, m_screenSize.width, m_screenSize.height);
    m_quadBatcher = new CQuadBatcher(this);
    // Everything is allowed at first. This is the caller's permission only and is kept apart from
    // hasFeature, which says no to each feature here.
    for (bool& allowed : m_featureAllowed) {
        allowed = true;
    }
}

CBaseDriver::~CBaseDriver() {
    // Gives back the references taken in the constructor, in setTimer and in setMaterialRenderer.
    releaseContent(m_fileSystem);
    releaseContent(m_quadBatcher);
    releaseContent(m_timer);
    releaseMaterialRenderers();
}

void CBaseDriver::setTimer(os::CTimer* timer) {
    assignReference(m_timer, timer);
}

bool CBaseDriver::checkPrimitiveCount(uint32_t count) const {
    // The limit returned in this class is 0xFFFFFFFF, which no uint32_t count exceeds, so the
    // check can fail only where a back-end answers with less.
    const uint32_t maximum = getMaxPrimitiveCount();
    if (count <= maximum) {
        return true;
    }
    // The message with two ten-digit numbers takes about 80 characters, so 128 leaves room.
    char text[128];
    std::snprintf(text, sizeof(text), "Could not draw triangles, too many primitives(%u), maxium is %u.",
                  count, maximum);
    logText(text, core::LOG_ERROR);
    return false;
}

void CBaseDriver::logRendererName() {
    core::CStringW line(u"Using renderer: ");
    line += getName();
    core::getLogger()->log(line, core::LOG_INFO);
}

bool CBaseDriver::beginFrame(bool, bool, CColor, uint32_t, const core::CRect<int32_t>*) {
    // The count starts again here, grows in drawPrimitiveList and is read in endFrame. Without
    // this reset, the primitives of one frame would be added to those of the next.
    m_primitivesThisFrame = 0;
    return true;
}

bool CBaseDriver::endFrame() {
    // Without a timer, frames are registered at time 0, but their primitive counts still reach the
    // counter.
    const uint32_t now = m_timer ? m_timer->getRealTime() : 0;
    m_fpsCounter.registerFrame(now, m_primitivesThisFrame);
    return true;
}

bool CBaseDriver::hasFeature(uint32_t) const {
    return false;
}

void CBaseDriver::setFeatureAllowed(uint32_t feature, bool allowed) {
    // A feature number outside the table is ignored here and counts as not allowed in
    // isFeatureAllowed, so neither goes past the array.
    if (feature < FEATURE_COUNT) {
        m_featureAllowed[feature] = allowed;
    }
}

bool CBaseDriver::isFeatureAllowed(uint32_t feature) const {
    return feature < FEATURE_COUNT && m_featureAllowed[feature];
}

bool CBaseDriver::setRenderMode3D() {
    return false;
}

bool CBaseDriver::setRenderMode2D() {
    return false;
}

void CBaseDriver::setTransform(uint32_t, const core::CMatrix44&) {}

const core::CMatrix44& CBaseDriver::getTransform(uint32_t state) const {
    // An unknown state gets the shared identity matrix instead of a read past the table. The
    // setTransform of this class stores nothing, so it does not change what is returned here.
    return state < TRANSFORM_COUNT ? m_transforms[state] : core::getIdentityMatrix();
}

void CBaseDriver::setMaterial(const CMaterial&) {}

IDeviceTexture* CBaseDriver::createTextureFromImage(CSoftwareImage* image) {
    // An image that refused its size has no pixels and gives no texture.
    if (!image || !image->getData()) {
        return nullptr;
    }
    return createDeviceTexture(image);
}

IDeviceTexture* CBaseDriver::createEmptyTexture(const core::CSize& size, uint32_t format) {
    CSoftwareImage* image = new CSoftwareImage(content::CCreationParams(), format, size);
    IDeviceTexture* texture = createTextureFromImage(image);
    // The image served only as the source. The reference from new is dropped whether or not a
    // texture came of it, so a texture that still needs the image must hold a reference of its
    // own.
    image->release();
    return texture;
}

IDeviceTexture* CBaseDriver::createRenderTargetTexture(const core::CSize&, uint32_t) {
    return nullptr;
}

void CBaseDriver::makeColorKeyFromPixel(IDeviceTexture* texture, const core::CPoint2d& position) {
    // With a position given, the key is read from the texture and the colour passed here is not
    // used.
    makeColorKey(texture, &position, CColor());
}

void CBaseDriver::makeColorKeyFromColor(IDeviceTexture* texture, CColor color) {
    // A null position makes the colour itself the key.
    makeColorKey(texture, nullptr, color);
}

// Makes the pixels of the key colour fully transparent and the others fully opaque. Alpha is set
// in both the key and each pixel before they are compared, so only the colour bits decide. In
// A8R8G8B8 with key 0xFFFF00FF, the pixel 0x80FF00FF becomes 0, and 0x80123456 becomes 0xFF123456:
// the alpha that was there before is lost.
void CBaseDriver::makeColorKey(IDeviceTexture* texture, const core::CPoint2d* position, CColor color) {
    if (!texture) {
        return;
    }
    const uint32_t format = texture->getColorFormat();
    if (format != COLOR_FORMAT_A1R5G5B5 && format != COLOR_FORMAT_A8R8G8B8) {
        logText(kUnsupportedKeyFormat, core::LOG_ERROR);
        return;
    }
    const core::CSize size = texture->getSize();
    // The pitch is known only after the lock, so the largest value switches off the row test for
    // now; it is made again below with the real row length.
    if (position && !isInside(*position, size, 0xFFFFFFFFu)) {
        logText(kKeyOutside, core::LOG_ERROR);
        return;
    }
    uint8_t* pixels = static_cast<uint8_t*>(texture->lock(false));
    if (!pixels) {
        logText(kKeyLockFailed, core::LOG_ERROR);
        return;
    }
    const bool wide = format == COLOR_FORMAT_A8R8G8B8;
    const uint32_t bytesPerPixel = wide ? 4 : 2;
    // The bits that hold alpha: the top byte of a 32-bit pixel, the top bit of a 16-bit one.
    const uint32_t alphaBits = wide ? 0xFF000000u : 0x8000u;
    const uint64_t pitch = texture->getPitch();
    // Rows may be longer than the image is wide: a pitch of 512 bytes at 4 bytes per pixel gives
    // 128 pixels, even for a width of 100.
    const uint32_t pixelsPerRow = static_cast<uint32_t>(pitch / bytesPerPixel);
    uint32_t key;
    if (position) {
        if (!isInside(*position, size, pixelsPerRow)) {
            // From the lock on, each way out has to unlock the texture, this early return
            // included.
            texture->unlock();
            logText(kKeyOutside, core::LOG_ERROR);
            return;
        }
        // The row offset is worked out in 64 bits, so that y times pitch cannot overflow 32 bits
        // in a large texture.
        const uint8_t* keyPixel = pixels + static_cast<uint64_t>(position->y) * pitch +
                                  static_cast<uint64_t>(position->x) * bytesPerPixel;
        key = (wide ? readPixel32(keyPixel) : readPixel16(keyPixel)) | alphaBits;
    } else {
        // The key must have the layout of the pixels it is compared with, so a 16-bit texture
        // needs the colour converted first: 0xFFFF00FF becomes 0xFC1F.
        key = (wide ? color.color : convertPixelA8R8G8B8ToA1R5G5B5(color.color)) | alphaBits;
    }
    for (int64_t y = 0; y < size.height; ++y) {
        uint8_t* row = pixels + static_cast<uint64_t>(y) * pitch;
        // Runs to the end of the pitch, so padding pixels behind the image's width are rewritten
        // as well.
        for (uint32_t x = 0; x < pixelsPerRow; ++x) {
            uint8_t* pixel = row + static_cast<uint64_t>(x) * bytesPerPixel;
            const uint32_t opaque = (wide ? readPixel32(pixel) : readPixel16(pixel)) | alphaBits;
            // A match loses its colour along with its alpha and becomes zero in all bits.
            const uint32_t result = opaque == key ? 0u : opaque;
            if (wide) {
                writePixel32(pixel, result);
            } else {
                writePixel16(pixel, result);
            }
        }
    }
    texture->unlock();
}

bool CBaseDriver::setRenderTargetKind(uint32_t kind, bool clearBackBuffer, bool clearZBuffer,
                                      CColor clearColor) {
    // Only the frame buffer can be chosen by kind, and it is passed on as a null texture. The
    // setRenderTarget of this class then answers false, so the result is false here for this kind
    // too.
    if (kind != RENDER_TARGET_FRAME_BUFFER) {
        return false;
    }
    return setRenderTarget(nullptr, clearBackBuffer, clearZBuffer, clearColor);
}

bool CBaseDriver::setRenderTarget(IDeviceTexture*, bool, bool, CColor) {
    return false;
}

void CBaseDriver::setViewport(const core::CRect<int32_t>&) {}

const core::CRect<int32_t>& CBaseDriver::getViewport() const {
    return m_viewport;
}

// Last step of createTextureFromImage and, through it, of createEmptyTexture. With the null
// returned here, both give no texture.
IDeviceTexture* CBaseDriver::createDeviceTexture(CSoftwareImage*) {
    return nullptr;
}

void CBaseDriver::drawPrimitiveList(const void*, uint32_t, const void*, uint32_t primitiveCount, uint32_t,
                                    uint32_t, uint32_t) {
    // The only effect of drawing here; vertices and indices are not looked at. A back-end that
    // draws in its own version must add to this count as well, or endFrame reports too few
    // primitives.
    m_primitivesThisFrame += primitiveCount;
}

// This helper and the four after it differ only in vertex type and primitive type. The pointer
// loses its type in drawPrimitiveList, so the constant passed along must match the vertex
// structure.
void CBaseDriver::drawTriangleListTangent(const STangentVertex* vertices, uint32_t vertexCount,
                                          const uint16_t* indices, uint32_t triangleCount) {
    drawPrimitiveList(vertices, vertexCount, indices, triangleCount, VERTEX_TANGENTS, INDEX_16BIT,
                      PRIMITIVE_TRIANGLES);
}

void CBaseDriver::drawTriangleListTwoCoords(const STwoCoordsVertex* vertices, uint32_t vertexCount,
                                            const uint16_t* indices, uint32_t triangleCount) {
    drawPrimitiveList(vertices, vertexCount, indices, triangleCount, VERTEX_TWO_COORDS, INDEX_16BIT,
                      PRIMITIVE_TRIANGLES);
}

void CBaseDriver::drawTriangleListStandard(const SStandardVertex* vertices, uint32_t vertexCount,
                                           const uint16_t* indices, uint32_t triangleCount) {
    drawPrimitiveList(vertices, vertexCount, indices, triangleCount, VERTEX_STANDARD, INDEX_16BIT,
                      PRIMITIVE_TRIANGLES);
}

// The triangles of a fan share their first vertex, so n triangles take n + 2 indices, where a list
// takes 3n.
void CBaseDriver::drawTriangleFanTwoCoords(const STwoCoordsVertex* vertices, uint32_t vertexCount,
                                           const uint16_t* indices, uint32_t triangleCount) {
    drawPrimitiveList(vertices, vertexCount, indices, triangleCount, VERTEX_TWO_COORDS, INDEX_16BIT,
                      PRIMITIVE_TRIANGLE_FAN);
}

void CBaseDriver::drawTriangleFanStandard(const SStandardVertex* vertices, uint32_t vertexCount,
                                          const uint16_t* indices, uint32_t triangleCount) {
    drawPrimitiveList(vertices, vertexCount, indices, triangleCount, VERTEX_STANDARD, INDEX_16BIT,
                      PRIMITIVE_TRIANGLE_FAN);
}

void CBaseDriver::drawImageRect(IDeviceTexture*, const core::CRect<int32_t>&, const core::CRect<int32_t>&,
                                const core::CRect<int32_t>*, const CColor*, bool) {}

// Draws the chosen rectangles side by side from left to right, as for a line of glyphs. Only x
// moves on; y stays that of position for the whole batch.
void CBaseDriver::drawImageBatch(IDeviceTexture* texture, const core::CPoint2d& position,
                                 const core::CArray<core::CRect<int32_t>>& sourceRects,
                                 const core::CArray<int32_t>& indices, int32_t spacing,
                                 const core::CRect<int32_t>* clip, CColor color, bool useAlpha) {
    core::CPoint2d at = position;
    for (uint32_t i = 0; i < indices.size(); ++i) {
        const int32_t index = indices[i];
        // An index the caller's rectangles do not have would be read past their end.
        if (index < 0 || static_cast<uint32_t>(index) >= sourceRects.size()) {
            // A skipped index leaves no gap, because the position moves only after a drawn
            // rectangle.
            continue;
        }
        const core::CRect<int32_t>& source = sourceRects[static_cast<uint32_t>(index)];
        drawImage(texture, at, source, clip, color, useAlpha);
        // From x = 10, a rectangle 8 wide with spacing 1 puts the next one at 19; a negative
        // spacing moves them closer together.
        at.x += source.x2 - source.x1 + spacing;
    }
}

void CBaseDriver::drawImage(IDeviceTexture*, const core::CPoint2d&, const core::CRect<int32_t>&,
                            const core::CRect<int32_t>*, CColor, bool) {}

void CBaseDriver::drawImageAt(IDeviceTexture* texture, const core::CPoint2d& position) {
    // Tested here because the size is read from the texture before drawImage gets to see it.
    if (!texture) {
        return;
    }
    // The rectangle spans the source size, where makeColorKey works with getSize, the size of the
    // stored pixels.
    const core::CSize source = texture->getSourceSize();
    drawImage(texture, position, core::CRect<int32_t>(0, 0, source.width, source.height), nullptr,
              CColor(0xFFFFFFFFu), false);
}

void CBaseDriver::drawGradientRect(const core::CRect<int32_t>&, CColor, CColor, CColor, CColor,
                                   const core::CRect<int32_t>*) {}

void CBaseDriver::drawRect(CColor color, const core::CRect<int32_t>& area, const core::CRect<int32_t>* clip) {
    // Four equal corner colours make the gradient a plain fill, so a back-end that draws gradients
    // gets this one without more code.
    drawGradientRect(area, color, color, color, color, clip);
}

void CBaseDriver::drawLine(const core::CVector2d&, const core::CVector2d&, CColor) {}

void CBaseDriver::drawPixel(uint32_t, uint32_t, CColor) {}

// Draws the outline of a regular polygon as a strip of lines. The corners start at centre.y +
// radius and go round in equal steps: radius 10 around (0, 0) with 4 corners gives about (0, 10),
// (10, 0), (0, -10) and (-10, 0). Fewer than 3 corners draw nothing.
void CBaseDriver::drawPolygon(const core::CVector2d& centre, float radius, CColor color,
                              int32_t vertexCount) {
    if (vertexCount < 3) {
        return;
    }
    const uint32_t n = static_cast<uint32_t>(vertexCount);
    // The array is a member that is refilled on each call, so the vertex pointer handed to
    // drawPrimitiveList holds good only until the next polygon.
    m_polygonVertices.setCount(0);
    for (uint32_t i = 0; i < n; ++i) {
        const float angle = static_cast<float>(i) / static_cast<float>(n) * 6.2831855f;
        S2DVertex vertex;
        vertex.x = centre.x + radius * std::sin(angle);
        vertex.y = centre.y + radius * std::cos(angle);
        vertex.color = color;
        m_polygonVertices.push_back(vertex);
    }
    // The first corner comes again at the end to close the outline: n lines in a strip need n + 1
    // points, so 4 corners make 5 vertices.
    m_polygonVertices.push_back(m_polygonVertices[0]);
    setRenderMode2D();
    // The null index pointer means that the vertices are taken in their stored order, which a
    // back-end has to support for this call.
    drawPrimitiveList(m_polygonVertices.data(), n + 1, nullptr, n, VERTEX_2D, INDEX_16BIT,
                      PRIMITIVE_LINE_STRIP);
}

void CBaseDriver::drawShadowVolume(const core::CVector3d*, int32_t, bool) {}

void CBaseDriver::drawShadowOverlay(bool, CColor, CColor, CColor, CColor) {}

void CBaseDriver::drawVertexBuffer(const CPrimitiveBuffer* buffer) {
    if (!buffer) {
        return;
    }
    // The buffer describes its own vertex and primitive type, but the index size is fixed: its
    // indices are passed on as 16-bit ones.
    drawPrimitiveList(buffer->getVertices(), buffer->getVertexCount(), buffer->getIndices(),
                      buffer->getPrimitiveCount(), buffer->getVertexType(), INDEX_16BIT,
                      buffer->getPrimitiveType());
}

void CBaseDriver::setFog(CColor color, bool linear, float start, float end, float density, bool pixelFog,
                         bool rangeFog) {
    // Fog is only remembered here and nothing goes to a device; a back-end has to apply the values
    // itself.
    m_fogColor = color;
    m_linearFog = linear;
    m_fogStart = start;
    m_fogEnd = end;
    m_fogDensity = density;
    m_pixelFog = pixelFog;
    m_rangeFog = rangeFog;
}

const core::CSize& CBaseDriver::getScreenSize() const {
    return m_screenSize;
}

int32_t CBaseDriver::getColorBits() const {
    return m_colorBits;
}

uint32_t CBaseDriver::getBackBufferFormat() const {
    return COLOR_FORMAT_R5G6B5;
}

const core::CSize& CBaseDriver::getRenderTargetSize() const {
    // No texture can become the render target in this class, so the target is as large as the
    // screen.
    return m_screenSize;
}

int32_t CBaseDriver::getFPS() const {
    return static_cast<int32_t>(m_fpsCounter.getFps());
}

uint32_t CBaseDriver::getPrimitiveCount(uint32_t which) const {
    // 0 asks for the last frame, 1 for the average, and any other value for the total. The figures
    // come from the FPS counter, which endFrame feeds, so the frame being drawn is not in them
    // yet.
    switch (which) {
    case 0:
        return m_fpsCounter.getPrimitivesLastFrame();
    case 1:
        return m_fpsCounter.getPrimitivesAverage();
    default:
        return m_fpsCounter.getPrimitivesTotal();
    }
}

void CBaseDriver::removeAllLights() {
    // Indices that addLight returned earlier stop being valid here; the next light added gets 0
    // again.
    m_lights.clear();
}

int32_t CBaseDriver::addLight(const CLight& light) {
    m_lights.push_back(light);
    // The index of the new light, which getLight accepts: 0 for the first one.
    return static_cast<int32_t>(m_lights.size()) - 1;
}

uint32_t CBaseDriver::getMaxLightCount() const {
    // The limit is not applied in addLight: lights are stored and counted even though none can be
    // used at once here.
    return 0;
}

uint32_t CBaseDriver::getLightCount() const {
    return m_lights.size();
}

void CBaseDriver::enableLight(int32_t, bool) {}

const CLight* CBaseDriver::getLight(uint32_t index) const {
    // The pointer leads into m_lights, so it should not be kept across addLight or
    // removeAllLights, which change that array.
    return index < m_lights.size() ? &m_lights[index] : nullptr;
}

const char16_t* CBaseDriver::getName() const {
    return u"Null Device";
}

uint32_t CBaseDriver::getMaxPrimitiveCount() const {
    return 0xFFFFFFFFu;
}

void CBaseDriver::setTextureFlag(uint32_t flag, bool on) {
    if (on && (flag == TEXTURE_ALWAYS_16_BIT || flag == TEXTURE_ALWAYS_32_BIT)) {
        // The two size flags exclude each other, so both are cleared before one is set. Turning on
        // the 32-bit flag while the 16-bit one is set leaves only the 32-bit one; turning it off
        // later does not bring the other back.
        m_textureFlags &= ~(TEXTURE_ALWAYS_16_BIT | TEXTURE_ALWAYS_32_BIT);
    }
    // The flag is cleared first and put back only when it is turned on, so one line serves both
    // cases and leaves the other bits alone.
    m_textureFlags = (m_textureFlags & ~flag) | (on ? flag : 0u);
}

bool CBaseDriver::getTextureFlag(uint32_t flag) const {
    // For a value with several bits, one of them being set is enough.
    return (m_textureFlags & flag) != 0;
}

CSoftwareImage* CBaseDriver::createImageFromData(uint32_t format, const core::CSize& size, void* data,
                                                 bool useInPlace, bool deleteData) {
    // The reference from new goes to the caller, who has to release the image.
    CSoftwareImage* image =
        new CSoftwareImage(content::CCreationParams(), format, size, data, useInPlace, deleteData);
    if (!image->getData()) {
        // Refused sizes leave the image empty: report no image rather than an empty one.
        image->release();
        return nullptr;
    }
    return image;
}

void CBaseDriver::onResize(const core::CSize& size) {
    // A viewport as large as the old screen follows the new size, while a smaller one stays as it
    // is. Going from 800x600 to 1024x768, a full viewport becomes 1024x768, but one of 400x600 is
    // kept. The comparison needs the old m_screenSize, so that is replaced last.
    if (m_viewport.x2 - m_viewport.x1 == m_screenSize.width &&
        m_viewport.y2 - m_viewport.y1 == m_screenSize.height) {
        m_viewport = core::CRect<int32_t>(0, 0, size.width, size.height);
    }
    m_screenSize = size;
}

int32_t CBaseDriver::setMaterialRenderer(int32_t index, CMaterialRenderer* renderer, const char* name) {
    if (!renderer || index < 0) {
        return -1;
    }
    const uint32_t slot = static_cast<uint32_t>(index);
    // Fills the table up to the wanted slot with entries that have no renderer. With one entry
    // present and index 3, entries 1, 2 and 3 are added, and the last is then filled in below.
    while (m_materialRenderers.size() < slot + 1) {
        SMaterialRendererEntry placeholder;
        placeholder.name = "null";
        m_materialRenderers.push_back(placeholder);
    }
    // Taken only after the loop, since adding entries may move the table and leave an earlier
    // reference dangling.
    SMaterialRendererEntry& entry = m_materialRenderers[slot];
    if (name) {
        entry.name = name;
    } else {
        // Each built-in type is named after itself, wherever in the table it lands.
        const char* builtIn = getBuiltInMaterialTypeName(slot);
        entry.name = builtIn ? builtIn : "";
    }
    // The entry holds a reference of its own; the caller keeps the one it came with, unless it
    // goes through adoptMaterialRenderer.
    assignReference(entry.renderer, renderer);
    return index;
}

int32_t CBaseDriver::getNextFreeMaterialIndex() const {
    // Stays at or above the built-in count even while the table is shorter, so a custom material
    // does not take the index of a built-in type that has yet to be registered.
    return int32_t(std::max<uint32_t>(BUILT_IN_MATERIAL_TYPE_COUNT, getMaterialRendererCount()));
}

int32_t CBaseDriver::adoptMaterialRenderer(int32_t index, CMaterialRenderer* renderer) {
    const int32_t result = setMaterialRenderer(index, renderer);
    // The caller's reference is used up even when registration failed with -1, so a renderer fresh
    // from new can be passed straight in and must not be released again.
    releaseContent(renderer);
    return result;
}

void CBaseDriver::releaseMaterialRenderers() {
    for (uint32_t i = 0; i < m_materialRenderers.size(); ++i) {
        releaseContent(m_materialRenderers[i].renderer);
    }
    // Emptying the table also drops the released pointers, so a second call finds nothing left to
    // release.
    m_materialRenderers.clear();
}

CMaterialRenderer* CBaseDriver::getMaterialRenderer(uint32_t index) const {
    // Null has two meanings: the index is past the table, or the slot is a placeholder that
    // setMaterialRenderer added. Callers have to test for it even below getMaterialRendererCount.
    return index < m_materialRenderers.size() ? m_materialRenderers[index].renderer : nullptr;
}

uint32_t CBaseDriver::getMaterialRendererCount() const {
    return m_materialRenderers.size();
}

const char* CBaseDriver::getMaterialRendererName(uint32_t index) const {
    // The text belongs to the entry, so the pointer should not be kept once the entry is renamed
    // or the table cleared. A placeholder answers "null" as text, not a null pointer.
    return index < m_materialRenderers.size() ? m_materialRenderers[index].name.c_str() : nullptr;
}

void CBaseDriver::setMaterialRendererName(int32_t index, const char* name) {
    // Built-in types keep their names. This test comes first and also stops negative indices, so
    // the cast in the next one cannot turn them into large numbers.
    if (index >= static_cast<int32_t>(BUILT_IN_MATERIAL_TYPE_COUNT) &&
        static_cast<uint32_t>(index) < m_materialRenderers.size() && name) {
        m_materialRenderers[static_cast<uint32_t>(index)].name = name;
    }
}

CProperties* CBaseDriver::createPropertiesFromMaterial(const CMaterial&) {
    // The material is not read here. The caller gets a new object and owns its reference.
    return new CProperties(nullptr);
}

void CBaseDriver::fillMaterialFromProperties(CMaterial&, CProperties*) {}

const SNativeHandles& CBaseDriver::getNativeHandles() const {
    return m_nativeHandles;
}

uint32_t CBaseDriver::getDriverType() const {
    return DRIVER_NULL;
}

IShaderServices* CBaseDriver::getShaderServices() {
    return nullptr;
}

IQuadBatcher* CBaseDriver::getQuadBatcher() {
    // The batcher remains the driver's: no reference is added for the caller, and the destructor
    // releases it.
    return m_quadBatcher;
}

void CBaseDriver::clearZBuffer() {}

CSoftwareImage* CBaseDriver::createScreenshot() {
    return nullptr;
}

bool CBaseDriver::setClipPlane(uint32_t, const SPlane&, bool) {
    return false;
}

void CBaseDriver::enableClipPlane(uint32_t, bool) {}

void CBaseDriver::setClipRect(const core::CRect<int32_t>&) {}

void CBaseDriver::enableClipRect(bool) {}

void CBaseDriver::setAmbientColor(const CColorF&) {}

const char* CBaseDriver::getVendorText() const {
    return "Not available on this driver.";
}

uint32_t CBaseDriver::getAuxValue() const {
    return m_auxValue;
}

void CBaseDriver::drawPrimitiveListEx(const void*, uint32_t, const void*, uint32_t, uint32_t, uint32_t,
                                      uint32_t) {}

// Picks the format a texture is stored in from the wanted format and the texture flags. Without
// flags, the five formats named here stay as they are. With no alpha channel and 16 bits asked
// for, A8R8G8B8 first becomes R8G8B8 and then R5G6B5; with the 16-bit flag alone it becomes
// A4R4G4B4.
uint32_t CBaseDriver::chooseTextureFormat(uint32_t format) const {
    // Alpha is dropped first, so that the switch below chooses the size for a format without it.
    if (getTextureFlag(TEXTURE_NO_ALPHA_CHANNEL)) {
        if (format == COLOR_FORMAT_A1R5G5B5 || format == COLOR_FORMAT_A4R4G4B4) {
            format = COLOR_FORMAT_R5G6B5;
        } else if (format == COLOR_FORMAT_A8R8G8B8) {
            format = COLOR_FORMAT_R8G8B8;
        }
    }
    switch (format) {
    case COLOR_FORMAT_A1R5G5B5:
    case COLOR_FORMAT_A4R4G4B4:
    case COLOR_FORMAT_R5G6B5:
        // These formats have 16 bits already, so only the 32-bit flag changes them.
        return getTextureFlag(TEXTURE_ALWAYS_32_BIT) ? COLOR_FORMAT_A8R8G8B8 : format;
    case COLOR_FORMAT_R8G8B8:
        return getTextureFlag(TEXTURE_ALWAYS_16_BIT) ? COLOR_FORMAT_R5G6B5 : COLOR_FORMAT_R8G8B8;
    case COLOR_FORMAT_A8R8G8B8:
        return getTextureFlag(TEXTURE_ALWAYS_16_BIT) ? COLOR_FORMAT_A4R4G4B4 : COLOR_FORMAT_A8R8G8B8;
    default:
        // Any other format is stored as A8R8G8B8, whatever the size flags say.
        return COLOR_FORMAT_A8R8G8B8;
    }
}

int32_t CBaseDriver::addHighLevelProgramMaterial(const char*, const char*, uint32_t, const char*, const char*,
                                                 uint32_t, IShaderConstantsCallback*, uint32_t, int32_t) {
    logText("High level shader materials not available (yet) in this driver, sorry", core::LOG_INFO);
    // -1 stands for no material throughout these functions; valid indices start at 0. The versions
    // that take files or file names pass this result on unchanged.
    return -1;
}

int32_t CBaseDriver::addProgramMaterial(const char*, const char*, IShaderConstantsCallback*, uint32_t,
                                        int32_t) {
    logText("Shader materials not implemented yet in this driver, sorry.", core::LOG_INFO);
    return -1;
}

namespace {

// A program file read whole into a new zero-terminated text (delete[]); null when the file is
// null or empty.
char* readProgramText(io::IInputFile* file) {
    if (!file) {
        return nullptr;
    }
    const int32_t size = file->getSize();
    if (size <= 0) {
        return nullptr;
    }
    // One byte more than the file holds, for the closing zero.
    char* text = new char[static_cast<size_t>(size) + 1];
    const int32_t got = file->read(text, size);
    // A short read ends the text where the bytes end.
    text[got > 0 ? got : 0] = '\0';
    return text;
}

// The two texts of one program material read from their files; the second read starts from
// the beginning again when both are one file.
struct SProgramTexts {
    char* vertex = nullptr;
    char* pixel = nullptr;

    SProgramTexts(io::IInputFile* vertexFile, io::IInputFile* pixelFile) {
        vertex = readProgramText(vertexFile);
        // Without going back, the second read would begin where the first one stopped. Two null
        // files are equal as well, so null is ruled out before the comparison.
        if (pixelFile && pixelFile == vertexFile) {
            pixelFile->seek(0, false);
        }
        pixel = readProgramText(pixelFile);
    }
    // A copy would hold the same two pointers, and both destructors would delete them.
    SProgramTexts(const SProgramTexts&) = delete;
    SProgramTexts& operator=(const SProgramTexts&) = delete;
    ~SProgramTexts() {
        delete[] vertex;
        delete[] pixel;
    }
};

} // namespace

int32_t CBaseDriver::addHighLevelProgramMaterialFromFiles(io::IInputFile* vertexProgram,
                                                          const char* vertexEntryPoint, uint32_t vertexTarget,
                                                          io::IInputFile* pixelProgram,
                                                          const char* pixelEntryPoint, uint32_t pixelTarget,
                                                          IShaderConstantsCallback* callback,
                                                          uint32_t baseMaterial, int32_t userData) {
    // The texts live until this function returns, so the call below may use them but must not keep
    // the pointers. A missing or empty file is passed on as a null text.
    const SProgramTexts texts(vertexProgram, pixelProgram);
    return addHighLevelProgramMaterial(texts.vertex, vertexEntryPoint, vertexTarget, texts.pixel,
                                       pixelEntryPoint, pixelTarget, callback, baseMaterial, userData);
}

int32_t CBaseDriver::addProgramMaterialFromFiles(io::IInputFile* vertexProgram, io::IInputFile* pixelProgram,
                                                 IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                                 int32_t userData) {
    // As above, the texts are freed on return, after the material call has finished with them.
    const SProgramTexts texts(vertexProgram, pixelProgram);
    return addProgramMaterial(texts.vertex, texts.pixel, callback, baseMaterial, userData);
}

namespace {

// The two program files of a material opened by name; a name that does not open is logged.
class CProgramFiles {
public:
    CProgramFiles(io::IVirtualFileSystem* fileSystem, const char16_t* vertexName, const char16_t* pixelName) {
        // The pixel file is not tried once the vertex file has failed, so at most one failure is
        // logged. The members are null before this runs, so the destructor never meets an unset
        // pointer.
        m_opened = open(fileSystem, vertexName, u"Could not open vertex shader program file: ", m_vertex) &&
                   open(fileSystem, pixelName, u"Could not open pixel shader program file: ", m_pixel);
    }
    ~CProgramFiles() {
        releaseContent(m_vertex);
        releaseContent(m_pixel);
    }
    CProgramFiles(const CProgramFiles&) = delete;
    CProgramFiles& operator=(const CProgramFiles&) = delete;

    bool isOpened() const { return m_opened; }
    io::IInputFile* getVertex() const { return m_vertex; }
    io::IInputFile* getPixel() const { return m_pixel; }

private:
    static bool open(io::IVirtualFileSystem* fileSystem, const char16_t* name, const char16_t* failure,
                     io::IInputFile*& file) {
        // No name counts as success with a null file, so a material can be made from a vertex or a
        // pixel program alone.
        if (!name) {
            return true;
        }
        // A driver without a file system takes the same path as a file that cannot be opened: a
        // warning and a failure.
        file = fileSystem ? fileSystem->openFile(core::CStringW(name)) : nullptr;
        if (!file) {
            core::CStringW line(failure);
            line += name;
            core::getLogger()->log(line, core::LOG_WARNING);
            return false;
        }
        return true;
    }

    io::IInputFile* m_vertex = nullptr;
    io::IInputFile* m_pixel = nullptr;
    bool m_opened = false;
};

} // namespace

int32_t CBaseDriver::addHighLevelProgramMaterialFromFileNames(
    const char16_t* vertexProgramName, const char* vertexEntryPoint, uint32_t vertexTarget,
    const char16_t* pixelProgramName, const char* pixelEntryPoint, uint32_t pixelTarget,
    IShaderConstantsCallback* callback, uint32_t baseMaterial, int32_t userData) {
    // Holds the files open until the function returns, on the early return too, so the texts can
    // be read from them below.
    CProgramFiles files(m_fileSystem, vertexProgramName, pixelProgramName);
    // One name that fails to open ends the whole call: no material is made from the other program
    // alone.
    if (!files.isOpened()) {
        return -1;
    }
    return addHighLevelProgramMaterialFromFiles(files.getVertex(), vertexEntryPoint, vertexTarget,
                                                files.getPixel(), pixelEntryPoint, pixelTarget, callback,
                                                baseMaterial, userData);
}

int32_t CBaseDriver::addProgramMaterialFromFileNames(const char16_t* vertexProgramName,
                                                     const char16_t* pixelProgramName,
                                                     IShaderConstantsCallback* callback,
                                                     uint32_t baseMaterial, int32_t userData) {
    // Both programs have to be opened before anything is read. The files are released on return,
    // after their texts have been handed on.
    CProgramFiles files(m_fileSystem, vertexProgramName, pixelProgramName);
    if (!files.isOpened()) {
        return -1;
    }
    return addProgramMaterialFromFiles(files.getVertex(), files.getPixel(), callback, baseMaterial, userData);
}

} // namespace video
} // namespace tov
