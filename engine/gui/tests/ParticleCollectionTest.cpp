/*
 * Checks how particle collections are read from XML, cached, cloned and written back. Text goes
 * into a fresh SLoaderWorld as a file and is requested from there; the caller then holds the
 * collection, while its named emitters are held both by the collection and by the world's content
 * cache. The tests look the emitters up by name and compare type ids and settings texts. Writing
 * goes the other way, from emitters built in code to XML nodes. Input that breaks off or nests too
 * deeply must still give the emitters that could be read, and must be logged.
 */
#include "engine/gui/ParticleCollection.h"

#include "engine/gui/Emitter.h"
#include "engine/io/ContentManager.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParticleSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tov::content::CCreationParams;
using tov::content::IContentObject;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::core::CVector2d;
using tov::scene::CBaseEmitter;
using tov::scene::CParticleCollection;
using tov::scene::CPointEmitter;
using tov::scene::CRectangleEmitter;
using tov::test::SLoaderWorld;
using tov::test::SXmlNode;

namespace {

constexpr uint32_t kEmitter = tov::content::CONTENT_TYPE_PARTICLE_EMITTER;
constexpr uint32_t kCollection = tov::content::CONTENT_TYPE_PARTICLE_COLLECTION;

// Gives null both when nothing is cached under the name and when the object found is no emitter.
// The pointer is borrowed: the lookup adds no reference, so the count of 2 expected below still
// holds after it.
CBaseEmitter* cachedEmitter(SLoaderWorld& world, const char16_t* name) {
    return dynamic_cast<CBaseEmitter*>(world.find(kEmitter, name));
}

// The collection a 'prtc' request of text gives, with the caller's reference.
CRefHolder<CParticleCollection> requestCollection(SLoaderWorld& world, const std::string& text) {
    // The file has to be in place before the request that reads it. The path matters to the
    // nesting test too, whose expected log line ends with it.
    world.addFile(u"fx/collection.xml", text);
    // A result that is no collection leaves the holder null, so callers assert on it before use.
    return CRefHolder<CParticleCollection>(
        dynamic_cast<CParticleCollection*>(world.request(kCollection, u"fx/collection.xml")));
}

} // namespace

// A node whose "EmitterName" is B binds a clone of the cached B: an emitter of its own with B's
// class and settings.
TEST(ParticleCollection, CachesEachNamedEmitterOfItsFileForNodesToClone) {
    SLoaderWorld world;
    CRefHolder<CParticleCollection> collection =
        requestCollection(world, tov::test::writtenParticleCollection());
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->getEmitterCount(), 2u);
    CBaseEmitter* a = cachedEmitter(world, u"A");
    CBaseEmitter* b = cachedEmitter(world, u"B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getTypeId(), CPointEmitter::getStaticTypeId());
    EXPECT_EQ(b->getTypeId(), CRectangleEmitter::getStaticTypeId());
    // The collection and the cache must hand out the same object, not two emitters with equal
    // settings.
    EXPECT_EQ(collection->findEmitter(CString("B")), b);
    EXPECT_EQ(b->getReferenceCount(), 2) << "the cache and the collection";
    EXPECT_TRUE(b->getCreationParams().getName().empty()) << "found by its cache key alone";

    // The holder takes over the reference that clone returns. The template's count is checked
    // again at the end: still 2, so the clone keeps no reference to it.
    CRefHolder<CBaseEmitter> bound(dynamic_cast<CBaseEmitter*>(b->clone()));
    ASSERT_TRUE(bound);
    EXPECT_NE(bound.get(), b);
    EXPECT_EQ(bound->getTypeId(), CRectangleEmitter::getStaticTypeId());
    EXPECT_EQ(tov::test::settingsText(bound.get()), tov::test::settingsText(b));
    // Equal texts alone would not show that the file's values arrived, so one range is checked by
    // value.
    EXPECT_EQ(static_cast<CRectangleEmitter*>(bound.get())->getXRange(), CVector2d(10, 20));
    EXPECT_EQ(b->getReferenceCount(), 2);
}

