/*
 * Finds a decoder or a writer for a sound file by asking the registered format handlers in turn.
 * Decoding makes two passes over the loaders: the first goes by the path's extension, the second
 * by a probe of the content, so a misnamed file can still load. All attempts share one file object
 * and its position, which is why it is put back to the start before each of them. Each list entry
 * holds one reference, given back by the destructor.
 */
#include "engine/audio/SoundLoaderRegistry.h"

#include "engine/audio/OggVorbisDecoder.h"
#include "engine/audio/WavDecoder.h"
#include "engine/core/Logger.h"
#include "engine/core/Paths.h"

namespace tov {
namespace audio {

CSoundLoaderRegistry::CSoundLoaderRegistry() {
    // The registry takes its own references: the creation references are dropped here.
    ISoundLoader* wavLoader = new CWavSoundLoader();
    addLoader(wavLoader);
    wavLoader->release();
    // The list keeps the writer's creation reference, so there is no release here as there is for
    // the loaders.
    m_writers.push_back(new CWavSoundWriter());
    ISoundLoader* oggLoader = new COggSoundLoader();
    addLoader(oggLoader);
    oggLoader->release();
}

CSoundLoaderRegistry::~CSoundLoaderRegistry() {
    for (ISoundLoader* loader : m_loaders) {
        loader->release();
    }
    for (ISoundWriter* writer : m_writers) {
        writer->release();
    }
}

// A loader added twice gets two entries with a reference each, so the destructor's releases still
// balance.
void CSoundLoaderRegistry::addLoader(ISoundLoader* loader) {
    if (loader) {
        loader->addRef();
        m_loaders.push_back(loader);
    }
}

ISoundDecoder* CSoundLoaderRegistry::createDecoder(io::IInputFile* file,
                                                   const content::CCreationParams& params) {
    if (!file) {
        return nullptr;
    }
    core::CStringW extension = core::getFileExtension(file->getPath());
    extension.makeLower();
    for (ISoundLoader* loader : m_loaders) {
        if (loader->acceptsExtension(extension)) {
            file->seek(0, false);
            if (ISoundDecoder* decoder = loader->createDecoder(file, params)) {
                return decoder;
            }
        }
    }
    // A loader whose extension matched but whose decoder failed gets its chance here again.
    for (ISoundLoader* loader : m_loaders) {
        file->seek(0, false);
        if (loader->acceptsContent(file)) {
            // The probe has read from the file, and the decoder needs it from the first byte
            // again.
            file->seek(0, false);
            if (ISoundDecoder* decoder = loader->createDecoder(file, params)) {
                return decoder;
            }
        }
    }
    core::getLogger()->log(u"Can't load sound: " + file->getPath(), core::LOG_ERROR);
    return nullptr;
}

bool CSoundLoaderRegistry::writeSound(ISoundDecoder* decoder, io::IOutputFile* file) {
    if (!file) {
        return false;
    }
    for (ISoundWriter* writer : m_writers) {
        if (writer->accepts(file->getPath()) && writer->write(file, decoder, 0)) {
            return true;
        }
    }
    return false;
}

} // namespace audio
} // namespace tov
