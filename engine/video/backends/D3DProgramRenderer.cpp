/*
 * Draws a material with assembled vertex and pixel programs while a base renderer supplies the
 * fixed-function states. Construction takes references, and buildAssembly then turns the program
 * texts into shaders through the functions a derived class provides. For each material,
 * beginMaterial puts the programs and base states in place, prepareDraw lets the callback send
 * constants, and endMaterial takes the programs and base states off again. The free functions read
 * and release the buffers that assembling hands out.
 */
#include "engine/video/backends/D3DProgramRenderer.h"

#include "engine/core/Logger.h"
#include "engine/video/Material.h"
#include "engine/video/RenderStateServices.h"
#include "engine/video/ShaderServices.h"

#include <cstring>
#include <string>

namespace tov {
namespace video {

using namespace host::d3d;

std::string getD3DXBufferText(ID3DXBuffer* buffer) {
    const char* text = static_cast<const char*>(buffer->getBufferPointer());
    const uint32_t size = buffer->getBufferSize();
    // A missing or empty buffer gives an empty string. Otherwise strnlen stops at the first zero
    // byte or at the buffer's size, so the read stays inside the buffer even without a terminator.
    if (!text || size == 0) {
        return std::string();
    }
    return std::string(text, strnlen(text, size));
}

const uint32_t* getD3DXCodeWords(ID3DXBuffer* code) {
    return static_cast<const uint32_t*>(code->getBufferPointer());
}

uint32_t getD3DXCodeWordCount(ID3DXBuffer* code) {
    // The size is in bytes and a token takes four, so 64 bytes make 16 tokens; a remainder is
    // dropped.
    return code->getBufferSize() / 4;
}

void releaseD3DXBuffer(ID3DXBuffer*& buffer) {
    if (buffer) {
        buffer->release();
        // The pointer is cleared so that buildAssembly can use the same two variables for the
        // pixel program without seeing stale buffers.
        buffer = nullptr;
    }
}

CD3DProgramRenderer::CD3DProgramRenderer(ID3DDeviceCalls* device, IShaderConstantsCallback* callback,
                                         CMaterialRenderer* baseRenderer, int32_t userData)
    : CD3DMaterialRenderer(device), m_callback(callback), m_baseRenderer(baseRenderer), m_userData(userData) {
    IReferenceCounted::addRefIfNotNull(m_callback);
    IReferenceCounted::addRefIfNotNull(m_baseRenderer);
}

CD3DProgramRenderer::~CD3DProgramRenderer() {
    releaseContent(m_callback);
    releaseContent(m_baseRenderer);
}

bool CD3DProgramRenderer::buildAssembly(const char* vertexProgram, const char* pixelProgram) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    bool built = true;
    if (vertexProgram) {
        assemble(vertexProgram, &code, &errors);
        // Any error buffer counts as failure, even if code came with it.
        if (errors) {
            core::getLogger()->log(("Vertex shader compilation failed: " + getD3DXBufferText(errors)).c_str(),
                                   core::LOG_WARNING);
            built = false;
        } else if (!code || !createVertexShader(code)) {
            core::getLogger()->log("Could not create vertex shader.", core::LOG_INFO);
            built = false;
        }
        releaseD3DXBuffer(code);
        releaseD3DXBuffer(errors);
    }
    // The pixel program is tried only when the vertex part succeeded or was not asked for. With
    // both texts null the result is true.
    if (built && pixelProgram) {
        assemble(pixelProgram, &code, &errors);
        if (errors) {
            core::getLogger()->log("Pixel shader compilation failed:", core::LOG_INFO);
            core::getLogger()->log(getD3DXBufferText(errors).c_str(), core::LOG_INFO);
            built = false;
        } else if (!code || !createPixelShader(code)) {
            core::getLogger()->log("Could not create pixel shader.", core::LOG_INFO);
            built = false;
        }
        releaseD3DXBuffer(code);
        releaseD3DXBuffer(errors);
    }
    return built;
}

void CD3DProgramRenderer::beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                                        IRenderStateServices* services) {
    if (resetAll || material.materialType != previous.materialType) {
        applyPrograms();
        if (m_baseRenderer) {
            // Passing the material as its own predecessor would look like no change, so the reset
            // flag is what makes the base renderer send its states.
            m_baseRenderer->beginMaterial(material, material, true, services);
        }
    }
    if (m_callback) {
        // Runs on every call, not just on a change of type, so the callback knows the current
        // material before prepareDraw asks it for constants.
        m_callback->onMaterialSet(material);
    }
    services->applyBasicStates(material, previous, resetAll);
}

void CD3DProgramRenderer::endMaterial() {
    removePrograms();
    if (m_baseRenderer) {
        m_baseRenderer->endMaterial();
    }
}

bool CD3DProgramRenderer::prepareDraw(IRenderStateServices* services, uint32_t) {
    if (m_callback && hasPrograms()) {
        m_callback->setConstants(services, m_userData);
    }
    return true;
}

bool CD3DProgramRenderer::isTransparent() const {
    return m_baseRenderer && m_baseRenderer->isTransparent();
}

} // namespace video
} // namespace tov
