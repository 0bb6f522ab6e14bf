#pragma once

#include "engine/scene/BaseNode.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatcher.h"

#include <cstdint>

namespace tov {
namespace scene {

class SAtlasTexture;

// Draws one atlas frame as a resizable panel ("NineGridSpriteNode", type id 4): the frame is cut
// into a 3 x 3 grid whose corners keep their pixel size, whose edges stretch along one axis and
// whose centre stretches along both to fill Bounds. Hit anywhere inside Bounds.
class CNineGridSpriteNode : public CBaseNode {
    TOV_NODE_TYPE(CNineGridSpriteNode, CBaseNode, 4)

    // As the base node's constructor; no frame, both deltas (10, 10).
    CNineGridSpriteNode(const content::CCreationParams& params, CBaseNode* parent,
                        CSceneManager* sceneManager);

    // The base node's list, then "AtlasTexture", "TopLeftDelta", "BottomRightDelta", "Reset".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CBaseNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "NineGridSpriteNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // One entry keyed by the frame's driver texture when a frame with a texture object is set and
    // the absolute alpha is not 0; then the children's entries, in order.
    void collectRenderEntries(CRenderList& list) override;
    // Rebuilds a dirty grid, then adds the nine cells, row by row, to the driver's quad batcher.
    // Nothing without a driver (not owned) or without the frame's driver texture.
    void render(video::IDriver* driver) override;
    // Whether the node is visible, hittable, tinted with an alpha above 20 and point lies inside
    // Bounds (containsPoint); the frame's pixels are not consulted.
    bool hitTest(const core::CVector3d& point) override;
    // The base node's, then the grid is rebuilt at the next render.
    void updateWorldTransform() override;
    // The base node's, then the cells' colour.
    void updateWorldColor() override;
    // The base node's copy; from a nine-grid node also its deltas and frame.
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // The base node's keys, then "AtlasTexture" when a frame is set and each delta that differs
    // from (10, 10) by more than 1e-6 in a component.
    void serialize(CProperties* properties) const override;
    // The base node's keys, then "TopLeftDelta", "BottomRightDelta" and "AtlasTexture" when present.
    void deserialize(CProperties* properties) override;

    // Holds frame (may be null) with a reference of its own in place of the old one; with a frame
    // the material takes its texture and the grid is rebuilt at the next render.
    void setAtlasTexture(SAtlasTexture* frame);
    // The frame, not referenced for the caller; null when none.
    SAtlasTexture* getAtlasTexture() const { return m_frame; }
    // The left column's width and the top row's height, in pixels of the untrimmed frame.
    void setTopLeftDelta(const core::CVector2d& delta);
    const core::CVector2d& getTopLeftDelta() const { return m_topLeftDelta; }
    // The right column's width and the bottom row's height.
    void setBottomRightDelta(const core::CVector2d& delta);
    const core::CVector2d& getBottomRightDelta() const { return m_bottomRightDelta; }
    // The "Reset" entry: always false; setting it does nothing.
    bool getReset() const { return false; }
    void setReset(bool) {}

    // Computes the nine cells under the absolute transform, as last computed; nothing without a
    // frame with a driver texture.
    void rebuildGrid();
    // The cells in absolute coordinates, row by row from the top-left one, as last rebuilt.
    const video::SQuadRecord* getCells() const { return m_cells; }
    // Whether the grid waits to be rebuilt.
    bool isGeometryDirty() const { return m_geometryDirty; }

protected:
    // Releases the frame.
    ~CNineGridSpriteNode() override;

private:
    static constexpr uint32_t CELL_COUNT = 9;

    SAtlasTexture* m_frame = nullptr;
    video::CMaterial m_material;
    video::SQuadRecord m_cells[CELL_COUNT];
    core::CVector2d m_topLeftDelta;
    core::CVector2d m_bottomRightDelta;
    bool m_geometryDirty = true;
};

} // namespace scene
} // namespace tov
