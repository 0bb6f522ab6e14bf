/*
 * Stateless lookups from a primitive or vertex type number to a vertex count or a record size.
 */
#include "engine/video/VideoTypes.h"

#include "engine/video/Vertex.h"

namespace tov {
namespace video {

uint64_t getPrimitiveVertexCount(uint32_t primitiveType, uint32_t primitiveCount) {
    // Widened before the arithmetic: 0xFFFFFFFF quads give 17179869180, which 32 bits could not
    // hold.
    const uint64_t count = primitiveCount;
    switch (primitiveType) {
    case PRIMITIVE_POINTS:
    case PRIMITIVE_LINE_LOOP:
    case PRIMITIVE_POLYGON:
    case PRIMITIVE_POINT_SPRITES:
        return count;
    case PRIMITIVE_LINE_STRIP:
        return count + 1;
    case PRIMITIVE_LINES:
        return 2 * count;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN:
        return count + 2;
    case PRIMITIVE_TRIANGLES:
        return 3 * count;
    // Neighbouring quads share an edge of two vertices, so 3 quads take 2 x 3 + 2 = 8.
    case PRIMITIVE_QUAD_STRIP:
        return 2 * count + 2;
    case PRIMITIVE_QUADS:
        return 4 * count;
    default:
        return 0;
    }
}

uint32_t getVertexSize(uint32_t vertexType) {
    switch (vertexType) {
    case VERTEX_2D_TWO_COORDS:
        return sizeof(S2DVertexTwoCoords);
    case VERTEX_STANDARD:
        return sizeof(SStandardVertex);
    case VERTEX_TWO_COORDS:
        return sizeof(STwoCoordsVertex);
    case VERTEX_TANGENTS:
        return sizeof(STangentVertex);
    // VERTEX_2D and unknown numbers both end here with 24 bytes, so the result is never 0.
    default:
        return sizeof(S2DVertex);
    }
}

} // namespace video
} // namespace tov
