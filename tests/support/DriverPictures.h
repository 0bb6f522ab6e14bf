#pragma once

#include "engine/video/Driver.h"

#include <cstdint>
#include <vector>

namespace tov {
namespace test {

// The driver's screenshot as 0xAARRGGBB pixels, row by row from the top; empty when the driver
// gives none. Formats without alpha read as opaque.
std::vector<uint32_t> screenshotPixels(video::IDriver* driver);

} // namespace test
} // namespace tov
