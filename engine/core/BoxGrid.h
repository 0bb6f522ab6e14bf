#pragma once

// Boxes of the plane and a grid that finds, for a point, the entries whose boxes may hold it: what
// a search over many hit tests asks first so that it tests only those.

#include <cstdint>
#include <limits>
#include <vector>

namespace tov {
namespace core {

// An axis-aligned box of the plane, or the whole plane (unbounded); empty when minX > maxX.
struct SPlaneBox {
    float minX = std::numeric_limits<float>::infinity();
    float minY = std::numeric_limits<float>::infinity();
    float maxX = -std::numeric_limits<float>::infinity();
    float maxY = -std::numeric_limits<float>::infinity();
    bool unbounded = false;

    static SPlaneBox everywhere() {
        SPlaneBox box;
        box.unbounded = true;
        return box;
    }
    bool isEmpty() const { return !unbounded && !(minX <= maxX && minY <= maxY); }
    // Grows the box to hold other too.
    void add(const SPlaneBox& other);
    // Grows the box to hold the point.
    void addPoint(float x, float y);
    // Whether the box holds the point, edges included.
    bool holds(float x, float y) const {
        return unbounded || (x >= minX && x <= maxX && y >= minY && y <= maxY);
    }
};

// Entries numbered 0, 1, 2 ... each with a box, in a uniform grid of cells: the candidates of a
// point are the entries whose box holds it (and the unbounded ones), found in entry order without
// looking at the others. Built anew whenever the boxes change.
class CBoxGrid {
public:
    // Forgets every entry.
    void clear();
    // Adds an entry with its box; entries must come in ascending order. An empty box adds nothing:
    // the entry is no point's candidate.
    void add(uint32_t entry, const SPlaneBox& box);
    // Lays the entries added since clear out in cells; find answers from then on.
    void build();

    // Calls stop(entry) for each candidate of (x, y), in entry order, until it answers true; that
    // entry, or -1 when it never did.
    template <class Stop> int32_t find(float x, float y, Stop stop) const {
        const uint32_t* cell = nullptr;
        const uint32_t* cellEnd = nullptr;
        if (m_columns > 0 && x >= m_originX && y >= m_originY) {
            const float cx = (x - m_originX) * m_inverseCell;
            const float cy = (y - m_originY) * m_inverseCell;
            if (cx < static_cast<float>(m_columns) && cy < static_cast<float>(m_rows)) {
                const uint32_t index = static_cast<uint32_t>(cy) * m_columns + static_cast<uint32_t>(cx);
                cell = m_cellEntries.data() + m_cellStarts[index];
                cellEnd = m_cellEntries.data() + m_cellStarts[index + 1];
            }
        }
        const uint32_t* wide = m_everywhere.data();
        const uint32_t* wideEnd = wide + m_everywhere.size();
        // The cell's boxes and the unbounded ones, both in entry order, merged.
        while (cell != cellEnd || wide != wideEnd) {
            const uint32_t at = wide == wideEnd || (cell != cellEnd && *cell < *wide) ? *cell++ : *wide++;
            const SEntry& entry = m_boxes[at];
            if (entry.box.holds(x, y) && stop(entry.entry)) {
                return static_cast<int32_t>(entry.entry);
            }
        }
        return -1;
    }

private:
    struct SEntry {
        uint32_t entry;
        SPlaneBox box;
    };
    // A cell's range of columns or rows for a box's span along one axis.
    void cellSpan(float from, float to, float origin, uint32_t count, uint32_t& first, uint32_t& last) const;

    // The boxes that are not empty, in entry order; the lists below hold places in it.
    std::vector<SEntry> m_boxes;
    // The boxes that are unbounded or too large for cells, ascending.
    std::vector<uint32_t> m_everywhere;
    float m_originX = 0.0f;
    float m_originY = 0.0f;
    float m_inverseCell = 1.0f;
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    // Each cell's boxes, ascending, one cell after another: those of cell i from m_cellStarts[i].
    std::vector<uint32_t> m_cellStarts;
    std::vector<uint32_t> m_cellEntries;
};

} // namespace core
} // namespace tov
