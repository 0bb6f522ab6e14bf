/*
 * Checks the content manager's cache, path handling, loading, saving and driver events from
 * outside, through its public calls. A small world struct wires a manager to a memory file system
 * and a registry of fake processors; tests put files in, request content, then read back load
 * counts, opened paths, names, clone marks and reference counts. Reference counts are the main
 * evidence of ownership, so the tests release what they are handed, and the world's destructor
 * fails a test that leaves content alive. Table-driven tests build a fresh world per row when
 * cached state must not carry over. One saving test works on a real temporary folder instead, with
 * a file system that fails on demand.
 */
#include "engine/io/ContentManager.h"

#include "engine/io/ContentProcessorsManager.h"
#include "engine/io/MemoryFiles.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/video/NullDriver.h"
#include "tests/support/ArchiveSupport.h"
#include "tests/support/ContentSupport.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProfileSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XmlSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using tov::CEventVideoDriverCreated;
using tov::CEventVideoDriverReleased;
using tov::EVENT_PHASE_HANDLER_THEN_CHILDREN;
using tov::content::CContentManager;
using tov::content::CCreationParams;
using tov::content::IContentObject;
using tov::content::makeContentType;
using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::test::CFakeAtlasFrame;
using tov::test::CFakeContent;
using tov::test::CFakeProcessor;
using tov::test::CFakeProcessorsManager;
using tov::test::CMemoryFileSystem;
using tov::test::utf8;

namespace {

constexpr uint32_t kScene = tov::content::CONTENT_TYPE_SCENE_NODE;
constexpr uint32_t kImage = tov::content::CONTENT_TYPE_IMAGE;
constexpr uint32_t kTexture = tov::content::CONTENT_TYPE_TEXTURE;
constexpr uint32_t kAtlasTexture = tov::content::CONTENT_TYPE_ATLAS_TEXTURE;
constexpr uint32_t kAtlasCollection = tov::content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION;
// The processor's flags decide how a request is answered: kShare hands out the cached object
// itself, kUncached loads anew for each request, and 0 keeps the loaded object in the cache and
// hands out clones of it.
constexpr uint32_t kShare = tov::content::CONTENT_FLAG_SHARE;
constexpr uint32_t kUncached = tov::content::CONTENT_FLAG_UNCACHED;

// A content manager over a memory file system and a registry of fake processors, with every
// content object accounted for when it goes.
struct SContentWorld {
    // Members are initialised in the order they are declared, not the order written here, so
    // fileSystem and processors must stay declared before manager, which takes their raw pointers.
    // Each holder takes over the one reference that new gives.
    SContentWorld()
        : fileSystem(new CMemoryFileSystem()), processors(new CFakeProcessorsManager()),
          manager(new CContentManager(nullptr, fileSystem.get(), processors.get())),
          baseline(CFakeContent::live) {}
    // The manager has to go inside the body: members are destroyed only after it, so without this
    // line the check would run while the cache still held its objects. A test that forgets to
    // release a reference it got from a request fails here.
    ~SContentWorld() {
        manager.set(nullptr);
        EXPECT_EQ(live(), 0) << "content left alive after the manager went";
    }

    // Content objects made since the world was and still alive.
    int live() const { return CFakeContent::live - baseline; }

    // The registry keeps its own reference, so the one from new is dropped at once and the
    // returned pointer is borrowed: it is good for as long as the registry holds the processor,
    // and the caller must not release it. The processor writes to this world's log.
    CFakeProcessor* addProcessor(uint32_t type, uint32_t flags, int32_t priority = 0) {
        CFakeProcessor* processor = new CFakeProcessor(type, flags, &log, 0, priority);
        processors->registerProcessor(processor);
        processor->release();
        return processor;
    }

    // A non-null result carries a reference that the caller must release, even when the object is
    // shared with the cache.
    IContentObject* request(uint32_t type, const char16_t* path, bool relative = false) {
        return manager->requestContent(type, path, relative);
    }

    // Looks only in the cache and loads nothing. The result is borrowed: no reference is added,
    // which is why tests can compare counts right after a find and must not release what it
    // returns.
    IContentObject* find(uint32_t type, const char16_t* path) {
        return manager->findContent(type, CCreationParams(manager.get(), path));
    }

    CRefHolder<CMemoryFileSystem> fileSystem;
    CRefHolder<CFakeProcessorsManager> processors;
    CRefHolder<CContentManager> manager;
    // CFakeContent::live is one count for the whole process, so the starting value is subtracted
    // to measure this world alone.
    const int baseline;
    // Processors hold the address of this vector, so the world must stay in place while they are
    // in use.
    std::vector<std::string> log;
};

// GoogleTest builds a new fixture object for every TEST_F, so each of these tests begins with an
// empty cache and no processors.
class ContentManagerTest : public ::testing::Test {
protected:
    SContentWorld m_world;
};

// The cast is unchecked, so pass only objects made as CFakeContent. A null turns into the text
// "null", so a failed request shows up as a readable mismatch and not as a crash.
std::string nameOf(IContentObject* object) {
    return object ? utf8(static_cast<CFakeContent*>(object)->getName()) : "null";
}

std::string textOf(IContentObject* object) {
    return object ? static_cast<CFakeContent*>(object)->getText() : "null";
}

// Null counts as not a clone, so an EXPECT_FALSE on this does not prove that there is an object;
// the tests check for null separately where it matters.
bool isClone(IContentObject* object) {
    return object && static_cast<CFakeContent*>(object)->isClone();
}

// Gives back one reference per entry and skips nulls. An object listed twice is released twice,
// which is what is needed when two requests returned the same shared object.
void releaseAll(std::initializer_list<IContentObject*> objects) {
    for (IContentObject* object : objects) {
        if (object) {
            object->release();
        }
    }
}

} // namespace

