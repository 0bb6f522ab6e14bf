/*
 * Reads a level's tutorial tasks from XML and runs them one at a time against the live scene.
 * After load has pointed m_current at the first task, update drives the rest: it waits until
 * startHolds is true, puts up text, image and arrow, then polls finishHolds and moves on through
 * endTask. m_timer serves both phases and returns to zero at each change, so start delay and
 * duration are measured separately. The condition and display helpers use m_scene unchecked
 * because update returns early without a scene. Objects referred to by place must exist before
 * load, which reads their positions.
 */
#include "game/level/LevelTutorial.h"

#include "engine/core/Logger.h"
#include "engine/core/Name.h"
#include "engine/gui/TextNode.h"
#include "engine/gui/WidgetParts.h"
#include "engine/io/Dictionary.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/XmlReader.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/BaseNode.h"
#include "game/level/DataReader.h"
#include "game/level/PlayScene.h"
#include "game/level/Units.h"
#include "game/objects/LevelParts.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/shell/BaseScene.h"
#include "game/story/AwardStats.h"

namespace game {

using tov::core::CName;
using tov::core::CString;
using tov::core::CStringW;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CTextNode;

namespace {

// The depth at which the arrow draws over the level.
constexpr float kArrowDepth = 1000.0f;
// Only x differs between the two panel places, by 500. The right one needs a HintPos of exactly
// "right"; any other text selects the left one.
const CVector3d kPanelRight(774.0f, 65.0f, 500.0f);
const CVector3d kPanelLeft(274.0f, 65.0f, 500.0f);

// Selects the text node that ends up with the hint. showHint makes the other two visible as well,
// so they have to be empty.
enum HintText { HINT_TEXT_LEFT, HINT_TEXT_RIGHT, HINT_TEXT_TOP };
// HINT_HIDE_IMAGE turns the entry's image off instead of on. The two arrow values ask a unit
// controller to show its own arrows, which are separate from m_arrow.
enum HintAction { HINT_NONE, HINT_HIDE_IMAGE, HINT_ENEMY_ARROWS, HINT_WARRIOR_ARROWS };

// One exception to the plain layout, matched by dictionary key. A hint without an entry keeps what
// showHint sets up: the left text and the "img" child.
struct SHintEntry {
    const char16_t* key;
    HintText text;
    // The panel's child shown besides "img" (hidden for HINT_HIDE_IMAGE); null: none.
    const char* image;
    HintAction action;
};

// Keys are compared exactly and the first match is taken, so a second row for the same key would
// have no effect. Tutorial7_0, for instance, empties the left text, puts the words in the right
// one and shows "sun_tower" beside "img".
const SHintEntry kHints[] = {
    {u"Tutorial1_5", HINT_TEXT_RIGHT, "farm", HINT_NONE},
    {u"Tutorial1_6", HINT_TEXT_LEFT, "farm", HINT_HIDE_IMAGE},
    {u"Tutorial3_2", HINT_TEXT_LEFT, nullptr, HINT_ENEMY_ARROWS},
    {u"Tutorial3_4", HINT_TEXT_LEFT, nullptr, HINT_ENEMY_ARROWS},
    {u"Tutorial45_1", HINT_TEXT_LEFT, nullptr, HINT_ENEMY_ARROWS},
    {u"Tutorial3_5", HINT_TEXT_LEFT, nullptr, HINT_WARRIOR_ARROWS},
    {u"Tutorial3_6", HINT_TEXT_RIGHT, "lair", HINT_NONE},
    {u"Tutorial7_0", HINT_TEXT_RIGHT, "sun_tower", HINT_NONE},
    {u"Tutorial7_1", HINT_TEXT_RIGHT, "sun_tower", HINT_NONE},
    {u"Tutorial13_2", HINT_TEXT_TOP, "rain_warrior_enemy", HINT_NONE},
    {u"Tutorial13_3", HINT_TEXT_TOP, "rain_warrior", HINT_NONE},
    {u"Tutorial15_0", HINT_TEXT_RIGHT, "wind_tower", HINT_NONE},
    {u"Tutorial23_3", HINT_TEXT_RIGHT, "wind_tower", HINT_NONE},
    {u"Tutorial18_1", HINT_TEXT_TOP, "sun_warrior_enemy", HINT_NONE},
    {u"Tutorial18_2", HINT_TEXT_TOP, "sun_warrior", HINT_NONE},
    {u"Tutorial23_1", HINT_TEXT_TOP, "wind_warrior_enemy", HINT_NONE},
    {u"Tutorial23_2", HINT_TEXT_TOP, "wind_warrior", HINT_NONE},
    {u"Tutorial26_0", HINT_TEXT_RIGHT, "lightning_tower", HINT_NONE},
    {u"Tutorial28_1", HINT_TEXT_TOP, "lightning_warrior_enemy", HINT_NONE},
    {u"Tutorial28_2", HINT_TEXT_TOP, "lightning_warrior", HINT_NONE},
    {u"Tutorial31_3", HINT_TEXT_TOP, "lightning_warrior_enemy1", HINT_NONE},
    {u"Tutorial40_1", HINT_TEXT_TOP, "snow_warrior_enemy", HINT_NONE},
    {u"Tutorial40_2", HINT_TEXT_TOP, "snow_warrior", HINT_NONE},
};

const SHintEntry* findHint(const CStringW& key) {
    for (const SHintEntry& entry : kHints) {
        if (key == entry.key) {
            return &entry;
        }
    }
    return nullptr;
}

// Without an active player (no device yet) the hints follow the new profile's default, on.
bool hintsActive() {
    // Read anew at each call, so a changed setting counts from the next task that starts; a hint
    // already up is not revisited.
    const tov::CProfile* profile = getActivePlayerProfile();
    return profile == nullptr || profile->getBool("TutorialActive");
}

// Compares net amounts: 10 wood earned and 10 spent between the snapshot and the check count as no
// change.
bool sameAmounts(const SResourceAmounts& a, const SResourceAmounts& b) {
    return a.food == b.food && a.wood == b.wood && a.gold == b.gold;
}

void setTextIfAny(CTextNode* node, const CStringW& text) {
    if (node != nullptr) {
        node->setText(text);
    }
}

// The node of a level object, where the scene's object is one; its position places the arrow.
const CUniversalObjectNode* objectNode(const ILevelObject* object) {
    return dynamic_cast<const CUniversalObjectNode*>(object);
}

// Writes a bar, the type and stage such as "farm 2", and the bar again. It runs before the search,
// so no "pos" line after it means that nothing matched.
void logObjectSearch(const CString& objectType, int32_t stage) {
    const CString bar("%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%");
    CString line = objectType + " ";
    line.appendInt(stage);
    tov::core::CLogger* logger = tov::core::getLogger();
    logger->log(bar, tov::core::LOG_INFO);
    logger->log(line, tov::core::LOG_INFO);
    logger->log(bar, tov::core::LOG_INFO);
}

} // namespace

CLevelTutorial::CLevelTutorial(IGamePlayScene* scene) : m_scene(scene) {
    const CBaseNode* interfaceNode = scene != nullptr ? scene->getInterfaceNode() : nullptr;
    tov::scene::holdPart(m_arrow, interfaceNode, CName("arrow_tutorial"));
    tov::scene::holdPart(m_hintPanel, interfaceNode, CName("tutorial_list"));
    // The texts are looked up inside the panel, so the panel has to be held first.
    tov::scene::holdPart(m_textLeft, m_hintPanel, CName("text"));
    tov::scene::holdPart(m_textRight, m_hintPanel, CName("text_right"));
    tov::scene::holdPart(m_textTop, m_hintPanel, CName("text_top"));
    if (scene != nullptr) {
        m_startResources = scene->getResources();
    }
}

// Drops the references taken in the constructor. m_scene is only borrowed and is not released.
CLevelTutorial::~CLevelTutorial() {
    tov::releaseAndClear(m_arrow);
    tov::releaseAndClear(m_hintPanel);
    tov::releaseAndClear(m_textLeft);
    tov::releaseAndClear(m_textRight);
    tov::releaseAndClear(m_textTop);
}

// "Task" opens a new record and the elements after it are applied to the latest one. The list is
// not cleared, so a second call adds to the tasks already there and starts again from the first.
bool CLevelTutorial::load(tov::io::IXmlReader* reader) {
    const bool complete = readElementsUntilEnd(reader, u"Tutorial", "Tutorial", [&] {
        if (reader->getNodeName() == u"Task") {
            m_tasks.push_back(TutorialTask());
        } else if (!m_tasks.empty()) {
            applyElement(reader, m_tasks.back());
        }
        return true;
    });
    // Set even when the input broke off, so the tasks read before the break still run.
    m_current = m_tasks.empty() ? -1 : 0;
    return complete;
}

// Unknown elements and types leave the defaults, so a task without a usable Start begins by time.
// Several Finish elements add up and whichever condition holds first ends the task, whereas a
// later Start of a known type replaces the earlier kind.
void CLevelTutorial::applyElement(tov::io::IXmlReader* reader, TutorialTask& task) {
    const CStringW& name = reader->getNodeName();
    if (name == u"Start") {
        const CString type = narrowAttribute(reader, u"Type");
        if (type == "time") {
            task.startKind = TUTORIAL_START_TIME;
            task.startTime = static_cast<uint32_t>(intAttribute(reader, u"Value"));
        } else if (type == "resource") {
            task.startKind = TUTORIAL_START_RESOURCE;
            task.startResources = {intAttribute(reader, u"Food"), intAttribute(reader, u"Wood"),
                                   intAttribute(reader, u"Gold")};
        } else if (type == "object") {
            task.startKind = TUTORIAL_START_OBJECT;
            task.startObject = narrowAttribute(reader, u"Value");
            task.startCount = static_cast<uint32_t>(intAttribute(reader, u"Count"));
            task.startStage = intAttribute(reader, u"Stage");
        } else if (type == "warrior" || type == "new_enemy") {
            task.startKind = type == "warrior" ? TUTORIAL_START_WARRIOR : TUTORIAL_START_NEW_ENEMY;
            task.startCount = static_cast<uint32_t>(intAttribute(reader, u"Count"));
        } else if (type == "death_enemy") {
            task.startKind = TUTORIAL_START_DEATH_ENEMY;
        }
    } else if (name == u"DisableObjects") {
        // Zero makes the task ignore presses; then only its finish conditions can end it.
        task.dismissable = intAttribute(reader, u"Type") != 0;
    } else if (name == u"TextHint") {
        task.textHint = reader->getAttributeValue(u"Name");
    } else if (name == u"HintPos") {
        task.hintPos = narrowAttribute(reader, u"Name");
    } else if (name == u"Duration") {
        task.duration = intAttribute(reader, u"Value");
    } else if (name == u"Position") {
        readPosition(reader, task);
    } else if (name == u"Finish") {
        const CString type = narrowAttribute(reader, u"Type");
        if (type == "object") {
            task.finishObject = narrowAttribute(reader, u"Value");
            // The object is named by type or, when Value is empty, by its place. The place is read
            // only in the second case; otherwise finishPlacePos stays -1.
            if (task.finishObject.empty()) {
                task.finishPlacePos = intAttribute(reader, u"Place_pos");
            }
            task.finishStage = intAttribute(reader, u"Stage");
            task.finishNotStage = intAttribute(reader, u"NotStage");
        } else if (type == "inequality") {
            task.finishOnResourceChange = true;
        } else if (type == "warrior") {
            task.finishOnWarrior = true;
        } else if (type == "finish_kill") {
            task.finishOnKill = true;
        }
    }
}

// Builds the arrow's position from up to two parts: the offset in "3df" and the position of the
// object at "Object_place_pos". An offset of (10, -40) and an object at (300, 200) give (310,
// 160). An object named by type waits for showArrow, which searches the scene as it is when the
// task starts.
void CLevelTutorial::readPosition(tov::io::IXmlReader* reader, TutorialTask& task) {
    const CStringW& text = reader->getAttributeValue(u"3df");
    if (!text.empty()) {
        task.position = CVector3d::fromString(text);
        task.position.z = kArrowDepth;
    }
    const CUniversalObjectNode* object =
        m_scene != nullptr ? m_scene->getObjectByPlace(intAttribute(reader, u"Object_place_pos")) : nullptr;
    if (object != nullptr) {
        task.position += object->getPosition();
        // The addition also changed the depth, so z is set back to the arrow's own.
        task.position.z = kArrowDepth;
    }
    task.arrowState = narrowAttribute(reader, u"arrow_state");
    task.objectType = narrowAttribute(reader, u"Object_type");
    if (!task.objectType.empty()) {
        task.objPosStage = intAttribute(reader, u"ObjPosStage");
        task.position.z = kArrowDepth;
    }
}

// False does not mean that the tutorial is over: ending a task returns it even when another task
// follows. getCurrentTask tells the two cases apart.
bool CLevelTutorial::update(uint32_t elapsedMs) {
    m_timer += elapsedMs;
    if (m_current < 0 || m_scene == nullptr) {
        return false;
    }
    TutorialTask& task = m_tasks[static_cast<uint32_t>(m_current)];
    if (!m_shown) {
        if (!startHolds(task)) {
            return true;
        }
        m_shown = true;
        // Timer and snapshot are renewed here so that the waiting time and any income earned while
        // waiting do not count toward the finish.
        m_timer = 0;
        m_startResources = m_scene->getResources();
        // A goal the player has already met ends the task before its hint appears.
        if (finishHolds(task, true)) {
            endTask();
            return false;
        }
        showHint(task);
        showArrow(task, hintsActive());
        return true;
    }
    if (finishHolds(task, false)) {
        endTask();
        return false;
    }
    return true;
}

// Counts are lower bounds, so going past them also starts the task. A missing controller keeps it
// waiting.
bool CLevelTutorial::startHolds(const TutorialTask& task) const {
    switch (task.startKind) {
    case TUTORIAL_START_TIME:
        // Strictly greater: with startTime 1000 and ticks of 100 ms the task starts at 1100, not
        // at 1000.
        return m_timer > task.startTime;
    case TUTORIAL_START_RESOURCE:
        return m_scene->getFood() >= task.startResources.food &&
               m_scene->getWood() >= task.startResources.wood &&
               m_scene->getGold() >= task.startResources.gold;
    case TUTORIAL_START_OBJECT: {
        uint32_t count = 0;
        for (uint32_t i = 0; i < m_scene->getLevelObjectCount(); ++i) {
            const ILevelObject* object = m_scene->getLevelObject(i);
            // An object at any other stage is not counted, even if that stage is higher.
            if (object != nullptr && object->getConfigName() == task.startObject &&
                object->getStageIndex() == task.startStage) {
                ++count;
            }
        }
        return count >= task.startCount;
    }
    case TUTORIAL_START_WARRIOR: {
        const IHumanController* human = m_scene->getHumanController();
        return human != nullptr && human->getWarriorCount() >= task.startCount;
    }
    case TUTORIAL_START_NEW_ENEMY: {
        const IEnemyController* enemies = m_scene->getEnemyController();
        return enemies != nullptr && enemies->getEnemyCount() >= task.startCount;
    }
    case TUTORIAL_START_DEATH_ENEMY: {
        const IEnemyController* enemies = m_scene->getEnemyController();
        return enemies != nullptr && enemies->getKilledCount() >= 1;
    }
    }
    return false;
}

// One condition is enough. startingTick leaves out duration and resource change, whose timer and
// snapshot have just been reset; the other conditions may already be true when the task starts.
bool CLevelTutorial::finishHolds(const TutorialTask& task, bool startingTick) const {
    for (uint32_t i = 0; i < m_scene->getLevelObjectCount(); ++i) {
        const ILevelObject* object = m_scene->getLevelObject(i);
        if (object != nullptr && object->getConfigName() == task.finishObject &&
            object->getStageIndex() == task.finishStage) {
            return true;
        }
    }
    if (const CUniversalObjectNode* placed = m_scene->getObjectByPlace(task.finishPlacePos)) {
        const int32_t stage = placed->getStageIndex();
        // With NotStage 0 the object must have its stage started, have stage -1 or stand at
        // finishStage. With another value, say 2, any stage but 2 ends the task and finishStage
        // plays no part in this check.
        if (task.finishNotStage == 0) {
            if (placed->isStageStarted() || stage == -1 || stage == task.finishStage) {
                return true;
            }
        } else if (stage != task.finishNotStage) {
            return true;
        }
    }
    if (!startingTick) {
        // Any duration but -1 shuts out the resource change, so a task that finishes on a change
        // needs -1. The default of 0 ends the task on the first later tick that adds time.
        if (task.duration != -1) {
            // Widened to 64 bits so that the unsigned timer and the signed duration compare by
            // value.
            if (static_cast<int64_t>(m_timer) > task.duration) {
                return true;
            }
        } else if (task.finishOnResourceChange && !sameAmounts(m_scene->getResources(), m_startResources)) {
            return true;
        }
    }
    if (task.finishOnWarrior) {
        const IHumanController* human = m_scene->getHumanController();
        if (human != nullptr && human->getWarriorCount() >= 1) {
            return true;
        }
    }
    if (task.finishOnKill) {
        const IEnemyController* enemies = m_scene->getEnemyController();
        if (enemies != nullptr && enemies->getKilledCount() >= 1) {
            return true;
        }
    }
    return false;
}

// A text equal to the key between percent signs, such as "%Tutorial1_5%", counts as no text. In
// that case, and without a key or dictionary, the panel is left as it was, while update still goes
// on to the arrow.
void CLevelTutorial::showHint(const TutorialTask& task) {
    if (task.textHint.empty()) {
        return;
    }
    tov::CEngineServices* services = tov::getEngineServices();
    tov::CDictionary* dictionary = services != nullptr ? services->getDictionary() : nullptr;
    if (dictionary == nullptr) {
        return;
    }
    const CString key(task.textHint);
    const CStringW text = dictionary->getText(key);
    if (text == CStringW(u"%") + task.textHint + CStringW(u"%")) {
        return;
    }
    if (!hintsActive()) {
        setVisibleIfAny(m_hintPanel, false);
        return;
    }
    setTextIfAny(m_textLeft, text);
    if (m_hintPanel != nullptr) {
        m_hintPanel->setPosition(task.hintPos == "right" ? kPanelRight : kPanelLeft);
        m_hintPanel->setVisible(true);
        // Removes the image of an earlier hint. The texts are children of the panel too, so they
        // must be shown again after this loop, not before it.
        for (uint32_t i = 0; i < m_hintPanel->getChildCount(); ++i) {
            m_hintPanel->getChild(i)->setVisible(false);
        }
        setVisibleIfAny(findDirectChild(m_hintPanel, "img"), true);
    }
    setVisibleIfAny(m_textLeft, true);
    setVisibleIfAny(m_textRight, true);
    setVisibleIfAny(m_textTop, true);
    applyHintTable(task, text);
}

// Runs last because it adjusts the layout showHint has just set. It is reached only with hints
// active, so the unit arrows are not requested while hints are off.
void CLevelTutorial::applyHintTable(const TutorialTask& task, const CStringW& text) {
    const SHintEntry* hint = findHint(task.textHint);
    if (hint == nullptr) {
        return;
    }
    if (hint->text != HINT_TEXT_LEFT) {
        setTextIfAny(m_textLeft, CStringW());
        setTextIfAny(hint->text == HINT_TEXT_RIGHT ? m_textRight : m_textTop, text);
    }
    if (hint->image != nullptr) {
        setVisibleIfAny(findDirectChild(m_hintPanel, hint->image), hint->action != HINT_HIDE_IMAGE);
    }
    if (hint->action == HINT_ENEMY_ARROWS) {
        if (IEnemyController* enemies = m_scene->getEnemyController()) {
            enemies->showEnemyArrows();
        }
    } else if (hint->action == HINT_WARRIOR_ARROWS) {
        if (IHumanController* human = m_scene->getHumanController()) {
            human->showWarriorArrows();
        }
    }
}

// A named arrow state is played without moving the arrow. Otherwise the first object of the wanted
// type and stage is added to task.position, which places the arrow. The sum is stored in the task,
// so a second call would add the object again; update calls this once, when the task starts.
void CLevelTutorial::showArrow(TutorialTask& task, bool active) {
    if (!task.arrowState.empty()) {
        playState(m_arrow, task.arrowState.c_str());
    } else {
        if (!task.objectType.empty()) {
            logObjectSearch(task.objectType, task.objPosStage);
            for (uint32_t i = 0; i < m_scene->getLevelObjectCount(); ++i) {
                const ILevelObject* object = m_scene->getLevelObject(i);
                if (object == nullptr || object->getConfigName() != task.objectType ||
                    object->getStageIndex() != task.objPosStage) {
                    continue;
                }
                if (const CUniversalObjectNode* node = objectNode(object)) {
                    // The position has served as an offset until now: (0, -50) with an object at
                    // (400, 300) gives (400, 250).
                    task.position += node->getPosition();
                }
                task.position.z = kArrowDepth;
                CString line("pos ");
                line += task.position.x;
                line += " ";
                line += task.position.y;
                tov::core::getLogger()->log(line, tov::core::LOG_INFO);
                break;
            }
        }
        playState(m_arrow, "default");
        if (m_arrow != nullptr) {
            m_arrow->setPosition(task.position);
        }
    }
    // With hints off the arrow is still prepared and merely stays hidden.
    setVisibleIfAny(m_arrow, active);
}

// The texts are emptied because showHint shows all three but writes only the left one at first;
// old words in the right or top node would appear with the next hint. Unit arrows raised by
// applyHintTable are not touched.
void CLevelTutorial::clearHint() {
    setVisibleIfAny(m_hintPanel, false);
    setTextIfAny(m_textLeft, CStringW());
    setTextIfAny(m_textRight, CStringW());
    setTextIfAny(m_textTop, CStringW());
    setVisibleIfAny(m_arrow, false);
}

// The timer restarts so that the next task's startTime counts from this moment. With three tasks
// the index runs 0, 1, 2 and then -1, after which update only adds to the timer.
void CLevelTutorial::endTask() {
    m_shown = false;
    m_timer = 0;
    clearHint();
    ++m_current;
    if (m_current >= static_cast<int32_t>(m_tasks.size())) {
        m_current = -1;
    }
}

// Without a current task a press still clears the hint. Otherwise the task ends through endTask,
// just as when a finish condition holds, and the next one takes over.
void CLevelTutorial::dismissTask() {
    if (m_current < 0) {
        clearHint();
        return;
    }
    if (m_tasks[static_cast<uint32_t>(m_current)].dismissable) {
        endTask();
    }
}

} // namespace game
