#pragma once

#include "engine/core/Strings.h"
#include "game/level/Units.h"
#include "game/shell/GameClass.h"
#include "game/units/PeopleNode.h"

#include <cstdint>

namespace game {

class IGamePlayScene;

// One enemy of a level ("GEnemyNode", type id 1233), made only by the enemy controller, so not
// registered with the node factory. Its kinds, targets and fights are not built yet: it keeps its
// scene, spawn point, kind and state.
class CNewEnemyNode : public GPeopleNode, public IEnemy {
    TOV_GAME_CLASS(CNewEnemyNode, GPeopleNode, 1233)

    // Kind 0, idle (state 2), no scene.
    CNewEnemyNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                  tov::scene::CSceneManager* sceneManager);

    // Binds the enemy to scene (not owned) at its spawn point.
    virtual void setUpByKind(IGamePlayScene* scene, const tov::core::CString& kind, int32_t spawnPoint);

    int32_t getKind() const override { return m_kind; }
    int32_t getState() const override { return m_state; }
    // Nothing yet.
    void attackTarget() override;
    // No health is kept yet: false, unless it was dying already (state 5).
    bool takeHit(int32_t damage, int32_t blastDelayMs) override;

    IGamePlayScene* getScene() const { return m_scene; }
    int32_t getSpawnPoint() const { return m_spawnPoint; }

protected:
    ~CNewEnemyNode() override = default;

    // Not owned.
    IGamePlayScene* m_scene = nullptr;
    int32_t m_state = 2;
    int32_t m_kind = 0;
    int32_t m_spawnPoint = 0;
};

} // namespace game
