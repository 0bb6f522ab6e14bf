/*
 * Checks the null driver and the behaviour it shares through CBaseDriver: the renderer table,
 * texture flags, frame counting, drawing helpers, lights, colour keys and program files.
 * createNullDriver() supplies the plain device, while CRecordingDriver and CProgramTextDriver are
 * used where a test must see which calls a helper passes on and with what arguments. Renderers,
 * timers, files and file systems are shared by reference counting, so many tests compare the count
 * before and after a call. A CLogCapture has to be alive before the call whose log lines are
 * judged.
 */
#include "engine/video/NullDriver.h"
#include "engine/core/Properties.h"
#include "engine/io/MemoryFiles.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/Timer.h"
#include "engine/platform/host/HostClock.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/Material.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/PrimitiveBuffer.h"
#include "engine/video/QuadBatcher.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/HostForms.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingDriver.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::video;
using tov::core::CPoint2d;
using tov::core::CRect;
using tov::core::CSize;
using tov::test::CLogCapture;
using tov::test::CRecordingDriver;
using tov::test::CRecordingTexture;

SVideoParams paramsOf(const CSize& size, uint32_t colorBits) {
    SVideoParams params;
    params.windowSize = size;
    params.colorBits = colorBits;
    return params;
}

// A timer on a clock the test sets by hand.
struct SFakeTimer {
    // Borrowed: the timer owns the clock, so this pointer is valid just as long as the timer
    // lives.
    host::CFakeClock* clock;
    os::CTimer* timer;
    SFakeTimer() {
        auto owned = std::make_unique<host::CFakeClock>();
        // The raw pointer must be taken before the move, which leaves owned empty.
        clock = owned.get();
        timer = new os::CTimer(std::move(owned));
    }
    // Gives up this object's reference alone. A driver that was handed the timer holds its own and
    // may outlive this object.
    ~SFakeTimer() { timer->release(); }
    // The counter runs at 1000 steps per millisecond, so 1500 ms becomes 1500000. The value is
    // widened first because a 32-bit product would overflow above 4294967 ms, a little over an
    // hour.
    void setMs(uint32_t ms) { clock->setCounter(int64_t(ms) * 1000); }
};

} // namespace

TEST(NullDriver, CreationLogsTheRendererAndAnswersAsTheNullDevice) {
    // Must exist before the driver does, since the line is logged during creation.
    CLogCapture capture;
    core::CRefHolder<IDriver> driver(createNullDriver(paramsOf(CSize(640, 480), 32), nullptr));
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "INF: Using renderer: Null Device");

    EXPECT_EQ(tov::test::utf8(driver->getName()), "Null Device");
    EXPECT_EQ(driver->getDriverType(), 0u);
    EXPECT_STREQ(driver->getVendorText(), "Not available on this driver.");
    EXPECT_EQ(driver->getBackBufferFormat(), 2u);
    EXPECT_EQ(driver->getMaxPrimitiveCount(), 0xFFFFFFFFu);
    EXPECT_EQ(driver->getScreenSize().width, 640);
    EXPECT_EQ(driver->getScreenSize().height, 480);
    EXPECT_EQ(driver->getRenderTargetSize().width, 640);
    EXPECT_EQ(driver->getColorBits(), 32);
    // The viewport starts as the whole screen. Its right and bottom edges equal the screen size
    // and are not one less.
    const CRect<int32_t>& viewport = driver->getViewport();
    EXPECT_EQ(viewport.x1, 0);
    EXPECT_EQ(viewport.y1, 0);
    EXPECT_EQ(viewport.x2, 640);
    EXPECT_EQ(viewport.y2, 480);
    // A start value and not a measurement: no frame has been drawn yet.
    EXPECT_EQ(driver->getFPS(), 60);
    EXPECT_EQ(driver->getAuxValue(), 0u);
    EXPECT_EQ(driver->getMaxLightCount(), 0u);
    EXPECT_EQ(driver->getShaderServices(), nullptr);
    EXPECT_NE(driver->getQuadBatcher(), nullptr);
    EXPECT_FALSE(driver->setRenderMode2D());
    EXPECT_FALSE(driver->setRenderMode3D());
    EXPECT_FALSE(driver->setClipPlane(0, SPlane(), true));
    // Each of these creation calls answers null on this device, so callers must be ready for a
    // missing texture or screenshot.
    EXPECT_EQ(driver->createRenderTargetTexture(CSize(8, 8), COLOR_FORMAT_UNKNOWN), nullptr);
    EXPECT_EQ(driver->createScreenshot(), nullptr);
    EXPECT_EQ(driver->createEmptyTexture(CSize(8, 8), COLOR_FORMAT_A8R8G8B8), nullptr);
    for (uint32_t word = 0; word < 5; ++word) {
        EXPECT_EQ(driver->getNativeHandles().words[word], 0u);
    }
    // Runs up to and including TRANSFORM_COUNT, so the first state number past the valid ones must
    // also answer with an identity.
    for (uint32_t state = 0; state <= TRANSFORM_COUNT; ++state) {
        EXPECT_TRUE(driver->getTransform(state).isKnownIdentity()) << "transform state " << state;
    }
}

TEST(NullDriver, NoFeatureIsReportedWhateverIsAllowed) {
    core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
    // The bound is included on purpose: a feature number just past the end must answer false too.
    for (uint32_t feature = 0; feature <= FEATURE_COUNT; ++feature) {
        EXPECT_FALSE(driver->hasFeature(feature)) << "feature " << feature;
        // Allowing a feature merely permits it. What the device lacks stays unavailable, so the
        // answer may not change.
        driver->setFeatureAllowed(feature, true);
        EXPECT_FALSE(driver->hasFeature(feature)) << "feature " << feature;
    }
}

TEST(NullDriver, RegistersTheBuiltInRenderersUnderTheirNames) {
    core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
    // Types 0 to 28 make 29 entries, so 29 is the first index free for a program's own renderer.
    ASSERT_EQ(driver->getMaterialRendererCount(), 29u);
    for (uint32_t type = 0; type < 29; ++type) {
        EXPECT_STREQ(driver->getMaterialRendererName(type), getBuiltInMaterialTypeName(type))
            << "type " << type;
        CMaterialRenderer* renderer = driver->getMaterialRenderer(type);
        ASSERT_NE(renderer, nullptr) << "type " << type;
        // The driver holds the only reference.
        EXPECT_EQ(renderer->getReferenceCount(), 1) << "type " << type;
    }
    // A fixed text beside the loop above, which compares two functions with each other and would
    // not notice if both were wrong in the same way.
    EXPECT_STREQ(driver->getMaterialRendererName(13), "trans_alphach");
    EXPECT_EQ(driver->getMaterialRenderer(29), nullptr);
    EXPECT_EQ(driver->getMaterialRendererName(29), nullptr);
}