TEST(ContentTypeCodes, AreTheFourLettersInMemory) {
    struct Case {
        // Four letters and the terminating zero.
        const char letters[5];
        uint32_t value;
        uint32_t constant;
    };
    // The first letter sits in the lowest byte: 's' 0x73, 'n' 0x6E, 'o' 0x6F, 'd' 0x64 make
    // 0x646F6E73. The memory check below therefore holds on a little-endian machine.
    const Case cases[] = {
        {"snod", 0x646F6E73u, tov::content::CONTENT_TYPE_SCENE_NODE},
        {"imag", 0x67616D69u, tov::content::CONTENT_TYPE_IMAGE},
        {"itex", 0x78657469u, tov::content::CONTENT_TYPE_TEXTURE},
        {"atex", 0x78657461u, tov::content::CONTENT_TYPE_ATLAS_TEXTURE},
        {"atxc", 0x63787461u, tov::content::CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION},
        {"font", 0x746E6F66u, tov::content::CONTENT_TYPE_FONT},
        {"isnd", 0x646E7369u, tov::content::CONTENT_TYPE_SOUND},
        {"sndp", 0x70646E73u, tov::content::CONTENT_TYPE_SOUND_PACK},
        {"pemt", 0x746D6570u, tov::content::CONTENT_TYPE_PARTICLE_EMITTER},
        {"prtc", 0x63747270u, tov::content::CONTENT_TYPE_PARTICLE_COLLECTION},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.constant, c.value) << c.letters;
        EXPECT_EQ(makeContentType(c.letters), c.value) << c.letters;
        char inMemory[4];
        std::memcpy(inMemory, &c.constant, sizeof(inMemory));
        // The copied bytes have no terminator, so the string is built with an explicit length of
        // 4.
        EXPECT_EQ(std::string(inMemory, 4), c.letters) << "the code's bytes in memory";
    }
}

TEST(ContentManager, HandsOutByTheContentFlags) {
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t flags;
        bool sameObject;
        // Tells caching from reloading: one load for two requests means the second was served from
        // the cache, two means the first left nothing there.
        int loadsForTwoRequests;
        bool cached;
    };
    const Case cases[] = {
        {"shared", kAtlasTexture, kShare, true, 1, true},
        {"cloned", kScene, 0, false, 1, true},
        {"never cached", kAtlasCollection, kUncached, false, 2, false},
    };
    for (const Case& c : cases) {
        // A fresh world per row, so that the path loaded for one row is not already cached for the
        // next and live() starts from zero.
        SContentWorld world;
        CFakeProcessor* processor = world.addProcessor(c.type, c.flags);
        world.fileSystem->files[u"content/a.dat"] = "bytes";

        IContentObject* first = world.request(c.type, u"content/a.dat");
        IContentObject* second = world.request(c.type, u"content/a.dat");
        IContentObject* cached = world.find(c.type, u"content/a.dat");
        ASSERT_NE(first, nullptr) << c.name;
        ASSERT_NE(second, nullptr) << c.name;
        EXPECT_EQ(processor->loads, c.loadsForTwoRequests) << c.name;
        EXPECT_EQ(first == second, c.sameObject) << c.name;
        EXPECT_EQ(cached != nullptr, c.cached) << c.name;
        EXPECT_EQ(nameOf(first), "content/a.dat") << c.name;
        EXPECT_EQ(textOf(second), "bytes") << c.name;
        if (c.sameObject) {
            EXPECT_EQ(first, cached) << c.name;
            // One reference for the cache and one for each request; the find above adds none.
            EXPECT_EQ(first->getReferenceCount(), 3) << c.name << ": the cache and two callers";
        } else {
            // Clones and uncached objects belong to their caller alone, so a second reference here
            // would mean the manager had kept one it should not have.
            EXPECT_EQ(first->getReferenceCount(), 1) << c.name;
            EXPECT_EQ(second->getReferenceCount(), 1) << c.name;
        }
        if (c.flags == 0) {
            EXPECT_TRUE(isClone(first) && isClone(second))
                << c.name << ": the first request too gets a clone";
            EXPECT_FALSE(isClone(cached)) << c.name << ": the loaded object stays in the cache";
            // Only the cache's reference: making two clones must not leave extra references on the
            // original.
            EXPECT_EQ(cached->getReferenceCount(), 1) << c.name;
        }
        // For the shared row both names are the same object, and this gives back the reference of
        // each request.
        releaseAll({first, second});
    }
}

// Loading and cloning are separate steps. The load succeeds and fills the cache, then no clone can
// be made, so the caller gets null; the second request finds the cached object and fails the same
// way without loading again, which keeps loads at 1.
TEST_F(ContentManagerTest, AClassThatCannotCloneGivesNullButStaysCached) {
    CFakeProcessor* processor = m_world.addProcessor(kScene, 0);
    processor->cloneable = false;
    m_world.fileSystem->files[u"scenes/a.tscn"] = "scene";

    EXPECT_EQ(m_world.request(kScene, u"scenes/a.tscn"), nullptr);
    EXPECT_EQ(m_world.request(kScene, u"scenes/a.tscn"), nullptr);
    EXPECT_EQ(processor->loads, 1);
    IContentObject* cached = m_world.find(kScene, u"scenes/a.tscn");
    ASSERT_NE(cached, nullptr);
    // The failed hand-outs left no reference behind; only the cache holds the object.
    EXPECT_EQ(cached->getReferenceCount(), 1);
}

