/*
 * Checks the property values that refer to content (fonts, atlas textures and sounds) and the
 * value that holds a nested property set. readSet turns XML text into a CProperties, kindOf
 * reaches the concrete value inside a holder, and writtenElements turns the set back into XML
 * elements, so a test can follow a path from text to content object and back. The atlas tests
 * start from SFrameWorld, whose collection keeps the frames in the manager's cache while values
 * refer to them. Relative paths depend on the folder pushed on the manager, so the push must come
 * before the read and the pop after the relative text has been compared. Some tests compare exact
 * reference counts, so an extra holder added to one of them changes its result.
 */
#include "engine/core/PropertyDataContent.h"

#include "engine/audio/Sound.h"
#include "engine/core/Properties.h"
#include "engine/core/PropertyDataScalar.h"
#include "engine/platform/EngineServices.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/AtlasTextureCollection.h"
#include "engine/video/Font.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using tov::CProperties;
using tov::CPropertyDataAtlasTexture;
using tov::CPropertyDataFont;
using tov::CPropertyDataProperties;
using tov::CPropertyDataPtr;
using tov::IPropertyData;
using tov::content::CContentManager;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::scene::SAtlasTexture;
using tov::test::SLoaderWorld;

namespace {

constexpr uint32_t kAtlasTexture = tov::content::CONTENT_TYPE_ATLAS_TEXTURE;

// One glyph is enough, because the tests compare which font object is found and do not look at its
// glyphs. Two files with this same text still give two different fonts, which the interpolation
// test relies on.
const char* const kFontFile = "<Font Type=\"Bitmap\"><c c=\"A\" r=\"0;0;4;4\"/></Font>";

// The set of a "Properties" element read with owner as its content manager.
CRefHolder<CProperties> readSet(CContentManager* owner, const std::string& text) {
    CRefHolder<CProperties> set(new CProperties(owner));
    CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(text));
    // One read moves the reader to the opening element before loadFromXml takes over. These checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value. A failed load
    // is therefore recorded but still returns a set, so callers check a looked-up value for null
    // before using it.
    EXPECT_TRUE(reader->read());
    EXPECT_TRUE(set->loadFromXml(reader.get(), true, CStringW(u"Properties"))) << text;
    return set;
}

// What set writes (enclosed in "Properties"), as its elements.
std::vector<tov::test::SXmlNode> writtenElements(const CProperties* set) {
    CRefHolder<tov::test::CMemoryFileSystem> fileSystem(new tov::test::CMemoryFileSystem());
    CRefHolder<tov::io::IXmlWriter> writer(fileSystem->openXmlWriter(CStringW(u"out.xml")));
    set->saveToXml(writer.get(), false, CStringW(), true);
    // The holder lets go of the writer before the file's text is fetched, so the elements are
    // taken from a file the writer has finished with.
    writer.set(nullptr);
    return tov::test::elementsOf(fileSystem->written(u"out.xml"));
}

// Gives null when the held value is of another kind. The pointer is borrowed and adds no
// reference, so it stays usable just as long as some holder, often the set the value came from,
// keeps the value.
template <class Kind> Kind* kindOf(const CPropertyDataPtr& holder) {
    return tov::castTo<Kind>(holder.get());
}

// A world with a collection of the frames anim/idle<n>.png for the numbers given, entered into
// the cache by a collection the world holds.
struct SFrameWorld {
    // Both files must be added before the collection is requested at the end, since the request
    // loads them. Each number sets a frame's name and its width: 3 gives anim/idle0003.png with
    // the rectangle 0,0,3,8. Leaving a number out makes a gap in the sequence.
    explicit SFrameWorld(std::initializer_list<int> numbers) {
        world.addFile(u"anim/sheet.png", tov::test::pngFileBytes(64, 64));
        // The sheet is named relative to the collection's own file, so sheet.png means
        // anim/sheet.png. The frame names below are written in full, and they are the names the
        // tests look frames up by.
        std::string text = "<AtlasTextureCollection><a f=\"sheet.png\"/>";
        for (int number : numbers) {
            // Large enough for any int: 9 characters before the number, at most 11 for the number,
            // 4 after it and the terminator make 25.
            char name[32];
            std::snprintf(name, sizeof(name), "anim/idle%04d.png", number);
            text += std::string("<t n=\"") + name + "\" r=\"0,0," + std::to_string(number) + ",8\"/>";
        }
        // These two frames exist whatever numbers are given. Their names have no digits, which the
        // test of unnumbered frames needs.
        text += "<t n=\"anim/logo.png\" r=\"0,0,1,1\"/><t n=\"anim/title.png\" r=\"0,0,2,2\"/>";
        world.addFile(u"anim/frames.xml", text + "</AtlasTextureCollection>");
        collection.set(
            world.request(tov::content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION, u"anim/frames.xml"));
    }