TEST(ParticleCollection, WritesItsEmittersInNameOrderAndReadsEachKindBack) {
    CRefHolder<CParticleCollection> collection(new CParticleCollection(CCreationParams()));
    CRefHolder<CRectangleEmitter> b(new CRectangleEmitter(CCreationParams()));
    CRefHolder<CPointEmitter> a(new CPointEmitter(CCreationParams()));
    CRefHolder<CPointEmitter> plain(new CPointEmitter(CCreationParams()));
    tov::test::setEverySetting(b.get(), "B");
    a->setName(CString("A"));
    // B goes in before A, so finding A's element first in the output shows an order by name and
    // not by insertion. The classes tell the two apart: A is a point emitter, B a rectangle
    // emitter.
    collection->addEmitter(b.get());
    collection->addEmitter(a.get());
    const std::string text =
        tov::test::writtenXml([&](tov::io::IXmlWriter* writer) { collection->saveToXml(writer); });
    const std::vector<SXmlNode> elements = tov::test::elementsOf(text);
    std::vector<SXmlNode> emitters;
    for (const SXmlNode& node : elements) {
        // An end tag carries the same name as its start tag, so the node type is needed to count
        // each emitter once.
        if (node.name == u"ParticleEmitter" && node.type == tov::io::XML_NODE_ELEMENT) {
            emitters.push_back(node);
        }
    }
    ASSERT_EQ(emitters.size(), 2u);
    EXPECT_EQ(emitters[0], tov::test::element(u"ParticleEmitter", {{u"Type", u"PointEmitter"}}));
    EXPECT_EQ(emitters[1], tov::test::element(u"ParticleEmitter", {{u"Type", u"RectangleEmitter"}}));
    EXPECT_EQ(elements.front(), tov::test::element(u"ParticleCollection"));

    // The written text is now the input. B had every setting changed and must come back with all
    // of them; A had just its name set, so its settings text is that single line.
    SLoaderWorld world;
    CRefHolder<CParticleCollection> again = requestCollection(world, text);
    ASSERT_TRUE(again);
    CBaseEmitter* readB = cachedEmitter(world, u"B");
    ASSERT_NE(readB, nullptr);
    EXPECT_EQ(readB->getTypeId(), CRectangleEmitter::getStaticTypeId());
    EXPECT_EQ(tov::test::settingsText(readB), tov::test::settingsText(b.get()));
    EXPECT_EQ(tov::test::settingsText(cachedEmitter(world, u"A")), "Name=A\n");

    // An emitter whose settings are all defaults holds no "Properties".
    const std::string bare =
        tov::test::writtenXml([&](tov::io::IXmlWriter* writer) { plain->saveToXml(writer); });
    EXPECT_EQ(tov::test::elementsOf(bare),
              std::vector<SXmlNode>({tov::test::element(u"ParticleEmitter", {{u"Type", u"PointEmitter"}}),
                                     tov::test::elementEnd(u"ParticleEmitter")}));
}

// A self-closing "ParticleEmitter" has defaults; the "Properties" that follow it are no one's.
TEST(ParticleEmitterElement, ASelfClosingOneTakesNothingThatFollowsIt) {
    // If the reader ran past the self-closing element and took this set as its own, an emitter
    // named Stray would turn up in the cache.
    const std::string selfClosing = "<ParticleEmitter Type=\"PointEmitter\"/>"
                                    "<Properties><string Name=\"Name\" Value=\"Stray\"/></Properties>";
    const std::string named = "<ParticleEmitter Type=\"RectangleEmitter\"><Properties>"
                              "<string Name=\"Name\" Value=\"B\"/></Properties></ParticleEmitter>";
    {
        // Inside a collection, reading goes on with the element after the stray set. The count is
        // 1 and not 2, since the self-closing emitter has no name and is not counted.
        SLoaderWorld world;
        CRefHolder<CParticleCollection> collection =
            requestCollection(world, "<ParticleCollection>" + selfClosing + named + "</ParticleCollection>");
        ASSERT_TRUE(collection);
        EXPECT_EQ(collection->getEmitterCount(), 1u);
        EXPECT_EQ(cachedEmitter(world, u"Stray"), nullptr);
        EXPECT_NE(cachedEmitter(world, u"B"), nullptr) << "the next emitter is read as ever";
    }
    {
        // The same markup as an emitter file: the request must give the point emitter and leave
        // the set behind it alone.
        SLoaderWorld world;
        world.addFile(u"fx/spark.xml", selfClosing);
        CRefHolder<CBaseEmitter> emitter(
            dynamic_cast<CBaseEmitter*>(world.request(kEmitter, u"fx/spark.xml")));
        ASSERT_TRUE(emitter);
        EXPECT_EQ(emitter->getTypeId(), CPointEmitter::getStaticTypeId());
        EXPECT_EQ(tov::test::settingsText(emitter.get()), "") << "all defaults";
        EXPECT_EQ(cachedEmitter(world, u"Stray"), nullptr);
    }
}

