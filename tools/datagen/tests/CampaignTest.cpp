// The campaign as a player who knows it plays it: every level, opened on the map, is won with
// gold by a short script of a hand's clicks and drags through the window's messages, on the game's
// frame loop with its clock stepped 15 ms a frame; no objective is met before the player acts.
// The coverage table holds a row for every thing of the game, and taking a level away empties
// the rows only that level fills.

#include "tools/datagen/Campaign.h"
#include "tools/datagen/Generator.h"
#include "tools/datagen/Packer.h"

#include "engine/io/ProfileManager.h"
#include "engine/platform/host/HostMessages.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "game/level/GraphMov.h"
#include "game/level/LevelObjectives.h"
#include "game/objects/UniversalObjectNode.h"
#include "game/objects/WeatherNode.h"
#include "game/play/GamePlayScene.h"
#include "game/shell/GameController.h"
#include "game/shell/GameSecrets.h"
#include "game/units/EnemyControllerNode.h"
#include "game/units/HumanControllerNode.h"
#include "game/units/WarriorNode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ShellSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using tov::core::CString;
using tov::core::CVector3d;
using tov::scene::CBaseNode;

// ---- The coverage table ---------------------------------------------------------------------------

TEST(CampaignCoverage, EveryRowIsUsedByALevelAndTheCampaignHasAtLeastTwelveLevels) {
    const std::vector<datagen::SLevelPlan>& plans = datagen::campaignPlans();
    EXPECT_GE(plans.size(), 12u);
    for (size_t i = 0; i < plans.size(); ++i) {
        EXPECT_EQ(plans[i].number, static_cast<int>(i) + 1) << "the levels open one after the other";
        EXPECT_FALSE(plans[i].novelty.empty()) << "level " << plans[i].number << " brings nothing new";
        EXPECT_FALSE(plans[i].tutorial.empty()) << "level " << plans[i].number << " has no hint";
    }
    const std::vector<datagen::SCoverageRow> rows = datagen::coverageOf(plans);
    EXPECT_EQ(datagen::coverageProblems(rows), std::vector<std::string>());
    std::map<std::string, size_t> groups;
    for (const datagen::SCoverageRow& row : rows) {
        ++groups[row.group];
    }
    // The game's tables: 31 commands a stage runs at its start or finish, 8 at its micro steps,
    // 10 of the bubble buttons; the five weathers as clouds, four as skills; twelve enemy kinds;
    // eleven boss sequences; nine objective types.
    EXPECT_EQ(groups["stage command"], 31u);
    EXPECT_EQ(groups["mid-stage command"], 8u);
    EXPECT_EQ(groups["bubble command"], 10u);
    EXPECT_EQ(groups["weather cloud"], 5u);
    EXPECT_EQ(groups["weather skill"], 4u);
    EXPECT_EQ(groups["enemy kind"], 12u);
    EXPECT_EQ(groups["boss"], 11u);
    EXPECT_EQ(groups["objective type"], 9u);
    EXPECT_EQ(groups["award"], datagen::awardKeys().size());
    EXPECT_EQ(groups["scene class"], 4u);
}

// The generator's stage command names are the game's: each finds its operation.
TEST(CampaignCoverage, TheTableNamesTheGamesOwnCommands) {
    for (const datagen::SCoverageRow& row : datagen::coverageOf(datagen::campaignPlans())) {
        if (row.group == "stage command") {
            EXPECT_NE(game::CUniversalObjectNode::findStageCommand(CString(row.item.c_str())), nullptr) << row.item;
        }
    }
}

// Without a level the rows it alone fills are empty, and the check names them.
TEST(CampaignCoverage, ALevelTakenAwayLeavesItsRowsEmpty) {
    const std::vector<datagen::SLevelPlan>& plans = datagen::campaignPlans();
    const std::vector<datagen::SCoverageRow> all = datagen::coverageOf(plans);
    for (size_t removed = 0; removed < plans.size(); ++removed) {
        std::vector<datagen::SLevelPlan> fewer;
        for (size_t i = 0; i < plans.size(); ++i) {
            if (i != removed) {
                fewer.push_back(plans[i]);
            }
        }
        std::vector<std::string> expected;
        for (const datagen::SCoverageRow& row : all) {
            if (row.levels == std::vector<int>{plans[removed].number}) {
                expected.push_back("coverage: no level uses the " + row.group + " " + row.item);
            }
        }
        EXPECT_EQ(datagen::coverageProblems(datagen::coverageOf(fewer)), expected)
            << "without level " << plans[removed].number;
    }
    // Level 17 alone holds the boss warrior: without it the table is not whole.
    std::vector<datagen::SLevelPlan> withoutLast(plans.begin(), plans.end() - 1);
    EXPECT_FALSE(datagen::coverageProblems(datagen::coverageOf(withoutLast)).empty());
}

