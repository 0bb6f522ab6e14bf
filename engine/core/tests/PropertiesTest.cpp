/*
 * Pins down how a property set stores, finds, replaces and copies named values that are held
 * through reference-counted pointers. Entries keep the order in which they were added and may
 * share a name, in which case a lookup finds the newest. Several tests read reference counts
 * directly to show when the set takes or gives up its hold on a value. The fixture supplies one
 * empty set per test; the clone test builds two more and releases them itself.
 */
#include "engine/core/Properties.h"

#include "engine/core/PropertyDataScalar.h"
#include "engine/core/PropertyDataStringWArray.h"
#include "engine/core/PropertyDataVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace tov;
using tov::core::CString;
using tov::core::CStringW;

namespace {

// A set released at the end of the test.
class PropertiesTest : public ::testing::Test {
protected:
    // The fixture owns the reference that comes with creation, so it releases the set instead of
    // deleting it.
    void TearDown() override { m_set->release(); }

    // GoogleTest constructs a new fixture for each test, so no entries carry over from one test to
    // the next.
    CProperties* m_set = new CProperties(nullptr);
};

} // namespace

TEST_F(PropertiesTest, AddKeepsEveryEntryAndTheNameFindsTheNewest) {
    m_set->add("a", makePropertyData(int32_t(1)));
    m_set->add("b", makePropertyData(true));
    m_set->add("a", makePropertyData(int32_t(2)));

    ASSERT_EQ(m_set->getCount(), 3u);
    // The name "a" stands at 0 and 2, and the later index wins. A name that is not found gives -1,
    // so the result must be tested before it is used as an unsigned index.
    EXPECT_EQ(m_set->indexOf("a"), 2);
    EXPECT_EQ(m_set->indexOf("b"), 1);
    EXPECT_EQ(m_set->indexOf("A"), -1) << "names are case-sensitive";
    EXPECT_FALSE(m_set->hasProperty("c"));
    EXPECT_EQ(m_set->getInt("a"), 2);
    EXPECT_EQ(m_set->getNameAt(0), "a");
    EXPECT_EQ(m_set->getNameAt(2), "a");
    EXPECT_EQ(getPropertyInt(m_set->getValueAt(0)), 1) << "the older entry stays at its place";
    EXPECT_TRUE(m_set->getNameAt(3).empty());
}

// Typed reads do not convert: once the float 2.5 has replaced the int, reading an int gives 0, not
// 2. With "n" at index 0, the two "d" entries are at 1 and 2, and setting "d" changes only index
// 2.
TEST_F(PropertiesTest, SetReplacesTheFoundValueWhateverItsKindOrAppends) {
    m_set->setInt("n", 5);
    m_set->setFloat("n", 2.5f);
    EXPECT_EQ(m_set->getCount(), 1u);
    EXPECT_EQ(m_set->getInt("n"), 0) << "the int is gone";
    EXPECT_EQ(m_set->getFloat("n"), 2.5f);

    m_set->add("d", makePropertyData(int32_t(1)));
    m_set->add("d", makePropertyData(int32_t(2)));
    m_set->setInt("d", 3);
    EXPECT_EQ(getPropertyInt(m_set->getValueAt(1)), 1) << "set changes only the entry the name finds";
    EXPECT_EQ(getPropertyInt(m_set->getValueAt(2)), 3);
}

TEST_F(PropertiesTest, HoldersInTheSetCountTheirReferences) {
    CPropertyDataPtr first = makePropertyData(int32_t(1));
    CPropertyDataPtr second = makePropertyData(int32_t(2));
    m_set->set("x", first);
    // One reference belongs to the local holder and the other to the set.
    EXPECT_EQ(first->getReferenceCount(), 2);
    // Replacing a value by itself must leave the count balanced; an extra reference would leak the
    // value, and a missing one would free it too early.
    m_set->set("x", first);
    EXPECT_EQ(first->getReferenceCount(), 2) << "setting the same value again";
    m_set->set("x", second);
    EXPECT_EQ(first->getReferenceCount(), 1) << "the replaced value lost the set's reference";
    EXPECT_EQ(second->getReferenceCount(), 2);
    {
        CPropertyDataPtr got = m_set->get("x");
        EXPECT_EQ(got.get(), second.get()) << "get shares the value";
        EXPECT_EQ(second->getReferenceCount(), 3);
    }
    m_set->clear();
    EXPECT_EQ(m_set->getCount(), 0u);
    EXPECT_FALSE(m_set->hasProperty("x"));
    EXPECT_EQ(second->getReferenceCount(), 1);
}

TEST_F(PropertiesTest, SetValueAtReplacesOnlyBelowTheCount) {
    CPropertyDataPtr old = makePropertyData(int32_t(1));
    m_set->add("p", old);
    // Index 1 equals the count, so nothing is replaced and nothing is appended. Reading at that
    // index gives an empty holder.
    m_set->setValueAt(1, makePropertyData(int32_t(9)));
    EXPECT_EQ(m_set->getCount(), 1u);
    EXPECT_TRUE(m_set->getValueAt(1).empty());
    EXPECT_EQ(m_set->getInt("p"), 1);

    m_set->setValueAt(0, makePropertyData(7.0f));
    EXPECT_EQ(getPropertyFloat(m_set->getValueAt(0)), 7.0f);
    EXPECT_EQ(m_set->getFloat("p"), 7.0f) << "the name still finds the entry";
    EXPECT_EQ(old->getReferenceCount(), 1) << "the replaced value lost the set's reference";
}

