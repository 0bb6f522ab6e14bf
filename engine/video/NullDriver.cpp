/*
 * Fills the base driver's renderer table with one plain CMaterialRenderer per built-in material
 * type, whose base answers set nothing up and let each draw through.
 */
#include "engine/video/NullDriver.h"

#include "engine/video/DriverCreators.h"
#include "engine/video/Material.h"
#include "engine/video/MaterialRenderer.h"

namespace tov {
namespace video {

CNullDriver::CNullDriver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem)
    : CBaseDriver(params, fileSystem) {
    // Types run from 0 to BUILT_IN_MATERIAL_TYPE_COUNT - 1.
    for (int32_t type = 0; type < static_cast<int32_t>(BUILT_IN_MATERIAL_TYPE_COUNT); ++type) {
        adoptMaterialRenderer(type, new CMaterialRenderer());
    }
}

IDriver* createNullDriver(const SVideoParams& params, io::IVirtualFileSystem* fileSystem) {
    return new CNullDriver(params, fileSystem);
}

} // namespace video
} // namespace tov
