/*
 * Builds level objectives from XML snippets and checks them against a fake scene and fake
 * controllers. Some tests load a whole list and look at how it is split into shown and hidden and
 * how activation moves entries between the two. The others create a single objective from its
 * attributes, set the stock, objects, flags or counts on the fakes, and then ask for completion
 * and for the text. Texts come from the engine's shared dictionary, which the fixture fills before
 * each test and clears after it.
 */
#include "game/level/LevelObjectives.h"

#include "engine/io/Dictionary.h"
#include "engine/io/XmlReader.h"
#include "engine/platform/EngineServices.h"
#include "game/level/WeatherNames.h"
#include "tests/support/LevelFakes.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using game::GLevelObjectives;
using game::ILevelObjective;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::test::CFakeEnemyController;
using tov::test::CFakeHumanController;
using tov::test::CFakeLevelObject;
using tov::test::CFakePlayScene;

namespace {

// Turns the wide text into UTF-8 so that it can be compared with, and printed beside, plain
// literals.
std::string text(const tov::core::CStringW& wide) {
    return tov::test::utf8(tov::test::units(wide));
}

// The dictionary texts the objectives format; each key's text shows where its number goes.
class LevelObjectivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        tov::CDictionary* dictionary = tov::getEngineServices()->getDictionary();
        // A key that is not listed comes back between percent signs: Wood_Info gives %Wood_Info%,
        // and an objective without an InfoStr gives %%. Two entries test the markers themselves:
        // the #P at the end of the food text and the #p after "Get a warrior" must both vanish
        // from the result.
        const std::pair<const char*, const char16_t*> texts[] = {
            {"Obj_collect_gold", u"#p gold to go"},   {"Obj_collect_wood", u"#p wood to go"},
            {"Obj_collect_food", u"#p food to go#P"}, {"Obj_add_some_warrior", u"#p warriors to go"},
            {"Gold_Info", u"Collect #p gold"},        {"Food_Info", u"Collect #p food"},
            {"Farm_Info", u"Farms left: #p"},         {"Kill_Info", u"Kill #p enemies"},
            {"Income_Info", u"Grow #p fields"},       {"Warrior_Info", u"Get a warrior#p"},
            {"Weather_Info", u"Get a rain warrior"},
        };
        for (const auto& entry : texts) {
            dictionary->setText(entry.first, entry.second);
        }
    }
    // The dictionary outlives the fixture, so texts left in it would reach later tests and could
    // hide a missing key.
    void TearDown() override { tov::getEngineServices()->getDictionary()->clear(); }

    // The objective of one "Objective" element with the attributes.
    static std::unique_ptr<ILevelObjective> objective(const std::string& attributes) {
        CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf("<Objective " + attributes + "/>"));
        // The reader has to step onto the element first; before that there is no Type attribute to
        // choose the class by.
        EXPECT_TRUE(reader->read());
        // The created object belongs to the caller, hence the unique_ptr around it. Creation looks
        // at the type text alone, and the remaining attributes are read by load from the same
        // element.
        std::unique_ptr<ILevelObjective> result(
            GLevelObjectives::createObjective(CString(reader->getAttributeValue(u"Type"))));
        // An unknown type gives null, which is passed on so that the test can check for it.
        if (result) {
            result->load(reader.get());
        }
        return result;
    }

    // Passes the load method to a shared helper, and the outcome of the load comes back through
    // complete.
    static CRefHolder<GLevelObjectives> loaded(const std::string& xml, bool* complete = nullptr) {
        return tov::test::loadedFromXml(xml, &GLevelObjectives::load, complete);
    }

    // gtest builds a new fixture for each test, so stock and counts never carry over between
    // tests, though they do between the rows of one test. Tests that need a controller point the
    // scene at it themselves.
    CFakePlayScene scene;
    CFakeHumanController human;
    CFakeEnemyController enemies;
};

