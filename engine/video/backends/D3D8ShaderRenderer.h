#pragma once

#include "engine/platform/host/d3d/Direct3D8.h"
#include "engine/video/backends/D3DProgramRenderer.h"

#include <cstdint>
#include <vector>

namespace tov {
namespace video {

// A material drawn by shader programs in assembly text on the Direct3D 8 face, assembled by the
// linked D3DX 8 assembler. Its vertex shader reads one stream laid out as the engine's record of
// the vertex kind it is made for; applying it does not keep the vertex shader it replaces, and
// taking it off clears only the pixel shader.
class CD3D8AsmShaderRenderer final : public CD3DProgramRenderer {
public:
    // Holds one reference to callback and to baseRenderer; shaders are made on device8 for
    // records of vertexKind, states set through device.
    CD3D8AsmShaderRenderer(ID3DDeviceCalls* device, host::d3d::IDirect3DDevice8* device8,
                           IShaderConstantsCallback* callback, CMaterialRenderer* baseRenderer,
                           int32_t userData, uint32_t vertexKind);

    // Assembles and creates the programs (a null text: none of that kind); false, with the lines
    // of the failure, when one cannot be made.
    bool build(const char* vertexProgram, const char* pixelProgram);
    // True when the material has a vertex program.
    bool hasVertexShader() const { return m_vertexShader != 0; }

protected:
    // Deletes the shaders through the device.
    ~CD3D8AsmShaderRenderer() override;

    void assemble(const char* program, host::d3d::ID3DXBuffer** code,
                  host::d3d::ID3DXBuffer** errors) override;
    bool createVertexShader(host::d3d::ID3DXBuffer* code) override;
    bool createPixelShader(host::d3d::ID3DXBuffer* code) override;
    bool hasPrograms() const override { return m_vertexShader != 0 || m_pixelShader != 0; }
    void applyPrograms() override;
    void removePrograms() override;

private:
    host::d3d::IDirect3DDevice8* m_device8;
    uint32_t m_vertexKind;
    uint32_t m_vertexShader = 0;
    uint32_t m_pixelShader = 0;
};

// The declaration of a vertex shader reading stream 0 as the record of vertexKind: one register
// a field, in the record's order (kind 2: float3, float3, colour, float2; kind 3 a second float2;
// kind 4 two float3 after them; kinds 0 and 1 without the normal). Any kind other than 1 to 4 is
// kind 0.
std::vector<uint32_t> makeD3D8VertexDeclaration(uint32_t vertexKind);

} // namespace video
} // namespace tov
