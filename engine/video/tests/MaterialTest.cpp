/*
 * Checks the start values, comparison, flag codes and copying of CMaterial and its four texture
 * layers, then the built-in type names, CLight assignment and the answers of the base material
 * renderer. Several tests are tables in which a lambda changes a fresh CMaterial and differs() is
 * the judge. The comparison reads just the layers below layerCount, so a test that cares about the
 * other layers raises the count first or looks at the layers directly. The setFlag and assign
 * tests lean on the start values and on the reach of differs(), so a failure in the first two
 * tests can make later ones misleading.
 */
#include "engine/video/Material.h"
#include "engine/video/Light.h"
#include "engine/video/MaterialRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using namespace tov::video;
using tov::core::CMatrix44;

// Stand-ins for driver textures: only their addresses are compared.
int g_textureA;
int g_textureB;
// The result must not be dereferenced, since a plain int lies behind it. It serves where a
// material merely stores and compares the pointer.
IDeviceTexture* textureA() {
    return reinterpret_cast<IDeviceTexture*>(&g_textureA);
}
IDeviceTexture* textureB() {
    return reinterpret_cast<IDeviceTexture*>(&g_textureB);
}

// Puts s into elements 0 and 5, the two that the layer tests read back: scaleMatrix(2.0f) gives 2
// at both [0] and [5].
CMatrix44 scaleMatrix(float s) {
    CMatrix44 m(2);
    m[0] = s;
    m[5] = s;
    return m;
}

} // namespace

TEST(Material, StartValues) {
    const CMaterial m;
    EXPECT_EQ(m.materialType, 0u);
    EXPECT_EQ(m.ambientColor.color, 0xFFFFFFFFu);
    EXPECT_EQ(m.diffuseColor.color, 0xFFFFFFFFu);
    EXPECT_EQ(m.emissiveColor.color, 0u);
    EXPECT_EQ(m.specularColor.color, 0xFFFFFFFFu);
    EXPECT_EQ(m.shininess, 0.0f);
    EXPECT_EQ(m.thickness, 1.0f);
    // All four layers are in use from the start, which is why a change to layer 3 alone is noticed
    // in the comparison test below.
    EXPECT_EQ(m.layerCount, 4u);
    // The same value that flag 32768 writes when it is switched on, so the case that turns the
    // mask on over 7 can expect a start-state material.
    EXPECT_EQ(m.colorWriteMask, 15);
    EXPECT_EQ(m.colorMaterial, 1);
    // The flags are checked as one expression, so a failure says that some start value changed but
    // not which one.
    EXPECT_TRUE(m.gouraudShading && m.lighting && m.depthWrite && m.backFaceCulling);
    EXPECT_FALSE(m.wireframe || m.pointCloud || m.frontFaceCulling || m.fog || m.normalizeNormals ||
                 m.additiveBlending);
    EXPECT_EQ(m.depthTest, 1);
    EXPECT_EQ(m.antiAliasing, 5);
    for (const CTextureLayer& layer : m.layers) {
        EXPECT_EQ(layer.texture, nullptr);
        EXPECT_EQ(layer.getTextureMatrix(), nullptr);
        EXPECT_EQ(layer.wrapMode, 0);
        EXPECT_TRUE(layer.bilinear);
        EXPECT_FALSE(layer.trilinear);
        EXPECT_EQ(layer.anisotropy, 0);
        EXPECT_EQ(layer.lodBias, 0);
    }
}

