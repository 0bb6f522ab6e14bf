#include "engine/video/JpegCodec.h"

#include "engine/core/Logger.h"
#include "engine/core/Paths.h"
#include "engine/io/Files.h"
#include "engine/video/ColorConverter.h"
#include "engine/video/SoftwareImage.h"

#include <cstdio>
// jpeglib.h needs the C stream types declared first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tov {
namespace video {

namespace {

// The library decodes entropy-coded data by its fast path only while the buffer holds enough bytes
// for a whole MCU at worst (512 per block, up to 10 blocks): a buffer many times that keeps it there.
constexpr int32_t JPEG_INPUT_BUFFER_SIZE = 65536;
constexpr int32_t JPEG_DEFAULT_QUALITY = 75;
// At least the tallest row group the library makes (its largest vertical sampling factor, 4).
constexpr JDIMENSION JPEG_ROWS_PER_READ = 16;

// A library error longjmps out of libjpeg through these callbacks and the step functions below,
// so nothing in those frames may have a destructor: everything to clean up lives in plain state
// records that the caller owns and frees after the step returns.

struct SJpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    // The path of the file read or written, held by the file; its messages name it.
    const core::CStringW* path;
};

// Every message the library emits for output, warnings included.
void onJpegMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    logImageLibraryLine("JPEG FATAL ERROR: ", text, reinterpret_cast<SJpegErrorManager*>(info->err)->path);
}

[[noreturn]] void onJpegError(j_common_ptr info) {
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<SJpegErrorManager*>(info->err)->jump, 1);
}

jpeg_error_mgr* setUpErrors(SJpegErrorManager& manager, const core::CStringW& path) {
    manager.path = &path;
    jpeg_std_error(&manager.base);
    manager.base.error_exit = onJpegError;
    manager.base.output_message = onJpegMessage;
    return &manager.base;
}

struct SJpegSource {
    jpeg_source_mgr base;
    io::IInputFile* file;
    JOCTET* buffer;
};

void onJpegInitSource(j_decompress_ptr) {}

boolean onJpegFillInput(j_decompress_ptr info) {
    SJpegSource* source = reinterpret_cast<SJpegSource*>(info->src);
    int32_t count = source->file->read(source->buffer, JPEG_INPUT_BUFFER_SIZE);
    if (count <= 0) {
        // An end-of-image marker in place of the missing data lets a cut file decode; the
        // library warns about the data it lacked.
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = size_t(count);
    return TRUE;
}

void onJpegSkipInput(j_decompress_ptr info, long count) {
    if (count < 1) {
        return;
    }
    jpeg_source_mgr* source = info->src;
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        onJpegFillInput(info);
    }
    source->next_input_byte += size_t(count);
    source->bytes_in_buffer -= size_t(count);
}

void onJpegTermSource(j_decompress_ptr) {}

// What a decode fills: a new image of format (R8G8B8 or A8R8G8B8, alpha 255), or, when alphaOf
// is set, the alpha bytes of that A8R8G8B8 image from the first colour byte of each pixel.
struct SJpegTarget {
    uint32_t format;
    CSoftwareImage* alphaOf;
};

struct SJpegReadState {
    jpeg_decompress_struct info;
    SJpegErrorManager errors;
    SJpegSource source;
    // A new image, the caller's to release.
    CSoftwareImage* image;
};

enum EJpegReadStep {
    JPEG_READ_DONE,
    JPEG_READ_LIBRARY_ERROR,
    JPEG_READ_TOO_LARGE,
    JPEG_READ_IMAGE_FAILED,
    JPEG_READ_OTHER_SIZE,
};

