#include "engine/video/PngCodec.h"

#include "engine/core/Logger.h"
#include "engine/core/Paths.h"
#include "engine/io/Files.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <new>

namespace tov {
namespace video {

namespace {

constexpr int32_t PNG_SIGNATURE_SIZE = 8;

// A library error longjmps out of libpng through these callbacks and the step functions below,
// so nothing in those frames may have a destructor: everything to clean up lives in plain state
// records that the caller owns and frees after the step returns.

// The library's message, then the path of the file (the error pointer, when the struct has one).
void logLibraryMessage(png_structp png, png_const_charp message) {
    logImageLibraryLine("PNG FATAL ERROR: ", message,
                        static_cast<const core::CStringW*>(png_get_error_ptr(png)));
}

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    logLibraryMessage(png, message);
    png_longjmp(png, 1);
}

// The file's path as the library's error pointer, so that its messages name the file.
png_voidp errorPointerOf(const core::CStringW& path) {
    return const_cast<core::CStringW*>(&path);
}

void onPngRead(png_structp png, png_bytep data, png_size_t length) {
    io::IInputFile* file = static_cast<io::IInputFile*>(png_get_io_ptr(png));
    // The length is tested first because the file takes an int32_t. A short read is an error: 60
    // bytes for a request of 100 end the decode.
    if (length > png_size_t(INT32_MAX) || file->read(data, int32_t(length)) != int32_t(length)) {
        png_error(png, "Read Error");
    }
}

void onPngWrite(png_structp png, png_bytep data, png_size_t length) {
    io::IOutputFile* file = static_cast<io::IOutputFile*>(png_get_io_ptr(png));
    if (length > png_size_t(INT32_MAX) || file->write(data, int32_t(length)) != int32_t(length)) {
        png_error(png, "Write Error");
    }
}

// The files flush nothing; without this the library would flush the I/O pointer as a C stream.
void onPngFlush(png_structp) {}

// What a decode has to free or report afterwards. Each pointer starts null and is stored as soon
// as its object exists, so decodePngImage can clean up after a jump from any step.
struct SPngReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    CSoftwareImage* image = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

// How a decode ended. The steps return one of these and decodePngImage does the reporting;
// PNG_READ_LIBRARY_ERROR comes only from the jump in readPng.
enum EPngReadStep {
    PNG_READ_DONE,
    PNG_READ_LIBRARY_ERROR,
    PNG_READ_TOO_LARGE,
    PNG_READ_IMAGE_FAILED,
    PNG_READ_ROWS_FAILED,
};

// Follows the order libpng needs: input, header, transformations, info update, rows. A library
// call may jump to readPng instead of returning, so whatever is allocated goes straight into
// state.
EPngReadStep readPngSteps(SPngReadState& state, io::IInputFile* file,
                          const content::CCreationParams& params) {
    png_set_read_fn(state.png, file, onPngRead);
    // The caller has already consumed the signature; without this the library would look for it
    // again in the bytes that follow.
    png_set_sig_bytes(state.png, PNG_SIGNATURE_SIZE);
    png_read_info(state.png, state.info);
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(state.png, state.info, &state.width, &state.height, &bitDepth, &colorType, nullptr, nullptr,
                 nullptr);
    // Tested before the sides are cast to int32_t and before pixel memory is requested; a side of
    // exactly MAX_SIDE passes.
    if (state.width > png_uint_32(CSoftwareImage::MAX_SIDE) ||
        state.height > png_uint_32(CSoftwareImage::MAX_SIDE)) {
        return PNG_READ_TOO_LARGE;
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(state.png);
    }
    // Small grey samples are scaled to the full range, so a 1-bit 1 becomes 255. Palette indices
    // are only unpacked to a byte each, as scaling would make them point at other entries.
    if (bitDepth < 8) {
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_expand_gray_1_2_4_to_8(state.png);
        } else {
            png_set_packing(state.png);
        }
    }
    // A tRNS chunk keeps transparency outside the pixels, per palette entry or as one transparent
    // colour; the call turns it into an alpha channel.
    const bool hasTransparency = png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0;
    if (hasTransparency) {
        png_set_tRNS_to_alpha(state.png);
    }
    // Drops the low byte of each sample: 0x12FF becomes 0x12.
    if (bitDepth == 16) {
        png_set_strip_16(state.png);
    }
    // Grey 80 becomes 80, 80, 80, so pixels have three or four channels whatever the file's colour
    // type.
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(state.png);
    }
    // The library allows one info update, so the channel order is chosen from what the
    // transformations will make: alpha comes from an alpha channel or from the tRNS chunk.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;
    // A8R8G8B8 pixels are little-endian words, so 0xAARRGGBB lies in memory as BB GG RR AA and
    // needs blue first. R8G8B8 has red first, as PNG does.
    if (hasAlpha) {
        png_set_bgr(state.png);
    }
    // Has to precede the info update, so that png_read_image merges the passes of an interlaced
    // picture into full rows.
    png_set_interlace_handling(state.png);
    // From here png_get_rowbytes counts transformed pixels: a picture 10 wide gives 30 bytes a
    // row, or 40 with alpha.
    png_read_update_info(state.png, state.info);

