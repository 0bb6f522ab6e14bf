#pragma once

#include "engine/platform/host/d3d/D3DXBuffer.h"
#include "engine/video/backends/D3DMaterialRenderers.h"

#include <cstdint>
#include <string>

namespace tov {
namespace video {

class IShaderConstantsCallback;

// What the assembly-program renderers of both Direct3D drivers share: a material drawn by vertex
// and pixel programs, the fixed states coming from a base renderer (may be null) and the
// constants from the caller's callback (may be null). A face supplies the assembler and its
// shader objects.
class CD3DProgramRenderer : public CD3DMaterialRenderer {
public:
    // Holds one reference to callback and to baseRenderer.
    CD3DProgramRenderer(ID3DDeviceCalls* device, IShaderConstantsCallback* callback,
                        CMaterialRenderer* baseRenderer, int32_t userData);

    // When the type changes or resetAll: the programs and the base renderer's states; always the
    // callback's onMaterialSet and the basic states.
    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override;
    // Takes the programs off (as the face does it), then the base renderer's states.
    void endMaterial() override;
    // Asks the callback for the constants when there is a program.
    bool prepareDraw(IRenderStateServices* services, uint32_t vertexType) override;
    // The base renderer's answer; false without one.
    bool isTransparent() const override;

protected:
    // Releases the callback and the base renderer.
    ~CD3DProgramRenderer() override;

    // Assembles the programs (a null text: none of that kind) and makes their shaders; false, with
    // the lines of the failure, when one cannot be made.
    bool buildAssembly(const char* vertexProgram, const char* pixelProgram);

    // The face's part: assembling a text into code and errors (each null when none), making the
    // shaders from code (null: none came), whether they exist, setting and taking them off.
    virtual void assemble(const char* program, host::d3d::ID3DXBuffer** code,
                          host::d3d::ID3DXBuffer** errors) = 0;
    virtual bool createVertexShader(host::d3d::ID3DXBuffer* code) = 0;
    virtual bool createPixelShader(host::d3d::ID3DXBuffer* code) = 0;
    virtual bool hasPrograms() const = 0;
    virtual void applyPrograms() = 0;
    virtual void removePrograms() = 0;

    IShaderConstantsCallback* m_callback;
    CMaterialRenderer* m_baseRenderer;
    int32_t m_userData;
};

// The text of a buffer the library handed out (it need not end with a zero byte).
std::string getD3DXBufferText(host::d3d::ID3DXBuffer* buffer);
// The code of a buffer as 32-bit tokens, and their count.
const uint32_t* getD3DXCodeWords(host::d3d::ID3DXBuffer* code);
uint32_t getD3DXCodeWordCount(host::d3d::ID3DXBuffer* code);
// Releases buffer when there is one and forgets it.
void releaseD3DXBuffer(host::d3d::ID3DXBuffer*& buffer);

} // namespace video
} // namespace tov
