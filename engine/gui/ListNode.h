#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "engine/gui/BaseListNode.h"

#include <cstdint>

namespace tov {
namespace scene {

// The list control of scene files ("ListNode", type id 14). Its slots are clones of the template
// part "Element", named "Element0", "Element1" ..., as many as the list's Bounds hold whole
// Elements (one column or one row for the one-line orientations), laid out as a grid under the
// items container. The top item shows in slot 0; the slots show the items from there on (wrapping
// round the end when circular), each slot's "Text" children the item's text columns, its "Image"
// children the image columns and its "CheckBox" the checked flag. Arrow keys, slot presses, the
// scroll buttons and the slider move the selection and the window; the list posts what they do as
// the events 68 to 73 to its parent. Content setters do not refresh: refreshItems shows them.
// Main thread only.
class CListNode : public CBaseListNode {
    TOV_NODE_TYPE(CListNode, CBaseListNode, 14)

    // Most items a list keeps, and most slots its grid makes: sizes come from files.
    static constexpr int32_t MAX_ITEMS = 65536;
    static constexpr int32_t MAX_SLOTS = 4096;

    // As the base list's constructor; top item 0, no separation, no columns.
    CListNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The base list's list, then "SelectedItem", "TopItem", "ItemsCount", "Strings",
    // "SeparationItemIndex" and "SeparatorWidth".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CBaseListNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "ListNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // The base list's copy; from a list node also the top item and the separation (the slots come
    // with the copy's own template).
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // Nothing without a scene manager. Otherwise the base list's; with an Element the columns and
    // the slots are made again and filled.
    void applyTemplate() override;
    // Selects the selected item again, scrolling it into view.
    void focusDefaultChild() override;
    // An arrow key along the orientation moves the selection by its step (rows or columns across a
    // grid), scrolling it into view (true); other keys, and a step that leaves the selection where
    // it is, go to the control's navigation.
    bool OnEventKeyDown(CEventKeyDown* event) override;

    // The base list's keys, then "TopItem" when not 0, "ItemsCount" when not 0, "Strings" (text
    // column 0 of every item) when there are items, "SeparationItemIndex" when 0 or more and
    // "SeparatorWidth" outside -1e-6 .. 1e-6.
    void serialize(CProperties* properties) const override;
    // The base list's keys, then "ItemsCount", "SelectedItem" (scrolled into view), "TopItem",
    // "Strings", "SeparationItemIndex" and "SeparatorWidth" when present; a value of another kind
    // reads as 0 or empty. A file with "Strings" ends with as many items as strings.
    void deserialize(CProperties* properties) override;

    // Removes every slot, computes the grid and, with an Element, clones it columns x rows times
    // under the items container (visible, hittable), then lays the slots out.
    void rebuildSlots() override;
    // 65 from a slot: true (the click goes no further); false for any other control.
    bool OnEventSceneNotifyClick(CEventSceneNotifyClick* event) override;
    // 67: the scroll buttons scroll by a line (and with IsSelectWhileListingOn select the new top
    // item); a slot, or a direct child of a slot, selects its item and posts 70; a slot's
    // "CheckBox" check box stores its flag in the item and posts 71. Then 68 when the selection or
    // the top item moved. False, changing nothing, for any other control.
    bool OnEventSceneNotifyPress(CEventSceneNotifyPress* event) override;
    // 57 and 59 of a slot itself post 72 and 73 with its item (nothing without items) and are
    // consumed; false for any other control.
    bool OnEventSceneNotifyHoverSet(CEventSceneNotifyHoverSet* event) override;
    bool OnEventSceneNotifyHoverKill(CEventSceneNotifyHoverKill* event) override;
    // 68 of the slider: the top item becomes the slider's whole value in lines (and with
    // IsSelectWhileListingOn the selection follows); true. False for any other sender.
    bool OnEventSceneNotifyValueChanged(CEventSceneNotifyValueChanged* event) override;
    // For a list that is not circular, enables the scroll buttons that can scroll.
    virtual void updateNavigationButtons();

