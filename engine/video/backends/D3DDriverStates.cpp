// The render states the Direct3D drivers share: materials and their renderers, the 2D and 3D
// modes, transforms, fog, lights and clip planes.

#include "engine/core/Logger.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/Light.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/backends/D3DDriverBase.h"

#include <algorithm>

namespace tov {
namespace video {

using namespace host::d3d;

namespace {

SColorValue toColorValue(const CColorF& color) {
    SColorValue value;
    value.r = color.r;
    value.g = color.g;
    value.b = color.b;
    value.a = color.a;
    return value;
}

SColorValue toColorValue(CColor color) {
    return toColorValue(CColorF(color));
}

// The device vertex formats of the vertex kinds; each record reads position, normal, colour and
// the texture coordinates in that order.
const uint32_t kVertexFormats[] = {
    D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
    D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2,
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1,
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2,
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(1) |
        D3DFVF_TEXCOORDSIZE3(2),
};

// Both clamp modes share one device mode, and any value not listed falls back to repeating the
// texture, so an unexpected wrap mode still yields a valid device value.
uint32_t toAddressMode(uint8_t wrapMode) {
    switch (wrapMode) {
    case TEXTURE_WRAP_CLAMP:
    case TEXTURE_WRAP_CLAMP_TO_EDGE:
        return D3DTADDRESS_CLAMP;
    case TEXTURE_WRAP_CLAMP_TO_BORDER:
        return D3DTADDRESS_BORDER;
    case TEXTURE_WRAP_MIRROR:
        return D3DTADDRESS_MIRROR;
    default:
        return D3DTADDRESS_WRAP;
    }
}

} // namespace

// Copies without transposing: the linear index splits into row i / 4 and column i % 4. Index 13
// lands in m[3][1], so entries 12 to 14 form the fourth row, where Direct3D's row-vector
// convention keeps the translation.
SMatrix CD3DDriverBase::toDeviceMatrix(const core::CMatrix44& matrix) {
    SMatrix result;
    for (uint32_t i = 0; i < 16; ++i) {
        result.m[i / 4][i % 4] = matrix[i];
    }
    return result;
}

// Forwards to m_device without testing it, as do the two setters below. Callers must have checked
// that a device exists.
TResult CD3DDriverBase::setRenderState(uint32_t state, uint32_t value) {
    return m_device->setRenderState(state, value);
}

TResult CD3DDriverBase::setStageState(uint32_t stage, uint32_t state, uint32_t value) {
    return m_device->setStageState(stage, state, value);
}

TResult CD3DDriverBase::setSamplingState(uint32_t stage, uint32_t state, uint32_t value) {
    return m_device->setSamplingState(stage, state, value);
}

// Only copies the material and binds its textures. The other states reach the device at the next
// setRenderMode3D or setRenderMode2D, which compare this copy with the material applied before.
// The count is capped so that a too large layerCount cannot run past the layer array.
void CD3DDriverBase::setMaterial(const CMaterial& material) {
    m_currentMaterial.assign(material);
    const uint32_t layers = std::min<uint32_t>(m_currentMaterial.layerCount, CMaterial::MAX_LAYERS);
    for (uint32_t i = 0; i < layers; ++i) {
        bindTexture(i, m_currentMaterial.layers[i].texture);
    }
}

// Keeps m_boundTextures as a record of each stage's texture, so binding the same one again costs
// no device call. The result is false for a bad stage or a texture of another driver, and true
// otherwise, even without a device.
bool CD3DDriverBase::bindTexture(uint32_t stage, IDeviceTexture* texture) {
    // Two cases share this exit and the return value separates them: stage 5 gives false, while
    // stage 1 with its texture already bound gives true. The stage test must come first because it
    // guards the array index.
    if (stage >= 4 || m_boundTextures[stage] == texture) {
        return stage < 4;
    }
    // The ownership test runs before the record changes, so a refused texture leaves the stage
    // with the one it had.
    if (texture && texture->getDriverType() != m_traits.driverType) {
        core::getLogger()->log("Fatal Error: Tried to set a texture not owned by this driver.",
                               core::LOG_ERROR);
        return false;
    }
    m_boundTextures[stage] = texture;
    if (!m_device) {
        return true;
    }
    setDeviceTexture(stage, texture);
    // Emptying a stage also switches off its texture matrix. setTransform switches it on again
    // when a matrix for that stage is set.
    if (!texture) {
        setStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
    return true;
}

bool CD3DDriverBase::setVertexKind(int32_t kind) {
    if (kind == m_vertexKind) {
        return true;
    }
    m_vertexKind = kind;
    return sendVertexKind(kind);
}

// A negative kind, a kind past VERTEX_TANGENTS or a missing device counts as nothing to do and
// reports success. This range check is all that guards the index into kVertexFormats, so a new
// vertex kind needs its table entry in the same position.
bool CD3DDriverBase::sendVertexKind(int32_t kind) {
    if (kind < 0 || kind > int32_t(VERTEX_TANGENTS) || !m_device) {
        return true;
    }
    if (failed(m_device->setVertexFormat(kVertexFormats[kind]))) {
        core::getLogger()->log("Could not set vertex Shader.", core::LOG_ERROR);
        return false;
    }
    return true;
}

void CD3DDriverBase::setDeviceTransform(uint32_t deviceState, const core::CMatrix44& matrix) {
    m_device->setTransform(deviceState, toDeviceMatrix(matrix));
}

// Sends the three stored matrices again. setRenderMode3D relies on this after 2D drawing, which
// puts its own view and projection on the device but leaves m_transforms alone.
void CD3DDriverBase::applyDeviceTransforms() {
    setDeviceTransform(D3DTS_VIEW, m_transforms[TRANSFORM_VIEW]);
    setDeviceTransform(D3DTS_WORLD, m_transforms[TRANSFORM_WORLD]);
    setDeviceTransform(D3DTS_PROJECTION, m_transforms[TRANSFORM_PROJECTION]);
}

// Stores the matrix even without a device, so m_transforms holds the caller's latest value for the
// code that reads it later, such as applyDeviceTransforms and setClipPlane. States out of range
// are ignored.
void CD3DDriverBase::setTransform(uint32_t state, const core::CMatrix44& matrix) {
    if (state >= TRANSFORM_COUNT) {
        return;
    }
    // The flag makes the next setRenderMode2D send its own view and projection again, since the
    // calls below may have just replaced them on the device. Texture matrices raise it only for
    // drivers whose traits ask for that.
    if (state <= TRANSFORM_PROJECTION || m_traits.textureTransformsMarkChange) {
        m_transformsChanged = true;
    }
    m_transforms[state] = matrix;
    if (!m_device) {
        return;
    }
    switch (state) {
    case TRANSFORM_VIEW:
        setDeviceTransform(D3DTS_VIEW, matrix);
        break;
    case TRANSFORM_WORLD:
        setDeviceTransform(D3DTS_WORLD, matrix);
        break;
    case TRANSFORM_PROJECTION:
        setDeviceTransform(D3DTS_PROJECTION, matrix);
        break;
    default: {
        // What remains after the three cases above is a texture matrix. The stages are numbered on
        // from TRANSFORM_TEXTURE_0, so TRANSFORM_TEXTURE_0 + 2 means stage 2 and goes to
        // D3DTS_TEXTURE0 + 2.
        const uint32_t stage = state - TRANSFORM_TEXTURE_0;
        // The device ignores a stage's matrix while this flag is disabled. COUNT2 passes two
        // transformed coordinates on to the rasterizer.
        setStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        setDeviceTransform(D3DTS_TEXTURE0 + stage,
                           matrix.testIdentity() ? core::getIdentityMatrix() : matrix);
        break;
    }
    }
}

// Brings the device up to date for 3D drawing: transforms if the mode changes, then the material
// through its renderer, then the renderer's prepareDraw, whose result is returned. A material type
// without a renderer counts as success.
bool CD3DDriverBase::setRenderMode3D() {
    if (!m_device) {
        return false;
    }
    const bool was3D = m_renderMode == RENDER_MODE_3D;
    // Coming from another mode, the device may hold that mode's matrices and states, so the
    // transforms are sent again and m_resetAll makes the renderer set its states without trusting
    // the comparison with the previous material.
    if (!was3D) {
        applyDeviceTransforms();
        setRenderState(D3DRS_STENCILENABLE, 0);
        m_resetAll = true;
    }
    CMaterialRenderer* renderer = getMaterialRenderer(m_currentMaterial.materialType);
    if (m_resetAll || m_currentMaterial.differs(m_previousMaterial)) {
        // The old renderer is ended only if the mode was already 3D and the type really changes; a
        // new colour within the same type goes straight to beginMaterial. Ending comes first so
        // that whatever it restores cannot overwrite the new renderer's states.
        if (was3D && m_previousMaterial.materialType != m_currentMaterial.materialType) {
            if (CMaterialRenderer* previous = getMaterialRenderer(m_previousMaterial.materialType)) {
                previous->endMaterial();
            }
        }
        if (renderer) {
            renderer->beginMaterial(m_currentMaterial, m_previousMaterial, m_resetAll, this);
        }
    }
    // Runs on each call, even when the material is unchanged. A negative vertex kind, which stands
    // for none set, is passed as 0 because the parameter is unsigned.
    const bool result = renderer ? renderer->prepareDraw(this, uint32_t(std::max(m_vertexKind, 0))) : true;
    // Recorded only after beginMaterial, which needs the old material to find the differences.
    m_previousMaterial.assign(m_currentMaterial);
    m_resetAll = false;
    m_renderMode = RENDER_MODE_3D;
    return result;
}

// The 2D counterpart of setRenderMode3D. It replaces view and projection on the device with a
// pixel projection, and it sends that projection only when m_transformsChanged is set. Unlike the
// 3D path it does not call endMaterial when the type changes.
bool CD3DDriverBase::setRenderMode2D() {
    if (!m_device) {
        return false;
    }
    if (m_renderMode != RENDER_MODE_2D) {
        setRenderState(D3DRS_STENCILENABLE, 0);
        // Image draws and stencil shadows leave their own world transform on the device.
        setDeviceTransform(D3DTS_WORLD, m_transforms[TRANSFORM_WORLD]);
        // Both flags are needed on entry: the first because the states of the other mode are still
        // set, the second because its view and projection are still on the device.
        m_resetAll = true;
        m_transformsChanged = true;
        m_renderMode = RENDER_MODE_2D;
    }
    if (m_transformsChanged) {
        // The target size is read only inside this block, so code that changes the target must set
        // m_transformsChanged for 2D drawing to follow it.
        const core::CSize& size = getRenderTargetSize();
        // An empty target counts as one pixel, which keeps the divisions below away from zero.
        const float w = float(std::max(size.width, 1));
        const float h = float(std::max(size.height, 1));
        // Pixel coordinates to clip space, shifted half a pixel up and left so that pixel edges
        // fall on the device's pixel centres minus one half.
        core::CMatrix44 projection(0);
        // With a width of 800, x = 0 goes to -1.00125, x = 0.5 to -1 and x = 800 to 0.99875. The
        // height scale is negative because pixel rows count downwards while clip space points up.
        projection[0] = 2.0f / w;
        projection[5] = -2.0f / h;
        projection[10] = 1.0f / 20000.0f;
        projection[12] = -1.0f - 1.0f / w;
        projection[13] = 1.0f + 1.0f / h;
        projection[15] = 1.0f;
        // These go only to the device. m_transforms keeps the caller's matrices, which lets
        // setRenderMode3D put them back.
        setDeviceTransform(D3DTS_VIEW, core::getIdentityMatrix());
        setDeviceTransform(D3DTS_PROJECTION, projection);
        m_transformsChanged = false;
    }
    CMaterialRenderer* renderer = getMaterialRenderer(m_currentMaterial.materialType);
    if (m_resetAll || m_currentMaterial.differs(m_previousMaterial)) {
        if (renderer) {
            renderer->beginMaterial(m_currentMaterial, m_previousMaterial, m_resetAll, this);
        }
        m_previousMaterial.assign(m_currentMaterial);
        m_resetAll = false;
    }
    return renderer ? renderer->prepareDraw(this, uint32_t(std::max(m_vertexKind, 0))) : true;
}

// Sends only the states in which the two materials differ, or all of them when resetAll is set.
// The previous material must therefore describe what the device holds, or a skipped state keeps an
// outdated value.
void CD3DDriverBase::applyBasicStates(const CMaterial& material, const CMaterial& previous, bool resetAll) {
    if (!m_device) {
        return;
    }
    const CMaterial& m = material;
    const CMaterial& p = previous;
    const bool r = resetAll;
    // The device takes these five values as one structure, so a change in any one sends them all.
    if (r || m.ambientColor.color != p.ambientColor.color || m.diffuseColor.color != p.diffuseColor.color ||
        m.specularColor.color != p.specularColor.color || m.emissiveColor.color != p.emissiveColor.color ||
        m.shininess != p.shininess) {
        SMaterial deviceMaterial;
        deviceMaterial.diffuse = toColorValue(m.diffuseColor);
        deviceMaterial.ambient = toColorValue(m.ambientColor);
        deviceMaterial.specular = toColorValue(m.specularColor);
        deviceMaterial.emissive = toColorValue(m.emissiveColor);
        deviceMaterial.power = m.shininess;
        m_device->setMaterial(deviceMaterial);
    }
    // Chooses which material colours come from the vertex colour instead. Mode 5 takes both
    // diffuse and ambient from it, mode 3 only emissive, and mode 0 turns vertex colours off so
    // that all four come from the material.
    if (r || m.colorMaterial != p.colorMaterial) {
        const uint8_t mode = m.colorMaterial;
        setRenderState(D3DRS_COLORVERTEX, mode != 0 ? 1u : 0u);
        setRenderState(D3DRS_DIFFUSEMATERIALSOURCE, mode == 1 || mode == 5 ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
        setRenderState(D3DRS_AMBIENTMATERIALSOURCE, mode == 2 || mode == 5 ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
        setRenderState(D3DRS_EMISSIVEMATERIALSOURCE, mode == 3 ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
        setRenderState(D3DRS_SPECULARMATERIALSOURCE, mode == 4 ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
    }
    // Wireframe wins when both flags are set.
    if (r || m.wireframe != p.wireframe || m.pointCloud != p.pointCloud) {
        setRenderState(D3DRS_FILLMODE, m.wireframe    ? D3DFILL_WIREFRAME
                                       : m.pointCloud ? D3DFILL_POINT
                                                      : D3DFILL_SOLID);
    }
    if (r || m.gouraudShading != p.gouraudShading) {
        setRenderState(D3DRS_SHADEMODE, m.gouraudShading ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    }
    if (r || m.lighting != p.lighting) {
        setRenderState(D3DRS_LIGHTING, m.lighting ? 1u : 0u);
    }
    if (r || m.depthTest != p.depthTest) {
        static const uint32_t functions[] = {D3DCMP_LESSEQUAL, D3DCMP_EQUAL,        D3DCMP_LESS,
                                             D3DCMP_NOTEQUAL,  D3DCMP_GREATEREQUAL, D3DCMP_GREATER,
                                             D3DCMP_ALWAYS};
        if (m.depthTest == DEPTH_TEST_OFF) {
            setRenderState(D3DRS_ZENABLE, 0);
        } else if (m.depthTest <= DEPTH_TEST_ALWAYS) {
            setRenderState(D3DRS_ZENABLE, 1);
            // The table follows the order of the depth test values after DEPTH_TEST_OFF, so value
            // 1 selects LESSEQUAL. Reordering either side breaks the match. Values past
            // DEPTH_TEST_ALWAYS leave the device unchanged.
            setRenderState(D3DRS_ZFUNC, functions[m.depthTest - 1]);
        }
    }
    // Compared with what the device holds: the transparent types draw without depth writes, so
    // the material applied before may say otherwise.
    if (r || m.depthWrite != m_deviceDepthWrite) {
        setRenderState(D3DRS_ZWRITEENABLE, m.depthWrite ? 1u : 0u);
        // Any other code that sets D3DRS_ZWRITEENABLE must update this field too, or the
        // comparison above will skip a change that is needed.
        m_deviceDepthWrite = m.depthWrite;
    }
    // The device mode names the winding to drop, so clockwise faces are the front here. With both
    // flags set, only front faces are culled.
    if (r || m.frontFaceCulling != p.frontFaceCulling || m.backFaceCulling != p.backFaceCulling) {
        setRenderState(D3DRS_CULLMODE, m.frontFaceCulling  ? D3DCULL_CW
                                       : m.backFaceCulling ? D3DCULL_CCW
                                                           : D3DCULL_NONE);
    }
    if (r || m.fog != p.fog) {
        setRenderState(D3DRS_FOGENABLE, m.fog ? 1u : 0u);
    }
    if (r || m.normalizeNormals != p.normalizeNormals) {
        setRenderState(D3DRS_NORMALIZENORMALS, m.normalizeNormals ? 1u : 0u);
    }
    if (hasFeature(FEATURE_COLOR_MASK) && (r || m.colorWriteMask != p.colorWriteMask)) {
        // The material's bits (1 red, 2 green, 4 blue, 8 alpha), as every driver reads them,
        // in the device's own order.
        const uint8_t mask = m.colorWriteMask;
        setRenderState(D3DRS_COLORWRITEENABLE,
                       ((mask & COLOR_WRITE_RED) ? uint32_t(D3DCOLORWRITEENABLE_RED) : 0u) |
                           ((mask & COLOR_WRITE_GREEN) ? uint32_t(D3DCOLORWRITEENABLE_GREEN) : 0u) |
                           ((mask & COLOR_WRITE_BLUE) ? uint32_t(D3DCOLORWRITEENABLE_BLUE) : 0u) |
                           ((mask & COLOR_WRITE_ALPHA) ? uint32_t(D3DCOLORWRITEENABLE_ALPHA) : 0u));
    }
    // Called on every pass with the reset flag, so an override has to do its own comparison of the
    // two materials.
    applyAntiAliasStates(m, p, r);
    if (r || m.thickness != p.thickness) {
        // Render states carry 32-bit integers and Direct3D expects the float's bit pattern in
        // them: 1.0f must arrive as 0x3F800000, not as 1.
        setRenderState(D3DRS_POINTSIZE, floatBits(m.thickness));
    }
    const uint32_t layers = std::min<uint32_t>(m.layerCount, CMaterial::MAX_LAYERS);
    for (uint32_t i = 0; i < layers; ++i) {
        const CTextureLayer& layer = m.layers[i];
        const CTextureLayer& before = p.layers[i];
        if (r || layer.lodBias != before.lodBias) {
            // The bias counts in eighths of a mipmap level: 8 shifts by one whole level and 4 by
            // half a level.
            setSamplingState(i, D3DSAMP_MIPMAPLODBIAS, floatBits(float(layer.lodBias) * 0.125f));
        }
        if (r || layer.wrapMode != before.wrapMode) {
            const uint32_t address = toAddressMode(layer.wrapMode);
            setSamplingState(i, D3DSAMP_ADDRESSU, address);
            setSamplingState(i, D3DSAMP_ADDRESSV, address);
        }
        // The three settings together decide the filters, so a change in one works out all of them
        // again.
        if (r || layer.bilinear != before.bilinear || layer.trilinear != before.trilinear ||
            layer.anisotropy != before.anisotropy) {
            if (!layer.bilinear && !layer.trilinear && layer.anisotropy == 0) {
                setSamplingState(i, D3DSAMP_MINFILTER, D3DTEXF_POINT);
                setSamplingState(i, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
                setSamplingState(i, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            } else {
                const uint32_t filterCaps = m_caps.textureFilterCaps;
                const bool anisotropic = layer.anisotropy != 0;
                // Anisotropic filtering that the device lacks falls back to linear. Magnification
                // and minification are tested apart because a device may offer only one of them.
                const uint32_t magnification = anisotropic && (filterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC)
                                                   ? D3DTEXF_ANISOTROPIC
                                                   : D3DTEXF_LINEAR;
                const uint32_t minification = anisotropic && (filterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC)
                                                  ? D3DTEXF_ANISOTROPIC
                                                  : D3DTEXF_LINEAR;
                if (magnification == D3DTEXF_ANISOTROPIC || minification == D3DTEXF_ANISOTROPIC) {
                    // The request is capped at the device's limit: 16 on a device that allows 8
                    // becomes 8. The state is left alone when neither filter uses it.
                    setSamplingState(i, D3DSAMP_MAXANISOTROPY,
                                     std::min<uint32_t>(layer.anisotropy, m_caps.maxAnisotropy));
                }
                setSamplingState(i, D3DSAMP_MAGFILTER, magnification);
                setSamplingState(i, D3DSAMP_MINFILTER, minification);
                // Without trilinear filtering the nearest mipmap level is taken; with it, two
                // levels are blended.
                setSamplingState(i, D3DSAMP_MIPFILTER, layer.trilinear ? D3DTEXF_LINEAR : D3DTEXF_POINT);
            }
        }
    }
}

// Does nothing by default, so that a driver without such states need not override it.
void CD3DDriverBase::applyAntiAliasStates(const CMaterial&, const CMaterial&, bool) {}

// Sets the fog's parameters only. Whether fog is drawn depends on the material's fog flag, which
// applyBasicStates sends. The base class receives the values first, even when there is no device.
void CD3DDriverBase::setFog(CColor color, bool linear, float start, float end, float density, bool pixelFog,
                            bool rangeFog) {
    CBaseDriver::setFog(color, linear, start, end, density, pixelFog, rangeFog);
    if (!m_device) {
        return;
    }
    setRenderState(D3DRS_FOGCOLOR, color.color);
    setRenderState(pixelFog ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE, linear ? D3DFOG_LINEAR : D3DFOG_EXP);
    // Linear fog is defined by its start and end distances and exponential fog by its density, so
    // only the values of the chosen formula are sent.
    if (linear) {
        setRenderState(D3DRS_FOGSTART, floatBits(start));
        setRenderState(D3DRS_FOGEND, floatBits(end));
    } else {
        setRenderState(D3DRS_FOGDENSITY, floatBits(density));
    }
    // Direct3D applies range-based fog only when fog is computed per vertex.
    if (!pixelFog) {
        setRenderState(D3DRS_RANGEFOGENABLE, rangeFog ? 1u : 0u);
    }
}

// Returns the device index that enableLight expects, or -1 without a device or when the device
// refuses the light. After removeAllLights the first light gets index 0 again.
int32_t CD3DDriverBase::addLight(const CLight& light) {
    CBaseDriver::addLight(light);
    if (!m_device) {
        return -1;
    }
    SLight deviceLight;
    // Any type other than spot or directional becomes a point light.
    deviceLight.type = light.type == LIGHT_SPOT          ? D3DLIGHT_SPOT
                       : light.type == LIGHT_DIRECTIONAL ? D3DLIGHT_DIRECTIONAL
                                                         : D3DLIGHT_POINT;
    deviceLight.diffuse = toColorValue(light.diffuseColor);
    deviceLight.specular = toColorValue(light.specularColor);
    deviceLight.ambient = toColorValue(light.ambientColor);
    deviceLight.position = {light.position.x, light.position.y, light.position.z};
    deviceLight.direction = {light.direction.x, light.direction.y, light.direction.z};
    // Direct3D puts an upper bound on a light's range, so a larger radius is cut to the limit.
    deviceLight.range = std::min(light.radius, m_lightRangeLimit);
    deviceLight.falloff = light.falloff;
    deviceLight.attenuation0 = light.attenuation.x;
    deviceLight.attenuation1 = light.attenuation.y;
    deviceLight.attenuation2 = light.attenuation.z;
    // The cones are half angles in degrees, while the device wants the full angle in radians: an
    // inner cone of 20 becomes 40 degrees, about 0.698.
    deviceLight.theta = 2.0f * light.innerCone * core::DEGTORAD;
    deviceLight.phi = 2.0f * light.outerCone * core::DEGTORAD;
    ++m_lastLightIndex;
    if (failed(m_device->setLight(uint32_t(m_lastLightIndex), deviceLight))) {
        return -1;
    }
    m_device->lightEnable(uint32_t(m_lastLightIndex), true);
    return m_lastLightIndex;
}

// Switches off each index handed out so far. The loop must run before the reset to -1, which would
// leave it nothing to do.
void CD3DDriverBase::removeAllLights() {
    if (m_device) {
        for (int32_t i = 0; i <= m_lastLightIndex; ++i) {
            m_device->lightEnable(uint32_t(i), false);
        }
    }
    m_lastLightIndex = -1;
    CBaseDriver::removeAllLights();
}

void CD3DDriverBase::enableLight(int32_t index, bool on) {
    if (m_device && index >= 0 && index <= m_lastLightIndex) {
        m_device->lightEnable(uint32_t(index), on);
    }
}

uint32_t CD3DDriverBase::getMaxLightCount() const {
    return m_caps.maxActiveLights;
}

// Without a device the colour is not stored either. The render state takes a packed 32-bit colour,
// hence the conversion.
void CD3DDriverBase::setAmbientColor(const CColorF& color) {
    if (!m_device) {
        return;
    }
    m_ambientColor = color;
    setRenderState(D3DRS_AMBIENT, color.toArgb().color);
}

// Moves the plane by the current world matrix, because the fixed-function pipeline expects clip
// planes in world space. The result is fixed at this moment: a later world transform does not move
// the plane. When disabling, the plane argument is ignored.
bool CD3DDriverBase::setClipPlane(uint32_t index, const SPlane& plane, bool enable) {
    if (!m_device || index >= m_clipPlanes) {
        return false;
    }
    if (enable) {
        const core::CMatrix44& world = m_transforms[TRANSFORM_WORLD];
        // Finds a point on the plane, given a normal of unit length. Normal (0, 1, 0) with
        // distance -5 gives (0, 5, 0), and a world matrix that lifts by 3 moves it to (0, 8, 0).
        core::CVector3d point = plane.normal * -plane.distance;
        world.applyToPoint(point);
        // Normals go through the transpose of the inverse (all zeros when there is none).
        const core::CMatrix44 normalMatrix(5, world);
        core::CVector3d normal = plane.normal;
        normalMatrix.applyToPoint(normal);
        // Derived again from the moved point and normal, so the plane passes through that point
        // even if scaling changed the normal's length. In the example above the distance becomes
        // -8.
        const float distance = -(normal.x * point.x + normal.y * point.y + normal.z * point.z);
        const float devicePlane[4] = {normal.x, normal.y, normal.z, distance};
        m_device->setClipPlane(index, devicePlane);
    }
    enableClipPlane(index, enable);
    return true;
}

void CD3DDriverBase::enableClipPlane(uint32_t index, bool on) {
    if (!m_device || index >= m_clipPlanes) {
        return;
    }
    // One state holds a bit for each plane, so the current mask is read and only this plane's bit
    // changes. With planes 0 and 2 on the mask is 5; switching plane 1 on gives 7.
    uint32_t enabled = 0;
    m_device->getRenderState(D3DRS_CLIPPLANEENABLE, &enabled);
    enabled = on ? enabled | (1u << index) : enabled & ~(1u << index);
    setRenderState(D3DRS_CLIPPLANEENABLE, enabled);
}

} // namespace video
} // namespace tov
