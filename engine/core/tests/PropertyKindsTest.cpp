/*
 * Exercises the property value kinds through their common interface: text in and out, equality,
 * plain and eased interpolation, and cloning. The tests run tables of cases over values that are
 * either created by type name with make and filled from text, or built directly by
 * makePropertyData. Interpolation goes through the CPropertyDataPtr holder, which takes a target,
 * an out value that must already exist, and a position t. Several tests give the out value a
 * telltale content first, so a written result can be told from an untouched one. The tests share
 * no mutable state, so their order does not matter.
 */
#include "engine/core/PropertyData.h"
#include "engine/core/PropertyDataScalar.h"
#include "engine/core/PropertyDataStringWArray.h"
#include "engine/core/PropertyDataVector.h"

#include "engine/core/MathTypes.h"
#include "engine/scene/Easing.h"

#include "tests/support/HostForms.h"
#include "tests/support/PropertySupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace tov;
using tov::core::CString;
using tov::core::CStringW;
using tov::test::utf8;
using tov::test::wideList;

namespace {

// A fresh value of the kind registered under typeName, held.
CPropertyDataPtr make(const char16_t* typeName) {
    CPropertyDataFactory* factory = new CPropertyDataFactory();
    CPropertyDataPtr value(factory->create(CStringW(typeName), nullptr));
    // The factory goes away before the value is returned, so a created value must not depend on
    // its factory staying alive.
    factory->release();
    return value;
}

} // namespace

// A row pins down reading and writing together, because the result is seen only as text: float
// "2.0" is read as 2 and written back as "2". A change to either side can therefore break a row.
TEST(PropertyKinds, NarrowTextIsReadAndWrittenByEachKindsRule) {
    struct Case {
        const char16_t* typeName;
        // For int, leading white space is skipped, one sign is accepted, and reading stops at the
        // first character that is not a digit: " 42abc" gives 42, while "- 5" gives 0 because a
        // space follows the sign. Values outside 32 bits stop at the nearest limit instead of
        // wrapping. For bool, only the exact text "true" counts; other case, "1" or a trailing
        // space gives false.
        const char* input;
        // Floats are written without trailing zeros and with limited decimals, but a negative sign
        // survives rounding, so -0.0000001 comes back as "-0". Colours are written as eight
        // lower-case hex digits.
        const char* expected;
    };
    // The vector, rect and colorf kinds pick numbers out of the text and skip what lies between
    // them, so "x=1, y=-2" gives 1;-2. Missing components become 0 and surplus ones are dropped. A
    // number may start with a digit or a sign but not with a bare point: ".5" reads as 5, yet
    // "-.5" reads as -0.5. A colour is plain hex without a prefix: "#ff00ff00" gives 0, "0xff"
    // stops at the x and gives 0, and nine digits saturate to ffffffff. A string list takes
    // nothing from text.
    const Case cases[] = {
        {u"bool", "true", "true"},
        {u"bool", "True", "false"},
        {u"bool", "TRUE", "false"},
        {u"bool", "1", "false"},
        {u"bool", "true ", "false"},
        {u"bool", "", "false"},
        {u"int", " 42abc", "42"},
        {u"int", "abc", "0"},
        {u"int", "-7", "-7"},
        {u"int", "+12", "12"},
        {u"int", "\t\n\v\f\r 5", "5"},
        {u"int", "- 5", "0"},
        {u"int", "", "0"},
        {u"int", "2147483647", "2147483647"},
        {u"int", "2147483648", "2147483647"},
        {u"int", "99999999999999999999", "2147483647"},
        {u"int", "-2147483648", "-2147483648"},
        {u"int", "-2147483649", "-2147483648"},
        {u"int", "-99999999999999999999", "-2147483648"},
        {u"float", "0.1", "0.1"},
        {u"float", "100", "100"},
        {u"float", "2.0", "2"},
        {u"float", "-0.0000001", "-0"},
        {u"float", "1e3", "1000"},
        {u"float", "abc", "0"},
        {u"float", "", "0"},
        {u"string", "Any text; at all", "Any text; at all"},
        {u"stringw", "wide", "wide"},
        {u"vector2d", "10;20;30", "10;20"},
        {u"vector2d", "x=1, y=-2", "1;-2"},
        {u"vector2d", ".5;1", "5;1"},
        {u"vector2d", "", "0;0"},
        {u"vector3d", "7", "7;0;0"},
        {u"vector3d", "1,2,3", "1;2;3"},
        {u"vector3d", "1 2 3", "1;2;3"},
        {u"vector3d", "+1;-.5;2.25", "1;-0.5;2.25"},
        {u"vector3d", "10;20.5;0", "10;20.5;0"},
        {u"rect", "1;2;3;4", "1;2;3;4"},
        {u"rect", "0.5;-1.25;3", "0.5;-1.25;3;0"},
        {u"colorf", "1;0.5;0.25;1", "1;0.5;0.25;1"},
        {u"colorf", "0.1", "0.1;0;0;0"},
        {u"color", "ff00ff00", "ff00ff00"},
        {u"color", "FF00FF00", "ff00ff00"},
        {u"color", "#ff00ff00", "00000000"},
        {u"color", "0xff", "00000000"},
        {u"color", "fff", "00000fff"},
        {u"color", "123456789", "ffffffff"},
        {u"color", "", "00000000"},
        {u"stringwArray", "a;b", ""},
    };
    for (const Case& c : cases) {
        const std::string name = utf8(c.typeName) + " from \"" + c.input + "\"";
        CPropertyDataPtr value = make(c.typeName);
        // This has to be an ASSERT, since the lines below dereference the value.
        ASSERT_FALSE(value.empty()) << name;
        value->fromString(CString(c.input));
        EXPECT_EQ(value->toString().c_str(), std::string(c.expected)) << name;
        // The wide form must equal the narrow form widened, so the two writers cannot drift apart
        // in number format.
        EXPECT_TRUE(value->toStringW() == CStringW(value->toString())) << name << ": wide text";
    }
}

