/*
 * Gathers quads and primitive buffers into shared arrays so that the driver gets fewer, larger
 * draws. A batch has one material, one primitive type and one source of indices; a change in any
 * of them flushes it, as does a lack of room. Quads use indices computed once in the constructor,
 * while primitive buffers have theirs copied and shifted. begin drops pending counts without
 * drawing and end draws what is left, so additions belong between the two.
 */
#include "engine/video/QuadBatcher.h"

#include "engine/video/Driver.h"
#include "engine/video/PrimitiveBuffer.h"
#include "engine/video/VideoTypes.h"

namespace tov {
namespace video {

namespace {

constexpr uint32_t kQuadCapacity = CQuadBatcher::INDEX_CAPACITY / 6;

} // namespace

CQuadBatcher::CQuadBatcher(IDriver* driver)
    : m_driver(driver), m_primitiveType(PRIMITIVE_TRIANGLES), m_vertices(new S2DVertex[VERTEX_CAPACITY]),
      m_indices(new uint16_t[INDEX_CAPACITY]()), m_quadIndices(new uint16_t[INDEX_CAPACITY]) {
    // Quad n uses vertices 4n to 4n + 3 as two triangles: quad 2 gets 8, 9, 10 and 8, 10, 11. The
    // pattern is the same for every batch, so adding a quad writes no indices.
    for (uint32_t quad = 0; quad < kQuadCapacity; ++quad) {
        uint16_t* six = m_quadIndices.get() + quad * 6;
        const uint16_t first = static_cast<uint16_t>(quad * 4);
        six[0] = first;
        six[1] = static_cast<uint16_t>(first + 1);
        six[2] = static_cast<uint16_t>(first + 2);
        six[3] = first;
        six[4] = static_cast<uint16_t>(first + 2);
        six[5] = static_cast<uint16_t>(first + 3);
    }
}

void CQuadBatcher::resetCounts() {
    m_vertexCount = 0;
    m_indexCount = 0;
    m_primitiveCount = 0;
}

int32_t CQuadBatcher::begin() {
    m_driver->setRenderMode2D();
    resetCounts();
    return 0;
}

void CQuadBatcher::end() {
    flush();
}

void CQuadBatcher::flush() {
    if (m_primitiveCount == 0) {
        return;
    }
    m_driver->setMaterial(m_material);
    m_driver->drawPrimitiveList(m_vertices.get(), m_vertexCount,
                                m_quadMode ? m_quadIndices.get() : m_indices.get(), m_primitiveCount,
                                VERTEX_2D, INDEX_16BIT, m_primitiveType);
    // Material, mode and primitive type stay, so the next matching addition continues with them.
    resetCounts();
}

bool CQuadBatcher::prepareForQuad(const CMaterial* material) {
    if (!material) {
        return false;
    }
    if (!m_quadMode || material->differs(m_material)) {
        // Has to come before the assignment, because flush draws the pending primitives with
        // m_material.
        flush();
        m_material.assign(*material);
        m_quadMode = true;
        m_primitiveType = PRIMITIVE_TRIANGLES;
    }
    // The comparison flushes one quad early: with a capacity of 100, a batch holding 96 vertices
    // is drawn before the next quad goes in.
    if (m_vertexCount + 4 >= VERTEX_CAPACITY) {
        flush();
    }
    return true;
}

// Checks no room itself; prepareForQuad must have returned true just before.
void CQuadBatcher::appendQuad(const S2DVertex* vertices) {
    for (uint32_t k = 0; k < 4; ++k) {
        m_vertices[m_vertexCount + k] = vertices[k];
    }
    m_vertexCount += 4;
    m_indexCount += 6;
    m_primitiveCount += 2;
}

void CQuadBatcher::addQuad(const SQuadRecord& record) {
    if (prepareForQuad(record.material)) {
        appendQuad(record.vertices);
    }
}

void CQuadBatcher::addQuadPoints(const CMaterial* material, const core::CVector2d& p0,
                                 const core::CVector2d& p1, const core::CVector2d& p2,
                                 const core::CVector2d& p3, const core::CVector2d& t0,
                                 const core::CVector2d& t1, const core::CVector2d& t2,
                                 const core::CVector2d& t3, float depth, CColor color) {
    if (!prepareForQuad(material)) {
        return;
    }
    // Corner order matters: the fixed indices split the quad along the line from p0 to p2.
    const core::CVector2d* positions[4] = {&p0, &p1, &p2, &p3};
    const core::CVector2d* coords[4] = {&t0, &t1, &t2, &t3};
    S2DVertex vertices[4];
    for (uint32_t k = 0; k < 4; ++k) {
        vertices[k].x = positions[k]->x;
        vertices[k].y = positions[k]->y;
        vertices[k].depth = depth;
        vertices[k].color = color;
        vertices[k].u = coords[k]->x;
        vertices[k].v = coords[k]->y;
    }
    appendQuad(vertices);
}

void CQuadBatcher::addPrimitiveBuffer(const CPrimitiveBuffer* buffer) {
    // A buffer that reaches the driver's primitive limit is dropped without being drawn.
    if (!buffer || buffer->getPrimitiveCount() >= m_driver->getMaxPrimitiveCount()) {
        return;
    }
    if (m_quadMode || buffer->getPrimitiveType() != m_primitiveType ||
        buffer->getMaterial().differs(m_material)) {
        flush();
        m_material.assign(buffer->getMaterial());
        m_quadMode = false;
        m_primitiveType = buffer->getPrimitiveType();
    }
    const uint32_t vertexCount = buffer->getVertexCount();
    const uint32_t indexCount = buffer->getIndexCount();
    // The sums are made in 64 bits so that a very large count cannot wrap round and pass the test.
    if (uint64_t(vertexCount) + m_vertexCount >= VERTEX_CAPACITY ||
        uint64_t(indexCount) + m_indexCount >= INDEX_CAPACITY) {
        flush();
    }
    // Such a buffer also met the condition above, so earlier additions were flushed first and the
    // drawing order holds.
    if (vertexCount >= VERTEX_CAPACITY || indexCount >= INDEX_CAPACITY) {
        // Even an empty batch cannot hold it: the driver draws it from the buffer itself.
        m_driver->setMaterial(m_material);
        m_driver->drawPrimitiveList(buffer->getVertices(), vertexCount, buffer->getIndices(),
                                    buffer->getPrimitiveCount(), VERTEX_2D, INDEX_16BIT, m_primitiveType);
        return;
    }
    const S2DVertex* vertices = buffer->getVertices();
    for (uint32_t i = 0; i < vertexCount; ++i) {
        m_vertices[m_vertexCount + i] = vertices[i];
    }
    const uint16_t* indices = buffer->getIndices();
    for (uint32_t i = 0; i < indexCount; ++i) {
        // Indices count from the buffer's own first vertex: with 8 vertices already in the batch,
        // index 3 becomes 11.
        m_indices[m_indexCount + i] = static_cast<uint16_t>(indices[i] + m_vertexCount);
    }
    m_vertexCount += vertexCount;
    m_indexCount += indexCount;
    m_primitiveCount += buffer->getPrimitiveCount();
}

} // namespace video
} // namespace tov
