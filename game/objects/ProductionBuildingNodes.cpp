/*
 * Runs the buildings tied to food, wood and gold, from the static form that tells them apart to
 * the worker cycle that adds to the stock. attachToScene has to come first: it sets the waiting
 * state, settles the form and creates the buttons that highlighting later shows. startWork then
 * takes a waiting work site into its cycle, where stepWorkCycle ends one state, starts the next
 * walk or timer and stores the state that follows. Timers and steps are separate: a timer that
 * ends hides its display but leaves the work state alone.
 */
#include "game/objects/ProductionBuildingNodes.h"

#include "engine/core/Logger.h"
#include "engine/gui/ButtonNode.h"
#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/scene/SceneNode.h"
#include "game/level/GameConfiguration.h"
#include "game/level/PlayScene.h"
#include "game/level/Units.h"
#include "game/objects/LevelParts.h"
#include "game/units/PeopleNode.h"

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CStringW;
using tov::core::CVector3d;
using tov::scene::CBaseNode;

namespace {

// Buttons sit above the level's objects.
constexpr float BUTTON_DEPTH = 100.0f;
// The delete button sits this far below the upgrade button.
constexpr float DELETE_BUTTON_DROP = 30.0f;
// The highest level; an upgrade stops there.
constexpr int32_t TOP_LEVEL = 2;
// The amount of one delivery after an upgrade.
constexpr int32_t UPGRADED_AMOUNT = 5;
constexpr uint32_t FARM_UPGRADE_TIMER_MS = 400;
constexpr uint32_t PAUSE_TIMER_MS = 3000;
constexpr uint32_t LUMBER_WORK_MS = 3000;
// The work state between cycles. stepWorkCycle has no case for it, so a waiting building stays put
// until startWork, which accepts this state only.
constexpr int32_t WAITING = 100;

// The site-image counters, shared by every lumber camp and every mine of the process.
int32_t s_treeCounter = 0;
int32_t s_mineCounter = 0;

// clang-format off
// kind, amount part, resource, upgrade prefix, title, cue, button place, delete button, marker
// place and depth, bubble place, all level marks.
const GProductionBuildingNode::SForm kFarmForm = {
    0, "addFood", "food", "upgrade_farm", nullptr, &SoundCueNames::Press_House,
    110, -35, false, 45, 25, 0, 65, 50, true};
// The values follow the field order of SForm, so a new field has to go in at the same place in all
// four tables. For a mill at (200, 300) the upgrade button stands at (300, 345) and the delete
// button at (300, 375).
const GProductionBuildingNode::SForm kMillForm = {
    1, "addFood", "food", "upgrade_farm", "Mill", &SoundCueNames::Press_Mill,
    100, 45, true, 45, 80, 0, 65, 50, true};
const GProductionBuildingNode::SForm kLumberCampForm = {
    2, "addWood", "wood", "upgrade_lumber", "Sawmill", &SoundCueNames::Press_Lumbercamp,
    120, 50, true, 70, 105, 5, 65, 50, true};
const GProductionBuildingNode::SForm kMineForm = {
    3, "addGold", "gold", "upgrade_mine", "Factory", &SoundCueNames::Press_Mine,
    100, 20, true, 45, 40, 0, 35, 10, false};
// clang-format on

CStringW plusAmount(int32_t amount) {
    return CStringW(u"+") + CStringW(amount);
}

// Under parent, the part named hidden is hidden and the part named shown is shown.
void swapParts(const CBaseNode* parent, const CString& hidden, const CString& shown) {
    // Hiding comes first, so if both names were the same the part would end up visible.
    setVisibleIfAny(findDirectChild(parent, hidden.c_str()), false);
    setVisibleIfAny(findDirectChild(parent, shown.c_str()), true);
}

CString numbered(const char* prefix, int32_t number) {
    return CString(prefix) + CString(number);
}

// A hidden button of template on the scene's layer "Scene" (the layer's scene manager), named
// name, at position; the caller holds the first reference.
tov::scene::CButtonNode* createButton(const IGamePlayScene* scene, const CVector3d& position,
                                      const char* templateName, const CString& name) {
    // Without a scene or layer the button is still created, with neither parent nor scene manager,
    // so the caller gets a button either way.
    tov::scene::CSceneNode* layer = scene != nullptr ? scene->getLevelSceneNode() : nullptr;
    auto* button = new tov::scene::CButtonNode(tov::content::CCreationParams(), layer,
                                               layer != nullptr ? layer->getSceneManager() : nullptr);
    button->setPosition(position);
    button->setTemplateName(CName(templateName));
    button->setName(CName(name));
    button->setVisible(false);
    return button;
}

} // namespace