TEST(PropertyKinds, WideTextIsReadOnItsOwnWidthWhereTheKindSaysSo) {
    // U+0131 narrows to '1': the vector kinds must skip it, the int kind narrows first.
    struct Case {
        const char16_t* typeName;
        const char16_t* input;
        const char* expected;
    };
    // Narrowing keeps the low byte: U+0131 becomes 0x31, which is '1', U+0132 becomes '2' and
    // U+0141 becomes 'A'. If the vector2d kind narrowed first, its row would read 11;2 instead of
    // 1;2. The int row shows the opposite rule, with '4' and U+0132 giving 42.
    const Case cases[] = {
        {u"vector2d", u"1\u0131;2", "1;2"},
        {u"vector3d", u"\u0132 3;4;5", "3;4;5"},
        {u"rect", u"1\u0131;2;3;4", "1;2;3;4"},
        {u"colorf", u"0.5\u0131;1;1;1", "0.5;1;1;1"},
        {u"int", u"4\u0132", "42"},
        {u"bool", u"true", "true"},
        {u"stringw", u"\u0141b", "Ab"},
        {u"string", u"\u0141b", "Ab"},
        {u"stringwArray", u"text", ""},
    };
    for (const Case& c : cases) {
        const std::string name = utf8(c.typeName);
        CPropertyDataPtr value = make(c.typeName);
        value->fromStringW(CStringW(c.input));
        // The result is compared as narrow text, so a stringw value passes through narrowing here
        // too: it is toString that turns U+0141 into 'A' for that kind.
        EXPECT_EQ(value->toString().c_str(), std::string(c.expected)) << name;
    }
}

TEST(PropertyKinds, StringKindsConvertWidthsByteByByte) {
    const CPropertyDataPtr narrowValue = makePropertyData("\xE9t\xE9");
    // The byte 0xE9 is -23 as a signed char, and widening that to 16 bits gives 0xFFE9 rather than
    // 0x00E9. Text outside ASCII therefore does not survive as Latin-1.
    EXPECT_TRUE(narrowValue.toStringW() == u"\uFFE9t\uFFE9") << "bytes are sign-extended";
    const CPropertyDataPtr wideValue = makePropertyData(u"\u20ACx");
    // U+20AC loses its high byte 0x20 and leaves 0xAC, so going from wide to narrow loses
    // information. The next check shows that the stored wide text itself is unchanged by the
    // conversion.
    EXPECT_EQ(wideValue.toString(), "\xACx") << "each character keeps its low byte";
    EXPECT_TRUE(wideValue.toStringW() == u"\u20ACx");
    // Assigning narrow text to an existing wide value must widen by the same sign-extending rule
    // as reading a narrow value as wide text.
    wideValue->fromString(CString("\xE9"));
    EXPECT_TRUE(castTo<CPropertyDataStringW>(wideValue.get())->getValue() == u"\uFFE9");
}

