/*
 * Finds out what the current OpenGL context offers and records it in one SGLCapabilities.
 * queryGLCapabilities drives the work: it reads the version, lets readGLExtensionList turn the
 * driver's extension string into flags, looks up entry points by name and then reads the numeric
 * limits. Flags are indexed by position in the name table, the same numbers the header's enum
 * spells out, so table and enum have to stay in step. Later steps depend on earlier ones: version
 * and flags decide which limits are asked for, and the entry points and unit count can still
 * switch multitexturing off.
 */
#include "engine/video/backends/GLExtensions.h"

#include "engine/core/Logger.h"
#include "engine/platform/host/HostGl.h"

#include <cstring>

namespace tov {
namespace video {

namespace {

// An entry's position is its flag number, so the EXT_ constants in the header are positions in
// this list: counting from 0, "GL_ARB_multitexture" is entry 38, which is EXT_ARB_multitexture.
// Inserting or removing a name shifts each later one, and the enum values after that point must
// shift with it, as must GL_EXTENSION_NAME_COUNT. Too many names for the count fail to compile;
// too few would leave null pointers at the end, which the strcmp and strncmp loops below would
// read.
const char* const kExtensionNames[GL_EXTENSION_NAME_COUNT] = {
    "GL_3DFX_multisample",
    "GL_3DFX_tbuffer",
    "GL_3DFX_texture_compression_FXT1",
    "GL_AMD_performance_monitor",
    "GL_AMD_texture_texture4",
    "GL_AMD_vertex_shader_tesselator",
    "GL_APPLE_client_storage",
    "GL_APPLE_element_array",
    "GL_APPLE_fence",
    "GL_APPLE_float_pixels",
    "GL_APPLE_flush_buffer_range",
    "GL_APPLE_pixel_buffer",
    "GL_APPLE_specular_vector",
    "GL_APPLE_texture_range",
    "GL_APPLE_transform_hint",
    "GL_APPLE_vertex_array_object",
    "GL_APPLE_vertex_array_range",
    "GL_APPLE_vertex_program_evaluators",
    "GL_APPLE_ycbcr_422",
    "GL_ARB_color_buffer_float",
    "GL_ARB_copy_buffer",
    "GL_ARB_depth_buffer_float",
    "GL_ARB_depth_texture",
    "GL_ARB_draw_buffers",
    "GL_ARB_draw_instanced",
    "GL_ARB_fragment_program",
    "GL_ARB_fragment_program_shadow",
    "GL_ARB_fragment_shader",
    "GL_ARB_framebuffer_object",
    "GL_ARB_framebuffer_sRGB",
    "GL_ARB_geometry_shader4",
    "GL_ARB_half_float_pixel",
    "GL_ARB_half_float_vertex",
    "GL_ARB_imaging",
    "GL_ARB_instanced_arrays",
    "GL_ARB_map_buffer_range",
    "GL_ARB_matrix_palette",
    "GL_ARB_multisample",
    "GL_ARB_multitexture",
    "GL_ARB_occlusion_query",
    "GL_ARB_pixel_buffer_object",
    "GL_ARB_point_parameters",
    "GL_ARB_point_sprite",
    "GL_ARB_shader_objects",
    "GL_ARB_shading_language_100",
    "GL_ARB_shadow",
    "GL_ARB_shadow_ambient",
    "GL_ARB_texture_border_clamp",
    "GL_ARB_texture_buffer_object",
    "GL_ARB_texture_compression",
    "GL_ARB_texture_compression_rgtc",
    "GL_ARB_texture_cube_map",
    "GL_ARB_texture_env_add",
    "GL_ARB_texture_env_combine",
    "GL_ARB_texture_env_crossbar",
    "GL_ARB_texture_env_dot3",
    "GL_ARB_texture_float",
    "GL_ARB_texture_mirrored_repeat",
    "GL_ARB_texture_non_power_of_two",
    "GL_ARB_texture_rectangle",
    "GL_ARB_texture_rg",
    "GL_ARB_transpose_matrix",
    "GL_ARB_uniform_buffer_object",
    "GL_ARB_vertex_array_bgra",
    "GL_ARB_vertex_array_object",
    "GL_ARB_vertex_blend",
    "GL_ARB_vertex_buffer_object",
    "GL_ARB_vertex_program",
    "GL_ARB_vertex_shader",
    "GL_ARB_window_pos",
    "GL_ATIX_point_sprites",
    "GL_ATIX_texture_env_combine3",
    "GL_ATIX_texture_env_route",
    "GL_ATIX_vertex_shader_output_point_size",
    "GL_ATI_draw_buffers",
    "GL_ATI_element_array",
    "GL_ATI_envmap_bumpmap",
    "GL_ATI_fragment_shader",
    "GL_ATI_map_object_buffer",
    "GL_ATI_meminfo",
    "GL_ATI_pixel_format_float",
    "GL_ATI_pn_triangles",
    "GL_ATI_separate_stencil",
    "GL_ATI_shader_texture_lod",
    "GL_ATI_text_fragment_shader",
    "GL_ATI_texture_compression_3dc",
    "GL_ATI_texture_env_combine3",
    "GL_ATI_texture_float",
    "GL_ATI_texture_mirror_once",
    "GL_ATI_vertex_array_object",
    "GL_ATI_vertex_attrib_array_object",
    "GL_ATI_vertex_streams",
    "GL_EXT_422_pixels",
    "GL_EXT_Cg_shader",
    "GL_EXT_abgr",
    "GL_EXT_bgra",
    "GL_EXT_bindable_uniform",
    "GL_EXT_blend_color",
    "GL_EXT_blend_equation_separate",
    "GL_EXT_blend_func_separate",
    "GL_EXT_blend_logic_op",
    "GL_EXT_blend_minmax",
    "GL_EXT_blend_subtract",
    "GL_EXT_clip_volume_hint",
    "GL_EXT_cmyka",
    "GL_EXT_color_subtable",
    "GL_EXT_compiled_vertex_array",
    "GL_EXT_convolution",
    "GL_EXT_coordinate_frame",
    "GL_EXT_copy_texture",
    "GL_EXT_cull_vertex",
    "GL_EXT_depth_bounds_test",
    "GL_EXT_direct_state_access",
    "GL_EXT_draw_buffers2",
    "GL_EXT_draw_instanced",
    "GL_EXT_draw_range_elements",
    "GL_EXT_fog_coord",
    "GL_EXT_fragment_lighting",
    "GL_EXT_framebuffer_blit",
    "GL_EXT_framebuffer_multisample",
    "GL_EXT_framebuffer_object",
    "GL_EXT_framebuffer_sRGB",
    "GL_EXT_geometry_shader4",
    "GL_EXT_gpu_program_parameters",
    "GL_EXT_gpu_shader4",
    "GL_EXT_histogram",
    "GL_EXT_index_array_formats",
    "GL_EXT_index_func",
    "GL_EXT_index_material",
    "GL_EXT_index_texture",
    "GL_EXT_light_texture",
    "GL_EXT_misc_attribute",
    "GL_EXT_multi_draw_arrays",
    "GL_EXT_multisample",
    "GL_EXT_packed_depth_stencil",
    "GL_EXT_packed_float",
    "GL_EXT_packed_pixels",
    "GL_EXT_paletted_texture",
    "GL_EXT_pixel_buffer_object",
    "GL_EXT_pixel_transform",
    "GL_EXT_pixel_transform_color_table",
    "GL_EXT_point_parameters",
    "GL_EXT_polygon_offset",
    "GL_EXT_provoking_vertex",
    "GL_EXT_rescale_normal",
    "GL_EXT_scene_marker",
    "GL_EXT_secondary_color",
    "GL_EXT_separate_shader_objects",
    "GL_EXT_separate_specular_color",
    "GL_EXT_shadow_funcs",
    "GL_EXT_shared_texture_palette",
    "GL_EXT_stencil_clear_tag",
    "GL_EXT_stencil_two_side",
    "GL_EXT_stencil_wrap",
    "GL_EXT_subtexture",
    "GL_EXT_texture",
    "GL_EXT_texture3D",
    "GL_EXT_texture_array",
    "GL_EXT_texture_buffer_object",
    "GL_EXT_texture_compression_dxt1",
    "GL_EXT_texture_compression_latc",
    "GL_EXT_texture_compression_rgtc",
    "GL_EXT_texture_compression_s3tc",
    "GL_EXT_texture_cube_map",
    "GL_EXT_texture_edge_clamp",
    "GL_EXT_texture_env",
    "GL_EXT_texture_env_add",
    "GL_EXT_texture_env_combine",
    "GL_EXT_texture_env_dot3",
    "GL_EXT_texture_filter_anisotropic",
    "GL_EXT_texture_integer",
    "GL_EXT_texture_lod_bias",
    "GL_EXT_texture_mirror_clamp",
    "GL_EXT_texture_object",
    "GL_EXT_texture_perturb_normal",
    "GL_EXT_texture_rectangle",
    "GL_EXT_texture_sRGB",
    "GL_EXT_texture_shared_exponent",
    "GL_EXT_texture_snorm",
    "GL_EXT_texture_swizzle",
    "GL_EXT_timer_query",
    "GL_EXT_transform_feedback",
    "GL_EXT_vertex_array",
    "GL_EXT_vertex_array_bgra",
    "GL_EXT_vertex_shader",
    "GL_EXT_vertex_weighting",
    "GL_GREMEDY_frame_terminator",
    "GL_GREMEDY_string_marker",
    "GL_HP_convolution_border_modes",
    "GL_HP_image_transform",
    "GL_HP_occlusion_test",
    "GL_HP_texture_lighting",
    "GL_IBM_cull_vertex",
    "GL_IBM_multimode_draw_arrays",
    "GL_IBM_rasterpos_clip",
    "GL_IBM_static_data",
    "GL_IBM_texture_mirrored_repeat",
    "GL_IBM_vertex_array_lists",
    "GL_INGR_color_clamp",
    "GL_INGR_interlace_read",
    "GL_INTEL_parallel_arrays",
    "GL_INTEL_texture_scissor",
    "GL_KTX_buffer_region",
    "GL_MESAX_texture_stack",
    "GL_MESA_pack_invert",
    "GL_MESA_resize_buffers",
    "GL_MESA_window_pos",
    "GL_MESA_ycbcr_texture",
    "GL_NV_blend_square",
    "GL_NV_conditional_render",
    "GL_NV_copy_depth_to_color",
    "GL_NV_depth_buffer_float",
    "GL_NV_depth_clamp",
    "GL_NV_depth_range_unclamped",
    "GL_NV_evaluators",
    "GL_NV_explicit_multisample",
    "GL_NV_fence",
    "GL_NV_float_buffer",
    "GL_NV_fog_distance",
    "GL_NV_fragment_program",
    "GL_NV_fragment_program2",
    "GL_NV_fragment_program4",
    "GL_NV_fragment_program_option",
    "GL_NV_framebuffer_multisample_coverage",
    "GL_NV_geometry_program4",
    "GL_NV_geometry_shader4",
    "GL_NV_gpu_program4",
    "GL_NV_half_float",
    "GL_NV_light_max_exponent",
    "GL_NV_multisample_filter_hint",
    "GL_NV_occlusion_query",
    "GL_NV_packed_depth_stencil",
    "GL_NV_parameter_buffer_object",
    "GL_NV_pixel_data_range",
    "GL_NV_point_sprite",
    "GL_NV_present_video",
    "GL_NV_primitive_restart",
    "GL_NV_register_combiners",
    "GL_NV_register_combiners2",
    "GL_NV_texgen_emboss",
    "GL_NV_texgen_reflection",
    "GL_NV_texture_compression_vtc",
    "GL_NV_texture_env_combine4",
    "GL_NV_texture_expand_normal",
    "GL_NV_texture_rectangle",
    "GL_NV_texture_shader",
    "GL_NV_texture_shader2",
    "GL_NV_texture_shader3",
    "GL_NV_transform_feedback",
    "GL_NV_vertex_array_range",
    "GL_NV_vertex_array_range2",
    "GL_NV_vertex_program",
    "GL_NV_vertex_program1_1",
    "GL_NV_vertex_program2",
    "GL_NV_vertex_program2_option",
    "GL_NV_vertex_program3",
    "GL_NV_vertex_program4",
    "GL_OES_byte_coordinates",
    "GL_OES_compressed_paletted_texture",
    "GL_OES_read_format",
    "GL_OES_single_precision",
    "GL_OML_interlace",
    "GL_OML_resample",
    "GL_OML_subsample",
    "GL_PGI_misc_hints",
    "GL_PGI_vertex_hints",
    "GL_REND_screen_coordinates",
    "GL_S3_s3tc",
    "GL_SGIS_color_range",
    "GL_SGIS_detail_texture",
    "GL_SGIS_fog_function",
    "GL_SGIS_generate_mipmap",
    "GL_SGIS_multisample",
    "GL_SGIS_pixel_texture",
    "GL_SGIS_point_line_texgen",
    "GL_SGIS_point_parameters",
    "GL_SGIS_sharpen_texture",
    "GL_SGIS_texture4D",
    "GL_SGIS_texture_border_clamp",
    "GL_SGIS_texture_color_mask",
    "GL_SGIS_texture_edge_clamp",
    "GL_SGIS_texture_filter4",
    "GL_SGIS_texture_lod",
    "GL_SGIS_texture_select",
    "GL_SGIX_async",
    "GL_SGIX_async_histogram",
    "GL_SGIX_async_pixel",
    "GL_SGIX_blend_alpha_minmax",
    "GL_SGIX_calligraphic_fragment",
    "GL_SGIX_clipmap",
    "GL_SGIX_convolution_accuracy",
    "GL_SGIX_depth_pass_instrument",
    "GL_SGIX_depth_texture",
    "GL_SGIX_flush_raster",
    "GL_SGIX_fog_offset",
    "GL_SGIX_fog_scale",
    "GL_SGIX_fragment_lighting",
    "GL_SGIX_framezoom",
    "GL_SGIX_igloo_interface",
    "GL_SGIX_impact_pixel_texture",
    "GL_SGIX_instruments",
    "GL_SGIX_interlace",
    "GL_SGIX_ir_instrument1",
    "GL_SGIX_list_priority",
    "GL_SGIX_pixel_texture",
    "GL_SGIX_pixel_tiles",
    "GL_SGIX_polynomial_ffd",
    "GL_SGIX_reference_plane",
    "GL_SGIX_resample",
    "GL_SGIX_scalebias_hint",
    "GL_SGIX_shadow",
    "GL_SGIX_shadow_ambient",
    "GL_SGIX_sprite",
    "GL_SGIX_subsample",
    "GL_SGIX_tag_sample_buffer",
    "GL_SGIX_texture_add_env",
    "GL_SGIX_texture_coordinate_clamp",
    "GL_SGIX_texture_lod_bias",
    "GL_SGIX_texture_multi_buffer",
    "GL_SGIX_texture_scale_bias",
    "GL_SGIX_texture_select",
    "GL_SGIX_vertex_preclip",
    "GL_SGIX_ycrcb",
    "GL_SGIX_ycrcb_subsample",
    "GL_SGIX_ycrcba",
    "GL_SGI_color_matrix",
    "GL_SGI_color_table",
    "GL_SGI_depth_pass_instrument",
    "GL_SGI_texture_color_table",
    "GL_SUNX_constant_data",
    "GL_SUN_convolution_border_modes",
    "GL_SUN_global_alpha",
    "GL_SUN_mesh_array",
    "GL_SUN_slice_accum",
    "GL_SUN_triangle_list",
    "GL_SUN_vertex",
    "GL_WIN_phong_shading",
    "GL_WIN_specular_fog",
};

// The slot's own type drives the cast, so one template serves differently typed function pointers.
// Nothing checks that the name and the slot's signature belong together; a mismatched pair
// compiles and goes wrong only when the pointer is called.
template <class Function> void lookUp(Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(host::getHostGl().getProcAddress(name));
}

// Reads one integer limit and squeezes it into a byte, clamped to cap. The value starts at 0
// because glGetIntegerv leaves its output untouched when it raises an error, so a limit the
// context does not know comes back as 0. cap must not exceed 255, or the result could wrap.
uint8_t readLimit(GLenum name, uint32_t cap) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    // Tested before the cast to unsigned, where a negative value would turn into a huge one and
    // come out as cap.
    if (value < 0) {
        return 0;
    }
    // The clamp has to come before the narrowing: a limit of 4096 with cap 255 gives 255, while
    // narrowing it directly would keep only the low byte and give 0.
    return static_cast<uint8_t>(static_cast<uint32_t>(value) > cap ? cap : static_cast<uint32_t>(value));
}

} // namespace

// The index is unsigned, so one comparison covers both ends: the -1 of a failed findGLExtension
// becomes 4294967295 when passed here and gives null.
const char* getGLExtensionName(uint32_t index) {
    return index < GL_EXTENSION_NAME_COUNT ? kExtensionNames[index] : nullptr;
}

// Scans the table from the front and compares whole strings, so "GL_ARB_shadow" does not match
// "GL_ARB_shadow_ambient". The scan does not rely on the table being sorted. A null name is
// answered with -1 before strcmp could read it.
int32_t findGLExtension(const char* name) {
    if (!name) {
        return -1;
    }
    for (uint32_t i = 0; i < GL_EXTENSION_NAME_COUNT; ++i) {
        if (std::strcmp(kExtensionNames[i], name) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Cuts the list into names without copying it: start and end mark one name inside the caller's
// string, and each is looked up in the table. Flags are only set here and not cleared, so several
// lists can be added up in one capabilities object, and flags from an earlier call remain. Names
// the table lacks are passed over. A null list, which glGetString returns on failure, changes
// nothing.
void readGLExtensionList(SGLCapabilities& capabilities, const char* extensions) {
    if (!extensions) {
        return;
    }
    const char* start = extensions;
    while (*start) {
        const char* end = start;
        // Stops at a blank or at the terminator, so the last name is found with or without a blank
        // after it.
        while (*end && *end != ' ') {
            ++end;
        }
        const size_t length = static_cast<size_t>(end - start);
        // The length test skips the empty names that a leading blank or two blanks in a row
        // produce.
        for (uint32_t i = 0; i < GL_EXTENSION_NAME_COUNT && length > 0; ++i) {
            // The list's name is not null-terminated at its end, so strncmp compares just its
            // length, and the second test demands that the table name ends there too. Without it
            // "GL_EXT_texture" in the list would also match "GL_EXT_texture3D". The index stays
            // within the table string, because length equal characters, none of them a terminator,
            // have already matched.
            if (std::strncmp(kExtensionNames[i], start, length) == 0 && kExtensionNames[i][length] == '\0') {
                capabilities.extensions[i] = true;
                break;
            }
        }
        // Steps over one blank, but stays on the terminator, so the outer loop ends instead of
        // reading past the string.
        start = *end ? end + 1 : end;
    }
}

// Needs a current OpenGL context on the calling thread, since the strings and limits are asked of
// that context. It expects a freshly constructed caps: a limit whose condition fails below is not
// written and keeps the default from the struct, and old extension flags would survive.
void queryGLCapabilities(SGLCapabilities& caps, bool stencil) {
    core::CLogger* logger = core::getLogger();
    caps.version = host::parseGlVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    // The version is major x 100 + minor, so 102 stands for 1.2. An older driver is only reported;
    // the query goes on and the version tests below leave out what it cannot answer.
    if (caps.version < 102) {
        logger->log("OpenGL driver version is not 1.2 or better.", core::LOG_WARNING);
    } else {
        logger->log("OpenGL driver version is 1.2 or better.", core::LOG_INFO);
    }
    // Has to run before the first caps.has, as the flags it reads are filled in here.
    readGLExtensionList(caps, reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    // A first answer from the extension list alone; the checks at the end can still turn it off.
    caps.multitexture = caps.has(EXT_ARB_multitexture);
    caps.textureCompression = caps.has(EXT_ARB_texture_compression);
    // Any one of the three sources is enough: a 3.2 context (302) needs neither extension, and an
    // older one needs either.
    caps.bgraColorArrays =
        caps.version >= 302 || caps.has(EXT_ARB_vertex_array_bgra) || caps.has(EXT_EXT_vertex_array_bgra);
    // Taken from the caller as it stands, without asking OpenGL.
    caps.stencilBuffer = stencil;

    // The entry points are looked up whatever the extension flags say, so a flag and its pointers
    // are separate facts. Most names carry the ARB or EXT suffix of the extension they come from,
    // and the string must be exactly the exported name, as the lookup goes by text.
    lookUp(caps.activeTexture, "glActiveTextureARB");
    lookUp(caps.clientActiveTexture, "glClientActiveTextureARB");
    lookUp(caps.genPrograms, "glGenProgramsARB");
    lookUp(caps.bindProgram, "glBindProgramARB");
    lookUp(caps.programString, "glProgramStringARB");
    lookUp(caps.deletePrograms, "glDeleteProgramsARB");
    lookUp(caps.programLocalParameter4fv, "glProgramLocalParameter4fvARB");
    lookUp(caps.createShaderObject, "glCreateShaderObjectARB");
    lookUp(caps.shaderSource, "glShaderSourceARB");
    lookUp(caps.compileShader, "glCompileShaderARB");
    lookUp(caps.createProgramObject, "glCreateProgramObjectARB");
    lookUp(caps.attachObject, "glAttachObjectARB");
    lookUp(caps.linkProgram, "glLinkProgramARB");
    lookUp(caps.useProgramObject, "glUseProgramObjectARB");
    lookUp(caps.deleteObject, "glDeleteObjectARB");
    lookUp(caps.getInfoLog, "glGetInfoLogARB");
    lookUp(caps.getObjectParameteriv, "glGetObjectParameterivARB");
    lookUp(caps.getUniformLocation, "glGetUniformLocationARB");
    lookUp(caps.uniform4fv, "glUniform4fvARB");
    lookUp(caps.uniform1iv, "glUniform1ivARB");
    lookUp(caps.uniform1fv, "glUniform1fvARB");
    lookUp(caps.uniform2fv, "glUniform2fvARB");
    lookUp(caps.uniform3fv, "glUniform3fvARB");
    lookUp(caps.uniformMatrix2fv, "glUniformMatrix2fvARB");
    lookUp(caps.uniformMatrix3fv, "glUniformMatrix3fvARB");
    lookUp(caps.uniformMatrix4fv, "glUniformMatrix4fvARB");
    lookUp(caps.getActiveUniform, "glGetActiveUniformARB");
    lookUp(caps.pointParameterf, "glPointParameterfARB");
    lookUp(caps.pointParameterfv, "glPointParameterfvARB");
    // The two-sided stencil functions are fetched both under their core names and under the ATI
    // ones and kept in separate slots. The slots cannot be swapped freely: glStencilFuncSeparate
    // takes one face and one function, while the ATI form takes a front and a back function.
    lookUp(caps.stencilFuncSeparate, "glStencilFuncSeparate");
    lookUp(caps.stencilOpSeparate, "glStencilOpSeparate");
    lookUp(caps.stencilFuncSeparateATI, "glStencilFuncSeparateATI");
    lookUp(caps.stencilOpSeparateATI, "glStencilOpSeparateATI");
    lookUp(caps.compressedTexImage2D, "glCompressedTexImage2D");
    lookUp(caps.bindFramebuffer, "glBindFramebufferEXT");
    lookUp(caps.deleteFramebuffers, "glDeleteFramebuffersEXT");
    lookUp(caps.genFramebuffers, "glGenFramebuffersEXT");
    lookUp(caps.checkFramebufferStatus, "glCheckFramebufferStatusEXT");
    lookUp(caps.framebufferTexture2D, "glFramebufferTexture2DEXT");
    lookUp(caps.bindRenderbuffer, "glBindRenderbufferEXT");
    lookUp(caps.deleteRenderbuffers, "glDeleteRenderbuffersEXT");
    lookUp(caps.genRenderbuffers, "glGenRenderbuffersEXT");
    lookUp(caps.renderbufferStorage, "glRenderbufferStorageEXT");
    lookUp(caps.framebufferRenderbuffer, "glFramebufferRenderbufferEXT");
    // The ARB and ATI variants are kept side by side here too, leaving the choice to the user of
    // the capabilities.
    lookUp(caps.drawBuffersARB, "glDrawBuffersARB");
    lookUp(caps.drawBuffersATI, "glDrawBuffersATI");
    lookUp(caps.genBuffers, "glGenBuffersARB");
    lookUp(caps.bindBuffer, "glBindBufferARB");
    lookUp(caps.bufferData, "glBufferDataARB");
    lookUp(caps.deleteBuffers, "glDeleteBuffersARB");
    lookUp(caps.bufferSubData, "glBufferSubDataARB");
    lookUp(caps.getBufferSubData, "glGetBufferSubDataARB");
    lookUp(caps.mapBuffer, "glMapBufferARB");
    lookUp(caps.unmapBuffer, "glUnmapBufferARB");
    lookUp(caps.isBuffer, "glIsBufferARB");
    lookUp(caps.getBufferParameteriv, "glGetBufferParameterivARB");
    lookUp(caps.getBufferPointerv, "glGetBufferPointervARB");
    lookUp(caps.provokingVertex, "glProvokingVertex");
    lookUp(caps.provokingVertexEXT, "glProvokingVertexEXT");

    // Multitexturing became core in 1.3, so either that version or the extension makes this limit
    // valid to ask for. Otherwise textureUnits keeps its default of 1, which fails the two-unit
    // test further down.
    if (caps.version >= 103 || caps.multitexture) {
        caps.textureUnits = readLimit(GL_MAX_TEXTURE_UNITS_ARB, 255);
    }
    caps.lights = readLimit(GL_MAX_LIGHTS, 255);
    // The anisotropy enum belongs to the extension; asking without it would raise GL_INVALID_ENUM.
    // Without the extension the value stays 1.
    if (caps.has(EXT_EXT_texture_filter_anisotropic)) {
        caps.anisotropy = readLimit(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 255);
    }
    // This limit came with glDrawRangeElements in 1.2. Older contexts keep the default of 0xFFFF.
    // It needs 32 bits, so it is read here and not through readLimit, with a negative answer
    // turned into 0.
    if (caps.version >= 102) {
        GLint indices = 0;
        glGetIntegerv(GL_MAX_ELEMENTS_INDICES, &indices);
        caps.indices = static_cast<uint32_t>(indices > 0 ? indices : 0);
    }
    // Read directly as well, since a usual size such as 4096 would not fit the byte that readLimit
    // returns.
    GLint textureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    caps.textureSize = static_cast<uint32_t>(textureSize > 0 ? textureSize : 0);
    caps.clipPlanes = readLimit(GL_MAX_CLIP_PLANES, 255);
    caps.auxBuffers = readLimit(GL_AUX_BUFFERS, 255);
    // Each of these four queries writes two floats, the smallest and the largest size, so the
    // target arrays must hold at least two elements.
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, caps.lineWidth);
    glGetFloatv(GL_SMOOTH_LINE_WIDTH_RANGE, caps.smoothLineWidth);
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, caps.pointSize);
    glGetFloatv(GL_SMOOTH_POINT_SIZE_RANGE, caps.smoothPointSize);

    if (caps.has(EXT_ARB_shading_language_100) || caps.version >= 200) {
        // OpenGL keeps an error until it is read. Older ones are drained first, so that the check
        // after glGetString can only see an error from that call.
        while (glGetError() != GL_NO_ERROR) {
        }
        const GLubyte* text = glGetString(GL_SHADING_LANGUAGE_VERSION_ARB);
        // The language is offered but the driver does not know the version query, so the lowest
        // version, 1.00, is assumed. The null test covers a failure that reports some other error.
        if (glGetError() == GL_INVALID_ENUM || !text) {
            caps.shadingLanguageVersion = 100;
        } else {
            // The same parser as for the OpenGL version, so both numbers have one form and compare
            // alike: 1.20 is 120 only if the minor part is read as 20.
            caps.shadingLanguageVersion = host::parseGlVersion(reinterpret_cast<const char*>(text));
        }
    }

    // Both functions are required: one selects the unit for texture state, the other the unit for
    // coordinate arrays. This overrides the flag taken from the extension list.
    if (!caps.activeTexture || !caps.clientActiveTexture) {
        logger->log("Failed to load OpenGL's multitexture extension, proceeding without.", core::LOG_WARNING);
        caps.multitexture = false;
    } else if (caps.textureUnits < 2) {
        logger->log("Warning: OpenGL device only has one texture unit. Disabling multitexturing.",
                    core::LOG_WARNING);
        // Only the flag changes and textureUnits stays as read. A count of 0 from a failed limit
        // query ends up here too.
        caps.multitexture = false;
    }
    // Comes after the two-unit test and leaves smaller counts alone: 8 units become 4, while 2
    // stay 2. The cap applies even when multitexturing has been turned off.
    if (caps.textureUnits > 4) {
        caps.textureUnits = 4;
    }
}

} // namespace video
} // namespace tov
