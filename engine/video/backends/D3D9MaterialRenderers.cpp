/*
 * Translates the fixed-function material types into Direct3D 9 texture stage, blend and alpha test
 * states. createD3D9FixedRenderers makes a renderer for each type and enters it in the driver. A
 * renderer's beginMaterial writes its stage setup when the type, or a parameter it depends on, has
 * changed, and then has the render-state services apply the basic states. The states live on in
 * the device from one material to the next, so a renderer that sets something the others do not
 * write has to undo it in endMaterial.
 */
#include "engine/video/backends/D3D9MaterialRenderers.h"

#include "engine/core/Logger.h"
#include "engine/core/MathTypes.h"
#include "engine/video/Material.h"
#include "engine/video/RenderStateServices.h"
#include "engine/video/backends/D3D9Driver.h"

#include <cmath>

namespace tov {
namespace video {

using namespace host::d3d;

// Maps a generated coordinate from the range -1 to 1 into the texture range 0 to 1, with y turned
// over because texture rows run downwards. For x, -1 gives 0 and 1 gives 1; for y, 1 gives 0 and
// -1 gives 1. The offsets stand in row 3 because Direct3D multiplies row vectors. The matrix is
// built on the first call and shared by the sphere and reflection renderers.
const SMatrix& getD3D9TextureGenerationMatrix() {
    static const SMatrix matrix = [] {
        SMatrix m;
        m.m[0][0] = 0.5f;
        m.m[1][1] = -0.5f;
        m.m[3][0] = 0.5f;
        m.m[3][1] = 0.5f;
        return m;
    }();
    return matrix;
}

// The engine factor is the index into the table, so the order of the entries is its meaning: 0 is
// zero, 6 is source alpha, 10 is the saturated source alpha. A factor of 11 or more gives 0, which
// is no Direct3D blend value.
uint32_t toD3DBlend(uint32_t factor) {
    static const uint32_t blends[] = {D3DBLEND_ZERO,         D3DBLEND_ONE,         D3DBLEND_DESTCOLOR,
                                      D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCCOLOR,    D3DBLEND_INVSRCCOLOR,
                                      D3DBLEND_SRCALPHA,     D3DBLEND_INVSRCALPHA, D3DBLEND_DESTALPHA,
                                      D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT};
    return factor < sizeof(blends) / sizeof(blends[0]) ? blends[factor] : 0u;
}

CD3D9MaterialRenderer::CD3D9MaterialRenderer(IDirect3DDevice9* device, CD3D9Driver* driver)
    : m_device(device), m_driver(driver) {}

// The fixed-function types have no shader constants, so every name is refused; renderers with
// shaders override this.
bool CD3D9MaterialRenderer::setShaderVariable(bool, const char*, const float*, int32_t) {
    core::getLogger()->log("Invalid material to set variable in.", core::LOG_INFO);
    return false;
}

// Goes straight to the device and not through the driver, and the result of the call is dropped.
void CD3D9MaterialRenderer::setRenderState(uint32_t state, uint32_t value) {
    m_device->setRenderState(state, value);
}

void CD3D9MaterialRenderer::setStageState(uint32_t stage, uint32_t state, uint32_t value) {
    m_device->setTextureStageState(stage, state, value);
}

// Operation and both arguments are written together, so no argument of an earlier material stays
// behind in the colour half of the stage. The alpha half is not touched.
void CD3D9MaterialRenderer::setColorStage(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2) {
    setStageState(stage, D3DTSS_COLOROP, op);
    setStageState(stage, D3DTSS_COLORARG1, arg1);
    setStageState(stage, D3DTSS_COLORARG2, arg2);
}

void CD3D9MaterialRenderer::setAlphaStage(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2) {
    setStageState(stage, D3DTSS_ALPHAOP, op);
    setStageState(stage, D3DTSS_ALPHAARG1, arg1);
    setStageState(stage, D3DTSS_ALPHAARG2, arg2);
}

// When blending goes off the two factors stay as they were, since the device does not use them
// then; switching it on always writes both anew.
void CD3D9MaterialRenderer::setBlending(bool on, uint32_t source, uint32_t destination) {
    setRenderState(D3DRS_ALPHABLENDENABLE, on ? 1u : 0u);
    if (on) {
        setRenderState(D3DRS_SRCBLEND, source);
        setRenderState(D3DRS_DESTBLEND, destination);
    }
}

namespace {

// Lets a run of materials of one type skip the stage setup. What a renderer writes only under this
// test must therefore still hold in the device when the same type comes again; resetAll forces the
// setup when that cannot be assumed.
bool typeChanged(const CMaterial& material, const CMaterial& previous, bool resetAll) {
    return resetAll || material.materialType != previous.materialType;
}

// The basic states of a transparent type, which never writes depth whatever its material says.
void applyWithoutDepthWrite(const CMaterial& material, const CMaterial& previous, bool resetAll,
                            IRenderStateServices* services) {
    // The change is made in a copy, so the caller's material keeps its own depthWrite setting.
    CMaterial drawn(material);
    drawn.depthWrite = false;
    services->applyBasicStates(drawn, previous, resetAll);
}

// "solid": the texture modulated by the vertex colour, opaque.
class CSolidRenderer final : public CD3D9MaterialRenderer {
public:
    using CD3D9MaterialRenderer::CD3D9MaterialRenderer;

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override {
        if (typeChanged(material, previous, resetAll)) {
            setColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        // Stands outside the test above, so a second stage or blending switched on since the last
        // solid material is put right even when the type has not changed.
        setStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        setBlending(false);
        services->applyBasicStates(material, previous, resetAll);
    }
};

// "solid_2layer": the two textures blended by the vertex alpha.
class CSolid2LayerRenderer final : public CD3D9MaterialRenderer {
public:
    using CD3D9MaterialRenderer::CD3D9MaterialRenderer;

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override {
        if (typeChanged(material, previous, resetAll)) {
            setStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            setStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            // Both layers read texture coordinate set 0, so the vertices need only one set.
            setStageState(1, D3DTSS_TEXCOORDINDEX, 0);
            // Mixes the second texture over the first by the vertex alpha: 1 shows only the
            // second, 0 only the first, 0.25 a quarter of the second and three quarters of the
            // first. The arguments of stage 1 are not written here; the other renderers in this
            // code that write them use texture and current, which are also the Direct3D defaults,
            // and this blend depends on that.
            setStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA);
            setBlending(false);
        }
        services->applyBasicStates(material, previous, resetAll);
    }
};

// "detail_map": the second texture added signed over the first.
class CDetailMapRenderer final : public CD3D9MaterialRenderer {
public:
    using CD3D9MaterialRenderer::CD3D9MaterialRenderer;

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override {
        if (typeChanged(material, previous, resetAll)) {
            setColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            // Signed addition is the sum less 0.5, so a mid-grey detail texel changes nothing, a
            // brighter one lightens and a darker one darkens. A detail value of 0.7 over 0.4 gives
            // 0.6.
            setColorStage(1, D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_CURRENT);
            setStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            // The detail texture has its own coordinate set, which lets it repeat at another rate
            // than the first texture.
            setStageState(1, D3DTSS_TEXCOORDINDEX, 1);
            setBlending(false);
        }
        services->applyBasicStates(material, previous, resetAll);
    }
};

// "sphere_map": stage 0 addressed by the camera-space normal.
class CSphereMapRenderer final : public CD3D9MaterialRenderer {
public:
    using CD3D9MaterialRenderer::CD3D9MaterialRenderer;

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override {
        if (typeChanged(material, previous, resetAll)) {
            setColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            setStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            setBlending(false);
            // The three calls belong together: the normal in camera space replaces the vertex's
            // texture coordinates, the matrix brings it into the range 0 to 1, and the count of 2
            // makes the stage use the first two results.
            m_device->setTransform(D3DTS_TEXTURE0, &getD3D9TextureGenerationMatrix());
            setStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            setStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
        }
        services->applyBasicStates(material, previous, resetAll);
    }

