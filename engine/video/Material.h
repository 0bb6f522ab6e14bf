#pragma once

#include "engine/core/Color.h"
#include "engine/core/MathTypes.h"

#include <cstdint>

namespace tov {
namespace video {

class IDeviceTexture;

// The built-in material types: the renderer indexes 0 to 28 of every driver. Types from 29 on are
// program materials a back-end adds.
enum EMaterialType : uint32_t {
    MATERIAL_SOLID = 0,
    MATERIAL_SOLID_2LAYER = 1,
    MATERIAL_LIGHTMAP = 2,
    MATERIAL_LIGHTMAP_ADD = 3,
    MATERIAL_LIGHTMAP_M2 = 4,
    MATERIAL_LIGHTMAP_M4 = 5,
    MATERIAL_LIGHTMAP_LIGHT = 6,
    MATERIAL_LIGHTMAP_LIGHT_M2 = 7,
    MATERIAL_LIGHTMAP_LIGHT_M4 = 8,
    MATERIAL_DETAIL_MAP = 9,
    MATERIAL_SPHERE_MAP = 10,
    MATERIAL_REFLECTION_2LAYER = 11,
    MATERIAL_TRANS_ADD = 12,
    MATERIAL_TRANS_ALPHACH = 13,
    MATERIAL_TRANS_ALPHACH_REF = 14,
    MATERIAL_TRANS_VERTEX_ALPHA = 15,
    MATERIAL_TRANS_REFLECTION_2LAYER = 16,
    MATERIAL_NORMALMAP_SOLID = 17,
    MATERIAL_NORMALMAP_TRANS_ADD = 18,
    MATERIAL_NORMALMAP_TRANS_VERTEXALPHA = 19,
    MATERIAL_PARALLAXMAP_SOLID = 20,
    MATERIAL_PARALLAXMAP_TRANS_ADD = 21,
    MATERIAL_PARALLAXMAP_TRANS_VERTEXALPHA = 22,
    MATERIAL_ONETEXTURE_BLEND = 23,
    MATERIAL_SPRITE_COLOR_MODULATE = 24,
    MATERIAL_SPRITE_COLOR_ADD = 25,
    MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR_MODULATE = 26,
    MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR_ADD = 27,
    MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR2 = 28,
    BUILT_IN_MATERIAL_TYPE_COUNT = 29,
};

// The default renderer name of a built-in material type ("solid" ... "sprite_2t_alpha_modulate_color2");
// null from 29 on.
const char* getBuiltInMaterialTypeName(uint32_t type);

// Codes of CMaterial::setFlag.
enum EMaterialFlag : uint32_t {
    MATERIAL_FLAG_WIREFRAME = 1,
    MATERIAL_FLAG_POINT_CLOUD = 2,
    MATERIAL_FLAG_GOURAUD_SHADING = 4,
    MATERIAL_FLAG_LIGHTING = 8,
    MATERIAL_FLAG_DEPTH_TEST = 16,
    MATERIAL_FLAG_DEPTH_WRITE = 32,
    MATERIAL_FLAG_BACK_FACE_CULLING = 64,
    MATERIAL_FLAG_FRONT_FACE_CULLING = 128,
    MATERIAL_FLAG_BILINEAR = 256,
    MATERIAL_FLAG_TRILINEAR = 512,
    MATERIAL_FLAG_ANISOTROPY = 1024,
    MATERIAL_FLAG_FOG = 2048,
    MATERIAL_FLAG_NORMALIZE_NORMALS = 4096,
    MATERIAL_FLAG_TEXTURE_WRAP = 8192,
    MATERIAL_FLAG_ANTI_ALIASING = 16384,
    MATERIAL_FLAG_COLOR_MASK = 32768,
    MATERIAL_FLAG_COLOR_MATERIAL = 65536,
};

// Texture wrap modes of a layer; their texts are "texture_clamp_repeat", "texture_clamp_clamp",
// "texture_clamp_clamp_to_edge", "texture_clamp_clamp_to_border", "texture_clamp_mirror".
enum ETextureWrap : uint8_t {
    TEXTURE_WRAP_REPEAT = 0,
    TEXTURE_WRAP_CLAMP = 1,
    TEXTURE_WRAP_CLAMP_TO_EDGE = 2,
    TEXTURE_WRAP_CLAMP_TO_BORDER = 3,
    TEXTURE_WRAP_MIRROR = 4,
};

// The channels of a material's colour write mask, one bit order for every driver.
enum EColorWriteBits : uint8_t {
    COLOR_WRITE_RED = 1,
    COLOR_WRITE_GREEN = 2,
    COLOR_WRITE_BLUE = 4,
    COLOR_WRITE_ALPHA = 8,
};

// Depth comparisons; 0 turns the depth test off.
enum EDepthTest : uint8_t {
    DEPTH_TEST_OFF = 0,
    DEPTH_TEST_LESS_EQUAL = 1,
    DEPTH_TEST_EQUAL = 2,
    DEPTH_TEST_LESS = 3,
    DEPTH_TEST_NOT_EQUAL = 4,
    DEPTH_TEST_GREATER_EQUAL = 5,
    DEPTH_TEST_GREATER = 6,
    DEPTH_TEST_ALWAYS = 7,
};

// One texture stage of a material.
class CTextureLayer {
public:
    // The stage's texture; the layer holds no reference.
    IDeviceTexture* texture = nullptr;
    // ETextureWrap.
    uint8_t wrapMode = TEXTURE_WRAP_REPEAT;
    bool bilinear = true;
    // Filtering between mip levels.
    bool trilinear = false;
    // Anisotropic filtering level; 255 asks for the device's maximum.
    uint8_t anisotropy = 0;
    // Mip-level bias in eighths of a level.
    int8_t lodBias = 0;

