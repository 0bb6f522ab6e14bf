/*
 * Draws an atlas frame as nine quads cached in m_cells. Changes to the deltas, the frame or the
 * transform only set m_geometryDirty, and render then calls rebuildGrid, so several changes
 * between two draws cost one rebuild. cutAxis cuts a single axis, and rebuildGrid crosses its
 * column and row lines into vertices. Colour takes its own path: updateWorldColor writes it
 * straight into the cells without touching the flag.
 */
#include "engine/gui/NineGridSpriteNode.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/gui/NodeDrawing.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/DeviceTexture.h"
#include "engine/video/Driver.h"

#include <cmath>

namespace tov {
namespace scene {

namespace {

// Both the constructor's starting value and the value serialize leaves out. Stored data without a
// delta key relies on it when loaded into a new node, so changing it changes how such data looks.
const core::CVector2d kDefaultDelta(10.0f, 10.0f);
constexpr uint32_t kHitAlphaThreshold = 20;

// The four grid lines of one axis in the node's local space and the texture lines that match.
struct SGridLines {
    // Lines i and i + 1 enclose cell i of the axis, and the same index in texture gives the
    // matching coordinate.
    float position[4];
    float texture[4];
};

// Cuts one axis of size units, over a frame trimmed by lead and trail pixels, into the near
// border of nearDelta, the stretched middle and the far border of farDelta. Borders that do not
// fit give up the shortfall in proportion to their deltas.
SGridLines cutAxis(float size, float lead, float trail, float nearDelta, float farDelta, float textureMin,
                   float textureMax, float textureSize) {
    // Deltas are measured on the untrimmed frame, so the trimmed pixels come off the border: a
    // delta of 10 with a lead of 3 leaves 7 units to draw.
    float nearBorder = nearDelta - lead;
    float farBorder = farDelta - trail;
    const float inner = size - (lead + trail);
    const float deltas = nearDelta + farDelta;
    // Size 15 with deltas 10 and 10 and no trim is short by 5, so each border loses 2.5 and both
    // inner lines fall on 7.5, leaving a middle of no width. The test for 0 guards the divisions.
    if (size < deltas && deltas != 0.0f) {
        const float shortfall = deltas - size;
        nearBorder -= shortfall * nearDelta / deltas;
        farBorder -= shortfall * farDelta / deltas;
    }
    // Borders are drawn one texel per unit; a texture without texels gives them none.
    const float texelSize = textureSize != 0.0f ? 1.0f / textureSize : 0.0f;
    // Size 100, lead 2, trail 4 and deltas 10 and 10 give borders 8 and 6 and positions 2, 10, 90,
    // 96. Over texture range 0.25 to 0.75 of a 64-pixel texture the lines are 0.25, 0.375,
    // 0.65625, 0.75. Shrunken borders move the texture lines as well, so they show fewer texels
    // instead of squeezing them.
    return SGridLines{
        {lead, lead + nearBorder, lead + inner - farBorder, lead + inner},
        {textureMin, textureMin + nearBorder * texelSize, textureMax - farBorder * texelSize, textureMax}};
}

bool differsFromDefaultDelta(const core::CVector2d& delta) {
    return std::fabs(delta.x - kDefaultDelta.x) > 1e-6f || std::fabs(delta.y - kDefaultDelta.y) > 1e-6f;
}

bool buildNineGridList(PropertyList& list) {
    appendPropertyList(list, CBaseNode::getStaticPropertyList());
    list.push_back(makePropertyDescriptor<CNineGridSpriteNode, &CNineGridSpriteNode::getAtlasTexture,
                                          &CNineGridSpriteNode::setAtlasTexture>("AtlasTexture"));
    list.push_back(makePropertyDescriptor<CNineGridSpriteNode, &CNineGridSpriteNode::getTopLeftDelta,
                                          &CNineGridSpriteNode::setTopLeftDelta>("TopLeftDelta"));
    list.push_back(makePropertyDescriptor<CNineGridSpriteNode, &CNineGridSpriteNode::getBottomRightDelta,
                                          &CNineGridSpriteNode::setBottomRightDelta>("BottomRightDelta"));
    list.push_back(makePropertyDescriptor<CNineGridSpriteNode, &CNineGridSpriteNode::getReset,
                                          &CNineGridSpriteNode::setReset>("Reset"));
    return true;
}

} // namespace

CNineGridSpriteNode::CNineGridSpriteNode(const content::CCreationParams& params, CBaseNode* parent,
                                         CSceneManager* sceneManager)
    : CBaseNode(params, parent, sceneManager), m_topLeftDelta(kDefaultDelta),
      m_bottomRightDelta(kDefaultDelta) {
    setUpImageMaterial(m_material, video::TEXTURE_WRAP_CLAMP);
    for (video::SQuadRecord& cell : m_cells) {
        // The cells point at this node's own material, so one change of its texture reaches the
        // whole grid.
        cell.material = &m_material;
    }
    setQuadColors(m_cells, CELL_COUNT, getAbsoluteColor());
}

CNineGridSpriteNode::~CNineGridSpriteNode() {
    releaseAndClear(m_frame);
}

const PropertyList& CNineGridSpriteNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CNineGridSpriteNode::getStaticPropertyList() {
    static PropertyList s_list;
    // The initialiser of a local static runs once, so the list is filled on the first call and not
    // appended to again.
    static const bool s_built = buildNineGridList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CNineGridSpriteNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CNineGridSpriteNode::getClassName() const {
    static const core::CStringW s_name(u"NineGridSpriteNode");
    return s_name;
}

const core::CStringW& CNineGridSpriteNode::getTypeName() const {
    return getClassName();
}

void CNineGridSpriteNode::setAtlasTexture(SAtlasTexture* frame) {
    // A null frame leaves the flag and the old cells alone; render then finds no driver texture
    // and adds no quads.
    if (holdFrame(m_frame, frame, m_material)) {
        m_geometryDirty = true;
    }
}

void CNineGridSpriteNode::setTopLeftDelta(const core::CVector2d& delta) {
    m_topLeftDelta = delta;
    m_geometryDirty = true;
}

void CNineGridSpriteNode::setBottomRightDelta(const core::CVector2d& delta) {
    m_bottomRightDelta = delta;
    m_geometryDirty = true;
}

void CNineGridSpriteNode::rebuildGrid() {
    const video::IDeviceTexture* texture = getFrameDriverTexture(m_frame);
    // Leaves the flag set, so the grid is built once a driver texture exists.
    if (texture == nullptr) {
        return;
    }
    const core::CSize size = texture->getSize();
    const core::CRect<float>& range = m_frame->getFrame();
    const core::CVector2d& lead = m_frame->getBefore();
    const core::CVector2d& trail = m_frame->getAfter();
    const core::CVector3d& bounds = getBoundsRef();
    const SGridLines columns = cutAxis(bounds.x, lead.x, trail.x, m_topLeftDelta.x, m_bottomRightDelta.x,
                                       range.x1, range.x2, static_cast<float>(size.width));
    const SGridLines rows = cutAxis(bounds.y, lead.y, trail.y, m_topLeftDelta.y, m_bottomRightDelta.y,
                                    range.y1, range.y2, static_cast<float>(size.height));
    const core::CMatrix44& transform = getAbsoluteTransform();
    for (uint32_t j = 0; j < 3; ++j) {
        for (uint32_t i = 0; i < 3; ++i) {
            video::S2DVertex* v = m_cells[j * 3 + i].vertices;
            // Corners clockwise from the top-left: (column, row) offsets 00, 10, 11, 01.
            for (uint32_t corner = 0; corner < 4; ++corner) {
                const uint32_t column = i + (corner == 1 || corner == 2 ? 1 : 0);
                const uint32_t row = j + (corner >= 2 ? 1 : 0);
                placeVertex(transform, columns.position[column], rows.position[row], v[corner]);
                v[corner].u = columns.texture[column];
                v[corner].v = rows.texture[row];
            }
        }
    }
    m_geometryDirty = false;
}

void CNineGridSpriteNode::collectRenderEntries(CRenderList& list) {
    // The test asks for the texture object, not the driver texture, so an entry can carry a null
    // texture; render draws nothing for it.
    collectLeafEntries(this, list, m_frame != nullptr && m_frame->getTexture() != nullptr,
                       getFrameDriverTexture(m_frame));
}

void CNineGridSpriteNode::render(video::IDriver* driver) {
    if (driver == nullptr) {
        return;
    }
    // Taken again: a new video driver gives the frame's texture object a new driver texture.
    m_material.layers[0].texture = getFrameDriverTexture(m_frame);
    video::IQuadBatcher* batcher = driver->getQuadBatcher();
    // Without the driver texture no grid was made to draw.
    if (m_material.layers[0].texture == nullptr || batcher == nullptr) {
        return;
    }
    if (m_geometryDirty) {
        rebuildGrid();
    }
    for (const video::SQuadRecord& cell : m_cells) {
        batcher->addQuad(cell);
    }
}

bool CNineGridSpriteNode::hitTest(const core::CVector3d& point) {
    // The alpha compared is the tint's, not that of the absolute colour the cells are drawn with.
    // The comparison is strict: 20 misses, 21 can be hit.
    return isVisible() && getCanBeHit() && getTintColor().getAlpha() > kHitAlphaThreshold &&
           containsPoint(point);
}

void CNineGridSpriteNode::updateWorldTransform() {
    CBaseNode::updateWorldTransform();
    // The cells hold positions already transformed, so they are stale as soon as the absolute
    // transform is recomputed.
    m_geometryDirty = true;
}

void CNineGridSpriteNode::updateWorldColor() {
    CBaseNode::updateWorldColor();
    // rebuildGrid writes only positions and texture coordinates, so these colours outlast a
    // rebuild.
    setQuadColors(m_cells, CELL_COUNT, getAbsoluteColor());
}

void CNineGridSpriteNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CBaseNode::copyFrom(source, sceneManager);
    const CNineGridSpriteNode* grid = castTo<const CNineGridSpriteNode>(source);
    // A source of another type gives only what the base copy took.
    if (grid == nullptr || grid == this) {
        return;
    }
    m_topLeftDelta = grid->m_topLeftDelta;
    m_bottomRightDelta = grid->m_bottomRightDelta;
    setAtlasTexture(grid->m_frame);
    // Needed besides the setter, which marks the grid only when there is a frame, because the
    // deltas were assigned directly.
    m_geometryDirty = true;
}

void CNineGridSpriteNode::serialize(CProperties* properties) const {
    CBaseNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    // No key is written for a missing frame, and deserialize leaves the frame alone without the
    // key, so loading such data does not clear a frame already held.
    if (m_frame != nullptr) {
        properties->setAtlasTexture("AtlasTexture", m_frame);
    }
    if (differsFromDefaultDelta(m_topLeftDelta)) {
        properties->setVector2d("TopLeftDelta", m_topLeftDelta);
    }
    if (differsFromDefaultDelta(m_bottomRightDelta)) {
        properties->setVector2d("BottomRightDelta", m_bottomRightDelta);
    }
}

void CNineGridSpriteNode::deserialize(CProperties* properties) {
    CBaseNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (properties->hasProperty("TopLeftDelta")) {
        m_topLeftDelta = getPropertyVector2d(properties->get("TopLeftDelta"));
    }
    if (properties->hasProperty("BottomRightDelta")) {
        m_bottomRightDelta = getPropertyVector2d(properties->get("BottomRightDelta"));
    }
    if (properties->hasProperty("AtlasTexture")) {
        setAtlasTexture(getPropertyAtlasTexture(properties->get("AtlasTexture")));
    }
    m_geometryDirty = true;
}

} // namespace scene
} // namespace tov
