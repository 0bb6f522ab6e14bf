#pragma once

#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {
class CProperties;
namespace io {
class IVirtualFileSystem;
class IXmlReader;
} // namespace io
} // namespace tov

namespace game {

// The game-wide numbers of "scenes/GameConfiguration.xml": build and upgrade costs of the building
// kinds, production and worker speeds. Reference counted (count 1 at construction). The fields are
// read by the play scene and the buildings; only the readers below write them.
class GGameConfiguration : public virtual tov::IReferenceCounted {
public:
    GGameConfiguration() = default;

    // Reads the file's root "Level": every "Properties" element is applied by readProperties, other
    // elements are passed over. False for a null reader (nothing changes), and with an ERR line when
    // the input ends before "</Level>" (what was read stays applied).
    bool load(tov::io::IXmlReader* reader);
    // Opens path through the file system and loads it; false with an ERR line naming the file when it
    // cannot be opened, the defaults then staying.
    bool loadFile(tov::io::IVirtualFileSystem* fileSystem, const tov::core::CStringW& path);
    // Applies every key the set holds, each as its field's kind: a value of another kind gives 0 or
    // (0, 0, 0). Absent keys leave their fields unchanged.
    void readProperties(const tov::CProperties& properties);

    // Per building kind: the build cost (first) and the upgrade cost (second), each as (gold, wood,
    // food).
    tov::core::CVector3d farm1, farm2;
    tov::core::CVector3d mill1, mill2;
    tov::core::CVector3d mine1, mine2;
    tov::core::CVector3d lumbercamp1, lumbercamp2;
    tov::core::CVector3d sun_tower1, sun_tower2;
    tov::core::CVector3d lightning_tower1, lightning_tower2;
    tov::core::CVector3d wind_tower1, wind_tower2;
    tov::core::CVector3d snow_tower1, snow_tower2;
    int32_t farm1_income = 1, farm2_income = 2;
    int32_t mill1_income = 1, mill2_income = 2;
    int32_t mine1_income = 1, mine2_income = 2;
    int32_t lumbercamp1_income = 1, lumbercamp2_income = 1;
    float worker_speed_run = 1.5f;
    float worker_speed_walk = 1.0f;
    float worker_speed_panic = 2.0f;

protected:
    ~GGameConfiguration() override = default;
};

} // namespace game
