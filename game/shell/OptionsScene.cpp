/*
 * Ties the option controls to the stored profiles in both directions. Entering the scene copies
 * the profile values into the controls; a press or a slider move then goes the other way, from the
 * control into a profile, onto disk and to the game controller, which applies it. The sliders and
 * the tutorial switch are bound at load, the fullscreen and cursor switches on entry, and unbound
 * ones stay null. A switch has no state variable of its own: the name of its template is the
 * state, read back whenever it is toggled.
 */
#include "game/shell/OptionsScene.h"

#include "engine/core/Logger.h"
#include "engine/gui/ButtonNode.h"
#include "engine/gui/SliderNode.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DisplayModeList.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/GameController.h"
#include "game/shell/MainMenuScene.h"
#include "game/shell/SceneParts.h"
#include "game/shell/SoundCueNames.h"

namespace game {

using namespace tov;

namespace {

constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyEnter = 13;
// The width of a full volume bar, in pixels.
constexpr float kVolumeBarWidth = 365.0f;
// Desktops at most this high are always fullscreen.
constexpr int32_t kLowDesktopHeight = 800;

const core::CName& getSwitchOnName() {
    static const core::CName s_name("OnOffBlueButton");
    return s_name;
}

const core::CName& getSwitchOffName() {
    static const core::CName s_name("OnOffRedButton");
    return s_name;
}

CProfile* findActivePlayer() {
    CProfileManager* profiles = findProfileManager();
    return profiles != nullptr ? profiles->getActiveProfile() : nullptr;
}

CProfile* findCommonProfile() {
    CProfileManager* profiles = findProfileManager();
    return profiles != nullptr ? profiles->getCommonProfile() : nullptr;
}

// The limit itself counts as low: a height of 800 gives true, 801 gives false. Without a device or
// a mode list the answer is false, so toggleFullscreen then goes on to turn the switch over.
bool isLowDesktop() {
    CDevice* device = findDevice();
    const video::CDisplayModeList* modes = device != nullptr ? device->getDisplayModeList() : nullptr;
    return modes != nullptr && modes->getDesktopSize().height <= kLowDesktopHeight;
}

} // namespace

TOV_GAME_CLASS_NAME(GOptionsScene, u"GOptionsScene")

GOptionsScene::GOptionsScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                             scene::CSceneManager* sceneManager)
    : GBaseScene(params, parent, sceneManager) {}

GOptionsScene::~GOptionsScene() {
    core::getLogger()->log(">>>>>>>Options destruct", core::LOG_INFO);
}

bool GOptionsScene::isSwitchOn(const scene::CButtonNode* button) {
    // Read from the look alone, so a template with any other name counts as off, not just the red
    // one.
    return button != nullptr && button->getTemplateName() == getSwitchOnName();
}

void GOptionsScene::showSwitch(scene::CButtonNode* button, bool on) {
    if (button == nullptr) {
        return;
    }
    // The template is chosen first, so that "g" is looked up in the root the button has after the
    // change. A template without a "g" part is fine, as showPart then does nothing.
    button->setTemplateName(on ? getSwitchOnName() : getSwitchOffName());
    showPart(button->getTemplateRoot(), "g", on);
}

float GOptionsScene::getVolumeBarWidth(float value) {
    // A value of 50 gives 0.5 x 365 = 182.5 pixels, and 0 gives an empty bar. Nothing is clamped
    // here: 120 would give 438, wider than the full bar.
    return value / 100.0f * kVolumeBarWidth;
}

void GOptionsScene::showVolumeBar(scene::CSliderNode* slider, float value) {
    // The slider must not be null here: showVolume checks it, and storeVolume is reached only with
    // a slider that matched a non-null control. A template without "Bg1" is left as it is.
    if (scene::CBaseNode* bar = findPart(slider->getTemplateRoot(), "Bg1")) {
        // A copy of the bounds, so that only the width changes and the other two components go
        // back as they were.
        core::CVector3d bounds = bar->getBoundsRef();
        bounds.x = getVolumeBarWidth(value);
        bar->setBounds(bounds);
    }
}

void GOptionsScene::showVolume(scene::CSliderNode* slider, float value) {
    if (slider == nullptr) {
        return;
    }
    slider->setValue(value);
    showVolumeBar(slider, value);
}

void GOptionsScene::onPostLoad() {
    GBaseScene::onPostLoad();
    scene::CBaseNode* panel = findPart(this, "Scene");
    // Without "Scene" the members keep their initial null, which the show functions and the press
    // handling allow for.
    if (panel == nullptr) {
        return;
    }
    m_soundSlider = findPartAs<scene::CSliderNode>(panel, "SoundSlider");
    m_musicSlider = findPartAs<scene::CSliderNode>(panel, "MusicSlider");
    m_tutorialButton = findPartAs<scene::CButtonNode>(panel, "TutorialButton");
    m_backButton = findPartAs<scene::CButtonNode>(panel, "BackButton");
}

bool GOptionsScene::run(uint32_t) {
    return true;
}

void GOptionsScene::leave() {
    // The cast gives null both for another kind of scene and for no previous scene, so either case
    // takes the ordinary back transitions.
    if (castTo<GMainMenuScene>(getPreviousScene()) != nullptr) {
        navigateBack(0, core::CName("NavBackFromSlide"), core::CName("NavBackToSlide"));
    } else {
        navigateBack(0, scene::getNavBackFromName(), scene::getNavBackToName());
    }
}

