/*
 * Produces PNG and JPEG test data from recipes and decodes such data directly with libpng and
 * libjpeg, giving pictures that do not depend on the engine's own decoders. Each library call
 * sequence sits in a helper that returns false after a library error, while its caller owns the
 * buffers and library structures and destroys them on both paths. Seeded generators supply the
 * sample values, so equal arguments give equal fixtures. Further helpers turn engine images into
 * the same picture form for comparison, and damage encoded bytes or repair their checksums.
 */
#include "tests/support/ImageFixtures.h"
#include "tests/support/CodecLibraries.h"

#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
// jpeglib.h needs the C stream types declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace tov {
namespace test {

namespace {

// libpng and libjpeg errors longjmp back to the functions that call setjmp below; those keep
// every object with a destructor in their callers' frames.

int pngChannels(int colorType) {
    switch (colorType) {
    case PNG_FIXTURE_RGB:
        return 3;
    case PNG_FIXTURE_GRAY_ALPHA:
        return 2;
    case PNG_FIXTURE_RGBA:
        return 4;
    // Grey and palette pixels hold a single sample, which for a palette is the index.
    default:
        return 1;
    }
}

// The io pointer is the Bytes vector handed to png_set_write_fn, so the encoded file grows in
// memory.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given a null flush function, libpng would use its default one, which takes the io pointer for a
// C FILE.
void flushNothing(png_structp) {}

// Borrowed pointers to what writePng owns; they must stay valid until the library has finished
// writing.
struct SPngWriteInput {
    const SPngRecipe* recipe;
    const png_color* palette;
    int paletteSize;
    png_bytep* rows;
    Bytes* out;
};

bool writePngWithLibrary(png_structp png, png_infop info, const SPngWriteInput& input) {
    // The first pass returns 0 and goes on; a libpng error in a later call arrives here again with
    // a non-zero value.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    const SPngRecipe& recipe = *input.recipe;
    png_set_write_fn(png, input.out, appendPngBytes, flushNothing);
    png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bitDepth, recipe.colorType,
                 recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (input.paletteSize > 0) {
        png_set_PLTE(png, info, input.palette, input.paletteSize);
    }
    if (!recipe.paletteAlpha.empty()) {
        png_set_tRNS(png, info, recipe.paletteAlpha.data(), int(recipe.paletteAlpha.size()), nullptr);
    }
    if (recipe.transparentColor) {
        png_color_16 color = {};
        // Grey images use gray and RGB images use the other three, so filling both sets avoids a
        // case for the colour type.
        color.gray = (*recipe.transparentColor)[0];
        color.red = (*recipe.transparentColor)[0];
        color.green = (*recipe.transparentColor)[1];
        color.blue = (*recipe.transparentColor)[2];
        png_set_tRNS(png, info, nullptr, 0, &color);
    }
    png_set_rows(png, info, input.rows);
    // The identity transform writes the samples as they lie in the rows, so they must already be
    // packed and, at 16 bits, have the high byte first.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

bool readPngWithLibrary(png_structp png, png_infop info, SPngMemorySource* reader, SPicture* picture,
                        std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, reader, readPngMemory);
    png_read_info(png, info);
    // Expanding turns palettes into RGB, small grey depths into 8 bits and transparency into
    // alpha. With the two calls that follow, the output always has 8-bit samples and three or four
    // channels.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // The update must follow the transformations, since the channel count and row size read below
    // describe the output only after it. A palette image 5 pixels wide with transparency then has
    // rows of 20 bytes.
    png_read_update_info(png, info);
    picture->width = png_get_image_width(png, info);
    picture->height = png_get_image_height(png, info);
    picture->channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Sized before the row pointers are taken, because a later reallocation would leave them
    // dangling.
    picture->pixels.assign(rowBytes * picture->height, 0);
    rows->resize(picture->height);
    for (uint32_t y = 0; y < picture->height; ++y) {
        (*rows)[y] = picture->pixels.data() + y * rowBytes;
    }
    // Reads the whole image and runs the passes of an interlaced one itself.
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

// Kept in the caller's frame, since locals changed after setjmp have no reliable value once
// longjmp returns.
struct SJpegWriteState {
    jpeg_compress_struct info;
    SJpegErrorJump errors;
    unsigned char* buffer;
    unsigned long size;
};

bool writeJpegWithLibrary(SJpegWriteState& state, const SJpegRecipe& recipe) {
    // Set before jpeg_create_compress, which can itself report an error through the jump.
    if (setjmp(state.errors.jump)) {
        return false;
    }
    jpeg_create_compress(&state.info);
    // A null buffer with size 0 makes libjpeg allocate the output and enlarge it as needed.
    jpeg_mem_dest(&state.info, &state.buffer, &state.size);
    state.info.image_width = recipe.width;
    state.info.image_height = recipe.height;
    state.info.input_components = recipe.components;
    state.info.in_color_space = recipe.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space and overwrite the other settings, so quality,
    // progression and the header flag are set after them.
    jpeg_set_defaults(&state.info);
    jpeg_set_quality(&state.info, recipe.quality, TRUE);
    if (recipe.progressive) {
        jpeg_simple_progression(&state.info);
    }
    if (!recipe.jfifHeader) {
        state.info.write_JFIF_header = FALSE;
    }
    jpeg_start_compress(&state.info, TRUE);
    if (!recipe.jfifHeader) {
        static const JOCTET exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
        // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline.
        jpeg_write_marker(&state.info, JPEG_APP0 + 1, exif, sizeof(exif));
    }
    const size_t rowBytes = size_t(recipe.width) * size_t(recipe.components);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next
    // row of pixels.
    while (state.info.next_scanline < state.info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(recipe.pixels.data() + state.info.next_scanline * rowBytes);
        jpeg_write_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_compress(&state.info);
    return true;
}

struct SJpegReadState {
    jpeg_decompress_struct info;
    SJpegErrorJump errors;
};

bool readJpegWithLibrary(SJpegReadState& state, const Bytes& jpeg, SPicture* picture) {
    if (setjmp(state.errors.jump)) {
        return false;
    }
    jpeg_create_decompress(&state.info);
    jpeg_mem_src(&state.info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&state.info, TRUE);
    // Reading the header sets the output defaults, so the overrides come after it. With RGB asked
    // for, a grey file also yields three channels.
    state.info.out_color_space = JCS_RGB;
    // Subsampled chroma is repeated over its pixels instead of being smoothed.
    state.info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&state.info);
    // The output fields are filled in by jpeg_start_decompress and cannot be used earlier.
    picture->width = state.info.output_width;
    picture->height = state.info.output_height;
    picture->channels = state.info.output_components;
    const size_t rowBytes = size_t(picture->width) * size_t(picture->channels);
    picture->pixels.assign(rowBytes * picture->height, 0);
    while (state.info.output_scanline < state.info.output_height) {
        JSAMPROW row = picture->pixels.data() + state.info.output_scanline * rowBytes;
        jpeg_read_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_decompress(&state.info);
    return true;
}

uint32_t readBig32(const uint8_t* p) {
    // The casts keep the shift of a high byte out of signed arithmetic; the bytes 0, 0, 1, 2 give
    // 258.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

} // namespace

size_t pngRowBytes(const SPngRecipe& recipe) {
    // Adding 7 rounds a partly used byte up: 5 grey pixels of 1 bit need (5 + 7) / 8 = 1 byte, 5
    // RGB pixels of 8 bits need 127 / 8 = 15.
    return (size_t(recipe.width) * size_t(pngChannels(recipe.colorType)) * size_t(recipe.bitDepth) + 7) / 8;
}

SPngRecipe samplePngRecipe(int colorType, int bitDepth, uint32_t width, uint32_t height, bool interlaced,
                           bool transparency, uint32_t seed) {
    std::mt19937 random(seed);
    SPngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colorType = colorType;
    recipe.bitDepth = bitDepth;
    recipe.interlaced = interlaced;
    const int channels = pngChannels(colorType);
    // The largest sample value, 15 at depth 4; depth 16 is written out as a constant. A palette
    // gets one entry more than this, so every index the samples can hold has a colour.
    const uint32_t sampleMask = bitDepth == 16 ? 0xFFFFu : (1u << bitDepth) - 1u;
    if (colorType == PNG_FIXTURE_PALETTE) {
        for (uint32_t i = 0; i <= sampleMask; ++i) {
            // Braced values are evaluated from left to right, which keeps the order of the random
            // draws fixed.
            recipe.palette.push_back({uint8_t(random()), uint8_t(random()), uint8_t(random())});
            if (transparency) {
                recipe.paletteAlpha.push_back(uint8_t(random()));
            }
        }
    }
    // Samples below 16 bits are ORed into place, so the bytes must start at zero.
    recipe.samples.assign(pngRowBytes(recipe) * height, 0);
    // A transparent colour applies to grey and RGB only; palettes carry alpha per entry, and the
    // remaining types have an alpha channel.
    const bool keyed = transparency && (colorType == PNG_FIXTURE_GRAY || colorType == PNG_FIXTURE_RGB);
    std::array<uint16_t, 3> first = {0, 0, 0};
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = recipe.samples.data() + y * pngRowBytes(recipe);
        // Starts again at 0 because each row begins on a byte boundary.
        size_t bit = 0;
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // Every fourth pixel repeats the first, so a transparent colour occurs.
                const bool repeat = keyed && (x + y) % 4 == 0 && (x | y) != 0;
                // The very first pixel is excluded from repeating, as its samples are still to be
                // drawn and stored in first. Pixel (1, 3) has x + y = 4 and copies it without
                // using up a random number.
                const uint32_t value = repeat ? first[c] : random() & sampleMask;
                if (x == 0 && y == 0 && keyed) {
                    first[c] = uint16_t(value);
                }
                if (bitDepth == 16) {
                    // PNG stores 16-bit samples with the high byte first.
                    row[bit / 8] = uint8_t(value >> 8);
                    row[bit / 8 + 1] = uint8_t(value);
                } else {
                    // Samples fill a byte from its high bits: at depth 2 the third one has bit = 4
                    // and is shifted left by 8 - 2 - 4 = 2. At depth 8 the shift is 0.
                    row[bit / 8] |= uint8_t(value << (8 - bitDepth - int(bit % 8)));
                }
                bit += size_t(bitDepth);
            }
        }
    }
    if (keyed) {
        recipe.transparentColor = first;
    }
    return recipe;
}

// On a refusal it records a test failure and returns no bytes, so a caller still gets control
// back.
Bytes writePng(const SPngRecipe& recipe) {
    Bytes out;
    std::vector<png_color> palette;
    for (const auto& entry : recipe.palette) {
        palette.push_back({entry[0], entry[1], entry[2]});
    }
    std::vector<png_bytep> rows(recipe.height);
    for (uint32_t y = 0; y < recipe.height; ++y) {
        // libpng's row type is not const, though writing does not change the samples.
        rows[y] = const_cast<png_bytep>(recipe.samples.data()) + y * pngRowBytes(recipe);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const SPngWriteInput input = {&recipe, palette.data(), int(palette.size()), rows.data(), &out};
    const bool written = writePngWithLibrary(png, info, input);
    png_destroy_write_struct(&png, &info);
    if (!written) {
        ADD_FAILURE() << "libpng refused the fixture";
        out.clear();
    }
    return out;
}

// Data that libpng rejects gives an empty result without a test failure, unlike writePng.
std::optional<SPicture> decodePngDirect(const Bytes& png) {
    SPicture picture;
    std::vector<png_bytep> rows;
    SPngMemorySource reader = {png.data(), png.size()};
    png_structp library = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(library);
    const bool read = readPngWithLibrary(library, info, &reader, &picture, &rows);
    png_destroy_read_struct(&library, &info, nullptr);
    if (!read) {
        return std::nullopt;
    }
    return picture;
}

Bytes sampleJpegPixels(uint32_t width, uint32_t height, int components, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes pixels(size_t(width) * height * size_t(components));
    size_t i = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                // A slope with noise of 0 to 15 on top, wrapping at 256: x = 2, y = 1, c = 1 gives
                // 10 + 3 + 70 = 83, so the sample lies between 83 and 98.
                pixels[i++] = uint8_t(x * 5 + y * 3 + uint32_t(c) * 70 + random() % 16);
            }
        }
    }
    return pixels;
}

