#pragma once

#include "engine/audio/SoundDecoder.h"

#include <cstdint>

namespace tov {
namespace audio {

// What a WAV file's "fmt " chunk said it holds.
enum EWavFormatKind : uint32_t {
    WAV_FORMAT_NONE = 0,
    WAV_FORMAT_PCM = 1,
    WAV_FORMAT_EXTENSIBLE = 2,
};

// The parts of a WAV file the decoder needs. The format block is laid out as the "fmt " chunk body
// (little-endian): 0 format tag, 2 channels, 4 sample rate, 8 average bytes per second, 12 block
// align, 14 bits per sample (all 16-bit but the 32-bit rate and average); the extensible form adds
// 16 extension size, 18 valid bits, 20 channel mask (32-bit) and 24 the 16-byte sub-format.
struct SWavHeader {
    uint32_t formatKind = WAV_FORMAT_NONE;
    uint8_t formatBlock[40] = {};
    // Bytes of the "data" chunk body as the file gives them.
    uint32_t dataSize = 0;
    // File position of the first data byte.
    uint32_t dataOffset = 0;

    uint16_t getFormatTag() const;
    uint16_t getChannels() const;
    uint32_t getSampleRate() const;
    uint16_t getBitsPerSample() const;
    // Speaker bits of the extensible form (4 front centre, 3 front left and right).
    uint32_t getChannelMask() const;
    // True when the extensible form's sub-format is integer PCM.
    bool hasPcmSubFormat() const;
};

// Reads a WAV file's chunks from the file's current position: "RIFF" ... "WAVE", then every chunk
// (identifiers compared without case, odd bodies followed by a pad byte; later "fmt " and "data"
// chunks replace earlier ones) until a chunk header cannot be read or skipped. True when a format
// and a non-empty data chunk were found; otherwise header is zeroed and the result is false.
bool parseWavHeader(io::IInputFile* file, SWavHeader& header);

// Decodes a PCM WAV file of one or two channels and 8 or 16 bits, plain or extensible.
class CWavDecoder : public ISoundDecoder {
public:
    // Keeps a reference to file and parses it from its current position; on success the file is
    // left at the first frame. A file that fails or holds another layout gives length 0.
    explicit CWavDecoder(io::IInputFile* file);

    // Positions the file at the first data byte; the seek's result.
    bool rewind() override;
    // Reads whole frames from the file's position, never past the end of the "data" chunk.
    uint32_t read(void* buffer, uint32_t frames) override;

    const SWavHeader& getHeader() const { return m_header; }

protected:
    ~CWavDecoder() override;

private:
    io::IInputFile* m_file;
    SWavHeader m_header;
};

// Finds WAV files by the extension "wav" or by their chunks.
class CWavSoundLoader : public ISoundLoader {
public:
    bool acceptsExtension(const core::CStringW& extension) override;
    // The chunk parse alone.
    bool acceptsContent(io::IInputFile* file) override;
    ISoundDecoder* createDecoder(io::IInputFile* file, const content::CCreationParams& params) override;

protected:
    ~CWavSoundLoader() override = default;
};

// Writes PCM WAV files for paths that contain ".wav" (case matters).
class CWavSoundWriter : public ISoundWriter {
public:
    bool accepts(const core::CStringW& path) override;
    // writeWav.
    bool write(io::IOutputFile* file, ISoundDecoder* decoder, uint32_t flags) override;

protected:
    ~CWavSoundWriter() override = default;
};

// Writes the 44-byte PCM header for the decoder's length and format, then its frames read from its
// current position (the decoder is not rewound) in blocks of 4096 bytes until read gives 0. False
// for a null file or decoder, a format without a sample size, a size the header cannot hold, or a
// write that stores fewer bytes than given.
bool writeWav(io::IOutputFile* file, ISoundDecoder* decoder);

} // namespace audio
} // namespace tov
