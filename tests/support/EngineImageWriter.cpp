/*
 * Turns recipes into the bytes of two image containers, with numbers in little-endian order. A
 * timg carries its description in a trailer behind the parts, while a jpga has it in a header in
 * front of them. Recipe values go out unchecked, so a test can also produce files with a wrong
 * magic, version or offset.
 */
#include "tests/support/EngineImageWriter.h"

namespace tov {
namespace test {

namespace {

void putLittle(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        // The lowest byte goes first: 258 in two bytes becomes 02 01.
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

void putText(Bytes& out, const char* four) {
    out.insert(out.end(), four, four + 4);
}

} // namespace

Bytes writeTimg(const STimgRecipe& recipe) {
    Bytes out = recipe.colorPart;
    out.insert(out.end(), recipe.alphaPart.begin(), recipe.alphaPart.end());
    // Reserved and padding bytes are never read; they carry a pattern here.
    for (uint8_t i = 0; i < 8; ++i) {
        out.push_back(uint8_t(0xA0 + i));
    }
    putLittle(out, recipe.alphaOffset.value_or(uint32_t(recipe.colorPart.size())), 4);
    out.push_back(recipe.alphaCodec);
    out.push_back(recipe.colorCodec);
    out.push_back(recipe.imageFlag);
    out.push_back(0xAF);
    putLittle(out, recipe.colorFormat, 2);
    putLittle(out, recipe.version, 2);
    putText(out, recipe.magic ? "GMIT" : "XXXX");
    return out;
}

Bytes makeRawTimgPart(uint32_t width, uint32_t height, const Bytes& pixels) {
    Bytes out;
    putLittle(out, width, 4);
    putLittle(out, height, 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes writeJpga(const SJpgaRecipe& recipe) {
    Bytes out;
    putText(out, recipe.magic ? "AGPJ" : "XXXX");
    putLittle(out, recipe.version, 4);
    // The 12 is the header's own size: magic, version and this offset, four bytes each.
    putLittle(out, recipe.alphaOffset.value_or(uint32_t(12 + recipe.colorJpeg.size())), 4);
    out.insert(out.end(), recipe.colorJpeg.begin(), recipe.colorJpeg.end());
    out.insert(out.end(), recipe.alphaJpeg.begin(), recipe.alphaJpeg.end());
    return out;
}

} // namespace test
} // namespace tov
