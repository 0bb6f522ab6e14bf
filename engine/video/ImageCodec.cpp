/*
 * Helpers shared by the image decoders: a size check made before allocation, creation of an image
 * whose pixels the decoder then fills, and log lines naming the file.
 */
#include "engine/video/ImageCodec.h"

#include "engine/core/Logger.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"

#include <new>

namespace tov {
namespace video {

CSoftwareImage* createImageToFill(const content::CCreationParams& params, uint32_t format,
                                  const core::CSize& size) {
    // Tested before the product below, since a negative side cast to size_t would become a huge
    // count.
    const bool inRange = size.width >= 0 && size.height >= 0 && size.width <= CSoftwareImage::MAX_SIDE &&
                         size.height <= CSoftwareImage::MAX_SIDE;
    // The pixels start uninitialised, so the caller must write every one. A side of 0 still yields
    // a non-null array.
    uint8_t* pixels =
        inRange ? new (std::nothrow)
                      uint8_t[size_t(size.width) * size_t(getBitsPerPixel(format) / 8) * size_t(size.height)]
                : nullptr;
    if (!pixels) {
        // The image logs why it has no pixels.
        return new CSoftwareImage(params, format, size);
    }
    return new CSoftwareImage(params, format, size, pixels, true, true);
}

void logImageFileLine(const char* text, const core::CStringW& path, int32_t level) {
    core::getLogger()->log(text + path, level);
}

void logImageLibraryLine(const char* prefix, const char* message, const core::CStringW* path) {
    core::CStringW line(core::CString(prefix) + message);
    if (path != nullptr && !path->empty()) {
        line += u": ";
        line += *path;
    }
    core::getLogger()->log(line, core::LOG_ERROR);
}

// Takes 64-bit sides so that a file's unsigned value is judged before it is narrowed: 0x80000000
// is refused here, not turned into a negative int32_t. Zero passes.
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
