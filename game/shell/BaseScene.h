#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Name.h"
#include "engine/core/Strings.h"
#include "engine/core/Task.h"
#include "engine/scene/SceneNode.h"
#include "game/shell/GameClass.h"

#include <cstdint>

namespace tov {
class CEventApplicationClose;
class CEventMouseRightButtonUp;
class CEventSceneNotifyClick;
class CEventSceneNotifyFocusKill;
class CEventSceneNotifyFocusSet;
class CEventSceneNotifyHoverKill;
class CEventSceneNotifyHoverSet;
class CEventSceneNotifyListItemHover;
class CEventSceneNotifyListItemPress;
class CEventSceneNotifyMessageBoxResult;
class CEventSceneNotifyNavigate;
class CEventSceneNotifyNavigatePreview;
class CEventSceneNotifyPress;
class CEventSceneNotifyValueChanged;
class CEventVideoDriverCreated;
class CEventWindowActivate;
namespace scene {
class CControlNode;
} // namespace scene
} // namespace tov

namespace game {

// The aspect-ratio state of a screen of that size: "Ratio_4/3" below 4:3, "Ratio_16/9" above
// 16:9, otherwise the nearest of "Ratio_4/3", "Ratio_3/2", "Ratio_16/10" and "Ratio_16/9" (the
// first of two equally near). The empty name for a size without height.
tov::core::CName getAspectRatioState(const tov::core::CSize& size);

// The base of every game scene ("GBaseSceneNode", type id 1100, not registered): a scene node
// that is also a task, ticking every 30 ms of its task manager's time while it is the current
// scene. It routes the scene's events through one map to virtual handlers whose defaults log or
// do nothing, plays "ButtonClick" and "Hit" for buttons, takes every pointer move and left-button
// event its controls did not (unless it is shown inside another scene), picks its aspect-ratio state on each
// new video driver, goes back on Escape and Enter when key navigation is on, and opens the intro scene.
class GBaseScene : public tov::scene::CSceneNode, public tov::core::ITask {
    TOV_GAME_CLASS(GBaseScene, tov::scene::CSceneNode, 1100)
    // The scene node's routing, then 25, 22, 48, 47, 46, 51, 50, 65, 67, 57, 59, 61, 63, 68, 70, 72,
    // 31, 33 and 11 to the handlers below.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // As the scene node's constructor; elapsed time 0, key navigation off, a task period of 30 ms.
    GBaseScene(const tov::content::CCreationParams& params, tov::scene::CBaseNode* parent,
               tov::scene::CSceneManager* sceneManager);

    // The task: while the scene has the focus, adds elapsed (ms) to the scene's elapsed time.
    // Stays scheduled (true). Derived scenes call it first.
    bool run(uint32_t elapsed) override;

    // Loads "scenes/IntroScene.tscn" through the controller's content manager; when its root is
    // an intro scene, clears the overlay scene manager's templates, gives the intro scene mode
    // (a LoadingMode) and target, and makes it this scene's manager's current scene ("NavTo").
    // False, with an ERR line naming the file, when it does not load or is no intro scene; the
    // current scene stays.
    bool navigateToIntroScene(int32_t mode, const tov::core::CString& target);
    // For each node of nodes in order: the focus when its subtree has a node at point, else none;
    // null entries are passed over.
    virtual void focusOnly(const tov::core::CArray<tov::scene::CControlNode*>& nodes,
                           const tov::core::CVector3d& point);

    // Taken here, so they reach no node behind the scene: true.
    bool OnEventScenePressedSet(tov::CEventScenePressedSet* event) override;
    bool OnEventScenePress(tov::CEventScenePress* event) override;
    // The same, except in a scene shown inside another scene (the play scene's interface): there
    // the pointer goes on to the nodes and the scene around it (false).
    bool OnEventMouseMove(tov::CEventMouseMove* event) override;
    bool OnEventMouseLeftDown(tov::CEventMouseLeftButtonDown* event) override;
    bool OnEventMouseLeftUp(tov::CEventMouseLeftButtonUp* event) override;
    // The control's handling first; then, with key navigation on, Escape (27) and Enter (13) go
    // back one scene ("NavBackFrom", "NavBackTo") and are consumed. Otherwise false.
    bool OnEventKeyUp(tov::CEventKeyUp* event) override;

