// The play scene's weather clouds and towers, and the blocked road points.
#include "game/play/GamePlayScene.h"

#include "game/level/GraphMov.h"
#include "game/objects/WeatherNode.h"
#include "game/objects/WeatherTowerNode.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GGamePlayScene;
using game::GWeatherNode;
using game::GWeatherTowerNode;
using namespace tov;
using tov::core::CRefHolder;

namespace {

// A tower of the altar template named "altar_" + kind, with its "shaman_weather" probe.
test::SSceneNodeDesc towerDesc(const std::string& name, const std::string& kind) {
    // The probe child records the state of the tower's effect, which the cancelling test reads
    // back.
    return test::SSceneNodeDesc("GWeatherTowerNode", name, {{"string", "TemplateName", "altar_" + kind}},
                                {test::SSceneNodeDesc("StateProbe", "shaman_weather")});
}

class WeatherCloudsTest : public testing::Test {
protected:
    // Towers under "altars" in the given order.
    test::CTestPlayScene* load(const std::vector<test::SSceneNodeDesc>& towers) {
        test::SPlayLevel level;
        level.towers = towers;
        // Kept in the fixture because tower() and clouds() read it; neither may be called before a
        // level is loaded.
        scene = world.load(level);
        return scene;
    }
    GWeatherTowerNode* tower(const char* name) const {
        return castTo<GWeatherTowerNode>(scene->getLevelSceneNode()->findChildByName(core::CName(name), 1));
    }
    // A copy of the scene's cloud list in its own order, taken at the time of the call. The
    // pointers hold no reference, so a test that uses a cloud after its removal must add one
    // first.
    std::vector<GWeatherNode*> clouds() const {
        std::vector<GWeatherNode*> list;
        for (uint32_t i = 0; i < scene->getWeatherCloudCount(); ++i) {
            list.push_back(scene->getWeatherCloud(i));
        }
        return list;
    }

    test::SPlaySceneWorld world;
    test::CTestPlayScene* scene = nullptr;
};

} // namespace

TEST_F(WeatherCloudsTest, TowersAreListedFromTheLastAltarToTheFirstAndFoundByKind) {
    // The list runs backwards, D, C, B, A. For the two sun towers this puts C at index 1 and A at
    // index 3, so the search by kind finds C.
    load({towerDesc("A", "sun"), towerDesc("B", "rain"), towerDesc("C", "sun"), towerDesc("D", "wind")});
    ASSERT_EQ(scene->getWeatherTowerCount(), 4u);
    EXPECT_EQ(scene->getWeatherTower(0), tower("D"));
    EXPECT_EQ(scene->getWeatherTower(3), tower("A"));
    // An index equal to the count is past the end and gives null.
    EXPECT_EQ(scene->getWeatherTower(4), nullptr);
    EXPECT_EQ(scene->getSunTower(), tower("C")) << "the first of its kind in tower order";
    EXPECT_EQ(scene->getRainTower(), tower("B"));
    EXPECT_EQ(scene->getWindTower(), tower("D"));
    EXPECT_EQ(scene->getLightningTower(), nullptr);
}

TEST_F(WeatherCloudsTest, ANewCloudIsAChildOfThePlayFieldHeldByTheScene) {
    load({});
    GWeatherNode* cloud = scene->createWeatherNode(game::WEATHER_RAIN);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->getWeatherType(), game::WEATHER_RAIN);
    EXPECT_EQ(cloud->getParent(), scene->getLevelSceneNode());
    EXPECT_EQ(cloud->getSceneManager(), scene->getSceneManager());
    // Removal has to drop both references, or the cloud would outlive its place in the scene.
    EXPECT_EQ(cloud->getReferenceCount(), 2) << "the scene's and the parent's";
    EXPECT_EQ(clouds(), std::vector<GWeatherNode*>{cloud});
}

TEST_F(WeatherCloudsTest, ARemovedCloudReArmsTheTowersOfItsKindInTowerOrder) {
    load({towerDesc("A", "sun"), towerDesc("B", "rain"), towerDesc("C", "sun")});
    // Created through the scene and not by a tower, so both sun towers are still without a cloud
    // when it goes.
    GWeatherNode* cloud = scene->createWeatherNode(game::WEATHER_SUN);
    // Keeps the cloud alive past its removal so its parent and count can still be read; the
    // release further down balances it.
    cloud->addRef();
    scene->removeWeatherNode(cloud);
    EXPECT_EQ(cloud->getParent(), nullptr);
    EXPECT_EQ(cloud->getReferenceCount(), 1) << "only the test's is left";
    // Each sun tower starts a cloud of its own, C before A; the rain tower none.
    ASSERT_NE(tower("C")->getCloud(), nullptr);
    ASSERT_NE(tower("A")->getCloud(), nullptr);
    // New clouds are appended as the towers are visited, and that order is the reverse of the
    // altars, hence C before A.
    EXPECT_EQ(clouds(), (std::vector<GWeatherNode*>{tower("C")->getCloud(), tower("A")->getCloud()}));
    EXPECT_EQ(tower("B")->getCloud(), nullptr);
    cloud->release();
    // The objects count the weather used; a removal counts nothing.
    const game::AwardStats& stats = *scene->getLevelStats();
    EXPECT_EQ(stats.sun_ready + stats.rain_ready + stats.rain_on_level_ready, 0);

    // Removing one of those re-arms only the tower it came from; the other's cloud stays.
    GWeatherNode* first = tower("C")->getCloud();
    GWeatherNode* other = tower("A")->getCloud();
    scene->removeWeatherNode(first);
    EXPECT_EQ(tower("A")->getCloud(), other);
    EXPECT_NE(tower("C")->getCloud(), first);
    // The list was C's cloud, then A's. Taking out the first moves A's to the front, and C's
    // replacement is appended behind it.
    EXPECT_EQ(clouds(), (std::vector<GWeatherNode*>{other, tower("C")->getCloud()}));
}