GProductionBuildingNode::GProductionBuildingNode(const tov::content::CCreationParams& params,
                                                 CBaseNode* parent, tov::scene::CSceneManager* sceneManager,
                                                 const char* constructorLine, const SForm& form)
    : GBuildingNode(params, parent, sceneManager), GBuildingWork(0, 3000), m_form(&form) {
    m_amount = 3;
    tov::core::getLogger()->log(CString(constructorLine), tov::core::LOG_INFO);
}

bool GProductionBuildingNode::upgrade() {
    if (m_level == TOP_LEVEL) {
        return false;
    }
    const CBaseNode* root = getTemplateRoot();
    // Both marks are named from the old level, so this swap has to come before the increment: from
    // level 1, "num1" goes and "num2" appears.
    swapParts(root, numbered("num", m_level), numbered("num", m_level + 1));
    swapParts(findPart("hit"), "1", "2");
    playState(findPart("anim"), "work");
    ++m_level;
    m_amount = UPGRADED_AMOUNT;
    // Last, because showAmountText reads m_amount: it prints "+5" here, where an earlier call
    // would print the old amount.
    onUpgraded();
    return true;
}

void GProductionBuildingNode::onUpgraded() {
    showAmountText();
}

void GProductionBuildingNode::showAmountText() {
    if (auto* text =
            tov::castTo<tov::scene::CTextNode>(findDirectChild(findPart(getForm().amountPart), "text"))) {
        text->setText(plusAmount(m_amount));
    }
}

void GProductionBuildingNode::setLevel(int32_t level) {
    if (level > TOP_LEVEL) {
        return;
    }
    m_level = level;
    m_amount = level;
    if (getForm().hidesAllLevelMarks) {
        for (const char* mark : {"num0", "num1", "num2"}) {
            setVisibleIfAny(findPart(mark), false);
        }
    } else {
        // The hiding has to precede the showing below, since at level 1 the mark hidden here is
        // the one shown again. The mine takes this branch and its "num0" and "num2" are not
        // hidden.
        setVisibleIfAny(findPart("num1"), false);
    }
    setVisibleIfAny(findPart(numbered("num", level).c_str()), true);
}

void GProductionBuildingNode::attachToScene(IGamePlayScene* scene) {
    // Until this runs the constructor's state 0 holds, and startWork does nothing in that state.
    m_workState = WAITING;
    m_scene = scene;
    m_pointId = readPointId();
    // chooseForm may replace m_form, so it runs before getForm: the kind, the button places and
    // the name prefix all come from the result.
    chooseForm();
    const SForm& form = getForm();
    m_kind = form.kind;
    CVector3d position = getPosition() + CVector3d(form.buttonX, form.buttonY, 0.0f);
    position.z = BUTTON_DEPTH;
    // Gives up the reference kept from an earlier attach, which the assignment below would
    // otherwise lose.
    tov::releaseAndClear(m_upgradeButton);
    m_upgradeButton =
        createButton(scene, position, "upgrade_button", numbered(form.upgradePrefix, m_pointId));
    if (form.hasDeleteButton) {
        // position is still the upgrade button's, so the drop counts from there. Mill, lumber camp
        // and mine share the name prefix; the point id tells their buttons apart, as in
        // "delete_lumber7".
        position.y += DELETE_BUTTON_DROP;
        tov::releaseAndClear(m_deleteButton);
        m_deleteButton = createButton(scene, position, "delete_button", numbered("delete_lumber", m_pointId));
    }
    playState(findPart("anim"), "work");
}