TEST(Material, NewMaterialsDoNotDifferAndEachFieldMakesThemDiffer) {
    // Two untouched materials must compare equal, or the true answers expected in the table would
    // prove nothing.
    EXPECT_FALSE(CMaterial().differs(CMaterial()));
    EXPECT_FALSE(CMaterial() != CMaterial());

    const struct {
        const char* name;
        // Makes a single change to a start-state material, so a wrong answer points to the one
        // field named in the row.
        std::function<void(CMaterial&)> change;
        bool differs;
    } cases[] = {
        {"type", [](CMaterial& m) { m.materialType = 24; }, true},
        {"ambient", [](CMaterial& m) { m.ambientColor = CColor(1u); }, true},
        {"diffuse", [](CMaterial& m) { m.diffuseColor = CColor(1u); }, true},
        {"emissive", [](CMaterial& m) { m.emissiveColor = CColor(1u); }, true},
        {"specular", [](CMaterial& m) { m.specularColor = CColor(1u); }, true},
        {"shininess", [](CMaterial& m) { m.shininess = 0.5f; }, true},
        {"first parameter", [](CMaterial& m) { m.firstParameter = 1.0f; }, true},
        {"second parameter", [](CMaterial& m) { m.secondParameter = 1.0f; }, true},
        {"thickness", [](CMaterial& m) { m.thickness = 2.0f; }, true},
        {"wireframe", [](CMaterial& m) { m.wireframe = true; }, true},
        {"point cloud", [](CMaterial& m) { m.pointCloud = true; }, true},
        {"gouraud", [](CMaterial& m) { m.gouraudShading = false; }, true},
        {"lighting off", [](CMaterial& m) { m.lighting = false; }, true},
        {"depth test", [](CMaterial& m) { m.depthTest = 3; }, true},
        {"depth write", [](CMaterial& m) { m.depthWrite = false; }, true},
        {"back face", [](CMaterial& m) { m.backFaceCulling = false; }, true},
        {"front face", [](CMaterial& m) { m.frontFaceCulling = true; }, true},
        {"fog", [](CMaterial& m) { m.fog = true; }, true},
        {"normalize", [](CMaterial& m) { m.normalizeNormals = true; }, true},
        {"additive", [](CMaterial& m) { m.additiveBlending = true; }, true},
        {"anti-aliasing", [](CMaterial& m) { m.antiAliasing = 0; }, true},
        {"colour mask", [](CMaterial& m) { m.colorWriteMask = 7; }, true},
        {"layer count", [](CMaterial& m) { m.layerCount = 1; }, true},
        {"colour material", [](CMaterial& m) { m.colorMaterial = 2; }, true},
        {"layer 0 texture", [](CMaterial& m) { m.layers[0].texture = textureA(); }, true},
        {"layer 3 texture", [](CMaterial& m) { m.layers[3].texture = textureA(); }, true},
        {"layer 1 wrap", [](CMaterial& m) { m.layers[1].wrapMode = 1; }, true},
        {"layer 2 bilinear", [](CMaterial& m) { m.layers[2].bilinear = false; }, true},
        {"layer 0 trilinear", [](CMaterial& m) { m.layers[0].trilinear = true; }, true},
        {"layer 0 anisotropy", [](CMaterial& m) { m.layers[0].anisotropy = 4; }, true},
        {"layer 0 bias", [](CMaterial& m) { m.layers[0].lodBias = -2; }, true},
        {"layer 0 matrix on one side", [](CMaterial& m) { m.layers[0].setTextureMatrix(CMatrix44(2)); },
         true},
    };
    for (const auto& c : cases) {
        // A fresh material for each row keeps an earlier change from hiding a field that differs()
        // ignores.
        CMaterial changed;
        c.change(changed);
        EXPECT_EQ(changed.differs(CMaterial()), c.differs) << c.name;
        // Some fields can be set on one side alone, such as a texture or a matrix. Swapping the
        // operands shows that a null on the left is noticed as well as a null on the right.
        EXPECT_EQ(CMaterial().differs(changed), c.differs) << c.name << " (other way round)";
    }
}

TEST(Material, OnlyTheLayersInUseAreCompared) {
    CMaterial a;
    CMaterial b;
    // With a count of 1 just index 0 is compared, so the texture on layer 1 and the matrix on
    // layer 3 must not matter. Setting a texture on layer 0 then makes the two differ.
    a.layerCount = b.layerCount = 1;
    a.layers[1].texture = textureA();
    a.layers[3].setTextureMatrix(CMatrix44(2));
    EXPECT_FALSE(a.differs(b));
    a.layers[0].texture = textureB();
    EXPECT_TRUE(a.differs(b));
}

