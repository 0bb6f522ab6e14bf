#pragma once

#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "engine/io/Files.h"
#include "engine/io/MemoryFiles.h"
#include "engine/video/SoftwareImage.h"
// Memory files for the fixtures: makeInputFile and readAll.
#include "tests/support/SoundFiles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace tov {
namespace test {

using Bytes = std::vector<uint8_t>;
// A test's reference to an image or a file, released when the holder goes.
using ImageHolder = core::CRefHolder<video::CSoftwareImage>;
using InputFileHolder = core::CRefHolder<io::IInputFile>;

// PNG colour types as a PNG file stores them.
enum EPngColorType : int {
    PNG_FIXTURE_GRAY = 0,
    PNG_FIXTURE_RGB = 2,
    PNG_FIXTURE_PALETTE = 3,
    PNG_FIXTURE_GRAY_ALPHA = 4,
    PNG_FIXTURE_RGBA = 6,
};

// What a PNG fixture holds, written as given by libpng.
struct SPngRecipe {
    uint32_t width = 0;
    uint32_t height = 0;
    int colorType = PNG_FIXTURE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // Rows as a PNG file packs them, without filter bytes: samples below 8 bits packed from the
    // most significant bit, each row starting on a byte; 16-bit samples big-endian.
    Bytes samples;
    // Palette entries {red, green, blue} for palette pictures.
    std::vector<std::array<uint8_t, 3>> palette;
    // A tRNS chunk of palette alphas (palette pictures) ...
    Bytes paletteAlpha;
    // ... or of the transparent grey (first value) or RGB colour.
    std::optional<std::array<uint16_t, 3>> transparentColor;
};

// Bytes per packed row of recipe's pictures.
size_t pngRowBytes(const SPngRecipe& recipe);
// A recipe of width x height with samples (and a palette of 2^bitDepth entries for palettes, all
// with alphas when transparency) drawn from a std::mt19937 seeded with seed; with transparency
// grey and RGB pictures get a transparent colour that some pixels have.
SPngRecipe samplePngRecipe(int colorType, int bitDepth, uint32_t width, uint32_t height, bool interlaced,
                           bool transparency, uint32_t seed);
// The PNG file libpng writes for recipe; empty (after a test failure) when libpng refuses it.
Bytes writePng(const SPngRecipe& recipe);

// A decoded 8-bit picture: channels 3 (RGB) or 4 (RGBA), rows without gaps.
struct SPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;
    Bytes pixels;
};

// libpng's own decoding of a PNG file to 8-bit RGB or RGBA (palettes and low bit depths
// expanded, tRNS made alpha, 16-bit samples cut to their high byte, grey made RGB); nullopt when
// libpng fails.
std::optional<SPicture> decodePngDirect(const Bytes& png);

// What a JPEG fixture holds.
struct SJpegRecipe {
    uint32_t width = 0;
    uint32_t height = 0;
    // 1 (greyscale) or 3 (RGB).
    int components = 3;
    bool progressive = false;
    int quality = 90;
    // width x height x components bytes.
    Bytes pixels;
    // False writes an Exif header (APP1) in place of the JFIF one.
    bool jfifHeader = true;
};

// Smooth pixels with some noise, width x height x components bytes, from seed.
Bytes sampleJpegPixels(uint32_t width, uint32_t height, int components, uint32_t seed);
// The JPEG file libjpeg writes for recipe (library defaults, the recipe's quality with baseline
// tables forced); empty (after a test failure) when libjpeg refuses it.
Bytes writeJpeg(const SJpegRecipe& recipe);
// libjpeg's own decoding of a JPEG file to RGB without fancy upsampling; nullopt when it fails.
std::optional<SPicture> decodeJpegDirect(const Bytes& jpeg);

// writeJpeg of sampleJpegPixels at quality 90 with a JFIF header.
Bytes writeSampleJpeg(uint32_t width, uint32_t height, int components, bool progressive, uint32_t seed);

// An image of format and size whose pixel bytes are drawn from a std::mt19937 seeded with seed.
ImageHolder makeRandomImage(uint32_t format, int32_t width, int32_t height, uint32_t seed);

// The pixels of an R8G8B8 (as RGB) or A8R8G8B8 (as RGBA) engine image; other formats are
// converted to A8R8G8B8 first.
SPicture pictureOf(const video::CSoftwareImage& image);

// A decoding function of the codecs.
using TDecodeFunction = video::CSoftwareImage* (*)(io::IInputFile* file,
                                                   const content::CCreationParams& params);
// decode's result for bytes served as the memory file named name.
ImageHolder decodeBytesWith(TDecodeFunction decode, const Bytes& bytes, const char16_t* name,
                            const content::CCreationParams& params = content::CCreationParams());

// A growable memory file named name that a test writes to and reads back.
class CCollectedOutput {
public:
    explicit CCollectedOutput(const char* name);
    ~CCollectedOutput();
    CCollectedOutput(const CCollectedOutput&) = delete;
    CCollectedOutput& operator=(const CCollectedOutput&) = delete;

    // The file, held by this object.
    io::IOutputFile* file() const;
    // What was written so far.
    Bytes bytes() const;

private:
    io::CVirtualFile* m_file;
};

// bytes with count bytes at positions drawn from random each replaced by a different value.
Bytes mutateBytes(const Bytes& bytes, std::mt19937& random, int count);
// Rewrites the CRC of every whole chunk of a PNG file, so that a mutated file passes the CRC
// checks and reaches the decoder proper. Stops at a chunk that runs past the end.
void fixPngChunkCrcs(Bytes& png);

} // namespace test
} // namespace tov