// Keeps the order of the list, which the activation test depends on. Several kinds have an empty
// key, so "" in an expected list stands for a real objective.
std::vector<std::string> keysOf(const tov::core::CArray<ILevelObjective*>& list) {
    std::vector<std::string> keys;
    for (const ILevelObjective* objective : list) {
        keys.push_back(objective->getKey().c_str());
    }
    return keys;
}

} // namespace

TEST_F(LevelObjectivesTest, EveryTypeTextMakesItsKind) {
    struct Case {
        const char* type;
        const char* key;
        bool visible;
        bool super;
        // The two texts differ for some kinds only. Universal, kill and income objectives return
        // the formatted text from the first and the bare InfoStr key from the second, while the
        // others return the same text from both.
        const char* infoText;
        const char* infoText2;
    };
    // In the order of kAllObjectives.
    const Case cases[] = {
        {"Obj_universal", "farm", true, true, "Farms left: ", "Farm_Info"},
        {"Obj_collect_gold", "", true, false, "Collect 100 gold", "Collect 100 gold"},
        {"Obj_collect_wood", "", true, false, "%Wood_Info%", "%Wood_Info%"},
        {"Obj_collect_food", "Obj_collect_food", true, false, "Collect 20 food", "Collect 20 food"},
        {"Obj_add_warrior", "", true, false, "Get a warrior", "Get a warrior"},
        {"Obj_add_some_warrior", "", true, false, "%Warriors_Info%", "%Warriors_Info%"},
        {"Obj_kill_enemy", "Obj_kill_enemy", true, true, "Kill 5 enemies", "Kill_Info"},
        {"Obj_income_str", "Obj_income_str", true, false, "Grow 2 fields", "Income_Info"},
        {"Obj_weather_warrior", "Obj_weather_warrior", true, false, "Get a rain warrior",
         "Get a rain warrior"},
    };
    bool complete = false;
    CRefHolder<GLevelObjectives> objectives = loaded(tov::test::kAllObjectives, &complete);
    EXPECT_TRUE(complete);
    // The loop indexes up to 8 and the casts below use 0 and 8, so a shorter list has to end the
    // test here.
    ASSERT_EQ(objectives->getShown().size(), 9u);
    EXPECT_TRUE(objectives->getHidden().empty());
    for (uint32_t i = 0; i < 9; ++i) {
        const Case& c = cases[i];
        const ILevelObjective* objective = objectives->getShown()[i];
        EXPECT_EQ(objective->getKey(), c.key) << c.type;
        EXPECT_EQ(objective->isVisible(), c.visible) << c.type;
        EXPECT_EQ(objective->isSuperObjective(), c.super) << c.type;
        EXPECT_EQ(text(objective->getInfoText()), c.infoText) << c.type;
        EXPECT_EQ(text(objective->getInfoText2()), c.infoText2) << c.type;
        // The type text is enough to create the object, with no element read yet.
        std::unique_ptr<ILevelObjective> created(GLevelObjectives::createObjective(c.type));
        ASSERT_NE(created, nullptr) << c.type;
    }
    // These unchecked casts rely on the order of kAllObjectives: the universal objective is first
    // and the weather warrior is ninth. Reordering that list means changing these indices.
    EXPECT_TRUE(static_cast<game::GUniversalObjective*>(objectives->getShown()[0])->isRedColor());
    EXPECT_EQ(static_cast<game::GWeatherWarriorObjective*>(objectives->getShown()[8])->getWarriorKind(),
              game::WARRIOR_RAIN);
    // The type must match exactly. Empty text, a lower-case first letter, a trailing space and a
    // mere beginning of a known type all give null.
    for (const char* other : {"", "obj_universal", "Obj_universal ", "Obj_collect"}) {
        EXPECT_EQ(GLevelObjectives::createObjective(other), nullptr) << other;
    }
}

