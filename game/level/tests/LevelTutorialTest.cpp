// The level tutorial: reading tutorial.xml, the tasks' start and finish tests, the hint panel with
// its table of hint keys, the arrow, the press on the panel and the player's "TutorialActive".

#include "game/level/LevelTutorial.h"

#include "engine/gui/TextNode.h"
#include "engine/io/Dictionary.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/XmlReader.h"
#include "engine/platform/DeviceWin32.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/BaseNode.h"
#include "game/objects/LevelParts.h"
#include "game/shell/BaseScene.h"
#include "tests/support/DeviceSupport.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using game::CLevelTutorial;
using game::TutorialTask;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CTextNode;
using tov::test::CFakeLevelObject;
using tov::test::configXml;
using tov::test::objectDesc;
using tov::test::objectXml;
using tov::test::partDesc;
using tov::test::positionProperty;
using tov::test::probeDesc;
using tov::test::SLevelObjectWorld;
using tov::test::SSceneNodeDesc;
using tov::test::stageXml;
using tov::test::takeShown;

// Turns engine text into a UTF-8 std::string by way of its units, so that expectations can be
// plain literals and a failed comparison prints readable text.
std::string utf8(const CStringW& text) {
    return tov::test::utf8(tov::test::units(text));
}

// The panel's images that the hint table names, and one it never names.
const char* const kPanelImages[] = {"farm",
                                    "lair",
                                    "sun_tower",
                                    "wind_tower",
                                    "lightning_tower",
                                    "rain_warrior_enemy",
                                    "rain_warrior",
                                    "sun_warrior_enemy",
                                    "sun_warrior",
                                    "wind_warrior_enemy",
                                    "wind_warrior",
                                    "lightning_warrior_enemy",
                                    "lightning_warrior",
                                    "lightning_warrior_enemy1",
                                    "snow_warrior_enemy",
                                    "snow_warrior",
                                    "frame"};

// A level world whose interface holds the arrow (a probe at (5, 5)) and the hint panel with its
// image, texts and table images, all visible; a farm object (stage "grow" then "grown") stands
// on point 1 and a mill (one stage) on point 0. The dictionary knows "Hint" and every key of the
// hint table.
class LevelTutorialTest : public ::testing::Test {
protected:
    // The configuration gives "farm" two stages, "grow" leading to stage 2, and "mill" one. The
    // panel's four fixed parts go in before the images, and this order matters: shownPanelParts
    // lists children by index, and the tests compare its result with vectors that begin with
    // "img", "text", "text_right", "text_top".
    LevelTutorialTest()
        : world(
              configXml(objectXml("farm", stageXml("grow", "<next_stage Value=\"2\"/>") + stageXml("grown")) +
                        objectXml("mill", stageXml("mill_stage1")))) {
        std::vector<SSceneNodeDesc> panelParts = {partDesc("BaseNode", "img"), partDesc("TextNode", "text"),
                                                  partDesc("TextNode", "text_right"),
                                                  partDesc("TextNode", "text_top")};
        for (const char* image : kPanelImages) {
            panelParts.push_back(partDesc("BaseNode", image));
        }
        SSceneNodeDesc panel = partDesc("BaseNode", "tutorial_list", 1, 2, 3);
        panel.children = panelParts;
        world.setInterface(
            SSceneNodeDesc("BaseNode", "interface", {}, {probeDesc("arrow_tutorial", 5, 5), panel}));
        // "Hint" is the one text set for all the tests. The hint table test adds its own keys, and
        // "Unknown" has to stay out, because a test relies on its lookup failing.
        dictionary()->setText("Hint", u"Build a farm");
        // The warrior, new_enemy and death_enemy conditions read these two controllers through the
        // scene. A test that sets the pointers to null sees those conditions stay false.
        world.scene.humanController = &world.humans;
        world.scene.enemyController = &world.enemies;
    }
    // The dictionary belongs to the engine services and outlives the fixture, so texts left in it
    // would still be there for the next test.
    ~LevelTutorialTest() override { dictionary()->clear(); }

    static tov::CDictionary* dictionary() { return tov::getEngineServices()->getDictionary(); }

