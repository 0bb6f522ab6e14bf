#pragma once

#include "engine/core/Array.h"
#include "engine/core/EventHandler.h"
#include "engine/core/MathTypes.h"
#include "engine/video/Material.h"
#include "game/shell/GameSecrets.h"
#include "game/story/AwardStats.h"

#include <cstdint>

namespace tov {
class CDevice;
class CProfileManager;
class CEventRender;
class CEventSystemFlowCloseRequest;
class CEventTimeTick;
class CEventVideoDriverCreated;
class CEventWindowActivate;
class CEventWindowResized;
class CProfile;
namespace audio {
class CSoundManager;
} // namespace audio
namespace content {
class CContentManager;
class IContentObject;
} // namespace content
namespace core {
class CTaskManager;
} // namespace core
namespace io {
class IVirtualFileSystem;
} // namespace io
namespace scene {
class CSceneManager;
} // namespace scene
} // namespace tov

namespace game {

class GLogosConfig;

// How the 1366 x 768 design fits a screen: the scale both scene managers get and their x offset
// in pixels.
struct SLetterbox {
    tov::core::CVector3d scale;
    float offset = 0.0f;
    // The screen is narrower than whole multiples of 1024 allow: x scales by width / 1024.
    bool narrow = false;
};

// The letterbox of a screen of that size: y scales by height / 768 and x alike, centred; see
// SLetterbox::narrow.
SLetterbox computeLetterbox(const tov::core::CSize& screen);

// Gives the game's four sound groups their settings: group 1 (music) steals its oldest
// instance, fades it out over 1000 ms, fades in over 1000 ms and holds 1; groups 0, 2 and 3
// (sounds) steal with fade-outs of 500, 500 and 1000 ms, no fade-in, and hold 16 each.
void configureSoundGroups(tov::audio::CSoundManager* manager);

// Sets what every new player starts with ("SoundVolume" and "MusicVolume" 50.0 as floats,
// "Cartoon" false, "Level" + n 0 for n = 2 to 45, then "Level1" 4, "current_level" 1,
// "WindowsCursor" false, "TutorialActive" true, in this order) and the common profile's default
// "FullScreen" true.
void setProfileDefaults(tov::CProfileManager* profiles);

// The cartoon file of a level (0-based index): "images/cartoon/Cartoon1.xml" to "Cartoon5.xml"
// for the levels 0, 16, 29, 42 and 44, "images/cartoon/Cartoon.xml" for any other. Static storage.
const char16_t* getCartoonFile(int32_t levelIndex);

// The application object: brings the engine up in the game's order, keeps the managers every
// scene uses, answers the device's events (frames, focus, window size), fits the design into the
// window and keeps loaded content alive for the loading steps. Reference counted (count 1 for the
// creator's caller). One per process, on the main thread; scenes reach it through getInstance.
class GGameController : public tov::IEventHandler {
    // 11, 18, 20, 19, 22, 24 and 15 to the handlers below.
    TOV_DECLARE_EVENT_HANDLER_MAP()

public:
    // The size every scene file is authored for, in pixels.
    static constexpr float DESIGN_WIDTH = 1366.0f;
    static constexpr float DESIGN_HEIGHT = 768.0f;
    // The event categories the controller takes: device, frame, keyboard and mouse.
    static constexpr uint32_t EVENT_CATEGORIES = 15;

    // The fields' starting values and two empty logos configurations; nothing is brought up yet.
    GGameController();

    // The start-up: takes over the process-wide device (tov::getDevice; the controller's is
    // then its only reference), brings up its drivers, settings, folders, profiles, managers,
    // archives and sound groups, reads the logo and cartoon files, makes "scenes/LogosScene.tscn"
    // the current scene and lays the window out. The secrets come from "game.cfg" of the working
    // folder. False when there is no device, no video driver, or the logos scene does not load.
    bool init();
    // One pass of the device's message pump and frame loop; false once the program should end.
    bool run();

