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
class CEventMouse;

namespace scene {

// The interactive node ("ControlNode", type id 5): the conditions enabled, focused, hovered and
// pressed down with the visual states that show them, arrow-key navigation between named
// siblings, pointer handling in four press modes ending in a press notification, and a template
// root built from a named template of the scene manager's collection, drawn, hit and animated
// like an extra first child. It withholds input events from its children while it is disabled or
// invisible. Main thread only.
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
    // The base node's copy; from a control also its settings and names (not its runtime state),
    // and a template root holding copies of the source's template parts.
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;

    // The template root's subtree at point (when the control is visible and can be hit), so that
    // the control is hit where its template parts are.
    bool hitTest(const core::CVector3d& point) override;
    // As the base node's, counting the template root (when it has parts) like a first child.
    void setState(core::CName state, StateFallbackFunction fallback) override;
    // Stops the template root's current animator (when it has parts), then the children's.
    void stopChildStateAnimators(int32_t mode) override;
    // The base node's, then the template root's.
    void updateWorldTransform() override;
    void updateWorldColor() override;

    // Both apply the template again; false, so that the event goes on through the tree.
    bool OnEventSceneManagerAttach(CEventSceneManagerAttach* event) override;
    bool OnEventSceneTemplatesChanged(CEventSceneTemplatesChanged* event) override;
    // True: an animator's start goes no further than the first control.
    bool OnEventSceneAnimatorStarted(CEventSceneAnimatorStarted* event) override;
    // The template root's finish counts like a child's report (true). The control's own "Press"
    // finished with a press pending completes the press: the state after it, then a press event
    // (66) to the control and, unconsumed, up its parents (true). False otherwise.
    bool OnEventSceneStateFinished(CEventSceneStateFinished* event) override;

    // The base node's keys, then those that differ from the defaults: "DefaultFocusObjectName",
    // "NavLeftObjectName", "NavRightObjectName", "NavDownObjectName", "NavUpObjectName",
    // "TemplateName", "Enabled", "PressMode", "WantFocus", "IsFocusOnHover", "HoverTrack".
    void serialize(CProperties* properties) const override;
    // The base node's keys, then each of the control's that is present, "TemplateName" last.
    void deserialize(CProperties* properties) override;

    // While the control is disabled or invisible an input event (kind 3) does not reach the
    // children (false); otherwise as the base node.
    bool passToChildren(int32_t phase, CEvent* event) override;

    // Takes (true) or drops the focus. Taking it needs WantFocus; it adds the keyboard category to
    // the mask, tells the parent at once (60, phase 3), posts the notification (61) and, without a
    // remembered direct child, focuses the default child. Dropping it removes the keyboard
    // category and posts 63; focused descendants keep their flags. Then the focus state.
    virtual void setFocus(bool focus);
    // Stores the flag, then refreshes the enabled state (updateEnabledState).
    virtual void setEnabled(bool enabled);
    // Whether pointer moves set the hovered condition.
    virtual void setHoverTrack(bool hoverTrack);
    // Sets the hovered condition: becoming hovered tells the parent at once (56, phase 3), posts
    // 57 and, with IsFocusOnHover, takes the focus; losing it posts 59. Then the hover state.
    // Nothing when unchanged.
    virtual void setHovered(bool hovered);
    // Sets the pressed-down condition, posts 53 or 55, then the pressed state. Nothing when
    // unchanged.
    virtual void setPressedDown(bool pressedDown);
    // Starts a press: press pending, pressed down cleared silently, 65 posted, "Press" played.
    // False, starting nothing, while a press is pending.
    virtual bool click();
    // Builds the template root from the template named TemplateName of the scene manager's
    // collection (empty for an empty name or a template the collection lacks), lets the controls
    // among the new parts apply theirs (43, phase 1) and shows the control's state on the parts.
    // Nothing without a scene manager or collection. A template met again inside its own
    // application stays empty, with an ERR line.
    virtual void applyTemplate();
    // Starts "Press" on the children and the template root.
    virtual void playPressState();
    // The state after a press: "Pressed" while pressed down, else the hover or kill-hover state.
    virtual void updateStateAfterPress();
    // "Pressed" when pressed down and no press is pending; nothing otherwise.
    virtual void updatePressedState();
    // With Enabled and no press pending, the hover or kill-hover state (by pressed and focused).
    virtual void updateHoverState();
    // The focus, hover, kill-focus or disabled state; nothing while a press is pending or the
    // control is pressed down (enabled).
    virtual void updateFocusState();
    // Shows the state the enabled flag asks for (updateFocusState).
    virtual void updateEnabledState();
    // Offers the focus to the direct child named DefaultFocusObject, else (or when it declines) to
    // the children from the last to the first.
    virtual void focusDefaultChild();