// ---- The player ---------------------------------------------------------------------------------

// The packed sample data, made once per program.
const std::string& sampleArchive() {
    static const std::string archive = [] {
        datagen::SSampleData sample;
        datagen::generateSampleData(sample);
        EXPECT_EQ(sample.problems, std::vector<std::string>());
        return datagen::packArchive(sample.kit.data.files(), game::kDefaultArchivePassword);
    }();
    return archive;
}

const datagen::SLevelPlan& planOf(int level) {
    return datagen::campaignPlans()[static_cast<size_t>(level - 1)];
}

// The frame loop's period: each frame moves the clock on by it.
constexpr uint32_t kFrameMs = 15;

// The game on the sample data, played through its window: moves, button presses and releases as
// the window's messages, each a few frames apart.
class CampaignLevel : public ::testing::TestWithParam<int> {
public:
    void SetUp() override {
        m_world.game().writeFile("data.tca", sampleArchive());
        m_world.game().writeFile("game.cfg", datagen::kGameConfigText);
        m_world.game().removeFile("assets");
        std::filesystem::create_directories(m_world.game().file("assets"));
        m_world.start(false);
    }

    // The game's log goes to standard output and is kept from the level's start on; when the
    // test failed, what it says (gtest's messages among it) goes to standard error at the end.
    void TearDown() override {
        if (!m_log) {
            return;
        }
        const std::vector<std::string> lines = m_log->lines();
        m_log.reset();
        // The whole log, when asked for, into a folder of the caller's.
        if (const char* folder = std::getenv("TOV_CAMPAIGN_LOG_DIR")) {
            std::ofstream out(std::string(folder) + "/level" + std::to_string(GetParam()) + ".log");
            for (const std::string& line : lines) {
                out << line << "\n";
            }
        }
        if (!HasFailure()) {
            return;
        }
        std::vector<std::string> tail;
        for (const std::string& line : lines) {
            if (line.rfind("INF: ", 0) != 0) {
                std::fprintf(stderr, "%s\n", line.c_str());
            }
            tail.push_back(line);
        }
        std::fprintf(stderr, "---- the log's last lines:\n");
        for (size_t i = tail.size() > 80 ? tail.size() - 80 : 0; i < tail.size(); ++i) {
            std::fprintf(stderr, "%s\n", tail[i].c_str());
        }
    }

    std::string currentClass() const {
        const tov::scene::CSceneNode* scene = m_world.current();
        return scene != nullptr ? CString(scene->getClassName()).c_str() : "none";
    }

    // Frames until done holds, at most ms of game time; false (with a failure naming what) when
    // the time ran out or the program ended.
    bool until(const std::string& what, uint32_t ms, const std::function<bool()>& done) {
        for (uint32_t elapsed = 0; elapsed <= ms; elapsed += kFrameMs) {
            if (done()) {
                return true;
            }
            if (!m_world.runFrame()) {
                ADD_FAILURE() << what << ": the game ended";
                return false;
            }
        }
        if (done()) {
            return true;
        }
        ADD_FAILURE() << what << ": not done within " << ms << " ms; scene " << currentClass() << ", level time "
                      << (scene() != nullptr ? scene()->getLevelTime() : 0u) << " ms";
        return false;
    }

