/*
 * Charges clouds of one weather kind above a tower and hands them over to the player.
 * attachToScene settles the kind, the lock and the bar's full size; update then starts the first
 * cloud and passes elapsed time to chargeStep. The progress counter doubles as the charging flag:
 * spawnCloud sets it to 1, and chargeStep puts it back to 0 at the full charge, after which
 * nothing charges until rearm or another spawnCloud. The clouds come from the play scene, and the
 * tower keeps a plain pointer to the last one.
 */
#include "game/objects/WeatherTowerNode.h"

#include "engine/core/Logger.h"
#include "engine/gui/SpriteNode.h"
#include "game/level/GraphMov.h"
#include "game/level/PlayScene.h"
#include "game/level/WeatherNames.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"
#include "game/shell/SoundCueNames.h"

namespace game {

using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;

namespace {

// Depth of a charging cloud, in front of its tower.
constexpr float CHARGING_CLOUD_DEPTH = 2000.0f;
// How far above the tower the arrow that points at it stands, and its depth.
constexpr float ARROW_RISE = 60.0f;
constexpr float ARROW_DEPTH = 4000.0f;

// The altar templates and the weather they give, in the order compared.
struct SAltar {
    const char* templateName;
    int32_t weatherType;
};
const SAltar kAltars[] = {{"altar_sun", WEATHER_SUN},
                          {"altar_rain", WEATHER_RAIN},
                          {"altar_snow", WEATHER_SNOW},
                          {"altar_wind", WEATHER_WIND},
                          {"altar_lightning", WEATHER_LIGHTNING}};

} // namespace

TOV_GAME_CLASS_NAME(GWeatherTowerNode, u"GWeatherTowerNode")

GWeatherTowerNode::GWeatherTowerNode(const tov::content::CCreationParams& params, CBaseNode* parent,
                                     tov::scene::CSceneManager* sceneManager)
    : GBuildingNode(params, parent, sceneManager) {
    tov::core::getLogger()->log(CString("weather tower node constructor"), tov::core::LOG_INFO);
}

// A template name that matches no altar leaves the kind as it was, 0 for a new tower. The bar's
// size is read here, before any charge, because chargeStep scales from this full size; reading it
// during a charge would shrink the bar again and again.
void GWeatherTowerNode::attachToScene(IGamePlayScene* scene) {
    m_scene = scene;
    setVisibleIfAny(findPart(TOV_NAME("anim")), false);
    m_locked = findPart(TOV_NAME("pause")) != nullptr;
    const CString templateName = getTemplateName().getString();
    for (const SAltar& altar : kAltars) {
        if (templateName == altar.templateName) {
            m_weatherType = altar.weatherType;
            break;
        }
    }
    m_chargeTime = 5000;
    m_timingBar = findBarSprite(findPart(TOV_NAME("timing")));
    if (m_timingBar != nullptr) {
        m_timingBarSize = m_timingBar->getBoundsRef();
    }
}

bool GWeatherTowerNode::update(uint32_t elapsedMs) {
    // The lock holds back only this first cloud. A charge that is already running goes on below,
    // and rearm does not look at the lock.
    if (m_needsCloud && !m_locked) {
        spawnCloud(static_cast<uint32_t>(m_chargeTime));
        m_needsCloud = false;
    }
    if (m_chargeProgress != 0) {
        const GGraphMov* graph = m_scene != nullptr ? m_scene->getGraph() : nullptr;
        // Without a scene or a graph the charge runs at plain elapsed time.
        const int32_t factor = graph != nullptr ? graph->getTowerTimeFactor() : 1;
        chargeStep(elapsedMs * static_cast<uint32_t>(factor));
    }
    return true;
}

void GWeatherTowerNode::setLevel(int32_t rate) {
    m_chargeRate = rate;
}

void GWeatherTowerNode::setHighlighted(bool) {}

void GWeatherTowerNode::showArrow() {
    if (m_locked) {
        return;
    }
    CBaseNode* arrow = findInterfacePart(m_scene, "arrow_top");
    if (arrow == nullptr) {
        return;
    }
    const CVector3d& position = getPosition();
    // Smaller y is higher on the screen: a tower at y 300 gets its arrow at y 240.
    arrow->setPosition(CVector3d(position.x, position.y - ARROW_RISE, ARROW_DEPTH));
    playState(arrow, "micro_work");
}

tov::core::CPoint2d GWeatherTowerNode::getCloudSpot() const {
    CVector3d offset;
    switch (m_weatherType) {
    case WEATHER_RAIN:
    case WEATHER_LIGHTNING:
    case WEATHER_SNOW:
        offset = CVector3d(-3.0f, -48.0f, 0.0f);
        break;
    case WEATHER_SUN:
        offset = CVector3d(-3.0f, -45.0f, 0.0f);
        break;
    case WEATHER_WIND:
        offset = CVector3d(-3.0f, -42.0f, 0.0f);
        break;
    default:
        break;
    }
    const CVector3d absolute = getAbsolutePosition();
    return tov::core::CPoint2d(tov::core::truncateToInt(absolute.x + offset.x),
                               tov::core::truncateToInt(absolute.y + offset.y));
}

void GWeatherTowerNode::spawnCloud(uint32_t chargeMs) {
    // Starts at 1, not 0, because update charges only while the progress is not 0. A charge of
    // 5000 therefore needs another 4999.
    m_chargeProgress = 1;
    m_chargeTotal = chargeMs;
    // Without a scene there is no cloud, yet the charge still runs: chargeStep fills the bar and
    // plays the cue, and skips the cloud.
    m_cloud = m_scene != nullptr ? m_scene->createWeatherNode(m_weatherType) : nullptr;
    if (m_cloud != nullptr) {
        m_cloud->setSelectable(false);
        m_cloud->setCanBeHit(false);
        const tov::core::CPoint2d spot = getCloudSpot();
        m_cloud->setScreenPosition(spot.x, spot.y);
        // setScreenPosition leaves the depth alone, so it is set separately.
        m_cloud->setPositionZ(CHARGING_CLOUD_DEPTH);
    }
    setVisibleIfAny(findPart(TOV_NAME("timing")), true);
    setVisibleIfAny(findPart(TOV_NAME("anim")), true);
}

void GWeatherTowerNode::rearm(GWeatherNode* removed) {
    // With two towers of a kind, only the one whose cloud went charges: the other's cloud stays.
    if (m_cloud != nullptr && m_cloud != removed) {
        return;
    }
    spawnCloud(static_cast<uint32_t>(m_chargeTime));
    m_needsCloud = false;
}

void GWeatherTowerNode::recallCloud(GWeatherNode* cloud) {
    if (cloud != nullptr) {
        const tov::core::CPoint2d spot = getCloudSpot();
        cloud->setScreenPosition(spot.x, spot.y);
    }
    playState(findPart(TOV_NAME("dust")), "work");
    if (m_cloud != nullptr) {
        m_cloud->setParked(true);
    }
}

void GWeatherTowerNode::chargeStep(uint32_t amount) {
    // Time factor and charge rate multiply: 16 ms at factor 2 and rate 3 add 96.
    m_chargeProgress += amount * static_cast<uint32_t>(m_chargeRate);
    // The last step can pass 1: 4990 plus 100 of 5000 gives 1.018. That is why the cloud's scale
    // is set to exactly 1 once it is ready.
    const float fraction = static_cast<float>(m_chargeProgress) / static_cast<float>(m_chargeTotal);
    if (m_timingBar != nullptr) {
        m_timingBar->setBounds(CVector3d(m_timingBarSize.x * fraction, m_timingBarSize.y, m_timingBarSize.z));
        m_timingBar->callUpdateAbsoluteTransform();
    }
    if (m_cloud != nullptr) {
        m_cloud->setScale(CVector3d(fraction, fraction, 1.0f));
    }
    if (m_chargeProgress < m_chargeTotal) {
        return;
    }
    playSoundCue(getSoundCueNames().Weather_Ready);
    m_chargeProgress = 0;
    setVisibleIfAny(findPart(TOV_NAME("timing")), false);
    playState(findPart(TOV_NAME("dust")), "work");
    setVisibleIfAny(findPart(TOV_NAME("anim")), false);
    if (m_cloud != nullptr) {
        m_cloud->setScale(CVector3d(1.0f, 1.0f, 1.0f));
        m_cloud->setSelectable(true);
        // Parked, the selectable cloud waits over the tower without moving or counting flight
        // time.
        m_cloud->setParked(true);
        m_cloud->setCanBeHit(true);
    }
}

} // namespace game
