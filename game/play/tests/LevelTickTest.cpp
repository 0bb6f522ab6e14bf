// The per-level tick: its gates, the finishing pause, the order of its updates, the clouds handed
// to the towers, the medal clock and the freeze skill.
#include "game/play/GamePlayScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/PropertyDataVector.h"
#include "engine/gui/SpriteNode.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "game/level/LevelTutorial.h"
#include "game/objects/WeatherNode.h"
#include "game/objects/WeatherTowerNode.h"
#include "game/shell/GameController.h"
#include "tests/support/ControlSupport.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tov;
using content::CCreationParams;

namespace {

// What the units, objects and towers of a level did in the tick, in order.
std::vector<std::string>* g_trace = nullptr;

// Does nothing while no fixture lives, so a node that ticks outside a test cannot write through a
// stale pointer.
void note(const std::string& line) {
    if (g_trace != nullptr) {
        g_trace->push_back(line);
    }
}

// Notes the pass and then runs the real update, so the humans behave as in play and only the order
// is recorded.
class CTracedHumanController : public game::CHumanControllerNode {
public:
    using CHumanControllerNode::CHumanControllerNode;
    bool update(uint32_t elapsedMs) override {
        note("human " + std::to_string(elapsedMs));
        return CHumanControllerNode::update(elapsedMs);
    }
};

// Works like the human one, but it is not registered under a name: loadTraced builds it by hand
// and swaps it in after the load.
class CTracedEnemyController : public game::CEnemyControllerNode {
public:
    using CEnemyControllerNode::CEnemyControllerNode;
    bool update(uint32_t elapsedMs) override {
        note("enemies " + std::to_string(elapsedMs));
        return CEnemyControllerNode::update(elapsedMs);
    }
};

// Replaces the real update altogether. The object only reports its name and the time it was given,
// so its own behaviour cannot disturb the expected lines.
class CTracedObject : public game::CUniversalObjectNode {
public:
    using CUniversalObjectNode::CUniversalObjectNode;
    void update(uint32_t elapsedMs) override {
        note("object " + std::string(getName().getString().c_str()) + " " + std::to_string(elapsedMs));
    }
};

// Here too the real update is left out, so nothing a tower does with weather is tested through
// this class. The test of the clouds uses plain GWeatherTowerNode objects for that.
class CTracedTower : public game::GWeatherTowerNode {
public:
    using GWeatherTowerNode::GWeatherTowerNode;
    bool update(uint32_t elapsedMs) override {
        note("tower " + std::string(getName().getString().c_str()) + " " + std::to_string(elapsedMs));
        return true;
    }
};

// Makes the class available to level descriptions under the given name. The two constructor
// arguments after the parameters are passed as null.
template <class T> void registerTraced(scene::CNodeFactory* factory, const char16_t* name) {
    factory->registerClass(core::CStringW(name), [](const CCreationParams& params) -> scene::CBaseNode* {
        return new T(params, nullptr, nullptr);
    });
}

// Each test loads a level into the shared world, drives passes with run() and compares what was
// noted. The notes of the nodes (through g_trace) and of the scene (through its own pointer) end
// in the same vector, which is what makes their relative order visible.
class LevelTickTest : public testing::Test {
protected:
    // The names have to be registered before a level is loaded, because loadTraced refers to them
    // in its descriptions.
    LevelTickTest() {
        g_trace = &trace;
        registerTraced<CTracedHumanController>(world.factory.get(), u"TracedHumanController");
        registerTraced<CTracedObject>(world.factory.get(), u"TracedObject");
        registerTraced<CTracedTower>(world.factory.get(), u"TracedTower");
    }
    // Runs before the members are destroyed, so whatever the nodes do while the world is taken
    // down is no longer noted.
    ~LevelTickTest() override { g_trace = nullptr; }

