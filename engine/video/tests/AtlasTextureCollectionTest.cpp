/*
 * Checks how an atlas collection is read from XML, what it leaves in the content cache and what it
 * writes back. The loading tests add image and XML files to an SLoaderWorld, request the
 * collection by path, then look frames up by name in the same world, so that cache entries and
 * reference counts can be compared with what the collection holds. Files have to be added before
 * the request that reads them. Two tests build a collection directly with default creation
 * parameters, for a load without a manager and for saving. The last one feeds damaged XML.
 */
#include "engine/video/AtlasTextureCollection.h"

#include "engine/io/XmlWriter.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/TextureContent.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using tov::content::CCreationParams;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::scene::CAtlasTextureCollection;
using tov::scene::SAtlasFrameRecord;
using tov::scene::SAtlasTexture;
using tov::test::SLoaderWorld;

namespace {

constexpr uint32_t kCollection = tov::content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION;
constexpr uint32_t kAtlasTexture = tov::content::CONTENT_TYPE_ATLAS_TEXTURE;
constexpr uint32_t kTexture = tov::content::CONTENT_TYPE_TEXTURE;

// The holder takes over the reference that the request returns, so dropping it destroys a
// collection that nobody else holds; the first test relies on this when it counts references
// afterwards. A failed cast gives null, which callers can test through get().
CRefHolder<CAtlasTextureCollection> loadCollection(SLoaderWorld& world, const char16_t* path) {
    return CRefHolder<CAtlasTextureCollection>(
        dynamic_cast<CAtlasTextureCollection*>(world.request(kCollection, path)));
}

// The pointer is borrowed: the lookup adds no reference, otherwise the counts checked below would
// come out higher. Null means that no frame is cached under the name.
SAtlasTexture* cachedFrame(SLoaderWorld& world, const char16_t* name) {
    return dynamic_cast<SAtlasTexture*>(world.find(kAtlasTexture, name));
}

} // namespace

// r holds left, top, right and bottom in pixels, and the frame keeps them divided by the image
// size: on the 256 x 128 sheet, 10,20,74,84 becomes 10/256, 20/128, 74/256 and 84/128. Commas,
// semicolons and spaces all separate numbers, and 12.9 is cut to 12 before the division.
TEST(AtlasTextureCollection, CutsFramesInTextureCoordinates) {
    SLoaderWorld world;
    world.addFile(u"atlas/sheet.png", tov::test::pngFileBytes(256, 128));
    world.addFile(u"atlas/ui.xml", "<AtlasTextureCollection><a f=\"sheet.png\"/>"
                                   "<t n=\"ok\" r=\"10,20,74,84\" b=\"1;2\" a=\"3;4\"/>"
                                   "<t n=\"negative\" r=\"-5;0;12.9;8\"/>"
                                   "<t n=\"spaces\" r=\" 64 32 128 64 \"/>"
                                   "<t n=\"inverted\" r=\"64,0,0,64\"/>"
                                   "<t n=\"short\" r=\"8\"/>"
                                   "</AtlasTextureCollection>");
    CRefHolder<CAtlasTextureCollection> collection = loadCollection(world, u"atlas/ui.xml");
    ASSERT_NE(collection.get(), nullptr);
    struct Case {
        const char16_t* name;
        tov::core::CRect<float> frame;
    };
    // A rectangle whose right edge lies left of its left edge, or that has too few numbers, falls
    // back to the whole image, 0 to 1 on both axes, and the frame is still made. A negative edge
    // is kept as it is.
    const Case cases[] = {
        {u"ok", {0.0390625f, 0.15625f, 0.2890625f, 0.65625f}},
        {u"negative", {-5.0f / 256, 0, 12.0f / 256, 8.0f / 128}},
        {u"spaces", {0.25f, 0.25f, 0.5f, 0.5f}},
        {u"inverted", {0, 0, 1, 1}},
        {u"short", {0, 0, 1, 1}},
    };
    ASSERT_EQ(collection->getAtlasTextures().size(), 5u);
    for (const Case& c : cases) {
        const std::string name = tov::test::utf8(c.name);
        SAtlasTexture* frame = cachedFrame(world, c.name);
        ASSERT_NE(frame, nullptr) << name;
        // Exact comparison works because both image sides are powers of two, so dividing these
        // small whole numbers by them loses nothing in a float.
        EXPECT_EQ(frame->getFrame().x1, c.frame.x1) << name;
        EXPECT_EQ(frame->getFrame().y1, c.frame.y1) << name;
        EXPECT_EQ(frame->getFrame().x2, c.frame.x2) << name;
        EXPECT_EQ(frame->getFrame().y2, c.frame.y2) << name;
        EXPECT_EQ(frame->getTexture(), collection->getTextures()[0]) << name;
        EXPECT_EQ(frame->getReferenceCount(), 2) << name << ": the cache and the collection";
    }
    // This raw pointer stays usable after the collection is released below only because the cache
    // keeps its own reference to the frame.
    SAtlasTexture* ok = cachedFrame(world, u"ok");
    EXPECT_EQ(ok->getBefore(), tov::core::CVector2d(1, 2));
    EXPECT_EQ(ok->getAfter(), tov::core::CVector2d(3, 4));
    EXPECT_EQ(collection->getTextures()[0]->getReferenceCount(), 1 + 1 + 5)
        << "the cache, the collection and its five frames";

    // Releasing the last holder destroys the collection, which gives back its reference on the
    // frame: the count goes from 2 to 1.
    collection.set(nullptr);
    EXPECT_EQ(ok->getReferenceCount(), 1) << "the frames stay cached";
}

