/*
 * Runs a dialog whose title, body and buttons come from a template. applyTemplate finds the parts
 * among the template root's direct children and keeps a reference to each. The text setters store
 * their value before passing it to the parts held, so texts can arrive before or after the
 * template. Input goes down to the buttons through passToChildren, and a press comes back to
 * OnEventSceneNotifyPress, which turns the control into an index and navigates back.
 */
#include "engine/gui/MessageBoxNode.h"

#include "engine/gui/ButtonNode.h"
#include "engine/gui/TextNode.h"
#include "engine/gui/WidgetParts.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"

namespace tov {
namespace scene {

namespace {

core::CName titlePartName() {
    static const core::CName s_name("TitleText");
    return s_name;
}

core::CName bodyPartName() {
    static const core::CName s_name("BodyText");
    return s_name;
}

core::CName buttonPartName() {
    static const core::CName s_name("Button");
    return s_name;
}

void showText(CTextNode* part, const core::CStringW& text) {
    if (part != nullptr) {
        part->setText(text);
    }
}

} // namespace

TOV_BEGIN_EVENT_HANDLER_MAP(CMessageBoxNode, CSceneNode)
TOV_EVENT_HANDLER(CEventSceneNotifyPress, OnEventSceneNotifyPress)
TOV_END_EVENT_HANDLER_MAP()

CMessageBoxNode::CMessageBoxNode(const content::CCreationParams& params, CBaseNode* parent,
                                 CSceneManager* sceneManager)
    : CSceneNode(params, parent, sceneManager) {}

CMessageBoxNode::~CMessageBoxNode() {
    releaseParts();
}

CBaseNode* CMessageBoxNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CMessageBoxNode::getClassName() const {
    static const core::CStringW s_name(u"MessageBoxNode");
    return s_name;
}

const core::CStringW& CMessageBoxNode::getTypeName() const {
    return getClassName();
}

void CMessageBoxNode::releaseParts() {
    releaseAndClear(m_titlePart);
    releaseAndClear(m_bodyPart);
    for (CButtonNode*& button : m_buttons) {
        releaseAndClear(button);
    }
    // Without this the array would keep its old length, and showButtonTexts calls through each
    // entry with no null check.
    m_buttons.clear();
}

void CMessageBoxNode::applyTemplate() {
    if (getSceneManager() == nullptr) {
        return;
    }
    CSceneNode::applyTemplate();
    // The old parts go before the lookup because buttons are appended: a second application would
    // otherwise put the new ones after the old and shift their indices.
    releaseParts();
    if (const CControlNode* root = getTemplateRoot()) {
        holdPart(m_titlePart, root, titlePartName());
        holdPart(m_bodyPart, root, bodyPartName());
        for (uint32_t i = 0; i < root->getChildCount(); ++i) {
            CBaseNode* child = root->getChild(i);
            // A child with the right name but another type is skipped and uses up no index:
            // children "TitleText", "Button", "BodyText", "Button" give buttons 0 and 1.
            CButtonNode* button = child->getName() == buttonPartName() ? castTo<CButtonNode>(child) : nullptr;
            if (button != nullptr) {
                // The array stores plain pointers, so the reference is taken by hand; releaseParts
                // gives it back.
                button->addRef();
                m_buttons.push_back(button);
            }
        }
    }
    showText(m_titlePart, m_title);
    showText(m_bodyPart, m_body);
    showButtonTexts();
}

void CMessageBoxNode::setTitleText(const core::CStringW& title) {
    m_title = title;
    showText(m_titlePart, m_title);
}

void CMessageBoxNode::setBodyText(const core::CStringW& body) {
    m_body = body;
    showText(m_bodyPart, m_body);
}

void CMessageBoxNode::setButtonTexts(const core::CArray<core::CStringW>& texts) {
    m_buttonTexts = texts;
    showButtonTexts();
}

void CMessageBoxNode::showButtonTexts() {
    for (uint32_t i = 0; i < m_buttons.size(); ++i) {
        // With three buttons and two captions, button 2 gets the empty text, which also wipes a
        // caption it showed before. Surplus captions stay stored for a later template with more
        // buttons.
        m_buttons[i]->setText(i < m_buttonTexts.size() ? m_buttonTexts[i] : core::getEmptyStringW());
    }
}

bool CMessageBoxNode::passToChildren(int32_t phase, CEvent* event) {
    if (CSceneNode::passToChildren(phase, event)) {
        return true;
    }
    // The buttons lie below the box as its children do.
    if (withholdsInput(event)) {
        return false;
    }
    // The list is read again at each step: a button's handler may apply the template again.
    for (uint32_t i = 0; i < m_buttons.size(); ++i) {
        if (dispatchToPart(m_buttons[i], phase, event)) {
            return true;
        }
    }
    return false;
}

bool CMessageBoxNode::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    for (uint32_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i] == event->getControl()) {
            // Stored before navigating, so the result is already in place for whatever
            // navigateBack sets off.
            m_result = static_cast<int32_t>(i);
            navigateBack(0, getNavBackFromName(), getNavBackToName());
            return true;
        }
    }
    return false;
}

} // namespace scene
} // namespace tov