    // Looks the frame up by name and gives null if nothing is found or the object is not an atlas
    // texture. The pointer is borrowed: the exact count at the end of the sequence test would not
    // hold if a lookup added a reference.
    SAtlasTexture* frame(const char16_t* name) {
        return dynamic_cast<SAtlasTexture*>(world.find(kAtlasTexture, name));
    }
    // A value holding the named frame.
    CPropertyDataPtr value(const char16_t* name) {
        return CPropertyDataPtr(new CPropertyDataAtlasTexture(frame(name)));
    }

    // Declared before the collection because members are destroyed in reverse order: the
    // collection gives up its reference while the manager still exists.
    SLoaderWorld world;
    CRefHolder<tov::content::IContentObject> collection;
};

} // namespace

TEST(PropertyDataFactory, ContentKindsTakeTheOwnerOfTheSetBeingRead) {
    SLoaderWorld world;
    tov::CPropertyDataFactory* factory = tov::getEngineServices()->getPropertyDataFactory();
    for (const char16_t* typeName : {u"font", u"atlasTexture", u"sound"}) {
        CPropertyDataPtr value(factory->create(CStringW(typeName), world.manager.get()));
        // The three kinds share this base, so one cast serves them all. A new value knows its
        // manager but refers to no content until it is given a path or an object.
        auto* reference = tov::castTo<tov::CPropertyDataContentReference>(value.get());
        ASSERT_NE(reference, nullptr) << tov::test::utf8(typeName);
        EXPECT_EQ(reference->getContentManager(), world.manager.get()) << tov::test::utf8(typeName);
        EXPECT_EQ(reference->getContentObject(), nullptr) << tov::test::utf8(typeName);
    }
}

TEST(PropertyDataFont, ResolvesBesideTheFileBeingReadAndWritesTheSamePathBack) {
    SLoaderWorld world;
    world.addFile(u"fonts/main.tfnt", kFontFile);
    // The argument is a file path, and its folder is what counts. Read from scenes/, the value
    // ../fonts/main.tfnt leads to fonts/main.tfnt, the name the file was added under.
    world.manager->pushBaseFolder(CStringW(u"scenes/Menu.tscn"));
    CRefHolder<CProperties> set = readSet(
        world.manager.get(), "<Properties><font Name=\"Font\" Value=\"../fonts/main.tfnt\"/></Properties>");
    CPropertyDataFont* value = kindOf<CPropertyDataFont>(set->get("Font"));
    ASSERT_NE(value, nullptr);
    ASSERT_NE(value->getFont(), nullptr);
    EXPECT_EQ(value->getFont(), world.find(tov::content::CONTENT_TYPE_FONT, u"fonts/main.tfnt"));
    EXPECT_EQ(value->getFont()->getReferenceCount(), 2) << "the cache and the value";
    EXPECT_EQ(set->getString("Font"), tov::core::CString("../fonts/main.tfnt"));
    // Must run while the folder is still pushed, because the written path is relative to it.
    EXPECT_EQ(writtenElements(set.get()),
              (std::vector<tov::test::SXmlNode>{
                  tov::test::element(u"Properties"),
                  tov::test::emptyElement(u"font", {{u"Name", u"Font"}, {u"Value", u"../fonts/main.tfnt"}}),
                  tov::test::elementEnd(u"Properties")}));
    // The value itself is not touched here, yet its text changes from ../fonts/main.tfnt to
    // fonts/main.tfnt. The text is worked out from the font's path and the current base folder at
    // each call, so the text that was read is not what comes back.
    world.manager->popBaseFolder();
    EXPECT_EQ(set->getString("Font"), tov::core::CString("fonts/main.tfnt")) << "at the outermost level";
}

