// The objectives panel and the level end: rows that move up as objectives complete, the victory
// sequence, the celebration, the finishing pause and the hand-over to the level results.
#include "game/play/GamePlayScene.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelObjectives.h"
#include "game/shell/GameController.h"
#include "game/story/LevelResultsScene.h"
#include "game/units/WorkerNode.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaySceneSupport.h"
#include "tests/support/ShellSupport.h"
#include "tests/support/StoryScenes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tov;
using content::CCreationParams;

namespace {

// An objective a test completes; its deletion is noted in deleted, with whether the scene's
// super-objective flag was set by then.
class CFakeObjective : public game::ILevelObjective {
public:
    // The list is borrowed, not owned, and must outlive the objective, because the destructor
    // writes to it.
    CFakeObjective(std::string name, std::vector<std::string>* deleted)
        : m_name(std::move(name)), m_deleted(deleted) {}
    // Notes the name, followed by the flag if the last answer was "complete". A finished objective
    // leaves a line like "first flag set", an unfinished one just its name.
    ~CFakeObjective() override {
        std::string line = m_name;
        if (m_scene != nullptr && m_reportedComplete) {
            line += m_scene->isSuperObjectiveComplete() ? " flag set" : " flag clear";
        }
        m_deleted->push_back(line);
    }

    // Remembers the scene and the answer, because the destructor is given neither. Each query
    // overwrites the last, so just the latest answer counts.
    bool isComplete(const game::IGamePlayScene& scene) override {
        m_scene = &scene;
        m_reportedComplete = complete;
        return complete;
    }
    core::CStringW getInfoText() const override { return core::CStringW(); }
    core::CStringW getText(const game::IGamePlayScene&) override {
        return core::CStringW(core::CString(text.c_str()));
    }
    bool isSuperObjective() const override { return super; }
    void load(io::IXmlReader*) override {}

    // Set by the tests between passes; the scene sees the change the next time it asks.
    bool complete = false;
    bool super = false;
    std::string text;

private:
    std::string m_name;
    std::vector<std::string>* m_deleted;
    // The scene that asked; read only when this objective reported itself complete, so while the
    // scene deletes it.
    const game::IGamePlayScene* m_scene = nullptr;
    bool m_reportedComplete = false;
};

// Units that note what the celebration asks of them.
std::vector<std::string>* g_units = nullptr;

class CNotingWarrior : public game::CWarriorNode {
public:
    using CWarriorNode::CWarriorNode;
    // Notes the call and plays nothing. An empty prefix gives "warrior0 stands ''", the quotes
    // making the emptiness visible.
    void playStaticAnimation(const core::CString& prefix) override {
        g_units->push_back(std::string(getName().getString().c_str()) + " stands '" + prefix.c_str() + "'");
    }
};

class CNotingEnemy : public game::CNewEnemyNode {
public:
    using CNewEnemyNode::CNewEnemyNode;
    // Notes damage and delay without calling the base class, so the enemy loses no health and the
    // celebration can go through the whole list undisturbed.
    bool takeHit(int32_t damage, int32_t blastDelayMs) override {
        g_units->push_back(std::string(getName().getString().c_str()) + " hit " + std::to_string(damage) +
                           " " + std::to_string(blastDelayMs));
        return false;
    }
};

class CNotingHumanController : public game::CHumanControllerNode {
public:
    using CHumanControllerNode::CHumanControllerNode;
    // Takes the place of the base method so that the people's list holds noting warriors. The name
    // uses the list's size before the append, so the first is warrior0.
    void addWarrior() override {
        CNotingWarrior* warrior = new CNotingWarrior(CCreationParams(), this, getSceneManager());
        warrior->setName(core::CName(("warrior" + std::to_string(m_warriors.size())).c_str()));
        m_warriors.push_back(warrior);
    }
};

class CNotingEnemyController : public game::CEnemyControllerNode {
public:
    using CEnemyControllerNode::CEnemyControllerNode;
    // Not an override: the test calls it with a chosen place. The depth of 7 is there to differ
    // from the one a lightning strike gets.
    void addEnemy(const char* name, float x, float y) {
        CNotingEnemy* enemy = new CNotingEnemy(CCreationParams(), this, getSceneManager());
        enemy->setName(core::CName(name));
        enemy->setPosition(core::CVector3d(x, y, 7));
        m_enemies.push_back(enemy);
    }
};

class LevelEndTest : public testing::Test {
protected:
    LevelEndTest() {
        // The noting units are created deep inside the controllers and have no path to the
        // fixture, so they reach its list through this global. It must be set before one of them
        // notes anything.
        g_units = &units;
        // Makes the noting controller available by name. It is used just by a level that names it
        // in humanController; the other tests keep the default.
        world.factory->registerClass(core::CStringW(u"NotingHumanController"),
                                     [](const CCreationParams& params) -> scene::CBaseNode* {
                                         return new CNotingHumanController(params, nullptr, nullptr);
                                     });
        // The level end's nodes, such as the task rows and the fireworks, are added to the
        // ordinary interface. A test may rebuild this list before start().
        level.interface = test::playInterfaceNodes();
        for (const test::SSceneNodeDesc& node : test::levelEndInterfaceNodes()) {
            level.interface.push_back(node);
        }
        CEventWindowActivate* focus = new CEventWindowActivate(true);
        world.controller->OnEventWindowFocus(focus);
        focus->release();
    }
    // The list belongs to the fixture, so the global must not keep pointing at it.
    ~LevelEndTest() override { g_units = nullptr; }

