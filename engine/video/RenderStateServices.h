#pragma once

#include <cstdint>

namespace tov {
namespace video {

class CMaterial;
class IDriver;

// What a back-end offers its material renderers while a material is applied and drawn: the
// render states every material type shares, and shader constants.
class IRenderStateServices {
public:
    virtual ~IRenderStateServices() = default;

    // Sets the states all material types share for material; previous is the material applied
    // before, resetAll asks for every state again.
    virtual void applyBasicStates(const CMaterial& material, const CMaterial& previous, bool resetAll) = 0;
    // Sets registerCount vertex shader float registers (four floats each) from startRegister;
    // a null data pointer sets nothing.
    virtual void setVertexConstants(const float* data, int32_t startRegister, int32_t registerCount) = 0;
    // Sets a named vertex shader variable from count floats; false when there is none.
    virtual bool setVertexConstantByName(const char* name, const float* floats, int32_t count) = 0;
    // The same for pixel shaders.
    virtual void setPixelConstants(const float* data, int32_t startRegister, int32_t registerCount) = 0;
    virtual bool setPixelConstantByName(const char* name, const float* floats, int32_t count) = 0;
    // The driver the services belong to (no reference added).
    virtual IDriver* getDriver() = 0;
};

} // namespace video
} // namespace tov
