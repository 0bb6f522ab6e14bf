#pragma once

#include "engine/platform/host/d3d/D3DTypes.h"
#include "engine/platform/host/d3d/D3DXBuffer.h"

#include <cstdint>

namespace tov {
namespace host {
namespace d3d {

// The D3DX 8 shader assembler as the Direct3D 8 driver links it. The library does not exist on
// this host: the stand-in assembles nothing and reports no error (no code, no error text), so
// shader materials cannot be built; tests put an assembler of their own in its place.

// The assembler's form: source text of length bytes, flags; the constants, code and error
// buffers the caller wants (null: not wanted), each handed out with one reference for the caller.
using TD3DX8AssembleShader = TResult (*)(const void* source, uint32_t length, uint32_t flags,
                                         ID3DXBuffer** constants, ID3DXBuffer** code, ID3DXBuffer** errors);

// Assembles through the assembler in place (the stand-in's unless replaced). Main thread only.
TResult d3dx8AssembleShader(const void* source, uint32_t length, uint32_t flags, ID3DXBuffer** constants,
                            ID3DXBuffer** code, ID3DXBuffer** errors);
// Puts assembler in place (null: the stand-in's again) and returns the one in place before (null
// for the stand-in's).
TD3DX8AssembleShader setD3DX8Assembler(TD3DX8AssembleShader assembler);

} // namespace d3d
} // namespace host
} // namespace tov
