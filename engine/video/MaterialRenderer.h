#pragma once

#include "engine/core/ReferenceCounted.h"

#include <cstdint>

namespace tov {
namespace video {

class CMaterial;
class IRenderStateServices;

// The base of every material renderer: a driver keeps one per material type and a back-end hands
// it the materials of its type. The base answers are those of the null driver's placeholders.
// Reference counted (count 1 at construction).
class CMaterialRenderer : public virtual IReferenceCounted {
public:
    CMaterialRenderer() = default;

    // Sets the device up for material; previous is the material applied before, resetAll asks
    // for every render state again. Base: nothing.
    virtual void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                               IRenderStateServices* services) {
        (void)material;
        (void)previous;
        (void)resetAll;
        (void)services;
    }
    // Undoes what beginMaterial set, before another type's renderer takes over. Base: nothing.
    virtual void endMaterial() {}
    // Runs before each draw of vertexType vertices; false skips the draw. Base: true.
    virtual bool prepareDraw(IRenderStateServices* services, uint32_t vertexType) {
        (void)services;
        (void)vertexType;
        return true;
    }
    // No renderer replaces it and nothing reads its two arguments. Base: true.
    virtual bool acceptsDraw(uint32_t first, uint32_t second) {
        (void)first;
        (void)second;
        return true;
    }
    // True for the renderers of the transparent types. Base: false.
    virtual bool isTransparent() const { return false; }
    // No renderer replaces it. Base: 0.
    virtual int32_t getCapability() const { return 0; }

protected:
    ~CMaterialRenderer() override = default;
};

} // namespace video
} // namespace tov
