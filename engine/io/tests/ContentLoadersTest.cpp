/*
 * Checks the content loaders by putting files into a test world, requesting them by type and path,
 * and examining the returned object, the cache, the files opened and the log lines. A request
 * hands its caller a reference, which requestAs and SHeld carry, while world.find only lends a
 * pointer. Reference counts are used as evidence of who still holds an object, so an extra holder
 * changes the expected numbers. Three patterns recur: one shared object for images, textures,
 * atlas frames, fonts and sound packs; clones of a cached template for emitters, short sounds and
 * scenes; and a fresh object per request for atlas and particle collections. Driver changes are
 * played as a released event followed by a created event.
 */
#include "engine/io/ContentLoaders.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundPack.h"
#include "engine/gui/Emitter.h"
#include "engine/gui/ParticleCollection.h"
#include "engine/io/ContentManager.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/AtlasTextureCollection.h"
#include "engine/video/Font.h"
#include "engine/video/ImageCodecRegistry.h"
#include "engine/video/NullDriver.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/TextureContent.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

using tov::content::IContentObject;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::test::CRecordingDriver;
using tov::test::CRecordingTexture;
using tov::test::elementsOf;
using tov::test::pngFileBytes;
using tov::test::SLoaderWorld;
using tov::test::SXmlNode;

namespace {

constexpr uint32_t kImage = tov::content::CONTENT_TYPE_IMAGE;
constexpr uint32_t kTexture = tov::content::CONTENT_TYPE_TEXTURE;
constexpr uint32_t kAtlasTexture = tov::content::CONTENT_TYPE_ATLAS_TEXTURE;
constexpr uint32_t kAtlasCollection = tov::content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION;
constexpr uint32_t kFont = tov::content::CONTENT_TYPE_FONT;
constexpr uint32_t kEmitter = tov::content::CONTENT_TYPE_PARTICLE_EMITTER;
constexpr uint32_t kParticles = tov::content::CONTENT_TYPE_PARTICLE_COLLECTION;
constexpr uint32_t kSound = tov::content::CONTENT_TYPE_SOUND;
constexpr uint32_t kSoundPack = tov::content::CONTENT_TYPE_SOUND_PACK;

// A request's result with the caller's reference, as the class the loader builds (null when the
// result is null or of another class).
template <class T> struct SHeld {
    // Owns the reference whatever class the object turns out to be, so a result of an unexpected
    // class is still released when the holder goes.
    CRefHolder<IContentObject> object;
    // The cast is made anew on every call and gives null for a missing object as well as for one
    // of another class, so a single null check covers both.
    T* get() const { return dynamic_cast<T*>(object.get()); }
    // Yields null under the same conditions as get, which is why the tests assert on get() before
    // they use the arrow.
    T* operator->() const { return get(); }
};

// The holder takes over the reference that the request returns without adding one. The counts
// expected below, such as 3 for a cache and two callers, depend on that.
template <class T> SHeld<T> requestAs(SLoaderWorld& world, uint32_t type, const char16_t* path) {
    SHeld<T> held;
    held.object.set(world.request(type, path));
    return held;
}

// How often entry stands in entries (paths opened, calls recorded).
template <class T> int countOf(const std::vector<T>& entries, const std::common_type_t<T>& entry) {
    // The common_type_t in the parameter keeps entry out of template deduction, so T comes from
    // the vector alone and a plain literal such as u"t.png" converts to the element type.
    return static_cast<int>(std::count(entries.begin(), entries.end(), entry));
}

// Compares whole lines, severity prefix included, so a warning with extra text or another severity
// does not count as found.
bool logged(const std::vector<std::string>& lines, const std::string& line) {
    return countOf(lines, line) != 0;
}

// The caller owns the new driver's first reference and has to put it into a holder or release it.
tov::video::CNullDriver* newNullDriver() {
    return new tov::video::CNullDriver(tov::video::SVideoParams(), nullptr);
}

} // namespace

// Two requests for one path have to end at the same object. The first decodes the file and leaves
// the image in the cache; the second only adds a reference to it.
TEST(ImageLoader, DecodesThroughTheCodecsAndSharesTheCachedImage) {
    SLoaderWorld world;
    world.addFile(u"images/a.png", pngFileBytes(4, 3));
    SHeld<tov::video::CSoftwareImage> first =
        requestAs<tov::video::CSoftwareImage>(world, kImage, u"images/a.png");
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first->getSize().width, 4);
    EXPECT_EQ(first->getSize().height, 3);
    EXPECT_TRUE(first->getCreationParams().getName() == u"images/a.png");
    SHeld<tov::video::CSoftwareImage> second =
        requestAs<tov::video::CSoftwareImage>(world, kImage, u"images/a.png");
    EXPECT_EQ(second.get(), first.get()) << "shared";
    // One reference belongs to the cache, one to first and one to second, which makes 3. Letting
    // either holder go before this line would lower the number.
    EXPECT_EQ(first->getReferenceCount(), 3) << "the cache and two callers";
}

TEST(ImageLoader, AFileNoCodecReadsGivesNothingAndAWarning) {
    SLoaderWorld world;
    world.addFile(u"images/bad.png", "not an image at all");
    // The capture has to exist before the request, since the warning is written while the request
    // runs.
    tov::test::CLogCapture capture;
    EXPECT_EQ(world.request(kImage, u"images/bad.png"), nullptr);
    EXPECT_TRUE(logged(capture.lines(), "WRN: Can't load image: images/bad.png")) << capture.take();
    // A failed load must leave no entry behind, otherwise a later request could be answered from
    // the cache without looking at the file.
    EXPECT_EQ(world.find(kImage, u"images/bad.png"), nullptr) << "nothing cached";
}