Bytes writeJpeg(const SJpegRecipe& recipe) {
    SJpegWriteState state;
    // Zeroing lets jpeg_destroy_compress run even when creation failed early, and gives
    // jpeg_mem_dest the null buffer it needs to allocate its own.
    std::memset(&state, 0, sizeof(state));
    // The error handler must be in place before jpeg_create_compress, which keeps this field and
    // reports through it.
    state.info.err = jumpingJpegErrors(state.errors, true);
    const bool written = writeJpegWithLibrary(state, recipe);
    jpeg_destroy_compress(&state.info);
    Bytes out;
    if (written) {
        out.assign(state.buffer, state.buffer + state.size);
    } else {
        ADD_FAILURE() << "libjpeg refused the fixture";
    }
    // The buffer comes from libjpeg's malloc and belongs to the caller, so it is freed after its
    // bytes have been copied.
    std::free(state.buffer);
    return out;
}

std::optional<SPicture> decodeJpegDirect(const Bytes& jpeg) {
    SPicture picture;
    SJpegReadState state;
    // As in writeJpeg, the zeroed state allows the destroy call after an early failure.
    std::memset(&state, 0, sizeof(state));
    state.info.err = jumpingJpegErrors(state.errors, true);
    const bool read = readJpegWithLibrary(state, jpeg, &picture);
    jpeg_destroy_decompress(&state.info);
    if (!read) {
        return std::nullopt;
    }
    return picture;
}