    // The level loaded with its start panel dismissed, the scene current and tracing.
    test::CTestPlayScene* start() {
        // May be called repeatedly in one test: each call loads a new level into the same world,
        // and pointers to the former level's scene, rows and objectives must not be used
        // afterwards.
        test::CTestPlayScene* scene = world.load(level);
        scene->setStartPanelShown(false);
        world.controller->getSceneManager()->switchToScene(scene, scene::getNavToName());
        // Attached after the switch, so that loading and entering the scene leave no entries.
        scene->trace = &trace;
        world.takeCues();
        return scene;
    }
    // Appends to the list of shown objectives, whose order is the order of the rows. The scene
    // deletes an objective once it completes, so the returned pointer must not be used after that
    // pass. Needs a loaded level.
    CFakeObjective* addObjective(const std::string& name, const std::string& text = "open") {
        CFakeObjective* objective = new CFakeObjective(name, &deleted);
        objective->text = text;
        world.scene->getGraph()->getObjectives()->getShown().push_back(objective);
        return objective;
    }
    uint32_t objectiveCount() const { return world.scene->getGraph()->getObjectives()->getShown().size(); }
    // Finds a row by its present name. Rows are renamed when they move up, so the same k can give
    // another node after a pass, or null where no row has the name.
    scene::CBaseNode* row(int k) const { return world.interfacePart(("task" + std::to_string(k)).c_str()); }
    // The first row's mark of each name "task1" to "task9" (its y); 0 where none is so named.
    std::vector<int> rowOrder() const {
        std::vector<int> order;
        for (int k = 1; k <= 9; ++k) {
            // The test rows are laid out with y equal to their first number. That y survives
            // renaming and so tells which row now bears the name.
            order.push_back(row(k) != nullptr ? static_cast<int>(row(k)->getPosition().y) : 0);
        }
        return order;
    }
    // The row whose mark is y, whatever its name now.
    scene::CBaseNode* rowMarked(int y) const {
        // Goes through the names until the mark fits. It starts at task0, one earlier than
        // rowOrder(), so a row under that name would be found too.
        for (int k = 0; k <= 9; ++k) {
            if (row(k) != nullptr && static_cast<int>(row(k)->getPosition().y) == y) {
                return row(k);
            }
        }
        return nullptr;
    }
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        // The swap empties the trace, so each call returns what was added since the previous one.
        taken.swap(trace);
        return taken;
    }