    // Gives stage 0 back its plain vertex coordinates. CSolidRenderer, for one, writes neither the
    // transform flags nor the coordinate index, and would otherwise draw its texture by the
    // normals.
    void endMaterial() override {
        setStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        setStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        const SMatrix identity;
        m_device->setTransform(D3DTS_TEXTURE0, &identity);
    }
};

// "reflection_2layer", and with blending "trans_reflection_2layer": stage 1 addressed by the
// camera-space reflection vector.
class CReflectionRenderer final : public CD3D9MaterialRenderer {
public:
    // One class serves both reflection types; the flag decides the blending in beginMaterial as
    // well as the answer of isTransparent.
    CReflectionRenderer(IDirect3DDevice9* device, CD3D9Driver* driver, bool transparent)
        : CD3D9MaterialRenderer(device, driver), m_transparent(transparent) {}

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override {
        if (typeChanged(material, previous, resetAll)) {
            setColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            // The reflection is multiplied into the result of stage 0, so it darkens or tints the
            // lit first texture and a white reflection texel leaves it unchanged.
            setColorStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
            // Texture transforms are numbered by stage from D3DTS_TEXTURE0, so adding 1 addresses
            // stage 1.
            m_device->setTransform(D3DTS_TEXTURE0 + 1, &getD3D9TextureGenerationMatrix());
            setStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            setStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
            setBlending(false);
            if (m_transparent) {
                setBlending(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            }
        }
        services->applyBasicStates(material, previous, resetAll);
    }

    // Stage 1 goes back to coordinate set 1 without a transform. The detail map sets the index
    // itself but not the transform flags, so its second texture would come out wrong if these
    // stayed on.
    void endMaterial() override {
        setStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        setStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        const SMatrix identity;
        m_device->setTransform(D3DTS_TEXTURE0 + 1, &identity);
    }

    bool isTransparent() const override { return m_transparent; }

private:
    bool m_transparent;
};

// "trans_add": the texture added over what is drawn, weighted by its own colour.
class CTransAddRenderer final : public CD3D9MaterialRenderer {
public:
    using CD3D9MaterialRenderer::CD3D9MaterialRenderer;

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override {
        if (typeChanged(material, previous, resetAll)) {
            setColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            setStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            // The result is source + destination * (1 - source), per channel. Black texels leave
            // the picture as it is, and 0.5 over 0.5 gives 0.75, so the sum comes near 1 without
            // being cut off there.
            setBlending(true, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR);
        }
        applyWithoutDepthWrite(material, previous, resetAll, services);
    }

