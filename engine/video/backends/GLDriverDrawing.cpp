/*
 * Turns the engine's draws, materials, transforms, lights, fog and clip settings into
 * fixed-function OpenGL calls. A vertex list first enters the 2D or 3D mode, which loads matrices
 * and switches the material, and is then read through client arrays; images and shapes are sent
 * vertex by vertex. The draws share the render mode, the last material applied and a reset flag:
 * code that changes states outside a material raises the flag, so that the next material switch
 * applies its material in full. Between calls, texture unit 0 is left active and model-view is
 * left as the matrix mode, and the code builds on both.
 */
#include "engine/core/Logger.h"
#include "engine/core/MathTypes.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/Vertex.h"
#include "engine/video/backends/GLDriver.h"
#include "engine/video/backends/GLTexture.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tov {
namespace video {

namespace {

// Offsets of the colour, the first texture coordinates and the normal in each vertex record.
struct SVertexLayout {
    uint32_t color;
    uint32_t coords;
    // 0 for the 2D records, which have no normal; drawPrimitiveList reads this offset only for the
    // vertex types that carry one.
    uint32_t normal;
};

// The three 3D types share the offsets of SStandardVertex, so the longer records must begin with
// the same fields in the same places. An unknown type is read as a plain 2D vertex.
SVertexLayout getVertexLayout(uint32_t vertexType) {
    switch (vertexType) {
    case VERTEX_2D_TWO_COORDS:
        return {offsetof(S2DVertexTwoCoords, color), offsetof(S2DVertexTwoCoords, u), 0};
    case VERTEX_STANDARD:
    case VERTEX_TWO_COORDS:
    case VERTEX_TANGENTS:
        return {offsetof(SStandardVertex, color), offsetof(SStandardVertex, u),
                offsetof(SStandardVertex, normal)};
    default:
        return {offsetof(S2DVertex, color), offsetof(S2DVertex, u), 0};
    }
}

// A rectangle's corners (upper left, upper right, lower right, lower left) as two triangles split
// from the upper left to the lower right, as the Direct3D drivers split theirs: a quad's own split
// is the implementation's, and its colours would run along the other diagonal.
constexpr int kRectangleTriangles[6] = {0, 1, 2, 0, 2, 3};

// Point sprites are ordinary points here; what makes them sprites is a state drawPrimitiveList
// turns on around the draw. A value without a case of its own draws as separate triangles.
GLenum toPrimitive(uint32_t primitiveType) {
    switch (primitiveType) {
    case PRIMITIVE_POINTS:
    case PRIMITIVE_POINT_SPRITES:
        return GL_POINTS;
    case PRIMITIVE_LINE_STRIP:
        return GL_LINE_STRIP;
    case PRIMITIVE_LINE_LOOP:
        return GL_LINE_LOOP;
    case PRIMITIVE_LINES:
        return GL_LINES;
    case PRIMITIVE_TRIANGLE_STRIP:
        return GL_TRIANGLE_STRIP;
    case PRIMITIVE_TRIANGLE_FAN:
        return GL_TRIANGLE_FAN;
    case PRIMITIVE_QUAD_STRIP:
        return GL_QUAD_STRIP;
    case PRIMITIVE_QUADS:
        return GL_QUADS;
    case PRIMITIVE_POLYGON:
        return GL_POLYGON;
    default:
        return GL_TRIANGLES;
    }
}

void setCapability(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// Scales the 8-bit channels to the range 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
void toFloats(const CColor& color, GLfloat out[4]) {
    out[0] = color.getRed() / 255.0f;
    out[1] = color.getGreen() / 255.0f;
    out[2] = color.getBlue() / 255.0f;
    out[3] = color.getAlpha() / 255.0f;
}

// The channels are already floats and are copied without a clamp, so a light colour above 1
// reaches OpenGL as it is.
void toFloats(const CColorF& color, GLfloat out[4]) {
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
    out[3] = color.a;
}

// Elements go over in their own order, without transposing: OpenGL reads them by columns, so
// elements 12 to 14 are the translation. The matrix replaces the top of whichever stack
// glMatrixMode chose last, so callers choose the stack first.
void loadMatrix(const core::CMatrix44& matrix) {
    GLfloat elements[16];
    for (uint32_t i = 0; i < 16; ++i) {
        elements[i] = matrix[i];
    }
    glLoadMatrixf(elements);
}

void setColor(const CColor& color) {
    glColor4ub(static_cast<GLubyte>(color.getRed()), static_cast<GLubyte>(color.getGreen()),
               static_cast<GLubyte>(color.getBlue()), static_cast<GLubyte>(color.getAlpha()));
}

// Rectangles exclude their right and lower edges, so equal edges mean no pixels: x from 5 to 5 is
// empty, and so is an inverted rectangle.
bool isEmpty(const core::CRect<int32_t>& rect) {
    return rect.x2 <= rect.x1 || rect.y2 <= rect.y1;
}

// DEPTH_TEST_OFF has no case, because applyBasicStates switches the test off before it would ask
// for a function. Other unlisted values give less-or-equal.
GLenum toDepthFunction(uint8_t comparison) {
    switch (comparison) {
    case DEPTH_TEST_EQUAL:
        return GL_EQUAL;
    case DEPTH_TEST_LESS:
        return GL_LESS;
    case DEPTH_TEST_NOT_EQUAL:
        return GL_NOTEQUAL;
    case DEPTH_TEST_GREATER_EQUAL:
        return GL_GEQUAL;
    case DEPTH_TEST_GREATER:
        return GL_GREATER;
    case DEPTH_TEST_ALWAYS:
        return GL_ALWAYS;
    default:
        return GL_LEQUAL;
    }
}

} // namespace

// The result is null only when the solid renderer is missing too, which is why the callers still
// test it.
CMaterialRenderer* CGLDriver::findRenderer(uint32_t type) const {
    CMaterialRenderer* renderer = getMaterialRenderer(type);
    // A type without a renderer of its own draws as solid rather than with stale states.
    return renderer ? renderer : getMaterialRenderer(MATERIAL_SOLID);
}

// The old renderer ends before the new one begins, so that what it undoes cannot overwrite the new
// states. A changed material of the same type skips the end and only begins again, with the last
// material to compare against. prepareDraw runs on each call, even when nothing changed, and
// without a renderer the draw goes ahead.
bool CGLDriver::switchMaterial(uint32_t vertexType) {
    if (m_resetAll || m_material.differs(m_lastMaterial)) {
        if (m_lastMaterial.materialType != m_material.materialType) {
            if (CMaterialRenderer* previous = findRenderer(m_lastMaterial.materialType)) {
                previous->endMaterial();
            }
        }
        if (CMaterialRenderer* current = findRenderer(m_material.materialType)) {
            current->beginMaterial(m_material, m_lastMaterial, m_resetAll, this);
        }
        m_lastMaterial.assign(m_material);
        m_resetAll = false;
    }
    CMaterialRenderer* current = findRenderer(m_material.materialType);
    return !current || current->prepareDraw(this, vertexType);
}

// Works on a copy, so the stored transform keeps the caller's values. Only element 12, the x
// translation, changes sign; a centred projection has 0 there and is loaded as given.
void CGLDriver::loadProjection(const core::CMatrix44& matrix) {
    core::CMatrix44 projection(matrix);
    projection[12] = -projection[12];
    glMatrixMode(GL_PROJECTION);
    loadMatrix(projection);
    glMatrixMode(GL_MODELVIEW);
}

// The 2D mode has no camera and uses the world matrix alone. Otherwise the product is view times
// world, so a vertex goes through the world transform first. The choice reads m_renderMode, so a
// mode switch must store the new mode before calling this.
void CGLDriver::loadModelView() {
    glMatrixMode(GL_MODELVIEW);
    if (m_renderMode == RENDER_MODE_2D) {
        loadMatrix(m_transforms[TRANSFORM_WORLD]);
        return;
    }
    core::CMatrix44 modelView(0);
    modelView.multiply(m_transforms[TRANSFORM_VIEW], m_transforms[TRANSFORM_WORLD]);
    loadMatrix(modelView);
}

// Maps pixels to clip space with y running down. On an 800 by 600 target x is scaled by 0.0025 and
// moved by -1, so 0 gives -1 and 800 gives 1; y 0 gives 1 and y 600 gives -1. Depths from -10000
// to 10000 stay inside the clip volume. A side of 0 counts as 1 to avoid dividing by zero.
void CGLDriver::loadOrthographic() {
    const core::CSize& target = getRenderTargetSize();
    core::CMatrix44 ortho(2);
    ortho[0] = 2.0f / static_cast<float>(target.width > 0 ? target.width : 1);
    ortho[5] = -2.0f / static_cast<float>(target.height > 0 ? target.height : 1);
    ortho[10] = -1.0f / 10000.0f;
    ortho[12] = -1.0f;
    ortho[13] = 1.0f;
    glMatrixMode(GL_PROJECTION);
    loadMatrix(ortho);
    glMatrixMode(GL_MODELVIEW);
}

// Takes back what an image draw can leave behind: blending on and the alpha combiner at
// GL_REPLACE. Without the combine extension that combiner setting does not exist, so it is not
// touched.
void CGLDriver::resetBlending() {
    if (hasExtension(EXT_ARB_texture_env_combine)) {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
    }
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Matrices are loaded on entry only, because setTransform keeps the context up to date while the
// mode lasts. The reset flag is raised on entry, since the states still belong to the other mode.
bool CGLDriver::setRenderMode3D() {
    if (m_renderMode != RENDER_MODE_3D) {
        resetBlending();
        m_renderMode = RENDER_MODE_3D;
        loadModelView();
        loadProjection(m_transforms[TRANSFORM_PROJECTION]);
        m_resetAll = true;
    }
    m_renderMode = RENDER_MODE_3D;
    return switchMaterial(VERTEX_STANDARD);
}

// The mode's matrices are loaded on entry and again after any setTransform, which may have put the
// engine's projection over the orthographic one. Both cases meet in m_transformsChanged, so a run
// of draws without transform changes loads nothing.
bool CGLDriver::setRenderMode2D() {
    if (m_renderMode != RENDER_MODE_2D) {
        resetBlending();
        m_renderMode = RENDER_MODE_2D;
        m_resetAll = true;
        m_transformsChanged = true;
    }
    if (m_transformsChanged) {
        loadOrthographic();
        loadModelView();
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        m_transformsChanged = false;
        // The flag mirrors what is on the texture matrix, so it has to fall together with the
        // identity loaded above; otherwise the test below would skip a flip that is needed.
        m_flippedTexture2D = false;
    }
    const bool drawable = switchMaterial(VERTEX_2D);
    // A render target holds its rows bottom-up: a sprite of one reads v the other way.
    IDeviceTexture* texture = m_material.layers[0].texture;
    const bool flip = texture && texture->isRenderTarget();
    if (flip != m_flippedTexture2D) {
        glMatrixMode(GL_TEXTURE);
        if (flip) {
            // Read by columns, this gives v' = 1 - v and leaves u alone: v 0.25 becomes 0.75.
            const GLfloat flipV[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1};
            glLoadMatrixf(flipV);
        } else {
            glLoadIdentity();
        }
        glMatrixMode(GL_MODELVIEW);
        m_flippedTexture2D = flip;
    }
    return drawable;
}

// The matrix is stored and also loaded at once, whatever the mode. States outside the table are
// ignored.
void CGLDriver::setTransform(uint32_t state, const core::CMatrix44& matrix) {
    if (state >= TRANSFORM_COUNT) {
        return;
    }
    m_transforms[state] = matrix;
    // Only the 2D mode looks at this flag, to put its own projection and texture matrix back.
    m_transformsChanged = true;
    switch (state) {
    case TRANSFORM_VIEW:
    case TRANSFORM_WORLD:
        loadModelView();
        // OpenGL converts a plane by the model-view matrix in force when glClipPlane is called.
        // After a change of that matrix the enabled planes are given again, or they would stay
        // where the old matrix put them.
        for (uint32_t i = 0; i < m_clipPlanes.size(); ++i) {
            if (m_clipPlanes[i].enabled) {
                enableClipPlane(i, true);
            }
        }
        break;
    case TRANSFORM_PROJECTION:
        loadProjection(matrix);
        break;
    default:
        // The states left over are texture transforms, numbered upwards from the first: the state
        // after TRANSFORM_TEXTURE_0 is unit 1.
        loadTextureTransform(state - TRANSFORM_TEXTURE_0, matrix);
        break;
    }
}

// The flip is multiplied in on the left, so it acts on coordinates the caller's matrix has already
// moved. Elements 8 and 9 go to 12 and 13, where OpenGL adds them to u and v: a scroll of 0.25 in
// element 8 turns u 0.5 into 0.75. Unit 0 and the model-view mode are restored at the end.
void CGLDriver::loadTextureTransform(uint32_t unit, const core::CMatrix44& matrix) {
    if (unit >= m_caps.textureUnits) {
        return;
    }
    selectTextureUnit(unit);
    core::CMatrix44 transform(matrix);
    IDeviceTexture* texture = m_material.layers[unit].texture;
    if (texture && texture->isRenderTarget()) {
        transform.multiply(m_textureFlipMatrix, matrix);
    }
    glMatrixMode(GL_TEXTURE);
    if (transform.testIdentity()) {
        glLoadIdentity();
    } else {
        // The engine's texture matrix keeps its translation in the third row.
        GLfloat elements[16] = {transform[0], transform[1], 0.0f, 0.0f, transform[4], transform[5],
                                0.0f,         0.0f,         0.0f, 0.0f, 1.0f,         0.0f,
                                transform[8], transform[9], 0.0f, 1.0f};
        glLoadMatrixf(elements);
    }
    glMatrixMode(GL_MODELVIEW);
    selectTextureUnit(0);
}

// Most states are set only when they differ from the last material, or all of them with resetAll;
// last must therefore describe what the context really holds. Texture filters and wrap modes are
// the exception and are set on each call.
void CGLDriver::applyBasicStates(const CMaterial& material, const CMaterial& last, bool resetAll) {
    const bool colorMaterialChanged = resetAll || material.colorMaterial != last.colorMaterial;
    if (colorMaterialChanged) {
        // Indexed by colorMaterial, which names the material colour taken from the vertex colours.
        // Entry 0 is never read, because 0 and values above 5 switch tracking off.
        static const GLenum tracked[6] = {0,           GL_DIFFUSE,  GL_AMBIENT,
                                          GL_EMISSION, GL_SPECULAR, GL_AMBIENT_AND_DIFFUSE};
        if (material.colorMaterial == 0 || material.colorMaterial > 5) {
            glDisable(GL_COLOR_MATERIAL);
        } else {
            // The mode is chosen before tracking is enabled: enabling it under the old mode would
            // at once copy the current colour into the wrong material colour.
            glColorMaterial(GL_FRONT_AND_BACK, tracked[material.colorMaterial]);
            glEnable(GL_COLOR_MATERIAL);
        }
    }
    const uint8_t tracking = material.colorMaterial;
    // A change of tracking sets the colours again even if they are equal, because a colour that
    // was tracked holds the last vertex colour, not the material's. A colour tracked now is left
    // out below, as OpenGL takes it from the vertices.
    if (colorMaterialChanged || material.ambientColor.color != last.ambientColor.color ||
        material.diffuseColor.color != last.diffuseColor.color ||
        material.emissiveColor.color != last.emissiveColor.color ||
        material.specularColor.color != last.specularColor.color || material.shininess != last.shininess) {
        GLfloat color[4];
        if (tracking != 2 && tracking != 5) {
            toFloats(material.ambientColor, color);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
        }
        if (tracking != 1 && tracking != 5) {
            toFloats(material.diffuseColor, color);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
        }
        if (tracking != 3) {
            toFloats(material.emissiveColor, color);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, color);
        }
        // OpenGL takes exponents up to 128 only.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, core::clamp(material.shininess, 0.0f, 128.0f));
        const bool separate = hasExtension(EXT_EXT_separate_specular_color);
        // With an exponent of 0 the highlight would have full strength at every angle, so a
        // shininess of 0 means black specular instead. Separate specular adds the highlight after
        // texturing, which keeps a dark texture from dimming it; it is used only when the material
        // supplies the specular colour itself.
        if (material.shininess != 0.0f && tracking != 4) {
            toFloats(material.specularColor, color);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, color);
            if (separate) {
                glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
            }
        } else {
            const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
            if (separate) {
                glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
            }
        }
    }

