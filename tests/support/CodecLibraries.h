#pragma once

// What the direct uses of libpng and libjpeg in tests and benchmarks share: reading from memory
// and errors that jump back instead of ending the process.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>

namespace tov {
namespace test {

// Bytes libpng reads from memory, consumed from the front.
struct SPngMemorySource {
    const uint8_t* data;
    size_t left;
};

// A libpng read function over the SPngMemorySource given as the io pointer; a read past the end is
// the library's read error.
void readPngMemory(png_structp png, png_bytep data, png_size_t length);

// libjpeg's error manager with the place its error exit jumps back to.
struct SJpegErrorJump {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Sets errors up as the standard manager whose error exit jumps to errors.jump; quiet also drops
// the library's messages. Returns &errors.base.
jpeg_error_mgr* jumpingJpegErrors(SJpegErrorJump& errors, bool quiet);

} // namespace test
} // namespace tov
