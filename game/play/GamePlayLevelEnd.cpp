// The play scene's objectives panel and the level end: the victory sequence, the celebration and
// the hand-over to the results scene.
#include "game/play/GamePlayScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/gui/TextNode.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/io/XmlReader.h"
#include "engine/scene/SceneManager.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelObjectives.h"
#include "game/objects/LevelParts.h"
#include "game/shell/GameController.h"
#include "game/shell/SceneParts.h"
#include "game/shell/SoundCueNames.h"
#include "game/story/LevelResultsScene.h"
#include "game/units/WorkerNode.h"

namespace game {

using namespace tov;

namespace {

// The rows of the objectives panel, "task1" to "task9"; "task0" names a row on its way to the end.
constexpr int32_t kRowCount = 9;
// Of the rows only the first three are shown; a completion there moves the rows below up.
constexpr uint32_t kShownRows = 3;
// The victory sequence's length before the results scene opens, ms.
constexpr int32_t kVictoryLengthMs = 4000;
// The fireworks and the lightning strikes over the enemies.
constexpr uint32_t kEffectCount = 4;
constexpr int32_t kCelebrationHit = 1000;
constexpr float kLightningDepth = 1500.0f;

const char16_t kResultsScene[] = u"scenes/LevelResultsScene.tscn";
const char16_t kAwardsConfig[] = u"scenes/AwardsConfig.xml";

core::CString rowName(int32_t k) {
    core::CString name("task");
    name.appendInt(k);
    return name;
}

scene::CBaseNode* findRow(const IGamePlayScene* scene, int32_t k) {
    return findInterfacePart(scene, rowName(k).c_str());
}

void setRowText(scene::CBaseNode* row, const core::CStringW& text) {
    if (scene::CTextNode* label = castTo<scene::CTextNode>(row)) {
        label->setText(text);
    }
}

void renameRow(const IGamePlayScene* scene, int32_t from, int32_t to) {
    if (scene::CBaseNode* row = findRow(scene, from)) {
        row->setName(core::CName(rowName(to).c_str()));
    }
}

// The rows below a completed row at index move up one place each: the first state plays on the
// row that takes the completed one's place, and so on down to "task4", which comes into view.
void moveRowsUp(const IGamePlayScene* scene, uint32_t index) {
    static const char* const kMoveStates[] = {"2-1", "3-2", "1-3"};
    for (uint32_t row = index; row < kShownRows; ++row) {
        playState(findRow(scene, static_cast<int32_t>(row) + 2), kMoveStates[row]);
    }
    for (int32_t k = static_cast<int32_t>(index) + 2; k <= kRowCount; ++k) {
        renameRow(scene, k, k - 1);
    }
    renameRow(scene, 0, kRowCount);
    setVisibleIfAny(findRow(scene, 4), true);
}

void playOnChildren(scene::CBaseNode* node, const char* state) {
    for (uint32_t i = 0; node != nullptr && i < kEffectCount && i < node->getChildCount(); ++i) {
        playState(node->getChild(i), state);
    }
}

} // namespace

void GGamePlayScene::updateObjectives() {
    if (m_levelWon || m_graph == nullptr || m_graph->getObjectives() == nullptr) {
        return;
    }
    core::CArray<ILevelObjective*>& shown = m_graph->getObjectives()->getShown();
    const uint32_t count = shown.size();
    for (uint32_t i = 0; i < count; ++i) {
        ILevelObjective* objective = shown[i];
        scene::CBaseNode* row = findRow(this, static_cast<int32_t>(i) + 1);
        if (!objective->isComplete(*this)) {
            const core::CStringW text = objective->getText(*this);
            setRowText(row, text);
            if (!text.empty()) {
                setVisibleIfAny(findDirectChild(row, "m"), true);
            }
            continue;
        }
        setRowText(row, core::CStringW());
        if (i < kShownRows) {
            playSoundCue(getSoundCueNames().Task_Ready);
            setVisibleIfAny(row, false);
            setVisibleIfAny(findDirectChild(row, "m"), false);
            if (row != nullptr) {
                row->setName(core::CName(rowName(0).c_str()));
            }
            if (i == 0 && count == 1) {
                m_levelWon = true;
            }
            moveRowsUp(this, i);
        }
        // Read before the objective goes: the level's other objectives test the flag.
        if (objective->isSuperObjective()) {
            m_superObjectiveComplete = true;
        }
        delete objective;
        shown.erase(i);
        return;
    }
}

void GGamePlayScene::updateVictory(uint32_t elapsed) {
    if (!m_finishAllowed) {
        return;
    }
    if (!m_victoryStarted) {
        m_victoryStarted = true;
        if (audio::CSoundManager* sounds = findSoundManager()) {
            // The music, group 1, plays on.
            for (int32_t group : {0, 2, 3}) {
                sounds->stopGroup(group);
            }
        }
        playSoundCue(getSoundCueNames().Level_End);
        scene::CBaseNode* fireworks = findInterfacePart(this, "salut");
        setVisibleIfAny(fireworks, true);
        playOnChildren(fireworks, "work");
        if (m_graph != nullptr && !m_graph->getEndDialog().Left.empty()) {
            const GStageDialog& dialog = m_graph->getEndDialog();
            showDialog(dialog.String, dialog.Left, dialog.Right);
        }
        celebrateFinish();
    }
    m_victoryElapsedMs += static_cast<int32_t>(elapsed);
    if (m_victoryElapsedMs >= kVictoryLengthMs) {
        setVisibleIfAny(findInterfacePart(this, "salut"), false);
        openLevelResults();
    }
}

void GGamePlayScene::openLevelResults() {
    // Without a results scene the tick goes on calling; the record is merged only once.
    if (m_levelRecordMerged) {
        return;
    }
    const int32_t level = getLevelNumber();
    scene::CBaseNode* root = loadContent<scene::CBaseNode>(core::CStringW(kResultsScene));
    GLevelResultsScene* results = castTo<GLevelResultsScene>(root);
    if (results == nullptr) {
        releaseContent(root);
        core::getLogger()->log(core::CStringW(u"Can't open the level results scene ") + kResultsScene,
                               core::LOG_ERROR);
    } else {
        results->setVictory(true);
        results->setLevelTime(static_cast<float>(m_levelTimeMs));
        results->setMedal(static_cast<MedalType>(m_medalPhase));
    }
    m_levelStats.markLevelFinished(level);
    if (results != nullptr) {
        results->setLevelStats(m_levelStats);
        io::IVirtualFileSystem* files = findFileSystem();
        if (io::IXmlReader* reader =
                files != nullptr ? files->openXmlReader(core::CStringW(kAwardsConfig)) : nullptr) {
            results->loadAwardsConfig(reader);
            reader->release();
        }
        // The results scene reads the player's totals as they were before this level.
        navigateTo(results, true, scene::getNavFromName(), scene::getNavToName());
    }
    m_levelRecordMerged = true;
    if (GGameController* controller = GGameController::getInstance()) {
        controller->getAwardStats().accumulate(m_levelStats, level, m_medalPhase);
    }
    releaseContent(results);
}

void GGamePlayScene::celebrateFinish() {
    if (m_humanController != nullptr) {
        for (uint32_t i = 0; i < m_humanController->getWarriorCount(); ++i) {
            m_humanController->getWarrior(i)->playStaticAnimation(core::CString());
        }
        for (uint32_t i = 0; i < m_humanController->getWorkerCount(); ++i) {
            CWorkerNode* worker = m_humanController->getWorker(i);
            worker->setAnimationPrefix(core::CString());
            worker->setDirection(core::CString(i % 2 == 0 ? "fun1" : "fun2"));
            worker->playMoveAnimation();
        }
    }
    if (m_enemyController != nullptr) {
        scene::CBaseNode* lightning = findInterfacePart(this, "lightning");
        for (uint32_t i = 0; i < m_enemyController->getEnemyCount(); ++i) {
            CNewEnemyNode* enemy = m_enemyController->getEnemy(i);
            enemy->takeHit(kCelebrationHit, 0);
            if (lightning == nullptr || i >= kEffectCount || i >= lightning->getChildCount()) {
                continue;
            }
            scene::CBaseNode* strike = lightning->getChild(i);
            const core::CVector3d at = enemy->getPosition();
            strike->setPosition(core::CVector3d(at.x, at.y, kLightningDepth));
            playState(strike, "work");
        }
    }
}

} // namespace game
