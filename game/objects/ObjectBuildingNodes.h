#pragma once

// The plain object and plain tower building nodes of the class tree. Nothing creates them: they
// are not registered with the node factory, and their only constructor call is in their own
// clone. A level's objects are universal level objects, its towers weather towers.

#include "game/objects/BuildingNode.h"

#include <cstdint>

namespace game {

// A plain level object ("GObjectNode", type id 1190) with almost no behaviour: amount 1, level 1,
// an idle timer of 3000 ms, work state 100 and a production period of 10000 ms.
class GObjectNode : public GBuildingNode, public GBuildingWork {
    TOV_GAME_CLASS(GObjectNode, tov::scene::CControlNode, 1190)

    // Logs "obj node constructor" at INF.
    GObjectNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                tov::scene::CSceneManager* sceneManager);

    // Nothing; true.
    bool update(uint32_t elapsedMs) override;
    // Nothing; true.
    bool upgrade() override;
    // Nothing: the level stays.
    void setLevel(int32_t level) override;
    // Keeps scene (not owned) and work state 100; attached, the point id and "bubble" stay.
    void attachToScene(IGamePlayScene* scene) override;
    // Nothing.
    void setHighlighted(bool on) override;
    // Keeps the value; the production period becomes 5000 ms for a non-zero value, else 10000.
    void setSpeedUp(uint32_t speedUp) override;
    // Nothing.
    void showArrow() override;

protected:
    ~GObjectNode() override = default;
};

// A plain tower ("GTowerNode", type id 1188): a building node with its own class name and type
// id and nothing else of its own.
class GTowerNode : public GBuildingNode {
    TOV_GAME_CLASS(GTowerNode, tov::scene::CControlNode, 1188)

    GTowerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
               tov::scene::CSceneManager* sceneManager);

    // Nothing; true, as the base's.
    bool update(uint32_t elapsedMs) override;

protected:
    ~GTowerNode() override = default;
};

} // namespace game
