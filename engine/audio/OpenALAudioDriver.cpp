/*
 * Runs the OpenAL output: it opens a device and context, generates pools of source and buffer
 * names that are borrowed and returned, and chooses for each file between a sound decoded whole
 * and a streamed one. Streams wait in a pending list, move to the active list on the next update
 * and are refilled there, by the time tick or, when threaded, by the update thread. Each free pool
 * and each stream list has its own mutex. init has to succeed before the driver is used, and the
 * thread is joined before anything it touches is released.
 */
#include "engine/audio/OpenALAudioDriver.h"

#include "engine/audio/OpenALSound.h"
#include "engine/audio/SoundLoaderRegistry.h"
#include "engine/platform/OsUtils.h"
#include "engine/platform/Thread.h"

#include <mutex>

namespace tov {
namespace audio {

namespace {

void logError(const char* message) {
    core::getLogger()->log(message, core::LOG_ERROR);
}

// Holds a mutex for a scope.
using CLock = std::lock_guard<core::CMutex>;

// Generates names one at a time, up to limit or the first request that yields none; every one
// is free at first.
void fillPool(core::CMutex* mutex, core::CArray<ALuint>& all, core::CArray<ALuint>& free, uint32_t limit,
              IOpenALApi* api, ALuint (IOpenALApi::*generate)()) {
    CLock lock(*mutex);
    while (all.size() < limit) {
        const ALuint name = (api->*generate)();
        // Running out early is not a failure: with a limit of 32 and a library that yields 16
        // names, both lists end with 16.
        if (name == 0) {
            return;
        }
        all.push_back(name);
        free.push_back(name);
    }
}

template <class T> void removeValue(core::CArray<T>& array, const T& value) {
    // A missing value is no error, so unregisterStream can try both lists without knowing which
    // one holds the stream.
    const int32_t index = array.indexOf(value);
    if (index >= 0) {
        array.erase(static_cast<uint32_t>(index));
    }
}

} // namespace

// The driver's update thread: its body is the driver's update loop.
class COpenALAudioDriver::CUpdateThread : public os::CThread {
public:
    explicit CUpdateThread(COpenALAudioDriver* driver) : m_driver(driver) {}
    void run() override { m_driver->run(); }

protected:
    // Joined here because run must not outlive this derived part of the object.
    ~CUpdateThread() override { join(); }

private:
    // Not counted: the driver owns the thread, and a reference back would keep both alive.
    COpenALAudioDriver* m_driver;
};

// Makes no OpenAL call: those can fail, and only init can report that.
COpenALAudioDriver::COpenALAudioDriver(const SAudioParams& params, io::IVirtualFileSystem* fileSystem,
                                       CSoundLoaderRegistry* soundLoaders, IOpenALApi* api)
    : CNullAudioDriver(params, fileSystem, soundLoaders), m_threaded(params.threaded),
      m_freeSourcesMutex(new core::CMutex()), m_freeBuffersMutex(new core::CMutex()),
      m_pendingStreamsMutex(new core::CMutex()), m_activeStreamsMutex(new core::CMutex()),
      m_api(IReferenceCounted::addRefIfNotNull(api)) {}

COpenALAudioDriver::~COpenALAudioDriver() {
    // Clearing the flag ends the loop in run, and the join waits out an update or sleep still in
    // progress. Only then can the names, mutexes and api that the thread uses go.
    m_running = false;
    if (m_updateThread) {
        m_updateThread->join();
        releaseAndClear(m_updateThread);
    }
    // Sources go before buffers, since a buffer attached to a source cannot be deleted. Walking
    // the full lists, not the free ones, also covers names still borrowed. With a null api the
    // lists are empty, so it is not called.
    for (ALuint source : m_allSources) {
        m_api->deleteSource(source);
    }
    for (ALuint buffer : m_allBuffers) {
        m_api->deleteBuffer(buffer);
    }
    // A context has to stop being current before it is destroyed, and a device cannot be closed
    // while it still has contexts, which fixes this order.
    if (m_context) {
        m_api->makeContextCurrent(nullptr);
        m_api->destroyContext(m_context);
    }
    if (m_device) {
        m_api->closeDevice(m_device);
    }
    releaseAndClear(m_freeSourcesMutex);
    releaseAndClear(m_freeBuffersMutex);
    releaseAndClear(m_pendingStreamsMutex);
    releaseAndClear(m_activeStreamsMutex);
    releaseAndClear(m_api);
}

bool COpenALAudioDriver::init() {
    if (!m_api) {
        return false;
    }
    m_device = m_api->openDevice("Generic Software");
    if (!m_device) {
        logError("Failed to open the OpenAL \"Generic Software\" audio device");
        m_device = m_api->openDevice(nullptr);
        if (!m_device) {
            logError("Failed to open the OpenAL best audio device");
            return false;
        }
    }
    m_context = m_api->createContext(m_device);
    if (!m_context) {
        // The device is closed and cleared at once, so the destructor does not close it a second
        // time.
        m_api->closeDevice(m_device);
        m_device = nullptr;
        logError("Failed to create the OpenAL audio context");
        return false;
    }
    // Set before the thread starts, or its loop would end at the first check.
    m_running = true;
    // Null when the library lacks the extension, which does not fail init.
    m_bufferDataStatic = m_api->getProcAddress(nullptr, "alBufferDataStatic");
    if (m_api->makeContextCurrent(m_context)) {
        m_active = true;
    }
    if (m_threaded) {
        m_updateThread = new CUpdateThread(this);
        if (!m_updateThread->start()) {
            // The thread is released here so that the destructor finds none to join; the context
            // and device are left for the destructor.
            m_running = false;
            releaseAndClear(m_updateThread);
            logError("Failed to create the OpenAL update thread");
            return false;
        }
        m_updateThread->setPriority(os::CThread::PRIORITY_LOWEST);
    }
    // Generating names needs a current context, so the pools are filled after it is set. The
    // update thread may already be running but finds no streams yet.
    fillPool(m_freeSourcesMutex, m_allSources, m_freeSources, kMaxSources, m_api, &IOpenALApi::genSource);
    fillPool(m_freeBuffersMutex, m_allBuffers, m_freeBuffers, kMaxBuffers, m_api, &IOpenALApi::genBuffer);
    return true;
}

void COpenALAudioDriver::setActive(bool active) {
    if (active) {
        // The active flag rises only if the library accepts the context, while the other branch
        // always clears it.
        if (m_api->makeContextCurrent(m_context)) {
            m_api->processContext(m_context);
            m_active = true;
        }
    } else {
        m_api->makeContextCurrent(nullptr);
        m_api->suspendContext(m_context);
        m_active = false;
    }
}

ISound* COpenALAudioDriver::createSound(io::IInputFile* file, const content::CCreationParams& params) {
    if (!m_running || !m_soundLoaders) {
        return nullptr;
    }
    // This method owns one count on the decoder and drops it at the end, so whatever goes on
    // decoding must hold its own.
    ISoundDecoder* decoder = m_soundLoaders->createDecoder(file, params);
    if (!decoder) {
        return nullptr;
    }
    ISound* sound = nullptr;
    if (decoder->getLength() == 0) {
        // Nothing to play.
    } else if (isStreamed(decoder->getDecodedSize())) {
        // The decoded size decides, not the file's size. At the default threshold of 262144 bytes,
        // two seconds of 16-bit stereo at 44100 Hz (352800 bytes) are streamed, while one second
        // of mono (88200) is decoded whole.
        sound = new COpenALStreamedSound(this, decoder, params, kStreamBlockFrames);
    } else {
        CSoundData* data = new CSoundData(decoder);
        // Without samples no sound is made, and the caller gets null.
        if (data->getSamples()) {
            COpenALBuffer* buffer = new COpenALBuffer(this, data);
            sound = new COpenALSound(this, buffer, params);
            buffer->release();
        }
        data->release();
    }
    decoder->release();
    return sound;
}

core::CString COpenALAudioDriver::getDescription() {
    core::CString text("OpenAL\r");
    text.append(" Device: ");
    text.append(m_api->getString(m_device, ALC_DEVICE_SPECIFIER));
    text.append("\r");
    if (m_api->isExtensionPresent(nullptr, "ALC_ENUMERATION_EXT")) {
        text.append(" Available devices: ");
        const ALCchar* names = m_api->getString(nullptr, ALC_DEVICE_SPECIFIER);
        if (!names || !*names) {
            text.append("none");
        } else {
            // A list of names, each ended by a NUL, the whole ended by an empty name.
            for (const ALCchar* name = names; *name; name += core::CString(name).length() + 1) {
                // For the names "A" and "BC" the steps are 2 and 3 characters, which lands on the
                // empty name that ends the loop.
                text.append(name);
                text.append(" ");
            }
        }
        text.append("\r");
    }
    return text;
}

bool COpenALAudioDriver::onUpdateEvent(CEventTimeTick*) {
    if (!m_threaded) {
        updateStreams();
    }
    return false;
}

ALuint COpenALAudioDriver::acquireSource() {
    CLock lock(*m_freeSourcesMutex);
    // An empty pool gives 0 at once; nothing waits for a source or takes one from another sound.
    if (m_freeSources.empty()) {
        return 0;
    }
    const ALuint source = m_freeSources.back();
    m_freeSources.setCount(m_freeSources.size() - 1);
    return source;
}

void COpenALAudioDriver::releaseSource(ALuint source) {
    // Zero is what acquireSource returns when it has none, so a holder may give back its result
    // unchecked.
    if (source == 0) {
        return;
    }
    CLock lock(*m_freeSourcesMutex);
    m_freeSources.push_back(source);
}

bool COpenALAudioDriver::acquireBuffers(uint32_t count, ALuint* names) {
    CLock lock(*m_freeBuffersMutex);
    // All or nothing: asked for 4 with 3 free, it leaves names untouched and the pool at 3. Check
    // and removal share one lock, so no other thread can take names in between.
    if (m_freeBuffers.size() < count) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        names[i] = m_freeBuffers.back();
        m_freeBuffers.setCount(m_freeBuffers.size() - 1);
    }
    return true;
}

void COpenALAudioDriver::releaseBuffers(uint32_t count, const ALuint* names) {
    CLock lock(*m_freeBuffersMutex);
    for (uint32_t i = 0; i < count; ++i) {
        // Zeros are skipped so that an array with unused entries can be handed back; a 0 in the
        // pool would later be given out as a buffer.
        if (names[i] != 0) {
            m_freeBuffers.push_back(names[i]);
        }
    }
}

void COpenALAudioDriver::registerStream(COpenALStreamedSound* stream) {
    // A refill holds only the active list's mutex, so registering does not wait for it. The list
    // keeps a bare pointer, so a stream has to be unregistered before it is destroyed.
    CLock lock(*m_pendingStreamsMutex);
    m_pendingStreams.push_back(stream);
}

void COpenALAudioDriver::unregisterStream(COpenALStreamedSound* stream) {
    // One after the other, never nested; the second waits for a refill of this stream.
    {
        // Pending comes first because streams move only from pending to active. In the reverse
        // order, an update between the two steps could carry the stream into the active list and
        // leave it there.
        CLock lock(*m_pendingStreamsMutex);
        removeValue(m_pendingStreams, stream);
    }
    CLock lock(*m_activeStreamsMutex);
    removeValue(m_activeStreams, stream);
}

void COpenALAudioDriver::updateStreams() {
    {
        // Both mutexes are held so that no stream is seen outside both lists during the move. Code
        // that nests them has to take pending first as well, or two threads could block each
        // other.
        CLock pending(*m_pendingStreamsMutex);
        CLock active(*m_activeStreamsMutex);
        for (COpenALStreamedSound* stream : m_pendingStreams) {
            m_activeStreams.push_back(stream);
        }
        m_pendingStreams.clear();
    }
    core::CArray<COpenALStreamedSound*> snapshot;
    {
        // Working from a copy lets the mutex be released between refills, so that unregisterStream
        // can get in without waiting for the whole round.
        CLock active(*m_activeStreamsMutex);
        snapshot = m_activeStreams;
    }
    for (COpenALStreamedSound* stream : snapshot) {
        // A stream destroyed since the snapshot has left the list and is never touched.
        CLock active(*m_activeStreamsMutex);
        if (m_activeStreams.indexOf(stream) >= 0 && stream->isStreamPlaying()) {
            stream->refill();
        }
    }
}

void COpenALAudioDriver::run() {
    while (m_running) {
        updateStreams();
        // The sleep follows the update, so the time between refills is this period plus the
        // update's own length, and a stream's queued blocks have to outlast both.
        os::sleep(kUpdatePeriod);
    }
}

uint32_t COpenALAudioDriver::getFreeSourceCount() {
    CLock lock(*m_freeSourcesMutex);
    return m_freeSources.size();
}

uint32_t COpenALAudioDriver::getFreeBufferCount() {
    CLock lock(*m_freeBuffersMutex);
    return m_freeBuffers.size();
}

COpenALAudioDriver* createOpenALAudioDriver(const SAudioParams& params, io::IVirtualFileSystem* fileSystem,
                                            CSoundLoaderRegistry* soundLoaders) {
    IOpenALApi* api = new COpenALSystemApi();
    COpenALAudioDriver* driver = createOpenALAudioDriver(params, fileSystem, soundLoaders, api);
    // The driver took its own reference, so this drops only the creator's. If init failed, the
    // driver is already gone and the api goes here.
    api->release();
    return driver;
}

COpenALAudioDriver* createOpenALAudioDriver(const SAudioParams& params, io::IVirtualFileSystem* fileSystem,
                                            CSoundLoaderRegistry* soundLoaders, IOpenALApi* api) {
    COpenALAudioDriver* driver = new COpenALAudioDriver(params, fileSystem, soundLoaders, api);
    if (!driver->init()) {
        // The release runs the destructor, which undoes whatever part of init was completed.
        driver->release();
        return nullptr;
    }
    return driver;
}

} // namespace audio
} // namespace tov
