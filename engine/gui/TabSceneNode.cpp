/*
 * Keeps a scene's numbered tabs and their buttons in two parallel arrays and runs the switch from
 * one tab to another. buildTabs fills the arrays from the direct children, and selectTab starts a
 * switch, either from a button press, from the property setter or, forced, when the scene manager
 * is attached. selectTab sets a state on the tabs, and countFinished collects their finished
 * reports until m_pending reaches 0, then announces the end. While m_pending is above 0,
 * passToChildren holds back input. TabsCount must be set before buildTabs, and buildTabs must run
 * before selectTab can find a tab.
 */
#include "engine/gui/TabSceneNode.h"

#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/scene/SceneEvents.h"

#include <cstring>

namespace tov {
namespace scene {

namespace {

// Tabs numbered above this are not looked up: a name from a file must not size the arrays.
constexpr int32_t kMaxTabNumber = 1024;

core::CName getDefaultTransition() {
    static const core::CName s_name("Default");
    return s_name;
}

// The n of a name "Tab<n>" (button false) or "Tab<n>Button" (button true), n written as the
// decimal text of a positive number; 0 for any other name.
int32_t parseTabNumber(const core::CString& name, bool& button) {
    // The first digit must be 1 to 9, so "Tab0" and "Tab01" give 0. buildTabs composes its names
    // from plain numbers and would never find a child written with a leading zero.
    const char* text = name.c_str();
    if (std::strncmp(text, "Tab", 3) != 0 || text[3] < '1' || text[3] > '9') {
        return 0;
    }
    int32_t number = 0;
    const char* at = text + 3;
    for (; *at >= '0' && *at <= '9'; ++at) {
        number = number * 10 + (*at - '0');
        // Gives -1 rather than 0, so that findLastTabNumber can tell a number above the limit from
        // an unrelated name. Checking after each digit also keeps the arithmetic small: number is
        // at most 1024 before the next step, so it cannot pass 10249 and overflow.
        if (number > kMaxTabNumber) {
            return -1;
        }
    }
    if (*at == '\0') {
        button = false;
        return number;
    }
    // For "Tab12Button" the loop leaves number at 12 and at pointing to "Button". Any other rest,
    // as in "Tab12x", falls through to 0.
    if (std::strcmp(at, "Button") == 0) {
        button = true;
        return number;
    }
    return 0;
}

// A reference to node (may be null) for the length of a call that reaches handlers.
core::CRefHolder<CBaseNode> hold(CBaseNode* node) {
    return core::CRefHolder<CBaseNode>(IReferenceCounted::addRefIfNotNull(node));
}

// True only for a control whose template root has children of its own. setTransitionOn uses it to
// tell whether a tab without children still has parts that can play a state.
bool hasTemplateParts(const CBaseNode* node) {
    const CControlNode* control = castTo<const CControlNode>(node);
    return control != nullptr && control->getTemplateRoot() != nullptr &&
           control->getTemplateRoot()->getChildCount() != 0;
}

// The result carries no information; it lets getStaticPropertyList run this as the initializer of
// a static.
bool buildTabSceneList(PropertyList& list,
                       void (*setTabsCount)(IObjectWithProperties*, const CPropertyDataPtr&),
                       void (*setHide)(IObjectWithProperties*, const CPropertyDataPtr&)) {
    appendPropertyList(list, CSceneNode::getStaticPropertyList());
    list.push_back(
        CPropertyDescriptor(core::CString("TabsCount"), setTabsCount,
                            &detail::getPropertyThrough<CTabSceneNode, &CTabSceneNode::getTabsCount>));
    // Setting this property goes through selectTab, so it starts a real switch and does nothing
    // while the tabs have not been looked up. deserialize stores the index directly instead.
    list.push_back(makePropertyDescriptor<CTabSceneNode, &CTabSceneNode::getActiveTabIndex,
                                          &CTabSceneNode::setActiveTabIndex>("ActiveTabIndex"));
    list.push_back(CPropertyDescriptor(
        core::CString("HideTabButtonOnSelect"), setHide,
        &detail::getPropertyThrough<CTabSceneNode, &CTabSceneNode::isHideTabButtonOnSelect>));
    return true;
}

void setTabsCountProperty(IObjectWithProperties* object, const CPropertyDataPtr& value) {
    static_cast<CTabSceneNode*>(object)->setTabsCount(getPropertyInt(value));
}

void setHideProperty(IObjectWithProperties* object, const CPropertyDataPtr& value) {
    static_cast<CTabSceneNode*>(object)->setHideTabButtonOnSelect(getPropertyBool(value));
}

} // namespace

TOV_BEGIN_EVENT_HANDLER_MAP(CTabSceneNode, CSceneNode)
TOV_EVENT_HANDLER(CEventSceneNotifyClick, OnEventSceneNotifyClick)
TOV_EVENT_HANDLER(CEventSceneNotifyPress, OnEventSceneNotifyPress)
TOV_END_EVENT_HANDLER_MAP()

CTabSceneNode::CTabSceneNode(const content::CCreationParams& params, CBaseNode* parent,
                             CSceneManager* sceneManager)
    : CSceneNode(params, parent, sceneManager) {}

CTabSceneNode::~CTabSceneNode() {
    releaseEntries();
}

const PropertyList& CTabSceneNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CTabSceneNode::getStaticPropertyList() {
    static PropertyList s_list;
    // Initialized once, on the first call, so the descriptors are appended a single time however
    // often the list is asked for.
    static const bool s_built = buildTabSceneList(s_list, &setTabsCountProperty, &setHideProperty);
    (void)s_built;
    return s_list;
}

CBaseNode* CTabSceneNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CTabSceneNode::getClassName() const {
    static const core::CStringW s_name(u"TabSceneNode");
    return s_name;
}

const core::CStringW& CTabSceneNode::getTypeName() const {
    return getClassName();
}

// The sign is tested before the cast, so -1, the index for no tab, gives null instead of becoming
// a huge unsigned index. Callers can therefore pass m_previousTabIndex or m_activeTabIndex
// unchecked and test only the pointer.
CBaseNode* CTabSceneNode::entryAt(const core::CArray<CBaseNode*>& entries, int32_t index) {
    return index >= 0 && static_cast<uint32_t>(index) < entries.size() ? entries[static_cast<uint32_t>(index)]
                                                                       : nullptr;
}

// Gives back the references taken in buildTabs. The arrays are emptied as well, so calling it
// again, or from the destructor after a rebuild, releases nothing twice.
void CTabSceneNode::releaseEntries() {
    for (CBaseNode* tab : m_tabs) {
        if (tab != nullptr) {
            tab->release();
        }
    }
    for (CBaseNode* button : m_tabButtons) {
        if (button != nullptr) {
            button->release();
        }
    }
    m_tabs.clear();
    m_tabButtons.clear();
}

// Only looks the tabs up; the stored active index takes effect in OnEventSceneManagerAttach.
void CTabSceneNode::onPostLoad() {
    CSceneNode::onPostLoad();
    buildTabs();
}

// Bounds the arrays by the names present instead of by TabsCount. With TabsCount 50 and the
// children "Tab1", "Tab2" and "Tab4Button" the result is 4, so buildTabs makes four entries, with
// null for tabs 3 and 4. A negative TabsCount gives 0.
int32_t CTabSceneNode::findLastTabNumber() const {
    int32_t last = 0;
    bool tooHigh = false;
    for (uint32_t i = 0; i < getChildCount(); ++i) {
        bool button = false;
        const int32_t number = parseTabNumber(getChild(i)->getName().getString(), button);
        // Numbers above the limit matter only if TabsCount would have admitted them. The flag
        // gathers them so that a single message is logged after the loop.
        tooHigh = tooHigh || (number < 0 && m_tabsCount > kMaxTabNumber);
        if (number > 0 && number <= m_tabsCount && number > last) {
            last = number;
        }
    }
    if (tooHigh) {
        core::getLogger()->log(core::CString("Tab scene ignores the tabs numbered above ") +
                                   core::CString(kMaxTabNumber) + ": " + getName().getString(),
                               core::LOG_ERROR);
    }
    return last;
}

void CTabSceneNode::buildTabs() {
    releaseEntries();
    m_lastTabSlot = -1;
    m_lastButtonSlot = -1;
    // Past the last child so named every entry would be null: the lookups stop there.
    const int32_t count = findLastTabNumber();
    CBaseNode* lastTab = nullptr;
    CBaseNode* lastButton = nullptr;
    for (int32_t n = 1; n <= count; ++n) {
        const core::CString tabName = core::CString("Tab") + core::CString(n);
        CBaseNode* tab = findChildByName(core::CName(tabName), 1);
        CBaseNode* button = findChildByName(core::CName(tabName + "Button"), 1);
        // Null is pushed too, which keeps both arrays the same length and index n - 1 standing for
        // number n in each.
        m_tabs.push_back(IReferenceCounted::addRefIfNotNull(tab));
        m_tabButtons.push_back(IReferenceCounted::addRefIfNotNull(button));
        lastTab = tab != nullptr ? tab : lastTab;
        lastButton = button != nullptr ? button : lastButton;
    }
    if (m_tabs.empty() || getChildCount() == 0) {
        return;
    }
    // The slots are child positions as of this call. After children are added, removed or
    // reordered, buildTabs has to run again for collectRenderEntries to draw in the right places.
    for (uint32_t i = 0; i < getChildCount(); ++i) {
        if (getChild(i) == lastTab) {
            m_lastTabSlot = static_cast<int32_t>(i);
        }
        if (getChild(i) == lastButton) {
            m_lastButtonSlot = static_cast<int32_t>(i);
        }
    }
}

// The values are assigned directly, since setActiveTabIndex would try to switch among tabs this
// node has not looked up yet. The entries and the state of a running switch are not copied.
void CTabSceneNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CSceneNode::copyFrom(source, sceneManager);
    const CTabSceneNode* tabs = castTo<const CTabSceneNode>(source);
    if (tabs == nullptr || tabs == this) {
        return;
    }
    m_tabsCount = tabs->m_tabsCount;
    m_activeTabIndex = tabs->m_activeTabIndex;
    m_hideTabButtonOnSelect = tabs->m_hideTabButtonOnSelect;
}

// m_pending, both done flags and m_transitionState must be set before this call, because it can
// count the tab at once. If both tabs of a switch are empty, the first call takes m_pending from 2
// to 1 and hides the old tab, and the second takes it to 0 and posts the finished event, all
// before selectTab returns.
void CTabSceneNode::setTransitionOn(CBaseNode* tab) {
    tab->setState(m_transitionState, nullptr);
    // Such a tab reports the state only to itself, and at once.
    if (tab->getChildCount() == 0 && !hasTemplateParts(tab)) {
        countFinished(tab, m_transitionState);
    }
}

void CTabSceneNode::selectTab(int32_t index, bool force) {
    CBaseNode* newTab = getTab(index);
    if (newTab == nullptr || (!force && index == m_activeTabIndex)) {
        return;
    }
    // The tabs' handlers run below and may change the tree.
    const core::CRefHolder<CBaseNode> holdThis = hold(this);
    // Stops what the tabs of the last switch may still be playing before the new states are set.
    if (CBaseNode* previous = getTab(m_previousTabIndex)) {
        previous->stopStateAnimators(0);
    }
    if (CBaseNode* active = getTab(m_activeTabIndex)) {
        active->stopStateAnimators(0);
    }
    CBaseNode* oldTab = getTab(m_activeTabIndex);
    m_previousTabIndex = m_activeTabIndex;
    // A forced selection of the active tab has no tab to leave. Clearing oldTab sends it down the
    // "Default" path below, as does a first selection, where getTab(-1) is already null.
    if (index == m_activeTabIndex) {
        m_previousTabIndex = -1;
        oldTab = nullptr;
    }
    m_activeTabIndex = index;
    const core::CRefHolder<CBaseNode> holdOld = hold(oldTab);
    const core::CRefHolder<CBaseNode> holdNew = hold(newTab);

    CEventSceneTabChange* change = new CEventSceneTabChange(oldTab, newTab);
    CEventSceneNotifyTabChange* notify = new CEventSceneNotifyTabChange(oldTab, newTab);
    if (oldTab != nullptr) {
        oldTab->handleEvent(change);
        postEvent(oldTab, EVENT_PHASE_HANDLER_THEN_PARENT, notify);
    }
    newTab->handleEvent(change);
    postEvent(newTab, EVENT_PHASE_HANDLER_THEN_PARENT, notify);
    change->release();
    notify->release();

    // The new tab may have been hidden by an earlier switch or by the "Default" path, so it is
    // shown before its state starts.
    newTab->setVisible(true);
    if (m_hideTabButtonOnSelect) {
        if (CBaseNode* button = getTabButton(index)) {
            button->setVisible(false);
        }
    }
    m_previousDone = false;
    m_activeDone = false;
    // State names count from 1 while indices count from 0: going from index 0 to index 2 plays
    // "1To3". The old tab stays visible for the transition and is hidden in countFinished.
    if (oldTab != nullptr) {
        m_pending = 2;
        m_transitionState =
            core::CName(core::CString(m_previousTabIndex + 1) + "To" + core::CString(index + 1));
        setTransitionOn(oldTab);
        setTransitionOn(newTab);
        if (m_hideTabButtonOnSelect) {
            if (CBaseNode* button = getTabButton(m_previousTabIndex)) {
                button->setVisible(true);
            }
        }
        return;
    }
    // Only the selected tab is waited for; there is no previous tab to count.
    m_pending = 1;
    m_transitionState = getDefaultTransition();
    // A copy: the tabs' reports may reach code that builds the tabs again.
    const core::CArray<CBaseNode*> tabs(m_tabs);
    for (CBaseNode* tab : tabs) {
        if (tab == nullptr) {
            continue;
        }
        const core::CRefHolder<CBaseNode> holdTab = hold(tab);
        setTransitionOn(tab);
        if (tab != newTab) {
            tab->setVisible(false);
        }
    }
    // Every button is set here, unlike in a switch between two tabs, where only the two buttons
    // involved change.
    if (m_hideTabButtonOnSelect) {
        for (uint32_t i = 0; i < m_tabButtons.size(); ++i) {
            if (CBaseNode* button = m_tabButtons[i]) {
                button->setVisible(static_cast<int32_t>(i) != m_activeTabIndex);
            }
        }
    }
}

// Reports are matched by state name, so a tab finishing some other state does not advance the
// switch. An empty m_transitionState means no switch is running and rejects everything.
bool CTabSceneNode::countFinished(CBaseNode* node, core::CName state) {
    if (m_transitionState.empty() || state != m_transitionState || node == nullptr) {
        return false;
    }
    CBaseNode* previous = getTab(m_previousTabIndex);
    CBaseNode* active = getTab(m_activeTabIndex);
    if (node == previous) {
        // A tab reporting to itself and to its parent as well is counted once.
        if (!m_previousDone) {
            m_previousDone = true;
            --m_pending;
            previous->setVisible(false);
        }
    } else if (node == active) {
        if (!m_activeDone) {
            m_activeDone = true;
            --m_pending;
        }
    } else {
        return false;
    }
    if (m_pending > 0) {
        return true;
    }
    CEventSceneNotifyTabChangeFinished* finished = new CEventSceneNotifyTabChangeFinished(previous, active);
    if (previous != nullptr) {
        postEvent(previous, EVENT_PHASE_HANDLER_THEN_PARENT, finished);
    }
    postEvent(active, EVENT_PHASE_HANDLER_THEN_PARENT, finished);
    finished->release();
    // The empty name marks the switch as over, so later reports of the same state are no longer
    // counted.
    m_transitionState = core::CName();
    return true;
}

bool CTabSceneNode::OnEventSceneStateFinished(CEventSceneStateFinished* event) {
    CBaseNode* node = event->getNode();
    // Only direct children are considered. A report from a deeper node, or from a tab outside the
    // running switch, goes on to the base class.
    if (node != nullptr && node->getParent() == this && countFinished(node, event->getState())) {
        return true;
    }
    // The scene's own states and its template's: as any scene.
    return CSceneNode::OnEventSceneStateFinished(event);
}

bool CTabSceneNode::OnEventSceneManagerAttach(CEventSceneManagerAttach* event) {
    CSceneNode::OnEventSceneManagerAttach(event);
    // Forced, because the stored index already equals the active one and an unforced call would
    // return without showing anything. With index -1 no tab is found and nothing happens.
    selectTab(m_activeTabIndex, true);
    return false;
}

bool CTabSceneNode::OnEventSceneNotifyClick(CEventSceneNotifyClick*) {
    return false;
}

bool CTabSceneNode::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    CBaseNode* pressed = event->getControl();
    for (uint32_t i = 0; pressed != nullptr && i < m_tabButtons.size(); ++i) {
        if (m_tabButtons[i] == pressed) {
            // The loop must end here, since the handlers run by the switch may rebuild
            // m_tabButtons. Pressing the active tab's own button changes nothing, as the call is
            // not forced.
            selectTab(static_cast<int32_t>(i), false);
            break;
        }
    }
    return false;
}

