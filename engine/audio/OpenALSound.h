#pragma once

#include "engine/audio/OpenALApi.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundDecoder.h"

#include <atomic>
#include <cstdint>

namespace tov {
namespace audio {

class COpenALAudioDriver;

// The OpenAL format of a sample format code; 0 for a code OpenAL has no format for.
ALenum getOpenALFormat(uint32_t format);

// A whole sound decoded into memory. Plain count.
class CSoundData : public IReferenceCounted {
public:
    // Decodes the whole decoder from its first frame when its length, format, rate and channels
    // are above 0 and it rewinds; the samples stay null (and the fields 0) when that, the
    // allocation or a read of the whole length fails.
    explicit CSoundData(ISoundDecoder* decoder);

    const core::CString& getName() const { return m_name; }
    int32_t getChannels() const { return m_channels; }
    int32_t getSampleRate() const { return m_sampleRate; }
    uint32_t getFormat() const { return m_format; }
    uint32_t getLength() const { return m_length; }
    // The samples, owned by this object; null when the decode failed.
    const uint8_t* getSamples() const { return m_samples; }
    // Bytes of samples.
    uint32_t getSize() const { return m_size; }

protected:
    ~CSoundData() override;

private:
    core::CString m_name;
    int32_t m_channels = 0;
    int32_t m_sampleRate = 0;
    uint32_t m_format = SAMPLE_FORMAT_NONE;
    uint32_t m_length = 0;
    uint8_t* m_samples = nullptr;
    uint32_t m_size = 0;
};

// One pooled OpenAL buffer filled with a whole sound, shared by a sound and its clones. Plain
// count; holds a reference to its driver.
class COpenALBuffer : public IReferenceCounted {
public:
    // Takes a buffer name from the pool and gives it the samples: through the static-buffer
    // extension when present (data is then kept alive with the buffer), else copied. A format
    // OpenAL lacks gets "Unsupported OpenAL buffer format" at ERR and an empty buffer.
    COpenALBuffer(COpenALAudioDriver* driver, CSoundData* data);

    // The buffer name; 0 when the pool had none.
    ALuint getName() const { return m_name; }

protected:
    // Gives the name back to the pool, then drops the data and the driver.
    ~COpenALBuffer() override;

private:
    COpenALAudioDriver* m_driver;
    ALuint m_name = 0;
    CSoundData* m_data = nullptr;
};

// A sound decoded whole into one buffer; a source is held from play to stop. Content flags 0: a
// cached one is handed out as a clone.
class COpenALSound : public ISound {
public:
    // Holds a reference to driver and to buffer.
    COpenALSound(COpenALAudioDriver* driver, COpenALBuffer* buffer, const content::CCreationParams& params);

    // A new sound on the same buffer with the same volume and looping.
    ISound* clone() const override;
    int32_t getState() override;
    // Takes a source when it has none (false when the pool is empty) and plays from the start.
    bool play() override;
    // Gives the source back.
    void stop() override;
    void setPaused(bool paused) override;
    float getVolume() const override { return m_volume; }
    void setVolume(float volume) override;
    bool isLooping() const override { return m_looping; }
    void setLooping(bool looping) override;

protected:
    // Stops, drops the buffer, and drops the driver last.
    ~COpenALSound() override;

private:
    COpenALAudioDriver* m_driver;
    COpenALBuffer* m_buffer;
    ALuint m_source = 0;
    float m_volume = 1.0f;
    bool m_looping = false;
    float m_position[3] = {0.0f, 0.0f, 0.0f};
};

// A sound decoded block by block into four pooled buffers that are queued in turn, fed by the
// driver's stream update. Content flags 2: never cached. The main thread plays, stops and
// destroys it; the update refills it under the driver's active-streams mutex, which the main
// thread's play, stop and pause take as well.
class COpenALStreamedSound : public ISound {
public:
    // Holds a reference to driver and to decoder and takes four buffer names (all or none).
    COpenALStreamedSound(COpenALAudioDriver* driver, ISoundDecoder* decoder,
                         const content::CCreationParams& params, uint32_t blockLength);

    // Each copy decodes the file on its own, so a copy is the same content requested again from the
    // owning content manager; no content manager can be asked yet, so the result is null.
    ISound* clone() const override;
    // 1 while paused, 2 while playing, else 0 (always 0 before the first play).
    int32_t getState() override;
    // Rewinds and marks the stream for priming by the next update; false ("Failed to play streamed
    // sound" at ERR) without a format, buffers or block memory, and false without a free source or
    // when the decoder does not rewind.
    bool play() override;
    // Stops the source and detaches its buffers; the source stays with the sound.
    void stop() override;
    void setPaused(bool paused) override;
    float getVolume() const override { return m_volume; }
    void setVolume(float volume) override;
    bool isLooping() const override { return m_looping; }
    // Takes effect at the next block.
    void setLooping(bool looping) override;

    // True between play and the end of the stream or stop.
    bool isStreamPlaying() const { return m_playing; }
    // Primes or requeues the stream's buffers (update thread, under the active-streams mutex).
    void refill();

protected:
    // Leaves the driver's lists (waiting for a refill in progress), gives the source and buffers
    // back, drops the decoder, and drops the driver last.
    ~COpenALStreamedSound() override;

private:
    bool fillBlock();
    bool queueBuffer(ALuint buffer);

    COpenALAudioDriver* m_driver;
    bool m_registered = false;
    ALuint m_source = 0;
    ALenum m_format;
    ALuint m_buffers[4] = {0, 0, 0, 0};
    bool m_hasBuffers = false;
    ISoundDecoder* m_decoder;
    uint8_t* m_block = nullptr;
    uint32_t m_blockFrames = 0;
    uint32_t m_blockLength;
    float m_volume = 1.0f;
    // Read by the update thread, written by both.
    std::atomic<bool> m_looping{false};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_primePending{false};
};

} // namespace audio
} // namespace tov
