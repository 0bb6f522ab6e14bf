/*
 * Plays key frame actions on a stage node and compares the node's values and events after steps of
 * simulated time. The action is built from XML text, started by applying the state S and driven by
 * the stage's ticks. Its place is an index, the last key reached, and the time since that key; a
 * key's t counts from the key before it, so the duration is the sum of the t values. Other tests
 * leave the clock alone and cover reading and writing the XML, replacing the property set and
 * cloning.
 */
#include "engine/scene/KeyFrame.h"
#include "engine/core/Properties.h"
#include "engine/core/PropertyData.h"
#include "engine/core/Random.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SetProps.h"
#include "tests/support/MathPrinters.h"
#include "tests/support/SceneSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tov::core::CName;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::core::CVector3d;
using tov::scene::CKeyFrame;
using tov::scene::CKeyFrameEntry;

using Log = std::vector<std::string>;

// A key frame on Position, read from its keys: t, then the attributes after it, then x.
std::string positionKeys(const std::vector<std::string>& keys, const std::string& attributes = "") {
    // The attributes go in directly behind the closing quote of Type, so a text that isn't empty
    // has to begin with a space. Keys are pasted in as they are, without escaping.
    std::string text = "<Animator Type=\"KeyFrame\"" + attributes +
                       "><Properties><vector3d Name=\"Position\" Value=\"0;0;0\" /></Properties>";
    for (const std::string& key : keys) {
        text += "<KeyFrame " + key + " />";
    }
    return text + "</Animator>";
}

// The node n of a stage plays state S, whose one timed action is the key frame given.
class KeyFrameTest : public ::testing::Test {
protected:
    // Builds the states anew and applies S, which already gives the node the value of the start
    // point before any tick. The pointer returned is borrowed from the state's animator, so a test
    // takes the new one after each further call. It is null when the first action is no key frame.
    CKeyFrame* play(const std::string& animator, bool inScene = true) {
        EXPECT_TRUE(stage.build("<States><State Name=\"S\">" + animator + "</State></States>", inScene));
        stage.node->applyState(CName("S"), nullptr, CName());
        return tov::castTo<CKeyFrame>(animatorOfS()->getAction(0));
    }
    tov::scene::CAnimator* animatorOfS() const { return stage.node->getStateAnimator(CName("S")); }
    float x() const { return stage.node->getPosition().x; }

    // Declared before the stage, which is given its address, so that the log is still there while
    // the stage is being destroyed.
    Log log;
    tov::test::SStateStage stage{&log};
};

// Ticks of the scene's task manager (ms), each followed by the x expected and the node's events.
struct STick {
    // The length of this step, not a point on the clock: 250 followed by 750 stands at 1000 ms.
    uint32_t ms;
    float x;
    // An empty list is an expectation too: the tick must not log anything.
    Log events;
};

// The clock is summed only for the failure messages. What the action has to do follows from the
// steps alone.
void runTicks(tov::test::SStateStage& stage, Log& log, const std::vector<STick>& ticks, const char* label) {
    uint32_t clock = 0;
    for (const STick& tick : ticks) {
        // Emptied before the tick, so that lines of an earlier step can't be taken for those of
        // this one.
        log.clear();
        stage.tick(tick.ms);
        clock += tick.ms;
        EXPECT_NEAR(stage.node->getPosition().x, tick.x, 1e-3) << label << " at " << clock << " ms";
        EXPECT_EQ(log, tick.events) << label << " at " << clock << " ms";
    }
}