    // The scene's handlers; each answers whether it consumed the event. Log lines are INF.
    // Logs "Application Close, scene cleanup: " + the type name; false.
    virtual bool OnEventApplicationClose(tov::CEventApplicationClose* event);
    // Nothing; false.
    virtual bool OnEventWindowFocus(tov::CEventWindowActivate* event);
    // Logs "Message box result: " + the result; false.
    virtual bool OnEventMessageBoxResult(tov::CEventSceneNotifyMessageBoxResult* event);
    // Leaving this scene: its task leaves its task manager. False.
    virtual bool OnEventSceneNotifyNavigatePreview(tov::CEventSceneNotifyNavigatePreview* event);
    // Arriving at this scene: elapsed time 0, and the task joins the scene's task manager. False.
    virtual bool OnEventSceneNotifyNavigateFinish(tov::CEventSceneNotifyNavigate* event);
    // The tab events 51 and 50: nothing; false.
    virtual bool OnEventSceneNotifyTab51(tov::CEvent* event);
    virtual bool OnEventSceneNotifyTab50(tov::CEvent* event);
    // A button was clicked: "ButtonClick". False.
    virtual bool OnEventSceneNotifyClick(tov::CEventSceneNotifyClick* event);
    // Nothing here; scenes compare the pressed control's name with their buttons'. False.
    virtual bool OnEventSceneNotifyPress(tov::CEventSceneNotifyPress* event);
    // A button became hovered: "Hit". False.
    virtual bool OnEventSceneNotifyHoverSet(tov::CEventSceneNotifyHoverSet* event);
    // Nothing; false.
    virtual bool OnEventSceneNotifyHoverKill(tov::CEventSceneNotifyHoverKill* event);
    // Log "Node was focused: " and "Node was unfocused: " + the node's name; false.
    virtual bool OnEventSceneNotifyFocusSet(tov::CEventSceneNotifyFocusSet* event);
    virtual bool OnEventSceneNotifyFocusKill(tov::CEventSceneNotifyFocusKill* event);
    // Logs "Value was changed: " + the control's name; false.
    virtual bool OnEventSceneNotifyValueChanged(tov::CEventSceneNotifyValueChanged* event);
    // Logs "List item was pressed: " + the list's name and plays "ButtonClick"; false.
    virtual bool OnEventSceneNotifyListItemPress(tov::CEventSceneNotifyListItemPress* event);
    // Logs "List item was hovered: " + the list's name; false.
    virtual bool OnEventSceneNotifyListItemHover(tov::CEventSceneNotifyListItemHover* event);
    // Event 33 and the right button's release: log "IN BASE SCENE"; true, or false inside
    // another scene.
    virtual bool OnEventMouseLeftDoubleClick(tov::CEvent* event);
    virtual bool OnEventMouseRightUp(tov::CEventMouseRightButtonUp* event);
    // A new video driver: the scene takes the aspect-ratio state of the display size when
    // fullscreen, else of the driver's screen size. False.
    virtual bool OnEventDisplayChange(tov::CEventVideoDriverCreated* event);

    // Milliseconds the scene has ticked with the focus since it last became current.
    int32_t getElapsedTime() const { return m_elapsedTime; }
    // Whether Escape and Enter go back.
    bool isKeyNavigation() const { return m_keyNavigation; }
    void setKeyNavigation(bool on) { m_keyNavigation = on; }

    // The device cursor's position in window pixels as (x, y, 0); (0, 0, 0) without a device or
    // cursor.
    static tov::core::CVector3d getCursorPoint();

protected:
    // The task leaves its task manager first.
    ~GBaseScene() override;

    // Whether a scene node holds this scene (it is shown inside that scene, not by a manager).
    bool isInsideScene() const;
    // Plays the cue through the device's sound manager, with the group's fade-in.
    static void playCue(const tov::core::CName& cue);
    // navigateToFile with the state names as texts (null: the default); keepVisible keeps this
    // scene drawn under the new one. The new scene, borrowed; null when it did not open.
    tov::scene::CSceneNode* openSceneFile(const char16_t* path, bool keepVisible, const char* fromState,
                                          const char* toState);

    int32_t m_elapsedTime = 0;
    bool m_keyNavigation = false;
};

} // namespace game
