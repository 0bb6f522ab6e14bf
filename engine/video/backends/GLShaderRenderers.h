#pragma once

#include "engine/core/Strings.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/RenderStateServices.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <vector>

namespace tov {
namespace video {

class CGLDriver;
class IShaderConstantsCallback;

// A material drawn with assembly vertex and fragment programs over the states of a base
// material type. Before each draw the callback (if any) sets the constants through the driver's
// services. The driver must outlive it.
class CGLAsmShaderRenderer : public CMaterialRenderer {
public:
    // Takes references to callback (may be null) and to the renderer of baseMaterial; compiles
    // the programs (a null text: none of that kind). isCompiled says whether both compiled.
    CGLAsmShaderRenderer(CGLDriver* driver, const char* vertexProgram, const char* pixelProgram,
                         IShaderConstantsCallback* callback, uint32_t baseMaterial, int32_t userData);

    bool isCompiled() const { return m_compiled; }
    // On a type change the programs are bound and the base type begins; always the callback's
    // notice, the four layers and the basic states.
    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override;
    // Switches the program targets off and ends the base type.
    void endMaterial() override;
    // The callback sets the constants through the driver; true.
    bool prepareDraw(IRenderStateServices* services, uint32_t vertexType) override;
    // The base renderer's answer; false without one.
    bool isTransparent() const override;

protected:
    ~CGLAsmShaderRenderer() override;

private:
    // Compiles text for target into name; a null text succeeds without a program. Logs the
    // error position and text at INF on failure.
    bool compile(GLenum target, const char* text, GLuint& name);

    CGLDriver* m_driver;
    IShaderConstantsCallback* m_callback = nullptr;
    CMaterialRenderer* m_baseRenderer = nullptr;
    GLuint m_vertexProgram = 0;
    GLuint m_fragmentProgram = 0;
    int32_t m_userData;
    bool m_compiled = false;
};

// A material drawn with a GLSL program over the states of a base material type; it is its
// callback's render-state services, setting uniforms by name. The driver must outlive it.
class CGLSLShaderRenderer : public CMaterialRenderer, public IRenderStateServices {
public:
    // As the assembly renderer; without the shading language it stays empty and not compiled.
    CGLSLShaderRenderer(CGLDriver* driver, const char* vertexProgram, const char* pixelProgram,
                        IShaderConstantsCallback* callback, uint32_t baseMaterial, int32_t userData);

    bool isCompiled() const { return m_compiled; }
    // As the assembly renderer's, with the program object in use and itself as services.
    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override;
    // Uses no program and ends the base type.
    void endMaterial() override;
    // The callback sets the uniforms through this renderer; true.
    bool prepareDraw(IRenderStateServices* services, uint32_t vertexType) override;
    // The base renderer's answer; false without one.
    bool isTransparent() const override;

    // The driver's basic states.
    void applyBasicStates(const CMaterial& material, const CMaterial& previous, bool resetAll) override;
    // Registers belong to assembly programs: logs at INF and sets nothing.
    void setVertexConstants(const float* data, int32_t startRegister, int32_t registerCount) override;
    void setPixelConstants(const float* data, int32_t startRegister, int32_t registerCount) override;
    // Sets the active uniform name from count floats (vectors and matrices take count divided by
    // their size; integers, booleans and samplers the floats converted to integers); false when
    // the program has no such uniform.
    bool setVertexConstantByName(const char* name, const float* floats, int32_t count) override;
    bool setPixelConstantByName(const char* name, const float* floats, int32_t count) override;
    // The driver (no reference added).
    IDriver* getDriver() override;

protected:
    ~CGLSLShaderRenderer() override;

private:
    struct SUniform {
        core::CString name;
        GLenum type = 0;
    };

    // Compiles text as a shader of kind and attaches it; logs the info log at INF on failure.
    bool compile(GLenum kind, const char* text);
    bool link();
    bool setUniform(const char* name, const float* floats, int32_t count);
    // Logs the info log of object at INF.
    void logInfo(GLhandleARB object);

    CGLDriver* m_driver;
    IShaderConstantsCallback* m_callback = nullptr;
    CMaterialRenderer* m_baseRenderer = nullptr;
    GLhandleARB m_program = 0;
    std::vector<SUniform> m_uniforms;
    int32_t m_userData;
    bool m_compiled = false;
};

} // namespace video
} // namespace tov
