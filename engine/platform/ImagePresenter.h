#pragma once

#include "engine/core/MathTypes.h"

#include <cstdint>

namespace tov {

namespace video {
class CSoftwareImage;
} // namespace video

// Something that shows a software image in a window.
class IImagePresenter {
public:
    // Draws image (not kept) stretched over the whole client area of window (0: the presenter's
    // own), from sourceRect of the image (null: all of it; clipped to the image). False when
    // nothing was drawn: no image or pixels, an empty source, no such window, or a window that
    // takes no pixels.
    virtual bool presentImage(video::CSoftwareImage* image, uint32_t window = 0,
                              const core::CRect<int32_t>* sourceRect = nullptr) = 0;

protected:
    ~IImagePresenter() = default;
};

} // namespace tov