TEST_F(KeyFrameTest, KeysMoveSegmentBySegment) {
    struct Case {
        const char* label;
        std::vector<std::string> keys;
        int32_t duration;
        bool loops;
        std::vector<STick> ticks;
    };
    // The end of the action and its wrap log the same three ids; the word after 75 is what tells
    // them apart.
    const Log finished = {"n 75", "n 77 S", "p 80 S"};
    // Only the first wrap is told. In the loop back to the first key, 50 + 140 + 20 is 210 ms, 10
    // ms into the second turn, and the wrap is logged there. The next two steps pass the end again
    // in silence: 200 ms more gives x 10 once more, and 100030 more makes 100440, which modulo 200
    // is 40.
    const Log wrapped = {"n 75 wrapped", "n 77 S", "p 80 S"};
    // A key with i="0" is approached in a straight line from the key before: at 1500 ms the linear
    // case is halfway from 100 to 300, so x is 200. A key without i is not approached at all; the
    // old value holds until its time is reached, so the holding case still has 0 at 980 ms and has
    // 100 at 1020. A key with g continues at the key of that index. In the loop into the middle,
    // 350 ms is 50 past the end, which is 50 past key 1, so x is 150.
    const Case cases[] = {
        {"linear",
         {R"(t="0" Value0="0;0;0")", R"(t="1000" i="0" Value0="100;0;0")",
          R"(t="1000" i="0" Value0="300;0;0")"},
         2000,
         false,
         {{250, 25, {}},
          {750, 100, {}},
          {500, 200, {}},
          {480, 296, {}},
          {20, 300, finished},
          {500, 300, {}}}},
        {"holding keys",
         {R"(t="0" Value0="0;0;0")", R"(t="1000" Value0="100;0;0")", R"(t="1000" Value0="300;0;0")"},
         2000,
         false,
         {{500, 0, {}}, {480, 0, {}}, {40, 100, {}}, {900, 100, {}}, {80, 300, finished}}},
        {"a hold after a move",
         {R"(t="0" Value0="0;0;0")", R"(t="1000" i="0" Value0="100;0;0")", R"(t="1000" Value0="300;0;0")"},
         2000,
         false,
         {{500, 50, {}}, {520, 100, {}}, {500, 100, {}}, {500, 300, finished}}},
        {"one long step",
         {R"(t="0" Value0="0;0;0")", R"(t="1000" i="0" Value0="100;0;0")",
          R"(t="1000" i="0" Value0="300;0;0")"},
         2000,
         false,
         {{5000, 300, finished}}},
        {"a loop back to the first key",
         {R"(t="0" Value0="0;0;0")", R"(t="100" i="0" Value0="100;0;0")",
          R"(t="100" i="0" g="0" Value0="0;0;0")"},
         200,
         true,
         {{50, 50, {}}, {140, 10, {}}, {20, 10, wrapped}, {200, 10, {}}, {100030, 40, {}}}},
        {"a loop into the middle",
         {R"(t="0" Value0="0;0;0")", R"(t="100" i="0" Value0="100;0;0")", R"(t="100" i="0" Value0="200;0;0")",
          R"(t="100" i="0" g="1" Value0="100;0;0")"},
         300,
         true,
         {{250, 150, {}}, {100, 150, wrapped}, {150, 100, {}}}},
    };
    for (const Case& c : cases) {
        CKeyFrame* keyFrame = play(positionKeys(c.keys));
        ASSERT_NE(keyFrame, nullptr) << c.label;
        EXPECT_EQ(x(), 0.0f) << c.label;
        // For a loop this is one pass from the first key to the last. The loop into the middle
        // reports 300, though its later turns take only 200.
        EXPECT_EQ(keyFrame->getDuration(), c.duration) << c.label;
        runTicks(stage, log, c.ticks, c.label);
        EXPECT_EQ(keyFrame->getTaskManager() != nullptr, c.loops)
            << c.label << ": only a loop stays scheduled";
    }
}

TEST_F(KeyFrameTest, ThePositionAddsTheKeysPassedToTheTimeSinceTheLast) {
    CKeyFrame* keyFrame = play(positionKeys({R"(t="40" Value0="0;0;0")", R"(t="1000" i="0" Value0="100;0;0")",
                                             R"(t="500" i="0" Value0="0;0;0")"}));
    // 40 + 1000 + 500, the first key's own t included.
    EXPECT_EQ(keyFrame->getDuration(), 1540);
    EXPECT_EQ(keyFrame->getPosition(), 40.0f) << "the first key's t counts";
    // The action starts at key 0, so the 1000 ms to key 1 are used up first and 100 ms are left
    // over. The position is then 40 + 1000 for the keys passed, plus those 100.
    stage.tick(1100);
    EXPECT_EQ(keyFrame->getIndex(), 1u);
    EXPECT_EQ(keyFrame->getTime(), 100.0f);
    EXPECT_EQ(keyFrame->getPosition(), 1140.0f);
}

