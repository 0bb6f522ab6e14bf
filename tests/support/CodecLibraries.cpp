/*
 * Lets libpng read from memory and turns a fatal libjpeg error into a long jump; the caller has to
 * set the jump point before libjpeg can fail.
 */
#include "tests/support/CodecLibraries.h"

#include <cstring>

namespace tov {
namespace test {

namespace {

[[noreturn]] void jumpOnJpegError(j_common_ptr info) {
    // The cast holds because base is the first member of SJpegErrorJump, so both share one
    // address.
    std::longjmp(reinterpret_cast<SJpegErrorJump*>(info->err)->jump, 1);
}

void ignoreJpegMessage(j_common_ptr) {}

} // namespace

void readPngMemory(png_structp png, png_bytep data, png_size_t length) {
    SPngMemorySource* source = static_cast<SPngMemorySource*>(png_get_io_ptr(png));
    if (length > source->left) {
        png_error(png, "Read Error");
    }
    std::memcpy(data, source->data, length);
    source->data += length;
    source->left -= length;
}

jpeg_error_mgr* jumpingJpegErrors(SJpegErrorJump& errors, bool quiet) {
    jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOnJpegError;
    if (quiet) {
        errors.base.output_message = ignoreJpegMessage;
    }
    return &errors.base;
}

} // namespace test
} // namespace tov
