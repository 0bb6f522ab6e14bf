/*
 * Turns shader assembly text into Direct3D 8 shader handles and binds them while their material is
 * in use. build passes both texts to the inherited buildAssembly, and the overrides supply the
 * steps of this face: assembling, creating, setting and clearing. A handle of 0 means no shader of
 * that kind, which the destructor, applyPrograms and removePrograms test before they touch the
 * device.
 */
#include "engine/video/backends/D3D8ShaderRenderer.h"

#include "engine/core/Logger.h"
#include "engine/platform/host/d3d/D3DX8.h"
#include "engine/video/VideoTypes.h"

#include <cstring>

namespace tov {
namespace video {

using namespace host::d3d;

namespace {

// The face reads code up to its end token, so code without one inside its buffer makes no shader.
bool hasCodeEnd(ID3DXBuffer* code) {
    const uint32_t* words = getD3DXCodeWords(code);
    const uint32_t count = getD3DXCodeWordCount(code);
    // A null word pointer skips the loop, so missing code is answered like unterminated code.
    for (uint32_t i = 0; words && i < count; ++i) {
        if (words[i] == D3DVS_END()) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<uint32_t> makeD3D8VertexDeclaration(uint32_t vertexKind) {
    // The fields of each record kind, in their order (Vertex.h).
    static const std::vector<uint32_t> kFields[] = {
        {D3DVSDT_FLOAT3, D3DVSDT_D3DCOLOR, D3DVSDT_FLOAT2},
        {D3DVSDT_FLOAT3, D3DVSDT_D3DCOLOR, D3DVSDT_FLOAT2, D3DVSDT_FLOAT2},
        {D3DVSDT_FLOAT3, D3DVSDT_FLOAT3, D3DVSDT_D3DCOLOR, D3DVSDT_FLOAT2},
        {D3DVSDT_FLOAT3, D3DVSDT_FLOAT3, D3DVSDT_D3DCOLOR, D3DVSDT_FLOAT2, D3DVSDT_FLOAT2},
        {D3DVSDT_FLOAT3, D3DVSDT_FLOAT3, D3DVSDT_D3DCOLOR, D3DVSDT_FLOAT2, D3DVSDT_FLOAT3, D3DVSDT_FLOAT3},
    };
    // The table has one row a kind, so a kind past VERTEX_TANGENTS has to be replaced before it
    // indexes outside it.
    const std::vector<uint32_t>& fields = kFields[vertexKind <= VERTEX_TANGENTS ? vertexKind : VERTEX_2D];
    std::vector<uint32_t> declaration = {D3DVSD_STREAM(0)};
    for (uint32_t i = 0; i < fields.size(); ++i) {
        // The field's index is its register number, so a field can move between kinds: the colour
        // is register 1 for kind 0 but register 2 for kind 2, after the normal.
        declaration.push_back(D3DVSD_REG(i, fields[i]));
    }
    declaration.push_back(D3DVSD_END());
    return declaration;
}

CD3D8AsmShaderRenderer::CD3D8AsmShaderRenderer(ID3DDeviceCalls* device, IDirect3DDevice8* device8,
                                               IShaderConstantsCallback* callback,
                                               CMaterialRenderer* baseRenderer, int32_t userData,
                                               uint32_t vertexKind)
    : CD3DProgramRenderer(device, callback, baseRenderer, userData), m_device8(device8),
      m_vertexKind(vertexKind) {}

CD3D8AsmShaderRenderer::~CD3D8AsmShaderRenderer() {
    // Deleting needs a live device, so the renderer must go before the device is released.
    if (m_vertexShader) {
        m_device8->deleteVertexShader(m_vertexShader);
    }
    if (m_pixelShader) {
        m_device8->deletePixelShader(m_pixelShader);
    }
}

bool CD3D8AsmShaderRenderer::build(const char* vertexProgram, const char* pixelProgram) {
    return buildAssembly(vertexProgram, pixelProgram);
}

void CD3D8AsmShaderRenderer::assemble(const char* program, ID3DXBuffer** code, ID3DXBuffer** errors) {
    d3dx8AssembleShader(program, uint32_t(std::strlen(program)), 0, nullptr, code, errors);
}

bool CD3D8AsmShaderRenderer::createVertexShader(ID3DXBuffer* code) {
    // Checked first because the create call gets a bare pointer without a length.
    if (!hasCodeEnd(code)) {
        return false;
    }
    const std::vector<uint32_t> declaration = makeD3D8VertexDeclaration(m_vertexKind);
    return succeeded(
        m_device8->createVertexShader(declaration.data(), getD3DXCodeWords(code), &m_vertexShader, 0));
}

bool CD3D8AsmShaderRenderer::createPixelShader(ID3DXBuffer* code) {
    return hasCodeEnd(code) &&
           succeeded(m_device8->createPixelShader(getD3DXCodeWords(code), &m_pixelShader));
}

void CD3D8AsmShaderRenderer::applyPrograms() {
    if (m_vertexShader && failed(m_device8->setVertexShader(m_vertexShader))) {
        core::getLogger()->log("Could not set vertex shader.", core::LOG_INFO);
    }
    if (m_pixelShader && failed(m_device8->setPixelShader(m_pixelShader))) {
        core::getLogger()->log("Could not set pixel shader.", core::LOG_INFO);
    }
}

void CD3D8AsmShaderRenderer::removePrograms() {
    // A vertex shader stays set: Direct3D 8 takes the vertex format through the same
    // setVertexShader call, so the next format replaces it.
    if (m_pixelShader) {
        m_device8->setPixelShader(0);
    }
}

} // namespace video
} // namespace tov