// The processor caches an object under the very name it is loading, so the cache refuses the
// object the processor then returns.
TEST(ContentManager, AFreshObjectTheCacheRefusesIsNotLeaked) {
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t flags;
    };
    const Case cases[] = {{"shared", kAtlasTexture, kShare}, {"cloned", kScene, 0}};
    for (const Case& c : cases) {
        SContentWorld world;
        CFakeProcessor* processor = world.addProcessor(c.type, c.flags);
        const uint32_t type = c.type;
        const uint32_t flags = c.flags;
        // The hook runs in the middle of the load, before the manager tries to cache what the
        // processor returns, so the squatter gets the key first. Type and flags are captured by
        // value to keep the hook independent of the loop's variables.
        processor->onLoad = [type, flags](CContentManager* manager, tov::io::IInputFile*,
                                          const CCreationParams& params) {
            CFakeContent* squatter = new CFakeContent(params, type, flags, "squatter");
            EXPECT_TRUE(manager->addContent(params, squatter));
            // Drops the hook's own reference; the cache's reference keeps the squatter alive.
            squatter->release();
        };
        world.fileSystem->files[u"content/taken.dat"] = "fresh";

        IContentObject* result = world.request(c.type, u"content/taken.dat");
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(textOf(result), "fresh") << c.name << ": the caller gets the loaded object's content";
        EXPECT_EQ(textOf(world.find(c.type, u"content/taken.dat")), "squatter") << c.name;
        // In the shared case a 2 would mean the manager had counted a cache entry that was
        // refused.
        EXPECT_EQ(result->getReferenceCount(), 1) << c.name << ": the caller's reference only";
        result->release();
        // The cloned case needs this second check: the caller may hold a correct clone while the
        // loaded original is leaked, and that leak would make the count 2.
        EXPECT_EQ(world.live(), 1) << c.name << ": only the cached squatter is left";
    }
}

// Switching sharing off stops new entries but leaves existing ones in use, so one file is loaded
// before the switch and another after it.
TEST_F(ContentManagerTest, WithSharingOffNothingIsCachedAndFreshObjectsComeAsLoaded) {
    CFakeProcessor* scenes = m_world.addProcessor(kScene, 0);
    m_world.fileSystem->files[u"scenes/before.tscn"] = "before";
    m_world.fileSystem->files[u"scenes/after.tscn"] = "after";
    IContentObject* before = m_world.request(kScene, u"scenes/before.tscn");
    ASSERT_NE(before, nullptr);

    m_world.manager->setSharingOnLoad(false);
    EXPECT_FALSE(m_world.manager->getSharingOnLoad());
    IContentObject* fresh = m_world.request(kScene, u"scenes/after.tscn");
    IContentObject* again = m_world.request(kScene, u"scenes/after.tscn");
    IContentObject* stillCached = m_world.request(kScene, u"scenes/before.tscn");

    ASSERT_NE(fresh, nullptr);
    // With flags 0 a request normally gives a clone to protect the cached original. Nothing is
    // cached here, so there is no original to protect and the loaded object goes straight to the
    // caller.
    EXPECT_FALSE(isClone(fresh)) << "the loaded object itself";
    EXPECT_NE(fresh, again);
    // One load for before.tscn and two for after.tscn; the last request for before.tscn is a cache
    // hit.
    EXPECT_EQ(scenes->loads, 3);
    EXPECT_EQ(m_world.find(kScene, u"scenes/after.tscn"), nullptr);
    EXPECT_TRUE(isClone(stillCached)) << "cached objects are still handed out by their flags";
    // The name "extra" is free and the object cacheable, so only the switch can be the reason for
    // the refusal.
    CFakeContent* extra = new CFakeContent(CCreationParams(nullptr, u"extra"), kScene, 0, "extra");
    EXPECT_FALSE(m_world.manager->addContent(CCreationParams(nullptr, u"extra"), extra));
    releaseAll({before, fresh, again, stillCached, extra});
}

TEST_F(ContentManagerTest, ReleaseUnusedContentDropsOnlyWhatTheCacheAloneHolds) {
    m_world.addProcessor(kAtlasTexture, kShare);
    // The object still held lies between two unused ones, so the pass has to remove entries on
    // both sides of a survivor without losing its place.
    for (const char16_t* path : {u"unused/a.png", u"unused/b.png", u"unused/c.png"}) {
        m_world.fileSystem->files[path] = "frame";
    }
    // Releasing the request's reference at once leaves the cache as the sole owner, which is what
    // counts as unused.
    releaseAll({m_world.request(kAtlasTexture, u"unused/a.png")});
    IContentObject* held = m_world.request(kAtlasTexture, u"unused/b.png");
    releaseAll({m_world.request(kAtlasTexture, u"unused/c.png")});
    ASSERT_EQ(m_world.live(), 3);

    m_world.manager->releaseUnusedContent();
    EXPECT_EQ(m_world.live(), 1);
    EXPECT_EQ(m_world.find(kAtlasTexture, u"unused/a.png"), nullptr);
    EXPECT_EQ(m_world.find(kAtlasTexture, u"unused/b.png"), held);
    EXPECT_EQ(m_world.find(kAtlasTexture, u"unused/c.png"), nullptr);
    // The cache and this test; the pass took nothing from a survivor.
    EXPECT_EQ(held->getReferenceCount(), 2);

    held->release();
    EXPECT_EQ(m_world.live(), 1) << "the cache still holds it";
    m_world.manager->releaseUnusedContent();
    EXPECT_EQ(m_world.live(), 0);
}