// Frames are resolved while the file is being read, so i can only name an image listed earlier:
// "later" asks for image 1 when just one.png is known and is dropped, while "second" asks for the
// same index after two.png and succeeds. An element behind the closing root tag is not read.
TEST(AtlasTextureCollection, SkipsFramesWithoutANameOrAnImage) {
    SLoaderWorld world;
    world.addFile(u"atlas/one.png", tov::test::pngFileBytes(16, 16));
    world.addFile(u"atlas/two.png", tov::test::pngFileBytes(32, 32));
    world.addFile(u"atlas/c.xml", "<AtlasTextureCollection><a f=\"one.png\"/>"
                                  "<t n=\"\" r=\"0,0,1,1\"/><t r=\"0,0,1,1\"/>"
                                  "<t n=\"later\" i=\"1\" r=\"0,0,1,1\"/><t n=\"negative\" i=\"-1\"/>"
                                  "<t n=\"beyond\" i=\"7\"/>"
                                  "<a f=\"two.png\"/><a f=\"missing.png\"/>"
                                  "<t n=\"second\" i=\"1\" r=\"0,0,16,16\"/>"
                                  "<t n=\"on missing\" i=\"2\"/><t n=\"on missing too\" i=\"2\"/>"
                                  "<other n=\"x\"/></AtlasTextureCollection><t n=\"after the end\"/>");
    CRefHolder<CAtlasTextureCollection> collection = loadCollection(world, u"atlas/c.xml");
    ASSERT_NE(collection.get(), nullptr);
    ASSERT_EQ(collection->getAtlasTextures().size(), 1u);
    SAtlasTexture* second = cachedFrame(world, u"second");
    ASSERT_NE(second, nullptr);
    // 16 of 32 pixels gives 0.5, which proves that index 1 picked two.png; the 16 pixel wide
    // one.png would have given 1.
    EXPECT_EQ(second->getFrame().x2, 0.5f);
    for (const char16_t* skipped : {u"later", u"negative", u"beyond", u"on missing", u"after the end"}) {
        EXPECT_EQ(cachedFrame(world, skipped), nullptr) << tov::test::utf8(skipped);
    }
    // The image that cannot be loaded still counts here, so names and textures share one index.
    // Removing its slot would make i point at the wrong image for anything listed after it.
    ASSERT_EQ(collection->getImageNames().size(), 3u);
    EXPECT_EQ(collection->getTextures()[2], nullptr) << "an image that failed keeps its place";
    // The image's own open, then one more try for each of its two frames (each with its twin).
    EXPECT_EQ(
        std::count(world.fileSystem->opened.begin(), world.fileSystem->opened.end(), u"atlas/missing.png"),
        3);
}

// The cache keeps the first frame entered under a name. Later collections build their own frame
// and hold its only reference, even when the same path is requested again, as first.xml is here:
// two requests for one path give two collections.
TEST(AtlasTextureCollection, ASecondLoadFindsItsNamesCachedAndEntersNone) {
    SLoaderWorld world;
    world.addFile(u"atlas/sheet.png", tov::test::pngFileBytes(64, 64));
    const std::string text = "<AtlasTextureCollection><a f=\"sheet.png\"/><t n=\"shared\" r=\"0,0,32,32\"/>"
                             "</AtlasTextureCollection>";
    world.addFile(u"atlas/first.xml", text);
    world.addFile(u"atlas/second.xml", text);
    CRefHolder<CAtlasTextureCollection> first = loadCollection(world, u"atlas/first.xml");
    CRefHolder<CAtlasTextureCollection> second = loadCollection(world, u"atlas/second.xml");
    CRefHolder<CAtlasTextureCollection> again = loadCollection(world, u"atlas/first.xml");
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    ASSERT_NE(again.get(), nullptr);
    EXPECT_EQ(cachedFrame(world, u"shared"), first->getAtlasTextures()[0]);
    for (CAtlasTextureCollection* later : {second.get(), again.get()}) {
        ASSERT_EQ(later->getAtlasTextures().size(), 1u);
        EXPECT_NE(later->getAtlasTextures()[0], first->getAtlasTextures()[0]) << "a frame of its own";
        EXPECT_EQ(later->getAtlasTextures()[0]->getReferenceCount(), 1) << "not cached";
    }
}