    // Declared before the world: objectives note their deletion as the world goes.
    std::vector<std::string> deleted;
    // What the noting warriors and enemies wrote, in the order they were asked.
    std::vector<std::string> units;
    std::vector<std::string> trace;
    test::SPlaySceneWorld world;
    test::SPlayLevel level;
};

// Of nine rows four can be in view. The completed row is taken out and put at the end, the rows
// below take over the names before them, and those within view play a state for the move.
TEST_F(LevelEndTest, ACompletedObjectiveLeavesThePanelAndTheRowsBelowMoveUp) {
    struct Case {
        uint32_t completing;
        std::vector<int> order;
        std::vector<std::string> states;
        bool cue;
    };
    // The states are listed by mark, the order by name. Completing objective 0 sends row 1 to
    // task9 and makes rows 2, 3 and 4 task1, task2 and task3, playing "2-1", "3-2" and "1-3".
    // Completing objective 3 removes it from the list but moves no row and gives no cue.
    const Case cases[] = {
        {0, {2, 3, 4, 5, 6, 7, 8, 9, 1}, {"none", "2-1", "3-2", "1-3", "none"}, true},
        {1, {1, 3, 4, 5, 6, 7, 8, 9, 2}, {"none", "none", "3-2", "1-3", "none"}, true},
        {2, {1, 2, 4, 5, 6, 7, 8, 9, 3}, {"none", "none", "none", "1-3", "none"}, true},
        {3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {"none", "none", "none", "none", "none"}, false},
    };
    for (const Case& c : cases) {
        const std::string name = "completing " + std::to_string(c.completing);
        test::CTestPlayScene* scene = start();
        for (uint32_t i = 0; i < 5; ++i) {
            // Exactly one of the five is complete, the one whose index the case names.
            addObjective("o" + std::to_string(i), "row " + std::to_string(i))->complete = i == c.completing;
        }
        // The former case's level is replaced by start(), and objectives left in it may have noted
        // their deletion.
        deleted.clear();
        scene->run(40);

        EXPECT_EQ(rowOrder(), c.order) << name;
        std::vector<std::string> states;
        for (int y = 1; y <= 5; ++y) {
            const std::string state = test::currentState(rowMarked(y));
            states.push_back(state.empty() ? "none" : state);
        }
        EXPECT_EQ(states, c.states) << name;
        EXPECT_EQ(world.takeCues(),
                  c.cue ? std::vector<std::string>{"Task_Ready"} : std::vector<std::string>{})
            << name;
        // Marks count from 1 and objectives from 0, so objective 2 belongs to the row marked 3.
        scene::CBaseNode* completed = rowMarked(static_cast<int>(c.completing) + 1);
        // Holds for objective 3 too, although its row does not move.
        EXPECT_EQ(test::textOf(completed), "") << name;
        if (c.cue) {
            EXPECT_FALSE(completed->isVisible()) << name;
            EXPECT_FALSE(completed->findChildByName(core::CName("m"), 1)->isVisible()) << name;
        }
        EXPECT_EQ(rowMarked(5)->isVisible(), c.cue) << name << ": the former fifth row comes into view";
        // The rows above the completed one got their texts in this pass; those below did not.
        for (uint32_t i = 0; i < c.completing; ++i) {
            EXPECT_EQ(test::textOf(rowMarked(static_cast<int>(i) + 1)), "row " + std::to_string(i)) << name;
            EXPECT_TRUE(rowMarked(static_cast<int>(i) + 1)->findChildByName(core::CName("m"), 1)->isVisible())
                << name;
        }
        EXPECT_EQ(deleted, std::vector<std::string>{"o" + std::to_string(c.completing) + " flag clear"})
            << name;
        // The objective is gone from the list in the same pass that found it complete, leaving
        // four of five. That is not a win yet.
        EXPECT_EQ(objectiveCount(), 4u) << name;
        EXPECT_FALSE(scene->isLevelWon()) << name;

        // The next pass writes the texts into the rows as they are named now.
        scene->run(40);
        // The case where no row moved is left out, as its names and texts did not shift.
        for (uint32_t i = 0; i < 4 && c.completing < 3; ++i) {
            // Skips the removed objective: after completing 1, rows 1 to 4 show objectives 0, 2, 3
            // and 4.
            const uint32_t objective = i < c.completing ? i : i + 1;
            EXPECT_EQ(test::textOf(row(static_cast<int>(i) + 1)), "row " + std::to_string(objective)) << name;
        }
    }
}

