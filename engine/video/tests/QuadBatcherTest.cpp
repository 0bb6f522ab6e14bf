/*
 * Checks when the quad batcher gathers geometry into one draw and when it has to flush. Quads and
 * primitive buffers go in between begin and end, and a recording driver keeps the calls and draws
 * that come out, so the tests compare counts, indices and pointers without a real device. Vertices
 * carry a marker in x that shows which input a draw holds. A change of material, of primitive type
 * or between quads and buffers splits the batch, as does running out of room.
 */
#include "engine/video/QuadBatcher.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/Material.h"
#include "engine/video/PrimitiveBuffer.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tov;
using namespace tov::video;
using tov::test::CRecordingDriver;
using tov::test::CRecordingTexture;
using tov::test::SRecordedDraw;

// Materials made here for the same texture are equal in content though they are separate objects,
// which the merging tests rely on.
CMaterial spriteMaterial(IDeviceTexture* texture) {
    CMaterial material;
    material.materialType = MATERIAL_SPRITE_COLOR_MODULATE;
    material.layerCount = 1;
    material.layers[0].texture = texture;
    return material;
}

// A quad whose vertices carry its number k in x, so draws show which quads they hold.
SQuadRecord quad(const CMaterial* material, uint32_t k) {
    SQuadRecord record;
    // The record holds only a pointer, so the material has to outlive the record's use.
    record.material = material;
    for (uint32_t corner = 0; corner < 4; ++corner) {
        S2DVertex& v = record.vertices[corner];
        v.x = float(k);
        v.y = float(corner);
        v.depth = 0.5f;
        v.color = CColor(0xFF000000u | k);
        // The corners run round the quad: (0,0), (1,0), (1,1), (0,1). That order fits the indices
        // 0, 1, 2 and 0, 2, 3, which split it along the diagonal from corner 0 to corner 2.
        v.u = corner == 1 || corner == 2 ? 1.0f : 0.0f;
        v.v = corner >= 2 ? 1.0f : 0.0f;
    }
    return record;
}

// A primitive buffer of quadCount indexed quads (triangles) whose vertices carry marker in x.
CPrimitiveBuffer* quadBuffer(const CMaterial& material, uint32_t quadCount, float marker,
                             uint32_t primitiveType = PRIMITIVE_TRIANGLES) {
    // The caller takes over the reference from new; the tests put it into a CRefHolder.
    CPrimitiveBuffer* buffer = new CPrimitiveBuffer();
    buffer->getMaterial() = material;
    buffer->setPrimitiveType(primitiveType);
    for (uint32_t q = 0; q < quadCount; ++q) {
        S2DVertex vertices[4];
        for (S2DVertex& v : vertices) {
            v.x = marker;
        }
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        // The same six indices are passed for each quad, and append raises them by the vertices
        // already stored: the second quad gets 4, 5, 6, 4, 6, 7.
        buffer->append(vertices, 4, indices, 6);
    }
    // Counts two triangles per quad whatever the primitive type, so 750 quads give 1500.
    buffer->setPrimitiveCount(quadCount * 2);
    return buffer;
}

// Gives each test a fresh recording driver and the batcher that belongs to it. The batcher is got
// from the driver and not released here, so it must not be used after TearDown.
class QuadBatcherTest : public testing::Test {
protected:
    void SetUp() override {
        driver = new CRecordingDriver();
        batcher = driver->getQuadBatcher();
    }
    void TearDown() override { driver->release(); }

    IDeviceTexture* textureA() const { return m_textureA.get(); }
    IDeviceTexture* textureB() const { return m_textureB.get(); }

    // The counts of each recorded draw.
    std::vector<uint32_t> drawnVertexCounts() const {
        std::vector<uint32_t> counts;
        for (const SRecordedDraw& draw : driver->draws) {
            counts.push_back(draw.vertexCount);
        }
        return counts;
    }

