/*
 * Feeds short XML texts to CObjectConfig and checks the objects and stages that come out. The
 * small helpers flatten fields, lists and pairs into one string, so that a whole group of values
 * is compared in a single line and a mismatch prints both sides in full. Most tests walk a table
 * of cases, each loaded into a fresh configuration. Where input is broken or out of range, the
 * captured log is compared as a whole, so an extra line fails the test just as a missing one does.
 */
#include "game/level/ObjectConfig.h"

#include "tests/support/ContentSupport.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using game::CObjectConfig;
using game::ObjectDesc;
using game::StageDesc;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CVector3d;

namespace {

// Hands the load method to the shared helper, which runs it on the XML text. The configuration is
// returned even when load fails, with complete telling the outcome, because the broken input test
// looks at what was kept.
CRefHolder<CObjectConfig> loaded(const std::string& xml, bool* complete = nullptr) {
    return tov::test::loadedFromXml(xml, &CObjectConfig::load, complete);
}

// The values separated by blanks; booleans as 0 and 1.
template <class... T> std::string fields(const T&... values) {
    // Each value is written with a blank behind it and the last blank is cut off, so 2, 1 and true
    // become "2 1 1". Without values the text is empty and is returned as it is, since size() - 1
    // would wrap around.
    std::ostringstream out;
    ((out << values << ' '), ...);
    std::string text = out.str();
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

std::string text(const CString& value) {
    // The quotes make an empty string visible as "" among other fields, where it would otherwise
    // vanish between two blanks.
    return std::string("\"") + value.c_str() + "\"";
}

std::string pairs(const tov::core::CArray<game::StageAnimPair>& list) {
    std::string joined;
    for (const game::StageAnimPair& pair : list) {
        // A comma goes before every pair but the first, which gives the form "1/2,3/4". An empty
        // list gives an empty string.
        joined += std::string(joined.empty() ? "" : ",") + pair.first.c_str() + "/" + pair.second.c_str();
    }
    return joined;
}

std::string texts(const tov::core::CArray<CString>& list) {
    std::string joined;
    for (const CString& item : list) {
        joined += std::string(joined.empty() ? "" : ",") + item.c_str();
    }
    return joined;
}

std::string wide(const tov::core::CStringW& value) {
    return tov::test::utf8(tov::test::units(value));
}

} // namespace

// Each row isolates one reading rule, so a failure names the rule by its label. The rows are
// wrapped in the root element by the loop and must read completely, even those with unknown
// attributes, types or misplaced elements.
TEST(ObjectConfigTest, ElementsLandInTheirFields) {
    struct Case {
        const char* label;
        const char* xml;
        // A plain function pointer, so the lambdas in the table cannot capture anything. They can
        // still call stage below because it is static.
        std::string (*describe)(const CObjectConfig&);
        std::string expected;
    };
    // The first object's first stage, or a marker that there is none.
    static const auto stage = [](const CObjectConfig& config, uint32_t index = 0) -> const StageDesc* {
        // Looks only at the first object and gives null when the index is past its stages. The
        // rows turn that null into "none", a readable mismatch instead of an access out of range.
        const auto& objects = config.getObjects();
        return !objects.empty() && index < objects[0].stages.size() ? &objects[0].stages[index] : nullptr;
    };
    // The start_anim row shows that pairs are formed from attribute values in their order,
    // whatever the names, and that a fifth value without a partner is dropped. The income row is
    // the opposite: amounts go by name, so their order is free and Stone is ignored.
    const Case cases[] = {
        {"SpeedUp of worker_count survives a warrior_count without it",
         "<Object><Stage><worker_count Value='2' SpeedUp='true'/><warrior_count Value='1'/></Stage></Object>",
         [](const CObjectConfig& c) {
             // The second count element has no SpeedUp and must leave the flag alone. Resetting it
             // there would make the result depend on the order of the two elements.
             const StageDesc* s = stage(c);
             return s ? fields(s->workerCount, s->warriorCount, s->speedUp) : "none";
         },
         "2 1 1"},
        {"SpeedUp other than true",
         "<Object><Stage><warrior_count Value='1' SpeedUp='True'/></Stage></Object>",
         [](const CObjectConfig& c) { return stage(c) ? fields(stage(c)->speedUp) : "none"; }, "0"},
        {"start_anim with five attributes gives two pairs",
         "<Object><Stage><start_anim a='1' b='2' c='3' d='4' e='5'/></Stage></Object>",
         [](const CObjectConfig& c) { return stage(c) ? pairs(stage(c)->startAnims) : "none"; }, "1/2,3/4"},
        {"income names its amounts", "<Object><Stage><income Gold='5' Stone='9' Food='2'/></Stage></Object>",
         [](const CObjectConfig& c) {
             const StageDesc* s = stage(c);
             return s ? fields(s->income.food, s->income.wood, s->income.gold) : "none";
         },
         "2 0 5"},
        {"weather names",
         "<Object><Stage><weather Value='snow'/></Stage><Stage><weather Value='fog'/></Stage></Object>",
         [](const CObjectConfig& c) {
             // Asking for the second stage first makes sure that both exist. An unknown name such
             // as "fog" gives 6, the same value as a stage without any weather.
             return stage(c, 1) ? fields(stage(c)->weather, stage(c, 1)->weather) : "none";
         },
         "5 6"},
        {"warrior_type snow leaves none", "<Object><warrior_type Value='snow'/></Object>",
         [](const CObjectConfig& c) { return fields(c.getObjects()[0].warriorType); }, "0"},
        {"warrior_type names",
         "<Object><warrior_type Value='sun'/></Object><Object><warrior_type Value='rain'/></Object>"
         "<Object><warrior_type Value='wind'/></Object><Object><warrior_type Value='lightning'/></Object>",
         [](const CObjectConfig& c) {
             const auto& o = c.getObjects();
             // The four names give 1 to 4 in this order. "snow", a valid weather, is no warrior
             // type and leaves the 0 of an object that names none.
             return fields(o[0].warriorType, o[1].warriorType, o[2].warriorType, o[3].warriorType);
         },
         "1 2 3 4"},
        {"danger True is false", "<Object><danger Value='True'/><hit_ready Value='true'/></Object>",
         [](const CObjectConfig& c) { return fields(c.getObjects()[0].danger, c.getObjects()[0].hitReady); },
         "0 1"},
        {"next_stage without Value is 0", "<Object><Stage><next_stage Name='built'/></Stage></Object>",
         [](const CObjectConfig& c) {
             // A next_stage without Value gives 0, while a stage with no next_stage at all keeps
             // -1. The two cases can be told apart afterwards.
             return stage(c) ? fields(stage(c)->nextStage, text(stage(c)->nextStageName)) : "none";
         },
         "0 \"built\""},
        {"common_resource_counter of an unknown type",
         "<Object><Stage><common_resource_counter Type='stone' StepTimer='20'/></Stage></Object>",
         [](const CObjectConfig& c) {
             // The unknown type leaves the default 3, but the element's presence alone sets
             // hasResourceCounter and its step of 20 is still read. The type by itself does not
             // tell whether there is a counter.
             const StageDesc* s = stage(c);
             return s ? fields(s->resourceCounterType, s->hasResourceCounter, s->resourceCounterStep)
                      : "none";
         },
         "3 1 20"},
        {"sound inside and outside a Stage",
         "<Object><sound Value='object'/><Stage><sound Value='stage'/></Stage></Object>",
         [](const CObjectConfig& c) {
             // The same element name fills two different fields depending on where it stands, and
             // neither value may overwrite the other.
             return stage(c) ? fields(text(c.getObjects()[0].sound), text(stage(c)->sound)) : "none";
         },
         "\"object\" \"stage\""},
        {"defaults of an object and a stage", "<Object><Stage></Stage></Object>",
         [](const CObjectConfig& c) {
             const ObjectDesc& o = c.getObjects()[0];
             const StageDesc* s = stage(c);
             return s ? fields(o.startStage, o.elapsedWorkTime, o.warriorType, text(s->workerAnimation),
                               text(s->workerWaitAnimation), text(s->stageTitle), s->stageTime, s->nextStage,
                               s->weather, s->resourceCounterType, s->hasResourceCounter)
                      : "none";
         },
         "1 1000 0 \"_work\" \"static\" \"-\" -1 -1 6 3 0"},
        {"an empty Stage does not swallow the next",
         "<Object><Stage/><Stage><stage_name Value='second'/><wood Value='4'/></Stage></Object>",
         [](const CObjectConfig& c) {
             const auto& stages = c.getObjects()[0].stages;
             // The self-closed Stage counts as a stage of its own, with an empty name. If the
             // number is wrong, the result becomes the count found, which tells more than a failed
             // access would.
             return stages.size() == 2
                        ? fields(text(stages[0].name), text(stages[1].name), stages[1].cost.wood)
                        : fields(stages.size(), "stages");
         },
         "\"\" \"second\" 4"},
        {"keys and stages before the first Object are skipped",
         "<name Value='early'/><Stage><sound Value='early'/></Stage><Object><nameTitle Value='t'/></Object>",
         [](const CObjectConfig& c) {
             const ObjectDesc& o = c.getObjects()[0];
             // Elements ahead of the first Object neither create an object nor leak into the next
             // one: its name and sound stay empty and it has no stages.
             return fields(c.getObjects().size(), text(o.name), text(o.sound), o.stages.size());
         },
         "1 \"\" \"\" 0"},
    };
    for (const Case& c : cases) {
        bool complete = false;
        CRefHolder<CObjectConfig> config =
            loaded(std::string("<GameConfiguration>") + c.xml + "</GameConfiguration>", &complete);
        EXPECT_TRUE(complete) << c.label;
        // The describe functions index the first object without a check, so an empty configuration
        // has to be caught here. ADD_FAILURE with continue reports it and lets the remaining rows
        // run, where an ASSERT would end the test.
        if (config->getObjects().empty()) {
            ADD_FAILURE() << c.label << ": no object read";
            continue;
        }
        EXPECT_EQ(c.describe(*config.get()), c.expected) << c.label;
    }
}

// Goes through the fields of one fully written object. Neighbouring groups carry different
// numbers, such as cost 1 2 3, upgradeCost 4 5 6 and income 7 8 9, so a value stored in the wrong
// group shows up.
TEST(ObjectConfigTest, ReadsEveryKeyOfAFullFile) {
    bool complete = false;
    CRefHolder<CObjectConfig> config = loaded(tov::test::kFullObjectConfig, &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(config->getObjects().size(), 2u);

    const ObjectDesc o = config->findObject("farm");
    EXPECT_EQ(fields(text(o.name), text(o.nameTitle), text(o.sound), o.startStage, o.danger, o.hitReady,
                     o.hpTimer, o.hasHpTimer, o.warriorType),
              "\"farm\" \"Farm_Title\" \"Farm_Sound\" 2 1 1 3000 1 4");
    // Stages are indexed below without further checks, so the test must stop here if one is
    // missing.
    ASSERT_EQ(o.stages.size(), 2u);
    EXPECT_EQ(text(o.stages[1].name), "\"built\"");

    // The reference points into o, the local copy that findObject returned, so it stays valid for
    // the rest of the test.
    const StageDesc& s = o.stages[0];
    EXPECT_EQ(text(s.name), "\"build\"");
    EXPECT_EQ(fields(s.cost.food, s.cost.wood, s.cost.gold), "1 2 3");
    EXPECT_EQ(fields(s.upgradeCost.food, s.upgradeCost.wood, s.upgradeCost.gold), "4 5 6");
    EXPECT_EQ(fields(text(s.needObject), s.needObjectCount, text(s.needObject2)), "\"key\" 2 \"map\"");
    EXPECT_EQ(fields(text(s.incomeObject), s.incomeObjectCount), "\"grow_success\" 3");
    EXPECT_EQ(fields(text(s.incomeObjectHide), s.incomeObjectHideCount), "\"artef_full\" 4");
    EXPECT_EQ(s.weather, game::WEATHER_SUN);
    EXPECT_EQ(s.weatherOffset, CVector3d(1, 2, 3));
    EXPECT_EQ(s.bubbleOffset, CVector3d(-4, 5.5f, 0));
    EXPECT_EQ(fields(text(s.sound), text(s.endStageSound)), "\"Stage_Sound\" \"End_Sound\"");
    EXPECT_EQ(fields(s.workTime, s.microWorkTime, s.stageTime), "1500 250 9000");
    EXPECT_EQ(fields(s.workerCount, s.warriorCount, s.speedUp), "2 1 1");
    EXPECT_EQ(fields(s.income.food, s.income.wood, s.income.gold), "7 8 9");
    EXPECT_EQ(fields(wide(s.startDialog.Left), wide(s.startDialog.Right), text(s.startDialog.String)),
              "Anna Bob \"Dialog_Start\"");
    EXPECT_EQ(fields(wide(s.finishDialog.Left), wide(s.finishDialog.Right), text(s.finishDialog.String)),
              "Carl Dora \"Dialog_End\"");
    EXPECT_EQ(fields(s.startDanger, s.endDanger), "1 1");
    EXPECT_EQ(fields(text(s.workerAnimation), text(s.workerWaitAnimation)), "\"_dig\" \"wait\"");
    EXPECT_EQ(fields(texts(s.commonAnims), s.commonAnimReverse), "smoke,fire 1");
    EXPECT_EQ(fields(s.resourceCounterType, s.hasResourceCounter, s.resourceCounterStep), "1 1 500");
    EXPECT_EQ(fields(pairs(s.startAnims), pairs(s.finishAnims), pairs(s.microFinishAnims),
                     pairs(s.microStartAnims)),
              "door/open,roof/up door/close x/y u/v");
    EXPECT_EQ(fields(text(s.linkedObject), s.linkedObjectCount, s.linkedStage, text(s.linkedStageName),
                     s.linkedPlacePos),
              "\"bridge\" 2 3 \"open\" 1");
    EXPECT_EQ(fields(text(s.specificFunction), text(s.startSpecificFunction), text(s.specificMidFunction)),
              "\"open_road\" \"start_fn\" \"mid_fn\"");
    EXPECT_EQ(fields(s.nextStage, text(s.nextStageName), s.lastStageVisible), "2 \"built\" 1");
    EXPECT_EQ(fields(s.clearRoad, s.notPress, s.clearWorkersPosition), "1 1 1");
    EXPECT_EQ(texts(s.addObjectives), "obj1,obj2");
    EXPECT_EQ(fields(text(s.stageTitle), text(s.hitNode)), "\"Stage_Title\" \"ruins\"");
}

// A failed search gives a default record rather than a null or an error: empty name, no stages,
// startStage 1. Callers can recognise it by the empty name. "Farm" fails where "farm" succeeds, so
// case counts.
TEST(ObjectConfigTest, FindObjectGivesTheFirstOfANameOrAnEmptyRecord) {
    CRefHolder<CObjectConfig> config = loaded(tov::test::kFullObjectConfig);
    EXPECT_EQ(text(config->findObject("farm").nameTitle), "\"Farm_Title\"");

    for (const char* name : {"stray", "Farm", ""}) {
        const ObjectDesc missing = config->findObject(name);
        EXPECT_EQ(fields(text(missing.name), missing.stages.size(), missing.startStage), "\"\" 0 1") << name;
    }
}

// Changes an element inside one nested list and lengthens another, then asks the configuration
// again. Both lists must be as before, which a copy sharing its arrays with the original would not
// achieve.
TEST(ObjectConfigTest, CopiesAreDeep) {
    CRefHolder<CObjectConfig> config = loaded(tov::test::kFullObjectConfig);
    ObjectDesc copy = config->findObject("farm");
    copy.stages[0].commonAnims[0] = "changed";
    copy.stages[0].startAnims.push_back(game::StageAnimPair{"a", "b"});
    EXPECT_EQ(texts(config->findObject("farm").stages[0].commonAnims), "smoke,fire");
    EXPECT_EQ(pairs(config->findObject("farm").stages[0].startAnims), "door/open,roof/up");
}

TEST(ObjectConfigTest, BrokenInputKeepsWhatWasReadWithOneErrorLine) {
    struct Case {
        const char* label;
        const char* xml;
        uint32_t stages;
        const char* line;
    };
    // In the first and third cases the cut leaves both the stage and the configuration open, yet
    // only the stage reports it: one break, one line. The stage being read at that moment is kept,
    // which is why the third case, cut inside an attribute, counts 2.
    const Case cases[] = {
        {"the file ends inside a stage", "<GameConfiguration><Object><Stage><food Value='3'/>", 1,
         "ERR: Object stage ends before its closing tag"},
        {"the file ends after a stage", "<GameConfiguration><Object><Stage/>", 1,
         "ERR: Object configuration ends before its closing tag"},
        {"an element breaks off", "<GameConfiguration><Object><Stage/><Stage><food Value='3", 2,
         "ERR: Object stage ends before its closing tag"},
    };
    for (const Case& c : cases) {
        tov::test::CLogCapture capture;
        // Starts as true so that the false expected below must come from load itself.
        bool complete = true;
        CRefHolder<CObjectConfig> config = loaded(c.xml, &complete);
        EXPECT_FALSE(complete) << c.label;
        ASSERT_EQ(config->getObjects().size(), 1u) << c.label;
        EXPECT_EQ(config->getObjects()[0].stages.size(), c.stages) << c.label;
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line}) << c.label;
    }
}