    // The process-wide controller, not owned; null when none. Scenes read it.
    static GGameController* getInstance();
    // Makes controller the process-wide one (no reference held; null clears it).
    static void setInstance(GGameController* controller);
    // Registers "GLogosScene" with the engine services' node factory.
    static void registerLogosScene();

    // Lays the letterbox out (computeLetterbox of the driver's screen size) on both scene
    // managers, logging "--if--" for a narrow screen. Nothing without a scene manager or driver.
    void layoutLetterbox();
    // Fullscreen at the desktop size, or a 1024 x 768 window, as the common profile's
    // "FullScreen" says; a desktop 800 pixels high or less is always fullscreen and stores
    // "FullScreen" true. Then a new video driver and the letterbox.
    void applyWindowMode();
    // The system cursor when the active player's "WindowsCursor" is set, else the image
    // "levels/common/cursor.png" with the hot spot (2, 2); a missing image changes nothing.
    void applyCursor();
    // The active player's "SoundVolume" / 100 on groups 0, 2 and 3, "MusicVolume" / 100 on group
    // 1; nothing without an active player.
    void applyVolumes();

    // Keeps object alive (a reference of the list's own) until releaseContent; null is ignored.
    void retainContent(tov::content::IContentObject* object);
    // The same for a font, kept until the controller goes.
    void retainFont(tov::content::IContentObject* font);
    // Releases and forgets the content retainContent kept.
    void releaseContent();
    // Drops the content only the content manager's cache holds.
    void releaseUnusedContent();

    // Deletes the save files of the player's "SavedFileName" in the user data folder: "_" + name,
    // then name. A name that is empty or blank, ".", "..", or holds "/", "\", ":" or NUL deletes
    // nothing. The number of files deleted; 0 for a null profile or without a device.
    uint32_t deletePlayerFiles(const tov::CProfile* profile);
    // Appends the slides of the current level's cartoon file (getCartoonFile) to the cartoon
    // configuration; a missing file leaves it as it is.
    void loadCartoonConfig();
    // Once a profile save has failed (each failure logged by the profile manager), the player is
    // told once per run: "scenes/SaveErrorScene.tscn" opens over the current scene as soon as
    // that is a game scene that waits for the player (arrived and running, not the logos, intro,
    // loading or play scene), tried once. Whether it opened now.
    bool showSaveErrorWhenDue();

    // Handlers of the device's events; each answers whether it consumed the event.
    // 11: texture flag 4 of the new driver off, the caption from "TitleCaption", the letterbox.
    virtual bool OnEventDisplayChange(tov::CEventVideoDriverCreated* event);
    // 18 (posted by nothing): the letterbox; consumed.
    virtual bool OnEventRelayout18(tov::CEvent* event);
    // 20: draws the frame while the window is active.
    virtual bool OnEventRender(tov::CEventRender* event);
    // 19: the tick's milliseconds become the last time step and add to the total time; the save
    // error is shown when it is due (showSaveErrorWhenDue).
    virtual bool OnEventTimeTick(tov::CEventTimeTick* event);
    // 22: logs "Window focus" + "true"/"false", resumes or pauses the sound groups 1, 0, 2 and 3
    // and switches drawing on or off.
    virtual bool OnEventWindowFocus(tov::CEventWindowActivate* event);
    // 24: logs "CEventSystemFlowCloseRequest event received"; the window closes.
    virtual bool OnEventCloseRequest(tov::CEventSystemFlowCloseRequest* event);
    // 15: the letterbox; consumed.
    virtual bool OnEventRelayout15(tov::CEventWindowResized* event);

