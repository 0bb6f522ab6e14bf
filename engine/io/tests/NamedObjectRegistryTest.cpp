#include "engine/io/NamedObjectRegistry.h"

#include "engine/core/Random.h"

#include <gtest/gtest.h>

using tov::CNamedObjectRegistry;
using tov::IReferenceCounted;
using tov::core::CRandom;

TEST(NamedObjectRegistry, KeepsTheFirstObjectOfANameWithOneReference) {
    CNamedObjectRegistry* registry = new CNamedObjectRegistry();
    CRandom* first = new CRandom();
    CRandom* second = new CRandom();
    CRandom* other = new CRandom();

    registry->registerObject("Name", first);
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

    registry->release();
    EXPECT_EQ(first->getReferenceCount(), 1) << "released once by the registry";
    EXPECT_EQ(other->getReferenceCount(), 1);
    first->release();
    second->release();
    other->release();
}
