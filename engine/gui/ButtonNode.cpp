/*
 * Keeps a button's text and image in fields of its own and pushes them into the parts of whatever
 * template is applied, so both can be set before a template exists and outlast a change of
 * template. The setters store first and forward second; template application, copying and loading
 * all go through them. The back button adds one reaction: it turns a press notification into a
 * navigation of the scene manager's current scene.
 */
#include "engine/gui/ButtonNode.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/gui/WidgetParts.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/AtlasTexture.h"

namespace tov {
namespace scene {

namespace {

core::CName textPartName() {
    static const core::CName s_name("Text");
    return s_name;
}

core::CName imagePartName() {
    static const core::CName s_name("Image");
    return s_name;
}

bool buildButtonNodeList(PropertyList& list) {
    appendPropertyList(list, CControlNode::getStaticPropertyList());
    list.push_back(makePropertyDescriptor<CButtonNode, &CButtonNode::getText, &CButtonNode::setText>("Text"));
    list.push_back(
        makePropertyDescriptor<CButtonNode, &CButtonNode::getImage, &CButtonNode::setImage>("Image"));
    return true;
}

} // namespace

CButtonNode::CButtonNode(const content::CCreationParams& params, CBaseNode* parent,
                         CSceneManager* sceneManager)
    : CControlNode(params, parent, sceneManager) {}

CButtonNode::~CButtonNode() {
    releaseAndClear(m_image);
    releaseAndClear(m_textPart);
    releaseAndClear(m_imagePart);
}

const PropertyList& CButtonNode::getPropertyList() const {
    return getStaticPropertyList();
}

const PropertyList& CButtonNode::getStaticPropertyList() {
    static PropertyList s_list;
    // The list is filled once, as a side effect of initialising this static; the bool exists only
    // to give the initialiser a value. s_list must be declared before it.
    static const bool s_built = buildButtonNodeList(s_list);
    (void)s_built;
    return s_list;
}

CBaseNode* CButtonNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CButtonNode::getClassName() const {
    static const core::CStringW s_name(u"ButtonNode");
    return s_name;
}

const core::CStringW& CButtonNode::getTypeName() const {
    return getClassName();
}

void CButtonNode::setText(const core::CStringW& text) {
    // applyTemplate passes m_text itself, so this assignment has to tolerate a string assigned to
    // itself.
    m_text = text;
    if (m_textPart != nullptr) {
        m_textPart->setText(m_text);
    }
}

void CButtonNode::setImage(SAtlasTexture* frame) {
    // frame may be the image already held, as in applyTemplate, so the reference must not drop to
    // zero between release and acquire.
    assignReference(m_image, frame);
    if (m_imagePart != nullptr) {
        m_imagePart->setAtlasTexture(m_image);
    }
}

void CButtonNode::applyTemplate() {
    if (getSceneManager() == nullptr) {
        return;
    }
    // The control's step comes first because the template root read below is its result.
    CControlNode::applyTemplate();
    const CControlNode* root = getTemplateRoot();
    holdPart(m_textPart, root, textPartName());
    holdPart(m_imagePart, root, imagePartName());
    // Handing the fields back to their own setters leaves the stored values as they are and fills
    // the newly found parts.
    setText(m_text);
    setImage(m_image);
}

void CButtonNode::copyFrom(const CBaseNode* source, CSceneManager* sceneManager) {
    CControlNode::copyFrom(source, sceneManager);
    const CButtonNode* button = castTo<const CButtonNode>(source);
    // A source that is not a button has given all it can through the control's copy; copying a
    // button onto itself needs nothing more.
    if (button == nullptr || button == this) {
        return;
    }
    setText(button->m_text);
    setImage(button->m_image);
}

void CButtonNode::serialize(CProperties* properties) const {
    CControlNode::serialize(properties);
    if (properties == nullptr) {
        return;
    }
    // An empty text writes no key, and deserialize keeps the current value when a key is absent.
    // Loading such properties into a button showing "OK" therefore leaves "OK".
    if (!m_text.empty()) {
        properties->setStringW("Text", m_text);
    }
    if (m_image != nullptr) {
        properties->setAtlasTexture("Image", m_image);
    }
}

void CButtonNode::deserialize(CProperties* properties) {
    CControlNode::deserialize(properties);
    if (properties == nullptr) {
        return;
    }
    if (properties->hasProperty("Text")) {
        setText(properties->getStringW("Text"));
    }
    if (properties->hasProperty("Image")) {
        setImage(getPropertyAtlasTexture(properties->get("Image")));
    }
}

// The back button.

TOV_BEGIN_EVENT_HANDLER_MAP(CBackButtonNode, CButtonNode)
TOV_EVENT_HANDLER(CEventSceneNotifyPress, OnEventSceneNotifyPress)
TOV_END_EVENT_HANDLER_MAP()

CBackButtonNode::CBackButtonNode(const content::CCreationParams& params, CBaseNode* parent,
                                 CSceneManager* sceneManager)
    : CButtonNode(params, parent, sceneManager) {}

CBaseNode* CBackButtonNode::clone(CBaseNode* parent, CSceneManager* sceneManager) const {
    return cloneAs(this, parent, sceneManager);
}

const core::CStringW& CBackButtonNode::getClassName() const {
    static const core::CStringW s_name(u"BackButtonNode");
    return s_name;
}

const core::CStringW& CBackButtonNode::getTypeName() const {
    return getClassName();
}

bool CBackButtonNode::OnEventSceneNotifyPress(CEventSceneNotifyPress*) {
    CSceneManager* manager = getSceneManager();
    // Without a manager or a current scene the press navigates nowhere, and the result is still
    // false. The two transition names are read from this button, not from the scene.
    if (CSceneNode* current = manager != nullptr ? manager->getCurrentScene() : nullptr) {
        current->navigateBack(0, getNavBackFromName(), getNavBackToName());
    }
    return false;
}

} // namespace scene
} // namespace tov
