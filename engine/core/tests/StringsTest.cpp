/*
 * Checks the narrow and wide string classes against fixed tables of inputs and expected results,
 * and for ordering and equality also against the standard library on random text. Two rules run
 * through the tests: the used and allocated counts include the terminator, and a buffer that is
 * large enough is kept rather than replaced. The text helpers turn either string class into a
 * standard string for comparison, and show makes wide text printable in failure messages. Most
 * tests walk a table in a loop and put the current row into the trace, so a failing row names
 * itself.
 */
#include "engine/core/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using tov::core::CString;
using tov::core::CStringW;

namespace {

// Built from the stored length and not by looking for the terminator, so a wrong length shows up
// as wrong text.
std::string text(const CString& s) {
    return std::string(s.c_str(), s.length());
}
std::u16string text(const CStringW& s) {
    return std::u16string(s.c_str(), s.length());
}

// Readable failure messages for wide texts: ASCII as is, anything else as \uXXXX.
std::string show(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // The longest result is the backslash, the u, four hex digits and the terminator,
            // seven characters in all, as a char16_t never needs a fifth digit.
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

// Tells at compile time whether S += V is well formed. The specialization below is chosen when the
// expression compiles; otherwise substitution fails quietly and this false version remains.
template <class S, class V, class = void> struct CanAddAssign : std::false_type {};
template <class S, class V>
struct CanAddAssign<S, V, std::void_t<decltype(std::declval<S&>() += std::declval<V>())>> : std::true_type {};

// A character or an integer must not silently turn into a float's text.
static_assert(CanAddAssign<CString, float>::value, "float text is appended");
static_assert(CanAddAssign<CStringW, double>::value, "double narrows to the float form");
// A char converts to float implicitly, so an ordinary float overload would accept it. These
// negative checks fail the build if that conversion becomes available again.
static_assert(!CanAddAssign<CString, char>::value, "a char is not a float");
static_assert(!CanAddAssign<CStringW, char16_t>::value, "a wide char is not a float");
static_assert(!CanAddAssign<CString, int>::value, "use appendInt");
static_assert(!CanAddAssign<CStringW, unsigned>::value, "use appendUInt");

} // namespace

// Expects the empty state in its smallest form: one allocated character, which is the terminator.
// It is meant for fresh strings, because one that was emptied by assignment keeps its larger
// buffer and would fail the first check.
template <class S> void expectEmptyString(const S& s, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.getAllocated(), 1u);
    EXPECT_EQ(s.getUsed(), 1u);
    EXPECT_EQ(s.length(), 0u);
    EXPECT_TRUE(s.empty());
    // A fatal check, since the next line reads through the pointer. It leaves only this helper, so
    // the calling test goes on with its other cases.
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_EQ(s.c_str()[0], 0);
}

// A null pointer of either width must build the same state as empty text. The casts are needed
// because a bare nullptr would not say which pointer constructor is meant.
TEST(Strings, EmptyStringsHoldOneTerminatedCharacter) {
    expectEmptyString(CString(), "narrow default");
    expectEmptyString(CString(static_cast<const char*>(nullptr)), "narrow from null");
    expectEmptyString(CString(static_cast<const char16_t*>(nullptr)), "narrow from wide null");
    expectEmptyString(CString(""), "narrow from empty text");
    expectEmptyString(tov::core::getEmptyString(), "narrow process-wide");
    expectEmptyString(CStringW(), "wide default");
    expectEmptyString(CStringW(static_cast<const char16_t*>(nullptr)), "wide from null");
    expectEmptyString(CStringW(static_cast<const char*>(nullptr)), "wide from narrow null");
    expectEmptyString(tov::core::getEmptyStringW(), "wide process-wide");
    // Comparing addresses shows that each call hands out the same object and not an equal copy.
    EXPECT_EQ(&tov::core::getEmptyString(), &tov::core::getEmptyString());
    EXPECT_EQ(&tov::core::getEmptyStringW(), &tov::core::getEmptyStringW());

    CString assignedNull("abc");
    assignedNull = static_cast<const char*>(nullptr);
    EXPECT_TRUE(assignedNull.empty());
    // Three letters and the terminator make 4, and assigning null lowers only the used count.
    EXPECT_EQ(assignedNull.getAllocated(), 4u) << "emptying keeps the buffer";
}