    // A level with a traced controller, two traced objects and two traced towers, its tutorial
    // waiting 1000 ms for its first task, its start panel dismissed; the scene traces too.
    test::CTestPlayScene* loadTraced() {
        test::SPlayLevel level;
        level.humanController = "TracedHumanController";
        level.levelObjects = {test::SSceneNodeDesc("TracedObject", "o1"),
                              test::SSceneNodeDesc("TracedObject", "o2")};
        level.towers = {test::SSceneNodeDesc("TracedTower", "t1"), test::SSceneNodeDesc("TracedTower", "t2")};
        level.tutorial = "<Tutorial><Task></Task></Tutorial>";
        test::CTestPlayScene* scene = world.load(level);
        // The holder gives up its reference when this function returns. From then on the
        // controller lives by the reference the scene took in replaceEnemyController.
        core::CRefHolder<game::CEnemyControllerNode> enemies(new CTracedEnemyController(
            CCreationParams(), scene->getLevelSceneNode(), scene->getSceneManager()));
        scene->replaceEnemyController(enemies.get());
        // A shown start panel stops the pass before any unit or object is updated, so with it the
        // tests would see an empty trace.
        scene->setStartPanelShown(false);
        // Set last, so the scene notes nothing of its own from the load and the replacement above.
        scene->trace = &trace;
        return scene;
    }
    void setFocus(bool focus) {
        CEventWindowActivate* event = new CEventWindowActivate(focus);
        world.controller->OnEventWindowFocus(event);
        // Drops the reference that came with new, once the controller has handled the event.
        event->release();
    }
    // Swapping leaves the trace empty, so each call returns just what was noted since the one
    // before.
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(trace);
        return taken;
    }

    // Declared before the world and therefore destroyed after it: the scene still holds a pointer
    // to this vector while the world goes down.
    std::vector<std::string> trace;
    test::SPlaySceneWorld world;
};

} // namespace

TEST_F(LevelTickTest, ARunningLevelUpdatesEverythingInItsOrder) {
    test::CTestPlayScene* scene = loadTraced();
    scene->setLevelRunning(true);
    EXPECT_TRUE(scene->run(1200));
    // The towers tick in the reverse of the order in which the level lists them, hence t2 before
    // t1. Objects keep the listed order.
    EXPECT_EQ(take(), (std::vector<std::string>{"objectives", "human 1200", "enemies 1200", "object o1 1200",
                                                "object o2 1200", "tower t2 1200", "tower t1 1200"}));
    EXPECT_EQ(scene->getLevelTime(), 1200u);
    // 1200 ms is more than the 1000 ms wait, so a single pass is enough to move the tutorial on.
    EXPECT_NE(scene->getTutorial()->getCurrentTask(), 0) << "the tutorial ticked its task through";
}

TEST_F(LevelTickTest, BeforeTheLevelRunsOnlyTheObjectivesTheUnitsAndTheCloudsTick) {
    test::CTestPlayScene* scene = loadTraced();
    EXPECT_TRUE(scene->run(1200));
    // Enemies, objects and towers are missing here, although the pass is as long as in the test
    // above. The human controller still gets its full time.
    EXPECT_EQ(take(), (std::vector<std::string>{"objectives", "human 1200"}));
    EXPECT_EQ(scene->getLevelTime(), 0u);
    // The same 1200 ms would have ended the tutorial's wait in a running level, so an unchanged
    // task shows that the time was not handed to it.
    EXPECT_EQ(scene->getTutorial()->getCurrentTask(), 0);
}

TEST_F(LevelTickTest, TheGatesStopThePassInTheirOrder) {
    struct Case {
        const char* name;
        bool focus;
        bool paused;
        bool startPanel;
        bool won;
        std::vector<std::string> trace;
    };
    // All the cases are won, and the earlier ones close further gates as well. An empty trace
    // therefore means that a gate ahead of the victory stopped the pass; only the last case, with
    // the others open, reaches the victory and the celebration.
    const Case cases[] = {
        {"no focus", false, true, true, true, {}},
        {"paused", true, true, false, true, {}},
        {"start panel", true, false, true, true, {}},
        {"won", true, false, false, true, {"victory 40", "celebrate"}},
    };
    for (const Case& c : cases) {
        test::CTestPlayScene* scene = loadTraced();
        scene->setLevelRunning(true);
        scene->setPaused(c.paused);
        scene->setStartPanelShown(c.startPanel);
        scene->setLevelWon(c.won);
        setFocus(c.focus);
        // Throws away what loading and the setters noted, so the comparison sees the one pass of
        // 40 ms.
        take();
        EXPECT_TRUE(scene->run(40)) << c.name;
        EXPECT_EQ(take(), c.trace) << c.name;
        // Even the won level, which does some work in the pass, does not count its time.
        EXPECT_EQ(scene->getLevelTime(), 0u) << c.name;
        // The cases share one world. Without this the focus lost in the first case would stop the
        // later ones at that gate.
        setFocus(true);
    }
}

