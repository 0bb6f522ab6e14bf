/*
 * Derives the byte sizes of decoded sound from format, channels and frame count, and turns away
 * decoders that have no frames.
 */
#include "engine/audio/SoundDecoder.h"

namespace tov {
namespace audio {

uint32_t getBytesPerSample(uint32_t format) {
    switch (format) {
    case Mono8:
    case Stereo8:
        return 1;
    case Mono16:
    case Stereo16:
        return 2;
    default:
        return 0;
    }
}

uint32_t ISoundDecoder::read(void*, uint32_t) {
    return 0;
}

uint32_t ISoundDecoder::getBytesPerFrame() const {
    if (m_channels <= 0) {
        return 0;
    }
    return getBytesPerSample(m_format) * static_cast<uint32_t>(m_channels);
}

uint64_t ISoundDecoder::getDecodedSize() const {
    // Widened before multiplying: 4 bytes per frame times 1,500,000,000 frames is 6,000,000,000,
    // more than 32 bits hold.
    return static_cast<uint64_t>(getBytesPerFrame()) * m_length;
}

ISoundDecoder* keepIfUsable(ISoundDecoder* decoder) {
    if (decoder && decoder->getLength() == 0) {
        decoder->release();
        return nullptr;
    }
    return decoder;
}

} // namespace audio
} // namespace tov
