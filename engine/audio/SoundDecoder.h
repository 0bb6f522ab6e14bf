#pragma once

#include "engine/core/CreationParams.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"
#include "engine/io/Files.h"

#include <cstdint>

namespace tov {
namespace audio {

// Sample format codes shared by decoders and drivers. 8-bit samples are unsigned, 16-bit ones
// signed little-endian; stereo frames interleave left and right.
enum ESampleFormat : uint32_t {
    SAMPLE_FORMAT_NONE = 0,
    Mono8 = 1,
    Stereo8 = 2,
    Mono16 = 3,
    Stereo16 = 4,
};

// Bytes of one sample of the format: 1 for the 8-bit codes, 2 for the 16-bit ones, 0 for any other.
uint32_t getBytesPerSample(uint32_t format);

// Hands out the PCM frames of one sound in order. Plain count (1 at creation, for the caller).
// A decoder of length 0 is unusable.
class ISoundDecoder : public IReferenceCounted {
public:
    ISoundDecoder() = default;

    // Back to the first frame; true when done. The base has nothing to rewind and says true.
    virtual bool rewind() { return true; }
    // Writes up to frames whole interleaved frames into buffer; returns the frames written. Fewer
    // than asked only at the end of the sound or on a decoding error, then 0 until rewind. The base
    // has no frames.
    virtual uint32_t read(void* buffer, uint32_t frames);

    // The decoded file's path (each wide character's low byte); empty until a decoder succeeds.
    const core::CString& getName() const { return m_name; }
    int32_t getChannels() const { return m_channels; }
    // Frames per second.
    int32_t getSampleRate() const { return m_sampleRate; }
    // The ESampleFormat code.
    uint32_t getFormat() const { return m_format; }
    // Sample frames in the whole sound.
    uint32_t getLength() const { return m_length; }
    // Bytes per sample x channels; 0 for an unknown format or no channels.
    uint32_t getBytesPerFrame() const;
    // Bytes per frame x length, in 64 bits so that it cannot wrap.
    uint64_t getDecodedSize() const;

protected:
    ~ISoundDecoder() override = default;

    core::CString m_name;
    int32_t m_channels = 0;
    int32_t m_sampleRate = 0;
    uint32_t m_format = SAMPLE_FORMAT_NONE;
    uint32_t m_length = 0;
};

// decoder when its length is above 0; otherwise releases it and gives null.
ISoundDecoder* keepIfUsable(ISoundDecoder* decoder);

// Recognises one sound file format and makes its decoders. Plain count.
class ISoundLoader : public IReferenceCounted {
public:
    // True when extension (lower case, without the dot) is this format's.
    virtual bool acceptsExtension(const core::CStringW& extension) = 0;
    // Probes the file from its current position; true when it holds this format. Moves the file.
    virtual bool acceptsContent(io::IInputFile* file) = 0;
    // A decoder over file (it keeps a reference) with count 1 for the caller, or null when the
    // file does not decode or has length 0. The parameters are not used.
    virtual ISoundDecoder* createDecoder(io::IInputFile* file, const content::CCreationParams& params) = 0;

protected:
    ~ISoundLoader() override = default;
};

// Stores a decoder's frames in one file format. Plain count.
class ISoundWriter : public IReferenceCounted {
public:
    // True when this writer takes output files of this path.
    virtual bool accepts(const core::CStringW& path) = 0;
    // Writes the decoder's frames from its current position into file; false when a write
    // fails. flags are not used.
    virtual bool write(io::IOutputFile* file, ISoundDecoder* decoder, uint32_t flags) = 0;

protected:
    ~ISoundWriter() override = default;
};

} // namespace audio
} // namespace tov
