// The play scene object: its scene-file class, construction and destruction, event rows, play
// area, cursor, interface cues and the flags the level rules read.
#include "game/play/GamePlayScene.h"

#include "engine/core/Random.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/Driver.h"
#include "game/level/GameConfiguration.h"
#include "game/shell/GameController.h"
#include "game/shell/LogosScene.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GGamePlayScene;
using namespace tov;
using tov::core::CRefHolder;
using tov::test::CLogCapture;

namespace {

// Event 33, which has no class of its own.
class CEventType33 : public CEvent {
    TOV_EVENT_TYPE(CEventType33, CEvent, 33)
    CEventType33() : CEvent(8) {}
};

// Takes over the caller's reference: the answer is kept first, then the event is released, so a
// caller passes a freshly made event and must not use it afterwards.
bool offer(scene::CBaseNode* node, CEvent* event) {
    const bool consumed = node->handleEvent(event);
    event->release();
    return consumed;
}

// Matches a whole line, so the expected text has to carry the level prefix, as in "INF: ".
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The order here is not the order of the cursor kinds: kind 0 is cursor.png, which stands second.
// The list only serves to write the files.
const char* const kCursorFiles[] = {"cursor_take.png",  "cursor.png",        "cursor_hit.png",
                                    "cursor_build.png", "cursor_attack.png", "cursor_heal.png"};

// GoogleTest builds a new fixture for each test, so a level index, player setting or file put into
// the world by one test does not reach the next.
class PlaySceneObjectTest : public testing::Test {
protected:
    // A bound level whose six cursor images loaded.
    test::CTestPlayScene* loadWithCursors() {
        // The images are written before the load, because the scene has to find them when it
        // brings its cursors in.
        for (const char* file : kCursorFiles) {
            world.writeImage(std::string("levels/common/") + file);
        }
        return world.load(test::SPlayLevel());
    }

    test::SPlaySceneWorld world;
};

} // namespace

TEST_F(PlaySceneObjectTest, ASceneFileWithTheClassAsItsRootIsAPlayScene) {
    // The root of the scene file names a game class, so the classes are registered before the
    // content manager has to create one from that name.
    game::GLogosScene::registerGameClasses();
    world.files.writeFile("assets/levels/1/Scene.tscn", test::writeSceneFile(test::playLevelScene({}, {})));
    CLogCapture log;
    // The content is requested as the base scene, so the cast below shows that the class came from
    // the file's root and not from the type asked for here.
    CRefHolder<game::GBaseScene> loaded(
        world.controller->getContentManager()->createContent<game::GBaseScene>(
            core::CStringW(u"levels/1/Scene.tscn"), true));
    GGamePlayScene* scene = castTo<GGamePlayScene>(loaded.get());
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(contains(log.lines(), "INF: ------ GAME PLAY SCENE POST"));
    EXPECT_EQ(scene->getTypeId(), 1121);
    // The kind test also answers for 1100, an id other than the scene's own 1121.
    EXPECT_TRUE(scene->isKindOf(1100));
    EXPECT_EQ(scene->getClassName(), core::CStringW(u"GGamePlayScene"));
    EXPECT_EQ(scene->getTypeName(), core::CStringW(u"GGamePlayScene"));
    // Nothing of the level is loaded before the scene is entered.
    EXPECT_EQ(scene->getGraph(), nullptr);
    EXPECT_EQ(scene->getInterfaceNode(), nullptr);
    // The nodes written in the scene file itself are already there, although the level's graph and
    // interface are not.
    EXPECT_NE(scene->findChildByName(core::CName("Scene"), 1), nullptr);
}

TEST_F(PlaySceneObjectTest, AnUntouchedSceneStartsEmptyAndGoesWithItsConfigurationAndTwoLines) {
    // The controller counts levels from 0 and the scene from 1, so index 6 has to come out as
    // level 7.
    world.controller->setLevelIndex(6);
    GGamePlayScene* scene =
        new GGamePlayScene(content::CCreationParams(), nullptr, world.controller->getSceneManager());
    EXPECT_EQ(scene->getLevelNumber(), 7);
    EXPECT_EQ(scene->getResources().food + scene->getResources().wood + scene->getResources().gold, 0);
    EXPECT_TRUE(scene->isFinishAllowed());
    EXPECT_FALSE(scene->isSuperObjectiveComplete());
    EXPECT_FALSE(scene->isFreezeActive());
    EXPECT_EQ(scene->getPlayBottom(), 659.0f);
    EXPECT_EQ(scene->getLevelStats()->building_ready, 0);
    EXPECT_EQ(scene->getHumanController(), nullptr);
    EXPECT_EQ(scene->getEnemyController(), nullptr);
    EXPECT_EQ(scene->getObjectConfig(), nullptr);
    EXPECT_EQ(scene->getLevelSceneNode(), nullptr);
    EXPECT_EQ(scene->getWorkerTemplate(), nullptr);
    EXPECT_EQ(scene->createWeatherNode(game::WEATHER_SUN), nullptr) << "no play field yet";

    game::GGameConfiguration* config = scene->getGameConfiguration();
    ASSERT_NE(config, nullptr);
    // This extra reference keeps the configuration alive past the scene, so that its count can
    // still be read. The one reference left at the end is this one.
    config->addRef();
    // Capture starts after construction, so the exact comparison below sees the lines of the
    // destruction alone.
    CLogCapture log;
    // The scene was never handed to a holder or entered, so this gives up its only reference and
    // runs the destructor at once.
    scene->release();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INF: ------ GAME PLAY SCENE DESTRUCTOR",
                                                     "INF: ------ END DESTRUCTOR 6"}));
    EXPECT_EQ(config->getReferenceCount(), 1) << "the scene released its reference";
    config->release();
}

