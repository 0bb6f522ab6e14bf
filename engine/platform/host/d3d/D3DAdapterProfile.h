#pragma once

#include "engine/platform/host/d3d/D3DTypes.h"

#include <cstdint>
#include <vector>

namespace tov {
namespace host {
namespace d3d {

// What the stand-in's one adapter offers: its identifier, desktop mode, capabilities and the
// formats it accepts. Tests change fields to reach each fallback of the drivers.
struct SAdapterProfile {
    SAdapterIdentifier identifier;
    // The identifier query fails (D3DERR_INVALIDCALL).
    bool identifierFails = false;
    SDisplayMode displayMode;
    // The display-mode queries fail (D3DERR_INVALIDCALL).
    bool displayModeFails = false;
    SCaps caps;
    // Back-buffer formats, windowed and fullscreen.
    std::vector<uint32_t> backBufferFormats;
    // Formats of textures and plain surfaces.
    std::vector<uint32_t> textureFormats;
    // Formats a render-target texture may take.
    std::vector<uint32_t> renderTargetFormats;
    // Depth-stencil formats.
    std::vector<uint32_t> depthFormats;
    // Depth-stencil formats that fail the match test against every back-buffer format.
    std::vector<uint32_t> unmatchedDepthFormats;
    // Surface formats (four-character codes) the format check accepts beyond the lists above.
    std::vector<uint32_t> extraSurfaceFormats;
    // Highest multisample count accepted (0: none, 1: non-maskable only).
    uint32_t maxMultiSample = 0;
    // Quality levels reported for an accepted multisample kind.
    uint32_t multiSampleQualityLevels = 1;
    // D3DCREATE_*_VERTEXPROCESSING flags device creation refuses.
    uint32_t refusedBehaviorFlags = 0;
    // Bytes each surface row is padded to (at least 1).
    uint32_t pitchAlignment = 64;
    // Client size of a window when no presenter can tell it.
    uint32_t windowWidth = 800;
    uint32_t windowHeight = 600;
    // Raster threads of a new device (0: one per processor, at most 16).
    uint32_t rasterThreads = 0;
    // Lines the raster status moves on at each read, and the lines of the vertical blank after the
    // visible ones.
    uint32_t scanLineStep = 200;
    uint32_t verticalBlankLines = 40;
};

// A capable adapter of vendor 0x10DE on a 1920 x 1080 X8R8G8B8 desktop: non-power-of-two and
// non-square textures up to 8192, mip-maps, colour write mask, scissor, stencil operations, four
// texture stages, six clip planes, shader versions 3.0, no multisampling, every vertex processing
// kind, A8R8G8B8, X8R8G8B8 and R5G6B5 back buffers, the depth formats D16, D24X8, D24S8 and D32.
SAdapterProfile getDefaultAdapterProfile();

// True when list holds value.
bool containsFormat(const std::vector<uint32_t>& list, uint32_t value);

} // namespace d3d
} // namespace host
} // namespace tov