// The quality goes to the encoder through a pointer; none means 100. The codecs' own output at
// that quality is the oracle.
TEST(ImageLoader, SavesWithTheQualityThePointerGivesAndOneHundredWithout) {
    SLoaderWorld world;
    world.addFile(u"images/a.png", pngFileBytes(16, 16, 7));
    SHeld<tov::video::CSoftwareImage> image =
        requestAs<tov::video::CSoftwareImage>(world, kImage, u"images/a.png");
    ASSERT_NE(image.get(), nullptr);
    // Encodes the image directly through the codec registry, bypassing the content manager, and
    // returns the bytes. A save through the manager at the same quality has to match them exactly.
    auto encoded = [&](int32_t quality) {
        CRefHolder<tov::io::IOutputFile> file(world.fileSystem->createVirtualFile(CStringW(u"x.jpg"), 256));
        EXPECT_TRUE(tov::getEngineServices()->getImageCodecs()->saveImage(image.get(), file.get(), quality));
        // The file is held as an output file but read back as an input file. The cast between the
        // two interfaces works only because the virtual file's class implements both.
        return tov::test::fileBytes(dynamic_cast<tov::io::IInputFile*>(file.get()));
    };
    struct Case {
        const char* name;
        const int32_t* quality;
        int32_t expected;
    };
    // Needs a named object, because the save receives its address as an integer. It has to outlive
    // the loop that dereferences it through the loader.
    const int32_t fifty = 50;
    const Case cases[] = {{"no quality", nullptr, 100}, {"quality 50", &fifty, 50}};
    for (const Case& c : cases) {
        // The pointer itself travels in the integer parameter, not the number 50. The null pointer
        // of the first case arrives as 0, the same value the save to out.bmp below passes for no
        // quality.
        ASSERT_TRUE(world.manager->saveContent(kImage, image.get(), CStringW(u"out.jpg"),
                                               reinterpret_cast<uintptr_t>(c.quality)))
            << c.name;
        EXPECT_EQ(world.fileSystem->written(u"out.jpg"), encoded(c.expected)) << c.name;
    }
    // Guards the oracle: if both qualities produced equal bytes, the loop above would also pass
    // for a loader that ignored the pointer.
    EXPECT_NE(encoded(50), encoded(100)) << "the qualities differ in what they write";
    EXPECT_FALSE(world.manager->saveContent(kImage, image.get(), CStringW(u"out.bmp"), 0)) << "no encoder";
}

// A texture request runs through the image cache: the file is decoded to an image, the driver
// makes a texture from it, and the texture content wraps that. Both the image and the content
// remain findable afterwards, under the same path but different types.
TEST(TextureLoader, MakesADriverTextureFromTheCachedImage) {
    SLoaderWorld world;
    world.addFile(u"t.png", pngFileBytes(8, 4));
    SHeld<tov::video::CTextureContent> texture =
        requestAs<tov::video::CTextureContent>(world, kTexture, u"t.png");
    ASSERT_NE(texture.get(), nullptr);
    ASSERT_NE(texture->getTexture(), nullptr);
    EXPECT_TRUE(texture->getImagePath() == u"t.png");
    EXPECT_EQ(texture->getTexture()->getSourceSize().width, 8);
    // The driver's new texture arrives with one reference, and the content must take that one
    // over. A count of 2 would mean the texture outlives its content.
    EXPECT_EQ(texture->getTexture()->getReferenceCount(), 1) << "the texture content's only";
    EXPECT_NE(world.find(kImage, u"t.png"), nullptr) << "the image stays cached for the next driver";
    SHeld<tov::video::CTextureContent> again =
        requestAs<tov::video::CTextureContent>(world, kTexture, u"t.png");
    EXPECT_EQ(again.get(), texture.get());
    EXPECT_EQ(countOf(world.fileSystem->opened, u"t.png"), 1) << "decoded once";
    // Counted over both requests, so the second one must be answered without reaching the driver.
    EXPECT_EQ(countOf(world.driver->calls, "createDeviceTexture"), 1);
}

TEST(TextureLoader, GivesNothingWithoutADriverTexture) {
    SLoaderWorld world;
    world.addFile(u"t.png", pngFileBytes(8, 4));
    // Makes the driver refuse textures while the image file itself stays readable, so the null
    // results come from the texture step and not from decoding.
    world.driver->failTextures = true;
    EXPECT_EQ(world.request(kTexture, u"t.png"), nullptr);
    EXPECT_EQ(world.request(kAtlasTexture, u"t.png"), nullptr) << "nor a frame of it";
    world.replaceVideoDriver(nullptr);
    // A second path keeps anything cached for t.png out of the result, so the missing driver alone
    // decides it.
    world.addFile(u"u.png", pngFileBytes(8, 4));
    EXPECT_EQ(world.request(kTexture, u"u.png"), nullptr) << "no driver";
}

// Switching drivers: the texture contents stay, their driver textures go on event 10 and come
// back from their images on event 11 unless the new driver is the null driver.
TEST(TextureLoader, CachedTexturesAreRebuiltForARealDriverOnly) {
    // The two flags nullDriver and imageStillCached set up a case, while rebuilt is what the
    // content must show after the created event.
    struct Case {
        const char* name;
        bool nullDriver;
        bool imageStillCached;
        bool rebuilt;
    };
    const Case cases[] = {
        {"recording driver standing in for a back-end", false, true, true},
        {"image dropped from the cache meanwhile: read again", false, false, true},
        {"null driver", true, true, false},
    };
    // A new world for each case keeps the cache, the list of opened files and the driver's calls
    // from carrying over, which the exact counts below need.
    for (const Case& c : cases) {
        SLoaderWorld world;
        world.addFile(u"t.png", pngFileBytes(8, 4));
        SHeld<tov::video::CTextureContent> texture =
            requestAs<tov::video::CTextureContent>(world, kTexture, u"t.png");
        ASSERT_NE(texture.get(), nullptr) << c.name;
        CRefHolder<CRecordingTexture> old(dynamic_cast<CRecordingTexture*>(texture->getTexture()));
        // getTexture only lends its pointer, while the holder releases one reference when it goes,
        // so that reference has to be added here. It also keeps the old texture alive past the
        // released event, so its count can be read and its address cannot be reused by the new
        // texture.
        old->addRef();

        // The cast brings both branches of the conditional to the common type IDriver*, since a
        // null driver pointer and a recording driver pointer have no common type of their own.
        CRefHolder<tov::video::IDriver> next(c.nullDriver ? static_cast<tov::video::IDriver*>(newNullDriver())
                                                          : new CRecordingDriver());
        if (!c.nullDriver) {
            // Gives the recording driver the type of a real back-end, so that it is not taken for
            // the null driver, the one kind that gets no textures rebuilt.
            static_cast<CRecordingDriver*>(next.get())->driverType = tov::video::DRIVER_DIRECT3D9;
        }
        CRefHolder<tov::CEventVideoDriverReleased> released(new tov::CEventVideoDriverReleased());
        // The released event has to come before the created one: it empties the contents while the
        // old driver is on its way out, and the created event then fills them from the new driver.
        world.deliver(released.get());
        EXPECT_EQ(texture->getTexture(), nullptr) << c.name << ": dropped";
        EXPECT_EQ(old->getReferenceCount(), 1) << c.name << ": the test's only";
        if (!c.imageStillCached) {
            // Drops content that only the cache still references. The texture content survives
            // because the test holds it; the image has no other holder and goes, so the rebuild
            // has to read the file again.
            world.manager->releaseUnusedContent();
            EXPECT_EQ(world.find(kImage, u"t.png"), nullptr) << c.name;
        }
        CRefHolder<tov::CEventVideoDriverCreated> created(new tov::CEventVideoDriverCreated(next.get()));
        world.deliver(created.get());

        CRefHolder<IContentObject> again(world.request(kTexture, u"t.png"));
        EXPECT_EQ(again.get(), texture.object.get()) << c.name << ": the same content";
        if (c.rebuilt) {
            ASSERT_NE(texture->getTexture(), nullptr) << c.name;
            EXPECT_NE(texture->getTexture(), old.get()) << c.name;
            // The new driver starts with no recorded calls, so 1 covers the whole switch: the
            // texture is made once and the later request does not make another.
            EXPECT_EQ(countOf(static_cast<CRecordingDriver*>(next.get())->calls, "createDeviceTexture"), 1)
                << c.name << ": made by the new driver";
            EXPECT_EQ(texture->getTexture()->getSourceSize().width, 8) << c.name;
        } else {
            EXPECT_EQ(texture->getTexture(), nullptr) << c.name << ": stays without a texture";
        }
        // With the image still cached the first read is the only one, even across the switch. Once
        // the image has been dropped, the rebuild adds a second. The null driver case stays at 1
        // because nothing is rebuilt.
        EXPECT_EQ(countOf(world.fileSystem->opened, u"t.png"), c.imageStillCached ? 1 : 2) << c.name;
    }
}

