/*
 * Checks how property values are made, held, read and turned into text, without loading any
 * content. The factory makes a value from a type name, makePropertyData makes one from a C++
 * value, CPropertyDataPtr counts references to it, and the getProperty functions read it back. The
 * factory tests work with plain pointers, so they must release each value and the factory
 * themselves, while a holder takes over the first reference of the value it is given. Typed reads
 * do not convert: a value of another kind, or an empty holder, gives the default of the type asked
 * for.
 */
#include "engine/core/PropertyData.h"

#include "engine/core/PropertyDataScalar.h"
#include "engine/core/PropertyDataStringWArray.h"
#include "engine/core/PropertyDataVector.h"

#include "tests/support/HostForms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace tov;
using tov::core::CString;
using tov::core::CStringW;
using tov::test::utf8;

namespace {

// No owner is passed, since these tests resolve no content. The caller owns the one reference of
// the result and must release it; a name that is not registered gives null.
IPropertyData* createNamed(CPropertyDataFactory* factory, const char16_t* typeName) {
    return factory->create(CStringW(typeName), nullptr);
}

} // namespace

// The fifteen kinds, in the order the factory registers them.
TEST(PropertyDataFactory, CreatesEachBuiltInKindByItsExactTypeNameWithItsDefault) {
    struct Case {
        const char16_t* typeName;
        int32_t typeId;
        const char* className;
        // Null means the default text is not compared, as in the color row.
        const char* defaultText;
    };
    const Case cases[] = {
        {u"bool", PROPERTY_DATA_BOOL, "CPropertyDataBool", "false"},
        {u"int", PROPERTY_DATA_INT, "CPropertyDataInt", "0"},
        {u"float", PROPERTY_DATA_FLOAT, "CPropertyDataFloat", "0"},
        {u"color", PROPERTY_DATA_COLOR, "CPropertyDataColor", nullptr},
        {u"colorf", PROPERTY_DATA_COLORF, "CPropertyDataColorf", "0;0;0;0"},
        {u"vector2d", PROPERTY_DATA_VECTOR2D, "CPropertyDataVector2d", "0;0"},
        {u"vector3d", PROPERTY_DATA_VECTOR3D, "CPropertyDataVector3d", "0;0;0"},
        {u"rect", PROPERTY_DATA_RECT, "CPropertyDataRect", "0;0;0;0"},
        {u"string", PROPERTY_DATA_STRING, "CPropertyDataString", ""},
        {u"stringw", PROPERTY_DATA_STRINGW, "CPropertyDataStringW", ""},
        {u"stringwArray", PROPERTY_DATA_STRINGW_ARRAY, "CPropertyDataStringWArray", ""},
        {u"font", PROPERTY_DATA_FONT, "CPropertyDataFont", ""},
        {u"atlasTexture", PROPERTY_DATA_ATLAS_TEXTURE, "CPropertyDataAtlasTexture", ""},
        {u"sound", PROPERTY_DATA_SOUND, "CPropertyDataSound", ""},
        {u"properties", PROPERTY_DATA_PROPERTIES, "CPropertyDataProperties", ""},
    };
    CPropertyDataFactory* factory = new CPropertyDataFactory();
    for (const Case& c : cases) {
        const std::string name = utf8(c.typeName);
        IPropertyData* value = createNamed(factory, c.typeName);
        ASSERT_NE(value, nullptr) << name;
        // A count of 1 shows that the factory keeps no reference to what it makes, so the single
        // release at the end of the loop is the right number.
        EXPECT_EQ(value->getReferenceCount(), 1) << name;
        EXPECT_EQ(value->getTypeId(), c.typeId) << name;
        EXPECT_TRUE(value->getTypeName() == c.typeName) << name;
        EXPECT_EQ(utf8(value->getClassName()), c.className) << name;
        EXPECT_TRUE(value->isKindOf(c.typeId)) << name;
        // PROPERTY_DATA_NONE acts as the common root that each kind belongs to. The loop below
        // then checks that a value does not also claim to be one of the other kinds in its range.
        EXPECT_TRUE(value->isKindOf(PROPERTY_DATA_NONE)) << name;
        for (int32_t other = 1; other <= PROPERTY_DATA_SOUND; ++other) {
            if (other != c.typeId) {
                EXPECT_FALSE(value->isKindOf(other)) << name << " kind " << other;
            }
        }
        if (c.defaultText != nullptr) {
            EXPECT_EQ(value->toString().c_str(), std::string(c.defaultText)) << name;
        }
        value->release();
    }
    factory->release();
}

