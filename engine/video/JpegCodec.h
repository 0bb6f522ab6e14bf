#pragma once

#include "engine/video/ImageCodec.h"

namespace tov {
namespace video {

// Decodes the JPEG file that starts at file's current position into an R8G8B8 image carrying
// params; one reference for the caller. A file that runs out early decodes with the missing
// data filled in (the library's warning is logged). Null after an ERR line when the library
// cannot read it.
CSoftwareImage* decodeJpegImage(io::IInputFile* file, const content::CCreationParams& params);
// decodeJpegImage into an A8R8G8B8 image whose alphas are all 255.
CSoftwareImage* decodeJpegImageWithAlpha(io::IInputFile* file, const content::CCreationParams& params);
// Decodes the JPEG file that starts at file's current position into the alpha bytes of image
// (A8R8G8B8): each pixel's alpha becomes the first colour byte (red; the grey of a greyscale
// picture) of the same pixel of the picture. False after an ERR line when the library cannot
// read it (some alphas may be written by then); false with image unchanged and nothing logged
// of its own when the picture and image differ in size (the file is still read whole, so the
// library's warnings are logged), or image is null, empty or of another format.
bool decodeJpegAlpha(io::IInputFile* file, CSoftwareImage* image);
// Writes image (A1R5G5B5, R5G6B5, R8G8B8 or A8R8G8B8) into file as a baseline JPEG of the
// quality (1 to 100; 0 means 75); false for other formats and null arguments (nothing logged),
// and after an ERR line on a library or write error.
bool encodeJpegImage(io::IOutputFile* file, const CSoftwareImage* image, int32_t quality);

// Reads "jpg" files.
class CJpegDecoder : public IImageDecoder {
public:
    // True for "jpg" only.
    bool acceptsExtension(const core::CStringW& extension) const override;
    // True when the four bytes at offset 6 read "JFIF" or "FIFJ".
    bool recognizes(io::IInputFile* file) const override;
    // decodeJpegImage.
    CSoftwareImage* decode(io::IInputFile* file, const content::CCreationParams& params) const override;

protected:
    ~CJpegDecoder() override = default;
};

// Writes files whose path ends in "jpg" or "jpeg", in any letter case.
class CJpegEncoder : public IImageEncoder {
public:
    // True when path's extension is "jpg" or "jpeg" in any letter case.
    bool acceptsPath(const core::CStringW& path) const override;
    // encodeJpegImage.
    bool encode(io::IOutputFile* file, const CSoftwareImage* image, int32_t quality) const override;

protected:
    ~CJpegEncoder() override = default;
};

} // namespace video
} // namespace tov
