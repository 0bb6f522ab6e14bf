// PNG and JPEG files decoded through the image codec registry against libpng and libjpeg
// decoding the same bytes directly into the same pixel layout (R8G8B8 as red, green, blue bytes;
// A8R8G8B8 as blue, green, red, alpha bytes), each in a block of its own that it does not clear.
// The two sides take turns on one core, and each comparison is the median of seven rounds: a
// decode is bound by memory, which the machine's other work shares.

#include "bench/BenchSupport.h"
#include "engine/io/MemoryFiles.h"
#include "engine/video/ImageCodecRegistry.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/ImageFixtures.h"

#include <png.h>

#include <cstdio>
// jpeglib.h needs the C stream types declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tov;

constexpr int kRounds = 7;

struct SImageInput {
    std::string label;
    const char16_t* name;
    test::Bytes bytes;
    bool png;
};

// A smooth picture with noise, as the game's art decodes, written as a PNG of the channels.
test::Bytes samplePng(uint32_t side, int channels, bool interlaced) {
    test::SPngRecipe picture;
    picture.width = side;
    picture.height = side;
    picture.colorType = channels == 4 ? test::PNG_FIXTURE_RGBA : test::PNG_FIXTURE_RGB;
    picture.interlaced = interlaced;
    picture.samples = test::sampleJpegPixels(side, side, channels, 7);
    return test::writePng(picture);
}

// A decoded picture and its byte count (0: the decode failed).
struct SDecoded {
    uint8_t* pixels;
    size_t size;
};

size_t decodeOurs(const video::CImageCodecRegistry* registry, const SImageInput& input) {
    io::CMemoryFile* file = new io::CMemoryFile(const_cast<uint8_t*>(input.bytes.data()),
                                                static_cast<int32_t>(input.bytes.size()), input.name, false);
    video::CSoftwareImage* image = registry->loadImage(file, content::CCreationParams());
    file->release();
    if (!image) {
        return 0;
    }
    const size_t size = size_t(image->getPitch()) * size_t(image->getSize().height);
    image->release();
    return size;
}

// The direct decodes below longjmp out of the libraries into the functions that call setjmp,
// whose frames hold nothing with a destructor.

// Gives decoded a block of height rows of rowBytes bytes, not cleared, and rows a table of
// pointers to them, both for the caller to free; false when memory runs out.
bool allocateRows(SDecoded& decoded, uint8_t**& rows, size_t rowBytes, size_t height) {
    decoded.pixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
    rows = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * height));
    if (!decoded.pixels || !rows) {
        return false;
    }
    for (size_t y = 0; y < height; ++y) {
        rows[y] = decoded.pixels + y * rowBytes;
    }
    decoded.size = rowBytes * height;
    return true;
}

struct SPngSource {
    const uint8_t* data;
    size_t left;
};

void readPngSource(png_structp png, png_bytep data, png_size_t length) {
    SPngSource* source = static_cast<SPngSource*>(png_get_io_ptr(png));
    if (length > source->left) {
        png_error(png, "Read Error");
    }
    std::memcpy(data, source->data, length);
    source->data += length;
    source->left -= length;
}

struct SPngDirect {
    png_structp png;
    png_infop info;
    png_bytep* rows;
    SDecoded decoded;
};

bool readPngDirect(SPngDirect& state, SPngSource* source) {
    if (setjmp(png_jmpbuf(state.png))) {
        return false;
    }
    png_set_read_fn(state.png, source, readPngSource);
    png_read_info(state.png, state.info);
    png_set_expand(state.png);
    png_set_strip_16(state.png);
    png_set_gray_to_rgb(state.png);
    if ((png_get_color_type(state.png, state.info) & PNG_COLOR_MASK_ALPHA) != 0 ||
        png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0) {
        png_set_bgr(state.png);
    }
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);
    const size_t rowBytes = png_get_rowbytes(state.png, state.info);
    const png_uint_32 height = png_get_image_height(state.png, state.info);
    if (!allocateRows(state.decoded, state.rows, rowBytes, height)) {
        return false;
    }
    png_read_image(state.png, state.rows);
    png_read_end(state.png, nullptr);
    return true;
}

struct SJpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<SJpegErrors*>(info->err)->jump, 1);
}

struct SJpegDirect {
    jpeg_decompress_struct info;
    SJpegErrors errors;
    JSAMPROW* rows;
    SDecoded decoded;
};

