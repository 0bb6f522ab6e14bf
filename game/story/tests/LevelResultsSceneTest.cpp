// The results of a won level: the hand-over from the play scene, the award badges, the texts and
// the medal, what the player's profile keeps, the three buttons and the award tooltip.
#include "game/story/LevelResultsScene.h"

#include "engine/gui/SpriteNode.h"
#include "engine/gui/TextNode.h"
#include "engine/io/ContentManager.h"
#include "engine/io/ProfileManager.h"
#include "engine/io/XmlReader.h"
#include "engine/scene/SceneEvents.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/shell/ChoiceLevelScene.h"
#include "game/shell/GameController.h"
#include "game/shell/IntroScene.h"
#include "tests/support/HostForms.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/MenuSceneSupport.h"
#include "tests/support/ShellSupport.h"
#include "tests/support/StoryScenes.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::AwardStats;
using game::GLevelResultsScene;
using namespace tov;
using tov::core::CRefHolder;
using tov::test::CShellTestWorld;

namespace {

// Ends with a slash because names are appended directly. SetUp and award() both build on it, so
// the paths in the award data meet the files written.
const char kBadges[] = "levels/common/achivments/";

std::string pngFile() {
    const test::Bytes png =
        test::writePng(test::samplePngRecipe(test::PNG_FIXTURE_RGBA, 8, 4, 4, false, false, 7));
    return std::string(png.begin(), png.end());
}

// An "Award" element: its level ("-1" accumulates), key, tiers g, s and b, accumulate and the
// images: file_path for a level award, name + "_g", "_s" and "_b" for the tiers.
std::string award(const std::string& level, const std::string& name, int g = 0, int s = 0, int b = 0,
                  int accumulate = 1) {
    // The text goes in unescaped, so it must not hold a quote, an ampersand or an angle bracket.
    // value("level", "17") gives <level Value="17"/>.
    auto value = [](const std::string& element, const std::string& text) {
        return "<" + element + " Value=\"" + text + "\"/>";
    };
    const std::string folder = kBadges;
    // Both kinds of image path are written whatever the award is, so one helper serves level
    // awards and tiers. For "enemy_kill" the silver path is
    // levels/common/achivments/enemy_kill_s.png.
    return "<Award>" + value("level", level) + value("nameTitle", name) +
           value("file_path", folder + name + ".png") + value("g", std::to_string(g)) +
           value("s", std::to_string(s)) + value("b", std::to_string(b)) +
           value("accumulate", std::to_string(accumulate)) + value("file_path_g", folder + name + "_g.png") +
           value("file_path_s", folder + name + "_s.png") + value("file_path_b", folder + name + "_b.png") +
           "</Award>";
}

// An empty list still gives a root element, which is what show() loads when a test names no
// awards.
std::string awardsFile(const std::vector<std::string>& awards) {
    std::string file = "<AwardConfiguration>";
    for (const std::string& entry : awards) {
        file += entry;
    }
    return file + "</AwardConfiguration>";
}

class LevelResultsSceneTest : public testing::Test {
protected:
    void SetUp() override {
        m_world.writeScene("scenes/LevelResultsScene.tscn", test::levelResultsSceneDesc());
        m_world.writeScene("scenes/Level.tscn", test::probedScene("level"));
        m_world.writeScene("scenes/IntroScene.tscn", {"GIntroScene", "intro"});
        m_world.writeScene("scenes/ChoiceLevelScene.tscn", {"GChoiceLevelScene", "choice"});
        // For "wood_ready" just the bronze image exists. The picture of the build-nothing badge
        // lies in a deeper folder, and badges() cuts the path down to "66.png".
        for (const char* image : {"enemy_kill_g", "enemy_kill_s", "enemy_kill_b", "level_17", "wood_ready_b",
                                  "medalWL3/once/66"}) {
            m_world.writeAsset(std::string(kBadges) + image + ".png", pngFile());
        }
        // In "Level_Complete" the first #p takes the level number and the spare ones vanish, so
        // level 17 reads "Level 17 done". The last two keys are an award's tag with "_name" and
        // "_text" added, as the tooltip looks them up.
        m_world.writeStrings({{"Level_Complete", "Level #p done#p#p#p"},
                              {"Congrats_gold", "Gold!"},
                              {"Congrats_silver", "Silver!"},
                              {"Congrats_bronze", "Bronze!"},
                              {"level_17_name", "The seventeenth"},
                              {"level_17_text", "Won it"}});
        m_world.start();
        m_world.addPlayers({"Ann"}, 0);
        m_level = m_world.open("scenes/Level.tscn");
        ASSERT_NE(m_level, nullptr);
    }