bool GOptionsScene::OnEventKeyUp(CEventKeyUp* event) {
    if (GBaseScene::OnEventKeyUp(event)) {
        return true;
    }
    const uint32_t key = event->getKeyCode();
    if (key != kKeyEscape && key != kKeyEnter) {
        return false;
    }
    leave();
    return true;
}

bool GOptionsScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    if (GBaseScene::OnEventSceneNotifyNavigatePreview(event)) {
        return true;
    }
    // Navigations to other scenes are left alone, so the controls are filled only when this scene
    // is the target.
    if (event->getToScene() != this) {
        return false;
    }
    scene::CBaseNode* panel = findPart(this, "Scene");
    m_fullscreenButton = findPartAs<scene::CButtonNode>(panel, "FullscreenButton");
    m_cursorButton = findPartAs<scene::CButtonNode>(panel, "CursorButton");
    // The fullscreen state belongs to the common profile, so it is shown even when no player is
    // active. The other four controls then keep what they showed before.
    if (const CProfile* common = findCommonProfile()) {
        showSwitch(m_fullscreenButton, common->getBool("FullScreen"));
    }
    if (const CProfile* player = findActivePlayer()) {
        showVolume(m_soundSlider, player->getFloat("SoundVolume"));
        showVolume(m_musicSlider, player->getFloat("MusicVolume"));
        showSwitch(m_cursorButton, player->getBool("WindowsCursor"));
        showSwitch(m_tutorialButton, player->getBool("TutorialActive"));
    }
    return true;
}

void GOptionsScene::storeVolume(scene::CSliderNode* slider, const char* key) {
    const float value = slider->getValue();
    // The bar is resized before the player is looked up, so it follows the slider even when there
    // is nowhere to store the value.
    showVolumeBar(slider, value);
    CProfile* player = findActivePlayer();
    if (player == nullptr) {
        return;
    }
    // The order matters: applyVolumes is given no value, so it is called only after the profile
    // holds the new one.
    player->setFloat(key, value);
    player->save();
    if (GGameController* controller = GGameController::getInstance()) {
        controller->applyVolumes();
    }
}

bool GOptionsScene::OnEventSceneNotifyValueChanged(CEventSceneNotifyValueChanged* event) {
    GBaseScene::OnEventSceneNotifyValueChanged(event);
    scene::CBaseNode* control = event->getControl();
    // This check also protects the comparisons below: an unbound slider is null too, so a null
    // control would match it and storeVolume would use a null slider.
    if (control == nullptr) {
        return false;
    }
    if (control == m_soundSlider) {
        storeVolume(m_soundSlider, "SoundVolume");
    } else if (control == m_musicSlider) {
        storeVolume(m_musicSlider, "MusicVolume");
    }
    return false;
}

bool GOptionsScene::togglePlayerSwitch(scene::CButtonNode* button, const char* key) {
    // The new state is the opposite of what the button shows, not of what the profile holds. The
    // button turns over before the player is looked up, so without a player the look changes but
    // nothing is stored, and the caller learns this from false.
    const bool on = !isSwitchOn(button);
    showSwitch(button, on);
    CProfile* player = findActivePlayer();
    if (player == nullptr) {
        return false;
    }
    player->setBool(key, on);
    player->save();
    return true;
}

void GOptionsScene::toggleFullscreen() {
    // Tested before anything changes, so on a low desktop both the switch and the stored
    // "FullScreen" stay as they were.
    if (isLowDesktop()) {
        openSceneFile(u"scenes/ScreenErrorScene.tscn", true, "NoTransTo", "NavTo");
        return;
    }
    const bool on = !isSwitchOn(m_fullscreenButton);
    showSwitch(m_fullscreenButton, on);
    if (CProfile* common = findCommonProfile()) {
        common->setBool("FullScreen", on);
        common->save();
    }
    // The window mode is applied even when there was no common profile to write to.
    if (GGameController* controller = GGameController::getInstance()) {
        controller->applyWindowMode();
    }
}

bool GOptionsScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    if (GBaseScene::OnEventSceneNotifyPress(event)) {
        return true;
    }
    scene::CBaseNode* control = event->getControl();
    if (control == nullptr) {
        return false;
    }
    if (hasName(control, "SoundSlider")) {
        playCue(getSoundCueNames().Resource);
        return true;
    }
    if (hasName(control, "BackButton")) {
        leave();
        return true;
    }
    // The switches are matched by pointer. The control is known not to be null here, so a switch
    // that was never bound cannot match by accident.
    if (control == m_fullscreenButton) {
        toggleFullscreen();
    } else if (control == m_tutorialButton) {
        togglePlayerSwitch(m_tutorialButton, "TutorialActive");
    } else if (control == m_cursorButton) {
        // The cursor is applied only when the new state was stored; the tutorial switch has
        // nothing to apply at this point.
        if (togglePlayerSwitch(m_cursorButton, "WindowsCursor")) {
            if (GGameController* controller = GGameController::getInstance()) {
                controller->applyCursor();
            }
        }
    }
    return false;
}

} // namespace game