TEST(NullDriver, RendererRegistrationFillsGapsWithNullPlaceholders) {
    struct Case {
        const char* label;
        int32_t index;
        // Null leaves the choice of name to the driver: index 13 gets its built-in name, while an
        // index past the built-in types gets an empty one.
        const char* name;
        // An index past the end makes the table grow to index + 1. Registering at 32 gives 33
        // entries, and replacing entry 13 leaves the count at 29.
        uint32_t countAfter;
        const char* nameAfter;
    };
    const Case cases[] = {
        {"past the built-in types", 32, nullptr, 33, ""},
        {"next program type", 29, nullptr, 30, ""},
        {"named", 30, "my_program", 31, "my_program"},
        {"replacing a built-in type", 13, nullptr, 29, "trans_alphach"},
        {"renaming a built-in type", 13, "other", 29, "other"},
    };
    for (const Case& c : cases) {
        core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
        CMaterialRenderer* renderer = new CMaterialRenderer();
        EXPECT_EQ(driver->setMaterialRenderer(c.index, renderer, c.name), c.index) << c.label;
        EXPECT_EQ(driver->getMaterialRendererCount(), c.countAfter) << c.label;
        EXPECT_STREQ(driver->getMaterialRendererName(uint32_t(c.index)), c.nameAfter) << c.label;
        EXPECT_EQ(driver->getMaterialRenderer(uint32_t(c.index)), renderer) << c.label;
        // One reference belongs to the test and one to the table entry.
        EXPECT_EQ(renderer->getReferenceCount(), 2) << c.label;
        // For index 32 this visits 29, 30 and 31, which were created just to reach the index. For
        // 13, 29 and 30 it visits none or one, as the table starts at 29 entries.
        for (uint32_t gap = 29; gap < uint32_t(c.index); ++gap) {
            EXPECT_STREQ(driver->getMaterialRendererName(gap), "null") << c.label << " entry " << gap;
            EXPECT_EQ(driver->getMaterialRenderer(gap), nullptr) << c.label << " entry " << gap;
        }
        renderer->release();
    }
}

// A refused call must leave no trace: it returns -1, the table does not grow and no reference is
// taken on the renderer.
TEST(NullDriver, RendererRegistrationRefusesNullRenderersAndNegativeIndexes) {
    core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
    EXPECT_EQ(driver->setMaterialRenderer(30, nullptr), -1);
    CMaterialRenderer* renderer = new CMaterialRenderer();
    EXPECT_EQ(driver->setMaterialRenderer(-1, renderer), -1);
    EXPECT_EQ(driver->getMaterialRendererCount(), 29u);
    EXPECT_EQ(renderer->getReferenceCount(), 1);
    renderer->release();
}

TEST(NullDriver, AnEmptyTableNamesEachEntryAfterItsOwnType) {
    // This driver starts without the built-in renderers, so the table has to be filled from index
    // 0.
    core::CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    ASSERT_EQ(driver->getMaterialRendererCount(), 0u);
    CMaterialRenderer* renderer = new CMaterialRenderer();
    EXPECT_EQ(driver->setMaterialRenderer(5, renderer), 5);
    // The table keeps the renderer alive from here on, so the test can give up its reference at
    // once.
    renderer->release();
    ASSERT_EQ(driver->getMaterialRendererCount(), 6u);
    for (uint32_t gap = 0; gap < 5; ++gap) {
        EXPECT_STREQ(driver->getMaterialRendererName(gap), "null") << "entry " << gap;
    }
    // The name follows from the type number 5 and not from the order of registration: the first
    // renderer registered here is still named as type 5.
    EXPECT_STREQ(driver->getMaterialRendererName(5), "lightmap_m4");
}

TEST(NullDriver, ReplacingARendererReleasesTheOldOneAndTheDriverReleasesTheRest) {
    CMaterialRenderer* first = new CMaterialRenderer();
    CMaterialRenderer* second = new CMaterialRenderer();
    IDriver* driver = createNullDriver(SVideoParams(), nullptr);
    driver->setMaterialRenderer(30, first);
    // Registering the same object again at its own index must not add up: the table still holds
    // one reference, so the count is 2 and not 3.
    driver->setMaterialRenderer(30, first);
    EXPECT_EQ(first->getReferenceCount(), 2);
    driver->setMaterialRenderer(30, second);
    // Replacing the entry gives back the table's reference, which leaves the test's own.
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(second->getReferenceCount(), 2);
    // Destroys the driver, which must give back the references still held in its table.
    driver->release();
    EXPECT_EQ(second->getReferenceCount(), 1);
    first->release();
    second->release();
}

