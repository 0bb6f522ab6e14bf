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
#include "game/level/WeatherNames.h"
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

// ---- The scripts' table ---------------------------------------------------------------------------

TEST(CampaignScripts, EveryLevelHasAScriptThatNamesOnlyWhatTheLevelHolds) {
    EXPECT_EQ(datagen::scriptProblems(datagen::campaignPlans(), datagen::campaignScripts()), std::vector<std::string>());
}

// A step that cannot be played on its level is named with its level, number and words.
TEST(CampaignScripts, TheCheckNamesAStepItsLevelCannotPlay) {
    const datagen::SLevelPlan& three = datagen::campaignPlans()[2]; // a site, a field, the sun's tower, sun button
    struct SCase {
        const char* step;
        const char* problem;
    };
    const SCase cases[] = {
        {"click mill 0", "the level has no mill 0"},
        {"click field 1", "the level has no field 1"},
        {"build building_place 0 mine", "the build panel offers no mine"},
        {"drag rain field 0", "no tower makes rain"},
        {"drag fog field 0", "\"fog\" is no weather"},
        {"wait 100 stage field x field_green", "\"x\" is no count"},
        {"wait soon food 5", "wait takes a time and a condition"},
        {"check food", "the condition food takes 1 words"},
        {"check tide 3", "no condition \"tide\""},
        {"press field 0,5 1000 food 5", "the level has no field 5"},
        {"jump", "no step \"jump\""},
        {"click field", "click takes 2 words"},
    };
    for (const SCase& c : cases) {
        const std::vector<std::string> problems = datagen::scriptProblems({three}, {{3, {"warrior", c.step}}});
        EXPECT_EQ(problems, std::vector<std::string>{std::string("script: level 3 step 2 \"") + c.step + "\": " + c.problem})
            << c.step;
    }
    EXPECT_EQ(datagen::scriptProblems({three}, {}), std::vector<std::string>{"script: level 3 has no script"});
    EXPECT_EQ(datagen::scriptProblems({}, {{3, {"warrior"}}}), std::vector<std::string>{"script: no level 3"});
}