void GProductionBuildingNode::setHighlighted(bool on) {
    if (m_level < TOP_LEVEL) {
        setVisibleIfAny(m_upgradeButton, on);
    }
    setVisibleIfAny(m_deleteButton, on);
    const SForm& form = getForm();
    if (on) {
        // The form holds a pointer to member, so a static table can name a cue whose value is read
        // from the cue names only now.
        playSoundCue(getSoundCueNames().*form.cue, true);
    }
    placeMarker(form.markerX, form.markerY, form.markerDepth, on);
}

void GProductionBuildingNode::setSelected(bool on) {
    m_selected = on;
    setVisibleIfAny(findPart("hit"), on);
    const SForm& form = getForm();
    // The farm form has no title and leaves here, with the selected flag and "hit" already set.
    if (form.titleKey == nullptr) {
        return;
    }
    CBaseNode* bubble = placeFocusBubble(CVector3d(form.bubbleX, form.bubbleY, 0.0f), on);
    if (bubble == nullptr) {
        return;
    }
    showTextPart(findDirectChild(bubble, "title"), getDictionaryText(form.titleKey));
    showTextPart(findDirectChild(bubble, "inc_count_text"), CStringW(u"x ") + CStringW(m_amount));
    CBaseNode* icons = findDirectChild(bubble, "res_img_left");
    setVisibleIfAny(icons, true);
    // All four icons are set on or off, so one shown earlier does not linger. For a lumber camp
    // "wood" goes on and the other three go off; no form names "ppl".
    for (const char* icon : {"food", "wood", "gold", "ppl"}) {
        setVisibleIfAny(findDirectChild(icons, icon), CString(icon) == form.resource);
    }
}

void GProductionBuildingNode::startTimer(uint32_t ms, bool display) {
    // Elapsed starts at 1 because 0 means no timer to GFarmNode::update. The 1 counts towards the
    // duration: with frames of 16 ms, a 400 ms timer reaches 401 and ends on the 25th.
    m_timerElapsed = 1;
    m_timerDuration = ms;
    if (display) {
        showTimerDisplay();
    }
}

TOV_GAME_CLASS_NAME(GFarmNode, u"GFarmNode")

GFarmNode::GFarmNode(const tov::content::CCreationParams& params, CBaseNode* parent,
                     tov::scene::CSceneManager* sceneManager)
    : GProductionBuildingNode(params, parent, sceneManager, "farm node constructor", kFarmForm) {}

void GFarmNode::chooseForm() {
    m_isMill = getTemplateName() == CName("farm") ? 0 : 1;
    m_form = m_isMill != 0 ? &kMillForm : &kFarmForm;
}

bool GFarmNode::update(uint32_t elapsedMs) {
    if (m_timerElapsed != 0) {
        advanceTimer(elapsedMs);
    }
    return true;
}

bool GFarmNode::upgrade() {
    if (!GProductionBuildingNode::upgrade()) {
        return false;
    }
    // The snow cover follows the level as "hit" does.
    swapParts(findPart("snow"), "1", "2");
    return true;
}

void GFarmNode::onUpgraded() {
    if (m_isMill != 0) {
        showAmountText();
    } else {
        startTimer(FARM_UPGRADE_TIMER_MS);
    }
}

bool GFarmNode::advanceTimer(uint32_t elapsedMs) {
    m_timerElapsed += elapsedMs;
    if (m_timerElapsed >= m_timerDuration) {
        // Back to the idle value, so update stops calling here until the next startTimer.
        m_timerElapsed = 0;
        return false;
    }
    return true;
}

GWorkSiteBuildingNode::GWorkSiteBuildingNode(const tov::content::CCreationParams& params, CBaseNode* parent,
                                             tov::scene::CSceneManager* sceneManager,
                                             const char* constructorLine, const SForm& form,
                                             const SCycle& cycle)
    : GProductionBuildingNode(params, parent, sceneManager, constructorLine, form), m_cycle(cycle) {}

IWalker* GWorkSiteBuildingNode::getWalker() const {
    return m_worker;
}

void GWorkSiteBuildingNode::showWorker(bool visible) {
    setVisibleIfAny(m_worker, visible);
}

void GWorkSiteBuildingNode::setWorkerPrefix(const char* prefix) {
    if (IWalker* walker = getWalker()) {
        walker->setAnimationPrefix(CString(prefix));
    }
}