TEST_F(KeyFrameTest, TheTimeShiftMovesTheStart) {
    const std::vector<std::string> keys = {R"(t="0" Value0="0;0;0")", R"(t="1000" i="0" Value0="100;0;0")",
                                           R"(t="1000" i="0" Value0="300;0;0")"};
    CKeyFrame* keyFrame = play(positionKeys(keys, R"( TimeShift="500")"));
    // The shift acts at the start, before any tick: 500 ms is half of the first segment, so x is
    // 50. With 600 ms more the action is 100 ms into the second one, which rises by 200 in 1000
    // ms, giving 120.
    EXPECT_EQ(keyFrame->getPosition(), 500.0f);
    EXPECT_EQ(x(), 50.0f);
    stage.tick(600);
    EXPECT_NEAR(x(), 120.0f, 1e-3);

    // A negative shift starts at the generator's next multiply-with-carry draw modulo the length,
    // plus 1.
    const uint32_t seed = 20240612u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    // A second generator with the same seed foretells the draws of the engine's own. The two stay
    // in step only as long as one play makes exactly one draw.
    CRefHolder<tov::core::CRandom> oracle(new tov::core::CRandom());
    oracle->seed(seed);
    tov::getEngineServices()->getRandom()->seed(seed);
    for (int round = 0; round < 3; ++round) {
        // The remainder runs from 0 to 1999, so the start lies between 1 and 2000: never at the
        // very beginning, but possibly at the last key.
        const uint32_t expected = oracle->nextMwc() % 2000 + 1;
        keyFrame = play(positionKeys(keys, R"( TimeShift="-1")"));
        EXPECT_EQ(keyFrame->getPosition(), static_cast<float>(expected)) << "round " << round;
        // The first segment rises by 1 in 10 ms, the second by 1 in 5 ms. A start at 1500, for
        // example, gives 100 + 500 / 5 = 200.
        const float x0 = expected <= 1000 ? expected / 10.0f : 100.0f + (expected - 1000) / 5.0f;
        EXPECT_NEAR(x(), x0, 1e-3) << "round " << round;
    }
    // Keys without length have no random point: they start at the start.
    keyFrame = play(positionKeys({R"(t="0" Value0="7;0;0")"}, R"( TimeShift="-5")"));
    // The only key has t 0, so the length is 0 and there is nothing to take a remainder by. The
    // key's value is still given at once.
    EXPECT_EQ(keyFrame->getPosition(), 0.0f);
    EXPECT_EQ(x(), 7.0f);
    // A draw made for the key without length would have moved the engine's generator one step
    // ahead, and the two would differ here.
    EXPECT_EQ(tov::getEngineServices()->getRandom()->nextMwc(), oracle->nextMwc()) << "no draw was made";
}

TEST_F(KeyFrameTest, AStopWithJumpGivesTheLastKey) {
    struct Case {
        const char* label;
        uint32_t before;
        bool jump;
        float expected;
    };
    // Without the jump the node keeps the value it had at the stop, 50 after half of the first
    // segment. With the jump it gets the last key's 300, unless the action has already finished.
    const Case cases[] = {
        {"jump midway", 500, true, 300.0f},
        {"no jump", 500, false, 50.0f},
        {"jump at the last key", 2500, true, -1.0f},
    };
    for (const Case& c : cases) {
        play(positionKeys({R"(t="0" Value0="0;0;0")", R"(t="1000" i="0" Value0="100;0;0")",
                           R"(t="1000" i="0" Value0="300;0;0")"}));
        stage.tick(c.before);
        // A value set meanwhile shows whether the stop gave any.
        if (c.before > 2000) {
            // The keys are over after 2000 ms, so at 2500 the node already has 300 and a second
            // write of it wouldn't be noticed. With -1 in its place, a stop that wrote the last
            // key again would show.
            stage.node->setPosition(CVector3d(-1.0f, 0.0f, 0.0f));
        }
        animatorOfS()->stop(c.jump);
        EXPECT_NEAR(x(), c.expected, 1e-3) << c.label;
    }
}

