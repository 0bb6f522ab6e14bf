#pragma once

#include "game/shell/BaseScene.h"

#include <cstdint>

namespace tov {
namespace scene {
class CListNode;
} // namespace scene
} // namespace tov

namespace game {

// The player selection screen ("GSelectPlayerScene", type id 1109, from
// "scenes/SelectPlayerScene.tscn"): "PlayersList" of "Scene" lists the players by name, in the
// profile manager's order. "OkButton", Escape and Enter make the selected player active and go
// back; "NewPlayerButton" opens the name entry (enabled below 6 players); "DeletePlayerButton"
// asks before a player is deleted. A deletion leaves no player active, so the screen is left only
// by a confirmation.
class GSelectPlayerScene : public GBaseScene {
    TOV_GAME_CLASS(GSelectPlayerScene, GBaseScene, 1109)

    // Most players the screen lets the user create.
    static constexpr uint32_t MAX_PLAYERS = 6;

    // Nothing bound, no players known.
    GSelectPlayerScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                       tov::scene::CSceneManager* sceneManager);

    // Binds "PlayersList", "OkButton", "NewPlayerButton" and "DeletePlayerButton" of "Scene";
    // nothing without "Scene".
    void onPostLoad() override;
    // Escape and Enter confirm the selection; true. Other keys false.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;
    // Result 0 deletes the selected player (its save files too) and saves; every result is taken.
    bool OnEventMessageBoxResult(tov::CEventSceneNotifyMessageBoxResult* event) override;
    // Entered forward: the list is filled with the active player selected. Entered back: the list
    // is filled again, the newest player selected when the number of players changed, and the
    // list takes the focus. Either way the buttons follow the players; true. Left: the number of
    // players is noted; true. Otherwise false.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // "OkButton" confirms, "NewPlayerButton" opens the name entry, "DeletePlayerButton" opens the
    // question for the selected player and refreshes the list; true. Others false, as is a
    // question that does not load.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;

    // Makes the selected player (the first without a list) active. When one is active afterwards:
    // saves the profiles, applies the player's volumes and cursor, reads the player's awards and
    // goes back ("NavBackFrom", "NavBackToSlide"). Otherwise nothing.
    void confirmSelection();
    // One item per player, its first column the player's name as typed (shown with "%" doubled);
    // with selectActive the active player's item is selected. Nothing without a list.
    void fillPlayersList(bool selectActive);

    // The list, borrowed; null when the file has none.
    tov::scene::CListNode* getPlayersList() const { return m_playersList; }
    // The number of players when the screen was last entered forward or left.
    uint32_t getKnownPlayerCount() const { return m_knownPlayerCount; }

protected:
    ~GSelectPlayerScene() override = default;

private:
    // Selects the item at index, with its notification, and shows it; nothing without a list.
    void selectPlayer(int32_t index);
    // After a deletion: the list again with index (held in range) selected, "OkButton" disabled
    // when no player is left, then the button states.
    void refreshAfterDeletion(int32_t index);
    // "NewPlayerButton" below MAX_PLAYERS players, "DeletePlayerButton" above none.
    void updatePlayerButtons();
    // The list's selected index; 0 without a list.
    int32_t getSelectedIndex() const;

    uint32_t m_knownPlayerCount = 0;
    // Children of "Scene"; not owned.
    tov::scene::CListNode* m_playersList = nullptr;
    tov::scene::CControlNode* m_okButton = nullptr;
    tov::scene::CControlNode* m_newPlayerButton = nullptr;
    tov::scene::CControlNode* m_deletePlayerButton = nullptr;
};

} // namespace game
