#pragma once

#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/OpenALApi.h"
#include "engine/core/Array.h"
#include "engine/core/Logger.h"

#include <atomic>
#include <cstdint>

namespace tov {
namespace audio {

class COpenALStreamedSound;

// Plays sounds through OpenAL: one device and context, fixed pools of at most 64 sources and 512
// buffers, sounds decoded whole into one buffer or streamed block by block through four. Streams
// are refilled every 30 ms by an update thread at the lowest priority (threaded parameters) or on
// every time tick of the main thread. Locks, each taken alone unless said: free sources, free
// buffers, pending streams, active streams (around the active list and each refill); when two are
// held, pending streams comes first. Every sound holds a reference to the driver, so the driver
// outlives its sounds.
class COpenALAudioDriver : public CNullAudioDriver {
public:
    // The most sources and buffers the pools hold.
    static constexpr uint32_t kMaxSources = 64;
    static constexpr uint32_t kMaxBuffers = 512;
    // Frames in one block of a streamed sound.
    static constexpr uint32_t kStreamBlockFrames = 22050;
    // Milliseconds the update thread sleeps between passes.
    static constexpr uint32_t kUpdatePeriod = 30;

    // A driver not yet started (the null driver's part, empty pools and lists, four new mutexes),
    // threaded when params say so, calling OpenAL through api (a reference is kept).
    COpenALAudioDriver(const SAudioParams& params, io::IVirtualFileSystem* fileSystem,
                       CSoundLoaderRegistry* soundLoaders, IOpenALApi* api);

    // Opens the device ("Generic Software", else the default one), creates and makes current the
    // context, starts the update thread when threaded and fills the pools. False, with an ERR
    // line, when no device opens, no context is made or the thread does not start.
    bool init();

    // True: makes the context current and, when that succeeds, processes it. False: makes no
    // context current and suspends this one.
    void setActive(bool active) override;
    bool isActive() const override { return m_active; }
    // A streamed sound when the decoded size is above the threshold, else a sound decoded whole
    // into one buffer; null before init succeeded, without a decoder or when the whole decode fails.
    ISound* createSound(io::IInputFile* file, const content::CCreationParams& params) override;
    // "OpenAL\r", " Device: " + the device's name + "\r" and, where devices can be listed,
    // " Available devices: " + each name and a blank (or "none") + "\r".
    core::CString getDescription() override;
    // Without the thread, refills the streams; false.
    bool onUpdateEvent(CEventTimeTick* event) override;

    // A free source name, or 0 when the pool is empty.
    ALuint acquireSource();
    // Gives a source back to the pool (0 is ignored).
    void releaseSource(ALuint source);
    // Takes count buffer names into names: all of them, or none and false.
    bool acquireBuffers(uint32_t count, ALuint* names);
    // Gives count buffer names back (0 entries are ignored).
    void releaseBuffers(uint32_t count, const ALuint* names);
    // Adds a stream to the pending list; the next update makes it active. Holds no reference.
    void registerStream(COpenALStreamedSound* stream);
    // Takes a stream out of both lists, waiting for a refill of it in progress.
    void unregisterStream(COpenALStreamedSound* stream);
    // One pass: pending streams join the active ones, then each active stream still listed and
    // playing is refilled under the active-streams mutex.
    void updateStreams();
    // The update thread's body: passes and 30 ms sleeps while running.
    void run();

    IOpenALApi* getApi() const { return m_api; }
    // The "alBufferDataStatic" entry, or null when the library lacks it.
    void* getBufferDataStatic() const { return m_bufferDataStatic; }
    // The lock a stream's own operations share with its refills (re-entrant).
    core::CMutex* getActiveStreamsMutex() const { return m_activeStreamsMutex; }
    bool isThreaded() const { return m_threaded; }
    uint32_t getFreeSourceCount();
    uint32_t getFreeBufferCount();

protected:
    // Stops and joins the update thread, deletes every source and buffer, makes no context
    // current, destroys the context and closes the device.
    ~COpenALAudioDriver() override;

private:
    class CUpdateThread;

    CUpdateThread* m_updateThread = nullptr;
    std::atomic<bool> m_running{false};
    bool m_active = false;
    bool m_threaded;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    core::CMutex* m_freeSourcesMutex;
    core::CArray<ALuint> m_freeSources;
    core::CArray<ALuint> m_allSources;
    core::CMutex* m_freeBuffersMutex;
    core::CArray<ALuint> m_freeBuffers;
    core::CArray<ALuint> m_allBuffers;
    core::CArray<COpenALStreamedSound*> m_activeStreams;
    core::CArray<COpenALStreamedSound*> m_pendingStreams;
    core::CMutex* m_pendingStreamsMutex;
    core::CMutex* m_activeStreamsMutex;
    void* m_bufferDataStatic = nullptr;
    IOpenALApi* m_api;
};

// Creates and starts the OpenAL driver over the installed library; null (after init's ERR line)
// when it cannot start.
COpenALAudioDriver* createOpenALAudioDriver(const SAudioParams& params, io::IVirtualFileSystem* fileSystem,
                                            CSoundLoaderRegistry* soundLoaders);
// The same over api, for a library other than the installed one.
COpenALAudioDriver* createOpenALAudioDriver(const SAudioParams& params, io::IVirtualFileSystem* fileSystem,
                                            CSoundLoaderRegistry* soundLoaders, IOpenALApi* api);

} // namespace audio
} // namespace tov
