#include "engine/gui/Emitter.h"

#include "engine/core/Properties.h"
#include "engine/gui/EmitterFactory.h"
#include "engine/gui/ParticleCollection.h"
#include "engine/platform/TaskManager.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParticleSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tov::content::CCreationParams;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::scene::CBaseEmitter;
using tov::scene::CEmitterFactory;
using tov::scene::CParticleCollection;

namespace {

// Has the creator signature that registerClass accepts. It returns a new object on each call,
// which the holder in the factory test then owns.
CBaseEmitter* createDummy(const CCreationParams& params) {
    return new tov::scene::CPointEmitter(params);
}

} // namespace

TEST(EmitterFactory, CreatesThePointAndRectangleEmittersByTheirExactNames) {
    CRefHolder<CEmitterFactory> factory(new CEmitterFactory());
    const CCreationParams params(nullptr, CStringW(u"fx/spark.xml"));
    // A negative typeId marks a name for which the factory must return null; the other values are
    // the ids the created emitter must report.
    struct Case {
        const char16_t* name;
        int32_t typeId;
    };
    // Only an exact match creates anything: a lower-case first letter and an empty name both fail,
    // and so does BaseEmitter, although that class can be constructed directly.
    const Case cases[] = {
        {u"PointEmitter", 1},
        {u"RectangleEmitter", 2},
        {u"BaseEmitter", -1},
        {u"pointEmitter", -1},
        {u"", -1},
    };
    for (const Case& c : cases) {
        const std::string name = tov::test::utf8(c.name);
        CRefHolder<CBaseEmitter> emitter(factory->createEmitter(CStringW(c.name), params));
        // Skips the checks below, which would dereference the null emitter.
        if (c.typeId < 0) {
            EXPECT_EQ(emitter.get(), nullptr) << name;
            continue;
        }
        ASSERT_NE(emitter.get(), nullptr) << name;
        EXPECT_EQ(emitter->getTypeId(), c.typeId) << name;
        EXPECT_TRUE(emitter->getClassName() == c.name) << name;
        EXPECT_TRUE(emitter->isKindOf(c.typeId) && emitter->isKindOf(0)) << name;
        // The ids are 1 and 2, so 3 minus one gives the other: 3 - 1 = 2 for the point emitter and
        // 3 - 2 = 1 for the rectangle. Both kinds also answer to 0, but neither may answer to its
        // sibling.
        EXPECT_FALSE(emitter->isKindOf(3 - c.typeId)) << name;
        // Exactly one reference after the holder has taken the pointer shows that the factory
        // keeps none of its own; a higher count would leak the emitter.
        EXPECT_EQ(emitter->getReferenceCount(), 1) << name;
        EXPECT_EQ(emitter->getCreationParams().getNameId(), params.getNameId()) << name;
        EXPECT_EQ(emitter->getContentType(), tov::content::CONTENT_TYPE_PARTICLE_EMITTER) << name;
        EXPECT_EQ(emitter->getContentFlags(), 0u) << name << ": handed out as clones";
    }

    // Passing a null creator for a known name must not disturb the registration that follows.
    factory->registerClass(CStringW(u"PointEmitter"), nullptr);
    factory->registerClass(CStringW(u"Dummy"), createDummy);
    CRefHolder<CBaseEmitter> dummy(factory->createEmitter(CStringW(u"Dummy"), params));
    EXPECT_NE(dummy.get(), nullptr);
    factory->unregisterClass(CStringW(u"Dummy"));
    // Removing a name that was not registered has to be harmless.
    factory->unregisterClass(CStringW(u"Unknown"));
    // The result is compared without a holder because null is expected, so there is nothing to
    // release.
    EXPECT_EQ(factory->createEmitter(CStringW(u"Dummy"), params), nullptr);
}