    const uint32_t units = m_caps.multitexture ? m_caps.textureUnits : 1u;
    // Filters belong to the texture object bound to the unit, not to the material. They are set
    // without comparing with the last material, since another texture with equal layer settings
    // may still hold different filters, for example the nearest ones of an image draw.
    for (uint32_t unit = 0; unit < units && unit < CMaterial::MAX_LAYERS; ++unit) {
        const CTextureLayer& layer = material.layers[unit];
        if (!layer.texture) {
            continue;
        }
        selectTextureUnit(unit);
        const bool filtered = layer.bilinear || layer.trilinear;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
        GLint minification = filtered ? GL_LINEAR : GL_NEAREST;
        // A mipmap filter on a texture without its smaller levels would make it incomplete, and
        // OpenGL would draw as if the unit had no texture. Trilinear wins when both filter flags
        // are set.
        if (layer.texture->hasMipMaps()) {
            minification = layer.trilinear  ? GL_LINEAR_MIPMAP_LINEAR
                           : layer.bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                            : GL_NEAREST_MIPMAP_NEAREST;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification);
        if (hasExtension(EXT_EXT_texture_filter_anisotropic)) {
            // The extension rejects values below 1, so 0 becomes 1, meaning no anisotropy. The
            // upper limit is the context's: 16 asked with 8 available gives 8.
            const uint32_t wanted = layer.anisotropy == 0 ? 1u : layer.anisotropy;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            static_cast<GLint>(std::min<uint32_t>(wanted, m_caps.anisotropy)));
        }
    }
    for (uint32_t unit = 0; unit < units && unit < CMaterial::MAX_LAYERS; ++unit) {
        selectTextureUnit(unit);
        GLint wrap = GL_REPEAT;
        switch (material.layers[unit].wrapMode) {
        case TEXTURE_WRAP_CLAMP:
            wrap = GL_CLAMP;
            break;
        case TEXTURE_WRAP_CLAMP_TO_EDGE:
            // Versions compare as major times 100 plus minor, so 102 is OpenGL 1.2, which brought
            // edge clamping into the core; border clamping came with 1.3 and mirroring with 1.4.
            // An older context needs the extension, and without it the wrap falls back to GL_CLAMP
            // or GL_REPEAT, which it does accept.
            wrap = m_caps.version >= 102 || hasExtension(EXT_SGIS_texture_edge_clamp) ? GL_CLAMP_TO_EDGE
                                                                                      : GL_CLAMP;
            break;
        case TEXTURE_WRAP_CLAMP_TO_BORDER:
            wrap = m_caps.version >= 103 || hasExtension(EXT_ARB_texture_border_clamp) ||
                           hasExtension(EXT_SGIS_texture_border_clamp)
                       ? GL_CLAMP_TO_BORDER
                       : GL_CLAMP;
            break;
        case TEXTURE_WRAP_MIRROR:
            wrap = m_caps.version >= 104 || hasExtension(EXT_ARB_texture_mirrored_repeat) ? GL_MIRRORED_REPEAT
                                                                                          : GL_REPEAT;
            break;
        default:
            break;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    // Later texture-matrix and environment calls do not choose a unit themselves and count on unit
    // 0.
    selectTextureUnit(0);

    if (resetAll || material.wireframe != last.wireframe || material.pointCloud != last.pointCloud) {
        // Wireframe wins over point cloud when both are set.
        glPolygonMode(GL_FRONT_AND_BACK, material.wireframe    ? GL_LINE
                                         : material.pointCloud ? GL_POINT
                                                               : GL_FILL);
    }
    if (resetAll || material.gouraudShading != last.gouraudShading) {
        glShadeModel(material.gouraudShading ? GL_SMOOTH : GL_FLAT);
    }
    if (resetAll || material.lighting != last.lighting) {
        setCapability(GL_LIGHTING, material.lighting);
    }
    if (resetAll || material.depthTest != last.depthTest) {
        if (material.depthTest == DEPTH_TEST_OFF) {
            // With the test off OpenGL writes no depth either, whatever the depth mask says.
            glDisable(GL_DEPTH_TEST);
        } else {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(toDepthFunction(material.depthTest));
        }
    }
    if (resetAll || material.depthWrite != last.depthWrite) {
        glDepthMask(material.depthWrite ? GL_TRUE : GL_FALSE);
    }
    if (resetAll || material.backFaceCulling != last.backFaceCulling ||
        material.frontFaceCulling != last.frontFaceCulling) {
        // Front culling is looked at first, so a material with both flags culls front faces only
        // and still shows its back faces.
        if (material.frontFaceCulling) {
            glCullFace(GL_FRONT);
            glEnable(GL_CULL_FACE);
        } else if (material.backFaceCulling) {
            glCullFace(GL_BACK);
            glEnable(GL_CULL_FACE);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }
    if (resetAll || material.fog != last.fog) {
        setCapability(GL_FOG, material.fog);
    }
    if (resetAll || material.normalizeNormals != last.normalizeNormals) {
        setCapability(GL_NORMALIZE, material.normalizeNormals);
    }
    if (resetAll || material.colorWriteMask != last.colorWriteMask) {
        const uint8_t mask = material.colorWriteMask;
        glColorMask(
            (mask & COLOR_WRITE_RED) ? GL_TRUE : GL_FALSE, (mask & COLOR_WRITE_GREEN) ? GL_TRUE : GL_FALSE,
            (mask & COLOR_WRITE_BLUE) ? GL_TRUE : GL_FALSE, (mask & COLOR_WRITE_ALPHA) ? GL_TRUE : GL_FALSE);
    }
    if (resetAll || material.thickness != last.thickness) {
        // OpenGL rejects sizes of 0 or less, so those count as 1. The result is then limited to
        // what the context offers, separately for points and lines.
        const float thickness = material.thickness > 0.0f ? material.thickness : 1.0f;
        glPointSize(core::clamp(thickness, m_caps.pointSize[0], m_caps.pointSize[1]));
        glLineWidth(core::clamp(thickness, m_caps.lineWidth[0], m_caps.lineWidth[1]));
    }
    if (resetAll || material.antiAliasing != last.antiAliasing) {
        // Bits 1 and 2 ask for multisampling, 4 for smooth lines, 8 for smooth points and 16 for
        // alpha to coverage. On a multisampled back buffer, 20 (16 + 4) gives coverage and smooth
        // lines but turns multisampling off. Without multisampling in the back buffer the
        // smoothing states are not touched.
        const uint8_t bits = material.antiAliasing;
        if (hasExtension(EXT_ARB_multisample)) {
            if (bits & 16) {
                glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
            } else if (last.antiAliasing & 16) {
                glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
            }
            if (m_antiAlias > 1 && (bits & 3)) {
                glEnable(GL_MULTISAMPLE_ARB);
                if (hasExtension(EXT_NV_multisample_filter_hint)) {
                    glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
                }
            } else {
                glDisable(GL_MULTISAMPLE_ARB);
            }
        }
        if (m_antiAlias > 1) {
            if (bits & 4) {
                glEnable(GL_LINE_SMOOTH);
            } else if (last.antiAliasing & 4) {
                glDisable(GL_LINE_SMOOTH);
            }
            if (bits & 8) {
                glEnable(GL_POINT_SMOOTH);
            } else if (last.antiAliasing & 8) {
                glDisable(GL_POINT_SMOOTH);
            }
        }
    }
}

// The order matters: the mode switch binds the material's textures, the array setup then looks at
// what is bound, and the draw comes last. OpenGL reads the caller's memory during the draw call,
// so the arrays need to live only until this returns; the next list sets the pointers anew.
void CGLDriver::drawPrimitiveList(const void* vertices, uint32_t vertexCount, const void* indices,
                                  uint32_t primitiveCount, uint32_t vertexType, uint32_t indexType,
                                  uint32_t primitiveType) {
    if (!vertices || vertexCount == 0 || primitiveCount == 0 || !checkPrimitiveCount(primitiveCount)) {
        return;
    }
    CBaseDriver::drawPrimitiveList(vertices, vertexCount, indices, primitiveCount, vertexType, indexType,
                                   primitiveType);
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    const uint32_t stride = getVertexSize(vertexType);
    const SVertexLayout layout = getVertexLayout(vertexType);
    // The colour array reads the ARGB words where they are when the context takes BGRA arrays.
    if (!m_caps.bgraColorArrays) {
        // Colours are repacked as four bytes per vertex in the order OpenGL expects: the word
        // 0x80FF4000 becomes FF, 40, 00, 80. The buffer is a member, so its memory is reused from
        // draw to draw. memcpy reads the word at whatever alignment the record has.
        m_colorBuffer.resize(static_cast<size_t>(vertexCount) * 4);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            uint32_t argb = 0;
            std::memcpy(&argb, base + static_cast<size_t>(i) * stride + layout.color, sizeof(argb));
            uint8_t* rgba = &m_colorBuffer[static_cast<size_t>(i) * 4];
            rgba[0] = static_cast<uint8_t>(argb >> 16);
            rgba[1] = static_cast<uint8_t>(argb >> 8);
            rgba[2] = static_cast<uint8_t>(argb);
            rgba[3] = static_cast<uint8_t>(argb >> 24);
        }
    }
    // Any mode but 3D draws as 2D, including no mode yet and the image mode, which is left here.
    // This must come before m_boundTextures is read below, because the material switch can change
    // it.
    const bool drawable = m_renderMode == RENDER_MODE_3D ? setRenderMode3D() : setRenderMode2D();
    if (!drawable) {
        return;
    }

    const bool points = primitiveType == PRIMITIVE_POINTS || primitiveType == PRIMITIVE_POINT_SPRITES;
    const GLsizei glStride = static_cast<GLsizei>(stride);
    // Both are needed to point at coordinates for more than unit 0; without them only the first
    // set is used.
    const bool multitexture = m_caps.multitexture && m_caps.clientActiveTexture;
    // The texture coordinates of each unit: size and offset in the vertex (size 0: none).
    GLint coordSize[4] = {0, 0, 0, 0};
    size_t coordOffset[4] = {0, 0, 0, 0};
    // Points send no coordinates; for sprites the context makes them across each point.
    if (!points) {
        coordSize[0] = 2;
        coordOffset[0] = layout.coords;
        if (multitexture) {
            if (vertexType == VERTEX_2D_TWO_COORDS) {
                coordSize[1] = 2;
                coordOffset[1] = offsetof(S2DVertexTwoCoords, u2);
            } else if (vertexType == VERTEX_TWO_COORDS) {
                coordSize[1] = 2;
                coordOffset[1] = offsetof(STwoCoordsVertex, u2);
            } else if (vertexType == VERTEX_TANGENTS) {
                // The fixed client arrays have no place for a tangent or binormal, so they travel
                // as three-component texture coordinates of units 1 and 2.
                coordSize[1] = 3;
                coordOffset[1] = offsetof(STangentVertex, tangent);
                coordSize[2] = 3;
                coordOffset[2] = offsetof(STangentVertex, binormal);
            } else if (m_boundTextures[1]) {
                // The record has one coordinate set but a second texture is bound, so unit 1 reads
                // the same coordinates as unit 0.
                coordSize[1] = 2;
                coordOffset[1] = layout.coords;
            }
        }
    }
    // A range test, so the enumerators of the types with normals must stay next to each other,
    // from VERTEX_STANDARD to VERTEX_TANGENTS.
    const bool normals = !points && vertexType >= VERTEX_STANDARD && vertexType <= VERTEX_TANGENTS;
    uint32_t arrays = CLIENT_POSITIONS | CLIENT_COLORS | (normals ? uint32_t(CLIENT_NORMALS) : 0u);
    for (uint32_t unit = 0; unit < 4; ++unit) {
        // Units 0 to 3 take the bits 8, 16, 32 and 64. A 2D list on one texture gives 1 + 2 + 8 =
        // 11; a standard list with a second texture bound gives 1 + 2 + 4 + 8 + 16 = 31.
        arrays |= coordSize[unit] != 0 ? uint32_t(CLIENT_COORDS) << unit : 0u;
    }
    setClientArrays(arrays);
    if (m_caps.bgraColorArrays) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, glStride, base + layout.color);
    } else {
        // The repacked colours lie next to each other, hence stride 0 instead of the vertex
        // stride.
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_colorBuffer.data());
    }
    // There is no offset: each vertex record has to begin with its three position floats.
    glVertexPointer(3, GL_FLOAT, glStride, base);
    for (uint32_t unit = 0; unit < 4; ++unit) {
        if (coordSize[unit] != 0) {
            selectClientUnit(unit);
            glTexCoordPointer(coordSize[unit], GL_FLOAT, glStride, base + coordOffset[unit]);
        }
    }
    if (normals) {
        glNormalPointer(GL_FLOAT, glStride, base + layout.normal);
    }

    if (points) {
        const float size = core::clamp(m_material.thickness, m_caps.pointSize[0], m_caps.pointSize[1]);
        glPointSize(size);
        if (m_caps.pointParameterfv && m_caps.pointParameterf) {
            // These factors alone would halve a point at eye distance 3, as the square root of 1 /
            // (1 + 3) is 0.5. The minimum below is the size itself, so points keep their size at
            // any distance.
            const GLfloat attenuation[3] = {1.0f, 1.0f, 0.0f};
            m_caps.pointParameterfv(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
            m_caps.pointParameterf(GL_POINT_SIZE_MIN_ARB, size);
            // The context's own maximum: a maximum of 1.0 would shrink every thick point.
            m_caps.pointParameterf(GL_POINT_SIZE_MAX_ARB, m_caps.pointSize[1]);
        }
        const bool sprites = primitiveType == PRIMITIVE_POINT_SPRITES && hasExtension(EXT_ARB_point_sprite);
        if (sprites) {
            glEnable(GL_POINT_SPRITE_ARB);
            glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
        }
        // One point per primitive, taken from the vertices in order; indices are not used for
        // points.
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(std::min(primitiveCount, vertexCount)));
        // Sprite states are not part of a material, so no later switch would take them back; they
        // are undone right after the draw.
        if (sprites) {
            glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_FALSE);
            glDisable(GL_POINT_SPRITE_ARB);
        }
    } else {
        const uint64_t used = getPrimitiveVertexCount(primitiveType, primitiveCount);
        const GLenum mode = toPrimitive(primitiveType);
        if (indices) {
            // The count is that of indices here, so the caller's index array must hold as many
            // entries as the primitives use.
            glDrawElements(mode, static_cast<GLsizei>(used),
                           indexType == INDEX_32BIT ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
        } else {
            // Never past the caller's vertices.
            glDrawArrays(mode, 0, static_cast<GLsizei>(std::min<uint64_t>(used, vertexCount)));
        }
    }
    selectTextureUnit(0);
}