    void frames(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_TRUE(m_world.runFrame());
        }
    }
    void wait(uint32_t ms) { frames(ms / kFrameMs); }

    // The window pixel where the node draws its point (x, y).
    CVector3d windowPoint(const CBaseNode* node, float x, float y) {
        m_world.manager()->callUpdateAbsoluteTransform();
        CVector3d point(x, y, 0.0f);
        node->getAbsoluteTransform().applyToPoint(point);
        return point;
    }

    void post(uint32_t message, const CVector3d& point) {
        m_world.postMouse(message, static_cast<int32_t>(std::lround(point.x)), static_cast<int32_t>(std::lround(point.y)));
    }

    // A hand's click: the pointer comes to the point, rests, the button goes down, rests, comes up.
    void click(const CVector3d& point) {
        post(tov::host::MESSAGE_MOUSE_MOVE, point);
        frames(4);
        post(tov::host::MESSAGE_LEFT_BUTTON_DOWN, point);
        frames(4);
        post(tov::host::MESSAGE_LEFT_BUTTON_UP, point);
        frames(4);
    }

    // A click in the middle of the node's bounds.
    void clickNode(const CBaseNode* node) {
        ASSERT_NE(node, nullptr);
        const CVector3d bounds = node->getBounds();
        click(windowPoint(node, bounds.x / 2, bounds.y / 2));
    }

    // The current scene's node at path; null when none.
    CBaseNode* at(const std::string& path) const { return tov::test::findPath(m_world.current(), path); }

    // Clicks the node at path below the current scene.
    bool clickPath(const std::string& path) {
        CBaseNode* node = at(path);
        if (node == nullptr || !node->isVisible()) {
            ADD_FAILURE() << "no " << path << " to click on " << currentClass();
            return false;
        }
        clickNode(node);
        return true;
    }

    game::GGamePlayScene* scene() const { return tov::castTo<game::GGamePlayScene>(m_world.current()); }

    // The level's object of the kind, the nth of that kind in the level's order.
    game::CUniversalObjectNode* object(const std::string& kind, int nth = 0) const {
        game::GGamePlayScene* level = scene();
        for (uint32_t i = 0; level != nullptr && i < level->getLevelObjectCount(); ++i) {
            game::CUniversalObjectNode* candidate = level->getLevelObject(i);
            if (candidate != nullptr && candidate->getConfigName() == kind.c_str() && nth-- == 0) {
                return candidate;
            }
        }
        return nullptr;
    }

    // The stage the object of the kind is in: "none" once it has ended, "missing" without it.
    std::string stageOf(const std::string& kind, int nth = 0) const {
        const game::CUniversalObjectNode* found = object(kind, nth);
        if (found == nullptr) {
            return "missing";
        }
        const std::string name = found->getStageName().c_str();
        return name.empty() ? "none" : name;
    }

    // A point of the object's picture the pointer hits, as the hand aims at it.
    bool aimAt(const CBaseNode* node, CVector3d& point) {
        const CVector3d bounds = node->getBounds();
        const float xs[] = {0.5f, 0.4f, 0.6f, 0.3f, 0.7f};
        const float ys[] = {0.7f, 0.6f, 0.8f, 0.5f, 0.4f, 0.3f};
        for (float fy : ys) {
            for (float fx : xs) {
                const CVector3d candidate = windowPoint(node, bounds.x * fx, bounds.y * fy);
                if (const_cast<CBaseNode*>(node)->findNodeAtPoint(candidate) != nullptr) {
                    point = candidate;
                    return true;
                }
            }
        }
        return false;
    }

    // Clicks the level's object of the kind where its picture is.
    bool clickObject(const std::string& kind, int nth = 0) {
        game::CUniversalObjectNode* target = object(kind, nth);
        CVector3d point;
        if (target == nullptr || !aimAt(target, point)) {
            ADD_FAILURE() << "no " << kind << " " << nth << " to click";
            return false;
        }
        click(point);
        return true;
    }

    // Clicks the interface's part at path.
    bool clickInterface(const std::string& path) {
        CBaseNode* node = tov::test::findPath(scene()->getInterfaceNode(), path);
        if (node == nullptr || !node->isVisible()) {
            ADD_FAILURE() << "no " << path << " in the interface";
            return false;
        }
        clickNode(node);
        return true;
    }

    // The play field's node whose name begins with prefix (the buttons the objects put there).
    CBaseNode* fieldNode(const std::string& prefix) const {
        const CBaseNode* layer = scene()->getLevelSceneNode();
        for (uint32_t i = 0; i < layer->getChildCount(); ++i) {
            CBaseNode* child = layer->getChild(i);
            if (child->isVisible() && std::string(child->getName().getString().c_str()).rfind(prefix, 0) == 0) {
                return child;
            }
        }
        return nullptr;
    }

    bool clickField(const std::string& prefix) {
        CBaseNode* node = fieldNode(prefix);
        if (node == nullptr) {
            ADD_FAILURE() << "no " << prefix << " on the field";
            return false;
        }
        clickNode(node);
        return true;
    }

    // Builds the kind on the site: the site opens the build panel, the kind's button is pressed.
    void build(const std::string& site, const std::string& kind, int nth = 0) {
        ASSERT_TRUE(clickObject(site, nth));
        ASSERT_TRUE(until("the build panel opens", 2000, [&] {
            return tov::test::currentState(tov::test::findPath(scene()->getInterfaceNode(), "active_panel")) == "open";
        }));
        ASSERT_TRUE(clickInterface("active_panel/" + kind + "_build"));
        ASSERT_EQ(stageOf(site, nth), kind + "_build");
    }

    // A charged cloud of the weather, waiting above its altar; null when none.
    game::GWeatherNode* readyCloud(const std::string& weather) const {
        static const std::map<std::string, int32_t> kTypes = {
            {"rain", 1}, {"lightning", 2}, {"sun", 3}, {"wind", 4}, {"snow", 5}};
        for (uint32_t i = 0; i < scene()->getWeatherCloudCount(); ++i) {
            game::GWeatherNode* cloud = scene()->getWeatherCloud(i);
            if (cloud->getWeatherType() == kTypes.at(weather) && cloud->isActive() && cloud->isParked()) {
                return cloud;
            }
        }
        return nullptr;
    }

    // Takes the charged cloud of the weather and drags it, the button held, step by step onto
    // the point target gives (asked again at every step: a warrior walks on), and lets it go.
    void dragCloud(const std::string& weather, const std::function<bool(CVector3d&)>& target) {
        game::GWeatherNode* cloud = nullptr;
        ASSERT_TRUE(until("a " + weather + " cloud is charged", 20000, [&] { return (cloud = readyCloud(weather)) != nullptr; }));
        CVector3d from;
        ASSERT_TRUE(aimAt(cloud, from)) << "the " << weather << " cloud cannot be hit";
        post(tov::host::MESSAGE_MOUSE_MOVE, from);
        frames(4);
        post(tov::host::MESSAGE_LEFT_BUTTON_DOWN, from);
        frames(4);
        ASSERT_EQ(scene()->getCarriedCloud(), cloud) << "the " << weather << " cloud was not taken";
        const int steps = 12;
        CVector3d to;
        for (int step = 1; step <= steps; ++step) {
            ASSERT_TRUE(target(to));
            const float t = static_cast<float>(step) / steps;
            post(tov::host::MESSAGE_MOUSE_MOVE, CVector3d(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 0));
            frames(1);
        }
        frames(3);
        ASSERT_TRUE(target(to));
        post(tov::host::MESSAGE_MOUSE_MOVE, to);
        frames(2);
        post(tov::host::MESSAGE_LEFT_BUTTON_UP, to);
        frames(4);
        EXPECT_EQ(scene()->getCarriedCloud(), nullptr);
    }

    // Drags the weather's cloud onto the object of the kind: onto the point of its picture the
    // hand aims at before it takes the cloud (a carried cloud makes the field ignore the pointer).
    void dragCloudOnto(const std::string& weather, const std::string& kind, int nth = 0) {
        game::CUniversalObjectNode* target = object(kind, nth);
        CVector3d aim;
        ASSERT_TRUE(target != nullptr && aimAt(target, aim)) << "no " << kind << " to drop the cloud on";
        dragCloud(weather, [&](CVector3d& point) {
            point = aim;
            return true;
        });
    }

    // Buys a warrior at the home's button.
    void buyWarrior() {
        const uint32_t before = scene()->getHumanController()->getWarriorCount();
        ASSERT_TRUE(clickField("add_warrior_button"));
        ASSERT_TRUE(until("a warrior comes", 2000,
                          [&] { return scene()->getHumanController()->getWarriorCount() == before + 1; }));
    }

    // Presses the object of the kind every while, until done holds.
    bool keepPressing(const std::string& kind, uint32_t ms, const std::function<bool()>& done, int nth = 0) {
        for (uint32_t elapsed = 0; elapsed < ms; elapsed += 1500) {
            if (done()) {
                return true;
            }
            if (!clickObject(kind, nth)) {
                return false;
            }
            wait(1300);
        }
        return done();
    }

    // Closes a dialogue that came over the level.
    void skipDialogue() {
        if (currentClass() == "GDialogScene") {
            ASSERT_TRUE(clickPath("Scene/SkipButton"));
            ASSERT_TRUE(until("the dialogue closes", 3000, [&] { return currentClass() == "GGamePlayScene"; }));
        }
    }

    // The level's end: its victory, a dialogue read or skipped, the results.
    void finishLevel(uint32_t ms) {
        ASSERT_TRUE(until("the level is won", ms, [&] {
            if (currentClass() == "GDialogScene") {
                clickPath("Scene/SkipButton");
            }
            return currentClass() == "GLevelResultsScene";
        }));
    }

    bool objectiveOpen(size_t shownBefore) {
        game::GLevelObjectives* objectives = scene()->getGraph()->getObjectives();
        if (objectives->getShown().size() != shownBefore) {
            return false;
        }
        for (game::ILevelObjective* objective : objectives->getShown()) {
            if (objective->isComplete(*scene())) {
                return false;
            }
        }
        return true;
    }

