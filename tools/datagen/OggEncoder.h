#pragma once

#include <cstdint>
#include <vector>

namespace datagen {

// An Ogg Vorbis file made with the reference encoder: interleaved 16-bit samples of channels
// channels at rate Hz, variable bit rate at quality (-0.1 to 1.0). A fixed stream serial number
// makes the bytes the same on every run. Empty when the encoder refuses the setup.
std::vector<uint8_t> encodeOggVorbis(const std::vector<int16_t>& samples, int channels, long rate,
                                     float quality = 0.4f);

} // namespace datagen