// Loads one list and then loads the same object twice more, so that old entries would show up if
// they were not dropped.
TEST_F(LevelObjectivesTest, LoadFilesByVisibilityAndReplacesWhatItHeld) {
    // The unknown type and the Note element add nothing and do not disturb their neighbours, which
    // leaves four objectives out of six elements.
    CRefHolder<GLevelObjectives> objectives = loaded(R"(<Objectives>
        <Objective Type="Obj_collect_gold" Value="1" Invisible="1"/>
        <Objective Type="Obj_kill_enemy" Value="1"/>
        <Objective Type="Obj_nothing" Value="1"/>
        <Note Type="Obj_add_warrior"/>
        <Objective Type="Obj_income_str" Invisible="2"/>
        <Objective Type="Obj_add_warrior" Invisible="1"/>
        </Objectives>)");
    // Warrior objectives have no "Invisible": they are always shown.
    EXPECT_EQ(keysOf(objectives->getShown()), (std::vector<std::string>{"Obj_kill_enemy", ""}));
    // Invisible="2" hides just as 1 does, and the empty key belongs to the gold objective.
    EXPECT_EQ(keysOf(objectives->getHidden()), (std::vector<std::string>{"", "Obj_income_str"}));

    // One reader holds three elements in a row, so the test can see exactly where each load stops.
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(
        "<Objectives><Objective Type=\"Obj_collect_food\"/></Objectives><Objectives/><Objective/>"));
    // The reader must stand on the Objectives element when load is called, as load starts from the
    // current element.
    ASSERT_TRUE(reader->read());
    EXPECT_TRUE(objectives->load(reader.get()));
    EXPECT_EQ(keysOf(objectives->getShown()), (std::vector<std::string>{"Obj_collect_food"}));
    EXPECT_TRUE(objectives->getHidden().empty());

    // A self-closing element empties the lists and reads nothing further.
    ASSERT_TRUE(reader->read());
    ASSERT_TRUE(reader->isEmptyElement());
    EXPECT_TRUE(objectives->load(reader.get()));
    EXPECT_TRUE(objectives->getShown().empty());
    // The next read lands on the following Objective. Had load searched for an end tag, that
    // element would already be gone.
    ASSERT_TRUE(reader->read());
    EXPECT_EQ(reader->getNodeName(), u"Objective");
    // A null reader is refused with false.
    EXPECT_FALSE(objectives->load(nullptr));
}

TEST_F(LevelObjectivesTest, ActivationPromotesTheFirstHiddenObjectiveOfTheKey) {
    CRefHolder<GLevelObjectives> objectives = loaded(R"(<Objectives>
        <Objective Type="Obj_universal" Object="bridge" Count="1" Invisible="1" InfoStr="first"/>
        <Objective Type="Obj_universal" Object="bridge" Count="2" Invisible="1" InfoStr="second"/>
        <Objective Type="Obj_kill_enemy" Value="1" InfoStr="Kill_Info" Invisible="1"/>
        <Objective Type="Obj_collect_gold" Value="1"/>
        </Objectives>)");
    // The first of the two hidden bridges moves to the end of the shown list. The "tower" on the
    // next line matches nothing and changes nothing.
    objectives->activateObjective("bridge", false);
    objectives->activateObjective("tower", false);
    EXPECT_EQ(keysOf(objectives->getShown()), (std::vector<std::string>{"", "bridge"}));
    // The second info text is the bare InfoStr, which tells the two bridges apart although their
    // keys are equal.
    EXPECT_EQ(text(objectives->getShown()[1]->getInfoText2()), "first");
    // With true the objective goes to the front of the list, ahead of the gold one, which was
    // there first.
    objectives->activateObjective("Obj_kill_enemy", true);
    EXPECT_EQ(keysOf(objectives->getShown()), (std::vector<std::string>{"Obj_kill_enemy", "", "bridge"}));
    // One call moves one objective, so the second bridge stays hidden until its key is activated
    // again.
    EXPECT_EQ(keysOf(objectives->getHidden()), (std::vector<std::string>{"bridge"}));
    EXPECT_EQ(text(objectives->getHidden()[0]->getInfoText2()), "second");
}