    void TearDown() override { m_results.set(nullptr); }

    // Asks the manager at each call, so after freshPlayer() it gives the new player and not the
    // one before.
    CProfile* player() const { return m_world.profiles()->getActiveProfile(); }
    // A new player becomes the active one, with nothing won yet.
    CProfile* freshPlayer() {
        // The profile is made active by its name, so the counter keeps names apart: "Player1",
        // "Player2" and so on. A repeated name could bring back a player who has already won
        // something.
        const core::CStringW name = test::wide("Player" + std::to_string(++m_players));
        m_world.profiles()->addProfile(name);
        m_world.profiles()->setActiveProfileByName(name);
        return player();
    }

    // The results of level index + 1, handed over as the play scene hands them and opened over
    // the level. Null when the scene does not load.
    GLevelResultsScene* show(int32_t index, game::MedalType medal, float time, const AwardStats& stats,
                             const std::string& awards = awardsFile({}), bool victory = true) {
        // The index counts from 0 while profile keys, texts and award levels count from 1: index
        // 16 is level 17.
        m_world.controller()->setLevelIndex(index);
        m_results.set(castTo<GLevelResultsScene>(
            m_world.controller()->getContentManager()->createContent<scene::CBaseNode>(
                core::CStringW(u"scenes/LevelResultsScene.tscn"), true)));
        if (!m_results) {
            // A function that returns a pointer cannot use ASSERT_, so the failure is added here
            // and callers stop on the null.
            ADD_FAILURE() << "no results scene";
            return nullptr;
        }
        // Everything is handed over before the scene opens, since the tests read badges, texts and
        // profile right after the two ticks.
        m_results->setVictory(victory);
        m_results->setLevelTime(time);
        m_results->setMedal(medal);
        m_results->setLevelStats(stats);
        CRefHolder<io::CXmlReader> reader(test::readerOf(awards));
        m_results->loadAwardsConfig(reader.get());
        // The navigation starts from the level, so a test that shows results again must first
        // navigate back or open a new level.
        m_level->navigateTo(m_results.get(), true);
        m_world.tick(0);
        m_world.tick(0);
        return m_results.get();
    }

    scene::CBaseNode* part(const char* path) const { return test::findPath(m_results.get(), path); }
    std::string text(const char* path) const { return test::textAt(m_results.get(), path); }

    // The award row's slots in order: the tag and the file name of the image, "-" when empty.
    std::vector<std::string> badges() const {
        std::vector<std::string> shown;
        const scene::CBaseNode* row = part("Scene/achiv_medal");
        for (uint32_t i = 0; i < row->getChildCount(); ++i) {
            const auto* image = castTo<scene::CSpriteNode>(test::findPath(row->getChild(i), "img"));
            const std::string tag =
                test::utf8(castTo<scene::CTextNode>(test::findPath(row->getChild(i), "dic_tag"))->getText());
            // A slot without a picture but with a tag reads "tag:none", which keeps it apart from
            // an empty one.
            if (image->getAtlasTexture() == nullptr) {
                shown.push_back(tag.empty() ? "-" : tag + ":none");
                continue;
            }
            const std::string path = test::utf8(image->getAtlasTexture()->getCreationParams().getName());
            // Keeps what follows the last slash. Without a slash the search gives npos, and adding
            // 1 wraps to 0, so the whole name is kept.
            shown.push_back(tag + ":" + path.substr(path.find_last_of('/') + 1));
        }
        // Unused slots at the end are dropped, but a "-" before a filled slot stays. A failed
        // badge in the last used place therefore cannot be told from an unused slot.
        while (!shown.empty() && shown.back() == "-") {
            shown.pop_back();
        }
        return shown;
    }

