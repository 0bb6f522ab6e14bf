#pragma once

#include "engine/core/Array.h"
#include "engine/core/Name.h"
#include "engine/core/Strings.h"
#include "engine/scene/ControlNode.h"

#include <cstdint>

namespace tov {

class CEventSceneNotifyClick;
class CEventSceneNotifyPress;
class CEventSceneNotifyHoverSet;
class CEventSceneNotifyHoverKill;
class CEventSceneNotifyValueChanged;

namespace scene {

class CSliderNode;
class SAtlasTexture;

// How a list lays its slots out and scrolls ("Orientation").
enum EListOrientation : int32_t {
    // One column, scrolled vertically.
    LIST_VERTICAL = 0,
    // One row, scrolled horizontally.
    LIST_HORIZONTAL = 1,
    // A grid filled column by column and scrolled by columns.
    LIST_GRID_BY_COLUMNS = 2,
    // A grid filled row by row and scrolled by rows.
    LIST_GRID_BY_ROWS = 3,
};

// One item of a list: what its slot shows and the caller's data attached to it.
struct SListItem {
    SListItem() = default;
    // A copy holding references of its own to the images and the user data.
    SListItem(const SListItem& other);
    SListItem& operator=(const SListItem&) = delete;
    // Releases the images and the user data.
    ~SListItem();

    // One text per text column.
    core::CArray<core::CStringW> texts;
    // One frame per image column, one reference each; null allowed.
    core::CArray<SAtlasTexture*> images;
    // The template given to the item's slot when the slot is a control; empty for none.
    core::CName templateName;
    // The state of the slot's "CheckBox".
    bool checked = false;
    // Enabled of the item's slot when the slot is a control.
    bool enabled = true;
    // One reference; null for none.
    IReferenceCounted* userData = nullptr;
};

// The base of the scrolling list control ("BaseListNode", type id 13, built only as the base of
// the list node): it owns the item records, the selection index, the template parts "Element",
// "PrevButton", "NextButton" and "Slider" (direct children of its template root), a plain node
// holding the slots (unlisted: never saved nor copied) and the routing of events to those parts.
// The hooks that make and fill the slots belong to the derived list. Main thread only.
class CBaseListNode : public CControlNode {
    TOV_NODE_TYPE(CBaseListNode, CControlNode, 13)
    // The control's routing, then 65, 67, 57, 59 and 68.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // As the control's constructor; no items, circular, focused by hovering, with an empty items
    // container of its own among its children.
    CBaseListNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The control's list, then "Circular", "Orientation" and "IsSelectWhileListingOn".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CControlNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "BaseListNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // The control's copy; from a base list also the selection, Circular, Orientation,
    // IsSelectWhileListingOn and copies of its items, appended to this list's.
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // Nothing without a scene manager. Otherwise the control's, then the four parts are looked up
    // again among the template root's direct children (the slider only when it is one); the
    // Element is hidden and made unhittable: it is only the slots' template.
    void applyTemplate() override;

    // The control's keys, then "SelectedItem" when not 0, "Circular" when false, "Orientation"
    // when not 0 and "IsSelectWhileListingOn" when true.
    void serialize(CProperties* properties) const override;
    // The control's keys, then "Circular", "Orientation" (through setOrientation) and
    // "IsSelectWhileListingOn" when present; a value of another kind reads as false or 0.
    void deserialize(CProperties* properties) override;

    // The control's rule; what it leaves is offered in the same phase to the scroll buttons, the
    // slider (not a key event) and the slots from the first. While the list is disabled or
    // invisible, input reaches no part.
    bool passToChildren(int32_t phase, CEvent* event) override;

    // Makes the slots again; nothing here.
    virtual void rebuildSlots();
    // The list's reactions to its parts' notifications; each returns whether it consumed the
    // event. Here all decline.
    virtual bool OnEventSceneNotifyClick(CEventSceneNotifyClick* event);
    virtual bool OnEventSceneNotifyPress(CEventSceneNotifyPress* event);
    virtual bool OnEventSceneNotifyHoverSet(CEventSceneNotifyHoverSet* event);
    virtual bool OnEventSceneNotifyHoverKill(CEventSceneNotifyHoverKill* event);
    virtual bool OnEventSceneNotifyValueChanged(CEventSceneNotifyValueChanged* event);

    // An EListOrientation; any other value (compared unsigned) stores 0. Then rebuildSlots.
    void setOrientation(int32_t orientation);
    int32_t getOrientation() const { return m_orientation; }
    // Whether indexes wrap around the ends; refreshes nothing.
    void setCircular(bool circular) { m_circular = circular; }
    bool isCircular() const { return m_circular; }
    // Whether scrolling by the buttons or the slider also selects the new top item.
    void setSelectWhileListingOn(bool on) { m_selectWhileListing = on; }
    bool isSelectWhileListingOn() const { return m_selectWhileListing; }
    int32_t getSelectedIndex() const { return m_selectedIndex; }
    int32_t getItemCount() const { return static_cast<int32_t>(m_items.size()); }

    // An item's template name; the setter ignores an index past the end, the getter gives the
    // empty name there.
    void setItemTemplate(uint32_t item, core::CName name);
    core::CName getItemTemplate(uint32_t item) const;
    // An item's checked and enabled flags; past the end the setters do nothing and the getters
    // give false.
    void setItemChecked(uint32_t item, bool checked);
    bool isItemChecked(uint32_t item) const;
    void setItemEnabled(uint32_t item, bool enabled);
    bool isItemEnabled(uint32_t item) const;
    // Shows or hides the scroll buttons, when present.
    void setNavigationButtonsVisible(bool visible);

    // The parts found at the last template application, borrowed; null when missing.
    CBaseNode* getElement() const { return m_element; }
    CBaseNode* getPrevButton() const { return m_prevButton; }
    CBaseNode* getNextButton() const { return m_nextButton; }
    CSliderNode* getSlider() const { return m_slider; }
    // The node whose children are the slots, borrowed.
    CBaseNode* getItemsContainer() const { return m_itemsContainer; }
    // The grid of slots as last computed.
    int32_t getColumns() const { return m_columns; }
    int32_t getRows() const { return m_rows; }
    // The number of slots.
    int32_t getSlotCount() const { return static_cast<int32_t>(m_itemsContainer->getChildCount()); }

protected:
    // Releases the parts and the items container and deletes the items.
    ~CBaseListNode() override;

    // The item at index, borrowed; null past either end.
    SListItem* findItem(uint32_t index) const { return index < m_items.size() ? m_items[index] : nullptr; }
    // The index of the slot node is, or -1 when it is none of the slots.
    int32_t indexOfSlot(const CBaseNode* node) const;

    // Owned.
    core::CArray<SListItem*> m_items;
    int32_t m_orientation = LIST_VERTICAL;
    bool m_circular = true;
    int32_t m_selectedIndex = 0;
    bool m_selectWhileListing = false;
    // One reference of the list's own besides the child reference, so that it outlives any
    // removal of the list's children.
    CBaseNode* m_itemsContainer = nullptr;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    // One reference each.
    CBaseNode* m_element = nullptr;
    CBaseNode* m_prevButton = nullptr;
    CBaseNode* m_nextButton = nullptr;
    CSliderNode* m_slider = nullptr;
};

} // namespace scene
} // namespace tov
