/*
 * Forwards shader assembly to one process-wide function pointer that can be swapped, falling back
 * to a built-in function that produces nothing while the pointer is null.
 */
#include "engine/platform/host/d3d/D3DX8.h"

#include <initializer_list>

namespace tov {
namespace host {
namespace d3d {

namespace {

// What the missing library gives: success, with nothing.
TResult assembleNothing(const void*, uint32_t, uint32_t, ID3DXBuffer** constants, ID3DXBuffer** code,
                        ID3DXBuffer** errors) {
    // Each output may be null when not wanted. Clearing the others keeps a caller that sees
    // success from using a stale pointer as a buffer.
    for (ID3DXBuffer** output : {constants, code, errors}) {
        if (output) {
            *output = nullptr;
        }
    }
    return D3D_OK;
}

TD3DX8AssembleShader g_assembler = nullptr;

} // namespace

TResult d3dx8AssembleShader(const void* source, uint32_t length, uint32_t flags, ID3DXBuffer** constants,
                            ID3DXBuffer** code, ID3DXBuffer** errors) {
    const TD3DX8AssembleShader assembler = g_assembler ? g_assembler : &assembleNothing;
    return assembler(source, length, flags, constants, code, errors);
}

TD3DX8AssembleShader setD3DX8Assembler(TD3DX8AssembleShader assembler) {
    const TD3DX8AssembleShader previous = g_assembler;
    g_assembler = assembler;
    return previous;
}

} // namespace d3d
} // namespace host
} // namespace tov