// Between the driver's release and the next driver, frames measure by the cached image, and
// without it they cannot be cut.
TEST(AtlasTextureCollection, WithoutADriverTextureTheCachedImageMeasures) {
    SLoaderWorld world;
    world.addFile(u"atlas/sheet.png", tov::test::pngFileBytes(256, 128));
    world.addFile(u"atlas/a.xml", "<AtlasTextureCollection><a f=\"sheet.png\"/><t n=\"a\" r=\"0,0,128,64\"/>"
                                  "</AtlasTextureCollection>");
    // The second file needs another frame name, because a lookup of "a" could find the frame
    // cached by the first load and would prove nothing.
    world.addFile(u"atlas/b.xml", "<AtlasTextureCollection><a f=\"sheet.png\"/><t n=\"b\" r=\"0,0,128,64\"/>"
                                  "</AtlasTextureCollection>");
    // The texture is requested and held before the driver event, so it is already loaded when its
    // driver side goes away, and the next load has only the cached image to take 256 x 128 from.
    CRefHolder<tov::content::IContentObject> texture(world.request(kTexture, u"atlas/sheet.png"));
    ASSERT_NE(texture.get(), nullptr);
    CRefHolder<tov::CEventVideoDriverReleased> released(new tov::CEventVideoDriverReleased());
    world.deliver(released.get());

    CRefHolder<CAtlasTextureCollection> a = loadCollection(world, u"atlas/a.xml");
    ASSERT_NE(cachedFrame(world, u"a"), nullptr);
    EXPECT_EQ(cachedFrame(world, u"a")->getFrame().x2, 0.5f);
    EXPECT_EQ(cachedFrame(world, u"a")->getFrame().y2, 0.5f);

    // This drops the cached image while the held texture object stays, so no source for the size
    // is left: b.xml still gives a collection, but its frame is skipped.
    world.manager->releaseUnusedContent();
    CRefHolder<CAtlasTextureCollection> b = loadCollection(world, u"atlas/b.xml");
    ASSERT_NE(b.get(), nullptr);
    EXPECT_EQ(b->getAtlasTextures().size(), 0u);
    EXPECT_EQ(cachedFrame(world, u"b"), nullptr);
}

// Default creation parameters carry no content manager, so there is nothing to request images
// from. The load then records neither the image name nor an empty slot for it.
TEST(AtlasTextureCollection, WithoutAContentManagerItStaysEmpty) {
    CRefHolder<CAtlasTextureCollection> collection(new CAtlasTextureCollection(CCreationParams()));
    CRefHolder<tov::io::CXmlReader> reader(
        tov::test::readerOf("<AtlasTextureCollection><a f=\"x.png\"/><t n=\"x\"/></AtlasTextureCollection>"));
    collection->load(reader.get());
    EXPECT_EQ(collection->getImageNames().size(), 0u);
    EXPECT_EQ(collection->getTextures().size(), 0u);
    EXPECT_EQ(collection->getContentFlags(), tov::content::CONTENT_FLAG_UNCACHED);
}

