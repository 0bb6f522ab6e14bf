/*
 * Builds materials from shader programs and switches their shaders on and off around drawing. The
 * assembler and the compiler are functions of the D3DX library, looked up at their first use and
 * kept in a table for the process. The code they produce becomes shader objects of the device,
 * which applyPrograms sets and removePrograms takes off again. The HLSL renderer shares that path
 * with the assembly renderer and adds the constant tables, through which variables are set by
 * name. A renderer has to be built before it is applied.
 */
#include "engine/video/backends/D3D9ShaderRenderers.h"

#include "engine/core/Logger.h"
#include "engine/video/RenderStateServices.h"
#include "engine/video/ShaderServices.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tov {
namespace video {

using namespace host::d3d;

namespace {

// The process's view of one library function: found once, or known missing once looked for.
struct SD3DX9Slot {
    const char* name;
    host::HostFunction function;
    // Tells a function that was looked for in vain from one not asked for yet, as both are null; a
    // missing one is therefore tried and logged only once.
    bool failed;
};

// Indexed by ED3DX9Function, so the order must match that enumeration.
SD3DX9Slot g_d3dx9Slots[] = {
    {"D3DXAssembleShader", nullptr, false},
    {"D3DXAssembleShaderFromFileA", nullptr, false},
    {"D3DXCompileShader", nullptr, false},
    {"D3DXCompileShaderFromFileA", nullptr, false},
};

// The library's assembler; without the library nothing is produced and the call succeeds.
TResult assembleShader(const char* program, ID3DXBuffer** code, ID3DXBuffer** errors) {
    const auto assemble = reinterpret_cast<TD3DXAssembleShader>(loadD3DX9Function(D3DX9_ASSEMBLE_SHADER));
    if (!assemble) {
        return D3D_OK;
    }
    return assemble(program, uint32_t(std::strlen(program)), nullptr, nullptr, 0, code, errors);
}

TResult compileShader(const char* program, const char* entryPoint, const char* target, ID3DXBuffer** code,
                      ID3DXBuffer** errors, ID3DXConstantTable** constants) {
    const auto compile = reinterpret_cast<TD3DXCompileShader>(loadD3DX9Function(D3DX9_COMPILE_SHADER));
    if (!compile) {
        // Success without code: a caller has to test the code buffer as well as the result.
        // CD3D9HlslShaderRenderer::compile then reports the shader as not built, with no message
        // of its own.
        return D3D_OK;
    }
    return compile(program, uint32_t(std::strlen(program)), nullptr, nullptr, entryPoint ? entryPoint : "",
                   target, 0, code, errors, constants);
}

// The target numbers of build are indexes into these two tables, so entries must keep their
// places: vertex target 3 is vs_3_0, pixel target 4 is ps_2_0.
const char* const kVertexTargets[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0"};
const char* const kPixelTargets[] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4",
                                     "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"};

} // namespace

host::HostFunction loadD3DX9Function(ED3DX9Function function) {
    SD3DX9Slot& slot = g_d3dx9Slots[function];
    // A known failure returns null here too, without a second attempt.
    if (slot.function || slot.failed) {
        return slot.function;
    }
    char fileName[32];
    std::snprintf(fileName, sizeof fileName, "d3dx9_%d.dll", 30);
    host::CModuleRegistry& modules = host::getModuleRegistry();
    // The library stays loaded: the functions found in it are kept for the process.
    const host::HostModule module = modules.loadModule(fileName);
    slot.function = module ? modules.getFunction(module, slot.name) : nullptr;
    if (!slot.function) {
        slot.failed = true;
        const std::string line = std::string("Could not load shader function ") + slot.name +
                                 " from dll, shaders disabled: " + fileName;
        core::getLogger()->log(line.c_str(), core::LOG_ERROR);
    }
    return slot.function;
}

CD3D9AsmShaderRenderer::CD3D9AsmShaderRenderer(ID3DDeviceCalls* device, IDirect3DDevice9* device9,
                                               IShaderConstantsCallback* callback,
                                               CMaterialRenderer* baseRenderer, int32_t userData)
    : CD3DProgramRenderer(device, callback, baseRenderer, userData), m_device9(device9) {}

CD3D9AsmShaderRenderer::~CD3D9AsmShaderRenderer() {
    if (m_vertexShader) {
        m_vertexShader->release();
    }
    // Still held when the renderer goes away between applyPrograms and removePrograms.
    if (m_savedVertexShader) {
        m_savedVertexShader->release();
    }
    if (m_pixelShader) {
        m_pixelShader->release();
    }
}

// The result is dropped, so the caller can judge only by the two buffers.
void CD3D9AsmShaderRenderer::assemble(const char* program, ID3DXBuffer** code, ID3DXBuffer** errors) {
    assembleShader(program, code, errors);
}

bool CD3D9AsmShaderRenderer::createVertexShader(ID3DXBuffer* code) {
    return succeeded(
        m_device9->createVertexShader(getD3DXCodeWords(code), getD3DXCodeWordCount(code), &m_vertexShader));
}

bool CD3D9AsmShaderRenderer::createPixelShader(ID3DXBuffer* code) {
    return succeeded(
        m_device9->createPixelShader(getD3DXCodeWords(code), getD3DXCodeWordCount(code), &m_pixelShader));
}

bool CD3D9AsmShaderRenderer::build(const char* vertexProgram, const char* pixelProgram) {
    return buildAssembly(vertexProgram, pixelProgram);
}

// Remembers the vertex shader found on the device so that removePrograms can put it back. With
// shader A set, the first call saves A; a second call finds this material's own shader and keeps
// A; removal sets A again. Failures to set a shader are logged and drawing goes on.
void CD3D9AsmShaderRenderer::applyPrograms() {
    if (m_vertexShader) {
        IDirect3DVertexShader9* current = nullptr;
        // The device adds a reference to the shader it returns, which is either released at once
        // or kept as that of m_savedVertexShader. Null means that no vertex shader was set.
        m_device9->getVertexShader(&current);
        // Applied again without being taken off (2D draws never take a material off): the
        // shader to give back is still the one saved first, not this material's own.
        if (current == m_vertexShader) {
            current->release();
        } else {
            if (m_savedVertexShader) {
                m_savedVertexShader->release();
            }
            m_savedVertexShader = current;
        }
        if (failed(m_device9->setVertexShader(m_vertexShader))) {
            core::getLogger()->log("Could not set vertex shader.", core::LOG_INFO);
        }
    }
    if (m_pixelShader && failed(m_device9->setPixelShader(m_pixelShader))) {
        core::getLogger()->log("Could not set pixel shader.", core::LOG_INFO);
    }
}

// The saved shader is released only after the device has it back, so it cannot be destroyed in
// between. The pixel shader is not saved: the stage simply returns to the fixed function.
void CD3D9AsmShaderRenderer::removePrograms() {
    if (m_vertexShader) {
        m_device9->setVertexShader(m_savedVertexShader);
        if (m_savedVertexShader) {
            m_savedVertexShader->release();
            m_savedVertexShader = nullptr;
        }
    }
    if (m_pixelShader) {
        m_device9->setPixelShader(nullptr);
    }
}

CD3D9HlslShaderRenderer::CD3D9HlslShaderRenderer(ID3DDeviceCalls* device, IDirect3DDevice9* device9,
                                                 IShaderConstantsCallback* callback,
                                                 CMaterialRenderer* baseRenderer, int32_t userData)
    : CD3D9AsmShaderRenderer(device, device9, callback, baseRenderer, userData) {}

CD3D9HlslShaderRenderer::~CD3D9HlslShaderRenderer() {
    if (m_vertexConstants) {
        m_vertexConstants->release();
    }
    if (m_pixelConstants) {
        m_pixelConstants->release();
    }
}

// Both targets are checked before anything is compiled, so even a missing program needs a target
// within range. If the vertex program fails, the pixel program is not tried.
bool CD3D9HlslShaderRenderer::build(const char* vertexProgram, const char* vertexEntryPoint,
                                    uint32_t vertexTarget, const char* pixelProgram,
                                    const char* pixelEntryPoint, uint32_t pixelTarget) {
    if (vertexTarget >= sizeof(kVertexTargets) / sizeof(kVertexTargets[0])) {
        core::getLogger()->log("Invalid HLSL vertex shader compilation target", core::LOG_INFO);
        return false;
    }
    if (pixelTarget >= sizeof(kPixelTargets) / sizeof(kPixelTargets[0])) {
        core::getLogger()->log("Invalid HLSL pixel shader compilation target", core::LOG_INFO);
        return false;
    }
    return compile(true, vertexProgram, vertexEntryPoint, vertexTarget) &&
           compile(false, pixelProgram, pixelEntryPoint, pixelTarget);
}

bool CD3D9HlslShaderRenderer::compile(bool vertex, const char* program, const char* entryPoint,
                                      uint32_t target) {
    // A missing program is no error; that half of the pipeline stays without a shader.
    if (!program) {
        return true;
    }
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // A reference to the member itself, so the compiler stores the table where prepareDraw and
    // setShaderVariable look for it.
    ID3DXConstantTable*& constants = vertex ? m_vertexConstants : m_pixelConstants;
    const TResult result =
        compileShader(program, entryPoint, vertex ? kVertexTargets[target] : kPixelTargets[target], &code,
                      &errors, &constants);
    bool built = false;
    if (failed(result)) {
        core::getLogger()->log(vertex ? "HLSL vertex shader compilation failed:"
                                      : "HLSL pixel shader compilation failed:",
                               core::LOG_INFO);
        if (errors) {
            core::getLogger()->log(getD3DXBufferText(errors).c_str(), core::LOG_INFO);
        }
    } else if (code) {
        built = vertex ? createVertexShader(code) : createPixelShader(code);
        if (!built) {
            core::getLogger()->log(vertex ? "Could not create hlsl vertex shader."
                                          : "Could not create hlsl pixel shader.",
                                   core::LOG_INFO);
        }
    }
    // Released on every path, as a successful compilation can also leave a buffer of warnings.
    releaseD3DXBuffer(code);
    releaseD3DXBuffer(errors);
    return built;
}

// The defaults go in before the base's step, so they cannot overwrite constants that are set
// during it.
bool CD3D9HlslShaderRenderer::prepareDraw(IRenderStateServices* services, uint32_t vertexType) {
    if (m_vertexConstants) {
        m_vertexConstants->setDefaults(m_device9);
    }
    return CD3DProgramRenderer::prepareDraw(services, vertexType);
}

// Returns true only when the values reached the device. An unknown name is answered with a warning
// and a list of the variables the table does have, to help find a misspelling.
bool CD3D9HlslShaderRenderer::setShaderVariable(bool vertexShader, const char* name, const float* floats,
                                                int32_t count) {
    ID3DXConstantTable* table = vertexShader ? m_vertexConstants : m_pixelConstants;
    if (!table) {
        return false;
    }
    const char* variable = name ? name : "";
    const TConstantHandle constant = table->getConstantByName(0, variable);
    if (constant) {
        // A negative count is refused before the conversion, which would turn -1 into 4294967295.
        if (count < 0 || failed(table->setFloatArray(m_device9, constant, floats, uint32_t(count)))) {
            core::getLogger()->log("Error setting float array for HLSL variable", core::LOG_WARNING);
            return false;
        }
        return true;
    }
    const std::string missing =
        std::string("HLSL Variable to set not found: '") + variable + "'. Available variables are:";
    core::getLogger()->log(missing.c_str(), core::LOG_WARNING);
    SConstantTableDesc tableDesc;
    if (failed(table->getDesc(&tableDesc))) {
        return false;
    }
    for (uint32_t i = 0; i < tableDesc.constants; ++i) {
        SConstantDesc desc;
        // Goes in as the room for descriptions and comes back as the number written; with 0 the
        // description holds nothing to print.
        uint32_t described = 1;
        if (failed(table->getConstantDesc(table->getConstant(0, i), &desc, &described)) || described == 0) {
            continue;
        }
        const std::string line = std::string("  '") + (desc.name ? desc.name : "") +
                                 "' Registers:[begin:" + std::to_string(desc.registerIndex) +
                                 ", count:" + std::to_string(desc.registerCount) + "]";
        core::getLogger()->log(line.c_str(), core::LOG_INFO);
    }
    return false;
}

} // namespace video
} // namespace tov
