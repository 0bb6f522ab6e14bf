/*
 * Checks which names and paths from data are accepted and what is logged when one is refused. The
 * cases go through isSafeDataName or isSafeDataPath, as their flag says, and the last part pins
 * the wording of both messages.
 */
#include "game/level/DataPaths.h"

#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using tov::test::CLogCapture;

namespace {

// Passes the length along with the pointer, so a zero character inside the text survives; the
// cases with an embedded zero need this.
tov::core::CStringW wideOf(const std::u16string& text) {
    tov::core::CStringW wide;
    wide.assign(text.data(), static_cast<int32_t>(text.size()));
    return wide;
}

} // namespace

TEST(DataPathsTest, NamesAndPathsStayInsideTheData) {
    struct Case {
        // A name joined into a path, or a whole path.
        bool path;
        std::u16string text;
        bool safe;
    };
    // Dots are judged differently: a name with two in a row is refused, as x..y is, while a path
    // is refused only for a whole ".." segment, so a..b/c.png passes.
    const Case cases[] = {
        {false, u"worm", true},
        {false, u"23_boy ghost", true},
        {false, u"", true},
        {false, u"a.b", true},
        {false, u"..", false},
        {false, u"../x", false},
        {false, u"x..y", false},
        {false, u"a/b", false},
        {false, u"a\\b", false},
        {false, u"c:x", false},
        {false, u"/etc", false},
        {false, std::u16string(u"a\0b", 3), false},
        {true, u"levels/common/achivments/medal17.png", true},
        {true, u"a..b/c.png", true},
        {true, u"./a.png", true},
        {true, u"..a/b", true},
        {true, u"../a.png", false},
        {true, u"a/../../b.png", false},
        {true, u"a/..", false},
        {true, u"..", false},
        {true, u"/etc/passwd", false},
        {true, u"a\\b.png", false},
        {true, u"c:/a.png", false},
        {true, std::u16string(u"a\0.png", 6), false},
    };
    for (const Case& c : cases) {
        const tov::core::CStringW text = wideOf(c.text);
        const std::string what = std::string(c.path ? "path " : "name ") + tov::test::utf8(text);
        std::vector<std::string> lines;
        bool safe = false;
        {
            // Lives for one call, so the count checked below belongs to this case alone: no line
            // when accepted, one when refused.
            CLogCapture capture;
            safe = c.path ? game::isSafeDataPath(text) : game::isSafeDataName(text);
            lines = capture.lines();
        }
        EXPECT_EQ(safe, c.safe) << what;
        EXPECT_EQ(lines.size(), c.safe ? 0u : 1u) << what;
    }
    CLogCapture capture;
    game::isSafeDataName(wideOf(u"../x"));
    game::isSafeDataPath(wideOf(u"/etc/passwd"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"ERR: Refused a name from data: ../x",
                                                         "ERR: Refused a path from data: /etc/passwd"}));
}
