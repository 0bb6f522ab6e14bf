#pragma once

#include "engine/core/Array.h"
#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/video/Material.h"
#include "engine/video/Vertex.h"
#include "engine/video/VideoTypes.h"

#include <cstdint>

namespace tov {
namespace video {

// An axis-aligned box in space: its smallest and its largest corner.
struct SBoundingBox {
    core::CVector3d minEdge = core::CVector3d(-1.0f, -1.0f, -1.0f);
    core::CVector3d maxEdge = core::CVector3d(1.0f, 1.0f, 1.0f);

    // Grows the box so that it holds point.
    void addPoint(const core::CVector3d& point);
};

// An indexed list of 2D vertices with its primitive type, primitive count and material: what a
// particle system fills and draws through the driver's drawVertexBuffer or the quad batcher's
// addPrimitiveBuffer. Reference counted (count 1 at construction).
class CPrimitiveBuffer : public virtual IReferenceCounted {
public:
    // No vertices, no indices, triangles, primitive count 0, a default material and the box
    // (-1, -1, -1)-(1, 1, 1).
    CPrimitiveBuffer() = default;

    // EPrimitiveType of the draw.
    uint32_t getPrimitiveType() const { return m_primitiveType; }
    void setPrimitiveType(uint32_t type) { m_primitiveType = type; }
    // Primitives the draw covers; the buffer may hold more vertices than they use.
    uint32_t getPrimitiveCount() const { return m_primitiveCount; }
    void setPrimitiveCount(uint32_t count) { m_primitiveCount = count; }
    // The buffer's own material.
    CMaterial& getMaterial() { return m_material; }
    const CMaterial& getMaterial() const { return m_material; }

    // The vertices (getVertexCount of them), owned by the buffer; null when there are none.
    S2DVertex* getVertices() { return m_vertices.data(); }
    const S2DVertex* getVertices() const { return m_vertices.data(); }
    uint32_t getVertexCount() const { return m_vertices.size(); }
    // The 16-bit indices (getIndexCount of them), owned by the buffer; null when there are none.
    uint16_t* getIndices() { return m_indices.data(); }
    const uint16_t* getIndices() const { return m_indices.data(); }
    uint32_t getIndexCount() const { return m_indices.size(); }
    // Always VERTEX_2D.
    uint32_t getVertexType() const { return VERTEX_2D; }
    // The growable arrays themselves, for callers that size them.
    core::CArray<S2DVertex>& getVertexArray() { return m_vertices; }
    core::CArray<uint16_t>& getIndexArray() { return m_indices; }

    const SBoundingBox& getBoundingBox() const { return m_boundingBox; }
    void setBoundingBox(const SBoundingBox& box) { m_boundingBox = box; }
    // The box around the vertex positions (x, y, depth); a zero box without vertices.
    void recalculateBoundingBox();
    // Appends vertexCount vertices, growing the box over each, then indexCount indices, each
    // raised by the vertex count the buffer held before (16-bit arithmetic). Appending the
    // buffer's own vertices or indices does nothing; null arrays count as empty.
    void append(const S2DVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                uint32_t indexCount);

protected:
    ~CPrimitiveBuffer() override = default;

private:
    uint32_t m_primitiveType = PRIMITIVE_TRIANGLES;
    uint32_t m_primitiveCount = 0;
    CMaterial m_material;
    core::CArray<S2DVertex> m_vertices;
    core::CArray<uint16_t> m_indices;
    SBoundingBox m_boundingBox;
};

} // namespace video
} // namespace tov
