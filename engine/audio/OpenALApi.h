#pragma once

#include "engine/core/ReferenceCounted.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace tov {
namespace audio {

// The OpenAL calls the audio driver makes, one operation per call, so that tests can put a model
// of the library under the driver. Reference counted; the driver holds one reference. Every
// operation may be called from the main thread and from the driver's update thread.
class IOpenALApi : public IReferenceCounted {
public:
    // alcOpenDevice: name null opens the default device; null on failure.
    virtual ALCdevice* openDevice(const ALCchar* name) = 0;
    virtual ALCboolean closeDevice(ALCdevice* device) = 0;
    // alcCreateContext with no attributes; null on failure.
    virtual ALCcontext* createContext(ALCdevice* device) = 0;
    virtual void destroyContext(ALCcontext* context) = 0;
    // alcMakeContextCurrent; true on success. Null makes no context current.
    virtual bool makeContextCurrent(ALCcontext* context) = 0;
    virtual void processContext(ALCcontext* context) = 0;
    virtual void suspendContext(ALCcontext* context) = 0;
    // alcGetProcAddress: the entry of an extension function, or null when absent.
    virtual void* getProcAddress(ALCdevice* device, const ALCchar* name) = 0;
    // alcGetString; the library's own text, not owned.
    virtual const ALCchar* getString(ALCdevice* device, ALCenum parameter) = 0;
    virtual bool isExtensionPresent(ALCdevice* device, const ALCchar* name) = 0;
    // alGenSources for one name; 0 when the library yields none.
    virtual ALuint genSource() = 0;
    // alGenBuffers for one name; 0 when the library yields none.
    virtual ALuint genBuffer() = 0;
    virtual void deleteSource(ALuint source) = 0;
    virtual void deleteBuffer(ALuint buffer) = 0;
    virtual void sourcei(ALuint source, ALenum parameter, ALint value) = 0;
    virtual void sourcef(ALuint source, ALenum parameter, ALfloat value) = 0;
    virtual void source3f(ALuint source, ALenum parameter, ALfloat x, ALfloat y, ALfloat z) = 0;
    // alGetSourcei; 0 when the query fails.
    virtual ALint getSourcei(ALuint source, ALenum parameter) = 0;
    virtual void sourcePlay(ALuint source) = 0;
    virtual void sourcePause(ALuint source) = 0;
    virtual void sourceStop(ALuint source) = 0;
    virtual void sourceQueueBuffers(ALuint source, ALsizei count, const ALuint* buffers) = 0;
    // Leaves buffers as they were when the library refuses.
    virtual void sourceUnqueueBuffers(ALuint source, ALsizei count, ALuint* buffers) = 0;
    // alBufferData: the library copies the samples.
    virtual void bufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size,
                            ALsizei frequency) = 0;
    // Calls the "alBufferDataStatic" entry found by getProcAddress: the library plays the caller's
    // memory itself, which must stay alive with the buffer.
    virtual void bufferDataStatic(void* entry, ALuint buffer, ALenum format, const ALvoid* data, ALsizei size,
                                  ALsizei frequency) = 0;

protected:
    ~IOpenALApi() override = default;
};

// The installed OpenAL library itself.
class COpenALSystemApi : public IOpenALApi {
public:
    // "Generic Software" opens the library's default device (see the definition).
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
    ~COpenALSystemApi() override = default;
};

} // namespace audio
} // namespace tov
