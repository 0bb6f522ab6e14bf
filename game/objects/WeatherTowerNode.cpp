#include "game/objects/WeatherTowerNode.h"

namespace game {

TOV_GAME_CLASS_NAME(GWeatherTowerNode, u"GWeatherTowerNode")

GWeatherTowerNode::GWeatherTowerNode(const tov::content::CCreationParams& params,
                                     tov::scene::CBaseNode* parent, tov::scene::CSceneManager* sceneManager)
    : GBuildingNode(params, parent, sceneManager) {}

} // namespace game
