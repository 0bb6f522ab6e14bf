// Display modes, their switch results and the gamma ramp of the window system, on the fake.
#include "engine/platform/host/HostFakeWindowSystem.h"

#include "tests/support/FakeWindows.h"

#include <gtest/gtest.h>

using namespace tov::host;

namespace {

const SDisplayMode kDesktop{1920, 1080, 32, 60};
const SDisplayMode k1024{1024, 768, 32, 75};

// Width, height and bit depth must always match a listed mode, while the refresh rate counts only
// when asked for. With 1024 by 768 at 32 bits listed at 75, a request for 60 is refused with the
// rate and accepted without it.
TEST(HostDisplay, AModeIsAcceptedOnlyWhenTheDisplayListsIt) {
    const std::vector<SDisplayMode> modes = {kDesktop, k1024, SDisplayMode{1024, 768, 16, 60}};
    struct Case {
        const char* name;
        SDisplayMode mode;
        bool withRefreshRate;
        EDisplayChangeResult result;
    };
    const Case cases[] = {
        {"desktop", kDesktop, true, DISPLAY_CHANGE_SUCCESSFUL},
        {"listed, rate matches", SDisplayMode{1024, 768, 32, 75}, true, DISPLAY_CHANGE_SUCCESSFUL},
        {"listed, other rate", SDisplayMode{1024, 768, 32, 60}, true, DISPLAY_CHANGE_BAD_MODE},
        {"listed, rate not asked", SDisplayMode{1024, 768, 32, 60}, false, DISPLAY_CHANGE_SUCCESSFUL},
        {"16 bits listed", SDisplayMode{1024, 768, 16, 0}, false, DISPLAY_CHANGE_SUCCESSFUL},
        {"24 bits not listed", SDisplayMode{1024, 768, 24, 0}, false, DISPLAY_CHANGE_BAD_MODE},
        {"size not listed", SDisplayMode{1366, 768, 32, 60}, false, DISPLAY_CHANGE_BAD_MODE},
        {"empty", SDisplayMode{}, false, DISPLAY_CHANGE_BAD_MODE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkDisplayMode(c.mode, c.withRefreshRate, modes), c.result) << c.name;
    }
    // With an empty list even the desktop mode is refused.
    EXPECT_EQ(checkDisplayMode(kDesktop, false, {}), DISPLAY_CHANGE_BAD_MODE);
}

// Queued results take precedence over the mode list: k1024 is listed and would succeed, yet each
// call returns the next scripted failure. Once the seven are used up, the list decides again.
TEST(HostDisplay, ScriptedResultsComeInOrderAndThenTheListDecides) {
    CFakeWindowSystem system;
    system.setDisplayModes({kDesktop, k1024});
    const EDisplayChangeResult scripted[] = {DISPLAY_CHANGE_RESTART,      DISPLAY_CHANGE_BAD_PARAM,
                                             DISPLAY_CHANGE_BAD_FLAGS,    DISPLAY_CHANGE_BAD_MODE,
                                             DISPLAY_CHANGE_FAILED,       DISPLAY_CHANGE_NOT_UPDATED,
                                             DISPLAY_CHANGE_BAD_DUAL_VIEW};
    for (EDisplayChangeResult result : scripted) {
        system.queueDisplayChangeResult(result);
    }
    for (EDisplayChangeResult result : scripted) {
        EXPECT_EQ(system.changeDisplayMode(k1024, true), result) << result;
        SDisplayMode current;
        ASSERT_TRUE(system.getCurrentDisplayMode(current));
        EXPECT_EQ(current, kDesktop) << "a failed change leaves the mode, result " << result;
    }
    // This size is not listed, so the refusal now comes from the list; the next call succeeds
    // because its differing rate is ignored.
    EXPECT_EQ(system.changeDisplayMode(SDisplayMode{800, 600, 32, 60}, true), DISPLAY_CHANGE_BAD_MODE);
    EXPECT_EQ(system.changeDisplayMode(SDisplayMode{1024, 768, 32, 60}, false), DISPLAY_CHANGE_SUCCESSFUL);

    const auto& requests = system.getDisplayChangeRequests();
    // Refused requests are recorded too: seven scripted plus the two after them. Index 8 is
    // therefore the last call, the one made without a refresh rate.
    ASSERT_EQ(requests.size(), 9u);
    EXPECT_TRUE(requests[0].withRefreshRate);
    EXPECT_FALSE(requests[8].withRefreshRate);
    EXPECT_EQ(requests[8].mode.width, 1024);
}

TEST(HostDisplay, EveryWindowHearsOfARealChangeAndOfTheRestore) {
    CFakeWindowSystem system;
    system.setDisplayModes({kDesktop, k1024});
    const HostWindow first = tov::test::makeFakeWindow(system, SRect(), 0);
    const HostWindow second = tov::test::makeFakeWindow(system, SRect(), 0);

    // The desktop is already in use, so the call succeeds but queues no message. This also shows
    // that creating the windows left nothing in the queue that could upset the reads below.
    EXPECT_EQ(system.changeDisplayMode(kDesktop, true), DISPLAY_CHANGE_SUCCESSFUL);
    SMessage message;
    EXPECT_FALSE(system.peekMessage(message, true)) << "the mode in use: nothing changed";

    EXPECT_EQ(system.changeDisplayMode(k1024, true), DISPLAY_CHANGE_SUCCESSFUL);
    SDisplayMode current;
    system.getCurrentDisplayMode(current);
    EXPECT_EQ(current, k1024);
    // One change queues one message per window, in the order the windows were created. The first
    // value holds the bit depth and the second the packed width and height.
    for (HostWindow window : {first, second}) {
        ASSERT_TRUE(system.peekMessage(message, true));
        EXPECT_EQ(message.window, window);
        EXPECT_EQ(message.id, MESSAGE_DISPLAY_CHANGE);
        EXPECT_EQ(message.first, 32u);
        EXPECT_EQ(message.second, packWords(1024, 768));
    }

    EXPECT_EQ(system.restoreDisplayMode(), DISPLAY_CHANGE_SUCCESSFUL);
    system.getCurrentDisplayMode(current);
    EXPECT_EQ(current, kDesktop);
    // Only the first window's message is read here; its size is that of the desktop again. The
    // restore is also recorded as a request, marked by its restore flag.
    ASSERT_TRUE(system.peekMessage(message, true));
    EXPECT_EQ(message.second, packWords(1920, 1080));
    EXPECT_TRUE(system.getDisplayChangeRequests().back().restore);
}

TEST(HostDisplay, TheModeListStartsWithTheDesktop) {
    CFakeWindowSystem system;
    const SDisplayMode desktop{1366, 768, 32, 60};
    // Setting the desktop makes it both the current mode and the single entry of the list, so
    // index 0 works while 1 and -1 are refused.
    system.setDesktopMode(desktop);
    SDisplayMode mode;
    ASSERT_TRUE(system.getDisplayMode(0, mode));
    EXPECT_EQ(mode, desktop);
    EXPECT_FALSE(system.getDisplayMode(1, mode));
    EXPECT_FALSE(system.getDisplayMode(-1, mode));
    ASSERT_TRUE(system.getCurrentDisplayMode(mode));
    EXPECT_EQ(mode, desktop);
}

TEST(HostDisplay, GammaRampsRoundTripAndAFailingScreenLeavesTheOutputAlone) {
    CFakeWindowSystem system;
    SGammaRamp ramp;
    ASSERT_TRUE(system.getGammaRamp(ramp));
    EXPECT_EQ(ramp.red[0], 0);
    EXPECT_EQ(ramp.green[255], 65535) << "a linear ramp at first";
    // Each channel gets its own slope, so a mix-up of channels would show in the value read back:
    // blue at 255 must be 3 * 255 = 765, where green would give 510.
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = static_cast<uint16_t>(i);
        ramp.green[i] = static_cast<uint16_t>(2 * i);
        ramp.blue[i] = static_cast<uint16_t>(3 * i);
    }
    ASSERT_TRUE(system.setGammaRamp(ramp));
    SGammaRamp read;
    ASSERT_TRUE(system.getGammaRamp(read));
    EXPECT_EQ(read.blue[255], 765);

    // From here both setting and reading the ramp fail.
    system.setGammaFails(true);
    EXPECT_FALSE(system.setGammaRamp(SGammaRamp()));
    SGammaRamp untouched;
    // A marker that a failed read must not overwrite, so a caller's ramp keeps its contents when
    // the call returns false.
    untouched.red[7] = 7;
    EXPECT_FALSE(system.getGammaRamp(untouched));
    EXPECT_EQ(untouched.red[7], 7);
}

} // namespace
