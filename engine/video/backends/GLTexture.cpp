/*
 * Two-dimensional OpenGL textures are made here from software images or as targets to render into.
 * An image is fitted to the sizes and formats the driver takes, then uploaded with its mip maps.
 * lock reads the texels into a 32-bit copy and unlock writes them back, turning the rows over for
 * render targets, which GL fills from the bottom up. A plain texture used as a target copies the
 * frame buffer when unbound, while the frame buffer object classes are drawn into directly and can
 * share a depth attachment. The upload formats are chosen once and reused for the mip levels.
 */
#include "engine/video/backends/GLTexture.h"

#include "engine/core/Logger.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"
#include "engine/video/backends/GLDriver.h"
#include "engine/video/backends/TextureSizes.h"

#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

namespace tov {
namespace video {

namespace {

void logText(const char* text, int32_t level) {
    core::getLogger()->log(text, level);
}

// Binds name on the active unit for the scope and puts the previous binding back.
class CScopedTextureBinding {
public:
    // The old binding has to be read before the new one replaces it. Both calls concern the active
    // unit, so the active unit must not change while the object lives.
    explicit CScopedTextureBinding(GLuint name) {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_previous);
        glBindTexture(GL_TEXTURE_2D, name);
    }
    ~CScopedTextureBinding() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_previous)); }
    // A copy would put the old binding back a second time, possibly over a newer one.
    CScopedTextureBinding(const CScopedTextureBinding&) = delete;
    CScopedTextureBinding& operator=(const CScopedTextureBinding&) = delete;

private:
    GLint m_previous = 0;
};

struct SFloatTargetFormat {
    uint32_t format;
    GLenum internal;
    GLenum pixels;
};

// Searched by the render target constructor; a format not listed becomes 8-bit RGBA there. That
// constructor passes no pixels, so the middle column decides what is stored, and the last one
// merely has to form a valid pair with GL_FLOAT.
const SFloatTargetFormat kFloatTargetFormats[] = {
    {COLOR_FORMAT_R16F, GL_RGB16F_ARB, GL_RED},
    {COLOR_FORMAT_G16R16F, GL_RGB16F_ARB, GL_RGB},
    {COLOR_FORMAT_A16B16G16R16F, GL_RGBA16F_ARB, GL_RGBA},
    {COLOR_FORMAT_R32F, GL_RGB32F_ARB, GL_RED},
    {COLOR_FORMAT_G32R32F, GL_RGB32F_ARB, GL_RGB},
    {COLOR_FORMAT_A32B32G32R32F, GL_RGBA32F_ARB, GL_RGBA},
};