TEST(BaseEmitter, ClonesKeepTheClassTheNameAndTheCreationParameters) {
    CRefHolder<CEmitterFactory> factory(new CEmitterFactory());
    for (const char16_t* kind : {u"PointEmitter", u"RectangleEmitter"}) {
        CRefHolder<CBaseEmitter> emitter(
            factory->createEmitter(CStringW(kind), CCreationParams(nullptr, CStringW(u"fx/a.xml"))));
        // The name is set after creation, so the copy can have it only if clone carries it over;
        // the creation parameters hold just the file name.
        emitter->setName(tov::core::CString("spark"));
        // clone returns a more general type, hence the cast. It yields null if the copy is not an
        // emitter, which the assertion catches before the copy is used.
        CRefHolder<CBaseEmitter> copy(dynamic_cast<CBaseEmitter*>(emitter->clone()));
        ASSERT_NE(copy.get(), nullptr) << tov::test::utf8(kind);
        EXPECT_NE(copy.get(), emitter.get());
        EXPECT_EQ(copy->getTypeId(), emitter->getTypeId()) << tov::test::utf8(kind);
        EXPECT_STREQ(copy->getName().c_str(), "spark");
        EXPECT_EQ(copy->getCreationParams().getNameId(), emitter->getCreationParams().getNameId());
        EXPECT_EQ(copy->getReferenceCount(), 1);
    }
}

TEST(BaseEmitter, ReadsItsNameFromEachPropertiesElementUpToItsEndTag) {
    struct Case {
        const char* name;
        const char* text;
        const char* emitterName;
        bool complete;
    };
    const Case cases[] = {
        {"one set", "<Properties><string Name=\"Name\" Value=\"A\"/></Properties></ParticleEmitter>", "A",
         true},
        {"sets in turn",
         "<Properties><string Name=\"Name\" Value=\"A\"/></Properties><Properties/>"
         "<Properties><int Name=\"Name\" Value=\"7\"/></Properties></ParticleEmitter>",
         "7", true},
        {"after the end tag",
         "</ParticleEmitter><Properties><string Name=\"Name\" Value=\"B\"/></Properties>", "", true},
        {"no end tag", "<Properties><string Name=\"Name\" Value=\"C\"/></Properties>", "C", false},
        {"a set cut short", "<Properties><string Name=\"Name\" Value=\"E\"/>", "E", false},
        {"other elements", "<Other><string Name=\"Name\" Value=\"D\"/></Other></ParticleEmitter>", "", true},
    };
    for (const Case& c : cases) {
        CRefHolder<CBaseEmitter> emitter(new tov::scene::CPointEmitter(CCreationParams()));
        CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(c.text));
        tov::test::CLogCapture capture;
        EXPECT_EQ(emitter->loadFromXml(reader.get()) == tov::scene::EMITTER_READ_COMPLETE, c.complete)
            << c.name;
        EXPECT_STREQ(emitter->getName().c_str(), c.emitterName) << c.name;
        const std::vector<std::string> lines = capture.lines();
        EXPECT_EQ(lines.size(), c.complete ? 0u : 1u) << c.name << ": " << capture.take();
        EXPECT_EQ(tov::test::countErrorLines(lines), lines.size()) << c.name;
    }

    CRefHolder<CBaseEmitter> named(new tov::scene::CRectangleEmitter(CCreationParams()));
    CRefHolder<tov::CProperties> set(new tov::CProperties(nullptr));
    named->serialize(set.get());
    EXPECT_EQ(set->getCount(), 0u) << "an unnamed emitter writes nothing";
    named->setName(tov::core::CString("E"));
    named->serialize(set.get());
    EXPECT_EQ(set->getString("Name"), tov::core::CString("E"));
}

TEST(ParticleCollection, WithoutAContentManagerItReadsNothing) {
    CRefHolder<CParticleCollection> collection(new CParticleCollection(CCreationParams()));
    // The text is well formed and names a known emitter type, so the count of zero below is due to
    // the collection having no content manager and not to bad input.
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(
        "<ParticleCollection><ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" "
        "Value=\"A\"/></Properties></ParticleEmitter></ParticleCollection>"));
    collection->loadFromXml(reader.get());
    EXPECT_EQ(collection->getEmitterCount(), 0u);
    EXPECT_EQ(collection->clone(), nullptr);
    EXPECT_EQ(collection->getContentFlags(), tov::content::CONTENT_FLAG_UNCACHED);
}