// Once both sides own a matrix, the elements do not decide. Code that uses differs() to detect a
// change must therefore expect true even for a material and its own copy.
TEST(Material, LayersThatEachOwnAMatrixAlwaysDiffer) {
    CMaterial a;
    CMaterial b;
    a.layers[0].setTextureMatrix(scaleMatrix(2.0f));
    b.layers[0].setTextureMatrix(scaleMatrix(2.0f));
    EXPECT_TRUE(a.differs(b)) << "same values, two matrices";

    CMaterial copy;
    copy.assign(a);
    // Stops the test here if no matrix was copied, since the pointer is dereferenced two lines
    // further on.
    ASSERT_NE(copy.layers[0].getTextureMatrix(), nullptr);
    EXPECT_NE(copy.layers[0].getTextureMatrix(), a.layers[0].getTextureMatrix()) << "the copy owns its own";
    EXPECT_EQ((*copy.layers[0].getTextureMatrix())[0], 2.0f);
    EXPECT_TRUE(copy.differs(a)) << "a copy with a matrix still differs";
    // Comparing an object with itself is the exception: the matrix is then the very same object on
    // both sides, and the answer is false.
    EXPECT_FALSE(a.differs(a)) << "a material and itself";
}

TEST(Material, SetFlagCodes) {
    const struct {
        const char* name;
        // Decides how far the layer flags reach: 256 with a count of 1 changes layer 0 alone, and
        // 512 with 2 changes layers 0 and 1. Flag 1024 is different and changes all four layers
        // even when the count is 1.
        uint32_t layerCount;
        // Puts the material into another state before the flag is applied. It may be null, which
        // leaves the start values.
        std::function<void(CMaterial&)> before;
        // Each known code is a single bit and is matched as a whole number. Code 3 is not taken as
        // 1 and 2 together, and like 0 and 131072 it changes nothing.
        uint32_t flag;
        // Switching on writes a fixed value and does not bring back the start value. Anti-aliasing
        // starts at 5 but becomes 1 when switched on, and a depth test of 3 also becomes 1.
        bool on;
        // Builds the wanted result from a start-state material. Null means that the result must
        // equal the start state, as when anisotropy 8 on layer 2 is switched off and falls back to
        // 0.
        std::function<void(CMaterial&)> expected;
    } cases[] = {
        {"wireframe", 4, nullptr, 1, true, [](CMaterial& m) { m.wireframe = true; }},
        {"point cloud", 4, nullptr, 2, true, [](CMaterial& m) { m.pointCloud = true; }},
        {"flat", 4, nullptr, 4, false, [](CMaterial& m) { m.gouraudShading = false; }},
        {"lighting off", 4, nullptr, 8, false, [](CMaterial& m) { m.lighting = false; }},
        {"depth test on over 3", 4, [](CMaterial& m) { m.depthTest = 3; }, 16, true,
         [](CMaterial& m) { m.depthTest = 1; }},
        {"depth test off", 4, nullptr, 16, false, [](CMaterial& m) { m.depthTest = 0; }},
        {"depth write off", 4, nullptr, 32, false, [](CMaterial& m) { m.depthWrite = false; }},
        {"back face off", 4, nullptr, 64, false, [](CMaterial& m) { m.backFaceCulling = false; }},
        {"front face on", 4, nullptr, 128, true, [](CMaterial& m) { m.frontFaceCulling = true; }},
        {"bilinear off, one layer", 1, nullptr, 256, false,
         [](CMaterial& m) { m.layers[0].bilinear = false; }},
        {"bilinear off, four layers", 4, nullptr, 256, false,
         [](CMaterial& m) {
             for (CTextureLayer& l : m.layers) {
                 l.bilinear = false;
             }
         }},
        {"trilinear on, two layers", 2, nullptr, 512, true,
         [](CMaterial& m) { m.layers[0].trilinear = m.layers[1].trilinear = true; }},
        {"anisotropy on, one layer: all four", 1, nullptr, 1024, true,
         [](CMaterial& m) {
             for (CTextureLayer& l : m.layers) {
                 // On is stored as 255 and off as 0. The flag has no way to ask for a level in
                 // between, such as the 8 used in the next row.
                 l.anisotropy = 255;
             }
         }},
        {"anisotropy off", 4, [](CMaterial& m) { m.layers[2].anisotropy = 8; }, 1024, false, nullptr},
        {"fog on", 4, nullptr, 2048, true, [](CMaterial& m) { m.fog = true; }},
        {"normalize on", 4, nullptr, 4096, true, [](CMaterial& m) { m.normalizeNormals = true; }},
        {"clamp, three layers", 3, nullptr, 8192, true,
         [](CMaterial& m) { m.layers[0].wrapMode = m.layers[1].wrapMode = m.layers[2].wrapMode = 1; }},
        {"repeat over mirror", 4, [](CMaterial& m) { m.layers[0].wrapMode = 4; }, 8192, false, nullptr},
        {"anti-aliasing on", 4, nullptr, 16384, true, [](CMaterial& m) { m.antiAliasing = 1; }},
        {"anti-aliasing off", 4, nullptr, 16384, false, [](CMaterial& m) { m.antiAliasing = 0; }},
        {"colour mask off", 4, nullptr, 32768, false, [](CMaterial& m) { m.colorWriteMask = 0; }},
        {"colour mask on over 7", 4, [](CMaterial& m) { m.colorWriteMask = 7; }, 32768, true, nullptr},
        {"colour material off", 4, nullptr, 65536, false, [](CMaterial& m) { m.colorMaterial = 0; }},
        {"colour material on over 3", 4, [](CMaterial& m) { m.colorMaterial = 3; }, 65536, true, nullptr},
        {"code 0", 4, nullptr, 0, true, nullptr},
        {"code 3", 4, nullptr, 3, true, nullptr},
        {"code 131072", 4, nullptr, 131072, false, nullptr},
        // A count beyond the four layers touches the four there are.
        {"bilinear off, count 9", 9, nullptr, 256, false,
         [](CMaterial& m) {
             for (CTextureLayer& l : m.layers) {
                 l.bilinear = false;
             }
         }},
    };
    for (const auto& c : cases) {
        CMaterial actual;
        // Has to come before setFlag(), which reads the count to find the layers it should change.
        actual.layerCount = c.layerCount;
        // Calling an empty std::function throws std::bad_function_call, so rows with null here
        // must be skipped.
        if (c.before) {
            c.before(actual);
        }
        actual.setFlag(c.flag, c.on);
        CMaterial expected;
        expected.layerCount = c.layerCount;
        if (c.expected) {
            c.expected(expected);
        }
        // Compare all four layers, whatever the count.
        actual.layerCount = expected.layerCount = CMaterial::MAX_LAYERS;
        // If the row's count of 1 were still in place, a flag that wrongly changed layer 2 would
        // pass unnoticed.
        EXPECT_FALSE(actual.differs(expected)) << c.name;
    }
}