// Renaming by index is refused for the built-in types 0 to 28. Their names change when a renderer
// is registered together with a name, as the registration test does for type 13.
TEST(NullDriver, OnlyProgramMaterialEntriesCanBeRenamed) {
    core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
    CMaterialRenderer* renderer = new CMaterialRenderer();
    driver->setMaterialRenderer(29, renderer);
    renderer->release();
    struct Case {
        int32_t index;
        const char* expected;
    };
    const Case cases[] = {
        {0, "solid"}, {28, "sprite_2t_alpha_modulate_color2"}, {29, "renamed"}, {30, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        driver->setMaterialRendererName(c.index, "renamed");
        // The getter takes an unsigned index, and -1 would turn into 4294967295. For -1 the test
        // therefore settles for the call being harmless and the count below staying the same.
        if (c.index >= 0) {
            EXPECT_STREQ(driver->getMaterialRendererName(uint32_t(c.index)), c.expected)
                << "index " << c.index;
        }
    }
    // Renaming index 30 must not create an entry: the table has 29 built-in entries and the one
    // added above.
    EXPECT_EQ(driver->getMaterialRendererCount(), 30u);
}

TEST(NullDriver, TextureFlags) {
    struct Step {
        uint32_t flag;
        bool on;
    };
    struct Case {
        const char* label;
        // Applied in order to one driver, because the result depends on the sequence: flag 1 after
        // 2 leaves 1, and 2 after 1 leaves 2.
        std::vector<Step> steps;
        // The bits that must be set at the end. Each row but the two that clear flag 4 still
        // contains it, since a new driver starts with it on.
        uint32_t expected;
    };
    const Case cases[] = {
        {"new driver", {}, 4},
        {"16 bits", {{1, true}}, 4 | 1},
        {"32 bits replaces 16 bits", {{1, true}, {2, true}}, 4 | 2},
        {"16 bits replaces 32 bits", {{2, true}, {1, true}}, 4 | 1},
        {"clearing 1 clears only 1", {{1, true}, {8, true}, {1, false}}, 4 | 8},
        {"clearing 4 leaves 1 and 2", {{1, true}, {4, false}}, 1},
        {"clearing 2 while 1 is set", {{1, true}, {2, false}}, 4 | 1},
        {"no alpha and drop source", {{8, true}, {16, true}}, 4 | 8 | 16},
        {"both bits at once are not exclusive", {{1, true}, {3, true}}, 4 | 2 | 1},
        {"all off", {{4, false}}, 0},
    };
    for (const Case& c : cases) {
        core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
        for (const Step& step : c.steps) {
            // Flags 1 and 2 push each other out when set singly. Set together as 3 they match
            // neither single code, and both bits stay on.
            driver->setTextureFlag(step.flag, step.on);
        }
        for (uint32_t flag : {1u, 2u, 4u, 8u, 16u}) {
            EXPECT_EQ(driver->getTextureFlag(flag), (c.expected & flag) != 0) << c.label << ", flag " << flag;
        }
        // A query with several bits is true when at least one is set. After the steps that leave
        // just flag 1, asking for 3 still answers true.
        EXPECT_EQ(driver->getTextureFlag(3), (c.expected & 3) != 0) << c.label << ", flags 1 | 2";
    }
}

TEST(NullDriver, ChooseTextureFormat) {
    struct Case {
        uint32_t flags;
        uint32_t in;
        uint32_t out;
    };
    // Without flags, formats 0 to 4 pass through and 5, 7 and 12 become 4. Flag 8 turns format 4
    // into 3, but 8 together with 1 turns it into 2. Flag 2 raises 0, 1 and 2 to 4 and leaves 3
    // alone.
    const Case cases[] = {
        {0, 0, 0},  {0, 1, 1},     {0, 2, 2},     {0, 3, 3},     {0, 4, 4},     {0, 5, 4}, {0, 7, 4},
        {0, 12, 4}, {8 | 1, 4, 2}, {8 | 1, 3, 2}, {8 | 1, 0, 2}, {2, 0, 4},     {2, 1, 4}, {2, 2, 4},
        {2, 3, 3},  {2, 4, 4},     {1, 4, 1},     {1, 3, 2},     {1, 0, 0},     {1, 2, 2}, {8, 0, 2},
        {8, 1, 2},  {8, 4, 3},     {8, 2, 2},     {8 | 2, 0, 4}, {8 | 2, 4, 3}, {4, 4, 4},
    };
    for (const Case& c : cases) {
        core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
        // A new driver has flag 4 on, so it is cleared first. Otherwise the rows with flags 0
        // would really be testing flag 4.
        driver->setTextureFlag(4, false);
        // Setting the flags one by one is fine here because no row asks for 1 and 2 together, the
        // pair in which the later one would clear the earlier.
        for (uint32_t flag : {1u, 2u, 4u, 8u, 16u}) {
            if (c.flags & flag) {
                driver->setTextureFlag(flag, true);
            }
        }
        EXPECT_EQ(driver->chooseTextureFormat(c.in), c.out) << "flags " << c.flags << ", format " << c.in;
    }
}

TEST(NullDriver, CountsThePrimitivesOfEachFrame) {
    SFakeTimer timer;
    core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
    // setTimer() is reached through CBaseDriver, so the interface pointer has to be cast. The
    // driver takes a reference of its own, which makes the count 2.
    static_cast<CBaseDriver*>(driver.get())->setTimer(timer.timer);
    EXPECT_EQ(timer.timer->getReferenceCount(), 2);

    EXPECT_TRUE(driver->beginFrame(true, true, CColor(0)));
    driver->drawPrimitiveList(nullptr, 0, nullptr, 2, 0, 0, PRIMITIVE_TRIANGLES);
    driver->drawPrimitiveList(nullptr, 0, nullptr, 4, 0, 0, PRIMITIVE_TRIANGLES);
    driver->drawPrimitiveList(nullptr, 0, nullptr, 6, 0, 0, PRIMITIVE_TRIANGLES);
    EXPECT_TRUE(driver->endFrame());
    // Index 0 is the count of the last frame and index 2 the running total. After one frame both
    // are 2 + 4 + 6 = 12.
    EXPECT_EQ(driver->getPrimitiveCount(0), 12u);
    EXPECT_EQ(driver->getPrimitiveCount(2), 12u);

    // The next frame starts from 0; the helpers count through the primitive list too.
    driver->beginFrame(false, false, CColor(0));
    driver->drawTriangleListStandard(nullptr, 0, nullptr, 3);
    driver->drawTriangleFanTwoCoords(nullptr, 0, nullptr, 2);
    // The 100 primitives passed here must not be counted: the frame gives 3 + 2 = 5, from the two
    // helpers above.
    driver->drawPrimitiveListEx(nullptr, 0, nullptr, 100, 0, 0, PRIMITIVE_TRIANGLES);
    driver->endFrame();
    EXPECT_EQ(driver->getPrimitiveCount(0), 5u);
    // Index 7 answers with the running total, just as 2 does: 12 from the first frame and 5 from
    // the second make 17.
    EXPECT_EQ(driver->getPrimitiveCount(7), 17u);
}

TEST(NullDriver, FrameRatesFollowTheTimersRealTime) {
    SFakeTimer timer;
    core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
    static_cast<CBaseDriver*>(driver.get())->setTimer(timer.timer);
    // 15 frames of 100 primitives, 100 ms apart: the 1500 ms window closes at the last one.
    for (uint32_t frame = 1; frame <= 15; ++frame) {
        // The clock has to move before the frame is drawn, so that the frame's end is measured at
        // the new time.
        timer.setMs(frame * 100);
        driver->beginFrame(true, true, CColor(0));
        driver->drawPrimitiveList(nullptr, 0, nullptr, 100, 0, 0, PRIMITIVE_TRIANGLES);
        driver->endFrame();
        // Until the window closes, the rate stays at its start value of 60 and is not a partial
        // estimate.
        if (frame < 15) {
            EXPECT_EQ(driver->getFPS(), 60) << "frame " << frame;
        }
    }
    // 15 frames in 1.5 seconds give 10 frames per second. Likewise 1500 primitives in 1.5 seconds
    // give the 1000 per second read through index 1.
    EXPECT_EQ(driver->getFPS(), 10);
    EXPECT_EQ(driver->getPrimitiveCount(1), 1000u);
    EXPECT_EQ(driver->getPrimitiveCount(2), 1500u);
}

// The counters work without a timer, but the two rates depend on time and keep their start values:
// 60 frames and 0 primitives per second.
TEST(NullDriver, WithoutATimerPrimitivesAreCountedButNoRateIsMeasured) {
    core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
    for (int frame = 0; frame < 100; ++frame) {
        driver->beginFrame(true, true, CColor(0));
        driver->drawPrimitiveList(nullptr, 0, nullptr, 3, 0, 0, PRIMITIVE_TRIANGLES);
        driver->endFrame();
    }
    EXPECT_EQ(driver->getFPS(), 60);
    EXPECT_EQ(driver->getPrimitiveCount(0), 3u);
    EXPECT_EQ(driver->getPrimitiveCount(1), 0u);
    // 100 frames of 3 primitives each, while index 0 still shows the 3 of the last frame.
    EXPECT_EQ(driver->getPrimitiveCount(2), 300u);
}

TEST(NullDriver, CheckPrimitiveCountLogsTooManyPrimitives) {
    core::CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    // Lowered so that both sides of the limit can be tried with small numbers.
    driver->maxPrimitiveCount = 100;
    CLogCapture capture;
    EXPECT_TRUE(driver->checkPrimitiveCount(0));
    // The limit itself is allowed: 100 passes and 101 is the first count to be refused.
    EXPECT_TRUE(driver->checkPrimitiveCount(100));
    EXPECT_FALSE(driver->checkPrimitiveCount(101));
    EXPECT_FALSE(driver->checkPrimitiveCount(0xFFFFFFFFu));
    const std::vector<std::string> lines = capture.lines();
    // Just the two refused counts are logged. The largest one must be printed as unsigned, so
    // 0xFFFFFFFF appears as 4294967295 and not as -1.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ERR: Could not draw triangles, too many primitives(101), maxium is 100.");
    EXPECT_EQ(lines[1], "ERR: Could not draw triangles, too many primitives(4294967295), maxium is 100.");
}

TEST(NullDriver, DrawPolygonDrawsALineStripAroundTheCentre) {
    struct Case {
        int32_t corners;
        bool drawn;
    };
    const Case cases[] = {{-5, false}, {0, false}, {2, false}, {3, true}, {8, true}, {64, true}};
    for (const Case& c : cases) {
        core::CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
        driver->beginFrame(true, true, CColor(0));
        driver->drawPolygon(core::CVector2d(100.0f, 50.0f), 10.0f, CColor(0xFF112233u), c.corners);
        driver->endFrame();
        if (!c.drawn) {
            // With fewer than three corners, negative counts included, the driver must not even be
            // switched to 2D mode.
            EXPECT_TRUE(driver->calls.empty()) << c.corners << " corners";
            EXPECT_EQ(driver->getPrimitiveCount(0), 0u) << c.corners << " corners";
            // There is no recorded draw to look at, and reading draws[0] below would go out of
            // range.
            continue;
        }
        const uint32_t n = uint32_t(c.corners);
        // The order matters: 2D mode must be set before the list is drawn. Comparing the whole
        // list also shows that the polygon is drawn in one call.
        ASSERT_EQ(driver->calls, (std::vector<std::string>{"setRenderMode2D", "drawPrimitiveList"}))
            << c.corners << " corners";
        const test::SRecordedDraw& draw = driver->draws[0];
        // A strip of n lines needs n + 1 vertices, the last one closing the outline. A triangle
        // has 4 vertices and 3 lines.
        EXPECT_EQ(draw.vertexCount, n + 1) << c.corners << " corners";
        EXPECT_EQ(draw.primitiveCount, n) << c.corners << " corners";
        EXPECT_EQ(draw.indexData, nullptr) << c.corners << " corners";
        EXPECT_EQ(draw.vertexType, 0u) << c.corners << " corners";
        EXPECT_EQ(draw.primitiveType, uint32_t(PRIMITIVE_LINE_STRIP)) << c.corners << " corners";
        EXPECT_EQ(driver->getPrimitiveCount(0), n) << c.corners << " corners";
        ASSERT_EQ(draw.vertices.size(), n + 1);
        for (uint32_t i = 0; i <= n; ++i) {
            const S2DVertex& v = draw.vertices[i];
            // The remainder brings the closing vertex back to angle 0. With 8 corners, vertex 2
            // has the angle 2/8 of a full turn, so the sine is 1 and the cosine nearly 0, which
            // puts it at about (110, 50). Vertex 0 lies at (100, 60).
            const float angle = float(i % n) / float(n) * 6.2831855f;
            EXPECT_FLOAT_EQ(v.x, 100.0f + 10.0f * std::sin(angle)) << c.corners << " corners, vertex " << i;
            EXPECT_FLOAT_EQ(v.y, 50.0f + 10.0f * std::cos(angle)) << c.corners << " corners, vertex " << i;
            EXPECT_EQ(v.depth, 0.0f);
            EXPECT_EQ(v.color.color, 0xFF112233u);
            EXPECT_EQ(v.u, 0.0f);
            EXPECT_EQ(v.v, 0.0f);
        }
        // The closing vertex must match the first bit for bit. Working it out from a full turn
        // would not do, because the float sine of 6.2831855 is not exactly 0 and the outline could
        // miss its start.
        EXPECT_EQ(std::memcmp(&draw.vertices[0], &draw.vertices[n], sizeof(S2DVertex)), 0);
    }
}

TEST(NullDriver, DrawImageBatchDrawsARowOfSourceRectangles) {
    // The widths differ, 10 and 20, so a step taken from the wrong rectangle shows up in the next
    // x position.
    core::CArray<CRect<int32_t>> rects;
    rects.push_back(CRect<int32_t>(0, 0, 10, 8));
    rects.push_back(CRect<int32_t>(10, 0, 30, 8));
    struct Case {
        const char* label;
        std::vector<int32_t> indices;
        int32_t spacing;
        // Each x is the previous one plus that rectangle's width plus the spacing. For indexes 1,
        // 0, 1 with spacing 2, x is 5, then 5 + 20 + 2 = 27, then 27 + 10 + 2 = 39. A spacing of
        // -3 makes images overlap: 5 + 10 - 3 = 12.
        std::vector<int32_t> xs;
        // The rectangles that should really be drawn. It differs from the index list when some are
        // skipped: -1 and 2 are dropped and take no room, so rectangle 1 still lands at 17.
        std::vector<int32_t> rectIndices;
    };
    const Case cases[] = {
        {"two rectangles", {0, 1}, 2, {5, 17}, {0, 1}},
        {"repeats and order", {1, 0, 1}, 2, {5, 27, 39}, {1, 0, 1}},
        {"negative spacing", {0, 0}, -3, {5, 12}, {0, 0}},
        {"empty row", {}, 2, {}, {}},
        {"indexes outside the rectangles are skipped", {-1, 0, 2, 1}, 2, {5, 17}, {0, 1}},
    };
    const CRect<int32_t> clip(0, 0, 100, 100);
    for (const Case& c : cases) {
        core::CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
        core::CRefHolder<CRecordingTexture> texture(
            new CRecordingTexture(COLOR_FORMAT_A8R8G8B8, CSize(30, 8)));
        core::CArray<int32_t> indices;
        for (int32_t index : c.indices) {
            indices.push_back(index);
        }
        driver->drawImageBatch(texture.get(), CPoint2d(5, 7), rects, indices, c.spacing, &clip,
                               CColor(0x80FFFFFFu), true);
        // Stops at a wrong number of images, since the loop below indexes both lists by the
        // expected number. It is also the whole check for the empty row.
        ASSERT_EQ(driver->images.size(), c.xs.size()) << c.label;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            const test::SRecordedImage& image = driver->images[i];
            EXPECT_EQ(image.texture, texture.get()) << c.label << ", image " << i;
            EXPECT_EQ(image.position.x, c.xs[i]) << c.label << ", image " << i;
            EXPECT_EQ(image.position.y, 7) << c.label << ", image " << i;
            EXPECT_EQ(image.sourceRect.x1, rects[uint32_t(c.rectIndices[i])].x1)
                << c.label << ", image " << i;
            EXPECT_EQ(image.sourceRect.x2, rects[uint32_t(c.rectIndices[i])].x2)
                << c.label << ", image " << i;
            // The clip rectangle, the colour and the alpha choice belong to the whole row and must
            // reach each single image.
            EXPECT_TRUE(image.clipped) << c.label;
            EXPECT_EQ(image.color.color, 0x80FFFFFFu) << c.label;
            EXPECT_TRUE(image.useAlpha) << c.label;
        }
    }
}

