#pragma once

#include "engine/core/Array.h"
#include "engine/core/Strings.h"
#include "game/shell/BaseScene.h"

#include <cstdint>

namespace tov {
namespace content {
class IContentObject;
} // namespace content
namespace scene {
class CTemplateCollectionNode;
} // namespace scene
} // namespace tov

namespace game {

// What the intro scene loads before it opens the screen that follows.
enum LoadingMode : int32_t {
    // The main menu; the first time in a run also the sound pack and the fonts.
    LoadMainMenu = 0,
    LoadMenu = 1,
    LoadMap = 2,
    LoadCartoon = 3,
    // The current level's play scene.
    LoadLevel = 4,
};

class GIntroScene;

// One entry of a step table: a loading step of the intro scene and its share of the bar.
struct LoadingStep {
    void (GIntroScene::*step)();
    float weight;
};

// The loading screen between the big screens ("GIntroScene", type id 1102, from
// "scenes/IntroScene.tscn"): shows a background, a logo and a progress bar, runs the steps of its
// mode's table one at a time, more than 250 ms apart, and eases the bar towards the share of the
// steps done. The last step of every table opens the screen that follows; in level mode the
// scene shows the level's picture, number and text.
class GIntroScene : public GBaseScene {
    TOV_GAME_CLASS(GIntroScene, GBaseScene, 1102)

    // Nothing loaded, no table, mode LoadMainMenu.
    GIntroScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                tov::scene::CSceneManager* sceneManager);

    // What the scene loads (a LoadingMode) and the target text it keeps (never read).
    void setLoadingMode(int32_t mode, const tov::core::CString& target);
    int32_t getLoadingMode() const { return m_mode; }
    const tov::core::CString& getLoadingTarget() const { return m_target; }

    // Whether the next navigation in LoadMainMenu takes the first-start table. Process-wide: set
    // at program start, cleared when that table is taken.
    static bool isFirstStart();
    static void setFirstStart(bool first);

    // Binds the bar and sets the common look: the logo picture on "Bg" of "Scene", the bar, the
    // logo and its background shown, the level parts hidden. Nothing without "Scene".
    void onPostLoad() override;
    // Level mode: the level's look (on every preview). Becoming the target: the cues of the groups
    // 1, 0 and 2 stop at once; true. Otherwise false.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // Arrived: the main scene manager's templates go, the cache is trimmed and the mode's table is
    // taken (none for an unknown mode); true. Otherwise false.
    bool OnEventSceneNotifyNavigateFinish(tov::CEventSceneNotifyNavigate* event) override;
    // Once more than 250 ms gathered: the cache is trimmed and the next step runs. Then the bar
    // eases. Stays scheduled.
    bool run(uint32_t elapsed) override;
    // Moves the bar one fifteenth of its width towards the steps done, never past them.
    void updateProgressBar();

    // The loading steps of the tables.
    // The sound pack's cues join the sound manager.
    void loadSoundPack();
    // The four fonts, kept by the controller for the run.
    void loadFonts();
    // The main menu's atlas collection, kept by the scene.
    void loadMainMenuAtlas();
    // Nothing; a share of the bar.
    void skipStep();
    // Atlas collections of a level, kept by the controller until the level has loaded.
    void loadPeoplesAtlas();
    void loadWarriorsAtlas();
    void loadBuildingsAtlas();
    void loadInterfaceAtlas();
    void loadWeatherAtlas();
    void loadAnimalsAtlas();
    // "scenes/TemplateCollectionMenu.tscn" becomes the main scene manager's templates.
    void loadMenuTemplates();
    // "levels/TemplateCollection.tscn" with the warrior templates and those of the level's enemy
    // kinds becomes the main scene manager's templates. A collection that does not load or is no
    // template collection ends the step; a warrior file that does not load or is no game scene
    // skips the warriors; each with an ERR line naming the file.
    void loadLevelTemplates();
    // The last steps: open the main menu, the map or the cartoon (its slides emptied first), or
    // switch to the level's play scene (the overlay manager emptied, "Music_Menu" stopped). A
    // scene that does not open leaves the intro scene, with an ERR line naming the file.
    void openMainMenu();
    void openMap();
    void openCartoon();
    void openLevel();

    // Called by loadLevelTemplates: the enemy kinds of the level file, then for each kind of the
    // enemy table named there (once) its atlas collection, kept by the controller, and its
    // template, added to collection.
    void loadEnemyTemplates(tov::scene::CTemplateCollectionNode* collection);
    // Appends the values of the attributes from the fourth on of every "Enemy" element of
    // "levels/<n>/config.xml" to the enemy kinds, up to the end of "LevelPaths".
    void readEnemyKinds();

    // The run's state, for the look and the tests.
    const LoadingStep* getSteps() const { return m_steps; }
    uint32_t getStepCount() const { return m_stepCount; }
    uint32_t getStepIndex() const { return m_stepIndex; }
    uint32_t getStepTimer() const { return m_stepTimer; }
    float getShownProgress() const { return m_shownProgress; }
    float getTargetProgress() const { return m_targetProgress; }
    float getTotalWeight() const { return m_totalWeight; }
    const tov::core::CArray<tov::core::CString>& getEnemyKinds() const { return m_enemyKinds; }
    // The content the scene keeps alive, borrowed.
    const tov::core::CArray<tov::content::IContentObject*>& getHeldContent() const { return m_heldContent; }

protected:
    // Releases the content it holds and logs "intro destr".
    ~GIntroScene() override;

private:
    // The level's look: picture, bar, number and text.
    void showLevelLook();
    // Requests the atlas collection at path and hands it to the controller's content list.
    void retainAtlas(const char16_t* path);
    // Navigates to the scene file at path ("NavFrom", "NavTo"); an ERR line when it does not open.
    void openScene(const char16_t* path);

    tov::core::CArray<tov::core::CString> m_enemyKinds;
    // Children of "Scene"; not owned.
    tov::scene::CBaseNode* m_barFrame = nullptr;
    tov::scene::CBaseNode* m_bar = nullptr;
    float m_shownProgress = 0.0f;
    float m_targetProgress = 0.0f;
    float m_totalWeight = 0.0f;
    const LoadingStep* m_steps = nullptr;
    uint32_t m_stepCount = 0;
    uint32_t m_stepIndex = 0;
    uint32_t m_stepTimer = 0;
    int32_t m_mode = LoadMainMenu;
    tov::core::CString m_target;
    // One reference each.
    tov::core::CArray<tov::content::IContentObject*> m_heldContent;
    tov::core::CArray<tov::content::IContentObject*> m_heldParticles;
};

} // namespace game
