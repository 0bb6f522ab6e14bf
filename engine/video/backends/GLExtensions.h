#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

namespace tov {
namespace video {

// The OpenGL extension names the driver knows, sorted: a name's index is its flag number.
constexpr uint32_t GL_EXTENSION_NAME_COUNT = 338;
// The name of flag index; null past the end.
const char* getGLExtensionName(uint32_t index);
// The flag number of name (exact, case-sensitive); -1 when the table lacks it.
int32_t findGLExtension(const char* name);

// The flag numbers of the extensions that change what the driver does.
enum EGLExtension : uint32_t {
    EXT_ARB_multitexture = 38,
    EXT_ARB_texture_compression = 49,
    EXT_ARB_shading_language_100 = 44,
    EXT_EXT_texture_filter_anisotropic = 169,
    EXT_EXT_separate_specular_color = 148,
    EXT_SGIS_generate_mipmap = 271,
    EXT_ARB_vertex_program = 67,
    EXT_ARB_fragment_program = 25,
    EXT_ARB_texture_non_power_of_two = 58,
    EXT_EXT_framebuffer_object = 120,
    EXT_ARB_vertex_buffer_object = 66,
    EXT_ARB_multisample = 37,
    EXT_ARB_point_sprite = 42,
    EXT_ARB_texture_env_combine = 53,
    EXT_NV_multisample_filter_hint = 229,
    EXT_EXT_packed_depth_stencil = 134,
    EXT_MESA_pack_invert = 204,
    EXT_EXT_stencil_wrap = 153,
    EXT_EXT_fog_coord = 116,
    EXT_SGIS_texture_edge_clamp = 280,
    EXT_ARB_texture_border_clamp = 47,
    EXT_SGIS_texture_border_clamp = 278,
    EXT_ARB_texture_mirrored_repeat = 57,
    EXT_ARB_vertex_array_bgra = 63,
    EXT_EXT_vertex_array_bgra = 183,
};

// Extensions, limits and entry points of the current context. Functions the context does not
// offer stay null, and every use of one is skipped.
struct SGLCapabilities {
    // The context has the stencil buffer that was asked for.
    bool stencilBuffer = false;
    bool multitexture = false;
    bool textureCompression = false;
    // At most 4.
    uint8_t textureUnits = 1;
    uint8_t lights = 1;
    uint8_t anisotropy = 1;
    uint8_t clipPlanes = 0;
    uint8_t auxBuffers = 0;
    uint32_t indices = 0xFFFF;
    uint32_t textureSize = 1;
    float lineWidth[2] = {1.0f, 1.0f};
    float smoothLineWidth[2] = {1.0f, 1.0f};
    float pointSize[2] = {1.0f, 1.0f};
    float smoothPointSize[2] = {1.0f, 1.0f};
    // major x 100 + minor (2.1 is 201).
    uint32_t version = 0;
    // The same form; 100 when the language is offered without saying its version.
    uint32_t shadingLanguageVersion = 0;
    bool extensions[GL_EXTENSION_NAME_COUNT] = {};