// A plain image can be requested as an atlas texture and becomes a frame of its own. The frame's
// coordinates are fractions of the driver's texture, which may be larger than the image.
TEST(AtlasTextureLoader, OneFrameCoversTheImageInItsTexture) {
    SLoaderWorld world;
    world.addFile(u"anim/walk0012.png", pngFileBytes(256, 128));
    // Has to be set before the request, which makes the texture and works out the frame from its
    // size. Here a 256 by 128 image lands in a 256 by 256 texture, so x2 is 256 / 256 = 1 and y2
    // is 128 / 256 = 0.5.
    world.driver->textureSize = tov::core::CSize(256, 256);
    SHeld<tov::scene::SAtlasTexture> frame =
        requestAs<tov::scene::SAtlasTexture>(world, kAtlasTexture, u"anim/walk0012.png");
    ASSERT_NE(frame.get(), nullptr);
    EXPECT_EQ(frame->getFrame().x1, 0.0f);
    EXPECT_EQ(frame->getFrame().y1, 0.0f);
    EXPECT_EQ(frame->getFrame().x2, 1.0f);
    EXPECT_EQ(frame->getFrame().y2, 0.5f);
    EXPECT_EQ(frame->getBefore(), tov::core::CVector2d(0, 0));
    EXPECT_EQ(frame->getAfter(), tov::core::CVector2d(0, 0));
    // The path without its extension is split at the trailing digits: anim/walk0012 gives the
    // prefix anim/walk, folder included, and the number 12, with the leading zeros gone.
    EXPECT_TRUE(frame->getNamePrefix() == u"anim/walk");
    EXPECT_EQ(frame->getFrameNumber(), 12);
    EXPECT_EQ(frame->getTexture(), world.find(kTexture, u"anim/walk0012.png"))
        << "the cached texture content";
    EXPECT_EQ(world.request(kAtlasTexture, u"anim/walk0012.png"), frame.get()) << "shared";
    // The request in the comparison above returned a further reference to the same object that no
    // holder took, so it is given back by hand.
    frame.get()->release();
    EXPECT_EQ(countOf(world.fileSystem->opened, u"anim/walk0012.png"), 1) << "decoded once";
}

// A texture content without a driver texture measures by its cached image, else gives no frame.
TEST(AtlasTextureLoader, WithoutADriverTextureTheCachedImageGivesTheSize) {
    SLoaderWorld world;
    world.addFile(u"a.png", pngFileBytes(64, 32));
    world.addFile(u"b.png", pngFileBytes(64, 32));
    // The texture is taller than the 64 by 32 images on purpose. Measured against it, y2 would be
    // 32 / 64 = 0.5, so the 1 expected below shows that the image was used instead.
    world.driver->textureSize = tov::core::CSize(64, 64);
    // Both contents are held for the whole test, so they stay cached through releaseUnusedContent
    // and the later requests meet contents whose driver textures are gone.
    SHeld<tov::video::CTextureContent> a = requestAs<tov::video::CTextureContent>(world, kTexture, u"a.png");
    SHeld<tov::video::CTextureContent> b = requestAs<tov::video::CTextureContent>(world, kTexture, u"b.png");
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr);
    CRefHolder<tov::CEventVideoDriverReleased> released(new tov::CEventVideoDriverReleased());
    world.deliver(released.get());
    CRefHolder<IContentObject> image(world.find(kImage, u"a.png"));
    // find lends the pointer, so this adds the reference the holder will release. It also makes
    // the image of a.png count as used, which spares it from the cleanup on the next line while
    // the image of b.png is dropped.
    image->addRef();
    world.manager->releaseUnusedContent();
    ASSERT_EQ(world.find(kImage, u"b.png"), nullptr);

    SHeld<tov::scene::SAtlasTexture> frame =
        requestAs<tov::scene::SAtlasTexture>(world, kAtlasTexture, u"a.png");
    ASSERT_NE(frame.get(), nullptr);
    EXPECT_EQ(frame->getFrame().x2, 1.0f) << "no padding is known without a texture";
    EXPECT_EQ(frame->getFrame().y2, 1.0f);
    EXPECT_EQ(world.request(kAtlasTexture, u"b.png"), nullptr) << "neither texture nor image";
}

