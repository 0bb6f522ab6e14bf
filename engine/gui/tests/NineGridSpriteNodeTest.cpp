/*
 * Checks how a frame is cut into nine cells, when those cells are rebuilt, and what reaches the
 * driver, the hit test and the saved properties. The helpers reduce a grid to four lines per axis,
 * in positions and in texture coordinates, so that a whole layout can be compared with a short
 * table. Changing a grid or moving its parent leaves old vertices in place until rebuildGrid() or
 * render() makes them anew. Drawing goes through the recording driver's batcher, so the tests call
 * begin(), render() and flush() in that order before they look at the recorded draws.
 */
#include "engine/gui/NineGridSpriteNode.h"

#include "engine/core/Properties.h"
#include "engine/core/PropertyDataContent.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/TextureContent.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using tov::CProperties;
using tov::content::CCreationParams;
using tov::core::CRect;
using tov::core::CRefHolder;
using tov::core::CSize;
using tov::core::CVector2d;
using tov::core::CVector3d;
using tov::scene::CBaseNode;
using tov::scene::CNineGridSpriteNode;
using tov::scene::CRenderList;
using tov::scene::SAtlasTexture;
using tov::test::CRecordingDriver;
using tov::test::CRecordingTexture;
using tov::test::makeFrame;
using tov::test::newTexture;
using tov::video::CColor;
using tov::video::S2DVertex;

using Lines = std::array<float, 4>;

CRefHolder<CNineGridSpriteNode> newGrid() {
    return CRefHolder<CNineGridSpriteNode>(new CNineGridSpriteNode(CCreationParams(), nullptr, nullptr));
}

// The vertex at the top-left corner of cell (column, row), or at its bottom-right one.
const S2DVertex& corner(const CNineGridSpriteNode* grid, uint32_t column, uint32_t row, bool far) {
    // Cells are stored row by row, so column 2 of row 1 is cell 5. The vertices run round the cell
    // from its top-left corner, which puts the bottom-right one at index 2.
    return grid->getCells()[row * 3 + column].vertices[far ? 2 : 0];
}

// Three left edges and the right edge of the last column make the four lines. They are read from
// row 0 alone; expectCellsOnTheLines checks that the other rows agree.
Lines columnLines(const CNineGridSpriteNode* g) {
    return {corner(g, 0, 0, false).x, corner(g, 1, 0, false).x, corner(g, 2, 0, false).x,
            corner(g, 2, 0, true).x};
}
Lines rowLines(const CNineGridSpriteNode* g) {
    return {corner(g, 0, 0, false).y, corner(g, 0, 1, false).y, corner(g, 0, 2, false).y,
            corner(g, 0, 2, true).y};
}
// Read from the same vertices as columnLines, so entry k of both belongs together: the texture is
// at u[k] where the node is at x[k].
Lines uLines(const CNineGridSpriteNode* g) {
    return {corner(g, 0, 0, false).u, corner(g, 1, 0, false).u, corner(g, 2, 0, false).u,
            corner(g, 2, 0, true).u};
}
Lines vLines(const CNineGridSpriteNode* g) {
    return {corner(g, 0, 0, false).v, corner(g, 0, 1, false).v, corner(g, 0, 2, false).v,
            corner(g, 0, 2, true).v};
}

void expectLines(const Lines& actual, const Lines& expected, const std::string& what) {
    // Compared with the small tolerance of EXPECT_FLOAT_EQ, because the expected values are sums
    // and products such as 0.5f - 7.5f * t and may round differently.
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(actual[k], expected[k]) << what << " line " << k;
    }
}

// Every cell is a rectangle whose corners are the grid lines around it.
void expectCellsOnTheLines(const CNineGridSpriteNode* g, const std::string& label) {
    const Lines x = columnLines(g);
    const Lines y = rowLines(g);
    for (uint32_t row = 0; row < 3; ++row) {
        for (uint32_t column = 0; column < 3; ++column) {
            const S2DVertex* v = g->getCells()[row * 3 + column].vertices;
            // The corners in vertex order: top-left, top-right, bottom-right, bottom-left.
            const float corners[4][2] = {{x[column], y[row]},
                                         {x[column + 1], y[row]},
                                         {x[column + 1], y[row + 1]},
                                         {x[column], y[row + 1]}};
            for (uint32_t k = 0; k < 4; ++k) {
                // Exact on purpose: neighbouring cells must share the very same coordinate, as
                // even a rounding difference could open a seam between them.
                EXPECT_EQ(v[k].x, corners[k][0])
                    << label << " cell " << column << ", " << row << " corner " << k;
                EXPECT_EQ(v[k].y, corners[k][1])
                    << label << " cell " << column << ", " << row << " corner " << k;
            }
        }
    }
}

} // namespace

