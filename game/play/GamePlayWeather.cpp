// The play scene's weather clouds, weather towers and blocked road points.
#include "game/play/GamePlayScene.h"

#include "game/level/GraphMov.h"
#include "game/level/WeatherNames.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"
#include "game/objects/WeatherTowerNode.h"

namespace game {

using namespace tov;

// An index past the end gives null, so a caller can ask without knowing the count.
GWeatherNode* GGamePlayScene::getWeatherCloud(uint32_t index) const {
    return index < m_weatherClouds.size() ? m_weatherClouds[index] : nullptr;
}

// Gives null until the level's scene node exists, as the cloud needs it for a parent.
GWeatherNode* GGamePlayScene::createWeatherNode(int32_t weatherType) {
    if (m_levelSceneNode == nullptr) {
        return nullptr;
    }
    // The list keeps the creation reference; the play field holds its own as the parent.
    GWeatherNode* cloud = new GWeatherNode(content::CCreationParams(nullptr, core::CStringW()),
                                           m_levelSceneNode, getSceneManager(), weatherType);
    m_weatherClouds.push_back(cloud);
    return cloud;
}

// A cloud that is not in the list, or is no longer there, is left alone, so the list's reference
// is released just once.
void GGamePlayScene::removeWeatherNode(GWeatherNode* cloud) {
    int32_t index = -1;
    for (uint32_t i = m_weatherClouds.size(); i-- > 0;) {
        if (m_weatherClouds[i] == cloud) {
            index = static_cast<int32_t>(i);
            break;
        }
    }
    if (index < 0) {
        return;
    }
    // A re-armed tower appends its new cloud, behind the index.
    for (uint32_t i = 0; i < m_weatherTowers.size(); ++i) {
        // The towers are re-armed while the cloud is still listed and alive, since its type is
        // read here and it is passed to rearm. The release comes last because the cloud may be
        // gone after it.
        if (m_weatherTowers[i]->getWeatherType() == cloud->getWeatherType()) {
            m_weatherTowers[i]->rearm(cloud);
        }
    }
    m_weatherClouds.erase(static_cast<uint32_t>(index));
    cloud->detachFromParent();
    cloud->release();
}

// Going from the end keeps the remaining indices valid: with three clouds, removing index 2 while
// a tower appends another leaves 0 and 1 in place. Inactive clouds stay in the list.
void GGamePlayScene::cancelActiveWeathers() {
    // Clouds the towers start meanwhile come after the walk's position.
    for (uint32_t i = m_weatherClouds.size(); i-- > 0;) {
        GWeatherNode* cloud = m_weatherClouds[i];
        if (!cloud->isActive()) {
            continue;
        }
        for (uint32_t t = 0; t < m_weatherTowers.size(); ++t) {
            if (m_weatherTowers[t]->getWeatherType() == cloud->getWeatherType()) {
                playState(findDirectChild(m_weatherTowers[t], "shaman_weather"), "work");
            }
        }
        // Last in the pass, because the type is read from the cloud above and the removal gives up
        // the list's reference.
        removeWeatherNode(cloud);
    }
}

// The first tower of the type wins, whereas removing or recalling a cloud addresses each tower of
// its type.
GWeatherTowerNode* GGamePlayScene::findTower(int32_t weatherType) const {
    for (uint32_t i = 0; i < m_weatherTowers.size(); ++i) {
        if (m_weatherTowers[i]->getWeatherType() == weatherType) {
            return m_weatherTowers[i];
        }
    }
    return nullptr;
}

GWeatherTowerNode* GGamePlayScene::getRainTower() const {
    return findTower(WEATHER_RAIN);
}

GWeatherTowerNode* GGamePlayScene::getLightningTower() const {
    return findTower(WEATHER_LIGHTNING);
}

GWeatherTowerNode* GGamePlayScene::getSunTower() const {
    return findTower(WEATHER_SUN);
}

GWeatherTowerNode* GGamePlayScene::getWindTower() const {
    return findTower(WEATHER_WIND);
}

// Works in two passes, so that a point left by its object becomes free again. Setting the flag to
// each object's own answer in one pass would let an object that does not block free a point that
// another one blocks.
void GGamePlayScene::updateBlockedPoints() {
    if (m_graph == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < m_graph->getPointCount(); ++i) {
        m_graph->getPoint(static_cast<int32_t>(i))->setObjectBlocked(false);
    }
    for (uint32_t i = 0; i < m_levelObjects.size(); ++i) {
        const CUniversalObjectNode* object = m_levelObjects[i];
        // An object's place may match no point, hence the null check below.
        GLevelPoint* point = object->isBlocking() ? m_graph->getPoint(object->getPlace()) : nullptr;
        if (point != nullptr) {
            point->setObjectBlocked(true);
        }
    }
}

} // namespace game