// A cached holder keeps a cached object alive; releasing the holder frees the held object in the
// same pass only when the held object's entry comes later (types by code, then names by id).
TEST(ContentManager, ReleaseUnusedContentFreesObjectsItOrphansLaterInThePass) {
    struct Case {
        const char* name;
        uint32_t holderType;
        const char16_t* holderName;
        uint32_t heldType;
        const char16_t* heldName;
        // Decides which name gets the lower id, and with it which entry of the same type the pass
        // visits first.
        bool holderInternedFirst;
        int liveAfterOnePass;
    };
    // 'imag' (0x67616D69) comes before 'atex' (0x78657461).
    const Case cases[] = {
        {"held named later", kAtlasTexture, u"order/holder1", kAtlasTexture, u"order/held1", true, 0},
        {"held named earlier", kAtlasTexture, u"order/holder2", kAtlasTexture, u"order/held2", false, 1},
        {"held of an earlier type", kAtlasTexture, u"order/holder3", kImage, u"order/held3", true, 1},
    };
    for (const Case& c : cases) {
        SContentWorld world;
        // Name ids follow first interning.
        if (c.holderInternedFirst) {
            (void)CCreationParams(nullptr, c.holderName);
        }
        // When the holder was not interned above, building this key first gives the held name the
        // lower id. The order of these two lines is part of the setup.
        const CCreationParams heldKey(world.manager.get(), c.heldName);
        const CCreationParams holderKey(world.manager.get(), c.holderName);
        // Checks the premise of the row before relying on it.
        ASSERT_EQ(holderKey.getNameId() < heldKey.getNameId(), c.holderInternedFirst) << c.name;

        CFakeContent* held = new CFakeContent(heldKey, c.heldType, kShare, "held");
        CFakeContent* holder = new CFakeContent(holderKey, c.holderType, kShare, "holder");
        holder->hold(held);
        EXPECT_TRUE(world.manager->addContentWithOwnKey(held)) << c.name;
        EXPECT_TRUE(world.manager->addContentWithOwnKey(holder)) << c.name;
        // From here the holder has one reference, the cache's, while the held object has two, the
        // cache's and the holder's.
        releaseAll({held, holder});

        // Row one: the holder is visited first, has one reference and goes, which drops the held
        // object to one before its turn, leaving 0. Row two: the held object is visited while it
        // still has two, stays, and only then loses its holder, leaving 1. Row three ends the same
        // way because the image type comes first.
        world.manager->releaseUnusedContent();
        EXPECT_EQ(world.live(), c.liveAfterOnePass) << c.name;
        world.manager->releaseUnusedContent();
        EXPECT_EQ(world.live(), 0) << c.name << ": the next pass frees the rest";
    }
}

TEST_F(ContentManagerTest, AddRemoveAndClearKeepOneReferencePerEntry) {
    const CCreationParams key(m_world.manager.get(), u"added/frame.png");
    CFakeContent* first = new CFakeContent(key, kAtlasTexture, kShare, "first");
    CFakeContent* second = new CFakeContent(key, kAtlasTexture, kShare, "second");
    // Has a different type from the other two, so its key is free and the refusal below comes from
    // its flag, not from a duplicate.
    CFakeContent* uncached = new CFakeContent(key, kAtlasCollection, kUncached, "uncached");
    CFakeContent* other =
        new CFakeContent(CCreationParams(nullptr, u"added/other.png"), kImage, kShare, "other");

    EXPECT_TRUE(m_world.manager->addContent(key, first));
    EXPECT_FALSE(m_world.manager->addContent(key, second)) << "the name is taken";
    EXPECT_FALSE(m_world.manager->addContent(key, uncached)) << "never cached";
    EXPECT_FALSE(m_world.manager->addContent(key, nullptr));
    EXPECT_FALSE(m_world.manager->addContentWithOwnKey(nullptr));
    EXPECT_TRUE(m_world.manager->addContentWithOwnKey(other));
    EXPECT_EQ(m_world.find(kAtlasTexture, u"added/frame.png"), first);
    // One for the test, one for the cache. The two refused objects below stay at 1, so a refusal
    // takes no reference.
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(second->getReferenceCount(), 1);
    EXPECT_EQ(uncached->getReferenceCount(), 1);
    EXPECT_EQ(m_world.find(kImage, u"added/frame.png"), nullptr) << "keys include the type";

    // A clone carries the cached object's key: removing it drops the cached entry.
    IContentObject* copy = first->clone();
    m_world.manager->removeContent(copy);
    // The entry is already gone, and a null follows; both must be ignored. If the second removal
    // released again, the count of first below would be wrong.
    m_world.manager->removeContent(copy);
    m_world.manager->removeContent(nullptr);
    EXPECT_EQ(m_world.find(kAtlasTexture, u"added/frame.png"), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1);

    m_world.manager->clearCache();
    // Clearing drops the cache's reference but does not destroy objects that someone else still
    // holds.
    EXPECT_EQ(other->getReferenceCount(), 1);
    EXPECT_EQ(m_world.find(kImage, u"added/other.png"), nullptr);
    EXPECT_TRUE(m_world.manager->addContentWithOwnKey(other))
        << "the cache takes content again after clearing";
    // The entry just added again for other keeps its cache reference, which goes when the fixture
    // drops the manager.
    releaseAll({first, second, uncached, other, copy});
}

TEST_F(ContentManagerTest, TheBaseFolderStackKeepsItsFirstEntry) {
    // Popping with nothing pushed is allowed and must not disturb the calls that follow.
    EXPECT_EQ(m_world.manager->popBaseFolder(), CStringW());
    // Without a base folder a path comes back exactly as given, even with a leading "..".
    EXPECT_EQ(m_world.manager->resolvePath(u"../Other.tscn"), CStringW(u"../Other.tscn"));

    m_world.manager->pushBaseFolder(u"scenes/LogosScene.tscn");
    // What is pushed is a file's path, and its folder becomes the base: "levels/1/Scene.tscn"
    // makes "roads.xml" resolve to "levels/1/roads.xml". Popping returns the full pushed path,
    // file name included.
    m_world.manager->pushBaseFolder(u"levels/1/Scene.tscn");
    EXPECT_EQ(m_world.manager->resolvePath(u"roads.xml"), CStringW(u"levels/1/roads.xml"));
    EXPECT_EQ(m_world.manager->makeRelativePath(u"levels/1/items/a.png"), CStringW(u"items/a.png"));
    EXPECT_EQ(m_world.manager->popBaseFolder(), CStringW(u"levels/1/Scene.tscn"));
    EXPECT_EQ(m_world.manager->resolvePath(u"Other.tscn"), CStringW(u"scenes/Other.tscn"));
    EXPECT_EQ(m_world.manager->popBaseFolder(), CStringW(u"scenes/LogosScene.tscn"));
    // One pop more than there were pushes; the two checks after it show that paths are then left
    // unchanged, as at the start.
    EXPECT_EQ(m_world.manager->popBaseFolder(), CStringW());
    EXPECT_EQ(m_world.manager->resolvePath(u"Other.tscn"), CStringW(u"Other.tscn"));
    EXPECT_EQ(m_world.manager->makeRelativePath(u"scenes/a.png"), CStringW(u"scenes/a.png"));
}

