/*
 * Two material renderers run programs on top of a built-in base material type, one with ARB
 * assembly programs and one with GLSL. The driver's factory methods at the end build a renderer,
 * register it if it compiled and return its material type, or -1. For a material, beginMaterial
 * binds the programs, lets the base renderer set its states, then applies layers and basic states;
 * prepareDraw has the callback send constants, and endMaterial undoes the binding. Constants
 * belong between begin and end, since GLSL uniforms go to the program in use. A program name of 0
 * means there is no program.
 */
#include "engine/video/backends/GLShaderRenderers.h"

#include "engine/core/Logger.h"
#include "engine/video/Material.h"
#include "engine/video/ShaderServices.h"
#include "engine/video/backends/GLDriver.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tov {
namespace video {

namespace {

void logText(const char* text) {
    core::getLogger()->log(text, core::LOG_INFO);
}

// The callback's notice, the material's four layers on units 0 to 3 and the basic states: what
// both program renderers do on every material switch.
void applyProgramMaterial(CGLDriver* driver, IShaderConstantsCallback* callback, const CMaterial& material,
                          const CMaterial& previous, bool resetAll, IRenderStateServices* services) {
    // The callback hears of the material before its layers and basic states are applied; a
    // renderer made without a callback skips this.
    if (callback) {
        callback->onMaterialSet(material);
    }
    // All four units are set, used by the program or not, so this material's layers replace
    // whatever the base renderer or an earlier material left there.
    for (uint32_t layer = 0; layer < CMaterial::MAX_LAYERS; ++layer) {
        driver->setActiveTexture(layer, material.layers[layer].texture);
    }
    // The base renderer is handed the same material twice, but this call passes on the real
    // previous material and the caller's resetAll.
    if (services) {
        services->applyBasicStates(material, previous, resetAll);
    }
}

} // namespace

CGLAsmShaderRenderer::CGLAsmShaderRenderer(CGLDriver* driver, const char* vertexProgram,
                                           const char* pixelProgram, IShaderConstantsCallback* callback,
                                           uint32_t baseMaterial, int32_t userData)
    : m_driver(driver), m_userData(userData) {
    assignReference(m_callback, callback);
    // The base renderer is looked up once and held by reference for the life of this object. It
    // may be null, so each later use tests it.
    assignReference(m_baseRenderer, driver->getMaterialRenderer(baseMaterial));
    // The && stops at the first failure: when the vertex program is rejected, the fragment text is
    // not compiled and its name stays 0. Two null texts count as compiled and leave just the base
    // type's look.
    m_compiled = compile(GL_VERTEX_PROGRAM_ARB, vertexProgram, m_vertexProgram) &&
                 compile(GL_FRAGMENT_PROGRAM_ARB, pixelProgram, m_fragmentProgram);
}

// Also runs for a renderer that failed to compile. A rejected program still has its name, because
// compile generates the name before it loads the text, so the names are deleted by their value and
// not by m_compiled.
CGLAsmShaderRenderer::~CGLAsmShaderRenderer() {
    releaseContent(m_callback);
    releaseContent(m_baseRenderer);
    const SGLCapabilities& caps = m_driver->getCapabilities();
    if (caps.deletePrograms) {
        if (m_vertexProgram != 0) {
            caps.deletePrograms(1, &m_vertexProgram);
        }
        if (m_fragmentProgram != 0) {
            caps.deletePrograms(1, &m_fragmentProgram);
        }
    }
}

// Loads one program in three steps: generate a name, bind it to target, hand over the text. A null
// text is a success that leaves name at 0, and the rest of the class reads that 0 as "this stage
// stays fixed-function".
bool CGLAsmShaderRenderer::compile(GLenum target, const char* text, GLuint& name) {
    if (!text) {
        return true;
    }
    const SGLCapabilities& caps = m_driver->getCapabilities();
    // The entry points are looked up at run time and may be null, so a driver without assembly
    // programs ends here as a plain failure, before a name is made.
    if (!caps.genPrograms || !caps.bindProgram || !caps.programString) {
        return false;
    }
    caps.genPrograms(1, &name);
    caps.bindProgram(target, name);
    // Errors left by earlier GL calls are drained first; otherwise the check after programString
    // could blame this text for them.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The length goes without the terminating zero, as the program string is counted and not
    // zero-terminated.
    caps.programString(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)), text);
    if (glGetError() == GL_NO_ERROR) {
        return true;
    }
    // The position is a byte offset into text. It must be asked for before another program is
    // loaded, which would overwrite it.
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const char* error = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    const char* format = target == GL_VERTEX_PROGRAM_ARB
                             ? "Vertex shader compilation failed at position %d:\n%s"
                             : "Pixel shader compilation failed at position %d:\n%s";
    const std::string reason = error ? error : "";
    // The fixed words take 47 characters, the position at most 11 and the terminator 1, 59 in all,
    // so 96 bytes beyond the reason always hold the whole message.
    std::vector<char> line(reason.size() + 96);
    std::snprintf(line.data(), line.size(), format, position, reason.c_str());
    logText(line.data());
    return false;
}