// The collection itself is not cached, but its frames enter the cache under their own names. The
// names stay with the frames of the collection loaded first, so loading the file again does not
// swap frames that others may already use.
TEST(AtlasCollectionLoader, EachRequestReadsTheFileAgainAndTheFirstEntersTheFrames) {
    SLoaderWorld world;
    world.addFile(u"atlas/sheet.png", pngFileBytes(256, 128));
    world.addFile(u"atlas/ui.xml", "<AtlasTextureCollection><a f=\"sheet.png\"/>"
                                   "<t n=\"ui/ok\" r=\"10,20,74,84\"/><t n=\"ui/cancel\" r=\"0;0;16;16\"/>"
                                   "</AtlasTextureCollection>");
    SHeld<tov::scene::CAtlasTextureCollection> first =
        requestAs<tov::scene::CAtlasTextureCollection>(world, kAtlasCollection, u"atlas/ui.xml");
    ASSERT_NE(first.get(), nullptr);
    // The two rectangles use commas in one and semicolons in the other, so both separators have to
    // be accepted to reach 2.
    ASSERT_EQ(first->getAtlasTextures().size(), 2u);
    EXPECT_EQ(world.find(kAtlasTexture, u"ui/ok"), first->getAtlasTextures()[0]);
    EXPECT_NE(world.find(kTexture, u"atlas/sheet.png"), nullptr) << "the image resolved beside the file";
    EXPECT_EQ(first->getReferenceCount(), 1) << "never cached";

    SHeld<tov::scene::CAtlasTextureCollection> second =
        requestAs<tov::scene::CAtlasTextureCollection>(world, kAtlasCollection, u"atlas/ui.xml");
    ASSERT_NE(second.get(), nullptr);
    EXPECT_NE(second.get(), first.get());
    // The second read follows from the collection not being cached. The frames already in the
    // cache do not save the parse.
    EXPECT_EQ(countOf(world.fileSystem->opened, u"atlas/ui.xml"), 2);
    ASSERT_EQ(second->getAtlasTextures().size(), 2u);
    // The second collection has its own ui/ok frame, but the name is taken and the cache keeps the
    // earlier object.
    EXPECT_EQ(world.find(kAtlasTexture, u"ui/ok"), first->getAtlasTextures()[0]) << "the first frame stays";
    EXPECT_EQ(second->getAtlasTextures()[0]->getReferenceCount(), 1) << "the second collection's own only";
}

TEST(AtlasCollectionLoader, SavesTheHeaderAndTheCollectionForm) {
    SLoaderWorld world;
    world.addFile(u"atlas/sheet.png", pngFileBytes(32, 32));
    world.addFile(u"atlas/ui.xml", "<AtlasTextureCollection><a f=\"sheet.png\"/><t n=\"x\" r=\"0,0,4,4\"/>"
                                   "</AtlasTextureCollection>");
    SHeld<tov::scene::CAtlasTextureCollection> collection =
        requestAs<tov::scene::CAtlasTextureCollection>(world, kAtlasCollection, u"atlas/ui.xml");
    ASSERT_NE(collection.get(), nullptr);
    ASSERT_TRUE(world.manager->saveContent(kAtlasCollection, collection.get(), CStringW(u"out.xml"), 0));
    const std::string bytes = world.fileSystem->written(u"out.xml");
    // These two bytes are the byte-order mark that writeXmlHeader puts first, which shows that the
    // loader writes the header before the collection's elements.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "the XML header";
    // The saved form differs from the loaded one: the short attribute f comes back as Filename
    // next to an Index, and the t element of the source does not appear. Loading a file and saving
    // it is therefore not a round trip for frames.
    EXPECT_EQ(
        elementsOf(bytes),
        (std::vector<SXmlNode>{tov::test::element(u"AtlasTextureCollection"),
                               tov::test::emptyElement(u"a", {{u"Index", u"0"}, {u"Filename", u"sheet.png"}}),
                               tov::test::elementEnd(u"AtlasTextureCollection")}))
        << "loading fills no frame records";
}

TEST(FontLoader, ReadsTheBitmapFontBesideItsFile) {
    SLoaderWorld world;
    // Set before the font is loaded, so that the textures start with a source image and the
    // loader's dropping of it can be counted below.
    world.driver->texturesKeepSourceImages = true;
    world.addFile(u"fonts/glyphs.png", pngFileBytes(64, 64));
    world.addFile(u"fonts/main.tfnt",
                  "<?xml version=\"1.0\"?>\n<Font Type=\"Bitmap\">\n"
                  "<Texture Filename=\"glyphs.png\"/>\n<Texture Filename=\"missing.png\"/>\n"
                  "<c c=\"A\" r=\"0;0;10;12\"/><c c=\" \" r=\"10;0;14;12\"/>\n</Font>\n");
    SHeld<tov::video::CFont> font = requestAs<tov::video::CFont>(world, kFont, u"fonts/main.tfnt");
    ASSERT_NE(font.get(), nullptr);
    // Both Texture elements take a slot, although only glyphs.png exists. A glyph refers to its
    // texture by position, so leaving out the failed one would shift the textures after it.
    ASSERT_EQ(font->getTextures().size(), 2u);
    tov::scene::SAtlasTexture* texture = font->getTextures()[0];
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->getCreationParams().getName() == u"fonts/glyphs.png");
    EXPECT_EQ(font->getTextures()[1], nullptr) << "kept in place so later indexes keep their meaning";
    auto* driverTexture = dynamic_cast<CRecordingTexture*>(texture->getTexture()->getTexture());
    ASSERT_NE(driverTexture, nullptr);
    EXPECT_EQ(driverTexture->dropSourceImageCount, 1) << "glyphs draw from the texture alone";
    EXPECT_EQ(font->getGlyphs().size(), 2u);
    // An index into the glyph list in file order: A is 0 and the space is 1.
    EXPECT_EQ(font->getDefaultGlyph(), 1) << "the space";
    EXPECT_EQ(world.request(kFont, u"fonts/main.tfnt"), font.get()) << "shared";
    // Gives back the extra reference from the request compared above, which no holder took.
    font.get()->release();
}

TEST(FontLoader, MakesNoFontWithoutABitmapFontElement) {
    struct Case {
        const char* name;
        const char* text;
    };
    // The inputs fail at different stages: a Font element of the wrong type, one whose type
    // differs only in case, a root of another name, no content, and text that is not XML. All have
    // to end in null rather than in an empty font.
    const Case cases[] = {
        {"another type", "<Font Type=\"Vector\"><c c=\"A\" r=\"0;0;1;1\"/></Font>"},
        {"type differs in case", "<Font Type=\"bitmap\"></Font>"},
        {"no font element", "<Fonts><c c=\"A\"/></Fonts>"},
        {"empty file", ""},
        {"not XML", "\x01\x02garbage<<<>"},
    };
    for (const Case& c : cases) {
        SLoaderWorld world;
        world.addFile(u"f.tfnt", c.text);
        EXPECT_EQ(world.request(kFont, u"f.tfnt"), nullptr) << c.name;
    }
}

