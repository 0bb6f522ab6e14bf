#pragma once

#include "engine/core/Array.h"

#include <functional>

namespace tov {

namespace video {
class IDeviceTexture;
} // namespace video

namespace scene {

class CBaseNode;

// One node to draw in a frame: the node, the driver texture it draws with (the batch key; null
// when it draws no texture of its own) and its depth, the depth translation of its absolute
// transform. Holds no references.
struct CRenderEntry {
    CBaseNode* node = nullptr;
    const video::IDeviceTexture* texture = nullptr;
    float depth = 0.0f;

    // Ascending depth, then texture address, so that entries of one depth sharing a texture
    // become neighbours.
    bool operator<(const CRenderEntry& other) const {
        if (depth != other.depth) {
            return depth < other.depth;
        }
        return std::less<const video::IDeviceTexture*>()(texture, other.texture);
    }
};

// The entries of a frame in collection order; sort orders them by (depth, texture).
using CRenderList = core::CArray<CRenderEntry>;

} // namespace scene
} // namespace tov
