// The cursor control over the fake window system: the cached position inside the window's
// frame, moving, the display counter and cursor images.
#include "engine/platform/CursorControl.h"

#include "engine/platform/host/HostFakeWindowSystem.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"

#include "tests/support/FakeWindows.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace tov;
using namespace tov::host;

namespace {

// Each test gets a fake window system with one window in it, and the scoped member takes that
// system in the constructor. The system is declared before the scope that refers to it, so it is
// built first and destroyed last; swapping the two members would leave the scope with a system
// that does not exist yet.
class CursorControlTest : public testing::Test {
protected:
    CursorControlTest() : m_scoped(m_system) {}

    void SetUp() override {
        // The window's outer corner is at (100, 50), and the tests' numbers start from it. With
        // borders of 3 and 22, the screen point (203, 172) lies at 203 - 100 - 3 = 100 and 172 -
        // 50 - 22 = 100 inside the client area.
        m_window = test::makeFakeWindow(m_system, SRect{100, 50, 900, 650},
                                        STYLE_CAPTION | STYLE_SYSTEM_MENU | STYLE_VISIBLE);
        ASSERT_NE(m_window, 0u);
    }

    // Releases the control a test left behind, also after a failed assertion ended the test early.
    // A test that releases its control itself must set m_cursor to null or replace it, otherwise
    // the same reference is released twice here.
    void TearDown() override {
        if (m_cursor) {
            m_cursor->release();
        }
    }

    // The new control overwrites m_cursor without releasing the one before, so a test that needs a
    // second control releases the first one itself.
    os::CCursorControl* makeCursor(HostWindow window, bool fullscreen) {
        m_cursor = new os::CCursorControl(window);
        m_cursor->setFullscreen(fullscreen);
        return m_cursor;
    }

    // The display counter, read by lowering and raising it again.
    int32_t readCounter() {
        // The call returns the counter after lowering it, so adding 1 gives the value from before:
        // a hidden cursor at -1 goes down to -2 and is reported as -1. The raise that follows
        // leaves the counter as it was found.
        const int32_t counter = m_system.showCursor(false) + 1;
        m_system.showCursor(true);
        return counter;
    }

    SPoint systemCursor() const {
        SPoint point;
        m_system.getCursorPos(point);
        return point;
    }

