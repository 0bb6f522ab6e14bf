#pragma once

#include "engine/core/CreationParams.h"
#include "engine/core/MathTypes.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

#include <cstdint>

namespace tov {
namespace io {
class IInputFile;
class IOutputFile;
} // namespace io

namespace video {

class CSoftwareImage;

// Reads one image file format. Reference counted; holds no state between calls.
class IImageDecoder : public IReferenceCounted {
public:
    // True when this decoder reads files with the extension (given lower-cased, without the dot).
    virtual bool acceptsExtension(const core::CStringW& extension) const = 0;
    // True when the contents, read from byte 0, look like this format; may move the read position.
    virtual bool recognizes(io::IInputFile* file) const = 0;
    // A new image carrying params, with one reference for the caller; null (after logging why)
    // when the file, read from its current position, does not decode.
    virtual CSoftwareImage* decode(io::IInputFile* file, const content::CCreationParams& params) const = 0;

protected:
    ~IImageDecoder() override = default;
};

// Writes one image file format. Reference counted; holds no state between calls.
class IImageEncoder : public IReferenceCounted {
public:
    // True when this encoder writes files with the extension of path (the whole output path).
    virtual bool acceptsPath(const core::CStringW& path) const = 0;
    // Writes image into file at the quality (1 to 100 where the format has one); false on failure.
    virtual bool encode(io::IOutputFile* file, const CSoftwareImage* image, int32_t quality) const = 0;

protected:
    ~IImageEncoder() override = default;
};

// A new image of format and size whose pixels are not cleared, for a decoder that writes every
// one of them; one reference for the caller. Without pixels (getData null, after an ERR line)
// when the size is out of range or memory runs out.
CSoftwareImage* createImageToFill(const content::CCreationParams& params, uint32_t format,
                                  const core::CSize& size);
// Logs text followed by path at level (ELogLevel).
void logImageFileLine(const char* text, const core::CStringW& path, int32_t level);
// Logs an image library's message at ERR after prefix, then ": " and path where there is one (not
// null or empty), so that the line names the file.
void logImageLibraryLine(const char* prefix, const char* message, const core::CStringW* path);
// True when a picture of the size a file states may be made (at most CSoftwareImage::MAX_SIDE
// each way); otherwise logs "Image too large: " + path at ERR and gives false.
bool checkImageSize(uint64_t width, uint64_t height, const core::CStringW& path);

} // namespace video
} // namespace tov