bool CTabSceneNode::passToChildren(int32_t phase, CEvent* event) {
    if (!event->isKindOf(CEventInput::getStaticTypeId())) {
        for (uint32_t i = 0; i < getChildCount(); ++i) {
            if (offerToChild(getChild(i), phase, event)) {
                return true;
            }
        }
        return false;
    }
    if (m_pending > 0 || !isEnabled() || !isVisible()) {
        return false;
    }
    CBaseNode* activeTab = getTab(m_activeTabIndex);
    CBaseNode* activeButton = getTabButton(m_activeTabIndex);
    core::CArray<CBaseNode*> order;
    if (activeTab != nullptr) {
        order.push_back(activeTab);
    }
    if (activeButton != nullptr) {
        order.push_back(activeButton);
    }
    for (CBaseNode* button : m_tabButtons) {
        if (button != nullptr && button != activeButton) {
            order.push_back(button);
        }
    }
    // Held, since handlers may rebuild the tabs or drop the nodes.
    for (CBaseNode* node : order) {
        node->addRef();
    }
    bool consumed = false;
    for (CBaseNode* node : order) {
        // The short circuit stops dispatching after the first node that consumes the event, while
        // the loop below still releases every node held above.
        consumed = consumed || node->dispatch(EVENT_PHASE_CHILDREN_THEN_HANDLER, event);
    }
    for (CBaseNode* node : order) {
        node->release();
    }
    return consumed;
}

