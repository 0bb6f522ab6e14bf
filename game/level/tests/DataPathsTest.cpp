#include "game/level/DataPaths.h"

#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using tov::test::CLogCapture;

namespace {

tov::core::CStringW wideOf(const std::u16string& text) {
    tov::core::CStringW wide;
    wide.assign(text.data(), static_cast<int32_t>(text.size()));
    return wide;
}

} // namespace

TEST(DataPathsTest, NamesMayNotClimbOutOfTheirFolder) {
    struct Case {
        std::u16string name;
        bool safe;
    };
    const Case cases[] = {
        {u"worm", true},  {u"23_boy ghost", true}, {u"", true},      {u"a.b", true},
        {u"..", false},   {u"../x", false},        {u"x..y", false}, {u"a/b", false},
        {u"a\\b", false}, {u"c:x", false},         {u"/etc", false}, {std::u16string(u"a\0b", 3), false},
    };
    for (const Case& c : cases) {
        CLogCapture capture;
        const tov::core::CStringW name = wideOf(c.name);
        EXPECT_EQ(game::isSafeDataName(name), c.safe) << tov::test::utf8(name);
        EXPECT_EQ(capture.lines().size(), c.safe ? 0u : 1u) << tov::test::utf8(name);
    }
    CLogCapture capture;
    game::isSafeDataName(wideOf(u"../x"));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"ERR: Refused a name from data: ../x"});
}

TEST(DataPathsTest, PathsStayUnderTheMountedData) {
    struct Case {
        std::u16string path;
        bool safe;
    };
    const Case cases[] = {
        {u"levels/common/achivments/medal17.png", true},
        {u"a..b/c.png", true},
        {u"./a.png", true},
        {u"..a/b", true},
        {u"../a.png", false},
        {u"a/../../b.png", false},
        {u"a/..", false},
        {u"..", false},
        {u"/etc/passwd", false},
        {u"a\\b.png", false},
        {u"c:/a.png", false},
        {std::u16string(u"a\0.png", 6), false},
    };
    for (const Case& c : cases) {
        CLogCapture capture;
        const tov::core::CStringW path = wideOf(c.path);
        EXPECT_EQ(game::isSafeDataPath(path), c.safe) << tov::test::utf8(path);
        EXPECT_EQ(capture.lines().size(), c.safe ? 0u : 1u) << tov::test::utf8(path);
    }
    CLogCapture capture;
    game::isSafeDataPath(wideOf(u"/etc/passwd"));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"ERR: Refused a path from data: /etc/passwd"});
}