TEST(ContentManager, ARelativeRequestResolvesAgainstTheTopBaseFolder) {
    struct Case {
        const char16_t* top;
        const char16_t* path;
        const char16_t* opened;
    };
    // In the second row the base is "scenes/menu/"; the ".." removes "menu", giving
    // "scenes/images/a.png". With a null top nothing is pushed and the path stays as it is.
    const Case cases[] = {
        {u"scenes/LogosScene.tscn", u"Other.tscn", u"scenes/Other.tscn"},
        {u"scenes/menu/Menu.tscn", u"../images/a.png", u"scenes/images/a.png"},
        {u"levels/1/Scene.tscn", u"./roads.tscn", u"levels/1/roads.tscn"},
        {nullptr, u"scenes/Other.tscn", u"scenes/Other.tscn"},
    };
    for (const Case& c : cases) {
        SContentWorld world;
        world.addProcessor(kScene, 0);
        // The file exists only under the resolved path, so a wrong resolution finds nothing.
        world.fileSystem->files[c.opened] = "scene";
        if (c.top) {
            world.manager->pushBaseFolder(c.top);
        }
        IContentObject* scene = world.request(kScene, c.path, true);
        // The object is named by the resolved path, not by the relative text of the request.
        EXPECT_EQ(nameOf(scene), utf8(c.opened)) << utf8(c.path);
        EXPECT_EQ(world.fileSystem->opened, std::vector<std::u16string>{c.opened}) << utf8(c.path);
        releaseAll({scene});
    }
}

// What a scene file names is found beside that file: the processor pushes the file's path while
// the loaded object makes its own relative requests.
TEST_F(ContentManagerTest, NestedRelativeRequestsResolveBesideTheFileBeingLoaded) {
    CFakeProcessor* scenes = m_world.addProcessor(kScene, 0);
    CFakeProcessor* frames = m_world.addProcessor(kAtlasTexture, kShare);
    m_world.fileSystem->files[u"scenes/menu/Main.tscn"] = "main";
    m_world.fileSystem->files[u"scenes/menu/Nested.tscn"] = "nested";
    m_world.fileSystem->files[u"scenes/menu/frames/walk0001.png"] = "walk";
    m_world.fileSystem->files[u"scenes/logo.png"] = "logo";
    std::vector<std::string> nestedNames;
    // Runs for both scene files, and re-enters the manager: loading Main requests Nested, which
    // runs this same hook before Main's load has finished.
    scenes->onLoad = [&nestedNames](CContentManager* manager, tov::io::IInputFile* file,
                                    const CCreationParams&) {
        // Must come before the requests below, and be matched by the pop at the end, or Main's
        // frames would be resolved against the folder of whatever was pushed last.
        manager->pushBaseFolder(file->getPath());
        // Only Main asks for Nested; without this condition Nested would request itself without
        // end.
        if (file->getPath() == u"scenes/menu/Main.tscn") {
            IContentObject* nested = manager->requestContent(kScene, u"Nested.tscn", true);
            // Recorded after the request returns, so the two frames of the nested scene are
            // already in the list ahead of its own name.
            nestedNames.push_back(nameOf(nested));
            // The clone is not needed any further; the loaded original stays in the cache.
            releaseAll({nested});
        }
        for (const char16_t* path : {u"frames/walk0001.png", u"../logo.png"}) {
            IContentObject* frame = manager->requestContent(kAtlasTexture, path, true);
            nestedNames.push_back(nameOf(frame));
            releaseAll({frame});
        }
        manager->popBaseFolder();
    };

    IContentObject* scene = m_world.request(kScene, u"scenes/menu/Main.tscn", true);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(nestedNames, (std::vector<std::string>{"scenes/menu/frames/walk0001.png", "scenes/logo.png",
                                                     "scenes/menu/Nested.tscn",
                                                     "scenes/menu/frames/walk0001.png", "scenes/logo.png"}));
    // Two distinct frame paths are requested twice each, and sharing makes the second pair cache
    // hits.
    EXPECT_EQ(frames->loads, 2) << "the main scene's frames are the nested scene's, found in the cache";
    EXPECT_EQ(m_world.manager->resolvePath(u"a.png"), CStringW(u"a.png")) << "every push was popped";
    releaseAll({scene});
}