    // setSelectedIndex (index, true).
    void selectItem(int32_t index);
    // Selects wrapIndex (index). An item not shown loses the list's focused child its focus and,
    // with scrollIntoView, becomes the top item; a shown one's slot takes the focus while the list
    // has it. Posts 69 when the selection changed.
    void setSelectedIndex(int32_t index, bool scrollIntoView);
    // The top item becomes clampTopItem (index), 0 when the slots hold every item; then the slots
    // are filled, the selection normalised and the slider moved.
    void setTopItem(int32_t index);
    int32_t getTopItem() const { return m_topItem; }
    // setTopItem (index), then setSelectedIndex (index, false).
    void scrollToItem(int32_t index);
    // index as an item index: wrapped round the ends when circular, else held at them; 0 for an
    // empty list.
    int32_t wrapIndex(int32_t index) const;
    // index as a top item: wrapIndex when circular; else 0 .. the last line's start that still
    // fills the window.
    int32_t clampTopItem(int32_t index) const;
    // The number of lines the window shows, the items per line (the scroll step) and the lines the
    // items fill.
    void getPageMetrics(int32_t& visibleLines, int32_t& perLine, int32_t& lineCount) const;
    // The slot that shows item, counting from the top item (wrapped round the end); outside
    // 0 .. slotCount - 1 or -1 when not shown.
    int32_t getSlotOfItem(int32_t item) const;
    bool isItemVisible(int32_t item) const;
    // Sets the slider's range to the lines, its value to the top item's line and its page to the
    // visible lines; nothing without a slider or lines.
    void updateSlider();

    // Sets the number of items (0 .. MAX_ITEMS), adding empty items at the end or deleting from
    // it; then the top item is clamped again, the slots filled and the selection normalised.
    void setItemCount(int32_t count);
    // Inserts an empty item before index, which must lie in 0 .. itemCount (otherwise nothing
    // changes); then setTopItem (topItem).
    void insertItem(int32_t index);
    // Deletes the item at index, then as setItemCount; nothing for an index outside the items.
    void removeItem(int32_t index);
    // Stores text in an item's text column, adding empty texts up to it; nothing for an item or
    // column outside the items.
    void setItemText(int32_t item, int32_t column, const core::CStringW& text);
    // The text, or a shared empty string outside the items or the columns.
    const core::CStringW& getItemText(int32_t item, int32_t column) const;
    // Holds image (may be null) in an item's image column, adding nulls up to it; nothing for an
    // item or column outside the items.
    void setItemImage(int32_t item, int32_t column, SAtlasTexture* image);
    // The image, borrowed; null outside the items or the columns.
    SAtlasTexture* getItemImage(int32_t item, int32_t column) const;
    // Holds object (may be null) with a reference as the item's data; nothing outside the items.
    void setItemData(int32_t item, IReferenceCounted* object);
    // The item's data, borrowed; null outside the items.
    IReferenceCounted* getItemData(int32_t item) const;
    // One item per string, the string its text column 0; then refreshItems.
    void setStrings(const core::CArray<core::CStringW>& strings);
    // Text column 0 of every item, empty for an item without texts.
    core::CArray<core::CStringW> getStrings() const;
    // Shows the items from the top item in the slots (hiding slots without one), marks the
    // selected item's slot "Focus", then lays the slots out and updates the slider and buttons.
    void refreshItems();
    // The grid from the list's and the Element's Bounds; more than MAX_SLOTS slots give none.
    void computeGrid();
    // Places the slots by the orientation; nothing with fewer slots than the grid needs.
    void layoutSlots();
    // The Element's direct children that show text columns ("Text" text nodes) and image columns
    // ("Image" sprite nodes), by child index.
    void findItemColumns();
    // The slot node, borrowed; null outside the slots.
    CBaseNode* getSlot(int32_t index) const;
    // The slot's Position; (0, 0, 0) outside the slots.
    core::CVector3d getSlotPosition(int32_t index) const;
    // The Element's Bounds x and y; (0, 0) without an Element.
    core::CVector2d getElementSize() const;
    // The slot index after which a one-line list leaves a gap; -1 for none. Laid out at the next
    // refresh.
    void setSeparationItemIndex(int32_t index) { m_separationItemIndex = index; }
    int32_t getSeparationItemIndex() const { return m_separationItemIndex; }
    // The gap, in Element heights (vertical) or widths (horizontal).
    void setSeparatorWidth(float width) { m_separatorWidth = width; }
    float getSeparatorWidth() const { return m_separatorWidth; }
    // The Element's child indexes of the columns, as last found.
    const core::CArray<int32_t>& getTextColumns() const { return m_textColumns; }
    const core::CArray<int32_t>& getImageColumns() const { return m_imageColumns; }

protected:
    ~CListNode() override = default;

private:
    // What pressing slot (or a child of it, pressed) does: selects its item, posts 70.
    void selectPressedItem(int32_t slot, const CBaseNode* pressed);
    // Fills slot from item.
    void showItemInSlot(CBaseNode* slot, uint32_t item);
    // Scrolls to top (already clamped) by the buttons or the slider.
    void scrollBy(int32_t top);
    // Posts Event with the item of node when node is a slot (nothing without items); whether it is
    // one.
    template <class Event> bool notifySlotHover(const CBaseNode* node);

    int32_t m_topItem = 0;
    int32_t m_separationItemIndex = -1;
    float m_separatorWidth = 0.0f;
    core::CArray<int32_t> m_imageColumns;
    core::CArray<int32_t> m_textColumns;
};

} // namespace scene
} // namespace tov
