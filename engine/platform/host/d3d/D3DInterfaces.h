#pragma once

#include "engine/platform/host/d3d/D3DTypes.h"
#include "engine/platform/host/d3d/D3DUnknown.h"

#include <cstdint>

namespace tov {
namespace host {
namespace d3d {

class CDeviceCore;

// The calls the Direct3D 8 and 9 faces declare alike. Each face names its own interfaces on these
// (IDirect3DSurface9, IDirect3DSurface8 ...), so that the objects of one face never pass for the
// other's.

// A surface: a texture level, the back buffer, the depth buffer or a plain surface. A texture's
// surfaces share the texture's count.
class ID3DSurface : public IUnknownObject {
public:
    virtual TResult getDesc(SSurfaceDesc* desc) = 0;
    // Locks rect (null: the whole surface); the pitch may exceed the row's bytes.
    virtual TResult lockRect(SLockedRect* locked, const SRect* rect, uint32_t flags) = 0;
    virtual TResult unlockRect() = 0;
};

// A texture whose levels are surfaces of TSurface.
template <class TSurface> class ID3DTexture : public IUnknownObject {
public:
    virtual uint32_t getLevelCount() = 0;
    virtual TResult getLevelDesc(uint32_t level, SSurfaceDesc* desc) = 0;
    // The level's surface with one more reference (of the texture) for the caller.
    virtual TResult getSurfaceLevel(uint32_t level, TSurface** surface) = 0;
    virtual TResult lockRect(uint32_t level, SLockedRect* locked, const SRect* rect, uint32_t flags) = 0;
    virtual TResult unlockRect(uint32_t level) = 0;
};

// A device of a face with surfaces TSurface and textures TTexture.
template <class TSurface, class TTexture> class ID3DDevice : public IUnknownObject {
public:
    virtual TResult testCooperativeLevel() = 0;
    virtual TResult getDeviceCaps(SCaps* caps) = 0;
    virtual TResult present(const SRect* source, const SRect* dest, HostWindowHandle window,
                            const void* dirtyRegion) = 0;
    virtual TResult getDepthStencilSurface(TSurface** surface) = 0;
    virtual TResult beginScene() = 0;
    virtual TResult endScene() = 0;
    virtual TResult clear(uint32_t count, const SRect* rects, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil) = 0;
    virtual TResult setTransform(uint32_t state, const SMatrix* matrix) = 0;
    virtual TResult getTransform(uint32_t state, SMatrix* matrix) = 0;
    virtual TResult setViewport(const SViewport* viewport) = 0;
    virtual TResult getViewport(SViewport* viewport) = 0;
    virtual TResult setMaterial(const SMaterial* material) = 0;
    virtual TResult setLight(uint32_t index, const SLight* light) = 0;
    virtual TResult lightEnable(uint32_t index, bool enable) = 0;
    virtual TResult setClipPlane(uint32_t index, const float* plane) = 0;
    virtual TResult getClipPlane(uint32_t index, float* plane) = 0;
    virtual TResult setRenderState(uint32_t state, uint32_t value) = 0;
    virtual TResult getRenderState(uint32_t state, uint32_t* value) = 0;
    // Holds one reference to the texture while it is bound.
    virtual TResult setTexture(uint32_t stage, TTexture* texture) = 0;
    virtual TResult getTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) = 0;
    virtual TResult setTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    virtual TResult drawPrimitiveUp(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride) = 0;
    virtual TResult drawIndexedPrimitiveUp(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                           uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                           const void* vertices, uint32_t stride) = 0;
    // The stand-in's own device behind this face (call log, scripted loss, rasteriser); not
    // counted, valid while the device lives.
    virtual CDeviceCore* getHostCore() = 0;
};

// The adapter queries of a face's Direct3D object.
class ID3DAdapter : public IUnknownObject {
public:
    virtual uint32_t getAdapterCount() = 0;
    virtual TResult getAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                         SAdapterIdentifier* identifier) = 0;
    virtual TResult getAdapterDisplayMode(uint32_t adapter, SDisplayMode* mode) = 0;
    virtual TResult checkDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                      uint32_t usage, uint32_t resourceType, uint32_t checkFormat) = 0;
    virtual TResult checkDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                           uint32_t renderTargetFormat, uint32_t depthStencilFormat) = 0;
    virtual TResult getDeviceCaps(uint32_t adapter, uint32_t deviceType, SCaps* caps) = 0;
};

} // namespace d3d
} // namespace host
} // namespace tov