TEST(NineGridSpriteNode, CutsTheFrameIntoBordersOfTheirDeltasAndAStretchedMiddle) {
    // The frame: its texture's size, its pixels and its leading and trailing margins.
    struct SFrameSetup {
        CSize texture;
        CRect<float> pixels;
        CVector2d lead;
        CVector2d trail;
    };
    // The deltas are the border sizes at the two corners. When both together exceed the bounds
    // they shrink by the same factor: 15 and 5 in a width of 10 are halved to 7.5 and 2.5, so the
    // middle column has no width and both inner lines lie at 7.5.
    struct SSettings {
        CVector2d topLeft;
        CVector2d bottomRight;
        CVector2d bounds;
    };
    // The texture lines follow the borders as drawn, not the deltas as set: a left border shrunk
    // from 15 to 7.5 takes 7.5 texels, and a right one of 2.5 starts 2.5 texels before the frame's
    // end, at 0.5 - 2.5 * t.
    struct SGrid {
        Lines x;
        Lines y;
        Lines u;
        Lines v;
    };
    // Margins take room from the borders. With 2 trimmed on the left and 3 on the right of a 100
    // wide node the grid runs from 2 to 97, while the inner lines stay at 10 and 90. The outer
    // columns are then 8 and 7 wide, so the 27 texel frame is cut at 8 and 27 - 7 = 20.
    struct Case {
        const char* label;
        SFrameSetup frame;
        SSettings settings;
        SGrid expected;
    };
    // The share of the texture that one texel takes, for a 64 texel side; a 32 texel frame
    // therefore ends at 0.5.
    const float t = 1.0f / 64;
    // The last two rows are the divisions by zero: no deltas on an empty node, where the shrink
    // factor would be 0 / 0, and a texture of size 0, whose coordinates must still come out as 0,
    // 0, 1, 1.
    const Case cases[] = {
        {"borders keep their size",
         {{64, 64}, {0, 0, 32, 32}, {}, {}},
         {{10, 10}, {10, 10}, {100, 60}},
         {{0, 10, 90, 100},
          {0, 10, 50, 60},
          {0, 10 * t, 0.5f - 10 * t, 0.5f},
          {0, 10 * t, 0.5f - 10 * t, 0.5f}}},
        {"too narrow, the borders share the shortfall",
         {{64, 64}, {0, 0, 32, 32}, {}, {}},
         {{10, 10}, {10, 10}, {12, 60}},
         {{0, 6, 6, 12}, {0, 10, 50, 60}, {0, 6 * t, 0.5f - 6 * t, 0.5f}, {0, 10 * t, 0.5f - 10 * t, 0.5f}}},
        {"unequal deltas give up in proportion",
         {{64, 64}, {0, 0, 32, 32}, {}, {}},
         {{15, 10}, {5, 30}, {10, 20}},
         {{0, 7.5f, 7.5f, 10},
          {0, 5, 5, 20},
          {0, 7.5f * t, 0.5f - 2.5f * t, 0.5f},
          {0, 5 * t, 0.5f - 15 * t, 0.5f}}},
        {"trimmed margins move the grid inside",
         {{64, 64}, {0, 0, 27, 28}, {2, 1}, {3, 3}},
         {{10, 10}, {10, 10}, {100, 60}},
         {{2, 10, 90, 97}, {1, 10, 50, 57}, {0, 8 * t, 20 * t, 27 * t}, {0, 9 * t, 21 * t, 28 * t}}},
        {"no deltas on an empty node",
         {{64, 64}, {0, 0, 32, 32}, {}, {}},
         {{0, 0}, {0, 0}, {0, 0}},
         {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}}},
        {"a texture without texels",
         {{0, 0}, {0, 0, 0, 0}, {}, {}},
         {{10, 10}, {10, 10}, {100, 60}},
         {{0, 10, 90, 100}, {0, 10, 50, 60}, {0, 0, 1, 1}, {0, 0, 1, 1}}},
    };
    for (const Case& c : cases) {
        CRefHolder<CRecordingTexture> texture = newTexture(c.frame.texture.width, c.frame.texture.height);
        CRefHolder<SAtlasTexture> frame(
            makeFrame(texture.get(), c.frame.pixels, c.frame.lead, c.frame.trail));
        CRefHolder<CNineGridSpriteNode> grid = newGrid();
        grid->setBounds(CVector3d(c.settings.bounds.x, c.settings.bounds.y, 0));
        grid->setTopLeftDelta(c.settings.topLeft);
        grid->setBottomRightDelta(c.settings.bottomRight);
        grid->setAtlasTexture(frame.get());
        ASSERT_TRUE(grid->isGeometryDirty()) << c.label;
        // Called directly, so the layout is tested without a driver or a batch.
        grid->rebuildGrid();
        EXPECT_FALSE(grid->isGeometryDirty()) << c.label;
        expectLines(columnLines(grid.get()), c.expected.x, std::string(c.label) + ": x");
        expectLines(rowLines(grid.get()), c.expected.y, std::string(c.label) + ": y");
        expectLines(uLines(grid.get()), c.expected.u, std::string(c.label) + ": u");
        expectLines(vLines(grid.get()), c.expected.v, std::string(c.label) + ": v");
        expectCellsOnTheLines(grid.get(), c.label);
    }
}