// Follows one string through shrinking and growing assignments, so each block depends on the
// buffer size left by the one before it.
TEST(Strings, StorageGrowsExactlyAndAssignmentReusesTheBuffer) {
    CString s("abcdefgh");
    EXPECT_EQ(s.getAllocated(), 9u);
    EXPECT_EQ(s.getUsed(), 9u);
    // Kept to tell reuse from reallocation: equal sizes alone would not reveal a new buffer of the
    // same capacity.
    const char* buffer = s.c_str();

    s = "abc";
    EXPECT_EQ(s.getAllocated(), 9u);
    EXPECT_EQ(s.getUsed(), 4u);
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(text(s), "abc");

    // Assigning a temporary copies its text into the existing buffer; taking over the storage of
    // the temporary would change the address and the capacity.
    s = CString("xy");
    EXPECT_EQ(s.getAllocated(), 9u) << "a string object that fits reuses the buffer";
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(text(s), "xy");

    // Ten digits and the terminator need 11 characters, more than the 9 held, so this is the first
    // assignment here that must reallocate.
    s = CString("0123456789");
    EXPECT_EQ(s.getAllocated(), 11u) << "grows to exactly the text and terminator";
    EXPECT_EQ(text(s), "0123456789");

    // Leaves 3 used characters in a buffer of 11, so that the copy below can show which of the two
    // counts decides its size.
    s = "ab";
    const CString copy(s);
    EXPECT_EQ(copy.getAllocated(), 3u) << "a copy holds exactly the used characters";
    EXPECT_EQ(text(copy), "ab");

    // Appending text grows to the exact need, 2 + 3 + 1 = 6, unlike appendChar, which leaves room
    // to spare.
    CString grown("ab");
    grown.append("cde");
    EXPECT_EQ(grown.getAllocated(), 6u);
    EXPECT_EQ(grown.getUsed(), 6u);
    // Null and empty text both add nothing and must not cause an allocation.
    grown += static_cast<const char*>(nullptr);
    grown += "";
    EXPECT_EQ(grown.getAllocated(), 6u);
    EXPECT_EQ(text(grown), "abcde");

    // The argument of reserve is a total capacity with the terminator included, not a number of
    // extra characters.
    grown.reserve(20);
    EXPECT_EQ(grown.getAllocated(), 20u);
    grown.reserve(4);
    EXPECT_EQ(grown.getAllocated(), 20u) << "reserve never shrinks";
    EXPECT_EQ(text(grown), "abcde");

    CStringW w(u"abcdefgh");
    const char16_t* wideBuffer = w.c_str();
    w = u"abc";
    EXPECT_EQ(w.getAllocated(), 9u);
    EXPECT_EQ(w.getUsed(), 4u);
    EXPECT_EQ(w.c_str(), wideBuffer);
}

// When the buffer is full, appending one character makes the new capacity twice the used count
// plus one. From 1 used this gives 3, from 3 it gives 7, and so on, so a long run of appends
// reallocates seldom.
TEST(Strings, AppendCharGrowsToTwiceUsedPlusOne) {
    CStringW w;
    // Records each distinct capacity in the order it appears, starting with the 1 of the empty
    // string.
    std::vector<uint32_t> sizes = {w.getAllocated()};
    std::u16string expected;
    for (int i = 0; i < 40; ++i) {
        const char16_t c = static_cast<char16_t>(u'a' + i % 26);
        w.appendChar(c);
        expected += c;
        if (w.getAllocated() != sizes.back()) {
            sizes.push_back(w.getAllocated());
        }
    }
    // The 40 letters and the terminator use 41 characters, so the last step, from 31 to 63, is
    // enough.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{1, 3, 7, 15, 31, 63}));
    EXPECT_EQ(text(w), expected);
    EXPECT_EQ(w.getUsed(), 41u);
}

