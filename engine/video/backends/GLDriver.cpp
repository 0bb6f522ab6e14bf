/*
 * Opens an OpenGL context on a host window and drives it: start-up state, feature queries, clears,
 * frame swaps, material changes and screenshots. createGLDriver constructs the driver and calls
 * initialize, which opens the drawable, picks and sets a pixel format, creates the context and
 * makes it current before any gl call is made. applyStartUpSettings then fills m_caps, which
 * hasFeature and the rest of the set-up read. Handles taken by a failed initialize stay in
 * m_drawable and m_context, where zero means none, and the destructor gives them back.
 */
#include "engine/video/backends/GLDriver.h"

#include "engine/core/Logger.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/backends/GLMaterialRenderers.h"
#include "engine/video/backends/GLTexture.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tov {
namespace video {

namespace {

void logText(const char* text, int32_t level) {
    core::getLogger()->log(text, level);
}

// The fixed material types the driver draws, in registration order.
const uint32_t kFixedMaterialTypes[] = {
    MATERIAL_SOLID,
    MATERIAL_SOLID_2LAYER,
    MATERIAL_DETAIL_MAP,
    MATERIAL_SPHERE_MAP,
    MATERIAL_REFLECTION_2LAYER,
    MATERIAL_TRANS_ADD,
    MATERIAL_TRANS_ALPHACH,
    MATERIAL_TRANS_ALPHACH_REF,
    MATERIAL_TRANS_VERTEX_ALPHA,
    MATERIAL_TRANS_REFLECTION_2LAYER,
    MATERIAL_ONETEXTURE_BLEND,
    MATERIAL_SPRITE_COLOR_MODULATE,
    MATERIAL_SPRITE_COLOR_ADD,
    MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR_MODULATE,
};

} // namespace

// Makes no OpenGL call, since no context exists yet. m_params is the driver's own copy, because
// choosePixelFormat may switch its stencil buffer off. The name set here stands until
// applyStartUpSettings adds the version.
CGLDriver::CGLDriver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem)
    : CBaseDriver(params, fileSystem), m_params(params), m_textureFlipMatrix(2) {
    m_antiAlias = params.antiAlias > 16 ? 16 : params.antiAlias;
    m_name = u"OpenGL";
}

// Also runs after an initialize that stopped halfway, so each handle is tested against zero. The
// order is fixed: OpenGL objects first, then the context, then the drawable the context was made
// on.
CGLDriver::~CGLDriver() {
    releaseContent(m_renderTargetTexture);
    for (IDeviceTexture*& texture : m_boundTextures) {
        releaseContent(texture);
    }
    for (IDeviceTexture*& texture : m_materialTextures) {
        releaseContent(texture);
    }
    // The renderers and textures delete their OpenGL objects while the context still exists.
    releaseMaterialRenderers();
    host::IHostGl& gl = host::getHostGl();
    if (m_context != 0) {
        // The context is detached from the thread first, so that it is no longer current when it
        // is deleted.
        if (!gl.makeCurrent(0, 0)) {
            logText("Release of dc and rc failed.", core::LOG_WARNING);
        }
        if (!gl.deleteContext(m_context)) {
            logText("Release of rendering context failed.", core::LOG_WARNING);
        }
    }
    if (m_drawable != 0) {
        gl.closeDrawable(m_drawable);
    }
}

