/*
 * Feeds damaged particle files to the collection and emitter loaders and checks that what they
 * keep can still be used. The damage is of three kinds: a cut at every length, random bytes
 * written over valid text, and well-formed files with extreme numbers. Whatever survives goes
 * through emitBounded, which runs a clone against a fixed storage, and collections first go
 * through expectSoundCollection, which compares them with the cache. The loaders may reject input,
 * but the cuts also require an error in the log where the text is recognisably incomplete.
 */
#include "engine/gui/Emitter.h"
#include "engine/gui/ParticleCollection.h"
#include "engine/io/ContentManager.h"
#include "tests/support/ContentLoaderSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParticleSupport.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using tov::content::CCreationParams;
using tov::core::CRefHolder;
using tov::core::CString;
using tov::scene::CBaseEmitter;
using tov::scene::CParticleCollection;
using tov::scene::CShapedEmitter;
using tov::test::SLoaderWorld;

namespace {

constexpr uint32_t kEmitter = tov::content::CONTENT_TYPE_PARTICLE_EMITTER;

// The writer's UTF-16 file as UTF-8 text, so that every cut falls between characters.
std::string asUtf8(const std::string& written) {
    // The loop starts at 2 to skip the byte order mark and joins each pair with the low byte
    // first: 0x41 0x00 becomes 0x0041, "A". The casts to uint8_t keep a byte of 0x80 or more from
    // being sign-extended into the high half.
    std::u16string units;
    for (size_t i = 2; i + 1 < written.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(written[i]) |
                                              (static_cast<uint8_t>(written[i + 1]) << 8)));
    }
    return tov::test::utf8(units);
}

bool hasErrorLine(const std::vector<std::string>& lines) {
    return tov::test::countErrorLines(lines) != 0;
}

// A clone of emitter, as a node binds it, run over a storage of 500 for runs as long as a
// pregen's and far longer: whatever its file held, it appends no more than the room.
void emitBounded(const CBaseEmitter* emitter, const std::string& what) {
    // Running a clone leaves the cached template unbound and its reference count as it was. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    CRefHolder<CBaseEmitter> bound(dynamic_cast<CBaseEmitter*>(emitter->clone()));
    ASSERT_TRUE(bound) << what;
    tov::scene::ParticleArray particles;
    particles.resizeStorage(500);
    bound->setParticles(&particles);
    // The runs add up on one clone, so later ones start with a storage that may already be full.
    // The last value still fits in 32 unsigned bits but is above 2147483647, so it would turn
    // negative if it passed through a signed int.
    for (uint32_t elapsed : {30u, 200u, 60000u, 4000000000u}) {
        bound->run(elapsed);
        ASSERT_LE(particles.size(), 500u) << what;
        // The storage must not grow either: a size within 500 would prove little if the array had
        // been reallocated.
        ASSERT_EQ(particles.getAllocated(), 500u) << what;
    }
    // Only shaped emitters have an accumulated time. An infinity or NaN there would stay through
    // later additions, so it is checked after the longest run.
    if (auto* shaped = dynamic_cast<CShapedEmitter*>(bound.get())) {
        EXPECT_TRUE(std::isfinite(shaped->getAccumulatedTime())) << what;
    }
}

// The emitters A and B, where a collection read keeps them, are cached too and emit within bounds;
// with exact, no other is kept.
void expectSoundCollection(tov::content::CContentManager* manager, CParticleCollection* collection,
                           bool exact, const std::string& what) {
    // Counts which of the two names the collection kept. Having neither is fine, as with a cut
    // before the first emitter.
    uint32_t found = 0;
    for (const char16_t* name : {u"A", u"B"}) {
        CBaseEmitter* kept = collection->findEmitter(CString(tov::core::CStringW(name)));
        if (!kept) {
            continue;
        }
        ++found;
        // The cache must return the very object the collection holds, not an equal one. manager
        // therefore has to be the one the collection was created with.
        EXPECT_EQ(manager->findContent(kEmitter, CCreationParams(manager, tov::core::CStringW(name))), kept)
            << what;
        // One reference belongs to the cache and one to the collection; a third would mean that a
        // failed read left one behind.
        EXPECT_EQ(kept->getReferenceCount(), 2) << what;
        emitBounded(kept, what);
    }
    // If the collection held an emitter under another name, its count would be higher than found.
    if (exact) {
        EXPECT_EQ(found, collection->getEmitterCount()) << what;
    }
}

} // namespace