    CRecordingDriver* driver = nullptr;
    IQuadBatcher* batcher = nullptr;

private:
    // Both textures have the same format and size, so only their identity can make two materials
    // differ. They are destroyed with the fixture, after TearDown has released the driver.
    core::CRefHolder<CRecordingTexture> m_textureA{
        new CRecordingTexture(COLOR_FORMAT_A8R8G8B8, core::CSize(8, 8))};
    core::CRefHolder<CRecordingTexture> m_textureB{
        new CRecordingTexture(COLOR_FORMAT_A8R8G8B8, core::CSize(8, 8))};
};

} // namespace

// Pins the capacity: 1023 quads make 4092 vertices, 6138 indices and 2046 triangles in a single
// draw.
TEST_F(QuadBatcherTest, AThousandAndTwentyThreeQuadsAreOneDraw) {
    const CMaterial material = spriteMaterial(textureA());
    batcher->begin();
    for (uint32_t k = 0; k < 1023; ++k) {
        batcher->addQuad(quad(&material, k));
    }
    // Adding quads only gathers them; until the batch is full nothing reaches the driver.
    EXPECT_TRUE(driver->draws.empty());
    // The 1024th quad would fill the array: the first 1023 are drawn before it is added.
    batcher->addQuad(quad(&material, 1023));
    ASSERT_EQ(driver->draws.size(), 1u);
    const SRecordedDraw& full = driver->draws[0];
    EXPECT_EQ(full.vertexCount, 4092u);
    EXPECT_EQ(full.primitiveCount, 2046u);
    EXPECT_EQ(full.vertexType, uint32_t(VERTEX_2D));
    EXPECT_EQ(full.indexType, uint32_t(INDEX_16BIT));
    EXPECT_EQ(full.primitiveType, uint32_t(PRIMITIVE_TRIANGLES));
    EXPECT_FALSE(full.material.differs(material));
    ASSERT_EQ(full.indices.size(), 6138u);
    // Samples the first two quads, one in the middle and the last. Quad 1022 must have the indices
    // 4088, 4089, 4090, 4088, 4090, 4091.
    for (uint32_t k : {0u, 1u, 511u, 1022u}) {
        const uint16_t expected[6] = {uint16_t(4 * k), uint16_t(4 * k + 1), uint16_t(4 * k + 2),
                                      uint16_t(4 * k), uint16_t(4 * k + 2), uint16_t(4 * k + 3)};
        for (uint32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(full.indices[6 * k + i], expected[i]) << "quad " << k << ", index " << i;
        }
        EXPECT_EQ(full.vertices[4 * k].x, float(k)) << "quad " << k;
        EXPECT_EQ(full.vertices[4 * k + 3].y, 3.0f) << "quad " << k;
    }

    // The quad that caused the flush is still waiting, and end draws it alone.
    batcher->end();
    ASSERT_EQ(driver->draws.size(), 2u);
    EXPECT_EQ(driver->draws[1].vertexCount, 4u);
    EXPECT_EQ(driver->draws[1].primitiveCount, 2u);
    EXPECT_EQ(driver->draws[1].vertices[0].x, 1023.0f);
    EXPECT_EQ(driver->getPrimitiveCount(2), 0u) << "no frame was ended";
}

// Materials are compared by content and not by address: in the first case the two quads point to
// different objects with equal values and still share one draw.
TEST_F(QuadBatcherTest, AMaterialChangeFlushes) {
    struct Case {
        const char* label;
        bool differentTexture;
        bool differentFlag;
        uint32_t draws;
    };
    const Case cases[] = {
        {"same material", false, false, 1},
        {"another texture", true, false, 2},
        {"lighting off", false, true, 2},
    };
    for (const Case& c : cases) {
        // One driver serves all the cases, so the draws of the previous case have to be cleared
        // before they are counted.
        driver->clearRecord();
        const CMaterial first = spriteMaterial(textureA());
        CMaterial second = spriteMaterial(c.differentTexture ? textureB() : textureA());
        if (c.differentFlag) {
            second.setFlag(MATERIAL_FLAG_LIGHTING, false);
        }
        batcher->begin();
        batcher->addQuad(quad(&first, 0));
        batcher->addQuad(quad(&second, 1));
        batcher->end();
        // An ASSERT, because the checks below index draws by this count.
        ASSERT_EQ(driver->draws.size(), c.draws) << c.label;
        EXPECT_EQ(driver->draws[0].material.layers[0].texture, textureA()) << c.label;
        if (c.draws == 2) {
            EXPECT_EQ(driver->draws[0].primitiveCount, 2u) << c.label;
            EXPECT_EQ(driver->draws[1].primitiveCount, 2u) << c.label;
            EXPECT_FALSE(driver->draws[1].material.differs(second)) << c.label;
        } else {
            EXPECT_EQ(driver->draws[0].primitiveCount, 4u) << c.label;
        }
    }
}

