/*
 * Builds WAV files and sample streams in memory for sound tests, and copies bytes into and out of
 * memory files. Samples from the ramp or tone maker become bytes, a format body describes them,
 * and buildWav wraps both as chunks. Sizes and samples go out low byte first, as RIFF needs,
 * whatever the byte order of the host. The functions share no state.
 */
#include "tests/support/SoundFiles.h"

#include <cmath>
#include <cstring>

namespace tov {
namespace test {

namespace {

void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// put16 drops the bits above its 16, so neither half needs a mask: 0x12345678 is written as 78 56
// 34 12.
void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value);
    put16(out, value >> 16);
}

} // namespace

std::vector<uint8_t> buildWav(const std::vector<SRiffChunk>& chunks) {
    std::vector<uint8_t> body;
    body.insert(body.end(), {'W', 'A', 'V', 'E'});
    for (const SRiffChunk& chunk : chunks) {
        body.insert(body.end(), chunk.id.begin(), chunk.id.end());
        put32(body, static_cast<uint32_t>(chunk.body.size()));
        body.insert(body.end(), chunk.body.begin(), chunk.body.end());
        // The pad keeps the next chunk at an even offset. The chunk's own size leaves it out but
        // the RIFF size counts it: a single 3-byte chunk states 3, and the RIFF size is 4 + 8 + 4
        // = 16.
        if (chunk.body.size() % 2 != 0) {
            body.push_back(0);
        }
    }
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> pcmFormatBody(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t extraBytes) {
    std::vector<uint8_t> body;
    // Bits round up to whole bytes, so a 12-bit stereo frame takes 2 x 2 = 4 bytes.
    const uint32_t blockAlign = channels * ((bits + 7u) / 8u);
    put16(body, 1);
    put16(body, channels);
    put32(body, rate);
    put32(body, rate * blockAlign);
    put16(body, blockAlign);
    put16(body, bits);
    body.resize(body.size() + extraBytes, 0);
    return body;
}

std::vector<uint8_t> extensibleFormatBody(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t mask,
                                          bool pcm) {
    std::vector<uint8_t> body = pcmFormatBody(channels, rate, bits);
    // Replaces the PCM tag already in the body with 0xFFFE, low byte first.
    body[0] = 0xFE;
    body[1] = 0xFF;
    // The extension's length: 2 bytes of valid bits, 4 of mask and 16 of sub-format.
    put16(body, 22);
    put16(body, bits);
    put32(body, mask);
    const uint8_t subFormat[16] = {
        pcm ? uint8_t(1) : uint8_t(3), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    body.insert(body.end(), subFormat, subFormat + 16);
    return body;
}

std::vector<uint8_t> makePcmWav(uint16_t channels, uint32_t rate, uint16_t bits,
                                const std::vector<uint8_t>& samples) {
    return buildWav({{"fmt ", pcmFormatBody(channels, rate, bits)}, {"data", samples}});
}

std::vector<uint8_t> toBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (int16_t sample : samples) {
        put16(bytes, static_cast<uint16_t>(sample));
    }
    return bytes;
}

std::vector<int16_t> makeRamp(uint32_t frames, uint32_t channels) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The remainder is 0 to 65520, so samples stay within -32760 to 32760; the first two are
        // -32749 and -32712.
        samples[i] = static_cast<int16_t>(static_cast<int32_t>((i * 37 + 11) % 65521) - 32760);
    }
    return samples;
}

std::vector<int16_t> makeTone(uint32_t frames, uint32_t rate, double frequency, double amplitude) {
    std::vector<int16_t> samples(frames);
    const double step = 2.0 * M_PI * frequency / rate;
    for (uint32_t i = 0; i < frames; ++i) {
        // The amplitude must stay within 32767 for the result to fit a sample.
        samples[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(step * i)));
    }
    return samples;
}

io::CMemoryFile* makeInputFile(const std::vector<uint8_t>& bytes, const std::u16string& name) {
    // The spare byte is not part of the size handed on, so empty input gives a file of size 0 over
    // a real buffer.
    uint8_t* copy = new uint8_t[bytes.size() + 1];
    if (!bytes.empty()) {
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    return new io::CMemoryFile(copy, static_cast<int32_t>(bytes.size()), core::CStringW(name.c_str()), true);
}

std::vector<uint8_t> readAll(io::IInputFile* file) {
    const int32_t position = file->getPosition();
    std::vector<uint8_t> bytes(static_cast<size_t>(file->getSize()));
    file->seek(0, false);
    const int32_t got = bytes.empty() ? 0 : file->read(bytes.data(), static_cast<int32_t>(bytes.size()));
    // A short read cuts the result to what arrived; a failed one leaves it empty.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    file->seek(position, false);
    return bytes;
}

} // namespace test
} // namespace tov
