/*
 * Pins down the table of OpenGL extension names and the reader that turns a blank-separated
 * extension list into flags. The first test fixes the table's ends, its order and the number
 * behind each flag constant, in both directions. The second leans on those numbers: it reads a
 * parsed flag by the index of the table's last entry. Both work on plain strings and need no GL
 * context.
 */
#include "engine/video/backends/GLExtensions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace tov::video;

TEST(GLExtensionTable, IsSortedWithoutRepeatsAndNumbersTheNamesTheDriverTests) {
    ASSERT_STREQ(getGLExtensionName(0), "GL_3DFX_multisample");
    ASSERT_STREQ(getGLExtensionName(GL_EXTENSION_NAME_COUNT - 1), "GL_WIN_specular_fog");
    // One past the end answers null, so a caller can walk the table until null.
    EXPECT_EQ(getGLExtensionName(GL_EXTENSION_NAME_COUNT), nullptr);
    // Comparing neighbours is enough, because strcmp order is transitive; strictly below zero
    // rules out repeats as well as disorder. The order is by byte, so GL_3DFX_multisample comes
    // first: '3' sorts before 'A'.
    for (uint32_t i = 1; i < GL_EXTENSION_NAME_COUNT; ++i) {
        EXPECT_LT(std::strcmp(getGLExtensionName(i - 1), getGLExtensionName(i)), 0) << getGLExtensionName(i);
    }
    struct Case {
        uint32_t flag;
        const char* name;
    };
    const Case cases[] = {
        {EXT_ARB_multitexture, "GL_ARB_multitexture"},
        {EXT_ARB_texture_compression, "GL_ARB_texture_compression"},
        {EXT_ARB_shading_language_100, "GL_ARB_shading_language_100"},
        {EXT_EXT_texture_filter_anisotropic, "GL_EXT_texture_filter_anisotropic"},
        {EXT_EXT_separate_specular_color, "GL_EXT_separate_specular_color"},
        {EXT_SGIS_generate_mipmap, "GL_SGIS_generate_mipmap"},
        {EXT_ARB_vertex_program, "GL_ARB_vertex_program"},
        {EXT_ARB_fragment_program, "GL_ARB_fragment_program"},
        {EXT_ARB_texture_non_power_of_two, "GL_ARB_texture_non_power_of_two"},
        {EXT_EXT_framebuffer_object, "GL_EXT_framebuffer_object"},
        {EXT_ARB_vertex_buffer_object, "GL_ARB_vertex_buffer_object"},
        {EXT_ARB_multisample, "GL_ARB_multisample"},
        {EXT_ARB_point_sprite, "GL_ARB_point_sprite"},
        {EXT_ARB_texture_env_combine, "GL_ARB_texture_env_combine"},
        {EXT_NV_multisample_filter_hint, "GL_NV_multisample_filter_hint"},
        {EXT_EXT_packed_depth_stencil, "GL_EXT_packed_depth_stencil"},
        {EXT_MESA_pack_invert, "GL_MESA_pack_invert"},
        {EXT_EXT_stencil_wrap, "GL_EXT_stencil_wrap"},
        {EXT_EXT_fog_coord, "GL_EXT_fog_coord"},
        {EXT_SGIS_texture_edge_clamp, "GL_SGIS_texture_edge_clamp"},
        {EXT_ARB_texture_border_clamp, "GL_ARB_texture_border_clamp"},
        {EXT_SGIS_texture_border_clamp, "GL_SGIS_texture_border_clamp"},
        {EXT_ARB_texture_mirrored_repeat, "GL_ARB_texture_mirrored_repeat"},
        {EXT_ARB_vertex_array_bgra, "GL_ARB_vertex_array_bgra"},
        {EXT_EXT_vertex_array_bgra, "GL_EXT_vertex_array_bgra"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(getGLExtensionName(c.flag), c.name);
        // The result is signed because -1 stands for a name that is not in the table.
        EXPECT_EQ(findGLExtension(c.name), static_cast<int32_t>(c.flag)) << c.name;
    }
    // One letter short of a real name: a lookup that compared only the given length would wrongly
    // find it.
    EXPECT_EQ(findGLExtension("GL_ARB_multitextur"), -1);
    EXPECT_EQ(findGLExtension(nullptr), -1);
}

TEST(GLExtensionList, SetsTheFlagsOfKnownWholeNamesToTheLastOne) {
    struct Case {
        const char* name;
        const char* list;
        uint32_t expectedFlags;
        bool lastSet;
    };
    // The last name is GL_WIN_specular_fog, the table's own last entry.
    const Case cases[] = {
        {"last name with a blank after it", "GL_ARB_multitexture GL_WIN_specular_fog ", 2, true},
        {"last name at the very end", "GL_ARB_multitexture GL_WIN_specular_fog", 2, true},
        {"unknown names are skipped", "GL_FOO_bar GL_WIN_specular_fog GL_BAZ", 1, true},
        {"a prefix is not the name", "GL_ARB_multi GL_WIN_specular_fo", 0, false},
        {"double blanks", "  GL_ARB_multitexture  ", 1, false},
        {"empty", "", 0, false},
    };
    for (const Case& c : cases) {
        // A new object for each case, so flags from one list cannot be counted in the next.
        SGLCapabilities capabilities;
        readGLExtensionList(capabilities, c.list);
        uint32_t set = 0;
        // Counting every flag also catches one set by mistake, which a look at the expected flag
        // alone would miss. "GL_FOO_bar GL_WIN_specular_fog GL_BAZ" must give exactly 1.
        for (bool flag : capabilities.extensions) {
            set += flag ? 1u : 0u;
        }
        EXPECT_EQ(set, c.expectedFlags) << c.name;
        EXPECT_EQ(capabilities.has(GL_EXTENSION_NAME_COUNT - 1), c.lastSet) << c.name;
    }
}

} // namespace
