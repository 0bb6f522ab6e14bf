/*
 * Lists the registries of the engine services as named entries that tests can walk in a fixed
 * order. The order is written out by hand here, so it has to change together with that of the
 * services. The entries are plain pointers and take no reference.
 */
#include "tests/support/EngineServicesSupport.h"

#include "engine/audio/SoundLoaderRegistry.h"
#include "engine/core/PropertyData.h"
#include "engine/core/Random.h"
#include "engine/gui/EmitterFactory.h"
#include "engine/io/Dictionary.h"
#include "engine/io/NamedObjectRegistry.h"
#include "engine/scene/NodeFactory.h"
#include "engine/video/ImageCodecRegistry.h"

namespace tov {
namespace test {

namespace {

SServicesRegistry entry(const char* name, IReferenceCounted* object) {
    // A dynamic_cast to void yields the start of the most derived object.
    return {name, object, dynamic_cast<const void*>(object)};
}

} // namespace

std::vector<SServicesRegistry> registriesInOrder(const CEngineServices& services) {
    return {
        entry("property-value factory", services.getPropertyDataFactory()),
        entry("sound loaders", services.getSoundLoaders()),
        entry("dictionary", services.getDictionary()),
        entry("named objects", services.getNamedObjects()),
        entry("image codecs", services.getImageCodecs()),
        entry("node factory", services.getNodeFactory()),
        entry("emitter factory", services.getEmitterFactory()),
        entry("random generator", services.getRandom()),
    };
}

} // namespace test
} // namespace tov
