// Quads per second through the driver's quad batcher into the null driver, against the same draws
// made by hand: the same vertices copied into one array and drawn in the same batches, runs of one
// material told apart by content as the batcher does, and (the floor) by address only.

#include "engine/video/QuadBatcher.h"
#include "bench/BenchSupport.h"
#include "engine/video/Driver.h"
#include "engine/video/Material.h"
#include "engine/video/NullDriver.h"
#include "engine/video/VideoParams.h"
#include "engine/video/VideoTypes.h"

#include <cstdio>
#include <vector>

namespace {

using namespace tov;
using namespace tov::video;

constexpr uint32_t kQuads = 100000;
// Quads per draw that the batcher makes of one material.
constexpr uint32_t kQuadsPerDraw = 1023;

std::vector<SQuadRecord> makeQuads(const CMaterial* first, const CMaterial* second, uint32_t run) {
    std::vector<SQuadRecord> quads(kQuads);
    for (uint32_t k = 0; k < kQuads; ++k) {
        SQuadRecord& quad = quads[k];
        quad.material = (k / run) % 2 == 0 ? first : second;
        for (uint32_t corner = 0; corner < 4; ++corner) {
            S2DVertex& v = quad.vertices[corner];
            v.x = float(k % 1366) + (corner == 1 || corner == 2 ? 32.0f : 0.0f);
            v.y = float(k % 768) + (corner >= 2 ? 32.0f : 0.0f);
            v.depth = 0.5f;
            v.color = CColor(0xFFFFFFFFu);
            v.u = corner == 1 || corner == 2 ? 1.0f : 0.0f;
            v.v = corner >= 2 ? 1.0f : 0.0f;
        }
    }
    return quads;
}

void batchOurs(IDriver* driver, const std::vector<SQuadRecord>& quads) {
    IQuadBatcher* batcher = driver->getQuadBatcher();
    batcher->begin();
    for (const SQuadRecord& quad : quads) {
        batcher->addQuad(quad);
    }
    batcher->end();
}

// The same draws made by hand: a run of one material goes out whenever it ends or fills a draw.
// byContent tells runs apart as the batcher must, by the materials' contents (a caller may change
// a material between two quads); without it, by the materials' addresses only, the least any
// batcher could do.
void batchByHand(IDriver* driver, const std::vector<SQuadRecord>& quads, std::vector<S2DVertex>& vertices,
                 const std::vector<uint16_t>& indices, bool byContent) {
    driver->setRenderMode2D();
    const CMaterial* current = nullptr;
    CMaterial held;
    uint32_t count = 0;
    auto draw = [&] {
        if (count > 0) {
            driver->setMaterial(held);
            driver->drawPrimitiveList(vertices.data(), count * 4, indices.data(), count * 2, VERTEX_2D,
                                      INDEX_16BIT, PRIMITIVE_TRIANGLES);
        }
        count = 0;
    };
    for (const SQuadRecord& quad : quads) {
        const bool another =
            byContent ? current == nullptr || quad.material->differs(held) : quad.material != current;
        if (another || count == kQuadsPerDraw) {
            draw();
            if (another) {
                held = *quad.material;
            }
            current = quad.material;
        }
        for (uint32_t k = 0; k < 4; ++k) {
            vertices[count * 4 + k] = quad.vertices[k];
        }
        ++count;
    }
    draw();
}

} // namespace

int main(int argc, char** argv) {
    static IDriver* driver = new CNullDriver(SVideoParams(), nullptr);
    static CMaterial first;
    first.materialType = MATERIAL_SPRITE_COLOR_MODULATE;
    first.layerCount = 1;
    static CMaterial second;
    second.materialType = MATERIAL_SPRITE_COLOR_ADD;
    second.layerCount = 1;
    static std::vector<S2DVertex> vertices(CQuadBatcher::VERTEX_CAPACITY);
    static std::vector<uint16_t> indices(CQuadBatcher::INDEX_CAPACITY);
    for (uint32_t q = 0; q < CQuadBatcher::INDEX_CAPACITY / 6; ++q) {
        const uint16_t at = static_cast<uint16_t>(q * 4);
        const uint16_t six[6] = {at, uint16_t(at + 1), uint16_t(at + 2),
                                 at, uint16_t(at + 2), uint16_t(at + 3)};
        std::copy(six, six + 6, indices.begin() + q * 6);
    }
    // Sprite materials (one texture layer): one throughout, and two changing every 16 quads as
    // sprites of two atlases do.
    static const std::vector<SQuadRecord> single = makeQuads(&first, &first, kQuads);
    static const std::vector<SQuadRecord> mixed = makeQuads(&first, &second, 16);
    for (const auto& [label, quads] : {std::make_pair("quad batcher one material", &single),
                                       std::make_pair("quad batcher material every 16", &mixed)}) {
        const std::vector<SQuadRecord>* q = quads;
        bench::addSide(label, bench::kOurs, 0, kQuads, "quads", [q] { batchOurs(driver, *q); });
        bench::addSide(label, "by-hand", 0, kQuads, "quads",
                       [q] { batchByHand(driver, *q, vertices, indices, true); });
        bench::addSide(label, "by-hand-addresses", 0, kQuads, "quads",
                       [q] { batchByHand(driver, *q, vertices, indices, false); });
    }
    const int result = bench::runComparisons(argc, argv);
    driver->release();
    return result;
}