// Sampling of the textures a frame buffer draws into: filter both ways, edges clamped.
void setTargetSampling(GLint filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

// Swaps whole rows from both ends toward the middle, padding included, with one row of scratch
// memory. For height 5 it swaps 0 with 4 and 1 with 3 and leaves row 2; heights of 1 or less
// change nothing.
void flipRows(uint8_t* pixels, int32_t pitch, int32_t height) {
    if (!pixels || pitch <= 0) {
        return;
    }
    std::vector<uint8_t> row(static_cast<size_t>(pitch));
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels + static_cast<size_t>(top) * static_cast<size_t>(pitch);
        uint8_t* b = pixels + static_cast<size_t>(bottom) * static_cast<size_t>(pitch);
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
}

// The mip map flag is read once, so changing it later affects new textures and not this one.
// Without an image the size stays at its default and upload reports the error.
CGLTexture::CGLTexture(CSoftwareImage* image, CGLDriver* driver)
    : m_colorFormat(COLOR_FORMAT_A8R8G8B8), m_driver(driver),
      m_hasMipMaps(driver->getTextureFlag(TEXTURE_CREATE_MIP_MAPS)) {
    assignReference(m_sourceImage, image);
    if (image) {
        m_imageSize = image->getSize();
    }
    glGenTextures(1, &m_textureName);
    upload(image);
    // The source may go only after upload, whose own mip map pass scales from it. Once it is
    // dropped, regenerateMipMaps has nothing to work from and returns at once.
    if (driver->getTextureFlag(TEXTURE_DROP_SOURCE_IMAGE)) {
        releaseContent(m_sourceImage);
    }
}

// Makes no GL object: the derived constructors create what they need. Until one does, there is no
// texture name to bind.
CGLTexture::CGLTexture(const core::CSize& size, CGLDriver* driver)
    : m_imageSize(size), m_textureSize(size), m_colorFormat(COLOR_FORMAT_A8R8G8B8), m_driver(driver),
      m_hasMipMaps(false) {}

CGLTexture::~CGLTexture() {
    if (m_textureName != 0) {
        glDeleteTextures(1, &m_textureName);
    }
    releaseContent(m_sourceImage);
    releaseContent(m_lockedImage);
}

// Sets the three values that glTexImage2D needs for a colour format. An unknown format is logged
// and leaves them as they were.
bool CGLTexture::chooseUploadFormats(uint32_t format) {
    switch (format) {
    case COLOR_FORMAT_A1R5G5B5:
        m_internalFormat = GL_RGBA;
        // BGRA with a reversed packed type puts blue in the lowest bits and alpha in the highest:
        // 0xFC00 is opaque red, one alpha bit followed by five red ones.
        m_pixelFormat = GL_BGRA;
        m_pixelType = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        return true;
    case COLOR_FORMAT_A4R4G4B4:
        m_internalFormat = GL_RGBA;
        // The same order with four bits each: 0xF00F is opaque blue.
        m_pixelFormat = GL_BGRA;
        m_pixelType = GL_UNSIGNED_SHORT_4_4_4_4_REV;
        return true;
    case COLOR_FORMAT_R5G6B5:
        // Packed 5-6-5 pixels take only the RGB order; read from the top bit it is the same word.
        m_internalFormat = GL_RGB;
        m_pixelFormat = GL_RGB;
        m_pixelType = GL_UNSIGNED_SHORT_5_6_5;
        return true;
    case COLOR_FORMAT_R8G8B8:
        m_internalFormat = GL_RGB;
        m_pixelFormat = GL_RGB;
        m_pixelType = GL_UNSIGNED_BYTE;
        return true;
    case COLOR_FORMAT_A8R8G8B8:
        m_internalFormat = GL_RGBA;
        m_pixelFormat = GL_BGRA;
        // The packed 32-bit type came with OpenGL 1.2. The fallback reads the bytes as blue,
        // green, red, alpha, which on a little-endian machine is the same memory.
        m_pixelType =
            m_driver->getCapabilities().version > 101 ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE;
        return true;
    default: {
        const std::string line = "Unsupported texture format: " + std::to_string(format);
        logText(line.c_str(), core::LOG_ERROR);
        return false;
    }
    }
}

// Settles the texture size, then the colour format, then brings the pixels into both, and only
// then talks to GL. The order matters: each step uses the result of the one before.
void CGLTexture::upload(CSoftwareImage* image) {
    if (!image || !image->getData() || m_imageSize.width == 0 || m_imageSize.height == 0) {
        logText("Invalid size of image for OpenGL Texture.", core::LOG_ERROR);
        return;
    }
    // Without support for free sizes both sides are rounded up, so a 300 by 200 image gets a 512
    // by 256 texture and is stretched to fill it.
    if (m_driver->hasFeature(FEATURE_TEXTURE_NON_POWER_OF_TWO)) {
        m_textureSize = m_imageSize;
    } else {
        m_textureSize =
            core::CSize(roundUpToPowerOfTwo(m_imageSize.width), roundUpToPowerOfTwo(m_imageSize.height));
    }
    // Done after the rounding, so the larger side already has an allowed length: 512 by 256
    // becomes 512 by 512.
    if (!m_driver->hasFeature(FEATURE_TEXTURE_NON_SQUARE)) {
        const int32_t side =
            m_textureSize.width > m_textureSize.height ? m_textureSize.width : m_textureSize.height;
        m_textureSize = core::CSize(side, side);
    }
    m_colorFormat = m_driver->chooseTextureFormat(image->getColorFormat());

    CSoftwareImage* pixels = nullptr;
    const bool sameSize =
        m_textureSize.width == m_imageSize.width && m_textureSize.height == m_imageSize.height;
    // Three ways lead to pixels: the image itself when size and format fit, a converted copy when
    // just the format differs, or a scaled copy. Each leaves one reference to drop at the end; the
    // addRef is what lets the shared image go through the same release as the copies.
    if (sameSize && m_colorFormat == image->getColorFormat()) {
        pixels = image;
        pixels->addRef();
    } else if (sameSize) {
        pixels = new CSoftwareImage(content::CCreationParams(), m_colorFormat, image);
    } else {
        pixels = new CSoftwareImage(content::CCreationParams(), m_colorFormat, m_textureSize);
        image->copyToScaled(pixels->getData(), m_textureSize.width, m_textureSize.height, m_colorFormat,
                            pixels->getPitch());
    }
    // Must come before the mip maps, which upload their levels with the same three values.
    chooseUploadFormats(m_colorFormat);

    // Bound only for the upload: the unit keeps the texture the current material drew with.
    CScopedTextureBinding binding(m_textureName);
    // The automatic setting has to be on before level 0 is loaded, because loading that level is
    // what makes GL build the others.
    if (m_hasMipMaps && m_driver->hasFeature(FEATURE_MIP_MAP_AUTO_UPDATE)) {
        glHint(GL_GENERATE_MIPMAP_HINT_SGIS, GL_NICEST);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
        m_automaticMipMaps = true;
    } else {
        // Cleared first, since regenerateMipMaps returns at once while it is true.
        m_automaticMipMaps = false;
        regenerateMipMaps();
    }
    // GL's default filter expects mip maps, and a texture without them would count as incomplete,
    // so the filter has to match what was built.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    m_hasMipMaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL assumes rows padded to the alignment. Three 24-bit pixels make a pitch of 9, which an
    // alignment of 4 would read as 12 and so slant the picture; 1 takes the rows as they are.
    glPixelStorei(GL_UNPACK_ALIGNMENT, pixels->getPitch() % 4 != 0 ? 1 : 4);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(m_internalFormat), m_textureSize.width,
                 m_textureSize.height, 0, m_pixelFormat, m_pixelType, pixels->getData());
    pixels->release();
}

