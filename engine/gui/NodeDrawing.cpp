/*
 * Shares the drawing steps of nodes that show an atlas frame. getFrameDriverTexture follows the
 * frame to its texture object and on to the driver texture, and holdFrame and beginFrameDraw put
 * the result in the material's layer 0. collectLeafEntries issues no draw: it refreshes dirty
 * state and lists the node, then its children.
 */
#include "engine/gui/NodeDrawing.h"

#include "engine/core/ReferenceCounted.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Driver.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/TextureContent.h"

namespace tov {
namespace scene {

void setUpImageMaterial(video::CMaterial& material, uint8_t wrapMode) {
    material.materialType = video::MATERIAL_SPRITE_COLOR_MODULATE;
    material.layerCount = 1;
    material.setFlag(video::MATERIAL_FLAG_GOURAUD_SHADING, false);
    material.setFlag(video::MATERIAL_FLAG_LIGHTING, false);
    material.setFlag(video::MATERIAL_FLAG_DEPTH_TEST, false);
    material.setFlag(video::MATERIAL_FLAG_DEPTH_WRITE, false);
    material.layers[0].wrapMode = wrapMode;
}

video::IDeviceTexture* getFrameDriverTexture(const SAtlasTexture* frame) {
    if (frame == nullptr || frame->getTexture() == nullptr) {
        return nullptr;
    }
    return frame->getTexture()->getTexture();
}

bool holdFrame(SAtlasTexture*& slot, SAtlasTexture* frame, video::CMaterial& material) {
    assignReference(slot, frame);
    if (slot == nullptr) {
        return false;
    }
    // The texture may still be null here: true means that a frame is held, not that it can be
    // drawn.
    material.layers[0].texture = getFrameDriverTexture(slot);
    return true;
}

bool beginFrameDraw(video::IDriver* driver, const SAtlasTexture* frame, video::CMaterial& material) {
    if (driver == nullptr) {
        return false;
    }
    material.layers[0].texture = getFrameDriverTexture(frame);
    if (material.layers[0].texture == nullptr) {
        return false;
    }
    if (video::IQuadBatcher* batcher = driver->getQuadBatcher()) {
        batcher->flush();
    }
    return true;
}

void setQuadColors(video::SQuadRecord* quads, uint32_t count, video::CColor color) {
    for (uint32_t q = 0; q < count; ++q) {
        for (video::S2DVertex& vertex : quads[q].vertices) {
            vertex.color = color;
        }
    }
}

void collectLeafEntries(CBaseNode* node, CRenderList& list, bool draws,
                        const video::IDeviceTexture* texture) {
    if (!node->isVisible()) {
        return;
    }
    // Both refreshes come before the entry is made, since its alpha test and depth read the
    // absolute values.
    if (node->isTransformDirty()) {
        node->updateWorldTransform();
    }
    if (node->isColorDirty()) {
        node->updateWorldColor();
    }
    if (draws && node->getAbsoluteColor().getAlpha() != 0) {
        CRenderEntry entry;
        entry.node = node;
        entry.texture = texture;
        // Element 14 is the z translation, next to the x and y that placeVertex takes from 12 and
        // 13.
        entry.depth = node->getAbsoluteTransform()[14];
        list.push_back(entry);
    }
    // Children are visited even when alpha 0 kept the node itself out; an invisible node has
    // returned above and hides its whole subtree.
    for (uint32_t i = 0; i < node->getChildCount(); ++i) {
        node->getChild(i)->collectRenderEntries(list);
    }
}

} // namespace scene
} // namespace tov