// Relaxes the request until the host finds a format: the stencil buffer goes first, and the last
// attempt lowers the depth to 16 bits. On success format is non-zero, and m_antiAlias holds the
// sample count that was obtained, with 0 or 1 meaning none. A multisampled format replaces the
// plain one only when the host offers one.
bool CGLDriver::choosePixelFormat(host::IHostGl& gl, host::HostGlDrawable drawable, int32_t& format) {
    host::SGlPixelFormat request;
    request.flags =
        host::GL_FORMAT_DRAW_TO_WINDOW | host::GL_FORMAT_SUPPORT_OPENGL | host::GL_FORMAT_DOUBLE_BUFFER;
    request.colorBits = static_cast<uint8_t>(m_params.colorBits);
    request.depthBits = 24;
    request.stencilBits = m_params.stencilBuffer ? 1 : 0;
    format = 0;
    for (int32_t attempt = 1; attempt <= 4 && format == 0; ++attempt) {
        if (attempt == 2) {
            if (!m_params.stencilBuffer) {
                continue;
            }
            logText("Cannot create a GL device with stencil buffer, disabling stencil shadows.",
                    core::LOG_WARNING);
            // Written back to m_params, not just to the request, because the multisample request
            // below and the stencil argument in initialize read it again.
            m_params.stencilBuffer = false;
            request.stencilBits = 0;
        } else if (attempt == 3) {
            request.depthBits = 24;
        } else if (attempt == 4) {
            // A 16-bit colour request does not get the 16-bit depth attempt, so it fails once the
            // earlier ones have.
            if (m_params.colorBits == 16) {
                continue;
            }
            request.depthBits = 16;
        }
        format = gl.choosePixelFormat(drawable, request);
    }
    if (format == 0) {
        logText("Cannot create a GL device context: No suitable format.", core::LOG_ERROR);
        return false;
    }
    if (m_antiAlias == 0) {
        return true;
    }
    // The multisample choice needs no context of its own here, unlike on a system whose
    // chooser is an extension of a current context.
    if (!gl.offersMultisampleChoice()) {
        m_antiAlias = 0;
        return true;
    }
    host::SGlPixelFormat multisample;
    multisample.flags = request.flags;
    // The colour depth is split into colour and alpha bits here: 32 becomes 24 + 8, and any other
    // depth becomes 15 + 1.
    multisample.colorBits = m_params.colorBits == 32 ? 24 : 15;
    multisample.alphaBits = m_params.colorBits == 32 ? 8 : 1;
    multisample.depthBits = m_params.depthBits;
    multisample.stencilBits = m_params.stencilBuffer ? 1 : 0;
    // Counts down to the first sample count the host accepts: a request for 4 tries 4, 3 and 2.
    // When none fits, m_antiAlias ends at 1 and format keeps the plain choice made above.
    for (; m_antiAlias > 1; --m_antiAlias) {
        multisample.samples = m_antiAlias;
        const int32_t found = gl.choosePixelFormat(drawable, multisample);
        if (found != 0) {
            format = found;
            break;
        }
    }
    return true;
}

// The steps depend on each other: the context needs a drawable whose pixel format is set, and the
// start-up settings need that context to be current. On false the caller must release the driver,
// whose destructor closes what was opened.
bool CGLDriver::initialize() {
    host::IHostGl& gl = host::getHostGl();
    m_drawable = gl.openDrawable(m_params.windowHandle, m_screenSize.width, m_screenSize.height);
    if (m_drawable == 0) {
        logText("Cannot create a GL device context.", core::LOG_ERROR);
        return false;
    }
    int32_t format = 0;
    if (!choosePixelFormat(gl, m_drawable, format)) {
        return false;
    }
    if (!gl.setPixelFormat(m_drawable, format)) {
        logText("Cannot set the pixel format.", core::LOG_ERROR);
        return false;
    }
    m_context = gl.offersContextAttributes() ? gl.createContextWithAttributes(m_drawable, 0, nullptr)
                                             : gl.createContext(m_drawable);
    if (m_context == 0) {
        logText("Cannot create a GL rendering context.", core::LOG_ERROR);
        return false;
    }
    if (!gl.makeCurrent(m_drawable, m_context)) {
        logText("Cannot activate GL rendering context", core::LOG_ERROR);
        gl.deleteContext(m_context);
        // Zeroed so that the destructor does not delete the same context a second time.
        m_context = 0;
        return false;
    }
    // The host may grant something other than what was requested, so the back buffer format and
    // the sample count are taken from the format really set. With 8 red bits and no alpha, for
    // example, the back buffer counts as R8G8B8.
    host::SGlPixelFormat described;
    if (gl.describePixelFormat(m_drawable, format, described)) {
        if (described.alphaBits != 0) {
            m_backBufferFormat = described.redBits == 8 ? COLOR_FORMAT_A8R8G8B8 : COLOR_FORMAT_A1R5G5B5;
        } else {
            m_backBufferFormat = described.redBits == 8 ? COLOR_FORMAT_R8G8B8 : COLOR_FORMAT_R5G6B5;
        }
        if (m_antiAlias > described.samples) {
            m_antiAlias = described.samples;
        }
    }
    // Stencil counts as present only if it is still wanted after choosePixelFormat and the chosen
    // format has stencil bits. If the format could not be described, this relies on the default
    // stencilBits of SGlPixelFormat.
    applyStartUpSettings(m_params.stencilBuffer && described.stencilBits > 0);
    // A refused interval only costs tearing or waiting; the driver works either way.
    if (gl.offersSwapInterval() && !gl.setSwapInterval(m_params.vsync ? 1 : 0)) {
        logText("Could not set the swap interval.", core::LOG_WARNING);
    }
    m_nativeHandles.words[2] = m_drawable;
    m_nativeHandles.words[3] = m_context;
    m_nativeHandles.words[4] = m_params.windowHandle;
    return true;
}