    CShellTestWorld m_world;
    scene::CSceneNode* m_level = nullptr;
    CRefHolder<GLevelResultsScene> m_results;
    // Numbers the players made by freshPlayer() within one test.
    int m_players = 0;
};

TEST_F(LevelResultsSceneTest, TheHandOverIsKept) {
    AwardStats stats;
    stats.enemy_kill = 7;
    stats.level_17 = true;
    CRefHolder<GLevelResultsScene> scene(
        new GLevelResultsScene(content::CCreationParams(), nullptr, nullptr));
    // A scene that was handed nothing counts as won, with bronze.
    EXPECT_TRUE(scene->isVictory());
    EXPECT_EQ(scene->getMedal(), game::MEDAL_BRONZE);
    scene->setVictory(false);
    scene->setLevelTime(65432.5f);
    scene->setMedal(game::MEDAL_SILVER);
    scene->setLevelStats(stats);
    // Changed after the hand-over: a scene holding a reference to the record would now report 8.
    stats.enemy_kill = 8;
    EXPECT_FALSE(scene->isVictory());
    EXPECT_FLOAT_EQ(scene->getLevelTime(), 65432.5f);
    EXPECT_EQ(scene->getMedal(), game::MEDAL_SILVER);
    EXPECT_EQ(scene->getLevelStats().enemy_kill, 7) << "a copy of the record";
    EXPECT_TRUE(scene->getLevelStats().level_17);
    CRefHolder<io::CXmlReader> reader(test::readerOf(awardsFile({award("3", "a"), award("-1", "b")})));
    EXPECT_TRUE(scene->loadAwardsConfig(reader.get()));
    ASSERT_EQ(scene->getAwards().size(), 2u);
    // A null reader is refused and leaves the two awards loaded before in place.
    EXPECT_FALSE(scene->loadAwardsConfig(nullptr));
    EXPECT_EQ(scene->getAwards().size(), 2u);
}

TEST_F(LevelResultsSceneTest, AccumulatingAwardsShowTheTierThisLevelReaches) {
    struct Case {
        const char* name;
        int accumulate;
        // Lowest tier first here, while award() takes gold first; the call below puts them in its
        // order.
        int b, s, g;
        // The player's value before the level; negative: none stored.
        int before;
        int value;
        std::vector<std::string> badges;
    };
    // With accumulate 1 the level's value is added to the stored one: 4 + 3 = 7 passes silver at
    // 5, which 4 had not reached. With 0 the value stands alone: 8 beats silver at 7, which the
    // earlier 6 had missed. A tier reached before gives nothing, and of several newly reached the
    // highest shows. In the last case -1 is the largest unsigned value, so 3 stays below it.
    const Case cases[] = {
        {"a total reaching silver", 1, 1, 5, 10, 4, 3, {"enemy_kill:enemy_kill_s.png"}},
        {"a total passing every tier shows gold only", 1, 1, 5, 10, 0, 12, {"enemy_kill:enemy_kill_g.png"}},
        {"a total past gold", 1, 1, 5, 10, 10, 5, {}},
        {"a first total", 1, 1, 5, 10, -1, 1, {"enemy_kill:enemy_kill_b.png"}},
        {"nothing this level", 1, 1, 5, 10, 0, 0, {}},
        {"a best level beating silver", 0, 5, 7, 10, 6, 8, {"enemy_kill:enemy_kill_s.png"}},
        {"a best level held already", 0, 5, 7, 10, 8, 9, {}},
        {"a best level reaching gold", 0, 5, 7, 10, 0, 12, {"enemy_kill:enemy_kill_g.png"}},
        {"a best level below every tier", 0, 5, 7, 10, 0, 4, {}},
        {"tiers compared unsigned", 1, -1, -1, -1, 0, 3, {}},
    };
    for (const Case& c : cases) {
        freshPlayer();
        // A negative value leaves the key unset, and the check below then expects getInt to give
        // 0.
        if (c.before >= 0) {
            player()->setInt("enemy_kill", c.before);
        }
        AwardStats stats;
        stats.enemy_kill = c.value;
        ASSERT_NE(show(3, game::MEDAL_GOLD, 1000.0f, stats,
                       awardsFile({award("-1", "enemy_kill", c.g, c.s, c.b, c.accumulate)})),
                  nullptr)
            << c.name;
        EXPECT_EQ(badges(), c.badges) << c.name;
        // Showing the results must not add the level's value to the profile, otherwise a second
        // showing would count it twice.
        EXPECT_EQ(player()->getInt("enemy_kill"), c.before < 0 ? 0 : c.before)
            << c.name << ": the merge is not here";
        // Makes the level current again, which the next show() needs to navigate from.
        m_results->navigateBack(0);
        m_world.tick(0);
    }
}

TEST_F(LevelResultsSceneTest, LevelAwardsAndTheBuildNothingBadgeShowOnce) {
    struct Case {
        const char* name;
        int32_t index;
        // Profile flags set before the level.
        std::vector<std::pair<const char*, bool>> flags;
        bool builtNothing;
        std::vector<std::string> badges;
    };
    // For the build-nothing badge an unset flag differs from a false one: a new player without the
    // flag gets no badge, a player with false stored does. For "level_17" an unset flag is enough.
    // When both are won, the level award takes the first slot.
    const Case cases[] = {
        {"the first win of level 17", 16, {}, false, {"level_17:level_17.png"}},
        {"level 17 won before", 16, {{"level_17", true}}, false, {}},
        {"another level", 15, {}, false, {}},
        {"a new player builds nothing", 3, {}, true, {}},
        {"a player without the badge builds nothing",
         3,
         {{"level_not_building", false}},
         true,
         {"level_not_building:66.png"}},
        {"the badge held", 3, {{"level_not_building", true}}, true, {}},
        {"built something", 3, {{"level_not_building", false}}, false, {}},
        {"both on level 17",
         16,
         {{"level_not_building", false}},
         true,
         {"level_17:level_17.png", "level_not_building:66.png"}},
    };
    for (const Case& c : cases) {
        freshPlayer();
        for (const auto& flag : c.flags) {
            player()->setBool(flag.first, flag.second);
        }
        AwardStats stats;
        stats.level_not_building = c.builtNothing;
        // The configuration holds the level award alone, so the build-nothing badge has to come
        // from the scene itself. Level "17" matches index 16.
        ASSERT_NE(show(c.index, game::MEDAL_BRONZE, 0.0f, stats, awardsFile({award("17", "level_17")})),
                  nullptr)
            << c.name;
        EXPECT_EQ(badges(), c.badges) << c.name;
        m_results->navigateBack(0);
        m_world.tick(0);
    }
}

TEST_F(LevelResultsSceneTest, TheAwardRowMovesByItsBadges) {
    struct Case {
        int awards;
        float x;
        bool header;
        size_t shown;
    };
    // Bronze of "wood_ready" for every award: a tier of 1 and one wood this level.
    const Case cases[] = {{0, 350, false, 0}, {1, 350, true, 1}, {2, 308, true, 2}, {3, 265, true, 3},
                          {4, 208, true, 4},  {5, 166, true, 5}, {6, 100, true, 6}, {8, 100, true, 6}};
    for (const Case& c : cases) {
        std::vector<std::string> list;
        for (int i = 0; i < c.awards; ++i) {
            // One wood reaches the bronze tier of 1 but not the two huge ones. The profile's total
            // is not raised by showing results, so the same player earns bronze again in the next
            // case.
            list.push_back(award("-1", "wood_ready", 0x7fffffff, 0x7fffffff, 1));
        }
        AwardStats stats;
        stats.wood_ready = 1;
        ASSERT_NE(show(3, game::MEDAL_BRONZE, 0.0f, stats, awardsFile(list)), nullptr) << c.awards;
        EXPECT_EQ(part("Scene/achiv_medal")->getPosition(), core::CVector3d(c.x, 600, 0)) << c.awards;
        EXPECT_EQ(part("Scene/Award")->isVisible(), c.header) << c.awards;
        EXPECT_EQ(badges().size(), c.shown) << c.awards;
        m_results->navigateBack(0);
        m_world.tick(0);
    }
}

TEST_F(LevelResultsSceneTest, BadgeImagesThatFailOrClimbOutStillTakeTheirSlot) {
    // The path in the first award climbs three folders and would end at this file. Since the file
    // exists, the empty slot and the logged error come from the refusal and not from a missing
    // image.
    m_world.writeAsset("secret.png", pngFile());
    // Written out by hand because award() puts its images straight into the badge folder. Level 4
    // matches the index 3 used below.
    const std::string awards = "<AwardConfiguration>"
                               "<Award><level Value=\"4\"/><nameTitle Value=\"a\"/>"
                               "<file_path Value=\"levels/common/achivments/../../../secret.png\"/></Award>"
                               "<Award><level Value=\"4\"/><nameTitle Value=\"b\"/>"
                               "<file_path Value=\"levels/missing.png\"/></Award>"
                               "<Award><level Value=\"4\"/><nameTitle Value=\"level_17\"/>"
                               "<file_path Value=\"levels/common/achivments/level_17.png\"/></Award>"
                               "</AwardConfiguration>";
    test::CLogCapture capture;
    ASSERT_NE(show(3, game::MEDAL_BRONZE, 0.0f, AwardStats(), awards), nullptr);
    const std::vector<std::string> lines = capture.lines();
    capture.take();
    // The two failed badges leave neither tag nor picture, yet the good one still lands in the
    // third slot.
    EXPECT_EQ(badges(), (std::vector<std::string>{"-", "-", "level_17:level_17.png"}));
    EXPECT_TRUE(test::containsLine(
        lines, "ERR: Refused a path from data: levels/common/achivments/../../../secret.png"));
    EXPECT_EQ(part("Scene/achiv_medal")->getPosition(), core::CVector3d(265, 600, 0)) << "three slots used";
}

TEST_F(LevelResultsSceneTest, TheTextsAndTheMedalShow) {
    struct Case {
        game::MedalType medal;
        const char* node;
        const char* congrats;
    };
    const Case cases[] = {{game::MEDAL_GOLD, "gold", "Gold!"},
                          {game::MEDAL_SILVER, "silver", "Silver!"},
                          {game::MEDAL_BRONZE, "bronze", "Bronze!"}};
    for (const Case& c : cases) {
        AwardStats stats;
        // Three different numbers, one of them negative, so a value shown in the wrong field or
        // clamped at zero would be noticed.
        stats.all_resource_on_level = 1234;
        stats.building_ready = 5;
        stats.enemy_kill = -3;
        ASSERT_NE(show(16, c.medal, 65999.9f, stats), nullptr) << c.node;
        EXPECT_EQ(text("Scene/LevelCompleteText"), "Level 17 done") << c.node;
        // The time is in milliseconds and is cut, not rounded: 65999.9 gives 65 whole seconds, so
        // 01:05 and not 01:06.
        EXPECT_EQ(text("Scene/TimeText"), "01:05") << c.node;
        EXPECT_EQ(text("Scene/ResourceText"), "1234") << c.node;
        EXPECT_EQ(text("Scene/BuildingsText"), "5") << c.node;
        EXPECT_EQ(text("Scene/EnemiesText"), "-3") << c.node;
        EXPECT_EQ(text("Scene/Congrats"), c.congrats) << c.node;
        for (const char* medal : {"gold", "silver", "bronze"}) {
            const scene::CBaseNode* node = part((std::string("Scene/medal/") + medal).c_str());
            // The medal won is visible and plays "work"; the other two are hidden and must have
            // played nothing.
            const bool shown = std::string(medal) == c.node;
            EXPECT_EQ(node->isVisible(), shown) << c.node << " " << medal;
            EXPECT_EQ(test::currentState(node), shown ? "work" : "") << c.node << " " << medal;
        }
        // This node plays a state named after the medal, in the same spelling as the medal nodes.
        EXPECT_EQ(test::currentState(part("Scene/lenta")), c.node);
        m_results->navigateBack(0);
        m_world.tick(0);
    }
    // Without the victory flag the level's title stays as filed.
    ASSERT_NE(show(16, game::MEDAL_GOLD, 0.0f, AwardStats(), awardsFile({}), false), nullptr);
    EXPECT_EQ(text("Scene/LevelCompleteText"), "");
    EXPECT_EQ(text("Scene/TimeText"), "00:00");
    m_results->navigateBack(0);
    m_world.tick(0);
    // A time no clock gives shows as none.
    ASSERT_NE(show(16, game::MEDAL_GOLD, -5.0f, AwardStats()), nullptr);
    EXPECT_EQ(text("Scene/TimeText"), "00:00");
}

TEST_F(LevelResultsSceneTest, TheProfileKeepsTheBestMedalTheLatestTimeAndOpensTheNextLevel) {
    struct Case {
        const char* name;
        // "Level17" before.
        int stored;
        game::MedalType medal;
        int result;
    };
    // A lower number is a better medal: 1 gold, 2 silver, 3 bronze, and 4 for a level that is open
    // but not won. The result is the smaller of the stored and the new one, so silver after bronze
    // turns 3 into 2 and bronze after gold stays 1.
    const Case cases[] = {
        {"a first gold", 4, game::MEDAL_GOLD, 1},          {"a first silver", 4, game::MEDAL_SILVER, 2},
        {"a first bronze", 4, game::MEDAL_BRONZE, 3},      {"bronze after gold", 1, game::MEDAL_BRONZE, 1},
        {"silver after gold", 1, game::MEDAL_SILVER, 1},   {"silver after bronze", 3, game::MEDAL_SILVER, 2},
        {"bronze after silver", 2, game::MEDAL_BRONZE, 2}, {"gold after bronze", 3, game::MEDAL_GOLD, 1},
    };
    for (const Case& c : cases) {
        freshPlayer()->setInt("Level17", c.stored);
        // Level 18 starts closed at 0, so the 4 found afterwards can come only from this win.
        player()->setInt("Level18", 0);
        // The time is replaced even when the stored medal is the better one, as in "bronze after
        // gold".
        const float time = 1000.0f + static_cast<float>(c.result);
        ASSERT_NE(show(16, c.medal, time, AwardStats()), nullptr) << c.name;
        EXPECT_EQ(player()->getInt("Level17"), c.result) << c.name;
        EXPECT_FLOAT_EQ(player()->getFloat("timeLevel17"), time) << c.name;
        EXPECT_EQ(player()->getInt("Level18"), 4) << c.name;
        // Reads the profiles back as saved, which shows that the scene stored the result and did
        // not just change the player in memory.
        const CRefHolder<CProfileManager> saved = m_world.savedProfiles();
        ASSERT_NE(saved->getActiveProfile(), nullptr) << c.name;
        EXPECT_EQ(saved->getActiveProfile()->getInt("Level17"), c.result) << c.name << ": saved";
        EXPECT_EQ(saved->getActiveProfile()->getInt("Level18"), 4) << c.name << ": saved";
        m_results->navigateBack(0);
        m_world.tick(0);
    }

    struct Next {
        int32_t index;
        const char* key;
        int before;
        int after;
    };
    // Winning index 3, which is level 4, opens "Level5" by raising 0 to 4. A 2 already there is a
    // silver medal and stays. Index 44 opens "Level46", the last one that can open.
    const Next next[] = {{3, "Level5", 0, 4}, {3, "Level5", 2, 2}, {44, "Level46", 0, 4}};
    for (const Next& n : next) {
        player()->setInt(n.key, n.before);
        ASSERT_NE(show(n.index, game::MEDAL_GOLD, 0.0f, AwardStats()), nullptr) << n.key;
        EXPECT_EQ(player()->getInt(n.key), n.after) << n.key << " from " << n.before;
        m_results->navigateBack(0);
        m_world.tick(0);
    }
    // Index 45 is level 46, so the next key would be "Level47"; it must stay 0.
    player()->setInt("Level47", 0);
    ASSERT_NE(show(45, game::MEDAL_GOLD, 0.0f, AwardStats()), nullptr);
    EXPECT_EQ(player()->getInt("Level47"), 0) << "no level past 46 opens";
}

TEST_F(LevelResultsSceneTest, TheButtonsLeadOn) {
    struct Case {
        int32_t index;
        const char* button;
        int32_t mode;
    };
    // Continue leads to a cartoon after levels 17, 30, 43 and 45 and to the map after levels 16
    // and 1. Restart at index 16 loads the level, so the cartoon belongs to Continue and not to
    // the index alone.
    const Case cases[] = {
        {16, "ContinueButton", game::LoadCartoon}, {29, "ContinueButton", game::LoadCartoon},
        {42, "ContinueButton", game::LoadCartoon}, {44, "ContinueButton", game::LoadCartoon},
        {15, "ContinueButton", game::LoadMap},     {0, "ContinueButton", game::LoadMap},
        {16, "RestartButton", game::LoadLevel},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.button) + " at " + std::to_string(c.index);
        ASSERT_NE(show(c.index, game::MEDAL_GOLD, 0.0f, AwardStats()), nullptr) << name;
        EXPECT_TRUE(test::notifyPress(m_world, m_results.get(), part(c.button))) << name;
        // Each of these buttons leads to the intro scene, and its loading mode tells what is to
        // come next.
        const auto* intro = castTo<game::GIntroScene>(m_world.current());
        ASSERT_NE(intro, nullptr) << name;
        EXPECT_EQ(intro->getLoadingMode(), c.mode) << name;
        ASSERT_NE(m_world.open("scenes/Level.tscn"), nullptr);
        // The intro scene is current after the press, so the level is opened anew and m_level is
        // moved to it; the next show() navigates from there.
        m_level = m_world.current();
    }

