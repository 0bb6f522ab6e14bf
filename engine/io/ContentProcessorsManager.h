#pragma once

#include "engine/core/Array.h"
#include "engine/core/EventHandler.h"
#include "engine/io/ContentProcessor.h"

#include <cstdint>

namespace tov {

namespace audio {
class IAudioDriver;
} // namespace audio
namespace io {
class IVirtualFileSystem;
} // namespace io
namespace scene {
class CNodeFactory;
} // namespace scene
namespace video {
class IDriver;
} // namespace video

namespace content {

// The registry of content processors, one per type code, that every content manager asks.
class IContentProcessorsManager : public IEventHandler {
public:
    // The first registered processor of type, not referenced for the caller (use it at once);
    // null when none is registered.
    virtual IContentProcessor* getProcessor(uint32_t type) = 0;
    // Appends processor with a reference of the registry's own; null, and a processor whose type
    // is already registered, are ignored (the first stays in force).
    virtual void registerProcessor(IContentProcessor* processor) = 0;

protected:
    ~IContentProcessorsManager() override = default;
};

// The device's processors: the ten built-in ones, registered at construction in the order
// 'itex', 'atex', 'atxc', 'imag', 'snod', 'font', 'prtc', 'pemt', 'isnd', 'sndp'. A device event
// receiver (category 1) that hands driver events to its processors before content managers see
// them. Main thread only.
class CContentProcessorsManager : public IContentProcessorsManager {
    // Routes events 10 and 11 to the manager's own driver operations.
    TOV_DECLARE_EVENT_HANDLER_MAP()

    // Takes a reference to each service that is not null and registers the built-in processors,
    // each given its services; the manager holds their only references.
    CContentProcessorsManager(video::IDriver* videoDriver, audio::IAudioDriver* audioDriver,
                              io::IVirtualFileSystem* fileSystem, scene::CNodeFactory* nodeFactory);

    // The children phase of dispatch: passEventToProcessors.
    bool passToChildren(int32_t phase, CEvent* event) override { return passEventToProcessors(phase, event); }
    // Offers the event to every processor whose category mask shares a bit with the event's
    // category, in registration order, through its handleEvent. False: the event goes on.
    virtual bool passEventToProcessors(int32_t phase, CEvent* event);
    IContentProcessor* getProcessor(uint32_t type) override;
    void registerProcessor(IContentProcessor* processor) override;
    // Drops the video driver (null). False.
    virtual bool onVideoDriverReleased(CEventVideoDriverReleased* event);
    // Holds the event's driver with a reference of its own. False.
    virtual bool onVideoDriverCreated(CEventVideoDriverCreated* event);

    // The number of registered processors.
    uint32_t getProcessorCount() const { return m_processors.size(); }
    // The processor registered at index (registration order), not referenced; null out of range.
    IContentProcessor* getProcessorAt(uint32_t index) const;
    // The services held, not referenced for the caller; each may be null.
    video::IDriver* getVideoDriver() const { return m_videoDriver; }
    audio::IAudioDriver* getAudioDriver() const { return m_audioDriver; }
    io::IVirtualFileSystem* getFileSystem() const { return m_fileSystem; }
    scene::CNodeFactory* getNodeFactory() const { return m_nodeFactory; }

protected:
    // Releases every processor, then the video driver, the audio driver, the file system and the
    // node factory.
    ~CContentProcessorsManager() override;

private:
    video::IDriver* m_videoDriver = nullptr;
    audio::IAudioDriver* m_audioDriver = nullptr;
    io::IVirtualFileSystem* m_fileSystem = nullptr;
    scene::CNodeFactory* m_nodeFactory = nullptr;
    core::CArray<IContentProcessor*> m_processors;
};

} // namespace content
} // namespace tov