TEST_F(LevelEndTest, TheOnlyObjectiveWinsTheLevelAndTheVictoryStartsOnTheNextPass) {
    test::CTestPlayScene* scene = start();
    addObjective("last")->complete = true;
    // Removing the last objective marks the level won, but the victory step does not run in this
    // pass: the trace holds the objectives check alone.
    scene->run(40);
    EXPECT_TRUE(scene->isLevelWon());
    EXPECT_EQ(take(), std::vector<std::string>{"objectives"});
    EXPECT_EQ(world.takeCues(), std::vector<std::string>{"Task_Ready"});
    EXPECT_EQ(deleted, std::vector<std::string>{"last flag clear"});

    scene->run(30);
    // The number is the elapsed time of this pass, so the victory's clock starts with these 30 ms
    // and not with the 40 ms of the winning pass.
    EXPECT_EQ(take(), (std::vector<std::string>{"victory 30", "celebrate"}));
    EXPECT_EQ(world.takeCues(), std::vector<std::string>{"Level_End"});
}

TEST_F(LevelEndTest, OnePassCompletesOneObjectiveAndASuperObjectiveSetsTheFlagFirst) {
    test::CTestPlayScene* scene = start();
    CFakeObjective* first = addObjective("first");
    first->complete = true;
    first->super = true;
    // Complete from the start as well, yet it has to wait for the second pass.
    addObjective("second")->complete = true;
    scene->run(40);
    // The objective's destructor reads the flag, so "flag set" proves that the scene raised it
    // before deleting the objective.
    EXPECT_EQ(deleted, std::vector<std::string>{"first flag set"});
    EXPECT_TRUE(scene->isSuperObjectiveComplete());
    EXPECT_EQ(objectiveCount(), 1u);
    EXPECT_FALSE(scene->isLevelWon());
    scene->run(40);
    // The second is no super objective; the flag is still up from the first, which shows that it
    // is not reset between passes.
    EXPECT_EQ(deleted, (std::vector<std::string>{"first flag set", "second flag set"}));
    EXPECT_TRUE(scene->isLevelWon());
}

TEST_F(LevelEndTest, AnEmptyTextLeavesTheMarkerAsItWas) {
    struct Case {
        const char* text;
        bool markerBefore;
        bool markerAfter;
    };
    // With an empty text the marker stays off if it was off and on if it was on. A real text such
    // as "collect 5" switches it on.
    const Case cases[] = {{"", false, false}, {"", true, true}, {"collect 5", false, true}};
    for (const Case& c : cases) {
        test::CTestPlayScene* scene = start();
        addObjective("o", c.text);
        scene::CBaseNode* marker = row(1)->findChildByName(core::CName("m"), 1);
        // Set after loading and before the pass, so that the pass is the only thing that can
        // change it.
        marker->setVisible(c.markerBefore);
        scene->run(40);
        EXPECT_EQ(test::textOf(row(1)), c.text) << "'" << c.text << "' " << c.markerBefore;
        EXPECT_EQ(marker->isVisible(), c.markerAfter) << "'" << c.text << "' " << c.markerBefore;
    }
}

