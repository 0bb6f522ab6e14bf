// The play scene's stock, deliveries, inventory and artefacts.
#include "game/play/GamePlayScene.h"

#include "engine/gui/TextNode.h"
#include "tests/support/LevelObjectSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlaySceneSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using game::GGamePlayScene;
using namespace tov;
using tov::test::CLogCapture;
using tov::test::textOf;

namespace {

// The level's delivery buildings at the road points 1, 2 and 3, each with its delivery effect.
test::SPlayLevel deliveryLevel() {
    // Gives the multiplier cases their input. The order in which the objects are added matters,
    // because the delivery test fetches them again as level objects 0, 1 and 2.
    test::SPlayLevel level;
    // The stage listed for each building decides its multiplier. The expected stocks below show
    // it: 4 food become 20 at "mill_stage2" (5 each), 2 wood become 6 at "lumbercamp_stage1" (3
    // each), and 3 gold stay 3 at "mine_work".
    level.objects = "<GameConfiguration>" + test::objectConfigEntry("mill", {"mill_stage2"}) +
                    test::objectConfigEntry("lumbercamp", {"lumbercamp_stage1"}) +
                    test::objectConfigEntry("mine", {"mine_work"}) + "</GameConfiguration>";
    for (const auto& [name, x, y] :
         {std::make_tuple("mill", 100.0f, 0.0f), std::make_tuple("lumbercamp", 200.0f, 100.0f),
          std::make_tuple("mine", 300.0f, 100.0f)}) {
        test::SSceneNodeDesc object = test::levelObjectDesc(name, x, y);
        // The probe's name must stay "addResource", since the delivery test finds it by that name
        // and reads from it whether the effect was shown.
        object.children.push_back(test::SSceneNodeDesc("StateProbe", "addResource"));
        level.levelObjects.push_back(object);
    }
    return level;
}

// Each test loads its own level through the shared world, acts on the returned scene, and then
// reads results from the scene itself, the interface nodes, the captured log and the sound cues.
class ResourcesTest : public testing::Test {
protected:
    test::CTestPlayScene* load(const test::SPlayLevel& level = test::SPlayLevel()) {
        test::CTestPlayScene* scene = world.load(level);
        // Taking the cues also empties the list, so cues played while loading cannot turn up in a
        // test's first comparison.
        world.takeCues();
        return scene;
    }
    std::string label(const char* name) { return textOf(world.interfacePart(name)); }
    // The state shown by the "star" child of a stock text; an empty string means that the star was
    // not triggered.
    std::string star(const char* name) {
        return test::takeShown(world.interfacePart(name)->findChildByName(core::CName("star"), 1));
    }

    test::SPlaySceneWorld world;
};

} // namespace

