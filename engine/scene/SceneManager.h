#pragma once

#include "engine/core/Task.h"
#include "engine/scene/BaseNode.h"

namespace tov {
namespace scene {

// The root node of one node tree ("SceneManager", type id 23) and a task of the task manager it
// is bound to. Its kind test holds for 23 and 0 only. The scenes it holds, their navigation,
// rendering and the deferred event queue come with the scene graph.
class CSceneManager : public CBaseNode, public core::ITask {
    TOV_NODE_TYPE(CSceneManager, CBaseNode, 23)

public:
    // Adds the keyboard, mouse and scene categories to the node's mask; the task period is 0, so
    // the manager runs at every update of its task manager. Count 1 for the caller.
    CSceneManager(const content::CCreationParams& params, CBaseNode* parent, CSceneManager* sceneManager);

    // The manager's task pass; stays scheduled.
    bool run(uint32_t elapsed) override;

protected:
    ~CSceneManager() override = default;
};

} // namespace scene
} // namespace tov