// The emitter is cached twice, under its Name property and under the file's path, and the
// requester gets a clone. Reading stops after the first emitter, whether it succeeds or fails.
TEST(ParticleEmitterLoader, AFileGivesItsFirstEmitterAndCachesItByName) {
    SLoaderWorld world;
    world.addFile(u"fx/two.xml",
                  "<ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" Value=\"A\"/>"
                  "</Properties></ParticleEmitter>"
                  "<ParticleEmitter Type=\"RectangleEmitter\"><Properties><string Name=\"Name\" Value=\"B\"/>"
                  "</Properties></ParticleEmitter>");
    SHeld<tov::scene::CBaseEmitter> emitter =
        requestAs<tov::scene::CBaseEmitter>(world, kEmitter, u"fx/two.xml");
    ASSERT_NE(emitter.get(), nullptr);
    EXPECT_STREQ(emitter->getName().c_str(), "A");
    EXPECT_EQ(emitter->getTypeId(), tov::scene::CPointEmitter::getStaticTypeId());
    auto* a = dynamic_cast<tov::scene::CBaseEmitter*>(world.find(kEmitter, u"A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(world.find(kEmitter, u"B"), nullptr) << "an emitter file holds one emitter";
    auto* file = dynamic_cast<tov::scene::CBaseEmitter*>(world.find(kEmitter, u"fx/two.xml"));
    EXPECT_EQ(file, a) << "the file's emitter is the one named A";
    EXPECT_NE(emitter.get(), a) << "handed out as a clone";
    // Two entries for one object make 2. The clone held by the test adds nothing, so a 3 would
    // mean that the cached template itself had been handed out.
    EXPECT_EQ(a->getReferenceCount(), 2) << "the cache's, under its name and under the file";

    // The second emitter is of a usable type, so a loader that skipped the failed first one and
    // went on would return an object here.
    world.addFile(u"fx/unknown.xml", "<ParticleEmitter Type=\"BaseEmitter\"></ParticleEmitter>"
                                     "<ParticleEmitter Type=\"PointEmitter\"></ParticleEmitter>");
    EXPECT_EQ(world.request(kEmitter, u"fx/unknown.xml"), nullptr) << "the first type is not registered";

    // 300 opening tags go past XML_MAX_NESTING_DEPTH, which is 256, so reading the property set is
    // refused. The emitter's name D comes before the nesting, which lets the test check that a
    // half-read emitter is not cached under it.
    const std::string deepSet = tov::test::repeated("<properties Name=\"p\">", 300);
    world.addFile(u"fx/deep.xml", "<ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" "
                                  "Value=\"D\"/>" +
                                      deepSet + "</ParticleEmitter>");
    // Created only now, so that lines from the earlier requests stay out and the deep file can be
    // held to exactly one line.
    tov::test::CLogCapture capture;
    EXPECT_EQ(world.request(kEmitter, u"fx/deep.xml"), nullptr) << "an emitter whose set is refused";
    EXPECT_EQ(world.find(kEmitter, u"D"), nullptr);
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    // The line has to name the file, since nothing else in the log tells which of many data files
    // was refused.
    EXPECT_NE(lines[0].find("fx/deep.xml"), std::string::npos) << lines[0];
}

// A collection keeps the emitters it can use and drops the rest one by one, without failing as a
// whole. The kept ones are also entered into the cache by name, where the first owner of a name
// wins.
TEST(ParticleCollectionLoader, CachesTheNamedEmittersAndIsReadOnEveryRequest) {
    SLoaderWorld world;
    world.addFile(u"scenes/ParticleCollection.xml",
                  "<ParticleCollection>"
                  "<ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" Value=\"A\"/>"
                  "</Properties></ParticleEmitter>"
                  "<ParticleEmitter Type=\"RectangleEmitter\"><Properties><string Name=\"Name\" Value=\"B\"/>"
                  "</Properties></ParticleEmitter>"
                  "<ParticleEmitter Type=\"PointEmitter\"></ParticleEmitter>"
                  "<ParticleEmitter Type=\"BaseEmitter\"><Properties><string Name=\"Name\" Value=\"C\"/>"
                  "</Properties></ParticleEmitter>"
                  "<ParticleEmitter Type=\"RectangleEmitter\"><Properties><string Name=\"Name\" Value=\"A\"/>"
                  "</Properties></ParticleEmitter>"
                  "</ParticleCollection>");
    SHeld<tov::scene::CParticleCollection> collection =
        requestAs<tov::scene::CParticleCollection>(world, kParticles, u"scenes/ParticleCollection.xml");
    ASSERT_NE(collection.get(), nullptr);
    // Of the five emitters, the first A and B remain. The third has no name, C is of an
    // unregistered type, and the last repeats the name A.
    EXPECT_EQ(collection->getEmitterCount(), 2u) << "unnamed, unregistered and repeated names dropped";
    auto* a = dynamic_cast<tov::scene::CBaseEmitter*>(world.find(kEmitter, u"A"));
    ASSERT_NE(a, nullptr);
    // The two emitters named A differ in type, which shows which of them was kept: the point
    // emitter comes first in the file.
    EXPECT_EQ(a->getTypeId(), tov::scene::CPointEmitter::getStaticTypeId()) << "the first of a name stays";
    // Collection and cache share one object here, in contrast to an emitter request, which gives a
    // clone.
    EXPECT_EQ(collection->findEmitter("A"), a);
    EXPECT_NE(world.find(kEmitter, u"B"), nullptr);
    EXPECT_EQ(world.find(kEmitter, u"C"), nullptr);
    EXPECT_EQ(world.find(kParticles, u"scenes/ParticleCollection.xml"), nullptr) << "never cached";

    SHeld<tov::scene::CParticleCollection> again =
        requestAs<tov::scene::CParticleCollection>(world, kParticles, u"scenes/ParticleCollection.xml");
    EXPECT_NE(again.get(), collection.get());
    ASSERT_EQ(again->getEmitterCount(), 2u) << "it keeps its own";
    // The second read built its own A for the new collection. The cache did not replace its entry,
    // so the two are different objects under one name.
    EXPECT_NE(again->findEmitter("A"), a) << "while the cache keeps the first";
    // Releases the last reference to the first collection, which gives up its hold on the
    // emitters. This has to happen before the count below, which would otherwise include the
    // collection's reference.
    collection.object.set(nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1) << "the cache keeps the emitter";
}

TEST(ParticleLoaders, RefuseToSaveWithAWarning) {
    SLoaderWorld world;
    // The emitter has no name, yet it can be requested through its file. Only a collection drops
    // an emitter for lacking one.
    world.addFile(u"fx/one.xml", "<ParticleEmitter Type=\"PointEmitter\"></ParticleEmitter>");
    world.addFile(u"fx/all.xml", "<ParticleCollection></ParticleCollection>");
    struct Case {
        uint32_t type;
        const char16_t* source;
        const char16_t* target;
        const char* line;
    };
    const Case cases[] = {
        {kEmitter, u"fx/one.xml", u"out/one.xml", "WRN: Particle collection can't be saved: out/one.xml"},
        {kParticles, u"fx/all.xml", u"out/all.xml", "WRN: Particle collection can't be saved: out/all.xml"},
    };
    for (const Case& c : cases) {
        CRefHolder<IContentObject> object(world.request(c.type, c.source));
        // The source has to load, otherwise the refusal below might be about a missing object
        // instead of the type.
        ASSERT_NE(object.get(), nullptr) << c.line;
        tov::test::CLogCapture capture;
        EXPECT_FALSE(world.manager->saveContent(c.type, object.get(), CStringW(c.target), 0)) << c.line;
        EXPECT_TRUE(logged(capture.lines(), c.line)) << capture.take();
    }
    // Checked after both cases, so neither refusal may open its target first and fail afterwards.
    EXPECT_TRUE(world.fileSystem->openedForWriting.empty()) << "no target opened";
}

// Refused saves never reach the target, so an existing file survives them.
TEST(ContentLoaders, RefusedSavesLeaveTheTargetAlone) {
    // Declared before the world, so it is destroyed after it: the world is handed this audio
    // driver and its content includes sounds made through it.
    tov::test::SFakeAudio audio;
    ASSERT_TRUE(audio.start());
    SLoaderWorld world(audio.driver.get());
    world.addFile(u"t.png", pngFileBytes(4, 4));
    world.addFile(u"s.wav", tov::test::wavFileBytes(64));
    world.addFile(u"f.tfnt", "<Font Type=\"Bitmap\"/>");
    world.addFile(u"p.xml", "<SoundPack/>");
    struct Case {
        const char* name;
        uint32_t type;
        const char16_t* path;
    };
    const Case cases[] = {
        {"texture", kTexture, u"t.png"},      {"atlas texture", kAtlasTexture, u"t.png"},
        {"font", kFont, u"f.tfnt"},           {"sound", kSound, u"s.wav"},
        {"sound pack", kSoundPack, u"p.xml"},
    };
    for (const Case& c : cases) {
        CRefHolder<IContentObject> object(world.request(c.type, c.path));
        ASSERT_NE(object.get(), nullptr) << c.name;
        // The target is the very path the object was loaded from, so opening it for writing before
        // refusing would endanger the source file.
        EXPECT_FALSE(world.manager->saveContent(c.type, object.get(), CStringW(c.path), 0)) << c.name;
    }
    EXPECT_TRUE(world.fileSystem->openedForWriting.empty());
}

// Sounds belong to an audio driver, so a driver change empties them from the cache, unlike texture
// contents, which stay and are refilled. The next request then reads the file again through the
// new driver.
TEST(SoundLoader, HandsOutClonesAndLoadsAgainThroughTheNextAudioDriver) {
    tov::test::SFakeAudio audio;
    ASSERT_TRUE(audio.start());
    SLoaderWorld world(audio.driver.get());
    world.addFile(u"sounds/a.wav", tov::test::wavFileBytes(256));
    SHeld<tov::audio::ISound> first = requestAs<tov::audio::ISound>(world, kSound, u"sounds/a.wav");
    SHeld<tov::audio::ISound> second = requestAs<tov::audio::ISound>(world, kSound, u"sounds/a.wav");
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    IContentObject* cached = world.find(kSound, u"sounds/a.wav");
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), cached) << "clones of the cached template";
    CRefHolder<IContentObject> oldTemplate(cached);
    // Pairs with the holder above, which releases one reference although find only lent the
    // pointer.
    cached->addRef();

    tov::test::SFakeAudio next;
    ASSERT_TRUE(next.start());
    CRefHolder<tov::CEventAudioDriverReleased> released(new tov::CEventAudioDriverReleased());
    world.deliver(released.get());
    EXPECT_EQ(world.find(kSound, u"sounds/a.wav"), nullptr) << "the cache let the sound go";
    // Only the test's reference is left, so the cache really let go of the template and did not
    // merely hide it.
    EXPECT_EQ(oldTemplate->getReferenceCount(), 1);
    // The request fails without a driver, but it still opens the file, which is why the count at
    // the end includes it.
    EXPECT_EQ(world.request(kSound, u"sounds/a.wav"), nullptr) << "no audio driver between the events";
    CRefHolder<tov::CEventAudioDriverCreated> created(new tov::CEventAudioDriverCreated(next.driver.get()));
    world.deliver(created.get());

    SHeld<tov::audio::ISound> third = requestAs<tov::audio::ISound>(world, kSound, u"sounds/a.wav");
    ASSERT_NE(third.get(), nullptr);
    IContentObject* reloaded = world.find(kSound, u"sounds/a.wav");
    ASSERT_NE(reloaded, nullptr);
    // The comparison is meaningful because oldTemplate is still held: a freed template's address
    // could be reused for the new one.
    EXPECT_NE(reloaded, oldTemplate.get()) << "loaded again";
    // The second request at the top is missing from this sum because it was answered by cloning
    // the cached template.
    EXPECT_EQ(countOf(world.fileSystem->opened, u"sounds/a.wav"), 3) << "first, between the events, after";
}

