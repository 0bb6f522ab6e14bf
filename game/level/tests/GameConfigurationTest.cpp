/*
 * Checks how a configuration is filled from XML and what it holds when reading fails. XML strings
 * go through load by way of the loaded helper, one test goes through loadFile and an in-memory
 * file system, and expectDefaults holds the values a configuration has without any file. The tests
 * of cut-off and missing input also compare the captured log.
 */
#include "game/level/GameConfiguration.h"

#include "tests/support/ContentSupport.h"
#include "tests/support/LevelFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MathPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::GGameConfiguration;
using tov::core::CRefHolder;
using tov::core::CVector3d;

namespace {

// Returns the configuration whether or not the closing tag was reached, so what a cut-off file
// left in it can be checked; a test that cares passes complete.
CRefHolder<GGameConfiguration> loaded(const std::string& xml, bool* complete = nullptr) {
    return tov::test::loadedFromXml(xml, &GGameConfiguration::load, complete);
}

// Incomes and speeds do not default to zero, so a key that was not read can be told from one read
// as zero. lumbercamp2_income starts at 1, unlike the farm2, mill2 and mine2 incomes, which start
// at 2.
void expectDefaults(const GGameConfiguration& config) {
    EXPECT_EQ(config.farm1, CVector3d());
    EXPECT_EQ(config.snow_tower2, CVector3d());
    EXPECT_EQ(config.farm1_income, 1);
    EXPECT_EQ(config.farm2_income, 2);
    EXPECT_EQ(config.mill1_income, 1);
    EXPECT_EQ(config.mill2_income, 2);
    EXPECT_EQ(config.mine1_income, 1);
    EXPECT_EQ(config.mine2_income, 2);
    EXPECT_EQ(config.lumbercamp1_income, 1);
    EXPECT_EQ(config.lumbercamp2_income, 1);
    EXPECT_EQ(config.worker_speed_run, 1.5f);
    EXPECT_EQ(config.worker_speed_walk, 1.0f);
    EXPECT_EQ(config.worker_speed_panic, 2.0f);
}

} // namespace

TEST(GameConfigurationTest, DefaultsWithoutAFileOrAReader) {
    CRefHolder<GGameConfiguration> config(new GGameConfiguration());
    expectDefaults(*config.get());
    EXPECT_FALSE(config->load(nullptr));
    expectDefaults(*config.get());
}

TEST(GameConfigurationTest, LaterPropertySetsOverrideOnlyTheirKeys) {
    bool complete = false;
    CRefHolder<GGameConfiguration> config = loaded(tov::test::kTwoPropertySets, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(config->farm1, CVector3d(10, 20, 30));
    EXPECT_EQ(config->mill1, CVector3d(5, 6, 7));
    EXPECT_EQ(config->worker_speed_run, 2.5f);
    EXPECT_EQ(config->farm1_income, 4);
    EXPECT_EQ(config->lumbercamp2_income, 3);
    // Only "Properties" elements count: the vector under another element is passed over.
    EXPECT_EQ(config->mine1, CVector3d());
    EXPECT_EQ(config->worker_speed_walk, 1.0f);
    EXPECT_EQ(config->farm2_income, 2);
}

TEST(GameConfigurationTest, AValueOfAnotherKindGivesZero) {
    // A key given with the wrong kind of element overwrites the default instead of leaving it:
    // worker_speed_walk goes from 1 to 0 although the text 3 is a number. worker_speed_run is not
    // in the XML and keeps 1.5.
    CRefHolder<GGameConfiguration> config = loaded(R"(<Level><Properties>
        <string Name="farm1" Value="10;20;30"/>
        <int Name="worker_speed_walk" Value="3"/>
        <float Name="mine1_income" Value="7"/>
        <unknownKind Name="worker_speed_panic" Value="4"/>
        </Properties></Level>)");
    EXPECT_EQ(config->farm1, CVector3d());
    EXPECT_EQ(config->worker_speed_walk, 0.0f);
    EXPECT_EQ(config->mine1_income, 0);
    EXPECT_EQ(config->worker_speed_panic, 0.0f);
    EXPECT_EQ(config->worker_speed_run, 1.5f);
}

TEST(GameConfigurationTest, TruncatedFileKeepsWhatWasReadAndSaysSo) {
    tov::test::CLogCapture capture;
    // Starts as true so that the false checked below must come from the load.
    bool complete = true;
    CRefHolder<GGameConfiguration> config =
        loaded("<Level><Properties><int Name=\"farm1_income\" Value=\"5\"/></Properties>", &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(config->farm1_income, 5);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"ERR: Game configuration ends before its closing tag"}));
}

TEST(GameConfigurationTest, LoadFileReadsThroughTheFileSystemAndNamesAMissingFile) {
    CRefHolder<tov::test::CMemoryFileSystem> files(new tov::test::CMemoryFileSystem());
    files->files[u"scenes/GameConfiguration.xml"] = tov::test::kTwoPropertySets;
    CRefHolder<GGameConfiguration> config(new GGameConfiguration());
    EXPECT_TRUE(config->loadFile(files.get(), u"scenes/GameConfiguration.xml"));
    EXPECT_EQ(config->mill1, CVector3d(5, 6, 7));

    tov::test::CLogCapture capture;
    CRefHolder<GGameConfiguration> missing(new GGameConfiguration());
    EXPECT_FALSE(missing->loadFile(files.get(), u"scenes/Missing.xml"));
    // The path exists in files, but a null file system gives the same message as a missing file,
    // naming the path asked for.
    EXPECT_FALSE(missing->loadFile(nullptr, u"scenes/GameConfiguration.xml"));
    expectDefaults(*missing.get());
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"ERR: Could not open data file: scenes/Missing.xml",
                                        "ERR: Could not open data file: scenes/GameConfiguration.xml"}));
}
