#pragma once

#include "engine/core/Array.h"
#include "engine/core/BoxGrid.h"
#include "engine/core/Color.h"
#include "engine/core/CreationParams.h"
#include "engine/core/EventHandler.h"
#include "engine/core/Map.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Name.h"
#include "engine/core/PropertyDescriptor.h"
#include "engine/core/Strings.h"
#include "engine/io/ContentObject.h"
#include "engine/io/SerializableObject.h"
#include "engine/scene/RenderList.h"

#include <cstdint>

namespace tov {

class CEventSceneManagerAttach;
class CEventSceneTemplatesChanged;
class CEventSceneActionFinished;
class CEventSceneAnimatorStarted;
class CEventSceneAnimatorFinished;
class CEventSceneNotifyStateFinished;
class CEventSceneStateFinished;

namespace io {
class IXmlReader;
class IXmlWriter;
} // namespace io

namespace video {
class IDriver;
} // namespace video

namespace scene {

class CAnimator;
class CNodeFactory;
class CSceneManager;
class CSceneNode;

// The state to try when a node has no state of the name asked for; the empty name when there is
// none. Controls supply their table of visual-state fallbacks.
using StateFallbackFunction = core::CName (*)(core::CName state);

// In a node class's body: the class's type id and its kind test (its own id, then its base's
// chain down to 0). Leaves the class in its public section.
#define TOV_NODE_TYPE(ThisClass, BaseClass, TypeId) TOV_TYPE_ID(BaseClass, TypeId)

// The element and attribute names of scene files, shared with the scene-file processor:
// "SceneNode" and "Type". Static storage.
const core::CStringW& getSceneNodeElementName();
const core::CStringW& getTypeAttributeName();

// The most nodes one scene-file load may make, nested files and copies of cached ones included; a
// load that would make more fails with one ERR line naming its outermost file.
constexpr uint64_t MAX_NODES_PER_SCENE_LOAD = 100000;

// Counts a part as costly as a node (a list's item) against the scene-file load running, if any:
// false, as for a node past the bound, when that load may make no more.
bool countSceneLoadPart();

// The root of the scene file that reader reads, as the scene-file processor builds it: the first
// "SceneNode" element alone, made by factory from "ClassOverride" or else "Type" with params, read
// with the file's path (the reader's) as manager's base folder. One reference for the caller; null,
// with an ERR line naming the file, when the file holds no "SceneNode", when the root's class is
// not registered or when the root fails to load (the reading's own line says why: a broken or cut
// file, an include past MAX_NODES_PER_SCENE_LOAD). A file that the files being loaded include
// again is passed over with an ERR line.
CBaseNode* loadSceneFileRoot(io::IXmlReader* reader, CNodeFactory* factory, content::CContentManager* manager,
                             const content::CCreationParams& params);

// The categories a node accepts from construction: device, frame and scene events and bit 12.
constexpr uint32_t NODE_EVENT_CATEGORY_MASK =
    EVENT_CATEGORY_DEVICE | EVENT_CATEGORY_FRAME | EVENT_CATEGORY_SCENE | 0x1000u;

// The fields of the node's layout word, by the lowest bit of their four; bits 0-7 belong to none.
enum ENodeLayoutField : uint32_t {
    NODE_LAYOUT_ALIGNMENT_X = 28,
    NODE_LAYOUT_ALIGNMENT_Y = 24,
    NODE_LAYOUT_ANCHOR_X = 20,
    NODE_LAYOUT_ANCHOR_Y = 16,
    NODE_LAYOUT_SIZE_POLICY_X = 12,
    NODE_LAYOUT_SIZE_POLICY_Y = 8,
};

// The root class of every node of a scene tree ("BaseNode", type id 0): a name, a local
// transform with the absolute transform derived from it, a tint colour with the absolute colour
// inherited along the tree, flags, a layout word, named states and an ordered list of children,
// each held with one reference. A content object of type 'snod' handed out as clones, read from
// and written to scene files, and reflected through its property list. Main thread only.
class CBaseNode : public IObjectWithProperties,
                  public content::IContentObject,
                  public io::ISerializableObject {
    // Routes the events 42, 43, 44, 74, 75, 76, 77, 80 and 84 to the handlers below.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // The content type typed requests use for every node class.
    static constexpr uint32_t CONTENT_TYPE = content::CONTENT_TYPE_SCENE_NODE;
    static constexpr int32_t getStaticTypeId() { return 0; }

    // A node with the defaults, count 1 for the caller; attached to parent with addChild when one
    // is given (the parent then holds a reference of its own). The scene manager is not owned.
    CBaseNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The class's list: the empty interface list, then "Name" ... "BubbleAnimStateEvents" (19).
    const PropertyList& getPropertyList() const override;
    // The same list without an object.
    static const PropertyList& getStaticPropertyList();
    // A copy of the node and its listed subtree of the same class, made with this node's creation
    // parameters under parent and sceneManager (null: this node's), filled by copyFrom, then
    // onPostLoad. With a parent the parent holds the only reference and the pointer is borrowed;
    // without one the caller holds it.
    virtual CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const;
    // The registered class name, "BaseNode". Static storage.
    virtual const core::CStringW& getClassName() const;
    // The same text. Static storage.
    virtual const core::CStringW& getTypeName() const;
    virtual int32_t getTypeId() const { return getStaticTypeId(); }
    // True for 0; a derived class tests its own id, then asks its base.
    virtual bool isKindOf(int32_t typeId) const { return typeId == 0; }
    // Appends the entries of the visible subtree to list, refreshing a dirty absolute transform
    // and colour first. A ChildrenClipped node with children appends itself once instead of its
    // subtree, which its render then draws. An invisible node adds nothing.
    virtual void collectRenderEntries(CRenderList& list);
    // Draws the subtree of a ChildrenClipped node clipped to the node's box (in window pixels);
    // nothing otherwise or without a driver (not owned).
    virtual void render(video::IDriver* driver);
    // Whether point (in the coordinates of the absolute transforms) lies strictly inside the box
    // from the local origin to Bounds, depth ignored; false when the absolute transform, as last
    // computed, has no inverse. The inverse is computed once per change of the transform.
    virtual bool containsPoint(const core::CVector3d& point);
    // A box of the plane of the absolute coordinates outside which containsPoint is false, a
    // little wider than the region it is true in; empty when it is false everywhere, unbounded
    // when the transform mixes the depth into the plane or nearly flattens the box.
    core::SPlaneBox getHitBox();
    // Whether the node's own visible content is at point; false here (a base node shows none).
    virtual bool hitTest(const core::CVector3d& point);
    // Starts state on the children (not on the node's own states): 82 to the node's own handler,
    // then applyState on each child; 84 reaches the node's handler once every child reported the
    // state finished. A childless node gets 82 and 84 at once. fallback may be null.
    virtual void setState(core::CName state, StateFallbackFunction fallback);
    // Plays the node's own animator of state, stopping the current one, on the owning scene's task
    // manager; a missing state tries fallback (may be null), else is reported to the parent as
    // started and finished at once. The reports carry reported (empty: state itself). The empty
    // state does nothing.
    virtual void applyState(core::CName state, StateFallbackFunction fallback, core::CName reported);
    // Stops each child's current state animator (mode 1 jumps to the end) and clears it.
    virtual void stopChildStateAnimators(int32_t mode);
    // Stops the node's own current state animator, when it has one, and clears it.
    void stopCurrentStateAnimator(int32_t mode);
    // A copy of Bounds: the width, height and depth of the node's box.
    virtual core::CVector3d getBounds() const { return m_bounds; }
    // Computes the absolute transform from the parent's and the local one, then the children's,
    // dirty or not.
    virtual void updateWorldTransform();
    // Computes the absolute colour (the parent's modulated by TintColor), then the children's.
    virtual void updateWorldColor();
    // Reads the "SceneNode" element the reader stands on, up to and including its end tag: its
    // "Properties", "States" (their actions made through factory, or without one the engine
    // services') and "Uses" and its nested "SceneNode" children (created through factory, or
    // requested as 'snod' content beside the file being read when they name a "File").
    // Runs onPostLoad last in every case. False, with an ERR line, when the input ends before the
    // end tag or the nesting is too deep; false for a null reader (without onPostLoad).
    virtual bool loadFromXml(io::IXmlReader* reader, CNodeFactory* factory);
    // Writes the node as a "SceneNode" element with "Type", its non-default properties, its
    // states and its children. False for a null writer; nothing (true) for an unlisted node.
    virtual bool saveToXml(io::IXmlWriter* writer) const;
    // Runs after the node was read from a scene file and after a clone was filled; empty here.
    virtual void onPostLoad();
    // Copies source's values (name, flags, transforms, colour, layout, default state), then clones
    // its children and states under this node. sceneManager is the one the copies get.
    virtual void copyFrom(const CBaseNode* source, CSceneManager* sceneManager);

    // Event handlers; each returns whether it consumed the event. The base node's decline.
    virtual bool OnEventSceneManagerAttach(CEventSceneManagerAttach* event);
    virtual bool OnEventSceneTemplatesChanged(CEventSceneTemplatesChanged* event);
    // Event 44, which carries no payload of its own.
    virtual bool OnEventSceneTemplateForward(CEvent* event);
    // Event 74, which carries no payload of its own.
    virtual bool OnEventType74(CEvent* event);
    virtual bool OnEventSceneActionFinished(CEventSceneActionFinished* event);
    virtual bool OnEventSceneAnimatorStarted(CEventSceneAnimatorStarted* event);
    // The current state animator finished: reports 80 to the parent and, after a normal finish
    // that the parent did not consume, applies the animator's next state.
    virtual bool OnEventSceneAnimatorFinished(CEventSceneAnimatorFinished* event);
    // A child finished a state this node set: counts it down; at 0, 84 to the node's own handler
    // and, when not consumed, to the parent.
    virtual bool OnEventSceneNotifyStateFinished(CEventSceneNotifyStateFinished* event);
    virtual bool OnEventSceneStateFinished(CEventSceneStateFinished* event);

    // A copy of the tree with no parent and no scene manager, count 1 for the caller; null for a
    // class that cannot be copied.
    content::IContentObject* clone() const override;
    uint32_t getContentType() const override { return CONTENT_TYPE; }

    // Adds the keys whose values differ from the defaults: "Name", "Visible", "Position",
    // "Rotation", "Scale", "Bounds", "PivotPoint", "TintColor", "NodeLayout", "DefaultState",
    // "ChildrenClipped", "CanBeHit", "DebugDataVisible", "BubbleAnimStateEvents".
    void serialize(CProperties* properties) const override;
    // Reads each of those keys that is present; a value of another kind reads as the zero value of
    // the field's kind.
    void deserialize(CProperties* properties) override;

    // The parent's dispatch in the same phase, when the parent accepts the event's category;
    // otherwise false.
    bool passToParent(int32_t phase, CEvent* event) override;
    // The children from the last to the first that accept the event's category, each through its
    // dispatch in the same phase; true at the first that consumes the event.
    bool passToChildren(int32_t phase, CEvent* event) override;

    // Whether node lies below this node through its parent chain (unlisted nodes too); false for
    // the node itself and for null.
    bool isAncestorOf(const CBaseNode* node) const;
    // The first node named name: the direct children first, then each child's subtree in order.
    // depth 1 searches the direct children only, n levels below, -1 the whole subtree. Borrowed;
    // null when none.
    CBaseNode* findChildByName(core::CName name, int32_t depth) const;
    // The first visible, hittable node of the subtree whose own hitTest holds at point (this node
    // before its children, the children first to last); borrowed, null when none.
    CBaseNode* findNodeAtPoint(const core::CVector3d& point);
    // Appends node to the children with a reference of this node's, moving it from its old parent
    // when it has one, and gives it this node's scene manager and owning scene. An unlisted node
    // gets the parent and the reference but is not listed. Null and the node itself are ignored.
    void addChild(CBaseNode* node);
    // As addChild, but node goes right after sibling: first when sibling is null, last when
    // sibling is not a child.
    void insertChildAfter(CBaseNode* node, CBaseNode* sibling);
    // Detaches node (its parent, scene manager and owning scene become null, down its subtree) and
    // drops this node's reference, which may destroy it. False when node is not a child.
    bool removeChild(CBaseNode* node);
    // Detaches every child as removeChild does and drops the references.
    void removeAllChildren();
    // The parent's removeChild of this node, when it has a parent.
    void detachFromParent();
    // Moves the node under newParent (null: under none, and then the caller must hold a reference
    // or the node goes).
    void setParent(CBaseNode* newParent);
    uint32_t getChildCount() const { return m_children.size(); }
    // The child at index (below getChildCount; not checked), borrowed.
    CBaseNode* getChild(uint32_t index) const { return m_children[index]; }
    // The parent, not owned; null for a root.
    CBaseNode* getParent() const { return m_parent; }
    // Sets the scene manager and the owning scene (neither owned) on this node and its subtree;
    // with an owning scene each node applies its default state.
    void setSceneManager(CSceneManager* sceneManager, CSceneNode* owningScene);
    CSceneManager* getSceneManager() const { return m_sceneManager; }
    // The scene whose tree the node is in, not owned; null when none.
    CSceneNode* getOwningScene() const { return m_owningScene; }
    // Clones each listed child under target (with target's scene manager) and each state for
    // target, then target applies its default state. Nothing for a null target, for the node
    // itself and for a node below it.
    void cloneChildrenAndStatesTo(CBaseNode* target) const;

    // Keys animator by its state name, takes a reference and becomes its owner; false, leaving the
    // map and animator untouched, when the name is there already or animator is null.
    bool addState(CAnimator* animator);
    // Releases every state (without stopping it) and clears the current animator.
    void removeAllStates();
    // The animator of state, borrowed; null when the node has none.
    CAnimator* getStateAnimator(core::CName state) const;
    uint32_t getStateCount() const { return m_states.size(); }
    // The animator at position index in ascending order of state name id, borrowed; null past
    // the end.
    CAnimator* getStateAnimatorAt(uint32_t index) const;
    // The animator of the state last applied, borrowed; null when none.
    CAnimator* getCurrentStateAnimator() const { return m_currentStateAnimator; }
    // Stops every state animator, in name-id order (mode 1 jumps to the end).
    void stopStateAnimators(int32_t mode);
    // Stops the animator of state, when there is one.
    void stopStateAnimator(core::CName state, int32_t mode);
    // With a default state: stops and clears the current animator, then applies the default state.
    void applyDefaultState();
    // Reports reported as started and finished: toSelf, 82 then 84 to the node's own handler;
    // otherwise 78 then 80 to the parent (bubbling past it with BubbleAnimStateEvents).
    void reportStateCompleted(core::CName reported, bool toSelf);

    // Queues event (count taken) in the scene manager's deferred queue for the parent, in phase,
    // when the node has a scene manager and a parent accepting the event's category; otherwise
    // drops it.
    void postEventToParent(int32_t phase, CEvent* event);
    // The same for handler (not owned; null drops the event).
    void postEvent(IEventHandler* handler, int32_t phase, CEvent* event);

    // The name (empty, id -1, when unnamed); setName interns text given as a string.
    core::CName getName() const { return m_name; }
    void setName(core::CName name);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // The local transform: position (its third component is the depth), rotation in degrees,
    // scale, the node's box size and the pivot point. Each setter marks the transform dirty.
    const core::CVector3d& getPosition() const { return m_position; }
    void setPosition(const core::CVector3d& position);
    // Sets only the depth component of the position.
    void setPositionZ(float depth);
    const core::CVector3d& getRotation() const { return m_rotation; }
    void setRotation(const core::CVector3d& rotation);
    const core::CVector3d& getScale() const { return m_scale; }
    void setScale(const core::CVector3d& scale);
    const core::CVector3d& getBoundsRef() const { return m_bounds; }
    void setBounds(const core::CVector3d& bounds);
    const core::CVector2d& getPivotPoint() const { return m_pivotPoint; }
    void setPivotPoint(const core::CVector2d& pivotPoint);
    // The tint colour; setting it marks the absolute colour dirty.
    video::CColor getTintColor() const { return m_tintColor; }
    void setTintColor(video::CColor color);
    // The colour the node draws with, as last computed.
    video::CColor getAbsoluteColor() const { return m_absoluteColor; }
    // The transform from the node's local space to window pixels, as last computed.
    const core::CMatrix44& getAbsoluteTransform() const { return m_absoluteTransform; }
    // The translation of the absolute transform, as last computed.
    core::CVector3d getAbsolutePosition() const;
    // Computes the absolute transform of the subtree now (updateWorldTransform), for code that
    // moves a node and reads its absolute position in the same frame.
    void callUpdateAbsoluteTransform() { updateWorldTransform(); }

    // The whole layout word ("NodeLayout" in files).
    uint32_t getNodeLayout() const { return m_layout; }
    void setNodeLayout(uint32_t layout) { m_layout = layout; }
    // One field of the layout word: the alignment along x reads signed (-8 to 7), the other fields
    // 0 to 15.
    int32_t getLayoutField(ENodeLayoutField field) const;
    // Replaces only that field's four bits with the low four bits of value.
    void setLayoutField(ENodeLayoutField field, int32_t value);

    // The state applied when the node enters a scene; the empty name for none.
    core::CName getDefaultState() const { return m_defaultState; }
    void setDefaultState(core::CName state) { m_defaultState = state; }
    bool isChildrenClipped() const { return m_childrenClipped; }
    void setChildrenClipped(bool clipped) { m_childrenClipped = clipped; }
    bool getCanBeHit() const { return m_canBeHit; }
    void setCanBeHit(bool canBeHit) { m_canBeHit = canBeHit; }
    bool isDebugDataVisible() const { return m_debugDataVisible; }
    void setDebugDataVisible(bool visible) { m_debugDataVisible = visible; }
    // Whether the node's state reports climb past its parent.
    bool isBubbleAnimStateEvents() const { return m_bubbleAnimStateEvents; }
    void setBubbleAnimStateEvents(bool bubble) { m_bubbleAnimStateEvents = bubble; }
    // An unlisted node is never saved or copied with its parent; set before it is attached, it
    // also stays out of the parent's children (drawn, searched and given events by its maker).
    bool isUnlisted() const { return m_unlisted; }
    void setUnlisted(bool unlisted) { m_unlisted = unlisted; }

    // Whether the absolute transform, and the absolute colour, must be computed again.
    bool isTransformDirty() const { return m_transformDirty; }
    bool isColorDirty() const { return m_colorDirty; }

    // Watching, for indexes of what hit tests and part look-ups see: an index watches the nodes
    // it read on a channel of its own (0 to 7). A watched node counts in the channel's counter,
    // process-wide, every change of its absolute transform, Bounds or name, of its children's
    // list or names, of its template root (a control), and its destruction; the index stays
    // valid while the counter stands. A node stays watched for its life.
    void watch(uint32_t channel) { m_watchChannels |= static_cast<uint8_t>(1u << channel); }
    static uint32_t getWatchCount(uint32_t channel);
    // Counts a change of the node's own that its watchers must see (a subclass's state that its
    // blocking tests read, for example).
    void noteWatchedChange() const;

protected:
    // Removes the children and the states, releasing them.
    ~CBaseNode() override;

    // The common part of every class's clone: a new T with source's creation parameters under
    // parent, filled by copyFrom and onPostLoad; see clone for the references.
    template <class T> static T* cloneAs(const T* source, CBaseNode* parent, CSceneManager* sceneManager) {
        CSceneManager* manager = sceneManager != nullptr ? sceneManager : source->getSceneManager();
        T* copy = new T(source->getCreationParams(), parent, manager);
        finishClone(copy, source, parent, manager);
        return copy;
    }

    // child's dispatch of event in phase when child accepts the event's category (false
    // otherwise), with child held across it; true when consumed.
    static bool offerToChild(CBaseNode* child, int32_t phase, CEvent* event);
    // The local transform: Position + rotation x scale x (point - PivotPoint).
    core::CMatrix44 getRelativeTransform() const;
    // What setState does with children: 82 to the node's own handler, then the state on first (a
    // node counted like a child and started with its setState; may be null), then on each child
    // with applyState. The node's 84 comes once all of them reported.
    void startStateOnChildren(core::CName state, StateFallbackFunction fallback, CBaseNode* first);
    // removeChild, telling the parent's kind when the node leaves the tree rather than moving
    // within it.
    bool detachChild(CBaseNode* node, bool leavingTree);
    // What a parent's removal of child (detached, not yet released) leaves to the parent's kind.
    void forgetRemovedChild(CBaseNode* child);
    // Whether the node has something below it to draw (a child); a clipped node draws only then.
    virtual bool hasRenderChildren() const { return !m_children.empty(); }
    // Appends the entries of what the node draws below itself: each child's, in order.
    virtual void collectChildRenderEntries(CRenderList& list);
    // Hands the scene manager and owning scene on to the unlisted nodes the node attached to
    // itself (nothing here); setSceneManager calls it before it reaches the children.
    virtual void setUnlistedSceneManager(CSceneManager* sceneManager, CSceneNode* owningScene);
    // Detaches node, an unlisted node attached to this one (its parent, scene manager and owning
    // scene become null down its subtree), and drops the reference attaching took; nothing for a
    // node that is not such a node.
    void dropUnlistedChild(CBaseNode* node);
    // The phase of the node's state reports to its parent: 3 (bubbling) with
    // BubbleAnimStateEvents, else 0.
    int32_t getStateNotificationPhase() const;

    // Replaces the absolute transform when transform differs from it, and then forgets its
    // inverse and tells the watchers.
    void setAbsoluteTransform(const core::CMatrix44& transform);
    // Computes the inverse of the absolute transform when the last change left none; whether
    // there is one.
    bool hasInverseTransform();

    // Set when a local transform value changes; the world-transform update clears it.
    bool m_transformDirty = true;
    // Set when the tint changes; the world-colour update clears it.
    bool m_colorDirty = true;

private:
    static void finishClone(CBaseNode* copy, const CBaseNode* source, CBaseNode* parent,
                            CSceneManager* manager);

    bool loadUses(io::IXmlReader* reader);
    bool loadProperties(io::IXmlReader* reader);
    bool loadStates(io::IXmlReader* reader, CNodeFactory* factory);
    bool loadChild(io::IXmlReader* reader, CNodeFactory* factory);
    bool loadChildFile(io::IXmlReader* reader, const core::CStringW& path);
    void saveStates(io::IXmlWriter* writer) const;
    // The first steps of attaching node: takes a reference to it and detaches it from its old
    // parent. False for null and for this node.
    bool adoptChild(CBaseNode* node);
    // Calls visit on each child in order, holding the child across the call and reading the count
    // again after it, since visits may reach handlers that change the children.
    template <class Visit> void forEachChild(Visit visit);

    core::CName m_name;
    core::CMatrix44 m_absoluteTransform;
    // The inverse of m_absoluteTransform once a hit test needed it: m_inverseState 0 until then,
    // 1 when it exists, 2 when there is none.
    core::CMatrix44 m_inverseTransform;
    uint8_t m_inverseState = 0;
    // The channels the node is watched on, one bit each.
    uint8_t m_watchChannels = 0;
    core::CVector3d m_position;
    core::CVector3d m_rotation;
    core::CVector3d m_scale;
    core::CVector3d m_bounds;
    core::CVector2d m_pivotPoint;
    video::CColor m_absoluteColor;
    video::CColor m_tintColor;
    uint32_t m_layout = 0;
    // Not owned.
    CBaseNode* m_parent = nullptr;
    // One reference each, in drawing order.
    core::CArray<CBaseNode*> m_children;
    // State name id to animator, one reference each. Mutable only because the map's search is not
    // const.
    mutable core::CMap<int32_t, CAnimator*> m_states;
    core::CName m_defaultState;
    // The animator of the state last applied; one of m_states, no reference of its own.
    CAnimator* m_currentStateAnimator = nullptr;
    // State name id to the number of children still running a state setState started.
    core::CMap<int32_t, int32_t> m_pendingCounts;
    // Neither owned.
    CSceneManager* m_sceneManager;
    CSceneNode* m_owningScene = nullptr;
    bool m_visible = true;
    bool m_canBeHit = true;
    bool m_debugDataVisible = false;
    bool m_bubbleAnimStateEvents = false;
    bool m_unlisted = false;
    bool m_childrenClipped = false;
};

template <class Visit> void CBaseNode::forEachChild(Visit visit) {
    for (uint32_t i = 0; i < m_children.size(); ++i) {
        CBaseNode* child = m_children[i];
        child->addRef();
        visit(child);
        child->release();
    }
}

} // namespace scene
} // namespace tov
