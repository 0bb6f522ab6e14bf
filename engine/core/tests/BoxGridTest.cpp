/*
 * Tests the point search of CBoxGrid against written cases and against a plain walk over random
 * boxes. Boxes are added under numbers the caller picks, build follows the last add, and find then
 * offers the entries holding a point to a callback until one is taken. Both tests collect whole
 * candidate lists, so a missing, extra or misplaced entry fails.
 */
#include "engine/core/BoxGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using tov::core::CBoxGrid;
using tov::core::SPlaneBox;

SPlaneBox box(float minX, float minY, float maxX, float maxY) {
    SPlaneBox b;
    b.addPoint(minX, minY);
    b.addPoint(maxX, maxY);
    return b;
}

// Every candidate of the point, in the order find offers them.
std::vector<uint32_t> candidates(const CBoxGrid& grid, float x, float y) {
    std::vector<uint32_t> offered;
    grid.find(x, y, [&](uint32_t entry) {
        offered.push_back(entry);
        // Declining each entry keeps find going to the end; a true here would cut the list to one.
        return false;
    });
    return offered;
}

} // namespace

TEST(BoxGridTest, OffersTheBoxesThatHoldThePointInEntryOrder) {
    CBoxGrid grid;
    grid.add(0, box(0, 0, 10, 10));
    grid.add(1, SPlaneBox());
    grid.add(2, SPlaneBox::everywhere());
    grid.add(3, box(5, 5, 30, 30));
    // Entry 4 is skipped, so entry numbers may have gaps, and equal corners still make a box that
    // holds its one point.
    grid.add(5, box(100, 100, 100, 100));
    grid.build();
    struct Case {
        const char* label;
        float x;
        float y;
        std::vector<uint32_t> offered;
    };
    // Converting NaN or 1e30 to an integer is undefined in C++, so such coordinates must not reach
    // a cell index unchecked. Only the unbounded entry 2 holds them.
    const Case cases[] = {
        {"inside two boxes, the unbounded one between them", 7, 7, {0, 2, 3}},
        {"on a box's edge", 10, 0, {0, 2}},
        {"a box of one point", 100, 100, {2, 5}},
        {"outside every box", 50, 50, {2}},
        {"far outside the cells", -1e30f, 1e30f, {2}},
        {"not a number", std::nanf(""), 5, {2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(candidates(grid, c.x, c.y), c.offered) << c.label;
    }
    // The search stops at the first entry taken.
    EXPECT_EQ(grid.find(7, 7, [](uint32_t entry) { return entry >= 2; }), 2);
    // Entry 2 is the only one offered at this point and the callback refuses it, which gives -1.
    EXPECT_EQ(grid.find(50, 50, [](uint32_t entry) { return entry != 2; }), -1);

    grid.clear();
    grid.build();
    EXPECT_TRUE(candidates(grid, 7, 7).empty()) << "cleared";
}

// Against the walk over every box: random boxes of all sizes, some empty, unbounded or huge, and
// points on and off their edges.
TEST(BoxGridTest, FindsWhatAWalkOverEveryBoxFinds) {
    const uint32_t seed = 20250301;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-500.0f, 1500.0f);
    std::uniform_real_distribution<float> size(0.0f, 120.0f);
    for (int round = 0; round < 40; ++round) {
        std::vector<SPlaneBox> boxes;
        // The count runs from 0 to 199, so a round may build a grid with no boxes.
        const uint32_t count = random() % 200;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t kind = random() % 20;
            if (kind == 0) {
                boxes.push_back(SPlaneBox());
            } else if (kind == 1) {
                boxes.push_back(SPlaneBox::everywhere());
            } else if (kind == 2) {
                boxes.push_back(box(-1e6f, -1e6f, 1e6f, 1e6f));
            } else {
                const float x = place(random);
                const float y = place(random);
                boxes.push_back(box(x, y, x + size(random), y + (kind == 3 ? 0.0f : size(random))));
            }
        }
        CBoxGrid grid;
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            grid.add(i, boxes[i]);
        }
        grid.build();
        for (int p = 0; p < 300; ++p) {
            float x = place(random);
            float y = place(random);
            if (p % 3 == 0 && !boxes.empty()) {
                // A corner of a box.
                const SPlaneBox& b = boxes[random() % boxes.size()];
                if (!b.isEmpty() && !b.unbounded) {
                    // Edges belong to the box, so corners are the strictest points: p = 0 gives
                    // minX with minY, p = 3 maxX with maxY, p = 6 minX with maxY.
                    x = p % 2 == 0 ? b.minX : b.maxX;
                    y = p % 4 == 0 ? b.minY : b.maxY;
                }
            }
            std::vector<uint32_t> expected;
            for (uint32_t i = 0; i < boxes.size(); ++i) {
                // Walking upward by index also fixes the order that find has to keep.
                if (!boxes[i].isEmpty() && boxes[i].holds(x, y)) {
                    expected.push_back(i);
                }
            }
            EXPECT_EQ(candidates(grid, x, y), expected) << "round " << round << ", point " << x << ", " << y;
        }
    }
}
