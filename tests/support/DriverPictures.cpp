#include "tests/support/DriverPictures.h"

#include "engine/video/SoftwareImage.h"

namespace tov {
namespace test {

std::vector<uint32_t> screenshotPixels(video::IDriver* driver) {
    std::vector<uint32_t> pixels;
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

} // namespace test
} // namespace tov
