#pragma once

#include "engine/core/ReferenceCounted.h"

namespace game {

class IGamePlayScene;

// The hint sequence of a level from its "tutorial.xml", driven by the play scene. Reference
// counted (count 1 at construction). The tasks are not built yet: a tutorial without tasks.
class CLevelTutorial : public virtual tov::IReferenceCounted {
public:
    // A tutorial without tasks for scene (not owned).
    explicit CLevelTutorial(IGamePlayScene* scene) : m_scene(scene) {}

    IGamePlayScene* getScene() const { return m_scene; }

protected:
    ~CLevelTutorial() override = default;

private:
    // Not owned.
    IGamePlayScene* m_scene;
};

} // namespace game