TEST(SoundLoader, AStreamedSoundIsNeverCachedAndItsCloneLoadsTheNameAgain) {
    tov::test::SFakeAudio audio;
    ASSERT_TRUE(audio.start());
    SLoaderWorld world(audio.driver.get());
    // Mono 16-bit: past 131072 frames the decoded size passes the streaming threshold.
    world.addFile(u"music/long.wav", tov::test::wavFileBytes(140000));
    // 140000 frames of two bytes are 280000 bytes, above the 262144 bytes of 131072 frames, so
    // this file is streamed rather than decoded whole.
    SHeld<tov::audio::ISound> stream = requestAs<tov::audio::ISound>(world, kSound, u"music/long.wav");
    ASSERT_NE(stream.get(), nullptr);
    EXPECT_EQ(stream->getContentFlags(), static_cast<uint32_t>(tov::content::CONTENT_FLAG_UNCACHED));
    // With no template in the cache, a later request or clone has to go back to the file.
    EXPECT_EQ(world.find(kSound, u"music/long.wav"), nullptr);
    // Volume and looping are set on the object and are not in the file, so the clone, which loads
    // the file anew, has to copy them over from its source.
    stream->setVolume(0.25f);
    stream->setLooping(true);

    CRefHolder<tov::audio::ISound> copy(stream->clone());
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy.get(), stream.get());
    EXPECT_EQ(copy->getContentFlags(), static_cast<uint32_t>(tov::content::CONTENT_FLAG_UNCACHED));
    EXPECT_FLOAT_EQ(copy->getVolume(), 0.25f);
    EXPECT_TRUE(copy->isLooping());
    EXPECT_EQ(copy->getCreationParams().getName(), CStringW(u"music/long.wav"));
    // One opening is for the request and one for the clone. The lookup in the cache between them
    // reads nothing.
    EXPECT_EQ(countOf(world.fileSystem->opened, u"music/long.wav"), 2) << "each copy decodes on its own";
}