TEST_F(QuadBatcherTest, BeginDropsUnflushedQuadsAndEndDrawsOnce) {
    const CMaterial material = spriteMaterial(textureA());
    // Nothing has been added yet, so this flush must not even set a material.
    batcher->flush();
    EXPECT_TRUE(driver->calls.empty()) << "an empty flush does not reach the driver";
    EXPECT_EQ(batcher->begin(), 0);
    for (uint32_t k = 0; k < 3; ++k) {
        batcher->addQuad(quad(&material, k));
    }
    // A second begin without an end throws away the three waiting quads instead of drawing them.
    batcher->begin();
    batcher->addQuad(quad(&material, 7));
    batcher->end();
    // The batch is already empty, so the second end adds no call.
    batcher->end();
    // One setRenderMode2D comes from each begin; the material and the draw belong to the single
    // quad left after the restart.
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"setRenderMode2D", "setRenderMode2D", "setMaterial",
                                                       "drawPrimitiveList"}));
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].vertexCount, 4u);
    EXPECT_EQ(driver->draws[0].vertices[0].x, 7.0f);
}

// A quad without a material is skipped and does not fail, by either way of adding it.
TEST_F(QuadBatcherTest, NullMaterialsAddNothing) {
    batcher->begin();
    batcher->addQuad(quad(nullptr, 0));
    const core::CVector2d p;
    batcher->addQuadPoints(nullptr, p, p, p, p, p, p, p, p, 0.0f, CColor(0));
    batcher->end();
    EXPECT_TRUE(driver->draws.empty());
}

