#pragma once

// An index over a list of nodes by the boxes their hit tests may be true in: a search for the first
// node of the list that a test takes at a point asks only the nodes whose box holds the point. The
// boxes are read again whenever the list changed or a node they were read from changed (the nodes
// the box function read are watched on the index's channel, CBaseNode::watch), so the search finds
// what a walk over the whole list would.

#include "engine/core/Array.h"
#include "engine/core/BoxGrid.h"
#include "engine/scene/BaseNode.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tov {
namespace scene {

template <class T> class CNodeBoxIndex {
public:
    // channel: the watch channel (0 to 7) of this kind of index.
    explicit CNodeBoxIndex(uint32_t channel) : m_channel(channel) {}

    // The index in items of the first item, in list order, that accept (T*) -> bool takes among
    // those whose box holds (x, y); -1 when it takes none. boxOf (T*, channel) -> SPlaneBox gives
    // an item's box and watches, on channel, every node whose change could move it; accept must
    // refuse an item at a point outside its box. Neither may change the list or a watched node.
    template <class BoxOf, class Accept>
    int32_t find(const core::CArray<T*>& items, float x, float y, BoxOf boxOf, Accept accept) {
        if (!isCurrent(items)) {
            m_grid.clear();
            m_items.assign(items.begin(), items.end());
            for (uint32_t i = 0; i < items.size(); ++i) {
                m_grid.add(i, boxOf(items[i], m_channel));
            }
            m_grid.build();
            // Read after the boxes: reading them changes nothing that counts.
            m_count = CBaseNode::getWatchCount(m_channel);
            m_built = true;
        }
        return m_grid.find(x, y, [&](uint32_t i) { return accept(items[i]); });
    }

private:
    bool isCurrent(const core::CArray<T*>& items) const {
        return m_built && m_count == CBaseNode::getWatchCount(m_channel) && m_items.size() == items.size() &&
               (items.size() == 0 ||
                std::memcmp(m_items.data(), items.data(), items.size() * sizeof(T*)) == 0);
    }

    uint32_t m_channel;
    bool m_built = false;
    uint32_t m_count = 0;
    // The list the boxes were read for.
    std::vector<T*> m_items;
    core::CBoxGrid m_grid;
};

} // namespace scene
} // namespace tov
