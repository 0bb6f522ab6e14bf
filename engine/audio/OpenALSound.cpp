/*
 * Turns decoded audio into audible OpenAL sources in two ways. A short sound is decoded once into
 * memory, uploaded to a pooled buffer and shared by its clones, each of which borrows a source
 * from play to stop. A streamed sound cycles four buffers: play only rewinds the decoder and
 * raises a flag, and the driver's update pass then calls refill, which decodes blocks, queues them
 * and starts the source. Flags and queue are shared between the two threads under the driver's
 * active-streams mutex. Sources and buffers go back to the driver's pools before the driver
 * reference is dropped.
 */
#include "engine/audio/OpenALSound.h"

#include "engine/audio/OpenALAudioDriver.h"
#include "engine/core/Logger.h"
#include "engine/io/ContentManager.h"

#include <mutex>
#include <new>

namespace tov {
namespace audio {

namespace {

void logError(const char* message) {
    core::getLogger()->log(message, core::LOG_ERROR);
}

} // namespace

// The result 0 doubles as the refusal mark: COpenALBuffer leaves its buffer unfilled on it, and a
// stream's play fails on it.
ALenum getOpenALFormat(uint32_t format) {
    switch (format) {
    case Mono8:
        return AL_FORMAT_MONO8;
    case Stereo8:
        return AL_FORMAT_STEREO8;
    case Mono16:
        return AL_FORMAT_MONO16;
    case Stereo16:
        return AL_FORMAT_STEREO16;
    default:
        return 0;
    }
}

// A constructor cannot return failure, so each early return leaves the null samples that mark it.
// The fields are filled in only after the whole length was read, so a partly decoded sound is
// never visible.
CSoundData::CSoundData(ISoundDecoder* decoder) {
    if (!decoder || decoder->getLength() == 0 || decoder->getFormat() == 0 || decoder->getSampleRate() <= 0 ||
        decoder->getChannels() <= 0 || !decoder->rewind()) {
        return;
    }
    // The size is computed in 64 bits and checked before it is narrowed to the 32-bit m_size. Five
    // minutes of 16-bit stereo at 44100 Hz take 300 * 44100 * 4 = 52,920,000 bytes.
    const uint64_t size = decoder->getDecodedSize();
    if (size > UINT32_MAX) {
        return;
    }
    uint8_t* samples = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (!samples) {
        return;
    }
    if (decoder->read(samples, decoder->getLength()) != decoder->getLength()) {
        delete[] samples;
        return;
    }
    m_samples = samples;
    m_size = static_cast<uint32_t>(size);
    m_name = decoder->getName();
    m_channels = decoder->getChannels();
    m_sampleRate = decoder->getSampleRate();
    m_format = decoder->getFormat();
    m_length = decoder->getLength();
}

CSoundData::~CSoundData() {
    delete[] m_samples;
}

COpenALBuffer::COpenALBuffer(COpenALAudioDriver* driver, CSoundData* data) : m_driver(driver) {
    m_driver->addRef();
    if (!m_driver->acquireBuffers(1, &m_name)) {
        m_name = 0;
    }
    // The format is checked after the name was taken, so a buffer with an unsupported format still
    // owns its name until the destructor returns it. An empty pool ends the constructor without a
    // log line from here.
    const ALenum format = getOpenALFormat(data->getFormat());
    if (format == 0) {
        logError("Unsupported OpenAL buffer format");
        return;
    }
    if (m_name == 0) {
        return;
    }
    IOpenALApi* api = m_driver->getApi();
    if (void* entry = m_driver->getBufferDataStatic()) {
        api->bufferDataStatic(entry, m_name, format, data->getSamples(),
                              static_cast<ALsizei>(data->getSize()), data->getSampleRate());
        // OpenAL plays this memory itself: it lives as long as the buffer.
        data->addRef();
        m_data = data;
    } else {
        api->bufferData(m_name, format, data->getSamples(), static_cast<ALsizei>(data->getSize()),
                        data->getSampleRate());
    }
}

COpenALBuffer::~COpenALBuffer() {
    m_driver->releaseBuffers(1, &m_name);
    releaseAndClear(m_data);
    m_driver->release();
}

COpenALSound::COpenALSound(COpenALAudioDriver* driver, COpenALBuffer* buffer,
                           const content::CCreationParams& params)
    : ISound(params, 0), m_driver(driver), m_buffer(buffer) {
    m_driver->addRef();
    m_buffer->addRef();
}

// The source must let go of the buffer before the buffer reference is dropped, since that may be
// the last one and put the name back in the pool for another sound to fill.
COpenALSound::~COpenALSound() {
    stop();
    m_buffer->release();
    // Last: the driver's pools took the source and buffer back above.
    m_driver->release();
}

// Volume and looping are written straight to the fields because the copy has no source yet; its
// first play sends them to OpenAL. The copy starts stopped, whatever this sound is doing.
ISound* COpenALSound::clone() const {
    COpenALSound* copy = new COpenALSound(m_driver, m_buffer, getCreationParams());
    copy->m_volume = m_volume;
    copy->m_looping = m_looping;
    return copy;
}

// Asks OpenAL instead of keeping a flag, so a sound that ran to its end reports stopped by itself.
// It still holds its source then, until stop or the destructor gives it back.
int32_t COpenALSound::getState() {
    if (m_source == 0) {
        return SOUND_STOPPED;
    }
    switch (m_driver->getApi()->getSourcei(m_source, AL_SOURCE_STATE)) {
    case AL_PLAYING:
        return SOUND_PLAYING;
    case AL_PAUSED:
        return SOUND_PAUSED;
    default:
        return SOUND_STOPPED;
    }
}

bool COpenALSound::play() {
    IOpenALApi* api = m_driver->getApi();
    if (m_source == 0) {
        m_source = m_driver->acquireSource();
        if (m_source == 0) {
            return false;
        }
        // A pooled source may carry the settings of the sound that used it before, and setters
        // called without a source only stored their values, so everything is sent again here.
        api->sourcei(m_source, AL_BUFFER, static_cast<ALint>(m_buffer->getName()));
        api->sourcef(m_source, AL_GAIN, m_volume);
        api->sourcei(m_source, AL_LOOPING, m_looping ? AL_TRUE : AL_FALSE);
        api->source3f(m_source, AL_POSITION, m_position[0], m_position[1], m_position[2]);
    }
    api->sourcePlay(m_source);
    return true;
}

void COpenALSound::stop() {
    if (m_source == 0) {
        return;
    }
    IOpenALApi* api = m_driver->getApi();
    // The order matters: OpenAL refuses to change the buffer of a playing or paused source, and
    // the source must be detached before another sound can take it from the pool.
    api->sourceStop(m_source);
    api->sourcei(m_source, AL_BUFFER, 0);
    m_driver->releaseSource(m_source);
    m_source = 0;
}

void COpenALSound::setPaused(bool paused) {
    if (m_source == 0) {
        return;
    }
    if (paused) {
        m_driver->getApi()->sourcePause(m_source);
    } else {
        m_driver->getApi()->sourcePlay(m_source);
    }
}

void COpenALSound::setVolume(float volume) {
    m_volume = volume;
    if (m_source != 0) {
        m_driver->getApi()->sourcef(m_source, AL_GAIN, volume);
    }
}

void COpenALSound::setLooping(bool looping) {
    m_looping = looping;
    if (m_source != 0) {
        m_driver->getApi()->sourcei(m_source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    }
}

COpenALStreamedSound::COpenALStreamedSound(COpenALAudioDriver* driver, ISoundDecoder* decoder,
                                           const content::CCreationParams& params, uint32_t blockLength)
    : ISound(params, content::CONTENT_FLAG_UNCACHED), m_driver(driver),
      m_format(getOpenALFormat(decoder->getFormat())), m_decoder(decoder), m_blockLength(blockLength) {
    m_driver->addRef();
    m_decoder->addRef();
    // A stream that gets no buffers is still constructed; m_hasBuffers makes its play fail and
    // keeps the destructor from returning names it never had.
    m_hasBuffers = m_driver->acquireBuffers(4, m_buffers);
    if (!m_hasBuffers) {
        m_buffers[0] = m_buffers[1] = m_buffers[2] = m_buffers[3] = 0;
    }
}

COpenALStreamedSound::~COpenALStreamedSound() {
    // This comes first: once the stream is out of the driver's lists no update can reach it, so
    // the source, the block and the decoder can be torn down without the lock.
    if (m_registered) {
        m_driver->unregisterStream(this);
    }
    IOpenALApi* api = m_driver->getApi();
    if (m_source != 0) {
        api->sourceStop(m_source);
        api->sourcei(m_source, AL_BUFFER, 0);
        m_driver->releaseSource(m_source);
    }
    if (m_hasBuffers) {
        m_driver->releaseBuffers(4, m_buffers);
    }
    releaseAndClear(m_decoder);
    delete[] m_block;
    m_driver->release();
}

ISound* COpenALStreamedSound::clone() const {
    // A stream cannot share its decoder: the copy is the same name loaded again, so it decodes
    // the file on its own.
    content::CContentManager* owner = getCreationParams().getOwner();
    if (!owner) {
        return nullptr;
    }
    content::IContentObject* loaded =
        owner->requestContent(content::CONTENT_TYPE_SOUND, getCreationParams().getName(), true);
    ISound* copy = dynamic_cast<ISound*>(loaded);
    // Content that is not a sound is released here, because the caller only gets null and could
    // not do it.
    if (!copy) {
        if (loaded) {
            loaded->release();
        }
        return nullptr;
    }
    copy->setVolume(m_volume);
    copy->setLooping(m_looping);
    return copy;
}

// Answers from the stream's own flags, not from OpenAL: between play and the first refill the
// source has nothing queued, and it may run dry between two updates, yet the stream counts as
// playing.
int32_t COpenALStreamedSound::getState() {
    if (m_source == 0) {
        return SOUND_STOPPED;
    }
    if (m_paused) {
        return SOUND_PAUSED;
    }
    return m_playing ? SOUND_PLAYING : SOUND_STOPPED;
}

bool COpenALStreamedSound::play() {
    // Without buffers the stream would never start yet report playing for ever.
    if (!m_decoder || m_format == 0 || !m_hasBuffers) {
        logError("Failed to play streamed sound");
        return false;
    }
    // The block is allocated at the first play and reused by every later block and replay. With
    // 22050 frames of 16-bit stereo it takes 22050 * 4 = 88200 bytes.
    if (!m_block) {
        const uint64_t bytes = static_cast<uint64_t>(m_blockLength) * m_decoder->getBytesPerFrame();
        m_block = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
        if (!m_block) {
            logError("Failed to play streamed sound");
            return false;
        }
    }
    // Sources are taken with the pool's lock alone; only this thread ever sets the source.
    if (m_source == 0) {
        m_source = m_driver->acquireSource();
        if (m_source == 0) {
            return false;
        }
    }
    {
        // Held from the stop to the last flag, so a refill sees either the old playback or the new
        // one, never a rewound decoder with an old queue. The nested stop locks the same mutex
        // again, which works because it is re-entrant.
        std::lock_guard<core::CMutex> lock(*m_driver->getActiveStreamsMutex());
        // Empties the queue of an earlier playback, so that all four buffers are free to be filled
        // again. It also clears the playing flag, which therefore stays false if the rewind below
        // fails.
        stop();
        IOpenALApi* api = m_driver->getApi();
        api->sourcef(m_source, AL_GAIN, m_volume);
        // Looping is done by rewinding the decoder, so the source itself never loops.
        api->sourcei(m_source, AL_LOOPING, AL_FALSE);
        if (!m_decoder->rewind()) {
            return false;
        }
        m_playing = true;
        m_paused = false;
        // No block is decoded here; the next update fills the buffers and starts the source, so
        // play returns without waiting for the decoder.
        m_primePending = true;
    }
    // Outside the active-streams mutex: the pending-streams mutex is never taken inside it.
    if (!m_registered) {
        m_driver->registerStream(this);
        m_registered = true;
    }
    return true;
}

// Also called by refill when the stream ends, with the mutex already held. Detaching the buffer
// empties the whole queue, which OpenAL allows only once the source is stopped.
void COpenALStreamedSound::stop() {
    if (m_source == 0) {
        return;
    }
    std::lock_guard<core::CMutex> lock(*m_driver->getActiveStreamsMutex());
    m_playing = false;
    m_paused = false;
    IOpenALApi* api = m_driver->getApi();
    api->sourceStop(m_source);
    api->sourcei(m_source, AL_BUFFER, 0);
}

void COpenALStreamedSound::setPaused(bool paused) {
    std::lock_guard<core::CMutex> lock(*m_driver->getActiveStreamsMutex());
    m_paused = paused;
    if (m_source == 0) {
        return;
    }
    if (paused) {
        // Resuming a stream that was stopped or has ended only clears the flag and does not start
        // the source.
        m_driver->getApi()->sourcePause(m_source);
    } else if (m_playing) {
        m_driver->getApi()->sourcePlay(m_source);
    }
}

void COpenALStreamedSound::setVolume(float volume) {
    m_volume = volume;
    if (m_source != 0) {
        m_driver->getApi()->sourcef(m_source, AL_GAIN, volume);
    }
}

// Read by fillBlock when the decoder runs out. Blocks already queued are not changed: with four of
// 22050 frames at 44100 Hz, up to two seconds may play before the new setting is heard.
void COpenALStreamedSound::setLooping(bool looping) {
    m_looping = looping;
}

// Example with blocks of 22050 frames and a looping sound of 10000 frames with 8000 left: the
// reads give 8000, then 10000, then 4050 after two rewinds. Without looping the block stays at
// 8000 frames, and the next call reads 0 and returns false.
bool COpenALStreamedSound::fillBlock() {
    const uint32_t bytesPerFrame = m_decoder->getBytesPerFrame();
    uint32_t frames = m_decoder->read(m_block, m_blockLength);
    // A looping stream joins its end to its beginning inside the block, without a gap.
    while (frames < m_blockLength && m_looping) {
        if (!m_decoder->rewind()) {
            break;
        }
        const uint32_t more =
            m_decoder->read(m_block + static_cast<size_t>(frames) * bytesPerFrame, m_blockLength - frames);
        // A decoder that yields nothing right after a rewind would otherwise keep this loop
        // running for ever.
        if (more == 0) {
            break;
        }
        frames += more;
    }
    m_blockFrames = frames;
    return frames > 0;
}

// False means the buffer stays out of the queue, which is how the queue drains at the end of a
// stream. OpenAL copies the samples in bufferData, so the single m_block can be overwritten for
// the next buffer at once.
bool COpenALStreamedSound::queueBuffer(ALuint buffer) {
    if (buffer == 0 || !fillBlock()) {
        return false;
    }
    IOpenALApi* api = m_driver->getApi();
    api->bufferData(buffer, m_format, m_block,
                    static_cast<ALsizei>(m_blockFrames * m_decoder->getBytesPerFrame()),
                    m_decoder->getSampleRate());
    api->sourceQueueBuffers(m_source, 1, &buffer);
    return true;
}

void COpenALStreamedSound::refill() {
    IOpenALApi* api = m_driver->getApi();
    if (m_primePending) {
        m_primePending = false;
        uint32_t queued = 0;
        // A short sound fills fewer than four: 50000 frames in blocks of 22050 give 22050, 22050
        // and 5900, and the fourth attempt finds nothing.
        while (queued < 4 && queueBuffer(m_buffers[queued])) {
            ++queued;
        }
        if (queued == 0) {
            // Nothing to play at all: the stream ends now instead of reporting playing for ever.
            stop();
            return;
        }
        // A pause that came between play and this first refill is respected: the buffers wait in
        // the queue and setPaused(false) starts the source.
        if (!m_paused) {
            api->sourcePlay(m_source);
        }
    } else {
        // The state is read before the queue is touched; stopped here means the source ran out of
        // blocks before this update came.
        const ALint state = api->getSourcei(m_source, AL_SOURCE_STATE);
        const ALint processed = api->getSourcei(m_source, AL_BUFFERS_PROCESSED);
        ALint requeued = 0;
        for (ALint i = 0; i < processed; ++i) {
            ALuint buffer = 0;
            api->sourceUnqueueBuffers(m_source, 1, &buffer);
            if (queueBuffer(buffer)) {
                ++requeued;
            }
        }
        // Restarted only after every played buffer was requeued: a source played from the stopped
        // state starts again at its queue's head, which would replay the buffers not yet taken off.
        if (requeued > 0 && state == AL_STOPPED) {
            api->sourcePlay(m_source);
        }
        // The end is reached only when nothing could be requeued and the queue is empty. If one
        // buffer was played and three still wait, the stream goes on playing until a later pass
        // takes off the last one.
        if (processed > 0 && requeued == 0 && api->getSourcei(m_source, AL_BUFFERS_QUEUED) == 0) {
            m_playing = false;
        }
    }
    if (api->getSourcei(m_source, AL_SOURCE_STATE) == AL_STOPPED &&
        api->getSourcei(m_source, AL_BUFFERS_QUEUED) == 0 && !m_playing) {
        stop();
    }
}

} // namespace audio
} // namespace tov
