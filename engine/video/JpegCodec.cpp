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
};

// Every message the library emits for output, warnings included.
void onJpegMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    core::getLogger()->log(core::CString("JPEG FATAL ERROR: ") + text, core::LOG_ERROR);
}

[[noreturn]] void onJpegError(j_common_ptr info) {
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<SJpegErrorManager*>(info->err)->jump, 1);
}

jpeg_error_mgr* setUpErrors(SJpegErrorManager& manager) {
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

struct SJpegReadState {
    jpeg_decompress_struct info;
    SJpegErrorManager errors;
    SJpegSource source;
    CSoftwareImage* image;
};

enum EJpegReadStep {
    JPEG_READ_DONE,
    JPEG_READ_LIBRARY_ERROR,
    JPEG_READ_TOO_LARGE,
    JPEG_READ_IMAGE_FAILED,
};

EJpegReadStep readJpegSteps(SJpegReadState& state, io::IInputFile* file,
                            const content::CCreationParams& params) {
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
    state.info.out_color_space = JCS_RGB;
    state.info.out_color_components = 3;
    state.info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&state.info);
    if (state.info.output_components != 3) {
        return JPEG_READ_IMAGE_FAILED;
    }
    // The library writes every row, also those of a file that runs out early.
    state.image =
        createImageToFill(params, COLOR_FORMAT_R8G8B8,
                          core::CSize(int32_t(state.info.output_width), int32_t(state.info.output_height)));
    if (!state.image->getData()) {
        return JPEG_READ_IMAGE_FAILED;
    }
    uint8_t* pixels = static_cast<uint8_t*>(state.image->getData());
    // Offered several rows at once, the library writes each row group straight into the image;
    // one row at a time, it would make a group in a row of its own and copy it out.
    JSAMPROW rows[JPEG_ROWS_PER_READ];
    while (state.info.output_scanline < state.info.output_height) {
        const JDIMENSION first = state.info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(JPEG_ROWS_PER_READ, state.info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) {
            rows[i] = pixels + size_t(first + i) * size_t(state.image->getPitch());
        }
        jpeg_read_scanlines(&state.info, rows, count);
    }
    jpeg_finish_decompress(&state.info);
    return JPEG_READ_DONE;
}

// The jump point lives here, apart from the steps, so that no local of the frame that calls
// setjmp changes after it.
EJpegReadStep readJpeg(SJpegReadState& state, io::IInputFile* file, const content::CCreationParams& params) {
    if (setjmp(state.errors.jump)) {
        return JPEG_READ_LIBRARY_ERROR;
    }
    return readJpegSteps(state, file, params);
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
    if (!file) {
        return nullptr;
    }
    // Zeroed, so that destroying a decompression object that was never made does nothing.
    SJpegReadState state;
    std::memset(&state, 0, sizeof(state));
    state.info.err = setUpErrors(state.errors);
    const EJpegReadStep step = readJpeg(state, file, params);
    jpeg_destroy_decompress(&state.info);
    switch (step) {
    case JPEG_READ_DONE:
        return state.image;
    case JPEG_READ_TOO_LARGE:
        checkImageSize(state.info.image_width, state.info.image_height, file->getPath());
        break;
    case JPEG_READ_IMAGE_FAILED:
    case JPEG_READ_LIBRARY_ERROR:
        // The library or the image has logged why.
        break;
    }
    releaseContent(state.image);
    return nullptr;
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
    state.info.err = setUpErrors(state.errors);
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