void CGLAsmShaderRenderer::beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                                         IRenderStateServices* services) {
    // While the same material type is drawn again, the programs and the base type's states are
    // still in place, so the costly part is skipped. resetAll forces it when the GL state can't be
    // relied on.
    if (resetAll || material.materialType != previous.materialType) {
        const SGLCapabilities& caps = m_driver->getCapabilities();
        // A stage without a program is not enabled and keeps running fixed-function.
        if (m_vertexProgram != 0 && caps.bindProgram) {
            glEnable(GL_VERTEX_PROGRAM_ARB);
            caps.bindProgram(GL_VERTEX_PROGRAM_ARB, m_vertexProgram);
        }
        if (m_fragmentProgram != 0 && caps.bindProgram) {
            glEnable(GL_FRAGMENT_PROGRAM_ARB);
            caps.bindProgram(GL_FRAGMENT_PROGRAM_ARB, m_fragmentProgram);
        }
        if (m_baseRenderer) {
            // The base type is told to reset everything, since the type drawn before was another
            // one and a comparison with it would say nothing about the base's states.
            m_baseRenderer->beginMaterial(material, material, true, services);
        }
    }
    // Comes after the base renderer, which may bind layers of its own; in the other order its
    // choice would win over this material's.
    applyProgramMaterial(m_driver, m_callback, material, previous, resetAll, services);
}

// Leaves the programs bound but switches their targets off, which is enough to bring the
// fixed-function stages back. The name tests mirror beginMaterial, so just the targets it enabled
// are touched.
void CGLAsmShaderRenderer::endMaterial() {
    if (m_vertexProgram != 0) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
    }
    if (m_fragmentProgram != 0) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }
    if (m_baseRenderer) {
        m_baseRenderer->endMaterial();
    }
}

// The services argument is ignored: assembly constants are set through the driver itself, which is
// what the callback receives. This runs per draw, so values such as the world matrix can change
// under one material.
bool CGLAsmShaderRenderer::prepareDraw(IRenderStateServices*, uint32_t) {
    if (m_callback && (m_vertexProgram != 0 || m_fragmentProgram != 0)) {
        m_callback->setConstants(m_driver, m_userData);
    }
    return true;
}

// The programs themselves don't decide this: a blending base type makes the material transparent,
// whatever the fragment program outputs.
bool CGLAsmShaderRenderer::isTransparent() const {
    return m_baseRenderer && m_baseRenderer->isTransparent();
}

CGLSLShaderRenderer::CGLSLShaderRenderer(CGLDriver* driver, const char* vertexProgram,
                                         const char* pixelProgram, IShaderConstantsCallback* callback,
                                         uint32_t baseMaterial, int32_t userData)
    : m_driver(driver), m_userData(userData) {
    assignReference(m_callback, callback);
    assignReference(m_baseRenderer, driver->getMaterialRenderer(baseMaterial));
    const SGLCapabilities& caps = driver->getCapabilities();
    // All entry points that building a program needs are tested together, so compile, link and
    // logInfo can call them unchecked. Those used later, such as useProgramObject and
    // getUniformLocation, are tested where they are called. Returning here leaves m_program 0 and
    // m_compiled false.
    if (!driver->hasFeature(FEATURE_SHADING_LANGUAGE) || !caps.createProgramObject ||
        !caps.createShaderObject || !caps.shaderSource || !caps.compileShader || !caps.attachObject ||
        !caps.linkProgram || !caps.getObjectParameteriv || !caps.getInfoLog) {
        return;
    }
    // The program object has to exist first, because compile attaches each finished shader to it.
    // Linking comes last, when both stages are attached.
    m_program = caps.createProgramObject();
    m_compiled = (!vertexProgram || compile(GL_VERTEX_SHADER_ARB, vertexProgram)) &&
                 (!pixelProgram || compile(GL_FRAGMENT_SHADER_ARB, pixelProgram)) && link();
}

// A program that failed to compile or link is deleted here too, since m_program was set before
// either step.
CGLSLShaderRenderer::~CGLSLShaderRenderer() {
    releaseContent(m_callback);
    releaseContent(m_baseRenderer);
    if (m_program != 0 && m_driver->getCapabilities().deleteObject) {
        m_driver->getCapabilities().deleteObject(m_program);
    }
    m_uniforms.clear();
}

