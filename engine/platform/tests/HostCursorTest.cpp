// The cursor and the window geometry of the window system, on the fake back-end.
#include "engine/platform/host/HostFakeWindowSystem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tov::host;

namespace {

// The counter starts at 0, so the first hide gives -1. After two hides one show only reaches -1
// and the cursor stays hidden; the second show brings it to 0 and the cursor back.
TEST(HostCursor, ShowAndHideReturnTheCounterAndTheCursorShowsWhileItIsNotNegative) {
    CFakeWindowSystem system;
    struct Step {
        bool show;
        int32_t counter;
        bool shown;
    };
    const Step steps[] = {
        {false, -1, false}, {false, -2, false}, {true, -1, false},
        {true, 0, true},    {true, 1, true},    {false, 0, true},
    };
    EXPECT_TRUE(system.isCursorShown());
    int index = 0;
    // The steps share one system and each expected counter builds on the step before, so their
    // order matters.
    for (const Step& step : steps) {
        EXPECT_EQ(system.showCursor(step.show), step.counter) << "step " << index;
        EXPECT_EQ(system.isCursorShown(), step.shown) << "step " << index;
        ++index;
    }
}

TEST(HostCursor, ImagesMakeCursorsWithTheirHotSpotAndBadOnesMakeNone) {
    CFakeWindowSystem system;
    const std::vector<uint32_t> pixels(32 * 32, 0xFF00FF00u);
    const SImageView image{32, 32, pixels.data()};
    struct Case {
        const char* name;
        SImageView image;
        int32_t hotX;
        int32_t hotY;
        bool made;
    };
    // A hot spot must lie inside the image: for 32 pixels the range is 0 to 31, so 31 is accepted
    // and 32 is the first value refused. Missing pixels or a zero width also give handle 0.
    const Case cases[] = {
        {"hot spot 2, 2", image, 2, 2, true},
        {"last pixel", image, 31, 31, true},
        {"hot spot outside", image, 32, 0, false},
        {"negative hot spot", image, -1, 0, false},
        {"no pixels", SImageView{32, 32, nullptr}, 0, 0, false},
        {"no size", SImageView{0, 32, pixels.data()}, 0, 0, false},
    };
    for (const Case& c : cases) {
        const HostCursor cursor = system.createCursor(c.image, c.hotX, c.hotY);
        EXPECT_EQ(cursor != 0, c.made) << c.name;
        SPoint hotSpot;
        if (c.made) {
            ASSERT_TRUE(system.getCursorHotSpot(cursor, hotSpot)) << c.name;
            EXPECT_EQ(hotSpot.x, c.hotX) << c.name;
            EXPECT_EQ(hotSpot.y, c.hotY) << c.name;
        }
    }
}

TEST(HostCursor, SettingReturnsThePreviousCursorAndDestroyingTheShownOneShowsTheArrow) {
    CFakeWindowSystem system;
    const std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
    const HostCursor own = system.createCursor(SImageView{2, 2, pixels.data()}, 0, 0);
    const HostCursor arrow = system.getStandardArrow();
    ASSERT_NE(own, 0u);
    ASSERT_NE(arrow, 0u);
    EXPECT_NE(own, arrow);
    EXPECT_EQ(system.getStandardArrow(), arrow) << "one arrow";

    // Nothing was set before, so the previous cursor is reported as 0.
    EXPECT_EQ(system.setCursor(own), 0u);
    EXPECT_EQ(system.getShownCursor(), own);
    EXPECT_EQ(system.setCursor(arrow), own);
    EXPECT_EQ(system.setCursor(own), arrow);
    // Both handles are nonzero, so this sum is meant to match neither. The call returns 0 and
    // leaves the current cursor as it was, which the next line confirms.
    EXPECT_EQ(system.setCursor(own + arrow + 1), 0u) << "unknown";
    EXPECT_EQ(system.getCursor(), own);

    // The standard arrow cannot be destroyed, while a created cursor can be, once. Since own is
    // the cursor in use at that moment, the arrow takes its place, and a second destroy of the
    // same handle fails.
    EXPECT_FALSE(system.destroyCursor(arrow));
    EXPECT_TRUE(system.destroyCursor(own));
    EXPECT_EQ(system.getCursor(), arrow);
    EXPECT_EQ(system.getShownCursor(), arrow);
    EXPECT_FALSE(system.destroyCursor(own));
}

TEST(HostCursor, TheCursorPositionIsWhereItWasPut) {
    CFakeWindowSystem system;
    SPoint point;
    ASSERT_TRUE(system.getCursorPos(point));
    EXPECT_EQ(point.x, 0);
    // A negative coordinate is stored as given, not clamped to the screen.
    ASSERT_TRUE(system.setCursorPos(203, -172));
    ASSERT_TRUE(system.getCursorPos(point));
    EXPECT_EQ(point.x, 203);
    EXPECT_EQ(point.y, -172);
}

TEST(HostWindowGeometry, ACaptionedWindowHasItsFrameAroundTheClientArea) {
    CFakeWindowSystem system;
    const uint32_t windowed = 0x90CA0000u;
    const uint32_t fullscreen = 0x90080000u;
    ASSERT_EQ(windowed, STYLE_POPUP | STYLE_VISIBLE | STYLE_CAPTION | STYLE_SYSTEM_MENU | STYLE_MINIMIZE_BOX);
    const SRect client{0, 0, 1024, 768};
    // The frame adds 3 on the left, right and bottom and 22 at the top, so a 1024 by 768 client
    // needs a 1030 by 793 window. The fullscreen style adds nothing.
    EXPECT_EQ(system.adjustWindowRect(client, windowed), (SRect{-3, -22, 1027, 771}));
    EXPECT_EQ(system.adjustWindowRect(client, fullscreen), client);
    const SFrameMetrics frame = system.getFrameMetrics();
    EXPECT_EQ(frame.frameWidth, 3);
    EXPECT_EQ(frame.frameHeight + frame.captionHeight, 22);

    SWindowClass windowClass;
    windowClass.name = "c";
    windowClass.procedure = [](const SMessage&) -> intptr_t { return 0; };
    const std::vector<uint32_t> icon(16 * 16, 0u);
    windowClass.icon = SImageView{16, 16, icon.data()};
    ASSERT_TRUE(system.registerWindowClass(windowClass));
    SWindowDesc desc;
    desc.className = "c";
    desc.style = windowed;
    // This is 1030 by 793, the outer size worked out above, so the client area must come out as
    // exactly 1024 by 768. Its origin on the screen is 100 + 3 and 50 + 22, which takes client
    // point 100, 100 to 203, 172.
    desc.rect = SRect{100, 50, 1130, 843};
    const HostWindow window = system.createWindow(desc);
    ASSERT_NE(window, 0u);

    SRect rect;
    ASSERT_TRUE(system.getWindowRect(window, rect));
    EXPECT_EQ(rect, desc.rect);
    ASSERT_TRUE(system.getClientRect(window, rect));
    EXPECT_EQ(rect, (SRect{0, 0, 1024, 768}));
    SPoint point{100, 100};
    ASSERT_TRUE(system.clientToScreen(window, point));
    EXPECT_EQ(point.x, 203);
    EXPECT_EQ(point.y, 172);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(system.getWindowIconSize(window, width, height)) << "the class's icon";
    EXPECT_EQ(width, 16);

    SMessage message;
    // Empties the queue so that the messages read below can only come from the move. Passing true
    // removes each message, without which the loop would not end.
    while (system.peekMessage(message, true)) {
    }
    // The style goes first because the size message carries the client size. Without a frame that
    // is the full 1920 by 1080; with the caption still on it would be 1914 by 1055.
    ASSERT_TRUE(system.setWindowStyle(window, fullscreen));
    ASSERT_TRUE(system.moveWindow(window, SRect{0, 0, 1920, 1080}, true));
    ASSERT_TRUE(system.peekMessage(message, true));
    EXPECT_EQ(message.id, MESSAGE_SIZE);
    EXPECT_EQ(message.second, packWords(1920, 1080));
    ASSERT_TRUE(system.peekMessage(message, true));
    EXPECT_EQ(message.id, MESSAGE_PAINT) << "repainted";
    // Still 1920 by 1080, only shifted by 10, and no repaint is asked for, so neither message is
    // queued.
    ASSERT_TRUE(system.moveWindow(window, SRect{10, 10, 1930, 1090}, false));
    EXPECT_FALSE(system.peekMessage(message, true)) << "moved without a new size";

    EXPECT_FALSE(system.getWindowRect(window + 1, rect));
    EXPECT_FALSE(system.moveWindow(window + 1, rect, false));
}

} // namespace