    bool isTransparent() const override { return true; }
};

// "trans_alphach" (blended, reference from the first parameter) and "trans_alphach_ref"
// (alpha-tested at 127 only): the texture's alpha decides.
class CAlphaChannelRenderer final : public CD3D9MaterialRenderer {
public:
    CAlphaChannelRenderer(IDirect3DDevice9* device, CD3D9Driver* driver, bool blended)
        : CD3D9MaterialRenderer(device, driver), m_blended(blended) {}

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override {
        // Only the blended type reads the first parameter; for the other one a change of it is no
        // reason to write the states again.
        const bool parameterChanged = m_blended && material.firstParameter != previous.firstParameter;
        if (typeChanged(material, previous, resetAll) || parameterChanged) {
            // In stage 0 the current colour is the vertex colour, so this modulates just as
            // D3DTA_DIFFUSE would.
            setColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
            setStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            setStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            setStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            setStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            uint32_t reference = 127;
            if (m_blended) {
                setBlending(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
                // Scales the parameter to the 0 to 255 range of the alpha reference, rounding
                // down: 0.25 gives 63, 1 gives 255, and larger values are held at 255. A positive
                // parameter below 1/255 also scales to 0 and so keeps 127.
                const float scaled = std::floor(material.firstParameter * 255.0f);
                // A parameter of 0 (or below) leaves the reference in the middle.
                if (scaled > 0.0f) {
                    reference = scaled >= 255.0f ? 255u : uint32_t(scaled);
                }
            } else {
                setBlending(false);
            }
            setRenderState(D3DRS_ALPHAREF, reference);
            // Pixels with an alpha below the reference are dropped. The blended type tests as well
            // as blends, so its faintest pixels are not drawn at all.
            setRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
            setRenderState(D3DRS_ALPHATESTENABLE, 1);
        }
        applyWithoutDepthWrite(material, previous, resetAll, services);
    }

    // No other beginMaterial among these renderers switches the alpha test off, so leaving it on
    // would cut holes into the materials drawn next.
    void endMaterial() override { setRenderState(D3DRS_ALPHATESTENABLE, 0); }

    bool isTransparent() const override { return m_blended; }

private:
    bool m_blended;
};

// "trans_vertex_alpha": the vertex alpha decides.
class CVertexAlphaRenderer final : public CD3D9MaterialRenderer {
public:
    using CD3D9MaterialRenderer::CD3D9MaterialRenderer;

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override {
        if (typeChanged(material, previous, resetAll)) {
            setColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            // The alpha comes from the vertex alone and the texture's own alpha is ignored; a
            // vertex alpha of 0.25 lets three quarters of the background through.
            setStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            setStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
            setStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            setStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            setBlending(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        }
        applyWithoutDepthWrite(material, previous, resetAll, services);
    }

    bool isTransparent() const override { return true; }
};

// "onetexture_blend": blend factors and modulation packed into the first parameter.
class COneTextureBlendRenderer final : public CD3D9MaterialRenderer {
public:
    using CD3D9MaterialRenderer::CD3D9MaterialRenderer;

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override {
        if (typeChanged(material, previous, resetAll) || material.firstParameter != previous.firstParameter) {
            // The parameter is a whole number carried in a float: the low byte is the destination
            // factor, the next the source factor, the third the modulation. 67079 is 0x010607, so
            // source 6, destination 7 and modulation 1, which is ordinary alpha blending. Three
            // bytes stay below 2^24, up to which a float holds every whole number exactly.
            const uint32_t packed = uint32_t(core::roundToInt(material.firstParameter));
            const uint32_t source = (packed >> 8) & 0xFF;
            const uint32_t destination = packed & 0xFF;
            const uint32_t modulate = (packed >> 16) & 0xFF;
            // The pair 4 and 0 stands for an opaque material. Other pairs keep blending on, even 1
            // and 0, whose result is opaque too.
            if (source == 4 && destination == 0) {
                setBlending(false);
            } else {
                setBlending(true, toD3DBlend(source), toD3DBlend(destination));
            }
            // A modulation other than 2 or 4 counts as 1.
            const uint32_t op = modulate == 2   ? D3DTOP_MODULATE2X
                                : modulate == 4 ? D3DTOP_MODULATE4X
                                                : D3DTOP_MODULATE;
            setColorStage(0, op, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            // The texture's alpha is fed through the stage only when one of the factors reads an
            // alpha.
            if (usesAlpha(source) || usesAlpha(destination)) {
                setStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
                setStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            } else {
                setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            }
            setStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        }
        services->applyBasicStates(material, previous, resetAll);
    }

private:
    // The range covers the alpha factors in the table of toD3DBlend, from source alpha at 6 to its
    // saturated form at 10, and has to change along with that table.
    static bool usesAlpha(uint32_t factor) { return factor >= 6 && factor <= 10; }
};

// The sprite types: "sprite_color_modulate", "sprite_color_add" (one texture) and
// "sprite_2t_alpha_modulate_color_modulate" (two); blended by alpha, or additively.
class CSpriteRenderer final : public CD3D9MaterialRenderer {
public:
    enum EKind { KIND_MODULATE, KIND_ADD, KIND_TWO_TEXTURES };

