#pragma once

#include "engine/audio/SoundDecoder.h"
#include "engine/core/Array.h"
#include "engine/core/EventHandler.h"

namespace tov {
namespace audio {

// The sound-file loaders and writers the audio drivers decode and write sounds with. Reference
// counted; it handles no events. The engine services own the process's one registry, used on the
// main thread only.
class CSoundLoaderRegistry : public IEventHandler {
public:
    // Registers, in this order, the WAV loader, the WAV writer and the Ogg Vorbis loader.
    CSoundLoaderRegistry();

    // A decoder for file with count 1 for the caller, or null (nothing is logged): first the
    // loaders that take the path's extension (after the last '.' that follows the last separator,
    // lower-cased), then every loader whose content probe accepts the file, each in registration
    // order, the file put back at its start before each probe and each attempt.
    ISoundDecoder* createDecoder(io::IInputFile* file, const content::CCreationParams& params);
    // Appends loader with a reference of its own; null is ignored.
    void addLoader(ISoundLoader* loader);
    // Writes the decoder's frames with the first writer that takes the file's path and succeeds;
    // false for a null file or when none succeeds.
    bool writeSound(ISoundDecoder* decoder, io::IOutputFile* file);

protected:
    // Releases every loader and writer.
    ~CSoundLoaderRegistry() override;

private:
    core::CArray<ISoundLoader*> m_loaders;
    core::CArray<ISoundWriter*> m_writers;
};

} // namespace audio
} // namespace tov