Bytes writeSampleJpeg(uint32_t width, uint32_t height, int components, bool progressive, uint32_t seed) {
    SJpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.components = components;
    recipe.progressive = progressive;
    recipe.pixels = sampleJpegPixels(width, height, components, seed);
    return writeJpeg(recipe);
}

ImageHolder makeRandomImage(uint32_t format, int32_t width, int32_t height, uint32_t seed) {
    ImageHolder image(
        new video::CSoftwareImage(content::CCreationParams(), format, core::CSize(width, height)));
    std::mt19937 random(seed);
    uint8_t* p = static_cast<uint8_t*>(image->getData());
    // Counts by pitch and not by width, so bytes padding a row are filled too.
    for (int32_t i = 0; i < image->getPitch() * image->getSize().height; ++i) {
        p[i] = uint8_t(random());
    }
    return image;
}

SPicture pictureOf(const video::CSoftwareImage& image) {
    if (image.getColorFormat() != video::COLOR_FORMAT_R8G8B8 &&
        image.getColorFormat() != video::COLOR_FORMAT_A8R8G8B8) {
        // Other formats are converted once to A8R8G8B8; the nested call then takes the direct
        // path, so the recursion ends there.
        video::CSoftwareImage* converted =
            new video::CSoftwareImage(content::CCreationParams(), video::COLOR_FORMAT_A8R8G8B8, &image);
        SPicture picture = pictureOf(*converted);
        converted->release();
        return picture;
    }
    SPicture picture;
    picture.width = uint32_t(image.getSize().width);
    picture.height = uint32_t(image.getSize().height);
    picture.channels = image.getColorFormat() == video::COLOR_FORMAT_R8G8B8 ? 3 : 4;
    const uint8_t* pixels = static_cast<const uint8_t*>(image.getData());
    const size_t count = size_t(picture.width) * picture.height;
    if (picture.channels == 3) {
        // Three-channel pixels already lie in the picture's order and are copied as one run, which
        // expects rows without padding.
        picture.pixels.assign(pixels, pixels + count * 3);
        return picture;
    }
    picture.pixels.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        // Memory order blue, green, red, alpha.
        picture.pixels[i * 4 + 0] = pixels[i * 4 + 2];
        picture.pixels[i * 4 + 1] = pixels[i * 4 + 1];
        picture.pixels[i * 4 + 2] = pixels[i * 4 + 0];
        picture.pixels[i * 4 + 3] = pixels[i * 4 + 3];
    }
    return picture;
}

