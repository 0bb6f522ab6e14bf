// The play scene's input: the press dispatch, the hover feedback, the pointer with the weather
// casting, and the keys.
#include "game/play/GamePlayScene.h"

#include "engine/core/Logger.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/Animator.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelTutorial.h"
#include "game/objects/LevelParts.h"
#include "game/objects/WeatherNode.h"
#include "game/shell/GameController.h"
#include "game/shell/SceneParts.h"
#include "game/shell/SoundCueNames.h"
#include "game/units/WarriorNode.h"

namespace game {

using namespace tov;

namespace {

// Turns presses, hovers, pointer moves and keys into actions of the play scene, mostly by
// comparing the name of the event's node with those of warriors, enemies, level objects, clouds
// and buttons. A weather cloud passes through three handlers: taking focus picks it up, moving the
// mouse previews where it would be accepted, and releasing the left button drops it. The handlers
// share the focused site, the hovered object and enemy, the carried cloud and the flags for the
// start panel and the running level. Until a left release sets the running flag, left-button
// events reach only the interface and not the field.
void logInfo(const core::CString& message) {
    core::getLogger()->log(message, core::LOG_INFO);
}

// A null node yields a default name, so the handlers can log and compare without testing the node
// first.
core::CName nameOf(const scene::CBaseNode* node) {
    return node != nullptr ? node->getName() : core::CName();
}

bool isNamed(const core::CName& name, const char* text) {
    return name == core::CName(text);
}

// Whether the node's current state is the one named state.
bool isInState(const scene::CBaseNode* node, const char* state) {
    // A null node, or one without a current state animator, counts as not being in the state.
    const scene::CAnimator* animator = node != nullptr ? node->getCurrentStateAnimator() : nullptr;
    return animator != nullptr && animator->getStateId() == core::CName(state);
}

// A cloud's zone marker: the direct child "zone" of its template root; null without it.
scene::CBaseNode* findZone(const GWeatherNode* cloud) {
    return findDirectChild(cloud->getTemplateRoot(), "zone");
}

// The build buttons a press builds with, and the kind each closes on the build panel (null:
// none here; the farm's closing is counted).
struct SPressBuildButton {
    const char* button;
    const char* closedKind;
};

// The button name does double duty: the press handler also sets it as the stage of the focused
// site, so a renamed button needs a stage of the same name.
const SPressBuildButton kPressBuildButtons[] = {
    {"mill_build", "mill"},       {"farm_build", nullptr},
    {"mine_build", "mine"},       {"lumbercamp_build", "lumbercamp"},
    {"sun_build", nullptr},       {"wind_build", nullptr},
    {"lightning_build", nullptr},
};

// The build buttons the hover knows: the kind, the hint's depth and the build panel bubble's kind.
struct SHoverBuildButton {
    const char* kind;
    float depth;
    int32_t bubbleKind;
};

// The kind builds two node names, such as "mine_build" for the button and "close_mine" for its
// closed mark. The last number is passed to fillBuildPanelBubble and does not follow the row
// order, so a reordered row must keep its own number.
const SHoverBuildButton kHoverBuildButtons[] = {
    {"farm", 500, 0}, {"mine", 501, 3}, {"mill", 502, 1}, {"lumbercamp", 503, 2},
    {"sun", 504, 5},  {"wind", 505, 7}, {"snow", 506, 8}, {"lightning", 506, 6},
};

// Compares against the kind plus "_build", so "farm_build" finds the "farm" row. Both hover
// handlers use it, which keeps the buttons that show the hint and those that hide it the same.
const SHoverBuildButton* findHoverBuildButton(const core::CName& name) {
    for (const SHoverBuildButton& entry : kHoverBuildButtons) {
        if (name == core::CName(core::CString(entry.kind) + "_build")) {
            return &entry;
        }
    }
    return nullptr;
}

// The skill buttons whose leaving hides the focus bubble.
const char* const kFocusBubbleButtons[] = {"add_warrior",  "speedButton",  "freezeButton", "growButton",
                                           "attackButton", "free_workers", "rainButton",   "sunButton",
                                           "windButton",   "stormButton"};

// The field objects whose leaving hides their "hit" part.
const char* const kHitParts[] = {"cave23", "cave24", "crot", "immune_ogre", "big_tree", "rock"};

// The array length is deduced from the argument, so a name can be added to a list without keeping
// a count in step.
template <size_t N> bool isOneOf(const core::CName& name, const char* const (&names)[N]) {
    for (const char* candidate : names) {
        if (isNamed(name, candidate)) {
            return true;
        }
    }
    return false;
}

// A warrior costs this much food.
constexpr int32_t kWarriorFood = 5;
// The level whose start panel stays until its own panel allows the start.
constexpr int32_t kFinalPanelLevel = 46;
// The debug Enter key stops at this level index.
constexpr int32_t kLastDebugLevelIndex = 49;

} // namespace

// Does not start the level: it swaps the panel for the prompt and lets the field take hits. The
// running flag is set by a left release that finds no start panel pending.
void GGamePlayScene::dismissStartPanel() {
    setVisibleIfAny(findInterfacePart(this, "start_panel"), false);
    setVisibleIfAny(findInterfacePart(this, "press_to_continue"), true);
    setFieldCanBeHit(true);
}

void GGamePlayScene::openGameMenu() {
    openSceneFile(u"scenes/GameMenuScene.tscn", true, "NavFrom", "NavTo");
}

// The order of the tests is the priority of the targets. The start panel and the pause come first
// and swallow the press; then come the tutorial, the menu, warriors, enemies, level objects with
// their bubble buttons, and the build buttons. The first match ends the search, and the result is
// true on every path.
bool GGamePlayScene::OnEventSceneNotifyPress(CEventSceneNotifyPress* event) {
    const scene::CBaseNode* pressed = event->getControl();
    const core::CName name = nameOf(pressed);
    logInfo("OnEventSceneNotifyPress");
    logInfo(name.getString());
    logInfo("parent name: " + nameOf(pressed != nullptr ? pressed->getParent() : nullptr).getString());
    // Stands before the start panel and pause tests, so pressing the bare scene drops the focus
    // even in those states.
    if (isNamed(name, "Scene")) {
        setFocusedObject(nullptr);
    }
    // The press that meets the start panel is used up here, so it can't also act on whatever was
    // pressed.
    if (m_startPanelShown) {
        m_startPanelShown = false;
        if (!m_finalLevelPanel && getLevelNumber() == kFinalPanelLevel) {
            return true;
        }
        dismissStartPanel();
        return true;
    }
    // Comes before the menu button test, so while the scene is paused that button is ignored as
    // well.
    if (m_paused) {
        return true;
    }
    if (isNamed(name, "tutorial_list")) {
        if (m_tutorial != nullptr) {
            m_tutorial->dismissTask();
        }
        return true;
    }
    if (isNamed(name, "menu_button")) {
        playCueOnce(getSoundCueNames().ButtonClick);
        openGameMenu();
        return true;
    }
    // Only the first warrior of the name gets the press, unlike the hover, which marks each one
    // that matches.
    if (m_humanController != nullptr) {
        for (uint32_t i = 0; i < m_humanController->getWarriorCount(); ++i) {
            CWarriorNode* warrior = m_humanController->getWarrior(i);
            if (warrior->getName() == name) {
                warrior->onPress();
                return true;
            }
        }
    }
    if (m_enemyController != nullptr) {
        for (uint32_t i = 0; i < m_enemyController->getEnemyCount(); ++i) {
            CNewEnemyNode* enemy = m_enemyController->getEnemy(i);
            if (enemy->getName() == name) {
                // Without a human controller no warrior can be sent.
                if (m_humanController != nullptr) {
                    m_humanController->sendWarriorToEnemy(enemy);
                }
                return true;
            }
        }
    }
    // Bubble buttons and stages are handled as strings while node names are compared as CName, so
    // the text form is taken once for both uses below.
    const core::CString text = name.getString();
    for (uint32_t i = 0; i < m_levelObjects.size(); ++i) {
        CUniversalObjectNode* object = m_levelObjects[i];
        if (object->getName() == name) {
            object->activate();
            return true;
        }
        // An object's bubble buttons are searched before the next object's name, so an earlier
        // object wins if two of them know the same button.
        for (uint32_t b = 0; b < object->getBubbleButtonCount(); ++b) {
            if (object->getBubbleButton(b) == text) {
                object->executeBubbleCommand(text);
                return true;
            }
        }
    }
    for (const SPressBuildButton& entry : kPressBuildButtons) {
        // A build button acts on the site focused earlier. With no focused site the loop finds
        // nothing to do, and the press ends without effect.
        CUniversalObjectNode* site = m_focusedObject;
        if (!isNamed(name, entry.button) || site == nullptr) {
            continue;
        }
        // Without a human controller there is no road to test.
        if (m_humanController != nullptr && !m_humanController->isPathFromHomeFree(site->getPlace(), true)) {
            // A site with no free path from home loses the focus, so further build presses do
            // nothing until a site is focused again.
            m_focusedObject = nullptr;
            return true;
        }
        const core::CString config = site->getConfigName();
        // Only a building or building place still in its "default" stage accepts a build. Leaving
        // the loop here means the press changes nothing, because a build button's name can't match
        // the warrior button below.
        if ((config != "building" && config != "building_place") || site->getStageName() != "default") {
            break;
        }
        // The stage is set before the activation so that the site is activated as the chosen
        // building: pressing "mill_build" sets the stage "mill_build" and then activates it.
        site->setStage(text);
        site->activate();
        if (entry.closedKind != nullptr) {
            showBuildPanel(core::CString(entry.closedKind), true);
        } else if (isNamed(name, "farm_build")) {
            // The count belongs to the scene and not to the site, so presses on different sites
            // add up: the first gives 1 and the second gives 2, which closes the entry.
            ++m_farmBuildPresses;
            logInfo(">>>>>>>>>>>>>LOCK FARM>>>>>>>>>");
            // The first farm of a level leaves the entry open for a second one.
            if (m_farmBuildPresses > 1) {
                showBuildPanel(core::CString("farm"), true);
            }
            logInfo(">>>>>>>>>>>>>FARM LOCKED>>>>>>>>>");
        }
        return true;
    }
    if (isNamed(name, "add_warrior_button")) {
        // The food is compared before spending because spendFood would stop at zero instead of
        // refusing. With 4 food nothing happens; with 5 the stock falls to 0 and a warrior is
        // added.
        if (m_humanController != nullptr && m_food >= kWarriorFood) {
            spendFood(kWarriorFood);
            m_humanController->addWarrior();
            hideBuildingBubble();
        }
    }
    return true;
}

// Level objects, their bubble buttons, the warrior button and clouds end the search when matched.
// Warriors and enemies don't, so units sharing a name are all marked. The build panel's hint comes
// last and needs both an open panel and an entry that is not closed.
bool GGamePlayScene::OnEventSceneNotifyHoverSet(CEventSceneNotifyHoverSet* event) {
    scene::CBaseNode* hovered = event->getNewNode();
    const core::CName name = nameOf(hovered);
    logInfo("hover set - " + name.getString());
    const core::CString text = name.getString();
    for (uint32_t i = 0; i < m_levelObjects.size(); ++i) {
        CUniversalObjectNode* object = m_levelObjects[i];
        if (object->getName() == name) {
            object->showBubble(true);
            // Remembered so that refreshObjectBubble can show the bubble again when the stock
            // changes while the pointer stays on the object.
            m_hoveredObject = object;
            return true;
        }
        for (uint32_t b = 0; b < object->getBubbleButtonCount(); ++b) {
            if (object->getBubbleButton(b) == text) {
                // The bubble call receives only the button's name, so the hovered node has to be
                // stored as the anchor before it.
                m_bubbleAnchor = hovered;
                showBuildingBubble(text);
                return true;
            }
        }
    }
    if (m_humanController != nullptr) {
        // Every warrior of the name is marked, and an enemy of it too.
        for (uint32_t i = 0; i < m_humanController->getWarriorCount(); ++i) {
            CWarriorNode* warrior = m_humanController->getWarrior(i);
            if (warrior->getName() == name) {
                warrior->onHover(true);
            }
        }
        if (isNamed(name, "add_warrior_button")) {
            m_bubbleAnchor = hovered;
            showBuildingBubble(core::CString("add_warrior_button"));
            return true;
        }
    }
    if (m_enemyController != nullptr) {
        for (uint32_t i = 0; i < m_enemyController->getEnemyCount(); ++i) {
            CNewEnemyNode* enemy = m_enemyController->getEnemy(i);
            if (enemy->getName() == name) {
                enemy->onHover(true);
                // If several enemies share the name, each is marked but the last one is the one
                // remembered.
                m_hoveredEnemy = enemy;
            }
        }
    }
    for (uint32_t i = 0; i < m_weatherClouds.size(); ++i) {
        if (m_weatherClouds[i]->getNodeName() == name) {
            m_weatherClouds[i]->setHighlighted(true);
            setCursor(CURSOR_TAKE);
            return true;
        }
    }
    const SHoverBuildButton* entry = findHoverBuildButton(name);
    // Build buttons give a hint only while "active_panel" is in its "open" state; in another state
    // the hover ends here.
    if (entry == nullptr || !isInState(findInterfacePart(this, "active_panel"), "open")) {
        return true;
    }
    const core::CString kind(entry->kind);
    const scene::CBaseNode* closed = findPanelNode("close_" + kind);
    // A visible closed mark means the kind can't be chosen, so with "close_mine" showing, hovering
    // "mine_build" brings up no hint.
    if (closed != nullptr && closed->isVisible()) {
        return true;
    }
    const scene::CBaseNode* button = findPanelNode(kind + "_build");
    scene::CBaseNode* hint = findPanelNode("bubble");
    if (button != nullptr && hint != nullptr) {
        const core::CVector3d& place = button->getPosition();
        // The hint is placed beside the button at the depth from the table: a mine button at (100,
        // 200) puts it at (130, 210) with depth 501.
        hint->setPosition(core::CVector3d(place.x + 30.0f, place.y + 10.0f, entry->depth));
        hint->setVisible(true);
    }
    fillBuildPanelBubble(entry->bubbleKind);
    return true;
}

// Takes back what the hover set showed. Leaving a build button only hides the hint and keeps the
// hovered object and enemy. For other nodes the shared hover state is cleared first and then the
// name is looked up; objects, clouds and "enemyController" end with true, while a node that gets
// past them ends with false, even if a warrior or enemy was unmarked.
bool GGamePlayScene::OnEventSceneNotifyHoverKill(CEventSceneNotifyHoverKill* event) {
    scene::CBaseNode* left = event->getOldNode();
    const core::CName name = nameOf(left);
    if (findHoverBuildButton(name) != nullptr) {
        setVisibleIfAny(findPanelNode("bubble"), false);
        return true;
    }
    // Cleared before the lookup and whatever the name is, so a later change of stock can't bring
    // back the bubble of an object the pointer has left.
    m_hoveredObject = nullptr;
    m_hoveredEnemy = nullptr;
    hideBuildingBubble();
    // Hiding the focus bubble does not end the handler, so a skill button's name still goes
    // through the lookups below.
    if (isOneOf(name, kFocusBubbleButtons)) {
        setVisibleIfAny(findFocusBubble(), false);
    }
    if (m_humanController != nullptr) {
        for (uint32_t i = 0; i < m_humanController->getWarriorCount(); ++i) {
            CWarriorNode* warrior = m_humanController->getWarrior(i);
            if (warrior->getName() == name) {
                warrior->onHover(false);
            }
        }
    }
    if (m_enemyController != nullptr) {
        for (uint32_t i = 0; i < m_enemyController->getEnemyCount(); ++i) {
            CNewEnemyNode* enemy = m_enemyController->getEnemy(i);
            if (enemy->getName() == name) {
                enemy->onHover(false);
            }
        }
    }
    for (uint32_t i = 0; i < m_levelObjects.size(); ++i) {
        if (m_levelObjects[i]->getName() == name) {
            m_levelObjects[i]->showBubble(false);
            return true;
        }
    }
    for (uint32_t i = 0; i < m_weatherClouds.size(); ++i) {
        if (m_weatherClouds[i]->getNodeName() == name) {
            m_weatherClouds[i]->setHighlighted(false);
            setCursor(CURSOR_NORMAL);
            return true;
        }
    }
    if (isNamed(name, "enemyController")) {
        setCursor(CURSOR_NORMAL);
        return true;
    }
    if (isOneOf(name, kHitParts)) {
        setVisibleIfAny(findDirectChild(left, "hit"), false);
        setVisibleIfAny(findFocusBubble(), false);
        setCursor(CURSOR_NORMAL);
    }
    return false;
}

// Picks up a cloud: it is stored as the carried one, its zone is shown, and the field stops taking
// hits. From here OnEventMouseMove moves it and dropCarriedCloud ends the carrying.
bool GGamePlayScene::OnEventSceneNotifyFocusSet(CEventSceneNotifyFocusSet* event) {
    const core::CName name = nameOf(event->getNewNode());
    for (uint32_t i = 0; i < m_weatherClouds.size(); ++i) {
        GWeatherNode* cloud = m_weatherClouds[i];
        if (cloud->getNodeName() != name) {
            continue;
        }
        logInfo("weather press");
        m_carriedCloud = cloud;
        cloud->setSelectable(false);
        cloud->setCanBeHit(false);
        cloud->setParked(false);
        cloud->setHighlighted(true);
        setVisibleIfAny(findZone(cloud), true);
        // Must be undone when the carrying ends. Both ways out of dropCarriedCloud do so, and a
        // new way out would have to as well, or the field would stay unresponsive.
        setFieldCanBeHit(false);
    }
    return true;
}

// Clicks have no action of their own; the press handler does that work.
bool GGamePlayScene::OnEventSceneNotifyClick(CEventSceneNotifyClick*) {
    return true;
}

// Undoes the overlay's scaling and horizontal offset. With a scale of 2 and an x offset of 100,
// the window point (500, 300) becomes (200, 150), since 500 / 2 - 100 / 2 is 200.
core::CVector3d GGamePlayScene::toDesignPoint(int32_t x, int32_t y) const {
    const GGameController* controller = GGameController::getInstance();
    const scene::CSceneManager* overlay =
        controller != nullptr ? controller->getOverlaySceneManager() : nullptr;
    // These defaults leave the point unchanged when there is no controller or no overlay.
    core::CVector3d offset(0, 0, 0);
    core::CVector3d scale(1, 1, 1);
    // A zero scale would put the point nowhere: the window point stands.
    if (overlay != nullptr && overlay->getScale().x != 0.0f && overlay->getScale().y != 0.0f) {
        offset = overlay->getPosition();
        scale = overlay->getScale();
    }
    // The letterbox's vertical offset is not taken off: the design rows start at the window's top.
    return core::CVector3d(static_cast<float>(x) / scale.x - offset.x / scale.x,
                           static_cast<float>(y) / scale.y, 0.0f);
}

// Does nothing unless a cloud is carried. The cloud is placed in design coordinates, while objects
// and warriors test the plain window point, so the two must not be mixed up.
bool GGamePlayScene::OnEventMouseMove(CEventMouseMove* event) {
    GWeatherNode* cloud = m_carriedCloud;
    if (cloud == nullptr) {
        return true;
    }
    core::CVector3d place = toDesignPoint(event->getX(), event->getY());
    place.z = 2000.0f;
    cloud->setPosition(place);
    const core::CVector3d screen(static_cast<float>(event->getX()), static_cast<float>(event->getY()), 0.0f);
    bool accepted = false;
    for (uint32_t i = 0; i < m_levelObjects.size(); ++i) {
        // The call stands left of the || so that it runs for each object even after one has
        // accepted; the other way round, the rest would be skipped.
        accepted = m_levelObjects[i]->acceptsWeather(cloud, screen) || accepted;
    }
    if (m_humanController != nullptr) {
        // Each warrior that would take the weather shows its ring.
        for (uint32_t i = 0; i < m_humanController->getWarriorCount(); ++i) {
            // Same order as above, and here it shows: each warrior must be asked again on a move
            // so that its ring follows the cloud.
            accepted = m_humanController->getWarrior(i)->previewWeather(cloud, screen, true) || accepted;
        }
    }
    scene::CBaseNode* zone = findZone(cloud);
    if (accepted) {
        // Green is requested only when the zone isn't in that state yet, so moving across an
        // accepting target does not ask for it again and again.
        if (!isInState(zone, "green")) {
            playState(zone, "green");
        }
    } else {
        playState(zone, "red");
    }
    return true;
}

// A release that finds the start panel pending only deals with the panel and returns. Other
// releases set the level running, hide the prompt, close an open panel and drop a carried cloud,
// in that order.
bool GGamePlayScene::OnEventMouseLeftUp(CEventMouseLeftButtonUp* event) {
    logInfo("l mouse up");
    if (m_startPanelShown) {
        m_startPanelShown = false;
        if (!m_finalLevelPanel && getLevelNumber() == kFinalPanelLevel) {
            return true;
        }
        // The dialog is shown only if the graph supplies one with its Left field filled; otherwise
        // the panel is dismissed without it.
        if (m_graph != nullptr && !m_graph->getStartDialog().Left.empty()) {
            const GStageDialog& dialog = m_graph->getStartDialog();
            showDialog(dialog.String, dialog.Left, dialog.Right);
        }
        dismissStartPanel();
        return true;
    }
    // From this point passToChildren stops holding left-button events back from the field. Later
    // releases set the flag again without further effect.
    m_levelRunning = true;
    scene::CBaseNode* prompt = findInterfacePart(this, "press_to_continue");
    if (prompt != nullptr && prompt->isVisible()) {
        prompt->setVisible(false);
    }
    scene::CBaseNode* panel = findInterfacePart(this, "active_panel");
    if (isInState(panel, "open")) {
        playSoundCue(getSoundCueNames().Panel);
        playState(panel, "close");
        // Closing the panel also lets the field take hits again.
        setFieldCanBeHit(true);
    }
    if (m_carriedCloud != nullptr) {
        dropCarriedCloud(event->getX(), event->getY());
    }
    return true;
}

// Before the level runs, left presses and releases are offered to the interface alone; other
// events take the usual route through the base scene.
bool GGamePlayScene::passToChildren(int32_t phase, CEvent* event) {
    const bool leftButton = event->isKindOf(CEventMouseLeftButtonDown::getStaticTypeId()) ||
                            event->isKindOf(CEventMouseLeftButtonUp::getStaticTypeId());
    if (!leftButton || m_levelRunning) {
        return GBaseScene::passToChildren(phase, event);
    }
    // A field object pressed with the start press would finish its press after the scene's own
    // release began the level, and open as well.
    const bool attached = m_interfaceNode != nullptr && m_levelSceneNode != nullptr &&
                          m_interfaceNode->getParent() == m_levelSceneNode;
    // If the interface node is missing or does not hang under the level scene, the event is
    // offered to nobody and reported as not handled.
    return attached && offerToChild(m_interfaceNode, phase, event);
}

// Offers the cloud to level objects first, then to warriors, and lets it fly off if neither takes
// it. However it ends, the field takes hits again and m_carriedCloud is cleared; otherwise the
// cloud would go on following the pointer.
void GGamePlayScene::dropCarriedCloud(int32_t x, int32_t y) {
    GWeatherNode* cloud = m_carriedCloud;
    setCursor(CURSOR_NORMAL);
    const core::CVector3d screen(static_cast<float>(x), static_cast<float>(y), 0.0f);
    bool taken = false;
    // Stops at the first object that takes the cloud, so one drop can't serve two objects.
    for (uint32_t i = 0; i < m_levelObjects.size() && !taken; ++i) {
        taken = m_levelObjects[i]->attachWeather(cloud, screen);
    }
    if (m_humanController != nullptr) {
        // The previews are switched off for all warriors in a loop of their own, because the next
        // loop may return early or not run at all, and rings would then stay lit.
        for (uint32_t i = 0; i < m_humanController->getWarriorCount(); ++i) {
            m_humanController->getWarrior(i)->previewWeather(cloud, screen, false);
        }
        for (uint32_t i = 0; i < m_humanController->getWarriorCount() && !taken; ++i) {
            if (m_humanController->getWarrior(i)->applyWeather(cloud, screen)) {
                // The warrior wears the weather now: the cloud's zone and focus are its own.
                setFieldCanBeHit(true);
                m_carriedCloud = nullptr;
                return;
            }
        }
    }
    if (!taken) {
        // Taken away when the cloud was picked up and given back only here, where nothing has
        // taken the cloud and it can be picked up again.
        cloud->setSelectable(true);
        cloud->setScreenPosition(x, y);
        const core::CVector3d design = toDesignPoint(x, y);
        // The first matching edge decides, and the sides are tested before the top and bottom: a
        // drop left of m_playLeft and also above 100 flies right, not down and right. The limits
        // are in design coordinates, so the converted point is used and not x and y.
        if (design.x <= m_playLeft || design.x >= 4000.0f) {
            cloud->flyRight();
        } else if (design.x >= m_playRight) {
            cloud->flyLeft();
        } else if (design.y <= 100.0f) {
            cloud->flyDownRight();
        } else if (design.y >= m_playBottom) {
            cloud->flyUpLeft();
        } else {
            // Inside the play area the cloud heads for a point shifted by 45 both ways: a drop at
            // (300, 200) flies towards (345, 245), with fractions cut off.
            cloud->flyTowards(static_cast<int32_t>(design.x + 45.0f), static_cast<int32_t>(design.y + 45.0f));
        }
    }
    // Reached both when a level object took the cloud and when it flies away; only a warrior's
    // taking it returns earlier.
    setFieldCanBeHit(true);
    cloud->setFocus(false);
    setVisibleIfAny(findZone(cloud), false);
    m_carriedCloud = nullptr;
}

// The debug keys work only with a controller that allows them, while key code 27 opens the menu in
// either case.
bool GGamePlayScene::OnEventKeyUp(CEventKeyUp* event) {
    const uint32_t key = event->getKeyCode();
    GGameController* controller = GGameController::getInstance();
    if (controller != nullptr && controller->isDebugKeys()) {
        switch (key) {
        case '0':
            if (m_humanController != nullptr) {
                m_humanController->addWorker(7);
            }
            break;
        case '1':
            addGold(10);
            break;
        case '2':
            addWood(10);
            break;
        case '3':
            addFood(10);
            break;
        case 'E':
            navigateToIntroScene(4, core::CString());
            break;
        case 'W':
        case 'L':
            // Only raises the flag; unlike the keys that navigate, it does not leave the scene
            // from here.
            m_levelWon = true;
            break;
        case 13:
            // The index stops at the last debug level: 48 becomes 49, and at 49 it stays, though
            // the scene change below still takes place.
            if (controller->getLevelIndex() < kLastDebugLevelIndex) {
                controller->setLevelIndex(controller->getLevelIndex() + 1);
            }
            navigateToIntroScene(4, core::CString());
            break;
        default:
            break;
        }
    }
    if (key == 27) {
        openGameMenu();
    }
    return true;
}

} // namespace game