TEST(NineGridSpriteNode, RenderBatchesNineCellsRebuiltOnlyWhenDirty) {
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 32, 32)));
    CRefHolder<CBaseNode> parent(new CBaseNode(CCreationParams(), nullptr, nullptr));
    CNineGridSpriteNode* grid = new CNineGridSpriteNode(CCreationParams(), parent.get(), nullptr);
    // Gives up the reference from the construction. The parent keeps the grid alive from here on,
    // so the bare pointer is good for as long as the parent is.
    grid->release();
    // A tint that is neither opaque nor white by default alpha, so that its arrival in the
    // vertices can be told.
    grid->setTintColor(CColor(0xC0FFFFFFu));
    grid->setBounds(CVector3d(100, 60, 0));
    grid->setAtlasTexture(frame.get());
    CRenderList list;
    parent->collectRenderEntries(list);
    // The grid is one entry in the list, not one per cell.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].texture, texture.get());

    tov::video::IQuadBatcher* batcher = driver->getQuadBatcher();
    batcher->begin();
    grid->render(driver.get());
    EXPECT_TRUE(driver->draws.empty()) << "the cells wait in the batch";
    batcher->flush();
    ASSERT_EQ(driver->draws.size(), 1u);
    const tov::test::SRecordedDraw& draw = driver->draws[0];
    // Nine cells of 4 vertices and 2 triangles each, all in one draw.
    EXPECT_EQ(draw.vertexCount, 36u);
    EXPECT_EQ(draw.primitiveCount, 18u);
    EXPECT_EQ(draw.material.layers[0].texture, texture.get());
    EXPECT_EQ(draw.material.materialType, 24u);
    ASSERT_EQ(draw.vertices.size(), 36u);
    for (uint32_t k = 0; k < 36; ++k) {
        // Four vertices per cell in cell order: vertex 14 of the draw is vertex 2 of cell 3.
        const S2DVertex& cell = grid->getCells()[k / 4].vertices[k % 4];
        EXPECT_EQ(draw.vertices[k].x, cell.x) << "vertex " << k;
        EXPECT_EQ(draw.vertices[k].y, cell.y) << "vertex " << k;
        EXPECT_EQ(draw.vertices[k].color.color, 0xC0FFFFFFu) << "vertex " << k;
    }

    // A moved parent marks the grid; the next render rebuilds it where the parent went.
    parent->setPosition(CVector3d(30, 40, 0));
    // Moving the parent leaves the vertices alone; the new place is noticed while the render
    // entries are collected.
    EXPECT_EQ(corner(grid, 0, 0, false).x, 0.0f);
    // Empties the list for its second use.
    list.setCount(0);
    parent->collectRenderEntries(list);
    EXPECT_TRUE(grid->isGeometryDirty());
    grid->render(driver.get());
    // The grid's left edge at 0 moves by the parent's 30, and its bottom edge at 60 by the
    // parent's 40. The vertices are read from the cells, so no flush is needed.
    EXPECT_EQ(corner(grid, 0, 0, false).x, 30.0f);
    EXPECT_EQ(corner(grid, 2, 2, true).y, 100.0f);
}

