#pragma once

#include "engine/core/MathTypes.h"
#include "engine/scene/RenderList.h"
#include "engine/video/Vertex.h"

#include <cstdint>

namespace tov {

namespace video {
class CMaterial;
class IDriver;
class IDeviceTexture;
struct SQuadRecord;
} // namespace video

namespace scene {

class CBaseNode;
class SAtlasTexture;

// What the sprite, nine-grid and text nodes share in drawing.

// The image nodes' material: "sprite_color_modulate", one texture layer with the given clamp
// mode and bilinear filtering, flat shading, no lighting, no depth test and no depth writes.
void setUpImageMaterial(video::CMaterial& material, uint8_t wrapMode);

// The driver texture of frame's texture object, not referenced for the caller; null when frame,
// its texture object or the driver texture is missing.
video::IDeviceTexture* getFrameDriverTexture(const SAtlasTexture* frame);

// Holds frame (may be null) in slot in place of the old one, adding a reference before the old
// one goes, and gives material's layer 0 the frame's driver texture. False when slot now holds
// no frame (the material is left as it was).
bool holdFrame(SAtlasTexture*& slot, SAtlasTexture* frame, video::CMaterial& material);

// The start of a node's own draw with frame: material's layer 0 takes the frame's driver texture
// anew (a new video driver gives the frame's texture object a new one), then the driver's quad
// batcher is flushed, so that the quads of other nodes go first. False, with nothing done to the
// driver, without a driver (not owned) or a driver texture.
bool beginFrameDraw(video::IDriver* driver, const SAtlasTexture* frame, video::CMaterial& material);

// Sets vertex's position to the local point (x, y) under the 2D part of transform.
inline void placeVertex(const core::CMatrix44& transform, float x, float y, video::S2DVertex& vertex) {
    vertex.x = transform[0] * x + transform[4] * y + transform[12];
    vertex.y = transform[1] * x + transform[5] * y + transform[13];
}

// Gives every vertex of count quads the colour.
void setQuadColors(video::SQuadRecord* quads, uint32_t count, video::CColor color);

// The collection of a node that draws content of its own: nothing when it is invisible; a dirty
// absolute transform and colour are refreshed first; one entry {node, texture, depth} when draws
// holds and the absolute colour's alpha is not 0; then every child in order (a ChildrenClipped
// flag groups nothing here).
void collectLeafEntries(CBaseNode* node, CRenderList& list, bool draws, const video::IDeviceTexture* texture);

} // namespace scene
} // namespace tov
