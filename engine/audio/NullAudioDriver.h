#pragma once

#include "engine/audio/AudioDriver.h"
#include "engine/audio/AudioParams.h"

#include <cstdint>

namespace tov {
namespace io {
class IVirtualFileSystem;
} // namespace io

namespace audio {

class CSoundLoaderRegistry;

// The driver that makes no sound, and the base of the drivers that do: it keeps the file system,
// the sound loader registry and the streaming threshold, and routes time ticks (category mask 3:
// device life cycle and frames) to onUpdateEvent.
class CNullAudioDriver : public IAudioDriver {
    TOV_DECLARE_EVENT_HANDLER_MAP()
    // Takes a reference on fileSystem and on soundLoaders (either may be null); the parameters
    // are not kept. The threshold starts at 262144 bytes. Never fails.
    CNullAudioDriver(const SAudioParams& params, io::IVirtualFileSystem* fileSystem,
                     CSoundLoaderRegistry* soundLoaders);

    // Does nothing.
    void setActive(bool active) override;
    // False.
    bool isActive() const override;
    // Stores bytes, unchecked.
    void setStreamingThreshold(uint32_t bytes) override { m_streamingThreshold = bytes; }
    uint32_t getStreamingThreshold() const override { return m_streamingThreshold; }
    // Null: the null driver makes no sounds.
    ISound* createSound(io::IInputFile* file, const content::CCreationParams& params) override;
    // Opens path and hands the file to this driver's createSound; null without a file system or
    // when the file does not open.
    ISound* createSoundFromPath(const core::CStringW& path, const content::CCreationParams& params) override;
    // "Null audio device".
    core::CString getDescription() override;
    // False.
    bool onUpdateEvent(CEventTimeTick* event) override;

    // True when a sound of decoded bytes is streamed under the threshold (strictly greater).
    bool isStreamed(uint64_t decodedBytes) const { return decodedBytes > m_streamingThreshold; }

protected:
    // Releases the file system and the registry.
    ~CNullAudioDriver() override;

    io::IVirtualFileSystem* m_fileSystem;
    CSoundLoaderRegistry* m_soundLoaders;
    uint32_t m_streamingThreshold;
};

} // namespace audio
} // namespace tov