// The source pointer lies inside the destination buffer here, so the assignment must neither free
// the buffer nor clear it before the text has been read.
TEST(Strings, AssignmentFromItsOwnBuffer) {
    CString s("abcdefgh");
    const char* buffer = s.c_str();

    s = s.c_str();
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(text(s), "abcdefgh");
    EXPECT_EQ(s.getAllocated(), 9u);

    // Source and destination overlap: "defgh" moves down by three places inside the same 9
    // characters, leaving 5 + 1 used.
    s = s.c_str() + 3;
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(text(s), "defgh");
    EXPECT_EQ(s.getUsed(), 6u);
    EXPECT_EQ(s.getAllocated(), 9u);

    // Starts from "defgh", skips one character and takes two, which gives "ef".
    s.assign(s.c_str() + 1, 2);
    EXPECT_EQ(text(s), "ef");
    // A shortcut for assigning the buffer to itself must not apply when the length is shorter than
    // the text.
    s.assign(s.c_str(), 1);
    EXPECT_EQ(text(s), "e") << "an explicit length cuts even at the buffer's own address";

    CStringW w(u"abcdefgh");
    w = w.c_str() + 3;
    EXPECT_EQ(text(w), u"defgh");
    EXPECT_EQ(w.getAllocated(), 9u);
}

