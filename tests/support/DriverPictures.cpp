#include "tests/support/DriverPictures.h"

#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"
#include "engine/video/VideoTypes.h"

#include <cstdlib>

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

std::string hexColor(uint32_t argb) {
    return video::CColor(argb).toString().c_str();
}

bool colorsNear(uint32_t a, uint32_t b, uint32_t tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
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
    driver->setTextureFlag(video::TEXTURE_CREATE_MIP_MAPS, false);
    video::IDeviceTexture* texture = driver->createDeviceTexture(image);
    image->release();
    return texture;
}

} // namespace test
} // namespace tov