// Reads the next rows of the picture, up to JPEG_ROWS_PER_READ, into rows pitch bytes apart
// from pixels; gives the number of the first in first and returns how many were read. Offered
// several rows, the library writes each row group straight into them; one row at a time, it
// would make a group in a row of its own and copy it out.
JDIMENSION readJpegRows(jpeg_decompress_struct& info, uint8_t* pixels, size_t pitch, JDIMENSION& first) {
    JSAMPROW rows[JPEG_ROWS_PER_READ];
    first = info.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(JPEG_ROWS_PER_READ, info.output_height - first);
    for (JDIMENSION i = 0; i < count; ++i) {
        rows[i] = pixels + size_t(i) * pitch;
    }
    return jpeg_read_scanlines(&info, rows, count);
}

// Decodes every row into a row block of the library's and puts the first byte of each pixel
// into the alpha bytes of image, when the picture has its size.
EJpegReadStep readJpegAlpha(jpeg_decompress_struct& info, CSoftwareImage* image) {
    const size_t pitch = size_t(info.output_width) * size_t(info.output_components);
    // Freed with the decompression object, also after a library error.
    uint8_t* block = static_cast<uint8_t*>((*info.mem->alloc_large)(reinterpret_cast<j_common_ptr>(&info),
                                                                    JPOOL_IMAGE, pitch * JPEG_ROWS_PER_READ));
    const bool sameSize = info.output_width == JDIMENSION(image->getSize().width) &&
                          info.output_height == JDIMENSION(image->getSize().height);
    uint8_t* target = static_cast<uint8_t*>(image->getData());
    while (info.output_scanline < info.output_height) {
        JDIMENSION first = 0;
        const JDIMENSION count = readJpegRows(info, block, pitch, first);
        for (JDIMENSION i = 0; sameSize && i < count; ++i) {
            const uint8_t* source = block + size_t(i) * pitch;
            uint8_t* row = target + size_t(first + i) * size_t(image->getPitch());
            for (JDIMENSION x = 0; x < info.output_width; ++x) {
                row[size_t(x) * 4 + 3] = source[size_t(x) * size_t(info.output_components)];
            }
        }
    }
    jpeg_finish_decompress(&info);
    return sameSize ? JPEG_READ_DONE : JPEG_READ_OTHER_SIZE;
}

EJpegReadStep readJpegSteps(SJpegReadState& state, io::IInputFile* file,
                            const content::CCreationParams& params, const SJpegTarget& target) {
    jpeg_create_decompress(&state.info);
    state.source.base.init_source = onJpegInitSource;
    state.source.base.fill_input_buffer = onJpegFillInput;
    state.source.base.skip_input_data = onJpegSkipInput;
    state.source.base.resync_to_restart = jpeg_resync_to_restart;
    state.source.base.term_source = onJpegTermSource;
    state.source.base.bytes_in_buffer = 0;
    state.source.base.next_input_byte = nullptr;
    state.source.file = file;
    state.source.buffer = static_cast<JOCTET*>((*state.info.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&state.info), JPOOL_PERMANENT, JPEG_INPUT_BUFFER_SIZE));
    state.info.src = &state.source.base;

    jpeg_read_header(&state.info, TRUE);
    if (state.info.image_width > JDIMENSION(CSoftwareImage::MAX_SIDE) ||
        state.info.image_height > JDIMENSION(CSoftwareImage::MAX_SIDE)) {
        return JPEG_READ_TOO_LARGE;
    }
    // The first colour byte is red, or the grey of a greyscale picture, which RGB repeats.
    const bool grey = state.info.jpeg_color_space == JCS_GRAYSCALE;
    const bool alpha = target.alphaOf != nullptr;
    state.info.out_color_space = alpha                                    ? (grey ? JCS_GRAYSCALE : JCS_RGB)
                                 : target.format == COLOR_FORMAT_A8R8G8B8 ? JCS_EXT_BGRA
                                                                          : JCS_RGB;
    state.info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&state.info);
    if (alpha) {
        return readJpegAlpha(state.info, target.alphaOf);
    }
    const core::CSize size(int32_t(state.info.output_width), int32_t(state.info.output_height));
    // The library writes every row, also those of a file that runs out early.
    state.image = createImageToFill(params, target.format, size);
    if (!state.image->getData() || state.info.output_components != state.image->getBytesPerPixel()) {
        return JPEG_READ_IMAGE_FAILED;
    }
    uint8_t* pixels = static_cast<uint8_t*>(state.image->getData());
    const size_t pitch = size_t(state.image->getPitch());
    while (state.info.output_scanline < state.info.output_height) {
        JDIMENSION first = 0;
        readJpegRows(state.info, pixels + size_t(state.info.output_scanline) * pitch, pitch, first);
    }
    jpeg_finish_decompress(&state.info);
    return JPEG_READ_DONE;
}