// The text shows Count less the matching objects, and the objective is complete once nothing is
// left, or by way of the super-objective where NeedSuperObj allows it.
TEST_F(LevelObjectivesTest, UniversalObjectivesCountObjectsByNameAndStage) {
    struct Case {
        const char* label;
        const char* attributes;
        std::vector<CFakeLevelObject> objects;
        bool superObjective;
        bool complete;
        const char* text;
    };
    // An object counts if its name is farm and either its stage is 3 or its stage name is ripe.
    // Stages 3 and 2 with ripe on the second therefore make 2 of 2.
    const char* byStage =
        "Object=\"farm\" Count=\"2\" Need_stage=\"3\" Need_stage_name=\"ripe\" InfoStr=\"Farm_Info\"";
    // With AllStage the needed stage is a lower bound and -1 counts as well. Stages 4, 1 and -1
    // give two matches and 0 left, while 1 and 2 give one match and 1 left.
    const char* allStages =
        "Object=\"farm\" Count=\"2\" Need_stage=\"2\" AllStage=\"1\" InfoStr=\"Farm_Info\"";
    // A missing stage name and an empty one differ: the missing one matches no object by name,
    // while the empty one is read as ---1 and matches an object with that stage name. The
    // super-objective row is complete with no objects at all, yet its text still says 5, because
    // completion by the flag does not alter the count.
    const Case cases[] = {
        {"two farms in the stage",
         byStage,
         {{"farm", 3}, {"mill", 3}, {"farm", 3}},
         false,
         true,
         "Farms left: 0"},
        {"one farm in the stage",
         byStage,
         {{"farm", 3}, {"farm", 2}, {"mill", 3}},
         false,
         false,
         "Farms left: 1"},
        {"the other by its stage name",
         byStage,
         {{"farm", 3}, {"farm", 2, "ripe"}},
         false,
         true,
         "Farms left: 0"},
        {"no stage name never matches the empty one",
         "Object=\"farm\" Count=\"1\" Need_stage=\"3\" InfoStr=\"Farm_Info\"",
         {{"farm", 2, ""}, {"farm", -1, ""}},
         false,
         false,
         "Farms left: 1"},
        {"an empty name becomes ---1",
         "Object=\"farm\" Count=\"1\" Need_stage=\"3\" Need_stage_name=\"\" InfoStr=\"Farm_Info\"",
         {{"farm", 2, "---1"}},
         false,
         true,
         "Farms left: 0"},
        {"all stages: 4 and none count, 1 does not",
         allStages,
         {{"farm", 4}, {"farm", 1}, {"farm", -1}},
         false,
         true,
         "Farms left: 0"},
        {"all stages: only 2 and above",
         allStages,
         {{"farm", 1}, {"farm", 2}},
         false,
         false,
         "Farms left: 1"},
        {"the super-objective completes it",
         "Object=\"farm\" Count=\"5\" NeedSuperObj=\"1\" InfoStr=\"Farm_Info\"",
         {},
         true,
         true,
         "Farms left: 5"},
        {"the super flag alone does not",
         "Object=\"farm\" Count=\"5\" InfoStr=\"Farm_Info\"",
         {},
         true,
         false,
         "Farms left: 5"},
        {"Value 1 fixes the text",
         "Object=\"farm\" Count=\"2\" Value=\"1\" InfoStr=\"Farm_Info\"",
         {{"farm", 0}},
         false,
         false,
         "Farms left: "},
    };
    for (const Case& c : cases) {
        // The row is const and the scene takes pointers to objects it could change, so each round
        // works on a copy.
        std::vector<CFakeLevelObject> objects = c.objects;
        // The pointers of the previous round refer to a vector that no longer exists, so they must
        // go before anything reads the list.
        scene.levelObjects.clear();
        for (CFakeLevelObject& object : objects) {
            // These pointers lead into the vector, so nothing may be added to it until the checks
            // of this round are done.
            scene.levelObjects.push_back(&object);
        }
        // Set in each round, as the scene would otherwise keep the flag of the row before.
        scene.superObjectiveComplete = c.superObjective;
        std::unique_ptr<ILevelObjective> universal =
            objective(std::string("Type=\"Obj_universal\" ") + c.attributes);
        ASSERT_NE(universal, nullptr) << c.label;
        EXPECT_EQ(universal->isComplete(scene), c.complete) << c.label;
        EXPECT_EQ(text(universal->getText(scene)), c.text) << c.label;
    }
}