// The exclusive-or leaves just the bits that differ. Going from 11 (positions, colours, first
// coordinates) to 1 gives 10, so colours and the first coordinates are turned off and positions
// are not touched. The record holds only while client arrays are switched through here.
void CGLDriver::setClientArrays(uint32_t arrays) {
    const uint32_t changed = arrays ^ m_clientArrays;
    const auto turn = [](GLenum array, bool on) {
        if (on) {
            glEnableClientState(array);
        } else {
            glDisableClientState(array);
        }
    };
    if (changed & CLIENT_POSITIONS) {
        turn(GL_VERTEX_ARRAY, arrays & CLIENT_POSITIONS);
    }
    if (changed & CLIENT_COLORS) {
        turn(GL_COLOR_ARRAY, arrays & CLIENT_COLORS);
    }
    if (changed & CLIENT_NORMALS) {
        turn(GL_NORMAL_ARRAY, arrays & CLIENT_NORMALS);
    }
    for (uint32_t unit = 0; unit < 4; ++unit) {
        if (changed & (CLIENT_COORDS << unit)) {
            // The coordinate array is a separate switch for each unit, and the call below acts on
            // the client unit chosen here.
            selectClientUnit(unit);
            turn(GL_TEXTURE_COORD_ARRAY, arrays & (CLIENT_COORDS << unit));
        }
    }
    m_clientArrays = arrays;
}