TEST(PropertyDataFactory, GivesNothingForANameThatIsNotRegisteredExactly) {
    CPropertyDataFactory* factory = new CPropertyDataFactory();
    // Each name misses a registered one by little, such as its case, a trailing space or a plural,
    // or is no type name at all. Nothing is created, so there is nothing to release.
    for (const char16_t* typeName : {u"Int", u"INT", u"int ", u"", u"none", u"Font", u"atlastexture",
                                     u"sounds", u"Properties", u"stringwarray"}) {
        EXPECT_EQ(createNamed(factory, typeName), nullptr) << utf8(typeName);
    }
    factory->release();
}

namespace {
// Makes a 7 where the built-in int creator makes a 0, so the text of a value tells which of the
// two made it.
IPropertyData* createSeven(content::CContentManager*) {
    return new CPropertyDataInt(7);
}
// A creator is passed as a plain function with no state of its own, so this variable carries the
// owner it received back to the test.
content::CContentManager* s_seenOwner = nullptr;
IPropertyData* createRecordingOwner(content::CContentManager* owner) {
    s_seenOwner = owner;
    return new CPropertyDataBool(true);
}
} // namespace

TEST(PropertyDataFactory, KeepsTheFirstCreatorOfANameAndTakesNewNames) {
    // A factory of its own, so the names registered here do not reach the one the engine services
    // share.
    CPropertyDataFactory* factory = new CPropertyDataFactory();
    factory->registerType(CStringW(u"int"), createSeven);
    factory->registerType(CStringW(u"custom"), createRecordingOwner);
    factory->registerType(CStringW(u"extra"), nullptr);

    IPropertyData* builtIn = createNamed(factory, u"int");
    EXPECT_EQ(builtIn->toString(), "0") << "the built-in int creator stays";
    builtIn->release();

    // A made-up address that serves as a recognisable mark. The creator stores it and the test
    // compares it, and neither looks at what it points to, so it must not be given to a creator
    // that uses its owner.
    auto* owner = reinterpret_cast<content::CContentManager*>(0x1000);
    IPropertyData* added = factory->create(CStringW(u"custom"), owner);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(s_seenOwner, owner) << "the creator receives the owner";
    added->release();

    EXPECT_EQ(createNamed(factory, u"extra"), nullptr) << "a null creator registers nothing";
    factory->registerType(CStringW(u"extra"), createSeven);
    IPropertyData* extra = createNamed(factory, u"extra");
    ASSERT_NE(extra, nullptr) << "the name is still free after a null creator";
    extra->release();
    factory->release();
}

TEST(PropertyDataPtr, CountsReferencesThroughCopyAssignmentAndDestruction) {
    CPropertyDataInt* a = new CPropertyDataInt(1);
    CPropertyDataInt* b = new CPropertyDataInt(2);
    // The extra reference belongs to the test. It keeps both values alive after the holders in the
    // block are gone, so that their counts can still be read and then released by hand.
    a->addRef();
    b->addRef();
    {
        CPropertyDataPtr first(a);
        EXPECT_EQ(a->getReferenceCount(), 2) << "adopting adds no reference";
        CPropertyDataPtr second(first);
        EXPECT_EQ(a->getReferenceCount(), 3) << "copying adds one";

        // Going through a reference makes the next line a true self-assignment. The three
        // references that must remain are those of first, second and the test.
        auto& same = second;
        second = same;
        EXPECT_EQ(a->getReferenceCount(), 3) << "self-assignment";
        second = first;
        EXPECT_EQ(a->getReferenceCount(), 3) << "assigning the same value";

        CPropertyDataPtr third(b);
        // One assignment moves both counts: a drops from 3 to 2 as second lets go, and b rises
        // from 2 to 3, held by the test, third and second.
        second = third;
        EXPECT_EQ(a->getReferenceCount(), 2) << "the old value released";
        EXPECT_EQ(b->getReferenceCount(), 3) << "the new value referenced";

        second = CPropertyDataPtr();
        EXPECT_TRUE(second.empty());
        EXPECT_EQ(b->getReferenceCount(), 2);
    }
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(b->getReferenceCount(), 1);
    a->release();
    b->release();
}

TEST(PropertyDataPtr, AssigningAValueItsOldValueOwnsKeepsTheNewOneAlive) {
    // The holder inside the first value is the only owner of the second; replacing the first by the
    // second must not free the second on the way.
    CPropertyDataPtr outer(new CPropertyDataStringWArray());
    CPropertyDataPtr inner(new CPropertyDataInt(5));
    CPropertyDataPtr holder = outer;
    // Leaves holder as the last owner of the array value, so the next assignment destroys that
    // value while it takes over the new one.
    outer = CPropertyDataPtr();
    holder = inner;
    // Drops the other reference to the int, so a count of 1 proves that holder has a reference of
    // its own.
    inner = CPropertyDataPtr();
    EXPECT_EQ(holder->getReferenceCount(), 1);
    EXPECT_EQ(getPropertyInt(holder), 5);
}