TEST(ContentManager, AMissingImageIsRetriedAsTimgAndCachedUnderTheRequestedPath) {
    struct Case {
        uint32_t type;
        const char16_t* requested;
        const char16_t* present;
        // The paths tried, in order; a failed attempt to open is listed too.
        std::vector<std::u16string> opened;
    };
    // The extension is replaced only when the last dot belongs to the file name: "walk.0001.png"
    // becomes "walk.0001.timg", while "data.old/pic" has its dot in the folder and becomes
    // "data.old/pic.timg". A backslash counts as a separator as well. A scene is not retried
    // although its twin exists, so one open is expected.
    const Case cases[] = {
        {kImage, u"images/a.png", u"images/a.timg", {u"images/a.png", u"images/a.timg"}},
        {kTexture, u"data.old/pic", u"data.old/pic.timg", {u"data.old/pic", u"data.old/pic.timg"}},
        {kAtlasTexture,
         u"atlases/walk.0001.png",
         u"atlases/walk.0001.timg",
         {u"atlases/walk.0001.png", u"atlases/walk.0001.timg"}},
        {kImage, u"dir.v2\\pic", u"dir.v2\\pic.timg", {u"dir.v2\\pic", u"dir.v2\\pic.timg"}},
        {kImage, u"images/b.png", nullptr, {u"images/b.png", u"images/b.timg"}},
        {kScene, u"scenes/c.tscn", u"scenes/c.timg", {u"scenes/c.tscn"}},
    };
    for (const Case& c : cases) {
        SContentWorld world;
        CFakeProcessor* processor = world.addProcessor(c.type, kShare);
        // The scene row has a file present but must still fail, since only image types fall back
        // to .timg.
        const bool loads = c.present && c.type != kScene;
        if (c.present) {
            world.fileSystem->files[c.present] = "timg";
        }
        IContentObject* first = world.request(c.type, c.requested);
        EXPECT_EQ(world.fileSystem->opened, c.opened) << utf8(c.requested);
        ASSERT_EQ(first != nullptr, loads) << utf8(c.requested);
        if (!loads) {
            continue;
        }
        EXPECT_EQ(processor->loadedFiles, std::vector<std::u16string>{c.present}) << utf8(c.requested);
        EXPECT_EQ(nameOf(first), utf8(c.requested)) << "named by the request";
        // Caching under the requested path, not under the .timg one, lets the next request hit the
        // cache without trying the missing file again.
        EXPECT_EQ(world.find(c.type, c.requested), first) << utf8(c.requested);
        IContentObject* second = world.request(c.type, c.requested);
        EXPECT_EQ(second, first) << utf8(c.requested);
        EXPECT_EQ(world.fileSystem->opened.size(), c.opened.size()) << "a cache hit opens nothing";
        releaseAll({first, second});
    }
}

// Upper and lower case, backslashes and a leading "./" are not folded together: four spellings
// give four loads and four entries. Each file's text is its own path, so a mix-up between entries
// would show in the text.
TEST_F(ContentManagerTest, CacheKeysAreTheExactPaths) {
    CFakeProcessor* frames = m_world.addProcessor(kAtlasTexture, kShare);
    const char16_t* paths[] = {u"images/a.png", u"Images/A.png", u"images\\a.png", u"./images/a.png"};
    std::vector<IContentObject*> objects;
    for (const char16_t* path : paths) {
        m_world.fileSystem->files[path] = utf8(path);
        objects.push_back(m_world.request(kAtlasTexture, path));
    }
    EXPECT_EQ(frames->loads, 4);
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(textOf(objects[i]), utf8(paths[i]));
        EXPECT_EQ(m_world.find(kAtlasTexture, paths[i]), objects[i]) << utf8(paths[i]);
        objects[i]->release();
    }
}

TEST_F(ContentManagerTest, FailedRequestsGiveNullAndCacheNothingAndAMissingFileIsNamedOnce) {
    CFakeProcessor* empty = m_world.addProcessor(kScene, 0);
    empty->buildsNothing = true;
    m_world.fileSystem->files[u"scenes/empty.tscn"] = "";
    m_world.fileSystem->files[u"fonts/a.tfnt"] = "font";
    struct Case {
        const char* name;
        uint32_t type;
        const char16_t* path;
        // File opens per request. An empty path is turned down before the file system is asked; a
        // type without a processor still costs one open.
        size_t opens;
    };
    const Case cases[] = {
        {"empty path", kScene, u"", 0},
        {"missing file", kScene, u"scenes/missing.tscn", 1},
        {"no processor for the type", tov::content::CONTENT_TYPE_FONT, u"fonts/a.tfnt", 1},
        {"the processor builds nothing", kScene, u"scenes/empty.tscn", 1},
    };
    tov::test::CLogCapture capture;
    for (const Case& c : cases) {
        // The world is shared by all rows here, so the list is emptied to count this row's opens
        // alone.
        m_world.fileSystem->opened.clear();
        EXPECT_EQ(m_world.request(c.type, c.path), nullptr) << c.name;
        EXPECT_EQ(m_world.request(c.type, c.path, true), nullptr) << c.name;
        // Two requests, each with its own attempt: a failure is not remembered, so a file that
        // turns up later can still be loaded.
        EXPECT_EQ(m_world.fileSystem->opened.size(), 2 * c.opens) << c.name;
        EXPECT_EQ(m_world.find(c.type, c.path), nullptr) << c.name;
    }
    EXPECT_EQ(m_world.manager->requestContentFromFile(kScene, nullptr), nullptr);
    // Only the last row gets as far as the processor, once for each of its two requests.
    EXPECT_EQ(empty->loads, 2);
    // Asked for again and again, as a frame's drawing may: still the one line.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(m_world.request(kScene, u"scenes/missing.tscn"), nullptr);
    }
    m_world.addProcessor(kImage, kShare);
    EXPECT_EQ(m_world.request(kImage, u"images/missing.png"), nullptr) << "nor its .timg twin";
    // The scene was asked for five times in all and gives one line. The image gives one line too,
    // naming the requested path and not the .timg tried after it. The other failures write nothing
    // to the log.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"ERR: Content file not found: scenes/missing.tscn",
                                                         "ERR: Content file not found: images/missing.png"}));
}

