/*
 * Turns a driver's screenshot into a flat list of 32-bit colours, row by row, and measures such
 * lists: how far two differ, and how much of one is not background. The same layout serves in the
 * other direction, where a list of texels becomes a driver texture.
 */
#include "tests/support/DriverPictures.h"

#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"

#include <algorithm>
#include <cstdlib>

namespace tov {
namespace test {

std::vector<uint32_t> screenshotPixels(video::IDriver* driver) {
    std::vector<uint32_t> pixels;
    // Without a driver or a screenshot the list stays empty.
    video::CSoftwareImage* image = driver ? driver->createScreenshot() : nullptr;
    if (!image) {
        return pixels;
    }
    const core::CSize& size = image->getSize();
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
            pixels.push_back(image->getPixel(uint32_t(x), uint32_t(y)).color);
        }
    }
    image->release();
    return pixels;
}

SPictureDifference comparePictures(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                                   uint32_t mask, int32_t close) {
    SPictureDifference d;
    // Only the pixels both lists have are compared, so a difference in size does not show in the
    // result.
    for (size_t p = 0; p < a.size() && p < b.size(); ++p) {
        int32_t pixel = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // A channel counts in full when any bit of its mask byte is set; 0x00FFFFFF leaves out
            // alpha. A pixel's difference is that of its worst channel: 0xFF102030 against
            // 0xFF132034 gives 4, which is beyond a close of 3 but not of 4.
            if ((mask >> shift) & 0xFF) {
                const int32_t ca = int32_t((a[p] >> shift) & 0xFF);
                const int32_t cb = int32_t((b[p] >> shift) & 0xFF);
                pixel = std::max(pixel, std::abs(ca - cb));
            }
        }
        d.beyondClose += pixel > close ? 1 : 0;
        // On a tie the first pixel stays the worst one.
        if (pixel > d.largest) {
            d.largest = pixel;
            d.worst = p;
        }
    }
    return d;
}

double drawnShare(const std::vector<uint32_t>& pixels, uint32_t background, uint32_t mask) {
    // Here the mask works bit by bit, unlike in comparePictures.
    const size_t drawn = size_t(std::count_if(pixels.begin(), pixels.end(),
                                              [&](uint32_t p) { return (p & mask) != (background & mask); }));
    return pixels.empty() ? 0.0 : double(drawn) / double(pixels.size());
}

std::string hexColor(uint32_t argb) {
    return video::CColor(argb).toString().c_str();
}

bool colorsNear(uint32_t a, uint32_t b, uint32_t tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        // All four channels count, alpha included, and a difference equal to the tolerance still
        // passes.
        if (uint32_t(std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF))) > tolerance) {
            return false;
        }
    }
    return true;
}

video::IDeviceTexture* createPixelTexture(video::IDriver* driver, int32_t width, int32_t height,
                                          const std::vector<uint32_t>& texels) {
    video::CSoftwareImage* image = new video::CSoftwareImage(
        content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, core::CSize(width, height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            image->setPixel(uint32_t(x), uint32_t(y), video::CColor(texels[size_t(y * width + x)]));
        }
    }
    // Set before the texture is created, so that it gets no smaller levels. The flag stays off on
    // the driver afterwards.
    driver->setTextureFlag(video::TEXTURE_CREATE_MIP_MAPS, false);
    video::IDeviceTexture* texture = driver->createDeviceTexture(image);
    image->release();
    return texture;
}

} // namespace test
} // namespace tov