    // A tutorial of the level world that read the text; complete tells how the read ended.
    CRefHolder<CLevelTutorial> tutorial(const std::string& xml, bool* complete = nullptr) {
        // The tutorial works on the world's scene, so objects, stock and controllers changed later
        // in a test are what its next update sees. Positions are the exception: they are worked
        // out during load, so placed objects must be set up before this call.
        CRefHolder<CLevelTutorial> made(new CLevelTutorial(&world.scene));
        CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(xml));
        const bool read = made->load(reader.get());
        // A failed read still hands back the tutorial, since the tasks read up to the break are
        // kept and one test looks at them.
        if (complete != nullptr) {
            *complete = read;
        }
        return made;
    }

    CBaseNode* part(const char* name) const { return world.interfacePart(name); }
    // Looks among the panel's direct children, not in the whole interface, so a node of the same
    // name elsewhere cannot be taken for a panel part.
    CBaseNode* panelPart(const char* name) const {
        return game::findDirectChild(part("tutorial_list"), name);
    }
    std::string panelText(const char* name) const {
        // The cast gives null both for a missing child and for a node that holds no text. "none"
        // then keeps a failed lookup apart from a text that is there but empty, which reads as "".
        const CTextNode* text = dynamic_cast<const CTextNode*>(panelPart(name));
        return text != nullptr ? utf8(text->getText()) : "none";
    }
    // The visible children of the panel, in order.
    std::vector<std::string> shownPanelParts() const {
        std::vector<std::string> shown;
        const CBaseNode* panel = part("tutorial_list");
        for (uint32_t i = 0; i < panel->getChildCount(); ++i) {
            if (panel->getChild(i)->isVisible()) {
                shown.push_back(panel->getChild(i)->getName().getString().c_str());
            }
        }
        return shown;
    }

    SLevelObjectWorld world;
};

// One task around the elements given.
std::string task(const std::string& elements) {
    // The Task element closes at once and its settings follow it as siblings, not as children.
    // What ties a setting to a task is therefore order alone: each element goes to the last Task
    // read before it.
    return "<Task/>" + elements;
}
// Adds the closing tag that load needs to report a complete read. The test of a cut file writes
// the opening tag by hand to leave it out.
std::string file(const std::string& tasks) {
    return "<Tutorial>" + tasks + "</Tutorial>";
}