TEST_F(ContentManagerTest, ARequestFromAnOpenFileIsNamedByTheFileAndLeavesItToTheCaller) {
    CFakeProcessor* images = m_world.addProcessor(kImage, kShare);
    CRefHolder<tov::io::CMemoryFile> file(tov::test::memoryFileOf("pixels"));
    // Has the same path as the first file but different bytes. The key is the path, so the second
    // request gets the first image and these bytes go unread.
    CRefHolder<tov::io::CMemoryFile> sameName(tov::test::memoryFileOf("other pixels"));

    IContentObject* image = m_world.manager->requestContentFromFile(kImage, file.get());
    IContentObject* again = m_world.manager->requestContentFromFile(kImage, sameName.get());
    EXPECT_EQ(nameOf(image), "memory");
    EXPECT_EQ(textOf(image), "pixels");
    EXPECT_EQ(again, image) << "found in the cache by the file's path";
    EXPECT_EQ(images->loads, 1);
    // The manager neither keeps nor releases the caller's file.
    EXPECT_EQ(file->getReferenceCount(), 1);
    EXPECT_EQ(sameName->getReferenceCount(), 1);
    EXPECT_EQ(m_world.request(kImage, u"memory"), image) << "and by a request for that path";
    EXPECT_TRUE(m_world.fileSystem->opened.empty());
    // The image was handed out three times, the third time inside an EXPECT_EQ that kept no
    // pointer, hence its second mention here.
    releaseAll({image, again, image});
}

TEST_F(ContentManagerTest, TypedRequestsConvertToTheContentClass) {
    m_world.addProcessor(kAtlasTexture, kShare);
    m_world.fileSystem->files[u"atlases/frame.png"] = "frame";
    // No type code is passed: it has to follow from the class given as the template argument.
    CFakeAtlasFrame* frame = m_world.manager->createContent<CFakeAtlasFrame>(u"atlases/frame.png", false);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getText(), "frame");
    // A failed request comes through the conversion as null.
    EXPECT_EQ(m_world.manager->createContent<CFakeAtlasFrame>(u"atlases/missing.png", false), nullptr);
    CRefHolder<tov::io::CMemoryFile> file(tov::test::memoryFileOf("from file"));
    CFakeAtlasFrame* fromFile = m_world.manager->createContentFromFile<CFakeAtlasFrame>(file.get());
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getText(), "from file");
    // Two separate objects, since one is keyed by its path in the file system and the other by the
    // memory file's path.
    releaseAll({frame, fromFile});
}

TEST(ContentManager, SavingWritesThroughTheProcessorAndLeavesTheTargetAloneOnFailure) {
    struct Case {
        const char* name;
        bool hasProcessor;
        bool processorSaves;
        bool failsHalfway;
        bool targetOpens;
        bool saved;
        const char* target;
    };
    const Case cases[] = {
        {"written", true, true, false, true, true, "saved text"},
        {"refused by the processor", true, false, false, true, false, "none"},
        {"the processor fails half-way", true, true, true, true, false, "none"},
        {"no processor", false, true, false, true, false, "none"},
        {"the target cannot be opened", true, true, false, false, false, "none"},
    };
    for (const Case& c : cases) {
        SContentWorld world;
        CFakeProcessor* processor = c.hasProcessor ? world.addProcessor(kImage, kShare) : nullptr;
        if (processor) {
            processor->saveResult = c.processorSaves;
            processor->failHalfway = c.failsHalfway;
        }
        world.fileSystem->failWrites = !c.targetOpens;
        // Pushed to show that saving ignores it: if the path were resolved, the target would
        // become "scenes/out/shot.png".
        world.manager->pushBaseFolder(u"scenes/Scene.tscn");
        CFakeContent* image =
            new CFakeContent(CCreationParams(nullptr, u"img"), kImage, kShare, "saved text");
        int32_t quality = 90;

        // The last argument is passed to the processor untouched. Here it is the address of a
        // local, which is enough because it only has to stay valid during the call.
        EXPECT_EQ(
            world.manager->saveContent(kImage, image, u"out/shot.png", reinterpret_cast<uintptr_t>(&quality)),
            c.saved)
            << c.name;
        const bool wroteTarget = !world.fileSystem->openedForWriting.empty();
        // The temporary file is opened only after the processor has finished successfully, so a
        // refusal or a failure half-way never touches the file system. The row whose target cannot
        // be opened counts as true here, because the attempt itself is recorded.
        EXPECT_EQ(wroteTarget, c.saved || (c.processorSaves && !c.failsHalfway && c.hasProcessor)) << c.name;
        if (wroteTarget) {
            EXPECT_EQ(world.fileSystem->openedForWriting[0], u"out/shot.png.tmp")
                << c.name << ": beside the target, no base folder";
        }
        // After a success the temporary file has become the target; after a failure it must be
        // gone or never have been made.
        EXPECT_EQ(world.fileSystem->written(u"out/shot.png.tmp"), "none")
            << c.name << ": nothing left behind";
        EXPECT_EQ(world.fileSystem->written(u"out/shot.png"), c.target) << c.name;
        if (processor) {
            // Holds for the failing rows too, so the processor is called even when the target
            // later turns out not to open.
            EXPECT_EQ(processor->lastSaveParameter, reinterpret_cast<uintptr_t>(&quality)) << c.name;
        }
        EXPECT_EQ(world.find(kImage, u"out/shot.png"), nullptr) << c.name << ": saving caches nothing";
        image->release();
    }
}

