/*
 * Checks a registry that maps names to reference-counted objects and shares their ownership.
 * Registering under a new name adds one reference, a name already taken keeps its first object,
 * and lookups add none. Destroying the registry gives the references back in name order, which is
 * observed through objects that record their own death.
 */
#include "engine/io/NamedObjectRegistry.h"

#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tov::CNamedObjectRegistry;
using tov::IReferenceCounted;
using tov::core::CRandom;

TEST(NamedObjectRegistry, KeepsTheFirstObjectOfANameWithOneReference) {
    CNamedObjectRegistry* registry = new CNamedObjectRegistry();
    CRandom* first = new CRandom();
    CRandom* second = new CRandom();
    CRandom* other = new CRandom();

    registry->registerObject("Name", first);
    // The name is taken, so this call changes nothing, and the caller still owns the only
    // reference to the second object.
    registry->registerObject("Name", second);
    registry->registerObject("name", other);
    registry->registerObject("Null", nullptr);

    EXPECT_EQ(registry->findObject("Name"), static_cast<IReferenceCounted*>(first));
    EXPECT_EQ(registry->findObject("name"), static_cast<IReferenceCounted*>(other)) << "case matters";
    EXPECT_EQ(registry->findObject("Null"), nullptr);
    EXPECT_EQ(registry->findObject("Nam"), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(second->getReferenceCount(), 1) << "the refused object gains no reference";
    EXPECT_EQ(other->getReferenceCount(), 2);
    EXPECT_EQ(registry->findObject("Name")->getReferenceCount(), 2) << "finding adds no reference";

    // Drops the only reference to the registry, which destroys it and releases what it holds.
    registry->release();
    EXPECT_EQ(first->getReferenceCount(), 1) << "released once by the registry";
    EXPECT_EQ(other->getReferenceCount(), 1);
    first->release();
    second->release();
    other->release();
}

namespace {

// Appends its name to a shared record when it dies.
class CRecordedObject : public IReferenceCounted {
public:
    CRecordedObject(const char* name, std::vector<std::string>& deaths) : m_name(name), m_deaths(deaths) {}

protected:
    // Protected, so outside code cannot delete the object directly; it dies through its last
    // release.
    ~CRecordedObject() override { m_deaths.push_back(m_name); }

private:
    std::string m_name;
    // Held by reference, so the record must outlive the objects.
    std::vector<std::string>& m_deaths;
};

} // namespace

TEST(NamedObjectRegistry, DestructionReleasesEachRegistrationOnceInNameOrder) {
    std::vector<std::string> deaths;
    CNamedObjectRegistry* registry = new CNamedObjectRegistry();
    for (const char* name : {"b", "C", "a", "B"}) {
        CRecordedObject* object = new CRecordedObject(name, deaths);
        registry->registerObject(name, object);
        // Leaves the registry as the sole owner.
        object->release();
    }
    CRecordedObject* twice = new CRecordedObject("twice", deaths);
    registry->registerObject("z1", twice);
    registry->registerObject("z2", twice);
    EXPECT_EQ(twice->getReferenceCount(), 3);
    twice->release();
    EXPECT_TRUE(deaths.empty()) << "the registry keeps what it holds alive";

    registry->release();
    // Capitals have smaller byte values than small letters, hence B and C before a. Releasing z1
    // leaves one reference to the last object; z2 ends it.
    EXPECT_EQ(deaths, (std::vector<std::string>{"B", "C", "a", "b", "twice"}))
        << "names ordered by their bytes; an object under two names dies after its last one";
}
