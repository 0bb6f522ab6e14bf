#pragma once

#include "engine/core/Event.h"
#include "engine/core/Name.h"

#include <cstdint>

namespace tov {

namespace scene {
class CAnimator;
class CBaseAction;
class CBaseNode;
class CSceneManager;
class CSceneNode;
} // namespace scene

// Scene and control events (category 32). Each is created by its poster with count 1 and
// released by the poster after delivery; the node, animator and action pointers they carry hold
// no references.

namespace detail {

// The payload of the set and kill events: in a set event newNode gains the condition; in a kill
// event newNode keeps it and oldNode is the one node that must drop it (null: every receiver).
class CEventSceneNodeChange : public CEventScene {
public:
    scene::CBaseNode* getOldNode() const { return m_oldNode; }
    scene::CBaseNode* getNewNode() const { return m_newNode; }

protected:
    CEventSceneNodeChange(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : m_oldNode(oldNode), m_newNode(newNode) {}
    ~CEventSceneNodeChange() override = default;

private:
    scene::CBaseNode* m_oldNode;
    scene::CBaseNode* m_newNode;
};

// The payload of the state reports: the node and the interned state name.
class CEventSceneNodeState : public CEventScene {
public:
    scene::CBaseNode* getNode() const { return m_node; }
    core::CName getState() const { return m_state; }

protected:
    CEventSceneNodeState(scene::CBaseNode* node, core::CName state) : m_node(node), m_state(state) {}
    ~CEventSceneNodeState() override = default;

private:
    scene::CBaseNode* m_node;
    core::CName m_state;
};

// The payload of the click and press events: the control.
class CEventSceneControl : public CEventScene {
public:
    scene::CBaseNode* getControl() const { return m_control; }

protected:
    explicit CEventSceneControl(scene::CBaseNode* control) : m_control(control) {}
    ~CEventSceneControl() override = default;

private:
    scene::CBaseNode* m_control;
};

// The payload of the list events: the list and an item index (for 69 the new selected index).
class CEventSceneListItem : public CEventScene {
public:
    scene::CBaseNode* getList() const { return m_list; }
    int32_t getItem() const { return m_item; }

protected:
    CEventSceneListItem(scene::CBaseNode* list, int32_t item) : m_list(list), m_item(item) {}
    ~CEventSceneListItem() override = default;

private:
    scene::CBaseNode* m_list;
    int32_t m_item;
};

} // namespace detail

// 42: the node's tree was attached to a scene manager.
class CEventSceneManagerAttach : public CEventScene {
    TOV_EVENT_TYPE(CEventSceneManagerAttach, CEventScene, 42)
    explicit CEventSceneManagerAttach(scene::CSceneManager* manager) : m_manager(manager) {}
    scene::CSceneManager* getSceneManager() const { return m_manager; }

private:
    scene::CSceneManager* m_manager;
};

// 43: the template collection a tree takes its templates from changed.
class CEventSceneTemplatesChanged : public CEventScene {
    TOV_EVENT_TYPE(CEventSceneTemplatesChanged, CEventScene, 43)
    explicit CEventSceneTemplatesChanged(scene::CBaseNode* templateCollection)
        : m_templateCollection(templateCollection) {}
    // The collection node, null when there is none.
    scene::CBaseNode* getTemplateCollection() const { return m_templateCollection; }

private:
    scene::CBaseNode* m_templateCollection;
};

// 45: a scene is left for another (either may be null): given at once to the scenes involved
// when a navigation starts.
class CEventSceneNavigate : public CEventScene {
    TOV_EVENT_TYPE(CEventSceneNavigate, CEventScene, 45)
    CEventSceneNavigate(scene::CSceneNode* from, scene::CSceneNode* to, bool forward)
        : m_from(from), m_to(to), m_forward(forward) {}
    scene::CSceneNode* getFromScene() const { return m_from; }
    scene::CSceneNode* getToScene() const { return m_to; }
    // False for a navigation back along the previous-scene links.
    bool isForward() const { return m_forward; }

private:
    scene::CSceneNode* m_from;
    scene::CSceneNode* m_to;
    bool m_forward;
};

// 46: a scene's half of a navigation finished; queued for that scene.
class CEventSceneNotifyNavigate : public CEventSceneNavigate {
    TOV_EVENT_TYPE(CEventSceneNotifyNavigate, CEventSceneNavigate, 46)
    CEventSceneNotifyNavigate(scene::CSceneNode* from, scene::CSceneNode* to, bool forward,
                              bool keepFromVisible)
        : CEventSceneNavigate(from, to, forward), m_keepFromVisible(keepFromVisible) {}
    // Whether the scene left stays drawn under the one entered.
    bool isKeepFromVisible() const { return m_keepFromVisible; }

private:
    bool m_keepFromVisible;
};

// 47: the navigation is about to play; given to the scenes involved right after 45.
class CEventSceneNotifyNavigatePreview : public CEventSceneNavigate {
    TOV_EVENT_TYPE(CEventSceneNotifyNavigatePreview, CEventSceneNavigate, 47)
    CEventSceneNotifyNavigatePreview(scene::CSceneNode* from, scene::CSceneNode* to, bool forward)
        : CEventSceneNavigate(from, to, forward) {}
};

// 48: a message box closed with the index of the button pressed; queued for the box's owner.
class CEventSceneNotifyMessageBoxResult : public CEventScene {
    TOV_EVENT_TYPE(CEventSceneNotifyMessageBoxResult, CEventScene, 48)
    explicit CEventSceneNotifyMessageBoxResult(int32_t result) : m_result(result) {}
    int32_t getResult() const { return m_result; }

private:
    int32_t m_result;
};

// 52: a control was pressed down; the base of the notification 53, never created by itself.
class CEventScenePressedSet : public detail::CEventSceneNodeChange {
    TOV_EVENT_TYPE(CEventScenePressedSet, detail::CEventSceneNodeChange, 52)
    CEventScenePressedSet(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventSceneNodeChange(oldNode, newNode) {}
};

// 53: posted by a control pressed down (oldNode null, newNode the control), for its ancestors.
class CEventSceneNotifyPressedSet : public CEventScenePressedSet {
    TOV_EVENT_TYPE(CEventSceneNotifyPressedSet, CEventScenePressedSet, 53)
    CEventSceneNotifyPressedSet(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventScenePressedSet(oldNode, newNode) {}
};

// 54: a control's press was released or cancelled; the base of the notification 55.
class CEventScenePressedKill : public detail::CEventSceneNodeChange {
    TOV_EVENT_TYPE(CEventScenePressedKill, detail::CEventSceneNodeChange, 54)
    CEventScenePressedKill(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventSceneNodeChange(oldNode, newNode) {}
};

// 55: posted by a control whose press ended (oldNode the control, newNode null).
class CEventSceneNotifyPressedKill : public CEventScenePressedKill {
    TOV_EVENT_TYPE(CEventSceneNotifyPressedKill, CEventScenePressedKill, 55)
    CEventSceneNotifyPressedKill(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventScenePressedKill(oldNode, newNode) {}
};

// 56: newNode became hovered; sent at once to its parent.
class CEventSceneHoverSet : public detail::CEventSceneNodeChange {
    TOV_EVENT_TYPE(CEventSceneHoverSet, detail::CEventSceneNodeChange, 56)
    CEventSceneHoverSet(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventSceneNodeChange(oldNode, newNode) {}
};

// 57: posted by a control that became hovered (oldNode null, newNode the control).
class CEventSceneNotifyHoverSet : public CEventSceneHoverSet {
    TOV_EVENT_TYPE(CEventSceneNotifyHoverSet, CEventSceneHoverSet, 57)
    CEventSceneNotifyHoverSet(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventSceneHoverSet(oldNode, newNode) {}
};

// 58: every receiver but newNode (or only oldNode) drops its hovered condition.
class CEventSceneHoverKill : public detail::CEventSceneNodeChange {
    TOV_EVENT_TYPE(CEventSceneHoverKill, detail::CEventSceneNodeChange, 58)
    CEventSceneHoverKill(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventSceneNodeChange(oldNode, newNode) {}
};

// 59: posted by a control that lost the hover (oldNode the control, newNode null).
class CEventSceneNotifyHoverKill : public CEventSceneHoverKill {
    TOV_EVENT_TYPE(CEventSceneNotifyHoverKill, CEventSceneHoverKill, 59)
    CEventSceneNotifyHoverKill(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventSceneHoverKill(oldNode, newNode) {}
};

// 60: newNode took the focus (both null: a parent offers the focus to its children).
class CEventSceneFocusSet : public detail::CEventSceneNodeChange {
    TOV_EVENT_TYPE(CEventSceneFocusSet, detail::CEventSceneNodeChange, 60)
    CEventSceneFocusSet(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventSceneNodeChange(oldNode, newNode) {}
};

// 61: posted by a control that took the focus (oldNode null, newNode the control).
class CEventSceneNotifyFocusSet : public CEventSceneFocusSet {
    TOV_EVENT_TYPE(CEventSceneNotifyFocusSet, CEventSceneFocusSet, 61)
    CEventSceneNotifyFocusSet(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventSceneFocusSet(oldNode, newNode) {}
};

// 62: every receiver but newNode (or only oldNode) drops the focus.
class CEventSceneFocusKill : public detail::CEventSceneNodeChange {
    TOV_EVENT_TYPE(CEventSceneFocusKill, detail::CEventSceneNodeChange, 62)
    CEventSceneFocusKill(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventSceneNodeChange(oldNode, newNode) {}
};

// 63: posted by a control that lost the focus (oldNode the control, newNode null).
class CEventSceneNotifyFocusKill : public CEventSceneFocusKill {
    TOV_EVENT_TYPE(CEventSceneNotifyFocusKill, CEventSceneFocusKill, 63)
    CEventSceneNotifyFocusKill(scene::CBaseNode* oldNode, scene::CBaseNode* newNode)
        : CEventSceneFocusKill(oldNode, newNode) {}
};

// 64: a control was clicked; the base of the notification 65, never created by itself.
class CEventSceneClick : public detail::CEventSceneControl {
    TOV_EVENT_TYPE(CEventSceneClick, detail::CEventSceneControl, 64)
    explicit CEventSceneClick(scene::CBaseNode* control) : CEventSceneControl(control) {}
};

// 65: posted by a clicked control for its ancestors.
class CEventSceneNotifyClick : public CEventSceneClick {
    TOV_EVENT_TYPE(CEventSceneNotifyClick, CEventSceneClick, 65)
    explicit CEventSceneNotifyClick(scene::CBaseNode* control) : CEventSceneClick(control) {}
};

// 66: a control's press finished.
class CEventScenePress : public detail::CEventSceneControl {
    TOV_EVENT_TYPE(CEventScenePress, detail::CEventSceneControl, 66)
    explicit CEventScenePress(scene::CBaseNode* control) : CEventSceneControl(control) {}
};

// 67: posted by a control whose press completed, for the first ancestor that takes it.
class CEventSceneNotifyPress : public CEventScenePress {
    TOV_EVENT_TYPE(CEventSceneNotifyPress, CEventScenePress, 67)
    explicit CEventSceneNotifyPress(scene::CBaseNode* control) : CEventScenePress(control) {}
};

// 68: posted by a control whose value changed through input (a check box, slider, edit field or
// list), rising through its ancestors; receivers read the control's value when it arrives.
class CEventSceneNotifyValueChanged : public CEventScene {
    TOV_EVENT_TYPE(CEventSceneNotifyValueChanged, CEventScene, 68)
    explicit CEventSceneNotifyValueChanged(scene::CBaseNode* control) : m_control(control) {}
    scene::CBaseNode* getControl() const { return m_control; }

private:
    scene::CBaseNode* m_control;
};

// 69: posted by a list whose selected index changed through setSelectedIndex.
class CEventSceneNotifyListSelectionChanged : public detail::CEventSceneListItem {
    TOV_EVENT_TYPE(CEventSceneNotifyListSelectionChanged, detail::CEventSceneListItem, 69)
    CEventSceneNotifyListSelectionChanged(scene::CBaseNode* list, int32_t selected)
        : CEventSceneListItem(list, selected) {}
};

// 70: posted by a list whose item was pressed: the item's index and the Name of the node pressed.
class CEventSceneNotifyListItemPress : public detail::CEventSceneListItem {
    TOV_EVENT_TYPE(CEventSceneNotifyListItemPress, detail::CEventSceneListItem, 70)
    CEventSceneNotifyListItemPress(scene::CBaseNode* list, int32_t item, core::CName pressed)
        : CEventSceneListItem(list, item), m_pressed(pressed) {}
    core::CName getPressedName() const { return m_pressed; }

private:
    core::CName m_pressed;
};

// 71: posted by a list whose item's check box was pressed, with the item's new checked flag.
class CEventSceneNotifyListItemCheck : public detail::CEventSceneListItem {
    TOV_EVENT_TYPE(CEventSceneNotifyListItemCheck, detail::CEventSceneListItem, 71)
    CEventSceneNotifyListItemCheck(scene::CBaseNode* list, int32_t item, bool checked)
        : CEventSceneListItem(list, item), m_checked(checked) {}
    bool isChecked() const { return m_checked; }

private:
    bool m_checked;
};

// 72: posted by a list whose item became hovered.
class CEventSceneNotifyListItemHover : public detail::CEventSceneListItem {
    TOV_EVENT_TYPE(CEventSceneNotifyListItemHover, detail::CEventSceneListItem, 72)
    CEventSceneNotifyListItemHover(scene::CBaseNode* list, int32_t item) : CEventSceneListItem(list, item) {}
};

// 73: posted by a list whose item stopped being hovered.
class CEventSceneNotifyListItemHoverKill : public detail::CEventSceneListItem {
    TOV_EVENT_TYPE(CEventSceneNotifyListItemHoverKill, detail::CEventSceneListItem, 73)
    CEventSceneNotifyListItemHoverKill(scene::CBaseNode* list, int32_t item)
        : CEventSceneListItem(list, item) {}
};

// 75: a node action reported its completion.
class CEventSceneActionFinished : public CEventScene {
    TOV_EVENT_TYPE(CEventSceneActionFinished, CEventScene, 75)
    CEventSceneActionFinished(scene::CBaseAction* action, float time, bool wrapped)
        : m_action(action), m_time(time), m_wrapped(wrapped) {}
    scene::CBaseAction* getAction() const { return m_action; }
    // The action's time when it finished, in ms.
    float getTime() const { return m_time; }
    // True when a looping action reported at its first wrap and goes on running.
    bool isWrapped() const { return m_wrapped; }

private:
    scene::CBaseAction* m_action;
    float m_time;
    bool m_wrapped;
};

// 76: a state animator started playing.
class CEventSceneAnimatorStarted : public CEventScene {
    TOV_EVENT_TYPE(CEventSceneAnimatorStarted, CEventScene, 76)
    CEventSceneAnimatorStarted(scene::CAnimator* animator, core::CName state)
        : m_animator(animator), m_state(state) {}
    scene::CAnimator* getAnimator() const { return m_animator; }
    // The state reported for this play.
    core::CName getState() const { return m_state; }

private:
    scene::CAnimator* m_animator;
    core::CName m_state;
};

// 77: a state animator finished or was stopped.
class CEventSceneAnimatorFinished : public CEventScene {
    TOV_EVENT_TYPE(CEventSceneAnimatorFinished, CEventScene, 77)
    CEventSceneAnimatorFinished(scene::CAnimator* animator, core::CName state, int32_t stopped)
        : m_animator(animator), m_state(state), m_stopped(stopped) {}
    scene::CAnimator* getAnimator() const { return m_animator; }
    // The state reported for this play.
    core::CName getState() const { return m_state; }
    // 1 when the play was stopped, 0 when it completed.
    int32_t getStopped() const { return m_stopped; }

private:
    scene::CAnimator* m_animator;
    core::CName m_state;
    int32_t m_stopped;
};

// 78: a node asked to apply a state it does not have reports to its parent that the state started.
class CEventSceneNotifyStateStarted : public detail::CEventSceneNodeState {
    TOV_EVENT_TYPE(CEventSceneNotifyStateStarted, detail::CEventSceneNodeState, 78)
    CEventSceneNotifyStateStarted(scene::CBaseNode* node, core::CName state)
        : CEventSceneNodeState(node, state) {}
};

// 80: a child reports to its parent that it finished a state.
class CEventSceneNotifyStateFinished : public detail::CEventSceneNodeState {
    TOV_EVENT_TYPE(CEventSceneNotifyStateFinished, detail::CEventSceneNodeState, 80)
    CEventSceneNotifyStateFinished(scene::CBaseNode* node, core::CName state)
        : CEventSceneNodeState(node, state) {}
};

// 82: node starts the state over its children; sent to node's own handler.
class CEventSceneStateStarted : public detail::CEventSceneNodeState {
    TOV_EVENT_TYPE(CEventSceneStateStarted, detail::CEventSceneNodeState, 82)
    CEventSceneStateStarted(scene::CBaseNode* node, core::CName state) : CEventSceneNodeState(node, state) {}
};

// 84: every child of node finished the state node set on them.
class CEventSceneStateFinished : public detail::CEventSceneNodeState {
    TOV_EVENT_TYPE(CEventSceneStateFinished, detail::CEventSceneNodeState, 84)
    CEventSceneStateFinished(scene::CBaseNode* node, core::CName state) : CEventSceneNodeState(node, state) {}
};

} // namespace tov