// The pack resolves its sound names against its own folder: click.wav in sounds/SoundPack.xml is
// cached as sounds/click.wav. A missing sound costs the cue only that sound, and a cue without
// sounds is kept.
TEST(SoundPackLoader, ReadsTheCuesWithSoundsBesideThePack) {
    tov::test::SFakeAudio audio;
    ASSERT_TRUE(audio.start());
    SLoaderWorld world(audio.driver.get());
    world.addFile(u"sounds/click.wav", tov::test::wavFileBytes(128));
    world.addFile(u"sounds/SoundPack.xml",
                  "<SoundPack><SoundCue Name=\"click\" GroupID=\"2\"><Sound Filename=\"click.wav\"/>"
                  "<Sound Filename=\"missing.wav\"/></SoundCue><SoundCue Name=\"quiet\"/></SoundPack>");
    SHeld<tov::audio::CSoundPack> pack =
        requestAs<tov::audio::CSoundPack>(world, kSoundPack, u"sounds/SoundPack.xml");
    ASSERT_NE(pack.get(), nullptr);
    ASSERT_EQ(pack->getCues().size(), 2u);
    const tov::audio::CSoundCue* click = pack->getCues()[0];
    EXPECT_STREQ(click->getName().getString().c_str(), "click");
    EXPECT_EQ(click->getGroup(), 2);
    // The missing sound leaves no empty slot, unlike a missing font texture, which keeps its place
    // as null.
    ASSERT_EQ(click->getSounds().size(), 1u) << "the missing sound is left out";
    EXPECT_NE(world.find(kSound, u"sounds/click.wav"), nullptr) << "resolved beside the pack";
    EXPECT_EQ(world.request(kSoundPack, u"sounds/SoundPack.xml"), pack.get()) << "shared";
    // Gives back the reference returned by the request in the comparison above.
    pack.get()->release();

    world.addFile(u"sounds/Empty.xml", "<Other/>");
    SHeld<tov::audio::CSoundPack> empty =
        requestAs<tov::audio::CSoundPack>(world, kSoundPack, u"sounds/Empty.xml");
    // A file with a foreign root still gives a pack, only an empty one. Fonts and scenes give null
    // for such a file, so callers cannot take a non-null pack as proof of a matching file.
    ASSERT_NE(empty.get(), nullptr) << "a pack also when the file held nothing";
    EXPECT_EQ(empty->getCues().size(), 0u);
}

namespace {

constexpr uint32_t kScene = tov::content::CONTENT_TYPE_SCENE_NODE;

} // namespace

// The root's class comes from ClassOverride when that is registered and from Type otherwise,
// whichever attribute is written first. When neither names a registered class, the file gives
// nothing, even if a usable node is nested inside.
TEST(SceneFileLoader, BuildsTheClassOverrideFirstThenTheType) {
    struct Case {
        const char* name;
        const char* text;
        const char16_t* className;
    };
    // A null className means that the request has to return null. The other cases name the class
    // that must be built.
    const Case cases[] = {
        {"registered override", "<SceneNode Type=\"BaseNode\" ClassOverride=\"ControlNode\"></SceneNode>",
         u"ControlNode"},
        {"unregistered override", "<SceneNode ClassOverride=\"GMissingScene\" Type=\"SceneNode\"/>",
         u"SceneNode"},
        {"no override", "<?xml version=\"1.0\"?>\n<SceneNode Type=\"ControlNode\">\n</SceneNode>\n",
         u"ControlNode"},
        {"a root of no class does not give way to its child",
         "<SceneNode Type=\"Nothing\"><Properties/><SceneNode Type=\"SceneNode\"></SceneNode></SceneNode>",
         nullptr},
        {"no class at all", "<SceneNode Type=\"Nothing\" ClassOverride=\"Neither\"/>", nullptr},
        {"no scene node", "<Other Type=\"SceneNode\"/>", nullptr},
        {"empty file", "", nullptr},
        {"not XML", "\x7f\x01 <<< >>>", nullptr},
    };
    for (const Case& c : cases) {
        SLoaderWorld world;
        world.addFile(u"scenes/Test.tscn", c.text);
        CRefHolder<IContentObject> object(world.request(kScene, u"scenes/Test.tscn"));
        // The cast of a null result is null again, so it can stand before the check for the
        // failing cases.
        auto* node = dynamic_cast<tov::scene::CBaseNode*>(object.get());
        if (!c.className) {
            EXPECT_EQ(object.get(), nullptr) << c.name;
            continue;
        }
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(tov::test::units(node->getClassName()), std::u16string(c.className)) << c.name;
        // The node carries the path it was requested by.
        EXPECT_TRUE(node->getCreationParams().getName() == u"scenes/Test.tscn") << c.name;
    }
}

