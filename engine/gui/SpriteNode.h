#pragma once

#include "engine/scene/BaseNode.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatcher.h"

#include <cstdint>

namespace tov {
namespace scene {

class SAtlasTexture;

// The per-axis placement of a sprite's frame ("ImageStretchX", "ImageStretchY"); values other
// than 1, 2 and 3 place as natural.
enum EImageStretch : int32_t {
    // At the frame's pixel size, placed by the image pivot and the leading margin.
    IMAGE_STRETCH_NATURAL = 0,
    // From the leading edge to Bounds minus the trailing margin; tiled instead with wrap mode 0
    // on a frame that spans the whole texture on the axis.
    IMAGE_STRETCH_STRETCH = 1,
    // Natural, and Bounds on the axis takes the untrimmed image size.
    IMAGE_STRETCH_AUTO_SIZE = 2,
    // Natural, then cut to the node's box, texture coordinates cut in proportion.
    IMAGE_STRETCH_CLIP = 3,
};

// Draws one atlas frame as one textured quad ("SpriteNode", type id 3): per axis at the frame's
// size, stretched or tiled to Bounds, clipped to them, or (the default) giving the node the
// image's size. The frame can be shifted by a pivot inside the image, mirrored, coloured by the
// absolute colour (modulated or added) and blended additively. Hit where the image's pixel is
// not transparent.
class CSpriteNode : public CBaseNode {
    TOV_NODE_TYPE(CSpriteNode, CBaseNode, 3)

    // As the base node's constructor; no frame, both axes auto-sizing, clamped, modulated.
    CSpriteNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The base node's list, then "ImageStretchX", "ImageStretchY", "ImagePivotPoint", "WrapType",
    // "FlipX", "FlipY", "BlendType", "AdditiveBlending", "AtlasTexture".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CBaseNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "SpriteNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // One entry keyed by the frame's driver texture when the sprite has a frame with a driver
    // texture and its absolute alpha is not 0; then the children's entries, in order.
    void collectRenderEntries(CRenderList& list) override;
    // Flushes the batcher (quads of other nodes go first), sets the material and draws the quad
    // as a fan of two triangles. Nothing without a driver (not owned).
    void render(video::IDriver* driver) override;
    // Whether point (in the coordinates of the absolute transforms) lies on the quad over a
    // texel whose alpha is above 20; true over any texel when the texture keeps no source image.
    // False when invisible, not hittable, tinted with an alpha of 20 or less, without a drawable
    // frame, or when the absolute transform has no inverse.
    bool hitTest(const core::CVector3d& point) override;
    // The base node's, then the quad follows the new transform.
    void updateWorldTransform() override;
    // The base node's, then the quad's colour.
    void updateWorldColor() override;
    // The base node's copy; from a sprite also its settings and its frame.
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // The base node's keys, then the sprite's that differ from their defaults.
    void serialize(CProperties* properties) const override;
    // The base node's keys, then each sprite key present, "AtlasTexture" last.
    void deserialize(CProperties* properties) override;

    // Holds frame (may be null) with a reference of its own in place of the old frame. With a
    // frame the material takes its texture and the quad is rebuilt (an auto-sizing axis takes the
    // image's size at once); a null frame keeps the quad and Bounds and draws nothing.
    void setAtlasTexture(SAtlasTexture* frame);
    // The frame, not referenced for the caller; null when none.
    SAtlasTexture* getAtlasTexture() const { return m_frame; }
    // Store the low four bits of an EImageStretch and rebuild the quad.
    void setImageStretchX(int32_t mode);
    void setImageStretchY(int32_t mode);
    int32_t getImageStretchX() const { return static_cast<int32_t>((m_stretchModes >> 12) & 0xFu); }
    int32_t getImageStretchY() const { return static_cast<int32_t>((m_stretchModes >> 8) & 0xFu); }
    // The image pixel placed at the node's origin; the quad follows at the next transform refresh.
    void setImagePivotPoint(const core::CVector2d& pivot);
    const core::CVector2d& getImagePivotPoint() const { return m_imagePivot; }
    // The texture clamp mode (ETextureWrap, 0 to 4); a larger value, taken unsigned, is ignored.
    void setWrapType(int32_t mode);
    int32_t getWrapType() const { return m_material.layers[0].wrapMode; }
    // 1 adds the vertex colour to the texel's ("sprite_color_add"); 0, and any value above 1
    // taken unsigned (stored as 0), multiplies ("sprite_color_modulate").
    void setBlendType(int32_t type);
    int32_t getBlendType() const { return m_blendType; }
    // Blends onto the frame buffer with a destination factor of one.
    void setAdditiveBlending(bool additive) { m_material.additiveBlending = additive; }
    bool getAdditiveBlending() const { return m_material.additiveBlending; }
    // Mirror the texture coordinates; the quad takes them at its next rebuild.
    void setFlipX(bool flip) { m_flipX = flip; }
    bool getFlipX() const { return m_flipX; }
    void setFlipY(bool flip) { m_flipY = flip; }
    bool getFlipY() const { return m_flipY; }

    // Places the frame by the stretch modes, pivot, margins and flips and turns it into the quad
    // under the absolute transform, as last computed. Nothing without a frame with a driver
    // texture.
    void rebuildQuad();
    // The quad in absolute coordinates as last rebuilt, top-left vertex first.
    const video::SQuadRecord& getQuad() const { return m_quad; }
    // The material the quad draws with.
    const video::CMaterial& getMaterial() const { return m_material; }

protected:
    // Releases the frame.
    ~CSpriteNode() override;

private:
    // Bounds on one axis without marking the transform dirty: Bounds takes no part in the
    // transform, and the quad is rebuilt while the transform is refreshed.
    void storeBoundsComponent(uint32_t axis, float value);

    SAtlasTexture* m_frame = nullptr;
    video::CMaterial m_material;
    int32_t m_blendType = 0;
    video::SQuadRecord m_quad;
    // The quad's rectangle in the node's local space (x0, y0, x1, y1), as last rebuilt.
    core::CRect<float> m_localRect;
    core::CVector2d m_imagePivot;
    // "ImageStretchX" in bits 12-15, "ImageStretchY" in bits 8-11.
    uint32_t m_stretchModes = (IMAGE_STRETCH_AUTO_SIZE << 12) | (IMAGE_STRETCH_AUTO_SIZE << 8);
    bool m_flipX = false;
    bool m_flipY = false;
};

} // namespace scene
} // namespace tov