bool readJpegDirect(SJpegDirect& state, const test::Bytes& bytes) {
    if (setjmp(state.errors.jump)) {
        return false;
    }
    jpeg_create_decompress(&state.info);
    jpeg_mem_src(&state.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&state.info, TRUE);
    state.info.out_color_space = JCS_RGB;
    state.info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&state.info);
    const size_t rowBytes = size_t(state.info.output_width) * size_t(state.info.output_components);
    const JDIMENSION height = state.info.output_height;
    if (!allocateRows(state.decoded, state.rows, rowBytes, height)) {
        return false;
    }
    while (state.info.output_scanline < height) {
        jpeg_read_scanlines(&state.info, state.rows + state.info.output_scanline,
                            height - state.info.output_scanline);
    }
    jpeg_finish_decompress(&state.info);
    return true;
}

// The picture in a block for the caller to free; no pixels when the library fails.
SDecoded decodeDirectPixels(const SImageInput& input) {
    SDecoded decoded = {nullptr, 0};
    if (input.png) {
        SPngSource source = {input.bytes.data(), input.bytes.size()};
        SPngDirect state = {};
        state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        state.info = png_create_info_struct(state.png);
        if (state.info && readPngDirect(state, &source)) {
            decoded = state.decoded;
            state.decoded.pixels = nullptr;
        }
        png_destroy_read_struct(&state.png, &state.info, nullptr);
        std::free(state.rows);
        std::free(state.decoded.pixels);
    } else {
        SJpegDirect state;
        std::memset(&state, 0, sizeof(state));
        state.info.err = jpeg_std_error(&state.errors.base);
        state.errors.base.error_exit = jumpOnJpegError;
        if (readJpegDirect(state, input.bytes)) {
            decoded = state.decoded;
            state.decoded.pixels = nullptr;
        }
        jpeg_destroy_decompress(&state.info);
        std::free(state.rows);
        std::free(state.decoded.pixels);
    }
    return decoded;
}

size_t decodeDirect(const SImageInput& input) {
    const SDecoded decoded = decodeDirectPixels(input);
    std::free(decoded.pixels);
    return decoded.size;
}

// True when both sides decode input to the same bytes.
bool decodeAlike(const video::CImageCodecRegistry* registry, const SImageInput& input) {
    io::CMemoryFile* file = new io::CMemoryFile(const_cast<uint8_t*>(input.bytes.data()),
                                                static_cast<int32_t>(input.bytes.size()), input.name, false);
    video::CSoftwareImage* image = registry->loadImage(file, content::CCreationParams());
    file->release();
    const SDecoded direct = decodeDirectPixels(input);
    const bool alike = image && direct.pixels &&
                       size_t(image->getPitch()) * size_t(image->getSize().height) == direct.size &&
                       std::memcmp(image->getData(), direct.pixels, direct.size) == 0;
    std::printf("%s: %zu bytes, decoded alike: %s\n", input.label.c_str(), input.bytes.size(),
                alike ? "yes" : "no");
    std::free(direct.pixels);
    if (image) {
        image->release();
    }
    return alike;
}

} // namespace

int main(int argc, char** argv) {
    static std::vector<SImageInput> inputs = {
        {"png 1024x1024 rgb", u"bench.png", samplePng(1024, 3, false), true},
        {"png 1024x1024 rgba", u"bench.png", samplePng(1024, 4, false), true},
        {"png 1024x1024 rgba interlaced", u"bench.png", samplePng(1024, 4, true), true},
        {"jpeg 1024x1024 rgb", u"bench.jpg", test::writeSampleJpeg(1024, 1024, 3, false, 7), false},
        {"jpeg 1024x1024 rgb progressive", u"bench.jpg", test::writeSampleJpeg(1024, 1024, 3, true, 7),
         false},
        {"jpeg 1024x1024 grey", u"bench.jpg", test::writeSampleJpeg(1024, 1024, 1, false, 7), false},
    };
    static video::CImageCodecRegistry* registry = new video::CImageCodecRegistry();
    for (const SImageInput& input : inputs) {
        if (!decodeAlike(registry, input)) {
            return 1;
        }
        const SImageInput* in = &input;
        bench::addAlternating(
            input.label, input.png ? "libpng" : "libjpeg", static_cast<int64_t>(input.bytes.size()), 1,
            "images", kRounds, [in] { benchmark::DoNotOptimize(decodeOurs(registry, *in)); },
            [in] { benchmark::DoNotOptimize(decodeDirect(*in)); });
    }
    const int result = bench::runComparisons(argc, argv);
    registry->release();
    return result;
}
