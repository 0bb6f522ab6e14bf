#pragma once

#include "engine/video/ImageCodec.h"

#include <cstdint>

namespace tov {
namespace video {

// How an engine image ("timg") codes each of its parts.
enum ETimgCodec : uint8_t {
    // No alpha part (alpha codec only).
    TIMG_CODEC_NONE = 0,
    // Width, height (unsigned 32-bit) and rows of pixels in the trailer's colour format.
    TIMG_CODEC_RAW = 1,
    TIMG_CODEC_PNG = 2,
    TIMG_CODEC_JPEG = 3,
};

// Engine image files: a colour part, an optional alpha part and a 24-byte trailer {reserved
// bytes, alpha offset, alpha codec, colour codec, image flag, colour format, version, magic},
// little-endian. The alpha part's first stored byte per pixel becomes the result's alpha.
class CTimgDecoder : public IImageDecoder {
public:
    // The trailer's size in bytes and its last four bytes read as a little-endian word.
    static constexpr int32_t TRAILER_SIZE = 24;
    static constexpr uint32_t MAGIC = 0x54494D47; // "GMIT" in the file
    // The newest version read.
    static constexpr uint32_t MAX_VERSION = 258;

    // True for "timg".
    bool acceptsExtension(const core::CStringW& extension) const override;
    // True when the file's last four bytes are the magic.
    bool recognizes(io::IInputFile* file) const override;
    // An image of the trailer's colour format (A1R5G5B5 to A8R8G8B8) carrying params; null after
    // an ERR line for a file too short for its trailer, a newer version, another colour format or
    // a colour part that does not decode. An alpha part that does not decode or differs in size
    // from the colour part leaves the image without it.
    CSoftwareImage* decode(io::IInputFile* file, const content::CCreationParams& params) const override;

protected:
    ~CTimgDecoder() override = default;
};

// Colour-plus-alpha pairs ("jpga"): magic, version 256 and the alpha offset (unsigned 32-bit,
// little-endian each), then the colour JPEG up to the offset and the alpha JPEG after it.
class CJpgaDecoder : public IImageDecoder {
public:
    // The header's size in bytes, its first four bytes read as a little-endian word, its version.
    static constexpr int32_t HEADER_SIZE = 12;
    static constexpr uint32_t MAGIC = 0x4A504741; // "AGPJ" in the file
    static constexpr uint32_t VERSION = 256;

    // True for "jpga".
    bool acceptsExtension(const core::CStringW& extension) const override;
    // True when the four bytes at the current position are the magic.
    bool recognizes(io::IInputFile* file) const override;
    // An A8R8G8B8 image carrying params whose alpha is the alpha picture's red channel; null after
    // an ERR line for another version, an alpha offset before the colour part or past the file,
    // a part that does not decode or two pictures of different sizes.
    CSoftwareImage* decode(io::IInputFile* file, const content::CCreationParams& params) const override;

protected:
    ~CJpgaDecoder() override = default;
};

} // namespace video
} // namespace tov
