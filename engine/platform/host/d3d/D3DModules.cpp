/*
 * Publishes the creation functions of both Direct3D faces as module exports, so a caller that
 * looks up "d3d9.dll" or "d3d8.dll" in the registry gets a host function to cast back to its
 * signature.
 */
#include "engine/platform/host/d3d/D3DModules.h"

#include "engine/platform/host/d3d/Direct3D8.h"
#include "engine/platform/host/d3d/Direct3D9.h"

namespace tov {
namespace host {
namespace d3d {

namespace {

bool registerEntryPoint(CModuleRegistry& registry, const char* module, const char* name,
                        HostFunction function) {
    SModuleFunction entry;
    entry.name = name;
    entry.function = function;
    return registry.registerModule(module, {entry});
}

} // namespace

bool registerDirect3DModules(CModuleRegistry& registry) {
    // Assigning to the typed pointers lets the compiler check both signatures before the casts
    // below erase them.
    const TDirect3DCreate9 create9 = &direct3DCreate9;
    const TDirect3DCreate8 create8 = &direct3DCreate8;
    const bool nine =
        registerEntryPoint(registry, "d3d9.dll", "Direct3DCreate9", reinterpret_cast<HostFunction>(create9));
    const bool eight =
        registerEntryPoint(registry, "d3d8.dll", "Direct3DCreate8", reinterpret_cast<HostFunction>(create8));
    // Both calls have already run here; placed inside the && a failed first one would skip the
    // second.
    return nine && eight;
}

} // namespace d3d
} // namespace host
} // namespace tov
