#pragma once

#include "engine/scene/ControlNode.h"

namespace tov {

namespace core {
class ITaskManager;
} // namespace core

namespace scene {

// The root node of one screen ("SceneNode", type id 6): a control that the scene manager makes
// current and runs on a task manager of the scene's own. It routes events through the control's
// map and publishes a list of its own with the control's entries.
class CSceneNode : public CControlNode {
    TOV_NODE_TYPE(CSceneNode, CControlNode, 6)

    // As the control's constructor; no task manager.
    CSceneNode(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // A list of the scene node's own holding the control's 30 entries.
    const PropertyList& getPropertyList() const override;
    static const PropertyList& getStaticPropertyList();
    using CControlNode::clone;
    CBaseNode* clone(CBaseNode* parent, CSceneManager* sceneManager) const override;
    // "SceneNode". Static storage.
    const core::CStringW& getClassName() const override;
    const core::CStringW& getTypeName() const override;

    // The task manager that runs the scene and the animations of its nodes, not owned; null until
    // the scene manager gives it one.
    core::ITaskManager* getTaskManager() const { return m_taskManager; }
    // Set by the scene manager when the scene enters (not owned).
    void setTaskManager(core::ITaskManager* taskManager) { m_taskManager = taskManager; }

protected:
    ~CSceneNode() override = default;

private:
    core::ITaskManager* m_taskManager = nullptr;
};

} // namespace scene
} // namespace tov