    ASSERT_NE(show(3, game::MEDAL_GOLD, 0.0f, AwardStats()), nullptr);
    // A press on another control counts as handled but leads nowhere, while a Main Menu press that
    // fails below returns false.
    EXPECT_TRUE(test::notifyPress(m_world, m_results.get(), part("Scene"))) << "any other control";
    EXPECT_EQ(m_world.current(), m_results.get());
    EXPECT_FALSE(test::keyUpIn(m_world, m_results.get(), 27));
    EXPECT_FALSE(test::keyUpIn(m_world, m_results.get(), 13));
    EXPECT_EQ(m_world.current(), m_results.get()) << "Escape and Enter do nothing";

    // The level choice: not there, not a level choice, and there.
    m_world.game().removeFile("assets/scenes/ChoiceLevelScene.tscn");
    EXPECT_FALSE(test::notifyPress(m_world, m_results.get(), part("MainMenuButton")));
    EXPECT_EQ(m_world.current(), m_results.get());
    // This file loads, but its root is no GChoiceLevelScene, so the press must fail and leave the
    // results open.
    m_world.writeScene("scenes/ChoiceLevelScene.tscn", test::probedScene("foreign"));
    EXPECT_FALSE(test::notifyPress(m_world, m_results.get(), part("MainMenuButton")));
    EXPECT_EQ(m_world.current(), m_results.get());
    m_world.writeScene("scenes/ChoiceLevelScene.tscn", {"GChoiceLevelScene", "choice"});
    // The content cache must not hand the foreign scene out again.
    m_world.controller()->releaseUnusedContent();
    EXPECT_TRUE(test::notifyPress(m_world, m_results.get(), part("MainMenuButton")));
    EXPECT_NE(castTo<game::GChoiceLevelScene>(m_world.current()), nullptr);
}

