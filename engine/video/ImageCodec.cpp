#include "engine/video/ImageCodec.h"

#include "engine/core/Logger.h"
#include "engine/video/SoftwareImage.h"

namespace tov {
namespace video {

void logImageFileLine(const char* text, const core::CStringW& path, int32_t level) {
    core::getLogger()->log(text + path, level);
}

bool checkImageSize(uint64_t width, uint64_t height, const core::CStringW& path) {
    const uint64_t limit = uint64_t(CSoftwareImage::MAX_SIDE);
    if (width > limit || height > limit) {
        logImageFileLine("Image too large: ", path, core::LOG_ERROR);
        return false;
    }
    return true;
}

} // namespace video
} // namespace tov