    CFakeWindowSystem m_system;
    test::CScopedWindowSystem m_scoped;
    HostWindow m_window = 0;
    os::CCursorControl* m_cursor = nullptr;
};

// The cached position is the screen position less the window's corner and, unless fullscreen, less
// the borders. SFrameMetrics{3, 3, 19} makes the upper border 3 + 19 = 22, and {4, 4, 20} makes it
// 24, so the second case gives 203 - 100 - 4 = 99 and 172 - 50 - 24 = 98. Positions outside the
// client area are not clamped: the screen origin becomes (-103, -72).
TEST_F(CursorControlTest, TheCachedPositionIsTheCursorInsideTheClientArea) {
    struct Case {
        const char* name;
        bool fullscreen;
        SFrameMetrics frame;
        bool ownWindow;
        SPoint cursor;
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        {"windowed, borders (3, 22)", false, SFrameMetrics{3, 3, 19}, true, SPoint{203, 172}, 100, 100},
        {"windowed, borders (4, 24)", false, SFrameMetrics{4, 4, 20}, true, SPoint{203, 172}, 99, 98},
        {"fullscreen, no borders", true, SFrameMetrics{3, 3, 19}, true, SPoint{203, 172}, 103, 122},
        {"left of the window", false, SFrameMetrics{3, 3, 19}, true, SPoint{0, 0}, -103, -72},
        {"no window", false, SFrameMetrics{3, 3, 19}, false, SPoint{203, 172}, -1, -1},
    };
    for (const Case& c : cases) {
        m_system.setFrameMetrics(c.frame);
        m_system.setCursorPos(c.cursor.x, c.cursor.y);
        // SetUp makes a single window, so m_window + 100 is a handle without a window behind it.
        // For that the control reports (-1, -1) and not the raw screen position.
        os::CCursorControl* cursor = makeCursor(c.ownWindow ? m_window : m_window + 100, c.fullscreen);
        cursor->updatePosition();
        EXPECT_EQ(cursor->getPosition().x, c.x) << c.name;
        EXPECT_EQ(cursor->getPosition().y, c.y) << c.name;
        // The same position is also offered as a list by two more getters. Both must hold exactly
        // one element that agrees with getPosition.
        const core::CArray<core::CPoint2d> positions = cursor->getPositions();
        ASSERT_EQ(positions.size(), 1u) << c.name;
        EXPECT_EQ(positions[0].x, c.x) << c.name;
        EXPECT_EQ(positions[0].y, c.y) << c.name;
        ASSERT_EQ(cursor->getPositionList().size(), 1u) << c.name;
        EXPECT_EQ(cursor->getPositionList()[0].y, c.y) << c.name;
        // The control goes at the end of each round because makeCursor would overwrite the
        // pointer. Setting it to null keeps TearDown from releasing it again after the last round.
        m_cursor->release();
        m_cursor = nullptr;
    }
}

// Setting a position runs the calculation the other way: 100 + 100 + 3 = 203 and 50 + 100 + 22 =
// 172. Fullscreen leaves the borders out but still adds the window's corner, so (5, 6) becomes
// (105, 56).
TEST_F(CursorControlTest, SettingThePositionMovesTheCursorThroughTheFrameAndCachesItAlways) {
    os::CCursorControl* cursor = makeCursor(m_window, false);
    cursor->setPosition(core::CPoint2d(100, 100));
    EXPECT_EQ(systemCursor().x, 203);
    EXPECT_EQ(systemCursor().y, 172);
    EXPECT_EQ(cursor->getPosition().x, 100);
    ASSERT_EQ(cursor->getPositionList().size(), 1u);

    cursor->setFullscreen(true);
    cursor->setPosition(core::CPoint2d(5, 6));
    EXPECT_EQ(systemCursor().x, 105) << "fullscreen: no borders";
    EXPECT_EQ(systemCursor().y, 56);

    // No null is needed here, since the next line replaces the pointer at once.
    m_cursor->release();
    cursor = makeCursor(m_window + 100, false);
    cursor->setPosition(core::CPoint2d(7, 8));
    // 105 is still the place the previous control moved the cursor to. Without a window there is
    // no corner to add, so the system cursor is left alone while the cache takes the new value.
    EXPECT_EQ(systemCursor().x, 105) << "no window: the cursor stays";
    EXPECT_EQ(cursor->getPosition().x, 7) << "but the position is cached";
    EXPECT_EQ(cursor->getPosition().y, 8);
    EXPECT_EQ(cursor->getPositionList().size(), 1u);
}

// The system counts show and hide calls instead of storing a flag, so a second hide would need a
// second show to undo it. The control must therefore call the system only on a real change: hiding
// twice leaves the counter at -1, and one show brings it back to 0.
TEST_F(CursorControlTest, VisibilityMovesTheCounterOnlyWhenItChanges) {
    m_system.setCursorPos(203, 172);
    os::CCursorControl* cursor = makeCursor(m_window, false);
    struct Step {
        bool visible;
        int32_t counter;
    };
    const Step steps[] = {{true, 0}, {true, 0}, {false, -1}, {false, -1}, {true, 0}, {true, 0}};
    int index = 0;
    for (const Step& step : steps) {
        cursor->setVisible(step.visible);
        EXPECT_EQ(cursor->isVisible(), step.visible) << "step " << index;
        EXPECT_EQ(readCounter(), step.counter) << "step " << index;
        EXPECT_EQ(m_system.isCursorShown(), step.visible) << "step " << index;
        ++index;
    }
    // The test itself does not call updatePosition, so the position comes from the control's own
    // refreshing.
    EXPECT_EQ(cursor->getPosition().x, 100) << "refreshed";
    EXPECT_EQ(cursor->getPosition().y, 100);
    EXPECT_EQ(systemCursor().x, 203) << "and left where it was";
    EXPECT_EQ(systemCursor().y, 172);
}

// Follows one control from an image to another image and back to the arrow. The hot spot query
// doubles as a test of existence: it succeeds for a living cursor and returns false once the
// cursor has been destroyed.
TEST_F(CursorControlTest, AnImageBecomesTheCursorAndNullBringsTheArrowBack) {
    m_system.setCursorPos(203, 172);
    os::CCursorControl* cursor = makeCursor(m_window, false);
    core::CRefHolder<video::CSoftwareImage> image(new video::CSoftwareImage(
        content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, core::CSize(32, 32)));
    core::CRefHolder<video::CSoftwareImage> other(new video::CSoftwareImage(
        content::CCreationParams(), video::COLOR_FORMAT_R5G6B5, core::CSize(16, 16)));

    cursor->setCursorImage(image.get(), 2, 2);
    const HostCursor first = m_system.getShownCursor();
    SPoint hotSpot;
    ASSERT_TRUE(m_system.getCursorHotSpot(first, hotSpot));
    EXPECT_EQ(hotSpot.x, 2);
    EXPECT_EQ(hotSpot.y, 2);
    EXPECT_NE(first, m_system.getStandardArrow());
    EXPECT_EQ(systemCursor().x, 203);
    EXPECT_EQ(systemCursor().y, 172);
    EXPECT_EQ(cursor->getPosition().x, 100);

    // 15 is the last column of a 16 pixel wide image, so this hot spot is on the edge of what is
    // accepted.
    cursor->setCursorImage(other.get(), 15, 0);
    const HostCursor second = m_system.getShownCursor();
    EXPECT_NE(second, first);
    EXPECT_FALSE(m_system.getCursorHotSpot(first, hotSpot)) << "the replaced cursor is destroyed";

    cursor->setCursorImage(nullptr, 0, 0);
    EXPECT_EQ(m_system.getShownCursor(), m_system.getStandardArrow());
    EXPECT_FALSE(m_system.getCursorHotSpot(second, hotSpot)) << "no cursor is kept that is not shown";
    EXPECT_EQ(systemCursor().x, 203) << "the cursor stays where it was";
    EXPECT_EQ(systemCursor().y, 172);
}

// A new cursor image, the arrow and showing or hiding the cursor refresh the cached position and
// never move the pointer: a move onto the place just read would throw back a pointer the hand
// took on meanwhile. The test switch brings the old moves back: there and back again by one
// pixel after an image, onto itself after a change of visibility.
TEST_F(CursorControlTest, TheCursorChangesWithoutMovingThePointer) {
    core::CRefHolder<video::CSoftwareImage> image(new video::CSoftwareImage(
        content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, core::CSize(8, 8)));
    struct Case {
        const char* name;
        std::function<void(os::CCursorControl*)> act;
        // The moves expected while the switch is on, in order. Hiding and then showing gives two
        // entries, one for each change of visibility.
        std::vector<SPoint> oldMoves;
    };
    const Case cases[] = {
        {"an image",
         [&](os::CCursorControl* c) { c->setCursorImage(image.get(), 2, 2); },
         {SPoint{204, 173}, SPoint{203, 172}}},
        {"the arrow",
         [](os::CCursorControl* c) { c->setCursorImage(nullptr, 0, 0); },
         {SPoint{204, 173}, SPoint{203, 172}}},
        {"hidden", [](os::CCursorControl* c) { c->setVisible(false); }, {SPoint{203, 172}}},
        {"hidden and shown",
         [](os::CCursorControl* c) {
             c->setVisible(false);
             c->setVisible(true);
         },
         {SPoint{203, 172}, SPoint{203, 172}}},
    };
    for (const bool old : {false, true}) {
        // The variable is set before the control is made and stays set through all cases of the
        // round, so it does not matter whether the control reads it when built or when used.
        test::CScopedVariable variable("TOV_TEST_OLD_CURSOR_WARP", old ? "1" : nullptr);
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (old ? ", old warp" : "");
            os::CCursorControl* cursor = makeCursor(m_window, false);
            // The cursor is placed first and the record cleared afterwards, so that only moves
            // made by the action are counted.
            m_system.setCursorPos(203, 172);
            m_system.clearCursorMoves();
            c.act(cursor);
            EXPECT_EQ(cursor->getPosition().x, 100) << name;
            EXPECT_EQ(cursor->getPosition().y, 100) << name;
            const std::vector<SPoint> none;
            const std::vector<SPoint>& moves = m_system.getCursorMoves();
            // Stopping on a wrong count keeps the loop below from indexing past the end of
            // oldMoves. With the switch off the list must be empty, and the loop then has nothing
            // to compare.
            ASSERT_EQ(moves.size(), (old ? c.oldMoves : none).size()) << name;
            for (size_t i = 0; i < moves.size(); ++i) {
                EXPECT_EQ(moves[i].x, c.oldMoves[i].x) << name << " move " << i;
                EXPECT_EQ(moves[i].y, c.oldMoves[i].y) << name << " move " << i;
            }
            m_cursor->release();
            m_cursor = nullptr;
        }
    }
}

