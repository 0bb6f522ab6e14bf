/*
 * Holds the copying, comparing and flag switching of render materials, and the names of the
 * built-in material types. A material copies its layers through the layer's own assign, which
 * gives each layer a separate texture matrix to free, while textures are shared as plain pointers.
 * Copying, comparing and some of the flags stop at the layers in use, so content beyond that count
 * is neither copied nor compared.
 */
#include "engine/video/Material.h"

namespace tov {
namespace video {

const char* getBuiltInMaterialTypeName(uint32_t type) {
    // Indexed by EMaterialType, so the order must follow the enum's values: entry 2 is "lightmap"
    // for MATERIAL_LIGHTMAP. A name left out would shift the later ones and leave a null at the
    // end.
    static const char* const names[BUILT_IN_MATERIAL_TYPE_COUNT] = {
        "solid",
        "solid_2layer",
        "lightmap",
        "lightmap_add",
        "lightmap_m2",
        "lightmap_m4",
        "lightmap_light",
        "lightmap_light_m2",
        "lightmap_light_m4",
        "detail_map",
        "sphere_map",
        "reflection_2layer",
        "trans_add",
        "trans_alphach",
        "trans_alphach_ref",
        "trans_vertex_alpha",
        "trans_reflection_2layer",
        "normalmap_solid",
        "normalmap_trans_add",
        "normalmap_trans_vertexalpha",
        "parallaxmap_solid",
        "parallaxmap_trans_add",
        "parallaxmap_trans_vertexalpha",
        "onetexture_blend",
        "sprite_color_modulate",
        "sprite_color_add",
        "sprite_2t_alpha_modulate_color_modulate",
        "sprite_2t_alpha_modulate_color_add",
        "sprite_2t_alpha_modulate_color2",
    };
    // The type is unsigned, so one bound is enough: 28 gives the last name, 29 gives null.
    return type < BUILT_IN_MATERIAL_TYPE_COUNT ? names[type] : nullptr;
}

CTextureLayer::~CTextureLayer() {
    // Deleting null does nothing, so a layer without a matrix needs no test. The texture is not
    // released, as the layer holds no reference to it.
    delete m_textureMatrix;
}

void CTextureLayer::assign(const CTextureLayer& source) {
    if (&source == this) {
        return;
    }
    texture = source.texture;
    // The matrix is copied, not its pointer: two layers sharing one object would both delete it.
    // The copy constructor can come here too, because the member initialisers have already set its
    // own pointer to null.
    if (source.m_textureMatrix) {
        setTextureMatrix(*source.m_textureMatrix);
    } else {
        delete m_textureMatrix;
        // Without the reset the destructor would delete the matrix again, and setTextureMatrix
        // would write into freed memory.
        m_textureMatrix = nullptr;
    }
    wrapMode = source.wrapMode;
    bilinear = source.bilinear;
    trilinear = source.trilinear;
    anisotropy = source.anisotropy;
    lodBias = source.lodBias;
}

void CTextureLayer::setTextureMatrix(const core::CMatrix44& matrix) {
    // Writing into the existing object keeps its address, so a pointer from getTextureMatrix stays
    // valid and sees the new values.
    if (m_textureMatrix) {
        *m_textureMatrix = matrix;
    } else {
        m_textureMatrix = new core::CMatrix44(matrix);
    }
}

void CMaterial::setFlag(uint32_t flag, bool on) {
    // The codes are compared whole, not tested as bits: 256 | 512 = 768 matches no case and
    // changes nothing.
    switch (flag) {
    case MATERIAL_FLAG_WIREFRAME:
        wireframe = on;
        break;
    case MATERIAL_FLAG_POINT_CLOUD:
        pointCloud = on;
        break;
    case MATERIAL_FLAG_GOURAUD_SHADING:
        gouraudShading = on;
        break;
    case MATERIAL_FLAG_LIGHTING:
        lighting = on;
        break;
    case MATERIAL_FLAG_DEPTH_TEST:
        // Turning the test on selects less-or-equal whatever comparison was set before; the others
        // are set through the field itself.
        depthTest = on ? DEPTH_TEST_LESS_EQUAL : DEPTH_TEST_OFF;
        break;
    case MATERIAL_FLAG_DEPTH_WRITE:
        depthWrite = on;
        break;
    case MATERIAL_FLAG_BACK_FACE_CULLING:
        backFaceCulling = on;
        break;
    case MATERIAL_FLAG_FRONT_FACE_CULLING:
        frontFaceCulling = on;
        break;
    case MATERIAL_FLAG_BILINEAR:
        // The count is capped at MAX_LAYERS, so a layerCount of 6 still touches only the four
        // layers there are.
        for (uint32_t i = 0; i < getLayersInUse(); ++i) {
            layers[i].bilinear = on;
        }
        break;
    case MATERIAL_FLAG_TRILINEAR:
        for (uint32_t i = 0; i < getLayersInUse(); ++i) {
            layers[i].trilinear = on;
        }
        break;
    case MATERIAL_FLAG_ANISOTROPY:
        for (CTextureLayer& layer : layers) {
            layer.anisotropy = on ? 255 : 0;
        }
        break;
    case MATERIAL_FLAG_FOG:
        fog = on;
        break;
    case MATERIAL_FLAG_NORMALIZE_NORMALS:
        normalizeNormals = on;
        break;
    case MATERIAL_FLAG_TEXTURE_WRAP:
        for (uint32_t i = 0; i < getLayersInUse(); ++i) {
            // Only two of the wrap modes can be reached here; a mirrored layer, for example, loses
            // its mode with either value of on.
            layers[i].wrapMode = on ? TEXTURE_WRAP_CLAMP : TEXTURE_WRAP_REPEAT;
        }
        break;
    case MATERIAL_FLAG_ANTI_ALIASING:
        // Replaces the whole field, not one bit: the default 5 (bits 0 and 2) becomes 1 when on
        // and 0 when off.
        antiAliasing = on ? 1 : 0;
        break;
    case MATERIAL_FLAG_COLOR_MASK:
        // 15 is 1 + 2 + 4 + 8, all four channels; a partial mask is overwritten either way.
        colorWriteMask = on ? 15 : 0;
        break;
    case MATERIAL_FLAG_COLOR_MATERIAL:
        // On means diffuse (1), also when another choice such as 5 was set.
        colorMaterial = on ? 1 : 0;
        break;
    default:
        break;
    }
}

CMaterial& CMaterial::assign(const CMaterial& source) {
    if (&source == this) {
        return *this;
    }
    // A field added to the class belongs both here and in differs; left out here, it would be lost
    // by the copy constructor and operator= as well.
    materialType = source.materialType;
    ambientColor = source.ambientColor;
    diffuseColor = source.diffuseColor;
    emissiveColor = source.emissiveColor;
    specularColor = source.specularColor;
    shininess = source.shininess;
    firstParameter = source.firstParameter;
    secondParameter = source.secondParameter;
    thickness = source.thickness;
    // Counts by source, since this material's own layerCount is still the old one. With two layers
    // in use in source, layers 0 and 1 are overwritten and 2 and 3 stay as they were.
    for (uint32_t i = 0; i < source.getLayersInUse(); ++i) {
        layers[i].assign(source.layers[i]);
    }
    // Copied as it stands, even above MAX_LAYERS; the cap is applied where the count is read.
    layerCount = source.layerCount;
    wireframe = source.wireframe;
    pointCloud = source.pointCloud;
    gouraudShading = source.gouraudShading;
    lighting = source.lighting;
    depthTest = source.depthTest;
    depthWrite = source.depthWrite;
    backFaceCulling = source.backFaceCulling;
    frontFaceCulling = source.frontFaceCulling;
    fog = source.fog;
    normalizeNormals = source.normalizeNormals;
    additiveBlending = source.additiveBlending;
    antiAliasing = source.antiAliasing;
    colorWriteMask = source.colorWriteMask;
    colorMaterial = source.colorMaterial;
    return *this;
}

bool CMaterial::differs(const CMaterial& other) const {
    // Colours compare by their packed value and floats exactly, without a tolerance. The raw layer
    // counts are compared too, so 4 and 5 differ although both use four layers.
    if (materialType != other.materialType || ambientColor.color != other.ambientColor.color ||
        diffuseColor.color != other.diffuseColor.color || emissiveColor.color != other.emissiveColor.color ||
        specularColor.color != other.specularColor.color || shininess != other.shininess ||
        firstParameter != other.firstParameter || secondParameter != other.secondParameter ||
        thickness != other.thickness || wireframe != other.wireframe || pointCloud != other.pointCloud ||
        gouraudShading != other.gouraudShading || lighting != other.lighting ||
        depthTest != other.depthTest || depthWrite != other.depthWrite ||
        backFaceCulling != other.backFaceCulling || frontFaceCulling != other.frontFaceCulling ||
        fog != other.fog || normalizeNormals != other.normalizeNormals ||
        additiveBlending != other.additiveBlending || antiAliasing != other.antiAliasing ||
        colorWriteMask != other.colorWriteMask || layerCount != other.layerCount ||
        colorMaterial != other.colorMaterial) {
        return true;
    }
    // Both layer counts are equal by now, so this material's count serves for both. A copy made by
    // assign still differs from its source when a layer in use has a matrix, as the copy owns
    // another object; layers without one compare null with null.
    for (uint32_t i = 0; i < getLayersInUse(); ++i) {
        const CTextureLayer& a = layers[i];
        const CTextureLayer& b = other.layers[i];
        // Matrices compare by identity: two layers that each own one always differ.
        if (a.texture != b.texture || a.wrapMode != b.wrapMode || a.bilinear != b.bilinear ||
            a.trilinear != b.trilinear || a.anisotropy != b.anisotropy || a.lodBias != b.lodBias ||
            a.getTextureMatrix() != b.getTextureMatrix()) {
            return true;
        }
    }
    return false;
}

} // namespace video
} // namespace tov