TEST(NullDriver, DrawImageAtDrawsTheWholeSourceImageAndDrawRectAGradient) {
    core::CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    core::CRefHolder<CRecordingTexture> texture(new CRecordingTexture(COLOR_FORMAT_A8R8G8B8, CSize(64, 64)));
    // The texture is 64 x 64 but its source image is 30 x 40. The part to draw must come from the
    // source size, or the unused border would be drawn as well.
    texture->setSourceSize(CSize(30, 40));
    // A null texture is ignored and nothing is recorded, so the next call must produce the first
    // image.
    driver->drawImageAt(nullptr, CPoint2d(1, 2));
    EXPECT_TRUE(driver->images.empty());
    driver->drawImageAt(texture.get(), CPoint2d(1, 2));
    ASSERT_EQ(driver->images.size(), 1u);
    const test::SRecordedImage& image = driver->images[0];
    EXPECT_EQ(image.position.x, 1);
    EXPECT_EQ(image.position.y, 2);
    EXPECT_EQ(image.sourceRect.x1, 0);
    EXPECT_EQ(image.sourceRect.y1, 0);
    EXPECT_EQ(image.sourceRect.x2, 30);
    EXPECT_EQ(image.sourceRect.y2, 40);
    // The short form leaves out clip, colour and alpha, and they have to arrive as no clipping,
    // opaque white and no alpha.
    EXPECT_FALSE(image.clipped);
    EXPECT_EQ(image.color.color, 0xFFFFFFFFu);
    EXPECT_FALSE(image.useAlpha);

    // The single-colour form is expected to pass through the gradient form, so a driver that
    // implements the gradient gets this one too.
    driver->drawRect(CColor(0xFF000000u), CRect<int32_t>(3, 4, 5, 6), nullptr);
    ASSERT_EQ(driver->gradientRects.size(), 1u);
    EXPECT_EQ(driver->gradientRects[0].x1, 3);
    EXPECT_EQ(driver->gradientRects[0].y2, 6);
}