// Every format an image may hold, A4R4G4B4 of the engine's image files included, gives the
// cursor its colours and its alpha.
TEST_F(CursorControlTest, ACursorImageOfAnyFormatKeepsItsColoursAndAlpha) {
    os::CCursorControl* cursor = makeCursor(m_window, false);
    struct Case {
        const char* name;
        uint32_t format;
        uint32_t pixel;
        uint32_t argb;
    };
    // The four bit channels are widened by a shift alone: 0x8F42 splits into 8, F, 4 and 2 and
    // becomes 0x80F04020. The full six bit green of R5G6B5 comes out as 0xFC, while the full five
    // bit red of A1R5G5B5 comes out as 0xFF. Formats without alpha give an opaque pixel.
    const Case cases[] = {
        {"A8R8G8B8", video::COLOR_FORMAT_A8R8G8B8, 0x80FF4020u, 0x80FF4020u},
        {"A4R4G4B4", video::COLOR_FORMAT_A4R4G4B4, 0x8F42u, 0x80F04020u},
        {"A1R5G5B5", video::COLOR_FORMAT_A1R5G5B5, 0xFC00u, 0xFFFF0000u},
        {"R5G6B5", video::COLOR_FORMAT_R5G6B5, 0x07E0u, 0xFF00FC00u},
        {"R8G8B8", video::COLOR_FORMAT_R8G8B8, 0x563412u, 0xFF123456u},
    };
    for (const Case& c : cases) {
        core::CRefHolder<video::CSoftwareImage> image(
            new video::CSoftwareImage(content::CCreationParams(), c.format, core::CSize(2, 1)));
        // Copies only as many bytes as the format has per pixel, taken from the low end of the
        // little-endian word. For R8G8B8 the bytes in memory are 12 34 56, with red first. The
        // second pixel is not written, so it shows what a zero pixel turns into.
        std::memcpy(image->getData(), &c.pixel, size_t(image->getBytesPerPixel()));
        cursor->setCursorImage(image.get(), 0, 0);
        const std::vector<uint32_t> pixels = m_system.getCursorPixels(m_system.getShownCursor());
        ASSERT_EQ(pixels.size(), 2u) << c.name;
        EXPECT_EQ(pixels[0], c.argb) << c.name;
        EXPECT_EQ(pixels[1] >> 24,
                  c.format == video::COLOR_FORMAT_R5G6B5 || c.format == video::COLOR_FORMAT_R8G8B8 ? 0xFFu
                                                                                                   : 0u)
            << c.name << ": the second pixel, clear";
    }
}