void GWorkSiteBuildingNode::walkOut() {
    IWalker* walker = getWalker();
    // The flag is needed because m_workPoint defaults to 0, which could not be told from a point
    // set to 0. A missing scene does not skip the walk; it hands walkPath a null graph.
    if (walker != nullptr && m_hasWorkPoint) {
        walker->walkPath(m_pointId, m_workPoint, m_scene != nullptr ? m_scene->getGraph() : nullptr,
                         CVector3d());
    }
}

void GWorkSiteBuildingNode::walkHome() {
    IWalker* walker = getWalker();
    if (walker != nullptr && m_hasWorkPoint) {
        walker->walkPath(m_workPoint, m_pointId, m_scene != nullptr ? m_scene->getGraph() : nullptr,
                         CVector3d());
    }
}

void GWorkSiteBuildingNode::sendHome() {
    // Unlike walkHome this needs no work point, since goToPoint is given no start; a worker
    // stopped halfway can be sent.
    if (IWalker* walker = getWalker()) {
        walker->goToPoint(m_pointId, m_scene != nullptr ? m_scene->getGraph() : nullptr, CVector3d());
    }
}

CBaseNode* GWorkSiteBuildingNode::findSitePart(const char* name) const {
    return m_workSite != nullptr ? findDirectChild(m_workSite->getTemplateRoot(), name) : nullptr;
}

void GWorkSiteBuildingNode::pauseWork() {
    // A building already paused or coming back from a pause is left alone, so its pause timer is
    // not started over.
    if (m_workState == m_cycle.back || m_workState == m_cycle.paused) {
        return;
    }
    // The interrupted state is not remembered. resumeWork goes to the cycle's first state, while
    // stepWorkCycle sends the worker home and goes through the back state. The pause also takes
    // over the building's one timer, so a production time still running is lost.
    m_workState = m_cycle.paused;
    if (IWalker* walker = getWalker()) {
        walker->setAnimationPrefix(CString());
        walker->playStaticAnimation(CString());
    }
    startTimer(PAUSE_TIMER_MS, false);
}

void GWorkSiteBuildingNode::resumeWork() {
    if (m_workState != m_cycle.paused) {
        return;
    }
    if (IWalker* walker = getWalker()) {
        walker->setAnimationPrefix(CString());
        walker->playMoveAnimation();
    }
    m_workState = m_cycle.first;
}

void GWorkSiteBuildingNode::startWork() {
    if (m_workState != WAITING) {
        return;
    }
    // Starting the timer shows "timing" and sendOut hides it again, so in this order the worker
    // leaves with no bar showing.
    startTimer(m_productionPeriod);
    sendOut(m_cycle.first);
}

void GWorkSiteBuildingNode::sendOut(int32_t next) {
    showWorker(true);
    if (IWalker* walker = getWalker()) {
        walker->setAnimationPrefix(CString());
        walker->setSpeed(m_speedRun);
    }
    walkOut();
    setVisibleIfAny(findPart("timing"), false);
    m_workState = next;
}

bool GWorkSiteBuildingNode::addTimerTime(uint32_t elapsedMs) {
    m_timerElapsed += elapsedMs;
    return m_timerElapsed < m_timerDuration;
}

bool GWorkSiteBuildingNode::advanceTimer(uint32_t elapsedMs) {
    const bool running = addTimerTime(elapsedMs);
    // The check keeps a zero duration out of the division. With 750 of 3000 ms gone and a full
    // width of 80, the bar is 20 wide. The full size is copied afresh on each call, so the shares
    // do not multiply.
    if (m_timingBar != nullptr && m_timerDuration != 0) {
        CVector3d bounds = m_timingBarSize;
        bounds.x *= static_cast<float>(m_timerElapsed) / static_cast<float>(m_timerDuration);
        m_timingBar->setBounds(bounds);
        m_timingBar->callUpdateAbsoluteTransform();
    }
    if (!running) {
        // Elapsed is not set back to 0 here, unlike in GFarmNode, so further calls answer false
        // and repeat onTimerDone until a new timer starts.
        onTimerDone();
    }
    return running;
}

