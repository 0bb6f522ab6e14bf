#pragma once

#include "engine/scene/ControlNode.h"

namespace tov {

namespace core {
class ITaskManager;
} // namespace core

namespace scene {

class CMessageBoxNode;

// The root node of one screen ("SceneNode", type id 6): a control that the scene manager makes
// current, links to the scene it was entered from and runs on a task manager of the scene's own.
// It routes events through the control's map and publishes a list of its own with the control's
// entries. The navigation requests go to its scene manager, which carries them out.
class CSceneNode : public CControlNode {
    TOV_NODE_TYPE(CSceneNode, CControlNode, 6)

    // As the control's constructor; no task manager and no previous scene.
    CSceneNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // A list of the scene node's own holding the control's 30 entries.
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CControlNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "SceneNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;

    // The control's handling; what it leaves goes on to the parent in phase 3 (the scene
    // manager, which takes it as consumed). True when consumed.
    bool OnEventSceneStateFinished(CEventSceneStateFinished* event) override;

    // The task manager that runs the scene and the animations of its nodes, not owned; null until
    // the scene manager gives it one.
    core::ITaskManager* getTaskManager() const { return m_taskManager; }
    // Set by the scene manager when the scene enters (not owned).
    void setTaskManager(core::ITaskManager* taskManager) { m_taskManager = taskManager; }
    // The scene this one was entered from, not owned; null when none.
    CSceneNode* getPreviousScene() const { return m_previousScene; }
    // Set by the scene manager on every navigation (not owned).
    void setPreviousScene(CSceneNode* scene) { m_previousScene = scene; }

    // Asks the scene manager to leave its current scene (not necessarily this one) for target
    // (not owned), playing fromState on the scene left and toState on target (empty: the
    // defaults); keepFromVisible keeps the scene left drawn. False when target is null, the scene
    // has no scene manager, or the manager refuses.
    bool navigateTo(CSceneNode* target, bool keepFromVisible, core::CName fromState = core::CName(),
                    core::CName toState = core::CName());
    // Loads the scene file at path (relative to the content manager's current base folder) and
    // navigates to its root as navigateTo does. The scene on success, held by its scene manager
    // (borrowed); null for an empty path, without a content manager, when nothing loads, when the
    // root is not a scene or when the navigation is refused (the loaded root is then released).
    CSceneNode* navigateToFile(const core::CStringW& path, bool keepFromVisible,
                               core::CName fromState = core::CName(), core::CName toState = core::CName());
    // Returns to the scene this one was entered from, extraLevels previous-scene links further
    // back. False when the chain is shorter, without a scene manager, or when the manager refuses.
    bool navigateBack(uint32_t extraLevels, core::CName fromState = core::CName(),
                      core::CName toState = core::CName());
    // Returns to scene, which must be on this scene's previous-scene chain; false otherwise.
    bool navigateBackTo(CSceneNode* scene, core::CName fromState = core::CName(),
                        core::CName toState = core::CName());
    // Returns to the first scene of the previous-scene chain whose type id is typeId; false when
    // there is none.
    bool navigateBackToType(int32_t typeId, core::CName fromState = core::CName(),
                            core::CName toState = core::CName());

    // Opens a message box over this scene, built from the template named templateName, with the
    // button captions, title and body given (the scene manager's showMessageBox). The box,
    // borrowed; null without a scene manager or when the manager refuses.
    CMessageBoxNode* showMessageBox(core::CName templateName, const core::CArray<core::CStringW>& buttonTexts,
                                    const core::CStringW& titleText, const core::CStringW& bodyText);

    // The scenes of the previous-scene chain, nearest first, borrowed. The walk ends at a null link
    // or at a scene it has passed already (this one included), so a cycle of links ends too.
    core::CArray<CSceneNode*> getPreviousSceneChain() const;

    // Stops, with a jump to the end, the animator of state on each child of the template root,
    // then on each child of the scene (nothing for a child without one); those still running
    // report their end at once.
    void stopChildState(core::CName state);

protected:
    ~CSceneNode() override = default;

private:
    // Not owned.
    core::ITaskManager* m_taskManager = nullptr;
    CSceneNode* m_previousScene = nullptr;
};

} // namespace scene
} // namespace tov
