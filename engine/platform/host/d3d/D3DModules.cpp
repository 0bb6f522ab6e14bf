#include "engine/platform/host/d3d/D3DModules.h"

#include "engine/platform/host/d3d/Direct3D9.h"

namespace tov {
namespace host {
namespace d3d {

bool registerDirect3DModules(CModuleRegistry& registry) {
    const TDirect3DCreate9 create = &direct3DCreate9;
    SModuleFunction function;
    function.name = "Direct3DCreate9";
    function.function = reinterpret_cast<HostFunction>(create);
    return registry.registerModule("d3d9.dll", {function});
}

} // namespace d3d
} // namespace host
} // namespace tov