// The result tells whether the collection was read to its end, not whether it holds something: a
// text that stops early gives false and still keeps its emitter.
TEST(ParticleCollection, ReadingCutShortKeepsWhatWasReadAndSaysSo) {
    struct Case {
        const char* name;
        const char* text;
        // Decides two checks: the expected result of loadFromXml, and the log, where true means no
        // line and false exactly one.
        bool complete;
        uint32_t emitters;
    };
    const Case cases[] = {
        {"whole", "<ParticleCollection></ParticleCollection>", true, 0},
        {"an empty file", "", false, 0},
        {"no end tag",
         "<ParticleCollection><ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" "
         "Value=\"A\"/></Properties></ParticleEmitter>",
         false, 1},
        {"an emitter cut short",
         "<ParticleCollection><ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" "
         "Value=\"A\"/></Properties>",
         false, 1},
    };
    for (const Case& c : cases) {
        SLoaderWorld world;
        // Loaded directly instead of by a request, because the result of loadFromXml is what is
        // checked. The world supplies the content manager.
        CRefHolder<CParticleCollection> collection(
            new CParticleCollection(CCreationParams(world.manager.get(), {})));
        CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(c.text));
        // Started after the reader is made, so the lines counted are those of the load.
        tov::test::CLogCapture capture;
        EXPECT_EQ(collection->loadFromXml(reader.get()), c.complete) << c.name;
        EXPECT_EQ(collection->getEmitterCount(), c.emitters) << c.name;
        const std::vector<std::string> lines = capture.lines();
        ASSERT_EQ(lines.size(), c.complete ? 0u : 1u) << c.name << ": " << capture.take();
        if (!c.complete) {
            // Searching backwards from position 0 can match at the start alone, so this is a
            // prefix test and leaves the rest of the message open.
            EXPECT_EQ(lines[0].rfind("ERR: Particle ", 0), 0u) << c.name << ": " << lines[0];
        }
    }
    // With neither a reader nor a content manager the load must report failure instead of using
    // the null pointer.
    CRefHolder<CParticleCollection> detached(new CParticleCollection(CCreationParams()));
    EXPECT_FALSE(detached->loadFromXml(nullptr));
}

TEST(ParticleCollection, AnEmitterNestedTooDeeplyGoesAloneAndTheOnesAfterItAreCached) {
    // These 300 sets are opened and never closed, so the reader has to find the end of B without
    // matching end tags for them.
    const std::string deepSet = tov::test::repeated("<properties Name=\"p\">", 300);
    const std::string text =
        "<ParticleCollection>"
        "<ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" Value=\"A\"/>"
        "</Properties></ParticleEmitter>"
        "<ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" Value=\"B\"/>" +
        deepSet +
        "</Properties></ParticleEmitter>"
        "<ParticleEmitter Type=\"RectangleEmitter\"><Properties><string Name=\"Name\" Value=\"C\"/>"
        "</Properties></ParticleEmitter>"
        "</ParticleCollection>";
    SLoaderWorld world;
    tov::test::CLogCapture capture;
    CRefHolder<CParticleCollection> collection = requestCollection(world, text);
    const std::vector<std::string> lines = capture.lines();
    ASSERT_NE(collection.get(), nullptr);
    // A and C are counted. B's name stands before the nested sets, yet B must not be kept under
    // it.
    EXPECT_EQ(collection->getEmitterCount(), 2u);
    EXPECT_NE(cachedEmitter(world, u"A"), nullptr);
    EXPECT_EQ(cachedEmitter(world, u"B"), nullptr) << "the broken emitter is dropped";
    EXPECT_NE(cachedEmitter(world, u"C"), nullptr) << "the emitter after it is still read";
    // One line for the whole pile of sets, naming the file it came from.
    EXPECT_EQ(lines, std::vector<std::string>{
                         "ERR: Property sets are nested too deeply: properties: fx/collection.xml"});
}