TEST_F(WeatherCloudsTest, ACloudNotListedChangesNothing) {
    load({towerDesc("A", "sun")});
    // Has the play field as parent but was never entered in the scene's list. Its kind matches
    // tower A, so a wrongly accepted removal would show as a cloud on that tower.
    CRefHolder<GWeatherNode> stranger(new GWeatherNode(content::CCreationParams(), scene->getLevelSceneNode(),
                                                       scene->getSceneManager(), game::WEATHER_SUN));
    GWeatherNode* listed = scene->createWeatherNode(game::WEATHER_RAIN);
    scene->removeWeatherNode(stranger.get());
    // Null is accepted and ignored in the same way as an unlisted cloud.
    scene->removeWeatherNode(nullptr);
    EXPECT_EQ(stranger->getParent(), scene->getLevelSceneNode());
    EXPECT_EQ(tower("A")->getCloud(), nullptr) << "no re-arm";
    EXPECT_EQ(clouds(), std::vector<GWeatherNode*>{listed});
}

TEST_F(WeatherCloudsTest, CancellingRemovesOnlyTheActiveCloudsAfterTheirTowersBreak) {
    load({towerDesc("R1", "rain"), towerDesc("S", "sun"), towerDesc("R2", "rain")});
    GWeatherNode* rain = scene->createWeatherNode(game::WEATHER_RAIN);
    GWeatherNode* sun = scene->createWeatherNode(game::WEATHER_SUN);
    // A cloud that cannot be selected counts as inactive, so cancelling has to pass it over.
    sun->setSelectable(false);
    rain->addRef();
    scene->cancelActiveWeathers();
    EXPECT_EQ(rain->getParent(), nullptr);
    // Both rain towers react, though there was a single rain cloud and neither tower had made it:
    // the match is by kind.
    for (const char* name : {"R1", "R2"}) {
        EXPECT_EQ(test::takeShown(tower(name)->findChildByName(core::CName("shaman_weather"), 1)), "work")
            << name;
    }
    EXPECT_EQ(test::takeShown(tower("S")->findChildByName(core::CName("shaman_weather"), 1)), "");
    // The inactive sun cloud stays; the rain towers charge new clouds.
    EXPECT_EQ(clouds(), (std::vector<GWeatherNode*>{sun, tower("R2")->getCloud(), tower("R1")->getCloud()}));
    rain->release();
}

TEST_F(WeatherCloudsTest, BlockedPointsFollowTheObjectsUnlessTheSpawnMarkHolds) {
    test::SPlayLevel level;
    // The lair entry is flagged at the end and the tree entry is not, which is why loading blocks
    // points 1 and 2 but leaves the tree's point 3 open.
    level.objects = "<GameConfiguration>" + test::objectConfigEntry("lair", {"open"}, 1, true) +
                    test::objectConfigEntry("tree", {"grown"}) + "</GameConfiguration>";
    level.levelObjects = {test::levelObjectDesc("lair", 100, 0), test::levelObjectDesc("lair", 200, 100),
                          test::levelObjectDesc("tree", 300, 100)};
    scene = world.load(level);
    game::GGraphMov* graph = scene->getGraph();
    // Gives one digit per road point, 0 to 3 from left to right, with "1" for blocked.
    const auto blocked = [graph] {
        std::string marks;
        for (int32_t i = 0; i < 4; ++i) {
            marks += graph->getPoint(i)->isBlocked() ? "1" : "0";
        }
        return marks;
    };
    EXPECT_EQ(blocked(), "0110") << "the level load marked the lairs";
    graph->getPoint(2)->setSpawnBlocked(true);
    // No object stands at point 0, so this mark is stale and the update has to clear it.
    graph->getPoint(0)->setObjectBlocked(true);
    scene->getLevelObject(0)->setDanger(false);
    scene->getLevelObject(1)->setDanger(false);
    scene->getLevelObject(2)->setDanger(true);
    // Marks are rebuilt from the objects' present danger: point 0 has no object and point 1 a
    // harmless lair, so both open; the tree now blocks point 3. Point 2 also has a harmless lair
    // but stays blocked through its spawn mark, giving "0011".
    scene->updateBlockedPoints();
    EXPECT_EQ(blocked(), "0011") << "point 2 keeps its spawn mark";
}