// Remembers the unit to save calls. Without multitexture nothing is switched or recorded, so the
// coordinate calls stay on unit 0.
void CGLDriver::selectClientUnit(uint32_t unit) {
    if (unit != m_clientUnit && m_caps.multitexture && m_caps.clientActiveTexture) {
        m_caps.clientActiveTexture(GL_TEXTURE0_ARB + unit);
        m_clientUnit = unit;
    }
}

// On entry the active renderer ends, then a plain material without lighting or depth writes is
// applied in full and recorded as the last one. The matrices and the states after the block are
// set on each call, because transforms or the target's size may have changed between two images.
void CGLDriver::enterImageMode() {
    if (m_renderMode != RENDER_MODE_IMAGE) {
        // Only the 2D and 3D modes leave a renderer begun; with no mode yet there is nothing to
        // end.
        if (m_renderMode == RENDER_MODE_2D || m_renderMode == RENDER_MODE_3D) {
            if (CMaterialRenderer* current = findRenderer(m_lastMaterial.materialType)) {
                current->endMaterial();
            }
        }
        CMaterial plain;
        plain.depthWrite = false;
        plain.lighting = false;
        applyBasicStates(plain, m_lastMaterial, true);
        m_lastMaterial.assign(plain);
        m_renderMode = RENDER_MODE_IMAGE;
        // Whatever draws next sets every state again: the image state is nobody's material.
        m_resetAll = true;
    }
    loadOrthographic();
    core::CMatrix44 shifted(2);
    // Moves edges on whole pixels away from where rounding decides coverage. A left edge at 10
    // becomes 10.375: the centre of pixel 10, at 10.5, is still inside and that of pixel 9 still
    // outside. In an unscaled image each centre also still falls in its own texel, 0.125 from its
    // start.
    shifted[12] = 0.375f;
    shifted[13] = 0.375f;
    glMatrixMode(GL_MODELVIEW);
    loadMatrix(shifted);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    // applyBasicStates sets neither texture generation nor the alpha test, so what a renderer left
    // of them is switched off here.
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_ALPHA_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glCullFace(GL_BACK);
}