TEST_F(PlaySceneObjectTest, TheConfigurationIsReadAtConstructionAndTheLevelsObjectsComeWithTheLevel) {
    // Written before the load because the scene reads the configuration while it is constructed.
    // The three parts of "100;50;7" become x, y and z of the vector.
    world.writeGameConfiguration(R"(<vector3d Name="farm1" Value="100;50;7"/>)");
    test::CTestPlayScene* scene = world.load(test::SPlayLevel());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getGameConfiguration()->farm1, core::CVector3d(100, 50, 7));
    EXPECT_NE(scene->getObjectConfig(), nullptr);
    EXPECT_NE(scene->getGraph(), nullptr);
    EXPECT_EQ(scene->getInterfaceNode()->getParent(), scene->getLevelSceneNode());
}

TEST_F(PlaySceneObjectTest, RightButtonUpAndDoubleClickReachThisClassesHandlers) {
    // Both scenes are built without a level, so the handlers have to work while nothing is loaded.
    CRefHolder<GGamePlayScene> scene(
        new GGamePlayScene(content::CCreationParams(), nullptr, world.controller->getSceneManager()));
    CRefHolder<game::GBaseScene> base(
        new game::GBaseScene(content::CCreationParams(), nullptr, world.controller->getSceneManager()));
    // Comparing addresses shows that the class has a handler table of its own and does not merely
    // share the one of its base.
    EXPECT_NE(&GGamePlayScene::getEventHandlerMap(), &game::GBaseScene::getEventHandlerMap());
    CLogCapture log;
    EXPECT_FALSE(offer(scene.get(), new CEventMouseRightButtonUp(5, 5)));
    // Of the two events only this one writes a line. The right button passes through silently,
    // which is why the log below holds a single entry.
    EXPECT_FALSE(offer(scene.get(), new CEventType33()));
    // This class's double click logs its own line; the base scene's handlers did not run.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"INF: l dbbl click"});
    // The base scene consumes both.
    EXPECT_TRUE(offer(base.get(), new CEventMouseRightButtonUp(5, 5)));
    EXPECT_TRUE(offer(base.get(), new CEventType33()));
}

TEST_F(PlaySceneObjectTest, ThePlayAreaFollowsTheLetterboxAtConstructionOnly) {
    struct Case {
        float offset;
        float scale;
        int32_t width;
        float left;
    };
    // The left edge is the negated overlay offset divided by its scale: 171 / 0.75 gives -228, and
    // -40 / 2 gives 20. The width is divided the same way, so 1366 at 0.75 spans about 1821.3
    // design units.
    const Case cases[] = {
        {171.0f, 0.75f, 1366, -228.0f}, {0.0f, 1.0f, 1024, 0.0f}, {-40.0f, 2.0f, 1920, 20.0f}};
    scene::CSceneManager* overlay = world.controller->getOverlaySceneManager();
    for (const Case& c : cases) {
        // Offset, scale and window size are all in place before the scene is made, since its
        // constructor takes the play area from them.
        overlay->setPosition(core::CVector3d(c.offset, 0, 0));
        overlay->setScale(core::CVector3d(c.scale, c.scale, 1));
        world.device->getDriver()->onResize(core::CSize(c.width, 768));
        CRefHolder<GGamePlayScene> scene(
            new GGamePlayScene(content::CCreationParams(), nullptr, world.controller->getSceneManager()));
        EXPECT_FLOAT_EQ(scene->getPlayLeft(), c.left) << c.offset;
        EXPECT_FLOAT_EQ(scene->getPlayRight() - scene->getPlayLeft(), static_cast<float>(c.width) / c.scale)
            << c.offset;
        // Moves the overlay under a living scene. The left edge must stay at the value found in
        // construction, so a later change of the letterbox needs a new scene.
        overlay->setPosition(core::CVector3d(500, 0, 0));
        EXPECT_FLOAT_EQ(scene->getPlayLeft(), c.left) << "not recomputed";
    }
}