// Three conditions are kept apart here. An entry needs a texture object and a tint that is not
// fully transparent, a hit needs enough tint alpha but no frame at all, and a draw needs a driver
// texture.
TEST(NineGridSpriteNode, EntriesNeedATextureObjectHitsOnlyTheBounds) {
    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 32, 32)));
    // This frame has a texture object that holds no driver texture; the next one has no texture
    // object. The first still gets an entry, the second does not.
    CRefHolder<SAtlasTexture> noDriverTexture(makeFrame(nullptr, CRect<float>(0, 0, 32, 32)));
    CRefHolder<SAtlasTexture> noTextureObject(tov::test::makeFrameWithoutTexture());
    struct Case {
        const char* label;
        SAtlasTexture* frame;
        uint32_t tint;
        bool entry;
        bool hit;
    };
    // The top byte of the tint is its alpha. 0x15 is 21 and can be hit, 0x14 is 20 and cannot
    // although it still gets an entry, so the limit lies between the two.
    const Case cases[] = {
        {"a drawable frame", frame.get(), 0xFFFFFFFF, true, true},
        {"a texture object without a driver texture", noDriverTexture.get(), 0xFFFFFFFF, true, true},
        {"no texture object", noTextureObject.get(), 0xFFFFFFFF, false, true},
        {"no frame", nullptr, 0xFFFFFFFF, false, true},
        {"tint alpha 21", frame.get(), 0x15FFFFFF, true, true},
        {"tint alpha 20", frame.get(), 0x14FFFFFF, true, false},
        {"tint alpha 0", frame.get(), 0x00FFFFFF, false, false},
    };
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    for (const Case& c : cases) {
        CRefHolder<CNineGridSpriteNode> grid = newGrid();
        grid->setTintColor(CColor(c.tint));
        grid->setAtlasTexture(c.frame);
        CRenderList list;
        grid->collectRenderEntries(list);
        EXPECT_EQ(list.size(), c.entry ? 1u : 0u) << c.label;
        EXPECT_EQ(grid->hitTest(CVector3d(50, 50, 0)), c.hit) << c.label;
        // No bounds are set, so the node has its default ones. A point on their right edge counts
        // as outside.
        EXPECT_FALSE(grid->hitTest(CVector3d(100, 50, 0))) << c.label << ": on the border line";
        // Without a driver texture no grid is made and nothing reaches the batch.
        driver->getQuadBatcher()->begin();
        grid->render(driver.get());
        driver->getQuadBatcher()->flush();
        // render() is called directly, past the entry list, so even the grid with tint alpha 0 is
        // drawn here: leaving it out is the work of collectRenderEntries.
        EXPECT_EQ(driver->draws.size(), c.frame == frame.get() ? 1u : 0u) << c.label;
        // The driver is shared by all cases, so its record is emptied to keep the next count at 0
        // or 1.
        driver->clearRecord();
    }
    // Neither of these two grids has a frame, which the table shows a hit can do without, so the
    // misses come from the flags.
    CRefHolder<CNineGridSpriteNode> hidden = newGrid();
    hidden->setVisible(false);
    EXPECT_FALSE(hidden->hitTest(CVector3d(50, 50, 0)));
    CRefHolder<CNineGridSpriteNode> unhittable = newGrid();
    unhittable->setCanBeHit(false);
    EXPECT_FALSE(unhittable->hitTest(CVector3d(50, 50, 0)));
}