// Needs a current context. The capability query has to come before the feature tests, the
// provoking vertex choice and the clip planes, which all depend on its results.
void CGLDriver::applyStartUpSettings(bool stencil) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    std::string name = std::string("OpenGL ") + (version ? version : "");
    // The search starts at index 7, just past "OpenGL ", so the blank inside the prefix is not
    // found. "OpenGL 2.1.0 Build 5" is cut to "OpenGL 2.1.0"; without a version string nothing is
    // cut.
    const size_t blank = name.find(' ', 7);
    if (blank != std::string::npos) {
        name.resize(blank);
    }
    m_name = core::CStringW(name.c_str());
    logRendererName();

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    if (renderer && vendor) {
        logText((std::string(renderer) + vendor).c_str(), core::LOG_INFO);
        m_vendor = vendor;
    }

    for (IDeviceTexture*& texture : m_boundTextures) {
        releaseContent(texture);
    }
    queryGLCapabilities(m_caps, stencil);

    if (hasFeature(FEATURE_SHADING_LANGUAGE)) {
        char line[64];
        // The version is held in hundredths, so 120 is logged as 1.20.
        std::snprintf(line, sizeof(line), "GLSL version: %u.%u", m_caps.shadingLanguageVersion / 100,
                      m_caps.shadingLanguageVersion % 100);
        logText(line, core::LOG_INFO);
    } else {
        logText("GLSL not available.", core::LOG_INFO);
    }

    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glViewport(0, 0, m_screenSize.width, m_screenSize.height);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // OpenGL starts with a global ambient light of 0.2; black removes it, so only the lights and
    // materials contribute.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    if (hasExtension(EXT_EXT_separate_specular_color)) {
        // Adds the specular colour after texturing, so that a texture does not darken the
        // highlights.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    }
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glClearDepth(1.0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    // OpenGL takes a flat-shaded colour from the last vertex by default; this selects the first.
    // The core function is preferred to the extension's, and with neither the default stays.
    if (m_caps.provokingVertex) {
        m_caps.provokingVertex(GL_FIRST_VERTEX_CONVENTION);
    } else if (m_caps.provokingVertexEXT) {
        m_caps.provokingVertexEXT(GL_FIRST_VERTEX_CONVENTION_EXT);
    }
    if (m_antiAlias > 1) {
        if (hasExtension(EXT_ARB_multisample)) {
            glEnable(GL_MULTISAMPLE_ARB);
        }
        glEnable(GL_LINE_SMOOTH);
    }
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);

    m_clipPlanes.assign(m_caps.clipPlanes, SClipPlane());
    for (SClipPlane& clip : m_clipPlanes) {
        clip.plane.normal = core::CVector3d(0.0f, 1.0f, 0.0f);
        clip.plane.distance = 0.0f;
    }
    for (uint32_t state = 0; state < TRANSFORM_COUNT; ++state) {
        setTransform(state, core::getIdentityMatrix());
    }
    for (uint32_t type : kFixedMaterialTypes) {
        adoptMaterialRenderer(static_cast<int32_t>(type), new CGLFixedMaterialRenderer(this, type));
    }
    m_resetAll = true;
    setRenderMode3D();
    applyFogStates();
    // Render targets hold their rows bottom-up: v runs the other way.
    m_textureFlipMatrix = core::CMatrix44(2);
    // Element 5 negates v and element 9 adds the third coordinate to it. With that coordinate at
    // 1, v becomes 1 - v, so 0.25 turns into 0.75.
    m_textureFlipMatrix[5] = -1.0f;
    m_textureFlipMatrix[9] = 1.0f;
}

// A feature that isFeatureAllowed refuses is reported as missing even when OpenGL offers it, and
// an unlisted feature is too.
bool CGLDriver::hasFeature(uint32_t feature) const {
    if (!isFeatureAllowed(feature)) {
        return false;
    }
    switch (feature) {
    case FEATURE_RENDER_TO_TARGET:
    case FEATURE_BILINEAR_FILTER:
    case FEATURE_MIP_MAP:
    case FEATURE_TEXTURE_NON_SQUARE:
    case FEATURE_COLOR_MASK:
        return true;
    case FEATURE_MULTITEXTURE:
        return m_caps.multitexture;
    case FEATURE_MIP_MAP_AUTO_UPDATE:
        return hasExtension(EXT_SGIS_generate_mipmap);
    case FEATURE_STENCIL_BUFFER:
        return m_caps.stencilBuffer;
    case FEATURE_ASSEMBLY_VERTEX_PROGRAM:
        return hasExtension(EXT_ARB_vertex_program);
    case FEATURE_ASSEMBLY_FRAGMENT_PROGRAM:
        return hasExtension(EXT_ARB_fragment_program);
    case FEATURE_SHADING_LANGUAGE:
        // The shading language is part of OpenGL itself from 2.0 on, so such a context need not
        // list the extension.
        return hasExtension(EXT_ARB_shading_language_100) || m_caps.version >= 200;
    case FEATURE_TEXTURE_NON_POWER_OF_TWO:
        return hasExtension(EXT_ARB_texture_non_power_of_two);
    case FEATURE_FRAME_BUFFER_OBJECT:
        return hasExtension(EXT_EXT_framebuffer_object);
    case FEATURE_VERTEX_BUFFER_OBJECT:
        return hasExtension(EXT_ARB_vertex_buffer_object);
    case FEATURE_MULTISAMPLING:
        return hasExtension(EXT_ARB_multisample);
    default:
        return false;
    }
}

