#include "engine/video/EngineImageDecoders.h"

#include "engine/core/Logger.h"
#include "engine/io/PartialInputFile.h"
#include "engine/video/Blitter.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/JpegCodec.h"
#include "engine/video/PngCodec.h"
#include "engine/video/SoftwareImage.h"

#include <algorithm>
#include <cstring>

namespace tov {
namespace video {

namespace {

uint32_t readLittle16(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

uint32_t readLittle32(const uint8_t* p) {
    return readLittle16(p) | (readLittle16(p + 2) << 16);
}

bool readMagic(io::IInputFile* file, uint32_t magic) {
    uint8_t bytes[4];
    return file->read(bytes, 4) == 4 && readLittle32(bytes) == magic;
}

// A byte count or position taken from a file, held to what a file position can be.
int32_t clampToFileRange(int64_t value) {
    return int32_t(std::min<int64_t>(std::max<int64_t>(value, 0), INT32_MAX));
}

// A view of length bytes of file from start, named name; one reference for the caller.
io::IInputFile* openPart(io::IInputFile* file, int64_t start, int64_t length, const char16_t* name) {
    return new io::CPartialInputFile(file, clampToFileRange(start), clampToFileRange(length),
                                     core::CStringW(name));
}

// A copy of source in format carrying params. The blitter has no routine from R8G8B8 to
// A4R4G4B4 nor from A8R8G8B8 to R5G6B5: those go through the other 8-bit format, so that no
// part decoded by PNG or JPEG turns into a blank picture.
CSoftwareImage* convertImage(const content::CCreationParams& params, uint32_t format,
                             const CSoftwareImage* source) {
    CSoftwareImage* result = new CSoftwareImage(params, format, source->getSize());
    if (result->getData() && !Blit(BLIT_COPY, result, nullptr, nullptr, source, nullptr, 0)) {
        const uint32_t between = hasAlphaChannel(format) ? COLOR_FORMAT_A8R8G8B8 : COLOR_FORMAT_R8G8B8;
        CSoftwareImage* step = new CSoftwareImage(content::CCreationParams(), between, source);
        Blit(BLIT_COPY, result, nullptr, nullptr, step, nullptr, 0);
        step->release();
    }
    return result;
}

// Sets the alpha byte of every A8R8G8B8 pixel of image to the first stored byte of the same
// pixel of alpha, an image of the same size.
void mergeAlpha(CSoftwareImage* image, const CSoftwareImage* alpha) {
    uint8_t* target = static_cast<uint8_t*>(image->getData());
    const uint8_t* source = static_cast<const uint8_t*>(alpha->getData());
    const size_t count = size_t(image->getSize().width) * size_t(image->getSize().height);
    const size_t step = size_t(alpha->getBytesPerPixel());
    for (size_t i = 0; i < count; ++i) {
        target[i * 4 + 3] = source[i * step];
    }
}

bool haveSameSize(const CSoftwareImage* a, const CSoftwareImage* b) {
    return a->getSize().width == b->getSize().width && a->getSize().height == b->getSize().height;
}

// A raw part: width and height, then the rows in format, which has 2 to 4 bytes per pixel.
CSoftwareImage* decodeRawPart(uint32_t format, io::IInputFile* part, const content::CCreationParams& params) {
    uint8_t header[8];
    if (part->read(header, 8) != 8) {
        return nullptr;
    }
    const uint32_t width = readLittle32(header);
    const uint32_t height = readLittle32(header + 4);
    if (!checkImageSize(width, height, part->getPath())) {
        return nullptr;
    }
    // At most 16384 x 4 x 16384 bytes, within a file's 32-bit counts. Pixels the part does not
    // hold are refused before any is allocated: a few bytes must not cost a gigabyte.
    const int64_t wanted = int64_t(width) * int64_t(getBitsPerPixel(format) / 8) * int64_t(height);
    if (int64_t(part->getSize()) - int64_t(part->getPosition()) < wanted) {
        core::getLogger()->log(part->getPath() + " RAW data size mismatch!", core::LOG_WARNING);
        return nullptr;
    }
    CSoftwareImage* image = new CSoftwareImage(params, format, core::CSize(int32_t(width), int32_t(height)));
    uint8_t* pixels = static_cast<uint8_t*>(image->getData());
    if (!pixels || part->read(pixels, int32_t(wanted)) != int32_t(wanted)) {
        image->release();
        return nullptr;
    }
    return image;
}

CSoftwareImage* decodeTimgPart(uint32_t codec, uint32_t format, io::IInputFile* part,
                               const content::CCreationParams& params) {
    switch (codec) {
    case TIMG_CODEC_RAW:
        return decodeRawPart(format, part, params);
    case TIMG_CODEC_PNG:
        return decodePngImage(part, params);
    case TIMG_CODEC_JPEG:
        return decodeJpegImage(part, params);
    default:
        return nullptr;
    }
}

// The trailer's fields.
struct STimgTrailer {
    uint32_t alphaOffset;
    uint32_t alphaCodec;
    uint32_t colorCodec;
    bool imageFlag;
    uint32_t colorFormat;
    uint32_t version;
};

STimgTrailer readTimgTrailer(io::IInputFile* file, int32_t fileSize) {
    // The defaults, kept wherever the read stops short.
    uint8_t bytes[CTimgDecoder::TRAILER_SIZE] = {0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   0,   0,
                                                 1, 1, 0, 0, 4, 0, 2, 1, 'G', 'M', 'I', 'T'};
    if (file->seek(fileSize - CTimgDecoder::TRAILER_SIZE, false)) {
        file->read(bytes, CTimgDecoder::TRAILER_SIZE);
    }
    return {readLittle32(bytes + 8), bytes[12], bytes[13], bytes[14] != 0, readLittle16(bytes + 16),
            readLittle16(bytes + 18)};
}

// The colour image of an engine image file with its alpha part merged when it has one; null when
// the colour part does not decode.
CSoftwareImage* decodeTimgParts(io::IInputFile* file, int32_t fileSize, const STimgTrailer& trailer,
                                const content::CCreationParams& params) {
    io::IInputFile* colorPart = openPart(file, 0, trailer.alphaOffset, u"rgb.timg");
    CSoftwareImage* color = decodeTimgPart(trailer.colorCodec, trailer.colorFormat, colorPart, params);
    colorPart->release();
    if (!color || trailer.alphaCodec == TIMG_CODEC_NONE || !hasAlphaChannel(trailer.colorFormat)) {
        return color;
    }
    io::IInputFile* alphaPart =
        openPart(file, trailer.alphaOffset,
                 int64_t(fileSize) - CTimgDecoder::TRAILER_SIZE - trailer.alphaOffset, u"alpha.timg");
    CSoftwareImage* alpha =
        decodeTimgPart(trailer.alphaCodec, trailer.colorFormat, alphaPart, content::CCreationParams());
    alphaPart->release();
    if (!alpha) {
        return color;
    }
    if (!haveSameSize(color, alpha)) {
        logImageFileLine("Alpha size mismatch: ", file->getPath(), core::LOG_WARNING);
    } else {
        if (color->getColorFormat() != COLOR_FORMAT_A8R8G8B8) {
            replaceReference(color, convertImage(params, COLOR_FORMAT_A8R8G8B8, color));
        }
        const uint32_t alphaFormat = alpha->getColorFormat();
        if (color->getData() &&
            (alphaFormat == COLOR_FORMAT_R8G8B8 || alphaFormat == COLOR_FORMAT_A8R8G8B8)) {
            mergeAlpha(color, alpha);
        }
    }
    alpha->release();
    return color;
}

} // namespace

bool CTimgDecoder::acceptsExtension(const core::CStringW& extension) const {
    return extension == u"timg";
}

bool CTimgDecoder::recognizes(io::IInputFile* file) const {
    if (!file || file->getSize() < 4 || !file->seek(file->getSize() - 4, false)) {
        return false;
    }
    return readMagic(file, MAGIC);
}

CSoftwareImage* CTimgDecoder::decode(io::IInputFile* file, const content::CCreationParams& params) const {
    if (!file) {
        return nullptr;
    }
    const int32_t fileSize = file->getSize();
    CSoftwareImage* image = nullptr;
    if (fileSize >= TRAILER_SIZE) {
        const STimgTrailer trailer = readTimgTrailer(file, fileSize);
        // Formats beyond A8R8G8B8 have no pixels an image could hold.
        if (trailer.version <= MAX_VERSION && trailer.colorFormat <= COLOR_FORMAT_A8R8G8B8) {
            image = decodeTimgParts(file, fileSize, trailer, params);
            if (image && image->getColorFormat() != trailer.colorFormat) {
                replaceReference(image, convertImage(params, trailer.colorFormat, image));
            }
            if (image && !image->getData()) {
                releaseContent(image);
            }
            if (image) {
                image->setImageFlag(trailer.imageFlag);
            }
        }
    }
    if (!image) {
        logImageFileLine("Can't read timg file: ", file->getPath(), core::LOG_ERROR);
    }
    return image;
}

bool CJpgaDecoder::acceptsExtension(const core::CStringW& extension) const {
    return extension == u"jpga";
}

bool CJpgaDecoder::recognizes(io::IInputFile* file) const {
    return file && readMagic(file, MAGIC);
}

CSoftwareImage* CJpgaDecoder::decode(io::IInputFile* file, const content::CCreationParams& params) const {
    if (!file) {
        return nullptr;
    }
    uint8_t header[HEADER_SIZE];
    const int32_t fileSize = file->getSize();
    CSoftwareImage* image = nullptr;
    if (file->read(header, HEADER_SIZE) == HEADER_SIZE && readLittle32(header + 4) == VERSION) {
        const uint32_t alphaOffset = readLittle32(header + 8);
        // An offset inside the header or past the end leaves no colour or alpha part to read.
        if (alphaOffset >= uint32_t(HEADER_SIZE) && alphaOffset <= uint32_t(fileSize)) {
            io::IInputFile* colorPart =
                openPart(file, HEADER_SIZE, int64_t(alphaOffset) - HEADER_SIZE, u"rgb.jpga");
            io::IInputFile* alphaPart =
                openPart(file, alphaOffset, int64_t(fileSize) - alphaOffset, u"alpha.jpga");
            // Both pictures are decoded straight into the result.
            image = decodeJpegImageWithAlpha(colorPart, params);
            if (image && !decodeJpegAlpha(alphaPart, image)) {
                releaseContent(image);
            }
            alphaPart->release();
            colorPart->release();
        }
    }
    if (!image) {
        logImageFileLine("Can't read jpga file: ", file->getPath(), core::LOG_ERROR);
    }
    return image;
}

} // namespace video
} // namespace tov
