/*
 * Keeps an indexed 2D vertex list and a box around it. append grows the box but never shrinks it,
 * and the default box already spans -1 to 1, so it can be larger than the vertices need. After the
 * arrays are changed directly, only recalculateBoundingBox fits it to them again.
 */
#include "engine/video/PrimitiveBuffer.h"

namespace tov {
namespace video {

namespace {

core::CVector3d positionOf(const S2DVertex& vertex) {
    return core::CVector3d(vertex.x, vertex.y, vertex.depth);
}

} // namespace

void SBoundingBox::addPoint(const core::CVector3d& point) {
    if (point.x < minEdge.x) {
        minEdge.x = point.x;
    }
    if (point.y < minEdge.y) {
        minEdge.y = point.y;
    }
    if (point.z < minEdge.z) {
        minEdge.z = point.z;
    }
    if (point.x > maxEdge.x) {
        maxEdge.x = point.x;
    }
    if (point.y > maxEdge.y) {
        maxEdge.y = point.y;
    }
    if (point.z > maxEdge.z) {
        maxEdge.z = point.z;
    }
}

void CPrimitiveBuffer::recalculateBoundingBox() {
    if (m_vertices.empty()) {
        m_boundingBox.minEdge = core::CVector3d();
        m_boundingBox.maxEdge = core::CVector3d();
        return;
    }
    // Starting from the first vertex instead of the old box lets the result shrink.
    m_boundingBox.minEdge = positionOf(m_vertices[0]);
    m_boundingBox.maxEdge = m_boundingBox.minEdge;
    for (uint32_t i = 1; i < m_vertices.size(); ++i) {
        m_boundingBox.addPoint(positionOf(m_vertices[i]));
    }
}

void CPrimitiveBuffer::append(const S2DVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                              uint32_t indexCount) {
    // The arrays may move while they grow, so the buffer's own storage cannot be a source.
    if ((vertices && vertices == m_vertices.data()) || (indices && indices == m_indices.data())) {
        return;
    }
    // Taken before the vertices go in: with 4 held, appended indices 0, 1, 2 become 4, 5, 6. The
    // shift applies even when vertices is null.
    const uint32_t base = m_vertices.size();
    if (vertices) {
        for (uint32_t i = 0; i < vertexCount; ++i) {
            m_vertices.push_back(vertices[i]);
            m_boundingBox.addPoint(positionOf(vertices[i]));
        }
    }
    if (indices) {
        for (uint32_t i = 0; i < indexCount; ++i) {
            m_indices.push_back(static_cast<uint16_t>(indices[i] + base));
        }
    }
}

} // namespace video
} // namespace tov
