/*
 * Holds one processor for each registered content type and finds it by type code. The constructor
 * registers the built-in ones, and more can be added through registerProcessor, where the first
 * for a type stays. Device events go two ways: the manager's own handlers keep its video driver
 * reference current, and passEventToProcessors hands the event to the processors whose category
 * mask asks for it.
 */
#include "engine/io/ContentProcessorsManager.h"

#include "engine/audio/AudioDriver.h"
#include "engine/io/ContentLoaders.h"
#include "engine/io/VirtualFileSystem.h"
#include "engine/platform/DeviceEvents.h"
#include "engine/scene/NodeFactory.h"
#include "engine/video/Driver.h"

namespace tov {
namespace content {

TOV_BEGIN_EVENT_HANDLER_MAP(CContentProcessorsManager, IEventHandler)
TOV_EVENT_HANDLER(CEventVideoDriverReleased, onVideoDriverReleased)
TOV_EVENT_HANDLER(CEventVideoDriverCreated, onVideoDriverCreated)
TOV_END_EVENT_HANDLER_MAP()

namespace {

// Registers a processor fresh from new: the manager's reference becomes its only one.
void registerCreated(CContentProcessorsManager& manager, IContentProcessor* processor) {
    // The count runs 1 from new, 2 after registration, 1 after the release. Were the type already
    // taken, registration would add nothing and the release would destroy the newcomer.
    manager.registerProcessor(processor);
    processor->release();
}

} // namespace

CContentProcessorsManager::CContentProcessorsManager(video::IDriver* videoDriver,
                                                     audio::IAudioDriver* audioDriver,
                                                     io::IVirtualFileSystem* fileSystem,
                                                     scene::CNodeFactory* nodeFactory)
    : m_videoDriver(IReferenceCounted::addRefIfNotNull(videoDriver)),
      m_audioDriver(IReferenceCounted::addRefIfNotNull(audioDriver)),
      m_fileSystem(IReferenceCounted::addRefIfNotNull(fileSystem)),
      m_nodeFactory(IReferenceCounted::addRefIfNotNull(nodeFactory)) {
    setEventCategoryMask(EVENT_CATEGORY_DEVICE);
    // Registration order is the order in which passEventToProcessors serves them.
    registerCreated(*this, new CTextureProcessor(videoDriver));
    registerCreated(*this, new CAtlasTextureProcessor(videoDriver));
    registerCreated(*this, new CAtlasTextureCollectionProcessor(fileSystem));
    registerCreated(*this, new CImageProcessor());
    registerCreated(*this, new CSceneNodeProcessor(fileSystem, nodeFactory));
    registerCreated(*this, new CFontProcessor(fileSystem, videoDriver));
    registerCreated(*this, new CParticleCollectionProcessor(fileSystem));
    registerCreated(*this, new CParticleEmitterProcessor(fileSystem));
    registerCreated(*this, new CSoundProcessor(audioDriver));
    registerCreated(*this, new CSoundPackProcessor(fileSystem));
}

CContentProcessorsManager::~CContentProcessorsManager() {
    // Gives back the list's own references; a processor still held elsewhere lives on.
    for (IContentProcessor* processor : m_processors) {
        processor->release();
    }
    m_processors.clear();
    releaseAndClear(m_videoDriver);
    releaseAndClear(m_audioDriver);
    releaseAndClear(m_fileSystem);
    releaseAndClear(m_nodeFactory);
}

bool CContentProcessorsManager::passEventToProcessors(int32_t, CEvent* event) {
    // By index, reading the count each time: a processor may register another.
    for (uint32_t i = 0; i < m_processors.size(); ++i) {
        // A processor appended during the pass lies beyond i, so it gets this same event later in
        // the loop.
        IContentProcessor* processor = m_processors[i];
        // Both values are bit sets: a processor with mask 0 shares no bit with a category and is
        // skipped.
        if ((processor->getEventCategoryMask() & event->getCategory()) != 0) {
            processor->handleEvent(event);
        }
    }
    return false;
}

IContentProcessor* CContentProcessorsManager::getProcessor(uint32_t type) {
    for (IContentProcessor* processor : m_processors) {
        if (processor->getContentType() == type) {
            // Borrowed: no reference is added, so a caller that keeps the pointer beyond the
            // manager's life needs its own.
            return processor;
        }
    }
    return nullptr;
}

void CContentProcessorsManager::registerProcessor(IContentProcessor* processor) {
    // A second processor for a type is ignored without a report; the caller still holds the
    // reference it came with.
    if (processor == nullptr || getProcessor(processor->getContentType()) != nullptr) {
        return;
    }
    processor->addRef();
    m_processors.push_back(processor);
}

bool CContentProcessorsManager::onVideoDriverReleased(CEventVideoDriverReleased*) {
    // m_videoDriver stays null from here until a created event brings the next driver.
    releaseAndClear(m_videoDriver);
    return false;
}

bool CContentProcessorsManager::onVideoDriverCreated(CEventVideoDriverCreated* event) {
    assignReference(m_videoDriver, event->getDriver());
    return false;
}

IContentProcessor* CContentProcessorsManager::getProcessorAt(uint32_t index) const {
    // The index is unsigned, so a -1 passed in becomes a huge value and gives null as well.
    return index < m_processors.size() ? m_processors[index] : nullptr;
}

} // namespace content
} // namespace tov