ImageHolder decodeBytesWith(TDecodeFunction decode, const Bytes& bytes, const char16_t* name,
                            const content::CCreationParams& params) {
    // The holder lets the input file go on return, while the decoded image's reference passes to
    // the returned holder.
    InputFileHolder file(makeInputFile(bytes, name));
    return ImageHolder(decode(file.get(), params));
}

CCollectedOutput::CCollectedOutput(const char* name)
    : m_file(new io::CVirtualFile(core::CStringW(name), 256)) {}

CCollectedOutput::~CCollectedOutput() {
    m_file->release();
}

// Lends the file without adding a reference, so the pointer must not outlive this object unless
// the user adds one.
io::IOutputFile* CCollectedOutput::file() const {
    return m_file;
}

Bytes CCollectedOutput::bytes() const {
    return readAll(m_file);
}

Bytes mutateBytes(const Bytes& bytes, std::mt19937& random, int count) {
    Bytes out = bytes;
    // An empty input would make the remainder below divide by zero.
    if (out.empty()) {
        return out;
    }
    for (int i = 0; i < count; ++i) {
        const size_t at = random() % out.size();
        // The XOR value runs from 1 to 255 and is never 0, so each step changes its byte; two
        // steps that hit the same byte can still cancel out.
        out[at] = uint8_t(out[at] ^ (1 + random() % 255));
    }
    return out;
}

// Recomputes chunk checksums in place, so that changed data gets past a decoder's CRC check to the
// code behind it.
void fixPngChunkCrcs(Bytes& png) {
    // Skips the 8-byte PNG signature. Each chunk is then a 4-byte length, a 4-byte type, the data
    // and a 4-byte CRC, hence at least 12 bytes.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = readBig32(png.data() + at);
        // The loop condition keeps this subtraction from wrapping. A length that runs past the end
        // stops the walk, since no later chunk can be located.
        if (length > png.size() - at - 12) {
            return;
        }
        // The CRC covers type and data but not the length. For 13 data bytes at offset 8 it runs
        // over 17 bytes from 12, is stored at 29, and the next chunk starts at 33.
        const uint32_t crc = uint32_t(crc32(0, png.data() + at + 4, uInt(length + 4)));
        uint8_t* out = png.data() + at + 8 + length;
        out[0] = uint8_t(crc >> 24);
        out[1] = uint8_t(crc >> 16);
        out[2] = uint8_t(crc >> 8);
        out[3] = uint8_t(crc);
        at += 12 + size_t(length);
    }
}

} // namespace test
} // namespace tov
