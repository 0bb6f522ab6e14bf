/*
 * Forwards the audio driver's OpenAL operations to the installed library, turning out-parameters
 * into return values and ALC_TRUE into bool. It keeps no state: devices, contexts and names are
 * the caller's to release. The library's error state is read only when names are generated. Source
 * and buffer calls act on the current context, so one has to be made current before them.
 */
#include "engine/audio/OpenALApi.h"

#include <cstring>

namespace tov {
namespace audio {

namespace {
using BufferDataStaticEntry = void(AL_APIENTRY*)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei);
} // namespace

ALCdevice* COpenALSystemApi::openDevice(const ALCchar* name) {
    // The software device the driver asks for first has that name only on the game's first
    // platform; the library here is a software mixer whose default device is that device.
    if (name != nullptr && std::strcmp(name, "Generic Software") == 0) {
        // Null asks the library for its default device, so the driver's first request can succeed
        // without its second try.
        name = nullptr;
    }
    return alcOpenDevice(name);
}

ALCboolean COpenALSystemApi::closeDevice(ALCdevice* device) {
    return alcCloseDevice(device);
}

ALCcontext* COpenALSystemApi::createContext(ALCdevice* device) {
    return alcCreateContext(device, nullptr);
}

void COpenALSystemApi::destroyContext(ALCcontext* context) {
    alcDestroyContext(context);
}

bool COpenALSystemApi::makeContextCurrent(ALCcontext* context) {
    // The current context is shared by the whole process, so setting it on one thread also serves
    // the driver's update thread.
    return alcMakeContextCurrent(context) == ALC_TRUE;
}

void COpenALSystemApi::processContext(ALCcontext* context) {
    alcProcessContext(context);
}

void COpenALSystemApi::suspendContext(ALCcontext* context) {
    alcSuspendContext(context);
}

void* COpenALSystemApi::getProcAddress(ALCdevice* device, const ALCchar* name) {
    return alcGetProcAddress(device, name);
}

const ALCchar* COpenALSystemApi::getString(ALCdevice* device, ALCenum parameter) {
    return alcGetString(device, parameter);
}

bool COpenALSystemApi::isExtensionPresent(ALCdevice* device, const ALCchar* name) {
    return alcIsExtensionPresent(device, name) == ALC_TRUE;
}

ALuint COpenALSystemApi::genSource() {
    // The error state is cleared first so that only this request's failure is seen.
    alGetError();
    // Zero can stand for failure because the library does not hand it out as a source name.
    ALuint name = 0;
    alGenSources(1, &name);
    return alGetError() == AL_NO_ERROR ? name : 0;
}

ALuint COpenALSystemApi::genBuffer() {
    // As in genSource, an error left by an earlier call would otherwise make a good name look
    // failed, and that name would be lost.
    alGetError();
    ALuint name = 0;
    alGenBuffers(1, &name);
    return alGetError() == AL_NO_ERROR ? name : 0;
}

void COpenALSystemApi::deleteSource(ALuint source) {
    alDeleteSources(1, &source);
}

void COpenALSystemApi::deleteBuffer(ALuint buffer) {
    // OpenAL refuses to delete a buffer still attached to a source, so the source has to let go of
    // it or be deleted first.
    alDeleteBuffers(1, &buffer);
}

void COpenALSystemApi::sourcei(ALuint source, ALenum parameter, ALint value) {
    alSourcei(source, parameter, value);
}

void COpenALSystemApi::sourcef(ALuint source, ALenum parameter, ALfloat value) {
    alSourcef(source, parameter, value);
}

void COpenALSystemApi::source3f(ALuint source, ALenum parameter, ALfloat x, ALfloat y, ALfloat z) {
    alSource3f(source, parameter, x, y, z);
}

ALint COpenALSystemApi::getSourcei(ALuint source, ALenum parameter) {
    // A failed query leaves the variable untouched, which is why it starts at 0.
    ALint value = 0;
    alGetSourcei(source, parameter, &value);
    return value;
}

void COpenALSystemApi::sourcePlay(ALuint source) {
    alSourcePlay(source);
}

void COpenALSystemApi::sourcePause(ALuint source) {
    alSourcePause(source);
}

void COpenALSystemApi::sourceStop(ALuint source) {
    alSourceStop(source);
}

void COpenALSystemApi::sourceQueueBuffers(ALuint source, ALsizei count, const ALuint* buffers) {
    alSourceQueueBuffers(source, count, buffers);
}

void COpenALSystemApi::sourceUnqueueBuffers(ALuint source, ALsizei count, ALuint* buffers) {
    // Only buffers the source has finished playing can be taken off its queue.
    alSourceUnqueueBuffers(source, count, buffers);
}

void COpenALSystemApi::bufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size,
                                  ALsizei frequency) {
    alBufferData(buffer, format, data, size, frequency);
}

void COpenALSystemApi::bufferDataStatic(void* entry, ALuint buffer, ALenum format, const ALvoid* data,
                                        ALsizei size, ALsizei frequency) {
    // The entry is null when the library lacks the extension. Nothing is then uploaded and no
    // error is raised, so the caller has to choose bufferData itself. The cast type must match the
    // extension's signature and calling convention.
    if (entry) {
        reinterpret_cast<BufferDataStaticEntry>(entry)(buffer, format, data, size, frequency);
    }
}

} // namespace audio
} // namespace tov
