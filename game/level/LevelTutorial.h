#pragma once

// The level tutorial of "levels/<n>/tutorial.xml": tasks taken one after another, each waiting for
// its start condition, then showing a hint text, an image and an arrow in the level's interface
// until its finish condition holds or the player dismisses it. The hints show only while the active
// player's "TutorialActive" is true; the tasks progress either way.

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "game/level/ResourceAmounts.h"

#include <cstdint>

namespace tov {
namespace io {
class IXmlReader;
} // namespace io
namespace scene {
class CBaseNode;
class CTextNode;
} // namespace scene
} // namespace tov

namespace game {

class IGamePlayScene;

// What starts a task.
enum TutorialStartKind : int32_t {
    TUTORIAL_START_TIME = 0,
    TUTORIAL_START_RESOURCE = 1,
    TUTORIAL_START_OBJECT = 2,
    TUTORIAL_START_WARRIOR = 3,
    TUTORIAL_START_NEW_ENEMY = 4,
    TUTORIAL_START_DEATH_ENEMY = 5,
};

// One "Task" element.
struct TutorialTask {
    TutorialStartKind startKind = TUTORIAL_START_TIME;
    tov::core::CString startObject;
    uint32_t startCount = 0;
    int32_t startStage = -1;
    // Ms since the previous task ended.
    uint32_t startTime = 1000;
    SResourceAmounts startResources;
    // Whether a press on the hint panel ends the task.
    bool dismissable = true;
    // The dictionary key of the hint.
    tov::core::CStringW textHint;
    // Ms from the start; -1: no time limit.
    int32_t duration = 0;
    // The arrow's place in the interface; depth 1000 once set.
    tov::core::CVector3d position;
    tov::core::CString objectType;
    int32_t objPosStage = 0;
    tov::core::CString arrowState;
    tov::core::CString finishObject;
    int32_t finishStage = -1;
    int32_t finishNotStage = 0;
    int32_t finishPlacePos = -1;
    tov::core::CString hintPos = "left";
    bool finishOnResourceChange = false;
    bool finishOnWarrior = false;
    bool finishOnKill = false;
};

class CLevelTutorial : public virtual tov::IReferenceCounted {
public:
    // Finds the arrow "arrow_tutorial" and the panel "tutorial_list" among the interface's direct
    // children, and the panel's texts "text", "text_right" and "text_top"; a missing node is
    // skipped wherever it is used. scene must outlive the tutorial.
    explicit CLevelTutorial(IGamePlayScene* scene);

    // Reads the tasks up to the closing tag "Tutorial"; elements before the first "Task" are
    // skipped. False for a null reader and, with an ERR line, when the input ends before that tag
    // (the tasks read stay).
    bool load(tov::io::IXmlReader* reader);
    // One tick of elapsed ms; false without a current task or when a task has just ended.
    bool update(uint32_t elapsedMs);
    // A press on the hint panel: ends the current task when it is dismissable.
    void dismissTask();

    const tov::core::CArray<TutorialTask>& getTasks() const { return m_tasks; }
    // The index of the current task; -1 when none is left.
    int32_t getCurrentTask() const { return m_current; }
    // Whether the current task has started and its hint is up.
    bool isShown() const { return m_shown; }

protected:
    ~CLevelTutorial() override;

private:
    void applyElement(tov::io::IXmlReader* reader, TutorialTask& task);
    void readPosition(tov::io::IXmlReader* reader, TutorialTask& task);
    bool startHolds(const TutorialTask& task) const;
    bool finishHolds(const TutorialTask& task, bool startingTick) const;
    void showHint(const TutorialTask& task);
    void applyHintTable(const TutorialTask& task, const tov::core::CStringW& text);
    void showArrow(TutorialTask& task, bool active);
    void endTask();
    void clearHint();

    tov::core::CArray<TutorialTask> m_tasks;
    IGamePlayScene* m_scene = nullptr;
    int32_t m_current = -1;
    uint32_t m_timer = 0;
    // Each holds a reference of its own.
    tov::scene::CBaseNode* m_arrow = nullptr;
    tov::scene::CBaseNode* m_hintPanel = nullptr;
    tov::scene::CTextNode* m_textLeft = nullptr;
    tov::scene::CTextNode* m_textRight = nullptr;
    tov::scene::CTextNode* m_textTop = nullptr;
    bool m_shown = false;
    SResourceAmounts m_startResources;
};

} // namespace game