// A name already taken makes addEmitter turn the newcomer away without holding a reference to it,
// and a null emitter is ignored.
TEST(ParticleCollection, KeepsOneEmitterPerName) {
    CRefHolder<CParticleCollection> collection(new CParticleCollection(CCreationParams()));
    CRefHolder<CBaseEmitter> first(new tov::scene::CPointEmitter(CCreationParams()));
    CRefHolder<CBaseEmitter> second(new tov::scene::CRectangleEmitter(CCreationParams()));
    first->setName(tov::core::CString("A"));
    second->setName(tov::core::CString("A"));
    collection->addEmitter(first.get());
    collection->addEmitter(second.get());
    collection->addEmitter(nullptr);
    EXPECT_EQ(collection->getEmitterCount(), 1u);
    EXPECT_EQ(collection->findEmitter(tov::core::CString("A")), first.get()) << "the earlier stays";
    // One reference belongs to the test's holder and one to the collection. The rejected emitter
    // stays at 1, and removal brings this one back to 1 as well.
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(second->getReferenceCount(), 1);
    collection->removeEmitter(tov::core::CString("A"));
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(collection->findEmitter(tov::core::CString("A")), nullptr);
}

namespace {

using tov::CProperties;
using tov::core::CString;
using tov::core::CVector2d;
using tov::scene::CPointEmitter;
using tov::scene::CRectangleEmitter;
using tov::scene::CShapedEmitter;
using tov::video::CColor;

// A set of one value of kind (a property kind's type name) read from its text form.
CRefHolder<CProperties> setOf(const char* name, const char16_t* kind, const char16_t* text) {
    CRefHolder<CProperties> set(new CProperties(nullptr));
    // For example, ColorsRange, int and 7 give <Properties><int Name="ColorsRange"
    // Value="7"/></Properties>. The parts are pasted in without escaping, so a text must not
    // contain quotes, ampersands or angle brackets.
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf("<Properties><" + tov::test::utf8(kind) +
                                                               " Name=\"" + name + "\" Value=\"" +
                                                               tov::test::utf8(text) + "\"/></Properties>"));
    // Moves the reader onto the Properties element, where loadFromXml is to start.
    reader->read();
    EXPECT_TRUE(set->loadFromXml(reader.get(), true, CStringW(u"Properties")));
    return set;
}

// Copies the names in list order, so that comparing two vectors checks the order as well as the
// content.
std::vector<std::string> propertyNames(const tov::PropertyList& list) {
    std::vector<std::string> names;
    for (const tov::CPropertyDescriptor& descriptor : list) {
        names.push_back(descriptor.getName().c_str());
    }
    return names;
}

} // namespace