TEST_F(LevelTickTest, WithoutTheFocusTheGameMenuOpensOverTheLevel) {
    // The menu is loaded from this file, and its root's name is what identifies it as the current
    // scene below.
    world.files.writeFile("assets/scenes/GameMenuScene.tscn", test::writeEmptyScene("SceneNode", "menu"));
    test::CTestPlayScene* scene = loadTraced();
    // The level has to be the current scene first, or it could not be the menu's previous one.
    world.controller->getSceneManager()->switchToScene(scene, scene::getNavToName());
    audio::CSoundManager* sounds = world.device->getSoundManager();
    setFocus(false);
    // Losing the focus may already have paused these groups. They are resumed by hand, so that
    // finding them paused after run() proves the pass did it.
    for (int32_t group : {2, 3}) {
        sounds->setGroupPaused(false, group);
    }
    take();
    EXPECT_TRUE(scene->run(40));
    EXPECT_TRUE(take().empty());
    for (int32_t group : {2, 3}) {
        EXPECT_TRUE(sounds->getGroupSettings(group).paused) << group;
    }
    const scene::CSceneNode* current = world.controller->getSceneManager()->getCurrentScene();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->getName(), core::CName("menu"));
    EXPECT_EQ(current->getPreviousScene(), scene) << "pushed over the level";
}

// The boundaries are strict on both sides: exactly 4700 left does not celebrate and exactly 0 left
// does not yet allow the finish. The third step ends far below 4700 without a second celebration,
// so it starts once.
TEST_F(LevelTickTest, AFinishingPauseCelebratesBelow4700AndAllowsTheFinishBelowZero) {
    test::CTestPlayScene* scene = loadTraced();
    scene->startFinishPause();
    struct Step {
        uint32_t elapsed;
        bool celebrates;
        bool allowed;
    };
    // 5000 -> 4700 (not below) -> 4699 -> 0 (not below) -> -1.
    const Step steps[] = {{300, false, false}, {1, true, false}, {4699, false, false}, {1, false, true}};
    for (const Step& step : steps) {
        scene->run(step.elapsed);
        const std::vector<std::string> lines = take();
        // Other updates may note lines in the same pass, so the celebration is searched for rather
        // than compared with the whole trace.
        const bool celebrated = std::find(lines.begin(), lines.end(), "celebrate") != lines.end();
        EXPECT_EQ(celebrated, step.celebrates) << "left " << scene->getFinishPauseLeft();
        EXPECT_EQ(scene->isFinishAllowed(), step.allowed) << "left " << scene->getFinishPauseLeft();
        EXPECT_EQ(scene->isFinishPauseActive(), !step.allowed) << "left " << scene->getFinishPauseLeft();
    }
    EXPECT_TRUE(scene->isCelebrationStarted());
}