    // Control handlers; each returns whether it consumed the event.
    // 56: a descendant became hovered: this control hovers too and unhovers the other children.
    // True.
    virtual bool OnEventSceneHoverSet(CEventSceneHoverSet* event);
    // 58: drops the hover unless spared. False.
    virtual bool OnEventSceneHoverKill(CEventSceneHoverKill* event);
    // 60: addressed to this control (or to none), takes the focus; from a descendant, remembers
    // it, takes the focus and unfocuses the other children. True.
    virtual bool OnEventSceneFocusSet(CEventSceneFocusSet* event);
    // 62: drops the focus unless spared. False.
    virtual bool OnEventSceneFocusKill(CEventSceneFocusKill* event);
    // 52, 54: declined.
    virtual bool OnEventScenePressedSet(CEventScenePressedSet* event);
    virtual bool OnEventScenePressedKill(CEventScenePressedKill* event);
    // 66: posts the press notification (67). True.
    virtual bool OnEventScenePress(CEventScenePress* event);
    // 26: with HoverTrack, hovered exactly when the pointer hits the control's subtree; true on a
    // hit.
    virtual bool OnEventMouseMove(CEventMouseMove* event);
    // 27, 30: the press modes (getPressMode) on a hit of an enabled control.
    virtual bool OnEventMouseLeftDown(CEventMouseLeftButtonDown* event);
    virtual bool OnEventMouseLeftUp(CEventMouseLeftButtonUp* event);
    // 37: an arrow key (37 to 40) moves the focus from the remembered child to its sibling of the
    // matching Nav name, when that is a control that wants the focus (true); otherwise false.
    virtual bool OnEventKeyDown(CEventKeyDown* event);
    // 38: false.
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
    // The control built from the template, borrowed; null until a template was applied.
    CControlNode* getTemplateRoot() const { return m_templateRoot; }
    // Detaches the template root from the control and drops the control's reference (its parts
    // go with it unless held elsewhere); the next template applied builds a new root.
    void detachTemplateRoot() { releaseTemplateRoot(); }
    bool isEnabled() const { return m_enabled; }
    bool isFocused() const { return m_focused; }
    bool isHovered() const { return m_hovered; }
    bool isPressedDown() const { return m_pressedDown; }
    // Whether a press started and its "Press" state has not finished.
    bool isPressPending() const { return m_pressPending; }
    // The descendant that last took the focus through this control, borrowed; null when none or
    // when it has left the control's subtree since.
    CBaseNode* getFocusedChild();
    // Which pointer transitions start a press, 0 to 3.
    int32_t getPressMode() const { return m_pressMode; }
    // Stores mode when it is 0 to 3 (compared unsigned); any other value is ignored.
    void setPressMode(int32_t mode);
    bool isWantFocus() const { return m_wantFocus; }
    void setWantFocus(bool wantFocus) { m_wantFocus = wantFocus; }
    bool isFocusOnHover() const { return m_focusOnHover; }
    void setFocusOnHover(bool focusOnHover) { m_focusOnHover = focusOnHover; }
    bool isHoverTrack() const { return m_hoverTrack; }

    // The state tried when a node lacks state: "Focus" and "KillFocus" fall back to "Normal",
    // "NormalDisable" to "Normal", "FocusDisable" to "NormalDisable", "Pressed", "KillPressed" and
    // "Press" to "Focus", "NormalKillHover" to "Normal", "FocusHover" to "NormalHover",
    // "FocusKillHover" to "Focus"; the empty name for any other state.
    static core::CName getFallbackState(core::CName state);
    // The twelve visual states, each interned once.
    static core::CName getNormalStateId();
    static core::CName getFocusStateId();
    static core::CName getKillFocusStateId();
    static core::CName getNormalDisableStateId();
    static core::CName getFocusDisableStateId();
    static core::CName getPressedStateId();
    static core::CName getKillPressedStateId();
    static core::CName getPressStateId();
    static core::CName getNormalHoverStateId();
    static core::CName getNormalKillHoverStateId();
    static core::CName getFocusHoverStateId();
    static core::CName getFocusKillHoverStateId();

protected:
    // Releases the template root and the remembered focused child.
    ~CControlNode() override;

    // Whether the control keeps event from what lies below it: input (kind 3) while the control
    // is disabled or invisible.
    bool withholdsInput(const CEvent* event) const;

    // The template root counts as the first thing below the control to draw.
    bool hasRenderChildren() const override;
    void collectChildRenderEntries(CRenderList& list) override;
    // The template root belongs to the control's scene manager and owning scene like a child.
    void setUnlistedSceneManager(CSceneManager* sceneManager, CSceneNode* owningScene) override;

private:
    // Starts state on the children and template root, with the control's fallbacks.
    void showState(core::CName state);
    // A new, empty template root under this control, replacing the old one.
    void createTemplateRoot();
    void releaseTemplateRoot();
    // The template root when it has parts; null otherwise.
    CControlNode* getTemplateRootWithParts() const;
    bool isDirectChild(const CBaseNode* node) const;
    // Whether a pointer event's position hits the control's subtree.
    bool isHitBy(const CEventMouse* event);

    // The "HoverTrack" entry's setter: stores the flag directly.
    static void setHoverTrackProperty(IObjectWithProperties* object, const CPropertyDataPtr& value);

    core::CName m_defaultFocusObject;
    core::CName m_navLeftObjectName;
    core::CName m_navRightObjectName;
    core::CName m_navDownObjectName;
    core::CName m_navUpObjectName;
    core::CName m_templateName;
    // One reference each.
    CControlNode* m_templateRoot = nullptr;
    CBaseNode* m_focusedChild = nullptr;
    bool m_wantFocus = true;
    bool m_focused = false;
    bool m_hovered = false;
    bool m_pressedDown = false;
    bool m_pressPending = false;
    bool m_enabled = true;
    bool m_hoverTrack = true;
    bool m_focusOnHover = false;
    int32_t m_pressMode = 0;
};

} // namespace scene
} // namespace tov
