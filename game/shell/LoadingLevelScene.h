#pragma once

#include "engine/core/Array.h"
#include "engine/core/Strings.h"
#include "game/shell/BaseScene.h"

#include <cstdint>

namespace game {

// The timed loading screen before the world map ("GLoadingLevelScene", type id 1120): over
// 3000 ms of its task's time it loads the six atlas collections the map and the levels use, one
// per run at most and evenly spread, keeps them alive in the controller, grows "Progress" over
// "ProgressEmpty" (both under "Scene") and then opens "scenes/MapScene.tscn".
class GLoadingLevelScene : public GBaseScene {
    TOV_GAME_CLASS(GLoadingLevelScene, GBaseScene, 1120)

    GLoadingLevelScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                       tov::scene::CSceneManager* sceneManager);

    // Binds the bar and its frame, starts the time at 1 ms of 3000 and lists the collections.
    void onPostLoad() override;
    // The base run, then one loading pass of elapsed ms; stays scheduled.
    bool run(uint32_t elapsed) override;
    // The base handler's line; true.
    bool OnEventMessageBoxResult(tov::CEventSceneNotifyMessageBoxResult* event) override;
    // The base handlers; true when this scene is left or entered.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    bool OnEventSceneNotifyNavigateFinish(tov::CEventSceneNotifyNavigate* event) override;

    // The loading time so far and in all, ms.
    float getElapsed() const { return m_elapsed; }
    float getDuration() const { return m_duration; }
    // How many collections were requested so far.
    int32_t getNextStep() const { return m_nextStep; }
    // The collections' paths, in loading order.
    const tov::core::CArray<tov::core::CStringW>& getCollections() const { return m_collections; }

protected:
    // Logs ">>>>>>>>>>>>>>>>>>loading scene destruct".
    ~GLoadingLevelScene() override;

private:
    // The next collection, when its time has come: retained in the controller, ">>add " + path.
    void loadDueCollection();
    // The bar's width: the frame's, times the share of the time run (at most all of it).
    void updateBar();
    // Clears the overlay scene manager and switches to the world map; a map that does not open
    // is logged once and asked for again on the next run.
    void openMap();

    // Not owned.
    tov::scene::CBaseNode* m_barFrame = nullptr;
    tov::scene::CBaseNode* m_bar = nullptr;
    float m_elapsed = 0.0f;
    float m_duration = 100.0f;
    int32_t m_nextStep = 0;
    tov::core::CArray<tov::core::CStringW> m_collections;
    bool m_mapErrorLogged = false;
};

} // namespace game
