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
// How far two pictures lie apart in the channels of a mask: the largest difference of one
// channel, the pixels with a channel more than the close difference apart, and the first pixel
// at the largest.
struct SPictureDifference {
    int32_t largest = 0;
    size_t beyondClose = 0;
    size_t worst = 0;

    // The share of pixels within the close difference.
    double closeShare(size_t pixels) const { return 1.0 - double(beyondClose) / double(pixels); }
};

// Compares a and b pixel by pixel (as many as both have) in the channels of mask (0xAARRGGBB
// bits); close is the difference counted as near.
SPictureDifference comparePictures(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                                   uint32_t mask, int32_t close);
// The share of pixels whose channels in mask differ from background; 0 for no pixels.
double drawnShare(const std::vector<uint32_t>& pixels, uint32_t background, uint32_t mask);

// The 0xAARRGGBB colour as the engine writes it: eight lower-case hexadecimal digits.
std::string hexColor(uint32_t argb);
// A texture of driver, without mip maps (the driver's mip-map flag is left off), from width x
// height texels given row by row as 0xAARRGGBB; one reference for the caller.
video::IDeviceTexture* createPixelTexture(video::IDriver* driver, int32_t width, int32_t height,
                                          const std::vector<uint32_t>& texels);

} // namespace test
} // namespace tov