    CTextureLayer() = default;
    // As assign.
    CTextureLayer(const CTextureLayer& other) { assign(other); }
    CTextureLayer& operator=(const CTextureLayer& other) {
        assign(other);
        return *this;
    }
    // Frees the owned texture matrix.
    ~CTextureLayer();

    // Copies source: the texture pointer, a copy of its texture matrix (reusing this layer's own
    // matrix object when there is one) or none, then the wrap mode, filters and bias.
    void assign(const CTextureLayer& source);
    // The stage's texture transform, owned by the layer; null when it has none.
    const core::CMatrix44* getTextureMatrix() const { return m_textureMatrix; }
    // Gives the layer a copy of matrix (its own matrix object is reused when it has one).
    void setTextureMatrix(const core::CMatrix44& matrix);

private:
    core::CMatrix44* m_textureMatrix = nullptr;
};

// The render material every draw carries: which material renderer draws it, its colours, render
// flags and up to four texture layers. A value type: copied with assign, compared with differs.
class CMaterial {
public:
    static constexpr uint32_t MAX_LAYERS = 4;

    // Index of the material renderer that draws it (EMaterialType).
    uint32_t materialType = MATERIAL_SOLID;
    CColor ambientColor = CColor(0xFFFFFFFFu);
    CColor diffuseColor = CColor(0xFFFFFFFFu);
    CColor emissiveColor = CColor(0u);
    CColor specularColor = CColor(0xFFFFFFFFu);
    // Specular power.
    float shininess = 0.0f;
    // Free parameters of the material type.
    float firstParameter = 0.0f;
    float secondParameter = 0.0f;
    // Point size and line width.
    float thickness = 1.0f;
    CTextureLayer layers[MAX_LAYERS];
    // Layers in use: assign, differs and the layer flags walk this many (at most the four there are).
    uint32_t layerCount = MAX_LAYERS;
    // Channels written: 1 red, 2 green, 4 blue, 8 alpha.
    uint8_t colorWriteMask = 15;
    // Which material colour the vertex colour stands in for: 0 none, 1 diffuse, 2 ambient,
    // 3 emissive, 4 specular, 5 diffuse and ambient.
    uint8_t colorMaterial = 1;
    bool wireframe = false;
    // Draw vertices only; wireframe wins when both are set.
    bool pointCloud = false;
    // Smooth shading; false: flat.
    bool gouraudShading = true;
    bool lighting = true;
    bool depthWrite = true;
    bool backFaceCulling = true;
    // Wins over back-face culling.
    bool frontFaceCulling = false;
    bool fog = false;
    // Normals are renormalised after transformation.
    bool normalizeNormals = false;
    // The sprite materials' additive blending (destination factor one); copied and compared here,
    // read only by the back-ends.
    bool additiveBlending = false;
    // EDepthTest.
    uint8_t depthTest = DEPTH_TEST_LESS_EQUAL;
    // Bits 0-1: multisample anti-aliasing; bit 2: smooth lines; bit 4: alpha to coverage.
    uint8_t antiAliasing = 5;

    CMaterial() = default;
    // As assign.
    CMaterial(const CMaterial& other) { assign(other); }
    CMaterial& operator=(const CMaterial& other) { return assign(other); }

    // Sets one render flag (EMaterialFlag); any other code changes nothing. The filter and wrap
    // codes touch the layers in use, the anisotropy code all four.
    void setFlag(uint32_t flag, bool on);
    // Copies source: type, colours, floats, source's layers in use (layers beyond them keep
    // their content), then the layer count and the flags; nothing when source is this material.
    CMaterial& assign(const CMaterial& source);
    // True when a field differs; the layers in use compare their texture and texture-matrix
    // pointers, so two layers that each own a matrix always differ.
    bool differs(const CMaterial& other) const;
    bool operator!=(const CMaterial& other) const { return differs(other); }

private:
    uint32_t getLayersInUse() const { return layerCount < MAX_LAYERS ? layerCount : MAX_LAYERS; }
};

} // namespace video
} // namespace tov