TEST(ParticleFilesCorruptInput, TruncatedCollectionsFailCleanly) {
    const std::string text = asUtf8(tov::test::writtenParticleCollection());
    const size_t endTag = text.rfind("</ParticleCollection");
    ASSERT_NE(endTag, std::string::npos);
    SLoaderWorld world;
    // The last length equals the size, so the whole file is tested as well as every cut.
    for (size_t length = 0; length <= text.size(); ++length) {
        const std::string what = "length " + std::to_string(length);
        // A cache of its own for each cut.
        CRefHolder<tov::content::CContentManager> manager(new tov::content::CContentManager(
            world.driver.get(), world.fileSystem.get(), world.processors.get()));
        CRefHolder<CParticleCollection> collection(
            new CParticleCollection(CCreationParams(manager.get(), tov::core::CStringW())));
        CRefHolder<tov::io::CXmlReader> reader(tov::test::readerOf(text.substr(0, length)));
        tov::test::CLogCapture capture;
        const bool complete = collection->loadFromXml(reader.get());
        const std::vector<std::string> lines = capture.lines();
        // The reader takes a last end tag without its ">".
        EXPECT_EQ(complete, length >= endTag + 20) << what;
        // The check goes one way: a failed read must log an error, but nothing is asked of the log
        // when the read succeeds.
        if (!complete) {
            EXPECT_TRUE(hasErrorLine(lines)) << what;
        }
        // Exact, because a cut only removes text and cannot turn A or B into another kept name.
        expectSoundCollection(manager.get(), collection.get(), true, what);
    }
}

TEST(ParticleFilesCorruptInput, TruncatedEmitterFilesFailCleanly) {
    for (bool rectangle : {false, true}) {
        const std::string text = asUtf8(tov::test::writtenEmitterFile(rectangle));
        // The index of the ">" that closes the start tag, so a cut has to be longer than this to
        // contain it.
        const size_t startTagEnd = text.find('>', text.find("<ParticleEmitter"));
        const size_t endTag = text.rfind("</ParticleEmitter");
        SLoaderWorld world;
        for (size_t length = 0; length <= text.size(); ++length) {
            const std::string what =
                std::string(rectangle ? "rectangle" : "point") + ", length " + std::to_string(length);
            world.addFile(u"fx/spark.xml", text.substr(0, length));
            // The path is the same for every cut, so a manager kept from the last one could answer
            // from its cache instead of reading the new text.
            CRefHolder<tov::content::CContentManager> manager(new tov::content::CContentManager(
                world.driver.get(), world.fileSystem.get(), world.processors.get()));
            tov::test::CLogCapture capture;
            CRefHolder<CBaseEmitter> emitter(dynamic_cast<CBaseEmitter*>(
                manager->requestContent(kEmitter, tov::core::CStringW(u"fx/spark.xml"), false)));
            const std::vector<std::string> lines = capture.lines();
            if (!emitter) {
                continue;
            }
            // Here the start tag is whole and the end tag is not, so an emitter may be returned
            // but the log must say that its file was broken. "</ParticleEmitter" has 17
            // characters, and its missing ">" is again accepted.
            if (length > startTagEnd && length < endTag + 17) {
                EXPECT_TRUE(hasErrorLine(lines)) << what;
            }
            if (length >= endTag + 17) {
                EXPECT_FALSE(hasErrorLine(lines)) << what;
                // A position of 0 means that the settings text begins with the name.
                EXPECT_EQ(tov::test::settingsText(emitter.get()).find("Name=Spark\n"), 0u) << what;
            }
            emitBounded(emitter.get(), what);
        }
    }
}