TEST(PropertyKinds, EqualityFollowsEachKindsComparison) {
    struct Case {
        const char* name;
        CPropertyDataPtr a;
        CPropertyDataPtr b;
        bool equal;
    };
    // Tolerance differs by kind. The vector3d pair that differs by about 5e-7 in x is equal and
    // the one that differs by 2e-6 in z is not, while the same 5e-7 makes two vector2d values
    // unequal. Floats are compared exactly too. The kind is part of the comparison, so int 0 and
    // float 0 differ, as do narrow and wide "a". Lists compare count and order.
    const Case cases[] = {
        {"int equal", makePropertyData(int32_t(3)), makePropertyData(int32_t(3)), true},
        {"int unequal", makePropertyData(int32_t(3)), makePropertyData(int32_t(4)), false},
        {"bool", makePropertyData(true), makePropertyData(true), true},
        {"float exact", makePropertyData(0.1f), makePropertyData(0.1f), true},
        {"float no tolerance", makePropertyData(0.1f), makePropertyData(0.1000001f), false},
        {"vector3d within 1e-6", makePropertyData(core::CVector3d(0.1f, 0.2f, 0.3f)),
         makePropertyData(core::CVector3d(0.1000005f, 0.2f, 0.3f)), true},
        {"vector3d beyond 1e-6", makePropertyData(core::CVector3d(0.1f, 0.2f, 0.3f)),
         makePropertyData(core::CVector3d(0.1f, 0.2f, 0.300002f)), false},
        {"vector2d exact", makePropertyData(core::CVector2d(0.1f, 0.2f)),
         makePropertyData(core::CVector2d(0.1000005f, 0.2f)), false},
        {"colour", makePropertyData(video::CColor(0x01020304u)), makePropertyData(video::CColor(0x01020304u)),
         true},
        {"colour unequal", makePropertyData(video::CColor(0x01020304u)),
         makePropertyData(video::CColor(0x01020305u)), false},
        {"string case-sensitive", makePropertyData("abc"), makePropertyData("abC"), false},
        {"string", makePropertyData("abc"), makePropertyData("abc"), true},
        {"stringw", makePropertyData(u"abc"), makePropertyData(u"abc"), true},
        {"string lists", makePropertyData(wideList({u"a", u"b"})), makePropertyData(wideList({u"a", u"b"})),
         true},
        {"string lists differ in place", makePropertyData(wideList({u"a", u"b"})),
         makePropertyData(wideList({u"b", u"a"})), false},
        {"string lists differ in count", makePropertyData(wideList({u"a"})),
         makePropertyData(wideList({u"a", u"a"})), false},
        {"empty string lists", makePropertyData(wideList({})), makePropertyData(wideList({})), true},
        {"int and float of 0", makePropertyData(int32_t(0)), makePropertyData(0.0f), false},
        {"string and wide string", makePropertyData("a"), makePropertyData(u"a"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->equals(c.b.get()), c.equal) << c.name;
        // Equality must be symmetric; with mixed kinds the two directions run different
        // implementations, so both are checked.
        EXPECT_EQ(c.b->equals(c.a.get()), c.equal) << c.name << " (reversed)";
    }

    struct RecordCase {
        const char16_t* typeName;
        const char* a;
        const char* b;
        bool equal;
    };
    // The rect and colorf values are built from a type name and text, so these rows also rely on
    // the parsing checked in the first test. One changed last component must be enough to make the
    // values unequal.
    const RecordCase records[] = {
        {u"rect", "1;2;3;4", "1;2;3;4", true},
        {u"rect", "1;2;3;4", "1;2;3;4.5", false},
        {u"colorf", "1;0.5;0.25;1", "1;0.5;0.25;1", true},
        {u"colorf", "1;0.5;0.25;1", "1;0.5;0.25;0.9", false},
    };
    for (const RecordCase& c : records) {
        CPropertyDataPtr a = make(c.typeName);
        CPropertyDataPtr b = make(c.typeName);
        a->fromString(CString(c.a));
        b->fromString(CString(c.b));
        EXPECT_EQ(a->equals(b.get()), c.equal) << utf8(c.typeName) << " " << c.a << " / " << c.b;
    }
    // A null operand compares unequal and must not be dereferenced.
    EXPECT_FALSE(makePropertyData(int32_t(1))->equals(nullptr));
}

TEST(PropertyKinds, IntInterpolationTruncatesTowardZeroWithoutClamping) {
    // The plain rule truncates the step; the eased one truncates the eased value as a whole.
    struct Case {
        int32_t start;
        int32_t target;
        float t;
        int32_t expected;
        int32_t expectedEased;
    };
    // From 10 to 0 at 0.25 the step is -2.5. The plain rule cuts it to -2 and gives 8, while the
    // eased rule cuts 7.5 to 7. From -1 to 0 at 0.5 the plain rule adds a step of 0 and stays at
    // -1, and the eased rule turns -0.5 into 0. Positions outside 0 to 1 extrapolate: 0 to 10 at
    // 1.5 gives 15.
    const Case cases[] = {
        {0, 10, 0.55f, 5, 5}, {0, -10, 0.55f, -5, -5}, {0, 10, 1.5f, 15, 15},  {10, 0, 0.25f, 8, 7},
        {-4, 4, 0.5f, 0, 0},  {7, 7, 0.3f, 7, 7},      {0, 10, -0.5f, -5, -5}, {-1, 0, 0.5f, -1, 0},
    };
    for (const Case& c : cases) {
        const CPropertyDataPtr start = makePropertyData(c.start);
        // No row expects 999, so a call that returns true without writing the out value fails.
        const CPropertyDataPtr out = makePropertyData(int32_t(999));
        EXPECT_TRUE(start.interpolate(makePropertyData(c.target), out, c.t)) << c.start << " to " << c.target;
        EXPECT_EQ(getPropertyInt(out), c.expected) << c.start << " to " << c.target << " at " << c.t;
        EXPECT_TRUE(start.interpolateEased(makePropertyData(c.target), out, c.t, 0, 0.0f, 0.0f));
        EXPECT_EQ(getPropertyInt(out), c.expectedEased)
            << "eased through curve 0, " << c.start << " to " << c.target << " at " << c.t;
    }
}

TEST(PropertyKinds, NumericKindsEaseThroughTheCurveOfTheirIndex) {
    const float t = 0.3f;
    // The range runs from a negative index upwards, and getEasingFunction decides inside the loop
    // which indexes name a curve. The expectations follow that answer, so no list of valid indexes
    // is kept here.
    for (int32_t easing = -1; easing <= 32; ++easing) {
        const CPropertyDataPtr intOut = makePropertyData(int32_t(999));
        EXPECT_TRUE(makePropertyData(int32_t(20))
                        .interpolateEased(makePropertyData(int32_t(-80)), intOut, t, easing, 0.0f, 0.0f))
            << "int, curve " << easing;
        // The last argument of applyEasing is the change, not the target: 20 to -80 is a change of
        // -100. The eased float is truncated once at the end.
        EXPECT_EQ(getPropertyInt(intOut), core::truncateToInt(scene::applyEasing(easing, t, 20.0f, -100.0f)))
            << "int, curve " << easing;

        const CPropertyDataPtr floatOut = makePropertyData(99.0f);
        EXPECT_TRUE(
            makePropertyData(1.0f).interpolateEased(makePropertyData(3.0f), floatOut, t, easing, 0.0f, 0.0f));
        EXPECT_EQ(getPropertyFloat(floatOut), scene::applyEasing(easing, t, 1.0f, 2.0f))
            << "float, curve " << easing;

        // This pointer separates two policies for an index without a curve. Int and float still
        // return true and write the start value, whereas the vector kinds return false and leave
        // the out value as it was.
        const scene::EasingFunction function = scene::getEasingFunction(easing);
        const CPropertyDataPtr planeOut = makePropertyData(core::CVector2d(9.0f, 9.0f));
        const CPropertyDataPtr spaceOut = makePropertyData(core::CVector3d(9.0f, 9.0f, 9.0f));
        const bool planeApplied = makePropertyData(core::CVector2d(1.0f, 2.0f))
                                      .interpolateEased(makePropertyData(core::CVector2d(5.0f, -2.0f)),
                                                        planeOut, t, easing, 0.0f, 0.0f);
        const bool spaceApplied = makePropertyData(core::CVector3d(1.0f, 2.0f, 3.0f))
                                      .interpolateEased(makePropertyData(core::CVector3d(5.0f, -2.0f, 3.0f)),
                                                        spaceOut, t, easing, 0.0f, 0.0f);
        EXPECT_EQ(planeApplied, function != nullptr) << "vector2d, curve " << easing;
        EXPECT_EQ(spaceApplied, function != nullptr) << "vector3d, curve " << easing;
        if (function == nullptr) {
            EXPECT_TRUE(getPropertyVector2d(planeOut) == core::CVector2d(9.0f, 9.0f))
                << "untouched, " << easing;
            EXPECT_EQ(spaceOut.toString(), "9;9;9") << "untouched, curve " << easing;
            EXPECT_EQ(getPropertyInt(intOut), 20) << "an unknown curve gives the start";
            EXPECT_EQ(getPropertyFloat(floatOut), 1.0f) << "an unknown curve gives the start";
        } else {
            const core::CVector2d plane = getPropertyVector2d(planeOut);
            // Exact comparison works because the kind is expected to call the same function with
            // the same start and change per component: y runs from 2 to -2, a change of -4. The z
            // component below has a change of 0 and still goes through the curve.
            EXPECT_EQ(plane.x, function(t, 1.0f, 4.0f)) << "vector2d x, curve " << easing;
            EXPECT_EQ(plane.y, function(t, 2.0f, -4.0f)) << "vector2d y, curve " << easing;
            const core::CVector3d space = getPropertyVector3d(spaceOut);
            EXPECT_EQ(space.x, function(t, 1.0f, 4.0f)) << "vector3d x, curve " << easing;
            EXPECT_EQ(space.y, function(t, 2.0f, -4.0f)) << "vector3d y, curve " << easing;
            EXPECT_EQ(space.z, function(t, 3.0f, 0.0f)) << "vector3d z, curve " << easing;
        }
    }
}

TEST(PropertyKinds, LinearKindsInterpolatePerComponentAndIgnoreTheEasing) {
    struct Case {
        const char16_t* typeName;
        const char* start;
        const char* target;
        float t;
        const char* expected;
    };
    // Colour channels are computed separately, truncated as a whole and cut to 8 bits. From ff to
    // 00 at 0.25 gives 191.25, hence bf, and 00 to ff gives 63.75, hence 3f. At 2.0 a channel
    // going from 00 to 80 reaches 256, which wraps to 00 instead of stopping at ff. The other
    // kinds extrapolate past 1 freely, as 2 to 4 at 1.5 gives 5.
    const Case cases[] = {
        {u"float", "0", "1", 0.25f, "0.25"},
        {u"float", "2", "4", 1.5f, "5"},
        {u"vector2d", "0;10", "10;0", 0.5f, "5;5"},
        {u"vector3d", "0;0;0", "10;20;30", 0.1f, "1;2;3"},
        {u"vector3d", "1;1;1", "2;2;2", 2.0f, "3;3;3"},
        {u"rect", "0;0;10;20", "10;10;20;40", 0.5f, "5;5;15;30"},
        {u"colorf", "0;0;0;0", "1;1;1;1", 0.25f, "0.25;0.25;0.25;0.25"},
        {u"colorf", "0;0;0;0", "1;1;1;1", 1.0f, "1;1;1;1"},
        {u"color", "00000000", "ffffffff", 0.5f, "7f7f7f7f"},
        {u"color", "00000000", "ffffffff", 1.0f, "ffffffff"},
        {u"color", "00000000", "80808080", 2.0f, "00000000"},
        {u"color", "ff000000", "00ff0000", 0.25f, "bf3f0000"},
    };
    for (const Case& c : cases) {
        const std::string name = utf8(c.typeName) + " " + c.start + " to " + c.target;
        CPropertyDataPtr start = make(c.typeName);
        CPropertyDataPtr target = make(c.typeName);
        CPropertyDataPtr out = make(c.typeName);
        start->fromString(CString(c.start));
        target->fromString(CString(c.target));
        EXPECT_TRUE(start.interpolate(target, out, c.t)) << name;
        EXPECT_EQ(out.toString().c_str(), std::string(c.expected)) << name;
        // Wrapping the literal in CStringW makes this a comparison of text rather than of two
        // pointers. The three kinds named here do follow a curve, so they are left out of the
        // check below, which covers rect, colorf and color.
        const bool honoursEasing = c.typeName == CStringW(u"float") || c.typeName == CStringW(u"vector2d") ||
                                   c.typeName == CStringW(u"vector3d");
        if (!honoursEasing) {
            CPropertyDataPtr eased = make(c.typeName);
            EXPECT_TRUE(start.interpolateEased(target, eased, c.t, 31, 0.0f, 0.0f))
                << name << ", curve 31 ignored";
            EXPECT_EQ(eased.toString().c_str(), std::string(c.expected)) << name << ", curve 31 ignored";
        }
    }
}

TEST(PropertyKinds, BoolTakesTheTargetOnlyAtExactlyOneAndReportsAChange) {
    struct Case {
        bool outBefore;
        float t;
        bool outAfter;
        bool result;
    };
    // With a start of false and a target of true, the out value becomes the start at 0.999 and
    // also at 1.5, since t is tested for equality with 1 and not for having reached it. The result
    // tells whether the out value changed: true overwritten by false reports true, and true
    // overwritten by true reports false.
    const Case cases[] = {
        {false, 0.999f, false, false}, {true, 0.999f, false, true}, {false, 1.0f, true, true},
        {true, 1.0f, true, false},     {false, 1.5f, false, false},
    };
    const CPropertyDataPtr start = makePropertyData(false);
    const CPropertyDataPtr target = makePropertyData(true);
    for (const Case& c : cases) {
        const CPropertyDataPtr out = makePropertyData(c.outBefore);
        EXPECT_EQ(start.interpolateEased(target, out, c.t, 0, 0.0f, 0.0f), c.result) << "t " << c.t;
        EXPECT_EQ(getPropertyBool(out), c.outAfter) << "t " << c.t << " out before " << c.outBefore;
    }
}

TEST(PropertyKinds, TextAndListKindsTakeTheTargetOnlyFromOneOn) {
    struct Case {
        const char* name;
        CPropertyDataPtr start;
        CPropertyDataPtr target;
        CPropertyDataPtr out;
    };
    const Case cases[] = {
        {"string", makePropertyData("start"), makePropertyData("target"), makePropertyData("out")},
        {"stringw", makePropertyData(u"start"), makePropertyData(u"target"), makePropertyData(u"out")},
        {"stringwArray", makePropertyData(wideList({u"s"})), makePropertyData(wideList({u"t", u"u"})),
         makePropertyData(wideList({u"o"}))},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : cases) {
        // A clone is needed here, because a second holder of the same object would change along
        // with it and the comparison would prove nothing.
        CPropertyDataPtr before = c.out.clone();
        // NaN compares false with everything, so it must fall on the "not yet reached" side. A
        // test written as "t below 1 means stop" would let it through and copy the target.
        for (float t : {0.0f, 0.5f, 0.99f, 0.999f, nan}) {
            EXPECT_FALSE(c.start.interpolate(c.target, c.out, t)) << c.name << " at " << t;
            EXPECT_FALSE(c.start.interpolateEased(c.target, c.out, t, 3, 0.0f, 0.0f))
                << c.name << " at " << t;
            EXPECT_TRUE(c.out->equals(before.get())) << c.name << " untouched at " << t;
        }
        EXPECT_TRUE(c.start.interpolate(c.target, c.out, 1.0f)) << c.name;
        EXPECT_TRUE(c.out->equals(c.target.get())) << c.name;
        // Unlike bool, these kinds report that the target was applied, not that the out value
        // changed.
        EXPECT_TRUE(c.start.interpolate(c.target, c.out, 1.0f)) << c.name << ": true again, though unchanged";
        // The snapshot still holds the old content, so it serves as a fresh out value for a
        // position beyond 1, where bool would fall back to its start.
        EXPECT_TRUE(c.start.interpolate(c.target, before, 2.0f)) << c.name << " beyond 1";
        EXPECT_TRUE(before->equals(c.target.get())) << c.name << " beyond 1";
    }
}

TEST(PropertyKinds, OperandsOfAnotherKindAreRefusedAndLeftAlone) {
    const CPropertyDataPtr kinds[] = {
        makePropertyData(true),
        makePropertyData(int32_t(1)),
        makePropertyData(1.0f),
        makePropertyData(video::CColor(1u)),
        makePropertyData(core::CVector2d(1.0f, 1.0f)),
        makePropertyData(core::CVector3d(1.0f, 1.0f, 1.0f)),
        make(u"rect"),
        make(u"colorf"),
        makePropertyData("a"),
        makePropertyData(u"a"),
        makePropertyData(wideList({u"a"})),
    };
    const CPropertyDataPtr stranger = makePropertyData(core::CVector3d(7.0f, 8.0f, 9.0f));
    const CPropertyDataPtr strangerTarget = makePropertyData(int32_t(5));
    for (const CPropertyDataPtr& kind : kinds) {
        const std::string name = utf8(kind->getTypeName());
        const CPropertyDataPtr sameKind = kind.clone();
        // The int value is a stranger to the other kinds but not to int itself, which gets the
        // vector3d instead. A new kind in the list needs no change here unless it shares the int
        // type id.
        const CPropertyDataPtr otherKind = kind->getTypeId() == PROPERTY_DATA_INT ? stranger : strangerTarget;
        // The position is 1.0 because the text and list kinds return false below 1 anyway, which
        // would hide a missing kind check.
        EXPECT_FALSE(kind.interpolate(otherKind, sameKind, 1.0f)) << name << ": target of another kind";
        EXPECT_FALSE(kind.interpolate(sameKind, otherKind, 1.0f)) << name << ": out of another kind";
        EXPECT_FALSE(kind.interpolateEased(otherKind, sameKind, 1.0f, 0, 0.0f, 0.0f)) << name;
        EXPECT_FALSE(kind.interpolateEased(sameKind, otherKind, 1.0f, 0, 0.0f, 0.0f)) << name;
        EXPECT_FALSE(kind->equals(otherKind.get())) << name;
    }
    // Both strangers have served as out values in the loop, so their text shows that a refused
    // call wrote nothing into them.
    EXPECT_EQ(stranger.toString(), "7;8;9");
    EXPECT_EQ(strangerTarget.toString(), "5");
}

TEST(PropertyKinds, CloneCopiesTheValueIntoANewObject) {
    const CPropertyDataPtr values[] = {
        makePropertyData(true),
        makePropertyData(int32_t(-12)),
        makePropertyData(2.5f),
        makePropertyData(video::CColor(0xFF0000FFu)),
        makePropertyData(core::CVector2d(1.0f, -1.0f)),
        makePropertyData(core::CVector3d(1.0f, 2.0f, 3.0f)),
        makePropertyData("narrow"),
        makePropertyData(u"wide"),
        makePropertyData(wideList({u"x", u"y"})),
    };
    for (const CPropertyDataPtr& value : values) {
        const std::string name = utf8(value->getTypeName());
        const CPropertyDataPtr copy = value.clone();
        EXPECT_NE(copy.get(), value.get()) << name;
        // A count of 1 means that the holder took over the clone's initial reference. A second one
        // would keep the object alive after its holder is gone.
        EXPECT_EQ(copy->getReferenceCount(), 1) << name;
        EXPECT_EQ(copy->getTypeId(), value->getTypeId()) << name;
        EXPECT_TRUE(copy->equals(value.get())) << name;
    }
}
