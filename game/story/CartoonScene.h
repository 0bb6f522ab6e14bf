#pragma once

#include "game/shell/BaseScene.h"

#include <cstdint>

namespace tov {
namespace scene {
class CSpriteNode;
} // namespace scene
} // namespace tov

namespace game {

// The comic-strip cartoon between levels. "GCartoonScene", type id 1236. Sixteen slides in one
// numbering make five cartoons; the level index picks where a fresh scene starts. Each slide takes
// the first record of the controller's cartoon slide list for its time and image; when the last
// slide's time has run out the world map opens.
class GCartoonScene : public GBaseScene {
    TOV_GAME_CLASS(GCartoonScene, GBaseScene, 1236)

    GCartoonScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                  tov::scene::CSceneManager* sceneManager);

    // Binds the sprites "Logo1" and "Logo2" of "Scene" and keeps the device running in the
    // background.
    void onPostLoad() override;
    // Shows the next slide and takes the next record of the slide list; false when the list was
    // empty (the cartoon then ends a second later).
    bool selectNextLogo();
    // Counts the slide's time down (ms); past its end the next slide, or, when the cartoon is
    // over, the world map ("scenes/MapScene.tscn"), after which the task ends. False ends the task.
    bool run(uint32_t elapsed) override;

    // Hides the slide layers; as the target, reloads an empty slide list for the current level.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // Arrived: the first slide.
    bool OnEventSceneNotifyNavigateFinish(tov::CEventSceneNotifyNavigate* event) override;
    // Every key is taken; Escape skips the cartoon.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;
    // "SkipButton" skips the cartoon, "ContinueButton" ends a skippable slide; both true.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;

    bool isSkippable() const { return m_skippable; }
    // Milliseconds left of the slide.
    int32_t getCountdown() const { return m_countdown; }
    bool isFinished() const { return m_finished; }
    // The number of the slide shown last, 1 to 16 (more once the records outlast the slides); 0
    // before the first.
    int32_t getSlideCounter() const { return m_slideCounter; }

protected:
    ~GCartoonScene() override = default;

private:
    // Empties the slide list and the sprites: the map opens at the next run.
    void skip();
    // The changes of slide number slide to the layers and the caption.
    void showSlide(int32_t slide);

    bool m_skippable = false;
    int32_t m_countdown = 0;
    // Children of "Scene", not owned.
    tov::scene::CSpriteNode* m_logo1 = nullptr;
    tov::scene::CSpriteNode* m_logo2 = nullptr;
    bool m_finished = false;
    int32_t m_slideCounter = 0;
};

} // namespace game
