#pragma once

#include "engine/core/Array.h"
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

namespace scene {

class CNodeFactory;
class CSceneManager;
class CSceneNode;
class CStateRecord;

// In a node class's body: the class's type id and its kind test (its own id, then its base's
// chain down to 0). Leaves the class in its public section.
#define TOV_NODE_TYPE(ThisClass, BaseClass, TypeId) TOV_TYPE_ID(BaseClass, TypeId)

// The element and attribute names of scene files, shared with the scene-file processor:
// "SceneNode" and "Type". Static storage.
const core::CStringW& getSceneNodeElementName();
const core::CStringW& getTypeAttributeName();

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
// transform, a tint colour, flags, a layout word, named states and an ordered list of children,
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
    // Reads the "SceneNode" element the reader stands on, up to and including its end tag: its
    // "Properties", "States" and "Uses" and its nested "SceneNode" children (created through
    // factory, or requested as 'snod' content beside the file being read when they name a "File").
    // Runs onPostLoad last in every case. False, with an ERR line, when the input ends before the
    // end tag or the nesting is too deep; false for a null reader (without onPostLoad).
    virtual bool loadFromXml(io::IXmlReader* reader, CNodeFactory* factory);
    // Writes the node as a "SceneNode" element with "Type", its non-default properties, its
    // states and its children. False for a null writer.
    virtual bool saveToXml(io::IXmlWriter* writer) const;
    // Runs after the node was read from a scene file and after a clone was filled; empty here.
    virtual void onPostLoad();
    // Copies source's values (name, flags, transform, colour, layout, default state), then clones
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
    virtual bool OnEventSceneAnimatorFinished(CEventSceneAnimatorFinished* event);
    virtual bool OnEventSceneNotifyStateFinished(CEventSceneNotifyStateFinished* event);
    virtual bool OnEventSceneStateFinished(CEventSceneStateFinished* event);

    // A copy of the tree with no parent and no scene manager, count 1 for the caller.
    content::IContentObject* clone() const override;
    uint32_t getContentType() const override { return CONTENT_TYPE; }

    // Adds the keys whose values differ from the defaults: "Name", "Visible", "Position",
    // "Rotation", "Scale", "Bounds", "PivotPoint", "TintColor", "NodeLayout", "DefaultState",
    // "ChildrenClipped", "CanBeHit", "DebugDataVisible", "BubbleAnimStateEvents".
    void serialize(CProperties* properties) const override;
    // Reads each of those keys that is present ("DebugDataVisible" excepted); a value of another
    // kind reads as the zero value of the field's kind.
    void deserialize(CProperties* properties) override;

    // The parent's dispatch in the same phase, when the parent accepts the event's category;
    // otherwise false.
    bool passToParent(int32_t phase, CEvent* event) override;
    // The children from the last to the first that accept the event's category, each through its
    // dispatch in the same phase; true at the first that consumes the event.
    bool passToChildren(int32_t phase, CEvent* event) override;

    // Appends node to the children with a reference of this node's, moving it from its old parent
    // when it has one, and gives it this node's scene manager and owning scene. Null and the node
    // itself are ignored.
    void addChild(CBaseNode* node);
    // Detaches node (its parent, scene manager and owning scene become null, down its subtree) and
    // drops this node's reference, which may destroy it. False when node is not a child.
    bool removeChild(CBaseNode* node);
    // Detaches every child (parent and scene manager null) and drops the references.
    void removeAllChildren();
    uint32_t getChildCount() const { return m_children.size(); }
    // The child at index (below getChildCount; not checked), borrowed.
    CBaseNode* getChild(uint32_t index) const { return m_children[index]; }
    // The parent, not owned; null for a root.
    CBaseNode* getParent() const { return m_parent; }
    // Sets the scene manager and the owning scene (neither owned) on this node and its subtree.
    void setSceneManager(CSceneManager* sceneManager, CSceneNode* owningScene);
    CSceneManager* getSceneManager() const { return m_sceneManager; }
    // The scene whose tree the node is in, not owned; null when none.
    CSceneNode* getOwningScene() const { return m_owningScene; }
    // Clones each child under target (with target's scene manager) and each state for target.
    void cloneChildrenAndStatesTo(CBaseNode* target) const;

    // Keys state by its name and takes a reference; false, leaving the map and state untouched,
    // when the name is there already or state is null.
    bool addState(CStateRecord* state);
    // Releases every state.
    void removeAllStates();
    // The state of that name, borrowed; null when the node has none.
    CStateRecord* getStateRecord(core::CName name) const;
    uint32_t getStateCount() const { return m_states.size(); }
    // The state at position index in ascending order of name id, borrowed; null past the end.
    CStateRecord* getStateRecordAt(uint32_t index) const;

    // The name (empty, id -1, when unnamed); setName interns text given as a string.
    core::CName getName() const { return m_name; }
    void setName(core::CName name) { m_name = name; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // The local transform: position (its third component is the depth), rotation in degrees,
    // scale, the node's box size and the pivot point. Each setter marks the transform dirty.
    const core::CVector3d& getPosition() const { return m_position; }
    void setPosition(const core::CVector3d& position);
    const core::CVector3d& getRotation() const { return m_rotation; }
    void setRotation(const core::CVector3d& rotation);
    const core::CVector3d& getScale() const { return m_scale; }
    void setScale(const core::CVector3d& scale);
    const core::CVector3d& getBounds() const { return m_bounds; }
    void setBounds(const core::CVector3d& bounds);
    const core::CVector2d& getPivotPoint() const { return m_pivotPoint; }
    void setPivotPoint(const core::CVector2d& pivotPoint);
    // The tint colour; setting it marks the world colour dirty.
    video::CColor getTintColor() const { return m_tintColor; }
    void setTintColor(video::CColor color);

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

    // Whether the absolute transform, and the absolute colour, must be computed again.
    bool isTransformDirty() const { return m_transformDirty; }
    bool isColorDirty() const { return m_colorDirty; }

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

    // Set when a local transform value changes; the world-transform update clears it.
    bool m_transformDirty = true;
    // Set when the tint changes; the world-colour update clears it.
    bool m_colorDirty = true;

private:
    static void finishClone(CBaseNode* copy, const CBaseNode* source, CBaseNode* parent,
                            CSceneManager* manager);

    bool loadUses(io::IXmlReader* reader);
    bool loadProperties(io::IXmlReader* reader);
    bool loadStates(io::IXmlReader* reader);
    bool loadChild(io::IXmlReader* reader, CNodeFactory* factory);
    bool loadChildFile(io::IXmlReader* reader, const core::CStringW& path);
    void saveStates(io::IXmlWriter* writer) const;

    core::CName m_name;
    core::CVector3d m_position;
    core::CVector3d m_rotation;
    core::CVector3d m_scale;
    core::CVector3d m_bounds;
    core::CVector2d m_pivotPoint;
    video::CColor m_tintColor;
    uint32_t m_layout = 0;
    // Not owned.
    CBaseNode* m_parent = nullptr;
    // One reference each, in drawing order.
    core::CArray<CBaseNode*> m_children;
    // State name id to state, one reference each. Mutable only because the map's search is not
    // const.
    mutable core::CMap<int32_t, CStateRecord*> m_states;
    core::CName m_defaultState;
    // Neither owned.
    CSceneManager* m_sceneManager;
    CSceneNode* m_owningScene = nullptr;
    bool m_visible = true;
    bool m_canBeHit = true;
    bool m_debugDataVisible = false;
    bool m_bubbleAnimStateEvents = false;
    bool m_childrenClipped = false;
};

} // namespace scene
} // namespace tov
