#include "engine/io/ContentLoaders.h"

#include "engine/audio/AudioDriver.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/NodeFactory.h"
#include "engine/video/Driver.h"

namespace tov {
namespace content {

CBuiltInContentProcessor::CBuiltInContentProcessor(uint32_t contentType, int32_t eventPriority,
                                                   io::IVirtualFileSystem* fileSystem,
                                                   scene::CNodeFactory* nodeFactory)
    : m_contentType(contentType), m_eventPriority(eventPriority),
      m_fileSystem(IReferenceCounted::addRefIfNotNull(fileSystem)),
      m_nodeFactory(IReferenceCounted::addRefIfNotNull(nodeFactory)) {}

CBuiltInContentProcessor::~CBuiltInContentProcessor() {
    releaseAndClear(m_fileSystem);
    releaseAndClear(m_nodeFactory);
}

IContentObject* CBuiltInContentProcessor::loadContent(CContentManager*, io::IInputFile*,
                                                      const CCreationParams&) {
    return nullptr;
}

bool CBuiltInContentProcessor::saveContent(CContentManager*, IContentObject*, io::IOutputFile*, uintptr_t) {
    return false;
}

void CBuiltInContentProcessor::onContentEvent(CEvent*, ContentCacheMap&) {}

CVideoDriverContentProcessor::CVideoDriverContentProcessor(uint32_t contentType, int32_t eventPriority,
                                                           video::IDriver* videoDriver,
                                                           io::IVirtualFileSystem* fileSystem)
    : CBuiltInContentProcessor(contentType, eventPriority, fileSystem, nullptr),
      m_videoDriver(IReferenceCounted::addRefIfNotNull(videoDriver)) {
    setEventCategoryMask(EVENT_CATEGORY_DEVICE);
}

CVideoDriverContentProcessor::~CVideoDriverContentProcessor() {
    releaseAndClear(m_videoDriver);
}

bool CVideoDriverContentProcessor::onVideoDriverReleased(CEventVideoDriverReleased*) {
    releaseAndClear(m_videoDriver);
    return false;
}

bool CVideoDriverContentProcessor::onVideoDriverCreated(CEventVideoDriverCreated* event) {
    assignReference(m_videoDriver, event->getDriver());
    return false;
}

CTextureProcessor::CTextureProcessor(video::IDriver* videoDriver)
    : CVideoDriverContentProcessor(CONTENT_TYPE_TEXTURE, 1, videoDriver, nullptr) {}

CAtlasTextureProcessor::CAtlasTextureProcessor(video::IDriver* videoDriver)
    : CVideoDriverContentProcessor(CONTENT_TYPE_ATLAS_TEXTURE, 0, videoDriver, nullptr) {}

CAtlasTextureCollectionProcessor::CAtlasTextureCollectionProcessor(io::IVirtualFileSystem* fileSystem)
    : CBuiltInContentProcessor(CONTENT_TYPE_ATLAS_TEXTURE_COLLECTION, 0, fileSystem, nullptr) {}

CImageProcessor::CImageProcessor() : CBuiltInContentProcessor(CONTENT_TYPE_IMAGE, 0, nullptr, nullptr) {}

CSceneNodeProcessor::CSceneNodeProcessor(io::IVirtualFileSystem* fileSystem, scene::CNodeFactory* nodeFactory)
    : CBuiltInContentProcessor(CONTENT_TYPE_SCENE_NODE, 0, fileSystem, nodeFactory) {}

CFontProcessor::CFontProcessor(io::IVirtualFileSystem* fileSystem, video::IDriver* videoDriver)
    : CVideoDriverContentProcessor(CONTENT_TYPE_FONT, 0, videoDriver, fileSystem) {}

CParticleCollectionProcessor::CParticleCollectionProcessor(io::IVirtualFileSystem* fileSystem)
    : CBuiltInContentProcessor(CONTENT_TYPE_PARTICLE_COLLECTION, 0, fileSystem, nullptr) {}

CParticleEmitterProcessor::CParticleEmitterProcessor(io::IVirtualFileSystem* fileSystem)
    : CBuiltInContentProcessor(CONTENT_TYPE_PARTICLE_EMITTER, 0, fileSystem, nullptr) {}

CSoundProcessor::CSoundProcessor(audio::IAudioDriver* audioDriver)
    : CBuiltInContentProcessor(CONTENT_TYPE_SOUND, 1, nullptr, nullptr),
      m_audioDriver(IReferenceCounted::addRefIfNotNull(audioDriver)) {
    setEventCategoryMask(EVENT_CATEGORY_DEVICE);
}

CSoundProcessor::~CSoundProcessor() {
    releaseAndClear(m_audioDriver);
}

bool CSoundProcessor::onAudioDriverReleased(CEventAudioDriverReleased*) {
    releaseAndClear(m_audioDriver);
    return false;
}

bool CSoundProcessor::onAudioDriverCreated(CEventAudioDriverCreated* event) {
    assignReference(m_audioDriver, event->getDriver());
    return false;
}

CSoundPackProcessor::CSoundPackProcessor(io::IVirtualFileSystem* fileSystem)
    : CBuiltInContentProcessor(CONTENT_TYPE_SOUND_PACK, 0, fileSystem, nullptr) {}

} // namespace content
} // namespace tov
