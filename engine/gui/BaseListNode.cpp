/*
 * Keeps the item records of a scrolling list, finds its template parts and routes events to them;
 * making the slots and reacting to notifications is left to virtual hooks that do nothing here.
 * applyTemplate fills the part pointers, and passToChildren later offers the buttons, the slider
 * and the slots whatever the control's own routing did not consume. The item setters change only
 * the records and leave the slots alone. An orientation change, whether from a caller or from
 * deserialize, goes through setOrientation and so ends in rebuildSlots. Parts are held by
 * reference, so each pointer is released before a new lookup and again in the destructor.
 */
#include "engine/gui/BaseListNode.h"

#include "engine/core/Properties.h"
#include "engine/gui/SliderNode.h"
#include "engine/gui/WidgetParts.h"
#include "engine/scene/SceneEvents.h"
#include "engine/video/AtlasTexture.h"

namespace tov {
namespace scene {

namespace {

// Returns true only so that getStaticPropertyList can run it as the initializer of a static.
bool buildBaseListNodeList(PropertyList& list) {
    appendPropertyList(list, CControlNode::getStaticPropertyList());
    list.push_back(
        makePropertyDescriptor<CBaseListNode, &CBaseListNode::isCircular, &CBaseListNode::setCircular>(
            "Circular"));
    list.push_back(
        makePropertyDescriptor<CBaseListNode, &CBaseListNode::getOrientation, &CBaseListNode::setOrientation>(
            "Orientation"));
    list.push_back(makePropertyDescriptor<CBaseListNode, &CBaseListNode::isSelectWhileListingOn,
                                          &CBaseListNode::setSelectWhileListingOn>("IsSelectWhileListingOn"));
    return true;
}

} // namespace

// Copying the image array copies bare pointers, so the loop then takes one reference per non-null
// entry. Without it both records would release the same reference: for images {a, null, b}, a and
// b each gain one.
SListItem::SListItem(const SListItem& other)
    : texts(other.texts), images(other.images), templateName(other.templateName), checked(other.checked),
      enabled(other.enabled), userData(IReferenceCounted::addRefIfNotNull(other.userData)) {
    for (SAtlasTexture* image : images) {
        IReferenceCounted::addRefIfNotNull(image);
    }
}

SListItem::~SListItem() {
    // Iterates by reference to the pointer, so that releaseAndClear nulls the array's own entry
    // and not a copy.
    for (SAtlasTexture*& image : images) {
        releaseAndClear(image);
    }
    releaseAndClear(userData);
}

TOV_BEGIN_EVENT_HANDLER_MAP(CBaseListNode, CControlNode)
TOV_EVENT_HANDLER(CEventSceneNotifyClick, OnEventSceneNotifyClick)
TOV_EVENT_HANDLER(CEventSceneNotifyPress, OnEventSceneNotifyPress)
TOV_EVENT_HANDLER(CEventSceneNotifyHoverSet, OnEventSceneNotifyHoverSet)
TOV_EVENT_HANDLER(CEventSceneNotifyHoverKill, OnEventSceneNotifyHoverKill)
TOV_EVENT_HANDLER(CEventSceneNotifyValueChanged, OnEventSceneNotifyValueChanged)
TOV_END_EVENT_HANDLER_MAP()

CBaseListNode::CBaseListNode(const content::CCreationParams& params, CBaseNode* parent,
                             CSceneManager* sceneManager)
    : CControlNode(params, parent, sceneManager) {
    setFocusOnHover(true);
    // The creation reference stays with m_itemsContainer and is the one the destructor gives back.
    m_itemsContainer = new CBaseNode(content::CCreationParams(), nullptr, nullptr);
    // Unlisted once attached: it stays among the children (drawn, hit and given events with them)
    // but is never saved or copied; each list makes its own.
    addChild(m_itemsContainer);
    m_itemsContainer->setUnlisted(true);
}

CBaseListNode::~CBaseListNode() {
    releaseAndClear(m_element);
    releaseAndClear(m_prevButton);
    releaseAndClear(m_nextButton);
    releaseAndClear(m_slider);
    // Deleting a record also gives back its image and user data references, through its
    // destructor.
    for (SListItem* item : m_items) {
        delete item;
    }
    m_items.clear();
    releaseAndClear(m_itemsContainer);
}

const PropertyList& CBaseListNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CBaseListNode::getStaticPropertyList() {
    static PropertyList s_list;
    // The initializer runs on the first call only, after s_list exists; filling the list on every
    // call would append the same descriptors again.
    static const bool s_built = buildBaseListNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CBaseListNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CBaseListNode::getClassName() const {
    static const core::CStringW s_name(u"BaseListNode");
    return s_name;
}

const core::CStringW& CBaseListNode::getTypeName() const {
    return getClassName();
}

void CBaseListNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CControlNode::copyFrom(source, sceneManager);
    const CBaseListNode* list = castTo<const CBaseListNode>(source);
    // A source of another kind has nothing more to give. Copying from itself must stop here too,
    // since the loop below would append to the array it is walking.
    if (list == nullptr || list == this) {
        return;
    }
    // The fields are assigned directly, not through setOrientation, so copying does not trigger
    // rebuildSlots.
    m_selectedIndex = list->m_selectedIndex;
    m_circular = list->m_circular;
    m_orientation = list->m_orientation;
    m_selectWhileListing = list->m_selectWhileListing;
    for (const SListItem* item : list->m_items) {
        // Each item is counted before it is copied. Once the count refuses, copying stops and the
        // items already appended stay: a refusal at the fourth leaves three.
        if (!countSceneLoadPart()) {
            break;
        }
        m_items.push_back(new SListItem(*item));
    }
}

void CBaseListNode::applyTemplate() {
    if (getSceneManager() == nullptr) {
        return;
    }
    CControlNode::applyTemplate();
    // Released before the root is checked, so a list left without a template root ends with null
    // parts and not with those of its former template.
    releaseAndClear(m_element);
    releaseAndClear(m_prevButton);
    releaseAndClear(m_nextButton);
    releaseAndClear(m_slider);
    const CControlNode* root = getTemplateRoot();
    if (root == nullptr) {
        return;
    }
    static const core::CName s_element("Element");
    static const core::CName s_prevButton("PrevButton");
    static const core::CName s_nextButton("NextButton");
    static const core::CName s_slider("Slider");
    holdPart(m_element, root, s_element);
    holdPart(m_prevButton, root, s_prevButton);
    holdPart(m_nextButton, root, s_nextButton);
    holdPart(m_slider, root, s_slider);
    if (m_element != nullptr) {
        m_element->setVisible(false);
        m_element->setCanBeHit(false);
    }
}

// Writes only values that differ from the member defaults, so a list with default settings adds no
// keys of its own.
void CBaseListNode::serialize(CProperties* properties) const {
    CControlNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (m_selectedIndex != 0) {
        properties->setInt("SelectedItem", m_selectedIndex);
    }
    if (!m_circular) {
        properties->setBool("Circular", false);
    }
    if (m_orientation != LIST_VERTICAL) {
        properties->setInt("Orientation", m_orientation);
    }
    if (m_selectWhileListing) {
        properties->setBool("IsSelectWhileListingOn", true);
    }
}

// An absent key leaves the member as it is; it does not reset it to the default.
void CBaseListNode::deserialize(CProperties* properties) {
    CControlNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (properties->hasProperty("Circular")) {
        m_circular = properties->getBool("Circular");
    }
    if (properties->hasProperty("Orientation")) {
        // The setter replaces an unknown value and calls rebuildSlots at once, when Circular is
        // already read but IsSelectWhileListingOn still has its earlier value.
        setOrientation(properties->getInt("Orientation"));
    }
    if (properties->hasProperty("IsSelectWhileListingOn")) {
        m_selectWhileListing = properties->getBool("IsSelectWhileListingOn");
    }
}

bool CBaseListNode::passToChildren(int32_t phase, CEvent* event) {
    if (CControlNode::passToChildren(phase, event)) {
        return true;
    }
    // The parts lie below the list as its children do: a disabled or hidden list keeps input from
    // them too, or its hidden slots would still be pressed.
    if (withholdsInput(event)) {
        // False leaves the event unconsumed, so the caller may offer it elsewhere.
        return false;
    }
    if (dispatchToPart(m_prevButton, phase, event) || dispatchToPart(m_nextButton, phase, event)) {
        return true;
    }
    if (!event->isKindOf(CEventKey::getStaticTypeId()) && dispatchToPart(m_slider, phase, event)) {
        return true;
    }
    // Held: a slot's handlers may rebuild the slots.
    const core::CRefHolder<CBaseNode> hold(IReferenceCounted::addRefIfNotNull(m_itemsContainer));
    // The count is read again on each pass because a handler may change the slots. If five slots
    // become two while i is 1, the loop ends at i = 2 without asking for a missing child.
    for (uint32_t i = 0; i < m_itemsContainer->getChildCount(); ++i) {
        if (dispatchToPart(m_itemsContainer->getChild(i), phase, event)) {
            return true;
        }
    }
    return false;
}

void CBaseListNode::rebuildSlots() {}

bool CBaseListNode::OnEventSceneNotifyClick(CEventSceneNotifyClick*) {
    return false;
}

bool CBaseListNode::OnEventSceneNotifyPress(CEventSceneNotifyPress*) {
    return false;
}

bool CBaseListNode::OnEventSceneNotifyHoverSet(CEventSceneNotifyHoverSet*) {
    return false;
}

bool CBaseListNode::OnEventSceneNotifyHoverKill(CEventSceneNotifyHoverKill*) {
    return false;
}

bool CBaseListNode::OnEventSceneNotifyValueChanged(CEventSceneNotifyValueChanged*) {
    return false;
}

void CBaseListNode::setOrientation(int32_t orientation) {
    // The cast makes negative values large, so one comparison covers both ends: 3 is kept, while 4
    // and -1 (4294967295 unsigned) become LIST_VERTICAL.
    m_orientation = static_cast<uint32_t>(orientation) <= LIST_GRID_BY_ROWS ? orientation : LIST_VERTICAL;
    // Runs even when the orientation is unchanged.
    rebuildSlots();
}

void CBaseListNode::setItemTemplate(uint32_t item, core::CName name) {
    if (SListItem* record = findItem(item)) {
        record->templateName = name;
    }
}

core::CName CBaseListNode::getItemTemplate(uint32_t item) const {
    const SListItem* record = findItem(item);
    // An empty name can mean either an index past the end or an item with no template.
    return record != nullptr ? record->templateName : core::CName();
}

void CBaseListNode::setItemChecked(uint32_t item, bool checked) {
    if (SListItem* record = findItem(item)) {
        record->checked = checked;
    }
}

bool CBaseListNode::isItemChecked(uint32_t item) const {
    const SListItem* record = findItem(item);
    return record != nullptr && record->checked;
}

void CBaseListNode::setItemEnabled(uint32_t item, bool enabled) {
    if (SListItem* record = findItem(item)) {
        record->enabled = enabled;
    }
}

// Past the end this gives false, although a new record starts enabled.
bool CBaseListNode::isItemEnabled(uint32_t item) const {
    const SListItem* record = findItem(item);
    return record != nullptr && record->enabled;
}

// The choice is not stored: buttons found by a later applyTemplate keep the visibility they come
// with.
void CBaseListNode::setNavigationButtonsVisible(bool visible) {
    for (CBaseNode* button : {m_prevButton, m_nextButton}) {
        if (button != nullptr) {
            button->setVisible(visible);
        }
    }
}

// Compares against the container's direct children only, so a node nested inside a slot gives -1,
// while the third slot itself gives 2.
int32_t CBaseListNode::indexOfSlot(const CBaseNode* node) const {
    if (node == nullptr) {
        return -1;
    }
    for (uint32_t i = 0; i < m_itemsContainer->getChildCount(); ++i) {
        if (m_itemsContainer->getChild(i) == node) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

} // namespace scene
} // namespace tov