void GWorkSiteBuildingNode::onTimerDone() {
    setVisibleIfAny(findPart("timing"), false);
}

void GWorkSiteBuildingNode::deliver() {
    showAmountText();
    playState(findPart(getForm().amountPart), "add");
    addResource(m_amount);
}

void GWorkSiteBuildingNode::goOnAfterDelivery(int32_t next) {
    const CBaseNode* g1 = findSitePart("g1");
    // The step at the site hides "g1", so the cycle repeats only if that part has been shown again
    // by the time of the delivery. Otherwise the building waits for startWork.
    if (g1 == nullptr || !g1->isVisible()) {
        m_workState = WAITING;
        return;
    }
    sendOut(next);
}

TOV_GAME_CLASS_NAME(GLumberCampNode, u"GLumberCampNode")

GLumberCampNode::GLumberCampNode(const tov::content::CCreationParams& params, CBaseNode* parent,
                                 tov::scene::CSceneManager* sceneManager)
    : GWorkSiteBuildingNode(params, parent, sceneManager, "lumber camp node constructor", kLumberCampForm,
                            {0, 6, 7}) {}

void GLumberCampNode::setLevel(int32_t level) {
    GProductionBuildingNode::setLevel(level);
    if (level == 0) {
        showWorker(false);
    }
}

void GLumberCampNode::setSpeedUp(uint32_t speedUp) {
    m_speedUp = speedUp;
    // The new period counts from the next startWork; the timers of states 0 and 2 use
    // LUMBER_WORK_MS whatever the setting.
    setSlowProductionPeriod(speedUp);
}

void GLumberCampNode::showTimerDisplay() {
    if (m_workState != 1) {
        setVisibleIfAny(findPart("timing"), true);
    }
}

void GLumberCampNode::onTimerDone() {
    GWorkSiteBuildingNode::onTimerDone();
    setVisibleIfAny(findPart("tree"), false);
}

void GLumberCampNode::addResource(int32_t amount) {
    if (m_scene != nullptr) {
        m_scene->addWood(amount);
    }
}

void GLumberCampNode::stepWorkCycle() {
    IWalker* walker = getWalker();
    // One round is 0, 1, 2, 3, then 0 again or 100; after a pause, 7 and 6 lead back to 0. Nothing
    // here checks that the walk or timer of the last step has ended, so the caller has to choose
    // the moment.
    switch (m_workState) {
    case 0:
        setWorkerPrefix("work_");
        if (walker != nullptr) {
            walker->playMoveAnimation();
        }
        startTimer(LUMBER_WORK_MS);
        setVisibleIfAny(findSitePart("g1"), false);
        m_workState = 1;
        break;
    case 1:
        setWorkerPrefix("cargo_");
        if (walker != nullptr) {
            walker->setSpeed(m_speedWalk);
        }
        walkHome();
        advanceSiteImages();
        m_workState = 2;
        break;
    case 2:
        showWorker(false);
        startTimer(LUMBER_WORK_MS);
        setVisibleIfAny(findPart("tree"), true);
        m_workState = 3;
        break;
    case 3:
        deliver();
        goOnAfterDelivery(0);
        break;
    case 6:
        // sendOut is not used here, so the worker keeps the speed it has and "timing" stays as it
        // is.
        showWorker(true);
        setWorkerPrefix("");
        walkOut();
        m_workState = 0;
        break;
    case 7:
        sendHome();
        m_workState = 6;
        break;
    default:
        break;
    }
}

void GLumberCampNode::advanceSiteImages() {
    // A count of 3 hides "tree2" and shows "tree3"; the next makes 4, which becomes 0 and brings
    // back "tree0". The count rises even when no site is set.
    ++s_treeCounter;
    if (s_treeCounter == 4) {
        s_treeCounter = 0;
        swapParts(m_workSite != nullptr ? m_workSite->getTemplateRoot() : nullptr, "tree3", "tree0");
    } else {
        swapParts(m_workSite != nullptr ? m_workSite->getTemplateRoot() : nullptr,
                  numbered("tree", s_treeCounter - 1), numbered("tree", s_treeCounter));
    }
}