TEST_F(LevelResultsSceneTest, HoveringABadgeShowsItsTooltip) {
    AwardStats stats;
    stats.wood_ready = 1;
    // Wood reaches bronze and index 16 matches the level award, so two slots are filled. That puts
    // "level_17" in slot 2 and the row at x 308, and the tooltip checks rest on both.
    ASSERT_NE(show(16, game::MEDAL_GOLD, 0.0f, stats,
                   awardsFile({award("-1", "wood_ready", 10, 5, 1), award("17", "level_17")})),
              nullptr);
    ASSERT_EQ(badges(), (std::vector<std::string>{"wood_ready:wood_ready_b.png", "level_17:level_17.png"}));
    scene::CBaseNode* slot = part("Scene/achiv_medal/2");
    scene::CBaseNode* bubble = part("Scene/bubble");
    // The offer returns false although the bubble appears, so the result alone does not tell
    // whether the hover had an effect. Leaving the slot returns true.
    EXPECT_FALSE(test::offerToScene(m_world, m_results.get(), new CEventSceneNotifyHoverSet(nullptr, slot)));
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(text("Scene/bubble/Name"), "The seventeenth");
    EXPECT_EQ(text("Scene/bubble/Text"), "Won it");
    // The slot at (20, 0, 0) in the row moved to (308, 600, 0).
    EXPECT_EQ(bubble->getPosition(), core::CVector3d(20 + 308 + 55, 600 + 30, 200));

    EXPECT_FALSE(
        test::offerToScene(m_world, m_results.get(), new CEventSceneNotifyHoverKill(part("Scene"), nullptr)));
    EXPECT_TRUE(bubble->isVisible()) << "not a slot";
    // The bubble must be hidden before the last check, which shows that hovering a node outside
    // the row does not bring it up.
    EXPECT_TRUE(test::offerToScene(m_world, m_results.get(), new CEventSceneNotifyHoverKill(slot, nullptr)));
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_FALSE(test::offerToScene(m_world, m_results.get(),
                                    new CEventSceneNotifyHoverSet(nullptr, part("Scene/Award"))));
    EXPECT_FALSE(bubble->isVisible()) << "not in the row";
}

} // namespace