void CGLSLShaderRenderer::logInfo(GLhandleARB object) {
    const SGLCapabilities& caps = m_driver->getCapabilities();
    GLint length = 0;
    // The length counts the terminating zero, so 0 means an empty log and nothing is written.
    caps.getObjectParameteriv(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 0) {
        return;
    }
    // One byte more than asked for, all zero, keeps the text terminated even if the driver fills
    // the whole length.
    std::vector<GLcharARB> text(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    caps.getInfoLog(object, length, &written, text.data());
    logText(text.data());
}

bool CGLSLShaderRenderer::compile(GLenum kind, const char* text) {
    const SGLCapabilities& caps = m_driver->getCapabilities();
    const GLhandleARB shader = caps.createShaderObject(kind);
    // The null length array tells GL that text ends at its zero byte.
    caps.shaderSource(shader, 1, &text, nullptr);
    caps.compileShader(shader);
    GLint status = 0;
    caps.getObjectParameteriv(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    if (!status) {
        logText("GLSL shader failed to compile");
        logInfo(shader);
        if (caps.deleteObject) {
            caps.deleteObject(shader);
        }
        return false;
    }
    // Attaching must precede the deletion below, which then merely marks the shader: GL frees it
    // once no program holds it.
    caps.attachObject(m_program, shader);
    // Attached, it lives as long as the program.
    if (caps.deleteObject) {
        caps.deleteObject(shader);
    }
    return true;
}

// Links the program and then lists its active uniforms in m_uniforms, which setUniform needs to
// pick the call that fits a uniform's type. A program without active uniforms succeeds with an
// empty list; one whose uniforms can't be read counts as failed, though it linked.
bool CGLSLShaderRenderer::link() {
    const SGLCapabilities& caps = m_driver->getCapabilities();
    caps.linkProgram(m_program);
    GLint status = 0;
    caps.getObjectParameteriv(m_program, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (!status) {
        logText("GLSL shader program failed to link");
        logInfo(m_program);
        return false;
    }
    GLint count = 0;
    caps.getObjectParameteriv(m_program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
    if (count <= 0) {
        return true;
    }
    GLint longest = 0;
    caps.getObjectParameteriv(m_program, GL_OBJECT_ACTIVE_UNIFORM_MAX_LENGTH_ARB, &longest);
    if (longest <= 0 || !caps.getActiveUniform) {
        logText("GLSL: failed to retrieve uniform information");
        return false;
    }
    // The buffer is shared by all the uniforms. With longest 12 it has 13 characters, so the
    // terminator set below, at index 12 at most, stays inside it and cuts off what a longer
    // earlier name left behind.
    std::vector<GLcharARB> name(static_cast<size_t>(longest) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        SUniform uniform;
        caps.getActiveUniform(m_program, static_cast<GLuint>(i), longest, &length, &size, &uniform.type,
                              name.data());
        name[static_cast<size_t>(length < longest ? length : longest)] = '\0';
        uniform.name = name.data();
        m_uniforms.push_back(uniform);
    }
    return true;
}

void CGLSLShaderRenderer::beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                                        IRenderStateServices*) {
    if (resetAll || material.materialType != previous.materialType) {
        // The program goes into use before the callback is told of the material, so uniforms set
        // from then on reach this program.
        if (m_program != 0 && m_driver->getCapabilities().useProgramObject) {
            m_driver->getCapabilities().useProgramObject(m_program);
        }
        if (m_baseRenderer) {
            // This object goes in as the services, so the base type's request for basic states
            // passes through applyBasicStates to the driver.
            m_baseRenderer->beginMaterial(material, material, true, this);
        }
    }
    applyProgramMaterial(m_driver, m_callback, material, previous, resetAll, this);
}

void CGLSLShaderRenderer::endMaterial() {
    if (m_driver->getCapabilities().useProgramObject) {
        // Program 0 hands drawing back to the fixed-function pipeline, which the next material may
        // rely on.
        m_driver->getCapabilities().useProgramObject(0);
    }
    if (m_baseRenderer) {
        m_baseRenderer->endMaterial();
    }
}

bool CGLSLShaderRenderer::prepareDraw(IRenderStateServices*, uint32_t) {
    if (m_callback && m_program != 0) {
        // The callback gets this renderer and not the driver, because uniforms are set by name
        // here, while the driver's registers serve assembly programs.
        m_callback->setConstants(this, m_userData);
    }
    return true;
}

bool CGLSLShaderRenderer::isTransparent() const {
    return m_baseRenderer && m_baseRenderer->isTransparent();
}

void CGLSLShaderRenderer::applyBasicStates(const CMaterial& material, const CMaterial& previous,
                                           bool resetAll) {
    m_driver->applyBasicStates(material, previous, resetAll);
}

void CGLSLShaderRenderer::setVertexConstants(const float*, int32_t, int32_t) {
    logText("Cannot set constant, please use high level shader call instead.");
}

void CGLSLShaderRenderer::setPixelConstants(const float*, int32_t, int32_t) {
    logText("Cannot set constant, use high level shader call.");
}

bool CGLSLShaderRenderer::setVertexConstantByName(const char* name, const float* floats, int32_t count) {
    // Vertex and pixel names share one set of uniforms in a linked program, so both setters end in
    // setUniform and a name used by both stages needs setting once.
    return setUniform(name, floats, count);
}

bool CGLSLShaderRenderer::setPixelConstantByName(const char* name, const float* floats, int32_t count) {
    return setUniform(name, floats, count);
}

IDriver* CGLSLShaderRenderer::getDriver() {
    return m_driver;
}

// Finds the uniform by exact name, then lets its recorded type choose the GL call and how many
// elements count makes. The program must be in use. True means that the uniform exists, not that a
// value was sent: three floats for a four-part vector make 3 / 4 = 0 elements and no call.
bool CGLSLShaderRenderer::setUniform(const char* name, const float* floats, int32_t count) {
    if (!name || !floats || count < 0) {
        return false;
    }
    const SUniform* found = nullptr;
    for (const SUniform& uniform : m_uniforms) {
        if (std::strcmp(uniform.name.c_str(), name) == 0) {
            found = &uniform;
            break;
        }
    }
    const SGLCapabilities& caps = m_driver->getCapabilities();
    if (!found || !caps.getUniformLocation) {
        return false;
    }
    // The location can be -1, as for built-in uniforms that GL lists as active; GL ignores values
    // sent there.
    const GLint location = caps.getUniformLocation(m_program, name);
    const auto call = [](auto function, GLint at, GLsizei n, const float* values) {
        if (function && n > 0) {
            function(at, n, values);
        }
    };
    // GL_FALSE means no transposing: the floats are read column by column.
    const auto callMatrix = [](auto function, GLint at, GLsizei n, const float* values) {
        if (function && n > 0) {
            function(at, n, GL_FALSE, values);
        }
    };
    switch (found->type) {
    case GL_FLOAT:
        call(caps.uniform1fv, location, count, floats);
        break;
    case GL_FLOAT_VEC2_ARB:
        call(caps.uniform2fv, location, count / 2, floats);
        break;
    case GL_FLOAT_VEC3_ARB:
        call(caps.uniform3fv, location, count / 3, floats);
        break;
    case GL_FLOAT_VEC4_ARB:
        // Ten floats give 10 / 4 = 2 vectors, and the last two floats are left out.
        call(caps.uniform4fv, location, count / 4, floats);
        break;
    case GL_FLOAT_MAT2_ARB:
        callMatrix(caps.uniformMatrix2fv, location, count / 4, floats);
        break;
    case GL_FLOAT_MAT3_ARB:
        callMatrix(caps.uniformMatrix3fv, location, count / 9, floats);
        break;
    case GL_FLOAT_MAT4_ARB:
        callMatrix(caps.uniformMatrix4fv, location, count / 16, floats);
        break;
    default: {
        // Integer uniforms take integer values: the floats are converted, not reinterpreted.
        std::vector<GLint> integers(static_cast<size_t>(count));
        // The cast cuts toward zero: 2.9 becomes 2. A sampler given 1.0 reads from texture unit 1.
        for (int32_t i = 0; i < count; ++i) {
            integers[static_cast<size_t>(i)] = static_cast<GLint>(floats[i]);
        }
        if (caps.uniform1iv && count > 0) {
            caps.uniform1iv(location, count, integers.data());
        }
        break;
    }
    }
    return true;
}

// A renderer that didn't compile is not registered, and the caller gets -1. The release gives up
// the reference from new in both cases, so a rejected renderer is destroyed here and takes its GL
// names with it.
int32_t CGLDriver::addProgramMaterial(const char* vertexProgram, const char* pixelProgram,
                                      IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                      int32_t userData) {
    CGLAsmShaderRenderer* renderer =
        new CGLAsmShaderRenderer(this, vertexProgram, pixelProgram, callback, baseMaterial, userData);
    const int32_t type = renderer->isCompiled() ? addProgramRenderer(renderer) : -1;
    renderer->release();
    return type;
}

// The unnamed arguments have no effect on GLSL programs. Registration and release go as in
// addProgramMaterial.
int32_t CGLDriver::addHighLevelProgramMaterial(const char* vertexProgram, const char*, uint32_t,
                                               const char* pixelProgram, const char*, uint32_t,
                                               IShaderConstantsCallback* callback, uint32_t baseMaterial,
                                               int32_t userData) {
    CGLSLShaderRenderer* renderer =
        new CGLSLShaderRenderer(this, vertexProgram, pixelProgram, callback, baseMaterial, userData);
    const int32_t type = renderer->isCompiled() ? addProgramRenderer(renderer) : -1;
    renderer->release();
    return type;
}

} // namespace video
} // namespace tov