void CTabSceneNode::collectRenderEntries(CRenderList& list) {
    if (!isVisible()) {
        return;
    }
    if (isTransformDirty()) {
        updateWorldTransform();
    }
    if (isColorDirty()) {
        updateWorldColor();
    }
    CBaseNode* activeTab = getTab(m_activeTabIndex);
    CBaseNode* activeButton = getTabButton(m_activeTabIndex);
    // With the children "Tab1", "Tab2", "Tab1Button", "Tab2Button" and tab 1 active, the slots are
    // 1 and 3, and the order becomes Tab2, Tab1, Tab2Button, Tab1Button. If the last tab is itself
    // the active one, it is skipped and then collected at its own slot, so it appears once.
    for (uint32_t i = 0; i < getChildCount(); ++i) {
        CBaseNode* child = getChild(i);
        if (child != activeTab && child != activeButton) {
            child->collectRenderEntries(list);
        }
        const int32_t slot = static_cast<int32_t>(i);
        if (slot == m_lastTabSlot) {
            if (activeTab != nullptr) {
                activeTab->collectRenderEntries(list);
            }
        } else if (slot == m_lastButtonSlot && activeButton != nullptr) {
            activeButton->collectRenderEntries(list);
        }
    }
}

void CTabSceneNode::serialize(CProperties* properties) const {
    CSceneNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (m_tabsCount != 0) {
        properties->setInt("TabsCount", m_tabsCount);
    }
    if (m_activeTabIndex != -1) {
        properties->setInt("ActiveTabIndex", m_activeTabIndex);
    }
    if (m_hideTabButtonOnSelect) {
        properties->setBool("HideTabButtonOnSelect", true);
    }
}

// A missing key leaves the member as it is. Since serialize omits defaults, they are restored only
// on a node that still holds them.
void CTabSceneNode::deserialize(CProperties* properties) {
    CSceneNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (properties->hasProperty("TabsCount")) {
        m_tabsCount = getPropertyInt(properties->get("TabsCount"));
    }
    if (properties->hasProperty("ActiveTabIndex")) {
        m_activeTabIndex = getPropertyInt(properties->get("ActiveTabIndex"));
    }
    if (properties->hasProperty("HideTabButtonOnSelect")) {
        m_hideTabButtonOnSelect = getPropertyBool(properties->get("HideTabButtonOnSelect"));
    }
}

} // namespace scene
} // namespace tov