TEST_F(QuadBatcherTest, AddQuadPointsBuildsTheFourVertices) {
    const CMaterial material = spriteMaterial(textureA());
    const core::CVector2d positions[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    const core::CVector2d coords[4] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    batcher->begin();
    // The four positions come first and then the four texture coordinates, both in corner order;
    // depth and colour apply to all four vertices.
    batcher->addQuadPoints(&material, positions[0], positions[1], positions[2], positions[3], coords[0],
                           coords[1], coords[2], coords[3], 0.25f, CColor(0x80402010u));
    // A quad added as a record joins the same draw, which shows that both ways of adding fill one
    // batch.
    batcher->addQuad(quad(&material, 9));
    batcher->end();
    ASSERT_EQ(driver->draws.size(), 1u);
    const SRecordedDraw& draw = driver->draws[0];
    ASSERT_EQ(draw.vertices.size(), 8u);
    for (uint32_t k = 0; k < 4; ++k) {
        const S2DVertex& v = draw.vertices[k];
        EXPECT_EQ(v.x, positions[k].x) << "vertex " << k;
        EXPECT_EQ(v.y, positions[k].y) << "vertex " << k;
        EXPECT_EQ(v.depth, 0.25f) << "vertex " << k;
        EXPECT_EQ(v.color.color, 0x80402010u) << "vertex " << k;
        EXPECT_EQ(v.u, coords[k].x) << "vertex " << k;
        EXPECT_EQ(v.v, coords[k].y) << "vertex " << k;
    }
    EXPECT_EQ(draw.vertices[4].x, 9.0f);
    EXPECT_EQ(draw.primitiveCount, 4u);
}

TEST_F(QuadBatcherTest, ConsecutiveBuffersOfOneMaterialMerge) {
    const CMaterial material = spriteMaterial(textureA());
    core::CRefHolder<CPrimitiveBuffer> first(quadBuffer(material, 1, 1.0f));
    core::CRefHolder<CPrimitiveBuffer> second(quadBuffer(material, 2, 2.0f));
    batcher->begin();
    // A null buffer is ignored and does not disturb the merge of the next two.
    batcher->addPrimitiveBuffer(nullptr);
    batcher->addPrimitiveBuffer(first.get());
    batcher->addPrimitiveBuffer(second.get());
    batcher->end();
    ASSERT_EQ(driver->draws.size(), 1u);
    const SRecordedDraw& draw = driver->draws[0];
    EXPECT_EQ(draw.vertexCount, 12u);
    EXPECT_EQ(draw.primitiveCount, 6u);
    EXPECT_EQ(draw.primitiveType, uint32_t(PRIMITIVE_TRIANGLES));
    ASSERT_EQ(draw.indices.size(), 18u);
    // The first buffer keeps its indices 0 to 3. Those of the second, 0 to 7 on their own, are
    // raised by the 4 vertices before them and become 4 to 11.
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    EXPECT_EQ(draw.indices, expected);
    EXPECT_EQ(draw.vertices[3].x, 1.0f);
    EXPECT_EQ(draw.vertices[4].x, 2.0f);
}

// Six additions give six draws, each pair of neighbours differing in kind, primitive type or
// material. The last buffer differs from the strip before it in both type and material.
TEST_F(QuadBatcherTest, BuffersAndQuadsSeparateByKind) {
    const CMaterial material = spriteMaterial(textureA());
    core::CRefHolder<CPrimitiveBuffer> triangles(quadBuffer(material, 1, 1.0f));
    core::CRefHolder<CPrimitiveBuffer> strip(quadBuffer(material, 1, 2.0f, PRIMITIVE_TRIANGLE_STRIP));
    core::CRefHolder<CPrimitiveBuffer> other(quadBuffer(spriteMaterial(textureB()), 1, 3.0f));
    batcher->begin();
    batcher->addQuad(quad(&material, 0));
    batcher->addPrimitiveBuffer(triangles.get());
    batcher->addQuad(quad(&material, 1));
    batcher->addPrimitiveBuffer(triangles.get());
    batcher->addPrimitiveBuffer(strip.get());
    batcher->addPrimitiveBuffer(other.get());
    batcher->end();
    // A quad after a buffer of the same material still flushes: the batch left quad mode.
    EXPECT_EQ(drawnVertexCounts(), (std::vector<uint32_t>{4, 4, 4, 4, 4, 4}));
    const std::vector<uint32_t> types = {PRIMITIVE_TRIANGLES, PRIMITIVE_TRIANGLES,      PRIMITIVE_TRIANGLES,
                                         PRIMITIVE_TRIANGLES, PRIMITIVE_TRIANGLE_STRIP, PRIMITIVE_TRIANGLES};
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(driver->draws[i].primitiveType, types[i]) << "draw " << i;
    }
    // Quad draws use the prebuilt quad list, buffer draws the batch's own indices.
    EXPECT_NE(driver->draws[0].indexData, driver->draws[1].indexData);
    // Compares addresses: both quad draws point to the same index list although a buffer was drawn
    // between them.
    EXPECT_EQ(driver->draws[0].indexData, driver->draws[2].indexData);
    EXPECT_EQ(driver->draws[5].material.layers[0].texture, textureB());
}

TEST_F(QuadBatcherTest, BuffersThatWouldOverfillTheBatchFlushFirst) {
    const CMaterial material = spriteMaterial(textureA());
    // 750 quads: 3000 vertices and 4500 indices; two of them do not fit together.
    core::CRefHolder<CPrimitiveBuffer> large(quadBuffer(material, 750, 1.0f));
    // 1023 quads: 4092 vertices fit, 6138 indices fit.
    core::CRefHolder<CPrimitiveBuffer> fitting(quadBuffer(material, 1023, 2.0f));
    batcher->begin();
    batcher->addPrimitiveBuffer(large.get());
    // Together they would need 6000 vertices and 9000 indices, so the first is drawn before the
    // second goes in.
    batcher->addPrimitiveBuffer(large.get());
    batcher->addPrimitiveBuffer(fitting.get());
    batcher->end();
    EXPECT_EQ(drawnVertexCounts(), (std::vector<uint32_t>{3000, 3000, 4092}));
    ASSERT_EQ(driver->draws.size(), 3u);
    EXPECT_EQ(driver->draws[1].indices.front(), 0u) << "a new batch starts its indices at 0";
    // The fitting buffer has 4092 vertices, so its highest index is 4091; it would be larger if
    // the batch still counted the vertices already drawn.
    EXPECT_EQ(driver->draws[2].indices.back(), 4091u);
}