    const uint32_t format = hasAlpha ? COLOR_FORMAT_A8R8G8B8 : COLOR_FORMAT_R8G8B8;
    // Every pixel is written: by the rows, or by the seven passes of an interlaced picture.
    state.image = createImageToFill(params, format, core::CSize(int32_t(state.width), int32_t(state.height)));
    // The row size check guards the rows against a transformation that made another layout.
    if (!state.image->getData() ||
        png_get_rowbytes(state.png, state.info) != png_size_t(state.image->getPitch())) {
        // state.image stays set; decodePngImage releases it.
        return PNG_READ_IMAGE_FAILED;
    }
    // The no-throw form gives null when memory runs out, which becomes a step code instead of an
    // exception that would bypass the cleanup.
    state.rows = new (std::nothrow) png_bytep[state.height];
    if (!state.rows) {
        return PNG_READ_ROWS_FAILED;
    }
    uint8_t* pixels = static_cast<uint8_t*>(state.image->getData());
    for (png_uint_32 y = 0; y < state.height; ++y) {
        // The rows point into the image itself, so the library decodes in place.
        state.rows[y] = pixels + size_t(y) * size_t(state.image->getPitch());
    }
    png_read_image(state.png, state.rows);
    // Reads on to the end chunk, so a file cut off after its pixels fails too.
    png_read_end(state.png, nullptr);
    return PNG_READ_DONE;
}

// The jump point lives here, apart from the steps, so that no local of the frame that calls
// setjmp changes after it.
EPngReadStep readPng(SPngReadState& state, io::IInputFile* file, const content::CCreationParams& params) {
    // Gives 0 at first and 1 when onPngError jumps here. The steps are called from this frame
    // because a jump into a function that has already returned is undefined.
    if (setjmp(png_jmpbuf(state.png))) {
        return PNG_READ_LIBRARY_ERROR;
    }
    return readPngSteps(state, file, params);
}

// The encoder's counterpart: pixels holds the converted picture, rows points into it, and
// encodePngImage frees both.
struct SPngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep pixels = nullptr;
    png_bytep* rows = nullptr;
};

// How one image format is written: the converter run on each row, the PNG colour type and pixel
// size it yields, and the channel swap left to the library.
struct SPngLayout {
    TRowConverter converter;
    int colorType;
    int32_t bytesPerPixel;
    int transforms;
};

// layout is untouched when this returns false, so the result has to be tested before layout is
// used.
bool findPngLayout(uint32_t format, SPngLayout& layout) {
    switch (format) {
    case COLOR_FORMAT_A1R5G5B5:
        // The 16-bit pixels are widened to A8R8G8B8, which has blue first in memory;
        // PNG_TRANSFORM_BGR makes the library swap it to PNG's order.
        layout = {convertRowA1R5G5B5ToA8R8G8B8, PNG_COLOR_TYPE_RGB_ALPHA, 4, PNG_TRANSFORM_BGR};
        return true;
    case COLOR_FORMAT_A8R8G8B8:
        layout = {convertRowA8R8G8B8ToA8R8G8B8, PNG_COLOR_TYPE_RGB_ALPHA, 4, PNG_TRANSFORM_BGR};
        return true;
    case COLOR_FORMAT_R5G6B5:
        layout = {convertRowR5G6B5ToR8G8B8, PNG_COLOR_TYPE_RGB, 3, PNG_TRANSFORM_IDENTITY};
        return true;
    case COLOR_FORMAT_R8G8B8:
        layout = {convertRowR8G8B8ToR8G8B8, PNG_COLOR_TYPE_RGB, 3, PNG_TRANSFORM_IDENTITY};
        return true;
    default:
        return false;
    }
}

bool writePngSteps(SPngWriteState& state, io::IOutputFile* file, const core::CSize& size,
                   const SPngLayout& layout) {
    png_set_write_fn(state.png, file, onPngWrite, onPngFlush);
    png_set_IHDR(state.png, state.info, png_uint_32(size.width), png_uint_32(size.height), 8,
                 layout.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // png_write_png takes the rows from info, so they are set before it; that call then writes
    // header, pixels and end.
    png_set_rows(state.png, state.info, state.rows);
    png_write_png(state.png, state.info, layout.transforms, nullptr);
    return true;
}

bool writePng(SPngWriteState& state, io::IOutputFile* file, const core::CSize& size,
              const SPngLayout& layout) {
    // A library or write error arrives here, possibly after part of the file has been written.
    if (setjmp(png_jmpbuf(state.png))) {
        return false;
    }
    return writePngSteps(state, file, size, layout);
}

} // namespace

