// PNG, JPEG and colour-plus-alpha pair files decoded through the image codec registry against
// libpng and libjpeg decoding the same bytes directly into the same pixel layout (R8G8B8 as red,
// green, blue bytes; A8R8G8B8 as blue, green, red, alpha bytes), each in a block of its own that
// it does not clear.
// The two sides take turns on one core, and each comparison is the median of seven rounds: a
// decode is bound by memory, which the machine's other work shares.

#include "bench/BenchSupport.h"
#include "engine/core/ByteOrder.h"
#include "engine/io/MemoryFiles.h"
#include "engine/video/ImageCodecRegistry.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/CodecLibraries.h"
#include "tests/support/EngineImageWriter.h"
#include "tests/support/ImageFixtures.h"

#include <png.h>

#include <cstdio>
// jpeglib.h needs the C stream types declared first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tov;

constexpr int kRounds = 7;

enum EImageKind { IMAGE_PNG, IMAGE_JPEG, IMAGE_JPGA };

struct SImageInput {
    std::string label;
    const char16_t* name;
    test::Bytes bytes;
    EImageKind kind;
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

struct SPngDirect {
    png_structp png;
    png_infop info;
    png_bytep* rows;
    SDecoded decoded;
};

bool readPngDirect(SPngDirect& state, test::SPngMemorySource* source) {
    if (setjmp(png_jmpbuf(state.png))) {
        return false;
    }
    png_set_read_fn(state.png, source, test::readPngMemory);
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

struct SJpegDirect {
    jpeg_decompress_struct info;
    test::SJpegErrorJump errors;
    JSAMPROW* rows;
    SDecoded decoded;
};

void startJpegDirect(jpeg_decompress_struct& info, const uint8_t* data, size_t size, J_COLOR_SPACE space) {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = space;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
}

// The JPEG of size bytes at data in space, in state.decoded.
bool readJpegDirect(SJpegDirect& state, const uint8_t* data, size_t size, J_COLOR_SPACE space) {
    if (setjmp(state.errors.jump)) {
        return false;
    }
    startJpegDirect(state.info, data, size, space);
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

// The grey JPEG of size bytes at data as the alphas of bgra, a picture of width x height, by
// groups of rows through a block of 16 rows in state.decoded.
bool readJpegAlphaDirect(SJpegDirect& state, const uint8_t* data, size_t size, const SDecoded& bgra,
                         JDIMENSION width, JDIMENSION height) {
    if (setjmp(state.errors.jump)) {
        return false;
    }
    startJpegDirect(state.info, data, size, JCS_GRAYSCALE);
    constexpr JDIMENSION kRows = 16;
    if (state.info.output_width != width || state.info.output_height != height ||
        !allocateRows(state.decoded, state.rows, width, kRows)) {
        return false;
    }
    while (state.info.output_scanline < height) {
        const JDIMENSION first = state.info.output_scanline;
        const JDIMENSION count =
            jpeg_read_scanlines(&state.info, state.rows, std::min(kRows, height - first));
        for (JDIMENSION y = 0; y < count; ++y) {
            uint8_t* target = bgra.pixels + size_t(first + y) * width * 4;
            for (JDIMENSION x = 0; x < width; ++x) {
                target[x * 4 + 3] = state.rows[y][x];
            }
        }
    }
    jpeg_finish_decompress(&state.info);
    return true;
}

struct SJpegDirectHolder {
    SJpegDirectHolder() {
        std::memset(&state, 0, sizeof(state));
        state.info.err = test::jumpingJpegErrors(state.errors, false);
    }
    ~SJpegDirectHolder() {
        jpeg_destroy_decompress(&state.info);
        std::free(state.rows);
        std::free(state.decoded.pixels);
    }
    SJpegDirectHolder(const SJpegDirectHolder&) = delete;
    SJpegDirectHolder& operator=(const SJpegDirectHolder&) = delete;

    // Hands the decoded picture over.
    SDecoded take() {
        const SDecoded decoded = state.decoded;
        state.decoded = {nullptr, 0};
        return decoded;
    }

    SJpegDirect state;
};

// The picture in a block for the caller to free; no pixels when the library fails.
SDecoded decodeDirectPixels(const SImageInput& input) {
    const uint8_t* data = input.bytes.data();
    const size_t size = input.bytes.size();
    switch (input.kind) {
    case IMAGE_PNG: {
        SDecoded decoded = {nullptr, 0};
        test::SPngMemorySource source = {data, size};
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
        return decoded;
    }
    case IMAGE_JPEG: {
        SJpegDirectHolder jpeg;
        return readJpegDirect(jpeg.state, data, size, JCS_RGB) ? jpeg.take() : SDecoded{nullptr, 0};
    }
    case IMAGE_JPGA: {
        // The header: magic, version, where the alpha picture starts.
        const size_t alphaStart = core::readLittleEndian32(data + 8);
        SJpegDirectHolder color;
        SJpegDirectHolder alpha;
        if (!readJpegDirect(color.state, data + 12, alphaStart - 12, JCS_EXT_BGRA) ||
            !readJpegAlphaDirect(alpha.state, data + alphaStart, size - alphaStart, color.state.decoded,
                                 color.state.info.output_width, color.state.info.output_height)) {
            return SDecoded{nullptr, 0};
        }
        return color.take();
    }
    }
    return SDecoded{nullptr, 0};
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
    test::SJpgaRecipe pair;
    pair.colorJpeg = test::writeSampleJpeg(1024, 1024, 3, false, 7);
    pair.alphaJpeg = test::writeSampleJpeg(1024, 1024, 1, false, 8);
    static std::vector<SImageInput> inputs = {
        {"png 1024x1024 rgb", u"bench.png", samplePng(1024, 3, false), IMAGE_PNG},
        {"png 1024x1024 rgba", u"bench.png", samplePng(1024, 4, false), IMAGE_PNG},
        {"png 1024x1024 rgba interlaced", u"bench.png", samplePng(1024, 4, true), IMAGE_PNG},
        {"jpeg 1024x1024 rgb", u"bench.jpg", test::writeSampleJpeg(1024, 1024, 3, false, 7), IMAGE_JPEG},
        {"jpeg 1024x1024 rgb progressive", u"bench.jpg", test::writeSampleJpeg(1024, 1024, 3, true, 7),
         IMAGE_JPEG},
        {"jpeg 1024x1024 grey", u"bench.jpg", test::writeSampleJpeg(1024, 1024, 1, false, 7), IMAGE_JPEG},
        {"jpga 1024x1024 rgb with grey alpha", u"bench.jpga", test::writeJpga(pair), IMAGE_JPGA},
    };
    static video::CImageCodecRegistry* registry = new video::CImageCodecRegistry();
    for (const SImageInput& input : inputs) {
        if (!decodeAlike(registry, input)) {
            return 1;
        }
        const SImageInput* in = &input;
        bench::addAlternating(
            input.label, input.kind == IMAGE_PNG ? "libpng" : "libjpeg",
            static_cast<int64_t>(input.bytes.size()), 1, "images", kRounds,
            [in] { benchmark::DoNotOptimize(decodeOurs(registry, *in)); },
            [in] { benchmark::DoNotOptimize(decodeDirect(*in)); });
    }
    const int result = bench::runComparisons(argc, argv);
    registry->release();
    return result;
}