// The jump point lives here, apart from the steps, so that no local of the frame that calls
// setjmp changes after it.
EJpegReadStep readJpeg(SJpegReadState& state, io::IInputFile* file, const content::CCreationParams& params,
                       const SJpegTarget& target) {
    if (setjmp(state.errors.jump)) {
        return JPEG_READ_LIBRARY_ERROR;
    }
    return readJpegSteps(state, file, params, target);
}

// The decode of file into target: the new image, or target.alphaOf when its alpha was filled;
// null after the library's or the size check's ERR line.
CSoftwareImage* decodeJpegInto(io::IInputFile* file, const content::CCreationParams& params,
                               const SJpegTarget& target) {
    if (!file) {
        return nullptr;
    }
    // Zeroed, so that destroying a decompression object that was never made does nothing.
    SJpegReadState state;
    std::memset(&state, 0, sizeof(state));
    state.info.err = setUpErrors(state.errors, file->getPath());
    const EJpegReadStep step = readJpeg(state, file, params, target);
    jpeg_destroy_decompress(&state.info);
    switch (step) {
    case JPEG_READ_DONE:
        return target.alphaOf ? target.alphaOf : state.image;
    case JPEG_READ_TOO_LARGE:
        checkImageSize(state.info.image_width, state.info.image_height, file->getPath());
        break;
    case JPEG_READ_IMAGE_FAILED:
    case JPEG_READ_LIBRARY_ERROR:
    case JPEG_READ_OTHER_SIZE:
        // The library or the image has logged why, or the caller does.
        break;
    }
    releaseContent(state.image);
    return nullptr;
}

struct SJpegWriteState {
    jpeg_compress_struct info;
    SJpegErrorManager errors;
    // The library's growable memory destination: allocated and grown with malloc.
    unsigned char* buffer;
    unsigned long size;
};

bool writeJpegSteps(SJpegWriteState& state, const CSoftwareImage* rgb, int32_t quality) {
    jpeg_create_compress(&state.info);
    jpeg_mem_dest(&state.info, &state.buffer, &state.size);
    state.info.image_width = JDIMENSION(rgb->getSize().width);
    state.info.image_height = JDIMENSION(rgb->getSize().height);
    state.info.input_components = 3;
    state.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&state.info);
    jpeg_set_quality(&state.info, quality, TRUE);
    jpeg_start_compress(&state.info, TRUE);
    uint8_t* pixels = static_cast<uint8_t*>(rgb->getData());
    while (state.info.next_scanline < state.info.image_height) {
        JSAMPROW row = pixels + size_t(state.info.next_scanline) * size_t(rgb->getPitch());
        jpeg_write_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_compress(&state.info);
    return true;
}

bool writeJpeg(SJpegWriteState& state, const CSoftwareImage* rgb, int32_t quality) {
    if (setjmp(state.errors.jump)) {
        return false;
    }
    return writeJpegSteps(state, rgb, quality);
}

