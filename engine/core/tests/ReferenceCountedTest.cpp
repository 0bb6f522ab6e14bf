/*
 * Checks intrusive reference counting: the count itself, the helpers that release or replace a
 * pointer in a slot, the casts based on type ids, and the CRefHolder class. Small local classes
 * stand in for real ones, and some of their destructors raise a shared counter, so a test can see
 * when an object dies. An object starts with one reference, owned by whoever created it, and the
 * tests follow that reference as it is kept, handed over or given up.
 */
#include "engine/core/ReferenceCounted.h"

#include <gtest/gtest.h>

namespace {

// Raised by the destructors of Counted and Root. A test that reads it must reset it first, because
// it carries over from one test to the next.
int g_deleted = 0;

struct Counted : tov::IReferenceCounted {
    ~Counted() override { ++g_deleted; }
};

// A small family shaped like the node classes: a root with id 0, a derived class with id 5.
struct Root : virtual tov::IReferenceCounted {
    static int32_t getStaticTypeId() { return 0; }
    virtual int32_t getTypeId() const { return 0; }
    virtual bool isKindOf(int32_t id) const { return id == 0; }
    ~Root() override { ++g_deleted; }
};

struct Control : Root {
    static int32_t getStaticTypeId() { return 5; }
    int32_t getTypeId() const override { return 5; }
    // Each class accepts its own id and then asks its base, so a LevelNode answers to 1100, 6, 5
    // and 0. An override that skipped the base call would break casts to the classes above it.
    bool isKindOf(int32_t id) const override { return id == 5 || Root::isKindOf(id); }
};

struct Scene : Control {
    static int32_t getStaticTypeId() { return 6; }
    int32_t getTypeId() const override { return 6; }
    bool isKindOf(int32_t id) const override { return id == 6 || Control::isKindOf(id); }
};

// A class whose node part is not its first base, as with the game's level nodes.
struct Task {
    virtual ~Task() = default;
    // Data in the first base keeps the Scene part away from the start of a LevelNode, which the
    // pointer adjustment test depends on.
    int64_t pad[2] = {0, 0};
};
struct LevelNode : Task, Scene {
    static int32_t getStaticTypeId() { return 1100; }
    int32_t getTypeId() const override { return 1100; }
    bool isKindOf(int32_t id) const override { return id == 1100 || Scene::isKindOf(id); }
};

struct Other : tov::IReferenceCounted {
    static int32_t getStaticTypeId() { return 77; }
    bool isKindOf(int32_t id) const { return id == 77; }
};

} // namespace

TEST(ReferenceCounted, CountStartsAtOneAndTheLastReleaseDeletes) {
    g_deleted = 0;
    Counted* object = new Counted;
    EXPECT_EQ(object->getReferenceCount(), 1);
    EXPECT_EQ(object->addRef(), object);
    // The result tells whether this call deleted the object, so after true the pointer must not be
    // used.
    EXPECT_FALSE(object->release());
    EXPECT_EQ(object->getReferenceCount(), 1);
    EXPECT_EQ(g_deleted, 0);
    EXPECT_TRUE(object->release());
    EXPECT_EQ(g_deleted, 1);
}

TEST(ReferenceCounted, AddRefIfNotNullReturnsItsArgument) {
    Counted* none = nullptr;
    EXPECT_EQ(tov::IReferenceCounted::addRefIfNotNull(none), nullptr);
    Counted* object = new Counted;
    EXPECT_EQ(tov::IReferenceCounted::addRefIfNotNull(object), object);
    EXPECT_EQ(object->getReferenceCount(), 2);
    object->release();
    object->release();
}