// Colour is texture times vertex colour in both branches. Blending is on when the colour is
// translucent (alpha) or the texture's alpha counts (alphaChannel); otherwise the image is opaque
// and overwrites what is there.
void CGLDriver::setImageState(bool alpha, bool texture, bool alphaChannel) {
    if (texture) {
        selectTextureUnit(0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    if (alphaChannel || alpha) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PRIMARY_COLOR_ARB);
        if (alphaChannel) {
            // With both, the alphas multiply: a texel of 0.5 under a colour of 0.5 gives 0.25.
            // With the texture's alpha alone, GL_REPLACE takes the first source and ignores the
            // colour. The branch below takes the colour's alpha alone in the same way.
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, alpha ? GL_MODULATE : GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, GL_PRIMARY_COLOR_ARB);
        } else {
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PRIMARY_COLOR_ARB);
        }
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }
}

// Expects the image state to be set and the texture to be on unit 0. The colours follow the corner
// order upper left, upper right, lower right, lower left. Without a texture the coordinates are
// mere fillers.
void CGLDriver::drawImageQuad(IDeviceTexture* texture, const core::CRect<float>& position,
                              const core::CRect<int32_t>& sourceRect, const CColor* colors) {
    float u1 = 0.0f;
    float v1 = 0.0f;
    float u2 = 1.0f;
    float v2 = 1.0f;
    if (texture) {
        // The divisor is the size of the source image, not of the texture made from it: pixels 32
        // to 64 of an image 128 wide give u 0.25 to 0.5, even if the texture is 256 wide.
        const core::CSize original = texture->getSourceSize();
        const float width = static_cast<float>(original.width > 0 ? original.width : 1);
        const float height = static_cast<float>(original.height > 0 ? original.height : 1);
        // The image was scaled into the whole texture: image pixels address it.
        u1 = static_cast<float>(sourceRect.x1) / width;
        v1 = static_cast<float>(sourceRect.y1) / height;
        u2 = static_cast<float>(sourceRect.x2) / width;
        v2 = static_cast<float>(sourceRect.y2) / height;
        if (texture->isRenderTarget()) {
            // Its rows are bottom-up.
            v1 = 1.0f - v1;
            v2 = 1.0f - v2;
        }
    }
    const float x[4] = {position.x1, position.x2, position.x2, position.x1};
    const float y[4] = {position.y1, position.y1, position.y2, position.y2};
    const float u[4] = {u1, u2, u2, u1};
    const float v[4] = {v1, v1, v2, v2};
    glBegin(GL_TRIANGLES);
    for (int corner : kRectangleTriangles) {
        setColor(colors[corner]);
        glTexCoord2f(u[corner], v[corner]);
        glVertex2f(x[corner], y[corner]);
    }
    glEnd();
}

// The image mode comes first because it ends the old material. Units from 1 up are cleared so that
// they do not blend into the image, and the texture is bound before the image state, whose filters
// go to whatever texture is bound.
bool CGLDriver::beginTexturedImage(IDeviceTexture* texture, CColor color, bool useAlpha) {
    enterImageMode();
    unbindTexturesFrom(1);
    if (!setActiveTexture(0, texture)) {
        return false;
    }
    setImageState(color.getAlpha() < 255, true, useAlpha);
    return true;
}

