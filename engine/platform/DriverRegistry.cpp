/*
 * Maps driver type numbers to functions that make the drivers, in one table for video and one for
 * audio. Both tables share the two templates below, which store and look up creators. Registration
 * has to come before the lookup, since a type without an entry yields an empty function.
 */
#include "engine/platform/DriverRegistry.h"

#include "engine/audio/OpenALAudioDriver.h"
#include "engine/video/DriverCreators.h"
#include "engine/video/VideoTypes.h"
#include "engine/video/backends/D3D8Driver.h"
#include "engine/video/backends/D3D9Driver.h"

#include <utility>

namespace tov {

namespace {

template <class Creator>
void storeCreator(std::map<uint32_t, Creator>& creators, uint32_t type, Creator creator) {
    // An empty std::function tests false, so the entry is erased rather than kept as something
    // that would throw when called.
    if (creator) {
        creators[type] = std::move(creator);
    } else {
        creators.erase(type);
    }
}

// Returns a copy, so registering another creator for the type later does not change one already
// found.
template <class Creator> Creator findCreator(const std::map<uint32_t, Creator>& creators, uint32_t type) {
    const auto found = creators.find(type);
    return found == creators.end() ? Creator() : found->second;
}

audio::IAudioDriver* createOpenAL(const audio::SAudioParams& params, io::IVirtualFileSystem* fileSystem,
                                  audio::CSoundLoaderRegistry* soundLoaders) {
    return audio::createOpenALAudioDriver(params, fileSystem, soundLoaders);
}

} // namespace

void CDriverRegistry::registerVideoDriver(uint32_t driverType, VideoDriverCreator creator) {
    storeCreator(m_videoDrivers, driverType, std::move(creator));
}

void CDriverRegistry::registerAudioDriver(uint32_t driverType, AudioDriverCreator creator) {
    storeCreator(m_audioDrivers, driverType, std::move(creator));
}

VideoDriverCreator CDriverRegistry::findVideoDriver(uint32_t driverType) const {
    return findCreator(m_videoDrivers, driverType);
}

AudioDriverCreator CDriverRegistry::findAudioDriver(uint32_t driverType) const {
    return findCreator(m_audioDrivers, driverType);
}

// Built on the first call, so static objects in other sources can use it whatever their
// construction order.
CDriverRegistry& getDriverRegistry() {
    static CDriverRegistry s_registry;
    return s_registry;
}

void registerBuiltInDrivers(CDriverRegistry& registry) {
    registry.registerAudioDriver(audio::AUDIO_DRIVER_OPENAL, &createOpenAL);
    video::registerD3D9Driver(registry);
    video::registerD3D8Driver(registry);
    registry.registerVideoDriver(video::DRIVER_OPENGL, &video::createGLDriver);
}

} // namespace tov