TEST(NineGridSpriteNode, DeltasAreWrittenOnlyBeyondAMillionthAndResetDoesNothing) {
    const tov::PropertyList& list = CNineGridSpriteNode::getStaticPropertyList();
    // The grid's own properties follow the inherited ones, so they are looked up from this offset.
    const uint32_t base = CBaseNode::getStaticPropertyList().size();
    const char* names[] = {"AtlasTexture", "TopLeftDelta", "BottomRightDelta", "Reset"};
    // Stops the test on a wrong size, since the loop below indexes up to base + 3.
    ASSERT_EQ(list.size(), base + 4);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(list[base + i].getName().c_str(), names[i]);
    }
    struct Case {
        const char* label;
        CVector2d topLeft;
        CVector2d bottomRight;
        const char* written;
    };
    // Floats near 10 lie about 0.00000095 apart, so the second row is one float step off on either
    // side: unequal to the default, yet within a millionth and therefore not written.
    const Case cases[] = {
        {"the defaults", {10, 10}, {10, 10}, ""},
        {"within a millionth", {10.0000005f, 10}, {10, 9.9999995f}, ""},
        {"a hundredth off", {10.01f, 10}, {10, 10}, "TopLeftDelta"},
        {"the other delta off", {10, 10}, {10, 12}, "BottomRightDelta"},
    };
    for (const Case& c : cases) {
        CRefHolder<CNineGridSpriteNode> grid = newGrid();
        grid->setTopLeftDelta(c.topLeft);
        grid->setBottomRightDelta(c.bottomRight);
        const tov::CPropertyDescriptor* reset = tov::findProperty(list, "Reset");
        // Reset is set after the deltas. If it put back the defaults, the last two cases would
        // write nothing; and it reads as false straight after being set to true.
        reset->set(grid.get(), tov::makePropertyData(true));
        EXPECT_FALSE(tov::getPropertyBool(reset->get(grid.get()))) << c.label;
        CRefHolder<CProperties> saved(new CProperties(nullptr));
        grid->serialize(saved.get());
        std::string written;
        for (uint32_t i = 0; i < saved->getCount(); ++i) {
            // The names are joined, so one comparison also catches a property that should not be
            // there. A grid without a frame writes no AtlasTexture.
            written += saved->getNameAt(i).c_str();
        }
        EXPECT_EQ(written, c.written) << c.label;
    }
    // Reading a set: the deltas and the frame; "Reset" is ignored.
    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 32, 32)));
    CRefHolder<CProperties> set(new CProperties(nullptr));
    set->setVector2d("TopLeftDelta", CVector2d(4, 5));
    // An integer where a vector is expected. The delta becomes (0, 0) and does not stay at its
    // default of (10, 10).
    set->setInt("BottomRightDelta", 3);
    set->setAtlasTexture("AtlasTexture", frame.get());
    set->setBool("Reset", true);
    CRefHolder<CNineGridSpriteNode> read = newGrid();
    read->deserialize(set.get());
    EXPECT_EQ(read->getTopLeftDelta(), CVector2d(4, 5));
    EXPECT_EQ(read->getBottomRightDelta(), CVector2d(0, 0)) << "another kind reads as (0, 0)";
    EXPECT_EQ(read->getAtlasTexture(), frame.get());
    CRefHolder<CProperties> saved(new CProperties(nullptr));
    read->serialize(saved.get());
    // -1 means that the name is not in the set, so Reset is not written even after it was read as
    // true.
    EXPECT_EQ(saved->indexOf("Reset"), -1);
    EXPECT_STREQ(saved->getNameAt(0).c_str(), "AtlasTexture");
}

TEST(NineGridSpriteNode, ClonesCarryTheDeltasAndTheFrame) {
    CRefHolder<CRecordingTexture> texture = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(texture.get(), CRect<float>(0, 0, 32, 32)));
    CRefHolder<CNineGridSpriteNode> grid = newGrid();
    grid->setTopLeftDelta(CVector2d(4, 6));
    grid->setBottomRightDelta(CVector2d(8, 2));
    grid->setAtlasTexture(frame.get());
    CRefHolder<CBaseNode> copy(grid->clone(nullptr, nullptr));
    CNineGridSpriteNode* cloned = tov::castTo<CNineGridSpriteNode>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->getTopLeftDelta(), CVector2d(4, 6));
    EXPECT_EQ(cloned->getBottomRightDelta(), CVector2d(8, 2));
    EXPECT_EQ(cloned->getAtlasTexture(), frame.get());
    // The clone starts with a rebuild due, so both grids are rebuilt before their lines are
    // compared.
    EXPECT_TRUE(cloned->isGeometryDirty());
    cloned->rebuildGrid();
    grid->rebuildGrid();
    expectLines(columnLines(cloned), columnLines(grid.get()), "clone x");
    // Cells of one grid share a material, here the middle one and the first, while the clone has a
    // material of its own even though the frame is the same.
    EXPECT_EQ(cloned->getCells()[4].material, cloned->getCells()[0].material);
    EXPECT_NE(cloned->getCells()[0].material, grid->getCells()[0].material);
}

// A new video driver gives the frame's texture object a new driver texture; the old one is gone.
TEST(NineGridSpriteNode, DrawsWithTheDriverTextureTheFrameHoldsNow) {
    CRefHolder<CRecordingDriver> driver(new CRecordingDriver());
    CRefHolder<CRecordingTexture> before = newTexture(64, 64);
    CRefHolder<SAtlasTexture> frame(makeFrame(before.get(), CRect<float>(0, 0, 32, 32)));
    CRefHolder<CNineGridSpriteNode> grid = newGrid();
    grid->setAtlasTexture(frame.get());
    CRefHolder<CRecordingTexture> after = newTexture(64, 64);
    // The swap happens inside the frame's texture object, after the grid was given the frame, and
    // the grid is not told. A texture remembered in setAtlasTexture would still be the old one.
    frame->getTexture()->setTexture(after.get());
    driver->getQuadBatcher()->begin();
    grid->render(driver.get());
    driver->getQuadBatcher()->flush();
    ASSERT_EQ(driver->draws.size(), 1u);
    // The old texture is still held by the test, so the two pointers are certain to differ.
    EXPECT_EQ(driver->draws[0].material.layers[0].texture, after.get());
}