TEST(Material, AssignCopiesTheSourcesLayersInUse) {
    CMaterial target;
    // Fills the target's layers with values that the source does not use, so that kept and copied
    // layers can be told apart afterwards.
    for (CTextureLayer& layer : target.layers) {
        layer.texture = textureB();
        layer.wrapMode = 4;
    }
    // A matrix on a layer beyond the source's count shows whether assign() frees what it does not
    // overwrite.
    target.layers[2].setTextureMatrix(scaleMatrix(3.0f));

    CMaterial source;
    source.materialType = 24;
    source.layerCount = 1;
    source.layers[0].texture = textureA();
    source.layers[0].wrapMode = 1;
    source.layers[0].lodBias = -3;
    source.lighting = false;
    source.depthTest = 0;
    source.additiveBlending = true;
    source.colorMaterial = 5;
    source.thickness = 3.0f;
    source.layers[1].texture = textureA(); // beyond the source's count: not copied

    target.assign(source);
    // The target has taken over the count of 1, so this compares the plain fields and layer 0. The
    // layers that were kept do not disturb it.
    EXPECT_FALSE(target.differs(source)) << "the layers in use and every field are copied";
    EXPECT_EQ(target.layerCount, 1u);
    EXPECT_EQ(target.layers[0].texture, textureA());
    EXPECT_EQ(target.layers[0].lodBias, -3);
    // Layers 1 to 3 lie beyond the source's count and must still hold the target's own texture and
    // wrap mode. Raising layerCount later would bring these old values back into use.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(target.layers[i].texture, textureB()) << "layer " << i << " kept";
        EXPECT_EQ(target.layers[i].wrapMode, 4) << "layer " << i << " kept";
    }
    EXPECT_NE(target.layers[2].getTextureMatrix(), nullptr) << "layer 2 keeps its matrix";

    CMaterial same = source;
    // The source and target layers are the same objects here, so copying must not destroy a value
    // before it has been read.
    same.assign(same);
    EXPECT_FALSE(same.differs(source)) << "assigned to itself";
}