void CGLDriver::drawImage(IDeviceTexture* texture, const core::CPoint2d& position,
                          const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                          CColor color, bool useAlpha) {
    if (!texture || isEmpty(sourceRect)) {
        return;
    }
    core::CRect<int32_t> source = sourceRect;
    core::CRect<int32_t> target(position.x, position.y, position.x + (source.x2 - source.x1),
                                position.y + (source.y2 - source.y1));
    // Source and target lose the same number of pixels, so the image is cut and not scaled. With a
    // 64-pixel source at x -10, the target runs from -10 to 54; cutting at 0 leaves target 0 to 54
    // and source 10 to 64.
    const auto clipTo = [&](const core::CRect<int32_t>& area) {
        if (target.x1 < area.x1) {
            source.x1 += area.x1 - target.x1;
            target.x1 = area.x1;
        }
        if (target.y1 < area.y1) {
            source.y1 += area.y1 - target.y1;
            target.y1 = area.y1;
        }
        if (target.x2 > area.x2) {
            source.x2 -= target.x2 - area.x2;
            target.x2 = area.x2;
        }
        if (target.y2 > area.y2) {
            source.y2 -= target.y2 - area.y2;
            target.y2 = area.y2;
        }
    };
    if (clip) {
        clipTo(*clip);
    }
    const core::CSize& size = getRenderTargetSize();
    clipTo(core::CRect<int32_t>(0, 0, size.width, size.height));
    // An image wholly outside comes out inverted: a target from 100 to 150 cut to 0 to 80 becomes
    // 100 to 80, which counts as empty here.
    if (isEmpty(target) || isEmpty(source)) {
        return;
    }
    if (!beginTexturedImage(texture, color, useAlpha)) {
        return;
    }
    const CColor colors[4] = {color, color, color, color};
    drawImageQuad(texture,
                  core::CRect<float>(static_cast<float>(target.x1), static_cast<float>(target.y1),
                                     static_cast<float>(target.x2), static_cast<float>(target.y2)),
                  source, colors);
}

void CGLDriver::drawImageRect(IDeviceTexture* texture, const core::CRect<int32_t>& destination,
                              const core::CRect<int32_t>& sourceRect, const core::CRect<int32_t>* clip,
                              const CColor* cornerColors, bool useAlpha) {
    if (clip && (clip->x2 < clip->x1 || clip->y2 < clip->y1)) {
        return;
    }
    const CColor white(0xFFFFFFFFu);
    // The caller's colours run upper left, lower left, lower right, upper right, as the reordering
    // further down shows. A null array means opaque white, which leaves the texture's colours
    // unchanged.
    const CColor given[4] = {cornerColors ? cornerColors[0] : white, cornerColors ? cornerColors[1] : white,
                             cornerColors ? cornerColors[2] : white, cornerColors ? cornerColors[3] : white};
    bool alpha = false;
    // One translucent corner is enough to blend the whole quad.
    for (const CColor& color : given) {
        alpha = alpha || color.getAlpha() < 255;
    }
    enterImageMode();
    unbindTexturesFrom(1);
    // A texture of another driver still gives the quad, untextured.
    const bool textured = texture && setActiveTexture(0, texture);
    if (!textured) {
        // Unit 0 may still hold the texture of an earlier draw, which would otherwise show on the
        // plain quad.
        setActiveTexture(0, nullptr);
    }
    setImageState(alpha, textured, useAlpha);
    if (clip) {
        setClipRect(*clip);
        glEnable(GL_SCISSOR_TEST);
    }
    // The quad's corners run upper left, upper right, lower right, lower left.
    const CColor colors[4] = {given[0], given[3], given[2], given[1]};
    drawImageQuad(textured ? texture : nullptr,
                  core::CRect<float>(static_cast<float>(destination.x1), static_cast<float>(destination.y1),
                                     static_cast<float>(destination.x2), static_cast<float>(destination.y2)),
                  sourceRect, colors);
    if (clip) {
        glDisable(GL_SCISSOR_TEST);
    }
}

// The scissor box does the clipping, so the rectangles are not cut and the pen moves on even for
// hidden ones. Widths of 8, 6 and 8 from x 100 put the quads at 100, 108 and 114.
void CGLDriver::drawImageList(IDeviceTexture* texture, const core::CPoint2d& position,
                              const core::CArray<core::CRect<int32_t>>& sourceRects,
                              const core::CArray<int32_t>& indices, const core::CRect<int32_t>* clip,
                              CColor color, bool useAlpha) {
    if (!texture) {
        return;
    }
    if (!beginTexturedImage(texture, color, useAlpha)) {
        return;
    }
    if (clip) {
        setClipRect(*clip);
        glEnable(GL_SCISSOR_TEST);
    }
    const CColor colors[4] = {color, color, color, color};
    float x = static_cast<float>(position.x);
    for (uint32_t i = 0; i < indices.size(); ++i) {
        const int32_t index = indices[i];
        // An index past the caller's rectangles ends the list like an inverted rectangle.
        if (index < 0 || static_cast<uint32_t>(index) >= sourceRects.size()) {
            break;
        }
        const core::CRect<int32_t>& source = sourceRects[static_cast<uint32_t>(index)];
        // Only inverted rectangles end the list; one of zero width draws nothing, adds nothing to
        // x and lets the list go on.
        if (source.x2 < source.x1 || source.y2 < source.y1) {
            break;
        }
        const float width = static_cast<float>(source.x2 - source.x1);
        const float height = static_cast<float>(source.y2 - source.y1);
        drawImageQuad(texture,
                      core::CRect<float>(x, static_cast<float>(position.y), x + width,
                                         static_cast<float>(position.y) + height),
                      source, colors);
        x += width;
    }
    if (clip) {
        // The loop is left by break and not by return, so that a list ended early also gets here
        // and does not leave the scissor on.
        glDisable(GL_SCISSOR_TEST);
    }
}

// The clip shrinks the rectangle before the colours are given to its corners. A rectangle from 0
// to 100 clipped to 0 to 50 therefore shows the whole gradient within 50 pixels.
void CGLDriver::drawGradientRect(const core::CRect<int32_t>& area, CColor upperLeft, CColor upperRight,
                                 CColor lowerLeft, CColor lowerRight, const core::CRect<int32_t>* clip) {
    core::CRect<int32_t> rect = area;
    if (clip) {
        rect.x1 = std::max(rect.x1, clip->x1);
        rect.y1 = std::max(rect.y1, clip->y1);
        rect.x2 = std::min(rect.x2, clip->x2);
        rect.y2 = std::min(rect.y2, clip->y2);
    }
    if (isEmpty(rect)) {
        return;
    }
    // Entering the mode can bind the material's textures, so they are taken off after it and not
    // before. The answer is ignored: a shape is drawn even if the material's renderer would skip
    // its own draws.
    setRenderMode2D();
    unbindTexturesFrom(0);
    const CColor colors[4] = {upperLeft, upperRight, lowerRight, lowerLeft};
    const int32_t x[4] = {rect.x1, rect.x2, rect.x2, rect.x1};
    const int32_t y[4] = {rect.y1, rect.y1, rect.y2, rect.y2};
    glBegin(GL_TRIANGLES);
    for (int corner : kRectangleTriangles) {
        setColor(colors[corner]);
        glVertex2f(static_cast<float>(x[corner]), static_cast<float>(y[corner]));
    }
    glEnd();
    // The material's textures were taken off its units: the next draw binds them again.
    m_resetAll = true;
}

void CGLDriver::drawRect(CColor color, const core::CRect<int32_t>& area, const core::CRect<int32_t>* clip) {
    drawGradientRect(area, color, color, color, color, clip);
}

void CGLDriver::drawLine(const core::CVector2d& start, const core::CVector2d& end, CColor color) {
    setRenderMode2D();
    unbindTexturesFrom(0);
    glBegin(GL_LINES);
    setColor(color);
    glVertex2f(start.x, start.y);
    glVertex2f(end.x, end.y);
    glEnd();
    // The units no longer match the last material. Without the flag, a next draw with the same
    // material would see no difference and come out untextured.
    m_resetAll = true;
}

void CGLDriver::drawPixel(uint32_t x, uint32_t y, CColor color) {
    const core::CSize& size = getRenderTargetSize();
    // The coordinates are unsigned, so a negative value from the caller has become a huge one and
    // fails this test as well.
    if (x >= static_cast<uint32_t>(size.width) || y >= static_cast<uint32_t>(size.height)) {
        return;
    }
    setRenderMode2D();
    unbindTexturesFrom(0);
    glBegin(GL_POINTS);
    setColor(color);
    // The pixel's centre.
    glVertex2f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    glEnd();
    m_resetAll = true;
}