TEST_F(PlaySceneObjectTest, EachCursorKindGivesItsImageAndHotSpot) {
    test::CTestPlayScene* scene = loadWithCursors();
    // With the system cursor in use no image would be recorded and the table below would mean
    // nothing, so the test stops here.
    ASSERT_TRUE(scene->isCustomCursor());
    struct Case {
        int32_t kind;
        std::vector<std::string> cursors;
    };
    // The two numbers after the file name are the hot spot, which is 2 2 except for the attack
    // cursor's 4 20. Kinds -1 and 6 lie just outside the range 0 to 5 and must leave the cursor
    // alone.
    const Case cases[] = {
        {0, {"cursor.png 2 2"}},
        {1, {"cursor_take.png 2 2"}},
        {2, {"cursor_hit.png 2 2"}},
        {3, {"cursor_build.png 2 2"}},
        {4, {"cursor_attack.png 4 20"}},
        {5, {"cursor_heal.png 2 2"}},
        {6, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        scene->setCursor(c.kind);
        // Taking the cursors also empties the record, so a pass sees only the change it made
        // itself.
        EXPECT_EQ(world.takeCursors(), c.cursors) << "kind " << c.kind;
    }
    // Clearing the focused object also brings the normal cursor back.
    scene->setFocusedObject(nullptr);
    EXPECT_EQ(world.takeCursors(), std::vector<std::string>{"cursor.png 2 2"});
}

TEST_F(PlaySceneObjectTest, APlayerOnTheSystemCursorKeepsIt) {
    // The setting goes in before the load. The images are still supplied, so it is the player's
    // choice and not a missing file that keeps the custom cursor off.
    world.player()->setBool("WindowsCursor", true);
    test::CTestPlayScene* scene = loadWithCursors();
    EXPECT_FALSE(scene->isCustomCursor());
    // Runs one step past both ends of the valid kinds 0 to 5. The cues are tried as well, because
    // playing one also sets a cursor.
    for (int32_t kind = -1; kind <= 6; ++kind) {
        scene->setCursor(kind);
        scene->playSound(kind);
    }
    EXPECT_TRUE(world.takeCursors().empty());
}

TEST_F(PlaySceneObjectTest, AnInterfaceCueSetsTheCursorOfItsKindAndPlaysItsEntry) {
    test::CTestPlayScene* scene = loadWithCursors();
    scene->playSound(2);
    EXPECT_EQ(world.takeCursors(), std::vector<std::string>{"cursor_hit.png 2 2"});
    // The expected name is read from the scene's own table, so the test ties index to cue without
    // fixing what the cues are called.
    EXPECT_EQ(world.takeCues(), std::vector<std::string>{GGamePlayScene::getInterfaceCueName(2)});
    for (int32_t index = 0; index < 6; ++index) {
        // This has to stop the test on null, because the comparison below builds a std::string
        // from the pointer, and that is undefined for a null pointer.
        ASSERT_NE(GGamePlayScene::getInterfaceCueName(index), nullptr) << index;
        scene->playSound(index);
        EXPECT_EQ(world.takeCues(), std::vector<std::string>{GGamePlayScene::getInterfaceCueName(index)})
            << index;
        EXPECT_EQ(world.takeCursors().size(), 1u) << index;
    }
    // Just outside 0 to 5 there is no entry, and the call must do neither of its two jobs: no cue
    // and no cursor.
    for (int32_t index : {-1, 6}) {
        EXPECT_EQ(GGamePlayScene::getInterfaceCueName(index), nullptr) << index;
        scene->playSound(index);
        EXPECT_TRUE(world.takeCues().empty()) << index;
        EXPECT_TRUE(world.takeCursors().empty()) << index;
    }
}

TEST_F(PlaySceneObjectTest, AFinishingPauseHoldsTheVictoryFor5000Ms) {
    test::CTestPlayScene* scene = world.load(test::SPlayLevel());
    scene->startFinishPause();
    EXPECT_FALSE(scene->isFinishAllowed());
    EXPECT_TRUE(scene->isFinishPauseActive());
    // No frame runs between the start of the pause and this line, so the full 5000 is still left
    // and an exact comparison holds.
    EXPECT_EQ(scene->getFinishPauseLeft(), 5000.0f);
    EXPECT_FALSE(scene->isCelebrationStarted());
}

TEST_F(PlaySceneObjectTest, WeatherSkinsAreRecordedByWarriorType) {
    test::CTestPlayScene* scene = world.load(test::SPlayLevel());
    for (int32_t kind = 0; kind <= 6; ++kind) {
        EXPECT_FALSE(scene->isWeatherWarriorUsed(kind)) << kind;
    }
    // 0 and 6 lie outside the warrior types and must leave no mark. Only 3, which is WARRIOR_WIND,
    // is found set in the next loop.
    for (int32_t kind : {0, 6, 3}) {
        scene->setWeatherWarriorUsed(kind);
    }
    for (int32_t kind = 0; kind <= 6; ++kind) {
        EXPECT_EQ(scene->isWeatherWarriorUsed(kind), kind == game::WARRIOR_WIND) << kind;
    }
    // Marks add up: wind is already set when this loop reaches it, and setting it again must keep
    // it set.
    for (int32_t kind = game::WARRIOR_SUN; kind <= game::WARRIOR_SNOW; ++kind) {
        scene->setWeatherWarriorUsed(kind);
        EXPECT_TRUE(scene->isWeatherWarriorUsed(kind)) << kind;
    }
}

TEST_F(PlaySceneObjectTest, TheFreezeSkillStoresItsFlagAndPlaysItsDisplay) {
    test::CTestPlayScene* scene = world.load(test::SPlayLevel());
    // What the displays showed when they joined the scene.
    test::takeShown(world.interfacePart("timing_freeze"));
    // Both displays are emptied here, so the "open" read below can only come from switching the
    // skill on.
    test::takeShown(world.interfacePart("clock_freeze"));
    scene->setFreezeSkill(true);
    EXPECT_TRUE(scene->isFreezeActive());
    EXPECT_TRUE(scene->getEnemyController()->isFrozen());
    EXPECT_EQ(test::takeShown(world.interfacePart("timing_freeze")), "open");
    EXPECT_EQ(test::takeShown(world.interfacePart("clock_freeze")), "open");
    // Switching on is silent; the cue belongs to switching off.
    EXPECT_TRUE(world.takeCues().empty());
    // Switching off plays its cue even when the skill was off.
    for (int pass = 0; pass < 2; ++pass) {
        scene->setFreezeSkill(false);
        EXPECT_FALSE(scene->isFreezeActive());
        EXPECT_FALSE(scene->getEnemyController()->isFrozen());
        // The elapsed time goes back to zero on switching off, so the next freeze does not begin
        // with time already used.
        EXPECT_EQ(scene->getFreezeElapsed(), 0);
        EXPECT_EQ(world.takeCues(), std::vector<std::string>{"Skill_Stop"}) << pass;
        EXPECT_EQ(test::takeShown(world.interfacePart("clock_freeze")), "close") << pass;
    }
}

TEST(PlaySceneWeatherUseKeyTest, EachWeatherHasItsUseKey) {
    // The position in the array is the weather's number. Weathers 1 to 5 have a key, while 0 and 6
    // stand for the numbers outside and give an empty one.
    const char* const keys[] = {"", "use_rain", "use_lightning", "use_sun", "use_wind", "use_snow", ""};
    for (int32_t weather = 0; weather <= 6; ++weather) {
        EXPECT_EQ(GGamePlayScene::getWeatherUseKey(weather), core::CString(keys[weather])) << weather;
    }
}

TEST(PlaySceneSeededRandomTest, TheSeedHoldsWhileTheObjectLivesAndTheFormerStateComesBack) {
    core::CRandom* engine = getEngineServices()->getRandom();
    // One draw first, so the state to be restored is not simply that of an untouched generator.
    engine->next();
    // A copy of the engine's generator as it stands now. It is left alone until the end, where it
    // tells what the engine would have drawn next.
    CRefHolder<core::CRandom> before(new core::CRandom(*engine));
    {
        // From here to the end of the block the engine's generator runs on the given seed. The
        // oracle is a separate generator in step with it, so drawing from one does not move the
        // other.
        test::SSeededRandom random(20250614u);
        CRefHolder<core::CRandom> fresh(new core::CRandom());
        fresh->seed(random.seed);
        // Three generators advance together, one draw each per pass, so a stray draw from the
        // engine would show up from the next pass on.
        for (int draw = 0; draw < 3; ++draw) {
            const uint32_t expected = fresh->next();
            EXPECT_EQ(random.oracle->next(), expected) << "seed " << random.seed << ", draw " << draw;
            EXPECT_EQ(engine->next(), expected) << "seed " << random.seed << ", draw " << draw;
        }
    }
    EXPECT_EQ(engine->next(), before->next());
    // The second kind of draw is compared too, so the state behind both methods has to come back
    // and not only that of next().
    EXPECT_EQ(engine->nextMwc(), before->nextMwc());
}
