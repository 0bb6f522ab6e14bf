#pragma once

#include "engine/core/Array.h"
#include "engine/core/Strings.h"
#include "engine/scene/SceneNode.h"

#include <cstdint>

namespace tov {

class CEventSceneNotifyPress;

namespace scene {

class CButtonNode;
class CTextNode;

// A small scene opened over another one to ask a question ("MessageBoxNode", type id 7; not made
// from scene files): a title, a body and a row of buttons, laid out by a template of the scene
// manager's collection whose direct children "TitleText" and "BodyText" (text nodes) and
// "Button" (buttons, indexed in child order) show them. A press of one of its buttons records the
// button's index as the result and takes the box back to the scene it was opened over, which is
// told the result (48) once the box's exit has finished. Texts given before the template is
// applied are shown when it is. Main thread only.
class CMessageBoxNode : public CSceneNode {
    TOV_NODE_TYPE(CMessageBoxNode, CSceneNode, 7)
    // The control's routing, then 67.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // As the scene node's constructor; no texts, no parts, result 0.
    CMessageBoxNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    using CSceneNode::clone;
    // A box with the scene node's copy of this one (neither its texts nor its result).
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "MessageBoxNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;

    // Only with a scene manager: the control's, then the parts are looked up again among the
    // template root's direct children (a part of another kind is left out) and given the texts.
    void applyTemplate() override;
    // The control's rule; what no child takes goes to the buttons in order, the first that takes
    // it ending the walk. While the box is disabled or invisible, input reaches no button.
    bool passToChildren(int32_t phase, CEvent* event) override;
    // 67 naming one of the box's buttons: the result is its index and the box navigates back to
    // its owner with "NavBackFrom" and "NavBackTo" (true). Any other control: false.
    virtual bool OnEventSceneNotifyPress(CEventSceneNotifyPress* event);

    // Stores the title and shows it on the title part.
    void setTitleText(const core::CStringW& title);
    const core::CStringW& getTitleText() const { return m_title; }
    // Stores the body and shows it on the body part.
    void setBodyText(const core::CStringW& body);
    const core::CStringW& getBodyText() const { return m_body; }
    // Stores a copy of the captions; button i shows caption i, or the empty text when there are
    // fewer captions than buttons.
    void setButtonTexts(const core::CArray<core::CStringW>& texts);
    const core::CArray<core::CStringW>& getButtonTexts() const { return m_buttonTexts; }
    // The index of the button pressed; 0 until one is.
    int32_t getResult() const { return m_result; }

    // The parts found at the last template application, borrowed; null (or none) when missing.
    CTextNode* getTitlePart() const { return m_titlePart; }
    CTextNode* getBodyPart() const { return m_bodyPart; }
    uint32_t getButtonCount() const { return m_buttons.size(); }
    // The button of index (below getButtonCount; not checked).
    CButtonNode* getButton(uint32_t index) const { return m_buttons[index]; }

protected:
    // Releases the parts.
    ~CMessageBoxNode() override;

private:
    void releaseParts();
    void showButtonTexts();

    int32_t m_result = 0;
    core::CStringW m_title;
    core::CStringW m_body;
    core::CArray<core::CStringW> m_buttonTexts;
    // One reference each.
    CTextNode* m_titlePart = nullptr;
    CTextNode* m_bodyPart = nullptr;
    core::CArray<CButtonNode*> m_buttons;
};

} // namespace scene
} // namespace tov
