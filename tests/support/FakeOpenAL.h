#pragma once

#include "engine/audio/OpenALApi.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tov {
namespace test {

// A model of the OpenAL library for driver tests: devices and contexts that open or fail as
// configured, numbered sources and buffers up to configurable limits, and sources with a buffer
// queue whose playback the test advances by hand. Sources follow the library's rules: a stopped
// source counts every queued buffer as processed, and playing it from the stopped state starts
// again at the head of its queue. Safe to call from several threads.
class CFakeOpenAL : public audio::IOpenALApi {
public:
    struct SSource {
        ALint state = AL_INITIAL;
        std::deque<ALuint> queue;
        // Queued buffers already played, counted from the head (while playing or paused).
        size_t played = 0;
        float gain = 1.0f;
        ALint looping = AL_FALSE;
        float position[3] = {0.0f, 0.0f, 0.0f};
        int plays = 0;
        // The bytes of every buffer this source played to its end, in order.
        std::vector<uint8_t> heard;
    };
    struct SBuffer {
        ALenum format = 0;
        std::vector<uint8_t> data;
        ALsizei frequency = 0;
        // The caller's memory when filled through the static-buffer extension.
        const void* staticMemory = nullptr;
        int fills = 0;
    };

    // Configuration, set before a driver is made.
    // Device names that open; "" is the default device.
    std::vector<std::string> openableDevices = {""};
    bool contextFails = false;
    bool makeCurrentFails = false;
    uint32_t sourceLimit = 1000;
    uint32_t bufferLimit = 10000;
    bool staticExtension = false;
    bool enumeration = true;
    std::vector<std::string> deviceList = {"Fake Speakers", "Fake Headphones"};
    std::string openedName = "Fake Speakers";
    // Called, outside the model's lock, at the start of every bufferData and bufferDataStatic.
    std::function<void()> onBufferData;

    CFakeOpenAL() = default;

    // Plays up to count more queued buffers of a playing source to their end; a source that has
    // played its whole queue stops. Nothing for a source that is not playing.
    void playBuffers(ALuint source, uint32_t count);
    // Stops a source as if its sound had ended.
    void finish(ALuint source);
    // A copy of a source's or buffer's state (a default one for an unknown name).
    SSource getSource(ALuint source);
    SBuffer getBuffer(ALuint buffer);
    // The names of the sources whose state is playing.
    std::vector<ALuint> getPlayingSources();
    // Every call made so far, by name with its main arguments ("sourcePlay 3").
    std::vector<std::string> getCalls();
    // The number of calls whose text starts with prefix.
    size_t countCalls(const std::string& prefix);
    // Sources and buffers generated and not deleted; devices and contexts open.
    size_t getLiveSourceCount();
    size_t getLiveBufferCount();
    int getOpenDeviceCount();
    int getLiveContextCount();
    ALCcontext* getCurrentContext();

    ALCdevice* openDevice(const ALCchar* name) override;
    ALCboolean closeDevice(ALCdevice* device) override;
    ALCcontext* createContext(ALCdevice* device) override;
    void destroyContext(ALCcontext* context) override;
    bool makeContextCurrent(ALCcontext* context) override;
    void processContext(ALCcontext* context) override;
    void suspendContext(ALCcontext* context) override;
    void* getProcAddress(ALCdevice* device, const ALCchar* name) override;
    const ALCchar* getString(ALCdevice* device, ALCenum parameter) override;
    bool isExtensionPresent(ALCdevice* device, const ALCchar* name) override;
    ALuint genSource() override;
    ALuint genBuffer() override;
    void deleteSource(ALuint source) override;
    void deleteBuffer(ALuint buffer) override;
    void sourcei(ALuint source, ALenum parameter, ALint value) override;
    void sourcef(ALuint source, ALenum parameter, ALfloat value) override;
    void source3f(ALuint source, ALenum parameter, ALfloat x, ALfloat y, ALfloat z) override;
    ALint getSourcei(ALuint source, ALenum parameter) override;
    void sourcePlay(ALuint source) override;
    void sourcePause(ALuint source) override;
    void sourceStop(ALuint source) override;
    void sourceQueueBuffers(ALuint source, ALsizei count, const ALuint* buffers) override;
    void sourceUnqueueBuffers(ALuint source, ALsizei count, ALuint* buffers) override;
    void bufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size,
                    ALsizei frequency) override;
    void bufferDataStatic(void* entry, ALuint buffer, ALenum format, const ALvoid* data, ALsizei size,
                          ALsizei frequency) override;

protected:
    ~CFakeOpenAL() override = default;

private:
    void record(const std::string& call);
    void fill(const std::string& call, ALuint name, ALenum format, const ALvoid* data, ALsizei size,
              ALsizei frequency, const void* staticMemory);
    size_t processedLocked(const SSource& source) const;

    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::map<ALuint, SSource> m_sources;
    std::map<ALuint, SBuffer> m_buffers;
    uint32_t m_sourcesMade = 0;
    uint32_t m_buffersMade = 0;
    char m_device = 0;
    char m_context = 0;
    int m_openDevices = 0;
    int m_liveContexts = 0;
    ALCcontext* m_current = nullptr;
    std::string m_listText;
};

} // namespace test
} // namespace tov