TEST(PropertyDataFont, TextWithoutAManagerOrFindingNothingLeavesItEmpty) {
    SLoaderWorld world;
    world.addFile(u"f.tfnt", kFontFile);
    CRefHolder<CPropertyDataFont> orphan(new CPropertyDataFont(static_cast<CContentManager*>(nullptr)));
    orphan->fromString(tov::core::CString("f.tfnt"));
    EXPECT_EQ(orphan->getFont(), nullptr) << "no manager: nothing resolves";
    EXPECT_TRUE(orphan->toStringW().empty());

    CRefHolder<CPropertyDataFont> value(new CPropertyDataFont(world.manager.get()));
    value->fromString(tov::core::CString("f.tfnt"));
    // Kept as a plain pointer so that the font can still be examined after the value drops it.
    // That works because the cache holds a reference, which is the one counted at the end.
    tov::video::CFont* font = value->getFont();
    ASSERT_NE(font, nullptr);
    value->fromString(tov::core::CString(""));
    EXPECT_EQ(value->getFont(), nullptr) << "the empty path finds nothing";
    EXPECT_EQ(value->getContentManager(), world.manager.get()) << "null keeps the manager";
    EXPECT_EQ(font->getReferenceCount(), 1) << "released at once";
}

TEST(PropertyDataFont, ClonesShareTheFontAndInterpolateByStep) {
    SLoaderWorld world;
    world.addFile(u"a.tfnt", kFontFile);
    world.addFile(u"b.tfnt", kFontFile);
    CRefHolder<CPropertyDataFont> a(new CPropertyDataFont(world.manager.get()));
    CRefHolder<CPropertyDataFont> b(new CPropertyDataFont(world.manager.get()));
    a->fromString(tov::core::CString("a.tfnt"));
    b->fromString(tov::core::CString("b.tfnt"));
    CPropertyDataPtr copy(a->clone());
    EXPECT_TRUE(copy->equals(a.get()));
    EXPECT_FALSE(copy->equals(b.get()));
    EXPECT_EQ(kindOf<CPropertyDataFont>(copy)->getContentManager(), world.manager.get());
    // A clone has a manager only when there is a font to share. The source here has a manager but
    // no font, and its copy ends up with neither, unlike the copy of a above.
    CPropertyDataPtr empty(CPropertyDataPtr(new CPropertyDataFont(world.manager.get())).clone());
    EXPECT_EQ(kindOf<CPropertyDataFont>(empty)->getContentManager(), nullptr) << "no font, no manager";

    // Starts without a font or a manager, so the first step below counts as a change and the
    // manager seen at the end must have come with the chosen font.
    CRefHolder<CPropertyDataFont> out(new CPropertyDataFont(static_cast<CContentManager*>(nullptr)));
    struct Step {
        float t;
        tov::video::CFont* chosen;
        bool changed;
    };
    // The order of the rows matters because out keeps its font from one row to the next. At 0 the
    // empty out receives a's font, at 0.9 it already has it, at 1 it switches to b's font, and at
    // 2, past the end, it stays there without a change.
    const Step steps[] = {
        {0.0f, a->getFont(), true},
        {0.9f, a->getFont(), false},
        {1.0f, b->getFont(), true},
        {2.0f, b->getFont(), false},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(a->interpolate(b.get(), out.get(), step.t), step.changed) << "t " << step.t;
        EXPECT_EQ(out->getFont(), step.chosen) << "t " << step.t;
    }
    EXPECT_EQ(out->getContentManager(), world.manager.get()) << "the chosen font's manager";
}

TEST(PropertyDataSound, HoldsTheSoundItsPathGives) {
    // Declared before the world so that it is destroyed after it: the manager is built on this
    // driver, and the set read below goes first of all.
    tov::test::SFakeAudio audio;
    ASSERT_TRUE(audio.start());
    SLoaderWorld world(audio.driver.get());
    world.addFile(u"sounds/a.wav", tov::test::wavFileBytes(64));
    // Makes sounds/ the current folder, so the value a.wav finds sounds/a.wav and is also given
    // back as a.wav.
    world.manager->pushBaseFolder(CStringW(u"sounds/pack.xml"));
    CRefHolder<CProperties> set =
        readSet(world.manager.get(), "<Properties><sound Name=\"Sound\" Value=\"a.wav\"/></Properties>");
    auto* value = kindOf<tov::CPropertyDataSound>(set->get("Sound"));
    ASSERT_NE(value, nullptr);
    ASSERT_NE(value->getSound(), nullptr);
    EXPECT_NE(value->getContentObject(), world.find(tov::content::CONTENT_TYPE_SOUND, u"sounds/a.wav"))
        << "a clone of the cached sound";
    EXPECT_EQ(set->getString("Sound"), tov::core::CString("a.wav"));
    world.manager->popBaseFolder();
}