TEST_F(PropertiesTest, TypedReadsGiveTheDefaultForAnAbsentOrOtherKindEntry) {
    m_set->setInt("i", 42);
    m_set->setBool("b", true);
    m_set->setFloat("f", 1.5f);
    // An entry may exist without a value. It then counts as present for hasProperty, while each
    // read treats it like an absent one.
    m_set->add("empty", CPropertyDataPtr());

    // The last three fields are the results of the three typed reads of one name. In each row at
    // most one differs from its default, so a read that converted between kinds would fail, such
    // as true read as the int 1.
    struct Case {
        const char* name;
        bool isBool;
        int32_t isInt;
        float isFloat;
    };
    const Case cases[] = {
        {"i", false, 42, 0.0f},    {"b", true, 0, 0.0f},       {"f", false, 0, 1.5f},
        {"empty", false, 0, 0.0f}, {"absent", false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_set->getBool(c.name), c.isBool) << c.name;
        EXPECT_EQ(m_set->getInt(c.name), c.isInt) << c.name;
        EXPECT_EQ(m_set->getFloat(c.name), c.isFloat) << c.name;
    }
    EXPECT_TRUE(m_set->hasProperty("empty"));
    EXPECT_TRUE(m_set->get("empty").empty());
    EXPECT_EQ(m_set->getString("i"), "42") << "text reads any kind";
    EXPECT_TRUE(m_set->getStringW("f") == u"1.5");
    EXPECT_TRUE(m_set->getString("empty").empty());
    EXPECT_TRUE(m_set->getStringW("absent").empty());
}

TEST_F(PropertiesTest, TypedSettersStoreValuesOfTheirKind) {
    core::CArray<CStringW> strings;
    strings.push_back(CStringW(u"one"));
    m_set->setString("s", CString("narrow"));
    m_set->setStringW("w", CStringW(u"wide"));
    m_set->setColor("c", video::CColor(0xFF0000FFu));
    m_set->setVector2d("v2", core::CVector2d(1.0f, 2.0f));
    m_set->setVector3d("v3", core::CVector3d(1.0f, 2.0f, 3.0f));
    m_set->setStringWArray("list", strings);
    m_set->setBool("b", false);
    m_set->setInt("i", -1);
    m_set->setFloat("f", 0.5f);

    // The text of a string list is empty even though it holds an item, so the list's content is
    // checked separately after the loop.
    struct Case {
        const char* name;
        int32_t typeId;
        const char* text;
    };
    const Case cases[] = {
        {"s", PROPERTY_DATA_STRING, "narrow"},   {"w", PROPERTY_DATA_STRINGW, "wide"},
        {"c", PROPERTY_DATA_COLOR, "ff0000ff"},  {"v2", PROPERTY_DATA_VECTOR2D, "1;2"},
        {"v3", PROPERTY_DATA_VECTOR3D, "1;2;3"}, {"list", PROPERTY_DATA_STRINGW_ARRAY, ""},
        {"b", PROPERTY_DATA_BOOL, "false"},      {"i", PROPERTY_DATA_INT, "-1"},
        {"f", PROPERTY_DATA_FLOAT, "0.5"},
    };
    for (const Case& c : cases) {
        const CPropertyDataPtr value = m_set->get(c.name);
        // The holder is dereferenced next, so an empty one has to end the test here.
        ASSERT_FALSE(value.empty()) << c.name;
        EXPECT_EQ(value->getTypeId(), c.typeId) << c.name;
        EXPECT_EQ(value.toString(), c.text) << c.name;
    }
    EXPECT_TRUE(castTo<CPropertyDataStringWArray>(m_set->get("list").get())->getValue()[0] == u"one");
}

TEST_F(PropertiesTest, CloneCopiesNamesOrderAndValuesButSharesNothing) {
    // No object lives at this address. It is only compared, which shows that the clone takes over
    // the owner pointer as it is.
    auto* owner = reinterpret_cast<content::CContentManager*>(0x2000);
    CProperties* source = new CProperties(owner);
    source->setVector3d("pos", core::CVector3d(1.0f, 2.0f, 3.0f));
    source->add("none", CPropertyDataPtr());
    source->add("pos", makePropertyData(int32_t(4)));

    // The clone starts with one reference that belongs to the caller, so this test has to release
    // both sets.
    CProperties* copy = source->clone();
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->getOwner(), owner);
    ASSERT_EQ(copy->getCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->getNameAt(i), source->getNameAt(i)) << "entry " << i;
    }
    EXPECT_TRUE(copy->getValueAt(1).empty());
    EXPECT_EQ(copy->indexOf("pos"), 2);
    EXPECT_EQ(copy->getInt("pos"), 4);

    // This alters the value object in place instead of replacing the entry. If the clone held the
    // same object, its text would change to "9;9;9" too.
    castTo<CPropertyDataVector3d>(source->getValueAt(0).get())->setValue(core::CVector3d(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(copy->getValueAt(0).toString(), "1;2;3") << "the copy's value is its own";
    // Reading the clone after its source has let go shows that it does not depend on the source's
    // values.
    source->release();
    EXPECT_EQ(copy->getValueAt(0).toString(), "1;2;3");
    copy->release();
}
