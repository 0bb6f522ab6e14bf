// Every fuzz target's seeds and saved inputs (fuzz/regressions/<target>/) fed to its entry
// function: each input that once crashed, hung, leaked or tripped a sanitizer must now read
// through cleanly. Run under the sanitizers of the normal test build.

#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzTargets.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tov::fuzz::SFuzzTarget;

const std::filesystem::path kRegressions = TOV_FUZZ_REGRESSIONS_DIR;

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The saved inputs of a target, in name order; none when it has no folder.
std::vector<std::filesystem::path> regressionsOf(const std::string& target) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kRegressions / target, error)) {
        if (entry.is_regular_file()) {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class RegressionReplayTest : public testing::TestWithParam<SFuzzTarget> {};

TEST_P(RegressionReplayTest, SeedsAndSavedInputsReadThrough) {
    const SFuzzTarget& target = GetParam();
    const auto seeds = tov::fuzz::makeFuzzSeeds(target.name);
    EXPECT_FALSE(seeds.empty()) << target.name << " has no seeds";
    // The readers' ERR lines about the broken inputs are expected; kept out of the test's output.
    tov::test::CLogCapture capture;
    for (const tov::fuzz::SFuzzSeed& seed : seeds) {
        SCOPED_TRACE(std::string(target.name) + " seed " + seed.name);
        EXPECT_EQ(target.run(seed.bytes.data(), seed.bytes.size()), 0);
    }
    for (const std::filesystem::path& path : regressionsOf(target.name)) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = readFile(path);
        EXPECT_EQ(target.run(bytes.data(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, RegressionReplayTest, testing::ValuesIn(tov::fuzz::getFuzzTargets()),
                         [](const testing::TestParamInfo<SFuzzTarget>& info) {
                             return std::string(info.param.name);
                         });

// The property-set readers' targets start from a seed nested past the readers' limit, so that
// the fuzzers explore around it; each such seed meets the limit once.
TEST(FuzzSeedTest, ThePropertySetTargetsHaveASeedPastTheNestingLimit) {
    const struct {
        const char* target;
        const char* seed;
    } cases[] = {{"profile", "user-deep.dat"}, {"font", "deep.tfnt"}};
    for (const auto& c : cases) {
        const auto seeds = tov::fuzz::makeFuzzSeeds(c.target);
        const auto seed = std::find_if(seeds.begin(), seeds.end(),
                                       [&](const tov::fuzz::SFuzzSeed& s) { return s.name == c.seed; });
        ASSERT_NE(seed, seeds.end()) << c.target;
        tov::test::CLogCapture capture;
        EXPECT_EQ(tov::fuzz::findFuzzTarget(c.target)->run(seed->bytes.data(), seed->bytes.size()), 0);
        const std::vector<std::string> lines = capture.lines();
        // The line names the file the set came from.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.rfind("ERR: Property sets are nested too deeply: properties",
                                                      0) == 0;
                                }),
                  1)
            << c.target << ": " << capture.take();
    }
}

// A folder of saved inputs whose name no target has would never be replayed.
TEST(RegressionCorpusTest, EveryFolderBelongsToATarget) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kRegressions, error)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(!entry.is_directory() || tov::fuzz::findFuzzTarget(name) != nullptr)
            << "fuzz/regressions/" << name << " belongs to no target";
    }
}

} // namespace