// A save that fails on the disk, at any step, leaves the file it was to replace as it was.
TEST(ContentManager, ASaveFailingOnTheDiskLeavesTheOldFileIntact) {
    // Declared first and so destroyed last, after the manager and the file system that work in it.
    tov::test::CTempFolder folder;
    CRefHolder<tov::test::CFaultyFileSystem> fileSystem(new tov::test::CFaultyFileSystem());
    CRefHolder<CFakeProcessorsManager> processors(new CFakeProcessorsManager());
    CFakeProcessor* processor = new CFakeProcessor(kImage, kShare);
    processors->registerProcessor(processor);
    processor->release();
    CRefHolder<CContentManager> manager(new CContentManager(nullptr, fileSystem.get(), processors.get()));
    const std::string target = folder.file("shot.png");
    const CStringW path = tov::test::widePath(target);
    // Long enough for the budgets below to fall at different points: 0 stops at the start, 5000
    // half-way through, and 9999 is one byte short of the whole.
    const std::string text(10000, 'n');
    tov::test::writeDiskFile(target, "the old file");
    CRefHolder<CFakeContent> image(new CFakeContent(CCreationParams(nullptr, u"img"), kImage, kShare, text));

    using tov::test::EWriteFault;
    const struct {
        const char* name;
        EWriteFault fault;
        int32_t budget;
    } cases[] = {
        {"open fails", EWriteFault::OpenFails, 0},
        {"the first write falls short", EWriteFault::WriteFallsShort, 0},
        {"a later write falls short", EWriteFault::WriteFallsShort, 5000},
        {"the close loses the last byte", EWriteFault::CloseLosesBytes, 9999},
        {"rename fails", EWriteFault::RenameFails, 0},
    };
    // The same manager, image and target go through all the faults in turn, so a failure must not
    // upset the next attempt either.
    for (const auto& c : cases) {
        fileSystem->fault = c.fault;
        fileSystem->budget = c.budget;
        EXPECT_FALSE(manager->saveContent(kImage, image.get(), path, 0)) << c.name;
        // A missing file reads as "none", which tells a deleted target apart from a changed one.
        EXPECT_EQ(tov::test::readDiskFile(target).value_or("none"), "the old file") << c.name;
        EXPECT_FALSE(std::filesystem::exists(target + ".tmp")) << c.name << ": the temporary file is removed";
    }
    fileSystem->fault = EWriteFault::None;
    // With the fault cleared the same objects save correctly, which shows that the failures above
    // came from the faults and not from the setup.
    EXPECT_TRUE(manager->saveContent(kImage, image.get(), path, 0));
    EXPECT_EQ(tov::test::readDiskFile(target).value_or("none"), text);
}

TEST_F(ContentManagerTest, DriverEventsKeepTheDriverAndReachCachedContentByPriority) {
    tov::video::SVideoParams params;
    CRefHolder<tov::video::CNullDriver> oldDriver(new tov::video::CNullDriver(params, nullptr));
    CRefHolder<tov::video::CNullDriver> newDriver(new tov::video::CNullDriver(params, nullptr));
    // A second manager is needed because the one in m_world was built without a driver. It uses
    // the same processors, so their events still end up in m_world.log.
    CRefHolder<CContentManager> manager(
        new CContentManager(oldDriver.get(), m_world.fileSystem.get(), m_world.processors.get()));
    EXPECT_EQ(manager->getEventCategoryMask(), tov::EVENT_CATEGORY_DEVICE);
    EXPECT_EQ(manager->getVideoDriver(), oldDriver.get());
    // The manager takes its own reference next to the holder's.
    EXPECT_EQ(oldDriver->getReferenceCount(), 2);

    // Registered from the highest priority to the lowest; the log at the end shows the image, with
    // 1, ahead of the frame, with 2.
    m_world.addProcessor(kAtlasTexture, kShare, 2);
    m_world.addProcessor(kImage, kShare, 1);
    m_world.addProcessor(kScene, 0, 0);
    // A cached frame and image, a type whose entries are all gone, and a type without a processor.
    for (uint32_t type : {kAtlasTexture, kImage, kScene, uint32_t(tov::content::CONTENT_TYPE_FONT)}) {
        CFakeContent* object =
            new CFakeContent(CCreationParams(manager.get(), u"events/x"), type, kShare, "x");
        EXPECT_TRUE(manager->addContentWithOwnKey(object));
        object->release();
    }
    IContentObject* gone = manager->findContent(kScene, CCreationParams(manager.get(), u"events/x"));
    // Leaves the scene type with a processor but no entries, so the log must have no line for it.
    // The pointer was borrowed from the cache and is not to be used after this.
    manager->removeContent(gone);

    CRefHolder<CEventVideoDriverReleased> released(new CEventVideoDriverReleased());
    EXPECT_FALSE(manager->dispatch(EVENT_PHASE_HANDLER_THEN_CHILDREN, released.get()));
    EXPECT_EQ(manager->getVideoDriver(), nullptr);
    // Only this test's holder is left: on release the manager gives up its reference, so it cannot
    // keep a released driver alive.
    EXPECT_EQ(oldDriver->getReferenceCount(), 1);

    CRefHolder<CEventVideoDriverCreated> created(new CEventVideoDriverCreated(newDriver.get()));
    EXPECT_FALSE(manager->dispatch(EVENT_PHASE_HANDLER_THEN_CHILDREN, created.get()));
    EXPECT_EQ(manager->getVideoDriver(), newDriver.get());
    // The holder and the manager; the event object, still alive here, adds no reference of its
    // own.
    EXPECT_EQ(newDriver->getReferenceCount(), 2);
    EXPECT_FALSE(manager->dispatch(EVENT_PHASE_HANDLER_THEN_CHILDREN, created.get()));
    EXPECT_EQ(newDriver->getReferenceCount(), 2) << "the same driver again adds nothing";

    // Three dispatches times the two types that have both a processor and a cached object give six
    // lines. Sending the same driver again adds no reference, yet the cached content is told about
    // it a second time.
    EXPECT_EQ(m_world.log, (std::vector<std::string>{
                               "imag content event 10: 1 cached, driver held: no",
                               "atex content event 10: 1 cached, driver held: no",
                               "imag content event 11: 1 cached, driver held: no",
                               "atex content event 11: 1 cached, driver held: no",
                               "imag content event 11: 1 cached, driver held: no",
                               "atex content event 11: 1 cached, driver held: no",
                           }));
    // Dropping the manager returns its driver reference and frees its cached objects, which the
    // fixture's count of live content needs as well.
    manager.set(nullptr);
    EXPECT_EQ(newDriver->getReferenceCount(), 1);
}