// Each case loads a fresh scene, which also starts the collected totals at 0, so no case depends
// on the one before.
TEST_F(ResourcesTest, AddingAndSpendingMoveTheStockItsTextAndTheCollectedTotal) {
    struct Case {
        const char* name;
        // The starting amount of all three stocks, not only the one changed, so the untouched two
        // can be checked against it as well.
        int32_t before;
        std::function<void(GGamePlayScene*)> change;
        int32_t type;
        int32_t stock;
        // The collected total counts what was added and never falls by spending: adding 1 wood at
        // a full stock still collects 1, while spending leaves it at 0.
        int32_t collected;
        std::vector<std::string> log;
        std::vector<std::string> cues;
        const char* star;
    };
    const std::vector<std::string> addResource = {"Add_Resource"};
    // The stock stays between 0 and INT_MAX: spending 999 of 10 leaves 0, and spending -5 from
    // INT_MAX - 1 stops at INT_MAX instead of overflowing. Adding 0 still logs and plays the cue
    // but leaves the star alone. Spending logs only the new stock and plays no cue.
    const Case cases[] = {
        {"add wood",
         0,
         [](GGamePlayScene* s) { s->addWood(7); },
         game::RESOURCE_WOOD,
         7,
         7,
         {"INF: ADD WOOD", "INF: STOCK WOOD 7"},
         addResource,
         "work"},
        {"add no gold",
         4,
         [](GGamePlayScene* s) { s->addGold(0); },
         game::RESOURCE_GOLD,
         4,
         0,
         {"INF: ADD GOLD", "INF: STOCK GOLD 4"},
         addResource,
         ""},
        {"add food",
         2,
         [](GGamePlayScene* s) { s->addFood(3); },
         game::RESOURCE_FOOD,
         5,
         3,
         {"INF: ADD FOOD", "INF: STOCK FOOD 5"},
         addResource,
         "work"},
        {"add past the limit",
         INT_MAX,
         [](GGamePlayScene* s) { s->addWood(1); },
         game::RESOURCE_WOOD,
         INT_MAX,
         1,
         {"INF: ADD WOOD", "INF: STOCK WOOD 2147483647"},
         addResource,
         "work"},
        {"spend more than held",
         10,
         [](GGamePlayScene* s) { s->spendWood(999); },
         game::RESOURCE_WOOD,
         0,
         0,
         {"INF: STOCK WOOD 0"},
         {},
         ""},
        {"spend gold", 10, [](GGamePlayScene* s) { s->spendGold(4); }, game::RESOURCE_GOLD, 6, 0, {"INF: STOCK GOLD 6"}, {}, ""},
        {"spend food by type",
         10,
         [](GGamePlayScene* s) { s->spendResource(game::RESOURCE_FOOD, 3); },
         game::RESOURCE_FOOD,
         7,
         0,
         {"INF: STOCK FOOD 7"},
         {},
         ""},
        {"spend a negative amount",
         INT_MAX - 1,
         [](GGamePlayScene* s) { s->spendGold(-5); },
         game::RESOURCE_GOLD,
         INT_MAX,
         0,
         {"INF: STOCK GOLD 2147483647"},
         {},
         ""},
    };
    // Indexed by resource type, so the order must be food, wood, gold; the collected array below
    // relies on the same order.
    const char* const texts[] = {"food_text", "wood_text", "gold_text"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestPlayScene* scene = load();
        scene->setFood(c.before);
        scene->setWood(c.before);
        scene->setGold(c.before);
        // Opened after the load and the setters, so that only the lines written by the change are
        // compared.
        CLogCapture log;
        c.change(scene);
        EXPECT_EQ(log.lines(), c.log);
        EXPECT_EQ(world.takeCues(), c.cues);
        EXPECT_EQ(scene->getResource(c.type), c.stock);
        EXPECT_EQ(label(texts[c.type]), std::to_string(c.stock));
        EXPECT_EQ(star(texts[c.type]), c.star);
        const int32_t collected[] = {scene->getCollectedFood(), scene->getCollectedWood(),
                                     scene->getCollectedGold()};
        EXPECT_EQ(collected[c.type], c.collected);
        // The other two types must keep their starting stock and collect nothing, which catches a
        // change that reaches the wrong resource.
        for (int32_t other = 0; other < 3; ++other) {
            if (other != c.type) {
                EXPECT_EQ(scene->getResource(other), c.before) << other;
                EXPECT_EQ(collected[other], 0) << other;
            }
        }
    }
}

TEST_F(ResourcesTest, SettingTheStockShowsItAndNothingElse) {
    test::CTestPlayScene* scene = load();
    CLogCapture log;
    scene->setFood(3);
    scene->setWood(4);
    scene->setGold(5);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(world.takeCues().empty());
    // The three texts are joined in the order food, wood, gold, so a swapped pair would give
    // another string, such as "435".
    EXPECT_EQ(label("food_text") + label("wood_text") + label("gold_text"), "345");
    EXPECT_EQ(star("wood_text"), "");
    const game::SResourceAmounts stock = scene->getResources();
    EXPECT_EQ(std::vector<int32_t>({stock.food, stock.wood, stock.gold}), std::vector<int32_t>({3, 4, 5}));
    EXPECT_EQ(scene->getCollectedFood() + scene->getCollectedWood() + scene->getCollectedGold(), 0);
    // Another type reads 0 and spends nothing.
    EXPECT_EQ(scene->getResource(3), 0);
    EXPECT_EQ(scene->getResource(-1), 0);
    scene->spendResource(3, 2);
    // 3 + 4 + 5 = 12, so the attempt to spend 2 of type 3 took nothing from the total.
    EXPECT_EQ(scene->getFood() + scene->getWood() + scene->getGold(), 12);
}

TEST_F(ResourcesTest, AStockChangeWithoutAHoveredObjectHidesTheObjectBubble) {
    test::CTestPlayScene* scene = load();
    // The two lambdas have different types, so both are wrapped in std::function to share one
    // list. One adds and one spends, as both paths must hide the bubble.
    for (const auto& change : {std::function<void()>([scene] { scene->addFood(1); }),
                               std::function<void()>([scene] { scene->spendGold(1); })}) {
        // Shown again for each change, because the previous one has already hidden it.
        world.interfacePart("simple_bubble")->setVisible(true);
        change();
        EXPECT_FALSE(world.interfacePart("simple_bubble")->isVisible());
    }
}