    PFNGLACTIVETEXTUREARBPROC activeTexture = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTexture = nullptr;
    PFNGLGENPROGRAMSARBPROC genPrograms = nullptr;
    PFNGLBINDPROGRAMARBPROC bindProgram = nullptr;
    PFNGLPROGRAMSTRINGARBPROC programString = nullptr;
    PFNGLDELETEPROGRAMSARBPROC deletePrograms = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FVARBPROC programLocalParameter4fv = nullptr;
    PFNGLCREATESHADEROBJECTARBPROC createShaderObject = nullptr;
    PFNGLSHADERSOURCEARBPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERARBPROC compileShader = nullptr;
    PFNGLCREATEPROGRAMOBJECTARBPROC createProgramObject = nullptr;
    PFNGLATTACHOBJECTARBPROC attachObject = nullptr;
    PFNGLLINKPROGRAMARBPROC linkProgram = nullptr;
    PFNGLUSEPROGRAMOBJECTARBPROC useProgramObject = nullptr;
    PFNGLDELETEOBJECTARBPROC deleteObject = nullptr;
    PFNGLGETINFOLOGARBPROC getInfoLog = nullptr;
    PFNGLGETOBJECTPARAMETERIVARBPROC getObjectParameteriv = nullptr;
    PFNGLGETUNIFORMLOCATIONARBPROC getUniformLocation = nullptr;
    PFNGLUNIFORM4FVARBPROC uniform4fv = nullptr;
    PFNGLUNIFORM1IVARBPROC uniform1iv = nullptr;
    PFNGLUNIFORM1FVARBPROC uniform1fv = nullptr;
    PFNGLUNIFORM2FVARBPROC uniform2fv = nullptr;
    PFNGLUNIFORM3FVARBPROC uniform3fv = nullptr;
    PFNGLUNIFORMMATRIX2FVARBPROC uniformMatrix2fv = nullptr;
    PFNGLUNIFORMMATRIX3FVARBPROC uniformMatrix3fv = nullptr;
    PFNGLUNIFORMMATRIX4FVARBPROC uniformMatrix4fv = nullptr;
    PFNGLGETACTIVEUNIFORMARBPROC getActiveUniform = nullptr;
    PFNGLPOINTPARAMETERFARBPROC pointParameterf = nullptr;
    PFNGLPOINTPARAMETERFVARBPROC pointParameterfv = nullptr;
    PFNGLSTENCILFUNCSEPARATEPROC stencilFuncSeparate = nullptr;
    PFNGLSTENCILOPSEPARATEPROC stencilOpSeparate = nullptr;
    PFNGLSTENCILFUNCSEPARATEATIPROC stencilFuncSeparateATI = nullptr;
    PFNGLSTENCILOPSEPARATEATIPROC stencilOpSeparateATI = nullptr;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC compressedTexImage2D = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC bindFramebuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSEXTPROC deleteFramebuffers = nullptr;
    PFNGLGENFRAMEBUFFERSEXTPROC genFramebuffers = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC checkFramebufferStatus = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC framebufferTexture2D = nullptr;
    PFNGLBINDRENDERBUFFEREXTPROC bindRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSEXTPROC deleteRenderbuffers = nullptr;
    PFNGLGENRENDERBUFFERSEXTPROC genRenderbuffers = nullptr;
    PFNGLRENDERBUFFERSTORAGEEXTPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC framebufferRenderbuffer = nullptr;
    PFNGLDRAWBUFFERSARBPROC drawBuffersARB = nullptr;
    PFNGLDRAWBUFFERSATIPROC drawBuffersATI = nullptr;
    PFNGLGENBUFFERSARBPROC genBuffers = nullptr;
    PFNGLBINDBUFFERARBPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAARBPROC bufferData = nullptr;
    PFNGLDELETEBUFFERSARBPROC deleteBuffers = nullptr;
    PFNGLBUFFERSUBDATAARBPROC bufferSubData = nullptr;
    PFNGLGETBUFFERSUBDATAARBPROC getBufferSubData = nullptr;
    PFNGLMAPBUFFERARBPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFERARBPROC unmapBuffer = nullptr;
    PFNGLISBUFFERARBPROC isBuffer = nullptr;
    PFNGLGETBUFFERPARAMETERIVARBPROC getBufferParameteriv = nullptr;
    PFNGLGETBUFFERPOINTERVARBPROC getBufferPointerv = nullptr;
    PFNGLPROVOKINGVERTEXPROC provokingVertex = nullptr;
    PFNGLPROVOKINGVERTEXEXTPROC provokingVertexEXT = nullptr;

    // Colour arrays can be read as BGRA bytes (version 3.2 or a vertex-array BGRA extension): the
    // bytes of an ARGB word as they lie in memory.
    bool bgraColorArrays = false;

    // True when the context offers the extension of flag number extension.
    bool has(uint32_t extension) const {
        return extension < GL_EXTENSION_NAME_COUNT && extensions[extension];
    }
};

// Sets the flag of every name in the blank-separated list that the table knows (the last
// name too, with or without a blank after it).
void readGLExtensionList(SGLCapabilities& capabilities, const char* extensions);

// Fills capabilities from the current context: version (WRN "OpenGL driver version is not 1.2
// or better." below 1.2, else INF "OpenGL driver version is 1.2 or better."), extension flags,
// entry points through the host layer, limits and the shading language version; stencil is
// whether the context has the stencil buffer asked for. Multitexture goes off, with a WRN line,
// without its entry points or with fewer than two units; units are capped to 4.
void queryGLCapabilities(SGLCapabilities& capabilities, bool stencil);

} // namespace video
} // namespace tov