// The level is never set running here, yet the clouds work: their tick does not wait for the
// start.
TEST_F(LevelTickTest, ACloudsWeatherTickHandsItToEveryTowerOfItsWeather) {
    test::SPlayLevel level;
    // The template decides a tower's weather: two towers for sun and one for rain, with the rain
    // tower between them so that a match by position would show.
    for (const auto& tower : {std::pair<const char*, const char*>{"s1", "altar_sun"},
                              {"r1", "altar_rain"},
                              {"s2", "altar_sun"}}) {
        level.towers.push_back(test::SSceneNodeDesc("GWeatherTowerNode", tower.first,
                                                    {{"string", "TemplateName", tower.second}}));
    }
    test::CTestPlayScene* scene = world.load(level);
    scene->setStartPanelShown(false);
    game::GWeatherNode* cloud = scene->createWeatherNode(game::WEATHER_SUN);
    game::GWeatherNode* idle = scene->createWeatherNode(game::WEATHER_RAIN);
    cloud->setSelectable(true);
    cloud->flyRight();
    idle->flyRight();
    // Both clouds fly, but this one cannot be selected. The rain tower is then expected to stay
    // without work.
    idle->setSelectable(false);
    // Reads the states played on a tower's dust since the last reading and clears them, so the
    // order of the calls matters.
    const auto dust = [scene](uint32_t tower) {
        return test::takeShown(
            scene->getWeatherTower(tower)->getTemplateRoot()->findChildByName(core::CName("dust"), 1));
    };
    // The results are dropped on purpose; this clears what the load itself played.
    for (uint32_t i = 0; i < 3; ++i) {
        dust(i);
    }
    // One second is not enough for the weather tick, so no tower may react yet. The second pass of
    // the same length brings it.
    scene->run(1000);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dust(i), "") << i;
    }
    scene->run(1000);
    std::string handed;
    for (uint32_t i = 0; i < 3; ++i) {
        handed += scene->getWeatherTower(i)->getName().getString().c_str();
        handed += "=" + dust(i) + " ";
    }
    // Index 0 is the tower listed last, which is why s2 comes first. Both sun towers got the one
    // cloud's tick, so it is not used up by the first match.
    EXPECT_EQ(handed, "s2=work r1= s1=work ");
}