// Clears the chosen buffers with a single glClear, and makes no OpenGL call when neither is
// chosen. Colour channels are scaled from 0..255 to 0..1, so 51 becomes 0.2.
void CGLDriver::clearBuffers(bool backBuffer, bool depthBuffer, CColor color) {
    GLbitfield mask = 0;
    if (backBuffer) {
        glClearColor(color.getRed() / 255.0f, color.getGreen() / 255.0f, color.getBlue() / 255.0f,
                     color.getAlpha() / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depthBuffer) {
        // The clear honours the depth mask: the next material switch sees the change.
        glDepthMask(GL_TRUE);
        m_lastMaterial.depthWrite = true;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask != 0) {
        glClear(mask);
    }
}

bool CGLDriver::beginFrame(bool clearBackBuffer, bool clearZBuffer, CColor clearColor, uint32_t windowHandle,
                           const core::CRect<int32_t>* sourceRect) {
    CBaseDriver::beginFrame(clearBackBuffer, clearZBuffer, clearColor, windowHandle, sourceRect);
    clearBuffers(clearBackBuffer, clearZBuffer, clearColor);
    return true;
}

// The result is that of the buffer swap; the base class's own result is not passed on.
bool CGLDriver::endFrame() {
    CBaseDriver::endFrame();
    glFlush();
    return host::getHostGl().swapBuffers(m_drawable);
}

void CGLDriver::clearZBuffer() {
    clearBuffers(false, true, CColor());
}

// Sends nothing to OpenGL. It copies the material and updates m_materialTextures for every layer,
// so textures from the previous material do not linger in unused layers; the destructor releases
// what is held last.
void CGLDriver::setMaterial(const CMaterial& material) {
    m_material.assign(material);
    for (uint32_t layer = 0; layer < CMaterial::MAX_LAYERS; ++layer) {
        assignReference(m_materialTextures[layer], m_material.layers[layer].texture);
    }
}

uint32_t CGLDriver::getBackBufferFormat() const {
    return m_backBufferFormat;
}

// Returns a reference to a member, so a caller that needs the size across a change of target
// should copy it.
const core::CSize& CGLDriver::getRenderTargetSize() const {
    return m_renderTargetTexture ? m_renderTargetSize : m_screenSize;
}

const char16_t* CGLDriver::getName() const {
    return m_name.c_str();
}

uint32_t CGLDriver::getMaxPrimitiveCount() const {
    return 0xFFFF;
}

void CGLDriver::onResize(const core::CSize& size) {
    CBaseDriver::onResize(size);
    glViewport(0, 0, size.width, size.height);
    m_transformsChanged = true;
}

uint32_t CGLDriver::getDriverType() const {
    return DRIVER_OPENGL;
}

IShaderServices* CGLDriver::getShaderServices() {
    return this;
}

IDriver* CGLDriver::getDriver() {
    return this;
}

const char* CGLDriver::getVendorText() const {
    return m_vendor.c_str();
}

// Reads the back buffer, selected by glReadBuffer at start-up, into a new image that the caller
// must release; null when the image has no pixel memory. OpenGL delivers the bottom row first, so
// the rows are turned over, either by the pack extension during the read or by flipRows
// afterwards.
CSoftwareImage* CGLDriver::createScreenshot() {
    CSoftwareImage* image = new CSoftwareImage(content::CCreationParams(), COLOR_FORMAT_R8G8B8, m_screenSize);
    uint8_t* pixels = static_cast<uint8_t*>(image->getData());
    if (!pixels) {
        image->release();
        return nullptr;
    }
    const bool invert = hasExtension(EXT_MESA_pack_invert);
    if (invert) {
        glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    }
    // Rows are packed without padding: 5 pixels take 15 bytes, where OpenGL's default alignment of
    // 4 would use 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_screenSize.width, m_screenSize.height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    if (invert) {
        // Pack state outlasts this call, so the inversion is switched off again to keep later
        // reads in normal row order.
        glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
    } else {
        flipRows(pixels, image->getPitch(), m_screenSize.height);
    }
    return image;
}

// Initialization is separate from construction so that failure can be reported as null; releasing
// the driver then runs the destructor, which frees any handles already taken. On success the
// caller owns the returned reference.
IDriver* createGLDriver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem) {
    CGLDriver* driver = new CGLDriver(params, fileSystem);
    if (!driver->initialize()) {
        driver->release();
        return nullptr;
    }
    return driver;
}

} // namespace video
} // namespace tov