TEST_F(LevelEndTest, RowsThatDoNotExistAreSkipped) {
    level.interface = test::playInterfaceNodes();
    // Just rows 1, 3 and 5 exist, so the gaps fall both on the completing row and between the rows
    // that move.
    for (const test::SSceneNodeDesc& node : test::levelEndInterfaceNodes({1, 3, 5})) {
        level.interface.push_back(node);
    }
    test::CTestPlayScene* scene = start();
    // Eleven objectives, two more than there are row names, so the walk over the list has to stop
    // writing before the list ends.
    for (int i = 0; i < 11; ++i) {
        addObjective("o" + std::to_string(i), "row " + std::to_string(i));
    }
    scene->run(40);
    EXPECT_EQ(rowOrder(), (std::vector<int>{1, 0, 3, 0, 5, 0, 0, 0, 0}));

    // The second completes: its row is missing, the third moves up all the same.
    static_cast<CFakeObjective*>(world.scene->getGraph()->getObjectives()->getShown()[1])->complete = true;
    scene->run(40);
    // The names move up by one even across the gaps: the row marked 3 goes from task3 to task2,
    // the one marked 5 from task5 to task4. Task1 lies above the completed one and keeps its
    // place.
    EXPECT_EQ(rowOrder(), (std::vector<int>{1, 3, 0, 5, 0, 0, 0, 0, 0}));
    // The state follows from the position, so the move is played although no row stood at the
    // second place.
    EXPECT_EQ(test::currentState(rowMarked(3)), "3-2");
    EXPECT_TRUE(rowMarked(5)->isVisible());

    // Past the ninth row nothing is written, and the last objective leaves without a trace.
    static_cast<CFakeObjective*>(world.scene->getGraph()->getObjectives()->getShown()[9])->complete = true;
    // Drops the cue of the second objective's completion, so that the check below concerns the
    // last one alone.
    world.takeCues();
    scene->run(40);
    // Eleven less the two completed. After the first removal ten were left, so index 9 was the
    // last of them.
    EXPECT_EQ(objectiveCount(), 9u);
    EXPECT_TRUE(world.takeCues().empty());
    EXPECT_EQ(rowOrder(), (std::vector<int>{1, 3, 0, 5, 0, 0, 0, 0, 0}));
}

// The first victory pass does its work once: it stops the sounds of groups 0, 2 and 3, plays the
// end cue, shows the fireworks, celebrates and, if the level has an end dialogue, opens it.
TEST_F(LevelEndTest, TheVictoryStopsTheSoundsButTheMusicAndLightsTheFireworks) {
    struct Case {
        const char* name;
        std::string endDialog;
        bool dialog;
    };
    // The left speaker decides: an entry with an empty Left is treated like no entry at all.
    const Case cases[] = {
        {"no end dialogue", "", false},
        {"an empty left speaker", R"(<End_dialog Left="" Right="Yan" String="Level_End_Talk"/>)", false},
        {"an end dialogue", R"(<End_dialog Left="hero" Right="Yan" String="Level_End_Talk"/>)", true},
    };
    // An empty scene is enough here, because the test just checks that it was opened on top of the
    // level.
    world.files.writeFile("assets/scenes/DialogScene.tscn", test::writeEmptyScene("GDialogScene", "dialog"));
    audio::CSoundManager* sounds = world.device->getSoundManager();
    const char* const groupCues[] = {"Timeout", "Music_Game1", "Skill_Stop", "Hit"};
    for (const Case& c : cases) {
        level.config = c.endDialog;
        test::CTestPlayScene* scene = start();
        std::vector<audio::CSoundCue*> playing;
        for (int32_t group = 0; group < 4; ++group) {
            // One cue per group, assigned before it plays. Group 1 is the one that must still be
            // playing after the victory.
            sounds->getCue(core::CName(groupCues[group]))->setGroup(group);
            playing.push_back(sounds->play(core::CName(groupCues[group])));
            ASSERT_NE(playing.back(), nullptr) << c.name << " group " << group;
        }
        // Drops the four cues just started, which leaves the end cue as the sole one to be heard.
        world.takeCues();
        // Set directly, without an objective, so neither an objectives entry nor "Task_Ready"
        // appears in what follows.
        scene->setLevelWon(true);
        scene->run(40);

        for (int32_t group = 0; group < 4; ++group) {
            EXPECT_EQ(playing[group]->getState(), group == 1 ? audio::CUE_PLAYING : audio::CUE_STOPPED)
                << c.name << " group " << group;
        }
        EXPECT_EQ(world.takeCues(), std::vector<std::string>{"Level_End"}) << c.name;
        scene::CBaseNode* fireworks = world.interfacePart("salut");
        EXPECT_TRUE(fireworks->isVisible()) << c.name;
        for (uint32_t i = 0; i < 4; ++i) {
            // The fireworks' children are state probes in this interface, which the unchecked cast
            // relies on.
            EXPECT_EQ(static_cast<test::CStateProbe*>(fireworks->getChild(i))->shown,
                      std::vector<std::string>{"work"})
                << c.name << " firework " << i;
        }
        EXPECT_EQ(take(), (std::vector<std::string>{"victory 40", "celebrate"})) << c.name;
        scene::CSceneNode* current = world.controller->getSceneManager()->getCurrentScene();
        EXPECT_EQ(current != scene, c.dialog) << c.name;
        if (c.dialog) {
            // The level stays below the dialogue as its previous scene and can be returned to.
            EXPECT_EQ(current->getPreviousScene(), scene) << c.name;
        }
        // Later passes only count.
        scene->run(40);
        EXPECT_TRUE(world.takeCues().empty()) << c.name;
        // The level is run by hand here, so it goes on counting even when the dialogue is the
        // current scene.
        EXPECT_EQ(take(), std::vector<std::string>{"victory 40"}) << c.name;
    }
}