// An image that is refused leaves the shown cursor in place, yet the call still refreshes the
// cached position. A valid cursor is set first, so that "unchanged" differs from the standard
// arrow.
TEST_F(CursorControlTest, WhatCannotBecomeACursorChangesOnlyTheCachedPosition) {
    os::CCursorControl* cursor = makeCursor(m_window, false);
    core::CRefHolder<video::CSoftwareImage> image(new video::CSoftwareImage(
        content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, core::CSize(8, 8)));
    cursor->setCursorImage(image.get(), 1, 1);
    const HostCursor shown = m_system.getShownCursor();
    ASSERT_NE(shown, 0u);

    test::CLogCapture log;
    core::CRefHolder<video::CSoftwareImage> empty(new video::CSoftwareImage(
        content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, core::CSize(-1, 4)));
    log.take();
    // The first case rests on this image having no pixel data, so that is confirmed before it is
    // used.
    ASSERT_EQ(empty->getData(), nullptr);
    core::CRefHolder<video::CSoftwareImage> none(new video::CSoftwareImage(
        content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, core::CSize(0, 0)));
    struct Case {
        const char* name;
        video::CSoftwareImage* image;
        int32_t hotX;
        int32_t hotY;
    };
    // The columns of the 8 pixel wide image are 0 to 7, so a hot spot at 8 is the first one
    // outside.
    const Case cases[] = {
        {"no pixel data", empty.get(), 0, 0},
        {"no pixels", none.get(), 0, 0},
        {"hot spot outside the image", image.get(), 8, 0},
    };
    // The cursor stands 10 pixels further right in each case, so a position left over from the
    // case before would be noticed. The offset of 103 is the window's 100 plus the border of 3:
    // 200 gives 97, then 210 gives 107.
    int32_t x = 200;
    for (const Case& c : cases) {
        m_system.setCursorPos(x, 172);
        cursor->setCursorImage(c.image, c.hotX, c.hotY);
        EXPECT_EQ(m_system.getShownCursor(), shown) << c.name;
        EXPECT_EQ(cursor->getPosition().x, x - 103) << c.name;
        x += 10;
    }
}

// The cursor made from an image belongs to the control. Releasing the control must destroy it and
// put the arrow back, or the system would go on showing a cursor that no longer exists.
TEST_F(CursorControlTest, TheControlDestroysItsCursorWhenItGoes) {
    os::CCursorControl* cursor = makeCursor(m_window, true);
    core::CRefHolder<video::CSoftwareImage> image(new video::CSoftwareImage(
        content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, core::CSize(4, 4)));
    cursor->setCursorImage(image.get(), 0, 0);
    const HostCursor own = m_system.getShownCursor();
    m_cursor->release();
    m_cursor = nullptr;
    SPoint hotSpot;
    EXPECT_FALSE(m_system.getCursorHotSpot(own, hotSpot));
    EXPECT_EQ(m_system.getShownCursor(), m_system.getStandardArrow());
}

} // namespace