TEST(TextureLayer, AssignCopiesReusesOrFreesTheMatrix) {
    CTextureLayer withMatrix;
    withMatrix.setTextureMatrix(scaleMatrix(2.0f));
    CTextureLayer plain;

    CTextureLayer target;
    target.assign(withMatrix);
    // Remembered so that the second assign() can be shown to write into this object and not to
    // allocate another.
    const CMatrix44* own = target.getTextureMatrix();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, withMatrix.getTextureMatrix());

    CTextureLayer other;
    other.setTextureMatrix(scaleMatrix(5.0f));
    target.assign(other);
    EXPECT_EQ(target.getTextureMatrix(), own) << "its own matrix object is reused";
    EXPECT_EQ((*target.getTextureMatrix())[0], 5.0f);

    // The pointer in own dangles after this call, so it must not be used below.
    target.assign(plain);
    EXPECT_EQ(target.getTextureMatrix(), nullptr) << "a source without a matrix frees it";

    // The copy constructor has to carry the matrix over as well. Element 5 is read here because
    // the checks above looked at element 0.
    CTextureLayer copied(withMatrix);
    EXPECT_EQ((*copied.getTextureMatrix())[5], 2.0f);
}

TEST(Material, BuiltInTypeNames) {
    const struct {
        uint32_t type;
        const char* name;
    } cases[] = {{0, "solid"},
                 {1, "solid_2layer"},
                 {15, "trans_vertex_alpha"},
                 {24, "sprite_color_modulate"},
                 {25, "sprite_color_add"},
                 {28, "sprite_2t_alpha_modulate_color2"}};
    for (const auto& c : cases) {
        ASSERT_NE(getBuiltInMaterialTypeName(c.type), nullptr) << c.type;
        EXPECT_STREQ(getBuiltInMaterialTypeName(c.type), c.name) << c.type;
    }
    // Type 28 still has a name, while 29 gives null and no fallback text, so callers with types of
    // their own must handle null.
    EXPECT_EQ(getBuiltInMaterialTypeName(29), nullptr);
}

TEST(Light, CopiesEveryField) {
    CLight light;
    light.ambientColor.r = 0.1f;
    light.diffuseColor.g = 0.2f;
    light.specularColor.b = 0.3f;
    light.attenuation = tov::core::CVector3d(1.0f, 0.5f, 0.25f);
    light.radius = 100.0f;
    light.outerCone = 45.0f;
    light.innerCone = 30.0f;
    light.falloff = 2.0f;
    light.flags = 7;
    light.type = LIGHT_SPOT;
    light.position = tov::core::CVector3d(1.0f, 2.0f, 3.0f);
    light.direction = tov::core::CVector3d(0.0f, 0.0f, -1.0f);
    CLight copy;
    copy = light;
    // Compares the whole object, so a field added later is covered without an edit here. Padding
    // bytes are compared too, which means a layout with gaps could fail although the fields match.
    EXPECT_EQ(std::memcmp(&copy, &light, sizeof(CLight)), 0);
}

TEST(MaterialRenderer, BaseAnswers) {
    // Held by a raw pointer because the test gives up the last reference itself: with a count of
    // 1, release() must answer true. The renderer must not be used after that.
    CMaterialRenderer* renderer = new CMaterialRenderer;
    EXPECT_EQ(renderer->getReferenceCount(), 1);
    CMaterial material;
    renderer->beginMaterial(material, material, true, nullptr);
    renderer->endMaterial();
    EXPECT_TRUE(renderer->prepareDraw(nullptr, 0));
    EXPECT_TRUE(renderer->acceptsDraw(0, 0));
    EXPECT_FALSE(renderer->isTransparent());
    EXPECT_EQ(renderer->getCapability(), 0);
    EXPECT_TRUE(renderer->release());
}
