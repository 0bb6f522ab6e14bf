/*
 * Implements the scene tree's basic node: a local transform and tint, children held by counted
 * reference, and a map of animated states. Changes to position, rotation, scale or tint just set a
 * dirty flag; collectRenderEntries later recomputes the dirty branch from the parent's values
 * downwards while it gathers what is to be drawn. Attaching or detaching sets the parent pointer
 * and then passes scene manager and owning scene down the subtree. Loading recurses from
 * loadSceneFileRoot through loadFromXml and loadChild, and may re-enter through included files, so
 * the counters and lists bounding it are shared by the whole load. Watch counters tell cached
 * look-ups that a name, child list, bounds or absolute transform has changed.
 */
#include "engine/scene/BaseNode.h"

#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/core/PropertyDataScalar.h"
#include "engine/io/ContentManager.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"
#include "engine/scene/Animator.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneFileReading.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/Driver.h"
#include "engine/video/QuadBatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tov {
namespace scene {

namespace {

// The first two names serve both loading and saving, so changing one makes that part of existing
// scene files go unread.
const char16_t* const kPropertiesElement = u"Properties";
const char16_t* const kStatesElement = u"States";
const char16_t* const kUsesElement = u"Uses";

// The constructor starts from these defaults and serialize leaves out a value equal to its
// default. A changed default therefore also changes nodes loaded from files that were saved
// without the value.
const core::CVector3d kDefaultScale(1.0f, 1.0f, 1.0f);
const core::CVector3d kDefaultBounds(100.0f, 100.0f, 0.0f);
constexpr uint32_t kDefaultTintColor = 0xFFFFFFFFu;
// Degrees to radians, as the transforms take it.
constexpr float kDegreesToRadians = 0.017453292f;

// Nodes being read right now (for the depth limit) and the scene files being loaded, outermost
// first (for include cycles). Loading runs on the main thread only.
uint32_t s_loadDepth = 0;
// Used as a stack: loadSceneFileRoot pushes its file's name and later erases the last entry. An
// empty list also means that no scene file is loading, which lifts the bound on nodes.
core::CArray<core::CStringW> s_filesLoading;
// Every node ever made, and where the outermost scene-file load now running began counting, so
// that what one load makes (nested files and copies of cached ones too) can be bounded.
uint64_t s_nodesMade = 0;
uint64_t s_loadFirstNode = 0;
bool s_loadOverBudget = false;
// Files that failed within the outermost load running: a cut file included twice at every level
// would otherwise be read (and named in an error line) once per include, exponentially often.
core::CArray<core::CStringW> s_filesFailed;

// Whether the load running may make more nodes; the first refusal of a load says so once.
bool mayMakeMoreNodes() {
    // Outside a file load nodes are not bounded. Within one the difference counts what this load
    // has made: with the mark at 500 and the counter at 520, 20 nodes are charged so far.
    if (s_filesLoading.empty() || s_nodesMade - s_loadFirstNode < MAX_NODES_PER_SCENE_LOAD) {
        return true;
    }
    if (!s_loadOverBudget) {
        // Besides keeping the error to one line, the flag makes loadSceneFileRoot drop its tree
        // even where the reading itself reported success.
        s_loadOverBudget = true;
        core::CString line("Scene file makes more than ");
        line.appendInt(static_cast<int32_t>(MAX_NODES_PER_SCENE_LOAD));
        line.append(" nodes: ");
        // The first test has returned for an empty list, so entry 0 exists. It is the outermost
        // file, the one the bound is counted for.
        core::getLogger()->log(core::CStringW(line) + s_filesLoading[0], core::LOG_ERROR);
    }
    return false;
}

} // namespace

// Charges one more part to the budget that nodes use. A refusal leaves the counter as it was.
// Outside a load the answer is true and the counter still rises, which does no harm because the
// bound looks at differences from a mark taken when a load starts.
bool countSceneLoadPart() {
    if (!mayMakeMoreNodes()) {
        return false;
    }
    ++s_nodesMade;
    return true;
}

namespace {

// The watch channels' counters.
uint32_t s_watchCounts[8] = {};

// Bit for bit, so that a NaN that stays counts as no change and -0 as one.
bool sameBits(float a, float b) {
    // Copying the bytes is the defined way to read a float's bits; reading it through a uint32_t
    // pointer would break the aliasing rules and let the compiler assume the values unrelated.
    uint32_t aBits;
    uint32_t bBits;
    std::memcpy(&aBits, &a, sizeof(aBits));
    std::memcpy(&bBits, &b, sizeof(bBits));
    return aBits == bBits;
}

bool sameBits(const core::CVector3d& a, const core::CVector3d& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

// The layout entries: the low four bits of an int value into one field of the word.
template <ENodeLayoutField Field>
void setLayoutProperty(IObjectWithProperties* object, const CPropertyDataPtr& value) {
    // The cast is not checked. It holds because these accessors are put into the node's own
    // property list, so the object handed in has to be a CBaseNode.
    static_cast<CBaseNode*>(object)->setLayoutField(Field, getPropertyInt(value));
}

template <ENodeLayoutField Field> CPropertyDataPtr getLayoutProperty(IObjectWithProperties* object) {
    return makePropertyData(static_cast<const CBaseNode*>(object)->getLayoutField(Field));
}

// A descriptor is given plain function addresses, which have no room for a field argument. Making
// the field a template argument yields a separate setter and getter for each layout entry.
template <ENodeLayoutField Field> CPropertyDescriptor makeLayoutDescriptor(const char* name) {
    return CPropertyDescriptor(core::CString(name), &setLayoutProperty<Field>, &getLayoutProperty<Field>);
}

// Puts the inherited entries first and the node's own after them. Actions bind to a target's
// properties by index, so the order must not change once the list is built.
bool buildBaseNodeList(PropertyList& list) {
    appendPropertyList(list, IObjectWithProperties::getStaticPropertyList());
    list.push_back(makePropertyDescriptor<CBaseNode, &CBaseNode::getName, &CBaseNode::setName>("Name"));
    list.push_back(
        makePropertyDescriptor<CBaseNode, &CBaseNode::isVisible, &CBaseNode::setVisible>("Visible"));
    list.push_back(
        makePropertyDescriptor<CBaseNode, &CBaseNode::getPosition, &CBaseNode::setPosition>("Position"));
    list.push_back(
        makePropertyDescriptor<CBaseNode, &CBaseNode::getRotation, &CBaseNode::setRotation>("Rotation"));
    list.push_back(makePropertyDescriptor<CBaseNode, &CBaseNode::getScale, &CBaseNode::setScale>("Scale"));
    list.push_back(
        makePropertyDescriptor<CBaseNode, &CBaseNode::getBoundsRef, &CBaseNode::setBounds>("Bounds"));
    list.push_back(makePropertyDescriptor<CBaseNode, &CBaseNode::getPivotPoint, &CBaseNode::setPivotPoint>(
        "PivotPoint"));
    list.push_back(
        makePropertyDescriptor<CBaseNode, &CBaseNode::getTintColor, &CBaseNode::setTintColor>("TintColor"));
    list.push_back(makeLayoutDescriptor<NODE_LAYOUT_ALIGNMENT_X>("AlignmentX"));
    list.push_back(makeLayoutDescriptor<NODE_LAYOUT_ALIGNMENT_Y>("AlignmentY"));
    list.push_back(makeLayoutDescriptor<NODE_LAYOUT_ANCHOR_X>("AnchorX"));
    list.push_back(makeLayoutDescriptor<NODE_LAYOUT_ANCHOR_Y>("AnchorY"));
    list.push_back(makeLayoutDescriptor<NODE_LAYOUT_SIZE_POLICY_X>("SizePolicyX"));
    list.push_back(makeLayoutDescriptor<NODE_LAYOUT_SIZE_POLICY_Y>("SizePolicyY"));
    list.push_back(
        makePropertyDescriptor<CBaseNode, &CBaseNode::getDefaultState, &CBaseNode::setDefaultState>(
            "DefaultState"));
    list.push_back(
        makePropertyDescriptor<CBaseNode, &CBaseNode::isChildrenClipped, &CBaseNode::setChildrenClipped>(
            "ChildrenClipped"));
    list.push_back(
        makePropertyDescriptor<CBaseNode, &CBaseNode::getCanBeHit, &CBaseNode::setCanBeHit>("CanBeHit"));
    list.push_back(
        makePropertyDescriptor<CBaseNode, &CBaseNode::isDebugDataVisible, &CBaseNode::setDebugDataVisible>(
            "DebugDataVisible"));
    list.push_back(makePropertyDescriptor<CBaseNode, &CBaseNode::isBubbleAnimStateEvents,
                                          &CBaseNode::setBubbleAnimStateEvents>("BubbleAnimStateEvents"));
    // The value carries no information; it lets the builder serve as the initializer of a static,
    // which runs it a single time.
    return true;
}

} // namespace

// A static inside the function is built at the first call, so the name can be used during the
// start-up of other source files whatever their initialization order. The same goes for the
// attribute name below.
const core::CStringW& getSceneNodeElementName() {
    static const core::CStringW s_name(u"SceneNode");
    return s_name;
}

const core::CStringW& getTypeAttributeName() {
    static const core::CStringW s_name(u"Type");
    return s_name;
}

// Ties events to member handlers. Ids 44 and 74 are tied by number and reach their handlers as a
// plain CEvent, so an override needing more has to find out the event's real type itself.
TOV_BEGIN_EVENT_HANDLER_MAP(CBaseNode, IEventHandler)
TOV_EVENT_HANDLER(CEventSceneManagerAttach, OnEventSceneManagerAttach)
TOV_EVENT_HANDLER(CEventSceneTemplatesChanged, OnEventSceneTemplatesChanged)
TOV_EVENT_HANDLER_ID(44, OnEventSceneTemplateForward)
TOV_EVENT_HANDLER_ID(74, OnEventType74)
TOV_EVENT_HANDLER(CEventSceneActionFinished, OnEventSceneActionFinished)
TOV_EVENT_HANDLER(CEventSceneAnimatorStarted, OnEventSceneAnimatorStarted)
TOV_EVENT_HANDLER(CEventSceneAnimatorFinished, OnEventSceneAnimatorFinished)
TOV_EVENT_HANDLER(CEventSceneNotifyStateFinished, OnEventSceneNotifyStateFinished)
TOV_EVENT_HANDLER(CEventSceneStateFinished, OnEventSceneStateFinished)
TOV_END_EVENT_HANDLER_MAP()

CBaseNode::CBaseNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager)
    : IContentObject(params, 0), m_absoluteTransform(2), m_inverseTransform(2), m_scale(kDefaultScale),
      m_bounds(kDefaultBounds), m_absoluteColor(kDefaultTintColor), m_tintColor(kDefaultTintColor),
      m_sceneManager(sceneManager) {
    ++s_nodesMade;
    setEventCategoryMask(NODE_EVENT_CATEGORY_MASK);
    // addChild takes the parent's own reference on top of the creator's, which the creator still
    // has to release. It also replaces the scene manager given here by the parent's. The derived
    // part is not constructed yet, so virtual calls made on this node from there reach the base
    // versions.
    if (parent != nullptr) {
        parent->addChild(this);
    }
}

CBaseNode::~CBaseNode() {
    // Counted while the node's channel mask is still there, so that a look-up that cached this
    // node sees its counter move and does not go on using the pointer.
    noteWatchedChange();
    removeAllChildren();
    removeAllStates();
}

// A watcher keeps the count it last saw and compares it with the current one; a difference says
// that something changed, not what. A channel outside 0 to 7 reads as 0 and so never appears to
// change.
uint32_t CBaseNode::getWatchCount(uint32_t channel) {
    return channel < 8 ? s_watchCounts[channel] : 0;
}

// Shifts the mask down one bit per turn and adds the low bit to that channel's counter: mask 5,
// binary 101, raises counters 0 and 2 and leaves 1 alone. The loop ends when no bits remain, so
// the mask must hold none above bit 7, the last counter.
void CBaseNode::noteWatchedChange() const {
    for (uint32_t channels = m_watchChannels, channel = 0; channels != 0; channels >>= 1, ++channel) {
        s_watchCounts[channel] += channels & 1u;
    }
}

void CBaseNode::setName(core::CName name) {
    // Setting the same name again leaves the counters alone, so watchers do not repeat their
    // look-ups for nothing.
    if (name == m_name) {
        return;
    }
    m_name = name;
    noteWatchedChange();
    // The parent's part look-ups see the new name.
    if (m_parent != nullptr) {
        m_parent->noteWatchedChange();
    }
}

void CBaseNode::setAbsoluteTransform(const core::CMatrix44& transform) {
    const core::CMatrix44& current = m_absoluteTransform;
    bool same = true;
    // Stops at the first element that differs. An unchanged matrix keeps its cached inverse and
    // raises no counter, which pays off because updateWorldTransform comes through here for every
    // node of a branch, moved or not.
    for (uint32_t i = 0; same && i < 16; ++i) {
        same = sameBits(current[i], transform[i]);
    }
    if (same) {
        return;
    }
    m_absoluteTransform = transform;
    // Zero means not computed yet; hasInverseTransform works the inverse out when someone next
    // asks for it.
    m_inverseState = 0;
    noteWatchedChange();
}

const PropertyList& CBaseNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CBaseNode::getStaticPropertyList() {
    static PropertyList s_list;
    // The language initializes this static once, after s_list above exists, so the list is filled
    // a single time and later calls return it as it stands.
    static const bool s_built = buildBaseNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CBaseNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

void CBaseNode::finishClone(CBaseNode* copy, const CBaseNode* source, CBaseNode* parent,
                            CSceneManager* manager) {
    // Content is copied before the hook runs, the same order as in loadFromXml, so an onPostLoad
    // override finds properties, children and states in place in both cases.
    copy->copyFrom(source, manager);
    copy->onPostLoad();
    if (parent != nullptr) {
        // The parent's reference is the copy's only one from here on.
        copy->release();
    }
}

content::IContentObject* CBaseNode::clone() const {
    CBaseNode* copy = clone(nullptr, nullptr);
    // A content copy belongs to no tree until its requester attaches it. A class that cannot be
    // copied gives none.
    if (copy != nullptr) {
        copy->setSceneManager(nullptr, nullptr);
    }
    return copy;
}

const core::CStringW& CBaseNode::getClassName() const {
    static const core::CStringW s_name(u"BaseNode");
    return s_name;
}

const core::CStringW& CBaseNode::getTypeName() const {
    return getClassName();
}

void CBaseNode::onPostLoad() {}

void CBaseNode::copyFrom(const CBaseNode* source, CSceneManager*) {
    if (source == nullptr || source == this) {
        return;
    }
    setName(source->m_name);
    m_visible = source->m_visible;
    // A provisional value: the setters below mark the transform dirty, so the first update under
    // the copy's own parent replaces it. Until then the copy reports the source's absolute
    // position.
    setAbsoluteTransform(source->m_absoluteTransform);
    setPosition(source->m_position);
    setRotation(source->m_rotation);
    setScale(source->m_scale);
    setBounds(source->m_bounds);
    setPivotPoint(source->m_pivotPoint);
    setTintColor(source->m_tintColor);
    m_layout = source->m_layout;
    m_canBeHit = source->m_canBeHit;
    m_childrenClipped = source->m_childrenClipped;
    // Has to be stored before the last line, because cloning the states ends by applying the
    // target's default state.
    m_defaultState = source->m_defaultState;
    m_debugDataVisible = source->m_debugDataVisible;
    m_bubbleAnimStateEvents = source->m_bubbleAnimStateEvents;
    source->cloneChildrenAndStatesTo(this);
}

void CBaseNode::cloneChildrenAndStatesTo(CBaseNode* target) const {
    // A target among this node's own descendants would take in its own copies for ever.
    if (target == nullptr || target == this || isAncestorOf(target)) {
        return;
    }
    for (CBaseNode* child : m_children) {
        if (!child->m_unlisted) {
            // The returned pointer is not needed: finishClone releases the creator's reference of
            // a copy that has a parent, which leaves the copy to the target.
            child->clone(target, target->getSceneManager());
        }
    }
    for (core::CMap<int32_t, CAnimator*>::CIterator state = m_states.begin(); state != m_states.end();
         ++state) {
        CAnimator* copy = state.getNode()->getValue()->clone();
        target->addState(copy);
        // Gives up the reference that came with the clone; from here on the animator lives by what
        // addState holds.
        copy->release();
    }
    // Comes last because the default state can name one of the animators just added, and its
    // actions can refer to children copied above.
    target->applyDefaultState();
}

core::CMatrix44 CBaseNode::getRelativeTransform() const {
    // Just the elements that differ from the identity are written below, so this relies on the
    // matrix starting as one. A node that is not turned, scaled or given a pivot costs no
    // trigonometry and no product.
    core::CMatrix44 relative(2);
    if (m_rotation.x != 0.0f || m_rotation.y != 0.0f || m_rotation.z != 0.0f) {
        const float cx = std::cos(m_rotation.x * kDegreesToRadians);
        const float sx = std::sin(m_rotation.x * kDegreesToRadians);
        const float cy = std::cos(m_rotation.y * kDegreesToRadians);
        const float sy = std::sin(m_rotation.y * kDegreesToRadians);
        const float cz = std::cos(m_rotation.z * kDegreesToRadians);
        const float sz = std::sin(m_rotation.z * kDegreesToRadians);
        // Elements 0 to 2 are where the local x axis goes, 4 to 6 the y axis and 8 to 10 the z
        // axis. A turn of 90 degrees about z alone gives 0, 1 at elements 0, 1 and -1, 0 at
        // elements 4, 5, so local (1, 0) goes to (0, 1).
        relative[0] = cy * cz;
        relative[1] = cy * sz;
        relative[2] = -sy;
        relative[4] = sx * sy * cz - cx * sz;
        relative[5] = sx * sy * sz + cx * cz;
        relative[6] = sx * cy;
        relative[8] = cx * sy * cz + sx * sz;
        relative[9] = cx * sy * sz - sx * cz;
        relative[10] = cx * cy;
    }
    relative[12] = m_position.x;
    relative[13] = m_position.y;
    relative[14] = m_position.z;
    if (m_scale != kDefaultScale) {
        core::CMatrix44 scale(2);
        scale[0] = m_scale.x;
        scale[5] = m_scale.y;
        scale[10] = m_scale.z;
        // The result is written over the left operand, which multiply has to allow.
        relative.multiply(relative, scale);
    }
    // Last in the product and so first to act on a local point: the pivot point is moved to the
    // origin before scale and rotation, and ends up at the node's position. It has no depth, so z
    // is left alone.
    if (m_pivotPoint.x != 0.0f || m_pivotPoint.y != 0.0f) {
        core::CMatrix44 pivot(2);
        pivot[12] = -m_pivotPoint.x;
        pivot[13] = -m_pivotPoint.y;
        relative.multiply(relative, pivot);
    }
    return relative;
}

void CBaseNode::updateWorldTransform() {
    // The parent's absolute transform is used as it stands and must be current already.
    // collectRenderEntries sees to that by updating a node before it goes on to the children.
    const core::CMatrix44 relative = getRelativeTransform();
    if (m_parent == nullptr) {
        setAbsoluteTransform(relative);
    } else {
        const core::CMatrix44& a = m_parent->m_absoluteTransform;
        // With an identity on one side the other matrix is the product and is taken whole,
        // including the elements that the branch for the general case leaves as they were.
        if (a.testIdentity()) {
            setAbsoluteTransform(relative);
        } else if (relative.testIdentity()) {
            setAbsoluteTransform(a);
        } else {
            // Only the plane's affine part and the depth: depths add up along the path, and the
            // other elements keep what they held.
            core::CMatrix44 m = m_absoluteTransform;
            const core::CMatrix44& r = relative;
            // For a parent scaled by 2 at x 100 and a child at x 10, element 12 becomes 2 * 10 + 0
            // + 100 = 120. Depth is a plain sum: a parent at 5 and a child at 1 give 6 whatever
            // the parent's scale.
            m[0] = a[0] * r[0] + a[4] * r[1];
            m[1] = a[1] * r[0] + a[5] * r[1];
            m[4] = a[0] * r[4] + a[4] * r[5];
            m[5] = a[1] * r[4] + a[5] * r[5];
            m[12] = a[0] * r[12] + a[4] * r[13] + a[12];
            m[13] = a[1] * r[12] + a[5] * r[13] + a[13];
            m[14] = a[14] + r[14];
            setAbsoluteTransform(m);
        }
    }
    // Children follow even if they are not dirty themselves, since their absolute transforms build
    // on this one. That clears their flags too, so the render walk does not repeat the work
    // further down.
    for (CBaseNode* child : m_children) {
        child->updateWorldTransform();
    }
    m_transformDirty = false;
}

void CBaseNode::updateWorldColor() {
    // As with transforms, the parent's color has to be current before this runs. A root has
    // nothing to combine with and takes its own tint.
    m_absoluteColor = m_parent == nullptr ? m_tintColor : m_parent->m_absoluteColor.modulate(m_tintColor);
    for (CBaseNode* child : m_children) {
        child->updateWorldColor();
    }
    m_colorDirty = false;
}

core::CVector3d CBaseNode::getAbsolutePosition() const {
    return core::CVector3d(m_absoluteTransform[12], m_absoluteTransform[13], m_absoluteTransform[14]);
}

void CBaseNode::collectRenderEntries(CRenderList& list) {
    // A hidden node ends the walk for its whole subtree. Its dirty flags stay set, so changes made
    // while hidden take effect when it is shown and collected again.
    if (!m_visible) {
        return;
    }
    if (m_transformDirty) {
        updateWorldTransform();
    }
    if (m_colorDirty) {
        updateWorldColor();
    }
    if (m_childrenClipped) {
        // The subtree is drawn by this node's render, inside its clip rectangle.
        if (hasRenderChildren()) {
            CRenderEntry entry;
            entry.node = this;
            // The clipped subtree enters the caller's list as one entry at this node's depth, so
            // outside nodes cannot be sorted in between its children.
            entry.depth = m_absoluteTransform[14];
            list.push_back(entry);
        }
        return;
    }
    // No entry for the node itself: without clipping the base's render has nothing to draw.
    collectChildRenderEntries(list);
}

void CBaseNode::collectChildRenderEntries(CRenderList& list) {
    for (uint32_t i = 0; i < m_children.size(); ++i) {
        m_children[i]->collectRenderEntries(list);
    }
}

void CBaseNode::render(video::IDriver* driver) {
    // Without clipping the children have put their own entries into the caller's list, and drawing
    // them here would draw them twice.
    if (!m_childrenClipped || driver == nullptr) {
        return;
    }
    CRenderList list;
    collectChildRenderEntries(list);
    // The caller's sort saw this subtree as a single entry, so its inner order has to be settled
    // here. A list of fewer than two entries needs no sort.
    if (m_sceneManager != nullptr && m_sceneManager->isDepthSorting() && list.size() >= 2) {
        list.sort();
    }
    if (list.empty()) {
        return;
    }
    // The clip is the axis-aligned rectangle between the transformed local origin and the
    // transformed bounds corner, with fractions cut off. An unscaled, unturned node at (10, 20)
    // with bounds 100 by 50 gives (10, 20) to (110, 70).
    core::CVector3d from;
    core::CVector3d to = getBounds();
    m_absoluteTransform.applyToPoint(from);
    m_absoluteTransform.applyToPoint(to);
    const core::CRect<int32_t> clip(core::truncateToInt(from.x), core::truncateToInt(from.y),
                                    core::truncateToInt(to.x), core::truncateToInt(to.y));
    video::IQuadBatcher* batcher = driver->getQuadBatcher();
    if (batcher != nullptr) {
        // Quads batched before this node have to go out first, or the clip set next would cut them
        // as well.
        batcher->flush();
    }
    driver->setClipRect(clip);
    driver->enableClipRect(true);
    for (const CRenderEntry& entry : list) {
        entry.node->render(driver);
    }
    // Flushed while the clip still holds: the entries may have left quads in the batch.
    if (batcher != nullptr) {
        batcher->flush();
    }
    driver->enableClipRect(false);
}

bool CBaseNode::hasInverseTransform() {
    // Three states: 0 not computed, 1 inverse at hand, 2 no inverse, as for a node scaled to 0.
    // Remembering 2 spares a new attempt at each call until setAbsoluteTransform brings a
    // different matrix.
    if (m_inverseState == 0) {
        m_inverseState = m_absoluteTransform.computeInverse(m_inverseTransform) ? 1 : 2;
    }
    return m_inverseState == 1;
}

bool CBaseNode::containsPoint(const core::CVector3d& point) {
    if (!hasInverseTransform()) {
        return false;
    }
    // The point arrives in absolute coordinates. Taken back to local ones, the test is against a
    // plain box from 0 to the bounds: for an unscaled, unturned node at (10, 20) the point (15,
    // 30) becomes (5, 10).
    core::CVector3d local = point;
    m_inverseTransform.applyToPoint(local);
    const core::CVector3d bounds = getBounds();
    // The comparisons are strict, so a point on an edge is outside, a box without width or height
    // contains nothing, and a NaN coordinate fails.
    return local.x > 0.0f && local.x < bounds.x && local.y > 0.0f && local.y < bounds.y;
}

// Gives a box around the points that containsPoint can accept, for ruling nodes out cheaply; a
// point inside it still needs the real test. The empty box stands for no point at all, the
// unbounded one for a shape that cannot be bounded reliably.
core::SPlaneBox CBaseNode::getHitBox() {
    const core::CVector3d bounds = getBounds();
    // containsPoint needs an inverse and a box of some width and height.
    if (!hasInverseTransform() || !(bounds.x > 0.0f && bounds.y > 0.0f)) {
        return core::SPlaneBox();
    }
    const core::CMatrix44& m = m_absoluteTransform;
    const core::CMatrix44& inverse = m_inverseTransform;
    // Bounded only when the plane's part of the transform and of its inverse leave the depth out
    // and the transform is affine, as the tree's own transforms are; anything else may be true
    // anywhere in the plane.
    const bool planar = m[8] == 0.0f && m[9] == 0.0f && m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f &&
                        m[15] == 1.0f && inverse[8] == 0.0f && inverse[9] == 0.0f;
    // A nearly flat parallelogram is left to the test itself: its rounding is no longer small.
    const float determinant = m[0] * m[5] - m[1] * m[4];
    // Makes the flatness limit relative to the lengths of the two axes, so it does not depend on
    // size. A scale of 2 gives determinant 4 against a limit of 0.004 and passes. Axes (1, 0) and
    // (1, 0.0005) give 0.0005 against about 0.001 and count as flat.
    const float scale = (std::fabs(m[0]) + std::fabs(m[1])) * (std::fabs(m[4]) + std::fabs(m[5]));
    // Written as a negated greater-than so that a NaN determinant, for which the comparison is
    // false, also ends in the unbounded box.
    if (!planar || !(std::fabs(determinant) > 1e-3f * scale)) {
        return core::SPlaneBox::everywhere();
    }
    core::SPlaneBox box;
    // Once the node is turned or mirrored, any of the four corners can be the outermost, so all of
    // them go in.
    for (const float lx : {0.0f, bounds.x}) {
        for (const float ly : {0.0f, bounds.y}) {
            box.addPoint(m[0] * lx + m[4] * ly + m[12], m[1] * lx + m[5] * ly + m[13]);
        }
    }
    // Wider by far more than the rounding of the test's inverse can move its edges.
    const float reach = std::max(std::max(std::fabs(box.minX), std::fabs(box.maxX)),
                                 std::max(std::fabs(box.minY), std::fabs(box.maxY)));
    // For a box from 0 to 100 both ways the reach is 100 and the margin 0.001 * (1 + 100 + 100 +
    // 100) = 0.301. It grows with the distance from the origin because float rounding does too.
    const float margin = 1e-3f * (1.0f + reach + (box.maxX - box.minX) + (box.maxY - box.minY));
    // Coordinates that overflowed show up here as an infinite or NaN margin, and no finite box
    // could be relied on then.
    if (!std::isfinite(margin)) {
        return core::SPlaneBox::everywhere();
    }
    box.minX -= margin;
    box.minY -= margin;
    box.maxX += margin;
    box.maxY += margin;
    return box;
}

// A plain node is not hit itself, so findNodeAtPoint goes on to its children; a class with a shape
// of its own answers for it by overriding this.
bool CBaseNode::hitTest(const core::CVector3d&) {
    return false;
}

CBaseNode* CBaseNode::findNodeAtPoint(const core::CVector3d& point) {
    // Both flags rule out the whole subtree, not just the node: children of a node that cannot be
    // hit are not asked.
    if (!m_visible || !m_canBeHit) {
        return nullptr;
    }
    if (hitTest(point)) {
        return this;
    }
    // Depth first in list order, after the node itself, and the first hit ends the search. Where
    // two children overlap, the one earlier in the list is found.
    for (uint32_t i = 0; i < m_children.size(); ++i) {
        CBaseNode* child = m_children[i];
        if (!child->m_visible || !child->m_canBeHit) {
            continue;
        }
        if (CBaseNode* found = child->findNodeAtPoint(point)) {
            return found;
        }
    }
    return nullptr;
}

bool CBaseNode::isAncestorOf(const CBaseNode* node) const {
    // Climbs from the node's parent, so a node is not its own ancestor and null gives false. The
    // cost is the node's depth, whatever the size of the tree.
    for (const CBaseNode* above = node != nullptr ? node->m_parent : nullptr; above != nullptr;
         above = above->m_parent) {
        if (above == this) {
            return true;
        }
    }
    return false;
}

CBaseNode* CBaseNode::findChildByName(core::CName name, int32_t depth) const {
    // Direct children are compared before any deeper level, so a near match wins over one further
    // down. Below that the search finishes one child's branch before it starts on the next.
    for (CBaseNode* child : m_children) {
        if (child->m_name == name) {
            return child;
        }
    }
    // Depth counts levels. At 1 it drops to 0 and the search ends with the direct children; at 2
    // it goes on with 1, which adds the grandchildren. -1 means no limit and is passed on
    // unchanged, and 0 turns into -1 here, so it has no limit either.
    if (depth != -1) {
        --depth;
        if (depth <= 0 && depth != -1) {
            return nullptr;
        }
    }
    for (CBaseNode* child : m_children) {
        if (CBaseNode* found = child->findChildByName(name, depth)) {
            return found;
        }
    }
    return nullptr;
}

// Returning false leaves the event unconsumed, so passToChildren goes on to the next child. The
// other handlers that follow here do the same, and a derived class overrides those it needs.
bool CBaseNode::OnEventSceneManagerAttach(CEventSceneManagerAttach*) {
    return false;
}

bool CBaseNode::OnEventSceneTemplatesChanged(CEventSceneTemplatesChanged*) {
    return false;
}

bool CBaseNode::OnEventSceneTemplateForward(CEvent*) {
    return false;
}

bool CBaseNode::OnEventType74(CEvent*) {
    return false;
}

bool CBaseNode::OnEventSceneActionFinished(CEventSceneActionFinished*) {
    return false;
}

bool CBaseNode::OnEventSceneAnimatorStarted(CEventSceneAnimatorStarted*) {
    return false;
}

bool CBaseNode::OnEventSceneStateFinished(CEventSceneStateFinished*) {
    return false;
}

bool CBaseNode::passToParent(int32_t phase, CEvent* event) {
    // The parent's category mask is asked first, so a parent that takes no events of this category
    // is not bothered. At the root the event simply counts as not consumed.
    if (m_parent == nullptr || (m_parent->getEventCategoryMask() & event->getCategory()) == 0) {
        return false;
    }
    return m_parent->dispatch(phase, event);
}

bool CBaseNode::passToChildren(int32_t phase, CEvent* event) {
    // Goes from the last child to the first and stops at the first one that consumes the event. If
    // the call for child 4 of 0 to 4 removes three children, indexes 3 and 2 are passed over and
    // the loop resumes at 1.
    uint32_t index = m_children.size();
    while (index > 0) {
        --index;
        // A handler may have removed children meanwhile.
        if (index >= m_children.size()) {
            continue;
        }
        if (offerToChild(m_children[index], phase, event)) {
            return true;
        }
    }
    return false;
}

bool CBaseNode::offerToChild(CBaseNode* child, int32_t phase, CEvent* event) {
    if ((child->getEventCategoryMask() & event->getCategory()) == 0) {
        return false;
    }
    // Held across its dispatch, which may detach it from its parent.
    child->addRef();
    const bool consumed = child->dispatch(phase, event);
    child->release();
    return consumed;
}

bool CBaseNode::adoptChild(CBaseNode* node) {
    // Null and the node itself are refused. Keeping an ancestor from being added below its own
    // descendant is up to the caller, as the recursive walks would not end on such a ring.
    if (node == nullptr || node == this) {
        return false;
    }
    // Becomes the new parent's reference. It has to be taken before the old parent lets go, or a
    // node held by that parent alone would be destroyed in the move.
    node->addRef();
    if (CBaseNode* old = node->m_parent) {
        // A move within a scene manager's tree keeps what the manager knows of the node.
        old->detachChild(node, old != this && m_sceneManager != old);
    }
    return true;
}

void CBaseNode::addChild(CBaseNode* node) {
    if (!adoptChild(node)) {
        return;
    }
    // An unlisted child gets the parent pointer and the reference but no place in the list, so
    // drawing, hit testing and saving pass it by. It leaves through dropUnlistedChild.
    if (!node->m_unlisted) {
        m_children.push_back(node);
    }
    node->m_parent = this;
    noteWatchedChange();
    // Comes last because, with an owning scene, it applies the default state, and the reports that
    // causes should find the node listed and under its parent.
    node->setSceneManager(m_sceneManager, m_owningScene);
}

void CBaseNode::insertChildAfter(CBaseNode* node, CBaseNode* sibling) {
    if (!adoptChild(node)) {
        return;
    }
    node->m_parent = this;
    node->setSceneManager(m_sceneManager, m_owningScene);
    // The default state's reports may have moved it on meanwhile.
    if (node->m_unlisted || node->m_parent != this) {
        return;
    }
    // Looked up after the scene manager call, which can run handlers that change the list. Without
    // a sibling the node goes to the front; a sibling that is not a child here sends it to the
    // end; a sibling at index 2 puts it at 3.
    const int32_t index = sibling != nullptr ? m_children.indexOf(sibling) : -1;
    if (sibling == nullptr) {
        m_children.push_front(node);
    } else if (index < 0) {
        m_children.push_back(node);
    } else {
        m_children.insert(node, static_cast<uint32_t>(index) + 1);
    }
    noteWatchedChange();
}

bool CBaseNode::removeChild(CBaseNode* node) {
    return detachChild(node, true);
}

bool CBaseNode::detachChild(CBaseNode* node, bool leavingTree) {
    // A child must be listed to be detached. Null, a stranger or an unlisted node gives false and
    // nothing changes.
    const int32_t index = node != nullptr ? m_children.indexOf(node) : -1;
    if (index < 0) {
        return false;
    }
    node->m_parent = nullptr;
    node->setSceneManager(nullptr, nullptr);
    // The gap closes before the reference goes, so that the child's end never sees itself listed.
    m_children.erase(static_cast<uint32_t>(index));
    noteWatchedChange();
    if (leavingTree) {
        forgetRemovedChild(node);
    }
    // Can be the last reference and destroy the node, so nothing may touch it after this.
    node->release();
    return true;
}

void CBaseNode::removeAllChildren() {
    // Taken out first: a child's destruction must not see itself still listed here.
    core::CArray<CBaseNode*> children(m_children);
    m_children.clear();
    noteWatchedChange();
    for (CBaseNode* child : children) {
        child->m_parent = nullptr;
        child->setSceneManager(nullptr, nullptr);
        forgetRemovedChild(child);
        child->release();
    }
}

void CBaseNode::forgetRemovedChild(CBaseNode* child) {
    // A scene manager keeps links, transitions and a task manager for its scenes.
    if (CSceneManager* manager = castTo<CSceneManager>(this)) {
        manager->forgetScene(child);
    }
}

void CBaseNode::detachFromParent() {
    if (m_parent != nullptr) {
        m_parent->removeChild(this);
    }
}

void CBaseNode::setParent(CBaseNode* newParent) {
    // Held across the move, in which the old parent drops its reference.
    addRef();
    // Goes through removeChild, which treats the node as leaving the tree: a scene manager that
    // was its parent forgets it even if it comes straight back. Calling addChild directly avoids
    // that for moves below the same manager. A null new parent leaves the node detached.
    detachFromParent();
    if (newParent != nullptr) {
        newParent->addChild(this);
    }
    release();
}

void CBaseNode::setSceneManager(CSceneManager* sceneManager, CSceneNode* owningScene) {
    m_sceneManager = sceneManager;
    m_owningScene = owningScene;
    // Entering a scene puts the node into its default state. Detaching passes null for both
    // arguments and skips this. The node's own state is applied before its children receive the
    // scene.
    if (owningScene != nullptr) {
        applyDefaultState();
    }
    // Unlisted children are not reached by the walk on the next line, so a class that keeps some
    // passes both values on to them by overriding this hook.
    setUnlistedSceneManager(sceneManager, owningScene);
    forEachChild([&](CBaseNode* child) { child->setSceneManager(sceneManager, owningScene); });
}

void CBaseNode::setUnlistedSceneManager(CSceneManager*, CSceneNode*) {}

void CBaseNode::dropUnlistedChild(CBaseNode* node) {
    // The node has to be flagged unlisted, belong to this parent and be absent from the list.
    // Releasing a listed child here would leave its pointer behind in m_children; detachChild is
    // the way for those.
    if (node == nullptr || !node->m_unlisted || node->m_parent != this || m_children.indexOf(node) >= 0) {
        return;
    }
    node->m_parent = nullptr;
    node->setSceneManager(nullptr, nullptr);
    node->release();
}

void CBaseNode::setPosition(const core::CVector3d& position) {
    // Takes effect on the absolute transform at the next updateWorldTransform. Until then
    // getAbsolutePosition and the hit tests answer with the old place. The other transform setters
    // work the same way.
    m_position = position;
    m_transformDirty = true;
}

void CBaseNode::setPositionZ(float depth) {
    m_position.z = depth;
    m_transformDirty = true;
}

void CBaseNode::setRotation(const core::CVector3d& rotation) {
    m_rotation = rotation;
    m_transformDirty = true;
}

void CBaseNode::setScale(const core::CVector3d& scale) {
    m_scale = scale;
    m_transformDirty = true;
}

void CBaseNode::setBounds(const core::CVector3d& bounds) {
    // Watchers are told of a real change only, while the dirty flag below is set for an equal
    // value as well.
    if (!sameBits(bounds, m_bounds)) {
        noteWatchedChange();
    }
    m_bounds = bounds;
    m_transformDirty = true;
}

void CBaseNode::setPivotPoint(const core::CVector2d& pivotPoint) {
    m_pivotPoint = pivotPoint;
    m_transformDirty = true;
}

void CBaseNode::setTintColor(video::CColor color) {
    m_tintColor = color;
    m_colorDirty = true;
}

int32_t CBaseNode::getLayoutField(ENodeLayoutField field) const {
    // The shift is signed and copies the top bit down: top bits 1111 read back as -1 and 0111 as
    // 7. No mask is needed, since nothing lies above this field.
    if (field == NODE_LAYOUT_ALIGNMENT_X) {
        // The top field reads back signed.
        return static_cast<int32_t>(m_layout) >> NODE_LAYOUT_ALIGNMENT_X;
    }
    // A field's enum value is its shift within the word. At shift 4, the word 0x230 gives 3.
    return static_cast<int32_t>((m_layout >> field) & 0xFu);
}

void CBaseNode::setLayoutField(ENodeLayoutField field, int32_t value) {
    // Clears the field's four bits and puts in the value's low four, leaving the neighbors alone.
    // Values that do not fit are cut: 18 is stored as 2, and -1 as 15.
    const uint32_t mask = 0xFu << field;
    m_layout = (m_layout & ~mask) | ((static_cast<uint32_t>(value) & 0xFu) << field);
}

void CBaseNode::serialize(CProperties* properties) const {
    if (properties == nullptr) {
        return;
    }
    // From here on a value is written only when it differs from what a new node holds, so an
    // untouched node yields an empty set. The names have to match those that deserialize looks
    // for.
    if (!m_name.empty()) {
        properties->setString("Name", m_name.getString());
    }
    if (!m_visible) {
        properties->setBool("Visible", false);
    }
    if (m_position != core::CVector3d()) {
        properties->setVector3d("Position", m_position);
    }
    if (m_rotation != core::CVector3d()) {
        properties->setVector3d("Rotation", m_rotation);
    }
    if (m_scale != kDefaultScale) {
        properties->setVector3d("Scale", m_scale);
    }
    if (m_bounds != kDefaultBounds) {
        properties->setVector3d("Bounds", m_bounds);
    }
    if (m_pivotPoint.x != 0.0f || m_pivotPoint.y != 0.0f) {
        properties->setVector2d("PivotPoint", m_pivotPoint);
    }
    if (m_tintColor.color != kDefaultTintColor) {
        properties->setColor("TintColor", m_tintColor);
    }
    // The whole word goes out as one int, although the property list shows it as six fields. The
    // cast keeps the bits, so a word with its top bit set is written as a negative number, and
    // deserialize casts it back.
    if (m_layout != 0) {
        properties->setInt("NodeLayout", static_cast<int32_t>(m_layout));
    }
    if (!m_defaultState.empty()) {
        properties->setString("DefaultState", m_defaultState.getString());
    }
    if (m_childrenClipped) {
        properties->setBool("ChildrenClipped", true);
    }
    if (!m_canBeHit) {
        properties->setBool("CanBeHit", false);
    }
    if (m_debugDataVisible) {
        properties->setBool("DebugDataVisible", true);
    }
    if (m_bubbleAnimStateEvents) {
        properties->setBool("BubbleAnimStateEvents", true);
    }
}

void CBaseNode::deserialize(CProperties* properties) {
    if (properties == nullptr) {
        return;
    }
    // A property that is absent leaves the current value alone. A sparse set from serialize thus
    // falls back on the constructor's defaults, and a set read onto a filled node overrides just
    // what it names.
    if (properties->hasProperty("Name")) {
        setName(getPropertyName(properties->get("Name")));
    }
    if (properties->hasProperty("Visible")) {
        m_visible = getPropertyBool(properties->get("Visible"));
    }
    if (properties->hasProperty("Position")) {
        setPosition(getPropertyVector3d(properties->get("Position")));
    }
    if (properties->hasProperty("Rotation")) {
        setRotation(getPropertyVector3d(properties->get("Rotation")));
    }
    if (properties->hasProperty("Scale")) {
        setScale(getPropertyVector3d(properties->get("Scale")));
    }
    if (properties->hasProperty("Bounds")) {
        setBounds(getPropertyVector3d(properties->get("Bounds")));
    }
    if (properties->hasProperty("PivotPoint")) {
        setPivotPoint(getPropertyVector2d(properties->get("PivotPoint")));
    }
    if (properties->hasProperty("TintColor")) {
        setTintColor(getPropertyColor(properties->get("TintColor")));
    }
    if (properties->hasProperty("NodeLayout")) {
        m_layout = static_cast<uint32_t>(getPropertyInt(properties->get("NodeLayout")));
    }
    if (properties->hasProperty("DefaultState")) {
        // Stored without being applied, since the states it can name may not have been read yet.
        m_defaultState = getPropertyName(properties->get("DefaultState"));
    }
    if (properties->hasProperty("CanBeHit")) {
        m_canBeHit = getPropertyBool(properties->get("CanBeHit"));
    }
    if (properties->hasProperty("BubbleAnimStateEvents")) {
        m_bubbleAnimStateEvents = getPropertyBool(properties->get("BubbleAnimStateEvents"));
    }
    if (properties->hasProperty("ChildrenClipped")) {
        m_childrenClipped = getPropertyBool(properties->get("ChildrenClipped"));
    }
    if (properties->hasProperty("DebugDataVisible")) {
        m_debugDataVisible = getPropertyBool(properties->get("DebugDataVisible"));
    }
}

bool CBaseNode::loadFromXml(io::IXmlReader* reader, CNodeFactory* factory) {
    if (reader == nullptr) {
        return false;
    }
    bool loaded;
    // The depth counts nested calls, not nodes, as it drops again after each one; siblings do not
    // add up. It is not reset for an included file, so nesting across files shares the one limit.
    if (s_loadDepth >= io::XML_MAX_NESTING_DEPTH) {
        logSceneFileError(reader, "scene nodes are nested too deeply");
        loaded = false;
    } else {
        ++s_loadDepth;
        loaded = readSceneElementContent(reader, getSceneNodeElementName().c_str(), [&]() {
            const core::CStringW& element = reader->getNodeName();
            if (element == kUsesElement) {
                return loadUses(reader);
            }
            if (element == kPropertiesElement) {
                return loadProperties(reader);
            }
            if (element == kStatesElement) {
                return loadStates(reader, factory);
            }
            if (element == getSceneNodeElementName()) {
                return loadChild(reader, factory);
            }
            // Other elements are not interpreted; what they hold is read as this node's.
            return true;
        });
        --s_loadDepth;
    }
    // Runs after a failed read as well, so an override has to cope with a node that is only partly
    // filled.
    onPostLoad();
    return loaded;
}

bool CBaseNode::loadUses(io::IXmlReader* reader) {
    content::CContentManager* manager = getCreationParams().getOwner();
    return readSceneElementContent(reader, kUsesElement, [&]() {
        // Other element names are passed over without an error, and so is everything here when the
        // node has no content manager to ask.
        if (manager != nullptr && reader->getNodeName() == u"AtlasTextureCollection") {
            const core::CStringW path(reader->getAttributeValue(u"Value"));
            // Released at once: the cache keeps the collection for the nodes that use it.
            content::IContentObject* collection =
                manager->requestContent(content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION, path, true);
            releaseAndClear(collection);
        }
        return true;
    });
}

bool CBaseNode::loadProperties(io::IXmlReader* reader) {
    // A temporary set. The values reach the node through deserialize, so a derived class that
    // overrides it picks its own properties from the same element.
    CProperties* properties = new CProperties(getCreationParams().getOwner());
    const bool loaded = properties->loadFromXml(reader, false, core::CStringW(kPropertiesElement));
    // What was read before a break is still the node's.
    deserialize(properties);
    properties->release();
    return loaded;
}

bool CBaseNode::loadStates(io::IXmlReader* reader, CNodeFactory* factory) {
    // The element replaces the states as a whole: a second one in the same node discards what the
    // first brought.
    removeAllStates();
    return readSceneElementContent(reader, kStatesElement, [&]() {
        const core::CStringW& element = reader->getNodeName();
        if (element == kPropertiesElement) {
            CProperties* properties = new CProperties(getCreationParams().getOwner());
            const bool loaded = properties->loadFromXml(reader, false, core::CStringW(kPropertiesElement));
            // The default state can stand here or among the node's own properties, and whichever
            // is read later wins.
            if (properties->hasProperty("DefaultState")) {
                m_defaultState = getPropertyName(properties->get("DefaultState"));
            }
            properties->release();
            return loaded;
        }
        if (element == u"State") {
            const core::CName name{core::CString(reader->getAttributeValue(u"Name"))};
            const core::CName next{core::CString(reader->getAttributeValue(u"NextState"))};
            // Holds the creator's reference until the release below, so an animator that failed to
            // load, or that addState did not keep, is destroyed there.
            CAnimator* animator = new CAnimator(name);
            animator->setNextState(next);
            const bool loaded =
                animator->loadFromXml(reader, m_sceneManager, this, getCreationParams().getOwner(), factory);
            // The first state of a name wins; a broken one is not kept.
            if (loaded) {
                addState(animator);
            }
            animator->release();
            return loaded;
        }
        return true;
    });
}

bool CBaseNode::loadChild(io::IXmlReader* reader, CNodeFactory* factory) {
    const core::CStringW file(reader->getAttributeValue(u"File"));
    // A file reference takes precedence: the element's type and class override are not looked at
    // then.
    if (!file.empty()) {
        return loadChildFile(reader, file);
    }
    // Refusing before the node is made turns into a failed load all the way up, and
    // loadSceneFileRoot then gives no tree rather than a cut one.
    if (!mayMakeMoreNodes()) {
        return false;
    }
    CBaseNode* child = nullptr;
    if (factory != nullptr) {
        const content::CCreationParams params(getCreationParams().getOwner(), core::CStringW());
        const core::CStringW classOverride(reader->getAttributeValue(u"ClassOverride"));
        // The override is tried first, and the element's type is the fallback if that class cannot
        // be made.
        if (!classOverride.empty()) {
            child = factory->createNode(classOverride, params);
        }
        if (child == nullptr) {
            child = factory->createNode(
                core::CStringW(reader->getAttributeValue(getTypeAttributeName().c_str())), params);
        }
    }
    // A class that cannot be made costs this element and what is inside it. The result tells
    // whether skipping went through, so the siblings after it still load.
    if (child == nullptr) {
        // The whole element goes: its content belongs to the node that could not be made.
        return skipSceneElement(reader);
    }
    // Attached first, so that it loads with its parent and scene manager in place.
    addChild(child);
    const bool loaded = child->loadFromXml(reader, factory);
    // The parent's reference from addChild keeps the child. It stays attached with what was read
    // even when its load failed.
    child->release();
    return loaded;
}

bool CBaseNode::loadChildFile(io::IXmlReader* reader, const core::CStringW& path) {
    if (!mayMakeMoreNodes()) {
        return false;
    }
    content::CContentManager* manager = getCreationParams().getOwner();
    if (manager != nullptr) {
        // The same file can be named by different relative paths from different folders, so both
        // lists are searched by the resolved path.
        const core::CStringW resolved = manager->resolvePath(path);
        // If file A includes B and B includes A, both are on the list when A is asked for again.
        // That include is left out with an error line, and the rest of B still loads.
        if (s_filesLoading.indexOf(resolved) >= 0) {
            core::getLogger()->log("Scene file includes itself: " + resolved, core::LOG_ERROR);
        } else if (s_filesFailed.indexOf(resolved) < 0) {
            // The file's own load puts it on the list of files being loaded.
            content::IContentObject* content =
                manager->requestContent(content::CONTENT_TYPE_SCENE_NODE, path, true);
            if (CBaseNode* node = dynamic_cast<CBaseNode*>(content)) {
                addChild(node);
            } else if (!s_filesLoading.empty()) {
                // Recorded only while an outer load runs, because the end of that load is what
                // clears the list. Otherwise the file would stay barred from later attempts.
                s_filesFailed.push_back(resolved);
            }
            releaseAndClear(content);
        }
    }
    // Nothing inside a "File" element is read.
    return skipSceneElement(reader);
}

CBaseNode* loadSceneFileRoot(io::IXmlReader* reader, CNodeFactory* factory, content::CContentManager* manager,
                             const content::CCreationParams& params) {
    if (reader == nullptr || factory == nullptr || manager == nullptr) {
        return nullptr;
    }
    const core::CStringW& element = getSceneNodeElementName();
    bool found = false;
    // Reads past whatever comes first and takes the first scene node element at any depth as the
    // root.
    while (!found && reader->read()) {
        found = reader->getNodeType() == io::XML_NODE_ELEMENT && reader->getNodeName() == element;
    }
    if (!found) {
        logSceneFileError(reader, "the file holds no scene node");
        return nullptr;
    }
    CBaseNode* root = nullptr;
    const core::CStringW classOverride(reader->getAttributeValue(u"ClassOverride"));
    if (!classOverride.empty()) {
        root = factory->createNode(classOverride, params);
    }
    if (root == nullptr) {
        root = factory->createNode(core::CStringW(reader->getAttributeValue(getTypeAttributeName().c_str())),
                                   params);
    }
    if (root == nullptr) {
        logSceneFileError(reader, "the root's class is not registered");
        return nullptr;
    }
    // An included file leaves the mark alone, so its nodes count towards the outermost one. If the
    // counter stands at 501 once the root is made, the mark becomes 500 and one node is charged.
    if (s_filesLoading.empty()) {
        // The root node, made already, counts against its own load.
        s_loadFirstNode = s_nodesMade - 1;
        s_loadOverBudget = false;
    }
    s_filesLoading.push_back(params.getName());
    // Relative paths inside the file resolve against its own folder. The push here and the pop
    // below must stay paired, as must the entry in the list of loading files, so no return may
    // come between them.
    manager->pushBaseFolder(reader->getPath());
    const bool loaded = root->loadFromXml(reader, factory);
    manager->popBaseFolder();
    s_filesLoading.erase(s_filesLoading.size() - 1);
    // Failures are remembered for one outermost load; the next load tries those files afresh.
    if (s_filesLoading.empty()) {
        s_filesFailed.clear();
    }
    // Nothing found later in the file stands in for its root, and a tree cut at the bound of its
    // load is not kept (nor cached) as if it were the file's.
    if (!loaded || s_loadOverBudget) {
        releaseAndClear(root);
    }
    return root;
}

bool CBaseNode::saveToXml(io::IXmlWriter* writer) const {
    if (writer == nullptr) {
        return false;
    }
    // Leaving an unlisted node out counts as success, as it is not part of the saved tree.
    if (m_unlisted) {
        return true;
    }
    // The class name written here is what loading hands to the factory, so a class has to be
    // registered under the name it returns to be read back.
    writer->writeElement(getSceneNodeElementName().c_str(), false, getTypeAttributeName().c_str(),
                         getClassName().c_str());
    writer->writeLineBreak();
    CProperties* properties = new CProperties(getCreationParams().getOwner());
    serialize(properties);
    // An empty set means that everything holds its default, which is also what a node without this
    // element ends up with when read.
    if (properties->getCount() != 0) {
        properties->saveToXml(writer, false, core::CStringW(kPropertiesElement), true);
    }
    properties->release();
    saveStates(writer);
    // Children are written as full elements with no file reference, so nodes that came from an
    // included file become part of this one.
    for (const CBaseNode* child : m_children) {
        child->saveToXml(writer);
    }
    writer->writeClosingTag(getSceneNodeElementName().c_str());
    writer->writeLineBreak();
    return true;
}

void CBaseNode::saveStates(io::IXmlWriter* writer) const {
    // Leaving the element out is not the same as writing an empty one: on reading, loadStates
    // clears the node's states as soon as it meets the element.
    if (m_states.size() == 0) {
        return;
    }
    writer->writeElement(kStatesElement, false);
    writer->writeLineBreak();
    for (core::CMap<int32_t, CAnimator*>::CIterator state = m_states.begin(); state != m_states.end();
         ++state) {
        state.getNode()->getValue()->saveToXml(writer);
    }
    writer->writeClosingTag(kStatesElement);
    writer->writeLineBreak();
}

} // namespace scene
} // namespace tov