TEST(PropertyDataPtr, EmptyHoldersGiveEmptyResultsAndFalse) {
    const CPropertyDataPtr empty;
    const CPropertyDataPtr start = makePropertyData(1);
    const CPropertyDataPtr target = makePropertyData(9);
    // Begins at 4, a number that none of the calls with an empty holder should change. A working
    // blend gives 5, so the two outcomes cannot be confused. The holder is const, but the value it
    // points to can still be written.
    const CPropertyDataPtr out = makePropertyData(4);

    EXPECT_TRUE(empty.clone().empty());
    EXPECT_TRUE(empty.toString().empty());
    EXPECT_TRUE(empty.toStringW().empty());
    struct Case {
        const char* name;
        // These are references to the holders above and not copies, so the cases must not outlive
        // them.
        const CPropertyDataPtr& self;
        const CPropertyDataPtr& target;
        const CPropertyDataPtr& out;
    };
    const Case cases[] = {
        {"empty start", empty, target, out},
        {"empty target", start, empty, out},
        {"empty out", start, target, empty},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.self.interpolate(c.target, c.out, 0.5f)) << c.name;
        EXPECT_FALSE(c.self.interpolateEased(c.target, c.out, 0.5f, 0, 0.0f, 0.0f)) << c.name;
    }
    EXPECT_FALSE(empty.prepareInterpolation(target));
    EXPECT_FALSE(start.prepareInterpolation(empty));
    EXPECT_TRUE(start.prepareInterpolation(target));
    EXPECT_EQ(getPropertyInt(out), 4) << "out untouched";

    // The same call with nothing empty, to show that the failures came from the empty holders:
    // halfway from 1 to 9 is 1 + 8 * 0.5 = 5.
    EXPECT_TRUE(start.interpolate(target, out, 0.5f));
    EXPECT_EQ(getPropertyInt(out), 5);
}

