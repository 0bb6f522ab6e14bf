/*
 * Runs a list control that shows a movable window of items in a fixed set of slot nodes cloned
 * from the template's Element. Applying the template finds the text and image columns, builds the
 * slots and fills them; from then on the top item and the selected index drive what is shown.
 * Keys, presses and the slider end up in setSelectedIndex, setTopItem or selectPressedItem, and
 * setTopItem refills the slots through refreshItems. Many of these calls reach handlers that may
 * drop the list or change its items, so methods hold a reference to the list and look slots and
 * records up again. What happened is reported to the parent through posted events.
 */
#include "engine/gui/ListNode.h"

#include "engine/core/Properties.h"
#include "engine/gui/CheckBoxNode.h"
#include "engine/gui/GuiEvents.h"
#include "engine/gui/SliderNode.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/SceneEvents.h"
#include "engine/video/AtlasTexture.h"

#include <limits>

namespace tov {
namespace scene {

namespace {

// Virtual-key codes of the first and last arrow; up and right lie between them.
constexpr uint32_t kKeyLeft = 37;
constexpr uint32_t kKeyDown = 40;

// Keeps a node alive across calls that reach handlers, which may drop it.
using NodeHold = core::CRefHolder<CBaseNode>;

// Adds the reference that the holder then keeps until its scope ends. Null gives an empty holder.
NodeHold hold(CBaseNode* node) {
    return NodeHold(IReferenceCounted::addRefIfNotNull(node));
}

// Built on the first call and kept, so the comparisons made per child or per press do not make the
// name again. The two functions below work the same way.
core::CName textPartName() {
    static const core::CName s_name("Text");
    return s_name;
}

core::CName imagePartName() {
    static const core::CName s_name("Image");
    return s_name;
}

core::CName checkBoxPartName() {
    static const core::CName s_name("CheckBox");
    return s_name;
}

// How many Elements of extent element fit whole into extent, in floating point; 0 for a zero or
// negative ratio, and more than CListNode::MAX_SLOTS stays just above it.
int32_t fitCount(float extent, float element) {
    // A zero extent would make the division below meaningless, so such an Element fits no times.
    if (element == 0.0f) {
        return 0;
    }
    const float ratio = extent / element;
    // Written as a negation so that a NaN ratio also gives 0; a plain ratio < 1 test would let it
    // through to the cast.
    if (!(ratio >= 1.0f)) {
        return 0;
    }
    // Capped before the cast, because converting a float beyond the int range is undefined. The
    // cap is one above the limit, so that computeGrid still sees the grid as too large instead of
    // quietly accepting 4096. An extent of 100 with Elements of 30 gives 3.33, so 3.
    return ratio > static_cast<float>(CListNode::MAX_SLOTS) ? CListNode::MAX_SLOTS + 1
                                                            : static_cast<int32_t>(ratio);
}

// value held inside the int range.
int32_t clampToInt(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Posts a list event from list to its parent (phase 3).
template <class Event, class... Args> void postListEvent(CListNode* list, Args... args) {
    // The new event's first reference belongs to this function, which gives it up after posting.
    Event* event = new Event(list, args...);
    list->postEventToParent(EVENT_PHASE_HANDLER_THEN_PARENT, event);
    event->release();
}

// Appends the base list's properties first, so they come before this class's own. The result is
// there just to initialise a static in getStaticPropertyList.
bool buildListNodeList(PropertyList& list) {
    appendPropertyList(list, CBaseListNode::getStaticPropertyList());
    // The setter is selectItem because a property setter takes one value, while setSelectedIndex
    // needs two arguments.
    list.push_back(makePropertyDescriptor<CListNode, &CListNode::getSelectedIndex, &CListNode::selectItem>(
        "SelectedItem"));
    list.push_back(
        makePropertyDescriptor<CListNode, &CListNode::getTopItem, &CListNode::setTopItem>("TopItem"));
    list.push_back(
        makePropertyDescriptor<CListNode, &CListNode::getItemCount, &CListNode::setItemCount>("ItemsCount"));
    list.push_back(
        makePropertyDescriptor<CListNode, &CListNode::getStrings, &CListNode::setStrings>("Strings"));
    list.push_back(makePropertyDescriptor<CListNode, &CListNode::getSeparationItemIndex,
                                          &CListNode::setSeparationItemIndex>("SeparationItemIndex"));
    list.push_back(
        makePropertyDescriptor<CListNode, &CListNode::getSeparatorWidth, &CListNode::setSeparatorWidth>(
            "SeparatorWidth"));
    return true;
}

} // namespace

CListNode::CListNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager)
    : CBaseListNode(params, parent, sceneManager) {}

const PropertyList& CListNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CListNode::getStaticPropertyList() {
    static PropertyList s_list;
    // Initialising this static runs the builder once, on the first call; later calls return the
    // filled list.
    static const bool s_built = buildListNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CListNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CListNode::getClassName() const {
    static const core::CStringW s_name(u"ListNode");
    return s_name;
}

const core::CStringW& CListNode::getTypeName() const {
    return getClassName();
}

void CListNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CBaseListNode::copyFrom(source, sceneManager);
    const CListNode* list = castTo<const CListNode>(source);
    // Any node that is not a list has none of these fields, and copying a list onto itself changes
    // nothing.
    if (list == nullptr || list == this) {
        return;
    }
    // Assigned directly, without clamping or refreshing. The column indexes are not copied, as
    // applyTemplate finds them again from the list's own Element.
    m_topItem = list->m_topItem;
    m_separationItemIndex = list->m_separationItemIndex;
    m_separatorWidth = list->m_separatorWidth;
}

void CListNode::applyTemplate() {
    if (getSceneManager() == nullptr) {
        return;
    }
    // Both the base call and the refilling can reach handlers that drop the list, and members are
    // used after them.
    const NodeHold self = hold(this);
    CBaseListNode::applyTemplate();
    if (m_element != nullptr) {
        // The order matters: refreshItems fills the slots that rebuildSlots makes, and does so by
        // the child indexes that findItemColumns collects.
        findItemColumns();
        rebuildSlots();
        refreshItems();
    }
}

void CListNode::focusDefaultChild() {
    // The index does not change, so no selection event is posted. The call is made for its other
    // effects: scrolling a hidden selection into view, or giving its slot the focus.
    setSelectedIndex(m_selectedIndex, true);
}

bool CListNode::OnEventKeyDown(CEventKeyDown* event) {
    // The step of each arrow (left, up, right, down) by orientation; 0 for none.
    const int32_t steps[4][4] = {
        {0, -1, 0, 1},
        {-1, 0, 1, 0},
        {-m_rows, -1, m_rows, 1},
        {-1, -m_columns, 1, m_columns},
    };
    const uint32_t key = event->getKeyCode();
    // The codes run left 37, up 38, right 39, down 40, the same order as the table's columns, so
    // key - kKeyLeft is a valid column index.
    if (key >= kKeyLeft && key <= kKeyDown) {
        const int32_t step = steps[m_orientation][key - kKeyLeft];
        // In a grid by rows with 4 columns and 10 items, down from item 8 asks for 12: a circular
        // list goes to item 2, any other stops at item 9.
        const int32_t next = wrapIndex(m_selectedIndex + step);
        // An arrow with step 0, or one at the end of a list that is not circular, leaves next
        // unchanged and falls through to the base class, which can then move the focus elsewhere.
        if (next != m_selectedIndex) {
            setSelectedIndex(next, true);
            return true;
        }
    }
    return CBaseListNode::OnEventKeyDown(event);
}

// Window and selection.

int32_t CListNode::wrapIndex(int32_t index) const {
    const int32_t count = getItemCount();
    // Index 0 stands for an empty list too, so a caller that needs a real item must also compare
    // the result with the item count, as selectPressedItem does.
    if (count < 1) {
        return 0;
    }
    if (index >= 0 && index < count) {
        return index;
    }
    if (index >= count) {
        // With 5 items, index 7 becomes 2 when circular and 4 otherwise.
        return m_circular ? index % count : count - 1;
    }
    if (!m_circular) {
        return 0;
    }
    // Counted back from the end: -1 is the last item.
    const int32_t rest = index % count;
    // The remainder of a negative index is zero or negative in C++. With 5 items, -7 leaves -2 and
    // gives item 3, while -5 leaves 0 and gives item 0.
    return rest < 0 ? rest + count : 0;
}

void CListNode::getPageMetrics(int32_t& visibleLines, int32_t& perLine, int32_t& lineCount) const {
    // A line is what one scroll step moves: a single item in the one-line orientations, a whole
    // column or a whole row in the grids.
    switch (m_orientation) {
    case LIST_HORIZONTAL:
        perLine = 1;
        visibleLines = m_columns;
        break;
    case LIST_GRID_BY_COLUMNS:
        perLine = m_rows;
        visibleLines = m_columns;
        break;
    case LIST_GRID_BY_ROWS:
        perLine = m_columns;
        visibleLines = m_rows;
        break;
    default:
        perLine = 1;
        visibleLines = m_rows;
        break;
    }
    // Rounded up so that a partly filled last line counts: 10 items at 3 per line make 4 lines. A
    // grid without rows or columns can have perLine 0, which must not divide.
    lineCount = perLine > 0 ? (getItemCount() + perLine - 1) / perLine : 0;
}

int32_t CListNode::clampTopItem(int32_t index) const {
    if (m_circular) {
        return wrapIndex(index);
    }
    int32_t visibleLines, perLine, lineCount;
    getPageMetrics(visibleLines, perLine, lineCount);
    if (getItemCount() < 1 || m_rows * m_columns < 1 || index < 0) {
        return 0;
    }
    // Not rounded to a line start.
    const int32_t maxTop = (lineCount - visibleLines) * perLine;
    // With 10 items, 3 per line and 2 visible lines there are 4 lines, so maxTop is (4 - 2) * 3 =
    // 6: index 7 becomes 6, while 4 stays 4. When the items fill fewer lines than the window,
    // maxTop is negative and the top item is 0.
    return index < maxTop ? index : (maxTop > 0 ? maxTop : 0);
}

int32_t CListNode::getSlotOfItem(int32_t item) const {
    const int32_t count = getItemCount();
    if (count == 0) {
        return -1;
    }
    const int32_t slots = getSlotCount();
    // Taken when the window ends before the last item, or when item lies between the top item and
    // the end. The result is a plain distance and may be negative or past the last slot, so
    // callers check it against the slot range.
    if (m_topItem + slots < count || (m_topItem <= item && item < count)) {
        return item - m_topItem;
    }
    if (item < 0) {
        return -1;
    }
    // The slots past the end show the first items again.
    const int32_t wrapEnd = (m_topItem + slots) % count;
    // With 10 items, top item 8 and 4 slots, wrapEnd is 12 % 10 = 2. Items 0 and 1 are then in
    // slots 2 and 3, and item 5 gives -1. This must agree with the wrapping in refreshItems.
    return item < wrapEnd ? slots + item - wrapEnd : -1;
}

bool CListNode::isItemVisible(int32_t item) const {
    const int32_t slot = getSlotOfItem(item);
    return slot >= 0 && slot < getSlotCount();
}

void CListNode::selectItem(int32_t index) {
    setSelectedIndex(index, true);
}

void CListNode::setSelectedIndex(int32_t index, bool scrollIntoView) {
    // Focus changes and scrolling below can reach handlers that drop the list.
    const NodeHold self = hold(this);
    const int32_t before = m_selectedIndex;
    // Stored before any scrolling, because setTopItem selects m_selectedIndex again and has to
    // find the new value there.
    m_selectedIndex = wrapIndex(index);
    const int32_t slot = getSlotOfItem(m_selectedIndex);
    if (slot < 0 || slot >= getSlotCount()) {
        // The selected item has no slot now, so the focus is taken from the child that had it
        // instead of staying on a slot that shows some other item.
        if (CControlNode* focused = castTo<CControlNode>(getFocusedChild())) {
            focused->setFocus(false);
        }
        if (scrollIntoView) {
            // setTopItem calls back into this method with scrollIntoView false, which ends the
            // recursion after one round.
            setTopItem(m_selectedIndex);
        }
    } else if (isFocused()) {
        // While the list has the focus, the focus follows the selection to its slot. The isFocused
        // test avoids setting it twice.
        CControlNode* shown = castTo<CControlNode>(getSlot(slot));
        if (shown != nullptr && !shown->isFocused()) {
            shown->setFocus(true);
        }
    }
    // The nested call made through setTopItem starts from the index already stored, so one change
    // gives one event, posted here after the scrolling is done.
    if (m_selectedIndex != before) {
        postListEvent<CEventSceneNotifyListSelectionChanged>(this, m_selectedIndex);
    }
}

void CListNode::setTopItem(int32_t index) {
    const NodeHold self = hold(this);
    // When every item has a slot there is nothing to scroll, so the top stays at 0 even for a
    // circular list.
    m_topItem = getSlotCount() >= getItemCount() ? 0 : clampTopItem(index);
    refreshItems();
    // Brings the selection back into range after the item count has changed, and passes false
    // because scrolling from here would call this method again.
    setSelectedIndex(m_selectedIndex, false);
    updateSlider();
}

void CListNode::scrollToItem(int32_t index) {
    setTopItem(index);
    setSelectedIndex(index, false);
}

void CListNode::scrollBy(int32_t top) {
    // The selection takes top as passed in, not the value setTopItem may have clamped it to.
    setTopItem(top);
    if (m_selectWhileListing) {
        setSelectedIndex(top, false);
    }
}

void CListNode::updateSlider() {
    if (m_slider == nullptr) {
        return;
    }
    int32_t visibleLines, perLine, lineCount;
    getPageMetrics(visibleLines, perLine, lineCount);
    // Besides having nothing to show, a zero perLine would divide by zero below.
    if (visibleLines == 0 || perLine == 0 || lineCount == 0) {
        return;
    }
    m_slider->setMinValue(0.0f);
    m_slider->setMaxValue(static_cast<float>(lineCount));
    // The slider counts lines, not items: top item 6 at 3 per line gives value 2.
    // OnEventSceneNotifyValueChanged multiplies by perLine to get back.
    m_slider->setValue(static_cast<float>(m_topItem / perLine));
    m_slider->setPageSize(static_cast<float>(visibleLines));
}

void CListNode::updateNavigationButtons() {
    // A circular list can be scrolled from any position, so its buttons keep the state they have.
    if (m_circular) {
        return;
    }
    if (CControlNode* prev = castTo<CControlNode>(m_prevButton)) {
        prev->setEnabled(m_topItem != 0);
    }
    if (CControlNode* next = castTo<CControlNode>(m_nextButton)) {
        // Asks whether one item further would still move the window. At the last possible top item
        // the clamp returns the same index and the button is disabled.
        next->setEnabled(clampTopItem(m_topItem + 1) != m_topItem);
    }
}

// Notifications of the parts.

bool CListNode::OnEventSceneNotifyClick(CEventSceneNotifyClick* event) {
    return indexOfSlot(event->getControl()) >= 0;
}

bool CListNode::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    const CBaseNode* pressed = event->getControl();
    if (pressed == nullptr) {
        return false;
    }
    // Scrolling reaches handlers, and the list's members are read again at the end.
    const NodeHold self = hold(this);
    const int32_t selectedBefore = m_selectedIndex;
    const int32_t topBefore = m_topItem;
    // One line's worth of items, so that a button moves a grid by a whole column or row.
    const int32_t step =
        m_orientation == LIST_GRID_BY_COLUMNS ? m_rows : (m_orientation == LIST_GRID_BY_ROWS ? m_columns : 1);
    if (pressed == m_prevButton) {
        scrollBy(clampTopItem(m_topItem - step));
    } else if (pressed == m_nextButton) {
        scrollBy(clampTopItem(m_topItem + step));
    } else if (const int32_t slot = indexOfSlot(pressed); slot >= 0) {
        // A press can come from the slot itself or from one of its direct children; the branch
        // after this one handles the children by looking up the parent. Nodes nested deeper are
        // not recognised.
        selectPressedItem(slot, pressed);
    } else if (const int32_t parentSlot = indexOfSlot(pressed->getParent()); parentSlot >= 0) {
        const CCheckBoxNode* box = castTo<const CCheckBoxNode>(pressed);
        // Both the type and the part name must match; a check box with another name selects the
        // item like any other child.
        if (box != nullptr && box->getName() == checkBoxPartName()) {
            const int32_t item = wrapIndex(m_topItem + parentSlot);
            setItemChecked(static_cast<uint32_t>(item), box->isChecked());
            postListEvent<CEventSceneNotifyListItemCheck>(this, item, box->isChecked());
        } else {
            selectPressedItem(parentSlot, pressed);
        }
    } else {
        return false;
    }
    // Compares the state before and after instead of tracking it per branch, so pressing the item
    // already selected, or just ticking a check box, posts no value change.
    if (m_selectedIndex != selectedBefore || m_topItem != topBefore) {
        postValueChanged(this);
    }
    return true;
}

void CListNode::selectPressedItem(int32_t slot, const CBaseNode* pressed) {
    const int32_t item = wrapIndex(m_topItem + slot);
    // An empty list gives item 0 from wrapIndex, and 0 < 0 fails here, so pressing a slot then
    // does nothing.
    if (item < getItemCount()) {
        // Directly: a press selects without 69 and leaves the focus alone.
        m_selectedIndex = item;
        postListEvent<CEventSceneNotifyListItemPress>(this, item, pressed->getName());
    }
}

bool CListNode::OnEventSceneNotifyHoverSet(CEventSceneNotifyHoverSet* event) {
    return notifySlotHover<CEventSceneNotifyListItemHover>(event->getNewNode());
}

bool CListNode::OnEventSceneNotifyHoverKill(CEventSceneNotifyHoverKill* event) {
    return notifySlotHover<CEventSceneNotifyListItemHoverKill>(event->getOldNode());
}

template <class Event> bool CListNode::notifySlotHover(const CBaseNode* node) {
    const int32_t slot = indexOfSlot(node);
    if (slot >= 0 && getItemCount() > 0) {
        postListEvent<Event>(this, wrapIndex(m_topItem + slot));
    }
    // A slot's hover is consumed even when the list has no items and nothing was posted.
    return slot >= 0;
}

bool CListNode::OnEventSceneNotifyValueChanged(CEventSceneNotifyValueChanged* event) {
    if (m_slider == nullptr || event->getControl() != m_slider) {
        return false;
    }
    int32_t visibleLines, perLine, lineCount;
    getPageMetrics(visibleLines, perLine, lineCount);
    // Wide: the slider's range may come from its own file.
    scrollBy(clampToInt(static_cast<int64_t>(core::truncateToInt(m_slider->getValue())) * perLine));
    return true;
}

// Slots.

void CListNode::computeGrid() {
    // Without an Element the row and column counts keep their present values and are just
    // normalised below.
    if (m_element != nullptr) {
        const core::CVector3d& list = getBoundsRef();
        const core::CVector3d& element = m_element->getBoundsRef();
        // A list of 200 x 100 with Elements of 50 x 30 gives 4 columns and 3 rows; a vertical list
        // then cuts that down to 1 column.
        m_columns = fitCount(list.x, element.x);
        m_rows = fitCount(list.y, element.y);
    }
    // The second pass matters after a grid was rejected: it sets the one-line dimension back to 1,
    // leaving a vertical list with 1 column and 0 rows, which still makes no slots.
    for (int32_t pass = 0; pass < 2; ++pass) {
        if (m_orientation == LIST_VERTICAL) {
            m_columns = 1;
        } else if (m_orientation == LIST_HORIZONTAL) {
            m_rows = 1;
        }
        m_columns = m_columns < 0 ? 0 : m_columns;
        m_rows = m_rows < 0 ? 0 : m_rows;
        // A grid too large for any screen is a broken file: no slots, as for a zero Element.
        if (static_cast<int64_t>(m_columns) * m_rows <= MAX_SLOTS) {
            break;
        }
        m_columns = 0;
        m_rows = 0;
    }
}

void CListNode::rebuildSlots() {
    const NodeHold self = hold(this);
    computeGrid();
    // The old slots go first, since getSlot and getSlotCount work on the container's children and
    // would mix old and new ones.
    m_itemsContainer->removeAllChildren();
    if (m_element != nullptr) {
        const int32_t count = m_columns * m_rows;
        for (int32_t i = 0; i < count; ++i) {
            // Held by the container.
            CBaseNode* slot = m_element->clone(m_itemsContainer, nullptr);
            if (slot == nullptr) {
                // A failed clone leaves fewer slots than cells, and layoutSlots then places none
                // of them.
                continue;
            }
            core::CString name("Element");
            name.appendInt(i);
            // The number in the name is the cell's number in the grid, which the layout turns into
            // a position.
            slot->setName(core::CName(name));
            slot->setCanBeHit(true);
            slot->setVisible(true);
        }
    }
    layoutSlots();
}

void CListNode::layoutSlots() {
    const int32_t cells = m_columns * m_rows;
    if (cells == 0) {
        return;
    }
    const core::CVector2d size = getElementSize();
    const float width = size.x;
    const float height = size.y;
    const int32_t needed =
        m_orientation == LIST_VERTICAL ? m_rows : (m_orientation == LIST_HORIZONTAL ? m_columns : cells);
    // The loops below use getSlot without a null check, which holds because every index they reach
    // is below needed.
    if (getSlotCount() < needed) {
        return;
    }
    switch (m_orientation) {
    case LIST_VERTICAL:
    case LIST_HORIZONTAL: {
        const bool vertical = m_orientation == LIST_VERTICAL;
        const float extent = vertical ? height : width;
        float along = 0.0f;
        for (int32_t i = 0; i < needed; ++i) {
            getSlot(i)->setPosition(vertical ? core::CVector3d(0.0f, along, 0.0f)
                                             : core::CVector3d(along, 0.0f, 0.0f));
            along += extent;
            // The gap follows a slot, not an item, so it stays in place while the items scroll.
            // With height 30, separation index 1 and width 0.5, the first three slots lie at 0, 30
            // and 75.
            if (i == m_separationItemIndex) {
                along += m_separatorWidth * extent;
            }
        }
        break;
    }
    case LIST_GRID_BY_COLUMNS:
        for (int32_t column = 0; column < m_columns; ++column) {
            float y = 0.0f;
            for (int32_t row = 0; row < m_rows; ++row) {
                // Numbered down each column: with 3 rows, slot 4 is column 1, row 1. The arrow
                // steps in OnEventKeyDown rely on the same numbering.
                getSlot(column * m_rows + row)->setPosition(core::CVector3d(column * width, y, 0.0f));
                y += height;
            }
        }
        break;
    default:
        for (int32_t row = 0; row < m_rows; ++row) {
            float x = 0.0f;
            for (int32_t column = 0; column < m_columns; ++column) {
                // Numbered along each row: with 4 columns, slot 5 is row 1, column 1.
                getSlot(row * m_columns + column)->setPosition(core::CVector3d(x, row * height, 0.0f));
                x += width;
            }
        }
        break;
    }
}

void CListNode::findItemColumns() {
    m_textColumns.clear();
    m_imageColumns.clear();
    if (m_element == nullptr) {
        return;
    }
    // The order among the matching children gives the column number: the first "Text" child shows
    // text column 0, wherever it stands among the others. The stored child indexes are later used
    // on the slots, which are clones of this Element.
    for (uint32_t k = 0; k < m_element->getChildCount(); ++k) {
        const CBaseNode* child = m_element->getChild(k);
        if (castTo<const CTextNode>(child) != nullptr && child->getName() == textPartName()) {
            m_textColumns.push_back(static_cast<int32_t>(k));
        } else if (castTo<const CSpriteNode>(child) != nullptr && child->getName() == imagePartName()) {
            m_imageColumns.push_back(static_cast<int32_t>(k));
        }
    }
}

CBaseNode* CListNode::getSlot(int32_t index) const {
    return index >= 0 && index < getSlotCount() ? m_itemsContainer->getChild(static_cast<uint32_t>(index))
                                                : nullptr;
}

core::CVector3d CListNode::getSlotPosition(int32_t index) const {
    const CBaseNode* slot = getSlot(index);
    return slot != nullptr ? slot->getPosition() : core::CVector3d();
}

core::CVector2d CListNode::getElementSize() const {
    if (m_element == nullptr) {
        return core::CVector2d();
    }
    const core::CVector3d& bounds = m_element->getBoundsRef();
    return core::CVector2d(bounds.x, bounds.y);
}

void CListNode::refreshItems() {
    const NodeHold self = hold(this);
    const int32_t selectedSlot = getSlotOfItem(m_selectedIndex);
    // Read again at each step: the slots' handlers may change the slots and the items.
    for (int32_t i = 0; i < getSlotCount(); ++i) {
        // Filling a slot can reach handlers that remove it from the container, so it is held for
        // the whole step.
        const NodeHold slot = hold(getSlot(i));
        const int32_t count = getItemCount();
        // Added in 64 bits so that the sum cannot overflow.
        const int64_t shown = static_cast<int64_t>(m_topItem) + i;
        int32_t item = -1;
        if (shown < count) {
            item = static_cast<int32_t>(shown);
        } else if (m_circular && count > getSlotCount()) {
            // Wraps just when there are more items than slots, so no item appears twice. With 10
            // items and top item 8, slot 3 shows 11 % 10 = item 1.
            item = static_cast<int32_t>(shown % count);
        }
        slot->setVisible(item >= 0);
        // The slot was hidden above and keeps its old content, which is replaced when it shows an
        // item again.
        if (item < 0) {
            continue;
        }
        showItemInSlot(slot.get(), static_cast<uint32_t>(item));
        if (i == selectedSlot) {
            slot->setState(CControlNode::getFocusStateId(), nullptr);
        }
        if (const SListItem* record = findItem(static_cast<uint32_t>(item))) {
            CCheckBoxNode* box = castTo<CCheckBoxNode>(slot->findChildByName(checkBoxPartName(), 1));
            if (box != nullptr) {
                box->setChecked(record->checked);
            }
        }
    }
    // These three come last because they depend on the slots and top item as the handlers above
    // left them. A changed separation also takes effect here.
    layoutSlots();
    updateSlider();
    updateNavigationButtons();
}

void CListNode::showItemInSlot(CBaseNode* slot, uint32_t item) {
    CControlNode* control = castTo<CControlNode>(slot);
    if (control != nullptr) {
        const SListItem* record = findItem(item);
        // The template goes first, as applying it may replace the children that the columns below
        // fill.
        control->setTemplateName(record != nullptr ? record->templateName : core::CName());
    }
    // Looked up again: applying the template reaches handlers.
    const SListItem* record = findItem(item);
    if (record == nullptr) {
        return;
    }
    for (uint32_t j = 0; j < m_textColumns.size(); ++j) {
        const uint32_t index = static_cast<uint32_t>(m_textColumns[j]);
        // The indexes come from the Element, but a slot with an item's own template may have other
        // children, so both range and type are checked again.
        CTextNode* text = index < slot->getChildCount() ? castTo<CTextNode>(slot->getChild(index)) : nullptr;
        if (text != nullptr) {
            // A column the item lacks is cleared; otherwise the slot would go on showing the text
            // of the item it held before. Images are cleared with null in the same way.
            text->setText(j < record->texts.size() ? record->texts[j] : core::getEmptyStringW());
            // Lays the lines out again.
            text->setWordWrap(text->getWordWrap());
        }
    }
    for (uint32_t j = 0; j < m_imageColumns.size(); ++j) {
        const uint32_t index = static_cast<uint32_t>(m_imageColumns[j]);
        CSpriteNode* sprite =
            index < slot->getChildCount() ? castTo<CSpriteNode>(slot->getChild(index)) : nullptr;
        if (sprite != nullptr) {
            sprite->setAtlasTexture(j < record->images.size() ? record->images[j] : nullptr);
        }
    }
    if (control != nullptr) {
        control->setEnabled(record->enabled);
    }
}

// Content.

void CListNode::setItemCount(int32_t count) {
    // A negative count empties the list, and a huge one is held at MAX_ITEMS.
    const int32_t target = count < 0 ? 0 : (count > MAX_ITEMS ? MAX_ITEMS : count);
    // Adding stops early when countSceneLoadPart returns false, so the list can end up with fewer
    // items than asked for.
    while (getItemCount() < target && countSceneLoadPart()) {
        m_items.push_back(new SListItem());
    }
    while (getItemCount() > target) {
        // The list owns its records, so each is deleted before its pointer is taken out of the
        // array.
        delete m_items.back();
        m_items.erase(m_items.size() - 1);
    }
    // Called with the present top item for its side effects: it clamps the top to the new count,
    // refills the slots and brings the selection into range.
    setTopItem(m_topItem);
}

void CListNode::insertItem(int32_t index) {
    // An index equal to the item count is allowed and appends.
    if (index < 0 || index > getItemCount()) {
        return;
    }
    m_items.insert(new SListItem(), static_cast<uint32_t>(index));
    setTopItem(m_topItem);
}

void CListNode::removeItem(int32_t index) {
    if (index < 0 || index >= getItemCount()) {
        return;
    }
    delete m_items[static_cast<uint32_t>(index)];
    m_items.erase(static_cast<uint32_t>(index));
    // The selection keeps its index, not its item. If the last of 5 items was selected and is
    // removed, index 4 becomes 3, or 0 in a circular list.
    setTopItem(m_topItem);
}

void CListNode::setItemText(int32_t item, int32_t column, const core::CStringW& text) {
    SListItem* record = findItem(static_cast<uint32_t>(item));
    if (record == nullptr || column < 0) {
        return;
    }
    if (record->texts.size() <= static_cast<uint32_t>(column)) {
        // Writing column 2 of an item with one text grows it to three, column 1 being empty.
        record->texts.setCount(static_cast<uint32_t>(column) + 1);
    }
    record->texts[static_cast<uint32_t>(column)] = text;
}

const core::CStringW& CListNode::getItemText(int32_t item, int32_t column) const {
    const SListItem* record = findItem(static_cast<uint32_t>(item));
    // As an unsigned number a negative column is larger than any size, so it also gives the empty
    // string.
    if (record == nullptr || static_cast<uint32_t>(column) >= record->texts.size()) {
        return core::getEmptyStringW();
    }
    return record->texts[static_cast<uint32_t>(column)];
}

void CListNode::setItemImage(int32_t item, int32_t column, SAtlasTexture* image) {
    SListItem* record = findItem(static_cast<uint32_t>(item));
    if (record == nullptr || column < 0) {
        return;
    }
    while (record->images.size() <= static_cast<uint32_t>(column)) {
        // The gaps are filled with null, which showItemInSlot shows as no image.
        record->images.push_back(nullptr);
    }
    assignReference(record->images[static_cast<uint32_t>(column)], image);
}

SAtlasTexture* CListNode::getItemImage(int32_t item, int32_t column) const {
    const SListItem* record = findItem(static_cast<uint32_t>(item));
    if (record == nullptr || static_cast<uint32_t>(column) >= record->images.size()) {
        return nullptr;
    }
    return record->images[static_cast<uint32_t>(column)];
}

void CListNode::setItemData(int32_t item, IReferenceCounted* object) {
    if (SListItem* record = findItem(static_cast<uint32_t>(item))) {
        assignReference(record->userData, object);
    }
}

IReferenceCounted* CListNode::getItemData(int32_t item) const {
    const SListItem* record = findItem(static_cast<uint32_t>(item));
    return record != nullptr ? record->userData : nullptr;
}

void CListNode::setStrings(const core::CArray<core::CStringW>& strings) {
    const uint32_t count = strings.size() < static_cast<uint32_t>(MAX_ITEMS) ? strings.size() : MAX_ITEMS;
    setItemCount(static_cast<int32_t>(count));
    // Also bounded by the real item count, as setItemCount may have added fewer items than there
    // are strings.
    for (uint32_t i = 0; i < count && i < m_items.size(); ++i) {
        setItemText(static_cast<int32_t>(i), 0, strings[i]);
    }
    // setItemCount has already filled the slots, but with the old texts, and setItemText does not
    // refresh.
    refreshItems();
}

core::CArray<core::CStringW> CListNode::getStrings() const {
    core::CArray<core::CStringW> strings;
    strings.resizeStorage(m_items.size());
    for (const SListItem* item : m_items) {
        // An item without texts still adds an entry, so that string i belongs to item i when the
        // array is read back.
        strings.push_back(item->texts.empty() ? core::getEmptyStringW() : item->texts[0]);
    }
    return strings;
}

// Files.

void CListNode::serialize(CProperties* properties) const {
    CBaseListNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (m_topItem != 0) {
        properties->setInt("TopItem", m_topItem);
    }
    if (!m_items.empty()) {
        properties->setInt("ItemsCount", getItemCount());
        properties->setStringWArray("Strings", getStrings());
    }
    if (m_separationItemIndex >= 0) {
        properties->setInt("SeparationItemIndex", m_separationItemIndex);
    }
    // A width this close to zero is left out, which reads back as the default of 0.
    if (m_separatorWidth < -1e-6f || m_separatorWidth > 1e-6f) {
        properties->setFloat("SeparatorWidth", m_separatorWidth);
    }
}

void CListNode::deserialize(CProperties* properties) {
    CBaseListNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    // The items must exist before a selection or top item is read, because both are held to the
    // item count and would become 0 in an empty list.
    if (properties->hasProperty("ItemsCount")) {
        setItemCount(properties->getInt("ItemsCount"));
    }
    if (properties->hasProperty("SelectedItem")) {
        setSelectedIndex(properties->getInt("SelectedItem"), true);
    }
    if (properties->hasProperty("TopItem")) {
        // Comes after the selection, whose scrolling may have moved the window, so a stored top
        // item has the last word.
        setTopItem(properties->getInt("TopItem"));
    }
    if (properties->hasProperty("Strings")) {
        setStrings(getPropertyStringWArray(properties->get("Strings")));
    }
    if (properties->hasProperty("SeparationItemIndex")) {
        // The separation is stored without a new layout and shows after the next layoutSlots.
        m_separationItemIndex = properties->getInt("SeparationItemIndex");
    }
    if (properties->hasProperty("SeparatorWidth")) {
        m_separatorWidth = properties->getFloat("SeparatorWidth");
    }
}

} // namespace scene
} // namespace tov
