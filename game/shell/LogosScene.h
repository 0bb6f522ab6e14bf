#pragma once

#include "game/shell/BaseScene.h"

#include <cstdint>

namespace tov {
namespace scene {
class CSpriteNode;
} // namespace scene
} // namespace tov

namespace game {

// The first scene of a run ("GLogosScene", type id 1101, from "scenes/LogosScene.tscn"): shows
// the slides of the controller's logos configuration one after another, cross-fading between
// the sprites "Logo1" (behind) and "Logo2" (in front) of its child "Scene" with their states
// "Swap" and "Swap0"; a left click or Escape cuts a skippable slide short. Becoming current it
// registers the game's classes and loads the text dictionary; after the last slide it opens the
// intro scene for the main menu.
class GLogosScene : public GBaseScene {
    TOV_GAME_CLASS(GLogosScene, GBaseScene, 1101)

    // Nothing shown, nothing skippable, not finished.
    GLogosScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                tov::scene::CSceneManager* sceneManager);

    // Registers the classes scene files name from the intro scene on, in the order of their
    // table, with the engine services' node factory.
    static void registerGameClasses();
    // Adds "strings/strings.xml" to the engine services' dictionary and makes its "TitleName"
    // the "TitleCaption" setting and the window caption; nothing without the file.
    static void loadDictionary();

    // Finds the sprites and keeps the slides going while the window is inactive.
    void onPostLoad() override;
    // On a skippable slide the time is up at once and the slide is no longer skippable. True.
    virtual bool skipLogo();
    // Shows the first slide of the list and takes it off: its time and skip flag, "Logo1" takes
    // the image "Logo2" showed and plays "Swap", "Logo2" plays "Swap" (or "Swap0" while it showed
    // none) and takes the slide's image. Without slides "Logo2" hands its image to "Logo1" and the
    // scene is finished, 1000 ms left. True while a slide was shown.
    bool selectNextLogo();

    // Escape skips as skipLogo does (true); other keys are not taken.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;
    // Becoming the target: registerGameClasses, then loadDictionary; true.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // Arrived: the first slide; true.
    bool OnEventSceneNotifyNavigateFinish(tov::CEventSceneNotifyNavigate* event) override;
    // The base scene's step, then the slide's time runs down; once below 0 the next slide, or
    // after the last the intro scene (LoadMainMenu) and the task ends.
    bool run(uint32_t elapsed) override;
    // A left-button press skips and goes to no child; other events as the scene node passes them.
    bool passToChildren(int32_t phase, tov::CEvent* event) override;

    int32_t getTimeLeft() const { return m_timeLeft; }
    bool isSkippable() const { return m_skippable; }
    bool isFinished() const { return m_finished; }

protected:
    ~GLogosScene() override = default;

private:
    bool m_skippable = false;
    int32_t m_timeLeft = 0;
    // Children of "Scene"; not owned.
    tov::scene::CSpriteNode* m_back = nullptr;
    tov::scene::CSpriteNode* m_front = nullptr;
    bool m_finished = false;
};

} // namespace game
