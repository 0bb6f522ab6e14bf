#pragma once

#include "engine/scene/BaseNode.h"

#include <cstdint>

namespace tov {

class CEventSceneHoverSet;
class CEventSceneHoverKill;
class CEventSceneFocusSet;
class CEventSceneFocusKill;
class CEventScenePressedSet;
class CEventScenePressedKill;
class CEventScenePress;
class CEventMouseMove;
class CEventMouseLeftButtonDown;
class CEventMouseLeftButtonUp;
class CEventKeyDown;
class CEventKeyUp;

namespace scene {

// The interactive node ("ControlNode", type id 5): enabled, focus and hover settings, navigation
// names, a press mode and a template name. It also accepts pointer events, and withholds input
// events from its children while it is disabled or invisible.
class CControlNode : public CBaseNode {
    TOV_NODE_TYPE(CControlNode, CBaseNode, 5)
    // The base node's routing, then 56, 58, 60, 62, 52, 54, 66, 26, 27, 30, 37 and 38.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // As the base node's constructor; the category mask gains the mouse and scene categories.
    CControlNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The base node's list, then "DefaultFocusObject" ... "HoverTrack" (30 in all).
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CBaseNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "ControlNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // The base node's copy; from a control also its settings and names (not its runtime state).
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;

    // The base node's keys, then those that differ from the defaults: "DefaultFocusObjectName",
    // "NavLeftObjectName", "NavRightObjectName", "NavDownObjectName", "NavUpObjectName",
    // "TemplateName", "Enabled", "PressMode", "WantFocus", "IsFocusOnHover", "HoverTrack".
    void serialize(CProperties* properties) const override;
    // The base node's keys, then each of the control's that is present, "TemplateName" last.
    void deserialize(CProperties* properties) override;

    // While the control is disabled or invisible an input event (kind 3) does not reach the
    // children (false); otherwise as the base node.
    bool passToChildren(int32_t phase, CEvent* event) override;

    // Gives or takes the focus: nothing when unchanged, or when asked to take it without
    // WantFocus. The control accepts the keyboard category exactly while focused.
    virtual void setFocus(bool focus);
    // Stores the flag, then refreshes the enabled state (updateEnabledState).
    virtual void setEnabled(bool enabled);
    // Builds the control's parts from its template; nothing yet.
    virtual void applyTemplate();
    // Shows the state the enabled flag asks for; nothing yet.
    virtual void updateEnabledState();

    // Control handlers; each returns whether it consumed the event. The control's decline.
    virtual bool OnEventSceneHoverSet(CEventSceneHoverSet* event);
    virtual bool OnEventSceneHoverKill(CEventSceneHoverKill* event);
    virtual bool OnEventSceneFocusSet(CEventSceneFocusSet* event);
    virtual bool OnEventSceneFocusKill(CEventSceneFocusKill* event);
    virtual bool OnEventScenePressedSet(CEventScenePressedSet* event);
    virtual bool OnEventScenePressedKill(CEventScenePressedKill* event);
    virtual bool OnEventScenePress(CEventScenePress* event);
    virtual bool OnEventMouseMove(CEventMouseMove* event);
    virtual bool OnEventMouseLeftDown(CEventMouseLeftButtonDown* event);
    virtual bool OnEventMouseLeftUp(CEventMouseLeftButtonUp* event);
    virtual bool OnEventKeyDown(CEventKeyDown* event);
    virtual bool OnEventKeyUp(CEventKeyUp* event);

    // The name of the direct child that takes the focus by default; empty for none.
    core::CName getDefaultFocusObject() const { return m_defaultFocusObject; }
    void setDefaultFocusObject(core::CName name) { m_defaultFocusObject = name; }
    // The siblings the arrow keys move the focus to; empty for none.
    core::CName getNavLeftObjectName() const { return m_navLeftObjectName; }
    void setNavLeftObjectName(core::CName name) { m_navLeftObjectName = name; }
    core::CName getNavRightObjectName() const { return m_navRightObjectName; }
    void setNavRightObjectName(core::CName name) { m_navRightObjectName = name; }
    core::CName getNavDownObjectName() const { return m_navDownObjectName; }
    void setNavDownObjectName(core::CName name) { m_navDownObjectName = name; }
    core::CName getNavUpObjectName() const { return m_navUpObjectName; }
    void setNavUpObjectName(core::CName name) { m_navUpObjectName = name; }
    // The template the control's parts are built from; empty for none.
    core::CName getTemplateName() const { return m_templateName; }
    // Stores the name, then applies the template (applyTemplate).
    void setTemplateName(core::CName name);
    bool isEnabled() const { return m_enabled; }
    // Which pointer transitions start a press, 0 to 3.
    int32_t getPressMode() const { return m_pressMode; }
    // Stores mode when it is 0 to 3 (compared unsigned); any other value is ignored.
    void setPressMode(int32_t mode);
    bool isFocused() const { return m_focused; }
    bool isWantFocus() const { return m_wantFocus; }
    void setWantFocus(bool wantFocus) { m_wantFocus = wantFocus; }
    bool isFocusOnHover() const { return m_focusOnHover; }
    void setFocusOnHover(bool focusOnHover) { m_focusOnHover = focusOnHover; }
    // Whether pointer moves set the hovered condition.
    bool isHoverTrack() const { return m_hoverTrack; }

protected:
    ~CControlNode() override = default;

private:
    // The "HoverTrack" entry's setter: stores the flag directly.
    static void setHoverTrackProperty(IObjectWithProperties* object, const CPropertyDataPtr& value);

    core::CName m_defaultFocusObject;
    core::CName m_navLeftObjectName;
    core::CName m_navRightObjectName;
    core::CName m_navDownObjectName;
    core::CName m_navUpObjectName;
    core::CName m_templateName;
    bool m_wantFocus = true;
    bool m_focused = false;
    bool m_enabled = true;
    bool m_hoverTrack = true;
    bool m_focusOnHover = false;
    int32_t m_pressMode = 0;
};

} // namespace scene
} // namespace tov
