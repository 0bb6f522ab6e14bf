#pragma once

#include "engine/platform/host/HostModules.h"

namespace tov {
namespace host {
namespace d3d {

// The signatures of "Direct3DCreate9" and "Direct3DCreate8" as a caller casts the looked-up
// functions back to them.
class IDirect3D9;
class IDirect3D8;
using TDirect3DCreate9 = IDirect3D9* (*)(uint32_t sdkVersion);
using TDirect3DCreate8 = IDirect3D8* (*)(uint32_t sdkVersion);

// Registers the stand-in's "d3d9.dll" (exporting "Direct3DCreate9") and "d3d8.dll" (exporting
// "Direct3DCreate8") with registry; false when a name is taken (the other is registered all the
// same). The D3DX library stays unregistered: the drivers take their path for a missing one.
bool registerDirect3DModules(CModuleRegistry& registry);

} // namespace d3d
} // namespace host
} // namespace tov
