#pragma once

#include "engine/video/MaterialRenderer.h"

#include <cstdint>

namespace tov {
namespace video {

class CGLDriver;

// The fixed-function renderer of one built-in material type of the OpenGL driver: solid,
// solid_2layer, detail_map, sphere_map, reflection_2layer, trans_add, trans_alphach,
// trans_alphach_ref, trans_vertex_alpha, trans_reflection_2layer, onetexture_blend and the three
// sprite types. It binds the material's layers, has the basic states applied and sets the
// texture combiners and blending of its type. The driver must outlive it.
class CGLFixedMaterialRenderer : public CMaterialRenderer {
public:
    // The renderer of materialType (EMaterialType) for driver (not owned).
    CGLFixedMaterialRenderer(CGLDriver* driver, uint32_t materialType);

    void beginMaterial(const CMaterial& material, const CMaterial& previous, bool resetAll,
                       IRenderStateServices* services) override;
    void endMaterial() override;
    // True for trans_add, trans_alphach, trans_vertex_alpha, trans_reflection_2layer and the
    // sprite types.
    bool isTransparent() const override;

protected:
    ~CGLFixedMaterialRenderer() override = default;

private:
    // Sets texture environment parameter name to value on the active unit.
    static void setEnv(uint32_t name, int32_t value);
    // Combine on the active unit: RGB by rgbMode of two sources; alpha too unless alphaMode is 0.
    static void setCombine(int32_t rgbMode, int32_t rgb0, int32_t rgb1, int32_t alphaMode, int32_t alpha0,
                           int32_t alpha1);
    void beginSpriteStates(const CMaterial& material, bool rgbAdd);
    void beginReflection(bool changed);
    void endReflection();

    CGLDriver* m_driver;
    uint32_t m_type;
    // The depth writes of the material this renderer last began: the types that switch them
    // off put them back, so the driver's record of the previous material stays true.
    bool m_materialDepthWrite = true;
};

} // namespace video
} // namespace tov