    CSpriteRenderer(IDirect3DDevice9* device, CD3D9Driver* driver, EKind kind)
        : CD3D9MaterialRenderer(device, driver), m_kind(kind) {}

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override {
        // The additive flag is tested as well, because two sprites of the same type may differ in
        // it and need another destination factor.
        if (typeChanged(material, previous, resetAll) ||
            material.additiveBlending != previous.additiveBlending) {
            // Both modes weight the sprite by its alpha. The additive one keeps the whole
            // background and so only brightens; the other takes the sprite's share away from it.
            setBlending(true, D3DBLEND_SRCALPHA,
                        material.additiveBlending ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
            if (m_kind == KIND_TWO_TEXTURES) {
                setStageState(0, D3DTSS_TEXCOORDINDEX, 0);
            }
            // Only the colour is added for KIND_ADD; the alpha below is still multiplied, so a
            // vertex alpha of 0 hides the sprite in every kind.
            setColorStage(0, m_kind == KIND_ADD ? D3DTOP_ADD : D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            setAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            // The first stage that is not used: 1 with one texture, 2 with two. The device runs
            // the stages in order until a disabled one, so without closing this stage the setup of
            // an earlier material could still take part.
            uint32_t last = 1;
            if (m_kind == KIND_TWO_TEXTURES) {
                setStageState(1, D3DTSS_TEXCOORDINDEX, 1);
                setColorStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
                setAlphaStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
                last = 2;
            }
            setStageState(last, D3DTSS_COLOROP, D3DTOP_DISABLE);
            setStageState(last, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        services->applyBasicStates(material, previous, resetAll);
    }

    void endMaterial() override { setRenderState(D3DRS_ALPHATESTENABLE, 0); }

    bool isTransparent() const override { return true; }

private:
    EKind m_kind;
};

} // namespace

// The renderers are entered by type number, so the order of the table does not matter, but a type
// must appear with the flag or kind that belongs to it.
void createD3D9FixedRenderers(IDirect3DDevice9* device, CD3D9Driver* driver) {
    struct SEntry {
        uint32_t type;
        CD3D9MaterialRenderer* renderer;
    };
    const SEntry entries[] = {
        {MATERIAL_SOLID, new CSolidRenderer(device, driver)},
        {MATERIAL_SOLID_2LAYER, new CSolid2LayerRenderer(device, driver)},
        {MATERIAL_DETAIL_MAP, new CDetailMapRenderer(device, driver)},
        {MATERIAL_SPHERE_MAP, new CSphereMapRenderer(device, driver)},
        {MATERIAL_REFLECTION_2LAYER, new CReflectionRenderer(device, driver, false)},
        {MATERIAL_TRANS_ADD, new CTransAddRenderer(device, driver)},
        {MATERIAL_TRANS_ALPHACH, new CAlphaChannelRenderer(device, driver, true)},
        {MATERIAL_TRANS_ALPHACH_REF, new CAlphaChannelRenderer(device, driver, false)},
        {MATERIAL_TRANS_VERTEX_ALPHA, new CVertexAlphaRenderer(device, driver)},
        {MATERIAL_TRANS_REFLECTION_2LAYER, new CReflectionRenderer(device, driver, true)},
        {MATERIAL_ONETEXTURE_BLEND, new COneTextureBlendRenderer(device, driver)},
        {MATERIAL_SPRITE_COLOR_MODULATE, new CSpriteRenderer(device, driver, CSpriteRenderer::KIND_MODULATE)},
        {MATERIAL_SPRITE_COLOR_ADD, new CSpriteRenderer(device, driver, CSpriteRenderer::KIND_ADD)},
        {MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR_MODULATE,
         new CSpriteRenderer(device, driver, CSpriteRenderer::KIND_TWO_TEXTURES)},
    };
    for (const SEntry& entry : entries) {
        driver->setMaterialRenderer(int32_t(entry.type), entry.renderer);
        // Gives up the reference from the creation; from here on the renderer lives by the one the
        // driver holds.
        entry.renderer->release();
    }
}

} // namespace video
} // namespace tov
