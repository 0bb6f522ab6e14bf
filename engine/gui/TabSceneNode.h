#pragma once

#include "engine/core/Array.h"
#include "engine/core/Event.h"
#include "engine/core/Name.h"
#include "engine/scene/SceneNode.h"

#include <cstdint>

namespace tov {

class CEventSceneNotifyClick;
class CEventSceneNotifyPress;

// The tab events (category 32): the tab left (null when none) and the tab shown, neither held.

// 49: a tab scene switches tabs; handed at once to the old tab's and the new tab's own handler.
class CEventSceneTabChange : public CEventScene {
    TOV_EVENT_TYPE(CEventSceneTabChange, CEventScene, 49)
    CEventSceneTabChange(scene::CBaseNode* oldTab, scene::CBaseNode* newTab)
        : m_oldTab(oldTab), m_newTab(newTab) {}
    scene::CBaseNode* getOldTab() const { return m_oldTab; }
    scene::CBaseNode* getNewTab() const { return m_newTab; }

private:
    scene::CBaseNode* m_oldTab;
    scene::CBaseNode* m_newTab;
};

// 51: the switch began; posted to each of the two tabs in phase 3, rising from it to the scene.
class CEventSceneNotifyTabChange : public CEventSceneTabChange {
    TOV_EVENT_TYPE(CEventSceneNotifyTabChange, CEventSceneTabChange, 51)
    CEventSceneNotifyTabChange(scene::CBaseNode* oldTab, scene::CBaseNode* newTab)
        : CEventSceneTabChange(oldTab, newTab) {}
};

// 50: both tabs finished the switch's transition; posted like 51.
class CEventSceneNotifyTabChangeFinished : public CEventSceneTabChange {
    TOV_EVENT_TYPE(CEventSceneNotifyTabChangeFinished, CEventSceneTabChange, 50)
    CEventSceneNotifyTabChangeFinished(scene::CBaseNode* oldTab, scene::CBaseNode* newTab)
        : CEventSceneTabChange(oldTab, newTab) {}
};

namespace scene {

// A scene that shows one of its numbered tabs at a time ("TabSceneNode", type id 8). Its tabs are
// the direct children "Tab1", "Tab2", ... up to TabsCount, each with a button "Tab1Button", ...
// among the direct children; pressing a tab's button switches to that tab. A switch from tab i
// to tab j plays the state "<i>To<j>" on both and hides the old one once it finished; the first
// (or a forced) selection plays "Default" on every tab and hides the others. The active tab and
// its button are drawn in the places of the last tab and the last button; input reaches only the
// active tab, its button and the other buttons, and none while a switch's transition runs.
// Missing tabs and buttons leave null entries, which every walk skips. Main thread only.
class CTabSceneNode : public CSceneNode {
    TOV_NODE_TYPE(CTabSceneNode, CSceneNode, 8)
    // The control's routing, then 65 and 67 to the handlers below.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // As the scene node's constructor; no tabs, none active.
    CTabSceneNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The scene node's list, then "TabsCount", "ActiveTabIndex", "HideTabButtonOnSelect".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CSceneNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "TabSceneNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // The children in order, the active tab and the active button left out of their own places
    // and drawn right after the last tab and the last button; nothing when invisible. Neither the
    // tab scene itself nor its template root adds an entry.
    void collectRenderEntries(CRenderList& list) override;
    // Looks the tabs up (buildTabs).
    void onPostLoad() override;
    // The scene node's copy; from a tab scene also TabsCount, ActiveTabIndex and
    // HideTabButtonOnSelect (the tabs are looked up by onPostLoad).
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // The control's handling, then the active tab is selected again (forced); false.
    bool OnEventSceneManagerAttach(CEventSceneManagerAttach* event) override;
    // Counts the active and the previous tab finishing the running switch's state (true); at the
    // last, 50 is posted to both. Any other report goes to the scene node's handling.
    bool OnEventSceneStateFinished(CEventSceneStateFinished* event) override;