TEST_F(LevelObjectivesTest, CollectObjectivesTestTheStock) {
    struct Case {
        const char* label;
        const char* attributes;
        // The order is food, wood, gold, so the 40 in the first row is gold.
        int32_t food, wood, gold;
        bool complete;
        const char* text;
    };
    // The amount left is the value less the stock: 100 less 40 gives 60. A value of 40.9 is cut to
    // 40 and met by 40. With a stock of -3 and a value of 0 the comparison has to be signed: 0
    // less -3 leaves 3, and the objective is open.
    const Case cases[] = {
        {"gold 40 of 100", "Type=\"Obj_collect_gold\" Value=\"100\"", 0, 0, 40, false, "60 gold to go"},
        {"a fraction is truncated", "Type=\"Obj_collect_gold\" Value=\"40.9\"", 0, 0, 40, true,
         "0 gold to go"},
        {"food 20 of 20 at the first test", "Type=\"Obj_collect_food\" Value=\"20\"", 20, 0, 0, true,
         "0 food to go"},
        {"wood reads its own stock", "Type=\"Obj_collect_wood\" Value=\"30\"", 100, 29, 100, false,
         "1 wood to go"},
        {"a negative stock meets no value", "Type=\"Obj_collect_gold\" Value=\"0\"", 0, 0, -3, false,
         "3 gold to go"},
    };
    for (const Case& c : cases) {
        // The three stocks are set together, so nothing from an earlier row can meet a later
        // value. The wood row sets food and gold to 100 to show that they do not count.
        scene.food = c.food;
        scene.wood = c.wood;
        scene.gold = c.gold;
        std::unique_ptr<ILevelObjective> collect = objective(c.attributes);
        EXPECT_EQ(collect->isComplete(scene), c.complete) << c.label;
        EXPECT_EQ(text(collect->getText(scene)), c.text) << c.label;
    }
}

TEST_F(LevelObjectivesTest, NegativeAmountsReadAsZeroWithAnInfLine) {
    struct Case {
        const char* attributes;
        const char* line;
    };
    // Which attribute holds the amount depends on the kind: gold, warriors and kills read Value,
    // while income, universal and weather read Count. The fraction is cut off before the line is
    // written, so -1.5 is reported as -1.
    const Case cases[] = {
        {"Type=\"Obj_collect_gold\" Value=\"-5\"",
         "INF: Objective Obj_collect_gold: negative Value -5 read as 0"},
        {"Type=\"Obj_add_some_warrior\" Value=\"-1.5\"",
         "INF: Objective Obj_add_some_warrior: negative Value -1 read as 0"},
        {"Type=\"Obj_kill_enemy\" Value=\"-2\"",
         "INF: Objective Obj_kill_enemy: negative Value -2 read as 0"},
        {"Type=\"Obj_income_str\" Count=\"-3\"",
         "INF: Objective Obj_income_str: negative Count -3 read as 0"},
        {"Type=\"Obj_universal\" Count=\"-4\"", "INF: Objective Obj_universal: negative Count -4 read as 0"},
        {"Type=\"Obj_weather_warrior\" Count=\"-6\"",
         "INF: Objective Obj_weather_warrior: negative Count -6 read as 0"},
    };
    scene.gold = 0;
    for (const Case& c : cases) {
        // A new capture for each row keeps the lines of the rows apart, and comparing the full
        // list means exactly one line per objective.
        tov::test::CLogCapture capture;
        std::unique_ptr<ILevelObjective> read = objective(c.attributes);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line}) << c.attributes;
    }
    // As 0, and not as a huge unsigned value, the amount is met at once.
    tov::test::CLogCapture capture;
    std::unique_ptr<ILevelObjective> gold = objective("Type=\"Obj_collect_gold\" Value=\"-5\"");
    EXPECT_TRUE(gold->isComplete(scene));
    // This test attaches no human controller, so the objective has no warriors to count and is met
    // by the amount of 0 alone.
    std::unique_ptr<ILevelObjective> warriors = objective("Type=\"Obj_add_some_warrior\" Value=\"-1\"");
    EXPECT_TRUE(warriors->isComplete(scene));
}

