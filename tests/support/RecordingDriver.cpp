/*
 * Stands in for a rendering back-end by writing down what it is asked to draw. A call first adds
 * its name to one shared list, then puts its arguments in a list for that kind of call, so a test
 * can check both order and content. Frames and primitive draws also go on to the base driver,
 * while image and gradient draws stop at the record. Textures are plain byte buffers that tests
 * can lock or read directly.
 */
#include "tests/support/RecordingDriver.h"

#include "engine/video/ColorConverter.h"
#include "engine/video/PixelMemory.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"

namespace tov {
namespace test {

CRecordingTexture::CRecordingTexture(uint32_t format, const core::CSize& size, uint32_t pitch)
    : m_format(format), m_size(size), m_sourceSize(size) {
    const uint32_t bits = video::getBitsPerPixel(format);
    // A format with no known bit count falls back to 4 bytes per pixel, so the pitch is not zero
    // for a texture that has width.
    m_bytesPerPixel = bits ? bits / 8 : 4;
    // Negative sizes count as zero before the unsigned conversion, which would otherwise turn them
    // into huge allocations. The buffer is then empty and lock returns null.
    const uint32_t width = size.width > 0 ? static_cast<uint32_t>(size.width) : 0;
    const uint32_t height = size.height > 0 ? static_cast<uint32_t>(size.height) : 0;
    // A 10 pixel wide texture at 2 bytes per pixel gets a pitch of 20; passing 32 instead leaves
    // 12 padding bytes at the end of each row.
    m_pitch = pitch ? pitch : width * m_bytesPerPixel;
    m_pixels.assign(static_cast<size_t>(m_pitch) * height, 0);
}

CRecordingTexture::~CRecordingTexture() {
    releaseAndClear(m_sourceImage);
}

void CRecordingTexture::dropSourceImage() {
    ++dropSourceImageCount;
    releaseAndClear(m_sourceImage);
}

void CRecordingTexture::holdSourceImage(video::CSoftwareImage* image) {
    assignReference(m_sourceImage, image);
}

void* CRecordingTexture::lock(bool readOnly) {
    // Counted before the failure check, so a refused lock shows in lockCount and lastLockReadOnly
    // too.
    ++lockCount;
    lastLockReadOnly = readOnly;
    if (m_lockFails || m_pixels.empty()) {
        return nullptr;
    }
    return m_pixels.data();
}

void CRecordingTexture::unlock() {
    ++unlockCount;
}

// The coordinates are not checked and must lie inside the texture. With a pitch of 32 and 2 bytes
// per pixel, (3, 2) is read at byte 2 * 32 + 3 * 2 = 70.
uint32_t CRecordingTexture::getPixel(uint32_t x, uint32_t y) const {
    const uint8_t* p =
        m_pixels.data() + static_cast<size_t>(y) * m_pitch + static_cast<size_t>(x) * m_bytesPerPixel;
    return m_bytesPerPixel == 2 ? video::readPixel16(p) : video::readPixel32(p);
}

void CRecordingTexture::setPixel(uint32_t x, uint32_t y, uint32_t value) {
    uint8_t* p =
        m_pixels.data() + static_cast<size_t>(y) * m_pitch + static_cast<size_t>(x) * m_bytesPerPixel;
    if (m_bytesPerPixel == 2) {
        video::writePixel16(p, value);
    } else {
        video::writePixel32(p, value);
    }
}

CRecordingDriver::CRecordingDriver(const core::CSize& screenSize, io::IVirtualFileSystem* fileSystem)
    : CBaseDriver(
          [&screenSize] {
              video::SVideoParams params;
              params.windowSize = screenSize;
              return params;
          }(),
          fileSystem) {}

bool CRecordingDriver::setRenderMode2D() {
    calls.push_back("setRenderMode2D");
    return renderModeResult;
}

bool CRecordingDriver::setRenderMode3D() {
    calls.push_back("setRenderMode3D");
    return renderModeResult;
}

void CRecordingDriver::setTransform(uint32_t state, const core::CMatrix44& matrix) {
    calls.push_back("setTransform");
    transforms.push_back(SRecordedTransform{state, matrix});
}

void CRecordingDriver::setMaterial(const video::CMaterial& material) {
    calls.push_back("setMaterial");
    materials.push_back(material);
    // Kept apart from the materials list so that each draw can carry its own copy, even after
    // clearRecord has emptied that list.
    m_material = material;
}

void CRecordingDriver::drawPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indices,
                                         uint32_t primitiveCount, uint32_t vertexType, uint32_t indexType,
                                         uint32_t primitiveType) {
    calls.push_back("drawPrimitiveList");
    SRecordedDraw draw;
    draw.vertexData = vertices;
    draw.indexData = indices;
    draw.vertexCount = vertexCount;
    draw.primitiveCount = primitiveCount;
    draw.vertexType = vertexType;
    draw.indexType = indexType;
    draw.primitiveType = primitiveType;
    draw.material = m_material;
    // The vertices are copied because the caller may reuse its buffer after the call; the recorded
    // pointers serve for identity checks. The test compares sizes, so another vertex type of the
    // same size would be copied as well.
    if (vertices && video::getVertexSize(vertexType) == sizeof(video::S2DVertex)) {
        const video::S2DVertex* first = static_cast<const video::S2DVertex*>(vertices);
        draw.vertices.assign(first, first + vertexCount);
    }
    if (indices && indexType == video::INDEX_16BIT) {
        const uint16_t* first = static_cast<const uint16_t*>(indices);
        // The number of indices follows from the primitive type and count, as the call passes no
        // index count.
        draw.indices.assign(first, first + video::getPrimitiveVertexCount(primitiveType, primitiveCount));
    }
    draws.push_back(draw);
    CBaseDriver::drawPrimitiveList(vertices, vertexCount, indices, primitiveCount, vertexType, indexType,
                                   primitiveType);
}

void CRecordingDriver::drawImage(video::IDeviceTexture* texture, const core::CPoint2d& position,
                                 const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                                 video::CColor color, bool useAlpha) {
    calls.push_back("drawImage");
    SRecordedImage image;
    image.texture = texture;
    image.position = position;
    image.sourceRect = sourceRect;
    // Whether a clip was passed is kept, but not its rectangle.
    image.clipped = clip != nullptr;
    image.color = color;
    image.useAlpha = useAlpha;
    images.push_back(image);
}

void CRecordingDriver::drawGradientRect(const core::CRect<int32_t>& area, video::CColor upperLeft,
                                        video::CColor, video::CColor, video::CColor,
                                        const core::CRect<int32_t>*) {
    calls.push_back("drawGradientRect");
    gradientRects.push_back(area);
    gradientColors.push_back(upperLeft);
}

bool CRecordingDriver::beginFrame(bool clearBackBuffer, bool clearZBuffer, video::CColor clearColor,
                                  uint32_t windowHandle, const core::CRect<int32_t>* sourceRect) {
    if (recordFrames) {
        calls.push_back("beginFrame");
        clearColors.push_back(clearColor);
    }
    // The call is recorded before the result is decided. When beginFrameResult is false the base
    // driver is not called, so no frame is begun there.
    return beginFrameResult &&
           CBaseDriver::beginFrame(clearBackBuffer, clearZBuffer, clearColor, windowHandle, sourceRect);
}

bool CRecordingDriver::endFrame() {
    if (recordFrames) {
        calls.push_back("endFrame");
    }
    return CBaseDriver::endFrame();
}

void CRecordingDriver::setViewport(const core::CRect<int32_t>& area) {
    calls.push_back("setViewport");
    m_viewport = area;
}

void CRecordingDriver::setClipRect(const core::CRect<int32_t>& area) {
    calls.push_back("setClipRect");
    clipRects.push_back(area);
}

void CRecordingDriver::enableClipRect(bool on) {
    calls.push_back(on ? "enableClipRect on" : "enableClipRect off");
}

video::IDeviceTexture* CRecordingDriver::createDeviceTexture(video::CSoftwareImage* image) {
    // Recorded ahead of the null and failTextures checks, so failed attempts appear in calls as
    // well.
    calls.push_back("createDeviceTexture");
    if (!image || failTextures) {
        return nullptr;
    }
    // One non-zero dimension is enough to replace the image's size.
    const bool sized = textureSize.width != 0 || textureSize.height != 0;
    CRecordingTexture* texture = new CRecordingTexture(chooseTextureFormat(image->getColorFormat()),
                                                       sized ? textureSize : image->getSize());
    // The constructor made both sizes equal. With a textureSize of 128 x 64, a 100 x 60 image
    // gives getSize 128 x 64 and getSourceSize 100 x 60.
    texture->setSourceSize(image->getSize());
    if (texturesKeepSourceImages) {
        texture->holdSourceImage(image);
    }
    return texture;
}

// Settings such as failTextures and recordFrames stay as they are, and so does the current
// material.
void CRecordingDriver::clearRecord() {
    calls.clear();
    draws.clear();
    images.clear();
    gradientRects.clear();
    gradientColors.clear();
    clearColors.clear();
    materials.clear();
    clipRects.clear();
    transforms.clear();
}

} // namespace test
} // namespace tov