TEST_F(LevelTickTest, TheMedalClockRunsThroughItsPhasesAndStopsAtTheBronzeTiming) {
    test::CTestPlayScene* scene = loadTraced();
    scene->setLevelRunning(true);
    scene::CBaseNode* clock = world.interfacePart("clock");
    const auto clockPart = [clock](const char* name) { return clock->findChildByName(core::CName(name), 1); };
    const auto bar = [this](const char* name) {
        return castTo<scene::CSpriteNode>(world.interfacePart(name));
    };
    // What the markers showed when they joined the scene.
    test::takeShown(world.interfacePart("timing_m1"));
    test::takeShown(world.interfacePart("timing_m2"));

    // Half of the 60000 ms gold phase is gone, so the bar of 281 is 140.5 wide.
    scene->run(30000);
    EXPECT_EQ(scene->getMedalPhase(), 1);
    EXPECT_FLOAT_EQ(bar("timing_gold")->getBoundsRef().x, 281.0f * 30000.0f / 60000.0f);
    // Clears the clock's earlier states, so the "work" found after the next pass belongs to the
    // change of phase.
    test::takeShown(clock);

    scene->run(30000);
    EXPECT_EQ(scene->getLevelTime(), 60000u);
    // Reaching the timing exactly is enough to leave gold; the clock need not go past it.
    EXPECT_EQ(scene->getMedalPhase(), 2);
    EXPECT_EQ(scene->getPhaseLength(), 60000.0f);
    EXPECT_EQ(scene->getPhaseBar(), bar("timing_silver"));
    EXPECT_FALSE(world.interfacePart("timing_gold")->isVisible());
    EXPECT_FALSE(clockPart("gold")->isVisible());
    EXPECT_FALSE(clockPart("p_gold")->isVisible());
    EXPECT_TRUE(clockPart("silver")->isVisible());
    EXPECT_TRUE(clockPart("p_silver")->isVisible());
    EXPECT_EQ(test::takeShown(clock), "work");
    scene::CBaseNode* marker = world.interfacePart("timing_m1");
    EXPECT_EQ(test::takeShown(marker), "work");
    // The slide is read from the marker's own "work" state rather than by running it. Between its
    // two keys only y changes, from 40 to 100, at x 500.
    scene::CKeyFrame* slide =
        castTo<scene::CKeyFrame>(marker->getStateAnimator(core::CName("work"))->getAction(0));
    ASSERT_NE(slide, nullptr);
    const auto key = [slide](uint32_t index) {
        return castTo<CPropertyDataVector3d>(slide->getEntries()[index].values[0].get())->getValue();
    };
    EXPECT_EQ(key(0), core::CVector3d(500, 40, 0));
    EXPECT_EQ(key(1), core::CVector3d(500, 100, 0));
    // The new phase starts with the whole 30000 ms of the crossing pass already spent, although
    // the level time has only just met the timing: 281 * 30000 / 60000 = 140.5 rather than a full
    // bar.
    EXPECT_FLOAT_EQ(bar("timing_silver")->getBoundsRef().x, 281.0f * (60000.0f - 30000.0f) / 60000.0f)
        << "the pass's time counts in the new phase";

    scene->run(60000);
    EXPECT_EQ(scene->getMedalPhase(), 3);
    EXPECT_EQ(scene->getPhaseBar(), bar("timing_bronze"));
    EXPECT_TRUE(clockPart("bronze")->isVisible());
    EXPECT_FALSE(clockPart("p_silver")->isVisible());
    EXPECT_EQ(test::takeShown(world.interfacePart("timing_m2")), "work");
    // Empties the cues, so that the warning checked next can only come from the bronze phase.
    world.takeCues();

    // The level time becomes 175999 of 180000. The cue sounds when 4000 ms are left, so the next
    // single millisecond triggers it.
    scene->run(55999);
    EXPECT_TRUE(world.takeCues().empty()) << "4001 ms left";
    scene->run(1);
    EXPECT_EQ(world.takeCues(), std::vector<std::string>{"Timeout"});
    // Leaves 1 ms. The width taken now is compared after the last millisecond, which brings the
    // time to zero without redrawing the bar.
    scene->run(3999);
    const float width = bar("timing_bronze")->getBoundsRef().x;
    scene->run(1);
    EXPECT_EQ(scene->getTimeLeft(), 0.0f);
    EXPECT_EQ(bar("timing_bronze")->getBoundsRef().x, width) << "stopped";
    scene->run(1000);
    EXPECT_TRUE(world.takeCues().empty()) << "once";
    EXPECT_EQ(scene->getMedalPhase(), 3);
}

// A pass advances the medal by one phase at most. 130000 ms lies beyond both 60000 and 120000, yet
// bronze has to wait for the next pass, however short that is.
TEST_F(LevelTickTest, APassOverBothTimingsReachesSilverOnlyAndTheNextBronze) {
    test::CTestPlayScene* scene = loadTraced();
    scene->setLevelRunning(true);
    scene->run(130000);
    EXPECT_EQ(scene->getMedalPhase(), 2);
    scene->run(30);
    EXPECT_EQ(scene->getMedalPhase(), 3);
}

