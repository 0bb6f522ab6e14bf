#pragma once

#include "engine/platform/host/HostModules.h"
#include "engine/platform/host/d3d/D3DX9.h"
#include "engine/platform/host/d3d/Direct3D9.h"
#include "engine/video/backends/D3DProgramRenderer.h"

#include <cstdint>

namespace tov {
namespace video {

// The D3DX 9 functions the shader renderers look up by name in "d3dx9_" + 30 + ".dll".
enum ED3DX9Function : uint32_t {
    D3DX9_ASSEMBLE_SHADER = 0,
    D3DX9_ASSEMBLE_SHADER_FROM_FILE = 1,
    D3DX9_COMPILE_SHADER = 2,
    D3DX9_COMPILE_SHADER_FROM_FILE = 3,
};

// The function, found on first use and kept for the process; null, with "Could not load shader
// function " + its name + " from dll, shaders disabled: " + the file name at ERR the first time,
// when the library or the function is missing (later calls answer null at once). Main thread only.
host::HostFunction loadD3DX9Function(ED3DX9Function function);

// A material drawn by shader programs in assembly text on the Direct3D 9 face; applying it keeps
// the vertex shader it replaces and taking it off puts that one back.
class CD3D9AsmShaderRenderer : public CD3DProgramRenderer {
public:
    // Holds one reference to callback and to baseRenderer; shaders are made on device9, states
    // set through device.
    CD3D9AsmShaderRenderer(ID3DDeviceCalls* device, host::d3d::IDirect3DDevice9* device9,
                           IShaderConstantsCallback* callback, CMaterialRenderer* baseRenderer,
                           int32_t userData);

    // Assembles and creates the programs (a null text: none of that kind); false, with the lines
    // of the failure, when one cannot be made.
    bool build(const char* vertexProgram, const char* pixelProgram);

protected:
    // Releases the shaders.
    ~CD3D9AsmShaderRenderer() override;

    void assemble(const char* program, host::d3d::ID3DXBuffer** code,
                  host::d3d::ID3DXBuffer** errors) override;
    bool createVertexShader(host::d3d::ID3DXBuffer* code) override;
    bool createPixelShader(host::d3d::ID3DXBuffer* code) override;
    bool hasPrograms() const override { return m_vertexShader || m_pixelShader; }
    void applyPrograms() override;
    void removePrograms() override;

    host::d3d::IDirect3DDevice9* m_device9;
    host::d3d::IDirect3DVertexShader9* m_vertexShader = nullptr;
    host::d3d::IDirect3DVertexShader9* m_savedVertexShader = nullptr;
    host::d3d::IDirect3DPixelShader9* m_pixelShader = nullptr;
};

// A material drawn by high-level programs, with their constant tables for named variables.
class CD3D9HlslShaderRenderer final : public CD3D9AsmShaderRenderer {
public:
    CD3D9HlslShaderRenderer(ID3DDeviceCalls* device, host::d3d::IDirect3DDevice9* device9,
                            IShaderConstantsCallback* callback, CMaterialRenderer* baseRenderer,
                            int32_t userData);

    // Compiles and creates the programs for the targets (vertex 0-3: "vs_1_1" ... "vs_3_0", pixel
    // 0-7: "ps_1_1" ... "ps_3_0"); false, with the lines of the failure, when one cannot be made
    // or a target is outside its range.
    bool build(const char* vertexProgram, const char* vertexEntryPoint, uint32_t vertexTarget,
               const char* pixelProgram, const char* pixelEntryPoint, uint32_t pixelTarget);

    bool prepareDraw(IRenderStateServices* services, uint32_t vertexType) override;
    // Writes count floats into the named constant of the vertex or pixel program; a name the
    // program lacks logs the constants it has.
    bool setShaderVariable(bool vertexShader, const char* name, const float* floats, int32_t count) override;

protected:
    // Releases the constant tables first.
    ~CD3D9HlslShaderRenderer() override;

private:
    bool compile(bool vertex, const char* program, const char* entryPoint, uint32_t target);

    host::d3d::ID3DXConstantTable* m_vertexConstants = nullptr;
    host::d3d::ID3DXConstantTable* m_pixelConstants = nullptr;
};

} // namespace video
} // namespace tov