TEST(NullDriver, DrawVertexBufferDrawsTheBuffersOwnLists) {
    core::CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    // A null buffer is skipped without a draw call.
    driver->drawVertexBuffer(nullptr);
    EXPECT_TRUE(driver->draws.empty());

    core::CRefHolder<CPrimitiveBuffer> buffer(new CPrimitiveBuffer());
    buffer->getVertexArray().setCount(8);
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    buffer->append(nullptr, 0, quad, 6);
    buffer->append(nullptr, 0, quad, 6);
    // Set after the indices are appended, and different from what they would give: 12 indices make
    // 4 triangles as a list or 10 as a strip. The draw must use the stored 3.
    buffer->setPrimitiveCount(3);
    buffer->setPrimitiveType(PRIMITIVE_TRIANGLE_STRIP);
    driver->drawVertexBuffer(buffer.get());
    ASSERT_EQ(driver->draws.size(), 1u);
    const test::SRecordedDraw& draw = driver->draws[0];
    // The pointers must be the buffer's own, which shows that the lists are passed on without a
    // copy.
    EXPECT_EQ(draw.vertexData, buffer->getVertices());
    EXPECT_EQ(draw.indexData, buffer->getIndices());
    EXPECT_EQ(draw.vertexCount, 8u);
    EXPECT_EQ(draw.primitiveCount, 3u);
    EXPECT_EQ(draw.vertexType, 0u);
    EXPECT_EQ(draw.indexType, 0u);
    EXPECT_EQ(draw.primitiveType, uint32_t(PRIMITIVE_TRIANGLE_STRIP));
}

TEST(NullDriver, OnResizeFollowsAViewportThatCoveredTheScreen) {
    struct Case {
        const char* label;
        CRect<int32_t> viewport;
        CRect<int32_t> expected;
    };
    // The screen is 800 x 600 and grows to 1024 x 768. What decides is the size of the viewport,
    // not its place: (10, 20, 810, 620) is also 800 x 600, so it is reset to the full new screen.
    // One that matches in width alone keeps its values.
    const Case cases[] = {
        {"full screen", CRect<int32_t>(0, 0, 800, 600), CRect<int32_t>(0, 0, 1024, 768)},
        {"screen-sized but moved", CRect<int32_t>(10, 20, 810, 620), CRect<int32_t>(0, 0, 1024, 768)},
        {"smaller viewport", CRect<int32_t>(10, 10, 100, 100), CRect<int32_t>(10, 10, 100, 100)},
        {"only as wide", CRect<int32_t>(0, 0, 800, 500), CRect<int32_t>(0, 0, 800, 500)},
    };
    for (const Case& c : cases) {
        core::CRefHolder<CRecordingDriver> driver(new CRecordingDriver(CSize(800, 600)));
        // Must come before onResize(), which compares the viewport with the old screen size.
        driver->setViewport(c.viewport);
        driver->onResize(CSize(1024, 768));
        const CRect<int32_t>& viewport = driver->getViewport();
        EXPECT_EQ(viewport.x1, c.expected.x1) << c.label;
        EXPECT_EQ(viewport.y1, c.expected.y1) << c.label;
        EXPECT_EQ(viewport.x2, c.expected.x2) << c.label;
        EXPECT_EQ(viewport.y2, c.expected.y2) << c.label;
        // The screen size follows in each case, even where the viewport is kept.
        EXPECT_EQ(driver->getScreenSize().width, 1024) << c.label;
        EXPECT_EQ(driver->getScreenSize().height, 768) << c.label;
    }
}

