/*
 * Checks that a services object hands out the same registries on each call while holding the only
 * reference to them, and that the process-wide instance stays put while another one comes and
 * goes. Each test builds its own local CEngineServices. The last compares it with the one from
 * getEngineServices.
 */
#include "engine/platform/EngineServices.h"

#include "engine/core/Random.h"

#include "tests/support/EngineServicesSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

using tov::CEngineServices;
using tov::getEngineServices;
using tov::IReferenceCounted;
using tov::test::registriesInOrder;
using tov::test::SServicesRegistry;

TEST(EngineServices, EachRegistryExistsOnceWithTheServicesOnlyReference) {
    CEngineServices services;
    std::set<IReferenceCounted*> distinct;
    for (int pass = 0; pass < 2; ++pass) {
        for (const SServicesRegistry& registry : registriesInOrder(services)) {
            ASSERT_NE(registry.object, nullptr) << registry.name;
            EXPECT_EQ(registry.object->getReferenceCount(), 1)
                << registry.name << ": getters add no reference";
            distinct.insert(registry.object);
        }
    }
    // A registry rebuilt on the second pass would push this above 8; two registries sharing one
    // object would drop it below.
    EXPECT_EQ(distinct.size(), 8u) << "the same objects on every call";
}

TEST(EngineServices, TheRandomGeneratorContinuesItsSequenceAcrossCalls) {
    CEngineServices services;
    // Starts in the same state as the services' generator, so recreating that one per call would
    // repeat the first draw and fail.
    tov::core::CRandom* oracle = new tov::core::CRandom();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(services.getRandom()->next(), oracle->next()) << "draw " << i;
    }
    oracle->release();
}

TEST(EngineServices, TheProcessInstanceIsOneAndAPrivateOneNeverReplacesIt) {
    CEngineServices* current = getEngineServices();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(getEngineServices(), current);
    EXPECT_EQ(getEngineServices()->getRandom(), current->getRandom());
    {
        CEngineServices privateServices;
        EXPECT_EQ(getEngineServices(), current);
        EXPECT_NE(privateServices.getPropertyDataFactory(), current->getPropertyDataFactory());
    }
    EXPECT_EQ(getEngineServices(), current) << "destroying a private instance leaves the current one";
}