// Uses the matrices already loaded, so the caller must be in the 3D mode with the right world
// transform. The value of count goes to OpenGL as a number of vertices, three for each triangle.
void CGLDriver::drawShadowVolume(const core::CVector3d* triangles, int32_t count, bool depthFail) {
    if (!m_caps.stencilBuffer || !triangles || count <= 0) {
        return;
    }
    // A renderer may have states or programs active that do not suit the bare volume, so it is
    // ended. The attribute stack below does not bring it back; the reset flag makes the next
    // switch begin it again.
    if (m_renderMode == RENDER_MODE_3D) {
        if (CMaterialRenderer* current = findRenderer(m_lastMaterial.materialType)) {
            current->endMaterial();
        }
        m_resetAll = true;
    }
    // The states changed below belong to these groups, so the pop at the end restores them without
    // the material code knowing. The client arrays are not among them, which is why they go
    // through setClientArrays.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_POLYGON_BIT |
                 GL_STENCIL_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Moves the volume's depth one unit away from the viewer, so that faces lying exactly on a
    // surface do not flicker between passing and failing.
    glPolygonOffset(0.0f, 1.0f);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glEnable(GL_CULL_FACE);
    const bool wrap = hasExtension(EXT_EXT_stencil_wrap);
    // Wrapping keeps the sum right past the limit: in eight bits 255 + 1 gives 0, and a later
    // decrement gives 255 again. The clamped operation stays at 255 and would end at 254.
    const GLenum increment = wrap ? GL_INCR_WRAP_EXT : GL_INCR;
    const GLenum decrement = wrap ? GL_DECR_WRAP_EXT : GL_DECR;
    setClientArrays(CLIENT_POSITIONS);
    glVertexPointer(3, GL_FLOAT, sizeof(core::CVector3d), triangles);
    // Faces on one side of the volume add and those on the other subtract. In the depth-pass case
    // a surface inside the volume gets 1 from the front face, while the back face behind it fails
    // the depth test, so 1 remains; a surface beyond the volume gets both and ends at 0.
    // Depth-fail counts the hidden faces instead, which also works with the eye inside the volume.
    for (int32_t pass = 0; pass < 2; ++pass) {
        const GLenum operation = pass == 0 ? increment : decrement;
        if (depthFail) {
            glCullFace(pass == 0 ? GL_FRONT : GL_BACK);
            glStencilOp(GL_KEEP, operation, GL_KEEP);
        } else {
            glCullFace(pass == 0 ? GL_BACK : GL_FRONT);
            glStencilOp(GL_KEEP, GL_KEEP, operation);
        }
        glDrawArrays(GL_TRIANGLES, 0, count);
    }
    glPopAttrib();
}

void CGLDriver::drawShadowOverlay(bool clearStencil, CColor upperLeft, CColor upperRight, CColor lowerLeft,
                                  CColor lowerRight) {
    if (!m_caps.stencilBuffer) {
        return;
    }
    // Done before the push, because the saved enable states include texturing and the pop would
    // otherwise turn it on again.
    unbindTexturesFrom(0);
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_POLYGON_BIT |
                 GL_STENCIL_BUFFER_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDepthMask(GL_FALSE);
    glShadeModel(GL_FLAT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_STENCIL_TEST);
    // The test passes where the volumes left a count other than 0, and the stencil is kept as it
    // is while drawing.
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glMatrixMode(GL_MODELVIEW);
    // Both matrices are saved, because the 3D mode does not load its matrices again while it stays
    // the current one. With identity in their place the corners are clip coordinates, and 1.1
    // reaches a little past each edge of the viewport.
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    setColor(upperLeft);
    glVertex3f(-1.1f, 1.1f, 0.9f);
    setColor(upperRight);
    glVertex3f(1.1f, 1.1f, 0.9f);
    setColor(lowerRight);
    glVertex3f(1.1f, -1.1f, 0.9f);
    setColor(lowerLeft);
    glVertex3f(-1.1f, -1.1f, 0.9f);
    glEnd();
    if (clearStencil) {
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    // The projection is still the current stack, so it is popped first and the model-view after
    // it, which also leaves the usual matrix mode.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    m_resetAll = true;
}

void CGLDriver::setFog(CColor color, bool linear, float start, float end, float density, bool pixelFog,
                       bool rangeFog) {
    CBaseDriver::setFog(color, linear, start, end, density, pixelFog, rangeFog);
    applyFogStates();
}

// Sets only how fog looks; whether it is drawn is the material's choice. Linear fog needs the
// start and end, exponential fog the density: from 50 to 100, a fragment at 75 is half fogged.
// With the fog-coordinate extension the source is set to the fragment's depth. Pixel fog is a
// hint, which a context may ignore.
void CGLDriver::applyFogStates() {
    glFogi(GL_FOG_MODE, m_linearFog ? GL_LINEAR : GL_EXP);
    if (hasExtension(EXT_EXT_fog_coord)) {
        glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FRAGMENT_DEPTH_EXT);
    }
    if (m_linearFog) {
        glFogf(GL_FOG_START, m_fogStart);
        glFogf(GL_FOG_END, m_fogEnd);
    } else {
        glFogf(GL_FOG_DENSITY, m_fogDensity);
    }
    glHint(GL_FOG_HINT, m_pixelFog ? GL_NICEST : GL_FASTEST);
    GLfloat color[4];
    toFloats(m_fogColor, color);
    glFogfv(GL_FOG_COLOR, color);
}

// OpenGL counts rows from the bottom: on a target 600 high, an area from y 100 to 300 starts at
// 600 - 300 = 300. The clipped area is recorded even when it is empty and the context keeps its
// old one.
void CGLDriver::setViewport(const core::CRect<int32_t>& area) {
    const core::CSize& target = getRenderTargetSize();
    core::CRect<int32_t> clipped(std::max(area.x1, 0), std::max(area.y1, 0), std::min(area.x2, target.width),
                                 std::min(area.y2, target.height));
    m_viewport = clipped;
    if (!isEmpty(clipped)) {
        glViewport(clipped.x1, target.height - clipped.y2, clipped.x2 - clipped.x1, clipped.y2 - clipped.y1);
    }
}

void CGLDriver::removeAllLights() {
    for (uint32_t i = 0; i < m_lightSlots.size(); ++i) {
        if (m_lightSlots[i].glLight >= 0) {
            // The slots are the only record of which GL lights this driver took, so they are used
            // before being cleared.
            glDisable(static_cast<GLenum>(GL_LIGHT0 + m_lightSlots[i].glLight));
        }
    }
    m_lightSlots.clear();
    CBaseDriver::removeAllLights();
}

int32_t CGLDriver::addLight(const CLight& light) {
    const int32_t index = CBaseDriver::addLight(light);
    // Slots run parallel to the base's list of lights: slot i belongs to light i. The slot has to
    // exist before enableLight, which ignores an index without one.
    m_lightSlots.push_back(SLightSlot());
    enableLight(index, true);
    return index;
}

uint32_t CGLDriver::getMaxLightCount() const {
    return m_caps.lights;
}

void CGLDriver::enableLight(int32_t index, bool on) {
    if (index < 0 || static_cast<uint32_t>(index) >= m_lightSlots.size()) {
        return;
    }
    if (on) {
        setLightOn(static_cast<uint32_t>(index));
    } else {
        setLightOff(static_cast<uint32_t>(index));
    }
}

