#include "tests/support/EngineImageWriter.h"

namespace tov {
namespace test {

namespace {

void putLittle(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

void putText(Bytes& out, const char* four) {
    out.insert(out.end(), four, four + 4);
}

} // namespace

Bytes writeTimg(const STimgSpec& spec) {
    Bytes out = spec.colorPart;
    out.insert(out.end(), spec.alphaPart.begin(), spec.alphaPart.end());
    // Reserved and padding bytes are never read; they carry a pattern here.
    for (uint8_t i = 0; i < 8; ++i) {
        out.push_back(uint8_t(0xA0 + i));
    }
    putLittle(out, spec.alphaOffset.value_or(uint32_t(spec.colorPart.size())), 4);
    out.push_back(spec.alphaCodec);
    out.push_back(spec.colorCodec);
    out.push_back(spec.imageFlag);
    out.push_back(0xAF);
    putLittle(out, spec.colorFormat, 2);
    putLittle(out, spec.version, 2);
    putText(out, spec.magic ? "GMIT" : "XXXX");
    return out;
}

Bytes makeRawTimgPart(uint32_t width, uint32_t height, const Bytes& pixels) {
    Bytes out;
    putLittle(out, width, 4);
    putLittle(out, height, 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes writeJpga(const SJpgaSpec& spec) {
    Bytes out;
    putText(out, spec.magic ? "AGPJ" : "XXXX");
    putLittle(out, spec.version, 4);
    putLittle(out, spec.alphaOffset.value_or(uint32_t(12 + spec.colorJpeg.size())), 4);
    out.insert(out.end(), spec.colorJpeg.begin(), spec.colorJpeg.end());
    out.insert(out.end(), spec.alphaJpeg.begin(), spec.alphaJpeg.end());
    return out;
}

} // namespace test
} // namespace tov