// Frames 0003 to 0007 of one sequence: preparing caches the five, stepping picks them by t.
TEST(PropertyDataAtlasTexture, StepsThroughTheFramesOfASequence) {
    SFrameWorld frames({3, 4, 5, 6, 7});
    CPropertyDataPtr from = frames.value(u"anim/idle0003.png");
    CPropertyDataPtr to = frames.value(u"anim/idle0007.png");
    ASSERT_NE(kindOf<CPropertyDataAtlasTexture>(from)->getAtlasTexture(), nullptr);
    // Fills the frame cache of from, the start value. The reference taken next looks into that
    // same cache and not at a copy, so from must stay alive while it is used.
    from->prepareInterpolation(to.get());
    const auto& cache = kindOf<CPropertyDataAtlasTexture>(from)->getFrameCache();
    ASSERT_EQ(cache.size(), 5u);
    const char16_t* names[] = {u"anim/idle0003.png", u"anim/idle0004.png", u"anim/idle0005.png",
                               u"anim/idle0006.png", u"anim/idle0007.png"};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(cache[i], frames.frame(names[i])) << "entry " << i;
    }
    // The cast picks the constructor that takes a manager. A bare nullptr would fit the one that
    // takes a frame just as well and would not compile.
    CPropertyDataPtr out(new CPropertyDataAtlasTexture(static_cast<CContentManager*>(nullptr)));
    struct Step {
        float t;
        const char16_t* frame;
        bool changed;
    };
    // Five frames make four steps, and the expected frames match entry floor(t * 4). So 0.2 gives
    // 0.8 and stays on entry 0, 0.25 gives entry 1, 0.99 gives 3.96 and so entry 3, and the last
    // frame appears only at 1. The second row reports no change because out already holds frame
    // 0003.
    const Step steps[] = {
        {0.0f, u"anim/idle0003.png", true},  {0.2f, u"anim/idle0003.png", false},
        {0.25f, u"anim/idle0004.png", true}, {0.5f, u"anim/idle0005.png", true},
        {0.99f, u"anim/idle0006.png", true}, {1.0f, u"anim/idle0007.png", true},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(from->interpolate(to.get(), out.get(), step.t), step.changed) << "t " << step.t;
        EXPECT_EQ(kindOf<CPropertyDataAtlasTexture>(out)->getAtlasTexture(), frames.frame(step.frame))
            << "t " << step.t;
    }

    // Swapping start and end fills the other value's cache from 0007 down to 0003, so entry 1 is
    // 0006. The middle entry is 0005 in both directions.
    to->prepareInterpolation(from.get());
    ASSERT_EQ(kindOf<CPropertyDataAtlasTexture>(to)->getFrameCache().size(), 5u);
    EXPECT_EQ(kindOf<CPropertyDataAtlasTexture>(to)->getFrameCache()[1], frames.frame(u"anim/idle0006.png"))
        << "counting down";
    to->interpolate(from.get(), out.get(), 0.5f);
    EXPECT_EQ(kindOf<CPropertyDataAtlasTexture>(out)->getAtlasTexture(), frames.frame(u"anim/idle0005.png"));

    CPropertyDataPtr copy = from.clone();
    EXPECT_TRUE(copy->equals(from.get()));
    EXPECT_EQ(kindOf<CPropertyDataAtlasTexture>(copy)->getFrameCache().size(), 5u) << "the cache is copied";
    // Frame 0004 suits this count because it is nobody's current frame: from holds 0003, to holds
    // 0007 and out was left on 0005. The three frame caches are those of from, to and copy.
    EXPECT_EQ(frames.frame(u"anim/idle0004.png")->getReferenceCount(), 2 + 3)
        << "the cache, the collection, and three frame caches";
}