TEST(NullDriver, LightsAreCopiedIntoTheList) {
    core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
    CLight light;
    light.radius = 7.5f;
    light.type = LIGHT_SPOT;
    light.position = core::CVector3d(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(driver->addLight(light), 0);
    // Changing the local light after it was added must not reach the stored one, which still
    // answers 7.5 below. The same variable can therefore be reused for the next light.
    light.radius = 9.0f;
    EXPECT_EQ(driver->addLight(light), 1);
    ASSERT_EQ(driver->getLightCount(), 2u);
    ASSERT_NE(driver->getLight(0), nullptr);
    EXPECT_EQ(driver->getLight(0)->radius, 7.5f);
    EXPECT_EQ(driver->getLight(0)->type, uint32_t(LIGHT_SPOT));
    EXPECT_EQ(driver->getLight(0)->position, light.position);
    EXPECT_EQ(driver->getLight(1)->radius, 9.0f);
    // An index past the end gives null. After removeAllLights() that holds for index 0 as well.
    EXPECT_EQ(driver->getLight(2), nullptr);
    driver->removeAllLights();
    EXPECT_EQ(driver->getLightCount(), 0u);
    EXPECT_EQ(driver->getLight(0), nullptr);
}

TEST(NullDriver, TexturesAreMadeFromImagesThatHavePixels) {
    core::CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    // A null image gives no texture and is not an error that stops the caller.
    EXPECT_EQ(driver->createTextureFromImage(nullptr), nullptr);

    core::CRefHolder<IDeviceTexture> empty(driver->createEmptyTexture(CSize(16, 8), COLOR_FORMAT_R8G8B8));
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty->getSize().width, 16);
    EXPECT_EQ(empty->getSize().height, 8);
    EXPECT_EQ(empty->getColorFormat(), uint32_t(COLOR_FORMAT_R8G8B8));

    struct Case {
        const char* label;
        CSize size;
    };
    // The longest side allowed is 16384, so 16385 is the first size refused, in either direction.
    // A negative side is refused as well.
    const Case tooLarge[] = {
        {"too wide", CSize(16385, 1)}, {"too high", CSize(1, 16385)}, {"negative", CSize(-4, 4)}};
    for (const Case& c : tooLarge) {
        // The creation above was recorded, so the list is emptied first. The check on calls then
        // shows that a bad size is turned away before any call is recorded.
        driver->clearRecord();
        CLogCapture capture;
        EXPECT_EQ(driver->createEmptyTexture(c.size, COLOR_FORMAT_A8R8G8B8), nullptr) << c.label;
        EXPECT_TRUE(driver->calls.empty()) << c.label;
    }

    // Null pixel data is accepted, and the image is still created with the wanted format and size.
    // The caller gets one reference and must release it.
    CSoftwareImage* image =
        driver->createImageFromData(COLOR_FORMAT_A1R5G5B5, CSize(4, 2), nullptr, false, false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getColorFormat(), uint32_t(COLOR_FORMAT_A1R5G5B5));
    EXPECT_EQ(image->getSize().width, 4);
    EXPECT_EQ(image->getCreationParams().getOwner(), nullptr);
    core::CRefHolder<IDeviceTexture> texture(driver->createTextureFromImage(image));
    ASSERT_NE(texture.get(), nullptr);
    EXPECT_EQ(texture->getSize().width, 4);
    // Making a texture takes no lasting reference on the image, so the image can be released while
    // the texture lives on.
    EXPECT_EQ(image->getReferenceCount(), 1);
    image->release();

    CLogCapture capture;
    // The width is exactly at 16384 and the height one above it, so one side too long is enough
    // for an image to be refused as well.
    EXPECT_EQ(driver->createImageFromData(COLOR_FORMAT_A8R8G8B8, CSize(16384, 16385), nullptr, false, false),
              nullptr);
}

namespace {

struct SKeyPixels {
    const char* label;
    uint32_t format;
    // Chooses the call under test. When true the key is read from the texture at position and
    // color is ignored; when false it is the other way round.
    bool fromPixel;
    CPoint2d position;
    uint32_t color;
    // Pixel i lies at column i % 3 and row i / 3, so the fourth value is the first pixel of the
    // second row.
    std::vector<uint32_t> before;
    std::vector<uint32_t> after;
    // Null means success, and nothing may be logged. With a text, the pixels in after must equal
    // those in before.
    const char* error;
};

} // namespace

// Pixels that match the key, whatever their alpha, become 0, and the others become opaque. With
// the key 0x00FF00FF, 0x12FF00FF turns into 0 and 0x00FF00FE into 0xFFFF00FE. In 16 bits the key
// 0x00FF0000 becomes 0x7C00, so 0x7C00 and 0xFC00 are both cleared, and 0x03E0 gains the alpha bit
// and becomes 0x83E0.
TEST(NullDriver, ColourKeys) {
    // 3 x 2 textures, pixels row by row.
    const SKeyPixels cases[] = {
        {"32-bit key colour, alpha ignored",
         COLOR_FORMAT_A8R8G8B8,
         false,
         CPoint2d(),
         0x00FF00FF,
         {0x12FF00FF, 0x00FF00FE, 0xFF000000, 0x00000000, 0xFFFF00FF, 0x7F123456},
         {0x00000000, 0xFFFF00FE, 0xFF000000, 0xFF000000, 0x00000000, 0xFF123456},
         nullptr},
        {"16-bit key colour",
         COLOR_FORMAT_A1R5G5B5,
         false,
         CPoint2d(),
         0x00FF0000,
         {0x7C00, 0xFC00, 0x03E0, 0x001F, 0x7C01, 0x0000},
         {0x0000, 0x0000, 0x83E0, 0x801F, 0xFC01, 0x8000},
         nullptr},
        {"32-bit key pixel",
         COLOR_FORMAT_A8R8G8B8,
         true,
         CPoint2d(1, 1),
         0,
         {0x00ABCDEF, 0x10000000, 0x00ABCDEF, 0x00000000, 0x80ABCDEF, 0x00ABCDEE},
         {0x00000000, 0xFF000000, 0x00000000, 0xFF000000, 0x00000000, 0xFFABCDEE},
         nullptr},
        {"16-bit key pixel",
         COLOR_FORMAT_A1R5G5B5,
         true,
         CPoint2d(2, 0),
         0,
         {0x1234, 0x9234, 0x0001, 0x8001, 0x0000, 0x7FFF},
         {0x9234, 0x9234, 0x0000, 0x0000, 0x8000, 0xFFFF},
         nullptr},
        {"unsupported format",
         COLOR_FORMAT_R5G6B5,
         false,
         CPoint2d(),
         0,
         {1, 2, 3, 4, 5, 6},
         {1, 2, 3, 4, 5, 6},
         "ERR: Error: Unsupported texture color format for making color key channel."},
        {"pixel left of the texture",
         COLOR_FORMAT_A8R8G8B8,
         true,
         CPoint2d(-1, 0),
         0,
         {1, 2, 3, 4, 5, 6},
         {1, 2, 3, 4, 5, 6},
         "ERR: Error: Colour key position outside the texture."},
        {"pixel right of the texture",
         COLOR_FORMAT_A8R8G8B8,
         true,
         CPoint2d(3, 0),
         0,
         {1, 2, 3, 4, 5, 6},
         {1, 2, 3, 4, 5, 6},
         "ERR: Error: Colour key position outside the texture."},
        {"pixel below the texture",
         COLOR_FORMAT_A1R5G5B5,
         true,
         CPoint2d(0, 2),
         0,
         {1, 2, 3, 4, 5, 6},
         {1, 2, 3, 4, 5, 6},
         "ERR: Error: Colour key position outside the texture."},
    };
    for (const SKeyPixels& c : cases) {
        core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
        core::CRefHolder<CRecordingTexture> texture(new CRecordingTexture(c.format, CSize(3, 2)));
        for (uint32_t i = 0; i < 6; ++i) {
            texture->setPixel(i % 3, i / 3, c.before[i]);
        }
        CLogCapture capture;
        if (c.fromPixel) {
            // Position (1, 1) is pixel 4, so the key is 0x80ABCDEF without its alpha and clears
            // pixels 0, 2 and 4. In a 3 x 2 texture, column 3 and row 2 are the first positions
            // outside.
            driver->makeColorKeyFromPixel(texture.get(), c.position);
        } else {
            driver->makeColorKeyFromColor(texture.get(), CColor(c.color));
        }
        const std::vector<std::string> lines = capture.lines();
        for (uint32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(texture->getPixel(i % 3, i / 3), c.after[i]) << c.label << ", pixel " << i;
        }
        if (c.error) {
            ASSERT_EQ(lines.size(), 1u) << c.label;
            EXPECT_EQ(lines[0], c.error) << c.label;
            // The format and the position are checked before the texture is locked, so a refused
            // call never touches the pixels.
            EXPECT_EQ(texture->lockCount, 0) << c.label;
        } else {
            EXPECT_TRUE(lines.empty()) << c.label;
            // One lock must do for both reading the key pixel and changing the texture. It has to
            // be writable, as the pixels are changed in place.
            EXPECT_EQ(texture->lockCount, 1) << c.label;
            EXPECT_FALSE(texture->lastLockReadOnly) << c.label;
        }
        // A missing unlock would leave the texture locked after the call. In the error cases both
        // counts are 0.
        EXPECT_EQ(texture->unlockCount, texture->lockCount) << c.label;
    }
}