    // The scene node's keys, then "TabsCount", "ActiveTabIndex", "HideTabButtonOnSelect" when not
    // at their defaults.
    void serialize(CProperties* properties) const override;
    // The scene node's keys, then each of the three present, stored without a switch.
    void deserialize(CProperties* properties) override;

    // Input (kind 3): nothing while a switch's transition runs or while the tab scene is disabled
    // or invisible; else the active tab, its button and then each other button, each children
    // first (phase 2). Other events go to the children first to last, in phase, when they accept
    // the event's category. True at the first that consumes it.
    bool passToChildren(int32_t phase, CEvent* event) override;

    // 65: false, nothing changes.
    virtual bool OnEventSceneNotifyClick(CEventSceneNotifyClick* event);
    // 67: a tab button's press selects its tab; false, so the press goes on to the scene.
    virtual bool OnEventSceneNotifyPress(CEventSceneNotifyPress* event);

    // Switches to the tab at index (see the class); nothing for an index outside the tabs, a
    // missing tab, or, unless force, the active index.
    void selectTab(int32_t index, bool force);
    // selectTab(index, false).
    void setActiveTabIndex(int32_t index) { selectTab(index, false); }
    // The active tab's index; -1 for none.
    int32_t getActiveTabIndex() const { return m_activeTabIndex; }
    // The number of tabs looked up; setting it does not look them up again.
    int32_t getTabsCount() const { return m_tabsCount; }
    void setTabsCount(int32_t count) { m_tabsCount = count; }
    bool isHideTabButtonOnSelect() const { return m_hideTabButtonOnSelect; }
    void setHideTabButtonOnSelect(bool hide) { m_hideTabButtonOnSelect = hide; }

    // Looks up "Tab" + n and "Tab" + n + "Button" among the direct children for n from 1 to
    // TabsCount, as far as a child of such a name exists, and the draw slots of the last ones.
    void buildTabs();
    // The entries looked up; the tab or button at index is borrowed, null when missing or past
    // the end.
    uint32_t getTabCount() const { return m_tabs.size(); }
    CBaseNode* getTab(int32_t index) const { return entryAt(m_tabs, index); }
    CBaseNode* getTabButton(int32_t index) const { return entryAt(m_tabButtons, index); }
    // The tab left by the last switch; -1 for none.
    int32_t getPreviousTabIndex() const { return m_previousTabIndex; }
    // The tabs still playing the running switch's state.
    int32_t getPendingCount() const { return m_pending; }
    // The running switch's state; the empty name when none runs.
    core::CName getTransitionState() const { return m_transitionState; }

protected:
    // Releases the tabs and buttons.
    ~CTabSceneNode() override;

private:
    static CBaseNode* entryAt(const core::CArray<CBaseNode*>& entries, int32_t index);
    void releaseEntries();
    // Sets the switch's state on tab and counts a tab that has nothing to play it on as finished.
    void setTransitionOn(CBaseNode* tab);
    // Counts node finishing the running switch's state: false when it is neither the previous
    // nor the active tab, or no switch runs. Posts 50 after the last.
    bool countFinished(CBaseNode* node, core::CName state);
    // The largest n up to TabsCount that names a direct child "Tab<n>" or "Tab<n>Button"; 0 for
    // none.
    int32_t findLastTabNumber() const;

    // One reference each; null entries for missing children.
    core::CArray<CBaseNode*> m_tabs;
    core::CArray<CBaseNode*> m_tabButtons;
    core::CName m_transitionState;
    int32_t m_pending = 0;
    int32_t m_previousTabIndex = -1;
    int32_t m_lastTabSlot = -1;
    int32_t m_lastButtonSlot = -1;
    int32_t m_tabsCount = 0;
    int32_t m_activeTabIndex = -1;
    bool m_hideTabButtonOnSelect = false;
    // Whether the previous and the active tab were counted for the running switch.
    bool m_previousDone = false;
    bool m_activeDone = false;
};

} // namespace scene
} // namespace tov
