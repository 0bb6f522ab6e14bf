#pragma once

#include "engine/platform/host/d3d/D3DXBuffer.h"
#include "engine/platform/host/d3d/Direct3D9.h"

#include <cstdint>

namespace tov {
namespace host {
namespace d3d {

// The face of the D3DX 9 shader library as the Direct3D 9 driver looks it up by name. The library
// itself does not exist on this host: nothing registers it, so the driver takes its path for a
// missing library; tests register a module of their own under its name with functions of these
// types.

// The library's file name.
constexpr const char* kD3DX9ModuleName = "d3dx9_30.dll";

// A constant of a compiled program, named by a handle the table gives (0: none).
using TConstantHandle = uintptr_t;

struct SConstantTableDesc {
    const char* creator = "";
    uint32_t version = 0;
    // Constants at the top level of the table.
    uint32_t constants = 0;
};

enum ERegisterSet : uint32_t { D3DXRS_BOOL = 0, D3DXRS_INT4 = 1, D3DXRS_FLOAT4 = 2, D3DXRS_SAMPLER = 3 };

struct SConstantDesc {
    // Owned by the table; valid while it lives.
    const char* name = "";
    uint32_t registerSet = D3DXRS_FLOAT4;
    uint32_t registerIndex = 0;
    uint32_t registerCount = 0;
    uint32_t bytes = 0;
};

// The constants a compiled high-level program reads, with their registers.
class ID3DXConstantTable : public IUnknownObject {
public:
    virtual TResult getDesc(SConstantTableDesc* desc) = 0;
    // The constant at index under parent (0: the top level); 0 when there is none.
    virtual TConstantHandle getConstant(TConstantHandle parent, uint32_t index) = 0;
    // The constant named name under parent (0: the top level); 0 when there is none.
    virtual TConstantHandle getConstantByName(TConstantHandle parent, const char* name) = 0;
    // Up to *count descriptions of constant into desc; *count becomes the number written.
    virtual TResult getConstantDesc(TConstantHandle constant, SConstantDesc* desc, uint32_t* count) = 0;
    // Writes count floats into the registers of constant on device.
    virtual TResult setFloatArray(IDirect3DDevice9* device, TConstantHandle constant, const float* values,
                                  uint32_t count) = 0;
    // Writes every constant's default value on device.
    virtual TResult setDefaults(IDirect3DDevice9* device) = 0;
};

// The library's entry points, as a caller casts the looked-up functions back to them. Outputs
// the caller does not want may be null; each buffer handed out carries one reference for the
// caller.
using TD3DXAssembleShader = TResult (*)(const char* source, uint32_t length, const void* defines,
                                        void* include, uint32_t flags, ID3DXBuffer** shader,
                                        ID3DXBuffer** errors);
using TD3DXAssembleShaderFromFileA = TResult (*)(const char* file, const void* defines, void* include,
                                                 uint32_t flags, ID3DXBuffer** shader, ID3DXBuffer** errors);
using TD3DXCompileShader = TResult (*)(const char* source, uint32_t length, const void* defines,
                                       void* include, const char* function, const char* profile,
                                       uint32_t flags, ID3DXBuffer** shader, ID3DXBuffer** errors,
                                       ID3DXConstantTable** constants);
using TD3DXCompileShaderFromFileA = TResult (*)(const char* file, const void* defines, void* include,
                                                const char* function, const char* profile, uint32_t flags,
                                                ID3DXBuffer** shader, ID3DXBuffer** errors,
                                                ID3DXConstantTable** constants);

} // namespace d3d
} // namespace host
} // namespace tov