CSoftwareImage* decodePngImage(io::IInputFile* file, const content::CCreationParams& params) {
    if (!file) {
        return nullptr;
    }
    png_byte signature[PNG_SIGNATURE_SIZE];
    if (file->read(signature, PNG_SIGNATURE_SIZE) < PNG_SIGNATURE_SIZE) {
        logImageFileLine("Can't read png file: ", file->getPath(), core::LOG_ERROR);
        return nullptr;
    }
    if (png_sig_cmp(signature, 0, PNG_SIGNATURE_SIZE) != 0) {
        logImageFileLine("Not really a png: ", file->getPath(), core::LOG_ERROR);
        return nullptr;
    }
    SPngReadState state;
    state.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, errorPointerOf(file->getPath()), onPngError, nullptr);
    if (!state.png) {
        logImageFileLine("Internal PNG create read struct failure: ", file->getPath(), core::LOG_ERROR);
        return nullptr;
    }
    state.info = png_create_info_struct(state.png);
    if (!state.info) {
        logImageFileLine("Internal PNG create info struct failure: ", file->getPath(), core::LOG_ERROR);
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        return nullptr;
    }
    const EPngReadStep step = readPng(state, file, params);
    delete[] state.rows;
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    switch (step) {
    case PNG_READ_DONE:
        return state.image;
    case PNG_READ_TOO_LARGE:
        checkImageSize(state.width, state.height, file->getPath());
        break;
    case PNG_READ_IMAGE_FAILED:
        logImageFileLine("Internal PNG create image struct failure: ", file->getPath(), core::LOG_ERROR);
        break;
    case PNG_READ_ROWS_FAILED:
        logImageFileLine("Internal PNG create row pointers failure: ", file->getPath(), core::LOG_ERROR);
        break;
    case PNG_READ_LIBRARY_ERROR:
        // The error callback has logged the library's message.
        break;
    }
    releaseContent(state.image);
    return nullptr;
}

bool encodePngImage(io::IOutputFile* file, const CSoftwareImage* image) {
    SPngLayout layout;
    if (!file || !image || !findPngLayout(image->getColorFormat(), layout)) {
        return false;
    }
    const core::CSize size = image->getSize();
    SPngWriteState state;
    state.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, errorPointerOf(file->getPath()), onPngError, nullptr);
    if (!state.png) {
        logImageFileLine("Internal PNG create write struct failure: ", file->getPath(), core::LOG_ERROR);
        return false;
    }
    state.info = png_create_info_struct(state.png);
    if (!state.info) {
        logImageFileLine("Internal PNG create info struct failure: ", file->getPath(), core::LOG_ERROR);
        png_destroy_write_struct(&state.png, nullptr);
        return false;
    }
    bool written = false;
    const size_t rowBytes = size_t(size.width) * size_t(layout.bytesPerPixel);
    state.pixels = new (std::nothrow) png_byte[rowBytes * size_t(size.height)];
    if (!state.pixels) {
        logImageFileLine("Internal PNG create image failure: ", file->getPath(), core::LOG_ERROR);
    } else if (!(state.rows = new (std::nothrow) png_bytep[size_t(size.height)])) {
        logImageFileLine("Internal PNG create row pointers failure: ", file->getPath(), core::LOG_ERROR);
    } else {
        const uint8_t* source = static_cast<const uint8_t*>(image->getData());
        for (int32_t y = 0; y < size.height; ++y) {
            state.rows[y] = state.pixels + size_t(y) * rowBytes;
            layout.converter(source + size_t(y) * size_t(image->getPitch()), size.width, state.rows[y]);
        }
        written = writePng(state, file, size, layout);
    }
    delete[] state.rows;
    delete[] state.pixels;
    png_destroy_write_struct(&state.png, &state.info);
    return written;
}

bool CPngDecoder::acceptsExtension(const core::CStringW& extension) const {
    return extension == u"png";
}

// Reading advances the file, and decodePngImage expects the signature at the current position, so
// the caller has to go back before decoding.
bool CPngDecoder::recognizes(io::IInputFile* file) const {
    if (!file) {
        return false;
    }
    png_byte signature[PNG_SIGNATURE_SIZE];
    return file->read(signature, PNG_SIGNATURE_SIZE) == PNG_SIGNATURE_SIZE &&
           png_sig_cmp(signature, 0, PNG_SIGNATURE_SIZE) == 0;
}

CSoftwareImage* CPngDecoder::decode(io::IInputFile* file, const content::CCreationParams& params) const {
    return decodePngImage(file, params);
}

bool CPngEncoder::acceptsPath(const core::CStringW& path) const {
    return core::getFileExtension(path).equalsIgnoreCase(core::CStringW(u"png"));
}

bool CPngEncoder::encode(io::IOutputFile* file, const CSoftwareImage* image, int32_t) const {
    return encodePngImage(file, image);
}

} // namespace video
} // namespace tov
