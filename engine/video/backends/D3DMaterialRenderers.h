#pragma once

#include "engine/platform/host/d3d/D3DTypes.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/backends/D3DDeviceCalls.h"

#include <cstdint>

namespace tov {
namespace video {

class CBaseDriver;

// The texture-coordinate generation matrix of the sphere and reflection maps: rows (0.5, 0, 0, 0),
// (0, -0.5, 0, 0), (0, 0, 1, 0), (0.5, 0.5, 0, 1).
const host::d3d::SMatrix& getD3DTextureGenerationMatrix();

// The base of the Direct3D 8 and 9 material renderers: the device calls they set states through
// (not counted: the driver owns its renderers and releases them while its device lives).
class CD3DMaterialRenderer : public CMaterialRenderer {
public:
    explicit CD3DMaterialRenderer(ID3DDeviceCalls* device);

    // Sets a named shader variable of the material's programs from count floats; renderers
    // without named variables log "Invalid material to set variable in." at INF and answer false.
    virtual bool setShaderVariable(bool vertexShader, const char* name, const float* floats, int32_t count);

    // Shorthands for the device's state calls, for the renderers' state tables.
    void setRenderState(uint32_t state, uint32_t value);
    void setStageState(uint32_t stage, uint32_t state, uint32_t value);
    // Stage's colour operation with its two arguments.
    void setColorStage(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2);
    // Stage's alpha operation with its two arguments.
    void setAlphaStage(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2);
    // Stage's texture-coordinate transform.
    void setStageTransform(uint32_t stage, const host::d3d::SMatrix& matrix);
    // Blending off, or on with the two device blend factors.
    void setBlending(bool on, uint32_t source = 0, uint32_t destination = 0);

protected:
    ~CD3DMaterialRenderer() override = default;

    ID3DDeviceCalls* m_calls;
};

// Creates the fixed-function renderers of the built-in material types 0, 1, 9 to 16 and 23 to
// 26 over device and stores each in driver's table at its type, the table holding the only
// reference.
void createD3DFixedRenderers(ID3DDeviceCalls* device, CBaseDriver* driver);

// The Direct3D blend factor of an engine blend factor (0 zero, 1 one, 2 destination colour, 3 its
// inverse, 4 source colour, 5 its inverse, 6 source alpha, 7 its inverse, 8 destination alpha, 9
// its inverse, 10 saturated source alpha); 0 for any other value.
uint32_t toD3DBlend(uint32_t factor);

} // namespace video
} // namespace tov
