/*
 * Reads and writes uncompressed WAV sound. Parsing walks the chunks of the file once and records
 * where the sample data lies and what the format block says; the decoder then maps that to a
 * sample format code and hands out frames straight from the file, without a buffer of its own. The
 * file's position is the decoder's only read cursor, so whatever moves the file also moves the
 * decoder. A header that does not parse or a format that is not supported leaves the decoder with
 * length 0, which the loader turns into null. Writing goes the other way: one fixed-size header,
 * then blocks of frames until the decoder has no more.
 */
#include "engine/audio/WavDecoder.h"

#include "engine/core/ByteOrder.h"

#include <cstring>
#include <limits>

namespace tov {
namespace audio {

namespace {

constexpr uint32_t kFormatAreaSize = 40;
constexpr uint32_t kPcmBodySize = 16;
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr uint32_t kFrontCentre = 4;
constexpr uint32_t kFrontLeftRight = 3;
// 12 bytes of RIFF header, 8 + 16 for the format chunk and 8 for the head of the data chunk.
constexpr uint32_t kWavHeaderSize = 44;
constexpr uint32_t kWriteBlockBytes = 4096;
// The integer PCM sub-format identifier as it lies in the file.
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

using core::readLittleEndian16;
using core::readLittleEndian32;
using core::writeLittleEndian16;
using core::writeLittleEndian32;

// Compares four bytes without regard to ASCII case. Only the file's side is folded, so expected
// must be lower case: "RIFF" and "riff" both match "riff".
bool sameId(const uint8_t* id, const char* expected) {
    for (int i = 0; i < 4; ++i) {
        uint8_t c = id[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<uint8_t>(c - 'A' + 'a');
        }
        if (c != static_cast<uint8_t>(expected[i])) {
            return false;
        }
    }
    return true;
}

// A short read counts as failure. The count must fit a signed 32-bit value; the callers here ask
// for 40 bytes at most.
bool readExactly(io::IInputFile* file, void* buffer, uint32_t count) {
    return file->read(buffer, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
}

// Moves the file forward by count bytes; false when the target lies beyond what a position holds
// or the file refuses it.
bool skip(io::IInputFile* file, uint64_t count) {
    // The sum is made in 64 bits because a chunk may claim up to 4 GB: from position 2,000,000,000
    // a skip of 500,000,000 passes 2,147,483,647 and is refused instead of wrapping to a negative
    // position.
    const int64_t target = static_cast<int64_t>(file->getPosition()) + static_cast<int64_t>(count);
    if (target > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    return file->seek(static_cast<int32_t>(target), false);
}

// Takes over a format body the decoder can use and leaves the file just behind the body. A body
// that is too large, too short for its tag or of another tag leaves header as it was and lets the
// walk go on; only a failed read or skip clears walking.
void readFormatChunk(io::IInputFile* file, uint32_t bodySize, SWavHeader& header, bool& walking) {
    if (bodySize > kFormatAreaSize) {
        walking = skip(file, bodySize);
        return;
    }
    // Zeroed first, so a short body never leaves stale bytes in the fields it lacks.
    uint8_t area[kFormatAreaSize] = {};
    if (!readExactly(file, area, bodySize)) {
        walking = false;
        return;
    }
    const uint16_t tag = readLittleEndian16(area);
    if (tag == kTagPcm && bodySize >= kPcmBodySize) {
        header.formatKind = WAV_FORMAT_PCM;
        // Clears the fields behind the first 16 bytes, which an earlier extensible format chunk
        // may have filled.
        std::memset(header.formatBlock, 0, sizeof(header.formatBlock));
        std::memcpy(header.formatBlock, area, kPcmBodySize);
    } else if (tag == kTagExtensible && bodySize >= kFormatAreaSize) {
        header.formatKind = WAV_FORMAT_EXTENSIBLE;
        std::memcpy(header.formatBlock, area, kFormatAreaSize);
    }
}

// Only 8 or 16 bits with one or two channels have a code; 24-bit stereo, for example, gives
// SAMPLE_FORMAT_NONE, which the decoder treats as unusable.
uint32_t formatOf(uint32_t channels, uint32_t bits) {
    if (bits != 8 && bits != 16) {
        return SAMPLE_FORMAT_NONE;
    }
    if (channels == 1) {
        return bits == 16 ? Mono16 : Mono8;
    }
    if (channels == 2) {
        return bits == 16 ? Stereo16 : Stereo8;
    }
    return SAMPLE_FORMAT_NONE;
}

} // namespace

uint16_t SWavHeader::getFormatTag() const {
    return readLittleEndian16(formatBlock);
}

uint16_t SWavHeader::getChannels() const {
    return readLittleEndian16(formatBlock + 2);
}

uint32_t SWavHeader::getSampleRate() const {
    return readLittleEndian32(formatBlock + 4);
}

uint16_t SWavHeader::getBitsPerSample() const {
    return readLittleEndian16(formatBlock + 14);
}

// Meaningful for the extensible kind only; a PCM block is zero from byte 16 on, so the mask reads
// as 0 there.
uint32_t SWavHeader::getChannelMask() const {
    return readLittleEndian32(formatBlock + 20);
}

bool SWavHeader::hasPcmSubFormat() const {
    return std::memcmp(formatBlock + 24, kPcmSubFormat, sizeof(kPcmSubFormat)) == 0;
}

// Starts at the file's current position, while the data offset it stores is an absolute file
// position. Chunks may come in any order, and unknown ones are stepped over. When a data or usable
// format chunk occurs again, the later one replaces the earlier. On failure header is back at its
// defaults, so no half-filled header gets out.
bool parseWavHeader(io::IInputFile* file, SWavHeader& header) {
    header = SWavHeader();
    if (!file) {
        return false;
    }
    uint8_t riff[12];
    if (!readExactly(file, riff, sizeof(riff)) || !sameId(riff, "riff") || !sameId(riff + 8, "wave")) {
        return false;
    }
    bool walking = true;
    while (walking) {
        uint8_t chunk[8];
        // Running out of chunk heads is the normal end of the walk; whether the file is usable is
        // decided below from what was collected.
        if (!readExactly(file, chunk, sizeof(chunk))) {
            break;
        }
        const uint32_t bodySize = readLittleEndian32(chunk + 4);
        if (sameId(chunk, "fmt ")) {
            readFormatChunk(file, bodySize, header, walking);
        } else if (sameId(chunk, "data")) {
            header.dataOffset = static_cast<uint32_t>(file->getPosition());
            // A cut file has the data it holds, whatever the chunk claims.
            const int64_t held = static_cast<int64_t>(file->getSize()) - header.dataOffset;
            // With 1000 bytes in the file, data starting at 44 and a claim of 2000, held is 956
            // and becomes the size. A negative held counts as 0, which makes the header invalid.
            header.dataSize =
                held < static_cast<int64_t>(bodySize) ? static_cast<uint32_t>(held > 0 ? held : 0) : bodySize;
            // The skip uses the claimed size, so in a cut file it fails or the next chunk read
            // does. Either ends the walk but keeps the data already recorded.
            walking = skip(file, bodySize);
        } else {
            walking = skip(file, bodySize);
        }
        // RIFF chunks are padded to an even length and the pad byte is not counted in the size: a
        // body of 5 bytes takes up 6. Without this step the next chunk head would be read one byte
        // early.
        if (walking && (bodySize & 1) != 0) {
            walking = skip(file, 1);
        }
    }
    const bool valid = header.dataSize > 0 && header.dataOffset > 0 &&
                       (header.formatKind == WAV_FORMAT_PCM || header.formatKind == WAV_FORMAT_EXTENSIBLE);
    if (!valid) {
        header = SWavHeader();
    }
    return valid;
}

// Each early return leaves m_length at 0, the mark of an unusable decoder that keepIfUsable checks
// for.
CWavDecoder::CWavDecoder(io::IInputFile* file) : m_file(IReferenceCounted::addRefIfNotNull(file)) {
    if (!parseWavHeader(m_file, m_header)) {
        return;
    }
    const uint32_t channels = m_header.getChannels();
    uint32_t format = formatOf(channels, m_header.getBitsPerSample());
    if (m_header.formatKind == WAV_FORMAT_EXTENSIBLE) {
        const uint32_t mask = m_header.getChannelMask();
        // The sample format codes carry no speaker positions, so an extensible file is taken only
        // when its mask names the plain mono or stereo layout.
        const bool layoutKnown =
            (channels == 1 && mask == kFrontCentre) || (channels == 2 && mask == kFrontLeftRight);
        if (!layoutKnown || !m_header.hasPcmSubFormat()) {
            format = SAMPLE_FORMAT_NONE;
        }
    }
    if (format == SAMPLE_FORMAT_NONE) {
        return;
    }
    m_channels = static_cast<int32_t>(channels);
    m_sampleRate = static_cast<int32_t>(m_header.getSampleRate());
    m_format = format;
    // getBytesPerFrame works from the channels and format set just above, so they must come first;
    // a known format also keeps the divisor above 0. A tail shorter than a frame is dropped: 10
    // bytes of 16-bit stereo give 10 / 4 = 2 frames.
    m_length = m_header.dataSize / getBytesPerFrame();
    m_name = core::CString(m_file->getPath());
    // The chunk walk left the file past the last chunk; a fresh decoder starts at its first frame.
    rewind();
}

CWavDecoder::~CWavDecoder() {
    releaseAndClear(m_file);
}

bool CWavDecoder::rewind() {
    // A larger offset would turn negative in the signed position that seek takes.
    if (!m_file || m_header.dataOffset > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return false;
    }
    return m_file->seek(static_cast<int32_t>(m_header.dataOffset), false);
}

uint32_t CWavDecoder::read(void* buffer, uint32_t frames) {
    const uint32_t bytesPerFrame = getBytesPerFrame();
    if (!m_file || m_length == 0 || bytesPerFrame == 0) {
        return 0;
    }
    const int64_t position = m_file->getPosition();
    // Chunks may follow the samples, so reading stops at the end of the data and not at the end of
    // the file.
    const int64_t end = static_cast<int64_t>(m_header.dataOffset) + m_header.dataSize;
    if (position < 0 || position >= end) {
        return 0;
    }
    const uint64_t remaining = static_cast<uint64_t>(end - position) / bytesPerFrame;
    uint64_t wanted = frames < remaining ? frames : remaining;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t bytesLeft = wanted * bytesPerFrame;
    uint64_t bytesRead = 0;
    // Reads in chunks a signed 32-bit count can carry.
    while (bytesLeft > 0) {
        const int32_t chunk = static_cast<int32_t>(bytesLeft < (1u << 30) ? bytesLeft : (1u << 30));
        const int32_t got = m_file->read(out + bytesRead, chunk);
        if (got <= 0) {
            break;
        }
        bytesRead += static_cast<uint64_t>(got);
        bytesLeft -= static_cast<uint64_t>(got);
        if (got < chunk) {
            break;
        }
    }
    // Rounds down, so a frame cut off by a short read is not reported to the caller.
    return static_cast<uint32_t>(bytesRead / bytesPerFrame);
}

bool CWavSoundLoader::acceptsExtension(const core::CStringW& extension) {
    return extension == u"wav";
}

// Walks the whole file and leaves it moved. True means a valid header only; createDecoder can
// still give null, as for 24-bit samples.
bool CWavSoundLoader::acceptsContent(io::IInputFile* file) {
    SWavHeader header;
    return parseWavHeader(file, header);
}

ISoundDecoder* CWavSoundLoader::createDecoder(io::IInputFile* file, const content::CCreationParams&) {
    return keepIfUsable(new CWavDecoder(file));
}

bool CWavSoundWriter::accepts(const core::CStringW& path) {
    return path.find(".wav") >= 0;
}

bool CWavSoundWriter::write(io::IOutputFile* file, ISoundDecoder* decoder, uint32_t) {
    return writeWav(file, decoder);
}

// The sizes go into the header before any frame is read and come from the decoder's full length,
// so they match the body only when the decoder stands at its first frame and reads through to its
// end. On false, file may already hold part of the output.
bool writeWav(io::IOutputFile* file, ISoundDecoder* decoder) {
    if (!file || !decoder) {
        return false;
    }
    const uint32_t bytesPerFrame = decoder->getBytesPerFrame();
    const uint32_t bytesPerSample = getBytesPerSample(decoder->getFormat());
    const uint64_t decodedSize = decoder->getDecodedSize();
    // The RIFF size leaves out its own 8-byte head: 1000 bytes of samples give 1000 + 36 = 1036.
    // It is the larger of the two sizes written, so checking it in 64 bits covers both narrowing
    // casts.
    const uint64_t riffSize = decodedSize + (kWavHeaderSize - 8);
    if (bytesPerFrame == 0 || riffSize > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    const uint32_t sampleRate = static_cast<uint32_t>(decoder->getSampleRate());
    uint8_t header[kWavHeaderSize];
    std::memcpy(header, "RIFF", 4);
    writeLittleEndian32(header + 4, static_cast<uint32_t>(riffSize));
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    writeLittleEndian32(header + 16, kPcmBodySize);
    writeLittleEndian16(header + 20, kTagPcm);
    writeLittleEndian16(header + 22, static_cast<uint32_t>(decoder->getChannels()));
    writeLittleEndian32(header + 24, sampleRate);
    // Bytes per second: 44100 frames of 4 bytes give 176400.
    writeLittleEndian32(header + 28, sampleRate * bytesPerFrame);
    writeLittleEndian16(header + 32, bytesPerFrame);
    writeLittleEndian16(header + 34, bytesPerSample * 8);
    std::memcpy(header + 36, "data", 4);
    writeLittleEndian32(header + 40, static_cast<uint32_t>(decodedSize));
    if (file->write(header, sizeof(header)) != static_cast<int32_t>(sizeof(header))) {
        return false;
    }
    uint8_t block[kWriteBlockBytes];
    // Whole frames only, so no frame is split between blocks: 4096 / 4 = 1024 frames of 16-bit
    // stereo. The check for 0 bytes per frame above keeps this division valid.
    const uint32_t framesPerBlock = kWriteBlockBytes / bytesPerFrame;
    for (;;) {
        const uint32_t frames = decoder->read(block, framesPerBlock);
        if (frames == 0) {
            return true;
        }
        const int32_t bytes = static_cast<int32_t>(frames * bytesPerFrame);
        if (file->write(block, bytes) != bytes) {
            return false;
        }
    }
}

} // namespace audio
} // namespace tov