class LevelResultsHandOverTest : public LevelEndTest {
protected:
    LevelResultsHandOverTest() {
        // The index counts from 0, so 16 is the level that files, awards and the player's profile
        // call 17.
        world.controller->setLevelIndex(16);
        world.writeImage("levels/common/achivments/level_17.png");
        // One award, bound to level 17, so the results screen has exactly one to list.
        world.files.writeFile(
            "assets/scenes/AwardsConfig.xml",
            "<AwardConfiguration><Award><level Value=\"17\"/><nameTitle Value=\"level_17\"/>"
            "<file_path Value=\"levels/common/achivments/level_17.png\"/></Award>"
            "</AwardConfiguration>");
    }
    // The level played into the bronze phase, with a record of its own, then won.
    test::CTestPlayScene* playToBronze() {
        test::CTestPlayScene* scene = start();
        // Sets the level running, since the time and the medal phase should advance before it is
        // won.
        scene->setLevelRunning(true);
        scene->run(60000);
        // 60000 + 60500 gives 120500 ms of play, the time the results screen later has to report.
        scene->run(60500);
        // Written straight into the level's record, so that the merge into the totals can be
        // followed by a number.
        scene->getLevelStats()->enemy_kill = 3;
        scene->setLevelWon(true);
        take();
        return scene;
    }
    scene::CSceneNode* current() const { return world.controller->getSceneManager()->getCurrentScene(); }
};