// Growing may replace the buffer that the appended text points into, so the source has to stay
// readable until it is copied. Doubling "abc" needs 7 characters where 4 are allocated, which
// forces that move.
TEST(Strings, AppendingItsOwnTextSurvivesTheMove) {
    struct Case {
        const char* name;
        std::function<std::string()> run;
        std::string expected;
    };
    // Each case is a function that builds its own string, so the self-append runs inside the loop,
    // under the trace that names it.
    const std::vector<Case> cases = {
        {"string to itself",
         [] {
             CString s("abc");
             s += s;
             return text(s);
         },
         "abcabc"},
        {"own tail as text",
         [] {
             CString s("abc");
             s.append(s.c_str() + 1);
             return text(s);
         },
         "abcbc"},
        {"own text with room to spare",
         [] {
             CString s("abc");
             // With 16 characters reserved nothing moves, but the first copied letter overwrites
             // the terminator of the source. A copy that looks for the terminator as it goes would
             // then not find the end.
             s.reserve(16);
             s.append(s.c_str());
             return text(s);
         },
         "abcabc"},
        {"wide string to itself",
         [] {
             CStringW w(u"xy");
             // "xy" becomes "xyxy" through the object form, and the next line doubles it again
             // through the pointer form.
             w.append(w);
             w += w.c_str();
             return text(CString(w));
         },
         "xyxyxyxy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

// Narrow characters compare as signed values, so byte 0xE9 is -23 and sorts before 'a', which is
// 97. Wide characters compare as unsigned, so 0x00E9 sorts after 'a' and 0xFFFF after 0x7FFF.
TEST(Strings, OrderingNarrowIsSignedAndWideUnsigned) {
    struct NarrowCase {
        const char* left;
        const char* right;
        // The flags hold left < right and right < left. Both are false for equal texts, and a text
        // that is a prefix of the other is the lesser one.
        bool less;
        bool greater;
    };
    const NarrowCase narrow[] = {
        {"abc", "abd", true, false},     {"abc", "abcd", true, false}, {"abc", "abc", false, false},
        {"", "a", true, false},          {"", "", false, false},       {"\xE9", "a", true, false},
        {"a\x80", "a\x7F", true, false}, {"b", "abc", false, true},
    };
    for (const NarrowCase& c : narrow) {
        SCOPED_TRACE(std::string("\"") + c.left + "\" vs \"" + c.right + "\"");
        EXPECT_EQ(CString(c.left) < CString(c.right), c.less);
        EXPECT_EQ(CString(c.right) < CString(c.left), c.greater);
    }

    struct WideCase {
        const char16_t* left;
        const char16_t* right;
        bool less;
        bool greater;
    };
    const WideCase wide[] = {
        {u"abc", u"abd", true, false},       {u"abc", u"abcd", true, false},
        {u"abc", u"abc", false, false},      {u"", u"a", true, false},
        {u"\u00E9", u"a", false, true},      {u"\u00FF", u"\u0100", true, false},
        {u"\uFFFF", u"\u7FFF", false, true},
    };
    for (const WideCase& c : wide) {
        SCOPED_TRACE(show(c.left) + " vs " + show(c.right));
        EXPECT_EQ(CStringW(c.left).lessThan(CStringW(c.right)), c.less);
        EXPECT_EQ(CStringW(c.left) < CStringW(c.right), c.less);
        EXPECT_EQ(CStringW(c.right) < CStringW(c.left), c.greater);
    }
}

// Compares the operators with reference orders over 2000 random pairs. The fixed seed makes each
// run repeat the same pairs, and the round number in a failure finds the pair again.
TEST(Strings, OrderingAndEqualityAgreeWithStandardOrders) {
    const uint32_t seed = 20240611;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The letters lie on both sides of the sign boundary, 0x7F and 0x80. None is zero, because the
    // strings are built from C pointers and a zero would cut them short.
    const char narrowAlphabet[] = {'a', 'b', '\x7F', '\x80', '\xE9'};
    const char16_t wideAlphabet[] = {u'a', u'b', 0x00E9, 0x263A, 0xFFE9};
    auto pick = [&random](uint32_t count) { return static_cast<uint32_t>(random() % count); };
    for (int round = 0; round < 2000; ++round) {
        std::string a, b;
        std::u16string wa, wb;
        // Lengths run from 0 to 3, short enough with five letters that equal pairs, prefixes and
        // empty texts come up often.
        for (uint32_t n = pick(4); n > 0; --n) {
            a += narrowAlphabet[pick(5)];
            wa += wideAlphabet[pick(5)];
        }
        for (uint32_t n = pick(4); n > 0; --n) {
            b += narrowAlphabet[pick(5)];
            wb += wideAlphabet[pick(5)];
        }
        // std::string orders its characters as unsigned char, which is not the order wanted here,
        // so the bytes are copied to signed char for the reference. The wide reference needs no
        // such step, as char16_t is unsigned.
        const std::vector<signed char> sa(a.begin(), a.end()), sb(b.begin(), b.end());
        const bool signedLess = std::lexicographical_compare(sa.begin(), sa.end(), sb.begin(), sb.end());
        ASSERT_EQ(CString(a.c_str()) < CString(b.c_str()), signedLess) << "round " << round;
        ASSERT_EQ(CString(a.c_str()) == CString(b.c_str()), a == b) << "round " << round;
        ASSERT_EQ(CStringW(wa.c_str()) < CStringW(wb.c_str()), wa < wb) << "round " << round;
        ASSERT_EQ(CStringW(wa.c_str()) == CStringW(wb.c_str()), wa == wb) << "round " << round;
    }
}

// Tries each pair with the pointer form and, where there is text, with string objects. The wide
// pointer comparisons run with the string on either side.
TEST(Strings, EqualityWithCStrings) {
    struct Case {
        const char* string;
        const char* text;
        bool equal;
    };
    const Case cases[] = {
        {"abc", "abc", true}, {"abc", "ab", false}, {"ab", "abc", false},
        {"", "", true},       {"", "a", false},     {"abc", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.string) + " == " + (c.text ? c.text : "(null)"));
        const CString narrow(c.string);
        EXPECT_EQ(narrow == c.text, c.equal);
        EXPECT_EQ(narrow != c.text, !c.equal);

        const CStringW wide(c.string);
        const CStringW wideText(c.text);
        // A wide string made from null is merely empty, so its pointer would test against ""
        // instead. The null has to be handed on separately.
        const char16_t* wideTextPointer = c.text ? wideText.c_str() : nullptr;
        EXPECT_EQ(wide == wideTextPointer, c.equal);
        EXPECT_EQ(wideTextPointer == wide, c.equal);
        EXPECT_EQ(wide != wideTextPointer, !c.equal);
        EXPECT_EQ(wideTextPointer != wide, !c.equal);
        // Objects cannot stand for null, so the null case stops at the pointer forms.
        if (c.text) {
            EXPECT_EQ(narrow == CString(c.text), c.equal);
            EXPECT_EQ(wide == wideText, c.equal);
            EXPECT_EQ(wide != wideText, !c.equal);
        }
    }
}

// The pairs '[' and '{', '@' and '`', and 0x00C9 and 0x00E9 each differ by 0x20, as 'A' and 'a'
// do. Folding by that bit alone would wrongly make them equal; only 'A' to 'Z' may be lowered.
TEST(Strings, EqualsIgnoreCaseLowersOnlyAsciiCapitals) {
    struct Case {
        const char16_t* left;
        const char16_t* right;
        bool equal;
    };
    const Case cases[] = {
        {u"Abc", u"aBC", true},   {u"Abc", u"Abcd", false},
        {u"Abcd", u"Abc", false}, {u"", u"", true},
        {u"Z", u"z", true},       {u"[", u"{", false},
        {u"@", u"`", false},      {u"\u00C9", u"\u00E9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.left) + " vs " + show(c.right));
        EXPECT_EQ(CStringW(c.left).equalsIgnoreCase(CStringW(c.right)), c.equal);
    }
}

// An absent, null or empty search text gives -1; in particular, empty text is not found at index
// 0.
TEST(Strings, FindNarrowText) {
    struct Case {
        const char* string;
        const char* text;
        int32_t index;
    };
    // In "aaab" the search for "ab" fails on its second letter at starts 0 and 1 and succeeds at
    // 2, so a failed partial match must resume one place on. The literal with 0xE9 is split
    // because a following 'b' would be read as another hex digit.
    const Case cases[] = {
        {"hello", "lo", 3},
        {"hello", "", -1},
        {"hello", "hellos", -1},
        {"hello", nullptr, -1},
        {"hello", "hello", 0},
        {"hello", "l", 2},
        {"aaab", "ab", 2},
        {"a\xE9"
         "b",
         "\xE9", 1},
        {"", "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.string) + " / " + (c.text ? c.text : "(null)"));
        EXPECT_EQ(CString(c.string).find(c.text), c.index);
    }

    struct WideCase {
        // Held as an object and not as a pointer, because one case needs the constructor that
        // widens narrow text.
        CStringW string;
        const char* text;
        int32_t index;
        const char* name;
    };
    // Narrow text is searched for in a wide string here. Byte 0xE9 matches neither 0x00E9 nor the
    // 0xFFE9 that widening stores, and 0x0161 is no match for 'a' although its low byte is 0x61.
    const WideCase wide[] = {
        {CStringW(u"hello"), "lo", 3, "plain"},
        {CStringW(u"\u00E9"), "\xE9", -1, "byte 0xE9 is not the character 0x00E9"},
        {CStringW("\xE9"), "\xE9", -1, "nor the widened 0xFFE9"},
        {CStringW(u"x\u0161"), "a", -1, "the low byte alone does not match"},
        {CStringW(u"abcabc"), "ca", 2, "second start"},
    };
    for (const WideCase& c : wide) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.string.find(c.text), c.index);
    }
}

// Both searches count the terminator as a position, so looking for zero in "hello" gives 5.
TEST(Strings, FindCharAndFindLast) {
    struct Case {
        char ch;
        uint32_t from;
        int32_t index;
    };
    const CString hello("hello");
    // A start past the end finds nothing instead of reading on: 'h' from 6 and 'o' from 100 give
    // -1.
    const Case forward[] = {
        {'l', 0, 2},  {'l', 3, 3},  {'l', 4, -1}, {'\0', 0, 5},
        {'\0', 5, 5}, {'h', 5, -1}, {'h', 6, -1}, {'o', 100, -1},
    };
    for (const Case& c : forward) {
        SCOPED_TRACE(std::string("char ") + std::to_string(c.ch) + " from " + std::to_string(c.from));
        EXPECT_EQ(hello.findChar(c.ch, c.from), c.index);
    }

    struct BackCase {
        char16_t ch;
        int32_t from;
        int32_t index;
    };
    const CStringW wideHello(u"hello");
    // The search runs down from the given index, so 'l' from 2 is found at 2 but from 1 not at
    // all. A negative start, -7 as well as -1, means the end with the terminator included, and a
    // start beyond the end, such as 100, is cut back to it.
    const BackCase backward[] = {
        {u'l', -1, 3}, {u'l', 2, 2}, {u'l', 1, -1}, {u'h', 100, 0}, {0, -1, 5},
        {0, 4, -1},    {u'o', 4, 4}, {u'o', -7, 4}, {u'x', -1, -1},
    };
    for (const BackCase& c : backward) {
        SCOPED_TRACE("char " + std::to_string(c.ch) + " from " + std::to_string(c.from));
        EXPECT_EQ(wideHello.findLast(c.ch, c.from), c.index);
    }
    EXPECT_EQ(CStringW().findLast(u'a'), -1);
    // The only position of an empty string is its terminator, at index 0.
    EXPECT_EQ(CStringW().findLast(0), 0);
}

// The list is given by pointer and count, and the count decides: with "ab" and a count of 1 only
// 'a' is excluded, so 'b' at index 1 is both first and last. An empty list excludes nothing, and
// -1 means that each character was in the list.
TEST(Strings, FindCharsNotInList) {
    struct Case {
        const char* string;
        const char* list;
        uint32_t count;
        int32_t first;
        int32_t last;
    };
    const Case cases[] = {
        {"  ab  ", " ", 1, 2, 3}, {"    ", " ", 1, -1, -1}, {"", " ", 1, -1, -1},
        {"xay", "xy", 2, 1, 1},   {"ab", "ab", 1, 1, 1},    {"ab", "", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.string + "' without '" + std::string(c.list, c.count) + "'");
        const CString s(c.string);
        EXPECT_EQ(s.findFirstCharNotInList(c.list, c.count), c.first);
        EXPECT_EQ(s.findLastCharNotInList(c.list, c.count), c.last);
    }
}

// The blanks are space, tab, carriage return and line feed. A vertical tab stays, and so do blanks
// between other characters.
TEST(Strings, TrimRemovesBlanksAtBothEnds) {
    struct Case {
        const char* string;
        const char* trimmed;
    };
    const Case cases[] = {
        {" \t a b \r\n", "a b"}, {"\t\t", ""},         {"", ""}, {"abc", "abc"}, {"\nx", "x"}, {"x\n", "x"},
        {"\va\v", "\va\v"},      {"  x  y  ", "x  y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.string + "'");
        CString s(c.string);
        const uint32_t allocated = s.getAllocated();
        s.trim();
        EXPECT_EQ(text(s), c.trimmed);
        // Trimming at the front moves the text, so the used count must be brought back in step
        // with the length.
        EXPECT_EQ(s.getUsed(), s.length() + 1);
        EXPECT_EQ(s.getAllocated(), allocated) << "trimming keeps the buffer";
    }
}

// substr and slice are held to the same results: a count past the end is cut, and a negative count
// or an index at or past the end gives an empty string.
TEST(Strings, SubstrAndSliceCutAtTheEnd) {
    struct Case {
        uint32_t index;
        int32_t count;
        const char* chunk;
    };
    // Index 0xFFFFFFFF with count 2 would wrap to 1 if the two were added in 32 bits, and 4 +
    // INT32_MAX does not fit a signed integer, so the count must be checked against what is left
    // after the index.
    const Case cases[] = {
        {3, 10, "lo"}, {5, 1, ""}, {1, 0, ""},           {0, 5, "hello"},     {1, 3, "ell"},
        {2, -1, ""},   {6, 1, ""}, {0xFFFFFFFFu, 2, ""}, {4, INT32_MAX, "o"},
    };
    const CString narrow("hello");
    const CStringW wide(u"hello");
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + " count " + std::to_string(c.count));
        const CString s = narrow.substr(c.index, c.count);
        EXPECT_EQ(text(s), c.chunk);
        EXPECT_EQ(s.getAllocated(), s.length() + 1) << "buffer of exactly the chunk";
        const CStringW w = wide.slice(c.index, c.count);
        EXPECT_EQ(text(w), text(CStringW(c.chunk)));
        EXPECT_EQ(w.getAllocated(), w.length() + 1);
    }
}

// Removing 2 characters at index 1 of "abcde" moves "de" down to give "ade". A count past the end
// is cut to the rest, even 0xFFFFFFFF, and an index at or past the end changes nothing.
TEST(Strings, RemoveCharsMovesTheTailDown) {
    struct Case {
        uint32_t index;
        uint32_t count;
        const char16_t* rest;
    };
    const Case cases[] = {
        {3, 3, u"abc"},   {1, 2, u"ade"},   {0, 5, u""},           {5, 1, u"abcde"},
        {6, 1, u"abcde"}, {2, 0, u"abcde"}, {0, 0xFFFFFFFFu, u""}, {4, 1, u"abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + " count " + std::to_string(c.count));
        CStringW w(u"abcde");
        w.removeChars(c.index, c.count);
        EXPECT_EQ(text(w), c.rest);
        EXPECT_EQ(w.getUsed(), w.length() + 1);
        // The terminator has to move down with the tail, otherwise the old letters would still
        // follow the shortened text.
        EXPECT_EQ(w.c_str()[w.length()], 0);
        // Five letters and the terminator; removal does not give storage back.
        EXPECT_EQ(w.getAllocated(), 6u);
    }
}

TEST(Strings, MakeLowerChangesOnlyAsciiCapitals) {
    // The brackets and '@' sit just outside the capitals, and the final Z shows that the
    // characters above ASCII do not stop the pass.
    CStringW w(u"ABC xyz [@]\u00C9\u0130Z");
    w.makeLower();
    EXPECT_EQ(show(text(w)), show(u"abc xyz [@]\u00C9\u0130z"));
}

// Signed and unsigned values need separate paths, since UINT32_MAX read as signed would print as
// -1. INT32_MIN is the other edge: its magnitude does not fit a signed 32-bit integer, so it
// cannot simply be negated.
TEST(Strings, IntegerText) {
    struct Case {
        const char* name;
        std::function<std::string()> make;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"zero", [] { return text(CString(0)); }, "0"},
        {"negative", [] { return text(CString(-45)); }, "-45"},
        {"most negative", [] { return text(CString(INT32_MIN)); }, "-2147483648"},
        {"most positive", [] { return text(CString(INT32_MAX)); }, "2147483647"},
        {"largest unsigned", [] { return text(CString(UINT32_MAX)); }, "4294967295"},
        {"unsigned zero", [] { return text(CString(0u)); }, "0"},
        {"wide most negative", [] { return text(CString(CStringW(INT32_MIN))); }, "-2147483648"},
        {"wide largest unsigned", [] { return text(CString(CStringW(UINT32_MAX))); }, "4294967295"},
        {"appendInt", [] { return text(CString("x=").appendInt(INT32_MIN)); }, "x=-2147483648"},
        {"appendUInt", [] { return text(CString("n").appendUInt(UINT32_MAX)); }, "n4294967295"},
        {"wide appendUInt", [] { return text(CString(CStringW(u"#").appendUInt(7))); }, "#7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make(), c.expected);
    }
    // Ten digits, the sign and the terminator make 12.
    EXPECT_EQ(CString(INT32_MIN).getAllocated(), 12u) << "exactly the digits, sign and terminator";
}

// The text has six decimals from which trailing zeros are dropped, then the point if nothing
// follows it. So 2.25 goes from 2.250000 to "2.25", while 100 keeps the zeros before the point. A
// tiny negative value rounds to zero but keeps its sign, giving "-0".
TEST(Strings, FloatTextDropsTrailingZeros) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {3.0, "3"},       {-0.5, "-0.5"}, {2.25, "2.25"},        {-0.0000001, "-0"},
        {1.5, "1.5"},     {2.0, "2"},     {100.0, "100"},        {0.1, "0.1"},
        {0.0000001, "0"}, {0.0, "0"},     {1e10, "10000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(text(CString(c.value)), c.expected);
        EXPECT_EQ(text(CStringW(c.value)), text(CStringW(c.expected)));
        // The float forms go through single precision; these values keep their six-decimal text.
        CString narrow("v=");
        // As a float 0.1 is about 0.1000000015, which still rounds to 0.100000, and 1e10 is exact
        // in single precision.
        narrow += static_cast<float>(c.value);
        EXPECT_EQ(text(narrow), std::string("v=") + c.expected);
        CStringW wide(u"v=");
        wide += static_cast<float>(c.value);
        EXPECT_EQ(text(wide), text(CStringW("v=") + c.expected));
    }
    // Kept out of the table because the nearest float is about 1234.567749, so the appending forms
    // would give other text.
    EXPECT_EQ(text(CString(1234.5678)), "1234.5678");
}

// Widening goes through the signed value: byte 0xE9 is -23 and becomes 0xFFE9, not 0x00E9.
// Narrowing drops the high byte, so 0x263A becomes 0x3A, the colon.
TEST(Strings, WidthConversionsSignExtendAndKeepTheLowByte) {
    struct Case {
        const char* name;
        std::function<std::u16string()> make;
        std::u16string expected;
    };
    const std::vector<Case> widened = {
        {"from C string",
         [] {
             return text(CStringW("\xE9"
                                  "a"));
         },
         u"\uFFE9a"},
        {"from string object",
         [] {
             return text(CStringW(CString("\xE9"
                                          "a")));
         },
         u"\uFFE9a"},
        {"assign C string",
         [] {
             CStringW w;
             w = "\x80\x7F";
             return text(w);
         },
         u"\uFF80\u007F"},
        {"assign string object",
         [] {
             // Starts with longer text so that the assignment has old characters to replace and
             // must shorten the string.
             CStringW w(u"long enough text");
             w = CString("\xFF");
             return text(w);
         },
         u"\uFFFF"},
        {"assign with length",
         [] {
             CStringW w;
             // The length counts source characters, so two of the four are taken.
             w.assign("\xE9xyz", 2);
             return text(w);
         },
         u"\uFFE9x"},
    };
    for (const Case& c : widened) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(c.make()), show(c.expected));
    }

    struct NarrowCase {
        const char* name;
        std::function<std::string()> make;
        std::string expected;
    };
    const std::vector<NarrowCase> narrowed = {
        {"from C string", [] { return text(CString(u"\u263A\u00E9")); }, "\x3A\xE9"},
        {"from string object", [] { return text(CString(CStringW(u"\u263A\u00E9"))); }, "\x3A\xE9"},
        {"assign C string",
         [] {
             CString s;
             s = u"\uFF41b";
             return text(s);
         },
         "Ab"},
        {"assign string object",
         [] {
             CString s;
             s = CStringW(u"\u0130");
             return text(s);
         },
         "\x30"},
    };
    for (const NarrowCase& c : narrowed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make(), c.expected);
    }
}

