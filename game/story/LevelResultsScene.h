#pragma once

#include "engine/core/Array.h"
#include "game/shell/BaseScene.h"
#include "game/story/AwardStats.h"
#include "game/story/AwardsConfig.h"
#include "game/story/MedalType.h"

#include <cstdint>

namespace tov {
namespace io {
class IXmlReader;
} // namespace io
} // namespace tov

namespace game {

// The results of a won level: medals and awards. "GLevelResultsScene", type id 1173. The play
// scene hands the level over (victory, time, medal, a copy of its award record, the awards file)
// and navigates here; entering builds the screen and stores the medal, the time and the opening
// of the next level in the active player's profile, from the profile's values before this level.
class GLevelResultsScene : public GBaseScene {
    TOV_GAME_CLASS(GLevelResultsScene, GBaseScene, 1173)

    GLevelResultsScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                       tov::scene::CSceneManager* sceneManager);

    // The hand-over, before the navigation here: whether the level was won, its time in ms, its
    // medal (MEDAL_GOLD to MEDAL_BRONZE) and a copy of its award record.
    void setVictory(bool victory) { m_victory = victory; }
    void setLevelTime(float milliseconds) { m_levelTime = milliseconds; }
    void setMedal(MedalType medal) { m_medal = medal; }
    void setLevelStats(AwardStats stats) { m_levelStats = stats; }
    // Appends the awards of an open "scenes/AwardsConfig.xml" reader (not released) to the list;
    // false as readAwardsConfig.
    bool loadAwardsConfig(tov::io::IXmlReader* reader);

    // Entering: the award badges, the texts, the medal and the profile's results, saved; true.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // "MainMenuButton" to the level choice (false, staying here, when it does not load),
    // "ContinueButton" to the cartoon after an episode's last level or else the map,
    // "RestartButton" into the level again; any control true.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // Hovering an award slot shows its tooltip; false.
    bool OnEventSceneNotifyHoverSet(tov::CEventSceneNotifyHoverSet* event) override;
    // Leaving an award slot "1" to "6" hides the tooltip (true); false for other controls.
    bool OnEventSceneNotifyHoverKill(tov::CEventSceneNotifyHoverKill* event) override;
    // Escape and Enter do nothing here: false.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;

    bool isVictory() const { return m_victory; }
    float getLevelTime() const { return m_levelTime; }
    MedalType getMedal() const { return m_medal; }
    const AwardStats& getLevelStats() const { return m_levelStats; }
    const tov::core::CArray<AwardDesc>& getAwards() const { return m_awards; }
    // The controller's level index taken on entering, 0-based.
    int32_t getLevelIndex() const { return m_levelIndex; }

protected:
    ~GLevelResultsScene() override = default;

private:
    // The tier of an accumulating award this level reaches: its image path, or null for none.
    const tov::core::CString* chooseTier(const AwardDesc& award) const;
    // Slot slot of the award row shows the image at path tagged tag; a slot the row lacks, a path
    // refused or an image that does not load leave it as it is.
    void fillSlot(uint32_t slot, const tov::core::CString& path, const tov::core::CString& tag);
    // The medal, the ribbon and the congratulation, and the medal stored in the profile.
    void showMedal(uint32_t levelNumber);

    tov::core::CArray<AwardDesc> m_awards;
    // Children of the scene and of "Scene", not owned; found on entering.
    tov::scene::CBaseNode* m_sceneNode = nullptr;
    float m_levelTime = 0.0f;
    int32_t m_levelIndex = 0;
    MedalType m_medal = MEDAL_BRONZE;
    tov::scene::CBaseNode* m_bubble = nullptr;
    AwardStats m_levelStats;
    bool m_victory = true;
};

} // namespace game
