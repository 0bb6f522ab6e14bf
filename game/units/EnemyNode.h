#pragma once

#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "game/level/Units.h"
#include "game/shell/GameClass.h"
#include "game/units/PeopleNode.h"

#include <cstdint>

namespace game {

class IGamePlayScene;

// One enemy of a level ("GEnemyNode", type id 1233), made only by the enemy controller, so not
// registered with the node factory. Its kinds, targets and fights are not built yet: it keeps its
// scene, spawn point, kind and state, scares workers in its "zone" part and carries the marks of
// the warriors sent against it ("g1" on, "n1" off). Parts are direct children of its template root.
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
    // The "zone" part's point test; false in states 4 and 5, while hidden, while frozen unless
    // ignoreFrozen, and without the part.
    bool isPointInZone(const tov::core::CVector3d& point, bool ignoreFrozen) override;
    // In states 0 and 1: the scare pause starts (at 1 ms) and the "fight_" animation plays.
    void pauseForScare() override;
    // On: true when this call switched the mark on ("open" on "g1", "n1" hidden); false when "g1"
    // shows already. Off: "g1" hidden, "open" on "n1", false. A birdman (kind 4) has no marks:
    // nothing, false.
    bool setWarriorMark(bool on);

    IGamePlayScene* getScene() const { return m_scene; }
    int32_t getSpawnPoint() const { return m_spawnPoint; }
    // ms the scare pause has run; 0 when not paused.
    int32_t getScarePause() const { return m_scarePause; }
    bool isFrozen() const { return m_frozen; }

    // Test and tool access to what set-up will give.
    void setState(int32_t state) { m_state = state; }
    void setKind(int32_t kind) { m_kind = kind; }

protected:
    ~CNewEnemyNode() override = default;

    // The template root's direct child named name, borrowed; null when none.
    tov::scene::CBaseNode* findPart(const char* name) const;

    // Not owned.
    IGamePlayScene* m_scene = nullptr;
    int32_t m_state = 2;
    int32_t m_kind = 0;
    int32_t m_spawnPoint = 0;
    int32_t m_scarePause = 0;
    bool m_frozen = false;
};

} // namespace game
