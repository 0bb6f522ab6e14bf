#pragma once

#include "engine/io/ContentProcessor.h"

#include <cstdint>

namespace tov {

namespace audio {
class IAudioDriver;
} // namespace audio
namespace io {
class IVirtualFileSystem;
class IXmlReader;
class IXmlWriter;
} // namespace io
namespace scene {
class CNodeFactory;
} // namespace scene
namespace video {
class IDriver;
} // namespace video

namespace content {

// What the built-in processors share: their type code, event priority and the file system and
// node factory they were given (one counted reference each, null when not given). By default
// loadContent gives null, saveContent false, and cached content is left alone.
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

    // A reader over file through the file system (one reference for the caller); null without
    // a file system or when none can be made.
    io::IXmlReader* createXmlReader(io::IInputFile* file) const;
    // A writer over file through the file system (one reference for the caller); null likewise.
    io::IXmlWriter* createXmlWriter(io::IOutputFile* file) const;
    // Logs "Particle collection can't be saved: " and the file's path at WRN; false.
    static bool refuseParticleSave(io::IOutputFile* file);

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

    // A texture content over a driver texture made from the file's image (requested as 'imag' from
    // the same file, so it is decoded once and cached); null without a driver, an image or a
    // texture.
    IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                const CCreationParams& params) override;
    // Event 10: every cached texture content drops its driver texture. Event 11 with a driver
    // other than the null driver: every cached texture content gets a new texture made from its
    // image (requested again through its own manager); one whose image or texture cannot be made
    // stays without.
    void onContentEvent(CEvent* event, ContentCacheMap& cache) override;
};

// 'atex': one frame covering a whole image.
class CAtlasTextureProcessor : public CVideoDriverContentProcessor {
public:
    explicit CAtlasTextureProcessor(video::IDriver* videoDriver);

    // A frame over the file's texture content (requested as 'itex' from the same file) from
    // (0, 0) to source size / texture size, with no offsets; null when the texture gives none or
    // has no size (no driver texture and no cached image).
    IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                const CCreationParams& params) override;
};

// 'atxc': atlas texture collections.
class CAtlasTextureCollectionProcessor : public CBuiltInContentProcessor {
public:
    explicit CAtlasTextureCollectionProcessor(io::IVirtualFileSystem* fileSystem);

    // A collection read beside the file, also when the file held nothing; null without a reader.
    IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                const CCreationParams& params) override;
    // The XML header and the collection's save form; false without a writer or a collection.
    bool saveContent(CContentManager* manager, IContentObject* object, io::IOutputFile* file,
                     uintptr_t parameter) override;
};

// 'imag': software images through the engine's image codecs.
class CImageProcessor : public CBuiltInContentProcessor {
public:
    CImageProcessor();

    // The decoded image; null, with "Can't load image: " and the path at WRN, when nothing
    // decodes it.
    IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                const CCreationParams& params) override;
    // Encodes the image by the file's extension; parameter points to the quality (an int32_t),
    // 100 when it is 0. False when no encoder wrote it.
    bool saveContent(CContentManager* manager, IContentObject* object, io::IOutputFile* file,
                     uintptr_t parameter) override;
};

// 'snod': node trees of scene and template files.
class CSceneNodeProcessor : public CBuiltInContentProcessor {
public:
    CSceneNodeProcessor(io::IVirtualFileSystem* fileSystem, scene::CNodeFactory* nodeFactory);

    // The node tree of the file's root "SceneNode": its class is the node factory's for
    // "ClassOverride", else for "Type"; it reads itself with the file's path as the top base
    // folder. A root of no creatable class gives way to the first nested element that has one.
    // Null without a reader or a node.
    IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                const CCreationParams& params) override;
    // The XML header and the node's tree, written with the file's path as the top base folder;
    // false without a writer or a node.
    bool saveContent(CContentManager* manager, IContentObject* object, io::IOutputFile* file,
                     uintptr_t parameter) override;
};

// 'font': fonts.
class CFontProcessor : public CVideoDriverContentProcessor {
public:
    CFontProcessor(io::IVirtualFileSystem* fileSystem, video::IDriver* videoDriver);

    // The bitmap font of the file's "Font" element whose "Type" is "Bitmap", read beside the
    // file; null when there is none or no reader.
    IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                const CCreationParams& params) override;
};

// 'prtc': particle collections.
class CParticleCollectionProcessor : public CBuiltInContentProcessor {
public:
    explicit CParticleCollectionProcessor(io::IVirtualFileSystem* fileSystem);

    // A collection read beside the file (its named emitters cached); null without a reader.
    IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                const CCreationParams& params) override;
    // Refused: "Particle collection can't be saved: " and the path at WRN; false.
    bool saveContent(CContentManager* manager, IContentObject* object, io::IOutputFile* file,
                     uintptr_t parameter) override;
};

// 'pemt': particle emitters.
class CParticleEmitterProcessor : public CBuiltInContentProcessor {
public:
    explicit CParticleEmitterProcessor(io::IVirtualFileSystem* fileSystem);

    // The emitter of the file's last "ParticleEmitter" element (made by its "Type" with params and
    // read beside the file; a self-closing element gives one with defaults); each named one is
    // also cached under its name. Null without a reader or when the last element's type is not
    // registered.
    IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                const CCreationParams& params) override;
    // Refused: "Particle collection can't be saved: " and the path at WRN; false.
    bool saveContent(CContentManager* manager, IContentObject* object, io::IOutputFile* file,
                     uintptr_t parameter) override;
};

// 'isnd': sounds of the audio driver; event priority 1. Follows the device's audio driver
// changes (category mask 1): drops the driver on event 12 and takes the new one on event 13.
class CSoundProcessor : public CBuiltInContentProcessor {
public:
    // Holds audioDriver with a reference when it is not null.
    explicit CSoundProcessor(audio::IAudioDriver* audioDriver);

    // The audio driver's sound over the file; null without a driver or when it does not decode.
    IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                const CCreationParams& params) override;
    // Event 12: every cached sound is released and the cache emptied, so that later requests load
    // the sounds through the next driver.
    void onContentEvent(CEvent* event, ContentCacheMap& cache) override;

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

    // A pack read beside the file, also when it found nothing; null without a reader. Saving
    // writes nothing and gives false.
    IContentObject* loadContent(CContentManager* manager, io::IInputFile* file,
                                const CCreationParams& params) override;
};

} // namespace content
} // namespace tov
