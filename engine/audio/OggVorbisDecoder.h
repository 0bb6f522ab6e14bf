#pragma once

#include "engine/audio/SoundDecoder.h"

#include <vorbis/vorbisfile.h>

namespace tov {
namespace audio {

// Decodes mono and stereo Ogg Vorbis files to 16-bit samples through vorbisfile's callbacks over
// the engine's input file.
class COggVorbisDecoder : public ISoundDecoder {
public:
    // Keeps a reference to file and opens the stream from the file's current position. More than
    // two channels, a length of 0, or a length or decoded size beyond 32 bits give length 0.
    explicit COggVorbisDecoder(io::IInputFile* file);

    // Seeks to frame 0; false when not open or the seek fails.
    bool rewind() override;
    // Decodes up to frames frames; a decoding error ends the read with what was decoded.
    uint32_t read(void* buffer, uint32_t frames) override;

protected:
    ~COggVorbisDecoder() override;

private:
    io::IInputFile* m_file;
    OggVorbis_File m_state;
    bool m_open = false;
};

// Finds Ogg Vorbis files by the extension "ogg" or by what vorbisfile makes of their content.
class COggSoundLoader : public ISoundLoader {
public:
    bool acceptsExtension(const core::CStringW& extension) override;
    // True when vorbisfile opens the file and reports stream information.
    bool acceptsContent(io::IInputFile* file) override;
    ISoundDecoder* createDecoder(io::IInputFile* file, const content::CCreationParams& params) override;

protected:
    ~COggSoundLoader() override = default;
};

} // namespace audio
} // namespace tov
