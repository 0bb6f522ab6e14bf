#pragma once

#include "game/shell/BaseScene.h"

namespace tov {
namespace scene {
class CTextNode;
} // namespace scene
} // namespace tov

namespace game {

// The screen where a new player enters a name ("GSelectPlayerInputNameScene", type id 1110, from
// "scenes/SelectPlayerInputNameScene.tscn"), opened over the player selection. The name is typed
// into "EditNode" and kept in "NameText" of "Scene"; "OkButton" is enabled while the name is not
// empty and no player has it (case matters). "OkButton" or Enter creates the player, active when
// none was; "CancelButton" goes back without one. The field has the focus once the scene has
// arrived, and a proposed name stands selected, so that typing replaces it; the name shows as
// typed.
class GSelectPlayerInputNameScene : public GBaseScene {
    TOV_GAME_CLASS(GSelectPlayerInputNameScene, GBaseScene, 1110)

    GSelectPlayerInputNameScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                                tov::scene::CSceneManager* sceneManager);

    // Binds "NameText" (shown untranslated) and "OkButton". The first player is offered the text
    // "Player" in the edit field, selected, and the name; otherwise the name starts empty and
    // "OkButton" disabled.
    void onPostLoad() override;
    // Nothing; stays scheduled.
    bool run(uint32_t elapsed) override;
    // Takes every key that reaches the scene itself (the edit field sees them first).
    bool OnEventKeyDown(tov::CEventKeyDown* event) override;
    // Enter creates the player while "OkButton" is enabled, and is taken either way; other keys,
    // Escape included, are not taken.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;
    // True when this scene is the target.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // The base scene's; arrived, the scene gives "EditNode" the focus. Not taken.
    bool OnEventSceneNotifyNavigateFinish(tov::CEventSceneNotifyNavigate* event) override;
    // "OkButton" creates the player, "CancelButton" goes back ("NavBackFrom", "NavBackTo"); true.
    // Others false.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // The name follows the edit field, without a trailing line feed (the field gets the shortened
    // text back); "OkButton" follows the name's validity. Not taken.
    bool OnEventSceneNotifyValueChanged(tov::CEventSceneNotifyValueChanged* event) override;

    // Adds a player of the name, active when no player is, saves the profiles and goes back. An
    // empty name or one a player has creates nothing and the scene stays.
    void createPlayer();

protected:
    ~GSelectPlayerInputNameScene() override = default;

private:
    // Children of "Scene"; not owned.
    tov::scene::CTextNode* m_nameText = nullptr;
    tov::scene::CControlNode* m_okButton = nullptr;
};

} // namespace game
