#pragma once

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

// What the built-in processors share: their type code, event priority and the file system and
// node factory they were given (one counted reference each, null when not given). They load
// nothing yet: loadContent gives null, saveContent false, and cached content is left alone.
class CBuiltInContentProcessor : public IContentProcessor {
public:
    uint32_t getContentType() const override { return m_contentType; }
    int32_t getEventPriority() const override { return m_eventPriority; }
    IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                const CCreationParams& params) override;
    bool saveContent(CContentManager* manager, IContentObject* object, io::IOutputFile* file,
                     uintptr_t parameter) override;
    void onContentEvent(CEvent* event, ContentCacheMap& cache) override;

    // The services held, not referenced for the caller; null when not given.
    io::IVirtualFileSystem* getFileSystem() const { return m_fileSystem; }
    scene::CNodeFactory* getNodeFactory() const { return m_nodeFactory; }

protected:
    CBuiltInContentProcessor(uint32_t contentType, int32_t eventPriority, io::IVirtualFileSystem* fileSystem,
                             scene::CNodeFactory* nodeFactory);
    // Releases the file system and the node factory.
    ~CBuiltInContentProcessor() override;

private:
    uint32_t m_contentType;
    int32_t m_eventPriority;
    io::IVirtualFileSystem* m_fileSystem = nullptr;
    scene::CNodeFactory* m_nodeFactory = nullptr;
};

// A built-in processor that holds the video driver and follows the device's driver changes
// (category mask 1): it drops the driver on event 10 and takes the new one on event 11.
class CVideoDriverContentProcessor : public CBuiltInContentProcessor {
public:
    // Drops the video driver (null). False.
    bool onVideoDriverReleased(CEventVideoDriverReleased* event) override;
    // Holds the event's driver with a reference of its own. False.
    bool onVideoDriverCreated(CEventVideoDriverCreated* event) override;

    // The driver held, not referenced for the caller; may be null.
    video::IDriver* getVideoDriver() const { return m_videoDriver; }

protected:
    CVideoDriverContentProcessor(uint32_t contentType, int32_t eventPriority, video::IDriver* videoDriver,
                                 io::IVirtualFileSystem* fileSystem);
    // Releases the video driver.
    ~CVideoDriverContentProcessor() override;

private:
    video::IDriver* m_videoDriver = nullptr;
};

// 'itex': driver textures made from images; event priority 1.
class CTextureProcessor : public CVideoDriverContentProcessor {
public:
    explicit CTextureProcessor(video::IDriver* videoDriver);
};

// 'atex': one frame covering a whole image.
class CAtlasTextureProcessor : public CVideoDriverContentProcessor {
public:
    explicit CAtlasTextureProcessor(video::IDriver* videoDriver);
};

// 'atxc': atlas texture collections.
class CAtlasTextureCollectionProcessor : public CBuiltInContentProcessor {
public:
    explicit CAtlasTextureCollectionProcessor(io::IVirtualFileSystem* fileSystem);
};

// 'imag': software images through the image codecs.
class CImageProcessor : public CBuiltInContentProcessor {
public:
    CImageProcessor();
};

// 'snod': node trees of scene and template files.
class CSceneNodeProcessor : public CBuiltInContentProcessor {
public:
    CSceneNodeProcessor(io::IVirtualFileSystem* fileSystem, scene::CNodeFactory* nodeFactory);
};

// 'font': fonts.
class CFontProcessor : public CVideoDriverContentProcessor {
public:
    CFontProcessor(io::IVirtualFileSystem* fileSystem, video::IDriver* videoDriver);
};

// 'prtc': particle collections.
class CParticleCollectionProcessor : public CBuiltInContentProcessor {
public:
    explicit CParticleCollectionProcessor(io::IVirtualFileSystem* fileSystem);
};

// 'pemt': particle emitters.
class CParticleEmitterProcessor : public CBuiltInContentProcessor {
public:
    explicit CParticleEmitterProcessor(io::IVirtualFileSystem* fileSystem);
};

// 'isnd': sounds of the audio driver; event priority 1. Follows the device's audio driver
// changes (category mask 1): drops the driver on event 12 and takes the new one on event 13.
class CSoundProcessor : public CBuiltInContentProcessor {
public:
    // Holds audioDriver with a reference when it is not null.
    explicit CSoundProcessor(audio::IAudioDriver* audioDriver);

    // Drops the audio driver (null). False.
    bool onAudioDriverReleased(CEventAudioDriverReleased* event) override;
    // Holds the event's audio driver with a reference of its own. False.
    bool onAudioDriverCreated(CEventAudioDriverCreated* event) override;

    // The driver held, not referenced for the caller; may be null.
    audio::IAudioDriver* getAudioDriver() const { return m_audioDriver; }

protected:
    // Releases the audio driver.
    ~CSoundProcessor() override;

private:
    audio::IAudioDriver* m_audioDriver = nullptr;
};

// 'sndp': sound packs.
class CSoundPackProcessor : public CBuiltInContentProcessor {
public:
    explicit CSoundPackProcessor(io::IVirtualFileSystem* fileSystem);
};

} // namespace content
} // namespace tov