TEST_F(KeyFrameTest, KeyAttributesAreReadWithinTheirRanges) {
    struct Case {
        const char* attributes;
        int32_t g;
        int32_t i;
        uint32_t t;
    };
    // The attributes under test belong to the third of three keys, so g may be 0 to 2, the key
    // itself included, and 3 falls back to -1. For i the value 30 is kept, while 31 and -2 give
    // -1. In both fields -1 is also what an absent attribute gives. A t of -1 is not refused: it
    // wraps to the largest unsigned value.
    const Case cases[] = {
        {R"(t="5" i="31")", -1, -1, 5},
        {R"(i="-2")", -1, -1, 0},
        {R"(i="30")", -1, 30, 0},
        {R"(i="0" g="0")", 0, 0, 0},
        {R"(g="2")", 2, -1, 0},
        {R"(g="3")", -1, -1, 0},
        {R"(g="-5" t="-1")", -1, -1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        CRefHolder<CKeyFrame> keyFrame(new CKeyFrame());
        ASSERT_TRUE(
            tov::test::loadActionText(keyFrame.get(), positionKeys({R"(t="0")", R"(t="0")", c.attributes})))
            << c.attributes;
        ASSERT_EQ(keyFrame->getEntries().size(), 3u) << c.attributes;
        const CKeyFrameEntry& key = keyFrame->getEntries()[2];
        EXPECT_EQ(key.g, c.g) << c.attributes;
        EXPECT_EQ(key.i, c.i) << c.attributes;
        EXPECT_EQ(key.t, c.t) << c.attributes;
    }
}

TEST_F(KeyFrameTest, JumpsThatCircleEnd) {
    // A circle of keys without time never uses up the time; a loop with time drops its turns.
    struct Case {
        const char* label;
        std::vector<std::string> keys;
        const char* attributes;
    };
    const Case cases[] = {
        {"keys without time jumping back",
         {R"(t="0" Value0="1;0;0")", R"(t="0" Value0="2;0;0")", R"(t="0" g="0" Value0="3;0;0")"},
         ""},
        {"a middle key jumping back",
         {R"(t="0" Value0="1;0;0")", R"(t="0" g="0" Value0="2;0;0")", R"(t="100" Value0="3;0;0")"},
         ""},
        {"a long start over a short loop",
         {R"(t="0" Value0="0;0;0")", R"(t="1" i="0" Value0="1;0;0")", R"(t="2" i="0" g="0" Value0="3;0;0")"},
         R"( TimeShift="2000000000")"},
    };
    for (const Case& c : cases) {
        CKeyFrame* keyFrame = play(positionKeys(c.keys, c.attributes));
        ASSERT_NE(keyFrame, nullptr) << c.label;
        // The middle step is larger than the 2147483647 that fits into a signed 32-bit number, so
        // time carried in one would turn negative here.
        for (uint32_t ms : {20u, 4000000000u, 20u}) {
            stage.tick(ms);
        }
        // Which key a circle without time comes to rest on is left open; the index only has to be
        // one of the keys.
        EXPECT_LT(keyFrame->getIndex(), c.keys.size()) << c.label;
        EXPECT_NE(keyFrame->getTaskManager(), nullptr) << c.label << ": a loop stays scheduled";
    }
    // Whole turns of a loop are dropped: 2000000000 ms is 666666666 turns of 3 ms and 2 ms more.
    CKeyFrame* keyFrame = play(positionKeys(cases[2].keys, cases[2].attributes));
    // Key 1 is reached 1 ms into the turn, which leaves 1 of the 2 ms left over. That is half of
    // the segment from 1 to 3, so x is 2.
    EXPECT_EQ(keyFrame->getIndex(), 1u);
    EXPECT_EQ(keyFrame->getTime(), 1.0f);
    EXPECT_EQ(x(), 2.0f);
    // 4000000020 ms more is 1333333340 turns.
    stage.tick(20);
    stage.tick(4000000000u);
    // The two ticks make whole turns with no remainder, so the action has to stand exactly where
    // it stood before them.
    EXPECT_EQ(keyFrame->getIndex(), 1u);
    EXPECT_EQ(keyFrame->getTime(), 1.0f);
}

TEST_F(KeyFrameTest, EasingComesFromTheFile) {
    stage.build("<States><State Name=\"S\"><Animator Type=\"KeyFrame\"><Properties><vector3d Name=\"Scale\" "
                "Value=\"1;1;1\" /></Properties><KeyFrame t=\"0\" Value0=\"0;0;1\" /><KeyFrame t=\"1000\" "
                "i=\"2\" Value0=\"1;1;1\" /></Animator></State></States>",
                true);
    stage.node->applyState(CName("S"), nullptr, CName());
    // The Scale of 1;1;1 in the property set isn't what the node gets: the first key's value
    // replaces it as soon as the state is applied.
    EXPECT_EQ(stage.node->getScale(), CVector3d(0.0f, 0.0f, 1.0f));
    stage.tick(500);
    // At half the time i="2" has covered three quarters of the way, where i="0" would give 0.5.
    // The third component is 1 in both keys and so doesn't move.
    EXPECT_EQ(stage.node->getScale(), CVector3d(0.75f, 0.75f, 1.0f));
}

TEST_F(KeyFrameTest, OnlyValuesOtherThanTheDefaultsAreWritten) {
    struct Case {
        const char* label;
        const char* text;
        const char* written;
    };
    // A Period of 20, a TimeShift of 0 and -1 for g or i are left out, while t is written even
    // when it is 0. A key that lacks values gets one for each property of the set, and that value
    // is 0 rather than the set's own: the second key in the middle case has Value0 "0" although
    // AnchorX is 1.
    const Case cases[] = {
        {"defaults",
         R"(<Animator Type="KeyFrame" Period="20" TimeShift="0"><Properties><int Name="AnchorX" Value="1" />)"
         R"(</Properties><KeyFrame t="0" g="-1" i="-1" Value0="1" /></Animator>)",
         "<Animator Type=\"KeyFrame\">\r\n"
         "\t<Properties>\r\n"
         "\t\t<int Name=\"AnchorX\" Value=\"1\" />\r\n"
         "\t</Properties>\r\n"
         "\t<KeyFrame t=\"0\" Value0=\"1\" />\r\n"
         "</Animator>\r\n"},
        {"every value set",
         R"(<Animator Type="KeyFrame" Name="k" Period="35" TimeShift="-3"><Properties>)"
         R"(<int Name="AnchorX" Value="1" /><float Name="f" Value="0" /></Properties>)"
         R"(<KeyFrame t="10" g="0" i="0" Value0="2" Value1="0.5" /><KeyFrame t="7" /></Animator>)",
         "<Animator Type=\"KeyFrame\" Name=\"k\" Period=\"35\" TimeShift=\"-3\">\r\n"
         "\t<Properties>\r\n"
         "\t\t<int Name=\"AnchorX\" Value=\"1\" />\r\n"
         "\t\t<float Name=\"f\" Value=\"0\" />\r\n"
         "\t</Properties>\r\n"
         "\t<KeyFrame t=\"10\" g=\"0\" i=\"0\" Value0=\"2\" Value1=\"0.5\" />\r\n"
         "\t<KeyFrame t=\"7\" Value0=\"0\" Value1=\"0\" />\r\n"
         "</Animator>\r\n"},
        {"no set: keys without values are left out",
         R"(<Animator Type="KeyFrame"><KeyFrame t="10" /></Animator>)",
         "<Animator Type=\"KeyFrame\">\r\n</Animator>\r\n"},
    };
    for (const Case& c : cases) {
        CRefHolder<CKeyFrame> keyFrame(new CKeyFrame());
        ASSERT_TRUE(tov::test::loadActionText(keyFrame.get(), c.text)) << c.label;
        // The first letter of the label picks out the case "every value set"; the other labels
        // begin with d and n. Its expected text has a name, which is given to the action here.
        if (c.label[0] == 'e') {
            keyFrame->setName(CName("k"));
        }
        // The text is compared character by character, so the tabs, the line ends and the order of
        // the attributes are part of what is expected.
        const std::string written = tov::test::writtenSceneText(
            [&](tov::io::IXmlWriter* writer) { keyFrame->saveToXml(writer, CStringW(u"Animator")); });
        EXPECT_EQ(written, c.written) << c.label;
    }
}

TEST_F(KeyFrameTest, ANewSetRearrangesTheKeysByName) {
    CRefHolder<CKeyFrame> keyFrame(new CKeyFrame());
    ASSERT_TRUE(tov::test::loadActionText(
        keyFrame.get(),
        R"(<Animator><Properties><int Name="a" Value="0" /><int Name="b" Value="0" /></Properties>)"
        R"(<KeyFrame t="0" Value0="1" Value1="2" /><KeyFrame t="5" Value0="3" Value1="4" /></Animator>)"));
    CRefHolder<tov::CProperties> set(new tov::CProperties(nullptr));
    set->setInt("b", 0);
    set->setInt("c", 9);
    // Values follow their property by name, not by place. b moves from second to first and keeps
    // its 2 and 4, although the new set holds 0 for it. c is new to the keys and takes the set's 9
    // in both of them, and the values of a are dropped.
    keyFrame->setProperties(set.get());
    EXPECT_EQ(keyFrame->getProperties(), set.get());
    // One reference belongs to the test, the other to the key frame.
    EXPECT_EQ(set->getReferenceCount(), 2);
    std::vector<std::string> keys;
    for (const CKeyFrameEntry& key : keyFrame->getEntries()) {
        std::string text;
        for (const tov::CPropertyDataPtr& value : key.values) {
            text += std::string(value.toString().c_str()) + " ";
        }
        keys.push_back(text);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"2 9 ", "4 9 "}));
    // Taking the set away gives back its reference and empties the values of the keys, but the
    // keys themselves remain.
    keyFrame->setProperties(nullptr);
    EXPECT_EQ(set->getReferenceCount(), 1);
    EXPECT_TRUE(keyFrame->getEntries()[0].values.empty());
}