TEST_F(QuadBatcherTest, AnOversizedBufferIsDrawnDirectlyAfterAFlush) {
    struct Case {
        const char* label;
        uint32_t vertexCount;
        uint32_t indexCount;
    };
    // The first two cases each exceed one limit alone: 4096 vertices with few indices, and 6144
    // indices with few vertices. Both counts are already too many, while the 4092 and 6138 of the
    // test above still fit.
    const Case cases[] = {
        {"4096 vertices", 4096, 6},
        {"6144 indices", 8, 6144},
        {"far too many vertices", 20000, 30000},
    };
    const CMaterial material = spriteMaterial(textureA());
    for (const Case& c : cases) {
        driver->clearRecord();
        core::CRefHolder<CPrimitiveBuffer> buffer(new CPrimitiveBuffer());
        buffer->getMaterial() = material;
        // Only the counts and the array addresses are checked, so the vertices and indices are not
        // given values.
        buffer->getVertexArray().setCount(c.vertexCount);
        buffer->getIndexArray().setCount(c.indexCount);
        // The buffer keeps its default type, triangles, so three indices make one primitive: 6144
        // give 2048.
        buffer->setPrimitiveCount(c.indexCount / 3);
        batcher->begin();
        batcher->addQuad(quad(&material, 0));
        batcher->addPrimitiveBuffer(buffer.get());
        // Both draws happen inside addPrimitiveBuffer, before end: first the waiting quad, which
        // keeps the order of drawing, then the large buffer.
        ASSERT_EQ(driver->draws.size(), 2u) << c.label;
        EXPECT_EQ(driver->draws[0].vertexCount, 4u) << c.label;
        const SRecordedDraw& direct = driver->draws[1];
        // Equal addresses show that the driver gets the buffer's own arrays and not a copy in the
        // batch.
        EXPECT_EQ(direct.vertexData, buffer->getVertices()) << c.label;
        EXPECT_EQ(direct.indexData, buffer->getIndices()) << c.label;
        EXPECT_EQ(direct.vertexCount, c.vertexCount) << c.label;
        EXPECT_EQ(direct.primitiveCount, c.indexCount / 3) << c.label;
        EXPECT_EQ(direct.primitiveType, uint32_t(PRIMITIVE_TRIANGLES)) << c.label;
        // The material is set again for the direct draw although it equals the one just used.
        EXPECT_EQ(driver->calls,
                  (std::vector<std::string>{"setRenderMode2D", "setMaterial", "drawPrimitiveList",
                                            "setMaterial", "drawPrimitiveList"}))
            << c.label;
        // Nothing of it stays in the batch.
        batcher->end();
        EXPECT_EQ(driver->draws.size(), 2u) << c.label;
    }
}

// The driver's maximum is exclusive: two quads make 4 primitives, which reaches it, and the buffer
// is dropped without even a direct draw. One quad makes 2 and is drawn.
TEST_F(QuadBatcherTest, BuffersOfTheDriversMaximumPrimitiveCountAreIgnored) {
    // Set before the buffers are added, since the limit has to be in place when the batcher checks
    // them.
    driver->maxPrimitiveCount = 4;
    const CMaterial material = spriteMaterial(textureA());
    core::CRefHolder<CPrimitiveBuffer> atMaximum(quadBuffer(material, 2, 1.0f));
    core::CRefHolder<CPrimitiveBuffer> belowMaximum(quadBuffer(material, 1, 2.0f));
    batcher->begin();
    batcher->addPrimitiveBuffer(atMaximum.get());
    batcher->addPrimitiveBuffer(belowMaximum.get());
    batcher->end();
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].vertexCount, 4u);
    EXPECT_EQ(driver->draws[0].vertices[0].x, 2.0f);
}