// Builds each level below the first by scaling the source image directly, not the level above, so
// losses don't add up. It does nothing when GL builds the levels itself, when the source was
// dropped, or for a 1 by 1 image.
void CGLTexture::regenerateMipMaps() {
    if (m_automaticMipMaps || !m_hasMipMaps || !m_sourceImage || !m_sourceImage->getData() ||
        (m_imageSize.width == 1 && m_imageSize.height == 1)) {
        return;
    }
    CScopedTextureBinding binding(m_textureName);
    int32_t width = m_textureSize.width;
    int32_t height = m_textureSize.height;
    // Runs down to 1 by 1, as GL needs the full chain. A side that reaches 1 stays there while the
    // other goes on: 8 by 2 gives 4 by 1, 2 by 1 and 1 by 1, levels 1 to 3.
    for (GLint level = 1; width > 1 || height > 1; ++level) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        CSoftwareImage* scaled =
            new CSoftwareImage(content::CCreationParams(), m_colorFormat, core::CSize(width, height));
        if (scaled->getData()) {
            m_sourceImage->copyToScaled(scaled->getData(), width, height, m_colorFormat, scaled->getPitch());
            glPixelStorei(GL_UNPACK_ALIGNMENT, scaled->getPitch() % 4 != 0 ? 1 : 4);
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(m_internalFormat), width, height, 0,
                         m_pixelFormat, m_pixelType, scaled->getData());
        }
        scaled->release();
    }
}