// Follows the hand-over in order: the level's record is copied to the results scene, that scene
// builds itself against the old totals, and then the record is added to the totals and saved.
TEST_F(LevelResultsHandOverTest, TheResultsOpenAfter4000MsWithTheLevelHandedOver) {
    world.files.writeFile("assets/scenes/LevelResultsScene.tscn",
                          test::writeSceneFile(test::levelResultsSceneDesc()));
    test::CTestPlayScene* scene = playToBronze();
    ASSERT_EQ(scene->getMedalPhase(), 3);
    // 1500 + 1500 is 3000 ms, still short of the 4000. The further 1000 ms below reach the limit
    // exactly, and that is enough.
    for (uint32_t elapsed : {1500u, 1500u}) {
        scene->run(elapsed);
        EXPECT_EQ(current(), scene) << "after " << elapsed;
    }
    EXPECT_TRUE(world.interfacePart("salut")->isVisible());
    scene->run(1000);
    game::GLevelResultsScene* results = castTo<game::GLevelResultsScene>(current());
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(world.interfacePart("salut")->isVisible());
    EXPECT_EQ(current()->getPreviousScene(), scene) << "pushed";
    EXPECT_TRUE(results->isVictory());
    // The 4000 ms of celebration are not part of the level's time: it is still the 120500 ms that
    // were played.
    EXPECT_EQ(results->getLevelTime(), 120500.0f);
    EXPECT_EQ(results->getMedal(), game::MEDAL_BRONZE);
    EXPECT_EQ(results->getLevelStats().enemy_kill, 3);
    EXPECT_TRUE(results->getLevelStats().level_17) << "the per-level flags set before the copy";
    // The test sets neither this flag nor level_17, so both come from the scene.
    EXPECT_TRUE(results->getLevelStats().level_not_building);
    ASSERT_EQ(results->getAwards().size(), 1u);

    // The screen was built from the totals before this level: its award is new, so it shows.
    EXPECT_EQ(test::textAt(results, "Scene/achiv_medal/1/dic_tag"), "level_17");
    // Then the record went into the totals, and they were saved.
    EXPECT_TRUE(world.controller->getAwardStats().level_17);
    EXPECT_EQ(world.controller->getAwardStats().enemy_kill, 3);
    // The player's profile is checked beside the controller's totals, because updating the one
    // does not by itself prove that the other was written.
    EXPECT_TRUE(world.player()->getBool("level_17"));
    EXPECT_EQ(world.player()->getInt("enemy_kill"), 3);
}

TEST_F(LevelResultsHandOverTest, WithoutAResultsSceneTheRecordIsStillMergedOnceAndNothingNavigates) {
    struct Case {
        const char* name;
        const char* file;
    };
    // In the first case there is nothing to load. In the second a scene loads, but its class is
    // not that of the results.
    const Case cases[] = {{"no file", nullptr}, {"another scene", "GBaseSceneNode"}};
    for (const Case& c : cases) {
        // The totals outlive a level, so without the reset the second case would find 3 + 3 kills
        // instead of 3.
        world.controller->getAwardStats().reset();
        if (c.file == nullptr) {
            world.files.removeFile("assets/scenes/LevelResultsScene.tscn");
        } else {
            world.files.writeFile("assets/scenes/LevelResultsScene.tscn",
                                  test::writeEmptyScene(c.file, "other"));
        }
        test::CTestPlayScene* scene = playToBronze();
        // Read after the play but before the hand-over, to prove that the hand-over leaves both
        // values alone.
        const int32_t medal = world.player()->getInt("Level17");
        const int32_t next = world.player()->getInt("Level18");
        test::CLogCapture log;
        // The first pass reaches the limit at once. The two short ones after it would repeat the
        // merge and the error if the scene tried again.
        for (uint32_t elapsed : {4000u, 40u, 40u}) {
            scene->run(elapsed);
        }
        EXPECT_EQ(current(), scene) << c.name;
        int errors = 0;
        for (const std::string& line : log.lines()) {
            // Adds 0 or 1 per line. Requiring exactly one shows that the failure is reported and
            // not retried.
            errors += line == "ERR: Can't open the level results scene scenes/LevelResultsScene.tscn";
        }
        EXPECT_EQ(errors, 1) << c.name;
        // Three passes ran, so a merge in each would have given 9.
        EXPECT_EQ(world.controller->getAwardStats().enemy_kill, 3) << c.name << ": merged once";
        EXPECT_TRUE(world.player()->getBool("level_17")) << c.name;
        EXPECT_EQ(world.player()->getInt("Level17"), medal) << c.name << ": the medal is the results scene's";
        EXPECT_EQ(world.player()->getInt("Level18"), next) << c.name;
    }
}