TEST(NullDriver, ColourKeysWalkWholeRowsAndSurviveAFailedLock) {
    core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
    {
        // Rows of 3 pixels' pitch on a texture 2 pixels wide: the padding pixel is walked too.
        core::CRefHolder<CRecordingTexture> texture(
            new CRecordingTexture(COLOR_FORMAT_A8R8G8B8, CSize(2, 2), 12));
        texture->setPixel(2, 0, 0x00000001);
        texture->setPixel(2, 1, 0x00FFFFFF);
        // The key's alpha is ignored, so 0x00FFFFFF in the padding of the second row matches and
        // is cleared, while 0x00000001 in the first row becomes opaque. The pitch of 12 bytes is 3
        // pixels of 4 bytes.
        driver->makeColorKeyFromColor(texture.get(), CColor(0xFFFFFFFFu));
        EXPECT_EQ(texture->getPixel(0, 0), 0xFF000000u);
        EXPECT_EQ(texture->getPixel(2, 0), 0xFF000001u);
        EXPECT_EQ(texture->getPixel(2, 1), 0x00000000u);
    }
    {
        core::CRefHolder<CRecordingTexture> texture(
            new CRecordingTexture(COLOR_FORMAT_A8R8G8B8, CSize(2, 2)));
        // A failed lock must give one error line for each call and leave the pixels as they were.
        // It must not be followed by an unlock, because nothing was locked.
        texture->setLockFails(true);
        texture->setPixel(0, 0, 0x00123456);
        CLogCapture capture;
        driver->makeColorKeyFromPixel(texture.get(), CPoint2d(0, 0));
        driver->makeColorKeyFromColor(texture.get(), CColor(0));
        const std::vector<std::string> lines = capture.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "ERR: Could not lock texture for making color key channel.");
        EXPECT_EQ(lines[1], lines[0]);
        EXPECT_EQ(texture->getPixel(0, 0), 0x00123456u);
        EXPECT_EQ(texture->unlockCount, 0);
    }
    CLogCapture capture;
    // Null textures are ignored silently, unlike a failed lock, which is logged.
    driver->makeColorKeyFromColor(nullptr, CColor(0));
    driver->makeColorKeyFromPixel(nullptr, CPoint2d(0, 0));
    EXPECT_TRUE(capture.lines().empty());
}

namespace {

// Records the program texts the file forms hand to the text forms.
class CProgramTextDriver final : public CBaseDriver {
public:
    explicit CProgramTextDriver(io::IVirtualFileSystem* fileSystem = nullptr)
        : CBaseDriver(SVideoParams(), fileSystem) {}

    // Answers 40 where the other text form answers 41, so a test can tell from the result which of
    // the two a file form has called.
    int32_t addHighLevelProgramMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                        uint32_t vertexTarget, const char* pixelProgram, const char*,
                                        uint32_t pixelTarget, IShaderConstantsCallback*,
                                        uint32_t baseMaterial, int32_t userData) override {
        record(vertexProgram, pixelProgram);
        entryPoint = vertexEntryPoint ? vertexEntryPoint : "";
        // Packs both targets into one number, with the vertex target in the tens: 2 and 3 give 23.
        // This stays readable while the pixel target is below 10.
        targets = vertexTarget * 10 + pixelTarget;
        base = baseMaterial;
        user = userData;
        ++calls;
        return 40;
    }
    int32_t addProgramMaterial(const char* vertexProgram, const char* pixelProgram, IShaderConstantsCallback*,
                               uint32_t baseMaterial, int32_t userData) override {
        record(vertexProgram, pixelProgram);
        base = baseMaterial;
        user = userData;
        ++calls;
        return 41;
    }

    // "(null)" stands for a null text.
    std::string vertexText;
    std::string pixelText;
    std::string entryPoint;
    uint32_t targets = 0;
    uint32_t base = 0;
    int32_t user = 0;
    int calls = 0;

private:
    // Private, so an instance cannot live on the stack or be deleted from outside. It has to be
    // given up by reference counting.
    ~CProgramTextDriver() override = default;
    // Copies the texts, so a test can read them after the call without depending on how long the
    // caller keeps its buffers.
    void record(const char* vertexProgram, const char* pixelProgram) {
        vertexText = vertexProgram ? vertexProgram : "(null)";
        pixelText = pixelProgram ? pixelProgram : "(null)";
    }
};

// Makes a file whose length is that of the text. The spare byte at the end is neither set nor
// counted, so the terminator that record() needs must come from the code that reads the file. The
// caller gets one reference and has to release it.
io::IInputFile* memoryFile(const std::string& text) {
    uint8_t* data = new uint8_t[text.size() + 1];
    std::memcpy(data, text.data(), text.size());
    return new io::CMemoryFile(data, int32_t(text.size()), core::CStringW(u"program"), true);
}

} // namespace

// The base versions of both text forms answer -1 and log one line each at information level. A
// driver with programs has to override them, as CProgramTextDriver does.
TEST(NullDriver, ProgramMaterialsAreNotAvailable) {
    core::CRefHolder<IDriver> driver(createNullDriver(SVideoParams(), nullptr));
    CBaseDriver* base = static_cast<CBaseDriver*>(driver.get());
    CLogCapture capture;
    EXPECT_EQ(base->addHighLevelProgramMaterial("v", "main", 0, "p", "main", 0, nullptr, 0, 0), -1);
    EXPECT_EQ(base->addProgramMaterial("v", "p", nullptr, 0, 0), -1);
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "INF: High level shader materials not available (yet) in this driver, sorry");
    EXPECT_EQ(lines[1], "INF: Shader materials not implemented yet in this driver, sorry.");
}