TEST(ReferenceCounted, ReleaseContentThroughAVirtualBase) {
    g_deleted = 0;
    Scene* slot = new Scene;
    // The second reference keeps the object alive through releaseContent, so that keep can still
    // be read afterwards.
    slot->addRef();
    Scene* keep = slot;
    tov::releaseContent(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(keep->getReferenceCount(), 1);
    EXPECT_EQ(g_deleted, 0);
    // The pointer is copied without addRef: the slot simply takes over the one reference left, and
    // the next call deletes the object.
    slot = keep;
    tov::releaseAndClear(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(g_deleted, 1);
    // An empty slot must be accepted and stay empty.
    tov::releaseContent(slot);
    EXPECT_EQ(slot, nullptr);
}

TEST(ReferenceCounted, CastToFollowsTheTypeTest) {
    Scene* scene = new Scene;
    Root* asRoot = scene;
    EXPECT_EQ(tov::castTo<Control>(asRoot), scene);
    EXPECT_TRUE(tov::isKindOf<Root>(asRoot));
    EXPECT_TRUE(tov::isKindOf<Control>(asRoot));
    Root* plain = new Root;
    EXPECT_EQ(tov::castTo<Control>(plain), nullptr);
    Root* none = nullptr;
    EXPECT_EQ(tov::castTo<Control>(none), nullptr);
    scene->release();
    plain->release();
}

TEST(ReferenceCounted, CastToAdjustsThePointerWhenTheNodePartIsNotFirst) {
    LevelNode* level = new LevelNode;
    Root* asRoot = level;
    // Makes sure that the two addresses really differ; otherwise the casts below would pass even
    // without an adjustment.
    ASSERT_NE(static_cast<void*>(asRoot), static_cast<void*>(level));
    EXPECT_EQ(tov::castTo<LevelNode>(asRoot), level);
    EXPECT_EQ(tov::castTo<Scene>(asRoot), static_cast<Scene*>(level));
    level->release();
}

TEST(ReferenceCounted, CastToAcrossUnrelatedTypesIsNull) {
    Other* other = new Other;
    EXPECT_EQ(tov::castTo<Other>(other), other);
    Scene* scene = new Scene;
    // The type id decides: a Scene does not answer to 77, so the cast gives null instead of a
    // wrongly typed pointer.
    EXPECT_EQ(tov::castTo<Other>(static_cast<Root*>(scene)), nullptr);
    other->release();
    scene->release();
}

TEST(ReferenceCounted, HolderAddsTheNewReferenceBeforeReleasingTheOld) {
    // The old object owns the new one: releasing the old first would leave the holder dangling.
    struct Owner : tov::IReferenceCounted {
        Counted* child = new Counted;
        ~Owner() override { child->release(); }
    };
    g_deleted = 0;
    Owner* owner = new Owner;
    tov::core::CRefHolder<tov::IReferenceCounted> holder(owner);
    tov::core::CRefHolder<tov::IReferenceCounted> childHolder;
    // The set method takes over a reference without adding one, so the child needs the addRef on
    // the next line to reach a count of 2.
    childHolder.set(owner->child);
    owner->child->addRef(); // the owner keeps its own reference
    // The child goes to 3, then the owner is deleted and its destructor gives one back. That
    // leaves 2, one for each holder, and no Counted object has died.
    holder = childHolder;
    EXPECT_EQ(g_deleted, 0);
    EXPECT_EQ(holder.get()->getReferenceCount(), 2);

    auto& same = holder;
    // Assigning a holder to itself must leave the count unchanged.
    holder = same;
    EXPECT_EQ(holder.get()->getReferenceCount(), 2);
    tov::core::CRefHolder<tov::IReferenceCounted> copy(holder);
    EXPECT_EQ(holder.get()->getReferenceCount(), 3);
}

TEST(ReferenceCounted, HolderReleasesOnDestruction) {
    g_deleted = 0;
    {
        tov::core::CRefHolder<Counted> holder;
        holder.set(new Counted);
        EXPECT_EQ(holder->getReferenceCount(), 1);
    }
    EXPECT_EQ(g_deleted, 1);
}

TEST(ReferenceCounted, ReplaceReferenceTakesOverTheCallersReference) {
    g_deleted = 0;
    Counted* slot = new Counted;
    // The old object loses its last reference, and the new one keeps a count of 1 because the slot
    // does not add its own.
    tov::replaceReference(slot, new Counted);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(slot->getReferenceCount(), 1);
    // The same object again: the slot keeps one reference, the one it took over. The optimiser
    // cannot see that the count stays above 0, so it warns of a use after the delete.
    slot->addRef();
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    // The count is 2 at this point, and replacing the object by itself gives up one of the two.
    // Without the addRef above, the object would be deleted while still in the slot.
    tov::replaceReference(slot, slot);
    EXPECT_EQ(slot->getReferenceCount(), 1);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    EXPECT_EQ(g_deleted, 1);
    tov::replaceReference(slot, static_cast<Counted*>(nullptr));
    EXPECT_EQ(g_deleted, 2);
}