// Returns the texels as 32-bit A8R8G8B8 rows, top row first, whatever format the texture has; null
// if there is no memory for them. The pointer belongs to m_lockedImage, and getPitch gives the row
// length until unlock.
void* CGLTexture::lock(bool readOnly) {
    // A read-only lock stays read-only until its unlock, whatever later locks ask.
    m_readOnlyLock = m_readOnlyLock || readOnly;
    // An uploaded texture is read back from GL once and later locks reuse the copy. A render
    // target is read again each time, since drawing may have changed it.
    if (m_lockedImage && !m_renderTarget) {
        m_locked = true;
        return m_lockedImage->getData();
    }
    if (!m_lockedImage) {
        // Sized as the texture and not as the source image, so after rounding the caller sees the
        // stretched picture.
        m_lockedImage = new CSoftwareImage(content::CCreationParams(), COLOR_FORMAT_A8R8G8B8, m_textureSize);
    }
    uint8_t* pixels = static_cast<uint8_t*>(m_lockedImage->getData());
    if (!pixels) {
        // Dropping the empty image lets the next lock try again instead of finding an image
        // without pixels.
        releaseContent(m_lockedImage);
        return nullptr;
    }
    {
        CScopedTextureBinding binding(m_textureName);
        // The copy is written without row padding, so its pitch has to be four bytes times the
        // width.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }
    // Only what was rendered into holds its rows bottom-up; uploaded images keep their order.
    if (m_renderTarget) {
        flipRows(pixels, m_lockedImage->getPitch(), m_textureSize.height);
    }
    m_locked = true;
    return pixels;
}

// Writes the copy back unless some lock since the last unlock was read-only; in that case edits
// stay out of the texture. The copy itself is kept for the next lock.
void CGLTexture::unlock() {
    if (m_lockedImage && m_locked && !m_readOnlyLock) {
        uint8_t* pixels = static_cast<uint8_t*>(m_lockedImage->getData());
        // The rows go to GL bottom-up, as rendering would have left them, and are turned back
        // below so the kept copy stays top-down.
        if (m_renderTarget) {
            flipRows(pixels, m_lockedImage->getPitch(), m_textureSize.height);
        }
        CScopedTextureBinding binding(m_textureName);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Replaces the texels within the existing storage, so size and internal format stay. With
        // automatic mip maps GL also rebuilds the lower levels from this write.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_textureSize.width, m_textureSize.height, GL_BGRA,
                        GL_UNSIGNED_BYTE, pixels);
        if (m_renderTarget) {
            flipRows(pixels, m_lockedImage->getPitch(), m_textureSize.height);
        }
    }
    // Reset even when nothing was written, so that a read-only lock does not bind the locks after
    // it.
    m_readOnlyLock = false;
    m_locked = false;
}

core::CSize CGLTexture::getSourceSize() const {
    return m_imageSize;
}

core::CSize CGLTexture::getSize() const {
    return m_textureSize;
}

uint32_t CGLTexture::getDriverType() const {
    return DRIVER_OPENGL;
}

uint32_t CGLTexture::getColorFormat() const {
    // While locked, this describes the pixels the caller holds, which lock delivers as A8R8G8B8;
    // otherwise it gives the texture's own format.
    return m_locked ? static_cast<uint32_t>(COLOR_FORMAT_A8R8G8B8) : m_colorFormat;
}

uint32_t CGLTexture::getPitch() const {
    // Zero outside a lock, when there are no rows to step through.
    return m_locked && m_lockedImage ? static_cast<uint32_t>(m_lockedImage->getPitch()) : 0u;
}

bool CGLTexture::hasMipMaps() const {
    return m_hasMipMaps;
}

bool CGLTexture::isRenderTarget() const {
    return m_renderTarget;
}

CSoftwareImage* CGLTexture::getSourceImage() const {
    return m_sourceImage;
}

void CGLTexture::dropSourceImage() {
    releaseContent(m_sourceImage);
}

