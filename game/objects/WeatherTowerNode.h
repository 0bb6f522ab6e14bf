#pragma once

#include "game/objects/BuildingNode.h"
#include "game/shell/GameClass.h"

#include <cstdint>

namespace game {

class GWeatherNode;

// A weather tower (altar) of a level, placed by its scene file under "altars" and registered as
// "GWeatherTowerNode" (type id 1228). Its TemplateName gives its weather kind; it charges a cloud
// of that kind above itself for 5000 ms, hands it to the player, charges a new one when a cloud it
// answers for is used up and calls flying clouds of its kind back. A "pause" part makes it start
// locked. Parts are the direct children of the template root: "anim", "timing" (a control whose
// template holds the sprite "full"), "dust". Main thread only.
class GWeatherTowerNode : public GBuildingNode {
    TOV_GAME_CLASS(GWeatherTowerNode, GBuildingNode, 1228)

    // A tower with no kind (0), charge rate 1, locked until attached, waiting for its first
    // cloud; logs "weather tower node constructor" at INF.
    GWeatherTowerNode(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                      tov::scene::CSceneManager* sceneManager);

    // Starts the first cloud once the tower is unlocked, then charges the cloud by elapsed ms times
    // the level's tower time factor; true.
    bool update(uint32_t elapsedMs) override;
    // Level load: keeps scene (not owned), hides "anim", locks the tower when it has a "pause"
    // part, takes its kind from the TemplateName ("altar_sun" 3, "altar_rain" 1, "altar_snow" 5,
    // "altar_wind" 4, "altar_lightning" 2, exactly; another name 0) and binds the charge bar.
    void attachToScene(IGamePlayScene* scene) override;
    // The charge rate, a multiplier of the charge gathered per update.
    void setLevel(int32_t rate) override;
    // Nothing for a tower.
    void setHighlighted(bool on) override;
    // Unless locked: the interface "arrow_top" 60 above the tower at depth 4000, playing
    // "micro_work".
    void showArrow() override;

    // Starts a new cloud that needs chargeMs of charge: made by the play scene, not selectable
    // nor hittable, at the tower's cloud spot and depth 2000, grown from nothing; "timing" and
    // "anim" shown.
    void spawnCloud(uint32_t chargeMs);
    // A cloud (not owned) of the tower's kind was removed: a new one charges when it was this
    // tower's cloud or the tower has none, which also ends the wait for the first cloud.
    void rearm(GWeatherNode* removed);
    // A flying cloud (not owned) of the tower's kind gave its weather tick: it goes to the
    // tower's cloud spot, "dust" plays "work" and the tower's own cloud is parked.
    void recallCloud(GWeatherNode* cloud);

    // The tower's WeatherType; 0 for none.
    int32_t getWeatherType() const { return m_weatherType; }
    // A locked tower starts no first cloud and shows no arrow.
    void setLocked(bool locked) { m_locked = locked; }
    bool isLocked() const { return m_locked; }
    int32_t getChargeRate() const { return m_chargeRate; }
    // The charge every new cloud needs, ms.
    int32_t getChargeTime() const { return m_chargeTime; }
    // The charge gathered, 0 when not charging; the charge the current cloud needs.
    uint32_t getChargeProgress() const { return m_chargeProgress; }
    uint32_t getChargeTotal() const { return m_chargeTotal; }
    // Whether the first cloud is still to start.
    bool needsCloud() const { return m_needsCloud; }
    // The cloud the tower made last, not owned (the play scene holds it); null before the first.
    GWeatherNode* getCloud() const { return m_cloud; }
    // Where the tower's clouds hang, window pixels: the absolute position plus (-3, -48) for rain,
    // lightning and snow, (-3, -45) for sun, (-3, -42) for wind, nothing for no kind; truncated.
    tov::core::CPoint2d getCloudSpot() const;

protected:
    ~GWeatherTowerNode() override = default;

private:
    // One charge step of amount ms: the bar and the cloud grow; at the full charge the cloud is
    // ready ("Weather_Ready"), selectable, hittable and parked.
    void chargeStep(uint32_t amount);

    int32_t m_chargeRate = 1;
    int32_t m_weatherType = 0;
    int32_t m_chargeTime = 5000;
    uint32_t m_chargeProgress = 0;
    uint32_t m_chargeTotal = 3000;
    bool m_needsCloud = true;
    bool m_locked = true;
    // Not owned.
    GWeatherNode* m_cloud = nullptr;
};

} // namespace game
