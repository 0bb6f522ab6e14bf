/*
 * Sorts boxes into the cells of a uniform grid, so that a point query reads one cell's list and
 * one shared list. Boxes are first collected, then build derives the grid from them: it picks a
 * cell size, counts the boxes per cell and writes their places into one flat array. Boxes that do
 * not suit the cells go to the shared list. Both kinds of list stay ascending, which the merge in
 * find depends on.
 */
#include "engine/core/BoxGrid.h"

#include <algorithm>
#include <cmath>

namespace tov {
namespace core {

namespace {

// A box wider than this many cells goes to the list every point looks at.
constexpr uint32_t kMostCellsPerBox = 256;

} // namespace

// The inverted infinities of a new box lose every comparison, so adding to it yields the other
// box's edges; once set, unbounded stays set.
void SPlaneBox::add(const SPlaneBox& other) {
    unbounded = unbounded || other.unbounded;
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
}

void SPlaneBox::addPoint(float x, float y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
}

void CBoxGrid::clear() {
    m_boxes.clear();
    m_everywhere.clear();
    m_cellStarts.clear();
    m_cellEntries.clear();
    m_columns = 0;
    m_rows = 0;
}

void CBoxGrid::add(uint32_t entry, const SPlaneBox& box) {
    if (!box.isEmpty()) {
        // Skipped empty boxes make places differ from entry numbers: with entry 1 empty, entry 2
        // sits at place 1. The cell lists hold places.
        m_boxes.push_back(SEntry{entry, box});
    }
}

void CBoxGrid::cellSpan(float from, float to, float origin, uint32_t count, uint32_t& first,
                        uint32_t& last) const {
    // Clamped at zero before the cast, since a negative float has no defined conversion to
    // unsigned.
    first = static_cast<uint32_t>(std::max(0.0f, (from - origin) * m_inverseCell));
    last = static_cast<uint32_t>(std::max(0.0f, (to - origin) * m_inverseCell));
    first = std::min(first, count - 1);
    last = std::min(last, count - 1);
}

// Starts from the kept boxes each time, so building twice duplicates nothing.
void CBoxGrid::build() {
    m_everywhere.clear();
    m_cellStarts.clear();
    m_cellEntries.clear();
    m_columns = 0;
    m_rows = 0;
    // The cells span the bounded boxes; a cell is about as wide as a box on average.
    SPlaneBox all;
    float sizes = 0.0f;
    uint32_t bounded = 0;
    for (const SEntry& entry : m_boxes) {
        // An infinite edge, or a width that overflows, would spoil the average and the grid's
        // extent.
        if (!entry.box.unbounded && std::isfinite(entry.box.maxX - entry.box.minX) &&
            std::isfinite(entry.box.maxY - entry.box.minY)) {
            all.add(entry.box);
            sizes += std::max(entry.box.maxX - entry.box.minX, entry.box.maxY - entry.box.minY);
            ++bounded;
        }
    }
    const float width = all.maxX - all.minX;
    const float height = all.maxY - all.minY;
    if (bounded > 0 && std::isfinite(width) && std::isfinite(height)) {
        // The floor of 1 keeps point-sized boxes from giving a cell of size zero, which is divided
        // by below.
        float cell = std::max(sizes / static_cast<float>(bounded), 1.0f);
        // No more cells than a few per box.
        const float mostCells = 4.0f * static_cast<float>(bounded) + 64.0f;
        // Two unit boxes side by side, spanning 1001 by 1, allow 72 cells: the cell doubles from 1
        // to 16, giving 63 columns and 1 row.
        while ((width / cell + 1.0f) * (height / cell + 1.0f) > mostCells) {
            cell *= 2.0f;
        }
        m_originX = all.minX;
        m_originY = all.minY;
        m_inverseCell = 1.0f / cell;
        m_columns = static_cast<uint32_t>(width * m_inverseCell) + 1;
        m_rows = static_cast<uint32_t>(height * m_inverseCell) + 1;
    }
    // Each bounded box counted into the cells it covers, then laid out there in entry order.
    std::vector<uint32_t> counts(static_cast<size_t>(m_columns) * m_rows + 1, 0);
    std::vector<bool> wide(m_boxes.size(), false);
    for (uint32_t at = 0; at < m_boxes.size(); ++at) {
        const SPlaneBox& box = m_boxes[at].box;
        uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        if (m_columns > 0 && !box.unbounded && std::isfinite(box.maxX - box.minX) &&
            std::isfinite(box.maxY - box.minY)) {
            cellSpan(box.minX, box.maxX, m_originX, m_columns, x0, x1);
            cellSpan(box.minY, box.maxY, m_originY, m_rows, y0, y1);
        }
        // Without a grid every box lands here. A span of 16 by 16 cells still fits the limit, 17
        // by 17 does not.
        if (m_columns == 0 || box.unbounded || !std::isfinite(box.maxX - box.minX) ||
            !std::isfinite(box.maxY - box.minY) || (x1 - x0 + 1) * (y1 - y0 + 1) > kMostCellsPerBox) {
            wide[at] = true;
            m_everywhere.push_back(at);
            continue;
        }
        for (uint32_t y = y0; y <= y1; ++y) {
            for (uint32_t x = x0; x <= x1; ++x) {
                // Counted one slot late, so that the running sum turns counts into starts: cells
                // holding 2, 0 and 1 boxes give 0, 2, 2, 3.
                ++counts[y * m_columns + x + 1];
            }
        }
    }
    for (size_t i = 1; i < counts.size(); ++i) {
        counts[i] += counts[i - 1];
    }
    // Copied before the second pass, which advances counts as write positions.
    m_cellStarts = counts;
    m_cellEntries.resize(counts.back());
    for (uint32_t at = 0; at < m_boxes.size(); ++at) {
        if (wide[at]) {
            continue;
        }
        const SPlaneBox& box = m_boxes[at].box;
        uint32_t x0, x1, y0, y1;
        cellSpan(box.minX, box.maxX, m_originX, m_columns, x0, x1);
        cellSpan(box.minY, box.maxY, m_originY, m_rows, y0, y1);
        for (uint32_t y = y0; y <= y1; ++y) {
            for (uint32_t x = x0; x <= x1; ++x) {
                m_cellEntries[counts[y * m_columns + x]++] = at;
            }
        }
    }
}

} // namespace core
} // namespace tov