TEST(SceneFileLoader, TheFileGivesItsFirstRootOrNothingWithOneLineNamingIt) {
    // A state holding property sets nested past the readers' limit, as a modder's file may.
    const std::string deepSet =
        tov::test::repeated("<properties Name=\"p\">", 300) + tov::test::repeated("</properties>", 300);
    // The nested sets are closed properly, so depth is the only thing wrong: 300 levels against
    // the limit of 256. The scene node named Inner after them is valid on its own and must not be
    // returned in place of the refused root.
    const std::string overNested = "<SceneNode Type=\"SceneNode\"><States><State Name=\"NavTo\">"
                                   "<StartAnimator Type=\"SetProps\">" +
                                   deepSet +
                                   "</StartAnimator></State></States>"
                                   "<SceneNode Type=\"SceneNode\"><Properties><string Name=\"Name\" "
                                   "Value=\"Inner\"/></Properties></SceneNode></SceneNode>";
    struct Case {
        const char* name;
        std::string text;
        const char* rootName; // null: no root
    };
    // Four of the cases have no usable root and have to log one error. The last has two good
    // roots, of which the first wins.
    const Case cases[] = {
        {"a root nested too deeply", overNested, nullptr},
        {"a root of no class", "<SceneNode Type=\"Nothing\"><SceneNode Type=\"SceneNode\"/></SceneNode>",
         nullptr},
        {"a root cut short", "<SceneNode Type=\"SceneNode\"><SceneNode Type=\"SceneNode\">", nullptr},
        {"no root at all", "<Scene Type=\"SceneNode\"/>", nullptr},
        {"two roots",
         "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"First\"/></Properties>"
         "</SceneNode><SceneNode Type=\"SceneNode\"><Properties><string Name=\"Name\" Value=\"Second\"/>"
         "</Properties></SceneNode>",
         "First"},
    };
    for (const Case& c : cases) {
        SLoaderWorld world;
        world.addFile(u"scenes/LogosScene.tscn", c.text);
        // Opened after the file is added and before the request, so the lines counted below come
        // from loading this one file.
        tov::test::CLogCapture capture;
        CRefHolder<IContentObject> object(world.request(kScene, u"scenes/LogosScene.tscn"));
        const std::vector<std::string> lines = capture.lines();
        auto* node = dynamic_cast<tov::scene::CBaseNode*>(object.get());
        if (c.rootName == nullptr) {
            EXPECT_EQ(object.get(), nullptr) << c.name;
            // Exactly one line, so a refusal deep inside the tree must not be reported again by
            // the levels above it.
            ASSERT_EQ(lines.size(), 1u) << c.name << ": " << ::testing::PrintToString(lines);
            // rfind with position 0 can match only at the very start, so this tests for a prefix.
            EXPECT_EQ(lines[0].rfind("ERR: ", 0), 0u) << c.name << ": " << lines[0];
            EXPECT_NE(lines[0].find("scenes/LogosScene.tscn"), std::string::npos)
                << c.name << ": " << lines[0];
            EXPECT_EQ(world.find(kScene, u"scenes/LogosScene.tscn"), nullptr) << c.name << ": nothing cached";
            continue;
        }
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->getName().getString(), c.rootName) << c.name;
        // The two roots differ in class as well as in name, so the type confirms that the first
        // was built and not merely renamed.
        EXPECT_EQ(node->getTypeId(), tov::scene::CBaseNode::getStaticTypeId()) << c.name;
        // A second root is passed over silently; only a file that gives no root is logged.
        EXPECT_TRUE(lines.empty()) << c.name << ": " << ::testing::PrintToString(lines);
    }
}

// Callers may change or dismantle the tree they get, so each request receives a clone while the
// template in the cache stays as it was parsed.
TEST(SceneFileLoader, EveryRequestGetsItsOwnTreeWhileTheCacheKeepsTheTemplate) {
    SLoaderWorld world;
    world.addFile(u"scenes/Menu.tscn",
                  "<SceneNode Type=\"SceneNode\"><SceneNode Type=\"ControlNode\"/></SceneNode>");
    CRefHolder<IContentObject> first(world.request(kScene, u"scenes/Menu.tscn"));
    CRefHolder<IContentObject> second(world.request(kScene, u"scenes/Menu.tscn"));
    IContentObject* cached = world.find(kScene, u"scenes/Menu.tscn");
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), cached);
    EXPECT_NE(second.get(), cached);
    // The clones hold no reference to their template, so two live trees do not stop the cache from
    // treating it as unused.
    EXPECT_EQ(cached->getReferenceCount(), 1) << "the cache's only";
    EXPECT_EQ(countOf(world.fileSystem->opened, u"scenes/Menu.tscn"), 1) << "parsed once";
    auto* tree = dynamic_cast<tov::scene::CBaseNode*>(first.get());
    ASSERT_NE(tree, nullptr);
    // The child came along with the clone, so the copy covers the whole tree and not just its
    // root.
    EXPECT_EQ(tree->getChildCount(), 1u);
}

TEST(SceneFileLoader, NestedFilesResolveBesideTheSceneFile) {
    SLoaderWorld world;
    world.addFile(u"scenes/Menu.tscn",
                  "<SceneNode Type=\"SceneNode\"><SceneNode File=\"parts/Button.tscn\"/>"
                  "<Properties><font Name=\"Font\" Value=\"../fonts/f.tfnt\"/></Properties>"
                  "</SceneNode>");
    world.addFile(u"scenes/parts/Button.tscn", "<SceneNode Type=\"ControlNode\"/>");
    world.addFile(u"fonts/f.tfnt", "<Font Type=\"Bitmap\"/>");
    // The only request made. The button scene and the font are found in the cache below because
    // loading this scene pulled them in.
    CRefHolder<IContentObject> scene(world.request(kScene, u"scenes/Menu.tscn"));
    ASSERT_NE(scene.get(), nullptr);
    EXPECT_NE(world.find(kScene, u"scenes/parts/Button.tscn"), nullptr);
    EXPECT_NE(world.find(kFont, u"fonts/f.tfnt"), nullptr);
    // The folder is in force only during the load. If it stayed, x would come back as a path under
    // scenes/, and so would later requests by others.
    EXPECT_TRUE(world.manager->resolvePath(CStringW(u"x")) == u"x") << "the base folder was popped";
}

TEST(SceneFileLoader, SavesTheHeaderAndTheTree) {
    SLoaderWorld world;
    world.addFile(u"scenes/Menu.tscn",
                  "<SceneNode Type=\"SceneNode\"><SceneNode Type=\"ControlNode\"/></SceneNode>");
    CRefHolder<IContentObject> scene(world.request(kScene, u"scenes/Menu.tscn"));
    ASSERT_NE(scene.get(), nullptr);
    ASSERT_TRUE(world.manager->saveContent(kScene, scene.get(), CStringW(u"out/Menu.tscn"), 0));
    const std::string bytes = world.fileSystem->written(u"out/Menu.tscn");
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "the XML header";
    const std::vector<SXmlNode> elements = elementsOf(bytes);
    // At least the root's opening tag, the child and the root's closing tag. The exact number is
    // left open, since the child may be written as one empty element or as a pair of tags.
    ASSERT_GE(elements.size(), 3u);
    EXPECT_EQ(elements.front().name, u"SceneNode");
    // Type has to be the first attribute of the saved root, not just present among them.
    EXPECT_EQ(elements.front().attributes.front(),
              std::make_pair(std::u16string(u"Type"), std::u16string(u"SceneNode")));
    EXPECT_EQ(elements.back(), tov::test::elementEnd(u"SceneNode"));
    // Saving sets a base folder as loading does, and has to remove it again.
    EXPECT_TRUE(world.manager->resolvePath(CStringW(u"x")) == u"x") << "the base folder was popped";

    // A valid content object of another class, so the refusal below comes from the loader's check
    // for a scene node and not from a null object.
    CRefHolder<IContentObject> image(
        new tov::video::CSoftwareImage(tov::content::CCreationParams(), 4, tov::core::CSize(1, 1)));
    EXPECT_FALSE(world.manager->saveContent(kScene, image.get(), CStringW(u"out/Image.tscn"), 0))
        << "not a node";
}