TEST(EmitterKeys, ColorsRangeAppendsOneKeyPerPieceOfItsText) {
    struct Case {
        const char16_t* text;
        std::vector<uint32_t> keys;
    };
    // Pieces are split at semicolons and read as hexadecimal in either case. An empty piece or one
    // that is no number gives 0, so "ffff0000;" makes two keys and the empty text makes one. Nine
    // digits do not fit into 32 bits, and ffff00001 ends at the largest value, 0xFFFFFFFF.
    const Case cases[] = {
        {u"ffff0000;ff00ff00", {0xFFFF0000u, 0xFF00FF00u}}, {u"ffff0000;", {0xFFFF0000u, 0u}}, {u"", {0u}},
        {u"12;;zz;80FFFFFF", {0x12u, 0u, 0u, 0x80FFFFFFu}}, {u"ffff00001", {0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        const std::string name = tov::test::utf8(c.text);
        CRefHolder<CPointEmitter> emitter(new CPointEmitter(CCreationParams()));
        emitter->deserialize(setOf("ColorsRange", u"string", c.text).get());
        std::vector<uint32_t> keys;
        for (const CColor& key : emitter->getColorKeys()) {
            keys.push_back(key.color);
        }
        EXPECT_EQ(keys, c.keys) << name;
    }

    CRefHolder<CRectangleEmitter> emitter(new CRectangleEmitter(CCreationParams()));
    CRefHolder<CProperties> set = setOf("ColorsRange", u"string", u"ffff0000;ff00ff00");
    emitter->deserialize(set.get());
    EXPECT_EQ(tov::test::settingsText(emitter.get()), "ColorsRange=ffff0000;ff00ff00\n");
    // Reading does not clear the earlier keys: two from the first set and one from this make
    // three. The int 7 is taken through its text "7" and parsed like any other piece.
    emitter->deserialize(setOf("ColorsRange", u"int", u"7").get());
    ASSERT_EQ(emitter->getColorKeys().size(), 3u) << "a second set appends";
    EXPECT_EQ(emitter->getColorKeys()[2].color, 7u) << "the text of any kind";
}

// The order is the base emitter's three names, then the names of the shape, then those shared by
// both shapes. That makes 4 + 13 = 17 names for the point and 5 + 13 = 18 for the rectangle.
// ColorsRange is in neither list, although deserialize reads it.
TEST(EmitterKeys, PropertyListsNameEveryRangeInOrder) {
    const std::vector<std::string> shared = {
        "VelocityXRange",     "VelocityYRange", "VelocityRotationAngleRange",
        "AccelXRange",        "AccelYRange",    "AngleRange",
        "AngVelocityRange",   "ColorStart",     "ColorEnd",
        "ColorVariation",     "ScaleRange",     "ScaleVariation",
        "StartScaleTimeRange"};
    std::vector<std::string> point = {"Name", "PPSRange", "LifeTimeRange", "RadiusRange"};
    point.insert(point.end(), shared.begin(), shared.end());
    std::vector<std::string> rectangle = {"Name", "PPSRange", "LifeTimeRange", "XRange", "YRange"};
    rectangle.insert(rectangle.end(), shared.begin(), shared.end());
    CRefHolder<CBaseEmitter> base(new CBaseEmitter(CCreationParams()));
    CRefHolder<CPointEmitter> pointEmitter(new CPointEmitter(CCreationParams()));
    CRefHolder<CRectangleEmitter> rectangleEmitter(new CRectangleEmitter(CCreationParams()));
    EXPECT_EQ(propertyNames(base->getPropertyList()),
              std::vector<std::string>({"Name", "PPSRange", "LifeTimeRange"}));
    EXPECT_EQ(propertyNames(pointEmitter->getPropertyList()), point);
    EXPECT_EQ(propertyNames(rectangleEmitter->getPropertyList()), rectangle);
}

// The property names and the file keys of the accelerations differ; both reach one field.
TEST(EmitterKeys, AccelXRangeAndAccelerationXRangeAreOneField) {
    CRefHolder<CPointEmitter> emitter(new CPointEmitter(CCreationParams()));
    const tov::PropertyList& list = emitter->getPropertyList();
    // Setting goes through the property name, while the text written back below uses the longer
    // file key.
    tov::findProperty(list, CString("AccelXRange"))
        ->set(emitter.get(), tov::makePropertyData(CVector2d(1, 2)));
    tov::findProperty(list, CString("AccelYRange"))
        ->set(emitter.get(), tov::makePropertyData(CVector2d(3, 4)));
    EXPECT_EQ(tov::test::settingsText(emitter.get()), "AccelerationXRange=1;2\nAccelerationYRange=3;4\n");

    emitter->deserialize(setOf("AccelerationXRange", u"vector2d", u"5;6").get());
    // Read after the file key has set 5;6. If the property name were also taken as a file key, the
    // value would become 7;8.
    emitter->deserialize(setOf("AccelXRange", u"vector2d", u"7;8").get());
    EXPECT_EQ(tov::getPropertyVector2d(tov::findProperty(list, CString("AccelXRange"))->get(emitter.get())),
              CVector2d(5, 6))
        << "the property name is no file key";
}

// Each key alone in a set reads into its field and is all that serialize writes back; a value of
// another kind reads as the kind's zero.
TEST(EmitterKeys, EachKeyReadsBackAloneAndDefaultsWriteNothing) {
    // The key is read by a rectangle or a point emitter, and written is the whole settings text
    // expected afterwards. It is empty where the value equals the default or the class does not
    // know the key.
    struct Case {
        bool rectangle;
        const char* key;
        const char16_t* kind;
        const char16_t* text;
        const char* written;
    };
    // The empty results show the defaults: 10;10 for PPSRange, ffffffff for ColorStart and 1;1 for
    // ScaleRange. A wrong kind still overwrites: the int 10 turns PPSRange into 0;0, which is not
    // the default and so is written. For ScaleVariation the zero is the default, so the bool
    // leaves no text. RadiusRange is unknown to the rectangle.
    const Case cases[] = {
        {false, "Name", u"string", u"spark", "Name=spark\n"},
        {false, "Name", u"int", u"7", "Name=7\n"},
        {false, "PPSRange", u"vector2d", u"10;11", "PPSRange=10;11\n"},
        {false, "PPSRange", u"vector2d", u"10;10", ""},
        {false, "PPSRange", u"int", u"10", "PPSRange=0;0\n"},
        {false, "LifeTimeRange", u"vector2d", u"2000;3001", "LifeTimeRange=2000;3001\n"},
        {false, "RadiusRange", u"vector2d", u"0;4", "RadiusRange=0;4\n"},
        {true, "XRange", u"vector2d", u"1;0", "XRange=1;0\n"},
        {true, "YRange", u"vector2d", u"0;2", "YRange=0;2\n"},
        {true, "RadiusRange", u"vector2d", u"1;2", ""},
        {false, "VelocityXRange", u"vector2d", u"-1;1", "VelocityXRange=-1;1\n"},
        {true, "VelocityYRange", u"vector2d", u"2;3", "VelocityYRange=2;3\n"},
        {false, "VelocityRotationAngleRange", u"vector2d", u"0;90", "VelocityRotationAngleRange=0;90\n"},
        {false, "AngleRange", u"vector2d", u"5;5", "AngleRange=5;5\n"},
        {true, "AngVelocityRange", u"vector2d", u"0;1", "AngVelocityRange=0;1\n"},
        {false, "ColorStart", u"color", u"ff00ff00", "ColorStart=ff00ff00\n"},
        {false, "ColorStart", u"color", u"ffffffff", ""},
        {true, "ColorEnd", u"string", u"ffffffff", "ColorEnd=00000000\n"},
        {false, "ColorVariation", u"float", u"0.5", "ColorVariation=0.5\n"},
        {false, "ScaleRange", u"vector2d", u"1;2", "ScaleRange=1;2\n"},
        {true, "ScaleRange", u"vector2d", u"1;1", ""},
        {true, "ScaleVariation", u"bool", u"true", ""},
        {true, "StartScaleTimeRange", u"vector2d", u"0;100", "StartScaleTimeRange=0;100\n"},
    };
    for (const Case& c : cases) {
        // The cast on one branch gives the conditional a common type, since pointers to two
        // sibling classes do not convert to each other.
        CRefHolder<CShapedEmitter> emitter(
            c.rectangle ? static_cast<CShapedEmitter*>(new CRectangleEmitter(CCreationParams()))
                        : new CPointEmitter(CCreationParams()));
        // With no text before the read, all the text after it must come from the one key.
        EXPECT_EQ(tov::test::settingsText(emitter.get()), "") << "defaults";
        emitter->deserialize(setOf(c.key, c.kind, c.text).get());
        EXPECT_EQ(tov::test::settingsText(emitter.get()), c.written)
            << c.key << " " << tov::test::utf8(c.text);
    }
}

TEST(EmitterKeys, ThePropertyListTakesTheKindsZeroForAValueOfAnotherKind) {
    CRefHolder<CRectangleEmitter> emitter(new CRectangleEmitter(CCreationParams()));
    // Fills the fields with other values first, so that a zero found below was put there by the
    // property and is not just a default.
    tov::test::setEverySetting(emitter.get(), "R");
    const tov::PropertyList& list = emitter->getPropertyList();
    for (const char* name : {"PPSRange", "XRange", "ColorStart", "ColorVariation", "ScaleRange", "Name"}) {
        tov::findProperty(list, CString(name))->set(emitter.get(), tov::makePropertyData(true));
    }
    EXPECT_EQ(emitter->getPPSRange(), CVector2d());
    EXPECT_EQ(emitter->getXRange(), CVector2d());
    EXPECT_EQ(emitter->getColorStart().color, 0u);
    EXPECT_EQ(emitter->getColorVariation(), 0.0f);
    EXPECT_EQ(emitter->getScaleRange(), CVector2d());
    EXPECT_STREQ(emitter->getName().c_str(), "true") << "names take the text of any kind";
    // This property was not touched in the loop and keeps the value from setEverySetting, so
    // setting one property leaves the others alone.
    EXPECT_EQ(tov::getPropertyText(tov::findProperty(list, CString("LifeTimeRange"))->get(emitter.get())),
              CString("500;1500.5"));
}

TEST(BaseEmitter, ClonesCarryEverySettingButNotTheNodesState) {
    for (bool rectangle : {false, true}) {
        CRefHolder<CShapedEmitter> emitter(
            rectangle ? static_cast<CShapedEmitter*>(new CRectangleEmitter(CCreationParams()))
                      : new CPointEmitter(CCreationParams()));
        tov::test::setEverySetting(emitter.get(), "S");
        tov::scene::ParticleArray particles;
        // Makes room for particles without creating live ones; in the task test below, size() is 1
        // after the first emission into an array prepared this way.
        particles.resizeStorage(500);
        emitter->setParticles(&particles);
        emitter->setEmissionPoint(CVector2d(3, 4));
        emitter->run(10);
        // Without time built up in the source, the zero expected in the copy would prove nothing.
        ASSERT_NE(emitter->getAccumulatedTime(), 0.0f);
        CRefHolder<CShapedEmitter> copy(dynamic_cast<CShapedEmitter*>(emitter->clone()));
        ASSERT_NE(copy.get(), nullptr);
        EXPECT_EQ(tov::test::settingsText(copy.get()), tov::test::settingsText(emitter.get())) << rectangle;
        EXPECT_NE(tov::test::settingsText(copy.get()).find("ColorsRange=ffff0000;8000ff00"),
                  std::string::npos);
        // The particle array, the emission point and the accumulated time belong to the running
        // emitter, so a copy starts without them and needs its own setParticles call.
        EXPECT_EQ(copy->getParticles(), nullptr);
        EXPECT_EQ(copy->getEmissionPoint(), CVector2d());
        EXPECT_EQ(copy->getAccumulatedTime(), 0.0f);
    }
    CRefHolder<CPointEmitter> point(new CPointEmitter(CCreationParams()));
    CRefHolder<CRectangleEmitter> rectangle(new CRectangleEmitter(CCreationParams()));
    tov::test::setEverySetting(rectangle.get(), "R");
    // Copying between the two shapes carries over the settings they share, such as ScaleVariation,
    // and leaves the radius of the point at its default.
    point->copyFrom(rectangle.get());
    EXPECT_EQ(point->getRadiusRange(), CVector2d()) << "another kind's shape stays behind";
    EXPECT_EQ(point->getScaleVariation(), rectangle->getScaleVariation());
}

TEST(BaseEmitter, StartMovesItsTaskBetweenManagersAndStopTakesItOut) {
    CRefHolder<tov::core::CTaskManager> first(new tov::core::CTaskManager());
    CRefHolder<tov::core::CTaskManager> second(new tov::core::CTaskManager());
    CRefHolder<CPointEmitter> emitter(new CPointEmitter(CCreationParams()));
    tov::scene::ParticleArray particles;
    particles.resizeStorage(500);
    emitter->setParticles(&particles);
    EXPECT_TRUE(emitter->start(first.get()));
    // A second start with the same manager succeeds but adds no second entry: the count stays at
    // 2, one for the holder and one for the manager.
    EXPECT_TRUE(emitter->start(first.get()));
    EXPECT_EQ(emitter->getTaskManager(), first.get());
    EXPECT_EQ(emitter->getReferenceCount(), 2) << "scheduled once";
    // With the default PPSRange of 10;10, a step of 100 emits one particle.
    first->update(100);
    EXPECT_EQ(particles.size(), 1u) << "runs as a task of its manager";
    // Starting with another manager takes the task out of the first. The count stays at 2 because
    // one manager reference replaces the other.
    emitter->start(second.get());
    EXPECT_EQ(emitter->getTaskManager(), second.get());
    EXPECT_EQ(emitter->getReferenceCount(), 2);
    emitter->stop();
    // Stopping an emitter that is already stopped changes nothing.
    emitter->stop();
    EXPECT_EQ(emitter->getTaskManager(), nullptr);
    EXPECT_EQ(emitter->getReferenceCount(), 1);
    // The step is ten times the one that emitted a particle, so an unchanged size shows that the
    // manager no longer runs the emitter.
    second->update(1000);
    EXPECT_EQ(particles.size(), 1u);

    // The emitter can be started without a particle array, but its first run then ends the task,
    // which also gives up the manager's reference.
    emitter->setParticles(nullptr);
    emitter->start(first.get());
    first->update(100);
    EXPECT_EQ(emitter->getTaskManager(), nullptr) << "without a storage the task leaves";
    EXPECT_EQ(emitter->getReferenceCount(), 1);
}
