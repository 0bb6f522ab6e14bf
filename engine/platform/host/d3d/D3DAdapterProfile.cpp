/*
 * Builds the description of the default adapter and offers the lookup for its format lists. The
 * profile is returned by value, so a caller can change its copy without affecting later ones.
 * Fields not assigned here keep their initialisers, such as no multisampling and a pitch alignment
 * of 64.
 */
#include "engine/platform/host/d3d/D3DAdapterProfile.h"

#include <algorithm>
#include <cstdio>

namespace tov {
namespace host {
namespace d3d {

SAdapterProfile getDefaultAdapterProfile() {
    SAdapterProfile profile;
    std::snprintf(profile.identifier.driver, sizeof profile.identifier.driver, "%s", "tovraster");
    std::snprintf(profile.identifier.description, sizeof profile.identifier.description, "%s",
                  "TOV software rasteriser");
    std::snprintf(profile.identifier.deviceName, sizeof profile.identifier.deviceName, "%s", "display0");
    // Each half packs two 16-bit numbers: the high part is 0x00010002 and the low part 0x00030004,
    // which together read as version 1.2.3.4.
    profile.identifier.driverVersionHighPart = (1u << 16) | 2u;
    profile.identifier.driverVersionLowPart = (3u << 16) | 4u;
    profile.identifier.vendorId = 0x10DE;
    profile.identifier.deviceId = 0x0001;

    profile.displayMode.width = 1920;
    profile.displayMode.height = 1080;
    profile.displayMode.refreshRate = 60;
    profile.displayMode.format = D3DFMT_X8R8G8B8;

    SCaps& caps = profile.caps;
    caps.caps = D3DCAPS_READ_SCANLINE;
    caps.devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.primitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_COLORWRITEENABLE;
    caps.rasterCaps = D3DPRASTERCAPS_SCISSORTEST;
    // Direct3D reports power-of-two and square-only limits as bits of this field, so leaving them
    // out is what allows textures of other shapes.
    caps.textureCaps = D3DPTEXTURECAPS_MIPMAP;
    caps.textureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                             D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR |
                             D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.stencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                       D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                       D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    caps.maxTextureWidth = 8192;
    caps.maxTextureHeight = 8192;
    // 1 means no anisotropy, in keeping with the filter bits above, which list only point and
    // linear.
    caps.maxAnisotropy = 1;
    caps.maxTextureBlendStages = 4;
    caps.maxSimultaneousTextures = 4;
    caps.maxActiveLights = 8;
    caps.maxUserClipPlanes = 6;
    caps.maxPrimitiveCount = 1u << 20;
    // The highest index itself, not a count: 16777215, the largest 24-bit value.
    caps.maxVertexIndex = (1u << 24) - 1;
    caps.maxPointSize = 64.0f;
    caps.numSimultaneousRTs = 1;
    caps.vertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.pixelShaderVersion = D3DPS_VERSION(3, 0);

    profile.backBufferFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    profile.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8B8G8R8, D3DFMT_R8G8B8,
                              D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
    // Narrower than the texture list: A8B8G8R8 and R8G8B8 can be sampled but not rendered to.
    profile.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
    profile.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
    return profile;
}

bool containsFormat(const std::vector<uint32_t>& list, uint32_t value) {
    // Linear search by exact value; an empty list holds nothing.
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace d3d
} // namespace host
} // namespace tov