// One file covers each element, the defaults and the tolerated oddities: a hint before any Task,
// an unknown Start type and an unknown element. None of these makes the read fail. The first task
// carries several Finish elements, which add up instead of replacing one another.
TEST_F(LevelTutorialTest, ReadsEveryElementIntoTheLastTask) {
    bool complete = false;
    // The new variable already hides the fixture's method of the same name inside its own
    // initializer, so the call has to go through this.
    CRefHolder<CLevelTutorial> tutorial = this->tutorial(
        file("<TextHint Name=\"Ignored\"/>" +
             task("<Start Type=\"object\" Value=\"farm\" Count=\"2\" Stage=\"3\"/>"
                  "<DisableObjects Type=\"0\"/><TextHint Name=\"Hint\"/><HintPos Name=\"right\"/>"
                  "<Duration Value=\"-1\"/><Position 3df=\"10;20;30\" Object_type=\"mill\" ObjPosStage=\"4\" "
                  "arrow_state=\"up\"/><Finish Type=\"object\" Value=\"farm\" Place_pos=\"7\" Stage=\"2\" "
                  "NotStage=\"5\"/><Finish Type=\"inequality\"/><Finish Type=\"warrior\"/>"
                  "<Finish Type=\"finish_kill\"/><Start Type=\"sideways\"/><Other Value=\"1\"/>") +
             task("<Start Type=\"resource\" Food=\"1\" Wood=\"2\" Gold=\"3\"/>"
                  "<Finish Type=\"object\" Value=\"\" Place_pos=\"7\"/>") +
             task("<Start Type=\"time\" Value=\"2000\"/>") + task("<Start Type=\"warrior\" Count=\"4\"/>") +
             task("<Start Type=\"new_enemy\" Count=\"5\"/>") + task("<Start Type=\"death_enemy\"/>")),
        &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(tutorial->getTasks().size(), 6u) << "the hint before the first task has no task to go to";
    EXPECT_EQ(tutorial->getCurrentTask(), 0);

    const TutorialTask& full = tutorial->getTasks()[0];
    EXPECT_EQ(full.startKind, game::TUTORIAL_START_OBJECT) << "an unknown start type changes nothing";
    EXPECT_EQ(full.startObject, "farm");
    EXPECT_EQ(full.startCount, 2u);
    EXPECT_EQ(full.startStage, 3);
    EXPECT_FALSE(full.dismissable);
    EXPECT_EQ(utf8(full.textHint), "Hint");
    EXPECT_EQ(full.hintPos, "right");
    EXPECT_EQ(full.duration, -1);
    // Only x and y come from the text. The third number, 30, is dropped and z becomes 1000, the
    // value that other tests find on the arrow as well.
    EXPECT_EQ(full.position, CVector3d(10, 20, 1000)) << "point 0 holds no object";
    EXPECT_EQ(full.objectType, "mill");
    EXPECT_EQ(full.objPosStage, 4);
    EXPECT_EQ(full.arrowState, "up");
    EXPECT_EQ(full.finishObject, "farm");
    // The first task names the finish object "farm", so its Place_pos of 7 is not kept. The second
    // task has an empty Value and the same Place_pos, and there the 7 stays. A finish thus goes by
    // object name or by place, not by both.
    EXPECT_EQ(full.finishPlacePos, -1) << "a finish object names no place";
    EXPECT_EQ(full.finishStage, 2);
    EXPECT_EQ(full.finishNotStage, 5);
    // These three flags were set by separate Finish elements after the object one, and the
    // object's fields above are still intact. A later Finish adds a way to end the task.
    EXPECT_TRUE(full.finishOnResourceChange);
    EXPECT_TRUE(full.finishOnWarrior);
    EXPECT_TRUE(full.finishOnKill);

    const TutorialTask& resource = tutorial->getTasks()[1];
    EXPECT_EQ(resource.startKind, game::TUTORIAL_START_RESOURCE);
    EXPECT_EQ(resource.startResources.food, 1);
    EXPECT_EQ(resource.startResources.wood, 2);
    EXPECT_EQ(resource.startResources.gold, 3);
    EXPECT_EQ(resource.finishPlacePos, 7);
    EXPECT_EQ(resource.finishStage, 0) << "a missing Stage reads as 0";
    // From here on the values are defaults, as this task has no DisableObjects, Duration, HintPos
    // or time Start: a press may end it, its duration is 0, its hint goes left and its start time
    // is 1000 ms.
    EXPECT_TRUE(resource.dismissable);
    EXPECT_EQ(resource.duration, 0);
    EXPECT_EQ(resource.hintPos, "left");
    EXPECT_EQ(resource.startTime, 1000u);

    EXPECT_EQ(tutorial->getTasks()[2].startTime, 2000u);
    EXPECT_EQ(tutorial->getTasks()[3].startKind, game::TUTORIAL_START_WARRIOR);
    EXPECT_EQ(tutorial->getTasks()[3].startCount, 4u);
    EXPECT_EQ(tutorial->getTasks()[4].startKind, game::TUTORIAL_START_NEW_ENEMY);
    EXPECT_EQ(tutorial->getTasks()[4].startCount, 5u);
    EXPECT_EQ(tutorial->getTasks()[5].startKind, game::TUTORIAL_START_DEATH_ENEMY);
}

// The positions are checked straight after the read, with no update, which shows that load itself
// adds the object's place. Both objects must therefore stand on their points before the tutorial
// is made.
TEST_F(LevelTutorialTest, APositionAddsThePlacedObjectAndTakesPointZeroByDefault) {
    tov::test::CProbedLevelObject* mill = world.setUp(objectDesc("mill", {}, 0, 0));
    // The expected sums hold only if the mill took point 0 and the farm point 1, so the test stops
    // here when the placing went differently.
    ASSERT_NE(mill, nullptr);
    ASSERT_EQ(mill->getPlace(), 0);
    tov::test::CProbedLevelObject* farm = world.setUp(objectDesc("farm"));
    ASSERT_NE(farm, nullptr);
    ASSERT_EQ(farm->getPlace(), 1);
    CRefHolder<CLevelTutorial> tutorial = this->tutorial(
        file(task("<Position 3df=\"10;20;30\"/>") + task("<Position 3df=\"10;20\" Object_place_pos=\"1\"/>") +
             task("<Position Object_place_pos=\"3\"/>")));
    ASSERT_EQ(tutorial->getTasks().size(), 3u);
    EXPECT_EQ(tutorial->getTasks()[0].position, CVector3d(10, 20, 1000)) << "the mill on point 0 at (0, 0)";
    // The text gives x 10 and the farm on point 1 adds 100, which makes 110, while y stays 20. Two
    // numbers in 3df are enough, since z is set to 1000 anyway.
    EXPECT_EQ(tutorial->getTasks()[1].position, CVector3d(110, 20, 1000));
    // Without 3df even z stays 0. The 1000 goes with a given 3df and not with the Position element
    // as such.
    EXPECT_EQ(tutorial->getTasks()[2].position, CVector3d(0, 0, 0)) << "nothing stands on point 3";
}

TEST_F(LevelTutorialTest, AFileWithoutTasksOrEndingEarlyKeepsWhatItRead) {
    // No task means current task -1, and update then returns false however much time passes.
    CRefHolder<CLevelTutorial> empty = tutorial(file(""));
    EXPECT_EQ(empty->getCurrentTask(), -1);
    EXPECT_FALSE(empty->update(5000));

    std::vector<std::string> lines;
    bool complete = true;
    CRefHolder<CLevelTutorial> cut;
    {
        tov::test::CLogCapture log;
        // The closing tag is missing, so load returns false, yet the finished task is kept and
        // becomes the current one. The tutorial is declared outside the block because the log
        // capture should end before the checks, and the lines are copied out while the capture
        // still lives.
        cut = tutorial("<Tutorial>" + task("<Duration Value=\"9\"/>"), &complete);
        lines = log.lines();
    }
    EXPECT_FALSE(complete);
    ASSERT_EQ(cut->getTasks().size(), 1u);
    EXPECT_EQ(cut->getTasks()[0].duration, 9);
    EXPECT_EQ(cut->getCurrentTask(), 0);
    EXPECT_TRUE(tov::test::containsLine(lines, "ERR: Tutorial ends before its closing tag")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(CRefHolder<CLevelTutorial>(new CLevelTutorial(&world.scene))->load(nullptr));
}

// Both limits are strict: a task starts or ends once the time is more than its limit, not equal to
// it. The tick that shows a task does not count towards its duration. update returns false on the
// tick that ends a task and also when no task is left.
TEST_F(LevelTutorialTest, TasksStartAfterTheirTimeAndEndByTheirDuration) {
    CRefHolder<CLevelTutorial> tutorial =
        this->tutorial(file(task("<Start Type=\"time\" Value=\"2000\"/><TextHint Name=\"Hint\"/>") +
                            task("<Duration Value=\"-1\"/><TextHint Name=\"Hint\"/>") +
                            task("<Start Type=\"time\" Value=\"0\"/><Duration Value=\"500\"/>")));
    EXPECT_TRUE(tutorial->update(2000));
    EXPECT_FALSE(tutorial->isShown()) << "2000 ms are not more than the start time";
    EXPECT_TRUE(tutorial->update(1));
    EXPECT_TRUE(tutorial->isShown());
    EXPECT_TRUE(part("tutorial_list")->isVisible());
    // The missing Duration reads as 0 and this tick brings 1 ms, which is more than 0. Ending the
    // task hides the panel and the arrow and empties the text, as the next checks show.
    EXPECT_FALSE(tutorial->update(1)) << "without a Duration the task ends on the next tick";
    EXPECT_EQ(tutorial->getCurrentTask(), 1);
    EXPECT_FALSE(part("tutorial_list")->isVisible());
    EXPECT_FALSE(part("arrow_tutorial")->isVisible());
    EXPECT_EQ(panelText("text"), "");

    // More than 2000 ms have passed since the tutorial began, so a clock that ran on would show
    // this task at once. It stays hidden at exactly 1000 ms, hence the clock restarts when a task
    // ends.
    EXPECT_TRUE(tutorial->update(1000));
    EXPECT_FALSE(tutorial->isShown()) << "the default start time counts from the previous task's end";
    EXPECT_TRUE(tutorial->update(1));
    EXPECT_TRUE(tutorial->isShown());
    EXPECT_TRUE(tutorial->update(1000000)) << "Duration -1 waits for another finish";
    tutorial->dismissTask();
    EXPECT_EQ(tutorial->getCurrentTask(), 2);

    EXPECT_TRUE(tutorial->update(1));
    EXPECT_TRUE(tutorial->isShown());
    // The task was shown by the tick before, so its own time is now 500, which is not more than
    // its Duration of 500. The next millisecond makes 501 and ends it.
    EXPECT_TRUE(tutorial->update(500));
    EXPECT_FALSE(tutorial->update(1));
    EXPECT_EQ(tutorial->getCurrentTask(), -1) << "past the last task";
    EXPECT_FALSE(tutorial->update(1));
}

// Each case begins just short of its condition, and meet then supplies only what is missing. A
// test that is too lax fails before meet, one that is too strict fails after it.
TEST_F(LevelTutorialTest, EachStartKindWaitsForItsCondition) {
    struct Case {
        const char* start;
        std::function<void(SLevelObjectWorld&)> meet;
    };
    // One farm matches stage 2 and the other, at stage 1, does not, so only one of the two wanted
    // farms counts at first. The object case then pushes farmGrown a second time: the count goes
    // by list entries, and the same pointer twice makes 2.
    CFakeLevelObject farmGrown("farm", 2);
    CFakeLevelObject farmGrowing("farm", 1);
    const Case cases[] = {
        {"<Start Type=\"resource\" Food=\"1\" Wood=\"2\" Gold=\"3\"/>",
         [](SLevelObjectWorld& w) { w.scene.food = 1, w.scene.wood = 2, w.scene.gold = 3; }},
        {"<Start Type=\"object\" Value=\"farm\" Count=\"2\" Stage=\"2\"/>",
         [&](SLevelObjectWorld& w) { w.scene.levelObjects.push_back(&farmGrown); }},
        {"<Start Type=\"warrior\" Count=\"2\"/>", [](SLevelObjectWorld& w) { w.humans.warriorCount = 2; }},
        {"<Start Type=\"new_enemy\" Count=\"3\"/>",
         [](SLevelObjectWorld& w) {
             // Static, because the list keeps pointers to it after the lambda has returned. One
             // enemy entered three times is enough to reach the count of 3.
             static tov::test::CFakeEnemy enemy;
             w.enemies.enemies.assign(3, &enemy);
         }},
        {"<Start Type=\"death_enemy\"/>", [](SLevelObjectWorld& w) { w.enemies.killedCount = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Gold is 2 where the resource case wants 3, while food and wood already suffice. One
        // short resource is enough to hold the task back.
        world.scene.food = 1, world.scene.wood = 2, world.scene.gold = 2;
        world.scene.levelObjects = {&farmGrown, &farmGrowing};
        world.humans.warriorCount = 1;
        world.enemies.enemies.clear();
        // The list is cleared first because resize would keep entries that an earlier case left.
        // Two entries stay one below the wanted 3.
        world.enemies.enemies.resize(2, nullptr);
        world.enemies.killedCount = 0;
        CRefHolder<CLevelTutorial> tutorial =
            this->tutorial(file(task(std::string(c.start) + "<Duration Value=\"-1\"/>")));
        // This is far beyond the default start time of 1000 ms, so it also shows that time alone
        // does not start a task of another kind.
        tutorial->update(100000);
        EXPECT_FALSE(tutorial->isShown());
        c.meet(world);
        tutorial->update(1);
        EXPECT_TRUE(tutorial->isShown());
    }

    // Without the controllers the unit tests are false.
    world.scene.humanController = nullptr;
    world.scene.enemyController = nullptr;
    for (const char* start :
         {"<Start Type=\"warrior\"/>", "<Start Type=\"new_enemy\"/>", "<Start Type=\"death_enemy\"/>"}) {
        CRefHolder<CLevelTutorial> tutorial = this->tutorial(file(task(start)));
        tutorial->update(100000);
        EXPECT_FALSE(tutorial->isShown()) << start;
    }
}

// Each case shows a task without a time limit, proves that it survives 1000 ms, then brings about
// one finish and expects the next tick to end it. The reset at the top of the loop is needed
// because all the cases share the farm, the mill and the world.
TEST_F(LevelTutorialTest, EachFinishKindEndsTheShownTask) {
    tov::test::CProbedLevelObject* farm = world.setUp(objectDesc("farm"));
    // The cases with Place_pos 1 need the farm on that point, at stage 1 and with no stage
    // started. Otherwise their finish could already hold before meet runs.
    ASSERT_NE(farm, nullptr);
    ASSERT_EQ(farm->getPlace(), 1);
    ASSERT_EQ(farm->getStageIndex(), 1);
    ASSERT_FALSE(farm->isStageStarted());
    CFakeLevelObject mill("mill", 3);
    struct Case {
        const char* finish;
        std::function<void(SLevelObjectWorld&)> meet;
    };
    // The mill begins at stage 3 and ends its task on going to 2, so a higher stage does not count
    // as having reached it. The second case asks for stage 7, yet starting the farm's stage is
    // enough. In the third, Stage 1 matches from the outset but NotStage 1 holds the task until
    // the farm leaves that stage.
    const Case cases[] = {
        {"<Finish Type=\"object\" Value=\"mill\" Stage=\"2\"/>",
         [&](SLevelObjectWorld&) { mill.stageIndex = 2; }},
        {"<Finish Type=\"object\" Value=\"\" Place_pos=\"1\" Stage=\"7\"/>",
         [&](SLevelObjectWorld& w) { farm->startStage(w.worker()); }},
        {"<Finish Type=\"object\" Value=\"\" Place_pos=\"1\" Stage=\"1\" NotStage=\"1\"/>",
         [&](SLevelObjectWorld&) { farm->setStage("grown"); }},
        {"<Finish Type=\"inequality\"/>", [](SLevelObjectWorld& w) { w.scene.wood = 1; }},
        {"<Finish Type=\"warrior\"/>", [](SLevelObjectWorld& w) { w.humans.warriorCount = 1; }},
        {"<Finish Type=\"finish_kill\"/>", [](SLevelObjectWorld& w) { w.enemies.killedCount = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finish);
        world.scene.levelObjects = {&mill, farm};
        mill.stageIndex = 3;
        farm->setStage("grow");
        world.scene.wood = 0;
        world.humans.warriorCount = 0;
        world.enemies.killedCount = 0;
        CRefHolder<CLevelTutorial> tutorial = this->tutorial(
            file(task(std::string("<Start Type=\"time\" Value=\"0\"/><Duration Value=\"-1\"/>") + c.finish)));
        // The first tick shows the task, and for the "inequality" case it comes before the stock
        // changes, so there is an earlier stock to differ from. The second tick proves that the
        // finish does not hold yet.
        EXPECT_TRUE(tutorial->update(1));
        EXPECT_TRUE(tutorial->update(1000));
        ASSERT_TRUE(tutorial->isShown());
        c.meet(world);
        EXPECT_FALSE(tutorial->update(1));
        EXPECT_EQ(tutorial->getCurrentTask(), -1);
    }
}

// The same "inequality" finish ended a task with Duration -1 in the test before. With a Duration
// of 3000 the change from 5 to 6 gold is passed over: 3000 ms are not yet more than the limit, and
// 1 ms later the duration ends the task.
TEST_F(LevelTutorialTest, AStockChangeEndsATaskOnlyWithoutATimeLimit) {
    world.scene.gold = 5;
    CRefHolder<CLevelTutorial> tutorial = this->tutorial(file(
        task("<Start Type=\"time\" Value=\"0\"/><Duration Value=\"3000\"/><Finish Type=\"inequality\"/>")));
    tutorial->update(1);
    ASSERT_TRUE(tutorial->isShown());
    world.scene.gold = 6;
    EXPECT_TRUE(tutorial->update(3000)) << "its duration ends it, the stock does not";
    EXPECT_FALSE(tutorial->update(1));
}

// The finish is tested on the tick that would show the task. As one warrior is already there, the
// tutorial moves on within that tick and update returns false. The second, empty task is there so
// that moving on gives 1 and not -1.
TEST_F(LevelTutorialTest, ATaskWhoseFinishHoldsAtItsStartEndsWithoutItsHint) {
    world.humans.warriorCount = 1;
    CRefHolder<CLevelTutorial> tutorial = this->tutorial(
        file(task("<Start Type=\"time\" Value=\"0\"/><TextHint Name=\"Hint\"/><Finish Type=\"warrior\"/>") +
             task("")));
    // The fixture leaves the panel visible, so it is hidden here first and the later check does
    // not depend on something else hiding it.
    part("tutorial_list")->setVisible(false);
    EXPECT_FALSE(tutorial->update(1));
    EXPECT_EQ(tutorial->getCurrentTask(), 1);
    EXPECT_FALSE(part("tutorial_list")->isVisible());
    EXPECT_EQ(panelText("text"), "");
    EXPECT_EQ(takeShown(part("arrow_tutorial")), "") << "nor its arrow";
}

// Only the exact word "right" moves the panel to x 774. The spelling "Right" is not recognised and
// lands at 274 like "left", so the comparison minds upper and lower case.
TEST_F(LevelTutorialTest, TheHintPanelShowsTheTextWhereItsPositionSays) {
    const std::pair<const char*, CVector3d> cases[] = {
        {"right", CVector3d(774, 65, 500)},
        {"left", CVector3d(274, 65, 500)},
        {"Right", CVector3d(274, 65, 500)},
    };
    for (const auto& c : cases) {
        CRefHolder<CLevelTutorial> tutorial = this->tutorial(
            file(task("<Start Type=\"time\" Value=\"0\"/><TextHint Name=\"Hint\"/><HintPos Name=\"" +
                      std::string(c.first) + "\"/><Duration Value=\"-1\"/>")));
        tutorial->update(1);
        EXPECT_EQ(part("tutorial_list")->getPosition(), c.second) << c.first;
        EXPECT_TRUE(part("tutorial_list")->isVisible()) << c.first;
        // The fixture starts with every image visible, so the images must have been hidden by
        // showing the hint. That includes "frame", which the table does not name: whatever is not
        // wanted goes, not just the known images.
        EXPECT_EQ(shownPanelParts(), (std::vector<std::string>{"img", "text", "text_right", "text_top"}))
            << c.first;
        EXPECT_EQ(panelText("text"), "Build a farm") << c.first;
    }
}

TEST_F(LevelTutorialTest, TheHintTablePlacesTheTextAndShowsItsImage) {
    struct Case {
        const char* key;
        // The one text node that receives the hint. The other two must be empty, so a hint is
        // never seen in two places.
        const char* textNode;
        // Shown besides "img" and the three texts; null: none.
        const char* image;
        // The call expected in the world's record, or an empty string when the key should cause
        // none.
        const char* arrows;
    };
    // Several keys may share an image, as Tutorial15_0 and Tutorial23_3 do with "wind_tower".
    // Tutorial2_0 shows the fallback for a key without special treatment: the text goes to "text",
    // with no image and no call.
    const Case cases[] = {
        {"Tutorial1_5", "text_right", "farm", ""},
        {"Tutorial1_6", "text", nullptr, ""},
        {"Tutorial3_2", "text", nullptr, "showEnemyArrows"},
        {"Tutorial3_4", "text", nullptr, "showEnemyArrows"},
        {"Tutorial45_1", "text", nullptr, "showEnemyArrows"},
        {"Tutorial3_5", "text", nullptr, "showWarriorArrows"},
        {"Tutorial3_6", "text_right", "lair", ""},
        {"Tutorial7_0", "text_right", "sun_tower", ""},
        {"Tutorial7_1", "text_right", "sun_tower", ""},
        {"Tutorial13_2", "text_top", "rain_warrior_enemy", ""},
        {"Tutorial13_3", "text_top", "rain_warrior", ""},
        {"Tutorial15_0", "text_right", "wind_tower", ""},
        {"Tutorial23_3", "text_right", "wind_tower", ""},
        {"Tutorial18_1", "text_top", "sun_warrior_enemy", ""},
        {"Tutorial18_2", "text_top", "sun_warrior", ""},
        {"Tutorial23_1", "text_top", "wind_warrior_enemy", ""},
        {"Tutorial23_2", "text_top", "wind_warrior", ""},
        {"Tutorial26_0", "text_right", "lightning_tower", ""},
        {"Tutorial28_1", "text_top", "lightning_warrior_enemy", ""},
        {"Tutorial28_2", "text_top", "lightning_warrior", ""},
        {"Tutorial31_3", "text_top", "lightning_warrior_enemy1", ""},
        {"Tutorial40_1", "text_top", "snow_warrior_enemy", ""},
        {"Tutorial40_2", "text_top", "snow_warrior", ""},
        {"Tutorial2_0", "text", nullptr, ""},
    };
    for (const Case& c : cases) {
        // Each text contains its own key, so a text left from the case before cannot pass for the
        // right one.
        dictionary()->setText(c.key, CStringW(u"text of ") + c.key);
        // Throws away the calls recorded so far, so that the list taken after the update belongs
        // to this key alone.
        world.takeCalls();
        CRefHolder<CLevelTutorial> tutorial =
            this->tutorial(file(task("<Start Type=\"time\" Value=\"0\"/><TextHint Name=\"" +
                                     std::string(c.key) + "\"/><Duration Value=\"-1\"/>")));
        tutorial->update(1);
        for (const char* text : {"text", "text_right", "text_top"}) {
            EXPECT_EQ(panelText(text), text == std::string(c.textNode) ? std::string("text of ") + c.key : "")
                << c.key << " " << text;
        }
        std::vector<std::string> shown = {"img", "text", "text_right", "text_top"};
        if (c.image != nullptr) {
            // Appending at the end matches the child order, because the fixture adds the images
            // after the four fixed parts.
            shown.push_back(c.image);
        }
        EXPECT_EQ(shownPanelParts(), shown) << c.key;
        const std::vector<std::string> calls = world.takeCalls();
        EXPECT_EQ(calls, (c.arrows[0] != 0 ? std::vector<std::string>{c.arrows} : std::vector<std::string>{}))
            << c.key;
        tutorial->dismissTask();
    }
}

// A hint that is not in the dictionary does not stop the task. It counts as shown and the arrow
// goes to its position, here (40, 50) with z 1000, since no object stands on point 0 to add
// anything.
TEST_F(LevelTutorialTest, AMissingHintKeyShowsNoPanelButStillTheArrow) {
    part("tutorial_list")->setVisible(false);
    CRefHolder<CLevelTutorial> tutorial =
        this->tutorial(file(task("<Start Type=\"time\" Value=\"0\"/><TextHint Name=\"Unknown\"/><Position "
                                 "3df=\"40;50\"/><Duration Value=\"-1\"/>")));
    tutorial->update(1);
    EXPECT_TRUE(tutorial->isShown());
    EXPECT_FALSE(part("tutorial_list")->isVisible());
    EXPECT_EQ(takeShown(part("arrow_tutorial")), "default");
    EXPECT_EQ(part("arrow_tutorial")->getPosition(), CVector3d(40, 50, 1000));
    EXPECT_TRUE(part("arrow_tutorial")->isVisible());
}

TEST_F(LevelTutorialTest, TheArrowTakesItsStateOrFindsItsObject) {
    CFakeLevelObject other("mill", 1);
    // The fake goes into the list before the real mill is set up, because the search takes the
    // first object that matches type and stage.
    world.scene.levelObjects.push_back(&other);
    tov::test::CProbedLevelObject* mill = world.setUp(objectDesc("mill", {}, 200, 100));
    ASSERT_NE(mill, nullptr);
    CRefHolder<CLevelTutorial> stated = this->tutorial(
        file(task("<Start Type=\"time\" Value=\"0\"/><Position 3df=\"1;2\" arrow_state=\"point_up\"/>"
                  "<Duration Value=\"-1\"/>")));
    stated->update(1);
    EXPECT_EQ(takeShown(part("arrow_tutorial")), "point_up");
    // With arrow_state given, the arrow only changes its state. The 3df of 1;2 is not applied and
    // the arrow stays at (5, 5, 0), where the fixture put it.
    EXPECT_EQ(part("arrow_tutorial")->getPosition(), CVector3d(5, 5, 0)) << "it keeps its place";

    // The capture starts after the first tutorial, so the exact comparison below sees only what
    // the search for the object logs: its type and stage between two bars, then the position.
    tov::test::CLogCapture log;
    CRefHolder<CLevelTutorial> found = this->tutorial(file(task(
        "<Start Type=\"time\" Value=\"0\"/><Position 3df=\"1;2\" Object_type=\"mill\" ObjPosStage=\"1\"/>"
        "<Duration Value=\"-1\"/>")));
    found->update(1);
    EXPECT_EQ(takeShown(part("arrow_tutorial")), "default");
    EXPECT_EQ(part("arrow_tutorial")->getPosition(), CVector3d(1, 2, 1000))
        << "the first match is the fake, which has no node to add";
    const std::string bar(32, '%');
    const std::vector<std::string> lines = log.lines();
    const std::vector<std::string> expected = {"INF: " + bar, "INF: mill 1", "INF: " + bar, "INF: pos 1 2"};
    EXPECT_EQ(lines, expected);

    // With the fake out of the list the real mill is the match, and its place at (200, 100) is
    // added to 1;2, which gives (201, 102).
    world.scene.levelObjects = {mill};
    CRefHolder<CLevelTutorial> placed = this->tutorial(file(task(
        "<Start Type=\"time\" Value=\"0\"/><Position 3df=\"1;2\" Object_type=\"mill\" ObjPosStage=\"1\"/>"
        "<Duration Value=\"-1\"/>")));
    placed->update(1);
    EXPECT_EQ(part("arrow_tutorial")->getPosition(), CVector3d(201, 102, 1000));
}

// A press counts as long as the current task allows it, whether or not its hint is on show. The
// first task is dismissed before any update, long before its 5000 ms; the second has Type 0 and
// stays.
TEST_F(LevelTutorialTest, APressEndsOnlyADismissableTask) {
    CRefHolder<CLevelTutorial> tutorial = this->tutorial(
        file(task("<DisableObjects Type=\"1\"/><Start Type=\"time\" Value=\"5000\"/>") +
             task("<DisableObjects Type=\"0\"/><Start Type=\"time\" Value=\"0\"/><TextHint Name=\"Hint\"/>"
                  "<Duration Value=\"-1\"/>")));
    tutorial->dismissTask();
    EXPECT_EQ(tutorial->getCurrentTask(), 1) << "a waiting task ends too";
    tutorial->update(1);
    ASSERT_TRUE(tutorial->isShown());
    tutorial->dismissTask();
    EXPECT_EQ(tutorial->getCurrentTask(), 1);
    EXPECT_TRUE(part("tutorial_list")->isVisible());

    CRefHolder<CLevelTutorial> none = this->tutorial(file(""));
    // The panel is still visible from the task above and now holds a stray text. Dismissing with
    // no task at all must therefore really hide the panel and the arrow and empty the texts.
    dynamic_cast<CTextNode*>(panelPart("text_top"))->setText(u"left over");
    none->dismissTask();
    EXPECT_FALSE(part("tutorial_list")->isVisible());
    EXPECT_FALSE(part("arrow_tutorial")->isVisible());
    EXPECT_EQ(panelText("text_top"), "");
}

// The hints follow the active player's "TutorialActive"; the tasks go on either way.
TEST_F(LevelTutorialTest, WithTheTutorialSwitchedOffTasksRunUnseen) {
    // Declared before the device that is built from its host, so that it is destroyed after it.
    tov::test::CDeviceTestWorld deviceWorld;
    CRefHolder<tov::CDeviceWin32> device;
    {
        tov::test::CLogCapture quiet;
        device.set(new tov::CDeviceWin32(tov::SDeviceParams(), deviceWorld.makeHost()));
    }
    tov::setDevice(device.get());
    tov::CProfileManager* profiles = device->getProfileManager();
    ASSERT_NE(profiles, nullptr);
    // The order matters: a profile has to exist before index 0 can be made active, and the setting
    // is written to the active profile.
    profiles->addProfile(CStringW(u"Ann"));
    profiles->setActiveProfile(0);
    profiles->getActiveProfile()->setBool("TutorialActive", false);

    part("tutorial_list")->setVisible(true);
    CRefHolder<CLevelTutorial> tutorial = this->tutorial(
        file(task("<Start Type=\"time\" Value=\"0\"/><TextHint Name=\"Hint\"/><Position 3df=\"1;2\"/>")));
    tutorial->update(1);
    // isShown speaks of the task's state and not of what is on the screen. The task has started
    // and will end by its duration, although the panel and the arrow are hidden and the text is
    // empty.
    EXPECT_TRUE(tutorial->isShown());
    EXPECT_FALSE(part("tutorial_list")->isVisible());
    EXPECT_FALSE(part("arrow_tutorial")->isVisible());
    EXPECT_EQ(panelText("text"), "");
    EXPECT_FALSE(tutorial->update(1));
    EXPECT_EQ(tutorial->getCurrentTask(), -1);
    // Clears the global pointer while the local holder still keeps the device alive, so that
    // nothing later finds a device that is gone.
    tov::setDevice(nullptr);
}

} // namespace
