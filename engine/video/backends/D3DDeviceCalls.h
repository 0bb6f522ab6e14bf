#pragma once

#include "engine/platform/host/d3d/D3DTypes.h"

#include <cstdint>

namespace tov {
namespace video {

// The device calls the code shared by the Direct3D 8 and 9 drivers makes, in one form for both
// faces: the render states, the drawing from memory and the fixed-function set-up. The states
// and values are the faces' shared numbers (D3DTypes.h).
class ID3DDeviceCalls {
public:
    virtual host::d3d::TResult testCooperativeLevel() = 0;
    virtual host::d3d::TResult beginScene() = 0;
    virtual host::d3d::TResult clear(uint32_t count, const host::d3d::SRect* rects, uint32_t flags,
                                     uint32_t color, float z, uint32_t stencil) = 0;
    virtual host::d3d::TResult setRenderState(uint32_t state, uint32_t value) = 0;
    virtual host::d3d::TResult getRenderState(uint32_t state, uint32_t* value) = 0;
    virtual host::d3d::TResult setStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    // A sampling state (host::d3d::ESamplerState) of stage: a sampler state of the 9 face, the
    // matching stage state of the 8 face.
    virtual host::d3d::TResult setSamplingState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    virtual host::d3d::TResult setTransform(uint32_t state, const host::d3d::SMatrix& matrix) = 0;
    virtual host::d3d::TResult setMaterial(const host::d3d::SMaterial& material) = 0;
    virtual host::d3d::TResult setLight(uint32_t index, const host::d3d::SLight& light) = 0;
    virtual host::d3d::TResult lightEnable(uint32_t index, bool enable) = 0;
    virtual host::d3d::TResult setClipPlane(uint32_t index, const float* plane) = 0;
    virtual host::d3d::TResult setViewport(const host::d3d::SViewport& viewport) = 0;
    // The fixed-function vertex format: SetFVF of the 9 face, SetVertexShader of the 8 face.
    virtual host::d3d::TResult setVertexFormat(uint32_t fvf) = 0;
    virtual host::d3d::TResult drawPrimitiveUp(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                               uint32_t stride) = 0;
    virtual host::d3d::TResult drawIndexedPrimitiveUp(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                                      uint32_t primitiveCount, const void* indices,
                                                      uint32_t indexFormat, const void* vertices,
                                                      uint32_t stride) = 0;

protected:
    ~ID3DDeviceCalls() = default;
};

// The calls both faces make alike, forwarded to a device of the face's device interface TDevice
// (not counted; null until the driver has one). A face adds the sampling states and the vertex
// format.
template <class TDevice> class CD3DDeviceCalls : public ID3DDeviceCalls {
public:
    void setDevice(TDevice* device) { m_device = device; }

    host::d3d::TResult testCooperativeLevel() override { return m_device->testCooperativeLevel(); }
    host::d3d::TResult beginScene() override { return m_device->beginScene(); }
    host::d3d::TResult clear(uint32_t count, const host::d3d::SRect* rects, uint32_t flags, uint32_t color,
                             float z, uint32_t stencil) override {
        return m_device->clear(count, rects, flags, color, z, stencil);
    }
    host::d3d::TResult setRenderState(uint32_t state, uint32_t value) override {
        return m_device->setRenderState(state, value);
    }
    host::d3d::TResult getRenderState(uint32_t state, uint32_t* value) override {
        return m_device->getRenderState(state, value);
    }
    host::d3d::TResult setStageState(uint32_t stage, uint32_t state, uint32_t value) override {
        return m_device->setTextureStageState(stage, state, value);
    }
    host::d3d::TResult setTransform(uint32_t state, const host::d3d::SMatrix& matrix) override {
        return m_device->setTransform(state, &matrix);
    }
    host::d3d::TResult setMaterial(const host::d3d::SMaterial& material) override {
        return m_device->setMaterial(&material);
    }
    host::d3d::TResult setLight(uint32_t index, const host::d3d::SLight& light) override {
        return m_device->setLight(index, &light);
    }
    host::d3d::TResult lightEnable(uint32_t index, bool enable) override {
        return m_device->lightEnable(index, enable);
    }
    host::d3d::TResult setClipPlane(uint32_t index, const float* plane) override {
        return m_device->setClipPlane(index, plane);
    }
    host::d3d::TResult setViewport(const host::d3d::SViewport& viewport) override {
        return m_device->setViewport(&viewport);
    }
    host::d3d::TResult drawPrimitiveUp(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                       uint32_t stride) override {
        return m_device->drawPrimitiveUp(type, primitiveCount, vertices, stride);
    }
    host::d3d::TResult drawIndexedPrimitiveUp(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                              uint32_t primitiveCount, const void* indices,
                                              uint32_t indexFormat, const void* vertices,
                                              uint32_t stride) override {
        return m_device->drawIndexedPrimitiveUp(type, minIndex, vertexCount, primitiveCount, indices,
                                                indexFormat, vertices, stride);
    }

protected:
    TDevice* m_device = nullptr;
};

} // namespace video
} // namespace tov
