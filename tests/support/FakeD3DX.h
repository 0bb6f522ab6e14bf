#pragma once

#include "engine/platform/host/d3d/D3DX8.h"
#include "engine/platform/host/d3d/D3DX9.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace test {

// A constant of a compiled program as the fake constant table lists it.
struct SFakeD3DXConstant {
    std::string name;
    uint32_t registerIndex = 0;
    uint32_t registerCount = 1;
};

// What the fake library answers to one assembly or compile call.
struct SFakeD3DXAnswer {
    host::d3d::TResult result = host::d3d::D3D_OK;
    // Shader code handed out (two tokens) or none.
    bool code = true;
    // Error text handed out; empty: no error buffer.
    std::string errors;
    // The constant table of a compile (none for an assembly).
    std::vector<SFakeD3DXConstant> constants;
};

// A stand-in for the D3DX 9 library and the D3DX 8 assembler with canned answers, for tests in programs of
// their own (its state is the process's, like the library's). Not thread-safe.
class CFakeD3DX {
public:
    // Registers "d3dx9_30.dll" with the process's module registry; a module already registered
    // under the name stays.
    static void registerModule();
    // The D3DX 8 assembler answering from the same queue (the calls recorded as
    // "D3DXAssembleShader"), to put in place with setD3DX8Assembler.
    static host::d3d::TD3DX8AssembleShader assembler8();
    // Forgets the queued answers and the recorded calls; the default answer becomes success with
    // code and no constants.
    static void reset();
    // Answers the next call with answer; calls beyond the queue get the default answer.
    static void queue(const SFakeD3DXAnswer& answer);
    static SFakeD3DXAnswer& defaultAnswer();
    // The calls so far: "D3DXAssembleShader" or "D3DXCompileShader <entry> <target>".
    static const std::vector<std::string>& calls();
    // The constants written through the tables: "<name> <count>", and "defaults" for each
    // setDefaults.
    static const std::vector<std::string>& writes();
};

} // namespace test
} // namespace tov