TEST(ObjectConfigTest, MissingFileOrReaderLeavesTheConfigurationEmpty) {
    CRefHolder<tov::test::CMemoryFileSystem> files(new tov::test::CMemoryFileSystem());
    files->files[u"scenes/ObjectsConfig.xml"] = tov::test::kFullObjectConfig;
    CRefHolder<CObjectConfig> config(new CObjectConfig());
    EXPECT_TRUE(config->loadFile(files.get(), u"scenes/ObjectsConfig.xml"));
    EXPECT_EQ(config->getObjects().size(), 2u);

    // The capture starts after the successful load. The one expected line belongs to the missing
    // file, so a null reader makes load return false without logging anything.
    tov::test::CLogCapture capture;
    CRefHolder<CObjectConfig> empty(new CObjectConfig());
    EXPECT_FALSE(empty->load(nullptr));
    EXPECT_FALSE(empty->loadFile(files.get(), u"scenes/Missing.xml"));
    EXPECT_TRUE(empty->getObjects().empty());
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"ERR: Could not open data file: scenes/Missing.xml"});
    // Without a reader loadStage still returns a usable stage holding the defaults, here
    // recognised by its title "-".
    EXPECT_EQ(CObjectConfig::loadStage(nullptr).stageTitle, CString("-"));
}

