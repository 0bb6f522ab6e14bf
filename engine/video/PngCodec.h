#pragma once

#include "engine/video/ImageCodec.h"

namespace tov {
namespace video {

// Decodes the PNG file that starts at file's current position into an R8G8B8 image, or an
// A8R8G8B8 one when the picture has alpha or transparency, carrying params; one reference for
// the caller. Null after an ERR line naming file's path when it is not a readable PNG.
CSoftwareImage* decodePngImage(io::IInputFile* file, const content::CCreationParams& params);
// Writes image (A1R5G5B5, R5G6B5, R8G8B8 or A8R8G8B8) into file as an 8-bit RGB or RGBA PNG;
// false for other formats, for null arguments, and after an ERR line on a library or write error.
bool encodePngImage(io::IOutputFile* file, const CSoftwareImage* image);

// Reads "png" files.
class CPngDecoder : public IImageDecoder {
public:
    // True for "png".
    bool acceptsExtension(const core::CStringW& extension) const override;
    // True when the first eight bytes are the PNG signature.
    bool recognizes(io::IInputFile* file) const override;
    // decodePngImage.
    CSoftwareImage* decode(io::IInputFile* file, const content::CCreationParams& params) const override;

protected:
    ~CPngDecoder() override = default;
};

// Writes files whose path ends in "png", in any letter case.
class CPngEncoder : public IImageEncoder {
public:
    // True when path's extension is "png" in any letter case.
    bool acceptsPath(const core::CStringW& path) const override;
    // encodePngImage; the quality is not used.
    bool encode(io::IOutputFile* file, const CSoftwareImage* image, int32_t quality) const override;

protected:
    ~CPngEncoder() override = default;
};

} // namespace video
} // namespace tov