TEST_F(LevelEndTest, AFinishingPauseHoldsTheVictoryAndCelebratesEarly) {
    test::CTestPlayScene* scene = start();
    CFakeObjective* last = addObjective("last");
    // Completed only after the pause has begun, so the win falls inside it.
    scene->startFinishPause();
    last->complete = true;
    scene->run(100);
    EXPECT_TRUE(scene->isLevelWon());
    world.takeCues();
    take();
    std::vector<std::string> heard;
    std::vector<std::string> seen;
    // With the 100 ms of the winning pass these add up to 4999 ms before the last step and 5001
    // after it. The cue comes with that step, so the pause ends between the two.
    for (uint32_t elapsed : {250u, 1000u, 1000u, 1000u, 1000u, 649u, 2u}) {
        scene->run(elapsed);
        for (const std::string& line : take()) {
            seen.push_back(line);
        }
        for (const std::string& cue : world.takeCues()) {
            // The elapsed time is put in front to tell which pass the cue came in; 2 occurs once
            // in the list.
            heard.push_back(std::to_string(elapsed) + " " + cue);
        }
    }
    // The victory step is called in every pass but holds back during the pause. The celebration
    // comes first, ahead of "victory 250", and a second time when the pause is over and the
    // victory really starts.
    EXPECT_EQ(seen, (std::vector<std::string>{"celebrate", "victory 250", "victory 1000", "victory 1000",
                                              "victory 1000", "victory 1000", "victory 649", "victory 2",
                                              "celebrate"}));
    EXPECT_EQ(heard, std::vector<std::string>{"2 Level_End"}) << "only once the pause ran out";
}

TEST_F(LevelEndTest, TheCelebrationStandsTheWarriorsCheersTheWorkersAndStrikesTheEnemies) {
    // Set before start(), because loading the level creates the controller.
    level.humanController = "NotingHumanController";
    test::CTestPlayScene* scene = start();
    game::CHumanControllerNode* people = scene->getHumanController();
    for (int i = 0; i < 3; ++i) {
        people->addWorker(0);
        // A prefix other than the empty one, so that its clearing by the celebration can be seen.
        people->getWorker(i)->setAnimationPrefix(core::CString("work_"));
    }
    people->addWarrior();
    people->addWarrior();
    // Built by hand and put in place of the scene's own controller, as addEnemy() is a method of
    // this class. The holder keeps a reference for the rest of the test.
    core::CRefHolder<CNotingEnemyController> enemies(
        new CNotingEnemyController(CCreationParams(), scene->getLevelSceneNode(), scene->getSceneManager()));
    const char* const names[] = {"e0", "e1", "e2", "e3", "e4"};
    // Five enemies for the four strikes checked below, each at a place of its own: enemy 2 stands
    // at (20, 7).
    for (int i = 0; i < 5; ++i) {
        enemies->addEnemy(names[i], 10.0f * i, 5.0f + i);
    }
    scene->replaceEnemyController(enemies.get());

    scene->setLevelWon(true);
    scene->run(40);
    // Warriors come first, then the enemies in list order. The fifth enemy is struck like the
    // rest, with 1000 damage and no delay, although there is no lightning for it among the four.
    EXPECT_EQ(units,
              (std::vector<std::string>{"warrior0 stands ''", "warrior1 stands ''", "e0 hit 1000 0",
                                        "e1 hit 1000 0", "e2 hit 1000 0", "e3 hit 1000 0", "e4 hit 1000 0"}));
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(people->getWorker(i)->getAnimationPrefix(), core::CString()) << "worker " << i;
        // The cheer alternates by index: workers 0 and 2 do "fun1", worker 1 does "fun2".
        EXPECT_EQ(std::string(people->getWorker(i)->getDirection().c_str()), i % 2 == 0 ? "fun1" : "fun2")
            << "worker " << i;
    }
    scene::CBaseNode* lightning = world.interfacePart("lightning");
    for (uint32_t i = 0; i < 4; ++i) {
        test::CStateProbe* strike = static_cast<test::CStateProbe*>(lightning->getChild(i));
        // Strike i falls on enemy i but at a fixed depth: enemy 2 at (20, 7, 7) gets its strike at
        // (20, 7, 1500).
        EXPECT_EQ(strike->getPosition(), core::CVector3d(10.0f * i, 5.0f + i, 1500)) << "strike " << i;
        EXPECT_EQ(strike->shown, std::vector<std::string>{"work"}) << "strike " << i;
    }
}

} // namespace
