#pragma once

#include "engine/core/Strings.h"
#include "engine/scene/ControlNode.h"

namespace tov {

class CEventSceneNotifyPress;

namespace scene {

class CSpriteNode;
class CTextNode;
class SAtlasTexture;

// The push button ("ButtonNode", type id 9): a control with a text and an image, shown by the
// parts "Text" (a text node) and "Image" (a sprite node) among its template root's direct
// children. Hover, focus and the press cycle are the control's. Main thread only.
class CButtonNode : public CControlNode {
    TOV_NODE_TYPE(CButtonNode, CControlNode, 9)

    // As the control's constructor; no text, no image, no parts.
    CButtonNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The control's list, then "Text" and "Image".
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CControlNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "ButtonNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;
    // The control's copy; from a button also its text and image (its parts come with its own
    // template).
    void copyFrom(const CBaseNode* source, CSceneManager* sceneManager) override;
    // Nothing without a scene manager. Otherwise the control's, then the parts are looked up
    // again among the template root's direct children (a part of another kind is left out) and
    // given the text and the image.
    void applyTemplate() override;

    // The control's keys, then "Text" when not empty and "Image" when set.
    void serialize(CProperties* properties) const override;
    // The control's keys, then "Text" (as wide text) and "Image" (null for a value of another
    // kind) when present.
    void deserialize(CProperties* properties) override;

    // The text as set (a dictionary template or plain text).
    const core::CStringW& getText() const { return m_text; }
    // Stores text and hands it to the text part, which translates it.
    void setText(const core::CStringW& text);
    // The image, not referenced for the caller; null when none.
    SAtlasTexture* getImage() const { return m_image; }
    // Holds frame (may be null) in place of the image, then hands it to the image part in every
    // case, so that the part is refreshed or cleared.
    void setImage(SAtlasTexture* frame);
    // The parts found at the last template application, borrowed; null when missing.
    CTextNode* getTextPart() const { return m_textPart; }
    CSpriteNode* getImagePart() const { return m_imagePart; }

protected:
    // Releases the image and the parts.
    ~CButtonNode() override;

private:
    core::CStringW m_text;
    // One reference each.
    SAtlasTexture* m_image = nullptr;
    CTextNode* m_textPart = nullptr;
    CSpriteNode* m_imagePart = nullptr;
};

// A button whose press takes the current scene back to the scene it was entered from, with the
// transitions "NavBackFrom" and "NavBackTo" ("BackButtonNode", type id 10).
class CBackButtonNode : public CButtonNode {
    TOV_NODE_TYPE(CBackButtonNode, CButtonNode, 10)
    // The control's routing, then 67.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // As the button's constructor.
    CBackButtonNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    using CButtonNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "BackButtonNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;

    // 67, whichever control it names: the scene manager's current scene navigates back one scene.
    // False, so that the scene still sees the press.
    virtual bool OnEventSceneNotifyPress(CEventSceneNotifyPress* event);

protected:
    ~CBackButtonNode() override = default;
};

} // namespace scene
} // namespace tov
