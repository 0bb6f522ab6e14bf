/*
 * Decodes Ogg Vorbis through vorbisfile, whose callbacks read, seek and tell on the engine's input
 * file passed along as the opaque source. The decoder's constructor opens the stream and settles
 * channels, rate, format and length; a file it cannot use ends up closed with length 0, and rewind
 * and read then refuse. The loader probes content through the same callbacks with a temporary
 * state.
 */
#include "engine/audio/OggVorbisDecoder.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace tov {
namespace audio {

namespace {

size_t readCallback(void* buffer, size_t size, size_t count, void* source) {
    io::IInputFile* file = static_cast<io::IInputFile*>(source);
    const uint64_t wanted = static_cast<uint64_t>(size) * count;
    // The file's read takes a signed 32-bit count, so a larger request is cut to 2147483647 bytes
    // and answered with a short read.
    const int32_t chunk =
        static_cast<int32_t>(wanted < static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                                 ? wanted
                                 : static_cast<uint64_t>(std::numeric_limits<int32_t>::max()));
    const int32_t got = file->read(buffer, chunk);
    // A negative result would become a huge size_t, so failure is reported as 0 bytes.
    return got > 0 ? static_cast<size_t>(got) : 0;
}

int seekCallback(void* source, ogg_int64_t offset, int whence) {
    io::IInputFile* file = static_cast<io::IInputFile*>(source);
    // Positions are 32-bit: only the offset's low 32 bits are used.
    const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(offset));
    bool moved = false;
    switch (whence) {
    case SEEK_SET:
        moved = file->seek(low, false);
        break;
    case SEEK_CUR:
        moved = file->seek(low, true);
        break;
    case SEEK_END: {
        // An end-relative seek becomes an absolute one: size 1000 and offset -100 give 900. The
        // sum is made in 64 bits so that it cannot wrap before the range check.
        const int64_t target = static_cast<int64_t>(file->getSize()) + low;
        moved = target >= 0 && target <= std::numeric_limits<int32_t>::max() &&
                file->seek(static_cast<int32_t>(target), false);
        break;
    }
    default:
        break;
    }
    return moved ? 0 : -1;
}

// The decoder releases the file itself.
int closeCallback(void*) {
    return 0;
}

long tellCallback(void* source) {
    return static_cast<io::IInputFile*>(source)->getPosition();
}

const ov_callbacks kCallbacks = {&readCallback, &seekCallback, &closeCallback, &tellCallback};

} // namespace

COggVorbisDecoder::COggVorbisDecoder(io::IInputFile* file)
    : m_file(IReferenceCounted::addRefIfNotNull(file)) {
    std::memset(&m_state, 0, sizeof(m_state));
    // When the open fails vorbisfile has already cleared its state, so m_open stays false and the
    // destructor does not clear it again.
    if (!m_file || ov_open_callbacks(m_file, &m_state, nullptr, 0, kCallbacks) != 0) {
        return;
    }
    m_open = true;
    const vorbis_info* info = ov_info(&m_state, -1);
    if (info) {
        m_channels = info->channels;
        m_sampleRate = static_cast<int32_t>(info->rate);
        m_format = info->channels == 1 ? Mono16 : info->channels == 2 ? Stereo16 : SAMPLE_FORMAT_NONE;
    }
    if (m_format != SAMPLE_FORMAT_NONE) {
        const ogg_int64_t total = ov_pcm_total(&m_state, -1);
        // Widened before multiplying so the product cannot wrap: at 4 bytes a frame, 16-bit stereo
        // fits up to 1073741823 frames.
        const uint64_t decodedSize = total > 0 ? static_cast<uint64_t>(total) * getBytesPerFrame() : 0;
        // Lengths and sizes travel as 32-bit values: a sound beyond them is refused, not cut.
        if (total > 0 && decodedSize <= std::numeric_limits<uint32_t>::max()) {
            m_length = static_cast<uint32_t>(total);
            m_name = core::CString(m_file->getPath());
        }
    }
    // Length 0 gathers every refusal above: no stream information, an unsupported channel count,
    // an unknown or empty length, or one too large. The state is cleared here because the
    // destructor clears only an open one.
    if (m_length == 0) {
        ov_clear(&m_state);
        m_open = false;
    }
}

COggVorbisDecoder::~COggVorbisDecoder() {
    if (m_open) {
        ov_clear(&m_state);
    }
    releaseAndClear(m_file);
}

bool COggVorbisDecoder::rewind() {
    return m_open && ov_pcm_seek(&m_state, 0) == 0;
}

uint32_t COggVorbisDecoder::read(void* buffer, uint32_t frames) {
    if (!m_open) {
        return 0;
    }
    const uint32_t bytesPerFrame = getBytesPerFrame();
    const uint64_t wanted = static_cast<uint64_t>(frames) * bytesPerFrame;
    char* out = static_cast<char*>(buffer);
    uint64_t got = 0;
    // One ov_read call may return far less than asked, so the loop goes on until the request is
    // met, the stream ends or an error comes. The arguments 0, 2, 1 ask for little-endian, 16-bit,
    // signed samples.
    while (got < wanted) {
        const uint64_t left = wanted - got;
        const int chunk = static_cast<int>(left < (1u << 30) ? left : (1u << 30));
        int bitstream = 0;
        const long result = ov_read(&m_state, out + got, chunk, 0, 2, 1, &bitstream);
        if (result <= 0) {
            break;
        }
        got += static_cast<uint64_t>(result);
    }
    return static_cast<uint32_t>(got / bytesPerFrame);
}

bool COggSoundLoader::acceptsExtension(const core::CStringW& extension) {
    return extension == u"ogg";
}

bool COggSoundLoader::acceptsContent(io::IInputFile* file) {
    if (!file) {
        return false;
    }
    OggVorbis_File state;
    std::memset(&state, 0, sizeof(state));
    if (ov_open_callbacks(file, &state, nullptr, 0, kCallbacks) != 0) {
        return false;
    }
    const bool informed = ov_info(&state, -1) != nullptr;
    // Clearing calls closeCallback, which does nothing, so the caller's file stays open after the
    // probe.
    ov_clear(&state);
    return informed;
}

ISoundDecoder* COggSoundLoader::createDecoder(io::IInputFile* file, const content::CCreationParams&) {
    return keepIfUsable(new COggVorbisDecoder(file));
}

} // namespace audio
} // namespace tov
