#pragma once

#include "game/shell/BaseScene.h"

namespace tov {
class CProfile;
namespace scene {
class CButtonNode;
class CSliderNode;
} // namespace scene
} // namespace tov

namespace game {

// The options ("GOptionsScene", type id 1111): the sound and music sliders and the fullscreen,
// cursor and tutorial switches under "Scene", read from the profiles on every entry and written
// and applied on every change (volumes, cursor and tutorial in the active player's profile,
// fullscreen in the common one). A desktop 800 pixels high or less cannot leave fullscreen: the
// fullscreen switch opens "scenes/ScreenErrorScene.tscn" instead. Without an active player the
// player's options write nothing.
class GOptionsScene : public GBaseScene {
    TOV_GAME_CLASS(GOptionsScene, GBaseScene, 1111)

    GOptionsScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
                  tov::scene::CSceneManager* sceneManager);

    // Binds the sliders, the tutorial switch and "BackButton" of "Scene".
    void onPostLoad() override;
    // The base handling first; Escape and Enter then leave as "BackButton" does (true).
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;
    // Becoming the scene entered: binds the fullscreen and cursor switches and shows the
    // profiles' values (true). False for other scenes' navigations.
    bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event) override;
    // "SoundSlider" plays "Resource" and "BackButton" leaves (true); the switches turn over and
    // store their state (false); false for any other control.
    bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event) override;
    // A slider moved: its bar follows, the active player's volume takes the value, the profile
    // is saved and the volumes applied. False.
    bool OnEventSceneNotifyValueChanged(tov::CEventSceneNotifyValueChanged* event) override;
    // Nothing; stays scheduled.
    bool run(uint32_t elapsed) override;

    // Whether the switch shows on (its template is "OnOffBlueButton"); false for null.
    static bool isSwitchOn(const tov::scene::CButtonNode* button);
    // The switch's look for on ("OnOffBlueButton", its "g" shown) or off ("OnOffRedButton", "g"
    // hidden); nothing for null.
    static void showSwitch(tov::scene::CButtonNode* button, bool on);
    // The width of a volume bar for value (0 to 100) in pixels: value / 100 x 365.
    static float getVolumeBarWidth(float value);

    // The bound controls, borrowed; null when missing.
    tov::scene::CSliderNode* getSoundSlider() const { return m_soundSlider; }
    tov::scene::CSliderNode* getMusicSlider() const { return m_musicSlider; }
    tov::scene::CButtonNode* getFullscreenButton() const { return m_fullscreenButton; }
    tov::scene::CButtonNode* getCursorButton() const { return m_cursorButton; }
    tov::scene::CButtonNode* getTutorialButton() const { return m_tutorialButton; }

protected:
    // Logs ">>>>>>>Options destruct".
    ~GOptionsScene() override;

private:
    // The slider shows value and its bar the width for it; nothing for a null slider.
    static void showVolume(tov::scene::CSliderNode* slider, float value);
    // The "Bg1" bar of the slider's template gets the width for value.
    static void showVolumeBar(tov::scene::CSliderNode* slider, float value);
    // The slider's value becomes the active player's parameter key, saved and applied.
    void storeVolume(tov::scene::CSliderNode* slider, const char* key);
    // The switch turns over; the active player's parameter key takes the new state and is saved.
    // False without an active player (nothing is written).
    bool togglePlayerSwitch(tov::scene::CButtonNode* button, const char* key);
    // The fullscreen switch: the error scene on a low desktop, else the switch turns over and
    // the common profile's "FullScreen" follows, saved and applied.
    void toggleFullscreen();
    // Back one scene: with the slide transitions when entered from the older main menu class.
    void leave();

    // Not owned.
    tov::scene::CSliderNode* m_soundSlider = nullptr;
    tov::scene::CSliderNode* m_musicSlider = nullptr;
    tov::scene::CButtonNode* m_fullscreenButton = nullptr;
    tov::scene::CButtonNode* m_cursorButton = nullptr;
    tov::scene::CButtonNode* m_tutorialButton = nullptr;
    tov::scene::CButtonNode* m_backButton = nullptr;
};

} // namespace game
