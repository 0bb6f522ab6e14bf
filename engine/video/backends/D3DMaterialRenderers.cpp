/*
 * Translates the engine's built-in material types into Direct3D fixed-function states: texture
 * stages, blending and alpha test. A static table describes each type with a function that sends
 * its states, a condition for sending them again and, for some types, a function that undoes them.
 * One renderer class serves the whole table, and createD3DFixedRenderers stores one instance per
 * entry in the driver. beginMaterial sends the type's states when needed and then passes the basic
 * states to the services; endMaterial undoes what the entry names. The device keeps whatever was
 * sent last, so an entry must set or undo each state that would disturb another type.
 */
#include "engine/video/backends/D3DMaterialRenderers.h"

#include "engine/core/Logger.h"
#include "engine/core/MathTypes.h"
#include "engine/video/BaseDriver.h"
#include "engine/video/Material.h"
#include "engine/video/RenderStateServices.h"

#include <cmath>

namespace tov {
namespace video {

using namespace host::d3d;

// Maps a camera-space direction with components from -1 to 1 to texture coordinates from 0 to 1: u
// = 0.5x + 0.5 and v = -0.5y + 0.5. The minus sign turns y over because v grows downwards, so a
// normal of (0, 1, 0) gives (0.5, 0), the middle of the top edge. Only four elements are written,
// so the rest must come from SMatrix's default values. The matrix is built on the first call and
// shared afterwards.
const SMatrix& getD3DTextureGenerationMatrix() {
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

uint32_t toD3DBlend(uint32_t factor) {
    // The position in this array is the engine's factor, so the order must not change: factor 6
    // gives D3DBLEND_SRCALPHA. usesAlpha depends on the same numbering.
    static const uint32_t blends[] = {D3DBLEND_ZERO,         D3DBLEND_ONE,         D3DBLEND_DESTCOLOR,
                                      D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCCOLOR,    D3DBLEND_INVSRCCOLOR,
                                      D3DBLEND_SRCALPHA,     D3DBLEND_INVSRCALPHA, D3DBLEND_DESTALPHA,
                                      D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT};
    return factor < sizeof(blends) / sizeof(blends[0]) ? blends[factor] : 0u;
}

CD3DMaterialRenderer::CD3DMaterialRenderer(ID3DDeviceCalls* device) : m_calls(device) {}

bool CD3DMaterialRenderer::setShaderVariable(bool, const char*, const float*, int32_t) {
    core::getLogger()->log("Invalid material to set variable in.", core::LOG_INFO);
    return false;
}

void CD3DMaterialRenderer::setRenderState(uint32_t state, uint32_t value) {
    m_calls->setRenderState(state, value);
}

void CD3DMaterialRenderer::setStageState(uint32_t stage, uint32_t state, uint32_t value) {
    m_calls->setStageState(stage, state, value);
}

void CD3DMaterialRenderer::setColorStage(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2) {
    setStageState(stage, D3DTSS_COLOROP, op);
    setStageState(stage, D3DTSS_COLORARG1, arg1);
    setStageState(stage, D3DTSS_COLORARG2, arg2);
}

void CD3DMaterialRenderer::setAlphaStage(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2) {
    setStageState(stage, D3DTSS_ALPHAOP, op);
    setStageState(stage, D3DTSS_ALPHAARG1, arg1);
    setStageState(stage, D3DTSS_ALPHAARG2, arg2);
}

void CD3DMaterialRenderer::setStageTransform(uint32_t stage, const SMatrix& matrix) {
    // Direct3D numbers the texture transforms consecutively, so adding the stage to the first one
    // selects the right matrix.
    m_calls->setTransform(D3DTS_TEXTURE0 + stage, matrix);
}

// Turning blending off leaves the device's old factors in place, where they have no effect. A
// caller that turns it on must pass both factors, because the default 0 is not a Direct3D blend
// factor.
void CD3DMaterialRenderer::setBlending(bool on, uint32_t source, uint32_t destination) {
    setRenderState(D3DRS_ALPHABLENDENABLE, on ? 1u : 0u);
    if (on) {
        setRenderState(D3DRS_SRCBLEND, source);
        setRenderState(D3DRS_DESTBLEND, destination);
    }
}

namespace {

// What makes a fixed type send its own states again besides a change of type.
enum EResendOn { RESEND_ON_TYPE, RESEND_ON_PARAMETER, RESEND_ON_ADDITIVE };

// One fixed-function material type: the states it sends when applied anew, what else makes it
// send them, whether it draws without depth writes, what taking it off undoes.
struct SFixedType {
    uint32_t type;
    void (*apply)(CD3DMaterialRenderer& r, const CMaterial& material);
    EResendOn resendOn;
    bool withoutDepthWrite;
    // The answer that the renderer gives from isTransparent.
    bool transparent;
    // Null when the type has nothing to undo; endMaterial tests for it.
    void (*unapply)(CD3DMaterialRenderer& r);
};

// Stage 0 modulates the texture by the vertex colour, without alpha; stage 1 is off.
void modulateOpaque(CD3DMaterialRenderer& r) {
    r.setColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    r.setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Direct3D stops its chain of texture stages at the first one whose colour operation is disabled,
// so turning off one stage also keeps the later ones from taking part.
void disableStage(CD3DMaterialRenderer& r, uint32_t stage) {
    r.setStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    r.setStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Shared by the opaque and the transparent reflection types. It ends with blending off, so the
// transparent type has to turn blending on after this call.
void applyReflection(CD3DMaterialRenderer& r) {
    modulateOpaque(r);
    r.setColorStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    r.setStageTransform(1, getD3DTextureGenerationMatrix());
    r.setStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    r.setStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    r.setBlending(false);
}

// Gives stage 1 back its own coordinate set and the default matrix. Without this, the next type to
// use stage 1 would still have its coordinates generated and transformed.
void unapplyReflection(CD3DMaterialRenderer& r) {
    r.setStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    r.setStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    r.setStageTransform(1, SMatrix());
}

// Texel alpha is taken alone, without the vertex alpha, for both the test and the blending. The
// comparison is greater or equal: with a reference of 127, an alpha of 127 is drawn and 126 is
// dropped. The test stays on in the device until unapplyAlphaTest runs.
void applyAlphaChannel(CD3DMaterialRenderer& r, bool blended, uint32_t reference) {
    r.setColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    r.setStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    r.setStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    disableStage(r, 1);
    if (blended) {
        r.setBlending(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    } else {
        r.setBlending(false);
    }
    r.setRenderState(D3DRS_ALPHAREF, reference);
    r.setRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    r.setRenderState(D3DRS_ALPHATESTENABLE, 1);
}

// The alpha reference of "trans_alphach": the first parameter of 0 to 1 scaled to 0 to 255; 0 (or
// below) leaves it in the middle.
uint32_t alphaReferenceOf(float parameter) {
    // A parameter of 0.25 gives 63.75 and so 63; 1 gives 255. A tiny parameter such as 0.003 gives
    // 0.765, which floors to 0 and so falls back to 127. The negated comparison below also sends a
    // NaN to 127, before the conversion to an integer.
    const float scaled = std::floor(parameter * 255.0f);
    if (!(scaled > 0.0f)) {
        return 127;
    }
    return scaled >= 255.0f ? 255u : uint32_t(scaled);
}

// The sprite types blend by alpha, or additively with the material's additive flag.
void applySprite(CD3DMaterialRenderer& r, const CMaterial& material, uint32_t colorOp, bool twoTextures) {
    r.setBlending(true, D3DBLEND_SRCALPHA, material.additiveBlending ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    if (twoTextures) {
        r.setStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    }
    r.setColorStage(0, colorOp, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    r.setAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    if (twoTextures) {
        r.setStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        r.setColorStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
        r.setAlphaStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    }
    // Ends the chain after the last stage in use: stage 1 for one texture, stage 2 for two. With
    // two textures the final alpha is the product of both texel alphas and the vertex alpha, so
    // 0.5, 0.5 and 1 give 0.25.
    disableStage(r, twoTextures ? 2 : 1);
}

void unapplyAlphaTest(CD3DMaterialRenderer& r) {
    r.setRenderState(D3DRS_ALPHATESTENABLE, 0);
}

// Works on engine factors, not Direct3D ones: 6 to 9 are source and destination alpha with their
// inverses, and 10 is saturated source alpha.
bool usesAlpha(uint32_t factor) {
    return factor >= 6 && factor <= 10;
}

// "onetexture_blend": blend factors and modulation packed into the first parameter.
void applyOneTextureBlend(CD3DMaterialRenderer& r, const CMaterial& material) {
    // The low byte is the destination factor, the next the source factor and the third the
    // modulation. For example, 67079 is 0x010607: source 6, destination 7, modulation 1, which
    // blends by source alpha and its inverse. The three bytes take 24 bits, which a float holds
    // exactly.
    const uint32_t packed = uint32_t(core::roundToInt(material.firstParameter));
    const uint32_t source = (packed >> 8) & 0xFF;
    const uint32_t destination = packed & 0xFF;
    const uint32_t modulate = (packed >> 16) & 0xFF;
    if (source == 4 && destination == 0) {
        r.setBlending(false);
    } else {
        r.setBlending(true, toD3DBlend(source), toD3DBlend(destination));
    }
    // A modulation of 2 or 4 doubles or quadruples the product of texture and vertex colour; other
    // values fall back to the plain product.
    const uint32_t op = modulate == 2   ? D3DTOP_MODULATE2X
                        : modulate == 4 ? D3DTOP_MODULATE4X
                                        : D3DTOP_MODULATE;
    r.setColorStage(0, op, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // Texel alpha is passed on only when one of the factors reads it.
    if (usesAlpha(source) || usesAlpha(destination)) {
        r.setStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        r.setStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    } else {
        r.setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    r.setStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

// Renderers keep references into this table, so it has to outlive them. Entries are matched by
// their type field, not by position, so their order is free.
const SFixedType kFixedTypes[] = {
    // "solid": stage 1 off and blending off on every application, not only on a change.
    {MATERIAL_SOLID, [](CD3DMaterialRenderer& r, const CMaterial&) { modulateOpaque(r); }, RESEND_ON_TYPE,
     false, false, nullptr},
    // "solid_2layer": the two textures blended by the vertex alpha.
    {MATERIAL_SOLID_2LAYER,
     [](CD3DMaterialRenderer& r, const CMaterial&) {
         r.setStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
         r.setStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
         r.setStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
         r.setStageState(1, D3DTSS_TEXCOORDINDEX, 0);
         r.setStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA);
         r.setBlending(false);
     },
     RESEND_ON_TYPE, false, false, nullptr},
    // "detail_map": the second texture added signed over the first.
    {MATERIAL_DETAIL_MAP,
     [](CD3DMaterialRenderer& r, const CMaterial&) {
         modulateOpaque(r);
         // Signed addition computes texture + current - 0.5, so a mid-grey detail texel leaves the
         // first texture as it is: 0.6 + 0.5 - 0.5 = 0.6. Brighter texels lighten it and darker
         // ones darken it.
         r.setColorStage(1, D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_CURRENT);
         r.setStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
         // Sent explicitly because "solid_2layer" points stage 1 at coordinate set 0 and has no
         // undo function.
         r.setStageState(1, D3DTSS_TEXCOORDINDEX, 1);
         r.setBlending(false);
     },
     RESEND_ON_TYPE, false, false, nullptr},
    // "sphere_map": stage 0 addressed by the camera-space normal.
    {MATERIAL_SPHERE_MAP,
     [](CD3DMaterialRenderer& r, const CMaterial&) {
         modulateOpaque(r);
         r.setStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
         r.setBlending(false);
         r.setStageTransform(0, getD3DTextureGenerationMatrix());
         r.setStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
         r.setStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
     },
     RESEND_ON_TYPE, false, false,
     [](CD3DMaterialRenderer& r) {
         // Stage 0 is used by every type in the table, so generated coordinates left here would
         // spoil whichever one comes next.
         r.setStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
         r.setStageState(0, D3DTSS_TEXCOORDINDEX, 0);
         r.setStageTransform(0, SMatrix());
     }},
    // "reflection_2layer": stage 1 addressed by the camera-space reflection vector.
    {MATERIAL_REFLECTION_2LAYER, [](CD3DMaterialRenderer& r, const CMaterial&) { applyReflection(r); },
     RESEND_ON_TYPE, false, false, unapplyReflection},
    // "trans_add": the texture added over what is drawn, weighted by its own colour.
    {MATERIAL_TRANS_ADD,
     [](CD3DMaterialRenderer& r, const CMaterial&) {
         modulateOpaque(r);
         r.setStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
         // The result is source + drawn * (1 - source), so black texels change nothing and the sum
         // cannot pass 1: 0.5 over 0.5 gives 0.5 + 0.25 = 0.75.
         r.setBlending(true, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR);
     },
     RESEND_ON_TYPE, true, true, nullptr},
    // "trans_alphach": blended by the texture's alpha, tested against the first parameter.
    {MATERIAL_TRANS_ALPHACH,
     [](CD3DMaterialRenderer& r, const CMaterial& m) {
         applyAlphaChannel(r, true, alphaReferenceOf(m.firstParameter));
     },
     RESEND_ON_PARAMETER, true, true, unapplyAlphaTest},
    // "trans_alphach_ref": tested at the middle only, not blended.
    {MATERIAL_TRANS_ALPHACH_REF,
     [](CD3DMaterialRenderer& r, const CMaterial&) { applyAlphaChannel(r, false, 127); }, RESEND_ON_TYPE,
     true, false, unapplyAlphaTest},
    // "trans_vertex_alpha": the vertex alpha decides.
    {MATERIAL_TRANS_VERTEX_ALPHA,
     [](CD3DMaterialRenderer& r, const CMaterial&) {
         r.setColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
         r.setStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
         r.setStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
         disableStage(r, 1);
         r.setBlending(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
     },
     RESEND_ON_TYPE, true, true, nullptr},
    // "trans_reflection_2layer": the reflection, blended by alpha.
    {MATERIAL_TRANS_REFLECTION_2LAYER,
     [](CD3DMaterialRenderer& r, const CMaterial&) {
         applyReflection(r);
         // Must follow applyReflection, which has just turned blending off.
         r.setBlending(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
     },
     RESEND_ON_TYPE, false, true, unapplyReflection},
    {MATERIAL_ONETEXTURE_BLEND, applyOneTextureBlend, RESEND_ON_PARAMETER, false, false, nullptr},
    {MATERIAL_SPRITE_COLOR_MODULATE,
     [](CD3DMaterialRenderer& r, const CMaterial& m) { applySprite(r, m, D3DTOP_MODULATE, false); },
     RESEND_ON_ADDITIVE, false, true, unapplyAlphaTest},
    {MATERIAL_SPRITE_COLOR_ADD,
     [](CD3DMaterialRenderer& r, const CMaterial& m) { applySprite(r, m, D3DTOP_ADD, false); },
     RESEND_ON_ADDITIVE, false, true, unapplyAlphaTest},
    {MATERIAL_SPRITE_2T_ALPHA_MODULATE_COLOR_MODULATE,
     [](CD3DMaterialRenderer& r, const CMaterial& m) { applySprite(r, m, D3DTOP_MODULATE, true); },
     RESEND_ON_ADDITIVE, false, true, unapplyAlphaTest},
};

class CFixedRenderer final : public CD3DMaterialRenderer {
public:
    CFixedRenderer(ID3DDeviceCalls* device, const SFixedType& type)
        : CD3DMaterialRenderer(device), m_type(type) {}

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override {
        // The entry's states are sent again only for a reset, a change of type or a change of the
        // one value that the entry names. After endMaterial has undone some states, a call with
        // the same type, the same values and no reset does not bring them back.
        bool changed = resetAll || material.materialType != previous.materialType;
        if (m_type.resendOn == RESEND_ON_PARAMETER) {
            changed = changed || material.firstParameter != previous.firstParameter;
        } else if (m_type.resendOn == RESEND_ON_ADDITIVE) {
            changed = changed || material.additiveBlending != previous.additiveBlending;
        }
        if (changed) {
            m_type.apply(*this, material);
        }
        // The table function for this type touches stage 0 only. Without these two calls, a second
        // texture or the blending of the type drawn before would carry over into solid surfaces.
        if (m_type.type == MATERIAL_SOLID) {
            setStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            setBlending(false);
        }
        if (m_type.withoutDepthWrite) {
            // Depth writes are switched off in a copy, so the caller's material keeps its own
            // setting.
            CMaterial drawn(material);
            drawn.depthWrite = false;
            services->applyBasicStates(drawn, previous, resetAll);
        } else {
            services->applyBasicStates(material, previous, resetAll);
        }
    }

    void endMaterial() override {
        if (m_type.unapply) {
            m_type.unapply(*this);
        }
    }

    bool isTransparent() const override { return m_type.transparent; }

private:
    const SFixedType& m_type;
};

} // namespace

void createD3DFixedRenderers(ID3DDeviceCalls* device, CBaseDriver* driver) {
    for (const SFixedType& type : kFixedTypes) {
        CFixedRenderer* renderer = new CFixedRenderer(device, type);
        driver->setMaterialRenderer(int32_t(type.type), renderer);
        // Drops the reference held since creation, leaving the one in the driver's table. The
        // renderer must not be used here after this call.
        renderer->release();
    }
}

} // namespace video
} // namespace tov
