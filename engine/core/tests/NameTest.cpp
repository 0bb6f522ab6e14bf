/*
 * Checks how texts are interned as integer ids, how names wrap those ids, and how lists of names
 * are split and joined. Tests that expect exact ids build a table of their own, because ids follow
 * the order of first use. CName works through one shared table that other tests may already have
 * filled, so its tests compare ids with each other or only ask that they be positive. Throughout,
 * the empty text has id -1.
 */
#include "engine/core/Name.h"
#include "engine/core/CreationParams.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using tov::core::CArray;
using tov::core::CName;
using tov::core::CNameTable;
using tov::core::CNameTableBase;
using tov::core::CString;
using tov::core::CStringW;

namespace {

// Copies the names into standard strings, so that a whole list can be compared with the expected
// vector in one check and printed when it differs.
std::vector<std::string> texts(const CArray<CName>& names) {
    std::vector<std::string> out;
    for (const CName& name : names) {
        out.push_back(name.getString().c_str());
    }
    return out;
}

} // namespace

TEST(NameTable, AFreshTableHandsOutIdsInFirstUseOrder) {
    CNameTableBase<CString> table;
    // The empty text takes no number from the sequence, so the first real text still gets 1.
    EXPECT_EQ(table.findOrAdd(""), -1);
    EXPECT_EQ(table.findOrAdd("Normal"), 1);
    EXPECT_EQ(table.findOrAdd("Normal"), 1);
    EXPECT_EQ(table.findOrAdd("normal"), 2); // case matters
    EXPECT_EQ(table.findOrAdd("Pressed"), 3);
    EXPECT_EQ(table.findOrAdd(""), -1);
    EXPECT_STREQ(table.getString(2).c_str(), "normal");
    EXPECT_STREQ(table.getString(-1).c_str(), "");
    EXPECT_STREQ(table.getString(1000).c_str(), "");
    // An id the table does not know yields the shared empty string itself, so the returned
    // reference stays valid. The size of 4 is one more than the three texts added.
    EXPECT_EQ(&table.getString(1000), &tov::core::getEmptyString());
    EXPECT_EQ(table.size(), 4u);
}

TEST(NameTable, WideIdsAreIndependentOfNarrowIds) {
    CNameTableBase<CString> narrow;
    CNameTableBase<CStringW> wide;
    EXPECT_EQ(narrow.findOrAdd("a"), 1);
    EXPECT_EQ(narrow.findOrAdd("b"), 2);
    // The same text "b" is 2 in the narrow table and 1 here, so an id means something only
    // together with the table that gave it.
    EXPECT_EQ(wide.findOrAdd(CStringW(u"b")), 1);
    EXPECT_EQ(wide.findOrAdd(CStringW(u"images/Logo.png")), 2);
    EXPECT_EQ(wide.findOrAdd(CStringW(u"images/logo.png")), 3);
    EXPECT_EQ(wide.findOrAdd(CStringW(u"images/Logo.png")), 2);
    EXPECT_EQ(wide.findOrAdd(CStringW()), -1);
    EXPECT_EQ(&wide.getString(99), &tov::core::getEmptyStringW());
}

TEST(NameTable, ManyTextsKeepTheirFirstUseIdsAsTheTableGrows) {
    // Texts that differ only in their last characters, of lengths around the hash's eight-byte
    // steps, each interned several times in a seeded order; std::map is the oracle of first use.
    std::mt19937 random(20);
    std::vector<std::string> pool;
    for (uint32_t i = 0; i < 3000; ++i) {
        // Up to sixteen x's and then the number, for example "x18" for 18, give lengths from 1 to
        // 20; the digits keep the texts distinct.
        pool.push_back(std::string(i % 17, 'x') + std::to_string(i));
    }
    std::map<std::string, int32_t> firstUse;
    CNameTableBase<CString> narrow;
    CNameTableBase<CStringW> wide;
    for (uint32_t n = 0; n < 12000; ++n) {
        const std::string& text = pool[random() % pool.size()];
        // The size is read before the insertion, so the first new text gets 0 + 1 = 1. For a text
        // already present emplace changes nothing and returns the entry with its first id.
        const int32_t expected = firstUse.emplace(text, int32_t(firstUse.size()) + 1).first->second;
        ASSERT_EQ(expected, narrow.findOrAdd(CString(text.c_str()))) << "\"" << text << "\", seed 20";
        ASSERT_EQ(expected, wide.findOrAdd(CStringW(CString(text.c_str())))) << "\"" << text << "\", seed 20";
    }
    EXPECT_EQ(firstUse.size() + 1, narrow.size());
    for (const auto& [text, id] : firstUse) {
        EXPECT_STREQ(text.c_str(), narrow.getString(id).c_str()) << id;
        EXPECT_EQ(CStringW(CString(text.c_str())), wide.getString(id)) << id;
    }
    EXPECT_EQ(-1, narrow.findOrAdd(""));
}

