#include "engine/platform/EngineServices.h"

#include "engine/audio/SoundLoaderRegistry.h"
#include "engine/core/PropertyData.h"
#include "engine/core/Random.h"
#include "engine/gui/EmitterFactory.h"
#include "engine/io/Dictionary.h"
#include "engine/io/NamedObjectRegistry.h"
#include "engine/scene/NodeFactory.h"
#include "engine/video/ImageCodecRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

using tov::CEngineServices;
using tov::getEngineServices;
using tov::IReferenceCounted;

namespace {

struct SRegistry {
    const char* name;
    IReferenceCounted* object;
};

std::vector<SRegistry> registriesOf(const CEngineServices& services) {
    return {
        {"property-value factory", services.getPropertyDataFactory()},
        {"sound loaders", services.getSoundLoaders()},
        {"dictionary", services.getDictionary()},
        {"named objects", services.getNamedObjects()},
        {"image codecs", services.getImageCodecs()},
        {"node factory", services.getNodeFactory()},
        {"emitter factory", services.getEmitterFactory()},
        {"random generator", services.getRandom()},
    };
}

} // namespace

TEST(EngineServices, EachRegistryExistsOnceWithTheServicesOnlyReference) {
    CEngineServices services;
    std::set<IReferenceCounted*> distinct;
    for (int pass = 0; pass < 2; ++pass) {
        for (const SRegistry& registry : registriesOf(services)) {
            ASSERT_NE(registry.object, nullptr) << registry.name;
            EXPECT_EQ(registry.object->getReferenceCount(), 1)
                << registry.name << ": getters add no reference";
            distinct.insert(registry.object);
        }
    }
    EXPECT_EQ(distinct.size(), 8u) << "the same objects on every call";
}

TEST(EngineServices, TheRandomGeneratorContinuesItsSequenceAcrossCalls) {
    CEngineServices services;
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
