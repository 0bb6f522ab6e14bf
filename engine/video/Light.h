#pragma once

#include "engine/core/Color.h"
#include "engine/core/MathTypes.h"

#include <cstdint>

namespace tov {
namespace video {

// Light kinds.
enum ELightType : uint32_t {
    LIGHT_POINT = 0,
    LIGHT_SPOT = 1,
    LIGHT_DIRECTIONAL = 2,
};

// A light of a driver's light list; a plain record, copied field for field.
class CLight {
public:
    CColorF ambientColor;
    CColorF diffuseColor;
    CColorF specularColor;
    // Constant (x), linear (y) and quadratic (z) attenuation.
    core::CVector3d attenuation;
    // Range of the light; a back-end clamps it to its device's maximum range.
    float radius = 0.0f;
    // Half angles in degrees and the falloff between them (spot lights).
    float outerCone = 0.0f;
    float innerCone = 0.0f;
    float falloff = 0.0f;
    // Carried and copied; read by no back-end.
    uint32_t flags = 0;
    // ELightType.
    uint32_t type = LIGHT_POINT;
    core::CVector3d position;
    core::CVector3d direction;
};

} // namespace video
} // namespace tov