TEST_F(LevelObjectivesTest, WarriorAndEnemyObjectivesReadTheControllers) {
    struct Case {
        const char* label;
        const char* attributes;
        // When false, the scene gets null for both controllers, and the warriors and killed
        // columns have no effect.
        bool withControllers;
        uint32_t warriors;
        int32_t killed;
        bool complete;
        const char* text;
    };
    // A missing controller counts as 0, which is enough for a kill target of 0 but not for the
    // objectives that want a warrior: those stay open. A SolderType with no known kind, such as
    // fire, is met by any warrior, while rain is not met even by 4 warriors as long as its flag is
    // unset.
    const Case cases[] = {
        {"a warrior", "Type=\"Obj_add_warrior\" InfoStr=\"Warrior_Info\"", true, 1, 0, true, "Get a warrior"},
        {"no warrior yet", "Type=\"Obj_add_warrior\" InfoStr=\"Warrior_Info\"", true, 0, 0, false,
         "Get a warrior"},
        {"no human controller", "Type=\"Obj_add_warrior\"", false, 5, 0, false, "%%"},
        {"two of three warriors", "Type=\"Obj_add_some_warrior\" Value=\"3\"", true, 2, 0, false,
         "1 warriors to go"},
        {"three of three", "Type=\"Obj_add_some_warrior\" Value=\"3\"", true, 3, 0, true, "0 warriors to go"},
        {"no controller counts 0 warriors", "Type=\"Obj_add_some_warrior\" Value=\"3\"", false, 3, 0, false,
         "3 warriors to go"},
        {"kill 1 shows the info text", "Type=\"Obj_kill_enemy\" Value=\"1\" InfoStr=\"Kill_Info\"", true, 0,
         0, false, "Kill 1 enemies"},
        {"two of five killed", "Type=\"Obj_kill_enemy\" Value=\"5\" InfoStr=\"Kill_Info\"", true, 0, 2, false,
         "Kill 3 enemies"},
        {"five of five", "Type=\"Obj_kill_enemy\" Value=\"5\" InfoStr=\"Kill_Info\"", true, 0, 5, true,
         "Kill 0 enemies"},
        {"no enemy controller counts 0 killed", "Type=\"Obj_kill_enemy\" Value=\"5\" InfoStr=\"Kill_Info\"",
         false, 0, 9, false, "Kill 5 enemies"},
        {"kill 0 without a controller", "Type=\"Obj_kill_enemy\" Value=\"0\"", false, 0, 0, true, "%%"},
        {"weather kind of no name takes any warrior", "Type=\"Obj_weather_warrior\" SolderType=\"fire\"",
         true, 1, 0, true, "%%"},
        {"weather kind of no name, no controller", "Type=\"Obj_weather_warrior\" SolderType=\"fire\"", false,
         1, 0, false, "%%"},
        {"a rain warrior needs the rain flag",
         "Type=\"Obj_weather_warrior\" SolderType=\"rain\" InfoStr=\"Weather_Info\"", true, 4, 0, false,
         "Get a rain warrior"},
    };
    for (const Case& c : cases) {
        human.warriorCount = c.warriors;
        enemies.killedCount = c.killed;
        // Both pointers are set again in each round, because the row before may have left them
        // null or attached.
        scene.humanController = c.withControllers ? &human : nullptr;
        scene.enemyController = c.withControllers ? &enemies : nullptr;
        std::unique_ptr<ILevelObjective> read = objective(c.attributes);
        EXPECT_EQ(read->isComplete(scene), c.complete) << c.label;
        EXPECT_EQ(text(read->getText(scene)), c.text) << c.label;
    }
}

