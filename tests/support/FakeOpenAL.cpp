/*
 * Imitates an OpenAL library in memory: sources and buffers are entries in maps, and most calls
 * that change something are also logged as text. No time passes by itself; a test moves playback
 * on with playBuffers or finish, and the code being tested sees the effect through the source's
 * state and processed count. Public methods take one mutex, so the audio code and the test may run
 * on different threads. The mutex is not recursive, so the helpers record and processedLocked
 * leave locking to their callers.
 */
#include "tests/support/FakeOpenAL.h"

#include <cstring>

namespace tov {
namespace test {

namespace {
// Buffer names start here, so that a source name passed as a buffer is caught.
constexpr ALuint kFirstBuffer = 5001;
// Only its address matters: getProcAddress hands it out as the entry point, and bufferDataStatic
// recognises it again.
char g_staticEntry;
} // namespace

void CFakeOpenAL::record(const std::string& call) {
    m_calls.push_back(call);
}

// Needs the mutex held. A stopped source counts its whole queue as processed, however far it got:
// with three buffers queued and one played, the result is 1 while playing or paused and 3 once
// stopped.
size_t CFakeOpenAL::processedLocked(const SSource& source) const {
    if (source.state == AL_STOPPED) {
        return source.queue.size();
    }
    if (source.state == AL_INITIAL) {
        return 0;
    }
    return source.played;
}

// Plays up to count buffers and stops the source when its queue runs out. With two buffers queued
// and a count of 3, the second pass stops the source and the loop ends there. The looping value is
// not consulted, so a looping source stops as well.
void CFakeOpenAL::playBuffers(ALuint name, uint32_t count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SSource& source = m_sources[name];
    for (uint32_t i = 0; i < count && source.state == AL_PLAYING; ++i) {
        if (source.played < source.queue.size()) {
            const SBuffer& buffer = m_buffers[source.queue[source.played]];
            // The bytes are copied at the moment of playing, so refilling the buffer later does
            // not change what was heard.
            source.heard.insert(source.heard.end(), buffer.data.begin(), buffer.data.end());
            ++source.played;
        }
        if (source.played >= source.queue.size()) {
            source.state = AL_STOPPED;
        }
    }
}

// Stops the source without adding to what was heard; the rest of its queue then counts as
// processed.
void CFakeOpenAL::finish(ALuint name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sources[name].state = AL_STOPPED;
}

CFakeOpenAL::SSource CFakeOpenAL::getSource(ALuint name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_sources.find(name);
    // Looked up with find, so asking about an unknown name does not create an entry and disturb
    // the live count. The result is a copy that later calls do not change.
    return found == m_sources.end() ? SSource() : found->second;
}

CFakeOpenAL::SBuffer CFakeOpenAL::getBuffer(ALuint name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_buffers.find(name);
    return found == m_buffers.end() ? SBuffer() : found->second;
}

std::vector<ALuint> CFakeOpenAL::getPlayingSources() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<ALuint> playing;
    for (const auto& entry : m_sources) {
        if (entry.second.state == AL_PLAYING) {
            playing.push_back(entry.first);
        }
    }
    return playing;
}

std::vector<std::string> CFakeOpenAL::getCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

size_t CFakeOpenAL::countCalls(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    for (const std::string& call : m_calls) {
        // A plain prefix match: "sourcePlay 1" also counts "sourcePlay 10".
        if (call.compare(0, prefix.size(), prefix) == 0) {
            ++count;
        }
    }
    return count;
}

size_t CFakeOpenAL::getLiveSourceCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sources.size();
}

size_t CFakeOpenAL::getLiveBufferCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buffers.size();
}

int CFakeOpenAL::getOpenDeviceCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openDevices;
}

int CFakeOpenAL::getLiveContextCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_liveContexts;
}

ALCcontext* CFakeOpenAL::getCurrentContext() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current;
}

ALCdevice* CFakeOpenAL::openDevice(const ALCchar* name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string wanted = name ? name : "";
    // Logged before the search, so refused attempts show up too.
    record("openDevice " + wanted);
    for (const std::string& openable : openableDevices) {
        if (openable == wanted) {
            ++m_openDevices;
            // The address only serves as a handle; there is no real device behind it.
            return reinterpret_cast<ALCdevice*>(&m_device);
        }
    }
    return nullptr;
}

