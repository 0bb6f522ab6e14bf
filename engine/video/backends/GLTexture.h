#pragma once

#include "engine/core/MathTypes.h"
#include "engine/video/DeviceTexture.h"

#include <GL/gl.h>

#include <cstdint>

namespace tov {
namespace video {

class CGLDriver;
class CSoftwareImage;

// Swaps the rows of height rows of pitch bytes top for bottom, in place.
void flipRows(uint8_t* pixels, int32_t pitch, int32_t height);

// A texture of the OpenGL driver, made from a software image. Its size is the image's, or the
// next powers of two without textures of any size. While locked it reports A8R8G8B8, the
// format of the pixels lock hands out. Reference counted (count 1 for the creator's caller);
// the driver must outlive it.
class CGLTexture : public IDeviceTexture {
public:
    // Uploads image (no reference taken from the caller) to a new texture; the source image is
    // kept unless the driver's texture flag 16 is set. An image of zero size logs ERR and gives
    // a texture without pixels.
    CGLTexture(CSoftwareImage* image, CGLDriver* driver);

    // The pixels of level 0 as A8R8G8B8, top row first; read from the context at the first lock
    // and at every lock of a render target. Null when no image can be made.
    void* lock(bool readOnly) override;
    // Uploads the locked pixels unless the lock was read-only.
    void unlock() override;
    core::CSize getSourceSize() const override;
    core::CSize getSize() const override;
    uint32_t getDriverType() const override;
    uint32_t getColorFormat() const override;
    // The locked image's pitch; 0 while not locked.
    uint32_t getPitch() const override;
    bool hasMipMaps() const override;
    // Uploads every level below 0 from the source image, each side halved down to 1 x 1;
    // nothing with automatic mipmaps, without mipmaps or source image, or for a 1 x 1 image.
    void regenerateMipMaps() override;
    bool isRenderTarget() const override;
    CSoftwareImage* getSourceImage() const override;
    void dropSourceImage() override;

    // Makes the texture the render target: here the viewport becomes the texture's size.
    virtual void bindRenderTarget();
    // Ends rendering into it: here the window's pixels are copied into the texture.
    virtual void unbindRenderTarget();

    GLuint getTextureName() const { return m_textureName; }
    // The driver that made the texture (not owned).
    CGLDriver* getDriver() const { return m_driver; }
    // Marks a plain texture as a render target filled from the window.
    void setRenderTarget() { m_renderTarget = true; }

protected:
    // A texture of size for a frame buffer, without an image or upload.
    CGLTexture(const core::CSize& size, CGLDriver* driver);
    ~CGLTexture() override;

    core::CSize m_imageSize;
    core::CSize m_textureSize;
    uint32_t m_colorFormat;
    CGLDriver* m_driver;
    CSoftwareImage* m_sourceImage = nullptr;
    CSoftwareImage* m_lockedImage = nullptr;
    GLuint m_textureName = 0;
    GLenum m_internalFormat = GL_RGBA;
    GLenum m_pixelFormat = GL_BGRA;
    GLenum m_pixelType = GL_UNSIGNED_BYTE;
    bool m_hasMipMaps;
    bool m_renderTarget = false;
    bool m_automaticMipMaps = false;
    bool m_readOnlyLock = false;
    bool m_locked = false;

private:
    void upload(CSoftwareImage* image);
    // Sets the upload formats of the colour format; false, with an ERR line, for another one.
    bool chooseUploadFormats(uint32_t format);
};

class CGLDepthTexture;

// A texture rendered into through a frame buffer object, with a depth render buffer attached.
class CGLRenderTargetTexture : public CGLTexture {
public:
    // A texture of size in format (the float formats or 8-bit RGBA) attached to a new frame buffer.
    CGLRenderTargetTexture(const core::CSize& size, uint32_t format, CGLDriver* driver);

    // Binds its frame buffer.
    void bindRenderTarget() override;
    // Binds the window's frame buffer.
    void unbindRenderTarget() override;
    // Attaches depth (a reference kept on success); false, with the frame buffer's status at
    // ERR, when the frame buffer is incomplete.
    bool attachDepth(CGLDepthTexture* depth);

protected:
    // A texture of size without a colour texture or frame buffer (for the depth texture).
    CGLRenderTargetTexture(const core::CSize& size, CGLDriver* driver);
    ~CGLRenderTargetTexture() override;

    CGLDepthTexture* m_depth = nullptr;
    GLuint m_frameBuffer = 0;
};

// The depth (and stencil) of a frame-buffer texture: a depth texture or a render buffer.
class CGLDepthTexture : public CGLRenderTargetTexture {
public:
    // Depth of size as a texture (packed depth and stencil when offered) or a render buffer.
    CGLDepthTexture(const core::CSize& size, bool asTexture, CGLDriver* driver);

    void bindRenderTarget() override {}
    void unbindRenderTarget() override {}
    GLuint getDepthName() const { return m_depthName; }
    GLuint getStencilName() const { return m_stencilName; }
    bool isDepthTexture() const { return m_isTexture; }

protected:
    ~CGLDepthTexture() override;

private:
    GLuint m_depthName = 0;
    GLuint m_stencilName = 0;
    bool m_isTexture;
};

} // namespace video
} // namespace tov