// Tests each kind against the flags of all the others, so an objective that looked at the wrong
// one would be caught.
TEST_F(LevelObjectivesTest, WeatherWarriorObjectivesReadTheirKindsFlag) {
    const std::pair<const char*, int32_t> kinds[] = {
        {"sun", game::WARRIOR_SUN},   {"rain", game::WARRIOR_RAIN},
        {"wind", game::WARRIOR_WIND}, {"lightning", game::WARRIOR_LIGHTNING},
        {"snow", game::WARRIOR_SNOW},
    };
    scene.humanController = &human;
    // Warriors are present throughout, so the flag alone decides and a false result cannot come
    // from an empty army.
    human.warriorCount = 3;
    for (const auto& [name, kind] : kinds) {
        std::unique_ptr<ILevelObjective> weather =
            objective(std::string("Type=\"Obj_weather_warrior\" SolderType=\"") + name + "\"");
        // Flags 1 to 5 are all on except the one for the kind under test. This works as long as
        // each kind's constant lies in that range; a kind outside it would need a longer loop.
        for (int32_t flag = 1; flag <= 5; ++flag) {
            scene.weatherWarriorUsed[flag] = flag != kind;
        }
        EXPECT_FALSE(weather->isComplete(scene)) << name;
        // Turning on the missing flag is the only change between the two checks.
        scene.weatherWarriorUsed[kind] = true;
        EXPECT_TRUE(weather->isComplete(scene)) << name;
    }
}

TEST_F(LevelObjectivesTest, IncomeObjectivesCountTheInventoryNotTheArtefacts) {
    std::unique_ptr<ILevelObjective> income =
        objective("Type=\"Obj_income_str\" Count=\"2\" Object=\"grow_success\" InfoStr=\"Income_Info\"");
    // Two artefacts of the right name would meet the Count of 2 if artefacts were counted, but the
    // objective is still open below.
    scene.addArtefact("grow_success");
    scene.addArtefact("grow_success");
    // Five items of another name must not count either.
    scene.addInventoryObject("factory_success", 5);
    scene.addInventoryObject("grow_success", 1);
    EXPECT_FALSE(income->isComplete(scene));
    // One of two is in the inventory, so 1 is left.
    EXPECT_EQ(text(income->getText(scene)), "Grow 1 fields");
    // The same objective is asked again after the inventory grew, so it must look at the scene on
    // each call and not keep its first answer.
    scene.addInventoryObject("grow_success", 1);
    EXPECT_TRUE(income->isComplete(scene));

    // None of this item is ever added, so the objective can be completed only through the
    // super-objective.
    std::unique_ptr<ILevelObjective> one =
        objective("Type=\"Obj_income_str\" Count=\"1\" Object=\"artef_full\" "
                  "InfoStr=\"Income_Info\" NeedSuperObj=\"1\"");
    EXPECT_FALSE(one->isComplete(scene));
    // With 0 of 1 held the text says 1, and a Count of 1 is formatted like any other.
    EXPECT_EQ(text(one->getText(scene)), "Grow 1 fields");
    // The flag completes the objective although the inventory still lacks the item.
    scene.superObjectiveComplete = true;
    EXPECT_TRUE(one->isComplete(scene));
}