TEST_F(ResourcesTest, DeliveriesCountTheBuildingsMultiplierWhereTheyArrive) {
    struct Case {
        const char* name;
        int32_t type;
        // The amount carried, before the building's multiplier is applied.
        int32_t amount;
        bool atBuilding;
        bool withMine;
        int32_t stock;
        // Rises only when the goods arrive at a building that is set: 4 food on the way add 4 to
        // the stock but 0 here, and so does gold without a mine.
        int32_t buildingCounter;
        // Counts the multiplied amount wherever the delivery happens, so it equals the stock in
        // every case here.
        int32_t allResources;
        // Follows gold alone, and counts it even when no mine is set.
        int32_t goldReady;
        std::vector<std::string> log;
        const char* effect;
    };
    // An amount of 0 or an unknown type ends the delivery without a log line, unlike a direct add
    // of 0, which still logs. INT_MAX / 2 food at the mill would be multiplied by 5 and overflow,
    // so the product is held at INT_MAX.
    const Case cases[] = {
        {"food at the mill in stage 2",
         game::RESOURCE_FOOD,
         4,
         true,
         true,
         20,
         20,
         20,
         0,
         {"INF: ADD FOOD", "INF: STOCK FOOD 20"},
         "add"},
        {"food on the way", game::RESOURCE_FOOD, 4, false, true, 4, 0, 4, 0, {"INF: ADD FOOD", "INF: STOCK FOOD 4"}, ""},
        {"wood at the camp in stage 1",
         game::RESOURCE_WOOD,
         2,
         true,
         true,
         6,
         6,
         6,
         0,
         {"INF: ADD WOOD", "INF: STOCK WOOD 6"},
         "add"},
        {"gold at the mine",
         game::RESOURCE_GOLD,
         3,
         true,
         true,
         3,
         3,
         3,
         3,
         {"INF: ***********GOLD FROM BUILDING", "INF: ADD GOLD", "INF: STOCK GOLD 3"},
         "add"},
        {"gold without a mine", game::RESOURCE_GOLD, 3, true, false, 3, 0, 3, 3, {"INF: ADD GOLD", "INF: STOCK GOLD 3"}, ""},
        {"nothing delivered", game::RESOURCE_FOOD, 0, true, true, 0, 0, 0, 0, {}, ""},
        {"another type", 3, 5, true, true, 0, 0, 0, 0, {}, ""},
        {"a product past the limit",
         game::RESOURCE_FOOD,
         INT_MAX / 2,
         true,
         true,
         INT_MAX,
         INT_MAX,
         INT_MAX,
         0,
         {"INF: ADD FOOD", "INF: STOCK FOOD 2147483647"},
         "add"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestPlayScene* scene = load(deliveryLevel());
        // Stops the test here if an object failed to load, since the three lookups that follow
        // need indices 0 to 2.
        ASSERT_EQ(scene->getLevelObjectCount(), 3u);
        game::CUniversalObjectNode* buildings[] = {scene->getLevelObject(0), scene->getLevelObject(1),
                                                   scene->getLevelObject(2)};
        scene->setMill(buildings[0]);
        scene->setLumberCamp(buildings[1]);
        // With null for the mine, gold is delivered unmultiplied, with no building log line and no
        // effect.
        scene->setMine(c.withMine ? buildings[2] : nullptr);
        CLogCapture log;
        scene->deliverResource(c.type, c.amount, c.atBuilding);
        EXPECT_EQ(log.lines(), c.log);
        const game::AwardStats& stats = *scene->getLevelStats();
        // In resource type order, matching the buildings array, so one index serves the stock, the
        // counter and the effect.
        const int32_t counters[] = {stats.food_farm, stats.wood_lumbercamp, stats.gold_mine};
        for (int32_t type = 0; type < 3; ++type) {
            EXPECT_EQ(scene->getResource(type), type == c.type ? c.stock : 0) << type;
            EXPECT_EQ(counters[type], type == c.type ? c.buildingCounter : 0) << type;
            const std::string effect =
                test::takeShown(buildings[type]->findChildByName(core::CName("addResource"), 1));
            EXPECT_EQ(effect, type == c.type ? c.effect : "") << type;
        }
        EXPECT_EQ(stats.all_resource_on_level, c.allResources);
        EXPECT_EQ(stats.gold_ready, c.goldReady);
    }
}

TEST_F(ResourcesTest, TheInventoryKeepsOneEntryPerNameAndRemovesOnlyWhatItHolds) {
    // The images are written before the level is loaded, and their file names match the inventory
    // names added below.
    world.writeImage("images/interface/Objects/box.png");
    world.writeImage("images/interface/Objects/key.png");
    test::CTestPlayScene* scene = load();
    scene->addInventoryObject("box", 2);
    scene->addInventoryObject("key", 1);
    scene->addInventoryObject("box", 3);
    // The third add raises an existing entry rather than making a new one, yet it plays the cue
    // too.
    EXPECT_EQ(world.takeCues(), (std::vector<std::string>{"Add_invent", "Add_invent", "Add_invent"}));
    EXPECT_EQ(scene->getInventoryNames().size(), 2u);
    EXPECT_EQ(scene->getInventoryCount("box"), 5);
    EXPECT_EQ(scene->countInventoryObject("box"), 5);
    EXPECT_EQ(scene->getInventoryCount("key"), 1);
    EXPECT_EQ(scene->getInventoryCount("crown"), 0);
    // Slot "1" shows "box", the first name added, with the merged count 2 + 3 = 5.
    scene::CBaseNode* slot = world.interfacePart("objects")->findChildByName(core::CName("1"), 1);
    EXPECT_EQ(textOf(slot->findChildByName(core::CName("count"), 1)), "5");

    // Nothing of these reaches the inventory or the panel.
    for (const auto& [name, count] :
         {std::make_pair("box", 6), std::make_pair("box", 0), std::make_pair("box", -1),
          std::make_pair("", 2), std::make_pair("crown", 1)}) {
        // Removing 6 of 5 is refused as a whole, not cut down to 5 as spending a stock would be.
        scene->removeInventoryObject(name, count);
    }
    for (const auto& [name, count] :
         {std::make_pair("box", 0), std::make_pair("box", -1), std::make_pair("", 3)}) {
        scene->addInventoryObject(name, count);
    }
    EXPECT_TRUE(world.takeCues().empty());
    EXPECT_EQ(scene->getInventoryCount("box"), 5);
    EXPECT_EQ(scene->getInventoryNames().size(), 2u);
    EXPECT_EQ(textOf(slot->findChildByName(core::CName("count"), 1)), "5");
    EXPECT_TRUE(slot->isVisible());

    // Removing exactly the held count drops the entry, and "key" moves up to index 0.
    scene->removeInventoryObject("box", 5);
    EXPECT_EQ(scene->getInventoryCount("box"), 0);
    ASSERT_EQ(scene->getInventoryNames().size(), 1u);
    EXPECT_EQ(scene->getInventoryNames()[0], core::CString("key"));
    EXPECT_EQ(scene->getInventoryCounts()[0], 1);
    // Names and counts are parallel lists, so an entry must leave both at once.
    EXPECT_EQ(scene->getInventoryNames().size(), scene->getInventoryCounts().size());

    // One key is already held, so 1 + INT_MAX would overflow; the count stops at INT_MAX.
    scene->addInventoryObject("key", INT_MAX);
    EXPECT_EQ(scene->getInventoryCount("key"), INT_MAX);
}

TEST_F(ResourcesTest, ArtefactsAreCountedByName) {
    test::CTestPlayScene* scene = load();
    scene->addArtefact("crystal");
    scene->addArtefact("ring");
    scene->addArtefact("crystal");
    EXPECT_EQ(scene->countArtefacts("crystal"), 2);
    EXPECT_EQ(scene->countArtefacts("ring"), 1);
    EXPECT_EQ(scene->countArtefacts("crown"), 0);
    EXPECT_EQ(scene->getInventoryCount("crystal"), 0) << "artefacts are not the inventory";
}

TEST_F(ResourcesTest, TheFirstObjectOfAConfigurationAndStageGivesItsPlace) {
    test::SPlayLevel level;
    // Both configurations list "grown", so a lookup that compared the stage alone could mistake
    // the tree for a farm.
    level.objects = "<GameConfiguration>" + test::objectConfigEntry("tree", {"grown"}) +
                    test::objectConfigEntry("farm", {"grown", "ripe"}, 2) + "</GameConfiguration>";
    level.levelObjects = {test::levelObjectDesc("tree", 0, 0), test::levelObjectDesc("farm", 100, 0),
                          test::levelObjectDesc("farm", 300, 100)};
    const test::CTestPlayScene* scene = load(level);
    struct Case {
        const char* config;
        const char* stage;
        int32_t place;
    };
    // The farms answer to "ripe" but not to "grown", though their configuration lists both, so the
    // lookup goes by the stage an object is in. Two farms match "ripe", and the first one's place,
    // 1, is returned; -1 means no match.
    const Case cases[] = {
        {"farm", "ripe", 1}, {"tree", "grown", 0}, {"farm", "grown", -1}, {"tree", "ripe", -1}, {"", "", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scene->findObjectPlaceByStage(c.config, c.stage), c.place) << c.config << " " << c.stage;
    }
    // A place is a road point and not an index: the second farm is level object 2 but stands at
    // place 3, and place 2 is empty, which gives null.
    EXPECT_EQ(scene->getObjectByPlace(3), scene->getLevelObject(2));
    EXPECT_EQ(scene->getObjectByPlace(2), nullptr);
}
