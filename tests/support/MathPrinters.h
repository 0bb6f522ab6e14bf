#pragma once

// How failed expectations show the engine's vectors: "(x, y, z)".

#include "engine/core/MathTypes.h"

#include <ostream>

namespace tov {
namespace core {

void PrintTo(const CVector3d& v, std::ostream* os);
void PrintTo(const CVector2d& v, std::ostream* os);

} // namespace core
} // namespace tov
