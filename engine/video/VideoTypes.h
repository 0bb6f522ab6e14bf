#pragma once

#include <cstdint>

namespace tov {
namespace video {

// Driver kinds, numbered as the video creation parameters number them.
enum EDriverType : uint32_t {
    DRIVER_NULL = 0,
    DRIVER_DIRECT3D8 = 1,
    DRIVER_DIRECT3D9 = 2,
    DRIVER_OPENGL = 3,
};

// The driver's transforms: view, world, projection, then the texture matrices of stages 0 to 3.
enum ETransformState : uint32_t {
    TRANSFORM_VIEW = 0,
    TRANSFORM_WORLD = 1,
    TRANSFORM_PROJECTION = 2,
    TRANSFORM_TEXTURE_0 = 3,
    TRANSFORM_TEXTURE_1 = 4,
    TRANSFORM_TEXTURE_2 = 5,
    TRANSFORM_TEXTURE_3 = 6,
    TRANSFORM_COUNT = 7,
};

// Vertex records (Vertex.h); any value other than 1 to 4 means VERTEX_2D.
enum EVertexType : uint32_t {
    VERTEX_2D = 0,
    VERTEX_2D_TWO_COORDS = 1,
    VERTEX_STANDARD = 2,
    VERTEX_TWO_COORDS = 3,
    VERTEX_TANGENTS = 4,
};

enum EIndexType : uint32_t {
    INDEX_16BIT = 0,
    INDEX_32BIT = 1,
};

// Primitive kinds; getPrimitiveVertexCount says how many vertices a count of each covers.
enum EPrimitiveType : uint32_t {
    PRIMITIVE_POINTS = 0,
    PRIMITIVE_LINE_STRIP = 1,
    PRIMITIVE_LINE_LOOP = 2,
    PRIMITIVE_LINES = 3,
    PRIMITIVE_TRIANGLE_STRIP = 4,
    PRIMITIVE_TRIANGLE_FAN = 5,
    PRIMITIVE_TRIANGLES = 6,
    PRIMITIVE_QUAD_STRIP = 7,
    PRIMITIVE_QUADS = 8,
    PRIMITIVE_POLYGON = 9,
    PRIMITIVE_POINT_SPRITES = 10,
};

// Where setRenderTargetKind draws: the frame buffer, a render texture (given to setRenderTarget
// itself), the stereo buffers, and from 5 on auxiliary buffers.
enum ERenderTargetKind : uint32_t {
    RENDER_TARGET_FRAME_BUFFER = 0,
    RENDER_TARGET_RENDER_TEXTURE = 1,
    RENDER_TARGET_STEREO_LEFT = 3,
    RENDER_TARGET_STEREO_RIGHT = 4,
    RENDER_TARGET_AUX_FIRST = 5,
};

// Device capabilities that hasFeature answers and setFeatureAllowed can switch off.
enum EVideoFeature : uint32_t {
    FEATURE_RENDER_TO_TARGET = 0,
    FEATURE_HARDWARE_TL = 1,
    FEATURE_MULTITEXTURE = 2,
    FEATURE_BILINEAR_FILTER = 3,
    FEATURE_MIP_MAP = 4,
    FEATURE_MIP_MAP_AUTO_UPDATE = 5,
    FEATURE_STENCIL_BUFFER = 6,
    FEATURE_VERTEX_SHADER_1_1 = 7,
    FEATURE_VERTEX_SHADER_2_0 = 8,
    FEATURE_VERTEX_SHADER_3_0 = 9,
    FEATURE_PIXEL_SHADER_1_1 = 10,
    FEATURE_PIXEL_SHADER_1_2 = 11,
    FEATURE_PIXEL_SHADER_1_3 = 12,
    FEATURE_PIXEL_SHADER_1_4 = 13,
    FEATURE_PIXEL_SHADER_2_0 = 14,
    FEATURE_PIXEL_SHADER_3_0 = 15,
    FEATURE_ASSEMBLY_VERTEX_PROGRAM = 16,
    FEATURE_ASSEMBLY_FRAGMENT_PROGRAM = 17,
    FEATURE_SHADING_LANGUAGE = 18,
    FEATURE_HIGH_LEVEL_SHADERS = 19,
    FEATURE_TEXTURE_NON_SQUARE = 20,
    FEATURE_TEXTURE_NON_POWER_OF_TWO = 21,
    FEATURE_FRAME_BUFFER_OBJECT = 22,
    FEATURE_VERTEX_BUFFER_OBJECT = 23,
    FEATURE_MULTISAMPLING = 24,
    FEATURE_COLOR_MASK = 25,
    FEATURE_COUNT = 26,
};

// Texture creation flags, a bit set read when a texture is made from an image. 1 and 2 exclude
// each other.
enum ETextureCreationFlag : uint32_t {
    // 24- and 32-bit images become 16-bit textures.
    TEXTURE_ALWAYS_16_BIT = 1,
    // 16-bit images become A8R8G8B8 textures.
    TEXTURE_ALWAYS_32_BIT = 2,
    // A full mip chain; one level when off.
    TEXTURE_CREATE_MIP_MAPS = 4,
    // Alpha formats are treated as their opaque counterparts.
    TEXTURE_NO_ALPHA_CHANNEL = 8,
    // The texture releases its source image once it has been made.
    TEXTURE_DROP_SOURCE_IMAGE = 16,
};

// The number of vertices that primitiveCount primitives of primitiveType cover (points: count,
// line strip: count + 1, lines: 2 x count, strips and fans: count + 2, triangles: 3 x count, quad
// strip: 2 x count + 2, quads: 4 x count, line loop, polygon and point sprites: count), in 64 bits
// so that no count overflows; 0 for an unknown type.
uint64_t getPrimitiveVertexCount(uint32_t primitiveType, uint32_t primitiveCount);

} // namespace video
} // namespace tov
