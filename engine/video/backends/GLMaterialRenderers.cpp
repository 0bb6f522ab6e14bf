/*
 * Sets and undoes the fixed-function OpenGL state for the material types it knows. One
 * CGLFixedMaterialRenderer serves one type: beginMaterial binds textures, has the basic states
 * applied and then sets texture environment, blending, alpha test and generated coordinates for
 * that type; endMaterial goes by the same type and turns off what would leak into the next
 * material. Much of the setup is skipped while the type stays the same, so endMaterial must not
 * run between two begins that count on the kept state. The depth-write choice travels from begin
 * to end in m_materialDepthWrite.
 */
#include "engine/video/backends/GLMaterialRenderers.h"

#include "engine/video/Material.h"
#include "engine/video/RenderStateServices.h"
#include "engine/video/backends/GLDriver.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

namespace tov {
namespace video {

namespace {

// The blend factors of onetexture_blend's parameter bytes.
GLenum toBlendFactor(uint32_t factor) {
    switch (factor) {
    case 1:
        return GL_ONE;
    case 2:
        return GL_DST_COLOR;
    case 3:
        return GL_ONE_MINUS_DST_COLOR;
    case 4:
        return GL_SRC_COLOR;
    case 5:
        return GL_ONE_MINUS_SRC_COLOR;
    case 6:
        return GL_SRC_ALPHA;
    case 7:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 8:
        return GL_DST_ALPHA;
    case 9:
        return GL_ONE_MINUS_DST_ALPHA;
    case 10:
        return GL_SRC_ALPHA_SATURATE;
    // Code 0 and anything above 10 end up here, so an unknown byte removes its side of the blend.
    default:
        return GL_ZERO;
    }
}

// Codes 6 to 10 are the factors above that read a source or destination alpha.
bool usesAlphaFactor(uint32_t factor) {
    return factor >= 6 && factor <= 10;
}

// The layers a type draws with: two for the two-layer kinds, else one.
uint32_t getLayerCount(uint32_t type) {
    switch (type) {
    case MATERIAL_SOLID_2LAYER:
    case MATERIAL_DETAIL_MAP:
    case MATERIAL_REFLECTION_2LAYER:
    case MATERIAL_TRANS_REFLECTION_2LAYER:
    case MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR_MODULATE:
        return 2;
    default:
        return 1;
    }
}

} // namespace

// The driver is used without a null test, so it must be valid for as long as materials are begun
// and ended.
CGLFixedMaterialRenderer::CGLFixedMaterialRenderer(CGLDriver* driver, uint32_t materialType)
    : m_driver(driver), m_type(materialType) {}

// Acts on the currently selected texture unit, so selectTextureUnit has to come first when another
// unit is meant.
void CGLFixedMaterialRenderer::setEnv(uint32_t name, int32_t value) {
    glTexEnvi(GL_TEXTURE_ENV, static_cast<GLenum>(name), value);
}

// Programs the combiner of the selected unit with two sources for colour and, if wanted, two for
// alpha. An alphaMode of 0 leaves the unit's alpha settings as they were; 0 can serve as that mark
// because it is no combine mode in OpenGL.
void CGLFixedMaterialRenderer::setCombine(int32_t rgbMode, int32_t rgb0, int32_t rgb1, int32_t alphaMode,
                                          int32_t alpha0, int32_t alpha1) {
    setEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    setEnv(GL_COMBINE_RGB_ARB, rgbMode);
    setEnv(GL_SOURCE0_RGB_ARB, rgb0);
    setEnv(GL_SOURCE1_RGB_ARB, rgb1);
    if (alphaMode != 0) {
        setEnv(GL_COMBINE_ALPHA_ARB, alphaMode);
        setEnv(GL_SOURCE0_ALPHA_ARB, alpha0);
        setEnv(GL_SOURCE1_ALPHA_ARB, alpha1);
    }
}

void CGLFixedMaterialRenderer::beginSpriteStates(const CMaterial& material, bool rgbAdd) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, material.additiveBlending ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    setCombine(rgbAdd ? GL_ADD : GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR_ARB, GL_MODULATE, GL_TEXTURE,
               GL_PRIMARY_COLOR_ARB);
}

void CGLFixedMaterialRenderer::beginReflection(bool changed) {
    const bool multitexture = m_driver->getCapabilities().multitexture;
    // Unit 0 multiplies the base texture by the vertex colour, and unit 1 multiplies that result
    // by the reflection texture.
    if (changed && multitexture) {
        m_driver->selectTextureUnit(0);
        setCombine(GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR_ARB, 0, 0, 0);
        m_driver->selectTextureUnit(1);
        setCombine(GL_MODULATE, GL_PREVIOUS_ARB, GL_TEXTURE, 0, 0, 0);
    }
    if (changed) {
        // Sphere-map coordinates go to the reflection layer on unit 1. With a single unit they go
        // to unit 0, so the first layer is the one drawn as a reflection. Unit 0 is selected again
        // afterwards, for the calls that follow.
        m_driver->selectTextureUnit(multitexture ? 1 : 0);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        m_driver->selectTextureUnit(0);
    }
}

// Must pick the same unit as beginReflection, because coordinate generation is kept per unit and
// would otherwise stay on. It leaves unit 0 selected in both cases.
void CGLFixedMaterialRenderer::endReflection() {
    const bool multitexture = m_driver->getCapabilities().multitexture;
    m_driver->selectTextureUnit(multitexture ? 1 : 0);
    if (multitexture) {
        setEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    if (multitexture) {
        m_driver->selectTextureUnit(0);
        setEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
}

void CGLFixedMaterialRenderer::beginMaterial(const CMaterial& material, const CMaterial& previous,
                                             bool resetAll, IRenderStateServices* services) {
    // Guards the setup that depends on the type alone. resetAll forces it when the OpenGL state
    // can no longer be relied on to match previous.
    const bool changed = resetAll || material.materialType != previous.materialType;
    const bool multitexture = m_driver->getCapabilities().multitexture;
    const uint32_t layers = getLayerCount(m_type);
    for (uint32_t layer = 0; layer < layers; ++layer) {
        m_driver->setActiveTexture(layer, material.layers[layer].texture);
    }
    // The argument is the first unit this type does not use: 2 for the two-layer types, 1 for the
    // others.
    m_driver->unbindTexturesFrom(layers);
    if (services) {
        services->applyBasicStates(material, previous, resetAll);
    }
    // Kept for endMaterial, which is not given the material but has to restore the depth mask for
    // the types that turn it off.
    m_materialDepthWrite = material.depthWrite;

    // The branch goes by the renderer's own type, not by material.materialType.
    switch (m_type) {
    case MATERIAL_SOLID:
        if (changed) {
            setEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        break;
    case MATERIAL_SOLID_2LAYER:
        if (changed) {
            if (multitexture) {
                m_driver->selectTextureUnit(1);
                setEnv(GL_TEXTURE_ENV_MODE, GL_REPLACE);
            }
            // Unit 0 comes last, so it is the one left selected.
            m_driver->selectTextureUnit(0);
            setEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        break;
    case MATERIAL_DETAIL_MAP:
        if (changed) {
            m_driver->selectTextureUnit(0);
            setEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
            if (multitexture) {
                m_driver->selectTextureUnit(1);
                // Signed addition gives previous + detail - 0.5, so a mid-grey detail texel
                // changes nothing: 0.6 with detail 0.7 gives 0.8, with 0.5 it stays 0.6.
                setCombine(GL_ADD_SIGNED_ARB, GL_PREVIOUS_ARB, GL_TEXTURE, 0, 0, 0);
                m_driver->selectTextureUnit(0);
            }
        }
        break;
    case MATERIAL_SPHERE_MAP: {
        // Flipped only in what OpenGL holds: the stored transform stays, so switching back and
        // forth never flips it twice.
        core::CMatrix44 flipped(m_driver->getTransform(TRANSFORM_TEXTURE_0));
        // Element 5 scales the t coordinate. With an identity transform it goes from 1 to -1, so t
        // = 0.25 becomes -0.25. This runs on each begin, since the texture transform can differ
        // even when the type does not.
        flipped[5] = -flipped[5];
        m_driver->loadTextureTransform(0, flipped);
        if (changed) {
            m_driver->selectTextureUnit(0);
            setEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
        }
        break;
    }
    case MATERIAL_REFLECTION_2LAYER:
        beginReflection(changed);
        break;
    case MATERIAL_TRANS_REFLECTION_2LAYER:
        beginReflection(changed);
        if (changed) {
            // Gives source + background x (1 - source), which cannot pass 1 for colours in range:
            // 0.5 over 0.6 gives 0.5 + 0.3 = 0.8.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
            glEnable(GL_BLEND);
        }
        break;
    case MATERIAL_TRANS_ADD:
        if (changed) {
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
            glEnable(GL_BLEND);
            setEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        break;
    case MATERIAL_TRANS_ALPHACH:
        // The parameter is the alpha test's threshold, so a new value needs the setup again even
        // within the same type.
        if (changed || material.firstParameter != previous.firstParameter) {
            setCombine(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB, GL_REPLACE, GL_TEXTURE, GL_TEXTURE);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            // A parameter of 0 means unset and selects 0.5, so a threshold of exactly 0 cannot be
            // asked for.
            glAlphaFunc(GL_GREATER, material.firstParameter != 0.0f ? material.firstParameter : 0.5f);
        }
        break;
    case MATERIAL_TRANS_ALPHACH_REF:
        if (changed) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.5f);
            setEnv(GL_TEXTURE_ENV_MODE, GL_REPLACE);
        }
        break;
    case MATERIAL_TRANS_VERTEX_ALPHA:
        if (changed) {
            // Colour is vertex colour times texture, while alpha comes from the vertex alone and
            // the texture's alpha is ignored.
            setCombine(GL_MODULATE, GL_PRIMARY_COLOR_ARB, GL_TEXTURE, GL_REPLACE, GL_PRIMARY_COLOR_ARB,
                       GL_PRIMARY_COLOR_ARB);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
        }
        // Outside the changed test, so depth writes are off after each begin, whatever the basic
        // states did before.
        glDepthMask(GL_FALSE);
        break;
    case MATERIAL_ONETEXTURE_BLEND: {
        const float parameter = material.firstParameter;
        // Converting a float that is not a number, negative or too large to an unsigned integer is
        // undefined in C++, so such parameters become 0. The three bytes used fit in 24 bits,
        // which a float holds exactly.
        const uint32_t packed = std::isfinite(parameter) && parameter > 0.0f && parameter < 4294967296.0f
                                    ? static_cast<uint32_t>(parameter)
                                    : 0u;
        // For example 67079 is 0x010607: destination code 7 is one minus source alpha, source code
        // 6 is source alpha, and the colour scale is 1.
        const uint32_t destination = packed & 0xFFu;
        const uint32_t source = (packed >> 8) & 0xFFu;
        const int32_t scale = static_cast<int32_t>((packed >> 16) & 0xFFu);
        setCombine(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB, 0, 0, 0);
        setEnv(GL_RGB_SCALE_ARB, scale);
        glBlendFunc(toBlendFactor(source), toBlendFactor(destination));
        glEnable(GL_ALPHA_TEST);
        glEnable(GL_BLEND);
        // A factor that reads alpha needs the texture's own alpha to reach the blender, so alpha
        // is taken from the texture unmodified.
        if (usesAlphaFactor(source) || usesAlphaFactor(destination)) {
            setEnv(GL_COMBINE_ALPHA_ARB, GL_REPLACE);
            setEnv(GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
            setEnv(GL_SOURCE1_RGB_ARB, GL_PRIMARY_COLOR_ARB);
        }
        break;
    }
    case MATERIAL_SPRITE_COLOR_MODULATE:
    case MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR_MODULATE:
    case MATERIAL_SPRITE_COLOR_ADD:
        // The blend function depends on additiveBlending, so a change of that flag alone also
        // needs the setup.
        if (changed || material.additiveBlending != previous.additiveBlending) {
            beginSpriteStates(material, m_type == MATERIAL_SPRITE_COLOR_ADD);
        }
        glDepthMask(GL_FALSE);
        break;
    default:
        break;
    }
}

void CGLFixedMaterialRenderer::endMaterial() {
    switch (m_type) {
    case MATERIAL_SPHERE_MAP:
        // Reloads the stored transform, which was not touched, and so removes the flip from
        // OpenGL.
        m_driver->loadTextureTransform(0, m_driver->getTransform(TRANSFORM_TEXTURE_0));
        m_driver->selectTextureUnit(0);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        break;
    case MATERIAL_REFLECTION_2LAYER:
        endReflection();
        break;
    case MATERIAL_TRANS_REFLECTION_2LAYER:
        endReflection();
        glDisable(GL_BLEND);
        break;
    case MATERIAL_TRANS_ADD:
        glDisable(GL_BLEND);
        break;
    case MATERIAL_TRANS_ALPHACH:
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        break;
    case MATERIAL_TRANS_ALPHACH_REF:
        glDisable(GL_ALPHA_TEST);
        break;
    case MATERIAL_TRANS_VERTEX_ALPHA:
        // Puts alpha back to texture times previous colour; begin had made it the vertex alpha
        // alone.
        setCombine(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB, GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB);
        glDisable(GL_BLEND);
        // Restores what the material itself asked for, which may be off.
        glDepthMask(m_materialDepthWrite ? GL_TRUE : GL_FALSE);
        break;
    case MATERIAL_ONETEXTURE_BLEND:
        // The scale belongs to the texture unit and outlives the material, so a scale of 2 left
        // here would brighten later combines.
        setEnv(GL_RGB_SCALE_ARB, 1);
        setEnv(GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        break;
    case MATERIAL_SPRITE_COLOR_MODULATE:
    case MATERIAL_SPRITE_COLOR_ADD:
    case MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR_MODULATE:
        glDisable(GL_BLEND);
        glDepthMask(m_materialDepthWrite ? GL_TRUE : GL_FALSE);
        break;
    // The solid, two-layer solid and detail map types enable nothing in begin, so there is nothing
    // to turn off.
    default:
        break;
    }
}

bool CGLFixedMaterialRenderer::isTransparent() const {
    // MATERIAL_TRANS_ALPHACH_REF is not listed despite its name: its alpha test keeps or drops
    // whole pixels and no blending is enabled.
    switch (m_type) {
    case MATERIAL_TRANS_ADD:
    case MATERIAL_TRANS_ALPHACH:
    case MATERIAL_TRANS_VERTEX_ALPHA:
    case MATERIAL_TRANS_REFLECTION_2LAYER:
    case MATERIAL_SPRITE_COLOR_MODULATE:
    case MATERIAL_SPRITE_COLOR_ADD:
    case MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR_MODULATE:
        return true;
    default:
        return false;
    }
}

} // namespace video
} // namespace tov