// Without a frame buffer object, the drawing lands in the lower left corner of the current frame
// buffer, and the viewport limits it to the texture's size. The texture gets the picture in
// unbindRenderTarget.
void CGLTexture::bindRenderTarget() {
    glViewport(0, 0, m_textureSize.width, m_textureSize.height);
}

// Copies the corner that bindRenderTarget's viewport covered into level 0. It has to run before
// something else is drawn there, and it leaves this texture set on unit 0.
void CGLTexture::unbindRenderTarget() {
    m_driver->setActiveTexture(0, this);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_textureSize.width, m_textureSize.height);
}

// Gives a target without a colour texture or frame buffer of its own; CGLDepthTexture builds on
// it.
CGLRenderTargetTexture::CGLRenderTargetTexture(const core::CSize& size, CGLDriver* driver)
    : CGLTexture(size, driver) {
    m_renderTarget = true;
}

CGLRenderTargetTexture::CGLRenderTargetTexture(const core::CSize& size, uint32_t format, CGLDriver* driver)
    : CGLTexture(size, driver) {
    m_renderTarget = true;
    m_colorFormat = format;
    // The float formats sample their texels as they are; the rest is 8-bit RGBA.
    GLint filter = GL_LINEAR;
    m_internalFormat = GL_RGBA8;
    m_pixelFormat = GL_RGBA;
    m_pixelType = GL_UNSIGNED_BYTE;
    // A match replaces all four defaults together, so storage, pixel type and filter stay
    // consistent.
    for (const SFloatTargetFormat& entry : kFloatTargetFormats) {
        if (entry.format == format) {
            m_internalFormat = entry.internal;
            m_pixelFormat = entry.pixels;
            m_pixelType = GL_FLOAT;
            filter = GL_NEAREST;
        }
    }
    const SGLCapabilities& caps = driver->getCapabilities();
    // Returns before any GL name is made, so without frame buffer support the object has its size
    // and format but no texture.
    if (!caps.genFramebuffers || !caps.bindFramebuffer || !caps.framebufferTexture2D) {
        return;
    }
    // The frame buffer stays bound while the colour texture is made and attached, because
    // attaching works on the bound one. Afterwards 0 makes the window's buffer current again, and
    // the scope's end restores the texture binding.
    caps.genFramebuffers(1, &m_frameBuffer);
    caps.bindFramebuffer(GL_FRAMEBUFFER_EXT, m_frameBuffer);
    glGenTextures(1, &m_textureName);
    CScopedTextureBinding binding(m_textureName);
    setTargetSampling(filter);
    // The null pointer reserves storage with undefined contents, so the target needs clearing or
    // covering before it is sampled.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(m_internalFormat), size.width, size.height, 0,
                 m_pixelFormat, m_pixelType, nullptr);
    caps.framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, m_textureName, 0);
    caps.bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

// Runs before the base destructor, which then deletes the colour texture.
CGLRenderTargetTexture::~CGLRenderTargetTexture() {
    releaseContent(m_depth);
    if (m_frameBuffer != 0 && m_driver->getCapabilities().deleteFramebuffers) {
        m_driver->getCapabilities().deleteFramebuffers(1, &m_frameBuffer);
    }
}

// Draws go straight into the colour texture, so unbinding needs no copy. Unlike the base class's
// version, this leaves the viewport alone.
void CGLRenderTargetTexture::bindRenderTarget() {
    if (m_driver->getCapabilities().bindFramebuffer) {
        m_driver->getCapabilities().bindFramebuffer(GL_FRAMEBUFFER_EXT, m_frameBuffer);
    }
}

void CGLRenderTargetTexture::unbindRenderTarget() {
    if (m_driver->getCapabilities().bindFramebuffer) {
        m_driver->getCapabilities().bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    }
}