TEST(NullDriver, ProgramFilesAreReadWhole) {
    struct Case {
        const char* label;
        const char* vertex;
        const char* pixel;
        bool sameFile;
        // An empty file must arrive as a null text and not as an empty string, so the text form
        // sees it just as it sees a missing program.
        const char* vertexText;
        const char* pixelText;
    };
    const Case cases[] = {
        {"two files", "vs text", "ps text", false, "vs text", "ps text"},
        {"one file for both", "shared", nullptr, true, "shared", "shared"},
        {"no pixel file", "vs only", nullptr, false, "vs only", "(null)"},
        {"an empty file gives no text", "", "ps", false, "(null)", "ps"},
    };
    for (const Case& c : cases) {
        for (bool highLevel : {true, false}) {
            core::CRefHolder<CProgramTextDriver> driver(new CProgramTextDriver());
            io::IInputFile* vertex = memoryFile(c.vertex);
            // For a shared file both arguments are the same pointer. Reading it twice would find
            // it at its end the second time, so the text has to be read once and used for both
            // programs.
            io::IInputFile* pixel = c.sameFile ? vertex : c.pixel ? memoryFile(c.pixel) : nullptr;
            const int32_t result =
                highLevel ? driver->addHighLevelProgramMaterialFromFiles(vertex, "vmain", 2, pixel, "pmain",
                                                                         3, nullptr, 24, 77)
                          : driver->addProgramMaterialFromFiles(vertex, pixel, nullptr, 24, 77);
            EXPECT_EQ(result, highLevel ? 40 : 41) << c.label;
            EXPECT_EQ(driver->vertexText, c.vertexText) << c.label;
            EXPECT_EQ(driver->pixelText, c.pixelText) << c.label;
            EXPECT_EQ(driver->base, 24u) << c.label;
            EXPECT_EQ(driver->user, 77) << c.label;
            if (highLevel) {
                EXPECT_EQ(driver->entryPoint, "vmain") << c.label;
                EXPECT_EQ(driver->targets, 23u) << c.label;
            }
            // The file forms neither keep nor release the files, so the caller's single reference
            // is still there to give up.
            EXPECT_EQ(vertex->getReferenceCount(), 1) << c.label;
            vertex->release();
            // A shared file was already released through vertex, and a second release would use an
            // object that is gone.
            if (pixel && pixel != vertex) {
                pixel->release();
            }
        }
    }
}

TEST(NullDriver, ProgramFilesAreOpenedByNameThroughTheFileSystem) {
    test::CTempFolder folder;
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // driver opens the file.
    std::ofstream(folder.file("shader.vs")) << "vertex program";
    std::ofstream(folder.file("shader.ps")) << "pixel program";
    // The table below stores bare pointers into these strings, so they have to live until the loop
    // has ended.
    const core::CStringW vertexName = test::wide(folder.file("shader.vs"));
    const core::CStringW pixelName = test::wide(folder.file("shader.ps"));
    const core::CStringW missingName = test::wide(folder.file("missing.ps"));
    struct Case {
        const char* label;
        const char16_t* vertex;
        const char16_t* pixel;
        // Written for the low-level form. The check below turns 41 into 40 for the high-level
        // form, and -1 means failure for both.
        int32_t result;
        const char* vertexText;
        const char* pixelText;
        // The text names the file that could not be opened and says which program it was for.
        std::string warning;
    };
    const Case cases[] = {
        {"both files", vertexName.c_str(), pixelName.c_str(), 41, "vertex program", "pixel program", ""},
        {"no names", nullptr, nullptr, 41, "(null)", "(null)", ""},
        {"pixel file only", nullptr, pixelName.c_str(), 41, "(null)", "pixel program", ""},
        {"missing vertex file", missingName.c_str(), pixelName.c_str(), -1, "", "",
         "WRN: Could not open vertex shader program file: " + folder.file("missing.ps")},
        {"missing pixel file", vertexName.c_str(), missingName.c_str(), -1, "", "",
         "WRN: Could not open pixel shader program file: " + folder.file("missing.ps")},
    };
    // Shared by the drivers made in the loop and held by a raw pointer, so that its count can be
    // checked at the end.
    io::CVirtualFileSystem* fileSystem = new io::CVirtualFileSystem(nullptr);
    for (const Case& c : cases) {
        for (bool highLevel : {true, false}) {
            core::CRefHolder<CProgramTextDriver> driver(new CProgramTextDriver(fileSystem));
            CLogCapture capture;
            const int32_t result =
                highLevel ? driver->addHighLevelProgramMaterialFromFileNames(c.vertex, "main", 0, c.pixel,
                                                                             "main", 0, nullptr, 0, 5)
                          : driver->addProgramMaterialFromFileNames(c.vertex, c.pixel, nullptr, 0, 5);
            const std::vector<std::string> lines = capture.lines();
            EXPECT_EQ(result, c.result == -1 ? -1 : highLevel ? 40 : 41) << c.label;
            if (c.result == -1) {
                // If one of the files cannot be opened, neither text form may be called, even when
                // the other file was found.
                EXPECT_EQ(driver->calls, 0) << c.label;
                ASSERT_EQ(lines.size(), 1u) << c.label;
                EXPECT_EQ(lines[0], c.warning) << c.label;
            } else {
                // A null name means that no such program is wanted. It is passed on as a null text
                // without a warning.
                EXPECT_TRUE(lines.empty()) << c.label;
                EXPECT_EQ(driver->vertexText, c.vertexText) << c.label;
                EXPECT_EQ(driver->pixelText, c.pixelText) << c.label;
                EXPECT_EQ(driver->user, 5) << c.label;
            }
        }
    }
    // The drivers have gone out of scope by now, so a count above 1 would mean that a driver or an
    // opened file still held the file system.
    EXPECT_EQ(fileSystem->getReferenceCount(), 1);
    fileSystem->release();
}

TEST(NullDriver, HoldsTheFileSystemAndMakesEmptyPropertySets) {
    io::CVirtualFileSystem* fileSystem = new io::CVirtualFileSystem(nullptr);
    IDriver* driver = createNullDriver(SVideoParams(), fileSystem);
    EXPECT_EQ(fileSystem->getReferenceCount(), 2);
    CMaterial material;
    // Differs from the start type 0, so that a reset by fillMaterialFromProperties() would be
    // noticed below.
    material.materialType = MATERIAL_TRANS_ADD;
    // The set comes back empty although the material was changed, and with one reference that the
    // caller must release.
    CProperties* properties = driver->createPropertiesFromMaterial(material);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->getCount(), 0u);
    EXPECT_EQ(properties->getOwner(), nullptr);
    EXPECT_EQ(properties->getReferenceCount(), 1);
    // Filling from a set without entries must leave the material type as it was.
    driver->fillMaterialFromProperties(material, properties);
    EXPECT_EQ(material.materialType, uint32_t(MATERIAL_TRANS_ADD));
    properties->release();
    driver->release();
    // Destroying the driver gives back the reference it took on creation.
    EXPECT_EQ(fileSystem->getReferenceCount(), 1);
    fileSystem->release();
}
