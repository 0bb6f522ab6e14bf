/*
 * Reduces the checked flag, focus, hover and Enabled to one state name and starts that state on
 * the box. formState chooses the name, showCheckBoxState starts it with the check box's fallbacks,
 * and the control's press, hover and focus hooks are overridden to use them or to do nothing.
 * Changes of the flag by click, setter or loading end in applyCheckState, but only a click posts
 * an event. The enums and the state tables index one another, so their orders must change
 * together.
 */
#include "engine/gui/CheckBoxNode.h"

#include "engine/core/Properties.h"
#include "engine/gui/GuiEvents.h"

namespace tov {
namespace scene {

namespace {

// The check states, interned once in this order: a pair for each form, "Normal" before "Focus".
enum ECheckState : uint32_t {
    CHECK_NORMAL,
    CHECK_FOCUS,
    CHECK_NORMAL_HOVER,
    CHECK_FOCUS_HOVER,
    CHECK_NORMAL_KILL_HOVER,
    CHECK_FOCUS_KILL_HOVER,
    CHECK_NORMAL_DISABLE,
    CHECK_FOCUS_DISABLE,
    // Sizes both name arrays. A state added above needs its string at the same position in kNames,
    // or the last entry stays null.
    CHECK_STATE_COUNT
};

core::CName checkStateName(ECheckState state) {
    static const char* const kNames[CHECK_STATE_COUNT] = {
        "NormalCheck",          "FocusCheck",          "NormalCheckHover",   "FocusCheckHover",
        "NormalCheckKillHover", "FocusCheckKillHover", "NormalCheckDisable", "FocusCheckDisable"};
    // The constructor runs on the first call and interns all the names; later calls only index.
    // The index is not checked, so state must be below CHECK_STATE_COUNT.
    static const struct SNames {
        core::CName names[CHECK_STATE_COUNT];
        SNames() {
            for (uint32_t i = 0; i < CHECK_STATE_COUNT; ++i) {
                names[i] = core::CName(kNames[i]);
            }
        }
    } s_names;
    return s_names.names[state];
}

// The forms of a state: the order of each pair of check states, "Normal" before "Focus".
enum EStateForm : uint32_t { FORM_PLAIN, FORM_HOVER, FORM_KILL_HOVER, FORM_DISABLE };

// The state of a form: a check state for a checked box, the control's for an unchecked one.
core::CName formState(bool checked, bool focused, EStateForm form) {
    const uint32_t focus = focused ? 1 : 0;
    if (checked) {
        // For a checked, focused box in FORM_KILL_HOVER this gives 2 * 2 + 1 = 5,
        // CHECK_FOCUS_KILL_HOVER. An unchecked one reads row 2, column 1 of the table below
        // instead.
        return checkStateName(static_cast<ECheckState>(form * 2 + focus));
    }
    using Getter = core::CName (*)();
    static const Getter kControlStates[][2] = {
        {&CControlNode::getNormalStateId, &CControlNode::getFocusStateId},
        {&CControlNode::getNormalHoverStateId, &CControlNode::getFocusHoverStateId},
        {&CControlNode::getNormalKillHoverStateId, &CControlNode::getFocusKillHoverStateId},
        {&CControlNode::getNormalDisableStateId, &CControlNode::getFocusDisableStateId},
    };
    return kControlStates[form][focus]();
}

bool buildCheckBoxNodeList(PropertyList& list) {
    appendPropertyList(list, CButtonNode::getStaticPropertyList());
    list.push_back(
        makePropertyDescriptor<CCheckBoxNode, &CCheckBoxNode::isChecked, &CCheckBoxNode::setChecked>(
            "IsChecked"));
    return true;
}

} // namespace

CCheckBoxNode::CCheckBoxNode(const content::CCreationParams& params, CBaseNode* parent,
                             CSceneManager* sceneManager)
    : CButtonNode(params, parent, sceneManager) {
    setFocusOnHover(true);
}

core::CName CCheckBoxNode::getCheckFallbackState(core::CName state) {
    // Each call takes one step. Followed repeatedly, "FocusCheckHover" leads to
    // "NormalCheckHover", then "NormalCheck", which has no pair and goes on to the control's rule.
    // A new pair must not close a loop.
    static const ECheckState kFallbacks[][2] = {
        {CHECK_FOCUS, CHECK_NORMAL},
        {CHECK_NORMAL_DISABLE, CHECK_NORMAL},
        {CHECK_FOCUS_DISABLE, CHECK_FOCUS},
        {CHECK_NORMAL_HOVER, CHECK_NORMAL},
        {CHECK_NORMAL_KILL_HOVER, CHECK_NORMAL},
        {CHECK_FOCUS_HOVER, CHECK_NORMAL_HOVER},
        {CHECK_FOCUS_KILL_HOVER, CHECK_FOCUS},
    };
    for (const ECheckState* pair : kFallbacks) {
        if (checkStateName(pair[0]) == state) {
            return checkStateName(pair[1]);
        }
    }
    return getFallbackState(state);
}

const PropertyList& CCheckBoxNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CCheckBoxNode::getStaticPropertyList() {
    static PropertyList s_list;
    static const bool s_built = buildCheckBoxNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CCheckBoxNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CCheckBoxNode::getClassName() const {
    static const core::CStringW s_name(u"CheckBoxNode");
    return s_name;
}

const core::CStringW& CCheckBoxNode::getTypeName() const {
    return getClassName();
}

void CCheckBoxNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CButtonNode::copyFrom(source, sceneManager);
    if (const CCheckBoxNode* box = castTo<const CCheckBoxNode>(source)) {
        // Written directly, without starting a state as setChecked would; the box looks unchanged
        // until something next calls for its state.
        m_checked = box->m_checked;
    }
}

void CCheckBoxNode::setChecked(bool checked) {
    m_checked = checked;
    applyCheckState();
}

bool CCheckBoxNode::click() {
    // Held: the press state may reach handlers that let the box go.
    core::CRefHolder<CCheckBoxNode> hold(IReferenceCounted::addRefIfNotNull(this));
    if (!CButtonNode::click()) {
        return false;
    }
    // The flag flips before the other two steps, so the state shown and the handlers of the event
    // both see the new value. An enabled, hovered, focused box that was unchecked goes to
    // CHECK_FOCUS_HOVER.
    m_checked = !m_checked;
    applyCheckState();
    postValueChanged(this);
    return true;
}

void CCheckBoxNode::applyTemplate() {
    if (getSceneManager() == nullptr) {
        return;
    }
    CButtonNode::applyTemplate();
    applyCheckState();
}

void CCheckBoxNode::showCheckBoxState(core::CName state) {
    setState(state, &CCheckBoxNode::getCheckFallbackState);
}

void CCheckBoxNode::playPressState() {
    showCheckBoxState(getPressStateId());
}

void CCheckBoxNode::updateStateAfterPress() {}

void CCheckBoxNode::updatePressedState() {}

void CCheckBoxNode::updateHoverState() {
    // A disabled box keeps its disabled look when the pointer enters or leaves. The kill-hover
    // form is chosen only here; applyCheckState gives an enabled box without hover the plain form.
    if (isEnabled()) {
        showCheckBoxState(formState(m_checked, isFocused(), isHovered() ? FORM_HOVER : FORM_KILL_HOVER));
    }
}

void CCheckBoxNode::updateFocusState() {
    applyCheckState();
}

void CCheckBoxNode::applyCheckState() {
    // Disabled wins over hover: a checked, focused, hovered but disabled box gets 3 * 2 + 1 = 7,
    // "FocusCheckDisable".
    const EStateForm form = !isEnabled() ? FORM_DISABLE : isHovered() ? FORM_HOVER : FORM_PLAIN;
    showCheckBoxState(formState(m_checked, isFocused(), form));
}

void CCheckBoxNode::serialize(CProperties* properties) const {
    CButtonNode::serialize(properties);
    if (properties != nullptr && m_checked) {
        properties->setBool("IsChecked", true);
    }
}

void CCheckBoxNode::deserialize(CProperties* properties) {
    CButtonNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (properties->hasProperty("IsChecked")) {
        m_checked = properties->getBool("IsChecked");
    }
    // Runs even without the key, after the button's keys are loaded, so the flag is stored
    // directly above and the state is started here once.
    applyCheckState();
}

} // namespace scene
} // namespace tov