// Attaches depth to this target's frame buffer, tests whether GL accepts the combination and takes
// a reference only then. Both ways out after the binding leave buffer 0 bound, so a call while
// rendering into a target ends that target's use.
bool CGLRenderTargetTexture::attachDepth(CGLDepthTexture* depth) {
    const SGLCapabilities& caps = m_driver->getCapabilities();
    if (!depth || !caps.bindFramebuffer) {
        logText("FBO error", core::LOG_ERROR);
        return false;
    }
    caps.bindFramebuffer(GL_FRAMEBUFFER_EXT, m_frameBuffer);
    if (depth->isDepthTexture()) {
        if (caps.framebufferTexture2D) {
            // For a combined depth and stencil texture both names are the same, and the one image
            // serves both attachments.
            caps.framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                      depth->getStencilName(), 0);
            caps.framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                      depth->getDepthName(), 0);
        }
    } else if (caps.framebufferRenderbuffer) {
        // A render buffer is attached for depth alone; this path sets no stencil.
        caps.framebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     depth->getDepthName());
    }
    // If the status can't be asked for, 0 stands in, which is not the complete status, so the
    // attachment counts as failed and just the general messages are logged.
    const GLenum status = caps.checkFramebufferStatus ? caps.checkFramebufferStatus(GL_FRAMEBUFFER_EXT) : 0;
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        const char* text = nullptr;
        switch (status) {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
            text = "FBO has one or several incomplete image attachments";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
            text = "FBO missing an image attachment";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
            text = "FBO has one or several image attachments with different dimensions";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
            text = "FBO has one or several image attachments with different internal formats";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
            text = "FBO has invalid draw buffer";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
            text = "FBO has invalid read buffer";
            break;
        case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
            text = "FBO format unsupported";
            break;
        default:
            break;
        }
        if (text) {
            logText(text, core::LOG_ERROR);
        }
        logText("FBO error", core::LOG_ERROR);
        logText("FBO incomplete", core::LOG_INFO);
        caps.bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        return false;
    }
    // The reference keeps the depth object's GL name alive for as long as this frame buffer may
    // draw with it; the destructor gives it up.
    assignReference(m_depth, depth);
    caps.bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    return true;
}

// Depth lives either in a texture, which can be sampled later, or in a render buffer, which can't.
// m_depthName holds whichever was made, and m_isTexture tells the two kinds apart for attachDepth
// and the destructor.
CGLDepthTexture::CGLDepthTexture(const core::CSize& size, bool asTexture, CGLDriver* driver)
    : CGLRenderTargetTexture(size, driver), m_isTexture(asTexture) {
    const SGLCapabilities& caps = driver->getCapabilities();
    if (asTexture) {
        glGenTextures(1, &m_depthName);
        CScopedTextureBinding binding(m_depthName);
        setTargetSampling(GL_LINEAR);
        // The packed format keeps 24 depth bits and 8 stencil bits in one image, so the stencil
        // name is simply the depth name. Without the extension the texture carries depth only.
        if (driver->hasExtension(EXT_EXT_packed_depth_stencil)) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8_EXT, size.width, size.height, 0,
                         GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT, nullptr);
            m_stencilName = m_depthName;
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size.width, size.height, 0,
                         GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
        }
    } else if (caps.genRenderbuffers && caps.bindRenderbuffer && caps.renderbufferStorage) {
        caps.genRenderbuffers(1, &m_depthName);
        caps.bindRenderbuffer(GL_RENDERBUFFER_EXT, m_depthName);
        caps.renderbufferStorage(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, size.width, size.height);
        caps.bindRenderbuffer(GL_RENDERBUFFER_EXT, 0);
    }
}

// Texture and render buffer names are separate number ranges in GL, so the name has to go to the
// matching delete call. The stencil name is not deleted on its own, as it repeats the depth name.
CGLDepthTexture::~CGLDepthTexture() {
    if (m_depthName == 0) {
        return;
    }
    if (m_isTexture) {
        glDeleteTextures(1, &m_depthName);
    } else if (m_driver->getCapabilities().deleteRenderbuffers) {
        m_driver->getCapabilities().deleteRenderbuffers(1, &m_depthName);
    }
}

} // namespace video
} // namespace tov
