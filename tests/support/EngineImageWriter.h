#pragma once

#include "tests/support/ImageFixtures.h"

#include <cstdint>
#include <optional>

namespace tov {
namespace test {

// An engine image file ("timg"): colour part, alpha part, 24-byte trailer.
struct STimgRecipe {
    Bytes colorPart;
    // 1 raw, 2 PNG, 3 JPEG (any value is written as given).
    uint8_t colorCodec = 1;
    Bytes alphaPart;
    // 0 none, 1 raw, 2 PNG, 3 JPEG.
    uint8_t alphaCodec = 0;
    // 0 A1R5G5B5, 1 A4R4G4B4, 2 R5G6B5, 3 R8G8B8, 4 A8R8G8B8.
    uint16_t colorFormat = 4;
    uint16_t version = 258;
    uint8_t imageFlag = 0;
    // Where the alpha part begins; by default the colour part's size.
    std::optional<uint32_t> alphaOffset;
    // False writes "XXXX" in place of the magic.
    bool magic = true;
};

// The bytes of an engine image file.
Bytes writeTimg(const STimgRecipe& recipe);
// A raw part: little-endian width and height, then pixels as given.
Bytes makeRawTimgPart(uint32_t width, uint32_t height, const Bytes& pixels);

// A colour-plus-alpha pair file ("jpga"): 12-byte header, colour JPEG, alpha JPEG.
struct SJpgaRecipe {
    Bytes colorJpeg;
    Bytes alphaJpeg;
    uint32_t version = 256;
    // Where the alpha JPEG begins; by default right after the colour JPEG.
    std::optional<uint32_t> alphaOffset;
    bool magic = true;
};

// The bytes of a colour-plus-alpha pair file.
Bytes writeJpga(const SJpgaRecipe& recipe);

} // namespace test
} // namespace tov
