/*
 * Gives the game's scenes their shared timing, event defaults, navigation and aspect-ratio states.
 * The event map leads notifications to virtual handlers, which derived scenes override and usually
 * call first. Two navigation events frame the scene's clock: the finish event on arrival resets
 * the time and attaches the task, and the preview event on leaving detaches it, so an override of
 * either has to keep calling the base version. The pointer handlers share isInsideScene, which
 * decides whether an event ends here or goes on to a surrounding scene.
 */
#include "game/shell/BaseScene.h"

#include "engine/core/Logger.h"
#include "engine/gui/ButtonNode.h"
#include "engine/io/ContentManager.h"
#include "engine/platform/CursorControl.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/DisplayModeList.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/Driver.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "game/shell/SoundCueNames.h"

#include <cmath>

namespace game {

using namespace tov;

namespace {

// The controls whose clicks and hovers sound.
constexpr int32_t kButtonTypeId = scene::CButtonNode::getStaticTypeId();
// Virtual keys that go back with key navigation.
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyEnter = 13;

void logInfo(const core::CStringW& message) {
    core::getLogger()->log(message, core::LOG_INFO);
}

// text + the node's name (nothing for a null node).
core::CString withName(const char* text, const scene::CBaseNode* node) {
    core::CString line(text);
    if (node) {
        line += node->getName().getString();
    }
    return line;
}

} // namespace

core::CName getAspectRatioState(const core::CSize& size) {
    struct SRatio {
        const char* state;
        float ratio;
    };
    // The entries must stay in rising order of ratio, since the first and last serve as the limits
    // below. kStates and the loop's bound of 4 follow this table by index, so a new row means
    // changing all three.
    static const SRatio kRatios[] = {
        {"Ratio_4/3", 4.0f / 3.0f}, {"Ratio_3/2", 1.5f}, {"Ratio_16/10", 1.6f}, {"Ratio_16/9", 16.0f / 9.0f}};
    // Interned once: the names live as long as the name table.
    static const core::CName kStates[] = {core::CName(kRatios[0].state), core::CName(kRatios[1].state),
                                          core::CName(kRatios[2].state), core::CName(kRatios[3].state)};
    // Keeps the division below from dividing by zero. OnEventDisplayChange takes the empty name as
    // a sign to leave the state alone.
    if (size.height <= 0) {
        return core::CName();
    }
    const float ratio = static_cast<float>(size.width) / static_cast<float>(size.height);
    // Anything narrower than the table's first row stops here: 1280 x 1024 gives 1.25, under
    // 1.333, and so "Ratio_4/3".
    if (ratio < kRatios[0].ratio) {
        return kStates[0];
    }
    if (ratio > kRatios[3].ratio) {
        return kStates[3];
    }
    // Inside the limits the smallest distance wins. For 1024 x 600 the ratio is about 1.707;
    // nearest moves from 0 to 1 (0.207 away), to 2 (0.107) and to 3 (0.071), which gives
    // "Ratio_16/9". The strict comparison is what keeps the earlier row on a tie.
    uint32_t nearest = 0;
    for (uint32_t i = 1; i < 4; ++i) {
        if (std::fabs(ratio - kRatios[i].ratio) < std::fabs(ratio - kRatios[nearest].ratio)) {
            nearest = i;
        }
    }
    return kStates[nearest];
}

TOV_GAME_CLASS_NAME(GBaseScene, u"GBaseSceneNode")

TOV_BEGIN_EVENT_HANDLER_MAP(GBaseScene, scene::CSceneNode)
TOV_EVENT_HANDLER(CEventApplicationClose, OnEventApplicationClose)
TOV_EVENT_HANDLER(CEventWindowActivate, OnEventWindowFocus)
TOV_EVENT_HANDLER(CEventSceneNotifyMessageBoxResult, OnEventMessageBoxResult)
TOV_EVENT_HANDLER(CEventSceneNotifyNavigatePreview, OnEventSceneNotifyNavigatePreview)
TOV_EVENT_HANDLER(CEventSceneNotifyNavigate, OnEventSceneNotifyNavigateFinish)
TOV_EVENT_HANDLER_ID(51, OnEventSceneNotifyTab51)
TOV_EVENT_HANDLER_ID(50, OnEventSceneNotifyTab50)
TOV_EVENT_HANDLER(CEventSceneNotifyClick, OnEventSceneNotifyClick)
TOV_EVENT_HANDLER(CEventSceneNotifyPress, OnEventSceneNotifyPress)
TOV_EVENT_HANDLER(CEventSceneNotifyHoverSet, OnEventSceneNotifyHoverSet)
TOV_EVENT_HANDLER(CEventSceneNotifyHoverKill, OnEventSceneNotifyHoverKill)
TOV_EVENT_HANDLER(CEventSceneNotifyFocusSet, OnEventSceneNotifyFocusSet)
TOV_EVENT_HANDLER(CEventSceneNotifyFocusKill, OnEventSceneNotifyFocusKill)
TOV_EVENT_HANDLER(CEventSceneNotifyValueChanged, OnEventSceneNotifyValueChanged)
TOV_EVENT_HANDLER(CEventSceneNotifyListItemPress, OnEventSceneNotifyListItemPress)
TOV_EVENT_HANDLER(CEventSceneNotifyListItemHover, OnEventSceneNotifyListItemHover)
TOV_EVENT_HANDLER(CEventMouseRightButtonUp, OnEventMouseRightUp)
TOV_EVENT_HANDLER_ID(33, OnEventMouseLeftDoubleClick)
TOV_EVENT_HANDLER(CEventVideoDriverCreated, OnEventDisplayChange)
TOV_END_EVENT_HANDLER_MAP()

GBaseScene::GBaseScene(const content::CCreationParams& params, scene::CBaseNode* parent,
                       scene::CSceneManager* sceneManager)
    : CSceneNode(params, parent, sceneManager) {
    // Only the period is set here. The task joins a task manager later, in
    // OnEventSceneNotifyNavigateFinish.
    setPeriod(30);
}

GBaseScene::~GBaseScene() {
    // Covers a scene destroyed without having been left through navigation, so that no task
    // manager goes on ticking a destroyed task. The call is qualified to pick the task's manager,
    // as the scene node has a getTaskManager of its own.
    ITask::setTaskManager(nullptr);
}

void GBaseScene::playCue(const core::CName& cue) {
    playSoundCue(cue);
}

scene::CSceneNode* GBaseScene::openSceneFile(const char16_t* path, bool keepVisible, const char* fromState,
                                             const char* toState) {
    return navigateToFile(core::CStringW(path), keepVisible,
                          fromState ? core::CName(fromState) : core::CName(),
                          toState ? core::CName(toState) : core::CName());
}

bool GBaseScene::run(uint32_t elapsed) {
    // Ticks without the focus add nothing, but the task stays scheduled and the count goes on from
    // the same value when the focus returns. Three ticks of 30 ms with the focus missing in the
    // second give 60.
    if (isFocused()) {
        m_elapsedTime += static_cast<int32_t>(elapsed);
    }
    return true;
}

bool GBaseScene::navigateToIntroScene(int32_t mode, const core::CString& target) {
    static const char16_t kIntroScene[] = u"scenes/IntroScene.tscn";
    // A missing controller or content manager gives a null root instead of an early return, which
    // leaves the failure to the one check below.
    GGameController* controller = GGameController::getInstance();
    content::CContentManager* content = controller ? controller->getContentManager() : nullptr;
    scene::CBaseNode* root =
        content ? content->createContent<scene::CBaseNode>(core::CStringW(kIntroScene), true) : nullptr;
    GIntroScene* intro = castTo<GIntroScene>(root);
    scene::CSceneManager* manager = getSceneManager();
    // This check comes before the overlay is touched, so a failed load leaves both the overlay and
    // the current scene as they were. The release takes root and not intro, because a loaded root
    // of another type leaves intro null and still has to be given back.
    if (!intro || !manager) {
        tov::releaseContent(root);
        core::getLogger()->log(core::CStringW(u"Could not open the intro scene ") + kIntroScene,
                               core::LOG_ERROR);
        return false;
    }
    // The controller needs no null check here: without one there would be no content manager, no
    // root and no intro scene, and the method would have returned above.
    if (scene::CSceneManager* overlay = controller->getOverlaySceneManager()) {
        overlay->setTemplateCollection(nullptr);
    }
    // Mode and target are set before the switch, so the intro scene already has them when
    // navigation to it starts.
    intro->setLoadingMode(mode, target);
    manager->switchToScene(intro, scene::getNavToName());
    // Gives up this method's own reference, and only after the manager has been handed the scene.
    // The pointer must not be used past this line.
    intro->release();
    return true;
}

void GBaseScene::focusOnly(const core::CArray<scene::CControlNode*>& nodes, const core::CVector3d& point) {
    for (scene::CControlNode* node : nodes) {
        if (node != nullptr) {
            // Each non-null node gets a call, with true or false, so a node the point has left
            // loses the focus in the same pass. Nodes that overlap at the point are all asked to
            // take it, in list order.
            node->setFocus(node->findNodeAtPoint(point) != nullptr);
        }
    }
}

bool GBaseScene::OnEventScenePressedSet(CEventScenePressedSet*) {
    return true;
}

bool GBaseScene::OnEventScenePress(CEventScenePress*) {
    return true;
}

bool GBaseScene::isInsideScene() const {
    // The walk starts at the parent because this scene is a scene node itself and would match at
    // once. It climbs the whole chain, so plain nodes between the two scenes do not hide the outer
    // one.
    for (const scene::CBaseNode* above = getParent(); above != nullptr; above = above->getParent()) {
        if (above->isKindOf(scene::CSceneNode::getStaticTypeId())) {
            return true;
        }
    }
    return false;
}

bool GBaseScene::OnEventMouseMove(CEventMouseMove*) {
    return !isInsideScene();
}

bool GBaseScene::OnEventMouseLeftDown(CEventMouseLeftButtonDown*) {
    return !isInsideScene();
}

bool GBaseScene::OnEventMouseLeftUp(CEventMouseLeftButtonUp*) {
    return !isInsideScene();
}

bool GBaseScene::OnEventKeyUp(CEventKeyUp* event) {
    if (CSceneNode::OnEventKeyUp(event)) {
        return true;
    }
    const uint32_t key = event->getKeyCode();
    // With key navigation off both keys stay unconsumed. GAuthorsScene builds on this: it calls
    // this handler first and then goes back by itself with its own state name.
    if (!m_keyNavigation || (key != kKeyEscape && key != kKeyEnter)) {
        return false;
    }
    navigateBack(0, scene::getNavBackFromName(), scene::getNavBackToName());
    return true;
}

bool GBaseScene::OnEventApplicationClose(CEventApplicationClose*) {
    logInfo(core::CStringW(u"Application Close, scene cleanup: ") + getTypeName());
    return false;
}

bool GBaseScene::OnEventWindowFocus(CEventWindowActivate*) {
    return false;
}

bool GBaseScene::OnEventMessageBoxResult(CEventSceneNotifyMessageBoxResult* event) {
    core::CString line("Message box result: ");
    line += core::CString(event->getResult());
    core::getLogger()->log(line, core::LOG_INFO);
    return false;
}

bool GBaseScene::OnEventSceneNotifyNavigatePreview(CEventSceneNotifyNavigatePreview* event) {
    // The event names two scenes, and only the one being left may lose its task. Detaching at the
    // preview stops the ticks as soon as the leaving is announced.
    if (event->getFromScene() == this) {
        ITask::setTaskManager(nullptr);
    }
    return false;
}

bool GBaseScene::OnEventSceneNotifyNavigateFinish(CEventSceneNotifyNavigate* event) {
    // The time is cleared before the task joins, so the first tick counts from 0. A scene that is
    // returned to passes here again and starts over.
    if (event->getToScene() == this) {
        m_elapsedTime = 0;
        ITask::setTaskManager(CSceneNode::getTaskManager());
    }
    return false;
}

bool GBaseScene::OnEventSceneNotifyTab51(CEvent*) {
    return false;
}

bool GBaseScene::OnEventSceneNotifyTab50(CEvent*) {
    return false;
}

bool GBaseScene::OnEventSceneNotifyClick(CEventSceneNotifyClick* event) {
    // The sound is only a side effect: the event stays unconsumed, so a derived scene can still
    // act on the same click.
    if (event->getControl() && event->getControl()->isKindOf(kButtonTypeId)) {
        playCue(getSoundCueNames().ButtonClick);
    }
    return false;
}

bool GBaseScene::OnEventSceneNotifyPress(CEventSceneNotifyPress*) {
    return false;
}

bool GBaseScene::OnEventSceneNotifyHoverSet(CEventSceneNotifyHoverSet* event) {
    if (event->getNewNode() && event->getNewNode()->isKindOf(kButtonTypeId)) {
        playCue(getSoundCueNames().Hit);
    }
    return false;
}

bool GBaseScene::OnEventSceneNotifyHoverKill(CEventSceneNotifyHoverKill*) {
    return false;
}

bool GBaseScene::OnEventSceneNotifyFocusSet(CEventSceneNotifyFocusSet* event) {
    core::getLogger()->log(withName("Node was focused: ", event->getNewNode()), core::LOG_INFO);
    return false;
}

bool GBaseScene::OnEventSceneNotifyFocusKill(CEventSceneNotifyFocusKill* event) {
    core::getLogger()->log(withName("Node was unfocused: ", event->getOldNode()), core::LOG_INFO);
    return false;
}

bool GBaseScene::OnEventSceneNotifyValueChanged(CEventSceneNotifyValueChanged* event) {
    core::getLogger()->log(withName("Value was changed: ", event->getControl()), core::LOG_INFO);
    return false;
}

bool GBaseScene::OnEventSceneNotifyListItemPress(CEventSceneNotifyListItemPress* event) {
    core::getLogger()->log(withName("List item was pressed: ", event->getList()), core::LOG_INFO);
    // List items get their click sound here, because OnEventSceneNotifyClick plays it for button
    // controls alone.
    playCue(getSoundCueNames().ButtonClick);
    return false;
}

bool GBaseScene::OnEventSceneNotifyListItemHover(CEventSceneNotifyListItemHover* event) {
    core::getLogger()->log(withName("List item was hovered: ", event->getList()), core::LOG_INFO);
    return false;
}

bool GBaseScene::OnEventMouseLeftDoubleClick(CEvent*) {
    core::getLogger()->log("IN BASE SCENE", core::LOG_INFO);
    return !isInsideScene();
}

bool GBaseScene::OnEventMouseRightUp(CEventMouseRightButtonUp*) {
    core::getLogger()->log("IN BASE SCENE", core::LOG_INFO);
    return !isInsideScene();
}

bool GBaseScene::OnEventDisplayChange(CEventVideoDriverCreated* event) {
    CDevice* device = findDevice();
    if (!device) {
        return false;
    }
    // The driver carried by the event is preferred; the device's own one stands in when the event
    // has none.
    video::IDriver* driver = event->getDriver() ? event->getDriver() : device->getDriver();
    core::CSize size;
    if (device->getDeviceParams().video.fullscreen) {
        size = device->getDisplayModeList()->getDisplaySize();
    } else if (driver) {
        size = driver->getScreenSize();
    }
    const core::CName state = getAspectRatioState(size);
    // An empty name comes from a size without height, and the scene then keeps its present state.
    // A display of 1920 x 1080 gives "Ratio_16/9".
    if (!state.empty()) {
        setState(state, nullptr);
    }
    return false;
}

// A caller cannot tell a missing cursor from one in the corner, as both give the origin.
core::CVector3d GBaseScene::getCursorPoint() {
    CDevice* device = findDevice();
    const os::CCursorControl* cursor = device != nullptr ? device->getCursor() : nullptr;
    if (cursor == nullptr) {
        return core::CVector3d();
    }
    const core::CPoint2d position = cursor->getPosition();
    return core::CVector3d(static_cast<float>(position.x), static_cast<float>(position.y), 0.0f);
}

} // namespace game