TEST(PropertyDataPtr, CloneIsAnIndependentEqualCopy) {
    CPropertyDataPtr source = makePropertyData(core::CVector3d(1.0f, 2.0f, 3.0f));
    CPropertyDataPtr copy = source.clone();
    ASSERT_FALSE(copy.empty());
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_TRUE(copy->equals(source.get()));
    // The source is changed after the copy was made. The copy still reads 1;2;3, so the two share
    // no storage.
    castTo<CPropertyDataVector3d>(source.get())->setValue(core::CVector3d(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(copy.toString(), "1;2;3");
}

TEST(PropertyDataAccess, TypedReadsGiveTheValueOfTheirKindOnlyAndTheDefaultOtherwise) {
    const CPropertyDataPtr empty;
    const CPropertyDataPtr boolean = makePropertyData(true);
    const CPropertyDataPtr integer = makePropertyData(int32_t(42));
    const CPropertyDataPtr real = makePropertyData(1.5f);
    const CPropertyDataPtr colour = makePropertyData(video::CColor(0xFF112233u));
    const CPropertyDataPtr plane = makePropertyData(core::CVector2d(1.0f, 2.0f));
    const CPropertyDataPtr space = makePropertyData(core::CVector3d(1.0f, 2.0f, 3.0f));

    EXPECT_TRUE(getPropertyBool(boolean));
    EXPECT_EQ(getPropertyInt(integer), 42);
    EXPECT_EQ(getPropertyFloat(real), 1.5f);
    EXPECT_EQ(getPropertyColor(colour).color, 0xFF112233u);
    EXPECT_TRUE(getPropertyVector2d(plane) == core::CVector2d(1.0f, 2.0f));
    EXPECT_TRUE(getPropertyVector3d(space) == core::CVector3d(1.0f, 2.0f, 3.0f));

    EXPECT_FALSE(getPropertyBool(integer)) << "an int of 42 is not read as a bool";
    EXPECT_FALSE(getPropertyBool(empty));
    EXPECT_EQ(getPropertyInt(real), 0) << "a float is not read as an int";
    EXPECT_EQ(getPropertyInt(boolean), 0);
    EXPECT_EQ(getPropertyFloat(integer), 0.0f) << "an int is not read as a float";
    EXPECT_EQ(getPropertyColor(integer).color, 0u);
    EXPECT_TRUE(getPropertyVector2d(space) == core::CVector2d());
    EXPECT_TRUE(getPropertyVector3d(plane) == core::CVector3d());
    EXPECT_EQ(getPropertyInt(empty), 0);
    EXPECT_TRUE(getPropertyVector3d(empty) == core::CVector3d());

    core::CArray<CStringW> strings;
    strings.push_back(CStringW(u"a"));
    // The empty second entry must survive, so the list read back has two entries and not one.
    strings.push_back(CStringW());
    const CPropertyDataPtr list = makePropertyData(strings);
    core::CArray<CStringW> read = getPropertyStringWArray(list);
    EXPECT_TRUE(CPropertyDataStringWArray::valuesEqual(read, strings));
    // Changes the array that was returned and then looks at the stored one, which still begins
    // with a.
    read[0] = CStringW(u"changed");
    EXPECT_TRUE(castTo<CPropertyDataStringWArray>(list.get())->getValue()[0] == u"a") << "a copy is read";
    EXPECT_TRUE(getPropertyStringWArray(makePropertyData(u"a")).empty()) << "a wide text is not a list";
    EXPECT_TRUE(getPropertyStringWArray(empty).empty());

    EXPECT_EQ(castTo<CPropertyDataInt>(real.get()), nullptr);
    EXPECT_EQ(castTo<CPropertyDataInt>(static_cast<IPropertyData*>(nullptr)), nullptr);
    // A matching cast gives back the same object and not a new one, so it brings no reference to
    // release.
    EXPECT_EQ(castTo<CPropertyDataInt>(integer.get()), integer.get());
}

// Unlike the typed reads, these two take a value of any kind, because they go through its text:
// the int 5 becomes the text 5 and then the name 5.
TEST(PropertyDataAccess, TextAndNameReadEveryKind) {
    EXPECT_EQ(getPropertyText(makePropertyData(int32_t(5))), "5");
    EXPECT_EQ(getPropertyText(makePropertyData(true)), "true");
    EXPECT_EQ(getPropertyText(makePropertyData(u"wide")), "wide");
    EXPECT_TRUE(getPropertyText(CPropertyDataPtr()).empty());
    EXPECT_EQ(getPropertyName(makePropertyData(int32_t(5))), core::CName("5"));
    EXPECT_TRUE(getPropertyName(CPropertyDataPtr()).empty());
}

TEST(PropertyDataAccess, MakePropertyDataPicksTheKindOfItsArgument) {
    core::CArray<CStringW> strings;
    strings.push_back(CStringW(u"a"));
    struct Case {
        const char* name;
        CPropertyDataPtr value;
        int32_t typeId;
        const char* text;
    };
    // The literals are the delicate rows. C++ prefers turning a pointer into a bool over building
    // a string object from it, so without overloads for character pointers a literal could end up
    // as a bool value. A name has no kind of its own and is stored as a narrow string. The last
    // row has an empty text although its list has one entry, so the text of a list cannot be used
    // to compare its contents.
    const Case cases[] = {
        {"bool", makePropertyData(false), PROPERTY_DATA_BOOL, "false"},
        {"int", makePropertyData(int32_t(-3)), PROPERTY_DATA_INT, "-3"},
        {"float", makePropertyData(0.25f), PROPERTY_DATA_FLOAT, "0.25"},
        {"colour", makePropertyData(video::CColor(0xFF0000FFu)), PROPERTY_DATA_COLOR, "ff0000ff"},
        {"vector2d", makePropertyData(core::CVector2d(1.0f, 2.5f)), PROPERTY_DATA_VECTOR2D, "1;2.5"},
        {"vector3d", makePropertyData(core::CVector3d(10.0f, 20.5f, 0.0f)), PROPERTY_DATA_VECTOR3D,
         "10;20.5;0"},
        {"narrow string", makePropertyData(CString("abc")), PROPERTY_DATA_STRING, "abc"},
        {"narrow literal", makePropertyData("lit"), PROPERTY_DATA_STRING, "lit"},
        {"wide string", makePropertyData(CStringW(u"wide")), PROPERTY_DATA_STRINGW, "wide"},
        {"wide literal", makePropertyData(u"w"), PROPERTY_DATA_STRINGW, "w"},
        {"name", makePropertyData(core::CName("Hero")), PROPERTY_DATA_STRING, "Hero"},
        {"wide strings", makePropertyData(strings), PROPERTY_DATA_STRINGW_ARRAY, ""},
    };
    // Taken by reference on purpose: a copy of the case would copy its holder too and raise the
    // count checked below from 1 to 2.
    for (const Case& c : cases) {
        ASSERT_FALSE(c.value.empty()) << c.name;
        EXPECT_EQ(c.value->getTypeId(), c.typeId) << c.name;
        EXPECT_EQ(c.value->getReferenceCount(), 1) << c.name;
        EXPECT_EQ(c.value.toString(), c.text) << c.name;
    }
}
