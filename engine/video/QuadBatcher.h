#pragma once

#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/video/Material.h"
#include "engine/video/Vertex.h"

#include <cstdint>
#include <memory>

namespace tov {
namespace video {

class CPrimitiveBuffer;
class IDriver;

// One quad as sprites, nine-grid panels and texts keep it: the material to draw with (not
// owned) and four 2D vertices in the order of the fan 0-1-2-3 (top-left, top-right,
// bottom-right, bottom-left).
struct SQuadRecord {
    const CMaterial* material = nullptr;
    S2DVertex vertices[4];
};

// Collects consecutive quads and primitive buffers of one material and hands them to the
// driver in one draw. Reference counted (count 1 at construction).
class IQuadBatcher : public IReferenceCounted {
public:
    // Switches the driver to 2D and drops whatever was collected and not flushed; returns 0.
    virtual int32_t begin() = 0;
    // Draws what was collected (flush).
    virtual void end() = 0;
    // Draws what was collected with its material and empties the batch; nothing when empty.
    virtual void flush() = 0;
    // Adds a quad; a null material adds nothing. Flushes first when the material differs from
    // the batch's, when the batch holds primitive buffers or when the batch is full.
    virtual void addQuad(const SQuadRecord& record) = 0;
    // As addQuad with vertex k = (pk.x, pk.y, depth, colour, tk.x as u, tk.y as v).
    virtual void addQuadPoints(const CMaterial* material, const core::CVector2d& p0,
                               const core::CVector2d& p1, const core::CVector2d& p2,
                               const core::CVector2d& p3, const core::CVector2d& t0,
                               const core::CVector2d& t1, const core::CVector2d& t2,
                               const core::CVector2d& t3, float depth, CColor color) = 0;
    // Adds a primitive buffer's vertices and indices (not owned; null adds nothing). Buffers of one
    // material and primitive type merge; a buffer too large for the batch's arrays is drawn on
    // its own after a flush; one of the driver's maximum primitive count or more is ignored.
    virtual void addPrimitiveBuffer(const CPrimitiveBuffer* buffer) = 0;

protected:
    ~IQuadBatcher() override = default;
};

// The driver's batcher: fixed arrays of 4096 vertices and 6144 indices, allocated once, and a
// prebuilt index list for 1024 quads. A flush draws at most 1023 quads.
class CQuadBatcher : public IQuadBatcher {
public:
    static constexpr uint32_t VERTEX_CAPACITY = 4096;
    static constexpr uint32_t INDEX_CAPACITY = 6144;

    // A batcher drawing through driver, which owns it (no reference held).
    explicit CQuadBatcher(IDriver* driver);

    int32_t begin() override;
    void end() override;
    void flush() override;
    void addQuad(const SQuadRecord& record) override;
    void addQuadPoints(const CMaterial* material, const core::CVector2d& p0, const core::CVector2d& p1,
                       const core::CVector2d& p2, const core::CVector2d& p3, const core::CVector2d& t0,
                       const core::CVector2d& t1, const core::CVector2d& t2, const core::CVector2d& t3,
                       float depth, CColor color) override;
    void addPrimitiveBuffer(const CPrimitiveBuffer* buffer) override;

protected:
    ~CQuadBatcher() override = default;

private:
    // Flushes and switches to quad mode with material when the batch cannot take a quad of it,
    // then flushes when four more vertices would fill the array; false for a null material.
    bool prepareForQuad(const CMaterial* material);
    void appendQuad(const S2DVertex* vertices);
    void resetCounts();

    // Not counted: the driver owns the batcher.
    IDriver* m_driver;
    CMaterial m_material;
    uint32_t m_primitiveType;
    bool m_quadMode = true;
    uint32_t m_primitiveCount = 0;
    std::unique_ptr<S2DVertex[]> m_vertices;
    uint32_t m_vertexCount = 0;
    std::unique_ptr<uint16_t[]> m_indices;
    uint32_t m_indexCount = 0;
    std::unique_ptr<uint16_t[]> m_quadIndices;
};

} // namespace video
} // namespace tov
