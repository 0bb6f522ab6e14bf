// The play scene's per-level tick and its medal clock.
#include "game/play/GamePlayScene.h"

#include "engine/core/PropertyDataVector.h"
#include "engine/gui/SpriteNode.h"
#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/SceneManager.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelTutorial.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/shell/GameController.h"
#include "game/shell/SoundCueNames.h"

namespace game {

using namespace tov;

namespace {

// The full width of a medal bar, design pixels.
constexpr float kBarWidth = 281.0f;
constexpr float kBarHeight = 15.0f;
// How far a phase's marker slides down.
constexpr float kMarkerSlide = 60.0f;

// The freeze skill's length, ms.
constexpr int32_t kFreezeLengthMs = 15000;

// Without a controller the window counts as focused, so a scene that runs without one is not sent
// to the menu on its first tick.
bool windowHasFocus() {
    const GGameController* controller = GGameController::getInstance();
    return controller == nullptr || controller->isWindowActive();
}

// The first value of key 0 of the first track of marker's state "work" becomes its Position, that
// of key 1 the Position moved down by kMarkerSlide; then "work" plays.
void slideMarkerDown(scene::CBaseNode* marker) {
    if (marker == nullptr) {
        return;
    }
    const scene::CAnimator* work = marker->getStateAnimator(core::CName("work"));
    scene::CKeyFrame* track = work != nullptr && work->getActionCount() != 0
                                  ? castTo<scene::CKeyFrame>(work->getAction(0))
                                  : nullptr;
    // Both ends of the slide are needed, so a track with fewer than two keys keeps its own values.
    // The start is read at the call: a marker standing at y 100 slides from 100 to 160, whatever
    // the keys held before. "work" is played below even when nothing could be rewritten.
    if (track != nullptr && track->getEntries().size() >= 2) {
        core::CArray<scene::CKeyFrameEntry>& keys = track->getEntries();
        const core::CVector3d from = marker->getPosition();
        const core::CVector3d to(from.x, from.y + kMarkerSlide, from.z);
        if (keys[0].values.size() != 0) {
            keys[0].values[0] = CPropertyDataPtr(new CPropertyDataVector3d(from));
        }
        if (keys[1].values.size() != 0) {
            keys[1].values[0] = CPropertyDataPtr(new CPropertyDataVector3d(to));
        }
    }
    playState(marker, "work");
}

} // namespace

// The base scene runs first in any state. After that the order matters, because lost focus, a
// pause or open start panel, and a won level each end the tick early and hold back what stands
// below them. The result is true on each of these paths.
bool GGamePlayScene::run(uint32_t elapsed) {
    GBaseScene::run(elapsed);
    // Checked before any of this scene's clocks move, so a tick without focus costs the player no
    // level time.
    if (!windowHasFocus()) {
        setSoundGroupsPaused(true, {2, 3});
        navigateToFile(core::CStringW(u"scenes/GameMenuScene.tscn"), true, scene::getNavFromName(),
                       scene::getNavToName());
        return true;
    }
    if (m_paused || m_startPanelShown) {
        return true;
    }
    // Stands ahead of the victory branch, which returns, so that the countdown goes on in a won
    // level. With 4750 ms left, a 60 ms tick gives 4690 and starts the celebration; one very long
    // tick can both start it and allow the finish.
    if (m_finishPauseActive) {
        m_finishPauseLeftMs -= static_cast<float>(elapsed);
        if (m_finishPauseLeftMs < 0.0f) {
            m_finishAllowed = true;
            m_finishPauseActive = false;
        }
        if (!m_celebrationStarted && m_finishPauseLeftMs < 4700.0f) {
            celebrateFinish();
            m_celebrationStarted = true;
        }
    }
    // From here a won level runs nothing but its victory: the medal clock, controllers, objects
    // and clouds stand still.
    if (m_levelWon) {
        updateVictory(elapsed);
        return true;
    }
    // The freeze holds only the medal clock; the controllers, objects and clouds below keep
    // moving. As this test comes before the freeze's own countdown, the tick that ends a freeze is
    // not counted as level time.
    if (m_levelRunning && !m_freezeActive) {
        updateMedalClock(elapsed);
    }
    if (m_freezeActive) {
        m_freezeElapsedMs += static_cast<int32_t>(elapsed);
        if (m_freezeElapsedMs >= kFreezeLengthMs) {
            setFreezeSkill(false);
        }
    }
    updateObjectives();
    if (m_levelRunning && m_tutorial != nullptr) {
        m_tutorial->update(elapsed);
    }
    // Unlike the enemy's controller, this one is updated even while the level is not running.
    if (m_humanController != nullptr) {
        m_humanController->update(elapsed);
    }
    if (m_enemyController != nullptr && m_levelRunning) {
        m_enemyController->update(elapsed);
    }
    if (m_levelRunning) {
        for (uint32_t i = 0; i < m_levelObjects.size(); ++i) {
            m_levelObjects[i]->update(elapsed);
        }
        for (uint32_t i = 0; i < m_weatherTowers.size(); ++i) {
            m_weatherTowers[i]->update(elapsed);
        }
    }
    // By index: a tower that takes a cloud may start another, which joins the list's end.
    for (uint32_t i = 0; i < m_weatherClouds.size(); ++i) {
        GWeatherNode* cloud = m_weatherClouds[i];
        // Clouds advance whether or not the level is running. A true result from advance hands the
        // cloud to each tower of its weather type. Since the size is read again on each pass, a
        // cloud added during the walk is reached in the same tick and, if active, advances by the
        // full elapsed time.
        if (!cloud->isActive() || !cloud->advance(elapsed)) {
            continue;
        }
        for (uint32_t t = 0; t < m_weatherTowers.size(); ++t) {
            if (m_weatherTowers[t]->getWeatherType() == cloud->getWeatherType()) {
                m_weatherTowers[t]->recallCloud(cloud);
            }
        }
    }
    return true;
}

// Keeps three counts: the level time going up, the time left going down, and the time left in the
// current medal phase, which drives the bar.
void GGamePlayScene::updateMedalClock(uint32_t elapsed) {
    m_levelTimeMs += elapsed;
    m_timeLeftMs -= static_cast<float>(elapsed);
    // The flag makes the cue sound once, on the first tick that finds 4000 ms or less.
    if (m_timeLeftMs <= 4000.0f && !m_timeoutCuePlayed) {
        m_timeoutCuePlayed = true;
        playSoundCue(getSoundCueNames().Timeout);
    }
    // Once the time is used up the phases, the bar and the clock's hands stay as they are, while
    // the level time above keeps growing.
    if (m_timeLeftMs <= 0.0f || m_graph == nullptr) {
        return;
    }
    // At most one phase changes per call. With gold at 60000 and silver at 90000, a tick that
    // jumps to 95000 enters phase 2, and the next one enters phase 3.
    const uint32_t gold = static_cast<uint32_t>(m_graph->getGoldTiming());
    const uint32_t silver = static_cast<uint32_t>(m_graph->getSilverTiming());
    const uint32_t bronze = static_cast<uint32_t>(m_graph->getBronzeTiming());
    // By the medal rather than by the bar, so that an interface without its bars still counts the
    // phases. Unsigned differences: timings out of order give a very long phase.
    if (m_levelTimeMs >= gold && m_medalPhase == 1) {
        changeMedalPhase(static_cast<float>(silver - gold), 2, "timing_gold", "timing_m1", "timing_silver",
                         "gold", "silver");
    } else if (m_levelTimeMs >= silver && m_medalPhase == 2) {
        changeMedalPhase(static_cast<float>(bronze - silver), 3, "timing_silver", "timing_m2",
                         "timing_bronze", "silver", "bronze");
    }
    // The tick that starts a phase is taken off it as well: a phase of 30000 ms begun in a 16 ms
    // tick has 29984 left.
    m_phaseLeftMs -= static_cast<float>(elapsed);
    // The width is the share of the phase that is left: 15000 of 30000 ms gives 140.5 of the 281
    // pixels.
    if (m_phaseBar != nullptr) {
        // A phase of no length shows no bar rather than dividing by zero.
        const float width = m_phaseLengthMs != 0.0f ? kBarWidth * m_phaseLeftMs / m_phaseLengthMs : 0.0f;
        m_phaseBar->setBounds(core::CVector3d(width, kBarHeight, 0));
        m_phaseBar->callUpdateAbsoluteTransform();
    }
    scene::CBaseNode* clock = findInterfacePart(this, "clock");
    // The integer division makes the hands move in whole seconds: 90500 ms counts as 90. The angle
    // reaches 360 after 60 seconds for "arrow_minute" and after 3600 seconds for "arrow_hour".
    const float seconds = static_cast<float>(m_levelTimeMs / 1000);
    if (scene::CBaseNode* minutes = findDirectChild(clock, "arrow_minute")) {
        minutes->setRotation(core::CVector3d(0, 0, seconds * 6.0f));
    }
    if (scene::CBaseNode* hours = findDirectChild(clock, "arrow_hour")) {
        hours->setRotation(core::CVector3d(0, 0, seconds * 0.1f));
    }
}

// Closes one phase and opens the next: the old bar is hidden, its marker slides, and the clock's
// marks are swapped in pairs, "gold" and "p_gold" giving way to "silver" and "p_silver". The new
// length also becomes the time left, so the bar starts full.
void GGamePlayScene::changeMedalPhase(float length, int32_t medal, const char* bar, const char* marker,
                                      const char* nextBar, const char* clockMark, const char* nextClockMark) {
    m_phaseLengthMs = length;
    m_phaseLeftMs = length;
    m_medalPhase = medal;
    setVisibleIfAny(findInterfacePart(this, bar), false);
    slideMarkerDown(findInterfacePart(this, marker));
    // Null when the interface lacks the bar or it is no sprite; updateMedalClock checks for that
    // and still counts the phase.
    m_phaseBar = castTo<scene::CSpriteNode>(findInterfacePart(this, nextBar));
    scene::CBaseNode* clock = findInterfacePart(this, "clock");
    const core::CString mark(clockMark);
    const core::CString nextMark(nextClockMark);
    setVisibleIfAny(findDirectChild(clock, mark.c_str()), false);
    setVisibleIfAny(findDirectChild(clock, ("p_" + mark).c_str()), false);
    setVisibleIfAny(findDirectChild(clock, nextMark.c_str()), true);
    setVisibleIfAny(findDirectChild(clock, ("p_" + nextMark).c_str()), true);
    playState(clock, "work");
}

} // namespace game
