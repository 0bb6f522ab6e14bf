#pragma once

#include "engine/gui/ButtonNode.h"

namespace tov {
namespace scene {

// A button with a checked flag ("CheckBoxNode", type id 11). A click toggles the flag and posts
// the value-changed event (68) to the parent; setChecked is silent. It shows its state through
// eight check states ("NormalCheck", "FocusCheck", "NormalCheckHover", "FocusCheckHover",
// "NormalCheckKillHover", "FocusCheckKillHover", "NormalCheckDisable", "FocusCheckDisable") beside
// the control's, picked from the flag, Enabled, focus and hover; a state its parts lack falls
// back along getCheckFallbackState. Hovering a check box focuses it. Main thread only.
class CCheckBoxNode : public CButtonNode {
    TOV_NODE_TYPE(CCheckBoxNode, CButtonNode, 11)

    // As the button's constructor; unchecked, focused by hovering.
    CCheckBoxNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The button's list, then "IsChecked".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CButtonNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "CheckBoxNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // The button's copy; from a check box also the flag (shown at the next template application).
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;

    // The control's click; when it starts a press, the flag flips, the check state shows at once
    // and 68 is posted to the parent. False, changing nothing, while a press is pending.
    bool click() override;
    // With a scene manager: the button's, then the check state.
    void applyTemplate() override;
    // "Press", with the check box's fallbacks.
    void playPressState() override;
    // Nothing: the check box keeps its check state after a press and shows no "Pressed".
    void updateStateAfterPress() override;
    void updatePressedState() override;
    // While Enabled, the hover or kill-hover state of the flag and the focus.
    void updateHoverState() override;
    // The check state (applyCheckState).
    void updateFocusState() override;
    // Shows the state of the flag, Enabled, focus and hover.
    virtual void applyCheckState();

    // The button's keys, then "IsChecked" when true.
    void serialize(CProperties* properties) const override;
    // The button's keys, then "IsChecked" when present (false for a value of another kind); then
    // the check state.
    void deserialize(CProperties* properties) override;

    bool isChecked() const { return m_checked; }
    // Stores the flag and shows the check state; posts nothing.
    void setChecked(bool checked);

    // The state tried when a node lacks state: "FocusCheck", "NormalCheckDisable",
    // "NormalCheckHover" and "NormalCheckKillHover" fall back to "NormalCheck",
    // "FocusCheckDisable" and "FocusCheckKillHover" to "FocusCheck", "FocusCheckHover" to
    // "NormalCheckHover"; any other state as the control's getFallbackState.
    static core::CName getCheckFallbackState(core::CName state);

protected:
    ~CCheckBoxNode() override = default;

private:
    // Starts state on the children and the template root, with the check box's fallbacks.
    void showCheckBoxState(core::CName state);

    bool m_checked = false;
};

} // namespace scene
} // namespace tov