TEST_F(LevelTickTest, TheHandsTurnByWholeSeconds) {
    struct Case {
        uint32_t ms;
        float minute;
        float hour;
    };
    // Only full seconds count, at 6 degrees each for the minute hand and 0.1 for the hour hand:
    // 59900 ms is 59 s, giving 354 and 5.9. At 60 s the minute hand stands at 360 and is not
    // wrapped to 0.
    const Case cases[] = {{59900, 354.0f, 5.9f}, {60000, 360.0f, 6.0f}, {999, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        // A new level per case starts the time at 0, so c.ms is the whole level time.
        test::CTestPlayScene* scene = loadTraced();
        scene->setLevelRunning(true);
        scene->run(c.ms);
        scene::CBaseNode* clock = world.interfacePart("clock");
        EXPECT_FLOAT_EQ(clock->findChildByName(core::CName("arrow_minute"), 1)->getRotation().z, c.minute)
            << c.ms;
        EXPECT_FLOAT_EQ(clock->findChildByName(core::CName("arrow_hour"), 1)->getRotation().z, c.hour)
            << c.ms;
    }
}

TEST_F(LevelTickTest, EqualGoldAndSilverTimingsGiveAnEmptyBarAndOutOfOrderOnesAVeryLongPhase) {
    struct Case {
        const char* properties;
        float length;
        float width;
    };
    // The silver phase is as long as silver minus gold in unsigned 32 bits. Equal timings give 0,
    // and the bar is then 0 wide instead of being divided by that length. 1000 - 2000 wraps to
    // 4294966296, which as a float rounds to 4294966272; after a pass of 2000 ms the bar is still
    // practically full.
    const Case cases[] = {
        {R"(<int Name="gold_timing" Value="1000"/><int Name="silver_timing" Value="1000"/>)", 0.0f, 0.0f},
        {R"(<int Name="gold_timing" Value="2000"/><int Name="silver_timing" Value="1000"/>)", 4294966272.0f,
         281.0f * (4294966272.0f - 2000.0f) / 4294966272.0f},
    };
    for (const Case& c : cases) {
        test::SPlayLevel level;
        level.properties = c.properties;
        test::CTestPlayScene* scene = world.load(level);
        scene->setStartPanelShown(false);
        scene->setLevelRunning(true);
        // The pass that crosses the gold timing.
        scene->run(2000);
        EXPECT_EQ(scene->getMedalPhase(), 2) << c.properties;
        EXPECT_FLOAT_EQ(scene->getPhaseLength(), c.length) << c.properties;
        EXPECT_FLOAT_EQ(castTo<scene::CSpriteNode>(world.interfacePart("timing_silver"))->getBoundsRef().x,
                        c.width)
            << c.properties;
    }
}

// The skill's own time runs on the ticks of the level while the level time stands still.
TEST_F(LevelTickTest, TheFreezeSkillHoldsTheClockFor15000MsOfTicks) {
    test::CTestPlayScene* scene = loadTraced();
    scene->setLevelRunning(true);
    scene->setFreezeSkill(true);
    scene->run(10000);
    EXPECT_EQ(scene->getLevelTime(), 0u);
    EXPECT_TRUE(scene->isFreezeActive());
    // Switching on again starts the 15000 ms anew.
    scene->setFreezeSkill(true);
    test::takeShown(world.interfacePart("timing_freeze"));
    test::takeShown(world.interfacePart("clock_freeze"));
    // The states and cues of switching on are cleared here and above, so that only those of the
    // ending are compared.
    world.takeCues();
    scene->run(14999);
    EXPECT_TRUE(scene->isFreezeActive());
    EXPECT_TRUE(world.takeCues().empty());
    scene->run(1);
    EXPECT_FALSE(scene->isFreezeActive());
    EXPECT_EQ(world.takeCues(), std::vector<std::string>{"Skill_Stop"});
    EXPECT_EQ(test::takeShown(world.interfacePart("timing_freeze")), "close");
    EXPECT_EQ(test::takeShown(world.interfacePart("clock_freeze")), "close");
    EXPECT_EQ(scene->getLevelTime(), 0u) << "the pass that ends the skill does not count";
    // The first pass after the ending counts in full.
    scene->run(50);
    EXPECT_EQ(scene->getLevelTime(), 50u);
}

TEST_F(LevelTickTest, AnInterfaceWithoutItsBarsStillCountsTheMedals) {
    test::SPlayLevel level;
    // The level gets a single node that none of the clock's parts can be found in, so the passes
    // below run with no bar to resize.
    level.interface = {test::SSceneNodeDesc("StateProbe", "unrelated")};
    test::CTestPlayScene* scene = world.load(level);
    scene->setStartPanelShown(false);
    scene->setLevelRunning(true);
    EXPECT_EQ(scene->getPhaseBar(), nullptr);
    // The passes end at 60000, 120000 and 180000 ms. The last one uses up the bronze time, and the
    // phase stays 3.
    const int32_t medals[] = {2, 3, 3};
    for (int32_t medal : medals) {
        scene->run(60000);
        EXPECT_EQ(scene->getMedalPhase(), medal) << scene->getLevelTime();
    }
}
