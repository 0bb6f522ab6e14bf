#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Strings.h"
#include "game/shell/BaseScene.h"

#include <cstdint>

namespace game {

// A character dialogue over the current scene. "GDialogScene", type id 1180. Line n of a
// dialogue is the dictionary text of its key followed by n: odd lines in the left bubble, even
// lines in the right one, an empty line skipped, the first missing line closing the dialogue.
// Presses of any control but "SkipButton" and "BackButton" go on to the next line.
class GDialogScene : public GBaseScene {
    TOV_GAME_CLASS(GDialogScene, GBaseScene, 1180)

    // The base scene, then the 38 portraits that have a placement of their own.
    GDialogScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                 tov::scene::CSceneManager* sceneManager);

    // Shows the first line of the dialogue of key: line 1 on the left, or line 2 on the right
    // when line 1 is stored empty. Tests for no missing line and plays no bubble state.
    void startDialog(const tov::core::CString& key);
    // Shows the portraits "images/dialog/image/" + name + ".png" on "pers_left" and "pers_right"
    // at their table positions; a left name holding "hero" shows "GG". A side whose image does
    // not load, or whose name could climb out of that folder, stays as it is.
    void setPortraits(const tov::core::CStringW& left, const tov::core::CStringW& right);

    // Binds "Scene"; true when this scene is the target.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // "SkipButton" closes, "BackButton" steps back a line, any other control goes on; true.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // Escape closes (true); other keys false.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;

    // The number of the line shown; the dialogue's key.
    uint32_t getLineCounter() const { return m_lineCounter; }
    const tov::core::CString& getDialogKey() const { return m_dialogKey; }
    // The portraits with a placement of their own and their positions, in table order.
    const tov::core::CArray<tov::core::CStringW>& getPortraitNames() const { return m_portraitNames; }
    const tov::core::CArray<tov::core::CVector3d>& getPortraitPositions() const {
        return m_portraitPositions;
    }

protected:
    ~GDialogScene() override = default;

private:
    // The dictionary text of line n.
    tov::core::CStringW lineText(uint32_t line) const;
    // Whether text is the dictionary's answer for a line it does not hold.
    bool isMissing(uint32_t line, const tov::core::CStringW& text) const;
    // Shows text in the bubble of the line counter's speaker, which opens.
    void showLine(const tov::core::CStringW& text);
    void advance();
    void stepBack();
    // Back to the scene the dialogue was opened over.
    void close();
    // Shows the portrait of name on the sprite named sprite, placed by name's table entry; when
    // the image loads, speaker (may be null) first plays the speaker's states. False when the
    // image does not load or name is refused.
    bool showPortrait(const char* sprite, const tov::core::CStringW& name, tov::scene::CBaseNode* speaker);

    tov::core::CArray<tov::core::CStringW> m_portraitNames;
    tov::core::CArray<tov::core::CVector3d> m_portraitPositions;
    // The child "Scene", not owned; bound by the navigation preview.
    tov::scene::CSceneNode* m_sceneNode = nullptr;
    tov::core::CString m_dialogKey;
    uint32_t m_lineCounter = 0;
};

} // namespace game