// Each count is limited to -100 to 100 on its own, so adding the two stays far from overflow:
// 2147483647 and 1 become 100 and 1. A value inside the range, the bounds included, passes
// unchanged and without a warning.
TEST(ObjectConfigTest, UnitCountsBeyondAnyLevelAreClampedWithOneWarningEach) {
    struct Case {
        const char* label;
        const char* counts;
        int32_t workers;
        int32_t warriors;
        std::vector<std::string> lines;
    };
    // In the last case warrior_count stands first in the XML, but the worker_count warning is
    // expected first. The order of the lines is therefore fixed and does not follow the file.
    const Case cases[] = {
        {"counts a level can have", "<worker_count Value='3'/><warrior_count Value='-1'/>", 3, -1, {}},
        {"the bound itself", "<worker_count Value='100'/><warrior_count Value='-100'/>", 100, -100, {}},
        {"a sum that overflows",
         "<worker_count Value='2147483647'/><warrior_count Value='1'/>",
         100,
         1,
         {"WRN: Object configuration: worker_count 2147483647 of object \"dam\" stage \"build\" is clamped "
          "to 100"}},
        {"huge and negative",
         "<warrior_count Value='-2000000000'/><worker_count Value='200000000'/>",
         100,
         -100,
         {"WRN: Object configuration: worker_count 200000000 of object \"dam\" stage \"build\" is clamped "
          "to 100",
          "WRN: Object configuration: warrior_count -2000000000 of object \"dam\" stage \"build\" is "
          "clamped to -100"}},
    };
    for (const Case& c : cases) {
        tov::test::CLogCapture capture;
        CRefHolder<CObjectConfig> config =
            loaded(std::string("<GameConfiguration><Object><name Value='dam'/><Stage><stage_name "
                               "Value='build'/>") +
                   c.counts + "</Stage></Object></GameConfiguration>");
        ASSERT_EQ(config->getObjects().size(), 1u) << c.label;
        ASSERT_EQ(config->getObjects()[0].stages.size(), 1u) << c.label;
        const StageDesc& stage = config->getObjects()[0].stages[0];
        EXPECT_EQ(stage.workerCount, c.workers) << c.label;
        EXPECT_EQ(stage.warriorCount, c.warriors) << c.label;
        // Compares the whole log, so a case within the range also proves that nothing was logged.
        EXPECT_EQ(capture.lines(), c.lines) << c.label;
    }
}
