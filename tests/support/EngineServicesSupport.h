#pragma once

#include "engine/platform/EngineServices.h"

#include <vector>

namespace tov {

class IReferenceCounted;

namespace test {

// One registry of the engine services, named for messages.
struct SServicesRegistry {
    const char* name;
    IReferenceCounted* object;
    // Where the whole object starts (its count part may lie inside it).
    const void* address;
};

// The services' registries in the order the services make and release them.
std::vector<SServicesRegistry> registriesInOrder(const CEngineServices& services);

} // namespace test
} // namespace tov
