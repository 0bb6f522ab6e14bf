/*
 * Manages the OpenGL driver's texture bindings and the surface it draws to. Texture pointers from
 * callers pass through one ownership check before their GL state is used, and m_boundTextures
 * mirrors what each unit holds so repeated requests can be skipped. Switching to a texture target
 * unbinds unit 0, finishes the previous target, then updates viewport, projection flag and buffers
 * together. Selecting a window buffer by kind first leaves any active texture target through that
 * same path.
 */
#include "engine/core/Logger.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/backends/GLDriver.h"
#include "engine/video/backends/GLTexture.h"

#include <GL/glext.h>

#include <algorithm>

namespace tov {
namespace video {

namespace {

const char* const kForeignTexture = "Fatal Error: Tried to set a texture not owned by this driver.";

// A power of two has a single set bit, so 64 & 63 is 0 while 96 & 95 is 64. The sign test keeps
// out zero, which would otherwise pass.
bool isPowerOfTwo(int32_t value) {
    return value > 0 && (value & (value - 1)) == 0;
}

int32_t largestPowerOfTwoWithin(int32_t value) {
    int32_t result = 1;
    // Comparing with half the value keeps the shift from overflowing. For 600 the limit is 300, so
    // 256 still doubles to 512 and the loop stops there. Values below 2 give 1.
    while (result <= value / 2) {
        result <<= 1;
    }
    return result;
}

} // namespace

IDeviceTexture* CGLDriver::createDeviceTexture(CSoftwareImage* image) {
    return image ? new CGLTexture(image, this) : nullptr;
}

// Yields null for a null pointer, for another texture class and for a texture created by a
// different driver instance, so callers need just one test.
CGLTexture* CGLDriver::findOwnTexture(IDeviceTexture* texture) const {
    CGLTexture* own = dynamic_cast<CGLTexture*>(texture);
    return own && own->getDriver() == this ? own : nullptr;
}

void CGLDriver::selectTextureUnit(uint32_t unit) {
    if (m_caps.multitexture && m_caps.activeTexture && unit < m_caps.textureUnits) {
        m_caps.activeTexture(GL_TEXTURE0_ARB + unit);
    }
}

// Binds a texture to a unit, or disables the unit when given null. Returns false for a unit out of
// range or a foreign texture; the latter also leaves the unit empty.
bool CGLDriver::setActiveTexture(uint32_t unit, IDeviceTexture* texture) {
    if (unit >= m_caps.textureUnits || unit >= 4) {
        return false;
    }
    // The cached pointer stands in for GL state, so bindings must be changed through this class or
    // this shortcut would skip a needed bind.
    if (m_boundTextures[unit] == texture) {
        return true;
    }
    selectTextureUnit(unit);
    bool bound = true;
    if (!texture) {
        glDisable(GL_TEXTURE_2D);
        releaseContent(m_boundTextures[unit]);
    } else if (CGLTexture* own = findOwnTexture(texture)) {
        assignReference(m_boundTextures[unit], texture);
        glBindTexture(GL_TEXTURE_2D, own->getTextureName());
        glEnable(GL_TEXTURE_2D);
    } else {
        // Remembered as empty, so that the next request for it is refused again.
        glDisable(GL_TEXTURE_2D);
        releaseContent(m_boundTextures[unit]);
        core::getLogger()->log(kForeignTexture, core::LOG_ERROR);
        bound = false;
    }
    // Unit 0 is left selected on each path that switched units, so later texture calls that name
    // no unit act on it.
    selectTextureUnit(0);
    return bound;
}

// Empties the units from firstUnit upward; passing 1 keeps unit 0 bound.
void CGLDriver::unbindTexturesFrom(uint32_t firstUnit) {
    for (uint32_t unit = firstUnit; unit < m_caps.textureUnits && unit < 4; ++unit) {
        if (m_boundTextures[unit]) {
            selectTextureUnit(unit);
            glDisable(GL_TEXTURE_2D);
            releaseContent(m_boundTextures[unit]);
        }
    }
    selectTextureUnit(0);
}

IDeviceTexture* CGLDriver::createRenderTargetTexture(const core::CSize& size, uint32_t format) {
    if (size.width <= 0 || size.height <= 0) {
        return nullptr;
    }
    // The flag is shared driver state, so it is saved here and restored before the single exit
    // below.
    const bool mipMaps = getTextureFlag(TEXTURE_CREATE_MIP_MAPS);
    setTextureFlag(TEXTURE_CREATE_MIP_MAPS, false);
    IDeviceTexture* result = nullptr;
    if (hasFeature(FEATURE_FRAME_BUFFER_OBJECT)) {
        CGLRenderTargetTexture* target = new CGLRenderTargetTexture(size, format, this);
        CGLDepthTexture* depth = new CGLDepthTexture(size, false, this);
        if (target->attachDepth(depth)) {
            result = target;
        } else {
            // When the depth attachment fails the half-built target is dropped and the result
            // stays null. The local depth reference is released in both outcomes.
            target->release();
        }
        depth->release();
    } else {
        core::CSize limited(std::min(size.width, m_screenSize.width),
                            std::min(size.height, m_screenSize.height));
        // Without frame buffer objects the target cannot exceed the screen. Clamping can break a
        // power-of-two request, so it is rounded down again: 1024x1024 on an 800x600 screen
        // becomes 800x600, then 512x512.
        if (isPowerOfTwo(size.width) && isPowerOfTwo(size.height)) {
            limited =
                core::CSize(largestPowerOfTwoWithin(limited.width), largestPowerOfTwoWithin(limited.height));
        }
        result = createEmptyTexture(limited, COLOR_FORMAT_A8R8G8B8);
        if (CGLTexture* own = findOwnTexture(result)) {
            own->setRenderTarget();
        }
    }
    setTextureFlag(TEXTURE_CREATE_MIP_MAPS, mipMaps);
    return result;
}

void CGLDriver::finishRenderTarget() {
    if (CGLTexture* own = findOwnTexture(m_renderTargetTexture)) {
        own->unbindRenderTarget();
    }
}

bool CGLDriver::setRenderTarget(IDeviceTexture* texture, bool clearBackBuffer, bool clearZBuffer,
                                CColor clearColor) {
    // Ownership is settled before any state changes, so a refused texture leaves the current
    // target intact.
    CGLTexture* own = nullptr;
    if (texture) {
        own = findOwnTexture(texture);
        if (!own) {
            core::getLogger()->log(kForeignTexture, core::LOG_ERROR);
            return false;
        }
    }
    if (m_boundTextures[0]) {
        setActiveTexture(0, nullptr);
    }
    m_resetAll = true;
    // Must run before m_renderTargetTexture is reassigned, since it finds the outgoing target
    // through that member.
    finishRenderTarget();
    if (own) {
        const core::CSize size = own->getSize();
        glViewport(0, 0, size.width, size.height);
        own->bindRenderTarget();
        m_renderTargetSize = size;
        assignReference(m_renderTargetTexture, texture);
        m_drawBuffer = RENDER_TARGET_RENDER_TEXTURE;
    } else {
        glViewport(0, 0, m_screenSize.width, m_screenSize.height);
        releaseContent(m_renderTargetTexture);
        m_renderTargetSize = core::CSize(0, 0);
        m_drawBuffer = RENDER_TARGET_FRAME_BUFFER;
    }
    const core::CSize& target = getRenderTargetSize();
    m_viewport = core::CRect<int32_t>(0, 0, target.width, target.height);
    // The 2D projection spans the new target.
    m_transformsChanged = true;
    clearBuffers(clearBackBuffer, clearZBuffer, clearColor);
    return true;
}

bool CGLDriver::setRenderTargetKind(uint32_t kind, bool clearBackBuffer, bool clearZBuffer,
                                    CColor clearColor) {
    // Nothing is cleared on this switch; the requested clears happen once the new buffer is
    // selected.
    if (kind != m_drawBuffer && m_renderTargetTexture) {
        setRenderTarget(nullptr, false, false, CColor());
    }
    if (kind == RENDER_TARGET_RENDER_TEXTURE) {
        core::getLogger()->log("Fatal Error: For render textures call setRenderTarget with the actual "
                               "texture as first parameter.",
                               core::LOG_ERROR);
        return false;
    }
    bool selected = true;
    // The lower bound is tested first so the unsigned subtraction cannot wrap. With two auxiliary
    // buffers, offsets 0 and 1 are accepted and 2 falls through.
    if (kind >= RENDER_TARGET_AUX_FIRST && kind - RENDER_TARGET_AUX_FIRST < m_caps.auxBuffers) {
        glDrawBuffer(static_cast<GLenum>(GL_AUX0 + (kind - RENDER_TARGET_AUX_FIRST)));
    } else if (kind == RENDER_TARGET_STEREO_LEFT && m_stereo) {
        glDrawBuffer(m_doubleBuffer ? GL_BACK_RIGHT : GL_FRONT_RIGHT);
    } else if (kind == RENDER_TARGET_STEREO_RIGHT && m_stereo) {
        glDrawBuffer(m_doubleBuffer ? GL_BACK : GL_FRONT);
    } else {
        // Also the fallback for kinds not matched above: the default buffer gets selected, but the
        // call reports failure and clears nothing.
        glDrawBuffer(m_doubleBuffer ? GL_BACK_LEFT : GL_FRONT_LEFT);
        selected = kind == RENDER_TARGET_FRAME_BUFFER;
    }
    if (!selected) {
        return false;
    }
    m_drawBuffer = kind;
    clearBuffers(clearBackBuffer, clearZBuffer, clearColor);
    return true;
}

int32_t CGLDriver::addProgramRenderer(CMaterialRenderer* renderer) {
    return setMaterialRenderer(getNextFreeMaterialIndex(), renderer);
}

} // namespace video
} // namespace tov