void GLumberCampNode::resetSiteImages() {
    // Only the number goes back; the tree parts keep their visibility. The next step hides "tree0"
    // and shows "tree1".
    s_treeCounter = 0;
}

int32_t GLumberCampNode::getSiteImageCounter() {
    return s_treeCounter;
}

TOV_GAME_CLASS_NAME(GMineNode, u"GMineNode")

GMineNode::GMineNode(const tov::content::CCreationParams& params, CBaseNode* parent,
                     tov::scene::CSceneManager* sceneManager)
    : GWorkSiteBuildingNode(params, parent, sceneManager, "mine node constructor", kMineForm, {1, 3, 4}) {}

void GMineNode::showTimerDisplay() {
    setVisibleIfAny(findPart("timing"), true);
}

void GMineNode::addResource(int32_t amount) {
    if (m_scene != nullptr) {
        m_scene->addGold(amount);
    }
}

void GMineNode::setSpeedUp(uint32_t speedUp) {
    m_speedUp = speedUp;
    const GGameConfiguration* configuration = m_scene != nullptr ? m_scene->getGameConfiguration() : nullptr;
    // Sped up, the speeds double, and the worker's own speed doubles again outside a panic.
    const float factor = speedUp != 0 ? 2.0f : 1.0f;
    // Without a configuration the speeds stay as they were, and the worker below is still given
    // them.
    if (configuration != nullptr) {
        m_speedRun = configuration->worker_speed_run * factor;
        m_speedWalk = configuration->worker_speed_walk * factor;
    }
    // With a configured run speed of 40, speeding up makes m_speedRun 80 and the worker's speed in
    // state 1 160. sendOut and the step from state 1 set the plain member again, so the second
    // doubling lasts for the current walk only.
    if (IWalker* walker = getWalker()) {
        switch (m_workState) {
        case 2:
            walker->setSpeed(m_speedWalk * factor);
            break;
        case 3:
            walker->setSpeed(m_speedPanic);
            break;
        default:
            walker->setSpeed(m_speedRun * factor);
            break;
        }
    }
    // A running timer keeps its duration, as startTimer stored its own copy; the new period counts
    // from the next start.
    m_productionPeriod = speedUp != 0 ? 2000 : 3000;
}

void GMineNode::stepWorkCycle() {
    // startWork enters at 1; then come 2, 0 and, with "g1" showing, 1 again. Unlike the lumber
    // camp there is no timer at the site: a single step takes the cargo and starts the walk home.
    switch (m_workState) {
    case 0:
        deliver();
        goOnAfterDelivery(1);
        break;
    case 1:
        setWorkerPrefix("cargo_");
        setVisibleIfAny(findSitePart("g1"), false);
        if (IWalker* walker = getWalker()) {
            walker->setSpeed(m_speedWalk);
        }
        walkHome();
        advanceMineImages();
        m_workState = 2;
        break;
    case 2:
    // Coming home with cargo and coming home after a pause share this step, so 4 and 3 also lead
    // to a production timer and a delivery.
    case 3:
        showWorker(false);
        startTimer(m_productionPeriod);
        m_workState = 0;
        break;
    case 4:
        sendHome();
        m_workState = 3;
        break;
    default:
        break;
    }
}

void GMineNode::advanceMineImages() {
    const CBaseNode* site = m_workSite != nullptr ? m_workSite->getTemplateRoot() : nullptr;
    ++s_mineCounter;
    // The images run downwards: counts 1, 2 and 3 show "mine2", "mine1" and "mine3", each hiding
    // the one before. Count 3 becomes 0 within the call, so getSiteImageCounter answers 0 to 2.
    if (s_mineCounter == 3) {
        s_mineCounter = 0;
        swapParts(site, "mine1", "mine3");
        playState(findDirectChild(site, "mine3"), "work");
    } else if (s_mineCounter == 2) {
        swapParts(site, "mine2", "mine1");
    } else if (s_mineCounter == 1) {
        swapParts(site, "mine3", "mine2");
    }
}

void GMineNode::resetSiteImages() {
    s_mineCounter = 0;
}

int32_t GMineNode::getSiteImageCounter() {
    return s_mineCounter;
}

} // namespace game