TEST_F(KeyFrameTest, AClonesKeysShareTheirValues) {
    CKeyFrame* keyFrame = play(positionKeys({R"(t="0" Value0="0;0;0")", R"(t="100" i="0" Value0="100;0;0")"},
                                            R"( Name="move" Period="25" TimeShift="30")"));
    // The copy is made while the original is playing, so that ties to the running animation would
    // show if they were copied.
    CRefHolder<tov::scene::CBaseAction> copy(keyFrame->clone());
    CKeyFrame* copied = tov::castTo<CKeyFrame>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(tov::castTo<tov::scene::CSetProps>(copy.get()), nullptr);
    EXPECT_EQ(copied->getName(), CName("move"));
    EXPECT_EQ(copied->getPeriod(), 25u);
    EXPECT_EQ(copied->getTimeShift(), 30);
    // The settings above are copied, but the ties to a running animation are not: the copy starts
    // out without a target, an animator or a task manager.
    EXPECT_EQ(copied->getTarget(), nullptr);
    EXPECT_EQ(copied->getAnimator(), nullptr);
    EXPECT_EQ(copied->getTaskManager(), nullptr);
    ASSERT_EQ(copied->getEntries().size(), 2u);
    // The pointers are compared, not the contents. Both key frames refer to the same value object,
    // so a change made inside it would be seen by both.
    EXPECT_EQ(copied->getEntries()[1].values[0].get(), keyFrame->getEntries()[1].values[0].get());
    // The property set, unlike the values in the keys, is an object of the copy's own with the
    // same names.
    EXPECT_NE(copied->getProperties(), keyFrame->getProperties());
    EXPECT_EQ(copied->getProperties()->getNameAt(0), tov::core::CString("Position"));
}

} // namespace