ALCboolean CFakeOpenAL::closeDevice(ALCdevice*) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record("closeDevice");
    // The handle is not checked. A close without a matching open lowers the count all the same,
    // which lets a test notice it.
    --m_openDevices;
    return ALC_TRUE;
}

ALCcontext* CFakeOpenAL::createContext(ALCdevice*) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record("createContext");
    if (contextFails) {
        return nullptr;
    }
    ++m_liveContexts;
    return reinterpret_cast<ALCcontext*>(&m_context);
}

void CFakeOpenAL::destroyContext(ALCcontext*) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record("destroyContext");
    // The current context is left as it is, so getCurrentContext still reports a context that was
    // destroyed without being released first.
    --m_liveContexts;
}

bool CFakeOpenAL::makeContextCurrent(ALCcontext* context) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record(context ? "makeContextCurrent context" : "makeContextCurrent none");
    // Only binding a context can be made to fail; releasing with null still succeeds. After a
    // failure the former context stays current.
    if (context && makeCurrentFails) {
        return false;
    }
    m_current = context;
    return true;
}

void CFakeOpenAL::processContext(ALCcontext*) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record("processContext");
}

void CFakeOpenAL::suspendContext(ALCcontext*) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record("suspendContext");
}

void* CFakeOpenAL::getProcAddress(ALCdevice*, const ALCchar* name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record(std::string("getProcAddress ") + name);
    if (staticExtension && std::strcmp(name, "alBufferDataStatic") == 0) {
        return &g_staticEntry;
    }
    return nullptr;
}

const ALCchar* CFakeOpenAL::getString(ALCdevice* device, ALCenum parameter) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (parameter != ALC_DEVICE_SPECIFIER) {
        return "";
    }
    if (device) {
        return openedName.c_str();
    }
    // Builds the list form of the answer: a zero after each name and one more at the end, so "A"
    // and "B" become A, 0, B, 0, 0. The text lives in a member, and the returned pointer is good
    // only until the next list query.
    m_listText.clear();
    for (const std::string& name : deviceList) {
        m_listText += name;
        m_listText.push_back('\0');
    }
    m_listText.push_back('\0');
    return m_listText.data();
}

bool CFakeOpenAL::isExtensionPresent(ALCdevice* device, const ALCchar* name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return device == nullptr && enumeration && std::strcmp(name, "ALC_ENUMERATION_EXT") == 0;
}

ALuint CFakeOpenAL::genSource() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The limit applies to sources ever made, not to those alive, so deleting one makes no room
    // for another and names are not reused. 0 reports the failure.
    if (m_sourcesMade >= sourceLimit) {
        return 0;
    }
    const ALuint name = ++m_sourcesMade;
    m_sources[name] = SSource();
    return name;
}

ALuint CFakeOpenAL::genBuffer() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_buffersMade >= bufferLimit) {
        return 0;
    }
    const ALuint name = kFirstBuffer + m_buffersMade++;
    m_buffers[name] = SBuffer();
    return name;
}

void CFakeOpenAL::deleteSource(ALuint source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sources.erase(source);
}

void CFakeOpenAL::deleteBuffer(ALuint buffer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_buffers.erase(buffer);
}

void CFakeOpenAL::sourcei(ALuint name, ALenum parameter, ALint value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Indexing the map creates an entry for an unknown name, which then counts as a live source;
    // the other source calls that index it do the same.
    SSource& source = m_sources[name];
    if (parameter == AL_BUFFER) {
        // Logged even when the source is playing or paused and the change below is ignored.
        record("sourceBuffer " + std::to_string(name) + " " + std::to_string(value));
        // The library takes a buffer change only on a source that does not play.
        if (source.state == AL_INITIAL || source.state == AL_STOPPED) {
            source.queue.clear();
            source.played = 0;
            // Buffer 0 only detaches: the queue stays empty.
            if (value != 0) {
                source.queue.push_back(static_cast<ALuint>(value));
            }
        }
    } else if (parameter == AL_LOOPING) {
        source.looping = value;
    }
}

void CFakeOpenAL::sourcef(ALuint name, ALenum parameter, ALfloat value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (parameter == AL_GAIN) {
        m_sources[name].gain = value;
    }
}

void CFakeOpenAL::source3f(ALuint name, ALenum parameter, ALfloat x, ALfloat y, ALfloat z) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (parameter == AL_POSITION) {
        SSource& source = m_sources[name];
        source.position[0] = x;
        source.position[1] = y;
        source.position[2] = z;
    }
}

