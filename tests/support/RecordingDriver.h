#pragma once

#include "engine/core/MathTypes.h"
#include "engine/video/BaseDriver.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/Material.h"
#include "engine/video/Vertex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace test {

// A driver texture in main memory: rows of pitch bytes, a source size of its own, lock and unlock
// counted, and a lock that can be made to fail. Its driver type is the null driver's.
class CRecordingTexture final : public video::IDeviceTexture {
public:
    // A zeroed texture of size in format; pitch 0 is width x bytes per pixel.
    CRecordingTexture(uint32_t format, const core::CSize& size, uint32_t pitch = 0);

    void* lock(bool readOnly) override;
    void unlock() override;
    core::CSize getSourceSize() const override { return m_sourceSize; }
    core::CSize getSize() const override { return m_size; }
    uint32_t getDriverType() const override { return video::DRIVER_NULL; }
    uint32_t getColorFormat() const override { return m_format; }
    uint32_t getPitch() const override { return m_pitch; }
    bool hasMipMaps() const override { return false; }
    void regenerateMipMaps() override {}
    bool isRenderTarget() const override { return false; }
    video::CSoftwareImage* getSourceImage() const override { return m_sourceImage; }
    // Releases the held source image and counts the call.
    void dropSourceImage() override;

    void setSourceSize(const core::CSize& size) { m_sourceSize = size; }
    // Holds image (may be null) as the source image, with a reference of its own.
    void holdSourceImage(video::CSoftwareImage* image);
    void setLockFails(bool fails) { m_lockFails = fails; }
    // The pixel at (x, y) as a 16- or 32-bit value of the texture's format (read without a lock).
    uint32_t getPixel(uint32_t x, uint32_t y) const;
    void setPixel(uint32_t x, uint32_t y, uint32_t value);

    int lockCount = 0;
    int unlockCount = 0;
    int dropSourceImageCount = 0;
    // The readOnly argument of the last lock.
    bool lastLockReadOnly = true;

private:
    ~CRecordingTexture() override;

    uint32_t m_format;
    core::CSize m_size;
    core::CSize m_sourceSize;
    uint32_t m_pitch;
    uint32_t m_bytesPerPixel;
    bool m_lockFails = false;
    std::vector<uint8_t> m_pixels;
    video::CSoftwareImage* m_sourceImage = nullptr;
};

// One drawPrimitiveList call as the driver received it.
struct SRecordedDraw {
    const void* vertexData = nullptr;
    const void* indexData = nullptr;
    uint32_t vertexCount = 0;
    uint32_t primitiveCount = 0;
    uint32_t vertexType = 0;
    uint32_t indexType = 0;
    uint32_t primitiveType = 0;
    // Copies of the 2D vertices (vertex type 0) and of the 16-bit indices the primitives use.
    std::vector<video::S2DVertex> vertices;
    std::vector<uint16_t> indices;
    // The material set last before the draw.
    video::CMaterial material;
};

// One setTransform call.
struct SRecordedTransform {
    uint32_t state = 0;
    core::CMatrix44 matrix{2};
};

// One drawImage call.
struct SRecordedImage {
    video::IDeviceTexture* texture = nullptr;
    core::CPoint2d position;
    core::CRect<int32_t> sourceRect;
    bool clipped = false;
    video::CColor color;
    bool useAlpha = false;
};

// The base driver with its drawing calls recorded: the names of the calls in order, the draws,
// the images, and textures made in memory. Its maximum primitive count can be set. Everything
// else is the base driver's, so the primitive counting and the quad batcher are real.
class CRecordingDriver final : public video::CBaseDriver {
public:
    // A driver of the screen size (16 colour bits) on fileSystem (may be null).
    explicit CRecordingDriver(const core::CSize& screenSize = core::CSize(800, 600),
                              io::IVirtualFileSystem* fileSystem = nullptr);

    // With recordFrames, recorded as "beginFrame" with the clear colour in clearColors; answers
    // beginFrameResult.
    bool beginFrame(bool clearBackBuffer, bool clearZBuffer, video::CColor clearColor,
                    uint32_t windowHandle = 0, const core::CRect<int32_t>* sourceRect = nullptr) override;
    // With recordFrames, recorded as "endFrame".
    bool endFrame() override;
    bool setRenderMode2D() override;
    bool setRenderMode3D() override;
    // Recorded as "setTransform" with the state and the matrix in transforms.
    void setTransform(uint32_t state, const core::CMatrix44& matrix) override;
    void setMaterial(const video::CMaterial& material) override;
    void drawPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indices,
                           uint32_t primitiveCount, uint32_t vertexType, uint32_t indexType,
                           uint32_t primitiveType) override;
    void drawImage(video::IDeviceTexture* texture, const core::CPoint2d& position,
                   const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                   video::CColor color, bool useAlpha) override;
    void drawGradientRect(const core::CRect<int32_t>& area, video::CColor upperLeft, video::CColor upperRight,
                          video::CColor lowerLeft, video::CColor lowerRight,
                          const core::CRect<int32_t>* clip) override;
    // Stores the viewport, as a back-end does.
    void setViewport(const core::CRect<int32_t>& area) override;
    // Recorded as "setClipRect" (the area kept in clipRects) and "enableClipRect on" or "off".
    void setClipRect(const core::CRect<int32_t>& area) override;
    void enableClipRect(bool on) override;
    // A CRecordingTexture of the image's texture format (chooseTextureFormat) and size (or
    // textureSize when that is set), with the image's size as its source size, holding the image
    // as its source image when texturesKeepSourceImages; the image's pixels are not copied. Null
    // while failTextures is set.
    video::IDeviceTexture* createDeviceTexture(video::CSoftwareImage* image) override;
    // driverType (the null driver's unless set).
    uint32_t getDriverType() const override { return driverType; }
    uint32_t getMaxPrimitiveCount() const override { return maxPrimitiveCount; }

    // Forgets what was recorded.
    void clearRecord();

    // The names of the recorded calls in order ("setRenderMode2D", "setMaterial", ...).
    std::vector<std::string> calls;
    std::vector<SRecordedDraw> draws;
    std::vector<SRecordedTransform> transforms;
    std::vector<SRecordedImage> images;
    // drawGradientRect areas and their upper-left colours.
    std::vector<core::CRect<int32_t>> gradientRects;
    std::vector<video::CColor> gradientColors;
    // beginFrame clear colours.
    std::vector<video::CColor> clearColors;
    // The materials setMaterial was given.
    std::vector<video::CMaterial> materials;
    // setClipRect areas.
    std::vector<core::CRect<int32_t>> clipRects;
    uint32_t maxPrimitiveCount = 0xFFFFFFFFu;
    // What getDriverType answers, so the driver can stand in for a back-end.
    uint32_t driverType = 0;
    // When not 0 x 0, the size of every texture made.
    core::CSize textureSize{0, 0};
    bool texturesKeepSourceImages = false;
    bool failTextures = false;
    // What setRenderMode2D and setRenderMode3D answer.
    bool renderModeResult = true;
    // What beginFrame answers.
    bool beginFrameResult = true;
    // Whether beginFrame and endFrame are recorded.
    bool recordFrames = false;

private:
    ~CRecordingDriver() override = default;

    video::CMaterial m_material;
};

} // namespace test
} // namespace tov
