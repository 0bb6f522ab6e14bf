#pragma once

#include "engine/audio/AudioParams.h"
#include "engine/video/VideoParams.h"

#include <cstdint>
#include <functional>
#include <map>

namespace tov {

namespace audio {
class CSoundLoaderRegistry;
class IAudioDriver;
} // namespace audio
namespace io {
class IVirtualFileSystem;
} // namespace io
namespace video {
class IDriver;
} // namespace video

// Makes a started video driver from the parameters and the device's file system: one reference
// for the caller, or null when it cannot start.
using VideoDriverCreator =
    std::function<video::IDriver*(const video::SVideoParams&, io::IVirtualFileSystem*)>;
// Makes a started audio driver from the parameters, the file system and the sound loaders: one
// reference for the caller, or null when it cannot start.
using AudioDriverCreator = std::function<audio::IAudioDriver*(
    const audio::SAudioParams&, io::IVirtualFileSystem*, audio::CSoundLoaderRegistry*)>;

// The creators of the real drivers, by driver type. Back-ends enter theirs through explicit
// registration calls; a type without a creator has no back-end, and the device reports that it
// could not create the driver. The null drivers are the device's own and never listed.
class CDriverRegistry {
public:
    // Makes creator the one for the video driver type (an empty creator removes it).
    void registerVideoDriver(uint32_t driverType, VideoDriverCreator creator);
    // Makes creator the one for the audio driver type (an empty creator removes it).
    void registerAudioDriver(uint32_t driverType, AudioDriverCreator creator);
    // The creator of the video driver type; empty when none is registered.
    VideoDriverCreator findVideoDriver(uint32_t driverType) const;
    // The creator of the audio driver type; empty when none is registered.
    AudioDriverCreator findAudioDriver(uint32_t driverType) const;

private:
    std::map<uint32_t, VideoDriverCreator> m_videoDrivers;
    std::map<uint32_t, AudioDriverCreator> m_audioDrivers;
};

// The process's registry, empty until the program registers its back-ends; devices made without
// a registry of their own use it. Adds no ownership.
CDriverRegistry& getDriverRegistry();

// Registers every back-end built into the engine with registry: so far the OpenAL audio driver
// (type 1), the Direct3D 9 video driver (type 2) and the OpenGL video driver (type 3). The
// program calls it once at start-up, before it creates the device.
void registerBuiltInDrivers(CDriverRegistry& registry);

} // namespace tov