ALint CFakeOpenAL::getSourcei(ALuint name, ALenum parameter) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const SSource& source = m_sources[name];
    switch (parameter) {
    case AL_SOURCE_STATE:
        return source.state;
    case AL_BUFFERS_QUEUED:
        return static_cast<ALint>(source.queue.size());
    case AL_BUFFERS_PROCESSED:
        return static_cast<ALint>(processedLocked(source));
    default:
        return 0;
    }
}

void CFakeOpenAL::sourcePlay(ALuint name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record("sourcePlay " + std::to_string(name));
    SSource& source = m_sources[name];
    // Counts requests, including those on an empty queue, which go straight to stopped.
    ++source.plays;
    // Only a paused source carries on where it was; any other, even one already playing, starts
    // again at the front of its queue.
    if (source.state != AL_PAUSED) {
        source.played = 0;
    }
    source.state = source.queue.empty() ? AL_STOPPED : AL_PLAYING;
}

void CFakeOpenAL::sourcePause(ALuint name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record("sourcePause " + std::to_string(name));
    SSource& source = m_sources[name];
    if (source.state == AL_PLAYING) {
        source.state = AL_PAUSED;
    }
}

void CFakeOpenAL::sourceStop(ALuint name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record("sourceStop " + std::to_string(name));
    SSource& source = m_sources[name];
    // A source that has not been played stays in its initial state, so its processed count remains
    // 0 instead of becoming the whole queue.
    if (source.state != AL_INITIAL) {
        source.state = AL_STOPPED;
    }
}

void CFakeOpenAL::sourceQueueBuffers(ALuint name, ALsizei count, const ALuint* buffers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record("sourceQueueBuffers " + std::to_string(name));
    SSource& source = m_sources[name];
    for (ALsizei i = 0; i < count; ++i) {
        // On a stopped source the added buffers count as processed at once, until it is played
        // again.
        source.queue.push_back(buffers[i]);
    }
}

void CFakeOpenAL::sourceUnqueueBuffers(ALuint name, ALsizei count, ALuint* buffers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    record("sourceUnqueueBuffers " + std::to_string(name));
    SSource& source = m_sources[name];
    // Asking for more than is processed removes nothing and leaves the caller's array untouched.
    // The negative check comes first because the cast would turn such a count into a huge one.
    if (count < 0 || static_cast<size_t>(count) > processedLocked(source)) {
        return;
    }
    for (ALsizei i = 0; i < count; ++i) {
        buffers[i] = source.queue.front();
        source.queue.pop_front();
        // The played count is measured from the front of the queue, so it falls with each buffer
        // taken off. It can reach 0 early on a stopped source: with one of three played, unqueuing
        // two takes it from 1 to 0 and leaves it there.
        if (source.played > 0) {
            --source.played;
        }
    }
}

void CFakeOpenAL::bufferData(ALuint name, ALenum format, const ALvoid* data, ALsizei size,
                             ALsizei frequency) {
    fill("bufferData " + std::to_string(name), name, format, data, size, frequency, nullptr);
}

void CFakeOpenAL::bufferDataStatic(void* entry, ALuint name, ALenum format, const ALvoid* data, ALsizei size,
                                   ALsizei frequency) {
    // A wrong entry pointer shows only in the log text; the buffer is filled either way. The data
    // pointer is passed a second time so a test can check which memory was handed over.
    fill(entry == &g_staticEntry ? "bufferDataStatic " + std::to_string(name) : "bufferDataStatic bad entry",
         name, format, data, size, frequency, data);
}

void CFakeOpenAL::fill(const std::string& call, ALuint name, ALenum format, const ALvoid* data, ALsizei size,
                       ALsizei frequency, const void* staticMemory) {
    // Runs before the mutex is taken, so the callback may call this object itself; under the lock
    // that would deadlock.
    if (onBufferData) {
        onBufferData();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    record(call);
    SBuffer& buffer = m_buffers[name];
    buffer.format = format;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied for static buffers too, so changing the caller's memory afterwards does
    // not reach this copy.
    buffer.data.assign(bytes, bytes + size);
    buffer.frequency = frequency;
    buffer.staticMemory = staticMemory;
    ++buffer.fills;
}

} // namespace test
} // namespace tov