// Frame records are kept apart from loaded frames, so adding and saving them needs neither a
// content manager nor the image files.
TEST(AtlasTextureCollection, SavesItsImagesAndSortedFrameRecords) {
    CRefHolder<CAtlasTextureCollection> collection(new CAtlasTextureCollection(CCreationParams()));
    auto record = [](const char* name, int32_t left, int32_t top, int32_t right, int32_t bottom) {
        SAtlasFrameRecord r;
        r.name = name;
        // No image has this index; addFrame replaces it with the position of the given path,
        // appending the path on its first use. So b.png becomes 0, a.png becomes 1, and the third
        // call gets 0 again.
        r.imageIndex = 99;
        r.left = left;
        r.top = top;
        r.right = right;
        r.bottom = bottom;
        return r;
    };
    collection->addFrame(CStringW(u"b.png"), record("zeta", 1, 2, 3, 4));
    collection->addFrame(CStringW(u"a.png"), record("beta", -1, 0, 10, 20));
    collection->addFrame(CStringW(u"b.png"), record("alpha", 5, 6, 7, 8));
    ASSERT_EQ(collection->getImageNames().size(), 2u);
    EXPECT_EQ(collection->getFrameRecords()[2].imageIndex, 0) << "the path found again";

    CRefHolder<tov::test::CMemoryFileSystem> fileSystem(new tov::test::CMemoryFileSystem());
    CRefHolder<tov::io::IXmlWriter> writer(fileSystem->openXmlWriter(CStringW(u"out.xml")));
    collection->save(writer.get());
    // The writer is let go before the bytes are read, so that anything it finishes on release is
    // part of the output.
    writer.set(nullptr);
    const std::string bytes = fileSystem->written(u"out.xml");
    using tov::test::element;
    using tov::test::elementEnd;
    using tov::test::emptyElement;
    // Images keep the order of their first use, while frames are sorted by image index and then by
    // name: alpha and zeta on image 0 come before beta on image 1. By name alone, beta would stand
    // second.
    EXPECT_EQ(tov::test::elementsOf(bytes),
              (std::vector<tov::test::SXmlNode>{
                  element(u"AtlasTextureCollection"),
                  emptyElement(u"a", {{u"Index", u"0"}, {u"Filename", u"b.png"}}),
                  emptyElement(u"a", {{u"Index", u"1"}, {u"Filename", u"a.png"}}),
                  emptyElement(u"t", {{u"Name", u"alpha"}, {u"i", u"0"}, {u"r", u"5,6,7,8"}}),
                  emptyElement(u"t", {{u"Name", u"zeta"}, {u"i", u"0"}, {u"r", u"1,2,3,4"}}),
                  emptyElement(u"t", {{u"Name", u"beta"}, {u"i", u"1"}, {u"r", u"-1,0,10,20"}}),
                  elementEnd(u"AtlasTextureCollection"),
              }));
    // The output has two bytes per character, so the pattern is two CR LF pairs with zero bytes
    // between. The explicit length 8 is needed, since a string built from the literal alone would
    // end at its first zero.
    EXPECT_NE(bytes.find(std::string("\r\0\n\0\r\0\n\0", 8)), std::string::npos)
        << "a blank line after the images";
}

// Cut and flipped collection files load without a crash; whatever they give is consistent.
TEST(AtlasTextureCollection, CorruptCollectionFilesNeverCrash) {
    const uint32_t seed = 4711;
    std::mt19937 random(seed);
    // Even undamaged, this text has awkward input: edges beyond 32 bits, a number with an
    // exponent, an inverted rectangle and one image listed twice.
    const std::string valid = "<AtlasTextureCollection><a f=\"s.png\"/><t n=\"f1\" i=\"0\" r=\"1,2,30,40\" "
                              "b=\"1;1\" a=\"2;2\"/><t n=\"f2\" r=\"-4;-4;99999999999;8e9\"/><a f=\"s.png\"/>"
                              "<t n=\"f3\" i=\"1\" r=\"9,9,1,1\"/></AtlasTextureCollection>";
    SLoaderWorld world;
    world.addFile(u"s.png", tov::test::pngFileBytes(64, 64));
    for (int round = 0; round < 300; ++round) {
        std::string text = valid;
        if (round % 3 == 0) {
            // The modulus is size + 1, so a cut can leave anything from an empty file to the full
            // text.
            text.resize(random() % (valid.size() + 1));
        } else {
            // One to eight bytes are overwritten, possibly the same one twice. The text is still
            // whole here, so the modulus is not zero.
            for (int flips = 1 + random() % 8; flips > 0; --flips) {
                text[random() % text.size()] = static_cast<char>(random() % 256);
            }
        }
        // Each round needs its own path because the world is shared. Its cache is shared too, so
        // later rounds also meet frame names entered by earlier ones.
        const std::u16string path = u"c" + tov::test::units(CStringW(round)) + u".xml";
        world.addFile(path, text);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        CRefHolder<CAtlasTextureCollection> collection = loadCollection(world, path.c_str());
        ASSERT_NE(collection.get(), nullptr) << "a collection also for a broken file";
        EXPECT_EQ(collection->getImageNames().size(), collection->getTextures().size());
        for (const SAtlasTexture* frame : collection->getAtlasTextures()) {
            EXPECT_NE(frame->getTexture(), nullptr) << "every frame made has its texture";
        }
    }
}
