#pragma once

#include "game/objects/BuildingNode.h"
#include "game/shell/GameClass.h"

#include <cstdint>

namespace game {

// A weather tower of a level, placed by its scene file. Type id 1228.
class GWeatherTowerNode : public GBuildingNode {
    TOV_GAME_CLASS(GWeatherTowerNode, GBuildingNode, 1228)

    GWeatherTowerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                      tov::scene::CSceneManager* sceneManager);

protected:
    ~GWeatherTowerNode() override = default;
};

} // namespace game