// The left string object decides the width of the result, or the right one when the left operand
// is a C string. A null operand on either side counts as empty text.
TEST(Strings, ConcatenationForms) {
    struct Case {
        const char* name;
        std::function<std::u16string()> make;
        std::u16string expected;
    };
    // Widens narrow results so that one table can hold both widths; the narrow cases yield plain
    // ASCII, which widening leaves unchanged.
    auto narrow = [](const CString& s) { return text(CStringW(s)); };
    const std::vector<Case> cases = {
        {"narrow + narrow", [&] { return narrow(CString("ab") + CString("cd")); }, u"abcd"},
        {"narrow + C string", [&] { return narrow(CString("ab") + "cd"); }, u"abcd"},
        {"C string + narrow", [&] { return narrow("ab" + CString("cd")); }, u"abcd"},
        {"narrow + wide C string", [&] { return narrow(CString("ab") + u"\u263Ac"); }, u"ab:c"},
        {"narrow + null", [&] { return narrow(CString("ab") + static_cast<const char*>(nullptr)); }, u"ab"},
        {"null + narrow", [&] { return narrow(static_cast<const char*>(nullptr) + CString("ab")); }, u"ab"},
        {"wide + wide", [] { return text(CStringW(u"ab") + CStringW(u"\u263A")); }, u"ab\u263A"},
        {"wide + wide C string", [] { return text(CStringW(u"ab") + u"cd"); }, u"abcd"},
        {"wide + narrow C string", [] { return text(CStringW(u"ab") + "\xE9"); }, u"ab\uFFE9"},
        {"narrow C string + wide", [] { return text("\xE9" + CStringW(u"b")); }, u"\uFFE9b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(c.make()), show(c.expected));
    }
    const CString left("keep");
    const CString joined = left + "s";
    EXPECT_EQ(text(left), "keep") << "the operands stay as they were";
    EXPECT_EQ(text(joined), "keeps");
}

// Parsing stops at the first character that is not part of the number, so "42abc" gives 42 and
// "-17;3" gives -17. Empty text gives 0.
TEST(Strings, ToIntUsesTheSignedParser) {
    EXPECT_EQ(CString("42abc").toInt(), 42);
    // The expected value is one above the text, so the most negative integer does not come back
    // from its own text.
    EXPECT_EQ(CString("-2147483648").toInt(), -2147483647);
    EXPECT_EQ(CString("").toInt(), 0);
    EXPECT_EQ(CStringW(u"-17;3").toInt(), -17);
}

// The count is a capacity that includes the terminator, so 3 keeps two letters, "he". A count of 0
// is raised to 1, because even an empty string needs room for its terminator.
TEST(Strings, ResizeStorageKeepsATerminatedText) {
    struct Case {
        uint32_t count;
        uint32_t allocated;
        const char* kept;
    };
    const Case cases[] = {{10, 10, "hello"}, {6, 6, "hello"}, {3, 3, "he"}, {1, 1, ""}, {0, 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        CString s("hello");
        s.resizeStorage(c.count);
        EXPECT_EQ(s.getAllocated(), c.allocated);
        // Reads up to the terminator and so proves that one was written at the cut; the next check
        // compares the stored length with it.
        EXPECT_EQ(std::string(s.c_str()), c.kept);
        EXPECT_EQ(s.length(), std::string(c.kept).size());
        CStringW w(u"hello");
        w.resizeStorage(c.count);
        EXPECT_EQ(w.getAllocated(), c.allocated);
        EXPECT_EQ(text(CString(w)), c.kept);
    }
}