// The file a player outside the program reads: every level with its steps, in the table's words.
TEST(CampaignScripts, TheFileHoldsEveryLevelAndItsSteps) {
    const std::string document = datagen::scriptsDocument(datagen::campaignPlans(), datagen::campaignScripts());
    for (const datagen::SLevelScript& script : datagen::campaignScripts()) {
        const std::string level = "<Level Number=\"" + std::to_string(script.level) + "\"";
        const size_t at = document.find(level);
        ASSERT_NE(at, std::string::npos) << script.level;
        size_t from = at;
        for (const std::string& step : script.steps) {
            from = document.find("<Step Do=\"" + step + "\"", from);
            ASSERT_NE(from, std::string::npos) << "level " << script.level << ": " << step;
        }
        const size_t next = document.find("<Level ", at + 1);
        EXPECT_LT(from, next == std::string::npos ? document.size() : next) << "level " << script.level;
    }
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

    // Presses the objects of the kind (by their numbers, in turn) every while, until done holds.
    bool keepPressing(const std::string& kind, uint32_t ms, const std::function<bool()>& done,
                      const std::vector<int>& nths) {
        size_t turn = 0;
        for (uint32_t elapsed = 0; elapsed < ms; elapsed += 1500) {
            if (done()) {
                return true;
            }
            if (!clickObject(kind, nths[turn++ % nths.size()])) {
                return false;
            }
            wait(1300);
        }
        if (!done()) {
            ADD_FAILURE() << "pressing " << kind << " did not do it within " << ms << " ms";
            return false;
        }
        return true;
    }

    // The player's warrior, the nth in the controller's order; null when none.
    game::CWarriorNode* warrior(int nth) const {
        const auto* human = scene()->getHumanController();
        return nth >= 0 && static_cast<uint32_t>(nth) < human->getWarriorCount() ? human->getWarrior(static_cast<uint32_t>(nth))
                                                                              : nullptr;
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

// ---- The scripts --------------------------------------------------------------------------------

// The table's steps played through the window, each failing with its words.
class CScriptPlayer {
public:
    explicit CScriptPlayer(CampaignLevel& level) : s(level) {}

    void play(const datagen::SLevelScript& script) {
        for (size_t i = 0; i < script.steps.size() && !::testing::Test::HasFatalFailure(); ++i) {
            SCOPED_TRACE("level " + std::to_string(script.level) + " step " + std::to_string(i + 1) + ": " +
                         script.steps[i]);
            step(datagen::scriptWords(script.steps[i]));
        }
    }

private:
    static int count(const std::string& word) { return std::atoi(word.c_str()); }

    // The condition in words from first on.
    std::function<bool()> condition(const std::vector<std::string>& w, size_t first) {
        const std::string& what = w[first];
        const auto arg = [&](size_t i) { return w[first + i]; };
        if (what == "stage") {
            return [this, kind = arg(1), nth = count(arg(2)), stage = arg(3)] { return s.stageOf(kind, nth) == stage; };
        }
        if (what == "button") {
            return [this, name = arg(1)] { return s.fieldNode(name) != nullptr; };
        }
        if (what == "food" || what == "wood" || what == "gold") {
            return [this, what, amount = count(arg(1))] {
                const game::GGamePlayScene* level = s.scene();
                const int32_t stock = what == "food" ? level->getFood() : what == "wood" ? level->getWood() : level->getGold();
                return stock >= amount;
            };
        }
        if (what == "enemies") {
            return [this, amount = count(arg(1))] {
                return s.scene()->getEnemyController()->getEnemyCount() >= static_cast<uint32_t>(amount);
            };
        }
        if (what == "dialogue") {
            return [this] { return s.currentClass() == "GDialogScene"; };
        }
        if (what == "freeze") {
            return [this] { return s.scene()->isFreezeActive(); };
        }
        if (what == "weather") {
            const int32_t type = game::toWarriorType(game::getWeatherNameTable().findType(CString(arg(3).c_str())));
            if (arg(1) == "warrior") {
                return [this, nth = count(arg(2)), type] {
                    const game::CWarriorNode* warrior = s.warrior(nth);
                    return warrior != nullptr && warrior->getWeatherType() == type;
                };
            }
            return [this, kind = arg(1), nth = count(arg(2)), type] {
                const game::CUniversalObjectNode* found = s.object(kind, nth);
                return found != nullptr && found->getObjectDesc().warriorType == type;
            };
        }
        if (what == "wounded") {
            return [this, nth = count(arg(1))] {
                const game::CWarriorNode* warrior = s.warrior(nth);
                return warrior != nullptr && warrior->getState() == game::CWarriorNode::STATE_WOUNDED;
            };
        }
        if (what == "counting" || what == "resting") {
            return [this, counting = what == "counting", kind = arg(1), nth = count(arg(2))] {
                const game::CUniversalObjectNode* found = s.object(kind, nth);
                return found != nullptr && found->isStageStarted() == counting;
            };
        }
        ADD_FAILURE() << "no condition " << what;
        return [] { return false; };
    }

    void step(const std::vector<std::string>& w) {
        const std::string& verb = w[0];
        if (verb == "build") {
            s.build(w[1], w[3], count(w[2]));
        } else if (verb == "click") {
            ASSERT_TRUE(s.clickObject(w[1], count(w[2])));
        } else if (verb == "button") {
            ASSERT_TRUE(s.clickField(w[1]));
        } else if (verb == "warrior") {
            s.buyWarrior();
        } else if (verb == "dialogue") {
            s.skipDialogue();
        } else if (verb == "drag" && w[2] == "warrior") {
            game::CWarriorNode* warrior = s.warrior(count(w[3]));
            ASSERT_NE(warrior, nullptr) << "no warrior " << w[3];
            s.dragCloud(w[1], [&](CVector3d& point) {
                const CBaseNode* zone = tov::test::findPath(warrior->getTemplateRoot(), "zone_weather");
                if (zone == nullptr) {
                    return false;
                }
                const CVector3d bounds = zone->getBounds();
                point = s.windowPoint(zone, bounds.x / 2, bounds.y / 2);
                return true;
            });
        } else if (verb == "drag") {
            s.dragCloudOnto(w[1], w[2], count(w[3]));
        } else if (verb == "press") {
            std::vector<int> nths;
            for (const std::string& nth : datagen::scriptWords(w[2], ',')) {
                nths.push_back(count(nth));
            }
            ASSERT_TRUE(s.keepPressing(w[1], static_cast<uint32_t>(count(w[3])), condition(w, 4), nths));
        } else if (verb == "wait") {
            ASSERT_TRUE(s.until(w[2], static_cast<uint32_t>(count(w[1])), condition(w, 2)));
        } else if (verb == "check") {
            ASSERT_TRUE(condition(w, 1)());
        } else {
            FAIL() << "no step " << verb;
        }
    }

    CampaignLevel& s;
};

// ---- The levels -----------------------------------------------------------------------------------

TEST_P(CampaignLevel, IsWonWithGoldByItsScript) {
    const int number = GetParam();
    const datagen::SLevelPlan& plan = planOf(number);
    const datagen::SLevelScript* script = datagen::findLevelScript(number);
    ASSERT_NE(script, nullptr) << "level " << number << " has no script";
    ASSERT_EQ(datagen::scriptProblems({plan}, {*script}), std::vector<std::string>());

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

    CScriptPlayer(*this).play(*script);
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
