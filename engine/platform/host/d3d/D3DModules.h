#pragma once

#include "engine/platform/host/HostModules.h"

namespace tov {
namespace host {
namespace d3d {

// The signature of "Direct3DCreate9" as a caller casts the looked-up function back to it.
class IDirect3D9;
using TDirect3DCreate9 = IDirect3D9* (*)(uint32_t sdkVersion);

// Registers the stand-in's "d3d9.dll" (exporting "Direct3DCreate9") with registry; false when the
// name is taken. The D3DX library stays unregistered: the drivers take their path for a missing
// one.
bool registerDirect3DModules(CModuleRegistry& registry);

} // namespace d3d
} // namespace host
} // namespace tov
