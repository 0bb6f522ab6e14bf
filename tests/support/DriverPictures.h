#pragma once

#include "engine/video/DeviceTexture.h"
#include "engine/video/Driver.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace test {

// The driver's screenshot as 0xAARRGGBB pixels, row by row from the top; empty when the driver
// gives none. Formats without alpha read as opaque.
std::vector<uint32_t> screenshotPixels(video::IDriver* driver);
// True when every 8-bit channel of the 0xAARRGGBB colours a and b lies within tolerance.
bool colorsNear(uint32_t a, uint32_t b, uint32_t tolerance);
// The 0xAARRGGBB colour as the engine writes it: eight lower-case hexadecimal digits.
std::string hexColor(uint32_t argb);
// A texture of driver, without mip maps (the driver's mip-map flag is left off), from width x
// height texels given row by row as 0xAARRGGBB; one reference for the caller.
video::IDeviceTexture* createPixelTexture(video::IDriver* driver, int32_t width, int32_t height,
                                          const std::vector<uint32_t>& texels);

} // namespace test
} // namespace tov