TEST(ParticleFilesCorruptInput, FlippedBytesFailCleanly) {
    const std::string collectionText = asUtf8(tov::test::writtenParticleCollection());
    const std::string emitterText = asUtf8(tov::test::writtenEmitterFile(true));
    // The seed is fixed and mt19937 gives the same sequence everywhere, so a failing round can be
    // repeated; the trace adds the seed to each failure message.
    const uint32_t seed = 20240918u;
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int round = 0; round < 600; ++round) {
        const std::string what = "round " + std::to_string(round);
        std::string collectionFile = collectionText;
        std::string emitterFile = emitterText;
        // From 1 to 4 writes, shared at random between the two files. A write may repeat a
        // position or the byte already there, so a file can also come through unchanged.
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) {
            std::string& target = (random() % 2 == 0) ? collectionFile : emitterFile;
            target[random() % target.size()] = static_cast<char>(random() % 256);
        }
        SLoaderWorld world;
        world.addFile(u"fx/collection.xml", collectionFile);
        world.addFile(u"fx/spark.xml", emitterFile);
        tov::test::CLogCapture capture;
        CRefHolder<CParticleCollection> collection(dynamic_cast<CParticleCollection*>(
            world.request(tov::content::CONTENT_TYPE_PARTICLE_COLLECTION, u"fx/collection.xml")));
        CRefHolder<CBaseEmitter> emitter(
            dynamic_cast<CBaseEmitter*>(world.request(kEmitter, u"fx/spark.xml")));
        // The log is dropped unchecked: a changed digit, for example, can leave a valid file with
        // nothing to report.
        capture.take();
        // A damaged file still has to give a collection, perhaps an empty one, whereas the emitter
        // file may give nothing.
        ASSERT_TRUE(collection) << what;
        // Not exact: one changed byte can turn the name A into C, and the collection may then hold
        // an emitter that is not looked up here.
        expectSoundCollection(world.manager.get(), collection.get(), false, what);
        if (emitter) {
            emitBounded(emitter.get(), what);
        }
    }
}

// Numbers a file may hold that no emitter should draw from: each is taken, and the emission
// stays within the storage.
TEST(ParticleFilesCorruptInput, HostileNumbersEmitWithinBounds) {
    // The pairs cover values beyond the largest float, about 3.4e38, in both signs and in reversed
    // order, a range open only at the top, negative values, and 1e-44, which is nonzero but below
    // the smallest normal float.
    const char* values[] = {"1e39;1e39", "-1e39;1e39", "1e39;-1e39", "0;1e39", "-5;-5", "1e-44;1e-44"};
    const char* keys[] = {"PPSRange",
                          "LifeTimeRange",
                          "RadiusRange",
                          "XRange",
                          "YRange",
                          "VelocityXRange",
                          "VelocityRotationAngleRange",
                          "ScaleRange",
                          "StartScaleTimeRange"};
    for (const char* value : values) {
        for (const char* kind : {"PointEmitter", "RectangleEmitter"}) {
            std::string file = std::string("<ParticleEmitter Type=\"") + kind + "\"><Properties>";
            // Every key gets the same pair within one file, so the extremes act together: a huge
            // rate meets a huge lifetime, or a tiny one a tiny one.
            for (const char* key : keys) {
                file += std::string("<vector2d Name=\"") + key + "\" Value=\"" + value + "\"/>";
            }
            file += "<float Name=\"ScaleVariation\" Value=\"1e39\"/></Properties></ParticleEmitter>";
            SLoaderWorld world;
            world.addFile(u"fx/hostile.xml", file);
            CRefHolder<CBaseEmitter> emitter(
                dynamic_cast<CBaseEmitter*>(world.request(kEmitter, u"fx/hostile.xml")));
            // The numbers must not make the request fail; it is the emission that has to cope with
            // them.
            ASSERT_TRUE(emitter) << value;
            emitBounded(emitter.get(), std::string(kind) + " " + value);
        }
    }
}