TEST(PropertyDataAtlasTexture, AMissingFrameIsRequestedWhenItIsNeeded) {
    // Number 5 is left out, so the sequence from 3 to 7 has a gap exactly in its middle, at entry
    // 2, which is the one t 0.5 picks.
    SFrameWorld frames({3, 4, 6, 7});
    CPropertyDataPtr from = frames.value(u"anim/idle0003.png");
    CPropertyDataPtr to = frames.value(u"anim/idle0007.png");
    from->prepareInterpolation(to.get());
    const auto& cache = kindOf<CPropertyDataAtlasTexture>(from)->getFrameCache();
    ASSERT_EQ(cache.size(), 5u);
    EXPECT_EQ(cache[2], nullptr) << "a frame that does not load leaves a null entry";
    // Starts on a real frame so that ending with none counts as a change. An out that began empty
    // would report no change on the first call either.
    CPropertyDataPtr out = frames.value(u"anim/idle0004.png");
    EXPECT_TRUE(from->interpolate(to.get(), out.get(), 0.5f));
    EXPECT_EQ(kindOf<CPropertyDataAtlasTexture>(out)->getAtlasTexture(), nullptr)
        << "requested, found nothing";
    EXPECT_FALSE(from->interpolate(to.get(), out.get(), 0.5f)) << "nothing changes the second time";
}

TEST(PropertyDataAtlasTexture, FramesWithoutNumbersStepOnlyAtTheEnd) {
    SFrameWorld frames({3});
    CPropertyDataPtr from = frames.value(u"anim/logo.png");
    CPropertyDataPtr to = frames.value(u"anim/title.png");
    from->prepareInterpolation(to.get());
    // Without numbers in the names there is no sequence to walk, so preparing leaves the cache
    // empty. Interpolation then behaves as it does for fonts: the start frame until t reaches 1,
    // then the end frame.
    EXPECT_EQ(kindOf<CPropertyDataAtlasTexture>(from)->getFrameCache().size(), 0u);
    CPropertyDataPtr out(new CPropertyDataAtlasTexture(static_cast<CContentManager*>(nullptr)));
    from->interpolate(to.get(), out.get(), 0.9f);
    EXPECT_EQ(kindOf<CPropertyDataAtlasTexture>(out)->getAtlasTexture(), frames.frame(u"anim/logo.png"));
    from->interpolate(to.get(), out.get(), 1.0f);
    EXPECT_EQ(kindOf<CPropertyDataAtlasTexture>(out)->getAtlasTexture(), frames.frame(u"anim/title.png"));
}

TEST(PropertyDataAtlasTexture, EmptyTextKeepsTheFrame) {
    SFrameWorld frames({3});
    CPropertyDataPtr value(new CPropertyDataAtlasTexture(frames.world.manager.get()));
    value->fromString(tov::core::CString("anim/idle0003.png"));
    ASSERT_EQ(kindOf<CPropertyDataAtlasTexture>(value)->getAtlasTexture(),
              frames.frame(u"anim/idle0003.png"));
    EXPECT_EQ(value->toString(), tov::core::CString("anim/idle0003.png"));
    // Empty text is ignored here, whereas the same call on a font value clears the font. A path
    // that is not empty but finds nothing, as below, does clear the frame.
    value->fromString(tov::core::CString(""));
    EXPECT_EQ(kindOf<CPropertyDataAtlasTexture>(value)->getAtlasTexture(),
              frames.frame(u"anim/idle0003.png"));
    value->fromString(tov::core::CString("anim/none.png"));
    EXPECT_EQ(kindOf<CPropertyDataAtlasTexture>(value)->getAtlasTexture(), nullptr);
}

