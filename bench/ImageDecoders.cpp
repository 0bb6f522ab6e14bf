// PNG and JPEG files decoded through the image codec registry against libpng and libjpeg
// decoding the same files directly, to the same pixel layout.

#include "bench/BenchSupport.h"
#include "engine/io/MemoryFiles.h"
#include "engine/video/ImageCodecRegistry.h"
#include "engine/video/SoftwareImage.h"
#include "tests/support/ImageFixtures.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace tov;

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

size_t decodeDirect(const SImageInput& input) {
    const auto picture = input.png ? test::decodePngDirect(input.bytes) : test::decodeJpegDirect(input.bytes);
    return picture ? picture->pixels.size() : 0;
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
        const size_t ours = decodeOurs(registry, input);
        const size_t direct = decodeDirect(input);
        std::printf("%s: %zu bytes, decoded ours %zu, direct %zu\n", input.label.c_str(), input.bytes.size(),
                    ours, direct);
        if (ours == 0 || direct == 0) {
            return 1;
        }
        const SImageInput* in = &input;
        const int64_t bytes = static_cast<int64_t>(input.bytes.size());
        bench::addSide(input.label, bench::kOurs, bytes, 1, "images",
                       [in] { benchmark::DoNotOptimize(decodeOurs(registry, *in)); });
        bench::addSide(input.label, in->png ? "libpng" : "libjpeg", bytes, 1, "images",
                       [in] { benchmark::DoNotOptimize(decodeDirect(*in)); });
    }
    // Decoding is bound by memory, which the machine's other work shares: medians of five runs.
    const int result = bench::runComparisons(argc, argv, 5);
    registry->release();
    return result;
}
