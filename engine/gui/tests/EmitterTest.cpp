#include "engine/gui/Emitter.h"

#include "engine/core/Properties.h"
#include "engine/gui/EmitterFactory.h"
#include "engine/gui/ParticleCollection.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>

using tov::content::CCreationParams;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::scene::CBaseEmitter;
using tov::scene::CEmitterFactory;
using tov::scene::CParticleCollection;

namespace {

CBaseEmitter* createDummy(const CCreationParams& params) {
    return new tov::scene::CPointEmitter(params);
}

} // namespace

TEST(EmitterFactory, CreatesThePointAndRectangleEmittersByTheirExactNames) {
    CRefHolder<CEmitterFactory> factory(new CEmitterFactory());
    const CCreationParams params(nullptr, CStringW(u"fx/spark.xml"));
    struct Case {
        const char16_t* name;
        int32_t typeId;
    };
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
        if (c.typeId < 0) {
            EXPECT_EQ(emitter.get(), nullptr) << name;
            continue;
        }
        ASSERT_NE(emitter.get(), nullptr) << name;
        EXPECT_EQ(emitter->getTypeId(), c.typeId) << name;
        EXPECT_TRUE(emitter->getClassName() == c.name) << name;
        EXPECT_TRUE(emitter->isKindOf(c.typeId) && emitter->isKindOf(0)) << name;
        EXPECT_FALSE(emitter->isKindOf(3 - c.typeId)) << name;
        EXPECT_EQ(emitter->getReferenceCount(), 1) << name;
        EXPECT_EQ(emitter->getCreationParams().getNameId(), params.getNameId()) << name;
        EXPECT_EQ(emitter->getContentType(), tov::content::CONTENT_TYPE_PARTICLE_EMITTER) << name;
        EXPECT_EQ(emitter->getContentFlags(), 0u) << name << ": handed out as clones";
    }

    factory->registerClass(CStringW(u"PointEmitter"), nullptr);
    factory->registerClass(CStringW(u"Dummy"), createDummy);
    CRefHolder<CBaseEmitter> dummy(factory->createEmitter(CStringW(u"Dummy"), params));
    EXPECT_NE(dummy.get(), nullptr);
    factory->unregisterClass(CStringW(u"Dummy"));
    factory->unregisterClass(CStringW(u"Unknown"));
    EXPECT_EQ(factory->createEmitter(CStringW(u"Dummy"), params), nullptr);
}

TEST(BaseEmitter, ClonesKeepTheClassTheNameAndTheCreationParameters) {
    CRefHolder<CEmitterFactory> factory(new CEmitterFactory());
    for (const char16_t* kind : {u"PointEmitter", u"RectangleEmitter"}) {
        CRefHolder<CBaseEmitter> emitter(
            factory->createEmitter(CStringW(kind), CCreationParams(nullptr, CStringW(u"fx/a.xml"))));
        emitter->setName(tov::core::CString("spark"));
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
    };
    const Case cases[] = {
        {"one set", "<Properties><string Name=\"Name\" Value=\"A\"/></Properties></ParticleEmitter>", "A"},
        {"sets in turn",
         "<Properties><string Name=\"Name\" Value=\"A\"/></Properties><Properties/>"
         "<Properties><int Name=\"Name\" Value=\"7\"/></Properties></ParticleEmitter>",
         "7"},
        {"after the end tag",
         "</ParticleEmitter><Properties><string Name=\"Name\" Value=\"B\"/></Properties>", ""},
        {"no end tag", "<Properties><string Name=\"Name\" Value=\"C\"/></Properties>", "C"},
        {"other elements", "<Other><string Name=\"Name\" Value=\"D\"/></Other></ParticleEmitter>", ""},
    };
    for (const Case& c : cases) {
        CRefHolder<CBaseEmitter> emitter(new tov::scene::CPointEmitter(CCreationParams()));
        CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(c.text));
        emitter->loadFromXml(reader.get());
        EXPECT_STREQ(emitter->getName().c_str(), c.emitterName) << c.name;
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
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(
        "<ParticleCollection><ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" "
        "Value=\"A\"/></Properties></ParticleEmitter></ParticleCollection>"));
    collection->loadFromXml(reader.get());
    EXPECT_EQ(collection->getEmitterCount(), 0u);
    EXPECT_EQ(collection->clone(), nullptr);
    EXPECT_EQ(collection->getContentFlags(), tov::content::CONTENT_FLAG_UNCACHED);
}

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
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(second->getReferenceCount(), 1);
    collection->removeEmitter(tov::core::CString("A"));
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(collection->findEmitter(tov::core::CString("A")), nullptr);
}