TEST(Properties, SetAtlasTextureStoresAValueOfTheFrame) {
    SFrameWorld frames({3});
    // The set has no manager of its own, so the one found on the value below can only have come
    // from the frame.
    CRefHolder<CProperties> set(new CProperties(nullptr));
    SAtlasTexture* frame = frames.frame(u"anim/idle0003.png");
    set->setAtlasTexture("AtlasTexture", frame);
    auto* value = kindOf<CPropertyDataAtlasTexture>(set->get("AtlasTexture"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getAtlasTexture(), frame);
    EXPECT_EQ(value->getContentManager(), frames.world.manager.get()) << "the frame's own manager";
    // A null frame does not remove the entry. The name keeps a value of the same kind that holds
    // no frame, and the count stays at 1.
    set->setAtlasTexture("AtlasTexture", nullptr);
    EXPECT_EQ(kindOf<CPropertyDataAtlasTexture>(set->get("AtlasTexture"))->getAtlasTexture(), nullptr);
    EXPECT_EQ(set->getCount(), 1u) << "replaced in place";
}

TEST(PropertyDataProperties, NestedSetsReadAndWriteInsideEachOther) {
    SLoaderWorld world;
    world.addFile(u"f.tfnt", kFontFile);
    CRefHolder<CProperties> set = readSet(
        world.manager.get(), "<Properties><properties Name=\"Outer\"><int Name=\"a\" Value=\"1\"/>"
                             "<properties Name=\"Inner\"><float Name=\"f\" Value=\"2.5\"/></properties>"
                             "<font Name=\"Font\" Value=\"f.tfnt\"/></properties>"
                             "<properties Name=\"Empty\"/><int Name=\"after\" Value=\"3\"/></Properties>");
    // The three are Outer, Empty and after; a, Inner and Font belong to the sets inside. Reading
    // after correctly also shows that the reader carries on at the right place behind a nested set
    // and behind an element with no content.
    ASSERT_EQ(set->getCount(), 3u) << "the nested entries are the nested sets'";
    EXPECT_EQ(set->getInt("after"), 3);
    auto* outer = kindOf<CPropertyDataProperties>(set->get("Outer"));
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(outer->getProperties(), nullptr);
    EXPECT_EQ(outer->getProperties()->getOwner(), nullptr);
    EXPECT_EQ(outer->getProperties()->getInt("a"), 1);
    auto* inner = kindOf<CPropertyDataProperties>(outer->getProperties()->get("Inner"));
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->getProperties(), nullptr);
    EXPECT_EQ(inner->getProperties()->getFloat("f"), 2.5f);
    auto* font = kindOf<CPropertyDataFont>(outer->getProperties()->get("Font"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getFont(), nullptr) << "a nested set has no manager to resolve through";
    EXPECT_TRUE(outer->toStringW().empty());
    // Nested sets have no steps in between and no switch at the end: even at t 1, where a font
    // value would take its target, nothing changes.
    EXPECT_FALSE(outer->interpolate(inner, outer, 1.0f));

    using tov::test::element;
    using tov::test::elementEnd;
    using tov::test::emptyElement;
    // Two entries come back in another form than they were read. The font that did not resolve
    // writes an empty value, because its text comes from the font it holds, and the empty set is
    // written as an opening and a closing element.
    EXPECT_EQ(writtenElements(set.get()),
              (std::vector<tov::test::SXmlNode>{
                  element(u"Properties"), element(u"properties", {{u"Name", u"Outer"}}),
                  emptyElement(u"int", {{u"Name", u"a"}, {u"Value", u"1"}}),
                  element(u"properties", {{u"Name", u"Inner"}}),
                  emptyElement(u"float", {{u"Name", u"f"}, {u"Value", u"2.5"}}), elementEnd(u"properties"),
                  emptyElement(u"font", {{u"Name", u"Font"}, {u"Value", u""}}), elementEnd(u"properties"),
                  element(u"properties", {{u"Name", u"Empty"}}), elementEnd(u"properties"),
                  emptyElement(u"int", {{u"Name", u"after"}, {u"Value", u"3"}}), elementEnd(u"Properties")}));

    CPropertyDataPtr copy = set->get("Outer").clone();
    auto* copied = kindOf<CPropertyDataProperties>(copy);
    ASSERT_NE(copied->getProperties(), nullptr);
    EXPECT_NE(copied->getProperties(), outer->getProperties()) << "a deep copy";
    // A fresh clone is not equal to its source for this kind, although the font and frame values
    // above are equal to theirs.
    EXPECT_FALSE(copied->equals(outer));
    EXPECT_EQ(copied->getProperties()->getInt("a"), 1);

    CRefHolder<CProperties> bare(new CProperties(nullptr));
    // This value has no set at all, which differs from the set without entries above: that one
    // still writes its element, this one is skipped along with its name.
    bare->set("None", CPropertyDataPtr(new CPropertyDataProperties()));
    bare->setInt("x", 1);
    EXPECT_EQ(writtenElements(bare.get()),
              (std::vector<tov::test::SXmlNode>{element(u"Properties"),
                                                emptyElement(u"int", {{u"Name", u"x"}, {u"Value", u"1"}}),
                                                elementEnd(u"Properties")}))
        << "a value without a set writes nothing";
}