TRowConverter findRgbRowConverter(uint32_t format) {
    switch (format) {
    case COLOR_FORMAT_A1R5G5B5:
        return convertRowA1R5G5B5ToR8G8B8;
    case COLOR_FORMAT_R5G6B5:
        return convertRowR5G6B5ToR8G8B8;
    case COLOR_FORMAT_R8G8B8:
        return convertRowR8G8B8ToR8G8B8;
    case COLOR_FORMAT_A8R8G8B8:
        return convertRowA8R8G8B8ToR8G8B8;
    default:
        return nullptr;
    }
}

} // namespace

CSoftwareImage* decodeJpegImage(io::IInputFile* file, const content::CCreationParams& params) {
    return decodeJpegInto(file, params, SJpegTarget{COLOR_FORMAT_R8G8B8, nullptr});
}

CSoftwareImage* decodeJpegImageWithAlpha(io::IInputFile* file, const content::CCreationParams& params) {
    return decodeJpegInto(file, params, SJpegTarget{COLOR_FORMAT_A8R8G8B8, nullptr});
}

bool decodeJpegAlpha(io::IInputFile* file, CSoftwareImage* image) {
    if (!image || image->getColorFormat() != COLOR_FORMAT_A8R8G8B8 || !image->getData()) {
        return false;
    }
    return decodeJpegInto(file, content::CCreationParams(), SJpegTarget{COLOR_FORMAT_A8R8G8B8, image}) !=
           nullptr;
}

bool encodeJpegImage(io::IOutputFile* file, const CSoftwareImage* image, int32_t quality) {
    if (!file || !image) {
        return false;
    }
    const TRowConverter converter = findRgbRowConverter(image->getColorFormat());
    if (!converter) {
        return false;
    }
    const core::CSize size = image->getSize();
    CSoftwareImage* rgb = new CSoftwareImage(content::CCreationParams(), COLOR_FORMAT_R8G8B8, size);
    if (!rgb->getData()) {
        rgb->release();
        return false;
    }
    const uint8_t* source = static_cast<const uint8_t*>(image->getData());
    uint8_t* target = static_cast<uint8_t*>(rgb->getData());
    for (int32_t y = 0; y < size.height; ++y) {
        converter(source + size_t(y) * size_t(image->getPitch()), size.width,
                  target + size_t(y) * size_t(rgb->getPitch()));
    }

    SJpegWriteState state;
    std::memset(&state, 0, sizeof(state));
    state.info.err = setUpErrors(state.errors, file->getPath());
    bool written = writeJpeg(state, rgb, quality == 0 ? JPEG_DEFAULT_QUALITY : quality);
    jpeg_destroy_compress(&state.info);
    rgb->release();
    if (written) {
        written = state.size <= (unsigned long)INT32_MAX &&
                  file->write(state.buffer, int32_t(state.size)) == int32_t(state.size);
        if (!written) {
            logImageFileLine("Can't write jpeg file: ", file->getPath(), core::LOG_ERROR);
        }
    }
    std::free(state.buffer);
    return written;
}

bool CJpegDecoder::acceptsExtension(const core::CStringW& extension) const {
    return extension == u"jpg";
}

bool CJpegDecoder::recognizes(io::IInputFile* file) const {
    if (!file || !file->seek(6, false)) {
        return false;
    }
    char text[4];
    if (file->read(text, 4) != 4) {
        return false;
    }
    return std::memcmp(text, "JFIF", 4) == 0 || std::memcmp(text, "FIFJ", 4) == 0;
}

CSoftwareImage* CJpegDecoder::decode(io::IInputFile* file, const content::CCreationParams& params) const {
    return decodeJpegImage(file, params);
}

bool CJpegEncoder::acceptsPath(const core::CStringW& path) const {
    const core::CStringW extension = core::getFileExtension(path);
    return extension.equalsIgnoreCase(core::CStringW(u"jpg")) ||
           extension.equalsIgnoreCase(core::CStringW(u"jpeg"));
}

bool CJpegEncoder::encode(io::IOutputFile* file, const CSoftwareImage* image, int32_t quality) const {
    return encodeJpegImage(file, image, quality);
}

} // namespace video
} // namespace tov