protected:
    tov::test::CShellTestWorld m_world;
    std::unique_ptr<tov::test::CLogCapture> m_log;
};

using CLevelScript = std::function<void(CampaignLevel&)>;

// ---- The scripts --------------------------------------------------------------------------------

// Each script is what a player who knows the level does, from the moment the level runs.
const std::map<int, CLevelScript>& levelScripts() {
    static const std::map<int, CLevelScript> scripts = {
        {1,
         [](CampaignLevel& s) {
             s.build("building", "farm");
         }},
        {2,
         [](CampaignLevel& s) {
             s.build("building", "farm", 0);
             ASSERT_TRUE(s.until("the farm stands", 15000, [&] { return s.stageOf("building", 0) == "farm_stage1"; }));
             s.build("building", "mill", 1);
             ASSERT_TRUE(s.until("the mill stands", 15000, [&] { return s.stageOf("building", 1) == "mill_stage1"; }));
             ASSERT_TRUE(s.keepPressing("building", 60000, [&] { return s.scene()->getFood() >= 40; }, 0));
         }},
        {3,
         [](CampaignLevel& s) {
             s.build("building_place", "sun");
             s.dragCloudOnto("sun", "field");
             ASSERT_TRUE(s.until("the field thaws", 8000, [&] { return s.stageOf("field") == "field_green"; }));
             s.buyWarrior();
         }},
        {4,
         [](CampaignLevel& s) {
             s.build("building_place", "lumbercamp");
             ASSERT_TRUE(s.until("the sawmill stands", 15000,
                                 [&] { return s.stageOf("building_place") == "lumbercamp_stage1"; }));
             ASSERT_TRUE(s.clickField("upgrade_button"));
             ASSERT_EQ(s.stageOf("building_place"), "lumbercamp_stage2");
             ASSERT_TRUE(s.keepPressing("tr_field", 60000, [&] { return s.scene()->getWood() >= 45; }));
         }},
        {5,
         [](CampaignLevel& s) {
             s.build("building_place", "lumbercamp");
             ASSERT_TRUE(s.until("the sawmill stands", 15000,
                                 [&] { return s.stageOf("building_place") == "lumbercamp_stage1"; }));
             ASSERT_TRUE(s.keepPressing("tr_field", 60000, [&] { return s.scene()->getWood() >= 30; }));
             ASSERT_TRUE(s.clickField("remove_button"));
             ASSERT_EQ(s.stageOf("building_place"), "default");
             s.build("building_place", "mine");
             ASSERT_TRUE(s.until("the mine stands", 15000, [&] { return s.stageOf("building_place") == "mine_stage1"; }));
             ASSERT_TRUE(s.keepPressing("m_field", 60000, [&] { return s.scene()->getGold() >= 20; }));
         }},
        {6,
         [](CampaignLevel& s) {
             s.build("building_place", "mill");
             s.dragCloudOnto("rain", "pump_field", 0);
             ASSERT_TRUE(s.until("the near field ripens", 8000,
                                 [&] { return s.stageOf("pump_field", 0) == "harvest_stage"; }));
             ASSERT_TRUE(s.clickObject("old_well"));
             ASSERT_TRUE(s.until("the mill stands", 15000, [&] { return s.stageOf("building_place") == "mill_stage1"; }));
             ASSERT_TRUE(s.keepPressing("pump_field", 60000, [&] { return s.scene()->getFood() >= 25; }, 0));
         }},
        {7,
         [](CampaignLevel& s) {
             ASSERT_TRUE(s.clickObject("all_level_altar"));
             ASSERT_TRUE(s.until("the altar wakes", 10000, [&] { return s.fieldNode("button_speed_up") != nullptr; }));
             ASSERT_TRUE(s.clickField("button_speed_up"));
             ASSERT_TRUE(s.clickObject("green_heart"));
         }},
        {8,
         [](CampaignLevel& s) {
             s.build("building_place", "wind");
             ASSERT_TRUE(s.clickObject("swamp"));
             s.dragCloudOnto("wind", "fog_bank");
         }},
        {9,
         [](CampaignLevel& s) {
             ASSERT_TRUE(s.clickObject("lair"));
             ASSERT_TRUE(s.until("the villagers are free", 15000,
                                 [&] { return s.currentClass() == "GDialogScene"; }));
             s.skipDialogue();
             ASSERT_TRUE(s.clickObject("rock"));
             ASSERT_TRUE(s.until("the boulder rolls away", 12000, [&] { return s.stageOf("rock") == "none"; }));
             ASSERT_TRUE(s.clickObject("box_treasure"));
         }},
        {10,
         [](CampaignLevel& s) {
             ASSERT_TRUE(s.clickObject("stone_dam"));
             ASSERT_TRUE(s.until("the ford opens", 12000, [&] { return s.stageOf("stone_dam") == "none"; }));
             s.build("building_place", "lightning");
             s.dragCloudOnto("lightning", "boulder");
         }},
        {11,
         [](CampaignLevel& s) {
             ASSERT_TRUE(s.clickObject("damage_altar"));
             ASSERT_TRUE(s.clickObject("freeze_altar"));
             ASSERT_TRUE(s.until("the altars wake", 20000, [&] {
                 return s.fieldNode("button_damage_up") != nullptr && s.fieldNode("button_freeze_up") != nullptr;
             }));
             ASSERT_TRUE(s.clickField("button_freeze_up"));
             EXPECT_TRUE(s.scene()->isFreezeActive());
             ASSERT_TRUE(s.until("the ogres come", 20000,
                                 [&] { return s.scene()->getEnemyController()->getEnemyCount() >= 2; }));
             ASSERT_TRUE(s.clickField("button_damage_up"));
             s.buyWarrior();
             ASSERT_TRUE(s.clickObject("ogre_boss"));
         }},
        {12,
         [](CampaignLevel& s) {
             s.buyWarrior();
             s.buyWarrior();
             s.dragCloudOnto("snow", "river");
             ASSERT_TRUE(s.until("the river freezes", 8000, [&] { return s.stageOf("river") == "ice_stage"; }));
             ASSERT_TRUE(s.clickObject("crystal"));
             ASSERT_TRUE(s.until("the crystal is dug up", 15000, [&] { return s.fieldNode("button_grow_up") != nullptr; }));
             ASSERT_TRUE(s.clickObject("crystal"));
             ASSERT_TRUE(s.until("the crystal is lifted", 8000, [&] { return s.stageOf("crystal") == "default_stage"; }));
             ASSERT_TRUE(s.clickField("button_grow_up"));
         }},
        {13,
         [](CampaignLevel& s) {
             s.buyWarrior();
             game::CWarriorNode* warrior = s.scene()->getHumanController()->getWarrior(0);
             s.dragCloud("rain", [&](CVector3d& point) {
                 const CBaseNode* zone = tov::test::findPath(warrior->getTemplateRoot(), "zone_weather");
                 if (zone == nullptr) {
                     return false;
                 }
                 const CVector3d bounds = zone->getBounds();
                 point = s.windowPoint(zone, bounds.x / 2, bounds.y / 2);
                 return true;
             });
             ASSERT_EQ(warrior->getWeatherType(), 2) << "the warrior took no rain";
             ASSERT_TRUE(s.clickObject("shaman_tower"));
         }},
        {14,
         [](CampaignLevel& s) {
             s.build("building_place", "lumbercamp");
             s.buyWarrior();
             ASSERT_TRUE(s.clickObject("magma_boss"));
             ASSERT_TRUE(s.until("the sawmill stands", 15000,
                                 [&] { return s.stageOf("building_place") == "lumbercamp_stage1"; }));
             // Cut the groves, mending what the golem burns.
             for (int round = 0; round < 40 && s.scene()->getWood() < 20; ++round) {
                 ASSERT_TRUE(s.clickObject("tr_field", round % 2));
                 s.wait(1500);
             }
         }},
        {15,
         [](CampaignLevel& s) {
             ASSERT_TRUE(s.clickObject("43_level_factory"));
             ASSERT_TRUE(s.until("the giant rolls a snowball", 15000, [&] { return s.stageOf("snow_trap") == "ready"; }));
             s.dragCloudOnto("snow", "snow_trap");
             ASSERT_TRUE(s.until("the trap catches the ball", 15000,
                                 [&] { return s.stageOf("43_level_snow_boss") == "snowball_death"; }));
             ASSERT_TRUE(s.until("the avalanche buries the field", 8000,
                                 [&] { return s.stageOf("snow_field") == "auto_broken_stage"; }));
             ASSERT_TRUE(s.clickObject("snow_plough"));
             ASSERT_TRUE(s.keepPressing("43_level_factory", 60000,
                                        [&] { return s.stageOf("43_level_snow_boss") == "none"; }));
         }},
        {16,
         [](CampaignLevel& s) {
             s.buyWarrior();
             ASSERT_TRUE(s.clickObject("weather_shrine"));
             ASSERT_TRUE(s.until("the shrine stands", 12000, [&] { return s.fieldNode("button_sun_up") != nullptr; }));
             ASSERT_TRUE(s.clickField("button_sun_up"));
             ASSERT_EQ(s.scene()->getHumanController()->getWarrior(0)->getWeatherType(), 1);
             // The dark lord takes the lightning and strikes; a fresh warrior, in his weather, beats him.
             ASSERT_TRUE(s.until("the dark lord changes his weather", 30000,
                                 [&] { return s.object("dark_boss")->getObjectDesc().warriorType == 4; }));
             ASSERT_TRUE(s.until("he strikes", 3000, [&] {
                 return s.scene()->getHumanController()->getWarrior(0)->getState() == 7;
             }));
             s.buyWarrior();
             ASSERT_TRUE(s.clickField("button_lightning_up"));
             ASSERT_TRUE(s.until("he waits again", 3000, [&] { return s.stageOf("dark_boss") == "dark_wait"; }));
             ASSERT_TRUE(s.clickObject("dark_boss"));
         }},
        {17,
         [](CampaignLevel& s) {
             // Dynamite for the warlord's way, warriors at the lamp guards, the altar woken.
             ASSERT_TRUE(s.clickObject("17_level_dinamit_place"));
             s.buyWarrior();
             s.buyWarrior();
             ASSERT_TRUE(s.clickObject("gorgul", 0));
             ASSERT_TRUE(s.clickObject("gorgul", 1));
             ASSERT_TRUE(s.clickObject("damage_altar"));
             ASSERT_TRUE(s.until("the lights go out", 25000,
                                 [&] { return s.stageOf("45_level_bad_santa") == "santa_weak"; }));
             // The warlord runs into the dynamite, goes back to hide while the sundial counts,
             // and comes out again: then thunder, on him and the monkeys.
             ASSERT_TRUE(s.until("the warlord hides", 60000, [&] { return s.object("17_level_timer")->isStageStarted(); }));
             ASSERT_TRUE(s.until("the warlord comes out", 12000, [&] { return !s.object("17_level_timer")->isStageStarted(); }));
             ASSERT_TRUE(s.until("the altar is ready", 5000, [&] { return s.fieldNode("button_damage_up") != nullptr; }));
             ASSERT_TRUE(s.clickField("button_damage_up"));
             ASSERT_TRUE(s.until("the keeper is free", 5000,
                                 [&] { return s.stageOf("17_level_prison") == "prison_open"; }));
             ASSERT_TRUE(s.clickObject("45_level_bad_santa"));
         }},
    };
    return scripts;
}