TEST(Name, EqualTextsGiveEqualNames) {
    const CName empty;
    EXPECT_EQ(empty.getId(), -1);
    EXPECT_EQ(empty, CName(""));
    EXPECT_TRUE(empty.empty());
    const CName a("NameTest.first");
    const CName b(CString("NameTest.first"));
    const CName c("NameTest.First");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The exact number depends on what was interned earlier in the process, so only its sign is
    // checked.
    EXPECT_GT(a.getId(), 0);
    EXPECT_STREQ(c.getString().c_str(), "NameTest.First");
    EXPECT_EQ(CName::fromId(a.getId()), a);
    // Looking the text up directly in the shared table must find the id the name holds, not add a
    // second entry.
    EXPECT_EQ(CNameTable::getInstance().findOrAdd("NameTest.first"), a.getId());
}

TEST(Name, SplitNames) {
    struct Case {
        const char* text;
        bool skip;
        std::vector<std::string> expected;
    };
    // Each piece is trimmed before it is tested for emptiness, so a piece of blanks alone counts
    // as empty. Without skipping there is one piece more than there are semicolons: "x;" gives "x"
    // and "", and the empty text gives a single empty piece.
    const Case cases[] = {
        {"a; b ;;c", true, {"a", "b", "c"}},
        {"a; b ;;c", false, {"a", "b", "", "c"}},
        {"", true, {}},
        {"", false, {""}},
        {"x;", false, {"x", ""}},
        {"x;", true, {"x"}},
        {" \t\r\n", false, {""}},
        {"one", true, {"one"}},
    };
    for (const Case& c : cases) {
        const CArray<CName> names = tov::core::splitNames(c.text, c.skip);
        EXPECT_EQ(texts(names), c.expected) << '"' << c.text << "\" skip " << c.skip;
    }
    const CArray<CName> withEmpty = tov::core::splitNames("a;;b", false);
    ASSERT_EQ(withEmpty.size(), 3u);
    EXPECT_EQ(withEmpty[1].getId(), -1);
}

TEST(Name, JoinNames) {
    EXPECT_EQ(tov::core::joinNames(CArray<CName>()), CStringW());
    // The empty name between b and c is kept as nothing between two semicolons, so joining
    // restores the text that was split.
    const CStringW joined = tov::core::joinNames(tov::core::splitNames("a;b;;c", false));
    EXPECT_EQ(joined, CStringW(u"a;b;;c"));
}

TEST(CreationParams, NullOwnerAndEmptyNameGiveMinusOne) {
    const tov::content::CCreationParams params(nullptr, CStringW());
    EXPECT_EQ(params.getOwner(), nullptr);
    EXPECT_EQ(params.getNameId(), -1);
    EXPECT_TRUE(params.getName().empty());
    const tov::content::CCreationParams defaults;
    EXPECT_EQ(defaults.getNameId(), -1);

    const tov::content::CCreationParams named(nullptr, CStringW(u"scenes/NameTest.tscn"));
    const tov::content::CCreationParams again(nullptr, CStringW(u"scenes/NameTest.tscn"));
    // Equal names must share one id, whatever its number; objects built separately can then be
    // matched by id without comparing texts.
    EXPECT_GT(named.getNameId(), 0);
    EXPECT_EQ(named.getNameId(), again.getNameId());
    EXPECT_EQ(named.getName(), CStringW(u"scenes/NameTest.tscn"));
}

// Texts that agree in their first sixteen bytes, or in every byte but one, or differ only in
// length, of the lengths around the table's short and long forms, in both widths; a text given
// by pointer and length finds the id its string has.
TEST(NameTable, TextsThatDifferLateOrOnlyInLengthKeepApart) {
    std::vector<std::string> texts;
    // Each length gives one text of q's and one variant for each position with an r in it, so the
    // lengths 0 to 40 make 41 + 820 = 861 distinct texts.
    for (uint32_t length = 0; length <= 40; ++length) {
        const std::string base(length, 'q');
        texts.push_back(base);
        for (uint32_t at = 0; at < length; ++at) {
            std::string changed = base;
            changed[at] = 'r';
            texts.push_back(changed);
        }
    }
    CNameTableBase<CString> narrow;
    CNameTableBase<CStringW> wide;
    // Starting with the empty text at -1 makes the size 1, so here the next id is the size itself,
    // without the + 1 used in the growth test.
    std::map<std::string, int32_t> firstUse{{"", -1}};
    // The first pass adds the texts; the second must find the same ids again once the table is
    // full.
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& text : texts) {
            const int32_t expected = firstUse.emplace(text, int32_t(firstUse.size())).first->second;
            EXPECT_EQ(expected, narrow.findOrAdd(CString(text.c_str()))) << "\"" << text << "\"";
            EXPECT_EQ(expected, narrow.findOrAdd(text.data(), uint32_t(text.size()))) << "\"" << text << "\"";
            EXPECT_EQ(expected, wide.findOrAdd(CStringW(CString(text.c_str())))) << "\"" << text << "\"";
        }
    }
    for (const auto& [text, id] : firstUse) {
        EXPECT_STREQ(text.c_str(), narrow.getString(id).c_str()) << id;
    }
    // A typed variable selects the const char* constructor. A null text counts as the empty name.
    const char* nullText = nullptr;
    EXPECT_EQ(CName(nullText).getId(), -1);
}
