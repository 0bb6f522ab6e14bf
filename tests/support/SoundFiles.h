#pragma once

#include "engine/io/MemoryFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tov {
namespace test {

// One chunk of a RIFF file as the test lays it out: a four-character id and its body.
struct SRiffChunk {
    std::string id;
    std::vector<uint8_t> body;
};

// "RIFF", the size, "WAVE", then each chunk with its header and, after an odd body, a zero pad byte.
std::vector<uint8_t> buildWav(const std::vector<SRiffChunk>& chunks);
// A PCM "fmt " body: the 16 bytes of tag 1, channels, rate, average bytes, block align and bits,
// then extraBytes zero bytes (2 gives the 18-byte body with an extension size).
std::vector<uint8_t> pcmFormatBody(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t extraBytes = 0);
// A 40-byte extensible "fmt " body with the channel mask; pcm false puts the float sub-format.
std::vector<uint8_t> extensibleFormatBody(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t mask,
                                          bool pcm = true);
// A whole PCM WAV file: "fmt " then "data" holding samples.
std::vector<uint8_t> makePcmWav(uint16_t channels, uint32_t rate, uint16_t bits,
                                const std::vector<uint8_t>& samples);
// The bytes of 16-bit little-endian samples.
std::vector<uint8_t> toBytes(const std::vector<int16_t>& samples);
// frames frames of channels channels: sample i of the stream (frame x channels + channel) is
// (i x 37 + 11) modulo 65521 - 32760, so every position holds a known, distinct-looking value.
std::vector<int16_t> makeRamp(uint32_t frames, uint32_t channels);
// A sine tone of frames frames at frequency Hz and the given amplitude, one channel.
std::vector<int16_t> makeTone(uint32_t frames, uint32_t rate, double frequency, double amplitude);

// A readable memory file holding a copy of bytes, named name; count 1 for the caller.
io::CMemoryFile* makeInputFile(const std::vector<uint8_t>& bytes, const std::u16string& name);
// Everything a file holds from its start; the position is put back afterwards.
std::vector<uint8_t> readAll(io::IInputFile* file);

} // namespace test
} // namespace tov