void CGLDriver::setLightOn(uint32_t index) {
    SLightSlot& slot = m_lightSlots[index];
    // Set before a GL light is found. If none is free, enabled with glLight at -1 marks the light
    // as waiting, and setLightOff looks for that pair.
    slot.enabled = true;
    if (slot.glLight >= 0) {
        return;
    }
    // OpenGL moves light positions and directions by the model-view matrix at the moment they are
    // set. With an identity world only the view acts, so they count as world coordinates. The
    // identity stays in place, so the next object must set its own world transform.
    setTransform(TRANSFORM_WORLD, core::getIdentityMatrix());
    int32_t free = -1;
    for (int32_t number = 0; number < m_caps.lights && free < 0; ++number) {
        // The context itself is asked which lights are on: with 0 and 1 enabled, number 2 is
        // taken.
        if (!glIsEnabled(static_cast<GLenum>(GL_LIGHT0 + number))) {
            free = number;
        }
    }
    if (free < 0) {
        return;
    }
    slot.glLight = free;
    const CLight& light = m_lights[index];
    const GLenum id = static_cast<GLenum>(GL_LIGHT0 + free);
    GLfloat data[4];
    switch (light.type) {
    case LIGHT_SPOT:
        data[0] = light.direction.x;
        data[1] = light.direction.y;
        data[2] = light.direction.z;
        data[3] = 0.0f;
        glLightfv(id, GL_SPOT_DIRECTION, data);
        data[0] = light.position.x;
        data[1] = light.position.y;
        data[2] = light.position.z;
        data[3] = 1.0f;
        glLightfv(id, GL_POSITION, data);
        glLightf(id, GL_SPOT_EXPONENT, std::min(std::max(light.falloff, 0.0f), 128.0f));
        // OpenGL accepts a cutoff from 0 to 90 degrees, or exactly 180 for no cone, so wider cones
        // are limited to 90. The exponent above has a range of 0 to 128.
        glLightf(id, GL_SPOT_CUTOFF, std::min(std::max(light.outerCone, 0.0f), 90.0f));
        break;
    case LIGHT_DIRECTIONAL:
        // A fourth value of 0 makes the position a direction towards the light, hence the signs: a
        // light shining down (0, -1, 0) is given as (0, 1, 0, 0).
        data[0] = -light.direction.x;
        data[1] = -light.direction.y;
        data[2] = -light.direction.z;
        data[3] = 0.0f;
        glLightfv(id, GL_POSITION, data);
        glLightf(id, GL_SPOT_EXPONENT, 0.0f);
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        break;
    default:
        data[0] = light.position.x;
        data[1] = light.position.y;
        data[2] = light.position.z;
        data[3] = 1.0f;
        glLightfv(id, GL_POSITION, data);
        // The GL light may have served a spot before, so its exponent and cone are put back to
        // those of a light shining all around.
        glLightf(id, GL_SPOT_EXPONENT, 0.0f);
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        break;
    }
    toFloats(light.diffuseColor, data);
    glLightfv(id, GL_DIFFUSE, data);
    toFloats(light.specularColor, data);
    glLightfv(id, GL_SPECULAR, data);
    toFloats(light.ambientColor, data);
    glLightfv(id, GL_AMBIENT, data);
    // Brightness is divided by x + y * distance + z * distance squared: (1, 0.1, 0) halves it at
    // distance 10. Directional lights are not affected.
    glLightf(id, GL_CONSTANT_ATTENUATION, light.attenuation.x);
    glLightf(id, GL_LINEAR_ATTENUATION, light.attenuation.y);
    glLightf(id, GL_QUADRATIC_ATTENUATION, light.attenuation.z);
    // Besides lighting the scene, this marks the number as taken for the next search.
    glEnable(id);
}

void CGLDriver::setLightOff(uint32_t index) {
    SLightSlot& slot = m_lightSlots[index];
    // Cleared before the loop below, which would otherwise hand the freed GL light straight back
    // to this one.
    slot.enabled = false;
    if (slot.glLight < 0) {
        return;
    }
    // Must come before another light is turned on, as setLightOn finds a free number by asking the
    // context. With 8 GL lights and 9 lights on, switching off the one on number 3 gives number 3
    // to the ninth.
    glDisable(static_cast<GLenum>(GL_LIGHT0 + slot.glLight));
    slot.glLight = -1;
    // The freed GL light goes to the first enabled light still without one.
    for (uint32_t i = 0; i < m_lightSlots.size(); ++i) {
        if (m_lightSlots[i].enabled && m_lightSlots[i].glLight < 0) {
            setLightOn(i);
            break;
        }
    }
}

// The plane is stored even when it stays off; its equation goes to the context once it is enabled.
bool CGLDriver::setClipPlane(uint32_t index, const SPlane& plane, bool enable) {
    if (index >= m_clipPlanes.size()) {
        return false;
    }
    m_clipPlanes[index].plane = plane;
    enableClipPlane(index, enable);
    return true;
}

// Points with normal * point + distance of 0 or more are kept: normal (0, 1, 0) with distance -5
// keeps y from 5 up. The stored state is what setTransform uses to give enabled planes again.
void CGLDriver::enableClipPlane(uint32_t index, bool on) {
    if (index >= m_clipPlanes.size()) {
        return;
    }
    const GLenum id = static_cast<GLenum>(GL_CLIP_PLANE0 + index);
    if (on) {
        const SPlane& plane = m_clipPlanes[index].plane;
        const GLdouble equation[4] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.distance};
        glClipPlane(id, equation);
        glEnable(id);
    } else {
        glDisable(id);
    }
    m_clipPlanes[index].enabled = on;
}

// Rows are counted from the bottom, so on a target 600 high y 100 to 150 becomes a box at 450 with
// height 50. OpenGL rejects negative sizes, so an inverted rectangle becomes an empty box. The
// test itself is not switched on here.
void CGLDriver::setClipRect(const core::CRect<int32_t>& area) {
    const core::CSize& target = getRenderTargetSize();
    glScissor(area.x1, target.height - area.y2, std::max(area.x2 - area.x1, 0),
              std::max(area.y2 - area.y1, 0));
}

void CGLDriver::enableClipRect(bool on) {
    setCapability(GL_SCISSOR_TEST, on);
}

void CGLDriver::setAmbientColor(const CColorF& color) {
    GLfloat ambient[4];
    toFloats(color, ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

// Each register takes four floats, so data must hold 4 * registerCount of them: from register 8
// with a count of 2, floats 0 to 3 go to 8 and floats 4 to 7 to 9. The values belong to the
// program bound to the target now, so it has to be bound first. Without the function nothing is
// set.
void CGLDriver::setProgramLocals(GLenum target, const float* data, int32_t startRegister,
                                 int32_t registerCount) {
    if (!data || !m_caps.programLocalParameter4fv) {
        return;
    }
    for (int32_t i = 0; i < registerCount; ++i) {
        m_caps.programLocalParameter4fv(target, static_cast<GLuint>(startRegister + i), data + 4 * i);
    }
}

void CGLDriver::setVertexConstants(const float* data, int32_t startRegister, int32_t registerCount) {
    setProgramLocals(GL_VERTEX_PROGRAM_ARB, data, startRegister, registerCount);
}

void CGLDriver::setPixelConstants(const float* data, int32_t startRegister, int32_t registerCount) {
    setProgramLocals(GL_FRAGMENT_PROGRAM_ARB, data, startRegister, registerCount);
}

// Local parameters are addressed by number, so a name leads nowhere here: the arguments are
// ignored and false tells the caller that nothing was set.
bool CGLDriver::setVertexConstantByName(const char*, const float*, int32_t) {
    core::getLogger()->log("Error: Please call services->setPixelShaderConstant(), not "
                           "VideoDriver->setPixelShaderConstant().",
                           core::LOG_INFO);
    return false;
}

bool CGLDriver::setPixelConstantByName(const char*, const float*, int32_t) {
    core::getLogger()->log("Error: Please call services->setPixelShaderConstant(), not "
                           "VideoDriver->setPixelShaderConstant().",
                           core::LOG_INFO);
    return false;
}

} // namespace video
} // namespace tov