// ---- The levels -----------------------------------------------------------------------------------

TEST_P(CampaignLevel, IsWonWithGoldByItsScript) {
    const int number = GetParam();
    const datagen::SLevelPlan& plan = planOf(number);
    const auto script = levelScripts().find(number);
    ASSERT_NE(script, levelScripts().end()) << "level " << number << " has no script";

    // A player for whom the levels before are won and this one is open.
    ASSERT_TRUE(until("the first start asks for a name", 20000,
                      [&] { return currentClass() == "GSelectPlayerInputNameScene"; }));
    ASSERT_TRUE(clickPath("Scene/OkButton"));
    ASSERT_TRUE(until("the player is chosen", 3000, [&] { return currentClass() == "GSelectPlayerScene"; }));
    tov::CProfile* player = m_world.profiles()->getActiveProfile();
    ASSERT_NE(player, nullptr);
    player->setBool("Cartoon", true);
    for (int level = 1; level < number; ++level) {
        player->setInt(("Level" + std::to_string(level)).c_str(), 1);
    }
    player->setInt(("Level" + std::to_string(number)).c_str(), 4);

    m_log.reset(new tov::test::CLogCapture());
    ASSERT_NE(m_world.open("scenes/MapScene.tscn"), nullptr);
    ASSERT_TRUE(until("the map", 2000, [&] { return currentClass() == "GMapScene"; }));
    ASSERT_TRUE(clickPath("Scene/" + std::to_string(number)));
    ASSERT_TRUE(until("the level loads", 20000, [&] { return currentClass() == "GGamePlayScene"; }));

    // The first click takes the start panel away (a start dialogue comes over the level), the
    // next starts the level.
    const CVector3d field = windowPoint(scene(), static_cast<float>(plan.freeSpot.x), static_cast<float>(plan.freeSpot.y));
    click(field);
    if (!plan.startDialog.key.empty()) {
        ASSERT_TRUE(until("the start dialogue", 3000, [&] { return currentClass() == "GDialogScene"; }));
        skipDialogue();
    }
    click(field);
    ASSERT_TRUE(scene()->isLevelRunning());

    // Nothing is met before the player acts: a while of the level's time changes no objective.
    const size_t shown = scene()->getGraph()->getObjectives()->getShown().size();
    ASSERT_GT(shown, 0u);
    EXPECT_TRUE(objectiveOpen(shown)) << "an objective is met at the start";
    wait(3000);
    EXPECT_TRUE(objectiveOpen(shown)) << "an objective is met without the player";

    script->second(*this);
    ASSERT_FALSE(HasFatalFailure());
    finishLevel(static_cast<uint32_t>(plan.goldMs));
    ASSERT_EQ(currentClass(), "GLevelResultsScene");
    for (const std::string& line : m_log->lines()) {
        EXPECT_NE(line.rfind("ERR", 0), 0u) << line;
    }

    EXPECT_EQ(player->getInt(("Level" + std::to_string(number)).c_str()), 1) << "not won with gold";
    if (number < static_cast<int>(datagen::campaignPlans().size())) {
        EXPECT_EQ(player->getInt(("Level" + std::to_string(number + 1)).c_str()), 4) << "the next level is not open";
    } else {
        // After the last level a cartoon tells the end.
        ASSERT_TRUE(clickPath("Scene/ContinueButton"));
        EXPECT_TRUE(until("the cartoon after the last level", 10000, [&] { return currentClass() == "GCartoonScene"; }));
    }
}

std::vector<int> levelNumbers() {
    std::vector<int> numbers;
    for (const datagen::SLevelPlan& plan : datagen::campaignPlans()) {
        numbers.push_back(plan.number);
    }
    return numbers;
}

INSTANTIATE_TEST_SUITE_P(Campaign, CampaignLevel, ::testing::ValuesIn(levelNumbers()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Level" + std::string(info.param < 10 ? "0" : "") + std::to_string(info.param);
                         });

} // namespace
