/*
 * Draws one atlas frame as a textured quad and answers hits on it down to the single texel. The
 * work centres on rebuildQuad, which places each axis by its stretch mode, margins and pivot,
 * writes an auto-sized axis back into the node's bounds, and fills m_localRect and the four
 * vertices. Changes of frame or stretch mode, transform updates and copying lead to it. After that
 * render only submits the stored vertices, while hitTest maps a point back through the same
 * rectangle and texture coordinates, so the two must be filled together.
 */
#include "engine/gui/SpriteNode.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/gui/NodeDrawing.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/Driver.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"

#include <cmath>

namespace tov {
namespace scene {

namespace {

// serialize leaves out a mode equal to this one, so it must stay the mode a new sprite starts
// with.
constexpr int32_t kDefaultStretch = IMAGE_STRETCH_AUTO_SIZE;
// Used both to set up the material in the constructor and to decide what serialize leaves out; the
// two have to agree.
constexpr int32_t kDefaultWrapType = video::TEXTURE_WRAP_CLAMP;
// Texels and tints this transparent or more are never hit.
constexpr uint32_t kHitAlphaThreshold = 20;
// Every sprite vertex lies at this depth.
constexpr float kQuadDepth = 1.0f;

// One axis of the quad: its edges in the node's local space and the texture range across them.
struct SAxisPlacement {
    float near;
    float far;
    float textureNear;
    float textureFar;
};

// Places one axis of a frame of size pixels with margins lead and trail. bounds is the node's
// size on the axis, which an auto-sizing axis sets. repeat says that the texture tiles.
SAxisPlacement placeAxis(int32_t mode, float size, float lead, float trail, float pivot, bool flip,
                         bool repeat, float textureMin, float textureMax, float& bounds) {
    const float offset = pivot - (flip ? trail : lead);
    SAxisPlacement axis = {-offset, size - offset, textureMin, textureMax};
    // A zero-sized frame divides nothing: no tiling and no cut.
    switch (mode) {
    case IMAGE_STRETCH_STRETCH:
        axis.far = bounds - trail;
        // Tiling needs the whole texture: repeating part of an atlas would run into the
        // neighbouring frames. A 50 pixel frame over bounds of 200 gets a far coordinate of 4 and
        // so repeats four times.
        if (repeat && textureMin == 0.0f && textureMax == 1.0f && size != 0.0f) {
            axis.textureFar = bounds / size;
        }
        break;
    case IMAGE_STRETCH_AUTO_SIZE:
        // Written through the reference; rebuildQuad compares it with the old size and stores it
        // in the node. 100 pixels with margins 10 and 5 give 115.
        bounds = size + lead + trail;
        break;
    case IMAGE_STRETCH_CLIP:
        // Cuts the texture range in step with the edges, so the image is cropped and not squeezed.
        // Size 100 with pivot 20 spans -20 to 80; with bounds of 50 the edges become 0 and 50 and
        // a texture range of 0 to 1 becomes 0.2 to 0.7.
        if (size != 0.0f) {
            const float range = textureMax - textureMin;
            if (axis.near < 0.0f) {
                axis.textureNear += range * (-axis.near / size);
                axis.near = 0.0f;
            }
            if (bounds < axis.far) {
                axis.textureFar += range * ((bounds - axis.far) / size);
                axis.far = bounds;
            }
        }
        break;
    default:
        break;
    }
    return axis;
}

// The fractional part of a tiled texture coordinate.
float untile(float t) {
    return t > 1.0f ? t - std::floor(t) : t;
}

bool buildSpriteNodeList(PropertyList& list) {
    appendPropertyList(list, CBaseNode::getStaticPropertyList());
    list.push_back(
        makePropertyDescriptor<CSpriteNode, &CSpriteNode::getImageStretchX, &CSpriteNode::setImageStretchX>(
            "ImageStretchX"));
    list.push_back(
        makePropertyDescriptor<CSpriteNode, &CSpriteNode::getImageStretchY, &CSpriteNode::setImageStretchY>(
            "ImageStretchY"));
    list.push_back(makePropertyDescriptor<CSpriteNode, &CSpriteNode::getImagePivotPoint,
                                          &CSpriteNode::setImagePivotPoint>("ImagePivotPoint"));
    list.push_back(makePropertyDescriptor<CSpriteNode, &CSpriteNode::getWrapType, &CSpriteNode::setWrapType>(
        "WrapType"));
    list.push_back(
        makePropertyDescriptor<CSpriteNode, &CSpriteNode::getFlipX, &CSpriteNode::setFlipX>("FlipX"));
    list.push_back(
        makePropertyDescriptor<CSpriteNode, &CSpriteNode::getFlipY, &CSpriteNode::setFlipY>("FlipY"));
    list.push_back(
        makePropertyDescriptor<CSpriteNode, &CSpriteNode::getBlendType, &CSpriteNode::setBlendType>(
            "BlendType"));
    list.push_back(makePropertyDescriptor<CSpriteNode, &CSpriteNode::getAdditiveBlending,
                                          &CSpriteNode::setAdditiveBlending>("AdditiveBlending"));
    list.push_back(
        makePropertyDescriptor<CSpriteNode, &CSpriteNode::getAtlasTexture, &CSpriteNode::setAtlasTexture>(
            "AtlasTexture"));
    return true;
}

} // namespace

CSpriteNode::CSpriteNode(const content::CCreationParams& params, CBaseNode* parent,
                         CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager) {
    setUpImageMaterial(m_material, kDefaultWrapType);
    // The quad points at this sprite's own material, which is why copyFrom takes over single
    // settings and never the quad itself.
    m_quad.material = &m_material;
    for (video::S2DVertex& vertex : m_quad.vertices) {
        vertex.depth = kQuadDepth;
        vertex.color = getAbsoluteColor();
    }
}

CSpriteNode::~CSpriteNode() {
    releaseAndClear(m_frame);
}

const PropertyList& CSpriteNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CSpriteNode::getStaticPropertyList() {
    static PropertyList s_list;
    static const bool s_built = buildSpriteNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CSpriteNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CSpriteNode::getClassName() const {
    static const core::CStringW s_name(u"SpriteNode");
    return s_name;
}

const core::CStringW& CSpriteNode::getTypeName() const {
    return getClassName();
}

void CSpriteNode::setAtlasTexture(SAtlasTexture* frame) {
    if (holdFrame(m_frame, frame, m_material)) {
        rebuildQuad();
    }
}

void CSpriteNode::setImageStretchX(int32_t mode) {
    // Both modes share one word: bits 12 to 15 hold X, bits 8 to 11 hold Y. Only the low four bits
    // of mode are kept, and the other axis is left alone.
    m_stretchModes = (m_stretchModes & ~0xF000u) | ((static_cast<uint32_t>(mode) & 0xFu) << 12);
    rebuildQuad();
}

void CSpriteNode::setImageStretchY(int32_t mode) {
    m_stretchModes = (m_stretchModes & ~0x0F00u) | ((static_cast<uint32_t>(mode) & 0xFu) << 8);
    rebuildQuad();
}

void CSpriteNode::setImagePivotPoint(const core::CVector2d& pivot) {
    m_imagePivot = pivot;
    // No rebuild here: the new pivot reaches the vertices when updateWorldTransform next runs.
    m_transformDirty = true;
}

void CSpriteNode::setWrapType(int32_t mode) {
    // The cast turns negative values into very large ones, so one comparison rejects both ends; a
    // rejected mode leaves the current one in place.
    if (static_cast<uint32_t>(mode) <= video::TEXTURE_WRAP_MIRROR) {
        m_material.layers[0].wrapMode = static_cast<uint8_t>(mode);
    }
}

void CSpriteNode::setBlendType(int32_t type) {
    // Anything but 0 and 1, negative values included, falls back to 0, the modulating material.
    m_blendType = static_cast<uint32_t>(type) > 1 ? 0 : type;
    m_material.materialType =
        m_blendType == 1 ? video::MATERIAL_SPRITE_COLOR_ADD : video::MATERIAL_SPRITE_COLOR_MODULATE;
}

// Axis 0 is x and any other value is y. The dirty flag is put back as it was, so that a size found
// during a rebuild does not itself ask for another transform update.
void CSpriteNode::storeBoundsComponent(uint32_t axis, float value) {
    core::CVector3d bounds = getBoundsRef();
    (axis == 0 ? bounds.x : bounds.y) = value;
    const bool dirty = m_transformDirty;
    setBounds(bounds);
    m_transformDirty = dirty;
}

void CSpriteNode::rebuildQuad() {
    const video::IDeviceTexture* texture = getFrameDriverTexture(m_frame);
    // Without a driver texture there is no pixel size to work from; the previous quad, rectangle
    // and bounds stay as they are.
    if (texture == nullptr) {
        return;
    }
    const core::CSize size = texture->getSize();
    const core::CRect<float>& range = m_frame->getFrame();
    const core::CVector2d& lead = m_frame->getBefore();
    const core::CVector2d& trail = m_frame->getAfter();
    // The frame is stored as fractions of the texture: 0.25 to 0.5 of a 512 pixel texture is 128
    // pixels.
    const float width = (range.x2 - range.x1) * static_cast<float>(size.width);
    const float height = (range.y2 - range.y1) * static_cast<float>(size.height);
    const bool repeat = m_material.layers[0].wrapMode == video::TEXTURE_WRAP_REPEAT;

    const core::CVector3d& bounds = getBoundsRef();
    // Working copies, so that placeAxis can change them and the node's bounds are written only
    // when a size really differs.
    float boundsX = bounds.x;
    float boundsY = bounds.y;
    const SAxisPlacement x = placeAxis(getImageStretchX(), width, lead.x, trail.x, m_imagePivot.x, m_flipX,
                                       repeat, range.x1, range.x2, boundsX);
    const SAxisPlacement y = placeAxis(getImageStretchY(), height, lead.y, trail.y, m_imagePivot.y, m_flipY,
                                       repeat, range.y1, range.y2, boundsY);
    if (boundsX != bounds.x) {
        storeBoundsComponent(0, boundsX);
    }
    if (boundsY != bounds.y) {
        storeBoundsComponent(1, boundsY);
    }
    // Kept in local space, before the transform, because hitTest brings its point into that space.
    m_localRect = core::CRect<float>(x.near, y.near, x.far, y.far);

    const core::CMatrix44& transform = getAbsoluteTransform();
    video::S2DVertex* v = m_quad.vertices;
    // The corners go round the rectangle, as the triangle fan in render needs. hitTest also counts
    // on this order: 0 to 1 runs along x and 0 to 3 along y.
    placeVertex(transform, x.near, y.near, v[0]);
    placeVertex(transform, x.far, y.near, v[1]);
    placeVertex(transform, x.far, y.far, v[2]);
    placeVertex(transform, x.near, y.far, v[3]);
    // Only the texture coordinates mirror; the rectangle stays where it was placed.
    const float left = m_flipX ? x.textureFar : x.textureNear;
    const float right = m_flipX ? x.textureNear : x.textureFar;
    const float top = m_flipY ? y.textureFar : y.textureNear;
    const float bottom = m_flipY ? y.textureNear : y.textureFar;
    v[0].u = left;
    v[0].v = top;
    v[1].u = right;
    v[1].v = top;
    v[2].u = right;
    v[2].v = bottom;
    v[3].u = left;
    v[3].v = bottom;
}

void CSpriteNode::collectRenderEntries(CRenderList& list) {
    const video::IDeviceTexture* texture = getFrameDriverTexture(m_frame);
    collectLeafEntries(this, list, texture != nullptr, texture);
}

void CSpriteNode::render(video::IDriver* driver) {
    if (!beginFrameDraw(driver, m_frame, m_material)) {
        return;
    }
    driver->setMaterial(m_material);
    // Four vertices without index data make a fan of two triangles, 0-1-2 and 0-2-3.
    driver->drawPrimitiveList(m_quad.vertices, 4, nullptr, 2, video::VERTEX_2D, video::INDEX_16BIT,
                              video::PRIMITIVE_TRIANGLE_FAN);
}

// Goes from cheap to costly: flags and tint, then the rectangle in local space, then the alpha of
// the single texel under the point.
bool CSpriteNode::hitTest(const core::CVector3d& point) {
    if (!isVisible() || !getCanBeHit() || getTintColor().getAlpha() <= kHitAlphaThreshold) {
        return false;
    }
    const video::IDeviceTexture* texture = getFrameDriverTexture(m_frame);
    if (texture == nullptr) {
        return false;
    }
    core::CMatrix44 inverse(2);
    // A transform that cannot be inverted, such as one with zero scale, offers no way back to
    // local space, so nothing is hit.
    if (!getAbsoluteTransform().computeInverse(inverse)) {
        return false;
    }
    core::CVector3d local = point;
    inverse.applyToPoint(local);
    const core::CRect<float>& r = m_localRect;
    const float width = r.x2 - r.x1;
    const float height = r.y2 - r.y1;
    // An empty quad (a zero-sized frame) has no pixel to hit.
    if (!(width > 0.0f) || !(height > 0.0f)) {
        return false;
    }
    // Near edges count as inside and far edges as outside, so sprites that share an edge do not
    // both claim a point on it.
    if (local.x < r.x1 || local.x >= r.x2 || local.y < r.y1 || local.y >= r.y2) {
        return false;
    }
    const video::CSoftwareImage* image = texture->getSourceImage();
    // Without a source image there is no alpha to read, and the whole rectangle counts as hit.
    if (image == nullptr) {
        return true;
    }
    const video::S2DVertex* v = m_quad.vertices;
    // Interpolating between the vertices' own coordinates takes in flipping, cropping and tiling.
    // With a 50 pixel texture tiled four times over a width of 200, a point 75 from the left gives
    // 4 * 0.375 = 1.5, then 0.5, then texel 25.
    const float u = untile(v[0].u + (v[1].u - v[0].u) * ((local.x - r.x1) / width));
    const float t = untile(v[0].v + (v[3].v - v[0].v) * ((local.y - r.y1) / height));
    const core::CSize size = texture->getSize();
    const uint32_t texelX = core::truncateToUnsigned(u * static_cast<float>(size.width));
    const uint32_t texelY = core::truncateToUnsigned(t * static_cast<float>(size.height));
    return image->getPixel(texelX, texelY).getAlpha() > kHitAlphaThreshold;
}

void CSpriteNode::updateWorldTransform() {
    // The base class goes first because the vertices are placed with the absolute transform it
    // brings up to date.
    CBaseNode::updateWorldTransform();
    rebuildQuad();
}

void CSpriteNode::updateWorldColor() {
    CBaseNode::updateWorldColor();
    // A colour change leaves the geometry alone, so only the vertex colours are rewritten, from
    // the absolute colour the base call has just updated.
    setQuadColors(&m_quad, 1, getAbsoluteColor());
}

void CSpriteNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CBaseNode::copyFrom(source, sceneManager);
    const CSpriteNode* sprite = castTo<const CSpriteNode>(source);
    if (sprite == nullptr || sprite == this) {
        return;
    }
    m_stretchModes = sprite->m_stretchModes;
    m_material.layers[0].wrapMode = sprite->m_material.layers[0].wrapMode;
    m_flipX = sprite->m_flipX;
    m_flipY = sprite->m_flipY;
    m_imagePivot = sprite->m_imagePivot;
    setBlendType(sprite->m_blendType);
    m_material.additiveBlending = sprite->m_material.additiveBlending;
    // Comes after the settings above so that a rebuild it sets off already uses them.
    setAtlasTexture(sprite->m_frame);
    // setAtlasTexture rebuilds only when holdFrame reports true; this call makes sure the copied
    // modes, flips and pivot reach the vertices in the other case too.
    rebuildQuad();
}

// Only values that differ from a new sprite's are written. Loading therefore restores the same
// state on a fresh sprite, while on one already set up the missing keys keep its current values.
void CSpriteNode::serialize(CProperties* properties) const {
    CBaseNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (getImageStretchX() != kDefaultStretch) {
        properties->setInt("ImageStretchX", getImageStretchX());
    }
    if (getImageStretchY() != kDefaultStretch) {
        properties->setInt("ImageStretchY", getImageStretchY());
    }
    if (m_imagePivot.x != 0.0f || m_imagePivot.y != 0.0f) {
        properties->setVector2d("ImagePivotPoint", m_imagePivot);
    }
    if (getWrapType() != kDefaultWrapType) {
        properties->setInt("WrapType", getWrapType());
    }
    if (m_flipX) {
        properties->setBool("FlipX", true);
    }
    if (m_flipY) {
        properties->setBool("FlipY", true);
    }
    if (m_blendType != 0) {
        properties->setInt("BlendType", m_blendType);
    }
    if (m_material.additiveBlending) {
        properties->setBool("AdditiveBlending", true);
    }
    if (m_frame != nullptr) {
        properties->setAtlasTexture("AtlasTexture", m_frame);
    }
}

void CSpriteNode::deserialize(CProperties* properties) {
    CBaseNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (properties->hasProperty("ImageStretchX")) {
        setImageStretchX(properties->getInt("ImageStretchX"));
    }
    if (properties->hasProperty("ImageStretchY")) {
        setImageStretchY(properties->getInt("ImageStretchY"));
    }
    if (properties->hasProperty("ImagePivotPoint")) {
        setImagePivotPoint(getPropertyVector2d(properties->get("ImagePivotPoint")));
    }
    if (properties->hasProperty("WrapType")) {
        setWrapType(properties->getInt("WrapType"));
    }
    // The flips are stored without a rebuild of their own and show in the quad from the next
    // rebuildQuad on.
    if (properties->hasProperty("FlipX")) {
        m_flipX = properties->getBool("FlipX");
    }
    if (properties->hasProperty("FlipY")) {
        m_flipY = properties->getBool("FlipY");
    }
    if (properties->hasProperty("BlendType")) {
        setBlendType(properties->getInt("BlendType"));
    }
    if (properties->hasProperty("AdditiveBlending")) {
        m_material.additiveBlending = properties->getBool("AdditiveBlending");
    }
    // Read last, so that the rebuild for a new frame sees the stretch modes, pivot, wrap mode and
    // flips loaded above. Until a frame with a texture is set, the rebuilds asked for by the
    // stretch setters return early.
    if (properties->hasProperty("AtlasTexture")) {
        setAtlasTexture(getPropertyAtlasTexture(properties->get("AtlasTexture")));
    }
}

} // namespace scene
} // namespace tov