    // Borrowed; null before init made them.
    tov::CDevice* getDevice() const { return m_device; }
    tov::content::CContentManager* getContentManager() const { return m_contentManager; }
    tov::scene::CSceneManager* getSceneManager() const { return m_sceneManager; }
    // The second scene manager: positioned, scaled and cleared, never drawn.
    tov::scene::CSceneManager* getOverlaySceneManager() const { return m_overlaySceneManager; }
    tov::core::CTaskManager* getTaskManager() const { return m_taskManager1; }
    tov::core::CTaskManager* getOverlayTaskManager() const { return m_taskManager2; }
    // The start-up logos and the current cartoon; never null.
    GLogosConfig* getLogosConfig() const { return m_logosConfig; }
    GLogosConfig* getCartoonConfig() const { return m_cartoonConfig; }
    // The level being played or chosen, 0-based.
    int32_t getLevelIndex() const { return m_levelIndex; }
    void setLevelIndex(int32_t index) { m_levelIndex = index; }
    // False while the window is inactive; frames are drawn only while true.
    bool isWindowActive() const { return m_windowActive; }
    // The active player's award totals, read at start-up.
    AwardStats& getAwardStats() { return m_awardStats; }
    // The play scene's debug keys; the program never sets it: false.
    bool isDebugKeys() const { return m_debugKeys; }
    void setDebugKeys(bool on) { m_debugKeys = on; }
    // The milliseconds of the last time tick, and of all of them.
    int32_t getLastTimeStep() const { return m_lastTimeStep; }
    int32_t getTotalTime() const { return m_totalTime; }
    // The material the letterbox bars are drawn with.
    const tov::video::CMaterial& getBarMaterial() const { return m_barMaterial; }
    // The content and fonts kept alive, borrowed.
    const tov::core::CArray<tov::content::IContentObject*>& getRetainedContent() const {
        return m_retainedContent;
    }
    const tov::core::CArray<tov::content::IContentObject*>& getRetainedFonts() const {
        return m_retainedFonts;
    }

protected:
    // Releases the retained content and fonts, then the task managers, the scene managers, the
    // content manager and the two logos configurations (each taken off the device's receivers
    // first), then the device. Clears the process-wide controller when it is this one.
    ~GGameController() override;

private:
    // Steps of init, in its order.
    void initDrivers();
    void storeSettings();
    void initProfiles();
    void createManagers();
    void mountData();
    void configureSound();
    void readLogosFiles();
    bool showLogosScene();

    // The device's file system; null without a device.
    tov::io::IVirtualFileSystem* getFileSystem() const;
    // The device's sound manager; null without a device.
    tov::audio::CSoundManager* getSoundManager() const;
    // Unregisters handler from the device and releases it.
    template <class T> void releaseReceiver(T*& handler);

    int32_t m_levelIndex = 0;
    AwardStats m_awardStats;
    bool m_debugKeys = false;
    tov::video::CMaterial m_barMaterial;
    tov::core::CVector2d m_designSize;
    tov::core::CRect<int32_t> m_leftBar;
    tov::core::CRect<int32_t> m_rightBar;
    // One reference each.
    tov::core::CTaskManager* m_taskManager1 = nullptr;
    tov::core::CTaskManager* m_taskManager2 = nullptr;
    tov::scene::CSceneManager* m_sceneManager = nullptr;
    tov::scene::CSceneManager* m_overlaySceneManager = nullptr;
    tov::content::CContentManager* m_contentManager = nullptr;
    GLogosConfig* m_logosConfig = nullptr;
    GLogosConfig* m_cartoonConfig = nullptr;
    // One reference each.
    tov::core::CArray<tov::content::IContentObject*> m_retainedContent;
    tov::core::CArray<tov::content::IContentObject*> m_retainedFonts;
    int32_t m_lastTimeStep = 0;
    int32_t m_totalTime = 0;
    bool m_windowActive = true;
    // The window the video parameters name; 0 lets the device make its own.
    uint32_t m_externalWindow = 0;
    SGameSecrets m_secrets;
    bool m_saveErrorShown = false;
    // An ERR line already said why the archive holds nothing.
    bool m_archiveReported = false;
    // The controller's one reference.
    tov::CDevice* m_device = nullptr;
};

} // namespace game
