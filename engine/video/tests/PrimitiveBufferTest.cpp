/*
 * Checks how a primitive buffer collects vertices and indices and keeps its bounding box, and how
 * many vertices and bytes the primitive and vertex types need. Appending grows the arrays and the
 * box together, whereas recalculating builds the box anew from the vertices present. The buffers
 * are reference counted, so each test releases the one it creates.
 */
#include "engine/video/PrimitiveBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace tov;
using namespace tov::video;
using tov::core::CVector3d;

S2DVertex vertexAt(float x, float y, float depth) {
    S2DVertex v;
    v.x = x;
    v.y = y;
    v.depth = depth;
    return v;
}

} // namespace

// A new buffer is empty, yet its box already spans -1 to 1 on each axis, which matters for the
// growth checked in the next test.
TEST(PrimitiveBuffer, StartValues) {
    CPrimitiveBuffer* buffer = new CPrimitiveBuffer();
    EXPECT_EQ(buffer->getReferenceCount(), 1);
    EXPECT_EQ(buffer->getPrimitiveType(), uint32_t(PRIMITIVE_TRIANGLES));
    EXPECT_EQ(buffer->getPrimitiveCount(), 0u);
    EXPECT_EQ(buffer->getVertexCount(), 0u);
    EXPECT_EQ(buffer->getIndexCount(), 0u);
    EXPECT_EQ(buffer->getVertexType(), uint32_t(VERTEX_2D));
    EXPECT_FALSE(buffer->getMaterial().differs(CMaterial()));
    EXPECT_EQ(buffer->getBoundingBox().minEdge, CVector3d(-1, -1, -1));
    EXPECT_EQ(buffer->getBoundingBox().maxEdge, CVector3d(1, 1, 1));
    buffer->release();
}

TEST(PrimitiveBuffer, AppendRaisesIndicesAndGrowsTheBox) {
    CPrimitiveBuffer* buffer = new CPrimitiveBuffer();
    const S2DVertex first[3] = {vertexAt(0, 0, 0), vertexAt(5, 0, 0), vertexAt(0, 3, 0)};
    const uint16_t triangle[3] = {0, 1, 2};
    buffer->append(first, 3, triangle, 3);
    const S2DVertex second[3] = {vertexAt(-4, 0, 0), vertexAt(0, -2, 0), vertexAt(0, 0, 7)};
    // The same indices 0, 1, 2 are passed again; three vertices are already stored, so they are
    // kept as 3, 4, 5.
    buffer->append(second, 3, triangle, 3);
    ASSERT_EQ(buffer->getVertexCount(), 6u);
    ASSERT_EQ(buffer->getIndexCount(), 6u);
    const std::vector<uint16_t> indices(buffer->getIndices(), buffer->getIndices() + 6);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(buffer->getVertices()[3].x, -4.0f);
    // The start box (-1, -1, -1)-(1, 1, 1) grows over every appended vertex.
    EXPECT_EQ(buffer->getBoundingBox().minEdge, CVector3d(-4, -2, -1));
    EXPECT_EQ(buffer->getBoundingBox().maxEdge, CVector3d(5, 3, 7));

    // Recalculating forgets the start box. The lowest depth among the vertices is 0, so the -1
    // left over from the start disappears.
    buffer->recalculateBoundingBox();
    EXPECT_EQ(buffer->getBoundingBox().minEdge, CVector3d(-4, -2, 0));
    EXPECT_EQ(buffer->getBoundingBox().maxEdge, CVector3d(5, 3, 7));

    // Its own arrays as the source: nothing changes.
    buffer->append(buffer->getVertices(), 6, triangle, 3);
    // One array of its own is enough to refuse the whole call: the vertices come from outside
    // here, but they are not added either.
    buffer->append(second, 3, buffer->getIndices(), 6);
    EXPECT_EQ(buffer->getVertexCount(), 6u);
    EXPECT_EQ(buffer->getIndexCount(), 6u);
    // Null arrays add nothing, even with counts above zero.
    buffer->append(nullptr, 10, nullptr, 10);
    EXPECT_EQ(buffer->getVertexCount(), 6u);

    // With no vertices left the box collapses to the origin and does not return to its start
    // values.
    buffer->getVertexArray().setCount(0);
    buffer->recalculateBoundingBox();
    EXPECT_EQ(buffer->getBoundingBox().minEdge, CVector3d(0, 0, 0));
    EXPECT_EQ(buffer->getBoundingBox().maxEdge, CVector3d(0, 0, 0));
    buffer->release();
}

TEST(VideoTypes, PrimitiveVertexCountsAndVertexSizes) {
    struct Case {
        uint32_t type;
        uint32_t count;
        uint64_t vertices;
    };
    // Strips and fans share vertices: 5 strip triangles need 5 + 2, and 5 strip quads need 2 * 5 +
    // 2. A loop closes on its first vertex and needs no extra one. The unknown type 11 gives 0.
    // The last case yields 17179869180, which does not fit in 32 bits, so the count has to be
    // widened before it is multiplied.
    const Case cases[] = {
        {PRIMITIVE_POINTS, 5, 5},
        {PRIMITIVE_LINE_STRIP, 5, 6},
        {PRIMITIVE_LINE_LOOP, 5, 5},
        {PRIMITIVE_LINES, 5, 10},
        {PRIMITIVE_TRIANGLE_STRIP, 5, 7},
        {PRIMITIVE_TRIANGLE_FAN, 5, 7},
        {PRIMITIVE_TRIANGLES, 5, 15},
        {PRIMITIVE_QUAD_STRIP, 5, 12},
        {PRIMITIVE_QUADS, 5, 20},
        {PRIMITIVE_POLYGON, 5, 5},
        {PRIMITIVE_POINT_SPRITES, 5, 5},
        {11, 5, 0},
        {PRIMITIVE_QUADS, 0xFFFFFFFFu, 4ull * 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getPrimitiveVertexCount(c.type, c.count), c.vertices)
            << "type " << c.type << ", count " << c.count;
    }
    // The position in this list is the number of the vertex type.
    const uint32_t sizes[] = {24, 32, 36, 44, 60, 24, 24};
    for (uint32_t type = 0; type < 7; ++type) {
        EXPECT_EQ(getVertexSize(type), sizes[type]) << "vertex type " << type;
    }
}
